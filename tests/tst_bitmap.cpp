// The effects engine's walker, masks, channel setting, overlay and neighbourhood filters, on small
// hand-made pictures.
#include "BitmapSamples.h"

#include "content/bitmap/TGraphicsManager.h"

#include <QSet>
#include <QTest>

#include <climits>
#include <cmath>

using S = BitmapSamples;

namespace {

// Widens the four channel bytes to a list of ints, so that QCOMPARE can set them against a plain
// list and report the first index that differs. The order is the one in memory: blue, green, red,
// alpha.
QList<int> bytesOf(const TChannelBytes &value)
{
    return {value[0], value[1], value[2], value[3]};
}

// One call of a walk's handler, kept as a pixel position. The walker counts h in bytes, so whoever
// fills this in divides by 4 first. The comparison operator is what lets QCOMPARE work on lists of
// visits.
struct Visit
{
    int x;
    int y;
    bool operator==(const Visit &other) const { return x == other.x && y == other.y; }
};

enum class Filter { Blur, Sharpen, Despeckle };

// One set of filter settings, handed to both plainFilter and runFilter so that the expected and
// the real picture come from the same numbers. A blur reads only the radius and the channels, and
// only a sharpen reads amount and fullScale.
struct FilterCase
{
    Filter kind;
    int radius; // blur or sharpen radius, despeckle's blur radius
    int detect; // despeckle's detect radius
    // The tolerance includes its limits: with a mean of 100 and a threshold of 10, values from 90
    // to 110 stay as they are.
    int threshold;
    // A percentage, taken of the pixel's own value or, with fullScale, of 255.
    double amount;
    bool fullScale;
    TChannelMask channels;
};

// The filters read the way they are defined: every window summed pixel by pixel from the picture being
// read, which in place is the picture being written. The engine's moving sums must give the same bytes.
QImage plainFilter(const QImage &source, const FilterCase &f, bool inPlace, const QImage *mask)
{
    // Starting from a deep copy means that unselected channels and masked-out pixels already hold
    // their final bytes, so the loops below can simply skip them.
    QImage dest = source.copy();
    const int w = source.width(), h = source.height();
    // For an in-place run this reads the picture being written, so pixels above and to the left
    // arrive already filtered while those to the right and below are still original. The order of
    // the loops is therefore part of the expected result.
    auto read = [&](int x, int y, int c) { return int((inPlace ? dest : source).constScanLine(y)[x * 4 + c]); };
    // Sums one channel over a square of side 2r + 1 cut off at the picture's edges, and reports
    // how many pixels were really added. With r = 1 a corner of a larger picture counts 4 pixels,
    // or 3 when the centre is left out.
    auto window = [&](int x, int y, int r, int c, bool centre, int &count) {
        int sum = 0;
        count = 0;
        for (int j = std::max(0, y - r); j <= std::min(h - 1, y + r); ++j) {
            for (int i = std::max(0, x - r); i <= std::min(w - 1, x + r); ++i) {
                if (!centre && i == x && j == y)
                    continue;
                sum += read(i, j, c);
                ++count;
            }
        }
        return sum;
    };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Only pixels whose mask bytes are all 255 are filtered. That is the engine's default
            // MaskKey written out, so a test that changes the key can't use this function for its
            // expected picture.
            if (mask && S::Pixel(*mask, x, y) != TChannelBytes{255, 255, 255, 255})
                continue;
            quint8 *pixel = dest.scanLine(y) + x * 4;
            for (int c = 0; c < 4; ++c) {
                if (!f.channels[c])
                    continue;
                const int p = pixel[c];
                int n = 0;
                // The window includes the pixel itself, so n is at least 1 and the division always
                // has a divisor. The mean is cut down to a whole number, not rounded.
                if (f.kind == Filter::Blur) {
                    const int sum = window(x, y, f.radius, c, true, n);
                    pixel[c] = quint8(sum / n);
                    continue;
                }
                // The pixel is judged against its neighbours without itself. Sharpen looks for
                // them within its radius; despeckle has a separate detect radius, because its blur
                // may cover a different window.
                const int others = window(x, y, f.kind == Filter::Sharpen ? f.radius : f.detect, c, false, n);
                // A radius of 0 or a picture of one pixel gives no neighbours. Leaving the pixel
                // alone also avoids dividing by zero in the mean below.
                if (n == 0)
                    continue;
                const int mean = others / n;
                if (p >= std::clamp(mean - f.threshold, 0, 255) && p <= std::clamp(mean + f.threshold, 0, 255))
                    continue;
                // The despeckle blur includes the speck itself, so the speck still weighs in its
                // replacement: 200 among eight pixels of 100 becomes 1000 div 9 = 111.
                if (f.kind == Filter::Despeckle) {
                    const int sum = window(x, y, f.radius, c, true, n);
                    pixel[c] = quint8(sum / n);
                } else {
                    // The push is worked out in double precision and, in the default rounding
                    // mode, halves go to the even number. A pixel of 120 at 20 percent is pushed
                    // by 24; on the full scale it is pushed by 255 x 20 / 100 = 51.
                    const int d = int(std::nearbyint((f.fullScale ? 255.0 : double(p)) * f.amount / 100.0));
                    // The pixel moves away from the mean, which raises contrast. It can't equal
                    // the mean here, because the tolerance check above would have skipped it.
                    // Clamping before the cast keeps a large push from wrapping round.
                    pixel[c] = quint8(std::clamp(p > mean ? p + d : p - d, 0, 255));
                }
            }
        }
    }
    return dest;
}

