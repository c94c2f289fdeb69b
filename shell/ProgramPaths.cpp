/*
 * Resolves the program and settings folders and builds file paths by appending names to them. An
 * override, when set, wins over the computed folder on every call. Without one, the settings
 * folder is chosen at its first request and kept for the rest of the process, so changing the
 * program folder afterwards does not move it.
 */
#include "shell/ProgramPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace {

QString &programOverride()
{
    static QString folder;
    return folder;
}

QString &settingsOverride()
{
    static QString folder;
    return folder;
}

bool isWritableFolder(const QString &folder)
{
    // Creating a real file tests what the system actually permits, which permission flags may not
    // tell; the probe is deleted when it goes out of scope.
    QTemporaryFile probe(folder + QStringLiteral("write-probe-XXXXXX"));
    return probe.open();
}

} // namespace

QString ProgramPaths::withSlash(const QString &folder)
{
    // An empty text must not become "/", the root folder: the setters pass it through to clear an
    // override.
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('/');
}

QString ProgramPaths::programFolder()
{
    if (!programOverride().isEmpty())
        return programOverride();
    return withSlash(QCoreApplication::applicationDirPath());
}

QString ProgramPaths::settingsFolder()
{
    if (!settingsOverride().isEmpty())
        return settingsOverride();
    static QString decided;
    if (decided.isEmpty()) {
        const QString program = programFolder();
        if (isWritableFolder(program)) {
            decided = program;
        } else {
            decided = withSlash(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
            // The config folder may not exist yet on a first start, and the files placed in it
            // need it.
            QDir().mkpath(decided);
        }
    }
    return decided;
}

QString ProgramPaths::appIniFile()
{
    return settingsFolder() + QStringLiteral("KShop.ini");
}

QString ProgramPaths::shopListFile()
{
    return settingsFolder() + QStringLiteral("ShopList.ini");
}

QString ProgramPaths::sampleShopFolder()
{
    return settingsFolder() + QStringLiteral("DBSample/");
}

void ProgramPaths::setProgramFolder(const QString &folder)
{
    programOverride() = withSlash(folder);
}

void ProgramPaths::setSettingsFolder(const QString &folder)
{
    settingsOverride() = withSlash(folder);
}
