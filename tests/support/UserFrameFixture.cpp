/*
 * Prepares and drives the user frame for tests. Started brings up the server, seeds its database
 * through seedFrames() and only then starts the program, so the program meets the finished data
 * from its first request. After that showFrame() opens the frame, chooseTopic() and chooseMode()
 * work its controls, and shownCodes(), localRows() and local() look at or change the local side
 * through FUserFrame and DMMain.
 */
#include "UserFrameFixture.h"

#include "app/TFMain.h"
#include "catalogue/frame/TFUserFrame.h"
#include "platform/db/FbDataSet.h"
#include "platform/db/FbQuery.h"
#include "platform/ui/DBComboBox.h"
#include "shell/TDMMain.h"
#include "shell/TreeRoutines.h"

#include <QAction>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace frametest {

QStringList localRows(const QString &sql)
{
    QStringList out;
    FbQuery *q = DMMain->QSelect;
    q->setSql(sql);
    // A failed select skips the loop and gives an empty list.
    for (bool ok = q->exec(); ok && !q->eof(); q->next()) {
        QStringList cells;
        for (int i = 0; i < q->fieldCount(); ++i)
            cells << (q->value(i).isNull() ? QStringLiteral("NULL") : q->value(i).toString());
        out << cells.join(QLatin1Char('|'));
    }
    q->close();
    return out;
}

bool local(const QString &sql)
{
    DMMain->QAutoCommit->setSql(sql);
    const bool ok = DMMain->QAutoCommit->exec();
    DMMain->QAutoCommit->close();
    return ok;
}

bool showFrame()
{
    QAction *open = FMain->action(QStringLiteral("AUserFrame"));
    if (!open || !open->isEnabled())
        return false;
    open->trigger();
    // Waits for either outcome, the frame checked out or hidden again, so a refusal does not use
    // up the 15 s; the last condition then tells the two apart.
    return QTest::qWaitFor([] { return FUserFrame && (FUserFrame->checkedOut() || !FUserFrame->isVisible()); },
                           15000) &&
           FUserFrame->checkedOut();
}

Shop seedFrames(const ShopServer &server)
{
    Shop s;
    // A topic and one directly under it, neither of them topic 1. A row "5|9" makes topicA 5 and
    // topicB 9.
    const QStringList pair = server.query(QStringLiteral(
        "SELECT p.id, c.id FROM topic p JOIN topic c ON c.tindex = p.id WHERE p.id > 1 ORDER BY p.id, c.id LIMIT 1"));
    if (pair.isEmpty())
        return s;
    s.topicA = pair.at(0).section(QLatin1Char('|'), 0, 0).toLongLong();
    s.topicB = pair.at(0).section(QLatin1Char('|'), 1, 1).toLongLong();
    // A third topic apart from both; without one, the missing row turns into 0.
    s.other = server.query(QStringLiteral("SELECT id FROM topic WHERE id NOT IN (1, %1, %2) ORDER BY id LIMIT 1")
                               .arg(s.topicA)
                               .arg(s.topicB))
                  .value(0)
                  .toLongLong();
    const QStringList goods = server.query(QStringLiteral("SELECT id FROM store ORDER BY id LIMIT 2"));
    s.goods1 = goods.value(0).toLongLong();
    s.goods2 = goods.value(1).toLongLong();
    s.info = server.query(QStringLiteral("SELECT id FROM info WHERE folder = 0 ORDER BY id LIMIT 1")).value(0).toLongLong();
    // The goods get the same edit time as the user rows below, so neither side starts out newer.
    server.query(QStringLiteral("UPDATE store SET edit_time = '2026-01-01 10:00:00' WHERE id IN (%1, %2)")
                     .arg(s.goods1)
                     .arg(s.goods2));
    // The ids are counted per user: user 1 has rows 1 and 2 for the two goods, and user 2 has a
    // row 1 of its own for the first.
    server.query(QStringLiteral(
        "INSERT INTO u_store (id, user_id, base_id, was_update, was_edit, code_shop, name, edit_time) VALUES "
        "(1, 1, %1, 0, 0, 'A-1', 'Первый', '2026-01-01 10:00:00'), (2, 1, %2, 0, 0, 'A-2', 'Второй', "
        "'2026-01-01 10:00:00'), (1, 2, %1, 0, 0, 'M-1', 'Чужой', '2026-01-01 10:00:00')")
                     .arg(s.goods1)
                     .arg(s.goods2));
    // User 1 has row 1 under both topicA and topicB, and row 2 under topicB only; user 2 has its
    // row under the third topic.
    server.query(QStringLiteral("INSERT INTO u_topic_store (id, user_id, topic_id, store_id, pos) VALUES "
                                "(1, 1, %1, 1, 1), (2, 1, %2, 1, 2), (3, 1, %2, 2, 3), (1, 2, %3, 1, 1)")
                     .arg(s.topicA)
                     .arg(s.topicB)
                     .arg(s.other));
    // Both users give the same info a value on their row 1, 2.5 and 7, so a mix-up between users
    // shows.
    server.query(QStringLiteral("INSERT INTO u_store_info (id, user_id, store_id, info_id, value_dec) VALUES "
                                "(1, 1, 1, %1, 2.5), (1, 2, 1, %1, 7)")
                     .arg(s.info));
    return s;
}

Started::Started(const char *name, const QString &login, const QString &password)
{
    if (!server.start())
        return;
    shop = seedFrames(server);
    // Set before the start, which is what it is meant to affect.
    f.withSystemTalk = false;
    // topicB needs no test of its own, as it comes from the same row as topicA. Ids left at 0 by a
    // failed or empty query keep the program from starting.
    ok = shop.topicA > 0 && shop.goods2 > 0 && shop.info > 0 &&
         f.startOnServer(server, login, password, QLatin1String(name));
}

void chooseTopic(qint64 id)
{
    auto *tree = part<QTreeWidget>(FUserFrame, "TVTopic");
    // An id the tree does not hold leaves the current topic as it was.
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if (TreeNodeId(*it) == id) {
            tree->setCurrentItem(*it);
            return;
        }
    }
}

void chooseMode(int mode)
{
    part<DBComboBox>(FUserFrame, "DBCBTopicType")->setCurrentIndex(mode);
    // Called directly once the box holds the new index, so the frame follows the mode before this
    // returns.
    FUserFrame->DBCBTopicTypeChange();
}

QStringList shownCodes()
{
    QStringList out;
    FbDataSet *d = FUserFrame->FDSStore;
    const int field = d->fieldIndex(QStringLiteral("CODE_SHOP"));
    // Reads by row number in the data set's order, without stepping through it with next().
    for (int row = 0; row < d->recordCount(); ++row)
        out << d->valueAt(row, field).toString();
    return out;
}


} // namespace frametest
