/*
 * Measures a picture's columns as percentages per channel, shifts pixels so the columns approach a
 * wanted profile, and keeps such profiles in a file. GetBmpInfo does the measuring; SetBmpInfo
 * resizes the wanted profile to the picture's width, calls GetBmpInfo for the present values and
 * adds the difference to the pixels. Resizing ends in StretchIntArray. Saving writes a signature
 * and then one record per channel, all integers little-endian, and loading expects the same order.
 */
#include "content/bitmap/TGraphicsManager.h"

#include "content/bitmap/BitmapPixels.h"
#include "content/bitmap/NearestRounding.h"
#include "content/bitmap/TGraphicsManagerParts.h"

#include <QFile>
#include <QSaveFile>
#include <QtEndian>

#include <algorithm>
#include <cmath>

// The engine's column profiles and their file.

using namespace GraphicsParts;

// These bytes and their length are compared on loading, so a changed text makes files saved with
// the former one unreadable.
const QByteArray TGraphicsManager::ProfileSignature = QByteArrayLiteral("graphicsmanager_version_");

namespace {

// On a short read value keeps what it held.
bool readInt32(QIODevice &stream, qint32 &value)
{
    char bytes[4];
    if (stream.read(bytes, 4) != 4)
        return false;
    value = qFromLittleEndian<qint32>(bytes);
    return true;
}

bool writeInt32(QIODevice &stream, qint32 value)
{
    char bytes[4];
    qToLittleEndian<qint32>(value, bytes);
    return stream.write(bytes, 4) == 4;
}

} // namespace

bool TGraphicsManager::GetBmpInfo(QImage &Bitmap, TBmpInfo &Info, bool Sum, const TChannelMask &Channels)
{
    // Cleared before the tests, so an early false leaves empty arrays rather than an earlier
    // picture's values.
    ClearBmpInfo(Info);
    if (!AnyChannel(Channels) || BitmapPixels::IsEmpty(Bitmap))
        return false;
    AllocBmpInfo(Info, Bitmap.width(), Channels);
    const ChannelList list(Channels);
    // Each byte becomes a whole percent before it is added, so the fraction is lost per pixel: 128
    // gives 12800 / 255 = 50, and 254 gives 99.
    const bool done = walkPixels(Bitmap, Masked, [&](quint8 *p, int x, int) {
        for (int i = 0; i < list.count; ++i)
            Info[size_t(list.index[i])][size_t(x)] += p[list.index[i]] * 100 / 255;
    });
    // Turns totals into means over the picture's height: 50 and 100 in a picture two rows high
    // give 150 / 2 = 75.
    if (!Sum) {
        for (int i = 0; i < list.count; ++i) {
            for (qint32 &value : Info[size_t(list.index[i])])
                value /= Bitmap.height();
        }
    }
    return done;
}

bool TGraphicsManager::GetChannelInfo(QImage &Bitmap, TBmpInfo &Info, bool Sum, int Channel)
{
    // A channel that fails valid returns before GetBmpInfo runs, so Info is then left as it was,
    // not cleared.
    return valid(Channel) && GetBmpInfo(Bitmap, Info, Sum, only(Channel));
}

bool TGraphicsManager::SetBmpInfo(QImage &Bitmap, const TBmpInfo &Info, const TChannelMask &Channels,
                                  const TChannelMask &WrapFlags)
{
    if (!AnyChannel(Channels) || BitmapPixels::IsEmpty(Bitmap))
        return false;
    // Info is const and the fit works in place, hence the copy. A channel that is empty in Info
    // comes out of the fit as zeros, so if it is chosen its columns are moved towards 0 percent.
    TBmpInfo target;
    CopyBmpInfo(Info, target);
    FitBmpInfo(target, Bitmap.width());
    TBmpInfo current;
    if (!GetBmpInfo(Bitmap, current, false, Channels))
        return false;
    // Per column the shift in bytes: the difference in percent x 255 div 100, truncated toward zero.
    std::array<std::vector<qint64>, 4> shift;
    // A wanted 60 against a measured 50 gives 10 * 255 / 100 = 25; 50 against 60 gives -25.
    // Channels not chosen have no measured values, but the pixel loop below skips their shifts.
    for (size_t c = 0; c < 4; ++c) {
        shift[c].assign(target[c].begin(), target[c].end());
        for (size_t i = 0; i < std::min(shift[c].size(), current[c].size()); ++i)
            shift[c][i] -= current[c][i];
        for (qint64 &value : shift[c])
            value = value * 255 / 100;
    }
    const ChannelList list(Channels);
    return walkPixels(Bitmap, Masked, [&](quint8 *p, int x, int) {
        for (int i = 0; i < list.count; ++i) {
            const size_t c = size_t(list.index[i]);
            if (size_t(x) >= shift[c].size())
                continue;
            const qint64 moved = p[c] + shift[c][size_t(x)];
            // With wrapping, 250 + 25 = 275 becomes 19 and 5 - 10 = -5 becomes 251; without it
            // clampByte decides.
            p[c] = WrapFlags[c] ? quint8(quint64(moved) & 0xFF) : clampByte(moved);
        }
    });
}

