/*
 * These tests run the XML exchange against a scratch database in both directions: XmlBody turns
 * table rows into command XML, and TableAnswer stores XML rows in a table. Qt Test calls init()
 * before each test, so each starts with its own empty T_SRC and T_DST. Rows go in through
 * insertRow(), and stored results come back through rowsOf() as text lines, so one comparison
 * covers a whole table. The tests with refused names also check the message key and that the
 * database logged no error, which shows that the name was turned down before any statement failed.
 */
#include "TestSupport.h"

#include "exchange/TableAnswer.h"
#include "exchange/XmlBody.h"
#include "platform/db/FbQuery.h"

#include <QDomDocument>
#include <QTest>

namespace {

// Both tables share this list, and insertRow() and the expected lines of rowsOf() follow its
// column order. A change here has to be carried into both.
const char *columns = "(ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(100), PRICE DOUBLE PRECISION, MADE DATE, "
                      "NOTE BLOB SUB_TYPE 1, QTY INTEGER)";

// One arg() call fills both %1 markers, so the two tables get the same columns. The generator name
// has to stay GEN_T_DST_ID, since serverNamesChecked() reads it after SetGenerator(). The commit
// makes the tables visible to the separate read transaction.
bool makeTables(TempDatabase &t)
{
    return t.exec(QStringLiteral("CREATE TABLE T_SRC %1; CREATE TABLE T_DST %1; CREATE GENERATOR GEN_T_DST_ID;")
                      .arg(QLatin1String(columns))) &&
           t.update().commit();
}

// Values are matched to columns by position, and a list that is too short gives NULL for the rest
// because value(i) returns an empty variant past the end. The table name is put into the SQL text,
// as a name cannot be a parameter, so pass only literals.
bool insertRow(TempDatabase &t, const QString &table, const QVariantList &v)
{
    FbQuery q(&t.db());
    q.setTransaction(&t.update());
    q.setAutoCommit(true);
    q.setSql(QStringLiteral("INSERT INTO %1 (ID, NAME, PRICE, MADE, NOTE, QTY) VALUES (:ID, :NAME, :PRICE, :MADE, "
                            ":NOTE, :QTY)")
                 .arg(table));
    const QStringList names{"ID", "NAME", "PRICE", "MADE", "NOTE", "QTY"};
    for (int i = 0; i < names.size(); ++i)
        q.setParam(names[i], v.value(i));
    return q.exec();
}

// Every row of a table in id order, one text line per row.
QStringList rowsOf(TempDatabase &t, const QString &table)
{
    FbQuery q(&t.db());
    q.setTransaction(&t.read());
    q.setSql(QStringLiteral("SELECT * FROM %1 ORDER BY ID").arg(table));
    QStringList rows;
    // A failed query gives one odd line instead of an empty list, so a test that expects no rows
    // cannot pass by accident.
    if (!q.exec())
        return {QStringLiteral("query failed")};
    for (; !q.eof(); q.next()) {
        QStringList cells;
        // NULL is spelled out to keep it apart from an empty text, which leaves nothing between
        // two bars.
        for (int i = 0; i < q.fieldCount(); ++i)
            cells << (q.value(i).isNull() ? QStringLiteral("NULL") : q.value(i).toString());
        rows << cells.join(QLatin1Char('|'));
    }
    q.close();
    t.read().commit();
    return rows;
}

// The document is static because the returned element belongs to its tree and would not outlast a
// local one. The next call replaces the content, so use an element before asking for another. XML
// without a TABLE under the root gives a null element.
QDomElement tableElement(const QString &xml)
{
    static QDomDocument doc;
    doc.setContent(xml);
    return doc.documentElement().firstChildElement(QStringLiteral("TABLE"));
}

} // namespace

class TestXmlBody : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void rowsBecomeCommands();
    void textInTheCodePage();
    void localTableNamesChecked();
    void deleteBeforeAndPartInsert();
    void missingAttributes();
    void failedStoreKeepsOldRows();
    void serverNamesChecked();

