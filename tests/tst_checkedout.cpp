#include "ProgramFixture.h"
#include "ShopServer.h"
#include "TalkFixture.h"
#include "TestSupport.h"

#include "app/TFMain.h"
#include "exchange/TFLogView.h"
#include "platform/db/FbDataSet.h"
#include "platform/db/FbQuery.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/ModalLayer.h"
#include "prices/TFParam.h"
#include "shell/GridRoutines.h"
#include "shell/LanguageSet.h"
#include "shell/OrderedList.h"
#include "shell/TDMMain.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>

using namespace ModalLayer;

// The checked-out window's buttons, closes and check-out states on the params window against the stand-in
// server, and the params list.
class TestCheckedOut : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { ModalLayer::setAnswering(true); }
    void cleanup();
    void buttons_data();
    void buttons();
    void keptCheckOutResumesWithoutARequest();
    void acceptAndExitAfterTheServerResetTheLock();
    void failedButtonThenCloseKeepsTheCheckOut_data();
    void failedButtonThenCloseKeepsTheCheckOut();
    void secondClientGetsTheSetReadOnly();
    void readerGetsTheSetReadOnly();
    void listEditing();
    void positionsReachTheServerOnlyWhenMoved();
};

namespace {

const QString kForm = QStringLiteral("FParam");

template<typename T> T *part(const char *name)
{
    return FParam->findChild<T *>(QLatin1String(name));
}

void press(const char *button)
{
    part<QPushButton>(button)->click();
}

QString ini(const QString &section)
{
    return FMain->settings().ReadShopIni(section, kForm, QStringLiteral("<none>"));
}

// The commands the gateway sent since the log was last cleared.
QStringList sentCommands()
{
    static const QRegularExpression command(QStringLiteral("Request => Command: \\[([A-Z_]+)\\]"));
    QStringList out;
    for (const QString &line : FLogView->engine()->log().lines()) {
        const QRegularExpressionMatch m = command.match(line);
        if (m.hasMatch())
            out << m.captured(1);
    }
    return out;
}

void clearLog()
{
    FLogView->engine()->log().clear();
}

bool redStrip()
{
    return part<QWidget>("PRed")->palette().color(QPalette::Window) == QColor(Qt::red);
}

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

QStringList localOrder()
{
    return localRows(QStringLiteral("SELECT ID, POS FROM PARAM ORDER BY POS, ID"));
}

QStringList serverOrder(const ShopServer &server)
{
    return server.query(QStringLiteral("SELECT id, pos FROM param ORDER BY pos, id"));
}

QString lockHolder(const ShopServer &server)
{
    return server.query(QStringLiteral("SELECT user_id FROM table_locks WHERE name = 'PUT_PARAM'")).join(',');
}

// Shows the window from the strip and waits until its check-out has answered: true when it is checked out.
bool showParams()
{
    QAction *open = FMain->action(QStringLiteral("AParam"));
    if (!open || !open->isEnabled())
        return false;
    open->trigger();
    return QTest::qWaitFor([] { return FParam && (FParam->checkedOut() || !FParam->isVisible()); }, 15000) &&
           FParam->checkedOut();
}

// The program on the server as that user (the administrator unless told), the params window checked out.
bool openParams(ProgramFixture &f, const ShopServer &server, const QString &login = ShopServer::demoLogin(),
                const QString &password = ShopServer::demoPassword())
{
    f.withSystemTalk = false;
    return f.startOnServer(server, login, password, QStringLiteral("Params")) && showParams();
}

// Ctrl+Up or Ctrl+Down on the current row of the list (a move keeps its rows selected for the next one).
void moveCurrent(int times, bool up)
{
    auto *grid = part<DBGrid>("DBParam");
    grid->clearSelectedRows();
    grid->view()->setFocus();
    for (int i = 0; i < times; ++i)
        QTest::keyClick(grid->view(), up ? Qt::Key_Up : Qt::Key_Down, Qt::ControlModifier);
}

bool goToParam(qint64 id)
{
    return FParam->FDSParam->locate(QStringLiteral("ID"), {id});
}

void dropWindow()
{
    delete FParam;
    FParam = nullptr;
}

} // namespace

void TestCheckedOut::cleanup()
{
    dropWindow();
    clearAnswers();
    clearShown();
}

