// The script editor's services on large input. A PHP text of 2 MB: its tables (the "{DBNICK}" expression)
// and its variables list (the PHP tokens with their indexes, once each, sorted), against a bare
// QRegularExpression match over the same text for each. And the help index of a contents file of 20 000
// entries (keyword and page rules, the inserts in one piece of work, the duplicates removed), against a bare
// C-API insert of the same rows into a fresh database. Runs take turns and the medians count; the last line
// holds both ratios and the peak memory.

#include "support/BareInsert.h"
#include "support/Measures.h"

#include "platform/db/FbDatabase.h"
#include "scripts/doc/ScriptsDocIndex.h"
#include "scripts/editor/ScriptCompletion.h"
#include "scripts/editor/ScriptIncludes.h"
#include "shell/ProgramPaths.h"
#include "shell/TDMMain.h"

#include <QCoreApplication>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

// A site module repeated: functions, queries over site tables, globals, parameters, indexed variables,
// comments and strings.
QString phpText(int bytes)
{
    QString text = QStringLiteral("<?php\n");
    // The size is tested before each block, so the text runs past the asked length by less than
    // one block. The length counts characters, which equal bytes in UTF-8 because the text is
    // plain ASCII.
    for (int i = 0; text.size() < bytes; ++i) {
        // The three arg calls fill %1, %2 and %3 in turn. Block 253 gets block253, _topic_store3
        // with $row3, and $local53, so table and row names repeat after 50 blocks and the $local
        // names after 200. A larger text therefore brings more repeats to fold together, not more
        // of these names.
        text += QStringLiteral("// Block %1: the goods of a topic.\n"
                               "function block%1($mTopic, $mCount)\n{\n"
                               "  global $gParser, $gSession;\n"
                               "  $query = SqlQuery(__LINE__, \"SELECT * FROM {DBNICK}_store s JOIN {DBNICK}_topic_store%2 t "
                               "ON t.store_id = s.id WHERE t.topic_id = \" . (int)$mTopic);\n"
                               "  while ($row%2 = SqlFetchHash($query)) {\n"
                               "    $list[$row%2['id']] = $row%2['name'];\n"
                               "    $_SESSION['seen'] = $local%3 + 1; /* {DBNICK}_comment */\n"
                               "  }\n"
                               "  return TplFetch($tpl, 'MAIN');\n}\n")
                    .arg(i)
                    .arg(i % 50)
                    .arg(i % 200);
    }
    return text + QStringLiteral("?>\n");
}

struct TextFigures
{
    // Times are medians in milliseconds; the counts are those of the last run.
    double tables = 0, variables = 0, bareTables = 0, bareVariables = 0;
    int tableCount = 0, variableCount = 0;
};

TextFigures measureText(const QString &text)
{
    QList<double> tables, variables, bareTables, bareVariables;
    TextFigures f;
    // The bare table match takes its pattern from the program, so a change to that expression
    // reaches both sides of the comparison.
    const QRegularExpression tableMatch(ScriptIncludes::tableExpression());
    const QRegularExpression variableMatch(QStringLiteral("\\$[A-Za-z_][A-Za-z0-9_]*"));
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer t;
        t.start();
        f.tableCount = int(ScriptIncludes::tablesInText(text).size());
        tables << msSince(t);
        t.restart();
        f.variableCount = int(ScriptCompletion::variableList(text).items.size());
        variables << msSince(t);
        t.restart();
        int matches = 0;
        // Stepping through the matches is the whole of the bare work: nothing is captured into a
        // list, sorted or made unique. The count goes on through the variable loop below, and the
        // message appears only when neither loop matched.
        for (auto it = tableMatch.globalMatch(text); it.hasNext(); it.next())
            ++matches;
        bareTables << msSince(t);
        t.restart();
        for (auto it = variableMatch.globalMatch(text); it.hasNext(); it.next())
            ++matches;
        bareVariables << msSince(t);
        if (matches == 0)
            std::fprintf(stderr, "script_editor: the bare matches found nothing\n");
    }
    f.tables = median(tables);
    f.variables = median(variables);
    f.bareTables = median(bareTables);
    f.bareVariables = median(bareVariables);
    return f;
}

