#pragma once

#include "platform/browser/HtmlElement.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QStringList>
#include <QVariant>

class EmbeddedBrowser;

// The editing engine over the embedded browser: a script of ours, injected into every document the
// browser loads in a script world of its own (the page's scripts neither see it nor run), through which
// every operation on the document goes. Each call waits for its answer, processing no user input
// meanwhile, at most callTimeout() ms; a call that names a dead handle, fails in the document or gets no
// answer in time returns nothing (a null value, a null handle, false).
class HtmlDocumentBridge : public QObject
{
    Q_OBJECT
public:
    // The script world of the bridge.
    static constexpr quint32 WorldId = 11;

    explicit HtmlDocumentBridge(EmbeddedBrowser *browser, QObject *parent = nullptr);
    ~HtmlDocumentBridge() override;

    EmbeddedBrowser *browser() const { return m_browser; }
    void setCallTimeout(int ms) { m_timeoutMs = ms; }
    int callTimeout() const { return m_timeoutMs; }

    // The shown document has the bridge (a loaded document always has).
    bool isAttached();
    // The id of the shown document, as its handles carry it.
    QString documentId() const { return m_document; }

    // The document.
    bool designMode();
    bool setDesignMode(bool on);
    HtmlElement body();
    HtmlElement documentElement();
    HtmlElement elementById(const QString &id);
    // The element at a point of the browser view.
    HtmlElement elementFromPoint(const QPoint &viewPosition);
    // Elements by tag name ("*" for all) below root, or in the whole document.
    QList<HtmlElement> elementsByTag(const QString &tag, const HtmlElement &root = {});
    // The pictures, and the links with an address, below root or in the whole document.
    QList<HtmlElement> images(const HtmlElement &root = {});
    QList<HtmlElement> links(const HtmlElement &root = {});
    QList<HtmlElement> children(const HtmlElement &element);
    // A style sheet of the editor's own at that place among the document's sheets: an empty address
    // makes an inline sheet to put rules into. It carries the editor's mark.
    HtmlElement createStyleSheet(const QString &url, int index);
    // Sheets of createStyleSheet still loading.
    int pendingStyleSheets();
    // A deep copy of the document element, outside the document; removeEditorMarks drops the editor's
    // own sheets and the temporary selection id from it.
    HtmlElement cloneDocument();
    bool removeEditorMarks(const HtmlElement &root);

    // Elements.
    QString tagName(const HtmlElement &element);
    HtmlElement parentElement(const HtmlElement &element);
    QString innerHtml(const HtmlElement &element);
    bool setInnerHtml(const HtmlElement &element, const QString &html);
    QString outerHtml(const HtmlElement &element);
    bool setOuterHtml(const HtmlElement &element, const QString &html);
    // Takes the element out; without its content the content stays in its place.
    bool removeNode(const HtmlElement &element, bool withContent);
    // An attribute's text; a null QVariant when the element has none.
    QVariant attribute(const HtmlElement &element, const QString &name);
    bool setAttribute(const HtmlElement &element, const QString &name, const QVariant &value);
    bool removeAttribute(const HtmlElement &element, const QString &name);
    // A DOM property (className, src as the engine resolves it, rowSpan ...).
    QVariant domProperty(const HtmlElement &element, const QString &name);
    bool setDomProperty(const HtmlElement &element, const QString &name, const QVariant &value);
    // The same for many elements in one call; a null value removes the attribute.
    QVariantList attributes(const QList<HtmlElement> &elements, const QString &name);
    bool setAttributes(const QList<HtmlElement> &elements, const QString &name, const QVariantList &values);
    QVariantList domProperties(const QList<HtmlElement> &elements, const QString &name);
    bool setDomProperties(const QList<HtmlElement> &elements, const QString &name, const QVariantList &values);
    // The inline style as text, and one of its properties by CSS name ("font-family"); an empty value
    // removes the property.
    QString styleText(const HtmlElement &element);
    bool setStyleText(const HtmlElement &element, const QString &text);
    QString styleProperty(const HtmlElement &element, const QString &name);
    bool setStyleProperty(const HtmlElement &element, const QString &name, const QString &value);
    // A property of the style the element is shown with, all sheets applied ("rgb(1, 2, 3)").
    QString computedStyle(const HtmlElement &element, const QString &name);

