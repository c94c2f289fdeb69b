/*
 * Runs the window that lists the files attached to one element, with further pages for picture
 * work, plain text and the format XML. ShowFilesControl checks the table name, stores table,
 * element and user in the single window object and runs it as a dialog; FormShow then builds the
 * statements and opens the list. Most commands work on the current row of FDSFiles, whose upload
 * time and file name lead to a file in the store below the shop folder. Row changes start a short
 * timer that refills the preview window. Page changes and closing both pass through checks for
 * unsaved text, post pending edits and renumber the rows before they go on.
 */
#include "content/files/TFFilesControl.h"

#include "content/files/FilesTables.h"
#include "content/picture/JpegWriter.h"
#include "shell/LayoutBounds.h"
#include "content/files/PictureClipboard.h"
#include "content/files/TFFilesControlFrame.h"
#include "content/files/TFFilesControlPreview.h"
#include "exchange/TFServerGo.h"
#include "exchange/TransferFiles.h"
#include "platform/db/FbDataSet.h"
#include "platform/db/FbQuery.h"
#include "platform/editor/SyntaxEditor.h"
#include "platform/editor/SyntaxLexers.h"
#include "platform/ui/DBComboBox.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBGridColumn.h"
#include "platform/ui/DataSource.h"
#include "platform/ui/ModalLayer.h"
#include "shell/FileStore.h"
#include "shell/FormDataSets.h"
#include "shell/GridRoutines.h"
#include "shell/GridStyles.h"
#include "shell/LanguageSet.h"
#include "shell/MainServices.h"
#include "shell/ProgramPaths.h"
#include "shell/ShopSettings.h"
#include "shell/TDMMain.h"
#include "shell/TFFormDesign.h"
#include "ui_TFFilesControl.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QMenu>
#include <QSaveFile>
#include <QShowEvent>
#include <QTableView>
#include <QToolBar>

// The one window of its kind. ShowFilesControl creates it on first use and keeps it for later
// calls, and the destructor clears the pointer.
TFFilesControl *FFilesControl = nullptr;
namespace {

// {TABLE} is filled in by FilesTables::Statement and {FILTER} by openList, so this text cannot run
// as it stands. The order by POS is the one the user sees, which the move and renumber steps
// maintain.
const char kSelect[] =
    "SELECT ID, BASE_ID, ELEM_ID, KIND_KEY, FILE_NAME, FILE_SIZE, UPLOAD_TIME, UPLOAD_OK, REAL_NAME, "
    "PARENT_ID,  FORMAT_XML, POS FROM {TABLE} WHERE ELEM_ID = :ELEM_ID{FILTER} ORDER BY POS";
// Reads a single row again by its ID. It has no kind filter, so a row whose kind was just changed
// to kDescr can still be read back while the filter hides such rows.
const char kRefresh[] =
    "SELECT ID, BASE_ID, ELEM_ID, KIND_KEY, FILE_NAME, FILE_SIZE, UPLOAD_TIME, UPLOAD_OK, REAL_NAME, "
    "PARENT_ID,  FORMAT_XML, POS FROM {TABLE} WHERE {TABLE}.ID = :OLD_ID";
// The new values come from the row's fields, while :OLD_ID addresses the stored row. ID itself is
// not in the SET list, so an edit cannot renumber a record.
const char kUpdate[] = "UPDATE {TABLE} SET BASE_ID = :BASE_ID, ELEM_ID = :ELEM_ID, KIND_KEY = :KIND_KEY, "
                       "FILE_NAME = :FILE_NAME,  FILE_SIZE = :FILE_SIZE, UPLOAD_TIME = :UPLOAD_TIME, "
                       "UPLOAD_OK = :UPLOAD_OK, REAL_NAME = :REAL_NAME,  PARENT_ID = :PARENT_ID, "
                       "FORMAT_XML = :FORMAT_XML, POS = :POS WHERE ID = :OLD_ID";
const char kDelete[] = "DELETE FROM {TABLE} WHERE ID = :OLD_ID";
// :PARENT_ID comes from the current row of FDSFiles, which is the master of this data set.
const char kParent[] = "SELECT ID, FILE_NAME, UPLOAD_TIME, REAL_NAME  FROM {TABLE} WHERE ID = :PARENT_ID";
// The kind filter hides description pictures; a row without a kind is no description picture.
const char kKindFilter[] = " AND (KIND_KEY IS NULL OR KIND_KEY <> 'kDescr')";

const QString kTempImage = QStringLiteral("TempImage.jpg");
const QString kTempClipboard = QStringLiteral("TempCbdImage.jpg");

} // namespace

