/*
 * Fills the fast view from the current goods row. Three detail data sets hang on the frame's
 * FDSStore and feed read-only grids; the files list drives the picture, the service page and the
 * reload of an open editor, while the info list starts the description preview. That preview
 * writes the DESCR text to one file, loads it into a browser made on first use and lets a timer
 * show it when ready. Double clicks lead from these views to the file, description and goods
 * editors, and the splitter sizes go through the layout store.
 */
#include "catalogue/frame/TFUserFrameFastView.h"

#include "catalogue/frame/TFUserFrame.h"
#include "catalogue/frame/TFUserFrameGoods.h"
#include "catalogue/frame/editor/TFUserFrameStore.h"
#include "content/editor/TFEditorHTML.h"
#include "content/files/TFFilesControl.h"
#include "exchange/TransferFiles.h"
#include "platform/browser/EmbeddedBrowser.h"
#include "platform/db/FbDataSet.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBGridColumn.h"
#include "platform/ui/DataSource.h"
#include "shell/FileStore.h"
#include "shell/FormDataSets.h"
#include "shell/GridStyles.h"
#include "shell/LayoutBounds.h"
#include "shell/MainServices.h"
#include "shell/TextRoutines.h"
#include "shell/TopicImages.h"
#include "shell/TreeRoutines.h"
#include "shell/windows/ServicePanel.h"
#include "ui_TFUserFrame.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QMouseEvent>
#include <QPixmap>
#include <QSaveFile>
#include <QTableView>
#include <QUrl>

namespace {

// How long the description preview waits for its page.
constexpr int kPreviewWaitMs = 10000;

// The inner join drops a file whose kind has no FILES_STORE entry in CUT_KEY_VALUE. The list also
// stays empty while TS_ID is null or not above zero.
const char *const kFilesSql =
    "SELECT F.ID, F.BASE_ID, F.ELEM_ID, F.KIND_KEY, F.FILE_NAME, F.FILE_SIZE, F.UPLOAD_OK, F.UPLOAD_TIME, "
    "F.REAL_NAME, KV.VALUE_TXT AS KIND_NAME FROM U_FILES_STORE F JOIN CUT_KEY_VALUE KV ON KV.KEY_SET_CODE = "
    "'FILES_STORE' AND KV.KEY_NAME = F.KIND_KEY WHERE F.ELEM_ID = :ID AND :TS_ID > 0 ORDER BY F.POS, F.ID";
// LPAD indents a name by two blanks for each tree level, so level 3 starts after six. VALUE_TXT
// stays null for a VALUE_ID that is null, 0 or without a row in U_INFO_VALUE, and the grid takes
// that null as the sign to show VALUE_DEC.
const char *const kInfoSql =
    "SELECT SI.ID, LPAD('', I.TLEVEL*2, '       ')||I.NAME AS NAME, CASE WHEN COALESCE(SI.VALUE_ID, 0) <> 0 "
    "THEN IV.NAME END AS VALUE_TXT, SI.VALUE_DEC FROM U_STORE_INFO SI JOIN CUT_INFO I "
    "ON I.ID = SI.INFO_ID LEFT JOIN U_INFO_VALUE IV ON IV.ID = SI.VALUE_ID WHERE SI.STORE_ID = :ID ORDER BY "
    "I.ABSINDEX, SI.ID";
// As with the files, a set row shows only if its kind has an entry in CUT_KEY_VALUE. ID breaks
// ties between equal POS values, so the order stays the same from one read to the next.
const char *const kSetSql =
    "SELECT SS.ID, SS.KIND_KEY, SS.ELEM_ID, SS.PARAMS, SS.COMMENT, KV.VALUE_TXT AS KIND_NAME FROM U_STORE_SET SS "
    "JOIN CUT_KEY_VALUE KV ON KV.KEY_SET_CODE = 'STORE_SET_KIND_KEY' AND KV.KEY_NAME = SS.KIND_KEY WHERE "
    "SS.STORE_ID = :ID ORDER BY SS.POS, SS.ID";

void applyStyle(DBGridCellParams &p, const QString &style)
{
    if (MainServices *main = MainServices::instance())
        ApplySpecialRow(p.font, p.fontColor, p.background, style, main->gridOptions());
}

void setUpGrid(DBGrid *grid, DataSource *source, const QStringList &fields)
{
    grid->setDataSource(source);
    grid->setReadOnly(true);
    grid->setMultiSelect(true);
    for (const QString &field : fields)
        grid->addColumn(field, field);
    // Only the view inside the grid gets the smaller font: 10 points become 9.
    QFont small = grid->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    grid->view()->setFont(small);
}

// Empty when the main services are not there. picturePath then gives no path, and previewFile
// falls back to the temporary folder.
QString shopFolder()
{
    MainServices *main = MainServices::instance();
    return main ? main->shopFolder() : QString();
}

} // namespace

