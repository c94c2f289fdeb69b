#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// The rules of the system talk window that need no widget: clock and version warnings, who counts as online,
// the texts of the user tree and the lock list, which window holds a table set, and which tables the
// common-data answer may fill. Times are compared as wall-clock times, as the server and the local
// database give them.
namespace SystemTalkRules {

// The three local tables a common-data answer fills; any other name in it is ignored.
bool isTalkTable(const QString &name);

// Whole minutes between two times, either way round.
qint64 wholeMinutesBetween(const QDateTime &a, const QDateTime &b);
// Whole months (of 30.4375 days) between two times, either way round.
qint64 wholeMonthsBetween(const QDateTime &a, const QDateTime &b);

// Minutes between the server's answer time ("yyyy-MM-dd hh:mm:ss") and now, whichever is ahead; an answer
// time that cannot be read counts as now.
qint64 clockDifference(const QString &answerTime, const QDateTime &now);
// A difference above this many minutes is warned of.
constexpr qint64 ClockWarningMinutes = 10;
// The version the server must report for this program: "Korvan Shop v" + the short version.
QString expectedServerVersion(const QString &shortVersion);

// Active within the last onlineMinutes minutes (strictly fewer whole minutes than that).
bool isOnline(const QDateTime &lastTime, const QDateTime &now, int onlineMinutes);
// "[" + login + "] " + name + " [" + locked sets + "] ", and for a user offline but active within the last
// month " (" + the last time in the short date and time format + ")".
QString userNodeText(const QString &login, const QString &name, int lockedSets, const QDateTime &lastTime, bool online,
                     const QDateTime &now);
// The lock list's age of a lock: the format filled with the whole hours and the remaining minutes since it
// was taken; empty without a time.
QString lockAgeText(const QString &format, const QDateTime &fromTime, const QDateTime &now);

// The main window's action that opens the window holding a table set, by the set's "PUT_" name; empty for a
// name no window holds.
QString actionOfOperation(const QString &operComm);

} // namespace SystemTalkRules
