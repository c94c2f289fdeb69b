#pragma once

#include "shell/GridStyles.h"
#include "shell/LanguageSet.h"
#include "shell/MainServices.h"
#include "shell/ShopSettings.h"

#include <QHash>
#include <QMargins>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QTabWidget;
class QTimer;
class QToolButton;
class TFDBSelect;
struct TableSetServices;
class TWindowBar;

namespace Ui {
class TFMain;
}

// The main window: a strip across the top of the screen with the tool pages that open the tool windows,
// and the window bar with one tab per open tool window. It holds the program's state that every window
// reads (shop folder, versions, language, grid look, busy flag) and the shared routines on it, which
// windows reach through MainServices. The strip's actions come from the windows that registered them.
class TFMain : public QWidget, public MainServices
{
    Q_OBJECT
public:
    explicit TFMain(QWidget *parent = nullptr);
    ~TFMain() override;

    QStringList LangMessages;
    bool Busy = false;
    QString VersionShort;
    QString VersionFull;
    QString MainCaption;
    QString LanguageName;
    QString ShopFolder; // always ends with "/" once the first show has run
    QString ShopName;
    TDBGridSetupOptions GridOptions;

    // What the language loader needs of the main window.
    LanguageContext languageContext() override { return LanguageContext{LanguageName, &GridOptions}; }
    const TDBGridSetupOptions &gridOptions() const override { return GridOptions; }
    const QStringList &mainMessages() const override { return LangMessages; }
    QWidget *mainWidget() override { return this; }
    TWindowBar *windowBar() override { return TCWindows; }
    QString shopFolder() const override { return ShopFolder; }
    QString mainCaption() const override { return MainCaption; }
    void setBusy(bool on) override { Busy = on; }
    bool isBusy() const override { return Busy; }

    QTabWidget *PCMenu;
    TWindowBar *TCWindows;
    QToolButton *TBSystemTalk = nullptr;

    // Creation steps (language, versions, cursors, the minimum splash time).
    void FormCreate();
    // Shows the window as the strip across the top of the work area.
    void showAsStrip();
    // The first-show steps: shop, database, connection; false when the program must end.
    bool FormShow();
    // Seconds the splash stays at least; tests set 0.
    int minimumSplashSeconds = 3;

    QString ReadAppIni(const QString &section, const QString &key, const QString &defaultValue) const;
    void WriteAppIni(const QString &section, const QString &key, const QString &value);
    QString ReadShopIni(const QString &section, const QString &key, const QString &defaultValue) const;
    void WriteShopIni(const QString &section, const QString &key, const QString &value);
    ShopSettings &settings() override { return m_settings; }

    void AWinSwitchExecute(QObject *sender) override;
    void PlaceChildWindow(QWidget *window) override;
    void OpenFormDataSets(QWidget *window) override;
    void CloseFormDataSets(QWidget *window) override;
    void KeyPressHook(int key) override;

    // Closes the tool windows in bar order; false when one stays open (its tab is still there).
    bool CloseToolWindows();
    // A stop signal (SIGTERM, SIGINT) ends the program within seconds. The first one, with a display and
    // nothing else open, closes as the close button does (a window may ask once, and its answer holds);
    // otherwise a running transfer is stopped, open boxes and dialogs are closed as by Escape, and every
    // window closes without its question, keeping what it holds as any close does.
    void closeOnStopSignal();
    // The program ends without returning from its loop (the platform ends it when the display goes away):
    // what the windows hold is committed and the database closed.
    void keepDataAtExit();
    void AShopReestrExecute();

    QAction *action(const QString &name) const override { return m_actions.value(name); }
    QStringList actionNames() const;

    // The check-out of a server table set by a tool window (held in Shop.ini under the window's name).
    bool CheckOutTableSet(QWidget *form, const QString &getName, const QString &putName, int &userId,
                          quint8 flags) override;
    bool CheckInTableSet(QWidget *form, const QString &putName, quint8 flags) override;
    bool ReleaseTableSet(QWidget *form, const QString &putName) override;
    bool CancelTableSet(QWidget *form, const QString &putName) override;

    // The shop list dialog, created on first use.
    TFDBSelect *shopListDialog();

signals:
    // The main window has closed for good: the program ends.
    void programEnds();

protected:
    void showEvent(QShowEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // Stop signals so far, and whether the program ends without asking anybody.
    int m_stopSignals = 0;
    int m_deferredSignals = 0;
    bool m_ending = false;
    QTimer *m_endPoll = nullptr;
    QTimer *m_hardEnd = nullptr;
    void endWhenFree();
    void endWithoutQuestions();
    void closeToolWindowsWithoutQuestions();
    // Presses the gateway's stop controls: the waiting request ends, and so does the transfer.
    void stopTransfer();
    bool transferShowing() const;
    // Held across the top of the work area, whatever the window manager's frame.
    bool m_asStrip = false;
    QMargins m_stripMargins;
    void holdStrip();
    void buildStrip();
    // The main window's own actions; the others open windows that registered them.
    std::function<void()> ownAction(const QString &name);
    bool chooseShopFolder();
    bool openShopDatabase();
    QString databasePassword() const;
    void ASystemTalkExecute();
    TableSetServices tableSetServices();
    QWidget *topLevel(const char *objectName) const;

    std::unique_ptr<Ui::TFMain> ui;
    ShopSettings m_settings;
    QHash<QString, QAction *> m_actions;
    TFDBSelect *m_shopList = nullptr;
    bool m_firstShowDone = false;
};

// The one main window of the program.
extern TFMain *FMain;
