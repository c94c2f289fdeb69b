/*
 * Edits a piece of HTML in a modal window, either as code in a syntax editor with a delayed
 * preview in the embedded browser, or directly in that browser's design mode. EditHTMLText and
 * EditHTMLPage share one window: they place it, store the opening's data through
 * beginElementOpening or beginPageOpening, then run it. Showing the window starts FormShow, which
 * fills it, and hiding it starts FormClose, which empties it. SwitchEditMode carries the text
 * between the two modes, with GetDocumentHTML turning the shown document back into text. The
 * result travels in HTMLText, which outlives the closing so that the caller can read it.
 */
#include "content/editor/TFEditorHTML.h"

#include "content/markup/EditorClipboard.h"
#include "content/editor/EditorDialog.h"
#include "content/markup/EditorHtmlText.h"
#include "content/markup/SiteStyleSheet.h"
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
#include "shell/MainGeometry.h"
#include "shell/MainServices.h"
#include "shell/ProgramIcons.h"
#include "shell/TextRoutines.h"

#include "ui_TFEditorHTML.h"

#include <QDir>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>

// Created by the first EditHTMLText or EditHTMLPage call and reused by later ones, so state left
// by one opening has to be reset before the next.
TFEditorHTML *FEditorHTML = nullptr;

namespace {

// The longest wait for a load or a style sheet.
constexpr int kBrowserWaitMs = 10000;

// The list is built on the first call and handed out by reference afterwards. "H1...H6" is a
// single entry here and is not expanded into six.
const QStringList &tagCompletion()
{
    static const QStringList tags = {
        QStringLiteral("A"),        QStringLiteral("ABBR"),     QStringLiteral("ACRONYM"), QStringLiteral("ADDRESS"),
        QStringLiteral("AREA"),     QStringLiteral("B"),        QStringLiteral("BASE"),    QStringLiteral("BASEFONT"),
        QStringLiteral("BDO"),      QStringLiteral("BGSOUND"),  QStringLiteral("BIG"),     QStringLiteral("BLOCKQUOTE"),
        QStringLiteral("BODY"),     QStringLiteral("BR"),       QStringLiteral("BUTTON"),  QStringLiteral("CAPTION"),
        QStringLiteral("CITE"),     QStringLiteral("CODE"),     QStringLiteral("COL"),     QStringLiteral("COLGROUP"),
        QStringLiteral("DD"),       QStringLiteral("DEL"),      QStringLiteral("DFN"),     QStringLiteral("DIV"),
        QStringLiteral("DL"),       QStringLiteral("DT"),       QStringLiteral("EM"),      QStringLiteral("EMBED"),
        QStringLiteral("FIELDSET"), QStringLiteral("FONT"),     QStringLiteral("FORM"),    QStringLiteral("FRAME"),
        QStringLiteral("FRAMESET"), QStringLiteral("H1...H6"),  QStringLiteral("HEAD"),    QStringLiteral("HR"),
        QStringLiteral("HTML"),     QStringLiteral("I"),        QStringLiteral("IFRAME"),  QStringLiteral("IMG"),
        QStringLiteral("INPUT"),    QStringLiteral("INS"),      QStringLiteral("KBD"),     QStringLiteral("LABEL"),
        QStringLiteral("LEGEND"),   QStringLiteral("LI"),       QStringLiteral("LINK"),    QStringLiteral("MAP"),
        QStringLiteral("MARQUEE"),  QStringLiteral("META"),     QStringLiteral("NOBR"),    QStringLiteral("NOEMBED"),
        QStringLiteral("NOFRAMES"), QStringLiteral("NOSCRIPT"), QStringLiteral("OBJECT"),  QStringLiteral("OL"),
        QStringLiteral("OPTGROUP"), QStringLiteral("OPTION"),   QStringLiteral("P"),       QStringLiteral("PARAM"),
        QStringLiteral("PRE"),      QStringLiteral("Q"),        QStringLiteral("SAMP"),    QStringLiteral("SCRIPT"),
        QStringLiteral("SELECT"),   QStringLiteral("SMALL"),    QStringLiteral("SPAN"),    QStringLiteral("STRIKE"),
        QStringLiteral("STRONG"),   QStringLiteral("STYLE"),    QStringLiteral("SUB"),     QStringLiteral("SUP"),
        QStringLiteral("TABLE"),    QStringLiteral("TBODY"),    QStringLiteral("TD"),      QStringLiteral("TEXTAREA"),
        QStringLiteral("TFOOT"),    QStringLiteral("TH"),       QStringLiteral("THEAD"),   QStringLiteral("TITLE"),
        QStringLiteral("TR"),       QStringLiteral("TT"),       QStringLiteral("UL"),      QStringLiteral("VAR"),
        QStringLiteral("XMP")};
    return tags;
}

// The engine commands whose state the tool bar shows in visual mode.
const QStringList &stateCommands()
{
    static const QStringList commands = {QStringLiteral("Copy"),
                                         QStringLiteral("Cut"),
                                         QStringLiteral("Paste"),
                                         QStringLiteral("Bold"),
                                         QStringLiteral("Italic"),
                                         QStringLiteral("Underline"),
                                         QStringLiteral("JustifyLeft"),
                                         QStringLiteral("JustifyCenter"),
                                         QStringLiteral("JustifyRight"),
                                         QStringLiteral("Indent"),
                                         QStringLiteral("Outdent"),
                                         QStringLiteral("InsertOrderedList"),
                                         QStringLiteral("InsertUnorderedList"),
                                         QStringLiteral("CreateLink")};
    return commands;
}

} // namespace

