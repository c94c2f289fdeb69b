/*
 * Checks the report layer from its stored text form through to pages, PDF files and dialogs, using
 * a temporary database of six orders that is rebuilt for each test function and data row. Much of
 * it starts from one grouped template: a test takes it as it stands or breaks one part of it, runs
 * it through the engine or the Report object, and compares the page texts, positions or error key
 * with values worked out by hand. The template, the table rows and the expected texts therefore
 * depend on one another and have to change together. Dialogs are played by functions queued before
 * the call that opens them, and what was shown is read back afterwards.
 */
#include "PdfTools.h"
#include "TestSupport.h"

#include "platform/db/FbQuery.h"
#include "platform/report/Report.h"
#include "platform/report/ReportDesigner.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportExpression.h"
#include "platform/report/ReportPages.h"
#include "platform/report/ReportPreview.h"
#include "platform/report/ReportStorage.h"
#include "platform/ui/ModalLayer.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QListWidget>
#include <QPrintDialog>
#include <QPrinter>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using namespace ModalLayer;

// Lets a whole template be a column of test data: addColumn and QFETCH find a type through Qt's
// meta-type system, and templateFaults_data stores a ReportTemplate in each row.
Q_DECLARE_METATYPE(ReportTemplate)

// The report layer: how templates are stored and read, their expressions, a run over a real database with
// bands, groups, totals and pages, what a template may not do, the PDF file, the preview and the designer.
class TestReport : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls init and cleanup around each test function, and around each data row of those
    // that have a _data partner, so a row that damages the table cannot affect the next.
    void init();
    void cleanup();
    void storageLines();
    void storageRefusesWhatIsNotBase64_data();
    void storageRefusesWhatIsNotBase64();
    void templateRoundTrip();
    void templateErrors_data();
    void templateErrors();
    void expressions_data();
    void expressions();
    void bandsGroupsTotalsAndPages();
    void variablesReachQueriesAsParameters();
    void onlySelectsRun_data();
    void onlySelectsRun();
    void templateFaults_data();
    void templateFaults();
    void pdfStreamsPagesToTheFile();
    void previewOutlinePrintAndExport();
    void designerEditsAndSaves();
    void emptyTemplateIsTheNewReport();

private:
    // Returns false when the script fails; init checks this, so no test body starts on a half-made
    // table.
    bool makeOrders();
    QString ordersRows();
    // Owned here and replaced by init. Engines and reports get a bare pointer into it, so they
    // must not outlive the test function that made them.
    std::unique_ptr<TempDatabase> m_db;
    // Unlike the database, this directory lives as long as the test object. Files written by
    // different tests share it and therefore need different names.
    QTemporaryDir m_dir;
};

namespace {

// Builds a text object at the top of its band. Distances are in millimetres and left counts from
// the page's left margin: with left 0 and a 5 mm margin the item ends up at 5.0 on the page.
ReportTextObject text(const QString &content, double left = 0, double width = 60, double height = 5)
{
    ReportTextObject o;
    o.text = content;
    o.rect = QRectF(left, 0, width, height);
    return o;
}

// The trailing arguments matter to some kinds of band and stay empty for the others: dataset for
// data bands, condition and outline for group headers.
ReportBand band(ReportBandKind kind, double height, QList<ReportTextObject> objects, const QString &dataset = {},
                const QString &condition = {}, const QString &outline = {})
{
    ReportBand b;
    b.kind = kind;
    b.height = height;
    b.objects = objects;
    b.dataset = dataset;
    b.condition = condition;
    b.outline = outline;
    return b;
}

// The orders by client, on pages 60 mm high: header and footer 6 mm each, 5 mm margins.
ReportTemplate groupedOrders()
{
    // With 5 mm margins a 60 mm page has 50 mm to fill, from 5 to 55. Header and footer take 6 mm
    // each, so on a page without the title the body runs from 11 to 49. The positions checked in
    // bandsGroupsTotalsAndPages follow from these heights.
    ReportTemplate r;
    r.page = ReportPageSetup{100, 60, 5, 5, 5, 5};
    // A variable's value is an expression, not plain text, hence the inner quotes: without them
    // Orders would be read as a name.
    r.variables << ReportVariable{QStringLiteral("title"), QStringLiteral("'Orders'")};
    // Sorting by CLIENT keeps the orders of one client together under a single group header, and
    // ID fixes the order within it, which the expected line numbers rely on.
    r.datasets << ReportDataSet{QStringLiteral("O"), QStringLiteral("SELECT ID, CODE, CLIENT, TOTAL FROM ORDERS "
                                                                    "ORDER BY CLIENT, ID")};
    // The mask gives two decimals, so 20 prints as 20.00, while totals embedded in other texts are
    // unmasked and print as 30.5 or 6.
    ReportTextObject money = text(QStringLiteral("[O.TOTAL]"), 30, 30);
    money.format = QStringLiteral("number");
    money.mask = QStringLiteral("0.00");
    // What a SUM covers depends on the band it stands in. In the page footer it counts the rows of
    // that page, 31.50 and then 105.00; the same SUM(TOTAL) in the summary gives 136.5 for the
    // whole run.
    ReportTextObject pageSum = text(QStringLiteral("[SUM(TOTAL)]"), 40, 30);
    pageSum.format = QStringLiteral("number");
    pageSum.mask = QStringLiteral("0.00");
    // Other tests reach into this list by position: 0 page header, 1 title, 2 group header, 3
    // data, 4 group footer, 5 summary, 6 page footer. Inserting or moving a band shifts what they
    // change. In the title the doubled bracket stands for a literal one, so [[orders] prints as
    // [orders].
    r.bands << band(ReportBandKind::PageHeader, 6, {text(QStringLiteral("[title] page [PAGE]"))})
            << band(ReportBandKind::Title, 8, {text(QStringLiteral("List of [[orders]"))})
            << band(ReportBandKind::GroupHeader, 5, {text(QStringLiteral("Client [O.CLIENT]"))}, {},
                    QStringLiteral("O.CLIENT"), QStringLiteral("'Client ' + STR(CLIENT)"))
            << band(ReportBandKind::Data, 5, {text(QStringLiteral("[LINE]. [CODE]"), 0, 30), money},
                    QStringLiteral("O"))
            << band(ReportBandKind::GroupFooter, 5, {text(QStringLiteral("[COUNT()] orders, [SUM(O.TOTAL)]"))})
            << band(ReportBandKind::Summary, 5, {text(QStringLiteral("All: [SUM(TOTAL)], most [MAX(TOTAL)]"))})
            << band(ReportBandKind::PageFooter, 6, {text(QStringLiteral("Page [PAGE]"), 0, 40), pageSum});
    return r;
}

// Splits a page's text into one entry per text object, so the two objects of a data row, number
// with code and amount, give two entries.
QStringList lines(const ReportPrepared &p, int page)
{
    return p.pageText(page).split(QLatin1Char('\n'));
}

} // namespace

