/*
 * Sets the frame to the polygon's smallest and largest coordinates: points (4,9) and (20,3) give
 * left 4, top 3, right 20, bottom 9.
 */
#include "content/picture/PictureSettings.h"

#include <algorithm>

void PictureSettings::setFrameFromPolygon()
{
    if (polygon.isEmpty())
        return;
    left = right = polygon.first().x();
    top = bottom = polygon.first().y();
    for (const QPoint &p : polygon) {
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    }
}
