#include "PdfTools.h"
#include "ProgramFixture.h"
#include "ShopServer.h"
#include "TalkFixture.h"
#include "TestSupport.h"

#include "app/TFMain.h"
#include "orders/TFOrderManager.h"
#include "orders/TFReport.h"
#include "platform/browser/EmbeddedBrowser.h"
#include "platform/db/FbDataSet.h"
#include "platform/db/FbQuery.h"
#include "platform/report/Report.h"
#include "platform/report/ReportDesigner.h"
#include "platform/report/ReportPreview.h"
#include "platform/report/ReportStorage.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBLookupComboBox.h"
#include "platform/ui/ModalLayer.h"
#include "shell/FormDataSets.h"
#include "shell/LanguageSet.h"
#include "shell/ReportRun.h"
#include "shell/TDMMain.h"
#include "shell/TreeRoutines.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

using namespace ModalLayer;

// The report window against the stand-in server (check-out, tree, designer, files, rights, a second
// client), the report list's rule on a local database, and the run that the goods, order and client windows
// share, over a grid's selected rows into the preview and a PDF file.
class TestReportWindow : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void reportList_data();
    void reportList();
    void storedFilesTravelUnchanged();
    void rightsGridsFollowTheClicks();
    void newReportDesignedAndCheckedIn();
    void runOverSelectedRows();
    void runFromTheOrderManager();

private:
    bool openLocal();
    bool local(const QString &script);
    QStringList localRows(const QString &sql, const QVariantMap &params = {});
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TDMMain> m_dm;
};

