#include "platform/os/IniFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

bool isSectionLine(const QString &line, QString *name)
{
    const QString t = line.trimmed();
    if (t.size() < 2 || !t.startsWith(QLatin1Char('[')))
        return false;
    const int close = int(t.indexOf(QLatin1Char(']')));
    if (close < 0)
        return false;
    if (name)
        *name = t.mid(1, close - 1).trimmed();
    return true;
}

bool isComment(const QString &line)
{
    const QString t = line.trimmed();
    return t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#'));
}

// Splits "key=value"; false for lines without "=".
bool splitKey(const QString &line, QString *key, QString *value)
{
    if (isComment(line))
        return false;
    const int eq = int(line.indexOf(QLatin1Char('=')));
    if (eq <= 0)
        return false;
    *key = line.left(eq).trimmed();
    if (value) {
        QString v = line.mid(eq + 1).trimmed();
        if (v.size() >= 2 && ((v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"'))) ||
                              (v.startsWith(QLatin1Char('\'')) && v.endsWith(QLatin1Char('\'')))))
            v = v.mid(1, v.size() - 2);
        *value = v;
    }
    return !key->isEmpty();
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The range of lines of a section: its header at *header, its body up to (not including) *end.
bool findSection(const QStringList &lines, const QString &section, int *header, int *end)
{
    for (int i = 0; i < lines.size(); ++i) {
        QString name;
        if (isSectionLine(lines[i], &name) && sameName(name, section)) {
            *header = i;
            int j = i + 1;
            while (j < lines.size() && !isSectionLine(lines[j], nullptr))
                ++j;
            *end = j;
            return true;
        }
    }
    return false;
}

} // namespace

bool IniFile::exists() const
{
    return QFileInfo::exists(m_fileName);
}

QStringList IniFile::readLines(bool *ok) const
{
    QFile f(m_fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        if (ok)
            *ok = false;
        return {};
    }
    if (ok)
        *ok = true;
    QString text = QString::fromUtf8(f.readAll());
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void IniFile::writeLines(const QStringList &lines)
{
    QSaveFile f(m_fileName);
    f.setDirectWriteFallback(true);
    if (!f.open(QIODevice::WriteOnly))
        throw IniWriteError(m_fileName);
    QByteArray bytes;
    for (const QString &l : lines)
        bytes += l.toUtf8() + "\r\n";
    if (f.write(bytes) != bytes.size() || !f.commit())
        throw IniWriteError(m_fileName);
}

QString IniFile::readString(const QString &section, const QString &key, const QString &defaultValue) const
{
    const QStringList lines = readLines();
    int header, end;
    if (!findSection(lines, section, &header, &end))
        return defaultValue;
    for (int i = header + 1; i < end; ++i) {
        QString k, v;
        if (splitKey(lines[i], &k, &v) && sameName(k, key))
            return v;
    }
    return defaultValue;
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    bool ok = false;
    QStringList lines = readLines(&ok);
    if (!ok && exists())
        throw IniWriteError(m_fileName); // there but unreadable: never overwrite it blindly
    const QString line = key + QLatin1Char('=') + value;
    int header, end;
    if (!findSection(lines, section, &header, &end)) {
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines << QString();
        lines << QLatin1Char('[') + section + QLatin1Char(']') << line;
        writeLines(lines);
        return;
    }
    for (int i = header + 1; i < end; ++i) {
        QString k;
        if (splitKey(lines[i], &k, nullptr) && sameName(k, key)) {
            lines[i] = line;
            writeLines(lines);
            return;
        }
    }
    int at = end;
    while (at > header + 1 && lines[at - 1].trimmed().isEmpty())
        --at;
    lines.insert(at, line);
    writeLines(lines);
}

void IniFile::deleteKey(const QString &section, const QString &key)
{
    QStringList lines = readLines();
    int header, end;
    if (!findSection(lines, section, &header, &end))
        return;
    for (int i = header + 1; i < end; ++i) {
        QString k;
        if (splitKey(lines[i], &k, nullptr) && sameName(k, key)) {
            lines.removeAt(i);
            writeLines(lines);
            return;
        }
    }
}

void IniFile::eraseSection(const QString &section)
{
    QStringList lines = readLines();
    int header, end;
    if (!findSection(lines, section, &header, &end))
        return;
    lines.erase(lines.begin() + header, lines.begin() + end);
    writeLines(lines);
}

bool IniFile::sectionExists(const QString &section) const
{
    int header, end;
    return findSection(readLines(), section, &header, &end);
}

QStringList IniFile::sections() const
{
    QStringList out;
    for (const QString &l : readLines()) {
        QString name;
        if (isSectionLine(l, &name))
            out << name;
    }
    return out;
}

QStringList IniFile::keys(const QString &section) const
{
    const QStringList lines = readLines();
    QStringList out;
    int header, end;
    if (!findSection(lines, section, &header, &end))
        return out;
    for (int i = header + 1; i < end; ++i) {
        QString k;
        if (splitKey(lines[i], &k, nullptr))
            out << k;
    }
    return out;
}
