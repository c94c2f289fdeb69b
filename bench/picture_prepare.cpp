// A 24-megapixel photograph (made up: gradients, shapes and noise) prepared to 1200 x 1200 with smart fit,
// sharpening, a mask and JPEG quality 85, against Qt's own smooth scaling of the same picture to the same
// size plus Qt's JPEG writing at the same quality; then the preparation's main steps one by one. The last
// line is the ratio of the two totals.

#include "content/picture/JpegWriter.h"
#include "content/picture/PicturePrepare.h"
#include "content/picture/PictureResampler.h"
#include "content/bitmap/TGraphicsManager.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// The seed is fixed, so each start of the program works on the same pixels and the times and JPEG
// sizes can be compared between builds.
QImage photograph(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    quint32 state = 2024;
    for (int y = 0; y < height; ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // Unsigned arithmetic wraps at 32 bits, which this generator depends on. The noise is
            // taken from the top four bits, because the low bits of such a generator repeat after
            // short periods; the result lies between -8 and 7.
            state = state * 1664525u + 1013904223u;
            const int noise = int(state >> 28) - 8;
            // The clamp matters at the edges: at x = 0 a noise of -8 would otherwise give a
            // negative red.
            row[x] = qRgb(std::clamp(x * 255 / width + noise, 0, 255), std::clamp(y * 255 / height + noise, 0, 255),
                          std::clamp(128 + noise * 2, 0, 255));
        }
    }
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // 7 and 13 share no factor with 40, so the 40 ellipses use each column and each row position
    // once. At 6000 x 4000 the ellipse for i = 1 is centred on (1050, 1300). Their black outlines
    // give the scaling and sharpening hard edges to work on.
    for (int i = 0; i < 40; ++i) {
        p.setBrush(QColor::fromHsv((i * 37) % 360, 200, 220));
        p.setPen(QPen(Qt::black, 8));
        p.drawEllipse(QPointF(width * ((i * 7) % 40) / 40.0, height * ((i * 13) % 40) / 40.0), width / 20.0,
                      height / 25.0);
    }
    return image;
}

QImage mask()
{
    QImage image(360, 120, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(QColor(20, 20, 160));
    p.setFont(QFont(QStringLiteral("DejaVu Sans"), 40, QFont::Bold));
    p.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("Korvan"));
    return image;
}

// The minimum is used because other activity on the machine can only lengthen a run. The work is
// repeated in full each time, so variables it captures hold the last run's results, not those of
// the fastest.
double best(int runs, const std::function<void()> &work)
{
    double fastest = 1e300;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        fastest = std::min(fastest, double(timer.nsecsElapsed()) / 1e6);
    }
    return fastest;
}

} // namespace

int main(int argc, char *argv[])
{
    // A platform already chosen in the environment is kept; otherwise no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QImage base = photograph(6000, 4000);
    const QImage logo = mask();
    PictureSettings s;
    s.right = base.width();
    s.bottom = base.height();
    s.finalWidth = 1200;
    s.finalHeight = 1200;
    s.smart = true;
    s.sharpen = 20;
    s.maskPos = 3;
    s.maskAlpha = 60;
    s.jpegQuality = 85;

    qint64 ourBytes = 0;
    QSize ourSize;
    // Preparing and encoding are timed together, to match the Qt side, which also scales and
    // writes.
    const double ours = best(5, [&]() {
        const PreparedPicture result = PreparePicture(base, s, logo);
        QByteArray jpeg;
        JpegWriter::encode(result.picture, s.jpegQuality, &jpeg);
        ourBytes = jpeg.size();
        ourSize = result.picture.size();
    });
    qint64 qtBytes = 0;
    QSize qtSize;
    // Keeping the proportions, 6000 x 4000 fits the square at one fifth, as 1200 x 800. Writing to
    // a memory buffer keeps the disk out of the comparison.
    const double qt = best(5, [&]() {
        const QImage scaled = base.scaled(1200, 1200, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpg");
        writer.setQuality(85);
        writer.write(scaled);
        qtBytes = buffer.size();
        qtSize = scaled.size();
    });
    std::printf("picture: %d x %d (%.1f megapixels)\n", base.width(), base.height(),
                base.width() * double(base.height()) / 1e6);
    std::printf("prepared (Lanczos-3, sharpen, mask, JPEG 85): %.1f ms, %d x %d, %lld bytes\n", ours, ourSize.width(),
                ourSize.height(), static_cast<long long>(ourBytes));
    std::printf("Qt smooth scaling + JPEG 85: %.1f ms, %d x %d, %lld bytes\n", qt, qtSize.width(), qtSize.height(),
                static_cast<long long>(qtBytes));
    // Where the time goes: the steps one by one on the same picture.
    QImage resampled;
    const double resample = best(5, [&]() { resampled = ResamplePicture(base, 1200, 800, ResampleFilter::Lanczos3); });
    QImage sharpened = resampled.copy();
    const double sharpen = best(5, [&]() {
        // Sharpening works in place, so each run needs a fresh copy; without it the later runs
        // would sharpen an already sharpened picture. The copy's cost is part of the time.
        sharpened = resampled.copy();
        TGraphicsManager effects;
        effects.Sharpen(sharpened, sharpened, 1, 10, 2.0, false, ChannelMask(true, true, true, false));
    });
    // Encodes what the last sharpening run left. The mask has no timing of its own, so the three
    // steps need not add up to the total.
    const double jpeg = best(5, [&]() {
        QByteArray bytes;
        JpegWriter::encode(sharpened, 85, &bytes);
    });
    std::printf("  of which Lanczos-3 to 1200 x 800: %.1f ms, sharpening in place: %.1f ms, JPEG: %.1f ms\n", resample,
                sharpen, jpeg);
    // Above 1 the preparation is slower than Qt's route: 150 ms against 100 ms would print 1.50.
    std::printf("ratio: %.2f\n", ours / qt);
    return 0;
}
