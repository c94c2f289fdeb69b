#pragma once

#include <QByteArray>
#include <QByteArrayView>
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
    QString decode(QByteArrayView bytes) const;

    static bool isKnown(const QByteArray &codePage);

private:
    QByteArray m_codePage;
    void *m_toWire = reinterpret_cast<void *>(-1);
    void *m_fromWire = reinterpret_cast<void *>(-1);
};

// Decodes text that comes in pieces: a character whose bytes are split between two pieces comes out whole,
// and no piece is held longer than its call. Bytes the code page does not define, and an incomplete
// character at the very end, become U+FFFD, as TextCodec::decode does.
class TextDecoder
{
public:
    explicit TextDecoder(const QByteArray &codePage);
    ~TextDecoder();
    TextDecoder(const TextDecoder &) = delete;
    TextDecoder &operator=(const TextDecoder &) = delete;

    bool isValid() const;
    // Appends the text of the bytes to out; last tells that no bytes follow.
    void decode(QByteArrayView bytes, QString *out, bool last = false);

private:
    // Decodes what it can and returns the bytes taken; an incomplete character at the end is left unless
    // final.
    qsizetype convert(QByteArrayView in, QString *out, bool final);

    void *m_handle = reinterpret_cast<void *>(-1);
    QByteArray m_tail; // the beginning of a character whose end is still to come
};
