/*
 * Paints one picture centred in the widget, working out its place afresh at each paint, so a
 * resize needs no extra step.
 */
#include "content/files/PreviewPicture.h"

#include <QPainter>

PreviewPicture::PreviewPicture(QWidget *parent) : QWidget(parent)
{
}

void PreviewPicture::setPicture(const QImage &picture)
{
    m_picture = picture;
    update();
}

void PreviewPicture::setOwnSize(bool on)
{
    m_ownSize = on;
    update();
}

QRect PreviewPicture::pictureRect() const
{
    if (m_picture.isNull())
        return QRect();
    // A 400x200 picture in a 100x100 place is scaled to 100x50 at (0, 25); at its own size it
    // starts at (-150, -50) and its edges are cut off.
    const QSize size = m_ownSize ? m_picture.size() : m_picture.size().scaled(this->size(), Qt::KeepAspectRatio);
    return QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

void PreviewPicture::paintEvent(QPaintEvent *)
{
    if (m_picture.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform, !m_ownSize);
    p.drawImage(pictureRect(), m_picture);
}
