#include "shell/TFToolWindow.h"

#include "platform/os/IniFile.h"
#include "platform/ui/LayoutStore.h"
#include "shell/KShopApplication.h"
#include "shell/LayoutBounds.h"
#include "shell/MainGeometry.h"
#include "shell/MainServices.h"
#include "shell/WindowTabs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QKeyEvent>
#include <QScreen>
#include <QTimer>

TFToolWindow::TFToolWindow(QWidget *parent) : QWidget(parent, Qt::Window)
{
}

void TFToolWindow::restorePlace()
{
    if (!m_placementFile.isEmpty() && LayoutBounds::restore(this, m_placementFile))
        return;
    if (!m_startPlace)
        cascade();
}

void TFToolWindow::cascade()
{
    // Never shown in this shop: under the strip, down and right of the tool windows already there.
    MainServices *main = MainServices::instance();
    if (!main)
        return;
    const QWidget *strip = main->mainWidget();
    const QMargins m = MainGeometry::frameMargins(this, strip);
    const int step = m.top() > 0 ? m.top() : 24;
    QList<QPoint> taken;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w != this && w->isVisible() && qobject_cast<TFToolWindow *>(w))
            taken << MainGeometry::frameOf(w, strip).topLeft();
    }
    const QScreen *s = strip->screen();
    const QRect work = s ? s->availableGeometry() : QRect(0, 0, 1280, 800);
    const QPoint first(work.left(), MainGeometry::frameOf(strip).bottom() + 4);
    // A window larger than the room under the strip is made to fit it (Qt keeps it at its layout's minimum).
    const QSize frame = size().grownBy(m).boundedTo(QRect(first, work.bottomRight()).size());
    MainGeometry::setFrameGeometry(this, QRect(MainGeometry::cascadePlace(first, step, frame, work, taken), frame),
                                   strip);
}

void TFToolWindow::savePlace()
{
    if (m_placementFile.isEmpty())
        return;
    LayoutBounds::save(this, m_placementFile);
    const QScreen *s = screen();
    LayoutBounds::writeNumber(this, QStringLiteral("PixelsPerInch"), s ? qRound(s->logicalDotsPerInch()) : 96,
                              m_placementFile);
}

void TFToolWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    // Each shop keeps its own layouts: a window shown first in this shop takes its place from there.
    const QString file = LayoutStore::fileName();
    if (!m_placed || file != m_placementFile) {
        m_placed = true;
        m_placementFile = file;
        restorePlace();
    }
    WindowTabs::shown(this, m_iconName);
}

void TFToolWindow::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        savePlace();
}

void TFToolWindow::closeEvent(QCloseEvent *event)
{
    // An error must not cross Qt's close handling; the window then stays open with its tab.
    try {
        if (!m_noQuestion && !FormCloseQuery()) {
            event->ignore();
            return;
        }
        FormClose();
    } catch (const std::exception &e) {
        event->ignore();
        KShopApplication::reportException(QString::fromLocal8Bit(e.what()));
        return;
    }
    event->accept();
    WindowTabs::removed(this);
    if (MainServices *main = MainServices::instance())
        main->CloseFormDataSets(this);
}

void TFToolWindow::closeWithoutQuestion()
{
    m_noQuestion = true;
    close();
    m_noQuestion = false;
}

void TFToolWindow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (!MainServices::instance())
        return;
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        WindowTabs::activated(this);
    } else if (event->type() == QEvent::WindowTitleChange) {
        WindowTabs::retitled(this);
    } else if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMaximized) && !m_placing) {
        // Maximising means the work area under the strip, beside the system talk window.
        const bool echo = event->spontaneous() && QDateTime::currentMSecsSinceEpoch() < m_echoUntil;
        if (!event->spontaneous())
            m_echoUntil = QDateTime::currentMSecsSinceEpoch() + 1000;
        m_placing = true;
        QTimer::singleShot(0, this, [this, echo]() { toggleWorkArea(echo); });
    }
}

void TFToolWindow::toggleWorkArea(bool echo)
{
    // Inner areas are compared: frame margins change while the window manager maximises and restores.
    const QRect pressedOn = m_normalGeometry;
    setWindowState(windowState() & ~Qt::WindowMaximized);
    if (echo) {
        if (m_workAreaGeometry.isValid())
            setGeometry(m_workAreaGeometry);
    } else if (m_workAreaGeometry.isValid() && pressedOn == m_workAreaGeometry) {
        setGeometry(m_geometryBefore);
        m_workAreaGeometry = QRect();
    } else if (MainServices *main = MainServices::instance()) {
        m_geometryBefore = pressedOn.isValid() ? pressedOn : geometry();
        main->PlaceChildWindow(this);
        m_workAreaGeometry = geometry();
    }
    m_placing = false;
}

void TFToolWindow::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    if (!(windowState() & Qt::WindowMaximized))
        m_normalGeometry = geometry();
}

void TFToolWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (!(windowState() & Qt::WindowMaximized))
        m_normalGeometry = geometry();
}

void TFToolWindow::keyPressEvent(QKeyEvent *event)
{
    if (MainServices *main = MainServices::instance())
        main->KeyPressHook(event->key());
    QWidget::keyPressEvent(event);
}
