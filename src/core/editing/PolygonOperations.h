// The editing operations on polygons (zones): the clicks of Polygon Insert and Polygon Delete, which
// pick an owner node and then add or remove its vertices (nodes and shape points) one by one,
// Polygon Move, which hands a polygon to another owner, and the merge of two polygons along the run
// of vertices they share (used by Node Merge). Every operation keeps the two polygon lists mirroring
// each other, the owners' rectangles and their cells up to date, and reports what to repaint.
#pragma once

#include <cstdint>

#include "editing/EditResult.h"
#include "model/Network.h"
#include "model/WindowSettings.h"

namespace zan {

enum class TPolygonMode { insert, remove, move };

// A click at the plane point (x, y) in one of the polygon modes. `polyinsertion` is the index in
// the current polygon's vertex list where Polygon Insert puts its next vertex; the edit session
// keeps it between clicks.
//
// Insert and Delete: the first click on a node makes it the current polygon (window.currentpolygon,
// its owner and vertices highlighted); a click on a shape point alone does nothing then. Each
// further click on a node or shape point P:
// - Insert: a vertex already in the list makes new vertices follow it, the owner itself makes them
//   go first; any other point is inserted at `polyinsertion`, which then moves past it.
// - Delete: a vertex is removed (a right click removes it and every vertex after it); other points
//   do nothing.
// Move: the first click picks the owner (window.LastNode), the second hands its polygon to the node
// clicked (PolygonMove); any other second click leaves the owner picked.
void PolygonClick(TNetwork& net, TWindowSettings& window, TPolygonMode mode, std::int32_t x, std::int32_t y,
                  bool rightButton, std::int32_t& polyinsertion, TEditResult& result);

// Inserts `point` into the vertex list of `owner` at `index` (appended when the index is past the
// end). Refused (false, nothing changes) when the point is the owner itself or already a vertex.
bool InsertPolygonVertex(TNetwork& net, TWindowSettings& window, TNode& owner, TNetworkPoint& point,
                         std::int32_t index, TEditResult& result);

// Removes `point` from the vertex list of `owner`, with every vertex after it when `andFollowing`.
// Returns false when the point is not a vertex. A polygon left without vertices no longer exists:
// a polygon search on it is cleared.
bool RemovePolygonVertex(TNetwork& net, TWindowSettings& window, TNode& owner, TNetworkPoint& point,
                         bool andFollowing, TEditResult& result);

// Hands the polygon of `from` to `to`: `to` takes the vertex list and `from` is left without one,
// and every vertex lists `to` among its owners instead of `from`. A polygon search on `from` follows
// its polygon. Refused (false, nothing changes) when `to` is `from`, already owns a polygon or is a
// vertex of the polygon, or when `from` has no vertex.
bool PolygonMove(TNetwork& net, TWindowSettings& window, TNode& from, TNode& to, TEditResult& result);

// Merges the polygon of `giving` into the polygon of `receiving` along the run of vertices they
// share (or hands the whole polygon over when `receiving` has none). Returns false, changing
// nothing, when the polygons do not share one unbroken run of at least two vertices that leaves
// each of them a vertex of its own, or when `receiving` would become a vertex of its own polygon.
// The caller updates both polygons' rectangles (TNode::UpdateRectangle).
bool MergePolygons(TNode& giving, TNode& receiving);

// Keeps `window`'s polygon search on a polygon that exists after an edit made in any view of the
// network: a search follows a polygon moved to another owner (TEditResult::movedPolygons) and is
// cleared when its owner's vertex list became empty or the owner is no longer drawn. Returns
// whether the search changed (the window then repaints everything).
bool KeepPolygonSearch(TWindowSettings& window, const TEditResult& result);

} // namespace zan
