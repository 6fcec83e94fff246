// Reinitialize: resets a node's or link's settings and attribute values to the network's template
// (InitialNode, InitialLink), keeping a record of what the element held so that the change can be
// undone. The records of one network (TNetwork::ReinitializeStack) form a stack of at most 1000;
// older ones are dropped.
#pragma once

#include <cstdint>

#include "model/Network.h"
#include "model/WindowSettings.h"

namespace zan {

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
