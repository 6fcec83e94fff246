/*
 * Records undoable steps of edits to a network and plays them back. A caller opens a step with
 * Begin, reports each element before it changes through the Touch calls, reports new and removed
 * elements through Made and Bury, and reports hash-cell changes through CellChanging. End then
 * takes after-images, drops whatever did not change, and keeps the step if anything is left.
 * Depending on its scope, a step also holds point places, the hash table's point order, the
 * stacks, the schemas, counters and window settings. Undo and Redo move position_ through steps_
 * and call Apply to write one side of a step back, while a byte budget trims old steps and Release
 * destroys elements that no remaining step can restore.
 */
#include "model/History.h"
#include "model/HistoryStep.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <unordered_set>
#include <utility>

#include "model/Network.h"
#include "model/WindowSettings.h"

namespace zan {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Returned by reference when there is no step at an index, so it must outlive every caller; a
// static empty string does.
const std::string kNoName;

// ---- copying and comparing element states ----
// Marks that last only for one command (Flag, WorkIndex, the node's own Flag and the shortest-path
// mark) and the highlight of the polygon being edited are neither restored nor compared: they
// describe no edit.

template <class T> void CopySlim(TSlimList<T>& to, const TSlimList<T>& from) {
    // Clearing first leaves the target holding exactly the source's items, in the source's order.
    to.Clear();
    for (T item : from)
        to.Add(item);
}

// The counts are checked first because three-iterator std::equal reads as many items of b as a
// holds.
template <class T> bool SameSlim(const TSlimList<T>& a, const TSlimList<T>& b) {
    return a.Count() == b.Count() && std::equal(a.begin(), a.end(), b.begin());
}

// Same rule as SameSlim: equal length first, then equal items in order.
template <class T> bool SameCompact(const TCompactVector<T>& a, const TCompactVector<T>& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

// Assigns only when the contents differ, so an unchanged vector keeps its present storage.
template <class T> void CopyCompact(TCompactVector<T>& to, const TCompactVector<T>& from) {
    if (!SameCompact(to, from))
        to = from;
}

// As with CopyCompact, an equal text is left untouched rather than reassigned.
void CopyText(TText& to, const TText& from) {
    if (!(to == from))
        to = from;
}

// ValueSize counts bytes, 8 per value, and a negative size counts as none: fromSize 24 gives n =
// 3. With no source array the target is dropped. With a target of the same size the values are
// overwritten where they are. Otherwise the target is replaced with room for n values before
// copying. In every case the size is taken from the source.
void CopyValues(TValueArray& to, std::int16_t& toSize, const TValueArray& from, std::int16_t fromSize) {
    const auto n = static_cast<std::size_t>(std::max<std::int16_t>(fromSize, 0) / 8);
    if (!from) {
        to.reset();
    } else if (to && toSize == fromSize) {
        std::copy_n(from.get(), n, to.get()); // in place: arena storage stays where it is
    } else {
        to.Replace(n, 0);
        std::copy_n(from.get(), n, to.get());
    }
    toSize = fromSize;
}

// Two sizes of 0 or less count as equal even if only one side holds an empty array.
bool SameValues(const TValueArray& a, std::int16_t aSize, const TValueArray& b, std::int16_t bSize) {
    if (aSize != bSize)
        return false;
    if (aSize <= 0)
        return true; // no values, whether or not an empty array is there
    // Compares raw bytes, not doubles: a NaN equals a NaN with the same bits, while 0.0 and -0.0
    // differ. That keeps an unchanged NaN from looking like an edit.
    return static_cast<bool>(a) == static_cast<bool>(b) &&
           std::memcmp(a.get(), b.get(), static_cast<std::size_t>(aSize)) == 0;
}

} // namespace

// Copies the state common to nodes and shape points: planar and geographic position, hash key,
// type, drawn flag and the polygons that contain the point.
static void CopyPointState(TNetworkPoint& to, const TNetworkPoint& from) {
    to.x_cent = from.x_cent;
    to.y_cent = from.y_cent;
    to.long_ = from.long_;
    to.lat = from.lat;
    to.elev = from.elev;
    to.MyKey = from.MyKey;
    to.NType = from.NType;
    to.IsDrawnN = from.IsDrawnN;
    CopySlim(to.YourPolygonList, from.YourPolygonList);
}

// Compares the same fields that CopyPointState copies; the two must stay in step.
static bool SamePointState(const TNetworkPoint& a, const TNetworkPoint& b) {
    return a.x_cent == b.x_cent && a.y_cent == b.y_cent && a.long_ == b.long_ && a.lat == b.lat &&
           a.elev == b.elev && a.MyKey == b.MyKey && a.NType == b.NType && a.IsDrawnN == b.IsDrawnN &&
           SameSlim(a.YourPolygonList, b.YourPolygonList);
}

// Copies everything an undo must bring back for a node. LinkList is copied as pointers, so an
// image refers to the same half-links as the live node. Any field added here must also be added to
// SameElementState for TNode. Otherwise End would drop a change as unchanged, or Replay would
// refuse a step whose state in fact matches.
void CopyElementState(TNode& to, const TNode& from) {
    CopyPointState(to, from);
    CopyValues(to.NValue, to.ValueSize, from.NValue, from.ValueSize);
    to.Font = from.Font;
    to.Place = from.Place;
    to.Layer = from.Layer;
    to.PolygonStyle = from.PolygonStyle;
    to.BitmapOverride = from.BitmapOverride;
    to.HasALabel = from.HasALabel;
    to.Suppress = from.Suppress;
    to.IsFeature = from.IsFeature;
    to.selectlabel = from.selectlabel;
    to.XOffset = from.XOffset;
    to.YOffset = from.YOffset;
    to.snumb = from.snumb;
    to.PolyId = from.PolyId;
    to.PolygonRectangle = from.PolygonRectangle;
    CopyCompact<TLink*>(to.LinkList, from.LinkList);
    CopySlim(to.MyPolygonList, from.MyPolygonList);
    CopyText(to.alabel, from.alabel);
    CopyText(to.notes, from.notes);
    CopyText(to.CENID, from.CENID);
    CopyCompact(to.AttString, from.AttString);
}

// Mirrors CopyElementState for TNode field by field; the values go through SameValues, so they are
// compared by bytes.
bool SameElementState(const TNode& a, const TNode& b) {
    return SamePointState(a, b) && SameValues(a.NValue, a.ValueSize, b.NValue, b.ValueSize) &&
           a.Font == b.Font && a.Place == b.Place && a.Layer == b.Layer && a.PolygonStyle == b.PolygonStyle &&
           a.BitmapOverride == b.BitmapOverride && a.HasALabel == b.HasALabel && a.Suppress == b.Suppress &&
           a.IsFeature == b.IsFeature && a.selectlabel == b.selectlabel && a.XOffset == b.XOffset &&
           a.YOffset == b.YOffset && a.snumb == b.snumb && a.PolyId == b.PolyId &&
           a.PolygonRectangle == b.PolygonRectangle && SameCompact<TLink*>(a.LinkList, b.LinkList) &&
           SameSlim(a.MyPolygonList, b.MyPolygonList) && a.alabel == b.alabel && a.notes == b.notes &&
           a.CENID == b.CENID && SameCompact(a.AttString, b.AttString);
}

// A shape point's state is its point state plus the link it belongs to.
void CopyElementState(TShapePoint& to, const TShapePoint& from) {
    CopyPointState(to, from);
    to.MyLink = from.MyLink;
}

// Mirrors CopyElementState for TShapePoint.
bool SameElementState(const TShapePoint& a, const TShapePoint& b) {
    return SamePointState(a, b) && a.MyLink == b.MyLink;
}

// Copies a link's values, display flags, texts, shape point list, end points and rectangle. Both
// halves are copied whole.
void CopyElementState(TLinkValues& to, const TLinkValues& from) {
    CopyValues(to.LValue, to.ValueSize, from.LValue, from.ValueSize);
    to.LType = from.LType;
    to.Font = from.Font;
    to.Place = from.Place;
    to.BitmapOverride = from.BitmapOverride;
    to.IsDrawnL = from.IsDrawnL;
    to.IsFeature = from.IsFeature;
    to.Mark = from.Mark;
    to.Suppress = from.Suppress;
    to.IsNodeDelete = from.IsNodeDelete;
    to.HasALabel = from.HasALabel;
    to.Retired = from.Retired;
    to.selectlabel = from.selectlabel;
    to.XOffset = from.XOffset;
    to.YOffset = from.YOffset;
    to.serial = from.serial;
    CopyText(to.alabel, from.alabel);
    CopyText(to.notes, from.notes);
    CopyCompact(to.ShapePoints, from.ShapePoints);
    to.AEnd = from.AEnd;
    to.BEnd = from.BEnd;
    to.LinkRect = from.LinkRect;
    CopyCompact(to.AttString, from.AttString);
    to.Half = from.Half;
}

// Only the link data and the opposite end node of a half take part in the comparison.
static bool SameHalf(const TLink& a, const TLink& b) {
    return a.LinkData == b.LinkData && a.OppEndNode == b.OppEndNode;
}

// Mirrors CopyElementState for TLinkValues, except that each half is compared by SameHalf only.
bool SameElementState(const TLinkValues& a, const TLinkValues& b) {
    return SameValues(a.LValue, a.ValueSize, b.LValue, b.ValueSize) && a.LType == b.LType &&
           a.Font == b.Font && a.Place == b.Place && a.BitmapOverride == b.BitmapOverride &&
           a.IsDrawnL == b.IsDrawnL && a.IsFeature == b.IsFeature && a.Mark == b.Mark &&
           a.Suppress == b.Suppress && a.IsNodeDelete == b.IsNodeDelete && a.HasALabel == b.HasALabel &&
           a.Retired == b.Retired && a.selectlabel == b.selectlabel && a.XOffset == b.XOffset &&
           a.YOffset == b.YOffset && a.serial == b.serial && a.alabel == b.alabel && a.notes == b.notes &&
           SameCompact(a.ShapePoints, b.ShapePoints) && a.AEnd == b.AEnd && a.BEnd == b.BEnd &&
           a.LinkRect == b.LinkRect && SameCompact(a.AttString, b.AttString) &&
           SameHalf(a.Half[0], b.Half[0]) && SameHalf(a.Half[1], b.Half[1]);
}

namespace {

// Builds a detached node holding a copy of n's recorded state, used as a before or after image in
// a step.
std::unique_ptr<TNode> ImageOf(const TNode& n) {
    auto image = std::make_unique<TNode>(0, 0, 0, 0);
    CopyElementState(*image, n);
    return image;
}
// Same for a shape point; the image is not placed in any hash cell.
std::unique_ptr<TShapePoint> ImageOf(const TShapePoint& sp) {
    auto image = std::make_unique<TShapePoint>(0, 0, 0, 0);
    CopyElementState(*image, sp);
    return image;
}
// Same for a link's values.
std::unique_ptr<TLinkValues> ImageOf(const TLinkValues& l) {
    auto image = std::make_unique<TLinkValues>();
    CopyElementState(*image, l);
    return image;
}

// Byte estimate for a text: 8 or more characters count their length plus 1, shorter ones count 0.
// For example, 10 characters give 11 and 5 characters give 0.
std::size_t TextBytes(const TText& t) {
    return t.view().size() > 7 ? t.view().size() + 1 : 0;
}
// Each string costs its TText slot plus what TextBytes counts for it.
std::size_t StringsBytes(const TStringList& strings) {
    std::size_t n = strings.size() * sizeof(TText);
    for (const TText& t : strings)
        n += TextBytes(t);
    return n;
}
// Estimated size of a node image: the object, 8 bytes per value, per link pointer and per polygon
// entry, plus its texts and strings. A null image, such as the before-image of a made element,
// costs 0.
std::size_t ImageBytes(const TNode* n) {
    if (n == nullptr)
        return 0;
    return sizeof(TNode) + static_cast<std::size_t>(n->ValueCount()) * 8 + n->LinkList.size() * 8 +
           static_cast<std::size_t>(n->MyPolygonList.Count() + n->YourPolygonList.Count()) * 8 +
           TextBytes(n->alabel) + TextBytes(n->notes) + TextBytes(n->CENID) + StringsBytes(n->AttString);
}
// A shape point image costs its object plus 8 bytes per containing polygon.
std::size_t ImageBytes(const TShapePoint* sp) {
    return sp == nullptr ? 0
                         : sizeof(TShapePoint) + static_cast<std::size_t>(sp->YourPolygonList.Count()) * 8;
}
// A link image costs its object, 8 bytes per value and per shape point, plus its texts and
// strings.
std::size_t ImageBytes(const TLinkValues* l) {
    if (l == nullptr)
        return 0;
    return sizeof(TLinkValues) + static_cast<std::size_t>(l->ValueCount()) * 8 + l->ShapePoints.size() * 8 +
           TextBytes(l->alabel) + TextBytes(l->notes) + StringsBytes(l->AttString);
}

// ---- schemas ----

// A missing worksheet or attribute definition reads as an empty one: dialogs make them on the way.
bool SameWorkSheet(const TWorkSheet* a, const TWorkSheet* b) {
    // The static empty worksheet stands in for a missing one on either side, so null and empty
    // compare equal.
    static const TWorkSheet empty;
    a = a != nullptr ? a : &empty;
    b = b != nullptr ? b : &empty;
    // The loop runs over a's entries. param and varab are compared by bits, so a NaN stored on
    // both sides counts as the same.
    for (std::size_t i = 0; i < a->WorkDef.size(); ++i) {
        const TWorkDef& x = a->WorkDef[i];
        const TWorkDef& y = b->WorkDef[i];
        if (std::memcmp(&x.param, &y.param, sizeof(double)) != 0 ||
            std::memcmp(&x.varab, &y.varab, sizeof(double)) != 0 || x.wname != y.wname ||
            x.subset != y.subset || x.hint != y.hint || x.top != y.top || x.IsAEnd != y.IsAEnd)
            return false;
    }
    return true;
}

// Same null-as-empty rule as SameWorkSheet, for attribute definitions.
bool SameAttrib(const TAttrib* a, const TAttrib* b) {
    static const TAttrib empty;
    a = a != nullptr ? a : &empty;
    b = b != nullptr ? b : &empty;
    // trange and brange are compared by bits; the worksheet goes through SameWorkSheet, so a
    // missing one equals an empty one.
    return a->wcount == b->wcount && a->wftype == b->wftype &&
           SameWorkSheet(a->WorkSheet.get(), b->WorkSheet.get()) &&
           std::memcmp(&a->trange, &b->trange, sizeof(double)) == 0 &&
           std::memcmp(&a->brange, &b->brange, sizeof(double)) == 0 && a->trangestr == b->trangestr &&
           a->brangestr == b->brangestr && a->atname == b->atname && a->funct == b->funct &&
           a->aformat == b->aformat && a->rangeset == b->rangeset && a->stringloc == b->stringloc &&
           a->Alias == b->Alias && a->AliasUp == b->AliasUp;
}

} // namespace

// Walks each entity type of a, comparing its scalar fields and then each attribute through
// SameAttrib, where a null attribute equals an empty one.
bool SameEntityClass(const TEntityClass& a, const TEntityClass& b) {
    for (std::size_t t = 0; t < a.Classs.size(); ++t) {
        const TEntityType& x = a.Classs[t];
        const TEntityType& y = b.Classs[t];
        if (x.shape != y.shape || x.ecolor != y.ecolor || x.atcount != y.atcount || x.ename != y.ename ||
            x.andor != y.andor || x.checkrange != y.checkrange || x.hasarrow != y.hasarrow ||
            x.pielist != y.pielist || x.numstrings != y.numstrings || x.Alias != y.Alias)
            return false;
        for (std::size_t i = 0; i < x.Attrib.size(); ++i) {
            if (!SameAttrib(x.Attrib[i].get(), y.Attrib[i].get()))
                return false;
        }
    }
    return true;
}

// Stacks are equal when the deletions, the reinitialization records and the transforms all compare
// equal.
bool SameStacks(const TStacks& a, const TStacks& b) {
    return a.deletions == b.deletions && a.reinitializations.Records() == b.reinitializations.Records() &&
           a.transforms == b.transforms;
}

namespace {

// Templates compare by what new elements take from them: values and texts that one template has
// and the other lacks count as 0 and empty (dialogs fit a template's arrays to its type).
template <class T>
bool SameTemplate(const T& a, const T& b, const TValueArray& va, std::int16_t na, const TValueArray& vb,
                  std::int16_t nb) {
    // n is the larger value count. A value one template lacks reads as 0.0: with na = 16 and nb =
    // 24, n is 3, and at i = 2 x is 0.0 while y is vb[2]. They match only if vb[2] has the bits of
    // +0.0.
    const std::int32_t n = std::max(na, nb) / 8;
    for (std::int32_t i = 0; i < n; ++i) {
        const double x = i < na / 8 && va ? va[static_cast<std::size_t>(i)] : 0.0;
        const double y = i < nb / 8 && vb ? vb[static_cast<std::size_t>(i)] : 0.0;
        if (std::memcmp(&x, &y, sizeof(double)) != 0)
            return false;
    }
    // Strings follow the same rule: past the end of one list a string reads as empty.
    const std::uint32_t m = std::max(a.AttString.size(), b.AttString.size());
    for (std::uint32_t i = 0; i < m; ++i) {
        const std::string_view x = i < a.AttString.size() ? a.AttString[i].view() : std::string_view();
        const std::string_view y = i < b.AttString.size() ? b.AttString[i].view() : std::string_view();
        if (x != y)
            return false;
    }
    return true;
}

// Copies both templates into scratch nodes and strips their values and strings. SameElementState
// then judges every other field, and SameTemplate judges values and strings with the padding rule.
bool SameTemplateNode(const TNode& a, const TNode& b) {
    TNode x(0, 0, 0, 0);
    TNode y(0, 0, 0, 0);
    CopyElementState(x, a);
    CopyElementState(y, b);
    x.NValue.reset();
    y.NValue.reset();
    x.ValueSize = y.ValueSize = 0;
    x.AttString.clear();
    y.AttString.clear();
    return SameElementState(x, y) && SameTemplate(a, b, a.NValue, a.ValueSize, b.NValue, b.ValueSize);
}

// The link counterpart of SameTemplateNode.
bool SameTemplateLink(const TLinkValues& a, const TLinkValues& b) {
    TLinkValues x;
    TLinkValues y;
    CopyElementState(x, a);
    CopyElementState(y, b);
    x.LValue.reset();
    y.LValue.reset();
    x.ValueSize = y.ValueSize = 0;
    x.AttString.clear();
    y.AttString.clear();
    return SameElementState(x, y) && SameTemplate(a, b, a.LValue, a.ValueSize, b.LValue, b.ValueSize);
}

} // namespace

// systemValues are compared as raw bytes over the whole object. Both template images are
// dereferenced; SchemasOf always fills them.
bool SameSchemas(const TSchemas& a, const TSchemas& b) {
    return SameEntityClass(a.nodeDef, b.nodeDef) && SameEntityClass(a.linkDef, b.linkDef) &&
           SameEntityClass(a.systemDef, b.systemDef) &&
           std::memcmp(a.systemValues.data(), b.systemValues.data(), sizeof(a.systemValues)) == 0 &&
           a.systemStrings.size() == b.systemStrings.size() &&
           std::equal(a.systemStrings.begin(), a.systemStrings.end(), b.systemStrings.begin()) &&
           SameTemplateNode(*a.initialNode, *b.initialNode) &&
           SameTemplateLink(*a.initialLink, *b.initialLink);
}

namespace {

// The cell sizes are captured here, but SetCounters does not write them back. Apply sets them only
// when it rebuilds the point order.
TCounters CountersOf(const TNetwork& net) {
    return TCounters{net.NumberOfNodes,     net.NumberOfLinks,   net.TransformTotals,  net.Hash.HasPolygons,
                     net.Hash.GridEnlarged, net.Hash.GridShrunk, net.Hash.MyXCellSize, net.Hash.MyYCellSize};
}

// Restores counts and hash flags; the cell sizes are left to Apply.
void SetCounters(TNetwork& net, const TCounters& c) {
    net.NumberOfNodes = c.nodes;
    net.NumberOfLinks = c.links;
    net.TransformTotals = c.totals;
    net.Hash.HasPolygons = c.hasPolygons;
    net.Hash.GridEnlarged = c.gridEnlarged;
    net.Hash.GridShrunk = c.gridShrunk;
}

// Snapshot of the delete, reinitialize and transform stacks, compared and restored as a unit.
std::unique_ptr<TStacks> StacksOf(const TNetwork& net) {
    auto s = std::make_unique<TStacks>();
    s->deletions = net.DeleteStack;
    s->reinitializations = net.ReinitializeStack;
    s->transforms = net.TransformStack;
    return s;
}

// Snapshot of the definitions, system values and strings, and images of the templates that new
// nodes and links start from.
std::unique_ptr<TSchemas> SchemasOf(const TNetwork& net) {
    auto s = std::make_unique<TSchemas>();
    s->nodeDef = net.NodeDef;
    s->linkDef = net.LinkDef;
    s->systemDef = net.SystemDef;
    s->systemValues = net.SystemValues;
    s->systemStrings = net.SystemStrings;
    s->initialNode = ImageOf(net.InitialNode);
    s->initialLink = ImageOf(net.InitialLink);
    return s;
}

// Estimated bytes of a stacks image; null costs 0, which lets CaptureAfter count dropped images as
// free.
std::size_t StacksBytes(const TStacks* s) {
    if (s == nullptr)
        return 0;
    std::size_t n = sizeof(TStacks) + s->deletions.size() * sizeof(TDeletedItem) +
                    s->transforms.size() * sizeof(TTransformItem);
    for (const TReinitializeData& r : s->reinitializations.Records())
        n += sizeof(r) + r.NLValues.size() * 8 + TextBytes(r.alabel);
    return n;
}

// Estimated bytes of a schemas image: the object, both template images, and each attribute and
// worksheet present in the three classes.
std::size_t SchemasBytes(const TSchemas* s) {
    if (s == nullptr)
        return 0;
    std::size_t n = sizeof(TSchemas) + ImageBytes(s->initialNode.get()) + ImageBytes(s->initialLink.get());
    for (const TEntityClass* c : {&s->nodeDef, &s->linkDef, &s->systemDef})
        for (const TEntityType& t : c->Classs)
            for (const auto& a : t.Attrib)
                n += a ? sizeof(TAttrib) + (a->WorkSheet ? sizeof(TWorkSheet) : 0) : 0;
    return n;
}

// What an undo or redo leaves for the view: the settings that say where the window looks are the
// user's, not the network's.
void KeepView(TWindowSettings& restored, const TWindowSettings& current) {
    // Copies the view, the current picks, label extents and dialog options from the live settings
    // into an image. A compare or restore through this function therefore never changes them.
    // CaptureAfter uses it to ignore view-only changes, and Apply uses it to keep the window where
    // it is.
    restored.ZoomState = current.ZoomState;
    restored.XScroll = current.XScroll;
    restored.YScroll = current.YScroll;
    restored.CurPosX = current.CurPosX;
    restored.CurPosY = current.CurPosY;
    restored.Plotting = current.Plotting;
    restored.HorzPosition = current.HorzPosition;
    restored.VertPosition = current.VertPosition;
    restored.HorzRange = current.HorzRange;
    restored.VertRange = current.VertRange;
    restored.ClientWidth = current.ClientWidth;
    restored.ClientHeight = current.ClientHeight;
    restored.horzbarpos = current.horzbarpos;
    restored.vertbarpos = current.vertbarpos;
    restored.LastMouseX = current.LastMouseX;
    restored.LastMouseY = current.LastMouseY;
    restored.DarkCursor = current.DarkCursor;
    restored.NextClickIsInZoom = current.NextClickIsInZoom;
    restored.NextClickIsOutZoom = current.NextClickIsOutZoom;
    // The picks are the edit session's: after an undo the window drops them itself.
    restored.Dragged = current.Dragged;
    restored.LastNode = current.LastNode;
    restored.LastSp = current.LastSp;
    restored.currentpolygon = current.currentpolygon;
    restored.nodelabelxleft = current.nodelabelxleft;
    restored.nodelabelxright = current.nodelabelxright;
    restored.nodelabelytop = current.nodelabelytop;
    restored.nodelabelybot = current.nodelabelybot;
    restored.linklabelxleft = current.linklabelxleft;
    restored.linklabelxright = current.linklabelxright;
    restored.linklabelytop = current.linklabelytop;
    restored.linklabelybot = current.linklabelybot;
    restored.NodeWorstSize = current.NodeWorstSize;
    restored.LinkWorstSize = current.LinkWorstSize;
    restored.BigNodes = current.BigNodes;
    restored.BigLinks = current.BigLinks;
    // Options the window keeps for its dialogs but does not save with the network.
    restored.Reinitialize = current.Reinitialize;
    restored.Labels.HideOverlaps = current.Labels.HideOverlaps;
    restored.Update = current.Update;
    restored.ShapefileExportMethod = current.ShapefileExportMethod;
    restored.Elevation = current.Elevation;
    restored.ShapeImport = current.ShapeImport;
    restored.Coverage = current.Coverage;
    restored.FilterNodesNoLinks = current.FilterNodesNoLinks;
}

// A copy of a window's settings without its trip tables (loaded data, possibly large, that no
// edit changes).
std::unique_ptr<TWindowSettings> SettingsImage(TWindowSettings& window) {
    // The trip tables are swapped out so the copy does not duplicate them and swapped back
    // afterwards. This also happens when the copy throws, so the window never loses its tables.
    // The image holds none.
    std::vector<TDesireTable> tables;
    tables.swap(window.DesireTables);
    std::unique_ptr<TWindowSettings> image;
    try {
        image = std::make_unique<TWindowSettings>(window);
    } catch (...) {
        tables.swap(window.DesireTables);
        throw;
    }
    tables.swap(window.DesireTables);
    return image;
}

} // namespace

namespace {

// A point's place: planar position, hash key, geographic position and the side values the table
// keeps for it.
TPlace PlaceOf(const THashTable& table, const TNetworkPoint& p) {
    TPlace place;
    place.x = p.x_cent;
    place.y = p.y_cent;
    place.key = p.MyKey.whole;
    place.long_ = p.long_;
    place.lat = p.lat;
    place.elev = p.elev;
    place.side = table.SideValues(p);
    return place;
}

// Writes a place back and lets the table set the point's side values.
void SetPlace(THashTable& table, TNetworkPoint& p, const TPlace& place) {
    p.x_cent = place.x;
    p.y_cent = place.y;
    p.MyKey.whole = place.key;
    p.long_ = place.long_;
    p.lat = place.lat;
    p.elev = place.elev;
    table.SetSideValues(p, place.side);
}

} // namespace

// The history keeps a reference to the network, which must outlive it.
THistory::THistory(TNetwork& net) : net_(net) {}
THistory::~THistory() = default;

// Ignored while Apply is writing a step. A nested Begin only deepens the step and keeps the first
// name and window. It can widen the scope: whole over a narrower step, or positions over an
// elements step, captures the whole network from here on. An outer Begin starts a new step with
// counters and, if given, a window image. An elements step records nothing up front and relies on
// later Touch, Made and CellChanging calls.
void THistory::Begin(std::string name, TStepScope scope, TWindowSettings* window) {
    if (applying_)
        return;
    if (open_ != nullptr) {
        ++depth_;
        // A whole operation inside an open step: the rest of the step is taken whole from here.
        if (scope == TStepScope::whole && open_->scope != TStepScope::whole)
            CaptureWhole(*open_);
        else if (scope == TStepScope::positions && open_->scope == TStepScope::elements)
            CaptureWhole(*open_); // the points the elements step recorded moved in cells it does not know
        return;
    }
    depth_ = 1;
    open_ = std::make_unique<TStep>();
    open_->name = std::move(name);
    open_->window = window;
    if (window != nullptr)
        open_->windowBefore = SettingsImage(*window);
    open_->countersBefore = CountersOf(net_);
    if (scope == TStepScope::whole)
        CaptureWhole(*open_);
    else if (scope == TStepScope::positions)
        CapturePlaces(*open_);
}

// A positions step records every point's place and the table's point order, and saves the stacks.
// Cell lists are not kept, because the whole order is restored instead. The table's load is
// settled first so the walk sees its final cells.
void THistory::CapturePlaces(TStep& step) {
    step.scope = TStepScope::positions;
    TouchStacks();
    THashTable& table = net_.Hash;
    table.SettleLoad();
    step.orderBefore.clear();
    step.orderBefore.reserve(static_cast<std::size_t>(table.PointCount()));
    step.places.reserve(static_cast<std::size_t>(table.PointCount()));
    table.ForEachPoint([&](TNetworkPoint& p) {
        step.orderBefore.push_back(&p);
        if (observer_ != nullptr)
            observer_->Seeing(p);
        step.places.push_back(TPlacePair{&p, PlaceOf(table, p), {}});
    });
    step.cells.clear();
    step.cellIndex.clear();
}

// Every point and each link reached from a node is recorded. TouchPointOnly keeps the first image
// it took, so an element touched earlier in the step keeps its before-image from then.
void THistory::CaptureWhole(TStep& step) {
    // A positions step that becomes whole keeps the order and the places it found at its start;
    // the places are restored after the elements, so the elements' positions come from them.
    const bool ordered = step.scope == TStepScope::positions;
    // Stacks and schemas are always saved in a whole step; End drops them again if they are
    // unchanged.
    step.scope = TStepScope::whole;
    TouchStacks();
    TouchSchemas();
    net_.Hash.SettleLoad();
    if (!ordered) {
        step.orderBefore.clear();
        step.orderBefore.reserve(static_cast<std::size_t>(net_.Hash.PointCount()));
    }
    net_.Hash.ForEachPoint([&](TNetworkPoint& p) {
        if (!ordered)
            step.orderBefore.push_back(&p);
        TouchPointOnly(p);
        if (TNode* n = p.AsNode()) {
            for (TLink* half : n->LinkList)
                TouchLinkOnly(*half->LinkData);
        }
    });
    // Cells recorded before the step became whole describe changes already in the order.
    step.cells.clear();
    step.cellIndex.clear();
}

// index maps an element's address to its slot in nodes or shapes. A second touch in the same step
// returns early, so the before-image is always the state at the first touch. A point that is not a
// node is taken as a shape point.
void THistory::TouchPointOnly(TNetworkPoint& point) {
    TStep& step = *open_;
    const auto [it, fresh] = step.index.try_emplace(&point, 0);
    if (!fresh)
        return;
    if (observer_ != nullptr)
        observer_->Seeing(point);
    if (TNode* n = point.AsNode()) {
        it->second = step.nodes.size();
        TPair<TNode>& pair = step.nodes.emplace_back();
        pair.live = n;
        pair.before = ImageOf(*n);
        pair.sideBefore = net_.Hash.SideValues(point);
    } else {
        TShapePoint* sp = point.AsShapePoint();
        it->second = step.shapes.size();
        TPair<TShapePoint>& pair = step.shapes.emplace_back();
        pair.live = sp;
        pair.before = ImageOf(*sp);
        pair.sideBefore = net_.Hash.SideValues(point);
    }
}

// Links share the index with points, keyed by address; the slot is the position in links.
void THistory::TouchLinkOnly(TLinkValues& link) {
    TStep& step = *open_;
    const auto [it, fresh] = step.index.try_emplace(&link, step.links.size());
    if (!fresh)
        return;
    if (observer_ != nullptr)
        observer_->Seeing(link);
    TPair<TLinkValues>& pair = step.links.emplace_back();
    pair.live = &link;
    pair.before = ImageOf(link);
}

// A node is touched like any point, with all the elements around it.
void THistory::TouchNode(TNode& node) {
    TouchPoint(node);
}

// Nothing to do without an open step or in a whole step, which has already recorded everything.
// Besides the point itself, it records the polygons that contain it. For a shape point it also
// records its link. For a node it records its polygon vertices, each link with its far end and
// shape points.
void THistory::TouchPoint(TNetworkPoint& point) {
    if (open_ == nullptr || open_->scope == TStepScope::whole)
        return;
    TouchPointOnly(point);
    for (TNode* owner : point.YourPolygonList)
        TouchPointOnly(*owner);
    if (TShapePoint* sp = point.AsShapePoint()) {
        if (sp->MyLink != nullptr)
            TouchLinkOnly(*sp->MyLink);
        return;
    }
    TNode& n = *point.AsNode();
    for (TNetworkPoint* v : n.MyPolygonList)
        TouchPointOnly(*v);
    for (TLink* half : n.LinkList) {
        TLinkValues& link = *half->LinkData;
        TouchLinkOnly(link);
        TouchPointOnly(*half->OppEndNode);
        for (TShapePoint* sp : link.ShapePoints)
            TouchPointOnly(*sp);
    }
}

// Records just this point, with none of its neighbours.
void THistory::TouchOnly(TNetworkPoint& point) {
    if (open_ != nullptr && open_->scope != TStepScope::whole)
        TouchPointOnly(point);
}

// Records just this link's values.
void THistory::TouchOnly(TLinkValues& link) {
    if (open_ != nullptr && open_->scope != TStepScope::whole)
        TouchLinkOnly(link);
}

// Records the link, its shape points and whichever ends it has.
void THistory::TouchLink(TLinkValues& link) {
    if (open_ == nullptr || open_->scope == TStepScope::whole)
        return;
    TouchLinkOnly(link);
    for (TShapePoint* sp : link.ShapePoints)
        TouchPointOnly(*sp);
    if (link.AEnd != nullptr)
        TouchPointOnly(*link.AEnd);
    if (link.BEnd != nullptr)
        TouchPointOnly(*link.BEnd);
}

// Only the first call in a step takes the image, so the image is the state at that call.
void THistory::TouchStacks() {
    if (open_ != nullptr && open_->stacksBefore == nullptr)
        open_->stacksBefore = StacksOf(net_);
}

// Like TouchStacks: the first call in a step saves the schemas.
void THistory::TouchSchemas() {
    if (open_ != nullptr && open_->schemasBefore == nullptr)
        open_->schemasBefore = SchemasOf(net_);
}

// Only elements steps track cells; the other scopes restore the whole point order. The first
// change to each cell in a step saves its point list, keyed by the cell key. Later changes to the
// same cell add nothing.
void THistory::CellChanging(THashEntry& cell) {
    if (open_ == nullptr || open_->scope != TStepScope::elements)
        return;
    TStep& step = *open_;
    const auto [it, fresh] = step.cellIndex.try_emplace(cell.MyKey.whole, step.cells.size());
    if (!fresh)
        return;
    net_.Hash.SettleLoad();
    TCellPair& pair = step.cells.emplace_back();
    pair.key = cell.MyKey.whole;
    pair.before.assign(cell.NodeList.begin(), cell.NodeList.end());
}

// Records a new element with no before-image, so an undo leaves it untouched and Release can
// destroy it once no step can redo it. This also works in a whole step, whose capture predates the
// element. An element already recorded in this step keeps its entry.
void THistory::Made(TNetworkPoint& point) {
    if (open_ == nullptr)
        return;
    TStep& step = *open_;
    const auto [it, fresh] = step.index.try_emplace(&point, 0);
    if (!fresh)
        return;
    if (observer_ != nullptr)
        observer_->Made(point);
    if (TNode* n = point.AsNode()) {
        it->second = step.nodes.size();
        TPair<TNode>& pair = step.nodes.emplace_back();
        pair.live = n;
        pair.made = true;
    } else {
        it->second = step.shapes.size();
        TPair<TShapePoint>& pair = step.shapes.emplace_back();
        pair.live = point.AsShapePoint();
        pair.made = true;
    }
}

void THistory::Made(TLinkValues& link) {
    if (open_ == nullptr)
        return;
    TStep& step = *open_;
    const auto [it, fresh] = step.index.try_emplace(&link, step.links.size());
    if (!fresh)
        return;
    if (observer_ != nullptr)
        observer_->Made(link);
    TPair<TLinkValues>& pair = step.links.emplace_back();
    pair.live = &link;
    pair.made = true;
}

// Marks a recorded element as taken out, so End takes no after-image of it. A true return means
// the history now holds the element; Release destroys it when the step leaves the list done. A
// false return means no open step recorded it.
bool THistory::Bury(TNetworkPoint& point) {
    if (open_ == nullptr)
        return false;
    TStep& step = *open_;
    const auto it = step.index.find(&point);
    if (it == step.index.end())
        return false; // never recorded: nothing can bring it back
    if (point.AsNode() != nullptr) {
        step.nodes[it->second].buried = true;
    } else {
        step.shapes[it->second].buried = true;
    }
    return true;
}

// The link counterpart of Bury for points.
bool THistory::Bury(TLinkValues& link) {
    if (open_ == nullptr)
        return false;
    TStep& step = *open_;
    const auto it = step.index.find(&link);
    if (it == step.index.end())
        return false;
    step.links[it->second].buried = true;
    return true;
}

// bytes starts with the step itself and its name, and each kept part adds its estimate.
void THistory::CaptureAfter(TStep& step) {
    std::size_t bytes = sizeof(TStep) + step.name.size();
    // Buried elements get no after-image. An element whose before and after images match and whose
    // side values match is dropped. Made elements have no before-image and buried ones have no
    // after-image, so they are always kept.
    auto finish = [&](auto& pairs) {
        std::erase_if(pairs, [&](auto& pair) {
            if (!pair.buried)
                pair.after = ImageOf(*pair.live);
            if constexpr (!std::is_same_v<std::remove_reference_t<decltype(*pair.live)>, TLinkValues>) {
                if (!pair.buried)
                    pair.sideAfter = net_.Hash.SideValues(*pair.live);
            }
            if (pair.before != nullptr && pair.after != nullptr &&
                SameElementState(*pair.before, *pair.after) &&
                std::memcmp(pair.sideBefore.data(), pair.sideAfter.data(), sizeof(pair.sideBefore)) == 0)
                return true;
            bytes += ImageBytes(pair.before.get()) + ImageBytes(pair.after.get()) + sizeof(pair);
            return false;
        });
    };
    finish(step.nodes);
    finish(step.shapes);
    finish(step.links);
    // The load is settled before the cells are read, as when their before lists were taken.
    net_.Hash.SettleLoad();
    // A cell that no longer exists leaves its after list empty. A cell whose point list ends as it
    // began is dropped.
    std::erase_if(step.cells, [&](TCellPair& pair) {
        if (const THashEntry* cell = net_.Hash.CellWithKey(pair.key))
            pair.after.assign(cell->NodeList.begin(), cell->NodeList.end());
        if (pair.after == pair.before)
            return true;
        bytes += sizeof(pair) + (pair.before.size() + pair.after.size()) * sizeof(void*);
        return false;
    });
    if (!step.places.empty()) {
        // Places that did not move are dropped, and the vector is shrunk since many steps move
        // only a few points.
        std::erase_if(step.places, [&](TPlacePair& pair) {
            pair.after = PlaceOf(net_.Hash, *pair.point);
            return pair.after == pair.before;
        });
        step.places.shrink_to_fit();
        bytes += step.places.size() * sizeof(TPlacePair);
    }
    // If the point order and both cell sizes are unchanged, both orders are freed. Apply then does
    // no rebuild and only refreshes rectangles and distances.
    if (step.scope != TStepScope::elements) {
        step.orderAfter.clear();
        step.orderAfter.reserve(step.orderBefore.size());
        net_.Hash.ForEachPoint([&](TNetworkPoint& p) { step.orderAfter.push_back(&p); });
        if (step.orderAfter == step.orderBefore && step.countersBefore.xcell == net_.Hash.MyXCellSize &&
            step.countersBefore.ycell == net_.Hash.MyYCellSize) {
            std::vector<TNetworkPoint*>().swap(step.orderBefore);
            std::vector<TNetworkPoint*>().swap(step.orderAfter);
        }
        bytes += (step.orderBefore.size() + step.orderAfter.size()) * sizeof(void*);
    }
    // Counters are always kept; End compares them to decide whether anything changed.
    step.countersAfter = CountersOf(net_);
    // An unchanged stacks image is dropped in pairs, leaving stacksBefore null as the sign that
    // the step never changed them.
    if (step.stacksBefore != nullptr) {
        step.stacksAfter = StacksOf(net_);
        if (SameStacks(*step.stacksAfter, *step.stacksBefore)) {
            step.stacksBefore.reset();
            step.stacksAfter.reset();
        }
        bytes += StacksBytes(step.stacksBefore.get()) + StacksBytes(step.stacksAfter.get());
    }
    // Same treatment for the schemas.
    if (step.schemasBefore != nullptr) {
        step.schemasAfter = SchemasOf(net_);
        if (SameSchemas(*step.schemasAfter, *step.schemasBefore)) {
            step.schemasBefore.reset();
            step.schemasAfter.reset();
        }
        bytes += SchemasBytes(step.schemasBefore.get()) + SchemasBytes(step.schemasAfter.get());
    }
    if (step.window != nullptr) {
        step.windowAfter = SettingsImage(*step.window);
        // Only what the step did to the settings counts: the view stays where the user put it.
        TWindowSettings before = *step.windowBefore;
        KeepView(before, *step.windowAfter);
        if (before == *step.windowAfter) {
            step.windowBefore.reset();
            step.windowAfter.reset();
            step.window = nullptr;
        } else {
            bytes += 2 * sizeof(TWindowSettings);
        }
    }
    step.bytes = bytes;
    // The indexes serve only while the step is open; clearing them frees the memory a kept step
    // would otherwise carry.
    step.index.clear();
    step.cellIndex.clear();
}

// Only the outermost End closes the step: after Begin, Begin, the first End returns false and only
// the second one captures. The result is true only when a changed step was kept.
bool THistory::End() {
    if (open_ == nullptr || applying_)
        return false;
    if (depth_ > 1) {
        --depth_;
        return false;
    }
    depth_ = 0;
    std::unique_ptr<TStep> step = std::move(open_);
    CaptureAfter(*step);
    // A step counts as changed if any element, cell, order, stacks, schemas or window image
    // survived, or the counters moved.
    const bool changed = !step->nodes.empty() || !step->shapes.empty() || !step->links.empty() ||
                         !step->cells.empty() || !step->orderBefore.empty() ||
                         step->stacksBefore != nullptr || step->schemasBefore != nullptr ||
                         step->windowBefore != nullptr || !(step->countersBefore == step->countersAfter);
    if (!changed)
        return false;
    Keep(std::move(step));
    return true;
}

// A new step cuts off every redo step, releasing the elements they made. If the saved position was
// among those steps, it can no longer be reached and saved_ becomes -1.
void THistory::Keep(std::unique_ptr<TStep> step) {
    DropRedo();
    if (saved_ > static_cast<std::int64_t>(position_))
        saved_ = -1; // the saved state was undone and can no longer be reached
    bytes_ += step->bytes;
    steps_.push_back(std::move(step));
    position_ = steps_.size();
    if (observer_ != nullptr)
        observer_->Kept(*steps_.back());
    // Trims from the front while over budget, but never drops the step just kept.
    while (bytes_ > budget_ && steps_.size() > 1)
        DropOldest();
    SetModified();
}

// Tells the observer about each element a step is about to write. On a replay, elements the step
// made are reported as made.
void THistory::SeeAll(TStep& step, bool replay) {
    if (observer_ == nullptr)
        return;
    const auto see = [&](auto& pairs) {
        for (auto& pair : pairs) {
            if (replay && pair.made)
                observer_->Made(*pair.live);
            else
                observer_->Seeing(*pair.live);
        }
    };
    see(step.nodes);
    see(step.shapes);
    see(step.links);
}

// Applies a step recorded elsewhere on top of the current network. The network must match each
// before-image: elements, side values, places, cell contents, counters, and stacks and schemas if
// the step holds them. Made elements have no before-image and are not checked. On any mismatch,
// false is returned and the step is destroyed with its unique_ptr.
bool THistory::Replay(std::unique_ptr<TStep> step) {
    if (open_ != nullptr || applying_)
        return false;
    THashTable& table = net_.Hash;
    table.SettleLoad();
    const auto matches = [&](auto& pairs) {
        for (auto& pair : pairs) {
            if (pair.before == nullptr)
                continue;
            if (!SameElementState(*pair.live, *pair.before)) {
                return false;
            }
            if constexpr (!std::is_same_v<std::remove_reference_t<decltype(*pair.live)>, TLinkValues>) {
                const std::array<double, 2> side = table.SideValues(*pair.live);
                if (std::memcmp(side.data(), pair.sideBefore.data(), sizeof(side)) != 0) {
                    return false;
                }
            }
        }
        return true;
    };
    if (!matches(step->nodes) || !matches(step->shapes) || !matches(step->links)) {
        return false;
    }
    for (const TPlacePair& pair : step->places) {
        if (!(PlaceOf(table, *pair.point) == pair.before))
            return false;
    }
    for (const TCellPair& pair : step->cells) {
        const THashEntry* cell = table.CellWithKey(pair.key);
        const std::size_t count = cell != nullptr ? static_cast<std::size_t>(cell->NodeList.Count()) : 0;
        if (count != pair.before.size() ||
            (count > 0 && !std::equal(pair.before.begin(), pair.before.end(), cell->NodeList.begin()))) {
            return false;
        }
    }
    if (!(CountersOf(net_) == step->countersBefore)) {
        return false;
    }
    if (step->stacksBefore != nullptr && !SameStacks(*StacksOf(net_), *step->stacksBefore)) {
        return false;
    }
    if (step->schemasBefore != nullptr && !SameSchemas(*SchemasOf(net_), *step->schemasBefore))
        return false;
    // Once it matches, the step is applied forward and kept like a fresh edit, dropping redo
    // steps.
    SeeAll(*step, true);
    Apply(*step, false);
    Keep(std::move(step));
    return true;
}

// Destroys elements that the step leaves out of every reachable state. For a step that is done and
// dropped from the front, these are the elements it buried. For a step that is undone and dropped
// from the redo end, these are the elements it made.
void THistory::Release(TStep& step, bool undone) {
    // A step that is done and will never be undone: the elements it took out are gone for good.
    // A step that is undone and will never be redone: the elements it made are gone for good.
    THashTable& table = net_.Hash;
    for (auto& pair : step.links) {
        if ((!undone && pair.buried && !pair.made) || (undone && pair.made && !pair.buried))
            table.DestroyUnused(pair.live);
    }
    for (auto& pair : step.shapes) {
        if ((!undone && pair.buried && !pair.made) || (undone && pair.made && !pair.buried))
            table.DestroyUnused(pair.live);
    }
    for (auto& pair : step.nodes) {
        if ((!undone && pair.buried && !pair.made) || (undone && pair.made && !pair.buried))
            table.DestroyUnused(pair.live);
    }
    // Made and buried in one step: never seen by another step.
    if (!undone) {
        for (auto& pair : step.links)
            if (pair.made && pair.buried)
                table.DestroyUnused(pair.live);
        for (auto& pair : step.shapes)
            if (pair.made && pair.buried)
                table.DestroyUnused(pair.live);
        for (auto& pair : step.nodes)
            if (pair.made && pair.buried)
                table.DestroyUnused(pair.live);
    }
}

// The oldest step is released as done. position_ and saved_ shift down with the list, and a saved_
// that was 0 becomes -1, unreachable.
void THistory::DropOldest() {
    Release(*steps_.front(), false);
    bytes_ -= steps_.front()->bytes;
    steps_.erase(steps_.begin());
    --position_;
    --saved_;
}

// Redo steps are dropped from the back, each released as undone.
void THistory::DropRedo() {
    while (steps_.size() > position_) {
        Release(*steps_.back(), true);
        bytes_ -= steps_.back()->bytes;
        steps_.pop_back();
    }
}

// applying_ makes Begin and End ignore calls while the step is written. The order is counters,
// stacks, schemas, elements, then places. Places come after the elements so their positions win
// over the elements' images. The hash structure is rebuilt last, from the restored positions.
void THistory::Apply(TStep& step, bool before) {
    applying_ = true;
    THashTable& table = net_.Hash;
    table.SettleLoad();
    SetCounters(net_, before ? step.countersBefore : step.countersAfter);
    if (const TStacks* s = before ? step.stacksBefore.get() : step.stacksAfter.get()) {
        net_.DeleteStack = s->deletions;
        net_.ReinitializeStack = s->reinitializations;
        net_.TransformStack = s->transforms;
    }
    if (const TSchemas* s = before ? step.schemasBefore.get() : step.schemasAfter.get()) {
        net_.NodeDef = s->nodeDef;
        net_.LinkDef = s->linkDef;
        net_.SystemDef = s->systemDef;
        net_.SystemValues = s->systemValues;
        net_.SystemStrings = s->systemStrings;
        CopyElementState(net_.InitialNode, *s->initialNode);
        CopyElementState(net_.InitialLink, *s->initialLink);
    }
    // Writes the chosen image of each element, plus side values for points; a missing image (a
    // made element before, a buried one after) is skipped.
    auto restore = [&](auto& pairs) {
        for (auto& pair : pairs) {
            const auto& image = before ? pair.before : pair.after;
            if (image == nullptr)
                continue;
            CopyElementState(*pair.live, *image);
            if constexpr (!std::is_same_v<std::remove_reference_t<decltype(*pair.live)>, TLinkValues>)
                table.SetSideValues(*pair.live, before ? pair.sideBefore : pair.sideAfter);
        }
    };
    restore(step.nodes);
    restore(step.shapes);
    restore(step.links);

    const TCounters& counters = before ? step.countersBefore : step.countersAfter;
    const std::vector<TNetworkPoint*>& order = before ? step.orderBefore : step.orderAfter;
    for (const TPlacePair& pair : step.places)
        SetPlace(table, *pair.point, before ? pair.before : pair.after);
    // For positions and whole steps with a recorded order, the points are taken out and put back
    // in that order under the recorded cell sizes. Distances, rectangles and geographic bounds are
    // then recomputed; scratch settings are passed to fixrectangles.
    if (step.scope != TStepScope::elements) {
        TWindowSettings scratch;
        if (!order.empty()) {
            table.TakePoints();
            table.MyXCellSize = counters.xcell;
            table.MyYCellSize = counters.ycell;
            table.RestorePoints(order);
        }
        table.ResetDistances();
        table.fixrectangles(scratch);
        table.fixlonglat();
    } else {
        // For an elements step, only the recorded cells get their point lists back. Rectangles are
        // recomputed for each restored link and node, their polygon owners and links. Each cell
        // holding one of them is then refreshed once through the set.
        std::unordered_set<THashEntry*> cells;
        for (const TCellPair& pair : step.cells) {
            if (THashEntry* cell = table.SetCellPoints(pair.key, before ? pair.before : pair.after))
                cells.insert(cell);
        }
        auto cellOf = [&](const TNetworkPoint& p) {
            if (THashEntry* cell = table.Address(p.x_cent, p.y_cent))
                cells.insert(cell);
        };
        for (auto& pair : step.links) {
            if ((before ? pair.before : pair.after) == nullptr)
                continue;
            pair.live->RecomputeRectangleOnly();
            if (pair.live->AEnd != nullptr)
                cellOf(*pair.live->AEnd);
        }
        for (auto& pair : step.nodes) {
            if ((before ? pair.before : pair.after) == nullptr)
                continue;
            TNode& n = *pair.live;
            n.UpdateRectangleOnly();
            for (TNode* owner : n.YourPolygonList) {
                owner->UpdateRectangleOnly();
                cellOf(*owner);
            }
            for (TLink* half : n.LinkList) {
                half->LinkData->RecomputeRectangleOnly();
                cellOf(*half->LinkData->AEnd);
            }
            cellOf(n);
        }
        for (auto& pair : step.shapes) {
            if ((before ? pair.before : pair.after) == nullptr)
                continue;
            for (TNode* owner : pair.live->YourPolygonList) {
                owner->UpdateRectangleOnly();
                cellOf(*owner);
            }
            cellOf(*pair.live);
        }
        for (THashEntry* cell : cells) {
            cell->updatelinkrectangle();
            cell->updatenoderectangle();
            cell->ResetLongLat();
            for (const TNetworkPoint* p : cell->NodeList)
                cell->updatelonglat(*p);
        }
    }
    table.DestroyNameTables();
    // Counters are written again last, so the step's recorded values are what remains after the
    // rebuild.
    SetCounters(net_, counters);
    // Settings are written only to a window still attached; the current view is kept unless the
    // step itself changed it.
    if (step.window != nullptr && Attached(step.window)) {
        const auto& image = before ? step.windowBefore : step.windowAfter;
        if (image != nullptr) {
            TWindowSettings restored = *image;
            KeepView(restored, *step.window);
            // A step that moved the view itself (a transform) takes the view back with it.
            const TWindowSettings& b = *step.windowBefore;
            const TWindowSettings& a = *step.windowAfter;
            // If zoom or scroll differ between the two images, the step moved the view, so the
            // view fields come from the image being applied.
            if (b.ZoomState != a.ZoomState || b.XScroll != a.XScroll || b.YScroll != a.YScroll) {
                restored.ZoomState = image->ZoomState;
                restored.XScroll = image->XScroll;
                restored.YScroll = image->YScroll;
                restored.CurPosX = image->CurPosX;
                restored.CurPosY = image->CurPosY;
                restored.HorzPosition = image->HorzPosition;
                restored.VertPosition = image->VertPosition;
                restored.HorzRange = image->HorzRange;
                restored.VertRange = image->VertRange;
                restored.horzbarpos = image->horzbarpos;
                restored.vertbarpos = image->vertbarpos;
            }
            // The image holds no trip tables, so the window's own tables are moved into it before
            // it replaces the live settings.
            restored.DesireTables.swap(step.window->DesireTables);
            *step.window = std::move(restored);
        }
    }
    applying_ = false;
    // generation_ rises after every apply and clear.
    ++generation_;
}

// Refused while a step is open or at the start. position_ is lowered first, so steps_[position_]
// is the step being undone.
bool THistory::Undo() {
    if (open_ != nullptr || position_ == 0)
        return false;
    --position_;
    SeeAll(*steps_[position_], false);
    Apply(*steps_[position_], true);
    if (observer_ != nullptr)
        observer_->Moved(*steps_[position_], true);
    SetModified();
    return true;
}

// Redo applies the step at position_ forward, then moves past it.
bool THistory::Redo() {
    if (open_ != nullptr || position_ >= steps_.size())
        return false;
    SeeAll(*steps_[position_], false);
    Apply(*steps_[position_], false);
    if (observer_ != nullptr)
        observer_->Moved(*steps_[position_], false);
    ++position_;
    SetModified();
    return true;
}

// The target is clamped to the list's end. Each loop also stops when Undo or Redo refuses, for
// example while a step is open.
void THistory::JumpTo(std::size_t position) {
    position = std::min(position, steps_.size());
    while (position_ > position && Undo()) {
    }
    while (position_ < position && Redo()) {
    }
}

// True when the given step is the one Undo would apply.
bool THistory::UndoStepIs(const TStep* step) const {
    return position_ > 0 && steps_[position_ - 1].get() == step;
}

// True when the given step is the one Redo would apply.
bool THistory::RedoStepIs(const TStep* step) const {
    return position_ < steps_.size() && steps_[position_].get() == step;
}

// Without a step to undo, the shared empty name is returned.
const std::string& THistory::UndoName() const {
    return position_ > 0 ? steps_[position_ - 1]->name : kNoName;
}

const std::string& THistory::RedoName() const {
    return position_ < steps_.size() ? steps_[position_]->name : kNoName;
}

const std::string& THistory::Name(std::size_t i) const {
    return i < steps_.size() ? steps_[i]->name : kNoName;
}

std::size_t THistory::StepBytes(std::size_t i) const {
    return i < steps_.size() ? steps_[i]->bytes : 0;
}

// The current position becomes the saved state; SetModified compares against it.
void THistory::MarkSaved() {
    saved_ = static_cast<std::int64_t>(position_);
}

// Empties the history and marks the saved state unreachable, then tells the observer.
void THistory::Forget() {
    Clear();
    saved_ = -1;
    if (observer_ != nullptr)
        observer_->Forgotten();
}

// Redo steps are released as undone, and every other step as done. saved_ then becomes 0 if the
// network is now unmodified, or -1 otherwise.
void THistory::Clear() {
    DropRedo();
    while (!steps_.empty())
        DropOldest();
    position_ = 0;
    bytes_ = 0;
    saved_ = net_.Modified ? -1 : 0;
    ++generation_;
}

// Trims only steps behind the current position, so redo steps survive even when over budget.
void THistory::SetBudget(std::size_t bytes) {
    budget_ = bytes;
    while (bytes_ > budget_ && !steps_.empty() && position_ > 0)
        DropOldest();
}

// A window is listed once however often it is attached.
void THistory::AttachWindow(TWindowSettings& window) {
    if (!Attached(&window))
        windows_.push_back(&window);
}

// Clears the window from the open step and every kept step, so Apply never writes to it.
void THistory::DetachWindow(TWindowSettings& window) {
    std::erase(windows_, &window);
    if (open_ != nullptr && open_->window == &window)
        open_->window = nullptr;
    for (auto& step : steps_) {
        if (step->window == &window)
            step->window = nullptr;
    }
}

bool THistory::Attached(const TWindowSettings* window) const {
    return std::find(windows_.begin(), windows_.end(), window) != windows_.end();
}

// The network counts as modified whenever the history is not at the saved position.
void THistory::SetModified() {
    net_.Modified = !AtSaved();
}

} // namespace zan
