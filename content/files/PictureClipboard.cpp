/*
 * Passes pictures to and from the system clipboard, with a null image meaning "no picture":
 * reading returns it when there is none, and writing refuses it, leaving the clipboard untouched.
 */
#include "content/files/PictureClipboard.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

QImage ClipboardPicture()
{
    const QMimeData *data = QApplication::clipboard()->mimeData();
    if (!data || !data->hasImage())
        return QImage();
    return qvariant_cast<QImage>(data->imageData());
}

bool SetClipboardPicture(const QImage &picture)
{
    if (picture.isNull())
        return false;
    QApplication::clipboard()->setImage(picture);
    return true;
}
