// Plots by the page set-up: where a printed page puts the network and its title, the size and
// content of clipboard and vector-file pictures, and what PDF and SVG readers make of the files.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include "core/model/NetworkFixture.h"
#include "display/Labels.h"
#include "display/Widths.h"
#include "files/NetworkFile.h"
#include "geometry/Viewport.h"
#include "render/BackgroundPictures.h"
#include "render/BitmapStore.h"
#include "render/LabelPainter.h"
#include "render/PlotPage.h"
#include "render/Renderer.h"
#include "render/SampleAnnotations.h"

namespace zan {
namespace {

const QRgb kWhite = qRgb(255, 255, 255);

// Runs a program; its standard output, or nothing when it cannot run or fails.
std::optional<QByteArray> RunTool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return std::nullopt;
    return p.readAllStandardOutput();
}

// The share of pixels whose channels differ by more than a quarter of their range.
double Differing(const QImage& a, const QImage& b) {
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    if (x.size() != y.size())
        return 1;
    long n = 0;
    for (int r = 0; r < x.height(); ++r)
        for (int c = 0; c < x.width(); ++c) {
            const QRgb p = x.pixel(c, r), q = y.pixel(c, r);
            n += std::abs(qRed(p) - qRed(q)) > 64 || std::abs(qGreen(p) - qGreen(q)) > 64 ||
                         std::abs(qBlue(p) - qBlue(q)) > 64
                     ? 1
                     : 0;
        }
    return static_cast<double>(n) / (static_cast<double>(x.width()) * x.height());
}

class PlotPageTest : public testing::NetworkFixture {
protected:
    void SetUp() override {
        window.XMin = window.YMin = 0;
        window.XMax = 1000;
        window.YMax = 500;
        window.XScroll = window.YScroll = 10;
        window.Display.plotterscale = 96;
    }
    // A letter page at 96 dots per inch, drawn like a printer page without printing offsets.
    QImage Page() {
        QImage image(816, 1056, QImage::Format_RGB32);
        image.fill(kWhite);
        QPainter painter(&image);
        TNetworkRenderer renderer(net, window, bitmaps);
        TPageDevice page;
        page.dpiX = page.dpiY = 96;
        page.width = 816;
        page.height = 1056;
        EXPECT_TRUE(PlotPage(painter, renderer, net, window, page));
        return image;
    }
    static bool Inked(const QImage& image, int x, int y) {
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if (image.pixel(x + dx, y + dy) != kWhite)
                    return true;
        return false;
    }
    TBitmapStore bitmaps;
};

TEST_F(PlotPageTest, TheSketchPadCornerPrintsAtTheImageShift) {
    // The corner (XMin - 10, YMin - 10) at 0.5 inch; 96 units further right one inch further.
    Node(86, 100);
    Node(182, 100);
    const QImage page = Page();
    EXPECT_TRUE(Inked(page, 48 + 96, 48 + 110));
    EXPECT_TRUE(Inked(page, 48 + 192, 48 + 110));
    EXPECT_FALSE(Inked(page, 48 + 144, 48 + 110));
    // Shifting the image moves the network on the sheet.
    window.Display.ImageLeft = 1.5;
    EXPECT_TRUE(Inked(Page(), 144 + 96, 48 + 110));
}

TEST_F(PlotPageTest, TheTitleTakesItsSpaceAboveTheNetwork) {
    Node(600, 10);  // 0.5 + 20/96 inch from the top: in the title's space
    Node(600, 100); // 0.5 + 110/96 = 1.646 inch: below the title space (1.1663 inch)
    window.Display.plotlabel = "Network 2026";
    window.Labels.LogFontArray[11].Height = -32;
    const QImage page = Page();
    EXPECT_FALSE(Inked(page, 48 + 610, 48 + 20));
    EXPECT_TRUE(Inked(page, 48 + 610, 48 + 110));
    // The title's text is in the strip above.
    int inked = 0;
    for (int y = 48; y < 48 + 32; ++y)
        for (int x = 48; x < 300; ++x)
            inked += page.pixel(x, y) != kWhite ? 1 : 0;
    EXPECT_GT(inked, 100);
}

TEST_F(PlotPageTest, ClipboardPictureSizes) {
    std::optional<TClipPlot> plot = ClipPlotGeometry(window, false, 96);
    ASSERT_TRUE(plot);
    EXPECT_EQ(plot->pixels, QSize(1020, 520));
    window.Display.plotterscale = 192;
    plot = ClipPlotGeometry(window, false, 96);
    ASSERT_TRUE(plot);
    EXPECT_EQ(plot->pixels, QSize(510, 260));
    // Nothing to picture: inverted extents (an emptied network), a title taller than the page.
    window.XMax = -20;
    EXPECT_FALSE(ClipPlotGeometry(window, false, 96));
    window.XMax = 1000;
    window.Display.plotlabel = "T";
    window.Labels.LogFontArray[11].Height = -5000;
    EXPECT_FALSE(ClipPlotGeometry(window, true, 96));
}

TEST_F(PlotPageTest, ClipboardPictureWithMarginsShowsThePrintedPart) {
    for (int x = 0; x <= 1000; x += 97)
        for (int y = 0; y <= 500; y += 83)
            Node(x, y);
    window.Display.ImageLeft = 0.2;
    window.Display.ImageDown = 0.3;
    window.Display.ClipRight = 5;
    window.Display.ClipBottom = 4;
    const QImage page = Page();
    const std::optional<TClipPlot> plot = ClipPlotGeometry(window, true, 96);
    ASSERT_TRUE(plot);
    EXPECT_EQ(plot->pixels, QSize(432, 336));
    TNetworkRenderer renderer(net, window, bitmaps);
    const QImage picture = ClipPlotImage(renderer, net, window, *plot);
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(Differing(picture, page.copy(48, 48, 432, 336)), 0.0);
}

// ---------------------------------------------------------------------------------------------
// Files for other programs: the sample network with its annotations.

class SamplePlotTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(OpenNetworkFile(std::string(ZAN_EXAMPLES) + "/sample.dta", net, window).code, kFileOK);
        SetSampleAnnotations(window);
        ASSERT_TRUE(pictures.Load({TPictureFamily::jpeg, 1}, std::string(ZAN_EXAMPLES) + "/sample-map.jpg"));
        ComputeWorstSizes(net, window, bitmaps);
        ComputeLabelExtents(net, window);
        renderer.SetLabelPainter(&labels);
        renderer.SetBackgrounds(&pictures);
        // The whole town on a letter page: 3620 units over 7.5 inches.
        window.Display.plotterscale = 500;
        window.Display.ImageDown = 1.0; // the description box below the title
    }
    TNetwork net;
    TWindowSettings window;
    TBitmapStore bitmaps;
    TBackgroundPictures pictures;
    TNetworkRenderer renderer{net, window, bitmaps};
    TNetworkLabelPainter labels{net, window};
};

