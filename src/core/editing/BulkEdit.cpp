#include "editing/BulkEdit.h"

#include <algorithm>
#include <vector>

#include "schema/RangeFilter.h"

namespace zan {

namespace {

constexpr std::int64_t kProgressStep = 8192; // points between two progress calls

// One bulk deletion: hides elements and records them on the undelete stack, and brings the derived
// rectangles up to date once at the end (a polygon loses many vertices, a cell many nodes, but each
// is recomputed once).
class TBulkDeletion {
public:
    TBulkDeletion(TNetwork& net, TWindowSettings& window) : net_(net), window_(window) {}

    // The node and its drawn links (which come back with it), as Node Delete does.
    void DeleteNode(TNode& node) {
        node.IsDrawnN = false;
        net_.DeleteStack.push_back(TDeletedItem{&node, nullptr, true});
        for (TLink* half : node.LinkList) {
            TLinkValues& link = *half->LinkData;
            if (!link.IsDrawnL)
                continue;
            HideLink(link);
            link.IsNodeDelete = true;
        }
        NotePolygonsOf(node);
        if (!node.MyPolygonList.IsEmpty() && window_.PolygonSearchNode == &node) {
            window_.PolygonSearchNode = nullptr;
            window_.DeletedPolygonSearchNode = &node;
        }
        NoteCell(node);
        ++outcome.nodes;
    }

    // A link on its own, recorded with `from` as the end it was reached from; it does not come back
    // with its nodes.
    void DeleteLink(TNode& from, TLinkValues& link) {
        HideLink(link);
        link.IsNodeDelete = false;
        net_.DeleteStack.push_back(TDeletedItem{&from, &link, false});
        NoteCell(*link.AEnd);
        ++outcome.links;
    }

    // Recomputes the polygons and cells the deletions touched.
    void Finish() {
        std::sort(owners_.begin(), owners_.end());
        owners_.erase(std::unique(owners_.begin(), owners_.end()), owners_.end());
        for (TNode* owner : owners_)
            owner->UpdateRectangle(net_.Hash);
        for (THashEntry* cell : cells_) {
            cell->updatenoderectangle();
            cell->updatelinkrectangle();
        }
        if (outcome.Any())
            net_.Modified = true;
    }

    TBulkOutcome outcome;

private:
    void HideLink(TLinkValues& link) {
        link.IsDrawnL = false;
        for (TShapePoint* sp : link.ShapePoints) {
            sp->IsDrawnN = false;
            NotePolygonsOf(*sp);
        }
    }
    void NotePolygonsOf(const TNetworkPoint& p) {
        for (TNode* owner : p.YourPolygonList)
            owners_.push_back(owner);
    }
    void NoteCell(const TNetworkPoint& p) {
        THashEntry* cell = net_.Hash.Address(p.x_cent, p.y_cent);
        if (cell != nullptr && (cells_.empty() || cells_.back() != cell))
            cells_.push_back(cell);
    }

    TNetwork& net_;
    TWindowSettings& window_;
    std::vector<TNode*> owners_;     // may repeat an owner until Finish
    std::vector<THashEntry*> cells_; // may repeat a cell; recomputing twice does no harm
};

// Runs `visit` on every node of the table in table order, calling `progress` every few thousand
// points; false when the progress callback stopped the walk.
template <class Visit>
bool ForEachNodeWithProgress(THashTable& table, const TBulkProgress& progress, Visit&& visit) {
    const std::int64_t total = table.PointCount();
    std::int64_t done = 0;
    std::int64_t next = kProgressStep;
    for (THashEntry* cell : table) {
        for (TNetworkPoint* p : cell->NodeList) {
            if (TNode* n = p->AsNode())
                visit(*n);
        }
        done += cell->NodeList.Count();
        if (progress && done >= next) {
            next = done + kProgressStep;
            if (!progress(done, total))
                return false;
        }
    }
    if (progress)
        progress(total, total);
    return true;
}

} // namespace

TBulkOutcome DeleteLayers(TNetwork& net, TWindowSettings& window, const TBulkProgress& progress) {
    TBulkDeletion deletion(net, window);
    const bool finished = ForEachNodeWithProgress(net.Hash, progress, [&](TNode& n) {
        if (n.IsDrawnN && !n.ValidLayer(window))
            deletion.DeleteNode(n);
    });
    deletion.Finish();
    deletion.outcome.stopped = !finished;
    return deletion.outcome;
}

TBulkOutcome DeleteBySearch(TNetwork& net, TWindowSettings& window, const TBulkProgress& progress) {
    // The filter takes a copy of the search polygon: deleting its owner does not change the search
    // half way through.
    const TRangeFilter filter(net, window);
    if (filter.NotAnyNodeRanges && filter.NotAnyLinkRanges)
        return {};
    TBulkDeletion deletion(net, window);
    const bool finished = ForEachNodeWithProgress(net.Hash, progress, [&](TNode& n) {
        if (!filter.NotAnyNodeRanges && n.IsDrawnN && !filter.PassesNode(n))
            deletion.DeleteNode(n);
        if (filter.NotAnyLinkRanges)
            return;
        // A link is reached from both its ends; the first deletes it, the second finds it hidden.
        for (TLink* half : n.LinkList) {
            TLinkValues& link = *half->LinkData;
            if (link.IsDrawnL && !filter.PassesLink(link))
                deletion.DeleteLink(n, link);
        }
    });
    deletion.Finish();
    deletion.outcome.stopped = !finished;
    return deletion.outcome;
}

TBulkOutcome MoveToLayer(TNetwork& net, const TWindowSettings& window, int layer) {
    TBulkOutcome outcome;
    if (layer < 1 || layer > kLayers)
        return outcome;
    const TRangeFilter filter(net, window);
    const auto target = static_cast<std::uint8_t>(layer);
    net.Hash.ForEachNode([&](TNode& n) {
        if (!n.IsDrawnN || n.Layer == target)
            return;
        if (filter.NotAnyNodeRanges ? n.ValidLayer(window) : filter.PassesNode(n)) {
            n.Layer = target;
            ++outcome.nodes;
        }
    });
    if (outcome.nodes > 0)
        net.Modified = true;
    return outcome;
}

} // namespace zan
