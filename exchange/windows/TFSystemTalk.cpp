/*
 * Polls one server script for users and their locks, chat messages and event notices, and shows
 * what arrives. Each single-shot poll timer goes through runPoll, where m_busy admits one request
 * at a time; the poll's callback gives it back and starts the timer again. TalkRequest leaves the
 * answer in ReturnValue before that callback runs. User data goes through local tables into the
 * tree, messages wait in m_announcements for a box, and notices wait in m_noticeQueue for a
 * balloon and sound. Closing the window ends only the user poll, while stopPolls ends all.
 */
#include "exchange/windows/TFSystemTalk.h"

#include "exchange/SystemTalkRules.h"
#include "exchange/TFServerGo.h"
#include "exchange/TableAnswer.h"
#include "platform/db/FbDatabase.h"
#include "platform/db/FbDataSet.h"
#include "platform/db/FbQuery.h"
#include "platform/db/FbTransaction.h"
#include "platform/os/IniFile.h"
#include "platform/os/SoundPlayer.h"
#include "platform/ui/DataSource.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBGridColumn.h"
#include "platform/ui/LayoutStore.h"
#include "platform/ui/ModalLayer.h"
#include "platform/ui/NoticeBalloon.h"
#include "platform/ui/WrappingListDelegate.h"
#include "shell/FormDataSets.h"
#include "shell/LanguageSet.h"
#include "shell/MainServices.h"
#include "shell/ProgramIcons.h"
#include "shell/ProgramPaths.h"
#include "shell/ShopList.h"
#include "shell/ShopSettings.h"
#include "shell/TDMMain.h"
#include "shell/TextRoutines.h"
#include "shell/TreeRoutines.h"
#include "shell/WindowRegistry.h"
#include "ui_TFSystemTalk.h"

#include "Version.h"

#include <QAction>
#include <QApplication>
#include <QDomDocument>
#include <QFileDialog>
#include <QHash>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QShowEvent>

TFSystemTalk *FSystemTalk = nullptr;

namespace {

const QString kScript = QStringLiteral("/system/core/sc_systalk.php");
const QString kSection = QStringLiteral("SystemTalk");
// The period the common-data timer takes when the lists should be refreshed soon.
constexpr int kRefreshSoonMs = 1234;
// The wait before another try when a poll cannot run now; a message just sent also brings the next
// chat poll this near.
constexpr int kRetryMs = 1000;
constexpr int kNoticePauseMs = 5000;
constexpr int kBalloonMs = 30000;
// A chat box shows its newest messages; the rest are in its details, up to a bound.
constexpr int kBoxMessagesShown = 5;
// Counted in QString units and without the blank lines between messages.
constexpr qsizetype kBoxTextLength = 1200;
constexpr int kBoxMessagesKept = 500;
// Named because FormClose compares it with m_inFlight to tell a user poll from the other requests.
const QString kCommonData = QStringLiteral("GET_COMMON_DATA");

// The values are positions in m_userImages and also the endings of the icon names, "SysUser0" to
// "SysUser4". They must stay consecutive from zero, as the constructor loads the icons in a loop
// from the first to the last.
enum UserImage { GroupImage = 0, OfflineImage = 1, OnlineImage = 2, OwnImage = 3, AllUsersImage = 4 };

// The action toggles the window: closed when it shows, shown otherwise.
[[maybe_unused]] const bool registered = WindowRegistry::add(QStringLiteral("ASystemTalk"), [] {
    // The window is built at the first toggle and then kept; closing it only hides it from the
    // user while its chat and notice polls go on.
    if (!FSystemTalk)
        FSystemTalk = new TFSystemTalk;
    if (FSystemTalk->isVisible())
        FSystemTalk->close();
    else
        WindowRegistry::showToolWindow(FSystemTalk);
});

QString shortVersion()
{
    // Three parts joined by dots, so 4, 2 and 7 would give "4.2.7"; showWarnings derives the
    // expected server version from this text.
    return QStringLiteral("%1.%2.%3").arg(kshop_version::major).arg(kshop_version::minor).arg(kshop_version::release);
}

// Reads a whole number of at least 1 from the shop's settings. Text such as "abc", "0" or "-5"
// gives the default, which keeps a poll timer from ever getting a period of zero.
int readSetting(const char *key, int defaultValue)
{
    MainServices *main = MainServices::instance();
    if (!main)
        return defaultValue;
    bool ok = false;
    const int v = main->settings()
                      .ReadShopIni(kSection, QString::fromLatin1(key), QString::number(defaultValue))
                      .trimmed()
                      .toInt(&ok);
    return ok && v >= 1 ? v : defaultValue;
}

} // namespace

