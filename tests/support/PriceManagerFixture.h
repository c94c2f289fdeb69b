#pragma once

#include "ProgramFixture.h"
#include "ShopServer.h"
#include "TopicGoodsFixture.h"

#include "prices/manager/TFPriceManager.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class DBGrid;
class FbDataSet;
class QAction;
class QTreeWidget;
class QTreeWidgetItem;

// The price manager in the program against the stand-in server, for the tests of its window and its tools.
namespace pricetest {

template<typename T> T *part(const char *name)
{
    return FPriceManager ? FPriceManager->findChild<T *>(QLatin1String(name)) : nullptr;
}
QAction *action(const char *name);
QTreeWidget *tree();
DBGrid *grid();
FbDataSet *store();
QTreeWidgetItem *node(qint64 id);

using topicgoods::local;
using topicgoods::one;
bool serverExec(const ShopServer &server, const QString &sql);

// The program as a demo user on a fresh server (after the server's own setup SQL), the window opened and
// loaded.
bool openWindow(ProgramFixture &f, ShopServer &server, const QStringList &serverSetup = {},
                const QString &login = ShopServer::cyrillicLogin(),
                const QString &password = ShopServer::cyrillicPassword());
void selectTopic(qint64 id);
void setMode(int mode);
// The goods of a topic fetched into the working copy, the topic selected.
void fetch(qint64 topic);
// The grid's row of a goods item (and of its place in a topic, when given); -1 when it shows none.
int rowOf(qint64 goods, qint64 topic = 0);
// One field of a goods row edited and posted as the grid does it.
bool edit(qint64 goods, const QString &field, const QVariant &value, qint64 topic = 0);
void selectGoods(const QList<qint64> &goods);
QStringList shownGoods();

} // namespace pricetest
