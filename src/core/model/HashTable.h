// THashTable: the container of one network. It owns every node and shape point, grouped into square
// cells of the plane, and finds elements by position, name and serial.
#pragma once

#include <array>
#include <cmath>
#include <limits>
#include <thread>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/Collect.h"
#include "model/ElementStore.h"
#include "model/NetworkElements.h"

namespace zan {

class TNetwork;
class TEntityClass;
struct TWindowSettings;

inline constexpr std::int32_t kDefaultCellSize = 1600;
inline constexpr std::int32_t kMinCellSize = 16;    // below this, cell numbers of the plane leave 16 bits
inline constexpr std::int32_t kMaxCellSize = 32767; // offsets inside a cell stay within 16 bits
inline constexpr std::int32_t kCellLimit = 163840;  // most cells in a table, most points in a cell

struct PointKeyTraits {
    using Key = std::int32_t;
    static Key KeyOf(TNetworkPoint* const& p) { return p->MyKey.whole; }
    static int Compare(Key a, Key b) { return a < b ? -1 : (a > b ? 1 : 0); }
};

// A cell's points, sorted by their offset key; several points may share a position.
class TNodeList : public TMySortedList<TNetworkPoint*, PointKeyTraits, NoDispose> {
public:
    TNodeList() : TMySortedList(4, 4, true) {}
};

// One cell of the table.
class THashEntry {
public:
    THashEntry(std::int32_t cx, std::int32_t cy, THashTable& AHash);
    ~THashEntry(); // the points belong to the table, which destroys them
    THashEntry(const THashEntry&) = delete;
    THashEntry& operator=(const THashEntry&) = delete;

    std::int32_t x1, y1, x2, y2; // the cell's extent
    std::int32_t xdist = 0, ydist = 0;
    std::int32_t latmin = 900000001, latmax = -900000001;
    std::int32_t longmin = 1800000001, longmax = -1800000001;
    THashTable* MyHash;
    // Whether the last repaint (THashTable::Touch) draws the cell's nodes and its links.
    bool NodeTouch = false;
    bool LinkTouch = false;
    bool HasLabels = false;
    bool HasPolygons = false;
    MyKeyRecord MyKey;
    TNodeList NodeList;
    TRect compositerectangle;
    TRect linkcomprectangle;

    // The first point exactly at (x, y), compared by position, or null.
    TNetworkPoint* PointAt(std::int32_t x, std::int32_t y) const;
    // Index of the first point whose key is that of (x, y).
    std::int32_t FirstIndexAt(std::int32_t x, std::int32_t y) const;
    // Whether the cell's extent contains (x, y).
    bool Holds(std::int64_t x, std::int64_t y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }

    void updatenoderectangle();
    void updatelinkrectangle();
    void updatelonglat(const TNetworkPoint& n);
    void ResetLongLat();
    // To be called when compositerectangle or linkcomprectangle grew: the table keeps a list of the
    // cells whose rectangles reach further than a cell beyond their extent, for Touch.
    void NoteReach();

private:
    friend class THashTable;
    // Whether the table keeps the cell among those reaching far (it stays there once there).
    bool reachesFar_ = false;
    // While the table loads (THashTable::BeginLoad), the last waiting_ points of NodeList wait there
    // out of key order, all to go in front of the points with their key (waitInFront_) or all behind
    // them. Lookups by position see only the points before them.
    std::int32_t Ordered() const { return NodeList.Count() - waiting_; }
    std::int32_t waiting_ = 0;
    bool waitInFront_ = false;
};

struct CellKeyTraits {
    using Key = std::int32_t;
    static Key KeyOf(THashEntry* const& c) { return c->MyKey.whole; }
    static int Compare(Key a, Key b) { return a < b ? -1 : (a > b ? 1 : 0); }
};

// Decides whether an element is in the current search (the range filter). The default lets every
// element pass, which is the filter of a window whose search is off.
class TElementFilter {
public:
    virtual ~TElementFilter() = default;
    virtual bool PassesNode(const TNode&) const { return true; }
    virtual bool PassesLink(const TLinkValues&) const { return true; }
};

using elevenintegers = std::array<std::int32_t, 11>;

// A name pattern: "?" matches any one character (or nothing at the end), a final "*" any ending.
class TNamePattern {
public:
    static constexpr std::size_t kCapacity = 255;
    explicit TNamePattern(std::string_view pattern);
    bool Matches(std::string_view name) const;
    const std::string& Text() const { return pattern_; }

private:
    std::string pattern_;
};

std::int32_t totalascii(std::string_view aname);

// A position on the plane as reals.
struct TRealPoint {
    double x = 0;
    double y = 0;
    friend bool operator==(const TRealPoint&, const TRealPoint&) = default;
};

// The integer plane coordinate of a real one: held within -512000..512000, then rounded to the
// nearest integer with halves to even. A NaN gives 0.
std::int32_t PlaneCoordinate(double v);

class THashTable : public TMySortedList<THashEntry*, CellKeyTraits> {
    friend class THashEntry;

public:
    explicit THashTable(TNetwork& owner, std::int32_t XCell = kDefaultCellSize,
                        std::int32_t YCell = kDefaultCellSize);
    ~THashTable();
    THashTable(const THashTable&) = delete;
    THashTable& operator=(const THashTable&) = delete;

