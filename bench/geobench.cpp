// Longitudes and latitudes of every point of a generated network (by default 1,000,000 nodes and
// 1,500,000 links with two shape points each: 4,000,000 points), computed from the plane by
// Transverse Mercator, Lambert Conformal and Linear/Cosine, timed; then the plane positions computed
// back from them. The pivot is the node nearest the middle, at 77.5 W 41 N, with 150,000 plane units
// a degree of latitude, so that the plane's +-512000 span a state of about 7 by 7 degrees.
//
// Also measured: how far the four-round iterative inverse of the formulas lands from the stored
// values (PROJ's exact inverse), over every point.
//
//   zan_geobench [NODES [SHAPE POINTS PER LINK]]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "NetworkGenerator.h"
#include "geometry/Geographic.h"

using namespace zan;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Processor time of all threads of the program: on a machine shared with other work the wall time
// varies, this much less.
double CpuSeconds() {
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

void Clear(TNetwork& net) {
    net.Hash.ForEachPoint([](TNetworkPoint& p) {
        p.long_ = 0;
        p.lat = 0;
    });
}

} // namespace

int main(int argc, char** argv) {
    bench::TGeneratorOptions options;
    options.shapePointsPerLink = 2.0;
    options.polygons = 0;
    if (argc > 1) {
        options.nodes = std::atoll(argv[1]);
        options.links = options.nodes * 3 / 2;
    }
    if (argc > 2)
        options.shapePointsPerLink = std::atof(argv[2]);
    TNetwork net;
    TWindowSettings window;
    const std::vector<TNode*> nodes = bench::BuildNetwork(bench::GenerateNetwork(options), net, window);
    if (nodes.empty())
        return 1;
    TNode* pivot = *std::min_element(nodes.begin(), nodes.end(), [](const TNode* a, const TNode* b) {
        return std::hypot(a->x_cent, a->y_cent) < std::hypot(b->x_cent, b->y_cent);
    });
    pivot->alabel = "PIVOT";
    window.Geo.PivotNodeName = "PIVOT";
    window.Geo.ShapeYScale = -150000;
    const std::int64_t points = net.Hash.PointCount();
    std::printf("%lld points (%zu nodes), pivot at (%d, %d)\n", static_cast<long long>(points), nodes.size(),
                pivot->x_cent, pivot->y_cent);

    // The floor under every whole-network run: one walk over every point reading its position.
    {
        const Clock::time_point start = Clock::now();
        double sum = 0;
        net.Hash.ForEachPoint([&](TNetworkPoint& p) {
            const TRealPoint at = net.Hash.RealPosition(p);
            sum += at.x + at.y + p.long_;
        });
        std::printf("walking every point and its position: %.3f s (%g)\n", Seconds(start), sum);
    }

    const char* names[] = {"", "Linear/Cosine", "Transverse Mercator", "Lambert Conformal"};
    for (std::int32_t method : {2, 3, 1}) {
        Clear(net);
        pivot->long_ = -775000000;
        pivot->lat = 410000000;
        window.Geo.ProjectionMethod = method;
        const Clock::time_point start = Clock::now();
        const double cpu = CpuSeconds();
        const TGeoOutcome outcome = ComputeLongLatFromXY(net, window);
        const double took = Seconds(start);
        std::printf(
            "%-20s long/lat of every point: %.3f s (processor time of both threads %.3f s; %lld computed, "
            "%lld failed)\n",
            names[method], took, CpuSeconds() - cpu, static_cast<long long>(outcome.Changed),
            static_cast<long long>(outcome.Failed));
    }

    // Of that, the recomputation of every bucket's longitude and latitude ranges.
    const Clock::time_point ranges = Clock::now();
    net.Hash.fixlonglat();
    std::printf("  (of which the buckets' ranges alone: %.3f s)\n", Seconds(ranges));

    // The formulas' iteration against the values PROJ gave, for Transverse Mercator and Lambert.
    for (std::int32_t method : {2, 3}) {
        Clear(net);
        pivot->long_ = -775000000;
        pivot->lat = 410000000;
        window.Geo.ProjectionMethod = method;
        ComputeLongLatFromXY(net, window);
        const TSeriesProjection series(method, -77.5, 41.0, window.Geo.ShapeYScale);
        const TRealPoint at0 = net.Hash.RealPosition(*pivot);
        double worst = 0;
        std::int64_t unequal = 0, failed = 0;
        const Clock::time_point start = Clock::now();
        net.Hash.ForEachPoint([&](TNetworkPoint& p) {
            const TRealPoint at = net.Hash.RealPosition(p);
            double lon = 0, lat = 0;
            std::int32_t long_ = 0, latU = 0;
            if (!series.IterativeInverse({at.x - at0.x, at.y - at0.y}, lon, lat) ||
                !StoreLongLatDegrees(lon, lat, long_, latU)) {
                ++failed;
                return;
            }
            worst = std::max({worst, std::fabs(lon - p.long_ / 1e7), std::fabs(lat - p.lat / 1e7)});
            unequal += long_ != p.long_ || latU != p.lat;
        });
        std::printf(
            "%-20s four-round iteration: %.3f s on one thread; largest difference from PROJ %.2e degree, "
            "%lld stored values differ, %lld failed\n",
            names[method], Seconds(start), worst, static_cast<long long>(unequal),
            static_cast<long long>(failed));
    }

    // Back to the plane.
    window.Geo.ProjectionMethod = 2;
    Clear(net);
    pivot->long_ = -775000000;
    pivot->lat = 410000000;
    ComputeLongLatFromXY(net, window);
    const Clock::time_point start = Clock::now();
    const TGeoOutcome direct = ComputeXYFromLongLat(net, window);
    const double took = Seconds(start);
    std::printf("Transverse Mercator  x, y of every point (table rebuilt): %.3f s (%lld moved)\n", took,
                static_cast<long long>(direct.Changed));
    return 0;
}
