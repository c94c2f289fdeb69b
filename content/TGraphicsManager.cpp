/*
 * Edits pictures held as QImage: scans them with callbacks, changes channels, filters
 * neighbourhoods, turns and overlays them, averages them in blocks, measures column profiles and
 * carries data in the lowest bits of picture bytes. Pixel operations bring the picture to 32 bits,
 * ask maskFor for a view of the mask and visit the pixels that view lets through. Blur, Sharpen
 * and Despeckle hand a per-pixel rule to neighbourhood, which picks precision, masking and
 * threading and keeps running window sums. Masked, MaskBitmap, MaskKey and OutsideColor steer the
 * masking; numberBlocks leaves the block count in Tag and the block numbers in WorkBitmap. Mask
 * views and source copies are taken before a picture's writable bits, so that writing detaches the
 * picture from them.
 */
#include "content/TGraphicsManager.h"

#include "content/BitmapPixels.h"
#include "content/NearestRounding.h"
#include "content/RowBands.h"
#include "content/WindowSums.h"

#include <QFile>
#include <QPainter>
#include <QSaveFile>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <thread>
#include <type_traits>

// SaveBmpInfo writes these bytes at the head of a profile file and LoadBmpInfo compares them, so a
// changed text makes files saved earlier unreadable.
const QByteArray TGraphicsManager::ProfileSignature = QByteArrayLiteral("graphicsmanager_version_");

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr double TwoPi = 2 * Pi;

// Takes 64 bits so that a large sum reaches the clamp whole instead of being cut down on the way
// in.
quint8 clampByte(qint64 value)
{
    return quint8(std::clamp<qint64>(value, 0, 255));
}

// The selected channel indexes, in channel order.
struct ChannelList
{
    // The mask {1, 0, 1, 0} gives index {0, 2} and count 2, so per-pixel loops run over the
    // selected channels without testing the mask again. The member initialisers below run before
    // this body, so count starts at 0.
    explicit ChannelList(const TChannelMask &mask)
    {
        for (int c = 0; c < 4; ++c) {
            if (mask[size_t(c)])
                index[count++] = c;
        }
    }
    int index[4] = {0, 0, 0, 0};
    int count = 0;
};

using PixelDoubles = double __attribute__((vector_size(32)));

// The lanes of `on` where `mask` is set, the lanes of `off` elsewhere.
PixelLanes blend(PixelLanes mask, PixelLanes on, PixelLanes off)
{
    // Works bit by bit, so each mask lane must be all ones (-1) or all zeros; any other value
    // would mix bits of both inputs.
    return (on & mask) | (off & ~mask);
}

PixelLanes laneMask(const TChannelMask &mask)
{
    // Any non-zero flag becomes -1, the all-ones lane that blend and the comparisons in
    // standingOut work with.
    return PixelLanes{mask[0] ? -1 : 0, mask[1] ? -1 : 0, mask[2] ? -1 : 0, mask[3] ? -1 : 0};
}

// The threshold in the selected lanes, 255 (never passed) in the others.
PixelLanes laneThresholds(const TChannelMask &mask, int threshold)
{
    // Two bytes differ by at most 255 and standingOut asks for strictly more than the threshold,
    // so 255 shuts a channel out without a separate test.
    return blend(laneMask(mask), PixelLanes{threshold, threshold, threshold, threshold},
                 PixelLanes{255, 255, 255, 255});
}

// Whether a window of this radius holds pixels besides its centre; without them nothing stands out.
bool hasNeighbours(const QImage &picture, int radius)
{
    // Sharpen and Despeckle ask this first: for a centre that is alone, others is 0, the mean
    // comes out as 0 and standingOut would compare the bare pixel value with the threshold. With a
    // radius of 1 or more and two pixels in some direction, every window holds a neighbour.
    return radius > 0 && (picture.width() > 1 || picture.height() > 1);
}

// floor(sum / n) lane by lane for sums of n bytes, as (sum + 0.5) times the reciprocal of n. The product's
// error stays below the 0.5 / n that separates it from the next whole number: in single precision while n
// is at most 4096 (error at most 255.5 x 2^-23), in double precision for any window.
template<class Real> PixelLanes floorMean(PixelLanes sum, Real inverse)
{
    using Reals = std::conditional_t<std::is_same_v<Real, float>, PixelFloats, PixelDoubles>;
    const Reals reals = __builtin_convertvector(sum, Reals);
    // The conversion cuts toward zero, which is the floor for these non-negative values. A sum of
    // 10 over 4 pixels gives 10.5 x 0.25 = 2.625, so 2. The added half keeps an exact quotient
    // such as 12 / 4 from falling to 2 when the reciprocal is rounded down.
    return __builtin_convertvector((reals + Real(0.5)) * inverse, PixelLanes);
}

// A window of the neighbourhood filters at one pixel: its sums and the reciprocals of its pixel count with
// and without the centre pixel (0 when the centre is alone).
template<class Real> struct WindowAt
{
    PixelLanes sum;
    Real all;
    Real others;

    PixelLanes mean() const { return floorMean(sum, all); }

    // The channels of the pixel that stand out by more than their threshold from the mean of the other
    // pixels of the window, which must hold some (a threshold of 255 keeps a channel out). Outside
    // EnsureRange(mean - threshold, 0, 255) to EnsureRange(mean + threshold, 0, 255) is, for a byte, more
    // than the threshold away from the mean. Below gets -1 in the lanes under the mean.
    PixelLanes standingOut(PixelLanes centre, PixelLanes thresholds, PixelLanes &below) const
    {
        // Taking the centre out of the sum keeps a speck from pulling the mean toward itself. With
        // a centre of 200, other pixels averaging 100 and a threshold of 50, the difference is 100
        // and the lane is flagged.
        const PixelLanes difference = centre - floorMean(sum - centre, others);
        // The arithmetic shift spreads the sign bit: -1 for a negative difference, 0 otherwise.
        below = difference >> 31;
        // This is the absolute value without a branch: -30 xor -1 is 29, and minus -1 makes 30.
        // The comparison gives -1 or 0 per lane, so callers can use the result directly as a mask.
        return ((difference ^ below) - below) > thresholds;
    }
};

// A window's sums with the reciprocals of its pixel counts in the current row, by the number of its
// columns inside the picture.
template<class Real> struct FilterWindow
{
    // The tables are indexed by the column count itself, hence one entry more than the widest
    // window; entry 0 is not used. The size of others is taken from all, so all must stay declared
    // before it. The reciprocals hold nothing useful until startRow has run.
    FilterWindow(const quint8 *bits, qsizetype bytesPerLine, int width, int height, int radius, int firstRow)
        : sums(bits, bytesPerLine, width, height, radius, firstRow), radius(radius), columns(size_t(width)),
          all(size_t(std::min(2 * radius + 1, width)) + 1), others(all.size())
    {
        for (int x = 0; x < width; ++x)
            columns[size_t(x)] = sums.columns(x);
    }
    // Must run for a row before a RowCursor is built on it, because the cursor copies reciprocals
    // out of these tables. They depend on the number of rows in the window, which changes near the
    // top and bottom edges, so the rows between reuse the tables as they are.
    void startRow(int y)
    {
        const int n = sums.rows(y);
        if (n == rowCount)
            return;
        rowCount = n;
        for (size_t across = 1; across < all.size(); ++across) {
            const int pixels = int(across) * n;
            all[across] = Real(1.0 / pixels);
            // A window of one pixel has no others; 0 stands in for the division by zero.
            others[across] = pixels > 1 ? Real(1.0 / (pixels - 1)) : Real(0);
        }
    }

    WindowSums sums;
    int radius;
    std::vector<int> columns;
    std::vector<Real> all;
    std::vector<Real> others;
    // No row count equals -1, so the first startRow always fills the tables.
    int rowCount = -1;
};

// A window moved along row y, held in locals so that the pixel stores cannot make the compiler read it
// back from memory. Each column it passes moves on to the rows of row y + 1.
template<class Real> struct RowCursor
{
    // The starting sum belongs to the window just before column 0. From there moveTo or moveInside
    // must be called once for each column from left to right, since each call shifts the sum by a
    // single column.
    RowCursor(FilterWindow<Real> &window, int y)
        : entries(window.sums.columnSums()), reach(2 * window.radius + 1), centre(window.radius + 1),
          columns(window.columns.data()), all(window.all.data()), others(window.others.data()),
          leaving(window.sums.leaving(y)), entering(window.sums.entering(y)), sum(window.sums.rowStart())
    {
        // The last table entry is for the most columns a window can have, which is what every
        // window away from the side edges has.
        const size_t widest = window.all.size() - 1;
        insideAll = all[widest];
        insideOthers = others[widest];
    }
    WindowAt<Real> moveTo(int x)
    {
        // Column c is held in entry c + radius + 1, so the column coming in at x is entry x +
        // reach and the one going out is entry x. With radius 1 at x = 5, entry 8 (column 6) is
        // added and entry 5 (column 3) is taken off, which leaves columns 4 to 6.
        sum += entries[x + reach] - entries[x];
        const int across = columns[x];
        return {sum, all[across], others[across]};
    }
    // Away from the left and right edges, where every window has reach columns.
    WindowAt<Real> moveInside(int x)
    {
        sum += entries[x + reach] - entries[x];
        return {sum, insideAll, insideOthers};
    }
    // Call this for a column once no window of row y needs it any more, because afterwards its
    // entry describes row y + 1. Moving it earlier would mix two rows in one window sum.
    void moveColumn(int column)
    {
        entries[column + centre] += LoadLanes(entering + column * 4) - LoadLanes(leaving + column * 4);
    }
    // Column x lies in the current window, so both its column sum and the running sum must take
    // the change. When the column later leaves the window, the same changed value is subtracted
    // and the sum stays exact.
    void change(int x, PixelLanes delta)
    {
        entries[x + centre] += delta;
        sum += delta;
    }

    // Points into the window's own storage, so moves and changes made through the cursor are still
    // there for the cursor of the next row.
    PixelLanes *entries;
    int reach;
    int centre;
    const int *columns;
    const Real *all;
    const Real *others;
    const quint8 *leaving;
    const quint8 *entering;
    PixelLanes sum;
    Real insideAll;
    Real insideOthers;
};

// Stores the new pixel at column x of a picture filtered in place and adds its change to the window sums,
// which the next windows read.
template<bool Two, bool Saturates, class Real>
void storeInPlace(quint8 *pixel, int x, PixelLanes centre, PixelLanes result, RowCursor<Real> &ca, RowCursor<Real> &cb)
{
    // Must come before the difference is taken: the sums have to follow the bytes really stored. A
    // result of 300 is stored as 255, and adding 300 to the sums would leave them 45 too high for
    // the later windows.
    if constexpr (Saturates)
        result = SaturateLanes(result);
    StoreLanes(pixel, result);
    const PixelLanes delta = result - centre;
    ca.change(x, delta);
    if constexpr (Two)
        cb.change(x, delta);
}