private:
    std::unique_ptr<TempDatabase> m_t;
};

void TestXmlBody::init()
{
    // The new database is made before the assignment destroys the previous one, so for a moment
    // two exist. If a check in this method fails, Qt Test skips the test itself.
    m_t = std::make_unique<TempDatabase>();
    QVERIFY(m_t->ok());
    QVERIFY(makeTables(*m_t));
}

void TestXmlBody::rowsBecomeCommands()
{
    const QDate d(2024, 3, 5);
    // Row 2 goes in before row 1, so the expected id order cannot come from insertion order. The
    // values aim at the formatting: 12.3456789 becomes 12.3457, midnight leaves the date alone
    // while 13:05 keeps its time, the line feed becomes &#10; and the form feed disappears.
    QVERIFY(insertRow(*m_t, "T_SRC",
                      {2, QStringLiteral("Чай \"Green\" <b>"), 12.3456789, QDateTime(d, QTime(0, 0)),
                       QStringLiteral("line1\nline2\f"), QVariant()}));
    QVERIFY(
        insertRow(*m_t, "T_SRC", {1, QStringLiteral("Coffee"), QVariant(), QDateTime(d, QTime(13, 5)), QVariant(), 5}));

    XmlBody body(&m_t->db());
    int rowsReported = 0;
    int announced = -1;
    body.progress = [&](int kind, int value) {
        if (kind == 4)
            announced = value;
        if (kind == 7)
            ++rowsReported;
    };
    XmlElement *root = body.BeginXml();
    QVERIFY(root);
    // The last two arguments select a range of rows: 0, 10 gives both rows, 1, 2 gives only id 2,
    // and 0, 0 gives no COMMAND at all. That makes 2 + 1 + 0 = 3 reported rows. Update marks NULL
    // columns with "nulled" attributes, while Insert leaves them out.
    QVERIFY(body.AddTableRows(QStringLiteral("Update"), QStringLiteral("T_SRC"), QStringLiteral("store"), 0, 10));
    QVERIFY(body.AddTableRows(QStringLiteral("Insert"), QStringLiteral("T_SRC"), QStringLiteral("store"), 1, 2));
    QVERIFY(body.AddTableRows(QStringLiteral("Insert"), QStringLiteral("T_SRC"), QStringLiteral("store"), 0, 0));
    body.AddCommand(QStringLiteral("Delete"), QStringLiteral("store"))->setAttribute(QStringLiteral("ID"), "7");
    QCOMPARE(rowsReported, 3);
    // Only the latest value of kind 4 is kept, so this also shows that the empty third call does
    // not overwrite it with 0.
    QCOMPARE(announced, 1);

    // The comparison is exact, attribute order included: AddTableRows() writes TableName before
    // Name, AddCommand() the other way round.
    const QString expected =
        QStringLiteral("<DIRERADORA Version=\"") + XmlBody::versionText() +
        QStringLiteral("\"><COMMAND TableName=\"store\" Name=\"Update\">"
                       "<ROW id=\"1\" name=\"Coffee\" nulledprice=\"1\" made=\"2024-03-05 13:05:00\" nullednote=\"1\" "
                       "qty=\"5\"/>"
                       "<ROW id=\"2\" name=\"Чай &quot;Green&quot; &lt;b&gt;\" price=\"12.3457\" made=\"2024-03-05\" "
                       "note=\"line1&#10;line2\" nulledqty=\"1\"/></COMMAND>"
                       "<COMMAND TableName=\"store\" Name=\"Insert\">"
                       "<ROW id=\"2\" name=\"Чай &quot;Green&quot; &lt;b&gt;\" price=\"12.3457\" made=\"2024-03-05\" "
                       "note=\"line1&#10;line2\"/></COMMAND>"
                       "<COMMAND Name=\"Delete\" TableName=\"store\" ID=\"7\"/></DIRERADORA>");
    QCOMPARE(root->toString(), expected);
    QVERIFY(XmlBody::versionText().startsWith(QStringLiteral("Korvan Shop v6.")));
}

