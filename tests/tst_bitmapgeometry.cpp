// The effects engine's channel tests, inversion and offsets, flips and rotations, and block effects, on
// small hand-made pictures.
#include "BitmapSamples.h"

#include "content/bitmap/NearestRounding.h"
#include "content/bitmap/TGraphicsManager.h"

#include <QPainter>
#include <QTest>

#include <cmath>

using S = BitmapSamples;

namespace {

// Angles in these tests are radians. Standard C++ does not promise M_PI, so the value is written
// out to full double precision.
constexpr double Pi = 3.14159265358979323846;

// The protected geometry and block helpers, opened for the tests.
class OpenManager : public TGraphicsManager
{
public:
    using TGraphicsManager::FitProportional;
    using TGraphicsManager::NormalizeAngle;
    using TGraphicsManager::ReduceAngle;
    using TGraphicsManager::ResizeBitmap;
    using TGraphicsManager::RotatedSize;
    using TGraphicsManager::RotatePoint;
    using TGraphicsManager::RotationFrame;
    using TGraphicsManager::SumRange;
};

QList<int> bytesOf(const TChannelBytes &value)
{
    // Bytes stand in the order blue, green, red, alpha. As a list, a failed QCOMPARE can name the
    // element that differs.
    return {value[0], value[1], value[2], value[3]};
}

// A picture whose blue bytes count the pixels from 1 in row order (other bytes 0, alpha 255).
QImage numbered(int w, int h)
{
    QList<int> values;
    for (int i = 1; i <= w * h; ++i)
        values << i;
    // ChannelPicture puts 0 in the other three channels, alpha included, so the loop below must
    // raise alpha afterwards.
    QImage p = S::ChannelPicture(w, h, ChannelBlue, values, 0);
    // Pixel i sits in row i / w, four bytes per pixel, alpha last: with w = 3, pixel 4 is row 1,
    // column 1, and its alpha is byte 7 of that row.
    for (int i = 0; i < w * h; ++i)
        p.scanLine(i / w)[(i % w) * 4 + 3] = 255;
    return p;
}

// The turn as defined, with the whole angle's sine and cosine: the source pixel of each Dest pixel.
QImage plainRotation(const QImage &source, double angle, const QSize &size, const TChannelBytes &back)
{
    // Starting from the back colour means that Dest pixels whose source falls outside the picture
    // need no further step.
    QImage dest = S::Filled(size.width(), size.height(), back);
    // std::lrint follows the current floating-point rounding mode, so this object has to stay in
    // scope for both loops.
    const NearestRounding nearest;
    const double c = std::cos(angle), s = std::sin(angle);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            // Both centres use integer halves, and v grows upwards while y grows downwards. For a
            // 3 x 2 source turned by Pi/2 into 2 x 3, Dest (0, 0) has u = -1 and v = 1, which
            // leads to source (2, 0), the pixel numbered 3. A positive angle therefore turns
            // anticlockwise.
            const double u = x - size.width() / 2, v = size.height() / 2 - y;
            const int sx = int(std::lrint(source.width() / 2 + (u * c + v * s)));
            const int sy = int(std::lrint(source.height() / 2 - (-u * s + v * c)));
            if (sx >= 0 && sx < source.width() && sy >= 0 && sy < source.height())
                S::SetPixel(dest, x, y, S::Pixel(source, sx, sy));
        }
    }
    return dest;
}

enum class Geometry { FlipVertical, FlipHorizontal, Rotate180, Rotate90, Rotate270 };

// Lets one table-driven test run the five turns through the same call. The engine's own result is
// passed on, so refusals can be checked too.
bool turn(TGraphicsManager &g, Geometry kind, QImage &source, QImage &dest, const TChannelBytes *back)
{
    switch (kind) {
    case Geometry::FlipVertical:
        return g.FlipVertical(source, dest, back);
    case Geometry::FlipHorizontal:
        return g.FlipHorizontal(source, dest, back);
    case Geometry::Rotate180:
        return g.Rotate180(source, dest, back);
    case Geometry::Rotate90:
        return g.Rotate90(source, dest, back);
    case Geometry::Rotate270:
        return g.Rotate270(source, dest, back);
    }
    // Reached only if kind holds a value outside the five enumerators.
    return false;
}

} // namespace

// QTest::addColumn and QFETCH store values as QVariant, which needs Geometry as a metatype. The
// macro specialises a global template, so it stands outside the unnamed namespace.
Q_DECLARE_METATYPE(Geometry)

