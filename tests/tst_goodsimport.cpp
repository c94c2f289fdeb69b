/*
 * Checks the goods import from raw bytes to stored rows. Small files are written to a temporary
 * folder, read back as lines and cells, or run by a list of rules into DATA_IMP_FINAL of a new
 * database, whose rows are then compared as joined text. A run that fails must name its problem
 * and leave the earlier result as it was. The preview and the profiles file are checked without a
 * database. The cases share one folder, so a file name used twice is overwritten.
 */
#include "TestSupport.h"

#include "exchange/GoodsImportRun.h"
#include "exchange/ImportMoney.h"
#include "exchange/ImportProfiles.h"
#include "exchange/ImportSource.h"
#include "exchange/WireValues.h"
#include "platform/db/FbQuery.h"
#include "platform/db/FbScripter.h"
#include "platform/os/TextCodec.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The goods import's own logic, without its window: the source reader, the money rule, the run by rules
// into the real result table, and the profiles file.
class TestGoodsImport : public QObject
{
    Q_OBJECT
private slots:
    void lines_data();
    void lines();
    void lineEndAcrossTheBuffer();
    void cells_data();
    void cells();
    void money_data();
    void money();
    void amountsStoreAndTravelExactly();
    void everyRuleKind();
    void firstLineAndShortLines();
    void stoppedRunKeepsTheOldResult_data();
    void stoppedRunKeepsTheOldResult();
    void sameResultInEveryCodePage();
    void preview();
    void profilesSavedRenamedDeletedAndReadBack();
    void profileDefaults();
    void unreadableProfilesAreKeptAside();

private:
    QString writeFile(const QByteArray &bytes, const QString &name = QStringLiteral("goods.txt"));
    // A fresh database made from the shop's schema script.
    std::unique_ptr<TempDatabase> database();
    // Gives the rows of the result table in ID order, one string each, with the columns joined by
    // a bar.
    QStringList result(TempDatabase &t, const QString &columns);
    // The id is the column number counted from one. A parse of 0 takes the cell's text, 1 takes
    // the fixed value and 2 looks the text up in keyValue, which holds name=key lines.
    static ImportRule rule(int id, const QString &field, int parse = 0, const QString &fixed = QString(),
                           const QString &keyValue = QString());

    // One folder serves all cases and is removed with the test object, so a case that needs a file
    // to be absent must delete it first.
    QTemporaryDir m_dir;
};

// The bytes go out unchanged, since without the text flag no line end is converted. The file is
// closed when f goes out of scope, so the content is complete before the caller opens the path.
QString TestGoodsImport::writeFile(const QByteArray &bytes, const QString &name)
{
    const QString path = m_dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
    return path;
}

std::unique_ptr<TempDatabase> TestGoodsImport::database()
{
    auto t = std::make_unique<TempDatabase>();
    FbScripter schema(&t->db());
    // The checks run left to right, so the script is loaded and run only on a database that was
    // created. The script is looked for beside the test program. A failure gives null, which
    // callers must check before they use the result.
    if (!t->ok() || !schema.loadFromFile(QCoreApplication::applicationDirPath() + QStringLiteral("/Install.sql")) ||
        !schema.run())
        return nullptr;
    return t;
}

QStringList TestGoodsImport::result(TempDatabase &t, const QString &columns)
{
    QStringList rows;
    FbQuery q(&t.db());
    q.setTransaction(&t.read());
    q.setSql(QStringLiteral("SELECT %1 FROM DATA_IMP_FINAL ORDER BY ID").arg(columns));
    // A failed select returns a row of its own, because an empty list would look like an empty
    // table.
    if (!q.exec())
        return {QStringLiteral("select failed")};
    for (; !q.eof(); q.next()) {
        QStringList cells;
        // NULL is spelled out to keep it apart from an empty text: a short line gives
        // 4|B|NULL|NULL, while an empty name cell gives two bars in a row.
        for (int i = 0; i < q.fieldCount(); ++i)
            cells << (q.value(i).isNull() ? QStringLiteral("NULL") : q.value(i).toString());
        rows << cells.join(QLatin1Char('|'));
    }
    q.close();
    // Ends the read transaction, so it is not held open across the next run and the next call
    // begins a new one.
    t.read().commit();
    return rows;
}

