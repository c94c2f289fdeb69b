/*
 * Checks picture preparation by comparing exact sizes, positions and pixels of small generated
 * pictures with values worked out by hand. Most cases fill a PictureSettings, pass it with a base
 * picture and a mask to PreparePicture(), and look at the returned picture and its placement. The
 * XML cases send the same settings through text and back, including damaged text. The resampler is
 * measured against a slow Lanczos written out here, and the last cases drive the polygon marking
 * and the frame view with clicks. The cases share no state, so each can run alone.
 */
#include "content/picture/JpegWriter.h"
#include "content/picture/PictureFormatXml.h"
#include "content/picture/PicturePrepare.h"
#include "content/picture/PictureResampler.h"
#include "content/picture/PictureFrameView.h"
#include "content/picture/PolygonMarking.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <random>

// The preparation of a picture without any window: frame, size, border, sharpening, mask, polygon, the
// profile texts, the resampler and the JPEG writer.
class TestPicturePrepare : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls the function ending in _data first and then runs the case of the same name
    // once for every row it added. The column names and types must match the QFETCH lines of that
    // case exactly, or the fetch fails while running.
    void sizes_data();
    void sizes();
    void placementRows_data();
    void placementRows();
    void sharpening_data();
    void sharpening();
    void maskPositions_data();
    void maskPositions();
    void maskAlpha();
    void polygonFrame();
    void emptyPolygonIsCanvasOnly();
    void transparentBaseShowsTheCanvas();
    void formatXmlRoundTrip_data();
    void formatXmlRoundTrip();
    void brokenFormatKeepsEarlierValues_data();
    void brokenFormatKeepsEarlierValues();
    void profileKeepsTheFrame();
    void polygonBeyondItsPointsKeepsTheFirst();
    void resamplerKeepsAConstantPicture_data();
    void resamplerKeepsAConstantPicture();
    void resamplerKeepsTheSameSize();
    void resamplerAveragesWhenReducing();
    void resamplerFollowsTheFilter_data();
    void resamplerFollowsTheFilter();
    void jpegQuality();
    void polygonMarking();
    void polygonHoldsAtMostItsPoints();
    void viewKeepsFramesInPicturePixels();
    void polygonBeingMarkedOutlivesAKindChange();
};

namespace {

// Its three channels differ from one another, so swapped red and blue would show. It also differs
// from the white, black, green and blue that the cases use for canvas and mask.
const QRgb kBase = qRgb(200, 30, 40);
const quint32 kWhite = 0xFFFFFF;

QImage plain(int w, int h, QRgb colour = kBase)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

QImage noisy(int w, int h, quint32 seed)
{
    // RGB32 has no transparency, so the canvas cannot show through these pictures.
    QImage image(w, h, QImage::Format_RGB32);
    // The same seed gives the same picture on every call, so two preparations of it can be
    // compared pixel by pixel. Noise has detail everywhere, which makes any change by a filter
    // visible.
    std::mt19937 random(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(int(random() % 256), int(random() % 256), int(random() % 256)));
    return image;
}

PictureSettings frame(int left, int top, int right, int bottom)
{
    // Only the frame is set. Everything else keeps the defaults of PictureSettings, and several
    // cases below rely on these: a final size of 150 x 150, smart fit on, a white canvas and the
    // mask in the centre.
    PictureSettings s;
    s.left = left;
    s.top = top;
    s.right = right;
    s.bottom = bottom;
    return s;
}

// Rows of one column that hold the canvas colour above and below the picture.
QPair<int, int> canvasRows(const QImage &picture, int x, QRgb canvas)
{
    int above = 0;
    // The height is tested before the pixel is read, so a column that holds only the canvas stops
    // at the edge. Both counts are then the full height.
    while (above < picture.height() && picture.pixel(x, above) == canvas)
        ++above;
    int below = 0;
    while (below < picture.height() && picture.pixel(x, picture.height() - 1 - below) == canvas)
        ++below;
    return {above, below};
}

// Lanczos-3 the plain way, in double precision: the weights of each output pixel normalised, pixels beyond
// the edges repeating the edge pixel, rounded once at the end.
QImage referenceLanczos(const QImage &in, const QSize &to)
{
    const auto lanczos = [](double x) {
        // At 0 the formula would divide 0 by 0; its limit there is 1. From 3 outwards the kernel
        // is cut to 0.
        if (x == 0)
            return 1.0;
        if (std::fabs(x) >= 3)
            return 0.0;
        const double p = M_PI * x;
        return 3 * std::sin(p) * std::sin(p / 3) / (p * p);
    };
    const auto weights = [&](int source, int target, int i) {
        const double scale = double(target) / source;
        // When reducing, the kernel is widened so that it takes in all the source pixels an output
        // pixel covers. From 97 to 31 pixels the stretch is about 3.13, so it reaches about 9.4
        // source pixels to each side. When enlarging it stays 1 and the reach is 3.
        const double stretch = scale < 1 ? 1 / scale : 1;
        // Pixels are matched by their centres. Reducing 2 pixels to 1 gives (0 + 0.5) / 0.5 - 0.5
        // = 0.5, halfway between source pixels 0 and 1. Without the two halves the picture would
        // shift.
        const double center = (i + 0.5) / scale - 0.5;
        QList<QPair<int, double>> w;
        double sum = 0;
        for (int j = int(std::ceil(center - 3 * stretch)); j <= int(std::floor(center + 3 * stretch)); ++j) {
            const double v = lanczos((center - j) / stretch);
            // The weight is taken at the true position and only the index is held to the picture.
            // Near an edge the same index therefore appears several times, which is what repeats
            // the edge pixel.
            w << qMakePair(std::clamp(j, 0, source - 1), v);
            sum += v;
        }
        // The sampled weights do not add up to exactly 1. Dividing by their sum keeps an area of
        // one colour at that colour.
        for (auto &p : w)
            p.second /= sum;
        return w;
    };
    // Holds the picture after the vertical pass: as wide as the source, as high as the target,
    // three channels for each pixel. The second pass then works only along the rows.
    std::vector<double> middle(size_t(in.width()) * to.height() * 3);
    for (int y = 0; y < to.height(); ++y)
        for (const auto &[row, weight] : weights(in.height(), to.height(), y))
            for (int x = 0; x < in.width(); ++x) {
                const QRgb p = in.pixel(x, row);
                double *m = &middle[(size_t(y) * in.width() + x) * 3];
                m[0] += qRed(p) * weight;
                m[1] += qGreen(p) * weight;
                m[2] += qBlue(p) * weight;
            }
    QImage out(to, QImage::Format_RGB32);
    for (int x = 0; x < to.width(); ++x) {
        // The weights depend only on the column, so they are worked out once and used for every
        // row of it.
        const auto w = weights(in.width(), to.width(), x);
        for (int y = 0; y < to.height(); ++y) {
            double c[3] = {0, 0, 0};
            // Each value of the first pass is rounded and held to 0..255 before it is weighted, as
            // if that pass had been stored in bytes.
            for (const auto &[column, weight] : w)
                for (int k = 0; k < 3; ++k)
                    c[k] +=
                        std::clamp(std::round(middle[(size_t(y) * in.width() + column) * 3 + k]), 0.0, 255.0) * weight;
            // Lanczos has negative weights, so beside a hard edge a sum can fall below 0 or rise
            // above 255. Without the clamp it would spill into another channel of the packed
            // colour.
            out.setPixel(x, y,
                         qRgb(std::clamp(int(std::lround(c[0])), 0, 255), std::clamp(int(std::lround(c[1])), 0, 255),
                              std::clamp(int(std::lround(c[2])), 0, 255)));
        }
    }
    return out;
}

} // namespace

