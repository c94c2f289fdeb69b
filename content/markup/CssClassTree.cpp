#include "content/markup/CssClassTree.h"

namespace {

// Reads a sheet's text one token of interest at a time: comments and strings are passed over whole.
class CssScanner
{
public:
    explicit CssScanner(const QString &text) : m_text(text) {}

    bool atEnd() const { return m_at >= m_text.size(); }

    // The next character outside comments; strings come through whole into the prelude text.
    // Returns the character that ended the run ('{', '}', ';' or 0 at the end) and the text before it.
    QChar readUntilStop(QString &prelude)
    {
        while (!atEnd()) {
            const QChar c = m_text.at(m_at);
            if (startsComment()) {
                skipComment();
                prelude += QLatin1Char(' ');
                continue;
            }
            if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                prelude += readString();
                continue;
            }
            if (c == QLatin1Char('\\') && m_at + 1 < m_text.size()) {
                prelude += m_text.mid(m_at, 2);
                m_at += 2;
                continue;
            }
            ++m_at;
            if (c == QLatin1Char('{') || c == QLatin1Char('}') || c == QLatin1Char(';'))
                return c;
            prelude += c;
        }
        return QChar();
    }

    // Passes over a block whose "{" was just read, nested blocks included.
    void skipBlock()
    {
        int depth = 1;
        QString ignored;
        while (depth > 0 && !atEnd()) {
            ignored.clear();
            const QChar stop = readUntilStop(ignored);
            if (stop == QLatin1Char('{'))
                ++depth;
            else if (stop == QLatin1Char('}'))
                --depth;
        }
    }

private:
    bool startsComment() const
    {
        return m_at + 1 < m_text.size() && m_text.at(m_at) == QLatin1Char('/') &&
               m_text.at(m_at + 1) == QLatin1Char('*');
    }
    void skipComment()
    {
        const qsizetype end = m_text.indexOf(QLatin1String("*/"), m_at + 2);
        m_at = end < 0 ? m_text.size() : end + 2;
    }
    QString readString()
    {
        const QChar quote = m_text.at(m_at);
        const qsizetype begin = m_at++;
        while (!atEnd()) {
            const QChar c = m_text.at(m_at++);
            if (c == QLatin1Char('\\'))
                ++m_at;
            else if (c == quote || c == QLatin1Char('\n'))
                break;
        }
        m_at = qMin(m_at, m_text.size());
        return m_text.mid(begin, m_at - begin);
    }

    const QString &m_text;
    qsizetype m_at = 0;
};

// The selectors of a list, split at the commas that stand outside brackets and strings.
QStringList splitSelectorList(const QString &list)
{
    QStringList parts;
    QString current;
    int depth = 0;
    QChar quote;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QChar c = list.at(i);
        if (!quote.isNull()) {
            current += c;
            if (c == QLatin1Char('\\') && i + 1 < list.size())
                current += list.at(++i);
            else if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\''))
            quote = c;
        else if (c == QLatin1Char('(') || c == QLatin1Char('['))
            ++depth;
        else if ((c == QLatin1Char(')') || c == QLatin1Char(']')) && depth > 0)
            --depth;
        if (c == QLatin1Char(',') && depth == 0) {
            parts << current;
            current.clear();
            continue;
        }
        current += c;
    }
    parts << current;
    return parts;
}

QList<CssClassNode> *childrenOf(QList<CssClassNode> &top, const QList<int> &path)
{
    QList<CssClassNode> *list = &top;
    for (const int i : path)
        list = &(*list)[i].children;
    return list;
}

// Adds a node at the end of the list the path leads to and returns the path of the new node.
QList<int> addNode(QList<CssClassNode> &top, QList<int> path, const QString &text)
{
    QList<CssClassNode> *list = childrenOf(top, path);
    list->append(CssClassNode{text, {}});
    path << int(list->size() - 1);
    return path;
}

// A node is compared with the siblings after it: a sibling of the same text with children gives them to
// the node and goes; any other sibling becomes the node the next ones are compared with.
void mergeNeighbours(QList<CssClassNode> &nodes)
{
    if (!nodes.isEmpty()) {
        qsizetype compared = 0;
        for (qsizetype next = 1; next < nodes.size();) {
            CssClassNode &sibling = nodes[next];
            if (sibling.text == nodes[compared].text && !sibling.children.isEmpty()) {
                nodes[compared].children.append(sibling.children);
                nodes.removeAt(next);
            } else {
                compared = next++;
            }
        }
    }
    for (CssClassNode &node : nodes)
        mergeNeighbours(node.children);
}

} // namespace

QStringList CssRuleSelectors(const QString &sheetText)
{
    QStringList selectors;
    CssScanner scanner(sheetText);
    while (!scanner.atEnd()) {
        QString prelude;
        const QChar stop = scanner.readUntilStop(prelude);
        // The markers that hide a sheet from old browsers count for nothing.
        prelude.remove(QLatin1String("<!--")).remove(QLatin1String("-->"));
        prelude = prelude.trimmed();
        if (stop == QLatin1Char('{')) {
            const bool atRule = prelude.startsWith(QLatin1Char('@'));
            scanner.skipBlock();
            if (atRule || prelude.isEmpty())
                continue;
            for (const QString &selector : splitSelectorList(prelude)) {
                const QString one = selector.simplified();
                if (!one.isEmpty())
                    selectors << one;
            }
        }
        // An at-rule ended by ";" (an import, a charset), a stray "}" or the end: nothing to list.
    }
    return selectors;
}

QList<CssClassNode> BuildCssClassTree(const QStringList &selectors)
{
    QList<CssClassNode> top;
    for (const QString &selector : selectors) {
        if (!selector.startsWith(QLatin1Char('.')))
            continue;
        QList<int> chain;
        for (const QString &part : selector.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QStringList pieces = part.split(QLatin1Char('_'));
            for (qsizetype i = 0; i + 1 < pieces.size(); ++i) {
                QString piece = pieces[i];
                if (piece.startsWith(QLatin1Char('.')))
                    piece.remove(0, 1);
                chain = addNode(top, chain, piece);
            }
            chain = addNode(top, chain, part);
        }
    }
    mergeNeighbours(top);
    return top;
}
