/*
 * Turns local tables into script lines for the server, one table after another. Values go through
 * the caller's literal function, which is responsible for quoting them.
 */
#include "shell/SqlScriptExport.h"

#include "platform/db/FbDatabase.h"
#include "platform/db/FbQuery.h"

bool SqlExportLines(FbQuery &select, FbDatabase *database, const QList<SqlExportTable> &tables,
                    const SqlExportValue &literal, QStringList *lines)
{
    // Collected here and handed over only at the end, so a failure leaves the caller's list as it
    // was.
    QStringList out;
    for (const SqlExportTable &t : tables) {
        if (!out.isEmpty())
            out << QString();
        QStringList names;
        for (const QString &column : t.columns)
            names << column.toLower();
        // The column names and the values below follow the same list, which keeps them in step.
        const QString insert = QStringLiteral("INSERT INTO {DBNICK}_%1 (%2) VALUES (")
                                   .arg(t.table, names.join(QStringLiteral(", ")));
        select.setSql(t.select);
        if (!select.exec())
            return false;
        for (; !select.eof(); select.next()) {
            QStringList values;
            for (const QString &column : t.columns)
                values << literal(t.table, column.toUpper(), select.value(column));
            out << insert + values.join(QStringLiteral(", ")) + QStringLiteral(");");
        }
        select.close();
        // A step of 0 reads the generator without advancing it.
        const qint64 value = database->genId(t.generator, 0);
        if (value < 0)
            return false;
        out << QStringLiteral("UPDATE {DBNICK}_generator SET gen_value = %1 WHERE table_name = '%2';")
                   .arg(value)
                   .arg(t.table);
    }
    *lines = out;
    return true;
}