class TestBitmapGeometry : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs the private slots as tests. A slot ending in _data fills the table for the slot
    // of the same name, which then runs once per row.
    void invertAndAdjust_data();
    void invertAndAdjust();
    void replaceByRanges();
    void paintByRanges();
    void quarterTurns_data();
    void quarterTurns();
    void turnsReadTheMaskInSourcePlaces();
    void rotateByWholeAndQuarterTurns();
    void rotateByAnyAngle_data();
    void rotateByAnyAngle();
    void rotateMasked();
    void angleHelpers();
    void fitProportional_data();
    void fitProportional();
    void pixelization();
    void roughBlur();
    void sumRange_data();
    void sumRange();
};

void TestBitmapGeometry::invertAndAdjust_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("delta");
    QTest::addColumn<QList<int>>("before");
    QTest::addColumn<QList<int>>("after");
    // Inverting is 255 - value, so 100 becomes 155.
    QTest::newRow("invert alpha") << "invert" << int(ChannelAlpha) << 0 << QList<int>{0, 255, 100}
                                  << QList<int>{255, 0, 155};
    // Clamping stops at the ends of a byte: 20 - 30 = -10 becomes 0, while 200 - 30 = 170 is
    // unaffected.
    QTest::newRow("adjust red -30") << "clamp" << int(ChannelRed) << -30 << QList<int>{20, 200, 30}
                                    << QList<int>{0, 170, 0};
    // Wrapping keeps the low eight bits: 20 - 30 = -10 becomes 246.
    QTest::newRow("adjust red -30 wrapping")
        << "wrap" << int(ChannelRed) << -30 << QList<int>{20, 200, 30} << QList<int>{246, 170, 0};
    QTest::newRow("adjust green 300") << "clamp" << int(ChannelGreen) << 300 << QList<int>{0, 200, 255}
                                      << QList<int>{255, 255, 255};
    // A delta above 255 can wrap more than once: 0 + 300 gives 44, 200 + 300 = 500 gives 244, and
    // 255 + 300 = 555 gives 555 - 512 = 43.
    QTest::newRow("adjust green 300 wrapping")
        << "wrap" << int(ChannelGreen) << 300 << QList<int>{0, 200, 255} << QList<int>{44, 244, 43};
    // The lowest value a qint16 holds, so the delta reaches AdjustChannel unchanged by the cast
    // and the sum must be formed in a wider type.
    QTest::newRow("adjust blue -32768") << "clamp" << int(ChannelBlue) << -32768 << QList<int>{0, 200, 255}
                                        << QList<int>{0, 0, 0};
}

void TestBitmapGeometry::invertAndAdjust()
{
    QFETCH(QString, operation);
    QFETCH(int, channel);
    QFETCH(int, delta);
    QFETCH(QList<int>, before);
    QFETCH(QList<int>, after);
    TGraphicsManager g;
    // The channels not under test hold 77, which lets a write to the wrong channel show up.
    QImage p = S::ChannelPicture(3, 1, channel, before, 77);
    if (operation == "invert")
        QVERIFY(g.InvertChannel(p, channel));
    else
        QVERIFY(g.AdjustChannel(p, channel, qint16(delta), operation == "wrap"));
    QCOMPARE(S::Channel(p, channel), after);
    // Looks at the next channel round; for alpha, index 3, that is blue, index 0.
    QCOMPARE(S::Channel(p, (channel + 1) % 4), QList<int>({77, 77, 77}));

    QImage random = S::Random(5, 4, 7);
    const QByteArray original = S::Bytes(random);
    QVERIFY(g.Invert(random, ChannelMask(true, false, true, true)));
    // Inversion changes the value of a byte whatever it was, since 255 - b = b has no whole
    // solution. This check stops an Invert that does nothing from passing the round trip below.
    QVERIFY(S::Bytes(random) != original);
    QVERIFY(g.Invert(random, ChannelMask(true, false, true, true)));
    QCOMPARE(S::Bytes(random), original);
    // An operation with no channel selected, or with a channel index below 0, reports false. The
    // comparison after these three calls shows that none of them touched the picture.
    QVERIFY(!g.Invert(random, {0, 0, 0, 0}));
    QVERIFY(!g.Adjust(random, {0, 0, 0, 0}, ChannelValues(1, 1, 1, 1), {0, 0, 0, 0}));
    QVERIFY(!g.InvertChannel(random, -1));
    QCOMPARE(S::Bytes(random), original);
}

