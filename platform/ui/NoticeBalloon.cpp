/*
 * Shows a notice through the system tray or on a panel inside a window, and turns clicks on either
 * into the same clicked signal. Each showNotice call chooses the way by m_useTray: the tray icon
 * is made on first need and then reused, while the panel gets its label texts and is hidden by a
 * single-shot timer. hideNotice stops that timer and hides both.
 */
#include "platform/ui/NoticeBalloon.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QSystemTrayIcon>

NoticeBalloon::NoticeBalloon(QFrame *panel, QLabel *title, QLabel *text, QObject *parent)
    : QObject(parent), m_panel(panel), m_titleLabel(title), m_textLabel(text),
      m_useTray(QSystemTrayIcon::isSystemTrayAvailable())
{
    for (QLabel *l : {title, text})
        if (l)
            l->setTextFormat(Qt::PlainText);
    if (m_panel) {
        m_panel->hide();
        // A QFrame has no click signal, so eventFilter watches the panel's mouse releases instead.
        m_panel->installEventFilter(this);
        m_panel->setCursor(Qt::PointingHandCursor);
    }
    m_panelTime.setSingleShot(true);
    connect(&m_panelTime, &QTimer::timeout, this, [this] {
        if (m_panel)
            m_panel->hide();
    });
}

NoticeBalloon::~NoticeBalloon()
{
    // The tray icon is created without a parent, so no parent object deletes it.
    delete m_tray;
}

void NoticeBalloon::showNotice(const QString &title, const QString &text, int msecs)
{
    m_shown = true;
    m_title = title;
    m_text = text;
    if (m_useTray) {
        if (!m_tray) {
            m_tray = new QSystemTrayIcon(m_icon);
            connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
                if (r == QSystemTrayIcon::Trigger || r == QSystemTrayIcon::DoubleClick)
                    emit clicked();
            });
            connect(m_tray, &QSystemTrayIcon::messageClicked, this, &NoticeBalloon::clicked);
        }
        m_tray->setToolTip(text);
        m_tray->show();
        m_tray->showMessage(title, text, QSystemTrayIcon::Information, msecs);
        return;
    }
    if (!m_panel)
        return;
    if (m_titleLabel)
        m_titleLabel->setText(title);
    if (m_textLabel)
        m_textLabel->setText(text);
    m_panel->show();
    // Starting a running timer restarts it, so a second notice gets its full time.
    m_panelTime.start(msecs);
}

void NoticeBalloon::hideNotice()
{
    m_shown = false;
    m_panelTime.stop();
    if (m_tray)
        m_tray->hide();
    if (m_panel)
        m_panel->hide();
}

bool NoticeBalloon::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_panel && event->type() == QEvent::MouseButtonRelease)
        emit clicked();
    return QObject::eventFilter(watched, event);
}
