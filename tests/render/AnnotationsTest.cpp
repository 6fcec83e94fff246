// Background pictures, the underlay network, the description box and the legends, drawn by the
// renderer at 1:1 (one plane unit a pixel, the plane's origin at pixel 10, 10).
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdlib>
#include <ctime>

#include "core/model/NetworkFixture.h"
#include "display/Labels.h"
#include "display/Styles.h"
#include "display/Widths.h"
#include "files/NetworkFile.h"
#include "geometry/Viewport.h"
#include "render/BackgroundPictures.h"
#include "render/BitmapStore.h"
#include "render/LabelPainter.h"
#include "render/Renderer.h"
#include "render/SampleAnnotations.h"

namespace zan {
namespace {

// Expected pixels are compared with exact equality, which only works because every test image uses
// Format_RGB32, where pixel() returns these values with full alpha.
const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kRed = qRgb(255, 0, 0);
const QRgb kBlue = qRgb(0, 0, 255);

// A picture in two halves: red on the left, blue on the right.
QImage Halves(int w, int h) {
    // Blue fills the whole image first, then red covers columns 0 to w/2 - 1. For an odd width the
    // extra column is blue.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(kBlue);
    QPainter p(&image);
    p.fillRect(0, 0, w / 2, h, kRed);
    return image;
}

// A failed save is reported through EXPECT_TRUE, but the function still returns whatever bytes
// were written, so the caller's decode check fails next.
QByteArray Encoded(const QImage& image, const char* format, int quality = 95) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format, quality));
    return bytes;
}

// Builds a 40 x 20 SVG document consisting of one rectangle in the given fill. The metafile tests
// place it at the same size as the 40 x 20 JPEG.
QByteArray Svg(const char* fill) {
    return QByteArray("<svg xmlns='http://www.w3.org/2000/svg' width='40' height='20'><rect width='40' "
                      "height='20' fill='") +
           fill + "'/></svg>";
}

// Each channel may differ by up to the tolerance. This absorbs JPEG compression error and
// antialiasing, where an exact match would fail.
bool Near(QRgb a, QRgb b, int tolerance = 40) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

class AnnotationsTest : public testing::NetworkFixture {
protected:
    // Every test in this fixture renders into a 400 x 300 client area over a 0..1000 plane,
    // scrolled so that plane (0, 0) lands at pixel (10, 10).
    void SetUp() override {
        window.XMin = window.YMin = 0;
        window.XMax = window.YMax = 1000;
        window.XScroll = window.YScroll = 10;
        window.ClientWidth = 400;
        window.ClientHeight = 300;
        SetScrollRange(window);
    }

    QImage Render() {
        QImage image(QSize(400, 300), QImage::Format_RGB32);
        image.fill(kWhite);
        QPainter painter(&image);
        renderer.SetBackgrounds(&pictures);
        // The clock is pinned so that any date line the description box adds is always the same
        // text. By std::tm rules, year 126 is 2026 and month 11 is December, matching the first
        // DescriptionDate case.
        renderer.Now = [] {
            std::tm t{};
            t.tm_year = 126;
            t.tm_mon = 11;
            t.tm_mday = 8;
            t.tm_wday = 2;
            t.tm_hour = 21;
            t.tm_min = 5;
            return t;
        };
        // The renderer is reused across calls within a test, so the annotation boxes read
        // afterwards come from this latest paint.
        renderer.Paint(painter, image.rect());
        return image;
    }

    // ASSERT_NE inside a void helper aborts only this helper. The picture is stored only if
    // decoding succeeded.
    void SetPicture(TPictureSlot slot, const QByteArray& bytes) {
        auto picture = TPicture::Decode(bytes, slot.family);
        ASSERT_NE(picture, nullptr);
        pictures.Set(slot, std::move(picture));
    }

    TBitmapStore bitmaps;
    TBackgroundPictures pictures;
    // Declared after bitmaps and pictures so that those members are already constructed when the
    // renderer takes references to them.
    TNetworkRenderer renderer{net, window, bitmaps};
};

