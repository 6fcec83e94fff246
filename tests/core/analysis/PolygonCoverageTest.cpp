#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "analysis/LatticeScan.h"
#include "analysis/OverlayArea.h"
#include "analysis/PolygonCoverage.h"
#include "core/model/NetworkFixture.h"
#include "geometry/PolygonGeometry.h"

namespace zan {
namespace {

using testing::NetworkFixture;

TRect Bounds(const std::vector<TPoint>& points) {
    TRect r = TRect::Empty();
    for (const TPoint& p : points)
        r.Include(p.x, p.y);
    return r;
}

// The row runs of a polygon agree point for point with the point-in-polygon test, for convex,
// concave, self-crossing and degenerate outlines with horizontal and vertical edges.
TEST(LatticeScan, PolygonRowsAgreeWithPointInPolygon) {
    std::vector<std::vector<TPoint>> shapes = {
        {{0, 0}, {10, 0}, {10, 10}, {0, 10}},
        {{0, 0}, {7, 3}, {3, 9}},
        {{0, 0}, {12, 0}, {12, 8}, {6, 3}, {0, 8}}, // a notch from above
        {{0, 0}, {10, 10}, {10, 0}, {0, 10}},       // a bow tie
        {{0, 0}, {5, 5}, {10, 10}},                 // collinear: no inside
        {{2, 0}, {4, 0}, {4, 2}, {6, 2}, {6, 4}, {0, 4}, {0, 2}, {2, 2}},
        {{0, 0}, {1, 0}}, // two points
    };
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> coord(-12, 12);
    for (int i = 0; i < 60; ++i) {
        std::vector<TPoint> p;
        const int n = 3 + i % 6;
        for (int k = 0; k < n; ++k)
            p.push_back({coord(rng), coord(rng)});
        shapes.push_back(p);
    }
    for (const auto& shape : shapes) {
        const TRect rect = Bounds(shape);
        lattice::TPolygonRows rows(shape, rect);
        std::vector<lattice::TRun> runs;
        for (int y = rect.top - 1; y <= rect.bottom + 1; ++y) {
            rows.Row(y, runs);
            std::vector<int> got(41, kOutsidePolygon);
            for (std::size_t k = 0; k < runs.size(); ++k) {
                if (k > 0) {
                    ASSERT_GT(runs[k].x0, runs[k - 1].x1) << "runs overlap or are unsorted";
                }
                for (std::int64_t x = runs[k].x0; x <= runs[k].x1; ++x)
                    got[static_cast<std::size_t>(x + 20)] =
                        runs[k].boundary ? kOnPolygonBoundary : kInsidePolygon;
            }
            for (int x = -20; x <= 20; ++x) {
                ASSERT_EQ(got[static_cast<std::size_t>(x + 20)], PointInPolygon(x, y, shape, rect))
                    << "shape " << &shape - shapes.data() << " at (" << x << ", " << y << ")";
            }
        }
    }
}

// The pieces of a buffer cover exactly the points some segment's NearSegment accepts (kinds 3 and 4)
// or that lie within the radius of a point (kinds 1 and 2).
TEST(LatticeScan, BufferPiecesAgreeWithTheirPointTests) {
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> coord(-10, 10);
    for (int trial = 0; trial < 80; ++trial) {
        std::vector<TPoint> line;
        const int n = 1 + trial % 5;
        for (int k = 0; k < n; ++k)
            line.push_back({coord(rng), coord(rng)});
        if (trial % 7 == 0 && n > 2)
            line[2] = line[1]; // a repeated point
        const std::int32_t r = 1 + trial % 6;
        for (TBufferKind kind : {TBufferKind::linkPearls, TBufferKind::linkSausage, TBufferKind::linkBlunt}) {
            std::vector<lattice::TPiece> pieces;
            lattice::AppendPieces(line, kind, r, 0, pieces);
            const std::vector<TBufferSegment> segments = PolylineSegments(line);
            for (int y = -18; y <= 18; ++y) {
                std::set<int> got;
                for (const lattice::TPiece& p : pieces) {
                    lattice::TSpan s;
                    if (y >= p.ylo && y <= p.yhi && lattice::PieceRow(p, y, r, s)) {
                        for (std::int64_t x = s.x0; x <= s.x1; ++x)
                            got.insert(static_cast<int>(x));
                    } else {
                        ASSERT_FALSE(y < p.ylo || y > p.yhi ? lattice::PieceRow(p, y, r, s) : false)
                            << "a piece meets a row outside its rows";
                    }
                }
                for (int x = -18; x <= 18; ++x) {
                    bool want = false;
                    if (kind == TBufferKind::linkPearls) {
                        for (const TPoint& c : line)
                            want = want || (x - c.x) * (x - c.x) + (y - c.y) * (y - c.y) <= r * r;
                    } else {
                        for (const TBufferSegment& s : segments)
                            want = want || NearSegment(s, {x, y}, r, kind == TBufferKind::linkBlunt);
                    }
                    ASSERT_EQ(got.count(x) == 1, want)
                        << "trial " << trial << " kind " << static_cast<int>(kind) << " at (" << x << ", "
                        << y << ")";
                }
            }
        }
    }
}

TEST(NearSegment, EndsAndJoins) {
    const TBufferSegment alone{{0, 0}, {10, 0}, false, false, {}, {}};
    const TBufferSegment afterBend{{0, 0}, {10, 0}, true, false, {0, -10}, {}};
    struct Case {
        const TBufferSegment* segment;
        TPoint p;
        bool blunt;
        bool want;
        const char* why;
    };
    const Case cases[] = {
        {&alone, {5, 3}, false, true, "beside the middle"},
        {&alone, {5, 4}, false, false, "beyond the radius"},
        {&alone, {-3, 0}, false, true, "round end"},
        {&alone, {-3, 0}, true, false, "blunt end"},
        {&alone, {-2, 2}, false, true, "round end corner, 8 <= 9"},
        {&alone, {-2, -3}, false, false, "round end corner, 13 > 9"},
        {&alone, {13, 0}, false, true, "round far end"},
        {&alone, {13, 0}, true, false, "blunt far end"},
        {&afterBend, {-1, -2}, false, false, "the neighbouring segment's side"},
        {&afterBend, {-2, 1}, false, true, "the outer side of the bend"},
        {&afterBend, {-2, 1}, true, true, "a join is never blunt"},
        {&alone, {0, 3}, false, true, "on the end's normal, at the radius"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NearSegment(*c.segment, c.p, 3, c.blunt), c.want) << c.why;
    const TBufferSegment zero{{4, 4}, {4, 4}, false, false, {}, {}};
    EXPECT_FALSE(NearSegment(zero, {4, 4}, 3, false));
}

TEST(ZoneResult, ValuesByInput) {
    // overlap, area, input, value, scale, expected
    struct Case {
        double overlap, area;
        TCoverageInput input;
        double value, scale, want;
    };
    const Case cases[] = {
        {50, 100, TCoverageInput::attribute, 50, 1, 25},
        {120, 100, TCoverageInput::attribute, 50, 1, 50}, // overlap capped at the area
        {50, 0, TCoverageInput::attribute, 50, 1, 0},
        {50, 100, TCoverageInput::sizeExpression2, 10, 1, 5},
        {50, 100, TCoverageInput::area, 0, 2, 12.5},
        {50, 100, TCoverageInput::area, 0, 0, 50}, // an unusable scale counts as 1
        {0.5, 100, TCoverageInput::touched, 0, 1, 1},
        {0, 100, TCoverageInput::touched, 0, 1, 0},
        {49.995, 100, TCoverageInput::majority, 0, 1, 1},
        {49.98, 100, TCoverageInput::majority, 0, 1, 0},
        {99.995, 100, TCoverageInput::whole, 0, 1, 1},
        {99.9, 100, TCoverageInput::whole, 0, 1, 0},
        {10, 0, TCoverageInput::whole, 0, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(ZoneResult(c.overlap, c.area, c.input, c.value, c.scale), c.want)
            << c.overlap << " of " << c.area;
}

TEST(CoverageLists, TextsAndPositions) {
    TEntityType type;
    type.atcount = 2;
    type.EnsureAttribute(1).atname = "Pop";
    type.EnsureAttribute(2).atname = "Kind";
    type.EnsureAttribute(2).aformat = 'C';
    const std::vector<std::string> inputs = CoverageInputTexts(type, "Miles");
    const std::vector<std::string> want = {"None",
                                           "Pop",
                                           "Kind",
                                           "Node Size Expression 1",
                                           "Node Size Expression 2",
                                           "Area in Sq Miles",
                                           "Number Touched",
                                           "Number Majority",
                                           "Number Whole"};
    EXPECT_EQ(inputs, want);
    EXPECT_EQ(CoverageOutputTexts(type), (std::vector<std::string>{"None", "Pop", "Kind"}));
    EXPECT_TRUE(IsCoverageAttribute(type, 1));
    EXPECT_FALSE(IsCoverageAttribute(type, 2));
    EXPECT_FALSE(IsCoverageAttribute(type, 3));
    for (int position = 0; position < static_cast<int>(want.size()) + 2; ++position) {
        const TCoverageChoice c = DecodeCoverageInput(position, 2);
        const TCoverageInput expected[] = {TCoverageInput::none,
                                           TCoverageInput::attribute,
                                           TCoverageInput::attribute,
                                           TCoverageInput::sizeExpression1,
                                           TCoverageInput::sizeExpression2,
                                           TCoverageInput::area,
                                           TCoverageInput::touched,
                                           TCoverageInput::majority,
                                           TCoverageInput::whole,
                                           TCoverageInput::none,
                                           TCoverageInput::none};
        EXPECT_EQ(c.input, expected[position]) << position;
    }
}

// Zones of node type 1 carry a real value (1), an integer output (2) and a real output (3); the
// covering elements are nodes of type 2 (input "None") and links.
class Coverage : public NetworkFixture {
protected:
    void SetUp() override {
        TEntityType& zone = net.NodeDef.TypeOf(1);
        zone.ename = "Zone";
        zone.atcount = 3;
        zone.EnsureAttribute(1).atname = "Pop";
        zone.EnsureAttribute(2).atname = "Whole";
        zone.EnsureAttribute(2).aformat = 'I';
        zone.EnsureAttribute(3).atname = "Share";
        net.NodeDef.TypeOf(2).ename = "Cover";
        request.settings.PolygonCoverageList[1] = 1;  // input: Pop
        request.settings.PolygonCoverageList[11] = 3; // output: Share
    }
    // A node of `type` named `name` at (cx, cy) owning the polygon through `corners` (new nodes of
    // type 3 at each corner).
    TNode* Owner(const std::string& name, std::uint8_t type, TPoint at, const std::vector<TPoint>& corners,
                 double value = 0) {
        TNode* owner = Node(at.x, at.y, type);
        owner->alabel = name;
        owner->ResizeValues(3);
        owner->NValue[0] = value;
        std::vector<TNetworkPoint*> vertices;
        for (const TPoint& c : corners)
            vertices.push_back(Node(c.x, c.y, 3));
        Polygon(owner, vertices);
        return owner;
    }
    TNode* Square(const std::string& name, std::uint8_t type, TPoint at, int left, int top, int right,
                  int bottom, double value = 0) {
        return Owner(name, type, at, {{left, top}, {right, top}, {right, bottom}, {left, bottom}}, value);
    }
    TCoverageResult Run(std::vector<std::string> names, TBufferKind kind = TBufferKind::polygon,
                        int radius = 0, bool intersect = false) {
        request.names = std::move(names);
        request.settings.BufferType = static_cast<std::int32_t>(kind);
        request.settings.PolygonBuffer = radius;
        request.settings.OnlyIntersectingBuffers = intersect;
        return RunPolygonCoverage(net, window, request);
    }

    TCoverageRequest request;
};

// A 10 x 10 square zone covered whole by a larger square: 81 inside points, 40 boundary halves, less
// one, gives exactly the zone's area.
TEST_F(Coverage, SquareZoneCoveredWholeCountsItsArea) {
    TNode* zone = Square("Z", 1, {5, 5}, 0, 0, 10, 10, 50);
    Square("Big", 2, {100, 100}, -5, -5, 15, 15);
    TCoverageResult r = Run({"Big"});
    ASSERT_EQ(r.outcome, TCoverageOutcome::done);
    EXPECT_EQ(r.zones, 1);
    EXPECT_DOUBLE_EQ(zone->NValue[2], 50);
    EXPECT_EQ(r.points, 121);
    EXPECT_EQ(CoverageStatusText(r), "50");
    EXPECT_TRUE(net.Modified);

    request.settings.PolygonCoverageList[1] = 3 + 6; // Number Whole
    request.settings.PolygonCoverageList[11] = 2;
    zone->NValue[1] = 7;
    Run({"Big"});
    EXPECT_DOUBLE_EQ(zone->NValue[1], 1);
    request.settings.PolygonCoverageList[1] = 3 + 3; // area in squared units
    request.settings.PolygonCoverageList[11] = 3;
    window.NetworkScale = 2;
    EXPECT_DOUBLE_EQ(Run({"Big"}).total, 25);
}

TEST_F(Coverage, HalfCoveredZoneByTheHalfRule) {
    TNode* zone = Square("Z", 1, {5, 5}, 0, 0, 10, 10, 50);
    Square("Left", 2, {-100, -100}, -5, -5, 5, 15);
    EXPECT_DOUBLE_EQ(Run({"Left"}).total, 25);
    EXPECT_DOUBLE_EQ(zone->NValue[2], 25);
    request.settings.PolygonCoverageList[1] = 3 + 5; // Number Majority
    EXPECT_DOUBLE_EQ(Run({"Left"}).total, 1);
    request.settings.PolygonCoverageList[1] = 3 + 6; // Number Whole
    EXPECT_DOUBLE_EQ(Run({"Left"}).total, 0);
}

TEST_F(Coverage, EdgeContactIntersectionAndSkippedTypes) {
    TNode* zone = Square("Z", 1, {5, 5}, 0, 0, 10, 10, 50);
    zone->NValue[2] = -1;
    // Touching along the zone's right edge only: the rectangles do not overlap, nothing is visited.
    Square("Touch", 2, {-100, 50}, 10, -5, 20, 15);
    TCoverageResult r = Run({"Touch"});
    EXPECT_EQ(r.outcome, TCoverageOutcome::done);
    EXPECT_EQ(r.points, 0);
    EXPECT_DOUBLE_EQ(zone->NValue[2], 0);

    // Two disjoint covering squares: their union covers two strips, their intersection nothing.
    Square("A", 2, {-100, 60}, -5, -5, 3, 15);
    Square("B", 2, {-100, 70}, 7, -5, 15, 15);
    // Union: x <= 3 and x >= 7. Whole points: x = 1, 2, 8, 9 inside the zone, 4 x 9 = 36. Halves:
    // the columns x = 3 and x = 7 inside the zone (18), the zone's sides x = 0 and x = 10 (22) and
    // its top and bottom rows where covered (12): 26. Less one: 61 of 100.
    EXPECT_DOUBLE_EQ(Run({"A", "B"}).total, 61 * 50 / 100.0);
    EXPECT_DOUBLE_EQ(Run({"A", "B"}, TBufferKind::polygon, 0, true).total, 0);

    // A zone whose type's input is "None" is not a zone.
    request.settings.PolygonCoverageList[1] = 0;
    zone->NValue[2] = -1;
    r = Run({"A"});
    EXPECT_EQ(r.zones, 0);
    EXPECT_DOUBLE_EQ(zone->NValue[2], -1);
}

TEST_F(Coverage, ElementsNotFound) {
    Square("Z", 1, {5, 5}, 0, 0, 10, 10, 50);
    Node(50, 50, 2)->alabel = "Bare";
    struct Case {
        TBufferKind kind;
        std::vector<std::string> names;
        TCoverageOutcome want;
        const char* status;
    };
    const Case cases[] = {
        {TBufferKind::polygon, {""}, TCoverageOutcome::noName, "Working..."},
        {TBufferKind::polygon, {"Bare"}, TCoverageOutcome::polygonNotFound, "Polygon not found"},
        {TBufferKind::polygon, {"Nothing"}, TCoverageOutcome::polygonNotFound, "Polygon not found"},
        {TBufferKind::nodeCircle,
         {"Nothing"},
         TCoverageOutcome::nodeNotFound,
         "Node for buffering not found"},
        {TBufferKind::linkSausage, {"Bare"}, TCoverageOutcome::linkNotFound, "Link buffer not found"},
    };
    for (const Case& c : cases) {
        const TCoverageResult r = Run(c.names, c.kind, 3);
        EXPECT_EQ(r.outcome, c.want) << c.status;
        EXPECT_EQ(CoverageStatusText(r), c.status);
    }
    EXPECT_FALSE(net.Modified);
}

// A circle's lattice count approaches its area; the zone's polygon is far larger than the circle.
TEST_F(Coverage, CircleCountIsItsAreaWithinTheLatticeError) {
    request.settings.PolygonCoverageList[1] = 3 + 3; // area
    Square("Z", 1, {0, 0}, -500, -500, 500, 500);
    TNode* centre = Node(13, -7, 2);
    centre->alabel = "C";
    const double r = 200;
    const double total = Run({"C"}, TBufferKind::nodeCircle, 200).total;
    // Gauss's circle problem: the error is far below the perimeter.
    EXPECT_NEAR(total, M_PI * r * r, 2 * M_PI * r / 4);
}

// Links: a sausage reaches r beyond the end nodes, a blunt buffer stops at them; both join round at
// a shape point.
TEST_F(Coverage, LinkBuffersAndChains) {
    request.settings.PolygonCoverageList[1] = 3 + 3; // area
    Square("Z", 1, {0, 0}, -100, -100, 100, 100);
    TNode* a = Node(-20, 0, 3);
    TNode* b = Node(20, 0, 3);
    Link(a, b)->alabel = "Road";
    const double sausage = Run({"Road"}, TBufferKind::linkSausage, 5).total;
    const double blunt = Run({"Road"}, TBufferKind::linkBlunt, 5).total;
    // Blunt: a 40 x 10 lattice rectangle: 41 x 11 points, the outline of the buffer is not the
    // zone's, so every point counts 1.
    EXPECT_DOUBLE_EQ(blunt, 41 * 11 - 1);
    // Sausage: two half disks of radius 5 more (the lattice disk of radius 5 holds 81 points, its
    // middle column of 11 is already counted).
    EXPECT_DOUBLE_EQ(sausage, 41 * 11 + 81 - 11 - 1);
    const double pearls = Run({"Road"}, TBufferKind::linkPearls, 5).total;
    EXPECT_DOUBLE_EQ(pearls, 2 * 81 - 1);
}

// A link along the zone's edge: the buffer covers the edge's points, which count ½, and two rows of
// the zone's inside.
TEST_F(Coverage, LinkAlongTheZonesEdgeCountsTheEdgeHalf) {
    request.settings.PolygonCoverageList[1] = 3 + 3; // area
    TNode* owner = Node(5, 5, 1);
    owner->ResizeValues(3);
    TNode* a = Node(0, 0, 3);
    TNode* b = Node(10, 0, 3);
    Polygon(owner, {a, b, Node(10, 10, 3), Node(0, 10, 3)});
    Link(a, b)->alabel = "Edge";
    // Row y = 0: 11 halves; rows 1 and 2: 9 inside points and 2 boundary halves each. Less one.
    EXPECT_DOUBLE_EQ(Run({"Edge"}, TBufferKind::linkBlunt, 2).total, 5.5 + 2 * (9 + 1) - 1);
}

// Buffers of links joined at a node, and a chain, against the point tests one lattice point at a
// time: each point of the zone counts 1 (or ½ on the zone's outline) when some element's buffer
// holds it.
TEST_F(Coverage, JoinedBuffersMatchThePointTests) {
    request.settings.PolygonCoverageList[1] = 3 + 3; // area
    const std::vector<TPoint> outline = {{-30, -30}, {40, -30}, {40, 35}, {-30, 35}};
    TNode* zone = Owner("Z", 1, {1000, 1000}, outline);
    TNode* a = Node(-10, 0, 3);
    TNode* b = Node(8, 3, 3);
    TNode* c = Node(15, 22, 3);
    Link(a, b, {{0, -4}})->alabel = "AB";
    Link(b, c)->alabel = "BC";
    // A chain: the polygon of a node of type 2 through three vertices, open at its ends.
    TNode* chain = Owner("Chain", 2, {2000, 2000}, {{20, -20}, {30, -5}, {25, 10}});
    const std::vector<std::vector<TPoint>> polylines = {
        {{-10, 0}, {0, -4}, {8, 3}}, {{8, 3}, {15, 22}}, {{20, -20}, {30, -5}, {25, 10}}};
    const TRect zoneRect = zone->PolygonRectangle;
    for (TBufferKind kind : {TBufferKind::linkPearls, TBufferKind::linkSausage, TBufferKind::linkBlunt}) {
        const int r = 6;
        double want = 0;
        for (int y = zoneRect.top; y <= zoneRect.bottom; ++y) {
            for (int x = zoneRect.left; x <= zoneRect.right; ++x) {
                const int z = PointInPolygon(x, y, outline, zoneRect);
                if (z == kOutsidePolygon)
                    continue;
                bool covered = false;
                for (const auto& line : polylines) {
                    if (kind == TBufferKind::linkPearls) {
                        for (const TPoint& p : line)
                            covered = covered || (x - p.x) * (x - p.x) + (y - p.y) * (y - p.y) <= r * r;
                    } else {
                        for (const TBufferSegment& s : PolylineSegments(line))
                            covered = covered || NearSegment(s, {x, y}, r, kind == TBufferKind::linkBlunt);
                    }
                }
                if (covered)
                    want += z == kInsidePolygon ? 1 : 0.5;
            }
        }
        EXPECT_DOUBLE_EQ(Run({"AB", "BC", "Chain"}, kind, r).total, want - 1) << static_cast<int>(kind);
    }
    (void)chain;
}

TEST_F(Coverage, StoppingWritesNothingAndTheSpansAreTheCountedPoints) {
    TNode* z1 = Square("Z1", 1, {5, 5}, 0, 0, 10, 10, 50);
    TNode* z2 = Square("Z2", 1, {25, 5}, 20, 0, 30, 10, 50);
    z1->NValue[2] = z2->NValue[2] = -1;
    Square("Big", 2, {100, 100}, -5, -5, 35, 15);
    request.names = {"Big"};
    int polls = 0;
    const TCoverageResult stopped =
        RunPolygonCoverage(net, window, request, {}, [&](std::int64_t done, std::int64_t zones) {
            EXPECT_EQ(zones, 2);
            EXPECT_EQ(done, ++polls);
            return done < 2;
        });
    EXPECT_EQ(stopped.outcome, TCoverageOutcome::stopped);
    EXPECT_EQ(CoverageStatusText(stopped), "Inactive");
    EXPECT_DOUBLE_EQ(z1->NValue[2], -1);
    EXPECT_DOUBLE_EQ(z2->NValue[2], -1);
    EXPECT_FALSE(net.Modified);

    std::int64_t drawn = 0;
    const TCoverageResult done =
        RunPolygonCoverage(net, window, request, [&](std::int32_t y, std::int32_t x0, std::int32_t x1) {
            EXPECT_TRUE(y >= 0 && y <= 10);
            EXPECT_TRUE((x0 >= 0 && x1 <= 10) || (x0 >= 20 && x1 <= 30));
            drawn += x1 - x0 + 1;
        });
    EXPECT_EQ(done.points, 242);
    EXPECT_EQ(drawn, 242);
    EXPECT_DOUBLE_EQ(z2->NValue[2], 50);
}

// Only Integer and Real outputs are written; an Integer output is rounded, halves to even.
TEST_F(Coverage, IntegerOutputsRoundHalvesToEven) {
    request.settings.PolygonCoverageList[11] = 2;
    TNode* zone = Square("Z", 1, {5, 5}, 0, 0, 10, 10, 5);
    Square("Left", 2, {-100, -100}, -5, -5, 5, 15);
    Run({"Left"}); // 50 of 100 of the value 5: 2.5
    EXPECT_DOUBLE_EQ(zone->NValue[1], 2);
}

class Overlay : public Coverage {};

TEST_F(Overlay, LayersMeasureTheirCommonCover) {
    // A shown layer without polygons covers nothing: only layers 1 and 2 are shown.
    window.selectedlayers.fill(0);
    window.selectedlayers[1] = window.selectedlayers[2] = 1;
    TNode* a = Square("A", 2, {-50, -50}, 0, 0, 10, 10);
    TNode* b = Square("B", 2, {-60, -60}, 5, 0, 15, 10);
    a->Layer = 1;
    b->Layer = 2;
    TOverlayResult r = RunOverlayArea(net, window);
    EXPECT_EQ(r.polygons, 2);
    EXPECT_DOUBLE_EQ(r.count, 50);
    EXPECT_EQ(OverlayAreaText(r.count, 1), "Area = 50 Square Units");
    EXPECT_EQ(OverlayAreaText(r.count, 2), "Area = 12.5 Square Units");

    window.selectedlayers[2] = 0; // layer 2 hidden
    EXPECT_DOUBLE_EQ(RunOverlayArea(net, window).count, 100);
    window.selectedlayers[2] = 1;
    b->Layer = 1;
    EXPECT_DOUBLE_EQ(RunOverlayArea(net, window).count, 0); // layer 2 is shown and empty
    window.selectedlayers[2] = 0;
    EXPECT_DOUBLE_EQ(RunOverlayArea(net, window).count, 150);
    window.selectedlayers[3] = 1;
    EXPECT_DOUBLE_EQ(RunOverlayArea(net, window).count, 0);
    TNode* far = Square("C", 2, {-70, -70}, 100, 100, 110, 110);
    far->Layer = 3; // a shown layer the others do not meet
    EXPECT_DOUBLE_EQ(RunOverlayArea(net, window).count, 0);
}

TEST_F(Overlay, StopsAtAPollAndReadsTheScale) {
    window.selectedlayers.fill(0);
    window.selectedlayers[1] = 1;
    Square("A", 2, {-50, -50}, 0, 0, 40, 10)->Layer = 1;
    std::vector<std::int32_t> polled;
    const TOverlayResult r = RunOverlayArea(net, window, [&](std::int32_t x) {
        polled.push_back(x);
        return x < 20;
    });
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(polled, (std::vector<std::int32_t>{0, 10, 20}));

    struct Case {
        const char* entry;
        double scale;
        bool replaced;
    };
    for (const Case& c : {Case{"2.5", 2.5, false}, Case{"0", 1, true}, Case{"-3", 1, true},
                          Case{"abc", 1, true}, Case{"", 1, true}}) {
        bool replaced = false;
        EXPECT_DOUBLE_EQ(OverlayScale(c.entry, replaced), c.scale) << c.entry;
        EXPECT_EQ(replaced, c.replaced) << c.entry;
    }
    EXPECT_EQ(OverlayScanningText(-20), "Scanning, x = -20");
}

} // namespace
} // namespace zan
