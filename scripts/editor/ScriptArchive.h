#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// The unencoded source of an encoded PHP file, kept in its row's ORIGINAL: a ZIP archive in memory with one
// entry named by the row's NAME, deflated at the maximum, WinZip AES-256 under the archive password, as
// Base64 lines of 76 characters joined by CR LF.
namespace ScriptArchive {

// Appended to a stored pass phrase before its digest.
inline constexpr char kSalt[] = "TIDE_LOCK_ORCHARDS";
// A pass phrase and the salt fit the one block of the digest routine (55 bytes).
inline constexpr int kMaxPassBytes = 55 - int(sizeof kSalt - 1);
// What an archived source may unpack to: the row's text comes from the server.
inline constexpr qint64 kUnpackLimit = 64 * 1024 * 1024;

// The pass phrase's bytes in the wire code page; false when it cannot be written in it.
bool passBytes(const QString &phrase, const QByteArray &codePage, QByteArray *bytes);
// The digest of a stored pass phrase and the salt; with none stored, the default pass phrase itself.
QByteArray password(const std::optional<QString> &stored, const QString &defaultPhrase, const QByteArray &codePage);
// The passwords a restore tries in turn: the rule in force, then the default unhashed (archives made
// before a pass phrase was stored).
QList<QByteArray> restorePasswords(const std::optional<QString> &stored, const QString &defaultPhrase,
                                   const QByteArray &codePage);

// The ORIGINAL text of a source.
bool pack(const QString &name, const QByteArray &source, const QByteArray &password, QString *original,
          QString *error = nullptr);
// The entry of that name, under the first password that opens it; false when there is no archive, no such
// entry or no password fits.
bool restore(const QString &original, const QString &name, const QList<QByteArray> &passwords, QByteArray *source);

} // namespace ScriptArchive
