/*
 * Runs the goods commands of a user frame: it makes the actions, puts them on the tool bar, the
 * menu and the grid's keys, and carries them out on the frame's goods dataset. New rows go through
 * insertGoods() and changes to several lines through editSelected(); both wrap their writes in one
 * UpdateWork with the dataset's auto commit switched off. One goods editor serves the modal edit
 * and the fast edit, so handlers look at its visibility and mode before using it. updateActions()
 * derives what is enabled from the state of the goods and topic datasets.
 */
#include "catalogue/frame/TFUserFrameGoods.h"

#include "catalogue/TFTopicSelect.h"
#include "catalogue/frame/FrameQueries.h"
#include "catalogue/frame/TFUserFrame.h"
#include "catalogue/frame/dialogs/TFUserFrameStoreSelect.h"
#include "catalogue/frame/editor/TFUserFrameStore.h"
#include "catalogue/pickers/TFStoreSelect.h"
#include "exchange/TFServerGo.h"
#include "platform/db/FbDataSet.h"
#include "platform/db/FbQuery.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBGridColumn.h"
#include "platform/ui/DataSource.h"
#include "platform/ui/ModalLayer.h"
#include "shell/GridRoutines.h"
#include "shell/LanguageSet.h"
#include "shell/MainServices.h"
#include "shell/Money.h"
#include "shell/RowLoop.h"
#include "shell/TDMMain.h"
#include "shell/TFFormDesign.h"
#include "shell/TextRoutines.h"
#include "shell/TreeRoutines.h"
#include "shell/UpdateWork.h"
#include "ui_TFUserFrame.h"

#include <QAction>
#include <QHideEvent>
#include <QMenu>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

const QString kDefault = QStringLiteral("kDefault");
// The goods' NAME column holds this many characters.
constexpr int kNameLength = 255;

QAction *newAction(QObject *owner, const char *name, const QString &text, const QKeySequence &keys = {})
{
    auto *a = new QAction(text, owner);
    a->setObjectName(QLatin1String(name));
    if (!keys.isEmpty()) {
        // The grid's key handler runs them; the keys are shown in the menu only.
        a->setShortcut(keys);
        // With Qt's default window context, Delete or Return pressed anywhere in the window would
        // set the action off; the widget context confines it to a focused widget that holds the
        // action.
        a->setShortcutContext(Qt::WidgetShortcut);
    }
    return a;
}

// Builds the name-to-value map used for SQL parameters and for field defaults. The map is sorted
// by name, so walking it does not follow the order written at the call, and a name given twice
// keeps its last value.
QVariantMap row(std::initializer_list<std::pair<const char *, QVariant>> values)
{
    QVariantMap out;
    for (const auto &[name, value] : values)
        out.insert(QLatin1String(name), value);
    return out;
}

} // namespace

