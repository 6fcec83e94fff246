// The census line import: a county's set of fixed-column files (chains, shape points, polygon
// internal points, chain-polygon links) written here field by field at their columns, imported into a
// small network and checked afterwards: nodes, links, positions, longitude and latitude, layers,
// polygons, the modified flag and the cells.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "geometry/Geographic.h"
#include "interchange/CensusImport.h"
#include "model/Network.h"
#include "model/WindowSettings.h"

namespace zan {
namespace {

namespace fs = std::filesystem;

// ---- writing records ----

// A record of fixed columns: blanks with fields put at their 1-based columns.
class TRecord {
public:
    // A record starts as `width` blanks with the type character in column 1, so any field not
    // written stays blank.
    TRecord(char type, std::size_t width) : text_(width, ' ') { text_[0] = type; }
    // A text starting at column `first`, cut to the field's width.
    TRecord& Text(std::size_t first, std::size_t last, const std::string& value) {
        // Columns are 1-based, so column `first` is index first - 1. Characters past `last` are
        // dropped, and a shorter value leaves the rest of the field blank.
        for (std::size_t i = 0; i < value.size() && first + i <= last; ++i)
            text_[first - 1 + i] = value[i];
        return *this;
    }
    // A number aligned right in its columns, with a sign when asked.
    TRecord& Number(std::size_t first, std::size_t last, long long value, bool sign = false) {
        // Takes the digits of the magnitude. With `sign`, zeros pad them to fill every column but
        // the first, which gets + or -: -118250000 in the 10 columns 191..200 becomes
        // "-118250000", and 34000000 in 201..209 becomes "+34000000".
        std::string digits = std::to_string(value < 0 ? -value : value);
        if (sign)
            digits = (value < 0 ? "-" : "+") + std::string(last - first - digits.size(), '0') + digits;
        else if (value < 0)
            digits = "-" + digits;
        // Right alignment: the text starts where its last character falls in column `last`.
        return Text(last + 1 - digits.size(), last, digits);
    }
    // A coordinate in degrees, as the files give it in millionths of a degree.
    TRecord& Degrees(std::size_t first, std::size_t last, double degrees) {
        // Millionths rounded to the nearest: -118.25 gives -118250000.
        return Number(first, last, std::llround(degrees * 1e6), true);
    }
    std::string Line() const { return text_; }

private:
    std::string text_;
};

struct TGeo {
    double lon = 0, lat = 0;
};

// A type 1 chain record of 228 columns: TLID at 6..15, name at 20..49, chain code at 56..58, then
// the from and to longitudes and latitudes in 191..228.
std::string Chain(int tlid, const std::string& name, const std::string& cfcc, TGeo from, TGeo to) {
    return TRecord('1', 228)
        .Number(6, 15, tlid)
        .Text(20, 49, name)
        .Text(56, 58, cfcc)
        .Degrees(191, 200, from.lon)
        .Degrees(201, 209, from.lat)
        .Degrees(210, 219, to.lon)
        .Degrees(220, 228, to.lat)
        .Line();
}

// A type 2 record holds a TLID, a sequence number and ten longitude/latitude slots of 19 columns
// each, starting at column 19.
std::string Shape(int tlid, int sequence, const std::vector<TGeo>& points) {
    TRecord r('2', 208);
    r.Number(6, 15, tlid).Number(16, 18, sequence);
    // Unused slots are written as 0, 0; only the given points become shape points, as the shape
    // point counts below show.
    for (std::size_t i = 0; i < 10; ++i) {
        const TGeo p = i < points.size() ? points[i] : TGeo{};
        r.Degrees(19 + 19 * i, 28 + 19 * i, p.lon).Degrees(29 + 19 * i, 37 + 19 * i, p.lat);
    }
    return r.Line();
}

// A type P record: census area code, polygon number and the polygon's internal point.
std::string Owner(const std::string& cenid, int polyid, TGeo at) {
    return TRecord('P', 44)
        .Text(11, 15, cenid)
        .Number(16, 25, polyid)
        .Degrees(26, 35, at.lon)
        .Degrees(36, 44, at.lat)
        .Line();
}

std::string ChainPolygon(int tlid, const std::string& cenidL, int polyL, const std::string& cenidR,
                         int polyR) {
    TRecord r('I', 52);
    r.Number(6, 15, tlid).Text(22, 26, cenidL).Text(37, 41, cenidR);
    // A zero polygon number leaves its columns blank.
    if (polyL != 0)
        r.Number(27, 36, polyL);
    if (polyR != 0)
        r.Number(42, 51, polyR);
    return r.Line();
}

// The lines of the four files, in the order Write gives them the suffixes 1, 2, P and I.
struct TCensusFiles {
    std::vector<std::string> chains, shapes, owners, chainPolygons;
};

// ---- the fixture ----

class CensusImport : public ::testing::Test {
protected:
    void SetUp() override {
        // One folder per process and per test, so runs side by side do not share files; it is
        // cleared first in case an earlier run left it behind.
        folder =
            fs::temp_directory_path() / ("zan-census-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        // Links of type 1 carry a currency and an integer: the chain code goes into the integer.
        TEntityType& type = net.LinkDef.TypeOf(1);
        type.atcount = 2;
        type.EnsureAttribute(1).aformat = 'C';
        type.EnsureAttribute(2).aformat = 'I';
        net.InitialLink.LType = 1;
        net.InitialNode.NType = 1;
        // Scale -10000 with translations 118 and -34 puts points near 118 W, 34 N close to the
        // origin. Method 0 is the formula that Equidistant below reproduces.
        window.Geo.ShapeYScale = -10000;
        window.Geo.ShapeXTranslate = 118;
        window.Geo.ShapeYTranslate = -34;
        window.Geo.ProjectionMethod = 0;
    }
    // Removed again after each test.
    void TearDown() override { fs::remove_all(folder); }

    // Writes the set under `base` (the name of the type 1 file without its last character) and
    // returns the type 1 file's name; a file whose lines are `skip` is left out.
    std::string Write(const TCensusFiles& f, const std::string& base = "TGR06037.RT", const char* eol = "\n",
                      const std::vector<std::string>* skip = nullptr) {
        // The suffix letters follow the case of the base's last character, so "tgr06037.rt" gets
        // rt1, rt2, rtp and rti.
        const char* kinds = base.back() == 't' ? "12pi" : "12PI";
        const std::vector<std::string>* parts[4] = {&f.chains, &f.shapes, &f.owners, &f.chainPolygons};
        for (int i = 0; i < 4; ++i) {
            // Skipping compares addresses, so `skip` must point at one of f's own vectors.
            if (parts[i] == skip)
                continue;
            std::ofstream out(folder / (base + kinds[i]), std::ios::binary);
            for (const std::string& line : *parts[i])
                out << line << eol;
        }
        // The type 1 name is returned even when that file was skipped, because the import works
        // out the other three names from it.
        return (folder / (base + kinds[0])).string();
    }

    TCensusImportResult Import(const std::string& file) { return ImportCensusLines(net, window, file); }

    // These helpers collect pointers into net.Hash, which hold only until the network changes.
    std::vector<TNode*> Nodes() const {
        std::vector<TNode*> out;
        net.Hash.ForEachNode([&](TNode& n) { out.push_back(&n); });
        return out;
    }
    std::vector<TLinkValues*> Links() const {
        std::vector<TLinkValues*> out;
        net.Hash.ForEachLink([&](TLinkValues& l) { out.push_back(&l); });
        return out;
    }
    std::vector<TNode*> NodesOnLayer(int layer) const {
        std::vector<TNode*> out;
        for (TNode* n : Nodes()) {
            if (n->Layer == layer)
                out.push_back(n);
        }
        return out;
    }
    TLinkValues* LinkBySerial(int serial) const {
        for (TLinkValues* l : Links()) {
            if (l->serial == serial)
                return l;
        }
        return nullptr;
    }

    // Every point sits in the cell of its position, within the cell's longitude/latitude bounds,
    // and its integer position is its exact one rounded.
    void ExpectCellsConsistent() const {
        // Comparing the points seen with live nodes plus live shape points catches a point left
        // out of every cell or listed twice.
        std::int64_t points = 0;
        for (THashEntry* cell : net.Hash) {
            for (TNetworkPoint* p : cell->NodeList) {
                ++points;
                EXPECT_EQ(net.Hash.Address(p->x_cent, p->y_cent), cell);
                // long_ and lat are in ten-millionths of a degree, as the checks in the first
                // chain test show.
                EXPECT_TRUE(p->long_ >= cell->longmin && p->long_ <= cell->longmax);
                EXPECT_TRUE(p->lat >= cell->latmin && p->lat <= cell->latmax);
                // RealPosition gives the exact position, and x_cent/y_cent must be that position
                // rounded by PlaneCoordinate.
                const TRealPoint real = net.Hash.RealPosition(*p);
                EXPECT_EQ(PlaneCoordinate(real.x), p->x_cent);
                EXPECT_EQ(PlaneCoordinate(real.y), p->y_cent);
            }
        }
        EXPECT_EQ(points, static_cast<std::int64_t>(net.Hash.LiveNodes() + net.Hash.LiveShapePoints()));
    }

    // The Equidistant position of (lon, lat) with the window's scale and translations, the X scale
    // from the middle latitude given.
    TRealPoint Equidistant(TGeo p, double middleLat) const {
        // The X scale is cos(middle latitude) times the Y scale: at 34.125 degrees, about 0.8279 *
        // -10000 = -8279. So kA at -118.25 gives x = 8279 * (118 - 118.25) ≈ -2070 and y = -10000
        // * (34 - 34) = 0.
        const double xScale = std::cos(middleLat * std::numbers::pi / 180) * window.Geo.ShapeYScale;
        return {-xScale * (window.Geo.ShapeXTranslate + p.lon),
                window.Geo.ShapeYScale * (window.Geo.ShapeYTranslate + p.lat)};
    }

    fs::path folder;
    TNetwork net;
    TWindowSettings window;
};

// kA and kB share latitude 34, and kC lies 0.25 degrees north of kB. Together they span 34..34.25,
// with the middle at 34.125.
constexpr TGeo kA{-118.25, 34.0};
constexpr TGeo kB{-118.0, 34.0};
constexpr TGeo kC{-118.0, 34.25};

// ---- the file set ----

TEST(CensusFileSet, NamesTheFourFilesFromTheLastMarkOfTheFileName) {
    struct Case {
        const char* chosen;
        std::array<const char*, 4> set;
    };
    const Case cases[] = {
        {"/data/TGR06037.RT1",
         {"/data/TGR06037.RT1", "/data/TGR06037.RT2", "/data/TGR06037.RTP", "/data/TGR06037.RTI"}},
        {"/data/tgr06037.rti",
         {"/data/tgr06037.rt1", "/data/tgr06037.rt2", "/data/tgr06037.rtp", "/data/tgr06037.rti"}},
        // A folder holding the mark is left alone.
        {"/maps.rt/county.RT/tgr.rtp",
         {"/maps.rt/county.RT/tgr.rt1", "/maps.rt/county.RT/tgr.rt2", "/maps.rt/county.RT/tgr.rtp",
          "/maps.rt/county.RT/tgr.rti"}},
        {"C:\\old.RT\\a.rt.RT2",
         {"C:\\old.RT\\a.rt.RT1", "C:\\old.RT\\a.rt.RT2", "C:\\old.RT\\a.rt.RTP", "C:\\old.RT\\a.rt.RTI"}},
        {"/x/a.RT5.bak", {"/x/a.RT1.bak", "/x/a.RT2.bak", "/x/a.RTP.bak", "/x/a.RTI.bak"}},
        {"/maps.rt/county.txt", {"", "", "", ""}},
    };
    for (const Case& c : cases) {
        const std::array<std::string, 4> set = CensusFileSet(c.chosen);
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_EQ(set[i], c.set[i]) << c.chosen;
    }
}

// ---- chains ----

TEST_F(CensusImport, ChainsBecomeLinksBetweenSharedNodes) {
    TCensusFiles f;
    // Road chain 101 (class A, layer 1) and rail chain 102 (class B, layer 2) meet at kB; chain
    // 101 carries two shape points.
    f.chains = {Chain(101, "Main St", "A41", kA, kB), Chain(102, "Rail", "B11", kB, kC)};
    f.shapes = {Shape(101, 1, {{-118.2, 34.01}, {-118.1, 34.02}})};
    const TCensusImportResult r = Import(Write(f));
    ASSERT_TRUE(r.ok) << CensusImportSummary(r);
    EXPECT_TRUE(r.changed);
    EXPECT_EQ(r.chains, 2);
    EXPECT_EQ(r.nodesMade, 4); // the shared end once on each layer
    EXPECT_EQ(r.linksMade, 2);
    EXPECT_EQ(r.shapePoints, 2);
    EXPECT_TRUE(net.Modified);

    TLinkValues* road = LinkBySerial(101);
    TLinkValues* rail = LinkBySerial(102);
    ASSERT_NE(road, nullptr);
    ASSERT_NE(rail, nullptr);
    EXPECT_EQ(road->alabel.view(), "Main St");
    EXPECT_EQ(rail->alabel.view(), "Rail");
    // Nodes are shared within a layer only: the rail starts at a node of its own at the same place.
    EXPECT_NE(road->BEnd, rail->AEnd);
    EXPECT_EQ(road->BEnd->Position(), rail->AEnd->Position());
    EXPECT_EQ(road->AEnd->Layer, 1);
    EXPECT_EQ(rail->BEnd->Layer, 2);
    // The chain code in the first integer or real attribute, the currency left alone.
    ASSERT_EQ(road->ValueCount(), 2);
    // A41 becomes 141, the layer number times 100 plus the code's digits, stored in the integer
    // attribute at index 1.
    EXPECT_EQ(road->LValue[0], 0);
    EXPECT_EQ(road->LValue[1], 141);
    EXPECT_EQ(rail->LValue[1], 211);

    // Positions by the Equidistant formula with the X scale of the middle latitude 34.125.
    struct Expect {
        const TNetworkPoint* point;
        TGeo at;
    };
    const Expect expects[] = {{road->AEnd, kA},
                              {road->BEnd, kB},
                              {rail->BEnd, kC},
                              {road->ShapePoints[0], {-118.2, 34.01}},
                              {road->ShapePoints[1], {-118.1, 34.02}}};
    for (const Expect& e : expects) {
        // Checks each end and shape point for its exact position by the formula, its integer
        // position rounded from that, and its longitude/latitude in ten-millionths of a degree.
        const TRealPoint want = Equidistant(e.at, 34.125);
        const TRealPoint real = net.Hash.RealPosition(*e.point);
        EXPECT_NEAR(real.x, want.x, 1e-6);
        EXPECT_NEAR(real.y, want.y, 1e-6);
        EXPECT_EQ(e.point->x_cent, std::lround(want.x));
        EXPECT_EQ(e.point->long_, std::lround(e.at.lon * 1e7));
        EXPECT_EQ(e.point->lat, std::lround(e.at.lat * 1e7));
    }
    // The import names layers 1 to 10; index 0 is not checked.
    const char* names[] = {"",
                           "Roads",
                           "Railroads",
                           "Pipelines & power",
                           "Landmarks",
                           "Physical features",
                           "Nonvisible, boundaries",
                           "Census bureau use",
                           "Water and unclassified",
                           "Redundant & looped links",
                           "GT-polygon owner nodes"};
    for (int i = 1; i <= 10; ++i)
        EXPECT_EQ(window.layernames[static_cast<std::size_t>(i)], names[i]);
    ExpectCellsConsistent();
}

TEST_F(CensusImport, LayersFollowTheClassLetter) {
    // Letters A and P go to layer 1, B to H go to layers 2 to 8, and an unknown letter goes to 8.
    // Each integer is layer * 100 + the code's digits, e.g. D43 gives 443.
    const std::pair<const char*, int> cases[] = {{"A11", 1}, {"P21", 1}, {"B11", 2}, {"C31", 3}, {"D43", 4},
                                                 {"E21", 5}, {"F10", 6}, {"G20", 7}, {"H11", 8}, {"X00", 8}};
    TCensusFiles f;
    int tlid = 1;
    for (const auto& [cfcc, layer] : cases) {
        // Every chain has a latitude of its own, so no two chains share an end.
        const double lat = 34 + tlid * 0.01;
        f.chains.push_back(Chain(tlid++, cfcc, cfcc, {-118.3, lat}, {-118.2, lat}));
    }
    ASSERT_TRUE(Import(Write(f)).ok);
    tlid = 1;
    for (const auto& [cfcc, layer] : cases) {
        TLinkValues* l = LinkBySerial(tlid++);
        ASSERT_NE(l, nullptr) << cfcc;
        EXPECT_EQ(l->AEnd->Layer, layer) << cfcc;
        EXPECT_EQ(l->BEnd->Layer, layer) << cfcc;
        EXPECT_EQ(l->LValue[1], layer * 100 + std::stoi(cfcc + 1)) << cfcc;
    }
}

TEST_F(CensusImport, LoopChainGetsTwoNodesTheSecondOnLayerNine) {
    TCensusFiles f;
    // A chain whose two ends are the same point.
    f.chains = {Chain(7, "Circle", "A41", kA, kA)};
    f.shapes = {Shape(7, 1, {{-118.24, 34.01}, {-118.26, 34.01}})};
    ASSERT_TRUE(Import(Write(f)).ok);
    ASSERT_EQ(Nodes().size(), 2u);
    TLinkValues* loop = LinkBySerial(7);
    ASSERT_NE(loop, nullptr);
    // The second end is not merged with the first; it gets a new node at the same place on layer
    // 9, so only two nodes exist.
    EXPECT_NE(loop->AEnd, loop->BEnd);
    EXPECT_EQ(loop->AEnd->Position(), loop->BEnd->Position());
    EXPECT_EQ(loop->AEnd->Layer, 1);
    EXPECT_EQ(loop->BEnd->Layer, 9);
    EXPECT_EQ(loop->ShapePoints.size(), 2u);
    ExpectCellsConsistent();
}

TEST_F(CensusImport, SecondChainBetweenTheSameNodesGoesToLayerNine) {
    TCensusFiles f;
    // Chain 2 runs from kB to kA, over the same two points as chain 1.
    f.chains = {Chain(1, "First", "A41", kA, kB), Chain(2, "Second", "A41", kB, kA)};
    f.shapes = {Shape(2, 1, {{-118.1, 33.99}})};
    const TCensusImportResult r = Import(Write(f));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.linksMade, 2);
    EXPECT_EQ(Nodes().size(), 4u);
    TLinkValues* first = LinkBySerial(1);
    TLinkValues* second = LinkBySerial(2);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->AEnd->Layer, 1);
    EXPECT_EQ(first->BEnd->Layer, 1);
    EXPECT_EQ(second->AEnd->Layer, 9);
    EXPECT_EQ(second->BEnd->Layer, 9);
    // Both new nodes at the to point, each with its own end's longitude and latitude.
    EXPECT_EQ(second->AEnd->Position(), first->AEnd->Position());
    EXPECT_EQ(second->BEnd->Position(), first->AEnd->Position());
    EXPECT_EQ(second->AEnd->long_, first->BEnd->long_);
    EXPECT_EQ(second->BEnd->long_, first->AEnd->long_);
    // Chain 2's shape point goes to chain 2's link and none to chain 1.
    EXPECT_EQ(second->ShapePoints.size(), 1u);
    EXPECT_EQ(first->ShapePoints.size(), 0u);
    ExpectCellsConsistent();
}

TEST_F(CensusImport, HiddenLayerAddsNothingAndItsShapesFindNoLink) {
    // Layer 2, the railroads, is hidden, so the B11 chain is read and counted but adds no nodes
    // and no link.
    window.selectedlayers[2] = 0;
    TCensusFiles f;
    f.chains = {Chain(1, "Rail", "B11", kA, kB), Chain(2, "Road", "A41", kB, kC)};
    f.shapes = {Shape(1, 1, {{-118.1, 34.01}}), Shape(2, 1, {{-118.01, 34.1}})};
    const TCensusImportResult r = Import(Write(f));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.chains, 2);
    EXPECT_EQ(r.chainsHidden, 1);
    EXPECT_EQ(Nodes().size(), 2u);
    ASSERT_EQ(Links().size(), 1u);
    EXPECT_EQ(LinkBySerial(1), nullptr);
    // Chain 1's shape record finds no link and is dropped, so only chain 2's point counts.
    EXPECT_EQ(r.shapePoints, 1);
    EXPECT_EQ(net.Hash.LiveShapePoints(), 1u);
}

