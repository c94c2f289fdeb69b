#pragma once

#include <QEvent>
#include <QRect>

#include <functional>
#include <optional>

class QObject;

namespace MainGeometry {

// The bounds of a maximised tool window: the work area under the main window strip, beside the system
// talk window when it shows (3 pixels apart).
QRect placeChildRect(const QRect &workArea, int mainTop, int mainHeight, const std::optional<QRect> &talkWindow);

// Whether the busy flag swallows an event: key presses and left-button presses, double clicks and
// frame clicks, except on the controls the predicate names (the exchange gateway's stop controls).
bool busySwallows(const QEvent *event, const QObject *target,
                  const std::function<bool(const QObject *)> &isStopControl);

} // namespace MainGeometry
