/*
 * Holds a list of lexers in memory, fills it from XML, writes it back as XML and draws an editor
 * with one of them. Reading goes from load() through loadText() to readLexer(), and the held list
 * is replaced only once the whole lexicon has been accepted. text() is the counterpart that save()
 * puts on disk, so an attribute added to one side has to be added to the other. apply() looks a
 * lexer up by name, lets SyntaxLexers set the base highlighting and then lays the stored styles
 * over it.
 */
#include "platform/editor/SyntaxManager.h"

#include "platform/editor/SyntaxEditor.h"
#include "platform/editor/SyntaxLexers.h"

#include <Qsci/qscilexer.h>

#include <QFile>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

// A lexicon is a small file: one much larger is no lexicon of ours.
constexpr qint64 kMaxLexiconBytes = 16 * 1024 * 1024;

// A blank or unreadable colour gives an invalid QColor, which apply() takes as "leave the
// highlighter's own"; "#000080" gives that colour.
QColor colorOf(const QString &text)
{
    const QColor c(text.trimmed());
    return text.trimmed().isEmpty() ? QColor() : c;
}

// Expects the reader on a Lexer start tag and leaves it on the matching end tag, so the caller's
// loop goes on with the next sibling. False means either an error already raised on the reader or
// an empty name; the caller tells them apart with hasError().
bool readLexer(QXmlStreamReader &xml, SyntaxLexer *lexer)
{
    // Attributes belong to the reader's current element, so they are taken before the loop moves
    // it on.
    const QXmlStreamAttributes a = xml.attributes();
    lexer->name = a.value(QLatin1String("name")).toString();
    lexer->highlighter = a.value(QLatin1String("highlighter")).toString();
    // Skipping empty parts makes an empty attribute an empty list and lets doubled spaces pass:
    // "php  inc" gives two extensions.
    lexer->extensions = a.value(QLatin1String("extensions")).toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    while (xml.readNextStartElement()) {
        const QXmlStreamAttributes at = xml.attributes();
        if (xml.name() == QLatin1String("Style")) {
            SyntaxStyle s;
            bool ok = false;
            s.number = at.value(QLatin1String("number")).toInt(&ok);
            // A missing or non-numeric attribute leaves ok false. The range 0 to 255 is that of
            // Scintilla's style numbers, and one bad number refuses the whole lexicon.
            if (!ok || s.number < 0 || s.number > 255) {
                xml.raiseError(QStringLiteral("style number"));
                return false;
            }
            s.name = at.value(QLatin1String("name")).toString();
            s.color = colorOf(at.value(QLatin1String("color")).toString());
            s.background = colorOf(at.value(QLatin1String("background")).toString());
            s.bold = at.value(QLatin1String("bold")) == QLatin1String("1");
            s.italic = at.value(QLatin1String("italic")) == QLatin1String("1");
            lexer->styles << s;
            // Moves to the end of Style. Without it the next readNextStartElement() would meet
            // that end tag, return false and end the loop before the remaining styles and
            // templates.
            xml.skipCurrentElement();
        } else if (xml.name() == QLatin1String("Template")) {
            CodeTemplate t;
            t.name = at.value(QLatin1String("name")).toString();
            t.description = at.value(QLatin1String("description")).toString();
            // Reads up to the end tag by itself, so no skip is needed; a child element inside the
            // template is an error.
            t.text = xml.readElementText();
            lexer->templates << t;
        } else {
            xml.skipCurrentElement();
        }
    }
    // The loop also ends on broken XML, so true here only says that there is a name; loadText()
    // still checks the reader for errors.
    return !lexer->name.isEmpty();
}

} // namespace

SyntaxManager::SyntaxManager(QObject *parent) : QObject(parent) {}

// The size is tested before readAll(), so an oversized file is not taken into memory. The file
// name is kept only after the text was accepted, so a failed load leaves both the lexers and the
// name as they were.
bool SyntaxManager::load(const QString &fileName, QString *error)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxLexiconBytes) {
        if (error)
            *error = f.errorString();
        return false;
    }
    if (!loadText(f.readAll(), error))
        return false;
    m_fileName = fileName;
    return true;
}