ImportRule TestGoodsImport::rule(int id, const QString &field, int parse, const QString &fixed, const QString &keyValue)
{
    ImportRule r;
    r.id = id;
    r.fieldName = field;
    r.parseRule = parse;
    r.fixedValue = fixed;
    r.keyValue = keyValue;
    return r;
}

// CR LF together, a lone CR and a lone LF each end one line. An end closes the line before it and
// does not open another, so a file of two ended lines has two lines, not three.
void TestGoodsImport::lines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("CR LF") << QByteArray("a\tb\r\nc\td") << QStringList{"a\tb", "c\td"};
    QTest::newRow("LF") << QByteArray("a\nb") << QStringList{"a", "b"};
    QTest::newRow("CR") << QByteArray("a\rb") << QStringList{"a", "b"};
    QTest::newRow("a trailing line end starts no line") << QByteArray("a\r\nb\r\n") << QStringList{"a", "b"};
    QTest::newRow("a trailing CR") << QByteArray("a\rb\r") << QStringList{"a", "b"};
    // Traced: CR LF ends "a", the next LF ends an empty line, CR ends "b" and the last LF ends
    // "c", which makes four lines.
    QTest::newRow("mixed, with an empty line") << QByteArray("a\r\n\nb\rc\n") << QStringList{"a", "", "b", "c"};
    QTest::newRow("CR CR is two line ends") << QByteArray("a\r\rb") << QStringList{"a", "", "b"};
    // The pair counts as one end only in the order CR LF. Here LF ends "a" and CR ends an empty
    // line.
    QTest::newRow("LF CR is two line ends") << QByteArray("a\n\rb") << QStringList{"a", "", "b"};
    QTest::newRow("empty file") << QByteArray() << QStringList{};
    QTest::newRow("one line end") << QByteArray("\r\n") << QStringList{""};
    // The literal is split before the "d" because a hex escape would swallow it as a further
    // digit. The file is opened as windows-1251, yet the text comes out as UTF-8, since the mark
    // overrides the choice.
    QTest::newRow("the byte-order mark is no text") << QByteArray("\xEF\xBB\xBFk\xC3\xB3"
                                                                  "d\n")
                                                    << QStringList{"kód"};
}

void TestGoodsImport::lines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    const QString path = writeFile(bytes);
    ImportSource source;
    QVERIFY(source.open(path, "windows-1251"));
    QStringList read;
    QString line;
    while (source.next(&line)) {
        read << line;
        // Line numbers count from one and include empty lines; messages and row IDs build on them.
        QCOMPARE(source.lineNumber(), int(read.size()));
    }
    // A false from next ends the loop both at the end of the file and on a failure, and the status
    // tells which it was.
    QCOMPARE(source.status(), ImportSource::Ok);
    QCOMPARE(read, lines);
    // countLines goes over the file by itself and must agree with the reader on what a line is.
    QCOMPARE(ImportSource::countLines(path), int(lines.size()));
}

void TestGoodsImport::lineEndAcrossTheBuffer()
{
    // The reader holds 256 KB at a time: a CR LF whose halves fall into two reads is one line end, and so
    // is a CR at the very end of a read followed by the next line.
    for (const int before : {256 * 1024 - 1, 256 * 1024 - 2, 256 * 1024}) {
        const QByteArray first(before, 'x');
        for (const QByteArray &end : {QByteArray("\r\n"), QByteArray("\r")}) {
            const QString path = writeFile(first + end + "y\tz" + end);
            ImportSource source;
            QVERIFY(source.open(path, "UTF-8"));
            QString line;
            QVERIFY(source.next(&line));
            QCOMPARE(line.size(), before);
            QVERIFY(source.next(&line));
            QCOMPARE(line, QStringLiteral("y\tz"));
            QVERIFY(!source.next(&line));
            QCOMPARE(source.status(), ImportSource::Ok);
            QCOMPARE(ImportSource::countLines(path), 2);
        }
    }
}