void TestXmlBody::textInTheCodePage()
{
    XmlBody body(&m_t->db());
    // No BeginXml() comes first, yet the root is in the output, so AddCommand() has to create it.
    body.AddCommand(QStringLiteral("Insert"), QStringLiteral("store"))
        ->appendChild(QStringLiteral("ROW"))
        ->setAttribute(QStringLiteral("name"), QStringLiteral("Мёд"));
    QByteArray text;
    QVERIFY(body.EndXml("windows-1251", &text));
    QCOMPARE(text, QByteArray("<DIRERADORA Version=\"") + XmlBody::versionText().toLatin1() +
                       "\"><COMMAND Name=\"Insert\" TableName=\"store\"><ROW name=\"\xcc\xb8\xe4\"/></COMMAND>"
                       "</DIRERADORA>");
    // A successful EndXml() drops the tree, which is why the next body starts with BeginXml().
    QVERIFY(!body.RootNode());

    // A character the code page cannot hold stops the body instead of becoming "?".
    body.BeginXml()->appendChild(QStringLiteral("COMMAND"))->setAttribute(QStringLiteral("n"), QStringLiteral("a中b"));
    QVERIFY(!body.EndXml("windows-1251", &text));
    QCOMPARE(body.messageKey(), QStringLiteral("CodePageChar"));
    QCOMPARE(body.messageArg(), QStringLiteral("中"));
    // The buffer still held the first body before the failed call, so being empty proves that
    // EndXml() cleared it.
    QVERIFY(text.isEmpty());
}

void TestXmlBody::localTableNamesChecked()
{
    XmlBody body(&m_t->db());
    body.BeginXml();
    // The last two names start with a real table and would form working SQL if pasted into a
    // query, so a check of the beginning alone would let them through.
    for (const QString &name : {QStringLiteral("NO_SUCH"), QStringLiteral("T_SRC; DELETE FROM T_DST"),
                                QStringLiteral("T_SRC ORDER BY 1 --")}) {
        QVERIFY(!body.AddTableRows(QStringLiteral("Insert"), name, QStringLiteral("store"), 0, 10));
        QCOMPARE(body.messageKey(), QStringLiteral("UnknownTable"));
        QCOMPARE(body.messageArg(), name);
    }
    // The refusal has to come before a COMMAND is added, or an empty one would be left in the
    // body.
    QCOMPARE(body.RootNode()->childCount(), 0);
    QVERIFY(m_t->errors.isEmpty());
}

void TestXmlBody::deleteBeforeAndPartInsert()
{
    for (int id = 1; id <= 3; ++id)
        QVERIFY(insertRow(*m_t, "T_DST", {id, QStringLiteral("old %1").arg(id), id * 1.5, QVariant(), QVariant(), id}));
    TableAnswer answer(&m_t->db());
    int stored = 0;
    answer.progress = [&](int kind, int) { stored += kind == 7; };

    // PartInsert replaces the rows whose ids arrive and leaves the others. Row 2 is replaced
    // whole: its old price 3 becomes NULL because the XML has no price, and is not carried over.
    QVERIFY(answer.StoreTableNode(tableElement(
        "<A><TABLE Name=\"T_DST\" Command=\"PartInsert\"><R id=\"2\" name=\"new 2\" qty=\"20\"/>"
        "<R id=\"4\" name=\"Новый\" price=\"0.5\" made=\"2024-03-05 13:05:00\" note=\"x\" qty=\"4\"/></TABLE></A>")));
    QCOMPARE(stored, 2);
    QCOMPARE(rowsOf(*m_t, "T_DST"), (QStringList{
                                        QStringLiteral("1|old 1|1.5|NULL|NULL|1"),
                                        QStringLiteral("2|new 2|NULL|NULL||20"),
                                        QStringLiteral("3|old 3|4.5|NULL|NULL|3"),
                                        QStringLiteral("4|Новый|0.5|2024-03-05T13:05:00.000|x|4"),
                                    }));

    // The lower-case name must find T_DST, and DeleteBefore must empty the table even when no rows
    // follow.
    QVERIFY(answer.StoreTableNode(tableElement("<A><TABLE Name=\"t_dst\" Command=\"DeleteBefore\"/></A>")));
    QVERIFY(rowsOf(*m_t, "T_DST").isEmpty());
    QVERIFY(m_t->errors.isEmpty());
}

