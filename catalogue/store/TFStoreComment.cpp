/*
 * Keeps a working copy of goods reviews in the local STORE_COMMENT table, edited in a grid and
 * three memos, and sends the changes to the server on demand. A posted edit sets WAS_UPDATE and a
 * deletion only sets WILL_DELETE; saving sends the marked rows and then clears the marks or
 * deletes the rows. A request fetches a new copy by a filter, after asking about unsent marks. A
 * new review is created on the server first and gets its local row from the returned id. Handlers
 * that fetch, create, mark or save call postPending first, so a row still being edited is dealt
 * with beforehand.
 */
#include "catalogue/store/TFStoreComment.h"

#include "catalogue/filters/TFSmartFilter.h"
#include "catalogue/pickers/TFStoreSelect.h"
#include "exchange/TFServerGo.h"
#include "platform/db/FbDataSet.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBGridColumn.h"
#include "platform/ui/DataSource.h"
#include "platform/ui/ModalLayer.h"
#include "shell/FormDataSets.h"
#include "shell/GridRoutines.h"
#include "shell/GridStyles.h"
#include "shell/LanguageSet.h"
#include "shell/MainServices.h"
#include "shell/TDMMain.h"
#include "shell/TFFormDesign.h"
#include "shell/TextRoutines.h"
#include "shell/UpdateWork.h"
#include "shell/WindowRegistry.h"
#include "ui_TFStoreComment.h"

#include <QShowEvent>
#include <QStyle>

TFStoreComment *FStoreComment = nullptr;

namespace {

[[maybe_unused]] const bool registered = WindowRegistry::addToolWindow(QStringLiteral("AStoreComment"), FStoreComment);

const QString kScript = QStringLiteral("sc_store_comment.php");
const QString kOperation = QStringLiteral("UPDATE_STORE_COMMENT");
// The two views supply the rows to send: BSaveClick counts them to see whether there is anything
// to do, and saveSteps sends from them.
const QString kUpdateView = QStringLiteral("V_STORE_COMMENT_UPDATE");
const QString kDeleteView = QStringLiteral("V_STORE_COMMENT_DELETE");
// Above this many reviews a fetch asks first.
constexpr qint64 kManyReviews = 1000;

// The select, refresh and update statements are all built from this list, so a name added here
// must be a column of STORE_COMMENT that may also be written.
const QStringList kColumns = {"ID",         "WAS_UPDATE", "WILL_DELETE", "STORE_ID",   "STORE_CODE", "STORE_NAME",
                              "USER_NAME",  "USER_EMAIL", "USER_IP",     "PARAMS",     "AWARD",      "POSITIVE",
                              "NEGATIVE",   "SUMMARY",    "PRO_CNT",     "CONTRA_CNT", "CREATE_TIME"};

// Gives UPDATE STORE_COMMENT SET WAS_UPDATE = 1, WILL_DELETE = :WILL_DELETE, STORE_ID = :STORE_ID
// and so on, WHERE ID = :OLD_ID. WAS_UPDATE is a constant instead of a parameter, so whatever is
// posted through the data set is marked for sending. ID is the key and is not written.
QString updateSql()
{
    QStringList sets{QStringLiteral("WAS_UPDATE = 1")};
    for (const QString &c : kColumns) {
        if (c != QLatin1String("ID") && c != QLatin1String("WAS_UPDATE"))
            sets << c + QStringLiteral(" = :") + c;
    }
    return QStringLiteral("UPDATE STORE_COMMENT SET ") + sets.join(QStringLiteral(", ")) +
           QStringLiteral(" WHERE ID = :OLD_ID");
}

// Each call is a transaction of its own: a step that has been committed stays, whatever becomes of
// the next one. The result tells whether the commit succeeded.
bool runLocal(const QString &sql)
{
    UpdateWork work(DMMain, QStringLiteral("STORE_COMMENT_SAVE_STEP"));
    work.exec(sql);
    return work.commit();
}

} // namespace

