/*
 * Carries out the polygon edits. PolygonClick sends a click either down the vertex path (Insert,
 * Delete) or down the move path, and these call InsertPolygonVertex, RemovePolygonVertex and
 * PolygonMove. Each of those keeps an owner's MyPolygonList and every vertex's YourPolygonList
 * mirroring each other, and RefreshPolygon repaints the polygon area before and after its
 * rectangle is updated through the network's hash. The window's currentpolygon, LastNode and
 * LastSp carry the pick from one click to the next, and a click first drops a pick whose node
 * another view has undrawn. MergePolygons works on the two lists alone and leaves rectangles and
 * repainting to its caller.
 */
#include "editing/PolygonOperations.h"

#include <algorithm>
#include <vector>

#include "editing/LinkOperations.h"
#include "editing/NodeOperations.h"

namespace zan {

namespace {

// What a polygon's outline and hatching may reach beyond its vertices.
constexpr std::int32_t kPolygonBuffer = 3;

// How far a point's symbol, and a node's label, may reach from its position.
std::int32_t PointReach(const TWindowSettings& window) {
    // A symbol reaches the larger of the node extent and the worst node size, plus 2: with 6 and 9
    // that is 11.
    return std::max(window.NodeExtent, window.NodeWorstSize) + 2;
}
std::int32_t LabelReach(const TWindowSettings& window) {
    // A label may sit on any side of its node, so the widest of the four label offsets, each plus
    // 20, is taken, and never less than the symbol's reach.
    return std::max({PointReach(window), window.nodelabelxleft + 20, window.nodelabelxright + 20,
                     window.nodelabelytop + 20, window.nodelabelybot + 20});
}

void RepaintPoint(const TWindowSettings& window, const TNetworkPoint* point, TEditResult& result) {
    // LastNode and LastSp are often null, and a pick of one kind leaves the other null.
    if (point != nullptr)
        result.RepaintPoint(point->x_cent, point->y_cent, PointReach(window));
}

// The owner's label and symbol, and its polygon where it was and where it is after a change of the
// vertex list; the owner's cell learns the new rectangle.
void RefreshPolygon(TNetwork& net, const TWindowSettings& window, TNode& owner, TEditResult& result) {
    // The old rectangle must be queued before UpdateRectangle overwrites it, or a shrunken polygon
    // would leave its former outline on screen.
    result.Repaint(owner.PolygonRectangle, kPolygonBuffer);
    owner.UpdateRectangle(net.Hash);
    result.Repaint(owner.PolygonRectangle, kPolygonBuffer);
    result.RepaintPoint(owner.x_cent, owner.y_cent, LabelReach(window));
}

void RemoveOwner(TNetworkPoint& vertex, const TNode& owner) {
    // Runs backward so that Delete does not shift entries still to be checked, and removes every
    // listing of the owner, not just the first.
    for (std::int32_t i = vertex.YourPolygonList.Count() - 1; i >= 0; --i) {
        if (vertex.YourPolygonList[i] == &owner)
            vertex.YourPolygonList.Delete(i);
    }
}

// A polygon search whose owner lost its polygon searches nothing any more.
void DropEmptySearch(TWindowSettings& window, const TNode& owner, TEditResult& result) {
    // Only a search on this owner whose list has become empty is cleared, and then the whole
    // window is repainted.
    if (window.PolygonSearchNode == &owner && owner.MyPolygonList.IsEmpty()) {
        window.PolygonSearchNode = nullptr;
        result.repaintAll = true;
    }
}

// Ends the current polygon's edit in this window: owner and corners lose their highlight.
void EndPolygonEdit(TWindowSettings& window, TEditResult& result) {
    if (TNode* owner = window.currentpolygon) {
        result.Repaint(owner->PolygonRectangle, kPolygonBuffer);
        RepaintPoint(window, owner, result);
        owner->SetActivePolygon(false);
        window.currentpolygon = nullptr;
    }
}

// The pick of a polygon mode moves to `node` or `shape`; the previous pick is drawn plainly again.
void Pick(TWindowSettings& window, TNode* node, TShapePoint* shape, TEditResult& result) {
    // The old pick is repainted before the fields change, so its highlight is erased, and the new
    // one after, so it is drawn.
    RepaintPoint(window, window.LastNode, result);
    RepaintPoint(window, window.LastSp, result);
    window.LastNode = node;
    window.LastSp = shape;
    RepaintPoint(window, node, result);
    RepaintPoint(window, shape, result);
}

void VertexClick(TNetwork& net, TWindowSettings& window, TPolygonMode mode, std::int32_t x, std::int32_t y,
                 bool rightButton, std::int32_t& polyinsertion, TEditResult& result) {
    // Another view may have deleted the owner meanwhile: the edit ends and this click starts anew.
    if (window.currentpolygon != nullptr && !window.currentpolygon->IsDrawnN)
        EndPolygonEdit(window, result);
    TShapePoint* s = nullptr;
    TNode* n = HitPoint(net, window, x, y, s);
    // HitPoint may report a node or a shape point; a node wins, so from here on at most one of n
    // and s is set.
    if (n != nullptr)
        s = nullptr;
    TNode* owner = window.currentpolygon;
    // With no current polygon the click only chooses the owner; polyinsertion 0 puts its first
    // inserted vertex at the front.
    if (owner == nullptr) {
        if (n == nullptr)
            return; // the owner must be a node
        owner = n;
        owner->SetActivePolygon(true);
        window.currentpolygon = owner;
        polyinsertion = 0;
        Pick(window, owner, nullptr, result);
        result.Repaint(owner->PolygonRectangle, kPolygonBuffer);
        result.changed = true;
        return;
    }
    // p is the hit point of either kind; a click on empty space does nothing.
    TNetworkPoint* p = n != nullptr ? static_cast<TNetworkPoint*>(n) : s;
    if (p == nullptr)
        return;
    std::int32_t index = 0;
    const bool isVertex = owner->MyPolygonList.IsInList(p, index);
    if (mode == TPolygonMode::insert) {
        Pick(window, n, s, result);
        result.changed = true;
        if (isVertex) {
            // Clicking a vertex sets where the next insert goes: in [A, B, C] with B at index 1,
            // polyinsertion becomes 2 and the next point goes between B and C.
            polyinsertion = index + 1;
        } else if (p == owner) {
            polyinsertion = 0;
        } else {
            // polyinsertion may be stale after deletions, so it is clamped to 0..Count; it
            // advances only when the insert succeeded, so successive clicks add points in click
            // order.
            const std::int32_t at = std::clamp(polyinsertion, 0, owner->MyPolygonList.Count());
            if (InsertPolygonVertex(net, window, *owner, *p, at, result))
                polyinsertion = at + 1;
        }
        return;
    }
    if (!isVertex)
        return;
    Pick(window, n, s, result);
    RemovePolygonVertex(net, window, *owner, *p, rightButton, result);
    // The insertion point is clamped to the shortened list: with 5 vertices and polyinsertion 5, a
    // right click on index 2 leaves 2 vertices and polyinsertion 2.
    if (polyinsertion > owner->MyPolygonList.Count())
        polyinsertion = owner->MyPolygonList.Count();
}

void MoveClick(TNetwork& net, TWindowSettings& window, std::int32_t x, std::int32_t y, TEditResult& result) {
    // A picked owner that some view has undrawn is dropped, so this click picks afresh.
    if (window.LastNode != nullptr && !window.LastNode->IsDrawnN)
        Pick(window, nullptr, nullptr, result);
    if (window.LastNode == nullptr) {
        if (TNode* n = HitNode(net, window, x, y)) {
            Pick(window, n, nullptr, result);
            result.changed = true;
        }
        return;
    }
    TShapePoint* s = nullptr;
    TNode* n = HitPoint(net, window, x, y, s);
    if (n == nullptr)
        return; // a shape point owns no polygon
    TNode& from = *window.LastNode;
    // On success the pick is cleared so the next click starts a new move; on refusal the owner
    // stays picked.
    if (PolygonMove(net, window, from, *n, result))
        Pick(window, nullptr, nullptr, result);
}

} // namespace

void PolygonClick(TNetwork& net, TWindowSettings& window, TPolygonMode mode, std::int32_t x, std::int32_t y,
                  bool rightButton, std::int32_t& polyinsertion, TEditResult& result) {
    if (mode == TPolygonMode::move) {
        MoveClick(net, window, x, y, result);
    } else {
        // Insert and Delete share one path, which tells them apart by mode.
        VertexClick(net, window, mode, x, y, rightButton, polyinsertion, result);
    }
}

bool InsertPolygonVertex(TNetwork& net, TWindowSettings& window, TNode& owner, TNetworkPoint& point,
                         std::int32_t index, TEditResult& result) {
    std::int32_t at = 0;
    // Refusing the owner and any point already listed keeps this path from adding the owner or a
    // duplicate to its polygon.
    if (&point == &owner || owner.MyPolygonList.IsInList(&point, at))
        return false;
    TMyPolygonList& list = owner.MyPolygonList;
    // The index is clamped: -3 inserts at the front, an index past the end appends.
    list.Insert(std::clamp(index, 0, list.Count()), &point);
    point.YourPolygonList.Add(&owner);
    // A new corner takes the owner's highlight state, so a point added to the polygon being edited
    // shows highlighted at once.
    point.IsActivePolygonCorner = owner.IsActivePolygonOwner;
    RefreshPolygon(net, window, owner, result);
    RepaintPoint(window, &point, result);
    NoteShapeChange(window, result, owner);
    net.Modified = true;
    result.changed = true;
    return true;
}

bool RemovePolygonVertex(TNetwork& net, TWindowSettings& window, TNode& owner, TNetworkPoint& point,
                         bool andFollowing, TEditResult& result) {
    TMyPolygonList& list = owner.MyPolygonList;
    std::int32_t index = 0;
    if (!list.IsInList(&point, index))
        return false;
    // end is exclusive: in [A, B, C, D] removing B takes index 1 only, while andFollowing takes
    // 1..3 and leaves [A].
    const std::int32_t end = andFollowing ? list.Count() : index + 1;
    // The points are copied first because the loop below deletes them from the list they would be
    // read from.
    std::vector<TNetworkPoint*> removed(list.begin() + index, list.begin() + end);
    // Deleting from the back keeps the lower indices valid.
    for (std::int32_t i = end - 1; i >= index; --i)
        list.Delete(i);
    for (TNetworkPoint* v : removed) {
        std::int32_t still = 0;
        // A point also listed at another place stays a vertex and keeps its owner listing and
        // highlight.
        if (list.IsInList(v, still))
            continue; // listed twice: it stays a vertex
        v->IsActivePolygonCorner = false;
        RemoveOwner(*v, owner);
        RepaintPoint(window, v, result);
    }
    RefreshPolygon(net, window, owner, result);
    NoteShapeChange(window, result, owner);
    DropEmptySearch(window, owner, result);
    net.Modified = true;
    result.changed = true;
    return true;
}

bool PolygonMove(TNetwork& net, TWindowSettings& window, TNode& from, TNode& to, TEditResult& result) {
    std::int32_t at = 0;
    // A target that is one of the vertices is refused because its polygon would then contain its
    // owner.
    if (&from == &to || from.MyPolygonList.IsEmpty() || !to.MyPolygonList.IsEmpty() ||
        from.MyPolygonList.IsInList(&to, at))
        return false;
    // A polygon being edited in some view stops being highlighted before it changes hands.
    if (from.IsActivePolygonOwner)
        from.SetActivePolygon(false);
    // As to's list is empty, the swap leaves from with none and gives to the vertices in their
    // order.
    std::swap(from.MyPolygonList, to.MyPolygonList);
    for (TNetworkPoint* v : to.MyPolygonList) {
        for (TNode*& o : v->YourPolygonList) {
            if (o == &from)
                o = &to;
        }
    }
    RefreshPolygon(net, window, from, result);
    RefreshPolygon(net, window, to, result);
    NoteShapeChange(window, result, from);
    NoteShapeChange(window, result, to);
    // The pair lets KeepPolygonSearch, in this window and in any other given this result, carry a
    // search from from to to.
    result.movedPolygons.emplace_back(&from, &to);
    KeepPolygonSearch(window, result);
    net.Modified = true;
    result.changed = true;
    return true;
}

bool KeepPolygonSearch(TWindowSettings& window, const TEditResult& result) {
    TNode* search = window.PolygonSearchNode;
    if (search == nullptr)
        return false;
    // Pairs are applied in order, so moves A to B then B to C in one result carry a search on A to
    // C.
    for (const auto& [from, to] : result.movedPolygons) {
        if (search == from)
            search = to;
    }
    const bool reshaped = std::find(result.reshapedPolygons.begin(), result.reshapedPolygons.end(), search) !=
                          result.reshapedPolygons.end();
    // A search is cleared only when its owner was reshaped in this edit and now has no vertices or
    // is undrawn.
    if (reshaped && (search->MyPolygonList.IsEmpty() || !search->IsDrawnN))
        search = nullptr;
    // An unchanged search returns false, so the window skips the full repaint.
    if (search == window.PolygonSearchNode)
        return false;
    window.PolygonSearchNode = search;
    // The search names its owner.
    if (search != nullptr)
        window.PolygonSearchString = std::string(search->alabel.view());
    return true;
}

bool MergePolygons(TNode& giving, TNode& receiving) {
    TMyPolygonList& G = giving.MyPolygonList;
    TMyPolygonList& R = receiving.MyPolygonList;
    // A giving node without a polygon has nothing to merge, and that counts as success.
    if (G.IsEmpty())
        return true;
    std::int32_t where = 0;
    if (&giving == &receiving || G.IsInList(&receiving, where))
        return false;
    // In a vertex's owner list the giving node becomes the receiving one.
    auto takeOver = [&](TNetworkPoint& v) {
        const std::int32_t i = v.YourPolygonList.IndexOf(&giving);
        if (i < 0)
            return;
        // When the vertex already lists receiving, the giving entry is deleted instead of renamed,
        // so receiving is never listed twice there.
        if (v.YourPolygonList.IndexOf(&receiving) >= 0) {
            v.YourPolygonList.Delete(i);
        } else {
            v.YourPolygonList[i] = &receiving;
        }
    };
    if (R.IsEmpty()) {
        for (TNetworkPoint* v : G) {
            R.Add(v);
            takeOver(*v);
        }
        G.Clear();
        return true;
    }

    const std::int32_t nr = R.Count();
    const std::int32_t ng = G.Count();
    std::vector<bool> sharedR(static_cast<std::size_t>(nr));
    std::vector<bool> sharedG(static_cast<std::size_t>(ng));
    std::int32_t countR = 0;
    std::int32_t countG = 0;
    for (std::int32_t i = 0; i < nr; ++i) {
        // A vertex of R counts as shared only if it lists giving as an owner and appears in G.
        sharedR[static_cast<std::size_t>(i)] =
            R[i]->YourPolygonList.IndexOf(&giving) >= 0 && G.IsInList(R[i], where);
        countR += sharedR[static_cast<std::size_t>(i)] ? 1 : 0;
    }
    for (std::int32_t j = 0; j < ng; ++j) {
        sharedG[static_cast<std::size_t>(j)] = R.IsInList(G[j], where);
        countG += sharedG[static_cast<std::size_t>(j)] ? 1 : 0;
    }
    // Refused with fewer than two shared vertices, or when every vertex of either polygon is
    // shared, since each must keep a vertex of its own.
    if (countR < 2 || countR == nr || countG == ng)
        return false;
    // The run's start in a cyclic list: a shared vertex whose predecessor is not shared. One run has
    // exactly one start.
    auto runStart = [](const std::vector<bool>& shared, std::int32_t& start) {
        const auto n = static_cast<std::int32_t>(shared.size());
        std::int32_t starts = 0;
        for (std::int32_t i = 0; i < n; ++i) {
            // Example: [F, T, T, F] has one start, at 1; [T, F, F, T] wraps and starts at 3; [T,
            // F, T, F] has two starts and is refused.
            if (shared[static_cast<std::size_t>(i)] && !shared[static_cast<std::size_t>((i + n - 1) % n)]) {
                ++starts;
                start = i;
            }
        }
        return starts == 1;
    };
    std::int32_t startR = 0;
    std::int32_t startG = 0;
    if (!runStart(sharedR, startR) || !runStart(sharedG, startG))
        return false;
    // The last index of the run wraps: nr 4, startR 3, countR 2 give endR 0.
    const std::int32_t endR = (startR + countR - 1) % nr;
    TNetworkPoint* e1 = R[startR];
    TNetworkPoint* e2 = R[endR];

    // Walk G from E1 away from the run; the walk must end at E2.
    std::int32_t j1 = 0;
    G.IsInList(e1, j1);
    auto sharedAt = [&](std::int32_t j) { return sharedG[static_cast<std::size_t>((j % ng + ng) % ng)]; };
    const bool nextShared = sharedAt(j1 + 1);
    const bool previousShared = sharedAt(j1 - 1);
    // E1 must border G's run on exactly one side; the walk steps the other way.
    if (nextShared == previousShared)
        return false; // E1 is not an end of G's run
    const std::int32_t step = nextShared ? -1 : 1;
    std::vector<TNetworkPoint*> walk;
    std::int32_t j = ((j1 + step) % ng + ng) % ng;
    // The walk stops at the first shared vertex; with a single run in G this is the run's other
    // end, and unless that is E2 the runs do not line up.
    while (!sharedG[static_cast<std::size_t>(j)]) {
        walk.push_back(G[j]);
        j = ((j + step) % ng + ng) % ng;
    }
    if (G[j] != e2)
        return false;

    // The ring is E1, G's own vertices, E2, then R's own vertices from after the run round to its
    // start: R [a, b, c, d] and G [b, c, y, x] sharing b, c give b, x, y, c, d, a, rotated to a,
    // b, x, y, c, d.
    std::vector<TNetworkPoint*> ring;
    ring.reserve(static_cast<std::size_t>(nr - countR + 2) + walk.size());
    ring.push_back(e1);
    ring.insert(ring.end(), walk.begin(), walk.end());
    ring.push_back(e2);
    for (std::int32_t k = (endR + 1) % nr; k != startR; k = (k + 1) % nr)
        ring.push_back(R[k]);
    if (!sharedR[0]) {
        // The merged list keeps R's first vertex first.
        const auto first = std::find(ring.begin(), ring.end(), R[0]);
        std::rotate(ring.begin(), first, ring.end());
    }
    // The interior of the run leaves R.
    for (std::int32_t k = 1; k + 1 < countR; ++k)
        RemoveOwner(*R[(startR + k) % nr], receiving);
    for (TNetworkPoint* v : walk)
        takeOver(*v);
    std::vector<TNetworkPoint*> kept;
    // G keeps only the shared run, in its own order, and those vertices still list giving.
    for (std::int32_t k = 0; k < ng; ++k) {
        if (sharedG[static_cast<std::size_t>(k)])
            kept.push_back(G[k]);
    }
    G.Clear();
    for (TNetworkPoint* v : kept)
        G.Add(v);
    R.Clear();
    for (TNetworkPoint* v : ring)
        R.Add(v);
    return true;
}

} // namespace zan
