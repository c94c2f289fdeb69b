// The HTML editor's formatting, link, style, picture and table commands. Each works in both modes: in code
// mode on the memo's text around the selection, in visual mode on the shown document through the bridge,
// after which the element the command changed is made current.

#include "content/editor/TFEditorHTML.h"

#include "content/editor/TFEditorHTMLImage.h"
#include "content/editor/TFEditorHTMLLink.h"
#include "content/editor/TFEditorHTMLStyle.h"
#include "content/editor/TFEditorHTMLStyleEdit.h"
#include "content/editor/TFEditorHTMLStyleFast.h"
#include "content/editor/TFEditorHTMLTable.h"
#include "content/files/TFFilesControl.h"
#include "platform/browser/EmbeddedBrowser.h"
#include "platform/browser/HtmlDocumentBridge.h"
#include "platform/editor/SyntaxEditor.h"
#include "platform/ui/ModalLayer.h"
#include "shell/LanguageSet.h"
#include "shell/TextRoutines.h"

#include "ui_TFEditorHTML.h"

#include <QAction>
#include <QLineEdit>
#include <QUuid>

namespace {

// The id an element carries after wrapSelection or replaceTag, until takeMarkedElement has found
// it. It must be the same id the bridge sets.
constexpr char kTemporaryId[] = "tmp_korvan_select";
constexpr char kOutlineStyle[] = "border: 1px dashed #999";

// Creates the dialog at its first use and keeps it in its global pointer. Later calls get the same
// object with whatever the last run left in it and ignore owner, so callers set its inputs before
// every run.
template<typename Dialog> Dialog *dialog(Dialog *&global, QWidget *owner)
{
    if (!global)
        global = new Dialog(owner);
    return global;
}

bool confirmed(QDialog *d)
{
    return ModalLayer::execDialog(d) == QDialog::Accepted;
}

// An address no link of the document has, for finding the links the engine makes.
QString linkMarker()
{
    // A new UUID for every call, so links made by an earlier command cannot be taken for the new
    // ones.
    return QStringLiteral("kshop-link-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace

// The check mark of the command alone is not enough: the browser also shows previews, and an edit
// made in one would not belong to the design-mode document.
bool TFEditorHTML::visualReady() const
{
    return !action(QStringLiteral("ACodeEditor"))->isChecked() && m_designShown && !ReadOnly;
}

// Puts the markup around the selection and keeps the same text selected. With a selection at 10 of
// length 4 and an opening of 8 characters, the closing goes in at 14, the opening at 10, and the
// selection moves to 18 with length 4.
void TFEditorHTML::codeWrap(const MarkupWrap &wrap)
{
    if (ReadOnly)
        return;
    SyntaxEditor *m = memo();
    const int start = m->selStart();
    const int length = m->selLength();
    m->beginUndoAction();
    // The closing part goes first: inserting the opening before it would shift the end of the
    // selection.
    m->insertAt(start + length, wrap.closing);
    m->insertAt(start, wrap.opening);
    m->endUndoAction();
    m->setSelection(start + int(wrap.opening.size()), length);
    // Starting a running QTimer restarts it, so changes in quick succession put the preview off
    // rather than refresh it each time.
    TimerCodeEdit->start();
}

// Inserts before the selection and replaces nothing. A text of 12 characters at position 5 leaves
// the selection starting at 17, so several items inserted in a row keep their order.
void TFEditorHTML::codeInsert(const QString &text)
{
    if (ReadOnly)
        return;
    SyntaxEditor *m = memo();
    const int start = m->selStart();
    m->insertAt(start, text);
    // The next insertion goes after this one, the selected text staying as it is.
    m->setSelection(start + int(text.size()), m->selLength());
    TimerCodeEdit->start();
}

HtmlElement TFEditorHTML::selectedElement()
{
    if (m_bridge->selectionType() == QLatin1String("Control"))
        return m_bridge->controlElement();
    return m_bridge->selectionParentElement();
}

void TFEditorHTML::visualCommand(const QString &command)
{
    if (!visualReady())
        return;
    m_bridge->execCommand(command);
    // Asked for after the command, since the command may have put a new element around the
    // selection.
    SelectElement(selectedElement());
    scheduleCommandState();
}

HtmlElement TFEditorHTML::takeMarkedElement()
{
    const HtmlElement marked = m_bridge->elementById(QString::fromLatin1(kTemporaryId));
    // The id is removed as soon as it has served, so that it neither stays in the edited document
    // nor is found again at the next marking. The result is null when nothing was marked.
    if (!marked.isNull())
        m_bridge->removeAttribute(marked, QStringLiteral("id"));
    return marked;
}

void TFEditorHTML::showSelectError()
{
    LangMessage(LangMessages, QStringLiteral("SelectError"), {}, windowTitle(),
                ModalLayer::MbOk | ModalLayer::MbIconWarning, this);
}

// Code mode writes a fixed tag, while visual mode leaves the choice of markup to the browser
// engine, so the two modes can give different tags for the same command.
void TFEditorHTML::ABoldExecute()
{
    codeMode() ? codeWrap(TagWrap(QStringLiteral("strong"))) : visualCommand(QStringLiteral("Bold"));
}

void TFEditorHTML::AItalicExecute()
{
    codeMode() ? codeWrap(TagWrap(QStringLiteral("em"))) : visualCommand(QStringLiteral("Italic"));
}

void TFEditorHTML::AUnderlineExecute()
{
    codeMode() ? codeWrap(TagWrap(QStringLiteral("u"))) : visualCommand(QStringLiteral("Underline"));
}

// Does nothing in code mode, as does the outdent command.
void TFEditorHTML::AIndentExecute()
{
    if (!codeMode())
        visualCommand(QStringLiteral("Indent"));
}

void TFEditorHTML::AOutdentExecute()
{
    if (!codeMode())
        visualCommand(QStringLiteral("Outdent"));
}

void TFEditorHTML::AJustifyLeftExecute()
{
    codeMode() ? codeWrap(JustifyWrap(QStringLiteral("left"))) : visualCommand(QStringLiteral("JustifyLeft"));
}

void TFEditorHTML::AJustifyCenterExecute()
{
    codeMode() ? codeWrap(JustifyWrap(QStringLiteral("center"))) : visualCommand(QStringLiteral("JustifyCenter"));
}

void TFEditorHTML::AJustifyRightExecute()
{
    codeMode() ? codeWrap(JustifyWrap(QStringLiteral("right"))) : visualCommand(QStringLiteral("JustifyRight"));
}

// In code mode a new list is inserted before the selection; the selected text is not turned into
// list items.
void TFEditorHTML::AInsertOrderedListExecute()
{
    codeMode() ? codeInsert(ListMarkup(true, memoLineEnd())) : visualCommand(QStringLiteral("InsertOrderedList"));
}

void TFEditorHTML::AInsertUnorderedListExecute()
{
    codeMode() ? codeInsert(ListMarkup(false, memoLineEnd())) : visualCommand(QStringLiteral("InsertUnorderedList"));
}

// There are three ways to the link: code mode wraps the memo's selection, a selected control is
// rewritten with the link around it, and selected text is linked by the engine and then given its
// attributes.
void TFEditorHTML::ALinkExecute()
{
    // Tested before the dialog opens, so the user is not asked for values that could not be
    // applied. Code mode needs only a text that may be edited.
    if (ReadOnly || (!codeMode() && !visualReady()))
        return;
    TFEditorHTMLLink *d = dialog(FEditorHTMLLink, this);
    if (!confirmed(d))
        return;
    const QString opening = LinkOpeningTag(d->href(), d->target(), d->title(), d->name());
    if (codeMode()) {
        codeWrap({opening, QStringLiteral("</a>")});
        return;
    }
    const QString type = m_bridge->selectionType();
    if (type == QLatin1String("Control")) {
        const HtmlElement control = m_bridge->controlElement();
        // Writing the outer HTML replaces the control by a new element, so the old handle is of no
        // further use and the body is made current instead.
        m_bridge->setOuterHtml(control, opening + m_bridge->outerHtml(control) + QStringLiteral("</a>"));
        SelectElement(m_bridge->body());
        return;
    }
    // A link needs text to hold: the engine would link a bare caret with text of its own.
    const QList<HtmlElement> links =
        type == QLatin1String("Text") ? m_bridge->createLinks(linkMarker()) : QList<HtmlElement>();
    if (links.isEmpty()) {
        showSelectError();
        return;
    }
    // One selection can yield several links, and each gets the full set of values. The marker
    // address is replaced here; with an empty href the attribute is removed, so the marker does
    // not remain either way.
    for (const HtmlElement &link : links) {
        SetElementAttribute(link, QStringLiteral("href"), false, d->href());
        SetElementAttribute(link, QStringLiteral("target"), false, d->target());
        SetElementAttribute(link, QStringLiteral("title"), false, d->title());
        SetElementAttribute(link, QStringLiteral("name"), false, d->name());
    }
    SelectElement(links.first());
    scheduleCommandState();
}

// Fills the shared image dialog completely for each run, because it outlives the opening and would
// otherwise show another row's files. The two callbacks let it reload the list and add a file
// through this editor. On cancel, items keeps its former content.
bool TFEditorHTML::runImageDialog(QStringList &items)
{
    TFEditorHTMLImage *d = dialog(FEditorHTMLImage, this);
    d->ElementMode = !PageMode;
    d->ShopFolder = shopFolder();
    d->UserId = UserId;
    d->ElementId = ElementId;
    d->FilesTable = FilesTable;
    d->LoadFiles = [this]() { return LoadElementFiles(); };
    d->AddFile = [this]() { return AddElementFile(); };
    d->setItems(LoadElementFiles());
    if (!confirmed(d))
        return false;
    items = d->checkedItems();
    return true;
}

void TFEditorHTML::ALinkFileExecute()
{
    if (ReadOnly || (!codeMode() && !visualReady()))
        return;
    QStringList items;
    if (!runImageDialog(items))
        return;
    for (QString path : items) {
        if (codeMode()) {
            // In code mode the memo holds the template's own text, so the base path is written as
            // its placeholder: with a base path of "a/b/", the file "a/b/c.png" becomes
            // "{PATH}c.png". An empty base path gives nothing to search for.
            if (PageMode && !BasePath.isEmpty())
                path = ReplaceAll(path, BasePath, QStringLiteral("{PATH}"));
            codeWrap(FileLinkWrap(path));
            continue;
        }
        const QString type = m_bridge->selectionType();
        if (type == QLatin1String("Control")) {
            const HtmlElement control = m_bridge->controlElement();
            const MarkupWrap wrap = FileLinkWrap(path);
            m_bridge->setOuterHtml(control, wrap.opening + m_bridge->outerHtml(control) + wrap.closing);
            SelectElement(m_bridge->body());
            continue;
        }
        const QList<HtmlElement> links =
            type == QLatin1String("Text") ? m_bridge->createLinks(linkMarker()) : QList<HtmlElement>();
        // Ends the whole command, not just this file; links already made for earlier files stay.
        if (links.isEmpty()) {
            showSelectError();
            return;
        }
        for (const HtmlElement &link : links) {
            SetElementAttribute(link, QStringLiteral("href"), false, path);
            SetElementAttribute(link, QStringLiteral("target"), false, QStringLiteral("_blank"));
        }
        SelectElement(links.first());
    }
    scheduleCommandState();
}

// In code mode the dialog's choices are read back and written as a span around the selection. In
// visual mode the dialog works on a real element, so nothing is left to apply here when it is
// confirmed.
void TFEditorHTML::AStyleSetExecute()
{
    if (ReadOnly || (!codeMode() && !visualReady()))
        return;
    TFEditorHTMLStyleFast *d = dialog(FEditorHTMLStyleFast, this);
    d->Document = m_bridge;
    if (codeMode()) {
        d->Element = {};
        if (confirmed(d))
            codeWrap(StyleSpanWrap(QuickStyleText(d->font(), d->size(), d->color(), d->bgcolor())));
        TimerCodeEdit->start();
        return;
    }
    // The span has to exist before the dialog opens, as the dialog needs an element to style. A
    // cancel takes it out again below.
    if (!m_bridge->wrapSelection(QStringLiteral("span"))) {
        showSelectError();
        return;
    }
    const HtmlElement span = takeMarkedElement();
    if (span.isNull())
        return;
    d->Element = span;
    const bool ok = confirmed(d);
    // The dialog is kept for later runs, so it must not hold on to an element of this document.
    d->Element = {};
    if (ok) {
        SelectElementText(span);
    } else {
        // The parent is read before the removal, since the span has no place in the document
        // afterwards. Passing false removes only the tag and keeps its content.
        const HtmlElement parent = m_bridge->parentElement(span);
        m_bridge->removeNode(span, false);
        SelectElement(parent);
    }
    scheduleCommandState();
}

// A selected control receives the class itself, while selected text is first wrapped in a new
// element of the given tag. That difference decides how a cancel is undone: the control gets its
// former class back, the wrapper is removed.
void TFEditorHTML::ApplyClassTag(const QString &tag)
{
    if (ReadOnly || (!codeMode() && !visualReady()))
        return;
    TFEditorHTMLStyle *d = dialog(FEditorHTMLStyle, this);
    d->Document = m_bridge;
    if (codeMode()) {
        d->Element = {};
        if (confirmed(d))
            codeWrap(ClassWrap(tag, d->ChosenClass));
        return;
    }
    HtmlElement element;
    QVariant formerClass;
    const bool control = m_bridge->selectionType() == QLatin1String("Control");
    if (control) {
        element = m_bridge->controlElement();
        // Only a control can have had a class before the dialog; a wrapper made here is new.
        formerClass = m_bridge->attribute(element, QStringLiteral("class"));
    } else {
        if (!m_bridge->wrapSelection(tag.toLower())) {
            showSelectError();
            return;
        }
        element = takeMarkedElement();
    }
    if (element.isNull())
        return;
    d->Element = element;
    const bool ok = confirmed(d);
    d->Element = {};
    if (ok) {
        control ? SelectElement(element) : SelectElementText(element);
    } else if (control) {
        // An empty former value removes the attribute again, so no empty class is left behind.
        SetElementAttribute(element, QStringLiteral("class"), false, formerClass);
        SelectElement(element);
    } else {
        const HtmlElement parent = m_bridge->parentElement(element);
        m_bridge->removeNode(element, false);
        SelectElement(parent);
    }
    scheduleCommandState();
}

// Removes span tags, not class attributes: a class on another kind of element stays. The first
// case that applies wins: the selected element is a span, or it contains spans, or its parent is
// one. The text inside the spans is kept.
void TFEditorHTML::AClassRemoveExecute()
{
    if (!visualReady())
        return;
    const HtmlElement element = selectedElement();
    if (element.isNull())
        return;
    const auto isSpan = [this](const HtmlElement &e) {
        return m_bridge->tagName(e).compare(QLatin1String("SPAN"), Qt::CaseInsensitive) == 0;
    };
    if (isSpan(element)) {
        m_bridge->removeNode(element, false);
    } else if (const QList<HtmlElement> spans = m_bridge->elementsByTag(QStringLiteral("span"), element);
               !spans.isEmpty()) {
        // Taking out an outer span leaves the inner ones in the document, so the handles collected
        // before the loop stay usable for nested spans.
        for (const HtmlElement &span : spans)
            m_bridge->removeNode(span, false);
    } else if (const HtmlElement parent = m_bridge->parentElement(element); isSpan(parent)) {
        m_bridge->removeNode(parent, false);
    }
    // The element selected before may be one of those just removed; the body is there in every
    // case.
    SelectElement(m_bridge->body());
    scheduleCommandState();
}

// The quick style is put on a span too, so removing the spans takes off both.
void TFEditorHTML::AStyleRemoveExecute()
{
    AClassRemoveExecute();
}

// With a whole H2 selected, the tag H3 turns it into an H3; with one word of it selected, the word
// is wrapped inside the H2. Code mode needs no test for read-only here, as codeWrap makes it.
void TFEditorHTML::ApplyFormatBlock(const QString &tag)
{
    if (codeMode()) {
        codeWrap(TagWrap(tag));
        return;
    }
    if (!visualReady())
        return;
    // A whole element selected takes the tag itself; part of one is wrapped.
    if (const HtmlElement whole = m_bridge->wholeSelectedElement(); !whole.isNull()) {
        m_bridge->replaceTag(whole, tag.toLower());
    } else if (m_bridge->selectionType() == QLatin1String("Text")) {
        if (!m_bridge->wrapSelection(tag.toLower())) {
            showSelectError();
            return;
        }
    } else {
        // Neither a whole element nor text, for instance a bare caret: there is nothing to give
        // the tag to.
        return;
    }
    // Both ways above leave the temporary id on the new element, so one lookup serves them and
    // also clears the id.
    const HtmlElement marked = takeMarkedElement();
    if (!marked.isNull())
        SelectElementText(marked);
    scheduleCommandState();
}

// Works on the current element, which the user may have chosen in the path strip, not on the
// browser's selection. The parent is read first because it becomes current once the element is
// gone.
void TFEditorHTML::ARemoveTagExecute()
{
    if (!visualReady() || CurrentElement.isNull())
        return;
    const HtmlElement parent = m_bridge->parentElement(CurrentElement);
    m_bridge->removeNode(CurrentElement, false);
    SelectElement(parent);
}

void TFEditorHTML::ARemoveTagContentExecute()
{
    if (!visualReady() || CurrentElement.isNull())
        return;
    const HtmlElement parent = m_bridge->parentElement(CurrentElement);
    // Passing true takes the content out along with the tag.
    m_bridge->removeNode(CurrentElement, true);
    SelectElement(parent);
}

void TFEditorHTML::AImageInsertExecute()
{
    if (ReadOnly || (!codeMode() && !visualReady()))
        return;
    QStringList items;
    if (!runImageDialog(items))
        return;
    for (QString path : items) {
        if (codeMode()) {
            // The same placeholder rule as for file links: only the text in the memo is written
            // with it.
            if (PageMode && !BasePath.isEmpty())
                path = ReplaceAll(path, BasePath, QStringLiteral("{PATH}"));
            codeInsert(ImageMarkup(path));
        } else {
            m_bridge->pasteHtml(ImageMarkup(path));
            // The paste returns no handle to the new picture, so the element that now holds the
            // selection is made current.
            SelectElement(m_bridge->selectionParentElement());
        }
    }
    scheduleCommandState();
}

void TFEditorHTML::AImageControlExecute()
{
    // A page has no row whose files the window could show.
    if (PageMode)
        return;
    ShowFilesControl(FilesTable, ElementId, UserId);
}

void TFEditorHTML::ATableInsertExecute()
{
    if (ReadOnly || (!codeMode() && !visualReady()))
        return;
    TFEditorHTMLTable *d = dialog(FEditorHTMLTable, this);
    if (!confirmed(d))
        return;
    // The limits of the cell grid also bound the new table, so that the cell commands can lay it
    // out later.
    const QString table = TableMarkup(d->values(), memoLineEnd(), CellGrid::MaxRows, CellGrid::MaxCols);
    if (codeMode()) {
        codeInsert(table);
        return;
    }
    m_bridge->pasteHtml(table);
    SelectElement(m_bridge->selectionParentElement());
    scheduleCommandState();
}

void TFEditorHTML::ATableVisualExecute()
{
    // The outlines are rules of the editor's own sheet, which never reaches the text handed back.
    if (codeMode() || !m_designShown)
        return;
    // The check mark already shows the wanted state: checked adds the outlines, unchecked takes
    // them away.
    if (action(QStringLiteral("ATableVisual"))->isChecked()) {
        const QStringList selectors = {QStringLiteral("TABLE"), QStringLiteral("TD"), QStringLiteral("IFRAME")};
        // The rules take the places 0, 1 and 2 at the head of the sheet, where the other branch
        // expects them.
        for (int i = 0; i < selectors.size(); ++i)
            m_bridge->sheetInsertRule(
                OutlineSheet,
                selectors[i] + QStringLiteral(" { ") + QString::fromLatin1(kOutlineStyle) + QStringLiteral(" }"), i);
    } else {
        // Always place 0, because the remaining rules move up after each deletion. The count must
        // match the number of selectors above.
        for (int i = 0; i < 3; ++i)
            m_bridge->sheetDeleteRule(OutlineSheet, 0);
    }
}

void TFEditorHTML::DBEStyleLineEditButtons0Click()
{
    if (!visualReady() || CurrentElement.isNull())
        return;
    // Held in a local so that the dialog, the undo and the final inspection all concern the same
    // element, whatever becomes current meanwhile.
    const HtmlElement element = CurrentElement;
    // The attribute as written, not the engine's reading of it, so that a cancel can put back
    // exactly what was there. The dialog changes the element while it is open.
    const QVariant former = m_bridge->attribute(element, QStringLiteral("style"));
    TFEditorHTMLStyleEdit *d = dialog(FEditorHTMLStyleEdit, this);
    d->Document = m_bridge;
    d->Element = element;
    d->LoadFiles = [this]() { return LoadElementFiles(); };
    d->PickFile = [this]() { return AddElementFile(); };
    const bool ok = confirmed(d);
    d->Element = {};
    if (ok)
        ui->DBEStyleLine->setText(m_bridge->styleText(element));
    else
        putBackStyle(element, former);
    // Inspecting is enough: the element keeps its place in the document, so the path strip can
    // stay as it is.
    InspectElement(element);
}

// The former class comes from the inspector's field. A cancel restores both the field and the
// attribute, and an empty field removes the attribute.
void TFEditorHTML::DBEClassEditButtons0Click()
{
    if (!visualReady() || CurrentElement.isNull())
        return;
    const HtmlElement element = CurrentElement;
    const QString former = ui->DBEClass->text();
    TFEditorHTMLStyle *d = dialog(FEditorHTMLStyle, this);
    d->Document = m_bridge;
    d->Element = element;
    const bool ok = confirmed(d);
    d->Element = {};
    if (ok) {
        ui->DBEClass->setText(d->ChosenClass);
    } else {
        ui->DBEClass->setText(former);
        SetElementAttribute(element, QStringLiteral("class"), false, former);
    }
    InspectElement(element);
}

void TFEditorHTML::EWBKeyUp()
{
    if (!visualReady())
        return;
    // Every key starts the wait anew, so the path and the inspector are rebuilt once typing pauses
    // and not at each letter.
    TimerHTMLKey->stop();
    TimerHTMLKey->start();
}

void TFEditorHTML::TimerHTMLKeyTimer()
{
    // Stopped by hand so that one pause gives one update. The mode is tested again because it may
    // have changed since the last key.
    TimerHTMLKey->stop();
    if (visualReady())
        SelectElement(selectedElement());
}

void TFEditorHTML::SetElementAttribute(const HtmlElement &element, const QString &name, bool numeric,
                                       const QVariant &value)
{
    // There is a third outcome besides the two handled here, in which the attribute stays as it
    // is. For a numeric attribute "12" is set, an empty value removes it, and "abc" changes
    // nothing.
    const AttributeChange change = AttributeChangeFor(numeric, value);
    if (change.kind == AttributeChange::Remove)
        m_bridge->removeAttribute(element, name);
    else if (change.kind == AttributeChange::Set)
        m_bridge->setAttribute(element, name, change.value);
}
