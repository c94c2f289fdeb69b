// Prices computed in the price manager, in the program against the stand-in server: the price relations at
// every post of a goods row, formulas applied to selected rows and kept in "PriceAutoCalc.xml", the group
// setup, and the parameter values in the grid's columns and in the parameters window, each sent and read
// back on the server.

#include "PriceManagerFixture.h"
#include "ProgramFixture.h"
#include "ShopServer.h"
#include "TestSupport.h"

#include "app/TFMain.h"
#include "platform/db/FbDataSet.h"
#include "platform/db/FbQuery.h"
#include "platform/ui/DBComboBox.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBGridColumn.h"
#include "platform/ui/DBLookupComboBox.h"
#include "platform/ui/DBNumberEdit.h"
#include "platform/ui/ModalLayer.h"
#include "prices/manager/TFPriceManagerParam.h"
#include "prices/manager/TFPriceManagerSetup.h"
#include "shell/GridRoutines.h"
#include "shell/MainServices.h"
#include "shell/Money.h"
#include "shell/TDMMain.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace ModalLayer;
using namespace pricetest;

namespace {

// The goods of "Чай чёрный" (topic 4): 3 of the goods import, 14 type 1 at 30 %, 15 type 2 at 35 %, 16 type 3 at 12 % over the
// retail price, 17 type 1 with the second and third prices at +10 % and -5 %, 18 with the second price at
// -10 %, 19 and 20 without relations. 14 has values of both demo parameters, 19 and 20 have none.
constexpr qint64 kTopic = 4;

// An amount of the working copy as four decimals; "inexact" when the stored double is not the one nearest
// to those four decimals, "NULL" for none.
QString amount(qint64 goods, const char *field, const char *table = "PRICE_STORE", const char *key = "ID")
{
    FbQuery *q = DMMain->QSelect;
    q->setSql(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = %4").arg(QLatin1String(field), QLatin1String(table),
                                                                      QLatin1String(key), QString::number(goods)));
    QString text = QStringLiteral("no row");
    if (q->exec() && !q->eof()) {
        const QVariant v = q->value(0);
        const Money m = Money::fromDouble(v.toDouble());
        text = v.isNull() ? QStringLiteral("NULL") : (m.toDouble() == v.toDouble() ? m.toWire() : QStringLiteral("inexact"));
    }
    q->close();
    return text;
}

// Edits of goods rows as "FIELD=value FIELD=value | FIELD=value": the fields of one part set in one edit
// and posted, "," as the decimal mark of amounts.
bool editSteps(qint64 goods, const QString &steps)
{
    for (const QString &step : steps.split(QLatin1Char('|'))) {
        const int r = rowOf(goods);
        if (r < 0 || !store()->setCurrentRow(r) || !store()->edit())
            return false;
        for (const QString &pair : step.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString field = pair.section(QLatin1Char('='), 0, 0);
            const QString value = pair.section(QLatin1Char('='), 1);
            Money m;
            const QVariant v = Money::parse(value, &m, QLatin1Char(',')) ? QVariant(m.toDouble()) : QVariant(value);
            if (!store()->setValue(field, v))
                return false;
        }
        if (!store()->post())
            return false;
    }
    return true;
}

void goTo(qint64 goods, const char *column)
{
    const int r = rowOf(goods);
    store()->setCurrentRow(r);
    QTableView *view = grid()->view();
    view->setCurrentIndex(view->model()->index(r, GridColumnIndex(grid(), QLatin1String(column))));
}

void applyFromPanel(const QString &formula)
{
    action("AAutoCalcAdd")->trigger();
    part<QLineEdit>("DBEFormula")->setText(formula);
    part<QPushButton>("BAutoCalcGo")->click();
}

void saveFromPanel(const QString &comment, const QString &formula)
{
    action("AAutoCalcAdd")->trigger();
    part<QLineEdit>("DBEComment")->setText(comment);
    part<QLineEdit>("DBEFormula")->setText(formula);
    part<QPushButton>("BAutoCalcAdd")->click();
}

QStringList menuTexts(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *a : menu->actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return texts;
}

