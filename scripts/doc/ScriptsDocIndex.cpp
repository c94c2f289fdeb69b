/*
 * Turns the contents entries of a help file into SCRIPTS_DOC rows and maps such rows back to files
 * in the shop folder. On import, store() cleans each entry's keyword and page, drops the unusable
 * ones, settles duplicates in memory and then writes the rest as one piece of work. On display,
 * pageFile() checks the stored path once more and splits off its fragment. Both sides rely on one
 * layout: a folder for each kind, and below it paths that begin with the help file's name.
 */
#include "scripts/doc/ScriptsDocIndex.h"

#include "platform/db/FbQuery.h"
#include "scripts/ScriptKinds.h"
#include "shell/TDMMain.h"
#include "shell/UpdateWork.h"

#include <QDir>
#include <QHash>
#include <QRegularExpression>

namespace ScriptsDocIndex {

// One character goes at most: "$_GET" becomes "_GET", "##x" becomes "#x". A title that is just "#"
// becomes empty, and store() then skips its entry.
QString keywordOf(const QString &title)
{
    static const QString leading = QStringLiteral(" #$&-.:@");
    if (!title.isEmpty() && leading.contains(title[0]))
        return title.mid(1);
    return title;
}

// Backslashes become slashes and the path is cleaned, so "a/../b.htm#x" gives "b.htm#x" while
// "a/../../b.htm" cleans to "../b.htm" and is refused. The scheme pattern also catches drive
// letters such as "C:".
QString pageOf(const QString &local)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    QString page = local.trimmed();
    page.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (page.isEmpty() || scheme.match(page).hasMatch() || page.startsWith(QLatin1Char('/')))
        return {};
    // The fragment is set apart before cleaning, because dots and slashes after "#" are not part
    // of the path. An entry with a fragment alone has no page and is refused.
    const int hash = int(page.indexOf(QLatin1Char('#')));
    const QString path = hash < 0 ? page : page.left(hash);
    const QString clean = QDir::cleanPath(path);
    if (path.isEmpty() || clean == QLatin1String("..") || clean.startsWith(QLatin1String("../")) || clean == QLatin1String("."))
        return {};
    return hash < 0 ? clean : clean + page.mid(hash);
}

int helpKind(int kind)
{
    return kind == ScriptKinds::PhpScript ? int(ScriptKinds::Module) : kind;
}

bool isHelpKind(int kind)
{
    return kind == ScriptKinds::Module || kind == ScriptKinds::HtmlPage || kind == ScriptKinds::StyleSheet ||
           kind == ScriptKinds::JavaScript;
}

QString kindFolder(const QString &shopFolder, int kind)
{
    QString folder = shopFolder;
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + QStringLiteral("doc/") + QString::number(kind) + QLatin1Char('/');
}

// The path is checked against the kind's folder, not the single help's: "x.chm/../y.htm" passes as
// "y.htm", "x.chm/../../y.htm" does not. On false the file is left unset, though the fragment has
// already been written.
bool pageFile(const QString &shopFolder, int kind, const QString &filePath, QString *file, QString *fragment)
{
    QString path = filePath;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const int hash = int(path.indexOf(QLatin1Char('#')));
    if (fragment)
        *fragment = hash < 0 ? QString() : path.mid(hash + 1);
    if (hash >= 0)
        path = path.left(hash);
    const QString clean = QDir::cleanPath(path);
    if (clean.isEmpty() || clean == QLatin1String("..") || clean.startsWith(QLatin1String("../")) ||
        QDir::isAbsolutePath(clean))
        return false;
    *file = kindFolder(shopFolder, kind) + clean;
    return true;
}

