// zan_plotbench: plots and background pictures on a large network.
//
//   zan_plotbench [--nodes N] [--links N] [--runs N] [--picture SIDE] [--keep DIR]
//
// Builds a generated network (by default 1,000,000 nodes and 1,500,000 links) and times:
//   pdf    the whole network on one 300-dpi A3 page (page set-up scaled so that it fits), written
//          as a PDF file, as --plot OUT.pdf --page A3 does
//   svg    the clipboard or vector-file picture of the whole sketch pad at 96 dpi, as SVG
//   pan    screen repaints of a 1920 x 1080 window at 1:1 and at 1:4, panned by a tenth of the
//          window each time, without and with a SIDE x SIDE JPEG (default 8000) under the network:
//          the picture is decoded once and scaled once per zoom, so a pan costs the same with it
// Each figure is the median of the runs. --keep writes the PDF and SVG into DIR.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPageSize>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "NetworkGenerator.h"
#include "display/Widths.h"
#include "geometry/Viewport.h"
#include "model/Network.h"
#include "render/BackgroundPictures.h"
#include "render/BitmapStore.h"
#include "render/PlotPage.h"
#include "render/Renderer.h"

using namespace zan;
using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::time_point since) {
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    bench::TGeneratorOptions options;
    int runs = 3;
    int side = 8000;
    QString keep;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--nodes") == 0)
            options.nodes = std::atoll(argv[i + 1]);
        else if (std::strcmp(argv[i], "--links") == 0)
            options.links = std::atoll(argv[i + 1]);
        else if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--picture") == 0)
            side = std::max(16, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--keep") == 0)
            keep = QString::fromLocal8Bit(argv[i + 1]);
    }
    auto net = std::make_unique<TNetwork>();
    TWindowSettings window;
    bench::BuildNetwork(bench::GenerateNetwork(options), *net, window);
    window.XScroll = 10 - window.XMin;
    window.YScroll = 10 - window.YMin;
    TBitmapStore bitmaps;
    ComputeWorstSizes(*net, window, bitmaps);
    std::printf("network: %lld nodes, %lld links, extents %d..%d x %d..%d\n", static_cast<long long>(options.nodes),
                static_cast<long long>(options.links), window.XMin, window.XMax, window.YMin, window.YMax);

    // The whole sketch pad on an A3 sheet inside half-inch margins.
    QSizeF a3;
    PaperSizeNamed("A3", a3);
    TDisplaySettings& d = window.Display;
    d.ClipLeft = d.ClipTop = d.ImageLeft = d.ImageDown = 0.5;
    d.ClipRight = a3.width() - 0.5;
    d.ClipBottom = a3.height() - 0.5;
    d.plotterscale = std::max((window.XMax - window.XMin + 20.0) / (d.ClipRight - d.ClipLeft),
                              (window.YMax - window.YMin + 20.0) / (d.ClipBottom - d.ClipTop));
    const QString dir = keep.isEmpty() ? QDir::tempPath() : keep;
    const QString pdf = dir + QStringLiteral("/zan_plotbench.pdf");
    std::vector<double> pdfTimes;
    for (int r = 0; r < runs; ++r) {
        TNetworkRenderer renderer(*net, window, bitmaps);
        const auto start = Clock::now();
        const std::string failure = PlotPageToPdf(renderer, *net, window, pdf, a3, 300);
        pdfTimes.push_back(Ms(start));
        if (!failure.empty()) {
            std::fprintf(stderr, "%s\n", failure.c_str());
            return 1;
        }
    }
    std::printf("pdf    %8.1f ms  (A3 at 300 dpi, %lld bytes)\n", Median(pdfTimes),
                static_cast<long long>(QFile(pdf).size()));

    std::vector<double> svgTimes;
    QByteArray svg;
    const std::optional<TClipPlot> plot = ClipPlotGeometry(window, false, 96);
    for (int r = 0; plot && r < runs; ++r) {
        TNetworkRenderer renderer(*net, window, bitmaps);
        const auto start = Clock::now();
        svg = ClipPlotSvg(renderer, *net, window, *plot, QStringLiteral("bench"));
        svgTimes.push_back(Ms(start));
    }
    if (plot)
        std::printf("svg    %8.1f ms  (%d x %d pixels, %lld bytes)\n", Median(svgTimes), plot->pixels.width(),
                    plot->pixels.height(), static_cast<long long>(svg.size()));
    if (!keep.isEmpty()) {
        QFile out(keep + QStringLiteral("/zan_plotbench.svg"));
        if (out.open(QIODevice::WriteOnly))
            out.write(svg);
    } else {
        QFile::remove(pdf);
    }

    // A photograph-like picture over the network's middle, at one plane unit a pixel.
    QImage photo(side, side, QImage::Format_RGB32);
    for (int y = 0; y < side; ++y) {
        auto* line = reinterpret_cast<QRgb*>(photo.scanLine(y));
        for (int x = 0; x < side; ++x)
            line[x] = qRgb((x * 7 + y) & 0xFF, (y * 5 + x / 3) & 0xFF, ((x ^ y) * 3) & 0xFF);
    }
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        photo.save(&buffer, "JPG", 85);
    }
    photo = QImage();
    const auto decodeStart = Clock::now();
    std::unique_ptr<TPicture> picture = TPicture::Decode(jpeg, TPictureFamily::jpeg);
    const double decodeMs = Ms(decodeStart);
    if (!picture) {
        std::fprintf(stderr, "the picture did not decode\n");
        return 1;
    }
    std::printf("decode %8.1f ms  (%d x %d JPEG, %lld bytes)\n", decodeMs, side, side,
                static_cast<long long>(jpeg.size()));
    TBackgroundPictures pictures;
    pictures.Set({TPictureFamily::jpeg, 1}, std::move(picture));
    const double midX = (window.XMin + window.XMax) / 2.0, midY = (window.YMin + window.YMax) / 2.0;
    window.Backgrounds.BackgroundName[1] = "photo.jpg";
    window.Backgrounds.BackLeft[1] = midX - side / 2.0;
    window.Backgrounds.BackTop[1] = midY - side / 2.0;

    const QSize size(1920, 1080);
    window.ClientWidth = size.width();
    window.ClientHeight = size.height();
    QImage image(size, QImage::Format_RGB32);
    for (const auto& [name, zoom] : {std::pair{"1:1", 13}, std::pair{"1:4", 9}}) {
        for (const bool withPicture : {false, true}) {
            ResetZoomCheck(window, zoom);
            TNetworkRenderer renderer(*net, window, bitmaps);
            renderer.SetBackgrounds(withPicture ? &pictures : nullptr);
            const double f = window.ViewportFactor();
            // Start with the picture's top-left quarter in view and pan right and down.
            const int startH = static_cast<int>((window.Backgrounds.BackLeft[1] + window.XScroll) * f);
            const int startV = static_cast<int>((window.Backgrounds.BackTop[1] + window.YScroll) * f);
            std::vector<double> times;
            double first = 0;
            for (int r = 0; r <= std::max(runs, 5); ++r) {
                SetScrollPositions(window, startH + r * size.width() / 10, startV + r * size.height() / 10);
                image.fill(Qt::white);
                QPainter painter(&image);
                const auto start = Clock::now();
                renderer.Paint(painter, QRect(QPoint(0, 0), size));
                (r == 0 ? first : times.emplace_back()) = Ms(start);
            }
            std::printf("pan %s %s %8.2f ms  (first repaint %.2f ms)\n", name,
                        withPicture ? "with picture   " : "without picture", Median(times), first);
        }
    }
    return 0;
}