TFStoreComment::TFStoreComment(QWidget *parent) : TFToolWindow(parent), ui(std::make_unique<Ui::TFStoreComment>())
{
    ui->setupUi(this);
    setIconName(QStringLiteral("AStoreComment"));
    // No insert or remove statement is given. New rows are inserted by ACommentNewExecute and
    // deleted ones go in saveSteps, both by direct SQL.
    FDSComment = NewDataSet(this, "FDSComment",
                            {.select = QStringLiteral("SELECT ") + kColumns.join(QStringLiteral(", ")) +
                                       QStringLiteral(" FROM STORE_COMMENT ORDER BY CREATE_TIME DESC"),
                             .update = updateSql(),
                             .refresh = QStringLiteral("SELECT ") + kColumns.join(QStringLiteral(", ")) +
                                        QStringLiteral(" FROM STORE_COMMENT WHERE ID = :OLD_ID"),
                             .autoCommit = true});
    // The row shows its change mark at once, as the update statement writes it.
    FDSComment->beforePost = [](FbDataSet *d) { return d->setValue(QStringLiteral("WAS_UPDATE"), 1); };
    DSComment = NewDataSource(this, "DSComment", FDSComment);
    // These signals cover opening, closing, posting and moving. Changes made by direct SQL raise
    // none of them, so refreshList calls updateActions itself.
    for (const auto signal : {&FbDataSet::opened, &FbDataSet::afterPost, &FbDataSet::afterScroll, &FbDataSet::closed})
        connect(FDSComment, signal, this, &TFStoreComment::updateActions);
    setUpGrid();
    const QList<QPair<DBMemo *, const char *>> memos = {
        {ui->DBMPositive, "POSITIVE"}, {ui->DBMNegative, "NEGATIVE"}, {ui->DBMSummary, "SUMMARY"}};
    for (const auto &[memo, field] : memos) {
        memo->setDataSource(DSComment);
        memo->setDataField(QLatin1String(field));
    }
    // Space gained by resizing is shared 3 to 1 between the first pane and the second.
    ui->SPMain->setStretchFactor(0, 3);
    ui->SPMain->setStretchFactor(1, 1);
    ui->PProgress->hide();

    const QList<QPair<QAction *, QStyle::StandardPixmap>> bar = {
        {ui->ACommentRequest, QStyle::SP_FileDialogContentsView},
        {ui->ACommentNew, QStyle::SP_FileIcon},
        {ui->ACommentDelete, QStyle::SP_TrashIcon},
        {ui->ACommentFormDesign, QStyle::SP_FileDialogDetailedView},
    };
    ui->TBComment->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    for (const auto &[action, icon] : bar) {
        action->setIcon(style()->standardIcon(icon));
        ui->TBComment->addAction(action);
    }
    connect(ui->ACommentRequest, &QAction::triggered, this, &TFStoreComment::ACommentRequestExecute);
    connect(ui->ACommentNew, &QAction::triggered, this, &TFStoreComment::ACommentNewExecute);
    connect(ui->ACommentDelete, &QAction::triggered, this, &TFStoreComment::ACommentDeleteExecute);
    connect(ui->ACommentFormDesign, &QAction::triggered, this, &TFStoreComment::ACommentFormDesignExecute);
    connect(ui->BSave, &QPushButton::clicked, this, &TFStoreComment::BSaveClick);
    connect(ui->BClose, &QPushButton::clicked, this, &TFStoreComment::BCloseClick);
    updateActions();

    TGetData.setSingleShot(true);
    TGetData.setInterval(100);
    connect(&TGetData, &QTimer::timeout, this, &TFStoreComment::TGetDataTimer);

    LoadLanguageSet(this, LangMessages, MainServices::language());
}

TFStoreComment::~TFStoreComment()
{
    if (FStoreComment == this)
        FStoreComment = nullptr;
}