bool store(TDMMain *dm, int kind, const QString &helpName, const QList<Entry> &entries,
           const std::function<void(int)> &progress, int *stored)
{
    // The rows to add: of two entries with one keyword only the later, as two imports keep the later file's.
    struct Row
    {
        QString keyword;
        QString filePath;
    };
    QList<Row> rows;
    rows.reserve(entries.size());
    QHash<QString, qsizetype> rowOf;
    int done = 0;
    for (const Entry &e : entries) {
        // Skipped entries count too. With 25 entries progress is called at 10 and 20, and the last
        // five bring no further call.
        if (++done % 10 == 0 && progress)
            progress(done);
        const QString keyword = keywordOf(e.keyword);
        const QString page = pageOf(e.local);
        if (keyword.isEmpty() || page.isEmpty())
            continue;
        // Compared as the database compares them: trailing blanks do not count.
        QString key = keyword;
        while (key.endsWith(QLatin1Char(' ')))
            key.chop(1);
        // The earlier row is blanked, not removed, since removing it would shift the indexes kept
        // in rowOf. For the keywords A, B, A, row 0 is blanked and rows 1 and 2 are inserted.
        const auto earlier = rowOf.constFind(key);
        if (earlier != rowOf.cend())
            rows[*earlier].keyword.clear();
        rowOf.insert(key, rows.size());
        rows.append({keyword, helpName + QLatin1Char('/') + page});
    }
    UpdateWork work(dm, QStringLiteral("ScriptsDocImport"));
    // The newest row of a keyword is the one with the highest ID, not the one placed last in the file: a
    // keyword's rows of earlier imports go as its new row comes (looked for only when the kind has rows).
    FbQuery *older = work.number(QStringLiteral("SELECT COUNT(*) FROM RDB$DATABASE WHERE EXISTS (SELECT 1 FROM "
                                                "SCRIPTS_DOC WHERE KIND = :KIND)"),
                                 {{QStringLiteral("KIND"), kind}}) > 0
                         ? work.prepare(QStringLiteral("DELETE FROM SCRIPTS_DOC WHERE KIND = :KIND AND KEYWORD = :KEYWORD"))
                         : nullptr;
    FbQuery *insert = work.prepare(QStringLiteral("INSERT INTO SCRIPTS_DOC (ID, KIND, NAME, KEYWORD, FILE_PATH) "
                                                  "VALUES (GEN_ID(GEN_SCRIPTS_DOC_ID, 1), :KIND, :NAME, :KEYWORD, "
                                                  ":FILEPATH)"));
    int count = 0;
    QVariantMap params{{QStringLiteral("KIND"), kind}, {QStringLiteral("NAME"), helpName}};
    QVariantMap keyParams{{QStringLiteral("KIND"), kind}};
    for (const Row &row : std::as_const(rows)) {
        if (row.keyword.isEmpty())
            continue;
        // The old rows of the keyword go before the new one comes; the other way round the delete
        // would take the new row as well.
        if (older) {
            keyParams.insert(QStringLiteral("KEYWORD"), row.keyword);
            if (!work.run(older, keyParams))
                return false;
        }
        params.insert(QStringLiteral("KEYWORD"), row.keyword);
        params.insert(QStringLiteral("FILEPATH"), row.filePath);
        if (!work.run(insert, params))
            return false;
        ++count;
    }
    if (!work.commit())
        return false;
    // Set only after the commit, so on failure the caller's number stays as it was.
    if (stored)
        *stored = count;
    return true;
}

// The rows go first and the files only after the commit, so a failed delete leaves the index with
// its pages still in place.
bool clear(TDMMain *dm, const QString &shopFolder, int kind)
{
    // With an empty shop folder, kindFolder() would give a relative path such as "doc/2/", and the
    // removal below would work in the program's current folder.
    if (!isHelpKind(kind) || shopFolder.isEmpty())
        return false;
    UpdateWork work(dm, QStringLiteral("ScriptsDocClear"));
    work.exec(QStringLiteral("DELETE FROM SCRIPTS_DOC WHERE KIND = :KIND"), {{QStringLiteral("KIND"), kind}});
    if (!work.commit())
        return false;
    // Only the kind's own folder goes: its name is made here from a kind of the four, never taken from outside.
    QDir folder(kindFolder(shopFolder, kind));
    if (folder.exists())
        folder.removeRecursively();
    return QDir().mkpath(folder.path());
}

} // namespace ScriptsDocIndex
