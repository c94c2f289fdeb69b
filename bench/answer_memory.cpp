// Downloads table sets whose answer is one large part from the stand-in server through the gateway's
// GetTables, into a fresh database each time, and measures the client's peak memory growth while it
// downloads and stores the answer, against the answer's size (the XML text the server sends, zipped on the
// wire). Arguments: the answer sizes in MB (default 50 and 200). The last line holds the largest growth
// to answer ratio.

#include "GatewayFixture.h"
#include "TestSupport.h"

#include "exchange/ConnectParams.h"
#include "exchange/RequestEngine.h"
#include "exchange/RequestEnvelope.h"
#include "exchange/TMsMultiPartFormDataStream.h"
#include "platform/net/HttpPost.h"
#include "platform/ui/ModalLayer.h"
#include "platform/zip/ZipArchive.h"
#include "shell/ProgramPaths.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>

namespace {

// The server's demo row as it comes: some 290 bytes of XML, a third of it a text that compresses as
// hexadecimal does.
const double kRowBytes = 290;

bool command(GatewayFixture &f, const QString &name, const QStringList &params)
{
    TFServerGo *g = f.gateway.get();
    if (!g->BeginTransfer(nullptr))
        return false;
    g->SelectScript(QStringLiteral("sc_table.php"));
    g->AddParams(params);
    const bool ok = g->RunCommand(name, 0);
    g->EndTransfer(nullptr);
    return ok;
}

// The first part of the set, fetched by a bare request: its size on the wire and its XML text's size.
bool answerSizes(GatewayFixture &f, qint64 *wire, qint64 *text)
{
    RequestFields fields;
    QString key, answer, log;
    if (!RequestEngine::PrepareFields(*f.params, QStringLiteral("GET_TABLES"),
                                      QStringLiteral("starting=yes&get_command=GET_DEMO"), {}, fields, key, answer,
                                      log))
        return false;
    TMsMultiPartFormDataStream body;
    if (!RequestEnvelope::build(fields, body))
        return false;
    HttpPost http;
    http.setUrl(f.params->connection.url + QStringLiteral("/system/core/sc_table.php"));
    http.setContentType(body.ContentType);
    if (!http.post(body.data()) || !http.answer().startsWith("ZIP_RESULT"))
        return false;
    *wire = http.answer().size();
    QByteArray xml;
    if (!ZipArchive::readEntry(http.answer().mid(42), QString::fromLatin1(http.answer().mid(10, 32)) + ".xml", &xml))
        return false;
    *text = xml.size();
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << QByteArray(argv[i]).toInt();
    if (sizes.isEmpty())
        sizes = {50, 200};
    ModalLayer::setAnswering(true);
    // The schema and the language files lie beside the program, not beside the benchmarks.
    ProgramPaths::setProgramFolder(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin"));

    GatewayFixture f;
    QString error;
    if (!f.start(&error)) {
        std::fprintf(stderr, "set-up failed: %s\n", qPrintable(error));
        return 1;
    }
    double worst = 0;
    for (int mb : std::as_const(sizes)) {
        const int rows = int(mb * 1e6 / kRowBytes);
        if (!command(f, QStringLiteral("TEST_DEMO_ROWS"), {QStringLiteral("rows=%1").arg(rows)}) ||
            f.server.query(QStringLiteral("UPDATE demo SET note = 'примечание ' || id || ' ' || "
                                          "lower(hex(randomblob(85)))"))
                    .value(0) == QLatin1String("<query failed>")) {
            std::fprintf(stderr, "the server's rows could not be made\n");
            return 1;
        }
        // One part holds the whole set.
        f.settings.WriteShopIni(QStringLiteral("DataTransfer"), QStringLiteral("MaxGetInstr"),
                                QString::number(rows + 10));
        qint64 wire = 0, text = 0;
        if (!answerSizes(f, &wire, &text)) {
            std::fprintf(stderr, "the answer could not be fetched\n");
            return 1;
        }
        if (!f.start(&error)) {
            std::fprintf(stderr, "set-up failed: %s\n", qPrintable(error));
            return 1;
        }
        // Memory freed by what came before is given back, so that it does not hide this download's growth.
        const bool reset = testsupport::resetPeak();
        const long before = testsupport::residentKilobytes();
        if (!reset || before < 0) {
            std::fprintf(stderr, "the peak memory cannot be read\n");
            return 1;
        }
        TFServerGo *g = f.gateway.get();
        QElapsedTimer timer;
        timer.start();
        g->BeginTransfer(nullptr);
        const bool ok = g->GetTables(nullptr, QStringLiteral("GET_DEMO"), QString(), 0);
        g->EndTransfer(nullptr);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        const long peak = testsupport::peakKilobytes();
        const QString stored = f.value(QStringLiteral("SELECT COUNT(*) FROM DEMO"));
        if (!ok || stored.toInt() != rows) {
            std::fprintf(stderr, "download failed: %s rows stored\n", qPrintable(stored));
            return 1;
        }
        const double growth = double(peak - before) * 1024;
        const double ratio = growth / double(text);
        worst = qMax(worst, ratio);
        std::printf("%d rows: answer %.1f MB of XML (%.1f MB on the wire), %.0f ms; memory %ld kB before, peak "
                    "growth %.1f MB, %.2f times the answer (%.2f times its size on the wire)\n",
                    rows, double(text) / 1e6, double(wire) / 1e6, ms, before, growth / 1e6, ratio,
                    growth / double(wire));
        std::fflush(stdout);
    }
    std::printf("peak memory growth against the answer's size: ratio %.2f (limit 2)\n", worst);
    return 0;
}