TFSystemTalk::TFSystemTalk(QWidget *parent) : TFToolWindow(parent), ui(std::make_unique<Ui::TFSystemTalk>())
{
    ui->setupUi(this);
    setIconName(QStringLiteral("ASystemTalk"));

    // Its own transactions on the shared connection: its polls never touch those of other windows.
    m_read = new FbTransaction(DMMain->FIBDatabase, FbTransaction::ReadCommitted, this);
    m_read->setObjectName(QStringLiteral("FIBTransactionTalk"));
    m_update = new FbTransaction(DMMain->FIBDatabase, FbTransaction::RepeatableRead, this);
    m_update->setObjectName(QStringLiteral("FIBTransactionTalkUpDate"));
    QSelectTalk = new FbQuery(DMMain->FIBDatabase, this);
    QSelectTalk->setObjectName(QStringLiteral("QSelectTalk"));
    QSelectTalk->setTransaction(m_read);
    // One line per operation, however many tables it holds. OPER_COMM has no column in the grid;
    // DBTablesDblClick uses it to find the window that belongs to the operation.
    FDSTables = NewDataSet(this, "FDSTables",
                           {.select = "SELECT OPER_NAME, FROM_TIME, OPER_COMM FROM SYS_TABLE WHERE USER_ID = :USER_ID "
                                      "GROUP BY OPER_NAME, FROM_TIME, OPER_COMM ORDER BY OPER_NAME, FROM_TIME"});
    FDSTables->setTransaction(m_read);
    FDSTables->setUpdateTransaction(m_update);
    DSTables = NewDataSource(this, "DSTables", FDSTables);

    DBGrid *grid = ui->DBTables;
    grid->setDataSource(DSTables);
    grid->setReadOnly(true);
    grid->addColumn(QStringLiteral("OPER_NAME"), QStringLiteral("OPER_NAME"));
    DBGridColumn *age = grid->addColumn(QStringLiteral("FROM_TIME"), QStringLiteral("FROM_TIME"));
    // The age is worked out whenever the cell's text is asked for, so it follows the clock without
    // a new query.
    age->onGetText = [this](const QVariant &v) {
        return SystemTalkRules::lockAgeText(LangText(LangMessages, QStringLiteral("MinuteAgo")), v.toDateTime(),
                                            QDateTime::currentDateTime());
    };
    grid->setColumnWidth(grid->column(0), 150);
    connect(grid, &DBGrid::doubleClicked, this, &TFSystemTalk::DBTablesDblClick);

    QFont bold = ui->PUserLock->font();
    bold.setBold(true);
    ui->PUserLock->setFont(bold);
    // The icons are appended in the order of the enumeration, so that a UserImage value can serve
    // as the index.
    for (int i = GroupImage; i <= AllUsersImage; ++i)
        m_userImages << ProgramIcons::icon(QStringLiteral("SysUser") + QString::number(i));
    SetTreeImages(ui->TVUser, m_userImages);
    ui->GBWarning->hide();
    ui->GBNoticeOption->hide();
    // The window is narrow and the notice captions long: they take the lines they need.
    WrappingListDelegate::install(ui->CLBNotice);
    ui->SPUsers->setSizes({300, 200});

    m_balloon = new NoticeBalloon(ui->PNotice, ui->LNoticeTitle, ui->LNoticeText, this);
    m_balloon->setIcon(ProgramIcons::icon(QStringLiteral("ASystemTalk")));
    // A click brings the main window forward, since this window may be closed while its notices go
    // on, and then silences the notice.
    connect(m_balloon, &NoticeBalloon::clicked, this, [this] {
        if (MainServices *main = MainServices::instance()) {
            main->mainWidget()->raise();
            main->mainWidget()->activateWindow();
        }
        ANoticeStopExecute();
    });
    m_sound = new SoundPlayer(this);
    // Once the user turns to the program, the balloon and the sound have done their work.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            ANoticeStopExecute();
    });

    // Single shot, because the next period is to begin when the answer has been dealt with. A slow
    // server thus delays the next poll instead of piling requests up.
    for (QTimer *t : {&TGetUserTable, &TGetUserChat, &TGetNotice, &TPostUserChat, &TNoticeTimeout})
        t->setSingleShot(true);
    // This one repeats: it ticks each second until no message is waiting, which lets a box that
    // had to be put off come later.
    TimerMessage.setInterval(1000);
    connect(&TGetUserTable, &QTimer::timeout, this, [this] {
        runPoll(
            TGetUserTable,
            [this] {
                // The flag is taken and cleared in one step, so it shortens a single wait: 1234 ms
                // once, then TimeUserTable seconds again, 60000 ms with the default of 60.
                const bool soon = std::exchange(m_refreshSoon, false);
                return soon ? kRefreshSoonMs : TimeUserTable * 1000;
            },
            &TFSystemTalk::AGetUserTablesExecute);
    });
    connect(&TGetUserChat, &QTimer::timeout, this, [this] {
        // No new messages are fetched while earlier ones still wait to be shown.
        if (!m_announcements.isEmpty()) {
            // The waiting messages are taken over by TimerMessage, so this looks again after a
            // second rather than after a whole period.
            TGetUserChat.start(kRetryMs);
            return;
        }
        runPoll(
            TGetUserChat, [this] { return TimeUserChat * 1000; }, &TFSystemTalk::AGetUserChatExecute);
    });
    connect(&TGetNotice, &QTimer::timeout, this, [this] {
        runPoll(
            TGetNotice, [this] { return TimeNotice * 1000; }, &TFSystemTalk::AGetNoticeExecute);
    });
    connect(&TimerMessage, &QTimer::timeout, this, &TFSystemTalk::TimerMessageTimer);
    connect(&TPostUserChat, &QTimer::timeout, this, &TFSystemTalk::TPostUserChatTimer);
    connect(&TNoticeTimeout, &QTimer::timeout, this, &TFSystemTalk::runNextNotice);

    connect(ui->TVUser, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *node) { TVUserChange(node); });
    connect(ui->BChatSend, &QPushButton::clicked, this, &TFSystemTalk::BChatSendClick);
    ui->MSendText->installEventFilter(this);
    connect(ui->CLBNotice, &QListWidget::itemChanged, this, &TFSystemTalk::noticeItemChanged);
    connect(ui->CLBNotice, &QListWidget::currentRowChanged, this, &TFSystemTalk::noticeOptionsFor);
    // A click on the row that is already current changes no row and sends no currentRowChanged, so
    // the click is handled as well to bring the options up.
    connect(ui->CLBNotice, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { noticeOptionsFor(ui->CLBNotice->row(item)); });
    connect(ui->BNoticeSoundSelect, &QToolButton::clicked, this, &TFSystemTalk::BNoticeSoundSelectClick);
    connect(ui->BNoticeSoundClear, &QToolButton::clicked, this, [this] {
        ui->DBENoticeSound->clear();
        if (m_optionsItem >= 0 && m_optionsItem < NoticeRules.size())
            NoticeRules[m_optionsItem].sound.clear();
    });
    connect(ui->BNoticeSoundPlay, &QToolButton::clicked, this, [this] {
        if (m_optionsItem < 0 || m_optionsItem >= NoticeRules.size())
            return;
        // The test goes the way of a real notice, balloon and pause included, so a queued notice
        // follows it only after the pause.
        m_currentNotice = m_optionsItem;
        ANoticeGoExecute();
    });
    // The online limit has no timer to restart; it takes effect when the tree is next rebuilt.
    connect(ui->EUserTimeOnline, &QSpinBox::valueChanged, this,
            [this](int v) { optionChanged("UserTimeOnline", v, &UserTimeOnline, nullptr); });
    connect(ui->ETimeUserTable, &QSpinBox::valueChanged, this,
            [this](int v) { optionChanged("TimeUserTable", v, &TimeUserTable, &TGetUserTable); });
    connect(ui->ETimeUserChat, &QSpinBox::valueChanged, this,
            [this](int v) { optionChanged("TimeUserChat", v, &TimeUserChat, &TGetUserChat); });
    connect(ui->ETimeNotice, &QSpinBox::valueChanged, this,
            [this](int v) { optionChanged("TimeNotice", v, &TimeNotice, &TGetNotice); });

    LoadLanguageSet(this, LangMessages, MainServices::language());
}

