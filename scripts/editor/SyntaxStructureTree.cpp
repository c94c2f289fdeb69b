/*
 * Shows the outline of a script as a tree whose nodes can be dragged out. A rebuild clears the
 * tree and fills it with one of two scanners. The PHP one follows the tokens and keeps a brace
 * depth, to tell a class's methods from free functions. The HTML one walks the tags and keeps a
 * stack of open elements, whose last entry is the parent of the next node. Both stop at the same
 * node limit and do not check the syntax.
 */
#include "scripts/editor/SyntaxStructureTree.h"

#include "scripts/editor/PhpTokens.h"

#include <QHeaderView>
#include <QSet>

namespace {

// A very large text shows the beginning of its structure.
constexpr int kMaxNodes = 5000;

// Elements that have no content and so do not become parents. Names are in lower case, as the
// scanner lowers a tag before it looks here; "!doctype" fits because the scanner counts "!" as
// part of a name.
const QSet<QString> &voidTags()
{
    static const QSet<QString> tags = {
        QStringLiteral("area"), QStringLiteral("base"),  QStringLiteral("br"),    QStringLiteral("col"),
        QStringLiteral("embed"), QStringLiteral("hr"),   QStringLiteral("img"),   QStringLiteral("input"),
        QStringLiteral("link"), QStringLiteral("meta"),  QStringLiteral("param"), QStringLiteral("source"),
        QStringLiteral("track"), QStringLiteral("wbr"), QStringLiteral("!doctype")};
    return tags;
}

} // namespace

SyntaxStructureTree::SyntaxStructureTree(QWidget *parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    // Together with the drag-only mode this makes a drag hand out a copy and leaves the tree as it
    // is.
    setDefaultDropAction(Qt::CopyAction);
}

QString SyntaxStructureTree::draggedCaption() const
{
    const QList<QTreeWidgetItem *> selected = selectedItems();
    // Falls back to the current item when nothing is selected; without either the caption is
    // empty.
    const QTreeWidgetItem *node = selected.isEmpty() ? currentItem() : selected.first();
    return node ? node->text(0) : QString();
}

void SyntaxStructureTree::rebuild(const QString &text, Kind kind)
{
    // Held off so that the view is not painted again for each of up to 5000 new nodes.
    setUpdatesEnabled(false);
    clear();
    if (kind == Php)
        fillPhp(text);
    else if (kind == Html)
        fillHtml(text);
    // Opens the top level only, so classes show their methods and outer elements their direct
    // children.
    expandToDepth(0);
    setUpdatesEnabled(true);
}

// For "class A { function b() {} }" the name A makes a node, the first brace makes it the owner at
// depth 0, b goes below it, and the last brace brings the depth back to 0 and ends the ownership.
void SyntaxStructureTree::fillPhp(const QString &text)
{
    int nodes = 0;
    int depth = 0;
    // The class whose body the scan is in, and the brace depth that body began at.
    QTreeWidgetItem *owner = nullptr;
    int ownerDepth = -1;
    enum { Plain, AfterClass, AfterFunction } expect = Plain;
    // The class named last whose brace has not come yet; "extends" and other names may stand in
    // between.
    QTreeWidgetItem *pendingClass = nullptr;
    PhpTokens::scan(text, [&](const PhpTokens::Token &t) {
        const QStringView word = QStringView(text).mid(t.start, t.length);
        // Left before the expectation is touched, so a comment between "function" and its name
        // does not lose the name.
        if (t.rule == PhpTokens::Comment || t.rule == PhpTokens::String)
            return true;
        if (t.rule == PhpTokens::Symbol) {
            if (word == u"{") {
                if (pendingClass) {
                    owner = pendingClass;
                    ownerDepth = depth;
                    pendingClass = nullptr;
                }
                ++depth;
            } else if (word == u"}") {
                // Kept at zero, so a stray closing brace does not upset the depth of what follows.
                depth = qMax(0, depth - 1);
                if (owner && depth == ownerDepth) {
                    owner = nullptr;
                    ownerDepth = -1;
                }
            }
            // "&" is let through for "function &get()". Other symbols end the wait, so a closure's
            // "function (" and the end of "A::class;" make no node.
            if (word != u"&")
                expect = Plain;
            return true;
        }
        if (t.rule != PhpTokens::Identifier) {
            expect = Plain;
            return true;
        }
        if (expect == AfterClass) {
            pendingClass = new QTreeWidgetItem(this, {word.toString()});
            expect = Plain;
            // False ends the scan once the limit is reached.
            return ++nodes < kMaxNodes;
        }
        if (expect == AfterFunction) {
            const QString caption = word.toString() + QStringLiteral("()");
            if (owner)
                new QTreeWidgetItem(owner, {caption});
            else
                new QTreeWidgetItem(this, {caption});
            expect = Plain;
            return ++nodes < kMaxNodes;
        }
        if (word.compare(u"class", Qt::CaseInsensitive) == 0 || word.compare(u"interface", Qt::CaseInsensitive) == 0 ||
            word.compare(u"trait", Qt::CaseInsensitive) == 0)
            expect = AfterClass;
        else if (word.compare(u"function", Qt::CaseInsensitive) == 0)
            expect = AfterFunction;
        return true;
    });
}