// Answering mode is switched on so that message boxes and dialogs are served from the queued
// answers instead of waiting for a user, which would hang the run.
void TestReport::init()
{
    m_db = std::make_unique<TempDatabase>();
    QVERIFY(m_db->ok());
    QVERIFY(makeOrders());
    setAnswering(true);
}

// Answers a failed test left in the queue would be taken by the next test's dialogs, and recorded
// windows would appear in its lists, so both are cleared before the database goes.
void TestReport::cleanup()
{
    setAnswering(false);
    clearAnswers();
    clearShown();
    m_db.reset();
}

// Clients 1, 2 and 3 have two, three and one orders worth 30.5, 6 and 100, together 136.5. The
// code Ц1 takes a non-Latin letter through queries, pages and PDF. WRITE_ORDERS can be read with a
// SELECT, because it suspends a row, yet deletes the table's rows on the way; onlySelectsRun uses
// it. SET TERM is needed because the procedure's body itself contains semicolons.
bool TestReport::makeOrders()
{
    return m_db->exec(QStringLiteral("CREATE TABLE ORDERS (ID INTEGER NOT NULL PRIMARY KEY, CODE VARCHAR(20), CLIENT "
                                     "INTEGER, TOTAL DOUBLE PRECISION);"
                                     "INSERT INTO ORDERS VALUES (1, 'A1', 1, 10.5);"
                                     "INSERT INTO ORDERS VALUES (2, 'A2', 1, 20);"
                                     "INSERT INTO ORDERS VALUES (3, 'B1', 2, 1);"
                                     "INSERT INTO ORDERS VALUES (4, 'B2', 2, 2);"
                                     "INSERT INTO ORDERS VALUES (5, 'B3', 2, 3);"
                                     "INSERT INTO ORDERS VALUES (6, 'Ц1', 3, 100);"
                                     "SET TERM ^ ;"
                                     "CREATE PROCEDURE WRITE_ORDERS RETURNS (N INTEGER) AS BEGIN "
                                     "  DELETE FROM ORDERS; N = 1; SUSPEND; END^"
                                     "SET TERM ; ^"));
}

// Puts the codes into one string to show whether the table was touched. A failed query gives a
// text that matches no expected list, so it cannot pass for an unchanged table.
QString TestReport::ordersRows()
{
    FbQuery q(&m_db->db());
    q.setSql(QStringLiteral("SELECT LIST(CODE, ',') FROM (SELECT CODE FROM ORDERS ORDER BY ID)"));
    const QString out = q.exec() ? q.value(0).toString() : QStringLiteral("<failed>");
    q.close();
    return out;
}

// 76 characters a line, CR LF between lines and none after the last; reading takes any line breaks.
void TestReport::storageLines()
{
    // The sizes surround the line limit. Base64 turns 3 bytes into 4 characters, so 56 and 57
    // bytes both give one full line of 76, 58 give 80 characters and start a second line, and 114
    // give exactly two full lines, where an extra break at the end would show up.
    for (const int size : {0, 1, 56, 57, 58, 114, 1000}) {
        QByteArray bytes;
        for (int i = 0; i < size; ++i)
            bytes += char(i * 7 + 3);
        QString text = ReportStorage::encode(bytes);
        const QStringList parts = text.split(QStringLiteral("\r\n"));
        // Lines before the last must be full; the last may be shorter but not empty, since an
        // empty one would mean a trailing break. Size 0 is the exception: splitting an empty
        // string still gives one empty part.
        for (int i = 0; i < parts.size(); ++i) {
            QVERIFY2(i + 1 == parts.size() ? parts[i].size() <= 76 && (size == 0 || !parts[i].isEmpty())
                                           : parts[i].size() == 76,
                     qPrintable(QStringLiteral("size %1 line %2").arg(size).arg(i)));
        }
        QVERIFY(!text.contains(QLatin1Char('\n')) || text.count(QLatin1Char('\n')) == text.count(QLatin1Char('\r')));
        // Removing the breaks changes text itself, so this has to follow the checks on the lines.
        // What remains must equal Qt's own Base64 of the same bytes.
        QCOMPARE(text.remove(QStringLiteral("\r\n")).toLatin1(), bytes.toBase64());
        QByteArray back;
        QVERIFY(ReportStorage::decode(ReportStorage::encode(bytes), &back));
        QCOMPARE(back, bytes);
        QVERIFY(ReportStorage::decode(
            ReportStorage::encode(bytes).replace(QStringLiteral("\r\n"), QStringLiteral("\n")), &back));
        QCOMPARE(back, bytes);
    }
    QByteArray back;
    // Two kinds of break in one text, and one after the last line, are accepted on reading
    // although encode writes neither a bare LF nor a final break.
    QVERIFY(ReportStorage::decode(QStringLiteral("QUJD\r\nREVG\n"), &back));
    QCOMPARE(back, QByteArray("ABCDEF"));
}

