// Polygon Insert, Polygon Delete and Polygon Move driven through the edit session's clicks, as the
// sketch window drives them, with the editing invariants checked after every click.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "../model/NetworkFixture.h"
#include "EditingInvariants.h"
#include "editing/EditModes.h"
#include "editing/PolygonOperations.h"

namespace zan {
namespace {

// One click as the session receives it; right defaults to false, so the case tables mark only
// right clicks.
struct TPolyClick {
    std::int32_t x, y;
    bool right = false;
};

// Each test gets this fixed layout of points, and table-driven tests reset it between cases with
// TearDownPolygons, so a case never sees polygons left by the one before.
class PolygonOps : public testing::NetworkFixture {
protected:
    // Owner O at (500, 500); nodes A (0, 0), B (200, 0), C (200, 200), D (0, 200); a link from E
    // (400, 0) to F (400, 400) bent by shape points S (300, 100) and T (300, 300); a far node N in
    // another cell of the table.
    void SetUp() override {
        o = Node(500, 500);
        a = Node(0, 0);
        b = Node(200, 0);
        c = Node(200, 200);
        d = Node(0, 200);
        e = Node(400, 0);
        f = Node(400, 400);
        ef = Link(e, f, {{300, 100}, {300, 300}});
        // S and T are read back from the link's shape point list, so they are the link's own
        // points and clicks at (300, 100) and (300, 300) hit them.
        s = ef->ShapePoints[0];
        t = ef->ShapePoints[1];
        n = Node(5000, 5000);
    }

    // The result of a mode change is kept in last too, so a test can check the repaint that ending
    // an edit produces.
    void Choose(sketchstates mode) { last = session.ChooseMode(net, window, mode); }
    // A click; the invariants must hold after each one.
    void Click(std::int32_t x, std::int32_t y, bool right = false) {
        // Only the result part of what the session returns is kept; the invariants are checked on
        // the network after every click, whichever mode is active.
        last = session.Click(net, window, x, y, right).result;
        testing::CheckEditingInvariants(net);
    }
    void Clicks(const std::vector<TPolyClick>& clicks) {
        for (const TPolyClick& k : clicks)
            Click(k.x, k.y, k.right);
    }
    // The owner's list is copied into a vector so EXPECT_EQ can compare it with a brace list of
    // pointers and print both on failure.
    static std::vector<const TNetworkPoint*> Vertices(const TNode& owner) {
        return {owner.MyPolygonList.begin(), owner.MyPolygonList.end()};
    }
    // A point counts as covered if any repaint rectangle contains it, or if the result asks for a
    // full repaint even when no rectangle does.
    static bool Covers(const TEditResult& r, std::int32_t x, std::int32_t y) {
        for (const TRect& rect : r.repaint) {
            if (rect.Contains(x, y))
                return true;
        }
        return r.repaintAll;
    }
    // Every polygon goes and the picks end: the next case starts from the bare network.
    void TearDownPolygons() {
        // The session leaves its edit first, so its highlights and current polygon are dropped
        // before the lists are cleared.
        session.ChooseMode(net, window, sketchstates::noaction);
        // Both sides of every owner-vertex link go: each point's list of owners, and for nodes
        // their own vertex list, with both active flags reset.
        net.Hash.ForEachPoint([](TNetworkPoint& p) {
            p.YourPolygonList.Clear();
            p.IsActivePolygonCorner = false;
            if (TNode* node = p.AsNode()) {
                node->MyPolygonList.Clear();
                node->IsActivePolygonOwner = false;
            }
        });
        // Rectangles are recomputed in a second pass, after every list is empty, so each owner's
        // PolygonRectangle matches its empty list.
        net.Hash.ForEachNode([this](TNode& node) { node.UpdateRectangle(net.Hash); });
        // With no last pick, the next case's first click picks a new owner.
        window.LastNode = nullptr;
        window.LastSp = nullptr;
    }
    // Pointers are mapped to the fixture's letters for readable failure messages; any other point
    // shows as "?".
    std::string Name(const TNetworkPoint* p) const {
        const std::vector<std::pair<const TNetworkPoint*, const char*>> names{
            {o, "O"}, {a, "A"}, {b, "B"}, {c, "C"}, {d, "D"},
            {e, "E"}, {f, "F"}, {s, "S"}, {t, "T"}, {n, "N"}};
        for (const auto& [point, name] : names) {
            if (point == p)
                return name;
        }
        return "?";
    }
    // The cell of a node knows whether a drawn polygon is owned there.
    bool CellHasPolygons(const TNode& node) {
        // The cell is looked up at the node's centre; a missing cell counts as holding no
        // polygons.
        const THashEntry* cell = net.Hash.Address(node.x_cent, node.y_cent);
        return cell != nullptr && cell->HasPolygons;
    }