    bool HasPolygons = false;
    std::int32_t MyXCellSize;
    std::int32_t MyYCellSize;
    // Since the last network file was read, the grid was enlarged (cells doubled) or shrunk (halved).
    bool GridEnlarged = false;
    bool GridShrunk = false;

    TNetwork& Network() const { return *network_; }

    // ---- addressing ----
    // Cell numbers of a position (floor division); false when they do not fit the 16-bit key.
    bool CellNumbers(std::int64_t x, std::int64_t y, std::int32_t& cx, std::int32_t& cy) const;
    MyKeyRecord key(std::int64_t x, std::int64_t y) const;
    THashEntry* Address(std::int64_t x, std::int64_t y) const;

    // ---- insertion ----
    // A new node at (x, y), completed from the network's template node; null when the position is
    // off the grid or the cell limits are reached. hashaddress receives the cell.
    // With keepOrder, a node lands behind the points at the same position instead of in front of them
    // (reading a file keeps the order of coincident nodes).
    TNode* InsertNode(std::int32_t x, std::int32_t y, std::int32_t NumAttributes, bool NeedsInitialize,
                      THashEntry*& hashaddress, bool keepOrder = false);
    // A new shape point at position ShapePosition (0-based) of the link; null when (x, y) is off the grid.
    TShapePoint* InsertShapePoint(std::int32_t x, std::int32_t y, TLinkValues& TheLink,
                                  std::int32_t ShapePosition);
    // A new link from n1 (A) to n2 (B), made from the network's template link. The caller makes sure
    // that no link joins n1 and n2 yet and that they differ. l1 and l2 receive the A and B halves.
    TLinkValues* InsertLink(TNode& n1, TNode& n2, TLink*& l1, TLink*& l2, std::int32_t NumAttributes,
                            bool NeedsInitialize);
    // Puts an existing point into the cell of its position (after moving it); false when off the grid
    // or the cell limits are reached. With keepOrder it lands behind the points at the same position.
    bool PlacePoint(TNetworkPoint& point, bool keepOrder = false);
    // Takes a point out of its cell without destroying it.
    void UnplacePoint(TNetworkPoint& point);
    // Removes a link completely: both halves, its shape points, its record.
    void DestroyLink(TLinkValues* link);
    // Destroys a point the table made that no cell, link or polygon refers to any longer.
    void DisposePoint(TNetworkPoint* point);

    // ---- storage ----
    // Memory for the texts, values and lists of elements read in bulk; it lives as long as the table.
    TArena& Arena() { return arena_; }
    const TArena& Arena() const { return arena_; }
    // Takes over every element `other` made, with its memory: after its points have moved here
    // (TakePoints, PlacePoint), `other` is left without elements to destroy.
    void AdoptStorage(THashTable& other);
    // Elements made by the table and not yet destroyed, and the bytes their pools and arena hold.
    std::size_t LiveNodes() const { return nodes_.Live(); }
    std::size_t LiveShapePoints() const { return shapePoints_.Live(); }
    std::size_t LiveLinks() const { return links_.Live(); }
    std::size_t StorageBytes() const;
    // Of those, the bytes mapped from the system rather than taken from the heap.
    std::size_t MappedBytes() const;

