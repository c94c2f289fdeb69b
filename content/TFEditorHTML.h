#pragma once

#include "platform/browser/HtmlElement.h"
#include "shell/TFToolDialog.h"

#include <QPoint>
#include <QStringList>

#include <memory>

class EmbeddedBrowser;
class HtmlDocumentBridge;
class QAction;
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
    // The text handed in; after the window has closed, the text handed back.
    QString HTMLText;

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

    // Makes an element current (the path and the inspector follow it once they are built).
    void SelectElement(const HtmlElement &element);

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
};

extern TFEditorHTML *FEditorHTML;

// Element mode: opens the editor at origin moved down by offset on a text and returns the saved text, or the
// text handed in when nothing was saved. A read-only opening shows the text and always returns it unchanged.
QString EditHTMLText(const QPoint &origin, int offset, const QString &text, const QString &filesTable, int userId,
                     int elementId, bool readOnly, bool startVisual);
// Page mode: opens the editor over a window, 50 pixels below its top, on a template's page; returns the text
// to keep (the page's own text when nothing was saved).
QString EditHTMLPage(QWidget *over, const HtmlPageOpening &page);