// The frame's form and its FDSStore must exist before this runs, since both are used at once for
// the grids and as the master of the lists.
UserFrameFastView::UserFrameFastView(TFUserFrame *frame) : QObject(frame), m_frame(frame)
{
    Ui::TFUserFrame *ui = frame->form();
    FDSStoreFiles = NewDataSet(frame, "FDSStoreFiles", {.select = kFilesSql, .master = frame->FDSStore});
    FDSStoreInfo = NewDataSet(frame, "FDSStoreInfo", {.select = kInfoSql, .master = frame->FDSStore});
    FDSStoreSet = NewDataSet(frame, "FDSStoreSet", {.select = kSetSql, .master = frame->FDSStore});
    setUpGrid(ui->DBStoreFile, NewDataSource(frame, "DSStoreFiles", FDSStoreFiles), {"REAL_NAME", "KIND_NAME"});
    setUpGrid(ui->DBStoreInfo, NewDataSource(frame, "DSStoreInfo", FDSStoreInfo), {"NAME", "VALUE_TXT"});
    setUpGrid(ui->DBStoreSet, NewDataSource(frame, "DSStoreSet", FDSStoreSet),
              {"ELEM_ID", "KIND_NAME", "PARAMS", "COMMENT"});
    // Widths go to the columns by position, so each list below must follow the field order given
    // to setUpGrid and hold no more entries than there are columns.
    const auto widths = [](DBGrid *grid, std::initializer_list<int> w) {
        int i = 0;
        for (int width : w)
            grid->setColumnWidth(grid->column(i++), width);
    };
    widths(ui->DBStoreFile, {220, 120});
    widths(ui->DBStoreInfo, {220, 160});
    widths(ui->DBStoreSet, {90, 160, 160, 260});
    // A listed value shows its name, any other the number, as the locale writes it.
    if (DBGridColumn *value = ui->DBStoreInfo->column(1)) {
        // The number is read by row, not from the current record, because the grid asks for the
        // text of every row it paints. Fifteen significant digits without trailing zeros turn
        // 12.50 into 12.5, with the decimal sign of the locale.
        value->onGetRowText = [this](int row, const QVariant &text) {
            if (!text.isNull())
                return text.toString();
            const QVariant number = FDSStoreInfo->valueAt(row, FDSStoreInfo->fieldIndex(QStringLiteral("VALUE_DEC")));
            return number.isNull() ? QString() : QLocale().toString(number.toDouble(), 'g', 15);
        };
    }
    // The style for a missing BASE_ID is applied last, on top of the one for the kind, so a base
    // file that is not uploaded goes through both.
    ui->DBStoreFile->onGetCellParams = [](DBGridCellParams &p) {
        const QString kind = p.value(QStringLiteral("KIND_KEY")).toString();
        if (kind == QLatin1String("kBase"))
            applyStyle(p, QStringLiteral("FileBase"));
        else if (kind == QLatin1String("kDescr"))
            applyStyle(p, QStringLiteral("FileDescr"));
        // A file not uploaded yet.
        if (p.value(QStringLiteral("BASE_ID")).isNull())
            applyStyle(p, QStringLiteral("HasntBase"));
    };

    connect(FDSStoreFiles, &FbDataSet::opened, this, &UserFrameFastView::FDSStoreFilesAfterOpen);
    connect(FDSStoreFiles, &FbDataSet::afterScroll, this, &UserFrameFastView::FDSStoreFilesAfterScroll);
    connect(FDSStoreFiles, &FbDataSet::closed, this, &UserFrameFastView::FDSStoreFilesAfterClose);
    // The info list is read again when the goods row moves, which makes its opening the signal for
    // a new description. The page is built only while its tab is in front; PCFastViewChange makes
    // up for it later.
    connect(FDSStoreInfo, &FbDataSet::opened, this, [this] {
        if (m_frame->form()->PCFastView->currentWidget() == m_frame->form()->TSDescrView)
            AStoreDescrPreviewExecute();
    });
    connect(ui->DBStoreFile, &DBGrid::doubleClicked, this, &UserFrameFastView::DBStoreFileDblClick);
    connect(ui->DBStoreInfo, &DBGrid::doubleClicked, this, &UserFrameFastView::DBStoreInfoDblClick);
    connect(ui->DBStoreSet, &DBGrid::doubleClicked, this, &UserFrameFastView::DBStoreSetDblClick);
    connect(ui->PCFastView, &QTabWidget::currentChanged, this, &UserFrameFastView::PCFastViewChange);
    connect(ui->AStoreDescrPreview, &QAction::triggered, this, &UserFrameFastView::AStoreDescrPreviewExecute);
    connect(ui->AStoreDescrFastEdit, &QAction::triggered, this, &UserFrameFastView::AStoreDescrFastEditExecute);
    // The description's load is looked at as the load wait of the shell does.
    m_previewWait.setInterval(50);
    connect(&m_previewWait, &QTimer::timeout, this, &UserFrameFastView::previewWaitTick);
    // FDSStoreFilesAfterScroll scales the picture itself and keeps its proportions; a label that
    // scaled its contents would stretch it.
    ui->IPreview->setScaledContents(false);
    ui->IPreview->hide();
    ui->IPreview->installEventFilter(this);

    ServicePanel::Widgets w{ui->GBServiceGoods, ui->DBLBServiceGoods, ui->SBRotate, ui->SBRefresh, ui->SFastView};
    // The list handlers connected above use m_service and its beforePost without a test, so none
    // of the lists may be opened until the panel and its callbacks are set.
    m_service = new ServicePanel(frame, 0, "FDSServiceGoods", QStringLiteral("EWBGoods"), w, &frame->LangMessages);
    m_service->canPost = [this] { return FDSStoreFiles->isActive(); };
    m_service->beforePost = [this] {
        // Where the current link lives, while the rows of every topic show and the grid has the focus.
        if (m_frame->topicMode() == 2 && m_frame->form()->DBStore->view()->hasFocus())
            MarkTopicOf(m_frame->form()->TVTopic, m_frame->FDSStore->isActive() && !m_frame->FDSStore->isEmpty()
                                                      ? m_frame->FDSStore->value(QStringLiteral("TOPIC_ID")).toLongLong()
                                                      : 0);
    };
    m_service->body = [this] { return serviceFields(); };
    // Turned, the panel takes a fair share of its new side (the service panel turns the splitter first).
    connect(ui->SBRotate, &QAbstractButton::clicked, this, [ui] {
        // The second size is the remainder, so rounding loses no pixel: 1001 gives 600 and 401.
        const int total = ui->SFastView->orientation() == Qt::Horizontal ? ui->SFastView->width() : ui->SFastView->height();
        ui->SFastView->setSizes({total * 3 / 5, total - total * 3 / 5});
    });
    ui->SFastView->setStretchFactor(0, 3);
    ui->SFastView->setStretchFactor(1, 1);
    // The clicks on the description land on child widgets of the browser, which is created later.
    // A filter on the application sees them without being installed on each one.
    qApp->installEventFilter(this);

    // The goods editor of the goods actions (it follows the current row by itself in fast edit).
    if (auto *goods = frame->findChild<UserFrameGoods *>()) {
        // These hooks are set only if the goods actions already exist as a child of the frame. The
        // reload hook is not set here, so its caller tests it first.
        editor.shows = [] { return FUserFrameStore && FUserFrameStore->isVisible(); };
        editor.openAt = [goods](const QString &page) {
            goods->editModal(goods->editor()->findChild<QWidget *>(page));
        };
    }
}

