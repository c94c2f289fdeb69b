#pragma once

#include "content/markup/CellGrid.h"
#include "content/markup/CellOperations.h"
#include "content/markup/EditorMarkup.h"
#include "platform/browser/HtmlElement.h"
#include "shell/TFToolDialog.h"

#include <QPoint>
#include <QStringList>

#include <memory>

class EmbeddedBrowser;
class HtmlDocumentBridge;
class QAction;
class PictureComboBox;
class QMenu;
class QTimer;
class SyntaxEditor;

namespace Ui {
class TFEditorHTML;
}

// What a page-mode opening hands the editor: the site scripts window edits a whole page or a fragment of a
// template with the template's base address, pictures and style sheets.
struct HtmlPageOpening
{
    QString text;
    QString basePath;
    bool bodyOnly = false;
    QStringList imageUrls;
    QStringList styleSheetUrls;
    // The description of the page's module, shown in the editor's caption.
    QString unitInfo;
};

// The HTML editor: one modal window, reused by every opening, that edits one piece of HTML in a browser in
// design mode (visual mode) or in a syntax memo with a preview below it (code mode) and hands it back.
// Every operation on the shown document goes through its document bridge.
class TFEditorHTML : public TFToolDialog
{
    Q_OBJECT
public:
    explicit TFEditorHTML(QWidget *parent = nullptr);
    ~TFEditorHTML() override;

    // Which property group the inspector's delayed apply concerns.
    quint8 PendingEdit = 0;
    // The editor's own sheet in the shown document, made at every switch to visual mode (the table outlines).
    HtmlElement OutlineSheet;
    // Element mode: the local file of the site's style sheet the text is shown with.
    QString ElementStyleSheet;
    bool PageMode = false;
    // The lines of the code-mode preview; kept only while the window shows.
    QStringList PreviewLines;
    HtmlElement PathElement;
    HtmlElement CurrentElement;
    // The inputs of one opening; every opening sets them anew and its close clears them again.
    int UserId = 0;
    int ElementId = 0;
    QString FilesTable;
    QString BasePath;
    bool BodyOnly = false;
    bool StartVisual = true;
    bool ReadOnly = false;
    QStringList ImageURLs;
    QStringList StyleSheetURLs;
    QString UnitInfo;
    // The text handed in; after the window has closed, the text handed back.
    QString HTMLText;

    // The layout of the inspected cell's table, the cell's slot, the neighbours a merge takes in and the
    // table; filled at every inspection of a cell.
    CellGrid Cells;
    int CurRow = 0;
    int CurCol = 0;
    HtmlElement CellLeft;
    HtmlElement CellRight;
    HtmlElement CellTop;
    HtmlElement CellBottom;
    HtmlElement GridTable;

    // Element mode: the text of a row's field, with the row's files table, id and the check-out's user id.
    void beginElementOpening(const QString &text, const QString &filesTable, int userId, int elementId, bool readOnly,
                             bool startVisual);
    // Page mode: a template's page.
    void beginPageOpening(const HtmlPageOpening &page);
    // Places the window with its top left corner at a screen point, reaching the right and bottom edges of
    // the work area.
    void placeAt(const QPoint &topLeft);
    // Places the window's frame on a rectangle of the screen.
    void placeFrame(const QRect &frame);

    // 0: visual mode, 1: code mode; any other value does nothing.
    void SwitchEditMode(int mode);
    // The shown document as the HTML to hand back (the text as it came while nothing was changed).
    QString GetDocumentHTML();
    QString MakeRelativeURL(const QString &address) const;
    bool codeMode() const;

    // Makes an element current: the path strip is built from it and the inspector shows it.
    void SelectElement(const HtmlElement &element);
    // Shows an element in the inspector, the path strip as it is.
    void InspectElement(const HtmlElement &element);
    // Selects the element's whole text and makes it current.
    void SelectElementText(const HtmlElement &element);
    // Remembers which group of inspector fields to write and writes it 500 ms after the last change.
    void ScheduleElementApply(int kind);
    // The pictures offered for the edited element: the page's pictures in page mode, else the row's
    // files as paths relative to the shop folder.
    QStringList LoadElementFiles();
    // A file of the disk added to the row's files (kind "kDescr"); its stored path goes into the combo
    // box and is written as a typed value would be.
    void PickElementFile(PictureComboBox *combo);
    // A file of the disk added to the row's files; its stored path, or nothing.
    QString AddElementFile();
    // Sets an attribute, or removes it for an empty value; a numeric one only as a whole number of at
    // least 0 (any other text leaves it as it is).
    void SetElementAttribute(const HtmlElement &element, const QString &name, bool numeric, const QVariant &value);

