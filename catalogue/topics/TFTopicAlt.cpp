// The topic manager's alternative trees: one tree of ALT_TOPIC per kind of ALT_TOPIC_KIND_KEY, whose entries
// stand for topics of the main tree. Topics dragged from the topic tree become entries (with their subtopics
// when the user wants them); the entries are moved and removed within the tree.
#include "catalogue/topics/TFTopic.h"

#include "platform/db/FbDataSet.h"
#include "platform/ui/DBComboBox.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DataSource.h"
#include "platform/ui/ModalLayer.h"
#include "shell/ActionBar.h"
#include "shell/LanguageSet.h"
#include "shell/TopicImages.h"
#include "shell/TreeModel.h"
#include "shell/TreeRoutines.h"
#include "ui_TFTopic.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMenu>
#include <QTimer>

namespace {

// The alternative tree's drops: its own nodes move by the shared rules, topics of the topic tree (not the
// root) are copied in. Both finish after the drag's own loop.
class AltTreeDrops : public QObject
{
public:
    // The tree is the parent, so this object is deleted with it. It filters the viewport because
    // an item view's drag events arrive there, and so it can answer them before the view does.
    AltTreeDrops(TFTopic *window, QTreeWidget *alt, QTreeWidget *topics)
        : QObject(alt), m_window(window), m_alt(alt), m_topics(topics)
    {
        alt->setDragEnabled(true);
        alt->setAcceptDrops(true);
        alt->setDragDropMode(QAbstractItemView::DragDrop);
        alt->setDefaultDropAction(Qt::MoveAction);
        alt->viewport()->installEventFilter(this);
    }

protected:
    // Returning true keeps a drag event from the view, so Qt's own item dropping does not run for
    // the three types handled here; other events go on to the view.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_alt->viewport())
            return false;
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto *e = static_cast<QDragMoveEvent *>(event);
            const QPoint at = e->position().toPoint();
            // A topic is accepted at any point of the tree, empty space included, because
            // copyTopicToAlt makes a top-level entry where no entry lies under the point.
            if (e->source() == m_topics && topicDraggable()) {
                e->setDropAction(Qt::CopyAction);
                e->accept();
            } else if (e->source() == m_alt && TreeDragOver(m_alt, e->source(), at)) {
                e->setDropAction(Qt::MoveAction);
                e->accept();
            } else if (event->type() == QEvent::DragEnter && e->source() == m_alt) {
                // Entering must be accepted for the moves to follow; the drop itself stays refused.
                e->accept();
            } else {
                e->ignore();
            }
            return true;
        }
        case QEvent::Drop: {
            auto *e = static_cast<QDropEvent *>(event);
            const QPoint at = e->position().toPoint();
            if (e->source() == m_topics && topicDraggable()) {
                const qint64 topic = TreeNodeId(m_topics->currentItem());
                // The topic's id is captured, not its item, because the node could be gone when
                // the timer fires; copyTopicToAlt looks it up again. With m_window as context the
                // call is dropped if the window is destroyed first.
                QTimer::singleShot(0, m_window, [w = m_window, topic, at] { w->copyTopicToAlt(topic, at); });
            } else if (e->source() == m_alt) {
                m_window->altTreeDrop(at);
            }
            // Answered as a move, the view would delete the dragged rows itself.
            e->setDropAction(Qt::IgnoreAction);
            e->ignore();
            return true;
        }
        default:
            return false;
        }
    }

private:
    bool topicDraggable() const
    {
        // An open dataset and a chosen kind are conditions as well, since a copied topic is
        // appended to the dataset of the kind shown. copyTopicToAlt tests the same again, as it
        // runs later.
        const QTreeWidgetItem *node = m_topics->currentItem();
        return node && node->parent() && m_window->FDSAltTopic->isActive() &&
               m_window->findChild<DBComboBox *>(QStringLiteral("DBCBAltTopicKindKey"))->currentIndex() >= 0;
    }

    TFTopic *m_window;
    QTreeWidget *m_alt;
    QTreeWidget *m_topics;
};

} // namespace

void TFTopic::setUpAlt()
{
    QTreeWidget *tree = ui->TVAltTopic;
    SetTreeImages(tree, TopicImages());
    new AltTreeDrops(this, tree, ui->TVTopic);
    connect(tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *node) { TVAltTopicChange(node); });
    connect(ui->DBCBAltTopicKindKey, &QComboBox::currentIndexChanged, this, &TFTopic::DBCBAltTopicKindKeyChange);
    ui->DBEAltTopicName->setDataSource(DSAltTopic);
    ui->DBEAltTopicName->setDataField(QStringLiteral("NAME"));
    connect(ui->DBEAltTopicName, &QLineEdit::editingFinished, this, &TFTopic::DBEAltTopicNameExit);
    const auto on = [this](QAction *a, auto handler) { connect(a, &QAction::triggered, this, handler); };
    on(ui->AAltTopicInit, &TFTopic::AAltTopicInitExecute);
    on(ui->AAltTopicDel, &TFTopic::AAltTopicDelExecute);
    on(ui->AAltTopicUp, &TFTopic::AAltTopicUpExecute);
    on(ui->AAltTopicDown, &TFTopic::AAltTopicDownExecute);
    SetUpActionBar(ui->TBAltTopic, tree->viewport(), {ui->AAltTopicDel, ui->AAltTopicUp, ui->AAltTopicDown})
        ->setObjectName(QStringLiteral("PMAltTopic"));
    // No entry is current yet, so the actions and the name field start disabled.
    updateAltActions();
}

