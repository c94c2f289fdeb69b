/*
 * Reads counts, key lines and whole rows through the data module's one select query. Each call
 * sets new SQL on that query, so a caller must not be walking QSelect itself when it calls in
 * here; results are copied out and the query is closed after reading.
 */
#include "catalogue/frame/FrameQueries.h"

#include "platform/db/FbQuery.h"
#include "shell/TDMMain.h"

namespace FrameQueries {

qint64 count(const QString &sql)
{
    FbQuery *q = DMMain->QSelect;
    q->setSql(sql);
    if (!q->exec())
        return 0;
    const qint64 n = q->eof() ? 0 : q->value(0).toLongLong();
    q->close();
    return n;
}

QStringList keyLines(const QString &sql)
{
    QStringList lines;
    FbQuery *q = DMMain->QSelect;
    q->setSql(sql);
    if (!q->exec())
        return lines;
    for (; !q->eof(); q->next())
        lines << q->value(0).toString() + QLatin1Char('=') + q->value(1).toString();
    q->close();
    return lines;
}

QList<QVariantMap> rows(const QString &sql, const QVariantMap &params)
{
    QList<QVariantMap> out;
    FbQuery *q = DMMain->QSelect;
    q->setSql(sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        q->setParam(it.key(), it.value());
    if (!q->exec())
        return out;
    for (; !q->eof(); q->next()) {
        QVariantMap row;
        // Two columns of the same name share one key and the later value wins, so a select should
        // give such columns aliases.
        for (int i = 0; i < q->fieldCount(); ++i)
            row.insert(q->fieldName(i).toUpper(), q->value(i));
        out << row;
    }
    q->close();
    return out;
}

} // namespace FrameQueries