// The order of the steps matters: the direct child actions must exist before buildMenus and
// connectActions look them up by name, and titles and tool tips are read only after
// LoadLanguageSet has run.
TFEditorHTML::TFEditorHTML(QWidget *parent) : TFToolDialog(parent), ui(std::make_unique<Ui::TFEditorHTML>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setIconName(QStringLiteral("EditorHTML"));
    setSizeGripEnabled(false);

    memo()->useHtmlLexer();
    memo()->setCompletionWords(tagCompletion());
    browser()->setPageScripts(false);
    browser()->setNavigationLocked(true);
    browser()->setFramesAllowed(false);
    browser()->setClipboardCommands(true);
    browser()->setWindowShortcutsFirst(true);
    m_bridge = new HtmlDocumentBridge(browser(), this);
    ui->Splitter->setStretchFactor(0, 0);
    ui->Splitter->setStretchFactor(1, 1);
    ui->Splitter->setSizes({189, 400});
    ui->TCPath->setDrawBase(false);
    ui->TCPath->setExpanding(false);

    // Single-shot timers used as pauses: start() on a running QTimer begins the wait anew, so a
    // burst of typing leads to one preview refresh, 1500 ms after the last change. TimerHTMLEdit
    // gets no interval here.
    TimerCodeEdit = new QTimer(this);
    TimerCodeEdit->setObjectName(QStringLiteral("TimerCodeEdit"));
    TimerCodeEdit->setInterval(1500);
    TimerCodeEdit->setSingleShot(true);
    TimerHTMLKey = new QTimer(this);
    TimerHTMLKey->setObjectName(QStringLiteral("TimerHTMLKey"));
    TimerHTMLKey->setInterval(500);
    TimerHTMLKey->setSingleShot(true);
    TimerHTMLEdit = new QTimer(this);
    TimerHTMLEdit->setObjectName(QStringLiteral("TimerHTMLEdit"));
    TimerHTMLEdit->setSingleShot(true);
    m_stateTimer = new QTimer(this);
    m_stateTimer->setInterval(30);
    m_stateTimer->setSingleShot(true);

    // A shortcut works only through a widget the action has been added to, so each action is added
    // to the window itself, whether or not a tool bar carries it. The icon is found by the
    // action's object name, which must therefore match the icon's name.
    for (QAction *a : findChildren<QAction *>(Qt::FindDirectChildrenOnly)) {
        a->setIcon(ProgramIcons::icon(QStringLiteral("Editor/") + a->objectName()));
        addAction(a);
    }
    // The memo's own key commands give way to the window's shortcuts (Ctrl+D, Ctrl+L, Ctrl+T ...).
    memo()->giveKeysTo(findChildren<QAction *>(Qt::FindDirectChildrenOnly));
    buildMenus();
    buildInspector();
    connectActions();
    ui->POptions->hide();
    LoadLanguageSet(this, LangMessages, MainServices::language());
    // The plain title, read after the language set is loaded. beginPageOpening appends the unit's
    // text to it and clearOpening puts it back.
    m_caption = windowTitle();
    ui->DBCBSpanFont->addItems(LanguageLines(LangMessages, QStringLiteral("FontList")));
    ui->DBCBSpanSize->addItems(LanguageLines(LangMessages, QStringLiteral("SizeList")));
    // Needs the final texts, hence its place after LoadLanguageSet. An action with the text "Save"
    // and the shortcut Ctrl+S would get the tip "Save (Ctrl+S)"; actions without a shortcut keep
    // the tip they have.
    for (QAction *a : findChildren<QAction *>(Qt::FindDirectChildrenOnly)) {
        if (!a->shortcut().isEmpty())
            a->setToolTip(a->text() + QStringLiteral(" (") + a->shortcut().toString(QKeySequence::NativeText) +
                          QLatin1Char(')'));
    }
    resize(900, 640);
}

TFEditorHTML::~TFEditorHTML()
{
    // The dialogs are the editor's and go with it.
    FEditorHTMLTable = nullptr;
    FEditorHTMLLink = nullptr;
    FEditorHTMLStyle = nullptr;
    FEditorHTMLStyleFast = nullptr;
    FEditorHTMLStyleEdit = nullptr;
    FEditorHTMLImage = nullptr;
}

SyntaxEditor *TFEditorHTML::memo() const
{
    return ui->SyntaxMemo;
}

EmbeddedBrowser *TFEditorHTML::browser() const
{
    return ui->EWB;
}

// Gives null for an unknown name. setActionState accepts that, but connectActions and codeMode use
// the result directly, so the object names and the string literals in this class must stay in
// step.
QAction *TFEditorHTML::action(const QString &name) const
{
    return findChild<QAction *>(name, Qt::FindDirectChildrenOnly);
}

QMenu *TFEditorHTML::menu(const QString &name) const
{
    return findChild<QMenu *>(name, Qt::FindDirectChildrenOnly);
}

