/*
 * Prepares an order version in the NEW_ scratch tables, writes it into the upload and takes the
 * server's answers back into the local database. prepareNew or prepareCopy fills the scratch as
 * version 1, and addVersionBody sends it. For a new order, readNewOrder gets the id the server
 * gave, which setScratchOrderId and listNewOrder record. The reply to the upload goes through
 * readVersionResult, storeVersionAnswer and setOrderVersion. Functions that change local tables
 * through an UpdateWork commit on their own, so a later step that fails does not undo an earlier
 * one.
 */
#include "orders/OrderVersions.h"

#include "exchange/TFServerGo.h"
#include "exchange/WireValues.h"
#include "shell/TDMMain.h"
#include "shell/UpdateWork.h"

#include <QDomDocument>
#include <QDomElement>

namespace OrderVersions {

namespace {

// The scratch tables with the server table each is sent as, in the order of the upload body.
const QList<QPair<QString, QString>> kBody = {{QStringLiteral("NEW_ORDER_VERSION"), QStringLiteral("version")},
                                              {QStringLiteral("NEW_ORDER_CLIENT_FIELD"), QStringLiteral("client_field")},
                                              {QStringLiteral("NEW_ORDER_STORE"), QStringLiteral("store")},
                                              {QStringLiteral("NEW_ORDER_STORE_OPTION"), QStringLiteral("store_option")},
                                              {QStringLiteral("NEW_ORDER_OPTION_SET"), QStringLiteral("option_set")}};

// These column lists serve both the insert and the select of a copy, which keeps the two sides in
// step. ID and VERSION_ID are not in them because each statement supplies those itself.
const QString kFieldColumns = QStringLiteral("FIELD_ID, SKEY, NAME, TINDEX, TLEVEL, ABSINDEX, FOLDER, KIND_KEY, SPEC_KEY");
const QString kStoreColumns =
    QStringLiteral("STORE_ID, RECALC, PROVIDER_ID, BRAND_ID, PPRICE, RPRICE, PRICE, PRICE2, PRICE3, OUT_PRICE, HOW, "
                   "HOW_COUNT, CODE_SHOP, CODE_PROV, CODE_MADE, MEAS, NAME, KIND_KEY, STATUS_KEY, STATE_KEY, MIN_ORDER, "
                   "STEP_ORDER, NOTICE, AUTO_NOTICE, POS");
const QString kStoreOptionColumns = QStringLiteral(
    "ORDER_STORE_ID, OPTION_ID, OPTION_SKEY, OPTION_NAME, OPTION_KIND_KEY, OPTION_POS, SKEY, NAME, MODIFY_SUM");
const QString kOptionColumns =
    QStringLiteral("OPTION_ID, OPTION_SKEY, OPTION_NAME, OPTION_KIND_KEY, OPTION_POS, VALUE_ID, SKEY, NAME, KIND_KEY, "
                   "MODIFY_SUM, OPER_NUM, SOURCE_NUM, NOTICE");

// Empties all five scratch tables within the caller's work, so the deletes are committed together
// with the rows that follow. optionSetLast only swaps the last two deletes; the outcome is the
// same.
void emptyScratch(UpdateWork &work, bool optionSetLast)
{
    for (const char *table : {"NEW_ORDER_VERSION", "NEW_ORDER_CLIENT_FIELD", "NEW_ORDER_STORE"})
        work.exec(QStringLiteral("DELETE FROM ") + QLatin1String(table));
    const QStringList rest = optionSetLast ? QStringList{"NEW_ORDER_STORE_OPTION", "NEW_ORDER_OPTION_SET"}
                                           : QStringList{"NEW_ORDER_OPTION_SET", "NEW_ORDER_STORE_OPTION"};
    for (const QString &table : rest)
        work.exec(QStringLiteral("DELETE FROM ") + table);
}

} // namespace

// Brings a generator to an absolute value by stepping it by the difference. GEN_ID(g, 0) reads
// without changing, so from 40 to 1 the step is -39, and the next GEN_ID(g, 1) gives 2. Firebird
// keeps generators outside transactions, so a rollback does not restore the old value.
void setGenerator(UpdateWork &work, const char *generator, qint64 value)
{
    // The generator's name is put into the text because an identifier cannot be a parameter. The
    // cast gives the parameter a type, so value has to fit a 32-bit INTEGER.
    work.number(QStringLiteral("SELECT GEN_ID(%1, CAST(:TO AS INTEGER) - GEN_ID(%1, 0)) FROM RDB$DATABASE")
                    .arg(QLatin1String(generator)),
                {{QStringLiteral("TO"), value}});
}

// Starts a blank version: a row for each profile field and each order option from the reference
// tables, and no goods lines.
bool prepareNew(TDMMain *dm)
{
    UpdateWork work(dm, QStringLiteral("ORDER_NEW"));
    emptyScratch(work, false);
    work.exec(QStringLiteral("INSERT INTO NEW_ORDER_VERSION (ID) VALUES (1)"));
    setGenerator(work, "GEN_NEW_ORDER_CLIENT_FIELD_ID", 1);
    // %1 names only the target columns. The select lists the reference table's own columns in the
    // same order, its ID going into FIELD_ID, so a change to kFieldColumns has to be repeated here
    // by hand.
    work.exec(QStringLiteral("INSERT INTO NEW_ORDER_CLIENT_FIELD (ID, VERSION_ID, %1, CONTENT) "
                             "SELECT GEN_ID(GEN_NEW_ORDER_CLIENT_FIELD_ID, 1), 1, ID, SKEY, NAME, TINDEX, TLEVEL, "
                             "ABSINDEX, FOLDER, KIND_KEY, SPEC_KEY, '' FROM CUT_CLIENT_FIELD ORDER BY ABSINDEX, ID")
                  .arg(kFieldColumns));
    setGenerator(work, "GEN_NEW_ORDER_OPTION_SET_ID", 1);
    // VALUE_ID and the value's SKEY, NAME and KIND_KEY are not filled here; setOptionValue writes
    // them once a value is chosen.
    work.exec(QStringLiteral("INSERT INTO NEW_ORDER_OPTION_SET (ID, VERSION_ID, OPTION_ID, OPTION_SKEY, OPTION_NAME, "
                             "OPTION_KIND_KEY, OPTION_POS) SELECT GEN_ID(GEN_NEW_ORDER_OPTION_SET_ID, 1), 1, ID, SKEY, "
                             "NAME, KIND_KEY, POS FROM CUT_ORDER_OPTION ORDER BY POS, ID"));
    // No lines are inserted, yet both generators are set back, so the next id drawn from each is 2
    // and not a continuation of the previous order's.
    setGenerator(work, "GEN_NEW_ORDER_STORE_ID", 1);
    setGenerator(work, "GEN_NEW_ORDER_STORE_OPTION_ID", 1);
    return work.commit();
}

// Fills the scratch from the cached rows of source.versionId. The kind decides just two things:
// what the version row carries over, and the sign of the lines' counts.
bool prepareCopy(TDMMain *dm, CopyKind kind, const CopySource &source)
{
    UpdateWork work(dm, QStringLiteral("ORDER_COPY"));
    emptyScratch(work, true);
    const QVariantMap version = {{QStringLiteral("VERSION_ID"), source.versionId}};
    switch (kind) {
    case CopyKind::Edit:
        work.exec(QStringLiteral("INSERT INTO NEW_ORDER_VERSION (ID, ORDER_ID, CLIENT_ID) VALUES (1, :ORDER_ID, :CLIENT_ID)"),
                  {{QStringLiteral("ORDER_ID"), source.orderId}, {QStringLiteral("CLIENT_ID"), source.clientId}});
        break;
    case CopyKind::Copy:
    // Neither a copy nor a return names the source order: ORDER_ID is left out, and
    // setScratchOrderId can fill it later.
    case CopyKind::Return:
        work.exec(QStringLiteral("INSERT INTO NEW_ORDER_VERSION (ID, CLIENT_ID) VALUES (1, :CLIENT_ID)"),
                  {{QStringLiteral("CLIENT_ID"), source.clientId}});
        break;
    // Also takes over the total, which the other kinds leave out.
    case CopyKind::QuickChange:
        work.exec(QStringLiteral("INSERT INTO NEW_ORDER_VERSION (ID, ORDER_ID, CLIENT_ID, TOTAL_SUM) "
                                 "VALUES (1, :ORDER_ID, :CLIENT_ID, :TOTAL_SUM)"),
                  {{QStringLiteral("ORDER_ID"), source.orderId},
                   {QStringLiteral("CLIENT_ID"), source.clientId},
                   {QStringLiteral("TOTAL_SUM"), source.totalSum}});
        break;
    }
    setGenerator(work, "GEN_NEW_ORDER_CLIENT_FIELD_ID", 1);
    work.exec(QStringLiteral("INSERT INTO NEW_ORDER_CLIENT_FIELD (ID, VERSION_ID, %1, CONTENT) "
                             "SELECT GEN_ID(GEN_NEW_ORDER_CLIENT_FIELD_ID, 1), 1, %1, CONTENT FROM ORDER_CLIENT_FIELD "
                             "WHERE VERSION_ID = :VERSION_ID ORDER BY ID")
                  .arg(kFieldColumns),
              version);
    // The lines keep their ids, which their goods options name.
    QString lines = kStoreColumns;
    // Only the select side changes, so a line with HOW_COUNT 3 arrives as -3 while the insert
    // still names the plain column. The name occurs once in the list, and the shorter HOW does not
    // match it.
    if (kind == CopyKind::Return)
        lines.replace(QStringLiteral("HOW_COUNT"), QStringLiteral("-1 * HOW_COUNT"));
    work.exec(QStringLiteral("INSERT INTO NEW_ORDER_STORE (ID, VERSION_ID, %1) SELECT ID, 1, %2 FROM ORDER_STORE "
                             "WHERE VERSION_ID = :VERSION_ID ORDER BY ID")
                  .arg(kStoreColumns, lines),
              version);
    const qint64 lastLine =
        work.number(QStringLiteral("SELECT COALESCE(MAX(ID), 1) FROM ORDER_STORE WHERE VERSION_ID = :VERSION_ID"), version);
    setGenerator(work, "GEN_NEW_ORDER_STORE_ID", qMax<qint64>(1, lastLine));
    setGenerator(work, "GEN_NEW_ORDER_STORE_OPTION_ID", 1);
    // The goods options get fresh ids of their own, but ORDER_STORE_ID is copied unchanged and
    // still finds its line.
    work.exec(QStringLiteral("INSERT INTO NEW_ORDER_STORE_OPTION (ID, VERSION_ID, %1) "
                             "SELECT GEN_ID(GEN_NEW_ORDER_STORE_OPTION_ID, 1), 1, %1 FROM ORDER_STORE_OPTION "
                             "WHERE VERSION_ID = :VERSION_ID ORDER BY ID")
                  .arg(kStoreOptionColumns),
              version);
    setGenerator(work, "GEN_NEW_ORDER_OPTION_SET_ID", 1);
    work.exec(QStringLiteral("INSERT INTO NEW_ORDER_OPTION_SET (ID, VERSION_ID, %1) "
                             "SELECT GEN_ID(GEN_NEW_ORDER_OPTION_SET_ID, 1), 1, %1 FROM ORDER_OPTION_SET "
                             "WHERE VERSION_ID = :VERSION_ID ORDER BY ID")
                  .arg(kOptionColumns),
              version);
    return work.commit();
}

// OPTION_ID alone finds the row, since the scratch holds a single version. An option that is not
// in the scratch matches no row, and none is added for it.
bool setOptionValue(TDMMain *dm, qint64 optionId, const QVariant &valueId, const QString &skey, const QString &name,
                    const QString &kindKey)
{
    UpdateWork work(dm, QStringLiteral("ORDER_OPTION_VALUE"));
    work.exec(QStringLiteral("UPDATE NEW_ORDER_OPTION_SET SET VALUE_ID = :VALUE_ID, SKEY = :SKEY, NAME = :NAME, "
                             "KIND_KEY = :KIND_KEY WHERE OPTION_ID = :OPTION_ID"),
              {{QStringLiteral("VALUE_ID"), valueId},
               {QStringLiteral("SKEY"), skey},
               {QStringLiteral("NAME"), name},
               {QStringLiteral("KIND_KEY"), kindKey},
               {QStringLiteral("OPTION_ID"), optionId}});
    return work.commit();
}

// 0 means that the scratch names no order: a null dm gives it directly, and a null ORDER_ID
// converts to it.
qint64 scratchOrderId(TDMMain *dm)
{
    return dm ? dm->SingleValue(QStringLiteral("SELECT ORDER_ID FROM NEW_ORDER_VERSION WHERE ID = 1")).toLongLong() : 0;
}

// Works on the version row with ID 1, so prepareNew or prepareCopy must have run before; without
// that row the update changes nothing.
bool setScratchOrderId(TDMMain *dm, qint64 orderId)
{
    UpdateWork work(dm, QStringLiteral("ORDER_SCRATCH_ID"));
    work.exec(QStringLiteral("UPDATE NEW_ORDER_VERSION SET ORDER_ID = :ORDER_ID WHERE ID = 1"),
              {{QStringLiteral("ORDER_ID"), orderId}});
    return work.commit();
}

// Sends the tables in the order of kBody, the version ahead of its rows, each under its server
// name. The count is taken just before a table is written, so the scratch should not change in
// between.
void addVersionBody(TFServerGo *go)
{
    go->BeginXml();
    for (const auto &[local, server] : kBody)
        go->AddTableRows(QStringLiteral("Init"), local, server, 0, go->CountRows(local));
    go->EndXml();
}

// An answer without an ORDER element is no error here: a null element yields the defaults, so the
// id is 0 and the texts are empty. The caller has to test the id.
NewOrder readNewOrder(const QDomDocument &answer)
{
    const QDomElement e = answer.documentElement().firstChildElement(QStringLiteral("ORDER"));
    NewOrder order;
    order.id = e.attribute(QStringLiteral("id"), QStringLiteral("0")).toLongLong();
    order.code = e.attribute(QStringLiteral("code"));
    order.dateTime = e.attribute(QStringLiteral("date_time"));
    return order;
}

bool listNewOrder(TDMMain *dm, const NewOrder &order)
{
    UpdateWork work(dm, QStringLiteral("ORDER_LISTED"));
    const QVariantMap id = {{QStringLiteral("ID"), order.id}};
    // Deleting first lets the call be repeated: a row already listed under this id is replaced and
    // does not collide with the insert.
    work.exec(QStringLiteral("DELETE FROM ORDERS WHERE ID = :ID"), id);
    const QDateTime when = WireValues::parseDateTime(order.dateTime);
    // VERSION_ID stays NULL until setOrderVersion fills it; the order list uses left joins, so the
    // order can appear there before that. A time that cannot be parsed is stored as NULL.
    work.exec(QStringLiteral("INSERT INTO ORDERS (ID, CODE, VERSION_ID, DATE_TIME) VALUES (:ID, :CODE, NULL, :DATE_TIME)"),
              {{QStringLiteral("ID"), order.id},
               {QStringLiteral("CODE"), order.code},
               {QStringLiteral("DATE_TIME"), when.isValid() ? QVariant(when) : QVariant()}});
    return work.commit();
}

VersionResult readVersionResult(const QDomDocument &answer)
{
    const QDomElement root = answer.documentElement();
    const QDomElement result = root.firstChildElement(QStringLiteral("RESULT"));
    VersionResult r;
    r.message = result.attribute(QStringLiteral("message"));
    // Only the exact text "OK" counts as stored; an answer without RESULT gives an empty text and
    // so false.
    r.stored = result.attribute(QStringLiteral("value")) == QLatin1String("OK");
    // The new version is the first row of the element that writes the versions.
    QDomElement versions = root.firstChildElement(QStringLiteral("VERSION"));
    // Other VERSION elements may stand before the one wanted, so the Name decides, in upper or
    // lower case. When none fits, the walk ends on a null element and the version id comes out as
    // 0.
    while (!versions.isNull() &&
           versions.attribute(QStringLiteral("Name")).compare(QLatin1String("ORDER_VERSION"), Qt::CaseInsensitive) != 0)
        versions = versions.nextSiblingElement(QStringLiteral("VERSION"));
    const QDomElement first = versions.firstChildElement();
    bool ok = false;
    r.versionId = first.attribute(QStringLiteral("id")).toLongLong(&ok);
    if (!ok)
        r.versionId = 0;
    r.versionTime = WireValues::parseDateTime(first.attribute(QStringLiteral("date_time")));
    return r;
}

const QList<QPair<QString, QString>> &versionAnswerTables()
{
    static const QList<QPair<QString, QString>> tables = {{QStringLiteral("VERSION"), QStringLiteral("ORDER_VERSION")},
                                                          {QStringLiteral("CLIENT"), QStringLiteral("ORDER_CLIENT_FIELD")},
                                                          {QStringLiteral("STORE"), QStringLiteral("ORDER_STORE")},
                                                          {QStringLiteral("STORE_OPTION"), QStringLiteral("ORDER_STORE_OPTION")},
                                                          {QStringLiteral("OPTION"), QStringLiteral("ORDER_OPTION_SET")}};
    return tables;
}

// A whole answer takes two calls: with versionOnly true just the ORDER_VERSION rows are stored,
// with false the four tables that hang on them.
bool storeVersionAnswer(TFServerGo *go, const QDomDocument &answer, bool versionOnly)
{
    bool ok = true;
    const QDomElement root = answer.documentElement();
    for (const auto &[element, table] : versionAnswerTables()) {
        if ((element == QLatin1String("VERSION")) != versionOnly)
            continue;
        for (QDomElement e = root.firstChildElement(element); !e.isNull(); e = e.nextSiblingElement(element)) {
            // An element whose Name differs from the expected table is passed over without
            // counting as a failure. The store call stands before "&& ok", so after one failure
            // the remaining elements are still stored and the result stays false.
            if (e.attribute(QStringLiteral("Name")).compare(table, Qt::CaseInsensitive) == 0)
                ok = go->StoreTableNode(e) && ok;
        }
    }
    return ok;
}

// Points the order at its current version, the link that the order list's joins follow. The date
// is replaced only when newDate is valid, and both updates are committed together.
bool setOrderVersion(TDMMain *dm, qint64 orderId, qint64 versionId, const QDateTime &newDate)
{
    UpdateWork work(dm, QStringLiteral("ORDER_VERSION_SET"));
    work.exec(QStringLiteral("UPDATE ORDERS SET VERSION_ID = :VERSION_ID WHERE ID = :ID"),
              {{QStringLiteral("VERSION_ID"), versionId}, {QStringLiteral("ID"), orderId}});
    if (newDate.isValid())
        work.exec(QStringLiteral("UPDATE ORDERS SET DATE_TIME = :DATE_TIME WHERE ID = :ID"),
                  {{QStringLiteral("DATE_TIME"), newDate}, {QStringLiteral("ID"), orderId}});
    return work.commit();
}

} // namespace OrderVersions
