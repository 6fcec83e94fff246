// Reinitialize: resets a node's or link's settings and attribute values to the network's template
// (InitialNode, InitialLink), keeping a record of what the element held so that the change can be
// undone. The records of one network form a stack of at most 1000; older ones are dropped.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "model/Network.h"

namespace zan {

// The options of the "Reinitialize Options" dialog: keep labels, keep attribute values.
struct TReinitializeOptions {
    bool ExemptNames = true;
    bool ExemptAttributes = true;
};

// What one element held before it was reinitialized.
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
};

inline constexpr std::size_t kReinitializeUndoLimit = 1000;

class TReinitializeStack {
public:
    bool Empty() const { return records_.empty(); }
    std::size_t Size() const { return records_.size(); }
    // Adds a record, dropping the oldest when more than kReinitializeUndoLimit are held.
    void Push(TReinitializeData record);
    // Takes the newest record off; false when there is none.
    bool Pop(TReinitializeData& record);
    void Clear() { records_.clear(); }

private:
    std::deque<TReinitializeData> records_;
};

// Reinitializes a node from InitialNode: type, font, suppression, placement, label selection,
// polygon style, label (unless ExemptNames), feature flag, label offsets, notes, longitude,
// latitude, elevation and bitmap override. The values take the new type's count: with
// ExemptAttributes the old ones stay and new positions are 0, otherwise the template's are copied
// (as many as both have, the rest 0). The strings follow the same rule and are fitted to the new
// type's string count. Records the old state on `stack`; marks the network modified.
void NodeReinitializeAction(TNetwork& net, const TReinitializeOptions& options, TReinitializeStack& stack,
                            TNode& n);
// The same for a link from InitialLink (no layer, polygon style or coordinates).
void LinkReinitializeAction(TNetwork& net, const TReinitializeOptions& options, TReinitializeStack& stack,
                            TLinkValues& l);

// Puts the newest reinitialized element back as it was (notes and label offsets excepted), its
// values and strings fitted to the restored type. False when the stack is empty.
bool ReinitializeUndo(TNetwork& net, TReinitializeStack& stack);

// "Reinitialize All Undefined": every drawn node (link) of type 0, each with its own undo record.
// Returns how many were reinitialized.
std::int64_t ReinitializeUndefinedNodes(TNetwork& net, const TReinitializeOptions& options,
                                        TReinitializeStack& stack);
std::int64_t ReinitializeUndefinedLinks(TNetwork& net, const TReinitializeOptions& options,
                                        TReinitializeStack& stack);

} // namespace zan
