#pragma once

#include "platform/os/IniFile.h"

#include <QString>

// The program's and the current shop's settings files, read and written a value at a time: KShop.ini
// (ProgramPaths decides where) and the shop folder's Shop.ini. A write that the system refuses throws
// IniWriteError ("Unable to write to " + the file name). Each file is parsed again only when it changed.
class ShopSettings
{
public:
    ShopSettings();

    QString shopFolder() const { return m_shopFolder; }
    // The folder is kept with a trailing "/".
    void setShopFolder(const QString &folder);
    QString shopIniFile() const { return m_shopFolder + QStringLiteral("Shop.ini"); }
    QString formDesignFile() const { return m_shopFolder + QStringLiteral("FormDesign.ini"); }
    // Whether Shop.ini can be used: missing or readable. One that cannot be read, or is far too large, reads
    // as empty and refuses writes.
    IniFile::Status shopIniStatus() const;

    QString ReadAppIni(const QString &section, const QString &key, const QString &defaultValue) const;
    void WriteAppIni(const QString &section, const QString &key, const QString &value);
    QString ReadShopIni(const QString &section, const QString &key, const QString &defaultValue) const;
    void WriteShopIni(const QString &section, const QString &key, const QString &value);

    // Booleans are stored as "True" or "False"; only "True", exactly, reads as true.
    static bool isTrue(const QString &value) { return value == QLatin1String("True"); }
    static QString boolText(bool on) { return on ? QStringLiteral("True") : QStringLiteral("False"); }

private:
    IniFile &appIni() const;

    QString m_shopFolder;
    mutable IniFile m_appIni{QString()};
    IniFile m_shopIni{QString()};
};
