// Longitude and latitude from the plane and back: the formulas of Transverse Mercator and Lambert
// Conformal checked against PROJ (and the proj command line) on published city coordinates and a
// state-sized grid, the round trip plane -> long/lat -> plane for every method, the interpolation of
// method 0, which points the checks leave alone, the scale estimate and degenerate input.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "geometry/Geographic.h"
#include "model/Network.h"
#include "model/WindowSettings.h"

namespace zan {
namespace {

struct TCity {
    const char* name;
    double lon, lat;
};

// Five cities of Pennsylvania, longitude and latitude in degrees as published for their city halls
// and centres: Philadelphia 39.9526 N 75.1652 W, Pittsburgh 40.4406 N 79.9959 W, Harrisburg
// 40.2732 N 76.8867 W, Erie 42.1292 N 80.0851 W, Scranton 41.4090 N 75.6624 W.
constexpr std::array<TCity, 5> kCities{{{"Philadelphia", -75.1652, 39.9526},
                                        {"Pittsburgh", -79.9959, 40.4406},
                                        {"Harrisburg", -76.8867, 40.2732},
                                        {"Erie", -80.0851, 42.1292},
                                        {"Scranton", -75.6624, 41.4090}}};
// The pivot near the state's middle, and a grid of 6 by 4 degrees around it.
constexpr double kPivotLon = -77.5;
constexpr double kPivotLat = 41.0;

// A measured difference for the test report.
std::string Scientific(double v) {
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%.3g", v);
    return text.data();
}

std::vector<TCity> StateGrid() {
    std::vector<TCity> grid;
    for (int i = 0; i <= 24; ++i) {
        for (int j = 0; j <= 16; ++j)
            grid.push_back({"grid", kPivotLon - 3 + i * 0.25, kPivotLat - 2 + j * 0.25});
    }
    return grid;
}

std::vector<TCity> CitiesAndGrid() {
    std::vector<TCity> all(kCities.begin(), kCities.end());
    const std::vector<TCity> grid = StateGrid();
    all.insert(all.end(), grid.begin(), grid.end());
    return all;
}

TEST(GeographicFormulas, ProjectionsAgreeWithProjForwardAndInverse) {
    // S plane units per degree of latitude: an offset of |S| * 1e-7 plane units is 1e-7 degree.
    constexpr double S = -10000;
    constexpr double tolerance = 1e-7;
    for (std::int32_t method : {2, 3}) {
        SCOPED_TRACE(method);
        const TSeriesProjection series(method, kPivotLon, kPivotLat, S);
        const TProjProjection proj(method, kPivotLon, kPivotLat, S);
        ASSERT_TRUE(proj.Valid());
        ASSERT_FALSE(series.Degenerate());
        double worstInverse = 0;
        for (const TCity& c : CitiesAndGrid()) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.lon) + " " + std::to_string(c.lat));
            TRealPoint bySeries, byProj;
            ASSERT_TRUE(series.Forward(c.lon, c.lat, bySeries));
            ASSERT_TRUE(proj.Forward(c.lon, c.lat, byProj));
            EXPECT_NEAR(bySeries.x / S, byProj.x / S, tolerance);
            EXPECT_NEAR(bySeries.y / S, byProj.y / S, tolerance);
            // Both inverses of the formulas' plane position give the point back.
            double lon = 0, lat = 0;
            ASSERT_TRUE(proj.Inverse(bySeries, lon, lat));
            EXPECT_NEAR(lon, c.lon, tolerance);
            EXPECT_NEAR(lat, c.lat, tolerance);
            double iterLon = 0, iterLat = 0;
            ASSERT_TRUE(series.IterativeInverse(bySeries, iterLon, iterLat));
            worstInverse = std::max({worstInverse, std::fabs(iterLon - lon), std::fabs(iterLat - lat)});
        }
        // The four rounds of the iterative inverse stop short of the exact inverse by about 1e-7
        // degree at the grid's corners (see WholeNetworkInverseAgreesWithTheFormulas).
        EXPECT_LT(worstInverse, 1e-6);
        RecordProperty(method == 2 ? "tmerc_iteration_vs_proj" : "lcc_iteration_vs_proj",
                       Scientific(worstInverse));
    }
}