TFFilesControl::TFFilesControl(QWidget *parent) : TFToolDialog(parent), ui(std::make_unique<Ui::TFFilesControl>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setIconName(QStringLiteral("FilesControl"));
    setSizeGripEnabled(false);

    FDSFiles = NewDataSet(this, "FDSFiles", {.autoCommit = true});
    // The master link makes the parent record follow the current file row, so no handler here has
    // to reopen it when the row changes.
    FDSParent = NewDataSet(this, "FDSParent", {.master = FDSFiles});
    FDSKindKey = NewDataSet(this, "FDSKindKey",
                            {.select = "SELECT ID, KEY_NAME, VALUE_TXT FROM CUT_KEY_VALUE WHERE KEY_SET_CODE = "
                                       ":KEY_SET_CODE ORDER BY POS"});
    // KIND_NAME is not a column of the files table. It is looked up by matching the row's KIND_KEY
    // with KEY_NAME and showing VALUE_TXT, so FDSKindKey has to be open with the right key set for
    // the names to appear.
    FDSFiles->addLookupField(QStringLiteral("KIND_NAME"), QStringLiteral("KIND_KEY"), FDSKindKey,
                             QStringLiteral("KEY_NAME"), QStringLiteral("VALUE_TXT"));
    DSFiles = NewDataSource(this, "DSFiles", FDSFiles);
    m_parentSource = NewDataSource(this, "DSParent", FDSParent);

    TPreview = new QTimer(this);
    TPreview->setObjectName(QStringLiteral("TPreview"));
    // Single shot with 300 ms: the preview is filled once after a row change instead of for each
    // row the user passes.
    TPreview->setSingleShot(true);
    TPreview->setInterval(300);
    connect(TPreview, &QTimer::timeout, this, &TFFilesControl::TPreviewTimer);
    TImgFinalSize = new QTimer(this);
    TImgFinalSize->setObjectName(QStringLiteral("TImgFinalSize"));
    TImgFinalSize->setSingleShot(true);
    TImgFinalSize->setInterval(1000);
    // Runs the picture preview a second after the timer was last started. Sizes of 2 or less are
    // skipped, so a half-typed number such as the 1 of 1200 starts no rendering.
    connect(TImgFinalSize, &QTimer::timeout, this, [this]() {
        if (ui->DBEImgFinalW->value() > 2 && ui->DBEImgFinalH->value() > 2)
            AImgPreviewExecute();
    });

    ui->RGFrameKind->setItems({QStringLiteral("Rectangle"), QStringLiteral("Poligon")});
    ui->DBCBMaskPos->setItems({QStringLiteral("Center"), QStringLiteral("Left-Top"), QStringLiteral("Right-Top"),
                               QStringLiteral("Right-Bottom"), QStringLiteral("Left-Bottom")});
    ui->SMFormat->setWrapMode(QsciScintilla::WrapWord);
    SyntaxLexers::apply(ui->SMFormat, QStringLiteral("XML documents"));
    SyntaxLexers::apply(ui->SMTxt, SyntaxLexers::plainText());
    ui->SPImage->setStretchFactor(0, 3);
    ui->SPImage->setStretchFactor(1, 1);

    buildGrid();
    buildActions();
    connectPage();
    LoadLanguageSet(this, LangMessages, MainServices::language());

    ui->PCFiles->setCurrentIndex(PageFiles);
    // The first show opens the preview along with the list. Later shows use the state that done
    // stored.
    m_previewWanted = true;
    // Checked means that all kinds are listed. Setting it from code emits toggled but not
    // triggered, so openList does not run here, where no table has been set yet.
    action(QStringLiteral("AFilterKind"))->setChecked(true);
    resize(980, 680);
}

TFFilesControl::~TFFilesControl()
{
    if (FFilesControl == this)
        FFilesControl = nullptr;
}

DBGrid *TFFilesControl::grid() const
{
    return ui->DBFiles;
}

// Finds an action by its object name. The callers use the result without a null test, so a name
// used here must exist as an action of the form.
QAction *TFFilesControl::action(const QString &name) const
{
    return findChild<QAction *>(name);
}

PictureFrameView *TFFilesControl::view() const
{
    return ui->IBase;
}

TFFilesControlFrame *TFFilesControl::resultFrame() const
{
    return ui->FFilesControlFrame;
}

SyntaxEditor *TFFilesControl::textMemo() const
{
    return ui->SMTxt;
}

SyntaxEditor *TFFilesControl::formatMemo() const
{
    return ui->SMFormat;
}

// Ends in a slash, so callers append a file or folder name directly. Without the main services the
// result is empty.
QString TFFilesControl::shopFolder() const
{
    MainServices *main = MainServices::instance();
    return main ? ProgramPaths::withSlash(main->shopFolder()) : QString();
}

// One fixed name in the shop folder, so each new preview picture written there takes the place of
// the one before.
QString TFFilesControl::previewFile() const
{
    return shopFolder() + kTempImage;
}

// The shop's CodePage setting from the Connect section, or windows-1251 when the setting is absent
// or empty.
QByteArray TFFilesControl::codePage() const
{
    MainServices *main = MainServices::instance();
    const QString page =
        main ? main->settings().ReadShopIni(QStringLiteral("Connect"), QStringLiteral("CodePage"), QString())
             : QString();
    return page.isEmpty() ? QByteArrayLiteral("windows-1251") : page.toLatin1();
}

// Builds shop folder, folder for the upload time, slash and file name. An empty result means there
// is no usable file, and callers test for that before they open anything.
QString TFFilesControl::localFile(const QDateTime &uploadTime, const QString &fileName) const
{
    // A name from the server that is no plain file name of the store names no file here.
    if (!TransferFiles::namesStoreFile(uploadTime, fileName))
        return QString();
    return shopFolder() + FileStoreFolder(uploadTime) + QLatin1Char('/') + fileName;
}

// Empty when the list is closed or has no rows, so a caller needs only the one test for an empty
// name. A path that is returned need not exist on this disk, because the file may not have been
// downloaded yet.
QString TFFilesControl::currentLocalFile() const
{
    if (!FDSFiles->isActive() || FDSFiles->isEmpty())
        return QString();
    return localFile(FDSFiles->value(QStringLiteral("UPLOAD_TIME")).toDateTime(),
                     FDSFiles->asString(QStringLiteral("FILE_NAME")));
}

QStringList TFFilesControl::kindKeys() const
{
    return ui->DBCBKindKey->keyItems();
}

