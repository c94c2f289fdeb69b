/*
 * Moves table rows and files between the local database, the file store and the server through the
 * gateway, which holds the state shared by the steps: the XML document, Options, FileList, the
 * parameters and Success. An operation selects the table script, fills that state, runs a named
 * command and reads the outcome back from the gateway. Rows are cut into slices and files into
 * batches, so one request carries a limited share. The state must be filled before RunCommand, and
 * two operations must not interleave on one gateway.
 */
#include "exchange/RowTransfer.h"

#include "exchange/TableAnswer.h"
#include "exchange/TFLogView.h"
#include "exchange/TFServerGo.h"
#include "exchange/TransferFiles.h"
#include "exchange/XmlBody.h"
#include "exchange/XmlElement.h"
#include "platform/db/FbDatabase.h"
#include "platform/db/FbDataSet.h"
#include "platform/db/FbQuery.h"
#include "platform/db/FbTransaction.h"
#include "platform/ui/ModalLayer.h"
#include "shell/FileStore.h"
#include "shell/TDMMain.h"
#include "shell/TextRoutines.h"

#include <QDir>
#include <QFileInfo>

using namespace TransferFiles;

// Only a reference is kept, so the gateway must outlive this object.
RowTransfer::RowTransfer(TFServerGo &gateway) : m_go(gateway)
{
}

// Sends the rows of the view slice by slice. Updates and deletions need only the server's
// confirmation; insertions also bring back the server's ids, which are stored in base_id of the
// local rows.
bool RowTransfer::PutRows(Kind kind, const QString &operation, const QString &view, const QString &serverTable,
                          quint8 flags)
{
    TDMMain *dm = m_go.dataModule();
    // The view's name is pasted into the SQL below, because a table name cannot be bound as a
    // parameter, so it has to pass as a local table first.
    if (!dm || !TableAnswer::isLocalTable(dm->FIBDatabase, view))
        return m_go.failWith(QStringLiteral("UnknownTable"), {view});
    const int n = m_go.CountRows(view);
    m_go.SelectScript(kTableScript);
    m_go.ReportProgress(2, n, QStringLiteral("DoData"));
    m_go.Success = true;
    FbTransaction *update = dm->FIBTransactionUpDate;
    std::unique_ptr<FbQuery> setBase;
    // With no rows the query stays null, which is fine because the slice loop, its only user, then
    // does not run.
    if (kind == Inserted && n > 0) {
        // One transaction for every slice: the select of later slices does not see the ids written back.
        setBase.reset(newQuery(dm, "QUpdate", update, nullptr));
        setBase->setSql(QStringLiteral("UPDATE %1 SET base_id = :BASE_ID WHERE id = :ID").arg(view));
        if (!update->ensureStarted())
            return m_go.failed();
    }
    const int room = m_go.perDocument();
    // Slices are half open. With 2500 rows and room for 1000 they are 0 to 1000, 1000 to 2000 and
    // 2000 to 2500; the last one selects FIRST 500 SKIP 2000.
    for (int from = 0; from < n && m_go.Success; from += room) {
        const int to = qMin(n, from + room);
        m_go.BeginXml();
        if (kind == Deleted) {
            FbQuery ids(dm->FIBDatabase);
            ids.setObjectName(QStringLiteral("QSelect"));
            ids.setTransaction(dm->FIBTransaction);
            // The fixed order by id is what makes FIRST and SKIP cut neighbouring slices without
            // overlap or gap; without it the database could return rows in a different order for
            // each query.
            ids.setSql(
                QStringLiteral("SELECT FIRST %1 SKIP %2 id FROM %3 ORDER BY id").arg(to - from).arg(from).arg(view));
            if (!ids.exec()) {
                m_go.m_body->BeginXml();
                m_go.failed();
                break;
            }
            for (; !ids.eof(); ids.next())
                m_go.AddCommand(QStringLiteral("Delete"), serverTable)
                    ->setAttribute(QStringLiteral("ID"), ids.value(0).toString());
            ids.close();
        } else {
            m_go.AddTableRows(kind == Updated ? QStringLiteral("Update") : QStringLiteral("InsertAutoGen"), view,
                              serverTable, from, to);
        }
        m_go.EndXml();
        // The command name is the same for the three kinds; the operation that the rows belong to
        // travels URL-encoded in the options.
        m_go.Options = QStringLiteral("for_command=") + UrlEncode(operation);
        // Repeating an update or a deletion ends in the same state, but repeating an insertion
        // whose answer was lost could add the rows twice, so insertions do not get the repeat flag
        // here.
        if (!m_go.RunCommand(QStringLiteral("PUT_TABLES"),
                             kind == Inserted ? flags : flags | TFServerGo::RepeatOnNoAnswer))
            break;
        if (kind != Inserted) {
            if (!m_go.answeredQueryExecute())
                break;
            continue;
        }
        if (!m_go.loadAnswer())
            break;
        // Each child of TABLE pairs a local id with the base_id the server gave that row.
        const QDomElement table = m_go.XMLData.documentElement().firstChildElement(QStringLiteral("TABLE"));
        m_go.ReportProgress(4, childElementCount(table));
        for (QDomElement row = table.firstChildElement(); !row.isNull(); row = row.nextSiblingElement()) {
            bool baseOk = false;
            bool idOk = false;
            const qint64 baseId = row.attribute(QStringLiteral("base_id")).toLongLong(&baseOk);
            const qint64 id = row.attribute(QStringLiteral("id")).toLongLong(&idOk);
            // A pair that is not two numbers is not a server id; that row stays unsent.
            if (baseOk && idOk) {
                setBase->setParam(QStringLiteral("BASE_ID"), baseId);
                setBase->setParam(QStringLiteral("ID"), id);
                // The break leaves only the row loop; whether another slice follows is decided by
                // the Success test of the outer loop.
                if (!setBase->exec()) {
                    m_go.failed();
                    break;
                }
            }
            m_go.ReportProgress(5);
        }
    }
    // This also runs after a break, so ids written back before a later slice failed are still
    // committed. The server already holds those rows, and losing their ids would make them look
    // unsent.
    if (setBase && update->isActive() && !update->commit())
        m_go.failed();
    return m_go.Success;
}