TEST(GeographicFormulas, TransverseMercatorMatchesTheProjCommand) {
    // The proj program of proj-bin, run on the five cities, as an outside check of the series.
    std::string input;
    for (const TCity& c : kCities)
        input += " '" + std::to_string(c.lon) + " " + std::to_string(c.lat) + "'";
    const std::string command = "printf '%s\\n'" + input +
                                " | proj -f %.4f +proj=tmerc +lat_0=0 +lon_0=-77.5 +k_0=1 +a=6378137 "
                                "+es=0.00669438000426 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    ASSERT_NE(pipe, nullptr);
    std::vector<std::array<double, 2>> out;
    double e = 0, n = 0;
    while (std::fscanf(pipe.get(), "%lf %lf", &e, &n) == 2)
        out.push_back({e, n});
    if (out.empty())
        GTEST_SKIP() << "the proj command is not installed";
    ASSERT_EQ(out.size(), kCities.size());
    for (std::size_t i = 0; i < kCities.size(); ++i) {
        const TRealPoint miles = TransverseMercatorMiles(
            std::stod(std::to_string(kCities[i].lon)), std::stod(std::to_string(kCities[i].lat)), kPivotLon);
        // One centimetre, about 1e-7 degree of latitude.
        EXPECT_NEAR(miles.x * kMetresPerMile, out[i][0], 0.01) << kCities[i].name;
        EXPECT_NEAR(miles.y * kMetresPerMile, out[i][1], 0.01) << kCities[i].name;
    }
}

TEST(GeographicFormulas, StoredValuesAreNormalisedAndChecked) {
    struct Case {
        double lon, lat;
        bool ok;
        std::int32_t long_, latU;
    };
    for (const Case k : {Case{-75, 40, true, -750000000, 400000000}, Case{180, 0, true, 1800000000, 0},
                         Case{-180, 0, true, 1800000000, 0}, Case{190, 10, true, -1700000000, 100000000},
                         Case{-540.5, 90, true, 1795000000, 900000000}, Case{0, 90.0001, false, 7, 7},
                         Case{0, -91, false, 7, 7}, Case{NAN, 0, false, 7, 7}, Case{1e300, 0, true, 0, 0}}) {
        SCOPED_TRACE(k.lon);
        std::int32_t long_ = 7, lat = 7;
        EXPECT_EQ(StoreLongLatDegrees(k.lon, k.lat, long_, lat), k.ok);
        if (k.lon != 1e300) {
            EXPECT_EQ(long_, k.long_);
        }
        EXPECT_EQ(lat, k.latU);
    }
}

// A network for the whole-network commands: nodes named by the test, plane positions given.
class GeographicNetwork : public ::testing::Test {
protected:
    TNode* Node(std::int32_t x, std::int32_t y, const char* name = "", double lon = 0, double lat = 0) {
        THashEntry* cell = nullptr;
        TNode* n = net.Hash.InsertNode(x, y, 0, true, cell);
        EXPECT_NE(n, nullptr);
        n->alabel = name;
        n->long_ = static_cast<std::int32_t>(std::lround(lon * 1e7));
        n->lat = static_cast<std::int32_t>(std::lround(lat * 1e7));
        return n;
    }
    TLinkValues* Link(TNode* a, TNode* b) {
        TLink* l1 = nullptr;
        TLink* l2 = nullptr;
        return net.Hash.InsertLink(*a, *b, l1, l2, 0, true);
    }
    void Settings(std::int32_t method, double scale, const char* pivot = "PIVOT") {
        w.Geo.ProjectionMethod = method;
        w.Geo.ShapeYScale = scale;
        w.Geo.PivotNodeName = pivot;
    }

    TNetwork net;
    TWindowSettings w;
};

TEST_F(GeographicNetwork, LinearCosineEdgeCases) {
    Node(0, 0, "PIVOT", -75, 40);
    TNode* north = Node(0, -10000);
    TNode* east = Node(7660, 0);
    Settings(1, -10000);
    ASSERT_TRUE(SetLongLat(net, w, *north));
    ASSERT_TRUE(SetLongLat(net, w, *east));
    EXPECT_EQ(north->lat, 410000000);
    EXPECT_EQ(north->long_, -750000000);
    EXPECT_EQ(east->lat, 400000000);
    EXPECT_NEAR(east->long_ / 1e7, -74.0, 1e-3);
    EXPECT_NE(east->long_, -740000000); // 7660 is only about cos 40 degrees times 10000
}

