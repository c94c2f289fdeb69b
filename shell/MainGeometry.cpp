#include "shell/MainGeometry.h"

#include <QMouseEvent>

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
