/*
 * Drives the user frame's dialogs inside the started program, with a ShopServer behind it, and
 * checks the outcome in the local tables, the server's tables or both. Most cases build a Started,
 * which seeds both users' frames before the program logs in, and then call showFrame() to have the
 * frame on screen. Modal dialogs and message boxes take their answers from what was pushed
 * beforehand, so a push has to come before the call that opens the box. Two cases do without the
 * program and send COPY_USER_FRAME through an OtherClient. The dialogs are reached through global
 * pointers, which cleanup() clears away between cases.
 */
#include "ProgramFixture.h"
#include "ShopServer.h"
#include "TalkFixture.h"
#include "TestSupport.h"
#include "UserFrameFixture.h"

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
#include <QDateTimeEdit>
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
    // Set once for the whole run: a modal box would otherwise wait for a user. The cases supply
    // the answers with pushBoxAnswer and pushDialogAnswer.
    void initTestCase() { ModalLayer::setAnswering(true); }
    void cleanup();
    void pickerChoosesAGoodsOfATopic();
    void groupSetupOneRow_data();
    void groupSetupOneRow();
    void groupSetupChoices();
    void groupSetupInfoValues();
    void groupSetupRowThatFailsTakesAllBack();
    void serverCopiesAFrameUnderNewIds();
    void serverRefusesACopy_data();
    void serverRefusesACopy();
    void frameCopy_data();
    void frameCopy();
};

namespace {

using frametest::local;
using frametest::localRows;
using frametest::part;
using frametest::showFrame;

// Ids picked from the server's own catalogue, so no case hard-codes them. Zero means that none was
// found.
struct Shop
{
    // topicB is a direct child of topicA.
    qint64 topicA = 0;
    qint64 topicB = 0;
    // Neither topic 1, A nor B. The administrator has no goods here, only the manager does, so it
    // serves as the empty topic of the picker.
    qint64 other = 0;
    // The catalogue id that frame goods 1 points to through base_id. The goods' id within the
    // frame is 1, whatever this value is.
    qint64 goods1 = 0;
};

// Writes both frames straight into the server's tables. It has to run before the program fetches
// the frame. Without a topic that has a subtopic nothing is inserted and every id stays 0, which
// the callers test.
Shop seedFrames(const ShopServer &server)
{
    Shop s;
    // Takes the lowest topic above 1 that has a child. A row comes back as text with its fields
    // joined by '|', so "5|8" would give topicA 5 and topicB 8.
    const QStringList pair = server.query(QStringLiteral(
        "SELECT p.id, c.id FROM topic p JOIN topic c ON c.tindex = p.id WHERE p.id > 1 ORDER BY p.id, c.id LIMIT 1"));
    if (pair.isEmpty())
        return s;
    s.topicA = pair.at(0).section(QLatin1Char('|'), 0, 0).toLongLong();
    s.topicB = pair.at(0).section(QLatin1Char('|'), 1, 1).toLongLong();
    // On an empty result value(0) yields an empty string and toLongLong() yields 0, which Started
    // turns into a failed start.
    s.other = server.query(QStringLiteral("SELECT id FROM topic WHERE id NOT IN (1, %1, %2) ORDER BY id LIMIT 1")
                               .arg(s.topicA)
                               .arg(s.topicB))
                  .value(0)
                  .toLongLong();
    s.goods1 = server.query(QStringLiteral("SELECT id FROM store ORDER BY id LIMIT 1")).value(0).toLongLong();
    // Goods ids are counted per user: both users own a goods 1, so a query on u_store has to
    // filter by user_id. The administrator's two goods carry brand 1, which gives the group setup
    // something to clear.
    server.query(QStringLiteral(
        "INSERT INTO u_store (id, user_id, base_id, was_update, was_edit, brand_id, code_shop, name, kind_key, meas, "
        "edit_time) VALUES (1, 1, %1, 0, 0, 1, 'A-1', 'Первый', 'kDefault', 'шт.', '2099-01-01 00:00:00'), "
        "(2, 1, NULL, 0, 0, 1, 'A-2', 'Второй', 'kDefault', 'шт.', NULL), (1, 2, NULL, 0, 0, NULL, 'M-1', 'Чужой', "
        "'kDefault', 'кг', NULL)")
                     .arg(s.goods1));
    // Three links for the administrator, though he has two goods: goods 1 in A and again in B,
    // then goods 2 in B. The list of every line therefore reads 1, 1, 2 by pos.
    server.query(QStringLiteral("INSERT INTO u_topic_store (id, user_id, topic_id, store_id, pos) VALUES "
                                "(1, 1, %1, 1, 1), (2, 1, %2, 1, 2), (3, 1, %2, 2, 3), (1, 2, %3, 1, 1)")
                     .arg(s.topicA)
                     .arg(s.topicB)
                     .arg(s.other));
    return s;
}

// The server, the seeded frames and the logged-in program of one case. The server is declared
// before the fixture, so the fixture is destroyed first, while its server still exists.
struct Started
{
    ShopServer server;
    ProgramFixture f;
    Shop shop;
    // Stays false when the server does not start, the seed finds no topics or the login fails. A
    // check macro in a constructor could not end the calling case, so each case verifies this flag
    // itself.
    bool ok = false;
    explicit Started(const char *name)
    {
        if (!server.start())
            return;
        // Seeded before startOnServer, so the program meets both frames complete from its first
        // request.
        shop = seedFrames(server);
        f.withSystemTalk = false;
        // The conditions are tested left to right: with no topics found the program is not started
        // at all.
        ok = shop.topicA > 0 && shop.other > 0 &&
             f.startOnServer(server, ShopServer::demoLogin(), ShopServer::demoPassword(), QLatin1String(name));
    }
};

// Makes the node with this id the current one. The iterator walks nested nodes too, so a subtopic
// is found as well as a root. An id that is not in the tree leaves the current node as it was.
void chooseNode(QTreeWidget *tree, qint64 id)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if (TreeNodeId(*it) == id) {
            tree->setCurrentItem(*it);
            return;
        }
    }
}

