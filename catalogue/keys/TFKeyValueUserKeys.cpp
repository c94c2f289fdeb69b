// The user keys and the stored queries of the key set editor (the pages TSUserKey and TSSmartFilter).
#include "catalogue/keys/TFKeyValue.h"

#include "platform/db/FbDatabase.h"
#include "platform/db/FbDataSet.h"
#include "platform/db/FbQuery.h"
#include "platform/editor/SyntaxEditor.h"
#include "platform/editor/SyntaxLexers.h"
#include "platform/ui/DBComboBox.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBGridColumn.h"
#include "platform/ui/DBMemo.h"
#include "platform/ui/DataSource.h"
#include "platform/ui/GridRowDrag.h"
#include "platform/ui/ModalLayer.h"
#include "shell/ActionBar.h"
#include "shell/FormDataSets.h"
#include "shell/GridRoutines.h"
#include "shell/LanguageSet.h"
#include "shell/OrderedList.h"
#include "shell/RightsGrids.h"
#include "shell/SharedCursors.h"
#include "shell/TDMMain.h"
#include "shell/TreeRoutines.h"
#include "shell/UpdateWork.h"
#include "ui_TFKeyValue.h"

#include <QEvent>
#include <QHeaderView>
#include <QMenu>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QTreeWidgetItemIterator>

namespace {

// Image numbers of the user key tree (the FOLDER value): a user key, a folder.
constexpr int kPlainImage = 0;

// Used for both SELECT and INSERT, so the order here must match the VALUES list in setUpUserKeys:
// FOLDER is last and pairs with :FOLDER. A new column also has to be added to the UPDATE, which
// names its columns itself.
const char *const kUserKeyColumns = "ID, NAME, TINDEX, TLEVEL, ABSINDEX, FOLDER";
// The same pairing holds for the values: seven columns here, seven parameters in the INSERT, in
// this order.
const char *const kValueColumns = "ID, USER_KEY_ID, CODE, NAME, DESCR, VALUE_TXT, POS";
const char *const kQueryColumns = "ID, PLACE, NAME, SQL_TXT, POS";

// The user keys' rights: the set's own rows, those of key 0 giving access to every user key.
const RightsArea &userKeyRights()
{
    // Built on the first call and then shared: the selects of the two rights sets and the click
    // handlers use one description, so what is shown and what a click changes refer to the same
    // table and key.
    static const RightsArea area{.rights = QStringLiteral("USER_KEY_RIGHT"),
                                 .item = QStringLiteral("USER_KEY_ID"),
                                 .access = QStringLiteral("USER_KEY_RIGHT"),
                                 .generator = QStringLiteral("GEN_USER_KEY_RIGHT_ID"),
                                 .accessWhere = QStringLiteral("A.USER_KEY_ID = 0")};
    return area;
}

// The current row's ID, or 0 when the set is closed or has no rows, so callers can compare it with
// a node's id without checking the set first.
qint64 idOf(const FbDataSet *d)
{
    return d->isActive() && !d->isEmpty() ? d->value(QStringLiteral("ID")).toLongLong() : 0;
}

} // namespace

