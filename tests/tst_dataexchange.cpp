#include "ProgramFixture.h"
#include "ShopServer.h"
#include "TestSupport.h"

#include "app/TFMain.h"
#include "catalogue/TFProfileNameEdit.h"
#include "catalogue/TFTopicSelect.h"
#include "exchange/TFLogView.h"
#include "exchange/windows/TFDataExchange.h"
#include "platform/db/FbDataSet.h"
#include "platform/db/FbQuery.h"
#include "platform/os/TextCodec.h"
#include "platform/ui/DBComboBox.h"
#include "platform/ui/ModalLayer.h"
#include "platform/ui/ValueListEditor.h"
#include "shell/KShopApplication.h"
#include "shell/MainGeometry.h"
#include "shell/TDMMain.h"
#include "shell/TWindowBar.h"
#include "shell/TreeRoutines.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTextBlock>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

// The goods import window in the program, against the stand-in server: the load, the rules, the profiles,
// the topic choice, the run and the acceptance with its marks.
class TestDataExchange : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void loadsTheListsAndStartsEmpty();
    void refusedListsCloseTheWindow();
    void keepsItsStoredSizeOnEveryShow();
    void profilesInTheWindow();
    void unreadableProfilesLeaveTheWindowWorking();
    void keyValuesFollowTheRules();
    void doubtfulAmountsShowInThePreview();
    void acceptUpdatesAndCreatesInTheChosenTopic();
    void refusedSliceIsSentAgainAlone();
    void missingTopicAndMissingKey();

private:
    // The program on a shop of a fresh server as the demo manager (or another user), the window opened from
    // the strip and, unless the load is expected to fail, loaded.
    bool openWindow(ProgramFixture &f, ShopServer &server, const QString &login = ShopServer::cyrillicLogin(),
                    const QString &password = ShopServer::cyrillicPassword(), bool loaded = true);
    // Gives back the full path, or an empty string when the text has a character the code page
    // cannot hold. The name is fixed, so a test has one source file at a time.
    QString writeSource(ProgramFixture &f, const QString &text, const QByteArray &codePage = "windows-1251");
    void loadFile(const QString &path);
    void setRule(int id, const QString &field, int notUpdate = 0);
    void chooseTopic(qint64 id);
    QStringList serverRows(const ShopServer &server, const QString &sql) const;
    QStringList local(const QString &sql) const;
    int sentCommands(const QString &command) const;
    // Looks below the window by object name and type, and gives null when either does not match.
    // FDataExchange must exist already, so it can be called only after openWindow.
    template<typename T> T *child(const char *name) const { return FDataExchange->findChild<T *>(QLatin1String(name)); }
};

// Qt Test runs this after every test function, failed ones included. The pointers are set to null
// because openWindow waits on FDataExchange being set, and a stale pointer would be followed
// there. Leftover answers and shown keys would otherwise count in the next test.
void TestDataExchange::cleanup()
{
    delete FDataExchange;
    FDataExchange = nullptr;
    delete FTopicSelect;
    FTopicSelect = nullptr;
    ModalLayer::clearAnswers();
    ModalLayer::clearShown();
}

bool TestDataExchange::openWindow(ProgramFixture &f, ShopServer &server, const QString &login, const QString &password,
                                  bool loaded)
{
    if (!server.start())
        return false;
    if (!f.startOnServer(server, login, password, QStringLiteral("Import")))
        return false;
    QAction *open = f.main()->action(QStringLiteral("ADataExchange"));
    if (!open || !open->isEnabled())
        return false;
    open->trigger();
    // A load that is expected to fail never fills the provider list, so the wait below would only
    // run out. The caller waits for its own sign instead.
    if (!loaded)
        return true;
    // The lists come from the server after the window is up, so the event loop has to run
    // meanwhile. Four entries are the "any provider" line and the three providers of the shop.
    return QTest::qWaitFor(
        []() { return FDataExchange && FDataExchange->findChild<DBComboBox *>("DBCBImpProvider")->count() == 4; },
        10000);
}

// Encodes first and writes only when that worked, so the file on disk is in the code page the
// window is meant to read, windows-1251 unless the caller says otherwise.
QString TestDataExchange::writeSource(ProgramFixture &f, const QString &text, const QByteArray &codePage)
{
    QByteArray bytes;
    if (!TextCodec(codePage).encode(text, &bytes))
        return QString();
    f.writeFile(QStringLiteral("goods.txt"), bytes);
    return f.folder() + QStringLiteral("goods.txt");
}

