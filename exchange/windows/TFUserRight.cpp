/*
 * Lets an administrator edit user groups, their users and the rights that groups and users have to
 * a tree of operations. The constructor opens nothing itself: it defines datasets over the local
 * tables, ties them to grids, and hangs the users on the current group and the tables and rights
 * on the current operation, so moving a master row changes what the dependent lists show. Rows are
 * edited in dialogs through runDialog, while a right is switched by a click and written through
 * UserRights. CheckedOut fills the tree and SaveLocally writes its order back. Two flags steer the
 * handlers: m_filling mutes tree signals, and m_systemMode opens the tree itself to editing.
 */
#include "exchange/windows/TFUserRight.h"

#include "exchange/UserRights.h"
#include "exchange/windows/TFUserRightGroup.h"
#include "exchange/windows/TFUserRightOperTable.h"
#include "exchange/windows/TFUserRightUser.h"
#include "platform/db/FbDatabase.h"
#include "platform/db/FbDataSet.h"
#include "platform/os/IniFile.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBGridColumn.h"
#include "platform/ui/DataSource.h"
#include "platform/ui/LayoutStore.h"
#include "platform/ui/ModalLayer.h"
#include "shell/ActionBar.h"
#include "shell/FormDataSets.h"
#include "shell/GridRoutines.h"
#include "shell/GridStyles.h"
#include "shell/LanguageSet.h"
#include "shell/MainServices.h"
#include "shell/OrderedList.h"
#include "shell/TDMMain.h"
#include "shell/TRusClipboard.h"
#include "shell/TreeDragFilter.h"
#include "shell/TreeRoutines.h"
#include "shell/WindowRegistry.h"
#include "ui_TFUserRight.h"

#include <QHeaderView>
#include <QMenu>
#include <QShowEvent>
#include <QStyle>
#include <QTableView>

// The destructor sets this back to null, so a test of the pointer tells whether the window exists.
TFUserRight *FUserRight = nullptr;

namespace {

// The variable is there only so that the call runs during static initialisation. FUserRight
// already holds its constant null by then, because constant initialisation comes before dynamic
// initialisation.
[[maybe_unused]] const bool registered = WindowRegistry::addToolWindow(QStringLiteral("AUserRight"), FUserRight);

// Shared by the select, insert and refresh statements of FDSUsers. The VALUES list of the insert
// is written out by hand and must keep this order; a column added here also has to be added there
// and to the update.
const char *const kUserColumns = "ID, GROUP_ID, LOGIN, PASS_CODE, NAME, PHONE, EMAIL, ADD_GROUP_ID, IS_PROVIDER_ID";

// The window's dialogs open over it, as its children.
template<class Dialog> Dialog *dialogOf(Dialog *&reference, QWidget *window)
{
    // The dialog is made at the first call and reused afterwards, with the window as its parent
    // and owner. Because it is reused, the callers set its data source again before each run.
    if (!reference)
        reference = new Dialog(window);
    return reference;
}

// Gives 0 when the dataset is closed or has no row, so callers can test for 0 as "no current row"
// without checking the dataset first.
qint64 idOf(const FbDataSet *d, const char *field = "ID")
{
    return d->isActive() && !d->isEmpty() ? d->value(QLatin1String(field)).toLongLong() : 0;
}

} // namespace

