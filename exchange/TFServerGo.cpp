/*
 * Runs a transfer with the server and shows its progress. A caller opens it with BeginTransfer(),
 * picks a script, fills parameters or an XML body, calls RunCommand() and closes with
 * EndTransfer(); script and fill may repeat in between. RunCommand() sends through the log
 * window's engine, deals with refusals and leaves its outcome in Success and AnswerText. Whole
 * table sets, rows and files are moved by helper objects made for each call, which work on this
 * window. ReportProgress() drives the bars, texts and cursor, and lets events in on the way.
 */
#include "TFServerGo.h"

#include "exchange/ConnectParams.h"
#include "exchange/RowTransfer.h"
#include "exchange/TableAnswer.h"
#include "exchange/TableSetTransfer.h"
#include "exchange/TFLogView.h"
#include "exchange/XmlBody.h"
#include "exchange/XmlElement.h"
#include "platform/os/StopRequest.h"
#include "platform/ui/ModalLayer.h"
#include "shell/BusyFlag.h"
#include "shell/FileStore.h"
#include "shell/SharedCursors.h"
#include "shell/ShopSettings.h"
#include "shell/TDMMain.h"
#include "shell/TextRoutines.h"
#include "ui_TFServerGo.h"

#include <QApplication>
#include <QCloseEvent>
#include <QScreen>
#include <QThread>

#include <utility>

TFServerGo *FServerGo = nullptr;

namespace {

// What LangMessage returns when the language set lacks the key: no box was shown.
const int kNoText = 3;
const QString kDataTransfer = QStringLiteral("DataTransfer");

} // namespace

TFServerGo::TFServerGo(TFLogView *logView, const LanguageContext &language, QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::TFServerGo>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setFixedSize(445, 92);
    QFont big = ui->LWork->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.25);
    ui->LWork->setFont(big);
    ui->LWork->setStyleSheet(QStringLiteral("color: #800000;"));
    QFont small = ui->LStatistic->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    ui->LStatistic->setFont(small);
    ui->LStatistic->setStyleSheet(QStringLiteral("color: #606060;"));
    ui->LGoTime->setFont(small);
    ui->LGoTime->setStyleSheet(QStringLiteral("color: white; background: #303030;"));
    // The three stop controls share one place; only one of them shows at a time, as a rule.
    ui->BFileLoadAbort->setGeometry(ui->DBCBWantAbort->geometry());
    ui->BTerminate->setGeometry(ui->DBCBWantAbort->geometry());
    // Raised so that it covers the other two should one of them still be visible.
    ui->BTerminate->raise();
    ui->BFileLoadAbort->hide();
    ui->BTerminate->hide();
    LoadLanguageSet(this, LangMessages, language);
    // A body without a database, so that AddCommand() and EndXml() find an object even before the
    // first BeginXml().
    m_body = std::make_unique<XmlBody>(nullptr);

    TClock.setInterval(100);
    connect(&TClock, &QTimer::timeout, this, &TFServerGo::TClockTimer);
    connect(ui->BTerminate, &QPushButton::clicked, this, &TFServerGo::BTerminateClick);
    connect(ui->BFileLoadAbort, &QPushButton::clicked, this, &TFServerGo::BFileLoadAbortClick);
    connect(ui->AITransfer, &TransferAnimation::clicked, this, &TFServerGo::AITransferClick);
    connect(ui->AITransfer, &TransferAnimation::pressed, this, [this] { ui->PButton->setFrameShadow(QFrame::Sunken); });
    connect(ui->AITransfer, &TransferAnimation::released, this,
            [this] { ui->PButton->setFrameShadow(QFrame::Raised); });
    setLogView(logView);
}

TFServerGo::~TFServerGo()
{
    // The engine's callback holds this window's pointer and the log window may live on, so it is
    // taken off first.
    if (m_logView)
        m_logView->engine()->onLongWait = nullptr;
    // Override cursors stack, so the one set by ReportProgress(0) needs exactly one restore.
    if (m_cursorSet)
        QApplication::restoreOverrideCursor();
    if (FServerGo == this)
        FServerGo = nullptr;
}

