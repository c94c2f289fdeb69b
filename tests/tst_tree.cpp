/*
 * Runs the tree routines against a real database and a shown QTreeWidget, then checks the node
 * shapes, the stored rows and the dataset position. Tests insert rows, fill the tree from the
 * table, change it through the routines, and look at both sides again. The handler connected in
 * init ties the pieces together: when the current node changes outside a fill, it moves the
 * dataset to that node's row. Tests that edit through the dataset therefore open it first and then
 * choose the current node, and structural changes reach the table once SaveTreeOrder has run.
 */
#include "TestSupport.h"

#include "platform/db/FbDataSet.h"
#include "platform/db/FbQuery.h"
#include "shell/TreeDragFilter.h"
#include "shell/TreeModel.h"
#include "shell/TreeRoutines.h"

#include <QFile>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QTreeWidget>

namespace {

// A row to insert before a fill. Its position in the list becomes ABSINDEX, and a negative level
// is written as NULL, which is how a test makes a row with a broken structure.
struct Row
{
    qint64 id;
    QString name;
    int level;
    QVariant extra1 = 0;  // FOLDER, or NO_VISIBLE for topics
    QVariant extra2 = {}; // KIND_KEY for topics
};

// The structure columns of one row as read back from the table; parentId comes from TINDEX and is
// 0 for a top-level node.
struct Stored
{
    int level;
    qint64 parentId;
    int absIndex;
};

} // namespace

// Qt Test calls init and cleanup around every test function and again for every data row, so each
// case starts with its own database, tree and empty change list. The object itself lives through
// the whole run, so state kept in plain members has to be reset by hand.
class TestTree : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void parentsFromLevels_data();
    void parentsFromLevels();
    void fillShapes_data();
    void fillShapes();
    void fillSelectsFirstAndCallsHandlerOnce();
    void emptyTableGivesEmptyTree();
    void imageRule();
    void refillKeepsOpenBranchesAndSelection();
    void addThenSaveOrder();
    void addCommitsLabelEdit();
    void moveUpAndDown();
    void numberingAndDropZones();
    void dragAndDrop();
    void dragFilterRefusesOutsideDrops();
    void deleteSubtreeTwoLevelsDeep();
    void fillSubTree();
    void copyFieldToSubtree();
    void toggleFolder();
    void locateTreeNode();
    void fillRefusesUnknownTables_data();
    void fillRefusesUnknownTables();
    void fillRefusesNullStructure();
    void failedSaveWritesNothing();
    void failedDeleteKeepsRowsAndNodes();

private:
    bool insertRows(const QString &table, const QList<Row> &rows);
    void openDataSet(const QString &table);
    TreeFill fill(const QString &table, int kind = PlainTree);
    QTreeWidgetItem *node(qint64 id);
    QString shape(QTreeWidgetItem *parent = nullptr);
    QHash<qint64, Stored> stored(const QString &table);
    int count(const QString &sql);
    QPoint labelPoint(qint64 id);

    // Declared first, and so destroyed last: the queries and the dataset below hold pointers to
    // its database and transactions.
    std::unique_ptr<TempDatabase> m_db;
    std::unique_ptr<FbQuery> m_select;
    std::unique_ptr<FbQuery> m_update;
    std::unique_ptr<FbDataSet> m_ds;
    std::unique_ptr<QTreeWidget> m_tree;
    // Handed to FillTreeFromTable and read by the change handler, which leaves the dataset alone
    // while it is true.
    bool m_filling = false;
    QList<QPair<bool, qint64>> m_changes; // what the change handler saw: the filling flag and the node id
};

// A failed check in here makes Qt Test skip the test function, so the tests can rely on the
// schema, both queries and a visible tree. The dataset is left out because it depends on the
// table; openDataSet makes it where a test needs one.
void TestTree::init()
{
    m_db = std::make_unique<TempDatabase>();
    QVERIFY(m_db->ok());
    QFile f(testsupport::programFolder() + QStringLiteral("/Install.sql"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(m_db->exec(QString::fromUtf8(f.readAll())));
    m_select = std::make_unique<FbQuery>(&m_db->db());
    m_select->setObjectName(QStringLiteral("QSelect"));
    // Reading and writing use separate transactions, as they do in the dataset, so a test can tell
    // from the table whether a change was really committed.
    m_select->setTransaction(&m_db->read());
    m_update = std::make_unique<FbQuery>(&m_db->db());
    m_update->setObjectName(QStringLiteral("QUpdate"));
    m_update->setTransaction(&m_db->update());
    m_tree = std::make_unique<QTreeWidget>();
    m_tree->setHeaderHidden(true);
    // The drag tests take their points from item rectangles, so the tree needs a fixed size and
    // must really be laid out on screen before any test begins.
    m_tree->resize(400, 500);
    m_tree->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_tree.get()));
    m_changes.clear();
    // Each change is recorded together with the flag, so a test can tell the calls made during a
    // fill from the one that follows it. The dataset check is needed because several tests fill
    // the tree without opening a dataset.
    connect(m_tree.get(), &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *current) {
        m_changes << qMakePair(m_filling, TreeNodeId(current));
        if (!m_filling && m_ds)
            LocateTreeNode(*m_ds, current);
    });
}

void TestTree::cleanup()
{
    // The order matters: the tree goes while the handler can still look at m_ds, then the dataset
    // and queries, and last the database they point to.
    m_tree.reset();
    m_ds.reset();
    m_select.reset();
    m_update.reset();
    m_db.reset();
}

// Writes the rows in list order in one transaction. TINDEX is 0 in every row, so a filled tree can
// take its shape from the levels and the order alone. The value extra1 lands in NO_VISIBLE for
// tables with TOPIC in their name and in FOLDER for the others. The result is false as soon as one
// insert fails, and also if the commit fails.
bool TestTree::insertRows(const QString &table, const QList<Row> &rows)
{
    const bool topics = table.contains(QLatin1String("TOPIC"));
    FbQuery q(&m_db->db());
    q.setTransaction(&m_db->update());
    q.setSql(QStringLiteral("INSERT INTO %1 (ID, NAME, TINDEX, TLEVEL, ABSINDEX, %2) VALUES (:ID, :NAME, 0, :TLEVEL, "
                            ":ABSINDEX, %3)")
                 .arg(table, topics ? QStringLiteral("NO_VISIBLE, KIND_KEY") : QStringLiteral("FOLDER"),
                      topics ? QStringLiteral(":E1, :E2") : QStringLiteral(":E1")));
    // Counts from 0 on each call, so a second call for the same table produces ABSINDEX values
    // that are already in use there.
    int abs = 0;
    for (const Row &r : rows) {
        q.setParam(QStringLiteral("ID"), r.id);
        q.setParam(QStringLiteral("NAME"), r.name);
        q.setParam(QStringLiteral("TLEVEL"), r.level < 0 ? QVariant() : QVariant(r.level));
        q.setParam(QStringLiteral("ABSINDEX"), abs++);
        q.setParam(QStringLiteral("E1"), r.extra1);
        q.setParam(QStringLiteral("E2"), r.extra2);
        if (!q.exec())
            return false;
    }
    // Until the commit, the rows are invisible to the read transaction that the fill and the
    // checks use.
    return m_db->update().commit();
}

