#pragma once

#include <QList>
#include <QPoint>
#include <QString>

// The settings of one prepared picture, as the preparation page shows them and its profile texts hold them.
// The frame is in pixels of the base picture.
struct PictureSettings
{
    static constexpr int MaxPolygonPoints = 1000; // the closing copy of the first point included

    enum FrameKind { Rectangle = 0, Polygon = 1 };
    int frameKind = Rectangle;
    // The frame fields: left and top, right and bottom (not width and height).
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    QList<QPoint> polygon;

    int finalWidth = 150;
    int finalHeight = 150;
    bool smart = true;
    int border = 0;
    int sharpen = 1; // 1 to 1000; 1 leaves the picture as it is
    // Red in the low byte, then green, then blue.
    quint32 canvasColor = 0xFFFFFF;

    // The mask value: the mask picture's path relative to the shop folder; empty for no mask.
    QString maskFile;
    int maskPos = 0;   // 0 centre, 1 left-top, 2 right-top, 3 right-bottom, 4 left-bottom
    int maskAlpha = 0; // 0 shows the mask fully, 255 not at all

    int jpegQuality = 80; // 4 to 100
    // The kind key the result gets.
    QString kindKey;

    // The polygon's bounding rectangle as the frame fields (nothing changes without points).
    void setFrameFromPolygon();
};