TFSystemTalk::~TFSystemTalk()
{
    // The request's callback captures this window, so the request is ended before the members go.
    m_talk.cancel();
    if (FSystemTalk == this)
        FSystemTalk = nullptr;
}

QString TFSystemTalk::noticeFile() const
{
    MainServices *main = MainServices::instance();
    // Empty without the main services; ANoticeSaveExecute then writes nothing.
    return main ? main->shopFolder() + QStringLiteral("SysNotice.xml") : QString();
}

QAction *TFSystemTalk::stripAction(const QString &name) const
{
    MainServices *main = MainServices::instance();
    // Null for an empty name, missing services or an unknown action, so the callers test the
    // result before they use it.
    return main && !name.isEmpty() ? main->action(name) : nullptr;
}

bool TFSystemTalk::databaseOpen() const
{
    return DMMain && DMMain->FIBDatabase->isConnected();
}

void TFSystemTalk::showEvent(QShowEvent *event)
{
    TFToolWindow::showEvent(event);
    if (event->spontaneous())
        return;
    restoreBoxes();
    ui->MSendText->clear();
    ui->MSendText->setEnabled(true);
    ui->BChatSend->setEnabled(true);
    m_expandedGroups.clear();
    // Clearing the tree can change its current item; m_filling makes TVUserChange ignore that.
    m_filling = true;
    ui->TVUser->clear();
    m_filling = false;
    ui->PUserLock->clear();
    FDSTables->close();
    ui->GBNoticeOption->hide();
    m_optionsItem = -1;
    ui->PCSystemTalk->setCurrentIndex(0);
    // Zero means not known yet; the first user answer with a readable UserID sets it.
    m_ownUserId = 0;
    m_selectedUserId = 0;
    resetRecipients();
    readSettings();
    m_refreshSoon = false;
    ui->TVUser->setFocus();
    // Set before the timer starts, because pollRuns refuses the user poll while m_open is false.
    m_open = true;
    TGetUserTable.start(100);
    // A message still waiting to be sent is dropped, in step with the text field, which was
    // emptied above.
    TPostUserChat.stop();
    // Opened again after a close, the chat goes on from where it was and the notices as they were.
    if (!m_polling) {
        // m_polling is false only at the first show and after stopPolls, so this is the fresh
        // start: old rules, queued notices and the chat position are dropped. The first polls
        // start at 100, 200 and 400 ms, spread out because only one request may run at a time.
        m_filling = true;
        ui->CLBNotice->clear();
        m_filling = false;
        NoticeRules.clear();
        m_noticeQueue.clear();
        m_currentNotice = -1;
        // With an empty time the first chat request names no point to go on from.
        m_chatStartTime.clear();
        m_busy = false;
        m_polling = true;
        TGetUserChat.start(200);
        TGetNotice.start(400);
    }
    if (QAction *a = stripAction(QStringLiteral("ASystemTalk"))) {
        a->setCheckable(true);
        a->setChecked(true);
    }
}

void TFSystemTalk::hideEvent(QHideEvent *event)
{
    TFToolWindow::hideEvent(event);
    // Minimising also hides the window, but spontaneously; the box heights are kept only when the
    // program itself hides it.
    if (!event->spontaneous())
        saveBoxes();
}

void TFSystemTalk::FormClose()
{
    // The ticks and sounds of the notices live in NoticeRules alone until this writes them to the
    // shop's file.
    ANoticeSaveExecute();
    // The users are polled only while the window shows; the chat and the notices go on.
    m_open = false;
    TGetUserTable.stop();
    TPostUserChat.stop();
    m_refreshSoon = false;
    // Only a running user poll is broken off. A chat or notice request under way keeps m_busy and
    // finishes as usual. For the cancelled one m_busy is given back here, or the other two polls
    // might find it taken for good.
    if (m_inFlight == kCommonData && m_talk.busy()) {
        m_talk.cancel();
        m_busy = false;
    }
    if (m_update->isActive())
        m_update->commit();
    if (QAction *a = stripAction(QStringLiteral("ASystemTalk")))
        a->setChecked(false);
}

void TFSystemTalk::stopPolls()
{
    // Nothing of the window runs against the server or the database once the shop is left.
    m_polling = false;
    for (QTimer *t : {&TGetUserTable, &TGetUserChat, &TGetNotice, &TPostUserChat, &TNoticeTimeout})
        t->stop();
    m_talk.cancel();
    m_busy = false;
    m_noticeQueue.clear();
    // A refused login is forgotten with the shop, so the next start tries its login again.
    m_refusedWith.reset();
    ui->GBWarning->hide();
    if (m_update->isActive())
        m_update->commit();
}

void TFSystemTalk::restoreBoxes()
{
    const QString file = LayoutStore::fileName();
    if (file.isEmpty())
        return;
    const IniFile ini(file);
    bool ok[2] = {};
    const int user = ini.readString(objectName(), QStringLiteral("GBUser.Height")).toInt(&ok[0]);
    const int tables = ini.readString(objectName(), QStringLiteral("GBTables.Height")).toInt(&ok[1]);
    // The two heights are used together or not at all. With "250" and an unreadable second value
    // the splitter keeps the sizes set in the constructor.
    if (ok[0] && ok[1] && user > 0 && tables > 0)
        ui->SPUsers->setSizes({user, tables});
}

void TFSystemTalk::saveBoxes()
{
    const QString file = LayoutStore::fileName();
    if (file.isEmpty())
        return;
    try {
        IniFile ini(file);
        // The section is the window's object name and the keys are those restoreBoxes reads; a
        // change here needs the same change there.
        ini.writeString(objectName(), QStringLiteral("GBUser.Height"), QString::number(ui->GBUser->height()));
        ini.writeString(objectName(), QStringLiteral("GBTables.Height"), QString::number(ui->GBTables->height()));
    } catch (const IniWriteError &) {
        // A layout that cannot be kept is only a layout.
    }
}

