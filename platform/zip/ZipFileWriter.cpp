/*
 * Collects files on disk as archive entries and writes the whole archive in one step. addFile()
 * opens the libzip handle at first use and registers each file as a source; the data is read and
 * deflated inside commit(), so the files must stay in place and readable until then. The progress
 * and cancel callbacks run during that call as well. A successful commit closes the handle,
 * otherwise discard() drops it without writing.
 */
#include "ZipFileWriter.h"

#include <QFile>
#include <QSaveFile>

#include <zip.h>

namespace {

// The end record alone: an archive without entries, which libzip does not write (it removes the file).
const QByteArray kEmptyArchive = QByteArrayLiteral("PK\x05\x06") + QByteArray(18, '\0');

} // namespace

ZipFileWriter::ZipFileWriter(const QString &path) : m_path(path)
{
}

ZipFileWriter::~ZipFileWriter()
{
    discard();
}

void ZipFileWriter::discard()
{
    if (m_zip)
        zip_discard(m_zip);
    // Cleared because the destructor calls this again after a commit, and the handle must not be
    // freed twice.
    m_zip = nullptr;
}

bool ZipFileWriter::fail(const QString &text)
{
    m_error = text;
    return false;
}

bool ZipFileWriter::openArchive()
{
    if (m_zip)
        return true;
    int code = 0;
    // Truncated: an earlier file of that name is never read, and stays until the new one replaces it.
    m_zip = zip_open(QFile::encodeName(m_path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!m_zip) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, code);
        fail(QStringLiteral("The archive %1 cannot be created: %2")
                 .arg(m_path, QString::fromUtf8(zip_error_strerror(&ze))));
        zip_error_fini(&ze);
        return false;
    }
    // The callbacks hold a bare pointer to this object, so the handle must not outlive it; the
    // destructor discards the handle. The step of 0.001 means a report about every 0.1 percent.
    zip_register_progress_callback_with_state(
        m_zip, 0.001,
        [](zip_t *, double done, void *self) {
            auto *w = static_cast<ZipFileWriter *>(self);
            if (w->progress)
                w->progress(done);
        },
        nullptr, this);
    zip_register_cancel_callback_with_state(
        m_zip,
        [](zip_t *, void *self) {
            auto *w = static_cast<ZipFileWriter *>(self);
            // Once an answer says stop, the flag stays set, and a later false from cancelled does
            // not resume the writing.
            if (w->cancelled && w->cancelled())
                w->m_cancelled = true;
            return w->m_cancelled ? 1 : 0;
        },
        nullptr, this);
    return true;
}

bool ZipFileWriter::addFile(const QString &entryName, const QString &localPath)
{
    if (!openArchive())
        return false;
    zip_source_t *source = zip_source_file(m_zip, QFile::encodeName(localPath).constData(), 0, -1);
    if (!source)
        return fail(
            QStringLiteral("The file %1 cannot be read: %2").arg(localPath, QString::fromUtf8(zip_strerror(m_zip))));
    const QByteArray name = entryName.toUtf8();
    const zip_int64_t index = zip_file_add(m_zip, name.constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    // libzip takes over the source when the add succeeds; after a failure it is still ours to
    // free.
    if (index < 0) {
        zip_source_free(source);
        return fail(
            QStringLiteral("The entry %1 cannot be added: %2").arg(entryName, QString::fromUtf8(zip_strerror(m_zip))));
    }
    if (zip_set_file_compression(m_zip, zip_uint64_t(index), ZIP_CM_DEFLATE, 1) < 0)
        return fail(QString::fromUtf8(zip_strerror(m_zip)));
    ++m_count;
    return true;
}

bool ZipFileWriter::commit()
{
    if (m_count == 0) {
        discard();
        QSaveFile out(m_path);
        if (!out.open(QIODevice::WriteOnly) || out.write(kEmptyArchive) != kEmptyArchive.size() || !out.commit())
            return fail(QStringLiteral("The archive %1 cannot be written").arg(m_path));
        if (progress)
            progress(1.0);
        return true;
    }
    if (zip_close(m_zip) == 0) {
        m_zip = nullptr;
        return true;
    }
    // A failed zip_close leaves the handle open, so its error is read before discard() frees it.
    const zip_error_t *ze = zip_get_error(m_zip);
    m_cancelled = m_cancelled || zip_error_code_zip(ze) == ZIP_ER_CANCELLED;
    fail(QStringLiteral("The archive %1 cannot be written: %2").arg(m_path, QString::fromUtf8(zip_strerror(m_zip))));
    discard();
    return false;
}
