#pragma once

#include "exchange/AnswerStream.h"
#include "exchange/ExtractRule.h"
#include "shell/LanguageSet.h"

#include <QDomDocument>
#include <QElapsedTimer>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace Ui {
class TFServerGo;
}
class BusyFlag;
class FbDataSet;
class ShopSettings;
class TDMMain;
class TFLogView;
class XmlBody;
class XmlElement;

// The exchange gateway: the one way windows send commands to the shop's server scripts. A window begins
// a transfer (the gateway shows its progress and disables the window), selects a script, fills the request
// buffers, runs commands, reads Success, AnswerText and XMLData, and ends the transfer. Only its stop
// controls answer the user meanwhile. Server failures never throw: each command's outcome is Success plus
// the message box the gateway showed; composite operations stop at their first failed command.
class TFServerGo : public QWidget
{
    Q_OBJECT
public:
    // The flags byte of RunCommand and of every composite operation.
    enum Flag : quint8 {
        RepeatOnNoAnswer = 1, // ask whether to send again when no answer came
        ReadOnlyIfBusy = 2,   // a set that someone else edits may be opened read-only
        ReleaseLocks = 4,     // release the locks at the end of a set upload
        FilesOnly = 8,        // a set download that brings the set's files and leaves its local rows as they are
    };

    explicit TFServerGo(TFLogView *logView = nullptr, const LanguageContext &language = LanguageContext(),
                        QWidget *parent = nullptr);
    ~TFServerGo() override;

    // What the main window wires in: the request log (which sends the requests), the shop's settings
    // (Shop.ini and the shop folder), its busy flag and the data module (the global one when none is set).
    void setLogView(TFLogView *logView);
    TFLogView *logView() const;
    void setShopSettings(ShopSettings *settings) { m_settings = settings; }
    ShopSettings *shopSettings() const { return m_settings; }
    void setBusyFlag(BusyFlag *busy) { m_busy = busy; }
    void setDataModule(TDMMain *dataModule) { m_dataModule = dataModule; }
    TDMMain *dataModule() const;
    // Shows the request log (the main window's log action); by default the log window itself is shown.
    std::function<void()> showRequestLog;
    // How long one request waits before the hard stop is offered (30 seconds).
    void setHardStopSeconds(int seconds);
    // The controls that take input while the main window is busy: the main window's input filter lets
    // events for these through.
    bool isStopControl(const QObject *object) const;

    // The outcome of the last command.
    bool Success = false;
    QString AnswerText;
    int ServerUserId = 0;
    // After a failed PutTables: the server had taken part of the set, so it may hold an incomplete copy.
    bool ServerCopyIncomplete = false;
    // Shop.ini [DataTransfer], read by every SelectScript.
    int MaxPostInstr = 1000;
    int MaxGetInstr = 3000;
    int MaxFileSize = 500; // kilobytes
    bool FileReSend = false;
    // Answers are loaded here; it is emptied when the gateway closes, so read it before EndTransfer.
    QDomDocument XMLData;
    QStringList LangMessages;

    // The request buffers of the next command, emptied by every RunCommand (the script stays selected).
    QString ScriptPath;
    QString Options;
    QString DataFile;
    QString ExtractFolder;
    // What a "ZIP_FILE" answer may write below ExtractFolder (ExtractRule); the file store unless stated.
    QStringList ExtractNames = ExtractRule::fileStore();
    QByteArray XmlText;
    QStringList ParamList;
    QStringList FileList;
    // The answer's text is read as a stream (answerText()) rather than put whole into AnswerText, which gets
    // only its beginning: for answers that can be large.
    bool StreamAnswer = false;

    QWidget *CallingForm() const { return m_callingForm; }
    bool transferRunning() const { return m_running || isVisible(); }
    // The user pressed the file download's stop button in this transfer: the files after it were left.
    bool fileAbortWanted() const;

    // False (after "ServerBusy") while another transfer runs; the refused caller must not end it.
    bool BeginTransfer(QWidget *form);
    void EndTransfer(QWidget *form);
    void SelectScript(const QString &script);
    void ClearParams();
    // The value goes UTF-8 and form-URL-encoded; the name as it is.
    void AddParam(const QString &name, const QString &value);
    void AddParams(const QStringList &lines);
    void SetDataFile(const QString &path);
    // A "ZIP_FILE" answer is unpacked into the folder, and only the names allowed (ExtractRule) are taken.
    void SetExtractFolder(const QString &folder, const QStringList &allowed = ExtractRule::fileStore());

    // The XML body of the next command. A body that cannot be built (a table the local schema lacks, a
    // character outside the code page) shows its message once, and the next RunCommand sends nothing.
    XmlElement *BeginXml();
    XmlElement *RootNode() const;
    // A COMMAND element with Name and TableName; the caller adds what else it carries.
    XmlElement *AddCommand(const QString &name, const QString &serverTable);
    bool AddTableRows(const QString &command, const QString &localTable, const QString &serverTable, int from, int to);
    QByteArray EndXml();

