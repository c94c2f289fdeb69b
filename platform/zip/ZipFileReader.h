#pragma once

#include <QList>
#include <QString>

#include <functional>

struct zip;

struct ZipFileEntry
{
    QString name;     // as the archive names it ("\" of older archives kept)
    QString relative; // ZipArchive::safeRelativePath of the name; empty when it would leave the folder
    bool folder = false;
    qint64 size = 0; // the size the entry announces
};

// An archive read from a file over libzip; an entry is unpacked in pieces into its file, so memory does
// not grow with the archive.
class ZipFileReader
{
public:
    ZipFileReader();
    ~ZipFileReader();
    ZipFileReader(const ZipFileReader &) = delete;
    ZipFileReader &operator=(const ZipFileReader &) = delete;

    bool open(const QString &path);
    const QList<ZipFileEntry> &entries() const { return m_entries; }

    // Writes the entry below the folder at a relative path (its own when none is given), replacing a file
    // there; the way there must stay inside the folder (ZipPaths::prepareTarget). written is told the bytes
    // of each piece.
    bool extract(int index, const QString &folder, const QString &relative = QString(),
                 const std::function<void(qint64)> &written = {});
    QString errorString() const { return m_error; }

private:
    bool fail(const QString &text);

    zip *m_zip = nullptr;
    QList<ZipFileEntry> m_entries;
    QString m_error;
};
