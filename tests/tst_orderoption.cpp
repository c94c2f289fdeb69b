#include "ProgramFixture.h"
#include "ShopServer.h"
#include "TalkFixture.h"
#include "TestSupport.h"

#include "app/TFMain.h"
#include "content/files/TFFilesControl.h"
#include "orders/TFOrderManager.h"
#include "orders/options/TFOrderOption.h"
#include "orders/options/TFOrderOptionEdit.h"
#include "orders/options/TFOrderOptionValueEdit.h"
#include "platform/db/FbDataSet.h"
#include "platform/ui/DBComboBox.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBGridColumn.h"
#include "platform/ui/DBLookupComboBox.h"
#include "platform/ui/ModalLayer.h"
#include "shell/FileStore.h"
#include "shell/LanguageSet.h"
#include "shell/MainServices.h"
#include "shell/OrderedList.h"
#include "shell/TDMMain.h"
#include "shell/TreeRoutines.h"

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QLocale>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>

using namespace ModalLayer;
using testsupport::programExec;
using testsupport::programRows;

// The order options window against the stand-in server's demo options: goods options 1 "Помол" (values 1 to
// 3) and 2 "Упаковка" (4, 5); order options 1 "Состояние" (values 1 to 5) and 2 "Доставка" (6 to 8, coloured).
// Rights: the managers' group may set the state, the manager himself the delivery; the administrators'
// group has full access to orders.
class TestOrderOption : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { ModalLayer::setAnswering(true); }
    void cleanup();
    void newRows_data();
    void newRows();
    void valuePositionsWrittenBeforeAnotherOption_data();
    void valuePositionsWrittenBeforeAnotherOption();
    void valueCellsWearTheirColour();
    void rightGrids_data();
    void rightGrids();
    void rightsTreeListsOptionsWithTheirValues();
    void checkInReachesTheOrderWindows();
    void anotherUserOrTheReaderGetsItReadOnly();
};

namespace {

template<typename T> T *part(const char *name)
{
    return FOrderOption->findChild<T *>(QLatin1String(name));
}

QAction *action(const char *name)
{
    return FOrderOption->action(QLatin1String(name));
}

void key(const char *grid, Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTableView *view = part<DBGrid>(grid)->view();
    view->setFocus();
    QTest::keyClick(view, k, modifiers);
}

FbDataSet *dataSet(const char *name)
{
    return FOrderOption->findChild<FbDataSet *>(QLatin1String(name));
}

// The program as that user on the server with the order options window opened from the strip; true when it
// is checked out (editable or read-only).
bool openOptions(ProgramFixture &f, const ShopServer &server, const QString &login = ShopServer::demoLogin(),
                 const QString &password = ShopServer::demoPassword())
{
    f.withSystemTalk = false;
    if (!f.startOnServer(server, login, password, QStringLiteral("Options")))
        return false;
    QAction *open = f.main()->action(QStringLiteral("AOrderOption"));
    if (!open || !open->isEnabled())
        return false;
    open->trigger();
    return QTest::qWaitFor([] { return FOrderOption && (FOrderOption->checkedOut() || !FOrderOption->isVisible()); },
                           15000) &&
           FOrderOption->checkedOut();
}

QString lockHolder(const ShopServer &server)
{
    return server.query(QStringLiteral("SELECT user_id FROM table_locks WHERE name = 'PUT_ORDER_OPTION'")).join(',');
}

// What a rights grid shows: "name|value" per line.
QStringList shown(const FbDataSet *d, const char *value)
{
    QStringList lines;
    const int name = d->fieldIndex(QStringLiteral("NAME"));
    const int v = d->fieldIndex(QLatin1String(value));
    for (int row = 0; row < d->recordCount(); ++row)
        lines << d->valueAt(row, name).toString() + QLatin1Char('|') + d->valueAt(row, v).toString();
    return lines;
}

// A click in the value column of a rights grid, on the line of that holder.
bool clickValue(const char *grid, const char *idField, qint64 holder)
{
    auto *g = part<DBGrid>(grid);
    FbDataSet *d = g->dataSet();
    if (!d->locate(QLatin1String(idField), {holder}))
        return false;
    QTableView *view = g->view();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(view->model()->index(d->currentRow(), 0)).center());
    return true;
}