void TFServerGo::setLogView(TFLogView *logView)
{
    // The former engine must no longer call this window once another log window is set.
    if (m_logView)
        m_logView->engine()->onLongWait = nullptr;
    m_logView = logView;
    if (!m_logView)
        return;
    m_logView->engine()->onLongWait = [this] { showLongWait(); };
    // The new engine gets the limit already set here; setHardStopSeconds() passes on later
    // changes.
    m_logView->engine()->setLongWaitSeconds(m_hardStopSeconds);
}

TFLogView *TFServerGo::logView() const
{
    return m_logView.data();
}

void TFServerGo::setHardStopSeconds(int seconds)
{
    m_hardStopSeconds = seconds;
    if (m_logView)
        m_logView->engine()->setLongWaitSeconds(seconds);
}

TDMMain *TFServerGo::dataModule() const
{
    // A module set on this window goes before the global one. Both may be null, so callers test
    // the result.
    return m_dataModule ? m_dataModule : DMMain;
}

bool TFServerGo::isStopControl(const QObject *object) const
{
    // Walks up the parents, so a child widget of a stop control counts too. The walk ends at this
    // window, whose own parents are of no interest.
    for (const QObject *o = object; o; o = o->parent()) {
        if (o == ui->PButton || o == ui->BFileLoadAbort || o == ui->DBCBWantAbort || o == ui->BTerminate)
            return true;
        if (o == this)
            return false;
    }
    return false;
}

QString TFServerGo::shopFolder() const
{
    return m_settings ? m_settings->shopFolder() : QString();
}

QString TFServerGo::localFilePath(const QDateTime &uploadTime, const QString &fileName) const
{
    // No separator is put between the shop folder and the part from FileStoreFolder(), so one of
    // the two must bring it.
    return shopFolder() + FileStoreFolder(uploadTime) + QLatin1Char('/') + fileName;
}

// Returns the button pressed, or kNoText when the language set has no text for the key; a caller
// that loops on the answer must treat that as a way out.
int TFServerGo::box(const QString &key, const QVariantList &args, int style)
{
    return LangMessage(LangMessages, key, args, windowTitle(), style, this);
}

// Returns false so that a caller can mark the failure and leave in one statement. failWith() does
// the same after showing a message.
bool TFServerGo::failed()
{
    Success = false;
    return false;
}

bool TFServerGo::failWith(const QString &key, const QVariantList &args)
{
    box(key, args, ModalLayer::MbOk | ModalLayer::MbIconError);
    Success = false;
    return false;
}

void TFServerGo::processMessages()
{
    // Slots can run inside this call, so callers must expect stop controls and other state to have
    // changed when it returns. Restarting the clock makes processMessagesSoon() count from here.
    QCoreApplication::processEvents();
    m_messagesClock.start();
}

void TFServerGo::processMessagesSoon()
{
    // Every tenth row asks for it; more than some twenty times a second changes nothing anyone sees or
    // does: a click on a stop control is still taken at once.
    if (!m_messagesClock.isValid() || m_messagesClock.elapsed() >= 40)
        processMessages();
}

void TFServerGo::openRequestLog()
{
    // A hook set from outside replaces the plain showing of the log window.
    if (showRequestLog) {
        showRequestLog();
    } else if (m_logView) {
        m_logView->show();
        m_logView->raise();
    }
}

void TFServerGo::AITransferClick()
{
    openRequestLog();
}

void TFServerGo::BTerminateClick()
{
    if (m_logView)
        m_logView->KillRequest();
}

void TFServerGo::BFileLoadAbortClick()
{
    // The disabled button is itself the stop signal: fileAbortWanted() reads it and armFileAbort()
    // enables it again.
    ui->BFileLoadAbort->setEnabled(false);
}

void TFServerGo::showLongWait()
{
    // Called by the engine when a request waits too long. RunCommand() noted which of the two
    // other controls was showing and puts them back after the request.
    ui->BFileLoadAbort->hide();
    ui->DBCBWantAbort->hide();
    ui->BTerminate->show();
    ui->BTerminate->raise();
}

// EndTransfer() hides the window and so comes through here: a parsed answer in XMLData must be
// used before that.
void TFServerGo::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    TClock.stop();
    XMLData.clear();
    ParamList.clear();
    FileList.clear();
}