// Each row breaks one rule that a lenient Base64 reader might overlook by skipping characters:
// QUJD REVG, for instance, would decode to ABCDEF if blanks were ignored.
void TestReport::storageRefusesWhatIsNotBase64_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("plain text") << "<report>";
    QTest::newRow("a blank inside") << "QUJD REVG";
    QTest::newRow("a letter short") << "QUJDREV";
    QTest::newRow("padding inside") << "QU==REVG";
    QTest::newRow("three pads") << "Q===";
    QTest::newRow("another alphabet") << "QUJD-_==";
    QTest::newRow("a character outside ASCII") << "QUJDЖ===";
}

// A damaged REPORT_FILE never reads as an empty template.
void TestReport::storageRefusesWhatIsNotBase64()
{
    QFETCH(QString, text);
    // The output starts with a known content, because a refused text must leave the caller's bytes
    // as they were and not empty them.
    QByteArray bytes("kept");
    QVERIFY(!ReportStorage::decode(text, &bytes));
    QCOMPARE(bytes, QByteArray("kept"));
}

// Every property survives writing and reading; defaults are left out of the text.
void TestReport::templateRoundTrip()
{
    ReportTemplate r = groupedOrders();
    // The amount object of the data band. It gets values away from the defaults, so that a
    // property lost in writing or reading makes the comparison below fail.
    ReportTextObject &o = r.bands[3].objects[1];
    o.name = QStringLiteral("Money");
    o.fontFamily = QStringLiteral("DejaVu Serif");
    o.fontSize = 8.5;
    o.bold = o.italic = o.underline = o.wordWrap = true;
    o.hAlign = Qt::AlignRight;
    o.vAlign = Qt::AlignBottom;
    o.frame = ReportTextObject::FrameLeft | ReportTextObject::FrameBottom;
    o.frameWidth = 0.5;
    o.color = QColor(QStringLiteral("#123456"));
    o.fill = QColor(QStringLiteral("#fedcba"));
    // Markup characters, both kinds of quotes, a non-ASCII letter and a line break: the ones that
    // are damaged if the writer does not escape them or the reader normalises white space.
    o.text = QStringLiteral("<&> \"quoted\" 'ü' [O.TOTAL]\nsecond line");
    r.bands[0].name = QStringLiteral("Head");
    r.datasets[0].sql += QStringLiteral("\n-- a comment with <tags> & such");
    const QByteArray written = writeTemplate(r);
    QVERIFY(written.startsWith("<?xml"));
    // Looks for two values that would be in the text if defaults were written out for the objects
    // left unchanged.
    QVERIFY(!written.contains("bold=\"0\""));
    QVERIFY(!written.contains("size=\"10\""));
    ReportTemplate back;
    ReportError error;
    QVERIFY2(readTemplate(written, &back, &error), qPrintable(error.text()));
    QCOMPARE(back, r);
    // Writing the template read back must give the same bytes, so opening and saving an unchanged
    // report does not alter its stored text.
    QCOMPARE(writeTemplate(back), written);
}

// The keys tell apart what is no report at all, what a later version wrote, what is broken as XML
// and what is well-formed but holds a wrong kind or value.
void TestReport::templateErrors_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("key");
    QTest::newRow("no XML") << QByteArray("hello") << "RepNotTemplate";
    QTest::newRow("another root") << QByteArray("<html/>") << "RepNotTemplate";
    QTest::newRow("another format") << QByteArray("<report format=\"other\" version=\"1\"/>") << "RepNotTemplate";
    QTest::newRow("a later version") << QByteArray("<report format=\"kshop-report\" version=\"2\"/>")
                                     << "RepNewerVersion";
    QTest::newRow("broken XML") << QByteArray("<report format=\"kshop-report\" version=\"1\"><band kind=\"Data\">")
                                << "RepBadText";
    QTest::newRow("a band of no kind")
        << QByteArray("<report format=\"kshop-report\" version=\"1\"><band kind=\"Side\"/></report>")
        << "RepUnknownBand";
    QTest::newRow("a height that is no number")
        << QByteArray("<report format=\"kshop-report\" version=\"1\"><band kind=\"Data\" height=\"x\"/></report>")
        << "RepBadValue";
    // Left 15 and right 5 use up the whole width of 20. Nothing is left to print on, so margins
    // that merely equal the page width are refused too.
    QTest::newRow("margins wider than the page")
        << QByteArray(
               "<report format=\"kshop-report\" version=\"1\"><page width=\"20\" left=\"15\" right=\"5\"/></report>")
        << "RepBadValue";
    // The root element is a valid one here, so the document type alone is the reason for the
    // refusal; entities declared in a template are not accepted.
    QTest::newRow("a document type") << QByteArray("<!DOCTYPE r [<!ENTITY a \"aaaa\">]><report format=\"kshop-report\" "
                                                   "version=\"1\"/>")
                                     << "RepNotTemplate";
}