QString TFTopic::kindValue() const
{
    return ui->DBCBAltTopicKindKey->value().toString();
}

void TFTopic::updateAltActions()
{
    const bool entry = ui->TVAltTopic->currentItem() != nullptr && FDSAltTopic->isActive();
    for (QAction *a : {ui->AAltTopicDel, ui->AAltTopicUp, ui->AAltTopicDown})
        a->setEnabled(entry);
    ui->DBEAltTopicName->setEnabled(entry);
}

// Without an open dataset there is nothing to save and that counts as success. m_altMoved is
// cleared only after a successful save, so a failed one leaves the order marked as unsaved.
bool TFTopic::saveAltOrder()
{
    if (!FDSAltTopic->isActive())
        return true;
    if (!SaveTreeOrder(*FDSAltTopic, ui->TVAltTopic))
        return false;
    m_altMoved = false;
    return true;
}

// Choosing the index emits currentIndexChanged, and DBCBAltTopicKindKeyChange then loads the tree.
// A kind chosen earlier is left alone, so returning to the page does not reload it.
void TFTopic::PCTopicChange()
{
    if (ui->PCTopic->currentWidget() != ui->TSAltTopic || !checkedOut())
        return;
    // The page shows a tree: the first kind when none was chosen.
    if (ui->DBCBAltTopicKindKey->currentIndex() < 0 && ui->DBCBAltTopicKindKey->count() > 0)
        ui->DBCBAltTopicKindKey->setCurrentIndex(0);
}

// The order must be saved before the reload: AAltTopicInitExecute clears the tree and gives the
// dataset the new KIND_VALUE, after which the old order could no longer be read from the nodes. A
// failed save therefore skips the reload.
void TFTopic::DBCBAltTopicKindKeyChange()
{
    if (!checkedOut())
        return;
    // The tree shown keeps its order before another kind shows.
    if (m_altMoved && !saveAltOrder())
        return;
    AAltTopicInitExecute();
}

// Rebuilds the tree from the dataset in two passes: the first collects the rows' levels, from
// which the parents are worked out, the second makes one node per row.
void TFTopic::AAltTopicInitExecute()
{
    QTreeWidget *tree = ui->TVAltTopic;
    // While this is set TVAltTopicChange returns at once, so no half-built state reaches the
    // dataset's position or the actions.
    m_altBusy = true;
    {
        const QSignalBlocker block(tree);
        tree->clear();
    }
    FDSAltTopic->setParam(QStringLiteral("KIND_VALUE"), kindValue());
    if (FDSAltTopic->close())
        FDSAltTopic->open();
    QVector<int> levels;
    const int fLevel = FDSAltTopic->fieldIndex(QStringLiteral("TLEVEL"));
    const int fId = FDSAltTopic->fieldIndex(QStringLiteral("ID"));
    const int fOrg = FDSAltTopic->fieldIndex(QStringLiteral("ORG_NAME"));
    const int fName = FDSAltTopic->fieldIndex(QStringLiteral("NAME"));
    // An inactive dataset counts as no rows, which leaves an empty tree.
    const int rows = FDSAltTopic->isActive() ? FDSAltTopic->recordCount() : 0;
    for (int row = 0; row < rows; ++row)
        levels << FDSAltTopic->valueAt(row, fLevel).toInt();
    // A parent is a row number, negative for a top-level entry. The loop below uses
    // nodes[parents[row]] directly, so a parent's row has to come before its children's: levels 1,
    // 2, 2 need row 0 as the parent of rows 1 and 2.
    const QVector<int> parents = TreeModel::ParentsFromLevels(levels);
    QVector<QTreeWidgetItem *> nodes(rows);
    {
        const QSignalBlocker block(tree);
        for (int row = 0; row < rows; ++row) {
            // An entry whose topic is gone shows its own name.
            const QVariant org = FDSAltTopic->valueAt(row, fOrg);
            auto *node = new QTreeWidgetItem(
                QStringList{org.isNull() ? FDSAltTopic->valueAt(row, fName).toString() : org.toString()});
            node->setData(0, TreeIdRole, FDSAltTopic->valueAt(row, fId).toLongLong());
            nodes[row] = node;
            if (parents[row] >= 0)
                nodes[parents[row]]->addChild(node);
            else
                tree->addTopLevelItem(node);
            SetTreeNodeImage(node, AltTopicImage);
        }
        tree->expandAll();
        // On an empty tree topLevelItem(0) is null and no entry becomes current.
        tree->setCurrentItem(tree->topLevelItem(0));
    }
    m_altBusy = false;
    // The selection above was made with signals blocked, so the handler is called by hand.
    // m_altBusy has to be off by now or it would return without locating the record.
    TVAltTopicChange(tree->currentItem());
    m_altMoved = false;
}