QTreeWidgetItem *rightsNode(qint64 optionId, qint64 valueId = 0)
{
    auto *tree = part<QTreeWidget>("TVOrder");
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *option = tree->topLevelItem(i);
        if (TreeNodeId(option) != optionId)
            continue;
        if (valueId == 0)
            return option;
        for (int k = 0; k < option->childCount(); ++k) {
            if (TreeNodeId(option->child(k)) == valueId)
                return option->child(k);
        }
    }
    return nullptr;
}

// A dialog answer that changes fields and then closes with the result given.
std::function<int(QDialog *)> dialogAnswer(int result, const QList<QPair<QString, QString>> &edits = {})
{
    return [result, edits](QDialog *dialog) {
        for (const auto &[name, text] : edits) {
            if (auto *edit = dialog->findChild<DBEdit *>(name))
                edit->setValueText(text);
        }
        return result;
    };
}

} // namespace

void TestOrderOption::cleanup()
{
    delete FOrderOption;
    FOrderOption = nullptr;
    delete FOrderManager;
    FOrderManager = nullptr;
    clearAnswers();
    clearShown();
}

void TestOrderOption::newRows_data()
{
    QTest::addColumn<QString>("grid");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("dialog"); // -1 none, else the dialog's result
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("option"); // the master's id the new row takes, 0 for none
    QTest::addColumn<bool>("kept");
    QTest::addColumn<int>("id");
    QTest::newRow("goods option") << "DBStoreOption"
                                  << "STORE_OPTION"
                                  << "NewOption" << -1 << "kDefault" << 0 << true << 7;
    QTest::newRow("goods option value") << "DBStoreOptionValue"
                                        << "STORE_OPTION_VALUE"
                                        << "NewOptionValue" << -1 << "" << 1 << true << 7;
    QTest::newRow("order option, dialog confirmed")
        << "DBOption"
        << "ORDER_OPTION"
        << "NewOption" << int(QDialog::Accepted) << "kDefault" << 0 << true << 7;
    QTest::newRow("order option, dialog cancelled")
        << "DBOption"
        << "ORDER_OPTION"
        << "NewOption" << int(QDialog::Rejected) << "kDefault" << 0 << false << 7;
    QTest::newRow("order option value, dialog confirmed")
        << "DBOptionValue"
        << "ORDER_OPTION_VALUE"
        << "NewOptionValue" << int(QDialog::Accepted) << "kDefault" << 1 << true << 21;
    QTest::newRow("order option value, dialog cancelled")
        << "DBOptionValue"
        << "ORDER_OPTION_VALUE"
        << "NewOptionValue" << int(QDialog::Rejected) << "kDefault" << 1 << false << 21;
}

