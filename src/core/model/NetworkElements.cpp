/*
 * Implements attribute-value storage, polygon vertex queries, half-link searches, and the upkeep
 * and geometry of nodes and link records. A value array holds a heap array or an arena array, and
 * the low bit of its pointer tells which, so only heap arrays are freed. Bounding boxes are
 * refreshed in two steps: the element recomputes its own rectangle, then the hash-table cell at
 * its node (a link's A end) refreshes the union it keeps. Lengths and midpoints walk the polyline
 * from A through the shape points to B.
 */
#include "model/NetworkElements.h"

#include <cmath>
#include <cstdlib>
#include <numbers>

#include "model/ElementStore.h"
#include "model/HashTable.h"
#include "model/WindowSettings.h"

namespace zan {

// ---- value arrays ----

void TValueArray::Replace(std::size_t n, std::size_t keep) {
    double* fresh = nullptr;
    if (n > 0) {
        // calloc leaves new slots at 0. With an old array, the first min(keep, n) values are
        // copied: growing 3 values to 5 keeps 3 and adds two zeros, and shrinking 5 to 2 keeps the
        // first 2.
        fresh = static_cast<double*>(std::calloc(n, sizeof(double))); // zeroed
        if (fresh == nullptr)
            throw std::bad_alloc();
        if (bits_ != 0)
            std::copy_n(get(), std::min(keep, n), fresh);
    }
    // The old array goes only after its values are copied. An arena array is dropped without being
    // freed, and the result is always on the heap, or null when n is 0.
    Release();
    bits_ = reinterpret_cast<std::uintptr_t>(fresh);
}

void TValueArray::AssignIn(TArena& arena, std::size_t n) {
    Release();
    if (n == 0)
        return;
    double* values = arena.AllocateArray<double>(n);
    std::fill_n(values, n, 0.0);
    // The low bit marks the array as arena-owned so Release never frees it; get() masks the bit
    // off.
    bits_ = reinterpret_cast<std::uintptr_t>(values) | kInArena;
}

// ---- polygon vertex lists ----

std::vector<TPoint> TMyPolygonList::GetPolygonPoints() const {
    std::vector<TPoint> points;
    points.reserve(static_cast<std::size_t>(Count()));
    for (const TNetworkPoint* p : *this) {
        if (p->IsDrawnN)
            points.push_back(p->Position());
    }
    return points;
}

std::int32_t TMyPolygonList::NetCount(bool IncludeShape) const {
    std::int32_t n = 0;
    for (const TNetworkPoint* p : *this) {
        if (!p->IsDrawnN)
            continue;
        // A shape-point vertex counts only when asked for and when its link is drawn; a drawn node
        // vertex always counts.
        if (const TShapePoint* sp = p->AsShapePoint()) {
            if (IncludeShape && sp->MyLink != nullptr && sp->MyLink->IsDrawnL)
                ++n;
        } else {
            ++n;
        }
    }
    return n;
}

std::int32_t TMyPolygonList::NetOrder(const TNetworkPoint* npoint) const {
    std::int32_t order = 0;
    for (const TNetworkPoint* p : *this) {
        if (!p->IsDrawnN)
            continue;
        // The count rises before the match test, so the first drawn vertex is 1. For [A, B
        // deleted, C], C gives 2, and an undrawn or absent npoint gives the drawn total, also 2.
        ++order;
        if (p == npoint)
            return order;
    }
    return order;
}

bool TMyPolygonList::IsInList(const TNetworkPoint* MyNode, std::int32_t& insertion) const {
    insertion = 0;
    // The index counts every vertex, drawn or not, and the first match wins.
    for (std::int32_t i = 0; i < Count(); ++i) {
        if ((*this)[i] == MyNode) {
            insertion = i;
            return true;
        }
    }
    return false;
}

// ---- half-links ----

double Orientation(std::int32_t ax, std::int32_t ay, std::int32_t bx, std::int32_t by) {
    // With equal x, B above A (smaller y) is north; anything else, A equal to B included, is
    // south.
    if (ax == bx)
        return by < ay ? 0.0 : 180.0;
    constexpr double kDegrees = 57.295779513082320877;
    double r = std::atan((static_cast<double>(ay) - by) / (static_cast<double>(bx) - ax)) * kDegrees;
    // atan covers only -90..90, so when B lies left of A the angle moves to the other half-plane.
    if (ax > bx)
        r += 180.0;
    // Turns counterclockwise-from-east into a bearing clockwise from north. B at (10, 0) from the
    // origin gives atan 0, then 450, then 90 (east); B at (10, -10) gives 45.
    r = 360.0 - (r - 90.0);
    if (r >= 360.0)
        r -= 360.0;
    return r;
}

double TLink::ABOrientation() const {
    const TNode& a = *LinkData->AEnd;
    const TNode& b = *LinkData->BEnd;
    return Orientation(a.x_cent, a.y_cent, b.x_cent, b.y_cent);
}

bool TLinkList::FindLink(const TNode* MyNode, TLink*& MyLink) const {
    for (TLink* half : *this) {
        if (half->OppEndNode == MyNode && half->LinkData != nullptr) {
            MyLink = half;
            return true;
        }
    }
    MyLink = nullptr;
    return false;
}

bool TLinkList::FindLinkSerial(std::int32_t MyNodeSerial, TLink*& position) const {
    for (TLink* half : *this) {
        // The record is tested first, so OppEndNode is read only on halves that have a record.
        if (half->LinkData != nullptr && half->OppEndNode->snumb == MyNodeSerial) {
            position = half;
            return true;
        }
    }
    return false;
}

bool TLinkList::ValidCount(TNode*& nodeone, TNode*& nodetwo, TLinkValues*& linkdataone,
                           TLinkValues*& linkdatatwo) const {
    int count = 0;
    bool firstLeaves = false;
    bool secondLeaves = false;
    for (const TLink* half : *this) {
        // Only drawn links count. nodeone, nodetwo and the records may already be overwritten when
        // the result turns out false.
        if (!half->LinkData->IsDrawnL)
            continue;
        ++count;
        if (count == 1) {
            nodeone = half->OppEndNode;
            linkdataone = half->LinkData;
            firstLeaves = half->IsAEnd();
        } else if (count == 2) {
            nodetwo = half->OppEndNode;
            linkdatatwo = half->LinkData;
            secondLeaves = half->IsAEnd();
        }
    }
    if (count != 2 || firstLeaves == secondLeaves)
        return false;
    // A leaving first half means the second one arrives, so the swap puts the arriving link and
    // its upstream node first. For example, [leaving to X, arriving from Y] gives nodeone Y.
    if (firstLeaves) {
        std::swap(nodeone, nodetwo);
        std::swap(linkdataone, linkdatatwo);
    }
    return true;
}

// ---- nodes ----

namespace {

void ResizeValueArray(TValueArray& values, std::int16_t& valueSize, std::int32_t n) {
    // At most 100 values. The stored size is in bytes, so old is the value count after dividing by
    // 8.
    n = std::clamp(n, 0, 100);
    const std::int32_t old = valueSize / 8;
    // There is nothing to do when the count matches and an array exists exactly when the count is
    // nonzero. Otherwise Replace rebuilds the array on the heap, or releases it when n is 0.
    if (n == old && (n == 0) == !values)
        return;
    values.Replace(static_cast<std::size_t>(n), static_cast<std::size_t>(old));
    valueSize = static_cast<std::int16_t>(8 * n);
}

} // namespace

void TNode::ResizeValues(std::int32_t n) {
    ResizeValueArray(NValue, ValueSize, n);
}
void TLinkValues::ResizeValues(std::int32_t n) {
    ResizeValueArray(LValue, ValueSize, n);
}

void FitStrings(TStringList& strings, std::int32_t n) {
    n = std::max(n, 0);
    strings.resize(static_cast<std::uint32_t>(n));
}

// Position, serial number, links, polygon, values and strings are left as they are.
void TNode::CopyTemplateSettings(const TNode& tmpl) {
    alabel = tmpl.alabel;
    Suppress = tmpl.Suppress;
    IsFeature = tmpl.IsFeature;
    NType = tmpl.NType;
    Font = tmpl.Font;
    Place = tmpl.Place;
    Layer = tmpl.Layer;
    PolygonStyle = tmpl.PolygonStyle;
    XOffset = tmpl.XOffset;
    YOffset = tmpl.YOffset;
    BitmapOverride = tmpl.BitmapOverride;
    notes = tmpl.notes;
    selectlabel = tmpl.selectlabel;
}

bool TNode::ValidLayer(const TWindowSettings& window) const {
    return window.LayerShown(Layer);
}

void TNode::SetActivePolygon(bool astate) {
    IsActivePolygonOwner = astate;
    for (TNetworkPoint* vertex : MyPolygonList)
        vertex->IsActivePolygonCorner = astate;
}

void TNode::UpdateRectangleOnly() {
    // Starting from empty leaves an empty rectangle when no vertex is drawn.
    PolygonRectangle = TRect::Empty();
    for (const TNetworkPoint* vertex : MyPolygonList) {
        if (vertex->IsDrawnN)
            PolygonRectangle.Include(vertex->x_cent, vertex->y_cent);
    }
}

void TNode::UpdateRectangle(THashTable& table) {
    UpdateRectangleOnly();
    // With no cell at the node's position, only the node's own rectangle changes.
    if (THashEntry* cell = table.Address(x_cent, y_cent))
        cell->updatenoderectangle();
}

std::int32_t DrawnLinkCount(const TNode& node) {
    std::int32_t n = 0;
    for (const TLink* half : node.LinkList) {
        if (half->LinkData->IsDrawnL)
            ++n;
    }
    return n;
}

// ---- link records ----

void TLinkValues::CopyTemplateSettings(const TLinkValues& tmpl) {
    // Values are dropped, not copied, so a later ResizeValues starts from zeros. End nodes, shape
    // points and the rectangle stay as they are.
    ValueSize = 0;
    LValue.reset();
    LType = tmpl.LType;
    Font = tmpl.Font;
    Place = tmpl.Place;
    BitmapOverride = tmpl.BitmapOverride;
    IsDrawnL = tmpl.IsDrawnL;
    IsFeature = tmpl.IsFeature;
    Mark = tmpl.Mark;
    Suppress = tmpl.Suppress;
    IsNodeDelete = tmpl.IsNodeDelete;
    HasALabel = tmpl.HasALabel;
    selectlabel = tmpl.selectlabel;
    XOffset = tmpl.XOffset;
    YOffset = tmpl.YOffset;
    serial = tmpl.serial;
    alabel = tmpl.alabel;
    notes = tmpl.notes;
}

void TLinkValues::ExtendRectangle(THashTable& table, const TNetworkPoint& point) {
    LinkRect.Include(point.x_cent, point.y_cent);
    // Growing one link's rectangle can only grow the union kept by A's cell; take the grown
    // rectangle into it instead of recomputing the whole cell.
    if (AEnd != nullptr && AEnd->IsDrawnN) {
        if (THashEntry* cell = table.Address(AEnd->x_cent, AEnd->y_cent)) {
            cell->linkcomprectangle.Include(LinkRect);
            cell->NoteReach();
        }
    }
}

void TLinkValues::RecomputeRectangleOnly() {
    // Needs both ends. Starting at A keeps the rectangle non-empty even without shape points.
    LinkRect = TRect::At(AEnd->x_cent, AEnd->y_cent);
    LinkRect.Include(BEnd->x_cent, BEnd->y_cent);
    for (const TShapePoint* sp : ShapePoints)
        LinkRect.Include(sp->x_cent, sp->y_cent);
}

void TLinkValues::RecomputeRectangle(THashTable& table) {
    RecomputeRectangleOnly();
    if (THashEntry* cell = table.Address(AEnd->x_cent, AEnd->y_cent))
        cell->updatelinkrectangle();
}

std::vector<TPoint> TLinkValues::Polyline() const {
    std::vector<TPoint> points;
    points.reserve(ShapePoints.size() + 2);
    points.push_back(AEnd->Position());
    for (const TShapePoint* sp : ShapePoints)
        points.push_back(sp->Position());
    points.push_back(BEnd->Position());
    return points;
}

namespace {
double SegmentLength(const TPoint& a, const TPoint& b) {
    return std::hypot(static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y);
}
} // namespace

double TLinkValues::PathLength(const TShapePoint* item, double NetworkScale) const {
    double length = 0;
    TPoint previous = AEnd->Position();
    bool reached = false;
    for (const TShapePoint* sp : ShapePoints) {
        length += SegmentLength(previous, sp->Position());
        previous = sp->Position();
        if (sp == item) {
            reached = true;
            break;
        }
    }
    // With item null or not on this link, the segment to B is added and the whole length results.
    // For example, A (0,0), S (3,4), B (3,10) gives 5 up to S and 11 in all, before dividing by
    // NetworkScale.
    if (!reached)
        length += SegmentLength(previous, BEnd->Position());
    return length / NetworkScale;
}

TPoint TLinkValues::MidPoint() const {
    // Measured in plane units: the scale divides both sides of the comparison alike.
    const std::vector<TPoint> points = Polyline();
    auto midpoint = [](const TPoint& a, const TPoint& b) {
        return TPoint{static_cast<std::int32_t>(std::nearbyint((static_cast<double>(a.x) + b.x) / 2)),
                      static_cast<std::int32_t>(std::nearbyint((static_cast<double>(a.y) + b.y) / 2))};
    };
    if (ShapePoints.empty())
        return midpoint(points.front(), points.back());
    double total = 0;
    for (std::size_t i = 1; i < points.size(); ++i)
        total += SegmentLength(points[i - 1], points[i]);
    const double half = total / 2;
    double sum = 0;
    // Returns the midpoint of the segment that crosses half the length, not the exact halfway
    // point. For A (0,0), S (3,4), B (3,10), half is 5.5 and the first sum of 5 falls short, so
    // (3,7) results.
    for (std::size_t i = 1; i < points.size(); ++i) {
        sum += SegmentLength(points[i - 1], points[i]);
        if (sum >= half)
            return midpoint(points[i - 1], points[i]);
    }
    // Rounding left the running sum short of half: the last segment holds the middle.
    return midpoint(points[points.size() - 2], points.back());
}

} // namespace zan