void TestPicturePrepare::sizes_data()
{
    QTest::addColumn<QRect>("frameRect"); // left, top, right, bottom as x, y, width, height
    QTest::addColumn<QSize>("final");
    QTest::addColumn<bool>("smart");
    QTest::addColumn<int>("border");
    QTest::addColumn<QSize>("canvas");
    QTest::addColumn<QRect>("placed");
    // One scale serves both directions, the smaller of 150 / 400 and 150 / 200. That is 0.375 and
    // gives 150 x 75, and smart fit cuts the canvas to the same size.
    QTest::newRow("smart fit") << QRect(0, 0, 400, 200) << QSize(150, 150) << true << 0 << QSize(150, 75)
                               << QRect(0, 0, 150, 75);
    // The canvas keeps the full 150 x 150 and the picture is centred on it: (150 - 75) / 2 = 37.5,
    // which goes to the even 38.
    QTest::newRow("no smart fit") << QRect(0, 0, 400, 200) << QSize(150, 150) << false << 0 << QSize(150, 150)
                                  << QRect(0, 38, 150, 75);
    // The border leaves the canvas at 150 x 75 and shrinks the picture. The width becomes 150 - 2
    // x 10 = 130, the height follows the proportion as 65, and centring leaves 10 at the sides but
    // only 5 above and below.
    QTest::newRow("border with smart fit")
        << QRect(0, 0, 400, 200) << QSize(150, 150) << true << 10 << QSize(150, 75) << QRect(10, 5, 130, 65);
    // The frame is 50 wide and 280 high, so the height decides: 50 x 120 / 280 = 21.4, which
    // becomes 21.
    QTest::newRow("tall frame, smart fit")
        << QRect(50, 20, 100, 300) << QSize(120, 120) << true << 0 << QSize(21, 120) << QRect(0, 0, 21, 120);
    QTest::newRow("frame off the corner")
        << QRect(100, 50, 300, 150) << QSize(150, 150) << true << 0 << QSize(150, 75) << QRect(0, 0, 150, 75);
    QTest::newRow("enlarging") << QRect(0, 0, 40, 20) << QSize(200, 200) << false << 0 << QSize(200, 200)
                               << QRect(0, 50, 200, 100);
    // A frame narrower than 2 pixels counts as 2 wide.
    QTest::newRow("frame of one pixel") << QRect(10, 10, 11, 30) << QSize(150, 150) << true << 0 << QSize(15, 150)
                                        << QRect(0, 0, 15, 150);
    // The canvas never falls below 2 x 2. The frame, twice as wide as high, then fills 2 x 1, and
    // the half row above it rounds to the even 0.
    QTest::newRow("final size of 0") << QRect(0, 0, 400, 200) << QSize(0, 0) << false << 0 << QSize(2, 2)
                                     << QRect(0, 0, 2, 1);
    // Sizes that a large border would make 0 or negative are 1.
    QTest::newRow("border beyond the picture")
        << QRect(0, 0, 400, 200) << QSize(150, 150) << true << 100 << QSize(150, 75) << QRect(74, 37, 1, 1);
    // The height would be 2 x 0.375 = 0.75 and is rounded to 1, so the strip does not vanish.
    QTest::newRow("smart fit of a thin strip")
        << QRect(0, 0, 400, 2) << QSize(150, 150) << true << 0 << QSize(150, 1) << QRect(0, 0, 150, 1);
}

void TestPicturePrepare::sizes()
{
    QFETCH(QRect, frameRect);
    QFETCH(QSize, final);
    QFETCH(bool, smart);
    QFETCH(int, border);
    QFETCH(QSize, canvas);
    QFETCH(QRect, placed);
    // The rectangle is only a carrier for four numbers: its width and height fields hold the right
    // and bottom edges, not sizes.
    PictureSettings s = frame(frameRect.x(), frameRect.y(), frameRect.width(), frameRect.height());
    s.finalWidth = final.width();
    s.finalHeight = final.height();
    s.smart = smart;
    s.border = border;
    // The base is 400 x 300 in every row, so each frame listed lies within it.
    const PreparedPicture result = PreparePicture(plain(400, 300), s, QImage());
    QVERIFY(result.ok());
    QCOMPARE(result.picture.size(), canvas);
    // The placement is checked apart from the canvas size, because a picture in the wrong place
    // would still have the right canvas.
    QCOMPARE(result.placed, placed);
    QCOMPARE(result.picture.format(), QImage::Format_RGB32);
}

