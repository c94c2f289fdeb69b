/*
 * Reads Windows cursor files into QCursor objects and keeps them in one table by number. A file
 * starting with RIFF is walked chunk by chunk, and each icon chunk in it goes through the same
 * reader as a plain .cur file. loadAll has to run before the lookups give anything but the
 * standard cursors, and a lookup never reads a file itself.
 */
#include "shell/SharedCursors.h"

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QtEndian>

#include <functional>

namespace {

// Made at the first call, so it does not depend on the order in which static objects are set up.
QHash<int, SharedCursors::Frames> &registry()
{
    static QHash<int, SharedCursors::Frames> r;
    return r;
}

// Neither reader checks the length; the caller makes sure the bytes are there.
quint16 u16(const QByteArray &b, int at)
{
    return qFromLittleEndian<quint16>(b.constData() + at);
}

quint32 u32(const QByteArray &b, int at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}

// One cursor from the bytes of a .cur file: the first image, with its hot spot.
bool readCur(const QByteArray &bytes, QCursor *out)
{
    // 22 bytes are the 6-byte file header and one 16-byte image entry. The header holds 0, then
    // the type, 2 for a cursor, then the number of images.
    if (bytes.size() < 22 || u16(bytes, 0) != 0 || u16(bytes, 2) != 2 || u16(bytes, 4) < 1)
        return false;
    // In a cursor's image entry the hot spot takes bytes 4 to 7, so x is at offset 10 of the file
    // and y at 12.
    const int hotX = u16(bytes, 6 + 4), hotY = u16(bytes, 6 + 6);
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "cur");
    QImage image = reader.read();
    if (image.isNull()) {
        // Some readers only take icons: the same layout with type 1.
        copy[2] = 1;
        // The first reader may have moved the position, so the second starts again from the
        // beginning.
        buffer.seek(0);
        QImageReader iconReader(&buffer, "ico");
        image = iconReader.read();
    }
    if (image.isNull())
        return false;
    *out = QCursor(QPixmap::fromImage(image), hotX, hotY);
    return true;
}

// Frames of a RIFF "ACON" file: its "anih" header gives the rate, each "icon" chunk is a .cur.
bool readAni(const QByteArray &bytes, SharedCursors::Frames *out)
{
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "ACON")
        return false;
    // The rate counts in sixtieths of a second; without a usable header 10 gives 10 * 1000 / 60 =
    // 166 ms a frame.
    int jiffies = 10;
    // Goes through the chunks between two offsets, each a 4-byte tag, a 4-byte size and the data,
    // and calls itself for the frame list.
    std::function<void(int, int)> walk = [&](int from, int to) {
        int at = from;
        while (at + 8 <= to) {
            const QByteArray tag = bytes.mid(at, 4);
            const int size = int(u32(bytes, at + 4));
            const int data = at + 8;
            // A size above the int range turns negative here. A chunk that does not fit ends this
            // walk, but the frames found before it are kept.
            if (size < 0 || data + size > to)
                return;
            // The header is 36 bytes long, with the rate in its field at offset 28.
            if (tag == "anih" && size >= 36) {
                const int rate = int(u32(bytes, data + 28));
                if (rate > 0)
                    jiffies = rate;
            } else if (tag == "LIST" && size >= 4 && bytes.mid(data, 4) == "fram") {
                // The list's data begins with its 4-byte type, so its chunks start after that.
                walk(data + 4, data + size);
            } else if (tag == "icon") {
                QCursor c;
                if (readCur(bytes.mid(data, size), &c))
                    out->frames << c;
            }
            // RIFF pads chunks to an even length: data of 5 bytes takes 6, and the size field
            // still says 5.
            at = data + size + (size & 1);
        }
    };
    walk(12, int(bytes.size()));
    out->frameMs = jiffies * 1000 / 60;
    return !out->frames.isEmpty();
}

} // namespace

SharedCursors::Frames SharedCursors::loadFile(const QString &fileName)
{
    Frames f;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return f;
    const QByteArray bytes = file.readAll();
    if (bytes.startsWith("RIFF")) {
        // The result is not needed, as an empty frame list already tells the caller that nothing
        // was read.
        readAni(bytes, &f);
    } else {
        QCursor c;
        if (readCur(bytes, &c))
            f.frames << c;
    }
    return f;
}

void SharedCursors::loadAll(const QString &folder)
{
    const QList<QPair<int, QString>> files = {{crServerGo, QStringLiteral("crServerGo.ani")},
                                              {crTreeMove, QStringLiteral("crTreeMove.cur")},
                                              {crStoreMove, QStringLiteral("crStoreMove.cur")},
                                              {crStoreCopy, QStringLiteral("crStoreCopy.cur")},
                                              {crPicker, QStringLiteral("crPicker.cur")}};
    // Cleared first, so that a file that fails on a later load does not leave its earlier cursor
    // behind.
    registry().clear();
    for (const auto &[id, name] : files) {
        // The two names are simply joined, so the folder must end with a slash.
        Frames f = loadFile(folder + name);
        if (!f.frames.isEmpty())
            registry().insert(id, f);
    }
}

QCursor SharedCursors::cursor(int id)
{
    const auto it = registry().constFind(id);
    if (it == registry().constEnd() || it->frames.isEmpty())
        return QCursor(id == crServerGo ? Qt::BusyCursor : Qt::ArrowCursor);
    return it->frames.first();
}

SharedCursors::Frames SharedCursors::frames(int id)
{
    // An unknown number gives an empty list and a frame time of 0.
    return registry().value(id);
}
