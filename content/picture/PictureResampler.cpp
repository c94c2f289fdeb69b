#include "content/picture/PictureResampler.h"

#include "content/bitmap/BitmapPixels.h"
#include "content/bitmap/RowBands.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

constexpr int kWeightBits = 14;
constexpr int kWeightOne = 1 << kWeightBits;
constexpr int kRounding = 1 << (kWeightBits - 1);

double boxFilter(double x)
{
    return (x > -0.5 && x <= 0.5) ? 1.0 : 0.0;
}

double sinc(double x)
{
    if (x == 0.0)
        return 1.0;
    x *= M_PI;
    return std::sin(x) / x;
}

double lanczos3Filter(double x)
{
    return std::fabs(x) < 3.0 ? sinc(x) * sinc(x / 3.0) : 0.0;
}

// For every output pixel of one dimension: the first source pixel it reads, how many, and their weights in
// fixed point, adding up to exactly one.
struct Contributions
{
    std::vector<int> start;
    std::vector<int> count;
    std::vector<int> offset; // of the first weight in weights
    std::vector<qint16> weights;

    bool identity() const
    {
        for (size_t i = 0; i < start.size(); ++i)
            if (count[i] != 1 || start[i] != int(i) || weights[size_t(offset[i])] != kWeightOne)
                return false;
        return true;
    }
    int taps(int i) const { return count[size_t(i)]; }
    const qint16 *weightsOf(int i) const { return weights.data() + offset[size_t(i)]; }
};

Contributions contributions(int sourceSize, int targetSize, ResampleFilter filter, double radius)
{
    Contributions c;
    c.start.resize(size_t(targetSize));
    c.count.resize(size_t(targetSize));
    c.offset.resize(size_t(targetSize));
    const double scale = double(targetSize) / double(sourceSize);
    // Reducing widens the filter over the source pixels, so that every source pixel counts.
    const double stretch = scale < 1.0 ? 1.0 / scale : 1.0;
    const double width = radius * stretch;
    std::vector<double> w;
    for (int i = 0; i < targetSize; ++i) {
        const double center = (i + 0.5) / scale - 0.5;
        int first = int(std::ceil(center - width));
        int last = int(std::floor(center + width));
        w.assign(size_t(last - first + 1), 0.0);
        double sum = 0;
        for (int j = first; j <= last; ++j) {
            const double x = (center - j) / stretch;
            const double v =
                filter == ResampleFilter::Box ? boxFilter(x / (radius / 0.5)) : lanczos3Filter(x * 3.0 / radius);
            w[size_t(j - first)] = v;
            sum += v;
        }
        if (sum == 0.0) {
            // A filter narrower than the pixel spacing: the nearest source pixel.
            const int nearest = std::clamp(int(std::lround(center)), first, last);
            w[size_t(nearest - first)] = 1.0;
            sum = 1.0;
        }
        // Pixels beyond the edges repeat the edge pixel.
        const int lo = std::max(first, 0);
        const int hi = std::min(last, sourceSize - 1);
        std::vector<double> inside(size_t(hi - lo + 1), 0.0);
        for (int j = first; j <= last; ++j)
            inside[size_t(std::clamp(j, lo, hi) - lo)] += w[size_t(j - first)] / sum;
        // Weights that round to nothing at both ends are left out.
        int a = 0, b = int(inside.size()) - 1;
        while (a < b && std::lround(inside[size_t(a)] * kWeightOne) == 0)
            ++a;
        while (b > a && std::lround(inside[size_t(b)] * kWeightOne) == 0)
            --b;
        c.start[size_t(i)] = lo + a;
        c.count[size_t(i)] = b - a + 1;
        c.offset[size_t(i)] = int(c.weights.size());
        int total = 0;
        int largest = a;
        for (int k = a; k <= b; ++k) {
            const int v = int(std::lround(inside[size_t(k)] * kWeightOne));
            c.weights.push_back(qint16(v));
            total += v;
            if (std::fabs(inside[size_t(k)]) > std::fabs(inside[size_t(largest)]))
                largest = k;
        }
        // The rounding left over goes to the largest weight, so the weights add up to one exactly.
        c.weights[size_t(c.offset[size_t(i)] + largest - a)] += qint16(kWeightOne - total);
    }
    return c;
}

inline quint8 clampByte(int v)
{
    return quint8(std::clamp(v, 0, 255));
}

