/*
 * Gives each sketch mode its status, menu, toolbar and help texts, and drives one window's editing
 * session through clicks, right clicks, the Insert and Delete keys, dragging and hover hints.
 * TEditSession keeps the picks between clicks, together with the window's LastNode, LastSp and
 * Dragged pointers, and dispatches each click by mode to the node, link, polygon and shape-point
 * operations. Three modes work in two steps. Link split and node move delete an element, remember
 * the deletion stack depth and switch to a plot-cursor step; that step acts only while its own
 * record is still on top. Shape insert also waits for a right click at the plot cursor, and
 * rechecks its picked pair first. Before an action, TouchForAction reports to the network's
 * history what it may change. Results come back as repaint areas, status text and requests for the
 * caller to open dialogs.
 */
#include "editing/EditModes.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <vector>

#include "calc/NumberText.h"
#include "editing/LinkOperations.h"
#include "editing/NodeOperations.h"
#include "editing/PolygonOperations.h"
#include "editing/Reinitialize.h"
#include "geometry/Viewport.h"

namespace zan {

namespace {

// The four texts of one mode. The table is indexed by the mode's value, and modes reached only as
// a step of another have empty menu, hint and help texts.
struct TModeEntry {
    std::string_view status;
    std::string_view menu;
    std::string_view hint;
    std::string_view help;
};

// clang-format off
constexpr std::array<TModeEntry, kModeCount> kModes{{
    {"Select Object", "Select &Object", "Select Object",
     "Left-click item.  Click and drag squares or dots to size or move.  Hit the delete key to remove item."},
    {"Node Plot", "Node &Plot", "Node Plot",
     "Left-click new node position (advances node plot cursor).  Right-click to plot node at the new position.  "
     "The Mode box on the Status bar may also be used to position the node plot cursor."},
    {"Link Plot", "Link &Plot", "Link Plot",
     "Left-click each ending node of a desired link to plot the link.  The first end is the A node; the second "
     "end is the B node.  Links may be plotted in a daisy chain fashion with the  node of the last plotted link "
     "becoming the node of the next plotted link."},
    {"Node Open", "Node &Open", "Node Open",
     "Left-click a node displays the Node Designation dialog box."},
    {"Link Open", "Link &Open", "Link Open",
     "Left-click each ending node of the link to displays the Link Designation dialog box.  Links may be opened "
     "in a daisy chain fashion."},
    {"Node Delete", "Node &Delete", "Node Delete", "Left-click a node to delete it."},
    {"Polygon Insert", "Polygon &Insert", "Polygon Insert",
     "Left-click the owner node.  If the owner does not yet have a polygon or any vertex nodes, left click the "
     "vertex nodes in sequence."},
    {"Polygon Delete", "Polygon &Delete", "Polygon Delete",
     "Left-click the owner node, then left click the vertex node to be removed from the polygon chain.  "
     "Continue to remove vertex nodes by left clicking them."},
    {"Link Delete", "Link &Delete", "Link Delete",
     "Left-click each end of the link to deletes it.  Links may be deleted in a daisy chain fashion."},
    {"Node Plot/Open", "Node Plo&t/Open", "Node Plot/Open",
     "Left-click new node position; then right-click to plot node and open it."},
    {"Link Plot/Open", "Link Plo&t/Open", "Link Plot/Open",
     "Left-click each end of new link.  Links can be plotted in a daisy chain fashion."},
    {"Node Move", "Node &Move", "Node Move",
     "Left-click to remove node from old location.  Left-click to set new location.  Right-click to re-plot "
     "node."},
    {"Link Direction", "Link Di&rection", "Link Direction",
     "Left-click new A node, then left-click new B node."},
    {"Node Restore", "", "", ""},
    {"Link Split", "Link &Split", "Link Split",
     "Left-click each end of link; left-click new node position; then right-click to plot the three new "
     "elements."},
    {"Link Plot", "", "", ""},
    {"Link Splice", "Link S&plice", "Link Splice",
     "Left-click node.  The two links attached to the node must have consistent directionality."},
    {"Link Shape Insert", "&Insert Shape Point", "Shape Point Insert",
     "Left-click adjacent nodes/shape points.  Left-click to choose shape point locaiton.  Right-click to plot."},
    {"Link Shape Insert", "", "", ""},
    {"Link Shape Remove", "&Remove Shape Point", "Shape Point Remove", "Left-click shape point to remove."},
    {"Node Reinitialize", "&Nodes", "Node Reinitialize",
     "Set node initialize characteristics.  Left-click node to reinitialize."},
    {"Link Reinitialize", "&Links", "Link Reinitialize",
     "Set link initialize characteristics.  Left-click each ending node to reinitialize."},
    {"Node to Shape Point", "&Node to Shape Point", "Convert Node to a Shape Point",
     "Left-click node to splice two links with consistent directionality; create shape point where node was.."},
    {"Shape Point to Node", "&Shape Point to Node", "Convert Shape Point to a Node",
     "Left-click shape point to split link into two new links; create node where shape point was."},
    {"Node Merge", "Node Merge", "Node Merge",
     "Left-click two nodes to delete one, attach all links to the other."},
    {"Link Intersect", "Link &Intersect", "Link Intersect",
     "Left-click each end of one link to insert nodes at all intersections with other links."},
    {"Polygon Move", "Polygon &Move", "Polygon Move",
     "Click current polygon owner, then click new polygon owner."},
    {"Shape Point Open", "Shape &Open", "Shape Point Open", "Left-click shape point to see its properties."},
}};
// clang-format on

const TModeEntry& Entry(sketchstates mode) {
    // A value outside the table is clamped rather than read past its end: -1 gives the Select
    // Object entry.
    const auto i = static_cast<std::int32_t>(mode);
    return kModes[static_cast<std::size_t>(std::clamp(i, 0, kModeCount - 1))];
}

// A rectangle grown by different amounts on each side, in 64 bits and clamped back.
TRect Grow(const TRect& r, std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom) {
    // An empty rectangle is returned as is, so it never grows into a real area. The 64-bit sums
    // cannot overflow near the int32 limits before ClampToInt32 brings them back.
    if (r.IsEmpty())
        return r;
    return TRect{ClampToInt32(r.left - left), ClampToInt32(r.top - top), ClampToInt32(r.right + right),
                 ClampToInt32(r.bottom + bottom)};
}

// How far a node's symbol reaches from its position.
std::int32_t NodeSymbolReach(const TWindowSettings& window) {
    // For example, NodeExtent 5 and NodeWorstSize 12 give a reach of 14.
    return std::max(window.NodeExtent, window.NodeWorstSize) + 2;
}

// A rectangle of node positions grown by what their symbols and labels may cover.
TRect GrowForNodes(const TRect& r, const TWindowSettings& window) {
    // Each side grows by the larger of the symbol reach and that side's label offset plus 20. With
    // a reach of 14 and nodelabelxleft 30, the left side grows by 50.
    const std::int64_t symbol = NodeSymbolReach(window);
    return Grow(r, std::max<std::int64_t>(symbol, std::int64_t{window.nodelabelxleft} + 20),
                std::max<std::int64_t>(symbol, std::int64_t{window.nodelabelytop} + 20),
                std::max<std::int64_t>(symbol, std::int64_t{window.nodelabelxright} + 20),
                std::max<std::int64_t>(symbol, std::int64_t{window.nodelabelybot} + 20));
}

// A rectangle of link geometry grown by the link symbols and widths and by the link labels.
TRect GrowForLinks(const TRect& r, const TWindowSettings& window) {
    // The link version of GrowForNodes, using LinkWorstSize and the link label offsets.
    const std::int64_t symbol = std::int64_t{std::max(window.NodeExtent, window.LinkWorstSize)} + 2;
    return Grow(r, std::max<std::int64_t>(symbol, std::int64_t{window.linklabelxleft} + 20),
                std::max<std::int64_t>(symbol, std::int64_t{window.linklabelytop} + 20),
                std::max<std::int64_t>(symbol, std::int64_t{window.linklabelxright} + 20),
                std::max<std::int64_t>(symbol, std::int64_t{window.linklabelybot} + 20));
}

// Everything drawn for a point's links: every link of a node, or a shape point's link.
TRect LinksOf(const TNetworkPoint& point) {
    // Always holds the point itself, so the result is never empty.
    TRect r = TRect::At(point.x_cent, point.y_cent);
    if (const TNode* n = point.AsNode()) {
        for (const TLink* half : n->LinkList) {
            const TLinkValues* link = half->LinkData;
            if (link == nullptr)
                continue;
            r.Include(link->LinkRect);
            if (link->AEnd != nullptr)
                r.Include(link->AEnd->x_cent, link->AEnd->y_cent);
            if (link->BEnd != nullptr)
                r.Include(link->BEnd->x_cent, link->BEnd->y_cent);
        }
    } else if (const TShapePoint* s = point.AsShapePoint(); s != nullptr && s->MyLink != nullptr) {
        const TLinkValues& link = *s->MyLink;
        r.Include(link.LinkRect);
        for (const TShapePoint* p : link.ShapePoints)
            r.Include(p->x_cent, p->y_cent);
        if (link.AEnd != nullptr)
            r.Include(link.AEnd->x_cent, link.AEnd->y_cent);
        if (link.BEnd != nullptr)
            r.Include(link.BEnd->x_cent, link.BEnd->y_cent);
    }
    return r;
}

std::int32_t Plane(std::int32_t v) {
    return ClampToPlane(v);
}

// Edges count as touching; an empty rectangle never overlaps anything.
bool Overlap(const TRect& a, const TRect& b) {
    return !a.IsEmpty() && !b.IsEmpty() && a.left <= b.right && b.left <= a.right && a.top <= b.bottom &&
           b.top <= a.bottom;
}

// Reports to the network's history what an action at (x, y) may change before it changes it: the
// picks, the points within reach of the click with their links, the links passing near it, the
// elements of the newest deletions (undelete and restore take them back) and the stacks.
void TouchForAction(TNetwork& net, const TWindowSettings& window, std::int32_t x, std::int32_t y,
                    std::initializer_list<TNetworkPoint*> points, std::initializer_list<TLinkValues*> links) {
    // Does nothing while the history is not recording.
    THistory& history = net.History;
    if (!history.Recording())
        return;
    history.TouchStacks();
    for (TNetworkPoint* p : points) {
        if (p != nullptr)
            history.TouchPoint(*p);
    }
    for (TLinkValues* l : links) {
        if (l != nullptr)
            history.TouchLink(*l);
    }
    for (TNetworkPoint* p :
         {static_cast<TNetworkPoint*>(window.LastNode), static_cast<TNetworkPoint*>(window.LastSp),
          static_cast<TNetworkPoint*>(window.currentpolygon), window.Dragged}) {
        if (p != nullptr)
            history.TouchPoint(*p);
    }
    // Only the two newest deletion records are touched, those that undelete and restore take back.
    const std::size_t deletions = net.DeleteStack.size();
    for (std::size_t i = deletions > 2 ? deletions - 2 : 0; i < deletions; ++i) {
        if (net.DeleteStack[i].node != nullptr)
            history.TouchPoint(*net.DeleteStack[i].node);
        if (net.DeleteStack[i].link != nullptr)
            history.TouchLink(*net.DeleteStack[i].link);
    }
    // The square's half-side grows with NodeExtent, counted as at least 1. For example, extent 5
    // gives 36 and extent 0 gives 20.
    const std::int64_t reach = std::int64_t{std::max(window.NodeExtent, 1)} * 4 + 16;
    const TRect around{ClampToPlane(x - reach), ClampToPlane(y - reach), ClampToPlane(x + reach),
                       ClampToPlane(y + reach)};
    std::vector<THashEntry*> cells;
    net.Hash.CellsNear(around.left, around.top, around.right, around.bottom, cells);
    for (THashEntry* cell : cells) {
        for (TNetworkPoint* p : cell->NodeList) {
            // Points in the cells but outside the square are skipped; links are tested separately
            // below.
            if (around.Contains(p->x_cent, p->y_cent))
                history.TouchPoint(*p);
            TNode* n = p->AsNode();
            if (n == nullptr)
                continue;
            for (TLink* half : n->LinkList) {
                // A link is looked at only through its A-end half, so a link with both ends in
                // these cells is not touched twice.
                if (half->IsAEnd() && Overlap(half->LinkData->LinkRect, around))
                    history.TouchLink(*half->LinkData);
            }
        }
    }
}

} // namespace

// Rejects anything outside 0..kModeCount-1 instead of casting it.
std::optional<sketchstates> ModeFromInt(std::int64_t value) {
    if (value < 0 || value >= kModeCount)
        return std::nullopt;
    return static_cast<sketchstates>(value);
}

std::string_view ModeStatusText(sketchstates mode) {
    return Entry(mode).status;
}
std::string_view ModeMenuCaption(sketchstates mode) {
    return Entry(mode).menu;
}
std::string_view ModeToolbarHint(sketchstates mode) {
    return Entry(mode).hint;
}
std::string_view ModeHelpLine(sketchstates mode) {
    return Entry(mode).help;
}

// The modes where a left click only moves the plot cursor and a right click acts at it, and where
// the status bar shows coordinates.
bool IsPlotCursorMode(sketchstates mode) {
    switch (mode) {
    case sketchstates::nodeplotmode:
    case sketchstates::nodeplotopen:
    case sketchstates::noderestoremode:
    case sketchstates::nodelinkplot:
    case sketchstates::linkshaperestore:
        return true;
    default:
        return false;
    }
}

// For example (120, -45) gives "120,-45".
std::string CoordinatesText(std::int32_t x, std::int32_t y) {
    return std::to_string(x) + "," + std::to_string(y);
}

// ---- picks ----

TNetworkPoint* TEditSession::Selected() const {
    // Nothing is selected outside Select Object mode. SelectObject leaves at most one of the two
    // set, and the node comes first.
    if (mode_ != sketchstates::noaction)
        return nullptr;
    if (secondnode_ != nullptr)
        return secondnode_;
    return sp_;
}

void TEditSession::Highlight(const TWindowSettings& window, const TNetworkPoint* point,
                             TEditResult& result) const {
    // The same repaint serves to show a highlight and to take it away.
    if (point != nullptr)
        result.RepaintPoint(point->x_cent, point->y_cent, NodeSymbolReach(window));
}

void TEditSession::DropShapePicks(TWindowSettings& window, TEditResult& result) {
    // The picked points lose their highlight.
    Highlight(window, window.LastNode, result);
    Highlight(window, window.LastSp, result);
    Highlight(window, FirstSp_, result);
    ClearPairPicks(window);
}

// Clears only the picks of a pair; the split and move steps keep their state.
void TEditSession::ClearPairPicks(TWindowSettings& window) {
    window.LastNode = nullptr;
    window.LastSp = nullptr;
    firstnode_ = nullptr;
    secondnode_ = nullptr;
    sp_ = nullptr;
    FirstSp_ = nullptr;
    firstlink_ = nullptr;
    lastisshape_ = false;
    shapeposition_ = 0;
}

// Also ends any split or move step in progress.
void TEditSession::ClearPicks(TWindowSettings& window) {
    ClearPairPicks(window);
    splitLink_ = nullptr;
    splitDepth_ = 0;
    movingNode_ = nullptr;
    movingDepth_ = 0;
}

void TEditSession::KillDaisy(TNetwork& net, TWindowSettings& window, TEditResult& result) {
    // A drag in progress is finished at its last position first, while drag_ still holds it, and
    // its repaint areas are merged into the result.
    if (drag_.point != nullptr) {
        const TEditResult ended = FinishDrag(net, window, drag_.x, drag_.y);
        result.repaint.insert(result.repaint.end(), ended.repaint.begin(), ended.repaint.end());
    }
    Highlight(window, window.LastNode, result);
    Highlight(window, window.LastSp, result);
    Highlight(window, FirstSp_, result);
    if (TNode* owner = window.currentpolygon) {
        // The active polygon's owner is repainted over the polygon's rectangle grown by 3, then
        // deactivated.
        result.Repaint(owner->PolygonRectangle, 3);
        Highlight(window, owner, result);
        owner->SetActivePolygon(false);
        window.currentpolygon = nullptr;
    }
    ClearPicks(window);
    window.NextClickIsInZoom = false;
    window.NextClickIsOutZoom = false;
}

// Picks of nodes that are no longer drawn (another view deleted them) are dropped.
void TEditSession::ValidatePicks(TWindowSettings& window) {
    // Takes the pointer by reference so the pick itself is set to null.
    auto drawn = [](TNode*& n) {
        if (n != nullptr && !n->IsDrawnN)
            n = nullptr;
    };
    // Only node picks are checked here; shape point picks are cleared through Forget and
    // ForgetShapePoints.
    drawn(window.LastNode);
    drawn(firstnode_);
    drawn(secondnode_);
}

// Called for a point about to go away: every pick, the drag and the window's pointers to it are
// cleared. The drag is dropped without being finished.
void TEditSession::Forget(TWindowSettings& window, const TNetworkPoint* point) {
    if (point == nullptr)
        return;
    if (drag_.point == point) {
        drag_ = TDrag{};
        window.Dragged = nullptr;
    }
    ForgetPoint(window, point);
    if (window.LastSp == point)
        window.LastSp = nullptr;
    if (window.LastNode == point)
        window.LastNode = nullptr;
    if (window.Dragged == point)
        window.Dragged = nullptr;
    if (sp_ == point)
        sp_ = nullptr;
    if (FirstSp_ == point)
        FirstSp_ = nullptr;
    if (firstnode_ == point)
        firstnode_ = nullptr;
    if (secondnode_ == point)
        secondnode_ = nullptr;
}

void TEditSession::ForgetShapePoints(TWindowSettings& window) {
    // For actions that may free shape points of any link, so all shape point picks go, whichever
    // points they name.
    if (drag_.point != nullptr && drag_.point->IsShapePoint()) {
        drag_ = TDrag{};
        window.Dragged = nullptr;
    }
    if (window.Dragged != nullptr && window.Dragged->IsShapePoint())
        window.Dragged = nullptr;
    window.LastSp = nullptr;
    sp_ = nullptr;
    FirstSp_ = nullptr;
}

// The point is also listed in out.freed, so the caller can drop its own references.
void TEditSession::DropShapePoint(TWindowSettings& window, const TNetworkPoint* point, TClickOutcome& out) {
    Forget(window, point);
    out.freed.push_back(point);
}

// ---- choosing a mode ----

TEditResult TEditSession::ChooseMode(TNetwork& net, TWindowSettings& window, sketchstates mode) {
    TEditResult result;
    // KillDaisy first, so no pick or drag of the old mode carries into the new one.
    KillDaisy(net, window, result);
    mode_ = mode;
    // Choosing a mode ends the picks of this window only; the network is not edited.
    result.status = IsPlotCursorMode(mode) ? CoordinatesText(window.CurPosX, window.CurPosY)
                                           : std::string(ModeStatusText(mode));
    return result;
}

// ---- clicks ----

TClickOutcome TEditSession::Click(TNetwork& net, TWindowSettings& window, std::int32_t x, std::int32_t y,
                                  bool rightButton) {
    TClickOutcome out;
    // The click belongs to the pending zoom, so no pick or edit is made.
    if (window.NextClickIsInZoom || window.NextClickIsOutZoom)
        return out;
    // Touched twice: at the click, with the current picks, and at the plot cursor, where
    // right-click actions place elements.
    TouchForAction(net, window, Plane(x), Plane(y),
                   {firstnode_, secondnode_, sp_, FirstSp_, movingNode_, drag_.point},
                   {firstlink_, splitLink_});
    TouchForAction(net, window, window.CurPosX, window.CurPosY, {}, {});
    if (drag_.point != nullptr)
        out.result = FinishDrag(net, window, drag_.x, drag_.y);
    ValidatePicks(window);
    const sketchstates before = mode_;

    if (rightButton) {
        switch (mode_) {
        case sketchstates::nodeplotmode:
        case sketchstates::nodeplotopen:
        case sketchstates::nodelinkplot:
            PlotAtCursor(net, window, out);
            // Right clicks in the plot-cursor modes act at the cursor and return without moving it
            // to the click.
            return out;
        case sketchstates::noderestoremode:
            RestoreAtCursor(net, window, out);
            return out;
        case sketchstates::linkshaperestore:
            InsertShapeAtCursor(net, window, out);
            return out;
        default:
            break; // as a left click, the mode's actions look at the button where it matters
        }
    }

    const std::int32_t px = Plane(x);
    const std::int32_t py = Plane(y);
    // Opening or reinitializing a node leaves the plot cursor where it was.
    if (mode_ != sketchstates::nodeopenmode && mode_ != sketchstates::nodereinitialize) {
        window.CurPosX = px;
        window.CurPosY = py;
    }
    // Every other editing mode marks the network modified before it is known whether anything
    // changes.
    if (mode_ != sketchstates::noaction && mode_ != sketchstates::nodeopenmode &&
        mode_ != sketchstates::nodereinitialize)
        net.Modified = true;

    switch (mode_) {
    case sketchstates::noaction:
        SelectObject(net, window, px, py, out);
        break;
    case sketchstates::nodeplotmode:
    case sketchstates::nodeplotopen:
    case sketchstates::noderestoremode:
    case sketchstates::nodelinkplot:
    case sketchstates::linkshaperestore:
        out.result.status = CoordinatesText(window.CurPosX, window.CurPosY);
        break;
    case sketchstates::linkplotmode:
    case sketchstates::linkplotopen:
        LinkPlotClick(net, window, out);
        break;
    case sketchstates::nodeopenmode:
    case sketchstates::nodereinitialize: {
        // Opening a node marks the network modified whether or not a node is found.
        net.Modified = true;
        // In these two modes only a node is looked for at the click.
        TNode* hit = HitNode(net, window, px, py);
        if (hit == nullptr)
            break;
        if (mode_ == sketchstates::nodeopenmode) {
            out.request = TClickRequest::nodeOpen;
            out.rightClick = rightButton;
            out.node = hit;
        } else if (!rightButton) {
            NodeReinitializeAction(net, window.Reinitialize, net.ReinitializeStack, *hit);
            out.node = hit;
            // The type may change the symbol, the label and the polygon's style.
            out.result.repaintAll = true;
            out.result.changed = true;
        }
        break;
    }
    case sketchstates::nodedeletemode:
    case sketchstates::nodemovemode:
    case sketchstates::linkfusemode:
        NodeClick(net, window, out);
        break;
    case sketchstates::polygoninsertmode:
        // polyinsertion_ carries the polygon modes' state from one click to the next.
        PolygonClick(net, window, TPolygonMode::insert, px, py, rightButton, polyinsertion_, out.result);
        break;
    case sketchstates::polygondeletemode:
        PolygonClick(net, window, TPolygonMode::remove, px, py, rightButton, polyinsertion_, out.result);
        break;
    case sketchstates::polygonmove:
        PolygonClick(net, window, TPolygonMode::move, px, py, rightButton, polyinsertion_, out.result);
        break;
    case sketchstates::linkopenmode:
    case sketchstates::linkdeletemode:
    case sketchstates::linkreversemode:
    case sketchstates::linksplitmode:
    case sketchstates::linkreinitialize:
    case sketchstates::linkintersect:
        TwoClickLinkPick(net, window, rightButton, out);
        break;
    case sketchstates::linkshapeinsert:
        ShapeInsertClick(net, window, out);
        break;
    case sketchstates::linkshaperemove: {
        TShapePoint* s = nullptr;
        TNode* n = HitPoint(net, window, px, py, s);
        // Acts only when the click hits a shape point and no node. The address is kept in gone
        // first, since the removal may free s.
        if (n == nullptr && s != nullptr) {
            const TNetworkPoint* gone = s;
            if (ShapePointRemove(net, window, *s, out.result)) {
                out.result.changed = true;
                DropShapePoint(window, gone, out);
            }
        }
        break;
    }
    case sketchstates::nodetoshape: {
        TNode* n = HitNode(net, window, px, py);
        if (n != nullptr && NodeToShapePoint(net, window, *n, out.result)) {
            out.result.changed = true;
            // The converted node is no longer drawn, so node picks naming it are dropped.
            ValidatePicks(window);
        }
        break;
    }
    case sketchstates::shapetonode: {
        TShapePoint* s = nullptr;
        TNode* n = HitPoint(net, window, px, py, s);
        if (n == nullptr && s != nullptr) {
            const TNetworkPoint* gone = s;
            if (ShapePointToNode(net, window, *s, out.result) != nullptr) {
                out.result.changed = true;
                DropShapePoint(window, gone, out);
            }
        }
        break;
    }
    case sketchstates::nodemerge:
        NodeMergeClick(net, window, out);
        break;
    case sketchstates::shapeopen: {
        TShapePoint* s = nullptr;
        TNode* n = HitPoint(net, window, px, py, s);
        if (n == nullptr && s != nullptr) {
            // A right click asks for the shape point's link dialog; a left click asks for its
            // geography.
            if (rightButton) {
                out.request = TClickRequest::shapeLinkOpen;
                out.link = s->MyLink;
                out.rightClick = true;
            } else {
                out.request = TClickRequest::shapeGeography;
                out.shape = s;
            }
        }
        break;
    }
    }

    // A click that moved into a plot-cursor step (split, move or shape insert) shows the cursor
    // coordinates.
    if (mode_ != before && IsPlotCursorMode(mode_))
        out.result.status = CoordinatesText(window.CurPosX, window.CurPosY);
    return out;
}

void TEditSession::SelectObject(TNetwork& net, TWindowSettings& window, std::int32_t x, std::int32_t y,
                                TClickOutcome& out) {
    TShapePoint* s = nullptr;
    TNode* n = HitPoint(net, window, x, y, s);
    // Every click replaces the selection; a click on empty space clears it.
    secondnode_ = n;
    sp_ = n == nullptr ? s : nullptr;
    if (const TNetworkPoint* p = Selected())
        out.result.status = CoordinatesText(p->x_cent, p->y_cent);
    // A selection is this window's own and edits nothing; the window repaints the handles.
}

void TEditSession::LinkPlotClick(TNetwork& net, TWindowSettings& window, TClickOutcome& out) {
    // Uses CurPos, which the click has just set.
    TNode* hit = HitNode(net, window, window.CurPosX, window.CurPosY);
    if (hit == nullptr)
        return;
    out.result.changed = true;
    if (window.LastNode == nullptr) {
        window.LastNode = hit;
        Highlight(window, hit, out.result);
        return;
    }
    // Clicking the same node again does nothing.
    if (hit == window.LastNode)
        return;
    firstnode_ = window.LastNode;
    // The second node becomes LastNode, so the next click links from it: the daisy chain.
    window.LastNode = hit;
    secondnode_ = hit;
    Highlight(window, firstnode_, out.result);
    Highlight(window, hit, out.result);
    TLinkPlotOutcome outcome = TLinkPlotOutcome::refused;
    TLinkValues* link = LinkPlot(net, window, *firstnode_, *hit, outcome, out.result);
    firstlink_ = link;
    // The dialog is asked for only when a link was created or restored, not when the plot was
    // refused.
    if (mode_ == sketchstates::linkplotopen && link != nullptr &&
        (outcome == TLinkPlotOutcome::created || outcome == TLinkPlotOutcome::restored)) {
        out.request = TClickRequest::linkOpen;
        out.link = link;
    }
}

void TEditSession::TwoClickLinkPick(TNetwork& net, TWindowSettings& window, bool rightButton,
                                    TClickOutcome& out) {
    TNode* hit = HitNode(net, window, window.CurPosX, window.CurPosY);
    if (window.LastNode == nullptr) {
        if (hit != nullptr) {
            window.LastNode = hit;
            Highlight(window, hit, out.result);
            out.result.changed = true;
        }
        return;
    }
    // A miss or the same node again keeps the first pick.
    if (hit == nullptr || hit == window.LastNode)
        return;
    firstnode_ = window.LastNode;
    window.LastNode = hit;
    secondnode_ = hit;
    out.result.changed = true;
    Highlight(window, firstnode_, out.result);
    Highlight(window, hit, out.result);
    TLinkValues* link = FindLinkBetween(*firstnode_, *hit);
    // With no drawn link between the two, the picks still advance along the chain.
    if (link == nullptr || !link->IsDrawnL)
        return;
    firstlink_ = link;
    switch (mode_) {
    case sketchstates::linkopenmode:
        out.request = TClickRequest::linkOpen;
        out.link = link;
        out.rightClick = rightButton;
        break;
    case sketchstates::linkreinitialize:
        if (!rightButton) {
            LinkReinitializeAction(net, window.Reinitialize, net.ReinitializeStack, *link);
            out.link = link;
            out.result.repaintAll = true;
            out.result.changed = true;
        }
        break;
    case sketchstates::linkdeletemode:
        LinkDelete(net, window, *firstnode_, *link, out.result);
        break;
    case sketchstates::linkreversemode:
        LinkDirection(net, window, *link, *firstnode_, out.result);
        break;
    case sketchstates::linksplitmode:
        LinkDelete(net, window, *firstnode_, *link, out.result);
        // The step starts only if the top record is this link's and the link is hidden. The stack
        // depth is kept so the step can tell later whether other deletions or undeletes came in
        // between.
        if (!net.DeleteStack.empty() && net.DeleteStack.back().link == link && !link->IsDrawnL) {
            splitLink_ = link;
            splitDepth_ = net.DeleteStack.size();
            mode_ = sketchstates::nodelinkplot;
        }
        break;
    case sketchstates::linkintersect:
        if (LinkIntersectAction(net, window, *link, out.result)) {
            // The intersection may free shape points anywhere, so the caller is told and every
            // shape point pick is dropped.
            out.shapePointsFreed = true;
            ForgetShapePoints(window);
        }
        break;
    default:
        break;
    }
}

void TEditSession::NodeClick(TNetwork& net, TWindowSettings& window, TClickOutcome& out) {
    TNode* hit = HitNode(net, window, window.CurPosX, window.CurPosY);
    if (hit == nullptr)
        return;
    switch (mode_) {
    case sketchstates::nodedeletemode:
        secondnode_ = hit;
        DoNodeDelete(net, window, *hit, false, out.result);
        out.result.changed = true;
        break;
    case sketchstates::nodemovemode: {
        // The position is read before the delete, because the restore step puts the node back
        // there.
        const std::int32_t oldX = hit->x_cent;
        const std::int32_t oldY = hit->y_cent;
        secondnode_ = hit;
        DoNodeDelete(net, window, *hit, false, out.result);
        out.result.changed = true;
        // Only when the top record is this node's own deletion does the move go on. The plot
        // cursor starts at the old position and the mode switches to the restore step.
        if (!net.DeleteStack.empty() && net.DeleteStack.back().node == hit &&
            net.DeleteStack.back().IsNodeDelete) {
            movingNode_ = hit;
            movingDepth_ = net.DeleteStack.size();
            movingX_ = oldX;
            movingY_ = oldY;
            window.CurPosX = oldX;
            window.CurPosY = oldY;
            mode_ = sketchstates::noderestoremode;
        }
        break;
    }
    case sketchstates::linkfusemode:
        if (LinkSplice(net, window, *hit, out.result)) {
            out.result.changed = true;
            // After a splice the picks and any drag are ended.
            KillDaisy(net, window, out.result);
        }
        break;
    default:
        break;
    }
    // The node just deleted may be one of the picks.
    ValidatePicks(window);
}

void TEditSession::ShapeInsertClick(TNetwork& net, TWindowSettings& window, TClickOutcome& out) {
    TShapePoint* s = nullptr;
    TNode* n = HitPoint(net, window, window.CurPosX, window.CurPosY, s);
    // A node wins over a shape point at the same place.
    if (n != nullptr)
        s = nullptr;
    if (n == nullptr && s == nullptr)
        return;
    // lastisshape_ tells which of LastNode and LastSp holds the first pick.
    TNode* pickedNode = lastisshape_ ? nullptr : window.LastNode;
    TShapePoint* pickedSp = lastisshape_ ? window.LastSp : nullptr;
    out.result.changed = true;
    if (pickedNode == nullptr && pickedSp == nullptr) {
        // The first point.
        window.LastNode = n;
        window.LastSp = s;
        lastisshape_ = s != nullptr;
        Highlight(window, n != nullptr ? static_cast<TNetworkPoint*>(n) : s, out.result);
        return;
    }
    if ((n != nullptr && n == pickedNode) || (s != nullptr && s == pickedSp))
        return; // the same point again
    TLinkValues* link = nullptr;
    const std::optional<std::int32_t> position = ShapeInsertPosition(pickedNode, pickedSp, n, s, link);
    // The two picks do not lie next to each other on a drawn link, so both are dropped and the
    // pairing starts over.
    if (!position || link == nullptr || !link->IsDrawnL) {
        DropShapePicks(window, out.result);
        return;
    }
    // The pair: the first pick in firstnode/FirstSp, the second in secondnode/sp; the highlights show
    // a node and a shape point of the pair (two of a kind show the second).
    firstnode_ = pickedNode;
    FirstSp_ = pickedSp;
    secondnode_ = n;
    sp_ = s;
    if (n != nullptr)
        window.LastNode = n;
    if (s != nullptr)
        window.LastSp = s;
    Highlight(window, n != nullptr ? static_cast<TNetworkPoint*>(n) : s, out.result);
    lastisshape_ = s != nullptr;
    firstlink_ = link;
    shapeposition_ = *position;
    // Waits in the plot-cursor step until a right click places the new shape point at the cursor.
    mode_ = sketchstates::linkshaperestore;
}

void TEditSession::NodeMergeClick(TNetwork& net, TWindowSettings& window, TClickOutcome& out) {
    // The first pick must be a node; the second may be a node or a shape point.
    if (window.LastNode == nullptr) {
        TNode* hit = HitNode(net, window, window.CurPosX, window.CurPosY);
        if (hit != nullptr) {
            window.LastNode = hit;
            Highlight(window, hit, out.result);
            out.result.changed = true;
        }
        return;
    }
    TShapePoint* s = nullptr;
    TNode* n = HitPoint(net, window, window.CurPosX, window.CurPosY, s);
    if (n != nullptr)
        s = nullptr;
    if ((n == nullptr && s == nullptr) || n == window.LastNode)
        return;
    TNode* m = window.LastNode;
    // LastNode is cleared only when the merge succeeds; otherwise the user can pick another
    // target.
    if (NodeMerge(net, window, *m, n, s, out.result)) {
        Highlight(window, m, out.result);
        window.LastNode = nullptr;
        out.result.changed = true;
    }
}

// ---- right clicks in the plot-cursor modes ----

bool TEditSession::SplitItemOnTop(const TNetwork& net) const {
    // The depth must match exactly. For example, with 7 recorded, one more deletion makes 8 and
    // the step no longer applies.
    return splitLink_ != nullptr && net.DeleteStack.size() == splitDepth_ &&
           net.DeleteStack.back().link == splitLink_ && !net.DeleteStack.back().IsNodeDelete &&
           !splitLink_->IsDrawnL;
}

bool TEditSession::RestoreItemOnTop(const TNetwork& net) const {
    return movingNode_ != nullptr && net.DeleteStack.size() == movingDepth_ &&
           net.DeleteStack.back().node == movingNode_ && net.DeleteStack.back().IsNodeDelete &&
           !movingNode_->IsDrawnN;
}

void TEditSession::LeaveSplitStep(TWindowSettings& window) {
    // Returns to Link Split only if the mode is still the step; the split picks are cleared either
    // way.
    if (mode_ == sketchstates::nodelinkplot)
        mode_ = sketchstates::linksplitmode;
    splitLink_ = nullptr;
    splitDepth_ = 0;
    firstnode_ = nullptr;
    secondnode_ = nullptr;
    firstlink_ = nullptr;
    window.LastNode = nullptr;
}

void TEditSession::LeaveRestoreStep() {
    // The Node Move counterpart of LeaveSplitStep.
    if (mode_ == sketchstates::noderestoremode)
        mode_ = sketchstates::nodemovemode;
    movingNode_ = nullptr;
    movingDepth_ = 0;
    secondnode_ = nullptr;
}

void TEditSession::PlotAtCursor(TNetwork& net, TWindowSettings& window, TClickOutcome& out) {
    if (mode_ == sketchstates::nodelinkplot) {
        // The step acts only on its own deletion, while the split link's ends are still there.
        if (!SplitItemOnTop(net) || firstnode_ == nullptr || secondnode_ == nullptr ||
            !firstnode_->IsDrawnN || !secondnode_->IsDrawnN) {
            Highlight(window, window.LastNode, out.result);
            LeaveSplitStep(window);
            out.result.changed = true;
            out.result.status = std::string(ModeStatusText(mode_));
            return;
        }
    }
    TNode* n = NodePlotAction(net, window, window.CurPosX, window.CurPosY, out.result);
    if (n == nullptr)
        return;
    out.result.changed = true;
    if (mode_ == sketchstates::nodeplotopen) {
        out.request = TClickRequest::nodeOpen;
        out.node = n;
    } else if (mode_ == sketchstates::nodelinkplot) {
        // The checks above ensure splitLink_ and both end nodes are still there.
        LinkSplitFinish(net, window, *splitLink_, *firstnode_, *secondnode_, *n, out.result);
        Highlight(window, firstnode_, out.result);
        Highlight(window, secondnode_, out.result);
        Highlight(window, n, out.result);
        LeaveSplitStep(window);
        out.result.status = std::string(ModeStatusText(mode_));
    }
}

void TEditSession::RestoreAtCursor(TNetwork& net, TWindowSettings& window, TClickOutcome& out) {
    // A stale restore step goes back to Node Move without restoring anything.
    if (!RestoreItemOnTop(net)) {
        LeaveRestoreStep();
        out.result.changed = true;
        out.result.status = std::string(ModeStatusText(mode_));
        return;
    }
    // On failure the step stays, so another cursor position can be tried.
    if (NodeRestore(net, window, *movingNode_, window.CurPosX, window.CurPosY, out.result)) {
        out.result.changed = true;
        LeaveRestoreStep();
        out.result.status = std::string(ModeStatusText(mode_));
    }
}

void TEditSession::InsertShapeAtCursor(TNetwork& net, TWindowSettings& window, TClickOutcome& out) {
    // The picks are checked again: another view may have changed the link since they were made.
    TLinkValues* link = nullptr;
    std::optional<std::int32_t> position;
    // Both picks must still be held; the position and link are then computed again.
    if ((firstnode_ != nullptr || FirstSp_ != nullptr) && (secondnode_ != nullptr || sp_ != nullptr))
        position = ShapeInsertPosition(firstnode_, FirstSp_, secondnode_, sp_, link);
    if (position && link != nullptr && link == firstlink_ && link->IsDrawnL) {
        ShapePointInsert(net, window, *link, *position, window.CurPosX, window.CurPosY, out.result);
        out.result.Repaint(GrowForLinks(link->LinkRect, window));
    }
    // The step always ends here, whether or not the insert took place.
    DropShapePicks(window, out.result);
    mode_ = sketchstates::linkshapeinsert;
    out.result.changed = true;
    out.result.status = std::string(ModeStatusText(mode_));
}

// ---- keys ----

std::optional<TEditResult> TEditSession::Insert(TNetwork& net, TWindowSettings& window) {
    TouchForAction(net, window, window.CurPosX, window.CurPosY,
                   {firstnode_, secondnode_, sp_, FirstSp_, movingNode_, drag_.point},
                   {firstlink_, splitLink_});
    // The node being moved goes back to its old position, so that area is touched too.
    if (movingNode_ != nullptr)
        TouchForAction(net, window, movingX_, movingY_, {}, {});
    if (mode_ == sketchstates::noderestoremode) {
        TEditResult result;
        net.Modified = true;
        if (!RestoreItemOnTop(net)) {
            LeaveRestoreStep();
            result.changed = true;
            result.status = std::string(ModeStatusText(mode_));
            return result;
        }
        // The test is made at the plot cursor; the node goes back to where it was.
        if (NodePlotable(net, window, window.CurPosX, window.CurPosY, movingNode_->Layer) &&
            NodeRestore(net, window, *movingNode_, movingX_, movingY_, result)) {
            result.changed = true;
            LeaveRestoreStep();
            result.status = std::string(ModeStatusText(mode_));
        }
        return result;
    }
    if (mode_ == sketchstates::nodelinkplot) {
        TEditResult result;
        net.Modified = true;
        if (SplitItemOnTop(net) && splitLink_->AEnd != nullptr && splitLink_->BEnd != nullptr) {
            TLinkPlotOutcome outcome = TLinkPlotOutcome::refused;
            // Plotting the link between its original ends restores it, which ends the split.
            TLinkValues* back = LinkPlot(net, window, *splitLink_->AEnd, *splitLink_->BEnd, outcome, result);
            // The restore takes the link's deletion record off the stack; make sure it is gone.
            if (back == splitLink_ && outcome == TLinkPlotOutcome::restored && !net.DeleteStack.empty() &&
                net.DeleteStack.back().link == splitLink_ && !net.DeleteStack.back().IsNodeDelete)
                net.DeleteStack.pop_back();
        }
        Highlight(window, window.LastNode, result);
        LeaveSplitStep(window);
        result.changed = true;
        result.status = std::string(ModeStatusText(mode_));
        return result;
    }
    // Outside the two steps the key is not handled here.
    return std::nullopt;
}

TClickOutcome TEditSession::Delete(TNetwork& net, TWindowSettings& window) {
    TClickOutcome out;
    // The key deletes only in Select Object mode.
    if (mode_ != sketchstates::noaction)
        return out;
    TouchForAction(net, window, window.CurPosX, window.CurPosY,
                   {firstnode_, secondnode_, sp_, FirstSp_, movingNode_, drag_.point},
                   {firstlink_, splitLink_});
    if (drag_.point != nullptr)
        out.result = FinishDrag(net, window, drag_.x, drag_.y);
    ValidatePicks(window);
    net.Modified = true;
    if (TNode* n = secondnode_) {
        DoNodeDelete(net, window, *n, false, out.result);
        secondnode_ = nullptr;
        out.result.changed = true;
        ValidatePicks(window);
    } else if (TShapePoint* s = sp_) {
        const TNetworkPoint* gone = s;
        if (ShapePointRemove(net, window, *s, out.result)) {
            out.result.changed = true;
            DropShapePoint(window, gone, out);
        }
        // Cleared whether or not the removal succeeded.
        sp_ = nullptr;
    }
    return out;
}

// ---- dragging ----

TEditResult TEditSession::BeginDrag(TNetwork& net, TWindowSettings& window, std::int32_t x, std::int32_t y) {
    TEditResult result;
    ValidatePicks(window);
    TNetworkPoint* point = Selected();
    // Needs a selection and no drag already running.
    if (point == nullptr || drag_.point != nullptr)
        return result;
    (void)net;
    drag_.point = point;
    drag_.x = Plane(x);
    drag_.y = Plane(y);
    // The touched area starts with the point's links and the press position, and only grows until
    // the drag ends.
    drag_.touched = LinksOf(*point);
    drag_.touched.Include(drag_.x, drag_.y);
    window.Dragged = point;
    // The point and its links leave the picture while they move.
    result.Repaint(point->IsShapePoint() ? GrowForLinks(drag_.touched, window)
                                         : GrowForNodes(GrowForLinks(drag_.touched, window), window));
    result.changed = true;
    result.status = CoordinatesText(drag_.x, drag_.y);
    return result;
}

TEditResult TEditSession::DragTo(TNetwork& net, TWindowSettings& window, std::int32_t x, std::int32_t y) {
    TEditResult result;
    if (drag_.point == nullptr)
        return result;
    drag_.x = Plane(x);
    drag_.y = Plane(y);
    TouchForAction(net, window, drag_.x, drag_.y, {drag_.point}, {});
    // The point is moved only when the position actually changed.
    if (!drag_.point->IsAt(drag_.x, drag_.y))
        MoveNode(net, window, *drag_.point, drag_.x, drag_.y, result);
    // The union of every place passed, so the final repaint clears all of them.
    drag_.touched.Include(LinksOf(*drag_.point));
    net.Modified = true;
    result.changed = true;
    result.status = CoordinatesText(drag_.x, drag_.y);
    return result;
}

TEditResult TEditSession::EndDrag(TNetwork& net, TWindowSettings& window, std::int32_t x, std::int32_t y) {
    if (drag_.point == nullptr)
        return {};
    return FinishDrag(net, window, Plane(x), Plane(y));
}

// Ends the drag at the last dragged position; the point does not go back to where the drag began.
TEditResult TEditSession::CancelDrag(TNetwork& net, TWindowSettings& window) {
    if (drag_.point == nullptr)
        return {};
    return FinishDrag(net, window, drag_.x, drag_.y);
}

// drag_.point must be set; every caller checks it first.
TEditResult TEditSession::FinishDrag(TNetwork& net, TWindowSettings& window, std::int32_t x, std::int32_t y) {
    TEditResult result;
    TNetworkPoint* point = drag_.point;
    TouchForAction(net, window, x, y, {point}, {});
    if (!point->IsAt(x, y)) {
        MoveNode(net, window, *point, x, y, result);
        net.Modified = true;
    }
    if (TShapePoint* s = point->AsShapePoint(); s != nullptr && s->MyLink != nullptr)
        s->MyLink->RecomputeRectangle(net.Hash);
    drag_.touched.Include(LinksOf(*point));
    const TRect touched = drag_.touched;
    // drag_ is reset before the repaint, so the point is drawn in its place again.
    drag_ = TDrag{};
    window.Dragged = nullptr;
    // The node and its label, or the link, come back; everything the drag passed over is redrawn.
    result.Repaint(point->IsShapePoint() ? GrowForLinks(touched, window)
                                         : GrowForNodes(GrowForLinks(touched, window), window));
    result.changed = true;
    result.status = CoordinatesText(point->x_cent, point->y_cent);
    return result;
}

// ---- hover hint ----

std::optional<std::string> TEditSession::GenerateHint(TNetwork& net, const TWindowSettings& window) const {
    TShapePoint* s = nullptr;
    // Uses the last mouse position, not the plot cursor.
    TNode* n = HitPoint(net, window, window.LastMouseX, window.LastMouseY, s);
    const TNetworkPoint* point = nullptr;
    std::string hint;
    if (n != nullptr) {
        point = n;
        hint = n->alabel.str();
    } else if (s != nullptr && s->MyLink != nullptr) {
        point = s;
        const std::int64_t index = s->MyLink->ShapePoints.find(s);
        // The shape point's position in its link is shown counted from 1, before the link's label.
        hint = std::to_string(index + 1) + ": " + s->MyLink->alabel.str();
    } else {
        return std::nullopt;
    }
    // Coordinates are shown only when at least one of them is positive: long_ 25000000 shows 2.5,
    // and elev 15000 shows 1.5.
    if (point->long_ > 0 || point->lat > 0 || point->elev > 0) {
        hint += " [" + FormatReal(point->long_ / 1e7) + ", " + FormatReal(point->lat / 1e7);
        if (point->elev > 0)
            hint += ", " + FormatReal(point->elev / 1e4);
        hint += "]";
    }
    return hint;
}

} // namespace zan