// Runs a filter rule over every visited pixel of rows yFrom to yTo - 1 in row order (the windows start at
// yFrom); the rule gets the pixel as read (bytes and lanes) and both windows there and gives the whole new
// pixel. In place, every change is added to the window sums at once, so later windows read the filtered
// pixels just as a plain window would.
template<bool InPlace, bool Masked, bool Two, bool Saturates, class Real, class Mask, class Rule>
void filterRows(const quint8 *in, qsizetype inLine, quint8 *out, qsizetype outLine, int width, int yFrom, int yTo,
                const Mask &mask, FilterWindow<Real> &a, FilterWindow<Real> &b, Rule rule)
{
    // The columns whose windows lie wholly inside the picture.
    const int reach = std::max(a.radius, Two ? b.radius : 0);
    // For width 10 and reach 3, columns 3 to 6 use the fixed reciprocals, 0 to 2 and 7 to 9 the
    // table. For width 4 and reach 3, insideTo is 1, so the middle loop is skipped and the outer
    // two cover the row.
    const int insideFrom = reach, insideTo = width - reach;
    for (int y = yFrom; y < yTo; ++y) {
        // After the last row there is none to prepare the column sums for, so the moves are left
        // out.
        const bool more = y + 1 < yTo;
        a.startRow(y);
        RowCursor<Real> ca(a, y);
        if constexpr (Two)
            b.startRow(y);
        // With one window this cursor is built just to have something to pass to storeInPlace; its
        // sums are neither moved nor read.
        RowCursor<Real> cb(b, y);
        quint8 *row = out + y * outLine;
        const quint8 *source = in + y * inLine;
        // The type of inside, std::true_type or std::false_type, settles the choice at compile
        // time, so the middle of a row does without the lookup of the column count.
        auto pixel = [&](int x, auto inside) {
            const WindowAt<Real> wa = inside ? ca.moveInside(x) : ca.moveTo(x);
            WindowAt<Real> wb = wa;
            if constexpr (Two)
                wb = inside ? cb.moveInside(x) : cb.moveTo(x);
            if constexpr (InPlace) {
                // Latency bound by the pixel just written, so moving the passed columns comes for free.
                if (more && x > a.radius)
                    ca.moveColumn(x - a.radius - 1);
                if constexpr (Two) {
                    if (more && x > b.radius)
                        cb.moveColumn(x - b.radius - 1);
                }
            }
            // The test comes after the window moves on purpose: a blocked pixel is still part of
            // its neighbours' windows, and skipping a move would shift every later sum in the row.
            if constexpr (Masked) {
                if (!mask.passes(x, y))
                    return;
            }
            // In place, source and row are the same memory. The pixel is still unfiltered here
            // because it is written after the rule has run.
            const PixelLanes centre = LoadLanes(source + x * 4);
            // The rule may give values outside 0 to 255; storing clamps them.
            const PixelLanes result = rule(source + x * 4, centre, wa, wb);
            if constexpr (!InPlace) {
                StoreLanes(row + x * 4, result);
            } else {
                storeInPlace<Two, Saturates>(row + x * 4, x, centre, result, ca, cb);
            }
        };
        int x = 0;
        for (; x < std::min(insideFrom, width); ++x)
            pixel(x, std::false_type());
        for (; x < insideTo; ++x)
            pixel(x, std::true_type());
        for (; x < width; ++x)
            pixel(x, std::false_type());
        if (more) {
            // In place, the pixel loop has already moved the columns up to width - radius - 2. For
            // width 10 and radius 2 it did 0 to 6, and 7 to 9 are left for here. Into another
            // picture no column has been moved yet, so all of them go now.
            for (int column = InPlace ? std::max(0, width - a.radius - 1) : 0; column < width; ++column)
                ca.moveColumn(column);
            if constexpr (Two) {
                for (int column = InPlace ? std::max(0, width - b.radius - 1) : 0; column < width; ++column)
                    cb.moveColumn(column);
            }
        }
    }
}

// In place on a large picture, the rows go as a wavefront on several threads, each thread taking the next
// row as it finishes one. Row y works on column x only once row y - 1 has written column x + R (R the widest
// radius): then the rows above are filtered wherever a window of row y reaches, and row y + 1, which waits
// on row y the same way, has written nothing there yet. So every window reads exactly what the one row after
// another order gives it. A window's column sums are taken afresh from the picture as the window reaches
// each column, then follow the row's own changes, as in filterRows.
template<bool Masked, bool Two, bool Saturates, class Real, class Mask, class Rule>
void filterRowsInWaves(quint8 *bits, qsizetype line, int width, int height, const Mask &mask, int radiusA, int radiusB,
                       int threads, Rule rule)
{
    // The alignment gives each row's counter its own 64 bytes, so threads reporting progress on
    // neighbouring rows do not keep taking the same cache line from each other.
    struct alignas(64) Progress
    {
        // How many columns of the row are finished, counted from the left; it grows up to the
        // width.
        std::atomic<int> written{0};
    };
    // Atomics can be neither copied nor moved, so the vector is made at its full size and must not
    // grow later.
    std::vector<Progress> progress{static_cast<size_t>(height)};
    std::atomic<int> nextRow{0};
    const int widest = std::max(radiusA, Two ? radiusB : 0);
    constexpr int kStep = 16; // columns between two looks at the row above
    // Blocks until the row above has finished the given number of columns. The acquire load pairs
    // with the release store at the end of each step: whoever sees the count also sees the pixels
    // written before it. Row 0 waits for nothing.
    auto waitFor = [&](int y, int columns) {
        if (y == 0)
            return;
        const std::atomic<int> &above = progress[size_t(y - 1)].written;
        for (int spins = 0; above.load(std::memory_order_acquire) < columns; ++spins) {
            // Short waits spin; longer ones give the processor away, so that the thread working on
            // the row above can run even when threads outnumber cores.
            if (spins > 64)
                std::this_thread::yield();
        }
    };
    // Each worker keeps windows of its own for as long as it runs. Only the picture, the progress
    // counters and the row counter are shared.
    auto worker = [&] {
        const NearestRounding nearest; // rounding modes are the thread's own
        FilterWindow<Real> a(bits, line, width, height, radiusA, 0);
        FilterWindow<Real> b(bits, line, width, height, Two ? radiusB : 0, 0);
        // Adds up one column over the rows y - radius to y + radius that lie in the picture, as
        // the bytes are at this moment. The caller must have waited for the row above, or the sum
        // could miss pixels still to be filtered.
        auto columnSum = [&](int column, int radius, int y) {
            PixelLanes sum{0, 0, 0, 0};
            const quint8 *pixel = bits + qsizetype(column) * 4;
            const int last = std::min(y + radius, height - 1);
            for (int j = std::max(0, y - radius); j <= last; ++j)
                sum += LoadLanes(pixel + j * line);
            return sum;
        };
        // Rows are handed out in rising order, so the row above has always been taken before the
        // row that waits for it. With row 0 free to run, the chain of waits cannot lock up.
        for (int y = nextRow.fetch_add(1); y < height; y = nextRow.fetch_add(1)) {
            // The first column sums are read before the stepping loop and its own wait begin, so
            // they need a wait here.
            waitFor(y, std::min(width, widest + 1));
            PixelLanes *ea = a.sums.columnSums();
            PixelLanes *eb = b.sums.columnSums();
            // Entry c + radius + 1 is column c; the window before column 0 holds columns 0 to radius - 1.
            for (int c = 0; c < std::min(radiusA, width); ++c)
                ea[c + radiusA + 1] = columnSum(c, radiusA, y);
            if constexpr (Two) {
                for (int c = 0; c < std::min(radiusB, width); ++c)
                    eb[c + radiusB + 1] = columnSum(c, radiusB, y);
            }
            a.startRow(y);
            // Built after the first column sums are filled in and startRow has run, since it takes
            // its starting sum and its reciprocals from the window.
            RowCursor<Real> ca(a, y);
            if constexpr (Two)
                b.startRow(y);
            RowCursor<Real> cb(b, y);
            quint8 *row = bits + y * line;
            for (int from = 0; from < width; from += kStep) {
                const int to = std::min(width, from + kStep);
                // The last window of the step, at column to - 1, reaches column to - 1 + widest.
                // With radius 3 and columns 16 to 31 that is column 34, so 35 columns (32 + 3) of
                // the row above must be finished, or the whole row when it is narrower.
                waitFor(y, std::min(width, to + widest));
                for (int x = from; x < to; ++x) {
                    // The entry of the column coming in must be filled before moveTo reads it. It
                    // is not filled further ahead, since the row above is only known to be
                    // finished as far as the last wait asked for.
                    if (x + radiusA < width)
                        ea[x + 2 * radiusA + 1] = columnSum(x + radiusA, radiusA, y);
                    const WindowAt<Real> wa = ca.moveTo(x);
                    WindowAt<Real> wb = wa;
                    if constexpr (Two) {
                        if (x + radiusB < width)
                            eb[x + 2 * radiusB + 1] = columnSum(x + radiusB, radiusB, y);
                        wb = cb.moveTo(x);
                    }
                    // As in filterRows, the windows have already moved on when a blocked pixel is
                    // skipped.
                    if constexpr (Masked) {
                        if (!mask.passes(x, y))
                            continue;
                    }
                    const PixelLanes centre = LoadLanes(row + x * 4);
                    storeInPlace<Two, Saturates>(row + x * 4, x, centre, rule(row + x * 4, centre, wa, wb), ca, cb);
                }
                // Published after the pixels of the step are stored. Blocked pixels count as
                // finished too, or the row below would wait for ever.
                progress[size_t(y)].written.store(to, std::memory_order_release);
            }
        }
    };
    // Each worker takes the next row when it is done with one, so a worker that runs late takes none.
    RunSideBySide(threads, [&](int) { worker(); });
}

// The byte order is fixed as little-endian, so files can be exchanged between machines of either
// order. On a short read value is left as it was, though the bytes read are gone from the stream.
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

bool sameAngle(double a, double b)
{
    // The tolerance grows with the smaller angle and never falls below 1e-16. Near pi / 2 it is
    // about 1.6e-16 while neighbouring doubles lie about 2.2e-16 apart, so in practice the right
    // angles match only when the value is exactly equal; any other angle takes the general path in
    // rotate.
    const double epsilon = std::max(std::min(std::fabs(a), std::fabs(b)) * 1e-16, 1e-16);
    return std::fabs(a - b) <= epsilon;
}