// Passes the settings on to the matching engine call and returns its result. Handing in the same
// picture as source and dest gives an in-place run. Radii and thresholds are cast to bytes, so a
// case must keep them within 0 to 255 or the engine would see other numbers than plainFilter.
bool runFilter(TGraphicsManager &g, QImage &source, QImage &dest, const FilterCase &f)
{
    switch (f.kind) {
    case Filter::Blur:
        return g.Blur(source, dest, quint8(f.radius), f.channels);
    case Filter::Sharpen:
        return g.Sharpen(source, dest, quint8(f.radius), quint8(f.threshold), f.amount, f.fullScale, f.channels);
    case Filter::Despeckle:
        return g.Despeckle(source, dest, quint8(f.radius), quint8(f.detect), quint8(f.threshold), f.channels);
    }
    return false;
}

// Half the pixels carry the mask key.
QImage halfMask(int w, int h, quint32 seed)
{
    // An odd first byte turns the pixel into the key. The others keep an even first byte, so none
    // of them can equal the key by chance.
    QImage mask = S::Random(w, h, seed);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (S::Pixel(mask, x, y)[0] & 1)
                S::SetPixel(mask, x, y, {255, 255, 255, 255});
        }
    }
    return mask;
}

} // namespace

// Allows a Filter to travel as a column of test data through addColumn and QFETCH. The macro has
// to stand at global scope, which is why it comes after the anonymous namespace is closed.
Q_DECLARE_METATYPE(Filter)

class TestBitmap : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls these slots in the order they are declared. The class has no fields, and each
    // test makes its own TGraphicsManager, so no mask or key set by one test reaches the next.
    void channelMasksAndValues();
    void setChannelsStoresLowBytes();
    void walkerMovesAndStops();
    void walkerMasks();
    void handlersMayUseTheEngineAgain();
    void multiScanSeesProcessedRows();
    void scanRangesNumbersBlocks();
    void blockNumbersBeyondTheColourRange();
    // A slot whose name ends in _data is not a test of its own: Qt Test calls it first to fill a
    // table, then runs the slot with the same name once for each row. Renaming one without the
    // other breaks the pair.
    void overlayAlpha_data();
    void overlayAlpha();
    void overlayClipping_data();
    void overlayClipping();
    void overlayReadsTheMaskInDestPlaces();
    void blurExamples();
    void sharpenExamples();
    void despeckleExamples();
    void filtersMatchPlainWindows_data();
    void filtersMatchPlainWindows();
    void filtersOnLargePicturesMatchPlainWindows_data();
    void filtersOnLargePicturesMatchPlainWindows();
    void filtersRefuseNothingSelected();
    void operationsMayWriteTheMask();
};

// Pins down the order of arguments and storage that the other tests build on. Arguments come as
// red, green, blue, alpha but are stored as blue, green, red, alpha, so a lone first argument ends
// up at index 2.
void TestBitmap::channelMasksAndValues()
{
    QCOMPARE(bytesOf(ChannelMask(true, true, true, false)), QList<int>({1, 1, 1, 0}));
    QCOMPARE(bytesOf(ChannelMask(true, false, false, false)), QList<int>({0, 0, 1, 0}));
    QCOMPARE(bytesOf(ChannelMask(false, false, true, true)), QList<int>({1, 0, 0, 1}));
    const TChannelValues values = ChannelValues(1, 2, 3, 4);
    QCOMPARE(QList<int>({values[0], values[1], values[2], values[3]}), QList<int>({3, 2, 1, 4}));

    // The defaults matter to the tests below: they switch Masked on themselves and mostly count on
    // a key of four 255 bytes.
    TGraphicsManager g;
    QCOMPARE(g.Masked, false);
    QCOMPARE(bytesOf(g.OutsideColor), QList<int>({0, 0, 0, 0}));
    QCOMPARE(bytesOf(g.MaskKey), QList<int>({255, 255, 255, 255}));
    QVERIFY(g.WorkBitmap.isNull() && g.MaskBitmap.isNull());
}

void TestBitmap::setChannelsStoresLowBytes()
{
    TGraphicsManager g;
    QImage rgb(3, 2, QImage::Format_RGB888);
    rgb.fill(QColor(10, 20, 30));
    // Only the low byte of a value is stored: 300 - 256 = 44. The 24-bit picture has no alpha to
    // write to, so the call also has to switch it to a 32-bit format.
    QVERIFY(g.SetAlpha(rgb, 300));
    QVERIFY(rgb.format() == QImage::Format_RGB32 || rgb.format() == QImage::Format_ARGB32);
    for (int i = 0; i < 6; ++i)
        QCOMPARE(bytesOf(S::Pixel(rgb, i % 3, i / 3)), QList<int>({30, 20, 10, 44}));

    QImage p = S::Filled(2, 1, {1, 2, 3, 4});
    // Red takes -1, whose low byte is 255, and blue takes 256, whose low byte is 0. Green and
    // alpha are not selected and keep 2 and 4.
    QVERIFY(g.SetChannels(p, ChannelMask(true, false, true, false), ChannelValues(-1, 7, 256, 9)));
    QCOMPARE(bytesOf(S::Pixel(p, 1, 0)), QList<int>({0, 2, 255, 4}));
    // An empty selection counts as success here and changes nothing, unlike in the filters, which
    // refuse it.
    QVERIFY(g.SetChannels(p, {0, 0, 0, 0}, ChannelValues(9, 9, 9, 9)));
    QCOMPARE(bytesOf(S::Pixel(p, 0, 0)), QList<int>({0, 2, 255, 4}));
    // Channel numbers run from 0 to 3, so 4 is refused.
    QVERIFY(!g.SetChannel(p, 4, 1));

    QImage empty;
    QVERIFY(!g.SetAlpha(empty, 1));
}

