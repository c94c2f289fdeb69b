// A dataset of many rows and 30 columns opened into the data grid: the time to open and show it, to scroll to
// its end and to sort it by a text column, against a bare fetch of the same rows through the Firebird C API
// (one prepared select, rows fetched into its own buffers). Prints the dataset's memory per row next to the
// rows' raw size (what the client API hands over: the fixed size of each value, the length of each text).
// The last line holds the open-and-show time, the bare fetch and their ratio (medians of several runs).

#include "TestSupport.h"
#include "support/BareFetch.h"
#include "support/BareInsert.h"
#include "support/Measures.h"

#include "platform/db/FbDataSet.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBGridColumn.h"
#include "platform/ui/DataSource.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>
#include <QVBoxLayout>

#include <ibase.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

const char *kSelect = "SELECT * FROM WIDE ORDER BY ID";

// Ten integers, six money columns, three dates and eleven texts, as a goods or price list has them.
bool fill(TempDatabase &t, int rows)
{
    QString create = QStringLiteral("CREATE TABLE WIDE (ID INTEGER NOT NULL PRIMARY KEY, POS INTEGER");
    for (int i = 1; i <= 6; ++i)
        create += QStringLiteral(", N%1 INTEGER").arg(i);
    create += QStringLiteral(", F1 SMALLINT, F2 SMALLINT");
    for (int i = 1; i <= 6; ++i)
        create += QStringLiteral(", P%1 NUMERIC(15,2)").arg(i);
    for (int i = 1; i <= 3; ++i)
        create += QStringLiteral(", D%1 DATE").arg(i);
    create += QStringLiteral(", NAME VARCHAR(100), CODE VARCHAR(30)");
    for (int i = 1; i <= 9; ++i)
        create += QStringLiteral(", S%1 VARCHAR(%2)").arg(i).arg(i % 3 == 0 ? 255 : 60);
    create += QStringLiteral(");");
    if (!t.exec(create) || !t.update().commit())
        return false;
    QString insert = QStringLiteral("INSERT INTO WIDE VALUES (?");
    for (int i = 1; i < 30; ++i)
        insert += QStringLiteral(", ?");
    insert += QLatin1Char(')');
    BareInsert ins(t.db(), insert.toUtf8().constData(), 30);
    if (!ins.ok())
        return false;
    static const char *words[] = {"чайник", "кружка", "ложка", "lamp", "table", "стол", "стул", "box", "полка", "vase"};
    quint32 seed = 12345;
    const auto next = [&seed]() { return seed = seed * 1103515245u + 12345u; };
    for (int r = 1; r <= rows; ++r) {
        bool ok = ins.set(0, ISC_LONG(r)) && ins.set(1, ISC_LONG(r));
        for (int i = 0; i < 6; ++i)
            ok = ok && ins.set(2 + i, ISC_LONG(next() % 100000));
        ok = ok && ins.set(8, short(next() % 2)) && ins.set(9, short(next() % 5));
        for (int i = 0; i < 6; ++i)
            ok = ok && ins.set(10 + i, double(next() % 1000000) / 100.0);
        for (int i = 0; i < 3; ++i) {
            ISC_TIMESTAMP ts;
            ts.timestamp_date = ISC_DATE(58000 + next() % 5000);
            ts.timestamp_time = ISC_TIME(next() % 86400) * 10000;
            ok = ok && ins.set(16 + i, ts);
        }
        const QString name = QStringLiteral("%1 %2 %3")
                                 .arg(QString::fromUtf8(words[next() % 10]), QString::fromUtf8(words[next() % 10]))
                                 .arg(next() % 10000);
        ok = ok && ins.setText(19, name.toUtf8()) && ins.setText(20, QByteArray::number(r * 7919 % 1000003));
        for (int i = 0; i < 9; ++i) {
            if ((r + i) % 4 == 0)
                ins.setNull(21 + i);
            else
                ok = ok && ins.setText(21 + i, QStringLiteral("%1 %2")
                                                   .arg(QString::fromUtf8(words[(r + i) % 10]))
                                                   .arg(next() % 1000)
                                                   .toUtf8());
        }
        if (!ok || !ins.execute())
            return false;
    }
    return ins.commit();
}