void TFFilesControl::buildGrid()
{
    DBGrid *g = ui->DBFiles;
    g->setDataSource(DSFiles);
    g->setMultiSelect(true);
    g->addColumn(QStringLiteral("UPLOAD_TIME"), QStringLiteral("Time"))->setReadOnly(true);
    g->column(0)->setDisplayFormat(QStringLiteral("ddddd t"));
    DBGridColumn *name = g->addColumn(QStringLiteral("FILE_NAME"), QStringLiteral("File"));
    name->setReadOnly(true);
    // Shows the name with its store folder in front. The folder is derived from the upload time of
    // the same row, which is why this needs the row number and not just the cell value. A row
    // whose ID is null or 0 shows the bare name.
    name->onGetRowText = [this](int row, const QVariant &value) {
        const int id = FDSFiles->fieldIndex(QStringLiteral("ID"));
        if (FDSFiles->valueAt(row, id).toLongLong() == 0)
            return value.toString();
        const QDateTime time = FDSFiles->valueAt(row, FDSFiles->fieldIndex(QStringLiteral("UPLOAD_TIME"))).toDateTime();
        return FileStoreFolder(time) + QLatin1Char('/') + value.toString();
    };
    g->addColumn(QStringLiteral("REAL_NAME"), QStringLiteral("Name"));
    DBGridColumn *kind = g->addColumn(QStringLiteral("KIND_NAME"), QStringLiteral("Kind"));
    kind->setDropDownColumns({LookupListColumn{QStringLiteral("VALUE_TXT"), QString(), 0}});
    DBGridColumn *size = g->addColumn(QStringLiteral("FILE_SIZE"), QStringLiteral("Size"));
    size->setReadOnly(true);
    size->setDisplayFormat(QStringLiteral(",#"));
    DBGridColumn *ok = g->addColumn(QStringLiteral("UPLOAD_OK"), QStringLiteral("State"));
    ok->setReadOnly(true);
    ok->setAlignment(Qt::AlignCenter);
    DBGridColumn *base = g->addColumn(QStringLiteral("BASE_ID"), QStringLiteral("On the server"));
    base->setReadOnly(true);
    base->setAlignment(Qt::AlignCenter);
    // Turns a key into a yes or no mark: 0 while BASE_ID is null, 1 for any other value.
    base->onGetText = [](const QVariant &value) { return value.isNull() ? QStringLiteral("0") : QStringLiteral("1"); };
    g->setColumnWidth(g->column(1), 260);
    g->setColumnWidth(g->column(2), 220);
    // The tests are not exclusive and run in this order. A kBase row with a null BASE_ID first
    // gets the FileBase style and then HasntBase on top, so what HasntBase sets is applied last.
    g->onGetCellParams = [](DBGridCellParams &p) {
        MainServices *main = MainServices::instance();
        if (!main)
            return;
        const QString kind = p.value(QStringLiteral("KIND_KEY")).toString();
        if (kind == QLatin1String("kBase"))
            ApplySpecialRow(p.font, p.fontColor, p.background, QStringLiteral("FileBase"), main->gridOptions());
        if (kind == QLatin1String("kDescr"))
            ApplySpecialRow(p.font, p.fontColor, p.background, QStringLiteral("FileDescr"), main->gridOptions());
        if (p.value(QStringLiteral("BASE_ID")).isNull())
            ApplySpecialRow(p.font, p.fontColor, p.background, QStringLiteral("HasntBase"), main->gridOptions());
    };
    g->onKeyDown = [this](int &key, Qt::KeyboardModifiers modifiers) { gridKeyDown(key, modifiers); };
    // Leaving a column posts the row's pending edit.
    connect(g, &DBGrid::columnExit, this, [this]() { FDSFiles->postPending(); });
    connect(g, &DBGrid::doubleClicked, this, [this]() {
        if (FDSFiles->recordCount() > 0 && !gridEditing())
            AFilePreviewExecute();
    });
    // The timer is started only when it is idle and is not restarted by further changes. Rows
    // passed at 0, 100 and 200 ms therefore give one refill at 300 ms, for whichever row is
    // current by then.
    connect(FDSFiles, &FbDataSet::opened, this, [this]() {
        updateActions();
        if (!TPreview->isActive())
            TPreview->start();
    });
    connect(FDSFiles, &FbDataSet::afterPost, this, [this]() {
        updateActions();
        if (!TPreview->isActive())
            TPreview->start();
    });
    connect(FDSFiles, &FbDataSet::currentChanged, this, [this](int) {
        updateActions();
        if (!TPreview->isActive())
            TPreview->start();
    });
    connect(FDSFiles, &FbDataSet::rowRemoved, this, [this](int) { updateActions(); });
}

