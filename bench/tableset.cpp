// Downloads a table set of many rows from the stand-in server into the local database through the
// gateway's GetTables, splitting the time into the server's part (waiting for the answers) and the client's
// part (unpacking, decoding, parsing and storing them as they are read), and compares the client's part with a bare
// bulk insert of the same rows into the same kind of database file: one prepared statement of the
// Firebird C API in one transaction. Prints the peak memory after the first download; run it with 10000
// and with 100000 rows to see that it stays flat. The last line holds the client's part, the bare insert
// and their ratio (medians of several runs).

#include "GatewayFixture.h"
#include "TestSupport.h"
#include "support/BareInsert.h"

#include "platform/db/FbDatabase.h"
#include "platform/ui/ModalLayer.h"
#include "shell/ProgramPaths.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>

namespace {

long peakKilobytes()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// The rows the server's TEST_DEMO_ROWS makes, inserted with one bare prepared statement into the demo
// table of a fresh database made from the shop's schema script, as the download's is.
double bareInsert(int rows)
{
    TempDatabase t;
    QFile script(ProgramPaths::programFolder() + QStringLiteral("Install.sql"));
    if (!t.ok() || !script.open(QIODevice::ReadOnly) || !t.exec(QString::fromUtf8(script.readAll())) ||
        !t.update().commit())
        return -1;
    QElapsedTimer timer;
    timer.start();
    BareInsert insert(t.db(), "INSERT INTO DEMO (ID, NAME, PRICE, MADE, NOTE, POS) VALUES (?, ?, ?, ?, ?, ?)", 6);
    if (!insert.ok())
        return -1;
    for (int i = 1; i <= rows; ++i) {
        const qint64 secs = 1700000000 + qint64(i) * 61;
        ISC_TIMESTAMP made;
        made.timestamp_date = ISC_DATE(secs / 86400 + 40587);
        made.timestamp_time = ISC_TIME(secs % 86400) * 10000;
        bool bound = insert.set(0, ISC_LONG(i)) &&
                     insert.setText(1, QStringLiteral("Товар номер %1").arg(i).toUtf8()) &&
                     insert.set(2, 10 + i / 100.0) && insert.set(3, made) && insert.set(5, ISC_LONG(i));
        if (i % 3 == 0)
            insert.setNull(4);
        else
            bound = bound && insert.setText(4, QStringLiteral("примечание %1").arg(i).toUtf8());
        if (!bound || !insert.execute())
            return -1;
    }
    if (!insert.commit())
        return -1;
    return double(timer.nsecsElapsed()) / 1e6;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
    const int runs = 5;
    ModalLayer::setAnswering(true);
    // The schema and the language files lie beside the program, not beside the benchmarks.
    ProgramPaths::setProgramFolder(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin"));

    GatewayFixture f;
    QString error;
    if (!f.start(&error)) {
        std::fprintf(stderr, "set-up failed: %s\n", qPrintable(error));
        return 1;
    }
    f.gateway->BeginTransfer(nullptr);
    f.gateway->SelectScript(QStringLiteral("sc_table.php"));
    f.gateway->AddParam(QStringLiteral("rows"), QString::number(rows));
    const bool filled = f.gateway->RunCommand(QStringLiteral("TEST_DEMO_ROWS"), 0);
    f.gateway->EndTransfer(nullptr);
    if (!filled) {
        std::fprintf(stderr, "the server's rows could not be made\n");
        return 1;
    }

    // Downloads and bare inserts take turns, each into a fresh database file, so that the machine's other
    // load weighs on both alike; the median of the pairs counts.
    const long before = peakKilobytes();
    long after = 0;
    QList<double> clients, bares, ratios;
    int partRows = 0;
    for (int run = 0; run < runs; ++run) {
        if (run > 0 && !f.start(&error)) {
            std::fprintf(stderr, "set-up failed: %s\n", qPrintable(error));
            return 1;
        }
        TFServerGo *g = f.gateway.get();
        QElapsedTimer timer;
        timer.start();
        g->BeginTransfer(nullptr);
        g->resetServerWait();
        const bool ok = g->GetTables(nullptr, QStringLiteral("GET_DEMO"), QString(), 0);
        const double serverMs = double(g->serverWaitMs());
        partRows = g->MaxGetInstr;
        g->EndTransfer(nullptr);
        const double totalMs = double(timer.nsecsElapsed()) / 1e6;
        const QString stored = f.value(QStringLiteral("SELECT COUNT(*) FROM DEMO"));
        if (!ok || stored.toInt() != rows) {
            std::fprintf(stderr, "download failed: %s rows stored\n", qPrintable(stored));
            return 1;
        }
        if (run == 0)
            after = peakKilobytes(); // before any bare insert adds a database of its own
        const double clientMs = totalMs - serverMs;
        const double bareMs = bareInsert(rows);
        if (bareMs < 0) {
            std::fprintf(stderr, "bare insert failed\n");
            return 1;
        }
        std::printf("run %d: download %.0f ms (server %.0f ms, client %.0f ms), bare insert %.0f ms\n", run + 1,
                    totalMs, serverMs, clientMs, bareMs);
        clients << clientMs;
        bares << bareMs;
        ratios << clientMs / bareMs;
    }
    std::printf("rows: %d in parts of %d\n", rows, partRows);
    std::printf("peak memory: %ld kB before the download, %ld kB after it\n", before, after);
    std::printf("client %.0f ms, bare insert %.0f ms, ratio %.2f\n", median(clients), median(bares), median(ratios));
    return 0;
}
