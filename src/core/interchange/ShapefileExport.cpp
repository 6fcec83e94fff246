/*
 * Writes the network's drawn nodes, links and zone polygons as shapefiles, and builds the
 * "Everything" export, which adds a dBase attribute table for each entity type. Each writer walks
 * the selection twice with ForEachSelected. The first pass counts records, total length in 16-bit
 * words and the bounding box the headers need. The second pass appends the records to TBytes
 * buffers, which are flushed to TSafeFile in pieces of about 1 MiB. The files are committed
 * together only after all are written; on failure TShapeWriteResult names the file that failed.
 */
#include "interchange/ShapefileExport.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <vector>

#include "files/FileText.h"
#include "interchange/Extract.h"
#include "interchange/ReportFormats.h"
#include "interchange/XBase.h"
#include "model/Network.h"
#include "model/WindowSettings.h"
#include "schema/RangeFilter.h"

namespace zan {

namespace {

// The header's file length is a signed 32-bit count of 16-bit words, so a file longer than this
// many words cannot be described.
constexpr std::int32_t kFileCode = 9994;
constexpr std::int32_t kShapeVersion = 1000;
constexpr std::int64_t kMaxWords = std::numeric_limits<std::int32_t>::max();

// Longitude and latitude in degrees (ESRI's name for WGS 84).
constexpr const char* kWgs84 =
    "GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,"
    "298.257223563]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]";

// The shapefile type codes: 11 is PointZ, 13 is PolyLineZ and 15 is PolygonZ, which is also taken
// for any other kind.
int ShapeType(TShapeKind kind) {
    return kind == TShapeKind::nodes ? 11 : kind == TShapeKind::links ? 13 : 15;
}

struct TXYZ {
    double x, y, z;
};

// Stored values are fixed point: degrees times 1e7 and elevation times 1e4, so a long_ of
// -1223456789 gives -122.3456789 degrees.
TXYZ Coordinates(const TNetworkPoint& p) {
    return {p.long_ / 1e7, p.lat / 1e7, p.elev / 1e4};
}

// Minima and maxima over points; the file's start at the extremes just beyond the globe.
struct TBox {
    // Each Add widens the three axes independently; with no points added the box stays inverted,
    // each minimum above its maximum.
    double xmin = 180.0000001, ymin = 90.0000001, zmin = 200000;
    double xmax = -180.0000001, ymax = -90.0000001, zmax = -200000;
    void Add(const TXYZ& p) {
        xmin = std::min(xmin, p.x);
        ymin = std::min(ymin, p.y);
        zmin = std::min(zmin, p.z);
        xmax = std::max(xmax, p.x);
        ymax = std::max(ymax, p.y);
        zmax = std::max(zmax, p.z);
    }
};

// Bytes of a file, appended in the byte order each field asks for.
class TBytes {
public:
    // Shapefile record headers and the main header's first integers are big-endian, so 9994
    // becomes the bytes 00 00 27 0A.
    void Big(std::int32_t v) {
        const auto u = static_cast<std::uint32_t>(v);
        const char b[4] = {static_cast<char>(u >> 24), static_cast<char>(u >> 16), static_cast<char>(u >> 8),
                           static_cast<char>(u)};
        data_.append(b, 4);
    }
    // Shape types, versions, part and point counts are little-endian.
    void Little(std::int32_t v) {
        const auto u = static_cast<std::uint32_t>(v);
        const char b[4] = {static_cast<char>(u), static_cast<char>(u >> 8), static_cast<char>(u >> 16),
                           static_cast<char>(u >> 24)};
        data_.append(b, 4);
    }
    // The IEEE 754 bit pattern of the double, written lowest byte first.
    void Double(double v) {
        std::uint64_t u = std::bit_cast<std::uint64_t>(v);
        char b[8];
        for (char& c : b) {
            c = static_cast<char>(u & 0xFF);
            u >>= 8;
        }
        data_.append(b, 8);
    }
    std::string& Data() { return data_; }

private:
    std::string data_;
};

// The elements a writer takes, in table order: cells in order, points in list order. The same walk
// serves the counting pass and the writing pass, so that the header's lengths match the records.
template <class F>
void ForEachSelected(TNetwork& net, const TWindowSettings& window, const TRangeFilter& filter,
                     TShapeKind kind, const TShapeSelection& selection, F&& f) {
    // Only entity types 1..kLastEntityType qualify; a selection type of 0 accepts every one of
    // them.
    auto typeChosen = [&](int type) {
        return type >= 1 && type <= kLastEntityType && (selection.type == 0 || selection.type == type);
    };
    net.Hash.ForEachNode([&](TNode& n) {
        // This test applies to every kind, so a link is visited only through a drawn A-end node.
        if (!n.IsDrawnN)
            return;
        switch (kind) {
        case TShapeKind::nodes: {
            if (!typeChosen(n.NType) || !filter.PassesNode(n) || !n.ValidLayer(window))
                return;
            // A node whose links are all undrawn is skipped, and so is a node with no links at
            // all.
            if (selection.filterNodesNoLinks &&
                std::none_of(n.LinkList.begin(), n.LinkList.end(),
                             [](const TLink* half) { return half->LinkData->IsDrawnL; }))
                return;
            f(n, nullptr);
            return;
        }
        case TShapeKind::polygons:
            if (n.MyPolygonList.IsEmpty() || !typeChosen(n.NType) || !filter.PassesNode(n) ||
                !n.ValidLayer(window))
                return;
            f(n, nullptr);
            return;
        case TShapeKind::links:
            for (TLink* half : n.LinkList) {
                TLinkValues& link = *half->LinkData;
                // Each link appears as a half in the lists of both its end nodes; taking only the
                // A-end half writes it once. Both ends must be on shown layers.
                if (!half->IsAEnd() || !link.IsDrawnL || !typeChosen(link.LType) ||
                    !filter.PassesLink(link) || !link.AEnd->ValidLayer(window) ||
                    !link.BEnd->ValidLayer(window))
                    continue;
                f(n, &link);
            }
            return;
        }
    });
}

// The points of a record: a node; a link's A end, shape points and B end; a polygon's closed ring,
// clockwise (the list as it is when it runs clockwise, else reversed), its first point repeated.
void RecordPoints(const TNode& n, const TLinkValues* link, TShapeKind kind, std::vector<TXYZ>& points) {
    // The caller's vector is reused for every record, which keeps its capacity between records.
    points.clear();
    if (kind == TShapeKind::nodes) {
        points.push_back(Coordinates(n));
    } else if (kind == TShapeKind::links) {
        points.push_back(Coordinates(*link->AEnd));
        for (const TShapePoint* s : link->ShapePoints)
            points.push_back(Coordinates(*s));
        points.push_back(Coordinates(*link->BEnd));
    } else {
        const auto& ring = n.MyPolygonList;
        if (n.PolygonIsClockwise()) {
            for (const TNetworkPoint* v : ring)
                points.push_back(Coordinates(*v));
        } else {
            for (std::int32_t i = ring.Count(); i-- > 0;)
                points.push_back(Coordinates(*ring[i]));
        }
        // Repeating the first point closes the ring, so four vertices give five points.
        points.push_back(points.front());
    }
}

// Content length of a record in 16-bit words.
std::int64_t ContentWords(TShapeKind kind, std::size_t points) {
    // A PointZ body is the type (2 words) plus X, Y, Z and M (4 words each), 18 in all. A link
    // with two shape points has 4 points, giving 40 + 64 = 104 words.
    if (kind == TShapeKind::nodes)
        return 18;
    // Type, box, counts and part start (24 words), the Z and M ranges (16), 16 words a point.
    return 40 + 16 * static_cast<std::int64_t>(points);
}

// The 100-byte (50-word) header: file code, five unused integers and the length, all big-endian,
// then version and type little-endian. After them come the X/Y box, the Z range and an M range of
// 0..0.
void Header(TBytes& out, std::int64_t words, TShapeKind kind, const TBox& box) {
    out.Big(kFileCode);
    for (int i = 0; i < 5; ++i)
        out.Big(0);
    out.Big(static_cast<std::int32_t>(words));
    out.Little(kShapeVersion);
    out.Little(ShapeType(kind));
    for (double v : {box.xmin, box.ymin, box.xmax, box.ymax, box.zmin, box.zmax, 0.0, 0.0})
        out.Double(v);
}

bool Flush(TBytes& bytes, TSafeFile& file, bool always) {
    // Writes only once the buffer holds 1 MiB, unless `always` is set. The buffer is cleared
    // whether or not the write succeeded.
    if (!always && bytes.Data().size() < (1u << 20))
        return true;
    const bool ok = file.Write(bytes.Data());
    bytes.Data().clear();
    return ok;
}

} // namespace

bool ShapeCoordinatesValid(const TNetwork& net, TShapeKind kind) {
    bool valid = true;
    auto check = [&](const TNetworkPoint& p) {
        const double lon = p.long_ / 1e7;
        const double lat = p.lat / 1e7;
        // A value of exactly 0 counts as missing, so a point on the equator or the prime meridian
        // also makes the result false.
        if (p.long_ == 0 || p.lat == 0 || lon < -180 || lon > 180 || lat < -90 || lat > 90)
            valid = false;
    };
    net.Hash.ForEachPoint([&](const TNetworkPoint& p) {
        // Once one point fails, the rest of the walk does nothing.
        if (!valid || !p.IsDrawnN)
            return;
        // Shape points matter only for links; nodes count for links only when they have at least
        // one link half.
        if (p.IsShapePoint()) {
            if (kind == TShapeKind::links)
                check(p);
            return;
        }
        const TNode& n = *p.AsNode();
        if (kind == TShapeKind::nodes || (kind == TShapeKind::links && n.LinkList.size() > 0) ||
            (kind == TShapeKind::polygons && !n.MyPolygonList.IsEmpty()))
            check(p);
    });
    return valid;
}

std::string ShapeSibling(const std::string& shpPath, const std::string& suffix) {
    const std::filesystem::path path(shpPath);
    std::string name = path.filename().string();
    const std::size_t dot = name.rfind('.');
    // The dot > 0 test keeps a name that starts with "." whole. "/a/roads.v2.shp" with ".shx"
    // gives "/a/roads.v2.shx", and ".shp" gives ".shp.shx".
    if (dot != std::string::npos && dot > 0)
        name.resize(dot);
    return (path.parent_path() / (name + suffix)).string();
}

namespace {

// Writes the pair (and the .prj); a finished attribute table given as `table` is renamed over its
// target together with them, and discarded when they fail.
TShapeWriteResult WriteShapes(TNetwork& net, const TWindowSettings& window, TShapeKind kind,
                              const TShapeSelection& selection, const std::string& shpPath, bool withPrj,
                              TXBase* table) {
    TShapeWriteResult result;
    const TRangeFilter filter(net, window);
    std::vector<TXYZ> points;

    // First pass: records, words and the file's box.
    TBox box;
    // Starts at the 50-word header; each record adds its 4-word record header plus its content.
    std::int64_t words = 50;
    ForEachSelected(net, window, filter, kind, selection, [&](const TNode& n, const TLinkValues* link) {
        RecordPoints(n, link, kind, points);
        for (const TXYZ& p : points)
            box.Add(p);
        words += 4 + ContentWords(kind, points.size());
        ++result.records;
    });
    const std::string shxPath = ShapeSibling(shpPath, ".shx");
    // Checked before any file is opened, so a set that is too long creates nothing.
    if (words > kMaxWords) {
        result.failedFile = shpPath;
        return result;
    }

    // These files are written through temporaries and reach their targets only at CommitTogether.
    TSafeFile shp(shpPath);
    TSafeFile shx(shxPath);
    const std::string prjPath = ShapeSibling(shpPath, ".prj");
    std::unique_ptr<TSafeFile> prj = withPrj ? std::make_unique<TSafeFile>(prjPath) : nullptr;
    for (auto [file, path] : {std::pair{&shp, shpPath}, std::pair{&shx, shxPath}}) {
        if (!file->IsOpen()) {
            result.failedFile = path;
            return result;
        }
    }
    if (prj && !prj->IsOpen()) {
        result.failedFile = prjPath;
        return result;
    }

    TBytes shpBytes, shxBytes;
    Header(shpBytes, words, kind, box);
    // The index holds 4 words for each record after its header, so 3 records give 62 words.
    Header(shxBytes, 50 + 4 * result.records, kind, box);
    bool ok = true;
    std::int32_t number = 0;
    // The word offset of each record's header in the .shp: the first sits at 50, and each next one
    // 4 + content words later.
    std::int64_t offset = 50;
    ForEachSelected(net, window, filter, kind, selection, [&](const TNode& n, const TLinkValues* link) {
        // After a failed flush the rest of the walk is skipped.
        if (!ok)
            return;
        RecordPoints(n, link, kind, points);
        const std::int64_t content = ContentWords(kind, points.size());
        shxBytes.Big(static_cast<std::int32_t>(offset));
        shxBytes.Big(static_cast<std::int32_t>(content));
        offset += 4 + content;
        // Record numbers start at 1 and follow the same order as the index entries.
        shpBytes.Big(++number);
        shpBytes.Big(static_cast<std::int32_t>(content));
        shpBytes.Little(ShapeType(kind));
        if (kind == TShapeKind::nodes) {
            const TXYZ& p = points.front();
            for (double v : {p.x, p.y, p.z, 0.0})
                shpBytes.Double(v);
        } else {
            // Each multi-point record carries its own box, computed from its points alone.
            TBox own;
            for (const TXYZ& p : points)
                own.Add(p);
            for (double v : {own.xmin, own.ymin, own.xmax, own.ymax})
                shpBytes.Double(v);
            // Each record is one part, starting at point 0.
            shpBytes.Little(1);
            shpBytes.Little(static_cast<std::int32_t>(points.size()));
            shpBytes.Little(0);
            for (const TXYZ& p : points) {
                shpBytes.Double(p.x);
                shpBytes.Double(p.y);
            }
            shpBytes.Double(own.zmin);
            shpBytes.Double(own.zmax);
            for (const TXYZ& p : points)
                shpBytes.Double(p.z);
            // The M range and every point's M value are 0.
            shpBytes.Double(0);
            shpBytes.Double(0);
            for (std::size_t i = 0; i < points.size(); ++i)
                shpBytes.Double(0);
        }
        ok = Flush(shpBytes, shp, false) && Flush(shxBytes, shx, false);
    });
    // The final flushes write whatever remains below the 1 MiB threshold.
    if (!Flush(shpBytes, shp, true) || !ok) {
        result.failedFile = shpPath;
        return result;
    }
    if (!Flush(shxBytes, shx, true)) {
        result.failedFile = shxPath;
        return result;
    }
    if (prj && !prj->Write(kWgs84)) {
        result.failedFile = prjPath;
        return result;
    }
    // The .prj joins the commit only when it was made, so all files appear together or none do.
    const bool committed =
        prj ? TSafeFile::CommitTogether({&shp, &shx, prj.get()}) : TSafeFile::CommitTogether({&shp, &shx});
    if (!committed) {
        result.failedFile = shpPath;
        return result;
    }
    // The table is kept only after the shapes are committed; a failure is reported under its file
    // name plus ".dbf".
    if (table != nullptr && !table->KeepFinished()) {
        result.failedFile = table->GetFilename() + ".dbf";
        return result;
    }
    result.ok = true;
    return result;
}

// An alias as part of a file name: path separators and control characters become "_".
std::string FileNamePart(std::string_view alias) {
    // "Main/Roads" becomes "Main_Roads", so the alias cannot add a folder to the path.
    std::string out(alias);
    for (char& c : out)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 32 || c == 127)
            c = '_';
    return out;
}

// The attribute table's codes for a type: the name, every attribute, the two note lines, at most
// 100 fields (the notes, then the last attributes, give way).
std::string TableCodes(const TEntityType& type) {
    std::string codes = "XB";
    for (int i = 1; i <= std::min(type.atcount, kMaxAttributes); ++i)
        codes += ReportAttributeCode(i);
    codes += "X(X)";
    constexpr std::size_t kMaxFields = 100;
    // Each code takes two characters. With 98 attributes there are 2 + 196 + 4 = 202 characters,
    // cut to 200, which drops the second note. With 99 attributes both notes go.
    if (codes.size() > 2 * kMaxFields)
        codes.resize(2 * kMaxFields);
    return codes;
}

} // namespace