void TestReport::templateErrors()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, key);
    // Starts from a filled template: after a failed read it has to be empty, so a caller cannot go
    // on with the previous report or half of the new one. ReportStorage::decode differs here and
    // leaves its output alone.
    ReportTemplate r = groupedOrders();
    ReportError error;
    QVERIFY(!readTemplate(bytes, &r, &error));
    QCOMPARE(error.key, key);
    QVERIFY(r.isEmpty());
    QVERIFY(!error.text().isEmpty());
}

// The expected QVariant fixes the type as well as the value: whole numbers stay qint64, a division
// gives a double even for whole operands, and an empty QVariant stands for NULL.
void TestReport::expressions_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("integers") << "2 + 3 * 4" << QVariant(qint64(14));
    QTest::newRow("brackets and minus") << "-(2 + 3) * 2" << QVariant(qint64(-10));
    QTest::newRow("a division is real") << "7 / 2" << QVariant(3.5);
    QTest::newRow("by zero gives NULL") << "1 / 0" << QVariant();
    QTest::newRow("texts join") << "'a' + 'b' + 1" << QVariant(QStringLiteral("ab1"));
    QTest::newRow("a quote inside") << "'it''s'" << QVariant(QStringLiteral("it's"));
    QTest::newRow("NULL joins as nothing") << "'x' + NULL" << QVariant(QStringLiteral("x"));
    QTest::newRow("NULL in arithmetic") << "NULL + 1" << QVariant();
    // NOT binds more loosely than the equals sign: the right side is NOT ('a' = 'b'), which is
    // true, and so is 3 >= 2.
    QTest::newRow("comparison") << "3 >= 2 AND NOT 'a' = 'b'" << QVariant(true);
    QTest::newRow("IIF") << "IIF(2 > 3, 'yes', 'no')" << QVariant(QStringLiteral("no"));
    QTest::newRow("SUBSTR and UPPER") << "UPPER(SUBSTR('report', 2, 3))" << QVariant(QStringLiteral("EPO"));
    QTest::newRow("ROUND") << "ROUND(2.456, 2)" << QVariant(2.46);
    QTest::newRow("case of names") << "length(trim('  ab '))" << QVariant(qint64(2));
    // The sum is one above the largest 64-bit integer. It goes over to a double, 2 to the power of
    // 63, instead of wrapping round to a negative number.
    QTest::newRow("an integer that overflows") << "9223372036854775807 + 1" << QVariant(9223372036854775808.0);
}

void TestReport::expressions()
{
    QFETCH(QString, expression);
    QFETCH(QVariant, value);
    QString reason;
    auto node = ReportExpression::parse(expression, &reason);
    QVERIFY2(node, qPrintable(reason));
    // The rows use literals and functions but no names, so a context that answers each lookup with
    // NULL is enough to evaluate them.
    struct None : ReportEvalContext
    {
        QVariant field(int, int) const override { return {}; }
        QVariant variable(int) const override { return {}; }
        QVariant builtin(int) const override { return {}; }
        QVariant aggregate(int) const override { return {}; }
    } context;
    const QVariant got = ReportExpression::eval(*node, context);
    QCOMPARE(got.isNull(), value.isNull());
    if (!value.isNull()) {
        // Compared separately because QVariant's equality converts between number types: 14 and
        // 14.0 would count as equal.
        QCOMPARE(got.typeId(), value.typeId());
        QCOMPARE(got, value);
    }
    // An expression must be complete and used up to its end: a missing operand, bracket or quote,
    // an unknown function, too few arguments and a leftover token each make parse return nothing.
    for (const QString &bad : {QStringLiteral("1 +"), QStringLiteral("(1"), QStringLiteral("'open"),
                               QStringLiteral("NOSUCH(1)"), QStringLiteral("SUBSTR('a')"), QStringLiteral("1 2")})
        QVERIFY2(!ReportExpression::parse(bad, &reason), qPrintable(bad));
}

