#pragma once

#include <QDateTime>
#include <QString>

class FbQuery;

// The shop's local file store: an attached file lives in ShopFolder + "files/yyyy/MM_dd/hh_mm/" by its
// upload time, under a stored name made from its files table, the user id and its row id.

// The time a new local copy takes: now, the milliseconds cleared (it names the store folder and is kept as
// the row's UPLOAD_TIME).
QDateTime FileStoreTime();

// "files/" + yyyy + "/" + MM_dd + "/" + hh_mm of the time (24-hour clock, no trailing "/").
QString FileStoreFolder(const QDateTime &uploadTime);

// table + "_" + user id + "_" + id + the source file's extension (with its dot), in lower case.
QString StoredFileName(const QString &table, qint64 userId, qint64 id, const QString &sourceFile);

// What a new attached file brings to its files table.
struct NewFileRecord
{
    QString sourceFile;
    QString realName; // shown to the user; the source file's name when empty
    QString table;    // a files table of the local schema; "u_" tables also get USER_ID
    qint64 userId = 0;
    qint64 elemId = 0;
    qint64 parentId = 0; // 0 for none
    QString kindKey;
    QString formatXml;
};

struct AddedFile
{
    enum Status { Added, UnknownTable, NoGenerator, SourceMissing, CannotCopy, DatabaseError };
    Status status = Added;
    qint64 id = 0;
    QString path; // relative to the shop folder, "/" throughout
    bool ok() const { return status == Added; }
};

// Copies the source file into the store and inserts its row (marked for upload) through the auto-commit
// query. The row is written only once the copy is in place, and a copy whose row cannot be written is
// removed again, so no row ever names a file that is not there.
AddedFile AddFileRecord(FbQuery &autoCommit, const QString &shopFolder, const NewFileRecord &file);
