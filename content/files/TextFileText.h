#pragma once

#include <QByteArray>
#include <QString>

// The text of a stored text file and how its bytes were written, so that saving it writes the same kind of
// bytes: a file with a UTF-8 or UTF-16 byte-order mark keeps it, a file that is UTF-8 beyond ASCII stays
// UTF-8, and every other file (ASCII included) is read and written in the shop's 8-bit code page.
struct TextFileText
{
    enum Encoding { CodePage, Utf8, Utf8Bom, Utf16Le, Utf16Be };
    Encoding encoding = CodePage;
    QString text;

    // False for bytes that are no text: a NUL byte outside UTF-16.
    static bool decode(const QByteArray &bytes, const QByteArray &codePage, TextFileText *out);
    // False when a character cannot be written in the file's code page; badChar then holds it.
    static bool encode(const QString &text, Encoding encoding, const QByteArray &codePage, QByteArray *out,
                       QString *badChar = nullptr);
};
