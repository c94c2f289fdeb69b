#pragma once

#include <QStringList>
#include <QWidget>

// The base of every tool window: a top-level window with a tab in the main window's window bar. On show
// it adds its tab with its icon and caption; on activation it selects the tab; when it really closes it
// removes the tab and closes its datasets; asked to maximise it takes the free work area under the strip.
// A window that must ask before closing overrides FormCloseQuery.
class TFToolWindow : public QWidget
{
    Q_OBJECT
public:
    explicit TFToolWindow(QWidget *parent = nullptr);

    // The window's messages, filled by its language set.
    QStringList LangMessages;

    // The name of the window's icon among the program's icons ("AUserKey" for the user key window).
    void setIconName(const QString &name) { m_iconName = name; }
    QString iconName() const { return m_iconName; }

    // Closes as a close does, without the window's question (the program is ending and nobody answers).
    void closeWithoutQuestion();

protected:
    // False keeps the window open (and its tab in the bar).
    virtual bool FormCloseQuery() { return true; }
    // The window really closes: save what it keeps.
    virtual void FormClose() {}

    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // The window's place and size, kept per shop with the grid layouts.
    void restorePlace();
    void savePlace();

    QString m_iconName;
    bool m_placing = false;
    bool m_noQuestion = false;
    bool m_placed = false;
    QString m_placementFile;
};