TEST_F(GeographicNetwork, TransverseMercatorPutsThePivotOnItsOwnPosition) {
    TNode* pivot = Node(1234, -5678, "PIVOT", kPivotLon, kPivotLat);
    Node(1234 + 20000, -5678 - 10000, "FAR", -75.1652, 39.9526);
    Settings(2, -10000);
    TRealPoint plane;
    ASSERT_TRUE(ProjectLongLat(net, w, kPivotLon, kPivotLat, plane));
    EXPECT_NEAR(plane.x, 1234, 1e-6);
    EXPECT_NEAR(plane.y, -5678, 1e-6);
    const TGeoOutcome out = ComputeXYFromLongLat(net, w);
    EXPECT_EQ(out.Status, "X, Y computed");
    EXPECT_EQ(out.Changed, 2);
    pivot = FindPivot(net, "PIVOT", w);
    ASSERT_NE(pivot, nullptr);
    EXPECT_EQ(pivot->x_cent, 1234);
    EXPECT_EQ(pivot->y_cent, -5678);
    // Philadelphia lies east and south of the pivot: right of it and lower on screen.
    const TNode* far = FindPivot(net, "FAR", w);
    ASSERT_NE(far, nullptr);
    EXPECT_GT(far->x_cent, 1234 + 15000);
    EXPECT_GT(far->y_cent, -5678 + 9000);
    EXPECT_TRUE(net.Modified);
}

TEST_F(GeographicNetwork, RoundTripReturnsEveryPointWithinOnePlaneUnit) {
    // 6 by 4 degrees at 80000 plane units a degree nearly fills the plane.
    constexpr double S = -80000;
    for (std::int32_t method : {1, 2, 3}) {
        SCOPED_TRACE(method);
        TNetwork fresh;
        TWindowSettings window;
        window.Geo.ProjectionMethod = method;
        window.Geo.ShapeYScale = S;
        window.Geo.PivotNodeName = "PIVOT";
        THashEntry* cell = nullptr;
        TNode* pivot = fresh.Hash.InsertNode(0, 0, 0, true, cell);
        pivot->alabel = "PIVOT";
        pivot->long_ = static_cast<std::int32_t>(kPivotLon * 1e7);
        pivot->lat = static_cast<std::int32_t>(kPivotLat * 1e7);
        std::vector<TRealPoint> before;
        for (int i = -12; i <= 12; ++i) {
            for (int j = -8; j <= 8; ++j) {
                if (i == 0 && j == 0)
                    continue;
                TNode* n = fresh.Hash.InsertNode(i * 19997, j * 19993, 0, true, cell);
                ASSERT_NE(n, nullptr);
                n->alabel = "P" + std::to_string(before.size());
                before.push_back({static_cast<double>(n->x_cent), static_cast<double>(n->y_cent)});
            }
        }
        const TGeoOutcome inverse = ComputeLongLatFromXY(fresh, window);
        EXPECT_EQ(inverse.Status, "Finished");
        EXPECT_EQ(inverse.Failed, 0);
        EXPECT_EQ(inverse.Changed, static_cast<std::int64_t>(before.size()) + 1);
        const TGeoOutcome direct = ComputeXYFromLongLat(fresh, window);
        EXPECT_EQ(direct.Status, "X, Y computed");
        double worst = 0;
        for (std::size_t k = 0; k < before.size(); ++k) {
            const TNode* n = fresh.Hash.FindNodeByName("P" + std::to_string(k), false, window);
            ASSERT_NE(n, nullptr);
            const TRealPoint after = fresh.Hash.RealPosition(*n);
            worst = std::max({worst, std::fabs(after.x - before[k].x), std::fabs(after.y - before[k].y)});
        }
        EXPECT_LT(worst, 1.0);
    }
}

