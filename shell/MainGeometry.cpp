#include "shell/MainGeometry.h"

#include <QMouseEvent>
#include <QWidget>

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

bool MainGeometry::isGatewayStopControl(const QObject *target)
{
    static const QStringList stops = {QStringLiteral("BFileLoadAbort"), QStringLiteral("DBCBWantAbort"),
                                      QStringLiteral("PButton"), QStringLiteral("BTerminate")};
    for (const QObject *o = target; o; o = o->parent()) {
        if (stops.contains(o->objectName())) {
            const auto *w = qobject_cast<const QWidget *>(o);
            return w && w->window() && w->window()->objectName() == QLatin1String("FServerGo");
        }
        if (o->isWidgetType() && static_cast<const QWidget *>(o)->isWindow())
            break;
    }
    return false;
}

bool MainGeometry::busySwallows(const QEvent *event, const QObject *target)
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
    return !isGatewayStopControl(target);
}