QString formulaFile()
{
    return MainServices::instance()->shopFolder() + QStringLiteral("PriceAutoCalc.xml");
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The window closed (its unsent rows given up) and shown again, loaded; the work given runs meanwhile.
bool reopen(ProgramFixture &f, const std::function<void()> &whileClosed = {})
{
    if (local(QStringLiteral("SELECT COUNT(*) FROM PRICE_STORE WHERE WAS_UPDATE = 1")).value(0) != QLatin1String("0"))
        pushBoxAnswer(IdYes);
    FPriceManager->close();
    if (FPriceManager->isVisible())
        return false;
    if (whileClosed)
        whileClosed();
    QSignalSpy loaded(FPriceManager, &TFPriceManager::firstLoadDone);
    f.main()->action(QStringLiteral("APriceManager"))->trigger();
    return loaded.wait(30000) && FPriceManager->isVisible();
}

template<typename T> T *setupPart(const char *name)
{
    return FPriceManagerSetup->findChild<T *>(QLatin1String(name));
}

DBComboBox *chooser(const char *name)
{
    return setupPart<DBComboBox>(name);
}

// The entry of a chooser that stores the key.
void choose(const char *name, const QString &key)
{
    DBComboBox *c = chooser(name);
    const int at = int(c->keyItems().indexOf(key));
    c->setCurrentIndex(at);
}

QString paramRows(qint64 goods)
{
    return local(QStringLiteral("SELECT PARAM_ID, VALUE_NAME, VALUE_SUM, IIF(BASE_ID IS NULL, 1, 0), WAS_UPDATE, WILL_DELETE "
                                "FROM PRICE_STORE_PARAM WHERE STORE_ID = %1 ORDER BY PARAM_ID, ID")
                     .arg(goods))
        .join(QLatin1Char(','));
}

void chooseParam(qint64 id)
{
    auto *list = part<DBLookupComboBox>("DBLBParamList");
    list->setKeyValue(id);
    FPriceManager->DBLBParamListChange();
}

} // namespace

class TestPriceFormulas : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void relations();
    void formulasOnSelectedRows();
    void formulasKeptInTheirFile();
    void anUnreadableOrLongFileIsKept();
    void groupSetup();
    void parameterValues();
};

void TestPriceFormulas::cleanup()
{
    delete FPriceManager;
    FPriceManager = nullptr;
    clearAnswers();
    clearShown();
}

