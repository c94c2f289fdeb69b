/*
 * Encodes a picture to JPEG in memory and, for a file, saves the finished bytes in one step.
 * encode brings the picture to 32 bits and hands it to compress, which drives libjpeg row by row.
 * The library reports a fatal error through a callback that must not return, so errorExit jumps
 * back into compress, which turns the error into a false result and a message.
 */
#include "content/picture/JpegWriter.h"

#include "content/bitmap/BitmapPixels.h"

#include <QSaveFile>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace {

struct ErrorManager
{
    // Has to stay the first member: libjpeg only knows a pointer to this part, and errorExit casts
    // it back to the whole structure.
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void errorExit(j_common_ptr info)
{
    auto *manager = reinterpret_cast<ErrorManager *>(info->err);
    manager->base.format_message(info, manager->message);
    std::longjmp(manager->jump, 1);
}

// Replaces the library's default, which prints warnings to stderr.
void noOutput(j_common_ptr)
{
}

// Runs the encoder; kept apart from any object with a destructor, which the long jump would skip.
bool compress(const QImage &image, int quality, unsigned char **buffer, unsigned long *size, char *message)
{
    jpeg_compress_struct info;
    ErrorManager errors;
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = errorExit;
    errors.base.output_message = noOutput;
    errors.message[0] = 0;
    // Set before the first library call that can fail, because errorExit needs a valid place to
    // jump to. A jump arrives here with a nonzero value.
    if (setjmp(errors.jump)) {
        // The message is copied out since errors ends with this function; the caller's array must
        // hold JMSG_LENGTH_MAX characters.
        std::snprintf(message, JMSG_LENGTH_MAX, "%s", errors.message);
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, buffer, size);
    info.image_width = JDIMENSION(image.width());
    info.image_height = JDIMENSION(image.height());
    info.input_components = 4;
    // Four bytes per pixel in the order blue, green, red and one that is skipped.
    info.in_color_space = JCS_EXT_BGRX;
    // The defaults depend on the input colour space, so that is set before. They also reset the
    // other parameters, so quality and Huffman settings come after.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    // Standard Huffman tables, as Qt writes them: an optimising second pass costs more than twice the time
    // for files about a twentieth smaller.
    info.optimize_coding = FALSE;
    jpeg_start_compress(&info, TRUE);
    // The library advances next_scanline itself with each row written, and finishing requires that
    // all rows were passed.
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(image.constScanLine(int(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

} // namespace

bool JpegWriter::encode(const QImage &picture, int quality, QByteArray *out, QString *error)
{
    QImage image = picture;
    if (BitmapPixels::IsEmpty(image) || !BitmapPixels::Ensure32(image)) {
        if (error)
            *error = QStringLiteral("No picture to encode");
        return false;
    }
    // A null pointer and zero size make the library allocate the buffer with malloc, hence free
    // and not delete.
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    char message[JMSG_LENGTH_MAX] = {};
    const bool ok = compress(image, std::clamp(quality, 1, 100), &buffer, &size, message);
    if (ok)
        *out = QByteArray(reinterpret_cast<const char *>(buffer), qsizetype(size));
    else if (error)
        *error = QString::fromLocal8Bit(message);
    std::free(buffer);
    return ok;
}

bool JpegWriter::writeFile(const QImage &picture, int quality, const QString &fileName, QString *error)
{
    QByteArray bytes;
    if (!encode(picture, quality, &bytes, error))
        return false;
    QSaveFile file(fileName);
    // The bytes go to a temporary file, and only commit puts it in place of the target. If an
    // earlier step fails, commit is not reached and the old file stays.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}