void TestCheckedOut::buttons_data()
{
    QTest::addColumn<QStringList>("pressed");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("editable");
    QTest::addColumn<int>("closeResult");
    QTest::addColumn<QString>("timeout");
    QTest::addColumn<QString>("readOnly");
    QTest::addColumn<QString>("holder");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<bool>("edited");
    using W = CheckedOutWindow;
    const QStringList upload{"WANT_PUT_TABLES", "PUT_TABLES", "PUT_TABLES", "PUT_TABLES"};
    QTest::newRow("accept changes") << QStringList{"BAccept"} << true << true << int(W::CloseNone) << "True"
                                    << "False" << "1" << upload << true;
    QTest::newRow("accept and exit") << QStringList{"BSent"} << false << true << int(W::CloseSent) << "False"
                                     << "False" << "" << upload << true;
    QTest::newRow("go to read only") << QStringList{"BReadOnly"} << true << false << int(W::CloseNone) << "True"
                                     << "True" << "" << QStringList{"UNLOCK_TABLES"} << false;
    QTest::newRow("cancel") << QStringList{"BCancel"} << false << false << int(W::CloseCancel) << "False"
                            << "True" << "" << QStringList{"UNLOCK_TABLES"} << false;
    QTest::newRow("timeout") << QStringList{"BTimeOut"} << false << true << int(W::CloseTimeout) << "True"
                             << "False" << "1" << QStringList{} << false;
    // Read-only, the cancel asks the server nothing and only ends the check-out here.
    QTest::newRow("cancel when read-only") << QStringList{"BReadOnly", "BCancel"} << false << false
                                           << int(W::CloseCancel) << "False" << "True" << "" << QStringList{}
                                           << false;
}

// Each button's effect on the window, its looks, the check-out state in Shop.ini and the server's lock, with
// a name edited in the list beforehand.
void TestCheckedOut::buttons()
{
    QFETCH(QStringList, pressed);
    QFETCH(bool, visible);
    QFETCH(bool, editable);
    QFETCH(int, closeResult);
    QFETCH(QString, timeout);
    QFETCH(QString, readOnly);
    QFETCH(QString, holder);
    QFETCH(QStringList, sent);
    QFETCH(bool, edited);
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    ProgramFixture f;
    QVERIFY(openParams(f, server));
    QVERIFY(FParam->editable() && redStrip());
    QCOMPARE(FParam->userId(), 1);
    QCOMPARE(ini(QStringLiteral("UserID")), QStringLiteral("1"));
    QCOMPARE(lockHolder(server), QStringLiteral("1"));
    QCOMPARE(FParam->FDSParam->recordCount(), 4);
    QVERIFY(goToParam(2));
    QVERIFY(FParam->FDSParam->setValue(QStringLiteral("NAME"), QStringLiteral("Страна происхождения")));
    QVERIFY(FParam->FDSParam->post());

    for (int i = 0; i < pressed.size(); ++i) {
        if (i == pressed.size() - 1)
            clearLog();
        press(qPrintable(pressed.at(i)));
    }
    QCOMPARE(FParam->isVisible(), visible);
    QCOMPARE(FParam->editable(), editable);
    QCOMPARE(redStrip(), editable);
    for (const char *name : {"BTimeOut", "BCancel"})
        QVERIFY(part<QPushButton>(name)->isEnabled());
    QCOMPARE(int(FParam->closeResult()), closeResult);
    QCOMPARE(FParam->FDSParam->isActive(), visible);
    QCOMPARE(ini(QStringLiteral("Timeout")), timeout);
    QCOMPARE(ini(QStringLiteral("ReadOnly")), readOnly);
    QCOMPARE(ini(QStringLiteral("UserID")), QStringLiteral("1"));
    QCOMPARE(lockHolder(server), holder);
    QCOMPARE(sentCommands(), sent);
    QCOMPARE(server.query(QStringLiteral("SELECT name FROM param WHERE id = 2")),
             QStringList{edited ? QStringLiteral("Страна происхождения") : QStringLiteral("Страна")});
    // The local rows stay whatever was pressed; the next check-out replaces them.
    QCOMPARE(localRows(QStringLiteral("SELECT NAME FROM PARAM WHERE ID = 2")),
             QStringList{QStringLiteral("Страна происхождения")});
    QVERIFY(shownKeys().isEmpty());
}

