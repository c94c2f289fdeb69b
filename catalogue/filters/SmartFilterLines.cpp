/*
 * Converts filter descriptors into search lines, and to and from the "Filter" elements of a stored
 * profile. FilterElement writes what ReadFilter reads, so the attribute names and the cases by
 * kind in the two must change together. BuildQueryLines goes from a profile straight to its lines:
 * for each ticked element it makes a temporary descriptor, fills it with ReadFilter and hands it
 * to QueryLine. Date choices such as "last week" are stored as numbers beside the typed dates and
 * become real dates only when a line is built, so an old profile follows the calendar.
 */
#include "catalogue/filters/SmartFilterLines.h"

#include "exchange/WireValues.h"
#include "shell/TextRoutines.h"

namespace SmartFilter {

namespace {

QString boolText(bool on)
{
    return on ? QStringLiteral("True") : QStringLiteral("False");
}

// A missing attribute, text that is no number and a null element all give 0, so callers need not
// test for a missing child element first.
qint32 intAttribute(const QDomElement &e, const QString &name)
{
    bool ok = false;
    const qint32 v = e.attribute(name).toInt(&ok);
    return ok ? v : 0;
}

// The first and last day of the period a choice stands for; false for the typed date.
bool period(int key, const QDate &today, QDate *first, QDate *last)
{
    switch (key) {
    case 1:
        *first = *last = today;
        return true;
    case 2:
        *first = *last = today.addDays(-1);
        return true;
    case 3:
    case 4: {
        // Seven days back is the same weekday of the week before, so one calculation of Monday
        // serves both choices. On a Wednesday dayOfWeek is 3: 1 - 3 goes back two days to Monday,
        // and six days on is Sunday.
        const QDate day = key == 3 ? today : today.addDays(-7);
        *first = day.addDays(1 - day.dayOfWeek());
        *last = first->addDays(6);
        return true;
    }
    case 5:
    case 6: {
        // addMonths shortens the day when the month before has fewer, so 31 March becomes the last
        // day of February and never slips back into March.
        const QDate month = key == 5 ? today : today.addMonths(-1);
        *first = QDate(month.year(), month.month(), 1);
        *last = QDate(month.year(), month.month(), month.daysInMonth());
        return true;
    }
    case 7:
    case 8: {
        const int year = key == 7 ? today.year() : today.year() - 1;
        *first = QDate(year, 1, 1);
        *last = QDate(year, 12, 31);
        return true;
    }
    // The two dates are left unset here, so callers may use them only after true.
    default:
        return false;
    }
}

// Only the value is encoded; the "?" and ":" marks of the name and the "=" must stay readable as
// separators.
QString encodedLine(const QString &name, const QString &value)
{
    return name + QLatin1Char('=') + UrlEncode(value);
}

QDateTime readDate(const QDomElement &e, const QString &name, bool end)
{
    // A missing attribute fails to parse like a damaged one, and both fall back to the current
    // day.
    const QDateTime d = WireValues::parseDateTime(e.attribute(name));
    if (d.isValid())
        return d;
    const QDate today = QDate::currentDate();
    return end ? FilterPacks::endOfDay(today) : FilterPacks::startOfDay(today);
}

Money readMoney(const QDomElement &e, const QString &name)
{
    Money m;
    // An amount that cannot be parsed gives a default Money, so whatever parse may have left in m
    // is not used.
    return Money::parse(e.attribute(name), &m) ? m : Money();
}

} // namespace

QDateTime DateFromTemplate(int key, const QDateTime &typed, const QDate &today)
{
    QDate first;
    QDate last;
    // With a real choice the typed date and its time are ignored; the period begins at 00:00 of
    // its first day.
    return period(key, today, &first, &last) ? FilterPacks::startOfDay(first) : typed;
}

QDateTime DateToTemplate(int key, const QDateTime &typed, const QDate &today)
{
    QDate first;
    QDate last;
    return period(key, today, &first, &last) ? FilterPacks::endOfDay(last) : typed;
}

QString QueryLine(const TFilterPack &pack, const QDate &today)
{
    QString name = QLatin1Char('?') + pack.TableName + QLatin1Char(':') + pack.Name;
    // The key comes after the condition word and is left out when it is 0 or less. Column C of
    // table T with KeyId 12 and the fixed value 5 gives "?T:C:int_fix:12=5".
    const QString key = pack.KeyId > 0 ? QLatin1Char(':') + QString::number(pack.KeyId) : QString();
    switch (pack.Kind) {
    case FilterText:
        return encodedLine(name + (pack.StrCond.Exact ? QStringLiteral(":exact") : QStringLiteral(":like")) + key,
                           pack.StrCond.StrVal);
    case FilterInteger:
        switch (pack.IntCond.Kind) {
        case 0:
            return encodedLine(name + QStringLiteral(":int_fix") + key, QString::number(pack.IntCond.FixVal));
        case 1:
            // A range is one value with its ends joined by "/", and the whole is encoded after
            // joining.
            return encodedLine(name + QStringLiteral(":from_to") + key, QString::number(pack.IntCond.FromVal) +
                                                                            QLatin1Char('/') +
                                                                            QString::number(pack.IntCond.ToVal));
        default: {
            QStringList items;
            FilterPacks::integerItems(pack.IntCond.EnumVal, &items);
            const QString l = items.isEmpty() ? QStringLiteral("0") : items.join(QLatin1Char(','));
            QString value = l;
            value.replace(QLatin1Char(','), QStringLiteral("','"));
            return encodedLine(name + QStringLiteral(":int_enum") + key, QLatin1Char('\'') + value + QLatin1Char('\''));
        }
        }
    case FilterMoney:
        return encodedLine(name + QStringLiteral(":from_to"),
                           pack.CurrFrom.toWire() + QLatin1Char('/') + pack.CurrTo.toWire());
    case FilterDate:
        // Each end has its own choice, so a range may run from the first day of last month to a
        // typed date. The choices are resolved against today here, not when the profile was saved.
        return encodedLine(name + QStringLiteral(":dt_from_to"),
                           WireValues::dateTime(DateFromTemplate(pack.FromTempl, pack.DateFrom, today)) +
                               QLatin1Char('/') +
                               WireValues::dateTime(DateToTemplate(pack.ToTempl, pack.DateTo, today)));
    case FilterSql:
        return encodedLine(name + QStringLiteral(":sql"), pack.SqlTxt);
    case FilterIp:
        return encodedLine(name + QStringLiteral(":ip_from_to"), pack.IpCond.IpFrom + QLatin1Char('/') + pack.IpCond.IpTo);
    case FilterSet: {
        // Stored queries send their keys bare, without quotes, and an empty choice stays an empty
        // value; the other sets below put 0 in its place.
        if (pack.TableName == QLatin1String(FilterPacks::QueryTable))
            return encodedLine(name + QStringLiteral(":query"), pack.SetCond.join(QLatin1Char(',')));
        QString value = pack.SetCond.isEmpty() ? QStringLiteral("0") : pack.SetCond.join(QLatin1Char(','));
        // The null key goes out unchanged among the others; unlike LocalFilterCondition, nothing
        // here turns it into 0 and IS NULL.
        value.replace(QLatin1Char(','), QStringLiteral("','"));
        return encodedLine(name + QStringLiteral(":enum") + key, QLatin1Char('\'') + value + QLatin1Char('\''));
    }
    default:
        return QString();
    }
}

QueryLines BuildQueryLines(const QDomElement &profile, const QDate &today)
{
    QueryLines q;
    q.clearBefore = profile.attribute(QStringLiteral("ClearBefore")) == QLatin1String("True");
    q.subTopicId = intAttribute(profile, QStringLiteral("SubTopicId"));
    // Anything but "and", a missing attribute included, means "or". The mode is the first line in
    // every result, even when no filter is ticked.
    q.lines << (profile.attribute(QStringLiteral("Mode")) == QLatin1String("and") ? QStringLiteral("mode=and")
                                                                                   : QStringLiteral("mode=or"));
    for (QDomElement f = profile.firstChildElement(QStringLiteral("Filter")); !f.isNull();
         f = f.nextSiblingElement(QStringLiteral("Filter"))) {
        if (f.attribute(QStringLiteral("Checked")) != QLatin1String("True"))
            continue;
        // The descriptor comes from the element alone, so a profile can run without the host's
        // field list. Kind has to be set before ReadFilter, which chooses what to read by it;
        // KeyId and TableName are for QueryLine, as ReadFilter fills in none of them.
        TFilterPack pack;
        pack.Kind = quint8(intAttribute(f, QStringLiteral("Kind")));
        pack.Name = f.attribute(QStringLiteral("Name"));
        pack.KeyId = intAttribute(f, QStringLiteral("KeyId"));
        pack.TableName = f.attribute(QStringLiteral("TableName"));
        bool checked = false;
        ReadFilter(f, &pack, &checked);
        const QString line = QueryLine(pack, today);
        // A ticked element of a kind without a condition gives an empty line, which must not reach
        // the list.
        if (!line.isEmpty())
            q.lines << line;
    }
    return q;
}

// The element is created in the document but not attached to it; the caller has to append it.
QDomElement FilterElement(QDomDocument &document, const TFilterPack &pack, bool checked)
{
    QDomElement f = document.createElement(QStringLiteral("Filter"));
    f.setAttribute(QStringLiteral("Kind"), QString::number(pack.Kind));
    f.setAttribute(QStringLiteral("Name"), pack.Name);
    f.setAttribute(QStringLiteral("KeyId"), QString::number(pack.KeyId));
    f.setAttribute(QStringLiteral("TableName"), pack.TableName);
    f.setAttribute(QStringLiteral("Checked"), boolText(checked));
    // Stays null for headings and sets, which have no child element; the test after the switch
    // relies on that.
    QDomElement inner;
    switch (pack.Kind) {
    case FilterText:
        inner = document.createElement(QStringLiteral("StrCond"));
        inner.setAttribute(QStringLiteral("StrVal"), pack.StrCond.StrVal);
        inner.setAttribute(QStringLiteral("Exact"), boolText(pack.StrCond.Exact));
        break;
    case FilterInteger:
        inner = document.createElement(QStringLiteral("IntCond"));
        inner.setAttribute(QStringLiteral("Kind"), QString::number(pack.IntCond.Kind));
        inner.setAttribute(QStringLiteral("FixVal"), QString::number(pack.IntCond.FixVal));
        inner.setAttribute(QStringLiteral("FromVal"), QString::number(pack.IntCond.FromVal));
        inner.setAttribute(QStringLiteral("ToVal"), QString::number(pack.IntCond.ToVal));
        inner.setAttribute(QStringLiteral("EnumVal"), pack.IntCond.EnumVal);
        break;
    case FilterMoney:
        inner = document.createElement(QStringLiteral("CurrCond"));
        inner.setAttribute(QStringLiteral("CurrFrom"), pack.CurrFrom.toWire());
        inner.setAttribute(QStringLiteral("CurrTo"), pack.CurrTo.toWire());
        break;
    case FilterDate:
        inner = document.createElement(QStringLiteral("DateCond"));
        // The typed dates are kept even when a choice overrides them.
        inner.setAttribute(QStringLiteral("DateFrom"), WireValues::dateTime(pack.DateFrom));
        inner.setAttribute(QStringLiteral("DateTo"), WireValues::dateTime(pack.DateTo));
        inner.setAttribute(QStringLiteral("FromTempl"), QString::number(pack.FromTempl));
        inner.setAttribute(QStringLiteral("ToTempl"), QString::number(pack.ToTempl));
        break;
    case FilterSql:
        inner = document.createElement(QStringLiteral("SqlCond"));
        inner.setAttribute(QStringLiteral("SqlTxt"), pack.SqlTxt);
        break;
    case FilterIp:
        inner = document.createElement(QStringLiteral("IpCond"));
        inner.setAttribute(QStringLiteral("IpFrom"), pack.IpCond.IpFrom);
        inner.setAttribute(QStringLiteral("IpTo"), pack.IpCond.IpTo);
        break;
    case FilterSet:
        // The ticked keys sit on the "Filter" element itself, and ReadFilter looks for them there.
        f.setAttribute(QStringLiteral("SetCond"), pack.SetCond.join(QLatin1Char(',')));
        break;
    default:
        break;
    }
    if (!inner.isNull())
        f.appendChild(inner);
    return f;
}

// Kind and Caption are not compared, so a field still finds its stored values after its caption or
// kind has changed.
bool FilterMatches(const QDomElement &filter, const TFilterPack &pack)
{
    return filter.attribute(QStringLiteral("Name")) == pack.Name &&
           intAttribute(filter, QStringLiteral("KeyId")) == pack.KeyId &&
           filter.attribute(QStringLiteral("TableName")) == pack.TableName;
}

void ReadFilter(const QDomElement &filter, TFilterPack *pack, bool *checked)
{
    *checked = filter.attribute(QStringLiteral("Checked")) == QLatin1String("True");
    // The descriptor's own kind decides, not the element's "Kind" attribute. If the two differ,
    // the child looked for is missing, and its null element reads as empty text, zeros and today's
    // dates.
    switch (pack->Kind) {
    case FilterText: {
        const QDomElement e = filter.firstChildElement(QStringLiteral("StrCond"));
        pack->StrCond.StrVal = e.attribute(QStringLiteral("StrVal"));
        pack->StrCond.Exact = e.attribute(QStringLiteral("Exact")) == QLatin1String("True");
        break;
    }
    case FilterInteger: {
        const QDomElement e = filter.firstChildElement(QStringLiteral("IntCond"));
        const qint32 kind = intAttribute(e, QStringLiteral("Kind"));
        // The value is tested as a full integer before it is narrowed, so 256 cannot turn into 0.
        // Every number other than 0 and 1 becomes 2, the list, which is how the default branches
        // of the line builders treat it.
        pack->IntCond.Kind = kind == 0 || kind == 1 ? quint8(kind) : 2;
        pack->IntCond.FixVal = intAttribute(e, QStringLiteral("FixVal"));
        pack->IntCond.FromVal = intAttribute(e, QStringLiteral("FromVal"));
        pack->IntCond.ToVal = intAttribute(e, QStringLiteral("ToVal"));
        pack->IntCond.EnumVal = e.attribute(QStringLiteral("EnumVal"));
        break;
    }
    case FilterMoney: {
        const QDomElement e = filter.firstChildElement(QStringLiteral("CurrCond"));
        pack->CurrFrom = readMoney(e, QStringLiteral("CurrFrom"));
        pack->CurrTo = readMoney(e, QStringLiteral("CurrTo"));
        break;
    }
    case FilterDate: {
        const QDomElement e = filter.firstChildElement(QStringLiteral("DateCond"));
        // The last argument tells which end of today stands in for an unreadable date, so two
        // unreadable dates still make a full day.
        pack->DateFrom = readDate(e, QStringLiteral("DateFrom"), false);
        pack->DateTo = readDate(e, QStringLiteral("DateTo"), true);
        pack->FromTempl = intAttribute(e, QStringLiteral("FromTempl"));
        pack->ToTempl = intAttribute(e, QStringLiteral("ToTempl"));
        break;
    }
    case FilterSql:
        pack->SqlTxt = filter.firstChildElement(QStringLiteral("SqlCond")).attribute(QStringLiteral("SqlTxt"));
        break;
    case FilterIp: {
        const QDomElement e = filter.firstChildElement(QStringLiteral("IpCond"));
        pack->IpCond.IpFrom = e.attribute(QStringLiteral("IpFrom"));
        pack->IpCond.IpTo = e.attribute(QStringLiteral("IpTo"));
        break;
    }
    case FilterSet:
        // A missing attribute leaves the descriptor's present keys alone, while an empty one
        // clears them.
        if (filter.hasAttribute(QStringLiteral("SetCond"))) {
            const QString keys = filter.attribute(QStringLiteral("SetCond"));
            // Splitting an empty string would give a list with one empty key, which would count as
            // a ticked choice.
            pack->SetCond = keys.isEmpty() ? QStringList() : keys.split(QLatin1Char(','));
        }
        break;
    default:
        break;
    }
}

} // namespace SmartFilter