    // ---- exact positions ----
    // Transforms, projections and imports give points positions as reals; the integer position is
    // their PlaneCoordinate. RealPosition is those reals while the integer position still is their
    // PlaneCoordinate (an edit that moves the point to another integer position makes its integer
    // position the exact one again), else the integer position. Only points the table made have
    // reals; they cost nothing in networks that were never transformed.
    TRealPoint RealPosition(const TNetworkPoint& p) const;
    // Gives the point the exact position (x, y) and sets x_cent, y_cent to its PlaneCoordinate.
    // The point must not be in a cell meanwhile (UnplacePoint before, PlacePoint after), unless the
    // integer position does not change. False, and nothing changed, when x or y is not finite.
    bool SetRealPosition(TNetworkPoint& p, double x, double y);
    // Moves every point of the table, deleted ones included: move(point, position) receives the
    // point's exact position and changes it where the point goes; the integer positions follow (a
    // position that is not finite leaves the point where it is). The cells are then rebuilt in place
    // with the given sizes (clamped to 16..32767 and grown where the plane needs), and rectangles,
    // distances, the window's extents and the longitude and latitude ranges recomputed. Every cell
    // pointer held elsewhere goes stale. With `parallel`, `move` is called from two threads at once
    // (on different points). Returns how many points changed position.
    template <class F>
    std::int64_t Reposition(F&& move, std::int32_t XCell, std::int32_t YCell, TWindowSettings& window,
                            bool parallel = false) {
        std::vector<TNetworkPoint*> points = TakePoints();
        auto pass = [&move](auto& pool, std::size_t first, std::size_t last) {
            std::int64_t moved = 0;
            pool.ForEachInBlocks(first, last, [&](TNetworkPoint& p, auto side) {
                moved += MovePoint(
                    p, side.Get(false), [&](bool create) { return side.Get(create); }, move);
            });
            return moved;
        };
        std::int64_t moved = 0;
        const std::size_t half = shapePoints_.BlockCount() / 2;
        if (parallel && PointCount() > 100000) {
            std::int64_t other = 0;
            std::thread helper([&] { other = pass(shapePoints_, 0, half); });
            try {
                moved = pass(nodes_, 0, nodes_.BlockCount()) +
                        pass(shapePoints_, half, shapePoints_.BlockCount());
            } catch (...) {
                helper.join();
                throw;
            }
            helper.join();
            moved += other;
        } else {
            moved = pass(nodes_, 0, nodes_.BlockCount()) + pass(shapePoints_, 0, shapePoints_.BlockCount());
        }
        FinishReposition(points, XCell, YCell, window);
        return moved;
    }
    // The raw exact-position values of a point (NaN when it has none), and setting them, for the
    // history, which restores them as they were.
    std::array<double, 2> SideValues(const TNetworkPoint& p) const;
    void SetSideValues(TNetworkPoint& p, const std::array<double, 2>& values);
    // Makes the points of the cell with key `cellKey` exactly `points`, in that order, making the
    // cell when it is missing (the history restoring a cell).
    THashEntry* SetCellPoints(std::int32_t cellKey, const std::vector<TNetworkPoint*>& points);
    // A node, shape point or link record that is part of nothing yet: the journal's replay fills it
    // in and the history puts it in place.
    TNode* MakeBlankNode() { return nodes_.Make(0, 0, 0, 0); }
    TShapePoint* MakeBlankShapePoint() { return shapePoints_.Make(0, 0, 0, 0); }
    TLinkValues* MakeBlankLink() { return links_.Make(); }
    // The cell with key `cellKey`, or null.
    THashEntry* CellWithKey(std::int32_t cellKey) const { return CellOfKey(cellKey); }
    // Destroys an element that is out of every list and that nothing refers to any longer (one the
    // history kept for a step that can no longer run).
    void DestroyUnused(TNode* node) { nodes_.Destroy(node); }
    void DestroyUnused(TShapePoint* sp) { shapePoints_.Destroy(sp); }
    void DestroyUnused(TLinkValues* link) { links_.Destroy(link); }
    // Bytes held for exact positions.
    std::size_t RealPositionBytes() const { return nodes_.SideBytes() + shapePoints_.SideBytes(); }

    // ---- searches ----
    bool SearchMe(TNode*& position, TShapePoint*& sp, std::int32_t x, std::int32_t y, bool once, bool shapeok,
                  const TWindowSettings& window) const;
    bool Plotable(const TNode& NewNode, const TWindowSettings& window) const;
    bool SearchInput(TNode*& n1, std::int32_t x, std::int32_t y, std::int32_t A_or_B) const;
    bool SearchInputLink(TLink*& l, std::int32_t x, std::int32_t y, std::int32_t A, std::int32_t B) const;
    bool SearchLongLat(std::int32_t x, std::int32_t y, std::int32_t longn, std::int32_t latn,
                       std::int32_t layern, TNode*& n, TShapePoint*& sp, bool shapeok) const;
    bool SearchNodePoly(std::int32_t polyidn, std::string_view CENIDn, TNode*& n) const;
    // restrict: only types 1..10 selected in the window's extract node (link) types.
    TNode* FindNodeByName(std::string_view pattern, bool restrict, const TWindowSettings& window) const;
    TLink* FindLinkByName(std::string_view pattern, bool restrict, const TWindowSettings& window) const;
    TLink* FindLinkBySerial(std::int32_t serial, std::int32_t x, std::int32_t y) const;

