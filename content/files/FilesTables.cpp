/*
 * Decides whether a name may stand in the files statements, and builds those statements. SQL
 * cannot bind a table name as a parameter, so Statement inserts it as it is, and IsFilesTable has
 * to accept the name first.
 */
#include "content/files/FilesTables.h"

#include "platform/db/FbDatabase.h"
#include "platform/db/FbQuery.h"
#include "shell/TextRoutines.h"

#include <QRegularExpression>

QString FilesTables::KindKeySet(const QString &filesTable)
{
    return (filesTable.startsWith(QLatin1String("u_")) ? filesTable.mid(2) : filesTable).toUpper();
}

bool FilesTables::IsFilesTable(FbDatabase *database, const QString &filesTable)
{
    // One letter and up to 30 more characters, 31 in all; quotes, spaces and semicolons do not
    // match.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,30}$"));
    if (!database || !identifier.match(filesTable).hasMatch() || !database->hasTable(filesTable))
        return false;
    FbQuery q(database);
    q.setObjectName(QStringLiteral("FilesTableLookup"));
    q.setTransaction(database->defaultTransaction() ? database->defaultTransaction()
                                                    : database->defaultUpdateTransaction());
    q.setSql(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = :NAME AND "
                            "RDB$FIELD_NAME IN ('ID', 'BASE_ID', 'ELEM_ID', 'KIND_KEY', 'FILE_NAME', 'FILE_SIZE', "
                            "'UPLOAD_TIME', 'UPLOAD_OK', 'REAL_NAME', 'PARENT_ID', 'FORMAT_XML', 'POS')"));
    // Firebird stores unquoted names in upper case, so the lookup has to use that form.
    q.setParam(QStringLiteral("NAME"), filesTable.toUpper());
    // A column name occurs once per table, so 12 means that all the listed columns exist; further
    // columns do no harm. The number has to follow the list, and a failed query counts as no.
    const bool complete = q.exec() && q.value(0).toInt() == 12;
    q.close();
    return complete;
}

QString FilesTables::Statement(const QString &templateText, const QString &filesTable)
{
    return ReplaceAll(templateText, QStringLiteral("{TABLE}"), filesTable);
}
