/*
 * Tests shapefile export from a network fixture: byte-level checks of the .shp and .shx layout
 * (big-endian lengths in 16-bit words, little-endian version, type and doubles), feature counts
 * and geometry as GDAL's ogrinfo reads them, node selection filters, coordinate validity per kind,
 * sibling file names, and what a failed write leaves on disk. Byte helpers decode the files. The
 * fixture places nodes with plane and geographic coordinates, and each test gets its own temporary
 * folder.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <bit>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/model/NetworkFixture.h"
#include "files/FileText.h"
#include "interchange/ShapefileExport.h"

namespace zan {
namespace {

namespace fs = std::filesystem;
using testing::NetworkFixture;

// A load failure becomes a test failure rather than an abort, so later checks still run on
// whatever data holds.
std::string Read(const fs::path& path) {
    std::string data;
    EXPECT_TRUE(LoadFile(path.string(), data)) << path;
    return data;
}
// Big-endian signed 32-bit read; each char goes through unsigned char first so high bytes do not
// sign-extend, e.g. bytes 00 00 27 0A give 9994.
std::int32_t Big(const std::string& d, std::size_t at) {
    return static_cast<std::int32_t>(
        (static_cast<std::uint32_t>(static_cast<unsigned char>(d[at])) << 24) |
        (static_cast<std::uint32_t>(static_cast<unsigned char>(d[at + 1])) << 16) |
        (static_cast<std::uint32_t>(static_cast<unsigned char>(d[at + 2])) << 8) |
        static_cast<unsigned char>(d[at + 3]));
}
// Little-endian read: the loop starts at the last byte, so it ends in the top bits, e.g. E8 03 00
// 00 gives 1000.
std::int32_t Little(const std::string& d, std::size_t at) {
    std::uint32_t u = 0;
    for (int i = 3; i >= 0; --i)
        u = (u << 8) | static_cast<unsigned char>(d[at + static_cast<std::size_t>(i)]);
    return static_cast<std::int32_t>(u);
}
// Same little-endian gathering over eight bytes, then the bits are reinterpreted as a double.
double Double(const std::string& d, std::size_t at) {
    std::uint64_t u = 0;
    for (int i = 7; i >= 0; --i)
        u = (u << 8) | static_cast<unsigned char>(d[at + static_cast<std::size_t>(i)]);
    return std::bit_cast<double>(u);
}

// Nodes placed on the plane a hundred units a degree, north up (the plane's y grows southward), with
// their longitude, latitude and elevation; node types 1 and 2.
class ShapefileExport : public NetworkFixture {
protected:
    // The folder name joins the process id and the test name, so concurrent runs and separate
    // tests never share files.
    void SetUp() override {
        dir = fs::temp_directory_path() / ("zan-shp-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    // Plane coordinates are hundredths of a degree with latitude negated, e.g. (-75.5, 40.25)
    // lands at (-7550, -4025).
    TNode* Placed(double lon, double lat, double elev, std::uint8_t type = 1) {
        TNode* n = Node(static_cast<int>(lon * 100), static_cast<int>(-lat * 100), type);
        Locate(*n, lon, lat, elev);
        return n;
    }
    // Fixed point with truncation: 40.25 degrees is stored as 402500000, and 12.5 elevation as
    // 125000.
    static void Locate(TNetworkPoint& p, double lon, double lat, double elev) {
        p.long_ = static_cast<std::int32_t>(lon * 1e7);
        p.lat = static_cast<std::int32_t>(lat * 1e7);
        p.elev = static_cast<std::int32_t>(elev * 1e4);
    }
    // Runs ogrinfo read-only with a summary of every layer; stdout and stderr go to a file, so a
    // failure shows GDAL's own output.
    std::string Ogrinfo(const fs::path& shp) {
        const fs::path out = dir / "ogrinfo.txt";
        const std::string command =
            "ogrinfo -ro -al -so '" + shp.string() + "' > '" + out.string() + "' 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << "ogrinfo (gdal-bin) must be installed: " << Read(out);
        return Read(out);
    }
    fs::path dir;
};

TEST_F(ShapefileExport, NodesLinksAndPolygonsHaveTheirLayoutAndReadInGdal) {
    TNode* a = Placed(-75.5, 40.25, 12.5);
    TNode* b = Placed(-75.0, 40.75, 20);
    TNode* c = Placed(-74.5, 40.5, 5, 2);
    TLinkValues* ab = Link(a, b, {{-7520, -4050}, {-7510, -4060}});
    Locate(*ab->ShapePoints[0], -75.2, 40.5, 30);
    Locate(*ab->ShapePoints[1], -75.1, 40.6, 25);
    Link(b, c);
    // A zone owned by c with its vertices a, b, c listed counter-clockwise on the map.
    Polygon(c, {a, c, b});

    // shpWords is the whole .shp length in 16-bit words, as header offset 24 stores it.
    struct Case {
        TShapeKind kind;
        int type;
        std::int64_t records;
        std::int32_t shpWords;
        const char* geometry;
    };
    // The header is 50 words. A measured point record is 22 words. A line or polygon record with
    // one part and no points is 44 words, and each point adds 16 (x, y, z, m doubles). So a
    // two-point link is 76, and the closed four-point ring is 44 + 64 = 60 + 16 * 3.
    const Case cases[] = {
        {TShapeKind::nodes, 11, 3, 50 + 22 * 3, "3D Measured Point"},
        {TShapeKind::links, 13, 2, 50 + 76 * 2 + 16 * 2, "3D Measured Line String"},
        {TShapeKind::polygons, 15, 1, 50 + 60 + 16 * 3, "3D Measured Polygon"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const fs::path shp = dir / ("kind" + std::to_string(c.type) + ".shp");
        ASSERT_TRUE(ShapeCoordinatesValid(net, c.kind));
        const TShapeWriteResult r = WriteShapefile(net, window, c.kind, {}, shp.string(), true);
        ASSERT_TRUE(r.ok) << r.failedFile;
        EXPECT_EQ(r.records, c.records);
        const std::string d = Read(shp);
        const std::string x = Read(fs::path(shp).replace_extension(".shx"));
        // Offset 0 holds the file code and offset 24 the length; offsets 28 and 32 hold version
        // and shape type in little-endian order.
        EXPECT_EQ(Big(d, 0), 9994);
        EXPECT_EQ(Big(d, 24), c.shpWords);
        EXPECT_EQ(static_cast<std::int64_t>(d.size()), 2 * static_cast<std::int64_t>(c.shpWords));
        EXPECT_EQ(Big(x, 24), 50 + 4 * c.records);
        EXPECT_EQ(static_cast<std::int64_t>(x.size()), 100 + 8 * c.records);
        EXPECT_EQ(Little(d, 28), 1000);
        EXPECT_EQ(Little(d, 32), c.type);
        // Bytes 28 to 99 must match between .shp and .shx.
        EXPECT_EQ(x.substr(28, 72), d.substr(28, 72)); // the same header but for the length
        // Every index entry points at its record.
        for (std::int64_t i = 0; i < c.records; ++i) {
            // Each 8-byte index entry holds the record offset in words, then its content length.
            // Doubling the offset gives the record header, whose first int is the 1-based record
            // number.
            const auto at = static_cast<std::size_t>(100 + 8 * i);
            const std::int32_t offset = Big(x, at);
            EXPECT_EQ(Big(d, static_cast<std::size_t>(offset) * 2), i + 1);
            EXPECT_EQ(Big(d, static_cast<std::size_t>(offset) * 2 + 4), Big(x, at + 4));
        }
        EXPECT_TRUE(fs::exists(fs::path(shp).replace_extension(".prj")));
        const std::string info = Ogrinfo(shp);
        EXPECT_NE(info.find(std::string("Geometry: ") + c.geometry), std::string::npos) << info;
        EXPECT_NE(info.find("Feature Count: " + std::to_string(c.records)), std::string::npos) << info;
        EXPECT_NE(info.find("WGS"), std::string::npos) << info;
    }
    // The file's box over every node: X -75.5..-74.5, Y 40.25..40.75, Z 5..20.
    const std::string nodes = Read(dir / "kind11.shp");
    // Box order from byte 36: Xmin, Ymin, Xmax, Ymax, Zmin, Zmax, Mmin, Mmax. M is written as
    // zero.
    const double box[] = {-75.5, 40.25, -74.5, 40.75, 5, 20, 0, 0};
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_DOUBLE_EQ(Double(nodes, 36 + 8 * i), box[i]) << i;
    EXPECT_NE(Ogrinfo(dir / "kind11.shp").find("Extent: (-75.500000, 40.250000) - (-74.500000, 40.750000)"),
              std::string::npos);

    // The link with shape points: 4 points A, the two shape points, B, and the Z values in that order;
    // the link without: a two-point polyline of 72 words (76 with its record header).
    const std::string links = Read(dir / "kind13.shp");
    const std::string index = Read(dir / "kind13.shx");
    std::vector<std::int32_t> lengths;
    for (std::size_t e = 100; e < index.size(); e += 8) {
        // The point count sits after the shape type (4), box (32) and part count (4) in the
        // content.
        const auto at = static_cast<std::size_t>(Big(index, e)) * 2 + 8; // the record's content
        const std::int32_t count = Little(links, at + 40);
        lengths.push_back(Big(index, e + 4));
        if (count != 4)
            continue;
        // Z values follow the part count, point count and one part index (48 bytes in all), four
        // xy pairs (64), and the z range (16).
        const std::size_t z = at + 48 + 4 * 16 + 16;
        const double zs[] = {12.5, 30, 25, 20};
        for (std::size_t k = 0; k < 4; ++k)
            EXPECT_DOUBLE_EQ(Double(links, z + 8 * k), zs[k]) << k;
    }
    std::sort(lengths.begin(), lengths.end());
    // The two-point link is 72 content words; the one with two shape points is 72 + 32.
    EXPECT_EQ(lengths, (std::vector<std::int32_t>{72, 72 + 16 * 2}));

    // The counter-clockwise zone is written reversed and closed: b, c, a, b.
    const std::string zones = Read(dir / "kind15.shp");
    // The first record's points start after the 100-byte header, its 8-byte record header and the
    // 48 bytes before the single part's points.
    const std::size_t xy = 108 + 48;
    const double ring[][2] = {{-75.0, 40.75}, {-74.5, 40.5}, {-75.5, 40.25}, {-75.0, 40.75}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(Double(zones, xy + 16 * i), ring[i][0]) << i;
        EXPECT_DOUBLE_EQ(Double(zones, xy + 16 * i + 8), ring[i][1]) << i;
    }
}

// The undrawn fourth node is never written. Type 0 takes every type, so a, b and alone count; type
// 1 gives a and alone, type 2 gives b, and type 5 gives nothing.
TEST_F(ShapefileExport, SelectionFollowsDrawnTypesAndLinksAndAnEmptyFileKeepsTheExtremes) {
    TNode* a = Placed(1, 1, 0);
    TNode* b = Placed(2, 2, 0, 2);
    TNode* alone = Placed(3, 3, 0);
    Placed(4, 4, 0)->IsDrawnN = false;
    Link(a, b);
    TLinkValues* gone = Link(alone, b);
    gone->IsDrawnL = false;
    struct Case {
        TShapeSelection selection;
        std::int64_t records;
    };
    const Case cases[] = {
        {{0, false}, 3}, {{1, false}, 2},
        {{2, false}, 1}, {{0, true}, 2}, // the node whose only link is deleted is left out
        {{5, false}, 0},
    };
    for (const Case& c : cases) {
        const TShapeWriteResult r =
            WriteShapefile(net, window, TShapeKind::nodes, c.selection, (dir / "n.shp").string(), false);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.records, c.records) << c.selection.type << c.selection.filterNodesNoLinks;
    }
    // Every export here passed false as the last argument, and no .prj appears.
    EXPECT_FALSE(fs::exists(dir / "n.prj"));
    // The last export selected nothing: a bare header with the box's starting extremes.
    const std::string d = Read(dir / "n.shp");
    ASSERT_EQ(d.size(), 100u);
    EXPECT_EQ(Read(dir / "n.shx").size(), 100u);
    // With no records the box keeps its seeds: X starts at 180.0000001 and -180.0000001 (offsets
    // 36 and 52), Z at 200000 and -200000 (offsets 68 and 76), so any real point would replace
    // them.
    EXPECT_DOUBLE_EQ(Double(d, 36), 180.0000001);
    EXPECT_DOUBLE_EQ(Double(d, 52), -180.0000001);
    EXPECT_DOUBLE_EQ(Double(d, 68), 200000);
    EXPECT_DOUBLE_EQ(Double(d, 76), -200000);
    EXPECT_EQ(ShapeStatusText(TShapeKind::links, 7), "7 links written");
}

TEST_F(ShapefileExport, CoordinatesAreCheckedForTheKindWritten) {
    TNode* a = Placed(10, 10, 0);
    TNode* b = Placed(11, 11, 0);
    TLinkValues* l = Link(a, b, {{1050, -1050}});
    Locate(*l->ShapePoints[0], 10.5, 10.5, 0);
    EXPECT_TRUE(ShapeCoordinatesValid(net, TShapeKind::links));
    // A zero latitude on a shape point makes links invalid, while nodes, which never look at shape
    // points, stay valid.
    l->ShapePoints[0]->lat = 0; // a shape point without a latitude
    EXPECT_FALSE(ShapeCoordinatesValid(net, TShapeKind::links));
    EXPECT_TRUE(ShapeCoordinatesValid(net, TShapeKind::nodes));
    // 1810000000 is 181 degrees at the 1e7 scale.
    a->long_ = 1810000000; // beyond 180 degrees
    EXPECT_FALSE(ShapeCoordinatesValid(net, TShapeKind::nodes));
    EXPECT_TRUE(ShapeCoordinatesValid(net, TShapeKind::polygons)); // no polygon owner to check
}

// Only the last path component's extension is replaced. A name without one gets the extension
// appended, and a leading dot is part of the name.
TEST(ShapefileNames, SiblingsTakeTheFileNamesBaseNotAFoldersDot) {
    EXPECT_EQ(ShapeSibling("/data/my.folder/roads.shp", ".shx"), "/data/my.folder/roads.shx");
    EXPECT_EQ(ShapeSibling("/data/roads.v2.shp", ".dbf"), "/data/roads.v2.dbf");
    EXPECT_EQ(ShapeSibling("roads", ".shx"), "roads.shx");
    EXPECT_EQ(ShapeSibling("/data/.hidden", ".shx"), "/data/.hidden.shx");
}

// Two hundred nodes make a .shp of 100 + 200 * 44 bytes, well past the 1000-byte limit set below.
TEST_F(ShapefileExport, AFailedWriteLeavesNoPartialFilesAndTheOldOnesUntouched) {
    for (int i = 0; i < 200; ++i)
        Placed(1 + i * 0.01, 1, 0);
    // A folder that does not exist.
    const TShapeWriteResult missing =
        WriteShapefile(net, window, TShapeKind::nodes, {}, (dir / "none" / "n.shp").string(), true);
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(ShapeFailureText(missing), "Cannot create " + (dir / "none" / "n.shp").string());

    // A full disk, simulated by a file size limit: the writes come up short.
    { std::ofstream(dir / "n.shp") << "OLD"; }
    // The old limit is saved so it can be restored. SIGXFSZ is ignored so that a write past the
    // limit comes up short instead of ending the process.
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 1000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const TShapeWriteResult full =
        WriteShapefile(net, window, TShapeKind::nodes, {}, (dir / "n.shp").string(), true);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(full.ok);
    EXPECT_EQ(full.failedFile, (dir / "n.shp").string());
    // The old file keeps its content, and the folder holds nothing else: no .shx, .prj or
    // temporary file is left behind.
    EXPECT_EQ(Read(dir / "n.shp"), "OLD");
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"n.shp"});
}

} // namespace
} // namespace zan