// Block 300 is 0x12C: red gets 0x2C (44), green 1, blue and the fourth byte 0, which gives the
// pixel word 0x002C0100.
quint32 blockPixel(qint64 number)
{
    // Red holds bits 0 to 7, green 8 to 15, blue 16 to 23 and the fourth byte the rest.
    return quint32((number >> 16) & 0xFF) | quint32((number >> 8) & 0xFF) << 8 | quint32(number & 0xFF) << 16 |
           quint32((number >> 24) & 0xFF) << 24;
}

} // namespace

TGraphicsManager::TGraphicsManager(QObject *Owner) : QObject(Owner)
{
}

// A view without bits lets every pixel through. The coordinates are not checked here; maskFor
// makes sure that a view with bits covers at least the size it was asked for, and a larger mask is
// used from its top left corner.
bool TGraphicsManager::MaskView::passes(int x, int y) const
{
    return !bits || BitmapPixels::Load(bits + y * bytesPerLine + x * 4) == key;
}

// A mask given by the caller comes before MaskBitmap, but both count only while masked is true.
// The result is either an empty view, which passes everything, or one at least as large as size.
TGraphicsManager::MaskView TGraphicsManager::maskFor(const QSize &size, QImage *given, bool masked)
{
    if (!masked)
        return {};
    QImage *mask = given ? given : (BitmapPixels::IsEmpty(MaskBitmap) ? nullptr : &MaskBitmap);
    if (!mask)
        return {};
    // A MaskBitmap that is too small in either direction is not applied at all. A given picture
    // that is too small is overwritten with MaskBitmap stretched to size; turn relies on this and
    // hands in an empty picture to be filled.
    if (mask->width() < size.width() || mask->height() < size.height()) {
        if (!given)
            return {};
        FitMask(*mask, size, true);
    }
    if (!BitmapPixels::Ensure32(*mask) || BitmapPixels::IsEmpty(*mask))
        return {};
    MaskView view;
    // The view keeps a QImage of its own and takes the bits from that. The shared data then stays
    // alive and unchanged when the picture it came from is written to, as happens when MaskBitmap
    // itself is being edited, because the writer detaches first.
    view.picture = *mask;
    view.bits = view.picture.constBits();
    view.bytesPerLine = view.picture.bytesPerLine();
    view.key = BitmapPixels::Pack(MaskKey);
    return view;
}

template<class Visit> bool TGraphicsManager::walkPixels(QImage &Bitmap, bool masked, Visit visit)
{
    if (BitmapPixels::IsEmpty(Bitmap) || !BitmapPixels::Ensure32(Bitmap))
        return false;
    // The mask view must be taken before Bitmap.bits(). If the two share their data, bits() then
    // gives Bitmap a copy of its own and the mask does not change under the walk.
    const MaskView mask = maskFor(Bitmap.size(), nullptr, masked);
    quint8 *bits = Bitmap.bits();
    const qsizetype line = Bitmap.bytesPerLine();
    const int width = Bitmap.width(), height = Bitmap.height();
    for (int y = 0; y < height; ++y) {
        quint8 *row = bits + y * line;
        for (int x = 0; x < width; ++x) {
            if (mask.passes(x, y))
                visit(row + x * 4, x, y);
        }
    }
    return true;
}

// The walk with a handler that may move the position or stop. A move to another place goes on there (a
// HorzIndex past the row's end goes on at the start of the next row; it is taken down to its pixel's
// first byte); a move above or before the picture, or below its last row, ends the walk.
template<class Handler> bool TGraphicsManager::walk(QImage &Bitmap, const MaskView &mask, Handler handler)
{
    quint8 *bits = Bitmap.bits();
    const qsizetype line = Bitmap.bytesPerLine();
    const int rowBytes = Bitmap.width() * 4, height = Bitmap.height();
    // h counts bytes along the row, four to a pixel, and v counts rows; handlers get and set the
    // position in the same units.
    int h = 0, v = 0;
    while (v < height) {
        if (h >= rowBytes) {
            h = 0;
            ++v;
            continue;
        }
        if (!mask.passes(h / 4, v)) {
            h += 4;
            continue;
        }
        quint8 *pixel = bits + v * line + h;
        // The record points straight at the four bytes of the pixel, so a handler changes the
        // picture by writing through it.
        const TIntensityRec rec{pixel, pixel + 1, pixel + 2, pixel + 3};
        int movedH = h, movedV = v;
        bool proceed = true;
        handler(rec, movedH, movedV, proceed);
        if (!proceed)
            return true;
        // Setting the position to where it already is counts as no move, so the walk goes on to
        // the next pixel. A handler that moves back gets pixels again and has to end such a loop
        // itself.
        if (movedH == h && movedV == v) {
            h += 4;
            continue;
        }
        if (movedV >= height || movedV < 0 || movedH < 0)
            return true;
        // Clearing the low two bits takes byte 13 down to 12, the start of pixel 3. Negative
        // positions have been turned away above.
        h = movedH & ~3;
        v = movedV;
    }
    return true;
}

// Mask is looked at only while Masked is on. A Mask smaller than Bitmap is replaced as described
// in maskFor, so the caller's picture can change. Without a handler the walk stops at the first
// pixel and the result is still true.
bool TGraphicsManager::ScanData(QImage &Bitmap, const TScanDataEvent &OnScanData, QImage *Mask)
{
    if (BitmapPixels::IsEmpty(Bitmap) || !BitmapPixels::Ensure32(Bitmap))
        return false;
    const MaskView mask = maskFor(Bitmap.size(), Mask, Masked);
    return walk(Bitmap, mask, [&](const TIntensityRec &rec, int &h, int &v, bool &proceed) {
        if (OnScanData)
            OnScanData(rec, h, v, proceed);
        else
            proceed = false;
    });
}

// Walks ScanBitmap while the handler can reach any row of LinesBitmap through the table of row
// pointers. The two pictures may differ in size, so the handler has to keep its own indexes within
// LinesBitmap.
bool TGraphicsManager::MultiScan(QImage &ScanBitmap, QImage &LinesBitmap, const TMultiScanEvent &OnMultiScan,
                                 QImage *Mask)
{
    if (BitmapPixels::IsEmpty(ScanBitmap) || BitmapPixels::IsEmpty(LinesBitmap))
        return false;
    if (!BitmapPixels::Ensure32(LinesBitmap) || !BitmapPixels::Ensure32(ScanBitmap))
        return false;
    const MaskView mask = maskFor(ScanBitmap.size(), Mask, Masked);
    TMultiLines lines(size_t(LinesBitmap.height()));
    // Taken after both conversions, since converting may replace the pixel memory. The row
    // pointers hold only as long as nothing reallocates or detaches LinesBitmap during the walk.
    quint8 *bits = LinesBitmap.bits();
    for (size_t y = 0; y < lines.size(); ++y)
        lines[y] = bits + qsizetype(y) * LinesBitmap.bytesPerLine();
    return walk(ScanBitmap, mask, [&](const TIntensityRec &rec, int &h, int &v, bool &proceed) {
        if (OnMultiScan)
            OnMultiScan(rec, h, v, lines, proceed);
    });
}

// Numbers the blocks row by row from 0 and paints each number into its block of WorkBitmap. Needs
// a BlockSize of at least 1. A 10 by 5 picture with BlockSize 4 has 3 blocks across and 2 down, so
// Tag becomes 6; blocks at the right and bottom edges may be cut off.
bool TGraphicsManager::numberBlocks(const QSize &size, int BlockSize)
{
    // Worked out in 64 bits because width + BlockSize can pass the range of int when BlockSize is
    // very large.
    const qint64 across = (qint64(size.width()) + BlockSize - 1) / BlockSize;
    const qint64 down = (qint64(size.height()) + BlockSize - 1) / BlockSize;
    Tag = int(across * down);
    if (WorkBitmap.size() != size || WorkBitmap.format() != QImage::Format_ARGB32)
        WorkBitmap = QImage(size, QImage::Format_ARGB32);
    if (WorkBitmap.isNull())
        return false;
    for (int y = 0; y < size.height(); ++y) {
        auto *row = reinterpret_cast<quint32 *>(WorkBitmap.scanLine(y));
        const qint64 first = qint64(y / BlockSize) * across;
        // left and right are 64-bit for the same reason: the last step past the width must not
        // overflow.
        for (qint64 left = 0, block = 0; left < size.width(); left += BlockSize, ++block) {
            const qint64 right = std::min<qint64>(left + BlockSize, size.width());
            std::fill(row + left, row + right, blockPixel(first + block));
        }
    }
    return true;
}

bool TGraphicsManager::ScanRanges(QImage &Bitmap, int BlockSize, const TScanRangesEvent &OnScanRanges, QImage *Mask)
{
    if (BitmapPixels::IsEmpty(Bitmap) || BlockSize < 1 || !BitmapPixels::Ensure32(Bitmap))
        return false;
    if (!numberBlocks(Bitmap.size(), BlockSize))
        return false;
    const qint64 across = (qint64(Bitmap.width()) + BlockSize - 1) / BlockSize;
    const MaskView mask = maskFor(Bitmap.size(), Mask, Masked);
    return walk(Bitmap, mask, [&](const TIntensityRec &rec, int &h, int &v, bool &proceed) {
        if (!OnScanRanges)
            return;
        const int x = h / 4;
        // With BlockSize 4 and 3 blocks across, the pixel at x = 9, v = 5 is in block 1 x 3 + 2 =
        // 5, the number numberBlocks painted there.
        const int index = int(qint64(v / BlockSize) * across + x / BlockSize);
        // The rectangle starts at the visited pixel and is BlockSize wide and high, so it can
        // reach past the picture. The sizes are capped to keep its right and bottom edges within
        // int.
        const QRect range(x, v, std::min(BlockSize, INT_MAX - x), std::min(BlockSize, INT_MAX - v));
        OnScanRanges(rec, h, v, index, range, proceed);
    });
}

bool TGraphicsManager::Invert(QImage &Bitmap, const TChannelMask &Channels)
{
    if (!AnyChannel(Channels))
        return false;
    const ChannelList list(Channels);
    return walkPixels(Bitmap, Masked, [&](quint8 *p, int, int) {
        for (int i = 0; i < list.count; ++i)
            p[list.index[i]] = quint8(255 - p[list.index[i]]);
    });
}

bool TGraphicsManager::Adjust(QImage &Bitmap, const TChannelMask &Channels, const TChannelValues &Deltas,
                              const TChannelMask &WrapFlags)
{
    if (!AnyChannel(Channels))
        return false;
    const ChannelList list(Channels);
    return walkPixels(Bitmap, Masked, [&](quint8 *p, int, int) {
        for (int i = 0; i < list.count; ++i) {
            const size_t c = size_t(list.index[i]);
            // For a byte of 250 and a delta of 10, wrapping gives 4 and clamping 255. For 5 and
            // -10, wrapping gives 251 and clamping 0.
            p[c] = WrapFlags[c] ? quint8(p[c] + quint8(Deltas[c])) : clampByte(int(p[c]) + int(Deltas[c]));
        }
    });
}

