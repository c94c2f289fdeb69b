// The client manager's working copy on many clients: the stand-in server makes CLIENTS clients with a value of
// every profile field (ten); the fetch (PREPARE_EXTEND_CLIENT, then the set GET_CLIENT into CLIENT and
// CLIENT_FIELD_VALUE) is timed without the time spent waiting for the server, against a bare C-API insert of
// the same rows into a database of the same schema. Then the client list is opened with a chosen profile field
// in a grid, against a bare fetch of its select, and 10 000 clients are marked changed (as the missing values'
// step does) and their rows sent by the save's first upload (without the server's time), against a bare insert
// of those rows. Prints the peak memory after the fetch; run it with 10000 and 100000 clients to see that it
// stays flat. Arguments: CLIENTS (100000). The last line holds the fetch, the bare insert and their ratio.

#include "GatewayFixture.h"
#include "TestSupport.h"
#include "support/BareFetch.h"
#include "support/BareInsert.h"
#include "support/Measures.h"

#include "catalogue/filters/FilterPack.h"
#include "platform/db/FbDataSet.h"
#include "platform/db/FbDatabase.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSource.h"
#include "platform/ui/ModalLayer.h"
#include "shell/FormDataSets.h"
#include "shell/ProgramPaths.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

#include <ibase.h>

#include <cstdio>

