#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>

// A backup of a shop: one archive of the shop folder holding the server's database dump ("dump.sql"), the
// local file store ("files/"), the server's modules ("modules/") and the shop's settings files (every
// "*.ini" and "*.xml"). The dump and the modules lie in the shop folder only while a backup or a restore
// runs.
class ShopBackup
{
public:
    struct Parts
    {
        bool database = false;
        bool files = false;
        bool modules = false;
        bool settings = false;
    };

    static QString dumpName() { return QStringLiteral("dump.sql"); }
    static QString modulesName() { return QStringLiteral("modules"); }

    // The shop's name, a blank, the date as year, day and month, and ".zip".
    static QString proposedFileName(const QString &shopName, const QDate &date);
    // The paths of the shop folder a backup of those parts holds, relative to it with "/", in archive
    // order. Settings are the "*.ini" and "*.xml" files of the shop folder and its subfolders outside
    // the file store and the modules. Links are not followed.
    static QStringList entries(const QString &shopFolder, const Parts &parts);
    // Writes the archive of those paths (see ZipFileWriter: a failure or a cancel leaves no archive).
    // progress goes from 0 to 1; cancelled is asked on the way.
    static bool write(const QString &archive, const QString &shopFolder, const QStringList &entries,
                      const std::function<void(double)> &progress, const std::function<bool()> &cancelled,
                      QString *error, bool *wasCancelled = nullptr);
    // An archive of every file below a folder, with paths relative to it.
    static bool packFolder(const QString &folder, const QString &archive, QString *error);
    // An archive of one file under its own name.
    static bool packFile(const QString &file, const QString &archive, QString *error);
    // Removes the dump and the modules folder from the shop folder (the folder to the recycle bin);
    // false when one of them is still there.
    static bool removeTransient(const QString &shopFolder);
};
