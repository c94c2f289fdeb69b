#pragma once

#include <QString>

// Per-user protected storage of secrets (saved passwords). The desktop's secret service holds them when
// one runs; otherwise they go to a file that only the user can read, in a folder only the user can
// enter, under the user's config folder. Never into a settings file of a shop.
class SecretStore
{
public:
    enum Mode { Auto, FileOnly };

    // An empty folder means the user's config folder of the program.
    explicit SecretStore(const QString &service, const QString &fallbackFolder = QString(), Mode mode = Auto);

    bool write(const QString &key, const QString &secret, QString *error = nullptr);
    // False when nothing is stored under the key.
    bool read(const QString &key, QString *secret) const;
    void remove(const QString &key);

    QString fallbackFile() const;
    // True when the desktop's secret service answered the last call.
    bool usedKeychain() const { return m_usedKeychain; }

private:
    enum KeychainResult { Done, NotFound, Unavailable };
    KeychainResult keychainWrite(const QString &key, const QString &secret) const;
    KeychainResult keychainRead(const QString &key, QString *secret) const;
    void keychainRemove(const QString &key) const;
    bool keychainWanted() const;
    bool fileWrite(const QString &key, const QString &secret, QString *error);
    bool fileRead(const QString &key, QString *secret) const;
    void fileRemove(const QString &key);
    QString fileKey(const QString &key) const;

    QString m_service;
    QString m_folder;
    Mode m_mode;
    mutable bool m_usedKeychain = false;
};
