/*
 * Turns the fields of one request into a multipart body. The login, the digest and the three
 * limits are sent in every case, while the other parts appear only when they have content. File
 * lists, parameter lines and XML text each travel as a zip archive packed in memory, the last two
 * with a single entry inside. The first part that cannot be read or packed ends the build before
 * the body is closed, so a body is complete only when build returns true.
 */
#include "RequestEnvelope.h"

#include "TMsMultiPartFormDataStream.h"
#include "platform/zip/ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
const QByteArray zipType("application/zip");

bool needsQuotes(const QByteArray &line)
{
    for (const char c : line) {
        // Where char is signed, a byte such as 0xE0 would compare as -32 and count as below the
        // blank, so letters of a national code page would force quotes.
        const auto b = static_cast<unsigned char>(c);
        if (b <= ' ' || b == '"' || b == '&')
            return true;
    }
    return false;
}
} // namespace

QByteArray RequestEnvelope::joinParams(const QList<QByteArray> &lines)
{
    // One empty line would otherwise join to nothing, just like an empty list. Among other lines
    // an empty one stays bare: a, an empty line and b give a&&b.
    if (lines.size() == 1 && lines.first().isEmpty())
        return QByteArray("\"\"");
    QByteArray out;
    for (int i = 0; i < lines.size(); ++i) {
        if (i > 0)
            out += '&';
        QByteArray line = lines.at(i);
        // The line x "y" becomes "x ""y""".
        if (needsQuotes(line))
            line = '"' + line.replace('"', "\"\"") + '"';
        out += line;
    }
    return out;
}

QString RequestEnvelope::zipEntryName(const QString &filesFolder, const QString &path)
{
    if (!filesFolder.isEmpty()) {
        // With the folder /shop, /shop/files/a.txt becomes files/a.txt, while /other/b.txt gives
        // ../other/b.txt and so falls back to b.txt. An absolute result arises on Windows when the
        // two lie on different drives.
        const QString relative = QDir(filesFolder).relativeFilePath(path);
        if (!relative.startsWith(QLatin1String("..")) && !QDir::isAbsolutePath(relative))
            return relative;
    }
    return QFileInfo(path).fileName();
}

bool RequestEnvelope::build(const RequestFields &f, TMsMultiPartFormDataStream &body, QString *error)
{
    body.AppendTextPart("login", f.login);
    body.AppendTextPart("pass", f.passDigest);
    if (!f.command.isEmpty())
        body.AppendTextPart("command", f.command);
    body.AppendTextPart("max_get_instr", QByteArray::number(f.maxGetInstr));
    body.AppendTextPart("max_post_instr", QByteArray::number(f.maxPostInstr));
    body.AppendTextPart("max_size_file", QByteArray::number(f.maxFileSize));
    if (!f.options.isEmpty())
        body.AppendTextPart("command_options", f.options);
    if (!f.dataFile.isEmpty() && !body.AppendFilePart("data_file", f.dataFile, zipType)) {
        if (error)
            *error = QStringLiteral("The file %1 cannot be read").arg(f.dataFile);
        return false;
    }
    if (!f.fileList.isEmpty()) {
        QList<ZipEntry> entries;
        for (const QString &path : f.fileList) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) {
                if (error)
                    *error = QStringLiteral("The file %1 cannot be read").arg(path);
                return false;
            }
            entries << ZipEntry{zipEntryName(f.filesFolder, path), file.readAll()};
        }
        QByteArray archive;
        if (!ZipArchive::pack(entries, &archive, error))
            return false;
        body.AppendStreamPart("zip_files", f.tempZipName, archive, zipType);
    }
    if (!f.paramLines.isEmpty()) {
        QByteArray archive;
        if (!ZipArchive::pack({ZipEntry{QStringLiteral("SomeData.txt"), joinParams(f.paramLines)}}, &archive, error))
            return false;
        body.AppendStreamPart("string_file", f.tempZipName, archive, zipType);
    }
    if (!f.xmlText.isEmpty()) {
        QByteArray archive;
        if (!ZipArchive::pack({ZipEntry{QStringLiteral("SomeData.xml"), f.xmlText}}, &archive, error))
            return false;
        body.AppendStreamPart("xml_file", f.tempZipName, archive, zipType);
    }
    body.CloseBody();
    return true;
}
