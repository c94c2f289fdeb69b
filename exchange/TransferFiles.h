#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

class FbQuery;
class FbTransaction;
class QDomElement;
class QObject;
class TDMMain;

// What the gateway's transfers share about files tables and their rows.
namespace TransferFiles {

const QString kTableScript = QStringLiteral("sc_table.php");

// A row of a files table as the transfers need it.
struct FileRow
{
    qint64 id = 0;
    QDateTime uploadTime;
    QString fileName;
    qint64 fileSize = 0;
};

// A file of an upload batch and the files-table row it belongs to.
struct PendingFile
{
    QString path;
    QString table;
    qint64 id = 0;
    qint64 size = 0;
};

// A row names a file of the store when it has an upload time (its folder) and a plain file name, never a
// path that could lead out of the store.
bool namesStoreFile(const QDateTime &uploadTime, const QString &name);
int childElementCount(const QDomElement &e);
bool isFilesTable(const QString &serverTable);
FbQuery *newQuery(TDMMain *dm, const char *name, FbTransaction *transaction, QObject *parent);
// A statement on the auto-commit query: the update transaction, committed at once.
bool autoCommit(TDMMain *dm, const QString &sql, const QVariantMap &params = {});
// A statement on the update transaction, left for the caller to commit.
bool onUpdate(TDMMain *dm, const QString &sql, const QVariantMap &params = {});
// The rows of a files table (checked against the schema by the caller) that match the condition, read in the
// read transaction, or in the one given (the update transaction sees what a download has not committed yet).
bool readFileRows(TDMMain *dm, const QString &table, const QString &condition, QList<FileRow> *rows,
                  FbTransaction *transaction = nullptr);
// Sets UPLOAD_OK of the rows given, in one transaction of the update query; with commit false the change is
// left in the update transaction for the caller.
bool setUploadOk(TDMMain *dm, const QString &table, const QList<qint64> &ids, int value, bool commit = true);

} // namespace TransferFiles
