#pragma once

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

// An INI file read and written one value at a time, as the program's settings files are kept: nothing is
// cached, every write reaches the disk before it returns, and reading never writes. Section and key names
// are matched without regard to case; values are text, kept as written. Lines it does not understand are
// kept as they are.
class IniFile
{
public:
    explicit IniFile(const QString &fileName) : m_fileName(fileName) {}

    QString fileName() const { return m_fileName; }
    bool exists() const;

    QString readString(const QString &section, const QString &key, const QString &defaultValue = QString()) const;
    // Throws IniWriteError when the file cannot be written.
    void writeString(const QString &section, const QString &key, const QString &value);
    void deleteKey(const QString &section, const QString &key);
    void eraseSection(const QString &section);

    bool sectionExists(const QString &section) const;
    QStringList sections() const;
    QStringList keys(const QString &section) const;

private:
    QStringList readLines(bool *ok = nullptr) const;
    void writeLines(const QStringList &lines);

    QString m_fileName;
};
