#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

class FbDatabase;
class FbTransaction;

// The server's list of the site tree and its place in SCRIPTS, without the window.
struct ScriptTreeNode
{
    QString name;
    QString path;
    int tlevel = 0;
    int kind = 0;
    QString paramInfo;
    QString unitInfo;
    QString tableInfo;
    QString includes;
    int cacheOn = 1;
    int cacheTime = 0;
};

struct ScriptTreeAnswer
{
    QString dbNick;
    std::vector<ScriptTreeNode> nodes;
};

namespace ScriptsTreeStore {

// Reads the answer of "LOAD_SCRIPTS_TREE": the root's DBNick and one node per child element, in order. A
// missing name is "?", a missing or broken cache_on 1 and cache_time 0. False for a text that is no XML
// document.
bool parse(const QString &xml, ScriptTreeAnswer *answer);

// The changed files of SCRIPTS whose path the answer no longer lists, as "name (path)": their changes go
// when the answer is stored.
QStringList goneChangedFiles(FbDatabase *database, FbTransaction *read, const ScriptTreeAnswer &answer);

// Makes the rows of SCRIPTS the answer's nodes (ids 1, 2, 3 ... in the answer's order, ABSINDEX the same,
// new rows Unicode as asked) and gives every editable file whose path stays its local text, marks and
// settings back: the files that have a text or mark of their own are kept aside, the rows are written anew
// (those that already are their node are left as they are), and the kept files merged back by path, all in
// the database's update transaction under a savepoint, then committed. When any step fails (reported to the
// database's error handler) SCRIPTS stays as it was. GEN_SCRIPTS_ID ends at the last id. changedIds, when given, gets the ids of the changed rows.
bool store(FbDatabase *database, const ScriptTreeAnswer &answer, bool unicodeOn, QSet<qint64> *changedIds = nullptr);

} // namespace ScriptsTreeStore