void TestBitmapGeometry::replaceByRanges()
{
    TGraphicsManager g;
    const TChannelBytes white{255, 255, 255, 255};
    // The values lie just outside, on and between the bounds 100 and 150, so the expected lists
    // show that both bounds belong to the range.
    const QList<int> reds = {99, 100, 125, 150, 151};
    QImage p = S::ChannelPicture(5, 1, ChannelRed, reds, 9);
    QVERIFY(g.ReplaceByRed(p, 100, 150, white, true));
    // The test is on red but the result is read from blue: a match replaces the whole pixel,
    // turning blue from 9 to 255.
    QCOMPARE(S::Channel(p, ChannelBlue), QList<int>({9, 255, 255, 255, 9}));
    // The first call overwrote the matching pixels, so the picture is built again before the
    // opposite test.
    p = S::ChannelPicture(5, 1, ChannelRed, reds, 9);
    QVERIFY(g.ReplaceByRed(p, 100, 150, white, false));
    QCOMPARE(S::Channel(p, ChannelBlue), QList<int>({255, 9, 9, 9, 255}));
    // Channels run from 0 to 3, so 4 is refused.
    QVERIFY(!g.ReplaceByChannel(p, 4, 0, 255, white, true));

    // Blue 0..9 or green 0..9 passes; alpha only with UseAlpha; OutsideFlags turn a channel's test round.
    const QList<TChannelBytes> pixels = {{5, 50, 50, 50}, {50, 5, 50, 50}, {50, 50, 50, 5}, {50, 50, 50, 50}};
    // The red pixels are 50, below 200..255, so red decides nothing until its outside flag is set.
    // The mark differs from the four sample pixels, so finding it means a replacement took place.
    const TChannelBytes lows{0, 0, 200, 0}, highs{9, 9, 255, 9}, mark{1, 2, 3, 4};
    // Works on a new picture per call and gives 1 for a replaced pixel, 0 for one left alone, in
    // pixel order.
    auto marked = [&](const TChannelMask &outside, bool invert, bool useAlpha) {
        QImage q = S::Picture(4, 1, pixels);
        g.ReplaceByRanges(q, lows, highs, mark, outside, invert, useAlpha);
        QList<int> result;
        for (int x = 0; x < 4; ++x)
            result << int(S::Pixel(q, x, 0) == mark);
        return result;
    };
    QCOMPARE(marked({0, 0, 0, 0}, false, false), QList<int>({1, 1, 0, 0}));
    QCOMPARE(marked({0, 0, 0, 0}, false, true), QList<int>({1, 1, 1, 0}));
    // The invert flag turns the combined answer of the channels, not the single tests: the one
    // pixel that no channel accepted is now the one replaced.
    QCOMPARE(marked({0, 0, 0, 0}, true, true), QList<int>({0, 0, 0, 1}));
    QCOMPARE(marked({0, 0, 1, 0}, false, false), QList<int>({1, 1, 1, 1})); // red 50 is outside 200..255
}

