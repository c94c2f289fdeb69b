#pragma once

#include <QList>
#include <QString>
#include <QString>
#include <QStringView>

#include <functional>

// A pull reader for the XML answers of the table commands, which can hold a great many row elements: it
// reads elements and their attributes straight from the text, with no copy of a value that holds no
// reference. It checks what makes a document well-formed (names, nesting, quoting, references, one root)
// and fails on anything else; comments, processing instructions, CDATA and text are passed over, and a
// document type declaration is refused. Attribute values are normalised as XML says: a literal tab, line
// feed or carriage return becomes a blank, while a character reference keeps its character.
//
// The text is given whole, or comes in pieces from a feed as it is read: then only the piece in hand and the
// element being read are held, however long the document.
class XmlScanner
{
public:
    explicit XmlScanner(QStringView text);
    // Appends the next piece of the text to the buffer; false once nothing more comes.
    // The feed is asked for some piece characters at a time (more for an element longer than that).
    using Feed = std::function<bool(QString &buffer)>;
    explicit XmlScanner(Feed feed, qsizetype piece = 64 * 1024);

    // The next start element within the current one; false at the current element's end (which is then
    // consumed), at the end of the document, or after an error.
    bool readNextStartElement();
    // Reads up to and including the end of the current start element.
    void skipCurrentElement();

    QStringView name() const { return m_name; }
    int attributeCount() const { return int(m_attributes.size()); }
    QStringView attributeName(int i) const { return m_attributes.at(i).name; }
    // Valid until the next read.
    QStringView attributeValue(int i) const;
    // The value of the attribute of that name, or a null view.
    QStringView attribute(QStringView name) const;
    bool hasAttribute(QStringView name) const;

    // Reads to the end of the document, so that what is left is checked too.
    void readToEnd();
    bool hasError() const { return !m_error.isEmpty(); }
    QString errorString() const;

private:
    struct Attribute
    {
        QStringView name;
        QStringView raw;  // between the quotes
        int decoded = -1; // index into m_decoded when the raw text needed decoding
    };
    enum Token { None, Start, End, EndOfDocument, Error };

    Token next();
    // One piece of the document: a start or end tag, or None for text and markup passed over.
    Token step();
    bool fail(const QString &message);
    // True when the place lies at or past the end of the text in hand; notes that a piece ran into it.
    bool atEnd(qsizetype at);
    // Drops the text before the place (read already) and appends the next pieces of the feed, at least as
    // much as is kept; false when the feed gave nothing more.
    bool refill(qsizetype keepFrom);
    void pushOpen(QStringView name);
    void skipSpace();
    bool readName(QStringView *name);
    bool readStartTag();
    bool readEndTag();
    bool skipMarkup(); // comments, processing instructions, CDATA
    bool skipText();
    // Appends the character a reference at m_pos names; false when it is not a known one.
    bool readReference(QString *out);

    QStringView m_text;
    qsizetype m_pos = 0;
    // With a feed: the text in hand, and the lines and the column of what was dropped before it.
    Feed m_feed;
    QString m_buffer;
    qsizetype m_piece = 0;
    bool m_more = false;
    bool m_hitEnd = false;
    qsizetype m_droppedLines = 0;
    qsizetype m_droppedColumn = 0;
    // The names of the open elements, kept apart from the text; only the first m_depth count.
    QList<QString> m_open;
    qsizetype m_depth = 0;
    QStringView m_name;
    QList<Attribute> m_attributes;
    QList<QString> m_decoded;
    Token m_token = None;
    bool m_selfClosing = false;
    bool m_rootSeen = false;
    bool m_rootClosed = false;
    QString m_error;
};
