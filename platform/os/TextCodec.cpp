#include "TextCodec.h"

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

QString TextCodec::decode(const QByteArray &bytes) const
{
    if (!isValid())
        return QString::fromLatin1(bytes);
    iconv(asIconv(m_fromWire), nullptr, nullptr, nullptr, nullptr);
    QByteArray in = bytes;
    char *src = in.data();
    size_t srcLeft = size_t(in.size());
    QByteArray buffer(qMax<qsizetype>(64, in.size() * 4), Qt::Uninitialized);
    qsizetype written = 0;
    static const QByteArray replacement("\xEF\xBF\xBD");
    while (srcLeft > 0) {
        char *dst = buffer.data() + written;
        size_t dstLeft = size_t(buffer.size() - written);
        const size_t r = iconv(asIconv(m_fromWire), &src, &srcLeft, &dst, &dstLeft);
        written = dst - buffer.data();
        if (r != size_t(-1))
            break;
        if (errno == E2BIG) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        // An undefined or truncated byte: mark it and go on with the next one.
        if (buffer.size() - written < replacement.size())
            buffer.resize(buffer.size() * 2);
        memcpy(buffer.data() + written, replacement.constData(), size_t(replacement.size()));
        written += replacement.size();
        ++src;
        --srcLeft;
        iconv(asIconv(m_fromWire), nullptr, nullptr, nullptr, nullptr);
    }
    buffer.resize(written);
    return QString::fromUtf8(buffer);
}