// Opens an editable dataset on the table, set up with the same columns that insertRows writes. The
// check at the end returns from this helper alone: a failure marks the test as failed, but the
// caller carries on.
void TestTree::openDataSet(const QString &table)
{
    const bool topics = table.contains(QLatin1String("TOPIC"));
    const QString extra =
        topics ? QStringLiteral("NO_VISIBLE = :NO_VISIBLE, KIND_KEY = :KIND_KEY") : QStringLiteral("FOLDER = :FOLDER");
    m_ds = std::make_unique<FbDataSet>(&m_db->db());
    m_ds->setObjectName(QStringLiteral("FDS") + table);
    m_ds->setTransaction(&m_db->read());
    m_ds->setUpdateTransaction(&m_db->update());
    m_ds->setAutoCommit(true);
    m_ds->setSelectSql(QStringLiteral("SELECT * FROM %1 ORDER BY ABSINDEX").arg(table));
    m_ds->setInsertSql(QStringLiteral("INSERT INTO %1 (ID, NAME, TINDEX, TLEVEL, ABSINDEX, %2) VALUES (:ID, :NAME, "
                                      ":TINDEX, :TLEVEL, :ABSINDEX, %3)")
                           .arg(table, topics ? QStringLiteral("NO_VISIBLE, KIND_KEY") : QStringLiteral("FOLDER"),
                                topics ? QStringLiteral(":NO_VISIBLE, :KIND_KEY") : QStringLiteral(":FOLDER")));
    // The row is found by the ID it had when it was read, so the statement still hits the right
    // row if the ID field itself has been edited.
    m_ds->setUpdateSql(QStringLiteral("UPDATE %1 SET NAME = :NAME, TINDEX = :TINDEX, TLEVEL = :TLEVEL, ABSINDEX = "
                                      ":ABSINDEX, %2 WHERE ID = :OLD_ID")
                           .arg(table, extra));
    m_ds->setDeleteSql(QStringLiteral("DELETE FROM %1 WHERE ID = :OLD_ID").arg(table));
    FbDatabase *db = &m_db->db();
    // New rows take their ID from the table's own generator, for example GEN_KEY_SET_ID for
    // KEY_SET. The table name is captured by value because the handler outlives this call; the
    // database pointer stays good because cleanup drops the dataset first.
    m_ds->onNewRecord = [db, table](FbDataSet *d) {
        d->setValue(QStringLiteral("ID"), db->genId(QStringLiteral("GEN_") + table + QStringLiteral("_ID")));
    };
    QVERIFY(m_ds->open());
}

TreeFill TestTree::fill(const QString &table, int kind)
{
    return FillTreeFromTable(*m_select, table, m_tree.get(), kind, m_filling);
}

// Walks the whole tree on each call and gives null for an unknown ID. Asking again after a refill
// avoids holding item pointers from before it.
QTreeWidgetItem *TestTree::node(qint64 id)
{
    for (QTreeWidgetItemIterator it(m_tree.get()); *it; ++it) {
        if (TreeNodeId(*it) == id)
            return *it;
    }
    return nullptr;
}

// The tree as text: "A(B,C),D".
QString TestTree::shape(QTreeWidgetItem *parent)
{
    QStringList parts;
    // A null parent stands for the top level, which QTreeWidget reaches through different calls
    // than an item's children. The recursion passes only real items.
    const int n = parent ? parent->childCount() : m_tree->topLevelItemCount();
    for (int i = 0; i < n; ++i) {
        QTreeWidgetItem *c = parent ? parent->child(i) : m_tree->topLevelItem(i);
        parts << c->text(0) + (c->childCount() ? QLatin1Char('(') + shape(c) + QLatin1Char(')') : QString());
    }
    return parts.join(QLatin1Char(','));
}

// Reads through a query of its own, so the result shows what the table holds and not what the
// dataset or the tree has in memory. A NULL level or parent comes out as 0.
QHash<qint64, Stored> TestTree::stored(const QString &table)
{
    QHash<qint64, Stored> rows;
    FbQuery q(&m_db->db());
    q.setTransaction(&m_db->read());
    q.setSql(QStringLiteral("SELECT ID, TLEVEL, TINDEX, ABSINDEX FROM ") + table);
    for (q.exec(); !q.eof(); q.next())
        rows.insert(q.value(0).toLongLong(), {q.value(1).toInt(), q.value(2).toLongLong(), q.value(3).toInt()});
    return rows;
}

// Gives the first column of the first row as a number, so it also serves for MAX and for single
// fields. A failed query gives -1, which no test expects, so it cannot pass for an empty result.
int TestTree::count(const QString &sql)
{
    FbQuery q(&m_db->db());
    q.setTransaction(&m_db->read());
    q.setSql(sql);
    return q.exec() ? q.value(0).toInt() : -1;
}

// A point in viewport coordinates, 4 pixels inside the left edge of the node's content and halfway
// down its row, which falls on the label. The node must be visible: under a closed parent its
// rectangle is empty and the point means nothing.
QPoint TestTree::labelPoint(qint64 id)
{
    const QRect r = m_tree->visualItemRect(node(id));
    return QPoint(r.left() + 4, r.center().y());
}

// Levels go in by row, and out comes the index of each row's parent, with -1 for the top level.
void TestTree::parentsFromLevels_data()
{
    QTest::addColumn<QVector<int>>("levels");
    QTest::addColumn<QVector<int>>("parents");
    QTest::newRow("0,1,2,1,0") << QVector<int>{0, 1, 2, 1, 0} << QVector<int>{-1, 0, 1, 0, -1};
    // A jump counts as a single step down, so the row at level 2 becomes a child of row 0. Going
    // from level 2 to 1 then climbs one step from that real depth of one, which lands the last row
    // at the top and not under row 0.
    QTest::newRow("jump of two") << QVector<int>{0, 2, 1} << QVector<int>{-1, 0, -1};
    QTest::newRow("jump then same level") << QVector<int>{0, 2, 2, 0} << QVector<int>{-1, 0, 0, -1};
    QTest::newRow("back up two levels") << QVector<int>{0, 1, 2, 3, 1} << QVector<int>{-1, 0, 1, 2, 0};
    // With nothing above it, the first row is top level whatever its level says; the next one, a
    // level deeper, becomes its child.
    QTest::newRow("first row deeper") << QVector<int>{1, 2, 0} << QVector<int>{-1, 0, -1};
    QTest::newRow("empty") << QVector<int>{} << QVector<int>{};
}