// The cases of the relations, each on the server's goods as the demo has them (fetched again, the local
// rows given up, before each).
void TestPriceFormulas::relations()
{
    struct Case
    {
        const char *name;
        qint64 goods;
        const char *steps;
        const char *expected;
    };
    const Case cases[] = {
        {"type 1: the price moves the purchase price", 14, "RELATE_PROC=20 PRICE=100 | PRICE=150",
         "PRICE=150 PPRICE=120 RELATE_PROC=20"},
        {"type 1: the purchase price moves the percent", 14, "RELATE_PROC=20 PRICE=100 | PRICE=150 | PPRICE=90",
         "PRICE=150 PPRICE=90 RELATE_PROC=40"},
        {"type 2: the percent moves the price", 15, "PPRICE=80 | RELATE_PROC=25", "PRICE=100 PPRICE=80 RELATE_PROC=25"},
        {"type 2: the price moves the percent", 15, "PPRICE=80 | RELATE_PROC=25 | PRICE=120",
         "PRICE=120 PPRICE=80 RELATE_PROC=50"},
        {"type 3: the retail price moves the price", 16, "RPRICE=300", "PRICE=336 RPRICE=300 PPRICE=180 RELATE_PROC=12"},
        {"type 3: the price moves the percent", 16, "PRICE=350", "PRICE=350 RPRICE=250 RELATE_PROC=40"},
        {"second and third prices follow the price", 17, "PRICE=100", "PRICE=100 PPRICE=70 PRICE2=110 PRICE3=95"},
        {"another field: the percent again, the prices after it", 17, "PRICE2=1 PRICE3=2 NAME=Другое",
         "PRICE=290 PPRICE=203 RELATE_PROC=30 PRICE2=319 PRICE3=275.5"},
        {"a zero price stops the relations: nothing after them is worked out", 17, "PRICE=0 | PRICE2=55 NAME=Другое",
         "PRICE=0 PPRICE=0 RELATE_PROC=30 PRICE2=55 PRICE3=0"},
        {"no percent of the second price: it stays as set", 19, "PRICE2=77 PRICE=100",
         "PRICE=100 PRICE2=77 RELATE_PROC=0"},
        {"rounded once, a tie to the even ten-thousandth", 15, "PPRICE=0,0003 RELATE_PROC=50",
         "PRICE=0.0004 PPRICE=0.0003"},
        {"the other neighbour of a tie", 15, "PPRICE=0,0001 RELATE_PROC=50", "PRICE=0.0002"},
        {"rounded to four decimals", 15, "PPRICE=33,3333 RELATE_PROC=10", "PRICE=36.6666 PPRICE=33.3333"},
    };
    ProgramFixture f;
    ShopServer server;
    QVERIFY(openWindow(f, server));
    for (const Case &c : cases) {
        if (one(QStringLiteral("SELECT COUNT(*) FROM PRICE_STORE WHERE WAS_UPDATE = 1")) != QLatin1String("0"))
            pushBoxAnswer(IdNo);
        fetch(kTopic);
        QVERIFY2(one(QStringLiteral("SELECT COUNT(*) FROM PRICE_STORE WHERE WAS_UPDATE = 1")) == QLatin1String("0"),
                 c.name);
        QVERIFY2(editSteps(c.goods, QString::fromUtf8(c.steps)), c.name);
        for (const QString &pair : QString::fromUtf8(c.expected).split(QLatin1Char(' '))) {
            const QByteArray field = pair.section(QLatin1Char('='), 0, 0).toLatin1();
            const QString found = QString::fromLatin1(field) + QLatin1Char('=') + amount(c.goods, field.constData());
            QVERIFY2(found == pair, qPrintable(QStringLiteral("%1: %2, not %3").arg(QString::fromUtf8(c.name), found, pair)));
        }
        QCOMPARE(one(QStringLiteral("SELECT WAS_UPDATE FROM PRICE_STORE WHERE ID = %1").arg(c.goods)),
                 QStringLiteral("1"));
    }
    // What the save sends reads back the same on the server.
    clearShown();
    part<QPushButton>("BSave")->click();
    QVERIFY(shownKeys().isEmpty());
    QCOMPARE(server.query(QStringLiteral("SELECT price, pprice FROM store WHERE id = 15")), QStringList{"36.6666|33.3333"});
}