// Works on its own copy of the list and removes each batch once it is accepted. An empty list
// sends nothing and returns true.
bool RowTransfer::sendFileBatches(const QString &operation, QList<PendingFile> files, quint8 flags,
                                  const std::function<bool(const QList<PendingFile> &)> &sent)
{
    // This total runs over all batches and feeds the progress display, while batch starts at zero
    // for each request.
    qint64 bytes = 0;
    while (!files.isEmpty()) {
        qint64 batch = 0;
        int count = 0;
        while (count < files.size()) {
            m_go.FileList << files.at(count).path;
            batch += files.at(count).size;
            bytes += files.at(count).size;
            ++count;
            m_go.ReportProgress(8, bytes);
            // The limit is tested after the file is added, so even an oversized file gets sent and
            // a batch may exceed the limit by part of its last file. With a limit of 500, or
            // 512000 bytes, files of 300000, 300000 and 100 bytes go as two and then one.
            if (batch > qint64(m_go.MaxFileSize) * 1024)
                break;
        }
        m_go.Options = QStringLiteral("for_command=") + UrlEncode(operation);
        if (!m_go.RunCommand(QStringLiteral("UPLOAD_FILES"), flags | TFServerGo::RepeatOnNoAnswer))
            return false;
        // The callback sees exactly the files just accepted, before they leave the list; if it
        // returns false, the remaining batches are not sent.
        if (sent && !sent(files.mid(0, count)))
            return m_go.failed();
        files.remove(0, count);
    }
    return true;
}