// Goes the way of the user, path and then button, so a test can read the rules straight after the
// call. Loading again replaces the rules: a missing file leaves none.
void TestDataExchange::loadFile(const QString &path)
{
    child<QLineEdit>("DBEImpFile")->setText(path);
    child<QPushButton>("BImpReload")->click();
}

// The id is the column's number in the source, counted from 1. The data set stays on the edited
// rule, which the preview checks depend on. A failed check ends only this helper and marks the
// test as failed; the calling test goes on.
void TestDataExchange::setRule(int id, const QString &field, int notUpdate)
{
    FbDataSet *rules = FDataExchange->FDSImpFields;
    QVERIFY(rules->locate(QStringLiteral("ID"), {id}));
    rules->setValue(QStringLiteral("FIELD_NAME"), field);
    rules->setValue(QStringLiteral("NOT_UPDATE"), notUpdate);
    QVERIFY(rules->post());
}

// Queues the answer first and clicks last, because the dialog is answered while the click is still
// being handled. The id is captured by value, as the answer is kept in the queue beyond this
// statement.
void TestDataExchange::chooseTopic(qint64 id)
{
    ModalLayer::pushDialogAnswer([id](QDialog *d) {
        auto *tree = d->findChild<QTreeWidget *>(QStringLiteral("TVTopic"));
        QTreeWidgetItem *node = nullptr;
        // The tree may still be filling when the dialog comes up, so it is searched again until
        // the topic appears or ten seconds pass.
        const bool shown = QTest::qWaitFor(
            [&]() {
                for (QTreeWidgetItemIterator it(tree); *it; ++it) {
                    if (TreeNodeId(*it) == id)
                        node = *it;
                }
                return node != nullptr;
            },
            10000);
        // Without the topic the dialog is rejected, so the test goes on to fail at its own checks
        // and does not hang in a modal loop.
        if (!shown)
            return int(QDialog::Rejected);
        tree->setCurrentItem(node);
        d->findChild<QPushButton *>(QStringLiteral("BOk"))->click();
        return d->result();
    });
    child<QPushButton>("BImpTopicSelect")->click();
}