void TestBitmap::walkerMovesAndStops()
{
    TGraphicsManager g;
    QImage p = S::Filled(4, 2, {0, 0, 0, 0});
    QList<Visit> visits;
    // Notes the visit and adds 1 to blue through the record's pointer. The picture itself then
    // shows where the walk has been, independently of the list.
    auto record = [&](const TIntensityRec &rec, int &h, int &v) {
        visits << Visit{h / 4, v};
        *rec.Blue += 1;
    };

    // A walk without a handler still succeeds on a real picture, whereas a null picture fails even
    // with a handler.
    QVERIFY(g.ScanData(p, {}));
    QImage empty;
    QVERIFY(!g.ScanData(empty, [](const TIntensityRec &, int &, int &, bool &) {}));

    // Stopping after the third pixel.
    QVERIFY(g.ScanData(p, [&](const TIntensityRec &rec, int &h, int &v, bool &go) {
        record(rec, h, v);
        // The visit is recorded first, so the third call sees a size of 3 and clears the flag. A
        // walk stopped by its handler still returns true.
        go = visits.size() < 3;
    }));
    QCOMPARE(visits, QList<Visit>({{0, 0}, {1, 0}, {2, 0}}));

    // Skipping every other pixel.
    visits.clear();
    QVERIFY(g.ScanData(p, [&](const TIntensityRec &rec, int &h, int &v, bool &) {
        record(rec, h, v);
        // A move made by the handler replaces the walker's own step and is not added to it: from 0
        // to byte 8 is column 2. From there 16 is the end of a row of four pixels, so the walk
        // goes on at the start of the next row.
        h += 8;
    }));
    QCOMPARE(visits, QList<Visit>({{0, 0}, {2, 0}, {0, 1}, {2, 1}}));

    // A move to the next row reads and writes that row; one past the row's end starts the next row.
    p = S::Filled(4, 2, {0, 0, 0, 0});
    visits.clear();
    QVERIFY(g.ScanData(p, [&](const TIntensityRec &rec, int &h, int &v, bool &) {
        record(rec, h, v);
        // Leaves row 0 after two pixels by setting both coordinates, so its last two pixels stay
        // 0.
        if (h == 4 && v == 0) {
            h = 0;
            v = 1;
        } else if (h == 4 && v == 1) {
            // Byte 16 is one past the end of the last row. There is no row after it, so the walk
            // ends and the last two pixels of row 1 are never visited.
            h = 16;
        }
    }));
    QCOMPARE(visits, QList<Visit>({{0, 0}, {1, 0}, {0, 1}, {1, 1}}));
    QCOMPARE(S::Channel(p, 0), QList<int>({1, 1, 0, 0, 1, 1, 0, 0}));

    // A byte offset inside a pixel means that pixel; a move outside the picture ends the walk.
    visits.clear();
    // Byte 9 lies within the third pixel, bytes 8 to 11, so the second visit is column 2. Row -1
    // then ends the walk, which still counts as a success.
    QVERIFY(g.ScanData(p, [&](const TIntensityRec &rec, int &h, int &v, bool &) {
        record(rec, h, v);
        if (visits.size() == 1)
            h = 9;
        else if (visits.size() == 2)
            v = -1;
    }));
    QCOMPARE(visits, QList<Visit>({{0, 0}, {2, 0}}));
    visits.clear();
    QVERIFY(g.ScanData(p, [&](const TIntensityRec &rec, int &h, int &v, bool &) {
        record(rec, h, v);
        // Row 2 is just below a picture of two rows, so the first call is also the last.
        v = 2;
    }));
    QCOMPARE(visits.size(), 1);
}

void TestBitmap::walkerMasks()
{
    TGraphicsManager g;
    const TChannelBytes key{255, 255, 255, 255}, off{0, 0, 0, 0};
    QImage p = S::Filled(4, 1, {0, 0, 0, 0});
    // The mask is in place but Masked is still false, so the first call has to write all four
    // pixels.
    g.MaskBitmap = S::Picture(4, 1, {key, off, key, off});

    QVERIFY(g.SetBlue(p, 9));
    QCOMPARE(S::Channel(p, 0), QList<int>({9, 9, 9, 9})); // Masked is off

    g.Masked = true;
    p = S::Filled(4, 1, {0, 0, 0, 0});
    QVERIFY(g.SetBlue(p, 9));
    QCOMPARE(S::Channel(p, 0), QList<int>({9, 0, 9, 0}));

    // A pixel is processed when its mask pixel equals MaskKey. Changing the key to the other
    // colour therefore selects the opposite half of the same mask.
    g.MaskKey = off;
    QVERIFY(g.SetGreen(p, 5));
    QCOMPARE(S::Channel(p, 1), QList<int>({0, 5, 0, 5}));
    g.MaskKey = key;

    // An own mask smaller than the picture is not used, nor an empty one.
    QImage wide = S::Filled(6, 1, {0, 0, 0, 0});
    // The mask is 4 wide and the picture 6. The whole mask is set aside, so even the columns it
    // would have blocked, 1 and 3, are written.
    QVERIFY(g.SetBlue(wide, 3));
    QCOMPARE(S::Channel(wide, 0), QList<int>({3, 3, 3, 3, 3, 3}));
    g.MaskBitmap = QImage();
    QVERIFY(g.SetBlue(p, 1));
    QCOMPARE(S::Channel(p, 0), QList<int>({1, 1, 1, 1}));

    // A given mask smaller than the picture is rebuilt from the own mask stretched to the picture.
    g.MaskBitmap = S::Picture(2, 1, {key, off});
    // One pixel can't cover a picture of 4 x 1, so this mask is too small to be used. The call
    // replaces the caller's picture: the own mask of key and off, stretched from 2 to 4 columns,
    // gives key, key, off, off and so visits to columns 0 and 1.
    QImage given = S::Filled(1, 1, key);
    QList<int> seen;
    QVERIFY(g.ScanData(
        p, [&](const TIntensityRec &, int &h, int &, bool &) { seen << h / 4; }, &given));
    QCOMPARE(seen, QList<int>({0, 1}));
    QCOMPARE(given.size(), QSize(4, 1));
    QCOMPARE(S::Channel(given, 3), QList<int>({255, 255, 0, 0}));

    // A given mask of the picture's size or larger is used as it is.
    given = S::Picture(5, 2, {off, key, off, key, key});
    seen.clear();
    QVERIFY(g.ScanData(
        p, [&](const TIntensityRec &, int &h, int &, bool &) { seen << h / 4; }, &given));
    QCOMPARE(seen, QList<int>({1, 3}));
}