// The line is cut at tabs and nowhere else, so n tabs give n + 1 cells, even when the cells are
// empty.
void TestGoodsImport::cells_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("cells");
    QTest::newRow("no tab: one cell") << "Code" << QStringList{"Code"};
    QTest::newRow("empty line: one empty cell") << "" << QStringList{""};
    QTest::newRow("two tabs: an empty cell") << "a\t\tb" << QStringList{"a", "", "b"};
    QTest::newRow("a trailing tab: an empty last cell") << "a\t" << QStringList{"a", ""};
    QTest::newRow("no trimming") << " a \t b " << QStringList{" a ", " b "};
    // Quotes are ordinary characters, so the tab between them still cuts the text.
    QTest::newRow("no quoting") << "\"a\tb\"\t'c'" << QStringList{"\"a", "b\"", "'c'"};
    QTest::newRow("commas and semicolons stay") << "1,5;2\tx" << QStringList{"1,5;2", "x"};
    QStringList hundred;
    for (int i = 1; i <= 100; ++i)
        hundred << QString::number(i);
    // One hundred cells is also the widest header that the preview accepts.
    QTest::newRow("100 cells") << hundred.join(QLatin1Char('\t')) << hundred;
}

void TestGoodsImport::cells()
{
    QFETCH(QString, line);
    QFETCH(QStringList, cells);
    QCOMPARE(ImportSource::cells(line), cells);
}

// The first comma or point is the decimal point; other characters that are not digits drop out.
// The fifth decimal rounds half up. An amount whose text may have meant something else still gets
// a value but is marked doubtful.
void TestGoodsImport::money_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("fits");
    QTest::addColumn<qint64>("units"); // ten-thousandths
    QTest::addColumn<bool>("doubtful");
    QTest::newRow("blanks, comma and currency") << "1 234,50 EUR" << true << qint64(12345000) << false;
    QTest::newRow("a minus sign is dropped") << "-5" << true << qint64(50000) << true;
    QTest::newRow("a typographic minus too") << "\u22127,25" << true << qint64(72500) << true;
    // The comma becomes the point and the later point drops out: 1.23456 is 12345.6 units and
    // rounds to 12346.
    QTest::newRow("the first comma is the point") << "1,234.56" << true << qint64(12346) << true;
    QTest::newRow("a thousands point") << "1.234,56" << true << qint64(12346) << true;
    QTest::newRow("two thousands separators") << "1,234,567" << true << qint64(12346) << true;
    // The letter drops out like any other, leaving 13, which is 130000 units.
    QTest::newRow("an exponent") << "1e3" << true << qint64(130000) << true;
    // The second point leaves the amount at 12.5 and raises no doubt, unlike the second separator
    // in 1.234,56.
    QTest::newRow("a point after the currency") << "12.50 руб." << true << qint64(125000) << false;
    QTest::newRow("no digits") << "abc" << true << qint64(0) << false;
    QTest::newRow("empty") << "" << true << qint64(0) << false;
    QTest::newRow("only a point") << "." << true << qint64(0) << false;
    QTest::newRow("a point at the end") << "5." << true << qint64(50000) << false;
    QTest::newRow("a point in front") << ",5" << true << qint64(5000) << false;
    QTest::newRow("half rounds up") << "0.00005" << true << qint64(1) << false;
    QTest::newRow("below half rounds down") << "0.00004999" << true << qint64(0) << false;
    QTest::newRow("rounding carries") << "9.99995" << true << qint64(100000) << false;
    QTest::newRow("leading zeros") << "000000000000012" << true << qint64(120000) << false;
    QTest::newRow("the largest amount") << "99999999999.9999" << true << qint64(999999999999999) << false;
    // The limit applies after rounding: the fifth decimal carries this amount to 100000000000, one
    // unit past the largest.
    QTest::newRow("rounded up past the largest") << "99999999999.99995" << false << qint64(0) << false;
    QTest::newRow("too large") << "100000000000" << false << qint64(0) << false;
}