// Builds the user key page in dependency order: the data sets, their sources, then the tree, the
// value grid with its list, and the rights grids. The values, groups and users have the user key
// set as master, so moving that set to another key decides what all three show.
void TFKeyValue::setUpUserKeys()
{
    const QString keys = QString::fromLatin1(kUserKeyColumns);
    FDSUserKey = NewDataSet(
        this, "FDSUserKey",
        {.select = "SELECT " + keys + " FROM USER_KEY ORDER BY ABSINDEX, ID",
         .insert = "INSERT INTO USER_KEY (" + keys + ") VALUES (:ID, :NAME, :TINDEX, :TLEVEL, :ABSINDEX, :FOLDER)",
         .update = "UPDATE USER_KEY SET NAME = :NAME, TINDEX = :TINDEX, TLEVEL = :TLEVEL, ABSINDEX = :ABSINDEX, "
                   "FOLDER = :FOLDER WHERE ID = :OLD_ID",
         .remove = "DELETE FROM USER_KEY WHERE ID = :OLD_ID",
         .refresh = "SELECT " + keys + " FROM USER_KEY WHERE ID = :ID",
         .autoCommit = true});
    const QString values = QString::fromLatin1(kValueColumns);
    // :ID means two things here: in the select it is the user key whose values are listed, in the
    // refresh it is the value's own row.
    FDSUserKeyValue = NewDataSet(
        this, "FDSUserKeyValue",
        {.select = "SELECT " + values + " FROM USER_KEY_VALUE WHERE USER_KEY_ID = :ID ORDER BY POS, ID",
         .insert = "INSERT INTO USER_KEY_VALUE (" + values +
                   ") VALUES (:ID, :USER_KEY_ID, :CODE, :NAME, :DESCR, :VALUE_TXT, :POS)",
         .update = "UPDATE USER_KEY_VALUE SET USER_KEY_ID = :USER_KEY_ID, CODE = :CODE, NAME = :NAME, DESCR = :DESCR, "
                   "VALUE_TXT = :VALUE_TXT, POS = :POS WHERE ID = :OLD_ID",
         .remove = "DELETE FROM USER_KEY_VALUE WHERE ID = :OLD_ID",
         .refresh = "SELECT " + values + " FROM USER_KEY_VALUE WHERE ID = :ID",
         .master = FDSUserKey,
         .autoCommit = true});
    // The two rights sets get a select only; their rows are changed through
    // RightsGrids::clickRight, not by editing and posting.
    FDSUserKeyGroup = NewDataSet(this, "FDSUserKeyGroup",
                                 {.select = RightsGrids::groupSql(userKeyRights()), .master = FDSUserKey});
    FDSUserKeyUser =
        NewDataSet(this, "FDSUserKeyUser", {.select = RightsGrids::userSql(userKeyRights()), .master = FDSUserKey});
    DSUserKey = NewDataSource(this, "DSUserKey", FDSUserKey);
    DSUserKeyValue = NewDataSource(this, "DSUserKeyValue", FDSUserKeyValue);
    DSUserKeyGroup = NewDataSource(this, "DSUserKeyGroup", FDSUserKeyGroup);
    DSUserKeyUser = NewDataSource(this, "DSUserKeyUser", FDSUserKeyUser);
    FbDatabase *db = DMMain->FIBDatabase;
    FDSUserKey->onNewRecord = [db](FbDataSet *d) {
        d->setValue(QStringLiteral("ID"), db->genId(QStringLiteral("GEN_USER_KEY_ID")));
        // A new user key starts as a plain key, the image number 0 of the tree.
        d->setValue(QStringLiteral("FOLDER"), 0);
    };
    // The list names a new value; its code is "CONSTANT_CODE_" and its id.
    FDSUserKeyValue->onNewRecord = [this, db](FbDataSet *d) {
        // Drawn once and used for both the row and its code, so the two agree: id 57 gives
        // CONSTANT_CODE_57.
        const qint64 id = db->genId(QStringLiteral("GEN_USER_KEY_VALUE_ID"));
        d->setValue(QStringLiteral("ID"), id);
        // Taken from the master's current row, which is why canAdd below insists that this row is
        // the node chosen in the tree.
        d->setValue(QStringLiteral("USER_KEY_ID"), FDSUserKey->value(QStringLiteral("ID")));
        d->setValue(QStringLiteral("CODE"), QStringLiteral("CONSTANT_CODE_") + QString::number(id));
    };

    QTreeWidget *tree = ui->TVUserKey;
    // The position in the list is the image number: 0 the file icon, 1 the folder icon.
    SetTreeImages(tree, {style()->standardIcon(QStyle::SP_FileIcon), style()->standardIcon(QStyle::SP_DirIcon)});
    tree->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    connect(tree, &QTreeWidget::currentItemChanged, this, &TFKeyValue::TVUserKeyChange);
    // itemChanged fires for a change of a node's image or flags as well as its text, so code that
    // alters nodes itself has to block the tree's signals or it ends up in the rename.
    connect(tree, &QTreeWidget::itemChanged, this,
            [this, tree](QTreeWidgetItem *node) { renameFromTree(tree, FDSUserKey, node); });
    const auto on = [this](QAction *a, auto handler) { connect(a, &QAction::triggered, this, handler); };
    on(ui->AUserKeyAdd, [this]() { AUserKeyAddExecute(false); });
    on(ui->AUserKeyAddSub, [this]() { AUserKeyAddExecute(true); });
    on(ui->AUserKeyEdit, &TFKeyValue::AUserKeyEditExecute);
    on(ui->AUserKeyDel, &TFKeyValue::AUserKeyDelExecute);
    on(ui->AUserKeyUp, [this]() { TreeMoveUp(ui->TVUserKey); });
    on(ui->AUserKeyDown, [this]() { TreeMoveDown(ui->TVUserKey); });
    on(ui->AUserKeyFolder, &TFKeyValue::AUserKeyFolderExecute);
    SetUpActionBar(ui->TBUserKey, tree->viewport(),
                   {ui->AUserKeyAdd, ui->AUserKeyAddSub, ui->AUserKeyEdit, ui->AUserKeyDel, ui->AUserKeyUp,
                    ui->AUserKeyDown, ui->AUserKeyFolder})
        ->setObjectName(QStringLiteral("PMUserKey"));

    DBGrid *grid = ui->DBUserKeyValue;
    grid->setDataSource(DSUserKeyValue);
    grid->setMultiSelect(true);
    grid->setEnterMovesLikeTab(true);
    grid->addColumn(QStringLiteral("ID"), QStringLiteral("ID"))->setVisible(false);
    grid->setColumnWidth(grid->addColumn(QStringLiteral("NAME"), QStringLiteral("NAME")), 200);
    grid->setColumnWidth(grid->addColumn(QStringLiteral("CODE"), QStringLiteral("CODE")), 170);
    grid->addColumn(QStringLiteral("VALUE_TXT"), QStringLiteral("VALUE_TXT"));
    grid->view()->horizontalHeader()->setStretchLastSection(true);
    // Leaving a column posts the row, so an edit does not wait for a move to another row.
    connect(grid, &DBGrid::columnExit, FDSUserKeyValue, &FbDataSet::postPending);
    // Values go to another user key by a drag onto its node; the drop lands inside the drag's own loop.
    const QCursor moving = SharedCursors::cursor(SharedCursors::crTreeMove);
    GridRowDrag::install(grid, moving, moving);
    // A drop is taken on any node but not on the empty part of the tree.
    GridRowDropTarget::install(
        tree, grid, [](QTreeWidgetItem *node) { return node != nullptr; },
        [this](QTreeWidgetItem *node, bool) {
            // The id is carried instead of the node pointer, as the tree may have changed by the
            // time the timer fires; TVUserKeyDropValues looks the node up again. With this window
            // as context, the call is dropped if the window is destroyed first.
            const qint64 key = TreeNodeId(node);
            QTimer::singleShot(0, this, [this, key]() { TVUserKeyDropValues(key); });
        });
    ui->DBMUserKeyDescr->setDataSource(DSUserKeyValue);
    ui->DBMUserKeyDescr->setDataField(QStringLiteral("DESCR"));
    // The memo's text is posted when it loses the focus, which eventFilter watches for.
    ui->DBMUserKeyDescr->installEventFilter(this);
    m_values = new OrderedList(this, FDSUserKeyValue, grid,
                               {ui->AUserKeyValueAdd, ui->AUserKeyValueDel, ui->AUserKeyValueUp, ui->AUserKeyValueDown});
    m_values->setNewName(QStringLiteral("NewKeyValue"));
    // A value can be added only while the value set is open and the user key set stands on the
    // chosen node. If the two differed, the new value would be given to a key other than the one
    // highlighted.
    m_values->canAdd = [this]() {
        QTreeWidgetItem *node = ui->TVUserKey->currentItem();
        return FDSUserKeyValue->isActive() && node && idOf(FDSUserKey) == TreeNodeId(node);
    };
    SetUpActionBar(ui->TBUserKeyValue, grid->view(),
                   {ui->AUserKeyValueAdd, ui->AUserKeyValueDel, ui->AUserKeyValueUp, ui->AUserKeyValueDown})
        ->setObjectName(QStringLiteral("PMUserKeyValue"));

    // Sets up a rights grid from pairs of field and width; a width of 0 leaves the column's width
    // unset, as for the last column, which stretches. The first field listed becomes the check
    // box, so the flag field has to come first.
    const auto rights = [](DBGrid *grid, DataSource *source, std::initializer_list<std::pair<const char *, int>> list) {
        grid->setDataSource(source);
        grid->setReadOnly(true);
        for (const auto &[field, width] : list) {
            DBGridColumn *column = grid->addColumn(QLatin1String(field), QLatin1String(field));
            if (width > 0)
                grid->setColumnWidth(column, width);
        }
        grid->column(0)->setCheckBox(true);
        grid->view()->horizontalHeader()->setStretchLastSection(true);
    };
    rights(ui->DBUserKeyGroup, DSUserKeyGroup, {{"GROUP_SET", 90}, {"NAME", 0}});
    rights(ui->DBUserKeyUser, DSUserKeyUser, {{"USER_SET", 90}, {"NAME", 130}, {"GROUP_NAME", 0}});
    // The grids are read-only, so the check box is switched by this click instead of by an editor.
    // Clicks in the other columns, such as NAME, do nothing but select.
    const auto onValueClick = [this](DBGrid *grid, const char *field, void (TFKeyValue::*handler)(int)) {
        connect(grid->view(), &QTableView::clicked, this, [this, grid, field, handler](const QModelIndex &index) {
            const DBGridColumn *c = grid->column(index.column());
            if (index.isValid() && c && c->fieldName() == QLatin1String(field))
                (this->*handler)(index.row());
        });
    };
    onValueClick(ui->DBUserKeyGroup, "GROUP_SET", &TFKeyValue::DBUserKeyGroupCellClick);
    onValueClick(ui->DBUserKeyUser, "USER_SET", &TFKeyValue::DBUserKeyUserCellClick);
    // Comes last because it also updates the value list's actions and so needs m_values.
    updateUserKeyActions();
}