TShapeWriteResult WriteShapefile(TNetwork& net, const TWindowSettings& window, TShapeKind kind,
                                 const TShapeSelection& selection, const std::string& shpPath, bool withPrj) {
    return WriteShapes(net, window, kind, selection, shpPath, withPrj, nullptr);
}

std::string EverythingBase(const std::string& chosenPath) {
    const std::filesystem::path path(chosenPath);
    std::string name = path.filename().string();
    // Cuts at the first dot, unlike ShapeSibling: "/out/net.v2.shp" gives "/out/net".
    const std::size_t dot = name.find('.');
    if (dot != std::string::npos && dot > 0)
        name.resize(dot);
    return (path.parent_path() / name).string();
}

TShapeWriteResult WriteShapeSet(TNetwork& net, TWindowSettings& window, TShapeKind kind, int type,
                                const std::string& stem, bool filterNodesNoLinks, bool withPrj) {
    const bool isLink = kind == TShapeKind::links;
    // Link types come from the link definitions; nodes and polygons both use the node definitions.
    const TEntityType& et = (isLink ? net.LinkDef : net.NodeDef).TypeOf(type);
    TExtractRequest request;
    // The codes go into this type's slot in the link or node row; `translated` marks them as codes
    // already, not typed format text.
    request.reports[isLink ? 1 : 0][static_cast<std::size_t>(type)] = TableCodes(et);
    request.translated = true;
    request.format = TExtractFormat::dbf;
    request.path = stem + ".dbf";
    request.filterNodes = kind == TShapeKind::nodes && filterNodesNoLinks;
    request.polygonsOnly = kind == TShapeKind::polygons;
    TXBase table;
    // The extract fills this table without renaming it; WriteShapes keeps or discards it with the
    // shapes.
    request.deferredTable = &table;
    if (!RunExtract(net, window, request).ok) {
        TShapeWriteResult failed;
        failed.failedFile = request.path;
        return failed;
    }
    // The shapes use the same type and node filter as the extract, so table rows and shape records
    // describe the same elements.
    TShapeSelection selection;
    selection.type = type;
    selection.filterNodesNoLinks = request.filterNodes;
    return WriteShapes(net, window, kind, selection, stem + ".shp", withPrj, &table);
}

