#pragma once

#include "content/picture/PolygonMarking.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QTimer>
#include <QWidget>

// The view of the preparation page: the base picture resampled (box filter) to fit the widget, and on it the
// frame being marked, a rectangle or a polygon, plus a cross-hair through the pointer. Frames are kept in
// pixels of the base picture, so fitting the view anew (a resize) changes nothing of them.
class PictureFrameView : public QWidget
{
    Q_OBJECT
public:
    explicit PictureFrameView(QWidget *parent = nullptr);

    // The distance in view pixels within which a polygon's first point is hit, and the step of automatic
    // points.
    static constexpr int Near = 10;

    void setPicture(const QImage &base);
    void clearPicture();
    bool hasPicture() const { return !m_baseSize.isEmpty(); }
    QSize baseSize() const { return m_baseSize; }
    // Base picture pixels per view pixel.
    double viewScale() const { return m_scale; }
    QRect viewRect() const; // where the view lies in the widget

    int frameKind() const { return m_kind; }
    void setFrameKind(int kind);
    // Left, top, right and bottom in base picture pixels.
    QRect frameRect() const { return m_rect; }
    void setFrameRect(const QRect &frame);
    void selectAll();
    const PolygonMarking &polygon() const { return m_polygon; }
    void setPolygon(const QList<QPoint> &points);
    void clearPolygon();
    // The frame fields: the rectangle, or the polygon's bounding rectangle.
    QRect frameFields() const;
    bool autoPoints() const { return m_autoPoints; }
    void setAutoPoints(bool on) { m_autoPoints = on; }

    // A view point in base picture pixels (rounded, within the picture), and back.
    QPoint toBase(const QPointF &viewPoint) const;
    QPointF toView(const QPoint &basePoint) const;

signals:
    // The frame shown changed (it is being drawn, or was set): the frame fields follow it.
    void frameDrawn();
    // A rectangle was released or a polygon closed.
    void frameFinished();
    // Points were taken or given back.
    void pointsChanged(int freePoints);
    // The right button was released while a polygon is being marked.
    void autoPointsToggled();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool busy() const;
    void fitView();
    int nearInBase() const;
    void updatePointer(const QPoint &base);
    void paintFrame(class QPainter &p);

    QImage m_base;
    QImage m_view;
    QSize m_baseSize;
    double m_scale = 1.0;
    int m_kind = 0;
    QRect m_rect;
    PolygonMarking m_polygon;
    bool m_autoPoints = false;
    bool m_stretching = false;
    QPoint m_pressPoint;
    QPointF m_pointer;
    bool m_pointerInside = false;
    bool m_crossHair = false;
    QTimer m_crossHairTimer;
    QTimer m_fitTimer;
};
