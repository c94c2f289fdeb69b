// A 24-megapixel picture through the effects engine, each figure against a plain copy (memcpy) of the same
// pixels. Blur is also timed at other radii: with a separate destination its cost does not grow with the
// radius. The last line is the worst of Blur and Sharpen, which must stay within 10 plain copies. An
// argument runs only the figures whose names contain it.

#include "content/bitmap/TGraphicsManager.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QList>
#include <QString>

#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace {

constexpr double Pi = 3.14159265358979323846;
const TChannelMask Colours = ChannelMask(true, true, true, false);

// Smooth gradients with noise on top, so that sharpening finds pixels to push.
QImage samplePicture(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    quint32 state = 12345;
    for (int y = 0; y < height; ++y) {
        quint8 *row = image.scanLine(y);
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            const int noise = int(state >> 27) - 16;
            row[x * 4 + 0] = quint8(std::clamp(x * 255 / width + noise, 0, 255));
            row[x * 4 + 1] = quint8(std::clamp(y * 255 / height + noise, 0, 255));
            row[x * 4 + 2] = quint8(std::clamp((x + y) * 255 / (width + height) + noise, 0, 255));
            row[x * 4 + 3] = quint8(state >> 24);
        }
    }
    return image;
}

// Best of a few runs, in milliseconds.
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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int width = 6000, height = 4000;
    const QImage original = samplePicture(width, height);
    const size_t bytes = size_t(original.sizeInBytes());
    std::vector<quint8> copy(bytes);

    const int runs = 7;
    const double plain = best(runs, [&] { std::memcpy(copy.data(), original.constBits(), bytes); });
    std::printf("picture %d x %d (%.0f MB); plain copy %.1f ms\n", width, height, bytes / 1e6, plain);

    TGraphicsManager g;
    QImage source = original, dest, work;
    bool ok = true;
    auto fresh = [&] { ok &= work.bits() != nullptr; };
    auto inPlace = [&](const std::function<void()> &effect) {
        // Each run starts from the original pixels; the copy is not counted.
        return best(runs,
                    [&] {
                        work = original.copy();
                        fresh();
                        effect();
                    }) -
               best(runs, [&] {
                   work = original.copy();
                   fresh();
               });
    };
    struct Figure
    {
        QString name;
        bool counted; // among the worst of Blur and Sharpen
        std::function<double()> time;
    };
    const QList<Figure> figures = {
        {"Blur radius 1", false, [&] { return best(runs, [&] { ok &= g.Blur(source, dest, 1, Colours); }); }},
        {"Blur radius 3", true, [&] { return best(runs, [&] { ok &= g.Blur(source, dest, 3, Colours); }); }},
        {"Blur radius 12", false, [&] { return best(runs, [&] { ok &= g.Blur(source, dest, 12, Colours); }); }},
        {"Blur radius 40", false, [&] { return best(runs, [&] { ok &= g.Blur(source, dest, 40, Colours); }); }},
        {"Blur radius 3 in place", false, [&] { return inPlace([&] { ok &= g.Blur(work, work, 3, Colours); }); }},
        {"Sharpen radius 3", true,
         [&] { return best(runs, [&] { ok &= g.Sharpen(source, dest, 3, 10, 50, false, Colours); }); }},
        {"Sharpen radius 3 in place", false,
         [&] { return inPlace([&] { ok &= g.Sharpen(work, work, 3, 10, 50, false, Colours); }); }},
        {"Despeckle 2, 2, threshold 20", false,
         [&] { return best(runs, [&] { ok &= g.Despeckle(source, dest, 2, 2, 20, Colours); }); }},
        {"Rotate pi/6", false, [&] { return best(runs, [&] { ok &= g.Rotate(source, dest, nullptr, Pi / 6); }); }},
        {"OverlayBitmap with alpha", false,
         [&] {
             dest = original.copy();
             return best(runs, [&] { ok &= g.OverlayBitmap(source, dest, 0, 0, true); });
         }},
        {"Pixelization block 8", false, [&] { return inPlace([&] { ok &= g.Pixelization(work, 8, Colours); }); }},
    };
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    double worst = 0;
    for (const Figure &figure : figures) {
        if (!figure.name.contains(only))
            continue;
        const double ms = figure.time();
        std::printf("%-28s %8.1f ms  %5.2f x a plain copy\n", qPrintable(figure.name), ms, ms / plain);
        if (figure.counted)
            worst = std::max(worst, ms / plain);
    }
    if (!ok) {
        std::fprintf(stderr, "bitmap_effects: an operation failed\n");
        return 1;
    }
    if (worst == 0)
        return 0;
    std::printf("worst of Blur and Sharpen: %.2f x a plain copy (limit 10)\n", worst);
    return worst <= 10 ? 0 : 1;
}
