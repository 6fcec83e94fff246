// Polygon coverage and overlay area on a generated network (by default 1,000,000 nodes, 1,500,000
// links with one shape point each on average, 2,000 zones): the coverage of every zone by the
// sausage buffers of every link, and the overlay of the zones on two layers. The plane is shrunk by
// each factor given, so that the same network lies on a coarser lattice: the cost against the
// number of lattice rows per zone.
//
//   zan_coveragebench [NODES [LINKS [ZONES [FACTOR...]]]]
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "NetworkGenerator.h"
#include "analysis/OverlayArea.h"
#include "analysis/PolygonCoverage.h"

using namespace zan;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

} // namespace

int main(int argc, char** argv) {
    bench::TGeneratorOptions options;
    options.named = 1.0;
    options.polygons = 2000;
    if (argc > 1)
        options.nodes = std::atoll(argv[1]);
    if (argc > 2)
        options.links = std::atoll(argv[2]);
    if (argc > 3)
        options.polygons = std::atoll(argv[3]);
    std::vector<double> factors;
    for (int i = 4; i < argc; ++i)
        factors.push_back(std::atof(argv[i]));
    if (factors.empty())
        factors = {0.25, 0.5, 1.0};

    const bench::TGeneratedNetwork original = bench::GenerateNetwork(options);
    std::printf("%lld nodes, %zu links, %zu zones\n", static_cast<long long>(options.nodes),
                original.links.size(), original.polygons.size());
    for (double f : factors) {
        bench::TGeneratedNetwork g = original;
        for (auto& n : g.nodes) {
            n.x = static_cast<std::int32_t>(n.x * f);
            n.y = static_cast<std::int32_t>(n.y * f);
        }
        for (auto& l : g.links) {
            for (TPoint& p : l.shape) {
                p.x = static_cast<std::int32_t>(p.x * f);
                p.y = static_cast<std::int32_t>(p.y * f);
            }
        }
        TNetwork net;
        TWindowSettings window;
        const std::vector<TNode*> nodes = bench::BuildNetwork(g, net, window);

        // Zones give their covered area; the buffer is a quarter of the grid spacing.
        TCoverageRequest request;
        request.settings.BufferType = static_cast<std::int32_t>(TBufferKind::linkSausage);
        const double spacing = 900000.0 / std::ceil(std::sqrt(static_cast<double>(options.nodes)));
        request.settings.PolygonBuffer = std::max(1, static_cast<int>(spacing * f / 4));
        request.settings.PolygonCoverageList[1] = net.NodeDef.TypeOf(1).atcount + 3; // area
        std::int64_t serial = 0;
        net.Hash.ForEachLink([&](TLinkValues& link) {
            (void)link;
            request.names.push_back("L" + std::to_string(++serial));
        });
        std::int64_t zonesSeen = 0;
        Clock::time_point gathered{};
        const Clock::time_point start = Clock::now();
        const std::clock_t cpu0 = std::clock();
        const TCoverageResult r =
            RunPolygonCoverage(net, window, request, {}, [&](std::int64_t done, std::int64_t zones) {
                if (done == 1)
                    gathered = Clock::now();
                zonesSeen = zones;
                return true;
            });
        const Clock::time_point end = Clock::now();
        const double cpu = static_cast<double>(std::clock() - cpu0) / CLOCKS_PER_SEC;
        double rows = 0;
        std::int64_t owners = 0;
        for (const auto& p : g.polygons) {
            const TNode* owner = nodes[static_cast<std::size_t>(p.owner)];
            if (owner != nullptr && owner->MyPolygonList.Count() >= 3) {
                rows += static_cast<double>(owner->PolygonRectangle.Height() + 1);
                ++owners;
            }
        }
        std::printf(
            "factor %.3g: coverage of %lld zones (%.0f lattice rows each) by %zu links, radius %d: "
            "%.2f s (processor time %.2f s; names found in %.2f s), %lld points counted, total %.6g\n",
            f, static_cast<long long>(zonesSeen), owners ? rows / static_cast<double>(owners) : 0.0,
            request.names.size(), request.settings.PolygonBuffer, Seconds(start, end), cpu,
            Seconds(start, gathered), static_cast<long long>(r.points), r.total);

        // Overlay: the zones alternate between layers 1 and 2; only those two layers are shown.
        std::int64_t k = 0;
        for (const auto& p : g.polygons) {
            if (TNode* owner = nodes[static_cast<std::size_t>(p.owner)])
                owner->Layer = static_cast<std::uint8_t>(1 + (k++ % 2));
        }
        window.selectedlayers.fill(0);
        window.selectedlayers[1] = window.selectedlayers[2] = 1;
        const Clock::time_point o0 = Clock::now();
        const std::clock_t ocpu = std::clock();
        const TOverlayResult o = RunOverlayArea(net, window);
        const Clock::time_point o1 = Clock::now();
        std::printf(
            "factor %.3g: overlay of %lld polygons on 2 layers: %.2f s (processor time %.2f s), area %.6g\n",
            f, static_cast<long long>(o.polygons), Seconds(o0, o1),
            static_cast<double>(std::clock() - ocpu) / CLOCKS_PER_SEC, o.count);
    }
    return 0;
}
