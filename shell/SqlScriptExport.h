#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class FbDatabase;
class FbQuery;

// The SQL scripts for the server's database that the settings windows put on the clipboard: per table one
// INSERT line of every row into "{DBNICK}_" + the table (the server puts its prefix in), then the line that
// sets the server's generator of the table to the local generator's value; an empty line between tables.
//
//     INSERT INTO {DBNICK}_key_set (id, code, name) VALUES ('1', 'STORE_KIND_KEY', 'Kinds');
//     UPDATE {DBNICK}_generator SET gen_value = 12 WHERE table_name = 'key_set';
struct SqlExportTable
{
    QString select;    // the local rows, in the order of the lines
    QString table;     // the server's table, without its prefix
    QStringList columns;
    QString generator; // the local generator of the table's ids
};

// A value of a table's column as the server's literal (column names in upper case).
using SqlExportValue = std::function<QString(const QString &table, const QString &column, const QVariant &value)>;

// The lines of the script; false when a select or a generator failed (reported to the database's error
// event).
bool SqlExportLines(FbQuery &select, FbDatabase *database, const QList<SqlExportTable> &tables,
                    const SqlExportValue &literal, QStringList *lines);
