/*
 * Edits the tree of outside pages and the per-place lists of links, with a group grid and a user
 * grid of rights for each. Selecting a tree node moves FDSOutside to its row; the rights sets have
 * FDSOutside or FDSInside as master, so they show the grants of the current page or link.
 * CheckedOut fills the tree and reopens the links of place 0, and SaveLocally writes the tree
 * order and a pending link before the base class saves. While the tree is filled, m_filling keeps
 * its signals from being taken for the user's selections and renames. The link list is shared with
 * an OrderedList, and m_place names the place it shows.
 */
#include "exchange/windows/TFOutsideRight.h"

#include "platform/db/FbDatabase.h"
#include "platform/db/FbDataSet.h"
#include "platform/ui/DBCheckBox.h"
#include "platform/ui/DBComboBox.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBGridColumn.h"
#include "platform/ui/ModalLayer.h"
#include "platform/ui/DataSource.h"
#include "shell/ActionBar.h"
#include "shell/FormDataSets.h"
#include "shell/GridRoutines.h"
#include "shell/LanguageSet.h"
#include "shell/MainServices.h"
#include "shell/OrderedList.h"
#include "shell/TDMMain.h"
#include "shell/TreeDragFilter.h"
#include "shell/TreeRoutines.h"
#include "shell/WindowRegistry.h"
#include "ui_TFOutsideRight.h"

#include <QHeaderView>
#include <QMenu>
#include <QShowEvent>
#include <QStyle>
#include <QTableView>
#include <QToolButton>

TFOutsideRight *FOutsideRight = nullptr;

namespace {

// The registration is a side effect of initialising this constant, so it happens without any call
// from elsewhere. Nothing reads the value itself.
[[maybe_unused]] const bool registered = WindowRegistry::addToolWindow(QStringLiteral("AOutsideRight"), FOutsideRight);

// Image numbers of the pages tree (the FOLDER value): a page, a folder.
constexpr int kPageImage = 0;

// The select, insert and refresh of FDSInside share this list, so a refreshed row has the same
// columns as a listed one. The VALUES of the insert are written out by hand and must keep this
// order: seven columns, seven parameters.
const char *const kInsideColumns = "ID, SKEY, PLACE, NAME, URL, AUTH, POS";

// A closed set counts as 0 rows, so callers need not test for an open one first.
int rowsOf(const FbDataSet *d)
{
    return d->isActive() ? d->recordCount() : 0;
}

} // namespace