// The actions must exist before anything else here, as the tool bar, the menu and the dataset
// signals all refer to them. The closing updateActions() sets the first enabled states, since no
// dataset signal need have come by then.
UserFrameGoods::UserFrameGoods(TFUserFrame *frame) : QObject(frame), m_frame(frame)
{
    setObjectName(QStringLiteral("UserFrameGoods"));
    Ui::TFUserFrame *ui = frame->form();
    // The actions belong to the frame, so its language set captions them by name.
    AStoreAdd = newAction(frame, "AStoreAdd", QStringLiteral("New goods"), QKeySequence(Qt::Key_Insert));
    AStoreClone = newAction(frame, "AStoreClone", QStringLiteral("Clone goods"), QKeySequence(Qt::CTRL | Qt::Key_Insert));
    AStoreEdit = newAction(frame, "AStoreEdit", QStringLiteral("Edit goods"), QKeySequence(Qt::Key_Return));
    AStoreFastEdit = newAction(frame, "AStoreFastEdit", QStringLiteral("Fast edit"));
    AStoreFastEdit->setCheckable(true);
    AStoreDel = newAction(frame, "AStoreDel", QStringLiteral("Delete goods"), QKeySequence(Qt::Key_Delete));
    AStoreRemoveBaseId = newAction(frame, "AStoreRemoveBaseId", QStringLiteral("Detach from the shop's goods"));
    ANewClann = newAction(frame, "ANewClann", QStringLiteral("New clan"));
    ARelateSelect = newAction(frame, "ARelateSelect", QStringLiteral("Related goods"));
    AStoreFormDesign = newAction(frame, "AStoreFormDesign", QStringLiteral("Columns"));

    // triggered() is sent by a click or by trigger(), not by setChecked(), so a handler may
    // correct its action's check mark without calling itself again.
    const auto on = [this](QAction *a, void (UserFrameGoods::*handler)()) {
        connect(a, &QAction::triggered, this, handler);
    };
    on(AStoreAdd, &UserFrameGoods::AStoreAddExecute);
    on(AStoreClone, &UserFrameGoods::AStoreCloneExecute);
    on(AStoreEdit, &UserFrameGoods::AStoreEditExecute);
    on(AStoreFastEdit, &UserFrameGoods::AStoreFastEditExecute);
    on(AStoreDel, &UserFrameGoods::AStoreDelExecute);
    on(AStoreRemoveBaseId, &UserFrameGoods::AStoreRemoveBaseIdExecute);
    on(ANewClann, &UserFrameGoods::ANewClannExecute);
    on(ARelateSelect, &UserFrameGoods::ARelateSelectExecute);
    on(AStoreFormDesign, &UserFrameGoods::AStoreFormDesignExecute);

    const auto icon = [frame](QAction *a, QStyle::StandardPixmap p) { a->setIcon(frame->style()->standardIcon(p)); };
    icon(AStoreAdd, QStyle::SP_FileIcon);
    icon(AStoreClone, QStyle::SP_FileLinkIcon);
    icon(AStoreEdit, QStyle::SP_FileDialogContentsView);
    icon(AStoreFastEdit, QStyle::SP_FileDialogInfoView);
    icon(AStoreDel, QStyle::SP_TrashIcon);
    icon(AStoreFormDesign, QStyle::SP_FileDialogDetailedView);
    QToolBar *bar = ui->TBStore;
    // On an empty tool bar this is null, and Qt then appends the actions instead of inserting them
    // before one.
    QAction *first = bar->actions().value(0);
    bar->insertActions(first, {AStoreAdd, AStoreClone, AStoreEdit, AStoreFastEdit, AStoreDel});
    bar->insertSeparator(first);
    bar->addAction(AStoreFormDesign);
    if (auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(AStoreFastEdit)))
        button->setObjectName(QStringLiteral("TBFastEdit"));

    // The goods list's menu: the goods actions above what it held.
    for (QMenu *menu : frame->findChildren<QMenu *>(Qt::FindDirectChildrenOnly)) {
        // The right menu is known by its content: it is the direct child menu that already holds
        // AStoreFilter.
        if (!menu->actions().contains(ui->AStoreFilter))
            continue;
        QAction *top = menu->actions().value(0);
        menu->insertActions(top, {AStoreAdd, AStoreClone, AStoreEdit, AStoreFastEdit, AStoreDel, AStoreRemoveBaseId,
                                  ANewClann, ARelateSelect, AStoreFormDesign});
        menu->insertSeparator(top);
    }

    DBGrid *grid = ui->DBStore;
    // The key is handed over by reference, so the handler can set it to 0 to mark it as used.
    grid->onKeyDown = [this](int &key, Qt::KeyboardModifiers modifiers) { DBStoreKeyDown(key, modifiers); };
    connect(grid, &DBGrid::doubleClicked, this, &UserFrameGoods::DBStoreDblClick);
    // The three column hooks are optional: a grid without the column yields null here and simply
    // goes without that hook.
    if (DBGridColumn *relate = grid->column(GridColumnIndex(grid, QStringLiteral("RELATE_ID")))) {
        relate->addEditButton(QStringLiteral("..."));
        // trigger() does nothing on a disabled action, so the button in the cell follows the same
        // enabling rule as the menu entry.
        connect(relate, &DBGridColumn::editButtonClicked, ARelateSelect, &QAction::trigger);
    }
    if (DBGridColumn *name = grid->column(GridColumnIndex(grid, QStringLiteral("VALUE_NAME"))))
        name->onUpdateData = [this](DBGridColumn *, QVariant &value, bool &) { valueNameUpdate(value); };
    if (DBGridColumn *dec = grid->column(GridColumnIndex(grid, QStringLiteral("VALUE_DEC"))))
        dec->onUpdateData = [this](DBGridColumn *, QVariant &value, bool &) { valueDecUpdate(value); };

    FbDataSet *store = frame->FDSStore;
    // These are the moments when the goods list can open, close, become empty or gain its first
    // row, which is what the enabled states depend on.
    for (auto signal : {&FbDataSet::opened, &FbDataSet::closed, &FbDataSet::afterScroll, &FbDataSet::afterPost,
                        &FbDataSet::rowsReset})
        connect(store, signal, this, &UserFrameGoods::updateActions);
    // The fast editor follows the current goods.
    connect(store, &FbDataSet::afterScroll, this, [this] {
        // The mode is tested as well as the visibility, because the same editor may be open
        // modally and must not have its row reloaded by a scroll.
        if (FUserFrameStore && FUserFrameStore->isVisible() && FUserFrameStore->fastEdit())
            FUserFrameStore->ReloadRow();
    });
    connect(frame->FDSTopic, &FbDataSet::afterScroll, this, &UserFrameGoods::updateActions);
    frame->installEventFilter(this);
    updateActions();
}