// Timeout keeps the check-out: the next show resumes it from the local rows without a request (the
// address points nowhere), in the look [ReadOnly] names. [UserID] "0" is no check-out to resume.
void TestCheckedOut::keptCheckOutResumesWithoutARequest()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    ProgramFixture f;
    QVERIFY(openParams(f, server));
    QVERIFY(goToParam(3));
    moveCurrent(2, true);
    press("BTimeOut");
    QVERIFY(!FParam->isVisible());
    const QStringList moved = localOrder();
    QCOMPARE(moved, (QStringList{"3|1", "1|2", "2|3", "4|4"}));

    const QString url = FMain->settings().ReadShopIni(QStringLiteral("Connect"), QStringLiteral("URL"), QString());
    FMain->settings().WriteShopIni(QStringLiteral("Connect"), QStringLiteral("URL"), QStringLiteral("http://127.0.0.1:1"));
    clearLog();
    QVERIFY(showParams());
    QVERIFY(sentCommands().isEmpty() && shownKeys().isEmpty());
    QVERIFY(FParam->editable() && redStrip());
    QCOMPARE(FParam->FDSParam->asInt(QStringLiteral("ID")), 3);
    QCOMPARE(FParam->closeResult(), CheckedOutWindow::CloseNone);

    // Kept read-only, it resumes read-only; the server still knows nothing of it.
    FMain->settings().WriteShopIni(QStringLiteral("ReadOnly"), kForm, QStringLiteral("True"));
    press("BTimeOut");
    QVERIFY(showParams());
    QVERIFY(sentCommands().isEmpty() && shownKeys().isEmpty());
    QVERIFY(!FParam->editable() && !redStrip());
    press("BTimeOut");

    // No user id: a check-out of its own, which gives the set afresh from the server.
    for (const QString &userId : {QStringLiteral("0"), QStringLiteral("none")}) {
        FMain->settings().WriteShopIni(QStringLiteral("Connect"), QStringLiteral("URL"), url);
        FMain->settings().WriteShopIni(QStringLiteral("UserID"), kForm, userId);
        clearLog();
        QVERIFY(showParams());
        QCOMPARE(sentCommands().mid(0, 2), (QStringList{"WANT_GET_TABLES", "GET_TABLES"}));
        QCOMPARE(ini(QStringLiteral("UserID")), QStringLiteral("1"));
        QVERIFY(FParam->editable());
        QCOMPARE(localOrder(), (QStringList{"1|1", "2|2", "3|3", "4|4"}));
        press("BCancel");
        QVERIFY(!FParam->isVisible());
        FMain->settings().WriteShopIni(QStringLiteral("Timeout"), kForm, QStringLiteral("True"));
    }
}

// The lock expired on the server: Accept and exit is refused ("TablesReset"), the window closes, the
// check-out is over here, and nothing reached the server.
void TestCheckedOut::acceptAndExitAfterTheServerResetTheLock()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    ProgramFixture f;
    QVERIFY(openParams(f, server));
    QVERIFY(goToParam(1));
    QVERIFY(FParam->FDSParam->setValue(QStringLiteral("NAME"), QStringLiteral("Масса")));
    QVERIFY(FParam->FDSParam->post());
    QVERIFY(server.query(QStringLiteral("UPDATE table_locks SET locked_at = 0")).isEmpty());
    clearShown();
    pushBoxAnswer(IdOk);
    press("BSent");
    QCOMPARE(shownKeys(), QStringList{QStringLiteral("TablesReset")});
    QVERIFY(!FParam->isVisible());
    QCOMPARE(FParam->closeResult(), CheckedOutWindow::CloseSent);
    QCOMPARE(ini(QStringLiteral("Timeout")), QStringLiteral("False"));
    QCOMPARE(server.query(QStringLiteral("SELECT name FROM param WHERE id = 1")), QStringList{"Вес упаковки"});
    QVERIFY2(shownDialogs().isEmpty(), qPrintable(shownDialogs().join(',')));
}

