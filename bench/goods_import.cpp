// Reads a goods file of many lines and 30 columns (every goods field, in the shop's wire code page) by rules
// into DATA_IMP_FINAL, as the import's run does, and compares it with a bare bulk insert of the same rows
// (already converted) into the same kind of database file: one prepared statement of the Firebird C API in
// one transaction. Prints the peak memory after the first run; run it with 10000 and with 100000 lines to see
// that it stays flat. The last line holds the run, the bare insert and their ratio (medians of several runs).

#include "TestSupport.h"
#include "support/Measures.h"
#include "support/BareInsert.h"

#include "exchange/GoodsImportRun.h"
#include "platform/os/TextCodec.h"
#include "shell/ProgramPaths.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>


#include <algorithm>
#include <cstdio>

namespace {

// The cells of line i, one per goods field in the fields' order.
QStringList cellsOf(int i)
{
    const QString n = QString::number(i);
    QStringList cells;
    for (const ImportField &f : GoodsImportRun::fields()) {
        switch (f.kind) {
        case ImportField::Integer:
            cells << QString::number(f.name == QLatin1String("STORE_ID") ? i : i % 7);
            break;
        case ImportField::Money:
            cells << QStringLiteral("%1 %2,%3")
                         .arg(i % 90 + 1)
                         .arg(i % 1000, 3, 10, QLatin1Char('0'))
                         .arg(i % 100, 2, 10, QLatin1Char('0'));
            break;
        case ImportField::Text:
            cells << (f.name == QLatin1String("NAME") ? QStringLiteral("Товар номер ") + n : f.name.left(4) + n);
            break;
        }
    }
    return cells;
}

std::unique_ptr<TempDatabase> freshDatabase()
{
    auto t = std::make_unique<TempDatabase>();
    QFile script(ProgramPaths::programFolder() + QStringLiteral("Install.sql"));
    if (!t->ok() || !script.open(QIODevice::ReadOnly) || !t->exec(QString::fromUtf8(script.readAll())) ||
        !t->update().commit())
        return nullptr;
    return t;
}

double bareInsert(int lines)
{
    auto t = freshDatabase();
    if (!t)
        return -1;
    const QList<ImportField> &fields = GoodsImportRun::fields();
    QStringList columns{QStringLiteral("ID")};
    QStringList markers{QStringLiteral("?")};
    for (const ImportField &f : fields) {
        columns << f.name;
        markers << QStringLiteral("?");
    }
    const QByteArray sql = QStringLiteral("INSERT INTO DATA_IMP_FINAL (%1, WAS_UPDATE) VALUES (%2, 0)")
                               .arg(columns.join(QStringLiteral(", ")), markers.join(QStringLiteral(", ")))
                               .toUtf8();
    QElapsedTimer timer;
    timer.start();
    BareInsert insert(t->db(), sql.constData(), int(columns.size()));
    if (!insert.ok())
        return -1;
    for (int i = 2; i <= lines + 1; ++i) {
        const QStringList cells = cellsOf(i);
        bool bound = insert.set(0, ISC_LONG(i));
        for (int c = 0; c < fields.size() && bound; ++c) {
            switch (fields[c].kind) {
            case ImportField::Integer:
                bound = insert.set(c + 1, ISC_LONG(cells[c].toInt()));
                break;
            case ImportField::Money:
                bound = insert.set(c + 1, double(i % 90 + 1) * 1000 + (i % 1000) + (i % 100) / 100.0);
                break;
            case ImportField::Text:
                bound = insert.setText(c + 1, cells[c].toUtf8());
                break;
            }
        }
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

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int lines = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
    const int runs = 5;
    // The schema lies beside the program, not beside the benchmarks.
    ProgramPaths::setProgramFolder(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin"));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("goods.txt"));
    {
        // Written line by line, so that making the file leaves no large buffers behind in the peak memory.
        QStringList header;
        for (const ImportField &f : GoodsImportRun::fields())
            header << f.name.toLower();
        const TextCodec codec("windows-1251");
        QFile out(path);
        bool written = out.open(QIODevice::WriteOnly);
        QByteArray bytes;
        for (int i = 1; i <= lines + 1 && written; ++i) {
            const QStringList cells = i == 1 ? header : cellsOf(i);
            written = codec.encode(cells.join(QLatin1Char('\t')) + QStringLiteral("\r\n"), &bytes) &&
                      out.write(bytes) == bytes.size();
        }
        if (!written) {
            std::fprintf(stderr, "the goods file cannot be written\n");
            return 1;
        }
        std::printf("goods file: %d lines, 30 columns, %.1f MB\n", lines, double(out.size()) / 1e6);
    }
    QList<ImportRule> rules;
    for (const ImportField &f : GoodsImportRun::fields()) {
        ImportRule r;
        r.id = int(rules.size()) + 1;
        r.fieldName = f.name;
        rules << r;
    }

    // Runs and bare inserts take turns, each into a fresh database file, so that the machine's other load
    // weighs on both alike; the median of the pairs counts.
    const long before = peakKilobytes();
    long after = 0;
    QList<double> imports, bares, ratios;
    for (int run = 0; run < runs; ++run) {
        auto t = freshDatabase();
        if (!t) {
            std::fprintf(stderr, "the database cannot be made\n");
            return 1;
        }
        GoodsImportRun importRun(&t->db());
        QElapsedTimer timer;
        timer.start();
        const bool ok = importRun.run(path, "windows-1251", 2, rules);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        if (!ok || importRun.rows() != lines) {
            std::fprintf(stderr, "the run failed: %s\n", qPrintable(importRun.problem().key));
            return 1;
        }
        if (run == 0)
            after = peakKilobytes();
        const double bare = bareInsert(lines);
        if (bare < 0) {
            std::fprintf(stderr, "the bare insert failed\n");
            return 1;
        }
        imports << ms;
        bares << bare;
        ratios << ms / bare;
        std::printf("run %d: import %.0f ms, bare insert %.0f ms\n", run + 1, ms, bare);
    }
    std::printf("peak memory: %ld KB before, %ld KB after the first run (+%ld KB)\n", before, after, after - before);
    std::printf("%d lines: import by rules %.0f ms, bare insert %.0f ms, ratio %.2f\n", lines, median(imports),
                median(bares), median(ratios));
    return 0;
}
