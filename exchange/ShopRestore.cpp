/*
 * Sorts the entries of a backup archive into the parts of a shop and unpacks the chosen ones.
 * Planning runs each entry through kindOf() and keeps, in archive order, a step with the entry's
 * index and its target path. part() narrows such a plan to its settings or to the rest, and
 * extract() writes the steps one after another. Nothing is held between calls: the plan carries
 * everything, and its indexes fit only the archive whose entry list it was made from.
 */
#include "ShopRestore.h"

#include "exchange/ShopBackup.h"
#include "platform/zip/ZipFileReader.h"

#include <QFileInfo>

// Letter case is ignored in every comparison. The target is written only for a kind other than
// Skipped.
ShopRestore::Kind ShopRestore::kindOf(const QString &relative, const QString &localDatabase, QString *target)
{
    if (relative.isEmpty())
        return Skipped;
    const int slash = relative.indexOf(QLatin1Char('/'));
    const QString first = slash < 0 ? relative : relative.left(slash);
    // The rest keeps its leading slash: "Files/a/b.jpg" splits into "Files" and "/a/b.jpg", which
    // named() joins to "files/a/b.jpg".
    const QString rest = slash < 0 ? QString() : relative.mid(slash);
    auto named = [&](const QString &name, Kind kind) {
        if (target)
            *target = name + rest;
        return kind;
    };
    if (slash < 0 && relative.compare(ShopBackup::dumpName(), Qt::CaseInsensitive) == 0)
        return named(ShopBackup::dumpName(), Dump);
    if (slash >= 0 && first.compare(QLatin1String("files"), Qt::CaseInsensitive) == 0)
        return named(QStringLiteral("files"), Files);
    if (slash >= 0 && first.compare(ShopBackup::modulesName(), Qt::CaseInsensitive) == 0)
        return named(ShopBackup::modulesName(), Modules);
    // Tested after the parts, so "files/a/" is still a step of Files, while a folder elsewhere is
    // skipped.
    if (relative.endsWith(QLatin1Char('/')))
        return Skipped;
    // Tested before the suffix, so the local database is skipped whatever its name ends in.
    if (relative.compare(localDatabase, Qt::CaseInsensitive) == 0)
        return Skipped;
    const QString suffix = QFileInfo(relative).suffix().toLower();
    if (suffix == QLatin1String("ini") || suffix == QLatin1String("xml")) {
        if (target)
            *target = relative;
        return Settings;
    }
    return Skipped;
}

ShopRestore::Plan ShopRestore::plan(const QList<ZipFileEntry> &entries, const QString &localDatabase)
{
    Plan p;
    for (int i = 0; i < entries.size(); ++i) {
        const ZipFileEntry &e = entries.at(i);
        // kindOf() knows a folder by its closing slash. An empty path stays empty and is skipped
        // by its first test.
        const QString relative = e.relative.isEmpty() || !e.folder ? e.relative : e.relative + QLatin1Char('/');
        Step step;
        step.index = i;
        step.kind = kindOf(relative, localDatabase, &step.relative);
        if (step.kind == Skipped) {
            // A folder of no part of a backup makes nothing and is not worth naming; one that would lie
            // outside the shop folder is.
            if (!e.folder || e.relative.isEmpty())
                p.skipped << e.name;
            continue;
        }
        p.dump = p.dump || step.kind == Dump;
        // Only entries with data send a part: a folder alone never empties the server's copy.
        p.files = p.files || (step.kind == Files && !e.folder);
        p.modules = p.modules || (step.kind == Modules && !e.folder);
        p.bytes += e.size;
        p.steps << step;
    }
    return p;
}

ShopRestore::Plan ShopRestore::part(const Plan &plan, bool settings)
{
    // The copy keeps the skipped names, the byte total and the three flags of the whole plan; only
    // the steps are narrowed.
    Plan chosen = plan;
    chosen.steps.clear();
    for (const Step &step : plan.steps) {
        if ((step.kind == Settings) == settings)
            chosen.steps << step;
    }
    return chosen;
}

// Stops at the first entry that fails; files written by earlier steps stay in the shop folder.
bool ShopRestore::extract(ZipFileReader &archive, const Plan &plan, const QString &shopFolder,
                          const std::function<void(double)> &progress, QString *error)
{
    qint64 done = 0;
    for (const Step &step : plan.steps) {
        const bool ok = archive.extract(step.index, shopFolder, step.relative, [&](qint64 bytes) {
            // The callback's numbers are added up over all steps. The total is only what the
            // entries announce, so the share is capped at 1.
            done += bytes;
            if (progress && plan.bytes > 0)
                progress(qMin(1.0, double(done) / double(plan.bytes)));
        });
        if (!ok) {
            if (error)
                *error = archive.errorString();
            return false;
        }
    }
    if (progress)
        progress(1.0);
    return true;
}
