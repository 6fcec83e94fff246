// Deleting 10,000 nodes of a generated network (by default 1,000,000 nodes and 1,500,000 links, one
// shape point a link, 100 polygons) one at a time, then undeleting them one at a time, timed. Each
// undelete step works on the top of the undelete stack and the restored elements only, so the time
// does not grow with the network.
//
//   zan_undeletebench [NODES [DELETIONS]]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "NetworkGenerator.h"
#include "editing/NodeOperations.h"
#include "editing/Undelete.h"

using namespace zan;
using Clock = std::chrono::steady_clock;

int main(int argc, char** argv) {
    bench::TGeneratorOptions options;
    std::int64_t deletions = 10000;
    if (argc > 1) {
        options.nodes = std::atoll(argv[1]);
        options.links = options.nodes * 3 / 2;
    }
    if (argc > 2)
        deletions = std::atoll(argv[2]);
    TNetwork net;
    TWindowSettings window;
    const std::vector<TNode*> nodes = bench::BuildNetwork(bench::GenerateNetwork(options), net, window);
    if (nodes.empty())
        return 1;
    // Nodes spread evenly over the network.
    std::vector<TNode*> chosen;
    const std::size_t step = std::max<std::size_t>(1, nodes.size() / static_cast<std::size_t>(deletions));
    for (std::size_t i = 0; i < nodes.size() && static_cast<std::int64_t>(chosen.size()) < deletions;
         i += step)
        chosen.push_back(nodes[i]);

    const Clock::time_point start = Clock::now();
    for (TNode* n : chosen) {
        TEditResult result;
        DoNodeDelete(net, window, *n, false, result);
    }
    const Clock::time_point deleted = Clock::now();
    std::size_t restored = 0;
    for (;;) {
        TEditResult result;
        if (!UnDelete(net, window, false, result))
            break;
        ++restored;
    }
    const Clock::time_point end = Clock::now();

    std::size_t drawn = 0;
    for (const TNode* n : chosen)
        drawn += n->IsDrawnN ? 1 : 0;
    std::printf(
        "%zu nodes deleted in %.3f s, %zu undeleted in %.3f s (total %.3f s); %zu of them drawn again\n",
        chosen.size(), std::chrono::duration<double>(deleted - start).count(), restored,
        std::chrono::duration<double>(end - deleted).count(),
        std::chrono::duration<double>(end - start).count(), drawn);
    return drawn == chosen.size() && restored == chosen.size() ? 0 : 1;
}
