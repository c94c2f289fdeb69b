#include "TFLogView.h"

#include "platform/os/IniFile.h"
#include "platform/ui/LayoutStore.h"
#include "platform/ui/ModalLayer.h"
#include "shell/ProgramIcons.h"
#include "ui_TFLogView.h"

#include <QFileDialog>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>

TFLogView *FLogView = nullptr;

TFLogView::TFLogView(const LanguageContext &language, QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::TFLogView>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::Window);
    setWindowIcon(ProgramIcons::icon(QStringLiteral("ALogView")));
    m_saveDialog = new QFileDialog(this);
    m_saveDialog->setObjectName(QStringLiteral("SDFile"));
    m_saveDialog->setWindowTitle(QStringLiteral("Save file"));
    m_saveDialog->setAcceptMode(QFileDialog::AcceptSave);
    m_saveDialog->setFileMode(QFileDialog::AnyFile);
    m_saveDialog->setNameFilter(QStringLiteral("*.zip"));
    m_saveDialog->setDefaultSuffix(QStringLiteral("zip"));
    LoadLanguageSet(this, LangMessages, language);

    connect(ui->BLogClear, &QPushButton::clicked, this, &TFLogView::BLogClearClick);
    m_engine.log().changed = [this] { showLines(); };
    m_engine.chooseZipFile = [this] { return chooseZipFile(); };
}

TFLogView::~TFLogView()
{
    m_engine.log().changed = nullptr;
    if (FLogView == this)
        FLogView = nullptr;
}

QPlainTextEdit *TFLogView::MLog() const
{
    return ui->MLog;
}

void TFLogView::SendRequest(const QString &scriptPath, const QString &command, const QString &options,
                            const QString &dataFile, const QByteArray &xmlText, const QString &extractFolder,
                            const QStringList &paramList, const QStringList &fileList, QString &messageKey,
                            QString &answer)
{
    m_engine.SendRequest(scriptPath, command, options, dataFile, xmlText, extractFolder, paramList, fileList,
                         messageKey, answer);
}

void TFLogView::KillRequest()
{
    m_engine.KillRequest();
}

void TFLogView::showLines()
{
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
        hide();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TFLogView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    const QString file = LayoutStore::fileName();
    if (!file.isEmpty() && file != m_placementFile) {
        m_placementFile = file;
        restorePlacement();
    }
    showLines();
}

void TFLogView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    savePlacement();
}

void TFLogView::restorePlacement()
{
    const IniFile ini(m_placementFile);
    const QString section = objectName();
    bool ok[4] = {};
    const int left = ini.readString(section, QStringLiteral("Left")).toInt(&ok[0]);
    const int top = ini.readString(section, QStringLiteral("Top")).toInt(&ok[1]);
    const int width = ini.readString(section, QStringLiteral("Width")).toInt(&ok[2]);
    const int height = ini.readString(section, QStringLiteral("Height")).toInt(&ok[3]);
    if (ok[0] && ok[1] && ok[2] && ok[3])
        setGeometry(left, top, qMax(width, minimumWidth()), qMax(height, minimumHeight()));
}

void TFLogView::savePlacement()
{
    if (m_placementFile.isEmpty())
        return;
    try {
        IniFile ini(m_placementFile);
        const QString section = objectName();
        const QRect g = geometry();
        ini.writeString(section, QStringLiteral("Height"), QString::number(g.height()));
        ini.writeString(section, QStringLiteral("Left"), QString::number(g.x()));
        const QScreen *s = screen();
        ini.writeString(section, QStringLiteral("PixelsPerInch"),
                        QString::number(s ? qRound(s->logicalDotsPerInch()) : 96));
        ini.writeString(section, QStringLiteral("Top"), QString::number(g.y()));
        ini.writeString(section, QStringLiteral("Width"), QString::number(g.width()));
    } catch (const IniWriteError &) {
        // A shop folder that refuses writes keeps the old placement; the window is unaffected.
    }
}
