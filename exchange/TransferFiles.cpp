/*
 * Helpers for reading files tables and changing rows through the database module. Reads go through
 * the read transaction unless the caller names another, while writes all use the shared
 * FIBTransactionUpDate. autoCommit() and onUpdate() differ only in the flag they pass to
 * runOnUpdate(), and setUploadOk() reuses one prepared statement for a list of rows. Work left
 * uncommitted by one helper therefore shares its transaction with the next.
 */
#include "exchange/TransferFiles.h"

#include "platform/db/FbQuery.h"
#include "platform/db/FbTransaction.h"
#include "shell/TDMMain.h"

#include <QDomElement>

namespace TransferFiles {

bool namesStoreFile(const QDateTime &uploadTime, const QString &name)
{
    // For example "..", "a/b.txt" and an empty name are refused, while "a..b.txt" passes, since
    // only the whole name is compared with the dots.
    return uploadTime.isValid() && !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

int childElementCount(const QDomElement &e)
{
    // Only direct child elements count; text, comments and deeper elements do not.
    int n = 0;
    for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        ++n;
    return n;
}

bool isFilesTable(const QString &serverTable)
{
    return serverTable.startsWith(QLatin1String("files_"), Qt::CaseInsensitive) ||
           serverTable.startsWith(QLatin1String("u_files_"), Qt::CaseInsensitive);
}

FbQuery *newQuery(TDMMain *dm, const char *name, FbTransaction *transaction, QObject *parent)
{
    auto *q = new FbQuery(dm->FIBDatabase, parent);
    q->setObjectName(QString::fromLatin1(name));
    q->setTransaction(transaction);
    return q;
}

namespace {

bool runOnUpdate(TDMMain *dm, const QString &sql, const QVariantMap &params, bool commit)
{
    FbQuery q(dm->FIBDatabase);
    q.setObjectName(QLatin1String(commit ? "QAutoCommit" : "QUpdate"));
    q.setTransaction(dm->FIBTransactionUpDate);
    q.setAutoCommit(commit);
    q.setSql(sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        q.setParam(it.key(), it.value());
    return q.exec();
}

} // namespace

bool autoCommit(TDMMain *dm, const QString &sql, const QVariantMap &params)
{
    return runOnUpdate(dm, sql, params, true);
}

bool onUpdate(TDMMain *dm, const QString &sql, const QVariantMap &params)
{
    return runOnUpdate(dm, sql, params, false);
}

bool readFileRows(TDMMain *dm, const QString &table, const QString &condition, QList<FileRow> *rows,
                  FbTransaction *transaction)
{
    FbQuery q(dm->FIBDatabase);
    q.setObjectName(QStringLiteral("QSelect"));
    q.setTransaction(transaction ? transaction : dm->FIBTransaction);
    // Table and condition become part of the SQL text itself, so they cannot be bound as
    // parameters. An empty condition drops the WHERE and reads the whole table.
    q.setSql(QStringLiteral("SELECT id, upload_time, file_name, file_size FROM %1%2 ORDER BY id")
                 .arg(table, condition.isEmpty() ? QString() : QStringLiteral(" WHERE ") + condition));
    if (!q.exec())
        return false;
    // Rows are appended, so whatever the caller's list already holds stays in front.
    for (; !q.eof(); q.next())
        rows->append(
            {q.value(0).toLongLong(), q.value(1).toDateTime(), q.value(2).toString(), q.value(3).toLongLong()});
    q.close();
    return true;
}

bool setUploadOk(TDMMain *dm, const QString &table, const QList<qint64> &ids, int value, bool commit)
{
    // An empty list succeeds without touching the transaction, even when commit is true.
    if (ids.isEmpty())
        return true;
    FbTransaction *t = dm->FIBTransactionUpDate;
    FbQuery q(dm->FIBDatabase);
    q.setObjectName(QStringLiteral("QUpdate"));
    q.setTransaction(t);
    q.setSql(QStringLiteral("UPDATE %1 SET upload_ok = :UPLOAD_OK WHERE id = :ID").arg(table));
    if (!t->ensureStarted())
        return false;
    for (qint64 id : ids) {
        q.setParam(QStringLiteral("UPLOAD_OK"), value);
        q.setParam(QStringLiteral("ID"), id);
        if (!q.exec()) {
            // Rolling back undoes the rows already marked, along with other work pending in this
            // shared transaction. With commit false the earlier rows stay changed there, and the
            // caller decides.
            if (commit)
                t->rollback();
            return false;
        }
    }
    return !commit || t->commit();
}

} // namespace TransferFiles