void SyntaxStructureTree::fillHtml(const QString &text)
{
    int nodes = 0;
    // Open elements from the outermost to the innermost, each with its tag name and node.
    QList<QPair<QString, QTreeWidgetItem *>> open;
    const int n = int(text.size());
    int i = 0;
    while (i < n && nodes < kMaxNodes) {
        const int lt = int(text.indexOf(QLatin1Char('<'), i));
        if (lt < 0 || lt + 1 >= n)
            break;
        // Comments and, below, PHP blocks are passed over whole, so a tag written inside them
        // makes no node; an unclosed one ends the scan.
        if (text.mid(lt, 4) == QLatin1String("<!--")) {
            const int end = int(text.indexOf(QLatin1String("-->"), lt + 4));
            i = end < 0 ? n : end + 3;
            continue;
        }
        if (text[lt + 1] == QLatin1Char('?')) {
            const int end = int(text.indexOf(QLatin1String("?>"), lt + 2));
            i = end < 0 ? n : end + 2;
            continue;
        }
        const bool closing = text[lt + 1] == QLatin1Char('/');
        int k = lt + (closing ? 2 : 1);
        const int nameStart = k;
        // The "!" takes in "!doctype", the "-" names such as "my-item".
        while (k < n && (text[k].isLetterOrNumber() || text[k] == QLatin1Char('!') || text[k] == QLatin1Char('-')))
            ++k;
        const QString tag = text.mid(nameStart, k - nameStart).toLower();
        const int gt = int(text.indexOf(QLatin1Char('>'), k));
        i = gt < 0 ? n : gt + 1;
        if (tag.isEmpty())
            continue;
        if (closing) {
            // Closes the nearest open element of that name and all those opened inside it: with
            // div, p and b open, "</div>" empties the stack. A closing tag that matches nothing is
            // ignored.
            for (int d = int(open.size()) - 1; d >= 0; --d) {
                if (open[d].first == tag) {
                    open.resize(d);
                    break;
                }
            }
            continue;
        }
        const QString caption = QLatin1Char('<') + tag + QLatin1Char('>');
        QTreeWidgetItem *node = open.isEmpty() ? new QTreeWidgetItem(this, {caption})
                                               : new QTreeWidgetItem(open.last().second, {caption});
        ++nodes;
        // The first test also covers a tag without ">", where gt is -1 and must not be used as an
        // index.
        const bool selfClosed = gt > 0 && text[gt - 1] == QLatin1Char('/');
        if (!voidTags().contains(tag) && !selfClosed)
            open << qMakePair(tag, node);
        // The text of scripts and style elements holds no tags.
        if ((tag == QLatin1String("script") || tag == QLatin1String("style")) && !selfClosed) {
            // Stops at the closing tag, not behind it, so that the next round reads it and takes
            // the element off the stack.
            const int end = int(text.indexOf(QLatin1String("</") + tag, i, Qt::CaseInsensitive));
            i = end < 0 ? n : end;
        }
    }
}
