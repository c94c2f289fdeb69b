#include "scripts/ScriptsTreeStore.h"

#include "platform/db/FbDatabase.h"
#include "platform/db/FbQuery.h"
#include "platform/db/FbSavepoint.h"
#include "platform/db/FbStatement.h"
#include "platform/db/FbTransaction.h"

#include <QHash>
#include <QSet>
#include <QXmlStreamReader>

#include <algorithm>
#include <vector>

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

namespace {

// A row of SCRIPTS as the load compares it with the node of its place.
struct StoredRow
{
    QString name;
    QString path;
    int tlevel = 0;
    int kind = 0;
    QString paramInfo;
    QString unitInfo;
    QString tableInfo;
    QString includes;
    int cacheOn = 1;
    int cacheTime = 0;
    int unicodeOn = 0;
    // An editable file with a text or a mark of its own: what it holds goes with its path.
    bool local = false;
};

bool sameAsNode(const StoredRow &r, const ScriptTreeNode &n, int unicodeOn)
{
    return r.name == n.name && r.path == n.path && r.tlevel == n.tlevel && r.kind == n.kind &&
           r.paramInfo == n.paramInfo && r.unitInfo == n.unitInfo && r.tableInfo == n.tableInfo &&
           r.includes == n.includes && r.cacheOn == n.cacheOn && r.cacheTime == n.cacheTime && r.unicodeOn == unicodeOn;
}

// One prepared statement run row after row with its values by place: a reload writes up to every row of the
// tree, and names looked up for every value would cost as much as the writing.
class RowWriter
{
public:
    RowWriter(FbDatabase *database, FbTransaction *transaction, const QString &sql)
        : m_database(database), m_transaction(transaction), m_statement(database), m_sql(sql)
    {
    }

    bool run(const QVariantList &values)
    {
        if (!m_statement.isPrepared() && !m_statement.prepare(m_transaction, m_sql))
            return fail();
        for (int i = 0; i < values.size(); ++i)
            m_statement.setParam(i, values[i]);
        return m_statement.execute(m_transaction) || fail();
    }

private:
    bool fail()
    {
        FbErrorEvent event = FbErrorEvent::forObject(m_transaction, m_statement.lastError());
        event.senderIsQuery = true;
        event.sql = m_sql;
        event.params = m_statement.namedParams();
        m_database->reportError(event);
        return false;
    }

    FbDatabase *m_database;
    FbTransaction *m_transaction;
    FbStatement m_statement;
    QString m_sql;
};

// The values of a node as the writes below take them: name, path, level, kind, the four texts, the cache
// settings, Unicode, and the id last.
QVariantList nodeValues(const ScriptTreeNode &n, int unicodeOn, qint64 id)
{
    return {n.name,
            n.path,
            n.tlevel,
            n.kind,
            textOrNull(n.paramInfo),
            textOrNull(n.unitInfo),
            textOrNull(n.tableInfo),
            textOrNull(n.includes),
            n.cacheOn,
            n.cacheTime,
            unicodeOn,
            id};
}

} // namespace