void UserFrameFastView::reopenPages(int userId)
{
    // The pages come first; the tab handler then tells the panel whether it is in front.
    m_service->reopenPages(userId);
    PCFastViewChange();
}

// Returns 0 when the list is closed or empty, and the callers take anything not above zero as no
// current goods.
qint64 UserFrameFastView::goodsId() const
{
    FbDataSet *store = m_frame->FDSStore;
    return store->isActive() && !store->isEmpty() ? store->value(QStringLiteral("ID")).toLongLong() : 0;
}

QByteArray UserFrameFastView::serviceFields() const
{
    FbDataSet *topic = m_frame->FDSTopic;
    const qint64 topicId = topic->isActive() && !topic->isEmpty() ? topic->value(QStringLiteral("ID")).toLongLong() : 0;
    return ServicePanel::goodsFields(topicId, m_frame->FDSStore, m_frame->form()->DBStore, QStringLiteral("BASE_ID"));
}

void UserFrameFastView::FDSStoreFilesAfterOpen()
{
    if (!FDSStoreFiles->isActive())
        return;
    // Called directly as well as by the panel, so the topic is marked in the tree even when the
    // service page is not in front.
    m_service->beforePost();
    if (m_frame->form()->PCFastView->currentWidget() == m_frame->form()->TSServiceGoods)
        m_service->restart();
    if (editorShows() && editor.reload)
        editor.reload();
    FDSStoreFilesAfterScroll();
}

