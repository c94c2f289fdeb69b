#pragma once

#include <QList>
#include <QString>

// One line of ShopList.ini: the shop's name, "=", and its data folder (the name is everything before the
// first "=", the folder the rest).
struct ShopEntry
{
    QString name;
    QString folder;
};

namespace ShopList {

// The lines of the file in order; *ok is false when the file cannot be read.
QList<ShopEntry> read(const QString &fileName, bool *ok = nullptr);
// Writes the whole list in row order; false when the file cannot be written.
bool write(const QString &fileName, const QList<ShopEntry> &entries);
// A name cannot hold "=" (it would end at the first one) nor a line break.
bool isStorableName(const QString &name);
// The name of the last line whose folder, given a trailing "/", equals the folder exactly; empty when none.
QString nameOfFolder(const QList<ShopEntry> &entries, const QString &folder, bool *found = nullptr);

} // namespace ShopList
