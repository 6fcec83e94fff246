// The record of one step of a network's history, shared by the history and the recovery journal
// that writes steps to a file and reads them back.
#pragma once

#include <array>
#include <cstring>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/History.h"
#include "model/Network.h"
#include "model/WindowSettings.h"

namespace zan {

// ---- the parts of a step ----

template <class T> struct TPair {
    T* live = nullptr;
    std::unique_ptr<T> before; // null: the element was not part of the network (made by the step)
    std::unique_ptr<T> after;  // null: the step took it out for good (buried)
    std::array<double, 2> sideBefore{std::numeric_limits<double>::quiet_NaN(),
                                     std::numeric_limits<double>::quiet_NaN()};
    std::array<double, 2> sideAfter{std::numeric_limits<double>::quiet_NaN(),
                                    std::numeric_limits<double>::quiet_NaN()};
    bool made = false;
    bool buried = false;
};

// Where a point was and where it is after a positions step.
struct TPlace {
    std::int32_t x = 0, y = 0, key = 0;
    std::int32_t long_ = 0, lat = 0, elev = 0;
    std::array<double, 2> side{std::numeric_limits<double>::quiet_NaN(),
                               std::numeric_limits<double>::quiet_NaN()};
    bool operator==(const TPlace& o) const {
        return x == o.x && y == o.y && key == o.key && long_ == o.long_ && lat == o.lat && elev == o.elev &&
               std::memcmp(side.data(), o.side.data(), sizeof(side)) == 0;
    }
};

struct TPlacePair {
    TNetworkPoint* point = nullptr;
    TPlace before, after;
};

struct TCellPair {
    std::int32_t key = 0;
    std::vector<TNetworkPoint*> before, after;
};

// What every step keeps: counts, sums and the grid.
struct TCounters {
    std::int32_t nodes = 0, links = 0;
    TTransformTotals totals;
    bool hasPolygons = false, gridEnlarged = false, gridShrunk = false;
    std::int32_t xcell = 0, ycell = 0;
    bool operator==(const TCounters&) const = default;
};

struct TStacks {
    std::vector<TDeletedItem> deletions;
    TReinitializeStack reinitializations;
    std::vector<TTransformItem> transforms;
};

struct TSchemas {
    TEntityClass nodeDef, linkDef, systemDef;
    std::array<double, kSystemAttributes> systemValues{};
    TStringList systemStrings;
    std::unique_ptr<TNode> initialNode;
    std::unique_ptr<TLinkValues> initialLink;
};

struct TStep {
    std::string name;
    TStepScope scope = TStepScope::elements;
    TWindowSettings* window = nullptr;
    std::unique_ptr<TWindowSettings> windowBefore, windowAfter;
    TCounters countersBefore, countersAfter;
    std::unique_ptr<TStacks> stacksBefore, stacksAfter;
    std::unique_ptr<TSchemas> schemasBefore, schemasAfter;
    std::vector<TPair<TNode>> nodes;
    std::vector<TPair<TShapePoint>> shapes;
    std::vector<TPair<TLinkValues>> links;
    std::vector<TCellPair> cells;
    // A positions step: the points that moved.
    std::vector<TPlacePair> places;
    // A whole or positions step: the points in table order, when the order changed.
    std::vector<TNetworkPoint*> orderBefore, orderAfter;
    std::size_t bytes = 0;
    // The number the recovery journal gave the step when it wrote it (0: not written).
    mutable std::uint64_t journalSeq = 0;
    // While the step is open: where each element's and cell's record is.
    std::unordered_map<const void*, std::size_t> index;
    std::unordered_map<std::int32_t, std::size_t> cellIndex;
};

// The whole state of an element as the history keeps it, and its comparison. Marks that last only
// for one command are neither copied nor compared.
void CopyElementState(TNode& to, const TNode& from);
void CopyElementState(TShapePoint& to, const TShapePoint& from);
void CopyElementState(TLinkValues& to, const TLinkValues& from);
bool SameElementState(const TNode& a, const TNode& b);
bool SameElementState(const TShapePoint& a, const TShapePoint& b);
bool SameElementState(const TLinkValues& a, const TLinkValues& b);
bool SameStacks(const TStacks& a, const TStacks& b);
bool SameSchemas(const TSchemas& a, const TSchemas& b);
bool SameEntityClass(const TEntityClass& a, const TEntityClass& b);

} // namespace zan