// A spontaneous hide comes from the window system, for example when the window is minimised, and
// leaves the fast editor open. The event is passed on in either case, so the frame still handles
// it.
bool UserFrameGoods::eventFilter(QObject *watched, QEvent *event)
{
    // The fast editor goes with the frame (closed, or a shop switch).
    if (watched == m_frame && event->type() == QEvent::Hide && !static_cast<QHideEvent *>(event)->spontaneous())
        hideFastEditor();
    return QObject::eventFilter(watched, event);
}

TFUserFrameStore *UserFrameGoods::editor()
{
    // Read before UserFrameStore() is called, so that the two hooks below are set just once, on
    // the call that finds no editor yet.
    const bool made = FUserFrameStore != nullptr;
    TFUserFrameStore *e = UserFrameStore(m_frame);
    if (!made) {
        // The copies of info values and descriptions pick a goods of this frame.
        e->setFrameGoodsPicker([] {
            TFUserFrameStoreSelect *picker = TFUserFrameStoreSelect::instance();
            return ModalLayer::execDialog(picker) == QDialog::Accepted ? picker->SelectedId : qint64(0);
        });
        // Switches the fast edit off when the editor itself asks for it. AStoreFastEditExecute()
        // toggles by visibility, so the editor has to be still visible at this point; a hidden one
        // would be shown again. The action is enabled for the switch, then gets the state the
        // current row allows: an open, non-empty list and an ID above 0.
        e->onFastClose = [this] {
            AStoreFastEdit->setEnabled(true);
            AStoreFastEdit->setChecked(false);
            AStoreFastEditExecute();
            FbDataSet *store = m_frame->FDSStore;
            AStoreFastEdit->setEnabled(store->isActive() && !store->isEmpty() &&
                                       store->value(QStringLiteral("ID")).toLongLong() > 0);
        };
    }
    return e;
}

void UserFrameGoods::updateActions()
{
    FbDataSet *store = m_frame->FDSStore;
    const bool rows = store->isActive() && !store->isEmpty();
    const bool editable = m_frame->editable();
    // A closed or empty topic list counts as topic 0, which fails the test for adding below.
    const qint64 topic =
        m_frame->FDSTopic->isActive() && !m_frame->FDSTopic->isEmpty() ? m_frame->FDSTopic->value(QStringLiteral("ID")).toLongLong() : 0;
    // Adding needs an open goods list but no rows in it, so the first goods of an empty topic can
    // be made. Topic ids 0 and 1 take no new goods; from 2 on they do.
    AStoreAdd->setEnabled(editable && store->isActive() && topic > 1);
    for (QAction *a : {AStoreClone, AStoreEdit, AStoreDel, AStoreRemoveBaseId, ANewClann})
        a->setEnabled(editable && rows);
    ARelateSelect->setEnabled(editable && rows);
    // While the fast edit is on, its action stays enabled even when the last row has gone, or the
    // user could not switch it off. It does not depend on the frame being editable.
    AStoreFastEdit->setEnabled(rows || AStoreFastEdit->isChecked());
}

// The conditions make sure that the toggle called here takes its hiding branch, which also posts
// the pending row. Called with no fast editor open, it does nothing, so callers need not check
// first.
void UserFrameGoods::hideFastEditor()
{
    if (FUserFrameStore && FUserFrameStore->isVisible() && FUserFrameStore->fastEdit()) {
        AStoreFastEdit->setChecked(false);
        AStoreFastEditExecute();
    }
}