// One field of every line as text, in the dataset's order. It goes by lines, not goods: goods 1 in
// two topics appears twice.
QStringList column(FbDataSet *d, const char *field)
{
    QStringList out;
    const int f = d->fieldIndex(QLatin1String(field));
    for (int row = 0; row < d->recordCount(); ++row)
        out << d->valueAt(row, f).toString();
    return out;
}

// The group setup over the frame's goods list in mode 2 (every line: goods 1 twice, goods 2 once).
TFUserFrameGroupSetup *openGroupSetup()
{
    // The action works as a switch, so this helper is for a setup that is closed; triggering it
    // while open would close it. The result can be null, which the callers check.
    auto *mode = part<DBComboBox>(FUserFrame, "DBCBTopicType");
    mode->setCurrentIndex(2);
    FUserFrame->DBCBTopicTypeChange();
    FUserFrame->AStoreGroupSetup->trigger();
    return FUserFrameGroupSetup;
}

// Chooses by key, not by caption, so the cases do not depend on the language shown. An unknown key
// gives index -1.
void choose(TFUserFrameGroupSetup *setup, const char *name, const QString &key)
{
    auto *c = part<DBComboBox>(setup, name);
    c->setCurrentIndex(int(c->keyItems().indexOf(key)));
}

void selectLines(const QList<int> &rows)
{
    DBGrid *grid = part<DBGrid>(FUserFrame, "DBStore");
    grid->clearSelectedRows();
    for (int r : rows)
        grid->setSelected(FUserFrame->FDSStore->bookmarkAt(r), true);
}

// One user's rows as a single string: fields joined by '|', rows by a space, as in "1|A-1 2|A-2".
// The order follows id even when id is not among the columns, so the expected strings depend on
// the order in which rows were numbered.
QString rowsOf(const ShopServer &server, const QString &table, const QString &columns, int user)
{
    return server.query(QStringLiteral("SELECT %1 FROM %2 WHERE user_id = %3 ORDER BY id").arg(columns, table).arg(user))
        .join(QLatin1Char(' '));
}

} // namespace