// The order matters here: data sets first, then their data sources, then the grids and fields that
// bind to them, then the actions. The language set is loaded once the widgets and actions exist,
// and setUpCheckOut comes last, on a complete form.
TFOutsideRight::TFOutsideRight(QWidget *parent)
    : CheckedOutWindow(QStringLiteral("GET_OUTSIDE_RIGHT"), QStringLiteral("PUT_OUTSIDE_RIGHT"), parent),
      ui(std::make_unique<Ui::TFOutsideRight>())
{
    ui->setupUi(this);
    setIconName(QStringLiteral("AOutsideRight"));

    // ORDER BY ABSINDEX returns the pages in one flat sequence for the whole tree. A column added
    // here has to go into the select, insert, update and refresh alike.
    FDSOutside = NewDataSet(
        this, "FDSOutside",
        {.select = "SELECT ID, SKEY, NAME, TINDEX, TLEVEL, ABSINDEX, FOLDER, URL, AUTH FROM OUTSIDE ORDER BY ABSINDEX",
         .insert = "INSERT INTO OUTSIDE (ID, SKEY, NAME, TINDEX, TLEVEL, ABSINDEX, FOLDER, URL, AUTH) "
                   "VALUES (:ID, :SKEY, :NAME, :TINDEX, :TLEVEL, :ABSINDEX, :FOLDER, :URL, :AUTH)",
         .update = "UPDATE OUTSIDE SET SKEY = :SKEY, NAME = :NAME, TINDEX = :TINDEX, TLEVEL = :TLEVEL, "
                   "ABSINDEX = :ABSINDEX, FOLDER = :FOLDER, URL = :URL, AUTH = :AUTH WHERE ID = :OLD_ID",
         .remove = "DELETE FROM OUTSIDE WHERE ID = :OLD_ID",
         .refresh = "SELECT ID, SKEY, NAME, TINDEX, TLEVEL, ABSINDEX, FOLDER, URL, AUTH FROM OUTSIDE WHERE ID = :ID",
         .autoCommit = true});
    const RightsArea &pages = OutsideRights::area(OutsideRights::Area::Pages);
    const RightsArea &links = OutsideRights::area(OutsideRights::Area::Links);
    // The rights sets have a SELECT and no other statement: a grant is changed through clickRight
    // and never by posting a row here.
    FDSOutsideGroup =
        NewDataSet(this, "FDSOutsideGroup", {.select = RightsGrids::groupSql(pages), .master = FDSOutside});
    FDSOutsideUser = NewDataSet(this, "FDSOutsideUser", {.select = RightsGrids::userSql(pages), .master = FDSOutside});
    const QString inside = QString::fromLatin1(kInsideColumns);
    // Ordering by ID after POS keeps the order fixed when positions are equal: of two links at POS
    // 3 with IDs 12 and 15, link 12 is listed first.
    FDSInside = NewDataSet(
        this, "FDSInside",
        {.select = "SELECT " + inside + " FROM INSIDE WHERE PLACE = :PLACE ORDER BY POS, ID",
         .insert = "INSERT INTO INSIDE (" + inside + ") VALUES (:ID, :SKEY, :PLACE, :NAME, :URL, :AUTH, :POS)",
         .update = "UPDATE INSIDE SET SKEY = :SKEY, PLACE = :PLACE, NAME = :NAME, URL = :URL, AUTH = :AUTH, "
                   "POS = :POS WHERE ID = :OLD_ID",
         .remove = "DELETE FROM INSIDE WHERE ID = :OLD_ID",
         .refresh = "SELECT " + inside + " FROM INSIDE WHERE ID = :ID",
         .autoCommit = true});
    // Gives the query its place before the first opening; m_place is still 0 here.
    FDSInside->setParam(QStringLiteral("PLACE"), m_place);
    FDSInsideGroup = NewDataSet(this, "FDSInsideGroup", {.select = RightsGrids::groupSql(links), .master = FDSInside});
    FDSInsideUser = NewDataSet(this, "FDSInsideUser", {.select = RightsGrids::userSql(links), .master = FDSInside});
    DSOutside = NewDataSource(this, "DSOutside", FDSOutside);
    DSOutsideGroup = NewDataSource(this, "DSOutsideGroup", FDSOutsideGroup);
    DSOutsideUser = NewDataSource(this, "DSOutsideUser", FDSOutsideUser);
    DSInside = NewDataSource(this, "DSInside", FDSInside);
    DSInsideGroup = NewDataSource(this, "DSInsideGroup", FDSInsideGroup);
    DSInsideUser = NewDataSource(this, "DSInsideUser", FDSInsideUser);

    FbDatabase *db = DMMain->FIBDatabase;
    // The key comes from the generator when the row is started, so the row has its ID before it is
    // posted. FOLDER 0 makes every new row a page; ToggleFolder is the way to turn it into a
    // folder.
    FDSOutside->onNewRecord = [db](FbDataSet *d) {
        d->setValue(QStringLiteral("ID"), db->genId(QStringLiteral("GEN_OUTSIDE_ID")));
        d->setValue(QStringLiteral("FOLDER"), 0);
        d->setValue(QStringLiteral("URL"), QStringLiteral("http://"));
        d->setValue(QStringLiteral("AUTH"), 0);
    };
    // The list names a new link and gives it its place in the list (shell/OrderedList).
    FDSInside->onNewRecord = [this, db](FbDataSet *d) {
        d->setValue(QStringLiteral("ID"), db->genId(QStringLiteral("GEN_INSIDE_ID")));
        d->setValue(QStringLiteral("PLACE"), m_place);
        d->setValue(QStringLiteral("URL"), QStringLiteral("http://"));
        d->setValue(QStringLiteral("AUTH"), 0);
    };

    setUpGrids();
    setUpFields();
    setUpActions();
    // The position in this list is the image number: 0 is the page icon, matching kPageImage, and
    // 1 the folder icon.
    SetTreeImages(ui->TVOutside,
                  {style()->standardIcon(QStyle::SP_FileIcon), style()->standardIcon(QStyle::SP_DirIcon)});
    // The signal also passes the node that was left; the lambda takes just the first argument, the
    // new current node, which is null when the tree has none.
    connect(ui->TVOutside, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *node) { TVOutsideChange(node); });
    // Qt emits itemChanged for icons and flags as well as for text, so the handler posts only when
    // the text differs from NAME. LocateTreeNode stands before that comparison because asString
    // reads the current row.
    connect(ui->TVOutside, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *node) {
        // A node renamed in the tree names its page.
        if (m_filling || node != ui->TVOutside->currentItem() || !LocateTreeNode(*FDSOutside, node) ||
            FDSOutside->asString(QStringLiteral("NAME")) == node->text(0))
            return;
        // A name that cannot be set or posted is cancelled, so that the row is not left in an
        // unfinished edit.
        if (!FDSOutside->setValue(QStringLiteral("NAME"), node->text(0)) || !FDSOutside->post())
            FDSOutside->cancel();
    });
    ui->SPOutside->setSizes({320, 680});
    ui->SPInside->setSizes({320, 680});
    ui->SPOutsideRights->setSizes({270, 410});
    ui->SPInsideRights->setSizes({270, 410});

    LoadLanguageSet(this, LangMessages, MainServices::language());
    setUpCheckOut();
}

