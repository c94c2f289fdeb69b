/*
 * Passes single settings through to two ini files. The program's file is looked up at each access,
 * while the shop's file is bound when setShopFolder is called, and until then reads give the
 * default and writes throw.
 */
#include "shell/ShopSettings.h"

#include "shell/ProgramPaths.h"

ShopSettings::ShopSettings() = default;

void ShopSettings::setShopFolder(const QString &folder)
{
    m_shopFolder = ProgramPaths::withSlash(folder);
    // The path is built from m_shopFolder, so the folder has to be set first.
    m_shopIni = IniFile(shopIniFile());
}

IniFile::Status ShopSettings::shopIniStatus() const
{
    return m_shopFolder.isEmpty() ? IniFile::Missing : m_shopIni.status();
}

IniFile &ShopSettings::appIni() const
{
    // The program folder may be set after this object is made (tests, the first start).
    if (m_appIni.fileName() != ProgramPaths::appIniFile())
        m_appIni = IniFile(ProgramPaths::appIniFile());
    // The reference is to the member itself, so a later change of the program's path replaces the
    // object behind it.
    return m_appIni;
}

QString ShopSettings::ReadAppIni(const QString &section, const QString &key, const QString &defaultValue) const
{
    return appIni().readString(section, key, defaultValue);
}

void ShopSettings::WriteAppIni(const QString &section, const QString &key, const QString &value)
{
    appIni().writeString(section, key, value);
}

QString ShopSettings::ReadShopIni(const QString &section, const QString &key, const QString &defaultValue) const
{
    if (m_shopFolder.isEmpty())
        return defaultValue;
    return m_shopIni.readString(section, key, defaultValue);
}

void ShopSettings::WriteShopIni(const QString &section, const QString &key, const QString &value)
{
    // Without a folder the path would be a bare "Shop.ini" in the working directory.
    if (m_shopFolder.isEmpty())
        throw IniWriteError(QStringLiteral("Shop.ini"));
    m_shopIni.writeString(section, key, value);
}
