/*
 * Reads and edits an INI file line by line while keeping the raw bytes of every line, so that an
 * edit leaves the other lines as they were. lines() is the entry to the data: it compares the
 * file's stamp with the cached one and parses again when needed. The find functions then give
 * positions in that shared list. Writers copy the list, change the copy and hand it to
 * writeLines(), which rewrites the whole file and drops the cache.
 */
#include "platform/os/IniFile.h"

#include "platform/os/TextCodec.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <sys/stat.h>

#include <cerrno>
#include <memory>

namespace {

// A file changed less than this before it was read may change again within the same tick of the file
// system's clock without its times showing it; its lines are then read again at the next call.
constexpr qint64 racyWindowNs = 2'000'000'000;

// Joins both parts into one number that compares exactly: 1 s and 500'000'000 ns give
// 1'500'000'000.
qint64 nanoseconds(const timespec &t)
{
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

} // namespace

// Decodes one line: UTF-8 when it is valid UTF-8, else the Windows code page the earlier versions wrote.
class IniFile::LineDecoder
{
public:
    // Decides for each line separately, so a file may mix both encodings. The bytes CF F0 are not
    // valid UTF-8 and are therefore read by the Windows code page. Resetting first keeps an error
    // in one line from marking the next.
    QString decode(const QByteArray &bytes)
    {
        m_utf8.resetState();
        QString text = m_utf8.decode(bytes);
        if (!m_utf8.hasError())
            return text;
        if (!m_windows)
            m_windows = std::make_unique<TextCodec>("windows-1251");
        return m_windows->decode(bytes);
    }

private:
    // Stateless makes a sequence cut off at the line's end an error instead of something held over
    // for the next call.
    QStringDecoder m_utf8{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless};
    std::unique_ptr<TextCodec> m_windows;
};

namespace {

QByteArray withoutLineEnd(const QByteArray &bytes)
{
    qsizetype n = bytes.size();
    if (n > 0 && bytes.at(n - 1) == '\n')
        --n;
    if (n > 0 && bytes.at(n - 1) == '\r')
        --n;
    return bytes.left(n);
}

// The counterpart of withoutLineEnd(): the two parts together are the whole line. Empty for a last
// line without a break.
QByteArray lineEnd(const QByteArray &bytes)
{
    return bytes.mid(withoutLineEnd(bytes).size());
}

// Section and key names are compared without regard to case.
bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool isBlank(const QByteArray &bytes)
{
    return bytes.trimmed().isEmpty();
}

} // namespace

// The bytes are stored before anything is recognised, so comments and malformed lines are written
// back unchanged.
IniFile::Line IniFile::parse(const QByteArray &bytes, LineDecoder &decoder)
{
    Line l;
    l.bytes = bytes;
    const QString line = decoder.decode(withoutLineEnd(bytes));
    const QString t = line.trimmed();
    if (t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#')))
        return l;
    // In "[Main]" the bracket is found at 5, and the 4 characters from 1 are the name; text behind
    // the bracket is ignored. Without a closing bracket the line goes on to the key test.
    if (t.size() >= 2 && t.startsWith(QLatin1Char('['))) {
        const int close = int(t.indexOf(QLatin1Char(']')));
        if (close >= 0) {
            l.kind = Line::Section;
            l.name = t.mid(1, close - 1).trimmed();
            return l;
        }
    }
    const int eq = int(line.indexOf(QLatin1Char('=')));
    // Covers both no "=" (-1) and a line starting with it (0). A name of spaces only is caught
    // after trimming.
    if (eq <= 0)
        return l;
    l.name = line.left(eq).trimmed();
    if (l.name.isEmpty())
        return l;
    // Only the first "=" divides, so "a=b=c" has the value "b=c". One pair of matching quotes is
    // taken off, which keeps spaces inside them; a single quote character stays.
    QString v = line.mid(eq + 1).trimmed();
    if (v.size() >= 2 && ((v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"'))) ||
                          (v.startsWith(QLatin1Char('\'')) && v.endsWith(QLatin1Char('\'')))))
        v = v.mid(1, v.size() - 2);
    l.kind = Line::Key;
    l.value = v;
    return l;
}

bool IniFile::exists() const
{
    return QFileInfo::exists(m_fileName);
}

// lines() is called for its effect on m_status, so the answer describes the file as it is now.
IniFile::Status IniFile::status() const
{
    lines();
    return m_status;
}

// A missing file gives an empty list, so a writer can create it; null means that something is
// there but could not be read. The list may be replaced by the next call.
const QList<IniFile::Line> *IniFile::lines() const
{
    struct stat st;
    if (::stat(QFile::encodeName(m_fileName).constData(), &st) != 0) {
        m_cached = false;
        m_lines.clear();
        m_status = errno == ENOENT || errno == ENOTDIR ? Missing : Unreadable;
        return m_status == Missing ? &m_lines : nullptr;
    }
    // Device and inode show a file replaced by another; the change time shows an edit whose
    // modification time was set back.
    Stamp now;
    now.device = quint64(st.st_dev);
    now.inode = quint64(st.st_ino);
    now.size = qint64(st.st_size);
    now.modifiedNs = nanoseconds(st.st_mtim);
    now.changedNs = nanoseconds(st.st_ctim);
    if (m_cached && now == m_stamp)
        return &m_lines;
    m_cached = false;
    m_lines.clear();
    // Directories, pipes and devices are refused before opening, since opening or reading a pipe
    // could block.
    if (!S_ISREG(st.st_mode)) {
        m_status = Unreadable;
        return nullptr;
    }
    if (now.size > MaxFileSize) {
        m_status = TooLarge;
        return nullptr;
    }
    QFile f(m_fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        m_status = Unreadable;
        return nullptr;
    }
    // The file may have grown since it was looked at.
    const QByteArray bytes = f.read(MaxFileSize + 1);
    // One byte more than the limit was asked for, so a longer result shows that the file is over
    // it.
    if (bytes.size() > MaxFileSize) {
        m_status = TooLarge;
        return nullptr;
    }
    m_status = Readable;
    LineDecoder decoder;
    qsizetype start = 0;
    while (start < bytes.size()) {
        // Each piece includes its line feed; the last one may have none.
        qsizetype end = bytes.indexOf('\n', start);
        end = end < 0 ? bytes.size() : end + 1;
        m_lines << parse(bytes.mid(start, end - start), decoder);
        start = end;
    }
    // A byte-order mark belongs to the first line's bytes but not to its text.
    if (!m_lines.isEmpty() && m_lines.first().bytes.startsWith("\xEF\xBB\xBF")) {
        Line plain = parse(m_lines.first().bytes.mid(3), decoder);
        // The full bytes are put back so that the mark is written again with the line.
        plain.bytes = m_lines.first().bytes;
        m_lines.first() = plain;
    }
    const qint64 clock = QDateTime::currentMSecsSinceEpoch() * 1'000'000;
    // The stamp was taken before reading, so a change made in between shows as a difference at the
    // next call.
    m_stamp = now;
    // Both times must be more than two seconds old: a file changed 1.5 s ago is parsed again next
    // time. A time in the future gives a negative age and is not cached either.
    m_cached = clock - now.modifiedNs > racyWindowNs && clock - now.changedNs > racyWindowNs;
    return &m_lines;
}

// Gives the first matching section as the header's index and the index just past its last line.
// For "[A]", "x=1", "[B]", section A has header 0 and end 2. On false neither output is set.
bool IniFile::findSection(const QString &section, int *header, int *end) const
{
    const QList<Line> *all = lines();
    if (!all)
        return false;
    for (int i = 0; i < all->size(); ++i) {
        if (all->at(i).kind == Line::Section && sameName(all->at(i).name, section)) {
            *header = i;
            int j = i + 1;
            while (j < all->size() && all->at(j).kind != Line::Section)
                ++j;
            *end = j;
            return true;
        }
    }
    return false;
}

// Searches the list as findSection() just loaded it, so the positions must come from that call
// with no other read in between. The first of several equal keys wins.
int IniFile::findKey(int header, int end, const QString &key) const
{
    for (int i = header + 1; i < end; ++i) {
        if (m_lines.at(i).kind == Line::Key && sameName(m_lines.at(i).name, key))
            return i;
    }
    return -1;
}

void IniFile::writeLines(QList<Line> lines)
{
    // Dropped before writing, so the next read goes to the disk whether the write succeeds or
    // fails.
    m_cached = false;
    QByteArray bytes;
    for (const Line &l : std::as_const(lines))
        bytes += l.bytes;
    QSaveFile f(m_fileName);
    // Where no temporary file can be created in the directory, the file is written directly,
    // without the all-or-nothing replacement.
    f.setDirectWriteFallback(true);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw IniWriteError(m_fileName);
}

// The default stands in for a missing file, section or key and for an unreadable file; a key with
// nothing after "=" gives an empty string instead.
QString IniFile::readString(const QString &section, const QString &key, const QString &defaultValue) const
{
    int header, end;
    if (!findSection(section, &header, &end))
        return defaultValue;
    const int at = findKey(header, end, key);
    return at < 0 ? defaultValue : m_lines.at(at).value;
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    // A file that is there but cannot be read is never overwritten blindly.
    if (!lines())
        throw IniWriteError(m_fileName);
    const QByteArray text = (key + QLatin1Char('=') + value).toUtf8();
    LineDecoder decoder;
    // Works on a copy, so a failed write leaves the parsed lines unaltered.
    QList<Line> out = m_lines;
    // Without a break at the end, appended text would run on in the file's last line.
    const auto endLastLine = [&out]() {
        if (!out.isEmpty() && !out.last().bytes.endsWith('\n'))
            out.last().bytes += "\r\n";
    };
    int header, end;
    if (!findSection(section, &header, &end)) {
        endLastLine();
        // Sets the new section apart by one blank line, unless the file is empty or already ends
        // with one.
        if (!out.isEmpty() && !isBlank(out.last().bytes))
            out << parse("\r\n", decoder);
        out << parse('[' + section.toUtf8() + "]\r\n", decoder) << parse(text + "\r\n", decoder);
        writeLines(out);
        return;
    }
    const int at = findKey(header, end, key);
    if (at >= 0) {
        // The line keeps its own line end, so nothing around it changes.
        const QByteArray ending = lineEnd(out.at(at).bytes);
        out[at] = parse(text + ending, decoder);
        writeLines(out);
        return;
    }
    // Steps back over blank lines so the key joins the others and the gap before the next section
    // stays. With "[A]", "x=1", a blank and "[B]", end is 3 and the key goes in at 2. It stops
    // right below the header.
    int insertAt = end;
    while (insertAt > header + 1 && isBlank(out.at(insertAt - 1).bytes))
        --insertAt;
    if (insertAt == out.size())
        endLastLine();
    out.insert(insertAt, parse(text + "\r\n", decoder));
    writeLines(out);
}

// Nothing is written when the key is not found. Only the first match goes, so a later duplicate
// then becomes the one that is read.
void IniFile::deleteKey(const QString &section, const QString &key)
{
    int header, end;
    if (!findSection(section, &header, &end))
        return;
    const int at = findKey(header, end, key);
    if (at < 0)
        return;
    QList<Line> out = m_lines;
    out.removeAt(at);
    writeLines(out);
}

void IniFile::eraseSection(const QString &section)
{
    int header, end;
    if (!findSection(section, &header, &end))
        return;
    QList<Line> out = m_lines;
    // Takes the header and everything up to the next section, comments and blank lines included.
    out.erase(out.begin() + header, out.begin() + end);
    writeLines(out);
}

// A section without keys counts as well.
bool IniFile::sectionExists(const QString &section) const
{
    int header, end;
    return findSection(section, &header, &end);
}

// Names come in file order, repeated ones included; an unreadable file gives an empty list.
QStringList IniFile::sections() const
{
    QStringList out;
    if (const QList<Line> *all = lines()) {
        for (const Line &l : *all) {
            if (l.kind == Line::Section)
                out << l.name;
        }
    }
    return out;
}

// Lists the first section of that name only, the same one that readString() looks in.
QStringList IniFile::keys(const QString &section) const
{
    QStringList out;
    int header, end;
    if (!findSection(section, &header, &end))
        return out;
    for (int i = header + 1; i < end; ++i) {
        if (m_lines.at(i).kind == Line::Key)
            out << m_lines.at(i).name;
    }
    return out;
}