void TFStoreComment::setUpGrid()
{
    DBGrid *grid = ui->DBComment;
    grid->setDataSource(DSComment);
    grid->setMultiSelect(true);
    grid->setSortLocal(true);
    grid->setEnterMovesLikeTab(true);
    grid->setFooterVisible(true);
    // The flags are bits: Hidden | ReadOnly is 3 and sets both, and each is tested on its own with
    // & below.
    enum : int { Hidden = 1, ReadOnly = 2 };
    struct Column
    {
        const char *field;
        int flags = 0;
        int width = 0;
        const char *format = "";
        DBGridColumn::FooterKind footer = DBGridColumn::NoFooter;
    };
    // Members left out keep their defaults: {"PARAMS", Hidden} has width 0, which leaves the
    // grid's width, an empty format, which sets none, and no footer. The columns that identify the
    // goods, the review's id and the user's IP are read-only; the rest can be edited in place.
    const QList<Column> columns = {
        {"ID", Hidden | ReadOnly},
        {"STORE_ID", Hidden | ReadOnly},
        {"STORE_CODE", ReadOnly, 100},
        {"STORE_NAME", ReadOnly, 210, "", DBGridColumn::FooterCount},
        {"USER_IP", ReadOnly, 110},
        {"USER_NAME", 0, 130},
        {"USER_EMAIL", 0, 160},
        {"AWARD", 0, 60, "", DBGridColumn::FooterAvg},
        {"PARAMS", Hidden},
        {"PRO_CNT", 0, 80, "", DBGridColumn::FooterSum},
        {"CONTRA_CNT", 0, 90, "", DBGridColumn::FooterSum},
        {"CREATE_TIME", 0, 140, "ddddd t"},
    };
    for (const Column &c : columns) {
        DBGridColumn *column = grid->addColumn(QLatin1String(c.field), QLatin1String(c.field));
        column->setVisible(!(c.flags & Hidden));
        column->setReadOnly(c.flags & ReadOnly);
        if (*c.format)
            column->setDisplayFormat(QLatin1String(c.format));
        if (c.footer != DBGridColumn::NoFooter)
            column->setFooter(c.footer);
        if (c.width > 0)
            grid->setColumnWidth(column, c.width);
    }
    // Later styles win: changed, then marked for deletion.
    grid->onGetCellParams = [](DBGridCellParams &p) {
        if (RowMarked(p, "WAS_UPDATE"))
            ApplyRowStyle(p, QStringLiteral("WasUpdate"));
        if (RowMarked(p, "WILL_DELETE"))
            ApplyRowStyle(p, QStringLiteral("WillDelete"));
    };
    grid->onKeyDown = [this](int &key, Qt::KeyboardModifiers modifiers) { DBCommentKeyDown(key, modifiers); };
    // Leaving a column posts the row, so an edit is stored and marked cell by cell, without
    // waiting for a move to another row.
    connect(grid, &DBGrid::columnExit, FDSComment, &FbDataSet::post);
}

void TFStoreComment::showEvent(QShowEvent *event)
{
    TFToolWindow::showEvent(event);
    // Only a show by the program starts the load; restoring a minimised window does not.
    if (event->spontaneous())
        return;
    if (MainServices *main = MainServices::instance())
        main->OpenFormDataSets(this);
    ui->PProgress->hide();
    TGetData.start();
}

void TFStoreComment::TGetDataTimer()
{
    // Cancels the pending shot when this public method is called directly.
    TGetData.stop();
    // The working copy of the last use shows again, marks and all.
    if (MainServices *main = MainServices::instance())
        main->OpenFormDataSets(this);
    // This load is local only. Nothing is fetched from the server until the user asks with
    // ACommentRequestExecute.
    refreshList();
    emit firstLoadDone();
}

// Reads the local table again after statements that went past the data set, as those of runLocal
// and UpdateWork do; otherwise the grid would go on showing the old marks and rows.
void TFStoreComment::refreshList()
{
    FDSComment->isActive() ? FDSComment->fullRefresh() : FDSComment->open();
    updateActions();
}

void TFStoreComment::updateActions()
{
    ui->ACommentDelete->setEnabled(FDSComment->isActive() && !FDSComment->isEmpty());
}

