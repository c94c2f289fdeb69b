/*
 * Reads an XML document piece by piece and reports the start and end of elements; text is checked
 * but not reported. next calls step for one piece of markup or text at a time, and when a piece
 * runs past the text in hand, it refills the buffer and takes the piece again from its start.
 * Names and plain attribute values are views into that buffer, so a caller must use or copy them
 * before calling next again. An error is final: next keeps returning it.
 */
#include "XmlScanner.h"

namespace {

bool isSpace(QChar c)
{
    // XML knows just these four blanks; QChar::isSpace would also take others, such as the
    // no-break space.
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

bool isNameStart(QChar c)
{
    return c.isLetter() || c == u'_' || c == u':';
}

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u':' || c == u'-' || c == u'.' || c.isMark();
}

// A character that may not stand in a document at all, not even written as a reference.
bool isForbidden(char32_t c)
{
    if (c < 0x20)
        return c != 0x9 && c != 0xA && c != 0xD;
    // Surrogate halves are refused as references; a character above 0xFFFF is written as one
    // reference with its full code.
    return (c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF || c > 0x10FFFF;
}

} // namespace

XmlScanner::XmlScanner(QStringView text) : m_text(text)
{
}

XmlScanner::XmlScanner(Feed feed, qsizetype piece)
    : m_feed(std::move(feed)), m_piece(qMax<qsizetype>(1, piece)), m_more(true)
{
}

// Marks that the text in hand ran out. next uses the mark to tell a piece that was cut off from
// one that is wrong, so code that looks ahead must come through here or set m_hitEnd itself.
bool XmlScanner::atEnd(qsizetype at)
{
    if (at < m_text.size())
        return false;
    m_hitEnd = true;
    return true;
}

// Drops the text before keepFrom, reads more behind the rest and tells whether the buffer grew.
// Positions move down by keepFrom, which must not lie beyond m_pos.
bool XmlScanner::refill(qsizetype keepFrom)
{
    if (!m_more)
        return false;
    // This view points into the buffer, so the lines are counted before the removal. Dropping
    // "ab", a line feed and "cd" (keepFrom 5, line feed at 2) leaves a dropped column of 5 - 2 - 1
    // = 2, so the next character is reported in column 3.
    const QStringView dropped = m_text.first(keepFrom);
    const qsizetype lines = dropped.count(u'\n');
    if (lines > 0) {
        m_droppedLines += lines;
        m_droppedColumn = keepFrom - dropped.lastIndexOf(u'\n') - 1;
    } else {
        m_droppedColumn += keepFrom;
    }
    m_buffer.remove(0, keepFrom);
    m_pos -= keepFrom;
    // A piece longer than what is in hand doubles it, so a long element is not read over and over.
    const qsizetype before = m_buffer.size();
    const qsizetype wanted = qMax(m_piece, before);
    while (m_buffer.size() - before < wanted) {
        if (!m_feed(m_buffer)) {
            m_more = false;
            break;
        }
    }
    // The buffer may have moved while growing, so the view is set anew; names and values handed
    // out earlier no longer hold.
    m_text = m_buffer;
    return m_buffer.size() > before;
}

void XmlScanner::pushOpen(QStringView name)
{
    // The strings are kept and written over, so a document of many rows allocates no name for each.
    if (m_depth == m_open.size())
        m_open.append(QString());
    QString &top = m_open[m_depth++];
    top.resize(0);
    top.append(name);
}

bool XmlScanner::fail(const QString &message)
{
    // The first message wins, as it names the cause.
    if (m_error.isEmpty())
        m_error = message;
    m_token = Error;
    return false;
}

QString XmlScanner::errorString() const
{
    if (m_error.isEmpty())
        return QString();
    // Starts from the lines and columns refill has dropped, so the position counts from the
    // beginning of the document.
    qsizetype line = 1 + m_droppedLines;
    qsizetype column = 1 + m_droppedColumn;
    for (qsizetype i = 0; i < m_pos && i < m_text.size(); ++i) {
        if (m_text[i] == u'\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return QStringLiteral("%1 (line %2, column %3)").arg(m_error).arg(line).arg(column);
}

QStringView XmlScanner::attributeValue(int i) const
{
    const Attribute &a = m_attributes.at(i);
    // Values that needed decoding live in m_decoded and are found by index, which stays right
    // while that list grows.
    return a.decoded < 0 ? a.raw : QStringView(m_decoded.at(a.decoded));
}

QStringView XmlScanner::attribute(QStringView name) const
{
    for (int i = 0; i < m_attributes.size(); ++i)
        if (m_attributes.at(i).name == name)
            return attributeValue(i);
    return QStringView();
}

bool XmlScanner::hasAttribute(QStringView name) const
{
    for (const Attribute &a : m_attributes)
        if (a.name == name)
            return true;
    return false;
}

void XmlScanner::skipSpace()
{
    while (!atEnd(m_pos) && isSpace(m_text[m_pos]))
        ++m_pos;
}

// A name cut off by the end of the text in hand still returns true. The caller's next check then
// fails at the end, and next reads the whole tag again with more text.
bool XmlScanner::readName(QStringView *name)
{
    const qsizetype start = m_pos;
    if (atEnd(m_pos) || !isNameStart(m_text[m_pos]))
        return fail(QStringLiteral("A name was expected"));
    ++m_pos;
    while (!atEnd(m_pos) && isNameChar(m_text[m_pos]))
        ++m_pos;
    *name = m_text.mid(start, m_pos - start);
    return true;
}

// Leaves m_pos behind the semicolon. Without an output string, as skipText calls it, the reference
// is only checked.
bool XmlScanner::readReference(QString *out)
{
    // m_text[m_pos] is '&'; no reference is longer than 12 characters after it.
    const qsizetype found = m_text.sliced(m_pos, qMin<qsizetype>(13, m_text.size() - m_pos)).indexOf(u';');
    if (found < 0) {
        // Marks the end when the search window was cut short, since the semicolon may be in the
        // next piece.
        atEnd(m_pos + 13);
        return fail(QStringLiteral("An unterminated reference"));
    }
    const qsizetype semicolon = m_pos + found;
    const QStringView ref = m_text.mid(m_pos + 1, semicolon - m_pos - 1);
    char32_t c = 0;
    if (ref == u"lt") {
        c = u'<';
    } else if (ref == u"gt") {
        c = u'>';
    } else if (ref == u"amp") {
        c = u'&';
    } else if (ref == u"quot") {
        c = u'"';
    } else if (ref == u"apos") {
        c = u'\'';
    } else if (ref.startsWith(u'#') && ref.size() > 1) {
        bool ok = false;
        const bool hex = ref[1] == u'x';
        const QStringView digits = ref.mid(hex ? 2 : 1);
        // Signs and blanks that a number conversion would take are no part of a reference.
        for (QChar d : digits)
            if (!(d.isDigit() || (hex && ((d >= u'a' && d <= u'f') || (d >= u'A' && d <= u'F')))))
                return fail(QStringLiteral("A malformed character reference"));
        c = char32_t(digits.toUInt(&ok, hex ? 16 : 10));
        // Catches "&#x;", which has no digits, and numbers too large for toUInt.
        if (!ok || digits.isEmpty() || isForbidden(c))
            return fail(QStringLiteral("A character reference to a character XML does not allow"));
    } else {
        return fail(QStringLiteral("An undeclared entity: ") + ref.toString());
    }
    if (out) {
        // QString holds UTF-16, so &#x1F600; is appended as the pair D83D DE00.
        if (c > 0xFFFF) {
            out->append(QChar::highSurrogate(c));
            out->append(QChar::lowSurrogate(c));
        } else {
            out->append(QChar(char16_t(c)));
        }
    }
    m_pos = semicolon + 1;
    return true;
}

// May run more than once for the same tag when text is short, so it clears the attributes first
// and puts the name on the open stack last, when nothing can fail any more.
bool XmlScanner::readStartTag()
{
    ++m_pos; // '<'
    if (m_rootClosed)
        return fail(QStringLiteral("Content after the document element"));
    if (!readName(&m_name))
        return false;
    m_rootSeen = true;
    m_attributes.clear();
    m_decoded.clear();
    m_selfClosing = false;
    for (;;) {
        const qsizetype before = m_pos;
        skipSpace();
        if (atEnd(m_pos))
            return fail(QStringLiteral("Premature end of document"));
        const QChar c = m_text[m_pos];
        if (c == u'>') {
            ++m_pos;
            break;
        }
        if (c == u'/') {
            if (atEnd(m_pos + 1) || m_text[m_pos + 1] != u'>')
                return fail(QStringLiteral("A malformed empty element"));
            m_pos += 2;
            m_selfClosing = true;
            break;
        }
        // Nothing was skipped since the name or the last value, as in a="1"b="2".
        if (m_pos == before)
            return fail(QStringLiteral("A blank must separate attributes"));
        Attribute a;
        if (!readName(&a.name))
            return false;
        skipSpace();
        if (atEnd(m_pos) || m_text[m_pos] != u'=')
            return fail(QStringLiteral("An attribute without a value"));
        ++m_pos;
        skipSpace();
        if (atEnd(m_pos) || (m_text[m_pos] != u'"' && m_text[m_pos] != u'\''))
            return fail(QStringLiteral("An attribute value without quotes"));
        const QChar quote = m_text[m_pos++];
        const qsizetype start = m_pos;
        // A plain value stays a view of the buffer; one with a reference, tab or line break is
        // copied and decoded below.
        bool plain = true;
        while (!atEnd(m_pos) && m_text[m_pos] != quote) {
            const QChar v = m_text[m_pos];
            if (v == u'<')
                return fail(QStringLiteral("A \"<\" in an attribute value"));
            if (v == u'&' || v == u'\t' || v == u'\n' || v == u'\r')
                plain = false;
            else if (v.unicode() < 0x20 || v.unicode() == 0xFFFE || v.unicode() == 0xFFFF)
                return fail(QStringLiteral("A character XML does not allow"));
            ++m_pos;
        }
        if (atEnd(m_pos))
            return fail(QStringLiteral("Premature end of document"));
        a.raw = m_text.mid(start, m_pos - start);
        ++m_pos; // closing quote
        if (!plain) {
            QString decoded;
            decoded.reserve(a.raw.size());
            const qsizetype end = m_pos - 1;
            for (qsizetype i = start; i < end;) {
                const QChar v = m_text[i];
                if (v == u'&') {
                    // readReference works at m_pos, so the position behind the value is put aside
                    // and restored afterwards.
                    const qsizetype resume = m_pos;
                    m_pos = i;
                    if (!readReference(&decoded))
                        return false;
                    i = m_pos;
                    m_pos = resume;
                    continue;
                }
                // A tab or line break standing in the value becomes a blank, as XML asks, while
                // one written as &#10; comes through readReference unchanged.
                decoded.append(v == u'\t' || v == u'\n' || v == u'\r' ? QChar(u' ') : v);
                ++i;
            }
            a.decoded = int(m_decoded.size());
            m_decoded.append(decoded);
        }
        for (const Attribute &other : std::as_const(m_attributes))
            if (other.name == a.name)
                return fail(QStringLiteral("An attribute given twice: ") + a.name.toString());
        m_attributes.append(a);
    }
    pushOpen(m_name);
    return true;
}

bool XmlScanner::readEndTag()
{
    m_pos += 2; // "</"
    QStringView name;
    if (!readName(&name))
        return false;
    skipSpace();
    if (atEnd(m_pos) || m_text[m_pos] != u'>')
        return fail(QStringLiteral("A malformed end tag"));
    ++m_pos;
    // The depth is tested first, since with no open element there is no name to compare with.
    if (m_depth == 0 || m_open.at(m_depth - 1) != name)
        return fail(QStringLiteral("An end tag that does not match its start: ") + name.toString());
    --m_depth;
    m_name = name;
    m_attributes.clear();
    if (m_depth == 0)
        m_rootClosed = true;
    return true;
}

// Passes over comments, processing instructions and CDATA sections without a token. A document
// type is refused, so the five predefined entities are the only named ones readReference has to
// know.
bool XmlScanner::skipMarkup()
{
    auto skipTo = [this](QStringView end, qsizetype from) {
        // The search begins behind the opening mark, so the dashes of "<!--" cannot serve as the
        // closing ones.
        const qsizetype at = m_text.indexOf(end, from);
        if (at < 0) {
            m_hitEnd = true;
            return fail(QStringLiteral("Premature end of document"));
        }
        m_pos = at + end.size();
        return true;
    };
    const QStringView rest = m_text.mid(m_pos);
    if (rest.startsWith(u"<!--"))
        return skipTo(u"-->", m_pos + 4);
    if (rest.startsWith(u"<?"))
        return skipTo(u"?>", m_pos + 2);
    if (rest.startsWith(u"<![CDATA[")) {
        if (m_depth == 0)
            return fail(QStringLiteral("Character data outside the document element"));
        return skipTo(u"]]>", m_pos + 9);
    }
    // Too short to tell what it begins.
    atEnd(m_pos + 9);
    return fail(QStringLiteral("A document type or declaration is not expected here"));
}

// Stopping at the end of the text in hand is no error here: next refills and carries on with the
// rest of the text.
bool XmlScanner::skipText()
{
    while (m_pos < m_text.size() && m_text[m_pos] != u'<') {
        const QChar c = m_text[m_pos];
        if (m_depth == 0 && !isSpace(c))
            return fail(QStringLiteral("Text outside the document element"));
        if (c == u'&') {
            if (!readReference(nullptr))
                return false;
            continue;
        }
        if (c.unicode() < 0x20 && !isSpace(c))
            return fail(QStringLiteral("A character XML does not allow"));
        ++m_pos;
    }
    return true;
}

XmlScanner::Token XmlScanner::next()
{
    if (m_token == Error)
        return Error;
    // An empty element such as <a/> gives Start and then, without reading on, End; m_name still
    // holds its name.
    if (m_selfClosing) {
        m_selfClosing = false;
        --m_depth;
        m_attributes.clear();
        if (m_depth == 0)
            m_rootClosed = true;
        return m_token = End;
    }
    for (;;) {
        if (m_pos >= m_text.size()) {
            if (refill(m_pos))
                continue;
            // The text may end only after a root element was seen and all elements are closed.
            if (m_depth > 0 || !m_rootSeen) {
                fail(m_rootSeen ? QStringLiteral("Premature end of document")
                                : QStringLiteral("The document has no element"));
                return Error;
            }
            return m_token = EndOfDocument;
        }
        const qsizetype start = m_pos;
        m_hitEnd = false;
        const Token t = step();
        // If the refill brings nothing, m_more is false by then, so the same failure is final the
        // second time.
        if (t == Error && m_hitEnd && m_more) {
            // The piece runs past the text in hand: read on and take it again from its start.
            m_error.clear();
            m_token = None;
            m_pos = start;
            refill(start);
            continue;
        }
        if (t != None)
            return t;
    }
}

XmlScanner::Token XmlScanner::step()
{
    if (m_text[m_pos] != u'<')
        return skipText() ? None : Error;
    // With "<" as the last character, atEnd has set the mark, so whatever readStartTag complains
    // of is tried again once more text is there. A comment after the root element depends on this
    // when the piece ends behind its "<".
    const QChar after = atEnd(m_pos + 1) ? QChar() : m_text[m_pos + 1];
    if (after == u'/')
        return readEndTag() ? (m_token = End) : Error;
    if (after == u'!' || after == u'?')
        return skipMarkup() ? None : Error;
    return readStartTag() ? (m_token = Start) : Error;
}

// Gives true for a child's start and false at the parent's end, so it can drive a loop over
// children. Each child has to be read to its own end before the next call, or that end stops the
// loop early.
bool XmlScanner::readNextStartElement()
{
    for (;;) {
        switch (next()) {
        case Start:
            return true;
        case End:
        case EndOfDocument:
        case Error:
        case None:
            return false;
        }
    }
}

// To be called right after a Start, which the depth of 1 stands for. In <a><b/></a>, called at a,
// the depth goes 1, 2, 1, 0.
void XmlScanner::skipCurrentElement()
{
    int depth = 1;
    while (depth > 0) {
        switch (next()) {
        case Start:
            ++depth;
            break;
        case End:
            --depth;
            break;
        default:
            return;
        }
    }
}

// Checks the rest of the document; a failure on the way stays available through errorString.
void XmlScanner::readToEnd()
{
    for (Token t = next(); t != EndOfDocument && t != Error; t = next()) {
    }
}
