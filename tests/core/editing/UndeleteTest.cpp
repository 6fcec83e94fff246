#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "../model/NetworkFixture.h"
#include "EditingInvariants.h"
#include "editing/BulkEdit.h"
#include "editing/LinkOperations.h"
#include "editing/NodeOperations.h"
#include "editing/Undelete.h"
#include "files/NetworkFile.h"

namespace zan {
namespace {

std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The first line where two saved files differ, with its number; empty when they are equal.
std::string FirstDifference(const std::string& got, const std::string& wanted) {
    std::istringstream a(got);
    std::istringstream b(wanted);
    std::string la;
    std::string lb;
    for (int line = 1;; ++line) {
        const bool moreA = static_cast<bool>(std::getline(a, la));
        const bool moreB = static_cast<bool>(std::getline(b, lb));
        if (!moreA && !moreB)
            return {};
        if (moreA != moreB || la != lb)
            return "line " + std::to_string(line) + ": '" + (moreA ? la : "<end>") + "' instead of '" +
                   (moreB ? lb : "<end>") + "'";
    }
}

// A small network: a chain a-b-c-d with a shape point on b-c, a cross link a-c, node e on its own;
// b owns a polygon through a, the shape point of b-c and d, and c owns one through b, d and e.
class Undelete : public testing::NetworkFixture {
protected:
    void SetUp() override {
        a = Node(0, 0);
        b = Node(100, 0);
        c = Node(200, 0);
        d = Node(300, 0);
        e = Node(150, 200);
        ab = Link(a, b);
        bc = Link(b, c, {{150, -50}});
        cd = Link(c, d);
        ac = Link(a, c, {{100, 100}, {150, 120}});
        Polygon(b, {a, bc->ShapePoints[0], d});
        Polygon(c, {b, d, e});
        net.Hash.ForEachLink([&](TLinkValues& link) { link.RecomputeRectangle(net.Hash); });
        CheckInvariants();
    }

    void CheckInvariants() { testing::CheckEditingInvariants(net); }

    // Undeletes until the stack is empty, checking the invariants after every step; returns the
    // number of steps that brought something back.
    int UndeleteAll(bool selectObject = false) {
        int steps = 0;
        for (;;) {
            TEditResult step;
            if (!UnDelete(net, window, selectObject, step))
                break;
            EXPECT_TRUE(step.changed);
            EXPECT_FALSE(step.repaint.empty());
            ++steps;
            CheckInvariants();
        }
        EXPECT_TRUE(net.DeleteStack.empty());
        return steps;
    }

    std::filesystem::path Temp(const std::string& name) {
        const std::filesystem::path dir =
            std::filesystem::temp_directory_path() / ("zan-undelete-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        return dir / name;
    }

    std::string Save(const std::string& name) {
        const std::filesystem::path path = Temp(name);
        EXPECT_EQ(SaveNetworkFile(path.string(), net, window, 9).code, kFileOK);
        return ReadBytes(path);
    }

    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(Temp("x").parent_path(), ignored);
    }

