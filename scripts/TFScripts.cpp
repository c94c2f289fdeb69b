/*
 * Builds and drives the tool window that edits rows of SCRIPTS: a file tree, file tabs, a code
 * editor and fields bound to one row. The constructor does the one-time work, in an order that
 * matters because menus look up tool bar buttons and the connections need the widgets. A
 * non-spontaneous showing starts a short timer, whose handler drops unchanged rows, refreshes the
 * scripts and brings the tabs back; FormClose posts pending edits and saves the tabs. A move in
 * the tree runs TVScriptsChanging and then TVScriptsChange. Actions are found by object name
 * through action(), so the names in the tables here must match those of the form.
 */
#include "scripts/TFScripts.h"

#include "platform/db/FbDataSet.h"
#include "platform/db/FbQuery.h"
#include "platform/editor/SyntaxEditor.h"
#include "platform/ui/DataSource.h"
#include "scripts/ScriptImages.h"
#include "scripts/ScriptKinds.h"
#include "shell/FormDataSets.h"
#include "shell/LanguageSet.h"
#include "shell/MainServices.h"
#include "shell/ShopSettings.h"
#include "shell/TDMMain.h"
#include "shell/TreeRoutines.h"
#include "shell/WindowRegistry.h"
#include "ui_TFScripts.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QShowEvent>
#include <QStyle>
#include <QTabBar>
#include <QToolButton>

TFScripts *FScripts = nullptr;

namespace {
// Its initializer registers the window when the program's static objects are set up. The constant
// itself is not read, hence maybe_unused.
[[maybe_unused]] const bool registered = WindowRegistry::addToolWindow(QStringLiteral("AScripts"), FScripts);
}

TFScripts::TFScripts(QWidget *parent) : TFToolWindow(parent), ui(std::make_unique<Ui::TFScripts>())
{
    ui->setupUi(this);
    setIconName(QStringLiteral("AScripts"));

    // The dataset holds one row at a time, chosen by ID. The update's SET list has no ID, so
    // posting an edit cannot move a file to another id, and a new field needs its column in that
    // list before its edits are written.
    FDSScripts = NewDataSet(this, "FDSScripts",
                            {.select = "SELECT * FROM SCRIPTS WHERE ID = :ID",
                             .update = "UPDATE SCRIPTS SET NAME = :NAME, PATH = :PATH, TLEVEL = :TLEVEL, "
                                       "ABSINDEX = :ABSINDEX, KIND = :KIND, WAS_CHANGE = :WAS_CHANGE, CONTENT = :CONTENT, "
                                       "SAVE_STATE = :SAVE_STATE, PARAM_INFO = :PARAM_INFO, UNIT_INFO = :UNIT_INFO, "
                                       "TABLE_INFO = :TABLE_INFO, ORIGINAL = :ORIGINAL, INCLUDES = :INCLUDES, "
                                       "CACHE_ON = :CACHE_ON, CACHE_TIME = :CACHE_TIME, UNICODE_ON = :UNICODE_ON "
                                       "WHERE ID = :OLD_ID",
                             .remove = "DELETE FROM SCRIPTS WHERE ID = :OLD_ID",
                             .refresh = "SELECT * FROM SCRIPTS WHERE ID = :ID",
                             .autoCommit = true});
    // SCRIPTS ids are given out from 1, so 0 selects none of those rows until a file is chosen.
    FDSScripts->setParam(QStringLiteral("ID"), 0);
    DSScripts = NewDataSource(this, "DSScripts", FDSScripts);
    ui->DBCBUnicode->setDataSource(DSScripts);
    ui->DBCBUnicode->setDataField(QStringLiteral("UNICODE_ON"));
    ui->DBEUnitInfo->setDataSource(DSScripts);
    ui->DBEUnitInfo->setDataField(QStringLiteral("UNIT_INFO"));
    ui->DBEParamInfo->setDataSource(DSScripts);
    ui->DBEParamInfo->setDataField(QStringLiteral("PARAM_INFO"));
    ui->DBCBCacheOn->setDataSource(DSScripts);
    ui->DBCBCacheOn->setDataField(QStringLiteral("CACHE_ON"));
    ui->DBNECacheTimeout->setDataSource(DSScripts);
    ui->DBNECacheTimeout->setDataField(QStringLiteral("CACHE_TIME"));

    TCFiles = new QTabBar(ui->PFileTabs);
    TCFiles->setObjectName(QStringLiteral("TCFiles"));
    TCFiles->setDocumentMode(true);
    TCFiles->setExpanding(false);
    TCFiles->setUsesScrollButtons(true);
    TCFiles->setContextMenuPolicy(Qt::CustomContextMenu);
    ui->HLFileTabs->addWidget(TCFiles, 1);

    SetTreeImages(ui->TVScripts, ScriptImages());
    // Only pane 1 gets a stretch factor, so a wider window gives its extra space to the editor
    // side and the tree keeps its width. The sizes below act as a ratio when the splitter is not
    // 280 + 760 = 1040 pixels wide.
    ui->SPScripts->setStretchFactor(1, 3);
    ui->SPScripts->setSizes({280, 760});
    ui->SPEditor->setStretchFactor(0, 4);
    ui->SPEditor->setSizes({620, 180});
    // Code is not wrapped: the top line kept for a file is a line of its text.
    ui->SyntaxMemo->setWrapMode(QsciScintilla::WrapNone);
    ui->SyntaxMemo->setMarginLineNumbers(0, true);
    // The margin is as wide as this sample text, which leaves room for five digits, that is for
    // line numbers up to 99999.
    ui->SyntaxMemo->setMarginWidth(0, QStringLiteral("00000"));
    // The horizontal scroll bar follows the longest line shown, not a fixed width.
    ui->SyntaxMemo->SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTH, 1);
    // Tracking widens the scroll width but does not shrink it, which is why it starts from 1
    // above. From Scintilla's default of 2000 pixels, a file of short lines would still get a
    // scroll bar.
    ui->SyntaxMemo->SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTHTRACKING, 1);

    setUpConsoles();
    setUpServerSearch();
    setUpStatistic();
    buildToolBar();
    // Has to follow buildToolBar: it asks the bar for the buttons of the header actions, and these
    // exist only once the actions are on the bar.
    buildMenus();
    connectActions();
    buildEditorServices();
    applyEditorSettings();

    // Single shot, so one showing leads to one load. The 100 ms let the window appear before the
    // database and server work begins.
    TGetData.setSingleShot(true);
    TGetData.setInterval(100);
    connect(&TGetData, &QTimer::timeout, this, &TFScripts::TGetDataTimer);

    LoadLanguageSet(this, LangMessages, MainServices::language());
    FillCompletionLists();
    // The button took over its action's text in buildToolBar and takes it again whenever the
    // action changes. Clearing it therefore comes after the language is loaded.
    ui->SBCache->setText(QString());
    clearEditor();
    showModulePanel(-1, 0);
    resetTabs();
    resetSearchPanel();
}