TFOutsideRight::~TFOutsideRight()
{
    // The global is cleared only when it points to this object, so destroying one instance does
    // not drop a pointer to another.
    if (FOutsideRight == this)
        FOutsideRight = nullptr;
}

// Looks the action up by its object name among the window's children; the result is null when no
// action has that name.
QAction *TFOutsideRight::action(const QString &name) const
{
    return findChild<QAction *>(name);
}

void TFOutsideRight::setUpGrids()
{
    RightsGrids::setUpGroupGrid(ui->DBOutsideGroup, DSOutsideGroup);
    RightsGrids::setUpUserGrid(ui->DBOutsideUser, DSOutsideUser);
    RightsGrids::setUpGroupGrid(ui->DBInsideGroup, DSInsideGroup);
    RightsGrids::setUpUserGrid(ui->DBInsideUser, DSInsideUser);

    // The links' names are edited in the list itself; leaving the column posts them.
    ui->DBInside->setDataSource(DSInside);
    ui->DBInside->addColumn(QStringLiteral("NAME"), QStringLiteral("NAME"));
    ui->DBInside->view()->horizontalHeader()->setStretchLastSection(true);
    ui->DBInside->setMultiSelect(true);
    // Posts a changed name when the user moves to another column.
    connect(ui->DBInside, &DBGrid::columnExit, FDSInside, &FbDataSet::postPending);

    RightsGrids::onValueClick(ui->DBOutsideGroup, this, [this](int row) { DBOutsideGroupCellClick(row); });
    RightsGrids::onValueClick(ui->DBOutsideUser, this, [this](int row) { DBOutsideUserCellClick(row); });
    RightsGrids::onValueClick(ui->DBInsideGroup, this, [this](int row) { DBInsideGroupCellClick(row); });
    RightsGrids::onValueClick(ui->DBInsideUser, this, [this](int row) { DBInsideUserCellClick(row); });

    // FDSOutside has no rowInserted connection, unlike FDSInside: AOutsideAddExecute refreshes the
    // actions itself, after the new node has received its image.
    connect(FDSOutside, &FbDataSet::rowsReset, this, &TFOutsideRight::updateOutsideActions);
    connect(FDSOutside, &FbDataSet::rowRemoved, this, &TFOutsideRight::updateOutsideActions);
    connect(FDSInside, &FbDataSet::rowsReset, this, &TFOutsideRight::updateInsideActions);
    connect(FDSInside, &FbDataSet::rowInserted, this, &TFOutsideRight::updateInsideActions);
    connect(FDSInside, &FbDataSet::rowRemoved, this, &TFOutsideRight::updateInsideActions);
}