// Puts the dataset on the entry's record, so the name field edits the entry selected. With no
// node, or a record that is not found, auto edit is switched off.
void TFTopic::TVAltTopicChange(QTreeWidgetItem *node)
{
    if (m_altBusy)
        return;
    DSAltTopic->setAutoEdit(node && LocateTreeNode(*FDSAltTopic, node));
    updateAltActions();
}

// Runs on Enter and when the field loses the focus, and stores the typed name then.
void TFTopic::DBEAltTopicNameExit()
{
    FDSAltTopic->postPending();
}

// A deletion counts as a change of order, so saveAltOrder runs before another kind shows. The
// actions are updated because the last entry may have gone.
void TFTopic::AAltTopicDelExecute()
{
    if (TreeDeleteNode(*FDSAltTopic, ui->TVAltTopic))
        m_altMoved = true;
    updateAltActions();
}

// A move changes only the flag here; the new order waits for saveAltOrder.
void TFTopic::AAltTopicUpExecute()
{
    if (TreeMoveUp(ui->TVAltTopic))
        m_altMoved = true;
}

void TFTopic::AAltTopicDownExecute()
{
    if (TreeMoveDown(ui->TVAltTopic))
        m_altMoved = true;
}

bool TFTopic::altTreeDrop(const QPoint &point)
{
    if (!TreeDragDrop(ui->TVAltTopic, ui->TVAltTopic, point))
        return false;
    m_altMoved = true;
    return true;
}

// Called from a timer after the drop, so the conditions are tested anew. postPending comes last of
// them and stores an open name edit before append leaves that record.
bool TFTopic::copyTopicToAlt(qint64 topicId, const QPoint &point)
{
    QTreeWidgetItem *topic = topicNode(topicId);
    QTreeWidget *alt = ui->TVAltTopic;
    if (!topic || !topic->parent() || !FDSAltTopic->isActive() || ui->DBCBAltTopicKindKey->currentIndex() < 0 ||
        !FDSAltTopic->postPending())
        return false;
    bool subtree = false;
    // The question is asked only for a topic with subtopics; otherwise subtree stays false and a
    // single entry is made.
    if (topic->childCount() > 0)
        subtree = LangMessage(LangMessages, QStringLiteral("CopySubTopic"), {topic->text(0)}, windowTitle(),
                              ModalLayer::MbYesNo | ModalLayer::MbIconQuestion, this) == ModalLayer::IdYes;
    // Null when the drop hit empty space, which makes the copy a top-level entry.
    QTreeWidgetItem *under = alt->itemAt(point);
    QTreeWidgetItem *first = nullptr;
    m_altBusy = true;
    // Each topic copied becomes an entry at once, its subtopics (when wanted) in their own shape below it.
    const std::function<QTreeWidgetItem *(QTreeWidgetItem *, QTreeWidgetItem *)> copy =
        [&](QTreeWidgetItem *from, QTreeWidgetItem *parent) -> QTreeWidgetItem * {
        // The record is posted before its node is made, so a node never stands for an entry that
        // failed to post. For a topic A with subtopics B and C the entries are appended in the
        // order A, B, C.
        if (!FDSAltTopic->append() ||
            !FDSAltTopic->setValue(QStringLiteral("TOPIC_ID"), TreeNodeId(from)) ||
            !FDSAltTopic->setValue(QStringLiteral("NAME"), from->text(0)) || !FDSAltTopic->post()) {
            FDSAltTopic->cancel();
            return nullptr;
        }
        auto *node = new QTreeWidgetItem(QStringList{from->text(0)});
        // Read after the post, so the node carries the id of the stored record.
        node->setData(0, TreeIdRole, FDSAltTopic->value(QStringLiteral("ID")).toLongLong());
        {
            const QSignalBlocker block(alt);
            if (parent)
                parent->addChild(node);
            else
                alt->addTopLevelItem(node);
            SetTreeNodeImage(node, AltTopicImage);
        }
        if (subtree) {
            for (int i = 0; i < from->childCount(); ++i) {
                // A failed child ends the loop of its own level only. If B holds C and D and C
                // fails, D is skipped, but B's node is still returned and the level above goes on.
                if (!copy(from->child(i), node))
                    break;
            }
        }
        return node;
    };
    first = copy(topic, under);
    // Switched off before setCurrentItem below, whose signal must reach TVAltTopicChange to locate
    // the new entry's record.
    m_altBusy = false;
    // Only a failure of the dragged topic itself ends here, with no node added and m_altMoved
    // untouched.
    if (!first)
        return false;
    m_altMoved = true;
    {
        const QSignalBlocker block(alt);
        if (under)
            under->setExpanded(true);
        first->setExpanded(true);
    }
    alt->setCurrentItem(first);
    alt->scrollToItem(first);
    return true;
}