// Unlike Adjust and Invert, this takes an empty channel selection as success: the walk runs and
// changes no byte. Each value is cut to its low 8 bits.
bool TGraphicsManager::SetChannels(QImage &Bitmap, const TChannelMask &Channels, const TChannelValues &Values)
{
    const ChannelList list(Channels);
    return walkPixels(Bitmap, Masked, [&](quint8 *p, int, int) {
        for (int i = 0; i < list.count; ++i)
            p[list.index[i]] = quint8(Values[size_t(list.index[i])]);
    });
}

bool TGraphicsManager::ReplaceByChannel(QImage &Bitmap, int Channel, quint8 Low, quint8 High,
                                        const TChannelBytes &Color, bool Inside)
{
    if (!valid(Channel))
        return false;
    return walkPixels(Bitmap, Masked, [&](quint8 *p, int, int) {
        // If Low is above High no value is in range; with Inside false every pixel the mask lets
        // through is then replaced.
        const bool inRange = Low <= p[Channel] && p[Channel] <= High;
        // The whole pixel is overwritten, fourth byte included, although only one channel was
        // tested.
        if (inRange == Inside)
            std::memcpy(p, Color.data(), 4);
    });
}

// One channel that meets its test is enough. OutsideFlags turns the test of a single channel
// around and Invert the joint result, so with Invert a pixel passes only if none of its channels
// meets the test.
bool TGraphicsManager::passesRanges(const quint8 *pixel, const TChannelBytes &Lows, const TChannelBytes &Highs,
                                    const TChannelMask &OutsideFlags, bool Invert, bool UseAlpha) const
{
    bool inRange[4];
    // Comparing two bools with != works as an exclusive or. The cast matters: a flag of 2 compared
    // as a number would differ from both true and false.
    for (size_t c = 0; c < 4; ++c)
        inRange[c] = (Lows[c] <= pixel[c] && pixel[c] <= Highs[c]) != bool(OutsideFlags[c]);
    const bool any = inRange[0] || inRange[1] || inRange[2] || (UseAlpha && inRange[3]);
    return any != Invert;
}

bool TGraphicsManager::ReplaceByRanges(QImage &Bitmap, const TChannelBytes &Lows, const TChannelBytes &Highs,
                                       const TChannelBytes &Color, const TChannelMask &OutsideFlags, bool Invert,
                                       bool UseAlpha)
{
    return walkPixels(Bitmap, Masked, [&](quint8 *p, int, int) {
        if (passesRanges(p, Lows, Highs, OutsideFlags, Invert, UseAlpha))
            std::memcpy(p, Color.data(), 4);
    });
}

bool TGraphicsManager::PaintByChannel(QImage &Bitmap, QPainter &DC, int X, int Y, int Channel, quint8 Low, quint8 High,
                                      bool Outside)
{
    if (!valid(Channel))
        return false;
    // Saved and restored so that the pen and render hint set here do not stay behind in the
    // caller's painter.
    DC.save();
    DC.setRenderHint(QPainter::Antialiasing, false);
    const bool done = walkPixels(Bitmap, Masked, [&](quint8 *p, int x, int y) {
        const bool inRange = Low <= p[Channel] && p[Channel] <= High;
        // Outside turns the test around: in range paints when it is false, out of range when it is
        // true. The mask is checked at the picture's own coordinates, before X and Y are added.
        if (inRange != Outside) {
            // Built from three components, the colour is opaque; the pixel's fourth byte has no
            // effect on what is drawn.
            DC.setPen(QColor(p[ChannelRed], p[ChannelGreen], p[ChannelBlue]));
            DC.drawPoint(x + X, y + Y);
        }
    });
    DC.restore();
    return done;
}

bool TGraphicsManager::PaintByRanges(QImage &Bitmap, QPainter &DC, int X, int Y, const TChannelBytes &Lows,
                                     const TChannelBytes &Highs, const TChannelMask &OutsideFlags, bool Invert,
                                     bool UseAlpha)
{
    DC.save();
    DC.setRenderHint(QPainter::Antialiasing, false);
    const bool done = walkPixels(Bitmap, Masked, [&](quint8 *p, int x, int y) {
        // Uses the same test as ReplaceByRanges, so for equal arguments and the same mask it draws
        // just those pixels that the other would replace.
        if (passesRanges(p, Lows, Highs, OutsideFlags, Invert, UseAlpha)) {
            DC.setPen(QColor(p[ChannelRed], p[ChannelGreen], p[ChannelBlue]));
            DC.drawPoint(x + X, y + Y);
        }
    });
    DC.restore();
    return done;
}

// Builds a picture of the given Size from MaskBitmap, stretched or centred, and puts it in Target.
// What Target held before is dropped, and it becomes a null picture when no picture of that Size
// can be made.
void TGraphicsManager::FitMask(QImage &Target, const QSize &Size, bool Stretch)
{
    BitmapPixels::Ensure32(MaskBitmap);
    const QImage mask = MaskBitmap; // Target may be MaskBitmap itself
    const int w = Size.width(), h = Size.height(), mw = mask.width(), mh = mask.height();
    QImage fitted(Size, mask.isNull() ? QImage::Format_ARGB32 : mask.format());
    if (fitted.isNull()) {
        Target = QImage();
        return;
    }
    // A new QImage holds undefined bytes, so it is cleared before anything is laid over it.
    std::memset(fitted.bits(), 0, size_t(fitted.sizeInBytes()));
    // When the mask is smaller in either direction the area around it must count as outside. This
    // also covers an empty mask, which leaves the whole result in OutsideColor.
    if (mw < w || mh < h)
        BitmapPixels::Fill(fitted, OutsideColor);
    if (!BitmapPixels::IsEmpty(mask)) {
        if (Stretch) {
            BitmapPixels::StretchCopy(mask, fitted);
        } else {
            // Centres whichever side is larger. A mask 10 wide on a target 4 wide gives the mask
            // columns 3 to 6. A mask 4 wide on a target 10 wide is taken whole and placed at
            // column 3.
            const int left = std::clamp((mw - w) / 2, 0, mw), right = std::clamp(left + w, 0, mw);
            const int top = std::clamp((mh - h) / 2, 0, mh), bottom = std::clamp(top + h, 0, mh);
            const QPoint to(mw < w ? (w - mw) / 2 : 0, mh < h ? (h - mh) / 2 : 0);
            BitmapPixels::CopyRect(mask, QRect(left, top, right - left, bottom - top), fitted, to);
        }
    }
    Target = fitted;
}

void TGraphicsManager::ResizeMask(const QSize &Size, bool Stretch)
{
    QImage fitted;
    FitMask(fitted, Size, Stretch);
    // If the new size could not be made, the old mask stays in use.
    if (!fitted.isNull())
        MaskBitmap = fitted;
}

// Cuts a picture of Size, placed at X, Y, down to the part that lies over DestSize, and moves a
// negative X or Y to 0. Width 10 at X = -3 over a destination 5 wide becomes 7 at 0, then 5. False
// means the destination is empty; a picture lying wholly beside it gives true with a side of 0.
bool TGraphicsManager::ClipToDest(QSize &Size, const QSize &DestSize, int &X, int &Y)
{
    qint64 w = Size.width(), h = Size.height();
    if (X < 0) {
        w = std::max<qint64>(w + X, 0);
        X = 0;
    }
    if (Y < 0) {
        h = std::max<qint64>(h + Y, 0);
        Y = 0;
    }
    // Stored before the destination is tested, so even on false the caller sees the cut at the
    // left and top.
    Size = QSize(int(w), int(h));
    if (DestSize.width() <= 0 || DestSize.height() <= 0)
        return false;
    if (X + w > DestSize.width())
        w = std::max(DestSize.width() - X, 0);
    if (Y + h > DestSize.height())
        h = std::max(DestSize.height() - Y, 0);
    Size = QSize(int(w), int(h));
    return true;
}

bool TGraphicsManager::CropToDest(const QImage &Source, QImage &Temp, const QSize &DestSize, int &X, int &Y)
{
    // ClipToDest sets a negative X or Y to 0, but the copy needs the old value: at X = -3 it
    // starts with column 3 of Source.
    const qint64 x0 = X, y0 = Y;
    QSize size = Source.isNull() ? QSize(0, 0) : Source.size();
    if (!ClipToDest(size, DestSize, X, Y))
        return false;
    // An empty size needs its own branch, because QImage::copy takes a null rectangle to mean the
    // whole picture. The result is still true with an empty Temp, so callers have to test for
    // that.
    Temp = size.isEmpty() ? QImage()
                          : Source.copy(QRect(int(std::max<qint64>(-x0, 0)), int(std::max<qint64>(-y0, 0)),
                                              size.width(), size.height()));
    return true;
}

// The mask lies over the destination, so the piece under the placed picture starts at X, Y and is
// moved to 0, 0. The result can then be read with the coordinates of the cropped picture.
void TGraphicsManager::CropMask(QImage &MaskTemp, QSize Size, const QSize &DestSize, int X, int Y)
{
    ClipToDest(Size, DestSize, X, Y);
    BitmapPixels::Ensure32(MaskBitmap);
    MaskTemp = QImage(Size, MaskBitmap.isNull() ? QImage::Format_ARGB32 : MaskBitmap.format());
    // Where MaskBitmap does not reach, the copy below writes nothing and OutsideColor remains.
    BitmapPixels::Fill(MaskTemp, OutsideColor);
    BitmapPixels::CopyRect(MaskBitmap, QRect(X, Y, Size.width(), Size.height()), MaskTemp, QPoint(0, 0));
}

bool TGraphicsManager::OverlayBitmap(const QImage &Source, QImage &Dest, int X, int Y, bool UseAlpha)
{
    return overlay(Source, Dest, X, Y, UseAlpha, Masked);
}

bool TGraphicsManager::overlay(const QImage &Source, QImage &Dest, int X, int Y, bool UseAlpha, bool masked)
{
    QImage temp;
    // From here X and Y are inside Dest and temp fits from there to its edges, so the writing loop
    // needs no bounds test.
    if (!CropToDest(Source, temp, Dest.size(), X, Y))
        return false;
    if (BitmapPixels::IsEmpty(temp) || !BitmapPixels::Ensure32(temp) || !BitmapPixels::Ensure32(Dest))
        return false;
    QImage maskTemp;
    MaskView mask;
    if (masked && !BitmapPixels::IsEmpty(MaskBitmap)) {
        CropMask(maskTemp, temp.size(), Dest.size(), X, Y);
        // maskTemp already has the size of temp, so maskFor uses it as it is and stretches
        // nothing.
        mask = maskFor(temp.size(), &maskTemp, true);
    }
    quint8 *bits = Dest.bits();
    const qsizetype line = Dest.bytesPerLine();
    const int width = temp.width(), height = temp.height();
    for (int y = 0; y < height; ++y) {
        const quint8 *in = temp.constScanLine(y);
        quint8 *out = bits + (y + Y) * line + qsizetype(X) * 4;
        for (int x = 0; x < width; ++x, in += 4, out += 4) {
            if (!mask.passes(x, y))
                continue;
            if (UseAlpha) {
                const unsigned a = in[3];
                // The alpha byte weighs the destination: 0 takes the source colour, 255 keeps what
                // is there. With a = 51, a destination of 100 and a source of 200 the result is
                // (5100 + 40800) / 255 = 180. The alpha byte itself is copied below, not mixed.
                for (int c = 0; c < 3; ++c)
                    out[c] = quint8((a * out[c] + (255 - a) * in[c]) / 255);
                out[3] = quint8(a);
            } else {
                std::memcpy(out, in, 4);
            }
        }
    }
    return true;
}