    TNode* a = nullptr;
    TNode* b = nullptr;
    TNode* c = nullptr;
    TNode* d = nullptr;
    TNode* e = nullptr;
    TLinkValues* ab = nullptr;
    TLinkValues* bc = nullptr;
    TLinkValues* cd = nullptr;
    TLinkValues* ac = nullptr;
    TEditResult result;
};

TEST_F(Undelete, AnEmptyStackDoesNothing) {
    net.Modified = false;
    EXPECT_FALSE(UnDelete(net, window, false, result));
    EXPECT_FALSE(net.Modified);
    EXPECT_FALSE(result.changed);
    EXPECT_TRUE(result.repaint.empty());
}

// Any sequence of deletions (some undone half way and deleted again) undone to the end gives back
// the network as it was: the same file, and the same file again after reading it back.
struct TSequence {
    const char* name;
    std::vector<std::string> steps; // "n:<node>" deletes a node, "l:<link>" a link, "u" undeletes
};

TEST_F(Undelete, EverySequenceOfDeletionsUndoneGivesBackTheSameFile) {
    const std::vector<TSequence> sequences = {
        {"one node", {"n:b"}},
        {"one link", {"l:bc"}},
        {"polygon owner that is a vertex", {"n:b", "n:c"}},
        {"link then its end", {"l:ac", "n:a"}},
        {"end then the other end", {"n:a", "n:c"}},
        {"all nodes", {"n:a", "n:b", "n:c", "n:d", "n:e"}},
        {"all links then the nodes", {"l:ab", "l:bc", "l:cd", "l:ac", "n:b", "n:d"}},
        {"undo in between", {"n:c", "u", "l:cd", "n:c", "u", "n:d", "l:ab"}},
    };
    const std::string before = Save("before.dta");
    ASSERT_EQ(FirstDifference(Save("before-again.dta"), before), ""); // saving alone changes nothing
    // The file as it reads back and is saved again.
    auto reopen = [&](const std::string& name) {
        TNetwork reopened;
        TWindowSettings reopenedWindow;
        EXPECT_EQ(OpenNetworkFile(Temp(name).string(), reopened, reopenedWindow).code, kFileOK);
        const std::filesystem::path again = Temp("reopened.dta");
        EXPECT_EQ(SaveNetworkFile(again.string(), reopened, reopenedWindow, 9).code, kFileOK);
        return ReadBytes(again);
    };
    const std::string beforeReopened = reopen("before.dta");
    for (const TSequence& sequence : sequences) {
        SCOPED_TRACE(sequence.name);
        for (const std::string& step : sequence.steps) {
            TEditResult r;
            if (step == "u") {
                EXPECT_TRUE(UnDelete(net, window, false, r));
            } else if (step[0] == 'n') {
                TNode* n = step == "n:a" ? a : step == "n:b" ? b : step == "n:c" ? c : step == "n:d" ? d : e;
                if (n->IsDrawnN)
                    DoNodeDelete(net, window, *n, false, r);
            } else {
                TLinkValues* l = step == "l:ab" ? ab : step == "l:bc" ? bc : step == "l:cd" ? cd : ac;
                if (l->IsDrawnL)
                    LinkDelete(net, window, *l->AEnd, *l, r);
            }
            CheckInvariants();
        }
        UndeleteAll();
        for (TNode* n : {a, b, c, d, e})
            EXPECT_TRUE(n->IsDrawnN);
        for (TLinkValues* l : {ab, bc, cd, ac})
            EXPECT_TRUE(l->IsDrawnL);
        EXPECT_EQ(FirstDifference(Save("after.dta"), before), "");
        EXPECT_EQ(FirstDifference(reopen("after.dta"), beforeReopened), "");
    }
}

TEST_F(Undelete, ANodeComesBackWithItsLinksAndPolygons) {
    const TRect ownRect = b->PolygonRectangle;
    const TRect otherRect = c->PolygonRectangle;
    DoNodeDelete(net, window, *b, false, result);
    CheckInvariants();
    EXPECT_FALSE(ab->IsDrawnL);
    EXPECT_FALSE(bc->ShapePoints[0]->IsDrawnN);
    // c's polygon lost its vertex b.
    EXPECT_NE(c->PolygonRectangle, otherRect);

    net.Modified = false;
    TEditResult step;
    ASSERT_TRUE(UnDelete(net, window, false, step));
    EXPECT_TRUE(net.Modified);
    EXPECT_TRUE(b->IsDrawnN);
    EXPECT_TRUE(ab->IsDrawnL);
    EXPECT_TRUE(bc->IsDrawnL);
    EXPECT_TRUE(bc->ShapePoints[0]->IsDrawnN);
    EXPECT_EQ(b->PolygonRectangle, ownRect);
    EXPECT_EQ(c->PolygonRectangle, otherRect);
    EXPECT_TRUE(net.Hash.Address(b->x_cent, b->y_cent)->HasPolygons);
    EXPECT_TRUE(net.DeleteStack.empty());
    CheckInvariants();
}

TEST_F(Undelete, ALinkDeletedOnItsOwnStaysDeletedWhenItsEndComesBack) {
    LinkDelete(net, window, *a, *ac, result);
    DoNodeDelete(net, window, *a, false, result);
    ASSERT_EQ(net.DeleteStack.size(), 2u);

    ASSERT_TRUE(UnDelete(net, window, false, result));
    CheckInvariants();
    EXPECT_TRUE(a->IsDrawnN);
    EXPECT_TRUE(ab->IsDrawnL);
    EXPECT_FALSE(ac->IsDrawnL);
    EXPECT_FALSE(ac->ShapePoints[0]->IsDrawnN);

    ASSERT_TRUE(UnDelete(net, window, false, result));
    CheckInvariants();
    EXPECT_TRUE(ac->IsDrawnL);
    EXPECT_TRUE(ac->IsNodeDelete); // from now on it goes and comes with its end nodes
    for (const TShapePoint* sp : ac->ShapePoints)
        EXPECT_TRUE(sp->IsDrawnN);
    EXPECT_FALSE(UnDelete(net, window, false, result));
}

TEST_F(Undelete, InSelectObjectModeALinkDeletedOnItsOwnComesBackWithItsEnd) {
    DoNodeDelete(net, window, *d, false, result);
    LinkDelete(net, window, *a, *ac, result);
    DoNodeDelete(net, window, *a, false, result);
    ASSERT_TRUE(UnDelete(net, window, true, result));
    CheckInvariants();
    EXPECT_TRUE(a->IsDrawnN);
    EXPECT_TRUE(ac->IsDrawnL);
    // The link's own record no longer describes a deletion: the next step passes it by and brings
    // back d.
    ASSERT_TRUE(UnDelete(net, window, true, result));
    EXPECT_TRUE(d->IsDrawnN);
    EXPECT_TRUE(cd->IsDrawnL);
    EXPECT_TRUE(net.DeleteStack.empty());
    CheckInvariants();
}

TEST_F(Undelete, ALinkWhoseOtherEndIsDeletedStaysDeletedWithTheNode) {
    DoNodeDelete(net, window, *c, false, result);
    DoNodeDelete(net, window, *d, false, result);
    // d's link to c stays hidden while c is deleted, and comes back with c.
    ASSERT_TRUE(UnDelete(net, window, false, result));
    EXPECT_TRUE(d->IsDrawnN);
    EXPECT_FALSE(cd->IsDrawnL);
    CheckInvariants();
    ASSERT_TRUE(UnDelete(net, window, false, result));
    EXPECT_TRUE(c->IsDrawnN);
    EXPECT_TRUE(cd->IsDrawnL);
    EXPECT_TRUE(bc->IsDrawnL);
    CheckInvariants();
}

TEST_F(Undelete, AfterASplitTheSplitLinkComesBackWithTypeZeroBesideItsHalves) {
    bc->LType = 2;
    LinkDelete(net, window, *b, *bc, result);
    TNode* n = NodePlotAction(net, window, 150, 40, result);
    ASSERT_NE(n, nullptr);
    LinkSplitFinish(net, window, *bc, *b, *c, *n, result);
    CheckInvariants();
    EXPECT_EQ(bc->LType, 0);
    ASSERT_EQ(net.DeleteStack.size(), 1u);

    ASSERT_TRUE(UnDelete(net, window, false, result));
    CheckInvariants();
    EXPECT_TRUE(bc->IsDrawnL);
    EXPECT_EQ(bc->LType, 0);
    EXPECT_TRUE(bc->ShapePoints.empty() || bc->ShapePoints[0]->IsDrawnN);
    EXPECT_TRUE(n->IsDrawnN);
    EXPECT_NE(FindLinkBetween(*b, *n), nullptr);
    EXPECT_NE(FindLinkBetween(*n, *c), nullptr);
    EXPECT_FALSE(UnDelete(net, window, false, result));
}

TEST_F(Undelete, AfterAMergeTheMergedNodeComesBackWithTheLinksThatStayedWithIt) {
    // Merging e into c moves e-f to c; e-c, and e-d (c and d are linked already) stay with e.
    TNode* f = Node(400, 200);
    TLinkValues* ef = Link(e, f);
    TLinkValues* ed = Link(e, d);
    TLinkValues* ec = Link(e, c);
    for (TLinkValues* l : {ef, ed, ec})
        l->RecomputeRectangle(net.Hash);
    CheckInvariants();
    ASSERT_TRUE(NodeMerge(net, window, *e, c, nullptr, result));
    CheckInvariants();
    EXPECT_FALSE(e->IsDrawnN);
    EXPECT_FALSE(ed->IsDrawnL);
    EXPECT_FALSE(ec->IsDrawnL);
    EXPECT_EQ(ef->AEnd, c);
    ASSERT_EQ(net.DeleteStack.size(), 1u);

    ASSERT_TRUE(UnDelete(net, window, false, result));
    CheckInvariants();
    EXPECT_TRUE(e->IsDrawnN);
    for (TLinkValues* l : {ec, ed}) {
        EXPECT_TRUE(l->IsDrawnL);
        EXPECT_EQ(l->AEnd, e);
    }
    EXPECT_TRUE(ef->IsDrawnL);
    EXPECT_EQ(ef->AEnd, c); // a moved link stays where the merge put it
    EXPECT_TRUE(net.DeleteStack.empty());
}

TEST_F(Undelete, ARetiredLinkNeverComesBack) {
    // Two links that share a bend position: intersecting them retires them for new links through a
    // node there.
    TNode* p = Node(0, 400);
    TNode* q = Node(200, 400);
    TNode* r = Node(0, 600);
    TNode* s = Node(200, 600);
    TLinkValues* pq = Link(p, q, {{100, 500}});
    TLinkValues* rs = Link(r, s, {{100, 500}});
    pq->RecomputeRectangle(net.Hash);
    rs->RecomputeRectangle(net.Hash);
    ASSERT_TRUE(LinkIntersectAction(net, window, *pq, result));
    CheckInvariants();
    std::vector<TLinkValues*> retired;
    net.Hash.ForEachLink([&](TLinkValues& link) {
        if (link.Retired)
            retired.push_back(&link);
    });
    ASSERT_FALSE(retired.empty());
    for (bool selectObject : {false, true}) {
        SCOPED_TRACE(selectObject);
        for (TNode* end : {p, r}) {
            DoNodeDelete(net, window, *end, false, result);
        }
        EXPECT_EQ(UndeleteAll(selectObject), 2);
        for (const TLinkValues* link : retired)
            EXPECT_FALSE(link->IsDrawnL);
    }
}

// ---- bulk deletion and layer moves ----

TEST_F(Undelete, DeleteLayersDeletesTheNodesOfHiddenLayersAndEachComesBackWithItsLinks) {
    for (TNode* n : {a, c, e})
        n->Layer = 2;
    const std::string before = Save("before.dta");
    net.Modified = false;
    EXPECT_FALSE(DeleteLayers(net, window).Any()) << "every layer is shown";
    EXPECT_FALSE(net.Modified);
    EXPECT_TRUE(net.DeleteStack.empty());

    window.selectedlayers[2] = 0; // layer 2 hidden
    const TBulkOutcome outcome = DeleteLayers(net, window);
    EXPECT_EQ(outcome.nodes, 3);
    EXPECT_EQ(outcome.links, 0);
    EXPECT_FALSE(outcome.stopped);
    EXPECT_TRUE(net.Modified);
    CheckInvariants();
    for (TNode* n : {a, c, e})
        EXPECT_FALSE(n->IsDrawnN);
    for (TLinkValues* l : {ab, bc, cd, ac})
        EXPECT_FALSE(l->IsDrawnL);
    ASSERT_EQ(net.DeleteStack.size(), 3u);
    // b's polygon lost a and the shape point of b-c: only d is left of it.
    EXPECT_EQ(b->PolygonRectangle, (TRect{300, 0, 300, 0}));
    EXPECT_FALSE(DeleteLayers(net, window).Any()) << "nothing is left to delete";

    window.selectedlayers[2] = 1;
    EXPECT_EQ(UndeleteAll(), 3);
    EXPECT_EQ(FirstDifference(Save("after.dta"), before), "");
}

TEST_F(Undelete, DeleteBySearchDeletesWhatTheSearchDoesNotShow) {
    // c's polygon (b, d, e) holds b, c, d and e on its boundary or inside; a lies outside.
    window.PolygonSearchNode = c;
    struct Case {
        const char* name;
        bool byNode, byLink, outside, bothEnds;
        std::vector<TNode*> deletedNodes;
        std::size_t linkRecords; // links deleted on their own
    };
    const std::vector<Case> cases = {
        {"no search", false, false, false, false, {}, 0},
        {"nodes inside", true, false, false, false, {a}, 0},
        // ab and ac are reached from both their ends but deleted once each.
        {"links with both ends inside", false, true, false, true, {}, 2},
        {"links with one end inside", false, true, false, false, {}, 0},
        // The search's own owner is deleted: undeleting it makes the search current again.
        {"nodes outside", true, false, true, false, {b, c, d, e}, 0},
        {"nodes inside, links with both ends", true, true, false, true, {a}, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        window.PolygonSearchbyNode = k.byNode;
        window.PolygonSearchbyLink = k.byLink;
        window.PolygonSearchOutside = k.outside;
        window.PolygonSearch2Ends = k.bothEnds;
        const std::string before = Save("before.dta");
        net.Modified = false;
        const TBulkOutcome outcome = DeleteBySearch(net, window);
        CheckInvariants();
        EXPECT_EQ(outcome.nodes, static_cast<std::int64_t>(k.deletedNodes.size()));
        EXPECT_EQ(outcome.links, static_cast<std::int64_t>(k.linkRecords));
        EXPECT_EQ(net.Modified, outcome.Any());
        EXPECT_EQ(net.DeleteStack.size(), k.deletedNodes.size() + k.linkRecords);
        for (TNode* n : {a, b, c, d, e}) {
            const bool deleted =
                std::find(k.deletedNodes.begin(), k.deletedNodes.end(), n) != k.deletedNodes.end();
            EXPECT_EQ(n->IsDrawnN, !deleted);
        }
        if (k.linkRecords > 0) {
            EXPECT_FALSE(ab->IsDrawnL);
            EXPECT_FALSE(ac->IsDrawnL);
            EXPECT_TRUE(bc->IsDrawnL);
        }
        EXPECT_EQ(window.PolygonSearchNode == nullptr, !c->IsDrawnN);
        UndeleteAll();
        EXPECT_EQ(window.PolygonSearchNode, c);
        EXPECT_EQ(FirstDifference(Save("after.dta"), before), "");
    }
}

TEST_F(Undelete, MoveToLayerMovesTheShownNodesButNeverADeletedOne) {
    d->Layer = 3;
    window.selectedlayers[3] = 0; // d is not shown
    DoNodeDelete(net, window, *e, false, result);
    net.Modified = false;
    EXPECT_FALSE(MoveToLayer(net, window, 0).Any());
    EXPECT_FALSE(MoveToLayer(net, window, 11).Any());
    EXPECT_FALSE(net.Modified);

    // Without a search: every drawn node of a shown layer.
    EXPECT_EQ(MoveToLayer(net, window, 4).nodes, 3);
    EXPECT_TRUE(net.Modified);
    for (TNode* n : {a, b, c})
        EXPECT_EQ(n->Layer, 4);
    EXPECT_EQ(d->Layer, 3) << "a hidden layer's node stays";
    EXPECT_EQ(e->Layer, 1) << "a deleted node stays where it was";

    // With a node search: the nodes it selects, on whatever layer.
    window.PolygonSearchNode = c;
    window.PolygonSearchbyNode = true;
    EXPECT_EQ(MoveToLayer(net, window, 5).nodes, 3);
    for (TNode* n : {b, c, d})
        EXPECT_EQ(n->Layer, 5);
    EXPECT_EQ(a->Layer, 4) << "a lies outside the search polygon";
    EXPECT_EQ(e->Layer, 1);
    EXPECT_EQ(MoveToLayer(net, window, 5).nodes, 0) << "nothing left to move";
}

TEST_F(Undelete, ABulkDeletionStoppedHalfWayKeepsWhatItDeletedUndoable) {
    // Enough nodes for the progress to be asked several times.
    std::vector<TNode*> grid;
    for (int i = 0; i < 20000; ++i)
        grid.push_back(Node(1000 + (i % 200) * 400, 1000 + (i / 200) * 400)); // 16 a cell
    for (TNode* n : grid)
        n->Layer = 2;
    window.selectedlayers[2] = 0;
    const std::string before = Save("before.dta");
    std::vector<std::int64_t> seen;
    const TBulkOutcome outcome = DeleteLayers(net, window, [&](std::int64_t done, std::int64_t total) {
        EXPECT_EQ(total, net.Hash.PointCount());
        EXPECT_LE(done, total);
        seen.push_back(done);
        return seen.size() < 2;
    });
    EXPECT_TRUE(outcome.stopped);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_LT(seen[0], seen[1]);
    EXPECT_GT(outcome.nodes, 0);
    EXPECT_LT(outcome.nodes, 20000);
    CheckInvariants();
    std::int64_t undeleted = 0; // checking the network once at the end: 20,000 steps
    for (TEditResult step; UnDelete(net, window, false, step); step = TEditResult())
        ++undeleted;
    EXPECT_EQ(undeleted, outcome.nodes);
    CheckInvariants();
    EXPECT_EQ(FirstDifference(Save("after.dta"), before), "");

    seen.clear();
    const TBulkOutcome whole = DeleteLayers(net, window, [&](std::int64_t done, std::int64_t total) {
        seen.push_back(done);
        EXPECT_EQ(total, net.Hash.PointCount());
        return true;
    });
    EXPECT_FALSE(whole.stopped);
    EXPECT_EQ(whole.nodes, 20000);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), net.Hash.PointCount()) << "the last call reports the end";
}

} // namespace
} // namespace zan