void TestGoodsImport::money()
{
    QFETCH(QString, text);
    QFETCH(bool, fits);
    QFETCH(qint64, units);
    QFETCH(bool, doubtful);
    // Starts at a value that no row expects, so an output left unset cannot pass for a zero
    // amount.
    qint64 got = -1;
    QCOMPARE(ParseImportMoneyUnits(text, &got), fits);
    // For an amount that does not fit, the units are not looked at, but the doubtful mark is still
    // compared.
    if (fits) {
        QCOMPARE(got, units);
        QCOMPARE(ParseImportMoney(text), ImportMoneyValue(units));
    }
    QCOMPARE(ImportMoneyDoubtful(text), doubtful);
}

void TestGoodsImport::amountsStoreAndTravelExactly()
{
    // Every amount of up to eleven whole digits and four decimals comes back from the result table, in its
    // wire form, exactly as it was written.
    const QStringList amounts = {"0.0001",          "0.1",           "1234.5678",        "214748.3648",
                                 "999999.9999",     "12345678.9012", "99999999999.9999", "70368744177.6641",
                                 "10000000000.0001"};
    auto t = database();
    QVERIFY(t);
    QByteArray file("Code\tPrice\n");
    for (int i = 0; i < amounts.size(); ++i)
        file += QStringLiteral("c%1\t%2\n").arg(i).arg(amounts[i]).toUtf8();
    GoodsImportRun run(&t->db());
    QVERIFY(run.run(writeFile(file), "UTF-8", 2, {rule(1, "CODE_SHOP"), rule(2, "PRICE")}));
    const QStringList rows = result(*t, QStringLiteral("PRICE"));
    // One row for each amount must be there before the loop below steps through both lists
    // together.
    QCOMPARE(rows.size(), amounts.size());
    FbQuery q(&t->db());
    q.setTransaction(&t->read());
    q.setSql(QStringLiteral("SELECT PRICE FROM DATA_IMP_FINAL ORDER BY ID"));
    QVERIFY(q.exec());
    // IDs follow the line numbers, so ordering by ID returns the amounts in the order they were
    // written. The field itself goes to fieldText, since result would have turned it into text by
    // another route.
    for (const QString &a : amounts) {
        QCOMPARE(WireValues::fieldText(q.value(0)), a);
        q.next();
    }
    q.close();
}

// Runs the three ways a rule can get its value side by side, with empty and malformed cells among
// them.
void TestGoodsImport::everyRuleKind()
{
    auto t = database();
    QVERIFY(t);
    const QString path = writeFile("Code\tName\tPrice\tKind\tRating\tSkip\n"
                                   "T-1\tЧай\t1 200,50\tTea\t7\tx\n"
                                   "T-2\t\t\tCOFFEE\t12abc\ty\n"
                                   "T-3\tСахар\t-3\tsalt\t\tz\n");
    // Cells, a key-value list (names without regard to case, the first line of a name wins, an unknown
    // name gives the empty text) and a fixed value; the sixth column's own text is never used.
    const QList<ImportRule> rules = {
        rule(1, "CODE_SHOP"), rule(2, "NAME"),
        rule(3, "PRICE"),     rule(4, "KIND_KEY", 2, QString(), "tea=kTea\r\nCoffee=kCoffee\r\ntea=second"),
        rule(5, "RATING"),    rule(6, "STATUS_KEY", 1, "kNew")};
    GoodsImportRun run(&t->db());
    QVERIFY(run.run(path, "UTF-8", 2, rules));
    QCOMPARE(run.rows(), 3);
    // IDs start at 2 because they are file line numbers. An empty name stays an empty text, an
    // empty price and the rating 12abc become 0, the minus of -3 is dropped, and "salt", which is
    // not in the list, gives an empty key. STORE_ID has no rule and stays NULL.
    QCOMPARE(result(*t, QStringLiteral("ID, WAS_UPDATE, CODE_SHOP, NAME, PRICE, KIND_KEY, RATING, STATUS_KEY, "
                                       "STORE_ID")),
             (QStringList{"2|0|T-1|Чай|1200.5|kTea|7|kNew|NULL", "3|0|T-2||0|kCoffee|0|kNew|NULL",
                          "4|0|T-3|Сахар|3||0|kNew|NULL"}));
    QVERIFY(t->errors.isEmpty());
}