QList<ScriptsDocIndex::Entry> contentsEntries(int count)
{
    QList<ScriptsDocIndex::Entry> entries;
    entries.reserve(count);
    // Every tenth keyword repeats an earlier one once its "$" is gone: entry 5 gives function_5
    // and entry 10 gives $function_5, while entry 11 gives function_10 and entry 20 gives
    // $function_10. Entry 0 is the exception, as it comes before entry 1, its double.
    for (int i = 0; i < count; ++i) {
        // Some keywords twice, some with a leading character to remove, a few without a page.
        const QString keyword = i % 10 == 0 ? QStringLiteral("$function_%1").arg(i / 2) : QStringLiteral("function_%1").arg(i % 10 == 1 ? i - 1 : i);
        // Entries 0, 97, 194 and so on get no page, which makes 207 of 20 000.
        const QString page = i % 97 == 0 ? QString() : QStringLiteral("res/function.%1.html#top").arg(i);
        entries << ScriptsDocIndex::Entry{keyword, page};
    }
    return entries;
}

struct Database
{
    // The folder is declared before the data module so that it is destroyed after it; the database
    // file must not be removed while the module still exists.
    QTemporaryDir dir;
    TDMMain dm;
    bool ok = false;
};

// The result is never null. A failed creation skips the connection and leaves ok false, which
// callers have to test before using dm.
std::unique_ptr<Database> freshDatabase()
{
    auto d = std::make_unique<Database>();
    const QString file = d->dir.filePath(QStringLiteral("DATABASE.FDB"));
    d->ok = d->dm.CreateShopDatabase(file, QStringLiteral("QUILT"), 4096, QStringLiteral("UTF8"),
                                     ProgramPaths::programFolder() + QStringLiteral("Install.sql")) == TDMMain::Created &&
            d->dm.ConnectShopDatabase(file, QStringLiteral("QUILT"), false, QStringLiteral("UTF8"));
    return d;
}

// The rows the index keeps (the last of a keyword), inserted as they stand.
double bareIndex(const QList<ScriptsDocIndex::Entry> &entries)
{
    auto d = freshDatabase();
    if (!d->ok)
        return -1;
    QList<std::pair<QByteArray, QByteArray>> rows;
    // Maps a keyword to the index of its latest row. An older row is only blanked, not removed,
    // because removal would shift the rows behind it and make the stored indexes wrong.
    QHash<QString, qsizetype> last;
    for (const ScriptsDocIndex::Entry &e : entries) {
        const QString keyword = ScriptsDocIndex::keywordOf(e.keyword);
        const QString page = ScriptsDocIndex::pageOf(e.local);
        if (keyword.isEmpty() || page.isEmpty())
            continue;
        if (last.contains(keyword))
            rows[last.value(keyword)].first.clear();
        last.insert(keyword, rows.size());
        rows.append({keyword.toUtf8(), (QStringLiteral("php.chm/") + page).toUtf8()});
    }
    // Empty keywords were skipped above, so an empty one here can only mark a replaced row.
    rows.removeIf([](const std::pair<QByteArray, QByteArray> &r) { return r.first.isEmpty(); });
    // Choosing the rows and converting them to UTF-8 stay outside the time; preparing the
    // statement, the inserts and the commit are inside.
    QElapsedTimer t;
    t.start();
    BareInsert insert(*d->dm.FIBDatabase,
                      "INSERT INTO SCRIPTS_DOC (ID, KIND, NAME, KEYWORD, FILE_PATH) VALUES (?, ?, ?, ?, ?)", 5);
    if (!insert.ok())
        return -1;
    ISC_LONG id = 0;
    for (const auto &[keyword, page] : rows) {
        if (!insert.set(0, ++id) || !insert.set(1, ISC_LONG(2)) || !insert.setText(2, QByteArrayLiteral("php.chm")) ||
            !insert.setText(3, keyword) || !insert.setText(4, page) || !insert.execute()) {
            insert.printError();
            return -1;
        }
    }
    if (!insert.commit())
        return -1;
    return msSince(t);
}