TEverythingResult ExportEverything(TNetwork& net, TWindowSettings& window, const std::string& chosenPath,
                                   bool filterNodesNoLinks) {
    TEverythingResult result;
    const std::string base = EverythingBase(chosenPath);
    const TRangeFilter filter(net, window);
    elevenintegers nodes{}, polygons{}, links{};
    // Per-type counts under the window and the active search; a type with a count of 0 gets no
    // files.
    net.Hash.NumberOfNodes(nodes, window, filter);
    net.Hash.NumberOfPolygons(polygons, window, filter);
    net.Hash.NumberOfLinks(links, window, filter);

    struct TSet {
        TShapeKind kind;
        const elevenintegers* counts;
        const char* word;   // file name without an alias
        const char* suffix; // after an alias
    };
    const std::array<TSet, 3> sets{{{TShapeKind::nodes, &nodes, "Node", ""},
                                    {TShapeKind::polygons, &polygons, "Polygon", "P"},
                                    {TShapeKind::links, &links, "Link", ""}}};
    for (const TSet& set : sets) {
        const bool isLink = set.kind == TShapeKind::links;
        // Decided once per kind, over every drawn point of that kind, not per type.
        const bool withPrj = ShapeCoordinatesValid(net, set.kind);
        for (int type = 1; type <= kLastEntityType; ++type) {
            if ((*set.counts)[static_cast<std::size_t>(type)] <= 0)
                continue;
            const TEntityType& et = (isLink ? net.LinkDef : net.NodeDef).TypeOf(type);
            // With base "/out/net", node type 3 without an alias gives "/out/netNode3", and
            // polygons of alias "Zones" give "/out/netZonesP".
            const std::string stem = et.Alias.empty() ? base + set.word + std::to_string(type)
                                                      : base + FileNamePart(et.Alias) + set.suffix;
            const TShapeWriteResult written =
                WriteShapeSet(net, window, set.kind, type, stem, filterNodesNoLinks, withPrj);
            // Stops at the first failing set; sets written before it stay in place.
            if (!written.ok) {
                result.ok = false;
                result.failedFile = written.failedFile;
                return result;
            }
            const std::string shp = stem + ".shp";
            result.written.push_back(shp);
            // Replaced by each set, so it ends as the last writer's count.
            result.status = ShapeStatusText(set.kind, written.records);
        }
    }
    return result;
}

std::string ShapeFailureText(const TShapeWriteResult& result) {
    return "Cannot create " + result.failedFile;
}

// Gives, for example, "12 links written" for 12 link records.
std::string ShapeStatusText(TShapeKind kind, std::int64_t records) {
    const char* what = kind == TShapeKind::nodes   ? " nodes written"
                       : kind == TShapeKind::links ? " links written"
                                                   : " polygons written";
    return std::to_string(records) + what;
}

} // namespace zan