void TestGoodsImport::firstLineAndShortLines()
{
    auto t = database();
    QVERIFY(t);
    // A line with fewer cells leaves the missing columns NULL, fixed values included; an empty line makes
    // no row.
    const QString path = writeFile("Code\tPrice\tStatus\r\nA\t5\tx\r\n\r\nB\r\n");
    const QList<ImportRule> rules = {rule(1, "CODE_SHOP"), rule(2, "PRICE"), rule(3, "STATUS_KEY", 1, "kNew")};
    GoodsImportRun run(&t->db());
    QVERIFY(run.run(path, "windows-1251", 1, rules));
    QCOMPARE(result(*t, QStringLiteral("ID, CODE_SHOP, PRICE, STATUS_KEY")),
             (QStringList{"1|Code|0|kNew", "2|A|5|kNew", "4|B|NULL|NULL"}));
    QVERIFY(run.run(path, "windows-1251", 3, rules));
    QCOMPARE(result(*t, QStringLiteral("ID, CODE_SHOP")), QStringList{"4|B"});
}

// The args are the details of the message in order. For a cell these are line, column, field name
// and then the text or its lengths; for a line with too many cells they are line, cells found and
// cells in the header.
void TestGoodsImport::stoppedRunKeepsTheOldResult_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("codePage");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariantList>("args");
    const QByteArray head("Code\tName\tRating\tPrice\n");
    QTest::newRow("more cells than the header") << head + "A\tn\t1\t2\nB\tn\t1\t2\textra\n"
                                                << "UTF-8"
                                                << "LineTooManyCells" << QVariantList{3, 5, 4};
    QTest::newRow("a text longer than its field") << head + "A\t" + QByteArray(256, 'n') + "\t1\t2\n"
                                                  << "UTF-8"
                                                  << "CellTooLong" << QVariantList{2, 2, "NAME", 256, 255};
    // 3000000000 lies above 2147483647, the largest signed 32-bit number.
    QTest::newRow("a whole number too large") << head + "A\tn\t3000000000\t2\n"
                                              << "UTF-8"
                                              << "CellIntegerRange" << QVariantList{2, 3, "RATING", "3000000000"};
    // Twelve whole digits are one more than the largest amount has.
    QTest::newRow("an amount too large") << head + "A\tn\t1\t123456789012\n"
                                         << "UTF-8"
                                         << "CellMoneyRange" << QVariantList{2, 4, "PRICE", "123456789012"};
    QTest::newRow("no UTF-8") << head + "A\tn\t1\t2\nB\t\xD7\xE0\xE9\t1\t2\n"
                              << "UTF-8"
                              << "LineNotText" << QVariantList{3, "UTF-8"};
    // Byte 98 has no character in windows-1251.
    QTest::newRow("a byte the code page lacks") << head + "A\tn\t1\t2\nB\tn\x98\t1\t2\n"
                                                << "windows-1251"
                                                << "LineNotText" << QVariantList{3, "windows-1251"};
    // FF FE is the UTF-16 little-endian mark. The length is given because the text contains zero
    // bytes, and the literal is split so that the "C" is not read as part of the escape.
    QTest::newRow("UTF-16") << QByteArray("\xFF\xFE"
                                          "C\0o\0",
                                          6)
                            << "UTF-8"
                            << "FileUtf16" << QVariantList{};
}

void TestGoodsImport::stoppedRunKeepsTheOldResult()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, codePage);
    QFETCH(QString, key);
    QFETCH(QVariantList, args);
    auto t = database();
    QVERIFY(t);
    const QList<ImportRule> rules = {rule(1, "CODE_SHOP"), rule(2, "NAME"), rule(3, "RATING"), rule(4, "PRICE")};
    GoodsImportRun run(&t->db());
    // A good run first leaves one row, 2|OLD, which the failing run on the same object must not
    // touch.
    QVERIFY(run.run(writeFile("Code\tName\tRating\tPrice\nOLD\tn\t1\t2\n", "old.txt"), "UTF-8", 2, rules));
    const QString path = writeFile(bytes);
    QVERIFY(!run.run(path, codePage.toLatin1(), 2, rules));
    QCOMPARE(run.problem().key, key);
    // The detail of this problem is the file's path, which is known only after the file is written
    // here.
    if (key == QLatin1String("FileUtf16"))
        args = {path};
    QCOMPARE(run.problem().args, args);
    QCOMPARE(result(*t, QStringLiteral("ID, CODE_SHOP")), QStringList{"2|OLD"});
    QVERIFY(t->errors.isEmpty());
    // A rule naming a field the import does not know stops the run before it reads.
    QVERIFY(!run.run(path, "UTF-8", 2, {rule(1, "CODE_SHOP; DROP TABLE STORE")}));
    // The path still names the bad file, so getting this key and not the file's own shows that the
    // field names are checked first.
    QCOMPARE(run.problem().key, QStringLiteral("UnknownField"));
}