qint64 UserFrameGoods::nextPos()
{
    bool ok = false;
    const qint64 largest = DMMain->SingleValue(QStringLiteral("SELECT MAX(pos) FROM u_topic_store")).toLongLong(&ok);
    // A largest position of 41 gives 42. When the query's answer does not convert to a number, 1
    // takes its place and the result is 2.
    return (ok ? largest : 1) + 1;
}

// Also returns false when there is no current row, when the row cannot be put into edit mode and
// when the post fails. AStoreAddExecute() relies on this and deletes the new row on any false.
bool UserFrameGoods::editModal(QWidget *page)
{
    FbDataSet *store = m_frame->FDSStore;
    if (!store->isActive() || store->isEmpty())
        return false;
    TFUserFrameStore *e = editor();
    // The editor is shared with the fast edit, so its mode and page are set each time before it is
    // shown.
    e->setFastEdit(false);
    e->PageToOpen = page;
    // The row must be in edit mode before the dialog opens, so that the editor's changes collect
    // in it and cancel() below can drop them together.
    if (!m_frame->DSStore->startEdit())
        return false;
    if (ModalLayer::execDialog(e) == QDialog::Accepted)
        return store->post();
    store->cancel();
    return false;
}

// Callers must have posted pending edits and made the target topic current, because the topic is
// read from FDSTopic. fill runs on the appended row after the defaults and before the post, so it
// may overwrite any of them.
bool UserFrameGoods::insertGoods(const std::function<void()> &fill)
{
    FbDataSet *store = m_frame->FDSStore;
    const qint64 topic = m_frame->FDSTopic->value(QStringLiteral("ID")).toLongLong();
    // Read anew for each goods. As each call commits its link before the next one starts, three
    // clones after a largest position of 41 get 42, 43 and 44.
    const qint64 pos = nextPos();
    // With auto commit on, the dataset's post could be committed apart from the link; off, both
    // belong to the one piece of work and succeed or fail together.
    store->setAutoCommit(false);
    UpdateWork work(DMMain, QStringLiteral("USER_FRAME_NEW_GOODS"));
    bool ok = store->append();
    if (ok) {
        const QVariantMap defaults = row({{"KIND_KEY", kDefault},
                                          {"STATE_KEY", kDefault},
                                          {"TEMPL_KEY", kDefault},
                                          {"NO_VISIBLE", 1},
                                          {"STATUS_KEY", QStringLiteral("kAbsent")},
                                          {"POS", pos},
                                          {"TOPIC_ID", topic}});
        for (auto it = defaults.begin(); it != defaults.end(); ++it)
            store->setValue(it.key(), it.value());
        fill();
        // The link goes in first, so the posted line reads itself back with it.
        const qint64 link = DMMain->GenId(QStringLiteral("GEN_U_TOPIC_STORE_ID"));
        // The generator supplies the link's id beforehand, so the row and the inserted link carry
        // the same number.
        store->setValue(QStringLiteral("TS_ID"), link);
        // The goods ID is read from the row before it is posted, so append() must already have
        // given it one. The && keeps a failed link insert from being followed by a post.
        ok = work.exec(QStringLiteral("INSERT INTO U_TOPIC_STORE ( ID, USER_ID, TOPIC_ID, STORE_ID, POS ) VALUES ( :ID, "
                                      ":USER_ID, :TOPIC_ID, :STORE_ID, :POS)"),
                       row({{"ID", link},
                            {"USER_ID", m_frame->userId()},
                            {"TOPIC_ID", topic},
                            {"STORE_ID", store->value(QStringLiteral("ID"))},
                            {"POS", pos}})) &&
             store->post();
        // Both sides need undoing: cancel() drops the unposted row in the dataset, and fail()
        // marks the work so that the link is not kept.
        if (!ok) {
            store->cancel();
            work.fail();
        }
    }
    // commit() stands first on purpose: it has to run after a failure too, to end the work, and
    // the other order would skip it.
    ok = work.commit() && ok;
    store->setAutoCommit(true);
    // After a failure the list is read again, so that it shows what the database holds and not a
    // half-made row.
    if (!ok)
        store->fullRefresh();
    return ok;
}

