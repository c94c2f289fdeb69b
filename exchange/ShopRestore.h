#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class ZipFileReader;
struct ZipFileEntry;

// What a restore takes from a backup archive: the dump ("dump.sql"), the file store ("files/..."), the
// modules ("modules/...") and settings files ("*.ini", "*.xml"), each written where its path says inside
// the shop folder. Everything else is skipped and named: entries whose path would leave the shop folder,
// the local database and any other file.
class ShopRestore
{
public:
    enum Kind { Skipped, Dump, Files, Modules, Settings };

    struct Step
    {
        int index = 0;    // in the archive
        QString relative; // where it goes in the shop folder
        Kind kind = Skipped;
    };

    struct Plan
    {
        QList<Step> steps;
        QStringList skipped; // the names as the archive gives them
        qint64 bytes = 0;    // what the steps unpack to, as the entries announce it
        bool dump = false;
        bool files = false;
        bool modules = false;
    };

    // The kind of an entry by its relative path (ZipArchive::safeRelativePath; a folder's ends in "/"), and
    // the path it is written to (the first folder and the dump named as a backup names them, for archives
    // made where case does not count).
    static Kind kindOf(const QString &relative, const QString &localDatabase, QString *target = nullptr);
    static Plan plan(const QList<ZipFileEntry> &entries, const QString &localDatabase);
    // The plan's settings steps alone, or all its other steps (the parts that go to the server).
    static Plan part(const Plan &plan, bool settings);
    // Writes the plan's entries into the shop folder; progress goes from 0 to 1.
    static bool extract(ZipFileReader &archive, const Plan &plan, const QString &shopFolder,
                        const std::function<void(double)> &progress, QString *error);
};