void TFSystemTalk::readSettings()
{
    // Setting the spin boxes sends valueChanged, which would write the values just read straight
    // back to the settings. The flag makes optionChanged ignore them.
    m_loadingOptions = true;
    UserTimeOnline = readSetting("UserTimeOnline", 10);
    TimeUserTable = readSetting("TimeUserTable", 60);
    TimeUserChat = readSetting("TimeUserChat", 45);
    TimeNotice = readSetting("TimeNotice", 90);
    ui->EUserTimeOnline->setValue(UserTimeOnline);
    ui->ETimeUserTable->setValue(TimeUserTable);
    ui->ETimeUserChat->setValue(TimeUserChat);
    ui->ETimeNotice->setValue(TimeNotice);
    m_loadingOptions = false;
}

void TFSystemTalk::optionChanged(const char *key, int value, int *setting, QTimer *timer)
{
    if (m_loadingOptions || value < 1)
        return;
    *setting = value;
    if (MainServices *main = MainServices::instance()) {
        try {
            main->settings().WriteShopIni(kSection, QString::fromLatin1(key), QString::number(value));
        } catch (const IniWriteError &) {
            // The new period holds for this run.
        }
    }
    // Only a waiting timer starts anew, so a change from 60 to 30 takes effect at once with 30000
    // ms. When a poll is under way its timer is not active, and the new period is read when the
    // poll ends.
    if (timer && timer->isActive())
        timer->start(value * 1000);
}

bool TFSystemTalk::pollRuns(const QTimer &timer) const
{
    // The timer is recognised by its address: the user poll also needs the window to be open, the
    // other polls only m_polling.
    return &timer == &TGetUserTable ? m_open && m_polling : m_polling;
}

// The common frame of the three polls. The period comes as a function, not as a number, because it
// is asked for at the end of the poll, when the user may have changed the setting. The poll must
// call the function it is given on every path; if it did not, m_busy would stay set and all
// polling would stand still.
void TFSystemTalk::runPoll(QTimer &timer, const std::function<int()> &periodMs,
                           void (TFSystemTalk::*poll)(std::function<void()>))
{
    timer.stop();
    if (!pollRuns(timer))
        return;
    // Another request or a closed database is a passing state, so the poll tries again after a
    // second instead of losing its turn for a whole period.
    if (m_busy || !databaseOpen()) {
        timer.start(kRetryMs);
        return;
    }
    // The login the server refused is not sent again until the connection settings change.
    if (loginStillRefused()) {
        // The timer keeps going without a request, so changed connection settings are noticed at
        // the next turn.
        timer.start(periodMs());
        return;
    }
    m_busy = true;
    (this->*poll)([this, &timer, periodMs] {
        m_busy = false;
        // Asked again because the window may have been closed or the polling stopped while the
        // request ran.
        if (pollRuns(timer))
            timer.start(periodMs());
    });
}

void TFSystemTalk::refuseLogin(const ConnectionTexts &sentWith)
{
    // Said once, in the warning panel, and it stays there until the settings change.
    if (m_refusedWith == sentWith)
        return;
    m_refusedWith = sentWith;
    ui->LWork->setText(LangText(LangMessages, QStringLiteral("LoginRefused")));
    ui->GBWarning->show();
}

// Answers the question and also clears the state: as soon as the present settings differ from the
// refused ones, or there are none, the warning goes and requests are allowed again.
// AUpdateUserTablesExecute calls it for this effect alone.
bool TFSystemTalk::loginStillRefused()
{
    if (!m_refusedWith)
        return false;
    const ConnectParams *params = m_talk.connectParams();
    if (params && params->connection == *m_refusedWith)
        return true;
    // New settings are tried; the next answer tells what to show.
    m_refusedWith.reset();
    ui->GBWarning->hide();
    return false;
}

void TFSystemTalk::TalkRequest(const QString &scriptPath, const QString &command, const QString &options,
                               std::function<void()> then)
{
    // Emptied first, so that a request that cannot start looks to the callback like one without an
    // answer, not like the previous one.
    ReturnValue.clear();
    const ConnectParams *params = m_talk.connectParams();
    // A copy from the moment of sending. The settings can change while the request runs, and a
    // refusal must be held against those it was sent with.
    const ConnectionTexts sentWith = params ? params->connection : ConnectionTexts{};
    const bool sent = m_talk.start(scriptPath, command, options, [this, command, sentWith, then](const QString &value) {
        m_inFlight.clear();
        ReturnValue = value;
        // Recorded before the callback, which starts the next wait, so that the following poll
        // already knows of the refusal.
        if (m_talk.lastMessageKey() == QLatin1String("WrongPassword"))
            refuseLogin(sentWith);
        then();
        emit answered(command);
    });
    if (sent)
        m_inFlight = command;
    else
        then();
}

void TFSystemTalk::AGetUserTablesExecute(std::function<void()> then)
{
    TalkRequest(kScript, kCommonData, QString(), [this, then] {
        // Whatever happens below, the poll is over and the next one comes.
        const auto done = qScopeGuard(then);
        QDomDocument doc;
        // The database is checked again, since it can have been closed between sending the request
        // and getting the answer.
        if (ReturnValue.isEmpty() || !databaseOpen() || !TableAnswer::parse(ReturnValue, &doc))
            return;
        const QDomElement root = doc.documentElement();
        showWarnings(root.attribute(QStringLiteral("AnswerTime")), root.attribute(QStringLiteral("Version")));
        bool ok = false;
        const int userId = root.attribute(QStringLiteral("UserID")).toInt(&ok);
        // An unreadable UserID leaves the number of the last good answer in place.
        if (ok)
            m_ownUserId = userId;
        // When nothing could be stored, the tree keeps showing the last good state.
        if (!storeDumps(root))
            return;
        rebuildUsers();
        // The notice list is read from the table just stored, so it has to wait for the first good
        // answer. Once it has entries later polls leave it alone, which protects the user's
        // unsaved ticks.
        if (NoticeRules.isEmpty())
            ANoticeLoadExecute();
    });
}