// Insert in each list: a row named by its message directly followed by its id, placed at its id, of the
// default kind, belonging to the current option; the order lists go on in their dialogs, whose cancel takes
// the new row back.
void TestOrderOption::newRows()
{
    QFETCH(QString, grid);
    QFETCH(QString, table);
    QFETCH(QString, message);
    QFETCH(int, dialog);
    QFETCH(QString, kind);
    QFETCH(int, option);
    QFETCH(bool, kept);
    QFETCH(int, id);
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    ProgramFixture f;
    QVERIFY(openOptions(f, server));
    QVERIFY(programExec(QStringLiteral("SET GENERATOR GEN_%1_ID TO %2").arg(table).arg(id - 1)));
    const int before = programRows(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).value(0).toInt();
    part<QTabWidget>("PCMain")->setCurrentWidget(part<QWidget>(grid.contains("Store") ? "TSStore" : "TSOption"));
    QString dialogName;
    QString wrong;
    if (dialog >= 0) {
        pushDialogAnswer([&dialogName, &wrong, dialog](QDialog *d) {
            dialogName = d->objectName();
            // The dialog shows the new row in edit state, its name focused and selected, the kind chosen.
            auto *name = d->findChild<DBEdit *>(QStringLiteral("DBEName"));
            auto *kindBox = d->findChild<DBComboBox *>(QStringLiteral("DBCBKindKey"));
            if (d->focusWidget() != name || name->selectedText() != name->text() || name->text().isEmpty() ||
                kindBox->value().toString() != QLatin1String("kDefault"))
                wrong = name->text() + QLatin1Char('|') + name->selectedText() + QLatin1Char('|') +
                        kindBox->value().toString();
            return dialog;
        });
    }
    key(grid.toLatin1(), Qt::Key_Insert);
    const QString name = LangText(FOrderOption->LangMessages, message) + QString::number(id);
    const QString columns = table.contains("VALUE") ? "ID, NAME, POS, OPTION_ID" : "ID, NAME, POS, 0";
    const QStringList rows = programRows(QStringLiteral("SELECT %1 FROM %2 WHERE ID = %3").arg(columns, table).arg(id));
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    if (dialog >= 0)
        QCOMPARE(dialogName,
                 grid == "DBOption" ? QStringLiteral("FOrderOptionEdit") : QStringLiteral("FOrderOptionValueEdit"));
    if (!kept) {
        QVERIFY(rows.isEmpty());
        QCOMPARE(programRows(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).value(0).toInt(), before);
        return;
    }
    QCOMPARE(rows, QStringList{QStringLiteral("%1|%2|%1|%3").arg(id).arg(name).arg(option)});
    if (!kind.isEmpty())
        QCOMPARE(programRows(QStringLiteral("SELECT KIND_KEY FROM %1 WHERE ID = %2").arg(table).arg(id)),
                 QStringList{kind});
    QCOMPARE(part<DBGrid>(grid.toLatin1())->dataSet()->asInt(QStringLiteral("ID")), id);
    QCOMPARE(part<DBGrid>(grid.toLatin1())->dataSet()->state(), FbDataSet::dsBrowse);
}

void TestOrderOption::valuePositionsWrittenBeforeAnotherOption_data()
{
    QTest::addColumn<QString>("options");
    QTest::addColumn<QString>("values");
    QTest::addColumn<QString>("table");
    QTest::newRow("goods options") << "FDSStoreOption"
                                   << "DBStoreOptionValue"
                                   << "STORE_OPTION_VALUE";
    QTest::newRow("order options") << "FDSOption"
                                   << "DBOptionValue"
                                   << "ORDER_OPTION_VALUE";
}

// Values of option 1 moved, then option 2 chosen: option 1's values are written in their new order before
// option 2's show, and a later save has nothing left to write for them.
void TestOrderOption::valuePositionsWrittenBeforeAnotherOption()
{
    QFETCH(QString, options);
    QFETCH(QString, values);
    QFETCH(QString, table);
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    ProgramFixture f;
    QVERIFY(openOptions(f, server));
    part<QTabWidget>("PCMain")->setCurrentWidget(part<QWidget>(table.startsWith("STORE") ? "TSStore" : "TSOption"));
    FbDataSet *master = dataSet(options.toLatin1());
    FbDataSet *list = part<DBGrid>(values.toLatin1())->dataSet();
    QVERIFY(master->locate(QStringLiteral("ID"), {1}));
    QVERIFY(list->locate(QStringLiteral("ID"), {1}));
    const QString order = QStringLiteral("SELECT ID, POS FROM %1 WHERE OPTION_ID = 1 ORDER BY POS, ID").arg(table);
    const QStringList before = programRows(order);
    key(values.toLatin1(), Qt::Key_Down, Qt::ControlModifier);
    // Moved in the list only.
    QCOMPARE(programRows(order), before);
    QCOMPARE(list->asInt(QStringLiteral("ID")), 1);
    QCOMPARE(list->currentRow(), 1);

    QVERIFY(master->locate(QStringLiteral("ID"), {2}));
    QCOMPARE(list->valueAt(0, list->fieldIndex(QStringLiteral("OPTION_ID"))).toInt(), 2);
    QCOMPARE(programRows(order).mid(0, 2), (QStringList{"2|1", "1|2"}));
    OrderedList *values_ = table.startsWith("STORE") ? FOrderOption->storeOptionValues() : FOrderOption->optionValues();
    QVERIFY(!values_->moved());
    part<QPushButton>("BCancel")->click();
    QVERIFY(!FOrderOption->isVisible());
}