    // Sends one command with the buffers; returns Success.
    bool RunCommand(const QString &command, quint8 flags);
    // The text of the last answer, when StreamAnswer was set for it: read it with an AnswerStream.
    AnswerSource answerText() const;
    // Rows of a local table or view, with the caller's own condition; 0 for a table the schema lacks or a
    // count that fails.
    int CountRows(const QString &table, const QString &condition = QString());
    // Kinds: 0 start, 1 end, 2 stage (number of steps, stage key), 3 next step, 4 inner maximum (number),
    // 5 next inner step, 6 server wait, 7 one row done, 8 one file done (bytes so far in the stage).
    void ReportProgress(int kind, qint64 number = 0, const QString &stageKey = QString());
    // Writes one TABLE element of an answer into its local table; its message is shown on failure.
    bool StoreTableNode(const QDomElement &table);

    // Table sets on "sc_table.php".
    bool GetTables(QWidget *form, const QString &getName, const QString &putName, quint8 flags);
    bool PutTables(const QString &putName, quint8 flags);
    // Repeats a command of the selected script page by page ("start=" n) and stores each page.
    bool LoadServerTable(const QString &command, quint8 flags);

    // Row uploads of working copies through their upload views, locks and file batches.
    bool PutUpdatedRows(const QString &operation, const QString &view, const QString &serverTable, quint8 flags);
    bool PutInsertedRows(const QString &operation, const QString &view, const QString &serverTable, quint8 flags);
    bool PutDeletedRows(const QString &operation, const QString &view, const QString &serverTable, quint8 flags);
    bool LockTables(const QString &operation, quint8 flags);
    bool UnlockTables(const QString &operation, quint8 flags);
    bool UploadFolderFiles(const QString &operation, quint8 flags);
    bool DownloadTableFiles(FbDataSet *dataSet, quint8 flags);

    // A new password of this user's own, given in a set still to be sent: when the server, having taken
    // that set, refuses the old password, the command goes again with the new one, which the connection
    // settings then keep. An empty text forgets it.
    void setNextPassword(const QString &password) { m_nextPassword = password; }

    // The clock's text: hours (not limited to a day), minutes and seconds, "h:mm:ss".
    static QString ElapsedText(qint64 seconds);
    // Time spent waiting for the server's answers since the counter was last reset, for measurements.
    qint64 serverWaitMs() const { return m_serverWaitMs; }
    void resetServerWait() { m_serverWaitMs = 0; }

protected:
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // The transfers of table sets, rows, locks and files run on the gateway's command core.
    friend class TableSetTransfer;
    friend class RowTransfer;

    void TClockTimer();
    void BTerminateClick();
    void BFileLoadAbortClick();
    void AITransferClick();
    void openRequestLog();
    void processMessages();
    void processMessagesSoon();
    void setWork(const QString &key);
    bool refreshDue();
    void clearBuffers();
    bool tryNextPassword();
    void settleNextPassword(bool taken);
    int box(const QString &key, const QVariantList &args, int style);
    void showLongWait();
    // Loads AnswerText into XMLData; an answer that is not XML is shown as an unknown answer.
    bool loadAnswer();
    // A document that only changes the server's tables is answered "QUERY_EXECUTE"; anything else is shown
    // as an unknown answer and fails.
    bool answeredQueryExecute();
    void showUnknownAnswer();
    bool failWith(const QString &key, const QVariantList &args = {});
    // Success false without a box: the database layer has reported its error already.
    bool failed();
    QString shopFolder() const;
    QString localFilePath(const QDateTime &uploadTime, const QString &fileName) const;
    int perDocument() const;
    // A file download shows its own stop button (or keeps it hidden) in place of the other stop controls.
    void armFileAbort(bool shown);

    std::unique_ptr<Ui::TFServerGo> ui;
    std::unique_ptr<XmlBody> m_body;
    QPointer<TFLogView> m_logView;
    ShopSettings *m_settings = nullptr;
    BusyFlag *m_busy = nullptr;
    TDMMain *m_dataModule = nullptr;
    QPointer<QWidget> m_callingForm;
    bool m_running = false;
    bool m_bodyFailed = false;
    QString m_nextPassword;
    std::optional<QString> m_passwordBefore; // while a command goes again with the next password
    bool m_cursorSet = false;
    bool m_animating = false;
    double WaitLevel = 0;
    // The bars' positions, counted past their maximum as the statistics need them.
    qint64 m_taskPos = 0;
    qint64 m_taskMax = 1;
    qint64 m_innerPos = 0;
    qint64 m_innerMax = 100;
    // Rows and files come faster than anyone can read: the bars and texts they change are redrawn at most
    // ten times a second, and always when a bar is full.
    QElapsedTimer m_refreshClock;
    QElapsedTimer m_messagesClock;
    QString m_workKey;
    QElapsedTimer m_transferClock;
    QElapsedTimer m_stageClock;
    QTimer TClock;
    qint64 m_serverWaitMs = 0;
    int m_hardStopSeconds = 30;
};

// The one exchange gateway of the program.
extern TFServerGo *FServerGo;