// The order matters: datasets come before the data sources that wrap them, both before the grids,
// and the grids before the actions, since the ordered lists made in setUpActions need a dataset
// and its grid.
TFUserRight::TFUserRight(QWidget *parent)
    : CheckedOutWindow(QStringLiteral("GET_USERS"), QStringLiteral("PUT_USERS"), parent),
      ui(std::make_unique<Ui::TFUserRight>())
{
    ui->setupUi(this);
    setIconName(QStringLiteral("AUserRight"));

    FDSUserGroup =
        NewDataSet(this, "FDSUserGroup",
                   {.select = "SELECT ID, SKEY, NAME, POS FROM USER_GROUP ORDER BY POS, ID",
                    .insert = "INSERT INTO USER_GROUP (ID, SKEY, NAME, POS) VALUES (:ID, :SKEY, :NAME, :POS)",
                    .update = "UPDATE USER_GROUP SET SKEY = :SKEY, NAME = :NAME, POS = :POS WHERE ID = :OLD_ID",
                    .remove = "DELETE FROM USER_GROUP WHERE ID = :OLD_ID",
                    .refresh = "SELECT ID, SKEY, NAME, POS FROM USER_GROUP WHERE ID = :ID",
                    .autoCommit = true});
    const QString users = QString::fromLatin1(kUserColumns);
    // The :ID of the select is the current group's, supplied by the master, while the :ID of the
    // refresh is the user's own. A user with GROUP_ID 3 and ADD_GROUP_ID 5 is therefore listed
    // under both group 3 and group 5, as the same row of USER_SHOP.
    FDSUsers = NewDataSet(
        this, "FDSUsers",
        {.select = "SELECT " + users + " FROM USER_SHOP WHERE GROUP_ID = :ID OR ADD_GROUP_ID = :ID ORDER BY ID",
         .insert =
             "INSERT INTO USER_SHOP (" + users +
             ") VALUES (:ID, :GROUP_ID, :LOGIN, :PASS_CODE, :NAME, :PHONE, :EMAIL, :ADD_GROUP_ID, :IS_PROVIDER_ID)",
         .update = "UPDATE USER_SHOP SET GROUP_ID = :GROUP_ID, LOGIN = :LOGIN, PASS_CODE = :PASS_CODE, NAME = :NAME, "
                   "PHONE = :PHONE, EMAIL = :EMAIL, ADD_GROUP_ID = :ADD_GROUP_ID, IS_PROVIDER_ID = :IS_PROVIDER_ID "
                   "WHERE ID = :OLD_ID",
         .remove = "DELETE FROM USER_SHOP WHERE ID = :OLD_ID",
         .refresh = "SELECT " + users + " FROM USER_SHOP WHERE ID = :ID",
         .master = FDSUserGroup,
         .autoCommit = true});
    FDSOperate = NewDataSet(
        this, "FDSOperate",
        {.select = "SELECT ID, NAME, TINDEX, TLEVEL, ABSINDEX, FOLDER, COMMAND FROM OPERATION ORDER BY ABSINDEX",
         .insert = "INSERT INTO OPERATION (ID, NAME, TINDEX, TLEVEL, ABSINDEX, FOLDER, COMMAND) "
                   "VALUES (:ID, :NAME, :TINDEX, :TLEVEL, :ABSINDEX, :FOLDER, :COMMAND)",
         .update = "UPDATE OPERATION SET NAME = :NAME, TINDEX = :TINDEX, TLEVEL = :TLEVEL, ABSINDEX = :ABSINDEX, "
                   "FOLDER = :FOLDER, COMMAND = :COMMAND WHERE ID = :OLD_ID",
         .remove = "DELETE FROM OPERATION WHERE ID = :OLD_ID",
         .refresh = "SELECT ID, NAME, TINDEX, TLEVEL, ABSINDEX, FOLDER, COMMAND FROM OPERATION WHERE ID = :ID",
         .autoCommit = true});
    // The update leaves OPER_ID out, so editing a row cannot move it to another operation; the
    // link is set once, when the row is made.
    FDSOperTable = NewDataSet(
        this, "FDSOperTable",
        {.select = "SELECT ID, OPER_ID, SERVER_TABLE, LOCAL_TABLE, FIELDS_LIST, POS FROM OPER_TABLE "
                   "WHERE OPER_ID = :ID ORDER BY POS, ID",
         .insert = "INSERT INTO OPER_TABLE (ID, OPER_ID, SERVER_TABLE, LOCAL_TABLE, FIELDS_LIST, POS) "
                   "VALUES (:ID, :OPER_ID, :SERVER_TABLE, :LOCAL_TABLE, :FIELDS_LIST, :POS)",
         .update = "UPDATE OPER_TABLE SET SERVER_TABLE = :SERVER_TABLE, LOCAL_TABLE = :LOCAL_TABLE, "
                   "FIELDS_LIST = :FIELDS_LIST, POS = :POS WHERE ID = :OLD_ID",
         .remove = "DELETE FROM OPER_TABLE WHERE ID = :OLD_ID",
         .refresh = "SELECT ID, OPER_ID, SERVER_TABLE, LOCAL_TABLE, FIELDS_LIST, POS FROM OPER_TABLE WHERE ID = :ID",
         .master = FDSOperate,
         .autoCommit = true});
    // These two lists have only a select. A tick is written by UserRights in the cell click
    // handlers, and the list shows it after a fullRefresh.
    FDSOperGroup = NewDataSet(this, "FDSOperGroup", {.select = UserRights::operGroupSql(), .master = FDSOperate});
    FDSOperUser = NewDataSet(this, "FDSOperUser", {.select = UserRights::operUserSql(), .master = FDSOperate});
    DSUserGroup = NewDataSource(this, "DSUserGroup", FDSUserGroup);
    DSUsers = NewDataSource(this, "DSUsers", FDSUsers);
    DSOperate = NewDataSource(this, "DSOperate", FDSOperate);
    DSOperTable = NewDataSource(this, "DSOperTable", FDSOperTable);
    DSOperGroup = NewDataSource(this, "DSOperGroup", FDSOperGroup);
    DSOperUser = NewDataSource(this, "DSOperUser", FDSOperUser);

    FbDatabase *db = DMMain->FIBDatabase;
    // The position starts as the new id. A group that gets id 12 gets POS 12 and sorts after the
    // groups with smaller positions, until it is moved by hand.
    FDSUserGroup->onNewRecord = [db](FbDataSet *d) {
        const qint64 id = db->genId(QStringLiteral("GEN_USER_GROUP_ID"));
        d->setValue(QStringLiteral("ID"), id);
        d->setValue(QStringLiteral("POS"), id);
    };
    // The new user joins the group that is current at this moment. With no group this would write
    // 0, which AUserAddExecute rules out beforehand.
    FDSUsers->onNewRecord = [this, db](FbDataSet *d) {
        d->setValue(QStringLiteral("ID"), db->genId(QStringLiteral("GEN_USER_SHOP_ID")));
        d->setValue(QStringLiteral("GROUP_ID"), idOf(FDSUserGroup));
    };
    // User 1 stays in the administrators' group, and every user in a group, whatever reaches the row.
    FDSUsers->beforePost = [this](FbDataSet *d) {
        const qint64 group = d->value(QStringLiteral("GROUP_ID")).toLongLong();
        // The null test is needed beside the comparison: a null GROUP_ID reads as 0 in the line
        // above, and for a user other than the administrator that number alone would pass. A
        // refusal here makes post fail, which runDialog answers by cancelling the edit.
        if (d->isNull(QStringLiteral("GROUP_ID")) ||
            (idOf(d) == UserRights::AdminUser && group != UserRights::AdminGroup)) {
            LangMessage(LangMessages, QStringLiteral("AdminGroupChange"), {}, windowTitle(), 16, this);
            return false;
        }
        return true;
    };
    FDSOperate->onNewRecord = [db](FbDataSet *d) {
        d->setValue(QStringLiteral("ID"), db->genId(QStringLiteral("GEN_OPERATION_ID")));
        d->setValue(QStringLiteral("FOLDER"), 0);
    };
    FDSOperTable->onNewRecord = [this, db](FbDataSet *d) {
        const qint64 id = db->genId(QStringLiteral("GEN_OPER_TABLE_ID"));
        d->setValue(QStringLiteral("ID"), id);
        d->setValue(QStringLiteral("OPER_ID"), idOf(FDSOperate));
        d->setValue(QStringLiteral("POS"), id);
    };
    // The tables moved by hand keep their order when the window goes to another operation.
    connect(FDSOperate, &FbDataSet::currentChanged, this, [this]() { updateActions(); });

    setUpGrids();
    setUpActions();
    ui->DBECommand->setDataSource(DSOperate);
    ui->DBECommand->setDataField(QStringLiteral("COMMAND"));
    SetTreeImages(ui->TVOperate,
                  {style()->standardIcon(QStyle::SP_FileIcon), style()->standardIcon(QStyle::SP_DirIcon)});
    connect(ui->TVOperate, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *node) { TVOperateChange(node); });
    // Qt sends itemChanged for other changes of an item too, such as its icon or flags. Comparing
    // the stored name with the node's text keeps those from writing to the table, and m_filling
    // keeps out the signals sent while the tree is built.
    connect(ui->TVOperate, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *node) {
        // A node renamed in the tree names its operation.
        if (m_filling || node != ui->TVOperate->currentItem() || !LocateTreeNode(*FDSOperate, node) ||
            FDSOperate->asString(QStringLiteral("NAME")) == node->text(0))
            return;
        // If the value is refused or the post fails, the edit is cancelled, so the dataset does
        // not stay in an edit state when the user moves on to another node.
        if (!FDSOperate->setValue(QStringLiteral("NAME"), node->text(0)) || !FDSOperate->post())
            FDSOperate->cancel();
    });
    connect(ui->PCMain, &QTabWidget::currentChanged, this, &TFUserRight::pageChanged);
    // Starting widths only: placeSplitters replaces them at show when the layout file holds a
    // usable set.
    ui->SPUserGroup->setSizes({380, 560});
    ui->SPUserRight->setSizes({340, 600});
    ui->SPOperRights->setSizes({260, 340});
    // The tools that change the tree and the operation's tables start hidden, and
    // ASystemOperateExecute shows or hides them together.
    ui->TBOperation->setVisible(false);
    ui->GBOperTable->setVisible(false);
    ui->TVOperate->setContextMenuPolicy(Qt::NoContextMenu);

    LoadLanguageSet(this, LangMessages, MainServices::language());
    setUpCheckOut();
}

