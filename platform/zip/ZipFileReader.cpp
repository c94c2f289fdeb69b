/*
 * Opens a ZIP archive, lists its entries and unpacks single entries to disk in pieces. open()
 * fills the list in the order of the archive's own index, and extract() uses a position in that
 * list directly as the libzip index, so the list must not be sorted or thinned. A failure of
 * either gives false and leaves its reason for errorString().
 */
#include "ZipFileReader.h"

#include "ZipArchive.h"
#include "ZipPaths.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <zip.h>

#include <limits>

ZipFileReader::ZipFileReader() = default;

ZipFileReader::~ZipFileReader()
{
    if (m_zip)
        zip_discard(m_zip);
}

bool ZipFileReader::fail(const QString &text)
{
    m_error = text;
    return false;
}

bool ZipFileReader::open(const QString &path)
{
    int code = 0;
    m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!m_zip) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, code);
        fail(QStringLiteral("%1 is not a readable ZIP archive: %2")
                 .arg(path, QString::fromUtf8(zip_error_strerror(&ze))));
        zip_error_fini(&ze);
        return false;
    }
    const zip_int64_t count = zip_get_num_entries(m_zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        ZipFileEntry e;
        e.name = ZipPaths::entryName(m_zip, zip_uint64_t(i));
        e.folder = e.name.endsWith(QLatin1Char('/')) || e.name.endsWith(QLatin1Char('\\'));
        e.relative = ZipArchive::safeRelativePath(e.name);
        zip_stat_t st;
        zip_stat_init(&st);
        // The size in the archive is unsigned: a value beyond the range of qint64 is capped, and
        // an entry that states no size keeps 0.
        if (zip_stat_index(m_zip, zip_uint64_t(i), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE))
            e.size = qint64(qMin<zip_uint64_t>(st.size, zip_uint64_t(std::numeric_limits<qint64>::max())));
        m_entries << e;
    }
    return true;
}

bool ZipFileReader::extract(int index, const QString &folder, const QString &relative,
                            const std::function<void(qint64)> &written)
{
    // Cleared first, because an empty text at the end means that no step has given its own reason
    // and the general write message is due.
    m_error.clear();
    if (!m_zip || index < 0 || index >= m_entries.size())
        return fail(QStringLiteral("No such archive entry"));
    const ZipFileEntry &e = m_entries.at(index);
    // A path given by the caller passes the same check as the archive's own. An entry whose own
    // name would leave the folder is refused even when the caller supplies another path.
    const QString path = ZipArchive::safeRelativePath(relative.isEmpty() ? e.relative : relative);
    if (e.relative.isEmpty() || path.isEmpty())
        return fail(QStringLiteral("The archive entry %1 would be written outside the folder").arg(e.name));
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty())
        return fail(QStringLiteral("The folder %1 is not there").arg(folder));
    QString target;
    if (!ZipPaths::prepareTarget(root, path, e.folder, &target, &m_error))
        return false;
    // For a folder entry prepareTarget has already made the folder itself, so there is no data to
    // copy.
    if (e.folder)
        return true;
    zip_file_t *in = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
    if (!in)
        return fail(QStringLiteral("The archive entry %1 cannot be read: %2")
                        .arg(e.name, QString::fromUtf8(zip_strerror(m_zip))));
    // QSaveFile collects the data in a temporary file and replaces the target at commit, so a
    // failed read or write leaves an earlier file as it was.
    QSaveFile out(target);
    bool ok = out.open(QIODevice::WriteOnly);
    char chunk[256 * 1024];
    while (ok) {
        const zip_int64_t n = zip_fread(in, chunk, sizeof chunk);
        if (n < 0) {
            fail(QStringLiteral("The archive entry %1 cannot be read: %2")
                     .arg(e.name, QString::fromUtf8(zip_file_strerror(in))));
            ok = false;
            break;
        }
        if (n == 0)
            break;
        ok = out.write(chunk, n) == n;
        if (ok && written)
            written(n);
    }
    zip_fclose(in);
    if (!ok || !out.commit()) {
        out.cancelWriting();
        if (m_error.isEmpty())
            fail(QStringLiteral("The file %1 cannot be written").arg(target));
        return false;
    }
    return true;
}
