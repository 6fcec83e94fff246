/*
 * Builds shortest-path trees from the window's start groups and writes distances and mark values
 * into the marked attributes. MarkShortestPaths collects the starting nodes, gives every node a
 * WorkIndex, zeroes the marked link attributes, and packs each node's drawn half-links into one
 * flat arc array whose costs come from TLinkCostEvaluator. It then runs a Dijkstra search over a
 * heap ordered by distance and discovery sequence, and writes node results and link marks last.
 * The poll is asked before building, after every 4096 settled nodes and before marking; a stop
 * leaves only the zeros written. SetSearchForMark separately sets search ranges on the schemas
 * from the first group's mark value.
 */
#include "analysis/ShortestPath.h"

#include <algorithm>
#include <cmath>
#include <queue>

#include "display/Widths.h"
#include "model/Network.h"

namespace zan {

namespace {

// Any type outside 1..kLastEntityType maps to slot 0, so arrays indexed by type stay in bounds;
// for example, 0 and 99 both give 0.
int TypeIndex(int type) {
    return type >= 1 && type <= kLastEntityType ? type : 0;
}

// An empty string also counts as blank.
bool IsBlankText(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\t'; });
}

// The value slot (0-based) that receives a result in an element of `type`: the marked attribute
// when it exists, is a number (I or R) and the element carries it.
std::optional<std::size_t> MarkedSlot(const TEntityClass& schema, int type, std::int32_t attribute,
                                      std::int32_t valueCount) {
    // The attribute is 1-based and must not pass the element's own value count. For example,
    // attribute 3 with valueCount 2 gives nullopt, while attribute 3 with valueCount 5 and format
    // 'R' gives slot 2.
    if (type < 1 || type > kLastEntityType || attribute < 1 || attribute > valueCount)
        return std::nullopt;
    const char format = schema.TypeOf(type).Format(attribute);
    if (format != 'I' && format != 'R')
        return std::nullopt;
    return static_cast<std::size_t>(attribute - 1);
}

std::optional<std::size_t> LinkSlot(const TNetwork& net, const TWindowSettings& window,
                                    const TLinkValues& link) {
    // An out-of-range link type reads marked entry 0, and MarkedSlot then rejects type 0, so such
    // links never get a slot.
    const int type = TypeIndex(link.LType);
    return MarkedSlot(net.LinkDef, type, window.Display.MarkedAttributesL[static_cast<std::size_t>(type)],
                      link.ValueCount());
}

// An entry of the heap that stands for the open list: the node with the smallest distance comes
// first, and among equal distances the one discovered first.
struct TOpen {
    double distance;
    std::int64_t sequence;
    std::int32_t node;
    // Used through std::greater, so the queue is a min-heap. Of two entries at distance 5, the one
    // with sequence 2 leaves before the one with sequence 7.
    bool operator>(const TOpen& o) const {
        return distance != o.distance ? distance > o.distance : sequence > o.sequence;
    }
};

} // namespace

TCostTexts SplitCostExpression(std::string_view text) {
    const std::size_t sep = FindWidthSeparator(text);
    // With no separator, both directions use the whole text. For example, "a:b" gives ab "a" and
    // ba "b".
    if (sep == std::string_view::npos)
        return {std::string(text), std::string(text)};
    return {std::string(text.substr(0, sep)), std::string(text.substr(sep + 1))};
}

TLinkCostEvaluator::TLinkCostEvaluator(const TNetwork& net, const TWindowSettings& window)
    : net_(net), window_(window) {
    // Expressions are translated once per type so that Cost only evaluates. Slot 0 keeps its blank
    // defaults, so a link of an out-of-range type costs 0 both ways.
    for (int type = 1; type <= kLastEntityType; ++type) {
        const TCostTexts texts = SplitCostExpression(window.wd.linkcriterion[static_cast<std::size_t>(type)]);
        TTypeCosts& t = types_[static_cast<std::size_t>(type)];
        t.abBlank = IsBlankText(texts.ab);
        t.baBlank = IsBlankText(texts.ba);
        if (!t.abBlank)
            t.ab = TExpression::Translate(texts.ab, &net, type, kContextLink);
        if (!t.baBlank)
            t.ba = TExpression::Translate(texts.ba, &net, type, kContextLink);
    }
}

double TLinkCostEvaluator::Cost(const TLinkValues& link, bool fromA) {
    const TTypeCosts& t = types_[static_cast<std::size_t>(TypeIndex(link.LType))];
    if (fromA ? t.abBlank : t.baBlank)
        return 0;
    const TEvalContext ctx = record_.LinkContext(net_, window_, link);
    // The error position is not used further; the result is whatever Evaluate returns.
    int errorPos = 0;
    return (fromA ? t.ab : t.ba).Evaluate(ctx, errorPos);
}

TPathRun MarkShortestPaths(TNetwork& net, const TWindowSettings& window, const TPathPoll& poll,
                           TPathTree* tree) {
    TPathRun run;
    // Without a poll the run never stops.
    auto keepGoing = [&](TPathStage stage, std::int64_t settled) { return !poll || poll(stage, settled); };

    // Starting nodes, group by group; a node named twice takes the later group's mark value.
    struct TStart {
        TNode* node;
        std::int32_t mark;
    };
    std::vector<TStart> starts;
    for (int g = 1; g <= kShortestPathGroups; ++g) {
        for (const std::string& name : window.Display.ShortestPathNameList[static_cast<std::size_t>(g)]) {
            if (IsBlankText(name))
                continue;
            // Nodes are appended in group order, so a node named in two groups appears twice, and
            // the later entry's mark wins at the loop that seeds the starts.
            if (TNode* n = net.Hash.FindNodeByName(name, false, window))
                starts.push_back({n, window.Display.LinkMark[static_cast<std::size_t>(g)]});
        }
    }
    // With no start found, the outcome stays noStart and nothing is written, not even the zeros.
    if (starts.empty())
        return run;
    // A stop asked for while initialising takes effect once the initialisation is done.
    const bool stopAsked = !keepGoing(TPathStage::initializing, 0);

    // Initialising: every node gets a working index; the marked link attributes go to 0; the
    // drawn links become arrays of targets and costs in each node's link order.
    std::vector<TNode*> nodes;
    net.Hash.ForEachNode([&](TNode& n) {
        n.WorkIndex = static_cast<std::int32_t>(nodes.size());
        nodes.push_back(&n);
    });
    const std::size_t count = nodes.size();
    net.Hash.ForEachLink([&](TLinkValues& link) {
        if (const std::optional<std::size_t> slot = LinkSlot(net, window, link))
            link.LValue[*slot] = 0;
    });
    TLinkCostEvaluator costs(net, window);
    // A node's arcs lie together: the target and the cost that every step reads side by side, the
    // half-link (needed only when a distance improves) apart.
    struct TArc {
        double cost;
        std::int32_t target;
    };
    // Arcs of node i occupy first[i] to first[i+1]-1, and first[count] closes the last range. For
    // example, node 0 with 2 drawn links and node 1 with 1 give first = {0,2,3}.
    std::vector<std::int64_t> first(count + 1, 0);
    std::vector<TArc> arcs;
    std::vector<TLink*> entry;
    for (std::size_t i = 0; i < count; ++i) {
        first[i] = static_cast<std::int64_t>(arcs.size());
        for (TLink* half : nodes[i]->LinkList) {
            if (!half->LinkData->IsDrawnL)
                continue;
            // arcs and entry are pushed together, so index e names the same half-link in both; the
            // cost depends on which end this half-link sits on.
            arcs.push_back({costs.Cost(*half->LinkData, half->IsAEnd()), half->OppEndNode->WorkIndex});
            entry.push_back(half);
        }
    }
    first[count] = static_cast<std::int64_t>(arcs.size());

    std::vector<double> distance(count, kUnreached);
    std::vector<TLink*> via(count, nullptr);
    std::vector<std::int32_t> mark(count);
    // Seeding from NInteger means an unreached node keeps its previous value.
    for (std::size_t i = 0; i < count; ++i)
        mark[i] = nodes[i]->NInteger;
    std::vector<char> final(count, 0);
    std::vector<std::int64_t> sequence(count, -1); // order of first discovery; -1 not yet found
    std::int64_t discovered = 0;
    std::priority_queue<TOpen, std::vector<TOpen>, std::greater<TOpen>> open;
    // A maximum distance of 0 or less means no limit.
    const double limit = window.Display.MarkMaxDistance > 0 ? window.Display.MarkMaxDistance : kUnreached;

    auto expand = [&](std::int32_t x) {
        const double dx = distance[static_cast<std::size_t>(x)];
        for (std::int64_t e = first[static_cast<std::size_t>(x)]; e < first[static_cast<std::size_t>(x) + 1];
             ++e) {
            const TArc& arc = arcs[static_cast<std::size_t>(e)];
            const std::int32_t y = arc.target;
            const auto yi = static_cast<std::size_t>(y);
            if (final[yi])
                continue;
            // Discovery order is set the first time a node is seen as a target, even when the arc
            // is then not taken, and never changes.
            if (sequence[yi] < 0)
                sequence[yi] = discovered++;
            const double c = arc.cost;
            double d = dx + c;
            // A distance past the limit becomes kUnreached, which cannot beat the initial
            // kUnreached. For example, with limit 10, dx 8 and cost 3 the total of 11 is dropped.
            if (d > limit)
                d = kUnreached;
            // Negative costs are never taken. The reached node inherits the mark of the node it
            // was reached from, so each tree carries its group's mark.
            if (distance[yi] > d && c >= 0) {
                distance[yi] = d;
                via[yi] = entry[static_cast<std::size_t>(e)];
                mark[yi] = mark[static_cast<std::size_t>(x)];
                // Older entries for y stay in the heap and are skipped when popped.
                open.push({d, sequence[yi], y});
            }
        }
    };
    auto blocking = [&](const TNode& n) {
        // Blocking nodes still get a distance but are not expanded, so no path passes through
        // them. Starting nodes are expanded regardless of this test.
        return n.NType >= 1 && n.NType <= kLastEntityType && window.Display.BlockingNodes[n.NType];
    };

    // Building: the starting nodes are final at distance 0 and are expanded first, in order.
    if (stopAsked || !keepGoing(TPathStage::building, 0)) {
        run.outcome = TPathOutcome::stopped;
        return run;
    }
    // Every start is made final before any is expanded, so no start can be improved by another
    // start's arcs.
    for (const TStart& s : starts) {
        const auto i = static_cast<std::size_t>(s.node->WorkIndex);
        final[i] = 1;
        distance[i] = 0;
        mark[i] = s.mark;
    }
    for (const TStart& s : starts)
        expand(s.node->WorkIndex);
    std::int64_t settled = 0;
    bool stopped = false;
    while (!open.empty()) {
        const TOpen top = open.top();
        open.pop();
        const auto i = static_cast<std::size_t>(top.node);
        // An entry whose distance differs from the current one was superseded by a shorter
        // distance pushed later.
        if (final[i] || top.distance != distance[i])
            continue; // an entry left behind by a shorter distance found later
        final[i] = 1;
        if (!blocking(*nodes[i]))
            expand(top.node);
        if ((++settled & 4095) == 0 && !keepGoing(TPathStage::building, settled)) {
            stopped = true;
            break;
        }
    }
    // Marks are copied back even after a stop during building, so NInteger reflects partial
    // progress.
    for (std::size_t i = 0; i < count; ++i)
        nodes[i]->NInteger = mark[i];
    for (double d : distance)
        run.reached += d < kUnreached ? 1 : 0;
    // The tree is filled even when the run then stops.
    if (tree != nullptr) {
        tree->nodes = nodes;
        tree->distance = distance;
        tree->via = via;
    }
    if (stopped || !keepGoing(TPathStage::marking, settled)) {
        run.outcome = TPathOutcome::stopped;
        return run;
    }

    // Marking: node results into number attributes, the mark value into the links of the trees or
    // of the path to the ending node.
    for (std::size_t i = 0; i < count; ++i) {
        TNode& n = *nodes[i];
        const int type = TypeIndex(n.NType);
        const std::optional<std::size_t> slot =
            MarkedSlot(net.NodeDef, type, window.Display.MarkedAttributesN[static_cast<std::size_t>(type)],
                       n.ValueCount());
        if (slot)
            n.NValue[*slot] = window.Display.HowNodesMarked == 0 ? distance[i] : static_cast<double>(mark[i]);
    }
    auto markLink = [&](std::size_t i) {
        TLinkValues& link = *via[i]->LinkData;
        if (const std::optional<std::size_t> slot = LinkSlot(net, window, link))
            link.LValue[*slot] = mark[i];
    };
    TNode* ending = IsBlankText(window.Display.ShortestPathEndName)
                        ? nullptr
                        : net.Hash.FindNodeByName(window.Display.ShortestPathEndName, false, window);
    // With a blank or unknown ending name, every link used to reach a node is marked, which covers
    // all the trees.
    if (ending == nullptr) {
        for (std::size_t i = 0; i < count; ++i) {
            if (via[i] != nullptr)
                markLink(i);
        }
    } else {
        auto i = static_cast<std::size_t>(ending->WorkIndex);
        for (std::size_t steps = 0; via[i] != nullptr && steps < count; ++steps) {
            markLink(i);
            // via[i] comes from the predecessor's link list, so its own node is the predecessor.
            // The walk ends at a start, whose via is null, and is capped at count steps. An
            // unreached ending marks nothing.
            i = static_cast<std::size_t>(via[i]->OwnNode()->WorkIndex);
        }
    }
    run.outcome = TPathOutcome::done;
    return run;
}

void SetSearchForMark(TNetwork& net, const TDisplaySettings& settings) {
    // Group 1's mark value is the one searched for in every marked attribute.
    const double value = settings.LinkMark[1];
    auto apply = [&](TEntityClass& schema, const std::array<std::int32_t, kLastEntityType + 1>& marked,
                     bool use) {
        for (int type = 1; type <= kLastEntityType; ++type) {
            TEntityType& t = schema.TypeOf(type);
            for (int i = 1; i <= kMaxAttributes; ++i) {
                TAttrib* a = t.Attribute(i);
                if (a == nullptr)
                    continue;
                // Every other existing attribute gets rangeset false. When use is false, as for
                // nodes unless HowNodesMarked is 1, the whole schema's ranges are cleared.
                const bool searched = use && i == marked[static_cast<std::size_t>(type)] && i <= t.atcount &&
                                      (a->aformat == 'I' || a->aformat == 'R');
                a->rangeset = searched;
                if (searched)
                    a->brange = a->trange = value;
            }
        }
    };
    apply(net.LinkDef, settings.MarkedAttributesL, true);
    apply(net.NodeDef, settings.MarkedAttributesN, settings.HowNodesMarked == 1);
}

} // namespace zan
