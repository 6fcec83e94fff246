// Elevations filled by a constant, along links and by triangulation, on small networks built through
// the hash table; and the triangulation itself checked independently on random, duplicated,
// collinear and cocircular point sets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "geometry/Delaunay.h"
#include "geometry/Elevations.h"
#include "model/Network.h"
#include "model/WindowSettings.h"

namespace zan {
namespace {

// Nodes and links made through the hash table, as the program makes them.
TNode* NodeAt(TNetwork& net, std::int32_t x, std::int32_t y, std::int32_t elev, bool locked = false) {
    // InsertNode requires the cell out-parameter, but this helper ignores what it receives.
    THashEntry* cell = nullptr;
    TNode* n = net.Hash.InsertNode(x, y, 0, true, cell);
    EXPECT_NE(n, nullptr);
    n->elev = elev;
    // IsFeature is the elevation lock. The tests below show that locked nodes are neither mesh
    // vertices nor filled.
    n->IsFeature = locked;
    return n;
}

TLinkValues* Link(TNetwork& net, TNode* a, TNode* b, const std::vector<TPoint>& shape = {}) {
    TLink* l1 = nullptr;
    TLink* l2 = nullptr;
    // InsertLink also fills l1 and l2, but only the shared values are kept. Shape points go in
    // with their index, so ShapePoints[i] is shape[i].
    TLinkValues* link = net.Hash.InsertLink(*a, *b, l1, l2, 0, true);
    for (std::size_t i = 0; i < shape.size(); ++i)
        net.Hash.InsertShapePoint(shape[i].x, shape[i].y, *link, static_cast<std::int32_t>(i));
    return link;
}

// Fixes the third flag of the full call to false. computeshape lets shape points be filled, and
// LockOut locks each node that gets filled.
TElevationOutcome Triangulate(TNetwork& net, bool computeshape = false, bool LockOut = false) {
    return SetElevationsTriangulation(net, computeshape, false, LockOut);
}

struct TVertexCase {
    std::int32_t x, y, z;
};
struct TQueryCase {
    std::int32_t x, y, expected;
};
// Vertices are known nodes. Queries are nodes at 0, and an expected 0 marks a point left unfilled.
struct TTriangulationCase {
    std::string name;
    std::vector<TVertexCase> vertices;
    std::vector<TQueryCase> queries;
};

// Known points and points to fill, each case on its own network; every query is a node at 0.
TEST(ElevationsTest, TriangulationInterpolatesInsideTheHullAndLeavesZeroOutside) {
    // The right triangle lies on z = 10 + 0.1x + 0.2y, giving (20,30) → 18 and (50,50) on the
    // hypotenuse → 25. (60,60) and (-1,0) lie outside and stay 0, and a query sitting on a vertex
    // takes that vertex's value. In the halves case, (1,0) works out to 10.5 and (11,0) to 11.5;
    // these round to 10 and 12, the even neighbours.
    const std::vector<TTriangulationCase> cases = {
        {"right triangle",
         {{0, 0, 10}, {100, 0, 20}, {0, 100, 30}},
         {{50, 0, 15},
          {20, 30, 18},
          {60, 60, 0},
          {0, 0, 10},
          {0, 100, 30},
          {-1, 0, 0},
          {0, 50, 20},
          {50, 50, 25}}},
        {"halves go to even",
         {{0, 0, 10}, {2, 0, 11}, {0, 2, 13}, {10, 0, 11}, {12, 0, 12}, {10, 2, 11}},
         {{1, 0, 10}, {11, 0, 12}}},
        {"negative elevations",
         {{0, 0, -10}, {3, 0, -20}, {0, 3, -30}},
         {{1, 0, -13}, {1, 1, -20}, {2, 0, -17}}},
        {"two vertices make no triangle", {{0, 0, 10}, {100, 0, 20}}, {{50, 0, 0}}},
        {"collinear vertices make no triangle",
         {{0, 0, 10}, {50, 50, 20}, {100, 100, 30}},
         {{25, 25, 0}, {75, 75, 0}}},
        {"a vertex repeated is one vertex", {{0, 0, 10}, {0, 0, 10}, {100, 0, 20}}, {{50, 0, 0}}},
        // Four cocircular corners: either diagonal gives the same plane here.
        {"square on a plane",
         {{0, 0, 100}, {10, 0, 200}, {0, 10, 300}, {10, 10, 400}},
         {{5, 5, 250}, {5, 0, 150}, {10, 5, 300}, {3, 7, 270}}},
    };
    // Negative plane z = -10 - 10x/3 - 20y/3: (1,0) = -13.33 → -13 and (2,0) = -16.67 → -17. The
    // square lies on z = 100 + 10x + 20y, so (3,7) = 270 whichever diagonal is taken.
    for (const TTriangulationCase& c : cases) {
        SCOPED_TRACE(c.name);
        TNetwork net;
        for (const TVertexCase& v : c.vertices)
            NodeAt(net, v.x, v.y, v.z);
        std::vector<std::pair<TNode*, std::int32_t>> queries;
        for (const TQueryCase& q : c.queries)
            queries.emplace_back(NodeAt(net, q.x, q.y, 0), q.expected);
        const TElevationOutcome outcome = Triangulate(net);
        std::int64_t zeros = 0;
        for (const auto& [node, expected] : queries) {
            EXPECT_EQ(node->elev, expected) << "at " << node->x_cent << "," << node->y_cent;
            zeros += expected == 0;
        }
        // Omitted counts the query nodes left at 0 and Written counts those filled, and Modified
        // is set only when something was written.
        EXPECT_EQ(outcome.Omitted, zeros);
        EXPECT_EQ(outcome.Written, static_cast<std::int64_t>(queries.size()) - zeros);
        EXPECT_EQ(net.Modified, outcome.Written > 0);
    }
}

// Two known nodes share (0,0) with 10 and 50, and only one of them becomes a vertex.
TEST(ElevationsTest, OfTwoKnownPointsAtOnePositionTheFirstInTableOrderIsTheVertex) {
    TNetwork net;
    NodeAt(net, 0, 0, 10);
    NodeAt(net, 0, 0, 50);
    NodeAt(net, 100, 0, 20);
    NodeAt(net, 0, 100, 30);
    TNode* between = NodeAt(net, 0, 50, 0);
    // Which of the two comes first is the table's business; the first one met is the vertex.
    std::int32_t first = 0;
    net.Hash.ForEachPoint([&](const TNetworkPoint& p) {
        if (first == 0 && p.IsAt(0, 0))
            first = p.elev;
    });
    // Three vertices: the duplicate at (0,0) is dropped, whatever its elevation.
    const std::vector<TMeshVertex> vertices = ElevationVertices(net, false);
    ASSERT_EQ(vertices.size(), 3u);
    const auto origin = std::find_if(vertices.begin(), vertices.end(),
                                     [](const TMeshVertex& v) { return v.x == 0 && v.y == 0; });
    ASSERT_NE(origin, vertices.end());
    EXPECT_EQ(origin->z, first);
    Triangulate(net);
    // (0,50) is midway between the origin vertex and (0,100,30), so it gets 20 or 40 depending on
    // which origin value won.
    EXPECT_EQ(between->elev, (first + 30) / 2);
}

// Which points are vertices: drawn, known, unlocked; shape points only when asked and their link is
// not locked.
TEST(ElevationsTest, VertexSetFollowsTheLocks) {
    // a and b are vertices. The locked node, the undrawn node and the node at 0 are not. The shape
    // point with 60 joins only when shape points are asked for.
    TNetwork net;
    TNode* a = NodeAt(net, 0, 0, 10);
    TNode* b = NodeAt(net, 100, 0, 20);
    NodeAt(net, 0, 100, 30, true); // locked
    TNode* gone = NodeAt(net, 100, 100, 40);
    gone->IsDrawnN = false; // deleted
    NodeAt(net, 50, 50, 0); // unknown
    TLinkValues* link = Link(net, a, b, {{50, -10}});
    link->ShapePoints[0]->elev = 60;
    auto positions = [&](bool UseShape) {
        std::set<std::pair<std::int32_t, std::int32_t>> set;
        for (const TMeshVertex& v : ElevationVertices(net, UseShape))
            set.insert({v.x, v.y});
        return set;
    };
    using Set = std::set<std::pair<std::int32_t, std::int32_t>>;
    EXPECT_EQ(positions(false), (Set{{0, 0}, {100, 0}}));
    EXPECT_EQ(positions(true), (Set{{0, 0}, {100, 0}, {50, -10}}));
    // Locking the link removes its shape points from the set, even though the shape point itself
    // is unchanged.
    link->IsFeature = true;
    EXPECT_EQ(positions(true), (Set{{0, 0}, {100, 0}}));
}

TEST(ElevationsTest, LockedNodeKeepsItsZeroUntilUnlocked) {
    // The node at 0 sits inside the triangle, and both it and its link are locked.
    TNetwork net;
    TNode* a = NodeAt(net, 0, 0, 10);
    NodeAt(net, 100, 0, 20);
    NodeAt(net, 0, 100, 30);
    TNode* locked = NodeAt(net, 20, 30, 0, true);
    TLinkValues* link = Link(net, locked, a);
    link->IsFeature = true;

    // Triangulation counts the locked node as omitted. The OnlyZeros constant fill finds no other
    // node at 0 and writes nothing, so Modified stays false.
    EXPECT_EQ(Triangulate(net).Omitted, 1);
    EXPECT_EQ(SetPlanarElevations(net, true, false, 2.5).Written, 0);
    EXPECT_EQ(locked->elev, 0);
    EXPECT_FALSE(net.Modified);

    // UnlockElevations clears node and link locks alike and marks the network modified.
    UnlockElevations(net);
    EXPECT_FALSE(locked->IsFeature);
    EXPECT_FALSE(link->IsFeature);
    EXPECT_TRUE(net.Modified);
    EXPECT_EQ(Triangulate(net).Omitted, 0);
    // Unlocked, (20,30) gets 10 + 0.1·20 + 0.2·30 = 18.
    EXPECT_EQ(locked->elev, 18);
}

// With the lock check a filled node is locked, and so is not a vertex of the next pass; without it
// the filled node is a vertex next time.
TEST(ElevationsTest, LockCheckKeepsComputedNodesOutOfLaterMeshes) {
    for (const bool LockOut : {true, false}) {
        SCOPED_TRACE(LockOut ? "locking" : "not locking");
        TNetwork net;
        NodeAt(net, 0, 0, 10);
        NodeAt(net, 100, 0, 20);
        NodeAt(net, 0, 100, 30);
        TNode* filled = NodeAt(net, 20, 30, 0);
        TNode* outside = NodeAt(net, 100, 100, 0);
        Triangulate(net, false, LockOut);
        EXPECT_EQ(filled->elev, 18);
        // Only a filled node is locked: the outside node stayed 0 and so was not.
        EXPECT_EQ(filled->IsFeature, LockOut);
        EXPECT_FALSE(outside->IsFeature); // left at 0, so not locked

        // A second pass with one more known point: the filled node is a vertex only when unlocked.
        NodeAt(net, 200, 200, 70);
        // The known node at (200,200) widens the hull to take in (100,100), so the second pass
        // fills the outside node whether or not locking is on.
        const std::vector<TMeshVertex> vertices = ElevationVertices(net, false);
        const bool isVertex = std::any_of(vertices.begin(), vertices.end(),
                                          [](const TMeshVertex& v) { return v.x == 20 && v.y == 30; });
        EXPECT_EQ(isVertex, !LockOut);
        Triangulate(net, false, LockOut);
        EXPECT_NE(outside->elev, 0);
    }
}

// (50,0) lies on the hull edge from a to b, (60,-40) lies below it, and the far node at (500,500)
// is outside the hull.
TEST(ElevationsTest, OmittedCountsShapePointsEvenWhenTheyAreNotComputed) {
    TNetwork net;
    TNode* a = NodeAt(net, 0, 0, 10);
    TNode* b = NodeAt(net, 100, 0, 20);
    NodeAt(net, 0, 100, 30);
    TNode* far = NodeAt(net, 500, 500, 0);
    TLinkValues* link = Link(net, a, b, {{50, 0}, {60, -40}}); // one inside the hull, one outside
    Link(net, a, far);

    TElevationOutcome outcome = Triangulate(net, false);
    EXPECT_EQ(outcome.Omitted, 3); // the far node and both shape points
    EXPECT_EQ(link->ShapePoints[0]->elev, 0);

    outcome = Triangulate(net, true);
    EXPECT_EQ(outcome.Omitted, 2); // the far node and the shape point outside
    // With computeshape, (50,0) gets 15, the midpoint of 10 and 20.
    EXPECT_EQ(link->ShapePoints[0]->elev, 15);
    EXPECT_EQ(outcome.Written, 1);
    std::int64_t points = 0;
    net.Hash.ForEachPoint([&](const TNetworkPoint&) { ++points; });
    // Six points: four nodes and two shape points, so neither pass added any.
    EXPECT_EQ(points, 6);
}

// Elevations on a plane z = 5000 + 30x - 20y: the known points are every second grid point (many
// cocircular squares, many shared x and y), the rest are filled exactly; points beyond the known
// grid's hull stay 0. Shape points along grid lines are computed too.
TEST(ElevationsTest, GridOnAPlaneIsFilledExactly) {
    // The grid has x = -100..100 step 10 and y = -70..70 step 7. The plane is linear with integer
    // values at the vertices, so interpolation inside any triangle is exact.
    TNetwork net;
    auto plane = [](std::int32_t x, std::int32_t y) { return 5000 + 30 * x - 20 * y; };
    std::vector<TNode*> unknown;
    for (std::int32_t i = 0; i <= 20; ++i) {
        for (std::int32_t j = 0; j <= 20; ++j) {
            const std::int32_t x = i * 10 - 100;
            const std::int32_t y = j * 7 - 70;
            // Known points have even i and even j with i < 20, so the known x values stop at 80.
            // Unknown nodes at x = 90 and 100 lie outside the hull.
            const bool known = i % 2 == 0 && j % 2 == 0 && i < 20;
            TNode* n = NodeAt(net, x, y, known ? plane(x, y) : 0);
            if (!known)
                unknown.push_back(n);
        }
    }
    TLinkValues* link = Link(net, unknown.front(), unknown.back(), {{-33, -12}, {17, 41}, {95, 0}});
    std::vector<TElevationTriangle> triangles;
    // The fifth argument collects the mesh triangles. There are 10 known columns by 11 known rows,
    // so 9 × 10 squares, each split into two triangles.
    const TElevationOutcome outcome = SetElevationsTriangulation(net, true, false, false, &triangles);
    EXPECT_EQ(triangles.size(), 2u * 9u * 10u); // two triangles per known grid square
    std::int64_t zeros = 0;
    for (const TNode* n : unknown) {
        const bool inside = n->x_cent <= 80;
        EXPECT_EQ(n->elev, inside ? plane(n->x_cent, n->y_cent) : 0) << n->x_cent << "," << n->y_cent;
        zeros += !inside;
    }
    EXPECT_EQ(link->ShapePoints[0]->elev, plane(-33, -12));
    EXPECT_EQ(link->ShapePoints[1]->elev, plane(17, 41));
    EXPECT_EQ(link->ShapePoints[2]->elev, 0);
    // Omitted is the unfilled nodes plus the shape point at (95,0), which lies past x = 80.
    EXPECT_EQ(outcome.Omitted, zeros + 1);
}

// Elevations are stored in ten-thousandths, so the constant 2.5 becomes 25000 and 70000 stands for
// 7. The locked node is never written. OnlyZeros spares the node at 70000, and computeshape adds
// the shape point, giving Written 2, 1, 3 and 2.
TEST(ElevationsTest, ConstantFillsUnlockedNodesAndOptionallyShapePoints) {
    struct Case {
        bool OnlyZeros, computeshape;
        std::int32_t zeroNode, knownNode, lockedNode, shapePoint;
        std::int64_t written;
    };
    // Start: a node at 0, a node at 70000, a locked node at 0, a shape point at 0; constant 2.5.
    const std::vector<Case> cases = {
        {false, false, 25000, 25000, 0, 0, 2},
        {true, false, 25000, 70000, 0, 0, 1},
        {false, true, 25000, 25000, 0, 25000, 3},
        {true, true, 25000, 70000, 0, 25000, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.OnlyZeros) + std::to_string(c.computeshape));
        TNetwork net;
        TNode* zero = NodeAt(net, 0, 0, 0);
        TNode* known = NodeAt(net, 10, 0, 70000);
        TNode* locked = NodeAt(net, 20, 0, 0, true);
        TLinkValues* link = Link(net, zero, known, {{5, 5}});
        const TElevationOutcome outcome = SetPlanarElevations(net, c.OnlyZeros, c.computeshape, 2.5);
        EXPECT_FALSE(outcome.Error);
        EXPECT_EQ(zero->elev, c.zeroNode);
        EXPECT_EQ(known->elev, c.knownNode);
        EXPECT_EQ(locked->elev, c.lockedNode);
        EXPECT_EQ(link->ShapePoints[0]->elev, c.shapePoint);
        EXPECT_EQ(outcome.Written, c.written);
        // Each case writes at least one value, so each marks the network modified.
        EXPECT_TRUE(net.Modified);
    }
}

// 100000 and -100000 are refused, as is NaN. 99999.99994 × 10000 = 999999999.4 rounds to
// 999999999, and 1.23456 gives 12345.6 → 12346.
TEST(ElevationsTest, ConstantOutOfRangeWritesNothing) {
    struct Case {
        double constant;
        bool error;
        std::int32_t stored;
    };
    const std::vector<Case> cases = {
        {100000, true, 0},
        {-100000, true, 0},
        {99999.99994, false, 999999999},
        {-99999.9999, false, -999999999},
        {0.00004, false, 0},
        {1.23456, false, 12346},
        {std::nan(""), true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.constant);
        TNetwork net;
        TNode* n = NodeAt(net, 0, 0, 0);
        const TElevationOutcome outcome = SetPlanarElevations(net, false, false, c.constant);
        EXPECT_EQ(outcome.Error, c.error);
        EXPECT_EQ(n->elev, c.stored);
        // 0.00004 rounds to 0 and leaves the node as it was, so only a nonzero store sets
        // Modified.
        EXPECT_EQ(net.Modified, c.stored != 0);
        EXPECT_EQ(ElevationConstantValid(c.constant), !c.error);
    }
}

// a to b rises from 100 to 300 over 100 plane units, 2 per unit, so (25,0) → 150, (50,0) → 200 and
// (75,0) → 250. The repeated (50,0) gets the same value as its twin.
TEST(ElevationsTest, ShapePointsAlongTheirLinkInPlaneUnits) {
    TNetwork net;
    TNode* a = NodeAt(net, 0, 0, 100);
    TNode* b = NodeAt(net, 100, 0, 300);
    TLinkValues* link = Link(net, a, b, {{25, 0}, {50, 0}, {50, 0}, {75, 0}});
    link->ShapePoints[1]->elev = 7;
    // A link of length 0: every shape point takes A's elevation.
    TNode* c = NodeAt(net, 500, 500, 40);
    TNode* d = NodeAt(net, 500, 500, 90);
    TLinkValues* still = Link(net, c, d, {{500, 500}, {500, 500}});

    // Written 5 counts the three zero points on link and both on still; the point holding 7 is
    // skipped because only zeros are filled.
    EXPECT_EQ(SetShapePointElevations(net, true, false).Written, 5);
    EXPECT_EQ(link->ShapePoints[0]->elev, 150);
    EXPECT_EQ(link->ShapePoints[1]->elev, 7); // only zeros
    EXPECT_EQ(link->ShapePoints[2]->elev, 200);
    EXPECT_EQ(link->ShapePoints[3]->elev, 250);
    EXPECT_EQ(still->ShapePoints[0]->elev, 40);
    EXPECT_EQ(still->ShapePoints[1]->elev, 40);
    EXPECT_FALSE(link->IsFeature);
    EXPECT_TRUE(net.Modified);

    // Every value, locking the links.
    EXPECT_EQ(SetShapePointElevations(net, false, true).Written, 1);
    EXPECT_EQ(link->ShapePoints[1]->elev, 200);
    EXPECT_TRUE(link->IsFeature);
    EXPECT_TRUE(still->IsFeature);

    // One link, whatever its values, without touching its lock.
    link->IsFeature = false;
    b->elev = 500;
    net.Modified = false;
    // With b at 500 the slope is 4 per unit, giving 25 → 200 and 75 → 400. The link's unlocked
    // state is left as it was.
    LinkShapePointElevations(net, *link);
    EXPECT_EQ(link->ShapePoints[0]->elev, 200);
    EXPECT_EQ(link->ShapePoints[3]->elev, 400);
    EXPECT_FALSE(link->IsFeature);
    EXPECT_TRUE(net.Modified);
    // ShapePointLinearElevation returns the unrounded value in stored units.
    EXPECT_DOUBLE_EQ(ShapePointLinearElevation(*link, *link->ShapePoints[0]), 200.0);
}

// All three nodes are known, the shape point is not asked for, no node is at 0 and nothing is
// locked. So no call changes a value and Modified stays false.
TEST(ElevationsTest, ComputationsThatChangeNothingLeaveTheNetworkUnmodified) {
    TNetwork net;
    TNode* a = NodeAt(net, 0, 0, 10);
    TNode* b = NodeAt(net, 100, 0, 20);
    Link(net, a, b, {{50, 0}});
    NodeAt(net, 0, 100, 30);
    EXPECT_EQ(Triangulate(net, false).Written, 0);
    EXPECT_EQ(SetPlanarElevations(net, true, false, 4).Written, 0);
    UnlockElevations(net);
    EXPECT_FALSE(net.Modified);
}

// ComputePointElevation returns a value without storing it. The cases trace: method 0 gives
// nothing, 1 gives the constant, 2 gives a shape point's value along its link, and 3 interpolates
// in the mesh.
TEST(ElevationsTest, OnePointByTheWindowsMethod) {
    TNetwork net;
    TNode* a = NodeAt(net, 0, 0, 10);
    TNode* b = NodeAt(net, 100, 0, 20);
    NodeAt(net, 0, 100, 30);
    TNode* inside = NodeAt(net, 20, 30, 0);
    TLinkValues* link = Link(net, a, b, {{25, 0}});
    const TShapePoint& sp = *link->ShapePoints[0];
    struct Case {
        std::int32_t method;
        bool lockOut;
        const TNetworkPoint* point;
        bool some;
        double value;
        bool lock;
    };
    // The value comes back in the constant's units, which is stored units / 10000. Linear (25,0)
    // is 10 + 0.1·25 = 12.5 → 12.5e-4, and (20,30) triangulated is 18 → 18e-4. Lock is set only
    // for a node with lockOut on.
    const std::vector<Case> cases = {
        {0, true, inside, false, 0, false},   {1, true, inside, true, 2.5, false},
        {2, true, inside, false, 0, false},   {2, true, &sp, true, 12.5e-4, false},
        {3, true, inside, true, 18e-4, true}, {3, false, inside, true, 18e-4, false},
        {3, true, &sp, true, 12e-4, false}, // 12.5 rounds to even; a shape point has no lock of its own
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        TElevationSettings settings;
        settings.ElevationMethod = c.method;
        settings.ElevationConstant = 2.5;
        settings.ElevationLockOutNodes = c.lockOut;
        std::vector<TElevationTriangle> triangles;
        const std::optional<TPointElevation> result =
            ComputePointElevation(net, settings, *c.point, &triangles);
        ASSERT_EQ(result.has_value(), c.some);
        if (!result)
            continue;
        EXPECT_DOUBLE_EQ(result->Value, c.value);
        EXPECT_EQ(result->Lock, c.lock);
        // Only the triangulation method reports triangles, and here it reports the single triangle
        // used.
        EXPECT_EQ(triangles.size(), c.method == 3 ? 1u : 0u);
    }
    EXPECT_EQ(inside->elev, 0); // nothing is stored
    EXPECT_FALSE(net.Modified);
}

// ---- the triangulation checked independently ----

__extension__ typedef __int128 Int128;

// Twice the signed area of abc, positive when a, b, c turn counterclockwise. Products of int32
// differences can pass 64 bits, hence the 128-bit type.
Int128 Orient(const TMeshVertex& a, const TMeshVertex& b, const TMeshVertex& c) {
    return Int128{std::int64_t{b.x} - a.x} * (std::int64_t{c.y} - a.y) -
           Int128{std::int64_t{b.y} - a.y} * (std::int64_t{c.x} - a.x);
}

// Positive when d lies strictly inside the circle through a, b, c (counterclockwise).
Int128 InCircle(const TMeshVertex& a, const TMeshVertex& b, const TMeshVertex& c, const TMeshVertex& d) {
    const Int128 adx = Int128{a.x} - d.x, ady = Int128{a.y} - d.y;
    const Int128 bdx = Int128{b.x} - d.x, bdy = Int128{b.y} - d.y;
    const Int128 cdx = Int128{c.x} - d.x, cdy = Int128{c.y} - d.y;
    const Int128 ad = adx * adx + ady * ady, bd = bdx * bdx + bdy * bdy, cd = cdx * cdx + cdy * cdy;
    return adx * (bdy * cd - bd * cdy) - ady * (bdx * cd - bd * cdx) + ad * (bdx * cdy - bdy * cdx);
}

// Twice the area of the convex hull (monotone chain).
Int128 TwiceHullArea(std::vector<TMeshVertex> p) {
    // Points sorted by x then y. The lower chain is built left to right and the upper chain right
    // to left, and a point that does not turn left is popped, so collinear points drop out.
    std::sort(p.begin(), p.end(),
              [](const TMeshVertex& a, const TMeshVertex& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
    std::vector<TMeshVertex> hull(2 * p.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        while (k >= 2 && Orient(hull[k - 2], hull[k - 1], p[i]) <= 0)
            --k;
        hull[k++] = p[i];
    }
    for (std::size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && Orient(hull[k - 2], hull[k - 1], p[i - 1]) <= 0)
            --k;
        hull[k++] = p[i - 1];
    }
    // The closed chain repeats its first point at its end, so the shoelace sum over consecutive
    // pairs gives twice the area. Two points give a, b, a and an area of 0.
    Int128 area = 0;
    for (std::size_t i = 0; i + 1 < k; ++i)
        area += Int128{hull[i].x} * hull[i + 1].y - Int128{hull[i + 1].x} * hull[i].y;
    return area;
}

// Distinct positions, the first of each kept, as the network's vertex set keeps them.
std::vector<TMeshVertex> Distinct(const std::vector<TMeshVertex>& points) {
    std::set<std::pair<std::int32_t, std::int32_t>> seen;
    std::vector<TMeshVertex> out;
    for (const TMeshVertex& v : points) {
        // insert fails for a position already seen, so a later duplicate is dropped whatever its
        // z.
        if (seen.insert({v.x, v.y}).second)
            out.push_back(v);
    }
    return out;
}

// Checks a mesh against brute-force definitions, so the input must hold distinct positions. Every
// triangle must be counterclockwise with no other vertex strictly inside its circumcircle; a
// cocircular vertex gives 0 and is allowed.
void CheckDelaunay(const std::vector<TMeshVertex>& vertices) {
    TDelaunayMesh mesh;
    mesh.Build(vertices);
    const std::vector<TMeshTriangle> triangles = mesh.Triangles();
    const Int128 hull = TwiceHullArea(vertices);
    // A mesh must exist exactly when the hull has nonzero area, so all-collinear or two-point sets
    // must give none.
    ASSERT_EQ(mesh.HasTriangles(), hull != 0);
    Int128 sum = 0;
    std::set<std::pair<std::int32_t, std::int32_t>> used;
    for (const TMeshTriangle& t : triangles) {
        const Int128 area = Orient(t.a, t.b, t.c);
        ASSERT_GT(area, 0) << "degenerate or clockwise triangle";
        sum += area;
        for (const TMeshVertex* c : {&t.a, &t.b, &t.c})
            used.insert({c->x, c->y});
        for (const TMeshVertex& v : vertices) {
            if ((v.x == t.a.x && v.y == t.a.y) || (v.x == t.b.x && v.y == t.b.y) ||
                (v.x == t.c.x && v.y == t.c.y))
                continue;
            ASSERT_LE(InCircle(t.a, t.b, t.c, v), 0)
                << "vertex " << v.x << "," << v.y << " inside a circumcircle";
        }
    }
    // Triangle areas must sum exactly to the hull area, so there can be no gaps or overlaps inside
    // the hull.
    EXPECT_TRUE(sum == hull) << "the triangles do not cover the hull exactly";
    if (mesh.HasTriangles()) {
        // Each distinct input position must be a corner of some triangle.
        EXPECT_EQ(used.size(), vertices.size()) << "a vertex is not used";
    }
    EXPECT_EQ(mesh.TriangleCount(), static_cast<std::int64_t>(triangles.size()));
}

TEST(DelaunayMeshTest, TrianglesAreDelaunayAndCoverTheHull) {
    std::mt19937 random(20261213);
    auto uniform = [&](std::int32_t lo, std::int32_t hi) {
        return std::uniform_int_distribution<std::int32_t>(lo, hi)(random);
    };
    // Each round checks three sets. The first is 150 points over ±1,000,000, and the second is 200
    // points snapped to a 13 × 13 grid of step 5. The third is 40 points on y = 2x/3 plus
    // round-many random ones, so round 0 is wholly collinear.
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        std::vector<TMeshVertex> points;
        // Spread out, large coordinates.
        for (int i = 0; i < 150; ++i)
            points.push_back({uniform(-1000000, 1000000), uniform(-1000000, 1000000), uniform(1, 1000)});
        CheckDelaunay(Distinct(points));
        // Crowded on a small grid: duplicates, collinear runs, cocircular squares.
        points.clear();
        for (int i = 0; i < 200; ++i)
            points.push_back({uniform(0, 12) * 5, uniform(0, 12) * 5, uniform(1, 1000)});
        CheckDelaunay(Distinct(points));
        // A collinear run with a few points off it.
        points.clear();
        for (int i = 0; i < 40; ++i)
            points.push_back({i * 3, i * 2, 1});
        for (int i = 0; i < round; ++i)
            points.push_back({uniform(-50, 150), uniform(-50, 150), 1});
        CheckDelaunay(Distinct(points));
    }
    // A full cocircular grid, and points on one circle.
    std::vector<TMeshVertex> grid;
    // A 12 × 12 grid of step 1000 makes every square cocircular, so each square allows either
    // diagonal.
    for (std::int32_t i = 0; i < 12; ++i)
        for (std::int32_t j = 0; j < 12; ++j)
            grid.push_back({i * 1000, j * 1000, 1});
    CheckDelaunay(grid);
    // Eight points lie on the circle of radius 5 (3-4-5 triangles) and the centre is added, so
    // every triangle touching the rim is cocircular with the rest.
    CheckDelaunay({{5, 0, 1},
                   {-5, 0, 1},
                   {0, 5, 1},
                   {0, -5, 1},
                   {3, 4, 1},
                   {-3, 4, 1},
                   {3, -4, 1},
                   {-4, -3, 1},
                   {0, 0, 1}});
    CheckDelaunay({{0, 0, 1}, {1, 1, 1}});
}

// The corners lie 4e9 apart, past the int32 range, yet results must be exact. The plane is z = 225
// + 2.5e-8·x + 3.75e-8·y.
TEST(DelaunayMeshTest, InterpolationIsExactAtTheLimitsOfThePlane) {
    const TMeshVertex a{-2000000000, -2000000000, 100}, b{2000000000, -2000000000, 200},
        c{0, 2000000000, 300};
    struct Case {
        std::int32_t x, y;
        std::optional<double> expected;
    };
    // (0,-2e9) is the midpoint of ab, so it gets 150. One unit further along x adds 2.5e-8.
    // (2e9,0) lies outside edge bc, which crosses y = 0 at x = 1e9, so it gets no value.
    const std::vector<Case> cases = {
        {0, 0, 225},
        {0, -2000000000, 150},
        {-2000000000, -2000000000, 100},
        {2000000000, 0, std::nullopt},
        {1, -2000000000, 150.000000025},
    };
    for (const Case& q : cases) {
        // Each query is tried with both vertex orders, counterclockwise and reversed, and both
        // must agree.
        for (const auto& [p, r, s] : {std::tuple{a, b, c}, std::tuple{c, b, a}}) {
            const std::optional<double> z = InterpolateInTriangle(p, r, s, q.x, q.y);
            ASSERT_EQ(z.has_value(), q.expected.has_value());
            if (z) {
                EXPECT_DOUBLE_EQ(*z, *q.expected);
            }
        }
    }
    TDelaunayMesh mesh;
    mesh.Build({a, b, c});
    EXPECT_EQ(mesh.ValueAt(0, 0), 225.0);
    EXPECT_EQ(mesh.ValueAt(2000000000, 0), std::nullopt);
    // At vertex b the mesh returns b's own elevation exactly.
    EXPECT_EQ(mesh.ValueAt(2000000000, -2000000000), 200.0);
}

} // namespace
} // namespace zan
