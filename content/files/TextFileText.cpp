/*
 * Turns a file's bytes into text and back, with the encoding found on reading deciding the bytes
 * written. decode tries the byte-order marks first, then strict UTF-8, and falls back on the given
 * code page. encode adds the mark again where the encoding has one, and only its code page branch
 * can fail.
 */
#include "content/files/TextFileText.h"

#include "platform/os/TextCodec.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace {

const QByteArray kUtf8Bom("\xEF\xBB\xBF", 3);
const QByteArray kUtf16LeBom("\xFF\xFE", 2);
const QByteArray kUtf16BeBom("\xFE\xFF", 2);

bool isAscii(const QByteArray &bytes)
{
    for (char c : bytes)
        if (uchar(c) >= 0x80)
            return false;
    return true;
}

bool decodeStrict(QStringConverter::Encoding encoding, const QByteArray &bytes, QString *text)
{
    // Stateless makes a sequence cut off at the end an error instead of input held back for a next
    // call: a final lone byte C3 fails.
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    *text = decoder.decode(bytes);
    return !decoder.hasError();
}

} // namespace

bool TextFileText::decode(const QByteArray &bytes, const QByteArray &codePage, TextFileText *out)
{
    if (bytes.startsWith(kUtf8Bom)) {
        out->encoding = Utf8Bom;
        return decodeStrict(QStringConverter::Utf8, bytes.mid(3), &out->text);
    }
    // Must come before the NUL test, since UTF-16 text is full of NUL bytes: "A" is 41 00 in
    // little endian.
    if (bytes.startsWith(kUtf16LeBom) || bytes.startsWith(kUtf16BeBom)) {
        const bool little = bytes.startsWith(kUtf16LeBom);
        out->encoding = little ? Utf16Le : Utf16Be;
        // An odd size means half a code unit at the end.
        return bytes.size() % 2 == 0 &&
               decodeStrict(little ? QStringConverter::Utf16LE : QStringConverter::Utf16BE, bytes.mid(2), &out->text);
    }
    if (bytes.contains('\0'))
        return false;
    // ASCII is valid UTF-8 too, so without the isAscii test a plain file would be marked Utf8 and
    // letters added later would be saved as UTF-8.
    if (!isAscii(bytes) && decodeStrict(QStringConverter::Utf8, bytes, &out->text)) {
        out->encoding = Utf8;
        return true;
    }
    const TextCodec codec(codePage);
    if (!codec.isValid())
        return false;
    out->encoding = CodePage;
    out->text = codec.decode(bytes);
    return true;
}

bool TextFileText::encode(const QString &text, Encoding encoding, const QByteArray &codePage, QByteArray *out,
                          QString *badChar)
{
    switch (encoding) {
    case Utf8:
        *out = text.toUtf8();
        return true;
    case Utf8Bom:
        *out = kUtf8Bom + text.toUtf8();
        return true;
    case Utf16Le:
    case Utf16Be: {
        // The encoder writes no mark by default, so it is put in front by hand.
        QStringEncoder encoder(encoding == Utf16Le ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        *out = (encoding == Utf16Le ? kUtf16LeBom : kUtf16BeBom) + QByteArray(encoder.encode(text));
        return true;
    }
    case CodePage:
        break;
    }
    const TextCodec codec(codePage);
    return codec.isValid() && codec.encode(text, out, badChar);
}
