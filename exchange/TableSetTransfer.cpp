#include "exchange/TableSetTransfer.h"

#include "exchange/AnswerStream.h"
#include "exchange/RowTransfer.h"
#include "exchange/TableAnswer.h"
#include "exchange/TableSetPart.h"
#include "exchange/TFLogView.h"
#include "exchange/TFServerGo.h"
#include "exchange/TransferFiles.h"
#include "exchange/UploadPlan.h"
#include "exchange/XmlBody.h"
#include "exchange/XmlElement.h"
#include "exchange/XmlScanner.h"
#include "platform/db/FbDatabase.h"
#include "platform/db/FbSavepoint.h"
#include "platform/db/FbTransaction.h"
#include "platform/ui/ModalLayer.h"
#include "shell/FileStore.h"
#include "shell/TDMMain.h"
#include "shell/TextRoutines.h"
#include "shell/WindowLooks.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

using namespace TransferFiles;

namespace {

// Parts a download may take beyond one for each row announced or brought.
const qint64 kSpareParts = 100;

} // namespace

TableSetTransfer::TableSetTransfer(TFServerGo &gateway) : m_go(gateway)
{
}

bool TableSetTransfer::GetTables(QWidget *form, const QString &getName, const QString &putName, quint8 flags)
{
    TDMMain *dm = m_go.dataModule();
    m_go.SelectScript(kTableScript);
    m_go.ReportProgress(2, 1, QStringLiteral("DoIdentificate"));
    m_go.Options =
        QStringLiteral("get_command=") + UrlEncode(getName) + QStringLiteral("&put_command=") + UrlEncode(putName);
    if (!m_go.RunCommand(QStringLiteral("WANT_GET_TABLES"), flags | TFServerGo::RepeatOnNoAnswer))
        return false;
    if (m_go.AnswerText == QLatin1String("ALLOW")) {
        if (form)
            SetEditLook(form);
    } else if (m_go.AnswerText == QLatin1String("READ_ONLY")) {
        if (form)
            SetReadOnlyLook(form);
    } else if (m_go.AnswerText.startsWith(QLatin1String("TABLES_BUSY"))) {
        // The holder's name travels in UTF-8 whatever the code page of the rest.
        const QByteArray raw = m_go.m_logView ? m_go.m_logView->engine()->lastAnswerBytes() : QByteArray();
        const QString holder = QString::fromUtf8(raw.mid(11)).trimmed();
        if (!(flags & TFServerGo::ReadOnlyIfBusy)) {
            m_go.box(QStringLiteral("TablesBusyFull"), {holder}, ModalLayer::MbOk | ModalLayer::MbIconWarning);
            m_go.Success = false;
            return false;
        }
        if (m_go.box(QStringLiteral("TablesBusy"), {holder}, ModalLayer::MbYesNo | ModalLayer::MbIconWarning) !=
            ModalLayer::IdYes) {
            m_go.Success = false;
            return false;
        }
        if (form)
            SetReadOnlyLook(form);
    }
    if (!dm)
        return m_go.failed();

    m_go.ReportProgress(2, 1, QStringLiteral("DoTransferData"));
    m_go.Options = QStringLiteral("starting=yes&get_command=") + UrlEncode(getName);
    QStringList filesTables;
    // The set goes into the update transaction, where windows keep their pending edits until they close or
    // check in, so the rows it replaces never conflict with them. A savepoint keeps it whole: a download
    // that fails on the way takes back every part of it (rows, generators, the files cache) and nothing of
    // theirs. It is committed once, after the last part.
    FbTransaction *update = dm->FIBTransactionUpDate;
    FbSavepoint download(update, QStringLiteral("TABLE_SET_DOWNLOAD"));
    if (!download.ok())
        return m_go.failed();
    TableAnswer store(dm->FIBDatabase, update);
    store.setCommitEach(false);
    store.progress = [this](int kind, int value) { m_go.ReportProgress(kind, value); };
    // A server that answers the same continuation again, or part after part far beyond the rows it
    // announced, would be asked for ever.
    QSet<QString> asked{m_go.Options};
    qint64 announced = 0;
    qint64 rows = 0;
    for (int parts = 1;; ++parts) {
        // A part may be large: it is unpacked, decoded and read as it comes, never held whole a second time.
        m_go.StreamAnswer = true;
        if (!m_go.RunCommand(QStringLiteral("GET_TABLES"), flags | TFServerGo::RepeatOnNoAnswer))
            break;
        AnswerStream text(m_go.answerText());
        // A part is read as a stream and its rows stored as they come, so no document of it is built.
        TableSetPart part;
        QString failedKey;
        QString failedArg;
        part.onSystem = [&] {
            m_go.ServerUserId = part.userId;
            if (m_go.m_taskPos <= 0)
                m_go.ReportProgress(2, part.totalRows, QStringLiteral("DoTransferData"));
            return true;
        };
        part.onGenerator = [&](const QString &table, const QString &value) {
            if (store.SetGenerator(table, value))
                return true;
            failedKey = store.messageKey();
            failedArg = store.messageArg();
            return false;
        };
        part.onTableFiles = [&](const QStringList &tables) {
            if (!m_go.FileReSend && !onUpdate(dm, QStringLiteral("DELETE FROM files_cache")))
                return false;
            for (const QString &table : tables) {
                if (!TableAnswer::isLocalTable(dm->FIBDatabase, table)) {
                    failedKey = QStringLiteral("UnknownTable");
                    failedArg = table;
                    return false;
                }
                filesTables << table;
                if (!m_go.FileReSend &&
                    !onUpdate(dm,
                              QStringLiteral("INSERT INTO files_cache SELECT id, CAST(:TABLE_NAME AS VARCHAR(63)), "
                                             "upload_time FROM %1")
                                  .arg(table),
                              {{QStringLiteral("TABLE_NAME"), table}}))
                    return false;
            }
            return true;
        };
        part.onTable = [&](XmlScanner &xml) {
            const bool stored = store.StoreTableStream(xml);
            rows += store.storedRows();
            if (!stored) {
                failedKey = store.messageKey();
                failedArg = store.messageArg();
            }
            return stored;
        };
        XmlScanner xml([&text](QString &buffer) { return text.read(buffer); });
        const bool read = part.read(xml);
        // A broken archive or one past the bound ends the text: that is what the user is told.
        if (text.failed()) {
            m_go.failWith(text.messageKey(), {text.messageArg()});
            break;
        }
        if (!read) {
            if (part.xmlError() || failedKey == QLatin1String("UnknowAnswer"))
                m_go.showUnknownAnswer();
            else if (!failedKey.isEmpty())
                m_go.failWith(failedKey, {failedArg});
            m_go.Success = false;
            break;
        }
        // A part without SYSTEM still names the user.
        m_go.ServerUserId = part.userId;
        // Any part but the last may lack rows (a first part of generators alone, say).
        if (part.happyEnd)
            break;
        announced = qMax(announced, part.totalRows);
        if (asked.contains(part.commandOptions) || parts > kSpareParts + qMax(announced, rows)) {
            m_go.failWith(QStringLiteral("EmptyPart"));
            break;
        }
        asked.insert(part.commandOptions);
        m_go.Options = part.commandOptions;
    }
    m_go.ReportProgress(2, 1, QStringLiteral("DoCountFiles"));
    // The files step belongs to the download: a batch that fails takes the set's rows back with it, so a
    // failed download leaves every local table as it was. A download the user told to skip the files is
    // not a failure: the files not fetched stay marked missing.
    if (m_go.Success && !filesTables.isEmpty() && !fetchTableFiles(filesTables, flags))
        m_go.Success = false;
    if (!m_go.Success || (flags & TFServerGo::FilesOnly)) {
        // A failure takes everything back. When only the files were wanted, the rows have told which, and the
        // local ones stay as they were (those of a set kept checked out among them, with their files waiting
        // for upload).
        download.undo();
        return m_go.Success;
    }
    if (!download.release() || !update->commit()) {
        update->rollback();
        return m_go.failed();
    }
    return true;
}