TFUserRight::~TFUserRight()
{
    // Only the window the global points at clears it, so destroying another instance would leave
    // the pointer intact.
    if (FUserRight == this)
        FUserRight = nullptr;
}

QAction *TFUserRight::action(const QString &name) const
{
    return findChild<QAction *>(name);
}

void TFUserRight::setUpGrids()
{
    struct Column
    {
        const char *field;
        int width;
    };
    // A width of 0 means that none is set. It is used for the last column of each list, which
    // stretches over the remaining space anyway. The grids are read-only, so a value changes
    // through a dialog or, for a right, through a click.
    const auto columns = [](DBGrid *grid, DataSource *source, std::initializer_list<Column> list) {
        grid->setDataSource(source);
        grid->setReadOnly(true);
        for (const Column &c : list) {
            DBGridColumn *column = grid->addColumn(QLatin1String(c.field), QLatin1String(c.field));
            if (c.width > 0)
                grid->setColumnWidth(column, c.width);
        }
        grid->view()->horizontalHeader()->setStretchLastSection(true);
    };
    columns(ui->DBUserGroup, DSUserGroup, {{"ID", 50}, {"NAME", 0}});
    columns(ui->DBUsers, DSUsers, {{"ID", 50}, {"LOGIN", 120}, {"NAME", 180}, {"PHONE", 120}, {"EMAIL", 0}});
    columns(ui->DBOperTable, DSOperTable, {{"SERVER_TABLE", 150}, {"LOCAL_TABLE", 150}, {"FIELDS_LIST", 0}});
    columns(ui->DBOperGroup, DSOperGroup, {{"GROUP_SET", 70}, {"NAME", 0}});
    columns(ui->DBOperUser, DSOperUser, {{"USER_SET", 70}, {"GROUP_NAME", 120}, {"NAME", 0}});
    // These three lists can have several rows deleted at once. The rights lists stay single,
    // because a click there changes the one row it hits.
    for (DBGrid *grid : {ui->DBUserGroup, ui->DBUsers, ui->DBOperTable})
        grid->setMultiSelect(true);
    ui->DBOperGroup->column(0)->setCheckBox(true);
    ui->DBOperUser->column(0)->setCheckBox(true);

    // Users listed through their additional group are drawn apart from the group's own.
    ui->DBUsers->onGetCellParams = [this](DBGridCellParams &p) {
        // A user whose GROUP_ID is 3, seen while group 5 is current, got into the list through
        // ADD_GROUP_ID and takes the "NoVisible" style. The services are tested first because the
        // grid options come from them.
        if (p.value(QStringLiteral("GROUP_ID")).toLongLong() != idOf(FDSUserGroup) && MainServices::instance())
            ApplySpecialRow(p.font, p.fontColor, p.background, QStringLiteral("NoVisible"),
                            MainServices::instance()->gridOptions());
    };
    ui->DBUsers->onKeyDown = [this](int &key, Qt::KeyboardModifiers m) { gridKeys(ui->DBUsers, FDSUsers, key, m); };
    connect(ui->DBUserGroup, &DBGrid::doubleClicked, this, &TFUserRight::AGroupEditExecute);
    connect(ui->DBUsers, &DBGrid::doubleClicked, this, &TFUserRight::AUserEditExecute);
    connect(ui->DBOperTable, &DBGrid::doubleClicked, this, &TFUserRight::AOperTableEditExecute);
    // A right changes only when the click lands in the tick column; a click on a name just selects
    // the row. The column is recognised by its field, not by its number, so the test does not
    // depend on the order in which columns were added.
    const auto allowColumn = [](DBGrid *grid, const QModelIndex &index, const char *field) {
        const DBGridColumn *c = grid->column(index.column());
        return index.isValid() && c && c->fieldName() == QLatin1String(field);
    };
    connect(ui->DBOperGroup->view(), &QTableView::clicked, this, [this, allowColumn](const QModelIndex &index) {
        if (allowColumn(ui->DBOperGroup, index, "GROUP_SET"))
            DBOperGroupCellClick(index.row());
    });
    connect(ui->DBOperUser->view(), &QTableView::clicked, this, [this, allowColumn](const QModelIndex &index) {
        if (allowColumn(ui->DBOperUser, index, "USER_SET"))
            DBOperUserCellClick(index.row());
    });
    // The edit and delete actions depend on whether there are rows, so they are brought up to date
    // whenever a list is reloaded, grows or shrinks.
    for (FbDataSet *d : {FDSUserGroup, FDSUsers, FDSOperTable}) {
        connect(d, &FbDataSet::rowsReset, this, &TFUserRight::updateActions);
        connect(d, &FbDataSet::rowInserted, this, &TFUserRight::updateActions);
        connect(d, &FbDataSet::rowRemoved, this, &TFUserRight::updateActions);
    }
}

