#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <stdexcept>

// Raised when a settings file cannot be written; the text is "Unable to write to " + the file name.
class IniWriteError : public std::runtime_error
{
public:
    explicit IniWriteError(const QString &fileName)
        : std::runtime_error(("Unable to write to " + fileName).toStdString()), m_fileName(fileName)
    {
    }
    QString fileName() const { return m_fileName; }

private:
    QString m_fileName;
};

// An INI file read and written a value at a time, as the program's settings files are kept: every write
// reaches the disk before it returns, reading never writes, and every call sees the file as it is on disk
// now (the parsed lines are kept only while the file's identity, size and times stay the same). Section
// and key names are matched without regard to case; values are text, kept as written. Lines that are not
// UTF-8 (written in the Windows code page by earlier versions or by hand) are read as windows-1251; every
// line a write does not change goes back byte for byte.
class IniFile
{
public:
    enum Status { Missing, Readable, Unreadable, TooLarge };
    // Far beyond any real settings file; a larger one is neither read nor written.
    static constexpr qint64 MaxFileSize = 16 * 1024 * 1024;

    explicit IniFile(const QString &fileName) : m_fileName(fileName) {}

    QString fileName() const { return m_fileName; }
    bool exists() const;
    // Missing and Readable files are used; the others read as empty and refuse writes.
    Status status() const;

    QString readString(const QString &section, const QString &key, const QString &defaultValue = QString()) const;
    // Throws IniWriteError when the file cannot be written, or is there but cannot be read.
    void writeString(const QString &section, const QString &key, const QString &value);
    void deleteKey(const QString &section, const QString &key);
    void eraseSection(const QString &section);

    bool sectionExists(const QString &section) const;
    QStringList sections() const;
    QStringList keys(const QString &section) const;

private:
    class LineDecoder;
    struct Line
    {
        enum Kind { Other, Section, Key };
        QByteArray bytes; // as on disk, with its line end
        Kind kind = Other;
        QString name; // of the section or the key
        QString value;
    };
    struct Stamp
    {
        quint64 device = 0, inode = 0;
        qint64 size = -1;
        qint64 modifiedNs = 0, changedNs = 0;
        bool operator==(const Stamp &) const = default;
    };

    // The lines as the file holds them now, read again only when it changed; null when it cannot be used.
    const QList<Line> *lines() const;
    bool findSection(const QString &section, int *header, int *end) const;
    int findKey(int header, int end, const QString &key) const;
    void writeLines(QList<Line> lines);
    static Line parse(const QByteArray &bytes, LineDecoder &decoder);

    QString m_fileName;
    mutable QList<Line> m_lines;
    mutable Status m_status = Missing;
    mutable Stamp m_stamp;
    mutable bool m_cached = false;
};
