#pragma once

#include <QString>

// Per-user protected storage of secrets (saved passwords): the desktop's secret service. Without one,
// nothing is stored: write() fails and read() finds nothing, so the caller asks the user instead. The
// Secrets.ini that earlier builds wrote in the user's config folder is wiped and removed on first use.
class SecretStore
{
public:
    // An empty folder means the user's config folder of the program (where the earlier file lay).
    explicit SecretStore(const QString &service, const QString &configFolder = QString());

    // True when the desktop's secret service answers; asks it once per store.
    bool available() const;
    bool write(const QString &key, const QString &secret, QString *error = nullptr);
    // False when nothing is stored under the key, or no secret service answers.
    bool read(const QString &key, QString *secret) const;
    void remove(const QString &key);

    // The file of earlier builds; it never exists after a store was made.
    QString earlierFile() const;

private:
    enum KeychainResult { Done, NotFound, Unavailable };
    KeychainResult keychainWrite(const QString &key, const QString &secret) const;
    KeychainResult keychainRead(const QString &key, QString *secret) const;
    void keychainRemove(const QString &key) const;
    bool serviceWanted() const;
    KeychainResult noted(KeychainResult r) const;
    void discardEarlierFile();

    QString m_service;
    QString m_folder;
    mutable int m_available = -1; // unknown until asked
};
