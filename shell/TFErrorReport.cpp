/*
 * Presents a database error with its text, the SQL log and recent statements, and holds the user
 * there until one of two buttons is pressed. The error and SQL texts are appended from outside,
 * while the log is read from its file each time the dialog appears. Ignore just closes the dialog;
 * Terminate first shuts the database down and then runs a replaceable action that ends the
 * program.
 */
#include "shell/TFErrorReport.h"

#include "platform/db/FbDatabase.h"
#include "platform/db/FbSqlLogger.h"
#include "platform/ui/ModalLayer.h"
#include "shell/TDMMain.h"
#include "ui_TFErrorReport.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFontDatabase>

TFErrorReport::TFErrorReport(QWidget *parent, const LanguageContext &language)
    : QDialog(parent), ui(std::make_unique<Ui::TFErrorReport>())
{
    ui->setupUi(this);
    LoadLanguageSet(this, LangMessages, language);
    // Customising the window hints is what allows the title bar's close button to be taken away.
    setWindowFlags((windowFlags() | Qt::CustomizeWindowHint) & ~Qt::WindowCloseButtonHint &
                   ~Qt::WindowContextHelpButtonHint);
    QFont advice = ui->LAdvice->font();
    advice.setBold(true);
    ui->LAdvice->setFont(advice);
    ui->LAdvice->setStyleSheet(QStringLiteral("color: #800000;"));
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    for (QPlainTextEdit *m : {ui->MError, ui->MLog, ui->MSQL}) {
        m->setStyleSheet(QStringLiteral("QPlainTextEdit { background: black; color: white; }"));
        m->setFont(fixed);
        m->setLineWrapMode(QPlainTextEdit::NoWrap);
    }
    connect(ui->BIgnore, &QPushButton::clicked, this, &TFErrorReport::BIgnoreClick);
    connect(ui->BTerminate, &QPushButton::clicked, this, &TFErrorReport::BTerminateClick);
    // The default can be replaced or emptied by the owner; BTerminateClick() skips an empty one.
    terminateProgram = []() { QCoreApplication::exit(1); };
}

TFErrorReport::~TFErrorReport() = default;

QPlainTextEdit *TFErrorReport::MError() const
{
    return ui->MError;
}

QPlainTextEdit *TFErrorReport::MLog() const
{
    return ui->MLog;
}

QPlainTextEdit *TFErrorReport::MSQL() const
{
    return ui->MSQL;
}

void TFErrorReport::clearError()
{
    ui->MError->clear();
}

void TFErrorReport::appendError(const QStringList &lines)
{
    for (const QString &l : lines)
        ui->MError->appendPlainText(l);
}

void TFErrorReport::appendSql(const QStringList &lines)
{
    const bool empty = ui->MSQL->document()->isEmpty();
    // An empty document still counts one block, hence the separate test. The limit is checked
    // before the append: with 10000 lines held, 50 more make 10050, and the next call empties the
    // tab first.
    const int held = empty ? 0 : ui->MSQL->document()->blockCount();
    if (held > 10000)
        ui->MSQL->clear();
    for (const QString &l : lines)
        ui->MSQL->appendPlainText(l);
}

void TFErrorReport::clearTabs()
{
    ui->MError->clear();
    ui->MLog->clear();
    ui->MSQL->clear();
}

void TFErrorReport::showModal()
{
    m_showing = true;
    ModalLayer::execDialog(this);
    m_showing = false;
}

void TFErrorReport::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Override cursors are stacked, so all of them are popped; one left over would keep a busy
    // cursor above the buttons.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    emit shown();
    ui->PCError->setCurrentWidget(ui->TSError);
    ui->MLog->clear();
    if (DMMain && !DMMain->FIBSQLLogger->fileName().isEmpty()) {
        // Flushed before the file is read, so that the latest statements are in the text shown. If
        // the file cannot be opened, the tab stays empty.
        DMMain->FIBSQLLogger->flush();
        QFile log(DMMain->FIBSQLLogger->fileName());
        if (log.open(QIODevice::ReadOnly))
            ui->MLog->setPlainText(QString::fromUtf8(log.readAll()));
    }
}

void TFErrorReport::closeEvent(QCloseEvent *event)
{
    // The flag is up only while a button's handler runs done(), so a close request from elsewhere
    // is refused.
    if (m_closing)
        event->accept();
    else
        event->ignore();
}

void TFErrorReport::reject()
{
    // Escape and the system menu do not close the report: only its two buttons do.
}

void TFErrorReport::BIgnoreClick()
{
    m_closing = true;
    done(Ignore);
    m_closing = false;
}

void TFErrorReport::BTerminateClick()
{
    if (DMMain) {
        // Set before the database is touched, so that errors raised while it closes are dropped
        // instead of reported. The datasets close while the connection still stands.
        DMMain->setTerminating();
        DMMain->FIBDatabase->closeDataSets();
        DMMain->FIBDatabase->disconnect();
    }
    m_closing = true;
    done(Terminate);
    m_closing = false;
    // Comes last, when the dialog has already been closed with its result.
    if (terminateProgram)
        terminateProgram();
}
