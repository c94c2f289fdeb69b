/*
 * Moves the connection and transfer settings of a shop between memory and the shop's ini file,
 * with the two passwords kept apart in the secret store. Loading fills the public fields, the page
 * or caller changes them, and save() writes them back. The ini access goes through the shared
 * settings object, and the secrets are keyed by its shop folder, so both follow the shop that is
 * open at the time of the call. The transfer options also yield the size bound for unpacked
 * answers.
 */
#include "ConnectParams.h"

#include "platform/os/IniFile.h"
#include "platform/os/SecretStore.h"
#include "shell/ShopSettings.h"

#include "Version.h"

namespace {
const QString connect = QStringLiteral("Connect");
const QString transfer = QStringLiteral("DataTransfer");
// These two name entries of the secret store; the passwords are not written to the ini file here.
const QString passwordValue = QStringLiteral("Password");
const QString proxyPassValue = QStringLiteral("ProxyPass");
} // namespace

// The settings pointer is kept and used by later calls, so the object must outlive this one.
ConnectParams::ConnectParams(ShopSettings *settings, const QString &secretFolder)
    : m_settings(settings), m_secretFolder(secretFolder)
{
}

// The version is part of the service name, so a different version number looks under a different
// name.
QString ConnectParams::storageService()
{
    return QStringLiteral("Korvan Shop %1.%2.%3")
        .arg(kshop_version::major)
        .arg(kshop_version::minor)
        .arg(kshop_version::release);
}

QString ConnectParams::storageKey(const QString &value) const
{
    QString folder = m_settings->shopFolder();
    // Trailing slashes are dropped so that a folder written with or without them finds the same
    // secret; a lone "/" is kept. The folder "/shops/a/" gives "/shops/a|Password".
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder + QLatin1Char('|') + value;
}

void ConnectParams::loadConnection()
{
    connection.url = m_settings->ReadShopIni(connect, QStringLiteral("URL"), QStringLiteral("http://"));
    connection.login = m_settings->ReadShopIni(connect, QStringLiteral("Login"), QStringLiteral("admin"));
    connection.proxy = m_settings->ReadShopIni(connect, QStringLiteral("Proxy"), QString());
    connection.port = m_settings->ReadShopIni(connect, QStringLiteral("Port"), QString());
    connection.proxyLogin = m_settings->ReadShopIni(connect, QStringLiteral("PLogin"), QString());
    codePage = m_settings->ReadShopIni(connect, QStringLiteral("CodePage"), QStringLiteral("windows-1251"));
    passSave =
        ShopSettings::isTrue(m_settings->ReadShopIni(connect, QStringLiteral("PassSave"), QStringLiteral("False")));
    // Cleared before the early return, so passwords of an earlier load do not stay when saving is
    // off or the store is unavailable. A secret that cannot be read leaves its field empty as
    // well.
    connection.password.clear();
    connection.proxyPassword.clear();
    SecretStore store(storageService(), m_secretFolder);
    m_secretsAvailable = store.available();
    if (!passSave || !m_secretsAvailable)
        return;
    QString secret;
    if (store.read(storageKey(passwordValue), &secret))
        connection.password = secret;
    if (store.read(storageKey(proxyPassValue), &secret))
        connection.proxyPassword = secret;
}

// Spaces around the number are accepted, while empty or non-numeric text gives the default. The
// range is not checked, so a negative number comes through as it is.
int ConnectParams::readInt(const QString &key, int defaultValue) const
{
    bool ok = false;
    const int v = m_settings->ReadShopIni(transfer, key, QString::number(defaultValue)).trimmed().toInt(&ok);
    return ok ? v : defaultValue;
}

void ConnectParams::loadOptions()
{
    const TransferOptions d;
    options.maxGetInstr = readInt(QStringLiteral("MaxGetInstr"), d.maxGetInstr);
    options.maxPostInstr = readInt(QStringLiteral("MaxPostInstr"), d.maxPostInstr);
    options.maxFileSize = readInt(QStringLiteral("MaxFileSize"), d.maxFileSize);
    options.bufferSize = readInt(QStringLiteral("BufferSize"), d.bufferSize);
    options.fileReSend =
        ShopSettings::isTrue(m_settings->ReadShopIni(transfer, QStringLiteral("FileReSend"), QStringLiteral("False")));
}

