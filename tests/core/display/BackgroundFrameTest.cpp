// Background picture slots on the plane: the boxes pictures cover, which picture a click selects, the
// placement a dragged selection frame gives, and the dialogs' slot edits.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "display/BackgroundFrame.h"

namespace zan {
namespace {

// Builds a slot in the JPEG family with number k.
constexpr TPictureSlot Jpeg(int k) {
    return {TPictureFamily::jpeg, k};
}
// Builds a slot in the metafile family with number k.
constexpr TPictureSlot Meta(int k) {
    return {TPictureFamily::metafile, k};
}

// The box spans from the stored corner to the corner plus the scale times the pixel size,
// normalised. For example 100 + 2 * 30 = 160 and 50 + 2 * 20 = 90. A scale of -2 gives 100 - 60 =
// 40, so the box runs 40..100. A y scale of -0.25 gives 50 - 5 = 45, so it runs 45..50.
TEST(PictureBox, ScalesStretchFromTheStoredCornerAndNegativeScalesMirror) {
    struct Case {
        TPicturePlacement placement;
        TPictureSize size;
        TPlaneBox expected;
    };
    const std::vector<Case> cases = {
        {{"a.jpg", 100, 50, 2, 2}, {30, 20}, {100, 50, 160, 90}},
        {{"a.jpg", 100, 50, -2, 2}, {30, 20}, {40, 50, 100, 90}},
        {{"a.jpg", 100, 50, 0.5, -0.25}, {30, 20}, {100, 45, 115, 50}},
        // Far beyond 32 bits: kept exactly in double.
        {{"a.jpg", 1e12, 0, 1e9, 1}, {1000, 1}, {1e12, 0, 1e12 + 1e12, 1}},
    };
    // Both families are expected to give the same box for the same placement.
    for (const TPictureFamily family : {TPictureFamily::jpeg, TPictureFamily::metafile}) {
        for (const Case& c : cases) {
            TBackgrounds b;
            const TPictureSlot slot{family, 4};
            SetPlacement(b, slot, c.placement);
            EXPECT_EQ(PictureBox(b, slot, c.size), c.expected)
                << "left " << c.placement.left << " xscale " << c.placement.xscale;
        }
    }
}

// A metafile slot reads the W-prefixed arrays and a JPEG slot the plain ones. Scales not set act
// as 1: the metafile box is -10 + 3 * 10 = 20 wide and 5..15 tall, the JPEG box 100..120 and
// 0..10.
TEST(PictureBox, MetafileSlotsUseTheirOwnFields) {
    TBackgrounds b;
    b.BackLeft[3] = 100;
    b.BackXScale[3] = 2;
    b.WBackLeft[3] = -10;
    b.WBackTop[3] = 5;
    b.WBackXScale[3] = 3;
    EXPECT_EQ(PictureBox(b, Meta(3), {10, 10}), (TPlaneBox{-10, 5, 20, 15}));
    EXPECT_EQ(PictureBox(b, Jpeg(3), {10, 10}), (TPlaneBox{100, 0, 120, 10}));
}

// JPEG slots 1 and 2 and metafile slot 1 overlap around (50, 50); JPEG slot 3 is named but its picture
// is missing.
class PictureHits : public ::testing::Test {
protected:
    // The boxes are JPEG 1 at 40..60, JPEG 2 at 0..100 and metafile 1 at 30..60. JPEG 3 has no
    // size entry, so it is never hit.
    void SetUp() override {
        SetPlacement(b, Jpeg(1), {"one.jpg", 40, 40, 1, 1});
        SetPlacement(b, Jpeg(2), {"two.jpg", 0, 0, 1, 1});
        SetPlacement(b, Meta(1), {"one.svg", 30, 30, 1, 1});
        SetPlacement(b, Jpeg(3), {"gone.jpg", 200, 200, 1, 1});
        sizes[Jpeg(1).slot] = {20, 20};
        sizes[Jpeg(2).slot] = {100, 100};
        metaSizes[Meta(1).slot] = {30, 30};
    }
    // Returns no size for a slot missing from its family's table, which is how a picture whose
    // file is missing is modelled.
    TPictureSizeOf SizeOf() const {
        return [this](TPictureSlot slot) -> std::optional<TPictureSize> {
            const auto& table = slot.family == TPictureFamily::jpeg ? sizes : metaSizes;
            const auto found = table.find(slot.slot);
            if (found == table.end())
                return std::nullopt;
            return found->second;
        };
    }
    TBackgrounds b;
    std::map<int, TPictureSize> sizes, metaSizes;
};

TEST_F(PictureHits, TheFamilyOnTopIsTestedFirstThenSlotsOneToTen) {
    struct Case {
        bool jpegFirst;
        double x, y;
        std::optional<TPictureSlot> expected;
    };
    // (50, 50) lies in all three boxes. At (35, 35) JPEG 1 is missed, and JPEG 2 wins over
    // metafile 1 because the JPEGs are on top. At (60, 60) both JPEG 1 and metafile 1 include the
    // corner, and the metafile on top wins. (210, 210) is JPEG 3, which has no size.
    const std::vector<Case> cases = {
        {true, 50, 50, Meta(1)},  // metafiles are drawn last, so they lie on top
        {false, 50, 50, Jpeg(1)}, // JPEGs on top: the lower slot number is on top
        {false, 35, 35, Jpeg(2)}, // outside slot 1
        {true, 5, 5, Jpeg(2)},    // only the JPEG slot 2 is there
        {true, 60, 60, Meta(1)},  // the box's corner belongs to it
        {true, 210, 210, std::nullopt}, {true, -1, 50, std::nullopt},
    };
    for (const Case& c : cases) {
        b.JpegFirst = c.jpegFirst;
        EXPECT_EQ(HitPicture(b, c.x, c.y, SizeOf()), c.expected)
            << "at " << c.x << ", " << c.y << " JpegFirst " << c.jpegFirst;
    }
}

TEST_F(PictureHits, MirroredPicturesAreHitInTheirBox) {
    // 400 - 2 * 20 = 360, so the box is 360..400 on both axes.
    SetPlacement(b, Jpeg(1), {"one.jpg", 400, 400, -2, -2}); // covers 360..400 on both axes
    b.JpegFirst = false;
    EXPECT_EQ(HitPicture(b, 380, 370, SizeOf()), Jpeg(1));
    EXPECT_FALSE(HitPicture(b, 410, 380, SizeOf()).has_value());
    // An empty size function knows no sizes, so no picture can be hit.
    EXPECT_FALSE(HitPicture(b, 380, 370, TPictureSizeOf{}).has_value());
}

// A 100 x 50 pixel picture in JPEG slot 2.
class FrameBox : public ::testing::Test {
protected:
    static constexpr TPictureSize kSize{100, 50};
    // Applies the edited box to a fresh slot 2 holding the given placement and returns the
    // placement that results. h and v choose whether the horizontal and vertical sizes follow the
    // box.
    TPicturePlacement After(const TPicturePlacement& before, TPlaneBox edited, bool h, bool v,
                            TPictureFamily family = TPictureFamily::jpeg) {
        TBackgrounds b;
        const TPictureSlot slot{family, 2};
        SetPlacement(b, slot, before);
        ApplyFrameBox(b, slot, kSize, edited, h, v);
        return Placement(b, slot);
    }
};

TEST_F(FrameBox, DraggedBoxesGiveThePlacementsThatCoverThem) {
    struct Case {
        const char* what;
        TPicturePlacement before;
        TPlaneBox edited;
        bool h, v;
        TPicturePlacement expected;
    };
    const TPicturePlacement plain{"p.jpg", 100, 50, 1, 1};
    const TPicturePlacement mirrored{"p.jpg", 200, 100, -1, -1}; // covers 100..200, 50..100
    // Worked examples: a 150-wide box over 100 pixels gives 1.5, and 80 / 100 gives 0.8. A right
    // edge dragged to 60 gives (60 - 100) / 100 = -0.4, keeping the left corner as the anchor.
    // With h and v false only the position changes. A mirrored picture stores its right and bottom
    // edges. A zero width becomes 0.01. A crossing to 99.5 becomes -0.01 anchored at 100.5, so the
    // box is 99.5..100.5.
    const std::vector<Case> cases = {
        {"right edge out by 50", plain, {100, 50, 250, 100}, true, false, {"p.jpg", 100, 50, 1.5, 1}},
        {"left edge in by 20", plain, {120, 50, 200, 100}, true, false, {"p.jpg", 120, 50, 0.8, 1}},
        {"bottom edge down by 25", plain, {100, 50, 200, 125}, false, true, {"p.jpg", 100, 50, 1, 1.5}},
        {"corner both ways", plain, {90, 40, 200, 100}, true, true, {"p.jpg", 90, 40, 1.1, 1.2}},
        {"right edge past the left", plain, {100, 50, 60, 100}, true, false, {"p.jpg", 100, 50, -0.4, 1}},
        {"top edge past the bottom", plain, {100, 110, 200, 100}, false, true, {"p.jpg", 100, 110, 1, -0.2}},
        {"moved", plain, {130, 40, 230, 90}, false, false, {"p.jpg", 130, 40, 1, 1}},
        {"moved, mirrored", mirrored, {110, 60, 210, 110}, false, false, {"p.jpg", 210, 110, -1, -1}},
        {"mirrored, right edge out",
         mirrored,
         {100, 50, 250, 100},
         true,
         false,
         {"p.jpg", 250, 100, -1.5, -1}},
        {"mirrored, left edge past the right",
         mirrored,
         {300, 50, 200, 100},
         true,
         false,
         {"p.jpg", 200, 100, 1, -1}},
        {"collapsed to a line", plain, {100, 50, 100, 100}, true, false, {"p.jpg", 100, 50, 0.01, 1}},
        {"crossed to a sliver", plain, {100, 50, 99.5, 100}, true, false, {"p.jpg", 100.5, 50, -0.01, 1}},
    };
    for (const Case& c : cases) {
        for (const TPictureFamily family : {TPictureFamily::jpeg, TPictureFamily::metafile}) {
            const TPicturePlacement got = After(c.before, c.edited, c.h, c.v, family);
            EXPECT_DOUBLE_EQ(got.left, c.expected.left) << c.what;
            EXPECT_DOUBLE_EQ(got.top, c.expected.top) << c.what;
            EXPECT_DOUBLE_EQ(got.xscale, c.expected.xscale) << c.what;
            EXPECT_DOUBLE_EQ(got.yscale, c.expected.yscale) << c.what;
            EXPECT_EQ(got.name, c.expected.name) << c.what;
        }
    }
}

// Every corner case checks that the picture afterwards covers exactly the box from the old left
// and top corner to the dragged point, whichever way round they lie.
TEST_F(FrameBox, AnAdjustedPictureCoversTheDraggedBox) {
    // Every corner dragged anywhere (crossings included): the picture then covers the box, normalised.
    const TPicturePlacement starts[] = {
        {"p", 100, 50, 1, 1}, {"p", 200, 100, -1, -1}, {"p", 0, 0, 2.5, -0.5}};
    const double xs[] = {-40, 97, 180, 400};
    const double ys[] = {-3, 20, 48, 300};
    for (const TPicturePlacement& start : starts) {
        for (const double x : xs) {
            for (const double y : ys) {
                TBackgrounds b;
                SetPlacement(b, Jpeg(1), start);
                const TPlaneBox before = PictureBox(b, Jpeg(1), kSize);
                ApplyFrameBox(b, Jpeg(1), kSize, {before.left, before.top, x, y}, true, true);
                const TPlaneBox want{std::min(before.left, x), std::min(before.top, y),
                                     std::max(before.left, x), std::max(before.top, y)};
                const TPlaneBox got = PictureBox(b, Jpeg(1), kSize);
                EXPECT_DOUBLE_EQ(got.left, want.left) << x << ", " << y;
                EXPECT_DOUBLE_EQ(got.top, want.top) << x << ", " << y;
                EXPECT_DOUBLE_EQ(got.right, want.right) << x << ", " << y;
                EXPECT_DOUBLE_EQ(got.bottom, want.bottom) << x << ", " << y;
            }
        }
    }
}

TEST_F(FrameBox, OnlyTheChosenSlotChanges) {
    TBackgrounds b;
    SetPlacement(b, Jpeg(1), {"j.jpg", 1, 2, 3, 4});
    SetPlacement(b, Meta(2), {"m.svg", 5, 6, 7, 8});
    const TBackgrounds before = b;
    // Slot 2 had no placement. With the 100 x 50 size the box gives scales 10 / 100 = 0.1 and 10 /
    // 50 = 0.2, and the name stays empty.
    ApplyFrameBox(b, Jpeg(2), kSize, {0, 0, 10, 10}, true, true);
    TBackgrounds expected = before;
    SetPlacement(expected, Jpeg(2), {"", 0, 0, 0.1, 0.2});
    EXPECT_EQ(b, expected);
    // Slot numbers 0 and 11 lie outside 1..10 and change nothing.
    ApplyFrameBox(b, Jpeg(0), kSize, {0, 0, 10, 10}, true, true);
    ApplyFrameBox(b, Meta(11), kSize, {0, 0, 10, 10}, true, true);
    EXPECT_EQ(b, expected);
}

TEST(PictureSlots, ClearResetsAndSwapExchangesWithinAFamily) {
    TBackgrounds b;
    SetPlacement(b, Meta(3), {"three.svg", 1, 2, 3, 4});
    SetPlacement(b, Meta(4), {"four.svg", 5, 6, -7, 8});
    SetPlacement(b, Jpeg(3), {"j3.jpg", 9, 9, 9, 9});
    // Swapping exchanges names, corners and scales between two slots of the same family and leaves
    // the other family alone.
    SwapSlots(b, TPictureFamily::metafile, 3, 4);
    EXPECT_EQ(Placement(b, Meta(3)), (TPicturePlacement{"four.svg", 5, 6, -7, 8}));
    EXPECT_EQ(Placement(b, Meta(4)), (TPicturePlacement{"three.svg", 1, 2, 3, 4}));
    EXPECT_EQ(Placement(b, Jpeg(3)), (TPicturePlacement{"j3.jpg", 9, 9, 9, 9}));
    EXPECT_EQ(Placement(b, Jpeg(4)), TPicturePlacement{});

    // A cleared slot has an empty name, a corner at 0, 0 and scales of 1; for a metafile slot
    // these are written to the W-prefixed arrays.
    ClearSlot(b, Meta(4));
    EXPECT_EQ(Placement(b, Meta(4)), (TPicturePlacement{"", 0, 0, 1, 1}));
    EXPECT_EQ(b.WBackgroundName[4], "");
    EXPECT_EQ(b.WBackXScale[4], 1);

    const TBackgrounds before = b;
    // Swaps that name slot 0 or 11 are ignored.
    SwapSlots(b, TPictureFamily::jpeg, 0, 3);
    SwapSlots(b, TPictureFamily::jpeg, 10, 11);
    EXPECT_EQ(b, before);
}

} // namespace
} // namespace zan