void TestPriceFormulas::formulasOnSelectedRows()
{
    ProgramFixture f;
    ShopServer server;
    QVERIFY(openWindow(f, server));
    fetch(kTopic);
    QCOMPARE(shownGoods(), (QStringList{"3", "14", "15", "16", "17", "18", "19", "20"}));

    // The price of three selected rows times 1,1; the relation of each row follows.
    selectGoods({14, 18, 19});
    goTo(20, "PRICE");
    applyFromPanel(QStringLiteral("[PRICE]*1,1"));
    QVERIFY(shownKeys().isEmpty());
    QCOMPARE(amount(14, "PRICE"), QStringLiteral("286"));
    QCOMPARE(amount(14, "PPRICE"), QStringLiteral("200.2"));
    QCOMPARE(amount(18, "PRICE"), QStringLiteral("330"));
    QCOMPARE(amount(18, "PRICE2"), QStringLiteral("297"));
    QCOMPARE(amount(19, "PRICE"), QStringLiteral("341"));
    QCOMPARE(amount(20, "PRICE"), QStringLiteral("320"));
    QCOMPARE(grid()->selectedCount(), 0);
    QVERIFY(!part<QWidget>("PProgress")->isVisible());

    // A text field takes the text itself, from the formula menu of a column's edit button.
    selectGoods({15, 16});
    goTo(15, "CODE_MADE");
    saveFromPanel(QStringLiteral("Код по названию"), QStringLiteral("[NAME] [meas]"));
    QCOMPARE(menuTexts(FPriceManager->PMAutoCalc).first(), QStringLiteral("Код по названию [[NAME] [meas]]"));
    FPriceManager->PMAutoCalc->actions().first()->trigger();
    QCOMPARE(one(QStringLiteral("SELECT CODE_MADE FROM PRICE_STORE WHERE ID = 16")), QStringLiteral("Чай чёрный №3 уп."));
    QCOMPARE(one(QStringLiteral("SELECT CODE_MADE FROM PRICE_STORE WHERE ID = 17")), QStringLiteral("M-17"));

    // A row the formula does not work out on keeps its value and is named after the run.
    QVERIFY(editSteps(19, QStringLiteral("HOW=0")));
    const QString before = amount(19, "PRICE");
    selectGoods({17, 19, 20});
    goTo(20, "PRICE");
    pushBoxAnswer(IdOk);
    applyFromPanel(QStringLiteral("[PRICE]/[HOW]"));
    QCOMPARE(shownKeys(), QStringList{QStringLiteral("FormulaRowsSkipped")});
    QVERIFY2(shownBoxes().constLast().text.contains(QStringLiteral("Чай чёрный №6 (19)")),
             qPrintable(shownBoxes().constLast().text));
    QCOMPARE(amount(19, "PRICE"), before);
    QCOMPARE(amount(17, "PRICE"), QStringLiteral("36.25"));
    QCOMPARE(amount(20, "PRICE"), QStringLiteral("29.0909"));

    // A formula that fails on the current row is refused before anything is written; saved neither.
    clearShown();
    selectGoods({14, 15});
    goTo(19, "PRICE");
    pushBoxAnswer(IdOk);
    applyFromPanel(QStringLiteral("[PRICE]/[HOW]"));
    QCOMPARE(shownKeys(), QStringList{QStringLiteral("FormulaError")});
    QCOMPARE(amount(14, "PRICE"), QStringLiteral("286"));
    const int menu = int(FPriceManager->PMAutoCalc->actions().size());
    pushBoxAnswer(IdOk);
    part<QPushButton>("BAutoCalcAdd")->click();
    QCOMPARE(int(FPriceManager->PMAutoCalc->actions().size()), menu);

    // The changed goods reach the server.
    clearShown();
    part<QPushButton>("BSave")->click();
    QVERIFY(shownKeys().isEmpty());
    QCOMPARE(server.query(QStringLiteral("SELECT price, pprice FROM store WHERE id = 14")), QStringList{"286|200.2"});
    QCOMPARE(server.query(QStringLiteral("SELECT code_made FROM store WHERE id = 15")), QStringList{"Чай чёрный №2 уп."});
}

void TestPriceFormulas::formulasKeptInTheirFile()
{
    ProgramFixture f;
    ShopServer server;
    QVERIFY(openWindow(f, server));
    fetch(kTopic);
    goTo(14, "PRICE");
    saveFromPanel(QStringLiteral("Наценка"), QStringLiteral("[PPRICE]*1,5"));
    saveFromPanel(QString(), QStringLiteral("[PRICE]-10"));
    saveFromPanel(QStringLiteral("Округление"), QStringLiteral("[PRICE]*2"));
    QVERIFY(!part<QWidget>("GBAutoCalc")->isVisible());
    const QStringList three = {"Наценка [[PPRICE]*1,5]", " [[PRICE]-10]", "Округление [[PRICE]*2]"};
    const QStringList fixed = {"-", action("AAutoCalcAdd")->text(), action("AAutoCalcDel")->text()};
    QCOMPARE(menuTexts(FPriceManager->PMAutoCalc), three + fixed);
    QCOMPARE(menuTexts(FPriceManager->PMAutoCalcDel), three);
    // The column's edit button drops the same menu.
    DBGridColumn *price = grid()->column(GridColumnIndex(grid(), QStringLiteral("PRICE")));
    QCOMPARE(price->editButtonMenu(0), FPriceManager->PMAutoCalc);

    FPriceManager->PMAutoCalcDel->actions().first()->trigger();
    QCOMPARE(FPriceManager->AutoCalcCount(), 2);
    QVERIFY(reopen(f));
    const QByteArray file = fileBytes(formulaFile());
    QVERIFY2(file.contains("<DIRERADORA Version=\"Korvan Shop v"), file.constData());
    QVERIFY(file.indexOf("Formula=\"[PRICE]-10\" Comment=\"\"") < file.indexOf("Formula=\"[PRICE]*2\""));
    QVERIFY(!file.contains("[PPRICE]*1,5"));
    QCOMPARE(menuTexts(FPriceManager->PMAutoCalcDel), (QStringList{" [[PRICE]-10]", "Округление [[PRICE]*2]"}));

    // The first saved formula after the reload is the one that is applied.
    fetch(kTopic);
    selectGoods({19});
    goTo(19, "PRICE");
    FPriceManager->PMAutoCalc->actions().first()->trigger();
    QCOMPARE(amount(19, "PRICE"), QStringLiteral("300"));
}