void TestXmlBody::missingAttributes()
{
    TableAnswer answer(&m_t->db());
    // A text blob without its attribute is stored empty, any other column as NULL.
    QVERIFY(answer.StoreTableNode(tableElement("<A><TABLE Name=\"T_DST\"><ROW id=\"9\"/></TABLE></A>")));
    QCOMPARE(rowsOf(*m_t, "T_DST"), QStringList{QStringLiteral("9|NULL|NULL|NULL||NULL")});
}

void TestXmlBody::failedStoreKeepsOldRows()
{
    QVERIFY(insertRow(*m_t, "T_DST", {1, QStringLiteral("kept"), 1.0, QVariant(), QVariant(), 1}));
    TableAnswer answer(&m_t->db());
    // Row 5 is valid and row 6 fails on its price, after the deletion has been asked for. The old
    // row must be back and row 5 gone, so deletion and inserts have to succeed or be undone
    // together.
    QVERIFY(!answer.StoreTableNode(tableElement("<A><TABLE Name=\"T_DST\" Command=\"DeleteBefore\">"
                                                "<ROW id=\"5\" price=\"1\"/><ROW id=\"6\" price=\"not a number\"/>"
                                                "</TABLE></A>")));
    QVERIFY(!m_t->errors.isEmpty());
    QCOMPARE(rowsOf(*m_t, "T_DST"), QStringList{QStringLiteral("1|kept|1|NULL|NULL|1")});
}

void TestXmlBody::serverNamesChecked()
{
    QVERIFY(insertRow(*m_t, "T_DST", {1, QStringLiteral("kept"), 1.0, QVariant(), QVariant(), 1}));
    TableAnswer answer(&m_t->db());
    for (const char *name : {"NO_SUCH", "T_DST WHERE 1=1", "T_DST;", ""}) {
        QVERIFY(!answer.StoreTableNode(
            tableElement(QStringLiteral("<A><TABLE Name=\"%1\" Command=\"DeleteBefore\"><R id=\"1\"/></TABLE></A>")
                             .arg(QLatin1String(name)))));
        QCOMPARE(answer.messageKey(), QStringLiteral("UnknownTable"));
    }
    QCOMPARE(rowsOf(*m_t, "T_DST").size(), 1);

    // Setting 41 makes the next id 42, as genId() advances the generator before returning it.
    QVERIFY(answer.SetGenerator(QStringLiteral("T_DST"), QStringLiteral("41")));
    QCOMPARE(m_t->db().genId(QStringLiteral("GEN_T_DST_ID")), 42);
    QVERIFY(!answer.SetGenerator(QStringLiteral("NO_SUCH"), QStringLiteral("1")));
    QCOMPARE(answer.messageKey(), QStringLiteral("UnknownTable"));
    // The value is checked as well as the table name, and the empty error list below shows that
    // this text caused no database error.
    QVERIFY(!answer.SetGenerator(QStringLiteral("T_DST"), QStringLiteral("1; DROP TABLE T_DST")));
    QVERIFY(m_t->errors.isEmpty());

    QDomDocument doc;
    QString error;
    QVERIFY(!TableAnswer::parse(QStringLiteral("<A><TABLE></A>"), &doc, &error));
    QVERIFY(!error.isEmpty());
}

// The guiless main creates no GUI application, so the tests run without a display. The moc include
// below is needed because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestXmlBody)
#include "tst_xmlbody.moc"