// A value's cells wear the colour of its COLOR_SET with a readable font; a text that is no colour leaves the
// grid's own look, in the grid and in the value dialog's colour edit.
void TestOrderOption::valueCellsWearTheirColour()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    ProgramFixture f;
    QVERIFY(openOptions(f, server));
    QVERIFY(programExec(QStringLiteral("UPDATE ORDER_OPTION_VALUE SET COLOR_SET = 'no colour' WHERE ID = 7")));
    part<QTabWidget>("PCMain")->setCurrentWidget(part<QWidget>("TSOption"));
    QVERIFY(FOrderOption->FDSOption->locate(QStringLiteral("ID"), {2}));
    FbDataSet *values = FOrderOption->FDSOptionValue;
    QVERIFY(values->fullRefresh());
    DBGrid *grid = part<DBGrid>("DBOptionValue");
    const auto cell = [grid, values](int id) {
        const int row = [&] {
            for (int r = 0; r < values->recordCount(); ++r)
                if (values->valueAt(r, values->fieldIndex(QStringLiteral("ID"))).toInt() == id)
                    return r;
            return -1;
        }();
        return grid->cellParams(row, 2);
    };
    // 8 "Почта" is #D8C8F0 (light: black text), 7 "Курьер" carries no colour now.
    const DBGridCellParams post = cell(8);
    QCOMPARE(post.background, QColor(0xD8, 0xC8, 0xF0));
    QCOMPARE(post.fontColor, QColor(Qt::black));
    const DBGridCellParams courier = cell(7);
    const DBGridCellParams plain = grid->cellParams(-1, 2);
    QCOMPARE(courier.background, plain.background);
    QCOMPARE(courier.fontColor, plain.fontColor);

    QVERIFY(values->locate(QStringLiteral("ID"), {7}));
    QColor editBase;
    pushDialogAnswer([&editBase](QDialog *d) {
        auto *colour = d->findChild<DBEdit *>(QStringLiteral("DBEColorSet"));
        const QColor junk = colour->palette().color(QPalette::Base);
        colour->setValueText(QStringLiteral("#102030"));
        editBase = colour->palette().color(QPalette::Base);
        return junk == QPalette().color(QPalette::Base) ? int(QDialog::Accepted) : -1;
    });
    action("AOptValueEdit")->trigger();
    QCOMPARE(editBase, QColor(0x10, 0x20, 0x30));
    QCOMPARE(programRows(QStringLiteral("SELECT COLOR_SET FROM ORDER_OPTION_VALUE WHERE ID = 7")),
             QStringList{"#102030"});
    part<QPushButton>("BCancel")->click();
}