// Gives every window a multiple of `multiple` taps with zero weights after it (or before it at the far edge),
// so that the vector loops need no tail; a window that cannot grow inside the source stays as it is.
Contributions padded(const Contributions &c, int multiple, int sourceSize)
{
    Contributions p;
    const size_t n = c.start.size();
    p.start.resize(n);
    p.count.resize(n);
    p.offset.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const int count = c.count[i];
        const int wanted = (count + multiple - 1) / multiple * multiple;
        int start = c.start[i];
        int before = 0;
        if (wanted > sourceSize) {
            p.start[i] = start;
            p.count[i] = count;
        } else {
            if (start + wanted > sourceSize) {
                before = start + wanted - sourceSize;
                start -= before;
            }
            p.start[i] = start;
            p.count[i] = wanted;
        }
        p.offset[i] = int(p.weights.size());
        p.weights.insert(p.weights.end(), size_t(before), 0);
        p.weights.insert(p.weights.end(), c.weights.begin() + c.offset[i], c.weights.begin() + c.offset[i] + count);
        p.weights.insert(p.weights.end(), size_t(p.count[i] - count - before), 0);
    }
    return p;
}

// Windows of more rows (a reduction to less than a tenth with Lanczos-3) take the plain loop.
constexpr int kMaxPairs = 128;

#if defined(__x86_64__)
// The column filter 32 bytes at a time where the processor has AVX2; the position where it stopped. The
// output is made in strips whose sums stay in the first-level cache while two source rows at a time stream
// through it: a loop over all the window's rows at every position would read from too many rows at once
// for the memory's prefetching.
__attribute__((target("avx2"))) int verticalAvx2(const quint8 *const *rows, const qint16 *w, int n, quint8 *out,
                                                 int from, int to)
{
    constexpr int kStrip = 2048;
    alignas(32) qint32 sums[kStrip];
    const __m256i zero = _mm256_setzero_si256();
    const __m256i round = _mm256_set1_epi32(kRounding);
    int x0 = from;
    for (; x0 + 32 <= to; x0 += kStrip) {
        const int end = x0 + std::min(kStrip, (to - x0) / 32 * 32);
        auto *acc = reinterpret_cast<__m256i *>(sums);
        for (int x = x0, c = 0; x < end; x += 32, c += 4)
            acc[c] = acc[c + 1] = acc[c + 2] = acc[c + 3] = round;
        for (int k = 0; k < n; k += 2) {
            const __m256i wv = _mm256_set1_epi32(int(quint32(quint16(w[k])) | quint32(quint16(w[k + 1])) << 16));
            const quint8 *ra = rows[k];
            const quint8 *rb = rows[k + 1];
            for (int x = x0, c = 0; x < end; x += 32, c += 4) {
                const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(ra + x));
                const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(rb + x));
                const __m256i lo = _mm256_unpacklo_epi8(a, b);
                const __m256i hi = _mm256_unpackhi_epi8(a, b);
                acc[c] = _mm256_add_epi32(acc[c], _mm256_madd_epi16(_mm256_unpacklo_epi8(lo, zero), wv));
                acc[c + 1] = _mm256_add_epi32(acc[c + 1], _mm256_madd_epi16(_mm256_unpackhi_epi8(lo, zero), wv));
                acc[c + 2] = _mm256_add_epi32(acc[c + 2], _mm256_madd_epi16(_mm256_unpacklo_epi8(hi, zero), wv));
                acc[c + 3] = _mm256_add_epi32(acc[c + 3], _mm256_madd_epi16(_mm256_unpackhi_epi8(hi, zero), wv));
            }
        }
        // Every step works within each 128-bit half, so the bytes come out in their order.
        for (int x = x0, c = 0; x < end; x += 32, c += 4) {
            const __m256i first =
                _mm256_packs_epi32(_mm256_srai_epi32(acc[c], kWeightBits), _mm256_srai_epi32(acc[c + 1], kWeightBits));
            const __m256i second = _mm256_packs_epi32(_mm256_srai_epi32(acc[c + 2], kWeightBits),
                                                      _mm256_srai_epi32(acc[c + 3], kWeightBits));
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + x), _mm256_packus_epi16(first, second));
        }
        if (end - x0 < kStrip)
            return end;
    }
    return x0;
}