QString UserFrameFastView::picturePath() const
{
    if (!FDSStoreFiles->isActive() || FDSStoreFiles->isEmpty())
        return QString();
    const QDateTime uploaded = FDSStoreFiles->value(QStringLiteral("UPLOAD_TIME")).toDateTime();
    const QString name = FDSStoreFiles->asString(QStringLiteral("FILE_NAME"));
    // Only a plain stored name inside the store's folder of its upload time.
    if (!TransferFiles::namesStoreFile(uploaded, name) || shopFolder().isEmpty())
        return QString();
    // The shop folder is expected to end with a separator, the folder of the upload time is not,
    // hence the single slash before the name.
    return shopFolder() + FileStoreFolder(uploaded) + QLatin1Char('/') + name;
}

void UserFrameFastView::FDSStoreFilesAfterScroll()
{
    QLabel *preview = m_frame->form()->IPreview;
    const QString path = picturePath();
    QPixmap picture;
    // A file that is missing or no picture is skipped without a word.
    if (path.isEmpty() || !picture.load(path))
        return;
    // The room is the label's size, at most 400 by 400 and at least 120 by 90, so a label still
    // hidden and tiny gets a usable picture. A label of 800 by 300 gives 400 by 300, into which a
    // picture of 1000 by 500 goes as 400 by 200.
    const QSize room = preview->size().boundedTo(QSize(400, 400)).expandedTo(QSize(120, 90));
    preview->setPixmap(picture.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    preview->setProperty("picturePath", path);
    preview->show();
}

void UserFrameFastView::FDSStoreFilesAfterClose()
{
    QLabel *preview = m_frame->form()->IPreview;
    // Nothing shown (a goods without a picture, the files list read again for the next one).
    if (preview->isHidden() && !preview->property("picturePath").isValid())
        return;
    preview->hide();
    preview->clear();
    // An invalid QVariant removes the dynamic property, which is what the test at the top of this
    // method looks for on the next close.
    preview->setProperty("picturePath", QVariant());
}

void UserFrameFastView::PCFastViewChange()
{
    QWidget *page = m_frame->form()->PCFastView->currentWidget();
    m_service->setPanelShown(page == m_frame->form()->TSServiceGoods);
    if (page == m_frame->form()->TSDescrView)
        AStoreDescrPreviewExecute();
}

QString UserFrameFastView::previewFile() const
{
    const QString folder = shopFolder();
    // QDir::tempPath has no closing slash, so one is added; the shop folder is used as it comes.
    // The name is fixed, so each preview replaces the one before.
    return (folder.isEmpty() ? QDir::tempPath() + QLatin1Char('/') : folder) + QStringLiteral("TempView.html");
}

EmbeddedBrowser *UserFrameFastView::ensureDescriptionBrowser()
{
    // The QPointer turns null if the browser is destroyed with its page, and the next preview then
    // builds a new one.
    if (m_descr)
        return m_descr;
    // A description is shown, never run: no scripts, frames or menu, and no link leads anywhere.
    m_descr = new EmbeddedBrowser(m_frame->form()->TSDescrView);
    m_descr->setObjectName(QStringLiteral("EWBDescr"));
    m_descr->setPageScripts(false);
    m_descr->setFramesAllowed(false);
    m_descr->setNavigationLocked(true);
    m_descr->setBrowserMenu(nullptr);
    m_frame->form()->VLDescrView->addWidget(m_descr);
    return m_descr;
}

void UserFrameFastView::AStoreDescrPreviewExecute()
{
    // One page loads at a time; the goods current when it has loaded is previewed next.
    if (m_previewWait.isActive()) {
        // Only a flag is kept, not the goods: if the user moves from A over B to C while A loads,
        // the next run reads the current row and previews C alone.
        m_previewAgain = true;
        return;
    }
    // Without a current goods the text is empty, but the page is still written and loaded, so the
    // description of the last goods does not stay.
    const QString descr =
        goodsId() > 0 ? m_frame->FDSStore->asString(QStringLiteral("DESCR")) : QString();
    // The shop's first style sheet comes first, as the site shows the text.
    QString page = QStringLiteral("<meta charset=\"utf-8\">");
    if (!m_frame->StyleSheetPath.isEmpty())
        page += QStringLiteral("<link rel=\"stylesheet\" type=\"text/css\" href=\"%1\">")
                    .arg(QUrl::fromLocalFile(QDir::fromNativeSeparators(m_frame->StyleSheetPath)).toString().toHtmlEscaped());
    page += descr;
    // QSaveFile replaces the old page only on commit, so the browser cannot load a half-written
    // one. On a failure the earlier page and the browser stay as they are.
    QSaveFile file(previewFile());
    if (!file.open(QIODevice::WriteOnly) || file.write(page.toUtf8()) < 0 || !file.commit())
        return;
    EmbeddedBrowser *browser = ensureDescriptionBrowser();
    browser->hide();
    browser->navigateToFile(previewFile());
    // The move goes on meanwhile: the browser shows once the last page asked for has loaded.
    m_previewClock.start();
    m_previewWait.start();
}

void UserFrameFastView::previewWaitTick()
{
    if (!m_descr) {
        m_previewWait.stop();
        return;
    }
    // Checked every 50 ms. After ten seconds the browser is shown even if it still reports busy,
    // so a load that never ends cannot keep it hidden.
    if ((m_descr->isReady() && !m_descr->isBusy()) || m_previewClock.hasExpired(kPreviewWaitMs)) {
        m_previewWait.stop();
        if (m_previewAgain) {
            // The timer is stopped and the flag cleared before the new run. With the timer still
            // active, the run would only set the flag again and load nothing.
            m_previewAgain = false;
            AStoreDescrPreviewExecute();
            return;
        }
        m_descr->show();
    }
}

void UserFrameFastView::AStoreDescrFastEditExecute()
{
    const qint64 id = goodsId();
    FbDataSet *store = m_frame->FDSStore;
    // The call to edit comes last, so the row enters edit state only when the other tests have
    // passed. From here each way out must post or cancel it.
    if (editorShows() || id <= 0 || !store->edit())
        return;
    const QPoint origin = m_frame->mapToGlobal(QPoint(0, 0));
    const QString old = store->asString(QStringLiteral("DESCR"));
    const QString text =
        EditHTMLText(origin, 1, old, QStringLiteral("u_files_store"), m_frame->userId(), int(id), false, true);
    // An editor closed without a save changes nothing, and marks nothing changed.
    if (text == old) {
        store->cancel();
        return;
    }
    store->setValue(QStringLiteral("DESCR"), text);
    if (!store->post())
        return;
    AStoreDescrPreviewExecute();
}

void UserFrameFastView::DBStoreFileDblClick()
{
    const qint64 id = goodsId();
    if (id <= 0)
        return;
    ShowFilesControl(QStringLiteral("u_files_store"), int(id), m_frame->userId());
    // The files may have changed in that window, so an open list is read again; a closed one is
    // left closed.
    if (FDSStoreFiles->isActive())
        FDSStoreFiles->fullRefresh();
}

void UserFrameFastView::openEditorAt(const QString &page)
{
    // One guard for both double clicks: it needs a current goods, no editor already showing and a
    // hook that was set in the constructor.
    if (goodsId() <= 0 || editorShows() || !editor.openAt)
        return;
    editor.openAt(page);
}

void UserFrameFastView::DBStoreInfoDblClick()
{
    openEditorAt(QStringLiteral("TSStoreInfo"));
}

void UserFrameFastView::DBStoreSetDblClick()
{
    openEditorAt(QStringLiteral("TSStoreSet"));
}

bool UserFrameFastView::eventFilter(QObject *watched, QEvent *event)
{
    // This filter sees every event of the application, so the cheap test of type and button comes
    // before the cast and the search through the widgets.
    if (event->type() == QEvent::MouseButtonDblClick &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        // Qt also sends mouse events to window objects that are not widgets. The cast gives null
        // for them and they pass on untouched.
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && widget == m_frame->form()->IPreview) {
            DBStoreFileDblClick();
            return true;
        }
        if (widget && m_descr && (widget == m_descr || m_descr->isAncestorOf(widget))) {
            AStoreDescrFastEditExecute();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void UserFrameFastView::restoreLayout()
{
    Ui::TFUserFrame *ui = m_frame->form();
    // The orientation is set before the sizes are read back, because it decides whether width or
    // height counts as the total.
    if (LayoutBounds::readNumber(m_frame, QStringLiteral("FastViewRight")) == 1)
        ui->SFastView->setOrientation(Qt::Horizontal);
    // As the user left them, else the first part three fifths (the grid over the fast view) or a third.
    const auto sizes = [this](QSplitter *splitter, const char *key) {
        const int total = splitter->orientation() == Qt::Horizontal ? splitter->width() : splitter->height();
        int first = LayoutBounds::readNumber(m_frame, QLatin1String(key));
        // With 900 pixels and nothing stored, SFastView gets 540 and 360, the other two splitters
        // 300 and 600.
        if (first <= 0)
            first = splitter->objectName() == QLatin1String("SFastView") ? total * 3 / 5 : total / 3;
        // A splitter without a size yet, or a stored part that no longer fits, keeps its present
        // division.
        if (first > 0 && total > first)
            splitter->setSizes({first, total - first});
    };
    sizes(ui->SFastView, "FastViewGrid");
    sizes(ui->SPImgInfo, "PreviewWidth");
    sizes(ui->SPInfo, "InfoTreeWidth");
    // The topic tree as wide as it was left, or wide enough for its tool bar and names.
    int tree = LayoutBounds::readNumber(m_frame, QStringLiteral("TreeWidth"));
    if (tree <= 0)
        tree = qMax(ui->TBTopic->sizeHint().width() + 16, 240);
    QList<int> main = ui->SPMain->sizes();
    // Parts 0 and 3 share their space anew and those between keep theirs. With 300 and 900 the
    // total is 1200, so a tree of 240 leaves 960; the last part never asks for less than 200.
    if (main.size() >= 4) {
        const int total = main.value(0) + main.value(3);
        main[0] = tree;
        main[3] = qMax(200, total - tree);
        ui->SPMain->setSizes(main);
    }
}

// Only the first part of each splitter is stored, under the keys restoreLayout reads; it works out
// the rest from the size of the window then. A part folded to 0 reads back as not set and gets its
// default.
void UserFrameFastView::saveLayout()
{
    Ui::TFUserFrame *ui = m_frame->form();
    LayoutBounds::writeNumber(m_frame, QStringLiteral("FastViewRight"),
                              ui->SFastView->orientation() == Qt::Horizontal ? 1 : 0);
    LayoutBounds::writeNumber(m_frame, QStringLiteral("FastViewGrid"), ui->SFastView->sizes().value(0));
    LayoutBounds::writeNumber(m_frame, QStringLiteral("PreviewWidth"), ui->SPImgInfo->sizes().value(0));
    LayoutBounds::writeNumber(m_frame, QStringLiteral("InfoTreeWidth"), ui->SPInfo->sizes().value(0));
    LayoutBounds::writeNumber(m_frame, QStringLiteral("TreeWidth"), ui->SPMain->sizes().value(0));
}

// Null until the first description has been previewed.
EmbeddedBrowser *UserFrameFastView::descriptionBrowser() const
{
    return m_descr;
}