void TestTree::parentsFromLevels()
{
    QFETCH(QVector<int>, levels);
    QFETCH(QVector<int>, parents);
    QCOMPARE(TreeModel::ParentsFromLevels(levels), parents);
}

// The same kind of level lists as for the parents, now followed through the table and the widget.
// Rows are named N1, N2 and so on after their IDs.
void TestTree::fillShapes_data()
{
    QTest::addColumn<QVector<int>>("levels");
    QTest::addColumn<QString>("tree");
    QTest::newRow("0,1,2,1,0") << QVector<int>{0, 1, 2, 1, 0} << "N1(N2(N3),N4),N5";
    QTest::newRow("0,2,1") << QVector<int>{0, 2, 1} << "N1(N2),N3";
    QTest::newRow("siblings") << QVector<int>{0, 0, 0} << "N1,N2,N3";
}

void TestTree::fillShapes()
{
    QFETCH(QVector<int>, levels);
    QFETCH(QString, tree);
    QList<Row> rows;
    for (int i = 0; i < levels.size(); ++i)
        rows << Row{i + 1, QStringLiteral("N%1").arg(i + 1), levels[i]};
    QVERIFY(insertRows(QStringLiteral("KEY_SET"), rows));
    QCOMPARE(fill(QStringLiteral("KEY_SET")), TreeFill::Filled);
    QCOMPARE(shape(), tree);
    QCOMPARE(TreeNodeId(node(2)), 2);
    QCOMPARE(node(2)->text(0), QStringLiteral("N2"));
}

// After a fill the first node is current and selected, and the handler has run exactly once with
// the flag down.
void TestTree::fillSelectsFirstAndCallsHandlerOnce()
{
    QVERIFY(insertRows(QStringLiteral("KEY_SET"), {{7, "A", 0}, {8, "B", 1}, {9, "C", 0}}));
    openDataSet(QStringLiteral("KEY_SET"));
    // Puts the dataset on row 9, so finding it on row 7 at the end proves that the handler moved
    // it.
    m_ds->last();
    QCOMPARE(fill(QStringLiteral("KEY_SET")), TreeFill::Filled);
    QVERIFY(!m_filling);
    QCOMPARE(TreeNodeId(m_tree->currentItem()), 7);
    QCOMPARE(m_tree->selectedItems(), QList<QTreeWidgetItem *>{node(7)});
    int after = 0;
    // Calls made while the flag is up may occur in any number; the count covers those that come
    // after the fill.
    for (const auto &[filling, id] : m_changes) {
        if (!filling) {
            ++after;
            QCOMPARE(id, 7);
        }
    }
    QCOMPARE(after, 1);
    QCOMPARE(m_ds->asInt(QStringLiteral("ID")), 7);
}

void TestTree::emptyTableGivesEmptyTree()
{
    QCOMPARE(fill(QStringLiteral("KEY_SET")), TreeFill::Filled);
    QCOMPARE(m_tree->topLevelItemCount(), 0);
    QVERIFY(!m_tree->currentItem());
    QCOMPARE(m_changes.size(), 1);
    // With no node to select the handler still hears of the fill once, with a null item, for which
    // TreeNodeId gives 0.
    QCOMPARE(m_changes.first(), qMakePair(false, qint64(0)));
}

// Checks how the image number follows from the row's columns, for topic trees and for plain ones.
void TestTree::imageRule()
{
    struct Case
    {
        qint64 id;
        QVariant noVisible;
        QVariant kind;
        int image;
    };
    // The kind gives 1 for kGoods, 2 for kLink and 3 for kDefault or NULL, and a hidden topic adds
    // 3: a hidden kLink is 2 + 3 = 5. Any nonzero NO_VISIBLE hides, as the 2 in row 9 shows, while
    // NULL counts as visible. Row 1 is the exception, with 0 in place of its kind's number.
    const QList<Case> topics = {
        {1, 0, "kGoods", 0}, {2, 0, "kGoods", 1}, {3, 0, "kLink", 2},    {4, 0, "kDefault", 3},
        {5, 1, "kLink", 5},  {6, 1, "kGoods", 4}, {7, 1, "kDefault", 6}, {8, QVariant(), QVariant(), 3},
        {9, 2, "kLink", 5},
    };
    QList<Row> rows;
    for (const Case &c : topics)
        rows << Row{c.id, QStringLiteral("T%1").arg(c.id), 0, c.noVisible, c.kind};
    QVERIFY(insertRows(QStringLiteral("TOPIC"), rows));
    QCOMPARE(fill(QStringLiteral("TOPIC"), TopicTree), TreeFill::Filled);
    for (const Case &c : topics)
        QVERIFY2(TreeNodeImage(node(c.id)) == c.image, qPrintable(QStringLiteral("topic %1").arg(c.id)));

    // Row 1 again, but hidden: 0 + 3 gives 3, where an ordinary hidden kGoods topic would have 4.
    QVERIFY(insertRows(QStringLiteral("CUT_TOPIC"), {{1, "Root", 0, 1, "kGoods"}}));
    QCOMPARE(fill(QStringLiteral("CUT_TOPIC"), TopicTree), TreeFill::Filled);
    QCOMPARE(TreeNodeImage(node(1)), 3);

    // In a plain tree the FOLDER column alone decides, and NULL counts as no folder.
    QVERIFY(insertRows(QStringLiteral("INFO"), {{1, "plain", 0, 0}, {2, "folder", 0, 1}, {3, "null", 0, QVariant()}}));
    QCOMPARE(fill(QStringLiteral("INFO")), TreeFill::Filled);
    QCOMPARE(TreeNodeImage(node(1)), 0);
    QCOMPARE(TreeNodeImage(node(2)), 1);
    QCOMPARE(TreeNodeImage(node(3)), 0);

    // With an image list the numbers become the node's icons.
    QPixmap red(16, 16), blue(16, 16);
    red.fill(Qt::red);
    blue.fill(Qt::blue);
    // The position in the list is the image number, so the folder with image 1 must show blue. The
    // middle pixel is compared because it lies well away from the icon's edges.
    SetTreeImages(m_tree.get(), {QIcon(red), QIcon(blue)});
    QCOMPARE(fill(QStringLiteral("INFO")), TreeFill::Filled);
    QCOMPARE(node(2)->icon(0).pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::blue));
}

