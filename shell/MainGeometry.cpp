#include "shell/MainGeometry.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include <algorithm>

QRect MainGeometry::placeChildRect(const QRect &workArea, int mainTop, int mainHeight,
                                   const std::optional<QRect> &talkWindow)
{
    int left, width;
    if (talkWindow) {
        const int l = talkWindow->left() - workArea.left();
        const int wt = talkWindow->width();
        if (l >= (workArea.width() - wt) / 2) {
            left = 0;
            width = l - 3;
        } else {
            left = l + wt + 3;
            width = workArea.width() - wt - l - 3;
        }
    } else {
        left = 0;
        width = workArea.width();
    }
    const int top = mainHeight + mainTop + 3;
    const int height = workArea.height() - mainHeight - mainTop - 3;
    return QRect(workArea.left() + left, top, width, height);
}

QMargins MainGeometry::frameMargins(const QWidget *window, const QWidget *framedAlike)
{
    for (const QWidget *w : {framedAlike, window}) {
        if (w && w->windowHandle() && w->isVisible()) {
            const QMargins m = w->windowHandle()->frameMargins();
            if (!m.isNull())
                return m;
        }
    }
    return QMargins();
}

namespace {

// The margins of a window's stored place: as frameMargins() gives them, else (a window not framed yet, or
// not any more once hidden) those of the window it belongs to or of another shown window. Without margins
// a stored place would move by a title bar at every round.
QMargins storedMargins(const QWidget *window, const QWidget *framedAlike)
{
    if (const QMargins m = MainGeometry::frameMargins(window, framedAlike); !m.isNull())
        return m;
    QList<const QWidget *> others;
    if (window->parentWidget())
        others << window->parentWidget()->window();
    for (const QWidget *w : QApplication::topLevelWidgets())
        others << w;
    for (const QWidget *w : others) {
        if (w != window && w->windowType() != Qt::Popup && w->windowType() != Qt::ToolTip) {
            if (const QMargins m = MainGeometry::frameMargins(w); !m.isNull())
                return m;
        }
    }
    return QMargins();
}

} // namespace

QRect MainGeometry::frameOf(const QWidget *window, const QWidget *framedAlike)
{
    return window->geometry().marginsAdded(frameMargins(window, framedAlike));
}

void MainGeometry::waitExposed(QWidget *window, int ms)
{
    QElapsedTimer waited;
    waited.start();
    while (!(window->windowHandle() && window->windowHandle()->isExposed()) && waited.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
        QThread::msleep(5);
    }
}

namespace {

void setFrame(QWidget *window, const QRect &frame, const QMargins &m)
{
    if (m.isNull()) {
        // Not framed yet: the window manager puts the frame where the position asks.
        window->resize(frame.size());
        window->move(frame.topLeft());
        return;
    }
    // The inner area goes where the frame leaves room for it (a move() would reckon with the margins the
    // window has at that moment, those of its maximised state perhaps).
    const QRect inner = frame.marginsRemoved(m);
    window->setGeometry(inner);
    // A window shown before and hidden since keeps its native window, which the widget tells nothing when its
    // place did not change: left to itself, the window manager places it anew (openbox where it overlaps
    // least) as it shows again.
    if (QWindow *handle = window->windowHandle(); handle && !window->isVisible())
        handle->setGeometry(inner);
}

} // namespace

void MainGeometry::setFrameGeometry(QWidget *window, const QRect &frame, const QWidget *framedAlike)
{
    setFrame(window, frame, frameMargins(window, framedAlike));
}

QRect MainGeometry::fitFrame(const QRect &frame, const QRect &workArea)
{
    if (workArea.isEmpty())
        return frame;
    const QSize size = frame.size().boundedTo(workArea.size());
    const int left = std::clamp(frame.left(), workArea.left(), workArea.right() + 1 - size.width());
    const int top = std::clamp(frame.top(), workArea.top(), workArea.bottom() + 1 - size.height());
    return QRect(QPoint(left, top), size);
}

QRect MainGeometry::storedFrame(const QWidget *window, const QWidget *framedAlike)
{
    return window->geometry().marginsAdded(storedMargins(window, framedAlike));
}

void MainGeometry::placeFrame(QWidget *window, const QRect &frame, const QWidget *framedAlike)
{
    const QScreen *best = QGuiApplication::primaryScreen();
    qint64 most = 0;
    for (const QScreen *s : QGuiApplication::screens()) {
        const QRect common = s->availableGeometry().intersected(frame);
        const qint64 area = qint64(common.width()) * common.height();
        if (area > most) {
            most = area;
            best = s;
        }
    }
    setFrame(window, best ? fitFrame(frame, best->availableGeometry()) : frame, storedMargins(window, framedAlike));
}

QPoint MainGeometry::cascadePlace(const QPoint &first, int step, const QSize &frameSize, const QRect &workArea,
                                  const QList<QPoint> &taken)
{
    const auto near = [step](const QPoint &a, const QPoint &b) {
        return qAbs(a.x() - b.x()) < step / 2 + 1 && qAbs(a.y() - b.y()) < step / 2 + 1;
    };
    QPoint place = first;
    while (std::any_of(taken.begin(), taken.end(), [&](const QPoint &t) { return near(t, place); })) {
        place += QPoint(step, step);
        if (!workArea.contains(QRect(place, frameSize)))
            return first;
    }
    return place;
}

bool MainGeometry::busySwallows(const QEvent *event, const QObject *target,
                                const std::function<bool(const QObject *)> &isStopControl)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonDblClick:
        if (static_cast<const QMouseEvent *>(event)->button() != Qt::LeftButton)
            return false;
        break;
    default:
        return false;
    }
    return !(isStopControl && isStopControl(target));
}
