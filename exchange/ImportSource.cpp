/*
 * Reads a text file in chunks and hands out its lines decoded, one per call. open() loads the
 * first chunk, looks for a byte-order mark and settles on one of three decoders: UTF-8, a table of
 * 256 characters, or the codec. next() finds a line end in the buffer, calls fill() when the
 * buffer runs out, and passes the bytes to decode(). Once the status is not Ok, next() refuses
 * until a file is opened again. countLines() walks a file on its own, without decoding.
 */
#include "ImportSource.h"

#include "platform/os/TextCodec.h"
#include "shell/TextRoutines.h"

#include <QUtf8StringView>

namespace {

constexpr qsizetype kChunk = 256 * 1024;
constexpr char16_t kReplacement = 0xFFFD;

bool isUtf8Name(const QByteArray &codePage)
{
    const QByteArray c = codePage.toUpper();
    return c == "UTF-8" || c == "UTF8";
}

} // namespace

ImportSource::ImportSource() = default;

ImportSource::~ImportSource() = default;

bool ImportSource::open(const QString &path, const QByteArray &codePage)
{
    close();
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadOnly)) {
        m_status = CannotOpen;
        return false;
    }
    m_codePage = codePage;
    // fill() also returns false for an empty file, but with the status still Ok; such a file can
    // be opened and simply has no lines.
    if (!fill() && m_status != Ok)
        return false;
    if (m_buffer.startsWith("\xEF\xBB\xBF")) {
        m_pos = 3;
        m_codePage = "UTF-8";
    } else if (m_buffer.startsWith("\xFF\xFE") || m_buffer.startsWith("\xFE\xFF")) {
        m_status = Utf16;
        return false;
    }
    m_utf8 = isUtf8Name(m_codePage);
    if (m_utf8)
        return true;
    m_codec = std::make_unique<TextCodec>(m_codePage);
    if (!m_codec->isValid()) {
        m_status = NotText;
        return false;
    }
    // A code page in which every byte stands alone reads through a table of its 256 characters.
    QByteArray all(256, Qt::Uninitialized);
    QString joined;
    for (int b = 0; b < 256; ++b) {
        all[b] = char(b);
        const QString one = m_codec->decode(QByteArray(1, char(b)));
        // A byte that does not give exactly one UTF-16 unit by itself is marked with kReplacement,
        // which decode() rejects.
        m_chars[size_t(b)] = one.size() == 1 ? one.at(0).unicode() : kReplacement;
        joined += QChar(m_chars[size_t(b)]);
    }
    // In a multi-byte code page a lead byte joins with the byte after it, so decoding all 256
    // together differs from decoding them singly and the table is not used.
    m_table = m_codec->decode(all) == joined;
    return true;
}

void ImportSource::close()
{
    m_file.close();
    m_buffer.clear();
    m_pos = 0;
    m_atEnd = false;
    m_number = 0;
    m_status = Ok;
    m_utf8 = false;
    m_table = false;
    m_codec.reset();
}

// Drops the bytes before m_pos and appends up to one chunk, so offsets a caller holds into the
// buffer shift. A short read is not taken for the end; a read of 0 bytes sets m_atEnd.
bool ImportSource::fill()
{
    if (m_atEnd)
        return false;
    if (m_pos > 0) {
        m_buffer.remove(0, m_pos);
        m_pos = 0;
    }
    const qsizetype had = m_buffer.size();
    m_buffer.resize(had + kChunk);
    const qint64 got = m_file.read(m_buffer.data() + had, kChunk);
    if (got < 0) {
        m_buffer.resize(had);
        m_status = ReadFailed;
        m_atEnd = true;
        return false;
    }
    m_buffer.resize(had + qsizetype(got));
    if (got == 0)
        m_atEnd = true;
    return got > 0;
}

