/*
 * Writes to the scratch order in the local database, reads its buyer id and builds the field text
 * for service pages. storeAnswer first checks the whole calculation answer against a table map,
 * then stores the elements and moves the generators inside one UpdateWork, so a failure in between
 * takes the rows back. The buyer tools hand their SQL to run, which likewise commits the
 * statements together or reports false. serviceBody touches no database; it turns ids the caller
 * has gathered into form fields.
 */
#include "orders/editor/OrderCalc.h"

#include "exchange/TableAnswer.h"
#include "orders/OrderVersions.h"
#include "shell/TDMMain.h"
#include "shell/UpdateWork.h"

#include <QDomDocument>
#include <QDomElement>
#include <QRegularExpression>

namespace OrderCalc {

namespace {

struct AnswerTable
{
    const char *element;
    const char *table;
    const char *generator; // none for the version row
};

// storeAnswer walks this array, so rows go in by this order and not by the answer's: goods lines
// before the goods options that refer to them through ORDER_STORE_ID.
const AnswerTable kTables[] = {{"VERSION", "NEW_ORDER_VERSION", nullptr},
                               {"CLIENT", "NEW_ORDER_CLIENT_FIELD", "GEN_NEW_ORDER_CLIENT_FIELD_ID"},
                               {"STORE", "NEW_ORDER_STORE", "GEN_NEW_ORDER_STORE_ID"},
                               {"STORE_OPTION", "NEW_ORDER_STORE_OPTION", "GEN_NEW_ORDER_STORE_OPTION_ID"},
                               {"OPTION", "NEW_ORDER_OPTION_SET", "GEN_NEW_ORDER_OPTION_SET_ID"}};

// Statements run in list order with the same parameters, so a statement in the list may leave a
// parameter unused, as takeClient's first one does. The result is that of the commit.
bool run(TDMMain *dm, const char *name, const QStringList &statements, const QVariantMap &params = {})
{
    UpdateWork work(dm, QLatin1String(name));
    for (const QString &sql : statements)
        work.exec(sql, params);
    return work.commit();
}

} // namespace

bool storeAnswer(TDMMain *dm, const QDomDocument &answer, QString *reason)
{
    const QDomElement root = answer.documentElement();
    // Everything is checked before the first row is written.
    static const QRegularExpression whole(QStringLiteral("^[0-9]{1,9}$"));
    // The two lists grow together: counts[i] is the RowsCount of found[i], which the generator
    // loop depends on.
    QList<QPair<const AnswerTable *, QDomElement>> found;
    QList<qint64> counts;
    for (const AnswerTable &t : kTables) {
        const QDomElement e = root.firstChildElement(QLatin1String(t.element));
        if (e.isNull())
            continue;
        const QString name = e.attribute(QStringLiteral("Name"));
        if (name.compare(QLatin1String(t.table), Qt::CaseInsensitive) != 0) {
            if (reason)
                *reason = QStringLiteral("%1: %2").arg(QLatin1String(t.element), name);
            return false;
        }
        // A missing RowsCount counts as 0. One to nine digits pass, so " 12 " is read as 12, while
        // "-1", "1.5" and a ten-digit number refuse the answer.
        const QString rows = e.attribute(QStringLiteral("RowsCount"), QStringLiteral("0")).trimmed();
        if (!whole.match(rows).hasMatch()) {
            if (reason)
                *reason = QStringLiteral("%1: RowsCount %2").arg(QLatin1String(t.element), rows);
            return false;
        }
        found.append({&t, e});
        counts.append(rows.toLongLong());
    }
    UpdateWork work(dm, QStringLiteral("ORDER_CALC"));
    // The elements go into the work's transaction uncommitted: the work keeps them all or none.
    TableAnswer store(dm->FIBDatabase, dm->FIBTransactionUpDate);
    store.setCommitEach(false);
    for (const auto &[t, e] : found) {
        // After a failure ok() is false, so later elements are passed over and reason keeps the
        // first message.
        if (work.ok() && !store.StoreTableNode(e)) {
            if (reason)
                *reason = store.messageKey().isEmpty() ? QLatin1String(t->element)
                                                       : store.messageKey() + QLatin1Char(' ') + store.messageArg();
            work.fail();
        }
    }
    // Only once every element is in (a generator's step is not undone): a line added afterwards never takes
    // an id the answer gave.
    for (qsizetype i = 0; i < found.size() && work.ok(); ++i) {
        const AnswerTable *t = found[i].first;
        if (!t->generator)
            continue;
        const qint64 highest =
            work.number(QStringLiteral("SELECT COALESCE(MAX(ID), 0) FROM %1").arg(QLatin1String(t->table)));
        // With RowsCount 12 and a highest id of 40 the generator is set to 40, so the next GEN_ID
        // step of 1 gives 41.
        OrderVersions::setGenerator(work, t->generator, qMax(counts[i], highest));
    }
    return work.commit();
}

QVariant clientId(TDMMain *dm)
{
    // No buyer comes back as an empty QVariant, which keeps it apart from an id of 0.
    const QString id = dm->SingleValue(QStringLiteral("SELECT CLIENT_ID FROM NEW_ORDER_VERSION WHERE ID = 1"));
    return id.isEmpty() ? QVariant() : QVariant(id.toLongLong());
}

bool newClient(TDMMain *dm)
{
    return run(dm, "ORDER_NEW_CLIENT", {QStringLiteral("UPDATE NEW_ORDER_VERSION SET CLIENT_ID = NULL")});
}

bool clearFields(TDMMain *dm)
{
    return run(dm, "ORDER_CLEAR_CLIENT", {QStringLiteral("UPDATE NEW_ORDER_CLIENT_FIELD SET CONTENT = ''")});
}

bool refreshFields(TDMMain *dm)
{
    // The value column CONTENT is in neither branch of the MERGE, so typed text survives. Both
    // statements share one commit: a field list is not left half changed.
    return run(dm, "ORDER_CLIENT_FIELDS",
               {QStringLiteral("MERGE INTO NEW_ORDER_CLIENT_FIELD N USING CUT_CLIENT_FIELD C ON N.FIELD_ID = C.ID "
                               "WHEN MATCHED THEN UPDATE SET N.NAME = C.NAME, N.TINDEX = C.TINDEX, N.TLEVEL = C.TLEVEL, "
                               "N.ABSINDEX = C.ABSINDEX, N.FOLDER = C.FOLDER, N.KIND_KEY = C.KIND_KEY, "
                               "N.SPEC_KEY = C.SPEC_KEY "
                               "WHEN NOT MATCHED THEN INSERT (ID, VERSION_ID, FIELD_ID, NAME, TINDEX, TLEVEL, ABSINDEX, "
                               "FOLDER, KIND_KEY, SPEC_KEY) VALUES (GEN_ID(GEN_NEW_ORDER_CLIENT_FIELD_ID, 1), 1, C.ID, "
                               "C.NAME, C.TINDEX, C.TLEVEL, C.ABSINDEX, C.FOLDER, C.KIND_KEY, C.SPEC_KEY)"),
                QStringLiteral("DELETE FROM NEW_ORDER_CLIENT_FIELD N WHERE NOT EXISTS "
                               "(SELECT C.ID FROM CUT_CLIENT_FIELD C WHERE C.ID = N.FIELD_ID)")});
}

bool takeClient(TDMMain *dm, qint64 clientId)
{
    // The subquery may find at most one row for a field; Firebird refuses a second, and the buyer
    // id then stays as it was too.
    return run(dm, "ORDER_TAKE_CLIENT",
               {QStringLiteral("UPDATE NEW_ORDER_CLIENT_FIELD SET CONTENT = ''"),
                QStringLiteral("UPDATE NEW_ORDER_CLIENT_FIELD N SET N.CONTENT = (SELECT S.CONTENT FROM SEARCH_CLIENT_FIELD S "
                               "WHERE N.FIELD_ID = S.FIELD_ID AND S.CLIENT_ID = :CLIENT_ID)"),
                QStringLiteral("UPDATE NEW_ORDER_VERSION SET CLIENT_ID = :CLIENT_ID")},
               {{QStringLiteral("CLIENT_ID"), clientId}});
}

} // namespace OrderCalc

#include "shell/TextRoutines.h"

namespace OrderCalc {

QByteArray serviceBody(const ServiceIds &ids)
{
    const std::pair<const char *, const QString *> fields[] = {{"order_id", &ids.orderId},
                                                                {"order_version_id", &ids.versionId},
                                                                {"order_version_client_id", &ids.clientId},
                                                                {"order_version_user_id", &ids.userId},
                                                                {"order_client_field_id", &ids.clientFieldRow},
                                                                {"client_field_id", &ids.clientField},
                                                                {"order_store_id", &ids.storeRow},
                                                                {"store_id", &ids.store},
                                                                {"store_option_id", &ids.storeOption},
                                                                {"order_option_id", &ids.orderOption}};
    QByteArray body;
    // Encoding comes before toLatin1, which can't carry letters outside Latin-1. Order 5 with
    // version 0 begins "&order_id=5&order_version_id=0".
    for (const auto &[name, value] : fields)
        body += '&' + QByteArray(name) + '=' + UrlEncode(*value).toLatin1();
    return body;
}

} // namespace OrderCalc