    TEditSession session;
    TEditResult last;
    TNode *o = nullptr, *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr, *e = nullptr, *f = nullptr,
          *n = nullptr;
    TLinkValues* ef = nullptr;
    TShapePoint *s = nullptr, *t = nullptr;
};

TEST_F(PolygonOps, InsertBuildsTheVertexListClickByClick) {
    struct Case {
        const char* name;
        std::vector<TPolyClick> clicks; // after choosing Polygon Insert
        std::vector<std::string> order; // of the owner O's vertices
    };
    // Trace of the second case: A, B, C go in; clicking A again makes A the last pick, so D lands
    // after it, giving A, D, B, C. In the third, clicking O again puts C before A. F at (400, 400)
    // is a node, S and T shape points.
    const std::vector<Case> cases{
        {"vertices in click order", {{500, 500}, {0, 0}, {200, 0}, {200, 200}}, {"A", "B", "C"}},
        {"a vertex clicked again makes new ones follow it",
         {{500, 500}, {0, 0}, {200, 0}, {200, 200}, {0, 0}, {0, 200}},
         {"A", "D", "B", "C"}},
        {"the owner clicked makes new ones go first",
         {{500, 500}, {0, 0}, {200, 0}, {500, 500}, {200, 200}},
         {"C", "A", "B"}},
        {"shape points are vertices as nodes are",
         {{500, 500}, {0, 0}, {300, 100}, {400, 400}, {300, 300}},
         {"A", "S", "F", "T"}},
        {"a first click on a shape point picks no owner", {{300, 100}, {0, 0}}, {}},
        {"a click on nothing inserts nothing", {{500, 500}, {0, 0}, {100, 100}, {200, 0}}, {"A", "B"}},
        {"a click on the last vertex again inserts nothing", {{500, 500}, {0, 0}, {0, 0}}, {"A"}},
    };
    // Every case clears the polygons and chooses Polygon Insert again, so the cases do not depend
    // on their order.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TearDownPolygons();
        Choose(sketchstates::polygoninsertmode);
        Clicks(k.clicks);
        std::vector<std::string> names;
        for (const TNetworkPoint* v : o->MyPolygonList)
            names.push_back(Name(v));
        EXPECT_EQ(names, k.order);
        for (const TNetworkPoint* v : o->MyPolygonList) {
            // O is the only owner in these cases, so it must be the first entry of each vertex's
            // owner list.
            EXPECT_EQ(v->YourPolygonList.IndexOf(o), 0) << Name(v);
            EXPECT_TRUE(v->IsActivePolygonCorner) << Name(v);
        }
        // The cell's flag must follow O's list, including the cases that end with no vertices.
        EXPECT_EQ(o->MyPolygonList.IsEmpty(), !CellHasPolygons(*o));
    }
}

TEST_F(PolygonOps, InsertReportsTheOwnerTheRectangleAndTheRepaint) {
    Choose(sketchstates::polygoninsertmode);
    Click(500, 500);
    EXPECT_EQ(window.currentpolygon, o);
    EXPECT_EQ(window.LastNode, o);
    EXPECT_TRUE(o->IsActivePolygonOwner);
    Clicks({{0, 0}, {200, 0}, {300, 300}});
    // A (0, 0), B (200, 0) and T (300, 300) span 0 to 300 on both axes.
    EXPECT_EQ(o->PolygonRectangle, (TRect{0, 0, 300, 300}));
    // Picking a shape point sets LastSp and clears LastNode, so only one of them holds the last
    // pick.
    EXPECT_EQ(window.LastSp, t); // a shape point is the last pick
    EXPECT_EQ(window.LastNode, nullptr);
    EXPECT_TRUE(Covers(last, 300, 300));
    // (0, 0) is far from the clicked T, so the repaint reaches past the new vertex.
    EXPECT_TRUE(Covers(last, 0, 0)); // the whole polygon, grown by its outline
    EXPECT_TRUE(last.changed);
    ASSERT_EQ(last.reshapedPolygons.size(), 1u);
    EXPECT_EQ(last.reshapedPolygons[0], o);
    EXPECT_TRUE(net.Modified);

    // Another mode ends the edit: nothing stays highlighted, the polygon is repainted.
    Choose(sketchstates::nodeplotmode);
    EXPECT_EQ(window.currentpolygon, nullptr);
    EXPECT_FALSE(o->IsActivePolygonOwner);
    for (const TNetworkPoint* v : o->MyPolygonList)
        EXPECT_FALSE(v->IsActivePolygonCorner);
    // last now holds the result of the mode change; (150, 150) lies inside the polygon.
    EXPECT_TRUE(Covers(last, 150, 150));
    // Ending the edit drops only the highlights; the vertices stay.
    EXPECT_EQ(Vertices(*o), (std::vector<const TNetworkPoint*>{a, b, t}));
}

TEST_F(PolygonOps, DeleteRemovesOneVertexOrTheRestOfTheList) {
    struct Case {
        const char* name;
        std::vector<TPolyClick> clicks; // after picking O, whose polygon is A, B, S, C, D
        std::vector<std::string> order;
    };
    // A right click removes the clicked vertex and every one after it: on B, the second of five,
    // only A is left. E and T are points of the network but not vertices of O.
    const std::vector<Case> cases{
        {"a left click removes the vertex", {{200, 0}}, {"A", "S", "C", "D"}},
        {"a right click on the second of five leaves one", {{200, 0, true}}, {"A"}},
        {"a shape point is removed as a node is", {{300, 100}}, {"A", "B", "C", "D"}},
        {"a point that is no vertex changes nothing", {{400, 0}, {300, 300}}, {"A", "B", "S", "C", "D"}},
        {"the owner is no vertex", {{500, 500}}, {"A", "B", "S", "C", "D"}},
        {"down to nothing", {{0, 0}, {200, 0}, {300, 100}, {200, 200}, {0, 200}}, {}},
        {"a right click on the first clears the list", {{0, 0, true}}, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TearDownPolygons();
        // O's polygon is built directly, not by clicks, so each case starts from the same five
        // vertices.
        Polygon(o, {a, b, s, c, d});
        Choose(sketchstates::polygondeletemode);
        // The first click picks the owner; the case stops if O is not picked.
        Click(500, 500);
        ASSERT_EQ(window.currentpolygon, o);
        Clicks(k.clicks);
        std::vector<std::string> names;
        for (const TNetworkPoint* v : o->MyPolygonList)
            names.push_back(Name(v));
        EXPECT_EQ(names, k.order);
        // For each original vertex, membership on the owner's side, on the vertex's side and the
        // highlight must all agree.
        for (TNetworkPoint* v : std::vector<TNetworkPoint*>{a, b, s, c, d}) {
            const bool kept = o->MyPolygonList.IndexOf(v) >= 0;
            EXPECT_EQ(v->YourPolygonList.IndexOf(o) >= 0, kept) << Name(v);
            EXPECT_EQ(v->IsActivePolygonCorner, kept) << Name(v);
        }
        EXPECT_EQ(CellHasPolygons(*o), !k.order.empty());
        // The rectangle empties exactly when the list does.
        EXPECT_EQ(o->PolygonRectangle.IsEmpty(), k.order.empty());
    }
}

TEST_F(PolygonOps, ASearchOnAPolygonDeletedDownToNothingIsCleared) {
    Polygon(o, {a, b, c});
    window.PolygonSearchNode = o;
    Choose(sketchstates::polygondeletemode);
    // After A and B are removed, C remains, so the polygon and its search survive and no full
    // repaint is asked for.
    Clicks({{500, 500}, {0, 0}, {200, 0}});
    EXPECT_EQ(window.PolygonSearchNode, o); // one vertex left: the polygon still exists
    EXPECT_FALSE(last.repaintAll);
    // Removing C, the last vertex, deletes the polygon: the search on O is cleared and the whole
    // window repaints.
    Click(200, 200);
    EXPECT_EQ(window.PolygonSearchNode, nullptr);
    EXPECT_TRUE(last.repaintAll);

    // Another view of the network clears its own search on the same owner from the edit's result.
    TWindowSettings other;
    other.PolygonSearchNode = o;
    // True means the other view's settings were changed.
    EXPECT_TRUE(KeepPolygonSearch(other, last));
    EXPECT_EQ(other.PolygonSearchNode, nullptr);
}

TEST_F(PolygonOps, MoveHandsThePolygonToANodeWithoutOne) {
    Polygon(o, {a, s, c});
    ASSERT_TRUE(CellHasPolygons(*o));
    window.PolygonSearchNode = o;
    window.PolygonSearchString = "O";
    // N's label becomes the search string once the polygon moves to N.
    n->alabel = "Zone 7";
    TWindowSettings other; // a second view searching the same polygon
    other.PolygonSearchNode = o;

    Choose(sketchstates::polygonmove);
    Click(500, 500);
    EXPECT_EQ(window.LastNode, o);
    // The second click, on N, makes the move and drops the pick.
    Click(5000, 5000);
    EXPECT_EQ(window.LastNode, nullptr);
    EXPECT_TRUE(o->MyPolygonList.IsEmpty());
    EXPECT_TRUE(o->PolygonRectangle.IsEmpty());
    EXPECT_EQ(Vertices(*n), (std::vector<const TNetworkPoint*>{a, s, c}));
    for (const TNetworkPoint* v : n->MyPolygonList) {
        ASSERT_EQ(v->YourPolygonList.Count(), 1);
        EXPECT_EQ(v->YourPolygonList[0], n);
    }
    // A (0, 0), S (300, 100) and C (200, 200) span 0 to 300 across and 0 to 200 down.
    EXPECT_EQ(n->PolygonRectangle, (TRect{0, 0, 300, 200}));
    EXPECT_FALSE(CellHasPolygons(*o));
    EXPECT_TRUE(CellHasPolygons(*n));
    EXPECT_TRUE(Covers(last, 100, 100));
    ASSERT_EQ(last.movedPolygons.size(), 1u);
    // The search follows the polygon, in this view and in the other one.
    EXPECT_EQ(window.PolygonSearchNode, n);
    EXPECT_EQ(window.PolygonSearchString, "Zone 7");
    EXPECT_TRUE(KeepPolygonSearch(other, last));
    EXPECT_EQ(other.PolygonSearchNode, n);
    // The other view already follows N, so a second call changes nothing and returns false.
    EXPECT_FALSE(KeepPolygonSearch(other, last)); // nothing more to do
}

TEST_F(PolygonOps, MoveRefusesOwnersThatCannotTakeThePolygon) {
    struct Case {
        const char* name;
        TPolyClick first, second;
        bool ownerStaysPicked;
    };
    // O owns A, B, C and F owns E, B, D, so B belongs to two polygons. A first pick of C picks a
    // node with no polygon, so the click on N moves nothing; a first click on the shape point S
    // picks no owner at all.
    const std::vector<Case> cases{
        {"an owner that already has a polygon", {500, 500}, {400, 400}, true},
        {"a vertex of the polygon itself", {500, 500}, {0, 0}, true},
        {"a shape point", {500, 500}, {300, 300}, true},
        {"the owner again", {500, 500}, {500, 500}, true},
        {"empty space", {500, 500}, {100, 100}, true},
        {"a node without a polygon as the first pick", {200, 200}, {5000, 5000}, true},
        {"a shape point as the first pick picks nothing", {300, 100}, {100, 100}, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TearDownPolygons();
        Polygon(o, {a, b, c});
        Polygon(f, {e, b, d});
        Choose(sketchstates::polygonmove);
        Click(k.first.x, k.first.y);
        // The pick is taken after the first click, so a refused second click must leave it
        // unchanged.
        TNode* picked = window.LastNode;
        Click(k.second.x, k.second.y);
        EXPECT_EQ(Vertices(*o), (std::vector<const TNetworkPoint*>{a, b, c}));
        EXPECT_EQ(Vertices(*f), (std::vector<const TNetworkPoint*>{e, b, d}));
        EXPECT_TRUE(n->MyPolygonList.IsEmpty());
        // B must still belong to both polygons, with neither owner's list changed.
        EXPECT_EQ(b->YourPolygonList.Count(), 2);
        EXPECT_EQ(window.LastNode != nullptr, k.ownerStaysPicked);
        EXPECT_EQ(window.LastNode, picked);
    }
}

TEST_F(PolygonOps, AnOwnerDeletedInAnotherViewEndsTheEdit) {
    Choose(sketchstates::polygoninsertmode);
    Clicks({{500, 500}, {0, 0}});
    // O is marked undrawn between clicks, so the session cannot keep editing O's polygon.
    o->IsDrawnN = false; // as Node Delete leaves it
    Click(200, 0);       // a new first click: B becomes the owner
    EXPECT_EQ(window.currentpolygon, b);
    EXPECT_FALSE(o->IsActivePolygonOwner);
    EXPECT_FALSE(a->IsActivePolygonCorner);
    // A stays in O's list; only its highlight and O's are dropped.
    EXPECT_EQ(Vertices(*o), (std::vector<const TNetworkPoint*>{a}));
    o->IsDrawnN = true;
}

TEST_F(PolygonOps, InsertAndRemoveRefuseWhatWouldBreakThePolygonLists) {
    TEditResult r;
    Polygon(o, {a, b});
    // These calls bypass the clicks and test the checks directly: an owner as its own vertex and a
    // duplicate vertex are refused.
    EXPECT_FALSE(InsertPolygonVertex(net, window, *o, *o, 0, r)); // the owner is never its own vertex
    EXPECT_FALSE(InsertPolygonVertex(net, window, *o, *a, 2, r)); // nor a vertex twice
    EXPECT_FALSE(RemovePolygonVertex(net, window, *o, *c, false, r));
    // An index past the end appends and one before the start inserts first, so 99 and -5 never
    // fail.
    EXPECT_TRUE(InsertPolygonVertex(net, window, *o, *c, 99, r)); // past the end: appended
    EXPECT_EQ(Vertices(*o), (std::vector<const TNetworkPoint*>{a, b, c}));
    EXPECT_TRUE(InsertPolygonVertex(net, window, *o, *d, -5, r)); // before the start: first
    EXPECT_EQ(Vertices(*o), (std::vector<const TNetworkPoint*>{d, a, b, c}));
    // N has no polygon, so there is nothing to move to O and the call fails.
    EXPECT_FALSE(PolygonMove(net, window, *n, *o, r)); // N has no polygon to give
    // Checked here once because these calls do not go through Click.
    testing::CheckEditingInvariants(net);
}

} // namespace
} // namespace zan
