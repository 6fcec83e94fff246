// One pass of the range filter over every node of a generated network (by default 1,000,000 nodes
// and 1,500,000 links), as a repaint-free count of what a search shows does: node type 1 with three
// real attributes, each restricted to a range, all of which must hold. Also times the same pass with
// a polygon search added (nodes inside a square zone), and the names a command-line search prints.
//
//   zan_searchbench [NODES]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "NetworkGenerator.h"
#include "calc/Search.h"
#include "schema/RangeFilter.h"

using namespace zan;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// Nodes that pass, counted in one pass as CountFound does, and the seconds it took.
std::int64_t TimedPass(TNetwork& net, const TWindowSettings& window, double& seconds) {
    const Clock::time_point start = Clock::now();
    const TRangeFilter filter(net, window);
    std::int64_t passing = 0;
    net.Hash.ForEachNode([&](const TNode& n) {
        if (n.IsDrawnN && (filter.NotAnyNodeRanges || filter.PassesNode(n)))
            ++passing;
    });
    seconds = Seconds(start, Clock::now());
    return passing;
}

} // namespace

int main(int argc, char** argv) {
    bench::TGeneratorOptions options;
    options.nodeAttributes = 3;
    if (argc > 1) {
        options.nodes = std::atoll(argv[1]);
        options.links = options.nodes * 3 / 2;
    }
    TNetwork net;
    TWindowSettings window;
    const std::vector<TNode*> nodes = bench::BuildNetwork(bench::GenerateNetwork(options), net, window);
    if (nodes.empty())
        return 1;

    // Values run i % 1000 + v: each range keeps a band of them, the three together 10%.
    TEntityType& type = net.NodeDef.Classs[1];
    const auto setRanges = [&type] {
        type.andor = true;
        const double bands[3][2] = {{0, 499}, {1, 300}, {2, 101}};
        for (int i = 1; i <= 3; ++i) {
            TAttrib& a = type.EnsureAttribute(i);
            a.aformat = 'R';
            a.rangeset = true;
            a.brange = bands[i - 1][0];
            a.trange = bands[i - 1][1];
        }
    };
    setRanges();
    double seconds = 0;
    std::int64_t passing = TimedPass(net, window, seconds);
    std::printf("Range filter, 3 real ranges (AND): %lld of %zu nodes pass, one pass in %.3f s\n",
                static_cast<long long>(passing), nodes.size(), seconds);

    // Any one of the three suffices.
    type.andor = false;
    passing = TimedPass(net, window, seconds);
    std::printf("Range filter, 3 real ranges (OR): %lld nodes pass, one pass in %.3f s\n",
                static_cast<long long>(passing), seconds);
    type.andor = true;

    // The polygon search on the first generated zone, on top of the ranges.
    TNode* owner = nullptr;
    for (TNode* n : nodes) {
        if (n->MyPolygonList.NetCount(true) > 2) {
            owner = n;
            break;
        }
    }
    if (owner != nullptr) {
        owner->alabel = "search zone";
        TPolygonSearchRequest request;
        request.Owner = "search zone";
        request.Nodes = true;
        const TPolygonSearchOutcome outcome = ApplyPolygonSearch(net, window, request);
        passing = TimedPass(net, window, seconds);
        std::printf("With a polygon search (%s): %lld nodes pass, one pass in %.3f s\n",
                    outcome == TPolygonSearchOutcome::Found ? "found" : "not found",
                    static_cast<long long>(passing), seconds);
        ClearSearch(net, window);
        setRanges();
    }

    // What --search nodes does after reading the file: names in serial order.
    const Clock::time_point start = Clock::now();
    const TFoundCounts counts = CountFound(net, window);
    const Clock::time_point counted = Clock::now();
    const std::vector<std::string> names = FoundNodeNames(net, window);
    const Clock::time_point listed = Clock::now();
    std::printf("Found counts (%s) in %.3f s; %zu named nodes listed in %.3f s\n",
                FoundCountsText(counts).c_str(), Seconds(start, counted), names.size(),
                Seconds(counted, listed));
    return 0;
}