namespace {

template<typename T> T *part(const char *name)
{
    return FReport->findChild<T *>(QLatin1String(name));
}

QTreeWidgetItem *reportNode(qint64 id)
{
    for (QTreeWidgetItemIterator it(part<QTreeWidget>("TVReport")); *it; ++it) {
        if (TreeNodeId(*it) == id)
            return *it;
    }
    return nullptr;
}

void selectReport(qint64 id)
{
    part<QTreeWidget>("TVReport")->setCurrentItem(reportNode(id));
}

bool openReports(ProgramFixture &f, const ShopServer &server, const QString &login = ShopServer::demoLogin(),
                 const QString &password = ShopServer::demoPassword())
{
    f.withSystemTalk = false;
    if (!f.startOnServer(server, login, password, QStringLiteral("Reports")))
        return false;
    QAction *open = f.main()->action(QStringLiteral("AReport"));
    if (!open || !open->isEnabled())
        return false;
    open->trigger();
    return QTest::qWaitFor([] { return FReport && FReport->FDSReport->isActive(); }, 15000);
}

bool sendAndClose()
{
    part<QPushButton>("BSent")->click();
    return QTest::qWaitFor([] { return !FReport->isVisible(); }, 15000);
}

bool clickValue(const char *grid, const char *idField, qint64 holder)
{
    auto *g = part<DBGrid>(grid);
    FbDataSet *d = g->dataSet();
    if (!d->locate(QLatin1String(idField), {holder}))
        return false;
    QTableView *view = g->view();
    const QRect cell = view->visualRect(view->model()->index(d->currentRow(), 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    return true;
}

QStringList shown(FbDataSet *d, const char *value)
{
    QStringList lines;
    for (int row = 0; row < d->recordCount(); ++row)
        lines << d->valueAt(row, d->fieldIndex(QStringLiteral("NAME"))).toString() + QLatin1Char('|') +
                     d->valueAt(row, d->fieldIndex(QLatin1String(value))).toString();
    return lines;
}

// Answers the next file dialog with that file.
void answerFile(const QString &file)
{
    pushDialogAnswer([file](QDialog *d) {
        auto *dialog = qobject_cast<QFileDialog *>(d);
        if (!dialog)
            return int(QDialog::Rejected);
        dialog->selectFile(file);
        return int(QDialog::Accepted);
    });
}

QString fileText(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QByteArray fileBytes(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeBytes(const QString &file, const QByteArray &bytes)
{
    QFile f(file);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QString storedFile(qint64 id)
{
    return DMMain->SingleValue(QStringLiteral("SELECT REPORT_FILE FROM REPORT WHERE ID = :ID"), {{"ID", id}});
}

void dropWindows()
{
    delete FReport;
    FReport = nullptr;
    delete FOrderManager;
    FOrderManager = nullptr;
}

// A window that runs reports, as the goods, order and client windows do: a grid of the rows to choose, the
// report picker, the start action and the progress panel.
struct RunWindow
{
    QWidget window;
    DBGrid *grid;
    DBLookupComboBox *picker;
    QAction *start;
    QWidget *progress;
    QProgressBar *bar;
    FbDataSet *rows;
    ReportRun *run;

    RunWindow()
    {
        window.setObjectName(QStringLiteral("FRunner"));
        auto *layout = new QVBoxLayout(&window);
        picker = new DBLookupComboBox(&window);
        picker->setObjectName(QStringLiteral("DBLBReport"));
        grid = new DBGrid(&window);
        grid->setObjectName(QStringLiteral("DBOrders"));
        progress = new QWidget(&window);
        progress->setObjectName(QStringLiteral("PProgress"));
        bar = new QProgressBar(progress);
        start = new QAction(QStringLiteral("Run"), &window);
        start->setObjectName(QStringLiteral("AReportStart"));
        layout->addWidget(picker);
        layout->addWidget(grid);
        layout->addWidget(progress);
        rows = NewDataSet(&window, "FDSOrders", {.select = "SELECT ID, CODE FROM ORDERS ORDER BY ID"});
        grid->setDataSource(NewDataSource(&window, "DSOrders", rows));
        grid->setMultiSelect(true);
        run = new ReportRun({&window, picker, start, progress, bar});
    }
};

} // namespace

void TestReportWindow::cleanup()
{
    dropWindows();
    clearAnswers();
    clearShown();
    m_dm.reset();
    m_dir.reset();
}

bool TestReportWindow::openLocal()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_dm = std::make_unique<TDMMain>();
    DMMain = m_dm.get();
    const QString file = m_dir->filePath(QStringLiteral("DATABASE.FDB"));
    return m_dm->CreateShopDatabase(file, QStringLiteral("QUILT"), 4096, QStringLiteral("UTF8"),
                                    testsupport::programFolder() + QStringLiteral("/Install.sql")) ==
               TDMMain::Created &&
           m_dm->ConnectShopDatabase(file, QStringLiteral("QUILT"), false, QStringLiteral("UTF8"));
}

bool TestReportWindow::local(const QString &script)
{
    for (const QString &sql : script.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (sql.trimmed().isEmpty())
            continue;
        DMMain->QAutoCommit->setSql(sql);
        if (!DMMain->QAutoCommit->exec())
            return false;
        DMMain->QAutoCommit->close();
    }
    return true;
}

QStringList TestReportWindow::localRows(const QString &sql, const QVariantMap &params)
{
    QStringList out;
    FbQuery *q = DMMain->QSelect;
    q->setSql(sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        q->setParam(it.key(), it.value());
    for (bool ok = q->exec(); ok && !q->eof(); q->next()) {
        QStringList cells;
        for (int i = 0; i < q->fieldCount(); ++i)
            cells << (q->value(i).isNull() ? QStringLiteral("NULL") : q->value(i).toString());
        out << cells.join(QLatin1Char('|'));
    }
    q->close();
    return out;
}

void TestReportWindow::reportList_data()
{
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QStringList>("listed");
    // Folder 1 holds reports 2 and 3, folder 4 report 5. User 7 is in group 2. Rows: G<group>@<report> and
    // U<user>@<report> are rights, AG<group> and AU<user> full access.
    const QStringList folders = {"1|Folder:", "4|  Inner:"};
    QTest::newRow("no right: the folders only") << "G3@2,U8@3" << folders;
    QTest::newRow("the user's own right") << "U7@3" << QStringList{"1|Folder:", "3|  - Three", "4|  Inner:"};
    QTest::newRow("the group's right") << "G2@2,G2@5"
                                       << QStringList{"1|Folder:", "2|  - Two", "4|  Inner:", "5|    - Five"};
    QTest::newRow("two rights list a report once")
        << "G2@2,U7@2" << QStringList{"1|Folder:", "2|  - Two", "4|  Inner:"};
    const QStringList all = {"1|Folder:", "2|  - Two", "3|  - Three", "4|  Inner:", "5|    - Five"};
    QTest::newRow("full access of the user") << "AU7" << all;
    QTest::newRow("full access of the group") << "AG2" << all;
    QTest::newRow("full access of another group") << "AG3" << folders;
}

// Which reports the run windows list for user 7: folders always, a report with a right of the user or of
// his group, everything with full access of either; names indented by their level.
void TestReportWindow::reportList()
{
    QFETCH(QString, rows);
    QFETCH(QStringList, listed);
    QVERIFY(openLocal());
    QVERIFY(local(
        QStringLiteral("INSERT INTO CUT_USER_SHOP (ID, GROUP_ID, NAME) VALUES (7, 2, 'Ann');"
                       "INSERT INTO CUT_USER_SHOP (ID, GROUP_ID, NAME) VALUES (8, 3, 'Bob');"
                       "INSERT INTO CUT_REPORT (ID, NAME, FOLDER, TLEVEL, ABSINDEX) VALUES (1, 'Folder', 1, 0, 1);"
                       "INSERT INTO CUT_REPORT (ID, NAME, FOLDER, TLEVEL, ABSINDEX) VALUES (2, 'Two', 0, 1, 2);"
                       "INSERT INTO CUT_REPORT (ID, NAME, FOLDER, TLEVEL, ABSINDEX) VALUES (3, 'Three', 0, 1, 3);"
                       "INSERT INTO CUT_REPORT (ID, NAME, FOLDER, TLEVEL, ABSINDEX) VALUES (4, 'Inner', 1, 1, 4);"
                       "INSERT INTO CUT_REPORT (ID, NAME, FOLDER, TLEVEL, ABSINDEX) VALUES (5, 'Five', 0, 2, 5)")));
    int id = 0;
    for (const QString &r : rows.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        ++id;
        const bool access = r.startsWith(QLatin1Char('A'));
        const QString holder = access ? r.mid(1) : r.section(QLatin1Char('@'), 0, 0);
        const QString column =
            holder.startsWith(QLatin1Char('G')) ? QStringLiteral("GROUP_ID") : QStringLiteral("USER_ID");
        QVERIFY(access ? local(QStringLiteral("INSERT INTO V_REPORT_ACCESS (ID, %1) VALUES (%2, %3)")
                                   .arg(column)
                                   .arg(id)
                                   .arg(holder.mid(1)))
                       : local(QStringLiteral("INSERT INTO CUT_REPORT_RIGHT (ID, REPORT_ID, %1) VALUES (%2, %3, %4)")
                                   .arg(column)
                                   .arg(id)
                                   .arg(r.section(QLatin1Char('@'), 1))
                                   .arg(holder.mid(1))));
    }
    QStringList got;
    for (const QString &line : localRows(ReportRun::listSql(), {{QStringLiteral("USER_ID"), 7}}))
        got << line.section(QLatin1Char('|'), 0, 0) + QLatin1Char('|') + line.section(QLatin1Char('|'), 4, 4);
    QCOMPARE(got, listed);
}

// The demo templates come as the program stores them (76 characters a line, CR LF between); exported and
// imported again, REPORT_FILE is the same text; an imported file is stored as it is, and one the layer cannot
// read gives its error at design while the window stays usable; a text that is not Base64 is an error and is
// never written over; a file over the size bound is not loaded.
void TestReportWindow::storedFilesTravelUnchanged()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    ProgramFixture f;
    QVERIFY(openReports(f, server));
    QVERIFY(FReport->editable());
    const QString original = storedFile(2);
    QCOMPARE(QStringList{original}, server.query(QStringLiteral("SELECT report_file FROM report WHERE id = 2")));
    const QStringList lines = original.split(QStringLiteral("\r\n"));
    QVERIFY(lines.size() > 10);
    for (int i = 0; i + 1 < lines.size(); ++i)
        QCOMPARE(lines.at(i).size(), 76);
    QVERIFY(!original.contains(QLatin1Char('\n')) || original.count(QLatin1Char('\n')) == lines.size() - 1);

    QTemporaryDir dir;
    const QString exported = dir.filePath(QStringLiteral("orders.fr3"));
    clearShown();
    selectReport(2);
    answerFile(exported);
    FReport->action(QStringLiteral("AReportExport"))->trigger();
    QCOMPARE(shownDialogs(), QStringList{QStringLiteral("SDFile")});
    QByteArray decoded;
    QVERIFY(ReportStorage::decode(original, &decoded));
    QCOMPARE(fileBytes(exported), decoded);
    QVERIFY(fileText(exported).contains(QStringLiteral("Список заказов")));
    answerFile(exported);
    FReport->action(QStringLiteral("AReportImport"))->trigger();
    QCOMPARE(storedFile(2), original);

    // Something else: stored as it is; the designer does not open on it, and the window goes on.
    const QString other = dir.filePath(QStringLiteral("notes.txt"));
    QVERIFY(writeBytes(other, QByteArray("just notes\n")));
    answerFile(other);
    FReport->action(QStringLiteral("AReportImport"))->trigger();
    QCOMPARE(storedFile(2), ReportStorage::encode("just notes\n"));
    clearShown();
    pushBoxAnswer(IdOk);
    FReport->action(QStringLiteral("AReportShow"))->trigger();
    QCOMPARE(shownKeys(), QStringList{QStringLiteral("RepNotTemplate")});
    QVERIFY(shownDialogs().isEmpty());
    QCOMPARE(storedFile(2), ReportStorage::encode("just notes\n"));

    // Too large: refused, the row keeps its file.
    const QString large = dir.filePath(QStringLiteral("large.fr3"));
    {
        QFile big(large);
        QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(ReportStorage::MaxFileSize + 1));
    }
    clearShown();
    answerFile(large);
    pushBoxAnswer(IdOk);
    FReport->action(QStringLiteral("AReportImport"))->trigger();
    QCOMPARE(shownKeys(), QStringList{QStringLiteral("ReportFileTooLarge")});
    QCOMPARE(storedFile(2), ReportStorage::encode("just notes\n"));

    // Not Base64: design and export say so, and a designer never saves over it.
    DMMain->QAutoCommit->setSql(QStringLiteral("UPDATE REPORT SET REPORT_FILE = '<report>' WHERE ID = 3"));
    QVERIFY(DMMain->QAutoCommit->exec());
    DMMain->QAutoCommit->close();
    FReport->FDSReport->fullRefresh();
    selectReport(3);
    clearShown();
    pushBoxAnswer(IdOk);
    pushBoxAnswer(IdOk);
    FReport->action(QStringLiteral("AReportShow"))->trigger();
    FReport->action(QStringLiteral("AReportExport"))->trigger();
    QCOMPARE(shownKeys(), (QStringList{"ReportFileBroken", "ReportFileBroken"}));
    QVERIFY(shownDialogs().isEmpty());
    QCOMPARE(storedFile(3), QStringLiteral("<report>"));

    // The demo template itself back, and the set sent: the server has the text as it was.
    selectReport(2);
    answerFile(exported);
    FReport->action(QStringLiteral("AReportImport"))->trigger();
    QVERIFY(sendAndClose());
    QCOMPARE(server.query(QStringLiteral("SELECT report_file FROM report WHERE id = 2")), QStringList{original});
}

// The rights grids of a report: 2 full access (the administrators), 1 a right (the managers), 0 none; the
// users of a group with a right or full access are not listed; taking the managers' right lists the manager
// again, whose own right then shows 1; full access does not change by a click. Sent, the server has them.
void TestReportWindow::rightsGridsFollowTheClicks()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    ProgramFixture f;
    QVERIFY(openReports(f, server));
    // A folder takes no rights: no grids.
    selectReport(1);
    QVERIFY(!FReport->action(QStringLiteral("AReportFolder"))->isChecked());
    QVERIFY(part<QWidget>("PReportOptions")->isHidden());
    selectReport(2);
    QVERIFY(FReport->action(QStringLiteral("AReportFolder"))->isChecked());
    QVERIFY(!part<QWidget>("PReportOptions")->isHidden());
    QCOMPARE(shown(FReport->FDSReportGroup, "GROUP_SET"), (QStringList{"Менеджеры|1", "Администраторы|2", "Гости|0"}));
    QCOMPARE(shown(FReport->FDSReportUser, "USER_SET"), QStringList{"Reader|0"});

    QVERIFY(clickValue("DBReportGroup", "GROUP_ID", 2));
    QCOMPARE(shown(FReport->FDSReportGroup, "GROUP_SET"), (QStringList{"Менеджеры|0", "Администраторы|2", "Гости|0"}));
    QCOMPARE(shown(FReport->FDSReportUser, "USER_SET"), (QStringList{"Reader|0", "Менеджер магазина|0"}));
    QCOMPARE(FReport->FDSReportGroup->value(QStringLiteral("GROUP_ID")).toInt(), 2);
    QVERIFY(clickValue("DBReportUser", "USER_ID", 2));
    QCOMPARE(shown(FReport->FDSReportUser, "USER_SET"), (QStringList{"Reader|0", "Менеджер магазина|1"}));
    QVERIFY(clickValue("DBReportGroup", "GROUP_ID", 1));
    QCOMPARE(shown(FReport->FDSReportGroup, "GROUP_SET"), (QStringList{"Менеджеры|0", "Администраторы|2", "Гости|0"}));
    QVERIFY(clickValue("DBReportGroup", "GROUP_ID", 3));
    QCOMPARE(shown(FReport->FDSReportUser, "USER_SET"), QStringList{"Менеджер магазина|1"});
    // A folder made of the report hides its rights.
    FReport->action(QStringLiteral("AReportFolder"))->trigger();
    QVERIFY(part<QWidget>("PReportOptions")->isHidden());
    FReport->action(QStringLiteral("AReportFolder"))->trigger();
    QVERIFY(!part<QWidget>("PReportOptions")->isHidden());
    QVERIFY(sendAndClose());
    QCOMPARE(server.query(QStringLiteral("SELECT report_id, group_id, user_id FROM report_right ORDER BY id")),
             (QStringList{"3|2|NULL", "11|2|NULL", "2|NULL|2", "2|3|NULL"}));
}

// A new report is the empty template; designed and saved there, its row holds the designed template; checked
// in, the server has it, the tree's order and the name. While the window holds the set, a second client
// gets it read-only with the holder's name; once it is back, the second client may take it.
void TestReportWindow::newReportDesignedAndCheckedIn()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    ProgramFixture f;
    QVERIFY(openReports(f, server));
    OtherClient manager(server, ShopServer::cyrillicLogin(), ShopServer::cyrillicPassword());
    QString answer;
    QCOMPARE(manager.send(QStringLiteral("sc_table.php"), QStringLiteral("WANT_GET_TABLES"),
                          QStringLiteral("get_command=GET_REPORT&put_command=PUT_REPORT"), {}, &answer),
             QString());
    QCOMPARE(answer, QStringLiteral("TABLES_BUSY") + QStringLiteral("Administrator"));

    selectReport(1);
    FReport->action(QStringLiteral("AReportAddSub"))->trigger();
    auto *tree = part<QTreeWidget>("TVReport");
    const qint64 id = TreeNodeId(tree->currentItem());
    QCOMPARE(tree->currentItem()->parent(), reportNode(1));
    QCOMPARE(tree->currentItem()->text(0),
             LangText(FReport->LangMessages, QStringLiteral("NewReport")) + QString::number(id));
    QVERIFY(FReport->action(QStringLiteral("AReportFolder"))->isChecked());
    QByteArray bytes;
    QVERIFY(ReportStorage::decode(storedFile(id), &bytes));
    ReportTemplate empty;
    ReportError error;
    QVERIFY(readTemplate(bytes, &empty, &error) && empty.isEmpty() && !bytes.isEmpty());

    // Designed: the designer has the variables at 1 and soft_version, and the windows' own ones over them.
    // Two windows that show, the later one's client_id over the earlier one's.
    ReportRun::addDesignSource(10, [] { return ReportVariables{{"order_id", "15"}, {"client_id", "4"}}; });
    ReportRun::addDesignSource(11, [] { return ReportVariables{{"client_id", "9"}}; });
    QStringList seen;
    pushDialogAnswer([&](QDialog *d) {
        auto *designer = qobject_cast<ReportDesigner *>(d);
        if (!designer)
            return 0;
        for (const char *name : {"topic_id", "order_id", "version_id", "client_id", "soft_version"}) {
            const ReportVariable *v = designer->workingTemplate().variable(QLatin1String(name));
            seen << (v ? v->value : QStringLiteral("-"));
        }
        designer->addDataSet();
        designer->setDataSetSql(0, QStringLiteral("SELECT NAME FROM CUT_USER_GROUP ORDER BY POS"));
        designer->addBand(ReportBandKind::Data);
        designer->addText(QStringLiteral("[Query1.NAME] [client_id]"));
        designer->ADesignSaveExecute();
        seen << designer->statusText();
        return int(QDialog::Accepted);
    });
    FReport->action(QStringLiteral("AReportShow"))->trigger();
    QCOMPARE(seen, (QStringList{"1", "15", "1", "9", ReportRun::quoted(f.main()->mainCaption()),
                                QStringLiteral("Сохранено.")}));
    QVERIFY(ReportStorage::decode(storedFile(id), &bytes));
    ReportTemplate designed;
    QVERIFY(readTemplate(bytes, &designed, &error));
    QCOMPARE(designed.bands.size(), 1);
    QCOMPARE(designed.datasets.first().sql, QStringLiteral("SELECT NAME FROM CUT_USER_GROUP ORDER BY POS"));

    // Renamed and moved to the top of its folder, then sent.
    FReport->action(QStringLiteral("AReportEdit"))->trigger();
    auto *label = tree->findChild<QLineEdit *>();
    QVERIFY(label);
    label->setText(QStringLiteral("Группы"));
    QTest::keyClick(label, Qt::Key_Return);
    QVERIFY(QTest::qWaitFor([&] { return tree->currentItem()->text(0) == QStringLiteral("Группы"); }, 5000));
    FReport->action(QStringLiteral("AReportUp"))->trigger();
    FReport->action(QStringLiteral("AReportUp"))->trigger();
    QCOMPARE(reportNode(1)->indexOfChild(tree->currentItem()), 0);
    QVERIFY(sendAndClose());
    QCOMPARE(server.query(QStringLiteral("SELECT id, name, tindex, tlevel, folder FROM report ORDER BY absindex")),
             (QStringList{"1|Заказы|0|0|1", QStringLiteral("%1|Группы|1|1|0").arg(id), "2|Список заказов|1|1|0",
                          "3|Бланк заказа|1|1|0", "10|Товары|0|0|1", "11|Прайс-лист|10|1|0"}));
    QCOMPARE(server.query(QStringLiteral("SELECT report_file FROM report WHERE id = %1").arg(id)),
             QStringList{storedFile(id)});
    QCOMPARE(manager.send(QStringLiteral("sc_table.php"), QStringLiteral("WANT_GET_TABLES"),
                          QStringLiteral("get_command=GET_REPORT&put_command=PUT_REPORT"), {}, &answer),
             QString());
    QCOMPARE(answer, QStringLiteral("ALLOW"));
}

// The run the goods, order and client windows share: the picker follows the list and the start action a
// report; SELECT_ITEMS gets the ids of the selected rows in their order, the bar moves at every tenth one;
// the preview shows the report with its outline and the variables, and goes to a PDF file; with nothing
// selected SELECT_ITEMS is empty and the report still runs; a template that would write is refused.
void TestReportWindow::runOverSelectedRows()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    ProgramFixture f;
    f.withSystemTalk = false;
    QVERIFY(f.startOnServer(server, ShopServer::demoLogin(), ShopServer::demoPassword(), QStringLiteral("Run")));
    // The order cache, made here where the build has none of its own.
    if (DMMain->SingleValue(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'ORDERS'")) ==
        QStringLiteral("0"))
        QVERIFY(local(QStringLiteral("CREATE TABLE ORDERS (ID INTEGER NOT NULL PRIMARY KEY, CODE VARCHAR(255))")));
    QStringList script;
    for (int i = 1; i <= 30; ++i)
        script << QStringLiteral("INSERT INTO ORDERS (ID, CODE) VALUES (%1, 'Z-%2')").arg(i).arg(1000 + i);
    QVERIFY(local(script.join(QLatin1Char(';'))));

    ReportTemplate list;
    list.page.height = 100;
    list.datasets << ReportDataSet{
        QStringLiteral("Chosen"), QStringLiteral("SELECT O.ID, O.CODE FROM SELECT_ITEMS S JOIN ORDERS O ON O.ID = S.ID "
                                                 "ORDER BY O.CODE DESC")};
    ReportBand head;
    head.kind = ReportBandKind::PageHeader;
    head.objects << ReportTextObject{.rect = QRectF(0, 0, 150, 6),
                                     .text = QStringLiteral("Orders [order_id]/[version_id]/[client_id]")};
    ReportBand group;
    group.kind = ReportBandKind::GroupHeader;
    group.condition = QStringLiteral("SUBSTR(CODE, 1, 4)");
    group.height = 6;
    group.objects << ReportTextObject{.text = QStringLiteral("Group [SUBSTR(CODE, 1, 4)]")};
    ReportBand data;
    data.kind = ReportBandKind::Data;
    data.dataset = QStringLiteral("Chosen");
    data.objects << ReportTextObject{.text = QStringLiteral("Code [Chosen.CODE]")};
    ReportBand foot;
    foot.kind = ReportBandKind::PageFooter;
    foot.objects << ReportTextObject{.rect = QRectF(0, 0, 150, 6), .text = QStringLiteral("[soft_version]")};
    list.bands << head << group << data << foot;
    ReportTemplate writer = list;
    writer.datasets[0].sql = QStringLiteral("DELETE FROM ORDERS");
    QVERIFY(local(QStringLiteral("INSERT INTO CUT_USER_SHOP (ID, GROUP_ID, NAME) VALUES (1, 1, 'Administrator');"
                                 "INSERT INTO V_REPORT_ACCESS (ID, GROUP_ID) VALUES (1, 1)")));
    FbQuery *insert = DMMain->QAutoCommit;
    insert->setSql(QStringLiteral("INSERT INTO CUT_REPORT (ID, NAME, FOLDER, REPORT_FILE, TLEVEL, ABSINDEX) "
                                  "VALUES (:ID, :NAME, :FOLDER, :FILE, :LEVEL, :ID)"));
    const QList<std::tuple<int, QString, int, QString, int>> reports = {
        {1, "Orders", 1, QString(), 0},
        {2, "Chosen orders", 0, ReportStorage::encode(writeTemplate(list)), 1},
        {3, "Cleaner", 0, ReportStorage::encode(writeTemplate(writer)), 1}};
    for (const auto &[rid, name, folder, file, level] : reports) {
        insert->setParam(QStringLiteral("ID"), rid);
        insert->setParam(QStringLiteral("NAME"), name);
        insert->setParam(QStringLiteral("FOLDER"), folder);
        insert->setParam(QStringLiteral("FILE"), file.isEmpty() ? QVariant() : QVariant(file));
        insert->setParam(QStringLiteral("LEVEL"), level);
        QVERIFY(insert->exec());
        insert->close();
    }

    RunWindow w;
    w.window.resize(600, 400);
    w.window.show();
    QVERIFY(w.rows->open());
    QVERIFY(w.run->openList(1, 9));
    // An id that is not listed: the first row, a folder, which does not start.
    QCOMPARE(w.run->currentReportId().toInt(), 1);
    QCOMPARE(w.picker->count(), 3);
    QCOMPARE(w.picker->currentText(), QStringLiteral("Orders:"));
    QVERIFY(!w.start->isEnabled());
    w.picker->setCurrentIndex(1);
    emit w.picker->keyValueChanged(w.picker->currentKey());
    QCOMPARE(w.run->currentReportId().toInt(), 2);
    QVERIFY(w.start->isEnabled());
    QVERIFY(w.run->openList(1, 2));
    QCOMPARE(w.picker->currentText(), QStringLiteral("  - Chosen orders"));

    // 25 of the 30 orders, the 3rd to the 27th.
    for (int row = 2; row < 27; ++row)
        w.grid->setSelected(w.rows->bookmarkAt(row), true);
    const QList<qint64> ids = ReportRun::selectedIds(w.grid, false);
    QCOMPARE(ids.size(), 25);
    QCOMPARE(ids.first(), 3);
    QCOMPARE(ids.last(), 27);
    QSignalSpy bar(w.bar, &QProgressBar::valueChanged);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("orders.pdf"));
    QStringList seen;
    pushDialogAnswer([&](QDialog *d) {
        auto *preview = qobject_cast<ReportPreview *>(d);
        if (!preview)
            return 0;
        seen << preview->windowTitle() << QString::number(preview->outlineVisible())
             << QString::number(preview->prepared()->pageCount()) << QString::number(w.progress->isVisible())
             << QString::number(w.run->isRunning());
        seen << QString::number(preview->outline()->topLevelItemCount());
        seen << preview->prepared()->pageText(0).section(QLatin1Char('\n'), 0, 2);
        seen << QString::number(preview->exportTo(pdf));
        return int(QDialog::Accepted);
    });
    QVERIFY(w.run->run(ids, {{"order_id", "5"}, {"version_id", "7"}, {"client_id", "11"}}, w.grid));
    QList<int> moves;
    for (const QList<QVariant> &signal : bar)
        moves << signal.at(0).toInt();
    QCOMPARE(moves, (QList<int>{0, 10, 20}));
    QCOMPARE(w.bar->maximum(), 24);
    QStringList expected;
    for (qint64 id : ids)
        expected << QString::number(id);
    QCOMPARE(localRows(QStringLiteral("SELECT ID FROM SELECT_ITEMS")), expected);
    QCOMPARE(seen,
             (QStringList{"Chosen orders", "1", "3", "0", "0", "2", "Orders 5/7/11\nGroup Z-10\nCode Z-1027", "1"}));
    const QString text = pdftools::text(pdf);
    for (int i = 3; i <= 27; ++i)
        QVERIFY2(text.contains(QStringLiteral("Code Z-%1").arg(1000 + i)), qPrintable(QString::number(i)));
    QVERIFY(!text.contains(QStringLiteral("Z-1002")) && !text.contains(QStringLiteral("Z-1028")));
    QVERIFY(text.contains(f.main()->mainCaption()));
    const QImage page = pdftools::page(pdf, 1, 40);
    QVERIFY(!page.isNull() && page.width() > 100);