// Each menu becomes a named child of the window, which is how menu() finds it later. The actions
// are shared, not copied, so enabling or checking one shows in the tool bars and in every menu
// that holds it.
void TFEditorHTML::buildMenus()
{
    const auto makeMenu = [this](const char *name, std::initializer_list<const char *> items) {
        auto *m = new QMenu(this);
        m->setObjectName(QString::fromLatin1(name));
        for (const char *item : items) {
            // An empty string in the item list stands for a separator.
            if (!*item)
                m->addSeparator();
            else
                m->addAction(action(QString::fromLatin1(item)));
        }
        return m;
    };
    makeMenu("PMVisualBody", {"AStyleSet",
                              "AClassSetSpan",
                              "",
                              "AImageInsert",
                              "ATableInsert",
                              "ALink",
                              "ALinkFile",
                              "",
                              "ACut",
                              "ACopy",
                              "APasteHTML",
                              "APasteText",
                              "",
                              "ABold",
                              "AItalic",
                              "AUnderline",
                              "",
                              "AJustifyLeft",
                              "AJustifyCenter",
                              "AJustifyRight",
                              "",
                              "ARemoveTag",
                              "ARemoveTagContent"});
    makeMenu("PMVisualTD", {"ATDMergeTop", "ATDMergeBottom", "ATDMergeLeft", "ATDMergeRight", "", "ATDSplitVert",
                            "ATDSplitHoriz", "", "ATDInsertRow", "ATDInsertCol"});
    QMenu *classes = makeMenu("PMClassOper", {"AClassSetSpan", "AClassSetP", "AClassSetDiv", "AClassRemove"});
    QMenu *styles = makeMenu("PMStyleSet", {"AStyleSet", "AStyleRemove"});
    QMenu *formats = makeMenu("PMFormat", {"AFormatP", "AFormatH1", "AFormatH2", "AFormatH3", "AFormatH4", "AFormatH5",
                                           "AFormatH6", "AFormatSpan", "AFormatDiv"});
    QMenu *tags = makeMenu("PMTags", {"ARemoveTag", "ARemoveTagContent"});
    // The three carriers only open their drop-downs.
    for (const auto &[carrier, dropDown] :
         {std::pair{"AClassOper", classes}, std::pair{"AStyleOper", styles}, std::pair{"AFormat", formats}}) {
        QAction *a = action(QString::fromLatin1(carrier));
        a->setMenu(dropDown);
        // An action that has no tool button on ToolBar2 only gets its menu. With a button,
        // InstantPopup opens the menu on the press instead of triggering the action.
        if (auto *button = qobject_cast<QToolButton *>(ui->ToolBar2->widgetForAction(a)))
            button->setPopupMode(QToolButton::InstantPopup);
    }
    // The code editor shows the same menu as visual mode. That works because the handlers for
    // copy, cut and paste ask codeMode() and turn to the memo or to the browser accordingly.
    memo()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(memo(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { menu(QStringLiteral("PMVisualBody"))->popup(memo()->mapToGlobal(at)); });
    ui->TCPath->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui->TCPath, &QWidget::customContextMenuRequested, this,
            [this, tags](const QPoint &at) { tags->popup(ui->TCPath->mapToGlobal(at)); });
}

void TFEditorHTML::connectActions()
{
    connect(action(QStringLiteral("ASave")), &QAction::triggered, this, &TFEditorHTML::ASaveExecute);
    connect(action(QStringLiteral("ACodeEditor")), &QAction::triggered, this, &TFEditorHTML::ACodeEditorExecute);
    connect(action(QStringLiteral("ACopy")), &QAction::triggered, this, &TFEditorHTML::ACopyExecute);
    connect(action(QStringLiteral("ACut")), &QAction::triggered, this, &TFEditorHTML::ACutExecute);
    connect(action(QStringLiteral("APasteHTML")), &QAction::triggered, this, &TFEditorHTML::APasteHTMLExecute);
    connect(action(QStringLiteral("APasteText")), &QAction::triggered, this, &TFEditorHTML::APasteTextExecute);
    connect(TimerCodeEdit, &QTimer::timeout, this, &TFEditorHTML::TimerCodeEditTimer);
    connect(m_stateTimer, &QTimer::timeout, this, &TFEditorHTML::EWBCommandStateChange);
    connect(memo(), &QsciScintilla::textChanged, this, &TFEditorHTML::SyntaxMemoChange);
    connect(memo(), &QsciScintilla::cursorPositionChanged, this, &TFEditorHTML::SyntaxMemoCaretPosChanged);
    connect(memo(), &QsciScintilla::selectionChanged, this, &TFEditorHTML::SyntaxMemoSelectionChanged);
    // The engine reports no command state of its own: the state is read after what can change it.
    connect(browser(), &EmbeddedBrowser::keyReleased, this, &TFEditorHTML::scheduleCommandState);
    connect(browser(), &EmbeddedBrowser::mouseReleased, this, &TFEditorHTML::scheduleCommandState);
    connect(browser(), &EmbeddedBrowser::keyReleased, this, &TFEditorHTML::EWBKeyUp);
    connect(browser(), &EmbeddedBrowser::mouseReleased, this,
            [this](const QPoint &position) { EditDesignerPostEditorNotify(position); });
    connect(TimerHTMLKey, &QTimer::timeout, this, &TFEditorHTML::TimerHTMLKeyTimer);

    const auto on = [this](const char *name, auto handler) {
        connect(action(QString::fromLatin1(name)), &QAction::triggered, this, handler);
    };
    on("ABold", &TFEditorHTML::ABoldExecute);
    on("AItalic", &TFEditorHTML::AItalicExecute);
    on("AUnderline", &TFEditorHTML::AUnderlineExecute);
    on("AIndent", &TFEditorHTML::AIndentExecute);
    on("AOutdent", &TFEditorHTML::AOutdentExecute);
    on("AJustifyLeft", &TFEditorHTML::AJustifyLeftExecute);
    on("AJustifyCenter", &TFEditorHTML::AJustifyCenterExecute);
    on("AJustifyRight", &TFEditorHTML::AJustifyRightExecute);
    on("AInsertOrderedList", &TFEditorHTML::AInsertOrderedListExecute);
    on("AInsertUnorderedList", &TFEditorHTML::AInsertUnorderedListExecute);
    on("ALink", &TFEditorHTML::ALinkExecute);
    on("ALinkFile", &TFEditorHTML::ALinkFileExecute);
    on("AStyleSet", &TFEditorHTML::AStyleSetExecute);
    on("AClassRemove", &TFEditorHTML::AClassRemoveExecute);
    on("AStyleRemove", &TFEditorHTML::AStyleRemoveExecute);
    on("ARemoveTag", &TFEditorHTML::ARemoveTagExecute);
    on("ARemoveTagContent", &TFEditorHTML::ARemoveTagContentExecute);
    on("AImageInsert", &TFEditorHTML::AImageInsertExecute);
    on("AImageControl", &TFEditorHTML::AImageControlExecute);
    on("ATableInsert", &TFEditorHTML::ATableInsertExecute);
    on("ATableVisual", &TFEditorHTML::ATableVisualExecute);
    // The tag serves twice: "Span" completes the object name AClassSetSpan, and in upper case, as
    // "SPAN", it is what the handler receives. The lambda copies only the pointer, which is enough
    // because it points to a string literal.
    for (const char *tag : {"P", "Span", "Div"}) {
        connect(action(QStringLiteral("AClassSet") + QLatin1String(tag)), &QAction::triggered, this,
                [this, tag]() { ApplyClassTag(QString::fromLatin1(tag).toUpper()); });
    }
    for (const char *tag : {"P", "H1", "H2", "H3", "H4", "H5", "H6", "Span", "Div"}) {
        connect(action(QStringLiteral("AFormat") + QLatin1String(tag)), &QAction::triggered, this,
                [this, tag]() { ApplyFormatBlock(QString::fromLatin1(tag).toUpper()); });
    }
    const std::pair<const char *, CellOperation> cells[] = {
        {"ATDMergeLeft", CellOperation::MergeLeft}, {"ATDMergeRight", CellOperation::MergeRight},
        {"ATDMergeTop", CellOperation::MergeTop},   {"ATDMergeBottom", CellOperation::MergeBottom},
        {"ATDSplitVert", CellOperation::SplitVert}, {"ATDSplitHoriz", CellOperation::SplitHoriz},
        {"ATDInsertRow", CellOperation::InsertRow}, {"ATDInsertCol", CellOperation::InsertCol}};
    for (const auto &[name, operation] : cells) {
        // Copied into a plain variable because a lambda may not capture a structured binding
        // before C++20.
        const CellOperation op = operation;
        connect(action(QString::fromLatin1(name)), &QAction::triggered, this, [this, op]() { RunCellOperation(op); });
    }
}

