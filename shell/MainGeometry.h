#pragma once

#include <QEvent>
#include <QList>
#include <QMargins>
#include <QPoint>
#include <QRect>

#include <functional>
#include <optional>

class QObject;
class QWidget;

namespace MainGeometry {

// The bounds of a maximised tool window: the work area under the main window strip, beside the system
// talk window when it shows (3 pixels apart).
QRect placeChildRect(const QRect &workArea, int mainTop, int mainHeight, const std::optional<QRect> &talkWindow);

// A top-level window's frame margins (title bar and borders): those of a window framed alike when one is
// given and framed (the main window, which is never maximised, so its borders are always drawn), else its
// own once the window manager has framed it, else none.
QMargins frameMargins(const QWidget *window, const QWidget *framedAlike = nullptr);
// A top-level window's frame as it stands (the widget's own frame geometry lags behind until the window
// moves), with the margins frameMargins() gives.
QRect frameOf(const QWidget *window, const QWidget *framedAlike = nullptr);
// Lets the window system show (and frame) a window that was just shown, for at most that long; user input
// waits meanwhile.
void waitExposed(QWidget *window, int ms);
// Places a top-level window so that its frame, title bar included, covers the rectangle.
void setFrameGeometry(QWidget *window, const QRect &frame, const QWidget *framedAlike = nullptr);
// A frame moved into a work area, and shrunk where it is larger.
QRect fitFrame(const QRect &frame, const QRect &workArea);
// A place kept for a window (a layout store's) is its frame: storedFrame() is the frame to keep, placeFrame()
// places a kept frame, fitted to the work area of the screen that holds most of it (the primary screen when
// none does), so no stored place opens off the screen. A window not framed (yet, or any more once hidden)
// counts with the margins of the window it belongs to or of another shown window.
QRect storedFrame(const QWidget *window, const QWidget *framedAlike = nullptr);
void placeFrame(QWidget *window, const QRect &frame, const QWidget *framedAlike = nullptr);
// Where a new window's frame goes: down and right from the first place, one step per window whose frame
// stands there already; back to the first place when the frame would leave the work area.
QPoint cascadePlace(const QPoint &first, int step, const QSize &frameSize, const QRect &workArea,
                    const QList<QPoint> &taken);

// Whether the busy flag swallows an event: key presses and left-button presses, double clicks and
// frame clicks, except on the controls the predicate names (the exchange gateway's stop controls).
bool busySwallows(const QEvent *event, const QObject *target,
                  const std::function<bool(const QObject *)> &isStopControl);

} // namespace MainGeometry