void TFUserRight::setUpActions()
{
    // Takes either a member function or a lambda. With the window as context object, Qt drops the
    // connection when the window goes.
    const auto on = [this](QAction *a, auto handler) { connect(a, &QAction::triggered, this, handler); };
    // Groups and an operation's tables are ordered lists: groups are added in their dialog and deleted
    // after the window's own checks; a new table is made in its dialog.
    m_groups = new OrderedList(this, FDSUserGroup, ui->DBUserGroup,
                               {ui->AGroupAdd, ui->AGroupDel, ui->AGroupUp, ui->AGroupDown});
    m_groups->onAdd = [this]() { AGroupAddExecute(); };
    m_groups->onDelete = [this]() { AGroupDelExecute(); };
    m_operTables = new OrderedList(this, FDSOperTable, ui->DBOperTable,
                                   {ui->AOperTableAdd, ui->AOperTableDel, ui->AOperTableUp, ui->AOperTableDown});
    m_operTables->onAdd = [this]() { AOperTableAddExecute(); };
    // A table belongs to an operation, not to a folder. AOperFolder is checked when the current
    // node shows image 0, the operation's image, as TVOperateChange sets it.
    m_operTables->canAdd = [this]() { return ui->TVOperate->currentItem() && ui->AOperFolder->isChecked(); };
    m_operTables->setDeleteQuestion(QStringLiteral("SureOperTableDelete"));
    // Enter edits the row in its dialog; the lists' own keys after that.
    ui->DBUserGroup->onKeyDown = [this](int &key, Qt::KeyboardModifiers m) {
        gridKeys(ui->DBUserGroup, FDSUserGroup, key, m);
    };
    ui->DBOperTable->onKeyDown = [this](int &key, Qt::KeyboardModifiers m) {
        gridKeys(ui->DBOperTable, FDSOperTable, key, m);
    };
    on(ui->AGroupEdit, &TFUserRight::AGroupEditExecute);
    on(ui->AUserAdd, &TFUserRight::AUserAddExecute);
    on(ui->AUserEdit, &TFUserRight::AUserEditExecute);
    on(ui->AUserDel, &TFUserRight::AUserDelExecute);
    on(ui->AOperAdd, [this]() { AOperAddExecute(false); });
    on(ui->AOperAddSub, [this]() { AOperAddExecute(true); });
    on(ui->AOperEdit, &TFUserRight::AOperEditExecute);
    on(ui->AOperDel, &TFUserRight::AOperDelExecute);
    on(ui->AOperUp, [this]() { TreeMoveUp(ui->TVOperate); });
    on(ui->AOperDown, [this]() { TreeMoveDown(ui->TVOperate); });
    on(ui->AOperFolder, &TFUserRight::AOperFolderExecute);
    on(ui->AOperExport, &TFUserRight::AOperExportExecute);
    on(ui->AOperTableEdit, &TFUserRight::AOperTableEditExecute);
    on(ui->ASystemOperate, &TFUserRight::ASystemOperateExecute);
    // The action is put into none of the bars or menus built here, so it is added to the window
    // itself: a Qt shortcut works only for an action that belongs to a widget.
    ui->ASystemOperate->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    ui->ASystemOperate->setShortcutContext(Qt::WindowShortcut);
    addAction(ui->ASystemOperate);

    SetUpActionBar(ui->TBUserGroup, ui->DBUserGroup->view(),
        {ui->AGroupAdd, ui->AGroupEdit, ui->AGroupDel, ui->AGroupUp, ui->AGroupDown});
    SetUpActionBar(ui->TBUsers, ui->DBUsers->view(), {ui->AUserAdd, ui->AUserEdit, ui->AUserDel});
    SetUpActionBar(ui->TBOperTable, ui->DBOperTable->view(),
        {ui->AOperTableAdd, ui->AOperTableEdit, ui->AOperTableDel, ui->AOperTableUp, ui->AOperTableDown});
    const QList<QAction *> operations = {ui->AOperAdd, ui->AOperAddSub, ui->AOperEdit,   ui->AOperDel,
                                         ui->AOperUp,  ui->AOperDown,   ui->AOperFolder, ui->AOperExport};
    // No view is passed because the tree gets its own menu below. That menu opens only under the
    // custom context menu policy, which is set in system mode alone; otherwise the signal it waits
    // for is not sent.
    SetUpActionBar(ui->TBOperation, nullptr, operations);
    auto *menu = new QMenu(ui->TVOperate);
    menu->setObjectName(QStringLiteral("PMOperate"));
    menu->addActions(operations);
    connect(ui->TVOperate, &QWidget::customContextMenuRequested, menu,
            [this, menu](const QPoint &at) { menu->popup(ui->TVOperate->viewport()->mapToGlobal(at)); });
    updateActions();
}