void TestGoodsImport::sameResultInEveryCodePage()
{
    const QString text = QStringLiteral("Код\tНаименование\tЦена\r\n"
                                        "Ч-1\tЧай «Сенча», зелёный\t250,00\r\n"
                                        "К-2\tКофе № 2 — арабика\t1 450,5\r\n");
    QByteArray cp1251;
    // The encoding must succeed in full, quotes, dash and number sign included, or the
    // windows-1251 file would not hold the same text as the others.
    QVERIFY(TextCodec("windows-1251").encode(text, &cp1251));
    const QList<ImportRule> rules = {rule(1, "CODE_SHOP"), rule(2, "NAME"), rule(3, "PRICE")};
    const QList<QPair<QByteArray, QByteArray>> files = {{cp1251, "windows-1251"},
                                                        {text.toUtf8(), "UTF-8"},
                                                        {"\xEF\xBB\xBF" + text.toUtf8(), "UTF-8"},
                                                        // The byte-order mark decides, whatever the choice.
                                                        {"\xEF\xBB\xBF" + text.toUtf8(), "windows-1251"}};
    // The first file sets the rows that the others must match, and the literal after the loop
    // makes sure they do not all agree on a wrong result.
    QStringList expected;
    for (const auto &[bytes, codePage] : files) {
        // A new database for each file keeps rows of an earlier code page from passing as the
        // present result.
        auto t = database();
        QVERIFY(t);
        GoodsImportRun run(&t->db());
        QVERIFY2(run.run(writeFile(bytes), codePage, 2, rules), qPrintable(run.problem().key));
        const QStringList rows = result(*t, QStringLiteral("ID, CODE_SHOP, NAME, PRICE"));
        if (expected.isEmpty())
            expected = rows;
        QCOMPARE(rows, expected);
    }
    QCOMPARE(expected, (QStringList{"2|Ч-1|Чай «Сенча», зелёный|250", "3|К-2|Кофе № 2 — арабика|1450.5"}));
}

void TestGoodsImport::preview()
{
    // Four columns, the third without a header text; previews from the first line to read up to line 500,
    // each cell followed by CR, a short line giving empty cells.
    QByteArray file("Code\tName\t\tPrice\n");
    for (int i = 2; i <= 1000; ++i)
        file += i == 3 ? QByteArray("short\n") : QStringLiteral("c%1\tn%1\tx\t%1\n").arg(i).toUtf8();
    const QString path = writeFile(file);
    ImportPreview p;
    ImportProblem problem;
    QVERIFY(GoodsImportRun::readPreview(path, "UTF-8", 2, &p, &problem));
    QCOMPARE(p.headers, (QStringList{"Code", "Name", "", "Price"}));
    QCOMPARE(p.previews.size(), 4);
    const QStringList codes = p.previews[0].split(QLatin1Char('\r'));
    QCOMPARE(codes.size(), 500); // lines 2 to 500, and the empty part after the last CR
    QCOMPARE(codes.first(), QStringLiteral("c2"));
    QCOMPARE(codes.at(1), QStringLiteral("short"));
    QCOMPARE(codes.at(498), QStringLiteral("c500"));
    QVERIFY(p.previews[1].startsWith(QStringLiteral("n2\r\rn4\r")));
    QVERIFY(GoodsImportRun::readPreview(path, "UTF-8", 1, &p, &problem));
    QVERIFY(p.previews[0].startsWith(QStringLiteral("Code\rc2\r")));
    // One line, read from line 2: the rules have their headers and empty previews.
    QVERIFY(GoodsImportRun::readPreview(writeFile("A\tB\n", "one.txt"), "UTF-8", 2, &p, &problem));
    // There is one preview for each header even when no line is left to show.
    QCOMPARE(p.previews, (QStringList{"", ""}));
    // More than 100 columns cannot be imported.
    QVERIFY(!GoodsImportRun::readPreview(writeFile(QByteArray(100, '\t'), "wide.txt"), "UTF-8", 2, &p, &problem));
    QCOMPARE(problem.key, QStringLiteral("HeaderTooManyCells"));
    QCOMPARE(problem.args, (QVariantList{101, 100}));
    QVERIFY(!GoodsImportRun::readPreview(m_dir.filePath("missing.txt"), "UTF-8", 2, &p, &problem));
    QCOMPARE(problem.key, QStringLiteral("FileAbsent"));
}

