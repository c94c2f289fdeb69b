#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// The multipart/form-data body of one request, built in memory. Headers are plain 8-bit text; values and
// file contents go in as the bytes given.
class TMsMultiPartFormDataStream
{
public:
    // The boundary is fixed from the local time when the body is created.
    TMsMultiPartFormDataStream();
    explicit TMsMultiPartFormDataStream(const QDateTime &stamp);

    // 27 dashes and the time as month, day, two-digit year, hour, minute, second, millisecond.
    static QByteArray NewBoundary(const QDateTime &stamp);

    void AppendTextPart(const QByteArray &name, const QByteArray &value);
    void AppendStreamPart(const QByteArray &name, const QByteArray &fileName, const QByteArray &data,
                          const QByteArray &contentType);
    // Reads the whole file; the path itself is the file name of the part. False when it cannot be read.
    bool AppendFilePart(const QByteArray &name, const QString &path, const QByteArray &contentType);
    void CloseBody();

    QByteArray Boundary;
    QByteArray ContentType;
    bool FirstPart = true;

    const QByteArray &data() const { return m_data; }

private:
    void appendHeaderStart(const QByteArray &name);

    QByteArray m_data;
};