void TFUserRight::updateActions()
{
    // A closed dataset counts as empty, so the actions are simply disabled before the tables are
    // opened.
    const auto rows = [](const FbDataSet *d) { return d->isActive() ? d->recordCount() : 0; };
    ui->AGroupEdit->setEnabled(rows(FDSUserGroup) > 0);
    ui->AUserEdit->setEnabled(rows(FDSUsers) > 0);
    ui->AUserDel->setEnabled(rows(FDSUsers) > 0);
    // Adding a user depends on the groups, not on the users: the first user of an empty group must
    // be possible, but without a group there is nothing to put the user in.
    ui->AUserAdd->setEnabled(rows(FDSUserGroup) > 0);
    ui->AOperTableEdit->setEnabled(rows(FDSOperTable) > 0);
    const bool node = ui->TVOperate->currentItem() != nullptr;
    for (QAction *a : {ui->AOperDel, ui->AOperEdit, ui->AOperUp, ui->AOperDown, ui->AOperFolder})
        a->setEnabled(node);
    // The dataset signals are connected in setUpGrids, before setUpActions makes this list, so the
    // method has to cope with it not being there yet.
    if (m_operTables)
        m_operTables->updateActions();
}

void TFUserRight::showEvent(QShowEvent *event)
{
    // A spontaneous event comes from the window system, for instance when a minimised window is
    // restored. Those are passed over so that the user keeps the chosen page and splitter
    // positions.
    if (!event->spontaneous()) {
        ui->PCMain->setCurrentWidget(ui->TSUserGroup);
        m_filling = false;
        placeSplitters(false);
    }
    CheckedOutWindow::showEvent(event);
}

void TFUserRight::hideEvent(QHideEvent *event)
{
    CheckedOutWindow::hideEvent(event);
    if (!event->spontaneous())
        placeSplitters(true);
}

// The widths of the group boxes, kept with the window's place in the layout file.
void TFUserRight::placeSplitters(bool save)
{
    // Each splitter has one entry under the window's name, its pane sizes joined by commas, such
    // as "380,560". Without a layout file nothing is read or written.
    const QString file = LayoutStore::fileName();
    if (file.isEmpty())
        return;
    for (QSplitter *s : {ui->SPUserGroup, ui->SPUserRight, ui->SPOperRights}) {
        const QString key = s->objectName();
        if (save) {
            QStringList sizes;
            for (int size : s->sizes())
                sizes << QString::number(size);
            try {
                IniFile(file).writeString(objectName(), key, sizes.join(QLatin1Char(',')));
            } catch (const IniWriteError &) {
                return; // a layout that cannot be kept is only a layout
            }
            continue;
        }
        QList<int> sizes;
        for (const QString &part : IniFile(file).readString(objectName(), key).split(QLatin1Char(','))) {
            bool ok = false;
            const int size = part.toInt(&ok);
            if (ok && size > 0)
                sizes << size;
        }
        // Sizes are applied only if there is one for every pane. For a splitter with two panes,
        // "380,560" gives two sizes and is used; "0,940", saved with a collapsed pane, loses its 0
        // above, leaves one size, and the present widths stay.
        if (sizes.size() == s->count())
            s->setSizes(sizes);
    }
}

