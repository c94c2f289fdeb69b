/*
 * A label that steps through three pictures drawn once in the constructor. The timer drives
 * showFrame() while the animation is active, and stopping it leaves the last frame on display. The
 * mouse handlers turn a left press and its release into signals, with m_down linking the two.
 */
#include "TransferAnimation.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

// Two arrows between the desk and the server; each frame lights another of three dots between them.
QPixmap framePicture(int lit)
{
    QPixmap p(40, 40);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(QColor(0x80, 0, 0), 2));
    g.setBrush(QColor(0xf0, 0xe0, 0xc0));
    g.drawRoundedRect(QRectF(2, 10, 10, 20), 2, 2);
    g.drawRoundedRect(QRectF(28, 6, 10, 28), 2, 2);
    for (int i = 0; i < 3; ++i) {
        g.setPen(Qt::NoPen);
        g.setBrush(i == lit ? QColor(0xd0, 0x20, 0x20) : QColor(0xb0, 0xb0, 0xb0));
        // The dots are centred at x = 15, 20 and 25, in the gap between the boxes, which end at 12
        // and begin at 28.
        g.drawEllipse(QPointF(15 + 5 * i, 20), 2.2, 2.2);
    }
    return p;
}

} // namespace

TransferAnimation::TransferAnimation(QWidget *parent) : QLabel(parent)
{
    for (int i = 0; i < 3; ++i)
        m_frames[i] = framePicture(i);
    setAlignment(Qt::AlignCenter);
    setCursor(Qt::PointingHandCursor);
    m_timer.setInterval(150);
    // The remainder wraps frame 2 back to 0, which keeps the index inside m_frames.
    connect(&m_timer, &QTimer::timeout, this, [this] { showFrame((m_frame + 1) % 3); });
    showFrame(0);
}

void TransferAnimation::setActive(bool on)
{
    // Starting a running QTimer would restart its interval, so repeated calls with the same state
    // are dropped.
    if (on == isActive())
        return;
    if (on)
        m_timer.start();
    else
        m_timer.stop();
}

void TransferAnimation::showFrame(int frame)
{
    m_frame = frame;
    setPixmap(m_frames[frame]);
}

void TransferAnimation::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QLabel::mousePressEvent(event);
    m_down = true;
    emit pressed();
}

void TransferAnimation::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_down)
        return QLabel::mouseReleaseEvent(event);
    m_down = false;
    emit released();
    // A release outside the label still emits released(), but it is no click.
    if (rect().contains(event->position().toPoint()))
        emit clicked();
}