void TestBitmap::handlersMayUseTheEngineAgain()
{
    TGraphicsManager g;
    QImage outer = S::Filled(3, 2, {0, 0, 0, 0});
    QImage inner = S::Filled(2, 2, {0, 0, 0, 0});
    int calls = 0;
    QVERIFY(g.ScanData(outer, [&](const TIntensityRec &rec, int &, int &, bool &) {
        ++calls;
        // Runs a complete second walk on the same manager from within the first. Byte 7 of row 1
        // is the alpha of the last inner pixel, so copying it to the outer picture shows that the
        // inner walk got to its end each time. A failing QVERIFY leaves only the lambda, though
        // the failure is recorded.
        QVERIFY(g.SetAlpha(inner, calls));
        *rec.Red = quint8(inner.constScanLine(1)[7]);
    }));
    QCOMPARE(calls, 6);
    QCOMPARE(S::Channel(outer, 2), QList<int>({1, 2, 3, 4, 5, 6}));

    // Block numbers of an outer walk stay right while a handler walks blocks of another picture.
    QImage big = S::Filled(6, 6, {0, 0, 0, 0});
    QList<int> ranges;
    // Blocks of 3 divide the 6 x 6 picture into four, numbered 0 to 3. The first row crosses
    // blocks 0 and 1, and the last pixel belongs to block 3. An inner walk that disturbed the
    // outer numbering would show up in either check.
    QVERIFY(g.ScanRanges(big, 3, [&](const TIntensityRec &, int &, int &, int range, const QRect &, bool &) {
        ranges << range;
        QVERIFY(g.ScanRanges(inner, 1, [](const TIntensityRec &, int &, int &, int, const QRect &, bool &) {}));
    }));
    QCOMPARE(ranges.mid(0, 6), QList<int>({0, 0, 0, 1, 1, 1}));
    QCOMPARE(ranges.last(), 3);
}

void TestBitmap::multiScanSeesProcessedRows()
{
    TGraphicsManager g;
    // Each pixel becomes its left neighbour plus one: on the same picture the walk reads what it wrote.
    QImage p = S::Filled(4, 1, {0, 0, 0, 0});
    // The lines are indexed by row and then by byte, so h - 4 is the blue of the pixel to the
    // left. The first column is handled apart because there h - 4 would point before the start of
    // the row.
    auto increment = [](const TIntensityRec &rec, int &h, int &v, const TMultiLines &lines, bool &) {
        *rec.Blue = h == 0 ? 1 : quint8(lines[size_t(v)][h - 4] + 1);
    };
    QVERIFY(g.MultiScan(p, p, increment));
    QCOMPARE(S::Channel(p, 0), QList<int>({1, 2, 3, 4}));
    QImage other = S::Filled(4, 1, {0, 0, 0, 0});
    QImage copy = other;
    // The first picture is written and the second one read. The two share their bytes until one is
    // changed, so the result of all ones shows that the picture being read kept its zeros. Had it
    // changed along, the row would be 1, 2, 3, 4.
    QVERIFY(g.MultiScan(other, copy, increment));
    QCOMPARE(S::Channel(other, 0), QList<int>({1, 1, 1, 1}));
    QImage empty;
    QVERIFY(!g.MultiScan(p, empty, increment));
    QVERIFY(g.MultiScan(p, other, {}));
}

// Checks how blocks are numbered and what the handler is given. A picture of 10 x 10 in blocks of
// 4 has three blocks across and three down, the last ones only 2 pixels wide or high, and Tag
// holds their number, 9, after the walk.
void TestBitmap::scanRangesNumbersBlocks()
{
    TGraphicsManager g;
    QImage p = S::Filled(10, 10, {0, 0, 0, 0});
    QSet<int> numbers;
    int at59 = -1;
    QRect range59;
    QVERIFY(g.ScanRanges(p, 4, [&](const TIntensityRec &, int &h, int &v, int range, const QRect &r, bool &) {
        numbers << range;
        // Byte offset 20 is column 5. Pixel 5, 9 lies in block column 5 div 4 = 1 and block row 9
        // div 4 = 2, so its number is 2 x 3 + 1 = 7.
        if (h == 20 && v == 9) {
            at59 = range;
            range59 = r;
        }
    }));
    QCOMPARE(g.Tag, 9);
    QCOMPARE(numbers.size(), 9);
    QCOMPARE(*std::max_element(numbers.begin(), numbers.end()), 8);
    QCOMPARE(at59, 7);
    // The rectangle starts at the visited pixel, not at the corner of its block (4, 8), and it is
    // not cut off at the picture's edge. A handler that uses it to reach pixels has to clip it
    // first.
    QCOMPARE(range59, QRect(QPoint(5, 9), QPoint(8, 12))); // 5, 9 to 9, 13
    // The block map: red is the low byte of the number.
    QCOMPARE(g.WorkBitmap.size(), QSize(10, 10));
    QCOMPARE(S::Pixel(g.WorkBitmap, 5, 9)[ChannelRed], quint8(7));

    // A block size has to be at least 1. One larger than the picture is accepted and gives a
    // single block.
    QVERIFY(!g.ScanRanges(p, 0, {}));
    QVERIFY(!g.ScanRanges(p, -3, {}));
    QVERIFY(g.ScanRanges(p, 1000, {}));
    QCOMPARE(g.Tag, 1);
}