void UserFrameGoods::AStoreAddExecute()
{
    // DBStoreKeyDown() calls the handlers directly, past the action, so the enabled state has to
    // be tested here as well.
    if (!AStoreAdd->isEnabled())
        return;
    editor();
    // The fast editor has to go before the insert: it follows the current row, and the modal edit
    // below needs the same editor for itself.
    hideFastEditor();
    Ui::TFUserFrame *ui = m_frame->form();
    ui->DBStore->clearSelectedRows();
    // The empty fill leaves the new row with the plain defaults of insertGoods().
    if (!m_frame->FDSStore->postPending() || !insertGoods([] {}))
        return;
    // A new goods the user does not keep goes again, and its link with it.
    if (!editModal())
        m_frame->FDSStore->deleteRow();
}

// Clones the selected goods into a topic picked by the user. The ids are collected first, then the
// tree moves to the target topic, and each source is read from the table by its id, so the copying
// does not depend on which rows the list shows by then.
void UserFrameGoods::AStoreCloneExecute()
{
    if (!AStoreClone->isEnabled())
        return;
    editor();
    hideFastEditor();
    FbDataSet *store = m_frame->FDSStore;
    Ui::TFUserFrame *ui = m_frame->form();
    TFTopicSelect *picker = TFTopicSelect::instance();
    if (!store->postPending() || ModalLayer::execDialog(picker) != QDialog::Accepted || picker->SelectedId <= 0)
        return;
    QList<qint64> ids;
    {
        // Held only for this block: the rows must not move while bookmarks are turned into row
        // numbers, but must be free again before the topic changes.
        const FrozenRows frozen(store);
        const int field = store->fieldIndex(QStringLiteral("ID"));
        const QList<FbDataSet::Bookmark> selected = ui->DBStore->selectedRows();
        if (selected.isEmpty())
            ids << store->value(QStringLiteral("ID")).toLongLong();
        for (FbDataSet::Bookmark b : selected) {
            const qint64 id = store->valueAt(store->rowOfBookmark(b), field).toLongLong();
            // One goods can stand on several lines. Selected lines of goods 7, 7 and 9 give the
            // ids 7 and 9, hence one clone each.
            if (!ids.contains(id))
                ids << id;
        }
    }
    QTreeWidgetItem *target = nullptr;
    // Walks the whole tree, nested topics included, and stops at the first node with the picked
    // id.
    for (QTreeWidgetItemIterator it(ui->TVTopic); *it && !target; ++it) {
        if (TreeNodeId(*it) == picker->SelectedId)
            target = *it;
    }
    if (!target) {
        LangMessage(m_frame->LangMessages, QStringLiteral("NoTopic"), {}, m_frame->windowTitle(), 16, m_frame);
        return;
    }
    // Has to come before the first insertGoods(), which links the clone to whatever topic is
    // current at that time.
    ui->TVTopic->clearSelection();
    ui->TVTopic->setCurrentItem(target);
    ui->DBStore->clearSelectedRows();
    const QString copy = LangText(m_frame->LangMessages, QStringLiteral("GoodsCopy"));
    int made = 0;
    for (qint64 id : std::as_const(ids)) {
        const QList<QVariantMap> found = FrameQueries::rows(
            QStringLiteral("SELECT name, code_shop, code_prov, code_made, base_id FROM u_store WHERE id = :ID"),
            row({{"ID", id}}));
        // A goods no longer in the table is passed over and not counted in made.
        if (found.isEmpty())
            continue;
        const QVariantMap &source = found.first();
        const auto text = [&source](const char *name) { return source.value(QLatin1String(name)).toString(); };
        // Codes A1, P2 and M3 with the name Lamp give the copy text followed by "A1 P2 M3 Lamp".
        // An empty code still leaves its space. The cut to kNameLength is made from the right, so
        // an overlong result loses the end of the original name first.
        const QString name = copy + text("CODE_SHOP") + QLatin1Char(' ') + text("CODE_PROV") + QLatin1Char(' ') +
                             text("CODE_MADE") + QLatin1Char(' ') + text("NAME");
        // The clone points to the source's shop goods through RELATE_ID, and no BASE_ID is set for
        // it here. A source without a BASE_ID yields 0.
        const qint64 relate = source.value(QStringLiteral("BASE_ID")).toLongLong();
        // Each clone is its own transaction, so the first failure ends the loop but the clones
        // made before it stay.
        if (!insertGoods([&] {
                m_frame->FDSStore->setValue(QStringLiteral("NAME"), name.left(kNameLength));
                m_frame->FDSStore->setValue(QStringLiteral("RELATE_ID"), relate);
            }))
            break;
        ++made;
    }
    // The editor opens for a single clone only. Its result is not used: unlike a new goods, a
    // clone whose edit is cancelled stays in the topic.
    if (made == 1 && ids.size() == 1)
        editModal();
}

