#pragma once

#include <QString>

#include <functional>

struct zip;

// An archive written to a file over libzip. The entries are read from their files on disk while the archive
// is written, in pieces, so memory does not grow with the archive. Names are stored in UTF-8 with "/",
// the data deflated at the fastest level. The archive is written under a temporary name beside the target
// and renamed only when it is complete: a commit that fails or is cancelled leaves the target as it was,
// without a file or with the earlier one.
class ZipFileWriter
{
public:
    explicit ZipFileWriter(const QString &path);
    ~ZipFileWriter();
    ZipFileWriter(const ZipFileWriter &) = delete;
    ZipFileWriter &operator=(const ZipFileWriter &) = delete;

    // An entry whose data the file at localPath holds when the archive is written.
    bool addFile(const QString &entryName, const QString &localPath);
    int count() const { return m_count; }

    // While the archive is written: how far it is (0 to 1), and whether to stop (true stops it).
    std::function<void(double)> progress;
    std::function<bool()> cancelled;

    bool commit();
    bool wasCancelled() const { return m_cancelled; }
    QString errorString() const { return m_error; }

private:
    bool openArchive();
    bool fail(const QString &text);
    void discard();

    QString m_path;
    zip *m_zip = nullptr;
    int m_count = 0;
    bool m_cancelled = false;
    QString m_error;
};
