#include "SecretStore.h"

#include "IniFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QStandardPaths>
#include <QTimer>

#include <qt6keychain/keychain.h>

namespace {
const QLatin1String encodedMark("b64:");
// A secret service that does not answer within this time counts as absent.
constexpr int keychainTimeoutMs = 5000;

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
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return finished;
}
} // namespace

SecretStore::SecretStore(const QString &service, const QString &fallbackFolder, Mode mode)
    : m_service(service), m_folder(fallbackFolder), m_mode(mode)
{
    if (m_folder.isEmpty())
        m_folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
}

QString SecretStore::fallbackFile() const
{
    return QDir(m_folder).filePath(QStringLiteral("Secrets.ini"));
}

bool SecretStore::keychainWanted() const
{
    // Without a session bus no secret service can answer; asking would only wait.
    return m_mode == Auto && !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS");
}

SecretStore::KeychainResult SecretStore::keychainWrite(const QString &key, const QString &secret) const
{
    if (!keychainWanted())
        return Unavailable;
    auto *job = new QKeychain::WritePasswordJob(m_service);
    job->setAutoDelete(false);
    job->setKey(key);
    job->setTextData(secret);
    const bool finished = runJob(job);
    const KeychainResult r = finished && job->error() == QKeychain::NoError ? Done : Unavailable;
    job->deleteLater();
    return r;
}

SecretStore::KeychainResult SecretStore::keychainRead(const QString &key, QString *secret) const
{
    if (!keychainWanted())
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
    return r;
}

void SecretStore::keychainRemove(const QString &key) const
{
    if (!keychainWanted())
        return;
    auto *job = new QKeychain::DeletePasswordJob(m_service);
    job->setAutoDelete(false);
    job->setKey(key);
    runJob(job);
    job->deleteLater();
}

QString SecretStore::fileKey(const QString &key) const
{
    // Keys may hold any character (they carry folder paths); the file keeps only their digest.
    return QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex());
}

bool SecretStore::fileWrite(const QString &key, const QString &secret, QString *error)
{
    if (!QDir().mkpath(m_folder)) {
        if (error)
            *error = QStringLiteral("Unable to write to %1").arg(m_folder);
        return false;
    }
    QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString file = fallbackFile();
    if (!QFile::exists(file)) {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly)) {
            if (error)
                *error = QStringLiteral("Unable to write to %1").arg(file);
            return false;
        }
    }
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    try {
        IniFile(file).writeString(m_service, fileKey(key),
                                  encodedMark + QString::fromLatin1(secret.toUtf8().toBase64()));
    } catch (const IniWriteError &e) {
        if (error)
            *error = QString::fromStdString(e.what());
        return false;
    }
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    return true;
}

bool SecretStore::fileRead(const QString &key, QString *secret) const
{
    IniFile ini(fallbackFile());
    if (!ini.exists() || !ini.keys(m_service).contains(fileKey(key), Qt::CaseInsensitive))
        return false;
    const QString value = ini.readString(m_service, fileKey(key));
    // A value without the mark was written as it stands and is taken unchanged.
    *secret = value.startsWith(encodedMark)
                  ? QString::fromUtf8(QByteArray::fromBase64(value.mid(encodedMark.size()).toLatin1()))
                  : value;
    return true;
}

void SecretStore::fileRemove(const QString &key)
{
    IniFile ini(fallbackFile());
    if (!ini.exists())
        return;
    try {
        ini.deleteKey(m_service, fileKey(key));
    } catch (const IniWriteError &) {
    }
}

bool SecretStore::write(const QString &key, const QString &secret, QString *error)
{
    m_usedKeychain = keychainWrite(key, secret) == Done;
    if (m_usedKeychain) {
        // No stale copy stays behind in the file.
        fileRemove(key);
        return true;
    }
    return fileWrite(key, secret, error);
}

bool SecretStore::read(const QString &key, QString *secret) const
{
    const KeychainResult r = keychainRead(key, secret);
    m_usedKeychain = r != Unavailable;
    if (r == Done)
        return true;
    return fileRead(key, secret);
}

void SecretStore::remove(const QString &key)
{
    keychainRemove(key);
    fileRemove(key);
}