void TFSystemTalk::showWarnings(const QString &answerTime, const QString &version)
{
    const qint64 minutes = SystemTalkRules::clockDifference(answerTime, QDateTime::currentDateTime());
    // The text is set even when the panel stays hidden; only a difference above the limit shows
    // it.
    ui->LWork->setText(FormatMessage(LangText(LangMessages, QStringLiteral("TimeDiff")), {QString::number(minutes)}));
    ui->GBWarning->setVisible(minutes > SystemTalkRules::ClockWarningMinutes);
    // Comes second on purpose: when both warnings apply, the version text replaces the clock text
    // in the one label.
    if (version != SystemTalkRules::expectedServerVersion(shortVersion())) {
        ui->LWork->setText(LangText(LangMessages, QStringLiteral("VersionDiff")));
        ui->GBWarning->show();
    }
}

bool TFSystemTalk::storeDumps(const QDomElement &root)
{
    // All the dumps of one answer in one transaction: a failure leaves every table as the last poll left it.
    TableAnswer store(DMMain->FIBDatabase, m_update);
    // Without this the store would commit table by table, and a later failure could no longer undo
    // the earlier ones.
    store.setCommitEach(false);
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (!XML2Table(store, e)) {
            if (m_update->isActive())
                m_update->rollback();
            return false;
        }
    }
    // No active transaction means that no dump wrote anything, which counts as success.
    return !m_update->isActive() || m_update->commit();
}

bool TFSystemTalk::XML2Table(TableAnswer &store, const QDomElement &element)
{
    // Only tables known to the talk are written; another name in the answer is passed over and
    // does not fail the whole store.
    if (!SystemTalkRules::isTalkTable(element.attribute(QStringLiteral("Name"))))
        return true;
    const QString command = element.attribute(QStringLiteral("Command"));
    const bool deleteBefore = command == QLatin1String("DeleteBefore");
    // A dump without rows is skipped unless it says DeleteBefore: then the absence of rows is the
    // message, and the table is to be emptied.
    if (!deleteBefore && element.firstChildElement().isNull())
        return true;
    if (deleteBefore || command.isEmpty())
        return store.StoreTableNode(element);
    // Any other command adds the rows to those there.
    QDomElement rows = element.cloneNode(true).toElement();
    rows.removeAttribute(QStringLiteral("Command"));
    return store.StoreTableNode(rows);
}

void TFSystemTalk::resetRecipients()
{
    ui->DBCBUser->clear();
    // The entry for everybody carries the text "NULL" as its data, which goes to the server as
    // to_user just as a user's number would.
    ui->DBCBUser->addItem(m_userImages.value(AllUsersImage), LangText(LangMessages, QStringLiteral("ForAll")),
                          QStringLiteral("NULL"));
    ui->DBCBUser->setCurrentIndex(0);
}

void TFSystemTalk::rebuildUsers()
{
    // The chosen recipient is remembered by its data, because the list is emptied next and
    // positions may shift with the new users.
    const QString keepKey = ui->DBCBUser->currentData().toString();
    resetRecipients();
    QTreeWidget *tree = ui->TVUser;
    const qint64 selected = tree->currentItem() ? TreeNodeId(tree->currentItem()) : 0;
    // A group line has the number 0, so with a group or nothing selected the choice falls on the
    // user's own line.
    const qint64 keepId = selected > 0 ? selected : m_ownUserId;
    // The old items are destroyed below, so open groups are remembered by caption.
    m_expandedGroups.clear();
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->isExpanded())
            m_expandedGroups << tree->topLevelItem(i)->text(0);

    // Locks are counted per user in advance with a single query. Operations count, not tables:
    // five tables locked by two operations give 2. A user without a row gets 0 from the lookup.
    QHash<qint64, int> locked;
    QSelectTalk->setSql(QStringLiteral("SELECT USER_ID, COUNT(DISTINCT OPER_COMM) AS HLOCK FROM SYS_TABLE "
                                       "GROUP BY USER_ID"));
    if (QSelectTalk->exec()) {
        for (; !QSelectTalk->eof(); QSelectTalk->next())
            locked.insert(QSelectTalk->asInt64(QStringLiteral("USER_ID")), QSelectTalk->asInt(QStringLiteral("HLOCK")));
    }
    QSelectTalk->close();

    const QDateTime now = QDateTime::currentDateTime();
    m_filling = true;
    tree->clear();
    QTreeWidgetItem *keep = nullptr;
    QSelectTalk->setSql(QStringLiteral("SELECT * FROM sys_user ORDER BY group_pos, id"));
    if (QSelectTalk->exec()) {
        QTreeWidgetItem *group = nullptr;
        QVariant groupId;
        for (; !QSelectTalk->eof(); QSelectTalk->next()) {
            const QVariant rowGroup = QSelectTalk->value(QStringLiteral("GROUP_ID"));
            // The rows come sorted by group, so a change of GROUP_ID opens a new group line. Rows
            // with groups 1, 1 and 2 make two lines, the first with two users.
            if (!group || rowGroup != groupId) {
                group = new QTreeWidgetItem(tree, {QSelectTalk->asString(QStringLiteral("GROUP_NAME"))});
                group->setData(0, TreeIdRole, 0);
                SetTreeNodeImage(group, GroupImage);
                groupId = rowGroup;
            }
            const qint64 id = QSelectTalk->asInt64(QStringLiteral("ID"));
            // A row without a positive user number only brings its group, which then shows without
            // this row as a user.
            if (id > 0) {
                const QString login = QSelectTalk->asString(QStringLiteral("LOGIN"));
                const QDateTime last = QSelectTalk->asDateTime(QStringLiteral("LAST_TIME"));
                const bool online = SystemTalkRules::isOnline(last, now, UserTimeOnline);
                auto *node = new QTreeWidgetItem(
                    group, {SystemTalkRules::userNodeText(login, QSelectTalk->asString(QStringLiteral("NAME")),
                                                          locked.value(id), last, online, now)});
                node->setData(0, TreeIdRole, id);
                // The own line keeps its own image whether online or not; AUpdateUserTablesExecute
                // finds it by that image.
                const int image = id == m_ownUserId ? OwnImage : online ? OnlineImage : OfflineImage;
                SetTreeNodeImage(node, image);
                if (online) {
                    QFont f = node->font(0);
                    f.setBold(true);
                    node->setFont(0, f);
                }
                // The user is not offered as a recipient of their own messages.
                if (id != m_ownUserId)
                    ui->DBCBUser->addItem(m_userImages.value(image), login, QString::number(id));
                if (id == keepId && !keep)
                    keep = node;
            }
            if (m_expandedGroups.contains(group->text(0)))
                group->setExpanded(true);
        }
    }
    QSelectTalk->close();
    m_filling = false;
    // With no group remembered as open, as at the first fill, all are opened.
    if (m_expandedGroups.isEmpty())
        tree->expandAll();
    if (keep) {
        // With m_filling off again, this runs TVUserChange, which loads the user's locks and sets
        // the caption above them.
        tree->setCurrentItem(keep);
    } else {
        // The user shown is gone: the list shows what is left of that user's locks, nothing.
        FDSTables->close();
        FDSTables->setParam(QStringLiteral("USER_ID"), keepId);
        FDSTables->open();
    }
    // Restored last, because TVUserChange above moves the recipient to the selected user and would
    // override the user's choice. A recipient no longer in the list gives way to the entry for
    // everybody.
    const int at = ui->DBCBUser->findData(keepKey);
    ui->DBCBUser->setCurrentIndex(at >= 0 ? at : 0);
}

