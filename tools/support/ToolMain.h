/*
 * Answers the windows' calls to their main window from a few stored values and one window bar, so
 * a window can run without the full program. Folder, language and caption are fixed at
 * construction, while the busy flag is the only plain value that changes later, through setBusy.
 * Requests for actions or table sets are refused, and most notifications do nothing; closing
 * datasets is the exception, as it reaches the database through the global DMMain.
 */
#pragma once

// The little of a main window that the developer's tools (tools/editor, tools/files, tools/pickers) give the
// windows they open: a shop folder with its settings, the language, a window bar as the windows' parent, and
// the close of a window's datasets committing the update transaction.

#include "platform/db/FbTransaction.h"
#include "shell/GridStyles.h"
#include "shell/MainServices.h"
#include "shell/ShopSettings.h"
#include "shell/TDMMain.h"
#include "shell/TWindowBar.h"

#include <QScreen>
#include <QWidget>

class ToolMain : public MainServices
{
public:
    ToolMain(const QString &shopFolder, const QString &language, const QString &caption)
        : m_shop(shopFolder), m_language(language), m_caption(caption)
    {
        // The folder is kept exactly as passed, so shopFolder() has a trailing slash only if the
        // caller gave one.
        m_settings.setShopFolder(shopFolder);
    }

    LanguageContext languageContext() override { return LanguageContext{m_language, nullptr}; }
    const TDBGridSetupOptions &gridOptions() const override { return m_grid; }
    const QStringList &mainMessages() const override { return m_messages; }
    QWidget *mainWidget() override { return &m_bar; }
    TWindowBar *windowBar() override { return &m_bar; }
    QString shopFolder() const override { return m_shop; }
    QString mainCaption() const override { return m_caption; }
    ShopSettings &settings() override { return m_settings; }
    QAction *action(const QString &) const override { return nullptr; }
    void setBusy(bool on) override { m_busy = on; }
    bool isBusy() const override { return m_busy; }
    void AWinSwitchExecute(QObject *) override {}
    void PlaceChildWindow(QWidget *window) override { window->setGeometry(window->screen()->availableGeometry()); }
    void OpenFormDataSets(QWidget *) override {}
    void CloseFormDataSets(QWidget *) override
    {
        // DMMain may be null before the tool sets it or after it clears it. The transaction is
        // shared, so this commits every pending change in it, whichever window made it.
        if (DMMain && DMMain->FIBTransactionUpDate->isActive())
            DMMain->FIBTransactionUpDate->commit();
    }
    void KeyPressHook(int) override {}
    // The int reference is left unwritten, so it holds nothing new after the false result.
    bool CheckOutTableSet(QWidget *, const QString &, const QString &, int &, quint8) override { return false; }
    bool CheckInTableSet(QWidget *, const QString &, quint8) override { return false; }
    bool ReleaseTableSet(QWidget *, const QString &) override { return false; }
    bool CancelTableSet(QWidget *, const QString &) override { return false; }

private:
    QString m_shop;
    QString m_language;
    QString m_caption;
    ShopSettings m_settings;
    TDBGridSetupOptions m_grid;
    QStringList m_messages;
    // Being a widget, it needs a QApplication to exist before this object is constructed, and it
    // deletes any windows still parented to it when destroyed.
    TWindowBar m_bar;
    bool m_busy = false;
};
