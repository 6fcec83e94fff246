/*
 * Imports one set of four fixed-column census text files into the network, giving each point both
 * its longitude and latitude and a projected plane position. Run reads the chain file twice:
 * FirstPass finds its extent so SetUpProjection can fill zero translations and build the
 * projector, then ChainPass makes nodes and links and records each link under its chain identifier
 * in chains_. ShapePass adds shape points to those links, OwnerPass makes polygon owner nodes, and
 * ChainPolygonPass collects ring segments per owner, which AssembleOwners joins when the import
 * finishes. Every pass adds to result_ and calls Tick per line, so a single progress count spans
 * all four files.
 */
#include "interchange/CensusImport.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <numbers>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "calc/NumberText.h"
#include "files/FileText.h"
#include "geometry/Geographic.h"
#include "geometry/Transforms.h"
#include "model/Network.h"
#include "model/WindowSettings.h"

namespace zan {

namespace {

// The census files give coordinates in millionths of a degree; points keep them in 1e-7 degree.
constexpr std::int32_t kFileToStored = 10;
// Limits in file units, 180 and 90 degrees in millionths; ten times the larger, 1,800,000,000,
// still fits an int32 below 2,147,483,647.
constexpr std::int32_t kMaxFileLongitude = 180000000;
constexpr std::int32_t kMaxFileLatitude = 90000000;
// The census projections count 69.05 miles to a degree of latitude; the projection classes count 68.8.
constexpr double kCensusMilesPerDegree = 69.05;
// Convert clamps each plane coordinate to plus or minus this value.
constexpr double kPlaneLimit = 512000;
// Tick calls the progress callback on every 4096th line, counted over all passes together.
constexpr std::int64_t kProgressEvery = 4096;

// Loop chains put their second end here, and a second chain between the same two nodes goes here
// as well.
constexpr int kRedundantLayer = 9;
constexpr int kOwnerLayer = 10;

// Index 0 is unused; entries 1 to 10 match the layer numbers from LayerOfClass and the two
// constants above, and finish copies them into the window's layer names.
const std::array<const char*, 11> kLayerNames = {"",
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

// ---- fixed columns ----

// The text of columns first..last (1-based, inclusive); false when the line ends before `last`.
bool Columns(std::string_view line, std::size_t first, std::size_t last, std::string_view& out) {
    // Only the end is checked, so callers must pass 1 <= first <= last; for example columns 6..15
    // need at least 15 characters and give substr(5, 10).
    if (line.size() < last)
        return false;
    out = line.substr(first - 1, last - first + 1);
    return true;
}

std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

// A right- or left-aligned integer field.
bool IntColumns(std::string_view line, std::size_t first, std::size_t last, std::int32_t& value) {
    std::string_view text;
    if (!Columns(line, first, last, text))
        return false;
    text = Trimmed(text);
    // A field of only spaces fails here rather than reading as zero.
    return !text.empty() && ParseInt32(text, value);
}

// A longitude or latitude field in millionths of a degree, within range, in stored units.
bool CoordinateColumns(std::string_view line, std::size_t first, std::size_t last, std::int32_t limit,
                       std::int32_t& stored) {
    std::int32_t v = 0;
    // The range is checked before multiplying, so the value scaled by ten cannot overflow.
    if (!IntColumns(line, first, last, v) || v < -limit || v > limit)
        return false;
    stored = v * kFileToStored;
    return true;
}

struct TGeoPoint {
    std::int32_t lon = 0; // stored units
    std::int32_t lat = 0;
    bool operator==(const TGeoPoint&) const = default;
};

// The longitude takes ten columns from lonFirst and the latitude nine from latFirst; both must be
// readable and in range.
bool PointColumns(std::string_view line, std::size_t lonFirst, std::size_t latFirst, TGeoPoint& p) {
    return CoordinateColumns(line, lonFirst, lonFirst + 9, kMaxFileLongitude, p.lon) &&
           CoordinateColumns(line, latFirst, latFirst + 8, kMaxFileLatitude, p.lat);
}

// name is a view into the loaded line, valid only while that file text is held.
struct TChainRecord {
    std::int32_t tlid = 0;
    std::string_view name;
    char letter = ' ';
    std::int32_t number = 0;
    TGeoPoint from, to;
};

bool ReadChain(std::string_view line, TChainRecord& r) {
    std::string_view name, letter;
    // Identifier 6..15, name 20..49, class letter 56, class number 57..58, from point at 191 and
    // 201, to point at 210 and 220; any missing or bad field fails the whole record.
    if (!IntColumns(line, 6, 15, r.tlid) || !Columns(line, 20, 49, name) || !Columns(line, 56, 56, letter) ||
        !IntColumns(line, 57, 58, r.number) || !PointColumns(line, 191, 201, r.from) ||
        !PointColumns(line, 210, 220, r.to))
        return false;
    r.name = Trimmed(name);
    // Columns 56..56 always give exactly one character.
    r.letter = letter[0];
    return true;
}

// Classes A and P share layer 1, B to G map to layers 2 to 7, and any other letter, a blank
// included, goes to layer 8.
int LayerOfClass(char letter) {
    switch (letter) {
    case 'A':
    case 'P':
        return 1;
    case 'B':
        return 2;
    case 'C':
        return 3;
    case 'D':
        return 4;
    case 'E':
        return 5;
    case 'F':
        return 6;
    case 'G':
        return 7;
    default:
        return 8;
    }
}

// ---- the plane ----

// Turns a longitude and latitude into the plane by the import's projection.
class TCensusProjector {
public:
    // Equidistant with the two scales and translations, or a map projection (method 2 or 3).
    TCensusProjector(std::int32_t method, double xScale, double yScale, double xTranslate, double yTranslate)
        : xScale_(xScale), yScale_(yScale), xTranslate_(xTranslate), yTranslate_(yTranslate) {
        // Any other method uses the equidistant formula in Convert; the projection receives the
        // negated translations and yScale rescaled by kMilesPerDegreeLatitude over the census
        // 69.05.
        if (method == 2 || method == 3)
            proj_ = std::make_unique<TProjProjection>(
                method, -xTranslate, -yTranslate, yScale * kMilesPerDegreeLatitude / kCensusMilesPerDegree);
    }

    // For the equidistant case a zero yScale or any non-finite value makes the projector unusable,
    // and SetUpProjection then ends the import.
    bool Valid() const {
        if (proj_ != nullptr)
            return proj_->Valid();
        return std::isfinite(xScale_) && std::isfinite(yScale_) && std::isfinite(xTranslate_) &&
               std::isfinite(yTranslate_) && yScale_ != 0;
    }

    // The unrounded plane position, held within the plane; false when it is not finite.
    bool Convert(TGeoPoint p, TRealPoint& at) const {
        // Stored units back to degrees.
        const double lon = p.lon / kLongLatUnits;
        const double lat = p.lat / kLongLatUnits;
        if (proj_ != nullptr) {
            if (!proj_->Forward(lon, lat, at))
                return false;
        } else {
            // With xTranslate 86 and yTranslate -40, the point -86.5, 40.25 gives x = -xScale *
            // -0.5 = 0.5 * xScale and y = 0.25 * yScale.
            at = {-xScale_ * (xTranslate_ + lon), yScale_ * (yTranslate_ + lat)};
        }
        if (!std::isfinite(at.x) || !std::isfinite(at.y))
            return false;
        // Clamping keeps a far-off point inside the plane instead of failing it.
        at.x = std::clamp(at.x, -kPlaneLimit, kPlaneLimit);
        at.y = std::clamp(at.y, -kPlaneLimit, kPlaneLimit);
        return true;
    }

private:
    double xScale_, yScale_, xTranslate_, yTranslate_;
    std::unique_ptr<TProjProjection> proj_;
};

// ---- polygon rings ----

// One chain around a polygon owner, as read from a chain-polygon record.
struct TRingSegment {
    // A reversed segment is walked from BEnd to AEnd, with its shape points backwards.
    TLinkValues* link = nullptr;
    bool reversed = false;
};

std::uint64_t GeoKey(const TNetworkPoint& p) {
    // Longitude goes in the high 32 bits and latitude in the low; the uint32 casts stop a negative
    // latitude from sign-extending into the longitude half, so equal keys mean equal stored
    // coordinates.
    return (std::uint64_t{static_cast<std::uint32_t>(p.long_)} << 32) | static_cast<std::uint32_t>(p.lat);
}

// Joins the owner's current vertices (as a first segment) and the chains given to it into rings:
// a part starts with the first remaining segment and goes on, as long as one is found, with the rest
// of the segment holding the first remaining vertex (in list order) at the longitude and latitude
// of its end. Consecutive repeats and each part's closing vertex are then dropped.
std::vector<TNetworkPoint*> AssembleRings(const TNode& owner, const std::vector<TRingSegment>& segments) {
    std::vector<TNetworkPoint*> verts;
    // Segment s covers verts[segStart[s], segEnd[s]); the two vectors stay paired because an empty
    // segment drops its start.
    std::vector<std::size_t> segStart, segEnd; // segEnd shrinks as the tail of a segment is taken
    auto openSegment = [&] { segStart.push_back(verts.size()); };
    auto closeSegment = [&] {
        // Only the owner's own list can be empty; every chain segment holds at least its two ends.
        if (verts.size() == segStart.back())
            segStart.pop_back();
        else
            segEnd.push_back(verts.size());
    };
    // The owner's existing vertices come first, so rings from earlier imports can be joined to the
    // new chains.
    if (!owner.MyPolygonList.IsEmpty()) {
        openSegment();
        for (TNetworkPoint* v : owner.MyPolygonList)
            verts.push_back(v);
        closeSegment();
    }
    for (const TRingSegment& s : segments) {
        openSegment();
        const TLinkValues& link = *s.link;
        // A chain with n shape points gives n + 2 vertices: start end, shape points in walking
        // order, finish end.
        verts.push_back(s.reversed ? link.BEnd : link.AEnd);
        if (s.reversed) {
            // The unsigned index runs from size down to 1 and reads i - 1, so it never wraps below
            // zero.
            for (std::uint32_t i = link.ShapePoints.size(); i > 0; --i)
                verts.push_back(link.ShapePoints[i - 1]);
        } else {
            for (TShapePoint* sp : link.ShapePoints)
                verts.push_back(sp);
        }
        verts.push_back(s.reversed ? link.AEnd : link.BEnd);
        closeSegment();
    }
    const std::size_t segmentCount = segStart.size();
    // segOf maps each vertex index to the segment holding it.
    std::vector<std::uint32_t> segOf(verts.size());
    for (std::size_t s = 0; s < segmentCount; ++s)
        std::fill(segOf.begin() + static_cast<std::ptrdiff_t>(segStart[s]),
                  segOf.begin() + static_cast<std::ptrdiff_t>(segEnd[s]), static_cast<std::uint32_t>(s));

    // Vertices grouped by position, each group in list order with a cursor past the taken ones:
    // a vertex once taken never returns, so the cursor only moves forward.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> byKey(verts.size());
    for (std::size_t i = 0; i < verts.size(); ++i)
        byKey[i] = {GeoKey(*verts[i]), static_cast<std::uint32_t>(i)};
    // Pairs sort by key, then by index, so each position forms one contiguous group in list order.
    std::sort(byKey.begin(), byKey.end());
    // Only the entry at a group's first position, where lower_bound lands, is used as that group's
    // cursor into byKey.
    std::vector<std::uint32_t> cursor(byKey.size());
    for (std::size_t i = 0; i < byKey.size(); ++i)
        cursor[i] = static_cast<std::uint32_t>(i);
    // A vertex remains while its index lies before its segment's current end; taking a tail lowers
    // that end.
    auto remaining = [&](std::uint32_t p) { return p < segEnd[segOf[p]]; };
    auto firstRemainingAt = [&](std::uint64_t key, std::uint32_t& p) {
        // Searching with index 0 finds the first entry of the key's group.
        auto it = std::lower_bound(byKey.begin(), byKey.end(), std::make_pair(key, std::uint32_t{0}));
        if (it == byKey.end() || it->first != key)
            return false;
        const auto group = static_cast<std::size_t>(it - byKey.begin());
        std::uint32_t& c = cursor[group];
        // Taken vertices are skipped for good by advancing the group's cursor.
        while (c < byKey.size() && byKey[c].first == key && !remaining(byKey[c].second))
            ++c;
        if (c >= byKey.size() || byKey[c].first != key)
            return false;
        p = byKey[c].second;
        return true;
    };

    std::vector<TNetworkPoint*> out;
    out.reserve(verts.size());
    std::vector<std::size_t> partStarts;
    // Appends verts[from, segEnd) and cuts the segment at from, so a segment entered in the middle
    // keeps its head for a later match or part; for a segment 4..10 entered at 7, vertices 7, 8
    // and 9 are appended and 4..7 remains.
    auto take = [&](std::size_t from, std::size_t s) {
        out.insert(out.end(), verts.begin() + static_cast<std::ptrdiff_t>(from),
                   verts.begin() + static_cast<std::ptrdiff_t>(segEnd[s]));
        segEnd[s] = from;
    };
    // next only moves forward, past segments already emptied.
    std::size_t next = 0;
    for (;;) {
        while (next < segmentCount && segEnd[next] == segStart[next])
            ++next;
        if (next == segmentCount)
            break;
        partStarts.push_back(out.size());
        take(segStart[next], next);
        std::uint32_t p = 0;
        // The part grows by the first remaining vertex at the position of its last one; each take
        // removes at least one vertex, so the loop ends, and the joint vertex appears twice, which
        // the repeat pass below removes when it is the same point.
        while (firstRemainingAt(GeoKey(*out.back()), p))
            take(p, segOf[p]);
    }

    // Repeats dropped, part by part, with the part starts following.
    std::vector<TNetworkPoint*> ring;
    ring.reserve(out.size());
    std::vector<std::pair<std::size_t, std::size_t>> parts; // [begin, end) in ring
    for (std::size_t k = 0; k < partStarts.size(); ++k) {
        const std::size_t end = k + 1 < partStarts.size() ? partStarts[k + 1] : out.size();
        const std::size_t begin = ring.size();
        for (std::size_t i = partStarts[k]; i < end; ++i) {
            // Repeats are compared by pointer, so a different point at the same place stays; the
            // comparison also reaches the previous part's last vertex, so a part starting with
            // that same point loses it.
            if (ring.empty() || ring.back() != out[i])
                ring.push_back(out[i]);
        }
        // A part whose vertices were all dropped gets no entry.
        if (ring.size() > begin)
            parts.emplace_back(begin, ring.size());
    }
    // A part ending where it started drops its closing vertex; from the last part back, so that the
    // earlier parts' positions stay valid.
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
        // Only a part with more than one vertex, whose last pointer equals its first, loses its
        // last vertex.
        if (it->second - it->first > 1 && ring[it->second - 1] == ring[it->first])
            ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(it->second - 1));
    }
    return ring;
}

// ---- the import ----

class TCensusImport {
public:
    TCensusImport(TNetwork& net, TWindowSettings& w, const TCensusProgress& progress)
        : net_(net), w_(w), progress_(progress) {}

