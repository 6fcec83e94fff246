/*
 * Keeps the reinitialize undo stack at a bounded size, dropping the oldest records first, and
 * builds a network with fresh schemas and adjusted template settings.
 */
#include "model/Network.h"

#include <utility>

namespace zan {

void TReinitializeStack::Push(TReinitializeData record) {
    records_.push_back(std::move(record));
    while (records_.size() > kReinitializeUndoLimit)
        records_.pop_front();
}

bool TReinitializeStack::Pop(TReinitializeData& record) {
    if (records_.empty())
        return false;
    record = std::move(records_.back());
    records_.pop_back();
    return true;
}

// History and Hash are given the network while it is still being built.
TNetwork::TNetwork()
    : NodeDef(NewNodeSchema()), LinkDef(NewLinkSchema()), SystemDef(NewSystemSchema()), History(*this), Hash(*this) {
    InitialNode.Layer = 1;
    InitialLink.IsNodeDelete = true;
}

} // namespace zan