void TestPicturePrepare::placementRows_data()
{
    QTest::addColumn<bool>("smart");
    QTest::addColumn<int>("above");
    QTest::addColumn<int>("below");
    QTest::newRow("smart") << true << 0 << 0;
    // 75 rows of picture on 150: 37.5 rows above round to the even 38, 37 are left below.
    QTest::newRow("not smart") << false << 38 << 37;
}

void TestPicturePrepare::placementRows()
{
    QFETCH(bool, smart);
    QFETCH(int, above);
    QFETCH(int, below);
    PictureSettings s = frame(0, 0, 400, 200);
    s.smart = smart;
    const PreparedPicture result = PreparePicture(plain(400, 200), s, QImage());
    const QRgb white = qRgb(255, 255, 255);
    // Column 75 is in the middle of the 150 wide canvas, where the picture covers the full width
    // and only rows can be left over.
    QCOMPARE(canvasRows(result.picture, 75, white), qMakePair(above, below));
    // The first and the last row of the picture must hold the base colour exactly, so nothing may
    // be blended with the canvas at the seam.
    QCOMPARE(result.picture.pixel(75, above), kBase);
    QCOMPARE(result.picture.pixel(75, result.picture.height() - 1 - below), kBase);
}

void TestPicturePrepare::sharpening_data()
{
    QTest::addColumn<QSize>("final");
    QTest::addColumn<int>("strength");
    QTest::addColumn<int>("radius");
    QTest::addColumn<double>("amount");
    QTest::addColumn<bool>("changes");
    // Strength 1 stands for no sharpening and reports radius 0 and amount 0. Above it the amount
    // is a tenth of the strength, so 2 gives 0.2 and 1000 gives 100. A picture that is reduced, as
    // in these three rows, gets radius 1.
    QTest::newRow("strength 1: none") << QSize(20, 20) << 1 << 0 << 0.0 << false;
    QTest::newRow("strength 2") << QSize(20, 20) << 2 << 1 << 0.2 << false;
    QTest::newRow("strength 1000") << QSize(20, 20) << 1000 << 1 << 100.0 << true;
    // Enlarging 40 x 20 to 100 x 50: 1 / 0.4 = 2.5 rounds to the even 2.
    QTest::newRow("enlarged 2.5 times") << QSize(100, 100) << 300 << 2 << 30.0 << true;
    // The frame is 40 wide and the result 400, so the radius would be 10 and is held at 4.
    QTest::newRow("enlarged ten times: at most 4") << QSize(400, 400) << 300 << 4 << 30.0 << true;
}

void TestPicturePrepare::sharpening()
{
    QFETCH(QSize, final);
    QFETCH(int, strength);
    QFETCH(int, radius);
    QFETCH(double, amount);
    QFETCH(bool, changes);
    const QImage base = noisy(40, 20, 7);
    PictureSettings s = frame(0, 0, 40, 20);
    s.finalWidth = final.width();
    s.finalHeight = final.height();
    s.sharpen = strength;
    const PreparedPicture result = PreparePicture(base, s, QImage());
    QCOMPARE(result.radius, radius);
    QCOMPARE(result.amount, amount);
    // The same picture prepared at strength 1 is the yardstick, so the scaling is the same on both
    // sides and only the sharpening can differ.
    s.sharpen = 1;
    const PreparedPicture unsharpened = PreparePicture(base, s, QImage());
    // Strength 2 meets neither condition, so for that row only the radius and the amount are
    // checked, not the pixels.
    if (changes)
        QVERIFY(result.picture != unsharpened.picture);
    else if (strength == 1)
        QCOMPARE(result.picture, unsharpened.picture);
}

void TestPicturePrepare::maskPositions_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QPoint>("at");
    // A 20 x 10 mask on a canvas of 150 x 75: (130 / 2, 65 / 2) = (65, 32.5), the half to the even 32.
    QTest::newRow("centre") << 0 << QPoint(65, 32);
    // From 1 to 4 the positions go clockwise round the corners, starting at the top left. The far
    // corners lie at the canvas size less the mask size: 150 - 20 = 130 and 75 - 10 = 65.
    QTest::newRow("left-top") << 1 << QPoint(0, 0);
    QTest::newRow("right-top") << 2 << QPoint(130, 0);
    QTest::newRow("right-bottom") << 3 << QPoint(130, 65);
    QTest::newRow("left-bottom") << 4 << QPoint(0, 65);
}

void TestPicturePrepare::maskPositions()
{
    QFETCH(int, position);
    QFETCH(QPoint, at);
    // A black mask with a white border of one pixel: the border is left out.
    QImage mask(20, 10, QImage::Format_RGB32);
    mask.fill(Qt::white);
    // The painter is a temporary that ends with this statement, so the drawing is complete before
    // the mask is used.
    QPainter(&mask).fillRect(1, 1, 18, 8, Qt::black);
    PictureSettings s = frame(0, 0, 400, 200);
    s.maskPos = position;
    // At 0 the mask covers the canvas fully, so its black arrives unmixed and can be compared
    // exactly.
    s.maskAlpha = 0;
    // The place is asked for on its own first, so a failure shows whether the position or the
    // drawing is at fault.
    QCOMPARE(MaskPlace(position, QSize(150, 75), mask.size()), at);
    const PreparedPicture result = PreparePicture(plain(400, 200), s, mask);
    QCOMPARE(result.picture.size(), QSize(150, 75));
    // (1, 1) and (18, 8) are the first and last black pixels of the mask. The corners (0, 0) and
    // (19, 9) belong to its white border and must show the base.
    QCOMPARE(result.picture.pixel(at + QPoint(1, 1)), qRgb(0, 0, 0));
    QCOMPARE(result.picture.pixel(at + QPoint(18, 8)), qRgb(0, 0, 0));
    QCOMPARE(result.picture.pixel(at), kBase);
    QCOMPARE(result.picture.pixel(at + QPoint(19, 9)), kBase);
    // Counting black over the whole canvas shows that all 18 x 8 = 144 pixels arrived and that
    // none landed anywhere else.
    int black = 0;
    for (int y = 0; y < 75; ++y)
        for (int x = 0; x < 150; ++x)
            black += result.picture.pixel(x, y) == qRgb(0, 0, 0);
    QCOMPARE(black, 18 * 8);
}