TEST_F(CensusImport, ZeroTranslationsBecomeTheMiddleInWholeDegrees) {
    // Zero translations are filled in from the chains' span. Longitudes -118.5..-117.5 have middle
    // -118, giving 118; latitudes 34.2..34.6 have middle 34.4, giving -34.
    window.Geo.ShapeXTranslate = 0;
    window.Geo.ShapeYTranslate = 0;
    TCensusFiles f;
    f.chains = {Chain(1, "", "A41", {-118.5, 34.2}, {-118.0, 34.4}),
                Chain(2, "", "A41", {-118.0, 34.4}, {-117.5, 34.6})};
    ASSERT_TRUE(Import(Write(f)).ok);
    EXPECT_EQ(window.Geo.ShapeXTranslate, 118);
    EXPECT_EQ(window.Geo.ShapeYTranslate, -34);
    TLinkValues* l = LinkBySerial(1);
    ASSERT_NE(l, nullptr);
    // The X scale uses the middle latitude 34.4 itself, not the whole degree.
    const TRealPoint want = Equidistant({-118.5, 34.2}, 34.4);
    EXPECT_NEAR(net.Hash.RealPosition(*l->AEnd).x, want.x, 1e-6);
    EXPECT_NEAR(net.Hash.RealPosition(*l->AEnd).y, want.y, 1e-6);
}