    // Nothing selected: SELECT_ITEMS is emptied and the report still runs.
    w.grid->clearSelectedRows();
    seen.clear();
    pushDialogAnswer([&](QDialog *d) {
        auto *preview = qobject_cast<ReportPreview *>(d);
        seen << (preview ? preview->prepared()->pageText(0) : QString());
        return int(QDialog::Accepted);
    });
    QVERIFY(w.run->run(ReportRun::selectedIds(w.grid, false),
                       {{"order_id", "6"}, {"version_id", "7"}, {"client_id", "11"}}, w.grid));
    QCOMPARE(localRows(QStringLiteral("SELECT COUNT(*) FROM SELECT_ITEMS")), QStringList{"0"});
    QCOMPARE(seen.size(), 1);
    QVERIFY(seen.first().startsWith(QStringLiteral("Orders 6/7/11")));
    QCOMPARE(ReportRun::selectedIds(w.grid, true), QList<qint64>{w.rows->value(QStringLiteral("ID")).toLongLong()});

    // A template that would delete the orders shows its error; the orders stay.
    QVERIFY(w.run->openList(1, 3));
    clearShown();
    pushBoxAnswer(IdOk);
    QVERIFY(!w.run->run(ids, {}, w.grid));
    QCOMPARE(shownKeys(), QStringList{QStringLiteral("RepNotSelect")});
    QCOMPARE(DMMain->SingleValue(QStringLiteral("SELECT COUNT(*) FROM ORDERS")), QStringLiteral("30"));
}