// The select prepared with the C API alone and every row fetched into its buffers; the raw size is summed on
// the way.
double bareFetch(FbDatabase &db, int &rows, double &rawBytes)
{
    return BareFetch(db, kSelect, rows, &rawBytes);
}

struct Figures
{
    double openShow = 0, scrollEnd = 0, sort = 0;
    double bytesPerRow = 0;
};

bool gridRun(TempDatabase &t, int rows, Figures &f)
{
    QWidget window;
    window.setObjectName(QStringLiteral("FBench"));
    auto *grid = new DBGrid;
    grid->setObjectName(QStringLiteral("DBWide"));
    grid->setSortLocal(true);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(grid);
    const size_t heapBefore = heapInUse();
    FbDataSet ds(&t.db());
    ds.setSelectSql(QString::fromLatin1(kSelect));
    DataSource source(&ds, nullptr);
    for (const char *name :
         {"ID", "POS", "N1", "N2", "N3",   "N4",   "N5", "N6", "F1", "F2", "P1", "P2", "P3", "P4", "P5",
          "P6", "D1",  "D2", "D3", "NAME", "CODE", "S1", "S2", "S3", "S4", "S5", "S6", "S7", "S8", "S9"})
        grid->addColumn(QString::fromLatin1(name));
    grid->setDataSource(&source);
    window.resize(1200, 700);

    QElapsedTimer timer;
    timer.start();
    if (!ds.open() || ds.recordCount() != rows)
        return false;
    const size_t heapAfter = heapInUse();
    window.show();
    grid->view()->viewport()->repaint();
    QCoreApplication::processEvents();
    f.openShow = msSince(timer);
    f.bytesPerRow = double(heapAfter - heapBefore) / rows;

    timer.restart();
    ds.last();
    grid->view()->viewport()->repaint();
    QCoreApplication::processEvents();
    f.scrollEnd = msSince(timer);
    if (grid->view()->rowAt(grid->view()->viewport()->height() / 2) < rows - 100)
        return false;

    timer.restart();
    grid->setSortFields({{QStringLiteral("NAME"), true}});
    grid->view()->viewport()->repaint();
    QCoreApplication::processEvents();
    f.sort = msSince(timer);
    for (int r = 1; r < ds.recordCount(); r += 997) {
        if (QString::localeAwareCompare(ds.valueAt(r - 1, 19).toString(), ds.valueAt(r, 19).toString()) > 0)
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
    const int runs = 5;
    TempDatabase t;
    if (!t.ok() || !fill(t, rows)) {
        std::fprintf(stderr, "set-up failed\n");
        return 1;
    }
    int fetched = 0;
    double raw = 0;
    bareFetch(t.db(), fetched, raw); // the file's pages into the cache for both alike

    QList<double> opens, bares, ratios, scrolls, sorts;
    double bytesPerRow = 0;
    for (int run = 0; run < runs; ++run) {
        const double bare = bareFetch(t.db(), fetched, raw);
        Figures f;
        if (bare < 0 || fetched != rows || !gridRun(t, rows, f)) {
            std::fprintf(stderr, "run %d failed\n", run + 1);
            return 1;
        }
        std::printf("run %d: open and show %.0f ms, scroll to the end %.0f ms, sort by a text %.0f ms, "
                    "bare fetch %.0f ms\n",
                    run + 1, f.openShow, f.scrollEnd, f.sort, bare);
        opens << f.openShow;
        bares << bare;
        ratios << f.openShow / bare;
        scrolls << f.scrollEnd;
        sorts << f.sort;
        bytesPerRow = f.bytesPerRow;
    }
    std::printf("rows: %d of 30 columns; raw data %.0f bytes a row; the dataset holds %.0f bytes a row (%.2f times)\n",
                rows, raw / rows, bytesPerRow, bytesPerRow / (raw / rows));
    std::printf("scroll to the end %.0f ms, sort by a text %.0f ms\n", median(scrolls), median(sorts));
    std::printf("open and show %.0f ms, bare fetch %.0f ms, ratio %.2f\n", median(opens), median(bares),
                median(ratios));
    return 0;
}
