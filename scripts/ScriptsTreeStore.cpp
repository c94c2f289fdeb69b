#include "scripts/ScriptsTreeStore.h"

#include "platform/db/FbDatabase.h"
#include "platform/db/FbQuery.h"
#include "platform/db/FbTransaction.h"

#include <QSet>
#include <QXmlStreamReader>

namespace {

const QString kEditableKinds = QStringLiteral("(2, 3, 4, 5, 9)");

bool isEditableKind(int kind)
{
    return kind == 2 || kind == 3 || kind == 4 || kind == 5 || kind == 9;
}

int numberOr(const QStringView text, int fallback)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : fallback;
}

// Empty texts go in as NULL: most nodes have none, and an empty BLOB costs a blob of its own.
QVariant textOrNull(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

} // namespace

bool ScriptsTreeStore::parse(const QString &xml, ScriptTreeAnswer *answer)
{
    answer->dbNick.clear();
    answer->nodes.clear();
    QXmlStreamReader r(xml);
    if (!r.readNextStartElement())
        return false;
    answer->dbNick = r.attributes().value(QLatin1String("DBNick")).toString();
    while (r.readNextStartElement()) {
        const QXmlStreamAttributes a = r.attributes();
        ScriptTreeNode n;
        n.name = a.value(QLatin1String("name")).toString();
        if (n.name.isEmpty())
            n.name = QStringLiteral("?");
        n.path = a.value(QLatin1String("path")).toString();
        n.tlevel = numberOr(a.value(QLatin1String("tlevel")), 0);
        n.kind = numberOr(a.value(QLatin1String("kind")), 0);
        n.paramInfo = a.value(QLatin1String("param_info")).toString();
        n.unitInfo = a.value(QLatin1String("unit_info")).toString();
        n.tableInfo = a.value(QLatin1String("table_info")).toString();
        n.includes = a.value(QLatin1String("includes")).toString();
        n.cacheOn = numberOr(a.value(QLatin1String("cache_on")), 1);
        n.cacheTime = numberOr(a.value(QLatin1String("cache_time")), 0);
        answer->nodes.push_back(std::move(n));
        r.skipCurrentElement();
    }
    // The rest of the document must be well formed too: a cut answer is no list.
    while (!r.atEnd())
        r.readNext();
    if (r.hasError()) {
        answer->nodes.clear();
        return false;
    }
    return true;
}

QStringList ScriptsTreeStore::goneChangedFiles(FbDatabase *database, FbTransaction *read,
                                               const ScriptTreeAnswer &answer)
{
    QSet<QString> paths;
    for (const ScriptTreeNode &n : answer.nodes) {
        if (isEditableKind(n.kind))
            paths.insert(n.path);
    }
    FbQuery q(database);
    if (read)
        q.setTransaction(read);
    q.setSql(QStringLiteral("SELECT NAME, PATH FROM SCRIPTS WHERE WAS_CHANGE > 0 AND KIND IN ") + kEditableKinds +
             QStringLiteral(" ORDER BY ABSINDEX"));
    QStringList gone;
    if (!q.exec())
        return gone;
    for (; !q.eof(); q.next()) {
        const QString path = q.asString(QStringLiteral("PATH"));
        if (!paths.contains(path))
            gone << QStringLiteral("%1 (%2)").arg(q.asString(QStringLiteral("NAME")), path);
    }
    q.close();
    return gone;
}

bool ScriptsTreeStore::store(FbDatabase *database, const ScriptTreeAnswer &answer, bool unicodeOn)
{
    FbTransaction transaction(database, FbTransaction::RepeatableRead);
    transaction.setObjectName(QStringLiteral("ScriptsTreeLoad"));
    if (!transaction.start())
        return false;
    FbQuery q(database);
    q.setTransaction(&transaction);
    const auto run = [&q](const QString &sql) {
        q.setSql(sql);
        return q.exec();
    };
    const QString kept = QStringLiteral("PATH, WAS_CHANGE, CONTENT, SAVE_STATE, PARAM_INFO, UNIT_INFO, TABLE_INFO, "
                                        "ORIGINAL, INCLUDES, CACHE_ON, CACHE_TIME, UNICODE_ON");
    if (!run(QStringLiteral("DELETE FROM SCRIPTS_BACKUP")) ||
        !run(QStringLiteral("INSERT INTO SCRIPTS_BACKUP (%1) SELECT %1 FROM SCRIPTS WHERE KIND IN %2")
                 .arg(kept, kEditableKinds)) ||
        !run(QStringLiteral("DELETE FROM SCRIPTS")))
        return false;

    FbQuery insert(database);
    insert.setTransaction(&transaction);
    insert.setSql(QStringLiteral(
        "INSERT INTO SCRIPTS (ID, NAME, PATH, TLEVEL, ABSINDEX, KIND, PARAM_INFO, UNIT_INFO, TABLE_INFO, INCLUDES, "
        "CACHE_ON, CACHE_TIME, UNICODE_ON) VALUES (:ID, :NAME, :PATH, :TLEVEL, :ABSINDEX, :KIND, :PARAM_INFO, "
        ":UNIT_INFO, :TABLE_INFO, :INCLUDES, :CACHE_ON, :CACHE_TIME, :UNICODE_ON)"));
    insert.setParam(QStringLiteral("UNICODE_ON"), unicodeOn ? 1 : 0);
    qint64 id = 0;
    for (const ScriptTreeNode &n : answer.nodes) {
        ++id;
        insert.setParam(QStringLiteral("ID"), id);
        insert.setParam(QStringLiteral("ABSINDEX"), id);
        insert.setParam(QStringLiteral("NAME"), n.name);
        insert.setParam(QStringLiteral("PATH"), n.path);
        insert.setParam(QStringLiteral("TLEVEL"), n.tlevel);
        insert.setParam(QStringLiteral("KIND"), n.kind);
        insert.setParam(QStringLiteral("PARAM_INFO"), textOrNull(n.paramInfo));
        insert.setParam(QStringLiteral("UNIT_INFO"), textOrNull(n.unitInfo));
        insert.setParam(QStringLiteral("TABLE_INFO"), textOrNull(n.tableInfo));
        insert.setParam(QStringLiteral("INCLUDES"), textOrNull(n.includes));
        insert.setParam(QStringLiteral("CACHE_ON"), n.cacheOn);
        insert.setParam(QStringLiteral("CACHE_TIME"), n.cacheTime);
        if (!insert.exec())
            return false;
    }
    insert.close();

    // The local text, marks and settings of a file win over what the server sent with its node.
    if (!run(QStringLiteral(
            "MERGE INTO SCRIPTS S USING SCRIPTS_BACKUP B ON S.PATH = B.PATH AND S.KIND IN %1 "
            "WHEN MATCHED THEN UPDATE SET CONTENT = B.CONTENT, WAS_CHANGE = B.WAS_CHANGE, SAVE_STATE = B.SAVE_STATE, "
            "PARAM_INFO = B.PARAM_INFO, UNIT_INFO = B.UNIT_INFO, TABLE_INFO = B.TABLE_INFO, ORIGINAL = B.ORIGINAL, "
            "INCLUDES = B.INCLUDES, CACHE_ON = B.CACHE_ON, CACHE_TIME = B.CACHE_TIME, UNICODE_ON = B.UNICODE_ON")
                 .arg(kEditableKinds)) ||
        !run(QStringLiteral("DELETE FROM SCRIPTS_BACKUP")) ||
        !run(QStringLiteral("SET GENERATOR GEN_SCRIPTS_ID TO %1").arg(id)))
        return false;
    q.close();
    return transaction.commit();
}
