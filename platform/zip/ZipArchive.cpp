/*
 * Packs, reads and extracts ZIP archives through libzip, working on bytes in memory. Reading
 * starts in openReader; the entries then go through readIndex into memory, writeIndex into files,
 * or ZipEntryReader piece by piece. A Budget is asked first about the announced sizes and then
 * about each chunk actually unpacked, since a header may announce too little. extractTo settles
 * names and announced sizes for the whole archive before it creates a folder. pack goes the other
 * way: libzip writes into a buffer source, whose bytes are then copied out.
 */
#include "ZipArchive.h"

#include "ZipPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <zip.h>

#include <limits>
#include <memory>

namespace {

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

QString zipErrorText(zip_error_t *e)
{
    return QString::fromUtf8(zip_error_strerror(e));
}

// Readers have nothing to save, so the archive is dropped with zip_discard, which also releases
// the source it was opened from.
struct ArchiveCloser
{
    void operator()(zip_t *z) const { zip_discard(z); }
};
using ArchivePtr = std::unique_ptr<zip_t, ArchiveCloser>;

// Opens an archive over a copy-free view of the bytes; the bytes must outlive the archive.
ArchivePtr openReader(QByteArrayView archive, QString *error)
{
    zip_error_t ze;
    zip_error_init(&ze);
    // The 0 before the error tells libzip not to free the bytes, which stay the caller's.
    zip_source_t *src = zip_source_buffer_create(archive.constData(), zip_uint64_t(archive.size()), 0, &ze);
    if (!src) {
        setError(error, zipErrorText(&ze));
        zip_error_fini(&ze);
        return nullptr;
    }
    zip_t *za = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &ze);
    if (!za) {
        setError(error, QStringLiteral("Not a readable ZIP archive: %1").arg(zipErrorText(&ze)));
        // The archive takes over the source only when the open succeeds; after a failure it still
        // has to be freed here.
        zip_source_free(src);
        zip_error_fini(&ze);
        return nullptr;
    }
    zip_error_fini(&ze);
    return ArchivePtr(za);
}

// Counts what an archive unpacks to against its limit (none when no limit is given).
class Budget
{
public:
    // The limit belongs to the caller and is marked in place; the running total stays in this
    // object, so one Budget has to serve all entries that count together.
    explicit Budget(UnpackLimit *limit) : m_limit(limit) {}

    // False, with the limit marked as passed, when the bytes do not fit in what is left.
    bool take(qint64 bytes, QString *error)
    {
        if (!m_limit || m_limit->maxBytes <= 0)
            return true;
        // Compares with what is left instead of adding first, so the sum cannot overflow. With a
        // limit of 100 and 80 used, 20 more bytes fit and 21 are refused; a refusal leaves the
        // total as it was.
        if (bytes > m_limit->maxBytes - m_used) {
            m_limit->exceeded = true;
            setError(error, QStringLiteral("The archive unpacks to more than %1 bytes").arg(m_limit->maxBytes));
            return false;
        }
        m_used += bytes;
        return true;
    }
    // The sizes the given entries announce, taken together, before any of them is read.
    bool announced(zip_t *za, const QList<zip_uint64_t> &indexes, QString *error)
    {
        qint64 total = 0;
        for (zip_uint64_t i : indexes) {
            zip_stat_t st;
            zip_stat_init(&st);
            if (zip_stat_index(za, i, 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE))
                total += qint64(qMin<zip_uint64_t>(st.size, zip_uint64_t(std::numeric_limits<qint64>::max() / 2)));
        }
        // A separate Budget does the comparison, so announced sizes are not charged and then
        // counted again as the bytes are read. It shares the limit, so a refusal still marks
        // exceeded for the caller.
        Budget probe(m_limit);
        return probe.take(total, error);
    }

private:
    UnpackLimit *m_limit;
    qint64 m_used = 0;
};

bool readIndex(zip_t *za, zip_uint64_t index, QByteArray *data, QString *error, Budget &budget)
{
    zip_file_t *f = zip_fopen_index(za, index, 0);
    if (!f) {
        setError(error, QString::fromUtf8(zip_strerror(za)));
        return false;
    }
    data->clear();
    // Read in chunks rather than trusting the size the header announces.
    char chunk[65536];
    for (;;) {
        const zip_int64_t n = zip_fread(f, chunk, sizeof chunk);
        if (n < 0) {
            setError(error, QString::fromUtf8(zip_file_strerror(f)));
            zip_fclose(f);
            return false;
        }
        if (n == 0)
            break;
        // Charged before the append, so data does not grow past the limit, whatever size the
        // header gave.
        if (!budget.take(n, error)) {
            data->clear();
            zip_fclose(f);
            return false;
        }
        data->append(chunk, qsizetype(n));
    }
    zip_fclose(f);
    return true;
}