// Asks for the locks until the server grants them, the command fails or the user gives up.
bool RowTransfer::LockTables(const QString &operation, quint8 flags)
{
    m_go.SelectScript(kTableScript);
    m_go.ReportProgress(2, 1, QStringLiteral("DoLock"));
    for (;;) {
        m_go.Options = QStringLiteral("for_command=") + UrlEncode(operation);
        if (!m_go.RunCommand(QStringLiteral("LOCK_TABLES"), flags | TFServerGo::RepeatOnNoAnswer))
            return false;
        if (!m_go.AnswerText.startsWith(QLatin1String("TABLES_BUSY")))
            return true;
        // The prefix TABLES_BUSY is 11 bytes long, so the rest names the holder. It is decoded
        // from the raw bytes as UTF-8, not taken from the already decoded AnswerText.
        const QByteArray raw = m_go.m_logView ? m_go.m_logView->engine()->lastAnswerBytes() : QByteArray();
        const QString holder = QString::fromUtf8(raw.mid(11)).trimmed();
        // Only Retry asks again; Cancel, or a question that cannot be shown, gives up.
        if (m_go.box(QStringLiteral("TablesBusyFull"), {holder},
                     ModalLayer::MbRetryCancel | ModalLayer::MbIconWarning) != ModalLayer::IdRetry)
            return m_go.failed();
    }
}

bool RowTransfer::UnlockTables(const QString &operation, quint8 flags)
{
    m_go.SelectScript(kTableScript);
    m_go.ReportProgress(2, 1, QStringLiteral("DoUnlock"));
    m_go.Options = QStringLiteral("for_command=") + UrlEncode(operation);
    return m_go.RunCommand(QStringLiteral("UNLOCK_TABLES"), flags | TFServerGo::RepeatOnNoAnswer);
}

bool RowTransfer::UploadFolderFiles(const QString &operation, quint8 flags)
{
    m_go.SelectScript(kTableScript);
    QList<PendingFile> files;
    // Depth first, each folder's files before its sub-folders, in name order.
    const std::function<void(const QString &)> collect = [&](const QString &folder) {
        const QDir dir(folder);
        for (const QFileInfo &f : dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name))
            files.append({f.filePath(), QString(), 0, f.size()});
        // Linked folders are not entered, so a link to a parent folder cannot make the recursion
        // endless.
        for (const QFileInfo &d : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name))
            if (!d.isSymLink())
                collect(d.filePath());
    };
    // The name is appended without a separator, so the shop folder must end with one. Without a
    // shop folder the list stays empty.
    if (!m_go.shopFolder().isEmpty())
        collect(m_go.shopFolder() + QStringLiteral("files"));
    m_go.ReportProgress(2, files.size(), QStringLiteral("DoTransferFile"));
    // An empty list runs no command, so Success would otherwise keep the result of an earlier one.
    m_go.Success = true;
    return sendFileBatches(operation, files, flags, {});
}