TEST_F(GeographicNetwork, WholeNetworkInverseAgreesWithTheFormulas) {
    // Points up to 4 degrees of longitude and 2 of latitude from the pivot. The values the program
    // stores, projected forward again by the formulas, land on the points' own positions within
    // 1e-7 degree plus the rounding of the stored values.
    constexpr double S = -10000;
    TNode* pivot = Node(0, 0, "PIVOT", kPivotLon, kPivotLat);
    std::vector<TNode*> nodes;
    for (int i = -30; i <= 30; i += 3) {
        for (int j = -20; j <= 20; j += 2)
            nodes.push_back(Node(i * 1000 + 17, j * 1000 - 29));
    }
    for (std::int32_t method : {2, 3}) {
        SCOPED_TRACE(method);
        Settings(method, S);
        for (TNode* n : nodes)
            n->long_ = n->lat = 0;
        const TGeoOutcome out = ComputeLongLatFromXY(net, w);
        EXPECT_EQ(out.Changed, static_cast<std::int64_t>(nodes.size()) + 1);
        const TSeriesProjection series(method, kPivotLon, kPivotLat, S);
        double worstIteration = 0;
        for (const TNode* n : nodes) {
            TRealPoint at;
            ASSERT_TRUE(series.Forward(n->long_ / 1e7, n->lat / 1e7, at));
            EXPECT_NEAR(at.x / S, n->x_cent / S, 2e-7);
            EXPECT_NEAR(at.y / S, n->y_cent / S, 2e-7);
            double lon = 0, lat = 0;
            ASSERT_TRUE(series.IterativeInverse({double(n->x_cent), double(n->y_cent)}, lon, lat));
            worstIteration =
                std::max({worstIteration, std::fabs(lon - n->long_ / 1e7), std::fabs(lat - n->lat / 1e7)});
        }
        // The formulas' four rounds end within a few 1e-7 degree of it at this distance.
        EXPECT_LT(worstIteration, 1e-6);
        RecordProperty(method == 2 ? "tmerc_iteration_off_by" : "lcc_iteration_off_by",
                       Scientific(worstIteration));
        EXPECT_EQ(pivot->long_, static_cast<std::int32_t>(kPivotLon * 1e7));
        EXPECT_EQ(pivot->lat, static_cast<std::int32_t>(kPivotLat * 1e7));
    }
}

TEST_F(GeographicNetwork, ChecksDecideWhichPointsAreFilled) {
    // A free node with known values (a control point), a free node without, a linked pair (one with
    // values) and a shape point on their link.
    Node(0, 0, "PIVOT", -75, 40);
    TNode* control = Node(1000, 1000, "CONTROL", -74.5, 39.5);
    TNode* blank = Node(2000, 0, "BLANK");
    TNode* a = Node(-3000, 0, "A", -75.1, 40.2);
    TNode* b = Node(-3000, -3000, "B");
    TLinkValues* link = Link(a, b);
    ASSERT_NE(link, nullptr);
    TShapePoint* bend = net.Hash.InsertShapePoint(-2000, -1500, *link, 0);
    ASSERT_NE(bend, nullptr);
    struct Case {
        bool zeros, frees;
        bool control, blank, a, b, bend; // whether each gets new values
    };
    for (const Case k :
         {Case{false, false, true, true, true, true, true}, Case{true, false, false, true, false, true, true},
          Case{false, true, true, true, false, false, false},
          Case{true, true, false, true, false, false, false}}) {
        SCOPED_TRACE(std::to_string(k.zeros) + std::to_string(k.frees));
        Settings(1, -10000);
        w.Geo.ProjectionZeros = k.zeros;
        w.Geo.OnlyFreeNodes = k.frees;
        const std::array<TNetworkPoint*, 5> points{control, blank, a, b, bend};
        const std::array<bool, 5> expected{k.control, k.blank, k.a, k.b, k.bend};
        // Values no computation gives, kept where a point is skipped.
        control->long_ = 11, control->lat = 11;
        a->long_ = 22, a->lat = 22;
        blank->long_ = 0, blank->lat = 0;
        b->long_ = 0, b->lat = 33;
        bend->long_ = 44, bend->lat = 0;
        const std::array<std::int32_t, 5> old{11, 0, 22, 0, 44};
        ComputeLongLatFromXY(net, w);
        for (std::size_t i = 0; i < points.size(); ++i)
            EXPECT_EQ(points[i]->long_ != old[i], expected[i]) << i;
    }
}

TEST_F(GeographicNetwork, InterpolationFitsKnownPoints) {
    // Known points on a plane where longitude grows 1e-4 degree and latitude falls 1e-4 degree a
    // plane unit; S = -600000 makes the 5-minute range 50000 plane units.
    Node(0, 0, "PIVOT", -75, 40);
    for (int i = 1; i <= 4; ++i)
        Node(i * 100, i * 70, "", -75 + i * 100 * 1e-4, 40 - i * 70 * 1e-4);
    TNode* unknown = Node(250, 150);
    TNode* distant = Node(400000, 400000);
    Settings(0, -600000);
    EXPECT_TRUE(SetLongLat(net, w, *unknown));
    EXPECT_EQ(unknown->long_, -750000000 + 250 * 1000);
    EXPECT_EQ(unknown->lat, 400000000 - 150 * 1000);
    EXPECT_FALSE(SetLongLat(net, w, *distant));
    EXPECT_EQ(distant->long_, 0);

    // The whole network: the two unknown points are filled or missed; the five known points are
    // skipped and counted too.
    unknown->long_ = unknown->lat = 0;
    net.Modified = false;
    const TGeoOutcome out = ComputeLongLatFromXY(net, w);
    EXPECT_EQ(out.Status, "6 missed");
    EXPECT_EQ(out.Changed, 1);
    EXPECT_EQ(unknown->long_, -750000000 + 250 * 1000);
    EXPECT_TRUE(net.Modified);
}

