#pragma once

#include "shell/Money.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// What a filterable column is, for the local filter frame and the smart filter alike. A host window fills a
// list of these, one per column it lets the user filter (or per heading between them); the tools keep the
// user's values in them from one use to the next.

enum TFilterKind : quint8 {
    FilterText = 1,
    FilterInteger = 3,
    FilterMoney = 7,
    FilterDate = 11,    // date and time
    FilterSql = 15,     // an SQL condition (smart filter only)
    FilterIp = 26,      // an IP range (smart filter only)
    FilterHeading = 28, // a group caption: never ticked, never a condition
    FilterSet = 29,
};

struct TIntCond
{
    // 0 one value, 1 a range, 2 a list.
    quint8 Kind = 0;
    qint32 FixVal = 0;
    qint32 FromVal = 0;
    qint32 ToVal = 0;
    // The list's whole numbers joined by commas.
    QString EnumVal;
    // The smart filter offers the goods picker for the list.
    bool GoodsPicker = false;
};

struct TStrCond
{
    // The smart filter's text may hold several lines.
    QString StrVal;
    bool Exact = false;
};

struct TIpCond
{
    QString IpFrom;
    QString IpTo;
};

struct TFilterPack
{
    // The column: in the host's local query (the local filter) or on the server (the smart filter).
    QString Name;
    // A second key of the column (a client profile field's id, an order option's id); 0 when none.
    qint32 KeyId = 0;
    QString Caption;
    quint8 Kind = 0;
    // The alias of the column's table in the host's query, or the server table; "KORVAN_SQL" for an SQL
    // condition and "KORVAN_QUERY" for the set of stored queries.
    QString TableName;
    QString SqlTxt;
    // The choices of a set: lines of a key, "=" and a caption. A first line "KORVAN_NULL=..." stands for
    // the empty value (NULL or 0).
    QStringList SetItems;
    TIntCond IntCond;
    TStrCond StrCond;
    // The keys of the ticked choices, in the order of SetItems.
    QStringList SetCond;
    QDateTime DateFrom;
    QDateTime DateTo;
    // The smart filter's date choices of the two ends (0: the typed date).
    qint32 FromTempl = 0;
    qint32 ToTempl = 0;
    Money CurrFrom;
    Money CurrTo;
    TIpCond IpCond;
};

using TFilterPacks = QList<TFilterPack>;

namespace FilterPacks {

inline constexpr char NullKey[] = "KORVAN_NULL";
inline constexpr char SqlTable[] = "KORVAN_SQL";
inline constexpr char QueryTable[] = "KORVAN_QUERY";

// A descriptor as hosts declare one; a date field covers the current day.
TFilterPack field(quint8 kind, const QString &name, const QString &caption, const QString &tableName = QString());
// The start of a day and its end (23:59:59.999).
QDateTime startOfDay(const QDate &day);
QDateTime endOfDay(const QDate &day);

// The parts of a SetItems line.
QString itemKey(const QString &line);
QString itemCaption(const QString &line);
// The first line of a set whose column may be empty: "KORVAN_NULL=" + the host's text for it.
QString nullItem(const QString &caption);

// The whole numbers of a list typed one per line (or joined by commas): blanks around them and empty lines
// are passed over; false, with the first item that is no 32-bit whole number, when there is one.
bool integerItems(const QString &text, QStringList *items, QString *bad = nullptr);
// A list's items joined by commas as the items of an SQL list: each quote doubled, each comma turned into
// "','", the whole in single quotes ("3,7" gives "'3','7'").
QString quotedItems(const QString &joined);

} // namespace FilterPacks

// The local filter frame's condition of one descriptor over its host's query (TableName.Name); empty for a
// heading and for the smart filter's own kinds.
QString LocalFilterCondition(const TFilterPack &pack);
// The fragment the frame hands its host: the conditions of the ticked descriptors (their indexes, in list
// order) joined by " AND " or " OR ", as " AND (" + conditions + ")"; empty when nothing gives a condition.
QString LocalFilterText(const TFilterPacks &packs, const QList<int> &ticked, bool orMode);
