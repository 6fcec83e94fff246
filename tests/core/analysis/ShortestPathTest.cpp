#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "analysis/ShortestPath.h"
#include "core/model/NetworkFixture.h"
#include "editing/LinkOperations.h"

namespace zan {
namespace {

using testing::NetworkFixture;

// Links of type 1 carry their cost from A to B in attribute 1 ("AB") and from B to A in attribute 2
// ("BA"), an integer mark slot 3 and a category slot 4; nodes of types 1 and 2 carry a real result
// slot 1 and a category slot 2. The link width expression of type 1 is "AB:BA".
class ShortestPaths : public NetworkFixture {
protected:
    void SetUp() override {
        TEntityType& lt = net.LinkDef.TypeOf(1);
        lt.ename = "Road";
        lt.atcount = 4;
        lt.EnsureAttribute(1).SetAlias("ab");
        lt.EnsureAttribute(2).SetAlias("ba");
        lt.EnsureAttribute(3).aformat = 'I';
        lt.EnsureAttribute(4).aformat = 'C';
        for (int type : {1, 2}) {
            TEntityType& nt = net.NodeDef.TypeOf(type);
            nt.ename = type == 1 ? "Stop" : "Gate";
            nt.atcount = 2;
            nt.EnsureAttribute(1);
            nt.EnsureAttribute(2).aformat = 'C';
        }
        window.wd.linkcriterion[1] = "AB:BA";
        window.Display.MarkedAttributesL[1] = 3;
        window.Display.MarkedAttributesN[1] = window.Display.MarkedAttributesN[2] = 1;
    }
    TNode* Named(int x, int y, const std::string& name, std::uint8_t type = 1) {
        TNode* n = Node(x, y, type);
        n->alabel = name;
        n->ResizeValues(2);
        return n;
    }
    TLinkValues* Road(TNode* a, TNode* b, double ab, double ba) {
        TLinkValues* l = Link(a, b);
        l->ResizeValues(4);
        l->LValue[0] = ab;
        l->LValue[1] = ba;
        l->LValue[2] = -7; // overwritten by every run
        l->LValue[3] = 5;
        return l;
    }
    void Start(int group, const std::string& name, std::int32_t mark = 1) {
        window.Display.ShortestPathNameList[static_cast<std::size_t>(group)].push_back(name);
        window.Display.LinkMark[static_cast<std::size_t>(group)] = mark;
    }
    static double Result(const TNode* n) { return n->NValue[0]; }
    static double Marked(const TLinkValues* l) { return l->LValue[2]; }
};

TEST(ShortestPathCosts, TheFirstColonOutsideQuotesAndBracesSplitsTheDirections) {
    struct Case {
        const char* text;
        const char* ab;
        const char* ba;
    };
    const Case cases[] = {
        {"LEN", "LEN", "LEN"},     {"LEN:LEN*2", "LEN", "LEN*2"}, {"'a:b'+1", "'a:b'+1", "'a:b'+1"},
        {"{x:y}:2", "{x:y}", "2"}, {"W1:W2:C", "W1", "W2:C"},     {"", "", ""},
    };
    for (const Case& c : cases) {
        const TCostTexts t = SplitCostExpression(c.text);
        EXPECT_EQ(t.ab, c.ab) << c.text;
        EXPECT_EQ(t.ba, c.ba) << c.text;
    }
}

TEST_F(ShortestPaths, ASmallNetworkDrawnByHand) {
    //   S --1-- A --1-- B
    //   |       |       |
    //   4       1       1
    //   |       |       |
    //   C --1-- D --5-- E (blocking "Gate")   E --1-- F
    TNode* s = Named(0, 0, "S");
    TNode* a = Named(100, 0, "A");
    TNode* b = Named(200, 0, "B");
    TNode* c = Named(0, 100, "C");
    TNode* d = Named(100, 100, "D");
    TNode* e = Named(200, 100, "E", 2);
    TNode* f = Named(300, 100, "F");
    TLinkValues* sa = Road(s, a, 1, 1);
    TLinkValues* ab = Road(a, b, 1, 1);
    TLinkValues* sc = Road(s, c, 4, 4);
    TLinkValues* ad = Road(a, d, 1, 1);
    TLinkValues* cd = Road(c, d, 1, 1);
    TLinkValues* be = Road(b, e, 1, 1);
    TLinkValues* de = Road(d, e, 5, 5);
    TLinkValues* ef = Road(e, f, 1, 1);
    window.Display.BlockingNodes[2] = true;
    Start(1, "S", 9);
    TPathTree tree;
    const TPathRun run = MarkShortestPaths(net, window, {}, &tree);
    ASSERT_EQ(run.outcome, TPathOutcome::done);
    EXPECT_EQ(run.reached, 6); // F lies beyond the blocking gate
    const std::pair<TNode*, double> expected[] = {{s, 0}, {a, 1}, {b, 2},         {d, 2},
                                                  {c, 3}, {e, 3}, {f, kUnreached}};
    for (const auto& [node, distance] : expected)
        EXPECT_EQ(Result(node), distance) << node->alabel.str();
    // The tree: every reached node's link carries the mark; C is reached through D (3 < 4).
    for (TLinkValues* l : {sa, ab, ad, cd, be})
        EXPECT_EQ(Marked(l), 9) << l->AEnd->alabel.str() << l->BEnd->alabel.str();
    for (TLinkValues* l : {sc, de, ef})
        EXPECT_EQ(Marked(l), 0) << l->AEnd->alabel.str() << l->BEnd->alabel.str();
    EXPECT_EQ(sc->LValue[3], 5); // a category slot is never written

    // With an ending node only the path to it is marked.
    window.Display.ShortestPathEndName = "C";
    MarkShortestPaths(net, window);
    for (TLinkValues* l : {sa, ad, cd})
        EXPECT_EQ(Marked(l), 9);
    for (TLinkValues* l : {ab, sc, be, de, ef})
        EXPECT_EQ(Marked(l), 0);
}

TEST_F(ShortestPaths, TheRunsEdgeCases) {
    TNode* s = Named(0, 0, "S");
    TNode* a = Named(100, 0, "A");
    TNode* b = Named(200, 0, "B");
    TNode* t = Named(0, 200, "T");
    TNode* far = Named(300, 0, "FAR");
    TLinkValues* sa = Road(s, a, 60, 60);
    Road(a, b, 60, 60);
    TLinkValues* bfar = Road(b, far, 5, -1); // passable only from A to B
    TLinkValues* ta = Road(t, a, 50, 50);

    // No starting node found.
    Start(1, "NOWHERE");
    EXPECT_EQ(MarkShortestPaths(net, window).outcome, TPathOutcome::noStart);

    // A start that is also the ending node: distance 0 and no link marked.
    window.Display.ShortestPathNameList[1] = {"S"};
    window.Display.ShortestPathEndName = "S";
    ASSERT_EQ(MarkShortestPaths(net, window).outcome, TPathOutcome::done);
    EXPECT_EQ(Result(s), 0);
    EXPECT_EQ(Marked(sa), 0);
    EXPECT_EQ(Result(far), 125);

    // From FAR the link to B is impassable; with a maximum of 100, B at 120 stays unreached.
    window.Display.ShortestPathEndName.clear();
    window.Display.ShortestPathNameList[1] = {"FAR"};
    MarkShortestPaths(net, window);
    EXPECT_EQ(Result(b), kUnreached);
    EXPECT_EQ(Marked(bfar), 0);
    window.Display.ShortestPathNameList[1] = {"S"};
    window.Display.MarkMaxDistance = 100;
    MarkShortestPaths(net, window);
    EXPECT_EQ(Result(a), 60);
    EXPECT_EQ(Result(b), kUnreached);
    window.Display.MarkMaxDistance = 0;

    // Two groups: each node carries the mark of the nearest start; with "Mark Value" nodes receive it.
    window.Display.ShortestPathNameList[1] = {"S"};
    window.Display.ShortestPathNameList[2] = {"T"};
    window.Display.LinkMark[1] = 1;
    window.Display.LinkMark[2] = 2;
    window.Display.HowNodesMarked = 1;
    MarkShortestPaths(net, window);
    EXPECT_EQ(Result(s), 1);
    EXPECT_EQ(Result(a), 2); // 50 from T, 60 from S
    EXPECT_EQ(Result(far), 2);
    EXPECT_EQ(Marked(ta), 2);
    EXPECT_EQ(Marked(sa), 0);

    // An unreached node keeps the mark value it carried from the earlier run.
    bfar->LValue[0] = -1;
    window.Display.ShortestPathNameList[2].clear();
    MarkShortestPaths(net, window);
    EXPECT_EQ(Result(a), 1);
    EXPECT_EQ(Result(far), 2);

    // Stopping: nothing is marked beyond the zeros of the initialisation.
    sa->LValue[2] = 33;
    a->NValue[0] = 44;
    const TPathRun stopped = MarkShortestPaths(
        net, window, [](TPathStage stage, std::int64_t) { return stage != TPathStage::marking; });
    EXPECT_EQ(stopped.outcome, TPathOutcome::stopped);
    EXPECT_EQ(Marked(sa), 0);
    EXPECT_EQ(Result(a), 44);
}

// The plain method, as written: an open list in order of first discovery, from which the first node
// with the smallest distance is taken. Costs are read straight from the attributes.
struct TReference {
    std::map<const TNode*, double> distance;
    std::map<const TNode*, const TLink*> via;
};
TReference PlainRun(const TNetwork& net, const TWindowSettings& window, const std::vector<TNode*>& starts) {
    TReference r;
    std::map<const TNode*, bool> final;
    net.Hash.ForEachNode([&](TNode& n) { r.distance[&n] = kUnreached; });
    std::vector<TNode*> open;
    std::map<const TNode*, bool> listed;
    const double limit = window.Display.MarkMaxDistance > 0 ? window.Display.MarkMaxDistance : kUnreached;
    auto expand = [&](TNode* x) {
        for (TLink* half : x->LinkList) {
            if (!half->LinkData->IsDrawnL || final[half->OppEndNode])
                continue;
            TNode* y = half->OppEndNode;
            if (!listed[y]) {
                listed[y] = true;
                open.push_back(y);
            }
            const double c = half->IsAEnd() ? half->LinkData->LValue[0] : half->LinkData->LValue[1];
            double d = r.distance[x] + c;
            if (d > limit)
                d = kUnreached;
            if (r.distance[y] > d && c >= 0) {
                r.distance[y] = d;
                r.via[y] = half;
            }
        }
    };
    for (TNode* s : starts) {
        final[s] = true;
        r.distance[s] = 0;
    }
    for (TNode* s : starts)
        expand(s);
    for (;;) {
        std::size_t best = open.size();
        for (std::size_t i = 0; i < open.size(); ++i) {
            if (r.distance[open[i]] < kUnreached &&
                (best == open.size() || r.distance[open[i]] < r.distance[open[best]]))
                best = i;
        }
        if (best == open.size())
            break;
        TNode* x = open[best];
        open.erase(open.begin() + static_cast<std::ptrdiff_t>(best));
        final[x] = true;
        if (!(x->NType >= 1 && x->NType <= 10 && window.Display.BlockingNodes[x->NType]))
            expand(x);
    }
    return r;
}

TEST_F(ShortestPaths, RandomNetworksWithTiesGiveThePlainMethodsTreeExactly) {
    std::mt19937 random(12345);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        // Each round adds a network of its own, apart from the earlier ones.
        const std::string prefix = "R" + std::to_string(round) + "N";
        window.Display.BlockingNodes = {};
        window.Display.BlockingNodes[2] = round % 3 == 0;
        window.Display.MarkMaxDistance = round % 4 == 1 ? 6 : 0;
        std::vector<TNode*> nodes;
        const int n = 20 + static_cast<int>(random() % 40);
        for (int i = 0; i < n; ++i)
            nodes.push_back(Named(i * 10, round * 300 + (i * 37) % 200, prefix + std::to_string(i),
                                  random() % 5 == 0 ? 2 : 1));
        const int m = n * 2;
        for (int k = 0; k < m; ++k) {
            TNode* a = nodes[random() % nodes.size()];
            TNode* b = nodes[random() % nodes.size()];
            if (a == b || FindLinkBetween(*a, *b) != nullptr)
                continue;
            // Small integer costs make many ties; some directions are impassable, some links deleted.
            const double ab = static_cast<double>(random() % 4) - (random() % 7 == 0 ? 5 : 0);
            const double ba = static_cast<double>(random() % 4) - (random() % 7 == 0 ? 5 : 0);
            TLinkValues* l = Road(a, b, ab, ba);
            l->IsDrawnL = random() % 9 != 0;
        }
        std::vector<TNode*> starts{nodes[0]};
        window.Display.ShortestPathNameList = {};
        window.Display.ShortestPathNameList[1] = {prefix + "0"};
        if (round % 2 == 1) {
            window.Display.ShortestPathNameList[2] = {prefix + "1"};
            starts.push_back(nodes[1]);
        }
        TPathTree tree;
        ASSERT_EQ(MarkShortestPaths(net, window, {}, &tree).outcome, TPathOutcome::done);
        const TReference ref = PlainRun(net, window, starts);
        for (std::size_t i = 0; i < tree.nodes.size(); ++i) {
            const TNode* node = tree.nodes[i];
            EXPECT_EQ(tree.distance[i], ref.distance.at(node)) << node->alabel.str();
            const auto v = ref.via.find(node);
            EXPECT_EQ(tree.via[i], v == ref.via.end() ? nullptr : v->second) << node->alabel.str();
        }
    }
}

} // namespace
} // namespace zan