// With blocks of one pixel the numbers outgrow the three colour bytes, so the map has to use its
// alpha byte too. The last number is 16781311 = 2^24 + 4095, which is stored as red 255, green 15,
// blue 0, alpha 1.
void TestBitmap::blockNumbersBeyondTheColourRange()
{
    TGraphicsManager g;
    QImage p(4097, 4096, QImage::Format_RGB32);
    p.fill(0);
    const qint64 blocks = qint64(4097) * 4096; // more than 2^24
    int last = -1;
    QVERIFY(g.ScanRanges(p, 1,
                         [&](const TIntensityRec &, int &, int &, int range, const QRect &, bool &) { last = range; }));
    QCOMPARE(qint64(g.Tag), blocks);
    QCOMPARE(qint64(last), blocks - 1);
    const TChannelBytes mapped = S::Pixel(g.WorkBitmap, 4096, 4095);
    // Puts the number together again from its four bytes, red lowest and alpha highest. Alpha is
    // widened to 64 bits before the shift, since a value of 128 or more shifted by 24 would not
    // fit an int.
    QCOMPARE(mapped[ChannelRed] + 256 * mapped[ChannelGreen] + 65536 * mapped[ChannelBlue] +
                 (qint64(mapped[ChannelAlpha]) << 24),
             blocks - 1);
}

// Alpha works as the weight of the dest here, with 255 - alpha as the weight of the source. The
// result takes over the source's alpha in every row, including the one that keeps the dest's
// colours.
void TestBitmap::overlayAlpha_data()
{
    QTest::addColumn<int>("alpha");
    QTest::addColumn<bool>("useAlpha");
    QTest::addColumn<QList<int>>("result");
    // Source 100, 110, 120 over dest 200, 190, 180 (alpha 7).
    QTest::newRow("alpha 255 keeps dest") << 255 << true << QList<int>({200, 190, 180, 255});
    QTest::newRow("alpha 0 gives source") << 0 << true << QList<int>({100, 110, 120, 0});
    // All three channels come to 150 after the division, for instance (25600 + 12700) div 255 for
    // blue.
    QTest::newRow("alpha 128 mixes") << 128 << true
                                     << QList<int>({(128 * 200 + 127 * 100) / 255, (128 * 190 + 127 * 110) / 255,
                                                    (128 * 180 + 127 * 120) / 255, 128});
    // With useAlpha off all four bytes are copied as they are, and the alpha of 128 has no
    // influence on the colours.
    QTest::newRow("without alpha copies") << 128 << false << QList<int>({100, 110, 120, 128});
}

void TestBitmap::overlayAlpha()
{
    QFETCH(int, alpha);
    QFETCH(bool, useAlpha);
    QFETCH(QList<int>, result);
    TGraphicsManager g;
    const QImage source = S::Filled(2, 2, {100, 110, 120, quint8(alpha)});
    QImage dest = S::Filled(3, 3, {200, 190, 180, 7});
    // The 2 x 2 source placed at 1, 1 covers the lower right of the 3 x 3 dest. Pixel 2, 2 must
    // therefore show the mix, while 0, 0 lies outside and keeps its old bytes.
    QVERIFY(g.OverlayBitmap(source, dest, 1, 1, useAlpha));
    QCOMPARE(bytesOf(S::Pixel(dest, 2, 2)), result);
    QCOMPARE(bytesOf(S::Pixel(dest, 0, 0)), QList<int>({200, 190, 180, 7}));
    QCOMPARE(bytesOf(S::Pixel(source, 0, 0)), QList<int>({100, 110, 120, alpha}));
    // Fixes the whole number that the formula in the data table stands for: 38300 div 255 = 150.
    QCOMPARE((128 * 200 + 127 * 100) / 255, 150);
}

void TestBitmap::overlayClipping_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<bool>("done");
    QTest::addColumn<QList<int>>("row0"); // blue of dest row 0 afterwards (0 untouched)
    // Source 12 x 2, blue = column + 1; dest 4 x 2.
    QTest::newRow("at -10") << -10 << 0 << true << QList<int>({11, 12, 0, 0});
    QTest::newRow("at 2") << 2 << 0 << true << QList<int>({0, 0, 1, 2});
    // Both coordinates are cut: the dest's first row shows source row 1 from column 3 on, which
    // starts with the value 4.
    QTest::newRow("at -3, -1") << -3 << -1 << true << QList<int>({4, 5, 6, 7});
    // A position equal to the dest's width leaves no common pixel, which is reported as false. The
    // same goes for -12, exactly the source's width to the left, and for 2, the dest's height.
    QTest::newRow("at dest width") << 4 << 0 << false << QList<int>({0, 0, 0, 0});
    QTest::newRow("left of dest") << -12 << 0 << false << QList<int>({0, 0, 0, 0});
    QTest::newRow("below dest") << 0 << 2 << false << QList<int>({0, 0, 0, 0});
    // At these extremes a sum such as y plus the source's height no longer fits an int, so the
    // overlap can't be found by plain int addition.
    QTest::newRow("far off") << INT_MIN << INT_MAX << false << QList<int>({0, 0, 0, 0});
}

void TestBitmap::overlayClipping()
{
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(bool, done);
    QFETCH(QList<int>, row0);
    TGraphicsManager g;
    QList<int> blues;
    // Fills both source rows with 1 to 12, so a blue value names the source column it came from.
    for (int i = 0; i < 24; ++i)
        blues << i % 12 + 1;
    const QImage source = S::ChannelPicture(12, 2, ChannelBlue, blues, 0);
    QImage dest = S::Filled(4, 2, {0, 0, 0, 0});
    QCOMPARE(g.OverlayBitmap(source, dest, x, y, false), done);
    QCOMPARE(S::Channel(dest, 0).mid(0, 4), row0);

    QImage none;
    QVERIFY(!g.OverlayBitmap(source, none, 0, 0, false));
    QVERIFY(!g.OverlayBitmap(QImage(), dest, 0, 0, false));
}