    // ---- upkeep of derived data ----
    void updatepolygons();
    // Recomputes every link and polygon rectangle and the window's extents.
    void fixrectangles(TWindowSettings& window);
    void fixlonglat();
    void ResetDistances();
    void FixStrings();
    // ResetDistances, fixrectangles, fixlonglat and FixStrings, in the order a merged network needs.
    void FixAll(TWindowSettings& window);
    void ResetAttributeSizes(const TEntityClass& EntityDef);
    // Marks the cells a repaint of arect (logical coordinates) must draw: their NodeTouch and
    // LinkTouch, and TouchedCells. Only the cells near the rectangle, and those whose elements reach
    // far, are looked at.
    void Touch(const TRect& arect, bool IsPenPlot, const TWindowSettings& window);
    // The cells with NodeTouch or LinkTouch set by the last Touch, in table order.
    const std::vector<THashEntry*>& TouchedCells() const { return touched_; }
    // In table order, every cell whose nodes, links or polygons may reach into the plane rectangle
    // [left, right] x [top, bottom]: the cells within two cells of it and those reaching further.
    void CellsNear(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom,
                   std::vector<THashEntry*>& out) const;
    std::int32_t MaxNodeListSize() const;

    // ---- counts by entity type (entry 0 always 0) ----
    void NumberOfNodes(elevenintegers& NumberElements, const TWindowSettings& window,
                       const TElementFilter& filter = TElementFilter()) const;
    void NumberOfPolygons(elevenintegers& NumberElements, const TWindowSettings& window,
                          const TElementFilter& filter = TElementFilter()) const;
    void NumberOfLinks(elevenintegers& NumberElements, const TWindowSettings& window,
                       const TElementFilter& filter = TElementFilter()) const;

    // ---- name tables ----
    void BuildNameTables();
    TNode* GetTabledNodeName(std::string_view aname) const;
    TLink* GetTabledLinkName(std::string_view aname) const;
    void DestroyNameTables();

    // Replaces FromText by ToText in the names of drawn nodes (or drawn links), cutting to 30
    // characters. Returns how many names changed.
    std::int32_t ReplaceNames(std::string_view FromText, std::string_view ToText, bool nodes);

    // ---- the grid ----
    // After bulk insertion: halves the cells while one holds too many points, doubles them while
    // there are too many cells.
    void Rebalance(TWindowSettings& window);
    // Rebuilds the grid in place with new cell sizes (clamped to 16..32767); every cell pointer held
    // elsewhere goes stale.
    void RebuildWithCells(std::int32_t XCell, std::int32_t YCell, TWindowSettings& window);

    // ---- loading many points ----
    // Between BeginLoad and EndLoad, an insertion (InsertNode, InsertShapePoint, PlacePoint) that would
    // have to move many points of a cell, or many cells of the table, appends instead, and what was
    // appended out of order is put in order when the table settles: at SettleLoad, EndLoad, Rebalance
    // and RebuildWithCells, and for one cell when SearchInput or UnplacePoint looks into it. The order
    // after settling is the order the same insertions give one at a time, so that loading n points
    // costs n log n however many of them share a cell or a position. Until the table settles, only
    // insertions, Address, SearchInput, SearchInputLink, UnplacePoint, Rebalance and counts may be
    // used; traversals see a cell's points in no particular order.
    void BeginLoad() { loading_ = true; }
    void SettleLoad() noexcept;
    void EndLoad() noexcept;
    bool Loading() const { return loading_; }

    // Takes every point out of the table, in table order, leaving the table without cells; the points
    // and their links are the caller's until they are placed again.
    std::vector<TNetworkPoint*> TakePoints();
    // Places points in a table without cells, at its cell sizes (grown where a point's cell numbers
    // would not fit) and without the cell limits, each behind the points already at its position: the
    // points TakePoints gave come back in their order. Rectangles, distances and bounds are left for
    // the caller to recompute.
    void RestorePoints(const std::vector<TNetworkPoint*>& points);