// Writes one entry into the file as it is unpacked: only a piece of it is ever in memory.
bool writeIndex(zip_t *za, zip_uint64_t index, const QString &target, QString *error, Budget &budget)
{
    zip_file_t *f = zip_fopen_index(za, index, 0);
    if (!f) {
        setError(error, QString::fromUtf8(zip_strerror(za)));
        return false;
    }
    // QSaveFile collects the bytes in a temporary file and puts it in the target's place at
    // commit, so a broken entry or a passed limit leaves an existing target as it was.
    QSaveFile out(target);
    bool ok = out.open(QIODevice::WriteOnly);
    if (!ok)
        setError(error, QStringLiteral("The file %1 cannot be written").arg(target));
    char chunk[65536];
    while (ok) {
        const zip_int64_t n = zip_fread(f, chunk, sizeof chunk);
        if (n < 0) {
            setError(error, QString::fromUtf8(zip_file_strerror(f)));
            ok = false;
        } else if (n == 0) {
            break;
        } else if (!budget.take(n, error)) {
            ok = false;
        } else if (out.write(chunk, n) != n) {
            setError(error, QStringLiteral("The file %1 cannot be written").arg(target));
            ok = false;
        }
    }
    zip_fclose(f);
    // The loop ends here both at the end of the entry, with ok still true, and after a failure, so
    // the entry is closed once for both.
    if (!ok) {
        out.cancelWriting();
        return false;
    }
    if (!out.commit()) {
        setError(error, QStringLiteral("The file %1 cannot be written").arg(target));
        return false;
    }
    return true;
}

QString entryName(zip_t *za, zip_uint64_t index)
{
    // libzip hands the name back as UTF-8, guessing the encoding of one not marked as such. An
    // unreadable name becomes empty, which extractTo refuses as a file without a usable path.
    const char *name = zip_get_name(za, index, ZIP_FL_ENC_GUESS);
    return name ? QString::fromUtf8(name) : QString();
}

quint32 le32(const QByteArray &b, qsizetype at)
{
    // Each byte goes through quint8 because a signed char of 0x80 or more would otherwise spread
    // its sign over the higher bytes. The bytes 50 4b 05 06 give 0x06054b50. The index is not
    // checked here, so callers make sure that four bytes are there.
    return quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8 | quint32(quint8(b[at + 2])) << 16 |
           quint32(quint8(b[at + 3])) << 24;
}

quint16 le16(const QByteArray &b, qsizetype at)
{
    return quint16(quint8(b[at]) | quint8(b[at + 1]) << 8);
}

// libzip writes a DOS time through a calendar time, which has no 0: the headers' time and date fields are set
// to 0 in the finished archive (no checksum covers them; an AES entry's authentication covers its data only).
bool zeroDosTimes(QByteArray *archive)
{
    QByteArray &b = *archive;
    constexpr qsizetype eocdSize = 22;
    qsizetype eocd = -1;
    // The end record has 22 fixed bytes and a comment of up to 0xffff after them, so it is looked
    // for backwards from the last place it can start. An archive shorter than 22 bytes skips the
    // loop and fails.
    for (qsizetype at = b.size() - eocdSize; at >= 0 && at >= b.size() - eocdSize - 0xffff; --at) {
        if (le32(b, at) == 0x06054b50u) {
            eocd = at;
            break;
        }
    }
    if (eocd < 0)
        return false;
    // The end record holds the number of entries at offset 10 and the start of the central
    // directory at 16.
    const int entries = le16(b, eocd + 10);
    qsizetype at = qsizetype(le32(b, eocd + 16));
    for (int i = 0; i < entries; ++i) {
        // Both headers are checked for range and signature before a byte changes: the central one
        // must lie before the end record, the local one before the central one. A mismatch at a
        // later entry leaves the earlier ones already zeroed, so pack throws the archive away on
        // failure.
        if (at < 0 || at + 46 > eocd || le32(b, at) != 0x02014b50u)
            return false;
        const qsizetype local = qsizetype(le32(b, at + 42));
        if (local < 0 || local + 30 > at || le32(b, local) != 0x04034b50u)
            return false;
        // Time and date are two bytes each and adjacent, so four bytes cover both; they start at
        // 12 in the central header and at 10 in the local one.
        for (qsizetype k = 0; k < 4; ++k) {
            b[at + 12 + k] = 0;
            b[local + 10 + k] = 0;
        }
        // A central header is 46 bytes plus its name, extra field and comment. With a name of 9
        // bytes and neither of the others, the next one starts 55 bytes on.
        at += 46 + le16(b, at + 28) + le16(b, at + 30) + le16(b, at + 32);
    }
    return true;
}

} // namespace