void TFStoreComment::DBCommentKeyDown(int &key, Qt::KeyboardModifiers modifiers)
{
    // While a cell is being edited, Insert and Delete belong to its text and must neither create
    // nor delete a review.
    if (GridEditorOpen(ui->DBComment))
        return;
    if (key == Qt::Key_Insert && modifiers == Qt::NoModifier) {
        ACommentNewExecute();
        key = 0;
    } else if (key == Qt::Key_Delete && modifiers == Qt::NoModifier) {
        ACommentDeleteExecute();
        key = 0;
    }
    if (key != 0)
        GridSelectKeys(ui->DBComment, FDSComment, key, modifiers);
}

// Builds the conditions offered by the filter dialog. The names are those of the server's tables,
// not the local columns: the goods' code is code_shop in store, while it is STORE_CODE here. Only
// code_shop and name are looked up in store, the others in store_comment.
TFilterPacks TFStoreComment::searchFields() const
{
    const QString comment = QStringLiteral("store_comment");
    const QString store = QStringLiteral("store");
    // Binds a field to its label in the current language; the key is looked up among this window's
    // messages.
    const auto field = [this](quint8 kind, const char *name, const char *key, const QString &table) {
        return FilterPacks::field(kind, QLatin1String(name), LangText(LangMessages, QLatin1String(key)), table);
    };
    // Kept in a variable because it needs one more setting, the goods picker, before it joins the
    // list.
    TFilterPack goods = field(FilterInteger, "store_id", "f_store_id", comment);
    goods.IntCond.GoodsPicker = true;
    return {field(FilterInteger, "id", "f_id", comment),
            goods,
            field(FilterText, "code_shop", "f_store_code", store),
            field(FilterText, "name", "f_store_name", store),
            field(FilterText, "user_name", "f_user_name", comment),
            field(FilterText, "user_email", "f_user_email", comment),
            field(FilterIp, "user_ip", "f_user_ip", comment),
            field(FilterText, "params", "f_params", comment),
            field(FilterInteger, "award", "f_award", comment),
            field(FilterText, "positive", "f_positive", comment),
            field(FilterText, "negative", "f_negative", comment),
            field(FilterText, "summary", "f_summary", comment),
            field(FilterInteger, "pro_cnt", "f_pro_cnt", comment),
            field(FilterInteger, "contra_cnt", "f_contra_cnt", comment),
            field(FilterDate, "create_time", "f_create_time", comment)};
}

// A row that carries both marks counts once, as the condition is an OR over rows. Without the
// exchange object the count is 0.
int TFStoreComment::unsentCount() const
{
    return FServerGo ? FServerGo->CountRows(QStringLiteral("STORE_COMMENT"),
                                            QStringLiteral("WAS_UPDATE > 0 OR WILL_DELETE > 0"))
                     : 0;
}

