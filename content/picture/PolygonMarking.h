#pragma once

#include <QList>
#include <QPoint>

// Marking a polygon frame click by click, in pixels of the base picture: the first click starts it, each
// further click adds a point, and a click near the first point (more than two points taken) closes it with a
// copy of the first point. It holds at most MaxPoints points, the closing copy included, so the last free
// place is kept for closing.
class PolygonMarking
{
public:
    static constexpr int MaxPoints = 1000;
    enum Pointer { Normal, Cross, Hand };
    enum Click { Started, Added, Closed, Refused };

    // `near` is the distance within which a point counts as the first one (less than it across and down).
    Click click(const QPoint &at, int near);
    // A move while marking with automatic points: a point is added as a click would add it when the pointer
    // is more than `step` away from the last point across or down. False when nothing happened.
    bool move(const QPoint &at, int step, int near, Click *result = nullptr);
    Pointer pointer(const QPoint &at, int near) const;

    bool marking() const { return m_marking; }
    bool closeable(const QPoint &at, int near) const;
    const QList<QPoint> &points() const { return m_points; }
    int freePoints() const { return MaxPoints - int(m_points.size()); }
    // A closed polygon given whole (a loaded profile); marking ends.
    void setPoints(const QList<QPoint> &points);
    void clear();

private:
    QList<QPoint> m_points;
    bool m_marking = false;
};
