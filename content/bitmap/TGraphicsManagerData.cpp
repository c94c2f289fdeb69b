/*
 * Spreads the bits of a byte array over the lowest bits of picture bytes and collects them again.
 * LoadData writes into the picture and SaveData reads out of it; both check their arguments, have
 * planTransfer work out the places, and let runTransfer call a handler once per bit. Reading back
 * needs the same Offset and step as writing, and without UseStep the step follows from the data
 * length, so that must match too.
 */
#include "content/bitmap/TGraphicsManager.h"

#include "content/bitmap/BitmapPixels.h"

#include <algorithm>

// The engine's hidden data in the lowest bits of picture bytes.

qint64 TGraphicsManager::DataCapacity(const QImage &Bitmap)
{
    if (BitmapPixels::IsEmpty(Bitmap))
        return 0;
    // A picture below 8 bits is carried as an 8-bit one.
    const int bytes = std::max(BitmapPixels::BytesPerPixel(Bitmap.format()), 1);
    // One bit per picture byte: 100 x 10 pixels of 4 bytes hold 4000 bits, or 500 data bytes.
    return qint64(Bitmap.width()) * Bitmap.height() * bytes / 8;
}

// Positions count pixel bytes only, as if the rows lay end to end without line padding.
struct TGraphicsManager::TransferPlan
{
    qint64 rowBytes = 0;
    qint64 total = 0;
    qint64 first = 0; // the first picture byte written or read
    qint64 step = 0;
    qint64 bits = 0;
};

TGraphicsManager::TransferPlan TGraphicsManager::planTransfer(QImage &Bitmap, qint64 Bytes, bool UseStep, int Step,
                                                              int Offset)
{
    // The caller's picture itself is converted, and stays so even if the size checks below throw.
    if (!Bitmap.isNull() && BitmapPixels::BytesPerPixel(Bitmap.format()) == 0)
        Bitmap = Bitmap.convertToFormat(QImage::Format_Indexed8);
    TransferPlan plan;
    plan.rowBytes =
        BitmapPixels::IsEmpty(Bitmap) ? 0 : qint64(Bitmap.width()) * BitmapPixels::BytesPerPixel(Bitmap.format());
    plan.total = plan.rowBytes * (BitmapPixels::IsEmpty(Bitmap) ? 0 : Bitmap.height());
    plan.bits = Bytes * 8;
    const qint64 available = plan.total - Offset;
    // Also catches an Offset beyond the picture, where available is negative. Bytes must be above
    // 0, as the callers ensure, because bits is a divisor below.
    if (plan.rowBytes == 0 || available < plan.bits)
        throw EDataSizeExceeded();
    plan.step = UseStep ? Step : available / plan.bits;
    if (plan.step > available / plan.bits)
        throw EDataSizeExceeded();
    // From the start of the Offset's row in steps, skipping the bytes before the Offset.
    const qint64 rowStart = Offset / plan.rowBytes * plan.rowBytes;
    // With rows of 400 bytes, Offset 410 and step 7 this is 400 + 14 = 414. The start lies at most
    // step - 1 past the Offset and bits x step fits in available, so the last bit still falls
    // inside the picture.
    plan.first = rowStart + (Offset - rowStart + plan.step - 1) / plan.step * plan.step;
    return plan;
}

void TGraphicsManager::runTransfer(const TransferPlan &plan, QImage &Bitmap, QByteArray &Stream, bool Extract,
                                   const TLoadDataEvent &OnLoadData, const TSaveDataEvent &OnSaveData)
{
    const qsizetype line = Bitmap.bytesPerLine();
    if (Extract) {
        if (!OnSaveData)
            return;
        const quint8 *bits = Bitmap.constBits();
        auto *data = reinterpret_cast<quint8 *>(Stream.data());
        // The position is split into row and column to step over line padding. Data bits go from
        // the lowest bit of each byte upwards, and Stream must already have its full size.
        for (qint64 i = 0, at = plan.first; i < plan.bits && at < plan.total; ++i, at += plan.step)
            OnSaveData(bits[at / plan.rowBytes * line + at % plan.rowBytes], data, int(i / 8), int(i % 8));
    } else {
        if (!OnLoadData)
            return;
        quint8 *bits = Bitmap.bits();
        const auto *data = reinterpret_cast<const quint8 *>(Stream.constData());
        for (qint64 i = 0, at = plan.first; i < plan.bits && at < plan.total; ++i, at += plan.step)
            OnLoadData(bits[at / plan.rowBytes * line + at % plan.rowBytes], data, int(i / 8), int(i % 8));
    }
}

bool TGraphicsManager::TransferData(QByteArray &Stream, QImage &Bitmap, bool Extract, bool UseStep, int Step,
                                    int Offset, const TLoadDataEvent &OnLoadData, const TSaveDataEvent &OnSaveData)
{
    if (Stream.size() <= 0)
        throw EDataSizeIsZero();
    if ((UseStep && Step < 1) || Offset < 0)
        return false;
    const TransferPlan plan = planTransfer(Bitmap, Stream.size(), UseStep, Step, Offset);
    runTransfer(plan, Bitmap, Stream, Extract, OnLoadData, OnSaveData);
    return true;
}

bool TGraphicsManager::LoadData(const QByteArray &Stream, QImage &Bitmap, bool UseStep, int Step, int Offset)
{
    // TransferData takes a non-const array; this direction only reads it, so the shared copy is
    // not duplicated.
    QByteArray data = Stream;
    return TransferData(data, Bitmap, false, UseStep, Step, Offset,
                        [](quint8 &picture, const quint8 *bytes, int index, int bit) {
                            // The upper seven bits stay, so a picture byte changes by at most 1:
                            // 180 with a set data bit becomes 181.
                            picture = quint8((picture & 0xFE) | ((bytes[index] >> bit) & 1));
                        });
}

bool TGraphicsManager::SaveData(QByteArray &Stream, QImage &Bitmap, bool UseStep, int Size, int Step, int Offset)
{
    // A negative Size asks for the full capacity, which leaves no room for a Step above 1.
    const qint64 size = Size < 0 ? DataCapacity(Bitmap) : Size;
    if (size <= 0)
        throw EDataSizeIsZero();
    if ((UseStep && Step < 1) || Offset < 0)
        return false;
    const TransferPlan plan = planTransfer(Bitmap, size, UseStep, Step, Offset);
    QByteArray data(qsizetype(size), '\0');
    runTransfer(plan, Bitmap, data, true, {}, [](quint8 picture, quint8 *bytes, int index, int bit) {
        bytes[index] = quint8((bytes[index] & ~(1 << bit)) | ((picture & 1) << bit));
    });
    // Assigned last, so Stream keeps its old contents when planning throws.
    Stream = data;
    return true;
}
