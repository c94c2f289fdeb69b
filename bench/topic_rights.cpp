// The topic manager's subtree work on a large catalogue: a TOPIC tree of 20 000 topics (an argument sets it),
// five levels deep, in the program's own database (started against the stand-in server). A group's rights
// given to the whole tree (SUB_TREE filled from the tree widget, the group's rows removed, one row a topic
// inserted), the rows that grant nothing dropped (the save step) and CUT_TOPIC rebuilt from TOPIC; against a
// bare C-API insert of the same TOPIC_RIGHT rows. Each figure is the median of five runs. The last line holds
// the subtree apply, the bare insert and their ratio.

#include "ProgramFixture.h"
#include "ShopServer.h"
#include "TestSupport.h"
#include "support/BareInsert.h"
#include "support/Measures.h"

#include "catalogue/CatalogueCopies.h"
#include "catalogue/topics/TopicRights.h"
#include "platform/db/FbQuery.h"
#include "shell/TDMMain.h"
#include "shell/TreeRoutines.h"

#include <QApplication>
#include <QTreeWidget>

#include <cstdio>
#include <functional>

namespace {

// Topics above the stand-in server's, in pre-order under topic 1.
constexpr int kBase = 1000;

bool insertTopics(FbDatabase &db, int count)
{
    const int branching[] = {10, 8, 5, 5, 9};
    BareInsert q(db,
                 "INSERT INTO TOPIC (ID, NAME, TINDEX, TLEVEL, ABSINDEX, NO_VISIBLE, KIND_KEY) "
                 "VALUES (?, ?, ?, ?, ?, 0, 'kGoods')",
                 5);
    int next = 0;
    std::function<bool(int, int)> add = [&](int parent, int level) {
        for (int i = 0; i < branching[level - 1] && next < count; ++i) {
            const int id = kBase + ++next;
            if (!q.set(0, ISC_LONG(id)) || !q.setText(1, QByteArray("Topic ") + QByteArray::number(id)) ||
                !q.set(2, ISC_LONG(parent)) || !q.set(3, ISC_LONG(level)) || !q.set(4, ISC_LONG(kBase + next)) ||
                !q.execute())
                return false;
            if (level < 5 && !add(id, level + 1))
                return false;
        }
        return true;
    };
    while (next < count) {
        if (!add(1, 1))
            return false;
    }
    return q.commit();
}

bool exec(const QString &sql)
{
    FbQuery *q = DMMain->QAutoCommit;
    q->setSql(sql);
    const bool ok = q->exec();
    q->close();
    return ok;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 20000;
    const int runs = 5;

    ShopServer server;
    if (!server.start()) {
        std::fprintf(stderr, "server: %s\n", qPrintable(server.error()));
        return 1;
    }
    ProgramFixture f;
    f.withSystemTalk = false;
    if (!f.startOnServer(server, ShopServer::demoLogin(), ShopServer::demoPassword(), QStringLiteral("Bench"))) {
        std::fprintf(stderr, "the program did not start\n");
        return 1;
    }
    FbDatabase &db = *DMMain->FIBDatabase;
    if (!exec(QStringLiteral("DELETE FROM TOPIC")) ||
        !exec(QStringLiteral("INSERT INTO TOPIC (ID, NAME, TINDEX, TLEVEL, ABSINDEX, KIND_KEY) "
                             "VALUES (1, 'Root', 0, 0, 0, 'kGoods')")) ||
        !insertTopics(db, count)) {
        std::fprintf(stderr, "the topic table could not be filled\n");
        return 1;
    }
    QTreeWidget tree;
    bool filling = false;
    if (FillTreeFromTable(*DMMain->QSelect, QStringLiteral("TOPIC"), &tree, TopicTree, filling) != TreeFill::Filled ||
        tree.topLevelItemCount() != 1) {
        std::fprintf(stderr, "the tree could not be filled\n");
        return 1;
    }
    QTreeWidgetItem *root = tree.topLevelItem(0);

    QList<double> apply, drop, copy, bare;
    for (int run = 0; run < runs; ++run) {
        if (!exec(QStringLiteral("DELETE FROM TOPIC_RIGHT")))
            return 1;
        QElapsedTimer t;
        t.start();
        if (!FillSubTree(*DMMain->QUpdate, root) ||
            !TopicRights::applyToSubtree(DMMain, TopicRights::Holder::Group, 2, 1, 2, 0)) {
            std::fprintf(stderr, "the subtree apply failed\n");
            return 1;
        }
        apply << msSince(t);
        // Half the rows grant nothing: the save step drops them.
        if (!exec(QStringLiteral("UPDATE TOPIC_RIGHT SET FOR_FRAME = 0, FOR_PRICE = 0 WHERE MOD(TOPIC_ID, 2) = 0")))
            return 1;
        t.restart();
        if (!TopicRights::dropEmptyRights(DMMain))
            return 1;
        drop << msSince(t);
        t.restart();
        if (!RebuildTopicCopy(DMMain))
            return 1;
        copy << msSince(t);

        if (!exec(QStringLiteral("DELETE FROM TOPIC_RIGHT")))
            return 1;
        t.restart();
        {
            BareInsert b(db,
                         "INSERT INTO TOPIC_RIGHT (ID, TOPIC_ID, GROUP_ID, FOR_FRAME, FOR_PRICE, FOR_CTRL) "
                         "VALUES (?, ?, 2, 1, 1, 0)",
                         2);
            for (int n = 0; n <= count; ++n) {
                if (!b.set(0, ISC_LONG(n + 1)) || !b.set(1, ISC_LONG(n == 0 ? 1 : kBase + n)) || !b.execute())
                    return 1;
            }
            if (!b.commit())
                return 1;
        }
        bare << msSince(t);
    }
    const QString rows = DMMain->SingleValue(QStringLiteral("SELECT COUNT(*) FROM CUT_TOPIC"));
    std::printf("topics: %d (CUT_TOPIC %s rows)\n", count + 1, qPrintable(rows));
    std::printf("rights to the subtree: %.1f ms\n", median(apply));
    std::printf("save step, half the rows dropped: %.1f ms\n", median(drop));
    std::printf("CUT_TOPIC rebuilt: %.1f ms\n", median(copy));
    std::printf("bare insert of the rights: %.1f ms\n", median(bare));
    std::printf("peak memory: %ld KB\n", peakKilobytes());
    std::printf("subtree apply %.1f ms, bare %.1f ms, ratio %.2f\n", median(apply), median(bare),
                median(bare) > 0 ? median(apply) / median(bare) : 0.0);
    return 0;
}
