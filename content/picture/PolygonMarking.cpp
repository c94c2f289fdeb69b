/*
 * Collects polygon points through one path: move() hands a pointer position that is far enough
 * away to click(), which starts, extends or closes the outline, and closeable() decides both the
 * closing and the hand pointer. The marking flag tells an open outline from a finished one.
 */
#include "content/picture/PolygonMarking.h"

#include <cstdlib>

bool PolygonMarking::closeable(const QPoint &at, int near) const
{
    if (!m_marking || m_points.size() <= 2)
        return false;
    const QPoint d = at - m_points.first();
    return std::abs(d.x()) < near && std::abs(d.y()) < near;
}

PolygonMarking::Click PolygonMarking::click(const QPoint &at, int near)
{
    if (!m_marking) {
        // A click after closing replaces the finished polygon with a new one.
        m_points = {at};
        m_marking = true;
        return Started;
    }
    if (closeable(at, near)) {
        m_points << m_points.first();
        m_marking = false;
        return Closed;
    }
    // With 999 points held, only a closing click still succeeds, bringing the count to 1000.
    if (m_points.size() >= MaxPoints - 1)
        return Refused;
    m_points << at;
    return Added;
}

bool PolygonMarking::move(const QPoint &at, int step, int near, Click *result)
{
    if (!m_marking || m_points.isEmpty())
        return false;
    const QPoint d = at - m_points.last();
    if (std::abs(d.x()) <= step && std::abs(d.y()) <= step)
        return false;
    const Click c = click(at, near);
    if (result)
        *result = c;
    return c != Refused;
}

PolygonMarking::Pointer PolygonMarking::pointer(const QPoint &at, int near) const
{
    if (!m_marking)
        return Normal;
    return closeable(at, near) ? Hand : Cross;
}

void PolygonMarking::setPoints(const QList<QPoint> &points)
{
    m_points = points.mid(0, MaxPoints);
    m_marking = false;
}

void PolygonMarking::clear()
{
    m_points.clear();
    m_marking = false;
}
