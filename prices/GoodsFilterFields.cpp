/*
 * Turns a fixed table of goods columns into the list of filter fields for a price window. packs()
 * walks the table in order, drops the entries that the use or the caller's list excludes, captions
 * the rest through the caller's function and fills the choices of set fields. Those choices are
 * "key=text" lines, taken from a query or from the table itself. Headings have no column and are
 * held back until a field follows.
 */
#include "prices/GoodsFilterFields.h"

#include "platform/db/FbQuery.h"

namespace GoodsFilterFields {

namespace {

// One entry of the list: its column, caption key, kind, and where its set choices come from.
struct Entry
{
    const char *name;
    const char *caption;
    quint8 kind;
    // Rows runs the select, NullRows does the same behind a first item for a missing value, KeySet
    // reads the values of one key set, and Fixed takes the list written in source.
    enum Items { None, Rows, NullRows, KeySet, Fixed } items = None;
    // Rows/NullRows: the select; KeySet: the key set's code; Fixed: "key=captionKey|key=captionKey...".
    const char *source = "";
    // Left out of the local filter, and kept in the smart one even when the caller's list does not
    // name it.
    bool smartOnly = false;
    bool goodsPicker = false;
};

// The order here is the order of the returned list, and a heading covers the entries after it up
// to the next heading. Members left out at the end of a row take the defaults of Entry.
const Entry kEntries[] = {
    {"id", "f_id", FilterInteger, Entry::None, "", false, true},
    {nullptr, "f_common", FilterHeading},
    {"code_shop", "f_code_shop", FilterText},
    {"code_prov", "f_code_prov", FilterText},
    {"code_made", "f_code_made", FilterText},
    {"name", "f_name", FilterText},
    {"brand_id", "f_brand_id", FilterSet, Entry::NullRows, "SELECT ID, NAME FROM CUT_BRAND ORDER BY POS"},
    {"create_time", "f_create_time", FilterDate},
    {"update_time", "f_update_time", FilterDate},
    {"exist_time", "f_exist_time", FilterDate},
    {nullptr, "f_price_manager", FilterHeading},
    {"provider_id", "f_provider_id", FilterSet, Entry::NullRows, "SELECT ID, NAME FROM CUT_PROVIDER ORDER BY POS"},
    {"disc_group_id", "f_disc_group_id", FilterSet, Entry::NullRows, "SELECT ID, NAME FROM CUT_DISC_GROUP ORDER BY POS"},
    {"how", "f_how", FilterInteger},
    {"pprice", "f_pprice", FilterMoney},
    {"rprice", "f_rprice", FilterMoney},
    {"price", "f_price", FilterMoney},
    {"price2", "f_price2", FilterMoney},
    {"price3", "f_price3", FilterMoney},
    {nullptr, "f_option", FilterHeading},
    {"no_visible", "f_no_visible", FilterSet, Entry::Fixed, "0=f_no_visible_0|1=f_no_visible_1"},
    {"status_key", "f_status_key", FilterSet, Entry::KeySet, "STORE_STATUS_KEY"},
    {"kind_key", "f_kind_key", FilterSet, Entry::KeySet, "STORE_KIND_KEY"},
    {"state_key", "f_state_key", FilterSet, Entry::KeySet, "STORE_STATE_KEY"},
    {"clann", "f_clann", FilterInteger},
    {"relate_id", "f_relate_id", FilterInteger, Entry::None, "", false, true},
    {"rating", "f_rating", FilterSet, Entry::Fixed,
     "-2=f_rating_0|-1=f_rating_1|0=f_rating_2|1=f_rating_3|2=f_rating_4"},
    {"award_cnt", "f_award_cnt", FilterInteger},
    {"award_avg", "f_award_avg", FilterMoney},
    {"in_xml", "f_in_xml", FilterSet, Entry::Fixed, "0=f_in_xml_0|1=f_in_xml_1"},
    {nullptr, "f_auto_rules", FilterHeading},
    {"relate_type", "f_relate_type", FilterSet, Entry::Fixed, "0=f_relate_type_0|1=f_relate_type_1|2=f_relate_type_2"},
    {"relate_proc", "f_relate_proc", FilterMoney},
    {"proc_price2", "f_proc_price2", FilterMoney},
    {"proc_price3", "f_proc_price3", FilterMoney},
    {nullptr, "f_queries", FilterHeading, Entry::None, "", true},
    {"sql", "f_sql", FilterSql, Entry::None, "", true},
    {"query", "f_query", FilterSet, Entry::Rows, "SELECT ID, NAME FROM CUT_SMART_FILTER WHERE PLACE = 0 ORDER BY POS",
     true},
};

// Runs a select whose first column is the key and whose second is the text: a row of 7 and North
// becomes "7=North". A select that fails gives an empty list, with no message from here.
QStringList rows(FbDatabase *database, FbTransaction *transaction, const QString &sql, const QVariantMap &params = {})
{
    QStringList lines;
    FbQuery q(database);
    q.setTransaction(transaction);
    q.setSql(sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        q.setParam(it.key(), it.value());
    if (!q.exec())
        return lines;
    for (; !q.eof(); q.next())
        lines << q.value(0).toString() + QLatin1Char('=') + q.value(1).toString();
    q.close();
    return lines;
}

} // namespace

TFilterPacks packs(FbDatabase *database, FbTransaction *transaction, Use use, const Captions &caption,
                   const QStringList &only)
{
    TFilterPacks list;
    // A heading waits until an entry of its own comes.
    TFilterPack heading;
    bool headingWaits = false;
    for (const Entry &e : kEntries) {
        if (e.smartOnly && use != Smart)
            continue;
        const QString text = caption(QLatin1String(e.caption));
        // A heading replaces one still waiting, so a group without kept fields leaves no trace.
        // With only = {"id", "price"} in the local filter, id comes first without a heading,
        // f_common gives way to f_price_manager, which is listed before price, and the later
        // headings are dropped.
        if (e.kind == FilterHeading) {
            heading = FilterPacks::field(FilterHeading, QString(), text);
            headingWaits = true;
            continue;
        }
        const QString name = QLatin1String(e.name);
        if (!only.isEmpty() && !e.smartOnly && !only.contains(name))
            continue;
        // The local filter names its fields by the goods query's alias S, the smart one by store.
        // The sql and query entries are no goods columns and carry table names from FilterPacks
        // instead.
        QString table = use == Local ? QStringLiteral("S") : QStringLiteral("store");
        if (name == QLatin1String("sql"))
            table = QLatin1String(FilterPacks::SqlTable);
        else if (name == QLatin1String("query"))
            table = QLatin1String(FilterPacks::QueryTable);
        TFilterPack p = FilterPacks::field(e.kind, name, text, table);
        p.IntCond.GoodsPicker = e.goodsPicker && use == Smart;
        switch (e.items) {
        case Entry::None:
            break;
        case Entry::Rows:
            p.SetItems = rows(database, transaction, QLatin1String(e.source));
            break;
        case Entry::NullRows:
            p.SetItems = QStringList{FilterPacks::nullItem(caption(QStringLiteral("KorvanNull")))} +
                         rows(database, transaction, QLatin1String(e.source));
            break;
        case Entry::KeySet:
            p.SetItems = rows(database, transaction,
                              QStringLiteral("SELECT KEY_NAME, VALUE_TXT FROM CUT_KEY_VALUE WHERE KEY_SET_CODE = "
                                             ":CODE ORDER BY POS"),
                              {{QStringLiteral("CODE"), QLatin1String(e.source)}});
            break;
        case Entry::Fixed:
            // The part up to and including "=" is kept and the rest is a caption key:
            // "-2=f_rating_0" has its "=" at position 2, so "-2=" is joined with the caption of
            // f_rating_0.
            for (const QString &item : QString::fromLatin1(e.source).split(QLatin1Char('|'))) {
                const int eq = item.indexOf(QLatin1Char('='));
                p.SetItems << item.left(eq + 1) + caption(item.mid(eq + 1));
            }
            break;
        }
        if (headingWaits) {
            list << heading;
            headingWaits = false;
        }
        list << p;
    }
    return list;
}

} // namespace GoodsFilterFields
