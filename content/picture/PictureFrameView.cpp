/*
 * Turns mouse input into a rectangle (kind 0) or a polygon (kind 1) over a fitted picture and
 * paints the result. Mouse positions pass through toBase into base pixels, change m_rect or
 * m_polygon, and are announced by signals; painting takes the stored frame back through toView.
 * Both conversions rest on m_scale and m_view, which fitView sets together, so a picture has to be
 * set and fitted before they mean anything. Signals that a frame is finished follow the one that
 * it was drawn, so listeners see the final frame first.
 */
#include "content/picture/PictureFrameView.h"

#include "content/picture/PictureResampler.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

// Frame lines are dotted white over black, so they show on any picture.
void drawDotted(QPainter &p, const std::function<void(QPainter &)> &draw)
{
    // The solid black pass has to come first, or it would cover the white dots. The callback runs
    // twice and must draw the same lines both times.
    p.setPen(QPen(Qt::black, 1));
    draw(p);
    QPen dots(Qt::white, 1, Qt::DotLine);
    p.setPen(dots);
    draw(p);
}

// Puts two corners given in any order into left-top and right-bottom. The second corner is stored
// as it is, so a frame's width is right minus left, while QRect::width() gives one more.
QRect normalised(const QPoint &a, const QPoint &b)
{
    return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                 QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

} // namespace

PictureFrameView::PictureFrameView(QWidget *parent) : QWidget(parent)
{
    // Without tracking, Qt sends moves only while a button is held, and the cross-hair, the cursor
    // shape and automatic points would not follow the pointer.
    setMouseTracking(true);
    setMinimumSize(40, 40);
    m_crossHairTimer.setSingleShot(true);
    m_crossHairTimer.setInterval(1000);
    connect(&m_crossHairTimer, &QTimer::timeout, this, [this]() {
        m_crossHair = false;
        update();
    });
    // A resize fits the view anew once the size has settled.
    m_fitTimer.setSingleShot(true);
    // Each resize restarts this wait, so dragging a window edge resamples the picture after a
    // pause of 120 ms and not at every step.
    m_fitTimer.setInterval(120);
    connect(&m_fitTimer, &QTimer::timeout, this, &PictureFrameView::fitView);
}

void PictureFrameView::setPicture(const QImage &base)
{
    m_base = base;
    m_baseSize = base.size();
    // The whole picture as edges: a base 800 pixels wide gives left 0 and right 800, not 799.
    m_rect = QRect(QPoint(0, 0), QPoint(base.width(), base.height()));
    m_polygon.clear();
    fitView();
    emit frameDrawn();
    emit pointsChanged(m_polygon.freePoints());
}

// An empty m_baseSize makes hasPicture false, which stops the mouse handlers. No signal is sent,
// and m_rect keeps its last value.
void PictureFrameView::clearPicture()
{
    m_base = QImage();
    m_view = QImage();
    m_baseSize = QSize();
    m_polygon.clear();
    m_stretching = false;
    unsetCursor();
    update();
}

void PictureFrameView::fitView()
{
    if (m_base.isNull() || width() < 2 || height() < 2) {
        m_view = QImage();
        update();
        return;
    }
    // The larger ratio makes both sides fit: 800x600 in a 400x400 widget gives max(2, 1.5) = 2 and
    // a view of 400x300. A small picture is enlarged, with a scale below 1.
    m_scale = std::max(double(m_base.width()) / width(), double(m_base.height()) / height());
    const int w = std::max(1, int(std::lrint(m_base.width() / m_scale)));
    const int h = std::max(1, int(std::lrint(m_base.height() / m_scale)));
    // Resampling starts from m_base and not from the previous view, so repeated resizes do not add
    // up losses.
    m_view = ResamplePicture(m_base, w, h, ResampleFilter::Box);
    update();
}

QRect PictureFrameView::viewRect() const
{
    if (m_view.isNull())
        return QRect();
    return QRect(QPoint((width() - m_view.width()) / 2, (height() - m_view.height()) / 2), m_view.size());
}