// Posts the row being edited before saving the positions; if the post fails, the positions are not
// tried. False means the caller must not leave the current user key.
bool TFKeyValue::keepValues()
{
    return FDSUserKeyValue->postPending() && m_values->savePositions();
}

void TFKeyValue::TVUserKeyChange(QTreeWidgetItem *node, QTreeWidgetItem *previous)
{
    // While the tree is being filled, the current node changes without any choice by the user, and
    // the data set must not follow it.
    if (m_filling)
        return;
    if (!keepValues()) {
        // The edits could not be written, so the selection goes back to the node left. The data
        // set has not moved yet, and the blocked signals keep this step from calling the handler
        // again.
        const QSignalBlocker block(ui->TVUserKey);
        ui->TVUserKey->setCurrentItem(previous);
        return;
    }
    // Only now does the master move, and the values and rights with it; done before keepValues, it
    // would take the list away from under its pending edits.
    LocateTreeNode(*FDSUserKey, node);
    updateUserKeyActions();
}

// Brings the actions and the options panel into line with the chosen node. It has to run after
// every change of node or of a node's image, as neither updates them by itself.
void TFKeyValue::updateUserKeyActions()
{
    QTreeWidgetItem *node = ui->TVUserKey->currentItem();
    const bool open = FDSUserKey->isActive();
    // A top level key needs only an open set, so the first one can be added to an empty tree;
    // every other action here needs a node.
    ui->AUserKeyAdd->setEnabled(open);
    ui->AUserKeyAddSub->setEnabled(open && node);
    for (QAction *a : {ui->AUserKeyEdit, ui->AUserKeyDel, ui->AUserKeyUp, ui->AUserKeyDown, ui->AUserKeyFolder})
        a->setEnabled(open && node);
    // Checked stands for a plain user key, image 0. The panel of values and rights follows this
    // state, so it is hidden for a folder and when no node is chosen.
    ui->AUserKeyFolder->setChecked(node && TreeNodeImage(node) == kPlainImage);
    ui->PUserKeyOptions->setVisible(open && node && ui->AUserKeyFolder->isChecked());
    m_values->updateActions();
}