void TestCheckedOut::failedButtonThenCloseKeepsTheCheckOut_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("closeResult");
    QTest::addColumn<QStringList>("written");
    // Accept and exit writes the positions before it sends; Cancel writes nothing.
    QTest::newRow("accept and exit refused")
        << "BSent" << int(CheckedOutWindow::CloseSent) << QStringList{"1|1", "2|2", "4|3", "3|4"};
    QTest::newRow("release not confirmed")
        << "BCancel" << int(CheckedOutWindow::CloseCancel) << QStringList{"1|1", "2|2", "3|3", "4|4"};
}

// A button that fails keeps its close result: the window stays, a later close by the title bar closes it at
// once without the question, keeps the check-out and writes the rows moved since, as Timeout does; the next
// show and send carry that order.
void TestCheckedOut::failedButtonThenCloseKeepsTheCheckOut()
{
    QFETCH(QString, button);
    QFETCH(int, closeResult);
    QFETCH(QStringList, written);
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    ProgramFixture f;
    QVERIFY(openParams(f, server));
    QVERIFY(goToParam(4));
    moveCurrent(1, true);
    QVERIFY(server.setSwitch(QStringLiteral("keyword"), QStringLiteral("SQL_ERROR:database is locked")));
    pushBoxAnswer(IdOk);
    press(qPrintable(button));
    QCOMPARE(shownKeys(), QStringList{QStringLiteral("SqlError")});
    QVERIFY(FParam->isVisible() && FParam->editable());
    QCOMPARE(int(FParam->closeResult()), closeResult);
    QVERIFY(server.clearSwitch());

    QVERIFY(goToParam(1));
    moveCurrent(1, false);
    QCOMPARE(localOrder(), written);
    clearShown();
    FParam->close();
    QVERIFY(!FParam->isVisible());
    QVERIFY(shownDialogs().isEmpty() && shownKeys().isEmpty());
    QCOMPARE(ini(QStringLiteral("Timeout")), QStringLiteral("True"));
    QCOMPARE(lockHolder(server), QStringLiteral("1"));
    const QStringList kept{"2|1", "1|2", "4|3", "3|4"};
    QCOMPARE(localOrder(), kept);
    QCOMPARE(serverOrder(server), (QStringList{"1|1", "2|2", "3|3", "4|4"}));

    QVERIFY(showParams());
    QCOMPARE(FParam->closeResult(), CheckedOutWindow::CloseNone);
    press("BSent");
    QVERIFY(!FParam->isVisible());
    QCOMPARE(serverOrder(server), kept);
    QCOMPARE(lockHolder(server), QString());
}

// Another user holds the set: the question names the holder; No closes the window with nothing checked out,
// Yes opens it read-only. Read-only rows may be edited here, but nothing is sent, and closing asks nothing.
void TestCheckedOut::secondClientGetsTheSetReadOnly()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    OtherClient manager(server, ShopServer::cyrillicLogin(), ShopServer::cyrillicPassword());
    QCOMPARE(manager.send(QStringLiteral("sc_table.php"), QStringLiteral("WANT_GET_TABLES"),
                          QStringLiteral("get_command=GET_PARAM&put_command=PUT_PARAM")),
             QString());
    QCOMPARE(lockHolder(server), QStringLiteral("2"));
    ProgramFixture f;
    f.withSystemTalk = false;
    QVERIFY(f.startOnServer(server, ShopServer::demoLogin(), ShopServer::demoPassword(), QStringLiteral("Params")));

    pushBoxAnswer(IdNo);
    QVERIFY(!showParams());
    QCOMPARE(shownKeys(), QStringList{QStringLiteral("TablesBusy")});
    QVERIFY(shownBoxes().at(0).text.contains(QStringLiteral("Менеджер магазина")));
    QVERIFY(!FParam->isVisible() && !FParam->FDSParam->isActive());
    QCOMPARE(FParam->closeResult(), CheckedOutWindow::CloseAbort);
    QVERIFY(ini(QStringLiteral("Timeout")) != QStringLiteral("True"));
    QCOMPARE(localRows(QStringLiteral("SELECT COUNT(*) FROM PARAM")), QStringList{"0"});

    clearShown();
    pushBoxAnswer(IdYes);
    QVERIFY(showParams());
    QCOMPARE(shownKeys(), QStringList{QStringLiteral("TablesBusy")});
    QCOMPARE(FParam->FDSParam->recordCount(), 4);
    QVERIFY(!FParam->editable() && !redStrip());
    for (const char *name : {"BReadOnly", "BAccept", "BSent"})
        QVERIFY(!part<QPushButton>(name)->isEnabled());
    QCOMPARE(ini(QStringLiteral("ReadOnly")), QStringLiteral("True"));
    QVERIFY(goToParam(2));
    QVERIFY(FParam->FDSParam->setValue(QStringLiteral("NAME"), QStringLiteral("Страна-изготовитель")));
    QVERIFY(FParam->FDSParam->post());
    clearLog();
    clearShown();
    FParam->BAcceptClick();
    FParam->BSentClick();
    QVERIFY(FParam->isVisible());
    QVERIFY(sentCommands().isEmpty());
    FParam->close();
    QVERIFY(!FParam->isVisible());
    QVERIFY(shownDialogs().isEmpty() && shownKeys().isEmpty());
    QVERIFY(sentCommands().isEmpty());
    QCOMPARE(ini(QStringLiteral("Timeout")), QStringLiteral("False"));
    QCOMPARE(lockHolder(server), QStringLiteral("2"));
    QCOMPARE(server.query(QStringLiteral("SELECT name FROM param WHERE id = 2")), QStringList{"Страна"});
}