bool TableSetTransfer::fetchTableFiles(const QStringList &tables, quint8 flags)
{
    qint64 missing = 0;
    if (!checkTableFiles(tables, &missing))
        return false;
    m_go.ReportProgress(2, missing, QStringLiteral("DoTransferFile"));
    m_go.armFileAbort(true);
    return downloadTableFiles(tables, flags);
}

// The files step runs in the download's savepoint: its statements go into the update transaction uncommitted
// and read what the download wrote there.
bool TableSetTransfer::checkTableFiles(const QStringList &tables, qint64 *missing)
{
    TDMMain *dm = m_go.dataModule();
    FbTransaction *update = dm->FIBTransactionUpDate;
    for (const QString &table : tables) {
        if (!onUpdate(dm, QStringLiteral("UPDATE %1 SET upload_ok = 0").arg(table)))
            return m_go.failed();
        if (!m_go.FileReSend) {
            QList<FileRow> rows;
            if (!readFileRows(dm, table, QString(), &rows, update))
                return m_go.failed();
            QList<qint64> present;
            for (const FileRow &r : std::as_const(rows))
                if (namesStoreFile(r.uploadTime, r.fileName) &&
                    QFileInfo::exists(m_go.localFilePath(r.uploadTime, r.fileName)))
                    present << r.id;
            if (!setUploadOk(dm, table, present, 1, false))
                return m_go.failed();
            // A file whose upload time changed on the server is fetched again.
            if (!onUpdate(dm,
                          QStringLiteral("UPDATE %1 SET upload_ok = 0 WHERE EXISTS ( SELECT files_cache.id FROM "
                                         "files_cache WHERE %1.id = files_cache.id AND files_cache.table_name = "
                                         ":TABLE_NAME AND %1.upload_time <> files_cache.upload_time )")
                              .arg(table),
                          {{QStringLiteral("TABLE_NAME"), table}}))
                return m_go.failed();
        }
        QList<FileRow> absent;
        if (!readFileRows(dm, table, QStringLiteral("upload_ok = 0"), &absent, update))
            return m_go.failed();
        *missing += absent.size();
    }
    return true;
}