void TFFilesControl::buildActions()
{
    // Pairs the object names of the form's actions with their handlers. Renaming an action in the
    // form without changing it here leaves it without a handler.
    const QList<std::pair<const char *, void (TFFilesControl::*)()>> handlers = {
        {"ADownloadFiles", &TFFilesControl::ADownloadFilesExecute},
        {"AFileAdd", &TFFilesControl::AFileAddExecute},
        {"AFileDel", &TFFilesControl::AFileDelExecute},
        {"AFileUp", &TFFilesControl::AFileUpExecute},
        {"AFileDown", &TFFilesControl::AFileDownExecute},
        {"AFileCopy", &TFFilesControl::AFileCopyExecute},
        {"AFilePaste", &TFFilesControl::AFilePasteExecute},
        {"ASaveLocalFile", &TFFilesControl::ASaveLocalFileExecute},
        {"AFilePreview", &TFFilesControl::AFilePreviewExecute},
        {"AFilterKind", &TFFilesControl::AFilterKindExecute},
        {"AGroupProfileSet", &TFFilesControl::AGroupProfileSetExecute},
        {"AGroupProfileSetNew", &TFFilesControl::AGroupProfileSetNewExecute},
        {"AFormDesign", &TFFilesControl::AFormDesignExecute},
        {"ATxtSave", &TFFilesControl::ATxtSaveExecute},
        {"AFormatSave", &TFFilesControl::AFormatSaveExecute},
        {"AImgInit", &TFFilesControl::AImgInitExecute},
        {"AImgPreview", &TFFilesControl::AImgPreviewExecute},
        {"AImgSave", &TFFilesControl::AImgSaveExecute},
        {"AImgCopySave", &TFFilesControl::AImgCopySaveExecute},
        {"AImgSelectAll", &TFFilesControl::AImgSelectAllExecute},
        {"AImgScaleReset", &TFFilesControl::AImgScaleResetExecute},
    };
    // Connected to triggered, not toggled, so setChecked calls elsewhere in the class change a
    // mark without running the command.
    for (const auto &[name, handler] : handlers)
        connect(action(QString::fromLatin1(name)), &QAction::triggered, this, handler);

    // The list's keys act while the list page shows; the page's own editors take their keys first.
    const QStringList listActions = {
        QStringLiteral("ADownloadFiles"), QStringLiteral("AFileAdd"),       QStringLiteral("AFileDel"),
        QStringLiteral("AFileUp"),        QStringLiteral("AFileDown"),      QStringLiteral("AFileCopy"),
        QStringLiteral("AFilePaste"),     QStringLiteral("ASaveLocalFile"), QStringLiteral("AFilePreview"),
        QStringLiteral("AFilterKind"),    QStringLiteral("AFormDesign")};
    // The same action objects go to the page, the toolbar and the popup menu, so enabling or
    // checking one in updateActions or setPreviewOn shows in all three places.
    m_popup = new QMenu(this);
    for (const QString &name : listActions) {
        QAction *a = action(name);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        ui->TSFiles->addAction(a);
        ui->TBFiles->addAction(a);
        m_popup->addAction(a);
    }
    ui->DBFiles->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position arrives in viewport coordinates because the table view is a scroll area, hence
    // the mapping through the viewport.
    connect(ui->DBFiles->view(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { m_popup->popup(ui->DBFiles->view()->viewport()->mapToGlobal(at)); });
    ui->BGroupProfileSet->setDefaultAction(action(QStringLiteral("AGroupProfileSet")));
    ui->BGroupProfileSetNew->setDefaultAction(action(QStringLiteral("AGroupProfileSetNew")));

    ui->TBTxt->addAction(action(QStringLiteral("ATxtSave")));
    // One menu of highlighting styles serves both the toolbar entry and the text editor's context
    // menu. Choosing a style changes only how SMTxt is displayed.
    m_lexerMenu = new QMenu(this);
    for (const QString &name : SyntaxLexers::names()) {
        QAction *lexer = m_lexerMenu->addAction(name);
        connect(lexer, &QAction::triggered, this, [this, name]() { SyntaxLexers::apply(ui->SMTxt, name); });
    }
    QAction *styles = action(QStringLiteral("ATxtStyles"));
    styles->setMenu(m_lexerMenu);
    ui->TBTxt->addAction(styles);
    ui->SMTxt->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui->SMTxt, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { m_lexerMenu->popup(ui->SMTxt->mapToGlobal(at)); });
    ui->TBFormat->addAction(action(QStringLiteral("AFormatSave")));

    connect(ui->BImgPreview, &QPushButton::clicked, this, &TFFilesControl::AImgPreviewExecute);
    connect(ui->BImgSave, &QPushButton::clicked, this, &TFFilesControl::AImgSaveExecute);
    connect(ui->BImgCopySave, &QPushButton::clicked, this, &TFFilesControl::AImgCopySaveExecute);
    connect(ui->BImgSelectAll, &QPushButton::clicked, this, &TFFilesControl::AImgSelectAllExecute);
    connect(ui->BImgScaleReset, &QPushButton::clicked, this, &TFFilesControl::AImgScaleResetExecute);
    // A QPushButton cannot take a default action as the tool buttons above do, so these three copy
    // the enabled state whenever their action changes. A click runs the handler directly, which
    // makes the button's own state the barrier against a disabled command.
    for (const char *name : {"AImgPreview", "AImgSave", "AImgCopySave"}) {
        QAction *a = action(QString::fromLatin1(name));
        QPushButton *button = name == QByteArray("AImgPreview") ? ui->BImgPreview
                              : name == QByteArray("AImgSave")  ? ui->BImgSave
                                                                : ui->BImgCopySave;
        connect(a, &QAction::changed, button, [a, button]() { button->setEnabled(a->isEnabled()); });
    }

    connect(ui->PCFiles, &QTabWidget::currentChanged, this, &TFFilesControl::PageChanged);
    // Choosing a profile is what enables the two group commands, so the actions are judged again
    // on each change.
    connect(ui->DBCBGroupProfileSet, &QComboBox::currentIndexChanged, this, [this](int) { updateActions(); });
    // m_loadingText is set while code fills an editor. Without it, loading a text would count as
    // an edit and leaving the page would ask about saving.
    connect(ui->SMTxt, &QsciScintilla::textChanged, this, [this]() {
        if (!m_loadingText)
            m_textChanged = true;
    });
    connect(ui->SMFormat, &QsciScintilla::textChanged, this, [this]() {
        if (!m_loadingText)
            m_formatChanged = true;
    });
}
bool TFFilesControl::gridEditing() const
{
    return ui->DBFiles->cellEditing();
}

// While a cell is being edited, the keys belong to its editor and must not select rows.
void TFFilesControl::gridKeyDown(int &key, Qt::KeyboardModifiers modifiers)
{
    if (gridEditing())
        return;
    GridSelectKeys(ui->DBFiles, FDSFiles, key, modifiers);
}