void TFUserRight::CheckedOut()
{
    // m_filling is handed to the fill because building the tree raises the same signals as a
    // user's selection or renaming, and the handlers of both return at once while it is set.
    FillTreeFromTable(*DMMain->QSelect, QStringLiteral("OPERATION"), ui->TVOperate, PlainTree, m_filling);
    TreeDragFilter::install(ui->TVOperate);
    ui->TVOperate->setDragEnabled(m_systemMode);
    ui->TVOperate->expandAll();
    updateActions();
}

bool TFUserRight::SaveLocally()
{
    // The tree's order goes first, and if it cannot be written the base class's save is not run,
    // so a failure is reported to the caller instead of a save without the order.
    return SaveTreeOrder(*FDSOperate, ui->TVOperate) && CheckedOutWindow::SaveLocally();
}

// Setting key to 0 marks it as used. Insert and Delete are handled here for the users only; for
// groups and an operation's tables they pass on to the ordered lists, which own adding and
// deleting. Both lists must exist before a key arrives.
void TFUserRight::gridKeys(DBGrid *grid, FbDataSet *dataSet, int &key, Qt::KeyboardModifiers shift)
{
    const bool ctrl = shift & Qt::ControlModifier;
    QAction *edit = grid == ui->DBUserGroup ? ui->AGroupEdit : grid == ui->DBUsers ? ui->AUserEdit : ui->AOperTableEdit;
    QAction *chosen = nullptr;
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !ctrl)
        chosen = edit;
    else if (grid == ui->DBUsers && key == Qt::Key_Insert && !ctrl)
        chosen = ui->AUserAdd;
    else if (grid == ui->DBUsers && key == Qt::Key_Delete && !ctrl)
        chosen = ui->AUserDel;
    if (chosen && !GridEditorOpen(grid)) {
        // The key is swallowed even when the action is disabled, so Delete in an empty user list
        // does nothing instead of reaching the selection keys below.
        if (chosen->isEnabled())
            chosen->trigger();
        key = 0;
        return;
    }
    if (grid == ui->DBUserGroup)
        m_groups->keyDown(key, shift);
    else if (grid == ui->DBOperTable)
        m_operTables->keyDown(key, shift);
    else if (!GridEditorOpen(grid))
        GridSelectKeys(grid, dataSet, key, shift);
}

// Returns true only when the dialog was accepted and its edits are written; a dataset already in
// browse state has nothing left to post. isNew must be true when the caller posted the new row
// before opening the dialog, since cancel alone would then leave that row in the table.
bool TFUserRight::runDialog(QDialog *dialog, FbDataSet *dataSet, bool isNew)
{
    const int result = ModalLayer::execDialog(dialog);
    if (result == QDialog::Accepted) {
        if (dataSet->state() == FbDataSet::dsBrowse || dataSet->post())
            return true;
    }
    // Cancelled, or the edits cannot be written: the row is as it was, and a new one is gone.
    dataSet->cancel();
    // This deletes the current row, so the dialog must leave the dataset on the new row it was
    // opened for.
    if (isNew)
        dataSet->deleteRow();
    return false;
}

QList<quint64> TFUserRight::chosenRows(DBGrid *grid, FbDataSet *dataSet) const
{
    // With nothing marked, the current row stands in, so a command works on one row without a
    // selection. The list is empty only if there is no row at all.
    QList<quint64> rows = grid->selectedRows();
    if (rows.isEmpty() && dataSet->isActive() && !dataSet->isEmpty())
        rows << dataSet->bookmark();
    return rows;
}

void TFUserRight::AGroupAddExecute()
{
    // The row is posted with just its generated id and position before the dialog opens. It
    // therefore exists in the table by then, which is why runDialog is told that it is new and
    // deletes it on a cancel.
    if (!FDSUserGroup->isActive() || !FDSUserGroup->append() || !FDSUserGroup->post()) {
        FDSUserGroup->cancel();
        return;
    }
    TFUserRightGroup *dialog = dialogOf(FUserRightGroup, this);
    dialog->setDataSource(DSUserGroup);
    runDialog(dialog, FDSUserGroup, true);
}

void TFUserRight::AGroupEditExecute()
{
    if (!ui->AGroupEdit->isEnabled())
        return;
    TFUserRightGroup *dialog = dialogOf(FUserRightGroup, this);
    dialog->setDataSource(DSUserGroup);
    runDialog(dialog, FDSUserGroup, false);
}

