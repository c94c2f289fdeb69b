#include "ProgramFixture.h"
#include "ShopServer.h"
#include "TestSupport.h"

#include "app/TFMain.h"
#include "catalogue/frame/TFUserFrame.h"
#include "catalogue/frame/editor/TFUserFrameInfoValueEdit.h"
#include "content/editor/TFEditorHTML.h"
#include "platform/db/FbDataSet.h"
#include "platform/db/FbQuery.h"
#include "platform/ui/DBComboBox.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DataSource.h"
#include "platform/ui/ModalLayer.h"
#include "shell/FormDataSets.h"
#include "shell/TDMMain.h"
#include "shell/TreeRoutines.h"

#include <QAction>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

using namespace ModalLayer;

// The goods editor, the info value dialog and the user frame's goods actions, in the program against the
// stand-in server, on the administrator's frame: goods 1 in topic A, goods 2 in topic B.
class TestGoodsEditor : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { ModalLayer::setAnswering(true); }
    void cleanup();
    void infoValueDialogKeepsShopValues();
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
    qint64 goods1 = 0;
    qint64 info = 0;
};

// Topics A and B, two frame goods copying shop goods 1 and 2, and an info field of the shop.
Shop seedFrame(const ShopServer &server)
{
    Shop s;
    const QStringList topics = server.query(QStringLiteral("SELECT id FROM topic WHERE id > 1 ORDER BY id LIMIT 2"));
    s.topicA = topics.value(0).toLongLong();
    s.topicB = topics.value(1).toLongLong();
    const QStringList goods = server.query(QStringLiteral("SELECT id FROM store ORDER BY id LIMIT 2"));
    s.goods1 = goods.value(0).toLongLong();
    s.info = server.query(QStringLiteral("SELECT id FROM info WHERE folder = 0 ORDER BY id LIMIT 1")).value(0).toLongLong();
    server.query(QStringLiteral("INSERT INTO u_store (id, user_id, base_id, was_update, was_edit, code_shop, code_prov, "
                                "code_made, name) VALUES (1, 1, %1, 0, 0, 'A-1', 'P-1', 'M-1', 'Первый'), "
                                "(2, 1, %2, 0, 0, 'A-2', 'P-2', 'M-2', 'Второй')")
                     .arg(goods.value(0), goods.value(1)));
    server.query(QStringLiteral("INSERT INTO u_topic_store (id, user_id, topic_id, store_id, pos) VALUES "
                                "(1, 1, %1, 1, 1), (2, 1, %2, 2, 2)")
                     .arg(s.topicA)
                     .arg(s.topicB));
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
        shop = seedFrame(server);
        f.withSystemTalk = false;
        ok = shop.topicB > 0 && shop.info > 0 &&
             f.startOnServer(server, ShopServer::demoLogin(), ShopServer::demoPassword(), QLatin1String(name)) &&
             showFrame();
    }
};

} // namespace

void TestGoodsEditor::cleanup()
{
    delete FUserFrameInfoValueEdit;
    delete FUserFrame;
}

void TestGoodsEditor::infoValueDialogKeepsShopValues()
{
    Started s("InfoValue");
    QVERIFY(s.ok);
    QVERIFY(local(QStringLiteral("DELETE FROM cut_key_value WHERE key_set_code = 'INFO_VALUE_KIND_KEY'")));
    QVERIFY(local(QStringLiteral("INSERT INTO cut_key_value (id, key_set_code, key_name, value_txt, pos) VALUES "
                                 "(9001, 'INFO_VALUE_KIND_KEY', 'kBold', 'Bold', 1)")));
    for (const char *row : {"9101, 55, 'Shop'", "9102, NULL, 'Mine'"})
        QVERIFY(local(QStringLiteral("INSERT INTO u_info_value (id, base_id, name, user_id, info_id, kind_key, params, "
                                     "pos) VALUES (%1, 1, %2, '', 'p', 1)")
                          .arg(QLatin1String(row))
                          .arg(s.shop.info)));
    FbDataSet *values = NewDataSet(
        FUserFrame, "FDSTestValue",
        {.select = "SELECT ID, BASE_ID, NAME, DESCR, KIND_KEY, PARAMS, SEO_CODE FROM U_INFO_VALUE WHERE ID > 9100 "
                   "ORDER BY ID",
         .update = "UPDATE U_INFO_VALUE SET NAME = :NAME, DESCR = :DESCR, KIND_KEY = :KIND_KEY, PARAMS = :PARAMS, "
                   "SEO_CODE = :SEO_CODE WHERE ID = :OLD_ID",
         .autoCommit = true});
    QVERIFY(values->open());
    FUserFrameInfoValueEdit = new TFUserFrameInfoValueEdit(NewDataSource(FUserFrame, "DSTestValue", values), FUserFrame);

    // Each row: the parameters typed, the name given by the HTML editor, OK.
    for (int row = 0; row < 2; ++row) {
        QVERIFY(values->setCurrentRow(row));
        QVERIFY(values->edit());
        bool filesEnabled = true;
        pushDialogAnswer([&](QDialog *dialog) {
            auto *params = part<DBEdit>(dialog, "DBEParams");
            params->selectAll();
            QTest::keyClicks(params, QStringLiteral("typed"));
            filesEnabled = part<QPushButton>(dialog, "BFilesControl")->isEnabled();
            pushDialogAnswer([](QDialog *) {
                FEditorHTML->HTMLText = QStringLiteral("<b>New</b>");
                return int(QDialog::Accepted);
            });
            dialog->findChild<QAction *>(QStringLiteral("DBENameEditButtons0"))->trigger();
            return int(QDialog::Accepted);
        });
        QCOMPARE(execDialog(FUserFrameInfoValueEdit), int(QDialog::Accepted));
        QVERIFY(values->post());
        QCOMPARE(filesEnabled, row == 1);
    }
    // The shop's value is as it was (no first kind either); the frame's own took every change.
    QCOMPARE(localRows(QStringLiteral("SELECT id, name, kind_key, params FROM u_info_value WHERE id > 9100 ORDER BY id")),
             (QStringList{QStringLiteral("9101|Shop||p"), QStringLiteral("9102|<b>New</b>|kBold|typed")}));
}

QTEST_MAIN(TestGoodsEditor)
#include "tst_goodseditor.moc"