bool TableSetTransfer::downloadTableFiles(const QStringList &tables, quint8 flags)
{
    TDMMain *dm = m_go.dataModule();
    qint64 bytes = 0;
    for (const QString &table : tables) {
        QList<FileRow> rows;
        if (!readFileRows(dm, table, QStringLiteral("upload_ok = 0"), &rows, dm->FIBTransactionUpDate))
            return m_go.failed();
        m_go.ClearParams();
        qint64 batch = 0;
        int n = 1;
        for (int i = 0; i < rows.size() && !m_go.fileAbortWanted(); ++i) {
            const FileRow &r = rows.at(i);
            // A row that names no file of the store is never asked for.
            if (namesStoreFile(r.uploadTime, r.fileName)) {
                m_go.AddParam(QStringLiteral("file") + QString::number(n),
                              BackslashToSlash(FileStoreFolder(r.uploadTime) + QLatin1Char('/') + r.fileName));
                batch += qMax<qint64>(0, r.fileSize);
                bytes += qMax<qint64>(0, r.fileSize);
                ++n;
            }
            m_go.ReportProgress(8, bytes);
            // Files of no recorded size go with the batch too, so that none is left behind.
            if (n > 1 && (batch >= qint64(m_go.MaxFileSize) * 1024 || i == rows.size() - 1)) {
                m_go.SetExtractFolder(m_go.shopFolder());
                if (!m_go.RunCommand(QStringLiteral("DOWNLOAD_FILES"), flags | TFServerGo::RepeatOnNoAnswer))
                    return false;
                batch = 0;
                m_go.ClearParams();
                n = 1;
            }
        }
        if (m_go.fileAbortWanted())
            break;
        // Present only when the file really is in the store now; the server leaves out what it lacks.
        if (!markPresentFiles(table))
            return m_go.failed();
    }
    return true;
}

bool TableSetTransfer::markPresentFiles(const QString &table)
{
    TDMMain *dm = m_go.dataModule();
    QList<FileRow> rows;
    if (!readFileRows(dm, table, QStringLiteral("upload_ok = 0"), &rows, dm->FIBTransactionUpDate))
        return false;
    QList<qint64> present;
    for (const FileRow &r : std::as_const(rows))
        if (namesStoreFile(r.uploadTime, r.fileName) && QFileInfo::exists(m_go.localFilePath(r.uploadTime, r.fileName)))
            present << r.id;
    return setUploadOk(dm, table, present, 1, false);
}