namespace {

constexpr int kFields = 10;
constexpr int kSaved = 10000;

ISC_TIMESTAMP stamp(int days, int seconds)
{
    ISC_TIMESTAMP ts;
    ts.timestamp_date = ISC_DATE(60431 + days); // 2024-05-01
    ts.timestamp_time = ISC_TIME(seconds) * 10000;
    return ts;
}

// The fetched rows, or only the clients (values false), inserted with one bare prepared statement per table
// into a fresh database made from the shop's schema script.
double bareInsert(int clients, int first, bool values)
{
    TempDatabase t;
    QFile script(ProgramPaths::programFolder() + QStringLiteral("Install.sql"));
    if (!t.ok() || !script.open(QIODevice::ReadOnly) || !t.exec(QString::fromUtf8(script.readAll())) ||
        !t.update().commit())
        return -1;
    QElapsedTimer timer;
    timer.start();
    {
        BareInsert insert(t.db(),
                          "INSERT INTO CLIENT (ID, WAS_UPDATE, GROUP_ID, LOGIN, PASS, DISCOUNT, ORDER_SUM, REG_DATE, "
                          "LAST_DATE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                          9);
        if (!insert.ok())
            return -1;
        for (int i = 0; i < clients; ++i) {
            const int id = first + i;
            const bool ok = insert.set(0, ISC_LONG(id)) && insert.set(1, short(0)) && insert.set(2, ISC_LONG(1 + i % 3)) &&
                            insert.setText(3, QByteArray("bench") + QByteArray::number(id)) && insert.setText(4, "") &&
                            insert.set(5, double(i % 5 == 0 ? 5 : 0)) && insert.set(6, (i % 1000) * 7.25) &&
                            insert.set(7, stamp(0, 36000)) && insert.set(8, stamp(1, 41400));
            if (!ok || !insert.execute())
                return -1;
        }
        if (!insert.commit())
            return -1;
    }
    if (!values)
        return msSince(timer);
    BareInsert insert(t.db(),
                      "INSERT INTO CLIENT_FIELD_VALUE (ID, BASE_ID, WAS_UPDATE, WILL_DELETE, CLIENT_ID, FIELD_ID, "
                      "CONTENT) VALUES (?, ?, ?, ?, ?, ?, ?)",
                      7);
    if (!insert.ok())
        return -1;
    int row = 0;
    for (int i = 0; i < clients; ++i) {
        for (int field = 1; field <= kFields; ++field) {
            ++row;
            const int id = first + i;
            if (!insert.set(0, ISC_LONG(row)) || !insert.set(1, ISC_LONG(row + 600)) || !insert.set(2, short(0)) ||
                !insert.set(3, short(0)) || !insert.set(4, ISC_LONG(id)) || !insert.set(5, ISC_LONG(field)) ||
                !insert.setText(6, QStringLiteral("Значение %1 клиента %2").arg(field).arg(id).toUtf8()) ||
                !insert.execute())
                return -1;
        }
    }
    if (!insert.commit())
        return -1;
    return msSince(timer);
}

const char *const kClientSelect =
    "SELECT C.ID, C.WAS_UPDATE, C.GROUP_ID, C.LOGIN, C.PASS, C.DISCOUNT, C.ORDER_SUM, C.REG_DATE, C.LAST_DATE, "
    "CFV.ID AS F_ID, CFV.CONTENT AS F_CONTENT, CF.MASK_EDIT AS F_MASK_EDIT FROM CLIENT C "
    "LEFT JOIN CLIENT_FIELD_VALUE CFV ON C.ID = CFV.CLIENT_ID AND CFV.FIELD_ID = :FIELD_ID "
    "LEFT JOIN CUT_CLIENT_FIELD CF ON CFV.FIELD_ID = CF.ID ORDER BY C.ID";

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int clients = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
    ModalLayer::setAnswering(true);
    for (int i = 0; i < 20; ++i)
        ModalLayer::pushBoxAnswer(1);
    ProgramPaths::setProgramFolder(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin"));

    GatewayFixture f;
    QString error;
    if (!f.start(&error)) {
        std::fprintf(stderr, "set-up failed: %s\n", qPrintable(error));
        return 1;
    }
    TFServerGo *g = f.gateway.get();
    g->BeginTransfer(nullptr);
    g->SelectScript(QStringLiteral("sc_client_manager.php"));
    g->AddParam(QStringLiteral("clients"), QString::number(clients));
    const bool made = g->RunCommand(QStringLiteral("TEST_CLIENTS"), 0);
    const int first = g->AnswerText.toInt();
    g->EndTransfer(nullptr);
    if (!made || first <= 0) {
        QFile log(f.server.dataFolder() + QStringLiteral("/server.log"));
        log.open(QIODevice::ReadOnly);
        std::fprintf(stderr, "the server's clients could not be made: %s\n%s\n", qPrintable(g->AnswerText),
                     log.readAll().right(2000).constData());
        return 1;
    }
    if (!g->BeginTransfer(nullptr) || !g->GetTables(nullptr, QStringLiteral("GET_CLIENT_RELATIVE"), QString(), 0)) {
        std::fprintf(stderr, "the lists could not be fetched\n");
        return 1;
    }
    g->EndTransfer(nullptr);

    const long before = peakKilobytes();
    QElapsedTimer timer;
    timer.start();
    if (!g->BeginTransfer(nullptr))
        return 1;
    g->resetServerWait();
    g->SelectScript(QStringLiteral("sc_client_manager.php"));
    g->ClearParams();
    g->AddParams({QStringLiteral("mode=and"),
                  QStringLiteral("?client:id:from_to=") + QString::number(first) + QStringLiteral("%2F") +
                      QString::number(first + clients - 1)});
    const bool prepared = g->RunCommand(QStringLiteral("PREPARE_EXTEND_CLIENT"), 0);
    const QString count = g->AnswerText;
    const bool fetched = prepared && count.toInt() == clients &&
                         g->GetTables(nullptr, QStringLiteral("GET_CLIENT"), QString(), 0);
    const double serverMs = double(g->serverWaitMs());
    g->EndTransfer(nullptr);
    const double fetchMs = msSince(timer) - serverMs;
    const long after = peakKilobytes();
    const QString stored = f.value(QStringLiteral("SELECT COUNT(*) FROM CLIENT"));
    const QString values = f.value(QStringLiteral("SELECT COUNT(*) FROM CLIENT_FIELD_VALUE"));
    if (!fetched || stored.toInt() != clients || values.toInt() != clients * kFields) {
        std::fprintf(stderr, "fetch failed (%s chosen): %s clients, %s values\n", qPrintable(count), qPrintable(stored),
                     qPrintable(values));
        return 1;
    }
    const double bareMs = bareInsert(clients, first, true);
    std::printf("fetch of %d clients with %d values: %.0f ms (server %.0f ms), bare insert %.0f ms\n", clients,
                clients * kFields, fetchMs, serverMs, bareMs);

    // The client list with the city's values.
    QWidget form;
    DMMain = f.dm.get();
    FbDataSet *list = NewDataSet(&form, "FDSClient", {.select = QString::fromLatin1(kClientSelect)});
    DataSource *source = NewDataSource(&form, "DSClient", list);
    DBGrid grid(&form);
    grid.setDataSource(source);
    grid.setFooterVisible(true);
    for (const char *column : {"ID", "GROUP_ID", "LOGIN", "DISCOUNT", "ORDER_SUM", "REG_DATE", "F_CONTENT"})
        grid.addColumn(QLatin1String(column));
    form.resize(1200, 800);
    grid.resize(1200, 800);
    form.show();
    QElapsedTimer open;
    open.start();
    list->setParam(QStringLiteral("FIELD_ID"), 7);
    if (!list->open())
        return 1;
    QApplication::processEvents();
    const double openMs = msSince(open);
    int bareRows = 0;
    QByteArray bareSql(kClientSelect);
    bareSql.replace(":FIELD_ID", "7");
    const double bareFetchMs = BareFetch(*f.dm->FIBDatabase, bareSql.constData(), bareRows);
    if (bareFetchMs < 0 || bareRows != list->recordCount()) {
        std::fprintf(stderr, "bare fetch failed (%d rows, the grid %d)\n", bareRows, list->recordCount());
        return 1;
    }
    std::printf("client list of %d rows: %.1f ms, bare fetch %.1f ms, ratio %.2f\n", bareRows, openMs, bareFetchMs,
                openMs / bareFetchMs);
    list->close();

    // 10 000 clients marked changed and sent.
    const int saved = qMin(kSaved, clients);
    QElapsedTimer save;
    save.start();
    if (!f.exec(QStringLiteral("UPDATE CLIENT SET WAS_UPDATE = 1 WHERE ID < %1").arg(first + saved)) ||
        !g->BeginTransfer(nullptr))
        return 1;
    g->resetServerWait();
    const bool sent = g->PutUpdatedRows(QStringLiteral("UPDATE_CLIENT"), QStringLiteral("V_CLIENT_UPDATE"),
                                        QStringLiteral("client"), 0) &&
                      f.exec(QStringLiteral("UPDATE CLIENT SET WAS_UPDATE = 0"));
    const double saveServerMs = double(g->serverWaitMs());
    g->EndTransfer(nullptr);
    const double saveMs = msSince(save) - saveServerMs;
    const double bareSaveMs = bareInsert(saved, first, false);
    if (!sent) {
        std::fprintf(stderr, "the save failed\n");
        return 1;
    }
    std::printf("save of %d clients: %.0f ms (server %.0f ms), bare insert of the rows %.0f ms, ratio %.2f\n", saved,
                saveMs, saveServerMs, bareSaveMs, saveMs / bareSaveMs);
    std::printf("peak memory: %ld kB before the fetch, %ld kB after it\n", before, after);
    std::printf("fetch %.0f ms, bare insert %.0f ms, ratio %.2f\n", fetchMs, bareMs, fetchMs / bareMs);
    return 0;
}