void TestPicturePrepare::maskAlpha()
{
    QImage mask(20, 10, QImage::Format_RGB32);
    mask.fill(qRgb(0, 0, 255));
    PictureSettings s = frame(0, 0, 400, 200);
    const PreparedPicture without = PreparePicture(plain(400, 200), s, QImage());
    s.maskAlpha = 255;
    // At 255 the mask leaves no trace, so the result equals a preparation without any mask.
    QCOMPARE(PreparePicture(plain(400, 200), s, mask).picture, without.picture);
    s.maskAlpha = 0;
    // The mask is centred at (65, 32) and is 20 x 10, so the pixel (70, 35) lies inside it and
    // clear of its outermost pixels.
    QCOMPARE(PreparePicture(plain(400, 200), s, mask).picture.pixel(70, 35), qRgb(0, 0, 255));
    // Between the two: (A x canvas + (255 - A) x mask) div 255 for every colour byte.
    s.maskAlpha = 100;
    const QRgb mixed = PreparePicture(plain(400, 200), s, mask).picture.pixel(70, 35);
    // Worked out with whole division: red 20000 / 255 = 78, green 3000 / 255 = 11, blue (4000 +
    // 39525) / 255 = 170. Rounding to the nearest would give other values, for example 12 for
    // green.
    QCOMPARE(mixed, qRgb(100 * 200 / 255, 100 * 30 / 255, (100 * 40 + 155 * 255) / 255));
}

void TestPicturePrepare::polygonFrame()
{
    PictureSettings s;
    s.frameKind = PictureSettings::Polygon;
    // The last point repeats the first, which is how a closed polygon is stored.
    s.polygon = {QPoint(100, 100), QPoint(300, 100), QPoint(300, 200), QPoint(100, 100)};
    s.setFrameFromPolygon();
    // A QRect made from two points counts both corners as inside, so 100 to 300 is 201 wide and
    // 100 to 200 is 101 high. The frame itself takes the difference, 200 x 100.
    QCOMPARE(QRect(QPoint(s.left, s.top), QPoint(s.right, s.bottom)), QRect(100, 100, 201, 101));
    // The final size equals that of the frame, so nothing is scaled and result pixel (x, y) is
    // base pixel (100 + x, 100 + y). The long side of the triangle then runs along y = x / 2, with
    // the inside above it.
    s.finalWidth = 200;
    s.finalHeight = 100;
    s.canvasColor = 0x00FF00; // green: red in the low byte
    const PreparedPicture result = PreparePicture(plain(400, 300), s, QImage());
    QCOMPARE(result.picture.size(), QSize(200, 100));
    const QRgb green = qRgb(0, 255, 0);
    QCOMPARE(result.picture.pixel(190, 10), kBase); // inside the triangle, near its right side
    QCOMPARE(result.picture.pixel(10, 90), green);  // below the diagonal: outside
    // In column 100 the long side passes at row 50, so row 20 is inside and row 80 outside.
    QCOMPARE(result.picture.pixel(100, 20), kBase);
    QCOMPARE(result.picture.pixel(100, 80), green);
}

void TestPicturePrepare::emptyPolygonIsCanvasOnly()
{
    PictureSettings s = frame(0, 0, 100, 50);
    // The kind is set but no point is given. The preparation must still succeed, with nothing of
    // the base showing.
    s.frameKind = PictureSettings::Polygon;
    s.canvasColor = 0x102030;
    const PreparedPicture result = PreparePicture(plain(100, 50), s, QImage());
    QVERIFY(result.ok());
    QImage expected(result.picture.size(), QImage::Format_RGB32);
    // The canvas colour keeps red in its low byte, so 0x102030 is red 0x30, green 0x20 and blue
    // 0x10. QRgb has them the other way round.
    expected.fill(qRgb(0x30, 0x20, 0x10));
    QCOMPARE(result.picture, expected);
}

void TestPicturePrepare::transparentBaseShowsTheCanvas()
{
    QImage base(100, 50, QImage::Format_ARGB32);
    // Every pixel is fully transparent, so only the canvas may show. With red in the low byte,
    // 0x0000FF is pure red.
    base.fill(Qt::transparent);
    PictureSettings s = frame(0, 0, 100, 50);
    s.canvasColor = 0x0000FF;
    const PreparedPicture result = PreparePicture(base, s, QImage());
    QCOMPARE(result.picture.pixel(50, 25), qRgb(255, 0, 0));
}

void TestPicturePrepare::formatXmlRoundTrip_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("rectangle") << int(PictureSettings::Rectangle);
    QTest::newRow("polygon") << int(PictureSettings::Polygon);
}