// The upper limits are the width and height themselves, because right and bottom are edges. At
// scale 2 with the view at x = 0, a pointer at 150.3 gives 300.6, rounded to 301.
QPoint PictureFrameView::toBase(const QPointF &viewPoint) const
{
    const QPointF in = viewPoint - viewRect().topLeft();
    const int x = int(std::lrint(in.x() * m_scale));
    const int y = int(std::lrint(in.y() * m_scale));
    return QPoint(std::clamp(x, 0, m_baseSize.width()), std::clamp(y, 0, m_baseSize.height()));
}

QPointF PictureFrameView::toView(const QPoint &basePoint) const
{
    return QPointF(basePoint) / m_scale + viewRect().topLeft();
}

// Keeps the hit distance the same on screen whatever the fit: at scale 2.5 the 10 view pixels
// become 25 base pixels.
int PictureFrameView::nearInBase() const
{
    return std::max(1, int(std::ceil(Near * m_scale)));
}

// An override cursor set for the whole application counts as work in progress: presses and
// releases are then ignored, and moves leave the frame alone.
bool PictureFrameView::busy() const
{
    return QApplication::overrideCursor() != nullptr;
}

void PictureFrameView::setFrameKind(int kind)
{
    // A polygon being marked stays open: it ends only by closing it, back in its own kind.
    m_kind = kind;
    // A stretch under way is dropped without frameFinished; m_rect stays as last drawn.
    m_stretching = false;
    unsetCursor();
    update();
    emit frameDrawn();
}

void PictureFrameView::setFrameRect(const QRect &frame)
{
    m_rect = normalised(frame.topLeft(), frame.bottomRight());
    update();
    emit frameDrawn();
}

void PictureFrameView::selectAll()
{
    // Set directly and not through setFrameKind, so frameDrawn is emitted once, by setFrameRect.
    m_kind = 0;
    setFrameRect(QRect(QPoint(0, 0), QPoint(m_baseSize.width(), m_baseSize.height())));
}

void PictureFrameView::setPolygon(const QList<QPoint> &points)
{
    m_polygon.setPoints(points);
    update();
    emit frameDrawn();
    emit pointsChanged(m_polygon.freePoints());
}

void PictureFrameView::clearPolygon()
{
    setPolygon({});
}

// An empty polygon gives a null rectangle. Points (10,20), (410,220) and (200,300) give left 10,
// top 20, right 410 and bottom 300.
QRect PictureFrameView::frameFields() const
{
    if (m_kind == 0 || m_polygon.points().isEmpty())
        return m_kind == 0 ? m_rect : QRect();
    const QList<QPoint> &points = m_polygon.points();
    QPoint low = points.first(), high = points.first();
    for (const QPoint &p : points) {
        low = QPoint(std::min(low.x(), p.x()), std::min(low.y(), p.y()));
        high = QPoint(std::max(high.x(), p.x()), std::max(high.y(), p.y()));
    }
    return QRect(low, high);
}

void PictureFrameView::updatePointer(const QPoint &base)
{
    if (m_kind == 1) {
        switch (m_polygon.pointer(base, nearInBase())) {
        case PolygonMarking::Cross:
            setCursor(Qt::CrossCursor);
            return;
        case PolygonMarking::Hand:
            setCursor(Qt::PointingHandCursor);
            return;
        case PolygonMarking::Normal:
            break;
        }
    } else if (m_stretching) {
        setCursor(Qt::SizeFDiagCursor);
        return;
    }
    unsetCursor();
}

void PictureFrameView::mousePressEvent(QMouseEvent *event)
{
    if (busy() || !hasPicture() || event->button() != Qt::LeftButton)
        return;
    const QPoint at = toBase(event->position());
    m_crossHair = false;
    if (m_kind == 0) {
        m_stretching = true;
        m_pressPoint = at;
        // Both corners start at the press, so a click without a move leaves a frame of no extent;
        // PreparePicture takes such a side as 2 pixels.
        m_rect = QRect(at, at);
        emit frameDrawn();
    } else {
        // The signals below go out whatever the click did; frameFinished is added only when it
        // closed the polygon.
        const PolygonMarking::Click c = m_polygon.click(at, nearInBase());
        emit pointsChanged(m_polygon.freePoints());
        emit frameDrawn();
        if (c == PolygonMarking::Closed)
            emit frameFinished();
    }
    updatePointer(at);
    update();
}