// The order manager runs the demo templates over the orders chosen in its list: the reports the user may run
// in its picker, the bar at every tenth order while its close is refused, SELECT_ITEMS in the list's order,
// the list with the chosen orders and soft_version in the PDF file; with none chosen the order form of the
// current order.
void TestReportWindow::runFromTheOrderManager()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    ProgramFixture f;
    f.withSystemTalk = false;
    QVERIFY(f.startOnServer(server, ShopServer::demoLogin(), ShopServer::demoPassword(), QStringLiteral("Orders"),
                            "[OrderManager]\r\nReport=2\r\n"));
    f.main()->action(QStringLiteral("AOrderManager"))->trigger();
    QVERIFY(FOrderManager);
    QSignalSpy loaded(FOrderManager, &TFOrderManager::loaded);
    QVERIFY(loaded.wait(20000));
    const auto part = [](const char *name) { return FOrderManager->findChild<QWidget *>(QLatin1String(name)); };
    auto *picker = static_cast<DBLookupComboBox *>(part("DBLBReport"));
    QStringList entries;
    for (int i = 0; i < picker->count(); ++i)
        entries << picker->itemText(i);
    QCOMPARE(entries, (QStringList{"Заказы:", "  - Список заказов", "  - Бланк заказа", "Товары:", "  - Прайс-лист"}));
    QCOMPARE(picker->currentText(), QStringLiteral("  - Список заказов"));
    QAction *start = FOrderManager->action(QStringLiteral("AReportStart"));
    QVERIFY(start->isEnabled());
    QCOMPARE(start->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));

    // The demo's 30 orders; 25 of them chosen.
    QSignalSpy fetched(FOrderManager, &TFOrderManager::fetched);
    auto *search = FOrderManager->findChild<QLineEdit *>(QStringLiteral("DBESearch"));
    search->setText(QStringLiteral("10"));
    QTest::keyClick(search, Qt::Key_Return);
    QVERIFY(fetched.count() > 0 || fetched.wait(20000));
    FbDataSet *orders = FOrderManager->FDSOrder;
    QCOMPARE(orders->recordCount(), 30);
    auto *grid = FOrderManager->grid(QStringLiteral("DBOrder"));
    QStringList chosenCodes, otherCodes;
    for (int row = 0; row < orders->recordCount(); ++row) {
        const QString code = orders->valueAt(row, orders->fieldIndex(QStringLiteral("CODE"))).toString();
        if (row % 6 == 5) {
            otherCodes << code;
            continue;
        }
        grid->setSelected(orders->bookmarkAt(row), true);
        chosenCodes << code;
    }
    QCOMPARE(chosenCodes.size(), 25);
    const QList<qint64> ids = ReportRun::selectedIds(grid, false);
    auto *bar = FOrderManager->findChild<QProgressBar *>(QStringLiteral("QPBProgress"));
    QList<int> moves;
    QList<bool> staysOpen;
    connect(bar, &QProgressBar::valueChanged, this, [&](int value) {
        moves << value;
        if (value == 10) {
            FOrderManager->close();
            staysOpen << FOrderManager->isVisible();
        }
    });
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("orders.pdf"));
    QStringList seen;
    pushDialogAnswer([&](QDialog *d) {
        auto *preview = qobject_cast<ReportPreview *>(d);
        if (!preview)
            return 0;
        seen << preview->windowTitle() << QString::number(preview->outline()->topLevelItemCount())
             << QString::number(preview->exportTo(pdf));
        return int(QDialog::Accepted);
    });
    QTest::keyClick(grid->view(), Qt::Key_P, Qt::ControlModifier);
    QCOMPARE(moves, (QList<int>{0, 10, 20}));
    QCOMPARE(staysOpen, QList<bool>{true});
    QStringList inOrder;
    for (qint64 id : ids)
        inOrder << QString::number(id);
    QCOMPARE(localRows(QStringLiteral("SELECT ID FROM SELECT_ITEMS")), inOrder);
    // One outline entry per chosen order and the pages.
    QCOMPARE(seen, (QStringList{"Список заказов", "26", "1"}));
    const QString text = pdftools::text(pdf);
    for (const QString &code : chosenCodes)
        QVERIFY2(text.contains(QStringLiteral("Заказ № ") + code), qPrintable(code));
    for (const QString &code : otherCodes)
        QVERIFY2(!text.contains(QStringLiteral("Заказ № ") + code), qPrintable(code));
    QVERIFY(text.contains(f.main()->mainCaption()));
    QVERIFY(text.contains(QStringLiteral("Всего:")));
    const QImage page = pdftools::page(pdf, 1, 50);
    QVERIFY(!page.isNull() && page.height() > page.width());
    QVERIFY(FOrderManager->isVisible());

    // Nothing chosen: SELECT_ITEMS empty, and the order form of the current order shows.
    grid->clearSelectedRows();
    QVERIFY(orders->locate(QStringLiteral("CODE"), {otherCodes.first()}));
    const qint64 current = orders->value(QStringLiteral("ID")).toLongLong();
    QVERIFY(QTest::qWaitFor(
        [&] { return FOrderManager->FDSVersion->value(QStringLiteral("ORDER_ID")).toLongLong() == current; }, 5000));
    picker->setCurrentIndex(2);
    emit picker->keyValueChanged(picker->currentKey());
    seen.clear();
    pushDialogAnswer([&](QDialog *d) {
        auto *preview = qobject_cast<ReportPreview *>(d);
        seen << (preview ? preview->prepared()->pageText(0) : QString());
        return int(QDialog::Accepted);
    });
    start->trigger();
    QCOMPARE(localRows(QStringLiteral("SELECT COUNT(*) FROM SELECT_ITEMS")), QStringList{"0"});
    QCOMPARE(seen.size(), 1);
    QVERIFY2(seen.first().startsWith(QStringLiteral("Заказ № ") + otherCodes.first()), qPrintable(seen.first()));
    QVERIFY(seen.first().contains(QStringLiteral("Итого:")));

    // The choice is kept for the next session.
    FOrderManager->close();
    QVERIFY(!FOrderManager->isVisible());
    QCOMPARE(f.main()->settings().ReadShopIni(QStringLiteral("OrderManager"), QStringLiteral("Report"), QString()),
             QStringLiteral("3"));
}

int main(int argc, char *argv[])
{
    EmbeddedBrowser::prepareProcess();
    QApplication app(argc, argv);
    TestReportWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_reportwindow.moc"