TEST_F(GeographicNetwork, InterpolationNeedsTwoKnownPointsWithSpread) {
    // Known values follow long = -75 + x * 1e-4, lat = 40 - y * 1e-4; the range is 5000 units.
    Node(0, 0, "PIVOT", -75, 40);
    TNode* p = Node(3000, 3000);
    Settings(0, -60000);
    // Only the pivot is near: too few.
    EXPECT_FALSE(SetLongLat(net, w, *p));
    // A second known point straight below the pivot: no spread in x.
    Node(0, 1000, "", -75, 39.9);
    EXPECT_FALSE(SetLongLat(net, w, *p));
    EXPECT_EQ(p->long_, 0);
    EXPECT_EQ(p->lat, 0);
    // With a third, p is within reach of three known points; q only of p and one known point, C.
    Node(1000, 1000, "", -74.9, 39.9);
    Node(9000, 9000, "C", -74.1, 39.1);
    TNode* q = Node(6000, 6500);
    const TGeoOutcome out = ComputeLongLatFromXY(net, w);
    // p is filled; q is not, since p was filled in the same run and does not count as known.
    EXPECT_EQ(p->long_, -747000000);
    EXPECT_EQ(p->lat, 397000000);
    EXPECT_EQ(q->long_, 0);
    EXPECT_EQ(out.Changed, 1);
    EXPECT_EQ(out.Status, "5 missed");
    // One point at a time, every point with values counts: q now has p and C.
    EXPECT_TRUE(SetLongLat(net, w, *q));
    EXPECT_EQ(q->long_, -744000000);
    EXPECT_EQ(q->lat, 393500000);
}

TEST_F(GeographicNetwork, ScaleEstimate) {
    TNode* p = Node(0, 0, "PIVOT", kPivotLon, kPivotLat);
    TNode* q = Node(0, 0, "SECOND");
    w.Geo.SecondNodeName = "SECOND";
    // Q placed where a known scale puts it by each method; the estimate finds that scale again.
    constexpr double truth = -12345;
    for (std::int32_t method : {1, 2, 3}) {
        SCOPED_TRACE(method);
        Settings(method, truth);
        q->long_ = -765000000;
        q->lat = 425000000;
        TRealPoint at;
        ASSERT_TRUE(ProjectLongLat(net, w, -76.5, 42.5, at));
        net.Hash.UnplacePoint(*q);
        ASSERT_TRUE(net.Hash.SetRealPosition(*q, at.x, at.y));
        ASSERT_TRUE(net.Hash.PlacePoint(*q));
        double scale = -1;
        w.Geo.ShapeYScale = -1;
        const TGeoOutcome out = EstimateScale(net, w, scale);
        EXPECT_EQ(out.Status, "Scale computed");
        EXPECT_NEAR(scale, truth, method == 1 ? 1e-6 : 1e-3);
    }
    struct Case {
        std::int32_t method;
        const char* pivot;
        const char* second;
        std::int32_t secondLat;
        const char* status;
    };
    for (const Case k :
         {Case{0, "PIVOT", "SECOND", 425000000, "Not available"},
          Case{2, "NONE", "SECOND", 425000000, "Pivot node issue"},
          Case{2, "PIVOT", "NONE", 425000000, "Second node issue"},
          Case{2, "PIVOT", "", 425000000, "Second node issue"},
          Case{1, "PIVOT", "SECOND", 0, "Second node issue"}, Case{1, "PIVOT", "SECOND", 410000000, "Failed"},
          Case{3, "PIVOT", "SECOND", 410000000, "Failed"}}) {
        SCOPED_TRACE(k.status);
        Settings(k.method, -10000, k.pivot);
        w.Geo.SecondNodeName = k.second;
        q->lat = k.secondLat;
        double scale = 5;
        EXPECT_EQ(EstimateScale(net, w, scale).Status, k.status);
        EXPECT_EQ(scale, 5);
    }
    EXPECT_EQ(p->lat, 410000000); // the estimate writes nothing into the network
}