void PictureFrameView::mouseMoveEvent(QMouseEvent *event)
{
    // The position is kept even while busy, because the cross-hair and the rubber line are painted
    // from it.
    m_pointer = event->position();
    m_pointerInside = viewRect().contains(event->position().toPoint());
    if (!hasPicture())
        return;
    const QPoint at = toBase(event->position());
    if (!busy()) {
        if (m_kind == 0 && m_stretching) {
            m_rect = normalised(m_pressPoint, at);
            emit frameDrawn();
        } else if (m_kind == 1 && m_autoPoints && m_polygon.marking()) {
            PolygonMarking::Click c = PolygonMarking::Refused;
            // The same distance serves for hitting the first point and for the step between
            // automatic points. A move can close the polygon too, which is why its click result is
            // checked.
            if (m_polygon.move(at, nearInBase(), nearInBase(), &c)) {
                emit pointsChanged(m_polygon.freePoints());
                emit frameDrawn();
                if (c == PolygonMarking::Closed)
                    emit frameFinished();
            }
        }
        updatePointer(at);
    }
    const bool drawing = m_stretching || (m_kind == 1 && m_polygon.marking());
    // The cross-hair shows only when nothing is being drawn. Every such move restarts its timer,
    // so it disappears one second after the pointer rests.
    m_crossHair = !drawing && m_pointerInside;
    if (m_crossHair)
        m_crossHairTimer.start();
    update();
}

void PictureFrameView::mouseReleaseEvent(QMouseEvent *event)
{
    if (busy() || !hasPicture())
        return;
    if (event->button() == Qt::RightButton && m_kind == 1 && m_polygon.marking()) {
        // The view only reports the wish; m_autoPoints changes through setAutoPoints alone.
        emit autoPointsToggled();
        return;
    }
    if (event->button() == Qt::LeftButton && m_kind == 0 && m_stretching) {
        // Cleared before the signals, so a listener finds the stretch already ended.
        m_stretching = false;
        m_rect = normalised(m_pressPoint, toBase(event->position()));
        unsetCursor();
        update();
        emit frameDrawn();
        emit frameFinished();
    }
}

void PictureFrameView::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    m_pointerInside = false;
    m_crossHair = false;
    update();
}

// Until the timer fires, the old view is painted centred in the new size. It still matches
// m_scale, so conversions stay right in the meantime.
void PictureFrameView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (hasPicture())
        m_fitTimer.start();
}

void PictureFrameView::paintFrame(QPainter &p)
{
    const QRectF view = viewRect();
    if (m_kind == 0) {
        const QRectF r(toView(m_rect.topLeft()), toView(m_rect.bottomRight()));
        // Right and bottom are edges one past the last pixel. A full frame in a view 400 wide ends
        // at 400, outside the clip; taking off one draws the line at 399.
        drawDotted(p, [&](QPainter &q) { q.drawRect(r.adjusted(0, 0, -1, -1)); });
        return;
    }
    const QList<QPoint> &points = m_polygon.points();
    if (points.isEmpty())
        return;
    QPolygonF shape;
    for (const QPoint &pt : points)
        shape << toView(pt);
    drawDotted(p, [&](QPainter &q) {
        if (m_polygon.marking()) {
            q.drawPolyline(shape);
            if (m_pointerInside) {
                // The rubber line snaps to the first point where a click would close the polygon.
                const QPoint at = toBase(m_pointer);
                const QPointF end = m_polygon.closeable(at, nearInBase()) ? shape.first() : m_pointer;
                q.drawLine(shape.last(), end);
            }
        } else {
            q.drawPolygon(shape);
            const QRect fields = frameFields();
            q.drawRect(QRectF(toView(fields.topLeft()), toView(fields.bottomRight())).adjusted(0, 0, -1, -1));
        }
    });
    Q_UNUSED(view);
}

void PictureFrameView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (m_view.isNull())
        return;
    const QRect view = viewRect();
    p.drawImage(view.topLeft(), m_view);
    // Keeps lines out of the margins around the picture; setFrameRect does not limit a frame to
    // the picture, so it can reach past it.
    p.setClipRect(view);
    paintFrame(p);
    if (m_crossHair) {
        drawDotted(p, [&](QPainter &q) {
            q.drawLine(QPointF(view.left(), m_pointer.y()), QPointF(view.right(), m_pointer.y()));
            q.drawLine(QPointF(m_pointer.x(), view.top()), QPointF(m_pointer.x(), view.bottom()));
        });
    }
}