void TestPicturePrepare::formatXmlRoundTrip()
{
    QFETCH(int, kind);
    PictureSettings s = frame(10, 20, 410, 220);
    s.frameKind = kind;
    // The outermost points span 10 to 410 across and 20 to 220 down, the same frame as the
    // rectangle, so both rows can share the checks below.
    s.polygon = {QPoint(10, 20), QPoint(410, 30), QPoint(200, 220), QPoint(10, 20)};
    if (kind == PictureSettings::Polygon)
        s.setFrameFromPolygon();
    // These settings have different values from here on, so two attributes swapped in writing or
    // reading would be noticed. The 0 height also shows that a zero survives the trip.
    s.finalWidth = 300;
    s.finalHeight = 0;
    s.smart = false;
    s.border = 7;
    s.sharpen = 45;
    s.canvasColor = 0x123456;
    s.maskFile = QStringLiteral("files/2024/03_05/13_05/маска 1.png");
    s.maskPos = 3;
    s.maskAlpha = 77;
    s.jpegQuality = 91;
    const QString text = BuildFormatXML(s, QStringLiteral("Korvan Shop v6.0.0.6"));
    // "Hight" is the spelling used in the stored text. Writer and reader have to keep it, or
    // existing texts would no longer load.
    QVERIFY(text.contains(QStringLiteral("Hight=\"0\"")));
    QVERIFY(text.contains(QStringLiteral("Smart=\"False\"")));
    // The colour is stored as a decimal number: 0x123456 is written as 1193046.
    QVERIFY(text.contains(QStringLiteral("Color=\"") + QString::number(0x123456) + QLatin1Char('"')));
    QVERIFY(text.contains(QStringLiteral("ShopVersion=\"Korvan Shop v6.0.0.6\"")));
    // A rectangle is stored as two corner points, a polygon as all its points including the
    // closing one.
    QCOMPARE(text.count(QStringLiteral("<POINT")), kind == PictureSettings::Polygon ? 4 : 2);
    PictureSettings read;
    // The polygon is filled beforehand to show that loading a rectangle leaves an earlier polygon
    // alone, while loading a polygon replaces it.
    read.polygon = {QPoint(1, 1)};
    QVERIFY(LoadFormatXML(text, read));
    QCOMPARE(read.frameKind, kind);
    QCOMPARE(QRect(QPoint(read.left, read.top), QPoint(read.right, read.bottom)),
             QRect(QPoint(s.left, s.top), QPoint(s.right, s.bottom)));
    QCOMPARE(read.polygon, kind == PictureSettings::Polygon ? s.polygon : QList<QPoint>{QPoint(1, 1)});
    QCOMPARE(read.finalWidth, 300);
    QCOMPARE(read.finalHeight, 0);
    QCOMPARE(read.smart, false);
    QCOMPARE(read.border, 7);
    QCOMPARE(read.sharpen, 45);
    QCOMPARE(read.canvasColor, quint32(0x123456));
    QCOMPARE(read.maskFile, s.maskFile);
    QCOMPARE(read.maskPos, 3);
    QCOMPARE(read.maskAlpha, 77);
    QCOMPARE(read.jpegQuality, 91);
}

void TestPicturePrepare::brokenFormatKeepsEarlierValues_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("sharpen"); // what is read before the fault stays, what comes after it does not
    QTest::addColumn<int>("border");
    QTest::addColumn<int>("left");
    QTest::addColumn<bool>("complete");
    // A sound beginning shared by several rows. Since its frame can be read, left becomes 5 in all
    // of them even when a later element fails.
    const QString head = QStringLiteral("<DIRERADORA ShopVersion=\"x\"><FRAME Type=\"0\"><POINT X=\"5\" Y=\"6\"/>"
                                        "<POINT X=\"50\" Y=\"60\"/></FRAME><MASK File=\"\" Pos=\"1\" Alpha=\"9\"/>");
    // Nothing can be taken from text that is cut off, so all three values stay as the case set
    // them: 3, 4 and 1.
    QTest::newRow("not XML") << QStringLiteral("<DIRERADORA><FRAME") << 3 << 4 << 1 << false;
    QTest::newRow("another root") << QStringLiteral("<ROOT><FRAME Type=\"0\"/></ROOT>") << 3 << 4 << 1 << false;
    // Reading stops at the bad number. Sharpen stays 3, and the border of 8 that follows is not
    // taken although it is valid.
    QTest::newRow("sharpen not a number")
        << head + QStringLiteral("<SHARPEN Alpha=\"x\"/><CANVAS Color=\"0\" Border=\"8\"/></DIRERADORA>") << 3 << 4 << 5
        << false;
    // The strength of 12 comes before the gap and is kept. The load still counts as incomplete,
    // because the canvas is required.
    QTest::newRow("no canvas") << head + QStringLiteral("<SHARPEN Alpha=\"12\"/></DIRERADORA>") << 12 << 4 << 5
                               << false;
    // The fault is in the frame, which comes first, so even the sound strength of 12 behind it is
    // not read.
    QTest::newRow("frame without points")
        << QStringLiteral("<DIRERADORA><FRAME Type=\"0\"/><SHARPEN Alpha=\"12\"/></DIRERADORA>") << 3 << 4 << 1
        << false;
    // A value outside its range is no fault: 5000 becomes 1000, -3 becomes 0, and the load counts
    // as complete.
    QTest::newRow("values beyond their range are taken at the edge")
        << head + QStringLiteral("<SHARPEN Alpha=\"5000\"/><CANVAS Color=\"0\" Border=\"-3\"/>"
                                 "<JPEG Compress=\"1\" Width=\"10\" Hight=\"10\" Smart=\"True\"/></DIRERADORA>")
        << 1000 << 0 << 5 << true;
}

void TestPicturePrepare::brokenFormatKeepsEarlierValues()
{
    QFETCH(QString, text);
    QFETCH(int, sharpen);
    QFETCH(int, border);
    QFETCH(int, left);
    QFETCH(bool, complete);
    // These earlier values differ from what the texts carry, so the checks can tell a kept value
    // from one that was read.
    PictureSettings s = frame(1, 2, 3, 4);
    s.sharpen = 3;
    s.border = 4;
    // False means that the load stopped on the way, not that the settings are untouched. A caller
    // that needs all or nothing has to load into a copy.
    QCOMPARE(LoadFormatXML(text, s), complete);
    QCOMPARE(s.sharpen, sharpen);
    QCOMPARE(s.border, border);
    QCOMPARE(s.left, left);
}