    // ---- traversal in table order: cells by key, points in list order ----
    template <class F> void ForEachPoint(F&& f) const {
        for (THashEntry* cell : *this) {
            for (TNetworkPoint* p : cell->NodeList)
                f(*p);
        }
    }
    template <class F> void ForEachNode(F&& f) const {
        for (THashEntry* cell : *this) {
            for (TNetworkPoint* p : cell->NodeList) {
                if (TNode* n = p->AsNode())
                    f(*n);
            }
        }
    }
    // Every link once, through its A-end half.
    template <class F> void ForEachLink(F&& f) const {
        ForEachNode([&](TNode& n) {
            for (TLink* half : n.LinkList) {
                if (half->IsAEnd())
                    f(*half->LinkData);
            }
        });
    }

    std::int64_t PointCount() const;
    // Cells keep count of how many of them have polygons.
    void NotePolygonCell(int change) { polygonCells_ += change; }

private:
    // One point of Reposition: side is its side values (null when none), makeSide makes them.
    template <class S, class F>
    static int MovePoint(TNetworkPoint& p, const double* side, S&& makeSide, F& move) {
        TRealPoint at{static_cast<double>(p.x_cent), static_cast<double>(p.y_cent)};
        if (side != nullptr && !std::isnan(side[0]) && PlaneCoordinate(side[0]) == p.x_cent &&
            PlaneCoordinate(side[1]) == p.y_cent)
            at = {side[0], side[1]};
        const TRealPoint from = at;
        move(p, at);
        if (!std::isfinite(at.x) || !std::isfinite(at.y) || at == from)
            return 0;
        const std::int32_t ix = PlaneCoordinate(at.x);
        const std::int32_t iy = PlaneCoordinate(at.y);
        const bool exact = at.x == ix && at.y == iy;
        if (double* values = makeSide(!exact)) {
            values[0] = exact ? std::numeric_limits<double>::quiet_NaN() : at.x;
            values[1] = exact ? std::numeric_limits<double>::quiet_NaN() : at.y;
        }
        p.x_cent = ix;
        p.y_cent = iy;
        return 1;
    }
    void FinishReposition(const std::vector<TNetworkPoint*>& points, std::int32_t XCell, std::int32_t YCell,
                          TWindowSettings& window);
    THashEntry* CellOfKey(std::int32_t key) const;
    THashEntry* FindOrCreateCell(std::int32_t cx, std::int32_t cy, bool& refused, bool limitCells);
    // Puts a point into a cell's list, in front of or behind the points with its key.
    void AddToCell(THashEntry& cell, TNetworkPoint* point, bool behind);
    static void SettleCell(THashEntry& cell) noexcept;
    void SettleCells() noexcept;
    std::int32_t OrderedCells() const { return Count() - waitingCells_; }
    bool ProbeAt(std::int64_t a, std::int64_t b, bool shapeok, const TWindowSettings& window,
                 THashEntry*& cellCache, TNode*& node, TShapePoint*& sp) const;
    void ReleaseAll();
    void UntouchAll();
    // A cell going away leaves the lists that name it; all cells going away leave them empty.
    void ForgetCell(THashEntry& cell);
    void ForgetAllCells();
    void NoteListSize(std::int32_t size) { maxListBound_ = std::max(maxListBound_, size); }

    TNetwork* network_;
    // Every node, shape point and link record of the table, and the arena of their bulk data.
    TPool<TNode> nodes_;
    TPool<TShapePoint> shapePoints_;
    TPool<TLinkValues> links_;
    TArena arena_;
    std::vector<THashEntry*> touched_;   // see TouchedCells
    std::vector<THashEntry*> farCells_;  // cells whose rectangles reach beyond a cell past their extent
    std::vector<THashEntry*> nearCells_; // Touch's scratch list
    static constexpr std::size_t kCellCacheSize = 1024;
    mutable std::array<THashEntry*, kCellCacheSize> cellCache_{}; // cleared whenever cells are destroyed
    std::int32_t polygonCells_ = 0;
    std::int32_t maxListBound_ = 0; // at least MaxNodeListSize(); exact after Rebalance checks it
    bool loading_ = false;
    std::vector<THashEntry*> cellsWithWaiting_; // cells that were given waiting points during a load
    // Cells created out of key order during a load wait at the end of the table, found by key here.
    std::int32_t waitingCells_ = 0;
    std::unordered_map<std::int32_t, THashEntry*> waitingCellsByKey_;
    struct NameTables {
        std::array<std::vector<TNode*>, 128> nodes;
        std::array<std::vector<TLink*>, 128> links;
    };
    std::unique_ptr<NameTables> nameTables_;
};

} // namespace zan