QString TFEditorHTML::memoLineEnd() const
{
    switch (memo()->eolMode()) {
    case QsciScintilla::EolWindows:
        return QStringLiteral("\r\n");
    case QsciScintilla::EolMac:
        return QStringLiteral("\r");
    default:
        return QStringLiteral("\n");
    }
}

// Callers append file names without a separator, so the folder has to end with one. The temporary
// directory, used when there are no services or no shop folder is set, gets its slash here for
// that reason.
QString TFEditorHTML::shopFolder() const
{
    QString folder = MainServices::instance() ? MainServices::instance()->shopFolder() : QString();
    if (folder.isEmpty())
        folder = QDir::tempPath() + QLatin1Char('/');
    return folder;
}

// The file lies in the shop folder itself, so that relative addresses in the edited text resolve
// from there when the engine loads it.
QString TFEditorHTML::previewFile() const
{
    return shopFolder() + QStringLiteral("TempView.html");
}

// The leading colons choose the free function, which this member of the same name would otherwise
// hide.
QString TFEditorHTML::MakeRelativeURL(const QString &address) const
{
    return ::MakeRelativeURL(address, shopFolder());
}

// The mode is the check state of the action, and Qt flips that before it emits triggered. Inside
// ACodeEditorExecute this already tells the mode being entered, while m_designShown still tells
// what is on display.
bool TFEditorHTML::codeMode() const
{
    return action(QStringLiteral("ACodeEditor"))->isChecked();
}

// Only stores the data; the widgets are filled by FormShow once the window is shown. clearOpening
// has to run first, since it resets the very fields assigned below it.
void TFEditorHTML::beginElementOpening(const QString &text, const QString &filesTable, int userId, int elementId,
                                       bool readOnly, bool startVisual)
{
    clearOpening();
    m_pageOpening = false;
    UserId = userId;
    ElementId = elementId;
    FilesTable = filesTable;
    HTMLText = text;
    ReadOnly = readOnly;
    StartVisual = startVisual;
}

// A page always opens in code mode and is never read-only: ReadOnly keeps the false that
// clearOpening gave it, and StartVisual is set to false here.
void TFEditorHTML::beginPageOpening(const HtmlPageOpening &page)
{
    clearOpening();
    m_pageOpening = true;
    HTMLText = page.text;
    BasePath = page.basePath;
    BodyOnly = page.bodyOnly;
    ImageURLs = page.imageUrls;
    StyleSheetURLs = page.styleSheetUrls;
    UnitInfo = page.unitInfo;
    if (!UnitInfo.isEmpty())
        setWindowTitle(m_caption + QStringLiteral(" - ") + UnitInfo);
    StartVisual = false;
}

// Runs before each opening and again when the window closes. HTMLText is deliberately not touched:
// EditHTMLText and EditHTMLPage read it after FormClose has already called this method.
void TFEditorHTML::clearOpening()
{
    m_pageOpening = false;
    UserId = 0;
    ElementId = 0;
    FilesTable.clear();
    BasePath.clear();
    BodyOnly = false;
    ReadOnly = false;
    ImageURLs.clear();
    StyleSheetURLs.clear();
    // The title was extended only if there was a UnitInfo, so it is restored under the same
    // condition, and this must happen before UnitInfo is cleared.
    if (!UnitInfo.isEmpty() && !m_caption.isEmpty())
        setWindowTitle(m_caption);
    UnitInfo.clear();
    ElementStyleSheet.clear();
    // From here on, the handles to elements and sheets of the former document are dropped, as they
    // mean nothing in the next one.
    OutlineSheet = {};
    PathElement = {};
    CurrentElement = {};
    Cells.clear();
    CurRow = CurCol = 0;
    CellLeft = CellRight = CellTop = CellBottom = GridTable = {};
    m_visualSource.clear();
    m_visualBaseline.clear();
    m_designShown = false;
}

// Lets the window reach from the given point to the lower right corner of the work area. A point
// on no screen is handled on the primary one, and without any screen the earlier place stays.
void TFEditorHTML::placeAt(const QPoint &topLeft)
{
    QScreen *screen = QGuiApplication::screenAt(topLeft);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect work = screen->availableGeometry();
    // A point too near the edges still leaves a window one can work in.
    const int minWidth = qMin(640, work.width());
    const int minHeight = qMin(420, work.height());
    // QRect::right() is left + width - 1, hence the + 1. With a work area of 1920 x 1040 at 0,0
    // and the point 1800,900, left becomes min(1800, 1920 - 640) = 1280 and top min(900, 1040 -
    // 420) = 620, which leaves a window of 640 x 420. On a smaller screen qMin keeps the upper
    // bound from falling below the lower one.
    const int left = qBound(work.left(), topLeft.x(), work.right() + 1 - minWidth);
    const int top = qBound(work.top(), topLeft.y(), work.bottom() + 1 - minHeight);
    placeFrame(QRect(left, top, work.right() + 1 - left, work.bottom() + 1 - top));
}

