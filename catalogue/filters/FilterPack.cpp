/*
 * Turns filter descriptors into SQL text for a host's local query, with the helpers for set lines,
 * number lists and quoting that this takes. LocalFilterText walks the ticked descriptors and asks
 * LocalFilterCondition for each one's condition, which picks the SQL form by kind and sends list
 * values through integerItems and quotedItems. An empty string means "no condition" all the way
 * up, so a descriptor without one leaves no stray AND or OR. No filter state is kept between
 * calls.
 */
#include "catalogue/filters/FilterPack.h"

#include "exchange/WireValues.h"

#include <QRegularExpression>

namespace FilterPacks {

TFilterPack field(quint8 kind, const QString &name, const QString &caption, const QString &tableName)
{
    TFilterPack p;
    p.Kind = kind;
    p.Name = name;
    p.Caption = caption;
    p.TableName = tableName;
    // The date is read once, so both ends fall on the same day even when midnight passes between
    // the two assignments.
    const QDate today = QDate::currentDate();
    p.DateFrom = startOfDay(today);
    p.DateTo = endOfDay(today);
    return p;
}

QDateTime startOfDay(const QDate &day)
{
    return QDateTime(day, QTime(0, 0));
}

QDateTime endOfDay(const QDate &day)
{
    return QDateTime(day, QTime(23, 59, 59, 999));
}

QString itemKey(const QString &line)
{
    // Only the first "=" splits the line, here and in itemCaption: "5=a=b" has the key "5" and the
    // caption "a=b". A line without one is all key.
    const int eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? line : line.left(eq);
}

QString itemCaption(const QString &line)
{
    const int eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : line.mid(eq + 1);
}

QString nullItem(const QString &caption)
{
    return QLatin1String(NullKey) + QLatin1Char('=') + caption;
}

bool integerItems(const QString &text, QStringList *items, QString *bad)
{
    // A "\r\n" pair gives an empty piece between its two characters, which the loop skips.
    static const QRegularExpression separators(QStringLiteral("[,\\r\\n]"));
    items->clear();
    bool good = true;
    for (const QString &piece : text.split(separators)) {
        const QString item = piece.trimmed();
        if (item.isEmpty())
            continue;
        bool ok = false;
        const qint32 value = item.toInt(&ok);
        if (!ok) {
            // Only the first bad item is reported, but the scan goes on, so the good numbers are
            // still collected: "3, x, 007" gives the items "3" and "7", bad "x" and false.
            if (good && bad)
                *bad = item;
            good = false;
            continue;
        }
        *items << QString::number(value);
    }
    return good;
}

QString quotedItems(const QString &joined)
{
    QString l = joined;
    // Quotes are doubled before the commas are replaced; the other order would double the quotes
    // that the second step puts in.
    l.replace(QLatin1Char('\''), QStringLiteral("''"));
    l.replace(QLatin1Char(','), QStringLiteral("','"));
    return QLatin1Char('\'') + l + QLatin1Char('\'');
}

} // namespace FilterPacks

namespace {

QString quotedText(const QString &text)
{
    QString v = text;
    return v.replace(QLatin1Char('\''), QStringLiteral("''"));
}

// "((P >= 'from' ) AND (P <= 'to' ) ) ", the form of both ranges.
QString rangeCondition(const QString &p, const QString &from, const QString &to)
{
    return QStringLiteral("((") + p + QStringLiteral(" >= '") + from + QStringLiteral("' ) AND ") + QStringLiteral("(") +
           p + QStringLiteral(" <= '") + to + QStringLiteral("' ) ) ");
}

} // namespace

QString LocalFilterCondition(const TFilterPack &pack)
{
    const QString p = pack.TableName + QLatin1Char('.') + pack.Name;
    switch (pack.Kind) {
    case FilterText:
        return QStringLiteral("(") + p + (pack.StrCond.Exact ? QStringLiteral("  = '") : QStringLiteral("  CONTAINING '")) +
               quotedText(pack.StrCond.StrVal) + QStringLiteral("' )");
    case FilterInteger:
        switch (pack.IntCond.Kind) {
        case 0:
            return QStringLiteral("(") + p + QLatin1Char('=') + QString::number(pack.IntCond.FixVal) + QLatin1Char(')');
        case 1:
            return QStringLiteral("((") + p + QStringLiteral(">=") + QString::number(pack.IntCond.FromVal) +
                   QStringLiteral(") AND (") + p + QStringLiteral("<=") + QString::number(pack.IntCond.ToVal) +
                   QStringLiteral("))");
        default: {
            // Only whole numbers reach the list: a column of numbers cannot be compared with anything else.
            QStringList items;
            // The result is not looked at: items that are no numbers are left out and the rest
            // still filter.
            FilterPacks::integerItems(pack.IntCond.EnumVal, &items);
            // An empty IN list is no valid SQL, so a list without numbers compares with 0.
            const QString l = items.isEmpty() ? QStringLiteral("0") : items.join(QLatin1Char(','));
            return QStringLiteral("(") + p + QStringLiteral(" IN (") + FilterPacks::quotedItems(l) + QStringLiteral(") )");
        }
        }
    case FilterMoney:
        return rangeCondition(p, pack.CurrFrom.toWire(), pack.CurrTo.toWire());
    case FilterDate:
        return rangeCondition(p, WireValues::dateTime(pack.DateFrom), WireValues::dateTime(pack.DateTo));
    case FilterSet: {
        const QString joined = pack.SetCond.isEmpty() ? QStringLiteral("0") : pack.SetCond.join(QLatin1Char(','));
        QString l = FilterPacks::quotedItems(joined);
        if (!l.contains(QLatin1String(FilterPacks::NullKey)))
            return QStringLiteral("(") + p + QStringLiteral(" IN (") + l + QStringLiteral(") )");
        // The null key stands for both 0 and NULL. Keys "KORVAN_NULL" and "5" of column T.C give
        // "(T.C IN ('0','5') OR T.C IS NULL )".
        l.replace(QLatin1String(FilterPacks::NullKey), QStringLiteral("0"));
        return QStringLiteral("(") + p + QStringLiteral(" IN (") + l + QStringLiteral(") OR ") + p +
               QStringLiteral(" IS NULL )");
    }
    default:
        return QString();
    }
}

QString LocalFilterText(const TFilterPacks &packs, const QList<int> &ticked, bool orMode)
{
    QString text;
    for (int i = 0; i < packs.size(); ++i) {
        // The order of the conditions follows packs, not ticked, and a ticked index outside the
        // list is passed over.
        if (!ticked.contains(i))
            continue;
        const QString condition = LocalFilterCondition(packs.at(i));
        if (condition.isEmpty())
            continue;
        if (!text.isEmpty())
            text += orMode ? QStringLiteral(" OR ") : QStringLiteral(" AND ");
        text += condition;
    }
    // The outer brackets hold an OR list together when the fragment is put after a condition the
    // host already has.
    return text.isEmpty() ? text : QStringLiteral(" AND (") + text + QLatin1Char(')');
}