// In place, pictures of this many pixels or more are filtered as a wavefront of rows.
constexpr qint64 kWavePixels = 1 << 18;

// Two: the rule reads a second window (radiusB). Saturates: the rule may give values outside 0 to 255.
template<bool Two, bool Saturates, class Rule>
bool TGraphicsManager::neighbourhood(QImage &Source, QImage &Dest, const TChannelMask &Channels, int radiusA,
                                     int radiusB, Rule rule)
{
    if (!AnyChannel(Channels) || BitmapPixels::IsEmpty(Source) || !BitmapPixels::Ensure32(Source))
        return false;
    // Decided by address. Two QImage objects that merely share data count as different pictures,
    // and Dest gets its own bytes below.
    const bool inPlace = &Source == &Dest;
    const MaskView mask = maskFor(Source.size(), nullptr, Masked);
    // With a mask the filter never stores the blocked pixels, so what they hold in Dest has to
    // come from this copy; the last argument says whether that is the case.
    if (!inPlace && !BitmapPixels::CopyForWriting(Source, Dest, mask.bits != nullptr))
        return false;
    quint8 *out = Dest.bits(); // a copy of its own from here on
    if (!out)
        return false;
    // Must follow Dest.bits(): in place, that call may move the picture to new memory, and reading
    // through an older pointer would miss the pixels filtered so far.
    const quint8 *in = inPlace ? out : Source.constBits();
    const qsizetype inLine = Source.bytesPerLine(), outLine = Dest.bytesPerLine();
    const int width = Dest.width(), height = Dest.height();
    // Precision, in-place working and masking are turned into compile-time arguments here, so the
    // pixel loop carries no test for them.
    auto run = [&](auto real) {
        using Window = FilterWindow<decltype(real)>;
        auto rows = [&](auto inPlaceFlag, auto maskedFlag) {
            auto band = [&](int from, int to) {
                const NearestRounding nearest; // rounding modes are the thread's own
                // The windows of a band start at its first row, so bands do not depend on one
                // another's sums.
                Window a(in, inLine, width, height, radiusA, from);
                Window b(in, inLine, width, height, Two ? radiusB : 0, from);
                filterRows<decltype(inPlaceFlag)::value, decltype(maskedFlag)::value, Two, Saturates>(
                    in, inLine, out, outLine, width, from, to, mask, a, b, rule);
            };
            // In place each window reads the pixels filtered before it: the rows go one after another, or
            // as a wavefront on a large picture. Into another picture the rows are independent and go in
            // bands side by side.
            constexpr bool kInPlace = decltype(inPlaceFlag)::value;
            const int threads = RowBandThreads();
            if (kInPlace && threads > 1 && height > 1 && qint64(width) * height >= kWavePixels) {
                filterRowsInWaves<decltype(maskedFlag)::value, Two, Saturates, decltype(real)>(
                    out, outLine, width, height, mask, radiusA, Two ? radiusB : 0, std::min(threads, height), rule);
            } else if (kInPlace) {
                band(0, height);
            } else {
                RunInRowBands(height, qint64(width) * height * 8, band);
            }
        };
        auto withMask = [&](auto inPlaceFlag) {
            if (mask.bits)
                rows(inPlaceFlag, std::true_type());
            else
                rows(inPlaceFlag, std::false_type());
        };
        if (inPlace)
            withMask(std::true_type());
        else
            withMask(std::false_type());
    };
    const int widest = 2 * std::max(radiusA, Two ? radiusB : 0) + 1;
    // The largest window decides: radius 31 gives 63 x 63 = 3969 pixels and runs in single
    // precision, radius 32 gives 65 x 65 = 4225 and needs double.
    if (widest * widest <= 4096)
        run(float());
    else
        run(double());
    return true;
}

// Replaces the selected channels by the mean of their window, centre included. Radius 0 makes the
// window the pixel itself, so Dest becomes a plain copy. If Source and Dest are the same object,
// later windows take in pixels already blurred, so the result differs from blurring into another
// picture.
bool TGraphicsManager::Blur(QImage &Source, QImage &Dest, quint8 Radius, const TChannelMask &Channels)
{
    const PixelLanes selected = laneMask(Channels);
    // A mean of bytes is a byte again, so the saturating step is switched off.
    return neighbourhood<false, false>(Source, Dest, Channels, Radius, 0,
                                       [&](const quint8 *, PixelLanes centre, const auto &window, const auto &) {
                                           return blend(selected, window.mean(), centre);
                                       });
}

bool TGraphicsManager::Sharpen(QImage &Source, QImage &Dest, quint8 Radius, quint8 Threshold, double Amount,
                               bool UseFullScale, const TChannelMask &Channels)
{
    const NearestRounding nearest;
    // The push of each pixel value, Amount percent of it (or of 255), rounded halves to even.
    int push[256];
    for (int p = 0; p < 256; ++p) {
        // With UseFullScale the push does not depend on the pixel value, so all 256 entries come
        // out the same.
        const double d = (UseFullScale ? 255.0 : double(p)) * Amount / 100.0;
        // The clamp keeps the conversion to int defined for huge amounts and leaves room to add a
        // pixel value. At 50 percent a byte of 101 gives 50.5, rounded to 50, and 103 gives 51.5,
        // rounded to 52.
        push[p] = std::isnan(d) ? 0 : int(std::lrint(std::clamp(d, -1e6, 1e6)));
    }
    // A percentage that single precision takes to the same push for every byte is applied to the lanes at
    // once; any other is looked up.
    const float scale = float(Amount / 100.0);
    bool scaled = !UseFullScale && std::isfinite(scale);
    // Every byte is tried, so the quick way is used only where it agrees with the table and the
    // choice never shows in the result.
    for (int p = 0; p < 256 && scaled; ++p)
        scaled = std::fabs(float(p) * scale) < 1e6f && std::lrint(float(p) * scale) == push[p];
    if (!hasNeighbours(Source, Radius)) // nothing stands out: Dest becomes a copy of Source
        return Blur(Source, Dest, 0, Channels);
    const PixelLanes thresholds = laneThresholds(Channels, Threshold);
    // A pixel that stands out is pushed away from the mean: down when it lies below it.
    auto rule = [&](auto pushes) {
        // pushes is captured by value because it is a parameter of the outer lambda and ends with
        // that call. The thresholds belong to Sharpen and outlive the filter run, so a reference
        // will do.
        return [&, pushes](const quint8 *bytes, PixelLanes centre, const auto &window, const auto &) {
            PixelLanes below;
            const PixelLanes pushed = window.standingOut(centre, thresholds, below);
            const PixelLanes by = pushes(bytes, centre);
            // Where below is -1 the push is negated, and where the pixel does not stand out it
            // becomes 0. At 50 percent and a threshold of 20, a pixel of 200 over a mean of 150
            // goes to 300 and is stored as 255, while 50 under a mean of 100 goes to 25.
            return centre + (((by ^ below) - below) & pushed);
        };
    };
    if (UseFullScale) {
        const PixelLanes by{push[0], push[0], push[0], push[0]};
        return neighbourhood<false, true>(Source, Dest, Channels, Radius, 0,
                                          rule([by](const quint8 *, PixelLanes) { return by; }));
    }
    if (scaled) {
        return neighbourhood<false, true>(Source, Dest, Channels, Radius, 0,
                                          rule([scale](const quint8 *, PixelLanes centre) {
                                              return RoundLanes(__builtin_convertvector(centre, PixelFloats) * scale);
                                          }));
    }
    return neighbourhood<false, true>(
        Source, Dest, Channels, Radius, 0, rule([&push](const quint8 *bytes, PixelLanes) {
            // Looks up the bytes as they were read; in place the pixel is overwritten only after
            // the rule has returned.
            return PixelLanes{push[bytes[0]], push[bytes[1]], push[bytes[2]], push[bytes[3]]};
        }));
}

// The first window, DetectRadius wide, finds the pixels that stand out and the second, BlurRadius
// wide, supplies the replacement. Detection leaves the centre out of its mean, the replacement
// counts it in. With BlurRadius 0 the replacement is the pixel itself and nothing changes.
bool TGraphicsManager::Despeckle(QImage &Source, QImage &Dest, quint8 BlurRadius, quint8 DetectRadius, quint8 Threshold,
                                 const TChannelMask &Channels)
{
    if (!hasNeighbours(Source, DetectRadius)) // nothing stands out: Dest becomes a copy of Source
        return Blur(Source, Dest, 0, Channels);
    const PixelLanes thresholds = laneThresholds(Channels, Threshold);
    return neighbourhood<true, false>(Source, Dest, Channels, DetectRadius, BlurRadius,
                                      [&](const quint8 *, PixelLanes centre, const auto &detect, const auto &blur) {
                                          PixelLanes below;
                                          const PixelLanes flagged = detect.standingOut(centre, thresholds, below);
                                          return blend(flagged, blur.mean(), centre);
                                      });
}

bool TGraphicsManager::FlipVertical(QImage &Source, QImage &Dest, const TChannelBytes *BackColor)
{
    return turn(Source, Dest, BackColor, Turn::FlipVertical, Masked);
}

bool TGraphicsManager::FlipHorizontal(QImage &Source, QImage &Dest, const TChannelBytes *BackColor)
{
    return turn(Source, Dest, BackColor, Turn::FlipHorizontal, Masked);
}

bool TGraphicsManager::Rotate180(QImage &Source, QImage &Dest, const TChannelBytes *BackColor)
{
    return turn(Source, Dest, BackColor, Turn::Half, Masked);
}

// A quarter turn counterclockwise: the top left pixel ends up at the bottom left.
bool TGraphicsManager::Rotate90(QImage &Source, QImage &Dest, const TChannelBytes *BackColor)
{
    return turn(Source, Dest, BackColor, Turn::Left, Masked);
}

// A quarter turn clockwise: the top left pixel ends up at the top right.
bool TGraphicsManager::Rotate270(QImage &Source, QImage &Dest, const TChannelBytes *BackColor)
{
    return turn(Source, Dest, BackColor, Turn::Right, Masked);
}