// The rows form A(B(C),D(E)),F(G). A refill has to bring back the open branches and the current
// node by ID.
void TestTree::refillKeepsOpenBranchesAndSelection()
{
    QVERIFY(insertRows(QStringLiteral("KEY_SET"),
                       {{1, "A", 0}, {2, "B", 1}, {3, "C", 2}, {4, "D", 1}, {5, "E", 2}, {6, "F", 0}, {7, "G", 1}}));
    QCOMPARE(fill(QStringLiteral("KEY_SET")), TreeFill::Filled);
    node(1)->setExpanded(true);
    node(2)->setExpanded(true);
    m_tree->setCurrentItem(node(3));
    m_changes.clear();

    QCOMPARE(fill(QStringLiteral("KEY_SET")), TreeFill::Filled);
    QVERIFY(node(1)->isExpanded());
    QVERIFY(node(2)->isExpanded());
    // D and F have children too but were left closed, so this shows that the refill does not
    // simply open everything.
    QVERIFY(!node(4)->isExpanded());
    QVERIFY(!node(6)->isExpanded());
    QCOMPARE(TreeNodeId(m_tree->currentItem()), 3);
    QCOMPARE(m_changes.last(), qMakePair(false, qint64(3)));

    // Once the current node's row is gone, the refill selects nothing in its place and the handler
    // is told 0. The other open branches are still restored.
    QVERIFY(m_db->exec(QStringLiteral("DELETE FROM KEY_SET WHERE ID = 3")));
    QCOMPARE(fill(QStringLiteral("KEY_SET")), TreeFill::Filled);
    QVERIFY(!m_tree->currentItem());
    QVERIFY(m_tree->selectedItems().isEmpty());
    QCOMPARE(m_changes.last(), qMakePair(false, qint64(0)));
    QVERIFY(node(1)->isExpanded());
}

// Adds nodes in three positions and then saves. A new row is written at once, but its place in the
// tree is stored only by SaveTreeOrder.
void TestTree::addThenSaveOrder()
{
    QVERIFY(insertRows(QStringLiteral("KEY_SET"), {{1, "A", 0}, {2, "B", 1}, {3, "C", 1}, {4, "D", 0}}));
    // The inserted rows chose their own IDs, so the generator is set above them; the next ID is
    // 11.
    QVERIFY(m_db->exec(QStringLiteral("SET GENERATOR GEN_KEY_SET_ID TO 10")));
    openDataSet(QStringLiteral("KEY_SET"));
    QCOMPARE(fill(QStringLiteral("KEY_SET")), TreeFill::Filled);

    m_tree->setCurrentItem(node(1));
    // With true the new node becomes a child of the current one. Its name is the given prefix
    // followed by the new ID.
    QVERIFY(TreeAddNode(*m_ds, m_tree.get(), QStringLiteral("NewKeySet"), true));
    QCOMPARE(TreeNodeId(m_tree->currentItem()), 11);
    QCOMPARE(m_tree->currentItem()->text(0), QStringLiteral("NewKeySet11"));
    QCOMPARE(TreeNodeImage(node(11)), 0);
    QCOMPARE(shape(), QStringLiteral("A(B,C,NewKeySet11),D"));
    QCOMPARE(m_ds->asInt(QStringLiteral("ID")), 11);

    m_tree->setCurrentItem(node(2));
    // With false it becomes a sibling, and it goes to the end of the parent's children, not
    // directly after B.
    QVERIFY(TreeAddNode(*m_ds, m_tree.get(), QStringLiteral("K"), false));
    QCOMPARE(shape(), QStringLiteral("A(B,C,NewKeySet11,K12),D"));
    m_tree->setCurrentItem(nullptr);
    // Without a current node there is no parent to use, so even a child request ends up at the top
    // level.
    QVERIFY(TreeAddNode(*m_ds, m_tree.get(), QStringLiteral("K"), true));
    QCOMPARE(shape(), QStringLiteral("A(B,C,NewKeySet11,K12),D,K13"));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM KEY_SET WHERE NAME = 'NewKeySet11' AND TLEVEL IS NULL")), 1);

    QVERIFY(SaveTreeOrder(*m_ds, m_tree.get()));
    const QHash<qint64, Stored> rows = stored(QStringLiteral("KEY_SET"));
    // The saved order runs A 0, B 1, C 2, NewKeySet11 3, K12 4, D 5, K13 6. D keeps its place in
    // the tree, but its index grows from 3 to 5 because of the nodes added in front of it.
    QCOMPARE(rows[11].parentId, 1);
    QCOMPARE(rows[11].level, 1);
    QCOMPARE(rows[11].absIndex, 3);
    QCOMPARE(rows[12].absIndex, 4);
    QCOMPARE(rows[4].absIndex, 5);
    QCOMPARE(rows[4].parentId, 0);
    QCOMPARE(rows[13].level, 0);
    QCOMPARE(rows[13].absIndex, 6);
    QCOMPARE(TreeNodeId(m_tree->currentItem()), 13);
    QCOMPARE(m_ds->asInt(QStringLiteral("ID")), 13);

    // The refill has to come after the save: until then the new rows have a NULL level, and a fill
    // answers that with BrokenRows.
    QCOMPARE(fill(QStringLiteral("KEY_SET")), TreeFill::Filled);
    QCOMPARE(shape(), QStringLiteral("A(B,C,NewKeySet11,K12),D,K13"));
    QVERIFY(m_db->errors.isEmpty());
}

// An open label editor must be closed and its text kept before a node is added, even if adding
// then fails.
void TestTree::addCommitsLabelEdit()
{
    QVERIFY(insertRows(QStringLiteral("KEY_SET"), {{1, "A", 0}}));
    openDataSet(QStringLiteral("KEY_SET"));
    QCOMPARE(fill(QStringLiteral("KEY_SET")), TreeFill::Filled);
    node(1)->setFlags(node(1)->flags() | Qt::ItemIsEditable);
    m_tree->editItem(node(1));
    // While a label is being edited, the editor is the widget set on the current index, which
    // makes it possible to type into it from here.
    auto *editor = qobject_cast<QLineEdit *>(m_tree->indexWidget(m_tree->currentIndex()));
    QVERIFY(editor);
    editor->setText(QStringLiteral("Typed"));
    // The generator still stands below the existing row: the new row cannot be written.
    QVERIFY(!TreeAddNode(*m_ds, m_tree.get(), QStringLiteral("K"), false));
    QCOMPARE(node(1)->text(0), QStringLiteral("Typed"));
    QVERIFY(!m_tree->indexWidget(m_tree->model()->index(0, 0)));
    // The failed insert is reported once and leaves no trace: no extra node, the same current
    // node, and a dataset with one record that is back in browse mode.
    QCOMPARE(m_db->errors.size(), 1);
    QCOMPARE(shape(), QStringLiteral("Typed"));
    QCOMPARE(m_tree->currentItem(), node(1));
    QCOMPARE(m_ds->recordCount(), 1);
    QCOMPARE(m_ds->state(), FbDataSet::dsBrowse);

    // Now the next ID is 6 and free, so the same call succeeds. That it works also shows the
    // earlier failure left nothing hanging.
    QVERIFY(m_db->exec(QStringLiteral("SET GENERATOR GEN_KEY_SET_ID TO 5")));
    QVERIFY(TreeAddNode(*m_ds, m_tree.get(), QStringLiteral("K"), false));
    QCOMPARE(shape(), QStringLiteral("Typed,K6"));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM KEY_SET")), 2);
}