bool TableSetTransfer::PutTables(const QString &putName, quint8 flags)
{
    m_go.ServerCopyIncomplete = false;
    bool partly = false;
    if (sendSet(putName, flags, &partly))
        return true;
    // The local rows stay as they are; the user is told that the server's copy is not to be trusted.
    if (partly) {
        m_go.ServerCopyIncomplete = true;
        m_go.box(QStringLiteral("IncompleteUpload"), {}, ModalLayer::MbOk | ModalLayer::MbIconWarning);
    }
    return false;
}

bool TableSetTransfer::sendSet(const QString &putName, quint8 flags, bool *partly)
{
    TDMMain *dm = m_go.dataModule();
    m_go.SelectScript(kTableScript);
    m_go.ReportProgress(2, 1, QStringLiteral("DoIdentificate"));
    m_go.Options = QStringLiteral("for_command=") + UrlEncode(putName);
    if (!m_go.RunCommand(QStringLiteral("WANT_PUT_TABLES"), flags | TFServerGo::RepeatOnNoAnswer))
        return false;
    if (!m_go.loadAnswer())
        return false;
    struct Pair
    {
        QString local;
        QString server;
        int rows = 0;
    };
    QList<Pair> pairs;
    const QDomElement list = m_go.XMLData.documentElement()
                                 .firstChildElement(QStringLiteral("SYSTEM"))
                                 .firstChildElement(QStringLiteral("TABLES"));
    for (QDomElement e = list.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        pairs.append({e.attribute(QStringLiteral("LocalTable")), e.attribute(QStringLiteral("ServerTable")), 0});
    // Every table is checked before anything is cleared on the server.
    qint64 total = 0;
    for (Pair &p : pairs) {
        if (!dm || !TableAnswer::isLocalTable(dm->FIBDatabase, p.local))
            return m_go.failWith(QStringLiteral("UnknownTable"), {p.local});
        p.rows = m_go.CountRows(p.local);
        total += p.rows;
    }
    m_go.ReportProgress(2, total, QStringLiteral("DoTransferData"));

    QList<int> counts;
    for (const Pair &p : std::as_const(pairs))
        counts << p.rows;
    const QList<UploadDocument> documents = PlanUploadDocuments(counts, m_go.perDocument());
    for (int d = 0; d < documents.size(); ++d) {
        m_go.BeginXml();
        for (const UploadStep &step : documents.at(d)) {
            const Pair &p = pairs.at(step.table);
            if (step.kind == UploadStep::Clear)
                m_go.AddCommand(QStringLiteral("Clear"), p.server);
            else
                m_go.AddTableRows(QStringLiteral("Insert"), p.local, p.server, step.from, step.to);
        }
        m_go.EndXml();
        // A server that keeps the documents of one upload applies them together when the last one arrives.
        m_go.Options = QStringLiteral("for_command=") + UrlEncode(putName) + UploadPartOptions(d, documents.size());
        if (!m_go.RunCommand(QStringLiteral("PUT_TABLES"), flags & ~TFServerGo::RepeatOnNoAnswer))
            return false;
        // From here until the dependent data is through, the server holds only part of the set: also when
        // it answered something else than it should, which may have followed taking the document.
        *partly = true;
        if (!m_go.answeredQueryExecute())
            return false;
    }

    m_go.ReportProgress(2, pairs.size(), QStringLiteral("DoCountFiles"));
    QList<PendingFile> pending;
    QString absent;
    for (const Pair &p : std::as_const(pairs)) {
        m_go.ReportProgress(3);
        if (!isFilesTable(p.server))
            continue;
        QList<FileRow> rows;
        const QString condition =
            m_go.FileReSend ? QStringLiteral("base_id IS NULL") : QStringLiteral("base_id IS NULL AND upload_ok = 2");
        if (!readFileRows(dm, p.local, condition, &rows))
            return m_go.failed();
        if (!rows.isEmpty())
            m_go.ReportProgress(4, rows.size());
        for (const FileRow &r : std::as_const(rows)) {
            m_go.ReportProgress(5);
            const QString path = m_go.localFilePath(r.uploadTime, r.fileName);
            const QFileInfo info(path);
            // A file that is gone from the store cannot be sent; its row keeps waiting for it.
            if (!namesStoreFile(r.uploadTime, r.fileName) || !info.isFile()) {
                if (absent.isEmpty())
                    absent = QDir::toNativeSeparators(path);
                continue;
            }
            pending.append({path, p.local, r.id, info.size()});
        }
    }
    if (!absent.isEmpty())
        m_go.box(QStringLiteral("FileNotFound"), {absent}, ModalLayer::MbOk | ModalLayer::MbIconWarning);
    if (!pending.isEmpty()) {
        m_go.ReportProgress(2, pending.size(), QStringLiteral("DoTransferFile"));
        const bool filesSent =
            RowTransfer(m_go).sendFileBatches(putName, pending, flags, [dm](const QList<PendingFile> &batch) {
                // The files of one batch are marked present together.
                QMap<QString, QList<qint64>> byTable;
                for (const PendingFile &f : batch)
                    byTable[f.table] << f.id;
                for (auto it = byTable.begin(); it != byTable.end(); ++it)
                    if (!setUploadOk(dm, it.key(), it.value(), 1))
                        return false;
                return true;
            });
        if (!filesSent)
            return false;
    }

    m_go.ReportProgress(2, 1, QStringLiteral("DoDependent"));
    m_go.BeginXml();
    for (const Pair &p : std::as_const(pairs)) {
        // Each table's own generator goes with it; a table without a local generator sends none.
        const QString generator = QStringLiteral("GEN_") + p.local + QStringLiteral("_id");
        if (TableAnswer::isIdentifier(generator) && dm->FIBDatabase->hasGenerator(generator)) {
            const qint64 value = dm->FIBDatabase->genId(generator, 0);
            if (value < 0) {
                m_go.m_body->BeginXml();
                return m_go.failed();
            }
            m_go.AddCommand(QStringLiteral("Generator"), p.server)
                ->setAttribute(QStringLiteral("GenValue"), QString::number(value));
        }
        m_go.AddCommand(QStringLiteral("ClearDependent"), p.server);
    }
    m_go.EndXml();
    m_go.Options = QStringLiteral("for_command=") + UrlEncode(putName);
    if (!m_go.RunCommand(QStringLiteral("PUT_TABLES"), flags | TFServerGo::RepeatOnNoAnswer) ||
        !m_go.answeredQueryExecute())
        return false;
    *partly = false;

    m_go.ReportProgress(2, 1, QStringLiteral("DoUnlock"));
    m_go.BeginXml();
    if (flags & TFServerGo::ReleaseLocks)
        for (const Pair &p : std::as_const(pairs))
            m_go.AddCommand(QStringLiteral("Unlock"), p.server);
    m_go.EndXml();
    m_go.Options = QStringLiteral("for_command=") + UrlEncode(putName);
    return m_go.RunCommand(QStringLiteral("PUT_TABLES"), flags | TFServerGo::RepeatOnNoAnswer) &&
           m_go.answeredQueryExecute();
}

bool TableSetTransfer::LoadServerTable(const QString &command, quint8 flags)
{
    const QStringList kept = m_go.ParamList;
    qint64 total = 10;
    qint64 next = 1;
    m_go.ReportProgress(2, 10, QStringLiteral("DoTransferData"));
    m_go.Success = true;
    while (next <= total) {
        m_go.ParamList = kept;
        m_go.Options = QStringLiteral("start=") + QString::number(next);
        if (!m_go.RunCommand(command, flags))
            return false;
        if (!m_go.loadAnswer())
            return false;
        const QDomElement table = m_go.XMLData.documentElement().firstChildElement(QStringLiteral("TABLE"));
        bool ok = false;
        total = table.attribute(QStringLiteral("RowsCount")).toLongLong(&ok);
        if (!ok)
            total = 0;
        if (m_go.m_taskPos <= 0)
            m_go.ReportProgress(2, total, QStringLiteral("DoTransferData"));
        const int rows = childElementCount(table);
        next += rows;
        if (!table.isNull() && !m_go.StoreTableNode(table)) {
            m_go.Success = false;
            return false;
        }
        // A page without rows while more are announced would be asked for forever.
        if (rows == 0 && next <= total)
            return m_go.failWith(QStringLiteral("EmptyPart"));
    }
    return m_go.Success;
}
