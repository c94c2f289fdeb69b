#include "shell/ShopSettings.h"

#include "platform/os/IniFile.h"
#include "shell/ProgramPaths.h"

ShopSettings::ShopSettings() = default;

void ShopSettings::setShopFolder(const QString &folder)
{
    m_shopFolder = ProgramPaths::withSlash(folder);
}

QString ShopSettings::ReadAppIni(const QString &section, const QString &key, const QString &defaultValue) const
{
    return IniFile(ProgramPaths::appIniFile()).readString(section, key, defaultValue);
}

void ShopSettings::WriteAppIni(const QString &section, const QString &key, const QString &value)
{
    IniFile(ProgramPaths::appIniFile()).writeString(section, key, value);
}

QString ShopSettings::ReadShopIni(const QString &section, const QString &key, const QString &defaultValue) const
{
    if (m_shopFolder.isEmpty())
        return defaultValue;
    return IniFile(shopIniFile()).readString(section, key, defaultValue);
}

void ShopSettings::WriteShopIni(const QString &section, const QString &key, const QString &value)
{
    if (m_shopFolder.isEmpty())
        throw IniWriteError(QStringLiteral("Shop.ini"));
    IniFile(shopIniFile()).writeString(section, key, value);
}
