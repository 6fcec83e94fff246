/*
 * Tests shapefile import into a network. Shapefiles are built either byte by byte with the Bytes,
 * content, Record and ShapeFile helpers, or by ogr2ogr from GeoJSON features when it is installed.
 * Each file is read back with ImportShapefile and checked for result counts, names, layers,
 * elevations and plane positions, and for a spatial hash whose cells still agree with their
 * points. The fixture gives each test a temporary directory and default projection settings in
 * SetUp. Settings changes both the Geo and ShapeImport parts of the window before an import.
 * Further tests cover SuggestShapeSettings, ComputeMilesPerDegLat, ShapeImportSummary and networks
 * exported by WriteShapefile and imported again.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <numbers>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "calc/NumberText.h"
#include "core/model/NetworkFixture.h"
#include "files/NetworkFile.h"
#include "geometry/Geographic.h"
#include "interchange/ShapefileExport.h"
#include "interchange/ShapefileImport.h"

namespace zan {
namespace {

namespace fs = std::filesystem;
using testing::NetworkFixture;

// Used wherever a coordinate, elevation or setting must be not-a-number.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Multiplier from degrees to radians, as in std::cos(40 * kRad).
constexpr double kRad = std::numbers::pi / 180;

// ---- shapefiles written byte by byte ----

struct Bytes {
    // Raw bytes of the file being built. The format mixes big-endian fields (file code, lengths,
    // record headers) with little-endian ones (version, types, counts, coordinates).
    std::string d;
    // Appends the most significant byte first by shifting 24, 16, 8 and 0, so 1 becomes 00 00 00
    // 01.
    Bytes& Big(std::int32_t v) {
        // Shifting the unsigned copy keeps the two's complement bits of negative values, such as
        // the -10 record length, well defined.
        const auto u = static_cast<std::uint32_t>(v);
        for (int s = 24; s >= 0; s -= 8)
            d += static_cast<char>((u >> s) & 0xFF);
        return *this;
    }
    // Same four bytes as Big in the reverse order, least significant first, so 1 becomes 01 00 00
    // 00.
    Bytes& Little(std::int32_t v) {
        const auto u = static_cast<std::uint32_t>(v);
        for (int s = 0; s <= 24; s += 8)
            d += static_cast<char>((u >> s) & 0xFF);
        return *this;
    }
    // Writes the IEEE bit pattern as eight little-endian bytes, so NaN and infinity reach the file
    // unchanged.
    Bytes& Double(double v) {
        const auto u = std::bit_cast<std::uint64_t>(v);
        for (int s = 0; s <= 56; s += 8)
            d += static_cast<char>((u >> s) & 0xFF);
        return *this;
    }
};

// A source point. z defaults to 0, so brace initialisers with only x and y give planar points.
struct P {
    double x, y, z = 0;
};

// Type, x and y make 20 bytes. Type 11 also gets z and a zero measure, 36 bytes in all.
std::string PointContent(std::int32_t type, P p) {
    Bytes b;
    b.Little(type).Double(p.x).Double(p.y);
    if (type == 11)
        b.Double(p.z).Double(0);
    return b.d;
}

// Polyline or polygon content (3, 5 plain; 13, 15 with Z).
std::string PolyContent(std::int32_t type, const std::vector<std::int32_t>& parts,
                        const std::vector<P>& points) {
    // Layout: the type at byte 0, a 32-byte box, the part count at byte 36 and the point count at
    // byte 40, then part starts and points.
    Bytes b;
    b.Little(type);
    for (int i = 0; i < 4; ++i)
        b.Double(0); // box: not read
    // The counts land at content offsets 36 and 40, which the hostile-file test overwrites to make
    // counts that do not fit.
    b.Little(static_cast<std::int32_t>(parts.size())).Little(static_cast<std::int32_t>(points.size()));
    for (std::int32_t s : parts)
        b.Little(s);
    for (const P& p : points)
        b.Double(p.x).Double(p.y);
    // Z types append a z range, written as zeros, and then one z per point. No measure block is
    // written.
    if (type == 13 || type == 15) {
        b.Double(0).Double(0);
        for (const P& p : points)
            b.Double(p.z);
    }
    return b.d;
}

// Multipoint content: type, zero box, point count at byte 36, then x and y pairs. Type 18 adds a
// zero z range and the z values.
std::string MultiContent(std::int32_t type, const std::vector<P>& points) {
    Bytes b;
    b.Little(type);
    for (int i = 0; i < 4; ++i)
        b.Double(0);
    b.Little(static_cast<std::int32_t>(points.size()));
    for (const P& p : points)
        b.Double(p.x).Double(p.y);
    if (type == 18) {
        b.Double(0).Double(0);
        for (const P& p : points)
            b.Double(p.z);
    }
    return b.d;
}

// Record header: a big-endian number and the content length in 16-bit words, so 20 bytes of point
// content give 10. An odd byte count is rounded down.
std::string Record(std::int32_t number, const std::string& content) {
    Bytes b;
    b.Big(number).Big(static_cast<std::int32_t>(content.size() / 2));
    return b.d + content;
}

// A whole file: the header (file length from the records unless given) and the records.
std::string ShapeFile(std::int32_t type, const std::vector<std::string>& records, std::int64_t words = -1,
                      std::int32_t code = 9994, std::int32_t version = 1000,
                      std::array<double, 4> box = {0, 0, 0, 0}) {
    // The header is 100 bytes: code, five zero words, length, version, type, the given box (four
    // doubles) and four zero doubles.
    std::string body;
    for (std::size_t i = 0; i < records.size(); ++i)
        body += records[i];
    Bytes b;
    b.Big(code);
    for (int i = 0; i < 5; ++i)
        b.Big(0);
    // By default the length in words covers header and body. One point record (8 + 20 bytes) gives
    // (100 + 28) / 2 = 64. An explicit words value is written as given, so a header can lie about
    // its file.
    b.Big(static_cast<std::int32_t>(words >= 0 ? words : static_cast<std::int64_t>(100 + body.size()) / 2));
    b.Little(version).Little(type);
    for (double v : box)
        b.Double(v);
    for (int i = 0; i < 4; ++i)
        b.Double(0);
    return b.d + body;
}

// Records numbered from 1 for the contents.
std::vector<std::string> Records(const std::vector<std::string>& contents) {
    // Record numbers start at 1, which the N and L labels of the import repeat.
    std::vector<std::string> out;
    for (std::size_t i = 0; i < contents.size(); ++i)
        out.push_back(Record(static_cast<std::int32_t>(i + 1), contents[i]));
    return out;
}

// ---- checks ----

// Every point sits in the cell of its position with the key of its offset there, the cells' lists
// are in key order, and the cells hold every point the table made.
void ExpectConsistent(const TNetwork& net) {
    // Compares the number of points reached through the cells with the hash's live node and shape
    // point counts, so a point lost or listed twice shows up.
    std::int64_t inCells = 0;
    for (const THashEntry* cell : net.Hash) {
        // Starts below every key, so the first point of a cell always passes the order check.
        std::int32_t previous = std::numeric_limits<std::int32_t>::min();
        for (const TNetworkPoint* p : cell->NodeList) {
            ++inCells;
            EXPECT_EQ(net.Hash.Address(p->x_cent, p->y_cent), cell) << p->x_cent << "," << p->y_cent;
            // Offsets are widened to 64 bits before subtracting the cell's corner, so points far
            // from it cannot overflow.
            EXPECT_EQ(p->MyKey, MyKeyRecord::Make(std::int64_t{p->x_cent} - cell->x1,
                                                  std::int64_t{p->y_cent} - cell->y1));
            EXPECT_LE(previous, p->MyKey.whole);
            previous = p->MyKey.whole;
        }
    }
    EXPECT_EQ(inCells, static_cast<std::int64_t>(net.Hash.LiveNodes() + net.Hash.LiveShapePoints()));
}

struct Counts {
    std::int64_t nodes = 0, links = 0, shapePoints = 0, owners = 0;
};
// Counts nodes, the nodes that own a polygon, links, and the shape points summed over all links.
Counts CountNetwork(const TNetwork& net) {
    Counts c;
    net.Hash.ForEachNode([&](const TNode& n) {
        ++c.nodes;
        if (!n.MyPolygonList.IsEmpty())
            ++c.owners;
    });
    net.Hash.ForEachLink([&](const TLinkValues& l) {
        ++c.links;
        c.shapePoints += static_cast<std::int64_t>(l.ShapePoints.size());
    });
    return c;
}

// Returns the first node in iteration order whose label matches, or null. For multipoints several
// nodes share one name.
TNode* NodeNamed(const TNetwork& net, std::string_view name) {
    TNode* found = nullptr;
    net.Hash.ForEachNode([&](TNode& n) {
        if (found == nullptr && n.alabel.view() == name)
            found = &n;
    });
    return found;
}
TLinkValues* LinkNamed(const TNetwork& net, std::string_view name) {
    TLinkValues* found = nullptr;
    net.Hash.ForEachLink([&](TLinkValues& l) {
        if (found == nullptr && l.alabel.view() == name)
            found = &l;
    });
    return found;
}

// A zero exit status of the version query with its output discarded means ogr2ogr can run. The
// GDAL tests skip otherwise.
bool HaveOgr2ogr() {
    return std::system("ogr2ogr --version > /dev/null 2>&1") == 0;
}

// ---- the fixture ----

class ShapefileImport : public NetworkFixture {
protected:
    // The process id and test name keep directories of parallel or repeated runs apart. remove_all
    // clears what an earlier run left. The default settings are method 1, translations 75 and -40,
    // Y scale -1000 and X scale 1000.
    void SetUp() override {
        dir = fs::temp_directory_path() / ("zan-shpimp-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        Settings(1, 75, -40, -1000);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Method, X and Y translations, Y scale; the X scale of the Linear method is -Y scale.
    void Settings(std::int32_t method, double xt, double yt, double yScale) {
        // The Y values go to window.Geo while the X scale goes to window.ShapeImport, so tests
        // that want another X scale set it after this call.
        window.Geo.ProjectionMethod = method;
        window.Geo.ShapeXTranslate = xt;
        window.Geo.ShapeYTranslate = yt;
        window.Geo.ShapeYScale = yScale;
        window.ShapeImport.ShapeXScale = -yScale;
    }
    // Binary mode keeps every byte as built. The returned path is what ImportShapefile expects.
    std::string Write(const std::string& name, const std::string& bytes) {
        const fs::path path = dir / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
    // Always writes in.shp, which ProgressCanStopTheImport later opens again by name.
    TShapeImportResult Import(const std::string& bytes, const TShapeProgress& progress = {}) {
        return ImportShapefile(net, window, Write("in.shp", bytes), progress);
    }
    // A GeoJSON feature collection turned into a shapefile by GDAL.
    std::string Ogr(const std::string& name, const std::string& features, const std::string& options = "") {
        const fs::path json = dir / (name + ".geojson");
        std::ofstream(json) << R"({"type":"FeatureCollection","features":[)" << features << "]}";
        const fs::path shp = dir / (name + ".shp");
        const std::string command = "ogr2ogr -f \"ESRI Shapefile\" " + options + " '" + shp.string() + "' '" +
                                    json.string() + "' > '" + (dir / "ogr.txt").string() + "' 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return shp.string();
    }
    // One GeoJSON feature with empty properties around the given geometry type and coordinate
    // text.
    static std::string Feature(const std::string& type, const std::string& coordinates) {
        return R"({"type":"Feature","properties":{},"geometry":{"type":")" + type + R"(","coordinates":)" +
               coordinates + "}}";
    }

    fs::path dir;
};

// ---- files written by GDAL ----

TEST_F(ShapefileImport, PointsOfEveryFormBecomeNamedNodesOnLayerOne) {
    // Every GDAL test starts with this check, so machines without GDAL skip rather than fail.
    if (!HaveOgr2ogr())
        GTEST_SKIP() << "ogr2ogr (gdal-bin) is not installed";
    // nodes lists the expected name, longitude, latitude and elevation. Every point of a
    // multipoint record carries that record's name.
    struct Case {
        const char* name;
        std::string features;
        std::string options;
        std::int32_t type;
        std::vector<std::tuple<std::string, double, double, double>> nodes; // name, long, lat, elevation
    };
    // Shapefile type codes: 1 point, 11 point with z, 8 multipoint, 18 multipoint with z, 21
    // measured point.
    const Case cases[] = {
        {"points",
         Feature("Point", "[-74.5,40.25]") + "," + Feature("Point", "[-75.25,39.5]"),
         "",
         1,
         {{"N1", -74.5, 40.25, 0}, {"N2", -75.25, 39.5, 0}}},
        {"pointz",
         Feature("Point", "[-74.5,40.25,12.5]") + "," + Feature("Point", "[-75.25,39.5,-3]"),
         "",
         11,
         {{"N1", -74.5, 40.25, 12.5}, {"N2", -75.25, 39.5, -3}}},
        {"multipoint",
         Feature("MultiPoint", "[[-74.5,40.25],[-74.75,40.5]]") + "," + Feature("Point", "[-75,40]"),
         "-nlt MULTIPOINT",
         8,
         {{"N1", -74.5, 40.25, 0}, {"N1", -74.75, 40.5, 0}, {"N2", -75, 40, 0}}},
        {"multipointz",
         Feature("MultiPoint", "[[-74.5,40.25,7],[-74.75,40.5,8]]"),
         "",
         18,
         {{"N1", -74.5, 40.25, 7}, {"N1", -74.75, 40.5, 8}}},
        {"pointm", Feature("Point", "[-74.5,40.25,5]"), "-dim XYM", 21, {{"N1", -74.5, 40.25, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TNetwork fresh;
        const std::string shp = Ogr(c.name, c.features, c.options);
        TShapeHeader header;
        ASSERT_TRUE(ReadShapeHeader(shp, header));
        // Some GDAL builds write no measured points. The case is then skipped instead of failing
        // on the type.
        if (c.type == 21 && header.ShapeType != 21)
            continue; // this GDAL writes no measured points
        EXPECT_EQ(header.ShapeType, c.type);
        const TShapeImportResult r = ImportShapefile(fresh, window, shp);
        EXPECT_TRUE(r.ok);
        EXPECT_TRUE(r.changed);
        EXPECT_TRUE(fresh.Modified);
        EXPECT_EQ(r.nodesMade, static_cast<std::int64_t>(c.nodes.size()));
        EXPECT_EQ(CountNetwork(fresh).nodes, static_cast<std::int64_t>(c.nodes.size()));
        for (const auto& [name, lon, lat, elev] : c.nodes) {
            // Longitudes and latitudes are kept as integers of 1e-7 degree, so -74.5 becomes
            // -745000000.
            const std::int32_t longU = RealToInt32(lon * 1e7);
            const std::int32_t latU = RealToInt32(lat * 1e7);
            const TNode* found = nullptr;
            fresh.Hash.ForEachNode([&](const TNode& n) {
                if (n.long_ == longU && n.lat == latU)
                    found = &n;
            });
            // Nodes are matched by stored long and lat, not by label, since a multipoint gives
            // several nodes one label.
            ASSERT_NE(found, nullptr) << lon << "," << lat;
            EXPECT_EQ(found->alabel.view(), name);
            // The integer is the record number from the label, so "N2" gives 2.
            EXPECT_EQ(found->NInteger, std::stoi(name.substr(1)));
            EXPECT_EQ(found->Layer, 1);
            // Elevations are integers of 1e-4, so 12.5 becomes 125000.
            EXPECT_EQ(found->elev, RealToInt32(elev * 1e4));
            // Equidistant: 1000 plane units a degree of latitude, north up.
            EXPECT_EQ(found->y_cent, RealToInt32((lat - 40) * -1000));
        }
        ExpectConsistent(fresh);
    }
}

TEST_F(ShapefileImport, LinesShareEndNodesAndCarryTheirShape) {
    if (!HaveOgr2ogr())
        GTEST_SKIP() << "ogr2ogr (gdal-bin) is not installed";
    // Two lines meeting at (-74.5, 40.5), a two-part line (record 3), a closed loop (record 4).
    const std::string lines =
        Feature("LineString", "[[-75,40],[-74.75,40.25],[-74.5,40.5]]") + "," +
        Feature("LineString", "[[-74.5,40.5],[-74,40.5]]") + "," +
        Feature("MultiLineString", "[[[-74,40],[-74,39.75]],[[-73.5,40],[-73.5,39.5],[-73.25,39.5]]]") + "," +
        Feature("LineString", "[[-73,40],[-72.75,40],[-72.75,40.25],[-73,40]]");
    // type is the shapefile type expected from ogr2ogr. z selects the copy of the features that
    // carries elevations.
    struct Case {
        const char* name;
        std::string options;
        std::int32_t type;
        bool z;
    };
    // Types 3, 13 and 23 are polyline, polyline with z, and measured polyline.
    const Case cases[] = {
        {"lines", "-nlt MULTILINESTRING", 3, false},
        {"linesz", "-nlt MULTILINESTRING25D", 13, true},
        {"linesm", "-nlt MULTILINESTRING -dim XYM", 23, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string features = lines;
        if (c.z) {
            // The same lines at 100 m, one point at 250 m.
            features =
                Feature("LineString", "[[-75,40,100],[-74.75,40.25,250],[-74.5,40.5,100]]") + "," +
                Feature("LineString", "[[-74.5,40.5,100],[-74,40.5,100]]") + "," +
                Feature("MultiLineString", "[[[-74,40,100],[-74,39.75,100]],[[-73.5,40,100],[-73.5,39.5,100],"
                                           "[-73.25,39.5,100]]]") +
                "," + Feature("LineString", "[[-73,40,100],[-72.75,40,100],[-72.75,40.25,100],[-73,40,100]]");
        }
        const std::string shp = Ogr(c.name, features, c.options);
        TShapeHeader header;
        ASSERT_TRUE(ReadShapeHeader(shp, header));
        // As with points, a GDAL build that writes no measured lines skips this case.
        if (c.type == 23 && header.ShapeType != 23)
            continue;
        EXPECT_EQ(header.ShapeType, c.type);
        TNetwork fresh;
        const TShapeImportResult r = ImportShapefile(fresh, window, shp);
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.records, 4);
        // Ends: 3 for the first two lines, 2 + 2 for the parts of record 3, 1 for the loop.
        EXPECT_EQ(r.nodesMade, 8);
        EXPECT_EQ(r.linksMade, 4);
        // The one skipped part is the closed loop of record 4, whose two ends are the same point,
        // so it makes no link; hence no L4 below.
        EXPECT_EQ(r.partsSkipped, 1);
        // One bend in L1 at (-74.75, 40.25) and one in the second part of record 3 at (-73.5,
        // 39.5).
        EXPECT_EQ(r.shapePoints, 2);
        const Counts counts = CountNetwork(fresh);
        EXPECT_EQ(counts.nodes, 8);
        EXPECT_EQ(counts.links, 4);
        // A second part of record 3 gives a link named with a "-2" suffix.
        for (const char* name : {"L1", "L2", "L3", "L3-2"})
            EXPECT_NE(LinkNamed(fresh, name), nullptr) << name;
        EXPECT_EQ(LinkNamed(fresh, "L4"), nullptr);
        const TLinkValues* l1 = LinkNamed(fresh, "L1");
        const TLinkValues* l2 = LinkNamed(fresh, "L2");
        ASSERT_TRUE(l1 != nullptr && l2 != nullptr);
        // L1 ends where L2 starts, so both use one node, which carries layer 2, the layer of line
        // ends.
        EXPECT_EQ(l1->BEnd, l2->AEnd);
        EXPECT_EQ(l1->BEnd->Layer, 2);
        ASSERT_EQ(l1->ShapePoints.size(), 1u);
        const TShapePoint* sp = l1->ShapePoints[0];
        // The bend at (-74.75, 40.25) kept in 1e-7 degree units.
        EXPECT_EQ(sp->long_, -747500000);
        EXPECT_EQ(sp->lat, 402500000);
        // 250 m becomes 2500000 and 100 m becomes 1000000 in 1e-4 units. Without z both are 0.
        EXPECT_EQ(sp->elev, c.z ? 2500000 : 0);
        EXPECT_EQ(l1->AEnd->elev, c.z ? 1000000 : 0);
        ExpectConsistent(fresh);
    }
}

TEST_F(ShapefileImport, PolygonRingsMakeOwnersAtTheirCentroids) {
    if (!HaveOgr2ogr())
        GTEST_SKIP() << "ogr2ogr (gdal-bin) is not installed";
    // A square 0.5 degrees wide with a square hole, and a triangle sharing two corners with it.
    const std::string features =
        Feature("Polygon", "[[[-75,40],[-74.5,40],[-74.5,40.5],[-75,40.5],[-75,40]],"
                           "[[-74.9,40.1],[-74.9,40.2],[-74.8,40.2],[-74.8,40.1],[-74.9,40.1]]]") +
        "," + Feature("Polygon", "[[[-74.5,40],[-74,40.25],[-74.5,40.5],[-74.5,40]]]");
    // The same rings are converted once without z and once with -dim XYZ, giving types 5 and 15.
    for (const bool z : {false, true}) {
        SCOPED_TRACE(z);
        const std::string shp = Ogr(z ? "polyz" : "poly", features, z ? "-dim XYZ" : "");
        TShapeHeader header;
        ASSERT_TRUE(ReadShapeHeader(shp, header));
        EXPECT_EQ(header.ShapeType, z ? 15 : 5);
        // Method 0 is run beside method 1 to show that only method 1 fills in long and lat for the
        // owners.
        for (const std::int32_t method : {0, 1}) {
            SCOPED_TRACE(method);
            Settings(method, 75, -40, -1000);
            // The interpolation looks 60 minutes (1000 units) around.
            window.Geo.InterpolationRange = 60;
            TNetwork fresh;
            const TShapeImportResult r = ImportShapefile(fresh, window, shp);
            EXPECT_TRUE(r.ok);
            // Vertices: 4 + 4 for the square and its hole, 1 more for the triangle.
            EXPECT_EQ(r.polygons, 3);
            // The 9 distinct vertices plus one owner node for each of the 3 rings.
            EXPECT_EQ(r.nodesMade, 9 + 3);
            std::vector<const TNode*> owners;
            fresh.Hash.ForEachNode([&](const TNode& n) {
                if (!n.MyPolygonList.IsEmpty())
                    owners.push_back(&n);
            });
            ASSERT_EQ(owners.size(), 3u);
            for (const TNode* owner : owners) {
                // Owners are on layer 4 and their vertices on layer 3. The outer ring and its hole
                // are both in record 1, so both owners are named N1.
                EXPECT_EQ(owner->Layer, 4);
                EXPECT_TRUE(owner->alabel.view() == "N1" || owner->alabel.view() == "N2");
                for (const TNetworkPoint* v : owner->MyPolygonList) {
                    EXPECT_EQ(v->AsNode()->Layer, 3);
                    // Each vertex links back to its owner through its own YourPolygonList.
                    EXPECT_NE(v->YourPolygonList.IndexOf(const_cast<TNode*>(owner)), -1);
                }
                // The owner stands at its polygon's centroid, exactly in its real position.
                const double cx = owner->MyPolygonList.Centroid(true);
                const double cy = owner->MyPolygonList.Centroid(false);
                const TRealPoint at = fresh.Hash.RealPosition(*owner);
                EXPECT_DOUBLE_EQ(at.x, cx);
                EXPECT_DOUBLE_EQ(at.y, cy);
                // The owners are filled in by the interpolation with the Equidistant method only.
                if (method == 0) {
                    // Method 0 keeps no long and lat for owners, so they stay 0.
                    EXPECT_EQ(owner->long_, 0);
                    EXPECT_EQ(owner->lat, 0);
                } else {
                    // With Y translate -40 and Y scale -1000, plane y is (lat - 40) * -1000, so
                    // lat is about 40 - y / 1000.
                    EXPECT_NEAR(owner->lat / 1e7, 40 - cy / 1000, 0.01);
                }
            }
            // The triangle shares two corners of the square.
            const TNode* triangle = nullptr;
            for (const TNode* owner : owners) {
                if (owner->alabel.view() == "N2")
                    triangle = owner;
            }
            ASSERT_NE(triangle, nullptr);
            // The closing point of the triangle is not kept again, leaving 3 vertices.
            EXPECT_EQ(triangle->MyPolygonList.Count(), 3);
            std::int32_t shared = 0;
            for (const TNetworkPoint* v : triangle->MyPolygonList)
                shared += v->YourPolygonList.Count() == 2 ? 1 : 0;
            EXPECT_EQ(shared, 2);
            if (z) {
                // The features carry no z, so even the z file gives the vertices elevation 0.
                for (const TNetworkPoint* v : triangle->MyPolygonList)
                    EXPECT_EQ(v->elev, 0);
            }
            ExpectConsistent(fresh);
        }
    }
}

// ---- the edge cases, in files written here ----

TEST_F(ShapefileImport, EdgeCasesOfPolylinesAndPolygons) {
    // Expected counts for nodes, links, shape points, polygon owners and skipped parts, and link
    // names that must exist.
    struct Case {
        const char* name;
        std::int32_t type;
        std::vector<std::string> contents;
        std::int64_t nodes, links, shapePoints, polygons, partsSkipped;
        std::vector<std::string> linkNames;
    };
    const std::vector<P> line = {{-75, 40}, {-74.5, 40.5}};
    // Eleven null-shape records, each only the type 0. They make nothing but still take up record
    // numbers.
    const std::vector<std::string> elevenNulls(11, Bytes().Little(0).d);
    std::vector<std::string> withTwelve = elevenNulls;
    // Record 12 has two parts, starting at points 0 and 2, so its links are L12 and L12-2 with
    // four distinct ends.
    withTwelve.push_back(PolyContent(3, {0, 2}, {{-75, 40}, {-74.5, 40}, {-74, 40}, {-73.5, 40}}));
    // Duplicate bends collapse to one, bends on an end are dropped, and a repeated or reversed
    // link counts as a skipped part. A ring's count is its distinct vertices plus one owner: 3 + 1
    // for the triangle, 2 + 1, and 4 + 1 for the ring that visits (-75, 40.5) twice. A ring of one
    // vertex makes only that node.
    const Case cases[] = {
        {"shared end point",
         3,
         {PolyContent(3, {0}, line), PolyContent(3, {0}, {{-74.5, 40.5}, {-74, 40}})},
         3,
         2,
         0,
         0,
         0,
         {"L1", "L2"}},
        {"closed part makes no link",
         3,
         {PolyContent(3, {0}, {{-75, 40}, {-74.5, 40}, {-74.5, 40.5}, {-75, 40}})},
         1,
         0,
         0,
         0,
         1,
         {}},
        {"second part of record 12", 3, withTwelve, 4, 2, 0, 0, 0, {"L12", "L12-2"}},
        {"duplicate interior points give one shape point",
         3,
         {PolyContent(3, {0}, {{-75, 40}, {-74.75, 40.25}, {-74.75, 40.25}, {-74.75, 40.25}, {-74.5, 40.5}})},
         2,
         1,
         1,
         0,
         0,
         {"L1"}},
        {"interior points on an end are left out",
         3,
         {PolyContent(3, {0}, {{-75, 40}, {-75, 40}, {-74.75, 40.25}, {-74.5, 40.5}, {-74.5, 40.5}})},
         2,
         1,
         1,
         0,
         0,
         {"L1"}},
        {"an existing link adds nothing, either way",
         3,
         {PolyContent(3, {0}, line), PolyContent(3, {0}, line), PolyContent(3, {0}, {line[1], line[0]})},
         2,
         1,
         0,
         0,
         2,
         {"L1"}},
        {"triangle ring gives three vertices",
         5,
         {PolyContent(5, {0}, {{-75, 40}, {-75, 40.5}, {-74.5, 40}, {-75, 40}})},
         4,
         0,
         0,
         1,
         0,
         {}},
        {"ring of one vertex makes no owner",
         5,
         {PolyContent(5, {0}, {{-75, 40}, {-75, 40}})},
         1,
         0,
         0,
         0,
         0,
         {}},
        {"ring of two vertices owns both",
         5,
         {PolyContent(5, {0}, {{-75, 40}, {-75, 40.5}, {-75, 40}})},
         3,
         0,
         0,
         1,
         0,
         {}},
        {"ring visiting a corner twice keeps it once",
         5,
         {PolyContent(5, {0}, {{-75, 40}, {-75, 40.5}, {-74.5, 40}, {-75, 40.5}, {-74, 40.5}, {-75, 40}})},
         5,
         0,
         0,
         1,
         0,
         {}},
    };
    // The expected counts are the same for all four methods.
    for (const std::int32_t method : {0, 1, 2, 3}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", method " + std::to_string(method));
            Settings(method, 75, -40, -1000);
            TNetwork fresh;
            const TShapeImportResult r =
                ImportShapefile(fresh, window, Write("edge.shp", ShapeFile(c.type, Records(c.contents))));
            EXPECT_TRUE(r.ok);
            EXPECT_EQ(r.nodesMade, c.nodes);
            EXPECT_EQ(r.linksMade, c.links);
            EXPECT_EQ(r.shapePoints, c.shapePoints);
            EXPECT_EQ(r.polygons, c.polygons);
            EXPECT_EQ(r.partsSkipped, c.partsSkipped);
            const Counts counts = CountNetwork(fresh);
            EXPECT_EQ(counts.nodes, c.nodes);
            EXPECT_EQ(counts.links, c.links);
            EXPECT_EQ(counts.shapePoints, c.shapePoints);
            EXPECT_EQ(counts.owners, c.polygons);
            for (const std::string& name : c.linkNames)
                EXPECT_NE(LinkNamed(fresh, name), nullptr) << name;
            ExpectConsistent(fresh);
        }
    }
}

TEST_F(ShapefileImport, PolygonOwnerMovesToTheCentroidAndVerticesKeepTheirOrder) {
    // A square of side 0.5 degree: 500 plane units with the Linear method.
    const std::vector<P> ring = {{-75, 40}, {-75, 40.5}, {-74.5, 40.5}, {-74.5, 40}, {-75, 40}};
    // Method 0 scales by 1000 and -1000 after the translations, so (-75, 40) goes to (0, 0) and
    // (-74.5, 40.5) to (500, -500). The centroid is (250, -250).
    Settings(0, 75, -40, -1000);
    const TShapeImportResult r = Import(ShapeFile(5, Records({PolyContent(5, {0}, ring)})));
    ASSERT_TRUE(r.ok);
    TNode* owner = NodeNamed(net, "N1");
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(owner->Position(), (TPoint{250, -250}));
    ASSERT_EQ(owner->MyPolygonList.Count(), 4);
    // Vertices keep the order of the ring, without its closing point.
    const TPoint expected[] = {{0, 0}, {0, -500}, {500, -500}, {500, 0}};
    for (std::int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(owner->MyPolygonList[i]->Position(), expected[i]) << i;
    // The owner is found where it stands.
    TNode* hit = nullptr;
    TShapePoint* sp = nullptr;
    // A search at the owner's position finds the owner, so it was placed in the right cell after
    // being moved.
    EXPECT_TRUE(net.Hash.SearchMe(hit, sp, 250, -250, true, false, window));
    EXPECT_EQ(hit, owner);
    // The import also sets the owner's bounding rectangle and marks the hash as holding polygons.
    EXPECT_FALSE(owner->PolygonRectangle.IsEmpty());
    EXPECT_TRUE(net.Hash.HasPolygons);
    ExpectConsistent(net);
}

// Method 0: (-74.5 + 75) * 1000 = 500 and (40.25 - 40) * -1000 = -250. Method 1 shrinks x by cos
// 40.25 degrees to about 381.6. Methods 2 and 3 are taken from TProjProjection with the same
// centre and scale.
TEST_F(ShapefileImport, PositionsByEachMethod) {
    // x = -74.5, y = 40.25 with X translate 75 and Y translate -40, scales 1000 (X) and -1000 (Y).
    const double x = -74.5, y = 40.25;
    TRealPoint tm, lcc;
    ASSERT_TRUE(TProjProjection(2, -75, 40, -1000).Forward(x, y, tm));
    ASSERT_TRUE(TProjProjection(3, -75, 40, -1000).Forward(x, y, lcc));
    struct Case {
        std::int32_t method;
        double X, Y;
        std::int32_t long_, lat;
    };
    // Method 0 leaves long and lat 0. The other methods keep the source point in 1e-7 degree
    // units.
    const Case cases[] = {
        {0, 500, -250, 0, 0},
        {1, std::cos(y * kRad) * 1000 * 0.5, -250, -745000000, 402500000},
        {2, tm.x, tm.y, -745000000, 402500000},
        {3, lcc.x, lcc.y, -745000000, 402500000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        Settings(c.method, 75, -40, -1000);
        TNetwork fresh;
        const TShapeImportResult r =
            ImportShapefile(fresh, window, Write("p.shp", ShapeFile(1, Records({PointContent(1, {x, y})}))));
        ASSERT_TRUE(r.ok);
        TNode* n = NodeNamed(fresh, "N1");
        ASSERT_NE(n, nullptr);
        const TRealPoint at = fresh.Hash.RealPosition(*n);
        EXPECT_NEAR(at.x, c.X, 1e-9);
        EXPECT_NEAR(at.y, c.Y, 1e-9);
        // The stored plane position is the real position rounded to the nearest unit.
        EXPECT_EQ(n->x_cent, RealToInt32(c.X));
        EXPECT_EQ(n->y_cent, RealToInt32(c.Y));
        EXPECT_EQ(n->long_, c.long_);
        EXPECT_EQ(n->lat, c.lat);
        // Half a degree east and a quarter north: right of and above the centre.
        EXPECT_GT(at.x, 350);
        EXPECT_LT(at.x, 510);
        EXPECT_NEAR(at.y, -250, 5);
    }
    // The projections put the centre the translations name at the plane's origin.
    for (const std::int32_t method : {2, 3}) {
        Settings(method, 75, -40, -1000);
        TNetwork fresh;
        ASSERT_TRUE(ImportShapefile(fresh, window,
                                    Write("c.shp", ShapeFile(1, Records({PointContent(1, {-75, 40})}))))
                        .ok);
        const TRealPoint at = fresh.Hash.RealPosition(*NodeNamed(fresh, "N1"));
        EXPECT_NEAR(at.x, 0, 1e-6);
        EXPECT_NEAR(at.y, 0, 1e-6);
    }
}

// 12000 points on a 120 by 100 grid, 0.02 degree apart from (-76, 39), all in one multipoint
// record.
TEST_F(ShapefileImport, ManyPointsProjectAsOne) {
    // Enough points for the projection to be shared among threads: each lands where the projection
    // of it alone puts it.
    std::vector<P> points;
    for (int i = 0; i < 12000; ++i)
        points.push_back({-76 + (i % 120) * 0.02, 39 + (i / 120) * 0.02});
    for (const std::int32_t method : {2, 3}) {
        SCOPED_TRACE(method);
        Settings(method, 75, -40, -1000);
        TNetwork fresh;
        const TShapeImportResult r = ImportShapefile(
            fresh, window, Write("many.shp", ShapeFile(8, Records({MultiContent(8, points)}))));
        ASSERT_TRUE(r.ok);
        ASSERT_EQ(r.nodesMade, 12000);
        // A projection with the same method, centre and scale as the settings, used to project
        // each node alone from its stored long and lat.
        const TProjProjection projection(method, -75, 40, -1000);
        std::int64_t checked = 0;
        fresh.Hash.ForEachNode([&](const TNode& n) {
            TRealPoint expected;
            ASSERT_TRUE(projection.Forward(n.long_ / 1e7, n.lat / 1e7, expected));
            const TRealPoint at = fresh.Hash.RealPosition(n);
            EXPECT_NEAR(at.x, expected.x, 1e-6);
            EXPECT_NEAR(at.y, expected.y, 1e-6);
            ++checked;
        });
        EXPECT_EQ(checked, 12000);
    }
}

TEST_F(ShapefileImport, ValuesAtTheLimits) {
    struct Case {
        P p;
        // The expected x_cent, long_ and elev for each point. The latitude is 40 in every case.
        std::int32_t x_cent, long_, elev;
    };
    // Equidistant, 1000 units a degree: a point 600 degrees east lies beyond the plane.
    const Case cases[] = {
        {{-74, 40, 99999.5}, 766, -740000000, 999995000},
        {{-74, 40, -99999.5}, 766, -740000000, -999995000},
        {{-74, 40, 100000}, 766, -740000000, 0},
        {{-74, 40, -100000}, 766, -740000000, 0},
        {{-74, 40, kNaN}, 766, -740000000, 0},
        {{600, 40, 1}, 512000, 0, 10000},
        {{-180, 40, 0}, -80435, -1800000000, 0},
        {{-180.0000002, 40, 0}, -80435, 0, 0},
    };
    // At latitude 40 a degree of longitude is cos 40 * 1000 = 766.04 units, so -74 lies 766 units
    // east and -180 lies 105 * 766.04, rounded to -80435.
    Settings(1, 75, -40, -1000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.p.x);
        SCOPED_TRACE(c.p.z);
        TNetwork fresh;
        const TShapeImportResult r =
            ImportShapefile(fresh, window, Write("z.shp", ShapeFile(11, Records({PointContent(11, c.p)}))));
        ASSERT_TRUE(r.ok);
        // Elevations of 99999.5 fit as 999995000. Values of magnitude 100000 or more and NaN are
        // stored as 0. A longitude past -180 keeps its plane position but gets long_ 0.
        ASSERT_EQ(r.nodesMade, 1);
        const TNode* n = NodeNamed(fresh, "N1");
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->x_cent, c.x_cent);
        EXPECT_EQ(n->long_, c.long_);
        EXPECT_EQ(n->lat, 400000000);
        EXPECT_EQ(n->elev, c.elev);
    }
}

TEST_F(ShapefileImport, LinearMethodSharesEndsBySourceCoordinatesOnly) {
    // Method 0 keeps no long and lat, so end points can be matched only by their source
    // coordinates.
    Settings(0, 75, -40, -1000);
    // Two lines meeting at one point, and a third starting 0.0004 degree away, on the same plane unit.
    const TShapeImportResult r =
        Import(ShapeFile(3, Records({PolyContent(3, {0}, {{-75, 40}, {-74.5, 40.5}}),
                                     PolyContent(3, {0}, {{-74.5, 40.5}, {-74, 40}}),
                                     PolyContent(3, {0}, {{-74.5004, 40.5}, {-74, 41}})})));
    ASSERT_TRUE(r.ok);
    // 0.0004 degree is 0.4 unit at 1000 units a degree, so the third line's start rounds onto the
    // shared plane point. It is still a new node, which makes 5 nodes.
    EXPECT_EQ(r.nodesMade, 5);
    EXPECT_EQ(r.linksMade, 3);
    const TLinkValues* l1 = LinkNamed(net, "L1");
    const TLinkValues* l2 = LinkNamed(net, "L2");
    const TLinkValues* l3 = LinkNamed(net, "L3");
    ASSERT_TRUE(l1 && l2 && l3);
    EXPECT_EQ(l1->BEnd, l2->AEnd);
    EXPECT_NE(l3->AEnd, l1->BEnd);
    EXPECT_EQ(l3->AEnd->Position(), l1->BEnd->Position());
    // Method 0 leaves every node's long and lat at 0.
    net.Hash.ForEachNode([](const TNode& n) {
        EXPECT_EQ(n.long_, 0);
        EXPECT_EQ(n.lat, 0);
    });
    ExpectConsistent(net);
}

TEST_F(ShapefileImport, ExistingPointsAreFoundByLayerAndLongLat) {
    // Equidistant, 1000 a degree about (-75, 40): (-74.5, 40) is plane (383, 0).
    const std::int32_t ex = RealToInt32(std::cos(40 * kRad) * 500);
    struct Case {
        const char* name;
        std::uint8_t layer;
        bool shapePoint;
        std::int32_t fileType;
        bool found;
    };
    // Line ends reuse points on layers 2 or 0 but not point nodes on layer 1 or shape points.
    // Polygon vertices reuse shape points and layer 3 nodes but not layer 2 line ends.
    const Case cases[] = {
        {"line end on a line-end node", 2, false, 3, true},
        {"line end on a node of layer 0", 0, false, 3, true},
        {"line end on a point node", 1, false, 3, false},
        {"line end on a shape point", 0, true, 3, false},
        {"vertex on a shape point", 0, true, 5, true},
        {"vertex on a vertex node", 3, false, 5, true},
        {"vertex on a line-end node", 2, false, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TNetwork fresh;
        // Set before the insert below, so the pre-existing node is made with the case's layer.
        fresh.InitialNode.Layer = c.layer;
        THashEntry* cell = nullptr;
        TNetworkPoint* existing = nullptr;
        // The shape point sits on a link between two nodes 3000 units either side of the origin,
        // at the plane point of (-74.5, 40).
        if (c.shapePoint) {
            TNode* a = fresh.Hash.InsertNode(-3000, 0, 0, true, cell);
            TNode* b = fresh.Hash.InsertNode(3000, 0, 0, true, cell);
            TLink* l1 = nullptr;
            TLink* l2 = nullptr;
            TLinkValues* link = fresh.Hash.InsertLink(*a, *b, l1, l2, 0, true);
            existing = fresh.Hash.InsertShapePoint(ex, 0, *link, 0);
        } else {
            existing = fresh.Hash.InsertNode(ex, 0, 0, true, cell);
        }
        // The existing point is given the long and lat of the file's first coordinate. The cell is
        // told through updatelonglat, so a lookup by long and lat there can find it.
        existing->long_ = -745000000;
        existing->lat = 400000000;
        fresh.Hash.Address(ex, 0)->updatelonglat(*existing);
        const std::string content =
            c.fileType == 3 ? PolyContent(3, {0}, {{-74.5, 40}, {-74.5, 40.5}})
                            : PolyContent(5, {0}, {{-74.5, 40}, {-74.5, 40.5}, {-74, 40.5}, {-74.5, 40}});
        const TShapeImportResult r =
            ImportShapefile(fresh, window, Write("e.shp", ShapeFile(c.fileType, Records({content}))));
        ASSERT_TRUE(r.ok);
        bool used = false;
        if (c.fileType == 3) {
            const TLinkValues* l = LinkNamed(fresh, "L1");
            ASSERT_NE(l, nullptr);
            used = l->AEnd == existing;
        } else {
            const TNode* owner = NodeNamed(fresh, "N1");
            ASSERT_NE(owner, nullptr);
            // The ring starts at (-74.5, 40), so a reused point is the first vertex.
            used = owner->MyPolygonList.IndexOf(existing) == 0;
        }
        EXPECT_EQ(used, c.found);
        // A line makes 2 ends, and 1 if one is reused. A ring makes 3 vertices and an owner, 4,
        // and 3 if one vertex is reused.
        EXPECT_EQ(r.nodesMade, c.fileType == 3 ? (c.found ? 1 : 2) : (c.found ? 3 : 4));
        ExpectConsistent(fresh);
    }
}

// ---- hostile files ----

TEST_F(ShapefileImport, HostileFilesStopCleanly) {
    // Two valid point records whose bytes are joined into good, the start of many bodies below.
    const std::vector<std::string> two = Records({PointContent(1, {-74.5, 40}), PointContent(1, {-74, 40})});
    const std::string good = two[0] + two[1];
    // A record header with any word count, even one that disagrees with its content.
    auto raw = [](std::int32_t number, std::int32_t words, const std::string& content) {
        return Bytes().Big(number).Big(words).d + content;
    };
    const std::string lineOk = Record(1, PolyContent(3, {0}, {{-75, 40}, {-74.5, 40}}));
    // A polyline whose point count does not fit its content.
    std::string tooMany = PolyContent(3, {0}, {{-75, 40}, {-74.5, 40}});
    // Byte 40 is the point count, far more than the two points written.
    tooMany.replace(40, 4, Bytes().Little(1000000000).d);
    std::string negativeParts = PolyContent(3, {0}, {{-75, 40}, {-74.5, 40}});
    // Byte 36 is the part count, here negative and below 1000 parts too wide for the content.
    negativeParts.replace(36, 4, Bytes().Little(-1).d);
    std::string wideParts = PolyContent(3, {0}, {{-75, 40}, {-74.5, 40}});
    wideParts.replace(36, 4, Bytes().Little(1000).d);
    const std::string full = ShapeFile(1, two);

    struct Case {
        const char* name;
        std::string bytes;
        bool ok;
        std::int64_t records, nodes, links, bad;
    };
    // ok, records read, nodes and links made, and points skipped as not finite. Header faults stop
    // before any record. A bad record after good ones keeps what the good ones made but returns
    // not ok. A header length past the end of the file reads only what is there. 50 + 14 words is
    // the header plus one point record, so only the first is read. Part starts out of range still
    // give one link. Non-finite coordinates are skipped and counted.
    const Case cases[] = {
        {"wrong file code", ShapeFile(1, two, -1, 9995), false, 0, 0, 0, 0},
        {"version 999", ShapeFile(1, two, -1, 9994, 999), false, 0, 0, 0, 0},
        {"unlisted shape type", ShapeFile(31, two), false, 0, 0, 0, 0},
        {"shorter than a header", full.substr(0, 99), false, 0, 0, 0, 0},
        {"header length below the header", ShapeFile(1, two, 40), false, 0, 0, 0, 0},
        {"record length past the end", ShapeFile(1, {good, raw(3, 1000, PointContent(1, {1, 1}))}), false, 2,
         2, 0, 0},
        {"negative record length", ShapeFile(1, {good, raw(3, -10, PointContent(1, {1, 1}))}), false, 2, 2, 0,
         0},
        {"content shorter than two words", ShapeFile(1, {good, raw(3, 1, "\1\0")}), false, 2, 2, 0, 0},
        {"point content cut short", ShapeFile(1, {good, raw(3, 4, PointContent(1, {1, 1}).substr(0, 8))}),
         false, 2, 2, 0, 0},
        {"record header cut short", ShapeFile(1, {good, std::string("\0\0\0\3", 4)}), false, 2, 2, 0, 0},
        {"truncated record", full.substr(0, full.size() - 5), false, 1, 1, 0, 0},
        {"header length beyond the file", ShapeFile(1, two, 100000), true, 2, 2, 0, 0},
        {"header length ending after the first record", ShapeFile(1, two, 50 + 14), true, 1, 1, 0, 0},
        {"record of another type", ShapeFile(1, {good, Record(3, PolyContent(3, {0}, {{0, 0}, {1, 1}}))}),
         false, 2, 2, 0, 0},
        {"point count that does not fit", ShapeFile(3, {lineOk, Record(2, tooMany)}), false, 1, 2, 1, 0},
        {"negative part count", ShapeFile(3, {lineOk, Record(2, negativeParts)}), false, 1, 2, 1, 0},
        {"part count that does not fit", ShapeFile(3, {lineOk, Record(2, wideParts)}), false, 1, 2, 1, 0},
        {"part starts out of range",
         ShapeFile(3, Records({PolyContent(3, {-7, 99}, {{-75, 40}, {-74.75, 40.25}, {-74.5, 40}})})), true,
         1, 2, 1, 0},
        {"multipoint count that does not fit",
         ShapeFile(8, Records({MultiContent(8, {{-75, 40}}).replace(36, 4, Bytes().Little(5).d)})), false, 0,
         0, 0, 0},
        {"coordinates that are not numbers",
         ShapeFile(
             3,
             Records({PolyContent(
                 3, {0},
                 {{-75, 40}, {kNaN, 40.25}, {-74.5, 40}, {std::numeric_limits<double>::infinity(), 40}})})),
         true, 1, 2, 1, 2},
        {"points that are not numbers",
         ShapeFile(1, Records({PointContent(1, {kNaN, 40}), PointContent(1, {-74, 40}),
                               PointContent(1, {-74, -kNaN})})),
         true, 3, 1, 0, 2},
        {"only null shapes", ShapeFile(1, Records({Bytes().Little(0).d, Bytes().Little(0).d})), true, 2, 0, 0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TNetwork fresh;
        // Something is in the network already: it stays.
        THashEntry* cell = nullptr;
        // A node at (7, 7) placed before the import must still be there after any failure, hence
        // the + 1 below.
        fresh.Hash.InsertNode(7, 7, 0, true, cell);
        const TShapeImportResult r = ImportShapefile(fresh, window, Write("h.shp", c.bytes));
        EXPECT_EQ(r.ok, c.ok);
        EXPECT_EQ(r.records, c.records);
        EXPECT_EQ(r.nodesMade, c.nodes);
        EXPECT_EQ(r.linksMade, c.links);
        EXPECT_EQ(r.badPoints, c.bad);
        // The result and the network are marked changed exactly when some node was made.
        EXPECT_EQ(r.changed, c.nodes > 0);
        EXPECT_EQ(fresh.Modified, c.nodes > 0);
        EXPECT_EQ(CountNetwork(fresh).nodes, c.nodes + 1);
        ExpectConsistent(fresh);
    }
}

TEST_F(ShapefileImport, MissingFileAndBadSettings) {
    // A missing file fails without blaming the settings. Neither the header reader nor the import
    // accepts a directory.
    TShapeImportResult r = ImportShapefile(net, window, (dir / "none.shp").string());
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.settingsRejected);
    TShapeHeader header;
    EXPECT_FALSE(ReadShapeHeader((dir / "none.shp").string(), header));
    EXPECT_FALSE(ImportShapefile(net, window, dir.string()).ok);

    const std::string file = Write("s.shp", ShapeFile(1, Records({PointContent(1, {-74, 40})})));
    struct Case {
        std::int32_t method;
        double xt, yt, yScale, xScale;
    };
    // Each case is invalid: linear X scale 0, Y scale 0, a NaN translation, method 4, or method 3
    // centred on the equator.
    const Case cases[] = {
        {0, 75, -40, -1000, 0},    {1, 75, -40, 0, 1000},   {1, kNaN, -40, -1000, 1000},
        {4, 75, -40, -1000, 1000}, {3, 75, 0, -1000, 1000}, // a cone tangent at the equator is flat
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        Settings(c.method, c.xt, c.yt, c.yScale);
        window.ShapeImport.ShapeXScale = c.xScale;
        r = ImportShapefile(net, window, file);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.settingsRejected);
        // Rejected settings give exactly the transform-values message, and the network is neither
        // filled nor marked modified.
        EXPECT_EQ(ShapeImportSummary(r), kTransformValuesError);
        EXPECT_EQ(net.Hash.PointCount(), 0);
        EXPECT_FALSE(net.Modified);
    }
}

TEST_F(ShapefileImport, NothingImportedLeavesNetworkAndWindowAsTheyWere) {
    // A box as wide as the plane, and only null shapes in it.
    Settings(1, 75, -40, -10000);
    window.XMin = -5;
    window.YMin = -6;
    window.XMax = 7;
    window.YMax = 8;
    // Kept to show that an import making nothing moves neither the window bounds nor the Geo
    // settings.
    const TWindowSettings before = window;
    const TShapeImportResult r =
        Import(ShapeFile(1, Records({Bytes().Little(0).d}), -1, 9994, 1000, {-120, -5, -30, 85}));
    EXPECT_TRUE(r.ok);
    EXPECT_FALSE(r.changed);
    EXPECT_EQ(r.records, 1);
    EXPECT_FALSE(net.Modified);
    EXPECT_EQ(net.Hash.PointCount(), 0);
    EXPECT_EQ(window.XMin, before.XMin);
    EXPECT_EQ(window.YMin, before.YMin);
    EXPECT_EQ(window.XMax, before.XMax);
    EXPECT_EQ(window.YMax, before.YMax);
    EXPECT_EQ(window.Geo, before.Geo);
    // A point in that box then lands where the projection puts it, in a consistent table.
    const TShapeImportResult one =
        Import(ShapeFile(1, Records({PointContent(1, {-100, 60})}), -1, 9994, 1000, {-120, -5, -30, 85}));
    ASSERT_EQ(one.nodesMade, 1);
    // x = cos 60 * 10000 * (-100 + 75) = -125000 and y = (60 - 40) * -10000 = -200000.
    EXPECT_EQ(NodeNamed(net, "N1")->Position(),
              (TPoint{RealToInt32(std::cos(60 * kRad) * 10000 * -25), -200000}));
    ExpectConsistent(net);
}

TEST_F(ShapefileImport, ProgressCanStopTheImport) {
    std::vector<std::string> contents;
    for (int i = 0; i < 10000; ++i)
        contents.push_back(PointContent(1, {-75 + i * 1e-3, 40}));
    std::vector<std::int64_t> seen;
    // The callback gets the number of records read so far. Returning false on its first call stops
    // the import.
    const TShapeImportResult r = Import(ShapeFile(1, Records(contents)), [&](std::int64_t records) {
        seen.push_back(records);
        return false;
    });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(r.cancelled);
    EXPECT_LT(r.nodesMade, 10000);
    // Every record makes one node, so the nodes made equal the count the callback last saw.
    EXPECT_EQ(r.nodesMade, seen[0]);
    EXPECT_EQ(CountNetwork(net).nodes, r.nodesMade);
    EXPECT_TRUE(net.Modified);
    ExpectConsistent(net);

    TNetwork all;
    std::int64_t last = 0;
    // The same file from the first import is read again to the end. Each report must be higher
    // than the last, and the last is every record.
    const TShapeImportResult whole =
        ImportShapefile(all, window, (dir / "in.shp").string(), [&](std::int64_t records) {
            EXPECT_GT(records, last);
            last = records;
            return true;
        });
    EXPECT_FALSE(whole.cancelled);
    EXPECT_EQ(whole.nodesMade, 10000);
    EXPECT_EQ(last, 10000);
}

TEST_F(ShapefileImport, SummaryNamesWhatWasMade) {
    TShapeImportResult r;
    r.ok = true;
    r.records = 5;
    r.nodesMade = 4;
    r.linksMade = 3;
    r.shapePoints = 2;
    r.polygons = 1;
    // The summary lists records read and then each count made, with "polygons" plural even for 1.
    EXPECT_EQ(ShapeImportSummary(r), "5 records read: 4 nodes, 3 links, 2 shape points, 1 polygons made");
    r.badPoints = 7;
    r.ok = false;
    // Skipped points add a clause, and a cancelled import ends with "; stopped".
    EXPECT_EQ(ShapeImportSummary(r),
              "5 records read: 4 nodes, 3 links, 2 shape points, 1 polygons made; 7 points "
              "skipped (coordinates not finite)");
    r.cancelled = true;
    EXPECT_EQ(ShapeImportSummary(r),
              "5 records read: 4 nodes, 3 links, 2 shape points, 1 polygons made; 7 points "
              "skipped (coordinates not finite); stopped");
}

// ---- Suggest and Compute ----

TEST_F(ShapefileImport, SuggestFromTheHeaderBox) {
    struct Case {
        const char* name;
        std::array<double, 4> box;
        double xt, yt, xScale, yScale;
    };
    // 69.05 miles a degree times ShapeScale 100 gives 6905 units a degree of latitude.
    window.ShapeImport.MilesPerDegLat = 69.05;
    window.ShapeImport.ShapeScale = 100;
    // Translations are minus the box centre, so the box from -80 to -78 and 39 to 41 gives 79 and
    // -40. The X scale in degrees is 6905 * cos 40 = 5289.54.
    const Case cases[] = {
        // Degrees: 6905 plane units a degree of latitude, times cos 40 degrees for longitude.
        {"degrees", {-80, 39, -78, 41}, 79, -40, 5289.54, -6905},
        {"degrees off the hundredth", {-80.123, 39.004, -78.001, 41.002}, 79.06, -40, 5289.3, -6905},
        // Metres: 32000 plane units over the larger extent, 100 km, north up.
        {"metres", {500000, 4400000, 600000, 4480000}, -550000, -4440000, 0.32, -0.32},
        // Millimetres of a continent: the scale is too small for hundredths and kept as it is.
        {"tiny scale", {0, 0, 1e9, 1e8}, -5e8, -5e7, 3.2e-5, -3.2e-5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A header alone, with no records, is enough for a suggestion from its box.
        const std::string file = Write("box.shp", ShapeFile(1, {}, -1, 9994, 1000, c.box));
        TWindowSettings w = window;
        ASSERT_TRUE(SuggestShapeSettings(file, w));
        EXPECT_DOUBLE_EQ(w.Geo.ShapeXTranslate, c.xt);
        EXPECT_DOUBLE_EQ(w.Geo.ShapeYTranslate, c.yt);
        EXPECT_DOUBLE_EQ(w.ShapeImport.ShapeXScale, c.xScale);
        EXPECT_DOUBLE_EQ(w.Geo.ShapeYScale, c.yScale);
    }
    // A single point in metres leaves the scales as they were.
    TWindowSettings w = window;
    // A box with no width or height gives no extent to scale by, so only the translations change.
    ASSERT_TRUE(
        SuggestShapeSettings(Write("pt.shp", ShapeFile(1, {}, -1, 9994, 1000, {500000, 1, 500000, 1})), w));
    EXPECT_DOUBLE_EQ(w.Geo.ShapeXTranslate, -500000);
    EXPECT_EQ(w.Geo.ShapeYScale, window.Geo.ShapeYScale);
    EXPECT_EQ(w.ShapeImport.ShapeXScale, window.ShapeImport.ShapeXScale);
    // Not a shapefile.
    EXPECT_FALSE(SuggestShapeSettings(Write("bad.shp", std::string(100, '\0')), w));
    EXPECT_FALSE(SuggestShapeSettings((dir / "none.shp").string(), w));
}

// The length of one degree of the meridian north of `lat`, in miles, by integrating the ellipsoid's
// meridian radius of curvature.
double MeridianDegreeMiles(double lat) {
    // The ellipsoid's semi-major axis in metres and the square of its eccentricity.
    const double a = 6378137.0, e2 = 0.0818191910434 * 0.0818191910434;
    const int steps = 1000;
    double sum = 0;
    for (int i = 0; i < steps; ++i) {
        // Midpoint rule: 1000 slices across the degree, each sampled at its centre.
        const double phi = (lat + (i + 0.5) / steps) * kRad;
        const double s = std::sin(phi);
        // Meridian radius of curvature a(1 - e^2) / (1 - e^2 sin^2 phi)^1.5, times the slice's
        // angle in radians, gives the slice's length in metres.
        sum += a * (1 - e2) / std::pow(1 - e2 * s * s, 1.5) * (kRad / steps);
    }
    // 1609.344 metres to the mile.
    return sum / 1609.344;
}

TEST_F(ShapefileImport, ComputeMilesPerDegreeLatitude) {
    for (const double lat : {-60.0, 0.0, 40.0, 45.5, 80.0}) {
        SCOPED_TRACE(lat);
        // The function takes the translations, so latitude lat is passed as Y translate -lat, with
        // any X translate.
        const double miles = ComputeMilesPerDegLat(75, -lat);
        EXPECT_NEAR(miles, MeridianDegreeMiles(lat), 0.0051);
        // The result is rounded to hundredths of a mile, so it must agree with the integral within
        // half a hundredth.
        EXPECT_DOUBLE_EQ(miles, std::round(miles * 100) / 100);
    }
    EXPECT_DOUBLE_EQ(ComputeMilesPerDegLat(75, -40), 69.0);
    // The longitude does not matter.
    EXPECT_DOUBLE_EQ(ComputeMilesPerDegLat(-120, -40), ComputeMilesPerDegLat(10, -40));
    // A centre 89.5 degrees from the equator, or a NaN translation, gives NaN and no number.
    EXPECT_TRUE(std::isnan(ComputeMilesPerDegLat(0, -89.5)));
    EXPECT_TRUE(std::isnan(ComputeMilesPerDegLat(kNaN, 0)));
}

// ---- export and import again ----

// Exported links (and nodes, and polygons) come back as the same elements: counts, shape points per
// link, and links between the same points.
struct LinkKey {
    std::int32_t aLong, aLat, bLong, bLat;
    std::size_t shapes;
    // The defaulted comparison orders by the members in declaration order, as the multiset needs.
    auto operator<=>(const LinkKey&) const = default;
};
std::multiset<LinkKey> LinksByLongLat(const TNetwork& net) {
    std::multiset<LinkKey> out;
    net.Hash.ForEachLink([&](const TLinkValues& l) {
        out.insert({l.AEnd->long_, l.AEnd->lat, l.BEnd->long_, l.BEnd->lat, l.ShapePoints.size()});
    });
    return out;
}

TEST_F(ShapefileImport, SampleNetworkExportedAndImportedAgain) {
    TNetwork sample;
    TWindowSettings sampleWindow;
    const fs::path file = fs::path(ZAN_EXAMPLES_DIR) / "sample.dta";
    ASSERT_EQ(OpenNetworkFile(file.string(), sample, sampleWindow).code, kFileOK);
    const std::string links = (dir / "links.shp").string();
    const std::string nodes = (dir / "nodes.shp").string();
    const std::string zones = (dir / "zones.shp").string();
    // Links, nodes and polygons of the sample are written to three separate shapefiles.
    const TShapeWriteResult wl = WriteShapefile(sample, sampleWindow, TShapeKind::links, {}, links, false);
    const TShapeWriteResult wn = WriteShapefile(sample, sampleWindow, TShapeKind::nodes, {}, nodes, false);
    const TShapeWriteResult wp = WriteShapefile(sample, sampleWindow, TShapeKind::polygons, {}, zones, false);
    ASSERT_TRUE(wl.ok && wn.ok && wp.ok);
    ASSERT_GT(wl.records, 100);

    // The town lies about (-77, 41).
    window.ShapeImport.MilesPerDegLat = 69.05;
    window.ShapeImport.ShapeScale = 1000;
    // The suggested translations and scales come from the links file's header box.
    ASSERT_TRUE(SuggestShapeSettings(links, window));
    for (const std::int32_t method : {1, 2}) {
        SCOPED_TRACE(method);
        window.Geo.ProjectionMethod = method;
        TNetwork back;
        const TShapeImportResult r = ImportShapefile(back, window, links);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.linksMade, wl.records);
        EXPECT_EQ(r.badPoints, 0);
        std::multiset<LinkKey> exported;
        std::int64_t shapes = 0;
        sample.Hash.ForEachLink([&](const TLinkValues& l) {
            // Only drawn links of a nonzero type are counted as exported, and their number must
            // equal the records written.
            if (l.IsDrawnL && l.LType != 0) {
                exported.insert(
                    {l.AEnd->long_, l.AEnd->lat, l.BEnd->long_, l.BEnd->lat, l.ShapePoints.size()});
                shapes += static_cast<std::int64_t>(l.ShapePoints.size());
            }
        });
        ASSERT_EQ(static_cast<std::int64_t>(exported.size()), wl.records);
        EXPECT_EQ(r.shapePoints, shapes);
        EXPECT_EQ(LinksByLongLat(back), exported);
        // Ends shared as in the sample: one node for each point of the sample with a link.
        std::set<std::pair<std::int32_t, std::int32_t>> ends;
        for (const LinkKey& k : exported) {
            ends.insert({k.aLong, k.aLat});
            ends.insert({k.bLong, k.bLat});
        }
        // A node is made for each distinct end long and lat among the exported links, so shared
        // ends stay shared.
        EXPECT_EQ(r.nodesMade, static_cast<std::int64_t>(ends.size()));
        ExpectConsistent(back);

        TNetwork points;
        const TShapeImportResult rn = ImportShapefile(points, window, nodes);
        ASSERT_TRUE(rn.ok);
        EXPECT_EQ(rn.records, wn.records);
        EXPECT_LE(rn.nodesMade, wn.records);
        EXPECT_GT(rn.nodesMade, wn.records * 9 / 10); // nodes on one spot are one node again

        TNetwork polygons;
        const TShapeImportResult rp = ImportShapefile(polygons, window, zones);
        ASSERT_TRUE(rp.ok);
        EXPECT_EQ(rp.polygons, wp.records);
        std::multiset<std::int32_t> before, after;
        sample.Hash.ForEachNode([&](const TNode& n) {
            // Owners are compared by how many vertices each has, counted over drawn owners of
            // nonzero type in the sample.
            if (n.IsDrawnN && !n.MyPolygonList.IsEmpty() && n.NType != 0)
                before.insert(n.MyPolygonList.Count());
        });
        polygons.Hash.ForEachNode([&](const TNode& n) {
            if (!n.MyPolygonList.IsEmpty())
                after.insert(n.MyPolygonList.Count());
        });
        EXPECT_EQ(after, before);
        ExpectConsistent(polygons);
    }
}

TEST_F(ShapefileImport, GeneratedNetworkComesBackToItsPositions) {
    // A grid of 10 x 10 nodes 700 units apart with links to the east and south neighbours, every
    // third with two shape points; longitudes and latitudes from the plane by each method's inverse.
    for (const std::int32_t method : {1, 2}) {
        SCOPED_TRACE(method);
        TNetwork original;
        TWindowSettings w;
        // Y scale -10000, so plane y is (lat - 40) * -10000. w, the default window, is used only
        // for the export.
        Settings(method, 75, -40, -10000);
        std::vector<TNode*> grid;
        THashEntry* cell = nullptr;
        original.InitialNode.NType = 1;
        original.InitialLink.LType = 1;
        // A 10 by 10 grid from (-3000, -3000), 700 units apart.
        for (int r = 0; r < 10; ++r)
            for (int c = 0; c < 10; ++c)
                grid.push_back(original.Hash.InsertNode(-3000 + 700 * c, -3000 + 700 * r, 0, true, cell));
        int made = 0;
        for (int r = 0; r < 10; ++r) {
            for (int c = 0; c < 10; ++c) {
                TNode* a = grid[static_cast<std::size_t>(r * 10 + c)];
                // Each node links to its east and its south neighbour when there is one: 2 * 9 *
                // 10 = 180 links.
                for (const auto& [dr, dc] : {std::pair{0, 1}, std::pair{1, 0}}) {
                    if (r + dr >= 10 || c + dc >= 10)
                        continue;
                    TNode* b = grid[static_cast<std::size_t>((r + dr) * 10 + c + dc)];
                    TLink* l1 = nullptr;
                    TLink* l2 = nullptr;
                    TLinkValues* l = original.Hash.InsertLink(*a, *b, l1, l2, 0, true);
                    // Every third link made, 60 of the 180, gets two bends offset from its start
                    // node.
                    if (++made % 3 == 0) {
                        original.Hash.InsertShapePoint(a->x_cent + 100 * (dc + dr), a->y_cent + 300, *l, 0);
                        original.Hash.InsertShapePoint(a->x_cent + 200 * (dc + dr), a->y_cent + 50, *l, 1);
                    }
                }
            }
        }
        const TProjProjection projection(2, -75, 40, -10000);
        original.Hash.ForEachPoint([&](TNetworkPoint& p) {
            double lon = 0, lat = 0;
            // Method 1 inverts the scaling by hand: latitude from y, then longitude with x widened
            // by 1 / cos latitude. Method 2 uses the projection's inverse.
            if (method == 1) {
                lat = 40 + p.y_cent / -10000.0;
                lon = -75 + p.x_cent / (std::cos(lat * kRad) * 10000.0);
            } else {
                ASSERT_TRUE(projection.Inverse({double(p.x_cent), double(p.y_cent)}, lon, lat));
            }
            // Stored in 1e-7 degree units, as the export expects.
            p.long_ = RealToInt32(lon * 1e7);
            p.lat = RealToInt32(lat * 1e7);
        });
        const std::string links = (dir / "grid.shp").string();
        const TShapeWriteResult written = WriteShapefile(original, w, TShapeKind::links, {}, links, false);
        ASSERT_TRUE(written.ok);
        ASSERT_EQ(written.records, 180);

        TNetwork back;
        const TShapeImportResult r = ImportShapefile(back, window, links);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.nodesMade, 100);
        EXPECT_EQ(r.linksMade, 180);
        // Two bends on each of the 60 bent links.
        EXPECT_EQ(r.shapePoints, 2 * 60);
        // Every link joins the same positions through the same bends, to the plane unit.
        std::vector<std::tuple<TPoint, TPoint, std::vector<TPoint>>> expected;
        original.Hash.ForEachLink([&](const TLinkValues& l) {
            std::vector<TPoint> bends;
            for (const TShapePoint* sp : l.ShapePoints)
                bends.push_back(sp->Position());
            expected.emplace_back(l.AEnd->Position(), l.BEnd->Position(), bends);
        });
        // A one-unit tolerance allows for rounding through degrees and back.
        auto near = [](TPoint a, TPoint b) { return std::abs(a.x - b.x) <= 1 && std::abs(a.y - b.y) <= 1; };
        back.Hash.ForEachLink([&](const TLinkValues& l) {
            bool matched = false;
            // The first original link with the same ends decides: bends must match in number and,
            // in order, in position.
            for (const auto& [a, b, bends] : expected) {
                if (!near(a, l.AEnd->Position()) || !near(b, l.BEnd->Position()))
                    continue;
                matched = bends.size() == l.ShapePoints.size();
                for (std::size_t i = 0; matched && i < bends.size(); ++i)
                    matched = near(bends[i], l.ShapePoints[static_cast<std::uint32_t>(i)]->Position());
                break;
            }
            EXPECT_TRUE(matched) << l.alabel.view();
        });
        ExpectConsistent(back);
    }
}

} // namespace
} // namespace zan
