#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// JPEG encoding with a chosen quality through libjpeg (baseline, standard Huffman tables). The picture is
// written as it is; an alpha channel is left out.
namespace JpegWriter {

// The quality is kept within 1 to 100. False with the library's message when the picture is empty or the
// encoder fails.
bool encode(const QImage &picture, int quality, QByteArray *out, QString *error = nullptr);
// Encodes and writes the file whole (a failed write leaves no part of it in place of an older file).
bool writeFile(const QImage &picture, int quality, const QString &fileName, QString *error = nullptr);

} // namespace JpegWriter
