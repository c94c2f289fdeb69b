/*
 * Finds out which other processes hold write locks on the engine's files. find() first records the
 * identity of each file in the lock folder, and of the database file, then reads the kernel's lock
 * table and keeps the entries whose identity it recorded. describe() turns one result into text
 * for a message.
 */
#include "platform/db/FbLockHolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

// The client library builds its lock file names with this; ibase.h does not declare it.
extern "C" void gds__prefix_lock(char *result, const char *file);

namespace {

// The lock table names a file by device and inode, not by path, so these three numbers are what
// both sides are compared on.
struct FileId
{
    unsigned major = 0, minor = 0;
    quint64 inode = 0;
    bool operator==(const FileId &o) const { return major == o.major && minor == o.minor && inode == o.inode; }
};

size_t qHash(const FileId &id, size_t seed = 0)
{
    return ::qHash(id.inode, seed) ^ (id.major << 8 | id.minor);
}

bool fileId(const QString &path, FileId &id)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    id.major = ::major(st.st_dev);
    id.minor = ::minor(st.st_dev);
    id.inode = st.st_ino;
    return true;
}

} // namespace

QString FbLockHolder::lockFolder()
{
    char path[8192] = {};
    // An empty file name leaves just the folder part; cleanPath() drops a trailing slash.
    gds__prefix_lock(path, "");
    return QDir::cleanPath(QString::fromLocal8Bit(path));
}

QList<FbLockHolder> FbLockHolder::find(const QString &databaseFile)
{
    QHash<FileId, QString> watched;
    FileId id;
    const QDir folder(lockFolder());
    for (const QFileInfo &f : folder.entryInfoList(QDir::Files | QDir::Hidden)) {
        if (fileId(f.filePath(), id))
            watched.insert(id, f.filePath());
    }
    // A database file that does not exist yet has no identity and is left out; the lock folder is
    // still searched.
    if (!databaseFile.isEmpty() && fileId(databaseFile, id))
        watched.insert(id, databaseFile);

    // "1: FLOCK  ADVISORY  WRITE 19195 fe:00:10952981 0 EOF"; a waiting request has "->" after the number.
    static const QRegularExpression line(
        QStringLiteral("^\\d+:\\s+(->\\s+)?\\S+\\s+\\S+\\s+(\\S+)\\s+(\\d+)\\s+([0-9a-f]+):([0-9a-f]+):(\\d+)\\s"));
    QList<FbLockHolder> holders;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return holders;
    const qint64 self = ::getpid();
    for (const QByteArray &raw : locks.readAll().split('\n')) {
        const auto m = line.match(QString::fromLatin1(raw));
        // Requests still waiting (capture 1) block nobody yet, and READ locks are shared, so
        // neither counts as a holder.
        if (!m.hasMatch() || !m.captured(1).isEmpty() || m.captured(2) != QLatin1String("WRITE"))
            continue;
        FbLockHolder h;
        h.pid = m.captured(3).toLongLong();
        // Device numbers are hexadecimal and the inode is decimal: fe:00:10952981 becomes major
        // 254, minor 0, inode 10952981.
        const FileId locked{m.captured(4).toUInt(nullptr, 16), m.captured(5).toUInt(nullptr, 16),
                            m.captured(6).toULongLong()};
        if (h.pid == self || !watched.contains(locked))
            continue;
        h.file = watched.value(locked);
        // The process may have ended since the table was read; program then stays empty and
        // describe() gives the number alone.
        QFile comm(QStringLiteral("/proc/%1/comm").arg(h.pid));
        if (comm.open(QIODevice::ReadOnly))
            h.program = QString::fromLocal8Bit(comm.readAll()).trimmed();
        holders << h;
    }
    return holders;
}

QString FbLockHolder::describe() const
{
    const QString who = program.isEmpty() ? QStringLiteral("process %1").arg(pid)
                                          : QStringLiteral("process %1 (%2)").arg(pid).arg(program);
    return who + QStringLiteral(" holds ") + file;
}
