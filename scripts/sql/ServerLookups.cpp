/*
 * Parses lists the server sends as XML, stores them in local tables and builds the lines of a
 * table statistics summary. Both parsers take the attributes from readChildren() and convert them
 * into structs; both store functions hand their SQL and a row-to-parameters function to
 * replaceRows(). Parsing and storing are separate calls, and a failed parse leaves its list empty.
 * Store only after a parse returned true, since storing an empty list clears the table.
 */
#include "scripts/sql/ServerLookups.h"

#include "platform/db/FbQuery.h"
#include "shell/LanguageSet.h"
#include "shell/TDMMain.h"
#include "shell/UpdateWork.h"

#include <QXmlStreamReader>

namespace {

// Blanks around the number are ignored, so " 3 " gives 3. A missing attribute, or text that is no
// int, gives the fallback.
int numberOr(QStringView text, int fallback)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : fallback;
}

// The root's attributes and each child element's, in order; false when the document has a fault anywhere.
bool readChildren(const QString &xml, QXmlStreamAttributes *root, std::vector<QXmlStreamAttributes> *children)
{
    children->clear();
    QXmlStreamReader r(xml);
    if (!r.readNextStartElement())
        return false;
    *root = r.attributes();
    while (r.readNextStartElement()) {
        children->push_back(r.attributes());
        // Passes over anything nested inside the child, so only the root's direct children are
        // collected.
        r.skipCurrentElement();
    }
    // The loop above stops at the root's end or at a fault. Reading on to the document's end also
    // finds faults that come after the root.
    while (!r.atEnd())
        r.readNext();
    if (r.hasError()) {
        // Children collected before the fault are dropped, so a damaged document does not yield a
        // shortened list.
        children->clear();
        return false;
    }
    return true;
}

// Replaces a table's rows: ids 1 ... n from the rows' order, the generator at n.
template<typename Row, typename Params>
bool replaceRows(TDMMain *dm, const QString &name, const QString &table, const QString &generator,
                 const QString &insert, const std::vector<Row> &rows, Params params)
{
    // The delete, the inserts and the generator change all go through this one UpdateWork and are
    // finished by the single commit() at the end, whose result is the caller's answer.
    UpdateWork work(dm, name);
    work.exec(QStringLiteral("DELETE FROM ") + table);
    // Prepared once and run for each row; the map from params must use the placeholder names of
    // the insert text.
    FbQuery *q = work.prepare(insert);
    qint64 id = 0;
    for (const Row &row : rows) {
        // After a failed step no more rows are sent.
        if (!work.ok())
            break;
        work.run(q, params(row, ++id));
    }
    // Three rows get ids 1 to 3 and leave the generator at 3, so its next step by one gives 4. An
    // empty list sets it to 0. The name and number are put into the text because this statement
    // takes no parameters.
    work.exec(QStringLiteral("SET GENERATOR %1 TO %2").arg(generator).arg(id));
    return work.commit();
}

} // namespace

bool ServerLookups::parseTableTree(const QString &xml, QString *dbNick, std::vector<TableNode> *nodes)
{
    QXmlStreamAttributes root;
    std::vector<QXmlStreamAttributes> children;
    nodes->clear();
    // On failure *dbNick keeps its old value, while nodes is already empty.
    if (!readChildren(xml, &root, &children))
        return false;
    *dbNick = root.value(QLatin1String("DBNick")).toString();
    nodes->reserve(children.size());
    for (const QXmlStreamAttributes &a : children) {
        TableNode n;
        n.name = a.value(QLatin1String("name")).toString();
        // A missing or unreadable level or kind counts as 0 and does not refuse the node.
        n.tlevel = numberOr(a.value(QLatin1String("tlevel")), 0);
        n.kind = numberOr(a.value(QLatin1String("kind")), 0);
        n.isKey = a.value(QLatin1String("is_key")).toString();
        n.attrib = a.value(QLatin1String("attrib")).toString();
        nodes->push_back(std::move(n));
    }
    return true;
}

