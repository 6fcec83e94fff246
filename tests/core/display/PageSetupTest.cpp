// Page set-up checks, the title's space and the printable area in the window's offset coordinates.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "display/PageSetup.h"
#include "model/WindowSettings.h"

using namespace zan;

TEST(PageSetup, ChecksMarkTheFieldsOutOfRange) {
    const TWindowSettings w;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct TCase {
        TPageFields f;
        bool ok, top, bottom, left, right, scale;
    } cases[] = {
        {{0.5, 10.5, 0.5, 8.0, 96}, true, false, false, false, false, false},
        {{2, 1, 0.5, 8.0, 96}, false, true, true, false, false, false},        // top below bottom
        {{1, 1, 0.5, 8.0, 96}, false, true, true, false, false, false},        // no height
        {{0.5, 10.5, 8, 0.5, 96}, false, false, false, true, true, false},     // left beyond right
        {{-0.1, 10.5, 0.5, 8.0, 96}, false, true, false, false, false, false}, // a negative margin
        {{0.5, 10.5, 0.5, 8.0, 0.5}, false, false, false, false, false, true}, // scale below 1
        {{0.5, nan, 0.5, 8.0, 96}, false, true, true, false, false, false},
        // A page spanning more plane units than the renderer's range on one axis.
        {{0, 10, 0, 8, 1e8}, false, true, true, true, true, false},
        {{0, 10, 0, 0.001, 1e8}, false, true, true, false, false, false},
    };
    for (const TCase& c : cases) {
        const TPageCheck r = CheckPageSetup(c.f, w);
        EXPECT_EQ(r.ok, c.ok) << c.f.ClipTop << " " << c.f.ClipBottom << " " << c.f.plotterscale;
        EXPECT_EQ(r.top, c.top);
        EXPECT_EQ(r.bottom, c.bottom);
        EXPECT_EQ(r.left, c.left);
        EXPECT_EQ(r.right, c.right);
        EXPECT_EQ(r.scale, c.scale);
    }
    EXPECT_TRUE(PageSetupIsValid(w));
}

TEST(PageSetup, TitleSpaceMovesThePrintableAreaDown) {
    TWindowSettings w;
    w.Display.plotterscale = 96;
    EXPECT_EQ(TitleSpace(w), 0);
    TPlotArea a = PrintableArea(w);
    // The default set-up: the sketch pad's corner at the printable area's corner.
    EXPECT_EQ(a.left, 0);
    EXPECT_EQ(a.top, 0);
    EXPECT_EQ(a.right, std::lround(7.5 * 96));
    EXPECT_EQ(a.bottom, 960);
    w.Display.plotlabel = "Title";
    w.Labels.LogFontArray[11].Height = -32;
    EXPECT_NEAR(TitleSpace(w), 32.0 / 96 + 0.333, 1e-12);
    EXPECT_NEAR(0.5 + TitleSpace(w), 1.1663, 1e-4);
    a = PrintableArea(w);
    EXPECT_EQ(a.top, std::lround((32.0 / 96 + 0.333) * 96));
    // Shifting the image right moves the network under a fixed printable area.
    w.Display.ImageLeft = 1.5;
    EXPECT_EQ(PrintableArea(w).left, -96);
}