// The reader may read the set and not send it: the window opens read-only without a question, and the
// server refuses what the reader sends past the window.
void TestCheckedOut::readerGetsTheSetReadOnly()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    ProgramFixture f;
    QVERIFY(openParams(f, server, QStringLiteral("reader"), QStringLiteral("reader")));
    QVERIFY(shownKeys().isEmpty());
    QVERIFY(!FParam->editable());
    QCOMPARE(FParam->FDSParam->recordCount(), 4);
    QCOMPARE(lockHolder(server), QString());
    OtherClient reader(server, QStringLiteral("reader"), QStringLiteral("reader"));
    QCOMPARE(reader.send(QStringLiteral("sc_table.php"), QStringLiteral("LOCK_TABLES"),
                         QStringLiteral("for_command=PUT_PARAM")),
             QStringLiteral("AccessDenied"));
    FParam->close();
    QVERIFY(!FParam->isVisible());
}

// Insert names a new row by "NewParam", a blank and its id and gives it that id as its place and the default
// kind; Delete asks first; the actions follow the rows; the keys do nothing while a cell is edited.
void TestCheckedOut::listEditing()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    ProgramFixture f;
    QVERIFY(openParams(f, server));
    FbDataSet *params = FParam->FDSParam;
    auto *grid = part<DBGrid>("DBParam");
    QAction *add = FParam->action(QStringLiteral("AParamAdd"));
    QAction *del = FParam->action(QStringLiteral("AParamDel"));
    QAction *up = FParam->action(QStringLiteral("AParamUp"));
    QAction *down = FParam->action(QStringLiteral("AParamDown"));
    QVERIFY(add->isEnabled() && del->isEnabled() && up->isEnabled() && down->isEnabled());
    QVERIFY(local(QStringLiteral("SET GENERATOR GEN_PARAM_ID TO 11")));

    grid->setSelected(params->bookmark(), true);
    grid->view()->setFocus();
    QTest::keyClick(grid->view(), Qt::Key_Insert);
    QCOMPARE(grid->selectedCount(), 0);
    QCOMPARE(params->state(), FbDataSet::dsBrowse);
    const QString name = LangText(FParam->LangMessages, QStringLiteral("NewParam"));
    QCOMPARE(name, QStringLiteral("Новый параметр"));
    QCOMPARE(localRows(QStringLiteral("SELECT NAME, KIND_KEY, POS FROM PARAM WHERE ID = 12")),
             QStringList{QStringLiteral("Новый параметр 12|kDefault|12")});
    QCOMPARE(params->asInt(QStringLiteral("ID")), 12);
    QVERIFY(!FParam->params()->moved());

    // Delete: No keeps the rows, Yes deletes the selected ones (the current row when none is).
    QVERIFY(goToParam(1));
    grid->setSelected(params->bookmark(), true);
    QVERIFY(goToParam(3));
    grid->setSelected(params->bookmark(), true);
    pushBoxAnswer(IdNo);
    QTest::keyClick(grid->view(), Qt::Key_Delete);
    QCOMPARE(shownKeys(), QStringList{QStringLiteral("SureDelValue")});
    QCOMPARE(params->recordCount(), 5);
    pushBoxAnswer(IdYes);
    QTest::keyClick(grid->view(), Qt::Key_Delete);
    QCOMPARE(localRows(QStringLiteral("SELECT ID FROM PARAM ORDER BY ID")), (QStringList{"2", "4", "12"}));
    QCOMPARE(grid->selectedCount(), 0);
    for (int left : {2, 1}) {
        pushBoxAnswer(IdYes);
        FParam->action(QStringLiteral("AParamDel"))->trigger();
        QCOMPARE(params->recordCount(), left);
    }
    QVERIFY(add->isEnabled() && del->isEnabled() && !up->isEnabled() && !down->isEnabled());
    pushBoxAnswer(IdYes);
    del->trigger();
    QCOMPARE(params->recordCount(), 0);
    QVERIFY(add->isEnabled() && !del->isEnabled());
    clearShown();
    QTest::keyClick(grid->view(), Qt::Key_Delete);
    QVERIFY(shownKeys().isEmpty());
    add->trigger();
    add->trigger();
    QVERIFY(del->isEnabled() && up->isEnabled() && down->isEnabled());

    // With a cell being edited the keys belong to the editor.
    const QModelIndex cell = grid->view()->model()->index(params->currentRow(), 2);
    grid->view()->setCurrentIndex(cell);
    grid->view()->edit(cell);
    QVERIFY(QTest::qWaitFor([grid] { return GridEditorOpen(grid); }, 2000));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Insert);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up, Qt::ControlModifier);
    QCOMPARE(params->recordCount(), 2);
    QVERIFY(!FParam->params()->moved());
    press("BCancel");
}

