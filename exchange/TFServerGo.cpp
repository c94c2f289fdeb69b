#include "TFServerGo.h"

#include "exchange/ConnectParams.h"
#include "exchange/TFLogView.h"
#include "exchange/TableAnswer.h"
#include "exchange/TableSetPart.h"
#include "exchange/UploadPlan.h"
#include "exchange/XmlBody.h"
#include "exchange/XmlElement.h"
#include "exchange/XmlScanner.h"
#include "platform/db/FbDataSet.h"
#include "platform/db/FbDatabase.h"
#include "platform/db/FbQuery.h"
#include "platform/db/FbTransaction.h"
#include "platform/ui/ModalLayer.h"
#include "shell/BusyFlag.h"
#include "shell/FileStore.h"
#include "shell/SharedCursors.h"
#include "shell/ShopSettings.h"
#include "shell/TDMMain.h"
#include "shell/TextRoutines.h"
#include "shell/WindowLooks.h"
#include "ui_TFServerGo.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QScreen>
#include <QThread>

TFServerGo *FServerGo = nullptr;

namespace {

const QString kTableScript = QStringLiteral("sc_table.php");
// What LangMessage returns when the language set lacks the key: no box was shown.
const int kNoText = 3;
const QString kDataTransfer = QStringLiteral("DataTransfer");

// A row names a file of the store when it has an upload time (its folder) and a plain file name, never a
// path that could lead out of the store.
bool namesStoreFile(const QDateTime &uploadTime, const QString &name)
{
    return uploadTime.isValid() && !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

int childElementCount(const QDomElement &e)
{
    int n = 0;
    for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        ++n;
    return n;
}

bool isFilesTable(const QString &serverTable)
{
    return serverTable.startsWith(QLatin1String("files_"), Qt::CaseInsensitive) ||
           serverTable.startsWith(QLatin1String("u_files_"), Qt::CaseInsensitive);
}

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
    ui->BTerminate->raise();
    ui->BFileLoadAbort->hide();
    ui->BTerminate->hide();
    LoadLanguageSet(this, LangMessages, language);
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
    if (m_logView)
        m_logView->engine()->onLongWait = nullptr;
    if (m_cursorSet)
        QApplication::restoreOverrideCursor();
    if (FServerGo == this)
        FServerGo = nullptr;
}

void TFServerGo::setLogView(TFLogView *logView)
{
    if (m_logView)
        m_logView->engine()->onLongWait = nullptr;
    m_logView = logView;
    if (!m_logView)
        return;
    m_logView->engine()->onLongWait = [this] { showLongWait(); };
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
    return m_dataModule ? m_dataModule : DMMain;
}

bool TFServerGo::isStopControl(const QObject *object) const
{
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
    return shopFolder() + FileStoreFolder(uploadTime) + QLatin1Char('/') + fileName;
}

int TFServerGo::box(const QString &key, const QVariantList &args, int style)
{
    return LangMessage(LangMessages, key, args, windowTitle(), style, this);
}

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
    ui->BFileLoadAbort->setEnabled(false);
}

void TFServerGo::showLongWait()
{
    ui->BFileLoadAbort->hide();
    ui->DBCBWantAbort->hide();
    ui->BTerminate->show();
    ui->BTerminate->raise();
}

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

