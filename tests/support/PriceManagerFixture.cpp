/*
 * Drives the price window through its own controls and actions, as a user would. openWindow starts
 * the server and the program, opens the window and waits for its first load. The other window
 * helpers work on the global FPriceManager, so they need that call first. Rows are looked up by
 * index, which leaves the current row alone; only edit moves it.
 */
#include "PriceManagerFixture.h"

#include "app/TFMain.h"
#include "platform/db/FbDataSet.h"
#include "platform/db/FbQuery.h"
#include "platform/ui/DBComboBox.h"
#include "platform/ui/DBGrid.h"
#include "shell/TDMMain.h"
#include "shell/TreeRoutines.h"

#include <QAction>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace pricetest {

QAction *action(const char *name)
{
    return part<QAction>(name);
}

QTreeWidget *tree()
{
    return part<QTreeWidget>("TVTopic");
}

DBGrid *grid()
{
    return part<DBGrid>("DBStore");
}

FbDataSet *store()
{
    return FPriceManager->FDSStore;
}

QTreeWidgetItem *node(qint64 id)
{
    return topicgoods::node(tree(), id);
}

// A statement without result rows also counts as done, since only the marker line means failure.
bool serverExec(const ShopServer &server, const QString &sql)
{
    return server.query(sql) != QStringList{QStringLiteral("<query failed>")};
}

bool openWindow(ProgramFixture &f, ShopServer &server, const QStringList &serverSetup, const QString &login,
                const QString &password)
{
    if (!server.start())
        return false;
    // The setup runs before the program logs in, so the window's first load already finds it.
    for (const QString &sql : serverSetup) {
        if (!serverExec(server, sql))
            return false;
    }
    f.withSystemTalk = false;
    if (!f.startOnServer(server, login, password, QStringLiteral("Prices")))
        return false;
    QAction *open = f.main()->action(QStringLiteral("APriceManager"));
    if (!open || !open->isEnabled())
        return false;
    open->trigger();
    if (!FPriceManager)
        return false;
    // The window exists only after the trigger, so the spy is made here, and wait runs the event
    // loop for up to 30 seconds.
    QSignalSpy loaded(FPriceManager, &TFPriceManager::firstLoadDone);
    return (loaded.count() > 0 || loaded.wait(30000)) && tree()->topLevelItemCount() > 0;
}

void selectTopic(qint64 id)
{
    tree()->expandAll();
    tree()->setCurrentItem(node(id));
}

void setMode(int mode)
{
    part<DBComboBox>("DBCBTopicType")->setCurrentIndex(mode);
    // Called directly, so the mode change does not depend on a signal from the combo box.
    FPriceManager->DBCBTopicTypeChange();
}

void fetch(qint64 topic)
{
    selectTopic(topic);
    action("AStoreTopicRequest")->trigger();
}

// Goods can stand in several topics: topic 0 takes the first row with the id, any other topic must
// match as well. Gives -1 when no row fits.
int rowOf(qint64 goods, qint64 topic)
{
    FbDataSet *d = store();
    for (int r = 0; r < d->recordCount(); ++r) {
        if (d->valueAt(r, d->fieldIndex(QStringLiteral("ID"))).toLongLong() == goods &&
            (topic == 0 || d->valueAt(r, d->fieldIndex(QStringLiteral("TOPIC_ID"))).toLongLong() == topic))
            return r;
    }
    return -1;
}

// The chain stops at the first step that fails, so goods not shown give false with nothing
// changed. On success the edited row stays current.
bool edit(qint64 goods, const QString &field, const QVariant &value, qint64 topic)
{
    const int r = rowOf(goods, topic);
    return r >= 0 && store()->setCurrentRow(r) && store()->edit() && store()->setValue(field, value) && store()->post();
}

// Replaces the earlier selection and selects in the order of the list. The goods must be among the
// shown rows.
void selectGoods(const QList<qint64> &goods)
{
    grid()->clearSelectedRows();
    for (qint64 id : goods)
        grid()->setSelected(store()->bookmarkAt(rowOf(id)), true);
}

QStringList shownGoods()
{
    QStringList ids;
    for (int r = 0; r < store()->recordCount(); ++r)
        ids << store()->valueAt(r, store()->fieldIndex(QStringLiteral("ID"))).toString();
    return ids;
}

} // namespace pricetest