bool ScriptsTreeStore::store(FbDatabase *database, const ScriptTreeAnswer &answer, bool unicodeOn,
                             QSet<qint64> *changedIds)
{
    // In the update transaction, where the window's row is written too: a transaction of its own would leave
    // that one's snapshot behind the new rows, and the next write of a row would conflict with them. Under a
    // savepoint, so that a failure takes back the load alone.
    FbTransaction *update = database->defaultUpdateTransaction();
    if (!update)
        return false;
    FbSavepoint savepoint(update, QStringLiteral("SCRIPTS_TREE"));
    if (!savepoint.ok())
        return false;
    FbTransaction &transaction = *update;
    const int unicode = unicodeOn ? 1 : 0;

    // What SCRIPTS holds now, by ID.
    QHash<qint64, StoredRow> rows;
    {
        FbQuery read(database);
        read.setTransaction(&transaction);
        read.setSql(QStringLiteral("SELECT ID, NAME, PATH, TLEVEL, KIND, PARAM_INFO, UNIT_INFO, TABLE_INFO, INCLUDES, "
                                   "CACHE_ON, CACHE_TIME, UNICODE_ON, CASE WHEN KIND IN %1 AND (WAS_CHANGE > 0 OR "
                                   "CONTENT IS NOT NULL) THEN 1 ELSE 0 END AS KEPT FROM SCRIPTS")
                        .arg(kEditableKinds));
        if (!read.exec())
            return false;
        rows.reserve(qsizetype(answer.nodes.size()));
        for (; !read.eof(); read.next()) {
            StoredRow r;
            r.name = read.value(1).toString();
            r.path = read.value(2).toString();
            r.tlevel = read.value(3).toInt();
            r.kind = read.value(4).toInt();
            r.paramInfo = read.value(5).toString();
            r.unitInfo = read.value(6).toString();
            r.tableInfo = read.value(7).toString();
            r.includes = read.value(8).toString();
            r.cacheOn = read.value(9).toInt();
            r.cacheTime = read.value(10).toInt();
            r.unicodeOn = read.value(11).toInt();
            r.local = read.value(12).toInt() == 1;
            rows.insert(read.value(0).toLongLong(), std::move(r));
        }
    }

    // Row i takes node i. A row that is already its node stays as it is; a file with its own text keeps it
    // where its row already has its path. Every other row is written anew, and a file's own text on a row
    // written over goes aside first, to come back to the row of its path.
    enum Step { Keep, Rename, Write, Insert };
    const qint64 count = qint64(answer.nodes.size());
    std::vector<Step> steps(size_t(count), Keep);
    QList<qint64> aside;
    for (qint64 id = 1; id <= count; ++id) {
        const ScriptTreeNode &n = answer.nodes[size_t(id - 1)];
        const auto row = rows.constFind(id);
        Step &step = steps[size_t(id - 1)];
        if (row == rows.cend()) {
            step = Insert;
        } else if (row->local && row->path == n.path && row->kind == n.kind) {
            step = row->name == n.name && row->tlevel == n.tlevel ? Keep : Rename;
        } else if (!row->local && sameAsNode(*row, n, unicode)) {
            step = Keep;
        } else {
            step = Write;
            if (row->local)
                aside << id;
        }
    }
    for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
        if ((it.key() < 1 || it.key() > count) && it->local)
            aside << it.key();
    }

    FbQuery q(database);
    q.setTransaction(&transaction);
    const QString kept = QStringLiteral("PATH, WAS_CHANGE, CONTENT, SAVE_STATE, PARAM_INFO, UNIT_INFO, TABLE_INFO, "
                                        "ORIGINAL, INCLUDES, CACHE_ON, CACHE_TIME, UNICODE_ON");
    const qsizetype localRows = std::count_if(rows.cbegin(), rows.cend(), [](const StoredRow &r) { return r.local; });
    if (!aside.isEmpty() && aside.size() == localRows) {
        // Every file of its own moves: one statement takes them all.
        q.setSql(QStringLiteral("INSERT INTO SCRIPTS_BACKUP (%1) SELECT %1 FROM SCRIPTS WHERE KIND IN %2 AND "
                                "(WAS_CHANGE > 0 OR CONTENT IS NOT NULL)")
                     .arg(kept, kEditableKinds));
        if (!q.exec())
            return false;
    } else if (!aside.isEmpty()) {
        q.setSql(QStringLiteral("INSERT INTO SCRIPTS_BACKUP (%1) SELECT %1 FROM SCRIPTS WHERE ID = :ID").arg(kept));
        for (qint64 id : aside) {
            q.setParam(QStringLiteral("ID"), id);
            if (!q.exec())
                return false;
        }
    }
    q.setSql(QStringLiteral("DELETE FROM SCRIPTS WHERE ID < 1 OR ID > :LAST"));
    q.setParam(QStringLiteral("LAST"), count);
    if (!q.exec())
        return false;
    // Rows written anew go in one statement per run of them and come back as new rows: cheaper for the
    // engine than changing every column of each.
    q.setSql(QStringLiteral("DELETE FROM SCRIPTS WHERE ID BETWEEN :FIRST AND :LAST"));
    for (qint64 id = 1; id <= count; ++id) {
        if (steps[size_t(id - 1)] != Write)
            continue;
        qint64 last = id;
        while (last < count && steps[size_t(last)] == Write)
            ++last;
        q.setParam(QStringLiteral("FIRST"), id);
        q.setParam(QStringLiteral("LAST"), last);
        if (!q.exec())
            return false;
        id = last;
    }

    RowWriter insert(database, &transaction,
                     QStringLiteral("INSERT INTO SCRIPTS (NAME, PATH, TLEVEL, KIND, PARAM_INFO, UNIT_INFO, TABLE_INFO, "
                                    "INCLUDES, CACHE_ON, CACHE_TIME, UNICODE_ON, ID, ABSINDEX) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    RowWriter rename(database, &transaction,
                     QStringLiteral("UPDATE SCRIPTS SET NAME = ?, TLEVEL = ?, ABSINDEX = ID WHERE ID = ?"));
    for (qint64 id = 1; id <= count; ++id) {
        const ScriptTreeNode &n = answer.nodes[size_t(id - 1)];
        bool ok = true;
        switch (steps[size_t(id - 1)]) {
        case Keep:
            break;
        case Rename:
            ok = rename.run({n.name, n.tlevel, id});
            break;
        case Write:
        case Insert:
            ok = insert.run(nodeValues(n, unicode, id) << id);
            break;
        }
        if (!ok)
            return false;
    }

    // The files' own texts, marks and settings come back to the rows of their paths, over what the server sent.
    if (!aside.isEmpty()) {
        q.setSql(QStringLiteral(
                     "MERGE INTO SCRIPTS S USING SCRIPTS_BACKUP B ON S.PATH = B.PATH AND S.KIND IN %1 "
                     "WHEN MATCHED THEN UPDATE SET CONTENT = B.CONTENT, WAS_CHANGE = B.WAS_CHANGE, "
                     "SAVE_STATE = B.SAVE_STATE, PARAM_INFO = B.PARAM_INFO, UNIT_INFO = B.UNIT_INFO, "
                     "TABLE_INFO = B.TABLE_INFO, ORIGINAL = B.ORIGINAL, INCLUDES = B.INCLUDES, CACHE_ON = B.CACHE_ON, "
                     "CACHE_TIME = B.CACHE_TIME, UNICODE_ON = B.UNICODE_ON")
                     .arg(kEditableKinds));
        if (!q.exec())
            return false;
    }
    if (changedIds) {
        changedIds->clear();
        q.setSql(QStringLiteral("SELECT ID FROM SCRIPTS WHERE WAS_CHANGE > 0"));
        if (!q.exec())
            return false;
        for (; !q.eof(); q.next())
            changedIds->insert(q.value(0).toLongLong());
    }
    q.setSql(QStringLiteral("SET GENERATOR GEN_SCRIPTS_ID TO %1").arg(count));
    if (!q.exec())
        return false;
    q.close();
    return savepoint.release() && transaction.commit();
}