// Moving swaps a node with its neighbour among its siblings, along with its whole branch. At
// either end of the list the call gives false and changes nothing.
void TestTree::moveUpAndDown()
{
    QVERIFY(insertRows(QStringLiteral("KEY_SET"), {{1, "A", 0}, {2, "B", 0}, {3, "B1", 1}, {4, "C", 0}}));
    openDataSet(QStringLiteral("KEY_SET"));
    QCOMPARE(fill(QStringLiteral("KEY_SET")), TreeFill::Filled);
    m_tree->setCurrentItem(node(1));
    QVERIFY(!TreeMoveUp(m_tree.get()));
    m_tree->setCurrentItem(node(4));
    QVERIFY(!TreeMoveDown(m_tree.get()));
    QCOMPARE(shape(), QStringLiteral("A,B(B1),C"));

    node(2)->setExpanded(true);
    m_tree->setCurrentItem(node(2));
    m_changes.clear();
    QVERIFY(TreeMoveDown(m_tree.get()));
    QCOMPARE(shape(), QStringLiteral("A,C,B(B1)"));
    QVERIFY(node(2)->isExpanded());
    QCOMPARE(m_tree->currentItem(), node(2));
    // The moved node stays open and current without the handler being called, although taking an
    // item out of a QTreeWidget normally changes the current item.
    QVERIFY(m_changes.isEmpty());
    QVERIFY(!TreeMoveDown(m_tree.get()));
    QVERIFY(TreeMoveUp(m_tree.get()));
    QVERIFY(TreeMoveUp(m_tree.get()));
    QCOMPARE(shape(), QStringLiteral("B(B1),A,C"));
    // B1 is an only child, so both directions are refused: a move does not carry a node out of its
    // parent.
    m_tree->setCurrentItem(node(3));
    QVERIFY(!TreeMoveUp(m_tree.get()));
    QVERIFY(!TreeMoveDown(m_tree.get()));

    // Moves touch only the tree until the order is saved.
    QCOMPARE(stored(QStringLiteral("KEY_SET"))[2].absIndex, 1);
    QVERIFY(SaveTreeOrder(*m_ds, m_tree.get()));
    const QHash<qint64, Stored> rows = stored(QStringLiteral("KEY_SET"));
    QCOMPARE(rows[2].absIndex, 0);
    // B1 was not moved itself but follows B, from index 2 to 1, since children are numbered
    // directly after their parent.
    QCOMPARE(rows[3].absIndex, 1);
    QCOMPARE(rows[3].parentId, 2);
    QCOMPARE(rows[1].absIndex, 2);
    QCOMPARE(rows[4].absIndex, 3);
    QCOMPARE(fill(QStringLiteral("KEY_SET")), TreeFill::Filled);
    QCOMPARE(shape(), QStringLiteral("B(B1),A,C"));
}

// Checks the calculations behind saving, dropping and moving without any widget or database.
void TestTree::numberingAndDropZones()
{
    // The input is a list of IDs with levels, in display order. Node 13 returns to level 1 after
    // 12 at level 2, so its parent is 10 again. Top-level nodes get parent 0, and the index simply
    // counts on through all levels.
    const QVector<TreeModel::NodeOrder> order =
        TreeModel::PreorderNumbering({{10, 0}, {11, 1}, {12, 2}, {13, 1}, {14, 0}, {15, 1}});
    QVector<QVector<qint64>> got;
    for (const TreeModel::NodeOrder &n : order)
        got << QVector<qint64>{n.id, n.level, n.parentId, n.absIndex};
    QCOMPARE(got, (QVector<QVector<qint64>>{
                      {10, 0, 0, 0}, {11, 1, 10, 1}, {12, 2, 11, 2}, {13, 1, 10, 3}, {14, 0, 0, 4}, {15, 1, 14, 5}}));

    using Z = TreeModel::DropZone;
    // A node whose content starts at 40 with an indentation of 20 and text up to 90.
    QCOMPARE(TreeModel::DropZoneAt(false, 50, 40, 90, 20), Z::Below);
    // Each zone includes its left edge and excludes its right one: the indent runs up to 20, which
    // is 40 - 20, the button from 20 to 39, the label from 40 to 89, and everything from 90 on is
    // to the right. When the point is over no node, x does not matter.
    QCOMPARE(TreeModel::DropZoneAt(true, 5, 40, 90, 20), Z::Indent);
    QCOMPARE(TreeModel::DropZoneAt(true, 19, 40, 90, 20), Z::Indent);
    QCOMPARE(TreeModel::DropZoneAt(true, 20, 40, 90, 20), Z::Button);
    QCOMPARE(TreeModel::DropZoneAt(true, 40, 40, 90, 20), Z::Label);
    QCOMPARE(TreeModel::DropZoneAt(true, 89, 40, 90, 20), Z::Label);
    QCOMPARE(TreeModel::DropZoneAt(true, 90, 40, 90, 20), Z::Right);

    // An index of -1 means there is nowhere to move: the first node cannot go up, nor the last of
    // three down.
    QCOMPARE(TreeModel::MoveUpIndex(0), -1);
    QCOMPARE(TreeModel::MoveDownIndex(2, 3), -1);
    QCOMPARE(TreeModel::MoveDownIndex(1, 3), 2);
    QCOMPARE(TreeModel::InsertBeforeIndex(0, 3), 2);
    QCOMPARE(TreeModel::InsertBeforeIndex(4, 3), 3);
    QCOMPARE(TreeModel::InsertBeforeIndex(-1, 3), 3);
}

