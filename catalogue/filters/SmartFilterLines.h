#pragma once

#include "catalogue/filters/FilterPack.h"

#include <QDate>
#include <QDomDocument>
#include <QDomElement>
#include <QStringList>

// The smart filter without its dialog: the date choices, the search lines a profile stands for, and the
// "Filter" elements of its profile file. Hosts that rerun a stored profile call BuildQueryLines themselves.
namespace SmartFilter {

// The choices of a date end: 0 the typed date, 1 today, 2 yesterday, 3 this week, 4 last week, 5 this
// month, 6 last month, 7 this year, 8 last year. A week runs from Monday to Sunday; any other key counts
// as 0.
inline constexpr int DateChoiceCount = 9;
// The start of the period a choice stands for, seen from today (the typed date for 0).
QDateTime DateFromTemplate(int key, const QDateTime &typed, const QDate &today = QDate::currentDate());
// The end of that period (23:59:59.999 of its last day).
QDateTime DateToTemplate(int key, const QDateTime &typed, const QDate &today = QDate::currentDate());

// One search line of a ticked descriptor: "?" + table + ":" + column + ":" + condition (+ ":" + key for
// text, integer and set conditions with a key) + "=" + the value, URL-encoded as the gateway's parameter
// values; dates resolved from today. Empty for a heading.
QString QueryLine(const TFilterPack &pack, const QDate &today = QDate::currentDate());

struct QueryLines
{
    QStringList lines;        // "mode=and" or "mode=or", then one line per ticked condition
    bool clearBefore = false; // the goods hosts empty their working copy first
    int subTopicId = 0;       // the goods hosts search within this topic (0: everywhere)
};
// The lines of a stored "Profile" element.
QueryLines BuildQueryLines(const QDomElement &profile, const QDate &today = QDate::currentDate());

// One "Filter" element of a profile for a field-list entry (ticked or not, headings too).
QDomElement FilterElement(QDomDocument &document, const TFilterPack &pack, bool checked);
// Whether the element stands for this descriptor: the same Name, KeyId and TableName.
bool FilterMatches(const QDomElement &filter, const TFilterPack &pack);
// Reads the element's values into the descriptor by its kind and tells whether it was ticked. What the
// element lacks reads as 0 and the typed date; a date that cannot be read is today's (the start of the day
// for the start, its end for the end). A set takes the element's ticked keys only when it has them.
void ReadFilter(const QDomElement &filter, TFilterPack *pack, bool *checked);

} // namespace SmartFilter
