#include "scripts/doc/ScriptsDocIndex.h"

#include "platform/db/FbQuery.h"
#include "scripts/ScriptKinds.h"
#include "shell/TDMMain.h"
#include "shell/UpdateWork.h"

#include <QDir>
#include <QRegularExpression>

namespace ScriptsDocIndex {

QString keywordOf(const QString &title)
{
    static const QString leading = QStringLiteral(" #$&-.:@");
    if (!title.isEmpty() && leading.contains(title[0]))
        return title.mid(1);
    return title;
}

QString pageOf(const QString &local)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    QString page = local.trimmed();
    page.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (page.isEmpty() || scheme.match(page).hasMatch() || page.startsWith(QLatin1Char('/')))
        return {};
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
    UpdateWork work(dm, QStringLiteral("ScriptsDocImport"));
    FbQuery *insert = work.prepare(QStringLiteral("INSERT INTO SCRIPTS_DOC (ID, KIND, NAME, KEYWORD, FILE_PATH) "
                                                  "VALUES (GEN_ID(GEN_SCRIPTS_DOC_ID, 1), :KIND, :NAME, :KEYWORD, "
                                                  ":FILEPATH)"));
    int count = 0;
    int done = 0;
    QVariantMap params{{QStringLiteral("KIND"), kind}, {QStringLiteral("NAME"), helpName}};
    for (const Entry &e : entries) {
        if (++done % 10 == 0 && progress)
            progress(done);
        const QString keyword = keywordOf(e.keyword);
        const QString page = pageOf(e.local);
        if (keyword.isEmpty() || page.isEmpty())
            continue;
        params.insert(QStringLiteral("KEYWORD"), keyword);
        params.insert(QStringLiteral("FILEPATH"), helpName + QLatin1Char('/') + page);
        if (!work.run(insert, params))
            return false;
        ++count;
    }
    // The newest row of a keyword is the one with the highest ID: a row's place in the file says nothing of
    // when it came.
    work.exec(QStringLiteral("DELETE FROM SCRIPTS_DOC T1 WHERE T1.KIND = :KIND AND EXISTS (SELECT 1 FROM SCRIPTS_DOC T2 "
                             "WHERE T2.KIND = T1.KIND AND T2.KEYWORD = T1.KEYWORD AND T2.ID > T1.ID)"),
              {{QStringLiteral("KIND"), kind}});
    if (!work.commit())
        return false;
    if (stored)
        *stored = count;
    return true;
}

bool clear(TDMMain *dm, const QString &shopFolder, int kind)
{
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