void TestGoodsImport::profilesSavedRenamedDeletedAndReadBack()
{
    const QString path = m_dir.filePath(QStringLiteral("DataExchImport.xml"));
    // The folder is shared, and a file left there would turn the expected NoFile into Loaded.
    QFile::remove(path);
    ImportProfiles profiles;
    QCOMPARE(profiles.load(path), ImportProfiles::NoFile);
    QVERIFY(profiles.names().isEmpty());
    ImportSettings s;
    s.fileName = QStringLiteral("/home/shop/прайс.txt");
    s.fromLine = 3;
    s.addNew = true;
    s.topicId = 6;
    s.codeType = QStringLiteral("CODE_PROV");
    s.provider = QStringLiteral("2");
    s.codePage = QStringLiteral("UTF-8");
    // The ampersand and the angle brackets must be escaped in XML. The CR LF inside the key list
    // needs care too, because an XML parser normalises bare line ends and the list would come back
    // changed.
    QList<ImportRule> rules = {rule(1, "CODE_PROV"), rule(2, "NAME", 1, "Чай & <кофе>"),
                               rule(3, "KIND_KEY", 2, QString(), "a=kA\r\nb=kB")};
    rules[1].notUpdate = 1;
    profiles.write(profiles.add(QStringLiteral("Чай")), s, rules);
    // Added without a write, so it has a name and no content, and it must still survive the save.
    profiles.add(QStringLiteral("Кофе"));
    profiles.write(profiles.add(QStringLiteral("Сахар")), ImportSettings(), {});
    QString error;
    QVERIFY(profiles.save(&error));

    ImportProfiles again;
    QCOMPARE(again.load(path), ImportProfiles::Loaded);
    QCOMPARE(again.names(), (QStringList{"Чай", "Кофе", "Сахар"}));
    // A QDomElement is a handle into the document, not a copy, so a change made through it changes
    // the profiles object.
    const QDomElement tea = again.find(QStringLiteral("Чай"));
    const ImportSettings read = ImportProfiles::settingsOf(tea);
    QCOMPARE(read.fileName, s.fileName);
    QCOMPARE(read.fromLine, 3);
    QVERIFY(read.addNew);
    QCOMPARE(read.topicId, 6);
    QCOMPARE(read.codeType, QStringLiteral("CODE_PROV"));
    QCOMPARE(read.provider, QStringLiteral("2"));
    QCOMPARE(read.codePage, QStringLiteral("UTF-8"));
    const QList<ImportRule> readRules = ImportProfiles::fieldsOf(tea);
    QCOMPARE(readRules.size(), 3);
    QCOMPARE(readRules[1].fixedValue, QStringLiteral("Чай & <кофе>"));
    QCOMPARE(readRules[1].notUpdate, 1);
    QCOMPARE(readRules[2].parseRule, 2);
    QCOMPARE(readRules[2].keyValue, QStringLiteral("a=kA\r\nb=kB"));

    ImportProfiles::rename(again.find(QStringLiteral("Кофе")), QStringLiteral("Кофе и какао"));
    QVERIFY(again.remove(QStringLiteral("Сахар")));
    // A second remove finds nothing and says so.
    QVERIFY(!again.remove(QStringLiteral("Сахар")));
    // Changes live in memory until a save.
    ImportProfiles unchanged;
    unchanged.load(path);
    QCOMPARE(unchanged.names(), (QStringList{"Чай", "Кофе", "Сахар"}));
    QVERIFY(again.save(&error));
    ImportProfiles last;
    last.load(path);
    // The renamed profile keeps its place in the list, and the removed one is gone from the file.
    QCOMPARE(last.names(), (QStringList{"Чай", "Кофе и какао"}));
    // Writing a profile again replaces what it held.
    last.write(last.find(QStringLiteral("Чай")), ImportSettings(), {rule(1, "NAME")});
    QCOMPARE(ImportProfiles::fieldsOf(last.find(QStringLiteral("Чай"))).size(), 1);
}

