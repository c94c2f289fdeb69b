/*
 * Saves, reads and deletes secrets through QtKeychain jobs that are made to look synchronous by a
 * nested event loop with a time limit. What the service answers is remembered in m_available,
 * which starts at -1, becomes 1 after an answer and 0 after a failure; at 0 later calls return
 * without starting a job. Constructing a store also disposes of the older Secrets.ini.
 */
#include "SecretStore.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QStandardPaths>
#include <QTimer>

#include <qt6keychain/keychain.h>

namespace {
// A secret service that does not answer within this time counts as absent.
constexpr int keychainTimeoutMs = 5000;

// Returns false on timeout. The loop is the context object of both connections, so a job that
// finishes late cannot call the lambda after its captured locals are gone.
template<typename Job> bool runJob(Job *job)
{
    QEventLoop loop;
    bool finished = false;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(keychainTimeoutMs, &loop, &QEventLoop::quit);
    job->start();
    // A job may finish inside start(), when quit() has no running loop to end; entering exec()
    // then would wait out the whole timeout.
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return finished;
}
} // namespace

SecretStore::SecretStore(const QString &service, const QString &configFolder)
    : m_service(service), m_folder(configFolder)
{
    if (m_folder.isEmpty())
        m_folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    discardEarlierFile();
}

QString SecretStore::earlierFile() const
{
    return QDir(m_folder).filePath(QStringLiteral("Secrets.ini"));
}

void SecretStore::discardEarlierFile()
{
    // Its values were only encoded, not protected: overwritten before it goes, so its blocks keep nothing.
    QFile f(earlierFile());
    if (!f.exists())
        return;
    // ReadWrite keeps the existing content, so the zeros land over the old bytes from the start;
    // WriteOnly would truncate the file first.
    if (f.open(QIODevice::ReadWrite)) {
        f.write(QByteArray(f.size(), '\0'));
        f.flush();
        f.close();
    }
    f.remove();
}

bool SecretStore::serviceWanted() const
{
    // Without a session bus no secret service can answer; one that did not answer is not asked again.
    return m_available != 0 && !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS");
}

SecretStore::KeychainResult SecretStore::noted(KeychainResult r) const
{
    // NotFound counts as available, since the service had to answer to say so. Once 0 is noted,
    // serviceWanted() stays false for the rest of this store's life.
    m_available = r == Unavailable ? 0 : 1;
    return r;
}

SecretStore::KeychainResult SecretStore::keychainWrite(const QString &key, const QString &secret) const
{
    if (!serviceWanted())
        return Unavailable;
    auto *job = new QKeychain::WritePasswordJob(m_service);
    // The job must outlive its finished signal because error() is read afterwards; deleteLater()
    // below releases it instead.
    job->setAutoDelete(false);
    job->setKey(key);
    job->setTextData(secret);
    const bool finished = runJob(job);
    const KeychainResult r = finished && job->error() == QKeychain::NoError ? Done : Unavailable;
    job->deleteLater();
    return noted(r);
}

SecretStore::KeychainResult SecretStore::keychainRead(const QString &key, QString *secret) const
{
    if (!serviceWanted())
        return Unavailable;
    auto *job = new QKeychain::ReadPasswordJob(m_service);
    job->setAutoDelete(false);
    job->setKey(key);
    KeychainResult r = Unavailable;
    if (runJob(job)) {
        if (job->error() == QKeychain::NoError) {
            *secret = job->textData();
            r = Done;
        } else if (job->error() == QKeychain::EntryNotFound) {
            r = NotFound;
        }
    }
    job->deleteLater();
    return noted(r);
}

void SecretStore::keychainRemove(const QString &key) const
{
    if (!serviceWanted())
        return;
    auto *job = new QKeychain::DeletePasswordJob(m_service);
    job->setAutoDelete(false);
    job->setKey(key);
    runJob(job);
    job->deleteLater();
}

bool SecretStore::available() const
{
    QString ignored;
    // keychainRead() returns before noted() when there is no session bus, so the 0 is set here as
    // well. A probe key that is not stored gives NotFound, which proves the service present.
    if (m_available < 0 && keychainRead(QStringLiteral("availability probe"), &ignored) == Unavailable)
        m_available = 0;
    return m_available == 1;
}

bool SecretStore::write(const QString &key, const QString &secret, QString *error)
{
    if (keychainWrite(key, secret) == Done)
        return true;
    if (error)
        *error = QStringLiteral("No secret service of the desktop answers: the password is not saved");
    return false;
}

bool SecretStore::read(const QString &key, QString *secret) const
{
    return keychainRead(key, secret) == Done;
}

void SecretStore::remove(const QString &key)
{
    keychainRemove(key);
}