void TestPriceFormulas::anUnreadableOrLongFileIsKept()
{
    ProgramFixture f;
    ShopServer server;
    QVERIFY(openWindow(f, server));
    const auto write = [](const QByteArray &bytes) {
        QFile file(formulaFile());
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    };
    const QByteArray broken = "<DIRERADORA><Item Formula=\"[PRICE]*3\" Comment=\"сломан\"></DIRERADORA";
    QVERIFY(reopen(f, [&] { write(broken); }));
    QCOMPARE(FPriceManager->AutoCalcCount(), 0);
    const QStringList aside = QDir(MainServices::instance()->shopFolder())
                                  .entryList({QStringLiteral("PriceAutoCalc.xml.bad-*")}, QDir::Files);
    QCOMPARE(aside.size(), 1);
    QCOMPARE(fileBytes(MainServices::instance()->shopFolder() + aside.first()), broken);
    saveFromPanel(QStringLiteral("Новая"), QStringLiteral("[PRICE]+1"));
    QVERIFY(reopen(f));
    QCOMPARE(FPriceManager->AutoCalcCount(), 1);
    QCOMPARE(fileBytes(MainServices::instance()->shopFolder() + aside.first()), broken);

    // A file of more formulas than the window keeps: 201 in the menus, the rest written back after them.
    QByteArray many = "<?xml version=\"1.0\"?><DIRERADORA Version=\"x\">";
    for (int i = 1; i <= 205; ++i)
        many += "<Item Formula=\"[PRICE]+" + QByteArray::number(i) + "\" Comment=\"" + QByteArray::number(i) + "\"/>";
    many += "</DIRERADORA>";
    QVERIFY(reopen(f, [&] { write(many); }));
    QCOMPARE(FPriceManager->AutoCalcCount(), 201);
    QCOMPARE(FPriceManager->AutoCalc(201).formula, QStringLiteral("[PRICE]+201"));
    clearShown();
    pushBoxAnswer(IdOk);
    saveFromPanel(QStringLiteral("Лишняя"), QStringLiteral("[PRICE]+1000"));
    QCOMPARE(shownKeys(), QStringList{QStringLiteral("FormulaLimit")});
    QCOMPARE(FPriceManager->AutoCalcCount(), 201);
    QVERIFY(reopen(f));
    const QByteArray written = fileBytes(formulaFile());
    QCOMPARE(written.count("<Item "), 205);
    QVERIFY(written.contains("Formula=\"[PRICE]+205\""));
    QVERIFY(!written.contains("[PRICE]+1000"));
}