void TFStoreComment::ACommentRequestExecute()
{
    // Posting comes before the count: an edit still open in the grid or a memo carries no mark in
    // the table yet and would be missed by unsentCount.
    if (!FServerGo || !FDSComment->postPending())
        return;
    // A fetch replaces the working copy whole: unsent edits and deletion marks would go unasked.
    if (unsentCount() > 0 &&
        LangMessage(LangMessages, QStringLiteral("UpdateLose"), {}, windowTitle(), ModalLayer::MbDestructiveWarning,
                    this) != ModalLayer::IdYes)
        return;
    // The filter is a shared instance, so its fields, modes and profile file are set before each
    // use.
    TFSmartFilter *filter = TFSmartFilter::instance();
    filter->Packs = searchFields();
    filter->ShowFilterMode = false;
    filter->ShowGoodsMode = false;
    filter->ProfileFile = QStringLiteral("SmartFilterStoreComment.xml");
    if (ModalLayer::execDialog(filter) != QDialog::Accepted)
        return;
    const QStringList lines = filter->QueryLines;
    // One line or none is treated as no query, and the request ends before a transfer has begun.
    if (lines.size() <= 1) {
        LangMessage(LangMessages, QStringLiteral("NoData"), {}, windowTitle(), 48, this);
        return;
    }
    // From here on each way out has to call EndTransfer.
    if (!FServerGo->BeginTransfer(this))
        return;
    FServerGo->SelectScript(kScript);
    FServerGo->ClearParams();
    FServerGo->AddParams(lines);
    // The search runs in two steps: this command takes the conditions and answers with the number
    // found, and GetTables below fetches the rows. That leaves room to ask in between.
    if (!FServerGo->RunCommand(QStringLiteral("PREPARE_EXTEND_STORE_COMMENT"), TFServerGo::RepeatOnNoAnswer)) {
        FServerGo->EndTransfer(this);
        return;
    }
    const qint64 found = PositiveNumber(FServerGo->AnswerText);
    // Exactly 1000 reviews are fetched without a question, 1001 bring it up. On any answer but Yes
    // the fetch is left out and the local table is shown as it stands.
    if (found > kManyReviews &&
        LangMessage(LangMessages, QStringLiteral("TooMany"), {found}, windowTitle(), 52, this) != ModalLayer::IdYes) {
        FServerGo->EndTransfer(this);
        refreshList();
        return;
    }
    FServerGo->GetTables(this, QStringLiteral("GET_STORE_COMMENT"), QString(), 0);
    FServerGo->EndTransfer(this);
    // The selection belongs to the rows of the previous copy, so it is cleared before the new rows
    // are shown.
    ui->DBComment->clearSelectedRows();
    refreshList();
}

void TFStoreComment::ACommentNewExecute()
{
    if (!FServerGo || !FDSComment->postPending())
        return;
    TFStoreSelect *picker = TFStoreSelect::instance();
    // OK without chosen goods counts as a cancel.
    if (ModalLayer::execDialog(picker) != QDialog::Accepted || picker->SelectedId <= 0)
        return;
    // Taken from the shared picker at once, as both values are needed again after the server has
    // answered.
    const qint64 goods = picker->SelectedId;
    const QString name = picker->SelectedName;
    if (!FServerGo->BeginTransfer(this))
        return;
    FServerGo->SelectScript(kScript);
    FServerGo->ReportProgress(2, 1, QStringLiteral("DoData"));
    FServerGo->ClearParams();
    FServerGo->AddParam(QStringLiteral("store_id"), QString::number(goods));
    const bool sent = FServerGo->RunCommand(QStringLiteral("STORE_COMMENT_CREATE"), TFServerGo::RepeatOnNoAnswer);
    // Only a real id makes a local row.
    const qint64 id = sent ? PositiveNumber(FServerGo->AnswerText) : 0;
    FServerGo->EndTransfer(this);
    if (id <= 0)
        return;
    UpdateWork work(DMMain, QStringLiteral("STORE_COMMENT_NEW"));
    // The row is inserted by direct SQL and not through the data set, whose post would set
    // WAS_UPDATE: the server already has this review. It starts with an award of 5 and the local
    // time.
    work.exec(QStringLiteral("INSERT INTO STORE_COMMENT (ID, STORE_ID, STORE_NAME, AWARD, CREATE_TIME) "
                             "VALUES (:ID, :STORE_ID, :STORE_NAME, 5, :CREATE_TIME)"),
              {{QStringLiteral("ID"), id},
               {QStringLiteral("STORE_ID"), goods},
               {QStringLiteral("STORE_NAME"), name},
               {QStringLiteral("CREATE_TIME"), QDateTime::currentDateTime()}});
    if (!work.commit())
        return;
    refreshList();
    // The row is found by its id, since its place depends on the sort by CREATE_TIME. Then it
    // alone is selected.
    if (FDSComment->locate(QStringLiteral("ID"), {id})) {
        ui->DBComment->clearSelectedRows();
        ui->DBComment->setSelected(FDSComment->bookmark(), true);
    }
}