bool ImportSource::next(QString *line)
{
    if (m_status != Ok || !m_file.isOpen())
        return false;
    qsizetype scanned = m_pos;
    for (;;) {
        qsizetype end = -1;
        for (qsizetype i = scanned; i < m_buffer.size(); ++i) {
            const char c = m_buffer.at(i);
            if (c == '\n' || c == '\r') {
                end = i;
                break;
            }
        }
        // A CR at the end of the buffer may be the first half of a CR LF.
        const bool needMore = end < 0 || (m_buffer.at(end) == '\r' && end + 1 == m_buffer.size());
        if (needMore && !m_atEnd) {
            const qsizetype before = m_pos;
            // Scanning resumes at the pending CR or at the first new byte, so a long line is not
            // searched again from its start.
            scanned = end >= 0 ? end : m_buffer.size();
            fill();
            if (m_status != Ok)
                return false;
            // fill() moved the data down by the old m_pos: with m_pos at 200000 and scanned at
            // 262144, the same place is 62144 afterwards.
            scanned -= before - m_pos;
            continue;
        }
        if (end < 0) {
            // The last line has no line end; a line end at the very end starts no line.
            if (m_pos >= m_buffer.size())
                return false;
            const QByteArray bytes = m_buffer.mid(m_pos);
            m_pos = m_buffer.size();
            // Counted before decoding, so lineNumber() names the line that failed.
            ++m_number;
            return decode(bytes, line);
        }
        qsizetype after = end + 1;
        if (m_buffer.at(end) == '\r' && after < m_buffer.size() && m_buffer.at(after) == '\n')
            ++after;
        const QByteArray bytes = m_buffer.mid(m_pos, end - m_pos);
        m_pos = after;
        ++m_number;
        return decode(bytes, line);
    }
}

bool ImportSource::decode(const QByteArray &bytes, QString *line)
{
    if (m_utf8) {
        if (!QUtf8StringView(bytes).isValidUtf8()) {
            m_status = NotText;
            return false;
        }
        *line = QString::fromUtf8(bytes);
        return true;
    }
    if (m_table) {
        line->resize(bytes.size());
        QChar *out = line->data();
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            const char16_t c = m_chars[uchar(bytes.at(i))];
            if (c == kReplacement) {
                m_status = NotText;
                return false;
            }
            out[i] = QChar(c);
        }
        return true;
    }
    *line = m_codec->decode(bytes);
    if (line->contains(QChar(kReplacement))) {
        m_status = NotText;
        return false;
    }
    return true;
}

int ImportSource::countLines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    int lines = 0;
    bool open = false; // a line has begun and not ended
    bool afterCr = false;
    QByteArray chunk(kChunk, Qt::Uninitialized);
    for (;;) {
        const qint64 got = f.read(chunk.data(), kChunk);
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        for (qint64 i = 0; i < got; ++i) {
            const char c = chunk.at(i);
            // The LF of a CR LF was counted with its CR. afterCr outlives the chunk, so a pair
            // split between two reads still counts once.
            if (c == '\n' && afterCr) {
                afterCr = false;
                continue;
            }
            afterCr = c == '\r';
            if (c == '\r' || c == '\n') {
                ++lines;
                open = false;
            } else {
                open = true;
            }
        }
    }
    // "a", CR, LF, "b" gives 1 from the CR plus 1 for the open "b"; without the "b" it gives 1.
    return lines + (open ? 1 : 0);
}

QStringList ImportSource::cells(const QString &line)
{
    return SplitByChar(line, QLatin1Char('\t'));
}

QStringList ImportSource::codePages(const QString &wireCodePage)
{
    QStringList pages{wireCodePage.isEmpty() ? QStringLiteral("windows-1251") : wireCodePage};
    for (const QString &p : {QStringLiteral("UTF-8"), QStringLiteral("windows-1251"), QStringLiteral("windows-1252"),
                             QStringLiteral("CP866"), QStringLiteral("KOI8-R")}) {
        // Compared without case: a wire code page "cp866" keeps its spelling and "CP866" is not
        // added.
        if (!pages.contains(p, Qt::CaseInsensitive))
            pages << p;
    }
    return pages;
}