// The tree is A(B(C)),D(E),F, and the node being dragged is the current one. Each drop continues
// from the shape the one before it left.
void TestTree::dragAndDrop()
{
    QVERIFY(insertRows(QStringLiteral("KEY_SET"),
                       {{1, "A", 0}, {2, "B", 1}, {3, "C", 2}, {4, "D", 0}, {5, "E", 1}, {6, "F", 0}}));
    openDataSet(QStringLiteral("KEY_SET"));
    QCOMPARE(fill(QStringLiteral("KEY_SET")), TreeFill::Filled);
    // Every node has to be visible, or labelPoint has no rectangle to work with.
    m_tree->expandAll();
    QTreeWidget other;
    QTreeWidget *tree = m_tree.get();

    m_tree->setCurrentItem(node(1));
    // Refused are drags that involve another widget and drops onto the dragged node's own
    // descendants, which would hang a branch inside itself.
    QVERIFY(!TreeDragOver(tree, &other, labelPoint(6)));
    QVERIFY(!TreeDragDrop(tree, &other, labelPoint(6)));
    QVERIFY(!TreeDragOver(tree, tree, labelPoint(3)));
    QVERIFY(!TreeDragDrop(tree, tree, labelPoint(3)));
    QVERIFY(!TreeDragOver(tree, tree, labelPoint(2)));
    // Hovering over the dragged node itself is accepted, but dropping it there does nothing. The
    // two calls differ in this one case.
    QVERIFY(TreeDragOver(tree, tree, labelPoint(1)));
    QVERIFY(!TreeDragDrop(tree, tree, labelPoint(1)));
    QVERIFY(TreeDragOver(tree, tree, labelPoint(6)));
    QCOMPARE(shape(), QStringLiteral("A(B(C)),D(E),F"));

    // On a label: the last child of that node, which opens.
    m_tree->setCurrentItem(node(2));
    m_changes.clear();
    QVERIFY(TreeDragDrop(tree, tree, labelPoint(6)));
    QCOMPARE(shape(), QStringLiteral("A,D(E),F(B(C))"));
    QVERIFY(node(6)->isExpanded());
    QCOMPARE(m_tree->currentItem(), node(2));
    QVERIFY(m_changes.isEmpty());

    // Below all nodes: the end of the top level.
    m_tree->setCurrentItem(node(5));
    // C is now the lowest visible row, as the branch stayed open when it moved: A, D, E, F, B, C.
    // A point 30 pixels under it hits no node.
    const QRect last = m_tree->visualItemRect(node(3));
    QVERIFY(TreeDragOver(tree, tree, QPoint(10, last.bottom() + 30)));
    QVERIFY(TreeDragDrop(tree, tree, QPoint(10, last.bottom() + 30)));
    QCOMPARE(shape(), QStringLiteral("A,D,F(B(C)),E"));

    // On the indentation left of a node: in front of it, among its siblings.
    m_tree->setCurrentItem(node(1));
    const QRect b = m_tree->visualItemRect(node(2));
    // Goes left past the expand button's column and 3 pixels further. This needs a nested node: B
    // at level 1 starts two indentations in, so x is one indentation minus 3, while for a
    // top-level node it would be -3 and outside the tree.
    const QPoint indent(b.left() - m_tree->indentation() - 3, b.center().y());
    QVERIFY(indent.x() >= 0);
    QVERIFY(TreeDragDrop(tree, tree, indent));
    QCOMPARE(shape(), QStringLiteral("D,F(A,B(C)),E"));

    // The expand button's place and the space right of the text do nothing.
    m_tree->setCurrentItem(node(4));
    // The rectangle covers the whole column, which is much wider than a one-letter name, so a
    // point near its right edge lies beyond the text.
    const QRect c = m_tree->visualItemRect(node(3));
    QVERIFY(!TreeDragDrop(tree, tree, QPoint(c.left() - m_tree->indentation() / 2, c.center().y())));
    QVERIFY(!TreeDragDrop(tree, tree, QPoint(c.right() - 3, c.center().y())));
    QCOMPARE(shape(), QStringLiteral("D,F(A,B(C)),E"));

    // Numbered in order, D is 0, F 1, A 2, B 3, C 4 and E 5. C was never dragged itself, yet it
    // keeps parent B and level 2.
    QVERIFY(SaveTreeOrder(*m_ds, m_tree.get()));
    const QHash<qint64, Stored> rows = stored(QStringLiteral("KEY_SET"));
    QCOMPARE(rows[1].parentId, 6);
    QCOMPARE(rows[1].level, 1);
    QCOMPARE(rows[3].level, 2);
    QCOMPARE(rows[3].parentId, 2);
    QCOMPARE(rows[5].parentId, 0);
    QCOMPARE(rows[5].absIndex, 5);
    QCOMPARE(fill(QStringLiteral("KEY_SET")), TreeFill::Filled);
    QCOMPARE(shape(), QStringLiteral("D,F(A,B(C)),E"));
}

// Sends drag events straight to the viewport, where item views receive them, and expects the
// filter to turn them down.
void TestTree::dragFilterRefusesOutsideDrops()
{
    QVERIFY(insertRows(QStringLiteral("KEY_SET"), {{1, "A", 0}, {2, "B", 0}}));
    QCOMPARE(fill(QStringLiteral("KEY_SET")), TreeFill::Filled);
    TreeDragFilter::install(m_tree.get());
    // Installing twice must leave a single filter, otherwise each event would be handled two
    // times.
    TreeDragFilter::install(m_tree.get());
    QVERIFY(m_tree->dragEnabled());
    QCOMPARE(m_tree->findChildren<TreeDragFilter *>().size(), 1);

    // Dragged in from another program: no source widget in this one.
    QMimeData data;
    data.setText(QStringLiteral("from outside"));
    m_tree->setCurrentItem(node(1));
    // An event built by hand has no drag running behind it, so its source is null, just as for a
    // drag that began in another program.
    QDragMoveEvent move(labelPoint(2), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_tree->viewport(), &move);
    QVERIFY(!move.isAccepted());
    QDropEvent drop(QPointF(labelPoint(2)), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_tree->viewport(), &drop);
    QVERIFY(!drop.isAccepted());
    QCOMPARE(shape(), QStringLiteral("A,B"));
}

// The rows form A(B(C(D)),E),F. Deleting B has to take C and D along, from the table, the dataset
// and the tree alike.
void TestTree::deleteSubtreeTwoLevelsDeep()
{
    QVERIFY(insertRows(QStringLiteral("KEY_SET"),
                       {{1, "A", 0}, {2, "B", 1}, {3, "C", 2}, {4, "D", 3}, {5, "E", 1}, {6, "F", 0}}));
    openDataSet(QStringLiteral("KEY_SET"));
    QCOMPARE(fill(QStringLiteral("KEY_SET")), TreeFill::Filled);
    m_tree->setCurrentItem(node(2));
    // Cleared just before the delete, so the comparison below proves that the handler ran once,
    // with the flag down, and put the dataset on row 1.
    m_changes.clear();
    QVERIFY(TreeDeleteNode(*m_ds, m_tree.get()));
    QCOMPARE(shape(), QStringLiteral("A(E),F"));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM KEY_SET WHERE ID IN (2, 3, 4)")), 0);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM KEY_SET")), 3);
    QCOMPARE(m_ds->recordCount(), 3);
    QCOMPARE(m_tree->currentItem(), node(1));
    QCOMPARE(m_changes, (QList<QPair<bool, qint64>>{{false, 1}}));
    QCOMPARE(m_ds->asInt(QStringLiteral("ID")), 1);

    // Without a current node the delete is refused and the row count stays at 3.
    m_tree->setCurrentItem(nullptr);
    QVERIFY(!TreeDeleteNode(*m_ds, m_tree.get()));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM KEY_SET")), 3);
}

