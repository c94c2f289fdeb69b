#pragma once

#include "content/picture/PictureSettings.h"

#include <QImage>
#include <QRect>

// The preparation itself, with no widget: the frame cut out of the base picture (outside a polygon frame
// the canvas colour), resampled with Lanczos-3 to the final size less the border, sharpened, centred on a
// canvas of the final size (smart fit: the canvas takes the frame's proportions) and the mask laid over it.
struct PreparedPicture
{
    QImage picture; // the canvas, RGB32
    QRect placed;   // where the resampled frame lies on it
    int radius = 0; // of the sharpening, 0 when none ran
    double amount = 0;
    bool ok() const { return !picture.isNull(); }
};

// The mask is the loaded mask picture, or a null picture for none. The result is null when the base
// picture is empty or memory runs out.
PreparedPicture PreparePicture(const QImage &base, const PictureSettings &settings, const QImage &mask);

// Where a mask of that size lies on a canvas of that size at a mask position.
QPoint MaskPlace(int position, const QSize &canvas, const QSize &mask);