// Sets the actions from the row count: with one row it can be deleted, saved or copied, but moving
// needs two. The group commands also need a chosen profile and no run in progress. A closed list
// counts as zero rows.
void TFFilesControl::updateActions()
{
    const int rows = FDSFiles->isActive() ? FDSFiles->recordCount() : 0;
    for (const char *name : {"AFileDel", "ASaveLocalFile", "AFileCopy"})
        action(QString::fromLatin1(name))->setEnabled(rows > 0);
    action(QStringLiteral("AFileUp"))->setEnabled(rows > 1);
    action(QStringLiteral("AFileDown"))->setEnabled(rows > 1);
    const bool profile = ui->DBCBGroupProfileSet->currentIndex() >= 0;
    action(QStringLiteral("AGroupProfileSet"))->setEnabled(rows > 0 && profile && !m_groupRunning);
    action(QStringLiteral("AGroupProfileSetNew"))->setEnabled(rows > 0 && profile && !m_groupRunning);
}

// Spontaneous events come from the window system, for example when a minimised window is restored.
// They must not reset the page and reload the list, so FormShow runs only for a show made by the
// program.
void TFFilesControl::showEvent(QShowEvent *event)
{
    TFToolDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

// Size and position are stored while the window is going away by the program's own action.
// ShowFilesControl restores them before the next show.
void TFFilesControl::hideEvent(QHideEvent *event)
{
    if (!event->spontaneous()) {
        LayoutBounds::save(this);
        LayoutBounds::writeNumber(this, QStringLiteral("GBImgFinal.Height"), ui->GBImgFinal->height());
    }
    TFToolDialog::hideEvent(event);
}

void TFFilesControl::changeEvent(QEvent *event)
{
    TFToolDialog::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMaximized) &&
        MainServices::instance()) {
        // Maximising means the work area under the main strip.
        QTimer::singleShot(0, this, [this]() {
            if (!(windowState() & Qt::WindowMaximized))
                return;
            setWindowState(windowState() & ~Qt::WindowMaximized);
            if (MainServices *main = MainServices::instance())
                main->PlaceChildWindow(this);
        });
    }
}

// Brings the reused window to a fresh state for the table, element and user set by the caller.
// Page, timer and change flags are reset first, because the early exit for a wrong table goes
// through done, which reads them.
void TFFilesControl::FormShow()
{
    m_finalHeight = LayoutBounds::readNumber(this, QStringLiteral("GBImgFinal.Height"));

    // m_switching keeps PageChanged from treating this as the user leaving a page, which could ask
    // about changes of an earlier session.
    m_switching = true;
    ui->PCFiles->setCurrentIndex(PageFiles);
    m_switching = false;
    m_page = PageFiles;
    TPreview->stop();
    ui->PBGroup->hide();
    m_textChanged = m_formatChanged = false;

    // Only a files table of the schema stands in the statements below, whoever set the name.
    if (!FilesTables::IsFilesTable(DMMain->FIBDatabase, FilesTable)) {
        // Rejecting waits until the show event has returned, so the dialog is not closed in the
        // middle of being shown.
        QTimer::singleShot(0, this, &QDialog::reject);
        return;
    }
    m_kindKeySet = FilesTables::KindKeySet(FilesTable);
    FillKeyValueCombo(0, ui->DBCBKindKey, m_kindKeySet);
    FillKeyValueCombo(2, ui->DBCBFilesMask, QStringLiteral("FILES_MASK"));
    FillKeyValueCombo(1, ui->DBCBImgProfile, QStringLiteral("FILES_PROFILE"));
    FillKeyValueCombo(1, ui->DBCBGroupProfileSet, QStringLiteral("FILES_PROFILE"));
    // No profile is preselected, so the group commands stay disabled until the user picks one.
    ui->DBCBGroupProfileSet->setCurrentIndex(-1);
    // Closed first so that opening it runs the query with the new key set. It precedes the file
    // list, whose kind names are looked up in it.
    FDSKindKey->close();
    FDSKindKey->setParam(QStringLiteral("KEY_SET_CODE"), m_kindKeySet);
    FDSKindKey->open();

    FDSParent->close();
    FDSParent->setSelectSql(FilesTables::Statement(QString::fromLatin1(kParent), FilesTable));
    // An edit still pending here belongs to the previous list. It is discarded, because posting it
    // after the statements change would send it to another table.
    FDSFiles->close(FbDataSet::DiscardPending);
    FDSFiles->setRefreshSql(FilesTables::Statement(QString::fromLatin1(kRefresh), FilesTable));
    FDSFiles->setUpdateSql(FilesTables::Statement(QString::fromLatin1(kUpdate), FilesTable));
    FDSFiles->setDeleteSql(FilesTables::Statement(QString::fromLatin1(kDelete), FilesTable));
    FDSFiles->setParam(QStringLiteral("ELEM_ID"), ElementId);
    openList();
    // Opened after the list, since its parameter is taken from the list's current row.
    FDSParent->open();

    if (m_previewWanted)
        setPreviewOn(true);
    ui->DBFiles->view()->setFocus();
}

