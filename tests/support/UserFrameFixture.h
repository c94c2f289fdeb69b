#pragma once

#include "ProgramFixture.h"
#include "ShopServer.h"

#include <QString>
#include <QStringList>
#include <QWidget>

// The user frame in the program against the stand-in server, for the tests of its pages. Frames on the
// server for the administrator (user 1) and the manager (user 2): goods 1 in topic A and in its subtopic B,
// goods 2 in B, the manager's own goods 1 elsewhere; both copy shop goods.
namespace frametest {

// Rows of a local select as "cell|cell", NULL as "NULL"; local() runs a statement committed at once.
QStringList localRows(const QString &sql);
bool local(const QString &sql);

template<typename T> T *part(QWidget *window, const char *name)
{
    return window->findChild<T *>(QLatin1String(name));
}

// Opens the frame from the strip and waits for its check-out.
bool showFrame();

struct Shop
{
    qint64 topicA = 0;
    qint64 topicB = 0;
    qint64 other = 0;
    qint64 goods1 = 0;
    qint64 goods2 = 0;
    qint64 info = 0;
};

// Two shop topics A and B (B a child of A), another topic, two shop goods and a listed info field; the two
// frames put onto the server.
Shop seedFrames(const ShopServer &server);

struct Started
{
    ShopServer server;
    ProgramFixture f;
    Shop shop;
    bool ok = false;
    explicit Started(const char *name, const QString &login = ShopServer::demoLogin(),
                     const QString &password = ShopServer::demoPassword());
};

void chooseTopic(qint64 id);
void chooseMode(int mode);
// CODE_SHOP of the goods list's rows in their order.
QStringList shownCodes();

} // namespace frametest
