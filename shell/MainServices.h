#pragma once

#include "shell/BusyFlag.h"
#include "shell/LanguageSet.h"

#include <QString>

class QAction;
class QObject;
class QWidget;
class ShopSettings;
class TWindowBar;

// What windows use of the main window. The main window implements it and is the one instance; windows and
// the exchange floor reach it only through here, never through the main window's own header.
class MainServices : public BusyFlag
{
public:
    ~MainServices() override = default;

    // The main window, or none (dialogs created on their own in tests).
    static MainServices *instance();
    static void setInstance(MainServices *main);
    // The main window's language context, or the default one when there is no main window.
    static LanguageContext language();
    // A value of the shop's Shop.ini, the fallback when there is no main window (which also drops writes).
    static QString readShopSetting(const QString &section, const QString &key, const QString &fallback);
    static void writeShopSetting(const QString &section, const QString &key, const QString &value);

    // The language name and the grid look that every window's language set takes.
    virtual LanguageContext languageContext() = 0;
    virtual const TDBGridSetupOptions &gridOptions() const = 0;
    // The main window's messages.
    virtual const QStringList &mainMessages() const = 0;
    // The strip itself, for placing windows under it and as the parent of its dialogs.
    virtual QWidget *mainWidget() = 0;
    // The window bar with one tab per open tool window.
    virtual TWindowBar *windowBar() = 0;
    // Always ends with "/" once the first show has run.
    virtual QString shopFolder() const = 0;
    // The product name and the full version ("Korvan Shop v6.0.0.4").
    virtual QString mainCaption() const = 0;
    virtual ShopSettings &settings() = 0;
    // An action of the strip by its name ("ATopic"), or none; one whose window is not built is disabled.
    virtual QAction *action(const QString &name) const = 0;

    virtual void AWinSwitchExecute(QObject *sender) = 0;
    virtual void PlaceChildWindow(QWidget *window) = 0;
    virtual void OpenFormDataSets(QWidget *window) = 0;
    virtual void CloseFormDataSets(QWidget *window) = 0;
    virtual void KeyPressHook(int key) = 0;

    // The check-out of a server table set by a window (held in Shop.ini under the window's name).
    virtual bool CheckOutTableSet(QWidget *form, const QString &getName, const QString &putName, int &userId,
                                  quint8 flags) = 0;
    virtual bool CheckInTableSet(QWidget *form, const QString &putName, quint8 flags) = 0;
    virtual bool ReleaseTableSet(QWidget *form, const QString &putName) = 0;
    virtual bool CancelTableSet(QWidget *form, const QString &putName) = 0;
};