bool TFServerGo::BeginTransfer(QWidget *form)
{
    if (transferRunning()) {
        box(QStringLiteral("ServerBusy"), {}, ModalLayer::MbOk | ModalLayer::MbIconError);
        return false;
    }
    m_running = true;
    if (form)
        form->setEnabled(false);
    m_callingForm = form;
    ReportProgress(0);
    ui->BFileLoadAbort->hide();
    ui->DBCBWantAbort->setChecked(false);
    ui->DBCBWantAbort->show();
    ui->BTerminate->hide();
    if (const QScreen *s = form && form->screen() ? form->screen() : QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
    show();
    ui->PButton->setFocus();
    repaint();
    if (m_busy)
        m_busy->setBusy(true);
    return true;
}

void TFServerGo::EndTransfer(QWidget *form)
{
    if (m_busy)
        m_busy->setBusy(false);
    const bool calling = m_running && form == m_callingForm.data();
    if (calling) {
        ui->BFileLoadAbort->hide();
        ui->DBCBWantAbort->show();
        ui->BTerminate->hide();
        ReportProgress(1);
    }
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

void TFServerGo::SelectScript(const QString &script)
{
    auto read = [this](const QString &key, const QString &defaultValue) {
        return m_settings ? m_settings->ReadShopIni(kDataTransfer, key, defaultValue) : defaultValue;
    };
    auto number = [&](const QString &key, int defaultValue) {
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

void TFServerGo::clearBuffers()
{
    Options.clear();
    DataFile.clear();
    XmlText.clear();
    ExtractFolder.clear();
    FileList.clear();
    ParamList.clear();
}

void TFServerGo::ClearParams()
{
    ParamList.clear();
}

void TFServerGo::AddParam(const QString &name, const QString &value)
{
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

void TFServerGo::SetExtractFolder(const QString &folder)
{
    ExtractFolder = folder;
}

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
    if (!m_body->RootNode())
        BeginXml();
    return m_body->AddCommand(name, serverTable);
}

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

bool TFServerGo::RunCommand(const QString &command, quint8 flags)
{
    ReportProgress(6);
    Success = false;
    // A body that could not be built has shown its message: nothing half-built is sent.
    const bool send = !m_bodyFailed;
    m_bodyFailed = false;
    while (send) {
        if (ui->DBCBWantAbort->isChecked()) {
            ui->DBCBWantAbort->setChecked(false);
            break;
        }
        const bool fileAbortShown = !ui->BFileLoadAbort->isHidden();
        const bool wantAbortShown = !ui->DBCBWantAbort->isHidden();
        QString key = QStringLiteral("NoAnswer");
        QElapsedTimer waited;
        waited.start();
        if (m_logView)
            m_logView->SendRequest(ScriptPath, command, Options, DataFile, XmlText, ExtractFolder, ParamList, FileList,
                                   key, AnswerText);
        m_serverWaitMs += waited.elapsed();
        ui->BFileLoadAbort->setVisible(fileAbortShown);
        ui->DBCBWantAbort->setVisible(wantAbortShown);
        Success = key.isEmpty();
        if (Success)
            break;
        if (key == QLatin1String("BackupSoon")) {
            // Sent again after the warning; a warning that cannot be shown repeats nothing.
            if (box(key, {AnswerText}, ModalLayer::MbOk | ModalLayer::MbIconWarning) == kNoText)
                break;
            continue;
        }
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
    clearBuffers();
    return Success;
}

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
        WaitLevel += 50.0 / WaitLevel;
        m_innerPos = qRound(WaitLevel);
        ui->QPBProgress->setValue(qMin(ui->QPBProgress->maximum(), int(m_innerPos)));
        ui->QPBProgress->repaint();
    }
}

void TFServerGo::setWork(const QString &key)
{
    if (key == m_workKey)
        return;
    m_workKey = key;
    ui->LWork->setText(LangText(LangMessages, key));
}

bool TFServerGo::refreshDue()
{
    if (m_refreshClock.isValid() && m_refreshClock.elapsed() < 100 && m_taskPos != m_taskMax &&
        m_innerPos != m_innerMax)
        return false;
    m_refreshClock.start();
    return true;
}

void TFServerGo::ReportProgress(int kind, qint64 number, const QString &stageKey)
{
    QProgressBar *task = ui->QPBTask;
    QProgressBar *inner = ui->QPBProgress;
    auto setAnimating = [this](bool on) {
        m_animating = on;
        ui->AITransfer->setActive(on);
    };
    auto showTask = [&] {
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
    if (kind != 5 && kind != 7 && kind != 8)
        m_refreshClock.invalidate();
    switch (kind) {
    case 0:
        m_transferClock.start();
        m_stageClock.start();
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
        m_stageClock.start();
        setTask(0, number);
        ui->LWhatDo->setText(LangText(LangMessages, stageKey));
        break;
    case 3:
        setWork(dataWork);
        setTask(m_taskPos + 1, m_taskMax);
        if (m_taskMax < 1000 || m_taskPos % 10 == 0) {
            const double pos = double(m_taskPos);
            const double max = double(m_taskMax);
            ui->LStatistic->setText(FormatMessage(LangText(LangMessages, QStringLiteral("NextTaskProgress")),
                                                  {pos, max, max > 0 ? pos * 100.0 / max : 0.0}));
            processMessages();
        }
        break;
    case 4:
        setInner(0, number);
        break;
    case 5:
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
        setInner(0, 100);
        WaitLevel = 1.0;
        setAnimating(true);
        processMessagesSoon();
        break;
    case 7:
        if (m_animating)
            setAnimating(false);
        ++m_innerPos;
        ++m_taskPos;
        if (refreshDue()) {
            setWork(dataWork);
            showInner();
            showTask();
            ui->LStatistic->setText(
                FormatMessage(LangText(LangMessages, QStringLiteral("AutoDataWork")),
                              {double(m_taskMax), double(m_taskPos), oneDecimal(perSecond(double(m_taskPos)))}));
        }
        if (m_taskPos % 10 == 0)
            processMessagesSoon();
        break;
    case 8:
        setAnimating(false);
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

namespace {

// A row of a files table as the transfers need it.
struct FileRow
{
    qint64 id = 0;
    QDateTime uploadTime;
    QString fileName;
    qint64 fileSize = 0;
};

FbQuery *newQuery(TDMMain *dm, const char *name, FbTransaction *transaction, QObject *parent)
{
    auto *q = new FbQuery(dm->FIBDatabase, parent);
    q->setObjectName(QString::fromLatin1(name));
    q->setTransaction(transaction);
    return q;
}

// A statement on the auto-commit query: the update transaction, committed at once.
bool autoCommit(TDMMain *dm, const QString &sql, const QVariantMap &params = {})
{
    FbQuery q(dm->FIBDatabase);
    q.setObjectName(QStringLiteral("QAutoCommit"));
    q.setTransaction(dm->FIBTransactionUpDate);
    q.setAutoCommit(true);
    q.setSql(sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        q.setParam(it.key(), it.value());
    return q.exec();
}

// The rows of a files table (checked against the schema by the caller) that match the condition.
bool readFileRows(TDMMain *dm, const QString &table, const QString &condition, QList<FileRow> *rows)
{
    FbQuery q(dm->FIBDatabase);
    q.setObjectName(QStringLiteral("QSelect"));
    q.setTransaction(dm->FIBTransaction);
    q.setSql(QStringLiteral("SELECT id, upload_time, file_name, file_size FROM %1%2 ORDER BY id")
                 .arg(table, condition.isEmpty() ? QString() : QStringLiteral(" WHERE ") + condition));
    if (!q.exec())
        return false;
    for (; !q.eof(); q.next())
        rows->append(
            {q.value(0).toLongLong(), q.value(1).toDateTime(), q.value(2).toString(), q.value(3).toLongLong()});
    q.close();
    return true;
}

// Sets UPLOAD_OK of the rows given, in one transaction of the update query.
bool setUploadOk(TDMMain *dm, const QString &table, const QList<qint64> &ids, int value)
{
    if (ids.isEmpty())
        return true;
    FbTransaction *t = dm->FIBTransactionUpDate;
    FbQuery q(dm->FIBDatabase);
    q.setObjectName(QStringLiteral("QUpdate"));
    q.setTransaction(t);
    q.setSql(QStringLiteral("UPDATE %1 SET upload_ok = :UPLOAD_OK WHERE id = :ID").arg(table));
    if (!t->ensureStarted())
        return false;
    for (qint64 id : ids) {
        q.setParam(QStringLiteral("UPLOAD_OK"), value);
        q.setParam(QStringLiteral("ID"), id);
        if (!q.exec()) {
            t->rollback();
            return false;
        }
    }
    return t->commit();
}

} // namespace

bool TFServerGo::StoreTableNode(const QDomElement &table)
{
    TDMMain *dm = dataModule();
    if (!dm)
        return false;
    TableAnswer store(dm->FIBDatabase);
    store.progress = [this](int kind, int value) { ReportProgress(kind, value); };
    if (store.StoreTableNode(table))
        return true;
    if (!store.messageKey().isEmpty())
        box(store.messageKey(), {store.messageArg()}, ModalLayer::MbOk | ModalLayer::MbIconError);
    return false;
}

void TFServerGo::showUnknownAnswer()
{
    if (box(QStringLiteral("UnknowAnswer"), {AnswerText}, ModalLayer::MbYesNo | ModalLayer::MbIconError) ==
        ModalLayer::IdYes)
        openRequestLog();
    Success = false;
}

bool TFServerGo::loadAnswer()
{
    XMLData.clear();
    if (TableAnswer::parse(AnswerText, &XMLData))
        return true;
    // Not XML: the same answer as any other the program does not understand.
    showUnknownAnswer();
    return false;
}

int TFServerGo::perDocument() const
{
    // A limit below one row would never finish an upload.
    return MaxPostInstr >= 1 ? MaxPostInstr : 1000;
}

bool TFServerGo::GetTables(QWidget *form, const QString &getName, const QString &putName, quint8 flags)
{
    TDMMain *dm = dataModule();
    SelectScript(kTableScript);
    ReportProgress(2, 1, QStringLiteral("DoIdentificate"));
    Options =
        QStringLiteral("get_command=") + UrlEncode(getName) + QStringLiteral("&put_command=") + UrlEncode(putName);
    if (!RunCommand(QStringLiteral("WANT_GET_TABLES"), flags | RepeatOnNoAnswer))
        return false;
    if (AnswerText == QLatin1String("ALLOW")) {
        if (form)
            SetEditLook(form);
    } else if (AnswerText == QLatin1String("READ_ONLY")) {
        if (form)
            SetReadOnlyLook(form);
    } else if (AnswerText.startsWith(QLatin1String("TABLES_BUSY"))) {
        // The holder's name travels in UTF-8 whatever the code page of the rest.
        const QByteArray raw = m_logView ? m_logView->engine()->lastAnswerBytes() : QByteArray();
        const QString holder = QString::fromUtf8(raw.mid(11)).trimmed();
        if (!(flags & ReadOnlyIfBusy)) {
            box(QStringLiteral("TablesBusyFull"), {holder}, ModalLayer::MbOk | ModalLayer::MbIconWarning);
            Success = false;
            return false;
        }
        if (box(QStringLiteral("TablesBusy"), {holder}, ModalLayer::MbYesNo | ModalLayer::MbIconWarning) !=
            ModalLayer::IdYes) {
            Success = false;
            return false;
        }
        if (form)
            SetReadOnlyLook(form);
    }
    if (!dm)
        return failed();

    ReportProgress(2, 1, QStringLiteral("DoTransferData"));
    Options = QStringLiteral("starting=yes&get_command=") + UrlEncode(getName);
    QStringList filesTables;
    // The whole set is stored in one transaction: a download that fails on the way leaves every local
    // table of the set as it was, and one commit costs the database far less than one a part.
    FbTransaction download(dm->FIBDatabase, FbTransaction::RepeatableRead);
    download.setObjectName(QStringLiteral("TableSetTransaction"));
    TableAnswer store(dm->FIBDatabase, &download);
    store.setCommitEach(false);
    store.progress = [this](int kind, int value) { ReportProgress(kind, value); };
    for (bool last = false; !last;) {
        if (!RunCommand(QStringLiteral("GET_TABLES"), flags | RepeatOnNoAnswer))
            break;
        // A part is read as a stream and its rows stored as they come, so no document of it is built.
        TableSetPart part;
        TableAnswer generators(dm->FIBDatabase);
        qint64 rows = 0;
        QString failedKey;
        QString failedArg;
        part.onSystem = [&] {
            ServerUserId = part.userId;
            if (m_taskPos <= 0)
                ReportProgress(2, part.totalRows, QStringLiteral("DoTransferData"));
            return true;
        };
        part.onGenerator = [&](const QString &table, const QString &value) {
            if (generators.SetGenerator(table, value))
                return true;
            failedKey = generators.messageKey();
            failedArg = generators.messageArg();
            return false;
        };
        part.onTableFiles = [&](const QStringList &tables) {
            if (!FileReSend && !autoCommit(dm, QStringLiteral("DELETE FROM files_cache")))
                return false;
            for (const QString &table : tables) {
                if (!TableAnswer::isLocalTable(dm->FIBDatabase, table)) {
                    failedKey = QStringLiteral("UnknownTable");
                    failedArg = table;
                    return false;
                }
                filesTables << table;
                if (!FileReSend &&
                    !autoCommit(dm,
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
        if (!part.read(AnswerText)) {
            if (part.xmlError() || failedKey == QLatin1String("UnknowAnswer"))
                showUnknownAnswer();
            else if (!failedKey.isEmpty())
                failWith(failedKey, {failedArg});
            Success = false;
            break;
        }
        // A part without SYSTEM still names the user.
        ServerUserId = part.userId;
        last = part.happyEnd;
        // A part that is not the last must move the download on, or it would be asked for forever.
        if (!last && rows == 0) {
            failWith(QStringLiteral("EmptyPart"));
            break;
        }
        Options = part.commandOptions;
    }
    if (Success && download.isActive() && !download.commit())
        failed();
    if (download.isActive())
        download.rollback();

    ReportProgress(2, 1, QStringLiteral("DoCountFiles"));
    if (!Success || filesTables.isEmpty())
        return Success;
    qint64 missing = 0;
    if (!checkTableFiles(filesTables, &missing))
        return false;
    ReportProgress(2, missing, QStringLiteral("DoTransferFile"));
    ui->BFileLoadAbort->setEnabled(true);
    ui->BFileLoadAbort->show();
    ui->DBCBWantAbort->hide();
    ui->BTerminate->hide();
    return downloadTableFiles(filesTables, flags);
}

bool TFServerGo::checkTableFiles(const QStringList &tables, qint64 *missing)
{
    TDMMain *dm = dataModule();
    for (const QString &table : tables) {
        if (!autoCommit(dm, QStringLiteral("UPDATE %1 SET upload_ok = 0").arg(table)))
            return failed();
        if (!FileReSend) {
            QList<FileRow> rows;
            if (!readFileRows(dm, table, QString(), &rows))
                return failed();
            QList<qint64> present;
            for (const FileRow &r : std::as_const(rows))
                if (namesStoreFile(r.uploadTime, r.fileName) &&
                    QFileInfo::exists(localFilePath(r.uploadTime, r.fileName)))
                    present << r.id;
            if (!setUploadOk(dm, table, present, 1))
                return failed();
            // A file whose upload time changed on the server is fetched again.
            if (!autoCommit(dm,
                            QStringLiteral("UPDATE %1 SET upload_ok = 0 WHERE EXISTS ( SELECT files_cache.id FROM "
                                           "files_cache WHERE %1.id = files_cache.id AND files_cache.table_name = "
                                           ":TABLE_NAME AND %1.upload_time <> files_cache.upload_time )")
                                .arg(table),
                            {{QStringLiteral("TABLE_NAME"), table}}))
                return failed();
        }
        *missing += CountRows(table, QStringLiteral("upload_ok = 0"));
    }
    return true;
}

bool TFServerGo::downloadTableFiles(const QStringList &tables, quint8 flags)
{
    TDMMain *dm = dataModule();
    qint64 bytes = 0;
    for (const QString &table : tables) {
        QList<FileRow> rows;
        if (!readFileRows(dm, table, QStringLiteral("upload_ok = 0"), &rows))
            return failed();
        ClearParams();
        qint64 batch = 0;
        int n = 1;
        for (int i = 0; i < rows.size() && ui->BFileLoadAbort->isEnabled(); ++i) {
            const FileRow &r = rows.at(i);
            // A row that names no file of the store is never asked for.
            if (namesStoreFile(r.uploadTime, r.fileName)) {
                AddParam(QStringLiteral("file") + QString::number(n),
                         BackslashToSlash(FileStoreFolder(r.uploadTime) + QLatin1Char('/') + r.fileName));
                batch += qMax<qint64>(0, r.fileSize);
                bytes += qMax<qint64>(0, r.fileSize);
                ++n;
            }
            ReportProgress(8, bytes);
            // Files of no recorded size go with the batch too, so that none is left behind.
            if (n > 1 && (batch >= qint64(MaxFileSize) * 1024 || i == rows.size() - 1)) {
                SetExtractFolder(shopFolder());
                if (!RunCommand(QStringLiteral("DOWNLOAD_FILES"), flags | RepeatOnNoAnswer))
                    break;
                batch = 0;
                ClearParams();
                n = 1;
            }
        }
        if (!Success || !ui->BFileLoadAbort->isEnabled())
            break;
        // Present only when the file really is in the store now; the server leaves out what it lacks.
        if (!markPresentFiles(table))
            return failed();
    }
    return Success;
}

bool TFServerGo::markPresentFiles(const QString &table)
{
    TDMMain *dm = dataModule();
    QList<FileRow> rows;
    if (!readFileRows(dm, table, QStringLiteral("upload_ok = 0"), &rows))
        return false;
    QList<qint64> present;
    for (const FileRow &r : std::as_const(rows))
        if (namesStoreFile(r.uploadTime, r.fileName) && QFileInfo::exists(localFilePath(r.uploadTime, r.fileName)))
            present << r.id;
    return setUploadOk(dm, table, present, 1);
}

bool TFServerGo::sendFileBatches(const QString &operation, QList<PendingFile> files, quint8 flags,
                                 const std::function<bool(const QList<PendingFile> &)> &sent)
{
    qint64 bytes = 0;
    while (!files.isEmpty()) {
        qint64 batch = 0;
        int count = 0;
        while (count < files.size()) {
            FileList << files.at(count).path;
            batch += files.at(count).size;
            bytes += files.at(count).size;
            ++count;
            ReportProgress(8, bytes);
            if (batch > qint64(MaxFileSize) * 1024)
                break;
        }
        Options = QStringLiteral("for_command=") + UrlEncode(operation);
        if (!RunCommand(QStringLiteral("UPLOAD_FILES"), flags | RepeatOnNoAnswer))
            return false;
        if (sent && !sent(files.mid(0, count)))
            return failed();
        files.remove(0, count);
    }
    return true;
}

bool TFServerGo::PutTables(const QString &putName, quint8 flags)
{
    TDMMain *dm = dataModule();
    SelectScript(kTableScript);
    ReportProgress(2, 1, QStringLiteral("DoIdentificate"));
    Options = QStringLiteral("for_command=") + UrlEncode(putName);
    if (!RunCommand(QStringLiteral("WANT_PUT_TABLES"), flags | RepeatOnNoAnswer))
        return false;
    if (!loadAnswer())
        return false;
    struct Pair
    {
        QString local;
        QString server;
        int rows = 0;
    };
    QList<Pair> pairs;
    const QDomElement list = XMLData.documentElement()
                                 .firstChildElement(QStringLiteral("SYSTEM"))
                                 .firstChildElement(QStringLiteral("TABLES"));
    for (QDomElement e = list.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        pairs.append({e.attribute(QStringLiteral("LocalTable")), e.attribute(QStringLiteral("ServerTable")), 0});
    // Every table is checked before anything is cleared on the server.
    qint64 total = 0;
    for (Pair &p : pairs) {
        if (!dm || !TableAnswer::isLocalTable(dm->FIBDatabase, p.local))
            return failWith(QStringLiteral("UnknownTable"), {p.local});
        p.rows = CountRows(p.local);
        total += p.rows;
    }
    ReportProgress(2, total, QStringLiteral("DoTransferData"));

    QList<int> counts;
    for (const Pair &p : std::as_const(pairs))
        counts << p.rows;
    const QList<UploadDocument> documents = PlanUploadDocuments(counts, perDocument());
    for (int d = 0; d < documents.size(); ++d) {
        BeginXml();
        for (const UploadStep &step : documents.at(d)) {
            const Pair &p = pairs.at(step.table);
            if (step.kind == UploadStep::Clear)
                AddCommand(QStringLiteral("Clear"), p.server);
            else
                AddTableRows(QStringLiteral("Insert"), p.local, p.server, step.from, step.to);
        }
        EndXml();
        Options = QStringLiteral("for_command=") + UrlEncode(putName) + UploadPartOptions(d, documents.size());
        if (!RunCommand(QStringLiteral("PUT_TABLES"), flags & ~RepeatOnNoAnswer))
            return false;
    }

    ReportProgress(2, pairs.size(), QStringLiteral("DoCountFiles"));
    QList<PendingFile> pending;
    QString absent;
    for (const Pair &p : std::as_const(pairs)) {
        ReportProgress(3);
        if (!isFilesTable(p.server))
            continue;
        QList<FileRow> rows;
        const QString condition =
            FileReSend ? QStringLiteral("base_id IS NULL") : QStringLiteral("base_id IS NULL AND upload_ok = 2");
        if (!readFileRows(dm, p.local, condition, &rows))
            return failed();
        if (!rows.isEmpty())
            ReportProgress(4, rows.size());
        for (const FileRow &r : std::as_const(rows)) {
            ReportProgress(5);
            const QString path = localFilePath(r.uploadTime, r.fileName);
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
        box(QStringLiteral("FileNotFound"), {absent}, ModalLayer::MbOk | ModalLayer::MbIconWarning);
    if (!pending.isEmpty()) {
        ReportProgress(2, pending.size(), QStringLiteral("DoTransferFile"));
        const bool filesSent = sendFileBatches(putName, pending, flags, [dm](const QList<PendingFile> &batch) {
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

    ReportProgress(2, 1, QStringLiteral("DoDependent"));
    BeginXml();
    for (const Pair &p : std::as_const(pairs)) {
        // Each table's own generator goes with it; a table without a local generator sends none.
        const QString generator = QStringLiteral("GEN_") + p.local + QStringLiteral("_id");
        if (TableAnswer::isIdentifier(generator) && dm->FIBDatabase->hasGenerator(generator)) {
            const qint64 value = dm->FIBDatabase->genId(generator, 0);
            if (value < 0) {
                m_body->BeginXml();
                return failed();
            }
            AddCommand(QStringLiteral("Generator"), p.server)
                ->setAttribute(QStringLiteral("GenValue"), QString::number(value));
        }
        AddCommand(QStringLiteral("ClearDependent"), p.server);
    }
    EndXml();
    Options = QStringLiteral("for_command=") + UrlEncode(putName);
    if (!RunCommand(QStringLiteral("PUT_TABLES"), flags | RepeatOnNoAnswer))
        return false;

    ReportProgress(2, 1, QStringLiteral("DoUnlock"));
    BeginXml();
    if (flags & ReleaseLocks)
        for (const Pair &p : std::as_const(pairs))
            AddCommand(QStringLiteral("Unlock"), p.server);
    EndXml();
    Options = QStringLiteral("for_command=") + UrlEncode(putName);
    return RunCommand(QStringLiteral("PUT_TABLES"), flags | RepeatOnNoAnswer);
}

bool TFServerGo::LoadServerTable(const QString &command, quint8 flags)
{
    const QStringList kept = ParamList;
    qint64 total = 10;
    qint64 next = 1;
    ReportProgress(2, 10, QStringLiteral("DoTransferData"));
    Success = true;
    while (next <= total) {
        ParamList = kept;
        Options = QStringLiteral("start=") + QString::number(next);
        if (!RunCommand(command, flags))
            return false;
        if (!loadAnswer())
            return false;
        const QDomElement table = XMLData.documentElement().firstChildElement(QStringLiteral("TABLE"));
        bool ok = false;
        total = table.attribute(QStringLiteral("RowsCount")).toLongLong(&ok);
        if (!ok)
            total = 0;
        if (m_taskPos <= 0)
            ReportProgress(2, total, QStringLiteral("DoTransferData"));
        const int rows = childElementCount(table);
        next += rows;
        if (!table.isNull() && !StoreTableNode(table)) {
            Success = false;
            return false;
        }
        // A page without rows while more are announced would be asked for forever.
        if (rows == 0 && next <= total)
            return failWith(QStringLiteral("EmptyPart"));
    }
    return Success;
}

bool TFServerGo::putRows(RowUpload kind, const QString &operation, const QString &view, const QString &serverTable,
                         quint8 flags)
{
    TDMMain *dm = dataModule();
    if (!dm || !TableAnswer::isLocalTable(dm->FIBDatabase, view))
        return failWith(QStringLiteral("UnknownTable"), {view});
    const int n = CountRows(view);
    SelectScript(kTableScript);
    ReportProgress(2, n, QStringLiteral("DoData"));
    Success = true;
    FbTransaction *update = dm->FIBTransactionUpDate;
    std::unique_ptr<FbQuery> setBase;
    if (kind == Inserted && n > 0) {
        // One transaction for every slice: the select of later slices does not see the ids written back.
        setBase.reset(newQuery(dm, "QUpdate", update, nullptr));
        setBase->setSql(QStringLiteral("UPDATE %1 SET base_id = :BASE_ID WHERE id = :ID").arg(view));
        if (!update->ensureStarted())
            return failed();
    }
    const int room = perDocument();
    for (int from = 0; from < n && Success; from += room) {
        const int to = qMin(n, from + room);
        BeginXml();
        if (kind == Deleted) {
            FbQuery ids(dm->FIBDatabase);
            ids.setObjectName(QStringLiteral("QSelect"));
            ids.setTransaction(dm->FIBTransaction);
            ids.setSql(
                QStringLiteral("SELECT FIRST %1 SKIP %2 id FROM %3 ORDER BY id").arg(to - from).arg(from).arg(view));
            if (!ids.exec()) {
                m_body->BeginXml();
                failed();
                break;
            }
            for (; !ids.eof(); ids.next())
                AddCommand(QStringLiteral("Delete"), serverTable)
                    ->setAttribute(QStringLiteral("ID"), ids.value(0).toString());
            ids.close();
        } else {
            AddTableRows(kind == Updated ? QStringLiteral("Update") : QStringLiteral("InsertAutoGen"), view,
                         serverTable, from, to);
        }
        EndXml();
        Options = QStringLiteral("for_command=") + UrlEncode(operation);
        if (!RunCommand(QStringLiteral("PUT_TABLES"), kind == Inserted ? flags : flags | RepeatOnNoAnswer))
            break;
        if (kind != Inserted)
            continue;
        if (!loadAnswer())
            break;
        const QDomElement table = XMLData.documentElement().firstChildElement(QStringLiteral("TABLE"));
        ReportProgress(4, childElementCount(table));
        for (QDomElement row = table.firstChildElement(); !row.isNull(); row = row.nextSiblingElement()) {
            bool baseOk = false;
            bool idOk = false;
            const qint64 baseId = row.attribute(QStringLiteral("base_id")).toLongLong(&baseOk);
            const qint64 id = row.attribute(QStringLiteral("id")).toLongLong(&idOk);
            // A pair that is not two numbers is not a server id; that row stays unsent.
            if (baseOk && idOk) {
                setBase->setParam(QStringLiteral("BASE_ID"), baseId);
                setBase->setParam(QStringLiteral("ID"), id);
                if (!setBase->exec()) {
                    failed();
                    break;
                }
            }
            ReportProgress(5);
        }
    }
    if (setBase && update->isActive() && !update->commit())
        failed();
    return Success;
}

bool TFServerGo::PutUpdatedRows(const QString &operation, const QString &view, const QString &serverTable, quint8 flags)
{
    return putRows(Updated, operation, view, serverTable, flags);
}

bool TFServerGo::PutInsertedRows(const QString &operation, const QString &view, const QString &serverTable,
                                 quint8 flags)
{
    return putRows(Inserted, operation, view, serverTable, flags);
}

bool TFServerGo::PutDeletedRows(const QString &operation, const QString &view, const QString &serverTable, quint8 flags)
{
    return putRows(Deleted, operation, view, serverTable, flags);
}

bool TFServerGo::LockTables(const QString &operation, quint8 flags)
{
    SelectScript(kTableScript);
    ReportProgress(2, 1, QStringLiteral("DoLock"));
    for (;;) {
        Options = QStringLiteral("for_command=") + UrlEncode(operation);
        if (!RunCommand(QStringLiteral("LOCK_TABLES"), flags | RepeatOnNoAnswer))
            return false;
        if (!AnswerText.startsWith(QLatin1String("TABLES_BUSY")))
            return true;
        const QByteArray raw = m_logView ? m_logView->engine()->lastAnswerBytes() : QByteArray();
        const QString holder = QString::fromUtf8(raw.mid(11)).trimmed();
        // Only Retry asks again; Cancel, or a question that cannot be shown, gives up.
        if (box(QStringLiteral("TablesBusyFull"), {holder}, ModalLayer::MbRetryCancel | ModalLayer::MbIconWarning) !=
            ModalLayer::IdRetry)
            return failed();
    }
}

bool TFServerGo::UnlockTables(const QString &operation, quint8 flags)
{
    SelectScript(kTableScript);
    ReportProgress(2, 1, QStringLiteral("DoUnlock"));
    Options = QStringLiteral("for_command=") + UrlEncode(operation);
    return RunCommand(QStringLiteral("UNLOCK_TABLES"), flags | RepeatOnNoAnswer);
}

bool TFServerGo::UploadFolderFiles(const QString &operation, quint8 flags)
{
    SelectScript(kTableScript);
    QList<PendingFile> files;
    // Depth first, each folder's files before its sub-folders, in name order.
    const std::function<void(const QString &)> collect = [&](const QString &folder) {
        const QDir dir(folder);
        for (const QFileInfo &f : dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name))
            files.append({f.filePath(), QString(), 0, f.size()});
        for (const QFileInfo &d : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name))
            if (!d.isSymLink())
                collect(d.filePath());
    };
    if (!shopFolder().isEmpty())
        collect(shopFolder() + QStringLiteral("files"));
    ReportProgress(2, files.size(), QStringLiteral("DoTransferFile"));
    Success = true;
    return sendFileBatches(operation, files, flags, {});
}

bool TFServerGo::DownloadTableFiles(FbDataSet *dataSet, quint8 flags)
{
    if (!dataSet || !dataSet->isActive())
        return failed();
    for (const char *field : {"UPLOAD_OK", "UPLOAD_TIME", "FILE_NAME", "FILE_SIZE"})
        if (dataSet->fieldIndex(QLatin1String(field)) < 0)
            return failed();
    SelectScript(kTableScript);
    ReportProgress(2, dataSet->recordCount(), QStringLiteral("DoTransferFile"));
    ui->BFileLoadAbort->setEnabled(true);
    ui->BFileLoadAbort->hide();
    ui->DBCBWantAbort->hide();
    ui->BTerminate->hide();
    dataSet->first();
    dataSet->disableControls();
    ClearParams();
    auto exists = [&] {
        const QString name = dataSet->value(QStringLiteral("FILE_NAME")).toString();
        const QDateTime time = dataSet->value(QStringLiteral("UPLOAD_TIME")).toDateTime();
        return namesStoreFile(time, name) && QFileInfo::exists(localFilePath(time, name));
    };
    auto setUploadOk = [&](int value) {
        const QVariant now = dataSet->value(QStringLiteral("UPLOAD_OK"));
        if (!now.isNull() && now.toInt() == value)
            return true;
        return dataSet->edit() && dataSet->setValue(QStringLiteral("UPLOAD_OK"), value) && dataSet->post();
    };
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
            state = !FileReSend && exists() ? 1 : 0;
            if (!setUploadOk(state)) {
                stopped = true;
                failed();
                break;
            }
        }
        if (!waiting && state == 0 &&
            namesStoreFile(dataSet->value(QStringLiteral("UPLOAD_TIME")).toDateTime(),
                           dataSet->value(QStringLiteral("FILE_NAME")).toString())) {
            const qint64 size = qMax<qint64>(0, dataSet->value(QStringLiteral("FILE_SIZE")).toLongLong());
            AddParam(QStringLiteral("file") + QString::number(n),
                     BackslashToSlash(FileStoreFolder(dataSet->value(QStringLiteral("UPLOAD_TIME")).toDateTime()) +
                                      QLatin1Char('/') + dataSet->value(QStringLiteral("FILE_NAME")).toString()));
            bytes += size;
            batch += size;
            ++n;
        }
        ReportProgress(8, bytes);
        if (n > 1 && (batch >= qint64(MaxFileSize) * 1024 || i == count - 1)) {
            SetExtractFolder(shopFolder());
            asked = true;
            if (!RunCommand(QStringLiteral("DOWNLOAD_FILES"), flags | RepeatOnNoAnswer)) {
                stopped = true;
                break;
            }
            ClearParams();
            n = 1;
            batch = 0;
        }
    }
    // Nothing to ask for is no failure, whatever an earlier command of the transfer did.
    if (!asked && !stopped)
        Success = true;
    // Present only when the file is in the store now: the server leaves out what it does not have.
    if (Success) {
        for (int i = 0; i < count; ++i) {
            dataSet->setCurrentRow(i);
            const QVariant state = dataSet->value(QStringLiteral("UPLOAD_OK"));
            if (!state.isNull() && state.toInt() == 2)
                continue;
            if (!setUploadOk(exists() ? 1 : 0)) {
                failed();
                break;
            }
        }
    }
    dataSet->enableControls();
    dataSet->first();
    return Success;
}