void UserFrameGoods::AStoreEditExecute()
{
    // An editor already on screen, modal or fast, blocks a second opening; with the fast editor
    // open, Return on the grid therefore does nothing.
    if (!AStoreEdit->isEnabled() || (FUserFrameStore && FUserFrameStore->isVisible()))
        return;
    editModal();
}

// Switches the fast editor on or off by whether it is visible, not by the check mark, which a
// click has already flipped when this runs. The mark is then set to match what was done.
void UserFrameGoods::AStoreFastEditExecute()
{
    TFUserFrameStore *e = editor();
    // A visible editor that is not in fast mode is in a modal edit, which must not be switched
    // over or hidden from here.
    if (e->isVisible() && !e->fastEdit())
        return;
    e->setFastEdit(true);
    if (e->isVisible()) {
        // Posted before hiding, so that what was typed in the fast editor is written and not left
        // pending in the row.
        m_frame->FDSStore->postPending();
        e->hide();
        AStoreFastEdit->setChecked(false);
    } else {
        e->show();
        AStoreFastEdit->setChecked(true);
    }
}

void UserFrameGoods::AStoreDelExecute()
{
    if (!AStoreDel->isEnabled())
        return;
    if (LangMessage(m_frame->LangMessages, QStringLiteral("SureDelStore"), {}, m_frame->windowTitle(),
                    ModalLayer::MbDestructiveQuestion, m_frame) != ModalLayer::IdYes)
        return;
    FbDataSet *store = m_frame->FDSStore;
    DeleteSelectedRows(store, m_frame->form()->DBStore, m_frame->form()->QPBProgress, MainServices::instance());
    // A goods shown on several lines went with the first: the list reads itself again.
    store->fullRefresh();
}

// Applies edit to each selected line, with the line made current and in edit mode first, so edit
// only has to set fields. It returns true only when the whole set was committed; the first failure
// stops the loop and fails the work for the lines before it too.
bool UserFrameGoods::editSelected(const std::function<void()> &edit)
{
    FbDataSet *store = m_frame->FDSStore;
    DBGrid *grid = m_frame->form()->DBStore;
    if (!store->postPending() || store->isEmpty())
        return false;
    // Selecting the current line lets the rest treat "none selected" as a selection of one.
    if (grid->selectedCount() == 0)
        grid->setSelected(store->bookmark(), true);
    // Row numbers are collected before the first change, because the loop below moves the current
    // row. They hold good only while the rows keep their places, hence the freeze during the loop.
    QList<int> rows;
    for (int r = 0; r < store->recordCount(); ++r) {
        if (grid->isSelected(store->bookmarkAt(r)))
            rows << r;
    }
    // The link id names one line, whereas a goods ID may stand on several, so this is what finds
    // the same line again after the refresh.
    const QVariant back = store->value(QStringLiteral("TS_ID"));
    bool done = false;
    {
        RowProgress shown(m_frame->form()->QPBProgress, int(rows.size()), MainServices::instance());
        const FrozenRows frozen(store);
        // The statement for rereading a row is taken out during the loop and put back after it;
        // one full refresh at the end replaces a reread per line.
        const QString refresh = store->refreshSql();
        store->setRefreshSql(QString());
        store->setAutoCommit(false);
        UpdateWork work(DMMain, QStringLiteral("USER_FRAME_GOODS_EDIT"));
        for (int i = 0; i < rows.size() && work.ok(); ++i) {
            shown.step(i);
            if (!store->setCurrentRow(rows[i]) || !store->edit()) {
                work.fail();
                break;
            }
            edit();
            // cancel() takes the row out of edit mode and fail() makes work.ok() false, which ends
            // the loop.
            if (!store->post()) {
                store->cancel();
                work.fail();
            }
        }
        store->setAutoCommit(true);
        store->setRefreshSql(refresh);
        done = work.commit();
    }
    // Stands outside the block so that the freeze and the progress display have ended before the
    // rows are replaced. It runs after a failure as well, which removes edits that were not
    // committed.
    store->fullRefresh();
    store->locate(QStringLiteral("TS_ID"), {back});
    grid->clearSelectedRows();
    return done;
}

