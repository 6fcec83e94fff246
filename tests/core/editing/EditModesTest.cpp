/*
 * Tests the editing session's modes by driving it with scripted clicks on a network and window
 * owned by the network test fixture, then checking the drawn nodes and links, the picks kept in
 * the window, the session's own state and the outcome each click reports. The session's mode,
 * picks, selection and drag carry over from one call to the next within a test, so the order of
 * clicks in each test is part of what it checks. Later tests cover several views on one network: a
 * second session and window act on the same network, and each outcome is passed back so this view
 * can drop references to freed points and stale undo records. The mode tables, dragging, the
 * Delete key and the hover hint are also checked.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "../model/NetworkFixture.h"
#include "EditingInvariants.h"
#include "editing/EditModes.h"
#include "editing/LinkOperations.h"
#include "editing/NodeOperations.h"

namespace zan {
namespace {

// One scripted click in plane coordinates; it is a left click unless right is set.
struct TClick {
    std::int32_t x, y;
    bool right = false;
};

// Forwards every click and mode change to one session, always with the fixture's net and window,
// so picks left in window carry into the next click of the same test.
class EditModes : public testing::NetworkFixture {
protected:
    // The result is dropped; tests that check the status text call session.ChooseMode directly.
    void Choose(sketchstates mode) { session.ChooseMode(net, window, mode); }
    TClickOutcome Click(std::int32_t x, std::int32_t y, bool right = false) {
        return session.Click(net, window, x, y, right);
    }
    // Outcomes are dropped, so this is used only where the final state of the network matters.
    void Clicks(const std::vector<TClick>& clicks) {
        for (const TClick& c : clicks)
            Click(c.x, c.y, c.right);
    }

    // The drawn link from a to b (in that direction), or null.
    static TLinkValues* DrawnLink(TNode* a, TNode* b) {
        // A link is found only through a half on which a is the A end and b is the opposite end,
        // so a link drawn from b to a is not returned. A link that is no longer drawn is skipped
        // too.
        for (TLink* half : a->LinkList) {
            if (half->IsAEnd() && half->OppEndNode == b && half->LinkData->IsDrawnL)
                return half->LinkData;
        }
        return nullptr;
    }
    int DrawnLinks() {
        int count = 0;
        // Links still in the table but no longer drawn are left out, which lets tests compare
        // counts taken before and after a deletion.
        net.Hash.ForEachLink([&](TLinkValues& link) { count += link.IsDrawnL ? 1 : 0; });
        return count;
    }
    // The drawn node exactly at (x, y), or null.
    TNode* NodeAt(std::int32_t x, std::int32_t y) {
        TNode* found = nullptr;
        // Every node is visited; if more than one drawn node answered IsAt, the last one visited
        // would win.
        net.Hash.ForEachNode([&](TNode& n) {
            if (n.IsDrawnN && n.IsAt(x, y))
                found = &n;
        });
        return found;
    }

    // No drawn link at a deleted node, shape points belong to their link, link rectangles hold their
    // points, and the table finds every point where it is.
    void CheckInvariants() { testing::CheckEditingInvariants(net); }

    // A point counts as repainted if any rectangle contains it. repaintAll is checked only once
    // the loop finds no rectangle, and it covers every point.
    static bool Covers(const TEditResult& r, std::int32_t x, std::int32_t y) {
        for (const TRect& rect : r.repaint) {
            if (rect.Contains(x, y))
                return true;
        }
        return r.repaintAll;
    }

    // Holds the mode, the first node of a two-click pick, the selection and the drag between
    // calls.
    TEditSession session;
};

// ---- mode tables ----

TEST(EditModeTables, TextsOfTheModes) {
    struct Case {
        sketchstates mode;
        const char* status;
        const char* menu;
        const char* hint;
    };
    // Modes with no menu entry or toolbar button have empty strings. linkshaperestore shows the
    // same status text as linkshapeinsert.
    const Case cases[] = {
        {sketchstates::noaction, "Select Object", "Select &Object", "Select Object"},
        {sketchstates::nodeplotopen, "Node Plot/Open", "Node Plo&t/Open", "Node Plot/Open"},
        {sketchstates::noderestoremode, "Node Restore", "", ""},
        {sketchstates::nodelinkplot, "Link Plot", "", ""},
        {sketchstates::linkshapeinsert, "Link Shape Insert", "&Insert Shape Point", "Shape Point Insert"},
        {sketchstates::linkshaperestore, "Link Shape Insert", "", ""},
        {sketchstates::nodereinitialize, "Node Reinitialize", "&Nodes", "Node Reinitialize"},
        {sketchstates::nodetoshape, "Node to Shape Point", "&Node to Shape Point",
         "Convert Node to a Shape Point"},
        {sketchstates::shapeopen, "Shape Point Open", "Shape &Open", "Shape Point Open"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ModeStatusText(c.mode), c.status);
        EXPECT_EQ(ModeMenuCaption(c.mode), c.menu);
        EXPECT_EQ(ModeToolbarHint(c.mode), c.hint);
    }
    EXPECT_EQ(ModeHelpLine(sketchstates::nodedeletemode), "Left-click a node to delete it.");
    // ModeFromInt must round-trip every integer below kModeCount. Plot-cursor modes and modes with
    // an empty help line are checked against fixed index sets, and the last three cursor indices
    // are the ones with no help line.
    for (std::int32_t m = 0; m < kModeCount; ++m) {
        const sketchstates mode = *ModeFromInt(m);
        EXPECT_EQ(static_cast<std::int32_t>(mode), m);
        const bool cursor = m == 1 || m == 9 || m == 13 || m == 15 || m == 18;
        EXPECT_EQ(IsPlotCursorMode(mode), cursor) << m;
        const bool entered = m == 13 || m == 15 || m == 18;
        EXPECT_EQ(ModeHelpLine(mode).empty(), entered) << m;
    }
    // Values outside the range give an empty optional rather than a mode.
    EXPECT_FALSE(ModeFromInt(-1));
    EXPECT_FALSE(ModeFromInt(28));
}

TEST_F(EditModes, ChoosingAModeShowsItsStatusOrTheCursor) {
    // The cursor is set to (120, -40), so a plot-cursor mode reports "120,-40" where the other
    // modes report their name.
    window.CurPosX = 120;
    window.CurPosY = -40;
    struct Case {
        sketchstates mode;
        std::string status;
    };
    const Case cases[] = {{sketchstates::linkdeletemode, "Link Delete"},
                          {sketchstates::nodeplotmode, "120,-40"},
                          {sketchstates::linkshaperemove, "Link Shape Remove"},
                          {sketchstates::nodeplotopen, "120,-40"}};
    for (const Case& c : cases) {
        const TEditResult r = session.ChooseMode(net, window, c.mode);
        EXPECT_EQ(session.Mode(), c.mode);
        ASSERT_TRUE(r.status);
        EXPECT_EQ(*r.status, c.status);
    }
}

TEST_F(EditModes, ChoosingAModeClearsThePicksAndTheZoomFlags) {
    TNode* a = Node(0, 0);
    TNode* b = Node(100, 0);
    TNode* owner = Node(50, 50);
    Polygon(owner, {a, b});
    // One left click in Link Plot picks a as LastNode. The active polygon and the zoom flag are
    // then set by hand, so that choosing a mode must clear all three.
    Choose(sketchstates::linkplotmode);
    Click(0, 0);
    ASSERT_EQ(window.LastNode, a);
    window.currentpolygon = owner;
    owner->SetActivePolygon(true);
    window.NextClickIsInZoom = true;

    const TEditResult r = session.ChooseMode(net, window, sketchstates::linkdeletemode);
    EXPECT_EQ(window.LastNode, nullptr);
    EXPECT_EQ(window.currentpolygon, nullptr);
    EXPECT_FALSE(owner->IsActivePolygonOwner);
    EXPECT_FALSE(a->IsActivePolygonCorner);
    EXPECT_FALSE(window.NextClickIsInZoom);
    // The repaint reaches a's place, so the highlight of the old pick is erased.
    EXPECT_TRUE(Covers(r, 0, 0)); // the highlight goes
    // The next click starts a new pick: B alone deletes nothing.
    Click(100, 0);
    // B becomes LastNode, but FirstNode stays null, so no link can be deleted from this one click.
    EXPECT_EQ(window.LastNode, b);
    EXPECT_EQ(session.FirstNode(), nullptr);
}

TEST_F(EditModes, ZoomClicksNeverReachTheModes) {
    Choose(sketchstates::nodeplotmode);
    // With the zoom-out flag set, neither the right nor the left click may plot a node, move the
    // cursor from where it started or mark the network modified.
    window.NextClickIsOutZoom = true;
    Click(300, 300, true);
    Click(300, 300);
    EXPECT_EQ(net.Hash.PointCount(), 0);
    EXPECT_EQ(window.CurPosX, 10);
    EXPECT_FALSE(net.Modified);
}

// A click marks the network modified in every mode but Select Object, even a click on nothing
// (Node Open marks it as the first step of opening a node).
TEST_F(EditModes, ClicksMarkTheNetworkModified) {
    // Each mode is paired with whether a click must set Modified. The click at (400, 400) hits
    // nothing.
    const std::pair<sketchstates, bool> cases[] = {
        {sketchstates::noaction, false},       {sketchstates::linkplotmode, true},
        {sketchstates::nodeopenmode, true},    {sketchstates::nodedeletemode, true},
        {sketchstates::linkshaperemove, true}, {sketchstates::shapeopen, true}};
    for (const auto& [mode, modified] : cases) {
        // Modified is reset before each case, so each mode is judged on its own click.
        net.Modified = false;
        Choose(mode);
        Click(400, 400);
        EXPECT_EQ(net.Modified, modified) << static_cast<int>(mode);
    }
}

TEST_F(EditModes, ClickPositionIsClampedIntoThePlane) {
    Choose(sketchstates::nodeplotmode);
    // The plane runs from -512000 to 512000, so 900000 clamps to 512000 and -900000 clamps to
    // -512000; the status shows the clamped cursor.
    const TClickOutcome out = Click(900000, -900000);
    EXPECT_EQ(window.CurPosX, 512000);
    EXPECT_EQ(window.CurPosY, -512000);
    ASSERT_TRUE(out.result.status);
    EXPECT_EQ(*out.result.status, "512000,-512000");
}

// ---- node plot ----

TEST_F(EditModes, RightClickPlotsAtThePlotCursorNotAtTheClick) {
    // In both plot modes a left click only moves the cursor, and a right click plots at the
    // cursor, wherever the right click lands. The x values differ so the second node does not land
    // on the first.
    for (sketchstates mode : {sketchstates::nodeplotmode, sketchstates::nodeplotopen}) {
        Choose(mode);
        const std::int32_t x = mode == sketchstates::nodeplotmode ? 100 : 200;
        Click(x, 50); // places the cursor
        EXPECT_EQ(window.CurPosX, x);
        const TClickOutcome out = Click(x + 300, 350, true);
        TNode* n = NodeAt(x, 50);
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(NodeAt(x + 300, 350), nullptr);
        EXPECT_EQ(window.CurPosX, x) << "a right click does not move the cursor";
        if (mode == sketchstates::nodeplotopen) {
            // Node Plot/Open also asks the window to open the node it has just plotted.
            EXPECT_EQ(out.request, TClickRequest::nodeOpen);
            EXPECT_EQ(out.node, n);
        } else {
            EXPECT_EQ(out.request, TClickRequest::none);
        }
    }
    // One node is plotted per mode, and no right click plotted at its own place.
    EXPECT_EQ(net.Hash.PointCount(), 2);
}

// ---- link plot ----

TEST_F(EditModes, LinkPlotChainsFromTheSecondEnd) {
    // A right click in Link Plot acts as a left click: every button pattern gives the same chain.
    const std::vector<std::vector<bool>> buttons = {
        {false, false, false, false}, {true, true, true, true}, {true, false, true, false}};
    // Each button pattern gets its own row 1000 units lower, so the rows never pick each other's
    // nodes.
    std::int32_t y = 0;
    for (const std::vector<bool>& right : buttons) {
        TNode* a = Node(0, y);
        TNode* b = Node(100, y);
        TNode* c = Node(100, y + 100);
        const int before = DrawnLinks();
        Choose(sketchstates::linkplotmode);
        // The click at (1, y+1) lands one unit off A and still picks A. Because A is already
        // picked, nothing is drawn, and the click on B then draws A->B.
        Clicks({{0, y, right[0]}, {1, y + 1, right[1]}, {100, y, right[2]}});
        EXPECT_NE(DrawnLink(a, b), nullptr);
        EXPECT_EQ(DrawnLinks(), before + 1) << "clicking A again plots nothing";
        EXPECT_EQ(window.LastNode, b);
        Click(100, y + 100, right[3]);
        EXPECT_NE(DrawnLink(b, c), nullptr);
        EXPECT_EQ(DrawnLinks(), before + 2);
        // After B->C the pick moves on: B is the first node and C is LastNode, so a further click
        // would chain on from C.
        EXPECT_EQ(session.FirstNode(), b);
        EXPECT_EQ(window.LastNode, c);
        CheckInvariants();
        y += 1000;
    }
}

TEST_F(EditModes, LinkPlotOpenOpensNewLinksOnly) {
    TNode* a = Node(0, 0);
    Node(100, 0);
    Choose(sketchstates::linkplotopen);
    Click(0, 0);
    const TClickOutcome made = Click(100, 0);
    EXPECT_EQ(made.request, TClickRequest::linkOpen);
    ASSERT_NE(made.link, nullptr);
    EXPECT_EQ(made.link->AEnd, a);
    // A->B already joins the pair, so the click draws no new link and asks to open nothing.
    const TClickOutcome again = Click(0, 0); // B->A exists as A->B: nothing new to open
    EXPECT_EQ(again.request, TClickRequest::none);
    EXPECT_EQ(DrawnLinks(), 1);
}

// ---- two-click link picks ----

TEST_F(EditModes, LinkDeleteWithoutALinkKeepsTheSecondNodePicked) {
    TNode* a = Node(0, 0);
    TNode* b = Node(100, 0);
    TNode* c = Node(200, 0);
    Link(b, c);
    Choose(sketchstates::linkdeletemode);
    // A then B finds no link between them: nothing is deleted, and B stays picked with A as the
    // first node.
    Clicks({{0, 0}, {100, 0}});
    EXPECT_TRUE(net.DeleteStack.empty());
    EXPECT_EQ(DrawnLinks(), 1);
    EXPECT_EQ(window.LastNode, b);
    EXPECT_EQ(session.FirstNode(), a);
    // Daisy chain: C deletes B-C and stays picked.
    Click(200, 0);
    EXPECT_EQ(DrawnLinks(), 0);
    ASSERT_EQ(net.DeleteStack.size(), 1u);
    // The deletion leaves one record on the delete stack, and the test expects that record's node
    // to be b.
    EXPECT_EQ(net.DeleteStack.back().node, b);
    EXPECT_EQ(window.LastNode, c);
    CheckInvariants();
}

TEST_F(EditModes, TwoClickPickIgnoresEmptyClicksAndTheSameNode) {
    TNode* a = Node(0, 0);
    TNode* b = Node(100, 0);
    TLinkValues* ab = Link(a, b);
    Choose(sketchstates::linkreversemode);
    // The click on empty space and the second click on A are both ignored, so A stays the only
    // pick.
    Clicks({{0, 0}, {50, 50}, {0, 0}});
    EXPECT_EQ(window.LastNode, a);
    EXPECT_EQ(ab->AEnd, a);
    Click(100, 0); // A then B on A->B: already so
    EXPECT_EQ(ab->AEnd, a);
    Click(0, 0); // B then A: A becomes the B end
    EXPECT_EQ(ab->AEnd, b);
    EXPECT_EQ(ab->BEnd, a);
    EXPECT_EQ(window.LastNode, a);
}

TEST_F(EditModes, LinkOpenReportsTheLinkAndLinkReinitializeResetsIt) {
    TNode* a = Node(0, 0);
    TNode* b = Node(100, 0);
    TLinkValues* ab = Link(a, b);
    // The initial link type is set to 4, so a reinitialized link is told apart from the others,
    // which the test expects to have type 1.
    net.InitialLink.LType = 4;
    struct Case {
        sketchstates mode;
        bool right;
        TClickRequest request;
        std::size_t reinitialized; // records on the reinitialize stack afterwards
    };
    // The cases run in order on the same link, and the expected stack size counts from the start
    // of the test. This is why the single left-click reinitialize comes last, after the right
    // click has been shown to do nothing.
    const Case cases[] = {{sketchstates::linkopenmode, false, TClickRequest::linkOpen, 0},
                          {sketchstates::linkopenmode, true, TClickRequest::linkOpen, 0},
                          {sketchstates::linkreinitialize, true, TClickRequest::none, 0},
                          {sketchstates::linkreinitialize, false, TClickRequest::none, 1}};
    for (const Case& c : cases) {
        Choose(c.mode);
        // Each case clicks B then A, so the pick ends on a.
        Click(100, 0, c.right);
        const TClickOutcome out = Click(0, 0, c.right);
        EXPECT_EQ(out.request, c.request);
        if (c.request != TClickRequest::none) {
            EXPECT_EQ(out.link, ab);
            EXPECT_EQ(out.rightClick, c.right);
        }
        EXPECT_EQ(window.LastNode, a) << "the second node stays picked";
        EXPECT_EQ(net.ReinitializeStack.Size(), c.reinitialized);
        EXPECT_EQ(ab->LType, c.reinitialized == 1 ? 4 : 1);
    }
}

// ---- node modes ----

TEST_F(EditModes, NodeOpenReportsTheNodeAtTheClickWithoutMovingTheCursor) {
    TNode* a = Node(300, 300);
    Choose(sketchstates::nodeopenmode);
    // A right click one unit off the node still reports it for opening and leaves the cursor where
    // it started.
    const TClickOutcome out = Click(301, 299, true);
    EXPECT_EQ(out.request, TClickRequest::nodeOpen);
    EXPECT_EQ(out.node, a);
    EXPECT_TRUE(out.rightClick);
    EXPECT_EQ(window.CurPosX, 10);
    Choose(sketchstates::nodereinitialize);
    // With NType 3 as the initial node type, only a left click resets the node. It then sets
    // Modified and pushes one reinitialize record.
    net.InitialNode.NType = 3;
    net.Modified = false;
    EXPECT_EQ(Click(300, 300, true).request, TClickRequest::none);
    EXPECT_EQ(a->NType, 1) << "the right button does not reinitialize";
    const TClickOutcome reinit = Click(300, 300);
    EXPECT_EQ(reinit.request, TClickRequest::none);
    EXPECT_EQ(a->NType, 3);
    EXPECT_TRUE(reinit.result.changed);
    EXPECT_TRUE(net.Modified);
    EXPECT_EQ(window.CurPosX, 10) << "reinitializing does not move the cursor";
    EXPECT_EQ(net.ReinitializeStack.Size(), 1u);
}

TEST_F(EditModes, NodeMoveRestoresTheNodeAtTheCursorWithItsLinks) {
    TNode* a = Node(0, 0);
    TNode* b = Node(100, 0);
    TNode* c = Node(0, 100);
    Link(a, b, {{50, -20}});
    Link(c, a);
    Choose(sketchstates::nodemovemode);
    // Lifting hides A and both of its links, the one with a shape point as well, moves the cursor
    // to A's old place and switches to the restore step.
    const TClickOutcome lift = Click(1, 1);
    EXPECT_FALSE(a->IsDrawnN);
    EXPECT_EQ(DrawnLinks(), 0);
    EXPECT_EQ(session.Mode(), sketchstates::noderestoremode);
    EXPECT_EQ(session.MovingNode(), a);
    EXPECT_EQ(window.CurPosX, 0) << "the cursor goes to the node's old place";
    ASSERT_TRUE(lift.result.status);
    EXPECT_EQ(*lift.result.status, "0,0");

    Click(250, 180); // places the cursor
    EXPECT_TRUE(NodeAt(250, 180) == nullptr);
    // The right click lands at (9, 9), but A is put down at the cursor (250, 180). Its links are
    // drawn again, the delete record is popped and the mode returns to Node Move.
    const TClickOutcome put = Click(9, 9, true);
    EXPECT_TRUE(a->IsDrawnN);
    EXPECT_TRUE(a->IsAt(250, 180));
    EXPECT_NE(DrawnLink(a, b), nullptr);
    EXPECT_NE(DrawnLink(c, a), nullptr);
    EXPECT_TRUE(net.DeleteStack.empty());
    EXPECT_EQ(session.Mode(), sketchstates::nodemovemode);
    ASSERT_TRUE(put.result.status);
    EXPECT_EQ(*put.result.status, "Node Move");
    // The point table finds A in the cell of its new place.
    EXPECT_EQ(net.Hash.Address(250, 180)->PointAt(250, 180), a);
    CheckInvariants();
}

TEST_F(EditModes, NodeRestoreRefusesAnOccupiedCursorAndInsertRestoresInPlace) {
    TNode* a = Node(0, 0);
    Node(200, 200);
    Choose(sketchstates::nodemovemode);
    Click(0, 0);
    Click(200, 200);
    // The cursor sits on the drawn node at (200, 200), so the right click is refused and the
    // restore step goes on.
    Click(0, 0, true); // a drawn node sits at the cursor
    EXPECT_FALSE(a->IsDrawnN);
    EXPECT_EQ(session.Mode(), sketchstates::noderestoremode);

    // The cursor is moved to a free x, but Insert still puts A back at (0, 0), its old place, and
    // ends the step.
    window.CurPosX = 60; // a free cursor: Insert puts the node back where it was
    const std::optional<TEditResult> r = session.Insert(net, window);
    ASSERT_TRUE(r);
    EXPECT_TRUE(a->IsDrawnN);
    EXPECT_TRUE(a->IsAt(0, 0));
    EXPECT_EQ(session.Mode(), sketchstates::nodemovemode);
    EXPECT_TRUE(net.DeleteStack.empty());
}

TEST_F(EditModes, NodeRestoreLeavesTheStepWhenAnotherDeletionIsOnTop) {
    TNode* a = Node(0, 0);
    TNode* other = Node(300, 0);
    Choose(sketchstates::nodemovemode);
    Click(0, 0);
    TEditResult elsewhere;
    // Another deletion now sits on the delete stack above the record of A's move.
    DoNodeDelete(net, window, *other, false, elsewhere); // another view deletes a node
    Click(100, 100);
    // The restore does not undo another view's deletion: A stays hidden, both records stay on the
    // stack, and the mode still goes back to Node Move.
    Click(100, 100, true);
    EXPECT_FALSE(a->IsDrawnN);
    EXPECT_TRUE(other->IsAt(300, 0)) << "the other deletion is left alone";
    EXPECT_EQ(net.DeleteStack.size(), 2u);
    EXPECT_EQ(session.Mode(), sketchstates::nodemovemode);
}

TEST_F(EditModes, NodeDeleteAndOtherModesOutsideTheirStepsLeaveInsertToTheWindow) {
    TNode* a = Node(0, 0);
    Choose(sketchstates::nodedeletemode);
    // The click two units off A deletes it. Insert returns empty because this mode has no step of
    // its own to undo, so the window handles the key.
    Click(2, -2);
    EXPECT_FALSE(a->IsDrawnN);
    EXPECT_FALSE(session.Insert(net, window));
}

// ---- link split ----

TEST_F(EditModes, LinkSplitReplacesTheLinkByTwoThroughANewNode) {
    struct Case {
        std::vector<TClick> picks;
    };
    // Either pick order: the new links keep the split link's direction.
    const Case cases[] = {{{{0, 0}, {200, 0}}}, {{{200, 0}, {0, 0}}}};
    for (const Case& c : cases) {
        // Each case builds its own network, session and window, so the two pick orders share no
        // state.
        TNetwork fresh;
        TEditSession s;
        TWindowSettings w;
        THashEntry* cell = nullptr;
        TNode* a = fresh.Hash.InsertNode(0, 0, 0, true, cell);
        TNode* b = fresh.Hash.InsertNode(200, 0, 0, true, cell);
        TLink* l1 = nullptr;
        TLink* l2 = nullptr;
        // The initial link type is set before ab is inserted, yet ab is expected to keep type 0
        // afterwards. The test expects 3 on the new A link and the label "Main" on the new B link.
        fresh.InitialLink.LType = 3;
        TLinkValues* ab = fresh.Hash.InsertLink(*a, *b, l1, l2, 0, true);
        ab->alabel = "Main";

        s.ChooseMode(fresh, w, sketchstates::linksplitmode);
        for (const TClick& k : c.picks)
            s.Click(fresh, w, k.x, k.y, false);
        EXPECT_FALSE(ab->IsDrawnL);
        EXPECT_EQ(s.Mode(), sketchstates::nodelinkplot);
        EXPECT_EQ(s.SplitLink(), ab);
        // A left click places the new node's cursor, and the right click commits the split
        // wherever it lands.
        s.Click(fresh, w, 100, 60, false); // the new node's place
        const TClickOutcome done = s.Click(fresh, w, 5, 5, true);
        EXPECT_EQ(s.Mode(), sketchstates::linksplitmode);
        ASSERT_TRUE(done.result.status);
        EXPECT_EQ(*done.result.status, "Link Split");
        TNode* n = nullptr;
        fresh.Hash.ForEachNode([&](TNode& node) {
            if (node.IsAt(100, 60))
                n = &node;
        });
        ASSERT_NE(n, nullptr);
        TLinkValues* an = DrawnLink(a, n);
        TLinkValues* nb = DrawnLink(n, b);
        ASSERT_NE(an, nullptr);
        ASSERT_NE(nb, nullptr);
        EXPECT_EQ(an->LType, 3);
        EXPECT_EQ(nb->alabel, "Main");
        EXPECT_EQ(ab->LType, 0);
        // After the split, the picks and the split link are cleared, and the mode is ready for the
        // next split.
        EXPECT_EQ(w.LastNode, nullptr);
        EXPECT_EQ(s.SplitLink(), nullptr);
    }
}

TEST_F(EditModes, InsertDuringTheNewNodeStepBringsTheSplitLinkBack) {
    TNode* a = Node(0, 0);
    TNode* b = Node(200, 0);
    TLinkValues* ab = Link(a, b, {{100, 30}});
    Choose(sketchstates::linksplitmode);
    // Choosing A and B hides ab with its shape point and waits for the new node's place.
    Clicks({{200, 0}, {0, 0}});
    ASSERT_EQ(session.Mode(), sketchstates::nodelinkplot);
    const std::optional<TEditResult> r = session.Insert(net, window);
    ASSERT_TRUE(r);
    EXPECT_TRUE(ab->IsDrawnL);
    // The link returns with its old direction and its shape point drawn, and its delete record is
    // popped.
    EXPECT_EQ(ab->AEnd, a) << "the link comes back as it was";
    EXPECT_TRUE(ab->ShapePoints[0]->IsDrawnN);
    EXPECT_TRUE(net.DeleteStack.empty());
    EXPECT_EQ(session.Mode(), sketchstates::linksplitmode);
    EXPECT_TRUE(net.Modified);
    CheckInvariants();
}

TEST_F(EditModes, SplitStepActsOnlyOnItsOwnDeletion) {
    TNode* a = Node(0, 0);
    TNode* b = Node(200, 0);
    TNode* c = Node(0, 300);
    TLinkValues* ab = Link(a, b);
    Choose(sketchstates::linksplitmode);
    Clicks({{0, 0}, {200, 0}});
    TEditResult elsewhere;
    // This deletion lands above the split's own record on the delete stack.
    DoNodeDelete(net, window, *c, false, elsewhere); // another view's deletion lands on top
    Click(100, 60);
    // The commit is refused: no node is made, ab stays hidden, both records stay, and the mode
    // returns to Link Split.
    Click(100, 60, true);
    EXPECT_EQ(NodeAt(100, 60), nullptr);
    EXPECT_EQ(session.Mode(), sketchstates::linksplitmode);
    EXPECT_FALSE(ab->IsDrawnL);
    EXPECT_EQ(net.DeleteStack.size(), 2u);
}

// ---- shape points ----

TEST_F(EditModes, ShapeInsertPicksTwoAdjacentPointsThenPlacesAtTheCursor) {
    TNode* a = Node(0, 0);
    TNode* b = Node(300, 0);
    TLinkValues* ab = Link(a, b, {{100, 40}, {200, 40}});
    Choose(sketchstates::linkshapeinsert);
    // The second click on (200, 40) is the same point and is ignored, so the mode still waits for
    // a second pick.
    Clicks({{200, 40}, {200, 40}}); // the same point again is ignored
    EXPECT_EQ(session.Mode(), sketchstates::linkshapeinsert);
    // B follows the last shape point, so the new point goes at index 2, after the two existing
    // points.
    Click(300, 0); // B and the last shape point: insert at the end
    EXPECT_EQ(session.Mode(), sketchstates::linkshaperestore);
    EXPECT_EQ(session.ShapePosition(), 2);
    Click(250, 80);
    // The point is placed at the cursor (250, 80), and the right click only commits. The new point
    // becomes the third shape point, and the picks are cleared.
    const TClickOutcome done = Click(0, 0, true);
    ASSERT_EQ(ab->ShapePoints.size(), 3u);
    EXPECT_TRUE(ab->ShapePoints[2]->IsAt(250, 80));
    EXPECT_EQ(session.Mode(), sketchstates::linkshapeinsert);
    EXPECT_EQ(window.LastSp, nullptr);
    EXPECT_EQ(window.LastNode, nullptr);
    ASSERT_TRUE(done.result.status);
    EXPECT_EQ(*done.result.status, "Link Shape Insert");
    CheckInvariants();

    // Two shape points that are not adjacent clear the picks.
    Clicks({{100, 40}, {250, 80}});
    EXPECT_EQ(session.Mode(), sketchstates::linkshapeinsert);
    EXPECT_EQ(window.LastNode, nullptr);
    EXPECT_EQ(window.LastSp, nullptr);
}

TEST_F(EditModes, ShapeRemoveReportsTheFreedPoint) {
    TNode* a = Node(0, 0);
    TNode* b = Node(300, 0);
    TLinkValues* ab = Link(a, b, {{100, 40}, {200, 40}});
    const TNetworkPoint* first = ab->ShapePoints[0];
    Choose(sketchstates::linkshaperemove);
    // Removing the first point leaves only (200, 40). The outcome lists the removed point's
    // pointer in freed, so other holders of it can drop it.
    const TClickOutcome out = Click(100, 40);
    ASSERT_EQ(ab->ShapePoints.size(), 1u);
    EXPECT_TRUE(ab->ShapePoints[0]->IsAt(200, 40));
    ASSERT_EQ(out.freed.size(), 1u);
    EXPECT_EQ(out.freed[0], first);
    CheckInvariants();
}

TEST_F(EditModes, ShapeOpenAsksForTheLinkOrTheGeography) {
    TNode* a = Node(0, 0);
    TNode* b = Node(300, 0);
    TLinkValues* ab = Link(a, b, {{100, 40}});
    Choose(sketchstates::shapeopen);
    // A left click on a shape point asks for its geography, and a right click asks to open the
    // link that owns it.
    const TClickOutcome left = Click(100, 40);
    EXPECT_EQ(left.request, TClickRequest::shapeGeography);
    EXPECT_EQ(left.shape, ab->ShapePoints[0]);
    const TClickOutcome right = Click(100, 40, true);
    EXPECT_EQ(right.request, TClickRequest::shapeLinkOpen);
    EXPECT_EQ(right.link, ab);
    EXPECT_EQ(Click(0, 0).request, TClickRequest::none) << "a node is no shape point";
}

// ---- undoing a shape point removal after other operations ----

// One operation of the table below: a mode and the clicks that carry it out.
struct TShapeUndoCase {
    const char* name;
    sketchstates mode;
    std::vector<TClick> clicks;
    bool restores; // the operation leaves the link's shape points and the polygon as they were
};
// Lets gtest print a case by its name in failure messages.
void PrintTo(const TShapeUndoCase& c, std::ostream* os) {
    *os << c.name;
}

// A link a -> b with three shape points whose first one is also the last vertex of a polygon; the
// polygon shares an edge with a second polygon; b has a second, leaving link; and another link
// crosses a -> b. A view removes the first shape point, then it or another view of the network
// carries out one operation; Undo Shape Remove puts the point back only when neither the link's
// shape points nor the polygon changed, and never leaves the network broken.
class ShapeUndoAfter : public EditModes,
                       public ::testing::WithParamInterface<std::tuple<TShapeUndoCase, bool>> {
protected:
    // A network in which the first shape point of a->b is also the fifth vertex of the owner's
    // polygon, so removing it touches both the link and the polygon.
    void SetUp() override {
        TNode* a = Node(0, 0);
        TNode* b = Node(400, 0);
        TNode* c = Node(800, 0);
        ab = Link(a, b, {{100, 60}, {200, 80}, {300, 60}});
        Link(b, c);
        // The vertical link at x = 250 crosses a->b, which gives Link Intersect something to act
        // on.
        Link(Node(250, -100), Node(250, 200)); // crosses a -> b at (250, 70)
        TNode* p2 = Node(600, 300);
        TNode* p3 = Node(600, 400);
        owner = Node(550, 350);
        Polygon(owner, {Node(500, 300), p2, p3, Node(500, 400), ab->ShapePoints[0]});
        // The second polygon shares the p2-p3 edge with the first, so merging its owner can
        // rebuild the first polygon.
        Polygon(Node(650, 350), {p2, Node(700, 300), Node(700, 400), p3});
        // The other view starts with a copy of this view's window settings.
        other = window;
    }

    // The snapshots hold positions rather than pointers, so a shape or polygon rebuilt from new
    // points still compares equal when its geometry is the same.
    static std::vector<TPoint> Positions(const TLinkValues& link) {
        std::vector<TPoint> out;
        for (const TShapePoint* sp : link.ShapePoints)
            out.push_back(sp->Position());
        return out;
    }
    static std::vector<TPoint> Positions(const TNode& polygonOwner) {
        std::vector<TPoint> out;
        for (const TNetworkPoint* v : polygonOwner.MyPolygonList)
            out.push_back(v->Position());
        return out;
    }

    // A click in the other view, followed by what the application does for this view with its
    // outcome.
    void OtherClick(const TClick& c) {
        // The click acts on the shared network through the other session and window. Afterwards,
        // the three calls below do in this view what the application does with that click's
        // outcome.
        const TClickOutcome out = otherSession.Click(net, other, c.x, c.y, c.right);
        // Undo records made stale by the other view's change are dropped before any points are
        // forgotten.
        ForgetStaleShapeUndo(window, out.result);
        if (out.shapePointsFreed)
            session.ForgetShapePoints(window);
        for (const TNetworkPoint* p : out.freed)
            session.Forget(window, p);
    }

    TLinkValues* ab = nullptr;
    TNode* owner = nullptr;
    TWindowSettings other;
    TEditSession otherSession;
};

TEST_P(ShapeUndoAfter, RestoresOnlyWhatIsUnchanged) {
    const auto& [c, inOtherView] = GetParam();
    const std::vector<TPoint> shape = Positions(*ab);
    const std::vector<TPoint> polygon = Positions(*owner);
    Choose(sketchstates::linkshaperemove);
    // Removing (100, 60) leaves two shape points and cuts the polygon from five vertices to four.
    Click(100, 60);
    ASSERT_EQ(ab->ShapePoints.size(), 2u);
    ASSERT_EQ(owner->MyPolygonList.Count(), 4);

    // The same operation runs either through the other view, with its outcomes passed back, or
    // directly in this view.
    if (inOtherView) {
        otherSession.ChooseMode(net, other, c.mode);
        for (const TClick& click : c.clicks)
            OtherClick(click);
    } else {
        Choose(c.mode);
        Clicks(c.clicks);
    }
    CheckInvariants();

    // If undo is refused, the state taken here must survive exactly as it is.
    const std::vector<TPoint> shapeBefore = Positions(*ab);
    const std::vector<TPoint> polygonBefore = Positions(*owner);
    TEditResult result;
    // UndoShapeRemove must report success exactly when the case says the operation left the link
    // and polygon alone.
    EXPECT_EQ(UndoShapeRemove(net, window, result), c.restores);
    if (c.restores) {
        EXPECT_EQ(Positions(*ab), shape);
        EXPECT_EQ(Positions(*owner), polygon);
    } else {
        EXPECT_EQ(Positions(*ab), shapeBefore) << "a stale record changed the link";
        EXPECT_EQ(Positions(*owner), polygonBefore) << "a stale record changed the polygon";
    }
    CheckInvariants();
}

// Only two operations change neither the link's shape points nor the polygon: picking A then B on
// A->B, which leaves the direction as it is, and plotting a node at (900, 900), far from both.
// Every other case must make the undo refuse.
const TShapeUndoCase kShapeUndoCases[] = {
    {"LinkDirection", sketchstates::linkreversemode, {{400, 0}, {0, 0}}, false},
    {"LinkDirectionUnchanged", sketchstates::linkreversemode, {{0, 0}, {400, 0}}, true},
    {"NodeMergeRebuildingThePolygon", sketchstates::nodemerge, {{650, 350}, {550, 350}}, false},
    {"NodeMergeOfAVertex", sketchstates::nodemerge, {{500, 300}, {500, 400}}, false},
    {"ShapePointToNode", sketchstates::shapetonode, {{200, 80}}, false},
    {"NodeToShapePoint", sketchstates::nodetoshape, {{400, 0}}, false},
    {"LinkSplice", sketchstates::linkfusemode, {{400, 0}}, false},
    {"LinkDelete", sketchstates::linkdeletemode, {{0, 0}, {400, 0}}, false},
    {"NodeDelete", sketchstates::nodedeletemode, {{0, 0}}, false},
    {"LinkSplit", sketchstates::linksplitmode, {{0, 0}, {400, 0}, {200, 200}, {0, 0, true}}, false},
    {"LinkIntersect", sketchstates::linkintersect, {{0, 0}, {400, 0}}, false},
    {"ShapePointInsert", sketchstates::linkshapeinsert, {{0, 0}, {200, 80}, {50, -50}, {0, 0, true}}, false},
    {"NodePlotElsewhere", sketchstates::nodeplotmode, {{900, 900}, {0, 0, true}}, true},
};

// Bool doubles each case, so it runs once in this view and once in the other. The test name joins
// the case name with a suffix for the view.
INSTANTIATE_TEST_SUITE_P(Table, ShapeUndoAfter,
                         ::testing::Combine(::testing::ValuesIn(kShapeUndoCases), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "InAnotherView" : "InTheSameView");
                         });

// ---- merge ----

TEST_F(EditModes, NodeMergeNeedsTwoDifferentNodes) {
    TNode* m = Node(0, 0);
    TNode* n = Node(100, 0);
    TNode* c = Node(0, 100);
    Link(c, m);
    Choose(sketchstates::nodemerge);
    // The second click on m is the same node and the click on empty space hits nothing, so m stays
    // the only pick.
    Clicks({{0, 0}, {0, 0}, {50, 50}});
    EXPECT_EQ(window.LastNode, m);
    EXPECT_TRUE(m->IsDrawnN);
    // Merging hides m, moves c's link so that it runs from c to n, and clears the pick.
    Click(100, 0);
    EXPECT_FALSE(m->IsDrawnN);
    EXPECT_NE(DrawnLink(c, n), nullptr);
    EXPECT_EQ(window.LastNode, nullptr);
    CheckInvariants();
}

// ---- Select Object, Delete and dragging ----

TEST_F(EditModes, SelectObjectSelectsANodeOrAShapePoint) {
    TNode* a = Node(0, 0);
    TNode* b = Node(300, 0);
    TLinkValues* ab = Link(a, b, {{150, 60}});
    // No mode was chosen, so the click selects. A click one unit off A selects A, and the status
    // shows A's position.
    const TClickOutcome onNode = Click(1, 0);
    EXPECT_EQ(session.Selected(), a);
    ASSERT_TRUE(onNode.result.status);
    EXPECT_EQ(*onNode.result.status, "0,0");
    // The click one unit off the shape point selects it. A click on empty space then clears the
    // selection, and none of these clicks mark the network modified.
    Click(150, 61);
    EXPECT_EQ(session.Selected(), ab->ShapePoints[0]);
    Click(150, 200);
    EXPECT_EQ(session.Selected(), nullptr);
    EXPECT_FALSE(net.Modified);
}

TEST_F(EditModes, DeleteKeyRemovesTheSelection) {
    TNode* a = Node(0, 0);
    TNode* b = Node(300, 0);
    TLinkValues* ab = Link(a, b, {{150, 60}});
    const TNetworkPoint* sp = ab->ShapePoints[0];
    Click(150, 60);
    // The selected shape point is removed and reported in freed, and the selection is cleared, so
    // a second Delete finds nothing.
    const TClickOutcome removed = session.Delete(net, window);
    EXPECT_TRUE(ab->ShapePoints.empty());
    ASSERT_EQ(removed.freed.size(), 1u);
    EXPECT_EQ(removed.freed[0], sp);
    EXPECT_EQ(session.Selected(), nullptr);
    // A second Delete has nothing left to remove.
    EXPECT_TRUE(session.Delete(net, window).freed.empty());

    Click(300, 0);
    // Deleting the selected node B also hides the link a->b.
    session.Delete(net, window);
    EXPECT_FALSE(b->IsDrawnN);
    EXPECT_FALSE(ab->IsDrawnL);
    EXPECT_EQ(session.Selected(), nullptr);
    CheckInvariants();

    // Outside Select Object the key does nothing.
    Choose(sketchstates::nodedeletemode);
    net.Modified = false;
    // In any mode other than Select Object the key changes nothing, not even Modified.
    session.Delete(net, window);
    EXPECT_TRUE(a->IsDrawnN);
    EXPECT_FALSE(net.Modified);
}

TEST_F(EditModes, DraggingANodeMovesItAndRepaintsWhatItTouched) {
    TNode* a = Node(0, 0);
    TNode* b = Node(300, 0);
    Link(a, b);
    Click(0, 0);
    // BeginDrag picks up the selected node A at the press point, and DragTo moves it as the mouse
    // moves.
    session.BeginDrag(net, window, 0, 0);
    EXPECT_EQ(window.Dragged, a);
    EXPECT_TRUE(session.Dragging());
    session.DragTo(net, window, 40, 80);
    EXPECT_TRUE(a->IsAt(40, 80));
    // The drag ends at (60, 90), not at the last DragTo. The repaint covers the start, the step
    // between, the end and B at the far end of the link.
    const TEditResult end = session.EndDrag(net, window, 60, 90);
    EXPECT_TRUE(a->IsAt(60, 90));
    EXPECT_EQ(window.Dragged, nullptr);
    EXPECT_FALSE(session.Dragging());
    for (TPoint p : {TPoint{0, 0}, TPoint{40, 80}, TPoint{60, 90}, TPoint{300, 0}})
        EXPECT_TRUE(Covers(end, p.x, p.y)) << p.x << "," << p.y;
    EXPECT_TRUE(net.Modified);
    CheckInvariants();
}

TEST_F(EditModes, ACancelledDragLeavesThePointAtItsLastPlace) {
    TNode* a = Node(0, 0);
    TNode* b = Node(300, 0);
    TLinkValues* ab = Link(a, b, {{150, 60}});
    TShapePoint* sp = ab->ShapePoints[0];
    struct Case {
        std::int32_t x, y;
        TNetworkPoint* point;
        TPoint to;
    };
    // One case drags node a and one drags the shape point, each to its own target.
    const Case cases[] = {{0, 0, a, {20, -30}}, {150, 60, sp, {150, 120}}};
    for (const Case& c : cases) {
        Click(c.x, c.y);
        ASSERT_EQ(session.Selected(), c.point);
        session.BeginDrag(net, window, c.x, c.y);
        session.DragTo(net, window, c.to.x, c.to.y);
        // Cancelling keeps the point where the last DragTo left it, repaints its start and leaves
        // the point table finding it at the new place.
        const TEditResult r = session.CancelDrag(net, window);
        EXPECT_TRUE(c.point->IsAt(c.to.x, c.to.y));
        EXPECT_EQ(window.Dragged, nullptr);
        EXPECT_FALSE(session.Dragging());
        EXPECT_TRUE(Covers(r, c.x, c.y));
        EXPECT_EQ(net.Hash.Address(c.to.x, c.to.y)->PointAt(c.to.x, c.to.y), c.point);
        CheckInvariants();
    }
    // Without a selection there is nothing to drag.
    Click(500, 500);
    session.BeginDrag(net, window, 500, 500);
    EXPECT_FALSE(session.Dragging());
}

TEST_F(EditModes, APointFreedByAnotherViewIsForgotten) {
    TNode* a = Node(0, 0);
    TNode* b = Node(300, 0);
    TLinkValues* ab = Link(a, b, {{150, 60}});
    TShapePoint* sp = ab->ShapePoints[0];
    Click(150, 60);
    session.BeginDrag(net, window, 150, 60);
    ASSERT_EQ(window.Dragged, sp);
    // Forgetting the point another view freed ends the drag and clears the selection, so
    // CancelDrag then has nothing to repaint.
    session.Forget(window, sp);
    EXPECT_FALSE(session.Dragging());
    EXPECT_EQ(window.Dragged, nullptr);
    EXPECT_EQ(session.Selected(), nullptr);
    EXPECT_TRUE(session.CancelDrag(net, window).repaint.empty());
}

TEST_F(EditModes, ChoosingAModeEndsADrag) {
    TNode* a = Node(0, 0);
    Click(0, 0);
    session.BeginDrag(net, window, 0, 0);
    session.DragTo(net, window, 70, 70);
    // Switching mode ends the drag, and the node stays at (70, 70) where the last DragTo left it.
    Choose(sketchstates::nodeplotmode);
    EXPECT_EQ(window.Dragged, nullptr);
    EXPECT_TRUE(a->IsAt(70, 70));
}

// ---- hover hint ----

TEST_F(EditModes, HoverHintShowsLabelsAndPositiveCoordinates) {
    TNode* a = Node(0, 0);
    TNode* b = Node(300, 0);
    a->alabel = "Pump";
    TLinkValues* ab = Link(a, b, {{100, 50}, {200, 50}});
    ab->alabel = "Main St";
    struct Case {
        std::int32_t longitude, latitude, elevation;
        std::string hint;
    };
    // Coordinates are stored in steps of 1e-7 degrees and elevation in steps of 1e-4: -755000000
    // reads as -75.5, 400000000 as 40, 123450 as 12.345 and 1 as 1e-07. In these cases only the
    // negative latitude of the first case drops the brackets, and elevation is shown only when it
    // is nonzero.
    const Case cases[] = {{-755000000, -100000000, 0, "Pump"},
                          {-755000000, 400000000, 0, "Pump [-75.5, 40]"},
                          {0, 0, 123450, "Pump [0, 0, 12.345]"},
                          {1, 0, 0, "Pump [1e-07, 0]"}};
    // The mouse at (1, -1) is one unit off A, so the hint is A's.
    window.LastMouseX = 1;
    window.LastMouseY = -1;
    for (const Case& c : cases) {
        a->long_ = c.longitude;
        a->lat = c.latitude;
        a->elev = c.elevation;
        const std::optional<std::string> hint = session.GenerateHint(net, window);
        ASSERT_TRUE(hint);
        EXPECT_EQ(*hint, c.hint);
    }
    // Over the second shape point of the link, the hint gives the point's number and the link's
    // label.
    window.LastMouseX = 200;
    window.LastMouseY = 50;
    EXPECT_EQ(session.GenerateHint(net, window), std::optional<std::string>("2: Main St"));
    // At (150, 150) the mouse is over nothing, so no hint is given.
    window.LastMouseX = 150;
    window.LastMouseY = 150;
    EXPECT_FALSE(session.GenerateHint(net, window));
}

} // namespace
} // namespace zan