void TestPicturePrepare::profileKeepsTheFrame()
{
    // A profile has no FRAME element, and its other elements come in a different order from those
    // of the format texts above. It must load all the same.
    const QString profile = QStringLiteral("<?xml version=\"1.0\"?><DIRERADORA ShopVersion=\"x\"><FILE KindKey=\"%1\"/>"
                                           "<JPEG Compress=\"70\" Width=\"640\" Hight=\"480\" Smart=\"True\"/>"
                                           "<CANVAS Color=\"255\" Border=\"2\"/><SHARPEN Alpha=\"30\"/>"
                                           "<MASK File=\"files/m.png\" Pos=\"2\" Alpha=\"50\"/></DIRERADORA>");
    PictureSettings s = frame(1, 2, 300, 400);
    s.kindKey = QStringLiteral("kBase");
    // The list names the kinds that may be taken over. kGoods is in it, so it replaces the kBase
    // set before.
    QVERIFY(
        ApplyProfileXML(profile.arg(QStringLiteral("kGoods")), s, {QStringLiteral("kBase"), QStringLiteral("kGoods")}));
    QCOMPARE(s.kindKey, QStringLiteral("kGoods"));
    QCOMPARE(QRect(QPoint(s.left, s.top), QPoint(s.right, s.bottom)), QRect(QPoint(1, 2), QPoint(300, 400)));
    QCOMPARE(s.finalWidth, 640);
    QCOMPARE(s.canvasColor, quint32(255));
    QCOMPARE(s.maskFile, QStringLiteral("files/m.png"));
    // A kind that is not in the list leaves the kind as it was.
    QVERIFY(ApplyProfileXML(profile.arg(QStringLiteral("kNoSuchKind")), s, {QStringLiteral("kBase")}));
    // The settings still hold kGoods from the first load. The list now has only kBase, yet the
    // call succeeds and the kind is neither cleared nor replaced by a listed one.
    QCOMPARE(s.kindKey, QStringLiteral("kGoods"));
}

// A preparation profile with more points than a polygon holds: its first points make the frame, and every
// setting after the frame is read as well.
void TestPicturePrepare::polygonBeyondItsPointsKeepsTheFirst()
{
    QList<QPoint> points;
    // All but two of the allowed points run along the top edge from x = 0 to just under 400.
    for (int i = 0; i < PictureSettings::MaxPolygonPoints - 2; ++i)
        points << QPoint(i * 400 / (PictureSettings::MaxPolygonPoints - 2), 0);
    // The first two of these fill the polygon to its limit and close round nearly the whole
    // picture. The last two are beyond the limit and must be dropped.
    points << QPoint(399, 299) << QPoint(0, 299) << QPoint(200, 150) << QPoint(10, 10);
    QString text = QStringLiteral("<DIRERADORA ShopVersion=\"x\"><FRAME Type=\"1\">");
    for (const QPoint &p : points)
        text += QStringLiteral("<POINT X=\"%1\" Y=\"%2\"/>").arg(p.x()).arg(p.y());
    text += QStringLiteral("</FRAME><MASK File=\"\" Pos=\"0\" Alpha=\"0\"/><SHARPEN Alpha=\"1\"/>"
                           "<CANVAS Color=\"65280\" Border=\"0\"/>"
                           "<JPEG Compress=\"70\" Width=\"400\" Hight=\"300\" Smart=\"False\"/></DIRERADORA>");
    PictureSettings s = frame(0, 0, 400, 300); // as a new load leaves it: the whole picture, no polygon
    QVERIFY(LoadFormatXML(text, s));
    QCOMPARE(s.frameKind, int(PictureSettings::Polygon));
    // Exactly the first points are kept, in their order. The polygon is neither refused nor
    // thinned out.
    QCOMPARE(s.polygon, points.mid(0, PictureSettings::MaxPolygonPoints));
    // 65280 is 0x00FF00. Reading it proves that the surplus points did not stop the load before
    // the canvas.
    QCOMPARE(s.canvasColor, quint32(0x00FF00));
    QCOMPARE(s.jpegQuality, 70);
    const PreparedPicture result = PreparePicture(plain(400, 300), s, QImage());
    QVERIFY(result.ok());
    // Without scaling this is the very place of the first surplus point. It lies well inside the
    // outline made by the kept points, so the base colour must show there and not the green
    // canvas.
    QCOMPARE(result.picture.pixel(200, 150), kBase);
}

void TestPicturePrepare::resamplerKeepsAConstantPicture_data()
{
    QTest::addColumn<QSize>("from");
    QTest::addColumn<QSize>("to");
    QTest::addColumn<int>("filter");
    for (int filter : {int(ResampleFilter::Box), int(ResampleFilter::Lanczos3)}) {
        const QString name = filter == int(ResampleFilter::Box) ? QStringLiteral("box ") : QStringLiteral("lanczos ");
        // 997 to 150 is not a whole ratio, so the weights differ from pixel to pixel and each set
        // has to add up correctly.
        QTest::newRow(qPrintable(name + QStringLiteral("reduce"))) << QSize(997, 601) << QSize(150, 91) << filter;
        QTest::newRow(qPrintable(name + QStringLiteral("enlarge"))) << QSize(13, 7) << QSize(200, 101) << filter;
        // The width shrinks while the height grows, so each direction must choose its own kernel
        // width.
        QTest::newRow(qPrintable(name + QStringLiteral("mixed"))) << QSize(300, 20) << QSize(31, 90) << filter;
        QTest::newRow(qPrintable(name + QStringLiteral("to one pixel"))) << QSize(50, 40) << QSize(1, 1) << filter;
        // With a single source pixel every position beyond it repeats the edge, so all the weight
        // falls on that one pixel.
        QTest::newRow(qPrintable(name + QStringLiteral("from one pixel"))) << QSize(1, 1) << QSize(9, 5) << filter;
    }
}

void TestPicturePrepare::resamplerKeepsAConstantPicture()
{
    QFETCH(QSize, from);
    QFETCH(QSize, to);
    QFETCH(int, filter);
    // Black and white show a sum that runs past either end of the range, and the third colour
    // shows channels that are mixed up.
    for (QRgb colour : {qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(17, 128, 250)}) {
        const QImage result = ResamplePicture(plain(from.width(), from.height(), colour), to.width(), to.height(),
                                              ResampleFilter(filter));
        QCOMPARE(result.size(), to);
        QImage expected(to, QImage::Format_RGB32);
        expected.fill(colour);
        // The comparison is exact. A set of weights that misses 1 by a little could change a
        // channel by one step and fail here.
        QCOMPARE(result, expected);
    }
}

