/*
 * Builds the text lines of the node and link property and nestedness reports. Each report gathers
 * names into lists and writes them under their headings through Heading, which writes a heading
 * even when no name follows it. Point tests use PointInPolygon against a polygon's points and
 * rectangle, counting the boundary as in, and crossing tests try every pair of segments with
 * SegmentCrossing. The nestedness reports walk every node through the network's hash, so their
 * cost grows with the network's size times the polygon's vertex count. Lengths and areas use the
 * window's scale, taken as 1 when unusable.
 */
#include "editing/PropertyReports.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "calc/NumberText.h"
#include "editing/LinkOperations.h"
#include "geometry/PolygonGeometry.h"

namespace zan {

namespace {

// At most this many distinct neighbouring polygons are counted.
constexpr std::size_t kMaxNeighbours = 1000;

double UsableScale(double scale) {
    // A scale of 0, a negative one, NaN or infinity gives 1, so measures come out in plane units
    // rather than as zero or NaN.
    return std::isfinite(scale) && scale > 0 ? scale : 1.0;
}

std::string Name(const TText& label) {
    return std::string(label.view());
}

// A polygon as the reports test against it: its drawn vertices and its rectangle.
struct TShape {
    std::vector<TPoint> points;
    TRect rect;
};

TShape ShapeOf(const TNode& owner) {
    return TShape{owner.MyPolygonList.GetPolygonPoints(), owner.PolygonRectangle};
}

bool In(const TShape& shape, TPoint p) {
    // Any result but outside counts, so a point on the boundary is in.
    return PointInPolygon(p.x, p.y, shape.points, shape.rect) != kOutsidePolygon;
}

// Whether a segment of the open polyline `line` meets a segment of the closed outline `ring`.
bool Crosses(const std::vector<TPoint>& line, bool lineClosed, const std::vector<TPoint>& ring) {
    // The size check also keeps the unsigned line.size() - 1 below from wrapping on an empty line.
    if (line.size() < 2 || ring.size() < 2)
        return false;
    // An open line of n points has n - 1 segments; a closed one adds the segment from the last
    // point back to the first, as the ring always does.
    const std::size_t lineSegments = lineClosed ? line.size() : line.size() - 1;
    for (std::size_t i = 0; i < lineSegments; ++i) {
        const TPoint p1 = line[i];
        const TPoint p2 = line[(i + 1) % line.size()];
        for (std::size_t j = 0; j < ring.size(); ++j) {
            if (SegmentCrossing(p1, p2, ring[j], ring[(j + 1) % ring.size()]))
                return true;
        }
    }
    return false;
}

bool RectanglesMeet(const TRect& a, const TRect& b) {
    // Edges are inclusive, so rectangles sharing only a border meet; an empty rectangle meets
    // nothing.
    return !a.IsEmpty() && !b.IsEmpty() && a.left <= b.right && b.left <= a.right && a.top <= b.bottom &&
           b.top <= a.bottom;
}

// A drawn owner with at least one drawn vertex.
bool HasDrawnPolygon(const TNode& n) {
    return n.IsDrawnN && !n.MyPolygonList.IsEmpty() && !n.PolygonRectangle.IsEmpty();
}

void Heading(std::vector<std::string>& lines, const char* heading, const std::vector<std::string>& names) {
    // The heading is written even when names is empty.
    lines.emplace_back(heading);
    lines.insert(lines.end(), names.begin(), names.end());
}

} // namespace

std::int32_t PolygonNetCount(const TNode& node) {
    // An empty list gives 0 without asking NetCount.
    return node.MyPolygonList.IsEmpty() ? 0 : node.MyPolygonList.NetCount(true);
}

std::vector<std::string> NodePropertyLines(const TWindowSettings& window, const TNode& node) {
    const double scale = UsableScale(window.NetworkScale);
    const std::string& unit = window.Geo.ScaleString;
    const TMyPolygonList& polygon = node.MyPolygonList;
    const std::int32_t count = PolygonNetCount(node);
    std::vector<std::string> lines;
    lines.push_back("Current Internal Serial Number = " + std::to_string(node.snumb));
    lines.push_back("Number of Polygon Vertices = " + std::to_string(count));
    // Area, perimeters and centroid are written only for a polygon with vertices by
    // PolygonNetCount.
    if (count > 0) {
        lines.push_back("Polygon Area in Sq " + unit + " = " + FormatReal(polygon.Area(scale)));
        lines.push_back("Polygon Perimeter in " + unit + " = " +
                        FormatReal(polygon.Perimeter(false, nullptr, scale)));
        lines.push_back("Polygon Open Chain Length in " + unit + " = " +
                        FormatReal(polygon.Perimeter(true, nullptr, scale)));
        lines.push_back("Polygon Center of Gravity, X = " + FormatReal(polygon.Centroid(true)));
        lines.push_back("Polygon Center of Gravity, Y = " + FormatReal(polygon.Centroid(false)));
    }
    lines.push_back("Number of Attached Links = " + std::to_string(DrawnLinkCount(node)));
    if (count > 0) {
        // The owners sharing vertices with this polygon, in the order first met, with how many.
        std::vector<std::pair<const TNode*, int>> neighbours;
        // Each listing of another owner on each vertex counts once, so a neighbour sharing three
        // vertices counts 3.
        for (const TNetworkPoint* v : polygon) {
            for (const TNode* owner : v->YourPolygonList) {
                if (owner == &node)
                    continue;
                auto it = std::find_if(neighbours.begin(), neighbours.end(),
                                       [owner](const auto& entry) { return entry.first == owner; });
                if (it != neighbours.end()) {
                    ++it->second;
                } else if (neighbours.size() < kMaxNeighbours) {
                    neighbours.emplace_back(owner, 1);
                }
            }
        }
        std::vector<std::string> several, one;
        for (const auto& [owner, shared] : neighbours)
            (shared > 1 ? several : one).push_back(Name(owner->alabel));
        Heading(lines, "Adjacent Polygons, 2+ Vertices:", several);
        Heading(lines, "Adjacent Polygons, 1 Vertex:", one);
    }
    std::vector<std::string> links, ends;
    for (const TLink* half : node.LinkList) {
        // Only drawn links are listed; the two lists stay parallel, a missing far end giving an
        // empty line.
        if (!half->LinkData->IsDrawnL)
            continue;
        links.push_back(Name(half->LinkData->alabel));
        ends.push_back(half->OppEndNode != nullptr ? Name(half->OppEndNode->alabel) : std::string());
    }
    Heading(lines, "Names of Connected Links:", links);
    Heading(lines, "Names of Nodes Connected through One Link:", ends);
    if (count > 0) {
        switch (PointInPolygon(node.x_cent, node.y_cent, polygon.GetPolygonPoints(), node.PolygonRectangle)) {
        case kOutsidePolygon:
            lines.emplace_back("Node is outside own polygon.");
            break;
        case kOnPolygonBoundary:
            lines.emplace_back("Node is on edge of own polygon.");
            break;
        default:
            lines.emplace_back("Node is inside of own polygon.");
            break;
        }
    }
    return lines;
}

std::vector<std::string> NodeNestednessLines(const TNetwork& net, const TNode& node) {
    std::vector<std::string> lines;
    // A node without polygon vertices gets an empty report, without headings.
    if (PolygonNetCount(node) <= 0)
        return lines;
    const TShape own = ShapeOf(node);
    std::vector<std::string> nodes, links, within, crossing, containing;
    net.Hash.ForEachNode([&](const TNode& n) {
        // An undrawn node is skipped together with the links it would have led to.
        if (!n.IsDrawnN)
            return;
        if (In(own, n.Position()))
            nodes.push_back(Name(n.alabel));
        for (const TLink* half : n.LinkList) {
            const TLinkValues& link = *half->LinkData;
            // Each link is visited only from its A-end half, so it is listed once; a link whose
            // A-end node is undrawn is not visited.
            if (!half->IsAEnd() || !link.IsDrawnL)
                continue;
            const std::vector<TPoint> line = link.Polyline();
            bool touches = false;
            // A link touches when any point of its polyline is in or on the polygon, or any of its
            // segments crosses the outline.
            for (const TPoint p : line)
                touches = touches || In(own, p);
            if (touches || Crosses(line, false, own.points))
                links.push_back(Name(link.alabel));
        }
        if (!HasDrawnPolygon(n))
            return;
        const TShape other = ShapeOf(n);
        if (&n != &node) {
            // A polygon without points is never within, and the node's own polygon is kept out of
            // this list.
            bool all = !other.points.empty();
            for (const TPoint p : other.points)
                all = all && In(own, p);
            if (all)
                within.push_back(Name(n.alabel));
        }
        // The rectangle test skips the segment pairs for polygons that lie apart.
        if (RectanglesMeet(other.rect, own.rect) && Crosses(other.points, true, own.points))
            crossing.push_back(Name(n.alabel));
        // The cheap rectangle test runs first and the exact point test only after it.
        if (other.rect.Contains(node.x_cent, node.y_cent) && In(other, node.Position()))
            containing.push_back(Name(n.alabel));
    });
    Heading(lines, "Nodes Within or Touching this Polygon:", nodes);
    Heading(lines, "Links Within or Touching this Polygon:", links);
    Heading(lines, "Polygons With all Vertices Within or Touching this Polygon:", within);
    Heading(lines, "Polygons With Boundaries Intersecting this Polygon:", crossing);
    Heading(lines, "Polygons Containing this Node:", containing);
    return lines;
}

std::vector<std::string> LinkPropertyLines(const TWindowSettings& window, const TLinkValues& link) {
    const std::string& unit = window.Geo.ScaleString;
    std::vector<std::string> lines;
    lines.push_back("Number of Shape Points = " + std::to_string(link.ShapePoints.size()));
    lines.push_back("LinkLength in " + unit + " = " +
                    FormatReal(link.PathLength(nullptr, UsableScale(window.NetworkScale))));
    lines.emplace_back("Names of Ending Nodes:");
    lines.push_back(link.AEnd != nullptr ? Name(link.AEnd->alabel) : std::string());
    lines.push_back(link.BEnd != nullptr ? Name(link.BEnd->alabel) : std::string());
    // The azimuth is read from the link's first half record.
    const TLink& half = link.Half[0];
    lines.push_back("AB Azimuth in degrees = " + FormatReal(half.ABOrientation()));
    return lines;
}

std::vector<std::string> LinkNestednessLines(const TNetwork& net, const TLinkValues& link) {
    // The polyline is built once and tested against every drawn polygon.
    const std::vector<TPoint> line = link.Polyline();
    std::vector<std::string> touching;
    net.Hash.ForEachNode([&](const TNode& n) {
        if (!HasDrawnPolygon(n))
            return;
        const TShape shape = ShapeOf(n);
        bool touches = false;
        for (const TPoint p : line)
            touches = touches || In(shape, p);
        if (touches || Crosses(line, false, shape.points))
            touching.push_back(Name(n.alabel));
    });
    std::vector<std::string> lines;
    Heading(lines, "Polygons Touching this Link:", touching);
    return lines;
}

} // namespace zan