bool ZipArchive::pack(const QList<ZipEntry> &entries, QByteArray *archive, QString *error,
                      const ZipPackOptions &options)
{
    archive->clear();
    zip_error_t ze;
    zip_error_init(&ze);
    zip_source_t *buffer = zip_source_buffer_create(nullptr, 0, 0, &ze);
    if (!buffer) {
        setError(error, zipErrorText(&ze));
        zip_error_fini(&ze);
        return false;
    }
    zip_t *za = zip_open_from_source(buffer, ZIP_TRUNCATE, &ze);
    if (!za) {
        setError(error, zipErrorText(&ze));
        zip_source_free(buffer);
        zip_error_fini(&ze);
        return false;
    }
    zip_error_fini(&ze);
    // The archive's bytes stay in the buffer source after the archive is closed.
    zip_source_keep(buffer);
    // libzip reads the entry data only at close time, so the copies must live until then.
    QList<QByteArray> keep;
    for (const ZipEntry &e : entries) {
        // The list shares the entry's bytes instead of duplicating them, and when it grows it
        // moves the QByteArray handles, not the bytes, so pointers given to libzip earlier stay
        // valid.
        keep << e.data;
        zip_source_t *s = zip_source_buffer(za, keep.last().constData(), zip_uint64_t(keep.last().size()), 0);
        const QByteArray name = e.name.toUtf8();
        // With ZIP_FL_OVERWRITE a repeated name replaces the earlier entry, so of two entries
        // "a.txt" the later one's data is kept.
        const zip_int64_t index =
            s ? zip_file_add(za, name.constData(), s, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) : zip_int64_t(-1);
        bool ok = index >= 0;
        // A level of 0 leaves libzip's default compression in place, as an empty password leaves
        // the entry unencrypted and a negative attribute value leaves the attributes alone.
        if (ok && options.level > 0)
            ok = zip_set_file_compression(za, zip_uint64_t(index), ZIP_CM_DEFLATE, zip_uint32_t(options.level)) == 0;
        if (ok && !options.password.isEmpty())
            ok = zip_file_set_encryption(za, zip_uint64_t(index), ZIP_EM_AES_256, options.password.constData()) == 0;
        if (ok && options.dosAttributes >= 0)
            ok = zip_file_set_external_attributes(za, zip_uint64_t(index), 0, ZIP_OPSYS_DOS,
                                                  zip_uint32_t(options.dosAttributes)) == 0;
        if (!ok) {
            setError(error, QString::fromUtf8(zip_strerror(za)));
            // The archive owns the source once zip_file_add succeeds, and zip_discard then frees
            // it; freeing it here as well would release it twice. The error text is taken first
            // because it belongs to the archive.
            if (s && index < 0)
                zip_source_free(s);
            zip_discard(za);
            zip_source_free(buffer);
            return false;
        }
    }
    // Compression and encryption happen in this call, so problems with the data show up here. A
    // failed zip_close leaves the archive open, hence the discard.
    if (zip_close(za) < 0) {
        setError(error, QString::fromUtf8(zip_strerror(za)));
        zip_discard(za);
        zip_source_free(buffer);
        return false;
    }
    bool ok = zip_source_open(buffer) == 0;
    if (ok) {
        // The size is found by seeking to the end, then the position goes back to the start for
        // the read.
        zip_source_seek(buffer, 0, SEEK_END);
        const zip_int64_t size = zip_source_tell(buffer);
        zip_source_seek(buffer, 0, SEEK_SET);
        archive->resize(qsizetype(size));
        ok = size >= 0 && zip_source_read(buffer, archive->data(), zip_uint64_t(size)) == size;
        zip_source_close(buffer);
    }
    zip_source_free(buffer);
    if (!ok) {
        archive->clear();
        setError(error, QStringLiteral("The archive could not be read back from memory"));
        return false;
    }
    // Runs on the finished bytes, since libzip writes the headers while closing.
    if (options.zeroDosTime && !zeroDosTimes(archive)) {
        archive->clear();
        setError(error, QStringLiteral("The archive's headers could not be read"));
        return false;
    }
    return true;
}