TFScripts::~TFScripts()
{
    // The global is cleared only while it points to this window, so destroying another instance
    // leaves it alone.
    if (FScripts == this)
        FScripts = nullptr;
}

QAction *TFScripts::action(const char *name) const
{
    // Looks among the window's direct children only, so an action owned by a child widget is not
    // found. An unknown name gives null, and the callers here use the result unchecked: renaming
    // an action in the form means changing its name in these tables too, which the compiler does
    // not check.
    return findChild<QAction *>(QLatin1String(name), Qt::FindDirectChildrenOnly);
}

SyntaxEditor *TFScripts::memo() const
{
    return ui->SyntaxMemo;
}

QTreeWidget *TFScripts::tree() const
{
    return ui->TVScripts;
}

QTabBar *TFScripts::fileTabs() const
{
    return TCFiles;
}

void TFScripts::buildToolBar()
{
    const QList<QPair<const char *, QStyle::StandardPixmap>> icons = {
        {"AScriptsRefresh", QStyle::SP_BrowserReload},   {"AContentRefresh", QStyle::SP_ArrowDown},
        {"ASaveCurrentFile", QStyle::SP_DialogSaveButton}, {"ASaveAllFiles", QStyle::SP_DriveHDIcon},
        {"ASaveAndPreview", QStyle::SP_MediaPlay},       {"ASetAsNoChange", QStyle::SP_DialogResetButton},
        {"AContentLoadFile", QStyle::SP_DialogOpenButton}, {"AContentUndo", QStyle::SP_ArrowBack},
        {"AContentRedo", QStyle::SP_ArrowForward},       {"AFileTabAdd", QStyle::SP_FileDialogNewFolder},
        {"AFileTabClose", QStyle::SP_DialogCloseButton}, {"ACacheClear", QStyle::SP_TrashIcon},
        {"ACacheClearModule", QStyle::SP_TrashIcon},     {"AContentSearch", QStyle::SP_FileDialogContentsView},
        {"AScriptTempl", QStyle::SP_FileDialogDetailedView}, {"AContentHTMLEdit", QStyle::SP_DesktopIcon},
        {"ADocViewer", QStyle::SP_DialogHelpButton},     
        {"AContentFromOriginal", QStyle::SP_FileDialogBack}, {"AScriptsOptions", QStyle::SP_FileDialogInfoView},
    };
    for (const auto &[name, pixmap] : icons)
        action(name)->setIcon(style()->standardIcon(pixmap));
    const QList<QPair<const char *, int>> headerImages = {{"AItemTempl", ScriptKinds::Template},
                                                         {"AItemFile", ScriptKinds::StyleSheet},
                                                         {"AItemPHP", ScriptKinds::PhpScript},
                                                         {"AItemHTML", ScriptKinds::HtmlPage},
                                                         {"AItemImage", ScriptKinds::Image}};
    for (const auto &[name, kind] : headerImages)
        action(name)->setIcon(ScriptImage(kind));
    action("ANotPrinted")->setIcon(ScriptMarkImage(QStringLiteral("¶")));
    action("AContentEncoder")->setIcon(ScriptLockImage());
    QToolBar *bar = ui->TBScripts;
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // An empty name stands for a separator; buildMenus uses the same convention.
    for (const char *name : {"AScriptsRefresh", "", "AItemTempl", "AItemFile", "AItemPHP", "AItemHTML",
                             "AItemImage", "", "AContentRefresh", "ASaveCurrentFile", "ASaveAllFiles",
                             "ASaveAndPreview", "ASetAsNoChange", "AContentLoadFile", "AContentEncoder",
                             "AContentFromOriginal", "", "AContentUndo",
                             "AContentRedo", "ANotPrinted", "", "AContentSearch", "AScriptTempl",
                             "AContentHTMLEdit", "ADocViewer", "", "ACacheClear", "", "AScriptsOptions"}) {
        if (*name)
            bar->addAction(action(name));
        else
            bar->addSeparator();
    }
    // The bar creates its buttons itself, so they can get object names only after addAction has
    // run.
    if (QWidget *button = bar->widgetForAction(action("ANotPrinted")))
        button->setObjectName(QStringLiteral("TBNotPrinted"));
    if (QWidget *button = bar->widgetForAction(action("ADocViewer")))
        button->setObjectName(QStringLiteral("TBDocViewer"));
    // The default action gives the button its icon and enabled state as well as its click, so no
    // separate connection is needed.
    ui->SBCache->setDefaultAction(action("ACacheClearModule"));
    ui->BBBack->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
    ui->BBForward->setIcon(style()->standardIcon(QStyle::SP_ArrowForward));
    ui->BBRefresh->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    ui->BBHome->setIcon(style()->standardIcon(QStyle::SP_DirHomeIcon));
    // Every action answers its key wherever the focus is in the window.
    for (QAction *a : findChildren<QAction *>(Qt::FindDirectChildrenOnly)) {
        // Being a child object does not make an action's shortcut work; it must also be added to a
        // widget. This covers the actions that appear on no bar or menu.
        addAction(a);
        a->setShortcutContext(Qt::WindowShortcut);
    }
}

