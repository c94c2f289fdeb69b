#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The lists a PHP file keeps beside its text, without widgets: INCLUDES (the PHP scripts it includes) and
// TABLE_INFO (the site database's tables it uses, "_" + the name after "{DBNICK}"), each as items name=value
// joined by "|", the value "1" (checked) or "0".
namespace ScriptIncludes {

struct Item
{
    QString name;
    bool checked = false;
};

QList<Item> parse(const QString &list);
QString format(const QList<Item> &items);
// Whether the list marks the name with that value ("1" or "0").
bool marks(const QList<Item> &items, const QString &name, bool checked);

// "{DBNICK}" followed by "_" and what runs up to a blank, a line break, a tab, a bracket, a quote or a point.
const QString &tableExpression();
// The tables of a text, "_" + name, once each in the order they first come.
QStringList tablesInText(const QString &text);
// The table list of a file: the tables of its text, checked unless its TABLE_INFO marks them "0"; tables of
// TABLE_INFO no longer in the text are left out.
QList<Item> tableList(const QString &text, const QString &tableInfo);

// The scripts a file includes, directly or through the scripts it includes with "1", once each and without
// the file itself: checked are its own checked includes, includesOf gives the INCLUDES of a script by name.
QStringList collectIncludes(const QStringList &checked, const std::function<QString(const QString &)> &includesOf,
                            const QString &own);

// What the drops into the editor insert: "KORVAN_INC('name');" for an include ("name.php"), "{DBNICK}" + the
// table item for a table.
QString includeCall(const QString &scriptName);
QString tableReference(const QString &table);

} // namespace ScriptIncludes
