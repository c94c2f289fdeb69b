#pragma once

#include <QList>
#include <QString>
#include <QStringView>

// A pull reader for the XML answers of the table commands, which can hold a great many row elements: it
// reads elements and their attributes straight from the text, with no copy of a value that holds no
// reference. It checks what makes a document well-formed (names, nesting, quoting, references, one root)
// and fails on anything else; comments, processing instructions, CDATA and text are passed over, and a
// document type declaration is refused. Attribute values are normalised as XML says: a literal tab, line
// feed or carriage return becomes a blank, while a character reference keeps its character.
class XmlScanner
{
public:
    explicit XmlScanner(QStringView text);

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
    bool fail(const QString &message);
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
    QList<QStringView> m_open;
    QStringView m_name;
    QList<Attribute> m_attributes;
    QList<QString> m_decoded;
    Token m_token = None;
    bool m_selfClosing = false;
    bool m_rootSeen = false;
    bool m_rootClosed = false;
    QString m_error;
};