    // The selection and the engine's editing commands.
    // "None" (a caret or nothing), "Text", or "Control" (an object such as a picture selected whole).
    QString selectionType();
    // The element holding the whole selection; for a control selection the object itself.
    HtmlElement selectionParentElement();
    HtmlElement controlElement();
    QString selectionHtml();
    bool selectElementText(const HtmlElement &element);
    // Runs an engine command ("Bold", "Copy", "CreateLink" ...) on the selection, without a dialog.
    bool execCommand(const QString &command, const QVariant &value = {});
    // Puts HTML, or plain text, in place of the selection (HTML at the body's end when nothing in the
    // body is selected).
    bool pasteHtml(const QString &html);
    bool insertText(const QString &text);
    bool queryCommandEnabled(const QString &command);
    bool queryCommandState(const QString &command);
    struct CommandState
    {
        bool enabled = false;
        bool checked = false;
    };
    // The states of many commands in one call, with the selection's type.
    QHash<QString, CommandState> commandStates(const QStringList &commands, QString *selectionType = nullptr);

    // The editor's commands on the selection and the document.
    // Moves the selected content into a new element of the tag, marked with the temporary id and selected;
    // false when nothing is selected.
    bool wrapSelection(const QString &tag);
    // The outermost element whose whole text is what is selected; null when the selection is part of one.
    HtmlElement wholeSelectedElement();
    // A new element of the tag, marked with the temporary id, takes the element's place and its content.
    HtmlElement replaceTag(const HtmlElement &element, const QString &tag);
    // Links the selection to the address (one no link has yet) and hands back the links made.
    QList<HtmlElement> createLinks(const QString &marker);
    struct Ancestor
    {
        HtmlElement element;
        QString tag;
        QString className;
    };
    // The element and its ancestors, innermost first, up to the body, which is left out.
    QList<Ancestor> ancestors(const HtmlElement &element);
    // Several attributes of one element (a null QVariant for one it has not).
    QVariantList attributeValues(const HtmlElement &element, const QStringList &names);
    // Several inline style properties by CSS name.
    QStringList styleProperties(const HtmlElement &element, const QStringList &names);
    // Inline style properties by CSS name in one call; an empty value removes the property.
    bool setStyleProperties(const HtmlElement &element, const QList<QPair<QString, QString>> &properties);
    struct SheetSource
    {
        QString url;  // a linked sheet's address as the engine resolved it
        QString text; // a style element's text
    };
    // The document's style sheets in their order.
    QList<SheetSource> styleSheetSources();
    // The entries of a help contents page (OBJECT elements of the body): the values of each object's first and
    // last children whose NAME attribute is "Name" and "Local", in any letters.
    struct ContentsEntry
    {
        QString name;
        QString local;
    };
    QList<ContentsEntry> contentsEntries();
    // The rules of a style element's sheet.
    bool sheetInsertRule(const HtmlElement &styleElement, const QString &rule, int index);
    bool sheetDeleteRule(const HtmlElement &styleElement, int index);

    // Tables: the rows with their cells, and the cells' spans.
    struct TableCell
    {
        HtmlElement cell;
        int rowSpan = 1;
        int colSpan = 1;
    };
    QList<QList<TableCell>> tableLayout(const HtmlElement &table);
    HtmlElement insertTableRow(const HtmlElement &table, int index);
    HtmlElement insertTableCell(const HtmlElement &table, int rowIndex, int index, int rowSpan, int colSpan);
    bool deleteTableCell(const HtmlElement &table, int rowIndex, int index);

    // One operation of the document script, for operations the typed calls above do not cover. A handle's
    // document goes in document, so a dead handle is refused; empty means the shown document.
    QVariant call(const QString &operation, const QVariantList &arguments, const QString &document = {});

private:
    HtmlElement handleOf(const QVariant &number) const;
    QList<HtmlElement> handlesOf(const QVariant &numbers) const;
    static QVariantList numbersOf(const QList<HtmlElement> &elements);
    static QString documentOf(const QList<HtmlElement> &elements);

    QPointer<EmbeddedBrowser> m_browser;
    QString m_document;
    int m_timeoutMs = 5000;
};
