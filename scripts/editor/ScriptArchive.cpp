/*
 * Turns a script's source into encrypted archive text and back. Both ways rest on one password
 * rule: a stored phrase is encoded, salted and digested, while the default phrase is used as its
 * plain bytes. Packing takes a single password; restoring walks a list of candidates, with the
 * rule in force at its head.
 */
#include "scripts/editor/ScriptArchive.h"

#include "platform/os/Base64Lines.h"
#include "platform/os/TextCodec.h"
#include "platform/zip/ZipArchive.h"
#include "shell/Md5Hex.h"

namespace ScriptArchive {

namespace {

constexpr int kArchiveAttribute = 0x20;

} // namespace

bool passBytes(const QString &phrase, const QByteArray &codePage, QByteArray *bytes)
{
    // A code page the codec does not know falls back to UTF-8, and the call then succeeds for any
    // phrase.
    TextCodec codec(codePage);
    if (codec.isValid())
        return codec.encode(phrase, bytes);
    *bytes = phrase.toUtf8();
    return true;
}

QByteArray password(const std::optional<QString> &stored, const QString &defaultPhrase, const QByteArray &codePage)
{
    QByteArray bytes;
    if (!stored) {
        passBytes(defaultPhrase, codePage, &bytes);
        return bytes;
    }
    passBytes(*stored, codePage, &bytes);
    return Md5Hex(bytes + QByteArray(kSalt)).toLatin1();
}

QList<QByteArray> restorePasswords(const std::optional<QString> &stored, const QString &defaultPhrase,
                                   const QByteArray &codePage)
{
    QList<QByteArray> out{password(stored, defaultPhrase, codePage)};
    const QByteArray plain = password(std::nullopt, defaultPhrase, codePage);
    // With no stored phrase both passwords are the same, and the list keeps one entry instead of
    // trying it twice.
    if (!out.contains(plain))
        out << plain;
    return out;
}

bool pack(const QString &name, const QByteArray &source, const QByteArray &password, QString *original, QString *error)
{
    ZipPackOptions options;
    options.level = 9;
    options.password = password;
    options.dosAttributes = kArchiveAttribute;
    options.zeroDosTime = true;
    // Packed into a local first, so the caller's text stays as it was when packing fails.
    QByteArray archive;
    if (!ZipArchive::pack({ZipEntry{name, source}}, &archive, error, options))
        return false;
    *original = Base64Lines::encode(archive);
    return true;
}

bool restore(const QString &original, const QString &name, const QList<QByteArray> &passwords, QByteArray *source)
{
    QByteArray archive;
    if (original.isEmpty() || !Base64Lines::decode(original, &archive))
        return false;
    for (const QByteArray &p : passwords) {
        // A fresh limit for each try, so that the exceeded flag tested below speaks of this try
        // alone.
        UnpackLimit limit{kUnpackLimit};
        if (ZipArchive::readEntry(archive, name, source, nullptr, &limit, p))
            return true;
        // Only a wrong password is worth another try.
        if (limit.exceeded)
            return false;
    }
    return false;
}

} // namespace ScriptArchive