// SUB_TREE receives the ID of the given node and those of all its descendants.
void TestTree::fillSubTree()
{
    QVERIFY(insertRows(QStringLiteral("KEY_SET"),
                       {{1, "A", 0}, {2, "B", 1}, {3, "C", 0}, {4, "D", 1}, {5, "E", 2}, {6, "F", 1}}));
    QCOMPARE(fill(QStringLiteral("KEY_SET")), TreeFill::Filled);
    QVERIFY(::FillSubTree(*m_update, node(2)));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM SUB_TREE")), 1);
    QCOMPARE(count(QStringLiteral("SELECT MAX(ID) FROM SUB_TREE")), 2);

    // Each call replaces what the last one wrote: C(D(E),F) gives 4 rows, not 5, because the row
    // for B is gone.
    QVERIFY(::FillSubTree(*m_update, node(3)));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM SUB_TREE")), 4);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM SUB_TREE WHERE ID IN (3, 4, 5, 6)")), 4);

    // A null node empties the table and still counts as success.
    QVERIFY(::FillSubTree(*m_update, nullptr));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM SUB_TREE")), 0);
    // The routine ends its own transaction, so later writes do not get mixed up with it.
    QVERIFY(!m_db->update().isActive());
}

// The rows form Root(T2(T3,T4(T5)),T6). The copied value is that of the dataset's current row,
// which the handler has placed on the current node.
void TestTree::copyFieldToSubtree()
{
    QVERIFY(insertRows(QStringLiteral("TOPIC"), {{1, "Root", 0, 0, "kGoods"},
                                                 {2, "T2", 1, 1, "kLink"},
                                                 {3, "T3", 2, 0, "kGoods"},
                                                 {4, "T4", 2, 1, "kGoods"},
                                                 {5, "T5", 3, 0, "kDefault"},
                                                 {6, "T6", 1, 0, "kGoods"}}));
    openDataSet(QStringLiteral("TOPIC"));
    QCOMPARE(fill(QStringLiteral("TOPIC"), TopicTree), TreeFill::Filled);
    auto kinds = [this] {
        QStringList k;
        FbQuery q(&m_db->db());
        q.setTransaction(&m_db->read());
        q.setSql(QStringLiteral("SELECT KIND_KEY FROM TOPIC ORDER BY ID"));
        for (q.exec(); !q.eof(); q.next())
            k << q.value(0).toString();
        return k;
    };
    const QStringList before = kinds();

    m_tree->setCurrentItem(node(1));
    // With row 1 current the copy is refused, and no kind in the table changes.
    QVERIFY(!CopyFieldToSubtree(*m_ds, m_tree.get(), QStringLiteral("KIND_KEY"), true));
    QCOMPARE(kinds(), before);

    // A leaf is its own whole subtree.
    m_tree->setCurrentItem(node(3));
    // The new value is just set in the dataset and not posted here; the copy has to bring it into
    // the table itself.
    m_ds->setValue(QStringLiteral("KIND_KEY"), QStringLiteral("kLink"));
    QVERIFY(CopyFieldToSubtree(*m_ds, m_tree.get(), QStringLiteral("KIND_KEY"), true));
    QCOMPARE(kinds(), (QStringList{"kGoods", "kLink", "kLink", "kGoods", "kDefault", "kGoods"}));
    QCOMPARE(TreeNodeImage(node(3)), 2);

    m_tree->setCurrentItem(node(2));
    // The kLink of T2 reaches T3, T4 and T5, while T6 stays as it was because it is T2's sibling.
    QVERIFY(CopyFieldToSubtree(*m_ds, m_tree.get(), QStringLiteral("KIND_KEY"), true));
    QCOMPARE(kinds(), (QStringList{"kGoods", "kLink", "kLink", "kLink", "kLink", "kGoods"}));
    // Images are worked out anew from each node's own visibility: T4 is hidden and gets 2 + 3 = 5,
    // T5 is visible and gets 2.
    QCOMPARE(TreeNodeImage(node(4)), 5);
    QCOMPARE(TreeNodeImage(node(5)), 2);
    QCOMPARE(TreeNodeImage(node(6)), 1);
    QCOMPARE(m_tree->currentItem(), node(2));
    QCOMPARE(m_ds->asInt(QStringLiteral("ID")), 2);

    // T2 is hidden, so its 1 goes to the three nodes below it, which makes four rows. T3 was
    // visible and changes from image 2 to 5.
    QVERIFY(CopyFieldToSubtree(*m_ds, m_tree.get(), QStringLiteral("NO_VISIBLE"), true));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM TOPIC WHERE NO_VISIBLE = 1")), 4);
    QCOMPARE(TreeNodeImage(node(3)), 5);
    QCOMPARE(TreeNodeImage(node(6)), 1);

    // An unknown column gives false without any database error being reported.
    QVERIFY(!CopyFieldToSubtree(*m_ds, m_tree.get(), QStringLiteral("NO_SUCH_COLUMN"), false));
    QVERIFY(m_db->errors.isEmpty());
}

// The last argument decides whether a set folder flag may be cleared. The row and the node's image
// must change together.
void TestTree::toggleFolder()
{
    QVERIFY(insertRows(QStringLiteral("KEY_SET"), {{1, "A", 0, 0}, {2, "B", 0, 1}}));
    openDataSet(QStringLiteral("KEY_SET"));
    QCOMPARE(fill(QStringLiteral("KEY_SET")), TreeFill::Filled);
    m_tree->setCurrentItem(node(1));
    QVERIFY(ToggleFolder(m_tree.get(), *m_ds, false));
    QCOMPARE(count(QStringLiteral("SELECT FOLDER FROM KEY_SET WHERE ID = 1")), 1);
    QCOMPARE(TreeNodeImage(node(1)), 1);
    // With false a second call succeeds but leaves the flag at 1.
    QVERIFY(ToggleFolder(m_tree.get(), *m_ds, false));
    QCOMPARE(TreeNodeImage(node(1)), 1);
    // With true the 1 goes back to 0, and the neighbouring row keeps its own flag.
    QVERIFY(ToggleFolder(m_tree.get(), *m_ds, true));
    QCOMPARE(count(QStringLiteral("SELECT FOLDER FROM KEY_SET WHERE ID = 1")), 0);
    QCOMPARE(TreeNodeImage(node(1)), 0);
    QCOMPARE(count(QStringLiteral("SELECT FOLDER FROM KEY_SET WHERE ID = 2")), 1);
    m_tree->setCurrentItem(nullptr);
    QVERIFY(!ToggleFolder(m_tree.get(), *m_ds, true));
}

void TestTree::locateTreeNode()
{
    QVERIFY(insertRows(QStringLiteral("KEY_SET"), {{1, "A", 0}, {2, "B", 0}}));
    openDataSet(QStringLiteral("KEY_SET"));
    QCOMPARE(fill(QStringLiteral("KEY_SET")), TreeFill::Filled);
    QVERIFY(LocateTreeNode(*m_ds, node(2)));
    QCOMPARE(m_ds->asInt(QStringLiteral("ID")), 2);
    QVERIFY(!LocateTreeNode(*m_ds, nullptr));
    // An item with an ID that the dataset does not hold: the search fails, and a failed search
    // must be reported as false.
    QTreeWidgetItem orphan;
    orphan.setData(0, TreeIdRole, 99);
    QVERIFY(!LocateTreeNode(*m_ds, &orphan));
}