// Moves whole pixels without any arithmetic on their values. The mask is read at the source
// coordinates, so it turns along with the picture.
bool TGraphicsManager::turn(QImage &Source, QImage &Dest, const TChannelBytes *BackColor, Turn kind, bool masked)
{
    if (BitmapPixels::IsEmpty(Source) || !BitmapPixels::Ensure32(Source))
        return false;
    const QImage source = Source; // holds the pixels while Dest, which may be Source, is rebuilt
    const int w = source.width(), h = source.height();
    const bool across = kind == Turn::Left || kind == Turn::Right;
    if (!BitmapPixels::SetSize32(Dest, across ? QSize(h, w) : QSize(w, h), source.format()))
        return false;
    QImage fitted; // MaskBitmap stretched to Source by the mask rules
    MaskView mask;
    if (masked && !BitmapPixels::IsEmpty(MaskBitmap)) {
        mask = maskFor(source.size(), &fitted, true);
        // The background is needed only with a mask. Without one, every pixel of Dest receives a
        // pixel of Source.
        if (BackColor)
            BitmapPixels::Fill(Dest, *BackColor);
    }
    auto *out = reinterpret_cast<quint32 *>(Dest.bits());
    // Counted in pixels rather than bytes, because out points to 32-bit words.
    const qsizetype line = Dest.bytesPerLine() / 4;
    auto copy = [&](auto place) {
        for (int y = 0; y < h; ++y) {
            const auto *in = reinterpret_cast<const quint32 *>(source.constScanLine(y));
            for (int x = 0; x < w; ++x) {
                if (mask.passes(x, y)) {
                    const QPoint to = place(x, y);
                    out[to.y() * line + to.x()] = in[x];
                }
            }
        }
    };
    switch (kind) {
    case Turn::FlipVertical:
        copy([&](int x, int y) { return QPoint(x, h - 1 - y); });
        break;
    case Turn::FlipHorizontal:
        copy([&](int x, int y) { return QPoint(w - 1 - x, y); });
        break;
    case Turn::Half:
        copy([&](int x, int y) { return QPoint(w - 1 - x, h - 1 - y); });
        break;
    case Turn::Left:
        // In a picture 4 wide and 3 high, the pixel 0, 0 goes to 0, 3 of the result, which is 3
        // wide and 4 high.
        copy([&](int x, int y) { return QPoint(y, w - 1 - x); });
        break;
    case Turn::Right:
        // In the same 4 by 3 picture, 0, 0 goes to 2, 0.
        copy([&](int x, int y) { return QPoint(h - 1 - y, x); });
        break;
    }
    return true;
}

// Brings the angle into the range from 0 up to, but not including, 2 pi: -pi / 2 becomes 3 pi / 2.
// Infinite values and NaN are left alone, as the loops below would never end on an infinity.
void TGraphicsManager::NormalizeAngle(double &Angle)
{
    if (!std::isfinite(Angle))
        return;
    // Large angles are cut down in one go, so the loops below take only a few steps.
    if (std::fabs(Angle) >= 2 * TwoPi)
        Angle = std::fmod(Angle, TwoPi);
    while (Angle < 0)
        Angle += TwoPi;
    // Has to come after the loop for negative angles: adding 2 pi to something like -1e-20 rounds
    // to 2 pi itself, which this loop takes to 0.
    while (Angle >= TwoPi)
        Angle -= TwoPi;
}

// Expects an angle from NormalizeAngle and folds it into 0 to pi / 2, returning which quarter it
// came from: 120 degrees becomes 60 with 1, 300 degrees becomes 60 with 3. RotationFrame needs
// that number to put the signs back.
int TGraphicsManager::ReduceAngle(double &Angle)
{
    if (Angle >= Pi / 2 && Angle < Pi) {
        Angle = Pi - Angle;
        return 1;
    }
    if (Angle >= Pi && Angle < 3 * Pi / 2) {
        Angle -= Pi;
        return 2;
    }
    if (Angle >= 3 * Pi / 2 && Angle < TwoPi) {
        Angle = TwoPi - Angle;
        return 3;
    }
    return 0;
}

bool TGraphicsManager::RotatedSize(const QSize &Size, QSize &NewSize, double Angle)
{
    if (Size.width() <= 0 || Size.height() <= 0)
        return false;
    // lrint follows the rounding mode of the thread, so it is held at nearest while the size is
    // worked out.
    const NearestRounding nearest;
    const double c = std::cos(Angle), s = std::sin(Angle);
    const double w = Size.width() / 2.0, h = Size.height() / 2.0;
    // The bounding box of the turned rectangle; it holds for angles from 0 to pi / 2, where sine
    // and cosine are not negative. A picture of 100 by 50 turned by 30 degrees needs 111.6 by
    // 93.3, so 112 by 93.
    NewSize = QSize(int(std::lrint(2 * (c * w + s * h))), int(std::lrint(2 * (s * w + c * h))));
    return true;
}

TGraphicsManager::TRotationFrame TGraphicsManager::RotationFrame(const QSize &SourceSize, const QSize &NewSize,
                                                                 double ReducedAngle, int Quadrant)
{
    // The whole angle is a, pi - a, pi + a or 2 pi - a.
    const double c = std::cos(ReducedAngle), s = std::sin(ReducedAngle);
    TRotationFrame frame;
    // The cosine is negative for pi - a and pi + a, the sine for pi + a and 2 pi - a. Only signs
    // change, so the frame uses the same sine and cosine magnitudes as the size from RotatedSize.
    frame.Cos = (Quadrant == 1 || Quadrant == 2) ? -c : c;
    frame.Sin = (Quadrant == 2 || Quadrant == 3) ? -s : s;
    frame.SourceHalfWidth = SourceSize.width() / 2;
    frame.SourceHalfHeight = SourceSize.height() / 2;
    frame.HalfWidth = NewSize.width() / 2;
    frame.HalfHeight = NewSize.height() / 2;
    return frame;
}

bool TGraphicsManager::Rotate(QImage &Source, QImage &Dest, const TChannelBytes *BackColor, double Angle)
{
    return rotate(Source, Dest, BackColor, Angle, Masked);
}

// Each pixel of Dest looks up the source pixel it comes from, so the turned picture has no holes.
// The angle zero and the exact right angles are handled apart, without any rounding. The masked
// argument lets the method turn MaskBitmap itself without applying a mask to it.
bool TGraphicsManager::rotate(QImage &Source, QImage &Dest, const TChannelBytes *BackColor, double Angle, bool masked)
{
    if (!std::isfinite(Angle) || BitmapPixels::IsEmpty(Source) || !BitmapPixels::Ensure32(Source))
        return false;
    NormalizeAngle(Angle);
    const QImage source = Source; // holds the pixels while Dest, which may be Source, is rebuilt
    if (std::fabs(Angle) <= 1e-16) {
        if (!BitmapPixels::SetSize32(Dest, source.size(), source.format()))
            return false;
        if (BackColor)
            BitmapPixels::Fill(Dest, *BackColor);
        // At angle 0 the picture is laid over the prepared Dest, so pixels the mask blocks keep
        // the background.
        return overlay(source, Dest, 0, 0, false, masked);
    }
    if (sameAngle(Angle, Pi / 2))
        return turn(Source, Dest, BackColor, Turn::Left, masked);
    if (sameAngle(Angle, Pi))
        return turn(Source, Dest, BackColor, Turn::Half, masked);
    if (sameAngle(Angle, 3 * Pi / 2))
        return turn(Source, Dest, BackColor, Turn::Right, masked);

    double reduced = Angle;
    const int quadrant = ReduceAngle(reduced);
    QSize newSize;
    if (!RotatedSize(source.size(), newSize, reduced) || newSize.isEmpty())
        return false;
    if (!BitmapPixels::SetSize32(Dest, newSize, source.format()))
        return false;
    if (BackColor)
        BitmapPixels::Fill(Dest, *BackColor);
    QImage turnedMask;
    MaskView mask;
    if (masked && !BitmapPixels::IsEmpty(MaskBitmap)) {
        // Passing false for masked ends the recursion after one level. The corners that the turn
        // uncovers are filled with OutsideColor, as the area around the mask.
        rotate(MaskBitmap, turnedMask, &OutsideColor, Angle, false);
        mask = maskFor(newSize, &turnedMask, true);
    }
    const TRotationFrame frame = RotationFrame(source.size(), newSize, reduced, quadrant);
    const int w = source.width(), h = source.height();
    const auto *in = reinterpret_cast<const quint32 *>(source.constBits());
    const qsizetype inLine = source.bytesPerLine() / 4;
    auto *out = reinterpret_cast<quint32 *>(Dest.bits());
    const qsizetype outLine = Dest.bytesPerLine() / 4;
    const NearestRounding nearest;
    for (int y = 0; y < newSize.height(); ++y) {
        quint32 *row = out + y * outLine;
        for (int x = 0; x < newSize.width(); ++x) {
            if (!mask.passes(x, y))
                continue;
            const QPoint s = RotatePoint(x, y, frame);
            // Corners of Dest have no source pixel. They are not written and keep the background
            // if one was given.
            if (s.x() >= 0 && s.x() < w && s.y() >= 0 && s.y() < h)
                row[x] = in[s.y() * inLine + s.x()];
        }
    }
    return true;
}

// Shrinks one side of Size so that it takes the proportions of SourceSize and stays within the box
// asked for. A source of 200 by 100 fitted to 100 by 100 gives 100 by 50.
bool TGraphicsManager::FitProportional(const QSize &SourceSize, QSize &Size)
{
    const qint64 sw = SourceSize.width(), sh = SourceSize.height();
    qint64 tw = Size.width(), th = Size.height();
    if (tw <= 0 || th <= 0 || sw <= 0 || sh <= 0)
        return false;
    if (double(sh) / double(th) > double(sw) / double(tw))
        tw = th * sw / sh;
    else
        th = tw * sh / sw;
    Size = QSize(int(std::min<qint64>(tw, INT_MAX)), int(std::min<qint64>(th, INT_MAX)));
    // Whole-number division can take a side to 0: 1000 by 1 fitted to 10 by 10 gives a height of
    // 0. Size has been overwritten by then, so callers must go by the result.
    return tw > 0 && th > 0;
}

