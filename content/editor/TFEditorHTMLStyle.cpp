/*
 * Lets the user try CSS classes on an element and choose one. At each show that the program itself
 * starts, FormShow turns the document's style sheets into selectors, the selectors into a class
 * tree, and addNodes turns that into tree items. Items that are classes carry their name under
 * kClassRole, and selecting, clicking and saving all decide by that mark. Document and Element
 * have to be set before the show, because FormShow reads both.
 */
#include "content/editor/TFEditorHTMLStyle.h"

#include "content/markup/StyleSheetText.h"
#include "platform/browser/EmbeddedBrowser.h"
#include "platform/browser/HtmlDocumentBridge.h"
#include "shell/ProgramIcons.h"

#include "ui_TFEditorHTMLStyle.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QShowEvent>

TFEditorHTMLStyle *FEditorHTMLStyle = nullptr;

namespace {
// Holds the class name without its dot. Group items have no data under this role, so isValid()
// tells the two kinds apart.
constexpr int kClassRole = Qt::UserRole + 1;
}

TFEditorHTMLStyle::TFEditorHTMLStyle(QWidget *parent)
    : EditorDialog(parent), ui(std::make_unique<Ui::TFEditorHTMLStyle>())
{
    ui->setupUi(this);
    // Moving through the tree with the keyboard only switches the Save button; the element changes
    // on a click or on Save.
    connect(ui->TVCSS, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) { TVCSSChange(item); });
    connect(ui->TVCSS, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { TVCSSClick(item); });
    setUpDialog(false, true);
}

TFEditorHTMLStyle::~TFEditorHTMLStyle() = default;

QTreeWidget *TFEditorHTMLStyle::tree() const
{
    return ui->TVCSS;
}

void TFEditorHTMLStyle::showEvent(QShowEvent *event)
{
    if (!event->spontaneous())
        FormShow();
    EditorDialog::showEvent(event);
}

void TFEditorHTMLStyle::FormShow()
{
    ui->TVCSS->clear();
    ChosenClass.clear();
    QStringList selectors;
    if (Document) {
        // Sheets with an address are read one after another, which can take a while. Qt stacks
        // override cursors, so this call needs exactly one restoreOverrideCursor after the loop.
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        for (const HtmlDocumentBridge::SheetSource &sheet : Document->styleSheetSources())
            selectors << CssRuleSelectors(sheet.url.isEmpty() ? sheet.text : ReadStyleSheetText(sheet.url));
        QGuiApplication::restoreOverrideCursor();
    }
    addNodes(nullptr, BuildCssClassTree(selectors));
    ui->TVCSS->collapseAll();
    QString cascade;
    if (Document && !Element.isNull()) {
        cascade = QStringLiteral("...");
        const QList<HtmlDocumentBridge::Ancestor> chain = Document->ancestors(Element);
        // Entry 0 is skipped and "..." stands in its place. Each further class goes in front, so
        // the outermost ends up first: with "box", "" and "page" at 1, 2 and 3 the text becomes
        // "page > box > ...".
        for (qsizetype i = 1; i < chain.size(); ++i) {
            if (!chain[i].className.isEmpty())
                cascade = chain[i].className + QStringLiteral(" > ") + cascade;
        }
    }
    ui->PCascade->setText(cascade);
    saveButton()->setEnabled(false);
}

void TFEditorHTMLStyle::addNodes(QTreeWidgetItem *parent, const QList<CssClassNode> &nodes)
{
    static const QIcon group = ProgramIcons::icon(QStringLiteral("Editor/CssGroup"));
    static const QIcon cls = ProgramIcons::icon(QStringLiteral("Editor/CssClass"));
    for (const CssClassNode &node : nodes) {
        // A null parent makes a top-level item. Either way the tree owns the item, and clear() in
        // FormShow deletes it.
        auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(ui->TVCSS);
        item->setText(0, node.text);
        if (node.isClass()) {
            QFont bold = item->font(0);
            bold.setBold(true);
            item->setFont(0, bold);
            item->setIcon(0, cls);
            // The node's text keeps its dot for display, while the stored name goes into the class
            // attribute without it: ".note" is stored as "note".
            item->setData(0, kClassRole, node.text.mid(1));
        } else {
            item->setIcon(0, group);
        }
        addNodes(item, node.children);
    }
}

QString TFEditorHTMLStyle::classOf(const QTreeWidgetItem *item)
{
    return item ? item->data(0, kClassRole).toString() : QString();
}

void TFEditorHTMLStyle::TVCSSChange(QTreeWidgetItem *item)
{
    saveButton()->setEnabled(item && item->data(0, kClassRole).isValid());
}

void TFEditorHTMLStyle::TVCSSClick(QTreeWidgetItem *item)
{
    if (!Document || Element.isNull() || !item)
        return;
    // A group item has no class name, so clicking one takes the class attribute off the element. A
    // class name is handed over as the whole attribute value, not added to classes already there.
    const QString name = classOf(item);
    if (name.isEmpty())
        Document->removeAttribute(Element, QStringLiteral("class"));
    else
        Document->setAttribute(Element, QStringLiteral("class"), name);
}

void TFEditorHTMLStyle::BSaveClick()
{
    QTreeWidgetItem *item = ui->TVCSS->currentItem();
    // Without a class item the dialog stays open and ChosenClass stays empty, as FormShow left it.
    if (!item || !item->data(0, kClassRole).isValid())
        return;
    ChosenClass = classOf(item);
    // A class reached with the keyboard has not been tried on the element yet.
    TVCSSClick(item);
    accept();
}
