#pragma once

#include <QImage>

// Pictures on the clipboard, through Qt's clipboard: the locale mark of the program's clipboard object
// (TRusClipboard) belongs to texts only.
QImage ClipboardPicture();
bool SetClipboardPicture(const QImage &picture);