    TCensusImportResult Run(const std::string& anyFile);

private:
    // With no callback every line continues; otherwise the import stops only when the callback
    // returns false on a multiple of kProgressEvery.
    bool Tick() {
        ++lines_;
        return !progress_ || lines_ % kProgressEvery != 0 || progress_(lines_);
    }
    void FirstPass(const std::string& text);
    bool SetUpProjection();
    bool ChainPass(const std::string& text);
    bool ShapePass(const std::string& text);
    bool OwnerPass(const std::string& text);
    bool ChainPolygonPass(const std::string& text);
    void AssembleOwners();

    // A new node at the converted position with the template's type and values; null when refused.
    TNode* MakeNode(const TRealPoint& at, TGeoPoint geo, int layer);
    // The node to end a chain: an existing drawn node at exactly this place on the layer, else a new one.
    TNode* ChainEnd(const TRealPoint& at, TGeoPoint geo, int layer, bool reuse);
    TLinkValues* MakeLink(TNode& a, TNode& b, const TChainRecord& r, int code);
    void Place(TNetworkPoint& p, const TRealPoint& at, TGeoPoint geo);
    void NoteChanged() { result_.changed = true; }

    TNetwork& net_;
    TWindowSettings& w_;
    const TCensusProgress& progress_;
    TCensusImportResult result_;
    std::int64_t lines_ = 0;