TEST_F(CensusImport, MapProjectionsCountSixtyNineMilesToTheDegree) {
    // Method 2 uses the Transverse Mercator series and method 3 the Lambert conformal one, both at
    // 10000 plane units per 69.05 miles.
    for (int method : {2, 3}) {
        // A new network for each method, so the second import does not reuse the first one's
        // nodes.
        TNetwork fresh;
        window.Geo.ProjectionMethod = method;
        TCensusFiles f;
        // A chain from the projection centre (118 W, 34 N), set by the translations, to 117.5 W,
        // 35 N.
        f.chains = {Chain(1, "", "A41", {-118, 34}, {-117.5, 35})};
        ASSERT_TRUE(ImportCensusLines(fresh, window, Write(f)).ok) << method;
        TLinkValues* l = nullptr;
        fresh.Hash.ForEachLink([&](TLinkValues& v) { l = &v; });
        ASSERT_NE(l, nullptr);
        // The centre (118 W, 34 N) projects to the origin.
        EXPECT_NEAR(fresh.Hash.RealPosition(*l->AEnd).x, 0, 1e-6) << method;
        EXPECT_NEAR(fresh.Hash.RealPosition(*l->AEnd).y, 0, 1e-6) << method;
        const TRealPoint b = fresh.Hash.RealPosition(*l->BEnd);
        if (method == 2) {
            // Plane units = S x miles / 69.05, the miles by the series of the projection.
            const TRealPoint m0 = TransverseMercatorMiles(-118, 34, -118);
            const TRealPoint m1 = TransverseMercatorMiles(-117.5, 35, -118);
            EXPECT_NEAR(b.x, 10000 * (m1.x - m0.x) / 69.05, 0.01);
            // The Y difference is negated, matching the negative Y scale.
            EXPECT_NEAR(b.y, -10000 * (m1.y - m0.y) / 69.05, 0.01);
        } else {
            const TRealPoint m1 = LambertConformalMiles(-117.5, 35, -118, 34);
            EXPECT_NEAR(b.x, 10000 * m1.x / 69.05, 0.01);
            EXPECT_NEAR(b.y, -10000 * m1.y / 69.05, 0.01);
        }
        // -117.5 degrees in ten-millionths, whatever the projection.
        EXPECT_EQ(l->BEnd->long_, -1175000000);
    }
}

