#pragma once

#include "content/markup/CssClassTree.h"
#include "content/editor/EditorDialog.h"
#include "platform/browser/HtmlElement.h"

#include <memory>

class HtmlDocumentBridge;
class QTreeWidget;
class QTreeWidgetItem;

namespace Ui {
class TFEditorHTMLStyle;
}

// The class dialog of the HTML editor: the classes of the shown document's style sheets as a tree; with an
// element set, a click gives the element the class at once, so the user sees it while choosing, and the
// panel above shows the classes of the element's ancestors.
class TFEditorHTMLStyle : public EditorDialog
{
    Q_OBJECT
public:
    explicit TFEditorHTMLStyle(QWidget *parent = nullptr);
    ~TFEditorHTMLStyle() override;

    // The document whose sheets are listed; set by the editor.
    HtmlDocumentBridge *Document = nullptr;
    // The element to try the classes on; none in code mode.
    HtmlElement Element;
    // The class chosen with BSave, without its leading ".".
    QString ChosenClass;

    QTreeWidget *tree() const;
    // Fills the tree from the document's sheets, the panel from the element's ancestors.
    void FormShow();
    void TVCSSChange(QTreeWidgetItem *item);
    void TVCSSClick(QTreeWidgetItem *item);

protected:
    void showEvent(QShowEvent *event) override;
    void BSaveClick() override;

private:
    void addNodes(QTreeWidgetItem *parent, const QList<CssClassNode> &nodes);
    static QString classOf(const QTreeWidgetItem *item);

    std::unique_ptr<Ui::TFEditorHTMLStyle> ui;
};

extern TFEditorHTMLStyle *FEditorHTMLStyle;