void TestPicturePrepare::resamplerKeepsTheSameSize()
{
    const QImage picture = noisy(123, 77, 3);
    for (ResampleFilter filter : {ResampleFilter::Box, ResampleFilter::Lanczos3}) {
        // A picture that keeps its size must come back bit for bit, even through Lanczos, so no
        // rounding may touch it.
        QCOMPARE(ResamplePicture(picture, 123, 77, filter), picture);
        // Only one dimension changes: the other is left exactly as it was.
        const QImage wider = ResamplePicture(picture, 246, 77, ResampleFilter::Box);
        // Output column 200 has its centre at 200.5 / 2 = 100.25, inside source column 100. The
        // box filter takes that column alone, so the colours must be equal.
        for (int y = 0; y < 77; ++y)
            QCOMPARE(wider.pixel(200, y), picture.pixel(100, y));
    }
}

void TestPicturePrepare::resamplerAveragesWhenReducing()
{
    // Columns of black and white halve into grey with either filter.
    QImage stripes(400, 10, QImage::Format_RGB32);
    for (int x = 0; x < 400; ++x)
        for (int y = 0; y < 10; ++y)
            stripes.setPixel(x, y, x % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    for (ResampleFilter filter : {ResampleFilter::Box, ResampleFilter::Lanczos3}) {
        // Each output pixel covers four columns, two black and two white, whose mean is 127.5.
        // Merely picking one column would give 0 or 255.
        const QImage grey = ResamplePicture(stripes, 100, 10, filter);
        // The three outermost columns on each side are left out. There the repeated edge pixel
        // upsets the balance of black and white within the reach of the wider filter.
        for (int x = 3; x < 97; ++x)
            QVERIFY2(qAbs(qRed(grey.pixel(x, 5)) - 128) <= 2, qPrintable(QString::number(qRed(grey.pixel(x, 5)))));
    }
}

void TestPicturePrepare::resamplerFollowsTheFilter_data()
{
    QTest::addColumn<QSize>("from");
    QTest::addColumn<QSize>("to");
    // Neither size divides evenly, so the kernel falls at a different offset on nearly every
    // pixel.
    QTest::newRow("small, reduced") << QSize(97, 61) << QSize(31, 17);
    QTest::newRow("small, enlarged") << QSize(23, 11) << QSize(70, 50);
    // Large enough for the work to be shared out in bands of rows.
    QTest::newRow("large, reduced") << QSize(2000, 1500) << QSize(300, 200);
}

void TestPicturePrepare::resamplerFollowsTheFilter()
{
    QFETCH(QSize, from);
    QFETCH(QSize, to);
    const QImage picture = noisy(from.width(), from.height(), 11);
    const QImage result = ResamplePicture(picture, to.width(), to.height(), ResampleFilter::Lanczos3);
    const QImage expected = referenceLanczos(picture, to);
    // Keeps the largest difference of any single channel. An average would hide a fault limited to
    // one row, such as a seam between bands.
    int worst = 0;
    for (int y = 0; y < to.height(); ++y)
        for (int x = 0; x < to.width(); ++x)
            for (int shift : {0, 8, 16})
                worst = std::max(worst, qAbs(int((result.pixel(x, y) >> shift) & 0xFF) -
                                             int((expected.pixel(x, y) >> shift) & 0xFF)));
    // Up to 2 steps of 255 are allowed for rounding in the two passes. A wrong centre or kernel
    // width would differ far more on noise.
    QVERIFY2(worst <= 2, qPrintable(QString::number(worst)));
}

void TestPicturePrepare::jpegQuality()
{
    // Noise compresses badly, so the quality setting has a clear effect on the number of bytes.
    const QImage picture = noisy(64, 48, 5);
    QByteArray low, high;
    QVERIFY(JpegWriter::encode(picture, 10, &low));
    QVERIFY(JpegWriter::encode(picture, 95, &high));
    QVERIFY(low.size() < high.size());
    // The buffer reads straight from "high" without a copy, so the array must stay alive and
    // unchanged while the reader works.
    QBuffer buffer(&high);
    QImageReader reader(&buffer, "jpeg");
    const QImage back = reader.read();
    // JPEG loses detail, so only the size is compared, not the pixels.
    QCOMPARE(back.size(), picture.size());
    QByteArray none;
    QString error;
    // An empty picture cannot be encoded. The call returns false and fills the error text instead
    // of giving empty data as a success.
    QVERIFY(!JpegWriter::encode(QImage(), 80, &none, &error));
    QVERIFY(!error.isEmpty());
}

void TestPicturePrepare::polygonMarking()
{
    PolygonMarking m;
    // While nothing is being marked the pointer stays normal. The second argument is the reach
    // within which a click counts as being on the first point.
    QCOMPARE(m.pointer(QPoint(5, 5), 10), PolygonMarking::Normal);
    QCOMPARE(m.click(QPoint(100, 100), 10), PolygonMarking::Started);
    QCOMPARE(m.pointer(QPoint(300, 300), 10), PolygonMarking::Cross);
    QCOMPARE(m.click(QPoint(200, 100), 10), PolygonMarking::Added);
    // Two points: a click near the first adds a point rather than closing.
    QVERIFY(!m.closeable(QPoint(105, 95), 10));
    QCOMPARE(m.click(QPoint(105, 95), 10), PolygonMarking::Added);
    // Three places are taken and 997 are free, which makes room for 1000 points in all.
    QCOMPARE(m.freePoints(), 997);
    // Less than 10 both across and down: the hand, and a click closes with a copy of the first point.
    QCOMPARE(m.pointer(QPoint(109, 91), 10), PolygonMarking::Hand);
    // The distance across is exactly 10, which is no longer less than the reach, so this click
    // would add a point.
    QCOMPARE(m.pointer(QPoint(110, 91), 10), PolygonMarking::Cross);
    QCOMPARE(m.click(QPoint(108, 108), 10), PolygonMarking::Closed);
    // The closing point is a copy of the first one, (100, 100), and not the place clicked, (108,
    // 108).
    QCOMPARE(m.points(), (QList<QPoint>{QPoint(100, 100), QPoint(200, 100), QPoint(105, 95), QPoint(100, 100)}));
    QVERIFY(!m.marking());
    // Automatic points: a move of more than the step from the last point adds one.
    QCOMPARE(m.click(QPoint(0, 0), 10), PolygonMarking::Started);
    // From (0, 0) this is exactly 10 across and 10 down. Neither is more than the step, so no
    // point is added.
    QVERIFY(!m.move(QPoint(10, 10), 10, 10));
    QVERIFY(m.move(QPoint(11, 0), 10, 10));
    // The distance is measured from the point just added at (11, 0), not from the start.
    QVERIFY(m.move(QPoint(11, 30), 10, 10));
    // Three points: the starting click and two moves. The polygon closed before has been dropped
    // by the new start.
    QCOMPARE(m.points().size(), 3);
}

void TestPicturePrepare::polygonHoldsAtMostItsPoints()
{
    PolygonMarking m;
    m.click(QPoint(0, 0), 1);
    // Every click is at least 3 pixels across from the first point and the reach is 1, so none of
    // them closes the polygon by accident.
    for (int i = 1; i < 2000; ++i)
        m.click(QPoint(i * 3, (i % 2) * 50 + 20), 1);
    // The last place is kept for the closing copy.
    QCOMPARE(m.points().size(), PolygonMarking::MaxPoints - 1);
    // With the last place held back, a further point is refused. The click after it shows that a
    // full polygon can still be closed.
    QCOMPARE(m.click(QPoint(5000, 5000), 1), PolygonMarking::Refused);
    QCOMPARE(m.click(QPoint(0, 0), 1), PolygonMarking::Closed);
    QCOMPARE(m.points().size(), PolygonMarking::MaxPoints);
    QCOMPARE(m.freePoints(), 0);
    // Points set from outside are cut to the limit too, so a long stored polygon cannot exceed it.
    m.setPoints(QList<QPoint>(3000, QPoint(1, 1)));
    QCOMPARE(m.points().size(), PolygonMarking::MaxPoints);
}

void TestPicturePrepare::viewKeepsFramesInPicturePixels()
{
    PictureFrameView view;
    view.resize(200, 100);
    view.show();
    view.setPicture(plain(800, 400));
    // 800 x 400 in 200 x 100: four picture pixels to a view pixel.
    QCOMPARE(view.viewScale(), 4.0);
    // A new picture starts with a frame round the whole of it. The QRect only carries the two
    // corners, the second being the picture's width and height.
    QCOMPARE(view.frameRect(), QRect(QPoint(0, 0), QPoint(800, 400)));
    int finished = 0;
    connect(&view, &PictureFrameView::frameFinished, this, [&]() { ++finished; });
    // The drag goes from the bottom right to the top left, so the corners have to be put in order.
    // At four picture pixels to one, (25, 10) becomes (100, 40) and (150, 80) becomes (600, 320).
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(150, 80));
    QTest::mouseMove(&view, QPoint(100, 60));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(25, 10));
    // The signal comes once for the whole drag, not for every move.
    QCOMPARE(finished, 1);
    QCOMPARE(view.frameFields(), QRect(QPoint(100, 40), QPoint(600, 320)));
    // A new fit of the view leaves the frame where it is on the picture.
    view.resize(400, 200);
    // The new fit may come a little after the resize, so the event loop gets time to carry it out
    // before the scale is read.
    QTest::qWait(300);
    QCOMPARE(view.viewScale(), 2.0);
    QCOMPARE(view.frameFields(), QRect(QPoint(100, 40), QPoint(600, 320)));
    // A polygon: its bounding rectangle makes the frame fields.
    view.setFrameKind(PictureSettings::Polygon);
    // The view now shows two picture pixels to one, so these clicks mark (100, 100), (300, 100)
    // and (300, 300).
    for (const QPoint &p : {QPoint(50, 50), QPoint(150, 50), QPoint(150, 150)})
        QTest::mouseClick(&view, Qt::LeftButton, {}, p);
    // Three view pixels from the first point in each direction is near enough to close the polygon
    // instead of adding a fourth corner.
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(53, 47));
    // One signal for the rectangle and one for the closed polygon. The clicks that only added
    // points sent none.
    QCOMPARE(finished, 2);
    QCOMPARE(view.polygon().points().size(), 4);
    QCOMPARE(view.frameFields(), QRect(QPoint(100, 100), QPoint(300, 300)));
}

