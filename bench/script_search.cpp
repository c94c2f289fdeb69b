// The scripts window's search through the site's files and its local console, on the program's own start-up
// against the stand-in server. The site gets 5 000 modules of 20 KB each (100 MB, arguments set both), every
// tenth holding the searched word twice; the search runs through the window (the command, the hits stored in
// SCRIPTS_SEARCH and shown with the first hit's passages) against "grep -rn" of the same word over the same
// folder in the same run. Then SCRIPTS_SEARCH gets 100 000 rows (bare inserts) and the local console selects
// them: the first rows shown, and every row read into the grid, against a bare C-API fetch of the same select.
// Runs take turns and the medians count; the last line holds both ratios and the memory.

#include "ProgramFixture.h"
#include "ShopServer.h"
#include "TalkFixture.h"
#include "TestSupport.h"
#include "support/BareFetch.h"
#include "support/BareInsert.h"
#include "support/Measures.h"

#include "app/TFMain.h"
#include "platform/db/FbDataSet.h"
#include "platform/db/FbQuery.h"
#include "platform/editor/SyntaxEditor.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/ModalLayer.h"
#include "scripts/TFScripts.h"
#include "shell/KShopApplication.h"
#include "shell/TDMMain.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <cstdio>

namespace {

const QByteArray kWord = "zebrafinch";

// The modules of the large site, each about that many bytes; every tenth holds the word twice.
bool writeSite(const QString &site, int files, int bytes)
{
    QDir().mkpath(site + QStringLiteral("/modules"));
    QByteArray line = "    $value = strtoupper(trim($row['name'])) . ' - ' . number_format($row['price'], 2);\n";
    for (int i = 0; i < files; ++i) {
        QByteArray text = "<?php\n// bench module " + QByteArray::number(i) + "\n";
        const bool hit = i % 10 == 0;
        while (text.size() < bytes) {
            if (hit && (text.size() / line.size()) % 97 == 3 && !text.contains("$" + kWord + "2"))
                text += "    $" + kWord + (text.contains("$" + kWord) ? "2" : "") + " = 1;\n";
            text += line;
        }
        QFile f(site + QStringLiteral("/modules/bench%1.php").arg(i, 5, 10, QLatin1Char('0')));
        if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
            return false;
    }
    return true;
}

template<typename T>
T *child(const char *name)
{
    return FScripts->findChild<T *>(QLatin1String(name));
}

// One search through the window: the ms until the hits are stored and shown, and their count.
double windowSearch(int *hits)
{
    QElapsedTimer timer;
    timer.start();
    child<QPushButton>("BScriptsSearch")->click();
    QCoreApplication::processEvents();
    const double ms = msSince(timer);
    *hits = FScripts->FDSScriptsSearch->recordCount();
    return ms;
}

double grepSearch(const QString &site, int *lines)
{
    QElapsedTimer timer;
    timer.start();
    QProcess grep;
    grep.start(QStringLiteral("grep"), {QStringLiteral("-rn"), QString::fromLatin1(kWord), site});
    if (!grep.waitForFinished(120000))
        return -1;
    const QByteArray out = grep.readAllStandardOutput();
    const double ms = msSince(timer);
    *lines = int(out.count('\n'));
    return ms;
}

bool fillHits(FbDatabase &db, int rows)
{
    DMMain->QAutoCommit->setSql(QStringLiteral("DELETE FROM SCRIPTS_SEARCH"));
    if (!DMMain->QAutoCommit->exec())
        return false;
    BareInsert q(db, "INSERT INTO SCRIPTS_SEARCH (ID, NAME, KIND, PATH) VALUES (?, ?, ?, ?)", 4);
    if (!q.ok())
        return false;
    for (ISC_LONG id = 1; id <= rows; ++id) {
        const QByteArray name = "module" + QByteArray::number(id) + ".php";
        if (!q.set(0, id) || !q.setText(1, name) || !q.set(2, ISC_LONG(id % 13)) ||
            !q.setText(3, "/modules/" + name) || !q.execute()) {
            q.printError();
            return false;
        }
    }
    return q.commit();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    KShopApplication app(argc, argv);
    const int files = argc > 1 ? QByteArray(argv[1]).toInt() : 5000;
    const int fileBytes = argc > 2 ? QByteArray(argv[2]).toInt() : 20000;
    const int rows = argc > 3 ? QByteArray(argv[3]).toInt() : 100000;
    const int runs = 3;

    ShopServer server;
    if (!server.start()) {
        std::fprintf(stderr, "server: %s\n", qPrintable(server.error()));
        return 1;
    }
    const QString site = server.dataFolder() + QStringLiteral("/site");
    if (!writeSite(site, files, fileBytes)) {
        std::fprintf(stderr, "the site could not be written\n");
        return 1;
    }
    ProgramFixture f;
    f.withSystemTalk = false;
    if (!f.startOnServer(server, ShopServer::demoLogin(), ShopServer::demoPassword(), QStringLiteral("Bench"))) {
        std::fprintf(stderr, "the program did not start\n");
        return 1;
    }
    ModalLayer::setAnswering(true);
    f.main()->action(QStringLiteral("AScripts"))->trigger();
    QSignalSpy loaded(FScripts, &TFScripts::treeLoaded);
    if (!FScripts || !loaded.wait(120000)) {
        std::fprintf(stderr, "the window did not load\n");
        return 1;
    }
    FScripts->resize(1200, 800);
    child<QLineEdit>("EScriptsSearch")->setText(QString::fromLatin1(kWord));
    std::printf("site: %d modules of %d bytes (%.0f MB)\n", files, fileBytes, double(files) * fileBytes / 1e6);

    const long before = peakKilobytes();
    QList<double> searches, greps, searchRatios;
    int hits = 0, grepLines = 0;
    for (int run = 0; run < runs; ++run) {
        const double s = windowSearch(&hits);
        const double g = grepSearch(site, &grepLines);
        if (hits != (files + 9) / 10 || g < 0 || grepLines != 2 * hits) {
            std::fprintf(stderr, "search: %d hits, grep %d lines\n", hits, grepLines);
            return 1;
        }
        searches << s;
        greps << g;
        searchRatios << s / g;
    }
    // The server's part alone: the same command from a second client.
    OtherClient other(server, ShopServer::demoLogin(), ShopServer::demoPassword());
    QList<double> serverParts;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer timer;
        timer.start();
        QString answer;
        if (!other.send(QStringLiteral("sc_scripts.php"), QStringLiteral("SCRIPTS_SEARCH"), QString(),
                        {QStringLiteral("keyword=") + QString::fromLatin1(kWord), QStringLiteral("sansitive=False")},
                        &answer)
                 .isEmpty())
            return 1;
        serverParts << msSince(timer);
    }
    std::printf("search: the server's part (request and answer, as a second client sends it) %.0f ms\n",
                median(serverParts));
    const long afterSearch = peakKilobytes();
    std::printf("search: %d hits in %.0f ms through the window, grep -rn %.0f ms, ratio %.2f\n", hits,
                median(searches), median(greps), median(searchRatios));