void TestPriceFormulas::groupSetup()
{
    ProgramFixture f;
    ShopServer server;
    QVERIFY(openWindow(f, server));
    fetch(kTopic);
    action("AGroupSetup")->trigger();
    QVERIFY(FPriceManagerSetup && FPriceManagerSetup->isVisible());
    QVERIFY(action("AGroupSetup")->isChecked());
    QCOMPARE(chooser("DBCBProviderID")->items().mid(0, 2), (QStringList{"(не менять)", QString()}));
    const QStringList cut = testsupport::cutTexts(FPriceManagerSetup);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
    const auto accept = [] { setupPart<QPushButton>("BAccept")->click(); };
    const auto providers = [] {
        return local(QStringLiteral("SELECT COALESCE(PROVIDER_ID, 0) FROM PRICE_STORE ORDER BY ID")).join(QLatin1Char(','));
    };
    QCOMPARE(providers(), QStringLiteral("1,1,1,1,1,1,1,1"));

    // One row selected and the question answered No: that row only.
    selectGoods({19});
    choose("DBCBProviderID", QStringLiteral("2"));
    QVERIFY(setupPart<QWidget>("LProvider")->font().bold());
    pushBoxAnswer(IdNo);
    accept();
    QCOMPARE(shownKeys(), QStringList{QStringLiteral("SureAllStore")});
    QCOMPARE(providers(), QStringLiteral("1,1,1,1,1,1,2,1"));
    // Every choice is back at no change.
    for (DBComboBox *c : FPriceManagerSetup->findChildren<DBComboBox *>()) {
        if (c->objectName() != QLatin1String("DBCBParamDo"))
            QCOMPARE(c->currentIndex(), 0);
    }
    QVERIFY(!setupPart<QWidget>("LProvider")->font().bold());

    // Yes: every row; the provider's second entry clears it.
    clearShown();
    selectGoods({19});
    chooser("DBCBProviderID")->setCurrentIndex(1);
    pushBoxAnswer(IdYes);
    accept();
    QCOMPARE(providers(), QStringLiteral("0,0,0,0,0,0,0,0"));

    // Index 0 leaves the provider; a brand, the state and the field PRICE by formula on relation type 1,
    // whose purchase price follows at the post.
    clearShown();
    selectGoods({14, 20});
    choose("DBCBBrandID", QStringLiteral("3"));
    choose("DBCBStateKey", QStringLiteral("kSale"));
    choose("DBCBFieldType", QStringLiteral("PRICE"));
    QVERIFY(chooser("DBCBFieldType")->font().bold());
    setupPart<QLineEdit>("DBEFormula")->setText(QStringLiteral("[PPRICE]*1,3"));
    accept();
    QVERIFY(shownKeys().isEmpty());
    QCOMPARE(providers(), QStringLiteral("0,0,0,0,0,0,0,0"));
    QCOMPARE(local(QStringLiteral("SELECT ID, BRAND_ID, STATE_KEY FROM PRICE_STORE WHERE BRAND_ID = 3 ORDER BY ID")),
             (QStringList{"14|3|kSale", "20|3|kSale"}));
    QCOMPARE(amount(14, "PRICE"), QStringLiteral("236.6"));
    QCOMPARE(amount(14, "PPRICE"), QStringLiteral("165.62"));
    QCOMPARE(amount(20, "PRICE"), QStringLiteral("291.2"));

    // A formula that does not work out on a row leaves that row as it was, its other choices too, and names it.
    QVERIFY(editSteps(20, QStringLiteral("HOW=0")));
    QVERIFY(editSteps(14, QStringLiteral("HOW=4")));
    clearShown();
    selectGoods({14, 20});
    choose("DBCBBrandID", QStringLiteral("1"));
    choose("DBCBFieldType", QStringLiteral("PRICE"));
    setupPart<QLineEdit>("DBEFormula")->setText(QStringLiteral("[PRICE]/[HOW]"));
    pushBoxAnswer(IdOk);
    accept();
    QCOMPARE(shownKeys(), QStringList{QStringLiteral("FormulaRowsSkipped")});
    QVERIFY2(shownBoxes().constLast().text.contains(QStringLiteral("(20)")), qPrintable(shownBoxes().constLast().text));
    QCOMPARE(amount(14, "PRICE"), QStringLiteral("59.15"));
    QCOMPARE(amount(14, "PPRICE"), QStringLiteral("41.405"));
    QCOMPARE(local(QStringLiteral("SELECT ID, BRAND_ID FROM PRICE_STORE WHERE ID IN (14, 20) ORDER BY ID")),
             (QStringList{"14|1", "20|3"}));
    QCOMPARE(amount(20, "PRICE"), QStringLiteral("291.2"));
    QVERIFY(editSteps(14, QStringLiteral("BRAND_ID=3")));

    // Parameter values: "set" updates the value goods 14 has and makes one for goods 19; "add" makes
    // another; "update" makes none where there is none; "delete" marks a value the server has and drops one
    // that was never sent.
    const auto paramStep = [&](const QList<qint64> &goods, qint64 param, int action, const QString &name,
                               double sum) {
        selectGoods(goods);
        choose("DBCBParamType", QString::number(param));
        chooser("DBCBParamDo")->setCurrentIndex(action);
        setupPart<QLineEdit>("DBEParamValueName")->setText(name);
        setupPart<DBNumberEdit>("DBNEParamValueSum")->setValue(sum);
        if (goods.size() == 1)
            pushBoxAnswer(IdNo);
        accept();
    };
    QCOMPARE(paramRows(14), QStringLiteral("1|100 г|100|0|0|0,2|Индия|NULL|0|0|0"));
    QCOMPARE(paramRows(19), QString());
    paramStep({14, 19}, 1, 0, QStringLiteral("200 г"), 200);
    QCOMPARE(paramRows(14), QStringLiteral("1|200 г|200|0|1|0,2|Индия|NULL|0|0|0"));
    QCOMPARE(paramRows(19), QStringLiteral("1|200 г|200|1|0|0"));
    QCOMPARE(one(QStringLiteral("SELECT COUNT(*) FROM PRICE_STORE_PARAM WHERE STORE_ID = 19 AND ID = POS")),
             QStringLiteral("1"));
    paramStep({19}, 2, 1, QStringLiteral("Китай"), 0);
    QCOMPARE(paramRows(19), QStringLiteral("1|200 г|200|1|0|0,2|Китай|0|1|0|0"));
    paramStep({20}, 1, 2, QStringLiteral("1 кг"), 1000);
    QCOMPARE(paramRows(20), QString());
    QVERIFY(!setupPart<QWidget>("DBEParamValueName")->isEnabled());
    choose("DBCBParamType", QStringLiteral("2"));
    chooser("DBCBParamDo")->setCurrentIndex(3);
    QVERIFY(chooser("DBCBParamDo")->isEnabled() && !setupPart<QWidget>("DBEParamValueName")->isEnabled());
    paramStep({14, 19}, 2, 3, QString(), 0);
    QCOMPARE(paramRows(14), QStringLiteral("1|200 г|200|0|1|0,2|Индия|NULL|0|0|1"));
    QCOMPARE(paramRows(19), QStringLiteral("1|200 г|200|1|0|0"));

    // The dialog closes only through the check button.
    FPriceManagerSetup->close();
    QVERIFY(!FPriceManagerSetup->isVisible() && !action("AGroupSetup")->isChecked());

    // The next save sends the goods and their values.
    clearShown();
    part<QPushButton>("BSave")->click();
    QVERIFY(shownKeys().isEmpty());
    QCOMPARE(server.query(QStringLiteral("SELECT id, COALESCE(provider_id, 0), brand_id, state_key, price, pprice "
                                         "FROM store WHERE id IN (14, 19) ORDER BY id")),
             (QStringList{"14|0|3|kSale|59.15|41.405", "19|0|1|kDefault|310|217"}));
    QCOMPARE(server.query(QStringLiteral("SELECT store_id, param_id, value_name, value_sum FROM store_param WHERE "
                                         "store_id IN (14, 19) ORDER BY store_id, param_id")),
             (QStringList{"14|1|200 г|200", "19|1|200 г|200"}));
    QCOMPARE(one(QStringLiteral("SELECT COUNT(*) FROM PRICE_STORE_PARAM WHERE BASE_ID IS NULL OR WAS_UPDATE > 0 OR "
                                "WILL_DELETE > 0")),
             QStringLiteral("0"));
}