void TFKeyValue::AUserKeyAddExecute(bool asChild)
{
    // The old key's values are written first, since adding moves the set to the new row. If either
    // step fails, the tree is left without further changes.
    if (!keepValues() ||
        !TreeAddNode(*FDSUserKey, ui->TVUserKey, LangText(LangMessages, QStringLiteral("NewKeySet")), asChild))
        return;
    QTreeWidgetItem *node = ui->TVUserKey->currentItem();
    {
        // Setting the image and the flags each emits itemChanged, which would run the rename for a
        // name nobody typed.
        const QSignalBlocker block(ui->TVUserKey);
        SetTreeNodeImage(node, kPlainImage);
        node->setFlags(node->flags() | Qt::ItemIsEditable);
    }
    updateUserKeyActions();
}

void TFKeyValue::AUserKeyEditExecute()
{
    startRename(ui->TVUserKey);
}

void TFKeyValue::AUserKeyDelExecute()
{
    // The question comes before keepValues, so answering No leaves the pending edits as they are.
    // If they cannot be written after a Yes, nothing is deleted.
    if (!ui->TVUserKey->currentItem() ||
        LangMessage(LangMessages, QStringLiteral("SureDelKeySet"), {}, windowTitle(), ModalLayer::MbDestructiveQuestion, this) != ModalLayer::IdYes ||
        !keepValues())
        return;
    // The values of the user keys deleted go with them on the server (its ClearDependent).
    TreeDeleteNode(*FDSUserKey, ui->TVUserKey);
    updateUserKeyActions();
}

