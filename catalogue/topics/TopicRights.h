#pragma once

#include "shell/RightsGrids.h"

#include <QString>
#include <QStringList>

class QTreeWidgetItem;
class TDMMain;

// The topic manager's rights without widgets: who may handle a topic's goods in the user frame (FOR_FRAME),
// the price manager (FOR_PRICE) and the control store (FOR_CTRL). Each value a grid shows is 2 when the
// group or user has full access to every topic (V_TOPIC_ACCESS; it outweighs any row), else the value of the
// holder's right row on the topic (its first one), else 0.
namespace TopicRights {

// TOPIC_RIGHT over TOPIC_ID, with its full access and its generator.
const RightsArea &area();

// The three right columns, in the grids' order.
inline const QStringList &rightColumns()
{
    static const QStringList columns{QStringLiteral("FOR_FRAME"), QStringLiteral("FOR_PRICE"),
                                     QStringLiteral("FOR_CTRL")};
    return columns;
}
bool isRightColumn(const QString &column);

// Every group of CUT_USER_GROUP by POS, ID on the topic :ID: RIGHT_ID (its right row, if any), GROUP_ID, NAME,
// FOR_FRAME, FOR_PRICE, FOR_CTRL.
QString groupSql();
// Every user of CUT_USER_SHOP whose group has no full access, by name, on the topic :ID: RIGHT_ID, GROUP_ID,
// GROUP_NAME, USER_ID, NAME and the three rights from the user's own row and full access.
QString userSql();

enum class Holder { Group, User };

// A click on a right of a line: a line with a right row gets the column set to 0 when it shows a value, else
// 1; a line without one gets a row with that right 1 (the others 0). Committed at once; false when the
// statement failed (reported to the database's error event) or the column is none of the three.
bool toggle(TDMMain *dm, qint64 topicId, Holder holder, qint64 holderId, const QVariant &rightId,
            const QString &column, int shown);
// The holder's rights on the topic and its subtopics (SUB_TREE, filled by the caller) become the values given,
// each written as 0 or 1 (a shown 2, full access, counts as 1): the holder's rows on those topics go, and when
// any value is set every topic of the subtree gets one row with them. One piece of work: all or nothing.
bool applyToSubtree(TDMMain *dm, Holder holder, qint64 holderId, int frame, int price, int ctrl);
// A new subtopic takes its parent's right rows.
bool copyRights(TDMMain *dm, qint64 fromTopic, qint64 toTopic);
// Rows that grant nothing go (the save step, before the set is sent).
bool dropEmptyRights(TDMMain *dm);

} // namespace TopicRights