void TFScripts::buildMenus()
{
    const auto menu = [this](const char *name, std::initializer_list<const char *> actions) {
        // The window is the parent of these menus and deletes them with itself.
        auto *m = new QMenu(this);
        m->setObjectName(QLatin1String(name));
        for (const char *a : actions) {
            if (*a)
                m->addAction(action(a));
            else
                m->addSeparator();
        }
        return m;
    };
    PMTemplates = menu("PMTemplates", {"AItemTemplAdd", "AItemTemplRename", "AItemTemplRemove"});
    PMSpecFile = menu("PMSpecFile", {"AItemFileAdd", "AItemFileRename", "AItemFileRemove"});
    PMPHPFiles = menu("PMPHPFiles", {"AItemPHPAdd", "AItemPHPRename", "AItemPHPRemove"});
    PMHTMLFiles = menu("PMHTMLFiles", {"AItemHTMLAdd", "AItemHTMLRename", "AItemHTMLRemove"});
    PMImageFiles = menu("PMImageFiles", {"AItemImageAdd", "AItemImageRename", "AItemImageRemove", "",
                                         "AItemImageDirAdd", "AItemImageDirRename", "AItemImageDirRemove"});
    const QList<QPair<const char *, QMenu *>> headers = {{"AItemTempl", PMTemplates},
                                                         {"AItemFile", PMSpecFile},
                                                         {"AItemPHP", PMPHPFiles},
                                                         {"AItemHTML", PMHTMLFiles},
                                                         {"AItemImage", PMImageFiles}};
    for (const auto &[header, m] : headers)
        action(header)->setMenu(m);
    for (const char *header : {"AItemTempl", "AItemFile", "AItemPHP", "AItemHTML", "AItemImage"}) {
        // The header actions have no handler in connectActions; they only carry a menu.
        // InstantPopup opens it at once on a press, wherever the button is hit.
        if (auto *button = qobject_cast<QToolButton *>(ui->TBScripts->widgetForAction(action(header))))
            button->setPopupMode(QToolButton::InstantPopup);
    }
    PMScripts = menu("PMScripts", {"AItemTempl", "AItemFile", "AItemPHP", "AItemHTML", "AItemImage", "",
                                   "AContentRefresh", "ASaveCurrentFile", "ASetAsNoChange", "AFileTabAdd", "",
                                   "AScriptsRefresh", "ACacheClear"});
    PMFiles = menu("PMFiles", {"AFileTabAdd", "AFileTabClose"});
}