// Reopens the list for the present filter and returns to the row that was current. Closing here is
// not told to discard, so when the close is refused the method leaves the old list as it is. A
// current row that the new filter hides cannot be found again.
void TFFilesControl::openList()
{
    QString select = FilesTables::Statement(QString::fromLatin1(kSelect), FilesTable);
    // With the filter action checked the placeholder becomes empty text and all kinds appear.
    // Unchecked, the condition is added and kDescr rows drop out.
    select.replace(QStringLiteral("{FILTER}"),
                   action(QStringLiteral("AFilterKind"))->isChecked() ? QString() : QString::fromLatin1(kKindFilter));
    const QVariant current =
        FDSFiles->isActive() && !FDSFiles->isEmpty() ? FDSFiles->value(QStringLiteral("ID")) : QVariant();
    if (FDSFiles->isActive() && !FDSFiles->close())
        return;
    // The selection refers to rows of the list that was just closed, so it is dropped before the
    // new rows arrive.
    ui->DBFiles->clearSelectedRows();
    FDSFiles->setSelectSql(select);
    FDSFiles->open();
    if (!current.isNull())
        FDSFiles->locate(QStringLiteral("ID"), {current});
    updateActions();
}

// The tab has already changed when this runs. m_page still holds the page being left, and if
// leavePage refuses, the tab is set back under m_switching so that the return does not come here
// as another change.
void TFFilesControl::PageChanged(int page)
{
    if (m_switching || page == m_page)
        return;
    const int old = m_page;
    if (!leavePage(old)) {
        m_switching = true;
        ui->PCFiles->setCurrentIndex(old);
        m_switching = false;
        return;
    }
    m_page = page;
    enterPage(page);
}

// Returns false only when the user cancels or a save fails, and then the page has to stay.
bool TFFilesControl::leavePage(int page)
{
    if (page == PageText && m_textChanged && !askSaveChanges(page))
        return false;
    if (page == PageFormat && m_formatChanged && !askSaveChanges(page))
        return false;
    if (page == PageFiles) {
        // The pending edit is posted before the positions are rewritten, so renumbering works on
        // stored rows. The selection is then reduced to the current row, which the other pages
        // work on.
        FDSFiles->postPending();
        RenumberPos(FDSFiles);
        ui->DBFiles->clearSelectedRows();
        if (FDSFiles->isActive() && !FDSFiles->isEmpty())
            ui->DBFiles->setSelected(FDSFiles->bookmark(), true);
        // Remembered before hiding, so that enterPage and done can tell whether the user had the
        // preview open.
        m_previewOnFiles = previewShown();
        setPreviewOn(false);
    }
    if (page == PageImage)
        TImgFinalSize->stop();
    return true;
}

void TFFilesControl::enterPage(int page)
{
    switch (page) {
    case PageFiles:
        if (m_previewOnFiles)
            setPreviewOn(true);
        updateActions();
        break;
    case PageImage:
        placeImagePane();
        AImgInitExecute();
        break;
    case PageText:
        // m_page already names the text page here, so this switch goes through PageChanged as a
        // normal page change and brings back the list with its preview.
        if (!loadText())
            ui->PCFiles->setCurrentIndex(PageFiles);
        break;
    case PageFormat:
        m_loadingText = true;
        ui->SMFormat->setText(FDSFiles->isActive() && !FDSFiles->isEmpty()
                                  ? FDSFiles->asString(QStringLiteral("FORMAT_XML"))
                                  : QString());
        m_loadingText = false;
        m_formatChanged = false;
        break;
    }
}

// Yes saves first (staying when the save fails), No drops the changes, Cancel stays.
bool TFFilesControl::askSaveChanges(int page)
{
    const int answer = LangMessage(LangMessages, QStringLiteral("SaveChanges"), {}, windowTitle(),
                                   ModalLayer::MbYesNoCancel | ModalLayer::MbIconWarning, this);
    if (answer == ModalLayer::IdCancel)
        return false;
    // The result of the save is passed on, so a failed save keeps the user on the page with the
    // text intact.
    if (answer == ModalLayer::IdYes)
        return page == PageText ? saveText() : saveFormat();
    // Clearing the flag drops the changes as far as leavePage and done are concerned; neither asks
    // about them again.
    if (page == PageText)
        m_textChanged = false;
    else
        m_formatChanged = false;
    return true;
}

// A successful BeginTransfer must be matched by EndTransfer. The download moves through the data
// set, so the current row is bookmarked before and restored after. The preview timer is then
// started, because the current row's file may have just arrived.
void TFFilesControl::ADownloadFilesExecute()
{
    if (!FServerGo || !FServerGo->BeginTransfer(this))
        return;
    const FbDataSet::Bookmark current = FDSFiles->bookmark();
    FServerGo->DownloadTableFiles(FDSFiles, 0);
    FServerGo->EndTransfer(this);
    FDSFiles->gotoBookmark(current);
    TPreview->start();
}

