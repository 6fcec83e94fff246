#include "editing/Undelete.h"

#include <algorithm>

namespace zan {

namespace {

constexpr std::int32_t kPolygonBuffer = 3;

std::int32_t NodeBuffer(const TWindowSettings& w) {
    return std::max(w.NodeExtent, w.NodeWorstSize) + 2;
}
std::int32_t LinkBuffer(const TWindowSettings& w) {
    return std::max(w.NodeExtent, w.LinkWorstSize) + 2;
}

// Recomputes an owner's polygon rectangle (and tells its cell), repainting where it was and is.
void UpdatePolygon(THashTable& table, TNode& owner, TEditResult& result) {
    result.Repaint(owner.PolygonRectangle, kPolygonBuffer);
    owner.UpdateRectangle(table);
    result.Repaint(owner.PolygonRectangle, kPolygonBuffer);
}
void UpdatePolygonsOf(THashTable& table, const TNetworkPoint& p, TEditResult& result) {
    for (TNode* owner : p.YourPolygonList)
        UpdatePolygon(table, *owner, result);
}

// A cell's node and link rectangles after a point in it came back or one of its links did.
void RefreshCellOf(THashTable& table, const TNetworkPoint& p) {
    if (THashEntry* cell = table.Address(p.x_cent, p.y_cent)) {
        cell->updatenoderectangle();
        cell->updatelinkrectangle();
    }
}

// Shared by both restores: the link and its shape points drawn, their polygons, the link's
// rectangle and its A end cell up to date, the link and both ends repainted.
void ShowLink(THashTable& table, const TWindowSettings& window, TLinkValues& link, TEditResult& result) {
    link.IsDrawnL = true;
    for (TShapePoint* sp : link.ShapePoints) {
        sp->IsDrawnN = true;
        UpdatePolygonsOf(table, *sp, result);
    }
    link.RecomputeRectangle(table);
    if (THashEntry* cell = table.Address(link.AEnd->x_cent, link.AEnd->y_cent)) {
        cell->xdist = std::max(cell->xdist, ClampToInt32(link.LinkRect.Width()));
        cell->ydist = std::max(cell->ydist, ClampToInt32(link.LinkRect.Height()));
        cell->updatelinkrectangle();
    }
    result.Repaint(link.LinkRect, LinkBuffer(window));
    result.RepaintPoint(link.AEnd->x_cent, link.AEnd->y_cent, NodeBuffer(window));
    result.RepaintPoint(link.BEnd->x_cent, link.BEnd->y_cent, NodeBuffer(window));
}

enum class TItemState { stale, blocked, ready };

// Whether the record still describes a deletion that can be undone.
TItemState StateOf(const TDeletedItem& item) {
    if (item.IsNodeDelete) {
        if (item.node == nullptr || item.node->IsDrawnN)
            return TItemState::stale;
        return TItemState::ready;
    }
    const TLinkValues* link = item.link;
    if (link == nullptr || link->IsDrawnL)
        return TItemState::stale;
    // Retired links stay hidden for good; a link whose end is deleted cannot be drawn.
    if (link->Retired || link->AEnd == nullptr || link->BEnd == nullptr || !link->AEnd->IsDrawnN ||
        !link->BEnd->IsDrawnN)
        return TItemState::blocked;
    return TItemState::ready;
}

} // namespace

void UnDeleteNode(TNetwork& net, TWindowSettings& window, TNode& node, bool selectObject,
                  TEditResult& result) {
    THashTable& table = net.Hash;
    node.IsDrawnN = true;
    for (TLink* half : node.LinkList) {
        TLinkValues& link = *half->LinkData;
        if (link.IsDrawnL || link.Retired || half->OppEndNode == nullptr || !half->OppEndNode->IsDrawnN)
            continue;
        if (!link.IsNodeDelete && !selectObject)
            continue;
        ShowLink(table, window, link, result);
    }
    if (!node.MyPolygonList.IsEmpty())
        UpdatePolygon(table, node, result);
    // The owner of the polygon search that its deletion ended: the search applies again.
    if (window.DeletedPolygonSearchNode == &node) {
        window.DeletedPolygonSearchNode = nullptr;
        if (window.PolygonSearchNode == nullptr) {
            window.PolygonSearchNode = &node;
            result.repaintAll = true;
        }
    }
    UpdatePolygonsOf(table, node, result);
    RefreshCellOf(table, node);
    result.RepaintPoint(node.x_cent, node.y_cent, NodeBuffer(window));
    result.changed = true;
}

void UnDeleteLink(TNetwork& net, TWindowSettings& window, TLinkValues& link, TEditResult& result) {
    link.IsNodeDelete = true;
    ShowLink(net.Hash, window, link, result);
    result.changed = true;
}

bool UnDelete(TNetwork& net, TWindowSettings& window, bool selectObject, TEditResult& result) {
    while (!net.DeleteStack.empty()) {
        const TDeletedItem item = net.DeleteStack.back();
        net.DeleteStack.pop_back();
        if (StateOf(item) != TItemState::ready)
            continue;
        if (item.IsNodeDelete)
            UnDeleteNode(net, window, *item.node, selectObject, result);
        else
            UnDeleteLink(net, window, *item.link, result);
        net.Modified = true;
        return true;
    }
    return false;
}

} // namespace zan