    bool haveExtremes_ = false;
    // Extremes are in stored units and start beyond any readable coordinate, so the first record
    // replaces them.
    std::int64_t maxLon_ = -9990000000, minLon_ = 9990000000;
    std::int64_t maxLat_ = -9990000000, minLat_ = 9990000000;
    std::unique_ptr<TCensusProjector> projector_;

    // Links by chain identifier: those of this import first, then those of earlier imports.
    struct TChainLink {
        TLinkValues* link = nullptr;
        bool thisImport = false;
    };
    std::unordered_map<std::int32_t, TChainLink> chains_;
    // MakeLink writes the chain code here only when the slot is within the link's values.
    int chainCodeSlot_ = -1; // the template link type's first I or R attribute (0-based), or -1

    // Segments per polygon owner, gathered from the chain-polygon records, joined at the end.
    std::unordered_map<TNode*, std::vector<TRingSegment>> segments_;
};

// Sets the stored longitude and latitude, then the plane position, then refreshes the hash cell
// holding the point's centre.
void TCensusImport::Place(TNetworkPoint& p, const TRealPoint& at, TGeoPoint geo) {
    p.long_ = geo.lon;
    p.lat = geo.lat;
    net_.Hash.SetRealPosition(p, at.x, at.y);
    if (THashEntry* cell = net_.Hash.Address(p.x_cent, p.y_cent))
        cell->updatelonglat(p);
}

TNode* TCensusImport::MakeNode(const TRealPoint& at, TGeoPoint geo, int layer) {
    THashEntry* cell = nullptr;
    // InsertNode may refuse and return null; callers count that as a skipped line.
    TNode* node = net_.Hash.InsertNode(PlaneCoordinate(at.x), PlaneCoordinate(at.y), 0, true, cell);
    if (node == nullptr)
        return nullptr;
    NoteChanged();
    ++result_.nodesMade;
    node->Layer = static_cast<std::uint8_t>(layer);
    Place(*node, at, geo);
    return node;
}

TNode* TCensusImport::ChainEnd(const TRealPoint& at, TGeoPoint geo, int layer, bool reuse) {
    // Rebalance runs before each search or insertion, keeping the hash table suited to its growing
    // contents.
    net_.Hash.Rebalance(w_);
    if (reuse) {
        TNode* found = nullptr;
        TShapePoint* sp = nullptr;
        // Reuse needs a drawn node at the same longitude and latitude on the same layer.
        if (net_.Hash.SearchLongLat(PlaneCoordinate(at.x), PlaneCoordinate(at.y), geo.lon, geo.lat, layer,
                                    found, sp, false) &&
            found != nullptr && found->IsDrawnN)
            return found;
    }
    return MakeNode(at, geo, layer);
}

TLinkValues* TCensusImport::MakeLink(TNode& a, TNode& b, const TChainRecord& r, int code) {
    TLink* l1 = nullptr;
    TLink* l2 = nullptr;
    TLinkValues* link =
        net_.Hash.InsertLink(a, b, l1, l2, net_.LinkDef.AttributeCount(net_.InitialLink.LType), true);
    NoteChanged();
    ++result_.linksMade;
    link->IsDrawnL = true;
    link->Mark = false;
    link->serial = r.tlid;
    link->alabel = r.name;
    if (chainCodeSlot_ >= 0 && chainCodeSlot_ < link->ValueCount())
        link->LValue[static_cast<std::size_t>(chainCodeSlot_)] = code;
    // Identifier 0 is never recorded; the first link of this import for an identifier replaces an
    // earlier import's entry, while later links with that identifier, such as a duplicate chain,
    // leave it alone.
    if (r.tlid != 0) {
        TChainLink& entry = chains_[r.tlid];
        if (!entry.thisImport)
            entry = {link, true};
    }
    return link;
}

// Unreadable lines are skipped and counted here, but ChainPass fails on the same lines, so here
// they only stay out of the extent.
void TCensusImport::FirstPass(const std::string& text) {
    std::size_t pos = 0;
    std::string_view line;
    while (NextTextLine(text, pos, line)) {
        TChainRecord r;
        if (line.empty())
            continue;
        if (!ReadChain(line, r)) {
            ++result_.linesSkipped;
            continue;
        }
        haveExtremes_ = true;
        for (TGeoPoint p : {r.from, r.to}) {
            maxLon_ = std::max<std::int64_t>(maxLon_, p.lon);
            minLon_ = std::min<std::int64_t>(minLon_, p.lon);
            maxLat_ = std::max<std::int64_t>(maxLat_, p.lat);
            minLat_ = std::min<std::int64_t>(minLat_, p.lat);
        }
    }
}

bool TCensusImport::SetUpProjection() {
    TGeoParameters& g = w_.Geo;
    // Without chains the middle latitude comes from the existing translation.
    double middleLat = -g.ShapeYTranslate;
    if (haveExtremes_) {
        // The int64 sum cannot overflow; the average is converted to degrees.
        const double middleLon = static_cast<double>(maxLon_ + minLon_) / 2 / kLongLatUnits;
        middleLat = static_cast<double>(maxLat_ + minLat_) / 2 / kLongLatUnits;
        if (g.ShapeXTranslate == 0)
            g.ShapeXTranslate = -RoundHalfEven(middleLon) + 0.0;
        if (g.ShapeYTranslate == 0)
            g.ShapeYTranslate = -RoundHalfEven(middleLat) + 0.0;
    }
    // A degree of longitude is narrower by the cosine of the middle latitude, about 0.766 of
    // yScale at 40 degrees.
    const double xScale = std::cos(middleLat * std::numbers::pi / 180) * g.ShapeYScale;
    // Any method other than 2 or 3 runs as equidistant.
    const std::int32_t method = g.ProjectionMethod == 2 || g.ProjectionMethod == 3 ? g.ProjectionMethod : 1;
    projector_ = std::make_unique<TCensusProjector>(method, xScale, g.ShapeYScale, g.ShapeXTranslate,
                                                    g.ShapeYTranslate);
    return projector_->Valid();
}

bool TCensusImport::ChainPass(const std::string& text) {
    // The chain code goes into the first integer or real attribute of the template link's type.
    const TEntityType& type = net_.LinkDef.TypeOf(net_.InitialLink.LType);
    for (int i = 1; i <= type.atcount; ++i) {
        const char f = type.Format(i);
        if (f == 'I' || f == 'R') {
            chainCodeSlot_ = i - 1;
            break;
        }
    }
    std::size_t pos = 0;
    std::string_view line;
    while (NextTextLine(text, pos, line)) {
        if (!Tick())
            return false;
        if (line.empty())
            continue;
        TChainRecord r;
        if (!ReadChain(line, r))
            return false;
        ++result_.chains;
        const int layer = LayerOfClass(r.letter);
        // Class A with number 41 gives layer 1 and code 141.
        const int code = layer * 100 + r.number;
        // Hidden chains make no nodes and no chains_ entry, so their shape and chain-polygon
        // records are ignored later.
        if (!w_.LayerShown(layer)) {
            ++result_.chainsHidden;
            continue;
        }
        TRealPoint fromAt, toAt;
        if (!projector_->Convert(r.from, fromAt) || !projector_->Convert(r.to, toAt))
            return false;
        // A loop never reuses nodes and puts its second end on the redundant layer, so its two
        // ends are distinct new nodes.
        const bool loop = r.from == r.to;
        TNode* a = ChainEnd(fromAt, r.from, layer, !loop);
        TNode* b = ChainEnd(toAt, r.to, loop ? kRedundantLayer : layer, !loop);
        if (a == nullptr || b == nullptr || a == b) {
            ++result_.linesSkipped;
            continue;
        }
        TLink* existing = nullptr;
        // A link already between the two ends sends this chain to the redundant layer instead.
        if (!a->LinkList.FindLink(b, existing)) {
            MakeLink(*a, *b, r, code);
            continue;
        }
        // A second chain between the same two nodes: kept apart, on the layer of redundant links,
        // as a link between two new nodes at the to point.
        TNode* c = MakeNode(toAt, r.from, kRedundantLayer);
        TNode* d = MakeNode(toAt, r.to, kRedundantLayer);
        if (c == nullptr || d == nullptr) {
            ++result_.linesSkipped;
            continue;
        }
        MakeLink(*c, *d, r, code);
    }
    return true;
}

bool TCensusImport::ShapePass(const std::string& text) {
    std::size_t pos = 0;
    std::string_view line;
    bool first = true;
    std::int32_t previous = 0;
    TLinkValues* link = nullptr;
    while (NextTextLine(text, pos, line)) {
        if (!Tick())
            return false;
        if (line.empty())
            continue;
        std::int32_t tlid = 0;
        if (!IntColumns(line, 6, 15, tlid))
            return false;
        // Consecutive records with the same identifier reuse one lookup.
        if (first || tlid != previous) {
            const auto it = chains_.find(tlid);
            link = it == chains_.end() ? nullptr : it->second.link;
            previous = tlid;
            first = false;
        }
        if (link == nullptr)
            continue;
        // Up to ten points per record, 19 columns apart: point i has its longitude at 19 + 19i and
        // latitude at 29 + 19i, so point 1 sits at 38..47 and 48..56; the line must reach every
        // point read before a zero longitude.
        for (std::size_t i = 0; i < 10; ++i) {
            TGeoPoint p;
            if (!PointColumns(line, 19 + 19 * i, 29 + 19 * i, p))
                return false;
            // A zero longitude ends the record's points.
            if (p.lon == 0)
                break;
            TRealPoint at;
            if (!projector_->Convert(p, at))
                return false;
            net_.Hash.Rebalance(w_);
            TShapePoint* sp = net_.Hash.InsertShapePoint(PlaneCoordinate(at.x), PlaneCoordinate(at.y), *link,
                                                         static_cast<std::int32_t>(link->ShapePoints.size()));
            // A refused point abandons the rest of that record.
            if (sp == nullptr) {
                ++result_.linesSkipped;
                break;
            }
            NoteChanged();
            ++result_.shapePoints;
            Place(*sp, at, p);
        }
    }
    return true;
}

bool TCensusImport::OwnerPass(const std::string& text) {
    std::size_t pos = 0;
    std::string_view line;
    while (NextTextLine(text, pos, line)) {
        if (!Tick())
            return false;
        if (line.empty())
            continue;
        std::string_view cenid;
        std::int32_t polyid = 0;
        TGeoPoint p;
        TRealPoint at;
        // A record whose identifier or internal point cannot be read is left out: the owner would be
        // neither found by the chain-polygon records nor placed.
        if (!Columns(line, 11, 15, cenid) || !IntColumns(line, 16, 25, polyid) ||
            !PointColumns(line, 26, 36, p) || !projector_->Convert(p, at)) {
            ++result_.linesSkipped;
            continue;
        }
        net_.Hash.Rebalance(w_);
        TNode* found = nullptr;
        TShapePoint* sp = nullptr;
        // An owner already drawn at this place on the owner layer is kept, with its identifiers
        // unchanged, and nothing new is made.
        if (net_.Hash.SearchLongLat(PlaneCoordinate(at.x), PlaneCoordinate(at.y), p.lon, p.lat, kOwnerLayer,
                                    found, sp, false) &&
            found != nullptr && found->IsDrawnN)
            continue;
        TNode* owner = MakeNode(at, p, kOwnerLayer);
        if (owner == nullptr) {
            ++result_.linesSkipped;
            continue;
        }
        ++result_.owners;
        owner->PolyId = polyid;
        // Stored trimmed and cut to kMaxCenIdLength; the lookup in ChainPolygonPass trims the same
        // way.
        owner->CENID = Trimmed(cenid).substr(0, kMaxCenIdLength);
    }
    return true;
}

bool TCensusImport::ChainPolygonPass(const std::string& text) {
    // Owners by polygon identifier and census identifier: the first drawn node in table order.
    struct TOwnerKeyHash {
        std::size_t operator()(const std::pair<std::int32_t, std::string>& k) const {
            return std::hash<std::string>()(k.second) * 31 + std::hash<std::int32_t>()(k.first);
        }
    };
    std::unordered_map<std::pair<std::int32_t, std::string>, TNode*, TOwnerKeyHash> owners;
    net_.Hash.ForEachNode([&](TNode& n) {
        // Only nodes with a positive PolyId count, and try_emplace keeps the first per key in
        // table order.
        if (n.PolyId > 0 && n.IsDrawnN)
            owners.try_emplace({n.PolyId, std::string(n.CENID.view())}, &n);
    });
    auto ownerOf = [&](std::int32_t polyid, std::string_view cenid) -> TNode* {
        const auto it = owners.find({polyid, std::string(Trimmed(cenid))});
        return it == owners.end() ? nullptr : it->second;
    };
    // Fields that are not numbers count as 0.
    auto number = [](std::string_view line, std::size_t first, std::size_t last) {
        std::int32_t v = 0;
        return IntColumns(line, first, last, v) ? v : 0;
    };

    std::size_t pos = 0;
    std::string_view line;
    while (NextTextLine(text, pos, line)) {
        if (!Tick())
            return false;
        if (line.empty())
            continue;
        std::string_view cenidL, cenidR;
        // The line must reach column 51; the left census identifier is 22..26 and the right one
        // the first five of 37..51.
        if (!Columns(line, 22, 26, cenidL) || !Columns(line, 37, 51, cenidR)) {
            ++result_.linesSkipped;
            continue;
        }
        cenidR = cenidR.substr(0, 5);
        const std::int32_t tlid = number(line, 6, 15);
        const std::int32_t left = number(line, 27, 36);
        const std::int32_t right = number(line, 42, 51);
        const auto chain = chains_.find(tlid);
        // Identifier 0 and unknown chains, hidden ones included, are ignored.
        if (tlid == 0 || chain == chains_.end())
            continue;
        TLinkValues* link = chain->second.link;
        // A chain with the same polygon on both sides adds nothing; the right owner walks the
        // chain forward and the left owner walks it reversed.
        if (right != left && right > 0) {
            if (TNode* owner = ownerOf(right, cenidR))
                segments_[owner].push_back({link, false});
        }
        if (left != right && left > 0) {
            if (TNode* owner = ownerOf(left, cenidL))
                segments_[owner].push_back({link, true});
        }
    }
    return true;
}

void TCensusImport::AssembleOwners() {
    if (segments_.empty())
        return;
    // In table order, so that owners sharing a vertex are listed there in a steady order.
    net_.Hash.ForEachNode([&](TNode& owner) {
        const auto it = segments_.find(&owner);
        if (it == segments_.end())
            return;
        const std::vector<TNetworkPoint*> ring = AssembleRings(owner, it->second);
        // The assembled ring already contains the old list's vertices, so replacing the list keeps
        // them where they joined.
        owner.MyPolygonList.Clear();
        for (TNetworkPoint* v : ring) {
            owner.MyPolygonList.Add(v);
            // Each vertex lists an owner at most once in its back references.
            if (v->YourPolygonList.IndexOf(&owner) < 0)
                v->YourPolygonList.Add(&owner);
        }
        owner.UpdateRectangleOnly();
        ++result_.polygons;
        NoteChanged();
    });
    // Clearing makes a second call a no-op.
    segments_.clear();
}

TCensusImportResult TCensusImport::Run(const std::string& anyFile) {
    // Without a set of names nothing is read and the default result, not ok and unchanged, comes
    // back.
    const std::array<std::string, 4> files = CensusFileSet(anyFile);
    if (files[0].empty())
        return result_;
    // Every exit after the projection is set up goes through here, a failure included, so what was
    // read gets its owners assembled, the layers named and the network re-bucketed.
    auto finish = [&](bool ok) {
        AssembleOwners();
        for (int i = 1; i <= kLayers; ++i)
            w_.layernames[static_cast<std::size_t>(i)] = kLayerNames[static_cast<std::size_t>(i)];
        if (result_.changed) {
            Transform(net_, w_, TransformAction::DoNothing);
            net_.Modified = true;
        }
        result_.ok = ok;
        return result_;
    };

    // Chains imported before keep their identifiers: records of this set may refer to them.
    net_.Hash.ForEachLink([this](TLinkValues& link) {
        if (link.IsDrawnL && link.serial != 0)
            chains_.try_emplace(link.serial, TChainLink{&link, false});
    });
    TFileText text;
    std::error_code ec;
    // The chain file may be absent; then the extent and chain passes are skipped, but the other
    // three files must load.
    const bool haveChains = std::filesystem::is_regular_file(files[0], ec);
    if (haveChains) {
        if (!LoadFileText(files[0], text))
            return finish(false);
        FirstPass(text.bytes);
    }
    // Nothing has been imported yet, so this exit skips finish.
    if (!SetUpProjection()) {
        result_.ok = false;
        return result_;
    }
    if (haveChains && !ChainPass(text.bytes))
        return finish(false);
    // The same text buffer is reloaded for each file in turn.
    if (!LoadFileText(files[1], text) || !ShapePass(text.bytes))
        return finish(false);
    if (!LoadFileText(files[2], text) || !OwnerPass(text.bytes))
        return finish(false);
    if (!LoadFileText(files[3], text) || !ChainPolygonPass(text.bytes))
        return finish(false);
    return finish(true);
}

} // namespace