void TFKeyValue::AUserKeyFolderExecute()
{
    if (!keepValues())
        return;
    // Qt switches a checkable action before it emits triggered, so isChecked() is already the
    // state asked for: true makes the node a plain key, false a folder.
    ToggleFolder(ui->TVUserKey, *FDSUserKey, ui->AUserKeyFolder->isChecked());
    updateUserKeyActions();
}

// Moves the selected values with one UPDATE each in a single unit of work, then chooses the
// target. Nothing happens when no node has this id any more, no row is selected or the pending
// edit cannot be posted.
void TFKeyValue::TVUserKeyDropValues(qint64 userKey)
{
    QTreeWidget *tree = ui->TVUserKey;
    QTreeWidgetItem *target = nullptr;
    for (QTreeWidgetItemIterator it(tree); *it && !target; ++it) {
        if (TreeNodeId(*it) == userKey)
            target = *it;
    }
    DBGrid *grid = ui->DBUserKeyValue;
    if (!target || grid->selectedCount() == 0 || !FDSUserKeyValue->postPending())
        return;
    // The ids are collected while the set is open, because the bookmarks of the selection refer to
    // its rows and the set is closed before the update.
    QList<qint64> ids;
    const int idField = FDSUserKeyValue->fieldIndex(QStringLiteral("ID"));
    for (FbDataSet::Bookmark b : grid->selectedRows())
        ids << FDSUserKeyValue->valueAt(FDSUserKeyValue->rowOfBookmark(b), idField).toLongLong();
    CloseLookupSets(FDSUserKeyValue);
    {
        // The block ends the work before the set is opened again, so the new read comes after the
        // commit.
        UpdateWork work(DMMain, QStringLiteral("USER_KEY_VALUES_MOVED"));
        // Only the owner changes; POS stays. A moved value with ID 40 and POS 1 is therefore
        // listed after the target's value with ID 12 and POS 1, as equal positions are ordered by
        // ID.
        FbQuery *move = work.prepare(QStringLiteral("UPDATE USER_KEY_VALUE SET USER_KEY_ID = :USER_KEY_ID WHERE ID = :ID"));
        for (qint64 id : ids)
            work.run(move, {{QStringLiteral("USER_KEY_ID"), userKey}, {QStringLiteral("ID"), id}});
        work.commit();
    }
    OpenLookupSets(FDSUserKeyValue);
    // The rows selected have left this list, so the selection is dropped before the target is
    // shown.
    grid->clearSelectedRows();
    // Goes through TVUserKeyChange when the target was not current, which moves the master and so
    // lists the target's values.
    tree->setCurrentItem(target);
}