void TFSystemTalk::TVUserChange(QTreeWidgetItem *node)
{
    if (m_filling)
        return;
    m_selectedUserId = node ? TreeNodeId(node) : 0;
    // Selecting a user also makes them the recipient. A group or the user's own line has no entry
    // in the list, so the message is then for everybody.
    const int at = node ? ui->DBCBUser->findData(QString::number(m_selectedUserId)) : -1;
    ui->DBCBUser->setCurrentIndex(at >= 0 ? at : 0);
    FDSTables->close();
    FDSTables->setParam(QStringLiteral("USER_ID"), m_selectedUserId);
    // With the database closed the list just stays closed and empty.
    if (databaseOpen())
        FDSTables->open();
    ui->PUserLock->setText(node ? node->text(0) : QString());
}

void TFSystemTalk::DBTablesDblClick()
{
    if (!FDSTables->isActive() || FDSTables->isEmpty())
        return;
    // A window that is not built yet has a disabled action: nothing opens.
    QAction *a = stripAction(SystemTalkRules::actionOfOperation(FDSTables->asString(QStringLiteral("OPER_COMM"))));
    if (a && a->isEnabled())
        a->trigger();
}

void TFSystemTalk::AUpdateUserTablesExecute()
{
    // New connection settings take the refused login's warning away at once.
    loginStillRefused();
    if (TGetUserTable.isActive()) {
        // The interval check keeps a run of changes from putting the poll off again and again: the
        // first call sets 1234 ms, and those that follow within that time leave it running.
        if (TGetUserTable.interval() != kRefreshSoonMs)
            TGetUserTable.start(kRefreshSoonMs);
    } else if (m_open && m_polling) {
        // A poll runs now, perhaps with what was there before the change: the next one follows soon.
        m_refreshSoon = true;
    }
    // The selection goes to the user's own line, where the changed locks will appear; setting it
    // also reloads the lock list through TVUserChange.
    QTreeWidget *tree = ui->TVUser;
    for (int g = 0; g < tree->topLevelItemCount(); ++g) {
        QTreeWidgetItem *group = tree->topLevelItem(g);
        for (int i = 0; i < group->childCount(); ++i) {
            if (TreeNodeImage(group->child(i)) == OwnImage) {
                tree->setCurrentItem(group->child(i));
                return;
            }
        }
    }
}

void TFSystemTalk::AGetUserChatExecute(std::function<void()> then)
{
    TalkRequest(kScript, QStringLiteral("GET_USER_CHAT"), QStringLiteral("from_time=") + UrlEncode(m_chatStartTime),
                [this, then] {
                    const auto done = qScopeGuard(then);
                    QDomDocument doc;
                    if (ReturnValue.isEmpty() || !TableAnswer::parse(ReturnValue, &doc))
                        return;
                    // Without the time to go on from, the same messages would come again.
                    const QDomElement root = doc.documentElement();
                    if (!root.hasAttribute(QStringLiteral("AnswerTime")))
                        return;
                    // The time moves on before the messages are taken over, so the next request
                    // asks only for what came after this answer.
                    m_chatStartTime = root.attribute(QStringLiteral("AnswerTime"));
                    const QDomElement table = root.firstChildElement(QStringLiteral("TABLE"));
                    for (QDomElement m = table.firstChildElement(); !m.isNull(); m = m.nextSiblingElement())
                        m_announcements << qMakePair(m.attribute(QStringLiteral("from_user_login")),
                                                     m.attribute(QStringLiteral("message_txt")));
                    if (m_announcements.isEmpty())
                        return;
                    // Messages that come while a box is open join it rather than wait for boxes of their own.
                    if (m_announcing) {
                        takeAnnouncements();
                        QString text;
                        QString details;
                        boxTexts(&text, &details);
                        // The open box gets its text replaced by one built from the old and new
                        // messages together, so no second box is needed.
                        if (ModalLayer::setOpenBoxText(QStringLiteral("HaveMessage"), text, details))
                            return;
                    }
                    // A timer already ticking is left alone, as starting it again would push its
                    // next tick back.
                    if (!TimerMessage.isActive())
                        TimerMessage.start();
                });
}

void TFSystemTalk::TimerMessageTimer()
{
    // One box at a time, and none while a long operation holds the program.
    if (m_announcing)
        return;
    // The timer is not stopped, so the messages are tried again a second later.
    if (MainServices *main = MainServices::instance(); main && main->isBusy())
        return;
    if (m_announcements.isEmpty()) {
        TimerMessage.stop();
        return;
    }
    // Every message waiting goes into one box.
    m_boxMessages.clear();
    m_boxDropped = 0;
    // Empties m_announcements as well, which lets the chat poll go on fetching while the box is
    // open.
    takeAnnouncements();
    QString text;
    QString details;
    boxTexts(&text, &details);
    // Set before the box opens, because from then on AGetUserChatExecute must add new messages to
    // it.
    m_announcing = true;
    // However the box ends, its messages are dropped and the next one starts from nothing.
    const auto shown = qScopeGuard([this] {
        m_announcing = false;
        m_boxMessages.clear();
        m_boxDropped = 0;
    });
    ModalLayer::messageBox(boxParent(), text, windowTitle(), ModalLayer::MbIconInformation,
                           QStringLiteral("HaveMessage"), details);
    // Messages can have come in while the box was open; for those the timer goes on and shows the
    // next box.
    if (m_announcements.isEmpty())
        TimerMessage.stop();
}