    FbDatabase &db = *DMMain->FIBDatabase;
    if (!fillHits(db, rows)) {
        std::fprintf(stderr, "SCRIPTS_SEARCH could not be filled\n");
        return 1;
    }
    const char *select = "SELECT ID, NAME, KIND, PATH FROM SCRIPTS_SEARCH";
    child<QTabWidget>("PCMain")->setCurrentWidget(child<QWidget>("TSLocalSQL"));
    child<SyntaxEditor>("SMLocalSQL")->setText(QString::fromLatin1(select));
    auto *run = child<QPushButton>("BLocalSQLRun");
    DBGrid *grid = child<DBGrid>("DBLocalQuery");
    FbDataSet *local = FScripts->FDSLocalTable;
    int bareRows = 0;
    BareFetch(db, select, bareRows); // the pages into the cache for both
    QList<double> firsts, alls, bares, consoleRatios;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer timer;
        timer.start();
        run->click();
        QCoreApplication::processEvents();
        const double first = msSince(timer);
        const int firstRows = local->recordCount();
        // Every row, as a grid scrolled to its end reads them.
        local->fetchMore(-1);
        grid->view()->scrollToBottom();
        QCoreApplication::processEvents();
        const double all = msSince(timer);
        const double bare = BareFetch(db, select, bareRows);
        if (local->recordCount() != rows || bareRows != rows || bare < 0 || firstRows >= rows) {
            std::fprintf(stderr, "console: %d rows (%d first), bare %d\n", local->recordCount(), firstRows, bareRows);
            return 1;
        }
        firsts << first;
        alls << all;
        bares << bare;
        consoleRatios << all / bare;
    }
    const long afterConsole = peakKilobytes();
    std::printf("local console: first rows shown in %.1f ms, all %d rows in %.0f ms, bare fetch %.0f ms, ratio %.2f\n",
                median(firsts), rows, median(alls), median(bares), median(consoleRatios));
    std::printf("peak memory: %ld KB before the searches, %ld KB after them, %ld KB after the console\n", before,
                afterSearch, afterConsole);
    std::printf("search %.0f ms vs grep %.0f ms, ratio %.2f (limit 5); console %.0f ms vs bare %.0f ms, ratio %.2f "
                "(limit 1.5); peak %ld KB\n",
                median(searches), median(greps), median(searchRatios), median(alls), median(bares),
                median(consoleRatios), afterConsole);
    FScripts->closeWithoutQuestion();
    return 0;
}