// The three cases cover an evening hour (21 becomes 09 PM), midnight (hour 0 becomes 12 AM) and
// noon (hour 12 becomes 12 PM).
TEST(DescriptionDate, LongDateWithTwelveHourClock) {
    struct TCase {
        int year, month, day, wday, hour, minute;
        const char* text;
    } cases[] = {
        {2026, 12, 8, 2, 21, 5, "Tuesday, December 8, 2026 at 09:05 PM"},
        {2027, 1, 31, 0, 0, 30, "Sunday, January 31, 2027 at 12:30 AM"},
        {2026, 7, 4, 6, 12, 0, "Saturday, July 4, 2026 at 12:00 PM"},
    };
    for (const TCase& c : cases) {
        std::tm t{};
        // std::tm counts years from 1900 and months from 0. The day of the week is given directly
        // rather than computed, because the text is built from tm_wday.
        t.tm_year = c.year - 1900;
        t.tm_mon = c.month - 1;
        t.tm_mday = c.day;
        t.tm_wday = c.wday;
        t.tm_hour = c.hour;
        t.tm_min = c.minute;
        EXPECT_EQ(DescriptionDateText(t), c.text);
    }
}

TEST_F(AnnotationsTest, DescriptionLinesAndBox) {
    TDescriptionBox& d = window.adescription;
    window.Labels.LogFontArray[0].Height = -20; // a line every round(1.1 x 20) = 22 units
    window.Labels.FontColorArray[0] = 0x0000FF; // red, in the low byte
    d.x = 50;
    d.y = 40;
    d.writeproject = true;
    d.project = "Ring road";
    d.writedescription = true;
    d.description = "first\r\nsecond";
    d.drawbox = true;
    const QImage image = Render();
    const TAnnotationBox& b = renderer.Annotations().description;
    ASSERT_TRUE(b.IsThere);
    EXPECT_GE(b.penwidth, 1);
    // The box extends pad units above the first text line at y = 40. The checks below assume the
    // same padding below and to the left.
    const int pad = 40 - b.bounds.top;
    EXPECT_GT(pad, 0);
    // Four lines: the project, "Description: ", the two lines of the text.
    EXPECT_EQ(b.bounds.bottom - pad, 40 + 4 * 22);
    EXPECT_EQ(b.bounds.left, 50 - pad);
    // The outline in the box colour (the tallest line's font colour) on the box's left edge.
    const int edgeX = b.bounds.left + 10;
    int red = 0;
    for (int y = b.bounds.top + 10; y <= b.bounds.bottom + 10; ++y)
        red += image.pixel(edgeX, y) == kRed ? 1 : 0;
    // More than three quarters of that column's rows must be exactly red, which allows for corners
    // or antialiased ends.
    EXPECT_GT(red, (b.bounds.bottom - b.bounds.top) * 3 / 4);
    // The text itself is drawn inside.
    int inked = 0;
    // Text starts at plane (50, 40), which is pixel (60, 50). The 88 rows are four lines of 22. A
    // pixel counts as red ink when red exceeds 128 and green stays below 128, which tolerates
    // antialiased edges.
    for (int y = 50; y < 50 + 88; ++y)
        for (int x = 60; x < 60 + 100; ++x)
            inked += qRed(image.pixel(x, y)) > 128 && qGreen(image.pixel(x, y)) < 128 ? 1 : 0;
    EXPECT_GT(inked, 50);
}