void TestBitmap::overlayReadsTheMaskInDestPlaces()
{
    TGraphicsManager g;
    const TChannelBytes key{255, 255, 255, 255}, off{0, 0, 0, 0};
    g.Masked = true;
    g.MaskBitmap = S::Picture(4, 1, {off, key, off, key});
    const QImage source = S::Filled(3, 1, {9, 9, 9, 9});
    QImage dest = S::Filled(4, 1, {0, 0, 0, 0});
    // The source covers dest columns 1 to 3 and the mask lets through 1 and 3. Had the mask been
    // read by source column, its key at 1 would have let dest column 2 through instead.
    QVERIFY(g.OverlayBitmap(source, dest, 1, 0, false));
    QCOMPARE(S::Channel(dest, 0), QList<int>({0, 9, 0, 9}));
    // Where the mask picture ends, OutsideColor stands for it.
    g.MaskBitmap = S::Picture(2, 1, {key, key});
    g.OutsideColor = key;
    dest = S::Filled(4, 1, {0, 0, 0, 0});
    QVERIFY(g.OverlayBitmap(source, dest, 1, 0, false));
    QCOMPARE(S::Channel(dest, 0), QList<int>({0, 9, 9, 9}));
}

void TestBitmap::blurExamples()
{
    TGraphicsManager g;
    QImage source = S::ChannelPicture(3, 1, ChannelGreen, {0, 90, 30}, 7);
    QImage dest;
    // The windows are cut at the row's ends: (0 + 90) div 2 = 45, (0 + 90 + 30) div 3 = 40 and (90
    // + 30) div 2 = 60. Red is not selected and comes over from the source unchanged.
    QVERIFY(g.BlurGreen(source, dest, 1));
    QCOMPARE(S::Channel(dest, ChannelGreen), QList<int>({45, 40, 60}));
    QCOMPARE(S::Channel(dest, ChannelRed), QList<int>({7, 7, 7}));
    QCOMPARE(S::Channel(source, ChannelGreen), QList<int>({0, 90, 30}));

    // In place each window already holds the blurred pixels before it: (45 + 90 + 30) div 3, (55 + 30) div 2.
    QVERIFY(g.BlurGreen(source, source, 1));
    QCOMPARE(S::Channel(source, ChannelGreen), QList<int>({45, 55, 42}));

    source = S::ChannelPicture(3, 1, ChannelGreen, {0, 90, 30}, 7);
    // A radius of 0 leaves a window of just the pixel itself, so the blur becomes a plain copy.
    QVERIFY(g.Blur(source, dest, 0, ChannelMask(true, true, true, true)));
    QCOMPARE(S::Bytes(dest), S::Bytes(source));

    QImage one = S::Filled(1, 1, {1, 2, 3, 4});
    // The largest radius a byte can hold on the smallest picture: after clipping, the window is
    // one pixel and its mean is its own value.
    QVERIFY(g.Blur(one, one, 255, ChannelMask(true, true, true, true)));
    QCOMPARE(bytesOf(S::Pixel(one, 0, 0)), QList<int>({1, 2, 3, 4}));

    // A 24-bit source is switched to 32 bits; Dest takes its size, format and pixels.
    QImage rgb(2, 2, QImage::Format_RGB888);
    rgb.fill(QColor(30, 60, 90));
    // Dest still has the 3 x 1 size of the earlier blurs, so the call has to replace it. The
    // picture has a single colour, so every mean is the red of 30, however the windows are cut.
    QVERIFY(g.BlurRed(rgb, dest, 2));
    QCOMPARE(rgb.format(), QImage::Format_RGB32);
    QCOMPARE(dest.format(), QImage::Format_RGB32);
    QCOMPARE(S::Channel(dest, ChannelRed), QList<int>({30, 30, 30, 30}));
}

void TestBitmap::sharpenExamples()
{
    TGraphicsManager g;
    // Eight pixels of 100 surround the centre at index 4, so the mean it is compared with is 100
    // whatever its own value.
    auto centred = [](int centre) {
        return S::ChannelPicture(3, 3, ChannelRed, {100, 100, 100, 100, centre, 100, 100, 100, 100}, 0);
    };
    QImage source = centred(120), dest;
    // The arguments after the pictures are radius, threshold and amount. 120 lies outside 90 to
    // 110 and is pushed up by 20 percent of itself, 24. The next call takes 20 percent of 255
    // instead and adds 51.
    QVERIFY(g.SharpenRed(source, dest, 1, 10, 20, false));
    QCOMPARE(S::Channel(dest, ChannelRed)[4], 144);
    QVERIFY(g.SharpenRed(source, dest, 1, 10, 20, true));
    QCOMPARE(S::Channel(dest, ChannelRed)[4], 171);
    // 105 is within 10 of the mean, so it stays.
    source = centred(105);
    QVERIFY(g.SharpenRed(source, dest, 1, 10, 20, false));
    QCOMPARE(S::Channel(dest, ChannelRed)[4], 105);
    source = centred(80); // below the mean: pushed down by 16
    QVERIFY(g.SharpenRed(source, dest, 1, 10, 20, false));
    QCOMPARE(S::Channel(dest, ChannelRed)[4], 64);

    // A corner has three neighbours: mean (60 + 60 + 90) div 3 = 70.
    source = S::ChannelPicture(3, 3, ChannelBlue, {100, 60, 0, 60, 90, 0, 0, 0, 0}, 0);
    // 100 is more than 10 above that mean and is pushed up by half of itself, to 150.
    QVERIFY(g.SharpenBlue(source, dest, 1, 10, 50, false));
    QCOMPARE(S::Channel(dest, ChannelBlue)[0], 150);

    // No neighbour at all: the pixel stays.
    QImage one = S::Filled(1, 1, {1, 200, 3, 4});
    QVERIFY(g.Sharpen(one, one, 3, 0, 100, true, ChannelMask(true, true, true, true)));
    QCOMPARE(bytesOf(S::Pixel(one, 0, 0)), QList<int>({1, 200, 3, 4}));
    source = centred(200);
    QVERIFY(g.SharpenRed(source, dest, 0, 0, 100, true));
    QCOMPARE(S::Bytes(dest), S::Bytes(source));

    // Halves round to even: 5 x 50% = 2.5 pushes by 2, 7 x 50% = 3.5 by 4.
    source = S::ChannelPicture(2, 1, ChannelRed, {5, 100}, 0);
    QVERIFY(g.SharpenRed(source, dest, 1, 0, 50, false));
    // Rounding halves upwards would push by 3 and leave 2. The second picture covers the other
    // direction, where cutting off the fraction would leave 4.
    QCOMPARE(S::Channel(dest, ChannelRed)[0], 3);
    source = S::ChannelPicture(2, 1, ChannelRed, {7, 100}, 0);
    QVERIFY(g.SharpenRed(source, dest, 1, 0, 50, false));
    QCOMPARE(S::Channel(dest, ChannelRed)[0], 3);
}