void TFKeyValue::DBUserKeyGroupCellClick(int row)
{
    // The clicked set and the user set are separate arguments: a click on a group passes the
    // groups as clicked and the users beside them, while the handler below passes the user set for
    // both.
    RightsGrids::clickRight(DMMain, userKeyRights(), FDSUserKey, FDSUserKeyGroup, FDSUserKeyUser, row);
}

void TFKeyValue::DBUserKeyUserCellClick(int row)
{
    RightsGrids::clickRight(DMMain, userKeyRights(), FDSUserKey, FDSUserKeyUser, FDSUserKeyUser, row);
}

// Builds the query page: one data set limited to the current place, an ordered list of names, and
// an editor for the SQL text. The editor is not bound to the field, so the connections below carry
// the text both ways.
void TFKeyValue::setUpQueries()
{
    const QString columns = QString::fromLatin1(kQueryColumns);
    FDSSmartFilter = NewDataSet(
        this, "FDSSmartFilter",
        {.select = "SELECT " + columns + " FROM SMART_FILTER WHERE PLACE = :PLACE ORDER BY POS, ID",
         .insert = "INSERT INTO SMART_FILTER (" + columns + ") VALUES (:ID, :PLACE, :NAME, :SQL_TXT, :POS)",
         .update = "UPDATE SMART_FILTER SET PLACE = :PLACE, NAME = :NAME, SQL_TXT = :SQL_TXT, POS = :POS "
                   "WHERE ID = :OLD_ID",
         .remove = "DELETE FROM SMART_FILTER WHERE ID = :OLD_ID",
         .refresh = "SELECT " + columns + " FROM SMART_FILTER WHERE ID = :ID",
         .autoCommit = true});
    // The select depends on the place, so it is set before the set is ever opened; later changes
    // go through DBCBSmartFilterPlaceChange.
    FDSSmartFilter->setParam(QStringLiteral("PLACE"), m_place);
    DSSmartFilter = NewDataSource(this, "DSSmartFilter", FDSSmartFilter);
    FbDatabase *db = DMMain->FIBDatabase;
    FDSSmartFilter->onNewRecord = [this, db](FbDataSet *d) {
        d->setValue(QStringLiteral("ID"), db->genId(QStringLiteral("GEN_SMART_FILTER_ID")));
        // Read when the row is made, so a new query belongs to the place shown at that moment.
        d->setValue(QStringLiteral("PLACE"), m_place);
    };

    DBGrid *grid = ui->DBSmartFilter;
    grid->setDataSource(DSSmartFilter);
    grid->setMultiSelect(true);
    grid->addColumn(QStringLiteral("NAME"), QStringLiteral("NAME"));
    grid->view()->horizontalHeader()->setStretchLastSection(true);
    connect(grid, &DBGrid::columnExit, FDSSmartFilter, &FbDataSet::postPending);
    m_queries = new OrderedList(this, FDSSmartFilter, grid,
                                {ui->AFilterAdd, ui->AFilterDel, ui->AFilterUp, ui->AFilterDown});
    m_queries->setNewName(QStringLiteral("NewFilter"), false);
    m_queries->setDeleteQuestion(QStringLiteral("SureDelFilter"));
    SetUpActionBar(ui->TBSmartFilter, grid->view(), {ui->AFilterAdd, ui->AFilterDel, ui->AFilterUp, ui->AFilterDown})
        ->setObjectName(QStringLiteral("PMSmartFilter"));

    // The memo shows the current query's text and writes what is typed into the row as it is typed (a
    // move to another row takes it along), posted when the memo is left.
    SyntaxLexers::apply(ui->SMSQLQuery, QStringLiteral("MySQL SQL"));
    ui->SMSQLQuery->installEventFilter(this);
    connect(ui->SMSQLQuery, &QsciScintilla::textChanged, this, [this]() {
        // Text put in by showQueryText is not typing and is not written back. Equal text is
        // skipped too, so a row is not put into editing without a change.
        if (m_showingQuery || !FDSSmartFilter->isActive() || FDSSmartFilter->isEmpty() ||
            FDSSmartFilter->asString(QStringLiteral("SQL_TXT")) == ui->SMSQLQuery->text())
            return;
        FDSSmartFilter->setValue(QStringLiteral("SQL_TXT"), ui->SMSQLQuery->text());
    });
    // Each way the current row or its content can change leads to showQueryText, including
    // opening, closing and removing rows. An event left out would leave another query's text in
    // the editor, and typing would then write it into the wrong row.
    for (auto signal : {&FbDataSet::opened, &FbDataSet::closed, &FbDataSet::rowsReset, &FbDataSet::afterScroll})
        connect(FDSSmartFilter, signal, this, &TFKeyValue::showQueryText);
    connect(FDSSmartFilter, &FbDataSet::currentChanged, this, &TFKeyValue::showQueryText);
    connect(FDSSmartFilter, &FbDataSet::rowRemoved, this, &TFKeyValue::showQueryText);
    connect(FDSSmartFilter, &FbDataSet::rowInserted, this, &TFKeyValue::showQueryText);

    DBComboBox *place = ui->DBCBSmartFilterPlace;
    place->setItems({QStringLiteral("Goods"), QStringLiteral("Orders"), QStringLiteral("Clients")});
    place->setKeyItems({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")});
    // Chosen before the connection is made, so setting up does not run the change handler.
    place->setCurrentIndex(0);
    connect(place, &QComboBox::currentIndexChanged, this, &TFKeyValue::DBCBSmartFilterPlaceChange);
}

// Shows the current row's SQL, or hides the editor and empties it when the set is closed or has no
// rows.
void TFKeyValue::showQueryText()
{
    const bool rows = FDSSmartFilter->isActive() && FDSSmartFilter->recordCount() > 0;
    ui->GBSQLQuery->setVisible(rows);
    const QString text = rows ? FDSSmartFilter->asString(QStringLiteral("SQL_TXT")) : QString();
    // Typing sets the field, which leads back here with the same text; returning early keeps the
    // cursor and the undo history, which setText would reset.
    if (ui->SMSQLQuery->text() == text)
        return;
    // Raised around setText because it emits textChanged, whose handler would otherwise write the
    // text being replaced into the row.
    m_showingQuery = true;
    ui->SMSQLQuery->setText(text);
    m_showingQuery = false;
}

// A closed set has nothing to write and counts as success; false means the post failed and the
// caller should stay where it is.
bool TFKeyValue::writeQueryText()
{
    return !FDSSmartFilter->isActive() || FDSSmartFilter->postPending();
}

bool TFKeyValue::eventFilter(QObject *watched, QEvent *event)
{
    // Losing the focus posts the query text or the value's description. The event itself still
    // goes to the base class, so the editors handle it as usual.
    if (event->type() == QEvent::FocusOut) {
        if (watched == ui->SMSQLQuery)
            writeQueryText();
        else if (watched == ui->DBMUserKeyDescr)
            FDSUserKeyValue->postPending();
    }
    return CheckedOutWindow::eventFilter(watched, event);
}

void TFKeyValue::DBCBSmartFilterPlaceChange()
{
    // The combo's value is its key item, not its caption: choosing Orders gives "1", so the place
    // becomes 1.
    const int place = ui->DBCBSmartFilterPlace->value().toInt();
    if (place == m_place)
        return;
    // What is typed or moved of the place shown is written before another one shows.
    if (FDSSmartFilter->isActive() && (!writeQueryText() || !FDSSmartFilter->postPending() ||
                                       !m_queries->savePositions())) {
        // The combo goes back to the place still listed, with its signals blocked so that this
        // does not count as another choice.
        const QSignalBlocker block(ui->DBCBSmartFilterPlace);
        ui->DBCBSmartFilterPlace->setValue(QString::number(m_place));
        return;
    }
    m_place = place;
    FDSSmartFilter->setParam(QStringLiteral("PLACE"), m_place);
    // A parameter takes effect when the select runs, so an open set is closed and opened again:
    // going from 0 to 1 replaces the goods queries by those of the orders. A set not yet open only
    // keeps the new parameter for later.
    if (FDSSmartFilter->isActive() && FDSSmartFilter->close())
        FDSSmartFilter->open();
    showQueryText();
}