TEST_F(AnnotationsTest, DescriptionLineCountsWithTheDate) {
    TDescriptionBox& d = window.adescription;
    window.Labels.LogFontArray[0].Height = -20;
    d.y = 0;
    d.writedescription = true;
    d.showcaptions = false;
    d.drawbox = false;
    struct TCase {
        const char* text;
        bool today;
        int lines;
        bool there;
    } cases[] = {
        {"", false, 1, false},                                   // one empty line: nothing shows
        {"abc", true, 2, true},      {"abc\r\n", true, 2, true}, // no second line break
        {"", true, 1, true},                                     // the date line alone
        {"abc\r\n", false, 2, true},
    };
    // With y = 0 and no box, the bottom equals the line count times 22. For example, "abc" plus
    // the date gives 2 x 22 = 44. A pen width of 0 reflects drawbox being false.
    for (const TCase& c : cases) {
        d.description = c.text;
        d.addtoday = c.today;
        Render();
        const TAnnotationBox& b = renderer.Annotations().description;
        EXPECT_EQ(b.bounds.bottom, c.lines * 22) << c.text << " " << c.today;
        EXPECT_EQ(b.IsThere, c.there) << c.text << " " << c.today;
        EXPECT_EQ(b.penwidth, 0);
    }
}

// A legend with a box but no flagged entries reports no box. Its bounds collapse to the anchor
// point, and nothing at all is painted.
TEST_F(AnnotationsTest, LegendWithoutEntriesShrinksToItsAnchor) {
    window.wd.anodelegend.x = 120;
    window.wd.anodelegend.y = 80;
    window.wd.anodelegend.dobox = true;
    const QImage image = Render();
    const TAnnotationBox& b = renderer.Annotations().nodeLegend;
    EXPECT_FALSE(b.IsThere);
    EXPECT_EQ(b.bounds.left, 120);
    EXPECT_EQ(b.bounds.right, 120);
    EXPECT_EQ(b.bounds.top, 80);
    EXPECT_EQ(b.bounds.bottom, 80);
    EXPECT_EQ(b.penwidth, 0);
    // Every third pixel in each direction is sampled to keep the check fast while still covering
    // the whole image.
    for (int y = 0; y < 300; y += 3)
        for (int x = 0; x < 400; x += 3)
            ASSERT_EQ(image.pixel(x, y), kWhite);
}

TEST_F(AnnotationsTest, ColourLegendDrawsSquaresInTheIntervalColour) {
    TWidthData& wd = window.wd;
    wd.nodewidthstatus = TWidthStatus::colorr;
    wd.nodelegend[1] = true;
    wd.nodeactual[1] = 20; // beyond the 16 colours: index 16
    wd.nodebottomf[1] = 0;
    wd.nodetopf[1] = 2.5;
    wd.anodelegend.x = 100;
    wd.anodelegend.y = 100;
    window.Labels.LogFontArray[0].Height = -30;
    const QImage image = Render();
    const TAnnotationBox& b = renderer.Annotations().nodeLegend;
    ASSERT_TRUE(b.IsThere);
    EXPECT_EQ(b.bounds.bottom - b.bounds.top, 33); // one line of round(1.1 x 30)
    // The expected colour goes through the same ResolveColor path as the renderer, so the
    // comparison can be exact.
    const QRgb c16 = ToQColorForTest(ResolveColor(window, StandardColors(), 16));
    // The square sits at the right edge of the entry, on its centre line.
    int found = 0;
    // Row 100 + 10 + 16 is the entry's centre line: anchor y = 100, plus the 10-pixel origin
    // offset, plus half of the 33-unit line rounded down.
    for (int x = b.bounds.left + 10; x <= b.bounds.right + 10; ++x)
        found += image.pixel(x, 100 + 10 + 16) == c16 ? 1 : 0;
    EXPECT_GT(found, 3);
}