void TFOutsideRight::setUpFields()
{
    const auto field = [](auto *widget, DataSource *source, const char *name) {
        widget->setDataSource(source);
        widget->setDataField(QLatin1String(name));
    };
    field(ui->DBEUrl, DSOutside, "URL");
    field(ui->DBCBAuth, DSOutside, "AUTH");
    field(ui->DBESkey, DSOutside, "SKEY");
    field(ui->DBEInsideUrl, DSInside, "URL");
    field(ui->DBCBInsideAuth, DSInside, "AUTH");
    field(ui->DBEInsideSkey, DSInside, "SKEY");
    // Leaving a field posts its row.
    for (DBEdit *edit : {ui->DBEUrl, ui->DBESkey})
        connect(edit, &QLineEdit::editingFinished, FDSOutside, &FbDataSet::postPending);
    for (DBEdit *edit : {ui->DBEInsideUrl, ui->DBEInsideSkey})
        connect(edit, &QLineEdit::editingFinished, FDSInside, &FbDataSet::postPending);
    // The signal is clicked and not toggled, because toggled would also fire when moving to
    // another row changes the tick, and would then post without an action of the user.
    connect(ui->DBCBAuth, &QCheckBox::clicked, FDSOutside, &FbDataSet::postPending);
    connect(ui->DBCBInsideAuth, &QCheckBox::clicked, FDSInside, &FbDataSet::postPending);

    // Items and keys pair up by position, so choosing Orders gives the key 1, which becomes
    // m_place 1.
    ui->DBCBInsidePlace->setItems({QStringLiteral("Goods"), QStringLiteral("Orders"), QStringLiteral("Clients")});
    ui->DBCBInsidePlace->setKeyItems({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")});
    ui->DBCBInsidePlace->setCurrentIndex(0);
    // Connected after the index is set: the handler uses m_inside, which is null until
    // setUpActions runs.
    connect(ui->DBCBInsidePlace, &QComboBox::currentIndexChanged, this, &TFOutsideRight::DBCBInsidePlaceChange);
}

void TFOutsideRight::setUpActions()
{
    // Accepts both lambdas and member functions. The checked flag that triggered carries is
    // dropped, since the handlers take no argument.
    const auto on = [this](QAction *a, auto handler) { connect(a, &QAction::triggered, this, handler); };
    on(ui->AOutsideAdd, [this]() { AOutsideAddExecute(false); });
    on(ui->AOutsideAddSub, [this]() { AOutsideAddExecute(true); });
    on(ui->AOutsideEdit, &TFOutsideRight::AOutsideEditExecute);
    on(ui->AOutsideDel, &TFOutsideRight::AOutsideDelExecute);
    on(ui->AOutsideUp, [this]() { TreeMoveUp(ui->TVOutside); });
    on(ui->AOutsideDown, [this]() { TreeMoveDown(ui->TVOutside); });
    on(ui->AOutsideFolder, &TFOutsideRight::AOutsideFolderExecute);
    // The links of a place are an ordered list; the list takes the grid's keys.
    m_inside = new OrderedList(this, FDSInside, ui->DBInside,
                               {ui->AInsideAdd, ui->AInsideDel, ui->AInsideUp, ui->AInsideDown});
    m_inside->setNewName(QStringLiteral("NewOutside"), false);
    m_inside->setDeleteQuestion(QStringLiteral("SureDelOutside"));

    SetUpActionBar(ui->TBOutside, ui->TVOutside->viewport(),
                   {ui->AOutsideAdd, ui->AOutsideAddSub, ui->AOutsideEdit, ui->AOutsideDel, ui->AOutsideUp,
                    ui->AOutsideDown, ui->AOutsideFolder})
        ->setObjectName(QStringLiteral("PMOutside"));
    SetUpActionBar(ui->TBInside, ui->DBInside->view(), {ui->AInsideAdd, ui->AInsideDel, ui->AInsideUp, ui->AInsideDown})
        ->setObjectName(QStringLiteral("PMInside"));
    // The bar creates the button for an action itself, so the button can be named only after the
    // bar has been filled.
    if (QWidget *folder = ui->TBOutside->widgetForAction(ui->AOutsideFolder))
        folder->setObjectName(QStringLiteral("TBOutsideFolder"));
    // Brings the buttons and option panels in line with the tree and lists as they are before the
    // first fill.
    updateOutsideActions();
    updateInsideActions();
}

void TFOutsideRight::showEvent(QShowEvent *event)
{
    // A spontaneous show comes from the window system, as when a minimised window is restored; the
    // user then stays on the page that was open.
    if (!event->spontaneous()) {
        ui->PCMain->setCurrentWidget(ui->TSOutside);
        m_filling = false;
    }
    CheckedOutWindow::showEvent(event);
}

void TFOutsideRight::CheckedOut()
{
    // m_filling is handed to the fill so that the tree's handlers, which test it, ignore the
    // signals the new nodes cause.
    FillTreeFromTable(*DMMain->QSelect, QStringLiteral("OUTSIDE"), ui->TVOutside, PlainTree, m_filling);
    TreeDragFilter::install(ui->TVOutside);
    ui->TVOutside->expandAll();
    {
        // Without the blocker this would run DBCBInsidePlaceChange, which posts, saves positions
        // and reloads when the place differs. Here the list is loaded once, below, after m_place
        // is reset.
        const QSignalBlocker block(ui->DBCBInsidePlace);
        ui->DBCBInsidePlace->setValue(QStringLiteral("0"));
    }
    m_place = 0;
    loadInside();
    // TVOutsideChange returns early during the fill, so the actions are brought up to date here.
    updateOutsideActions();
    ui->TVOutside->setFocus();
}

// The steps run from left to right and the first failure ends them, so the base class does not
// save when the tree order or the pending link could not be written.
bool TFOutsideRight::SaveLocally()
{
    return SaveTreeOrder(*FDSOutside, ui->TVOutside) && FDSInside->postPending() && CheckedOutWindow::SaveLocally();
}

// Adding needs just an open set, since the first page of an empty tree has no current node to
// start from. The other actions work on the current node and are off without one.
void TFOutsideRight::updateOutsideActions()
{
    const bool open = FDSOutside->isActive();
    ui->AOutsideAdd->setEnabled(open);
    ui->AOutsideAddSub->setEnabled(open);
    QTreeWidgetItem *node = ui->TVOutside->currentItem();
    for (QAction *a : {ui->AOutsideDel, ui->AOutsideEdit, ui->AOutsideUp, ui->AOutsideDown, ui->AOutsideFolder})
        a->setEnabled(node != nullptr);
    // A checked action means a page and an unchecked one a folder: image 0 checks it, image 1
    // clears it. setChecked does not emit triggered, so this does not run AOutsideFolderExecute.
    ui->AOutsideFolder->setChecked(node && TreeNodeImage(node) == kPageImage);
    ui->POutsideOptions->setVisible(ui->AOutsideFolder->isChecked() && rowsOf(FDSOutside) > 0);
}

void TFOutsideRight::TVOutsideChange(QTreeWidgetItem *node)
{
    if (m_filling)
        return;
    // Updates are held back while the master row moves, so the rights grids do not paint the steps
    // in between.
    ui->DBOutsideGroup->setUpdatesEnabled(false);
    ui->DBOutsideUser->setUpdatesEnabled(false);
    if (node)
        LocateTreeNode(*FDSOutside, node);
    ui->DBOutsideGroup->setUpdatesEnabled(true);
    ui->DBOutsideUser->setUpdatesEnabled(true);
    updateOutsideActions();
}

void TFOutsideRight::AOutsideAddExecute(bool asChild)
{
    if (!TreeAddNode(*FDSOutside, ui->TVOutside, LangText(LangMessages, QStringLiteral("NewOutside")), asChild))
        return;
    // A new row is a page (FOLDER 0): its node shows the page image.
    SetTreeNodeImage(ui->TVOutside->currentItem(), kPageImage);
    // Has to follow the image, because the checked state and the options panel are derived from
    // it.
    updateOutsideActions();
}

void TFOutsideRight::AOutsideEditExecute()
{
    QTreeWidgetItem *node = ui->TVOutside->currentItem();
    if (!node)
        return;
    // Nodes are made editable on demand, just before the editor opens. The text typed there
    // arrives through the itemChanged handler set up in the constructor, which posts it as NAME.
    node->setFlags(node->flags() | Qt::ItemIsEditable);
    ui->TVOutside->editItem(node);
}

void TFOutsideRight::AOutsideDelExecute()
{
    // Without a current node no question is asked, and any answer other than yes leaves the page
    // in place.
    if (!ui->TVOutside->currentItem() || LangMessage(LangMessages, QStringLiteral("SureDelOutside"), {}, windowTitle(),
                                                     ModalLayer::MbDestructiveQuestion, this) != ModalLayer::IdYes)
        return;
    // The rights of the pages removed go with them on the server (its ClearDependent).
    TreeDeleteNode(*FDSOutside, ui->TVOutside);
    updateOutsideActions();
}

void TFOutsideRight::AOutsideFolderExecute()
{
    // Qt flips a checkable action before it emits triggered, so isChecked already gives the wanted
    // state: checked for a page, unchecked for a folder.
    ToggleFolder(ui->TVOutside, *FDSOutside, ui->AOutsideFolder->isChecked());
    // Nothing was selected anew, so the change handler is called directly to update the row, the
    // check mark and the options panel.
    TVOutsideChange(ui->TVOutside->currentItem());
}

// Setting the parameter alone does not change the rows listed; the set is closed and opened again
// to run the query for the new place. When close returns false it is not reopened.
void TFOutsideRight::loadInside()
{
    FDSInside->setParam(QStringLiteral("PLACE"), m_place);
    if (FDSInside->close())
        FDSInside->open();
    updateInsideActions();
}

void TFOutsideRight::updateInsideActions()
{
    ui->PInsideOptions->setVisible(rowsOf(FDSInside) > 0);
}

void TFOutsideRight::DBCBInsidePlaceChange()
{
    const int place = ui->DBCBInsidePlace->value().toInt();
    // Nothing is posted or reloaded when the chosen place is the one already listed.
    if (place == m_place)
        return;
    // An edit of the listed links that cannot be written keeps them listed.
    if (FDSInside->isActive() && !FDSInside->postPending()) {
        // The combo goes back to the old place without signalling, so the refused switch does not
        // start this handler again.
        const QSignalBlocker block(ui->DBCBInsidePlace);
        ui->DBCBInsidePlace->setValue(QString::number(m_place));
        return;
    }
    // Links moved by hand keep their order before the list shows another place.
    m_inside->savePositions();
    // Changed only now, because a refused post above needs the old number to put back: with
    // m_place 0 and Clients chosen, the combo returns to 0.
    m_place = place;
    if (FDSInside->isActive())
        loadInside();
}

void TFOutsideRight::AInsideAddExecute()
{
    m_inside->add();
}

// The folder test applies to the pages area alone and reads FOLDER only from an open set with
// rows. A page with FOLDER 0 and any link go on to the shared routine, while a click on a folder's
// line does nothing.
void TFOutsideRight::clickRight(OutsideRights::Area area, FbDataSet *master, FbDataSet *grid, FbDataSet *users, int row)
{
    // A folder is listed through its pages: only pages are granted.
    if (area == OutsideRights::Area::Pages && master->isActive() && !master->isEmpty() &&
        master->asInt(QStringLiteral("FOLDER")) != 0)
        return;
    RightsGrids::clickRight(DMMain, OutsideRights::area(area), master, grid, users, row);
}

void TFOutsideRight::DBOutsideGroupCellClick(int row)
{
    // The user set goes along because a group's grant changes which users are listed below.
    clickRight(OutsideRights::Area::Pages, FDSOutside, FDSOutsideGroup, FDSOutsideUser, row);
}

void TFOutsideRight::DBOutsideUserCellClick(int row)
{
    // In a user grid the clicked set and the user set are the same, so FDSOutsideUser is passed
    // twice.
    clickRight(OutsideRights::Area::Pages, FDSOutside, FDSOutsideUser, FDSOutsideUser, row);
}

void TFOutsideRight::DBInsideGroupCellClick(int row)
{
    clickRight(OutsideRights::Area::Links, FDSInside, FDSInsideGroup, FDSInsideUser, row);
}

void TFOutsideRight::DBInsideUserCellClick(int row)
{
    clickRight(OutsideRights::Area::Links, FDSInside, FDSInsideUser, FDSInsideUser, row);
}