// Page header and footer on every page with the page's own total, the title once, groups with their
// headers, footers and totals, the summary, a page break where the next band does not fit, and the outline.
void TestReport::bandsGroupsTotalsAndPages()
{
    ReportEngine engine(&m_db->db());
    ReportPrepared p;
    ReportError error;
    QList<int> progress;
    // The engine reports the number of pages made so far after each page; the returned value says
    // whether to go on.
    engine.setProgress([&progress](int pages) {
        progress << pages;
        return true;
    });
    QVERIFY2(engine.run(groupedOrders(), p, &error), qPrintable(error.text()));
    QCOMPARE(p.pageCount(), 2);
    QCOMPARE(progress, (QList<int>{1, 2}));
    // The title opens the first page, above the page header.
    QCOMPARE(lines(p, 0), (QStringList{"List of [orders]", "Orders page 1", "Client 1", "1. A1", "10.50", "2. A2",
                                       "20.00", "2 orders, 30.5", "Client 2", "3. B1", "1.00", "Page 1", "31.50"}));
    // LINE runs on across the page break while PAGE and the footer's sum start anew. Client 2's
    // footer still counts all three of its orders, 1 + 2 + 3 = 6, although the first one was
    // printed on page 1.
    QCOMPARE(lines(p, 1),
             (QStringList{"Orders page 2", "4. B2", "2.00", "5. B3", "3.00", "3 orders, 6", "Client 3", "6. Ц1",
                          "100.00", "1 orders, 100", "All: 136.5, most 100", "Page 2", "105.00"}));
    // Where the bands stand: B1 ends the first page's body exactly (49 mm), B2 opens the second one.
    const auto top = [&p](int page, const QString &textOf) {
        for (const ReportPageItem &item : p.page(page).items) {
            // Finds an item by its exact text; if there is none, the result is -1, which no band
            // can have as its top.
            if (item.text == textOf)
                return item.rect.top();
        }
        return -1.0;
    };
    // Down the first page: title 5 to 13, page header to 19, client 1 with header, two rows and
    // footer to 39, client 2's header to 44, then B1. The next row would end at 54 and run into
    // the footer.
    QCOMPARE(top(0, QStringLiteral("3. B1")), 44.0);
    QCOMPARE(top(1, QStringLiteral("4. B2")), 11.0);
    // The footer is held at the bottom, 60 - 5 - 6 = 49, although the rows and the summary on this
    // page end at 46.
    QCOMPARE(top(1, QStringLiteral("Page 2")), 49.0);
    QCOMPARE(p.page(0).items.front().rect.left(), 5.0);
    QCOMPARE(p.outline().size(), 3);
    // Level, text, page counted from 0, and the top of the group's header. Client 1 stands at 5 +
    // 8 + 6 = 19; client 3 follows B2, B3 and a footer on the second page, 11 + 15 = 26.
    const QList<std::tuple<int, QString, int, double>> outline = {
        {0, "Client 1", 0, 19.0}, {0, "Client 2", 0, 39.0}, {0, "Client 3", 1, 26.0}};
    for (int i = 0; i < outline.size(); ++i) {
        const ReportOutlineEntry &e = p.outline().at(i);
        QCOMPARE(std::tuple(e.level, e.text, e.page, e.top), outline.at(i));
    }

    // Stopped after the first page: the error says so.
    engine.setProgress([](int) { return false; });
    QVERIFY(!engine.run(groupedOrders(), p, &error));
    QCOMPARE(error.key, QStringLiteral("RepStopped"));
}

// A variable that holds quotes reaches the query as a parameter: it selects nothing instead of changing
// the statement. Variables may use earlier ones.
void TestReport::variablesReachQueriesAsParameters()
{
    ReportTemplate r;
    // Inside the expression a doubled quote is one quote, so the value is A1' OR '1'='1. Pasted
    // into the statement it would match all rows; bound as a parameter it is a code that no order
    // has, and the ByCode band prints nothing.
    r.variables << ReportVariable{QStringLiteral("code"), QStringLiteral("'A1'' OR ''1''=''1'")}
                << ReportVariable{QStringLiteral("client"), QStringLiteral("1 + 1")}
                << ReportVariable{QStringLiteral("label"), QStringLiteral("'for ' + STR(client)")};
    // The queries name their parameters :code and :CLIENT; the second finds the variable client,
    // so the case of a name does not matter.
    r.datasets << ReportDataSet{QStringLiteral("ByCode"),
                                QStringLiteral("SELECT CODE FROM ORDERS WHERE CODE = :code ORDER BY ID")}
               << ReportDataSet{QStringLiteral("ByClient"),
                                QStringLiteral("SELECT CODE FROM ORDERS WHERE CLIENT = :CLIENT ORDER BY ID")};
    r.bands << band(ReportBandKind::Title, 5, {text(QStringLiteral("[label]"))})
            << band(ReportBandKind::Data, 5, {text(QStringLiteral("code [ByCode.CODE]"))}, QStringLiteral("ByCode"))
            << band(ReportBandKind::Data, 5, {text(QStringLiteral("client [ByClient.CODE] [code]"))},
                    QStringLiteral("ByClient"));
    ReportEngine engine(&m_db->db());
    ReportPrepared p;
    ReportError error;
    QVERIFY2(engine.run(r, p, &error), qPrintable(error.text()));
    // A bare name is the variable's before it is a field's.
    QCOMPARE(lines(p, 0),
             (QStringList{"for 2", "client B1 A1' OR '1'='1", "client B2 A1' OR '1'='1", "client B3 A1' OR '1'='1"}));

    // A value that does exist shows that the empty result before came from the value and not from
    // a parameter that was never bound.
    r.variables[0].value = QStringLiteral("'Ц1'");
    QVERIFY2(engine.run(r, p, &error), qPrintable(error.text()));
    QCOMPARE(lines(p, 0).mid(0, 2), (QStringList{"for 2", "code Ц1"}));
    // A variable reads no data.
    r.variables[2].value = QStringLiteral("ByCode.CODE");
    // Variables are worked out before any query runs because the queries take them as parameters,
    // so one that refers to a field is refused.
    QVERIFY(!engine.run(r, p, &error));
    QCOMPARE(error.key, QStringLiteral("RepNotConstant"));
}

// RepNotSelect is for statements turned away because of their kind, leading comments
// notwithstanding. RepQueryFailed is for those that begin as a select and then fail.
void TestReport::onlySelectsRun_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("key");
    QTest::newRow("a delete") << "DELETE FROM orders"
                              << "RepNotSelect";
    QTest::newRow("a delete after a comment") << "/* list */ -- orders\n DELETE FROM orders"
                                              << "RepNotSelect";
    QTest::newRow("an update") << "UPDATE orders SET code = 'x'"
                               << "RepNotSelect";
    QTest::newRow("a block") << "EXECUTE BLOCK RETURNS (N INTEGER) AS BEGIN DELETE FROM orders; N = 1; SUSPEND; END"
                             << "RepNotSelect";
    QTest::newRow("a select that locks") << "SELECT ID FROM orders FOR UPDATE WITH LOCK"
                                         << "RepNotSelect";
    QTest::newRow("a select for update") << "SELECT ID FROM orders FOR UPDATE"
                                         << "RepNotSelect";
    QTest::newRow("two statements") << "SELECT ID FROM orders; DELETE FROM orders"
                                    << "RepQueryFailed";
    // The statement itself is a plain select; the delete sits inside the procedure, where it is
    // the read-only transaction that stops it.
    QTest::newRow("a procedure that writes") << "SELECT N FROM WRITE_ORDERS"
                                             << "RepQueryFailed";
    QTest::newRow("a select of a table the database lacks") << "SELECT ID FROM NO_SUCH"
                                                            << "RepQueryFailed";
}

