#pragma once

#include <QString>
#include <QStringList>

#include <vector>

class TDMMain;

// What the scripts window's lookups on the server answer and how the window keeps it: the server console's
// table tree (TABLE_LIST), the hits of a search through the site's files (SCRIPTS_SEARCH) and the summary of
// the table statistics (SYS_TABLE_STAT, which the gateway's page load fills).
namespace ServerLookups {

struct TableNode
{
    QString name;
    int tlevel = 0;
    int kind = 0;
    QString isKey;
    QString attrib;
};
// "LOAD_TABLE_TREE": the root's DBNick and one node per child element, in order; false for a broken answer.
bool parseTableTree(const QString &xml, QString *dbNick, std::vector<TableNode> *nodes);
// TABLE_LIST anew from the nodes, in one piece of work: ids and places 1, 2, 3 ... in order, the generator at
// the last id. False (reported; TABLE_LIST as it was) when a statement failed.
bool storeTableTree(TDMMain *dm, const std::vector<TableNode> &nodes);

struct Hit
{
    QString name = QStringLiteral("?");
    int kind = 0;
    QString path;
    QString content;
};
// "SCRIPTS_SEARCH": one hit per child element of the root; false for a broken answer.
bool parseHits(const QString &xml, std::vector<Hit> *hits);
// SCRIPTS_SEARCH anew from the hits, as storeTableTree does.
bool storeHits(TDMMain *dm, const std::vector<Hit> &hits);

// The seven lines of the statistics: each message ("StatGoods", "StatTopic", "StatInfo", "StatInfoValue",
// "StatUser", "StatUserGoods", "StatFiles") formatted with its value from SYS_TABLE_STAT as text: the rows of
// the tables "store", "topic", "info", "info_value", "user_shop", "u_store", and the rows of every table whose
// name starts with "files" together; empty when there is no such table.
QStringList statSummary(TDMMain *dm, const QStringList &messages);

} // namespace ServerLookups
