// Deleting and moving many nodes at once: every node on a layer the window does not show, every
// element the window's search does not show, every node the search shows moved onto one layer.
// Deletions are the ordinary soft deletions, each recorded on the undelete stack, so that undelete
// brings them back one record at a time. The caller repaints once when they are done.
#pragma once

#include <cstdint>
#include <functional>

#include "model/Network.h"
#include "model/WindowSettings.h"

namespace zan {

// Called now and then with the nodes looked at so far and the nodes there are; returning false
// stops the command (what it already deleted stays deleted, and can be undeleted).
using TBulkProgress = std::function<bool(std::int64_t done, std::int64_t total)>;

struct TBulkOutcome {
    std::int64_t nodes = 0; // nodes deleted (or moved)
    std::int64_t links = 0; // links deleted on their own
    bool stopped = false;   // the progress callback stopped the command
    bool Any() const { return nodes > 0 || links > 0; }
};

// Deletes every drawn node on a layer the window does not show, with its drawn links (they come back
// with it). Marks the network modified when anything was deleted.
TBulkOutcome DeleteLayers(TNetwork& net, TWindowSettings& window, const TBulkProgress& progress = {});

// Deletes every drawn node that the window's node search does not show (with its drawn links), and
// every drawn link that its link search does not show (each once, on its own). Nothing is deleted
// for a kind of element without a search. Marks the network modified when anything was deleted.
TBulkOutcome DeleteBySearch(TNetwork& net, TWindowSettings& window, const TBulkProgress& progress = {});

// Puts onto `layer` (1..10) every drawn node the window shows: without a node search, those on shown
// layers; with one, those it selects. Deleted nodes stay where they are. Marks the network modified.
TBulkOutcome MoveToLayer(TNetwork& net, const TWindowSettings& window, int layer);

} // namespace zan