void TestBitmapGeometry::paintByRanges()
{
    TGraphicsManager g;
    QImage p = S::Picture(4, 1, {{1, 2, 99, 9}, {3, 4, 100, 9}, {5, 6, 150, 9}, {7, 8, 151, 9}});
    const QByteArray before = S::Bytes(p);
    QImage canvas(6, 3, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    {
        // The inner scope ends the painter before the canvas is read; an active QPainter still
        // holds the image as its paint device.
        QPainter dc(&canvas);
        QVERIFY(g.PaintByRed(p, dc, 1, 2, 100, 150, false));
    }
    // Painting by range draws to the canvas and must leave the source picture as it was.
    QCOMPARE(S::Bytes(p), before);
    QList<QRgb> row;
    // An RGB32 image reports alpha 255 from pixel(), so the mask leaves the colour alone for the
    // comparison.
    for (int x = 0; x < 6; ++x)
        row << (canvas.pixel(x, 2) & 0xFFFFFF);
    // The source is placed at x = 1, so its pixels 1 and 2, with reds 100 and 150, land at x = 2
    // and 3. The first, blue 3, green 4, red 100, reads as 0x640403.
    QCOMPARE(row, QList<QRgb>({0, 0, 0x640403, 0x960605, 0, 0}));
    QCOMPARE(canvas.pixel(2, 1) & 0xFFFFFF, 0u);

    canvas.fill(Qt::black);
    {
        QPainter dc(&canvas);
        // With the last argument true the choice is reversed: reds 99 and 151 are painted, at x =
        // 0 and 3.
        QVERIFY(g.PaintByRed(p, dc, 0, 0, 100, 150, true));
        // Blue 3..5 decides alone here. Green and red have the full range 0..255 with the outside
        // flag set, which no byte can meet, and alpha is not used. Pixels 1 and 2, with blues 3
        // and 5, are painted.
        QVERIFY(g.PaintByRanges(p, dc, 0, 1, {3, 0, 0, 0}, {5, 255, 255, 255}, {0, 1, 1, 1}, false, false));
    }
    // The list below goes column by column, row 0 before row 1, so the two calls appear as
    // complements of each other.
    row.clear();
    for (int x = 0; x < 4; ++x)
        row << (canvas.pixel(x, 0) & 0xFFFFFF) << (canvas.pixel(x, 1) & 0xFFFFFF);
    QCOMPARE(row, QList<QRgb>({0x630201, 0, 0, 0x640403, 0, 0x960605, 0x970807, 0}));
}

void TestBitmapGeometry::quarterTurns_data()
{
    QTest::addColumn<Geometry>("kind");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QList<int>>("blues");
    // The source is 3 x 2: 1 2 3 / 4 5 6.
    QTest::newRow("flip vertical") << Geometry::FlipVertical << QSize(3, 2) << QList<int>{4, 5, 6, 1, 2, 3};
    QTest::newRow("flip horizontal") << Geometry::FlipHorizontal << QSize(3, 2) << QList<int>{3, 2, 1, 6, 5, 4};
    QTest::newRow("rotate 180") << Geometry::Rotate180 << QSize(3, 2) << QList<int>{6, 5, 4, 3, 2, 1};
    // An anticlockwise quarter turn: the source's right column, 3 and 6, becomes the top row, and
    // width and height change places.
    QTest::newRow("rotate 90") << Geometry::Rotate90 << QSize(2, 3) << QList<int>{3, 6, 2, 5, 1, 4};
    // The clockwise counterpart: the left column read from the bottom, 4 and 1, becomes the top
    // row.
    QTest::newRow("rotate 270") << Geometry::Rotate270 << QSize(2, 3) << QList<int>{4, 1, 5, 2, 6, 3};
}

void TestBitmapGeometry::quarterTurns()
{
    QFETCH(Geometry, kind);
    QFETCH(QSize, size);
    QFETCH(QList<int>, blues);
    TGraphicsManager g;
    // dest starts as a null image, so the turn itself has to give it its size and pixels.
    QImage source = numbered(3, 2), dest;
    QVERIFY(turn(g, kind, source, dest, nullptr));
    QCOMPARE(dest.size(), size);
    QCOMPARE(S::Channel(dest, ChannelBlue), blues);
    QCOMPARE(S::Channel(dest, ChannelAlpha), QList<int>(6, 255));
    QCOMPARE(S::Channel(source, ChannelBlue), QList<int>({1, 2, 3, 4, 5, 6}));

    QImage same = numbered(3, 2);
    // Source and Dest are the same object here. The turn must not read pixels it has already
    // overwritten, nor lose the source when a 3 x 2 picture becomes 2 x 3.
    QVERIFY(turn(g, kind, same, same, nullptr));
    QCOMPARE(same.size(), size);
    QCOMPARE(S::Channel(same, ChannelBlue), blues);

    QImage empty;
    QVERIFY(!turn(g, kind, empty, dest, nullptr));
    // A refused call leaves the earlier result in dest.
    QCOMPARE(dest.size(), size);
}

void TestBitmapGeometry::turnsReadTheMaskInSourcePlaces()
{
    TGraphicsManager g;
    const TChannelBytes key{255, 255, 255, 255}, off{0, 0, 0, 0}, back{7, 7, 7, 7};
    g.Masked = true;
    // Half as wide as the source: stretched over it, its left pixel covers source columns 0 and 1.
    g.MaskBitmap = S::Picture(2, 1, {key, off});
    QImage source = numbered(4, 1), dest;
    QVERIFY(g.FlipHorizontal(source, dest, &back));
    // Source columns 0 and 1 pass the mask, so values 1 and 2 land mirrored at columns 3 and 2.
    // Reading the mask by Dest position would have given 4, 3, 7, 7 instead.
    QCOMPARE(S::Channel(dest, ChannelBlue), QList<int>({7, 7, 2, 1}));
    // The stretching must not replace the caller's mask, which keeps its own size.
    QCOMPARE(g.MaskBitmap.size(), QSize(2, 1));
    // Without BackColor the skipped pixels keep what Dest had.
    dest = S::Filled(4, 1, {9, 9, 9, 9});
    QVERIFY(g.FlipHorizontal(source, dest, nullptr));
    QCOMPARE(S::Channel(dest, ChannelBlue), QList<int>({9, 9, 2, 1}));
}

void TestBitmapGeometry::rotateByWholeAndQuarterTurns()
{
    TGraphicsManager g;
    const QImage original = numbered(3, 2);
    // Whole turns in either direction must give an exact copy, with no resampling and no change of
    // size.
    for (double angle : {0.0, 2 * Pi, -2 * Pi, 4 * Pi}) {
        QImage source = original, dest;
        QVERIFY(g.Rotate(source, dest, nullptr, angle));
        QCOMPARE(S::Bytes(dest), S::Bytes(original));
    }
    // Angles beyond one turn or below zero come down to the same quarter turns: 5 Pi/2 acts as
    // Pi/2, and -Pi/2 as 3 Pi/2, the 270 degree case.
    const QList<QPair<double, QList<int>>> turns = {{5 * Pi / 2, {3, 6, 2, 5, 1, 4}},
                                                    {Pi / 2, {3, 6, 2, 5, 1, 4}},
                                                    {-Pi / 2, {4, 1, 5, 2, 6, 3}},
                                                    {Pi, {6, 5, 4, 3, 2, 1}}};
    for (const auto &[angle, blues] : turns) {
        QImage source = original, dest;
        QVERIFY(g.Rotate(source, dest, nullptr, angle));
        QCOMPARE(S::Channel(dest, ChannelBlue), blues);
    }
    QImage source = original, dest;
    // An angle that is not finite has no sine or cosine to work with, so Rotate reports false.
    QVERIFY(!g.Rotate(source, dest, nullptr, std::nan("")));
    QVERIFY(!g.Rotate(source, dest, nullptr, INFINITY));
    QImage empty;
    QVERIFY(!g.Rotate(empty, dest, nullptr, 1.0));
}

void TestBitmapGeometry::rotateByAnyAngle_data()
{
    QTest::addColumn<double>("angle");
    QTest::addColumn<QSize>("size");
    QTest::newRow("pi/4, 100 x 50") << Pi / 4 << QSize(100, 50);
    QTest::newRow("pi/6, 9 x 7") << Pi / 6 << QSize(9, 7);
    // 2.0 lies between Pi/2 and Pi, 3.5 between Pi and 3 Pi/2, and 5.0 between 3 Pi/2 and 2 Pi.
    // Odd and even sides are mixed because the centres are integer halves.
    QTest::newRow("second quadrant") << 2.0 << QSize(9, 6);
    QTest::newRow("third quadrant") << 3.5 << QSize(8, 7);
    QTest::newRow("fourth quadrant") << 5.0 << QSize(7, 10);
    QTest::newRow("negative") << -0.4 << QSize(6, 6);
    QTest::newRow("one pixel") << 1.0 << QSize(1, 1);
}

void TestBitmapGeometry::rotateByAnyAngle()
{
    QFETCH(double, angle);
    QFETCH(QSize, size);
    TGraphicsManager g;
    const TChannelBytes back{1, 2, 3, 4};
    QImage source = S::Random(size.width(), size.height(), 3), dest;
    QVERIFY(g.Rotate(source, dest, &back, angle));
    double whole = angle < 0 ? angle + 2 * Pi : angle;
    // The size is taken from dest itself, so this comparison checks the pixels but not the size;
    // the 106 x 106 check below and angleHelpers cover that.
    const QImage expected = plainRotation(source, whole, dest.size(), back);
    QCOMPARE(S::Bytes(dest), S::Bytes(expected));
    if (size == QSize(100, 50)) {
        // Both sides are (100 + 50) x 0.7071 = 106.07, rounded to 106.
        QCOMPARE(dest.size(), QSize(106, 106));
        for (const QPoint &corner : {QPoint(0, 0), QPoint(105, 0), QPoint(0, 105), QPoint(105, 105)})
            QCOMPARE(bytesOf(S::Pixel(dest, corner.x(), corner.y())), bytesOf(back));
        // At the Dest centre u and v are 0, so the source centre (50, 25) is copied whatever the
        // angle.
        QCOMPARE(bytesOf(S::Pixel(dest, 53, 53)), bytesOf(S::Pixel(source, 50, 25)));
    }
    // Turning a picture onto itself gives the same.
    QImage same = source;
    QVERIFY(g.Rotate(same, same, &back, angle));
    QCOMPARE(S::Bytes(same), S::Bytes(dest));
}

void TestBitmapGeometry::rotateMasked()
{
    TGraphicsManager g;
    const TChannelBytes key{255, 255, 255, 255}, back{0, 0, 0, 0};
    QImage source = S::Filled(20, 10, {50, 60, 70, 80});
    g.Masked = true;
    // The mask is key colour throughout, so the masked turn should match the unmasked one made
    // below.
    g.MaskBitmap = S::Filled(20, 10, key);
    QImage dest;
    QVERIFY(g.Rotate(source, dest, &back, Pi / 4));
    // The mask turns with the picture, OutsideColor in its corners, so the same pixels are written.
    g.Masked = false;
    QImage plain;
    QVERIFY(g.Rotate(source, plain, &back, Pi / 4));
    QCOMPARE(S::Bytes(dest), S::Bytes(plain));
    // A mask that lets nothing through leaves BackColor everywhere.
    g.Masked = true;
    g.MaskKey = {1, 1, 1, 1};
    QVERIFY(g.Rotate(source, dest, &back, Pi / 4));
    // BackColor is four zero bytes while the source has none, so a single pixel let through would
    // break this comparison.
    QCOMPARE(S::Bytes(dest), QByteArray(dest.width() * dest.height() * 4, '\0'));
}

void TestBitmapGeometry::angleHelpers()
{
    // The expected results of the two steps: normal after NormalizeAngle, then quadrant and
    // reduced after ReduceAngle.
    struct Case
    {
        double angle;
        double normal;
        int quadrant;
        double reduced;
    };
    // A bound belongs to the quadrant it opens, so Pi/2 is in quadrant 1. Quadrants 1 and 3
    // measure back from Pi and 2 Pi, quadrant 2 forward from Pi: 2.0 gives Pi - 2.0 = 1.14. The
    // angle 1e6 normalises to about 5.926, hence quadrant 3 and about 0.358.
    const QList<Case> cases = {
        {0.5, 0.5, 0, 0.5},          {-0.5, 2 * Pi - 0.5, 3, 0.5},
        {Pi / 2, Pi / 2, 1, Pi / 2}, {2.0, 2.0, 1, Pi - 2.0},
        {4.0, 4.0, 2, 4.0 - Pi},     {5.0, 5.0, 3, 2 * Pi - 5.0},
        {2 * Pi + 1.0, 1.0, 0, 1.0}, {1e6, std::fmod(1e6, 2 * Pi), 3, 2 * Pi - std::fmod(1e6, 2 * Pi)}};
    for (const Case &c : cases) {
        double angle = c.angle;
        OpenManager::NormalizeAngle(angle);
        QVERIFY2(std::fabs(angle - c.normal) < 1e-9, qPrintable(QString::number(c.angle)));
        // Both helpers change angle in place. ReduceAngle is given the normalised value, so the
        // order of the two calls matters.
        QCOMPARE(OpenManager::ReduceAngle(angle), c.quadrant);
        QVERIFY2(std::fabs(angle - c.reduced) < 1e-9, qPrintable(QString::number(c.angle)));
    }
    QSize turned;
    QVERIFY(OpenManager::RotatedSize(QSize(100, 50), turned, Pi / 4));
    QCOMPARE(turned, QSize(106, 106));
    QVERIFY(OpenManager::RotatedSize(QSize(100, 50), turned, Pi / 6));
    QCOMPARE(turned, QSize(112, 93)); // 2 x (43.30 + 12.5) = 111.6, 2 x (25 + 21.65) = 93.3
    QVERIFY(!OpenManager::RotatedSize(QSize(0, 50), turned, 0.3));

    // From the reduced angle and its quadrant, the same source pixel as the whole angle gives.
    const NearestRounding nearest;
    // The first four angles fall in quadrants 0 to 3 in turn, and 6.1 is a second one in quadrant
    // 3, close to a full turn.
    for (double whole : {0.3, 1.9, 3.3, 4.9, 6.1}) {
        double reduced = whole;
        const int quadrant = OpenManager::ReduceAngle(reduced);
        const auto frame = OpenManager::RotationFrame(QSize(30, 20), QSize(40, 36), reduced, quadrant);
        for (int y = 0; y < 36; y += 5) {
            for (int x = 0; x < 40; x += 3) {
                // 20 and 18 are half the Dest size, 15 and 10 half the source size. The steps of 3
                // and 5 take a sample of the pixels instead of the whole frame.
                const double u = x - 20, v = 18 - y;
                const QPoint expected(int(std::lrint(15 + (u * std::cos(whole) + v * std::sin(whole)))),
                                      int(std::lrint(10 - (-u * std::sin(whole) + v * std::cos(whole)))));
                QCOMPARE(OpenManager::RotatePoint(x, y, frame), expected);
            }
        }
    }
}

void TestBitmapGeometry::fitProportional_data()
{
    QTest::addColumn<QSize>("source");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("fits");
    QTest::addColumn<QSize>("fitted");
    // The wider side takes the full width and the other follows: 50 x 100 / 200 = 25.
    QTest::newRow("wide") << QSize(200, 100) << QSize(50, 50) << true << QSize(50, 25);
    QTest::newRow("tall") << QSize(100, 200) << QSize(50, 50) << true << QSize(25, 50);
    QTest::newRow("same shape") << QSize(40, 30) << QSize(80, 60) << true << QSize(80, 60);
    // 10 x 1 / 1000 comes to 0, so the fit fails, yet size has already been changed to 10 x 0. The
    // two rows below fail with size left as given.
    QTest::newRow("too thin") << QSize(1000, 1) << QSize(10, 10) << false << QSize(10, 0);
    QTest::newRow("no size") << QSize(10, 10) << QSize(0, 5) << false << QSize(0, 5);
    QTest::newRow("empty source") << QSize(0, 10) << QSize(5, 5) << false << QSize(5, 5);
    // 30000 x 90000 is 2,700,000,000, above the largest 32-bit int, so the products need 64 bits;
    // divided by 100000 it gives 27000.
    QTest::newRow("products past 32 bits")
        << QSize(100000, 90000) << QSize(30000, 30000) << true << QSize(30000, 27000);
}

void TestBitmapGeometry::fitProportional()
{
    QFETCH(QSize, source);
    QFETCH(QSize, size);
    QFETCH(bool, fits);
    QFETCH(QSize, fitted);
    // FitProportional rewrites size through its reference, so the comparison after it sees the
    // fitted size and not the fetched one.
    QCOMPARE(OpenManager::FitProportional(source, size), fits);
    QCOMPARE(size, fitted);

    QImage p = numbered(4, 2);
    QVERIFY(OpenManager::ResizeBitmap(p, QSize(2, 2)));
    QCOMPARE(p.size(), QSize(2, 1));
    // A picture that already has the fitted size counts as success and not as a refusal.
    QVERIFY(OpenManager::ResizeBitmap(p, QSize(2, 1)));
    QCOMPARE(p.size(), QSize(2, 1));
    QVERIFY(!OpenManager::ResizeBitmap(p, QSize(0, 3)));
    QImage thin = numbered(100, 1);
    // The height would be 10 x 1 / 100 = 0, so the call fails and the picture keeps its size.
    QVERIFY(!OpenManager::ResizeBitmap(thin, QSize(10, 10)));
    QCOMPARE(thin.size(), QSize(100, 1));
}

void TestBitmapGeometry::pixelization()
{
    TGraphicsManager g;
    QImage p = S::ChannelPicture(3, 3, ChannelBlue, {10, 20, 30, 40, 50, 60, 70, 80, 90}, 200);
    QImage copy = p.copy();
    QVERIFY(g.PixelizationBlue(copy, 1));
    QCOMPARE(S::Bytes(copy), S::Bytes(p));
    // Tag agrees with the number of blocks: nine of side 1 here, four of side 2 further down.
    QCOMPARE(g.Tag, 9);
    // The full block gets its mean; partial blocks their sums div 4.
    QVERIFY(g.PixelizationBlue(p, 2));
    // The sums are 120, 90, 150 and 90; divided by 4 they give 30, 22, 37 and 22. Partial blocks
    // come out darker because the divisor stays at the full block area.
    QCOMPARE(S::Channel(p, ChannelBlue), QList<int>({30, 30, 22, 30, 30, 22, 37, 37, 22}));
    QCOMPARE(S::Channel(p, ChannelRed), QList<int>(9, 200));
    QCOMPARE(g.Tag, 4);
    // The first argument of ChannelMask is red, although red is the third byte of a pixel.
    QVERIFY(g.Pixelization(p, 1000, ChannelMask(true, false, false, false)));
    QCOMPARE(S::Channel(p, ChannelRed), QList<int>(9, 0)); // 1800 div 1000000
    QVERIFY(!g.Pixelization(p, 0, ChannelMask(true, true, true, true)));
    QVERIFY(!g.Pixelization(p, -4, ChannelMask(true, true, true, true)));
    QVERIFY(!g.Pixelization(p, 2, {0, 0, 0, 0}));
    QVERIFY(!g.PixelizationChannel(p, 2, 9));

    // Masked: only key pixels are summed and only they are assigned.
    const TChannelBytes key{255, 255, 255, 255}, off{0, 0, 0, 0};
    g.Masked = true;
    g.MaskBitmap = S::Picture(2, 2, {key, off, key, key});
    QImage q = S::ChannelPicture(2, 2, ChannelGreen, {40, 100, 80, 120}, 0);
    // Three key pixels sum to 240, but the divisor is still the block area: 240 div 4 = 60, where
    // dividing by the three would give 80. The masked-off pixel keeps its 100.
    QVERIFY(g.PixelizationGreen(q, 2));
    QCOMPARE(S::Channel(q, ChannelGreen), QList<int>({60, 100, 60, 60})); // (40 + 80 + 120) div 4
}

void TestBitmapGeometry::roughBlur()
{
    TGraphicsManager g;
    // Four 2 x 2 blocks of 10, 20, 30 and 40: block sums 40, 80, 120, 160, two blocks across.
    QImage p = S::ChannelPicture(4, 4, ChannelGreen, {10, 10, 20, 20, 10, 10, 20, 20, 30, 30, 40, 40, 30, 30, 40, 40});
    QVERIFY(g.RoughBlurGreen(p, 2, 1));
    // Block 0 takes blocks 0, 1 (its row) and 1, 2, 3 (the row below, by flat number): 480 div 5 div 4.
    // Block 1: 0 / 0, 1, 2 / 2, 3: 560 div 6 div 4. Block 2: 0, 1 / 1, 2, 3 / 3: 640 div 6 div 4.
    // Block 3: 0, 1, 2 / 2, 3: 520 div 5 div 4.
    QCOMPARE(S::Channel(p, ChannelGreen), QList<int>({24, 24, 23, 23, 24, 24, 23, 23, 26, 26, 26, 26, 26, 26, 26, 26}));
    QCOMPARE(g.Tag, 4);

    // A range of 0 is the block's own mean.
    QImage random = S::Random(7, 5, 11), pixelated = random.copy();
    QVERIFY(g.RoughBlur(random, 3, 0, ChannelMask(true, true, true, true)));
    QVERIFY(g.Pixelization(pixelated, 3, ChannelMask(true, true, true, true)));
    QCOMPARE(S::Bytes(random), S::Bytes(pixelated));
    QVERIFY(!g.RoughBlur(random, 0, 1, ChannelMask(true, true, true, true)));
    QVERIFY(!g.RoughBlur(random, 2, 1, {0, 0, 0, 0}));
    QImage empty;
    QVERIFY(!g.RoughBlurRed(empty, 2, 1));
}

void TestBitmapGeometry::sumRange_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("sum");
    QTest::addColumn<int>("counted");
    // Indexes below 0 are skipped: -2..1 leaves 0 and 1, which hold 1 + 2 = 3 from two entries.
    QTest::newRow("before the start") << -2 << 1 << 4 << 3 << 2;
    QTest::newRow("past the end") << 2 << 9 << 4 << 7 << 2;
    // The count limits the range even where the list goes on: of 1..3 only index 1 is below 2.
    QTest::newRow("stops at count") << 1 << 3 << 2 << 2 << 1;
    QTest::newRow("empty range") << 3 << 2 << 4 << 0 << 0;
    QTest::newRow("all") << -5 << 50 << 4 << 10 << 4;
}

void TestBitmapGeometry::sumRange()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, count);
    QFETCH(int, sum);
    QFETCH(int, counted);
    // Starting from 1 and not 0 shows that SumRange adds to the running count instead of setting
    // it, which lets a caller total several ranges.
    int n = 1;
    QCOMPARE(OpenManager::SumRange({1, 2, 3, 4}, n, from, to, count), qint64(sum));
    QCOMPARE(n, counted + 1);
}

// Supplies main(), which creates the Qt application object before running the slots. Q_OBJECT is
// used in a .cpp file, so the .moc include has to follow the class.
QTEST_MAIN(TestBitmapGeometry)
#include "tst_bitmapgeometry.moc"