void TestBitmap::despeckleExamples()
{
    TGraphicsManager g;
    // Index 12 is the centre of the 5 x 5 picture, so the speck has a full window on every side.
    QList<int> values(25, 100);
    values[12] = 200;
    QImage source = S::ChannelPicture(5, 5, ChannelGreen, values, 0), dest;
    // The speck stands out by more than 20 and is blurred over its 3 x 3 window: (8 x 100 + 200) div 9.
    QVERIFY(g.Despeckle(source, dest, 1, 1, 20, ChannelMask(false, true, false, false)));
    QList<int> expected = values;
    expected[12] = 111;
    QCOMPARE(S::Channel(dest, ChannelGreen), expected);
    // Its neighbours stay: their neighbours' mean is (7 x 100 + 200) div 8 = 112, within 20 of 100. With a
    // threshold of 120 the speck stays too, and a detect radius of 0 finds no neighbour to compare.
    QVERIFY(g.DespeckleChannel(source, dest, 2, 1, 120, ChannelGreen));
    QCOMPARE(S::Channel(dest, ChannelGreen), values);
    QVERIFY(g.DespeckleChannel(source, dest, 2, 0, 0, ChannelGreen));
    QCOMPARE(S::Channel(dest, ChannelGreen), values);
}

void TestBitmap::filtersMatchPlainWindows_data()
{
    QTest::addColumn<Filter>("kind");
    QTest::addColumn<bool>("inPlace");
    QTest::addColumn<bool>("masked");
    for (Filter kind : {Filter::Blur, Filter::Sharpen, Filter::Despeckle}) {
        const char *name = kind == Filter::Blur ? "blur" : kind == Filter::Sharpen ? "sharpen" : "despeckle";
        for (bool inPlace : {false, true}) {
            for (bool masked : {false, true}) {
                // Builds one row for each combination, twelve in all, with a name that says which
                // one failed.
                QTest::addRow("%s%s%s", name, inPlace ? " in place" : "", masked ? " masked" : "")
                    << kind << inPlace << masked;
            }
        }
    }
}

void TestBitmap::filtersMatchPlainWindows()
{
    QFETCH(Filter, kind);
    QFETCH(bool, inPlace);
    QFETCH(bool, masked);
    // The sizes include a single pixel, a single column and a single row, where windows are cut on
    // opposite sides at once, and pictures far smaller than the largest radius.
    const QList<QSize> sizes = {{1, 1}, {1, 6}, {6, 1}, {2, 2}, {7, 5}, {12, 9}};
    // The second selection leaves out green and blue, so the comparison also shows that unselected
    // channels come through untouched.
    const QList<TChannelMask> channels = {ChannelMask(true, true, true, true), ChannelMask(true, false, false, true)};
    // Sharpen's pushes: applied in single precision, looked up (50.000001 percent: 1 x 0.50000001 rounds to
    // 1, 1 x 0.5f to 0) and of 255.
    struct Push
    {
        double amount;
        bool fullScale;
    };
    // Only sharpen uses an amount, so the other two filters get one placeholder entry and run once
    // per size, radius and selection.
    const QList<Push> pushes = kind == Filter::Sharpen
                                   ? QList<Push>{{50, false}, {137.5, false}, {50.000001, false}, {20, true}}
                                   : QList<Push>{{0, false}};
    quint32 seed = 1;
    for (const QSize &size : sizes) {
        // Radii above 31 take the double-precision means.
        for (int radius : {0, 1, 2, 3, 8, 40}) {
            for (const TChannelMask &mask : channels) {
                for (const Push &push : pushes) {
                    ++seed;
                    // Detect and threshold are derived from the loop so that they vary without
                    // loops of their own. The radii 0, 1, 2, 3, 8 and 40 give detect radii 1, 2,
                    // 0, 1, 0 and 2, and the threshold runs through 0 to 39 with the seed.
                    const FilterCase f{kind,           radius, (radius + 1) % 3, int(seed % 40), push.amount,
                                       push.fullScale, mask};
                    TGraphicsManager g;
                    QImage maskPicture;
                    if (masked) {
                        maskPicture = halfMask(size.width(), size.height(), seed + 1000);
                        g.Masked = true;
                        g.MaskBitmap = maskPicture;
                    }
                    QImage source = S::Random(size.width(), size.height(), seed);
                    // The expected picture has to be worked out before the filter runs, because an
                    // in-place run overwrites the source.
                    const QImage expected = plainFilter(source, f, inPlace, masked ? &maskPicture : nullptr);
                    const QByteArray before = S::Bytes(source);
                    QImage dest;
                    QVERIFY(runFilter(g, source, inPlace ? source : dest, f));
                    // Nine digits are needed for the amount: with the usual six, 50.000001 would
                    // be printed as 50 and look like another case.
                    const QString where = QStringLiteral("%1 x %2, radius %3, amount %4, seed %5")
                                              .arg(size.width())
                                              .arg(size.height())
                                              .arg(radius)
                                              .arg(push.amount, 0, 'g', 9)
                                              .arg(seed);
                    // Both sides are compared as whole byte strings. The message carries the size
                    // and the seed, from which the failing picture can be made again.
                    QVERIFY2(S::Bytes(inPlace ? source : dest) == S::Bytes(expected), qPrintable(where));
                    if (!inPlace)
                        QVERIFY2(S::Bytes(source) == before, qPrintable(where));
                }
            }
        }
    }
}