// Chosen channels start at zero because GetBmpInfo adds to them; the others become empty. A
// negative Length counts as 0.
void TGraphicsManager::AllocBmpInfo(TBmpInfo &Info, int Length, const TChannelMask &Channels)
{
    for (size_t c = 0; c < 4; ++c)
        Info[c] = Channels[c] ? TIntArray(size_t(std::max(Length, 0)), 0) : TIntArray();
}

// Stretches into a local first, so Info and Result may be the same object. A Length below 1 leaves
// Result with four empty arrays, whereas FitBmpInfo then keeps its values.
void TGraphicsManager::StretchBmpInfo(const TBmpInfo &Info, TBmpInfo &Result, int Length)
{
    TBmpInfo stretched;
    for (size_t c = 0; c < 4; ++c)
        StretchIntArray(Info[c], stretched[c], Length);
    Result = std::move(stretched);
}

void TGraphicsManager::FitBmpInfo(TBmpInfo &Info, int Length)
{
    // Source and destination are the same array here, which works because StretchIntArray assigns
    // its result last.
    for (TIntArray &values : Info)
        StretchIntArray(values, values, Length);
}

bool TGraphicsManager::CopyBmpInfo(const TBmpInfo &Source, TBmpInfo &Dest)
{
    Dest = Source;
    return true;
}

void TGraphicsManager::ClearBmpInfo(TBmpInfo &Info)
{
    for (TIntArray &values : Info)
        values.clear();
}

// Layout: signature length, signature bytes, version. The 24 bytes of ProfileSignature make 32 in
// all.
bool TGraphicsManager::WriteSignature(QIODevice &Stream, const QByteArray &Signature, qint32 Version)
{
    return writeInt32(Stream, qint32(Signature.size())) && Stream.write(Signature) == Signature.size() &&
           writeInt32(Stream, Version);
}

bool TGraphicsManager::ReadSignature(QIODevice &Stream, const QByteArray &Signature, qint32 Version)
{
    // The 8 are the two integers around the signature text.
    if (Stream.size() - Stream.pos() < Signature.size() + 8)
        return false;
    qint32 length = 0, version = 0;
    // The stored length must match before it is used as a read size.
    if (!readInt32(Stream, length) || length != Signature.size())
        return false;
    return Stream.read(length) == Signature && readInt32(Stream, version) && version == Version;
}

