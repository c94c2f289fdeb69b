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

} // namespace FrameQueries
