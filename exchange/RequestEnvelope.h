#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class TMsMultiPartFormDataStream;

// Everything one request carries, with the texts already in the wire code page.
struct RequestFields
{
    QByteArray login;
    QByteArray passDigest; // lower-case hexadecimal MD5 of the password bytes
    QByteArray command;
    QByteArray options;
    int maxGetInstr = 3000;
    int maxPostInstr = 1000;
    int maxFileSize = 500;
    QString dataFile;
    QList<QByteArray> paramLines;
    QStringList fileList;
    QString filesFolder; // zip_files entries are named relative to this folder
    QByteArray xmlText;
    QByteArray tempZipName; // the file name the zipped parts carry in their headers
};

// Builds the request body: the text fields, then data_file, zip_files, string_file and xml_file, each
// only when there is something to send.
class RequestEnvelope
{
public:
    static bool build(const RequestFields &fields, TMsMultiPartFormDataStream &body, QString *error = nullptr);
    // The parameter lines joined by "&"; a line with a byte at or below the blank, a double quote or "&"
    // is quoted with its inner quotes doubled; one empty line gives two quotes.
    static QByteArray joinParams(const QList<QByteArray> &lines);
    // The name of a file inside zip_files: its path below the folder, or its bare name when it lies
    // elsewhere.
    static QString zipEntryName(const QString &filesFolder, const QString &path);
};