void TFScripts::connectActions()
{
    // The handlers take no argument, so the checked state that triggered() sends is dropped. A
    // handler of a checkable action has to ask the action itself.
    const QList<QPair<const char *, void (TFScripts::*)()>> handlers = {
        {"AScriptsRefresh", &TFScripts::AScriptsRefreshExecute},
        {"AScriptsTree", &TFScripts::AScriptsTreeExecute},
        {"ACtrlR", &TFScripts::ACtrlRExecute},
        {"AContentRefresh", &TFScripts::AContentRefreshExecute},
        {"ASaveCurrentFile", &TFScripts::ASaveCurrentFileExecute},
        {"ASaveAllFiles", &TFScripts::ASaveAllFilesExecute},
        {"ASaveAndPreview", &TFScripts::ASaveAndPreviewExecute},
        {"ASetAsNoChange", &TFScripts::ASetAsNoChangeExecute},
        {"AContentLoadFile", &TFScripts::AContentLoadFileExecute},
        {"AContentUndo", &TFScripts::AContentUndoExecute},
        {"AContentRedo", &TFScripts::AContentRedoExecute},
        {"ANotPrinted", &TFScripts::ANotPrintedExecute},
        {"AFileTabAdd", &TFScripts::AFileTabAddExecute},
        {"AFileTabClose", &TFScripts::AFileTabCloseExecute},
        {"AItemTemplAdd", &TFScripts::AItemTemplAddExecute},
        {"AItemTemplRename", &TFScripts::AItemTemplRenameExecute},
        {"AItemTemplRemove", &TFScripts::AItemTemplRemoveExecute},
        {"AItemFileAdd", &TFScripts::AItemFileAddExecute},
        {"AItemFileRename", &TFScripts::AItemFileRenameExecute},
        {"AItemFileRemove", &TFScripts::AItemFileRemoveExecute},
        {"AItemPHPAdd", &TFScripts::AItemPHPAddExecute},
        {"AItemPHPRename", &TFScripts::AItemPHPRenameExecute},
        {"AItemPHPRemove", &TFScripts::AItemPHPRemoveExecute},
        {"AItemHTMLAdd", &TFScripts::AItemHTMLAddExecute},
        {"AItemHTMLRename", &TFScripts::AItemHTMLRenameExecute},
        {"AItemHTMLRemove", &TFScripts::AItemHTMLRemoveExecute},
        {"AItemImageAdd", &TFScripts::AItemImageAddExecute},
        {"AItemImageRename", &TFScripts::AItemImageRenameExecute},
        {"AItemImageRemove", &TFScripts::AItemImageRemoveExecute},
        {"AItemImageDirAdd", &TFScripts::AItemImageDirAddExecute},
        {"AItemImageDirRename", &TFScripts::AItemImageDirRenameExecute},
        {"AItemImageDirRemove", &TFScripts::AItemImageDirRemoveExecute},
        {"ACacheClear", &TFScripts::ACacheClearExecute},
        {"ACacheClearModule", &TFScripts::ACacheClearModuleExecute},
        {"AContentEncoder", &TFScripts::AContentEncoderExecute},
        {"AContentFromOriginal", &TFScripts::AContentFromOriginalExecute},
        {"AScriptsOptions", &TFScripts::AScriptsOptionsExecute},
    };
    for (const auto &[name, handler] : handlers)
        connect(action(name), &QAction::triggered, this, handler);

    connect(ui->TVScripts, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *, QTreeWidgetItem *previous) {
                // While the tree is being rebuilt its current item may change without the user
                // choosing a file, so neither handler runs then.
                if (m_rebuilding)
                    return;
                // The file being left is dealt with before the new one is shown. The signal comes
                // after the move, so the tree's current item is already the new node when
                // TVScriptsChanging runs. With no previous item there is nothing to leave.
                if (previous)
                    TVScriptsChanging();
                TVScriptsChange();
            });
    connect(ui->TVScripts, &QTreeWidget::itemDoubleClicked, this, &TFScripts::showImage);
    connect(ui->TVScripts, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        // The node under the mouse becomes current first, so that the menu's actions apply to it.
        // A click on empty space keeps the current node.
        if (QTreeWidgetItem *node = ui->TVScripts->itemAt(at))
            ui->TVScripts->setCurrentItem(node);
        PMScripts->popup(ui->TVScripts->viewport()->mapToGlobal(at));
    });
    connect(TCFiles, &QTabBar::currentChanged, this, &TFScripts::TCFilesChange);
    connect(TCFiles, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        const int tab = TCFiles->tabAt(at);
        // tabAt gives -1 beside the tabs; the current tab then stays and the menu still opens.
        if (tab >= 0)
            TCFiles->setCurrentIndex(tab);
        PMFiles->popup(TCFiles->mapToGlobal(at));
    });
    // This signal also comes when the program itself sets the text, not only when the user types.
    connect(ui->SyntaxMemo, &QsciScintilla::textChanged, this, &TFScripts::SyntaxMemoChange);
    connect(ui->SyntaxMemo, &QsciScintilla::cursorPositionChanged, this, [this](int line, int index) {
        // QScintilla counts lines and columns from 0, so the start of the text, 0 and 0, is shown
        // as "1: 1".
        ui->LCaretPos->setText(QStringLiteral("%1: %2").arg(line + 1).arg(index + 1));
    });
    ui->SyntaxMemo->installEventFilter(this);
    // The memo's own menu with the encoding's two actions below it.
    ui->SyntaxMemo->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui->SyntaxMemo, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        // The caller owns this menu, and it is deleted when the handler ends. That is why it is
        // run with exec(), which waits until it closes, and not with popup(). The two added
        // actions belong to the window and outlive it.
        std::unique_ptr<QMenu> menu(ui->SyntaxMemo->createStandardContextMenu());
        if (!menu)
            return;
        menu->setObjectName(QStringLiteral("PMSyntaxMemo"));
        menu->addSeparator();
        menu->addAction(action("AContentEncoder"));
        menu->addAction(action("AContentFromOriginal"));
        menu->exec(ui->SyntaxMemo->mapToGlobal(at));
    });
    // textEdited comes only from the user's typing, so filling the fields from a newly loaded row
    // does not mark the file as changed. The check box below uses clicked for the same reason.
    for (QLineEdit *edit : {static_cast<QLineEdit *>(ui->DBEUnitInfo), static_cast<QLineEdit *>(ui->DBEParamInfo),
                            static_cast<QLineEdit *>(ui->DBNECacheTimeout)})
        connect(edit, &QLineEdit::textEdited, this, [this]() { markChanged(false); });
    connect(ui->DBCBCacheOn, &QCheckBox::clicked, this, [this]() { markChanged(false); });
    connect(ui->PCMain, &QTabWidget::currentChanged, this, &TFScripts::PCMainChange);
    connect(ui->BBHome, &QToolButton::clicked, this, &TFScripts::BBHomeClick);
}