void TFUserRight::AGroupDelExecute()
{
    // A pending edit is written first; if that fails nothing is deleted, because going to another
    // row would have to deal with the unfinished edit.
    if (!FDSUserGroup->isActive() || FDSUserGroup->isEmpty() || !FDSUserGroup->postPending())
        return;
    const QList<quint64> rows = chosenRows(ui->DBUserGroup, FDSUserGroup);
    // Marks the rows before the question, so that the user sees what is about to go even when only
    // the current row was taken.
    for (quint64 b : rows)
        ui->DBUserGroup->setSelected(b, true);
    if (LangMessage(LangMessages, QStringLiteral("SureGroupDelete"), {}, windowTitle(),
                    ModalLayer::MbDestructiveQuestion, this) != ModalLayer::IdYes)
        return;
    // The rows are kept as bookmarks because each deletion shifts the row numbers after it. A
    // refused group is skipped and the rest are still handled, so one call may delete some of the
    // chosen groups and keep others.
    for (quint64 b : rows) {
        if (!FDSUserGroup->gotoBookmark(b))
            continue;
        const qint64 id = idOf(FDSUserGroup);
        const QString name = FDSUserGroup->asString(QStringLiteral("NAME"));
        if (id == UserRights::AdminGroup) {
            LangMessage(LangMessages, QStringLiteral("AdminGroupDelete"), {}, windowTitle(), 16, this);
            continue;
        }
        // A group is deleted only when no user and no right points at it any more.
        const UserRights::GroupHolds holds = UserRights::groupHolds(DMMain, id);
        if (!holds.empty()) {
            LangMessage(LangMessages, QStringLiteral("GroupNotEmpty"), {name, holds.users, holds.rights}, windowTitle(),
                        48, this);
            continue;
        }
        FDSUserGroup->deleteRow();
    }
    ui->DBUserGroup->clearSelectedRows();
    updateActions();
}

void TFUserRight::AUserAddExecute()
{
    // The group is checked here because beforePost would not catch it: with no current group the
    // new row gets GROUP_ID 0, which is not null, and would be posted.
    if (!FDSUsers->isActive() || idOf(FDSUserGroup) == 0 || !FDSUsers->append() || !FDSUsers->post()) {
        FDSUsers->cancel();
        return;
    }
    TFUserRightUser *dialog = dialogOf(FUserRightUser, this);
    dialog->setDataSource(DSUsers);
    runDialog(dialog, FDSUsers, true);
}

void TFUserRight::AUserEditExecute()
{
    if (!ui->AUserEdit->isEnabled())
        return;
    TFUserRightUser *dialog = dialogOf(FUserRightUser, this);
    dialog->setDataSource(DSUsers);
    runDialog(dialog, FDSUsers, false);
}

// Deletion goes by the user's ID, not by membership. A user listed through the additional group
// disappears from the main group as well, since both lists show the same row.
void TFUserRight::AUserDelExecute()
{
    if (!FDSUsers->isActive() || FDSUsers->isEmpty() || !FDSUsers->postPending())
        return;
    const QList<quint64> rows = chosenRows(ui->DBUsers, FDSUsers);
    for (quint64 b : rows)
        ui->DBUsers->setSelected(b, true);
    if (LangMessage(LangMessages, QStringLiteral("SureUsersDelete"), {}, windowTitle(),
                    ModalLayer::MbDestructiveQuestion, this) != ModalLayer::IdYes)
        return;
    for (quint64 b : rows) {
        if (!FDSUsers->gotoBookmark(b))
            continue;
        // The administrator is passed over with a message and the loop goes on with the other
        // chosen users.
        if (idOf(FDSUsers) == UserRights::AdminUser) {
            LangMessage(LangMessages, QStringLiteral("AdminGroupDelete"), {}, windowTitle(), 16, this);
            continue;
        }
        FDSUsers->deleteRow();
    }
    ui->DBUsers->clearSelectedRows();
    updateActions();
}

void TFUserRight::TVOperateChange(QTreeWidgetItem *node)
{
    if (m_filling)
        return;
    // The tables moved by hand keep their order before the window goes to another operation.
    if (node && idOf(FDSOperate) != TreeNodeId(node))
        m_operTables->savePositions();
    // Moving the operation reloads both rights lists through their master link. Repainting is held
    // back meanwhile, so the grids are drawn once, with the new rows.
    ui->DBOperGroup->setUpdatesEnabled(false);
    ui->DBOperUser->setUpdatesEnabled(false);
    if (node)
        LocateTreeNode(*FDSOperate, node);
    ui->DBOperGroup->setUpdatesEnabled(true);
    ui->DBOperUser->setUpdatesEnabled(true);
    // Despite its name, the action is checked for an operation and unchecked for a folder or no
    // node. The command field and the options panel follow it. setChecked does not send triggered,
    // so AOperFolderExecute is not run from here.
    ui->AOperFolder->setChecked(node && TreeNodeImage(node) == 0);
    const bool operation = ui->AOperFolder->isChecked();
    ui->DBECommand->setEnabled(operation);
    ui->POperOptions->setVisible(operation);
    updateActions();
}

void TFUserRight::AOperFolderExecute()
{
    // Qt flips a checkable action before it sends triggered, so isChecked already gives the state
    // the user asked for. TVOperateChange is then called by hand, because the current node stays
    // the same and the tree sends no signal.
    ToggleFolder(ui->TVOperate, *FDSOperate, ui->AOperFolder->isChecked());
    TVOperateChange(ui->TVOperate->currentItem());
}

void TFUserRight::AOperAddExecute(bool asChild)
{
    if (!TreeAddNode(*FDSOperate, ui->TVOperate, LangText(LangMessages, QStringLiteral("NewOperation")), asChild))
        return;
    // A new row is an operation (FOLDER 0 or none): its node shows the operation's image.
    SetTreeNodeImage(ui->TVOperate->currentItem(), 0);
}

void TFUserRight::AOperEditExecute()
{
    QTreeWidgetItem *node = ui->TVOperate->currentItem();
    if (!node || !m_systemMode)
        return;
    // A node is made editable only at the moment its name is to be changed. The new text is not
    // written here: the itemChanged handler set up in the constructor stores it in the operation's
    // NAME.
    node->setFlags(node->flags() | Qt::ItemIsEditable);
    ui->TVOperate->editItem(node);
}

