#pragma once

#include "shell/LanguageSet.h"

#include <QDialog>
#include <QStringList>

#include <functional>
#include <memory>

namespace Ui {
class TFErrorReport;
}
class QPlainTextEdit;

// Shows database errors with their context; only Ignore and Terminate close it.
class TFErrorReport : public QDialog
{
    Q_OBJECT
public:
    // Takes its captions from its language set (the main window's language) when it is created.
    explicit TFErrorReport(QWidget *parent = nullptr, const LanguageContext &language = LanguageContext());
    ~TFErrorReport() override;

    bool isShowing() const { return m_showing; }
    void clearError();
    void appendError(const QStringList &lines);
    // Lines of the SQL tab; emptied first once it holds more than 10000 lines.
    void appendSql(const QStringList &lines);
    // Empties the three text tabs (at each first show of the main window).
    void clearTabs();
    // Shows the report modally until Ignore or Terminate.
    void showModal();

    QPlainTextEdit *MError() const;
    QPlainTextEdit *MLog() const;
    QPlainTextEdit *MSQL() const;

    // What Terminate does after closing the datasets and the database; by default it ends the program.
    std::function<void()> terminateProgram;

    enum Result { Ignore = 1, Terminate = 2 };

    QStringList LangMessages;

signals:
    // The report came up: whoever holds a busy flag clears it.
    void shown();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void BIgnoreClick();
    void BTerminateClick();

    std::unique_ptr<Ui::TFErrorReport> ui;
    bool m_showing = false;
    bool m_closing = false;
};