// Collects into a local list, so an error in the last lexer leaves the held ones untouched.
bool SyntaxManager::loadText(const QByteArray &text, QString *error)
{
    QXmlStreamReader xml(text);
    QList<SyntaxLexer> read;
    if (xml.readNextStartElement() && xml.name() == QLatin1String("Lexicon")) {
        while (xml.readNextStartElement()) {
            if (xml.name() != QLatin1String("Lexer")) {
                xml.skipCurrentElement();
                continue;
            }
            SyntaxLexer lexer;
            // An error raised inside readLexer() is kept as the reason; the message about the name
            // is used only when there is none yet.
            if (readLexer(xml, &lexer))
                read << lexer;
            else if (!xml.hasError())
                xml.raiseError(QStringLiteral("a lexer without a name"));
        }
    } else if (!xml.hasError()) {
        // Well-formed XML with another root gets this message, while broken or empty text keeps
        // the parser's own.
        xml.raiseError(QStringLiteral("no lexicon"));
    }
    // The loop ends alike at the closing Lexicon tag and at an error; only this test tells which
    // it was.
    if (xml.hasError()) {
        if (error)
            *error = QStringLiteral("%1 (line %2)").arg(xml.errorString()).arg(xml.lineNumber());
        return false;
    }
    // Pointers got from find() before this belong to the old list and must be looked up again. The
    // signal follows the assignment so that its receivers see the new lexers.
    m_lexers = read;
    emit reloaded();
    return true;
}

QByteArray SyntaxManager::text() const
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("Lexicon"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1"));
    for (const SyntaxLexer &l : m_lexers) {
        xml.writeStartElement(QStringLiteral("Lexer"));
        xml.writeAttribute(QStringLiteral("name"), l.name);
        xml.writeAttribute(QStringLiteral("highlighter"), l.highlighter);
        xml.writeAttribute(QStringLiteral("extensions"), l.extensions.join(QLatin1Char(' ')));
        for (const SyntaxStyle &s : l.styles) {
            // The attributes written next still belong to this empty element; it is closed when
            // the next element is written.
            xml.writeEmptyElement(QStringLiteral("Style"));
            xml.writeAttribute(QStringLiteral("number"), QString::number(s.number));
            xml.writeAttribute(QStringLiteral("name"), s.name);
            // name() of an invalid colour is "#000000", which would come back as a real black, so
            // an unset colour is written as empty text.
            xml.writeAttribute(QStringLiteral("color"), s.color.isValid() ? s.color.name() : QString());
            xml.writeAttribute(QStringLiteral("background"), s.background.isValid() ? s.background.name() : QString());
            xml.writeAttribute(QStringLiteral("bold"), s.bold ? QStringLiteral("1") : QStringLiteral("0"));
            xml.writeAttribute(QStringLiteral("italic"), s.italic ? QStringLiteral("1") : QStringLiteral("0"));
        }
        for (const CodeTemplate &t : l.templates) {
            xml.writeStartElement(QStringLiteral("Template"));
            xml.writeAttribute(QStringLiteral("name"), t.name);
            xml.writeAttribute(QStringLiteral("description"), t.description);
            // Escapes "<" and "&", so template code containing markup does not break the XML.
            xml.writeCharacters(t.text);
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

// QSaveFile writes to a temporary file and puts it in place at commit(); when an earlier step
// fails, the existing file stays.
bool SyntaxManager::save(const QString &fileName, QString *error) const
{
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly) || f.write(text()) < 0 || !f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

QStringList SyntaxManager::names() const
{
    QStringList all;
    for (const SyntaxLexer &l : m_lexers)
        all << l.name;
    return all;
}

// Matches the exact name, case included, and the first of two equal names wins. The pointer leads
// into the held list and is good only until that list changes.
const SyntaxLexer *SyntaxManager::find(const QString &name) const
{
    for (const SyntaxLexer &l : m_lexers)
        if (l.name == name)
            return &l;
    return nullptr;
}

// For editing a lexer in place; such edits emit no signal and reach the disk only through save().
SyntaxLexer *SyntaxManager::find(const QString &name)
{
    for (SyntaxLexer &l : m_lexers)
        if (l.name == name)
            return &l;
    return nullptr;
}

// An unknown name and a lexer without templates both give an empty list.
QList<CodeTemplate> SyntaxManager::templates(const QString &name) const
{
    const SyntaxLexer *l = find(name);
    return l ? l->templates : QList<CodeTemplate>();
}

// The memo is told the lexicon's name as well as the highlighter's, since the two may differ.
void SyntaxManager::apply(SyntaxEditor *memo, const QString &name) const
{
    const SyntaxLexer *l = find(name);
    if (l)
        SyntaxLexers::apply(memo, l->highlighter, l->name);
    else
        SyntaxLexers::apply(memo, name);
    // Fetched only after the highlighting was applied, because that decides which lexer the memo
    // has; plain text has none, and then there is nothing to style.
    QsciLexer *lexer = memo->lexer();
    if (!l || !lexer)
        return;
    // Unset colours are passed over, but bold and italic have no unset state: a Style that only
    // names a colour also turns both off.
    for (const SyntaxStyle &s : l->styles) {
        if (s.color.isValid())
            lexer->setColor(s.color, s.number);
        if (s.background.isValid())
            lexer->setPaper(s.background, s.number);
        // Starts from the style's present font, so family and size stay and only the face changes.
        QFont font = lexer->font(s.number);
        font.setBold(s.bold);
        font.setItalic(s.italic);
        lexer->setFont(font, s.number);
    }
    memo->setLexer(lexer);
}