// A polygon being marked ends only by closing it: a look at the rectangle on the way leaves it open.
void TestPicturePrepare::polygonBeingMarkedOutlivesAKindChange()
{
    PictureFrameView view;
    view.resize(200, 100);
    view.show();
    view.setPicture(plain(800, 400));
    int finished = 0;
    connect(&view, &PictureFrameView::frameFinished, this, [&]() { ++finished; });
    view.setFrameKind(PictureSettings::Polygon);
    for (const QPoint &p : {QPoint(50, 50), QPoint(150, 50)})
        QTest::mouseClick(&view, Qt::LeftButton, {}, p);
    // Changes the kind in the middle of marking and back again. The two points marked so far must
    // be kept and no finished frame may be reported.
    view.setFrameKind(PictureSettings::Rectangle);
    view.setFrameKind(PictureSettings::Polygon);
    QVERIFY(view.polygon().marking());
    QCOMPARE(finished, 0);
    // Gives the third corner, which closing requires. With only two points the next click would
    // have added another one.
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(150, 90));
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(53, 47));
    // Closing reports the frame once, so the marking went on as the same polygon after the changes
    // of kind.
    QCOMPARE(finished, 1);
    QVERIFY(!view.polygon().marking());
    QCOMPARE(view.polygon().points().size(), 4);
    // The first and the last point are equal, which shows that the polygon really was closed and
    // not just abandoned.
    QCOMPARE(view.polygon().points().first(), view.polygon().points().last());
}

// Supplies main() with an application object, which the cases that show a PictureFrameView need.
// The moc file is included below because the test class with its Q_OBJECT is declared in a source
// file and not in a header.
QTEST_MAIN(TestPicturePrepare)
#include "tst_pictureprepare.moc"
