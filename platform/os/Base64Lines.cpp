/*
 * Turns bytes into Base64 text broken into lines of 76 characters and reads such text back,
 * refusing whatever is not well formed.
 */
#include "platform/os/Base64Lines.h"

namespace Base64Lines {

namespace {

constexpr int kLineLength = 76;

bool isBase64(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

} // namespace

QString encode(const QByteArray &bytes)
{
    const QByteArray plain = bytes.toBase64();
    QByteArray out;
    // For example 58 bytes give 80 characters: one line of 76, a break and 4 more, 82 in all, as
    // reserved here.
    out.reserve(plain.size() + plain.size() / kLineLength * 2);
    for (qsizetype i = 0; i < plain.size(); i += kLineLength) {
        if (i > 0)
            out += "\r\n";
        out += plain.mid(i, kLineLength);
    }
    return QString::fromLatin1(out);
}

// The target is written only on success. Empty text is valid and gives empty bytes.
bool decode(const QString &text, QByteArray *bytes)
{
    QByteArray plain;
    plain.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            continue;
        if (c.unicode() > 0x7f)
            return false;
        plain += char(c.unicode());
    }
    // Whole groups of four, padding only at the end and at most two.
    if (plain.size() % 4 != 0)
        return false;
    // Counts at most two, so in "A===" the third "=" is left for the loop below, which rejects it.
    qsizetype pad = 0;
    while (pad < 2 && pad < plain.size() && plain.at(plain.size() - 1 - pad) == '=')
        ++pad;
    for (qsizetype i = 0; i < plain.size() - pad; ++i) {
        if (!isBase64(plain.at(i)))
            return false;
    }
    const auto result = QByteArray::fromBase64Encoding(plain, QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return false;
    *bytes = *result;
    return true;
}

} // namespace Base64Lines
