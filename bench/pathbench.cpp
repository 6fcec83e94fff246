// The shortest-path tree from one node of a generated network (by default 1,000,000 nodes and
// 1,500,000 links), timed stage by stage, and, when the Boost Graph Library is there, compared in
// the same run with its dijkstra_shortest_paths on the same graph and costs.
//
//   zan_pathbench [NODES [LINKS]]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

#include "NetworkGenerator.h"
#include "analysis/ShortestPath.h"

#ifdef ZAN_WITH_BGL
#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>
#endif

using namespace zan;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

} // namespace

int main(int argc, char** argv) {
    bench::TGeneratorOptions options;
    if (argc > 1)
        options.nodes = std::atoll(argv[1]);
    if (argc > 2)
        options.links = std::atoll(argv[2]);
    options.shapePointsPerLink = 0;
    options.polygons = 0;
    options.linkAttributes = 2; // V1 and V2: whole numbers 0..99 and 1..100, with many ties
    TNetwork net;
    TWindowSettings window;
    const bench::TGeneratedNetwork generated = bench::GenerateNetwork(options);
    const std::vector<TNode*> nodes = bench::BuildNetwork(generated, net, window);
    nodes.front()->alabel = "START";
    window.wd.linkcriterion[1] = "V1+1:V2";
    window.Display.ShortestPathNameList[1] = {"START"};

    Clock::time_point start, building, marking;
    TPathTree tree;
    const TPathRun run = MarkShortestPaths(
        net, window,
        [&](TPathStage stage, std::int64_t settled) {
            if (stage == TPathStage::initializing)
                start = Clock::now();
            else if (stage == TPathStage::building && settled == 0)
                building = Clock::now();
            else if (stage == TPathStage::marking)
                marking = Clock::now();
            return true;
        },
        &tree);
    const Clock::time_point done = Clock::now();
    std::printf("%zu nodes, %lld links: reached %lld nodes\n", tree.nodes.size(),
                static_cast<long long>(options.links), static_cast<long long>(run.reached));
    std::printf("costs and arrays %.3f s, tree %.3f s, marking %.3f s\n", Seconds(start, building),
                Seconds(building, marking), Seconds(marking, done));

#ifdef ZAN_WITH_BGL
    // The same graph for the library: every drawn link in each direction it can be travelled, with
    // the same costs, in the same node order.
    using Graph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                                        boost::property<boost::edge_weight_t, double>>;
    Graph graph(tree.nodes.size());
    TLinkCostEvaluator costs(net, window);
    for (TNode* n : tree.nodes) {
        for (TLink* half : n->LinkList) {
            if (!half->LinkData->IsDrawnL)
                continue;
            const double c = costs.Cost(*half->LinkData, half->IsAEnd());
            if (c >= 0)
                boost::add_edge(static_cast<std::size_t>(n->WorkIndex),
                                static_cast<std::size_t>(half->OppEndNode->WorkIndex), c, graph);
        }
    }
    std::vector<double> distance(tree.nodes.size());
    const auto source = static_cast<std::size_t>(nodes.front()->WorkIndex);
    const Clock::time_point before = Clock::now();
    boost::dijkstra_shortest_paths(graph, source, boost::distance_map(distance.data()));
    const Clock::time_point after = Clock::now();
    std::size_t differ = 0;
    for (std::size_t i = 0; i < distance.size(); ++i) {
        const double ours =
            tree.distance[i] >= kUnreached ? std::numeric_limits<double>::max() : tree.distance[i];
        differ += ours != distance[i] ? 1 : 0;
    }
    const double bgl = Seconds(before, after);
    std::printf(
        "library's dijkstra_shortest_paths %.3f s; tree / library = %.2f; distances that differ: %zu\n", bgl,
        Seconds(building, marking) / bgl, differ);
#endif
    return 0;
}
