// Inserts the same rows of a ten-column table twice into fresh database files: once through the dataset
// layer (append, set the fields, post), once through one bare prepared statement of the Firebird C API,
// each in one transaction. Prints both times and, on its last line, their ratio.

#include "TestSupport.h"

#include "platform/db/FbDataSet.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <ibase.h>

#include <cstdio>
#include <cstring>

namespace {

const char *kTable = "CREATE TABLE BULK (ID INTEGER NOT NULL PRIMARY KEY, TOPIC_ID INTEGER, QTY INTEGER, "
                     "PRICE NUMERIC(15,2), OLD_PRICE NUMERIC(15,2), CREATED DATE, CHANGED DATE, "
                     "NAME VARCHAR(100), CODE VARCHAR(20), NOTE VARCHAR(200))";

QString nameOf(int i)
{
    return QStringLiteral("Goods item number %1").arg(i);
}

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

double bareRun(int rows)
{
    TempDatabase t;
    if (!t.ok() || !t.exec(QString::fromLatin1(kTable)))
        return -1;
    ISC_STATUS_ARRAY st;
    isc_tr_handle tr = 0;
    isc_stmt_handle stmt = 0;
    QElapsedTimer timer;
    timer.start();
    if (isc_start_transaction(st, &tr, 1, t.db().handle(), 0, nullptr) ||
        isc_dsql_allocate_statement(st, t.db().handle(), &stmt))
        return -1;
    const char *sql = "INSERT INTO BULK (ID, TOPIC_ID, QTY, PRICE, OLD_PRICE, CREATED, CHANGED, NAME, CODE, NOTE) "
                      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    if (isc_dsql_prepare(st, &tr, &stmt, 0, sql, 1, nullptr))
        return -1;
    std::vector<char> daBuf(XSQLDA_LENGTH(10));
    auto *da = reinterpret_cast<XSQLDA *>(daBuf.data());
    da->version = SQLDA_VERSION1;
    da->sqln = 10;
    if (isc_dsql_describe_bind(st, &stmt, 1, da))
        return -1;
    ISC_LONG id, topic, qty;
    double price, oldPrice;
    ISC_TIMESTAMP created, changed;
    char name[104], code[24], note[204];
    short nulls[10] = {};
    void *data[10] = {&id, &topic, &qty, &price, &oldPrice, &created, &changed, name, code, note};
    for (int i = 0; i < 10; ++i) {
        da->sqlvar[i].sqldata = static_cast<char *>(data[i]);
        da->sqlvar[i].sqlind = &nulls[i];
        da->sqlvar[i].sqltype |= 1;
    }
    const QDateTime base(QDate(2026, 1, 1), QTime(9, 30));
    auto stamp = [](const QDateTime &dt, ISC_TIMESTAMP *ts) {
        ts->timestamp_date = ISC_DATE(dt.date().toJulianDay() - 2400001);
        ts->timestamp_time = ISC_TIME(dt.time().msecsSinceStartOfDay()) * 10;
    };
    auto text = [](XSQLVAR &v, char *buf, const QByteArray &bytes) {
        std::memcpy(buf, bytes.constData(), size_t(bytes.size()));
        v.sqltype = SQL_TEXT | 1;
        v.sqllen = short(bytes.size());
    };
    for (int i = 1; i <= rows; ++i) {
        id = i;
        topic = i % 500;
        qty = i % 17;
        price = 10.0 + i * 0.01;
        oldPrice = 12.5;
        stamp(base.addSecs(i), &created);
        stamp(base, &changed);
        text(da->sqlvar[7], name, nameOf(i).toUtf8());
        text(da->sqlvar[8], code, QStringLiteral("C%1").arg(i).toUtf8());
        text(da->sqlvar[9], note, QByteArrayLiteral("note"));
        if (isc_dsql_execute(st, &tr, &stmt, 1, da)) {
            isc_print_status(st);
            return -1;
        }
    }
    isc_dsql_free_statement(st, &stmt, DSQL_drop);
    if (isc_commit_transaction(st, &tr))
        return -1;
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 100000;
    const double bare = bareRun(rows);
    const double layer = layerRun(rows);
    if (bare <= 0 || layer <= 0) {
        std::fprintf(stderr, "db_bulk: a run failed\n");
        return 1;
    }
    std::printf("rows: %d\n", rows);
    std::printf("bare prepared statement: %.0f ms\n", bare);
    std::printf("dataset layer: %.0f ms\n", layer);
    std::printf("dataset/bare ratio: %.2f\n", layer / bare);
    return 0;
}