// The same 64 bytes at a time where the processor has AVX-512 (byte and word instructions). GCC 12's own
// shift intrinsics warn of an uninitialised value inside themselves.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
__attribute__((target("avx512f,avx512bw"))) int verticalAvx512(const quint8 *const *rows, const qint16 *w, int n,
                                                               quint8 *out, int from, int to)
{
    constexpr int kStrip = 2048;
    alignas(64) qint32 sums[kStrip];
    const __m512i zero = _mm512_setzero_si512();
    const __m512i round = _mm512_set1_epi32(kRounding);
    int x0 = from;
    for (; x0 + 64 <= to; x0 += kStrip) {
        const int end = x0 + std::min(kStrip, (to - x0) / 64 * 64);
        auto *acc = reinterpret_cast<__m512i *>(sums);
        for (int x = x0, c = 0; x < end; x += 64, c += 4)
            acc[c] = acc[c + 1] = acc[c + 2] = acc[c + 3] = round;
        for (int k = 0; k < n; k += 2) {
            const __m512i wv = _mm512_set1_epi32(int(quint32(quint16(w[k])) | quint32(quint16(w[k + 1])) << 16));
            const quint8 *ra = rows[k];
            const quint8 *rb = rows[k + 1];
            for (int x = x0, c = 0; x < end; x += 64, c += 4) {
                const __m512i a = _mm512_loadu_si512(ra + x);
                const __m512i b = _mm512_loadu_si512(rb + x);
                const __m512i lo = _mm512_unpacklo_epi8(a, b);
                const __m512i hi = _mm512_unpackhi_epi8(a, b);
                acc[c] = _mm512_add_epi32(acc[c], _mm512_madd_epi16(_mm512_unpacklo_epi8(lo, zero), wv));
                acc[c + 1] = _mm512_add_epi32(acc[c + 1], _mm512_madd_epi16(_mm512_unpackhi_epi8(lo, zero), wv));
                acc[c + 2] = _mm512_add_epi32(acc[c + 2], _mm512_madd_epi16(_mm512_unpacklo_epi8(hi, zero), wv));
                acc[c + 3] = _mm512_add_epi32(acc[c + 3], _mm512_madd_epi16(_mm512_unpackhi_epi8(hi, zero), wv));
            }
        }
        for (int x = x0, c = 0; x < end; x += 64, c += 4) {
            const __m512i first =
                _mm512_packs_epi32(_mm512_srai_epi32(acc[c], kWeightBits), _mm512_srai_epi32(acc[c + 1], kWeightBits));
            const __m512i second = _mm512_packs_epi32(_mm512_srai_epi32(acc[c + 2], kWeightBits),
                                                      _mm512_srai_epi32(acc[c + 3], kWeightBits));
            _mm512_storeu_si512(out + x, _mm512_packus_epi16(first, second));
        }
        if (end - x0 < kStrip)
            return end;
    }
    return x0;
}
#pragma GCC diagnostic pop

bool hasAvx512()
{
    static const bool yes = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    return yes;
}

bool hasAvx2()
{
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
}
#endif

// One output row from rows of the source, each weighted, over the bytes from..to.
void verticalRow(const quint8 *const *rows, const qint16 *w, int n, quint8 *out, int from, int to)
{
    int x = from;
#if defined(__x86_64__)
    if (n % 2 == 0 && n / 2 <= kMaxPairs && hasAvx512())
        x = verticalAvx512(rows, w, n, out, from, to);
    if (n % 2 == 0 && n / 2 <= kMaxPairs && hasAvx2())
        x = verticalAvx2(rows, w, n, out, x, to);
#endif
#if defined(__SSE2__)
    if (n % 2 == 0 && n / 2 <= kMaxPairs) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i round = _mm_set1_epi32(kRounding);
        // The weights of two rows side by side in every 32-bit lane.
        __m128i pairs[kMaxPairs];
        for (int k = 0; k < n; k += 2)
            pairs[k / 2] = _mm_set1_epi32(int(quint32(quint16(w[k])) | quint32(quint16(w[k + 1])) << 16));
        for (; x + 16 <= to; x += 16) {
            __m128i acc0 = round, acc1 = round, acc2 = round, acc3 = round;
            for (int k = 0; k < n; k += 2) {
                const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(rows[k] + x));
                const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(rows[k + 1] + x));
                const __m128i wv = pairs[k / 2];
                const __m128i lo = _mm_unpacklo_epi8(a, b);
                const __m128i hi = _mm_unpackhi_epi8(a, b);
                acc0 = _mm_add_epi32(acc0, _mm_madd_epi16(_mm_unpacklo_epi8(lo, zero), wv));
                acc1 = _mm_add_epi32(acc1, _mm_madd_epi16(_mm_unpackhi_epi8(lo, zero), wv));
                acc2 = _mm_add_epi32(acc2, _mm_madd_epi16(_mm_unpacklo_epi8(hi, zero), wv));
                acc3 = _mm_add_epi32(acc3, _mm_madd_epi16(_mm_unpackhi_epi8(hi, zero), wv));
            }
            acc0 = _mm_srai_epi32(acc0, kWeightBits);
            acc1 = _mm_srai_epi32(acc1, kWeightBits);
            acc2 = _mm_srai_epi32(acc2, kWeightBits);
            acc3 = _mm_srai_epi32(acc3, kWeightBits);
            const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(acc0, acc1), _mm_packs_epi32(acc2, acc3));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + x), packed);
        }
    }