bool TFScripts::eventFilter(QObject *watched, QEvent *event)
{
    // The consoles get each event first; what they consume goes no further. Below, true likewise
    // keeps an event from its widget, while the focus cases fall through so that the widget still
    // handles them.
    if (consoleEventFilter(watched, event))
        return true;
    if (watched == ui->SyntaxMemo && event->type() == QEvent::FocusOut)
        SyntaxMemoExit();
    if (watched == ui->SyntaxMemo && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Other modifiers may be held along with Ctrl here, whereas F1 below counts only without
        // any.
        if (key->key() == Qt::Key_Space && (key->modifiers() & Qt::ControlModifier)) {
            CompletionRequest();
            return true;
        }
        if (key->key() == Qt::Key_F1 && key->modifiers() == Qt::NoModifier) {
            ShowHelpForSelection();
            return true;
        }
        // isHidden() asks about the panel's own state, so Escape keeps its normal meaning in the
        // editor while the search is closed.
        if (key->key() == Qt::Key_Escape && !ui->PSearch->isHidden()) {
            action("AContentSearch")->setChecked(false);
            // setChecked does not emit triggered, so the handler is called directly to bring the
            // panel in line with the action.
            AContentSearchExecute();
            return true;
        }
    }
    if (watched == ui->DBESearch && event->type() == QEvent::FocusIn)
        searchTextChanged();
    if ((watched == ui->DBEUnitInfo || watched == ui->DBEParamInfo) &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        applyModuleLooks();
    // The first click into the address shown after a navigation takes the whole address.
    if (watched == ui->DBEPreviewURL && event->type() == QEvent::MouseButtonRelease &&
        ui->DBEPreviewURL->property("navigated").toBool()) {
        setAddressLook(ui->DBEPreviewURL, false);
        // Done on the release because the press has already placed the caret, which would have
        // undone an earlier selection. The event stops here so that the edit does not act on it
        // again.
        ui->DBEPreviewURL->selectAll();
        return true;
    }
    return TFToolWindow::eventFilter(watched, event);
}

void TFScripts::showEvent(QShowEvent *event)
{
    TFToolWindow::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimized window is
    // restored. They must not reset the tabs and load everything again.
    if (event->spontaneous())
        return;
    ui->PCMain->setCurrentWidget(ui->TSScripts);
    // Lets the tree react to the user again, whatever state the last run left the flag in.
    m_rebuilding = false;
    resetSearchPanel();
    resetTabs();
    ui->CLBTables->clear();
    // Starting a timer that is already running restarts it, so two quick showings still lead to
    // one load.
    TGetData.start();
}

void TFScripts::TGetDataTimer()
{
    TGetData.stop();
    // Without the data module there is nothing to load from, and the window stays in its reset
    // state until it is shown again.
    if (!DMMain)
        return;
    // Only changed rows survive from the last run: the others are loaded from the server again when needed.
    DMMain->QAutoCommit->setSql(QStringLiteral("DELETE FROM SCRIPTS WHERE WAS_CHANGE = 0 OR WAS_CHANGE IS NULL"));
    // The NULL test is needed because in SQL a comparison of NULL with 0 is not true, so rows
    // without a mark would otherwise stay. The deletion comes before the refresh below, which
    // would otherwise start from the old rows.
    DMMain->QAutoCommit->exec();
    if (MainServices *main = MainServices::instance())
        main->OpenFormDataSets(this);
    AScriptsRefreshExecute();
    // The consoles and the search as a new showing finds them.
    nameQueryTabs();
    showSearchHits(false);
    ATableTreeExecute();
    loadTabs();
    // Called directly so that the current node is shown even when no signal from the tree led to
    // it.
    TVScriptsChange();
    AProfileLoadExecute();
}

void TFScripts::FormClose()
{
    // The steps run from the editor outwards: the stop flag is set, the editor is left as on a
    // loss of focus, and then the row is posted, so that what SyntaxMemoExit puts into the row is
    // included.
    m_encoderStop = true;
    SyntaxMemoExit();
    // Posting applies only to an open dataset; it may be closed if no file was chosen.
    if (FDSScripts->isActive())
        FDSScripts->postPending();
    saveTabs();
    AProfileSaveExecute();
}

QString TFScripts::shopSetting(const QString &key, const QString &defaultValue) const
{
    MainServices *main = MainServices::instance();
    // Reads from the "Scripts" section. Without the main services the caller gets its own default
    // back, so the result is usable even then.
    return main ? main->settings().ReadShopIni(QStringLiteral("Scripts"), key, defaultValue) : defaultValue;
}
