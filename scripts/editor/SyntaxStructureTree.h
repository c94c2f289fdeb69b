#pragma once

#include <QString>
#include <QTreeWidget>

// The structure tree (SyntaxTreeView) of the text being edited: the classes and functions of PHP code, the tags of a page, as a
// tree whose nodes can be dragged into the editor (a drop inserts the node's caption).
class SyntaxStructureTree : public QTreeWidget
{
    Q_OBJECT
public:
    explicit SyntaxStructureTree(QWidget *parent = nullptr);

    enum Kind { None, Php, Html };
    void rebuild(const QString &text, Kind kind);
    // The caption of the node being dragged.
    QString draggedCaption() const;

private:
    void fillPhp(const QString &text);
    void fillHtml(const QString &text);
};
