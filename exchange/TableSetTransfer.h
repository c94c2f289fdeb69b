#pragma once

#include <QString>
#include <QStringList>

class QWidget;
class TFServerGo;

// The table-set transfers of the gateway on "sc_table.php": the download of a set with its files, the upload
// of a set in documents of at most MaxPostInstr rows, and a server table read page by page. Callers use
// them through the gateway (FServerGo->GetTables and so on), inside its transfer.
class TableSetTransfer
{
public:
    explicit TableSetTransfer(TFServerGo &gateway);

    bool GetTables(QWidget *form, const QString &getName, const QString &putName, quint8 flags);
    bool PutTables(const QString &putName, quint8 flags);
    bool LoadServerTable(const QString &command, quint8 flags);

private:
    // The upload itself; partly is true while the server holds only part of the set.
    bool sendSet(const QString &putName, quint8 flags, bool *partly);
    // The set's missing files, fetched inside the download.
    bool fetchTableFiles(const QStringList &tables, quint8 flags);
    bool checkTableFiles(const QStringList &tables, qint64 *missing);
    bool downloadTableFiles(const QStringList &tables, quint8 flags);
    bool markPresentFiles(const QString &table);

    TFServerGo &m_go;
};