// The frame is remembered as well as applied, because showEvent has to fit it again once the
// window has its borders.
void TFEditorHTML::placeFrame(const QRect &frame)
{
    m_frame = frame;
    fitFrame();
}

void TFEditorHTML::fitFrame()
{
    // The place is the frame's, title bar included.
    if (!m_frame.isValid())
        return;
    MainGeometry::setFrameGeometry(this, m_frame);
}

// An equal text is left alone, because setText replaces the whole document and the caret and
// selection would be lost with it.
void TFEditorHTML::setMemoText(const QString &text)
{
    if (memo()->text() != text)
        memo()->setText(text);
}

QString TFEditorHTML::previewText(const QString &text) const
{
    // Without a base path (element mode) the tag stays, and the engine's escape of it comes back as "{PATH}".
    return BasePath.isEmpty() ? text : ReplaceAll(text, QStringLiteral("{PATH}"), BasePath);
}

// Loads the text through the preview file. If that file cannot be written, the text is handed over
// directly with the same address as its base, so relative addresses resolve alike. The call
// returns only after the wait, and the window may have been closed by then.
bool TFEditorHTML::showInBrowser(const QString &text)
{
    // The mark tells the engine the file is UTF-8, whatever the page's own META says.
    if (SaveStringToFile(previewFile(), QChar(0xFEFF) + text))
        browser()->navigateToFile(previewFile());
    else
        browser()->showHtml(text, QUrl::fromLocalFile(previewFile()));
    return WaitBrowserReady(browser(), kBrowserWaitMs);
}

// Has to follow each load, since a sheet belongs to the document it was added to. Page mode adds
// the sheets in list order and waits after each one; element mode adds the one file found by
// FormShow, if there is one.
void TFEditorHTML::addOpeningStyleSheets()
{
    if (PageMode) {
        for (int i = 0; i < StyleSheetURLs.size(); ++i) {
            m_bridge->createStyleSheet(StyleSheetURLs[i], i);
            WaitBrowserReady(browser(), kBrowserWaitMs);
        }
    } else if (!ElementStyleSheet.isEmpty()) {
        m_bridge->createStyleSheet(QUrl::fromLocalFile(ElementStyleSheet).toString(), 0);
        WaitBrowserReady(browser(), kBrowserWaitMs);
    }
}

// Sets one action's state; a negative value for checked leaves the check mark as it is, while 0
// clears it and anything above sets it. setChecked does not emit triggered, so no command runs
// from here.
void TFEditorHTML::setActionState(QAction *a, bool enabled, int checked)
{
    if (!a)
        return;
    // A read-only opening only copies.
    if (ReadOnly && a->objectName() != QLatin1String("ACopy"))
        enabled = false;
    a->setEnabled(enabled);
    if (checked >= 0)
        a->setChecked(checked != 0);
}

void TFEditorHTML::showEvent(QShowEvent *event)
{
    TFToolDialog::showEvent(event);
    // A spontaneous event comes from the window system, for example when a minimised window is
    // restored. Running FormShow then would put the opening's text over what the user has typed
    // since.
    if (event->spontaneous())
        return;
    fitFrame();
    // Once the window manager has framed it, the frame's margins are known and the frame fits exactly.
    MainGeometry::waitExposed(this, 500);
    fitFrame();
    FormShow();
}

void TFEditorHTML::hideEvent(QHideEvent *event)
{
    // As in showEvent, minimising must not count as closing, or the text being edited would be
    // cleared.
    if (!event->spontaneous())
        FormClose();
    TFToolDialog::hideEvent(event);
}

// Starts an opening from the stored data. The timers are stopped first so that a pause begun
// earlier cannot fire into the new text, and PageMode is set before the steps that choose by it.
void TFEditorHTML::FormShow()
{
    TimerCodeEdit->stop();
    TimerHTMLEdit->stop();
    TimerHTMLKey->stop();
    action(QStringLiteral("ATableVisual"))->setChecked(false);
    action(QStringLiteral("ASelectLight"))->setChecked(false);
    PageMode = m_pageOpening;
    ui->PCElemControl->setCurrentIndex(0);
    PreviewLines.clear();
    ElementStyleSheet.clear();
    if (!PageMode)
        ElementStyleSheet = SiteStyleSheetFile(shopFolder());
    setMemoText(HTMLText);
    // Nothing of an earlier opening can be undone into this one.
    memo()->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
    // Comes after the text has been put in; FormClose lifts it again before it empties the memo.
    memo()->setReadOnly(ReadOnly);
    action(QStringLiteral("ASave"))->setEnabled(!ReadOnly);
    // Commands the command state leaves alone follow the opening; the tag commands follow the inspector.
    for (const char *name : {"AStyleRemove", "AClassRemove", "AFormatSpan", "AFormatDiv"})
        action(QString::fromLatin1(name))->setEnabled(!ReadOnly);
    action(QStringLiteral("AImageControl"))->setEnabled(!ReadOnly && !PageMode);
    resetInspector();
    if (StartVisual) {
        // Setting the check mark does not run the action's handler, so the switch is called by
        // hand. The mark must be set first, because EWBCommandStateChange, which ends the switch,
        // does nothing while codeMode() is true.
        action(QStringLiteral("ACodeEditor"))->setChecked(false);
        SwitchEditMode(0);
        return;
    }
    action(QStringLiteral("ACodeEditor"))->setChecked(true);
    m_designShown = false;
    m_bridge->setDesignMode(false);
    WaitBrowserReady(browser(), kBrowserWaitMs);
    memo()->show();
    ui->POptions->hide();
    setActionState(action(QStringLiteral("ATableVisual")), false);
    // Called directly, so the first preview does not wait for the pause. It relies on the action
    // having been checked above, as it returns at once outside code mode.
    TimerCodeEditTimer();
    browser()->setBrowserMenu(nullptr);
    memo()->setFocus();
    SyntaxMemoCaretPosChanged();
}

