#pragma once

#include <QByteArray>
#include <QString>

// Conversion between the program's text and an 8-bit (or any iconv-known) code page. Encoding never
// substitutes: a character the code page cannot hold makes encode() fail and tells which one it was.
class TextCodec
{
public:
    explicit TextCodec(const QByteArray &codePage);
    ~TextCodec();
    TextCodec(const TextCodec &) = delete;
    TextCodec &operator=(const TextCodec &) = delete;

    QByteArray codePage() const { return m_codePage; }
    // False when iconv does not know the code page.
    bool isValid() const;

    // False when a character cannot be written; badChar then holds it.
    bool encode(const QString &text, QByteArray *out, QString *badChar = nullptr) const;
    // Bytes the code page does not define become U+FFFD, so a reader always gets text.
    QString decode(const QByteArray &bytes) const;

    static bool isKnown(const QByteArray &codePage);

private:
    QByteArray m_codePage;
    void *m_toWire = reinterpret_cast<void *>(-1);
    void *m_fromWire = reinterpret_cast<void *>(-1);
};