bool ZipArchive::unpack(QByteArrayView archive, QList<ZipEntry> *entries, QString *error, UnpackLimit *limit)
{
    entries->clear();
    ArchivePtr za = openReader(archive, error);
    if (!za)
        return false;
    const zip_int64_t count = zip_get_num_entries(za.get(), 0);
    // Folder entries are known by their trailing "/". The files are gathered first so that their
    // announced sizes can be added up before any data is unpacked.
    QList<zip_uint64_t> files;
    for (zip_int64_t i = 0; i < count; ++i) {
        if (!entryName(za.get(), zip_uint64_t(i)).endsWith(QLatin1Char('/')))
            files << zip_uint64_t(i);
    }
    Budget budget(limit);
    if (!budget.announced(za.get(), files, error))
        return false;
    for (zip_uint64_t i : std::as_const(files)) {
        ZipEntry e;
        e.name = entryName(za.get(), i);
        if (!readIndex(za.get(), i, &e.data, error, budget)) {
            // Clears the entries read so far, so a failed call hands back an empty list and not
            // part of the archive.
            entries->clear();
            return false;
        }
        entries->append(e);
    }
    return true;
}

bool ZipArchive::readEntry(QByteArrayView archive, const QString &name, QByteArray *data, QString *error,
                           UnpackLimit *limit, const QByteArray &password)
{
    ArchivePtr za = openReader(archive, error);
    if (!za)
        return false;
    // Has to come before the entry is opened, which is when libzip looks for a password.
    if (!password.isEmpty())
        zip_set_default_password(za.get(), password.constData());
    // No flag for ignoring case is given, so "A.txt" does not find "a.txt".
    const zip_int64_t index = zip_name_locate(za.get(), name.toUtf8().constData(), ZIP_FL_ENC_GUESS);
    if (index < 0) {
        setError(error, QStringLiteral("The archive has no entry %1").arg(name));
        return false;
    }
    Budget budget(limit);
    // The announced size is checked first, and a refusal there leaves data untouched.
    return budget.announced(za.get(), {zip_uint64_t(index)}, error) &&
           readIndex(za.get(), zip_uint64_t(index), data, error, budget);
}

bool ZipArchive::isAes256(QByteArrayView archive, const QString &name)
{
    ArchivePtr za = openReader(archive, nullptr);
    if (!za)
        return false;
    const zip_int64_t index = zip_name_locate(za.get(), name.toUtf8().constData(), ZIP_FL_ENC_GUESS);
    zip_stat_t st;
    zip_stat_init(&st);
    // Reads the entry's directory information without decrypting anything, so no password is
    // needed. The index is tested first because a name that is not found gives a negative one.
    return index >= 0 && zip_stat_index(za.get(), zip_uint64_t(index), 0, &st) == 0 &&
           (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method == ZIP_EM_AES_256;
}

QString ZipArchive::safeRelativePath(const QString &entryName)
{
    QString name = entryName;
    // Backslashes are turned first, so "..\x" meets the same checks as "../x".
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QChar(0)) ||
        (name.size() > 1 && name.at(1) == QLatin1Char(':')))
        return QString();
    QStringList parts;
    // "a/./b//c" becomes "a/b/c", while "a/../b" is refused although it would end up inside the
    // folder. A name made of nothing but "." and empty steps also comes out empty.
    for (const QString &part : name.split(QLatin1Char('/'))) {
        if (part.isEmpty() || part == QLatin1String("."))
            continue;
        if (part == QLatin1String(".."))
            return QString();
        parts << part;
    }
    return parts.join(QLatin1Char('/'));
}

bool ZipArchive::extractTo(QByteArrayView archive, const QString &folder, QString *error, UnpackLimit *limit)
{
    // The empty filter tests as false, so no entry is put to it.
    return extractTo(archive, folder, {}, nullptr, error, limit);
}