TEST_F(AnnotationsTest, EntityLegendsListTheFlaggedTypes) {
    net.NodeDef.TypeOf(1).ename = "Intersection";
    net.NodeDef.TypeOf(2).ename = "Centroid";
    net.LinkDef.TypeOf(1).ename = "Freeway";
    net.LinkDef.TypeOf(2).ename = "Ramp";
    net.LinkDef.TypeOf(3).ename = "Local";
    TWidthData& wd = window.wd;
    wd.nodeentitylegend[1] = wd.nodeentitylegend[2] = true;
    wd.linkentitylegend[1] = wd.linkentitylegend[3] = true;
    wd.linkentitylegend[2] = false;
    // The node legend draws a box (which adds padding) and the link legend does not, so the two
    // bounds checks below differ by pad.
    wd.anodelegend = {20, 20, 0, true};
    wd.alinklegend = {200, 20, 0, false};
    window.Labels.LogFontArray[0].Height = -20;
    Render();
    const TAnnotations& a = renderer.Annotations();
    ASSERT_TRUE(a.nodeLegend.IsThere);
    ASSERT_TRUE(a.linkLegend.IsThere);
    const int pad = 20 - a.nodeLegend.bounds.top;
    EXPECT_GT(pad, 0);
    // Two flagged node types give two lines of 22. Type 3 of the links is flagged and type 2 is
    // not, so that legend also has exactly two lines.
    EXPECT_EQ(a.nodeLegend.bounds.bottom - pad - 20, 2 * 22);
    EXPECT_EQ(a.linkLegend.bounds.bottom - 20, 2 * 22);
    EXPECT_EQ(a.linkLegend.penwidth, 0);
    // Wider than the longest name alone: the symbols stand to the right of the texts.
    EXPECT_GT(a.nodeLegend.bounds.right - a.nodeLegend.bounds.left, 60);
}

TEST_F(AnnotationsTest, PicturesAreStretchedIntoTheirPlaneBox) {
    // A PNG is decoded into a jpeg-family slot, so that family accepts raster formats other than
    // JPEG.
    SetPicture({TPictureFamily::jpeg, 1}, Encoded(Halves(20, 10), "PNG"));
    TBackgrounds& b = window.Backgrounds;
    b.BackgroundName[1] = "halves.png";
    b.BackLeft[1] = 100;
    b.BackTop[1] = 50;
    b.BackXScale[1] = 2;
    b.BackYScale[1] = 2;
    QImage image = Render();
    // Plane 100..140 x 50..70, at pixels 110..149 x 60..79: red then blue.
    EXPECT_EQ(image.pixel(111, 61), kRed);
    EXPECT_EQ(image.pixel(129, 78), kRed);
    EXPECT_EQ(image.pixel(130, 61), kBlue);
    EXPECT_EQ(image.pixel(149, 79), kBlue);
    EXPECT_EQ(image.pixel(150, 70), kWhite);
    EXPECT_EQ(image.pixel(109, 70), kWhite);
    EXPECT_EQ(image.pixel(120, 80), kWhite);

    // A negative x scale mirrors the picture: the stored left is its right edge.
    b.BackLeft[1] = 140;
    // With the left set to 140 and scale -2, the picture still spans plane 100..140, but its red
    // half now lies on the right.
    b.BackXScale[1] = -2;
    image = Render();
    EXPECT_EQ(image.pixel(111, 61), kBlue);
    EXPECT_EQ(image.pixel(148, 61), kRed);

    // Out of the drawable range, or an absurd scale: not drawn, no overflow.
    b.BackXScale[1] = 1e12;
    image = Render();
    EXPECT_EQ(image.pixel(148, 61), kWhite);
    // NaN fails every comparison, so the scale check has to reject it explicitly. The pixel stays
    // white.
    b.BackXScale[1] = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(Render().pixel(148, 61), kWhite);
}

