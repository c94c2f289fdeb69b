/*
 * Holds the pointer through which the static helpers reach the main window. The language and
 * settings helpers test it at each call, so they also work before it is set or after
 * setInstance(nullptr).
 */
#include "shell/MainServices.h"

#include "shell/ShopSettings.h"

namespace {
// Not owned: nothing here deletes it.
MainServices *theMain = nullptr;
}

MainServices *MainServices::instance()
{
    return theMain;
}

void MainServices::setInstance(MainServices *main)
{
    theMain = main;
}

LanguageContext MainServices::language()
{
    return theMain ? theMain->languageContext() : LanguageContext();
}

QString MainServices::readShopSetting(const QString &section, const QString &key, const QString &fallback)
{
    return theMain ? theMain->settings().ReadShopIni(section, key, fallback) : fallback;
}

void MainServices::writeShopSetting(const QString &section, const QString &key, const QString &value)
{
    if (theMain)
        theMain->settings().WriteShopIni(section, key, value);
}