#endif
    for (; x < to; ++x) {
        int acc = kRounding;
        for (int k = 0; k < n; ++k)
            acc += int(rows[k][x]) * w[k];
        out[x] = clampByte(acc >> kWeightBits);
    }
}

void horizontalPixel(const quint8 *p, const qint16 *w, int n, quint8 *out)
{
#if defined(__SSE2__)
    if (n % 4 == 0) {
        const __m128i zero = _mm_setzero_si128();
        __m128i acc = _mm_set1_epi32(kRounding);
        for (int k = 0; k < n; k += 4) {
            // Four pixels: pixels 0 and 2, and 1 and 3, side by side per channel, each pair with its weights.
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + k * 4));
            const __m128i lo = _mm_unpacklo_epi8(v, zero);
            const __m128i hi = _mm_unpackhi_epi8(v, zero);
            const __m128i even = _mm_set1_epi32(int(quint32(quint16(w[k])) | quint32(quint16(w[k + 2])) << 16));
            const __m128i odd = _mm_set1_epi32(int(quint32(quint16(w[k + 1])) | quint32(quint16(w[k + 3])) << 16));
            acc = _mm_add_epi32(acc, _mm_madd_epi16(_mm_unpacklo_epi16(lo, hi), even));
            acc = _mm_add_epi32(acc, _mm_madd_epi16(_mm_unpackhi_epi16(lo, hi), odd));
        }
        acc = _mm_srai_epi32(acc, kWeightBits);
        const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(acc, acc), zero);
        const quint32 value = quint32(_mm_cvtsi128_si32(packed));
        std::memcpy(out, &value, 4);
        return;
    }
#endif
    for (int ch = 0; ch < 4; ++ch) {
        int acc = kRounding;
        for (int k = 0; k < n; ++k)
            acc += int(p[k * 4 + ch]) * w[k];
        out[ch] = clampByte(acc >> kWeightBits);
    }
}

#if defined(__x86_64__)
// For the AVX2 row filter: per output pixel and per eight taps, the weights of taps 0 and 2, 4 and 6 (one
// vector) and of 1 and 3, 5 and 7 (the next), as 32-bit lanes of two 16-bit weights.
std::vector<qint32> eightTapWeights(const Contributions &c)
{
    std::vector<qint32> table;
    table.reserve(c.weights.size() * 2);
    for (size_t i = 0; i < c.start.size(); ++i) {
        const qint16 *w = c.weightsOf(int(i));
        if (c.count[i] % 8 != 0)
            continue;
        for (int k = 0; k < c.count[i]; k += 8) {
            for (int first : {0, 1}) {
                for (int half : {0, 4}) {
                    const int a = k + half + first;
                    const qint32 lane = qint32(quint32(quint16(w[a])) | quint32(quint16(w[a + 2])) << 16);
                    for (int l = 0; l < 4; ++l)
                        table.push_back(lane);
                }
            }
        }
    }
    return table;
}

__attribute__((target("avx2"))) void horizontalAvx2(const quint8 *in, const Contributions &c, const qint32 *table,
                                                    quint8 *out, int width)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m128i round = _mm_set1_epi32(kRounding);
    for (int x = 0; x < width; ++x) {
        const int n = c.taps(x);
        const quint8 *p = in + size_t(c.start[size_t(x)]) * 4;
        if (n % 8 != 0) {
            horizontalPixel(p, c.weightsOf(x), n, out + size_t(x) * 4);
            continue;
        }
        __m256i acc = zero;
        for (int k = 0; k < n; k += 8, table += 16) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + k * 4));
            const __m256i lo = _mm256_unpacklo_epi8(v, zero);
            const __m256i hi = _mm256_unpackhi_epi8(v, zero);
            const __m256i even = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(table));
            const __m256i odd = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(table + 8));
            acc = _mm256_add_epi32(acc, _mm256_madd_epi16(_mm256_unpacklo_epi16(lo, hi), even));
            acc = _mm256_add_epi32(acc, _mm256_madd_epi16(_mm256_unpackhi_epi16(lo, hi), odd));
        }
        __m128i sum = _mm_add_epi32(_mm256_castsi256_si128(acc), _mm256_extracti128_si256(acc, 1));
        sum = _mm_srai_epi32(_mm_add_epi32(sum, round), kWeightBits);
        const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(sum, sum), _mm_setzero_si128());
        const quint32 value = quint32(_mm_cvtsi128_si32(packed));
        std::memcpy(out + size_t(x) * 4, &value, 4);
    }
}
#endif