void TFFilesControl::AFileAddExecute()
{
    if (!action(QStringLiteral("AFileAdd"))->isEnabled() || gridEditing())
        return;
    QFileDialog dialog(this);
    dialog.setObjectName(QStringLiteral("ODFiles"));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilter(QStringLiteral("*.* (*)"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (ModalLayer::execDialog(&dialog) != QDialog::Accepted)
        return;
    addFiles(dialog.selectedFiles());
}

// Each file becomes its own record of kind kBase, and a failure does not stop the rest. With three
// files of which the second fails, last ends as the ID of the third and the message names only the
// second.
void TFFilesControl::addFiles(const QStringList &files)
{
    qint64 last = 0;
    QStringList failed;
    for (const QString &file : files) {
        NewFileRecord record;
        record.sourceFile = file;
        record.realName = QFileInfo(file).fileName();
        record.table = FilesTable;
        record.userId = UserId;
        record.elemId = ElementId;
        record.kindKey = QStringLiteral("kBase");
        const AddedFile added = AddFileRecord(*DMMain->QAutoCommit, shopFolder(), record);
        if (added.ok())
            last = added.id;
        else
            failed << QFileInfo(file).fileName();
    }
    afterAdding(last);
    if (!failed.isEmpty())
        LangMessage(LangMessages, QStringLiteral("FileAddError"), {failed.join(QStringLiteral(", "))}, windowTitle(),
                    ModalLayer::MbIconError, this);
}

// Shared end of adding and pasting. The loaded rows are renumbered first, then the list is read
// again so that the new records appear. The cursor goes to the given record, or to the last row
// when the ID is 0.
void TFFilesControl::afterAdding(qint64 lastId)
{
    RenumberPos(FDSFiles);
    ui->DBFiles->clearSelectedRows();
    FDSFiles->fullRefresh();
    if (lastId > 0)
        FDSFiles->locate(QStringLiteral("ID"), {lastId});
    else
        FDSFiles->last();
    updateActions();
}

void TFFilesControl::AFileDelExecute()
{
    if (!action(QStringLiteral("AFileDel"))->isEnabled() || gridEditing())
        return;
    RenumberPos(FDSFiles);
    if (LangMessage(LangMessages, QStringLiteral("SureDelFile"), {}, windowTitle(), ModalLayer::MbDestructiveQuestion,
                    this) != ModalLayer::IdYes)
        return;
    // The rows go; their files stay in the store.
    DeleteSelectedRows(FDSFiles, ui->DBFiles, ui->PBGroup, MainServices::instance());
    updateActions();
}

void TFFilesControl::AFileUpExecute()
{
    if (action(QStringLiteral("AFileUp"))->isEnabled() && !gridEditing())
        MoveRowsUp(FDSFiles, ui->DBFiles);
}

void TFFilesControl::AFileDownExecute()
{
    if (action(QStringLiteral("AFileDown"))->isEnabled() && !gridEditing())
        MoveRowsDown(FDSFiles, ui->DBFiles);
}

// Having no usable file path and failing to fill the clipboard lead to the same message.
void TFFilesControl::AFileCopyExecute()
{
    if (!action(QStringLiteral("AFileCopy"))->isEnabled() || gridEditing())
        return;
    const QString file = currentLocalFile();
    if (file.isEmpty() || !SetClipboardPicture(readPicture(file)))
        LangMessage(LangMessages, QStringLiteral("FileCopyError"), {}, windowTitle(), ModalLayer::MbIconError, this);
}

void TFFilesControl::AFilePasteExecute()
{
    if (gridEditing())
        return;
    const QImage picture = ClipboardPicture();
    if (picture.isNull()) {
        LangMessage(LangMessages, QStringLiteral("CannotFilePast"), {}, windowTitle(), ModalLayer::MbIconWarning, this);
        return;
    }
    const QString temp = shopFolder() + kTempClipboard;
    // Any earlier picture is removed first, so the existence test below proves that this paste
    // wrote the file and an old picture cannot be added by mistake.
    QFile::remove(temp);
    if (!JpegWriter::writeFile(picture, 90, temp) || !QFile::exists(temp)) {
        LangMessage(LangMessages, QStringLiteral("FilePastError"), {}, windowTitle(), ModalLayer::MbIconError, this);
        return;
    }
    NewFileRecord record;
    record.sourceFile = temp;
    record.realName = LangText(LangMessages, QStringLiteral("FromClipboard"));
    record.table = FilesTable;
    record.userId = UserId;
    record.elemId = ElementId;
    record.kindKey = QStringLiteral("kBase");
    const AddedFile added = AddFileRecord(*DMMain->QAutoCommit, shopFolder(), record);
    // The list is refreshed and the cursor placed before the failure message, so the user sees the
    // actual rows behind the box.
    afterAdding(added.id);
    if (!added.ok())
        LangMessage(LangMessages, QStringLiteral("FilePastError"), {}, windowTitle(), ModalLayer::MbIconError, this);
}

// Copies the current row's stored file to a place the user picks. The dialog proposes the store's
// FILE_NAME, not REAL_NAME.
void TFFilesControl::ASaveLocalFileExecute()
{
    if (!action(QStringLiteral("ASaveLocalFile"))->isEnabled() || gridEditing())
        return;
    const QString source = currentLocalFile();
    QFileDialog dialog(this);
    dialog.setObjectName(QStringLiteral("SDFile"));
    dialog.setWindowTitle(LangText(LangMessages, QStringLiteral("SaveFileTitle")).isEmpty()
                              ? QStringLiteral("Save file")
                              : LangText(LangMessages, QStringLiteral("SaveFileTitle")));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(QStringLiteral("*.* (*)"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.selectFile(FDSFiles->asString(QStringLiteral("FILE_NAME")));
    if (ModalLayer::execDialog(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString target = dialog.selectedFiles().first();
    QFile in(source);
    // QSaveFile writes to a temporary file and replaces the target only on commit. If reading or
    // writing fails midway, an existing target keeps its old content.
    QSaveFile out(target);
    bool ok = !source.isEmpty() && in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly);
    // Blocks of 1 << 20 bytes, which is 1 MiB, keep large files out of memory; 2.5 MiB takes three
    // reads. An empty block before the end of the file means a read error and ends the copy as
    // failed. A file of zero bytes skips the loop and is saved empty.
    while (ok && !in.atEnd()) {
        const QByteArray block = in.read(1 << 20);
        ok = !block.isEmpty() && out.write(block) == block.size();
    }
    if (!ok || !out.commit())
        LangMessage(LangMessages, QStringLiteral("FileSaveError"), {QDir::toNativeSeparators(target)}, windowTitle(),
                    ModalLayer::MbIconError, this);
}

bool TFFilesControl::previewShown() const
{
    return m_preview && m_preview->isVisible();
}

// The one place that shows or hides the preview, so the window and the action's check mark stay
// together. The preview window is created on first use and only hidden afterwards; its own close
// button comes back here through closedByUser.
void TFFilesControl::setPreviewOn(bool on)
{
    QAction *a = action(QStringLiteral("AFilePreview"));
    if (!on) {
        if (m_preview)
            m_preview->hide();
        a->setChecked(false);
        return;
    }
    if (!m_preview) {
        m_preview = new TFFilesControlPreview(this);
        connect(m_preview, &TFFilesControlPreview::closedByUser, this, [this]() { setPreviewOn(false); });
    }
    m_preview->showPlaced();
    a->setChecked(true);
    fillPreview();
}

void TFFilesControl::AFilePreviewExecute()
{
    // Decides by what is visible, not by the check mark, which Qt has already flipped when a
    // checkable action triggers.
    setPreviewOn(!previewShown());
}

void TFFilesControl::TPreviewTimer()
{
    // The timer can still fire after the preview was hidden, for instance when done posts an edit.
    // This test then ends it, and also guards fillPreview against a preview that was never
    // created.
    if (previewShown())
        fillPreview();
}

// Needs m_preview to exist, which both callers ensure. A row whose file is not on this disk clears
// the preview instead of leaving the previous row's picture there.
void TFFilesControl::fillPreview()
{
    const QString file = currentLocalFile();
    if (file.isEmpty() || !QFileInfo::exists(file))
        m_preview->clearFile();
    else
        m_preview->showFile(file);
}

// The action's check mark has already changed when this runs, so openList reads the new state from
// it.
void TFFilesControl::AFilterKindExecute()
{
    openList();
}

// Calls the free function of the same name. The leading colons are needed, since without them the
// name would resolve to this method, which takes no arguments.
void TFFilesControl::AFormDesignExecute()
{
    ::AFormDesignExecute(ui->DBFiles, MainServices::language());
}

void TFFilesControl::AGroupProfileSetExecute()
{
    groupRun(false);
}

void TFFilesControl::AGroupProfileSetNewExecute()
{
    groupRun(true);
}
// Each way of closing the dialog by result ends here, and returning without calling the base
// method keeps the window open. Unsaved text is settled first, while cancelling still costs
// nothing; only then are edits posted and data closed.
void TFFilesControl::done(int result)
{
    // A group run ends by itself; the window stays until then.
    if (m_groupRunning || ui->PBGroup->isVisible())
        return;
    if (m_page == PageText && m_textChanged && !askSaveChanges(PageText))
        return;
    if (m_page == PageFormat && m_formatChanged && !askSaveChanges(PageFormat))
        return;
    // Taken before the preview is hidden below. On another page the preview is already hidden, so
    // the state saved by leavePage counts instead.
    m_previewWanted = m_page == PageFiles ? previewShown() : m_previewOnFiles;
    setPreviewOn(false);
    TImgFinalSize->stop();
    TPreview->stop();
    if (FDSFiles->isActive()) {
        FDSFiles->postPending();
        RenumberPos(FDSFiles);
    }
    // Without the main services the three data sets are closed by hand, the dependent parent set
    // before its master.
    if (MainServices *main = MainServices::instance())
        main->CloseFormDataSets(this);
    else
        for (FbDataSet *d : {FDSParent, FDSFiles, FDSKindKey})
            d->close(FbDataSet::DiscardPending);
    // The window object outlives the dialog, so the pictures are released here instead of staying
    // in memory until the next show.
    m_base = QImage();
    ui->IBase->clearPicture();
    ui->FFilesControlFrame->clearResult();
    TFToolDialog::done(result);
}
// Returns a null image when the file cannot be read. Otherwise the result has one of two 32-bit
// formats, with or without alpha, so code that works on the pixels has only these to handle.
QImage TFFilesControl::readPicture(const QString &path)
{
    QImageReader reader(path);
    // The content decides the format, so a PNG stored under a .jpg name is still read.
    reader.setDecideFormatFromContent(true);
    QImage picture = reader.read();
    if (picture.isNull())
        return picture;
    return picture.convertToFormat(picture.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

// During a group run the reasons are gathered for the run's one message instead of a box each.
void TFFilesControl::report(const QString &key, int style)
{
    // The key is recorded in either case; m_groupRunning decides only whether a box appears at
    // once.
    m_groupFailures << key;
    if (!m_groupRunning)
        LangMessage(LangMessages, key, {}, windowTitle(), style, this);
}

bool TFFilesControl::eventFilter(QObject *watched, QEvent *event)
{
    // Entering a final size field selects its whole text.
    if (event->type() == QEvent::FocusIn)
        if (auto *size = qobject_cast<QSpinBox *>(watched))
            QTimer::singleShot(0, size, &QSpinBox::selectAll);
    return TFToolDialog::eventFilter(watched, event);
}

// Returns false when the window could not be opened for this table. True means that the dialog ran
// and was closed, whatever its result.
bool ShowFilesControl(const QString &filesTable, int elementId, int userId)
{
    if (!DMMain)
        return false;
    if (!FFilesControl)
        FFilesControl = new TFFilesControl;
    // The name comes from the calling window; only a files table of the schema reaches the statements.
    if (!FilesTables::IsFilesTable(DMMain->FIBDatabase, filesTable)) {
        LangMessage(FFilesControl->LangMessages, QStringLiteral("NotFilesTable"), {filesTable},
                    FFilesControl->windowTitle(), ModalLayer::MbIconError);
        return false;
    }
    // Set before the dialog runs, because FormShow reads the three values during the show event. A
    // refused table name returns above and leaves the earlier values in place.
    FFilesControl->FilesTable = filesTable;
    FFilesControl->ElementId = elementId;
    FFilesControl->UserId = userId;
    LayoutBounds::restore(FFilesControl);
    ModalLayer::execDialog(FFilesControl);
    return true;
}
