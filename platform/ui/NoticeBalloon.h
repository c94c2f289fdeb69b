#pragma once

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QFrame;
class QLabel;
class QSystemTrayIcon;

// An event notice: the desktop tray's message where the desktop has a tray, otherwise a small panel inside a
// window, hidden again after its time or a click. The panel shows its texts as plain text.
class NoticeBalloon : public QObject
{
    Q_OBJECT
public:
    // The panel (hidden until a notice) and its two labels belong to the window that shows it.
    NoticeBalloon(QFrame *panel, QLabel *title, QLabel *text, QObject *parent = nullptr);
    ~NoticeBalloon() override;

    void setIcon(const QIcon &icon) { m_icon = icon; }
    // Whether the tray is used; by default when the desktop has one.
    void setUseTray(bool on) { m_useTray = on; }
    bool usesTray() const { return m_useTray; }

    // Shows the notice for msecs milliseconds; the tray icon stays until hideNotice.
    void showNotice(const QString &title, const QString &text, int msecs);
    void hideNotice();
    bool isShown() const { return m_shown; }
    QString shownTitle() const { return m_title; }
    QString shownText() const { return m_text; }

signals:
    // The user clicked the tray icon, its message or the panel.
    void clicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QFrame> m_panel;
    QPointer<QLabel> m_titleLabel;
    QPointer<QLabel> m_textLabel;
    QSystemTrayIcon *m_tray = nullptr;
    QIcon m_icon;
    bool m_useTray;
    bool m_shown = false;
    QString m_title;
    QString m_text;
    QTimer m_panelTime;
};
