/*
 * Reads and writes the item lists a script keeps beside its text, finds the tables the text names
 * and follows includes from script to script. The stored form is turned into items by one function
 * and back by another, and the other functions work on the items. A table's presence comes from
 * the text, while the stored list only adds the user's unchecking.
 */
#include "scripts/editor/ScriptIncludes.h"

#include "scripts/ScriptKinds.h"

#include <QRegularExpression>
#include <QSet>

namespace ScriptIncludes {

QList<Item> parse(const QString &list)
{
    QList<Item> items;
    for (const QString &part : list.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        // The last "=" splits, so "a=b=1" is the name "a=b", checked. A part without "=" is
        // unchecked, as is any value but "1".
        const int eq = int(part.lastIndexOf(QLatin1Char('=')));
        if (eq < 0)
            items << Item{part, false};
        else
            items << Item{part.left(eq), part.mid(eq + 1).trimmed() == QLatin1String("1")};
    }
    return items;
}

QString format(const QList<Item> &items)
{
    QStringList parts;
    for (const Item &i : items)
        parts << i.name + (i.checked ? QStringLiteral("=1") : QStringLiteral("=0"));
    return parts.join(QLatin1Char('|'));
}

// A name that is not in the list gives false for either value, so a false answer for "checked"
// does not mean the name is marked "0".
bool marks(const QList<Item> &items, const QString &name, bool checked)
{
    for (const Item &i : items)
        if (i.name == name && i.checked == checked)
            return true;
    return false;
}

const QString &tableExpression()
{
    // The group starts at the underscore: "{DBNICK}_news WHERE" captures "_news".
    static const QString expression = QStringLiteral("\\{DBNICK\\}(_[^ \\r\\n\\t()'\".]+)");
    return expression;
}

QStringList tablesInText(const QString &text)
{
    static const QRegularExpression tables(tableExpression());
    QStringList found;
    QSet<QString> seen;
    // The cheap look first: most files name no table.
    if (!text.contains(QLatin1String("{DBNICK}")))
        return found;
    for (auto it = tables.globalMatch(text); it.hasNext();) {
        const QString name = it.next().captured(1);
        if (!seen.contains(name)) {
            seen.insert(name);
            found << name;
        }
    }
    return found;
}

QList<Item> tableList(const QString &text, const QString &tableInfo)
{
    const QList<Item> stored = parse(tableInfo);
    QList<Item> items;
    // Asks for the "0" mark and negates it, so a table the stored list does not know starts out
    // checked.
    for (const QString &table : tablesInText(text))
        items << Item{table, !marks(stored, table, false)};
    return items;
}

// With "a" and "b" checked and "a" including "c", the waiting list goes from a, b to c, b and the
// result is a, c, b.
QStringList collectIncludes(const QStringList &checked, const std::function<QString(const QString &)> &includesOf,
                            const QString &own)
{
    QStringList collected;
    QSet<QString> seen;
    QStringList waiting = checked;
    // Depth first in the order the lists name them; every script is looked into once, so a loop of includes ends.
    while (!waiting.isEmpty()) {
        const QString name = waiting.takeFirst();
        if (seen.contains(name))
            continue;
        seen.insert(name);
        collected << name;
        QStringList below;
        for (const Item &i : parse(includesOf(name)))
            if (i.checked && !seen.contains(i.name))
                below << i.name;
        // Put in front of the rest, which is what makes the walk depth first.
        waiting = below + waiting;
    }
    // The file itself can come back through a loop of includes, so it is taken out once the walk
    // is done.
    collected.removeAll(own);
    return collected;
}

QString includeCall(const QString &scriptName)
{
    return QStringLiteral("KORVAN_INC('") + ScriptKinds::bareName(scriptName) + QStringLiteral("');");
}

QString tableReference(const QString &table)
{
    return QStringLiteral("{DBNICK}") + table;
}

} // namespace ScriptIncludes
