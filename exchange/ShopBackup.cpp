/*
 * Lists the files of a shop folder that belong in a backup and writes them to a zip archive under
 * the same relative paths. Because an entry is both the name in the archive and the path below the
 * folder, write can find each source from the list alone. The folder and single-file packers build
 * their own lists and go through the same write. Cleaning up the dump and the modules is a
 * separate step for the caller.
 */
#include "ShopBackup.h"

#include "platform/zip/ZipFileWriter.h"
#include "shell/TextRoutines.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Every file below the folder, depth first in name order, as prefix + its relative path.
void collectFiles(const QString &folder, const QString &prefix, QStringList *out,
                  const std::function<bool(const QFileInfo &)> &take = {},
                  const QStringList &skipFolders = QStringList())
{
    const QDir dir(folder);
    const auto filter = QDir::NoDotAndDotDot | QDir::Hidden;
    for (const QFileInfo &f : dir.entryInfoList(QDir::Files | filter, QDir::Name))
        if (!f.isSymLink() && (!take || take(f)))
            *out << prefix + f.fileName();
    // The skip list is not passed down, so it holds for the top level only: a folder named files
    // inside another subfolder is still searched.
    for (const QFileInfo &d : dir.entryInfoList(QDir::Dirs | filter, QDir::Name))
        if (!d.isSymLink() && !skipFolders.contains(d.fileName()))
            collectFiles(d.filePath(), prefix + d.fileName() + QLatin1Char('/'), out, take);
}

bool isSettingsFile(const QFileInfo &f)
{
    // Lower-casing lets SHOP.INI count as well.
    const QString suffix = f.suffix().toLower();
    return suffix == QLatin1String("ini") || suffix == QLatin1String("xml");
}

QString withSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

} // namespace

QString ShopBackup::proposedFileName(const QString &shopName, const QDate &date)
{
    // The day comes before the month: 5 March 2024 gives 2024-05-03.
    return shopName + QLatin1Char(' ') + date.toString(QStringLiteral("yyyy-dd-MM")) + QStringLiteral(".zip");
}

QStringList ShopBackup::entries(const QString &shopFolder, const Parts &parts)
{
    const QString shop = withSlash(shopFolder);
    QStringList out;
    // A missing dump is left out without an error.
    if (parts.database && QFileInfo(shop + dumpName()).isFile())
        out << dumpName();
    if (parts.files)
        collectFiles(shop + QStringLiteral("files"), QStringLiteral("files/"), &out);
    if (parts.modules)
        collectFiles(shop + modulesName(), modulesName() + QLatin1Char('/'), &out);
    // Skipping the two folders keeps an ini or xml file inside them from being listed twice when
    // those parts are chosen too.
    if (parts.settings)
        collectFiles(shop, QString(), &out, isSettingsFile, {QStringLiteral("files"), modulesName()});
    return out;
}

bool ShopBackup::write(const QString &archive, const QString &shopFolder, const QStringList &entries,
                       const std::function<void(double)> &progress, const std::function<bool()> &cancelled,
                       QString *error, bool *wasCancelled)
{
    const QString shop = withSlash(shopFolder);
    ZipFileWriter zip(archive);
    zip.progress = progress;
    zip.cancelled = cancelled;
    bool ok = true;
    // The assignment inside the condition keeps the result for the commit test below, and the
    // first file that fails ends the loop.
    for (const QString &entry : entries)
        if (!(ok = zip.addFile(entry, shop + entry)))
            break;
    // Commit is reached only when every file was added; an empty list goes straight to it.
    ok = ok && zip.commit();
    if (!ok && error)
        *error = zip.errorString();
    if (wasCancelled)
        *wasCancelled = zip.wasCancelled();
    return ok;
}

bool ShopBackup::packFolder(const QString &folder, const QString &archive, QString *error)
{
    QStringList files;
    collectFiles(folder, QString(), &files);
    return write(archive, folder, files, {}, {}, error);
}

bool ShopBackup::packFile(const QString &file, const QString &archive, QString *error)
{
    // Splitting the path into folder and name lets write join them back to the same file.
    const QFileInfo info(file);
    return write(archive, info.path(), {info.fileName()}, {}, {}, error);
}

bool ShopBackup::removeTransient(const QString &shopFolder)
{
    const QString shop = withSlash(shopFolder);
    QFile::remove(shop + dumpName());
    const QString modules = shop + modulesName();
    const QFileInfo info(modules);
    // The folder is a copy of what the server or the archive holds: when the recycle bin takes nothing
    // it is removed. A link is removed itself, never what it points at.
    if (info.isSymLink())
        QFile::remove(modules);
    else if (info.isDir() && !DeleteToRecycleBin(modules))
        QDir(modules).removeRecursively();
    // The result comes from looking at the disk, not from the removal calls, so a dump or modules
    // folder that was never there counts as success.
    return !QFileInfo::exists(shop + dumpName()) && !QFileInfo::exists(modules);
}