// ---- polygons ----

// A triangle A-B-C of three chains (the first with two shape points) around polygon 5 of census
// area "06037", its internal point inside; the chains run A->B, B->C, A->C, so the polygon lies to
// the right of the first two and to the left of the third.
TCensusFiles Triangle() {
    TCensusFiles f;
    f.chains = {Chain(1, "", "A41", kA, kB), Chain(2, "", "A41", kB, kC), Chain(3, "", "A41", kA, kC)};
    f.shapes = {Shape(1, 1, {{-118.2, 33.99}, {-118.1, 33.99}})};
    f.owners = {Owner("06037", 5, {-118.05, 34.05})};
    // Polygon 9 on the far side of every chain has no owner record, so it forms no ring.
    f.chainPolygons = {ChainPolygon(1, "06037", 9, "06037", 5), ChainPolygon(2, "06037", 9, "06037", 5),
                       ChainPolygon(3, "06037", 5, "06037", 9)};
    return f;
}

TEST_F(CensusImport, PolygonOfThreeChainsIsOneRingWithoutRepeats) {
    const TCensusImportResult r = Import(Write(Triangle()));
    ASSERT_TRUE(r.ok) << CensusImportSummary(r);
    EXPECT_EQ(r.owners, 1);
    EXPECT_EQ(r.polygons, 1);
    // The owner node goes on layer 10 at the internal point: -118.05 degrees is -1180500000.
    const std::vector<TNode*> owners = NodesOnLayer(10);
    ASSERT_EQ(owners.size(), 1u);
    TNode* owner = owners[0];
    EXPECT_EQ(owner->PolyId, 5);
    EXPECT_EQ(owner->CENID.view(), "06037");
    EXPECT_EQ(owner->long_, -1180500000);

    TLinkValues* ab = LinkBySerial(1);
    TLinkValues* bc = LinkBySerial(2);
    ASSERT_NE(ab, nullptr);
    ASSERT_NE(bc, nullptr);
    EXPECT_EQ(ab->BEnd, bc->AEnd); // chains of one layer share their ends
    EXPECT_EQ(r.nodesMade, 4);     // three corners and the owner
    // The ring walks chain 1 with its shape points, then chain 2 to kC. Chain 3 leads back to kA,
    // which is already the first vertex, so no vertex repeats.
    const std::vector<TNetworkPoint*> want = {ab->AEnd, ab->ShapePoints[0], ab->ShapePoints[1], ab->BEnd,
                                              bc->BEnd};
    ASSERT_EQ(owner->MyPolygonList.Count(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(owner->MyPolygonList[i], want[static_cast<std::size_t>(i)]) << i;
    for (TNetworkPoint* v : want) {
        ASSERT_EQ(v->YourPolygonList.Count(), 1);
        EXPECT_EQ(v->YourPolygonList[0], owner);
    }
    // A non-zero area means the ring has not collapsed onto a line.
    EXPECT_GT(std::abs(owner->MyPolygonList.Area(1)), 0);
    // The network records that it now holds polygons.
    EXPECT_TRUE(net.Hash.HasPolygons);
    ExpectCellsConsistent();
}

TEST_F(CensusImport, ImportingTwiceAddsNoOwnerTwice) {
    // The same files are imported twice into one network.
    const std::string file = Write(Triangle());
    ASSERT_TRUE(Import(file).ok);
    const TCensusImportResult again = Import(file);
    ASSERT_TRUE(again.ok);
    EXPECT_EQ(again.owners, 0); // the owner is found again at its place
    ASSERT_EQ(NodesOnLayer(10).size(), 1u);
    const TNode* owner = NodesOnLayer(10)[0];
    // Every vertex lists the owner once, and every point listing it is a vertex.
    for (const TNetworkPoint* v : owner->MyPolygonList) {
        int times = 0;
        for (const TNode* o : v->YourPolygonList)
            times += o == owner ? 1 : 0;
        EXPECT_EQ(times, 1);
    }
    // The converse check: any point in the network that lists the owner must be one of its
    // vertices.
    net.Hash.ForEachPoint([&](TNetworkPoint& p) {
        if (p.YourPolygonList.IndexOf(const_cast<TNode*>(owner)) >= 0) {
            EXPECT_GE(owner->MyPolygonList.IndexOf(&p), 0);
        }
    });
    ExpectCellsConsistent();
}

TEST_F(CensusImport, ChainPolygonFieldsThatAreNotNumbersCountAsZero) {
    TCensusFiles f = Triangle();
    // Indexes 26..35 are columns 27..36, the left polygon number of chain 3, which holds 5.
    std::string bad = f.chainPolygons[2];
    bad.replace(26, 10, "  abc     ");
    f.chainPolygons[2] = bad;
    const TCensusImportResult r = Import(Write(f));
    ASSERT_TRUE(r.ok);
    // The third chain reaches no owner: the ring is the first two chains only.
    EXPECT_EQ(NodesOnLayer(10)[0]->MyPolygonList.Count(), 5);
    TLinkValues* ac = LinkBySerial(3);
    ASSERT_NE(ac, nullptr);
    EXPECT_EQ(ac->AEnd->YourPolygonList.Count(), 1); // as a vertex of the first chain
    // A field that is not a number reads as zero, and its line is not counted as skipped.
    EXPECT_EQ(r.linesSkipped, 0);
}

// ---- damaged and missing files ----

TEST_F(CensusImport, MissingFileFailsAndKeepsWhatWasImported) {
    struct Case {
        const char* missing;
        bool ok;
        std::int64_t links, owners;
    };
    // Without chains, no links are made but the owner is. With the shape file gone, the owner file
    // is present yet no owner is made, so the import stops before the owners. Without
    // chain-polygon links the owner exists but no polygon forms.
    const Case cases[] = {{"chains", true, 0, 1},
                          {"shapes", false, 3, 0},
                          {"owners", false, 3, 0},
                          {"chainPolygons", false, 3, 1}};
    for (const Case& c : cases) {
        TNetwork fresh;
        // A copy of the fixture's window for each case, so layer names and translations written by
        // one case do not carry into the next.
        TWindowSettings w = window;
        const TCensusFiles f = Triangle();
        // Clearing the folder removes the file that the previous case wrote and this case skips.
        fs::remove_all(folder);
        fs::create_directories(folder);
        const std::vector<std::string>* skip = std::string(c.missing) == "chains"   ? &f.chains
                                               : std::string(c.missing) == "shapes" ? &f.shapes
                                               : std::string(c.missing) == "owners" ? &f.owners
                                                                                    : &f.chainPolygons;
        const TCensusImportResult r = ImportCensusLines(fresh, w, Write(f, "TGR06037.RT", "\n", skip));
        EXPECT_EQ(r.ok, c.ok) << c.missing;
        EXPECT_EQ(r.linksMade, c.links) << c.missing;
        EXPECT_EQ(r.owners, c.owners) << c.missing;
        EXPECT_EQ(r.polygons, 0) << c.missing;
        // Whatever was made before the failure stays, and the modified flag agrees with changed.
        EXPECT_EQ(fresh.Modified, r.changed) << c.missing;
        EXPECT_TRUE(r.changed) << c.missing;
        EXPECT_EQ(w.layernames[1], "Roads") << c.missing;
    }
}

TEST_F(CensusImport, LinesCutShortOrNotNumbers) {
    struct Case {
        const char* what;
        int file;         // 0 chains, 1 shapes, 2 owners, 3 chain-polygons
        std::size_t keep; // characters kept of the second line (0: the line is damaged instead)
        bool ok;
        std::int64_t skipped;
    };
    // Beyond the cut chain: a shape line cut at 60 fails the import without a skip, while cut
    // owner and chain-polygon lines are skipped and the import still succeeds.
    const Case cases[] = {
        {"chain cut short", 0, 220, false, 1}, // skipped when finding the extent, a failure after
        {"chain TLID not a number", 0, 0, false, 1}, {"shape record cut short", 1, 60, false, 0},
        {"owner record cut short", 2, 30, true, 1},  {"chain-polygon record cut short", 3, 40, true, 1},
    };
    for (const Case& c : cases) {
        TNetwork fresh;
        TWindowSettings w = window;
        TCensusFiles f = Triangle();
        // A second shape line and owner line, so each of the four files has a line at index 1 to
        // damage.
        f.shapes.push_back(Shape(2, 1, {{-118.01, 34.1}, {-118.02, 34.2}}));
        f.owners.push_back(Owner("06037", 6, {-118.3, 34.3}));
        std::vector<std::string>* lines[] = {&f.chains, &f.shapes, &f.owners, &f.chainPolygons};
        std::string& line = (*lines[c.file])[1];
        if (c.keep > 0)
            line.resize(c.keep);
        else
            line.replace(5, 10, "   12x4567");
        const TCensusImportResult r = ImportCensusLines(fresh, w, Write(f));
        EXPECT_EQ(r.ok, c.ok) << c.what;
        EXPECT_EQ(r.linesSkipped, c.skipped) << c.what;
        EXPECT_EQ(fresh.Modified, r.changed) << c.what;
        // Whatever was read stays in consistent cells.
        for (THashEntry* cell : fresh.Hash) {
            for (TNetworkPoint* p : cell->NodeList)
                EXPECT_EQ(fresh.Hash.Address(p->x_cent, p->y_cent), cell) << c.what;
        }
    }
}

TEST_F(CensusImport, CrLfLinesReadAsLfLines) {
    const TCensusImportResult lf = Import(Write(Triangle()));
    TNetwork other;
    TWindowSettings w = window;
    // Only the CR LF set is on disk for the second import.
    fs::remove_all(folder);
    fs::create_directories(folder);
    // Lowercase suffixes and CR LF endings must match the LF import count for count.
    const TCensusImportResult crlf = ImportCensusLines(other, w, Write(Triangle(), "tgr06037.rt", "\r\n"));
    ASSERT_TRUE(lf.ok);
    ASSERT_TRUE(crlf.ok) << CensusImportSummary(crlf);
    EXPECT_EQ(crlf.nodesMade, lf.nodesMade);
    EXPECT_EQ(crlf.shapePoints, lf.shapePoints);
    EXPECT_EQ(crlf.polygons, 1);
    EXPECT_EQ(crlf.linesSkipped, 0);
}

TEST_F(CensusImport, NothingReadWithoutAFileSetOrWithABadScale) {
    // county.txt has no RT mark, so no file set is found.
    EXPECT_FALSE(Import((folder / "county.txt").string()).ok);
    // A zero Y scale fails before anything is added: no points, and the modified flag stays clear.
    window.Geo.ShapeYScale = 0;
    const TCensusImportResult r = Import(Write(Triangle()));
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.changed);
    EXPECT_EQ(net.Hash.PointCount(), 0);
    EXPECT_FALSE(net.Modified);
}

TEST_F(CensusImport, WithoutChainsTheXScaleTakesTheYTranslation) {
    TCensusFiles f;
    f.owners = {Owner("06037", 3, {-118.5, 34.5})};
    // The chain file is skipped, leaving only the owner record.
    const std::string file = Write(f, "TGR06037.RT", "\n", &f.chains);
    const TCensusImportResult r = Import(file);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(NodesOnLayer(10).size(), 1u);
    // Middle latitude -(Y translate) = 34 degrees.
    const TRealPoint want = Equidistant({-118.5, 34.5}, 34);
    EXPECT_NEAR(net.Hash.RealPosition(*NodesOnLayer(10)[0]).x, want.x, 1e-6);
    EXPECT_NEAR(net.Hash.RealPosition(*NodesOnLayer(10)[0]).y, want.y, 1e-6);
}

TEST_F(CensusImport, RecordsFindTheChainsOfAnEarlierImport) {
    const TCensusFiles full = Triangle();
    TCensusFiles chainsOnly;
    chainsOnly.chains = full.chains;
    // Chains alone go in first under A.RT. The rest follow under B.RT without a chain file, so
    // every record must find its chain by TLID among the existing links.
    ASSERT_TRUE(Import(Write(chainsOnly, "A.RT")).ok);
    TCensusFiles rest = full;
    rest.shapes.push_back(Shape(2, 1, {{-118.01, 34.1}}));
    const TCensusImportResult r = Import(Write(rest, "B.RT", "\n", &rest.chains));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.linksMade, 0);
    // Chain 1's two shape points plus the one added for chain 2.
    EXPECT_EQ(r.shapePoints, 3);
    EXPECT_EQ(LinkBySerial(2)->ShapePoints.size(), 1u);
    EXPECT_EQ(r.polygons, 1);
    // The triangle's corners and three shape points.
    EXPECT_EQ(NodesOnLayer(10)[0]->MyPolygonList.Count(), 6);
    ExpectCellsConsistent();
}

