/*
 * Builds the field lists of the order window's two filters and the form text posted to its service
 * pages. Both filter functions append packs group by group under headings and read the set items
 * through a Reader on the caller's transaction. The smart list names whole tables, while the local
 * list names the aliases of the order list's select, so its packs must match what that select
 * joins. A reference select that fails leaves its items or its group empty, and the building goes
 * on.
 */
#include "orders/OrderFilterFields.h"

#include "platform/db/FbQuery.h"

namespace OrderFilterFields {

namespace {

// Bundles connection and transaction so that an item list needs only its select; it owns neither.
struct Reader
{
    FbDatabase *database;
    FbTransaction *transaction;

    // "key=caption" lines of a select's first two columns.
    QStringList items(const QString &sql, const QVariantMap &params = {}) const
    {
        QStringList lines;
        FbQuery q(database);
        q.setTransaction(transaction);
        q.setSql(sql);
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            q.setParam(it.key(), it.value());
        if (!q.exec())
            return lines;
        // A row with ID 7 and NAME "Retail" becomes "7=Retail".
        for (; !q.eof(); q.next())
            lines << q.value(0).toString() + QLatin1Char('=') + q.value(1).toString();
        q.close();
        return lines;
    }
};

TFilterPack pack(quint8 kind, const char *name, const QString &caption, const char *table)
{
    return FilterPacks::field(kind, QLatin1String(name), caption, QLatin1String(table));
}

// A heading has a caption but an empty field name, and the table is left to the default of
// FilterPacks::field.
TFilterPack heading(const QString &caption)
{
    return FilterPacks::field(FilterHeading, QString(), caption);
}

// Puts the null entry ahead of the reference rows; after an empty or failed select it is the only
// item.
QStringList withNull(const Captions &caption, const QStringList &items)
{
    return QStringList{FilterPacks::nullItem(caption(QStringLiteral("KorvanNull")))} + items;
}

const QString kUsers = QStringLiteral("SELECT ID, NAME FROM CUT_USER_SHOP ORDER BY NAME");
const QString kProviders = QStringLiteral("SELECT ID, NAME FROM CUT_PROVIDER ORDER BY POS");
const QString kBrands = QStringLiteral("SELECT ID, NAME FROM CUT_BRAND ORDER BY POS");
const QString kOptionValues =
    QStringLiteral("SELECT ID, NAME FROM CUT_ORDER_OPTION_VALUE WHERE OPTION_ID = :OPTION_ID ORDER BY POS");
// The key sets share one table and are told apart by KEY_SET_CODE; the item's key is KEY_NAME, not
// an ID as in the other lists.
const QString kKeys =
    QStringLiteral("SELECT KEY_NAME, VALUE_TXT FROM CUT_KEY_VALUE WHERE KEY_SET_CODE = :CODE ORDER BY POS");

QStringList keys(const Reader &r, const char *code)
{
    return r.items(kKeys, {{QStringLiteral("CODE"), QLatin1String(code)}});
}

} // namespace

// Several packs here share both table and column ("content" for the profile fields, "value_id" for
// the options), and KeyId is what tells them apart.
TFilterPacks smartFilterPacks(FbDatabase *database, FbTransaction *transaction, const Captions &caption)
{
    const Reader r{database, transaction};
    TFilterPacks packs;
    packs << pack(FilterInteger, "id", caption(QStringLiteral("f_order_id")), "orders");
    packs << pack(FilterText, "code", caption(QStringLiteral("f_order_code")), "orders");
    packs << pack(FilterDate, "date_time", caption(QStringLiteral("f_order_date_time")), "orders");
    TFilterPack user = pack(FilterSet, "user_id", caption(QStringLiteral("f_user_id")), "order_version");
    user.SetItems = withNull(caption, r.items(kUsers));
    packs << user;
    packs << pack(FilterMoney, "total_sum", caption(QStringLiteral("f_total_sum")), "order_version");

    packs << heading(caption(QStringLiteral("f_order_client")));
    packs << pack(FilterInteger, "client_id", caption(QStringLiteral("f_client_id")), "order_version");
    {
        // Each profile field by its id; a folder of the profile is a heading between them.
        FbQuery q(database);
        q.setTransaction(transaction);
        // LPAD on an empty text indents the caption by two spaces for each level: TLEVEL 2 puts
        // four spaces before NAME, and a null level counts as 0.
        q.setSql(QStringLiteral("SELECT ID, FOLDER, LPAD('', 2 * COALESCE(TLEVEL, 0)) || NAME AS CAPTION "
                                "FROM CUT_CLIENT_FIELD ORDER BY ABSINDEX"));
        if (q.exec()) {
            for (; !q.eof(); q.next()) {
                // Folder rows take the same path as real fields and differ only in their kind;
                // they too carry "content" and a KeyId.
                TFilterPack f = pack(q.value(1).toInt() == 1 ? FilterHeading : FilterText, "content",
                                     q.value(2).toString(), "order_client_field");
                f.KeyId = q.value(0).toInt();
                packs << f;
            }
            q.close();
        }
    }

    packs << heading(caption(QStringLiteral("f_order_option")));
    {
        FbQuery q(database);
        q.setTransaction(transaction);
        q.setSql(QStringLiteral("SELECT ID, NAME FROM CUT_ORDER_OPTION ORDER BY POS"));
        // The options are read to the end and the query is closed before the loop below runs a
        // value select for each of them, so the two cursors are never open together.
        QList<QPair<int, QString>> options;
        if (q.exec()) {
            for (; !q.eof(); q.next())
                options << qMakePair(q.value(0).toInt(), q.value(1).toString());
            q.close();
        }
        for (const auto &[id, name] : std::as_const(options)) {
            // The caption is the option's own NAME from the data, not a message looked up by key.
            TFilterPack f = pack(FilterSet, "value_id", name, "order_option_set");
            f.KeyId = id;
            f.SetItems = withNull(caption, r.items(kOptionValues, {{QStringLiteral("OPTION_ID"), id}}));
            packs << f;
        }
    }

    packs << heading(caption(QStringLiteral("f_order_store")));
    TFilterPack goods = pack(FilterInteger, "store_id", caption(QStringLiteral("f_store_id")), "order_store");
    // Set for this pack only; the local filter's store_id keeps the default.
    goods.IntCond.GoodsPicker = true;
    packs << goods;
    TFilterPack provider = pack(FilterSet, "provider_id", caption(QStringLiteral("f_store_provider_id")), "order_store");
    provider.SetItems = withNull(caption, r.items(kProviders));
    packs << provider;
    TFilterPack brand = pack(FilterSet, "brand_id", caption(QStringLiteral("f_store_brand_id")), "order_store");
    brand.SetItems = withNull(caption, r.items(kBrands));
    packs << brand;
    // The column name is also the tail of the caption's key: "code_shop" is captioned by
    // "f_store_code_shop", so a column added here needs a message of that form.
    for (const char *text : {"code_shop", "code_prov", "code_made", "name"})
        packs << pack(FilterText, text, caption(QStringLiteral("f_store_") + QLatin1String(text)), "order_store");
    const std::pair<const char *, const char *> keySets[] = {
        {"status_key", "STORE_STATUS_KEY"}, {"state_key", "STORE_STATE_KEY"}, {"kind_key", "STORE_KIND_KEY"}};
    for (const auto &[field, code] : keySets) {
        TFilterPack f = pack(FilterSet, field, caption(QStringLiteral("f_store_") + QLatin1String(field)), "order_store");
        // The key sets get no null entry, unlike the user, provider and brand sets.
        f.SetItems = keys(r, code);
        packs << f;
    }
    packs << pack(FilterInteger, "how_count", caption(QStringLiteral("f_store_how_count")), "order_store");
    for (const char *money : {"out_price", "pprice", "rprice", "price", "price2", "price3"})
        packs << pack(FilterMoney, money, caption(QStringLiteral("f_store_") + QLatin1String(money)), "order_store");

    packs << heading(caption(QStringLiteral("f_queries")));
    // The last two packs belong to no order table and pass FilterPacks constants in its place.
    packs << pack(FilterSql, "sql", caption(QStringLiteral("f_sql")), FilterPacks::SqlTable);
    TFilterPack query = pack(FilterSet, "query", caption(QStringLiteral("f_query")), FilterPacks::QueryTable);
    query.SetItems = r.items(QStringLiteral("SELECT ID, NAME FROM CUT_SMART_FILTER WHERE PLACE = 1 ORDER BY POS"));
    packs << query;
    return packs;
}

// Each alias used here has to exist in the select that OrderCache::orderListSql builds. O, O_V and
// the option and buyer's field aliases are joined in both of its forms, S only in the form with
// store names.
TFilterPacks localFilterPacks(FbDatabase *database, FbTransaction *transaction, const Captions &caption,
                              const ListChoices &choices)
{
    const Reader r{database, transaction};
    TFilterPacks packs;
    packs << pack(FilterInteger, "id", caption(QStringLiteral("f_order_id")), "O");
    packs << pack(FilterText, "code", caption(QStringLiteral("f_order_code")), "O");
    packs << pack(FilterDate, "date_time", caption(QStringLiteral("f_order_date_time")), "O");
    TFilterPack user = pack(FilterSet, "user_id", caption(QStringLiteral("f_user_id")), "O_V");
    user.SetItems = withNull(caption, r.items(kUsers));
    packs << user;
    packs << pack(FilterMoney, "total_sum", caption(QStringLiteral("f_total_sum")), "O_V");

    packs << heading(caption(QStringLiteral("f_order_option")));
    // Offers an option only when one is chosen for the list. No KeyId is set, because the alias
    // already fixes the option: its join carries the OPTION_ID condition.
    const auto option = [&](int id, const QString &text, const char *alias) {
        if (id <= 0)
            return;
        TFilterPack f = pack(FilterSet, "value_id", text.trimmed(), alias);
        f.SetItems = withNull(caption, r.items(kOptionValues, {{QStringLiteral("OPTION_ID"), id}}));
        packs << f;
    };
    option(choices.optionId, choices.optionCaption, "O_S");
    option(choices.optionPlusId, choices.optionPlusCaption, "O_S_PLUS");

    packs << heading(caption(QStringLiteral("f_order_client")));
    // As with the options, the alias settles which field is meant, since C_F and C_F_PLUS are each
    // joined on one FIELD_ID. Trimming drops any indent the picker's text carries.
    if (choices.clientFieldId > 0)
        packs << pack(FilterText, "content", choices.clientFieldCaption.trimmed(), "C_F");
    if (choices.clientFieldPlusId > 0)
        packs << pack(FilterText, "content", choices.clientFieldPlusCaption.trimmed(), "C_F_PLUS");

    packs << heading(caption(QStringLiteral("f_order_store")));
    // Without goods names the select has no alias S, and a condition on it would make the
    // statement fail. The heading stays, with no fields under it.
    if (!choices.storeNames)
        return packs;
    packs << pack(FilterInteger, "store_id", caption(QStringLiteral("f_store_id")), "S");
    TFilterPack provider = pack(FilterSet, "provider_id", caption(QStringLiteral("f_store_provider_id")), "S");
    provider.SetItems = withNull(caption, r.items(kProviders));
    packs << provider;
    TFilterPack brand = pack(FilterSet, "brand_id", caption(QStringLiteral("f_store_brand_id")), "S");
    brand.SetItems = withNull(caption, r.items(kBrands));
    packs << brand;
    for (const char *text : {"code_shop", "code_prov", "code_made", "name", "notice"})
        packs << pack(FilterText, text, caption(QStringLiteral("f_store_") + QLatin1String(text)), "S");
    const std::pair<const char *, const char *> keySets[] = {
        {"status_key", "STORE_STATUS_KEY"}, {"kind_key", "STORE_KIND_KEY"}, {"state_key", "STORE_STATE_KEY"}};
    // The same caption rule as for the text columns: "kind_key" is captioned by
    // "f_store_kind_key".
    for (const auto &[field, code] : keySets) {
        TFilterPack f = pack(FilterSet, field, caption(QStringLiteral("f_store_") + QLatin1String(field)), "S");
        f.SetItems = keys(r, code);
        packs << f;
    }
    packs << pack(FilterInteger, "how_count", caption(QStringLiteral("f_store_how_count")), "S");
    for (const char *money : {"pprice", "rprice", "out_price", "price2", "price3"})
        packs << pack(FilterMoney, money, caption(QStringLiteral("f_store_") + QLatin1String(money)), "S");
    return packs;
}

QByteArray serviceBody(const ServiceRows &rows)
{
    // An id of 0 or less becomes an empty value while its field is still sent: order 15 without a
    // version gives "&order_id=15&order_version_id=".
    const auto id = [](qint64 v) { return v > 0 ? QByteArray::number(v) : QByteArray(); };
    QByteArray body = "&order_id=" + id(rows.orderId) + "&order_version_id=" + id(rows.versionId) +
                      "&order_version_client_id=" + id(rows.clientId) + "&order_version_user_id=" + id(rows.userId) +
                      "&order_client_field_id=" + id(rows.clientFieldId) + "&order_store_id=" + id(rows.storeId) +
                      "&order_option_id=" + id(rows.optionId);
    // Fewer than two selected orders add no order_set; orders 12 and 15 add "&order_set=12%3B15".
    // These ids are written as they stand, without the lambda's test for 0.
    if (rows.selected.size() > 1) {
        QList<QByteArray> ids;
        for (qint64 v : rows.selected)
            ids << QByteArray::number(v);
        // ";" as the form encodes it.
        body += "&order_set=" + ids.join("%3B");
    }
    return body;
}

} // namespace OrderFilterFields
