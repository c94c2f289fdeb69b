#include "ProgramFixture.h"
#include "ShopServer.h"
#include "TalkFixture.h"
#include "TestSupport.h"

#include "app/TFMain.h"
#include "catalogue/frame/TFUserFrame.h"
#include "catalogue/frame/dialogs/TFUserFrameCopy.h"
#include "catalogue/frame/dialogs/TFUserFrameGroupSetup.h"
#include "catalogue/frame/dialogs/TFUserFrameStoreSelect.h"
#include "exchange/TFServerGo.h"
#include "platform/db/FbDataSet.h"
#include "platform/db/FbQuery.h"
#include "platform/ui/DBComboBox.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/ModalLayer.h"
#include "platform/ui/RadioGroup.h"
#include "shell/TDMMain.h"
#include "shell/TreeRoutines.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

using namespace ModalLayer;

// The user frame's dialogs in the program against the stand-in server: the goods picker of the frame, the
// group setup over the goods list, and the copy of a frame between two users. The administrator's frame
// (user 1) holds goods 1 in topic A and in its subtopic B and goods 2 (made in the frame) in B; the manager's
// frame (user 2) one goods of its own.
class TestFrameDialogs : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { ModalLayer::setAnswering(true); }
    void cleanup();
    void pickerChoosesAGoodsOfATopic();
};

namespace {

QStringList localRows(const QString &sql)
{
    QStringList out;
    FbQuery *q = DMMain->QSelect;
    q->setSql(sql);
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

template<typename T> T *part(QWidget *window, const char *name)
{
    return window->findChild<T *>(QLatin1String(name));
}

bool showFrame()
{
    QAction *open = FMain->action(QStringLiteral("AUserFrame"));
    if (!open || !open->isEnabled())
        return false;
    open->trigger();
    return QTest::qWaitFor([] { return FUserFrame && (FUserFrame->checkedOut() || !FUserFrame->isVisible()); },
                           15000) &&
           FUserFrame->checkedOut();
}

struct Shop
{
    qint64 topicA = 0;
    qint64 topicB = 0;
    qint64 other = 0;
    qint64 goods1 = 0;
};

Shop seedFrames(const ShopServer &server)
{
    Shop s;
    const QStringList pair = server.query(QStringLiteral(
        "SELECT p.id, c.id FROM topic p JOIN topic c ON c.tindex = p.id WHERE p.id > 1 ORDER BY p.id, c.id LIMIT 1"));
    if (pair.isEmpty())
        return s;
    s.topicA = pair.at(0).section(QLatin1Char('|'), 0, 0).toLongLong();
    s.topicB = pair.at(0).section(QLatin1Char('|'), 1, 1).toLongLong();
    s.other = server.query(QStringLiteral("SELECT id FROM topic WHERE id NOT IN (1, %1, %2) ORDER BY id LIMIT 1")
                               .arg(s.topicA)
                               .arg(s.topicB))
                  .value(0)
                  .toLongLong();
    s.goods1 = server.query(QStringLiteral("SELECT id FROM store ORDER BY id LIMIT 1")).value(0).toLongLong();
    server.query(QStringLiteral(
        "INSERT INTO u_store (id, user_id, base_id, was_update, was_edit, brand_id, code_shop, name, kind_key, meas) "
        "VALUES (1, 1, %1, 0, 0, 1, 'A-1', 'Первый', 'kDefault', 'шт.'), "
        "(2, 1, NULL, 0, 0, 1, 'A-2', 'Второй', 'kDefault', 'шт.'), (1, 2, NULL, 0, 0, NULL, 'M-1', 'Чужой', "
        "'kDefault', 'кг')")
                     .arg(s.goods1));
    server.query(QStringLiteral("INSERT INTO u_topic_store (id, user_id, topic_id, store_id, pos) VALUES "
                                "(1, 1, %1, 1, 1), (2, 1, %2, 1, 2), (3, 1, %2, 2, 3), (1, 2, %3, 1, 1)")
                     .arg(s.topicA)
                     .arg(s.topicB)
                     .arg(s.other));
    return s;
}

struct Started
{
    ShopServer server;
    ProgramFixture f;
    Shop shop;
    bool ok = false;
    explicit Started(const char *name)
    {
        if (!server.start())
            return;
        shop = seedFrames(server);
        f.withSystemTalk = false;
        ok = shop.topicA > 0 && shop.other > 0 &&
             f.startOnServer(server, ShopServer::demoLogin(), ShopServer::demoPassword(), QLatin1String(name));
    }
};

void chooseNode(QTreeWidget *tree, qint64 id)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if (TreeNodeId(*it) == id) {
            tree->setCurrentItem(*it);
            return;
        }
    }
}

QStringList column(FbDataSet *d, const char *field)
{
    QStringList out;
    const int f = d->fieldIndex(QLatin1String(field));
    for (int row = 0; row < d->recordCount(); ++row)
        out << d->valueAt(row, f).toString();
    return out;
}

} // namespace

void TestFrameDialogs::cleanup()
{
    delete FUserFrameGroupSetup;
    delete FUserFrameStoreSelect;
    delete FUserFrameCopy;
    delete FUserFrame;
    FUserFrame = nullptr;
    clearAnswers();
    clearShown();
}

// The picker lists a topic's goods of the frame in their places; OK on a topic without goods keeps it open,
// OK on a goods returns it.
void TestFrameDialogs::pickerChoosesAGoodsOfATopic()
{
    Started s("FramePicker");
    QVERIFY(s.ok);
    QVERIFY(showFrame());
    TFUserFrameStoreSelect *picker = TFUserFrameStoreSelect::instance();
    QStringList seen;
    bool stayedOpen = false;
    pushDialogAnswer([&](QDialog *d) {
        auto *tree = part<QTreeWidget>(d, "TVTopic");
        chooseNode(tree, s.shop.other);
        part<QPushButton>(d, "BSave")->click();
        stayedOpen = d->isVisible() && picker->SelectedId == 0;
        chooseNode(tree, s.shop.topicB);
        seen = column(picker->FDSStore, "CODE_SHOP");
        picker->FDSStore->setCurrentRow(1);
        part<QPushButton>(d, "BSave")->click();
        return d->isVisible() ? int(QDialog::Rejected) : d->result();
    });
    QCOMPARE(execDialog(picker), int(QDialog::Accepted));
    QVERIFY(stayedOpen);
    QCOMPARE(seen, (QStringList{"A-1", "A-2"}));
    QCOMPARE(picker->SelectedId, qint64(2));
    // The next show begins without a choice; Cancel returns none.
    pushDialogAnswer([](QDialog *d) {
        part<QPushButton>(d, "BClose")->click();
        return d->result();
    });
    QCOMPARE(execDialog(picker), int(QDialog::Rejected));
    QCOMPARE(picker->SelectedId, qint64(0));
}

QTEST_MAIN(TestFrameDialogs)
#include "tst_framedialogs.moc"