// The JPEG in slot 2 and the SVG in slot 3 share the corner (100, 100). Pixel (115, 115) is plane
// (105, 105), inside both pictures and in the red half of the JPEG.
TEST_F(AnnotationsTest, JpegFirstPutsVectorPicturesOnTop) {
    SetPicture({TPictureFamily::jpeg, 2}, Encoded(Halves(40, 20), "JPG"));
    SetPicture({TPictureFamily::metafile, 3}, Svg("#00ff00"));
    TBackgrounds& b = window.Backgrounds;
    b.BackLeft[2] = b.WBackLeft[3] = 100;
    b.BackTop[2] = b.WBackTop[3] = 100;
    b.JpegFirst = true;
    // With JpegFirst, raster pictures are drawn first and the green vector picture covers them.
    // Otherwise the lossy red JPEG ends up on top, hence Near rather than equality.
    EXPECT_TRUE(Near(Render().pixel(115, 115), qRgb(0, 255, 0)));
    b.JpegFirst = false;
    EXPECT_TRUE(Near(Render().pixel(115, 115), kRed));
    // Suppressed: nothing.
    renderer.SetSuppressAll(true);
    // SetSuppressAll hides the background pictures as well, leaving the fill colour.
    EXPECT_EQ(Render().pixel(115, 115), kWhite);
}

TEST_F(AnnotationsTest, JpegDecodesAsTheEncoderWrote) {
    const QImage source = Halves(64, 48);
    // Two quality levels produce different compression tables. Decoding must report the true 64 x
    // 48 size for both.
    for (const int quality : {95, 50}) {
        const auto picture = TPicture::Decode(Encoded(source, "JPG", quality), TPictureFamily::jpeg);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->Width(), 64);
        EXPECT_EQ(picture->Height(), 48);
    }
    // Grey JPEGs too.
    const auto grey = TPicture::Decode(Encoded(source.convertToFormat(QImage::Format_Grayscale8), "JPG"),
                                       TPictureFamily::jpeg);
    ASSERT_NE(grey, nullptr);
    EXPECT_EQ(grey->Width(), 64);
}

// Damaged files of every format a slot reads: cut short, bytes overwritten, garbage. Each decodes
// or is refused; none crashes or hangs.
TEST(BackgroundPictureFiles, DamagedFilesAreRefusedOrDecodedSafely) {
    const QImage source = Halves(48, 32);
    struct TFormat {
        QByteArray bytes;
        TPictureFamily family;
    } formats[] = {
        {Encoded(source, "JPG"), TPictureFamily::jpeg},
        {Encoded(source, "PNG"), TPictureFamily::jpeg},
        {Encoded(source, "BMP"), TPictureFamily::jpeg},
        {Svg("red"), TPictureFamily::metafile},
    };
    // A fixed seed makes every damaged byte pattern reproducible from run to run.
    QRandomGenerator random(23);
    for (const TFormat& f : formats) {
        ASSERT_NE(TPicture::Decode(f.bytes, f.family), nullptr);
        // The step is about a fortieth of the file size, with a minimum of 1, so truncations run
        // from empty up to nearly whole. Only the absence of a crash is checked.
        for (int cut = 0; cut < f.bytes.size(); cut += std::max<int>(1, f.bytes.size() / 40))
            TPicture::Decode(f.bytes.left(cut), f.family);
        for (int round = 0; round < 300; ++round) {
            QByteArray damaged = f.bytes;
            // Round r overwrites 1 + r % 8 random bytes, cycling through one to eight damaged
            // bytes per attempt.
            for (int k = 0; k < 1 + round % 8; ++k)
                damaged[static_cast<int>(random.bounded(damaged.size()))] =
                    static_cast<char>(random.bounded(256));
            if (auto p = TPicture::Decode(damaged, f.family)) {
                EXPECT_GT(p->Width(), 0);
                QImage target(60, 40, QImage::Format_RGB32);
                QPainter painter(&target);
                // Anything that does decode is also drawn, so corrupt pixel data is exercised
                // through the painting path as well.
                p->Draw(painter, QRectF(0, 0, 60, 40), target.rect(), true);
            }
        }
    }
    EXPECT_EQ(TPicture::Decode(QByteArray(), TPictureFamily::jpeg), nullptr);
    EXPECT_EQ(TPicture::Decode(QByteArray("not a picture"), TPictureFamily::metafile), nullptr);
    // A JPEG header claiming an enormous picture is refused before anything is allocated.
    QByteArray huge = Encoded(source, "JPG");
    // Per the JPEG layout, the FF C0 start-of-frame marker is followed by a 2-byte length and a
    // 1-byte precision. Offsets 5 to 8 therefore hold the 16-bit height and width, and setting
    // them to 0xFFFF claims a 65535 x 65535 picture.
    const int sof = huge.indexOf(QByteArray("\xFF\xC0", 2));
    ASSERT_GT(sof, 0);
    huge[sof + 5] = huge[sof + 6] = huge[sof + 7] = huge[sof + 8] = static_cast<char>(0xFF);
    EXPECT_EQ(TPicture::Decode(huge, TPictureFamily::jpeg), nullptr);
}

