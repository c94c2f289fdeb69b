#pragma once

#include <QImage>

// Pictures on the clipboard, through Qt's clipboard until the program's clipboard object (which marks the
// locale) is there to take its place.
QImage ClipboardPicture();
bool SetClipboardPicture(const QImage &picture);