void TFUserRight::AOperDelExecute()
{
    if (!ui->TVOperate->currentItem() ||
        LangMessage(LangMessages, QStringLiteral("SureDelOperation"), {}, windowTitle(),
                    ModalLayer::MbDestructiveQuestion, this) != ModalLayer::IdYes)
        return;
    TreeDeleteNode(*FDSOperate, ui->TVOperate);
}

void TFUserRight::AOperTableAddExecute()
{
    if (!FDSOperTable->isActive() || idOf(FDSOperate) == 0 || !FDSOperTable->append())
        return;
    TFUserRightOperTable *dialog = dialogOf(FUserRightOperTable, this);
    dialog->setDataSource(DSOperTable);
    // Unlike a group or a user, this row is appended but not posted, so cancel alone discards it.
    // Passing true would make runDialog delete whatever row is current after the cancel.
    runDialog(dialog, FDSOperTable, false);
    updateActions();
}

void TFUserRight::AOperTableEditExecute()
{
    if (!ui->AOperTableEdit->isEnabled())
        return;
    TFUserRightOperTable *dialog = dialogOf(FUserRightOperTable, this);
    dialog->setDataSource(DSOperTable);
    runDialog(dialog, FDSOperTable, false);
}


void TFUserRight::ASystemOperateExecute()
{
    m_systemMode = !m_systemMode;
    ui->TBOperation->setVisible(m_systemMode);
    ui->GBOperTable->setVisible(m_systemMode);
    ui->TVOperate->setDragEnabled(m_systemMode);
    ui->TVOperate->setContextMenuPolicy(m_systemMode ? Qt::CustomContextMenu : Qt::NoContextMenu);
    // Leaving system mode also closes a name editor that is still open in the tree, as renaming
    // belongs to that mode.
    if (!m_systemMode)
        EndTreeLabelEdit(ui->TVOperate);
}

void TFUserRight::pageChanged(int page)
{
    // The rights page lists the groups in their order.
    m_groups->savePositions();
    // Groups and users may have been changed on the other page, and the rights lists do not notice
    // that themselves: they are otherwise re-read when the operation changes or a right is
    // clicked.
    if (ui->PCMain->widget(page) == ui->TSUserRight) {
        FDSOperGroup->fullRefresh();
        FDSOperUser->fullRefresh();
    }
}

void TFUserRight::DBOperGroupCellClick(int row)
{
    // The clicked row is made current first, because the right is read and written through the
    // dataset's current row. Without an operation there is nothing to attach a right to.
    if (idOf(FDSOperate) == 0 || !FDSOperGroup->isActive() || row < 0 || row >= FDSOperGroup->recordCount() ||
        !FDSOperGroup->setCurrentRow(row))
        return;
    const bool set = FDSOperGroup->asInt(QStringLiteral("GROUP_SET")) == 1;
    // The click writes the opposite of the stored value: GROUP_SET 1 is taken away, anything else
    // is granted. If the write fails, the lists are left as they were.
    if (!UserRights::setGroupRight(DMMain, idOf(FDSOperate), idOf(FDSOperGroup, "GROUP_ID"), !set))
        return;
    FDSOperGroup->fullRefresh();
    // The refresh loses the place, so the row is chosen again, limited to the last one: row 7 in a
    // list that now has 5 rows becomes row 4.
    FDSOperGroup->setCurrentRow(qMin(row, FDSOperGroup->recordCount() - 1));
    // A change to a group re-reads the users' rights as well, while a click on a user re-reads
    // only the users' list.
    FDSOperUser->fullRefresh();
}

void TFUserRight::DBOperUserCellClick(int row)
{
    if (idOf(FDSOperate) == 0 || !FDSOperUser->isActive() || row < 0 || row >= FDSOperUser->recordCount() ||
        !FDSOperUser->setCurrentRow(row))
        return;
    // Works as for a group, with the current USER_SET deciding whether the right is granted or
    // removed.
    const bool set = FDSOperUser->asInt(QStringLiteral("USER_SET")) == 1;
    if (!UserRights::setUserRight(DMMain, idOf(FDSOperate), idOf(FDSOperUser, "USER_ID"), !set))
        return;
    FDSOperUser->fullRefresh();
    FDSOperUser->setCurrentRow(qMin(row, FDSOperUser->recordCount() - 1));
}

void TFUserRight::AOperExportExecute()
{
    // The order of the tree and of the groups may exist only in the window so far. Both are
    // written before exportSql reads the tables, so that the text carries the order the user sees.
    SaveTreeOrder(*FDSOperate, ui->TVOperate);
    m_groups->savePositions();
    QString text;
    // The clipboard is opened only after the text is complete, so a failed export leaves its
    // former content in place.
    if (!UserRights::exportSql(*DMMain->QSelect, DMMain->FIBDatabase, &text))
        return;
    TRusClipboard clipboard;
    clipboard.Open();
    clipboard.Clear();
    clipboard.SetText(text);
    clipboard.Close();
    ModalLayer::messageBox(this,
                           QStringLiteral("Data was copied to clipboard.\nIt holds the password digest of every user: "
                                          "keep it where only administrators can read it."),
                           QStringLiteral("Ready"), ModalLayer::MbOk | ModalLayer::MbIconInformation);
}