// Whatever a template's query says, only a plain select runs, in a read-only transaction: ORDERS stays.
void TestReport::onlySelectsRun()
{
    QFETCH(QString, sql);
    QFETCH(QString, key);
    ReportTemplate r;
    r.datasets << ReportDataSet{QStringLiteral("Q"), sql};
    // The band's text uses no field, so the only thing that can go wrong in this template is the
    // query.
    r.bands << band(ReportBandKind::Data, 5, {text(QStringLiteral("row"))}, QStringLiteral("Q"));
    ReportEngine engine(&m_db->db());
    ReportPrepared p;
    ReportError error;
    QVERIFY(!engine.run(r, p, &error));
    QCOMPARE(error.key, key);
    QVERIFY(!error.text().isEmpty());
    QCOMPARE(p.pageCount(), 0);
    QCOMPARE(ordersRows(), QStringLiteral("A1,A2,B1,B2,B3,Ц1"));
    // Reading a query's fields prepares it and runs nothing.
    QStringList fields;
    // The result is not checked, since some of these statements cannot be prepared and others can.
    // What counts is that the table is the same afterwards.
    engine.fields(r, QStringLiteral("Q"), &fields, &error);
    QCOMPARE(ordersRows(), QStringLiteral("A1,A2,B1,B2,B3,Ц1"));
}

// Each row takes a fresh copy of the good template and breaks one thing, so the key belongs to
// that fault and not to one left from the row before.
void TestReport::templateFaults_data()
{
    QTest::addColumn<ReportTemplate>("report");
    QTest::addColumn<QString>("key");
    const ReportTemplate good = groupedOrders();
    ReportTemplate r = good;
    r.bands.removeAt(2);
    QTest::newRow("a footer without its header") << r << "RepFooterWithoutHeader";
    r = good;
    // The second removal uses the same index because the group footer has moved into the place of
    // the data band. Both must go, or the footer would be left in the template as well.
    r.bands.removeAt(3);
    r.bands.removeAt(3);
    QTest::newRow("a header without its data") << r << "RepHeaderWithoutData";
    r = good;
    r.bands[3].dataset.clear();
    QTest::newRow("a data band without a query") << r << "RepNoDataSet";
    r = good;
    r.bands[3].dataset = QStringLiteral("Nothing");
    QTest::newRow("a query the report lacks") << r << "RepUnknownDataSet";
    r = good;
    r.bands[3].objects[0].text = QStringLiteral("[O.NO_FIELD]");
    QTest::newRow("a field the query lacks") << r << "RepUnknownName";
    r = good;
    r.bands[3].objects[0].text = QStringLiteral("[1 +]");
    QTest::newRow("an expression that cannot be read") << r << "RepBadExpression";
    r = good;
    r.bands[3].objects[0].text = QStringLiteral("[CODE");
    QTest::newRow("an expression not closed") << r << "RepBadExpression";
    r = good;
    // A header is printed before the rows of its group have been read, so a total has nothing to
    // add up there yet.
    r.bands[2].objects[0].text = QStringLiteral("[SUM(TOTAL)]");
    QTest::newRow("a total in a header") << r << "RepBadFunction";
    r = good;
    r.bands[4].objects[0].text = QStringLiteral("[SUM(SUM(TOTAL))]");
    QTest::newRow("a total of totals") << r << "RepBadFunction";
    r = good;
    r.datasets[0].sql += QStringLiteral(" ROWS :many");
    QTest::newRow("a parameter that is no variable") << r << "RepUnknownParam";
    r = good;
    r.bands << r.bands.at(1);
    QTest::newRow("two titles") << r << "RepTwoBands";
}

// A template the engine cannot run gives its error before any page is made, at a check and at a run.
void TestReport::templateFaults()
{
    QFETCH(ReportTemplate, report);
    QFETCH(QString, key);
    ReportEngine engine(&m_db->db());
    ReportError error;
    // check must find the same fault as run, so that a template can be refused without being run;
    // the last line uses the same engine again to show that a failure does not stay behind in it.
    QVERIFY(!engine.check(report, &error));
    QCOMPARE(error.key, key);
    ReportPrepared p;
    QVERIFY(!engine.run(report, p, &error));
    QCOMPARE(error.key, key);
    QCOMPARE(p.pageCount(), 0);
    QVERIFY(engine.check(groupedOrders(), &error));
}

