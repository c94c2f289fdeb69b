// A report run over many chosen rows, as the order manager makes one: the ids go into SELECT_ITEMS through the
// run's own routine (one transaction, the bar every tenth row), and a list report over them (a join with
// ORDERS, some 2 000 pages of A4) goes into a PDF file page by page. Against it, in the same run: a bare
// insert of the ids with the Firebird C API, plus a plain QPainter loop that writes the same lines at the
// same places into a QPdfWriter. Runs and baselines take turns; the medians count. The peak memory of a run
// over a quarter of the rows and of one over all of them shows whether pages are held.
//
//     build/bench/report_run [ROWS]        (default 100000)

#include "TestSupport.h"
#include "support/BareInsert.h"

#include "platform/db/FbQuery.h"
#include "platform/report/Report.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportPdf.h"
#include "shell/ProgramPaths.h"
#include "shell/ReportRun.h"
#include "shell/TDMMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <cstdio>

namespace {

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

QString codeOf(int i)
{
    return QStringLiteral("Z-%1").arg(i, 6, 10, QLatin1Char('0'));
}

QDate placedOf(int i)
{
    return QDate(2024, i % 12 + 1, i % 28 + 1);
}

ISC_TIMESTAMP timestampOf(const QDate &d)
{
    tm t{};
    t.tm_year = d.year() - 1900;
    t.tm_mon = d.month() - 1;
    t.tm_mday = d.day();
    ISC_TIMESTAMP out{};
    isc_encode_timestamp(&t, &out);
    return out;
}

// The list: a page header, one line per chosen order (its code, its date, its place in the list, a fixed
// text) and a page footer with the page number.
ReportTemplate listTemplate()
{
    ReportTemplate r;
    r.datasets << ReportDataSet{QStringLiteral("Orders"),
                                QStringLiteral("SELECT O.ID, O.CODE, O.DATE_TIME FROM SELECT_ITEMS S "
                                               "JOIN ORDERS O ON O.ID = S.ID ORDER BY O.ID")};
    const auto text = [](const QString &t, double left, double width) {
        ReportTextObject o;
        o.text = t;
        o.rect = QRectF(left, 0, width, 5);
        return o;
    };
    ReportBand head;
    head.kind = ReportBandKind::PageHeader;
    head.height = 10;
    head.objects << text(QStringLiteral("Chosen orders"), 0, 190);
    ReportBand line;
    line.kind = ReportBandKind::Data;
    line.dataset = QStringLiteral("Orders");
    line.height = 5;
    ReportTextObject placed = text(QStringLiteral("[DATE_TIME]"), 60, 40);
    placed.format = QStringLiteral("date");
    placed.mask = QStringLiteral("dd.mm.yyyy");
    line.objects << text(QStringLiteral("[LINE]"), 0, 20) << text(QStringLiteral("[CODE]"), 20, 40) << placed
                 << text(QStringLiteral("ordered in the shop"), 100, 90);
    ReportBand foot;
    foot.kind = ReportBandKind::PageFooter;
    foot.height = 8;
    foot.objects << text(QStringLiteral("Page [PAGE]"), 0, 190);
    r.bands << head << line << foot;
    return r;
}

// The same lines at the same places, painted by hand.
double plainPainter(int rows, const QString &file)
{
    QElapsedTimer timer;
    timer.start();
    QPdfWriter writer(file);
    writer.setResolution(ReportPdfResolution);
    writer.setPageLayout(
        QPageLayout(QPageSize(QSizeF(210, 297), QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                    QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    QPainter p(&writer);
    const double k = ReportPdfResolution / 25.4;
    QFont font;
    font.setPointSizeF(10);
    p.setFont(font);
    const auto cell = [&](double left, double top, double width, const QString &text) {
        p.drawText(QRectF((10 + left) * k, top * k, width * k, 5 * k), int(Qt::AlignLeft | Qt::AlignVCenter), text);
    };
    const int perPage = int((297 - 10 - 10 - 10 - 8) / 5);
    int page = 1;
    double y = 20;
    cell(0, 10, 190, QStringLiteral("Chosen orders"));
    for (int i = 1; i <= rows; ++i) {
        if ((i - 1) > 0 && (i - 1) % perPage == 0) {
            cell(0, 279, 190, QStringLiteral("Page %1").arg(page));
            writer.newPage();
            ++page;
            y = 20;
            cell(0, 10, 190, QStringLiteral("Chosen orders"));
        }
        cell(0, y, 20, QString::number(i));
        cell(20, y, 40, codeOf(i));
        cell(60, y, 40, placedOf(i).toString(QStringLiteral("dd.MM.yyyy")));
        cell(100, y, 90, QStringLiteral("ordered in the shop"));
        y += 5;
    }
    cell(0, 279, 190, QStringLiteral("Page %1").arg(page));
    p.end();
    return double(timer.nsecsElapsed()) / 1e6;
}

double bareIds(TDMMain &dm, int rows)
{
    QElapsedTimer timer;
    timer.start();
    {
        BareInsert clear(*dm.FIBDatabase, "DELETE FROM SELECT_ITEMS WHERE ID > ?", 1);
        if (!clear.ok() || !clear.set(0, ISC_LONG(-1)) || !clear.execute() || !clear.commit())
            return -1;
    }
    BareInsert insert(*dm.FIBDatabase, "INSERT INTO SELECT_ITEMS (ID) VALUES (?)", 1);
    if (!insert.ok())
        return -1;
    for (int i = 1; i <= rows; ++i) {
        if (!insert.set(0, ISC_LONG(i)) || !insert.execute()) {
            insert.printError();
            return -1;
        }
    }
    if (!insert.commit())
        return -1;
    return double(timer.nsecsElapsed()) / 1e6;
}

// The run as the order manager makes it, into the file; the pages made.
double reportRun(ReportRun &run, const QList<qint64> &ids, const QString &file, int *pages)
{
    QElapsedTimer timer;
    timer.start();
    if (!run.fillSelectItems(ids)) {
        std::fprintf(stderr, "SELECT_ITEMS cannot be filled\n");
        return -1;
    }
    run.frxReport->setReportTemplate(listTemplate());
    run.frxReport->setVariable(QStringLiteral("soft_version"), QStringLiteral("'bench'"));
    ReportError error;
    *pages = 0;
    const auto counter = QObject::connect(run.frxReport, &Report::progress, [pages](int n) { *pages = n; });
    const bool ok = run.frxReport->exportPdf(file, &error);
    QObject::disconnect(counter);
    if (!ok) {
        std::fprintf(stderr, "the report failed: %s\n", qPrintable(error.text()));
        return -1;
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
    const int runs = 3;
    ProgramPaths::setProgramFolder(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin"));
    Report::setLanguage({}, {});

    QTemporaryDir dir;
    TDMMain dm;
    DMMain = &dm;
    const QString database = dir.filePath(QStringLiteral("DATABASE.FDB"));
    if (dm.CreateShopDatabase(database, QStringLiteral("QUILT"), 8192, QStringLiteral("UTF8"),
                              ProgramPaths::programFolder() + QStringLiteral("Install.sql")) != TDMMain::Created ||
        !dm.ConnectShopDatabase(database, QStringLiteral("QUILT"), false, QStringLiteral("UTF8"))) {
        std::fprintf(stderr, "the database cannot be made\n");
        return 1;
    }
    // The order cache the list joins; made here when the schema has none.
    if (dm.SingleValue(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'ORDERS'")) ==
        QStringLiteral("0")) {
        dm.QAutoCommit->setSql(
            QStringLiteral("CREATE TABLE ORDERS (ID INTEGER NOT NULL PRIMARY KEY, CODE VARCHAR(255), DATE_TIME DATE)"));
        if (!dm.QAutoCommit->exec()) {
            std::fprintf(stderr, "the orders cannot be made\n");
            return 1;
        }
        dm.QAutoCommit->close();
    }
    {
        BareInsert orders(*dm.FIBDatabase, "INSERT INTO ORDERS (ID, CODE, DATE_TIME) VALUES (?, ?, ?)", 3);
        if (!orders.ok()) {
            orders.printError();
            std::fprintf(stderr, "the orders cannot be written\n");
            return 1;
        }
        for (int i = 1; i <= rows; ++i) {
            if (!orders.set(0, ISC_LONG(i)) || !orders.setText(1, codeOf(i).toUtf8()) ||
                !orders.set(2, timestampOf(placedOf(i))) || !orders.execute()) {
                orders.printError();
                return 1;
            }
        }
        if (!orders.commit()) {
            std::fprintf(stderr, "the orders cannot be written\n");
            return 1;
        }
    }
    QList<qint64> ids;
    for (int i = 1; i <= rows; ++i)
        ids << i;
    QWidget window;
    ReportRun run({&window});

    // Memory: a quarter of the rows, then all of them; pages go to the file as they are made, so the peak
    // stays where it was.
    int pages = 0;
    testsupport::resetPeak();
    if (reportRun(run, ids.mid(0, rows / 4), dir.filePath(QStringLiteral("quarter.pdf")), &pages) < 0)
        return 1;
    const long quarterPeak = testsupport::peakKilobytes();
    const int quarterPages = pages;
    testsupport::resetPeak();
    if (reportRun(run, ids, dir.filePath(QStringLiteral("all.pdf")), &pages) < 0)
        return 1;
    const long allPeak = testsupport::peakKilobytes();
    std::printf("peak memory: %ld KB for %d pages, %ld KB for %d pages\n", quarterPeak, quarterPages, allPeak, pages);

    QList<double> reports, bares, ratios;
    for (int turn = 0; turn < runs; ++turn) {
        const QString file = dir.filePath(QStringLiteral("run.pdf"));
        const double ms = reportRun(run, ids, file, &pages);
        const double insert = bareIds(dm, rows);
        const double paint = plainPainter(rows, dir.filePath(QStringLiteral("plain.pdf")));
        if (ms < 0 || insert < 0 || paint < 0) {
            std::fprintf(stderr, "a turn failed\n");
            return 1;
        }
        const double bare = insert + paint;
        reports << ms;
        bares << bare;
        ratios << ms / bare;
        std::printf("turn %d: run %.0f ms (%d pages, %.1f MB), bare insert %.0f ms + plain painter %.0f ms (%.1f MB)\n",
                    turn + 1, ms, pages, double(QFile(file).size()) / 1e6, insert, paint,
                    double(QFile(dir.filePath(QStringLiteral("plain.pdf"))).size()) / 1e6);
    }
    std::printf("%d rows, %d pages: report run %.0f ms, baseline %.0f ms, ratio %.2f\n", rows, pages, median(reports),
                median(bares), median(ratios));
    return 0;
}