void TFStoreComment::ACommentDeleteExecute()
{
    // The Delete key calls this method directly, so the action's state is checked here as well.
    if (!ui->ACommentDelete->isEnabled() || !FDSComment->postPending() || FDSComment->isEmpty())
        return;
    DBGrid *grid = ui->DBComment;
    // With nothing selected the current row is taken, and the selection shows it while the
    // question is open.
    if (grid->selectedCount() == 0)
        grid->setSelected(FDSComment->bookmark(), true);
    if (LangMessage(LangMessages, QStringLiteral("SureCommentDelete"), {}, windowTitle(),
                    ModalLayer::MbDestructiveWarning, this) != ModalLayer::IdYes)
        return;
    const int idField = FDSComment->fieldIndex(QStringLiteral("ID"));
    QList<qint64> ids;
    for (const FbDataSet::Bookmark b : grid->selectedRows()) {
        const int row = FDSComment->rowOfBookmark(b);
        // Bookmarks that no longer lead to a row are skipped.
        if (row >= 0)
            ids << FDSComment->valueAt(row, idField).toLongLong();
    }
    // The refresh below can move the cursor, so the current row's id is remembered and located
    // again. The row is still there: deleting only marks it until the next save.
    const QVariant back = FDSComment->value(QStringLiteral("ID"));
    {
        // All marks are set in one transaction, which the inner block ends before the list is read
        // again.
        UpdateWork work(DMMain, QStringLiteral("STORE_COMMENT_MARK"));
        FbQuery *mark = work.prepare(QStringLiteral("UPDATE STORE_COMMENT SET WILL_DELETE = 1 WHERE ID = :ID"));
        for (const qint64 id : ids)
            work.run(mark, {{QStringLiteral("ID"), id}});
        work.commit();
    }
    grid->clearSelectedRows();
    refreshList();
    FDSComment->locate(QStringLiteral("ID"), {back});
}

void TFStoreComment::BSaveClick()
{
    if (!FServerGo || !FDSComment->postPending())
        return;
    // The counts are taken from the local views, so with nothing to send no transfer is begun.
    if (FServerGo->CountRows(kUpdateView) + FServerGo->CountRows(kDeleteView) == 0) {
        LangMessage(LangMessages, QStringLiteral("EmptyUpdate"), {}, windowTitle(), 64, this);
        return;
    }
    // A review to delete is not updated first.
    runLocal(QStringLiteral("UPDATE STORE_COMMENT SET WAS_UPDATE = 0 WHERE WILL_DELETE > 0"));
    // The statement above has already changed marks in the table, so the list is read again even
    // though nothing was sent.
    if (!FServerGo->BeginTransfer(this)) {
        refreshList();
        return;
    }
    // Wherever saveSteps stops, the transfer is ended and the list is read again; the marks still
    // shown are those left for the next save.
    saveSteps();
    FServerGo->EndTransfer(this);
    refreshList();
}

// Updates go first, and if they fail the method stops with all remaining marks in place and no
// deletion tried. Say three rows are changed and two marked for deletion: once the three are sent,
// their marks are cleared at once, so a refused deletion does not cause them to be sent again. The
// two then keep WILL_DELETE and stay in the table; when accepted, they are deleted locally.
bool TFStoreComment::saveSteps()
{
    if (!FServerGo->PutUpdatedRows(kOperation, kUpdateView, QStringLiteral("store_comment"), 0))
        return false;
    runLocal(QStringLiteral("UPDATE STORE_COMMENT SET WAS_UPDATE = 0 WHERE WAS_UPDATE > 0"));
    // A refused deletion keeps its marks for the next save.
    if (FServerGo->PutDeletedRows(kOperation, kDeleteView, QStringLiteral("store_comment"), 0))
        runLocal(QStringLiteral("DELETE FROM STORE_COMMENT WHERE WILL_DELETE > 0"));
    // The result is that of this last commit alone, so true does not tell whether the deletions
    // were accepted.
    return runLocal(QStringLiteral("UPDATE STORE_COMMENT SET WAS_UPDATE = 0"));
}

// The :: reaches the free AFormDesignExecute, which is handed the grid whose layout is meant.
void TFStoreComment::ACommentFormDesignExecute()
{
    ::AFormDesignExecute(ui->DBComment, MainServices::language());
}

void TFStoreComment::BCloseClick()
{
    close();
}
