// A topic tree of 20 000 nodes, five levels deep, in a fresh database built from the schema script: fills a
// tree widget from the table, fills it again with branches open and a node selected, and writes the tree's
// order back with SaveTreeOrder. Prints one line per figure.

#include "TestSupport.h"
#include "support/Measures.h"

#include "platform/db/FbDataSet.h"
#include "platform/db/FbQuery.h"
#include "shell/TreeRoutines.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTreeWidget>

#include <cstdio>

namespace {

// Rows in pre-order: up to the branching of each level, stopped at the node count.
bool insertTopics(TempDatabase &t, int count)
{
    const int branching[] = {10, 8, 5, 5, 9};
    FbQuery q(&t.db());
    q.setTransaction(&t.update());
    q.setSql(QStringLiteral("INSERT INTO TOPIC (ID, NAME, TINDEX, TLEVEL, ABSINDEX, NO_VISIBLE, KIND_KEY) "
                            "VALUES (:ID, :NAME, :TINDEX, :TLEVEL, :ABSINDEX, :NO_VISIBLE, :KIND_KEY)"));
    int next = 1;
    std::function<bool(int, int)> add = [&](int parent, int level) {
        for (int i = 0; i < branching[level] && next <= count; ++i) {
            const int id = next++;
            q.setParam(QStringLiteral("ID"), id);
            q.setParam(QStringLiteral("NAME"), QStringLiteral("Topic %1").arg(id));
            q.setParam(QStringLiteral("TINDEX"), parent);
            q.setParam(QStringLiteral("TLEVEL"), level);
            q.setParam(QStringLiteral("ABSINDEX"), id - 1);
            q.setParam(QStringLiteral("NO_VISIBLE"), id % 7 == 0 ? 1 : 0);
            q.setParam(QStringLiteral("KIND_KEY"), id % 3 == 0 ? QStringLiteral("kLink") : QStringLiteral("kGoods"));
            if (!q.exec() || (level + 1 < 5 && !add(id, level + 1)))
                return false;
        }
        return true;
    };
    while (next <= count) {
        if (!add(0, 0))
            return false;
    }
    return t.update().commit();
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 20000;

    TempDatabase t;
    QFile script(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/Install.sql"));
    if (!t.ok() || !script.open(QIODevice::ReadOnly) || !t.exec(QString::fromUtf8(script.readAll())) ||
        !insertTopics(t, count)) {
        std::fprintf(stderr, "tree_fill: cannot build the topic table\n");
        return 1;
    }

    QTreeWidget tree;
    tree.resize(400, 600);
    tree.show();
    FbQuery select(&t.db());
    select.setTransaction(&t.read());
    bool filling = false;

    QElapsedTimer timer;
    timer.start();
    const TreeFill first = FillTreeFromTable(select, QStringLiteral("TOPIC"), &tree, TopicTree, filling);
    const double fillMs = msSince(timer);
    if (first != TreeFill::Filled) {
        std::fprintf(stderr, "tree_fill: fill failed\n");
        return 1;
    }

    // Open the first two levels and select a deep node, so the refill has branches and a node to restore.
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        QTreeWidgetItem *top = tree.topLevelItem(i);
        top->setExpanded(true);
        for (int j = 0; j < top->childCount(); ++j)
            top->child(j)->setExpanded(true);
    }
    tree.setCurrentItem(tree.topLevelItem(5)->child(3)->child(2)->child(1));
    timer.restart();
    FillTreeFromTable(select, QStringLiteral("TOPIC"), &tree, TopicTree, filling);
    const double refillMs = msSince(timer);

    FbDataSet topics(&t.db());
    topics.setTransaction(&t.read());
    topics.setUpdateTransaction(&t.update());
    topics.setAutoCommit(true);
    topics.setSelectSql(QStringLiteral("SELECT * FROM TOPIC ORDER BY ABSINDEX"));
    topics.setUpdateSql(QStringLiteral("UPDATE TOPIC SET NAME = :NAME, TINDEX = :TINDEX, TLEVEL = :TLEVEL, "
                                       "ABSINDEX = :ABSINDEX, NO_VISIBLE = :NO_VISIBLE, KIND_KEY = :KIND_KEY "
                                       "WHERE ID = :OLD_ID"));
    timer.restart();
    if (!topics.open()) {
        std::fprintf(stderr, "tree_fill: cannot open the dataset\n");
        return 1;
    }
    const double openMs = msSince(timer);

    // Reverse the top level so that every node gets a new ABSINDEX.
    tree.setCurrentItem(tree.topLevelItem(0));
    for (int i = 0; i + 1 < tree.topLevelItemCount(); ++i) {
        tree.setCurrentItem(tree.topLevelItem(0));
        for (int k = 0; k < tree.topLevelItemCount() - 1 - i; ++k)
            TreeMoveDown(&tree);
    }
    timer.restart();
    const bool saved = SaveTreeOrder(topics, &tree);
    const double saveMs = msSince(timer);
    if (!saved || !t.errors.isEmpty()) {
        std::fprintf(stderr, "tree_fill: save failed\n");
        return 1;
    }

    std::printf("nodes: %d\n", tree.topLevelItemCount() > 0 ? count : 0);
    std::printf("fill: %.1f ms\n", fillMs);
    std::printf("refill with open branches: %.1f ms\n", refillMs);
    std::printf("dataset open: %.1f ms\n", openMs);
    std::printf("save order: %.1f ms\n", saveMs);
    return 0;
}
