/*
 * Keeps registry-like values in an INI file. A call opens an IniFile on fileName(), turns root and
 * key path into one section name, and uses the value name as the key there. The only state held
 * here is the override of the file name, so setFileName() affects the calls that follow it.
 */
#include "platform/os/Registry.h"

#include "platform/os/IniFile.h"

#include <QDir>
#include <QStandardPaths>

namespace {

QString &storeOverride()
{
    static QString name;
    return name;
}

QString section(Registry::Root root, const QString &keyPath)
{
    QString path = keyPath;
    // Leading backslashes are dropped so that "\Software\App" and "Software\App" reach the same
    // section, HKEY_CURRENT_USER\Software\App for the user root.
    while (path.startsWith(QLatin1Char('\\')))
        path.remove(0, 1);
    return (root == Registry::LocalMachine ? QStringLiteral("HKEY_LOCAL_MACHINE\\")
                                           : QStringLiteral("HKEY_CURRENT_USER\\")) +
           path;
}

} // namespace

QString Registry::fileName()
{
    if (!storeOverride().isEmpty())
        return storeOverride();
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    QDir().mkpath(folder);
    return folder + QStringLiteral("/registry.ini");
}

void Registry::setFileName(const QString &fileName)
{
    storeOverride() = fileName;
}

void Registry::writeInteger(Root root, const QString &keyPath, const QString &name, int value)
{
    IniFile(fileName()).writeString(section(root, keyPath), name, QString::number(value));
}

int Registry::readInteger(Root root, const QString &keyPath, const QString &name, int defaultValue)
{
    bool ok = false;
    // A missing, empty, non-numeric or out-of-range value leaves ok false and gives the default; a
    // stored "0" is returned as 0.
    const int v = IniFile(fileName()).readString(section(root, keyPath), name).toInt(&ok);
    return ok ? v : defaultValue;
}

void Registry::writeString(Root root, const QString &keyPath, const QString &name, const QString &value)
{
    IniFile(fileName()).writeString(section(root, keyPath), name, value);
}

QString Registry::readString(Root root, const QString &keyPath, const QString &name, const QString &defaultValue)
{
    return IniFile(fileName()).readString(section(root, keyPath), name, defaultValue);
}

void Registry::deleteValue(Root root, const QString &keyPath, const QString &name)
{
    IniFile(fileName()).deleteKey(section(root, keyPath), name);
}