bool ZipArchive::extractTo(QByteArrayView archive, const QString &folder, const EntryFilter &accept, QString *refused,
                           QString *error, UnpackLimit *limit)
{
    ArchivePtr za = openReader(archive, error);
    if (!za)
        return false;
    const zip_int64_t count = zip_get_num_entries(za.get(), 0);
    QStringList paths;
    QList<zip_uint64_t> files;
    for (zip_int64_t i = 0; i < count; ++i) {
        const QString name = entryName(za.get(), zip_uint64_t(i));
        const QString relative = safeRelativePath(name);
        const bool isFolder = name.endsWith(QLatin1Char('/'));
        if (relative.isEmpty() && !isFolder) {
            if (refused)
                *refused = name;
            setError(error, QStringLiteral("The archive entry %1 would be written outside the folder").arg(name));
            return false;
        }
        // safeRelativePath drops the trailing "/", so it is put back for the filter: the entry
        // "docs/" is offered as "docs/", not "docs".
        if (!relative.isEmpty() && accept && !accept(isFolder ? relative + QLatin1Char('/') : relative)) {
            if (refused)
                *refused = name;
            setError(error, QStringLiteral("The archive entry %1 is not expected").arg(name));
            return false;
        }
        // Gets an element for each entry, also an empty one, because the writing loop below looks
        // paths up by the entry's index.
        paths << relative;
        if (!name.endsWith(QLatin1Char('/')))
            files << zip_uint64_t(i);
    }
    Budget budget(limit);
    if (!budget.announced(za.get(), files, error))
        return false;
    if (!QDir().mkpath(folder)) {
        setError(error, QStringLiteral("The folder %1 cannot be created").arg(folder));
        return false;
    }
    const QString root = QFileInfo(folder).canonicalFilePath();
    for (zip_int64_t i = 0; i < count; ++i) {
        const QString relative = paths.at(int(i));
        // Only a folder entry can have an empty path here, as a file with one was refused above.
        if (relative.isEmpty())
            continue;
        const bool isFolder = entryName(za.get(), zip_uint64_t(i)).endsWith(QLatin1Char('/'));
        QString target;
        if (!ZipPaths::prepareTarget(root, relative, isFolder, &target, error))
            return false;
        if (isFolder)
            continue;
        if (!writeIndex(za.get(), zip_uint64_t(i), target, error, budget))
            return false;
    }
    return true;
}

bool ZipArchive::extractFileTo(const QString &zipFile, const QString &folder, QString *error)
{
    QFile f(zipFile);
    if (!f.open(QIODevice::ReadOnly)) {
        setError(error, QStringLiteral("The file %1 cannot be read").arg(zipFile));
        return false;
    }
    // The bytes from readAll live until the end of this statement, which is long enough for the
    // view that extractTo works on.
    return extractTo(f.readAll(), folder, error);
}

struct ZipEntryReader::Open
{
    ArchivePtr archive;
    zip_file_t *file = nullptr;
    std::unique_ptr<Budget> budget;
    ~Open()
    {
        // The destructor body runs before the members are destroyed, so the entry is closed while
        // its archive still exists.
        if (file)
            zip_fclose(file);
    }
};

ZipEntryReader::ZipEntryReader() = default;

// Defined after Open because destroying the unique_ptr needs the complete type, which the header
// only declares.
ZipEntryReader::~ZipEntryReader() = default;

bool ZipEntryReader::open(QByteArrayView archive, const QString &name, UnpackLimit *limit)
{
    // Drops the previous entry first. The new one is kept in a local until all steps have
    // succeeded, so after a failed open the reader is closed and read returns -1.
    m_open.reset();
    m_error.clear();
    m_size = -1;
    auto o = std::make_unique<Open>();
    o->archive = openReader(archive, &m_error);
    if (!o->archive)
        return false;
    const zip_int64_t index = zip_name_locate(o->archive.get(), name.toUtf8().constData(), ZIP_FL_ENC_GUESS);
    if (index < 0) {
        m_error = QStringLiteral("The archive has no entry %1").arg(name);
        return false;
    }
    o->budget = std::make_unique<Budget>(limit);
    if (!o->budget->announced(o->archive.get(), {zip_uint64_t(index)}, &m_error))
        return false;
    zip_stat_t st;
    zip_stat_init(&st);
    m_size = zip_stat_index(o->archive.get(), zip_uint64_t(index), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE)
                 ? qint64(qMin<zip_uint64_t>(st.size, zip_uint64_t(std::numeric_limits<qint64>::max())))
                 : -1;
    o->file = zip_fopen_index(o->archive.get(), zip_uint64_t(index), 0);
    if (!o->file) {
        m_error = QString::fromUtf8(zip_strerror(o->archive.get()));
        return false;
    }
    m_open = std::move(o);
    return true;
}

qint64 ZipEntryReader::read(char *data, qint64 max)
{
    if (!m_open)
        return -1;
    // A negative max becomes 0, as the unsigned conversion would turn it into a huge length.
    // Asking for 0 bytes returns 0, the same as the end of the entry.
    const zip_int64_t n = zip_fread(m_open->file, data, zip_uint64_t(qMax<qint64>(0, max)));
    if (n < 0) {
        m_error = QString::fromUtf8(zip_file_strerror(m_open->file));
        // The error text is copied before the reset closes the file it belongs to. Later reads
        // return -1 and the text stays available in errorString.
        m_open.reset();
        return -1;
    }
    // Bytes past the limit that the entry did not announce end it there.
    if (n > 0 && !m_open->budget->take(n, &m_error)) {
        // The refused bytes are already in the caller's buffer by now, but -1 comes back in place
        // of their count.
        m_open.reset();
        return -1;
    }
    return n;
}