TEST_F(GeographicNetwork, DegenerateInputNeverStoresNonsense) {
    TNode* pivot = Node(0, 0, "PIVOT", -75, 40);
    TNode* p = Node(500, -700, "P", -74.9, 40.07);
    // A pivot with both values 0 is unusable; one with only one of them 0 is usable.
    TNode zero{0, 0, 0, 0};
    EXPECT_FALSE(PivotUsable(&zero));
    zero.lat = 1;
    EXPECT_TRUE(PivotUsable(&zero));
    EXPECT_FALSE(PivotUsable(nullptr));

    struct Case {
        const char* what;
        std::int32_t method;
        double scale;
        std::int32_t pivotLong, pivotLat;
        const char* inverseStatus;
        const char* directStatus;
        bool single; // SetLongLat's answer
    };
    for (const Case k : {
             Case{"scale 0", 1, 0, -750000000, 400000000, "Failed", "Failed", false},
             Case{"scale 0, interpolation", 0, 0, -750000000, 400000000, "Failed", "Not available", false},
             Case{"scale not a number", 2, NAN, -750000000, 400000000, "Failed", "Failed", false},
             Case{"pivot at both 0", 2, -10000, 0, 0, "Pivot node issues", "Pivot node issues", true},
             Case{"Lambert on the equator", 3, -10000, -750000000, 0, "Finished", "Failed", false},
             Case{"pivot at the pole, Linear/Cosine", 1, -10000, -750000000, 900000000, "Finished",
                  "X, Y computed", false},
         }) {
        SCOPED_TRACE(k.what);
        Settings(k.method, k.scale);
        pivot->long_ = k.pivotLong;
        pivot->lat = k.pivotLat;
        p->long_ = -749000000;
        p->lat = 400700000;
        const TRealPoint before = net.Hash.RealPosition(*p);
        EXPECT_EQ(SetLongLat(net, w, *p), k.single);
        EXPECT_EQ(p->long_, -749000000);
        EXPECT_EQ(p->lat, 400700000);
        const TGeoOutcome inverse = ComputeLongLatFromXY(net, w);
        EXPECT_EQ(inverse.Status, k.inverseStatus);
        EXPECT_EQ(p->long_, -749000000);
        EXPECT_EQ(p->lat, 400700000);
        if (inverse.Status == "Finished") {
            EXPECT_EQ(inverse.Changed, 0);
            EXPECT_EQ(inverse.Failed, 2);
        }
        p->long_ = -749000000;
        p->lat = 400700000;
        const TGeoOutcome direct = ComputeXYFromLongLat(net, w);
        EXPECT_EQ(direct.Status, k.directStatus);
        if (direct.Status == "Failed") {
            EXPECT_EQ(net.Hash.RealPosition(*p), before);
        }
        pivot = FindPivot(net, "PIVOT", w);
        p = FindPivot(net, "P", w);
        ASSERT_TRUE(pivot != nullptr && p != nullptr);
    }
    // A point at the pole under Linear/Cosine: latitude 90, no longitude; left unchanged.
    pivot->long_ = -750000000;
    pivot->lat = 400000000;
    Settings(1, -10000);
    TNode* pole = Node(0, -500000, "POLE"); // 50 degrees north of the pivot
    EXPECT_FALSE(SetLongLat(net, w, *pole));
    EXPECT_EQ(pole->lat, 0);
    TNode* beyondPole = Node(10, -500001);
    EXPECT_FALSE(SetLongLat(net, w, *beyondPole));
    EXPECT_EQ(beyondPole->lat, 0);
    // Missing pivot: nothing, and success.
    Settings(1, -10000, "MISSING");
    EXPECT_TRUE(SetLongLat(net, w, *pole));
    EXPECT_EQ(ComputeLongLatFromXY(net, w).Status, "Name not found");
    EXPECT_EQ(ComputeXYFromLongLat(net, w).Status, "Name not found");
    Settings(0, -10000);
    EXPECT_EQ(ComputeXYFromLongLat(net, w).Status, "Not available");
}

TEST_F(GeographicNetwork, BucketRangesFollowTheComputedValues) {
    Node(0, 0, "PIVOT", -75, 40);
    TNode* p = Node(100, -10000);
    Settings(1, -10000);
    net.Hash.fixlonglat();
    ComputeLongLatFromXY(net, w);
    const THashEntry* cell = net.Hash.Address(p->x_cent, p->y_cent);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->latmax, p->lat);
    EXPECT_EQ(cell->latmin, p->lat);
}

} // namespace
} // namespace zan