// Names that must be turned down before any row is read. Two of them begin with a real table name,
// so the name has to match as a whole.
void TestTree::fillRefusesUnknownTables_data()
{
    QTest::addColumn<QString>("table");
    QTest::newRow("not in the schema") << "NO_TREE";
    QTest::newRow("statement in the name") << "KEY_SET; DELETE FROM KEY_SET";
    QTest::newRow("clause in the name") << "KEY_SET WHERE 1=0 --";
    QTest::newRow("empty") << "";
}

// A refused fill leaves the old nodes standing, the flag down and the handler uncalled; the row
// count shows that nothing in the name was carried out.
void TestTree::fillRefusesUnknownTables()
{
    QFETCH(QString, table);
    QVERIFY(insertRows(QStringLiteral("KEY_SET"), {{1, "A", 0}, {2, "B", 1}}));
    QCOMPARE(fill(QStringLiteral("KEY_SET")), TreeFill::Filled);
    m_changes.clear();
    QCOMPARE(fill(table), TreeFill::UnknownTable);
    QCOMPARE(shape(), QStringLiteral("A(B)"));
    QVERIFY(!m_filling);
    QVERIFY(m_changes.isEmpty());
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM KEY_SET")), 2);
}

// Two ways a fill can fail after the table name has been accepted. In both, the nodes already
// shown stay in place.
void TestTree::fillRefusesNullStructure()
{
    QVERIFY(insertRows(QStringLiteral("KEY_SET"), {{1, "A", 0}, {2, "B", 1}}));
    QCOMPARE(fill(QStringLiteral("KEY_SET")), TreeFill::Filled);
    m_tree->setCurrentItem(node(2));
    // The level of -1 is stored as NULL. That single row is enough to refuse the whole fill,
    // including the two good rows.
    QVERIFY(insertRows(QStringLiteral("KEY_SET"), {{3, "Broken", -1}}));
    QCOMPARE(fill(QStringLiteral("KEY_SET")), TreeFill::BrokenRows);
    QCOMPARE(shape(), QStringLiteral("A(B)"));
    QCOMPARE(m_tree->currentItem(), node(2));
    QVERIFY(!m_filling);
    // Broken rows are told through the return value alone; the statement itself ran, so there is
    // no database error to report.
    QVERIFY(m_db->errors.isEmpty());

    // A table without the tree's columns: the select fails and is reported.
    QCOMPARE(fill(QStringLiteral("SUB_TREE")), TreeFill::DatabaseError);
    QCOMPARE(m_db->errors.size(), 1);
    QCOMPARE(shape(), QStringLiteral("A(B)"));
    QVERIFY(!m_filling);
}

// A save that fails partway must leave the old order in every row, not only in the one that was
// refused.
void TestTree::failedSaveWritesNothing()
{
    QVERIFY(insertRows(QStringLiteral("KEY_SET"), {{1, "A", 0}, {2, "B", 0}, {3, "C", 0}, {4, "D", 0}}));
    // Rows may not take an ABSINDEX above 2: the third write of the renumbering fails.
    QVERIFY(
        m_db->exec(QStringLiteral("ALTER TABLE KEY_SET ADD CONSTRAINT KEY_SET_SMALL CHECK (ABSINDEX < 3 OR ID = 4)")));
    openDataSet(QStringLiteral("KEY_SET"));
    QCOMPARE(fill(QStringLiteral("KEY_SET")), TreeFill::Filled);
    m_tree->setCurrentItem(node(4));
    // Three moves put D in front, so the save would number D 0, A 1, B 2 and C 3. The constraint
    // forbids 3 for C. D holds 3 at the start and is exempt by its ID, so the constraint fits the
    // existing rows.
    QVERIFY(TreeMoveUp(m_tree.get()));
    QVERIFY(TreeMoveUp(m_tree.get()));
    QVERIFY(TreeMoveUp(m_tree.get()));
    QCOMPARE(shape(), QStringLiteral("D,A,B,C"));
    QVERIFY(!SaveTreeOrder(*m_ds, m_tree.get()));
    QCOMPARE(m_db->errors.size(), 1);
    const QHash<qint64, Stored> rows = stored(QStringLiteral("KEY_SET"));
    // The rows were inserted in ID order, so the untouched index of each is its ID less one.
    for (qint64 id = 1; id <= 4; ++id)
        QCOMPARE(rows[id].absIndex, int(id - 1));
    QVERIFY(!m_db->update().isActive());
    // The dataset was re-read and holds what the table holds.
    QVERIFY(m_ds->locate(QStringLiteral("ID"), {4}));
    // D is first in the tree but back at index 3 in the dataset: the nodes keep the user's order
    // while the data shows what is stored.
    QCOMPARE(m_ds->asInt(QStringLiteral("ABSINDEX")), 3);
    QCOMPARE(m_ds->state(), FbDataSet::dsBrowse);
}

// The branch is A(B(C)), and the trigger refuses only A's row. Whatever was deleted below it in
// the same run must come back.
void TestTree::failedDeleteKeepsRowsAndNodes()
{
    QVERIFY(insertRows(QStringLiteral("KEY_SET"), {{1, "A", 0}, {2, "B", 1}, {3, "C", 2}, {4, "D", 0}}));
    // SET TERM changes the script's terminator to ^ for the trigger, since the semicolons inside
    // its body would otherwise end the statement early.
    QVERIFY(m_db->exec(QStringLiteral("CREATE EXCEPTION KEEP_ROW 'kept';\n"
                                      "SET TERM ^ ;\n"
                                      "CREATE TRIGGER KEY_SET_KEEP FOR KEY_SET BEFORE DELETE AS BEGIN\n"
                                      "  IF (OLD.ID = 1) THEN EXCEPTION KEEP_ROW;\n"
                                      "END^\n"
                                      "SET TERM ; ^")));
    openDataSet(QStringLiteral("KEY_SET"));
    QCOMPARE(fill(QStringLiteral("KEY_SET")), TreeFill::Filled);
    m_tree->setCurrentItem(node(1));
    QVERIFY(!TreeDeleteNode(*m_ds, m_tree.get()));
    QCOMPARE(m_db->errors.size(), 1);
    // Table, dataset and tree must all still hold four rows, and the closed transaction shows that
    // the attempt was not left half open.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM KEY_SET")), 4);
    QCOMPARE(m_ds->recordCount(), 4);
    QCOMPARE(shape(), QStringLiteral("A(B(C)),D"));
    QVERIFY(!m_db->update().isActive());
}

// Supplies main with the application object the widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestTree)
#include "tst_tree.moc"
