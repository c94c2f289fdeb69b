/*
 * Unpacks a compiled help file in two passes. The first has chmlib list the file entries into a
 * Listing through collect, then checks their number, total size and names; the second creates the
 * folder and copies each entry out in pieces. Nothing is written until the first pass has accepted
 * the whole listing, and a failure returns through fail, which sets the reason when the caller
 * wants one.
 */
#include "platform/zip/ChmArchive.h"

#include "platform/zip/ZipPaths.h"

#include <chm_lib.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>
#include <vector>

namespace ChmArchive {

namespace {

constexpr qint64 kPiece = 64 * 1024;

struct Entry
{
    chmUnitInfo unit;
    QString name;
};

struct Listing
{
    std::vector<Entry> entries;
    qint64 total = 0;
    int limit = 0;
    bool tooMany = false;
};

int collect(chmFile *, chmUnitInfo *unit, void *context)
{
    auto *listing = static_cast<Listing *>(context);
    // Stopping with CHM_ENUMERATOR_SUCCESS lets chm_enumerate return as if it had finished, so
    // tooMany is what tells unpack about the surplus. With a limit of 2, the third entry sets it
    // and is not stored.
    if (int(listing->entries.size()) >= listing->limit) {
        listing->tooMany = true;
        return CHM_ENUMERATOR_SUCCESS;
    }
    // The unit is copied because chm_retrieve_object needs it after the enumeration is over.
    listing->entries.push_back(Entry{*unit, QString::fromUtf8(unit->path)});
    listing->total += qint64(unit->length);
    return CHM_ENUMERATOR_CONTINUE;
}

// The name below the folder: the file's path without its leading "/"; empty for one that is no plain
// relative name (a step up, an empty or "." step, a control character).
QString relativeName(const QString &path)
{
    QString name = path;
    // "/a/b.htm" becomes "a/b.htm", while "/a//b.htm" has an empty step and gives an empty result.
    while (name.startsWith(QLatin1Char('/')))
        name.remove(0, 1);
    if (name.isEmpty())
        return {};
    for (const QString &step : name.split(QLatin1Char('/'))) {
        if (step.isEmpty() || step == QLatin1String(".") || step == QLatin1String(".."))
            return {};
        for (const QChar c : step)
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                return {};
    }
    return name;
}

} // namespace

bool unpack(const QString &helpFile, const QString &folder, const Limits &limits, QString *error,
            const std::function<bool(int, int)> &progress)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    std::unique_ptr<chmFile, void (*)(chmFile *)> chm(chm_open(QFile::encodeName(helpFile).constData()), chm_close);
    if (!chm)
        return fail(QStringLiteral("%1 is no compiled help file").arg(helpFile));
    Listing listing;
    listing.limit = limits.entries;
    if (!chm_enumerate(chm.get(), CHM_ENUMERATE_NORMAL | CHM_ENUMERATE_FILES, collect, &listing))
        return fail(QStringLiteral("the entries of %1 cannot be read").arg(helpFile));
    if (listing.tooMany)
        return fail(QStringLiteral("%1 has more than %2 entries").arg(helpFile).arg(limits.entries));
    if (listing.total > limits.totalBytes)
        return fail(QStringLiteral("%1 unpacks to more than %2 MB").arg(helpFile).arg(limits.totalBytes >> 20));
    for (Entry &e : listing.entries) {
        const QString name = relativeName(e.name);
        if (name.isEmpty())
            return fail(QStringLiteral("the entry %1 would leave the help folder").arg(e.name));
        e.name = name;
    }
    if (!QDir().mkpath(folder))
        return fail(QStringLiteral("the folder %1 cannot be made").arg(folder));
    // Taken after mkpath, since canonicalFilePath returns an empty string for a folder that does
    // not exist.
    const QString root = QFileInfo(folder).canonicalFilePath();
    QByteArray buffer(int(kPiece), '\0');
    int done = 0;
    for (Entry &e : listing.entries) {
        QString target;
        QString why;
        if (!ZipPaths::prepareTarget(root, e.name, false, &target, &why))
            return fail(why);
        QFile out(target);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return fail(QStringLiteral("%1: %2").arg(target, out.errorString()));
        const qint64 length = qint64(e.unit.length);
        // An entry of 150000 bytes is read as 65536, 65536 and 18928. The position moves by what
        // was really read, so a short read continues where it stopped, and a read of nothing
        // before the end fails instead of looping for ever. An empty entry skips the loop and
        // leaves an empty file.
        for (qint64 at = 0; at < length;) {
            const qint64 piece = qMin(kPiece, length - at);
            const LONGINT64 got = chm_retrieve_object(chm.get(), &e.unit,
                                                      reinterpret_cast<unsigned char *>(buffer.data()), at, piece);
            if (got <= 0 || out.write(buffer.constData(), got) != got)
                return fail(QStringLiteral("the entry %1 cannot be unpacked").arg(e.name));
            at += got;
        }
        ++done;
        if (progress && !progress(done, int(listing.entries.size())))
            return fail(QStringLiteral("stopped"));
    }
    return true;
}

} // namespace ChmArchive