// The run straight into a file: the pages' texts are there, one page per page made, and page 1 paints.
void TestReport::pdfStreamsPagesToTheFile()
{
    Report report;
    report.setDatabase(&m_db->db());
    report.setReportTemplate(groupedOrders());
    report.setFileName(QStringLiteral("Orders"));
    QSignalSpy pages(&report, &Report::progress);
    const QString file = m_dir.filePath(QStringLiteral("orders.pdf"));
    ReportError error;
    QVERIFY2(report.exportPdf(file, &error), qPrintable(error.text()));
    // One progress signal for each page, as with the engine's own callback.
    QCOMPARE(pages.size(), 2);
    QCOMPARE(pdftools::pageCount(file), 2);
    const QString text = pdftools::text(file);
    for (const char *word : {"Orders page 1", "Client 2", "3 orders, 6", "All: 136.5", "Ц1", "105.00"})
        QVERIFY2(text.contains(QString::fromUtf8(word)), word);
    const QImage picture = pdftools::page(file, 1, 50);
    QVERIFY(!picture.isNull());
    // The 100 mm page drawn at 50 dots per inch is 100 / 25.4 * 50, about 196.9 pixels wide; one
    // pixel either way allows for rounding.
    QVERIFY(qAbs(picture.width() - 100 / 25.4 * 50) <= 1);
    // Something dark was painted on the white page.
    bool ink = false;
    for (int y = 0; y < picture.height() && !ink; ++y)
        for (int x = 0; x < picture.width() && !ink; ++x)
            ink = qGray(picture.pixel(x, y)) < 100;
    QVERIFY(ink);

    // A run that fails leaves the file that was there.
    const QByteArray before = [&file] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    ReportTemplate broken = groupedOrders();
    broken.datasets[0].sql = QStringLiteral("DELETE FROM ORDERS");
    report.setReportTemplate(broken);
    QVERIFY(!report.exportPdf(file, &error));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
}

// The preview: the pages, the outline of groups and pages (a click goes to the group's page), printing
// through the print dialog into a PDF file, and the export dialog.
void TestReport::previewOutlinePrintAndExport()
{
    Report report;
    report.setDatabase(&m_db->db());
    report.setReportTemplate(groupedOrders());
    report.setFileName(QStringLiteral("Orders"));
    report.setOutlineVisible(true);
    const QString printed = m_dir.filePath(QStringLiteral("printed.pdf"));
    const QString exported = m_dir.filePath(QStringLiteral("exported.pdf"));
    QStringList seen;
    // Plays the user while the preview is open and notes what it sees in seen, which is compared
    // once the dialog is closed. Leaving early with 0 makes the list too short, so the test fails
    // instead of hanging.
    pushDialogAnswer([&](QDialog *d) {
        auto *preview = qobject_cast<ReportPreview *>(d);
        if (!preview)
            return 0;
        seen << preview->windowTitle();
        // The window has to be laid out and exposed before the outline's item rectangles can be
        // used for a click.
        if (!QTest::qWaitForWindowExposed(preview))
            return 0;
        QTreeWidget *outline = preview->outline();
        seen << QString::number(outline->isVisible());
        for (int i = 0; i < outline->topLevelItemCount(); ++i)
            seen << outline->topLevelItem(i)->text(0) + QLatin1Char('/') +
                        QString::number(outline->topLevelItem(i)->childCount());
        seen << QString::number(preview->currentPage());
        // Goes to the viewport, which is the widget that receives mouse events in an item view.
        // Item 2 is client 3, whose header is on the second page, so the current page changes from
        // 0 to 1.
        QTest::mouseClick(outline->viewport(), Qt::LeftButton, {},
                          outline->visualItemRect(outline->topLevelItem(2)).center());
        seen << QString::number(preview->currentPage());
        preview->action(QStringLiteral("APreviewFirst"))->trigger();
        seen << QString::number(preview->currentPage());
        // Printed to a file by the printer the dialog chose.
        pushDialogAnswer([&](QDialog *dialog) {
            auto *print = qobject_cast<QPrintDialog *>(dialog);
            print->printer()->setOutputFormat(QPrinter::PdfFormat);
            print->printer()->setOutputFileName(printed);
            return int(QDialog::Accepted);
        });
        preview->APreviewPrintExecute();
        pushDialogAnswer([&](QDialog *dialog) {
            static_cast<QFileDialog *>(dialog)->selectFile(exported);
            return int(QDialog::Accepted);
        });
        preview->APreviewExportExecute();
        return int(QDialog::Accepted);
    });
    QVERIFY(report.showReport(nullptr));
    QCOMPARE(seen, (QStringList{"Orders", "1", "Client 1/0", "Client 2/0", "Client 3/0", "Pages/2", "0", "1", "0"}));
    QCOMPARE(shownDialogs(), (QStringList{"FReportPreview", "PDPrint", "SDExport"}));
    QVERIFY(shownBoxes().isEmpty());
    // Printing and exporting must give the same report, so both files go through the same checks.
    for (const QString &file : {printed, exported}) {
        QCOMPARE(pdftools::pageCount(file), 2);
        QVERIFY2(pdftools::text(file).contains(QStringLiteral("All: 136.5")), qPrintable(file));
    }

    // A template that cannot run shows its error and no preview.
    clearShown();
    // The windows recorded so far were cleared first, so the empty dialog list below proves that
    // this run opened no preview.
    ReportTemplate broken = groupedOrders();
    broken.bands[3].objects[0].text = QStringLiteral("[NO_SUCH]");
    report.setReportTemplate(broken);
    pushBoxAnswer(IdOk);
    QVERIFY(!report.showReport(nullptr));
    QCOMPARE(shownKeys(), QStringList{QStringLiteral("RepUnknownName")});
    QVERIFY(shownBoxes().first().text.contains(QStringLiteral("NO_SUCH")));
    QVERIFY(shownDialogs().isEmpty());
}

