#pragma once

#include <QList>
#include <QPair>
#include <QString>

// The texts of the SQL consoles, without widgets.
namespace SqlConsoleText {

// The query as it runs: for each variable in order, every occurrence of its name becomes its value (so a
// value that names a later variable is replaced again by that one). A variable without a name changes
// nothing. Nothing else of the text is touched.
QString substitute(QString text, const QList<QPair<QString, QString>> &variables);

// The table of a node of the server console's tree from its caption: without the site's prefix and the
// separator after it. Empty when what is left is no plain file name (a separator, "..", nothing).
QString helpTableName(const QString &caption, const QString &prefix);

} // namespace SqlConsoleText
