/*
 * Builds the body of one form request as a single byte buffer: each part is appended as a
 * delimiter line, headers, an empty line and the raw bytes. Text parts go in first, then file
 * parts, and CloseBody comes last.
 */
#include "TMsMultiPartFormDataStream.h"

#include <QFile>

namespace {
const QByteArray crlf("\r\n");
}

TMsMultiPartFormDataStream::TMsMultiPartFormDataStream() : TMsMultiPartFormDataStream(QDateTime::currentDateTime())
{
}

// Members are initialised in the order the class declares them, so Boundary already has its value
// when ContentType copies it.
TMsMultiPartFormDataStream::TMsMultiPartFormDataStream(const QDateTime &stamp)
    : Boundary(NewBoundary(stamp)), ContentType("multipart/form-data; boundary=" + Boundary)
{
}

QByteArray TMsMultiPartFormDataStream::NewBoundary(const QDateTime &stamp)
{
    // For 5 March 2024, 14:07:09.042 the digits are 030524140709042, which makes 42 characters
    // with the dashes. In the body two more dashes precede them.
    return QByteArray(27, '-') + stamp.toString(QStringLiteral("MMddyyhhmmsszzz")).toLatin1();
}

void TMsMultiPartFormDataStream::appendHeaderStart(const QByteArray &name)
{
    m_data += "--" + Boundary + crlf + "Content-Disposition: form-data; name=\"" + name + "\"";
}

void TMsMultiPartFormDataStream::AppendTextPart(const QByteArray &name, const QByteArray &value)
{
    // The line break belongs to the delimiter, not to the value before it, so the first part goes
    // without one.
    if (!FirstPart)
        m_data += crlf;
    FirstPart = false;
    appendHeaderStart(name);
    m_data += crlf + crlf + value;
}

void TMsMultiPartFormDataStream::AppendStreamPart(const QByteArray &name, const QByteArray &fileName,
                                                  const QByteArray &data, const QByteArray &contentType)
{
    // A file part always starts on a new line: the request's text parts come first.
    m_data += crlf;
    appendHeaderStart(name);
    QByteArray safeName = fileName;
    // The name sits in a quoted header value: no quote or line break may end it early.
    safeName.replace('"', "%22").replace('\r', ' ').replace('\n', ' ');
    m_data += "; filename=\"" + safeName + "\"" + crlf + "Content-Type: " + contentType + crlf + crlf + data;
}

bool TMsMultiPartFormDataStream::AppendFilePart(const QByteArray &name, const QString &path,
                                                const QByteArray &contentType)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = f.readAll();
    // A failed read can also return fewer bytes or none, so only the error state tells it from an
    // empty file. Nothing has been appended yet, so the body is unchanged on failure.
    if (f.error() != QFileDevice::NoError)
        return false;
    AppendStreamPart(name, QFile::encodeName(path), data, contentType);
    return true;
}

void TMsMultiPartFormDataStream::CloseBody()
{
    m_data += crlf + "--" + Boundary + "--" + crlf;
    FirstPart = true;
}
