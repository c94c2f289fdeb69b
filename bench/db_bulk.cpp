// Inserts the same rows of a ten-column table into fresh database files: through the dataset layer (append,
// set the fields, post), and through one bare prepared statement of the Firebird C API, each in one
// transaction. The two take turns five times, each into a database file of its own, so that the machine's
// other load weighs on both alike; the last line holds the medians and the median of the runs' ratios.

#include "TestSupport.h"
#include "support/BareInsert.h"

#include "platform/db/FbDataSet.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

namespace {

// Both sides create this same table, so their times differ only by the way the rows go in. In
// dialect 1 a DATE column holds a time of day as well, which is why CREATED and CHANGED are filled
// with full timestamps.
const char *kTable = "CREATE TABLE BULK (ID INTEGER NOT NULL PRIMARY KEY, TOPIC_ID INTEGER, QTY INTEGER, "
                     "PRICE NUMERIC(15,2), OLD_PRICE NUMERIC(15,2), CREATED DATE, CHANGED DATE, "
                     "NAME VARCHAR(100), CODE VARCHAR(20), NOTE VARCHAR(200))";

QString nameOf(int i)
{
    return QStringLiteral("Goods item number %1").arg(i);
}

// The list is taken by value, so sorting leaves the caller's runs in their order. For an even
// count the upper of the two middle values is taken, and an empty list gives 0.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

// Returns milliseconds, or -1 as soon as a step fails. Creating the file and the table and opening
// the dataset come before the timer starts; the row loop and the commit are inside it.
double layerRun(int rows)
{
    TempDatabase t;
    if (!t.ok() || !t.exec(QString::fromLatin1(kTable)))
        return -1;
    FbDataSet ds(&t.db());
    ds.setSelectSql(QStringLiteral("SELECT * FROM BULK"));
    ds.setInsertSql(QStringLiteral("INSERT INTO BULK (ID, TOPIC_ID, QTY, PRICE, OLD_PRICE, CREATED, CHANGED, NAME, "
                                   "CODE, NOTE) VALUES (:ID, :TOPIC_ID, :QTY, :PRICE, :OLD_PRICE, :CREATED, "
                                   ":CHANGED, :NAME, :CODE, :NOTE)"));
    if (!ds.open())
        return -1;
    const QDateTime base(QDate(2026, 1, 1), QTime(9, 30));
    // The fields are looked up by name once, ahead of the timer, so the loop sets values by index
    // alone.
    const int fId = ds.fieldIndex(QStringLiteral("ID")), fTopic = ds.fieldIndex(QStringLiteral("TOPIC_ID")),
              fQty = ds.fieldIndex(QStringLiteral("QTY")), fPrice = ds.fieldIndex(QStringLiteral("PRICE")),
              fOld = ds.fieldIndex(QStringLiteral("OLD_PRICE")), fCreated = ds.fieldIndex(QStringLiteral("CREATED")),
              fChanged = ds.fieldIndex(QStringLiteral("CHANGED")), fName = ds.fieldIndex(QStringLiteral("NAME")),
              fCode = ds.fieldIndex(QStringLiteral("CODE")), fNote = ds.fieldIndex(QStringLiteral("NOTE"));
    QElapsedTimer timer;
    timer.start();
    ds.disableControls();
    for (int i = 1; i <= rows; ++i) {
        ds.append();
        ds.setValue(fId, i);
        ds.setValue(fTopic, i % 500);
        ds.setValue(fQty, i % 17);
        ds.setValue(fPrice, 10.0 + i * 0.01);
        ds.setValue(fOld, 12.5);
        // One second is added per row, so a long load crosses midnight: row 100000 gets 2026-01-02
        // 13:16:40.
        ds.setValue(fCreated, base.addSecs(i));
        ds.setValue(fChanged, base);
        ds.setValue(fName, nameOf(i));
        ds.setValue(fCode, QStringLiteral("C%1").arg(i));
        ds.setValue(fNote, QStringLiteral("note"));
        if (!ds.post())
            return -1;
    }
    ds.enableControls();
    if (!t.update().commit())
        return -1;
    return double(timer.nsecsElapsed()) / 1e6;
}

// Must bind the same values as layerRun for each i, or the ratio compares different work. Creating
// the BareInsert falls inside the timed part, as does the commit.
double bareRun(int rows)
{
    TempDatabase t;
    if (!t.ok() || !t.exec(QString::fromLatin1(kTable)))
        return -1;
    QElapsedTimer timer;
    timer.start();
    BareInsert insert(t.db(),
                      "INSERT INTO BULK (ID, TOPIC_ID, QTY, PRICE, OLD_PRICE, CREATED, CHANGED, NAME, CODE, NOTE) "
                      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                      10);
    if (!insert.ok())
        return -1;
    const QDateTime base(QDate(2026, 1, 1), QTime(9, 30));
    auto stamp = [](const QDateTime &dt) {
        ISC_TIMESTAMP ts;
        // Firebird counts days from 17 November 1858, which is Julian day 2400001 in Qt:
        // 2026-01-01 is 2461042, so 61041 is stored.
        ts.timestamp_date = ISC_DATE(dt.date().toJulianDay() - 2400001);
        // Firebird's time unit is a ten-thousandth of a second, hence ten per millisecond: 09:30
        // is 34200000 ms and becomes 342000000.
        ts.timestamp_time = ISC_TIME(dt.time().msecsSinceStartOfDay()) * 10;
        return ts;
    };
    for (int i = 1; i <= rows; ++i) {
        // The indexes follow the order of the column list in the INSERT, from 0 for ID to 9 for
        // NOTE. The chain stops at the first value that fails to bind, and the row is then not
        // executed.
        const bool bound =
            insert.set(0, ISC_LONG(i)) && insert.set(1, ISC_LONG(i % 500)) && insert.set(2, ISC_LONG(i % 17)) &&
            insert.set(3, 10.0 + i * 0.01) && // NUMERIC(15,2) is a double in dialect 1
            insert.set(4, 12.5) && insert.set(5, stamp(base.addSecs(i))) && insert.set(6, stamp(base)) &&
            insert.setText(7, nameOf(i).toUtf8()) && insert.setText(8, QStringLiteral("C%1").arg(i).toUtf8()) &&
            insert.setText(9, QByteArrayLiteral("note"));
        if (!bound || !insert.execute()) {
            insert.printError();
            return -1;
        }
    }
    if (!insert.commit())
        return -1;
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 100000;
    const int runs = 5;
    QList<double> layers, bares, ratios;
    for (int run = 0; run < runs; ++run) {
        // The order changes from run to run, so neither side always has the warmer file cache.
        const bool bareFirst = run % 2 == 0;
        const double first = bareFirst ? bareRun(rows) : layerRun(rows);
        const double second = bareFirst ? layerRun(rows) : bareRun(rows);
        // Puts the two times back under their own names, whichever side ran first.
        const double bare = bareFirst ? first : second;
        const double layer = bareFirst ? second : first;
        // Catches the -1 of a failed run and also keeps a zero out of the division below.
        if (bare <= 0 || layer <= 0) {
            std::fprintf(stderr, "db_bulk: a run failed\n");
            return 1;
        }
        std::printf("run %d: dataset layer %.0f ms, bare prepared statement %.0f ms\n", run + 1, layer, bare);
        layers << layer;
        bares << bare;
        // The ratio is taken within a run, whose two halves ran close together. The median of
        // these can differ from the ratio of the two medians: layers 200, 300, 900 over bares 100,
        // 200, 300 give 2, 1.5 and 3, so 2, while the medians give 300 / 200 = 1.5.
        ratios << layer / bare;
    }
    std::printf("rows: %d, medians of %d runs\n", rows, runs);
    std::printf("bare prepared statement: %.0f ms\n", median(bares));
    std::printf("dataset layer: %.0f ms\n", median(layers));
    std::printf("dataset/bare ratio: %.2f\n", median(ratios));
    return 0;
}
