/*
 * Looks up the first style sheet key in the local database and builds the path of its file in the
 * file store. It borrows the query object shared through DMMain, so it closes it before setting
 * its own statement and again when done.
 */
#include "content/markup/SiteStyleSheet.h"

#include "platform/db/FbDatabase.h"
#include "platform/db/FbQuery.h"
#include "shell/FileStore.h"
#include "shell/TDMMain.h"

QString SiteStyleSheetFile(const QString &shopFolder)
{
    if (!DMMain || !DMMain->FIBDatabase || !DMMain->FIBDatabase->isConnected())
        return {};
    FbQuery *q = DMMain->QSelect;
    q->close();
    // The left join keeps a key that has no file, so if the first key has none the result is empty
    // and later keys are not tried.
    q->setSql(QStringLiteral("SELECT fkv.file_name, fkv.upload_time FROM cut_key_value kv LEFT JOIN "
                             "cut_files_key_value fkv  ON kv.id = fkv.elem_id WHERE kv.key_set_code = 'FILES_CSS' "
                             "ORDER BY kv.pos"));
    QString file;
    if (q->exec() && !q->eof()) {
        const QString name = q->asString(QStringLiteral("FILE_NAME"));
        // The folder is derived from the upload time, so without one no path can be built. The
        // shop folder must already end with a slash.
        if (!name.isEmpty() && !q->isNull(QStringLiteral("UPLOAD_TIME")))
            file = shopFolder + FileStoreFolder(q->asDateTime(QStringLiteral("UPLOAD_TIME"))) + QLatin1Char('/') + name;
    }
    q->close();
    return file;
}
