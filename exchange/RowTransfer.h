#pragma once

#include "exchange/TransferFiles.h"

#include <QList>
#include <QString>

#include <functional>

class FbDataSet;
class TFServerGo;

// The row uploads of working copies through their upload views, the locks of an operation and the file
// batches of the gateway. Callers use them through the gateway (FServerGo->PutUpdatedRows and so on).
class RowTransfer
{
public:
    enum Kind { Updated, Inserted, Deleted };

    explicit RowTransfer(TFServerGo &gateway);

    bool PutRows(Kind kind, const QString &operation, const QString &view, const QString &serverTable, quint8 flags);
    bool LockTables(const QString &operation, quint8 flags);
    bool UnlockTables(const QString &operation, quint8 flags);
    bool UploadFolderFiles(const QString &operation, quint8 flags);
    bool DownloadTableFiles(FbDataSet *dataSet, quint8 flags);
    // Sends the files in batches of about MaxFileSize kilobytes; after each accepted batch calls sent.
    bool sendFileBatches(const QString &operation, QList<TransferFiles::PendingFile> files, quint8 flags,
                         const std::function<bool(const QList<TransferFiles::PendingFile> &)> &sent);

private:
    TFServerGo &m_go;
};