// Reads the limits afresh from the ini file and leaves the options member alone, so unsaved edits
// there are neither used nor lost. The buffer size and the resend flag keep their defaults in the
// result.
TransferOptions ConnectParams::readTransferLimits() const
{
    const TransferOptions d;
    TransferOptions t;
    t.maxGetInstr = readInt(QStringLiteral("MaxGetInstr"), d.maxGetInstr);
    t.maxPostInstr = readInt(QStringLiteral("MaxPostInstr"), d.maxPostInstr);
    t.maxFileSize = readInt(QStringLiteral("MaxFileSize"), d.maxFileSize);
    return t;
}

bool ConnectParams::save(QString *error)
{
    // The completed address also replaces the one in memory, so the fields match what is written.
    connection.url = withScheme(connection.url);
    try {
        m_settings->WriteShopIni(connect, QStringLiteral("URL"), connection.url);
        m_settings->WriteShopIni(connect, QStringLiteral("Login"), connection.login);
        m_settings->WriteShopIni(connect, QStringLiteral("Proxy"), connection.proxy);
        m_settings->WriteShopIni(connect, QStringLiteral("Port"), connection.port);
        m_settings->WriteShopIni(connect, QStringLiteral("PLogin"), connection.proxyLogin);
        m_settings->WriteShopIni(connect, QStringLiteral("PassSave"), ShopSettings::boolText(passSave));
        m_settings->WriteShopIni(transfer, QStringLiteral("MaxGetInstr"), QString::number(options.maxGetInstr));
        m_settings->WriteShopIni(transfer, QStringLiteral("MaxPostInstr"), QString::number(options.maxPostInstr));
        m_settings->WriteShopIni(transfer, QStringLiteral("MaxFileSize"), QString::number(options.maxFileSize));
        m_settings->WriteShopIni(transfer, QStringLiteral("BufferSize"), QString::number(options.bufferSize));
        m_settings->WriteShopIni(transfer, QStringLiteral("FileReSend"), ShopSettings::boolText(options.fileReSend));
    } catch (const IniWriteError &e) {
        if (error)
            *error = QString::fromStdString(e.what());
        // Leaves before the secret store is touched, so a failed ini write changes no stored
        // password.
        return false;
    }
    if (!passSave)
        return true;
    // Without a secret service nothing is stored: the password is asked for at the next start.
    SecretStore store(storageService(), m_secretFolder);
    m_secretsAvailable = store.available();
    if (!m_secretsAvailable)
        return true;
    // The proxy password is written only after the first write succeeds, and the error text comes
    // from the write that failed.
    return store.write(storageKey(passwordValue), connection.password, error) &&
           store.write(storageKey(proxyPassValue), connection.proxyPassword, error);
}

// Takes the larger of two estimates, four files of the greatest size (given in KB) or 32 KB for
// each row, and keeps it between 256 MB and 2048 MB. With 10000 rows and a file size of 2048 the
// estimates are 312.5 MB and 8 MB, so the bound is 312.5 MB; 3000 rows give 93.75 MB and are
// raised to 256 MB. Negative settings count as 0.
qint64 TransferOptions::answerLimitBytes() const
{
    // The 64-bit type matters: 2048 MB is 2147483648, one more than a 32-bit int holds.
    constexpr qint64 mb = 1024 * 1024;
    const qint64 files = 4 * qint64(qMax(0, maxFileSize)) * 1024;
    const qint64 rows = qint64(qMax(0, maxGetInstr)) * 32 * 1024;
    return qBound(256 * mb, qMax(files, rows), 2048 * mb);
}

TransferOptions ConnectParams::presetOptions(Preset preset)
{
    switch (preset) {
    case DialUp:
        return {500, 500, 100, 8192, false};
    case DSL:
        return {3000, 1000, 500, 16384, false};
    case BroadBand:
        return {3000, 1000, 1024, 32768, false};
    case T1:
        return {3000, 1000, 2048, 65536, false};
    }
    // Reached only by a value outside the listed presets, which gets the default options.
    return {};
}

void ConnectParams::applyPreset(Preset preset)
{
    // The presets all carry false for resending, so the user's own choice is put back after the
    // copy.
    const bool resend = options.fileReSend;
    options = presetOptions(preset);
    options.fileReSend = resend;
}

QString ConnectParams::withScheme(const QString &url)
{
    if (url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
        url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        return url;
    return QStringLiteral("http://") + url;
}

// Port 80 stands in for empty or non-numeric text, while " 3128 " gives 3128.
int ConnectParams::proxyPortNumber() const
{
    bool ok = false;
    const int port = connection.port.trimmed().toInt(&ok);
    return ok ? port : 80;
}
