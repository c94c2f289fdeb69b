#include "content/bitmap/TGraphicsManager.h"

#include "content/bitmap/BitmapPixels.h"
#include "content/bitmap/NearestRounding.h"
#include "content/bitmap/RowBands.h"
#include "content/bitmap/WindowSums.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <thread>
#include <type_traits>

// The neighbourhood filters of the engine: blur, sharpen and despeckle over moving window sums.

namespace {

using PixelDoubles = double __attribute__((vector_size(32)));

// The lanes of `on` where `mask` is set, the lanes of `off` elsewhere.
PixelLanes blend(PixelLanes mask, PixelLanes on, PixelLanes off)
{
    return (on & mask) | (off & ~mask);
}

PixelLanes laneMask(const TChannelMask &mask)
{
    return PixelLanes{mask[0] ? -1 : 0, mask[1] ? -1 : 0, mask[2] ? -1 : 0, mask[3] ? -1 : 0};
}

// The threshold in the selected lanes, 255 (never passed) in the others.
PixelLanes laneThresholds(const TChannelMask &mask, int threshold)
{
    return blend(laneMask(mask), PixelLanes{threshold, threshold, threshold, threshold},
                 PixelLanes{255, 255, 255, 255});
}

// Whether a window of this radius holds pixels besides its centre; without them nothing stands out.
bool hasNeighbours(const QImage &picture, int radius)
{
    return radius > 0 && (picture.width() > 1 || picture.height() > 1);
}

// floor(sum / n) lane by lane for sums of n bytes, as (sum + 0.5) times the reciprocal of n. The product's
// error stays below the 0.5 / n that separates it from the next whole number: in single precision while n
// is at most 4096 (error at most 255.5 x 2^-23), in double precision for any window.
template<class Real> PixelLanes floorMean(PixelLanes sum, Real inverse)
{
    using Reals = std::conditional_t<std::is_same_v<Real, float>, PixelFloats, PixelDoubles>;
    const Reals reals = __builtin_convertvector(sum, Reals);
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
        const PixelLanes difference = centre - floorMean(sum - centre, others);
        below = difference >> 31;
        return ((difference ^ below) - below) > thresholds;
    }
};

// A window's sums with the reciprocals of its pixel counts in the current row, by the number of its
// columns inside the picture.
template<class Real> struct FilterWindow
{
    FilterWindow(const quint8 *bits, qsizetype bytesPerLine, int width, int height, int radius, int firstRow)
        : sums(bits, bytesPerLine, width, height, radius, firstRow), radius(radius), columns(size_t(width)),
          all(size_t(std::min(2 * radius + 1, width)) + 1), others(all.size())
    {
        for (int x = 0; x < width; ++x)
            columns[size_t(x)] = sums.columns(x);
    }
    void startRow(int y)
    {
        const int n = sums.rows(y);
        if (n == rowCount)
            return;
        rowCount = n;
        for (size_t across = 1; across < all.size(); ++across) {
            const int pixels = int(across) * n;
            all[across] = Real(1.0 / pixels);
            others[across] = pixels > 1 ? Real(1.0 / (pixels - 1)) : Real(0);
        }
    }

    WindowSums sums;
    int radius;
    std::vector<int> columns;
    std::vector<Real> all;
    std::vector<Real> others;
    int rowCount = -1;
};