void TFServerGo::closeEvent(QCloseEvent *event)
{
    // It has no close button: a running transfer ends only through EndTransfer.
    if (m_running)
        event->ignore();
    else
        QWidget::closeEvent(event);
}

// False means nothing was started: the form stays enabled, and the running transfer is left alone.
bool TFServerGo::BeginTransfer(QWidget *form)
{
    if (transferRunning()) {
        box(QStringLiteral("ServerBusy"), {}, ModalLayer::MbOk | ModalLayer::MbIconError);
        return false;
    }
    // Set before ReportProgress(0), which lets events in, so that closeEvent() already refuses to
    // close the window.
    m_running = true;
    if (form)
        form->setEnabled(false);
    m_callingForm = form;
    ReportProgress(0);
    ui->BFileLoadAbort->hide();
    ui->BFileLoadAbort->setEnabled(true);
    ui->DBCBWantAbort->setChecked(false);
    ui->DBCBWantAbort->show();
    ui->BTerminate->hide();
    // Centred on the form's screen; without a form or its screen, on the primary one.
    if (const QScreen *s = form && form->screen() ? form->screen() : QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
    show();
    ui->PButton->setFocus();
    // Painted at once, because the work that follows may not return to the event loop for a while.
    repaint();
    if (m_busy)
        m_busy->setBusy(true);
    return true;
}

// Only the form that began the transfer ends it; for another form this window stays open and that
// form is merely enabled again.
void TFServerGo::EndTransfer(QWidget *form)
{
    if (m_busy)
        m_busy->setBusy(false);
    const bool calling = m_running && form == m_callingForm.data();
    if (calling) {
        ui->BFileLoadAbort->hide();
        ui->DBCBWantAbort->show();
        ui->BTerminate->hide();
        // Comes while m_running is still set, since it lets events in and the window must not be
        // closed from there.
        ReportProgress(1);
    }
    // Enabled before it is activated, because a disabled widget takes no focus.
    if (form)
        form->setEnabled(true);
    if (calling) {
        m_running = false;
        m_callingForm = nullptr;
        if (form) {
            form->activateWindow();
            form->setFocus();
        }
        hide();
    }
    processMessages();
}

// Reads the limits from the shop settings on each call, so a changed value counts from the next
// selected script. Parameters and files must be added after this call, as it empties the buffers.
void TFServerGo::SelectScript(const QString &script)
{
    auto read = [this](const QString &key, const QString &defaultValue) {
        return m_settings ? m_settings->ReadShopIni(kDataTransfer, key, defaultValue) : defaultValue;
    };
    auto number = [&](const QString &key, int defaultValue) {
        // Text that is no number gives the default, so "abc" for MaxFileSize means 500. Zero and
        // negative numbers pass; perDocument() catches them for uploads.
        bool ok = false;
        const int v = read(key, QString::number(defaultValue)).trimmed().toInt(&ok);
        return ok ? v : defaultValue;
    };
    FileReSend = ShopSettings::isTrue(read(QStringLiteral("FileReSend"), QStringLiteral("False")));
    MaxFileSize = number(QStringLiteral("MaxFileSize"), 500);
    MaxGetInstr = number(QStringLiteral("MaxGetInstr"), 3000);
    MaxPostInstr = number(QStringLiteral("MaxPostInstr"), 1000);
    ScriptPath = QStringLiteral("/system/core/") + script;
    clearBuffers();
}

// Empties what belongs to one request. ScriptPath and AnswerText stay, so further commands can go
// to the same script and the last answer can still be read.
void TFServerGo::clearBuffers()
{
    Options.clear();
    DataFile.clear();
    XmlText.clear();
    ExtractFolder.clear();
    ExtractNames = ExtractRule::fileStore();
    FileList.clear();
    ParamList.clear();
    StreamAnswer = false;
}

AnswerSource TFServerGo::answerText() const
{
    return m_logView ? m_logView->engine()->lastAnswer() : AnswerSource();
}

void TFServerGo::ClearParams()
{
    ParamList.clear();
}

void TFServerGo::AddParam(const QString &name, const QString &value)
{
    // Only the value is encoded; the name goes out as given. Lines passed to AddParams() are taken
    // unchanged and must already have this form.
    ParamList << name + QLatin1Char('=') + UrlEncode(value);
}

void TFServerGo::AddParams(const QStringList &lines)
{
    ParamList << lines;
}

void TFServerGo::SetDataFile(const QString &path)
{
    DataFile = path;
}

// The allowed names hold for one command: clearBuffers() puts the file store's own rule back.
void TFServerGo::SetExtractFolder(const QString &folder, const QStringList &allowed)
{
    ExtractFolder = folder;
    ExtractNames = allowed;
}

// Throws away the former body and its failure mark. Without a data module the new body has no
// database, and AddTableRows() then fails.
XmlElement *TFServerGo::BeginXml()
{
    TDMMain *dm = dataModule();
    m_body = std::make_unique<XmlBody>(dm ? dm->FIBDatabase : nullptr);
    m_body->progress = [this](int kind, int value) { ReportProgress(kind, value); };
    m_bodyFailed = false;
    return m_body->BeginXml();
}

XmlElement *TFServerGo::RootNode() const
{
    return m_body ? m_body->RootNode() : nullptr;
}

XmlElement *TFServerGo::AddCommand(const QString &name, const QString &serverTable)
{
    // The first command of a body starts it, so callers need BeginXml() only to drop an earlier
    // one.
    if (!m_body->RootNode())
        BeginXml();
    return m_body->AddCommand(name, serverTable);
}

// A failure is remembered in m_bodyFailed, so even a caller that ignores the result sends nothing
// with its next RunCommand().
bool TFServerGo::AddTableRows(const QString &command, const QString &localTable, const QString &serverTable, int from,
                              int to)
{
    if (!m_body->RootNode())
        BeginXml();
    if (!dataModule()) {
        m_bodyFailed = true;
        return false;
    }
    if (m_body->AddTableRows(command, localTable, serverTable, from, to))
        return true;
    // A database error has been reported already; only the schema check has a message of its own.
    if (m_body->messageKey() == QLatin1String("UnknownTable"))
        box(m_body->messageKey(), {m_body->messageArg()}, ModalLayer::MbOk | ModalLayer::MbIconError);
    m_bodyFailed = true;
    return false;
}

// Leaves the text in XmlText, where the next RunCommand() takes it. The code page is that of the
// connection settings, or windows-1251 without them.
QByteArray TFServerGo::EndXml()
{
    ConnectParams *params = m_logView ? m_logView->engine()->connectParams() : nullptr;
    const QByteArray codePage = params ? params->codePage.toLatin1() : QByteArray("windows-1251");
    QByteArray text;
    if (!m_body->EndXml(codePage, &text)) {
        box(m_body->messageKey(), {m_body->messageArg()}, ModalLayer::MbOk | ModalLayer::MbIconError);
        m_bodyFailed = true;
    }
    XmlText = text;
    return text;
}

// Sends the prepared request, repeating it where the answer and the flags allow, and returns
// Success. Whatever the outcome, the buffers are empty afterwards, so a caller that wants to try
// again must fill them anew.
bool TFServerGo::RunCommand(const QString &command, quint8 flags)
{
    ReportProgress(6);
    // Cleared first, so that each way out before an answer counts as a failure.
    Success = false;
    // A body that could not be built has shown its message: nothing half-built is sent.
    const bool send = !m_bodyFailed;
    // The mark stops one command only; the next body starts without it.
    m_bodyFailed = false;
    while (send) {
        if (ui->DBCBWantAbort->isChecked()) {
            // The tick is used up by this stop, otherwise the next command would end at once too.
            ui->DBCBWantAbort->setChecked(false);
            break;
        }
        // The program ends: a run of commands stops at its next one.
        if (StopRequest::requested())
            break;
        // isHidden() tells each control's own state even while the whole window is not on screen.
        const bool fileAbortShown = !ui->BFileLoadAbort->isHidden();
        const bool wantAbortShown = !ui->DBCBWantAbort->isHidden();
        // Stands unless the request changes it, so without a log window the command ends as
        // unanswered. An empty key means success.
        QString key = QStringLiteral("NoAnswer");
        QElapsedTimer waited;
        waited.start();
        if (m_logView)
            m_logView->SendRequest(ScriptPath, command, Options, DataFile, XmlText,
                                   ExtractRule(ExtractFolder, ExtractNames), ParamList, FileList, key, AnswerText,
                                   StreamAnswer);
        // Adds up over repeats, and leaves out the time the user spends on message boxes.
        m_serverWaitMs += waited.elapsed();
        ui->BFileLoadAbort->setVisible(fileAbortShown);
        ui->DBCBWantAbort->setVisible(wantAbortShown);
        Success = key.isEmpty();
        // Any answer of the server past its login check tells that the next password was taken.
        if (key != QLatin1String("WrongPassword") && key != QLatin1String("NoAnswer"))
            settleNextPassword(true);
        if (Success)
            break;
        // A stored next password is tried once. If the server refuses that as well,
        // tryNextPassword() finds none left, the old one is put back and the refusal is shown by
        // the last box below.
        if (key == QLatin1String("WrongPassword")) {
            if (tryNextPassword())
                continue;
            settleNextPassword(false);
        }
        if (key == QLatin1String("BackupSoon")) {
            // Sent again after the warning; a warning that cannot be shown repeats nothing.
            if (box(key, {AnswerText}, ModalLayer::MbOk | ModalLayer::MbIconWarning) == kNoText)
                break;
            continue;
        }
        // Only commands called with this flag offer a repeat; for the others the missing answer is
        // shown as a plain error.
        if (key == QLatin1String("NoAnswer") && (flags & RepeatOnNoAnswer)) {
            const int answer =
                box(QStringLiteral("NoAnswerRepeat"), {}, ModalLayer::MbYesNo | ModalLayer::MbIconQuestion);
            // A question that cannot be shown counts as No: never an endless silent repeat.
            if (answer == ModalLayer::IdNo || answer == kNoText)
                break;
            continue;
        }
        if (key == QLatin1String("UnknowAnswer")) {
            if (box(key, {AnswerText}, ModalLayer::MbYesNo | ModalLayer::MbIconError) == ModalLayer::IdYes)
                openRequestLog();
            break;
        }
        box(key, {AnswerText}, ModalLayer::MbOk | ModalLayer::MbIconError);
        break;
    }
    // Not settled (no answer came): the old password was refused, so the new one stays for now.
    m_passwordBefore.reset();
    clearBuffers();
    return Success;
}

// False when there is no next password or it equals the one just refused, as sending it again
// would change nothing.
bool TFServerGo::tryNextPassword()
{
    ConnectParams *params = m_logView ? m_logView->engine()->connectParams() : nullptr;
    if (!params || m_nextPassword.isEmpty() || m_nextPassword == params->connection.password)
        return false;
    m_passwordBefore = params->connection.password;
    // Taking the value empties m_nextPassword, which keeps RunCommand() from trying it twice.
    params->connection.password = std::exchange(m_nextPassword, QString());
    return true;
}

// Does nothing unless tryNextPassword() has swapped the password, so RunCommand() may call it
// after any answer. A password taken by the server is saved only if the settings keep passwords.
void TFServerGo::settleNextPassword(bool taken)
{
    ConnectParams *params = m_logView ? m_logView->engine()->connectParams() : nullptr;
    if (!params || !m_passwordBefore)
        return;
    // Refused as well, the new password is not this user's: the old one comes back.
    if (!taken)
        params->connection.password = *m_passwordBefore;
    else if (params->passSave)
        params->save();
    m_passwordBefore.reset();
}

// The name must be a table of the local database, as it goes into the statement unquoted; the
// condition is SQL text without its WHERE. Zero also stands for a missing module, an unknown table
// or a result that is no number.
int TFServerGo::CountRows(const QString &table, const QString &condition)
{
    TDMMain *dm = dataModule();
    if (!dm || !TableAnswer::isLocalTable(dm->FIBDatabase, table))
        return 0;
    QString sql = QStringLiteral("SELECT COUNT(*) FROM ") + table;
    if (!condition.isEmpty())
        sql += QStringLiteral(" WHERE ") + condition;
    bool ok = false;
    const int n = dm->SingleValue(sql).toInt(&ok);
    return ok ? n : 0;
}

// Hours are not carried into days: 3725 gives "1:02:05" and 90000 gives "25:00:00". Negative input
// shows as zero.
QString TFServerGo::ElapsedText(qint64 seconds)
{
    seconds = qMax<qint64>(0, seconds);
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

void TFServerGo::TClockTimer()
{
    ui->LGoTime->setText(ElapsedText(m_transferClock.isValid() ? m_transferClock.elapsed() / 1000 : 0));
    if (m_animating) {
        // Grows ever more slowly: from 1 the first tick leads to 51, the next to about 51.98, and
        // the 100 of the bar is reached after some seven seconds. The level must not be 0, which
        // is why kind 6 sets it to 1 before the animation starts.
        WaitLevel += 50.0 / WaitLevel;
        m_innerPos = qRound(WaitLevel);
        ui->QPBProgress->setValue(qMin(ui->QPBProgress->maximum(), int(m_innerPos)));
        ui->QPBProgress->repaint();
    }
}

void TFServerGo::setWork(const QString &key)
{
    // Called for every drawn row, so an unchanged text is neither looked up nor set again.
    if (key == m_workKey)
        return;
    m_workKey = key;
    ui->LWork->setText(LangText(LangMessages, key));
}

// Lets a bar be redrawn at most every 100 ms, except when either position stands at its maximum,
// so the final state is always shown. A true result restarts the interval.
bool TFServerGo::refreshDue()
{
    if (m_refreshClock.isValid() && m_refreshClock.elapsed() < 100 && m_taskPos != m_taskMax &&
        m_innerPos != m_innerMax)
        return false;
    m_refreshClock.start();
    return true;
}

// Kinds 0 and 1 open and close a transfer, 2 starts a stage of number tasks and 3 steps it, 4 and
// 5 do the same for the inner bar. Kind 6 starts the wait for the server, 7 counts a row and 8 a
// file, where number is the bytes moved so far in the stage. stageKey is read for kind 2 alone.
void TFServerGo::ReportProgress(int kind, qint64 number, const QString &stageKey)
{
    QProgressBar *task = ui->QPBTask;
    QProgressBar *inner = ui->QPBProgress;
    auto setAnimating = [this](bool on) {
        m_animating = on;
        ui->AITransfer->setActive(on);
    };
    auto showTask = [&] {
        // Positions are 64-bit but the bar takes int, so they are clamped. The maximum is at least
        // 1, since a range of 0 to 0 would turn the bar into a busy indicator.
        task->setMaximum(int(qBound(qint64(1), m_taskMax, qint64(INT_MAX))));
        task->setValue(int(qBound(qint64(0), m_taskPos, qint64(task->maximum()))));
    };
    auto showInner = [&] {
        inner->setMaximum(int(qBound(qint64(1), m_innerMax, qint64(INT_MAX))));
        inner->setValue(int(qBound(qint64(0), m_innerPos, qint64(inner->maximum()))));
    };
    auto setTask = [&](qint64 pos, qint64 max) {
        m_taskPos = pos;
        m_taskMax = max;
        showTask();
    };
    auto setInner = [&](qint64 pos, qint64 max) {
        m_innerPos = pos;
        m_innerMax = max;
        showInner();
    };
    // Per second of the stage, as the statistics show it.
    auto perSecond = [this](double amount) { return amount / (double(m_stageClock.elapsed() / 1000) + 0.1); };
    auto oneDecimal = [](double v) { return qRound(v * 10.0) / 10.0; };
    const QString dataWork = QStringLiteral("DataWork");
    // After any of the other kinds the next row or file is drawn at once instead of waiting out
    // the interval.
    if (kind != 5 && kind != 7 && kind != 8)
        m_refreshClock.invalidate();
    switch (kind) {
    case 0:
        m_transferClock.start();
        m_stageClock.start();
        // A second start without an end must not push a second override cursor, as only one is
        // taken off.
        if (!m_cursorSet) {
            QApplication::setOverrideCursor(SharedCursors::cursor(SharedCursors::crServerGo));
            m_cursorSet = true;
        }
        setTask(0, 1);
        setInner(0, m_innerMax);
        TClock.start();
        ui->LGoTime->setText(QStringLiteral("0:00:00"));
        setWork(QStringLiteral("StartWork"));
        ui->LWhatDo->setText(LangText(LangMessages, QStringLiteral("DoIdentificate")));
        ui->LStatistic->clear();
        processMessages();
        break;
    case 1:
        TClock.stop();
        setAnimating(false);
        // Both bars are filled, whatever was reached, because a transfer may end early.
        setTask(m_taskMax, m_taskMax);
        setInner(m_innerMax, m_innerMax);
        setWork(QStringLiteral("FinalWork"));
        ui->LWhatDo->setText(LangText(LangMessages, QStringLiteral("DoFinalize")));
        processMessages();
        QThread::msleep(50);
        if (m_cursorSet) {
            QApplication::restoreOverrideCursor();
            m_cursorSet = false;
        }
        break;
    case 2:
        // Restarted for each stage, so the rates of kinds 7 and 8 are not thinned by earlier
        // stages.
        m_stageClock.start();
        setTask(0, number);
        ui->LWhatDo->setText(LangText(LangMessages, stageKey));
        break;
    case 3:
        setWork(dataWork);
        setTask(m_taskPos + 1, m_taskMax);
        // Below 1000 tasks each step is shown, from there on each tenth, to keep long runs from
        // being slowed by the display.
        if (m_taskMax < 1000 || m_taskPos % 10 == 0) {
            const double pos = double(m_taskPos);
            const double max = double(m_taskMax);
            // The share is in percent, 3 of 12 giving 25; an empty stage shows 0 instead of
            // dividing by it.
            ui->LStatistic->setText(FormatMessage(LangText(LangMessages, QStringLiteral("NextTaskProgress")),
                                                  {pos, max, max > 0 ? pos * 100.0 / max : 0.0}));
            processMessages();
        }
        break;
    case 4:
        setInner(0, number);
        break;
    case 5:
        // Every step is counted, even when the drawing is held back, so a later redraw shows the
        // true position.
        ++m_innerPos;
        if (refreshDue()) {
            setWork(dataWork);
            showInner();
        }
        if (m_innerPos % 10 == 0)
            processMessagesSoon();
        break;
    case 6:
        setWork(QStringLiteral("ServerWork"));
        // The inner bar is borrowed for the wait level, so its former range is lost; a stage that
        // needs one sets it with kind 4.
        setInner(0, 100);
        WaitLevel = 1.0;
        setAnimating(true);
        processMessagesSoon();
        break;
    case 7:
        // The first row ends the wait for the server; otherwise the timer would go on overwriting
        // the inner position.
        if (m_animating)
            setAnimating(false);
        ++m_innerPos;
        ++m_taskPos;
        if (refreshDue()) {
            setWork(dataWork);
            showInner();
            showTask();
            // The rate uses whole seconds plus 0.1, which avoids a division by zero in the first
            // second: 30 rows after 2.9 s count as 30 / 2.1, shown as 14.3.
            ui->LStatistic->setText(
                FormatMessage(LangText(LangMessages, QStringLiteral("AutoDataWork")),
                              {double(m_taskMax), double(m_taskPos), oneDecimal(perSecond(double(m_taskPos)))}));
        }
        if (m_taskPos % 10 == 0)
            processMessagesSoon();
        break;
    case 8:
        setAnimating(false);
        // A finished file fills the inner bar, so refreshDue() lets it be drawn without waiting.
        m_innerPos = m_innerMax;
        ++m_taskPos;
        if (refreshDue()) {
            const double bytes = double(number);
            setWork(QStringLiteral("FileWork"));
            showInner();
            showTask();
            ui->LStatistic->setText(
                FormatMessage(LangText(LangMessages, QStringLiteral("AutoFileWork")),
                              {double(m_taskMax), double(m_taskPos), bytes / 1024.0 / 1024.0,
                               oneDecimal(perSecond(double(m_taskPos))), oneDecimal(perSecond(bytes / 1024.0))}));
        }
        if (m_taskPos % 10 == 0)
            processMessagesSoon();
        break;
    default:
        break;
    }
}

// Returns false without a message when there is no data module, or when the store leaves its
// message key empty.
bool TFServerGo::StoreTableNode(const QDomElement &table)
{
    TDMMain *dm = dataModule();
    if (!dm)
        return false;
    // In the update transaction, where windows keep their pending edits: a conflict with them is impossible,
    // and a failure takes back this element alone.
    TableAnswer store(dm->FIBDatabase, dm->FIBTransactionUpDate);
    store.progress = [this](int kind, int value) { ReportProgress(kind, value); };
    if (store.StoreTableNode(table))
        return true;
    if (!store.messageKey().isEmpty())
        box(store.messageKey(), {store.messageArg()}, ModalLayer::MbOk | ModalLayer::MbIconError);
    return false;
}

// Yes opens the log, where the raw exchange can be read. Either way the command counts as failed,
// although RunCommand() had set Success.
void TFServerGo::showUnknownAnswer()
{
    if (box(QStringLiteral("UnknowAnswer"), {AnswerText}, ModalLayer::MbYesNo | ModalLayer::MbIconError) ==
        ModalLayer::IdYes)
        openRequestLog();
    Success = false;
}

bool TFServerGo::loadAnswer()
{
    // Emptied first, so that a failed parse does not leave the previous answer to be read as this
    // one.
    XMLData.clear();
    if (TableAnswer::parse(AnswerText, &XMLData))
        return true;
    // Not XML: the same answer as any other the program does not understand.
    showUnknownAnswer();
    return false;
}

bool TFServerGo::answeredQueryExecute()
{
    // The answer must match exactly, letter case included.
    if (AnswerText == QLatin1String("QUERY_EXECUTE"))
        return true;
    showUnknownAnswer();
    return false;
}

int TFServerGo::perDocument() const
{
    // A limit below one row would never finish an upload.
    return MaxPostInstr >= 1 ? MaxPostInstr : 1000;
}

// Called before a run of files to take back an earlier stop. When the button is not shown nobody
// can press it, and only the end of the program stops the run.
void TFServerGo::armFileAbort(bool shown)
{
    ui->BFileLoadAbort->setEnabled(true);
    ui->BFileLoadAbort->setVisible(shown);
    ui->DBCBWantAbort->hide();
    ui->BTerminate->hide();
}

bool TFServerGo::fileAbortWanted() const
{
    return !ui->BFileLoadAbort->isEnabled() || StopRequest::requested();
}

// The helper lives for this one call and works on this window, so its results are found in
// Success, AnswerText and the other members here.
bool TFServerGo::GetTables(QWidget *form, const QString &getName, const QString &putName, quint8 flags)
{
    return TableSetTransfer(*this).GetTables(form, getName, putName, flags);
}

bool TFServerGo::PutTables(const QString &putName, quint8 flags)
{
    return TableSetTransfer(*this).PutTables(putName, flags);
}

bool TFServerGo::LoadServerTable(const QString &command, quint8 flags)
{
    return TableSetTransfer(*this).LoadServerTable(command, flags);
}

// The three row uploads share one path in RowTransfer and differ only in the kind of change they
// name.
bool TFServerGo::PutUpdatedRows(const QString &operation, const QString &view, const QString &serverTable, quint8 flags)
{
    return RowTransfer(*this).PutRows(RowTransfer::Updated, operation, view, serverTable, flags);
}

bool TFServerGo::PutInsertedRows(const QString &operation, const QString &view, const QString &serverTable,
                                 quint8 flags)
{
    return RowTransfer(*this).PutRows(RowTransfer::Inserted, operation, view, serverTable, flags);
}

bool TFServerGo::PutDeletedRows(const QString &operation, const QString &view, const QString &serverTable, quint8 flags)
{
    return RowTransfer(*this).PutRows(RowTransfer::Deleted, operation, view, serverTable, flags);
}

bool TFServerGo::LockTables(const QString &operation, quint8 flags)
{
    return RowTransfer(*this).LockTables(operation, flags);
}

bool TFServerGo::UnlockTables(const QString &operation, quint8 flags)
{
    return RowTransfer(*this).UnlockTables(operation, flags);
}

bool TFServerGo::UploadFolderFiles(const QString &operation, quint8 flags)
{
    return RowTransfer(*this).UploadFolderFiles(operation, flags);
}

bool TFServerGo::DownloadTableFiles(FbDataSet *dataSet, quint8 flags)
{
    return RowTransfer(*this).DownloadTableFiles(dataSet, flags);
}