// Mode 0 shows the memo's text in the browser for visual editing, mode 1 takes the document back
// into the memo; any other value does nothing. Both paths wait for the browser, which is why
// ACodeEditorExecute guards against a second switch meanwhile.
void TFEditorHTML::SwitchEditMode(int mode)
{
    if (mode == 0) {
        const QString text = memo()->text();
        showInBrowser(previewText(text));
        // The window may have been closed while the page loaded.
        if (!isVisible())
            return;
        if (!ReadOnly)
            m_bridge->setDesignMode(true);
        WaitBrowserReady(browser(), kBrowserWaitMs);
        OutlineSheet = m_bridge->createStyleSheet(QString(), 0);
        addOpeningStyleSheets();
        memo()->hide();
        resetInspector();
        setActionState(action(QStringLiteral("ATableVisual")), true);
        browser()->setBrowserMenu(menu(QStringLiteral("PMVisualBody")));
        // The memo's own text is kept, not the preview text in which "{PATH}" may have been
        // replaced, so that an untouched document can go back exactly as it came.
        m_visualSource = text;
        m_designShown = true;
        // Taken last, once the sheets are in and the document is in its editing state, so that a
        // later serialisation differs only by what was edited. m_designShown is set before it
        // because the document now counts as the source of the text.
        m_visualBaseline = serializeDocument();
        browser()->setFocus();
        EWBCommandStateChange();
    } else if (mode == 1) {
        // Must come before m_designShown is cleared: afterwards GetDocumentHTML would return the
        // memo's old text and the visual edits would be lost.
        setMemoText(GetDocumentHTML());
        m_designShown = false;
        m_bridge->setDesignMode(false);
        WaitBrowserReady(browser(), kBrowserWaitMs);
        memo()->show();
        resetInspector();
        action(QStringLiteral("ATableVisual"))->setChecked(false);
        setActionState(action(QStringLiteral("ATableVisual")), false);
        // The memo was hidden and without focus when its text was set, so SyntaxMemoChange did not
        // start the preview pause. It is started here instead.
        TimerCodeEdit->start();
        browser()->setBrowserMenu(nullptr);
        memo()->setFocus();
        SyntaxMemoCaretPosChanged();
    }
}

// Turns the shown document into the text to be stored. A null string means that the engine gave no
// document, while an empty document gives an empty but non-null string; GetDocumentHTML depends on
// that difference.
QString TFEditorHTML::serializeDocument()
{
    // The copy is serialised, so the document the user sees keeps its sheets and addresses.
    const HtmlElement copy = m_bridge->cloneDocument();
    if (copy.isNull())
        return QString();
    m_bridge->removeEditorMarks(copy);
    // Local addresses as the engine resolved them become relative to the shop folder again; any other
    // address stays as it is written (the engine would rewrite escapes and host names).
    const auto relative = [this](const QList<HtmlElement> &elements, const QString &name) {
        // The lists run parallel to the elements: entry i of the written and of the resolved
        // addresses belongs to element i. An element without the attribute has a null entry, which
        // is passed on as null and not turned into an address.
        const QVariantList written = m_bridge->attributes(elements, name);
        const QVariantList resolved = m_bridge->domProperties(elements, name);
        QVariantList values;
        for (int i = 0; i < elements.size(); ++i) {
            const QVariant &w = written.value(i);
            values << (w.isNull() ? w : QVariant(relativeAddress(w, resolved.value(i).toString())));
        }
        m_bridge->setAttributes(elements, name, values);
    };
    relative(m_bridge->images(copy), QStringLiteral("src"));
    relative(m_bridge->links(copy), QStringLiteral("href"));
    if (PageMode) {
        const QList<HtmlElement> metas = m_bridge->elementsByTag(QStringLiteral("meta"), copy);
        const QVariantList names = m_bridge->domProperties(metas, QStringLiteral("name"));
        const QVariantList equivalents = m_bridge->domProperties(metas, QStringLiteral("httpEquiv"));
        const QVariantList contents = m_bridge->domProperties(metas, QStringLiteral("content"));
        const QString caption = MainServices::instance() ? MainServices::instance()->mainCaption() : QString();
        QVariantList changed;
        bool any = false;
        // An entry is added for each META, changed or not, so that the list still matches the
        // elements by index. The document is written to only if at least one content differs.
        for (int i = 0; i < metas.size(); ++i) {
            const QString content = contents.value(i).toString();
            const QString now =
                MetaContentOnSave(names.value(i).toString(), equivalents.value(i).toString(), content, caption);
            any = any || now != content;
            changed << now;
        }
        if (any)
            m_bridge->setDomProperties(metas, QStringLiteral("content"), changed);
    }
    const QList<HtmlElement> bodies = m_bridge->elementsByTag(QStringLiteral("body"), copy);
    const QString bodyInner = bodies.isEmpty() ? QString() : m_bridge->innerHtml(bodies.first());
    // The whole document is read only for a page that is stored in full; an element or a body-only
    // page is composed without it.
    const QString documentInner = PageMode && !BodyOnly ? m_bridge->innerHtml(copy) : QString();
    const QString result = ComposeDocumentHTML(bodyInner, documentInner, PageMode, BodyOnly, BasePath);
    // Keeps null reserved for the missing document handled at the top.
    return result.isNull() ? QStringLiteral("") : result;
}

// Gives the current text in either mode. The engine may write markup its own way, say a tag typed
// as P coming back as p, so the result is compared with the baseline, which went through the same
// engine. If both are equal, nothing was edited and the source returns with its P; just looking at
// visual mode therefore changes nothing.
QString TFEditorHTML::GetDocumentHTML()
{
    // The action is checked before its handler runs; what counts is the document being shown.
    if (!m_designShown)
        return memo()->text();
    // An inspector edit still waiting for its pause belongs to the text.
    if (TimerHTMLEdit->isActive())
        TimerHTMLEditTimer();
    const QString now = serializeDocument();
    // An engine that gave nothing, or a document serialised as it was shown: the text goes back as it came.
    if (now.isNull() || now == m_visualBaseline)
        return m_visualSource;
    return now;
}