bool TGraphicsManager::StretchToSize(const QImage &Source, QImage &Target, QSize Size)
{
    if (BitmapPixels::IsEmpty(Source) || !FitProportional(Source.size(), Size))
        return false;
    // The fast transformation picks existing pixels and mixes none, so no new colours appear,
    // which matters for masks and key colours.
    QImage stretched = Source.scaled(Size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (stretched.isNull())
        return false;
    Target = stretched;
    return true;
}

// The proportions are kept, so the new picture can be smaller than Size in one direction. On
// failure Bitmap stays as it was.
bool TGraphicsManager::ResizeBitmap(QImage &Bitmap, const QSize &Size)
{
    if (BitmapPixels::IsEmpty(Bitmap) || Size.width() < 1 || Size.height() < 1)
        return false;
    if (Bitmap.size() == Size)
        return true;
    QImage resized;
    if (!StretchToSize(Bitmap, resized, Size))
        return false;
    Bitmap = resized;
    return true;
}

// To is included, and indexes outside the array are passed over. Counted is added to and not
// reset, so a caller can gather several ranges: From -1 to To 1 adds the values 0 and 1 and raises
// Counted by 2.
qint64 TGraphicsManager::SumRange(const TSumArray &Values, int &Counted, qint64 From, qint64 To, qint64 Count)
{
    const qint64 end = std::min<qint64>(Count, qint64(Values.size()));
    qint64 total = 0;
    for (qint64 i = std::max<qint64>(From, 0); i <= To && i < end; ++i) {
        total += Values[size_t(i)];
        ++Counted;
    }
    return total;
}

bool TGraphicsManager::Pixelization(QImage &Bitmap, int BlockSize, const TChannelMask &Channels)
{
    if (!AnyChannel(Channels) || BlockSize < 1 || BitmapPixels::IsEmpty(Bitmap) || !BitmapPixels::Ensure32(Bitmap) ||
        !numberBlocks(Bitmap.size(), BlockSize))
        return false;
    const MaskView mask = maskFor(Bitmap.size(), nullptr, Masked);
    const int width = Bitmap.width(), height = Bitmap.height();
    const qint64 across = (qint64(width) + BlockSize - 1) / BlockSize;
    TPixelizationData data;
    data.Channels = Channels;
    data.BlockSize = BlockSize;
    data.BlockSize2 = qint64(BlockSize) * BlockSize;
    const ChannelList list(Channels);
    quint8 *bits = Bitmap.bits();
    const qsizetype line = Bitmap.bytesPerLine();
    // A block's pixels lie in its own row of blocks, so each row of blocks is summed and then assigned; that
    // is what summing the whole picture first would give.
    auto rows = [&](qint64 top, qint64 bottom, auto visit) {
        for (qint64 y = top; y < bottom; ++y) {
            quint8 *row = bits + y * line;
            for (qint64 left = 0, block = 0; left < width; left += BlockSize, ++block) {
                const qint64 right = std::min<qint64>(left + BlockSize, width);
                for (qint64 x = left; x < right; ++x) {
                    if (mask.passes(int(x), int(y)))
                        visit(row + x * 4, size_t(block));
                }
            }
        }
    };
    std::array<std::vector<quint8>, 4> values;
    for (int i = 0; i < list.count; ++i)
        values[size_t(list.index[i])].resize(size_t(across));
    // The sums are set back for each row of blocks, so they need only one entry per block across.
    for (qint64 top = 0; top < height; top += BlockSize) {
        const qint64 bottom = std::min<qint64>(top + BlockSize, height);
        for (int i = 0; i < list.count; ++i)
            data.Sums[size_t(list.index[i])].assign(size_t(across), 0);
        data.Pass = 0;
        rows(top, bottom, [&](quint8 *p, size_t block) {
            for (int i = 0; i < list.count; ++i)
                data.Sums[size_t(list.index[i])][block] += p[list.index[i]];
        });
        // Every pixel of a block gets the same bytes: its sums div BlockSize squared.
        for (int i = 0; i < list.count; ++i) {
            const size_t c = size_t(list.index[i]);
            for (size_t block = 0; block < size_t(across); ++block)
                values[c][block] = quint8(data.Sums[c][block] / data.BlockSize2);
        }
        data.Pass = 1;
        rows(top, bottom, [&](quint8 *p, size_t block) {
            for (int i = 0; i < list.count; ++i)
                p[list.index[i]] = values[size_t(list.index[i])][block];
        });
    }
    return true;
}

bool TGraphicsManager::RoughBlur(QImage &Bitmap, int BlockSize, quint8 Range, const TChannelMask &Channels)
{
    if (!AnyChannel(Channels) || BlockSize < 1 || BitmapPixels::IsEmpty(Bitmap) || !BitmapPixels::Ensure32(Bitmap) ||
        !numberBlocks(Bitmap.size(), BlockSize))
        return false;
    const MaskView mask = maskFor(Bitmap.size(), nullptr, Masked);
    const int width = Bitmap.width(), height = Bitmap.height();
    TRoughBlurData data;
    data.Channels = Channels;
    data.BlockSize = BlockSize;
    data.BlockSize2 = qint64(BlockSize) * BlockSize;
    data.Range = Range;
    data.BlocksAcross = int((qint64(width) + BlockSize - 1) / BlockSize);
    data.BlocksDown = int((qint64(height) + BlockSize - 1) / BlockSize);
    // Tag was set by numberBlocks just above and equals BlocksAcross times BlocksDown.
    data.Count = Tag;
    const ChannelList list(Channels);
    for (int i = 0; i < list.count; ++i)
        data.Sums[size_t(list.index[i])].assign(size_t(data.Count), 0);
    quint8 *bits = Bitmap.bits();
    const qsizetype line = Bitmap.bytesPerLine();
    // Block numbers run through the whole picture here, not through one row of blocks as in
    // Pixelization, because each value draws on the block rows above and below. The whole picture
    // must therefore be summed before a pixel is written.
    auto blocks = [&](auto visit) {
        for (qint64 y = 0; y < height; ++y) {
            quint8 *row = bits + y * line;
            const qint64 first = (y / BlockSize) * data.BlocksAcross;
            for (qint64 left = 0, block = first; left < width; left += BlockSize, ++block) {
                const qint64 right = std::min<qint64>(left + BlockSize, width);
                for (qint64 x = left; x < right; ++x) {
                    if (mask.passes(int(x), int(y)))
                        visit(row + x * 4, size_t(block));
                }
            }
        }
    };
    data.Pass = 0;
    blocks([&](quint8 *p, size_t block) {
        for (int i = 0; i < list.count; ++i)
            data.Sums[size_t(list.index[i])][block] += p[list.index[i]];
    });
    // Every pixel of a block gets the same value, so it is worked out once per block: the blocks Range
    // either side of it, in its own block row and in the block rows Range above and below.
    std::array<std::vector<quint8>, 4> values;
    const qint64 step = qint64(Range) * data.BlocksAcross;
    for (int i = 0; i < list.count; ++i) {
        const size_t c = size_t(list.index[i]);
        values[c].resize(size_t(data.Count));
        for (qint64 k = 0; k < data.Count; ++k) {
            qint64 total = 0;
            int counted = 0;
            // With 4 blocks across, Range 1 and k = 5, the middles are 1, 5 and 9, which gives
            // blocks 0 to 2, 4 to 6 and 8 to 10. With Range 0 block k is counted three times,
            // which leaves its own mean.
            for (qint64 j : {k - step, k, k + step})
                total += SumRange(data.Sums[c], counted, j - Range, j + Range, data.Count);
            // counted is never 0, because block k itself always lies in the middle range. Dividing
            // by it gives the mean sum of a block, and BlockSize2 takes that to a byte.
            values[c][size_t(k)] = quint8(total / counted / data.BlockSize2);
        }
    }
    data.Pass = 1;
    blocks([&](quint8 *p, size_t block) {
        for (int i = 0; i < list.count; ++i)
            p[list.index[i]] = values[size_t(list.index[i])][block];
    });
    return true;
}

// Builds one value per column and selected channel: the bytes of the column as percentages, added
// up or, without Sum, averaged.
bool TGraphicsManager::GetBmpInfo(QImage &Bitmap, TBmpInfo &Info, bool Sum, const TChannelMask &Channels)
{
    ClearBmpInfo(Info);
    if (!AnyChannel(Channels) || BitmapPixels::IsEmpty(Bitmap))
        return false;
    // The walk indexes the arrays by column, so they must have the full width beforehand.
    AllocBmpInfo(Info, Bitmap.width(), Channels);
    const ChannelList list(Channels);
    const bool done = walkPixels(Bitmap, Masked, [&](quint8 *p, int x, int) {
        // Each byte is turned into whole percent before it is added, 128 giving 50, so the
        // rounding down happens per pixel.
        for (int i = 0; i < list.count; ++i)
            Info[size_t(list.index[i])][size_t(x)] += p[list.index[i]] * 100 / 255;
    });
    // The divisor is the full height, so a pixel blocked by the mask counts as 0. IsEmpty has
    // ruled out an empty picture, and with it a height of 0.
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
    // An invalid Channel stops here and leaves Info untouched, whereas GetBmpInfo would clear it
    // first.
    return valid(Channel) && GetBmpInfo(Bitmap, Info, Sum, only(Channel));
}

// Shifts each column so that its mean moves toward the profile in Info. All pixels of a column
// move by the same amount, so the differences within it remain, apart from clamping or wrapping.
bool TGraphicsManager::SetBmpInfo(QImage &Bitmap, const TBmpInfo &Info, const TChannelMask &Channels,
                                  const TChannelMask &WrapFlags)
{
    if (!AnyChannel(Channels) || BitmapPixels::IsEmpty(Bitmap))
        return false;
    TBmpInfo target;
    CopyBmpInfo(Info, target);
    // Works on a copy so that the caller's profile keeps its length. A channel without values
    // becomes a row of zeros here, so selecting it pulls its columns toward 0.
    FitBmpInfo(target, Bitmap.width());
    TBmpInfo current;
    if (!GetBmpInfo(Bitmap, current, false, Channels))
        return false;
    // Per column the shift in bytes: the difference in percent x 255 div 100, truncated toward zero.
    std::array<std::vector<qint64>, 4> shift;
    for (size_t c = 0; c < 4; ++c) {
        shift[c].assign(target[c].begin(), target[c].end());
        // Channels that were not selected have an empty current profile, so the shorter length
        // sets the limit.
        for (size_t i = 0; i < std::min(shift[c].size(), current[c].size()); ++i)
            shift[c][i] -= current[c][i];
        // A target of 60 percent over a present 50 gives 10 x 255 / 100 = 25, and the opposite
        // case gives -25. The 64 bits leave room for any stored profile value.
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
            // Masking the unsigned value wraps modulo 256 for negative sums as well: -5 becomes
            // 251.
            p[c] = WrapFlags[c] ? quint8(quint64(moved) & 0xFF) : clampByte(moved);
        }
    });
}

// Channels left out get an empty array and not zeros, so a profile tells by itself which channels
// it holds.
void TGraphicsManager::AllocBmpInfo(TBmpInfo &Info, int Length, const TChannelMask &Channels)
{
    for (size_t c = 0; c < 4; ++c)
        Info[c] = Channels[c] ? TIntArray(size_t(std::max(Length, 0)), 0) : TIntArray();
}

