/*
 * Adds an attached file to the shop's store and to its database table. AddFileRecord checks the
 * table and the source, draws an id, builds the folder and name from the time, user and id, copies
 * the file and then inserts the row. Each failure returns at once with its own status, and a
 * failed insert also deletes the copy. One upload time serves both the folder and the row, so the
 * two agree.
 */
#include "shell/FileStore.h"

#include "platform/db/FbDatabase.h"
#include "platform/db/FbQuery.h"
#include "shell/ProgramPaths.h"
#include "shell/TextRoutines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

QDateTime FileStoreTime()
{
    QDateTime now = QDateTime::currentDateTime();
    const QTime t = now.time();
    // QTime's milliseconds default to 0, which drops the fraction of the second.
    now.setTime(QTime(t.hour(), t.minute(), t.second()));
    return now;
}

QString FileStoreFolder(const QDateTime &uploadTime)
{
    // The day is cut by position: 7 March 2024 gives "202403_07", whose first four characters are
    // the year and next five "03_07". At 14:05 the folder is "files/2024/03_07/14_05".
    const QString day = uploadTime.toString(QStringLiteral("yyyyMM_dd"));
    return QStringLiteral("files/") + day.left(4) + QLatin1Char('/') + day.mid(4, 5) + QLatin1Char('/') +
           uploadTime.toString(QStringLiteral("HH_mm"));
}

QString StoredFileName(const QString &table, qint64 userId, qint64 id, const QString &sourceFile)
{
    // Only the last extension is kept, so "a.tar.gz" gives ".gz". Table U_FILES, user 7, id 42 and
    // "Photo.JPG" give "u_files_7_42.jpg".
    const QString suffix = QFileInfo(sourceFile).suffix();
    const QString ext = suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
    return (table + QLatin1Char('_') + QString::number(userId) + QLatin1Char('_') + QString::number(id) + ext)
        .toLower();
}

AddedFile AddFileRecord(FbQuery &autoCommit, const QString &shopFolder, const NewFileRecord &file)
{
    AddedFile result;
    FbDatabase *db = autoCommit.database();
    // The table name is pasted into the SQL below, where a parameter cannot stand for an
    // identifier. It must therefore look like a plain name and exist in the database.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$"));
    if (!db || !identifier.match(file.table).hasMatch() || !db->hasTable(file.table)) {
        result.status = AddedFile::UnknownTable;
        return result;
    }
    // Measured before an id is drawn, so a missing source uses up no generator value.
    const qint64 size = FileSizeOf(file.sourceFile);
    if (size < 0) {
        result.status = AddedFile::SourceMissing;
        return result;
    }

    const QDateTime uploadTime = FileStoreTime();
    const QString generator = QStringLiteral("GEN_") + file.table + QStringLiteral("_ID");
    // A missing generator and a negative id end in the same status.
    const qint64 id = db->hasGenerator(generator) ? db->genId(generator) : -1;
    if (id < 0) {
        result.status = AddedFile::NoGenerator;
        return result;
    }
    const QString storedName = StoredFileName(file.table, file.userId, id, file.sourceFile);
    const QString folder = FileStoreFolder(uploadTime);
    const QString diskFolder = ProgramPaths::withSlash(shopFolder) + folder;
    const QString target = diskFolder + QLatin1Char('/') + storedName;

    // The copy comes first: a row is the promise that its file is in the store.
    if (!QDir().mkpath(diskFolder) || (QFile::exists(target) && !QFile::remove(target)) ||
        !QFile::copy(file.sourceFile, target)) {
        result.status = AddedFile::CannotCopy;
        return result;
    }

    // The two statements differ only in USER_ID, so that parameter is bound only for "u_" tables.
    // POS takes the row's own id.
    const bool userTable = file.table.startsWith(QLatin1String("u_"), Qt::CaseInsensitive);
    autoCommit.setSql(QStringLiteral("INSERT INTO ") + file.table.toUpper() +
                      (userTable ? QStringLiteral(" (ID, BASE_ID, USER_ID, ELEM_ID, KIND_KEY, FILE_NAME, FILE_SIZE, "
                                                  "UPLOAD_TIME, UPLOAD_OK, REAL_NAME, PARENT_ID, FORMAT_XML, POS) "
                                                  "VALUES (:ID, NULL, :USER_ID, :ELEM_ID, :KIND_KEY, :FILE_NAME, "
                                                  ":FILE_SIZE, :UPLOAD_TIME, 2, :REAL_NAME, :PARENT_ID, :FORMAT_XML, "
                                                  ":ID)")
                                 : QStringLiteral(" (ID, BASE_ID, ELEM_ID, KIND_KEY, FILE_NAME, FILE_SIZE, "
                                                  "UPLOAD_TIME, UPLOAD_OK, REAL_NAME, PARENT_ID, FORMAT_XML, POS) "
                                                  "VALUES (:ID, NULL, :ELEM_ID, :KIND_KEY, :FILE_NAME, :FILE_SIZE, "
                                                  ":UPLOAD_TIME, 2, :REAL_NAME, :PARENT_ID, :FORMAT_XML, :ID)")));
    autoCommit.clearParams();
    autoCommit.setParam(QStringLiteral("ID"), id);
    if (userTable)
        autoCommit.setParam(QStringLiteral("USER_ID"), file.userId);
    autoCommit.setParam(QStringLiteral("ELEM_ID"), file.elemId);
    autoCommit.setParam(QStringLiteral("KIND_KEY"), file.kindKey);
    autoCommit.setParam(QStringLiteral("FILE_NAME"), storedName);
    autoCommit.setParam(QStringLiteral("FILE_SIZE"), size);
    autoCommit.setParam(QStringLiteral("UPLOAD_TIME"), uploadTime);
    autoCommit.setParam(QStringLiteral("REAL_NAME"),
                        file.realName.isEmpty() ? QFileInfo(file.sourceFile).fileName() : file.realName);
    // A parent of 0 is passed as an empty QVariant, so the row does not point at a parent numbered
    // 0.
    autoCommit.setParam(QStringLiteral("PARENT_ID"), file.parentId == 0 ? QVariant() : QVariant(file.parentId));
    autoCommit.setParam(QStringLiteral("FORMAT_XML"), file.formatXml);
    if (!autoCommit.exec()) {
        // Without its row the copy would be an orphan in the store.
        QFile::remove(target);
        result.status = AddedFile::DatabaseError;
        return result;
    }
    autoCommit.close();
    // The status already defaults to Added, so success fills in only the id and path.
    result.id = id;
    result.path = folder + QLatin1Char('/') + storedName;
    return result;
}