void TFSystemTalk::takeAnnouncements()
{
    const QString format = LangText(LangMessages, QStringLiteral("HaveMessage"));
    // Messages are formatted here with login and text, so the box and its details work on finished
    // lines.
    for (const auto &[login, text] : std::as_const(m_announcements))
        m_boxMessages << FormatMessage(format, {login, text});
    m_announcements.clear();
    // The oldest go first: 520 messages lose the first 20, and m_boxDropped grows by 20 so that
    // the count of earlier messages stays right.
    const qsizetype over = m_boxMessages.size() - kBoxMessagesKept;
    if (over > 0) {
        m_boxMessages.remove(0, over);
        m_boxDropped += int(over);
    }
}

void TFSystemTalk::boxTexts(QString *text, QString *details) const
{
    // The box stays within the screen: its text holds the newest messages that fit, the newest one at
    // least (cut short when it alone is too long); its details hold every one.
    const QString between = QStringLiteral("\n\n");
    QStringList shown;
    qsizetype length = 0;
    // Goes from the newest back and puts each message in front, so the text still reads from old
    // to new. With lengths 500, 600 and 300 from the newest on, the first two make 1100 and fit;
    // the third would make 1400 and ends the loop, leaving one earlier message.
    for (qsizetype i = m_boxMessages.size() - 1; i >= 0 && shown.size() < kBoxMessagesShown; --i) {
        const QString &m = m_boxMessages.at(i);
        if (!shown.isEmpty() && length + m.size() > kBoxTextLength)
            break;
        shown.prepend(m.size() > kBoxTextLength ? m.left(kBoxTextLength) + QChar(0x2026) : m);
        length += m.size();
    }
    // Counts the messages left out of the text and also those dropped for good, which even the
    // details no longer hold.
    const int earlier = int(m_boxMessages.size() - shown.size()) + m_boxDropped;
    *text = shown.join(between);
    if (earlier > 0)
        *text = FormatMessage(LangText(LangMessages, QStringLiteral("EarlierMessages")), {earlier}) + between + *text;
    const bool whole =
        earlier == 0 && (shown.isEmpty() || shown.constLast().size() == m_boxMessages.constLast().size());
    *details = whole ? QString() : m_boxMessages.join(between);
}

QWidget *TFSystemTalk::boxParent()
{
    // A message that comes while the window is closed shows over the main window.
    if (isVisible())
        return this;
    MainServices *main = MainServices::instance();
    return main ? main->mainWidget() : nullptr;
}

void TFSystemTalk::BChatSendClick()
{
    if (ui->MSendText->toPlainText().trimmed().isEmpty()) {
        LangMessage(LangMessages, QStringLiteral("EmptyMess"), {}, windowTitle(), 48, this);
        return;
    }
    // The text is read only when the request goes out, so field and button stay locked until
    // postDone; this also prevents sending twice.
    ui->BChatSend->setEnabled(false);
    ui->MSendText->setEnabled(false);
    TPostUserChat.start(500);
}

void TFSystemTalk::TPostUserChatTimer()
{
    TPostUserChat.stop();
    // After stopPolls nothing may be sent; the next show unlocks the field and the button.
    if (!m_polling)
        return;
    // A poll has the connection, so the message waits half a second and tries again, as often as
    // needed.
    if (m_busy) {
        TPostUserChat.start(500);
        return;
    }
    m_busy = true;
    const QString to = ui->DBCBUser->currentData().toString();
    TalkRequest(kScript, QStringLiteral("POST_USER_CHAT"),
                QStringLiteral("mess_text=") + UrlEncode(ui->MSendText->toPlainText()) + QStringLiteral("&to_user=") +
                    UrlEncode(to.isEmpty() ? QStringLiteral("NULL") : to),
                [this] {
                    // Given back before postDone, which may open a message box: with m_busy still
                    // set, all polls would wait until the user closed it.
                    m_busy = false;
                    postDone();
                });
}

void TFSystemTalk::postDone()
{
    // An empty ReturnValue covers both a request that never started and one that failed.
    const bool sent = !ReturnValue.isEmpty();
    ui->MSendText->setEnabled(true);
    ui->BChatSend->setEnabled(true);
    if (!sent) {
        // The text stays in the field, to be sent again; a refusal says why.
        const QString reason = refusalText();
        if (reason.isEmpty())
            LangMessage(LangMessages, QStringLiteral("ChatNotSent"), {}, windowTitle(), 48, this);
        else
            LangMessage(LangMessages, QStringLiteral("ChatRefused"), {reason}, windowTitle(), 48, this);
        return;
    }
    ui->MSendText->clear();
    // The focus is taken only inside the active window, so that an answer arriving late does not
    // disturb work elsewhere.
    if (isActiveWindow())
        ui->MSendText->setFocus();
    // Brings the next chat poll forward after a message was sent: with 30 s left it comes in 1 s,
    // with 400 ms left it stays as it is.
    if (TGetUserChat.isActive() && TGetUserChat.remainingTime() > kRetryMs)
        TGetUserChat.start(kRetryMs);
}

QString TFSystemTalk::refusalText() const
{
    // No answer, or one that is no word of the server's, tells nothing more than that the message did not go.
    static const QStringList silent = {QStringLiteral("NoAnswer"), QStringLiteral("UnknowAnswer"),
                                       QStringLiteral("Terminated"), QStringLiteral("WrongZip"),
                                       QStringLiteral("AnswerTooLarge")};
    const QString key = m_talk.lastMessageKey();
    if (key.isEmpty() || silent.contains(key) || !FServerGo)
        return QString();
    // The key is looked up in the gateway window's texts, not in this window's own; without that
    // window the caller shows its general message.
    return FormatMessage(LangText(FServerGo->LangMessages, key), {m_talk.lastMessageText()});
}

