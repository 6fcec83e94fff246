// One network: the hash table with every element, the three schemas, the system values, the
// template node and link that new elements copy, the element counters and the modified flag. All
// sketch windows showing the network (a window and its views) share one TNetwork; each has its own
// TWindowSettings.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "model/HashTable.h"
#include "model/History.h"
#include "model/NetworkElements.h"
#include "schema/EntityClass.h"

namespace zan {

// One deletion made by an editing operation: a node (with the links that went with it) or a link on
// its own, with the end node picked first.
struct TDeletedItem {
    TNode* node = nullptr;
    TLinkValues* link = nullptr; // a link deletion's link, else null
    bool IsNodeDelete = false;
    bool operator==(const TDeletedItem&) const = default;
};

// What one element held before it was reinitialized from the network's template.
struct TReinitializeData {
    std::uint8_t NLType = 0;
    TText alabel;
    bool HasALabel = false;
    bool Suppress = false;
    bool IsFeature = false;
    std::vector<double> NLValues; // as many as the old type defines
    std::uint8_t Font = 0;
    std::uint8_t Place = 0;
    std::uint8_t Layer = 0;
    std::array<std::uint8_t, 2> selectlabel{};
    std::uint8_t PolygonStyle = 0;
    std::uint8_t BitmapOverride = 0;
    TNode* ChangedNode = nullptr;
    TLinkValues* ChangedLink = nullptr;
    std::int32_t long_ = 0;
    std::int32_t lat = 0;
    std::int32_t elev = 0;
    bool operator==(const TReinitializeData&) const = default;
};

inline constexpr std::size_t kReinitializeUndoLimit = 1000;

// What a transform of the whole network does. TakeStack undoes the newest transform; DoNothing moves
// no point but puts every point into the cell of its position again.
enum class TransformAction : std::int32_t {
    TranslateIt = 0,
    ReScaleIt = 1,
    RotateIt = 2,
    TakeStack = 3,
    DoNothing = 4
};

// One transform that can be undone.
struct TTransformItem {
    TransformAction AnAction = TransformAction::DoNothing;
    double XValue = 0;        // x offset, x factor or angle in degrees
    double YValue = 0;        // y offset or y factor; 0 for a rotation
    bool ExemptState = false; // nodes of layers not shown were left in place
    // The layer thresholds and the zoom state that decided which nodes were left in place.
    std::array<std::int32_t, 11> selectedlayers{};
    std::int32_t ZoomState = 0;
    bool operator==(const TTransformItem&) const = default;
};

// The sums of the transforms made so far, shown in the transform dialogs.
struct TTransformTotals {
    double tx = 0, ty = 0; // translations
    double sx = 1, sy = 1; // scale factors
    double theta = 0;      // rotation in degrees, within 0..360
    bool operator==(const TTransformTotals&) const = default;
};

// The reinitializations that can be undone, newest last.
class TReinitializeStack {
public:
    bool Empty() const { return records_.empty(); }
    std::size_t Size() const { return records_.size(); }
    // Adds a record, dropping the oldest when more than kReinitializeUndoLimit are held.
    void Push(TReinitializeData record);
    // Takes the newest record off; false when there is none.
    bool Pop(TReinitializeData& record);
    void Clear() { records_.clear(); }
    const std::deque<TReinitializeData>& Records() const { return records_; }

private:
    std::deque<TReinitializeData> records_;
};

class TNetwork {
public:
    TNetwork();
    TNetwork(const TNetwork&) = delete;
    TNetwork& operator=(const TNetwork&) = delete;

    TEntityClass NodeDef;
    TEntityClass LinkDef;
    TEntityClass SystemDef;
    std::array<double, kSystemAttributes> SystemValues{};
    TStringList SystemStrings;

    // Nodes and links created so far; the node counter also gives new nodes their serial numbers.
    std::int32_t NumberOfNodes = 0;
    std::int32_t NumberOfLinks = 0;

    // The templates whose type, settings and values new elements take.
    TNode InitialNode{0, 0, 0, 0};
    TLinkValues InitialLink;

    bool Modified = false;

    // Deletions in the order they were made, undone last first.
    std::vector<TDeletedItem> DeleteStack;
    // Reinitializations, undone last first (every view of the network shares both stacks).
    TReinitializeStack ReinitializeStack;
    // Transforms, undone last first, and their sums.
    std::vector<TTransformItem> TransformStack;
    TTransformTotals TransformTotals;

    // Every action's changes, to undo and redo them. Its records refer to elements of the table
    // but own none of them: the table releases every element, kept ones included.
    THistory History;
    // The journal that writes the history down as it happens (see files/Journal.h), if any. It goes
    // before the history, which it watches.
    std::unique_ptr<THistoryObserver> Journal;

    // Declared last so that it is released first, while everything its elements refer to exists.
    THashTable Hash;
};

} // namespace zan
