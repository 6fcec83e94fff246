// Labels drawn through the renderer's label pass: where they go, which give way when they would
// overlap, and reference pictures of the sample network with labels and a thematic link width.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

#include "core/model/NetworkFixture.h"
#include "display/Labels.h"
#include "display/Widths.h"
#include "files/NetworkFile.h"
#include "geometry/Viewport.h"
#include "render/BitmapStore.h"
#include "render/LabelPainter.h"
#include "render/PlotImage.h"
#include "render/Renderer.h"
#include "render/SampleAnnotations.h"

namespace zan {
namespace {

const QRgb kWhite = qRgb(255, 255, 255);

// Text needs the font database, which needs an application object: one for the whole program.
class TGuiEnvironment : public ::testing::Environment {
public:
    void SetUp() override { App_ = std::make_unique<QGuiApplication>(Argc_, Argv_); }
    void TearDown() override { App_.reset(); }

private:
    char Name_[16] = "zan_test_render";
    char* Argv_[2] = {Name_, nullptr};
    int Argc_ = 1;
    std::unique_ptr<QGuiApplication> App_;
};
[[maybe_unused]] ::testing::Environment* const kGui =
    ::testing::AddGlobalTestEnvironment(new TGuiEnvironment);

// Pixels darker than mid-grey in the rectangle (antialiased text has grey edges).
int Dark(const QImage& image, QRect r) {
    int n = 0;
    r = r.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    return n;
}

// The bounding box of the pixels that are not white.
QRect Inked(const QImage& image, QRect r) {
    QRect box;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (image.pixel(x, y) != kWhite)
                box = box.united(QRect(x, y, 1, 1));
    return box;
}

class LabelPainterTest : public testing::NetworkFixture {
protected:
    void SetUp() override {
        window.XMin = window.YMin = 0;
        window.XMax = window.YMax = 1000;
        window.XScroll = window.YScroll = 10;
        window.ClientWidth = 400;
        window.ClientHeight = 300;
        SetScrollRange(window);
        // Nodes without symbols (colour 0), so every dark pixel is text.
        net.NodeDef.TypeOf(1).ecolor = 0;
        net.LinkDef.TypeOf(1).ecolor = 0; // links not drawn; their labels still are
    }
    QImage Render() {
        QImage image(QSize(400, 300), QImage::Format_RGB32);
        image.fill(kWhite);
        QPainter painter(&image);
        TNetworkRenderer renderer(net, window, bitmaps);
        renderer.SetLabelPainter(&labels);
        ComputeLabelExtents(net, window);
        renderer.Paint(painter, image.rect());
        return image;
    }
    TNode* Named(std::int32_t x, std::int32_t y, const char* name) {
        TNode* n = Node(x, y);
        n->alabel = TText(name);
        return n;
    }
    TBitmapStore bitmaps;
    TNetworkLabelPainter labels{net, window};
};

TEST_F(LabelPainterTest, NodeLabelsFollowTheirPlacement) {
    window.Labels.labelnodes[1] = {kLabelName, 0};
    RecomputeLabelsThere(window.Labels);
    TNode* n = Named(150, 140, "HHHH");
    // The node is at pixel (160, 150); placements put the text on its side of that point.
    struct Case {
        int place;
        QRect where;     // the text's side of the node
        QRect elsewhere; // the opposite side
    };
    const Case cases[] = {
        {1, QRect(163, 125, 60, 22), QRect(90, 150, 68, 40)},
        {3, QRect(100, 125, 57, 22), QRect(162, 150, 68, 40)},
        {5, QRect(130, 152, 60, 22), QRect(100, 110, 120, 37)},
    };
    for (const Case& c : cases) {
        n->Place = static_cast<std::uint8_t>(c.place);
        const QImage image = Render();
        EXPECT_GT(Dark(image, c.where), 20) << "placement " << c.place;
        EXPECT_EQ(Dark(image, c.elsewhere), 0) << "placement " << c.place;
        EXPECT_EQ(labels.Drawn(), 1);
    }
    n->Suppress = true;
    EXPECT_EQ(Dark(Render(), QRect(0, 0, 400, 300)), 0);
}

TEST_F(LabelPainterTest, OverlappingLabelsGiveWayUnlessAllowed) {
    window.Labels.labelnodes[1] = {kLabelName, 0};
    RecomputeLabelsThere(window.Labels);
    Named(100, 100, "First label");
    Named(110, 104, "Second label");
    Named(100, 200, "Far away");
    Render();
    EXPECT_EQ(labels.Drawn(), 2);
    EXPECT_EQ(labels.Hidden(), 1);
    window.Labels.HideOverlaps = false;
    Render();
    EXPECT_EQ(labels.Drawn(), 3);
    EXPECT_EQ(labels.Hidden(), 0);
}

TEST_F(LabelPainterTest, CollisionRulesInSmallCases) {
    struct TPlaced {
        std::int32_t x, y;
        const char* name;
        std::uint8_t secondLine; // a second line's code (103: the serial)
    };
    struct Case {
        const char* what;
        std::vector<TPlaced> nodes;
        bool link; // a link from the first node to the second, labelled "Link name"
        std::int64_t drawn, hidden;
    };
    const Case cases[] = {
        {"side by side", {{100, 100, "Alpha", 0}, {104, 100, "Beta", 0}}, false, 1, 1},
        {"one above the other", {{100, 100, "Alpha", 0}, {100, 130, "Beta", 0}}, false, 2, 0},
        // "Top, Right" grows upwards: the first of two lines rises into the label above.
        {"a second line lifts the first into the label above",
         {{100, 100, "Alpha", 103}, {100, 80, "Beta", 0}},
         false,
         1,
         1},
        {"the same two without the second line", {{100, 100, "Alpha", 0}, {100, 80, "Beta", 0}}, false, 2, 0},
        // The link's label at its middle covers both node labels; placed first, it stays.
        {"link labels are placed before node labels",
         {{100, 100, "Alpha", 0}, {140, 100, "Beta", 0}},
         true,
         1,
         2},
        {"a label outside the picture hides nothing",
         {{-300, 100, "Far away to the left", 0}, {-240, 100, "Alpha", 0}},
         false,
         0,
         0},
    };
    window.Labels.labelnodes[1] = {kLabelName, 0};
    window.Labels.labellinks[1] = {kLabelName, 0};
    RecomputeLabelsThere(window.Labels);
    for (const Case& c : cases) {
        // The elements of the cases before are deleted (kept for undelete, not drawn).
        net.Hash.ForEachLink([](TLinkValues& link) { link.IsDrawnL = false; });
        net.Hash.ForEachNode([](TNode& n) { n.IsDrawnN = false; });
        std::vector<TNode*> nodes;
        for (const TPlaced& p : c.nodes) {
            TNode* n = Named(p.x, p.y, p.name);
            n->selectlabel = {0, p.secondLine};
            nodes.push_back(n);
        }
        if (c.link)
            Link(nodes[0], nodes[1])->alabel = TText("Link name");
        Render();
        EXPECT_EQ(labels.Drawn(), c.drawn) << c.what;
        EXPECT_EQ(labels.Hidden(), c.hidden) << c.what;
    }
}

TEST_F(LabelPainterTest, LabelsScaleWithTheZoomAndVanishBelowAPixel) {
    window.Labels.labelnodes[1] = {kLabelName, 0};
    RecomputeLabelsThere(window.Labels);
    Named(100, 100, "HHHH");
    const QRect full = Inked(Render(), QRect(0, 0, 400, 300));
    ResetZoomCheck(window, 15); // 2:1
    const QRect doubled = Inked(Render(), QRect(0, 0, 400, 300));
    EXPECT_NEAR(doubled.height(), 2 * full.height(), 3);
    ResetZoomCheck(window, 1); // 1:72: 17 units are a quarter of a pixel
    EXPECT_EQ(Inked(Render(), QRect(0, 0, 400, 300)), QRect());
    EXPECT_EQ(labels.Drawn(), 0);
}

TEST_F(LabelPainterTest, ExtremeFontsAndOffsetsFromAFileAreSafe) {
    window.Labels.labelnodes[1] = {kLabelName, kLabelSerial};
    window.Labels.labellinks[1] = {kLabelName, 0};
    window.Labels.rotatelinklabels = true;
    RecomputeLabelsThere(window.Labels);
    window.Labels.LogFontArray[0].Height = std::numeric_limits<std::int32_t>::min();
    window.Labels.LogFontArray[1].Height = std::numeric_limits<std::int32_t>::max();
    TNode* a = Named(100, 100, "Huge");
    a->XOffset = std::numeric_limits<std::int16_t>::min();
    TNode* b = Named(200, 200, "Also huge");
    b->Font = 1;
    b->YOffset = std::numeric_limits<std::int16_t>::max();
    Link(a, b)->alabel = TText("Between");
    for (const int zoom : {1, 13, 18}) {
        ResetZoomCheck(window, zoom);
        Render(); // neither the sanitizers nor the painter may object
        // The node labels lie billions of units away; only the link's one line, a giant at its
        // middle, may show.
        EXPECT_LE(labels.Drawn(), 1) << "zoom state " << zoom;
    }
}

TEST_F(LabelPainterTest, RotatedLinkLabelsRunAlongTheLink) {
    TNode* a = Node(50, 250);
    TNode* b = Node(250, 50);
    TLinkValues* link = Link(a, b);
    link->alabel = TText("Diagonal Avenue");
    window.Labels.labellinks[1] = {kLabelName, 0};
    window.Labels.LinkLabelPosition = 7;
    RecomputeLabelsThere(window.Labels);
    const QRect flat = Inked(Render(), QRect(0, 0, 400, 300));
    window.Labels.rotatelinklabels = true;
    const QRect rotated = Inked(Render(), QRect(0, 0, 400, 300));
    ASSERT_FALSE(flat.isNull());
    ASSERT_FALSE(rotated.isNull());
    EXPECT_GT(flat.width(), 4 * flat.height()) << "a flat label is a wide strip";
    EXPECT_NEAR(rotated.width(), rotated.height(), rotated.width() / 4) << "at 45 degrees it is square-ish";
    // Centred on the link's midpoint, pixel (160, 160).
    EXPECT_NEAR(rotated.center().x(), 160, 6);
    EXPECT_NEAR(rotated.center().y(), 160, 6);
}

TEST_F(LabelPainterTest, OpaqueLabelsCoverWhatIsBeneath) {
    net.LinkDef.TypeOf(1).ecolor = 4; // red links
    // The link runs through the label's box above its capital letters (pixel row 103).
    TNode* a = Node(0, 93);
    TNode* b = Node(300, 93);
    Link(a, b);
    TNode* n = Named(150, 110, "HHHHHH");
    n->selectlabel = {kLabelName, 0};
    const QRgb red = qRgb(255, 0, 0);
    auto redPixels = [&](const QImage& image) {
        int count = 0;
        for (int x = 160; x < 230; ++x)
            count += image.pixel(x, 103) == red ? 1 : 0;
        return count;
    };
    const int through = redPixels(Render());
    window.Labels.LabelOpaque = true;
    const int covered = redPixels(Render());
    EXPECT_GT(through, 40);
    EXPECT_LT(covered, through / 4);
}

// ---------------------------------------------------------------------------------------------
// Reference pictures of the sample network. Set ZAN_UPDATE_REFERENCES=1 to write them anew.

class SampleReferenceTest : public ::testing::Test {
protected:
    void SetUp() override {
        const TReadReport report = OpenNetworkFile(std::string(ZAN_EXAMPLES) + "/sample.dta", net, window);
        ASSERT_EQ(report.code, kFileOK);
    }
    // The centre of the town at 1:1.
    QImage Picture() {
        window.ClientWidth = 900;
        window.ClientHeight = 700;
        window.XScroll = 10 - window.XMin;
        window.YScroll = 10 - window.YMin;
        ResetZoomCheck(window, 13);
        SetScrollRange(window);
        SetScrollPositions(window, (window.HorzRange - 900) / 2, (window.VertRange - 700) / 2);
        ComputeWorstSizes(net, window, bitmaps);
        ComputeLabelExtents(net, window);
        QImage image(QSize(900, 700), QImage::Format_RGB32);
        image.fill(kWhite);
        QPainter painter(&image);
        TNetworkRenderer renderer(net, window, bitmaps);
        TNetworkLabelPainter labels(net, window);
        renderer.SetLabelPainter(&labels);
        renderer.Paint(painter, image.rect());
        return image;
    }
    TNetwork net;
    TWindowSettings window;
    TBitmapStore bitmaps;
};

TEST_F(SampleReferenceTest, NodeLabels) {
    for (int t = 1; t <= kLastEntityType; ++t)
        window.Labels.labelnodes[static_cast<std::size_t>(t)] = {kLabelName, 0};
    RecomputeLabelsThere(window.Labels);
    CompareWithReference(Picture(), "sample-node-labels");
}

TEST_F(SampleReferenceTest, LinkLabelsAlongTheLinks) {
    for (int t = 1; t <= kLastEntityType; ++t)
        window.Labels.labellinks[static_cast<std::size_t>(t)] = {1, 0}; // the street name
    window.Labels.rotatelinklabels = true;
    window.Labels.LinkLabelPosition = 2;
    RecomputeLabelsThere(window.Labels);
    CompareWithReference(Picture(), "sample-link-labels");
}

TEST_F(SampleReferenceTest, LinkWidthsByLanes) {
    TWidthData& wd = window.wd;
    wd.linkwidthstatus = TWidthStatus::widthh;
    for (int t = 1; t <= kLastEntityType; ++t)
        wd.linkcriterion[static_cast<std::size_t>(t)] = "LANES";
    for (int k = 1; k <= 4; ++k) {
        wd.linkbottom[static_cast<std::size_t>(k)] = k - 0.5;
        wd.linktop[static_cast<std::size_t>(k)] = k + 0.5;
        wd.linkactual[static_cast<std::size_t>(k)] = 2 * k;
    }
    wd.linknotfoundaction = true;
    CompareWithReference(Picture(), "sample-link-widths");
}

} // namespace
} // namespace zan
