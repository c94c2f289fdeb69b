/*
 * Turns a received answer into text in pieces, either straight from its bytes or through a zip
 * entry reader. The constructor picks the way and may already fail; read() then appends to the
 * caller's buffer until the done flag is set, which the end and a failure share, so failed() must
 * be asked afterwards.
 */
#include "AnswerStream.h"

#include "RequestLog.h"

namespace {

// Bytes unpacked and decoded at a time.
const qint64 kChunk = 64 * 1024;

} // namespace

AnswerStream::AnswerStream(const AnswerSource &source)
    : m_source(source), m_decoder(source.codePage), m_limit{source.unpackLimit, false}
{
    m_at = qBound<qsizetype>(0, source.from, source.raw.size());
    if (source.entry.isEmpty())
        return;
    m_entry = std::make_unique<ZipEntryReader>();
    // The view points into the member's bytes, not the argument's, so they last as long as the
    // reader.
    const QByteArrayView archive = QByteArrayView(m_source.raw).sliced(m_at);
    if (!m_entry->open(archive, source.entry, &m_limit))
        fail(m_limit.exceeded ? QStringLiteral("AnswerTooLarge") : QStringLiteral("WrongZip"),
             m_limit.exceeded ? QString::number(m_limit.maxBytes / (1024 * 1024)) : m_entry->errorString());
}

AnswerStream::~AnswerStream() = default;

bool AnswerStream::fail(const QString &key, const QString &arg)
{
    m_messageKey = key;
    m_messageArg = arg;
    m_done = true;
    return false;
}

bool AnswerStream::read(QString &buffer)
{
    if (m_done)
        return false;
    if (!m_entry) {
        // An output of 150000 bytes comes in pieces of 65536, 65536 and 18928; the third is marked
        // last, and the next call returns false.
        const qsizetype n = qMin<qsizetype>(kChunk, m_source.raw.size() - m_at);
        const bool last = m_at + n >= m_source.raw.size();
        m_decoder.decode(QByteArrayView(m_source.raw).sliced(m_at, n), &buffer, last);
        m_at += n;
        m_done = last;
        return n > 0;
    }
    char chunk[kChunk];
    const qint64 n = m_entry->read(chunk, kChunk);
    if (n < 0)
        return fail(m_limit.exceeded ? QStringLiteral("AnswerTooLarge") : QStringLiteral("WrongZip"),
                    m_limit.exceeded ? QString::number(m_limit.maxBytes / (1024 * 1024)) : m_entry->errorString());
    // The end of an entry shows only as a read of 0 bytes, so the decoder gets its last call with
    // an empty view.
    m_decoder.decode(QByteArrayView(chunk, n), &buffer, n == 0);
    m_done = n == 0;
    return n > 0;
}

QString AnswerStream::preview(const AnswerSource &source)
{
    AnswerStream stream(source);
    QString text;
    while (text.size() < RequestLog::AnswerPreviewBytes && stream.read(text)) {
    }
    // A failed stream is done too, so a short text read before the failure is returned without the
    // size note.
    if (text.size() <= RequestLog::AnswerPreviewBytes && stream.m_done)
        return text;
    const qint64 size = stream.m_entry ? stream.m_entry->size() : source.raw.size() - qMax<qsizetype>(0, source.from);
    text.truncate(RequestLog::AnswerPreviewBytes);
    return text + QStringLiteral(" ... [%1 bytes]").arg(size);
}