void UserFrameGoods::AStoreRemoveBaseIdExecute()
{
    if (!AStoreRemoveBaseId->isEnabled() ||
        LangMessage(m_frame->LangMessages, QStringLiteral("SureRemoveBase"), {}, m_frame->windowTitle(), 36,
                    m_frame) != ModalLayer::IdYes)
        return;
    // An empty BASE_ID matches no shop goods, so the import's deletes, which compare base_id with
    // the incoming ids, no longer find this row.
    editSelected([this] { m_frame->FDSStore->setValue(QStringLiteral("BASE_ID"), QVariant()); });
}

void UserFrameGoods::ANewClannExecute()
{
    if (!ANewClann->isEnabled() || !FServerGo || !m_frame->FDSStore->postPending())
        return;
    DBGrid *grid = m_frame->form()->DBStore;
    // Done before the transfer so that the progress total below is at least 1 and editSelected()
    // later works on the same lines.
    if (grid->selectedCount() == 0)
        grid->setSelected(m_frame->FDSStore->bookmark(), true);
    // From here on EndTransfer() must be reached on every way out, which is why the result is only
    // tested after it.
    if (!FServerGo->BeginTransfer(m_frame))
        return;
    FServerGo->SelectScript(QStringLiteral("sc_universal.php"));
    FServerGo->ReportProgress(2, grid->selectedCount(), QStringLiteral("DoData"));
    FServerGo->ClearParams();
    const bool sent = FServerGo->RunCommand(QStringLiteral("NEW_CLANN"), TFServerGo::RepeatOnNoAnswer);
    // Copied before the transfer ends, as it is still needed for the number and for the message.
    const QString answer = FServerGo->AnswerText;
    FServerGo->EndTransfer(m_frame);
    if (!sent)
        return;
    // Anything but a clan number writes no clan at all.
    const qint64 clann = PositiveNumber(answer);
    // A result of 0 or less means the answer held no usable number; the message then quotes at
    // most its first 200 characters.
    if (clann <= 0) {
        LangMessage(m_frame->LangMessages, QStringLiteral("BadClann"), {answer.left(200)}, m_frame->windowTitle(), 16,
                    m_frame);
        return;
    }
    // One number is fetched for the whole selection, so all selected lines end up with the same
    // CLANN.
    editSelected([this, clann] { m_frame->FDSStore->setValue(QStringLiteral("CLANN"), clann); });
}

void UserFrameGoods::ARelateSelectExecute()
{
    FbDataSet *store = m_frame->FDSStore;
    if (!store->isActive() || store->isEmpty())
        return;
    TFStoreSelect *picker = TFStoreSelect::instance();
    // startEdit() is tested last, so that a cancelled picker leaves the row untouched and out of
    // edit mode.
    if (ModalLayer::execDialog(picker) != QDialog::Accepted || picker->SelectedId <= 0 ||
        !m_frame->DSStore->startEdit())
        return;
    store->setValue(QStringLiteral("RELATE_ID"), picker->SelectedId);
    store->post();
}

void UserFrameGoods::AStoreFormDesignExecute()
{
    AFormDesignExecute(m_frame->form()->DBStore, MainServices::language());
}

void UserFrameGoods::DBStoreKeyDown(int &key, Qt::KeyboardModifiers modifiers)
{
    DBGrid *grid = m_frame->form()->DBStore;
    // While a cell is being edited, Delete, Insert and Return belong to its text and must not
    // delete or open goods.
    if (GridEditorOpen(grid))
        return;
    const bool ctrl = modifiers & Qt::ControlModifier;
    // Ctrl+Insert has to be tested before plain Insert, whose branch ignores the modifiers and
    // would otherwise start a new goods. A key taken here is set to 0 even when its action is
    // disabled.
    if (key == Qt::Key_Insert && ctrl) {
        AStoreCloneExecute();
        key = 0;
    } else if (key == Qt::Key_Insert) {
        AStoreAddExecute();
        key = 0;
    } else if (key == Qt::Key_Delete) {
        AStoreDelExecute();
        key = 0;
    } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        AStoreEditExecute();
        key = 0;
    }
    // Whatever is left unhandled is offered to the grid's row selection.
    if (key)
        GridSelectKeys(grid, m_frame->FDSStore, key, modifiers);
}