void TestOrderOption::rightGrids_data()
{
    QTest::addColumn<int>("option");
    QTest::addColumn<int>("value");
    QTest::addColumn<QStringList>("clicks"); // "group:<id>" or "user:<id>"
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<QStringList>("users");
    const QStringList none;
    QTest::newRow("a group's right and full access on an option")
        << 1 << 0 << none << QStringList{"Менеджеры|1", "Администраторы|2", "Гости|0"} << QStringList{"Reader|0"};
    QTest::newRow("a user's own right") << 2 << 0 << none << QStringList{"Менеджеры|0", "Администраторы|2", "Гости|0"}
                                        << QStringList{"Reader|0", "Менеджер магазина|1"};
    QTest::newRow("full access on a value")
        << 1 << 3 << none << QStringList{"Менеджеры|0", "Администраторы|2", "Гости|0"}
        << QStringList{"Reader|0", "Менеджер магазина|0"};
    QTest::newRow("a right given to a group hides its users")
        << 2 << 0 << QStringList{"group:3"} << QStringList{"Менеджеры|0", "Администраторы|2", "Гости|1"}
        << QStringList{"Менеджер магазина|1"};
    QTest::newRow("taking it back brings them back")
        << 2 << 0 << QStringList{"group:3", "group:3"} << QStringList{"Менеджеры|0", "Администраторы|2", "Гости|0"}
        << QStringList{"Reader|0", "Менеджер магазина|1"};
    QTest::newRow("full access changes nothing")
        << 2 << 0 << QStringList{"group:1"} << QStringList{"Менеджеры|0", "Администраторы|2", "Гости|0"}
        << QStringList{"Reader|0", "Менеджер магазина|1"};
    QTest::newRow("a value's right given to a user and to a group")
        << 2 << 7 << QStringList{"user:3", "group:2"} << QStringList{"Менеджеры|1", "Администраторы|2", "Гости|0"}
        << QStringList{"Reader|1"};
    QTest::newRow("a user's own right taken away")
        << 2 << 0 << QStringList{"user:2"} << QStringList{"Менеджеры|0", "Администраторы|2", "Гости|0"}
        << QStringList{"Reader|0", "Менеджер магазина|0"};
}

// The rights page: the tree's node chooses whose rights the grids show; a click on a line's value gives or
// takes its right, and the grids follow (2 full access, 1 a right, 0 none; users of a granted group or one
// with full access are not listed).
void TestOrderOption::rightGrids()
{
    QFETCH(int, option);
    QFETCH(int, value);
    QFETCH(QStringList, clicks);
    QFETCH(QStringList, groups);
    QFETCH(QStringList, users);
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    ProgramFixture f;
    QVERIFY(openOptions(f, server));
    part<QTabWidget>("PCMain")->setCurrentWidget(part<QWidget>("TSOptionRight"));
    QTreeWidgetItem *node = rightsNode(option, value);
    QVERIFY(node);
    part<QTreeWidget>("TVOrder")->setCurrentItem(node);
    QCOMPARE(part<QWidget>("POrderRight")->isVisibleTo(FOrderOption), value == 0);
    QCOMPARE(part<QWidget>("POrderOptionRight")->isVisibleTo(FOrderOption), value != 0);
    const char *groupGrid = value ? "DBOrderOptGroup" : "DBOrderGroup";
    const char *userGrid = value ? "DBOrderOptUser" : "DBOrderUser";
    for (const QString &click : clicks) {
        const bool group = click.startsWith("group:");
        QVERIFY(
            clickValue(group ? groupGrid : userGrid, group ? "GROUP_ID" : "USER_ID", click.section(':', 1).toInt()));
    }
    QCOMPARE(shown(part<DBGrid>(groupGrid)->dataSet(), "GROUP_SET"), groups);
    QCOMPARE(shown(part<DBGrid>(userGrid)->dataSet(), "USER_SET"), users);
    // What the grids show is what the set holds.
    const QString table = value ? "ORDER_OPT_RIGHT" : "ORDER_RIGHT";
    const QString column = value ? "VALUE_ID" : "OPTION_ID";
    const int granted = int(groups.filter("|1").size() + users.filter("|1").size());
    QCOMPARE(
        programRows(
            QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = %3").arg(table, column).arg(value ? value : option)),
        QStringList{QString::number(granted)});
    part<QPushButton>("BCancel")->click();
}

// The tree lists each option with its values in their order; an option without values stands alone, and
// options or values moved in the lists come in their new order.
void TestOrderOption::rightsTreeListsOptionsWithTheirValues()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    ProgramFixture f;
    QVERIFY(openOptions(f, server));
    QVERIFY(programExec(QStringLiteral("INSERT INTO ORDER_OPTION (ID, NAME, KIND_KEY, POS) VALUES (9, 'Подарок', "
                                       "'kDefault', 0)")));
    part<QTabWidget>("PCMain")->setCurrentWidget(part<QWidget>("TSOption"));
    QVERIFY(FOrderOption->FDSOption->fullRefresh());
    QVERIFY(FOrderOption->FDSOption->locate(QStringLiteral("ID"), {2}));
    QVERIFY(FOrderOption->FDSOptionValue->locate(QStringLiteral("ID"), {8}));
    key("DBOptionValue", Qt::Key_Up, Qt::ControlModifier);
    part<QTabWidget>("PCMain")->setCurrentWidget(part<QWidget>("TSOptionRight"));
    auto *tree = part<QTreeWidget>("TVOrder");
    QStringList shape;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *o = tree->topLevelItem(i);
        QStringList children;
        for (int k = 0; k < o->childCount(); ++k)
            children << QString::number(TreeNodeId(o->child(k))) + QLatin1Char(':') +
                            QString::number(TreeNodeImage(o->child(k)));
        shape << QStringLiteral("%1:%2 [%3]").arg(TreeNodeId(o)).arg(TreeNodeImage(o)).arg(children.join(' '));
    }
    QCOMPARE(shape, (QStringList{"9:1 []", "1:1 [1:0 2:0 3:0 4:0 5:0]", "2:1 [6:0 8:0 7:0]"}));
    QCOMPARE(TreeNodeId(tree->currentItem()), 9);
    QVERIFY(part<QWidget>("POrderRight")->isVisibleTo(FOrderOption));
    QCOMPARE(FOrderOption->FDSOrder->asInt(QStringLiteral("ID")), 9);
    part<QPushButton>("BCancel")->click();
}