// Collects the result aside first, so Result may be the same object as Info. With a Length below 1
// every array of Result ends up empty, whereas FitBmpInfo leaves its arrays as they are.
void TGraphicsManager::StretchBmpInfo(const TBmpInfo &Info, TBmpInfo &Result, int Length)
{
    TBmpInfo stretched;
    for (size_t c = 0; c < 4; ++c)
        StretchIntArray(Info[c], stretched[c], Length);
    Result = std::move(stretched);
}

void TGraphicsManager::FitBmpInfo(TBmpInfo &Info, int Length)
{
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

// The layout is the length of the signature, its bytes and the version, with both numbers as
// 32-bit little-endian. ReadSignature expects the same order.
bool TGraphicsManager::WriteSignature(QIODevice &Stream, const QByteArray &Signature, qint32 Version)
{
    return writeInt32(Stream, qint32(Signature.size())) && Stream.write(Signature) == Signature.size() &&
           writeInt32(Stream, Version);
}

bool TGraphicsManager::ReadSignature(QIODevice &Stream, const QByteArray &Signature, qint32 Version)
{
    // The 8 bytes are the two numbers around the signature. The test uses size and pos, so the
    // stream must be one that knows both.
    if (Stream.size() - Stream.pos() < Signature.size() + 8)
        return false;
    qint32 length = 0, version = 0;
    if (!readInt32(Stream, length) || length != Signature.size())
        return false;
    // The operands run from left to right, which is also the order of the fields in the stream;
    // swapping them would read the wrong bytes.
    return Stream.read(length) == Signature && readInt32(Stream, version) && version == Version;
}

// After the signature comes one byte per channel saying whether it is present and, if so, the
// count and the values. QSaveFile writes to a temporary file, so an existing file is replaced only
// by the commit at the end and stays as it was after any failure.
bool TGraphicsManager::SaveBmpInfo(const TBmpInfo &Info, const QString &FileName, const TChannelMask &Channels)
{
    QSaveFile file(FileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    bool written = WriteSignature(file, ProfileSignature, 0);
    for (size_t c = 0; c < 4 && written; ++c) {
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

// Reads into local variables and hands them over at the end, so a damaged file leaves the caller
// with an empty profile and no channels, never with half of one.
bool TGraphicsManager::LoadBmpInfo(const QString &FileName, TBmpInfo &Info, TChannelMask &Channels)
{
    ClearBmpInfo(Info);
    Channels = {0, 0, 0, 0};
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly) || !ReadSignature(file, ProfileSignature, 0))
        return false;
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
        // The count is compared with the bytes left in the file before memory is taken, so a wrong
        // number cannot ask for a huge array. The product is formed in 64 bits because four times
        // the count can pass the 32-bit range.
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

// One bit goes into each picture byte, so eight of them carry a data byte: 100 by 80 pixels of 4
// bytes hold 32000 / 8 = 4000 bytes.
qint64 TGraphicsManager::DataCapacity(const QImage &Bitmap)
{
    if (BitmapPixels::IsEmpty(Bitmap))
        return 0;
    // A picture below 8 bits is carried as an 8-bit one.
    const int bytes = std::max(BitmapPixels::BytesPerPixel(Bitmap.format()), 1);
    return qint64(Bitmap.width()) * Bitmap.height() * bytes / 8;
}

// Positions in a plan count the pixel bytes only, without the padding at the end of the lines;
// runTransfer turns them into addresses.
struct TGraphicsManager::TransferPlan
{
    qint64 rowBytes = 0;
    qint64 total = 0;
    qint64 first = 0; // the first picture byte written or read
    // The distance in picture bytes between two bytes that carry a bit.
    qint64 step = 0;
    qint64 bits = 0;
};

// Bytes must be above 0, which the callers check, since the number of bits is a divisor below.
// Bitmap itself is converted when it has fewer than 8 bits per pixel, because whole bytes are
// needed to hold the bits.
TGraphicsManager::TransferPlan TGraphicsManager::planTransfer(QImage &Bitmap, qint64 Bytes, bool UseStep, int Step,
                                                              int Offset)
{
    if (!Bitmap.isNull() && BitmapPixels::BytesPerPixel(Bitmap.format()) == 0)
        Bitmap = Bitmap.convertToFormat(QImage::Format_Indexed8);
    TransferPlan plan;
    plan.rowBytes =
        BitmapPixels::IsEmpty(Bitmap) ? 0 : qint64(Bitmap.width()) * BitmapPixels::BytesPerPixel(Bitmap.format());
    plan.total = plan.rowBytes * (BitmapPixels::IsEmpty(Bitmap) ? 0 : Bitmap.height());
    plan.bits = Bytes * 8;
    const qint64 available = plan.total - Offset;
    if (plan.rowBytes == 0 || available < plan.bits)
        throw EDataSizeExceeded();
    // Without a given step the widest one that still fits is used, which spreads the data over the
    // picture: 1000 bytes for 80 bits give a step of 12. The test above guarantees at least 1.
    plan.step = UseStep ? Step : available / plan.bits;
    if (plan.step > available / plan.bits)
        throw EDataSizeExceeded();
    // From the start of the Offset's row in steps, skipping the bytes before the Offset.
    const qint64 rowStart = Offset / plan.rowBytes * plan.rowBytes;
    // With 100 bytes per row, an Offset of 250 and a step of 7, the row starts at 200 and the
    // first multiple of 7 not before the Offset is 56, so the plan starts at 256. That is at most
    // step - 1 past the Offset, so the last bit still falls inside the picture.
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
        // Division and remainder by rowBytes give row and column, and the row is then multiplied
        // by the padded line length. With 99 pixel bytes in lines of 100, position 200 is row 2,
        // column 2, at address 202. Bit number 10 of the data is bit 2 of byte 1, counted from the
        // lowest.
        for (qint64 i = 0, at = plan.first; i < plan.bits && at < plan.total; ++i, at += plan.step)
            OnSaveData(bits[at / plan.rowBytes * line + at % plan.rowBytes], data, int(i / 8), int(i % 8));
    } else {
        if (!OnLoadData)
            return;
        // bits() detaches Bitmap, so other QImage copies sharing its data keep their old pixels.
        quint8 *bits = Bitmap.bits();
        const auto *data = reinterpret_cast<const quint8 *>(Stream.constData());
        for (qint64 i = 0, at = plan.first; i < plan.bits && at < plan.total; ++i, at += plan.step)
            OnLoadData(bits[at / plan.rowBytes * line + at % plan.rowBytes], data, int(i / 8), int(i % 8));
    }
}

// An empty Stream and a picture that is too small are reported by exceptions, unusable Step or
// Offset values by false. Step is checked only when UseStep is set, as it is ignored otherwise.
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
    // TransferData needs a stream it may write to. The copy shares its bytes with Stream, and
    // loading only reads them.
    QByteArray data = Stream;
    return TransferData(data, Bitmap, false, UseStep, Step, Offset,
                        [](quint8 &picture, const quint8 *bytes, int index, int bit) {
                            // Only the lowest bit is replaced, so a picture byte changes by at
                            // most 1: 200 with a data bit of 1 becomes 201.
                            picture = quint8((picture & 0xFE) | ((bytes[index] >> bit) & 1));
                        });
}

// Reads back what LoadData stored. Without UseStep the step follows from the number of bytes, so
// Size must be the length that was loaded: over 1000 picture bytes, 10 bytes mean a step of 12 and
// 20 bytes a step of 6. A negative Size asks for the full capacity.
bool TGraphicsManager::SaveData(QByteArray &Stream, QImage &Bitmap, bool UseStep, int Size, int Step, int Offset)
{
    const qint64 size = Size < 0 ? DataCapacity(Bitmap) : Size;
    if (size <= 0)
        throw EDataSizeIsZero();
    if ((UseStep && Step < 1) || Offset < 0)
        return false;
    const TransferPlan plan = planTransfer(Bitmap, size, UseStep, Step, Offset);
    // Filled in its own array and handed over at the end, so an exception from planTransfer leaves
    // Stream unchanged.
    QByteArray data(qsizetype(size), '\0');
    runTransfer(plan, Bitmap, data, true, {}, [](quint8 picture, quint8 *bytes, int index, int bit) {
        bytes[index] = quint8((bytes[index] & ~(1 << bit)) | ((picture & 1) << bit));
    });
    Stream = data;
    return true;
}

// Brings an array to NewLength by interpolating when it grows and by averaging groups when it
// shrinks. The result is built apart from Dest, so both arguments may be the same array, as
// FitBmpInfo uses it. An empty Source gives zeros, and a NewLength below 1 leaves Dest as it was.
void StretchIntArray(const TIntArray &Source, TIntArray &Dest, int NewLength)
{
    if (NewLength < 1)
        return;
    const qint64 length = qint64(Source.size());
    TIntArray out(size_t(NewLength), 0);
    // The rounded step is added over and over and can run past the last value, so the sum is held
    // within 32 bits.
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
        // {0, 10, 20} stretched to 7 values has segments of 3 with 1 left over. Each segment
        // climbs by 5, giving 0, 5, 10 and 10, 15, 20, and the left-over place repeats 20.
        const qint64 seg = NewLength / (length - 1), rest = NewLength % (length - 1);
        qint64 pos = 0;
        for (qint64 i = 0; i + 1 < length; ++i, pos += seg) {
            out[size_t(pos)] = Source[size_t(i)];
            // A segment of one value has nothing to fill in, and seg - 1 below would be a division
            // by 0.
            if (seg < 2)
                continue;
            // The difference is formed in 64 bits, since two 32-bit values can lie further apart
            // than 32 bits can hold.
            const double delta = double(qint64(Source[size_t(i + 1)]) - Source[size_t(i)]);
            const qint64 inc = std::llrint(delta / double(seg - 1));
            for (qint64 k = pos + 1; k < pos + seg; ++k)
                out[size_t(k)] = clamp32(qint64(out[size_t(k - 1)]) + inc);
        }
        // {0, 10, 20, 30, 40} stretched to 6 values has segments of 1 and 2 left over: the first
        // four are copied, then 30 is repeated and 40 reached, so the last source value is not
        // lost. pos is at least 1 here, so the value before it exists.
        if (rest > 0) {
            out[size_t(pos)] = out[size_t(pos - 1)];
            if (rest >= 2) {
                const double delta = double(qint64(Source[size_t(length - 1)]) - out[size_t(pos - 1)]);
                const qint64 inc = std::llrint(delta / double(rest - 1));
                for (qint64 k = pos + 1; k < pos + rest; ++k)
                    out[size_t(k)] = clamp32(qint64(out[size_t(k - 1)]) + inc);
            }
        }
    } else if (length > NewLength) {
        // Ten values brought down to four form groups of 2; the last two values, which fill no
        // group for a fifth place, are not read. Each mean is cut toward zero.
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
