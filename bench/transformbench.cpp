// Transforms of a whole generated network (by default 1,000,000 nodes, 1,500,000 links and two shape
// points a link: 4,000,000 points), each followed by its undo, timed; then checks that every point is
// back at its integer position.
//
//   zan_transformbench [NODES [SHAPE_POINTS_PER_LINK]]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "NetworkGenerator.h"
#include "geometry/Transforms.h"

using namespace zan;
using Clock = std::chrono::steady_clock;

namespace {

// Wall-clock seconds from a to b, as a double.
double Seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

} // namespace

int main(int argc, char** argv) {
    bench::TGeneratorOptions options;
    options.shapePointsPerLink = 2.0;
    if (argc > 1) {
        options.nodes = std::atoll(argv[1]);
        options.links = options.nodes * 3 / 2;
    }
    if (argc > 2)
        options.shapePointsPerLink = std::atof(argv[2]);
    TNetwork net;
    TWindowSettings window;
    bench::BuildNetwork(bench::GenerateNetwork(options), net, window);
    // The check after each case pairs before[i] with points[i], so it relies on the two
    // ForEachPoint passes visiting the points in the same order; the pointers are read again after
    // each undo, so they must stay valid through the transforms.
    std::vector<TPoint> before;
    net.Hash.ForEachPoint([&](const TNetworkPoint& p) { before.push_back(p.Position()); });
    std::vector<const TNetworkPoint*> points;
    net.Hash.ForEachPoint([&](const TNetworkPoint& p) { points.push_back(&p); });
    std::printf("%zu points, cells %d x %d\n", points.size(), net.Hash.MyXCellSize, net.Hash.MyYCellSize);

    struct Case {
        const char* name;
        TransformAction action;
        double x, y;
    };
    const Case cases[] = {{"translate 1234.5, -77", TransformAction::TranslateIt, 1234.5, -77},
                          {"scale by half", TransformAction::ReScaleIt, 0.5, 0.5},
                          {"rotate 33.3 degrees", TransformAction::RotateIt, 33.3, 0}};
    int failures = 0;
    for (const Case& c : cases) {
        const Clock::time_point t0 = Clock::now();
        Transform(net, window, c.action, c.x, c.y);
        const Clock::time_point t1 = Clock::now();
        // TakeStack runs right after each transform to undo it; only the transform and the undo
        // are timed, and the comparison below falls outside both.
        Transform(net, window, TransformAction::TakeStack);
        const Clock::time_point t2 = Clock::now();
        std::size_t moved = 0;
        for (std::size_t i = 0; i < points.size(); ++i)
            moved += points[i]->Position() == before[i] ? 0 : 1;
        // Counts cases, not points: a case adds one failure if any point has not returned exactly
        // to its starting integer position.
        failures += moved != 0 ? 1 : 0;
        std::printf(
            "%-24s transform %.3f s, undo %.3f s, %zu points not back; real positions held: %zu KiB\n",
            c.name, Seconds(t0, t1), Seconds(t1, t2), moved, net.Hash.RealPositionBytes() / 1024);
    }
    // The exit status is 1 when any of the three cases left a point away from its start.
    return failures == 0 ? 0 : 1;
}