// Check out, add a coloured value with a described picture to the state, give the reader's group the right
// to set it, remove the delivery, check in: the server holds the value with its picture and right and
// nothing of the delivery (values, rights, their rights); the order window's next reference download lists
// the new value.
void TestOrderOption::checkInReachesTheOrderWindows()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    // The reader's group may set the courier delivery.
    QVERIFY(server.query("INSERT INTO order_opt_right (id, value_id, group_id) VALUES (50, 7, 3)") !=
            QStringList{"<query failed>"});
    ProgramFixture f;
    QVERIFY(openOptions(f, server));
    QCOMPARE(lockHolder(server), QStringLiteral("1"));
    QCOMPARE(programRows("SELECT VALUE_ID, GROUP_ID FROM ORDER_OPT_RIGHT"), QStringList{"7|3"});

    part<QTabWidget>("PCMain")->setCurrentWidget(part<QWidget>("TSOption"));
    QVERIFY(FOrderOption->FDSOption->locate(QStringLiteral("ID"), {1}));
    QTemporaryDir sources;
    const QString picture = sources.filePath(QStringLiteral("box.png"));
    QImage image(16, 12, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QVERIFY(image.save(picture));
    QString stored;
    QString filesWindow;
    // The value dialog: the files window on the new value's files, a picture added there, the description
    // showing it, a colour, a sum and the operation.
    pushDialogAnswer([&](QDialog *d) {
        pushDialogAnswer([&](QDialog *files) {
            auto *control = static_cast<TFFilesControl *>(files);
            filesWindow =
                QStringLiteral("%1 %2 %3").arg(control->FilesTable).arg(control->ElementId).arg(control->UserId);
            const AddedFile added = AddFileRecord(*DMMain->QAutoCommit, MainServices::instance()->shopFolder(),
                                                  {.sourceFile = picture,
                                                   .table = control->FilesTable,
                                                   .userId = control->UserId,
                                                   .elemId = control->ElementId,
                                                   .kindKey = QStringLiteral("kDescr")});
            stored = added.ok() ? added.path : QString();
            return int(QDialog::Accepted);
        });
        d->findChild<QPushButton *>(QStringLiteral("BBFilesControl"))->click();
        const QList<QPair<QString, QString>> edits = {
            {"DBEName", "Ждёт оплаты"},
            {"DBEColorSet", "#FFE0E0"},
            {"DBEDescr", QStringLiteral("<p><img src=\"%1\"> Счёт отправлен</p>").arg(stored)}};
        for (const auto &[name, text] : edits)
            d->findChild<DBEdit *>(name)->setValueText(text);
        auto *sum = d->findChild<QLineEdit *>(QStringLiteral("DBEModifySum"));
        sum->setFocus();
        sum->selectAll();
        // Typed as the program's language writes it (a comma in Russian).
        QTest::keyClicks(sum, QStringLiteral("2") + QLocale().decimalPoint() + QStringLiteral("5"));
        auto *oper = d->findChild<DBComboBox *>(QStringLiteral("DBCBOperNum"));
        oper->setCurrentIndex(2);
        oper->writeValue();
        return int(QDialog::Accepted);
    });
    action("AOptValueAdd")->trigger();
    FbDataSet *values = FOrderOption->FDSOptionValue;
    const int added = values->asInt(QStringLiteral("ID"));
    QVERIFY(added > 8);
    QCOMPARE(filesWindow, QStringLiteral("files_order_option_value %1 %2").arg(added).arg(FOrderOption->userId()));
    QVERIFY(!stored.isEmpty());
    QCOMPARE(programRows(QStringLiteral("SELECT NAME, COLOR_SET, OPER_NUM, OPTION_ID FROM ORDER_OPTION_VALUE "
                                        "WHERE ID = %1")
                             .arg(added)),
             QStringList{"Ждёт оплаты|#FFE0E0|2|1"});

    // The reader's group may set the new value.
    part<QTabWidget>("PCMain")->setCurrentWidget(part<QWidget>("TSOptionRight"));
    part<QTreeWidget>("TVOrder")->setCurrentItem(rightsNode(1, added));
    QVERIFY(clickValue("DBOrderOptGroup", "GROUP_ID", 3));

    // The delivery goes; its values and their rights stay here until the set is sent.
    part<QTabWidget>("PCMain")->setCurrentWidget(part<QWidget>("TSOption"));
    QVERIFY(FOrderOption->FDSOption->locate(QStringLiteral("ID"), {2}));
    pushBoxAnswer(IdYes);
    key("DBOption", Qt::Key_Delete);
    QCOMPARE(shownKeys(), QStringList{"SureDelOrderOption"});
    QCOMPARE(programRows("SELECT COUNT(*) FROM ORDER_OPTION_VALUE WHERE OPTION_ID = 2"), QStringList{"3"});

    part<QPushButton>("BSent")->click();
    QVERIFY(QTest::qWaitFor([] { return !FOrderOption->isVisible(); }, 15000));
    QCOMPARE(lockHolder(server), QString());
    QCOMPARE(server.query("SELECT id FROM order_option ORDER BY id"), QStringList{"1"});
    QCOMPARE(server.query("SELECT COUNT(*) FROM order_option_value WHERE option_id = 2"), QStringList{"0"});
    QCOMPARE(server.query("SELECT COUNT(*) FROM order_right WHERE option_id = 2"), QStringList{"0"});
    QCOMPARE(server.query("SELECT COUNT(*) FROM order_opt_right WHERE value_id IN (6, 7, 8)"), QStringList{"0"});
    QCOMPARE(server.query(QStringLiteral("SELECT name, color_set, oper_num, modify_sum FROM order_option_value "
                                         "WHERE id = %1")
                              .arg(added)),
             QStringList{"Ждёт оплаты|#FFE0E0|2|2.5"});
    QVERIFY(server.query(QStringLiteral("SELECT descr FROM order_option_value WHERE id = %1").arg(added))
                .value(0)
                .contains(stored));
    QCOMPARE(server.query(QStringLiteral("SELECT group_id FROM order_opt_right WHERE value_id = %1").arg(added)),
             QStringList{"3"});
    QCOMPARE(server.query(QStringLiteral("SELECT elem_id, kind_key FROM files_order_option_value")),
             QStringList{QStringLiteral("%1|kDescr").arg(added)});
    QFile copy(server.dataFolder() + QLatin1Char('/') + stored);
    QVERIFY2(copy.exists(), qPrintable(copy.fileName()));

    // The order window's reference download brings the value where its option lists are.
    f.main()->action(QStringLiteral("AOrderManager"))->trigger();
    QVERIFY(QTest::qWaitFor([] { return FOrderManager && FOrderManager->FDSOptionList->isActive(); }, 15000));
    QVERIFY(FOrderManager->AOrderRelativeRefreshExecute());
    QCOMPARE(programRows(QStringLiteral("SELECT NAME, COLOR_SET FROM CUT_ORDER_OPTION_VALUE WHERE ID = %1").arg(added)),
             QStringList{"Ждёт оплаты|#FFE0E0"});
    QCOMPARE(programRows("SELECT COUNT(*) FROM CUT_ORDER_OPTION_VALUE WHERE OPTION_ID = 2"), QStringList{"0"});
    FbDataSet *names = FOrderManager->FDSOptionName;
    names->setParam(QStringLiteral("OPTION_ID"), 1);
    QVERIFY(names->close() && names->open());
    QVERIFY(names->locate(QStringLiteral("ID"), {added}));
    QCOMPARE(names->asString(QStringLiteral("NAME")), QStringLiteral("Ждёт оплаты"));
}