// Asks the server's SQLite file directly through the php command line, past the program, so it
// shows what was really stored. It needs php with PDO for SQLite. Cells are joined with "|" and a
// null reads as NULL, for example "N-1|1".
QStringList TestDataExchange::serverRows(const ShopServer &server, const QString &sql) const
{
    QProcess php;
    php.start(
        QStringLiteral("php"),
        {QStringLiteral("-r"),
         QStringLiteral("$db = new PDO('sqlite:' . $argv[1]); foreach ($db->query($argv[2], PDO::FETCH_NUM) as $r) "
                        "echo implode('|', array_map(fn($v) => $v ?? 'NULL', $r)), \"\\n\";"),
         server.dataFolder() + QStringLiteral("/shop.sqlite"), sql});
    // Output is read once the process is done or ten seconds are over. Empty lines are dropped, so
    // a failed query with no output gives an empty list.
    php.waitForFinished(10000);
    return QString::fromUtf8(php.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Reads the program's local database in the same "|" form as serverRows, so both compare against
// plain string lists. A null cell reads NULL and an empty text stays empty, which keeps the two
// apart in the expected values.
QStringList TestDataExchange::local(const QString &sql) const
{
    QStringList rows;
    // This query object belongs to DMMain and is shared, so it is closed after the last row.
    FbQuery *q = DMMain->QSelect;
    q->setSql(sql);
    if (!q->exec())
        return {QStringLiteral("select failed")};
    for (; !q->eof(); q->next()) {
        QStringList cells;
        for (int i = 0; i < q->fieldCount(); ++i)
            cells << (q->value(i).isNull() ? QStringLiteral("NULL") : q->value(i).toString());
        rows << cells.join(QLatin1Char('|'));
    }
    q->close();
    return rows;
}

// Counts over the whole log since it began, so a test that accepts twice sees the sum of both.
// Lines that also carry ZIP_RESULT are left out, or a command could count more than once.
int TestDataExchange::sentCommands(const QString &command) const
{
    int n = 0;
    for (const QString &line : FLogView->engine()->log().lines())
        n += line.contains(command) && !line.contains(QStringLiteral("ZIP_RESULT")) ? 1 : 0;
    return n;
}

void TestDataExchange::loadsTheListsAndStartsEmpty()
{
    ProgramFixture f;
    ShopServer server;
    QVERIFY(openWindow(f, server));
    QVERIFY(FDataExchange->isVisible());
    // The window has to be the current one in the strip, not merely visible.
    QCOMPARE(f.main()->TCWindows->windowAt(f.main()->TCWindows->currentIndex()), FDataExchange);
    auto *providers = child<DBComboBox>("DBCBImpProvider");
    QCOMPARE(providers->items(), (QStringList{"Любой поставщик", "Чайный дом", "Coffee Trade", "Сахарный завод"}));
    QCOMPARE(providers->keyItems(), (QStringList{"0", "1", "2", "3"}));
    QCOMPARE(providers->currentIndex(), 0);
    // The topics have been stored in the local table by the time the provider list is full.
    QCOMPARE(local(QStringLiteral("SELECT COUNT(*) FROM CUT_TOPIC")), QStringList{"8"});
    QCOMPARE(child<DBComboBox>("DBCBImpCodeType")->value().toString(), QStringLiteral("STORE_ID"));
    QCOMPARE(child<DBComboBox>("DBCBImpProfile")->items(), QStringList{"(без профиля)"});
    QCOMPARE(child<QSpinBox>("DBNEImpFromLine")->value(), 1);
    QVERIFY(child<QLineEdit>("DBEImpFile")->text().isEmpty());
    QCOMPARE(FDataExchange->FDSImpFields->recordCount(), 0);
    QVERIFY(child<QWidget>("PImpStart")->isVisible() && !child<QWidget>("PImpFinal")->isVisible());
    QVERIFY(!child<QWidget>("PProgress")->isVisible());
    const QStringList cut = testsupport::cutTexts(FDataExchange);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
    QCOMPARE(FDataExchange->sourceCodePage(), QByteArray("windows-1251"));
    // The header's four columns, the third without a text, become four rules with their previews.
    loadFile(writeSource(f, QStringLiteral("Код\tНаименование\t\tЦена\r\nT-1\tЧай\tx\t10\r\n")));
    // A preview is the column's cells from top to bottom, each closed by a carriage return. The
    // fourth column gives "Цена", return, "10", return; the third begins with a bare return
    // because its header is empty.
    QCOMPARE(local(QStringLiteral("SELECT ID, FIRST_VALUE, FIELD_NAME, PREVIEW FROM DATA_IMP_RULES ORDER BY ID")),
             (QStringList{"1|Код|NONE|Код\rT-1\r", "2|Наименование|NONE|Наименование\rЧай\r", "3||NONE|\rx\r",
                          "4|Цена|NONE|Цена\r10\r"}));
    QCOMPARE(FDataExchange->FDSImpFields->recordCount(), 4);
    QVERIFY(ModalLayer::shownKeys().isEmpty());
    // A file that is not there: the message, and no rules.
    ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
    loadFile(f.folder() + QStringLiteral("missing.txt"));
    QCOMPARE(ModalLayer::shownKeys(), QStringList{"FileAbsent"});
    QCOMPARE(FDataExchange->FDSImpFields->recordCount(), 0);
    QVERIFY(FDataExchange->close());
}

void TestDataExchange::refusedListsCloseTheWindow()
{
    ProgramFixture f;
    ShopServer server;
    // The reader may not read the import's lists: the gateway says so and the window closes.
    ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
    // The box comes up during the load, so its answer was queued before the window is opened.
    QVERIFY(openWindow(f, server, QStringLiteral("reader"), QStringLiteral("reader"), false));
    QVERIFY(QTest::qWaitFor([]() { return !FDataExchange->isVisible(); }, 10000));
    QCOMPARE(ModalLayer::shownKeys(), QStringList{"AccessDenied"});
    // An index of -1 means the strip no longer holds the window, so it was taken out and not just
    // hidden.
    QCOMPARE(f.main()->TCWindows->indexOfWindow(FDataExchange), -1);
}

void TestDataExchange::keepsItsStoredSizeOnEveryShow()
{
    ProgramFixture f;
    ShopServer server;
    const QRect stored(4, 40, 780, 520);
    // The file has to be there before openWindow, which starts the program and shows the window
    // with the stored place.
    f.writeFile(QStringLiteral("Import/FormDesign.ini"),
                QStringLiteral("[FDataExchange]\r\nLeft=%1\r\nTop=%2\r\nWidth=%3\r\nHeight=%4\r\n")
                    .arg(stored.left())
                    .arg(stored.top())
                    .arg(stored.width())
                    .arg(stored.height())
                    .toUtf8());
    QVERIFY(openWindow(f, server));
    // A stored place is the window's frame.
    QCOMPARE(MainGeometry::frameOf(FDataExchange, f.main()), stored);
    // Shown again after a run left its result page up: the settings page comes back in the same size.
    child<QWidget>("PImpStart")->hide();
    child<QWidget>("PImpFinal")->show();
    QVERIFY(FDataExchange->close());
    QAction *open = f.main()->action(QStringLiteral("ADataExchange"));
    open->trigger();
    QTRY_VERIFY(FDataExchange->isVisible() && child<QWidget>("PImpStart")->isVisible());
    // Only the size is compared on the second show, not the position.
    QCOMPARE(MainGeometry::frameOf(FDataExchange, f.main()).size(), stored.size());
    QVERIFY(!child<QWidget>("PImpFinal")->isVisible());
}

void TestDataExchange::profilesInTheWindow()
{
    ProgramFixture f;
    ShopServer server;
    QVERIFY(openWindow(f, server));
    const QString file = writeSource(f, QStringLiteral("Код\tИмя\tЦена\r\nT-1\tЧай\t10\r\n"));
    loadFile(file);
    setRule(1, QStringLiteral("CODE_SHOP"));
    setRule(2, QStringLiteral("NAME"), 1);
    auto *profiles = child<DBComboBox>("DBCBImpProfile");
    // Queues one answer for the name dialog: it types the name and presses save. It must be called
    // before each click that opens the dialog, since one call serves one dialog.
    const auto typeName = [](const QString &name) {
        ModalLayer::pushDialogAnswer([name](QDialog *d) {
            d->findChild<QLineEdit *>(QStringLiteral("DBEName"))->setText(name);
            d->findChild<QPushButton *>(QStringLiteral("BSave"))->click();
            return d->result();
        });
    };
    typeName(QStringLiteral("Чай"));
    child<QPushButton>("BImpNewProfile")->click();
    QCOMPARE(profiles->items(), (QStringList{"(без профиля)", "Чай"}));
    QCOMPARE(profiles->currentIndex(), 1);
    QCOMPARE(FProfileNameEdit->parent(), FDataExchange);
    // The same name, or the text of the first entry, is refused.
    for (const QString &taken : {QStringLiteral("Чай"), QStringLiteral("(без профиля)")}) {
        typeName(taken);
        // The name dialog needs its answer and the refusal needs a second one, for the message box
        // that follows.
        ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
        child<QPushButton>("BImpNewProfile")->click();
        QCOMPARE(ModalLayer::shownKeys().last(), QStringLiteral("ProfileExists"));
    }
    QCOMPARE(profiles->count(), 2);
    typeName(QStringLiteral("Кофе"));
    child<QPushButton>("BImpNewProfile")->click();
    // Renamed and deleted only in memory: the file does not exist yet.
    typeName(QStringLiteral("Кофе и какао"));
    child<QPushButton>("BImpRenameProfile")->click();
    QCOMPARE(profiles->items(), (QStringList{"(без профиля)", "Чай", "Кофе и какао"}));
    const QString xml = f.shopFolder(QStringLiteral("Import")) + QStringLiteral("/DataExchImport.xml");
    QVERIFY(!QFile::exists(xml));
    // A run writes the current profile ("Кофе и какао") with the settings and rules and saves the file.
    child<QSpinBox>("DBNEImpFromLine")->setValue(2);
    child<DBComboBox>("DBCBImpCodeType")->setValue(QStringLiteral("CODE_SHOP"));
    chooseTopic(6);
    QCOMPARE(FDataExchange->TopicId, 6);
    QCOMPARE(child<QLineEdit>("DBETopicName")->text(), QStringLiteral("Новинки"));
    // Choosing a topic also ticks the box for adding new goods; the test never ticks it itself.
    QVERIFY(child<QCheckBox>("DBCBAddNewGoodsTo")->isChecked());
    child<QPushButton>("BImpStart")->click();
    QVERIFY(child<QWidget>("PImpFinal")->isVisible());
    QVERIFY(QFile::exists(xml));
    // On the result page this button leads back to the settings, where the profile controls are.
    child<QPushButton>("BImpCancel")->click();
    // Deleting "Чай" changes the document only.
    profiles->setCurrentIndex(1);
    ModalLayer::pushBoxAnswer(ModalLayer::IdYes);
    child<QPushButton>("BImpDelProfile")->click();
    QCOMPARE(profiles->items(), (QStringList{"(без профиля)", "Кофе и какао"}));
    QCOMPARE(profiles->currentIndex(), 0);
    QVERIFY(FDataExchange->CurrentProfile.isNull());
    QVERIFY(FDataExchange->close());

    // The next show reads the file again: both profiles are there, and choosing one brings back its file,
    // settings and rules.
    f.main()->action(QStringLiteral("ADataExchange"))->trigger();
    // The list had two entries after the deletion, so a count of three can only come from reading
    // the file again. The combo box pointer taken at the start is still used here, so the window
    // object has to survive being closed.
    QVERIFY(QTest::qWaitFor([&]() { return profiles->count() == 3; }, 10000));
    QCOMPARE(profiles->items(), (QStringList{"(без профиля)", "Чай", "Кофе и какао"}));
    QVERIFY(child<QLineEdit>("DBEImpFile")->text().isEmpty());
    QCOMPARE(FDataExchange->FDSImpFields->recordCount(), 0);
    // Setting the index from code is followed by the signal sent by hand, which stands for the
    // user's choice and makes the window apply the profile.
    profiles->setCurrentIndex(2);
    emit profiles->valueChosen(profiles->value());
    QCOMPARE(child<QLineEdit>("DBEImpFile")->text(), file);
    QCOMPARE(child<QSpinBox>("DBNEImpFromLine")->value(), 2);
    QCOMPARE(child<DBComboBox>("DBCBImpCodeType")->value().toString(), QStringLiteral("CODE_SHOP"));
    QCOMPARE(FDataExchange->TopicId, 6);
    QCOMPARE(child<QLineEdit>("DBETopicName")->text(), QStringLiteral("Новинки"));
    // The rules come back without loading the source again: the two mapped columns with their
    // marks, and the third still at NONE.
    QCOMPARE(local(QStringLiteral("SELECT ID, FIELD_NAME, NOT_UPDATE FROM DATA_IMP_RULES ORDER BY ID")),
             (QStringList{"1|CODE_SHOP|0", "2|NAME|1", "3|NONE|0"}));
    // The profile "Чай" was saved without settings: its key field "code_shop" and line 2.
    profiles->setCurrentIndex(1);
    emit profiles->valueChosen(profiles->value());
    QCOMPARE(child<DBComboBox>("DBCBImpCodeType")->value().toString(), QStringLiteral("CODE_SHOP"));
    QVERIFY(child<QLineEdit>("DBEImpFile")->text().isEmpty());
    QCOMPARE(ModalLayer::shownKeys(), (QStringList{"ProfileExists", "ProfileExists", "SureRemoveProfile"}));
    QVERIFY(FDataExchange->close());
}

void TestDataExchange::unreadableProfilesLeaveTheWindowWorking()
{
    ProgramFixture f;
    ShopServer server;
    // The XML breaks off with both elements open, so it cannot be parsed. The answer is queued
    // before the opening because the profiles are read then.
    f.writeFile(QStringLiteral("Import/DataExchImport.xml"), "<Profiles><Profile name=\"a\">");
    ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
    QVERIFY(openWindow(f, server));
    QCOMPARE(ModalLayer::shownKeys(), QStringList{"ProfilesUnreadable"});
    QCOMPARE(child<DBComboBox>("DBCBImpProfile")->count(), 1);
    QDir shop(f.shopFolder(QStringLiteral("Import")));
    // The broken file is kept under a new name and the old name is free again, so a later save
    // cannot overwrite what the user had.
    QCOMPARE(shop.entryList({QStringLiteral("DataExchImport.xml.bad-*")}).size(), 1);
    QVERIFY(!QFile::exists(shop.filePath(QStringLiteral("DataExchImport.xml"))));
    // The import itself does not depend on the profiles: one column still gives one rule.
    loadFile(writeSource(f, QStringLiteral("Код\r\nT-1\r\n")));
    QCOMPARE(FDataExchange->FDSImpFields->recordCount(), 1);
    QVERIFY(FDataExchange->close());
}

void TestDataExchange::keyValuesFollowTheRules()
{
    ProgramFixture f;
    ShopServer server;
    QVERIFY(openWindow(f, server));
    loadFile(writeSource(f, QStringLiteral("Код\tВид\r\nT-1\tЧай\r\nT-2\tкофе\r\nT-3\tчай\r\nT-4\tКофе\r\n")));
    auto *editor = child<ValueListEditor>("VLEImpOpt");
    FbDataSet *rules = FDataExchange->FDSImpFields;
    QVERIFY(rules->locate(QStringLiteral("ID"), {2}));
    QCOMPARE(editor->rows(), 0);
    // The column's distinct texts, without regard to case, from the first line to read (the header too).
    FDataExchange->AImpKeyValueLoadExecute();
    // Five cells become three lines. "чай" falls together with "Чай" and "Кофе" with "кофе"; the
    // spelling met first stays, in the order of the file.
    QCOMPARE(editor->strings(), (QStringList{"Вид=", "Чай=", "кофе="}));
    // Column 1 is the part after the equals sign, so row 1 turns into "Чай=kTea".
    editor->item(1, 1)->setText(QStringLiteral("kTea"));
    // Leaving the row stores the lines; coming back shows them.
    QVERIFY(rules->locate(QStringLiteral("ID"), {1}));
    QCOMPARE(editor->rows(), 0);
    // The table keeps the lines as one text, parted by CR LF with none after the last.
    QCOMPARE(local(QStringLiteral("SELECT KEY_VALUE FROM DATA_IMP_RULES WHERE ID = 2")),
             QStringList{"Вид=\r\nЧай=kTea\r\nкофе="});
    QVERIFY(rules->locate(QStringLiteral("ID"), {2}));
    QCOMPARE(editor->strings(), (QStringList{"Вид=", "Чай=kTea", "кофе="}));
    // Reset drops what was not stored; clear asks first.
    editor->item(0, 1)->setText(QStringLiteral("x"));
    FDataExchange->AImpKeyValueResetExecute();
    QCOMPARE(editor->strings(), (QStringList{"Вид=", "Чай=kTea", "кофе="}));
    ModalLayer::pushBoxAnswer(ModalLayer::IdNo);
    FDataExchange->AImpKeyValueClearExecute();
    QCOMPARE(editor->rows(), 3);
    ModalLayer::pushBoxAnswer(ModalLayer::IdYes);
    FDataExchange->AImpKeyValueClearExecute();
    QCOMPARE(editor->rows(), 0);
    QCOMPARE(ModalLayer::shownKeys(), (QStringList{"ClearKeyValue", "ClearKeyValue"}));
    QVERIFY(FDataExchange->close());
    // After the close the stored text is empty, not null, so the cleared list has replaced the
    // three lines.
    QCOMPARE(local(QStringLiteral("SELECT KEY_VALUE FROM DATA_IMP_RULES WHERE ID = 2")), QStringList{""});
}

void TestDataExchange::doubtfulAmountsShowInThePreview()
{
    ProgramFixture f;
    ShopServer server;
    QVERIFY(openWindow(f, server));
    loadFile(writeSource(f, QStringLiteral("Код\tЦена\r\nA\t1 234,50\r\nB\t-5\r\nC\t1,234.56\r\nD\t12 руб.\r\n")));
    child<QSpinBox>("DBNEImpFromLine")->setValue(2);
    child<QPushButton>("BImpReload")->click();
    FbDataSet *rules = FDataExchange->FDSImpFields;
    QVERIFY(rules->locate(QStringLiteral("ID"), {2}));
    // The rule has no field yet, so nothing in the column is judged as an amount.
    QCOMPARE(FDataExchange->doubtfulPreviewCells(), 0);
    setRule(2, QStringLiteral("PRICE"));
    // With a price field two of the four cells are doubtful, and each gets its own mark in the
    // preview. The first mark is on "-5".
    QCOMPARE(FDataExchange->doubtfulPreviewCells(), 2);
    auto *memo = child<QPlainTextEdit>("DBMImpPreview");
    QCOMPARE(memo->extraSelections().size(), 2);
    QCOMPARE(memo->extraSelections().at(0).cursor.block().text(), QStringLiteral("-5"));
    QVERIFY(child<QWidget>("LImpPreviewDoubt")->isVisible());
    // The same cells read as text are what they are.
    setRule(2, QStringLiteral("CODE_PROV"));
    QCOMPARE(FDataExchange->doubtfulPreviewCells(), 0);
    QVERIFY(!child<QWidget>("LImpPreviewDoubt")->isVisible());
    QVERIFY(FDataExchange->close());
}

void TestDataExchange::acceptUpdatesAndCreatesInTheChosenTopic()
{
    ProgramFixture f;
    ShopServer server;
    QVERIFY(openWindow(f, server));
    // Two goods the shop has (found by the shop code; their names are kept) and two it does not know.
    const QString file = writeSource(f, QStringLiteral("Код\tНазвание\tЦена\tЕд.\r\n"
                                                       "T-001\tНе это имя\t275,5\tуп.\r\n"
                                                       "НОВ-1\tЧай улун\t410\tуп.\r\n"
                                                       "C-002\tИ не это\t1 050\tкг\r\n"
                                                       "НОВ-2\tКофе «Мокко»\t1 999,99\tкг\r\n"));
    loadFile(file);
    setRule(1, QStringLiteral("CODE_SHOP"));
    // The 1 keeps the name of goods the shop already has. New goods still take their name from
    // this column, as the server rows below show.
    setRule(2, QStringLiteral("NAME"), 1);
    setRule(3, QStringLiteral("PRICE"));
    setRule(4, QStringLiteral("MEAS"));
    child<QSpinBox>("DBNEImpFromLine")->setValue(2);
    child<DBComboBox>("DBCBImpCodeType")->setValue(QStringLiteral("CODE_SHOP"));
    chooseTopic(6);
    child<QPushButton>("BImpStart")->click();
    QVERIFY(child<QWidget>("PImpFinal")->isVisible());
    // The header is left out, so five source lines give four result rows.
    QCOMPARE(FDataExchange->FDSImpFinal->recordCount(), 4);
    QVERIFY(child<QPushButton>("BImpAccept")->isEnabled());

    ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
    child<QPushButton>("BImpAccept")->click();
    QCOMPARE(ModalLayer::shownKeys(), QStringList{"ImportOk"});
    // The amounts arrive as numbers: "275,5" is stored as 275.5 and "1 050" as 1050. Both goods
    // keep the names they had.
    QCOMPARE(serverRows(server, QStringLiteral("SELECT code_shop, name, price, meas FROM store WHERE id IN (1, 5) "
                                               "ORDER BY id")),
             (QStringList{"T-001|Чай зелёный «Сенча»|275.5|уп.", "C-002|Кофе робуста молотый|1050|кг"}));
    QCOMPARE(serverRows(server, QStringLiteral("SELECT s.code_shop, s.name, s.price, t.topic_id FROM store s JOIN "
                                               "topic_store t ON t.store_id = s.id WHERE s.code_shop LIKE 'НОВ-%' ORDER BY s.id")),
             (QStringList{"НОВ-1|Чай улун|410|6", "НОВ-2|Кофе «Мокко»|1999.99|6"}));
    // The ids are the line numbers in the source, so they begin at 2. A mark of 1 stands for goods
    // that were updated and 2 for goods that were created.
    QCOMPARE(local(QStringLiteral("SELECT ID, WAS_UPDATE FROM DATA_IMP_FINAL ORDER BY ID")),
             (QStringList{"2|1", "3|2", "4|1", "5|2"}));
    // Row 1, counted from 0, is id 3. This reads the window's own data set, which has to show the
    // new marks and not only the table behind it.
    QCOMPARE(FDataExchange->FDSImpFinal->valueAt(1, FDataExchange->FDSImpFinal->fieldIndex("WAS_UPDATE")).toInt(), 2);
    QVERIFY(child<QWidget>("GBNewGoods")->isVisible());
    QVERIFY(!child<QWidget>("BImpAccept")->isVisible());
    // The new goods are listed with the texts of the source, so the price here is "1 999,99"
    // although the server holds 1999.99.
    QCOMPARE(child<QPlainTextEdit>("MNewGoods")->toPlainText(),
             QStringLiteral("НОВ-1\tЧай улун\t410\tуп.\nНОВ-2\tКофе «Мокко»\t1 999,99\tкг"));
    // Four rows fit into one command with the default slice size.
    QCOMPARE(sentCommands(QStringLiteral("IMPORT_UPDATE_STORE")), 1);
    child<QPushButton>("BImpCancel")->click();
    QVERIFY(child<QWidget>("PImpStart")->isVisible());
    QVERIFY(FDataExchange->close());
}

void TestDataExchange::refusedSliceIsSentAgainAlone()
{
    ProgramFixture f;
    // The fault switch counts every answer: the system talk's polls would take it.
    f.withSystemTalk = false;
    ShopServer server;
    QVERIFY(openWindow(f, server));
    // With two rows to a command, the five goods go out as slices of two, two and one. The setting
    // is written before the accept, where the slices are made.
    f.main()->settings().WriteShopIni(QStringLiteral("DataTransfer"), QStringLiteral("MaxPostInstr"),
                                      QStringLiteral("2"));
    QString text = QStringLiteral("Код\tНазвание\r\n");
    for (int i = 1; i <= 5; ++i)
        text += QStringLiteral("N-%1\tТовар %1\r\n").arg(i);
    loadFile(writeSource(f, text));
    setRule(1, QStringLiteral("CODE_SHOP"));
    setRule(2, QStringLiteral("NAME"));
    child<QSpinBox>("DBNEImpFromLine")->setValue(2);
    child<DBComboBox>("DBCBImpCodeType")->setValue(QStringLiteral("CODE_SHOP"));
    chooseTopic(3);
    child<QPushButton>("BImpStart")->click();
    QCOMPARE(FDataExchange->FDSImpFinal->recordCount(), 5);

    // The second slice is refused: the first keeps its marks, the rest stay unsent, no "ImportOk".
    QVERIFY(server.setSwitch(QStringLiteral("keyword"), QStringLiteral("ACCESS_DENIED"), 1, 0, 1));
    ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
    child<QPushButton>("BImpAccept")->click();
    QCOMPARE(ModalLayer::shownKeys(), QStringList{"AccessDenied"});
    // Ids 2 and 3 were the first slice and are marked as created. The others stay at 0, and it is
    // this mark that decides what the next accept sends.
    QCOMPARE(local(QStringLiteral("SELECT ID, WAS_UPDATE FROM DATA_IMP_FINAL ORDER BY ID")),
             (QStringList{"2|2", "3|2", "4|0", "5|0", "6|0"}));
    QVERIFY(child<QWidget>("BImpAccept")->isVisible());
    QVERIFY(!child<QWidget>("GBNewGoods")->isVisible());
    // The third slice was never sent: sending stops at the refusal.
    QCOMPARE(sentCommands(QStringLiteral("IMPORT_UPDATE_STORE")), 2);

    // Accepting again sends the three rows that did not get through, in two slices: no goods twice.
    ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
    child<QPushButton>("BImpAccept")->click();
    QCOMPARE(ModalLayer::shownKeys().last(), QStringLiteral("ImportOk"));
    // The log still holds the two commands of the first try, so two more make four.
    QCOMPARE(sentCommands(QStringLiteral("IMPORT_UPDATE_STORE")), 4);
    QCOMPARE(serverRows(server, QStringLiteral("SELECT code_shop, COUNT(*) FROM store WHERE code_shop LIKE 'N-%' "
                                               "GROUP BY code_shop ORDER BY code_shop")),
             (QStringList{"N-1|1", "N-2|1", "N-3|1", "N-4|1", "N-5|1"}));
    QCOMPARE(local(QStringLiteral("SELECT COUNT(*) FROM DATA_IMP_FINAL WHERE WAS_UPDATE = 2")), QStringList{"5"});
    // The list covers both tries: two goods from the first and three from the second.
    QCOMPARE(child<QPlainTextEdit>("MNewGoods")->toPlainText().split(QLatin1Char('\n')).size(), 5);
    QVERIFY(FDataExchange->close());
}

void TestDataExchange::missingTopicAndMissingKey()
{
    ProgramFixture f;
    ShopServer server;
    QVERIFY(openWindow(f, server));
    // The count is taken before anything runs, so the last comparison does not depend on how many
    // goods the shop starts with.
    const QStringList goods = serverRows(server, QStringLiteral("SELECT COUNT(*) FROM store"));
    loadFile(writeSource(f, QStringLiteral("Код\tНазвание\r\nX-1\tНовый\r\n")));
    child<QSpinBox>("DBNEImpFromLine")->setValue(2);
    // No column fills the key field: nothing runs.
    ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
    child<QPushButton>("BImpStart")->click();
    QCOMPARE(ModalLayer::shownKeys(), QStringList{"NoKeyField"});
    QVERIFY(child<QWidget>("PImpStart")->isVisible());
    // "No key" needs no mapped column; a topic the shop does not have is refused and nothing is marked.
    setRule(2, QStringLiteral("NAME"));
    child<DBComboBox>("DBCBImpCodeType")->setValue(QStringLiteral("IMPORT"));
    child<QCheckBox>("DBCBAddNewGoodsTo")->setChecked(true);
    // The topic is set directly, because the dialog could offer only topics that exist.
    FDataExchange->TopicId = 999;
    child<QPushButton>("BImpStart")->click();
    // The run still reaches its result page: the missing topic is refused on accept, not before.
    QVERIFY(child<QWidget>("PImpFinal")->isVisible());
    ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
    child<QPushButton>("BImpAccept")->click();
    QCOMPARE(ModalLayer::shownKeys().last(), QStringLiteral("NoTopic"));
    // The one row stays at 0, so it would be sent again after another topic is chosen.
    QCOMPARE(local(QStringLiteral("SELECT WAS_UPDATE FROM DATA_IMP_FINAL")), QStringList{"0"});
    QCOMPARE(serverRows(server, QStringLiteral("SELECT COUNT(*) FROM store")), goods);
    QVERIFY(child<QWidget>("BImpAccept")->isVisible());
    QVERIFY(FDataExchange->close());
}

// Written out because the tests need a KShopApplication, which QTEST_MAIN would not create. The
// application is made first and outlives the window, as Qt widgets need. cleanup has normally set
// FDataExchange to null by the end, and deleting null does nothing.
int main(int argc, char *argv[])
{
    KShopApplication app(argc, argv);
    TestDataExchange t;
    const int result = QTest::qExec(&t, argc, argv);
    delete FDataExchange;
    return result;
}
#include "tst_dataexchange.moc"
