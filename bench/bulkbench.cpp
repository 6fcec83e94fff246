// Delete Layers on a generated network (by default 1,000,000 nodes and 1,500,000 links, one shape
// point a link, 100 polygons): a strip of the network, about 12% of its nodes, is put on a layer
// that is not shown, and Delete Layers removes it with its links (about 300,000 elements), timed with
// the progress figure asked as the editor asks it. A second run is stopped half way by the progress
// callback, and every deletion is then undeleted.
//
//   zan_bulkbench [NODES [SHARE]]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "NetworkGenerator.h"
#include "editing/BulkEdit.h"
#include "editing/Undelete.h"

using namespace zan;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

std::int64_t DrawnLinks(const TNetwork& net) {
    std::int64_t count = 0;
    net.Hash.ForEachLink([&](const TLinkValues& link) { count += link.IsDrawnL ? 1 : 0; });
    return count;
}

} // namespace

int main(int argc, char** argv) {
    bench::TGeneratorOptions options;
    double share = 0.12;
    if (argc > 1) {
        options.nodes = std::atoll(argv[1]);
        options.links = options.nodes * 3 / 2;
    }
    if (argc > 2)
        share = std::atof(argv[2]);
    TNetwork net;
    TWindowSettings window;
    const std::vector<TNode*> nodes = bench::BuildNetwork(bench::GenerateNetwork(options), net, window);
    if (nodes.empty())
        return 1;
    // The western strip of the network goes on layer 2, which is hidden.
    std::vector<std::int32_t> xs;
    xs.reserve(nodes.size());
    for (const TNode* n : nodes)
        xs.push_back(n->x_cent);
    const std::size_t cut =
        std::min(xs.size() - 1, static_cast<std::size_t>(share * static_cast<double>(xs.size())));
    std::nth_element(xs.begin(), xs.begin() + static_cast<std::ptrdiff_t>(cut), xs.end());
    const std::int32_t edge = xs[cut];
    for (TNode* n : nodes)
        n->Layer = n->x_cent < edge ? 2 : 1;
    window.selectedlayers[2] = 0;
    const std::int64_t linksBefore = DrawnLinks(net);

    std::int64_t calls = 0;
    const Clock::time_point start = Clock::now();
    const TBulkOutcome whole = DeleteLayers(net, window, [&](std::int64_t, std::int64_t) {
        ++calls;
        return true;
    });
    const Clock::time_point deleted = Clock::now();
    const std::int64_t linksGone = linksBefore - DrawnLinks(net);
    std::printf("Delete Layers: %lld nodes and %lld links (%lld elements) deleted in %.3f s, %lld progress "
                "calls\n",
                static_cast<long long>(whole.nodes), static_cast<long long>(linksGone),
                static_cast<long long>(whole.nodes + linksGone), Seconds(start, deleted),
                static_cast<long long>(calls));

    // Undeleting everything, one record at a time.
    std::int64_t undeleted = 0;
    for (TEditResult step; UnDelete(net, window, false, step); step = TEditResult())
        ++undeleted;
    const Clock::time_point restored = Clock::now();
    std::printf("undeleted %lld records in %.3f s\n", static_cast<long long>(undeleted),
                Seconds(deleted, restored));

    // Stopped when half the points have been looked at.
    const Clock::time_point again = Clock::now();
    const TBulkOutcome half =
        DeleteLayers(net, window, [](std::int64_t done, std::int64_t total) { return done * 2 < total; });
    const Clock::time_point stopped = Clock::now();
    std::printf("stopped half way: %s after %.3f s with %lld nodes deleted\n", half.stopped ? "yes" : "no",
                Seconds(again, stopped), static_cast<long long>(half.nodes));
    return whole.nodes > 0 && undeleted == whole.nodes && half.stopped ? 0 : 1;
}