// The designer edits a copy: bands, objects, properties, queries and their fields; its save command hands
// the template to the report and raises the save event; a close with unsaved changes asks.
void TestReport::designerEditsAndSaves()
{
    Report report;
    report.setDatabase(&m_db->db());
    report.setFileName(QStringLiteral("New"));
    QList<ReportTemplate> saved;
    // Takes a copy at each save event, since the report's template may change later, and sets the
    // flag that tells the report the save succeeded.
    connect(&report, &Report::saveReport, this, [&](bool *done) {
        saved << report.reportTemplate();
        *done = true;
    });
    QStringList seen;
    pushDialogAnswer([&](QDialog *d) {
        auto *designer = qobject_cast<ReportDesigner *>(d);
        if (!designer)
            return 0;
        designer->addDataSet();
        designer->setDataSetSql(0, QStringLiteral("SELECT ID, CODE FROM ORDERS WHERE CLIENT = :client ORDER BY ID"));
        // Fields need the variable the query names.
        seen << QString::number(designer->refreshFields());
        designer->addVariable();
        auto *variables = designer->findChild<QTableWidget *>(QStringLiteral("TWVariables"));
        // Column 0 is the variable's name and column 1 its value, again an expression: 2 is a
        // number here and selects the second client's orders.
        variables->item(0, 0)->setText(QStringLiteral("client"));
        variables->item(0, 1)->setText(QStringLiteral("2"));
        seen << QString::number(designer->refreshFields());
        auto *fields = designer->findChild<QListWidget *>(QStringLiteral("LBFields"));
        for (int i = 0; i < fields->count(); ++i)
            seen << fields->item(i)->text();
        // The new band becomes the selection and takes the report's query by itself, so the
        // dataset property already reads Query1.
        designer->addBand(ReportBandKind::Data);
        seen << designer->property(QStringLiteral("dataset"));
        // Double-clicking a field puts a text object for it on the selected band and selects that
        // object, so the properties set below belong to it and not to the band.
        emit fields->itemDoubleClicked(fields->item(1));
        seen << designer->property(QStringLiteral("text"));
        // A decimal comma is accepted although main sets an English locale, and 12.5 is stored.
        // The negative width on the next line is refused, and setProperty reports this with 0.
        seen << QString::number(designer->setProperty(QStringLiteral("left"), QStringLiteral("12,5")));
        seen << QString::number(designer->setProperty(QStringLiteral("width"), QStringLiteral("-3")));
        seen << QString::number(designer->setProperty(QStringLiteral("bold"), QStringLiteral("1")));
        designer->ADesignSaveExecute();
        seen << QString::number(designer->isModified());
        // Makes an unsaved change after the save. It is discarded by the answer No below, which is
        // why the saved template has one band.
        designer->addBand(ReportBandKind::Summary);
        // Closing asks first; Cancel stays, No goes without saving.
        pushBoxAnswer(IdCancel);
        designer->reject();
        seen << QString::number(designer->isVisible());
        pushBoxAnswer(IdNo);
        designer->reject();
        return int(QDialog::Rejected);
    });
    report.designReport(nullptr);
    QCOMPARE(seen, (QStringList{"0", "1", "ID", "CODE", "Query1", "[Query1.CODE]", "1", "0", "1", "0", "1"}));
    QCOMPARE(shownKeys(), (QStringList{"DesignSaveQuestion", "DesignSaveQuestion"}));
    QCOMPARE(saved.size(), 1);
    const ReportTemplate &t = saved.first();
    QCOMPARE(t.bands.size(), 1);
    QCOMPARE(t.bands[0].objects.size(), 1);
    QCOMPARE(t.bands[0].objects[0].rect.left(), 12.5);
    QVERIFY(t.bands[0].objects[0].bold);
    // The report holds what was saved, without the summary band added afterwards, and it runs:
    // client 2 has the orders B1, B2 and B3.
    QCOMPARE(report.reportTemplate(), t);
    ReportPrepared p;
    ReportError error;
    QVERIFY2(report.prepare(&p, &error), qPrintable(error.text()));
    QCOMPARE(p.pageText(0), QStringLiteral("B1\nB2\nB3"));
}

// No bytes are the empty template: the designer opens it and a run gives one empty page.
void TestReport::emptyTemplateIsTheNewReport()
{
    Report report;
    report.setDatabase(&m_db->db());
    ReportError error;
    // Empty input is accepted here although readTemplate refuses bytes that are no report: a
    // report that was never saved has none.
    QVERIFY(report.loadFromBytes(QByteArray(), &error));
    QVERIFY(report.reportTemplate().isEmpty());
    report.clear();
    ReportTemplate back;
    // Saving the empty template writes a text that can be read again and gives an empty template
    // once more.
    QVERIFY(readTemplate(report.saveToBytes(), &back, &error));
    QVERIFY(back.isEmpty());
    ReportPrepared p;
    QVERIFY(report.prepare(&p, &error));
    QCOMPARE(p.pageCount(), 1);
    QVERIFY(p.page(0).items.empty());
    pushDialogAnswer([](QDialog *d) {
        auto *designer = qobject_cast<ReportDesigner *>(d);
        return designer && designer->workingTemplate().isEmpty() && designer->selection().isPage() ? 1 : 0;
    });
    report.designReport(nullptr);
    QCOMPARE(shownDialogs(), QStringList{QStringLiteral("FReportDesigner")});
}

// Written out instead of using QTEST_MAIN because the locale and the layer's language have to be
// set before the first test. With a fixed default locale, numbers formatted through it do not
// depend on the machine's settings.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // The layer on its own, in its own English texts.
    Report::setLanguage({}, {});
    // Declared after the application object, so the test and its temporary directory are destroyed
    // while the application still exists.
    TestReport test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_report.moc"