TEST_F(CensusImport, ProgressCanStopTheImport) {
    TCensusFiles f;
    // Enough lines for the progress callback to be called; its false return stops the import at
    // that call.
    for (int i = 0; i < 5000; ++i) {
        const double lat = 34 + i * 1e-4;
        // Each chain sits on its own latitude, so none share ends.
        f.chains.push_back(Chain(i + 1, "", "A41", {-118.3, lat}, {-118.2, lat}));
    }
    std::vector<std::int64_t> calls;
    const TCensusImportResult r = ImportCensusLines(net, window, Write(f), [&](std::int64_t lines) {
        calls.push_back(lines);
        return false;
    });
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.changed);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(r.linksMade, calls[0] - 1); // the chains before the line that asked
    EXPECT_EQ(static_cast<std::int64_t>(Links().size()), r.linksMade);
    EXPECT_TRUE(net.Modified);
    // A stopped import leaves what it made in consistent cells.
    ExpectCellsConsistent();
}

TEST(CensusImportSummary, CountsWhatWasMade) {
    TCensusImportResult r;
    r.ok = true;
    r.chains = 12;
    r.chainsHidden = 2;
    r.nodesMade = 11;
    r.linksMade = 10;
    r.shapePoints = 30;
    r.owners = 4;
    r.polygons = 3;
    // The full sentence for success; on failure the text carries the failure message and the count
    // of skipped lines.
    EXPECT_EQ(CensusImportSummary(r),
              "Census line import: 12 chains read (2 on hidden layers), 11 nodes, 10 links, "
              "30 shape points, 4 polygon owners, 3 polygons.");
    r.ok = false;
    r.linesSkipped = 1;
    EXPECT_NE(CensusImportSummary(r).find("Valid update file not found."), std::string::npos);
    EXPECT_NE(CensusImportSummary(r).find("1 lines skipped"), std::string::npos);
}

} // namespace
} // namespace zan
