#pragma once

#include "exchange/RequestEngine.h"
#include "shell/LanguageSet.h"
#include "shell/TFToolWindow.h"

#include <QStringList>

#include <memory>

namespace Ui {
class TFLogView;
}
class ConnectParams;
class QFileDialog;
class QPlainTextEdit;

// The request log window: the last lines of the gateway's requests and answers. It owns the gateway's
// request engine and so its worker slots, which live as long as the program; hiding the window (Esc or
// its close box) loses nothing. A tool window with its tab in the main window's bar.
class TFLogView : public TFToolWindow
{
    Q_OBJECT
public:
    explicit TFLogView(const LanguageContext &language = LanguageContext(), QWidget *parent = nullptr);
    ~TFLogView() override;

    RequestEngine *engine() { return &m_engine; }
    // The connection settings every request reads when it is built.
    void setConnectParams(ConnectParams *params) { m_engine.setConnectParams(params); }

    void SendRequest(const QString &scriptPath, const QString &command, const QString &options, const QString &dataFile,
                     const QByteArray &xmlText, const ExtractRule &extract, const QStringList &paramList,
                     const QStringList &fileList, QString &messageKey, QString &answer, bool textAsStream = false);
    void KillRequest();

    QPlainTextEdit *MLog() const;
    QFileDialog *SDFile() const { return m_saveDialog; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void BLogClearClick();
    void showLines();
    // Where a ZIP_FILE answer without an extract folder goes; empty when the user cancels.
    QString chooseZipFile();

    std::unique_ptr<Ui::TFLogView> ui;
    RequestEngine m_engine;
    QFileDialog *m_saveDialog = nullptr;
};

// The one request log window of the program.
extern TFLogView *FLogView;