// Fetches the files named by the rows and records in UPLOAD_OK whether each is in the store: 1 for
// present, 0 for absent. Rows holding 2 are neither requested nor changed. The first pass marks
// and requests, the second checks the disk again.
bool RowTransfer::DownloadTableFiles(FbDataSet *dataSet, quint8 flags)
{
    if (!dataSet || !dataSet->isActive())
        return m_go.failed();
    for (const char *field : {"UPLOAD_OK", "UPLOAD_TIME", "FILE_NAME", "FILE_SIZE"})
        if (dataSet->fieldIndex(QLatin1String(field)) < 0)
            return m_go.failed();
    m_go.SelectScript(kTableScript);
    m_go.ReportProgress(2, dataSet->recordCount(), QStringLiteral("DoTransferFile"));
    m_go.armFileAbort(false);
    dataSet->first();
    dataSet->disableControls();
    m_go.ClearParams();
    auto exists = [&] {
        const QString name = dataSet->value(QStringLiteral("FILE_NAME")).toString();
        const QDateTime time = dataSet->value(QStringLiteral("UPLOAD_TIME")).toDateTime();
        return namesStoreFile(time, name) && QFileInfo::exists(m_go.localFilePath(time, name));
    };
    // Skips the edit when the value is already right, which avoids needless posts; a null is
    // always replaced.
    auto setUploadOk = [&](int value) {
        const QVariant now = dataSet->value(QStringLiteral("UPLOAD_OK"));
        if (!now.isNull() && now.toInt() == value)
            return true;
        return dataSet->edit() && dataSet->setValue(QStringLiteral("UPLOAD_OK"), value) && dataSet->post();
    };
    // Numbers the parameters file1, file2 and so on within one request, so n above 1 means that
    // something is queued.
    int n = 1;
    qint64 bytes = 0;
    qint64 batch = 0;
    bool stopped = false;
    bool asked = false;
    const int count = dataSet->recordCount();
    for (int i = 0; i < count && !stopped; ++i) {
        dataSet->setCurrentRow(i);
        int state = dataSet->value(QStringLiteral("UPLOAD_OK")).toInt();
        const bool waiting = !dataSet->value(QStringLiteral("UPLOAD_OK")).isNull() && state == 2;
        if (!waiting) {
            // FileReSend treats a file already in the store as absent, so it is requested again.
            state = !m_go.FileReSend && exists() ? 1 : 0;
            if (!setUploadOk(state)) {
                stopped = true;
                m_go.failed();
                break;
            }
        }
        if (!waiting && state == 0 &&
            namesStoreFile(dataSet->value(QStringLiteral("UPLOAD_TIME")).toDateTime(),
                           dataSet->value(QStringLiteral("FILE_NAME")).toString())) {
            // A negative size counts as zero, so it cannot shrink the batch total.
            const qint64 size = qMax<qint64>(0, dataSet->value(QStringLiteral("FILE_SIZE")).toLongLong());
            m_go.AddParam(QStringLiteral("file") + QString::number(n),
                          BackslashToSlash(FileStoreFolder(dataSet->value(QStringLiteral("UPLOAD_TIME")).toDateTime()) +
                                           QLatin1Char('/') + dataSet->value(QStringLiteral("FILE_NAME")).toString()));
            bytes += size;
            batch += size;
            ++n;
        }
        m_go.ReportProgress(8, bytes);
        // This stands outside the branch above so that a last row needing nothing still sends what
        // earlier rows queued. With a limit of 512000 bytes, sizes 400000, 200000 and 50000 give
        // one request for the first two and a second, numbered from file1 again, for the last.
        if (n > 1 && (batch >= qint64(m_go.MaxFileSize) * 1024 || i == count - 1)) {
            m_go.SetExtractFolder(m_go.shopFolder());
            asked = true;
            if (!m_go.RunCommand(QStringLiteral("DOWNLOAD_FILES"), flags | TFServerGo::RepeatOnNoAnswer)) {
                stopped = true;
                break;
            }
            m_go.ClearParams();
            n = 1;
            batch = 0;
        }
    }
    // Nothing to ask for is no failure, whatever an earlier command of the transfer did.
    if (!asked && !stopped)
        m_go.Success = true;
    // Present only when the file is in the store now: the server leaves out what it does not have.
    if (m_go.Success) {
        for (int i = 0; i < count; ++i) {
            dataSet->setCurrentRow(i);
            const QVariant state = dataSet->value(QStringLiteral("UPLOAD_OK"));
            if (!state.isNull() && state.toInt() == 2)
                continue;
            if (!setUploadOk(exists() ? 1 : 0)) {
                m_go.failed();
                break;
            }
        }
    }
    // Both loops end here even after a failure, which keeps this paired with disableControls; the
    // early returns come before that call.
    dataSet->enableControls();
    dataSet->first();
    return m_go.Success;
}