TEST(BackgroundPictureFiles, MissingFilesAreNamedAndClipboardSlotsStayEmpty) {
    QTemporaryDir dir;
    ASSERT_TRUE(Halves(8, 8).save(dir.filePath(QStringLiteral("here.png"))));
    TBackgrounds b;
    b.BackgroundName[1] = "here.png"; // relative: found beside the network file
    b.BackgroundName[2] = "/no/such/picture.jpg";
    b.WBackgroundName[1] = "Clipboard";
    TBackgroundPictures pictures;
    // LoadAll resolves relative names against the given folder and returns only the names it could
    // not find. The "Clipboard" entry in the metafile slot is neither loaded nor reported.
    const std::vector<std::string> missing = pictures.LoadAll(b, dir.path().toStdString());
    EXPECT_EQ(missing, std::vector<std::string>{"/no/such/picture.jpg"});
    EXPECT_NE(pictures.Picture({TPictureFamily::jpeg, 1}), nullptr);
    EXPECT_EQ(pictures.Picture({TPictureFamily::jpeg, 2}), nullptr);
    EXPECT_EQ(pictures.Picture({TPictureFamily::metafile, 1}), nullptr);
    EXPECT_NE(MissingPicturesText(missing).find("/no/such/picture.jpg"), std::string::npos);
}

// After the dialog exchanged or renamed slots, decoded pictures follow their names.
TEST(BackgroundPictureFiles, PicturesFollowTheirNamesBetweenSlots) {
    QTemporaryDir dir;
    ASSERT_TRUE(Halves(8, 8).save(dir.filePath(QStringLiteral("a.png"))));
    ASSERT_TRUE(Halves(4, 4).save(dir.filePath(QStringLiteral("b.png"))));
    TBackgrounds b;
    b.BackgroundName[1] = "a.png";
    b.BackgroundName[2] = "b.png";
    TBackgroundPictures pictures;
    const std::string folder = dir.path().toStdString();
    ASSERT_TRUE(pictures.LoadAll(b, folder).empty());
    TPicture* a = pictures.Picture({TPictureFamily::jpeg, 1});
    TPicture* bp = pictures.Picture({TPictureFamily::jpeg, 2});
    ASSERT_NE(a, nullptr);
    // After the names are swapped, Reconcile is expected to move the existing decoded objects
    // between slots, so the pointer checks below compare identity.
    std::swap(b.BackgroundName[1], b.BackgroundName[2]);
    b.BackgroundName[3] = "c.png"; // not there
    EXPECT_EQ(pictures.Reconcile(b, folder), std::vector<std::string>{"c.png"});
    EXPECT_EQ(pictures.Picture({TPictureFamily::jpeg, 1}), bp); // moved, not decoded again
    EXPECT_EQ(pictures.Picture({TPictureFamily::jpeg, 2}), a);
    b.BackgroundName[2].clear();
    pictures.Reconcile(b, folder);
    EXPECT_EQ(pictures.Picture({TPictureFamily::jpeg, 2}), nullptr);
    // Slot 1 now holds b.png, which was saved 4 pixels wide.
    EXPECT_EQ(pictures.SizeOf({TPictureFamily::jpeg, 1})->width, 4);
}

