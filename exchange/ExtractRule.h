#pragma once

#include <QString>
#include <QStringList>

// Where a "ZIP_FILE" answer may write: the folder it is unpacked into and the names below that folder
// which the request expects ("files/" allows everything below that folder, "dump.sql" that file alone).
// Whatever the names, an answer never writes the shop's own files that lie in the shop folder itself: the
// local database and the settings, logs and profiles (*.fdb, *.ini, *.log, *.xml).
struct ExtractRule
{
    ExtractRule() = default;
    // A folder alone takes the files of the file store and nothing else.
    ExtractRule(const QString &folder, const QStringList &allowed = fileStore()) : folder(folder), allowed(allowed) {}

    static QStringList fileStore() { return {QStringLiteral("files/")}; }
    // Every name below the folder (a folder of its own, such as the modules a backup brings).
    static QStringList everything() { return {QStringLiteral("*")}; }

    // An entry as ZipArchive::safeRelativePath gives it ("/"-separated, a folder ends in "/").
    bool accepts(const QString &relative, const QString &shopFolder) const;

    QString folder;
    QStringList allowed;
};