TEST_F(SamplePlotTest, PdfPageOpensInAPdfReaderAsDrawn) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("sample.pdf"));
    QSizeF letter;
    ASSERT_TRUE(PaperSizeNamed("letter", letter));
    // In vectors, and as the picture a large network's page becomes.
    for (const std::size_t vectorNodes : {kVectorPlotNodes, std::size_t{0}}) {
        ASSERT_EQ(PlotPageToPdf(renderer, net, window, pdf, letter, 96, vectorNodes), "");
        const std::optional<QByteArray> info = RunTool(QStringLiteral("pdfinfo"), {pdf});
        ASSERT_TRUE(info) << "pdfinfo (poppler-utils) failed on the plot";
        EXPECT_TRUE(info->contains("Pages:           1"));
        EXPECT_TRUE(info->contains("612 x 792 pts (letter)"));
        ASSERT_TRUE(RunTool(QStringLiteral("pdftoppm"),
                            {QStringLiteral("-r"), QStringLiteral("96"), QStringLiteral("-png"),
                             QStringLiteral("-singlefile"), pdf, dir.filePath(QStringLiteral("page"))}));
        const QImage shown(dir.filePath(QStringLiteral("page.png")));
        ASSERT_EQ(shown.size(), QSize(816, 1056));
        QImage drawn(816, 1056, QImage::Format_RGB32);
        drawn.fill(kWhite);
        QPainter painter(&drawn);
        TPageDevice page;
        page.width = 816;
        page.height = 1056;
        PlotPage(painter, renderer, net, window, page);
        painter.end();
        // The map covers much of the page: the reader shows the same picture.
        EXPECT_LT(Differing(shown, drawn), 0.02) << vectorNodes;
        CompareWithReference(drawn, "sample-page");
    }
}

TEST_F(SamplePlotTest, SvgPictureRendersLikeTheImage) {
    window.Display.plotterscale = 384; // a quarter of the sketch pad's units a pixel at 96 dpi
    const std::optional<TClipPlot> plot = ClipPlotGeometry(window, false, 96);
    ASSERT_TRUE(plot);
    const QByteArray svg = ClipPlotSvg(renderer, net, window, *plot, QStringLiteral("sample"));
    ASSERT_FALSE(svg.isEmpty());
    EXPECT_TRUE(svg.contains("<title>ZAN</title>"));
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("plot.svg")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(svg);
    file.close();
    const QString png = dir.filePath(QStringLiteral("plot.png"));
    ASSERT_TRUE(RunTool(QStringLiteral("rsvg-convert"), {QStringLiteral("-o"), png, file.fileName()}))
        << "rsvg-convert (librsvg2-bin) failed on the plot";
    const QImage shown(png);
    const QImage drawn = ClipPlotImage(renderer, net, window, *plot);
    // The size goes through millimetres: the reader may round it up by a pixel.
    ASSERT_LE(std::abs(shown.width() - drawn.width()), 1);
    ASSERT_LE(std::abs(shown.height() - drawn.height()), 1);
    // The reader smooths edges and may scale by a pixel's worth: compared at half the size.
    const auto half = [](const QImage& i) {
        return i.scaled(i.width() / 2, i.height() / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    };
    EXPECT_LT(Differing(half(shown.scaled(drawn.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)),
                        half(drawn)),
              0.03);
    if (std::getenv("ZAN_KEEP_PLOTS") != nullptr) {
        shown.save(QStringLiteral("/tmp/svg-shown.png"));
        drawn.save(QStringLiteral("/tmp/svg-drawn.png"));
    }
}

TEST_F(SamplePlotTest, EmptyNetworkAndMissingPicturesPlotWithoutHarm) {
    TNetwork empty;
    TWindowSettings w;
    w.XMin = 0;
    w.XMax = -20; // what an emptied network's extents can be
    w.Backgrounds.BackgroundName[1] = "/missing.jpg";
    TBackgroundPictures none;
    EXPECT_EQ(none.LoadAll(w.Backgrounds).size(), 1u);
    TNetworkRenderer r(empty, w, bitmaps);
    r.SetBackgrounds(&none);
    EXPECT_FALSE(ClipPlotGeometry(w, false, 96));
    QImage image(200, 200, QImage::Format_RGB32);
    image.fill(kWhite);
    QPainter painter(&image);
    TPageDevice page;
    page.width = page.height = 200;
    EXPECT_TRUE(PlotPage(painter, r, empty, w, page));
}

} // namespace
} // namespace zan