void TestBitmap::filtersOnLargePicturesMatchPlainWindows_data()
{
    QTest::addColumn<bool>("inPlace");
    QTest::newRow("into another picture") << false;
    QTest::newRow("in place") << true;
}

void TestBitmap::filtersOnLargePicturesMatchPlainWindows()
{
    // Large enough to be filtered on several threads: into another picture in bands of rows side by side,
    // each band's windows starting where the band does; in place as a wavefront of rows, each row waiting
    // on the row above.
    QFETCH(bool, inPlace);
    const int w = 4000, h = 400;
    const TChannelMask all = ChannelMask(true, true, true, true);
    // The values follow the order of FilterCase's fields: kind, radius, detect, threshold, amount,
    // fullScale, channels.
    const QList<FilterCase> cases = {{Filter::Blur, 3, 0, 0, 0, false, all},
                                     {Filter::Sharpen, 2, 0, 12, 50, false, all},
                                     {Filter::Despeckle, 1, 2, 20, 0, false, all}};
    quint32 seed = 77;
    for (const FilterCase &f : cases) {
        for (bool masked : {false, true}) {
            ++seed;
            TGraphicsManager g;
            QImage maskPicture;
            if (masked) {
                maskPicture = halfMask(w, h, seed + 1000);
                g.Masked = true;
                g.MaskBitmap = maskPicture;
            }
            QImage source = S::Random(w, h, seed);
            // plainFilter adds up every window afresh, so its cost grows with the square of the
            // radius. A radius of 3 already means 49 reads for each of the 6.4 million channel
            // bytes; larger radii here would slow the test down quickly.
            const QImage expected = plainFilter(source, f, inPlace, masked ? &maskPicture : nullptr);
            QImage dest;
            QVERIFY(runFilter(g, source, inPlace ? source : dest, f));
            QVERIFY2(S::Bytes(inPlace ? source : dest) == S::Bytes(expected),
                     qPrintable(QStringLiteral("filter %1, masked %2").arg(int(f.kind)).arg(masked)));
        }
    }
}

void TestBitmap::filtersRefuseNothingSelected()
{
    TGraphicsManager g;
    QImage source = S::Filled(2, 2, {1, 2, 3, 4});
    // Dest differs from the source in size and content, so the checks below show that a refused
    // call neither resizes nor fills it.
    QImage dest = S::Filled(1, 1, {9, 9, 9, 9});
    const TChannelMask none{0, 0, 0, 0};
    QVERIFY(!g.Blur(source, dest, 1, none));
    QVERIFY(!g.Sharpen(source, dest, 1, 1, 50, false, none));
    QVERIFY(!g.Despeckle(source, dest, 1, 1, 1, none));
    // A channel number outside 0 to 3 selects nothing and is refused as well.
    QVERIFY(!g.BlurChannel(source, dest, 1, 7));
    QCOMPARE(dest.size(), QSize(1, 1));
    QCOMPARE(bytesOf(S::Pixel(dest, 0, 0)), QList<int>({9, 9, 9, 9}));
    QImage empty;
    QVERIFY(!g.Blur(empty, dest, 1, ChannelMask(true, true, true, true)));
    QCOMPARE(dest.size(), QSize(1, 1));
}

void TestBitmap::operationsMayWriteTheMask()
{
    // The mask is read as it was when the operation began, also when the operation writes into it.
    TGraphicsManager g;
    g.Masked = true;
    const QImage mask = halfMask(9, 7, 21);
    QImage source = S::Random(9, 7, 22), expected;
    g.MaskBitmap = mask;
    // The expected picture comes from the same blur with the same mask, written to a separate
    // picture. The next call then makes the mask its own dest, which replaces and overwrites it
    // while it is still needed for choosing pixels.
    QVERIFY(g.Blur(source, expected, 2, ChannelMask(true, true, true, true)));
    QVERIFY(g.Blur(source, g.MaskBitmap, 2, ChannelMask(true, true, true, true)));
    QCOMPARE(S::Bytes(g.MaskBitmap), S::Bytes(expected));

    // A deep copy, so that mask keeps the original bytes from which the expected reds are worked
    // out below.
    g.MaskBitmap = mask.copy();
    QVERIFY(g.SetRed(g.MaskBitmap, 0)); // would turn every key pixel off half-way through
    QList<int> reds;
    // Goes through all 9 x 7 pixels by index. Red becomes 0 where the original mask held the key
    // and keeps its value elsewhere.
    for (int i = 0; i < 63; ++i)
        reds << (S::Pixel(mask, i % 9, i / 9) == TChannelBytes{255, 255, 255, 255} ? 0
                                                                                   : S::Pixel(mask, i % 9, i / 9)[2]);
    QCOMPARE(S::Channel(g.MaskBitmap, ChannelRed), reds);
}

// Supplies main with a core application only; QImage needs no window system. The include after it
// brings in the generated code for the Q_OBJECT class, which has to be included here because the
// class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestBitmap)
#include "tst_bitmap.moc"