void TFEditorHTML::ASaveExecute()
{
    if (ReadOnly)
        return;
    // Stored before accept(), because closing hides the window and FormClose then empties the memo
    // and the browser.
    HTMLText = codeMode() ? memo()->text() : GetDocumentHTML();
    accept();
}

void TFEditorHTML::ACodeEditorExecute()
{
    // A switch waits for the browser; a second press meanwhile is dropped.
    if (m_switching) {
        QAction *a = action(QStringLiteral("ACodeEditor"));
        // The press has already flipped the check mark, so it is flipped back to match the switch
        // still under way. This emits no triggered and so does not come back here.
        a->setChecked(!a->isChecked());
        return;
    }
    m_switching = true;
    SwitchEditMode(codeMode() ? 1 : 0);
    m_switching = false;
}

// Reached from the timer and directly from FormShow. The check covers a timeout that comes after
// the mode was changed or the window hidden.
void TFEditorHTML::TimerCodeEditTimer()
{
    TimerCodeEdit->stop();
    if (!isVisible() || !codeMode())
        return;
    // Split at the line feed alone, so a carriage return stays at the end of its line and joining
    // gives back the same text.
    PreviewLines = previewText(memo()->text()).split(QLatin1Char('\n'));
    showInBrowser(PreviewLines.join(QLatin1Char('\n')));
    addOpeningStyleSheets();
}

void TFEditorHTML::SyntaxMemoChange()
{
    // Only changes made while the memo has the focus start the pause. Text set by the program does
    // not, and code that wants a new preview after such a change starts the timer itself.
    if (memo()->hasFocus())
        TimerCodeEdit->start();
}

// In code mode the action states follow from the selection alone: commands that work on selected
// text need one, while pasting, lists, tables and images are available at the caret. Check marks
// are cleared, as none of these states is read from the code. For a read-only opening
// setActionState turns off all of them but ACopy.
void TFEditorHTML::SyntaxMemoCaretPosChanged()
{
    if (!codeMode())
        return;
    const bool selected = memo()->selLength() > 0;
    const auto set = [this](const char *name, bool enabled, int checked = -1) {
        setActionState(action(QString::fromLatin1(name)), enabled, checked);
    };
    set("ACopy", selected);
    set("ACut", selected);
    set("APasteHTML", true);
    set("APasteText", true);
    for (const char *name : {"ABold", "AItalic", "AUnderline", "AJustifyLeft", "AJustifyCenter", "AJustifyRight"})
        set(name, selected, 0);
    set("AIndent", false);
    set("AOutdent", false);
    set("AInsertOrderedList", true, 0);
    set("AInsertUnorderedList", true, 0);
    set("ALink", selected, 0);
    set("ALinkFile", selected);
    set("ATableInsert", true);
    set("AImageInsert", true);
    for (const char *name : {"AClassSetSpan", "AClassSetDiv", "AClassSetP", "AStyleSet", "AFormat", "AFormatP",
                             "AFormatH1", "AFormatH2", "AFormatH3", "AFormatH4", "AFormatH5", "AFormatH6"})
        set(name, selected);
}

void TFEditorHTML::SyntaxMemoSelectionChanged()
{
    SyntaxMemoCaretPosChanged();
}

// Restarting the 30 ms wait gathers events that come close together, such as a key release and a
// command, into one query of the engine.
void TFEditorHTML::scheduleCommandState()
{
    m_stateTimer->start();
}

// The visual counterpart of SyntaxMemoCaretPosChanged. It does nothing while the browser is busy;
// SwitchEditMode calls it once the page is ready.
void TFEditorHTML::EWBCommandStateChange()
{
    if (codeMode() || !isVisible() || browser()->isBusy())
        return;
    QString selection;
    // One call fetches the states of all the commands and the kind of selection. A command missing
    // from the answer gets a default-constructed state through value().
    const auto states = m_bridge->commandStates(stateCommands(), &selection);
    const auto set = [this, &states](const char *name, const char *command, bool withCheck) {
        const HtmlDocumentBridge::CommandState s = states.value(QString::fromLatin1(command));
        setActionState(action(QString::fromLatin1(name)), s.enabled, withCheck ? int(s.checked) : -1);
    };
    set("ACopy", "Copy", false);
    set("ACut", "Cut", false);
    set("APasteHTML", "Paste", false);
    set("APasteText", "Paste", false);
    // These names serve as engine commands and, with an "A" in front, as action names: "Bold" is
    // shown on ABold. The temporary byte array lives until the call ends, so passing its
    // constData() is valid.
    for (const char *name : {"Bold", "Italic", "Underline", "JustifyLeft", "JustifyCenter", "JustifyRight",
                             "InsertOrderedList", "InsertUnorderedList"})
        set(QByteArray("A").append(name).constData(), name, true);
    set("AIndent", "Indent", false);
    set("AOutdent", "Outdent", false);
    set("ALink", "CreateLink", false);
    set("ALinkFile", "CreateLink", false);
    // The kind of selection decides what the engine has no command state for. With "None", tables
    // and images can be inserted but no class set; with "Control", a class can be set but nothing
    // inserted; styles and block formats need "Text".
    const bool control = selection == QLatin1String("Control");
    const bool none = selection == QLatin1String("None");
    const bool text = selection == QLatin1String("Text");
    for (const char *name : {"ATableInsert", "AImageInsert"})
        setActionState(action(QString::fromLatin1(name)), !control);
    for (const char *name : {"AClassSetP", "AClassSetSpan", "AClassSetDiv"})
        setActionState(action(QString::fromLatin1(name)), !none);
    for (const char *name : {"AStyleSet", "AFormat", "AFormatP", "AFormatH1", "AFormatH2", "AFormatH3", "AFormatH4",
                             "AFormatH5", "AFormatH6"})
        setActionState(action(QString::fromLatin1(name)), text);
}