void TestGoodsImport::profileDefaults()
{
    // Any root and any child element count; what a profile lacks takes the defaults.
    const QString path = writeFile("<Root><Other name=\"x\"><Fields><Field id=\"2\"/></Fields></Other>"
                                   "<Profile name=\"y\" from_line=\"abc\" topic_id=\"z\"/></Root>",
                                   "defaults.xml");
    ImportProfiles profiles;
    QCOMPARE(profiles.load(path), ImportProfiles::Loaded);
    QCOMPARE(profiles.names(), (QStringList{"x", "y"}));
    const ImportSettings s = ImportProfiles::settingsOf(profiles.find(QStringLiteral("x")));
    QCOMPARE(s.fromLine, 2);
    QCOMPARE(s.codeType, QStringLiteral("code_shop"));
    QCOMPARE(s.provider, QStringLiteral("0"));
    QCOMPARE(s.topicId, 0);
    QVERIFY(!s.addNew);
    // A from_line that is no number counts as missing and also gives 2.
    QCOMPARE(ImportProfiles::settingsOf(profiles.find(QStringLiteral("y"))).fromLine, 2);
    const QList<ImportRule> rules = ImportProfiles::fieldsOf(profiles.find(QStringLiteral("x")));
    QCOMPARE(rules.size(), 1);
    QCOMPARE(rules[0].id, 2);
    // A field element with nothing but an id gets the field name NONE and parse rule 0.
    QCOMPARE(rules[0].fieldName, QStringLiteral("NONE"));
    QCOMPARE(rules[0].parseRule, 0);
}

void TestGoodsImport::unreadableProfilesAreKeptAside()
{
    // Opening a file for writing does not create its folder, so the folder has to exist before
    // writeFile is called.
    QDir(m_dir.path()).mkdir(QStringLiteral("bad"));
    const QString path = m_dir.filePath(QStringLiteral("bad/DataExchImport.xml"));
    // The inner element is never closed and the last tag lacks its bracket, so no XML parser can
    // accept this.
    const QByteArray broken("<Profiles><Profile name=\"a\"></Profiles");
    writeFile(broken, QStringLiteral("bad/DataExchImport.xml"));
    ImportProfiles profiles;
    QCOMPARE(profiles.load(path), ImportProfiles::Unreadable);
    QVERIFY(profiles.names().isEmpty());
    QVERIFY(!profiles.loadError().isEmpty());
    // Only the start of the name is compared, as the part after it is not fixed.
    QVERIFY(profiles.asideName().startsWith(path + QStringLiteral(".bad-")));
    QFile aside(profiles.asideName());
    QVERIFY(aside.open(QIODevice::ReadOnly));
    // The file kept aside must hold the same bytes, so that the user's rules can still be
    // recovered from it.
    QCOMPARE(aside.readAll(), broken);
    // The window goes on with an empty list; a save writes a new file and the old one stays aside.
    profiles.add(QStringLiteral("new"));
    QString error;
    // The save goes to the path given to load, although that load failed.
    QVERIFY(profiles.save(&error));
    ImportProfiles again;
    QCOMPARE(again.load(path), ImportProfiles::Loaded);
    QCOMPARE(again.names(), QStringList{"new"});
    QVERIFY(QFile::exists(profiles.asideName()));
}

// The cases need no window, so a core application is enough and no display is required. It must
// exist all the same, since database asks it for the program's folder.
QTEST_GUILESS_MAIN(TestGoodsImport)
#include "tst_goodsimport.moc"
