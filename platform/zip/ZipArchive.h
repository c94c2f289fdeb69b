#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

struct ZipEntry
{
    QString name; // path inside the archive, "/"-separated
    QByteArray data;
};

// The most bytes an archive may unpack to, all entries together, and whether an archive went past it.
struct UnpackLimit
{
    qint64 maxBytes = 0;
    bool exceeded = false;
};

// How pack writes its entries.
struct ZipPackOptions
{
    int level = 0;       // deflate level 1 to 9; 0 is libzip's own
    QByteArray password; // not empty: every entry WinZip AES-256 under it
    int dosAttributes = -1; // not -1: entries made on DOS with these attribute bits (0x20: archive)
    bool zeroDosTime = false; // the entries' DOS date and time both 0
};

// ZIP archives in memory over libzip. Extraction refuses an archive as a whole when one of its entries
// would land outside the target folder (absolute names, "..", drive letters), or when the sizes its
// entries announce pass the unpack limit, before anything is written; bytes past the limit that an entry
// did not announce end the unpacking there.
class ZipArchive
{
public:
    // Builds an archive of the entries, deflated, in the order given.
    static bool pack(const QList<ZipEntry> &entries, QByteArray *archive, QString *error = nullptr,
                     const ZipPackOptions &options = {});
    // Reads every file entry (folders are skipped).
    static bool unpack(QByteArrayView archive, QList<ZipEntry> *entries, QString *error = nullptr,
                       UnpackLimit *limit = nullptr);
    // Reads one entry by its exact name; an encrypted entry with the password (a wrong one fails).
    static bool readEntry(QByteArrayView archive, const QString &name, QByteArray *data, QString *error = nullptr,
                          UnpackLimit *limit = nullptr, const QByteArray &password = {});
    // Whether the entry of that name is encrypted with WinZip AES-256; false when there is none.
    static bool isAes256(QByteArrayView archive, const QString &name);
    // Writes every entry below the folder with its relative path, creating folders and replacing files.
    static bool extractTo(QByteArrayView archive, const QString &folder, QString *error = nullptr,
                          UnpackLimit *limit = nullptr);
    // The same, writing only when accept takes every entry's relative path (a folder's ends in "/"); an
    // entry it refuses, or one that would leave the folder, refuses the archive before anything is
    // written, with that entry's name in refused.
    using EntryFilter = std::function<bool(const QString &relative)>;
    static bool extractTo(QByteArrayView archive, const QString &folder, const EntryFilter &accept, QString *refused,
                          QString *error = nullptr, UnpackLimit *limit = nullptr);
    static bool extractFileTo(const QString &zipFile, const QString &folder, QString *error = nullptr);

    // The entry name as a relative "/"-separated path, or empty when it would leave the folder.
    static QString safeRelativePath(const QString &entryName);
};

// One entry of an archive in memory, read piece by piece, so that neither its bytes nor the archive's are
// ever held a second time. The archive's bytes must outlive the reader.
class ZipEntryReader
{
public:
    ZipEntryReader();
    ~ZipEntryReader();
    ZipEntryReader(const ZipEntryReader &) = delete;
    ZipEntryReader &operator=(const ZipEntryReader &) = delete;

    // Opens the entry of that exact name; false with the error when the archive or the entry cannot be read,
    // or when the size the entry announces passes the limit (which then tells so).
    bool open(QByteArrayView archive, const QString &name, UnpackLimit *limit = nullptr);
    // Up to max bytes of the entry; 0 at its end, -1 when it is broken or passes the limit.
    qint64 read(char *data, qint64 max);
    // The size the entry announces, -1 when it announces none.
    qint64 size() const { return m_size; }
    QString errorString() const { return m_error; }

private:
    struct Open;
    std::unique_ptr<Open> m_open;
    qint64 m_size = -1;
    QString m_error;
};