double programIndex(const QList<ScriptsDocIndex::Entry> &entries, int *kept, double *again)
{
    auto d = freshDatabase();
    if (!d->ok)
        return -1;
    // The global module points at this run's database for the calls below. It is cleared before
    // returning, since d is destroyed then and the pointer would dangle.
    DMMain = &d->dm;
    QElapsedTimer t;
    t.start();
    int stored = 0;
    // The entries go in raw, so applying the keyword and page rules counts towards the program's
    // time, unlike in bareIndex.
    bool ok = ScriptsDocIndex::store(&d->dm, 2, QStringLiteral("php.chm"), entries, {}, &stored);
    const double ms = msSince(t);
    // The same file imported again over its rows: every keyword's older row goes.
    t.restart();
    // Skipped when the first import failed. The row count read afterwards is therefore the table
    // after both imports, while the returned time covers the first alone.
    ok = ok && ScriptsDocIndex::store(&d->dm, 2, QStringLiteral("php.chm"), entries, {}, &stored);
    *again = msSince(t);
    *kept = d->dm.SingleValue(QStringLiteral("SELECT COUNT(*) FROM SCRIPTS_DOC")).toInt();
    DMMain = nullptr;
    return ok && stored > 0 ? ms : -1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Needs the application object for its folder, and must come before freshDatabase, which reads
    // Install.sql from there.
    ProgramPaths::setProgramFolder(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin"));
    const int bytes = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 2 * 1024 * 1024;
    const int count = argc > 2 ? QString::fromLatin1(argv[2]).toInt() : 20000;

    const QString text = phpText(bytes);
    const TextFigures f = measureText(text);
    // Medians are summed before dividing, so the slower part weighs more: 30 and 60 ms against 20
    // and 40 ms give 90 / 60 = 1.5.
    const double textRatio = (f.tables + f.variables) / (f.bareTables + f.bareVariables);
    std::printf("PHP text: %.1f MB, %d tables, %d variables\n", double(text.size()) / (1024 * 1024), f.tableCount,
                f.variableCount);
    std::printf("tables: %.1f ms, bare match %.1f ms, ratio %.2f\n", f.tables, f.bareTables, f.tables / f.bareTables);
    std::printf("variables: %.1f ms, bare match %.1f ms, ratio %.2f\n", f.variables, f.bareVariables,
                f.variables / f.bareVariables);

    const QList<ScriptsDocIndex::Entry> entries = contentsEntries(count);
    QList<double> index, bare, ratios, agains;
    int kept = 0;
    // Each turn builds two new databases, one for each side, so no run meets rows left by another.
    for (int run = 0; run < 3; ++run) {
        double again = 0;
        const double p = programIndex(entries, &kept, &again);
        agains << again;
        const double b = bareIndex(entries);
        if (p < 0 || b < 0) {
            std::fprintf(stderr, "script_editor: the index run failed\n");
            return 1;
        }
        index << p;
        bare << b;
        // The ratio is taken within a turn, so a slow spell that hits both sides cancels out. With
        // 100, 120, 150 ms against 100, 60, 150 ms the median ratio is 1.0, though the medians
        // alone would give 1.2.
        ratios << p / b;
    }
    std::printf("help index: %d entries, %d rows kept: %.0f ms, bare insert %.0f ms, ratio %.2f\n", count, kept,
                median(index), median(bare), median(ratios));
    std::printf("help index imported again over its rows: %.0f ms\n", median(agains));
    // The limit is only printed; a higher ratio still ends with exit code 0.
    std::printf("text ratio %.2f, index ratio %.2f (limit 1.5), peak memory %ld MB\n", textRatio, median(ratios),
                peakKilobytes() / 1024);
    return 0;
}
