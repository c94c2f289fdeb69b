#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The class tree of the HTML editor's class dialog, made from the selectors of the shown document's style
// sheets; no widget.

// The selectors of a sheet's style rules in their order, as the browser lists a sheet's rules: comments and
// at-rules (with their blocks) left out, a selector list split at its commas into one selector each, blanks
// inside a selector written as one blank.
QStringList CssRuleSelectors(const QString &sheetText);

struct CssClassNode
{
    QString text;
    QList<CssClassNode> children;
    // A class (its text begins with "."): shown bold, and the one kind of node the dialog can choose.
    bool isClass() const { return text.startsWith(QLatin1Char('.')); }
};

// The tree of the selectors that begin with ".": every blank-separated part lies below the part before it,
// and every "_" piece of a part but the last is a node of its own above the part, so ".menu_top_item" gives
// menu > top > .menu_top_item. Neighbouring nodes of one text whose later one has children are merged.
QList<CssClassNode> BuildCssClassTree(const QStringList &selectors);