std::array<std::string, 4> CensusFileSet(const std::string& anyFile) {
    const std::size_t slash = anyFile.find_last_of("/\\");
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t upper = anyFile.rfind(".RT");
    const std::size_t lower = anyFile.rfind(".rt");
    std::size_t at = std::string::npos;
    // The later of ".RT" and ".rt" wins, but only inside the file name.
    for (std::size_t candidate : {upper, lower}) {
        if (candidate != std::string::npos && candidate >= nameStart &&
            (at == std::string::npos || candidate > at))
            at = candidate;
    }
    if (at == std::string::npos)
        return {};
    // The case of the 'r' chooses the case of the kind letters.
    const bool lowerCase = anyFile[at + 1] == 'r';
    // The stem keeps ".RT" and rest skips the character after it; "county.RT1" gives county.RT1,
    // .RT2, .RTP and .RTI, "a.rt1.bak" gives a.rt2.bak and the others, and a name ending in ".RT"
    // gives ".RT1" onward.
    const std::string stem = anyFile.substr(0, at + 3);
    const std::string rest = at + 3 < anyFile.size() ? anyFile.substr(at + 4) : std::string();
    const char* kinds = lowerCase ? "12pi" : "12PI";
    std::array<std::string, 4> set;
    for (std::size_t i = 0; i < 4; ++i)
        set[i] = stem + kinds[i] + rest;
    return set;
}

TCensusImportResult ImportCensusLines(TNetwork& net, TWindowSettings& window, const std::string& anyFile,
                                      const TCensusProgress& progress) {
    TCensusImport import(net, window, progress);
    return import.Run(anyFile);
}

std::string CensusImportSummary(const TCensusImportResult& result) {
    std::string s;
    // After a failure the counts are labelled as what was imported before it stopped.
    if (!result.ok) {
        s += kCensusFailure;
        s += " Imported before:";
    } else {
        s += "Census line import:";
    }
    auto count = [&s](const char* before, std::int64_t n, const char* after) {
        s += before;
        s += std::to_string(n);
        s += after;
    };
    count(" ", result.chains, " chains read");
    // The hidden and skipped counts appear only when above zero.
    if (result.chainsHidden > 0)
        count(" (", result.chainsHidden, " on hidden layers)");
    count(", ", result.nodesMade, " nodes");
    count(", ", result.linksMade, " links");
    count(", ", result.shapePoints, " shape points");
    count(", ", result.owners, " polygon owners");
    count(", ", result.polygons, " polygons");
    if (result.linesSkipped > 0)
        count(", ", result.linesSkipped, " lines skipped");
    s += ".";
    return s;
}

} // namespace zan
