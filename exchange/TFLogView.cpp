/*
 * Shows the request log and gives the program its way to the gateway's request engine. The
 * constructor hangs two callbacks on the engine: a changed log comes back to showLines(), and an
 * archive that needs a place on disk comes back to chooseZipFile(). SendRequest() and
 * KillRequest() pass straight on to that engine. The registered action shows the existing window
 * through FLogView and does nothing while there is none.
 */
#include "TFLogView.h"

#include "platform/ui/ModalLayer.h"
#include "shell/WindowRegistry.h"
#include "ui_TFLogView.h"

#include <QFileDialog>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>

TFLogView *FLogView = nullptr;

namespace {
// The start-up creates the log; the strip's action shows it.
[[maybe_unused]] const bool registered = WindowRegistry::add(QStringLiteral("ALogView"), []() {
    if (FLogView)
        FLogView->show();
});
} // namespace

TFLogView::TFLogView(const LanguageContext &language, QWidget *parent)
    : TFToolWindow(parent), ui(std::make_unique<Ui::TFLogView>())
{
    ui->setupUi(this);
    setIconName(QStringLiteral("ALogView"));
    m_saveDialog = new QFileDialog(this);
    m_saveDialog->setObjectName(QStringLiteral("SDFile"));
    m_saveDialog->setWindowTitle(QStringLiteral("Save file"));
    m_saveDialog->setAcceptMode(QFileDialog::AcceptSave);
    m_saveDialog->setFileMode(QFileDialog::AnyFile);
    m_saveDialog->setNameFilter(QStringLiteral("*.zip"));
    m_saveDialog->setDefaultSuffix(QStringLiteral("zip"));
    LoadLanguageSet(this, LangMessages, language);

    connect(ui->BLogClear, &QPushButton::clicked, this, &TFLogView::BLogClearClick);
    // Both callbacks hold this window's bare pointer, which works because the engine is its
    // member.
    m_engine.log().changed = [this] { showLines(); };
    m_engine.chooseZipFile = [this] { return chooseZipFile(); };
}

TFLogView::~TFLogView()
{
    // The engine is destroyed only after this body, so a log change during its end must not call
    // into a half-destroyed window.
    m_engine.log().changed = nullptr;
    // Another instance may hold the global pointer; only its own entry is cleared.
    if (FLogView == this)
        FLogView = nullptr;
}

QPlainTextEdit *TFLogView::MLog() const
{
    return ui->MLog;
}

// The engine fills messageKey and answer; RunCommand() in the transfer window reads an empty key
// as success.
void TFLogView::SendRequest(const QString &scriptPath, const QString &command, const QString &options,
                            const QString &dataFile, const QByteArray &xmlText, const ExtractRule &extract,
                            const QStringList &paramList, const QStringList &fileList, QString &messageKey,
                            QString &answer, bool textAsStream)
{
    m_engine.SendRequest(scriptPath, command, options, dataFile, xmlText, extract, paramList, fileList, messageKey,
                         answer, textAsStream);
}

void TFLogView::KillRequest()
{
    m_engine.KillRequest();
}

void TFLogView::showLines()
{
    // The whole text is replaced, so the scroll bar is then moved to its end to keep the newest
    // lines in view.
    ui->MLog->setPlainText(m_engine.log().text());
    QScrollBar *bar = ui->MLog->verticalScrollBar();
    bar->setValue(bar->maximum());
}

void TFLogView::BLogClearClick()
{
    m_engine.log().clear();
}

QString TFLogView::chooseZipFile()
{
    m_saveDialog->selectFile(QString());
    // Asks again until the chosen file's folder exists or the user cancels; an empty result means
    // cancelled.
    for (;;) {
        if (ModalLayer::execDialog(m_saveDialog) != QDialog::Accepted)
            return QString();
        const QStringList chosen = m_saveDialog->selectedFiles();
        if (chosen.isEmpty())
            return QString();
        // The file may be new, but its folder must be there.
        if (QFileInfo(chosen.first()).absoluteDir().exists())
            return chosen.first();
    }
}

void TFLogView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // Returns without the base class, so Escape does nothing but hide.
        hide();
        return;
    }
    TFToolWindow::keyPressEvent(event);
}

void TFLogView::showEvent(QShowEvent *event)
{
    TFToolWindow::showEvent(event);
    showLines();
}
