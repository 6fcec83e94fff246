/*
 * Checks the plane transforms (translate, rescale, rotate, do nothing) and their undo through the
 * transform stack on networks built by the fixture. Spread builds a seeded random chain of linked
 * nodes with shape points, some at fractional real positions. Places snapshots every point's
 * integer and real position, and ExpectPlaces compares a later snapshot against it and then runs
 * the editing invariants. Most tests apply Transform, check positions, totals or settings, then
 * undo with TakeStack, so each case starts again from the untransformed network. Other tests cover
 * dialog clamping, hidden layers, hash cell sizes, backgrounds and the plot cursor, and how real
 * positions are kept.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "../editing/EditingInvariants.h"
#include "../model/NetworkFixture.h"
#include "geometry/Transforms.h"

namespace zan {
namespace {

// One point's integer and real position at one moment; the pointer is what matches a point across
// two snapshots.
struct TPlace {
    TNetworkPoint* point;
    std::int32_t x, y;
    TRealPoint real;
};

class Transforms : public testing::NetworkFixture {
protected:
    // A network of nodes and links with shape points spread over the plane, some nodes at real
    // positions a projection or an import would give.
    void Spread(int nodes, std::uint32_t seed) {
        // A fixed seed builds the same network on every run, so a failing comparison repeats.
        std::mt19937 random(seed);
        std::uniform_int_distribution<std::int32_t> coordinate(-200000, 200000);
        std::vector<TNode*> made;
        for (int i = 0; i < nodes; ++i) {
            TNode* n = Node(coordinate(random), coordinate(random));
            n->Layer = static_cast<std::uint8_t>(1 + i % 3);
            // Every fourth node gets a real position off its integer one (i = 4 gives x + 0.254, y
            // - 0.5), so an undo must also restore fractions the integers cannot hold. The point
            // is taken out of the hash before its position changes and placed back after, the
            // order used wherever these tests move a point.
            if (i % 4 == 0) {
                net.Hash.UnplacePoint(*n);
                net.Hash.SetRealPosition(*n, n->x_cent + 0.25 + i * 1e-3, n->y_cent - 0.5);
                net.Hash.PlacePoint(*n);
            }
            // Each node after the first links to the one before, giving a chain whose links each
            // carry two shape points.
            if (!made.empty())
                Link(made.back(), n, {{coordinate(random), coordinate(random)}, {coordinate(random), 7}});
            made.push_back(n);
        }
    }
    std::vector<TPlace> Places() {
        std::vector<TPlace> out;
        // Nodes and shape points alike are collected, so shape points are checked by every
        // comparison.
        net.Hash.ForEachPoint([&](TNetworkPoint& p) {
            out.push_back({&p, p.x_cent, p.y_cent, net.Hash.RealPosition(p)});
        });
        // Transforms move points without making or freeing any, so sorting by address gives the
        // same order before and after, and ExpectPlaces can compare index by index.
        std::sort(out.begin(), out.end(), [](const TPlace& a, const TPlace& b) { return a.point < b.point; });
        return out;
    }
    void ExpectPlaces(const std::vector<TPlace>& before) {
        const std::vector<TPlace> now = Places();
        ASSERT_EQ(now.size(), before.size());
        for (std::size_t i = 0; i < now.size(); ++i) {
            ASSERT_EQ(now[i].point, before[i].point);
            EXPECT_EQ(now[i].x, before[i].x) << i;
            EXPECT_EQ(now[i].y, before[i].y) << i;
            // The reals come back within rounding errors of the larger coordinate.
            const double error =
                1e-12 * std::max({1.0, std::abs(before[i].real.x), std::abs(before[i].real.y)});
            EXPECT_NEAR(now[i].real.x, before[i].real.x, error) << i;
            EXPECT_NEAR(now[i].real.y, before[i].real.y, error) << i;
        }
        testing::CheckEditingInvariants(net);
    }
};

TEST_F(Transforms, EveryTransformAndItsUndoPutEveryPointBack) {
    Spread(300, 7);
    window.ZoomState = 10;
    const std::vector<TPlace> start = Places();
    struct Step {
        TransformAction action;
        double x, y;
    };
    // The steps include unequal factors, a mirror (-1, 1) and a translation by a fraction, so the
    // undo is checked for each kind.
    const std::vector<Step> steps = {
        {TransformAction::ReScaleIt, 2, 2},   {TransformAction::ReScaleIt, 0.5, 0.5},
        {TransformAction::RotateIt, 33.3, 0}, {TransformAction::TranslateIt, 0.1, -7.3},
        {TransformAction::ReScaleIt, 3, 0.7}, {TransformAction::RotateIt, -90, 0},
        {TransformAction::ReScaleIt, -1, 1},  {TransformAction::TranslateIt, 5000, 0}};
    for (const Step& s : steps) {
        const std::vector<TPlace> before = Places();
        ASSERT_TRUE(Transform(net, window, s.action, s.x, s.y));
        testing::CheckEditingInvariants(net);
        // Each alone is undone exactly...
        ASSERT_TRUE(Transform(net, window, TransformAction::TakeStack));
        ExpectPlaces(before);
        // The step is applied again after its check, so the stack ends holding all eight steps for
        // the sequence undo below.
        ASSERT_TRUE(Transform(net, window, s.action, s.x, s.y));
    }
    // ... and so is the whole sequence, newest first.
    EXPECT_EQ(net.TransformStack.size(), steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i)
        ASSERT_TRUE(Transform(net, window, TransformAction::TakeStack));
    ExpectPlaces(start);
    EXPECT_FALSE(Transform(net, window, TransformAction::TakeStack)) << "nothing left to undo";
    // With everything undone, the running totals are back to the identity.
    EXPECT_NEAR(net.TransformTotals.sx, 1, 1e-12);
    EXPECT_NEAR(net.TransformTotals.tx, 0, 1e-9);
    EXPECT_NEAR(net.TransformTotals.theta, 0, 1e-9);
}

// 40000 nodes plus two shape points on each of the 39999 links give about 120000 points.
TEST_F(Transforms, ALargeNetworkMovesOnTwoThreadsAndComesBack) {
    // Enough points for the points to be moved by two threads at once.
    Spread(40000, 11);
    ASSERT_GT(net.Hash.PointCount(), 100000);
    const std::vector<TPlace> start = Places();
    ASSERT_TRUE(Transform(net, window, TransformAction::RotateIt, 71.5));
    ASSERT_TRUE(Transform(net, window, TransformAction::ReScaleIt, 1.5, 0.5));
    ASSERT_TRUE(Transform(net, window, TransformAction::TakeStack));
    ASSERT_TRUE(Transform(net, window, TransformAction::TakeStack));
    ExpectPlaces(start);
}

TEST_F(Transforms, PointsMoveAsTheTransformSays) {
    TNode* a = Node(100, 0);
    TNode* b = Node(-30, 45);
    TLinkValues* ab = Link(a, b, {{10, 10}});
    TShapePoint* sp = ab->ShapePoints[0];
    struct Case {
        TransformAction action;
        double x, y;
        TPoint a, b, sp;
    };
    // Each case starts from a (100, 0), b (-30, 45) and sp (10, 10), since every case is undone
    // before the next. For the rotation, (x, y) becomes (-y, x): b goes to (-45, -30).
    const Case cases[] = {
        {TransformAction::TranslateIt, 5, -5, {105, -5}, {-25, 40}, {15, 5}},
        {TransformAction::ReScaleIt, 2, 3, {200, 0}, {-60, 135}, {20, 30}},
        // y grows downwards: a positive angle turns the picture clockwise.
        {TransformAction::RotateIt, 90, 0, {0, 100}, {-45, -30}, {-10, 10}},
        {TransformAction::ReScaleIt, -1, 1, {-100, 0}, {30, 45}, {-10, 10}},
        // Halves round to even.
        {TransformAction::ReScaleIt, 0.5, 0.5, {50, 0}, {-15, 22}, {5, 5}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Transform(net, window, c.action, c.x, c.y));
        EXPECT_EQ(a->Position(), c.a);
        EXPECT_EQ(b->Position(), c.b);
        EXPECT_EQ(sp->Position(), c.sp);
        testing::CheckEditingInvariants(net);
        EXPECT_TRUE(net.Modified);
        ASSERT_TRUE(Transform(net, window, TransformAction::TakeStack));
        // The undo returns the integer position exactly, not only within a unit.
        EXPECT_EQ(a->Position(), (TPoint{100, 0}));
    }
    // The real position keeps the half that the integer position rounds away.
    Transform(net, window, TransformAction::ReScaleIt, 0.5, 0.5);
    EXPECT_EQ(net.Hash.RealPosition(*b), (TRealPoint{-15, 22.5}));
}

TEST_F(Transforms, PositionsBeyondThePlaneAreHeldAtItsEdgeButKept) {
    // 511000 + 5000 = 516000 is held at 512000 on the plane, while the real position keeps 516000.
    TNode* n = Node(511000, 0);
    Transform(net, window, TransformAction::TranslateIt, 5000, 0);
    EXPECT_EQ(n->x_cent, 512000);
    EXPECT_EQ(net.Hash.RealPosition(*n).x, 516000);
    // A second transform, not an undo, starts from the kept position.
    Transform(net, window, TransformAction::TranslateIt, -5000, 0);
    // Starting from the kept 516000, the point lands at 511000, not 507000.
    EXPECT_EQ(n->x_cent, 511000);
    testing::CheckEditingInvariants(net);
}

TEST_F(Transforms, DialogValuesAreBroughtIntoRange) {
    // Each pair is input and expected output: factors below 0.01 (zero, NaN, -2) become 0.01, and
    // factors above 100 become 100; -1, the mirror, stays -1.
    const std::pair<double, double> factors[] = {{0.001, 0.01}, {0, 0.01},  {-1, -1},   {-2, 0.01},
                                                 {0.5, 0.5},    {100, 100}, {150, 100}, {NAN, 0.01}};
    for (auto [in, out] : factors)
        EXPECT_EQ(ClampScaleFactor(in), out) << in;
    EXPECT_EQ(ClampTranslation(600000), 512000);
    EXPECT_EQ(ClampTranslation(-600000), -512000);
    EXPECT_EQ(ClampTranslation(12.5), 12.5);
    // Angles are accepted from -360 to 360 inclusive; NaN is refused.
    EXPECT_TRUE(RotationAngleAllowed(-360));
    EXPECT_TRUE(RotationAngleAllowed(360));
    EXPECT_FALSE(RotationAngleAllowed(370));
    EXPECT_FALSE(RotationAngleAllowed(NAN));
}

TEST_F(Transforms, SumsFollowTransformsAndUndo) {
    Node(10, 10);
    Transform(net, window, TransformAction::RotateIt, 90);
    // 90 + 300 = 390 is reported as 30, so the total angle wraps at 360; the undo brings back 90.
    Transform(net, window, TransformAction::RotateIt, 300);
    EXPECT_DOUBLE_EQ(net.TransformTotals.theta, 30);
    Transform(net, window, TransformAction::TakeStack);
    EXPECT_DOUBLE_EQ(net.TransformTotals.theta, 90);
    Transform(net, window, TransformAction::ReScaleIt, 2, 4);
    Transform(net, window, TransformAction::TranslateIt, 3, -1);
    EXPECT_DOUBLE_EQ(net.TransformTotals.sx, 2);
    EXPECT_DOUBLE_EQ(net.TransformTotals.sy, 4);
    EXPECT_DOUBLE_EQ(net.TransformTotals.tx, 3);
    EXPECT_DOUBLE_EQ(net.TransformTotals.ty, -1);
    // Values are shown with eight decimals.
    EXPECT_EQ(FormatTransformValue(2), "2.00000000");
}

TEST_F(Transforms, UnseenLayersStayInPlaceAndTheirUndoAsWell) {
    TNode* seen = Node(100, 100);
    TNode* unseen = Node(200, 200);
    unseen->Layer = 5;
    TLinkValues* link = Link(seen, unseen, {{150, 150}});
    // Layer 5 is hidden at zoom state 10, and the last argument of the translation exempts hidden
    // layers.
    window.selectedlayers[5] = 12; // shown from zoom state 12 on
    window.ZoomState = 10;
    Transform(net, window, TransformAction::TranslateIt, 10, 0, true);
    EXPECT_EQ(seen->Position(), (TPoint{110, 100}));
    EXPECT_EQ(unseen->Position(), (TPoint{200, 200}));
    EXPECT_EQ(link->ShapePoints[0]->Position(), (TPoint{160, 150})) << "shape points always move";
    // Zooming in between shows layer 5 now; the undo still leaves the node the transform left.
    window.ZoomState = 14;
    Transform(net, window, TransformAction::TakeStack);
    EXPECT_EQ(seen->Position(), (TPoint{100, 100}));
    EXPECT_EQ(unseen->Position(), (TPoint{200, 200}));
    EXPECT_EQ(link->ShapePoints[0]->Position(), (TPoint{150, 150}));
    // Without exemption every node moves.
    window.ZoomState = 10;
    Transform(net, window, TransformAction::TranslateIt, 10, 0, false);
    EXPECT_EQ(unseen->Position(), (TPoint{210, 200}));
}

TEST_F(Transforms, ScalingChoosesCellSizesTheKeysCanHold) {
    for (int i = 0; i < 50; ++i)
        Node(i * 37 - 900, (i % 7) * 53);
    const std::int32_t cell = net.Hash.MyXCellSize;
    // Scaling by 100 grows the cell size but never past kMaxCellSize; scaling by 0.01 never
    // shrinks it below kMinCellSize.
    Transform(net, window, TransformAction::ReScaleIt, 100, 100);
    EXPECT_LE(net.Hash.MyXCellSize, kMaxCellSize);
    EXPECT_GT(net.Hash.MyXCellSize, cell);
    testing::CheckEditingInvariants(net);
    Transform(net, window, TransformAction::TakeStack);
    Transform(net, window, TransformAction::ReScaleIt, 0.01, 0.01);
    EXPECT_GE(net.Hash.MyXCellSize, kMinCellSize);
    EXPECT_GE(net.Hash.MyYCellSize, kMinCellSize);
    testing::CheckEditingInvariants(net);
    // A translation keeps the sizes.
    const std::int32_t now = net.Hash.MyXCellSize;
    Transform(net, window, TransformAction::TranslateIt, 1000, 0);
    EXPECT_EQ(net.Hash.MyXCellSize, now);
}

TEST_F(Transforms, BackgroundsAndThePlotCursorGoAlongInEveryView) {
    Node(0, 0);
    Node(1000, 500);
    window.Backgrounds.BackgroundName[1] = "map.png";
    window.Backgrounds.BackLeft[1] = 100;
    window.Backgrounds.BackTop[1] = 50;
    window.CurPosX = 300;
    window.CurPosY = 400;
    // The view is a copy; FollowTransform must update it and the window alike.
    TWindowSettings view = window;
    const auto t = Transform(net, window, TransformAction::ReScaleIt, 2, 3);
    ASSERT_TRUE(t);
    FollowTransform(*t, window, view);
    for (const TWindowSettings* w : {&window, &view}) {
        // Worked: BackLeft 100 * 2 = 200, BackTop 50 * 3 = 150, cursor 300 * 2 = 600 and 400 * 3 =
        // 1200, XMax 1000 * 2 = 2000, YMax 500 * 3 = 1500.
        EXPECT_EQ(w->Backgrounds.BackLeft[1], 200);
        EXPECT_EQ(w->Backgrounds.BackTop[1], 150);
        EXPECT_EQ(w->Backgrounds.BackXScale[1], 2);
        EXPECT_EQ(w->Backgrounds.BackYScale[1], 3);
        EXPECT_EQ(w->CurPosX, 600);
        EXPECT_EQ(w->CurPosY, 1200);
        EXPECT_EQ(w->XMax, 2000);
        EXPECT_EQ(w->YMax, 1500);
        EXPECT_EQ(w->HorzPosition, 0);
    }
    const auto r = Transform(net, window, TransformAction::RotateIt, 90);
    FollowTransform(*r, window, view);
    // The rotation by 90 maps the background corner (200, 150) to (-150, 200), the same (x, y) to
    // (-y, x) as for points.
    EXPECT_EQ(view.Backgrounds.BackLeft[1], -150);
    EXPECT_EQ(view.Backgrounds.BackTop[1], 200);
}

TEST_F(Transforms, ExactPositionsGiveWayToEditsAndReusedSlots) {
    TNode* n = Node(10, 10);
    Transform(net, window, TransformAction::ReScaleIt, 0.5, 0.5);
    EXPECT_EQ(net.Hash.RealPosition(*n), (TRealPoint{5, 5}));
    Transform(net, window, TransformAction::ReScaleIt, 0.5, 0.5);
    // 2.5 is kept as the real position while the integer position rounds to 2.
    EXPECT_EQ(net.Hash.RealPosition(*n), (TRealPoint{2.5, 2.5}));
    // An edit that puts the point elsewhere makes its integer position the exact one.
    net.Hash.UnplacePoint(*n);
    n->x_cent = 40;
    net.Hash.PlacePoint(*n);
    // Both coordinates take the integer position, so the y fraction is dropped along with the x
    // one.
    EXPECT_EQ(net.Hash.RealPosition(*n), (TRealPoint{40, 2}));
    // A node made in the slot of a destroyed one does not inherit its reals.
    TNode* m = Node(7, 7);
    net.Hash.SetRealPosition(*m, 7.25, 7.25);
    net.Hash.UnplacePoint(*m);
    // The new node below reuses the disposed slot and must not see its 7.25.
    net.Hash.DisposePoint(m);
    TNode* again = Node(7, 7);
    EXPECT_EQ(net.Hash.RealPosition(*again), (TRealPoint{7, 7}));
    // A NaN coordinate is refused and the point stays where it was.
    EXPECT_FALSE(net.Hash.SetRealPosition(*again, NAN, 1));
    EXPECT_EQ(again->Position(), (TPoint{7, 7}));
}

TEST_F(Transforms, DoNothingPutsMovedPointsIntoTheirCells) {
    std::vector<TNode*> nodes;
    for (int i = 0; i < 20; ++i)
        nodes.push_back(Node(i * 3000, -i * 2000));
    // Positions changed behind the table's back, as a bulk update does.
    for (TNode* n : nodes)
        n->x_cent += 5000;
    // DoNothing files them in their new cells and pushes nothing onto the stack; node 3 ends at
    // 9000 + 5000 = 14000.
    Transform(net, window, TransformAction::DoNothing);
    testing::CheckEditingInvariants(net);
    EXPECT_TRUE(net.TransformStack.empty());
    EXPECT_EQ(nodes[3]->x_cent, 14000);
}

} // namespace
} // namespace zan