// The manager holds the set: the question names him and the window opens read-only; the reader opens it
// read-only without a question and cannot take the lock past the window.
void TestOrderOption::anotherUserOrTheReaderGetsItReadOnly()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    {
        OtherClient manager(server, ShopServer::cyrillicLogin(), ShopServer::cyrillicPassword());
        QCOMPARE(manager.send(QStringLiteral("sc_table.php"), QStringLiteral("WANT_GET_TABLES"),
                              QStringLiteral("get_command=GET_ORDER_OPTION&put_command=PUT_ORDER_OPTION")),
                 QString());
        QCOMPARE(lockHolder(server), QStringLiteral("2"));
        ProgramFixture f;
        pushBoxAnswer(IdYes);
        QVERIFY(openOptions(f, server));
        QCOMPARE(shownKeys(), QStringList{"TablesBusy"});
        QVERIFY(shownBoxes().at(0).text.contains(QStringLiteral("Менеджер магазина")));
        QVERIFY(!FOrderOption->editable());
        QCOMPARE(FOrderOption->FDSOption->recordCount(), 2);
        part<QPushButton>("BCancel")->click();
        QVERIFY(!FOrderOption->isVisible());
        QCOMPARE(lockHolder(server), QStringLiteral("2"));
        delete FOrderOption;
        FOrderOption = nullptr;
    }
    clearShown();
    ProgramFixture f;
    QVERIFY(openOptions(f, server, QStringLiteral("reader"), QStringLiteral("reader")));
    QVERIFY(shownKeys().isEmpty());
    QVERIFY(!FOrderOption->editable());
    QCOMPARE(FOrderOption->FDSOptionValue->recordCount(), 5);
    OtherClient reader(server, QStringLiteral("reader"), QStringLiteral("reader"));
    QCOMPARE(reader.send(QStringLiteral("sc_table.php"), QStringLiteral("LOCK_TABLES"),
                         QStringLiteral("for_command=PUT_ORDER_OPTION")),
             QStringLiteral("AccessDenied"));
    part<QPushButton>("BCancel")->click();
}

QTEST_MAIN(TestOrderOption)
#include "tst_orderoption.moc"
