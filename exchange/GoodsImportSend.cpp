/*
 * Sends the waiting import rows slice by slice and records locally what the server made of them.
 * Each round reads the next ids, posts that many rows, and has markSlice write the marks before
 * the next round begins. Those marks drive the loop: it asks for the first waiting rows again each
 * time and ends when none come back.
 */
#include "GoodsImportSend.h"

#include "TFServerGo.h"
#include "TableAnswer.h"
#include "platform/db/FbQuery.h"
#include "platform/db/FbTransaction.h"

#include <QList>

namespace {

const QString kSendView = QStringLiteral("V_DATA_IMP_FINAL_SEND");

// The ids of the next slice, in ID order.
QList<int> nextSlice(FbDatabase *database, int size)
{
    QList<int> ids;
    FbQuery q(database);
    q.setTransaction(database->defaultTransaction());
    q.setSql(QStringLiteral("SELECT FIRST %1 ID FROM V_DATA_IMP_FINAL_SEND ORDER BY ID").arg(size));
    if (!q.exec())
        return ids;
    for (; !q.eof(); q.next())
        ids << q.value(0).toInt();
    q.close();
    return ids;
}

// The slice's rows the server made into new goods get 2, the rest of the slice 1.
bool markSlice(TFServerGo &go, FbDatabase *database, int first, int last, const QDomElement &table)
{
    FbTransaction transaction(database, FbTransaction::RepeatableRead);
    if (!transaction.start())
        return false;
    FbQuery q(database);
    q.setTransaction(&transaction);
    // The range and the WAS_UPDATE = 0 condition keep the answer within its slice: an id outside
    // it, or one named twice, changes nothing.
    q.setSql(QStringLiteral("UPDATE DATA_IMP_FINAL SET WAS_UPDATE = 2 WHERE ID = :ID AND ID BETWEEN :FIRST AND "
                            ":LAST AND WAS_UPDATE = 0"));
    q.setParam(QStringLiteral("FIRST"), first);
    q.setParam(QStringLiteral("LAST"), last);
    int children = 0;
    for (QDomElement e = table.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        ++children;
    go.ReportProgress(4, children);
    // A null table has no children, so the loop is skipped and the whole slice gets 1 below.
    for (QDomElement e = table.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        bool ok = false;
        const int id = e.attribute(QStringLiteral("id")).toInt(&ok);
        // An element without a numeric id marks nothing but still moves the bar, since it was
        // counted above.
        if (ok) {
            q.setParam(QStringLiteral("ID"), id);
            if (!q.exec()) {
                transaction.rollback();
                return false;
            }
        }
        go.ReportProgress(5);
    }
    // This must come second, as it takes whatever is still 0. For a slice of 5, 6 and 7 with an
    // answer naming 6, row 6 already has 2, and 5 and 7 get 1.
    q.setSql(QStringLiteral(
        "UPDATE DATA_IMP_FINAL SET WAS_UPDATE = 1 WHERE ID BETWEEN :FIRST AND :LAST AND WAS_UPDATE = 0"));
    q.setParam(QStringLiteral("FIRST"), first);
    q.setParam(QStringLiteral("LAST"), last);
    if (!q.exec()) {
        transaction.rollback();
        return false;
    }
    return transaction.commit();
}

} // namespace

GoodsImportSend::Result GoodsImportSend::send(TFServerGo &go, FbDatabase *database, const ImportSendParams &params)
{
    const int total = go.CountRows(kSendView);
    go.SelectScript(QStringLiteral("sc_data_exchange.php"));
    go.ReportProgress(2, total, QStringLiteral("DoData"));
    go.Success = true;
    // A limit of 0 would make the query return no rows, and the loop would end as Accepted with
    // nothing sent.
    const int perSlice = qMax(1, go.MaxPostInstr);
    int lastSent = 0;
    for (;;) {
        const QList<int> ids = nextSlice(database, perSlice);
        if (ids.isEmpty())
            return Accepted;
        // Rows of a slice already marked would come again: never send them twice.
        if (lastSent > 0 && ids.first() <= lastSent) {
            go.Success = false;
            return MarkFailed;
        }
        lastSent = ids.last();
        go.ClearParams();
        go.AddParam(QStringLiteral("code_type"), params.codeType);
        go.AddParam(QStringLiteral("provider"), params.provider);
        go.AddParam(QStringLiteral("topic_id"), params.topicId);
        go.AddParam(QStringLiteral("not_update"), params.notUpdate);
        go.BeginXml();
        // The count is that of the ids just read, not perSlice, so a shorter last slice asks for
        // no more rows than will be marked.
        go.AddTableRows(QStringLiteral("Import"), kSendView, QStringLiteral("store"), 0, int(ids.size()));
        go.EndXml();
        if (!go.RunCommand(QStringLiteral("IMPORT_UPDATE_STORE"), TFServerGo::RepeatOnNoAnswer))
            return Refused;
        if (go.AnswerText == QLatin1String("NO_TOPIC"))
            return NoTopic;
        // A plain acceptance: no new goods. A text that is no XML leaves the new goods unknown.
        QDomElement table;
        const bool plain = go.AnswerText.isEmpty() || go.AnswerText == QLatin1String("QUERY_EXECUTE");
        const bool readable = plain || TableAnswer::parse(go.AnswerText, &go.XMLData);
        if (!plain && readable)
            table = go.XMLData.documentElement().firstChildElement(QStringLiteral("TABLE"));
        // The marks are written even when the answer could not be read, because the server has
        // taken the slice and it would otherwise be sent again. With no table to name new goods,
        // all its rows get 1.
        if (!markSlice(go, database, ids.first(), ids.last(), table)) {
            go.Success = false;
            return MarkFailed;
        }
        if (!readable)
            return AnswerUnread;
    }
}