// The row filter's weights, prepared once for all rows.
struct RowFilter
{
    Contributions taps;
    std::vector<qint32> table; // for the AVX2 loop; empty without AVX2
};

void horizontalRow(const quint8 *in, const RowFilter &f, quint8 *out, int width)
{
#if defined(__x86_64__)
    if (!f.table.empty()) {
        horizontalAvx2(in, f.taps, f.table.data(), out, width);
        return;
    }
#endif
    const Contributions &c = f.taps;
    for (int x = 0; x < width; ++x)
        horizontalPixel(in + size_t(c.start[size_t(x)]) * 4, c.weightsOf(x), c.taps(x), out + size_t(x) * 4);
}

// Output rows from..to: each made by the column filter over the source rows of its window into a row of
// the source's width, then by the row filter into the output. Nothing of the size of the picture is held
// between the two filters. The column filter works through a few output rows at a time strip by strip, so
// that the source rows neighbouring output rows share are read from the cache.
constexpr int kGroupRows = 8;
constexpr int kStripBytes = 8192;

void resampleRows(const quint8 *in, qsizetype inLine, int inWidth, quint8 *out, qsizetype outLine, int outWidth,
                  const Contributions *down, const RowFilter *across, int from, int to)
{
    const int rowBytes = inWidth * 4;
    std::vector<quint8> middle(down ? size_t(rowBytes) * kGroupRows : 0);
    std::vector<const quint8 *> rows;
    for (int group = from; group < to; group += kGroupRows) {
        const int end = std::min(to, group + kGroupRows);
        if (down) {
            for (int x = 0; x < rowBytes; x += kStripBytes) {
                const int stop = std::min(rowBytes, x + kStripBytes);
                for (int y = group; y < end; ++y) {
                    const int n = down->taps(y);
                    rows.resize(size_t(n));
                    for (int k = 0; k < n; ++k)
                        rows[size_t(k)] = in + qsizetype(down->start[size_t(y)] + k) * inLine;
                    verticalRow(rows.data(), down->weightsOf(y), n, middle.data() + size_t(y - group) * rowBytes, x,
                                stop);
                }
            }
        }
        for (int y = group; y < end; ++y) {
            const quint8 *row = down ? middle.data() + size_t(y - group) * rowBytes : in + qsizetype(y) * inLine;
            quint8 *target = out + qsizetype(y) * outLine;
            if (across)
                horizontalRow(row, *across, target, outWidth);
            else
                std::memcpy(target, row, size_t(rowBytes));
        }
    }
}

} // namespace

double DefaultFilterRadius(ResampleFilter filter)
{
    return filter == ResampleFilter::Box ? 0.5 : 3.0;
}

QImage ResamplePicture(const QImage &source, int width, int height, ResampleFilter filter, double radius)
{
    if (BitmapPixels::IsEmpty(source) || width < 1 || height < 1)
        return QImage();
    QImage in = source;
    if (!BitmapPixels::Ensure32(in))
        return QImage();
    if (radius <= 0)
        radius = DefaultFilterRadius(filter);
    const Contributions across = contributions(in.width(), width, filter, radius);
    const Contributions down = contributions(in.height(), height, filter, radius);
    const bool keepWidth = in.width() == width && across.identity();
    const bool keepHeight = in.height() == height && down.identity();
    if (keepWidth && keepHeight)
        return in;
    const Contributions columns = padded(down, 2, in.height());
    RowFilter rows{padded(across, 8, in.width()), {}};
#if defined(__x86_64__)
    if (hasAvx2())
        rows.table = eightTapWeights(rows.taps);
#endif
    QImage out(width, height, in.format());
    if (out.isNull())
        return out;
    const quint8 *inBits = in.constBits();
    quint8 *outBits = out.bits();
    const qsizetype inLine = in.bytesPerLine();
    const qsizetype outLine = out.bytesPerLine();
    const Contributions *byColumn = keepHeight ? nullptr : &columns;
    const RowFilter *byRow = keepWidth ? nullptr : &rows;
    const qint64 work = qint64(in.width()) * height * qint64(columns.weights.size() / std::max<size_t>(1, height)) +
                        qint64(width) * height * qint64(rows.taps.weights.size() / std::max<size_t>(1, width));
    // Large pictures are made in bands of output rows side by side, as Qt's own scaling does.
    RunInRowBands(height, work, [&](int from, int to) {
        resampleRows(inBits, inLine, in.width(), outBits, outLine, width, byColumn, byRow, from, to);
    });
    return out;
}