// Runs after each case, a failed one too, when the case's own Started is already gone. The dialogs
// are deleted before the frame they belong to. Answers that a failed case never used are dropped,
// or the next case would receive them.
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
    // The same instance is shown twice below, which is what makes the check of a forgotten earlier
    // choice meaningful.
    TFUserFrameStoreSelect *picker = TFUserFrameStoreSelect::instance();
    QStringList seen;
    bool stayedOpen = false;
    // Runs while execDialog has the picker open, and its return value becomes the dialog's result.
    // QVERIFY cannot be used in a lambda that returns a value, so findings go into captured
    // variables and are checked after the dialog has closed.
    pushDialogAnswer([&](QDialog *d) {
        auto *tree = part<QTreeWidget>(d, "TVTopic");
        chooseNode(tree, s.shop.other);
        part<QPushButton>(d, "BSave")->click();
        // OK without a goods must neither close the picker nor leave an id behind.
        stayedOpen = d->isVisible() && picker->SelectedId == 0;
        chooseNode(tree, s.shop.topicB);
        seen = column(picker->FDSStore, "CODE_SHOP");
        // The second line of topic B, which is goods 2; hence SelectedId 2 below.
        picker->FDSStore->setCurrentRow(1);
        part<QPushButton>(d, "BSave")->click();
        // If OK did not close the picker, Rejected is returned, so the comparison with Accepted
        // fails instead of the dialog staying open.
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

// Each expected row reads ID|KIND_KEY|WAS_UPDATE. The selected line is goods 2, so after No goods
// 1 keeps "kDefault" and stays unmarked as changed.
void TestFrameDialogs::groupSetupOneRow_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("kinds");
    QTest::newRow("Yes: every row") << int(IdYes) << QStringList{"1|kNew|1", "2|kNew|1"};
    QTest::newRow("No: that row") << int(IdNo) << QStringList{"1|kDefault|0", "2|kNew|1"};
}

// One selected row asks "SureAllStore": Yes applies the choice to every line, No to the selected one only.
void TestFrameDialogs::groupSetupOneRow()
{
    QFETCH(int, answer);
    QFETCH(QStringList, kinds);
    Started s("FrameSetupOne");
    QVERIFY(s.ok);
    QVERIFY(showFrame());
    // A kind that no seeded goods has, so finding it in a row proves the accept wrote it. It is
    // added before the setup opens, for choose() to find it there.
    QVERIFY(local(QStringLiteral("INSERT INTO CUT_KEY_VALUE (ID, KEY_SET_CODE, KEY_NAME, VALUE_TXT, POS) VALUES "
                                 "(9001, 'STORE_KIND_KEY', 'kNew', 'Новинка', 99)")));
    TFUserFrameGroupSetup *setup = openGroupSetup();
    QVERIFY(setup && setup->isVisible());
    // Fixes the line order that selectLines({2}) relies on.
    QCOMPARE(column(FUserFrame->FDSStore, "ID"), (QStringList{"1", "1", "2"}));
    choose(setup, "DBCBKindKey", QStringLiteral("kNew"));
    // A bold label marks a field with a change chosen.
    QVERIFY(part<QWidget>(setup, "LKindKey")->font().bold());
    selectLines({2});
    // Pushed before the accept, because BAcceptClick asks its question from within.
    pushBoxAnswer(answer);
    setup->BAcceptClick();
    QCOMPARE(shownKeys(), QStringList{QStringLiteral("SureAllStore")});
    QCOMPARE(localRows(QStringLiteral("SELECT ID, KIND_KEY, WAS_UPDATE FROM U_STORE ORDER BY ID")), kinds);
    // Every line shows what was written, and the choosers start again from "no change".
    const QStringList lines =
        answer == IdYes ? QStringList{"kNew", "kNew", "kNew"} : QStringList{"kDefault", "kDefault", "kNew"};
    QCOMPARE(column(FUserFrame->FDSStore, "KIND_KEY"), lines);
    QCOMPARE(part<DBComboBox>(setup, "DBCBKindKey")->currentIndex(), 0);
    // The frame's close takes the dialog along and unchecks its action.
    FUserFrame->AStoreGroupSetup->trigger();
    QVERIFY(!setup->isVisible());
    FUserFrame->AStoreGroupSetup->trigger();
    QVERIFY(setup->isVisible());
    setup->close();
    QVERIFY(!setup->isVisible() && !FUserFrame->AStoreGroupSetup->isChecked());
}

// The brand's empty entry clears BRAND_ID and "no change" keeps it; a field's text goes into its column,
// RELATE_ID takes "abc" as 0; the date goes into the column chosen. Two lines of one goods are one goods.
void TestFrameDialogs::groupSetupChoices()
{
    Started s("FrameSetupChoices");
    QVERIFY(s.ok);
    QVERIFY(showFrame());
    TFUserFrameGroupSetup *setup = openGroupSetup();
    QVERIFY(setup);
    // A value other than 0 in advance, so that "abc" stored as 0 can be told from a column left
    // alone. The refresh makes the open list take up the change made behind it.
    QVERIFY(local(QStringLiteral("UPDATE U_STORE SET RELATE_ID = 7")));
    FUserFrame->FDSStore->fullRefresh();
    const QDateTime when(QDate(2025, 3, 4), QTime(10, 20, 0));
    // One accept: the chooser and key to set, the text, the lines to select and the whole table
    // expected afterwards.
    struct Step
    {
        const char *combo;
        QString key;
        QString text;
        // A single line brings up the "SureAllStore" question; two or more are taken as they are.
        QList<int> lines;
        QStringList rows; // ID|BRAND_ID|NAME|RELATE_ID|CREATE_TIME set
    };
    const QList<Step> steps = {
        // Goods 1 by both its lines: the brand cleared, the name written once.
        {"DBCBBrandID", QStringLiteral("Clear"), QString(), {0, 1}, {"1|NULL|Первый|7|0", "2|1|Второй|7|0"}},
        {"DBCBFieldType", QStringLiteral("NAME"), QStringLiteral("Новое имя"), {0, 1, 2},
         {"1|NULL|Новое имя|7|0", "2|1|Новое имя|7|0"}},
        {"DBCBFieldType", QStringLiteral("RELATE_ID"), QStringLiteral("abc"), {2},
         {"1|NULL|Новое имя|7|0", "2|1|Новое имя|0|0"}},
        {"DBCBFieldType", QStringLiteral("RELATE_ID"), QStringLiteral("12"), {0},
         {"1|NULL|Новое имя|12|0", "2|1|Новое имя|0|0"}},
        {"DBCBDateType", QStringLiteral("CREATE_TIME"), QString(), {0, 2},
         {"1|NULL|Новое имя|12|1", "2|1|Новое имя|0|1"}},
    };
    for (const Step &step : steps) {
        choose(setup, step.combo, step.key);
        part<QLineEdit>(setup, "DBEFormula")->setText(step.text);
        // Set in every step, yet written only in the last, where a date column is chosen. The 0 at
        // the end of the earlier rows checks that the date alone changes nothing.
        part<QDateTimeEdit>(setup, "DBDTDateValue")->setDateTime(when);
        selectLines(step.lines);
        // Forgets the boxes of the previous step, so shownKeys() below speaks of this step alone.
        clearShown();
        // Pushed only where the question is expected: an unused answer would be left for a later
        // box.
        if (step.lines.size() == 1)
            pushBoxAnswer(IdNo);
        setup->BAcceptClick();
        QCOMPARE(shownKeys(), step.lines.size() == 1 ? QStringList{QStringLiteral("SureAllStore")} : QStringList());
        // The time is compared in SQL and reduced to 1 or 0; an unset CREATE_TIME falls into the
        // ELSE branch and gives 0 too.
        QCOMPARE(localRows(QStringLiteral("SELECT ID, BRAND_ID, NAME, RELATE_ID, CASE WHEN CREATE_TIME = "
                                          "'2025-03-04 10:20:00' THEN 1 ELSE 0 END FROM U_STORE ORDER BY ID")),
                 step.rows);
    }
    QCOMPARE(localRows(QStringLiteral("SELECT COUNT(*) FROM U_STORE WHERE WAS_UPDATE = 1")), QStringList{"2"});
}

// A value of a listed field is added once (a goods that has it gets no second row); "ResetItem" removes every
// row of the field, a decimal field's row too.
void TestFrameDialogs::groupSetupInfoValues()
{
    Started s("FrameSetupInfo");
    QVERIFY(s.ok);
    QVERIFY(showFrame());
    // Ids are looked up by name. The first field takes its value from a list, the second holds a
    // decimal number.
    const QString country = localRows(QStringLiteral("SELECT ID FROM CUT_INFO WHERE NAME = 'Страна'")).value(0);
    const QString weight = localRows(QStringLiteral("SELECT ID FROM CUT_INFO WHERE NAME = 'Вес, г'")).value(0);
    const QString india = localRows(QStringLiteral("SELECT ID FROM U_INFO_VALUE WHERE NAME = 'Индия'")).value(0);
    QVERIFY(!country.isEmpty() && !weight.isEmpty() && !india.isEmpty());
    // Goods 1 already has the value that is about to be set and goods 2 has none, so the accept
    // has to add exactly one row.
    QVERIFY(local(QStringLiteral("INSERT INTO U_STORE_INFO (USER_ID, STORE_ID, INFO_ID, VALUE_ID) VALUES (1, 1, %1, %2)")
                      .arg(country, india)));
    QVERIFY(local(QStringLiteral("INSERT INTO U_STORE_INFO (USER_ID, STORE_ID, INFO_ID, VALUE_DEC) VALUES (1, 1, %1, 250)")
                      .arg(weight)));
    TFUserFrameGroupSetup *setup = openGroupSetup();
    QVERIFY(setup);
    auto *values = part<DBComboBox>(setup, "DBCBInfoValue");
    // A decimal field has no values to choose: only "ResetItem".
    choose(setup, "DBCBInfo", weight);
    // The chooser turns bold only when there is something to apply: for the decimal field, with
    // "ResetItem" as its sole entry, it stays plain.
    QVERIFY(!values->isEnabled() && values->count() == 1 && !part<QWidget>(setup, "DBCBInfo")->font().bold());
    choose(setup, "DBCBInfo", country);
    QVERIFY(values->isEnabled() && part<QWidget>(setup, "DBCBInfo")->font().bold());
    choose(setup, "DBCBInfoValue", india);
    selectLines({0, 1, 2});
    setup->BAcceptClick();
    const QString rows = QStringLiteral("SELECT STORE_ID, INFO_ID, VALUE_ID, VALUE_DEC FROM U_STORE_INFO ORDER BY "
                                        "STORE_ID, INFO_ID");
    // Goods 1 was selected by two lines and had the value already, yet shows one country row. Its
    // weight of 250 is untouched, and goods 2 gained the country only.
    QCOMPARE(localRows(rows), (QStringList{"1|" + country + "|" + india + "|NULL", "1|" + weight + "|NULL|250",
                                          "2|" + country + "|" + india + "|NULL"}));
    // Only the field is chosen here, no value, so the accept works as "ResetItem". Goods 2 has no
    // weight row, and resetting it is no error.
    for (const QString &field : {country, weight}) {
        choose(setup, "DBCBInfo", field);
        selectLines({0, 1, 2});
        setup->BAcceptClick();
    }
    QCOMPARE(localRows(rows), QStringList());
}

// A value a column cannot hold stops the accept: every row is taken back, and the goods is named.
void TestFrameDialogs::groupSetupRowThatFailsTakesAllBack()
{
    Started s("FrameSetupFails");
    QVERIFY(s.ok);
    QVERIFY(showFrame());
    TFUserFrameGroupSetup *setup = openGroupSetup();
    QVERIFY(setup);
    // Taken before the choices, to compare the whole table with after the failure.
    const QStringList before = localRows(QStringLiteral("SELECT ID, MEAS, BRAND_ID, WAS_UPDATE FROM U_STORE ORDER BY ID"));
    // Two changes in one accept: clearing the brand is valid by itself, the text for MEAS is not.
    // The brand must come back too, which shows that the accept is undone as a whole and not
    // column by column.
    choose(setup, "DBCBBrandID", QStringLiteral("Clear"));
    choose(setup, "DBCBFieldType", QStringLiteral("MEAS"));
    // Forty characters, more than MEAS takes.
    part<QLineEdit>(setup, "DBEFormula")->setText(QString(40, QLatin1Char('x')));
    selectLines({0, 1, 2});
    pushDialogAnswer([](QDialog *) { return int(QDialog::Rejected); }); // the database error report
    pushBoxAnswer(IdOk);
    setup->BAcceptClick();
    // contains() and not an exact list, since the database error may be reported beside this
    // message.
    QVERIFY(shownKeys().contains(QStringLiteral("GroupSetupFailed")));
    QString texts;
    for (const ShownBox &box : shownBoxes())
        texts += box.text;
    // The message names the goods as "name (id)"; goods 1 stands first in the list and is the one
    // that fails.
    QVERIFY2(texts.contains(QStringLiteral("Первый (1)")), qPrintable(texts));
    QCOMPARE(localRows(QStringLiteral("SELECT ID, MEAS, BRAND_ID, WAS_UPDATE FROM U_STORE ORDER BY ID")), before);
    // The open list must show the old brands as well, not only the table.
    QCOMPARE(column(FUserFrame->FDSStore, "BRAND_ID"), (QStringList{"1", "1", "1"}));
}

// The copy replaces the target's frame whole: goods, links, info rows (by the copied values' new ids), sets,
// values and files, the source's frame untouched.
void TestFrameDialogs::serverCopiesAFrameUnderNewIds()
{
    ShopServer server;
    QVERIFY(server.start());
    const Shop shop = seedFrames(server);
    QVERIFY(shop.topicA > 0);
    // The manager's generator is ahead: his new rows are numbered after it, not as the administrator's.
    server.query(QStringLiteral("INSERT OR REPLACE INTO generators (table_name, value) VALUES ('u_store#2', 40), "
                                "('u_info_value#2', 60)"));
    // Value 5 is the administrator's own and has to be copied; value 9 belongs to the frame being
    // replaced and has to vanish.
    server.query(QStringLiteral("INSERT INTO u_info_value (id, base_id, user_id, info_id, name, pos) VALUES "
                                "(5, NULL, 1, 2, 'Своё', 1), (9, 1, 2, 2, 'Старое', 1)"));
    // The row with the lower id belongs to goods 2. Read back by id, goods 42 therefore comes
    // before 41 in the expected rows.
    server.query(QStringLiteral("INSERT INTO u_store_info (id, user_id, store_id, info_id, value_id, value_dec) VALUES "
                                "(1, 1, 2, 2, 5, NULL), (2, 1, 1, 3, NULL, 12.5), (1, 2, 1, 2, 9, NULL)"));
    server.query(QStringLiteral("INSERT INTO u_store_set (id, user_id, store_id, kind_key, elem_id, comment, pos) VALUES "
                                "(1, 1, 2, 'kDefault', 77, 'Вместе', 1)"));
    // The second picture names the first through parent_id 3, and elem_id 2 is the goods. Both
    // references have to be renumbered with the copy.
    server.query(QStringLiteral("INSERT INTO u_files_store (id, base_id, user_id, elem_id, kind_key, file_name, "
                                "upload_time, upload_ok, parent_id, pos) VALUES (3, 1, 1, 2, 'kPicture', 'a.jpg', "
                                "'2026-01-02 10:00:00', 1, NULL, 1), (7, NULL, 1, 2, 'kPicture', 'a_small.jpg', "
                                "'2026-01-02 10:00:00', 1, 3, 2)"));
    // The same pair for a value's pictures: here elem_id is the value's id, 5, which becomes 61.
    server.query(QStringLiteral("INSERT INTO u_files_info_value (id, base_id, user_id, elem_id, kind_key, file_name, "
                                "upload_time, upload_ok, parent_id, pos) VALUES (4, 1, 1, 5, 'kPicture', 'v.jpg', "
                                "'2026-01-02 10:00:00', 1, NULL, 1), (8, NULL, 1, 5, 'kPicture', 'v_small.jpg', "
                                "'2026-01-02 10:00:00', 1, 4, 2)"));
    const QString source = rowsOf(server, QStringLiteral("u_store"), QStringLiteral("id, code_shop"), 1);
    OtherClient manager(server, ShopServer::cyrillicLogin(), ShopServer::cyrillicPassword());
    QString answer;
    // The manager sends the request himself, as the target of the copy. send() returns the error
    // key, empty on success, and puts the server's text into answer.
    QCOMPARE(manager.send(QStringLiteral("sc_user_frame.php"), QStringLiteral("COPY_USER_FRAME"), QString(),
                          {QStringLiteral("from_user=1"), QStringLiteral("to_user=2")}, &answer),
             QString());
    QCOMPARE(answer, QStringLiteral("2"));
    // base_id still names the catalogue goods, only the frame's own ids change. The manager's
    // former "M-1" is gone.
    QCOMPARE(rowsOf(server, QStringLiteral("u_store"), QStringLiteral("id, base_id, code_shop, name"), 2),
             QStringLiteral("41|%1|A-1|Первый 42|NULL|A-2|Второй").arg(shop.goods1));
    // Topics belong to the shared catalogue and keep their ids; store_id follows the goods, 1 to
    // 41 and 2 to 42.
    QCOMPARE(rowsOf(server, QStringLiteral("u_topic_store"), QStringLiteral("topic_id, store_id, pos"), 2),
             QStringLiteral("%1|41|1 %2|41|2 %2|42|3").arg(shop.topicA).arg(shop.topicB));
    QCOMPARE(rowsOf(server, QStringLiteral("u_info_value"), QStringLiteral("id, base_id, name"), 2),
             QStringLiteral("61|NULL|Своё"));
    // Goods 2 became 42 and value 5 became 61, so the reference still meets its value. The decimal
    // row has no value id to translate.
    QCOMPARE(rowsOf(server, QStringLiteral("u_store_info"), QStringLiteral("store_id, info_id, value_id, value_dec"), 2),
             QStringLiteral("42|2|61|NULL 41|3|NULL|12.5"));
    QCOMPARE(rowsOf(server, QStringLiteral("u_store_set"), QStringLiteral("store_id, elem_id, comment"), 2),
             QStringLiteral("42|77|Вместе"));
    // A smaller picture names its copied original.
    QCOMPARE(rowsOf(server, QStringLiteral("u_files_store"), QStringLiteral("id, elem_id, file_name, parent_id"), 2),
             QStringLiteral("1|42|a.jpg|NULL 2|42|a_small.jpg|1"));
    QCOMPARE(rowsOf(server, QStringLiteral("u_files_info_value"), QStringLiteral("id, elem_id, file_name, parent_id"), 2),
             QStringLiteral("1|61|v.jpg|NULL 2|61|v_small.jpg|1"));
    QCOMPARE(rowsOf(server, QStringLiteral("u_store"), QStringLiteral("id, code_shop"), 1), source);
    // The target's generators stand after its new rows.
    QCOMPARE(server.query(QStringLiteral("SELECT value FROM generators WHERE table_name = 'u_store#2'")),
             QStringList{"42"});
}

void TestFrameDialogs::serverRefusesACopy_data()
{
    // "key" is the error that send() returns, "answer" the text of a reply that is no error. A
    // held frame is of the second sort: the key is empty and the text says USER_TABLE_BUSY.
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QStringList>("params");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("answer");
    const QString admin = ShopServer::demoLogin(), adminPass = ShopServer::demoPassword();
    QTest::newRow("onto itself") << admin << adminPass << QStringList{"from_user=1", "to_user=1"}
                                 << QStringLiteral("PHPError") << QString();
    QTest::newRow("an unknown user") << admin << adminPass << QStringList{"from_user=1", "to_user=999"}
                                     << QStringLiteral("PHPError") << QString();
    QTest::newRow("no user id") << admin << adminPass << QStringList{"from_user=1", "to_user=2 OR 1=1"}
                                << QStringLiteral("PHPError") << QString();
    // User 3 exists, so the refusal is about the sender: the manager is user 2, neither source nor
    // target.
    QTest::newRow("the sender is neither") << ShopServer::cyrillicLogin() << ShopServer::cyrillicPassword()
                                           << QStringList{"from_user=1", "to_user=3"} << QStringLiteral("AccessDenied")
                                           << QString();
    // The reader is user 3, the target itself. Being a party to the copy is not enough without the
    // right to it.
    QTest::newRow("no right") << QStringLiteral("reader") << QStringLiteral("reader")
                              << QStringList{"from_user=1", "to_user=3"} << QStringLiteral("AccessDenied") << QString();
    QTest::newRow("a held frame") << admin << adminPass << QStringList{"from_user=1", "to_user=2"} << QString()
                                  << QStringLiteral("USER_TABLE_BUSY");
}

// Every refusal leaves both frames as they were.
void TestFrameDialogs::serverRefusesACopy()
{
    QFETCH(QString, login);
    QFETCH(QString, password);
    QFETCH(QStringList, params);
    QFETCH(QString, key);
    QFETCH(QString, answer);
    ShopServer server;
    QVERIFY(server.start());
    QVERIFY(seedFrames(server).topicA > 0);
    // The rows above name the reader as user 3 by number; this fails first if the server's users
    // are numbered otherwise.
    QCOMPARE(server.query(QStringLiteral("SELECT id FROM user_shop WHERE login = 'reader'")), QStringList{"3"});
    OtherClient manager(server, ShopServer::cyrillicLogin(), ShopServer::cyrillicPassword());
    // The manager checks his frame out before the copy is sent, so the target is locked by someone
    // other than the sender.
    if (answer == QLatin1String("USER_TABLE_BUSY"))
        QCOMPARE(manager.send(QStringLiteral("sc_table.php"), QStringLiteral("WANT_GET_TABLES"),
                              QStringLiteral("get_command=GET_USER_FRAME&put_command=PUT_USER_FRAME")),
                 QString());
    // Ordered by user and then by id, covering both frames in one snapshot.
    const QStringList before = server.query(QStringLiteral("SELECT user_id, id, code_shop FROM u_store ORDER BY 1, 2"));
    OtherClient sender(server, login, password);
    QString text;
    QCOMPARE(sender.send(QStringLiteral("sc_user_frame.php"), QStringLiteral("COPY_USER_FRAME"), QString(), params, &text),
             key);
    // The text is compared only where the row expects one; for the error rows the key is enough.
    if (!answer.isEmpty())
        QCOMPARE(text, answer);
    QCOMPARE(server.query(QStringLiteral("SELECT user_id, id, code_shop FROM u_store ORDER BY 1, 2")), before);
}

void TestFrameDialogs::frameCopy_data()
{
    // "managerFrame" is the manager's goods on the server after the copy, "myCodes" the
    // administrator's local goods after his frame is checked out again. A held frame ends the case
    // before myCodes is compared.
    QTest::addColumn<int>("direction");
    QTest::addColumn<bool>("held");
    QTest::addColumn<QString>("managerFrame");
    QTest::addColumn<QStringList>("myCodes");
    QTest::newRow("from me, checked in first") << int(TFUserFrameCopy::FromMe) << false
                                               << QStringLiteral("A-1|Первый A-2|Изменён") << QStringList{"A-1", "A-2"};
    QTest::newRow("into a held frame") << int(TFUserFrameCopy::FromMe) << true << QStringLiteral("M-1|Чужой")
                                       << QStringList{"A-1", "A-2"};
    QTest::newRow("to me, checked out again") << int(TFUserFrameCopy::FromUser) << false
                                              << QStringLiteral("M-1|Чужой") << QStringList{"M-1"};
}

// The administrator copies his frame to the manager or the manager's to himself. From me the frame goes up
// first, with an edit not sent yet; into a frame the manager holds nothing is copied ("UserTableBusy") and my
// own lock is gone; otherwise my frame is checked out again, a copy to me with the copied goods.
void TestFrameDialogs::frameCopy()
{
    QFETCH(int, direction);
    QFETCH(bool, held);
    QFETCH(QString, managerFrame);
    QFETCH(QStringList, myCodes);
    Started s("FrameCopy");
    QVERIFY(s.ok);
    QVERIFY(showFrame());
    // An edit that exists only locally. "Изменён" in the manager's frame afterwards proves that
    // the frame was sent up before it was copied.
    QVERIFY(local(QStringLiteral("UPDATE U_STORE SET NAME = 'Изменён', WAS_UPDATE = 1 WHERE ID = 2")));
    OtherClient manager(s.server, ShopServer::cyrillicLogin(), ShopServer::cyrillicPassword());
    if (held)
        QCOMPARE(manager.send(QStringLiteral("sc_table.php"), QStringLiteral("WANT_GET_TABLES"),
                              QStringLiteral("get_command=GET_USER_FRAME&put_command=PUT_USER_FRAME")),
                 QString());
    const qint64 group = s.server.query(QStringLiteral("SELECT group_id FROM user_shop WHERE id = 2")).value(0).toLongLong();
    // A group without users, to reach the state where a direction is chosen but there is no user
    // to choose.
    s.server.query(QStringLiteral("INSERT INTO user_group (id, name, pos) VALUES (9, 'Пустая', 9)"));
    QStringList asked;
    // The answers are used in the order pushed, so these three follow the order of the three OK
    // clicks in the dialog below.
    pushBoxAnswer(IdOk); // no direction
    pushBoxAnswer(IdOk); // no user
    pushBoxAnswer(IdOk); // the warning
    // Presses OK three times: with nothing chosen, with a direction but an empty group, and with
    // everything chosen. The first two must leave the dialog open for the next attempt.
    pushDialogAnswer([&](QDialog *d) {
        auto *copy = static_cast<TFUserFrameCopy *>(d);
        part<QPushButton>(d, "BSave")->click();
        part<RadioGroup>(d, "RGCopyDirection")->setItemIndex(direction);
        // The users depend on the group, so followMaster() is called after each move of the group
        // and before the user is looked up.
        copy->FDSUserGroup->locate(QStringLiteral("ID"), {9});
        copy->FDSUsers->followMaster();
        part<QPushButton>(d, "BSave")->click();
        // Copied before the third OK, which adds the warning to the same list.
        asked = shownKeys();
        copy->FDSUserGroup->locate(QStringLiteral("ID"), {group});
        copy->FDSUsers->followMaster();
        copy->FDSUsers->locate(QStringLiteral("ID"), {2});
        part<QPushButton>(d, "BSave")->click();
        return d->isVisible() ? int(QDialog::Rejected) : d->result();
    });
    // Pushed only for a held frame, as otherwise no such box comes to use it up.
    if (held)
        pushBoxAnswer(IdOk); // UserTableBusy
    FUserFrame->AUserFrameCopyExecute();
    QCOMPARE(asked, (QStringList{QStringLiteral("NotSelectDirection"), QStringLiteral("NotSelectUser")}));
    const QString warning = direction == TFUserFrameCopy::FromMe ? QStringLiteral("WarningEraseUser")
                                                                 : QStringLiteral("WarningEraseYou");
    // The warning is the third box, at index 2. mid() gives an empty list if it never came, so the
    // comparison fails without reading past the end.
    QCOMPARE(shownKeys().mid(2, 1), QStringList{warning});
    QCOMPARE(shownKeys().contains(QStringLiteral("UserTableBusy")), held);
    QCOMPARE(rowsOf(s.server, QStringLiteral("u_store"), QStringLiteral("code_shop, name"), 2), managerFrame);
    // The one lock left is the manager's, on user 2. The administrator's own, on user 1, was given
    // up, so his frame can no longer be edited.
    if (held) {
        QCOMPARE(s.server.query(QStringLiteral("SELECT name FROM table_locks ORDER BY name")),
                 QStringList{QStringLiteral("PUT_USER_FRAME#2")});
        QVERIFY(!FUserFrame->editable());
        return;
    }
    // The frame is checked out again after the dialog has closed, so the case waits for it, up to
    // 15 seconds, before reading the locks and the local goods.
    QVERIFY(QTest::qWaitFor([] { return FUserFrame->editable(); }, 15000));
    QCOMPARE(s.server.query(QStringLiteral("SELECT name FROM table_locks ORDER BY name")),
             QStringList{QStringLiteral("PUT_USER_FRAME#1")});
    QCOMPARE(localRows(QStringLiteral("SELECT CODE_SHOP FROM U_STORE ORDER BY ID")), myCodes);
}

// The class with Q_OBJECT stands in a .cpp file, so its generated .moc has to be included after
// it.
QTEST_MAIN(TestFrameDialogs)
#include "tst_framedialogs.moc"
