#pragma once

#include <QStringList>
#include <QWidget>

// The base of every tool window: a top-level window with a tab in the main window's window bar. On show
// it adds its tab with its icon and caption; on activation it selects the tab; when it really closes it
// removes the tab and closes its datasets; asked to maximise it takes the free work area under the strip,
// and asked again it goes back to where it was. A window shown for the first time in a shop opens under
// the strip, cascaded from the tool windows already there. A window that must ask before closing
// overrides FormCloseQuery.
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
    // The program has given the window its first place: shown in a shop that has kept no place for it, it
    // stays there instead of cascading.
    void setStartPlace() { m_startPlace = true; }

protected:
    // False keeps the window open (and its tab in the bar).
    virtual bool FormCloseQuery() { return true; }
    // The window really closes: save what it keeps.
    virtual void FormClose() {}

    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // The window's place and size, kept per shop with the grid layouts.
    void restorePlace();
    void savePlace();
    void cascade();
    // Maximise: the work area under the strip; maximise on that place: back to the frame before.
    void toggleWorkArea(bool echo);

    QString m_iconName;
    bool m_placing = false;
    // The inner area while the window was last in its normal state, the one it had before it took the work
    // area, and the one it took there.
    QRect m_normalGeometry;
    QRect m_geometryBefore;
    QRect m_workAreaGeometry;
    // A maximise asked by the program goes to the window manager as well, whose answer comes back.
    qint64 m_echoUntil = 0;
    bool m_noQuestion = false;
    bool m_placed = false;
    bool m_startPlace = false;
    QString m_placementFile;
};