// Two windows that underlay each other: each draws the other's network once under its own.
TEST(Underlay, WindowsUnderlayingEachOtherDrawEachOtherOnce) {
    // Overriding TestBody lets the fixture be instantiated directly, and the using-declarations
    // make its protected members reachable from this test.
    struct TSide : testing::NetworkFixture {
        void TestBody() override {}
        using NetworkFixture::Link;
        using NetworkFixture::net;
        using NetworkFixture::Node;
        using NetworkFixture::window;
    };
    TSide a, b;
    for (TSide* s : {&a, &b}) {
        s->window.XMin = s->window.YMin = 0;
        s->window.XMax = s->window.YMax = 1000;
        s->window.ClientWidth = 400;
        s->window.ClientHeight = 300;
        SetScrollRange(s->window);
    }
    a.Link(a.Node(20, 20), a.Node(300, 20));
    b.Link(b.Node(20, 200), b.Node(300, 200));
    TBitmapStore bitmaps;
    TNetworkRenderer ra(a.net, a.window, bitmaps), rb(b.net, b.window, bitmaps);
    // The two renderers point at each other, so painting either one must not recurse without end:
    // each draws the other's network once.
    ra.SetUnderlay(&rb);
    rb.SetUnderlay(&ra);
    for (TNetworkRenderer* r : {&ra, &rb}) {
        QImage image(400, 300, QImage::Format_RGB32);
        image.fill(kWhite);
        QPainter painter(&image);
        r->Paint(painter, image.rect());
        // Each image must show both links, its own and the underlaid one. IsDrawing must be false
        // afterwards, so the guard against re-entry is cleared.
        EXPECT_NE(image.pixel(150, 30), kWhite);
        EXPECT_NE(image.pixel(150, 210), kWhite);
        EXPECT_FALSE(r->IsDrawing());
    }
}

// ---------------------------------------------------------------------------------------------
// The sample network with a background picture, the description box and both legends. Set
// ZAN_UPDATE_REFERENCES=1 to write the reference picture anew.

TEST(SampleAnnotations, ReferencePicture) {
    TNetwork net;
    TWindowSettings window;
    // ZAN_EXAMPLES names the folder holding the sample network and map. The test stops at once if
    // the network cannot be read.
    ASSERT_EQ(OpenNetworkFile(std::string(ZAN_EXAMPLES) + "/sample.dta", net, window).code, kFileOK);
    SetSampleAnnotations(window);
    TBackgroundPictures pictures;
    ASSERT_TRUE(pictures.Load({TPictureFamily::jpeg, 1}, std::string(ZAN_EXAMPLES) + "/sample-map.jpg"));
    window.ClientWidth = 900;
    window.ClientHeight = 700;
    // Subtracting XMin and YMin places the plane's minimum corner at pixel (10, 10), whatever the
    // sample's coordinates are.
    window.XScroll = 10 - window.XMin;
    window.YScroll = 10 - window.YMin;
    ResetZoomCheck(window, 11);
    SetScrollRange(window);
    SetScrollPositions(window, 0, 0);
    TBitmapStore bitmaps;
    // Symbol sizes and label extents are computed before painting, because the renderer reads them
    // rather than deriving them itself.
    ComputeWorstSizes(net, window, bitmaps);
    ComputeLabelExtents(net, window);
    QImage image(QSize(900, 700), QImage::Format_RGB32);
    image.fill(kWhite);
    QPainter painter(&image);
    TNetworkRenderer renderer(net, window, bitmaps);
    TNetworkLabelPainter labels(net, window);
    renderer.SetLabelPainter(&labels);
    renderer.SetBackgrounds(&pictures);
    renderer.Paint(painter, image.rect());
    // Ending the painter flushes all drawing into the image before it is compared with the stored
    // reference.
    painter.end();
    EXPECT_TRUE(renderer.Annotations().description.IsThere);
    EXPECT_TRUE(renderer.Annotations().nodeLegend.IsThere);
    EXPECT_TRUE(renderer.Annotations().linkLegend.IsThere);
    CompareWithReference(image, "sample-annotations");
}

} // namespace
} // namespace zan