void UserFrameGoods::DBStoreDblClick()
{
    FbDataSet *store = m_frame->FDSStore;
    if (store->isActive() && !store->isEmpty())
        AStoreEditExecute();
    else
        m_frame->form()->ATopicImport->trigger();
}

// Writes a typed text cell straight to u_store_info, as the value belongs to the goods' info entry
// and not to its own row. SI_ID decides the way: with none, typing inserts entry 50, say, and
// notes 50 on the row; the next change updates entry 50; clearing the cell deletes it and empties
// SI_ID.
void UserFrameGoods::valueNameUpdate(QVariant &value)
{
    const qint64 info = m_frame->infoId();
    FbDataSet *store = m_frame->FDSStore;
    // Without a chosen info there is nothing to attach the value to, so nothing is written.
    if (info < 1)
        return;
    const QVariant si = store->value(QStringLiteral("SI_ID"));
    UpdateWork work(DMMain, QStringLiteral("USER_FRAME_INFO_CELL"));
    if (value.isNull() || value.toString().isEmpty()) {
        if (work.exec(QStringLiteral("DELETE FROM u_store_info WHERE ID = :ID"), row({{"ID", si}})))
            store->setValue(QStringLiteral("SI_ID"), QVariant());
    } else if (si.isNull() || si.toLongLong() <= 0) {
        // The id is drawn first so that it can be put on the row after the insert; without it, the
        // next edit of this cell would insert a second entry.
        const qint64 id = DMMain->GenId(QStringLiteral("GEN_U_STORE_INFO_ID"));
        if (work.exec(QStringLiteral("INSERT INTO u_store_info (id, user_id, store_id, info_id, value_id) VALUES (:ID, "
                                     ":USER_ID, :STORE_ID, :INFO_ID, :VALUE_ID)"),
                      row({{"ID", id},
                           {"USER_ID", m_frame->userId()},
                           {"STORE_ID", store->value(QStringLiteral("ID"))},
                           {"INFO_ID", info},
                           {"VALUE_ID", value}})))
            store->setValue(QStringLiteral("SI_ID"), id);
    } else {
        work.exec(QStringLiteral("UPDATE u_store_info SET value_id = :VALUE_ID WHERE ID = :ID"),
                  row({{"VALUE_ID", value}, {"ID", si}}));
    }
    work.commit();
}

// The counterpart of valueNameUpdate() for the number column: the same three ways by SI_ID, but on
// value_dec, and with zero treated as no value.
void UserFrameGoods::valueDecUpdate(QVariant &value)
{
    const qint64 info = m_frame->infoId();
    FbDataSet *store = m_frame->FDSStore;
    if (info < 1)
        return;
    const QVariant si = store->value(QStringLiteral("SI_ID"));
    bool number = false;
    const double typed = value.toDouble(&number);
    // Text that is not a number becomes 0 and so removes the entry, just as typing 0 does. What is
    // stored later is the amount as Money holds it, not the raw typed number.
    const Money amount = Money::fromDouble(number ? typed : 0.0);
    UpdateWork work(DMMain, QStringLiteral("USER_FRAME_INFO_CELL"));
    if (amount.units() == 0) {
        if (work.exec(QStringLiteral("DELETE FROM u_store_info WHERE ID = :ID"), row({{"ID", si}})))
            store->setValue(QStringLiteral("SI_ID"), QVariant());
        // Hands an empty value back to the column, so the cell shows nothing where 0 was typed.
        value = QVariant();
    } else if (si.isNull() || si.toLongLong() <= 0) {
        const qint64 id = DMMain->GenId(QStringLiteral("GEN_U_STORE_INFO_ID"));
        if (work.exec(QStringLiteral("INSERT INTO u_store_info (id, user_id, store_id, info_id, value_dec) VALUES (:ID, "
                                     ":USER_ID, :STORE_ID, :INFO_ID, :VALUE_DEC)"),
                      row({{"ID", id},
                           {"USER_ID", m_frame->userId()},
                           {"STORE_ID", store->value(QStringLiteral("ID"))},
                           {"INFO_ID", info},
                           {"VALUE_DEC", amount.toDouble()}})))
            store->setValue(QStringLiteral("SI_ID"), id);
    } else {
        work.exec(QStringLiteral("UPDATE u_store_info SET value_dec = :VALUE_DEC WHERE ID = :ID"),
                  row({{"VALUE_DEC", amount.toDouble()}, {"ID", si}}));
    }
    work.commit();
}