void TFEditorHTML::ACopyExecute()
{
    if (codeMode())
        memo()->copy();
    else
        m_bridge->execCommand(QStringLiteral("Copy"));
    scheduleCommandState();
}

void TFEditorHTML::ACutExecute()
{
    if (ReadOnly)
        return;
    // The preview pause is started by hand because a cut from a menu or tool bar may find the memo
    // without focus, and SyntaxMemoChange would then ignore it.
    if (codeMode()) {
        memo()->cut();
        TimerCodeEdit->start();
        return;
    }
    m_bridge->execCommand(QStringLiteral("Cut"));
    // The element chosen before may have gone with the cut, so the one around the remaining
    // selection is chosen instead. Both paste commands do the same after inserting.
    SelectElement(m_bridge->selectionParentElement());
    scheduleCommandState();
}

void TFEditorHTML::APasteHTMLExecute()
{
    if (ReadOnly)
        return;
    if (codeMode()) {
        memo()->paste();
        TimerCodeEdit->start();
        return;
    }
    m_bridge->execCommand(QStringLiteral("Paste"));
    SelectElement(m_bridge->selectionParentElement());
    scheduleCommandState();
}

void TFEditorHTML::APasteTextExecute()
{
    if (ReadOnly)
        return;
    // The memo holds plain text anyway, so in code mode this does the same as APasteHTMLExecute.
    if (codeMode()) {
        memo()->paste();
        TimerCodeEdit->start();
        return;
    }
    // As text: markup characters of the clipboard stay characters, lines stay lines.
    m_bridge->insertText(ClipboardPlainText());
    SelectElement(m_bridge->selectionParentElement());
    scheduleCommandState();
}

// Tells whether the window may close. The visual document is first brought into the memo, so both
// modes are compared with HTMLText in the same way. Yes stores the memo's text, No leaves HTMLText
// as it was opened, so the caller gets the old text back, and Cancel keeps the window open.
bool TFEditorHTML::FormCloseQuery()
{
    if (ReadOnly)
        return true;
    if (!codeMode())
        setMemoText(GetDocumentHTML());
    if (memo()->text() == HTMLText)
        return true;
    const int answer = LangMessage(LangMessages, QStringLiteral("SaveChanges"), {}, windowTitle(),
                                   ModalLayer::MbYesNoCancel | ModalLayer::MbIconWarning, this);
    if (answer == ModalLayer::IdCancel)
        return false;
    if (answer == ModalLayer::IdYes)
        HTMLText = memo()->text();
    return true;
}

// An accepted result skips the question, since ASaveExecute has stored the text by then. For any
// other result, returning without calling the base class leaves the dialog open.
void TFEditorHTML::done(int result)
{
    if (result != QDialog::Accepted && !FormCloseQuery())
        return;
    TFToolDialog::done(result);
}

// Empties the window for its next use. The timers go first, so that none fires while the wait for
// the browser lets events run.
void TFEditorHTML::FormClose()
{
    TimerCodeEdit->stop();
    TimerHTMLEdit->stop();
    TimerHTMLKey->stop();
    m_stateTimer->stop();
    m_bridge->setDesignMode(false);
    WaitBrowserReady(browser(), kBrowserWaitMs);
    PreviewLines.clear();
    // The next opening shows nothing of this one, not even before its own text is loaded.
    memo()->setReadOnly(false);
    // Works only because read-only was lifted just before: Scintilla ignores clearing a read-only
    // document.
    memo()->clear();
    memo()->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
    browser()->navigate(QUrl(QStringLiteral("about:blank")));
    clearOpening();
}

void TFEditorHTML::changeEvent(QEvent *event)
{
    TFToolDialog::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMaximized) && !m_placing &&
        MainServices::instance()) {
        // Maximising means the work area under the strip.
        m_placing = true;
        // Put off until the current event has been handled, because the window state is changed
        // again here. m_placing keeps the state changes this causes from scheduling another
        // placement, and the services are asked for anew as they may be gone by then.
        QTimer::singleShot(0, this, [this]() {
            setWindowState(windowState() & ~Qt::WindowMaximized);
            if (MainServices *main = MainServices::instance())
                main->PlaceChildWindow(this);
            m_placing = false;
        });
    }
}

// Runs the editor on one element's text and blocks until it closes. The origin is moved down by
// offset: 100,80 with an offset of 30 places the window at 100,110. A read-only call returns its
// input; otherwise the result is HTMLText, which is still the input if the user discarded the
// changes.
QString EditHTMLText(const QPoint &origin, int offset, const QString &text, const QString &filesTable, int userId,
                     int elementId, bool readOnly, bool startVisual)
{
    if (!FEditorHTML)
        FEditorHTML = new TFEditorHTML;
    FEditorHTML->placeAt(QPoint(origin.x(), origin.y() + offset));
    FEditorHTML->beginElementOpening(text, filesTable, userId, elementId, readOnly, startVisual);
    ModalLayer::execDialog(FEditorHTML);
    return readOnly ? text : FEditorHTML->HTMLText;
}

// Runs the editor on a page. Without a window to lie over, the editor keeps the place it had
// before.
QString EditHTMLPage(QWidget *over, const HtmlPageOpening &page)
{
    if (!FEditorHTML)
        FEditorHTML = new TFEditorHTML;
    if (over) {
        const QRect frame = over->frameGeometry();
        // Starts 50 pixels lower and is 50 pixels shorter, so the lower edges meet: a window at
        // top 100 with height 600 gives top 150 and height 550, both ending at 700.
        FEditorHTML->placeFrame(QRect(frame.left(), frame.top() + 50, frame.width(), frame.height() - 50));
    }
    // Must come before execDialog, because showing the window runs FormShow, which reads the
    // stored data.
    FEditorHTML->beginPageOpening(page);
    ModalLayer::execDialog(FEditorHTML);
    return FEditorHTML->HTMLText;
}
