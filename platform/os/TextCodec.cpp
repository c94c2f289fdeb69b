#include "TextCodec.h"

#include <QSysInfo>

#include <iconv.h>

#include <cerrno>
#include <cstring>

namespace {
iconv_t asIconv(void *p)
{
    return static_cast<iconv_t>(p);
}
bool openOk(void *p)
{
    return p != reinterpret_cast<void *>(-1);
}
} // namespace

TextCodec::TextCodec(const QByteArray &codePage) : m_codePage(codePage)
{
    m_toWire = iconv_open(codePage.constData(), "UTF-8");
    m_fromWire = iconv_open("UTF-8", codePage.constData());
}

TextCodec::~TextCodec()
{
    if (openOk(m_toWire))
        iconv_close(asIconv(m_toWire));
    if (openOk(m_fromWire))
        iconv_close(asIconv(m_fromWire));
}

bool TextCodec::isValid() const
{
    return openOk(m_toWire) && openOk(m_fromWire);
}

bool TextCodec::isKnown(const QByteArray &codePage)
{
    return TextCodec(codePage).isValid();
}

bool TextCodec::encode(const QString &text, QByteArray *out, QString *badChar) const
{
    out->clear();
    if (!isValid())
        return false;
    iconv(asIconv(m_toWire), nullptr, nullptr, nullptr, nullptr);
    QByteArray in = text.toUtf8();
    char *src = in.data();
    size_t srcLeft = size_t(in.size());
    QByteArray buffer(qMax<qsizetype>(64, in.size() * 2), Qt::Uninitialized);
    qsizetype written = 0;
    while (srcLeft > 0) {
        char *dst = buffer.data() + written;
        size_t dstLeft = size_t(buffer.size() - written);
        const size_t r = iconv(asIconv(m_toWire), &src, &srcLeft, &dst, &dstLeft);
        written = dst - buffer.data();
        if (r != size_t(-1))
            break;
        if (errno == E2BIG) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (badChar) {
            // The offending character is the one at the current input position.
            const QString tail = QString::fromUtf8(src, qsizetype(srcLeft));
            *badChar = tail.left(!tail.isEmpty() && tail.at(0).isHighSurrogate() ? 2 : 1);
        }
        return false;
    }
    // Flush a stateful encoding's shift sequence.
    for (;;) {
        char *dst = buffer.data() + written;
        size_t dstLeft = size_t(buffer.size() - written);
        if (iconv(asIconv(m_toWire), nullptr, nullptr, &dst, &dstLeft) != size_t(-1)) {
            written = dst - buffer.data();
            break;
        }
        if (errno != E2BIG)
            return false;
        buffer.resize(buffer.size() * 2);
    }
    buffer.resize(written);
    *out = buffer;
    return true;
}

QString TextCodec::decode(QByteArrayView bytes) const
{
    if (!isValid())
        return QString::fromLatin1(bytes);
    TextDecoder decoder(m_codePage);
    QString out;
    out.reserve(bytes.size() + 8);
    decoder.decode(bytes, &out, true);
    return out;
}

namespace {

// What iconv writes: UTF-16 in the order of the machine, which is QString's own.
const char *utf16Name()
{
    return QSysInfo::ByteOrder == QSysInfo::LittleEndian ? "UTF-16LE" : "UTF-16BE";
}

} // namespace

TextDecoder::TextDecoder(const QByteArray &codePage)
{
    m_handle = iconv_open(utf16Name(), codePage.constData());
}

TextDecoder::~TextDecoder()
{
    if (openOk(m_handle))
        iconv_close(asIconv(m_handle));
}

bool TextDecoder::isValid() const
{
    return openOk(m_handle);
}

qsizetype TextDecoder::convert(QByteArrayView in, QString *out, bool final)
{
    char *src = const_cast<char *>(in.data());
    size_t srcLeft = size_t(in.size());
    while (srcLeft > 0) {
        // One UTF-16 unit a byte is what the code pages give; a byte that gives more makes more room.
        const qsizetype start = out->size();
        const qsizetype room = qsizetype(srcLeft) + 8;
        out->resize(start + room);
        char *dst = reinterpret_cast<char *>(out->data() + start);
        size_t dstLeft = size_t(room) * sizeof(QChar);
        const size_t r = iconv(asIconv(m_handle), &src, &srcLeft, &dst, &dstLeft);
        const int error = errno;
        out->resize(start + room - qsizetype(dstLeft / sizeof(QChar)));
        if (r != size_t(-1) || error == E2BIG)
            continue;
        // The piece ends inside a character: its bytes wait for the next piece.
        if (error == EINVAL && !final)
            break;
        // An undefined or truncated byte: mark it and go on with the next one.
        out->append(QChar(QChar::ReplacementCharacter));
        ++src;
        --srcLeft;
        iconv(asIconv(m_handle), nullptr, nullptr, nullptr, nullptr);
    }
    return in.size() - qsizetype(srcLeft);
}

void TextDecoder::decode(QByteArrayView bytes, QString *out, bool last)
{
    if (!isValid()) {
        out->append(QString::fromLatin1(bytes));
        return;
    }
    if (!m_tail.isEmpty()) {
        // The split character is finished with the first bytes of this piece (no character is longer).
        const qsizetype head = qMin<qsizetype>(bytes.size(), 8);
        const QByteArray joined = m_tail + QByteArray(bytes.data(), head);
        const qsizetype taken = convert(joined, out, last && head == bytes.size());
        const qsizetype fromPiece = taken - m_tail.size();
        m_tail.clear();
        if (fromPiece < 0) {
            if (head == bytes.size()) {
                m_tail = joined.mid(taken);
                return;
            }
            // Bytes that make no character however many follow.
            convert(QByteArrayView(joined).sliced(taken), out, true);
            bytes = bytes.sliced(head);
        } else {
            bytes = bytes.sliced(fromPiece);
        }
    }
    const qsizetype taken = convert(bytes, out, last);
    if (taken < bytes.size())
        m_tail = bytes.sliced(taken).toByteArray();
    if (last) {
        // A stateful code page's shift state ends with the text.
        iconv(asIconv(m_handle), nullptr, nullptr, nullptr, nullptr);
    }
}
