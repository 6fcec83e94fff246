// Elevations by triangulation on a generated network (by default 1,000,000 nodes, 1,500,000 links
// and about 3,000,000 shape points) whose elevations are known at 100,000 nodes spread at random:
// the whole computation of every other node and every shape point, timed stage by stage beside
// the time CGAL alone takes to insert the same vertices.
//
// The known elevations lie on a plane, so every filled value is checked against it (within one
// unit: the known values were rounded).
//
//   zan_elevbench [NODES [KNOWN]]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "NetworkGenerator.h"
#include "calc/NumberText.h"
#include "geometry/Delaunay.h"
#include "geometry/Elevations.h"

using namespace zan;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

double Plane(std::int32_t x, std::int32_t y) {
    return 5e8 + 0.1 * x - 0.07 * y;
}

} // namespace

int main(int argc, char** argv) {
    bench::TGeneratorOptions options;
    std::int64_t known = 100000;
    if (argc > 1) {
        options.nodes = std::atoll(argv[1]);
        options.links = options.nodes * 3 / 2;
    }
    if (argc > 2)
        known = std::atoll(argv[2]);
    options.shapePointsPerLink = 2.0;
    options.polygons = 0;
    TNetwork net;
    TWindowSettings window;
    const std::vector<TNode*> nodes = bench::BuildNetwork(bench::GenerateNetwork(options), net, window);
    std::int64_t shapePoints = 0;
    net.Hash.ForEachPoint([&](const TNetworkPoint& p) { shapePoints += p.IsShapePoint(); });
    // Known nodes drawn at random over the whole network (every tenth node would make columns).
    std::vector<TNode*> order = nodes;
    std::shuffle(order.begin(), order.end(), std::mt19937_64(7));
    known = std::min<std::int64_t>(known, static_cast<std::int64_t>(order.size()));
    for (std::int64_t i = 0; i < known; ++i) {
        TNode* n = order[static_cast<std::size_t>(i)];
        n->elev = RealToInt32(Plane(n->x_cent, n->y_cent));
    }
    std::printf("%zu nodes, %lld shape points, %lld known elevations\n", nodes.size(),
                static_cast<long long>(shapePoints), static_cast<long long>(known));

    // The stages on their own: gathering the vertices, and CGAL's insertion of them.
    const Clock::time_point gatherStart = Clock::now();
    const std::vector<TMeshVertex> vertices = ElevationVertices(net, false);
    const Clock::time_point built = Clock::now();
    TDelaunayMesh mesh;
    mesh.Build(vertices);
    const Clock::time_point inserted = Clock::now();
    std::printf("vertex set: %zu vertices in %.3f s\n", vertices.size(), Seconds(gatherStart, built));
    std::printf("CGAL Delaunay_triangulation_2 insertion of those vertices: %.3f s (%lld triangles)\n",
                Seconds(built, inserted), static_cast<long long>(mesh.TriangleCount()));

    // What one pass over every point costs by itself (the computation makes two).
    const Clock::time_point passStart = Clock::now();
    std::int64_t zeros = 0;
    net.Hash.ForEachPoint([&](const TNetworkPoint& p) { zeros += p.elev == 0; });
    std::printf("one pass over every point: %.3f s (%lld at 0)\n", Seconds(passStart, Clock::now()),
                static_cast<long long>(zeros));

    // The whole computation, as the dialog runs it: every other node and every shape point.
    std::vector<TElevationTriangle> triangles;
    const Clock::time_point start = Clock::now();
    const TElevationOutcome outcome = SetElevationsTriangulation(net, true, false, false, &triangles);
    const double total = Seconds(start, Clock::now());
    std::printf(
        "triangulation elevations: %.3f s for %lld points written, %lld omitted, %zu triangles drawn\n",
        total, static_cast<long long>(outcome.Written), static_cast<long long>(outcome.Omitted),
        triangles.size());
    std::printf("  whole computation / CGAL insertion alone = %.2f\n", total / Seconds(built, inserted));

    std::int64_t off = 0;
    net.Hash.ForEachPoint([&](const TNetworkPoint& p) {
        if (p.elev != 0 && std::fabs(p.elev - Plane(p.x_cent, p.y_cent)) > 1.0)
            ++off;
    });
    std::printf("values off the plane by more than one unit: %lld\n", static_cast<long long>(off));
    std::printf("%s\n", total <= 2.0 ? "within the 2 s goal" : "over the 2 s goal");
    return off == 0 ? 0 : 1;
}