bool ServerLookups::storeTableTree(TDMMain *dm, const std::vector<TableNode> &nodes)
{
    return replaceRows(dm, QStringLiteral("TABLE_LIST"), QStringLiteral("TABLE_LIST"),
                       QStringLiteral("GEN_TABLE_LIST_ID"),
                       QStringLiteral("INSERT INTO TABLE_LIST (ID, NAME, TLEVEL, ABSINDEX, KIND, IS_KEY, ATTRIB) "
                                      "VALUES (:ID, :NAME, :TLEVEL, :ABSINDEX, :KIND, :IS_KEY, :ATTRIB)"),
                       nodes, [](const TableNode &n, qint64 id) {
                           // ABSINDEX repeats the id, so the nodes' order in the document is
                           // stored beside each node's TLEVEL.
                           return QVariantMap{{QStringLiteral("ID"), id},         {QStringLiteral("NAME"), n.name},
                                              {QStringLiteral("TLEVEL"), n.tlevel}, {QStringLiteral("ABSINDEX"), id},
                                              {QStringLiteral("KIND"), n.kind},     {QStringLiteral("IS_KEY"), n.isKey},
                                              {QStringLiteral("ATTRIB"), n.attrib}};
                       });
}

bool ServerLookups::parseHits(const QString &xml, std::vector<Hit> *hits)
{
    QXmlStreamAttributes root;
    std::vector<QXmlStreamAttributes> children;
    hits->clear();
    if (!readChildren(xml, &root, &children))
        return false;
    hits->reserve(children.size());
    for (const QXmlStreamAttributes &a : children) {
        Hit h;
        // An absent name and an empty one are treated alike: h.name stays as a new Hit has it.
        if (a.hasAttribute(QLatin1String("name")) && !a.value(QLatin1String("name")).isEmpty())
            h.name = a.value(QLatin1String("name")).toString();
        h.kind = numberOr(a.value(QLatin1String("kind")), 0);
        h.path = a.value(QLatin1String("path")).toString();
        h.content = a.value(QLatin1String("content")).toString();
        hits->push_back(std::move(h));
    }
    return true;
}

bool ServerLookups::storeHits(TDMMain *dm, const std::vector<Hit> &hits)
{
    return replaceRows(dm, QStringLiteral("SCRIPTS_SEARCH"), QStringLiteral("SCRIPTS_SEARCH"),
                       QStringLiteral("GEN_SCRIPTS_SEARCH_ID"),
                       QStringLiteral("INSERT INTO SCRIPTS_SEARCH (ID, NAME, KIND, PATH, CONTENT) "
                                      "VALUES (:ID, :NAME, :KIND, :PATH, :CONTENT)"),
                       hits, [](const Hit &h, qint64 id) {
                           return QVariantMap{{QStringLiteral("ID"), id},
                                              {QStringLiteral("NAME"), h.name},
                                              {QStringLiteral("KIND"), h.kind},
                                              {QStringLiteral("PATH"), h.path},
                                              {QStringLiteral("CONTENT"), h.content}};
                       });
}

// Returns seven lines in a fixed order: one for each of the six tables listed here, then one for
// the file tables together. The numbers come from the counts kept in SYS_TABLE_STAT, not from
// counting the tables themselves.
QStringList ServerLookups::statSummary(TDMMain *dm, const QStringList &messages)
{
    const QList<QPair<const char *, const char *>> single = {
        {"StatGoods", "store"}, {"StatTopic", "topic"},    {"StatInfo", "info"},
        {"StatInfoValue", "info_value"}, {"StatUser", "user_shop"}, {"StatUserGoods", "u_store"}};
    QStringList lines;
    // The first name picks the message text, the second the row in SYS_TABLE_STAT.
    for (const auto &[key, table] : single) {
        const QString value = dm->SingleValue(QStringLiteral("SELECT HOW_ROWS FROM SYS_TABLE_STAT WHERE NAME = :NAME"),
                                              {{QStringLiteral("NAME"), QLatin1String(table)}});
        lines << FormatMessage(LangText(messages, QLatin1String(key)), {value});
    }
    // Adds up the rows of each table whose name begins with "files": counts of 3 and 4 would show
    // as 7. STARTING WITH is case-sensitive, so the prefix has to match the stored names' case.
    const QString files = dm->SingleValue(
        QStringLiteral("SELECT SUM(HOW_ROWS) FROM SYS_TABLE_STAT WHERE NAME STARTING WITH :PREFIX"),
        {{QStringLiteral("PREFIX"), QStringLiteral("files")}});
    lines << FormatMessage(LangText(messages, QStringLiteral("StatFiles")), {files});
    return lines;
}
