/*
 * Keeps a network's nodes and shape points in a grid of rectangular cells: the table is a list of
 * cells sorted by cell key, and each cell lists its points sorted by a key of their offset from
 * the cell's corner. The table's own pools make and destroy nodes, shape points and links, and the
 * insertion methods put them in cells through FindOrCreateCell and AddToCell. While loading_ is
 * set, an insertion that would move many entries appends instead and waits, and SettleCell,
 * SettleCells and SettleLoad restore the order; lookups settle any cell they read. Searches,
 * counts, name tables and the upkeep of rectangles, link distances and lat/long ranges all walk
 * the cells, and Rebalance and RestorePoints rebuild the grid with other cell sizes.
 */
#include "model/HashTable.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstdlib>

#include "model/Network.h"
#include "model/WindowSettings.h"
#include "schema/EntityClass.h"

namespace zan {

namespace {

// Division rounded toward negative infinity; b must not be zero. Example: -7 / 2 gives q = -3 with
// remainder -1, the signs differ, so the result is -4.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// True for values that fit a 16-bit cell number, -32768..32767.
bool InInt16(std::int64_t v) {
    return v >= INT16_MIN && v <= INT16_MAX;
}

// Brings a string list to the string count the entity class gives for the type, through
// FitStrings.
void ResetStrings(TStringList& strings, const TEntityClass& def, int type) {
    FitStrings(strings, def.StringCount(type));
}

// Orders points by their in-cell key only; the stable sorts and merges that use it keep points
// with equal keys in their relative order.
bool PointKeyLess(const TNetworkPoint* a, const TNetworkPoint* b) {
    return a->MyKey.whole < b->MyKey.whole;
}

// In the first `count` points of a list, which are in key order: the index of the first point with
// the key, or of the first point behind all points with the key.
std::int32_t FirstWithKey(const TNodeList& list, std::int32_t count, std::int32_t key) {
    const auto at =
        std::lower_bound(list.begin(), list.begin() + count, key,
                         [](const TNetworkPoint* p, std::int32_t k) { return p->MyKey.whole < k; });
    return static_cast<std::int32_t>(at - list.begin());
}
// The index just behind the last point with the key, where a new point goes behind its equals.
// Example: keys 3,5,5,7 and key 5 give FirstWithKey 1 and BehindKey 3.
std::int32_t BehindKey(const TNodeList& list, std::int32_t count, std::int32_t key) {
    const auto at =
        std::upper_bound(list.begin(), list.begin() + count, key,
                         [](std::int32_t k, const TNetworkPoint* p) { return k < p->MyKey.whole; });
    return static_cast<std::int32_t>(at - list.begin());
}

// A new element's n values (0..100), zeroed, in the table's arena.
void ValuesInArena(TValueArray& values, std::int16_t& valueSize, std::int32_t n, TArena& arena) {
    // Counts outside 0..100 are clamped, so a negative count gives an empty array.
    n = std::clamp(n, 0, 100);
    values.AssignIn(arena, static_cast<std::size_t>(n));
    // ValueSize is a byte count of 8 per value: 100 values give 800, which fits the 16-bit field;
    // ResetAttributeSizes compares 8 * count against it.
    valueSize = static_cast<std::int16_t>(8 * n);
}

// While a table loads, an insertion that would move more points of a cell, or more cells of the
// table, than this appends instead.
constexpr std::int32_t kMostPointsMoved = 256;
// kMostPointsMoved is checked in AddToCell and kMostCellsMoved in FindOrCreateCell; neither
// applies while loading_ is false.
constexpr std::int32_t kMostCellsMoved = 4096;

} // namespace

// ---------------------------------------------------------------------------------------------
// Cells

THashEntry::THashEntry(std::int32_t cx, std::int32_t cy, THashTable& AHash)
    : x1(static_cast<std::int32_t>(std::int64_t{cx} * AHash.MyXCellSize)),
      y1(static_cast<std::int32_t>(std::int64_t{cy} * AHash.MyYCellSize)),
      x2(static_cast<std::int32_t>(std::int64_t{cx} * AHash.MyXCellSize + AHash.MyXCellSize - 1)),
      y2(static_cast<std::int32_t>(std::int64_t{cy} * AHash.MyYCellSize + AHash.MyYCellSize - 1)),
      MyHash(&AHash), MyKey(MyKeyRecord::Make(cx, cy)) {}

// Takes the cell out of the table's polygon-cell count if it was in it, then off the touched and
// far lists, so the table keeps no pointer to a destroyed cell.
THashEntry::~THashEntry() {
    if (HasPolygons)
        MyHash->NotePolygonCell(-1);
    MyHash->ForgetCell(*this);
}

// A cell reaches far when either of its union rectangles sticks out more than one cell size beyond
// the cell's bounds; such cells go to farCells_ so that CellsNear adds them outside its window of
// cells. Example: x1 = 0, x2 = 99, size 100: a rectangle with right 200 passes x2 + sx = 199 and
// counts as far. The flag is cleared only by ForgetAllCells.
void THashEntry::NoteReach() {
    if (reachesFar_)
        return;
    const std::int64_t sx = MyHash->MyXCellSize;
    const std::int64_t sy = MyHash->MyYCellSize;
    auto far = [&](const TRect& r) {
        return !r.IsEmpty() && (r.left < x1 - sx || std::int64_t{r.right} > x2 + sx || r.top < y1 - sy ||
                                std::int64_t{r.bottom} > y2 + sy);
    };
    if (far(compositerectangle) || far(linkcomprectangle)) {
        reachesFar_ = true;
        MyHash->farCells_.push_back(this);
    }
}

// Searches only the first Ordered() points, with the key of (x, y) taken as an offset from the
// cell's corner.
std::int32_t THashEntry::FirstIndexAt(std::int32_t x, std::int32_t y) const {
    return FirstWithKey(NodeList, Ordered(),
                        MyKeyRecord::Make(std::int64_t{x} - x1, std::int64_t{y} - y1).whole);
}

// The first point in list order at exactly (x, y), or null; points still waiting at the end of the
// list are not seen, which is why callers settle the cell first.
TNetworkPoint* THashEntry::PointAt(std::int32_t x, std::int32_t y) const {
    const std::int32_t key = MyKeyRecord::Make(std::int64_t{x} - x1, std::int64_t{y} - y1).whole;
    const std::int32_t end = Ordered();
    // Keys are offsets cut to 16 bits: compare the full position as well.
    for (std::int32_t i = FirstWithKey(NodeList, end, key); i < end && NodeList[i]->MyKey.whole == key; ++i) {
        if (NodeList[i]->IsAt(x, y))
            return NodeList[i];
    }
    return nullptr;
}

// Recomputes the union of polygon rectangles over drawn nodes that have polygons. The table's
// count of polygon cells changes only when HasPolygons flips, so it stays equal to the number of
// cells with polygons.
void THashEntry::updatenoderectangle() {
    const bool had = HasPolygons;
    compositerectangle = TRect::Empty();
    HasPolygons = false;
    for (TNetworkPoint* p : NodeList) {
        const TNode* n = p->AsNode();
        if (n == nullptr || !n->IsDrawnN || n->MyPolygonList.IsEmpty())
            continue;
        HasPolygons = true;
        compositerectangle.Include(n->PolygonRectangle);
    }
    NoteReach();
    if (had != HasPolygons)
        MyHash->NotePolygonCell(HasPolygons ? 1 : -1);
    MyHash->updatepolygons();
}

// The union of link rectangles over drawn nodes, each link taken once, from the half at its A end.
void THashEntry::updatelinkrectangle() {
    linkcomprectangle = TRect::Empty();
    for (TNetworkPoint* p : NodeList) {
        const TNode* n = p->AsNode();
        if (n == nullptr || !n->IsDrawnN)
            continue;
        for (const TLink* half : n->LinkList) {
            if (half->IsAEnd())
                linkcomprectangle.Include(half->LinkData->LinkRect);
        }
    }
    NoteReach();
}

// Widens the cell's ranges by one point; ResetLongLat must run first for the ranges to start
// empty.
void THashEntry::updatelonglat(const TNetworkPoint& n) {
    latmin = std::min(latmin, n.lat);
    latmax = std::max(latmax, n.lat);
    longmin = std::min(longmin, n.long_);
    longmax = std::max(longmax, n.long_);
}

// Values just outside the latitude and longitude ranges in their units, so the first point sets
// both minimum and maximum; a cell with no points keeps min above max, and SearchLongLat then
// rejects every position in it.
void THashEntry::ResetLongLat() {
    latmin = 900000001;
    latmax = -900000001;
    longmin = 1800000001;
    longmax = -1800000001;
}

// ---------------------------------------------------------------------------------------------
// Name patterns

TNamePattern::TNamePattern(std::string_view pattern) {
    // Trailing blanks are dropped, as Matches drops them from names.
    while (!pattern.empty() && pattern.back() == ' ')
        pattern.remove_suffix(1);
    // The pattern is cut to kCapacity characters.
    pattern_ = std::string(CutText(pattern, kCapacity));
    // A trailing '*' becomes '?' and the pattern is padded with '?' to kCapacity, so it matches
    // any name that begins with the text before it. Example: "AB*" becomes "AB?" and then "AB"
    // followed by '?' up to the capacity.
    if (!pattern_.empty() && pattern_.back() == '*') {
        pattern_.back() = '?';
        pattern_.resize(kCapacity, '?');
    }
}

// A '?' matches any character or the end of the name, any other character must match exactly, and
// a name longer than the pattern fails. Example: "A?C" matches "ABC" but not "AB", and "A?"
// matches "A". An empty pattern matches only the empty name.
bool TNamePattern::Matches(std::string_view name) const {
    while (!name.empty() && name.back() == ' ')
        name.remove_suffix(1);
    if (name.empty() && pattern_.empty())
        return true;
    if (name.size() > pattern_.size())
        return false;
    for (std::size_t i = 0; i < pattern_.size(); ++i) {
        if (pattern_[i] == '?')
            continue;
        if (i >= name.size() || pattern_[i] != name[i])
            return false;
    }
    return true;
}

// A bucket number 0..127 for a name: the byte sum of the name without trailing blanks, modulo 128,
// so "AB" and "AB " share a bucket. Example: "AB" gives 65 + 66 = 131, bucket 3.
std::int32_t totalascii(std::string_view aname) {
    while (!aname.empty() && aname.back() == ' ')
        aname.remove_suffix(1);
    std::uint32_t sum = 0;
    for (char c : aname)
        sum += static_cast<unsigned char>(c);
    return static_cast<std::int32_t>(sum % 128);
}

// ---------------------------------------------------------------------------------------------
// Table

THashTable::THashTable(TNetwork& owner, std::int32_t XCell, std::int32_t YCell)
    : TMySortedList(64, 64, false), MyXCellSize(std::clamp(XCell, kMinCellSize, kMaxCellSize)),
      MyYCellSize(std::clamp(YCell, kMinCellSize, kMaxCellSize)), network_(&owner) {}

// ReleaseAll gives back every cell and element.
THashTable::~THashTable() {
    ReleaseAll();
}

void THashTable::ReleaseAll() {
    // The name tables and the cell cache hold pointers into cells and elements, so they are
    // dropped before those go.
    nameTables_.reset();
    cellCache_.fill(nullptr);
    // Clears the touched and far lists first, so the cells' destructors find nothing to remove
    // from them.
    ForgetAllCells();
    for (THashEntry* cell : *this)
        DisposeItem(cell);
    Clear();
    // The elements go with their pools, block by block, whichever lists still refer to them.
    links_.DestroyAll();
    shapePoints_.DestroyAll();
    nodes_.DestroyAll();
}

// Null is ignored. When History.Bury takes the point, it is left to the history; otherwise it goes
// back to the pool of its kind.
void THashTable::DisposePoint(TNetworkPoint* point) {
    if (point == nullptr || network_->History.Bury(*point))
        return;
    if (TShapePoint* sp = point->AsShapePoint()) {
        shapePoints_.Destroy(sp);
    } else {
        nodes_.Destroy(point->AsNode());
    }
}

// Takes over the other table's four storages through their Adopt; adopting itself does nothing.
void THashTable::AdoptStorage(THashTable& other) {
    if (&other == this)
        return;
    nodes_.Adopt(other.nodes_);
    shapePoints_.Adopt(other.shapePoints_);
    links_.Adopt(other.links_);
    arena_.Adopt(other.arena_);
}

// The sum of the four storages' Mapped figures; StorageBytes below sums their Reserved figures in
// the same way.
std::size_t THashTable::MappedBytes() const {
    return nodes_.Mapped() + shapePoints_.Mapped() + links_.Mapped() + arena_.Mapped();
}

std::size_t THashTable::StorageBytes() const {
    return nodes_.Reserved() + shapePoints_.Reserved() + links_.Reserved() + arena_.Reserved();
}

// Floor division puts negative coordinates in the cell below zero: with a cell size of 100, x = -1
// gives cell -1, not 0. Fails, leaving cx and cy as they were, when a cell number does not fit 16
// bits.
bool THashTable::CellNumbers(std::int64_t x, std::int64_t y, std::int32_t& cx, std::int32_t& cy) const {
    const std::int64_t fx = FloorDiv(x, MyXCellSize);
    const std::int64_t fy = FloorDiv(y, MyYCellSize);
    if (!InInt16(fx) || !InInt16(fy))
        return false;
    cx = static_cast<std::int32_t>(fx);
    cy = static_cast<std::int32_t>(fy);
    return true;
}

// Unlike CellNumbers it makes no range check and passes the quotients to Make as they are.
MyKeyRecord THashTable::key(std::int64_t x, std::int64_t y) const {
    return MyKeyRecord::Make(FloorDiv(x, MyXCellSize), FloorDiv(y, MyYCellSize));
}

// Null both for a position whose cell numbers do not fit and for a cell that does not exist yet.
THashEntry* THashTable::Address(std::int64_t x, std::int64_t y) const {
    std::int32_t cx = 0;
    std::int32_t cy = 0;
    if (!CellNumbers(x, y, cx, cy))
        return nullptr;
    return CellOfKey(MyKeyRecord::Make(cx, cy).whole);
}

THashEntry* THashTable::CellOfKey(std::int32_t key) const {
    // Lookups cluster (a click's ring, a link's ends, consecutive file records): a small cache of
    // recently found cells saves most binary searches.
    const auto slot =
        static_cast<std::size_t>((static_cast<std::uint32_t>(key) * 2654435761u) >> 22) % kCellCacheSize;
    THashEntry* cached = cellCache_[slot];
    if (cached != nullptr && cached->MyKey.whole == key)
        return cached;
    const auto first = begin();
    // Only the ordered part is sorted, so only that part is binary searched.
    const auto last = first + OrderedCells();
    const auto at = std::lower_bound(first, last, key,
                                     [](const THashEntry* c, std::int32_t k) { return c->MyKey.whole < k; });
    THashEntry* found = (at != last && (*at)->MyKey.whole == key) ? *at : nullptr;
    // Cells still waiting at the end of the list are reachable only through waitingCellsByKey_.
    if (found == nullptr && waitingCells_ > 0) {
        const auto waiting = waitingCellsByKey_.find(key);
        if (waiting != waitingCellsByKey_.end())
            found = waiting->second;
    }
    // Only hits are cached, so a missing cell never sits in the cache.
    if (found != nullptr)
        cellCache_[slot] = found;
    return found;
}

// Returns the existing cell if any. refused is set only when limitCells is true and the table
// already has kCellLimit cells. A new cell goes to its sorted place unless cells are already
// waiting or, while loading, more than kMostCellsMoved cells would move; it then waits at the end
// until SettleCells.
THashEntry* THashTable::FindOrCreateCell(std::int32_t cx, std::int32_t cy, bool& refused, bool limitCells) {
    refused = false;
    const std::int32_t k = MyKeyRecord::Make(cx, cy).whole;
    if (THashEntry* cell = CellOfKey(k))
        return cell;
    if (limitCells && Count() > kCellLimit - 1) {
        refused = true;
        return nullptr;
    }
    // The unique_ptr frees the cell if Insert throws; it is released only once the list holds the
    // cell.
    auto cell = std::make_unique<THashEntry>(cx, cy, *this);
    const std::int32_t ordered = OrderedCells();
    const auto at =
        std::lower_bound(begin(), begin() + ordered, k,
                         [](const THashEntry* c, std::int32_t key) { return c->MyKey.whole < key; });
    const auto index = static_cast<std::int32_t>(at - begin());
    if (waitingCells_ == 0 && (!loading_ || Count() - index <= kMostCellsMoved)) {
        Insert(index, cell.get());
    } else {
        // Inserting would move every cell behind it: the cell waits at the end until the table settles.
        const auto entry = waitingCellsByKey_.emplace(k, nullptr).first;
        try {
            Insert(Count(), cell.get());
        } catch (...) {
            waitingCellsByKey_.erase(entry);
            throw;
        }
        entry->second = cell.get();
        ++waitingCells_;
    }
    return cell.release();
}

// behind puts the point after the points with its key, otherwise in front of them. The history
// hears of the change before the list changes.
void THashTable::AddToCell(THashEntry& cell, TNetworkPoint* point, bool behind) {
    network_->History.CellChanging(cell);
    TNodeList& list = cell.NodeList;
    const std::int32_t key = point->MyKey.whole;
    // The points waiting in a cell all go one way: points going the other way wait for them to settle.
    if (cell.waiting_ > 0 && cell.waitInFront_ == behind)
        SettleCell(cell);
    // With nothing waiting, the point goes to its sorted place unless, while loading, more than
    // kMostPointsMoved points would move behind it.
    if (cell.waiting_ == 0) {
        const std::int32_t count = list.Count();
        const std::int32_t index = behind ? BehindKey(list, count, key) : FirstWithKey(list, count, key);
        if (!loading_ || count - index <= kMostPointsMoved) {
            list.Insert(index, point);
            return;
        }
        // The cell is listed once each time it starts waiting; a cell settled elsewhere and listed
        // again is harmless, since SettleCell returns at once when nothing waits.
        cellsWithWaiting_.push_back(&cell);
        cell.waitInFront_ = !behind;
    }
    // Waiting points are always the last waiting_ entries of the list, which SettleCell relies on.
    list.Add(point);
    ++cell.waiting_;
}

// The waiting points, in their order of insertion, go where insertion one at a time would have put
// them: behind the points with their key in insertion order, or in front of them, the last first.
void THashTable::SettleCell(THashEntry& cell) noexcept {
    if (cell.waiting_ == 0)
        return;
    TNetworkPoint** const first = cell.NodeList.begin();
    TNetworkPoint** const last = cell.NodeList.end();
    const std::int32_t waiting = cell.waiting_;
    TNetworkPoint** const middle = last - waiting;
    // In front: the waiting points are reversed so the last inserted comes first, stably sorted,
    // rotated to the front and merged, and ties take the front run first. Example: A5 settled,
    // then B5 and C5 waiting in front: reversed to C5,B5, rotated to C5,B5,A5, which is what
    // single insertions give.
    if (cell.waitInFront_) {
        std::reverse(middle, last);
        std::stable_sort(middle, last, PointKeyLess);
        std::rotate(first, middle, last);
        std::inplace_merge(first, first + waiting, last, PointKeyLess);
    } else {
        // Behind: the waiting points are stably sorted and merged after the settled ones, so among
        // equal keys the older points stay first and the new ones keep their insertion order.
        std::stable_sort(middle, last, PointKeyLess);
        std::inplace_merge(first, middle, last, PointKeyLess);
    }
    cell.waiting_ = 0;
}

// Cell keys are unique, so a plain sort of the waiting cells is enough before merging them into
// the ordered part; the cells do not move in memory, so cached pointers stay valid.
void THashTable::SettleCells() noexcept {
    if (waitingCells_ == 0)
        return;
    auto byKey = [](const THashEntry* a, const THashEntry* b) { return a->MyKey.whole < b->MyKey.whole; };
    THashEntry** const first = begin();
    THashEntry** const middle = first + OrderedCells();
    THashEntry** const last = end();
    std::sort(middle, last, byKey);
    std::inplace_merge(first, middle, last, byKey);
    waitingCells_ = 0;
    std::unordered_map<std::int32_t, THashEntry*>().swap(waitingCellsByKey_); // its buckets too
}

// Settles every cell with waiting points, then the waiting cells themselves; the list of cells is
// swapped with an empty vector to free its memory too.
void THashTable::SettleLoad() noexcept {
    for (THashEntry* cell : cellsWithWaiting_)
        SettleCell(*cell);
    std::vector<THashEntry*>().swap(cellsWithWaiting_);
    SettleCells();
}

// Everything waiting is put in order before loading_ is cleared, since the ordered insertion paths
// assume nothing waits.
void THashTable::EndLoad() noexcept {
    SettleLoad();
    loading_ = false;
}

// Returns null when the position has no 16-bit cell numbers (hashaddress null), when its cell
// already holds kCellLimit points (hashaddress is that cell), or when it needs a new cell but the
// table has kCellLimit cells. keepOrder is passed to AddToCell as behind.
TNode* THashTable::InsertNode(std::int32_t x, std::int32_t y, std::int32_t NumAttributes,
                              bool NeedsInitialize, THashEntry*& hashaddress, bool keepOrder) {
    hashaddress = nullptr;
    std::int32_t cx = 0;
    std::int32_t cy = 0;
    if (!CellNumbers(x, y, cx, cy))
        return nullptr;
    hashaddress = Address(x, y);
    if (hashaddress != nullptr && hashaddress->NodeList.Count() > kCellLimit - 1)
        return nullptr;
    if (hashaddress == nullptr && Count() > kCellLimit - 1)
        return nullptr;

    TNetwork& net = *network_;
    // The node's serial number is the network's node count after this increment.
    ++net.NumberOfNodes;
    bool refused = false;
    // limitCells is false because the limits were checked above.
    hashaddress = FindOrCreateCell(cx, cy, refused, false);

    // The node is made with the cell's corner, from which its in-cell key is an offset.
    TNode* node = nodes_.Make(x, y, hashaddress->x1, hashaddress->y1);
    node->snumb = net.NumberOfNodes;
    node->PolygonRectangle = TRect::Empty();
    ValuesInArena(node->NValue, node->ValueSize, NumAttributes, arena_);
    const TNode& tmpl = net.InitialNode;
    node->CopyTemplateSettings(tmpl);
    // With NeedsInitialize, the values are resized to the count the node class gives the node's
    // type, the template's values are copied up to the smaller of the two counts, and the strings
    // are taken from the template and padded with empty texts up to the class's string count.
    if (NeedsInitialize) {
        const std::int32_t n = net.NodeDef.AttributeCount(node->NType);
        if (n != node->ValueCount())
            ValuesInArena(node->NValue, node->ValueSize, n, arena_);
        std::copy_n(tmpl.NValue.get(), std::min(n, tmpl.ValueCount()), node->NValue.get());
        const std::int32_t k = net.NodeDef.StringCount(node->NType);
        for (std::int32_t i = 0; i < k; ++i) {
            node->AttString.push_back(i < static_cast<std::int32_t>(tmpl.AttString.size())
                                          ? tmpl.AttString[static_cast<std::uint32_t>(i)]
                                          : TText());
        }
    }
    AddToCell(*hashaddress, node, keepOrder);
    NoteListSize(hashaddress->NodeList.Count());
    // The history hears of the node only after it is placed in its cell.
    net.History.Made(*node);
    return node;
}

// Shape points face no cell or table limit. ShapePosition is clamped into 0..size of the link's
// shape points: with two points, -3 puts the new one in front and 99 at the end.
TShapePoint* THashTable::InsertShapePoint(std::int32_t x, std::int32_t y, TLinkValues& TheLink,
                                          std::int32_t ShapePosition) {
    std::int32_t cx = 0;
    std::int32_t cy = 0;
    if (!CellNumbers(x, y, cx, cy))
        return nullptr;
    network_->History.TouchLink(TheLink);
    bool refused = false;
    THashEntry* cell = FindOrCreateCell(cx, cy, refused, false);
    TShapePoint* sp = shapePoints_.Make(x, y, cell->x1, cell->y1);
    AddToCell(*cell, sp, false);
    network_->History.Made(*sp);
    NoteListSize(cell->NodeList.Count());
    const auto pos =
        static_cast<std::uint32_t>(std::clamp<std::int64_t>(ShapePosition, 0, TheLink.ShapePoints.size()));
    TheLink.ShapePoints.insert(pos, sp);
    sp->MyLink = &TheLink;
    TheLink.ExtendRectangle(*this, *sp);
    return sp;
}

// One record holds both halves: Half[0], which goes into n1's list, is built with n2, and Half[1],
// into n2's list, with n1. The rectangle starts at n1's centre and is extended by n2. The cell of
// n1 keeps in xdist and ydist the largest centre-to-centre spans of links inserted from it.
TLinkValues* THashTable::InsertLink(TNode& n1, TNode& n2, TLink*& l1, TLink*& l2, std::int32_t NumAttributes,
                                    bool NeedsInitialize) {
    TNetwork& net = *network_;
    net.History.TouchNode(n1);
    net.History.TouchNode(n2);
    const TLinkValues& tmpl = net.InitialLink;
    TLinkValues* link = links_.Make();
    net.History.Made(*link);
    link->CopyTemplateSettings(tmpl);
    link->AEnd = &n1;
    link->BEnd = &n2;
    link->LinkRect = TRect::At(n1.x_cent, n1.y_cent);
    ValuesInArena(link->LValue, link->ValueSize, NumAttributes, arena_);
    if (NeedsInitialize) {
        const std::int32_t n = net.LinkDef.AttributeCount(link->LType);
        if (n != link->ValueCount())
            ValuesInArena(link->LValue, link->ValueSize, n, arena_);
        std::copy_n(tmpl.LValue.get(), std::min(n, tmpl.ValueCount()), link->LValue.get());
        const std::int32_t k = net.LinkDef.StringCount(link->LType);
        for (std::int32_t i = 0; i < k; ++i) {
            link->AttString.push_back(i < static_cast<std::int32_t>(tmpl.AttString.size())
                                          ? tmpl.AttString[static_cast<std::uint32_t>(i)]
                                          : TText());
        }
    }
    TLinkValues* record = link;
    record->Half[0] = TLink{record, &n2};
    record->Half[1] = TLink{record, &n1};
    l1 = &record->Half[0];
    l2 = &record->Half[1];
    // Most nodes end up with two to four links: room for four in the arena, the heap beyond.
    for (TNode* end : {&n1, &n2}) {
        if (end->LinkList.capacity() == 0)
            end->LinkList.UseStorage(arena_, 4);
    }
    n2.LinkList.push_back(l2);
    n1.LinkList.push_back(l1);
    record->ExtendRectangle(*this, n2);
    ++net.NumberOfLinks;
    if (THashEntry* cell = Address(n1.x_cent, n1.y_cent)) {
        cell->xdist = std::max<std::int32_t>(cell->xdist,
                                             ClampToInt32(std::llabs(std::int64_t{n1.x_cent} - n2.x_cent)));
        cell->ydist = std::max<std::int32_t>(cell->ydist,
                                             ClampToInt32(std::llabs(std::int64_t{n1.y_cent} - n2.y_cent)));
    }
    return record;
}

// Puts an existing point into the cell of its current position and rekeys it against that cell's
// corner. Nodes are held to the cell-count and points-per-cell limits; shape points to neither.
// False means the point was not placed.
bool THashTable::PlacePoint(TNetworkPoint& point, bool keepOrder) {
    std::int32_t cx = 0;
    std::int32_t cy = 0;
    if (!CellNumbers(point.x_cent, point.y_cent, cx, cy))
        return false;
    bool refused = false;
    THashEntry* cell = FindOrCreateCell(cx, cy, refused, !point.IsShapePoint());
    if (cell == nullptr)
        return false;
    if (!point.IsShapePoint() && cell->NodeList.Count() > kCellLimit - 1)
        return false;
    point.setkey(point.x_cent, point.y_cent, cell->x1, cell->y1);
    AddToCell(*cell, &point, keepOrder);
    NoteListSize(cell->NodeList.Count());
    return true;
}

// The cell is found from the point's current position, so this must run before the position
// changes. Settling first keeps waiting_ counting the tail of the list, which deleting a waiting
// entry would break.
void THashTable::UnplacePoint(TNetworkPoint& point) {
    THashEntry* cell = Address(point.x_cent, point.y_cent);
    if (cell == nullptr)
        return;
    network_->History.TouchPoint(point);
    network_->History.CellChanging(*cell);
    SettleCell(*cell);
    const std::int32_t i = cell->NodeList.IndexOf(&point);
    if (i >= 0)
        cell->NodeList.Delete(i);
}

void THashTable::DestroyLink(TLinkValues* link) {
    if (link == nullptr)
        return;
    THistory& history = network_->History;
    history.TouchLink(*link);
    // Removes the first half of this link from each end's list; for a link from a node to itself,
    // the two passes remove its two halves from the same list.
    for (TNode* end : {link->AEnd, link->BEnd}) {
        for (std::uint32_t i = 0; i < end->LinkList.size(); ++i) {
            if (end->LinkList[i]->LinkData == link) {
                end->LinkList.erase(i);
                break;
            }
        }
    }
    // Each shape point is taken out of its cell, then left to the history or destroyed.
    for (TShapePoint* sp : link->ShapePoints) {
        UnplacePoint(*sp);
        if (!history.Bury(*sp))
            shapePoints_.Destroy(sp);
    }
    // The A end is read before the record may be destroyed, to recompute its cell's link rectangle
    // afterwards.
    TNode* a = link->AEnd;
    if (!history.Bury(*link))
        links_.Destroy(link);
    if (THashEntry* cell = Address(a->x_cent, a->y_cent))
        cell->updatelinkrectangle();
}

// ---------------------------------------------------------------------------------------------
// Searches

bool THashTable::ProbeAt(std::int64_t a, std::int64_t b, bool shapeok, const TWindowSettings& window,
                         THashEntry*& cellCache, TNode*& node, TShapePoint*& sp) const {
    // Probes one position: a node or, with shapeok, a shape point placed exactly there. Positions
    // outside the 32-bit range, which SearchMe's rings can reach near the limits, hold no point.
    node = nullptr;
    sp = nullptr;
    if (a < INT32_MIN || a > INT32_MAX || b < INT32_MIN || b > INT32_MAX)
        return false;
    const auto x = static_cast<std::int32_t>(a);
    const auto y = static_cast<std::int32_t>(b);
    // The ring around a click mostly stays in one cell: look the cell up again only when leaving it.
    if (cellCache == nullptr || !cellCache->Holds(x, y))
        cellCache = Address(x, y);
    THashEntry* cell = cellCache;
    if (cell == nullptr)
        return false;
    // PointAt and FirstIndexAt search only the ordered part, so the cell is settled first.
    SettleCell(*cell);
    TNetworkPoint* first = cell->PointAt(x, y);
    if (first == nullptr)
        return false;

    auto linkDrawn = [](const TShapePoint* s) { return s->MyLink != nullptr && s->MyLink->IsDrawnL; };
    bool lookFurther = false;
    // The first point at the position is taken if acceptable; otherwise every point with the same
    // key at exactly this position is scanned for one that is.
    if (TShapePoint* s = first->AsShapePoint()) {
        if (shapeok && s->IsDrawnN && linkDrawn(s)) {
            sp = s;
        } else {
            lookFurther = true;
        }
    } else if (!first->IsDrawnN) {
        lookFurther = true;
    } else {
        node = first->AsNode();
    }
    if (lookFurther) {
        // The first drawn node at exactly this position, or with shapeok a drawn shape point of a drawn link.
        for (std::int32_t i = cell->FirstIndexAt(x, y); i < cell->NodeList.Count(); ++i) {
            TNetworkPoint* p = cell->NodeList[i];
            if (p->MyKey.whole != first->MyKey.whole)
                break;
            if (!p->IsAt(x, y) || !p->IsDrawnN)
                continue;
            if (TShapePoint* s = p->AsShapePoint()) {
                if (shapeok && linkDrawn(s)) {
                    sp = s;
                    break;
                }
            } else {
                node = p->AsNode();
                break;
            }
        }
    }
    // A node on a layer not valid in the window makes the probe fail; no further point is looked
    // for.
    if (node != nullptr && !(node->IsDrawnN && node->ValidLayer(window)))
        node = nullptr;
    return node != nullptr || sp != nullptr;
}

// Probes the click position, then square rings of growing radius up to window.NodeExtent: the top
// row, the bottom row, then the left and right columns without their corners. Example: r = 1
// around (10,10) probes (9..11,9), (9..11,11), (9,10) and (11,10), eight positions. The first hit
// wins, and probes share one cached cell.
bool THashTable::SearchMe(TNode*& position, TShapePoint*& sp, std::int32_t x, std::int32_t y, bool once,
                          bool shapeok, const TWindowSettings& window) const {
    position = nullptr;
    sp = nullptr;
    THashEntry* cache = nullptr;
    auto probe = [&](std::int64_t a, std::int64_t b) {
        return ProbeAt(a, b, shapeok, window, cache, position, sp);
    };
    auto finish = [&](bool success) {
        if (!success) {
            position = nullptr;
            sp = nullptr;
            return false;
        }
        return shapeok ? true : position != nullptr;
    };
    if (probe(x, y))
        return finish(true);
    if (once)
        return finish(false);
    const std::int64_t cx = x;
    const std::int64_t cy = y;
    for (std::int64_t r = 1; r <= window.NodeExtent; ++r) {
        for (std::int64_t a = cx - r; a <= cx + r; ++a) {
            if (probe(a, cy - r))
                return finish(true);
        }
        for (std::int64_t a = cx - r; a <= cx + r; ++a) {
            if (probe(a, cy + r))
                return finish(true);
        }
        for (std::int64_t b = cy - r + 1; b <= cy + r - 1; ++b) {
            if (probe(cx - r, b))
                return finish(true);
        }
        for (std::int64_t b = cy - r + 1; b <= cy + r - 1; ++b) {
            if (probe(cx + r, b))
                return finish(true);
        }
    }
    return finish(false);
}

// A node may be put at the cursor when its layer is shown and no node lies at exactly the cursor
// position; shape points there do not count.
bool THashTable::Plotable(const TNode& NewNode, const TWindowSettings& window) const {
    if (!window.LayerShown(NewNode.Layer))
        return false;
    TNode* found = nullptr;
    TShapePoint* sp = nullptr;
    return !SearchMe(found, sp, window.CurPosX, window.CurPosY, true, false, window);
}

// A node with serial A_or_B at exactly (x, y) first; otherwise any node in the same cell with that
// serial, wherever it lies in the cell.
bool THashTable::SearchInput(TNode*& n1, std::int32_t x, std::int32_t y, std::int32_t A_or_B) const {
    n1 = nullptr;
    THashEntry* cell = Address(x, y);
    if (cell == nullptr)
        return false;
    // While the table loads, the file reader looks nodes up as it goes: the cell's order must be final.
    SettleCell(*cell);
    TNetworkPoint* first = cell->PointAt(x, y);
    if (first == nullptr)
        return false;
    if (TNode* n = first->AsNode(); n != nullptr && n->snumb == A_or_B) {
        n1 = n;
        return true;
    }
    for (TNetworkPoint* p : cell->NodeList) {
        if (TNode* n = p->AsNode(); n != nullptr && n->snumb == A_or_B) {
            n1 = n;
            return true;
        }
    }
    return false;
}

// The link is looked up by serial B in the list of the node found with serial A; l is null on any
// failure.
bool THashTable::SearchInputLink(TLink*& l, std::int32_t x, std::int32_t y, std::int32_t A,
                                 std::int32_t B) const {
    l = nullptr;
    TNode* n = nullptr;
    if (!SearchInput(n, x, y, A))
        return false;
    if (!n->LinkList.FindLinkSerial(B, l)) {
        l = nullptr;
        return false;
    }
    return true;
}

// The cell's ranges reject a position quickly, so they must be current, as after fixlonglat or
// FinishReposition. A point on layer 0, and every shape point, matches any layer; otherwise the
// layer must equal layern. The first match in list order wins.
bool THashTable::SearchLongLat(std::int32_t x, std::int32_t y, std::int32_t longn, std::int32_t latn,
                               std::int32_t layern, TNode*& n, TShapePoint*& sp, bool shapeok) const {
    n = nullptr;
    sp = nullptr;
    const THashEntry* cell = Address(x, y);
    if (cell == nullptr)
        return false;
    if (longn < cell->longmin || longn > cell->longmax || latn < cell->latmin || latn > cell->latmax)
        return false;
    for (TNetworkPoint* p : cell->NodeList) {
        if (p->lat != latn || p->long_ != longn)
            continue;
        if (p->IsShapePoint() && !shapeok)
            continue;
        const std::int32_t layer = p->IsShapePoint() ? 0 : p->AsNode()->Layer;
        if (layer != layern && layer != 0)
            continue;
        if (p->IsShapePoint()) {
            sp = p->AsShapePoint();
        } else {
            n = p->AsNode();
        }
        return true;
    }
    return false;
}

// A full scan of every cell, in key order.
bool THashTable::SearchNodePoly(std::int32_t polyidn, std::string_view CENIDn, TNode*& n) const {
    n = nullptr;
    for (THashEntry* cell : *this) {
        for (TNetworkPoint* p : cell->NodeList) {
            TNode* node = p->AsNode();
            if (node != nullptr && node->PolyId == polyidn && node->CENID.view() == CENIDn) {
                n = node;
                return true;
            }
        }
    }
    return false;
}

namespace {
// Only types 1..10 can be selected; entry 0 is never read.
bool TypeSelected(int type, const std::array<bool, 11>& selection) {
    return type >= 1 && type <= 10 && selection[static_cast<std::size_t>(type)];
}
} // namespace

// The first drawn node, in cell-key order and then list order, whose label matches; with restrict
// only types selected in the window count.
TNode* THashTable::FindNodeByName(std::string_view pattern, bool restrict,
                                  const TWindowSettings& window) const {
    const TNamePattern prepared(pattern);
    for (THashEntry* cell : *this) {
        for (TNetworkPoint* p : cell->NodeList) {
            TNode* n = p->AsNode();
            if (n == nullptr || !n->IsDrawnN)
                continue;
            if (restrict && !TypeSelected(n->NType, window.ExtractNodeTypes))
                continue;
            if (prepared.Matches(n->alabel))
                return n;
        }
    }
    return nullptr;
}

// Each link is looked at once, from its A end half, which is also what is returned. Only the
// link's drawn flag is checked, not that of its node.
TLink* THashTable::FindLinkByName(std::string_view pattern, bool restrict,
                                  const TWindowSettings& window) const {
    const TNamePattern prepared(pattern);
    for (THashEntry* cell : *this) {
        for (TNetworkPoint* p : cell->NodeList) {
            const TNode* n = p->AsNode();
            if (n == nullptr)
                continue;
            for (TLink* half : n->LinkList) {
                const TLinkValues& link = *half->LinkData;
                if (!link.IsDrawnL || !half->IsAEnd())
                    continue;
                if (restrict && !TypeSelected(link.LType, window.ExtractLinkTypes))
                    continue;
                if (prepared.Matches(link.alabel))
                    return half;
            }
        }
    }
    return nullptr;
}

// Looks in the cell at (x, y) first, then in every other cell in key order. When (x, y) has no
// cell the search ends with null.
TLink* THashTable::FindLinkBySerial(std::int32_t serial, std::int32_t x, std::int32_t y) const {
    const THashEntry* first = Address(x, y);
    if (first == nullptr)
        return nullptr;
    auto inCell = [serial](const THashEntry& cell) -> TLink* {
        for (TNetworkPoint* p : cell.NodeList) {
            const TNode* n = p->AsNode();
            if (n == nullptr)
                continue;
            for (TLink* half : n->LinkList) {
                if (half->LinkData->IsDrawnL && half->IsAEnd() && half->LinkData->serial == serial)
                    return half;
            }
        }
        return nullptr;
    };
    if (TLink* found = inCell(*first))
        return found;
    for (THashEntry* cell : *this) {
        if (cell == first)
            continue;
        if (TLink* found = inCell(*cell))
            return found;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Upkeep of derived data

void THashTable::updatepolygons() {
    // The same as scanning the cells for one with polygons: the cells keep count.
    if (polygonCells_ > 0)
        HasPolygons = true;
}

// The window's extent starts inverted, ±512000, so the first node sets it; with no nodes XMin
// stays above XMax. Only nodes extend it, not shape points.
void THashTable::fixrectangles(TWindowSettings& window) {
    window.XMin = window.YMin = 512000;
    window.XMax = window.YMax = -512000;
    for (THashEntry* cell : *this) {
        for (TNetworkPoint* p : cell->NodeList) {
            TNode* n = p->AsNode();
            if (n == nullptr)
                continue;
            // The cell's own unions are recomputed once after its nodes, which gives the same result
            // as recomputing them after every link and polygon.
            for (TLink* half : n->LinkList) {
                if (half->IsAEnd())
                    half->LinkData->RecomputeRectangleOnly();
            }
            n->UpdateRectangleOnly();
            window.XMin = std::min(window.XMin, n->x_cent);
            window.YMin = std::min(window.YMin, n->y_cent);
            window.XMax = std::max(window.XMax, n->x_cent);
            window.YMax = std::max(window.YMax, n->y_cent);
        }
        cell->updatelinkrectangle();
        cell->updatenoderectangle();
    }
}

// Rebuilds every cell's lat/long ranges from its points.
void THashTable::fixlonglat() {
    for (THashEntry* cell : *this) {
        cell->ResetLongLat();
        for (const TNetworkPoint* p : cell->NodeList)
            cell->updatelonglat(*p);
    }
}

// xdist and ydist become the widest and tallest link rectangle among links whose A end is in the
// cell; cells with no such link keep their values.
void THashTable::ResetDistances() {
    for (THashEntry* cell : *this) {
        bool any = false;
        std::int64_t xd = 0;
        std::int64_t yd = 0;
        for (TNetworkPoint* p : cell->NodeList) {
            const TNode* n = p->AsNode();
            if (n == nullptr)
                continue;
            for (const TLink* half : n->LinkList) {
                if (!half->IsAEnd())
                    continue;
                any = true;
                xd = std::max(xd, half->LinkData->LinkRect.Width());
                yd = std::max(yd, half->LinkData->LinkRect.Height());
            }
        }
        if (any) {
            cell->xdist = ClampToInt32(xd);
            cell->ydist = ClampToInt32(yd);
        }
    }
}

// Fits the string lists of every node and of every link, the links reached from both of their
// ends, and recomputes each cell's polygon rectangle.
void THashTable::FixStrings() {
    TNetwork& net = *network_;
    for (THashEntry* cell : *this) {
        for (TNetworkPoint* p : cell->NodeList) {
            TNode* n = p->AsNode();
            if (n == nullptr)
                continue;
            ResetStrings(n->AttString, net.NodeDef, n->NType);
            for (TLink* half : n->LinkList)
                ResetStrings(half->LinkData->AttString, net.LinkDef, half->LinkData->LType);
        }
        cell->updatenoderectangle();
    }
    // The templates are not in the cells, and the system strings follow the system type.
    ResetStrings(net.InitialNode.AttString, net.NodeDef, net.InitialNode.NType);
    ResetStrings(net.InitialLink.AttString, net.LinkDef, net.InitialLink.LType);
    ResetStrings(net.SystemStrings, net.SystemDef, 1);
}

// Distances, rectangles, lat/long ranges and strings, in that order.
void THashTable::FixAll(TWindowSettings& window) {
    ResetDistances();
    fixrectangles(window);
    fixlonglat();
    FixStrings();
}

// The network's NodeDef, compared by address, selects the nodes; any other class is applied to the
// links, which are reached from both ends. Values are resized only when their byte size differs
// from 8 per attribute; the matching template is fitted as well.
void THashTable::ResetAttributeSizes(const TEntityClass& EntityDef) {
    TNetwork& net = *network_;
    const bool nodes = &EntityDef == &net.NodeDef;
    auto fitNode = [&](TNode& n) {
        const std::int32_t count = EntityDef.AttributeCount(n.NType);
        if (8 * count != n.ValueSize)
            n.ResizeValues(count);
    };
    auto fitLink = [&](TLinkValues& l) {
        const std::int32_t count = EntityDef.AttributeCount(l.LType);
        if (8 * count != l.ValueSize)
            l.ResizeValues(count);
    };
    ForEachNode([&](TNode& n) {
        if (nodes) {
            fitNode(n);
        } else {
            for (TLink* half : n.LinkList)
                fitLink(*half->LinkData);
        }
    });
    if (nodes) {
        fitNode(net.InitialNode);
    } else {
        fitLink(net.InitialLink);
    }
}

// Only cells in touched_ have their flags cleared, so every cell with a flag set must be listed
// there.
void THashTable::UntouchAll() {
    for (THashEntry* cell : touched_)
        cell->NodeTouch = cell->LinkTouch = false;
    touched_.clear();
}

// A touched cell clears the whole touched list, so touched_ never keeps the dying cell; a far cell
// is erased from farCells_.
void THashTable::ForgetCell(THashEntry& cell) {
    if (cell.NodeTouch || cell.LinkTouch)
        UntouchAll();
    if (cell.reachesFar_)
        std::erase(farCells_, &cell);
}

// Clears every touched flag and every far flag with their lists.
void THashTable::ForgetAllCells() {
    UntouchAll();
    for (THashEntry* cell : farCells_)
        cell->reachesFar_ = false;
    farCells_.clear();
}

// Returns in key order the cells that may have rectangles within the plane rectangle: those whose
// cell numbers lie within two cells of it, plus the far cells outside that window.
void THashTable::CellsNear(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom,
                           std::vector<THashEntry*>& out) const {
    out.clear();
    const std::int32_t ordered = OrderedCells();
    // Floor division written for non-negative sizes: cellOf(-1, 100) is -((1 + 99) / 100) = -1.
    const auto cellOf = [](std::int64_t v, std::int64_t size) {
        return v >= 0 ? v / size : -((-v + size - 1) / size);
    };
    // A cell that does not reach far keeps its rectangles within a cell of its extent: two cells
    // more on each side leave no doubt at the edges.
    const std::int64_t cx0 = std::max<std::int64_t>(cellOf(left, MyXCellSize) - 2, -32768);
    const std::int64_t cx1 = std::min<std::int64_t>(cellOf(right, MyXCellSize) + 2, 32767);
    const std::int64_t cy0 = std::max<std::int64_t>(cellOf(top, MyYCellSize) - 2, -32768);
    const std::int64_t cy1 = std::min<std::int64_t>(cellOf(bottom, MyYCellSize) + 2, 32767);
    // Looking row by row costs a few binary searches a row: with many rows, or cells still waiting
    // to be put in order, every cell is a candidate.
    if (waitingCells_ > 0 || cx0 > cx1 || cy0 > cy1 || (cy1 - cy0 + 1) * 40 >= ordered) {
        out.assign(begin(), end());
        return;
    }
    const auto first = begin();
    const auto last = begin() + ordered;
    // Keys from (a, cy) to (b, cy) are contiguous in the ordered list when a and b have the same
    // sign.
    auto take = [&](std::int64_t a, std::int64_t b, std::int64_t cy) {
        const std::int32_t lo = MyKeyRecord::Make(a, cy).whole;
        const std::int32_t hi = MyKeyRecord::Make(b, cy).whole;
        auto at = std::lower_bound(
            first, last, lo, [](const THashEntry* c, std::int32_t key) { return c->MyKey.whole < key; });
        for (; at != last && (*at)->MyKey.whole <= hi; ++at)
            out.push_back(*at);
    };
    // Keys order a row by its cell numbers as 16-bit unsigned values: the ones from 0 up first.
    for (std::int64_t cy = cy0; cy <= cy1; ++cy) {
        if (cx1 >= 0)
            take(std::max<std::int64_t>(cx0, 0), cx1, cy);
        if (cx0 < 0)
            take(cx0, std::min<std::int64_t>(cx1, -1), cy);
    }
    // Far cells inside the window are already in the output; only those outside are added, then
    // sorted and merged so the whole output stays in key order.
    const std::size_t near = out.size();
    for (THashEntry* cell : farCells_) {
        const std::int64_t cx = cell->MyKey.xkey();
        const std::int64_t cy = cell->MyKey.ykey();
        if (cx < cx0 || cx > cx1 || cy < cy0 || cy > cy1)
            out.push_back(cell);
    }
    if (out.size() > near) {
        const auto byKey = [](const THashEntry* a, const THashEntry* b) {
            return a->MyKey.whole < b->MyKey.whole;
        };
        std::sort(out.begin() + static_cast<std::ptrdiff_t>(near), out.end(), byKey);
        std::inplace_merge(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(near), out.end(), byKey);
    }
}

// While plotting nothing changes. A pen plot touches every cell for both nodes and links; an empty
// rectangle leaves every cell untouched.
void THashTable::Touch(const TRect& arect, bool IsPenPlot, const TWindowSettings& w) {
    if (w.Plotting)
        return;
    UntouchAll();
    if (IsPenPlot) {
        touched_.assign(begin(), end());
        for (THashEntry* cell : touched_)
            cell->NodeTouch = cell->LinkTouch = true;
        return;
    }
    if (arect.IsEmpty())
        return; // nothing to repaint
    using I = std::int64_t;
    // Node margins are the label extent plus 20 or the worst node size, whichever is larger; link
    // margins add label extent, worst link size and 20.
    const I mL = std::max<I>(I{w.nodelabelxleft} + 20, w.NodeWorstSize);
    const I mR = std::max<I>(I{w.nodelabelxright} + 20, w.NodeWorstSize);
    const I mT = std::max<I>(I{w.nodelabelytop} + 20, w.NodeWorstSize);
    const I mB = std::max<I>(I{w.nodelabelybot} + 20, w.NodeWorstSize);
    const I lL = I{w.linklabelxleft} + w.LinkWorstSize + 20;
    const I lR = I{w.linklabelxright} + w.LinkWorstSize + 20;
    const I lT = I{w.linklabelytop} + w.LinkWorstSize + 20;
    const I lB = I{w.linklabelybot} + w.LinkWorstSize + 20;
    // The zoom row's scroll step widens every box further.
    const I g = ZoomRow(w.ZoomState).scrollstep;
    // The box, in plane coordinates, is moved to the screen by the scroll, grown, and tested for
    // overlap with the repainted rectangle widened by the margins.
    auto touches = [&](TRect box, I grow, I left, I right, I top, I bottom) {
        const I bl = I{box.left} + w.XScroll - grow;
        const I br = I{box.right} + w.XScroll + grow;
        const I bt = I{box.top} + w.YScroll - grow;
        const I bb = I{box.bottom} + w.YScroll + grow;
        return bl <= I{arect.right} + left && br >= I{arect.left} - right && bt <= I{arect.bottom} + top &&
               bb >= I{arect.top} - bottom;
    };
    // No cell whose rectangles stay further from the repainted rectangle (in plane coordinates) than
    // the widest margin is touched.
    const I reach = std::max({I{0}, I{w.NodeWorstSize} + g + std::max({mL, mR, mT, mB}),
                              I{w.LinkWorstSize} + g + std::max({lL, lR, lT, lB})});
    // Screen coordinates minus the scroll give the plane coordinates CellsNear works in.
    CellsNear(I{arect.left} - w.XScroll - reach, I{arect.top} - w.YScroll - reach,
              I{arect.right} - w.XScroll + reach, I{arect.bottom} - w.YScroll + reach, nearCells_);
    for (THashEntry* cell : nearCells_) {
        // Each box starts as the cell's own bounds, so a cell with empty unions still covers its
        // own area.
        TRect nodeBox{cell->x1, cell->y1, cell->x2, cell->y2};
        nodeBox.Include(cell->compositerectangle);
        TRect linkBox{cell->x1, cell->y1, cell->x2, cell->y2};
        linkBox.Include(cell->linkcomprectangle);
        cell->NodeTouch = touches(nodeBox, I{w.NodeWorstSize} + g, mL, mR, mT, mB);
        cell->LinkTouch = touches(linkBox, I{w.LinkWorstSize} + g, lL, lR, lT, lB);
        if (cell->NodeTouch || cell->LinkTouch)
            touched_.push_back(cell);
    }
}

// A full count over the cells, unlike the bound NoteListSize keeps.
std::int32_t THashTable::MaxNodeListSize() const {
    std::int32_t m = 0;
    for (const THashEntry* cell : *this)
        m = std::max(m, cell->NodeList.Count());
    return m;
}

// Counts nodes and shape points alike.
std::int64_t THashTable::PointCount() const {
    std::int64_t n = 0;
    for (const THashEntry* cell : *this)
        n += cell->NodeList.Count();
    return n;
}

// ---------------------------------------------------------------------------------------------
// Counts

namespace {
// Types 1..10 keep the index into the eleven counters in range.
bool CountedNode(const TNode& n, const TWindowSettings& w, const TElementFilter& filter) {
    return n.IsDrawnN && n.ValidLayer(w) && n.NType >= 1 && n.NType <= 10 && filter.PassesNode(n);
}
} // namespace

// Counts, by type, the drawn nodes on valid layers that the filter passes; entry 0 stays zero.
void THashTable::NumberOfNodes(elevenintegers& NumberElements, const TWindowSettings& window,
                               const TElementFilter& filter) const {
    NumberElements.fill(0);
    ForEachNode([&](const TNode& n) {
        if (CountedNode(n, window, filter))
            ++NumberElements[n.NType];
    });
}

// The same nodes as NumberOfNodes, counted only when they have polygons.
void THashTable::NumberOfPolygons(elevenintegers& NumberElements, const TWindowSettings& window,
                                  const TElementFilter& filter) const {
    NumberElements.fill(0);
    ForEachNode([&](const TNode& n) {
        if (CountedNode(n, window, filter) && !n.MyPolygonList.IsEmpty())
            ++NumberElements[n.NType];
    });
}

// Each link is counted once, from the half at its A end, and only when that A end node is drawn
// and on a valid layer.
void THashTable::NumberOfLinks(elevenintegers& NumberElements, const TWindowSettings& window,
                               const TElementFilter& filter) const {
    NumberElements.fill(0);
    ForEachNode([&](const TNode& n) {
        if (!n.IsDrawnN || !n.ValidLayer(window))
            return;
        for (const TLink* half : n.LinkList) {
            const TLinkValues& l = *half->LinkData;
            // Deleted links are not counted: an export must not announce elements it will not write.
            if (half->IsAEnd() && l.IsDrawnL && l.LType >= 1 && l.LType <= 10 && filter.PassesLink(l)) {
                ++NumberElements[l.LType];
            }
        }
    });
}

// ---------------------------------------------------------------------------------------------
// Name tables and renaming

void THashTable::BuildNameTables() {
    // Replaces any earlier tables; nodes and links, the latter from their A end halves, go into
    // the bucket of their label's byte sum.
    nameTables_ = std::make_unique<NameTables>();
    ForEachNode([&](TNode& n) {
        nameTables_->nodes[static_cast<std::size_t>(totalascii(n.alabel))].push_back(&n);
        for (TLink* half : n.LinkList) {
            if (half->IsAEnd())
                nameTables_->links[static_cast<std::size_t>(totalascii(half->LinkData->alabel))].push_back(
                    half);
        }
    });
}

// Null when no tables are built. Only the bucket of aname's own sum is searched, and the first
// drawn node matching it as a pattern wins.
TNode* THashTable::GetTabledNodeName(std::string_view aname) const {
    if (!nameTables_)
        return nullptr;
    const TNamePattern pattern(aname);
    for (TNode* n : nameTables_->nodes[static_cast<std::size_t>(totalascii(aname))]) {
        if (n->IsDrawnN && pattern.Matches(n->alabel))
            return n;
    }
    return nullptr;
}

// As GetTabledNodeName, for links whose record is drawn.
TLink* THashTable::GetTabledLinkName(std::string_view aname) const {
    if (!nameTables_)
        return nullptr;
    const TNamePattern pattern(aname);
    for (TLink* half : nameTables_->links[static_cast<std::size_t>(totalascii(aname))]) {
        if (half->LinkData->IsDrawnL && pattern.Matches(half->LinkData->alabel))
            return half;
    }
    return nullptr;
}

void THashTable::DestroyNameTables() {
    nameTables_.reset();
}

namespace {
// Replaces left to right, resuming after each inserted text, so that a replacement containing the
// searched text cannot loop; an empty search text changes nothing.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
    std::string result(text);
    if (from.empty())
        return result;
    std::size_t pos = 0;
    while ((pos = result.find(from, pos)) != std::string::npos) {
        result.replace(pos, from.size(), to);
        // The search resumes past the inserted text: "aa" with "a" replaced by "aa" gives "aaaa",
        // each original letter doubled once.
        pos += to.size();
    }
    return result;
}
} // namespace

// Returns the number of names changed; a result that, once cut to kMaxNameLength, equals the old
// name is not counted. Node labels of drawn nodes, or labels of drawn links taken from their A
// end, are renamed.
std::int32_t THashTable::ReplaceNames(std::string_view FromText, std::string_view ToText, bool nodes) {
    std::int32_t changed = 0;
    if (FromText.empty())
        return changed;
    auto rename = [&](TText& name) {
        if (name.view().find(FromText) == std::string_view::npos)
            return;
        std::string renamed(CutText(ReplaceAll(name.view(), FromText, ToText), kMaxNameLength));
        if (renamed == name.view())
            return;
        name = renamed;
        ++changed;
    };
    ForEachNode([&](TNode& n) {
        if (nodes) {
            if (n.IsDrawnN)
                rename(n.alabel);
            return;
        }
        for (TLink* half : n.LinkList) {
            if (half->IsAEnd() && half->LinkData->IsDrawnL)
                rename(half->LinkData->alabel);
        }
    });
    return changed;
}

// ---------------------------------------------------------------------------------------------
// The grid

void THashTable::Rebalance(TWindowSettings& window) {
    // Every cell must be in order before cells are taken apart.
    SettleLoad();
    // Shrinking: while the largest list holds at least kCellLimit points, both cell sizes are
    // halved, as 1000, 500, 250, and it stops when a size would go below kMinCellSize or halving
    // no longer shrinks the largest list. A grid marked enlarged is not shrunk here.
    if (!GridEnlarged && maxListBound_ >= kCellLimit) {
        std::int32_t current = MaxNodeListSize();
        maxListBound_ = current;
        while (current >= kCellLimit) {
            const std::int32_t nx = MyXCellSize / 2;
            const std::int32_t ny = MyYCellSize / 2;
            // Coincident points never spread out: stop when halving no longer helps or cells get too small.
            if (nx < kMinCellSize || ny < kMinCellSize)
                break;
            RebuildWithCells(nx, ny, window);
            GridShrunk = true;
            const std::int32_t after = MaxNodeListSize();
            maxListBound_ = after;
            if (after >= current)
                break;
            current = after;
        }
    }
    // Enlarging: unless the grid was shrunk, sizes double up to kMaxCellSize while the table has
    // at least kCellLimit cells, stopping when both sizes are already at the cap.
    if (!GridShrunk) {
        while (Count() >= kCellLimit) {
            const std::int32_t nx = std::min(MyXCellSize * 2, kMaxCellSize);
            const std::int32_t ny = std::min(MyYCellSize * 2, kMaxCellSize);
            if (nx == MyXCellSize && ny == MyYCellSize)
                break;
            RebuildWithCells(nx, ny, window);
            GridEnlarged = true;
        }
    }
}

// NaN becomes 0; other values are clamped to ±512000 and rounded under the current rounding mode,
// where the default gives 2.5 → 2.
std::int32_t PlaneCoordinate(double v) {
    if (std::isnan(v))
        return 0;
    return static_cast<std::int32_t>(std::nearbyint(std::clamp(v, -512000.0, 512000.0)));
}

// The side values are used only when present, not NaN and still rounding to the point's integer
// position; a point moved by integer coordinates thus falls back to those.
TRealPoint THashTable::RealPosition(const TNetworkPoint& p) const {
    const double* side = p.IsShapePoint() ? shapePoints_.Side(static_cast<const TShapePoint*>(&p))
                                          : nodes_.Side(static_cast<const TNode*>(&p));
    if (side != nullptr && !std::isnan(side[0]) && PlaneCoordinate(side[0]) == p.x_cent &&
        PlaneCoordinate(side[1]) == p.y_cent)
        return {side[0], side[1]};
    return {static_cast<double>(p.x_cent), static_cast<double>(p.y_cent)};
}

// Rejects infinite and NaN input. An integer position stores NaN in any existing side values;
// another one asks the pool to make them. Example: 3.4 gives x_cent 3 with 3.4 kept on the side.
// The point's cell and key are not changed here.
bool THashTable::SetRealPosition(TNetworkPoint& p, double x, double y) {
    if (!std::isfinite(x) || !std::isfinite(y))
        return false;
    const std::int32_t ix = PlaneCoordinate(x);
    const std::int32_t iy = PlaneCoordinate(y);
    const bool exact = x == ix && y == iy;
    // An integer position needs no side values; they are made only for the first real one.
    double* side = p.IsShapePoint() ? shapePoints_.Side(static_cast<TShapePoint*>(&p), !exact)
                                    : nodes_.Side(static_cast<TNode*>(&p), !exact);
    if (side != nullptr) {
        side[0] = exact ? std::numeric_limits<double>::quiet_NaN() : x;
        side[1] = exact ? std::numeric_limits<double>::quiet_NaN() : y;
    }
    p.x_cent = ix;
    p.y_cent = iy;
    return true;
}

// A pair of NaN when the point has no side values.
std::array<double, 2> THashTable::SideValues(const TNetworkPoint& p) const {
    const double* side = p.IsShapePoint() ? shapePoints_.Side(static_cast<const TShapePoint*>(&p))
                                          : nodes_.Side(static_cast<const TNode*>(&p));
    if (side == nullptr)
        return {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()};
    return {side[0], side[1]};
}

// Side values are made unless both are NaN; a pair with one NaN is stored as it is.
void THashTable::SetSideValues(TNetworkPoint& p, const std::array<double, 2>& values) {
    const bool none = std::isnan(values[0]) && std::isnan(values[1]);
    double* side = p.IsShapePoint() ? shapePoints_.Side(static_cast<TShapePoint*>(&p), !none)
                                    : nodes_.Side(static_cast<TNode*>(&p), !none);
    if (side != nullptr) {
        side[0] = values[0];
        side[1] = values[1];
    }
}

// Settles everything, then finds or makes the cell of the key without a limit and replaces its
// list with the points in the given order, each keyed against this cell's corner whatever its
// position.
THashEntry* THashTable::SetCellPoints(std::int32_t cellKey, const std::vector<TNetworkPoint*>& points) {
    SettleLoad();
    const MyKeyRecord k{cellKey};
    bool refused = false;
    THashEntry* cell = FindOrCreateCell(k.xkey(), k.ykey(), refused, false);
    if (cell == nullptr)
        return nullptr;
    cell->NodeList.Clear();
    for (TNetworkPoint* p : points) {
        p->setkey(p->x_cent, p->y_cent, cell->x1, cell->y1);
        cell->NodeList.Insert(cell->NodeList.Count(), p);
    }
    NoteListSize(cell->NodeList.Count());
    return cell;
}

// Sizes are clamped here, and RestorePoints may enlarge them further.
void THashTable::FinishReposition(const std::vector<TNetworkPoint*>& points, std::int32_t XCell,
                                  std::int32_t YCell, TWindowSettings& window) {
    MyXCellSize = std::clamp(XCell, kMinCellSize, kMaxCellSize);
    MyYCellSize = std::clamp(YCell, kMinCellSize, kMaxCellSize);
    RestorePoints(points);
    // What fixrectangles, ResetDistances and fixlonglat do, in one pass over the cells: a network
    // of millions of points is mostly waiting for memory, and each pass visits every point again.
    window.XMin = window.YMin = 512000;
    window.XMax = window.YMax = -512000;
    for (THashEntry* cell : *this) {
        cell->ResetLongLat();
        TRect links = TRect::Empty();
        // xdist and ydist change only when the cell holds a link from its A end, as in
        // ResetDistances.
        bool any = false;
        std::int64_t xd = 0;
        std::int64_t yd = 0;
        for (TNetworkPoint* p : cell->NodeList) {
            cell->updatelonglat(*p);
            TNode* n = p->AsNode();
            if (n == nullptr)
                continue;
            for (TLink* half : n->LinkList) {
                if (!half->IsAEnd())
                    continue;
                TLinkValues& link = *half->LinkData;
                link.RecomputeRectangleOnly();
                any = true;
                xd = std::max(xd, link.LinkRect.Width());
                yd = std::max(yd, link.LinkRect.Height());
                // Only links of drawn nodes enter the cell's link rectangle, as in
                // updatelinkrectangle.
                if (n->IsDrawnN)
                    links.Include(link.LinkRect);
            }
            n->UpdateRectangleOnly();
            window.XMin = std::min(window.XMin, n->x_cent);
            window.YMin = std::min(window.YMin, n->y_cent);
            window.XMax = std::max(window.XMax, n->x_cent);
            window.YMax = std::max(window.YMax, n->y_cent);
        }
        if (any) {
            cell->xdist = ClampToInt32(xd);
            cell->ydist = ClampToInt32(yd);
        }
        cell->linkcomprectangle = links;
        cell->updatenoderectangle(); // notes the cell's reach for both rectangles
    }
}

// The sizes are not clamped here; RestorePoints fits them into the allowed range.
void THashTable::RebuildWithCells(std::int32_t XCell, std::int32_t YCell, TWindowSettings& window) {
    const std::vector<TNetworkPoint*> points = TakePoints();
    MyXCellSize = XCell;
    MyYCellSize = YCell;
    RestorePoints(points);
    ResetDistances();
    fixrectangles(window);
    fixlonglat();
}

// Points come out in cell-key order and then list order. The name tables, the cache and the
// touched and far lists are dropped before the cells they point into.
std::vector<TNetworkPoint*> THashTable::TakePoints() {
    SettleLoad();
    std::vector<TNetworkPoint*> points;
    points.reserve(static_cast<std::size_t>(PointCount()));
    nameTables_.reset();
    cellCache_.fill(nullptr);
    ForgetAllCells();
    for (THashEntry* cell : *this) {
        for (TNetworkPoint* p : cell->NodeList)
            points.push_back(p);
        cell->NodeList.Clear(); // the points move; the cell releases only its list
        DisposeItem(cell);
    }
    Clear();
    // The list bound starts again from zero for the rebuilt grid.
    maxListBound_ = 0;
    return points;
}

void THashTable::RestorePoints(const std::vector<TNetworkPoint*>& points) {
    // Cells must stay small enough for every point's cell numbers to fit the 16-bit key.
    std::int64_t xFar = 0;
    std::int64_t yFar = 0;
    for (const TNetworkPoint* p : points) {
        // The reach is the larger of x + 1 and -x, so that both 32767 * size + size - 1 and -32768
        // * size fit.
        xFar = std::max({xFar, std::int64_t{p->x_cent} + 1, -std::int64_t{p->x_cent}});
        yFar = std::max({yFar, std::int64_t{p->y_cent} + 1, -std::int64_t{p->y_cent}});
    }
    auto fitting = [](std::int32_t size, std::int64_t far) {
        // Example: a reach of 65536 needs size (65536 + 32767) / 32768 = 2; then 65535 / 2 floors
        // to 32767 and -65536 / 2 to -32768.
        const std::int64_t least = (far + 32767) / 32768; // floor(x / size) within -32768..32767
        return static_cast<std::int32_t>(
            std::clamp<std::int64_t>(std::max<std::int64_t>(size, least), kMinCellSize, kMaxCellSize));
    };
    MyXCellSize = fitting(MyXCellSize, xFar);
    MyYCellSize = fitting(MyYCellSize, yFar);
    // Points come in table order, which a grid of other cell sizes does not keep: they are loaded,
    // so that putting them in order costs one sort rather than an ordered insertion each.
    const bool wasLoading = loading_;
    loading_ = true;
    for (TNetworkPoint* p : points) {
        std::int32_t cx = 0;
        std::int32_t cy = 0;
        CellNumbers(p->x_cent, p->y_cent, cx, cy);
        bool refused = false;
        THashEntry* cell = FindOrCreateCell(cx, cy, refused, false);
        p->setkey(p->x_cent, p->y_cent, cell->x1, cell->y1);
        AddToCell(*cell, p, true); // points at one position keep their order
        NoteListSize(cell->NodeList.Count());
    }
    // Puts all waiting points and cells in order before the previous loading state comes back.
    SettleLoad();
    loading_ = wasLoading;
}

} // namespace zan