bool TGraphicsManager::SaveBmpInfo(const TBmpInfo &Info, const QString &FileName, const TChannelMask &Channels)
{
    // QSaveFile writes to a temporary file and replaces the target on commit, so a failed save
    // leaves an existing file as it was.
    QSaveFile file(FileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    bool written = WriteSignature(file, ProfileSignature, 0);
    for (size_t c = 0; c < 4 && written; ++c) {
        // A channel's record is its flag byte, followed by count and values if the flag is not
        // zero.
        written = file.putChar(char(Channels[c]));
        if (!Channels[c] || !written)
            continue;
        const TIntArray &values = Info[c];
        QByteArray bytes(qsizetype(values.size()) * 4, Qt::Uninitialized);
        for (size_t i = 0; i < values.size(); ++i)
            qToLittleEndian<qint32>(values[i], bytes.data() + i * 4);
        written = writeInt32(file, qint32(values.size())) && file.write(bytes) == bytes.size();
    }
    return written && file.commit();
}

bool TGraphicsManager::LoadBmpInfo(const QString &FileName, TBmpInfo &Info, TChannelMask &Channels)
{
    ClearBmpInfo(Info);
    Channels = {0, 0, 0, 0};
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly) || !ReadSignature(file, ProfileSignature, 0))
        return false;
    // Filled locally and handed over only after the fourth channel, so a file that breaks off
    // leaves Info empty and Channels at zero.
    TBmpInfo info;
    TChannelMask channels{0, 0, 0, 0};
    for (size_t c = 0; c < 4; ++c) {
        char present = 0;
        if (!file.getChar(&present))
            return false;
        channels[c] = quint8(present);
        if (!present)
            continue;
        qint32 count = 0;
        // Checks the count against the bytes left before memory is taken for it: a count of 10
        // needs 40 more bytes. The 64-bit product cannot overflow.
        if (!readInt32(file, count) || count < 0 || qint64(count) * 4 > file.size() - file.pos())
            return false;
        const QByteArray bytes = file.read(qint64(count) * 4);
        if (bytes.size() != qint64(count) * 4)
            return false;
        info[c].resize(size_t(count));
        for (qint32 i = 0; i < count; ++i)
            info[c][size_t(i)] = qFromLittleEndian<qint32>(bytes.constData() + qsizetype(i) * 4);
    }
    Info = std::move(info);
    Channels = channels;
    return true;
}
// Resizes by interpolating up or averaging down. The result is built in out and moved to Dest at
// the end, so both arguments may be one array. A NewLength below 1 leaves Dest untouched; an empty
// Source gives NewLength zeros.
void StretchIntArray(const TIntArray &Source, TIntArray &Dest, int NewLength)
{
    if (NewLength < 1)
        return;
    const qint64 length = qint64(Source.size());
    TIntArray out(size_t(NewLength), 0);
    auto clamp32 = [](qint64 value) {
        return qint32(
            std::clamp<qint64>(value, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
    };
    if (length == NewLength) {
        out = Source;
    } else if (length == 1) {
        std::fill(out.begin(), out.end(), Source[0]);
    } else if (length > 1 && length < NewLength) {
        // Segments of Seg values from each value towards the next, by a rounded step added each time; the
        // Rest values left over run from the last value written to the last source value.
        const NearestRounding nearest;
        // {0, 100, 200} stretched to 7 has seg 3 and rest 1: the segments are 0, 50, 100 and 100,
        // 150, 200, and the last 200 is repeated for the rest.
        const qint64 seg = NewLength / (length - 1), rest = NewLength % (length - 1);
        qint64 pos = 0;
        for (qint64 i = 0; i + 1 < length; ++i, pos += seg) {
            out[size_t(pos)] = Source[size_t(i)];
            // A segment of one value has no steps, and seg - 1 would divide by zero below.
            if (seg < 2)
                continue;
            const double delta = double(qint64(Source[size_t(i + 1)]) - Source[size_t(i)]);
            const qint64 inc = std::llrint(delta / double(seg - 1));
            for (qint64 k = pos + 1; k < pos + seg; ++k)
                out[size_t(k)] = clamp32(qint64(out[size_t(k - 1)]) + inc);
        }
        if (rest > 0) {
            // The loop above ran at least once with seg of 1 or more, so pos - 1 is a valid index.
            out[size_t(pos)] = out[size_t(pos - 1)];
            if (rest >= 2) {
                const double delta = double(qint64(Source[size_t(length - 1)]) - out[size_t(pos - 1)]);
                const qint64 inc = std::llrint(delta / double(rest - 1));
                for (qint64 k = pos + 1; k < pos + rest; ++k)
                    out[size_t(k)] = clamp32(qint64(out[size_t(k - 1)]) + inc);
            }
        }
    } else if (length > NewLength) {
        // Seven values reduced to three give groups of two; the seventh value is not used. The
        // mean of 32-bit values fits 32 bits again.
        const qint64 group = length / NewLength;
        for (qint64 j = 0; j < NewLength; ++j) {
            qint64 sum = 0;
            for (qint64 i = j * group; i < (j + 1) * group; ++i)
                sum += Source[size_t(i)];
            out[size_t(j)] = qint32(sum / group);
        }
    }
    Dest = std::move(out);
}