void TFSystemTalk::ANoticeLoadExecute()
{
    NoticeRules.clear();
    // The queue holds positions in NoticeRules, which mean nothing once that list is emptied.
    m_noticeQueue.clear();
    m_optionsItem = -1;
    ui->GBNoticeOption->hide();
    QSelectTalk->setSql(QStringLiteral("SELECT * FROM sys_key_notice ORDER BY pos"));
    if (QSelectTalk->exec()) {
        for (; !QSelectTalk->eof(); QSelectTalk->next())
            NoticeRules << TNoticeRules{QSelectTalk->asInt(QStringLiteral("ID")),
                                        QSelectTalk->asString(QStringLiteral("KEY_NAME")),
                                        QSelectTalk->asString(QStringLiteral("VALUE_TXT")), false, QString()};
    }
    QSelectTalk->close();
    // Puts the user's saved choices from the shop's file over the entries, which start inactive
    // and without sound.
    NoticeProfile::apply(NoticeRules, noticeFile());
    // Setting an item's flags or check state sends itemChanged. Without the flag,
    // noticeItemChanged would read an item not ticked yet and switch its rule off before the saved
    // choice is shown.
    m_filling = true;
    ui->CLBNotice->clear();
    for (const TNoticeRules &e : std::as_const(NoticeRules)) {
        // List rows and rules are in the same order; the handlers use the row as the position in
        // NoticeRules.
        auto *item = new QListWidgetItem(e.caption, ui->CLBNotice);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(e.active ? Qt::Checked : Qt::Unchecked);
    }
    m_filling = false;
}

void TFSystemTalk::ANoticeSaveExecute()
{
    // A list never loaded in this show would write the user's choices away.
    if (NoticeRules.isEmpty() || noticeFile().isEmpty())
        return;
    NoticeProfile::save(NoticeRules, noticeFile());
}

void TFSystemTalk::noticeItemChanged()
{
    if (m_filling)
        return;
    // All ticks are copied rather than only the changed one, which gives the same result and needs
    // no search for the item.
    for (int i = 0; i < ui->CLBNotice->count() && i < NoticeRules.size(); ++i)
        NoticeRules[i].active = ui->CLBNotice->item(i)->checkState() == Qt::Checked;
}

void TFSystemTalk::noticeOptionsFor(int row)
{
    // Clearing the list reports row -1, which is turned away here with every other row that has no
    // rule.
    if (m_filling || row < 0 || row >= NoticeRules.size())
        return;
    m_optionsItem = row;
    ui->DBENoticeSound->setText(NoticeRules[row].sound);
    ui->GBNoticeOption->show();
}

void TFSystemTalk::BNoticeSoundSelectClick()
{
    if (m_optionsItem < 0 || m_optionsItem >= NoticeRules.size())
        return;
    QFileDialog dialog(this);
    dialog.setObjectName(QStringLiteral("ODNoticeSound"));
    dialog.setWindowTitle(LangText(LangMessages, QStringLiteral("SoundSelect")));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({QStringLiteral("*.mp3 *.wav"), QStringLiteral("*")});
    dialog.setDefaultSuffix(QStringLiteral("mp3"));
    if (ModalLayer::execDialog(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString file = dialog.selectedFiles().constFirst();
    ui->DBENoticeSound->setText(file);
    // Kept in memory only; ANoticeSaveExecute writes it when the window closes.
    NoticeRules[m_optionsItem].sound = file;
}

void TFSystemTalk::AGetNoticeExecute(std::function<void()> then)
{
    const QString events = NoticeProfile::waitEvents(NoticeRules);
    // With no event to wait for, no request is sent. The callback must still run, so that m_busy
    // is given back and the timer starts again.
    if (events.isEmpty()) {
        then();
        return;
    }
    TalkRequest(kScript, QStringLiteral("GET_EVENT_NOTIFICATION"), QStringLiteral("wait_events=") + events,
                [this, then] {
                    const auto done = qScopeGuard(then);
                    if (ReturnValue.isEmpty())
                        return;
                    // New notices join the end of the queue, so those still waiting from an
                    // earlier answer come first.
                    m_noticeQueue << NoticeProfile::noticesOf(ReturnValue, NoticeRules);
                    runNextNotice();
                });
}

void TFSystemTalk::runNextNotice()
{
    // Notices follow each other at least the pause apart.
    if (TNoticeTimeout.isActive() || m_noticeQueue.isEmpty())
        return;
    m_currentNotice = m_noticeQueue.takeFirst();
    ANoticeGoExecute();
}

void TFSystemTalk::ANoticeGoExecute()
{
    if (m_currentNotice < 0 || m_currentNotice >= NoticeRules.size())
        return;
    // Started before the notice is shown, as its running is what holds the following one back.
    TNoticeTimeout.start(kNoticePauseMs);
    const TNoticeRules &e = NoticeRules[m_currentNotice];
    QString shop;
    if (MainServices *main = MainServices::instance())
        shop = ShopList::nameOfFolder(ShopList::read(ProgramPaths::shopListFile()), main->shopFolder());
    // The title names the shop, or the program when the shop has no name in the list. A balloon
    // may stay 30 seconds but the pause is 5, so the next notice can come while it still shows.
    m_balloon->showNotice(shop.isEmpty() ? QGuiApplication::applicationDisplayName() : shop, e.caption, kBalloonMs);
    m_sound->play(e.sound);
}

void TFSystemTalk::ANoticeStopExecute()
{
    // Ends only the notice now playing; those in the queue still follow when the pause is over.
    m_sound->stop();
    m_balloon->hideNotice();
}

bool TFSystemTalk::eventFilter(QObject *watched, QEvent *event)
{
    // Enter sends the message; Shift+Enter breaks the line.
    if (watched == ui->MSendText && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & Qt::ShiftModifier)) {
            BChatSendClick();
            // Taking the event keeps Enter from the text field, which would otherwise add a line
            // break to the message.
            return true;
        }
    }
    return TFToolWindow::eventFilter(watched, event);
}
