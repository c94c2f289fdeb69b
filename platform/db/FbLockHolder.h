#pragma once

#include <QList>
#include <QString>

// Another process that holds a file of the database engine exclusively: the engine's start-up lock and the
// shared tables in its lock folder, or a database file an engine instance has open. Found through the
// system's table of file locks (/proc/locks), so that a connection that cannot go on can say who blocks it.
struct FbLockHolder
{
    qint64 pid = 0;
    QString program; // the process's command name
    QString file;

    // The folder of the engine's lock files: FIREBIRD_LOCK, or the engine's own default.
    static QString lockFolder();
    // Every other process holding an exclusive lock on a file of the lock folder or on the database file.
    static QList<FbLockHolder> find(const QString &databaseFile);
    // "process 1234 (kshop) holds /tmp/firebird/fb_init"
    QString describe() const;
};
