#pragma once

#include "exchange/ConnectParams.h"
#include "exchange/NoticeProfile.h"
#include "exchange/TalkRequester.h"
#include "shell/TFToolWindow.h"

#include <QList>
#include <QPair>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class ConnectParams;
class DataSource;
class FbDataSet;
class FbQuery;
class FbTransaction;
class NoticeBalloon;
class QDomElement;
class QTreeWidgetItem;
class RequestLog;
class SoundPlayer;
class TableAnswer;

namespace Ui {
class TFSystemTalk;
}

// The side window that keeps every administrator aware of the others: the shop's staff users and who is
// online, the table sets each one holds locked, a chat between them and notices of the server's events. It
// polls "sc_systalk.php" on timers through requests of its own, never through the gateway, so a poll and a
// gateway transfer go on side by side. It reads and writes its tables in transactions of its own. The users
// and their locks are polled while it shows; the chat and the notices from its first show until the shop
// changes or the program ends (stopPolls), so nothing said while it was closed is lost.
class TFSystemTalk : public TFToolWindow
{
    Q_OBJECT
public:
    explicit TFSystemTalk(QWidget *parent = nullptr);
    ~TFSystemTalk() override;

    // What the start-up wires in: the connection settings every request reads and the request log.
    void setConnectParams(ConnectParams *params) { m_talk.setConnectParams(params); }
    void setRequestLog(RequestLog *log) { m_talk.setLog(log); }
    TalkRequester &requester() { return m_talk; }

    // The [SystemTalk] settings of Shop.ini, read at every show.
    int UserTimeOnline = 10;
    int TimeUserTable = 60;
    int TimeUserChat = 45;
    int TimeNotice = 90;

    QTimer TGetUserTable;
    QTimer TGetUserChat;
    QTimer TGetNotice;
    QTimer TimerMessage;
    QTimer TPostUserChat;
    QTimer TNoticeTimeout;

    FbDataSet *FDSTables;
    // The data of the last answer (empty unless the answer carried data).
    QString ReturnValue;
    QList<TNoticeRules> NoticeRules;

    // Runs one request of the talk and calls then once it is over, with ReturnValue set.
    void TalkRequest(const QString &scriptPath, const QString &command, const QString &options,
                     std::function<void()> then);
    // Stores one table dump of a common-data answer, within the dump's transaction; a table other than the
    // talk's three is passed over.
    bool XML2Table(TableAnswer &store, const QDomElement &element);

    void AUpdateUserTablesExecute();
    void AGetUserTablesExecute(std::function<void()> then);
    void AGetUserChatExecute(std::function<void()> then);
    void AGetNoticeExecute(std::function<void()> then);
    void ANoticeLoadExecute();
    void ANoticeSaveExecute();
    void ANoticeStopExecute();
    void ANoticeGoExecute();

    // Stops every poll and drops a request in flight: the shop changes or the program ends. The next show
    // starts them afresh.
    void stopPolls();

    void TVUserChange(QTreeWidgetItem *node);
    void DBTablesDblClick();
    void BChatSendClick();

    int ownUserId() const { return m_ownUserId; }
    bool busy() const { return m_busy; }
    // The chat and notice polls run (also while the window is closed).
    bool polling() const { return m_polling; }
    // The server refused the login of the connection settings, which have not changed since: nothing is sent.
    bool loginRefused() const { return m_refusedWith.has_value(); }
    QString chatStartTime() const { return m_chatStartTime; }
    int announcementsWaiting() const { return int(m_announcements.size()); }
    int noticesWaiting() const { return int(m_noticeQueue.size()); }
    NoticeBalloon *balloon() const { return m_balloon; }
    SoundPlayer *sound() const { return m_sound; }
    // The file the notice profile is kept in, in the shop folder.
    QString noticeFile() const;

signals:
    // A request of the window is over and its answer handled (the command it sent).
    void answered(const QString &command);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void FormClose() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A poll of one timer: retried a second later while another request of the window runs; otherwise the
    // busy flag is held until it is over and the timer starts again with its period.
    void runPoll(QTimer &timer, const std::function<int()> &periodMs,
                 void (TFSystemTalk::*poll)(std::function<void()>));
    // The common-data poll runs while the window shows, the others while the polls run.
    bool pollRuns(const QTimer &timer) const;
    void refuseLogin(const ConnectionTexts &sentWith);
    bool loginStillRefused();
    bool databaseOpen() const;
    void readSettings();
    void optionChanged(const char *key, int value, int *setting, QTimer *timer);
    void showWarnings(const QString &answerTime, const QString &version);
    bool storeDumps(const QDomElement &root);
    void rebuildUsers();
    void resetRecipients();
    void TimerMessageTimer();
    void takeAnnouncements();
    void boxTexts(QString *text, QString *details) const;
    QWidget *boxParent();
    QString refusalText() const;
    void TPostUserChatTimer();
    void postDone();
    void runNextNotice();
    void noticeItemChanged();
    void noticeOptionsFor(int row);
    void BNoticeSoundSelectClick();
    void restoreBoxes();
    void saveBoxes();
    QAction *stripAction(const QString &name) const;

    std::unique_ptr<Ui::TFSystemTalk> ui;
    TalkRequester m_talk;
    FbTransaction *m_read;
    FbTransaction *m_update;
    FbQuery *QSelectTalk;
    DataSource *DSTables;
    NoticeBalloon *m_balloon;
    SoundPlayer *m_sound;
    QList<QIcon> m_userImages;

    bool m_open = false;
    bool m_polling = false;
    bool m_busy = false;
    bool m_filling = false;
    bool m_loadingOptions = false;
    bool m_refreshSoon = false;
    bool m_announcing = false;
    int m_ownUserId = 0;
    qint64 m_selectedUserId = 0;
    QStringList m_expandedGroups;
    QString m_chatStartTime;
    QList<QPair<QString, QString>> m_announcements; // sender's login, text
    // The messages of the box that shows now, as it shows them, and how many older ones it no longer holds.
    QStringList m_boxMessages;
    int m_boxDropped = 0;
    QString m_inFlight;
    std::optional<ConnectionTexts> m_refusedWith;
    int m_optionsItem = -1;
    int m_currentNotice = -1;
    QList<int> m_noticeQueue;
};

// The one system talk window, created at start-up.
extern TFSystemTalk *FSystemTalk;