void TestPriceFormulas::parameterValues()
{
    ProgramFixture f;
    ShopServer server;
    // Goods 19 also lies in topic 3: all goods shows it on two lines.
    QVERIFY(openWindow(f, server, {QStringLiteral("INSERT INTO topic_store (id, topic_id, store_id, pos) "
                                                  "VALUES (9000, 3, 19, 100)")}));
    fetch(kTopic);
    DBGrid *g = grid();
    const auto column = [g](const char *field) { return g->column(GridColumnIndex(g, QLatin1String(field))); };

    // Without a parameter the columns are hidden and what reaches them changes nothing.
    chooseParam(0);
    QVERIFY(!column("VALUE_NAME")->isVisible() && !column("VALUE_SUM")->isVisible());
    QVERIFY(g->writeCell(rowOf(19), GridColumnIndex(g, QStringLiteral("VALUE_NAME")), QStringLiteral("ничего")));
    QVERIFY(store()->post());
    QCOMPARE(paramRows(19), QString());

    // A sum entered where the goods item has no value of the parameter makes one; the name then updates it,
    // also when typed on the goods' other line, which was read before the value row was made.
    chooseParam(1);
    setMode(2);
    QVERIFY(rowOf(19, 3) >= 0 && rowOf(19, kTopic) >= 0);
    QVERIFY(column("VALUE_NAME")->isVisible() && column("VALUE_CURR_NAME")->isVisible());
    QVERIFY(g->writeCell(rowOf(19, kTopic), GridColumnIndex(g, QStringLiteral("VALUE_SUM")), 250.00004));
    QVERIFY(store()->post());
    QCOMPARE(paramRows(19), QStringLiteral("1|NULL|250|1|0|0"));
    QVERIFY(g->writeCell(rowOf(19, 3), GridColumnIndex(g, QStringLiteral("VALUE_NAME")), QStringLiteral("250 г")));
    QVERIFY(store()->post());
    QCOMPARE(paramRows(19), QStringLiteral("1|250 г|250|1|1|0"));
    QCOMPARE(store()->value(QStringLiteral("VALUE_NAME")).toString(), QStringLiteral("250 г"));
    QCOMPARE(one(QStringLiteral("SELECT WAS_UPDATE FROM PRICE_STORE WHERE ID = 19")), QStringLiteral("1"));

    // The parameters window lists the current goods row's values.
    store()->setCurrentRow(rowOf(14));
    action("AStoreParam")->trigger();
    QVERIFY(FPriceManagerParam && FPriceManagerParam->isVisible() && action("AStoreParam")->isChecked());
    FbDataSet *values = FPriceManagerParam->FDSStoreParam;
    values->followMaster();
    QCOMPARE(values->recordCount(), 2);
    QCOMPARE(values->asString(QStringLiteral("PARAM_NAME")), QStringLiteral("Вес упаковки"));
    const QStringList cut = testsupport::cutTexts(FPriceManagerParam);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));

    // A value the server has is only marked; the save deletes it there.
    QVERIFY(values->locate(QStringLiteral("PARAM_ID"), {2}));
    pushBoxAnswer(IdYes);
    FPriceManagerParam->findChild<QAction *>(QStringLiteral("AValueDel"))->trigger();
    QCOMPARE(shownKeys(), QStringList{QStringLiteral("SureDelValue")});
    QCOMPARE(paramRows(14), QStringLiteral("1|100 г|100|0|0|0,2|Индия|NULL|0|1|1"));

    // New values of goods 20 are numbered 1, 2, 3.
    store()->setCurrentRow(rowOf(20));
    values->followMaster();
    QCOMPARE(values->recordCount(), 0);
    QAction *add = FPriceManagerParam->findChild<QAction *>(QStringLiteral("AValueAdd"));
    for (const char *name : {"первое", "второе", "третье"}) {
        add->trigger();
        // The new row is the current one.
        QVERIFY(values->isNull(QStringLiteral("PARAM_ID")));
        QVERIFY(values->setValue(QStringLiteral("PARAM_ID"), 3));
        QVERIFY(values->setValue(QStringLiteral("VALUE_NAME"), QString::fromUtf8(name)));
        QVERIFY2(values->post(), name);
        values->followMaster();
    }
    QCOMPARE(local(QStringLiteral("SELECT POS, VALUE_NAME FROM PRICE_STORE_PARAM WHERE STORE_ID = 20 ORDER BY POS")),
             (QStringList{"1|первое", "2|второе", "3|третье"}));
    // A new value deleted goes at once.
    values->followMaster();
    QVERIFY(values->locate(QStringLiteral("POS"), {2}));
    pushBoxAnswer(IdYes);
    FPriceManagerParam->findChild<QAction *>(QStringLiteral("AValueDel"))->trigger();
    QCOMPARE(local(QStringLiteral("SELECT VALUE_NAME FROM PRICE_STORE_PARAM WHERE STORE_ID = 20 ORDER BY POS")),
             (QStringList{"первое", "третье"}));

    // Closed, the window only hides through the check button.
    FPriceManagerParam->close();
    QVERIFY(!FPriceManagerParam->isVisible() && !action("AStoreParam")->isChecked());

    clearShown();
    part<QPushButton>("BSave")->click();
    QVERIFY(shownKeys().isEmpty());
    QCOMPARE(server.query(QStringLiteral("SELECT store_id, param_id, value_name, value_sum, pos FROM store_param "
                                         "WHERE store_id IN (14, 19, 20) ORDER BY store_id, pos")),
             (QStringList{"14|1|100 г|100|1", "19|1|250 г|250|0", "20|3|первое|NULL|1", "20|3|третье|NULL|3"}));
}

QTEST_MAIN(TestPriceFormulas)
#include "tst_priceformulas.moc"
