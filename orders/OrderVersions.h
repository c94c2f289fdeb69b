#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

class QDomDocument;
class TDMMain;
class TFServerGo;
class UpdateWork;

// The one order version being put together (the scratch tables NEW_ORDER_), without widgets: how the order
// actions fill it, the body that sends it, and the answer that brings the stored version into the cache.
// Every fill empties the tables first and is kept whole: a failure (reported) leaves them as they were.
namespace OrderVersions {

// How a cached version is copied: an edit keeps the order, a copy and a return become a new order (a
// return with every quantity negated), a quick option change keeps the order and its total.
enum class CopyKind { Edit, Copy, Return, QuickChange };

struct CopySource
{
    qint64 orderId = 0;
    qint64 versionId = 0;
    QVariant clientId;
    QVariant totalSum;
};

// Sets a scratch generator (a name of the program's own) within the work. Generators are not part of a
// transaction: the step takes effect at once, and the ids taken after it in the same work follow it.
void setGenerator(UpdateWork &work, const char *generator, qint64 value);

// An empty version of a new order: one buyer's field row per profile field and one option row per order
// option (no value chosen), ids from 2; the goods line and goods option generators start anew.
bool prepareNew(TDMMain *dm);
// A copy of a cached version: the buyer's fields, goods options and option values with new ids from 2, the
// goods lines with their own ids (the line generator at the largest, 1 without lines).
bool prepareCopy(TDMMain *dm, CopyKind kind, const CopySource &source);
// The quick option change's value in the copy: the option's row takes the value's id, key, name and kind.
bool setOptionValue(TDMMain *dm, qint64 optionId, const QVariant &valueId, const QString &skey, const QString &name,
                    const QString &kindKey);

// The scratch version's order: set once the server made the order; 0 before.
qint64 scratchOrderId(TDMMain *dm);
bool setScratchOrderId(TDMMain *dm, qint64 orderId);

// The version upload body on the gateway: one "Init" command per scratch table, all its rows in id order.
void addVersionBody(TFServerGo *go);

// ORDER_ADD's answer: the order the server made.
struct NewOrder
{
    qint64 id = 0;
    QString code;
    QString dateTime; // as the server wrote it
};
NewOrder readNewOrder(const QDomDocument &answer);
// Lists a new order in the cache before its version is sent, so an order whose version is refused is not
// lost from sight.
bool listNewOrder(TDMMain *dm, const NewOrder &order);

// ORDER_VERSION_ADD's answer.
struct VersionResult
{
    QString message;    // for the user; may be empty
    bool stored = false; // "OK": the version is the order's current one
    qint64 versionId = 0;
    QDateTime versionTime;
};
VersionResult readVersionResult(const QDomDocument &answer);
// The names of the answer's table elements with the cache table each may write.
const QList<QPair<QString, QString>> &versionAnswerTables();
// Writes the answer's table elements into their cache tables: VERSION first when versionOnly, else the
// other four. An element that names any other table writes nothing. False when a store failed.
bool storeVersionAnswer(TFServerGo *go, const QDomDocument &answer, bool versionOnly);
// After a stored version: the order's current version, and with a new date the order's date.
bool setOrderVersion(TDMMain *dm, qint64 orderId, qint64 versionId, const QDateTime &newDate = {});

} // namespace OrderVersions