// Positions go to the server as they are shown, and only after rows were moved: a list whose rows were only
// edited keeps its positions. Goods values of a parameter deleted in the list go with it on the server.
void TestCheckedOut::positionsReachTheServerOnlyWhenMoved()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    QVERIFY(server.query(QStringLiteral("UPDATE param SET pos = id * 10")).isEmpty());
    // Only these goods values, in place of the demo's.
    QVERIFY(server.query(QStringLiteral("DELETE FROM store_param")).isEmpty());
    QVERIFY(server.query(QStringLiteral("INSERT INTO store_param (id, store_id, param_id, value_name) VALUES "
                                        "(1, 1, 1, '250 г'), (2, 1, 3, 'Высший'), (3, 2, 3, 'Первый')"))
                .isEmpty());
    ProgramFixture f;
    QVERIFY(openParams(f, server));
    QVERIFY(goToParam(4));
    QVERIFY(FParam->FDSParam->setValue(QStringLiteral("SKEY"), QStringLiteral("INGREDIENTS")));
    QVERIFY(FParam->FDSParam->post());
    press("BAccept");
    QVERIFY(FParam->isVisible() && FParam->editable());
    QCOMPARE(serverOrder(server), (QStringList{"1|10", "2|20", "3|30", "4|40"}));
    QCOMPARE(server.query(QStringLiteral("SELECT skey FROM param WHERE id = 4")), QStringList{"INGREDIENTS"});

    // The last row two places up, then the positions through their own action.
    moveCurrent(2, true);
    QVERIFY(FParam->params()->moved());
    QCOMPARE(localOrder(), (QStringList{"1|10", "2|20", "3|30", "4|40"}));
    FParam->action(QStringLiteral("ASavePosParam"))->trigger();
    QVERIFY(!FParam->params()->moved());
    QCOMPARE(localOrder(), (QStringList{"1|1", "4|2", "2|3", "3|4"}));

    // The third row deleted and the list sent: its goods values are gone, the others stay.
    part<DBGrid>("DBParam")->clearSelectedRows();
    QVERIFY(goToParam(3));
    pushBoxAnswer(IdYes);
    FParam->action(QStringLiteral("AParamDel"))->trigger();
    press("BSent");
    QVERIFY(!FParam->isVisible());
    QCOMPARE(serverOrder(server), (QStringList{"1|1", "4|2", "2|3"}));
    QCOMPARE(server.query(QStringLiteral("SELECT id FROM store_param ORDER BY id")), QStringList{"1"});
}

QTEST_MAIN(TestCheckedOut)
#include "tst_checkedout.moc"
