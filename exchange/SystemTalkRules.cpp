/*
 * Pure functions behind the system talk window: they take times, names and counts and give back
 * numbers, texts or yes and no, with no state but two constant lookup tables. The time rules rest
 * on msecsBetween(), which compares two times by their clock reading and drops the sign, so the
 * order of the arguments does not matter. Whole minutes and whole months are cut down from it, and
 * the online test, the clock warning, the user tree and the lock list build on those.
 */
#include "SystemTalkRules.h"

#include "WireValues.h"
#include "platform/ui/DisplayFormat.h"
#include "shell/LanguageSet.h"

#include <QHash>

namespace {

// The same wall-clock reading in one time spec, so that local times and the wire's times compare.
QDateTime wallClock(const QDateTime &t)
{
    // The date and time are relabelled, not converted: 12:00 local and 12:00 UTC become the same
    // instant. UTC has no daylight-saving jumps to disturb a difference.
    return QDateTime(t.date(), t.time(), Qt::UTC);
}

qint64 msecsBetween(const QDateTime &a, const QDateTime &b)
{
    // An invalid time on either side gives 0, so callers that must tell "no time" from "no
    // difference" test isValid() themselves.
    return qAbs(wallClock(a).msecsTo(wallClock(b)));
}

} // namespace

bool SystemTalkRules::isTalkTable(const QString &name)
{
    static const QStringList tables = {QStringLiteral("SYS_USER"), QStringLiteral("SYS_TABLE"),
                                       QStringLiteral("SYS_KEY_NOTICE")};
    return tables.contains(name.toUpper());
}

qint64 SystemTalkRules::wholeMinutesBetween(const QDateTime &a, const QDateTime &b)
{
    // Part minutes are dropped: 119999 ms is 1 minute.
    return msecsBetween(a, b) / 60000;
}

qint64 SystemTalkRules::wholeMonthsBetween(const QDateTime &a, const QDateTime &b)
{
    // A month is 2629800000 ms here, so 30 days count as 0 months and 45 days as 1.
    return qint64(double(msecsBetween(a, b)) / (30.4375 * 86400000.0));
}

qint64 SystemTalkRules::clockDifference(const QString &answerTime, const QDateTime &now)
{
    const QDateTime server = WireValues::parseDateTime(answerTime.trimmed());
    return server.isValid() ? wholeMinutesBetween(now, server) : 0;
}

QString SystemTalkRules::expectedServerVersion(const QString &shortVersion)
{
    return QStringLiteral("Korvan Shop v") + shortVersion;
}

bool SystemTalkRules::isOnline(const QDateTime &lastTime, const QDateTime &now, int onlineMinutes)
{
    // With a limit of 5, 4 min 59 s is 4 whole minutes and online, 5 min 0 s is not. A last time
    // ahead of now is measured the same way.
    return lastTime.isValid() && wholeMinutesBetween(lastTime, now) < onlineMinutes;
}

QString SystemTalkRules::userNodeText(const QString &login, const QString &name, int lockedSets,
                                      const QDateTime &lastTime, bool online, const QDateTime &now)
{
    QString text = QLatin1Char('[') + login + QStringLiteral("] ") + name + QStringLiteral(" [") +
                   QString::number(lockedSets) + QStringLiteral("] ");
    // Validity must be tested as well, since an invalid time would also give 0 months.
    if (!online && lastTime.isValid() && wholeMonthsBetween(lastTime, now) == 0)
        text += QStringLiteral(" (") + DisplayFormat::formatDateTime(QStringLiteral("ddddd t"), lastTime) +
                QLatin1Char(')');
    return text;
}

QString SystemTalkRules::lockAgeText(const QString &format, const QDateTime &fromTime, const QDateTime &now)
{
    if (!fromTime.isValid())
        return QString();
    const qint64 minutes = wholeMinutesBetween(fromTime, now);
    // 135 minutes fill the format with 2 and 15. Hours are not carried into days: two days show as
    // 48.
    return FormatMessage(format, {minutes / 60, minutes % 60});
}

QString SystemTalkRules::actionOfOperation(const QString &operComm)
{
    static const QHash<QString, QString> actions = {
        {QStringLiteral("PUT_KEY_VALUE"), QStringLiteral("AKeyValue")},
        {QStringLiteral("PUT_USERS"), QStringLiteral("AUserRight")},
        {QStringLiteral("PUT_TOPIC"), QStringLiteral("ATopic")},
        {QStringLiteral("PUT_USER_FRAME"), QStringLiteral("AUserFrame")},
        {QStringLiteral("PUT_BRAND"), QStringLiteral("ABrand")},
        {QStringLiteral("PUT_INFO_VALUE"), QStringLiteral("AInfoManager")},
        {QStringLiteral("PUT_PARAM"), QStringLiteral("AParam")},
        {QStringLiteral("PUT_DISCOUNT"), QStringLiteral("ADiscount")},
        {QStringLiteral("PUT_CURRENCY"), QStringLiteral("ACurrency")},
        {QStringLiteral("PUT_PROVIDER"), QStringLiteral("AProvider")},
        {QStringLiteral("PUT_FILTER_TOPIC"), QStringLiteral("AFilterTopic")},
        {QStringLiteral("PUT_ADVERT"), QStringLiteral("AAdvert")},
        {QStringLiteral("PUT_CLIENT_RULES"), QStringLiteral("AClientRules")},
        {QStringLiteral("PUT_ORDER_OPTION"), QStringLiteral("AOrderOption")},
        {QStringLiteral("PUT_REPORT"), QStringLiteral("AReport")},
        {QStringLiteral("PUT_OUTSIDE_RIGHT"), QStringLiteral("AOutsideRight")},
    };
    // The lookup is case-sensitive, unlike isTalkTable().
    return actions.value(operComm);
}
