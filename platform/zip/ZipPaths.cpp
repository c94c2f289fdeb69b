#include "ZipPaths.h"

#include "platform/os/TextCodec.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>

#include <zip.h>

namespace {

bool insideFolder(const QString &canonicalFolder, const QString &path)
{
    return path == canonicalFolder || path.startsWith(canonicalFolder + QLatin1Char('/'));
}

bool isUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    [[maybe_unused]] const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

} // namespace

QString ZipPaths::entryName(zip *archive, quint64 index)
{
    const char *raw = zip_get_name(archive, index, ZIP_FL_ENC_RAW);
    if (!raw)
        return QString();
    const QByteArray bytes(raw);
    // The strict reading turns an unmarked name into code page 437: the same text means ASCII or a name
    // the archive marks as UTF-8.
    const char *strict = zip_get_name(archive, index, ZIP_FL_ENC_STRICT);
    if ((strict && bytes == strict) || isUtf8(bytes))
        return QString::fromUtf8(bytes);
    return TextCodec(QByteArrayLiteral("IBM866")).decode(bytes);
}

bool ZipPaths::prepareTarget(const QString &canonicalRoot, const QString &relative, bool isFolder, QString *target,
                             QString *error)
{
    *target = canonicalRoot + QLatin1Char('/') + relative;
    const QString parent = isFolder ? *target : QFileInfo(*target).path();
    auto outside = [&] {
        if (error)
            *error = QStringLiteral("The archive entry %1 would be written outside the folder").arg(relative);
        return false;
    };
    // A link already inside the folder must not carry the write, nor the folders made for it, elsewhere:
    // the part of the way that exists is checked before anything is made.
    QString existing = parent;
    while (!QFileInfo::exists(existing) && existing.size() > canonicalRoot.size())
        existing = QFileInfo(existing).path();
    if (!insideFolder(canonicalRoot, QFileInfo(existing).canonicalFilePath()))
        return outside();
    if (!QDir().mkpath(parent)) {
        if (error)
            *error = QStringLiteral("The folder %1 cannot be created").arg(parent);
        return false;
    }
    if (!insideFolder(canonicalRoot, QFileInfo(parent).canonicalFilePath()) || QFileInfo(*target).isSymLink())
        return outside();
    return true;
}