// A window moved along row y, held in locals so that the pixel stores cannot make the compiler read it
// back from memory. Each column it passes moves on to the rows of row y + 1.
template<class Real> struct RowCursor
{
    RowCursor(FilterWindow<Real> &window, int y)
        : entries(window.sums.columnSums()), reach(2 * window.radius + 1), centre(window.radius + 1),
          columns(window.columns.data()), all(window.all.data()), others(window.others.data()),
          leaving(window.sums.leaving(y)), entering(window.sums.entering(y)), sum(window.sums.rowStart())
    {
        const size_t widest = window.all.size() - 1;
        insideAll = all[widest];
        insideOthers = others[widest];
    }
    WindowAt<Real> moveTo(int x)
    {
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
    void moveColumn(int column)
    {
        entries[column + centre] += LoadLanes(entering + column * 4) - LoadLanes(leaving + column * 4);
    }
    void change(int x, PixelLanes delta)
    {
        entries[x + centre] += delta;
        sum += delta;
    }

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
    const int insideFrom = reach, insideTo = width - reach;
    for (int y = yFrom; y < yTo; ++y) {
        const bool more = y + 1 < yTo;
        a.startRow(y);
        RowCursor<Real> ca(a, y);
        if constexpr (Two)
            b.startRow(y);
        RowCursor<Real> cb(b, y);
        quint8 *row = out + y * outLine;
        const quint8 *source = in + y * inLine;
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
            if constexpr (Masked) {
                if (!mask.passes(x, y))
                    return;
            }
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
    struct alignas(64) Progress
    {
        std::atomic<int> written{0};
    };
    std::vector<Progress> progress{static_cast<size_t>(height)};
    std::atomic<int> nextRow{0};
    const int widest = std::max(radiusA, Two ? radiusB : 0);
    constexpr int kStep = 16; // columns between two looks at the row above
    auto waitFor = [&](int y, int columns) {
        if (y == 0)
            return;
        const std::atomic<int> &above = progress[size_t(y - 1)].written;
        for (int spins = 0; above.load(std::memory_order_acquire) < columns; ++spins) {
            if (spins > 64)
                std::this_thread::yield();
        }
    };
    auto worker = [&] {
        const NearestRounding nearest; // rounding modes are the thread's own
        FilterWindow<Real> a(bits, line, width, height, radiusA, 0);
        FilterWindow<Real> b(bits, line, width, height, Two ? radiusB : 0, 0);
        auto columnSum = [&](int column, int radius, int y) {
            PixelLanes sum{0, 0, 0, 0};
            const quint8 *pixel = bits + qsizetype(column) * 4;
            const int last = std::min(y + radius, height - 1);
            for (int j = std::max(0, y - radius); j <= last; ++j)
                sum += LoadLanes(pixel + j * line);
            return sum;
        };
        for (int y = nextRow.fetch_add(1); y < height; y = nextRow.fetch_add(1)) {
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
            RowCursor<Real> ca(a, y);
            if constexpr (Two)
                b.startRow(y);
            RowCursor<Real> cb(b, y);
            quint8 *row = bits + y * line;
            for (int from = 0; from < width; from += kStep) {
                const int to = std::min(width, from + kStep);
                waitFor(y, std::min(width, to + widest));
                for (int x = from; x < to; ++x) {
                    if (x + radiusA < width)
                        ea[x + 2 * radiusA + 1] = columnSum(x + radiusA, radiusA, y);
                    const WindowAt<Real> wa = ca.moveTo(x);
                    WindowAt<Real> wb = wa;
                    if constexpr (Two) {
                        if (x + radiusB < width)
                            eb[x + 2 * radiusB + 1] = columnSum(x + radiusB, radiusB, y);
                        wb = cb.moveTo(x);
                    }
                    if constexpr (Masked) {
                        if (!mask.passes(x, y))
                            continue;
                    }
                    const PixelLanes centre = LoadLanes(row + x * 4);
                    storeInPlace<Two, Saturates>(row + x * 4, x, centre, rule(row + x * 4, centre, wa, wb), ca, cb);
                }
                progress[size_t(y)].written.store(to, std::memory_order_release);
            }
        }
    };
    // Each worker takes the next row when it is done with one, so a worker that runs late takes none.
    RunSideBySide(threads, [&](int) { worker(); });
}

} // namespace

// In place, pictures of this many pixels or more are filtered as a wavefront of rows.
constexpr qint64 kWavePixels = 1 << 18;

// Two: the rule reads a second window (radiusB). Saturates: the rule may give values outside 0 to 255.
template<bool Two, bool Saturates, class Rule>
bool TGraphicsManager::neighbourhood(QImage &Source, QImage &Dest, const TChannelMask &Channels, int radiusA,
                                     int radiusB, Rule rule)
{
    if (!AnyChannel(Channels) || BitmapPixels::IsEmpty(Source) || !BitmapPixels::Ensure32(Source))
        return false;
    const bool inPlace = &Source == &Dest;
    const MaskView mask = maskFor(Source.size(), nullptr, Masked);
    if (!inPlace && !BitmapPixels::CopyForWriting(Source, Dest, mask.bits != nullptr))
        return false;
    quint8 *out = Dest.bits(); // a copy of its own from here on
    if (!out)
        return false;
    const quint8 *in = inPlace ? out : Source.constBits();
    const qsizetype inLine = Source.bytesPerLine(), outLine = Dest.bytesPerLine();
    const int width = Dest.width(), height = Dest.height();
    auto run = [&](auto real) {
        using Window = FilterWindow<decltype(real)>;
        auto rows = [&](auto inPlaceFlag, auto maskedFlag) {
            auto band = [&](int from, int to) {
                const NearestRounding nearest; // rounding modes are the thread's own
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
    if (widest * widest <= 4096)
        run(float());
    else
        run(double());
    return true;
}

bool TGraphicsManager::Blur(QImage &Source, QImage &Dest, quint8 Radius, const TChannelMask &Channels)
{
    const PixelLanes selected = laneMask(Channels);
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
        const double d = (UseFullScale ? 255.0 : double(p)) * Amount / 100.0;
        push[p] = std::isnan(d) ? 0 : int(std::lrint(std::clamp(d, -1e6, 1e6)));
    }
    // A percentage that single precision takes to the same push for every byte is applied to the lanes at
    // once; any other is looked up.
    const float scale = float(Amount / 100.0);
    bool scaled = !UseFullScale && std::isfinite(scale);
    for (int p = 0; p < 256 && scaled; ++p)
        scaled = std::fabs(float(p) * scale) < 1e6f && std::lrint(float(p) * scale) == push[p];
    if (!hasNeighbours(Source, Radius)) // nothing stands out: Dest becomes a copy of Source
        return Blur(Source, Dest, 0, Channels);
    const PixelLanes thresholds = laneThresholds(Channels, Threshold);
    // A pixel that stands out is pushed away from the mean: down when it lies below it.
    auto rule = [&](auto pushes) {
        return [&, pushes](const quint8 *bytes, PixelLanes centre, const auto &window, const auto &) {
            PixelLanes below;
            const PixelLanes pushed = window.standingOut(centre, thresholds, below);
            const PixelLanes by = pushes(bytes, centre);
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
            return PixelLanes{push[bytes[0]], push[bytes[1]], push[bytes[2]], push[bytes[3]]};
        }));
}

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