    // The formatting, link, style, picture and table commands.
    void ABoldExecute();
    void AItalicExecute();
    void AUnderlineExecute();
    void AIndentExecute();
    void AOutdentExecute();
    void AJustifyLeftExecute();
    void AJustifyCenterExecute();
    void AJustifyRightExecute();
    void AInsertOrderedListExecute();
    void AInsertUnorderedListExecute();
    void ALinkExecute();
    void ALinkFileExecute();
    void AStyleSetExecute();
    void AClassRemoveExecute();
    void AStyleRemoveExecute();
    void ApplyClassTag(const QString &tag);
    void ApplyFormatBlock(const QString &tag);
    void ARemoveTagExecute();
    void ARemoveTagContentExecute();
    void AImageInsertExecute();
    void AImageControlExecute();
    void ATableInsertExecute();
    void ATableVisualExecute();
    void DBEStyleLineEditButtons0Click();
    void DBEClassEditButtons0Click();
    void EWBKeyUp();
    void TimerHTMLKeyTimer();
    // The inspector.
    void EditDesignerPostEditorNotify(const QPoint &position);
    void TCPathChange(int index);
    void TimerHTMLEditTimer();
    void VLEEventsSetEditText();
    // The cell operations.
    void RunCellOperation(CellOperation operation);

    // The handlers.
    void FormShow();
    // False keeps the window open (the user cancelled the close question).
    bool FormCloseQuery();
    void FormClose();
    void ASaveExecute();
    void ACodeEditorExecute();
    void TimerCodeEditTimer();
    void SyntaxMemoChange();
    void SyntaxMemoCaretPosChanged();
    void SyntaxMemoSelectionChanged();
    void EWBCommandStateChange();
    void ACopyExecute();
    void ACutExecute();
    void APasteHTMLExecute();
    void APasteTextExecute();

    SyntaxEditor *memo() const;
    EmbeddedBrowser *browser() const;
    HtmlDocumentBridge *bridge() const { return m_bridge; }
    QAction *action(const QString &name) const;
    QMenu *menu(const QString &name) const;
    QTimer *TimerCodeEdit = nullptr;
    QTimer *TimerHTMLKey = nullptr;
    QTimer *TimerHTMLEdit = nullptr;

    // The preview file in the shop folder.
    QString previewFile() const;
    QString shopFolder() const;

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // Code mode: the wrap around the memo's selection, or a text at its start; the preview follows.
    void codeWrap(const MarkupWrap &wrap);
    void codeInsert(const QString &text);
    // Visual mode: the engine's command on the selection, then its element is made current.
    void visualCommand(const QString &command);
    // The element the selection stands in: for a control selection the control, else the element
    // holding the selection.
    HtmlElement selectedElement();
    // Finds the element just marked with the temporary id and takes the id off again.
    HtmlElement takeMarkedElement();
    void showSelectError();
    // Visual mode with a document the user may edit.
    bool visualReady() const;
    // The line end the memo writes.
    QString memoLineEnd() const;
    // The picture dialog for the row's files or the page's pictures; false unless the user confirms.
    bool runImageDialog(QStringList &items);
    // An address of the document as it goes back: a local file relative to the shop folder.
    QString relativeAddress(const QVariant &written, const QString &resolved) const;
    void buildInspector();
    // No element current: the panel hidden, the path empty, the tag and cell commands off.
    void resetInspector();
    void fillInspector(const HtmlElement &element, const QString &tag);
    void fillCellState(const HtmlElement &cell);
    void setCellActions(bool enabled);
    void writeEditKind(int kind);
    void refreshSpanFields();
    void flashElement(const HtmlElement &element);
    // The style attribute as it was written (attribute()), or none when it was null.
    void putBackStyle(const HtmlElement &element, const QVariant &written);
    void fitFrame();
    void buildMenus();
    void connectActions();
    // Enables and checks an action, unless its command is not built yet (it then stays disabled).
    void setActionState(QAction *action, bool enabled, int checked = -1);
    void setMemoText(const QString &text);
    // Writes the text to the preview file and loads it, with the style sheets of the opening.
    bool showInBrowser(const QString &text);
    void addOpeningStyleSheets();
    QString serializeDocument();
    QString previewText(const QString &text) const;
    void clearOpening();
    void scheduleCommandState();

    std::unique_ptr<Ui::TFEditorHTML> ui;
    HtmlDocumentBridge *m_bridge = nullptr;
    QTimer *m_stateTimer = nullptr;
    bool m_pageOpening = false;
    // The text shown at the last switch to visual mode and the document's serialisation right after it:
    // while the document serialises the same, nothing was edited and the text goes back as it came.
    QString m_visualSource;
    QString m_visualBaseline;
    // The browser shows the design-mode document (visual mode), not a preview.
    bool m_designShown = false;
    bool m_placing = false;
    bool m_switching = false;
    QRect m_frame;
    // The caption of the language set, before a page's description is added to it.
    QString m_caption;
};

extern TFEditorHTML *FEditorHTML;

// Element mode: opens the editor at origin moved down by offset on a text and returns the saved text, or the
// text handed in when nothing was saved. A read-only opening shows the text and always returns it unchanged.
QString EditHTMLText(const QPoint &origin, int offset, const QString &text, const QString &filesTable, int userId,
                     int elementId, bool readOnly, bool startVisual);
// Page mode: opens the editor over a window, 50 pixels below its top, on a template's page; returns the text
// to keep (the page's own text when nothing was saved).
QString EditHTMLPage(QWidget *over, const HtmlPageOpening &page);
