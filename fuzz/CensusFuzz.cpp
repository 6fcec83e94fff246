// Fuzz target for the census line import: a set of four fixed-column files, as any county's set or a
// damaged one may hold them, must import or fail without a crash, a hang or a sanitizer report, and
// leave the network consistent: every point in the cell of its position and every polygon vertex
// listing its owner.
//
// An input is the four files' bytes (chains, shape points, polygon internal points, chain-polygon
// links) separated by the byte '@'; missing parts leave their files out. Each input is imported with
// the Equidistant projection and the two map projections into a small network holding a link and a
// polygon already.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "interchange/CensusImport.h"
#include "model/Network.h"
#include "model/WindowSettings.h"

namespace {

namespace fs = std::filesystem;

void Check(bool condition) {
    if (!condition)
        __builtin_trap();
}

void CheckConsistent(zan::TNetwork& net) {
    for (zan::THashEntry* cell : net.Hash) {
        for (zan::TNetworkPoint* p : cell->NodeList) {
            Check(net.Hash.Address(p->x_cent, p->y_cent) == cell);
            Check(p->long_ >= cell->longmin && p->long_ <= cell->longmax);
            for (zan::TNode* owner : p->YourPolygonList)
                Check(owner->MyPolygonList.IndexOf(p) >= 0);
            if (const zan::TNode* n = p->AsNode()) {
                for (zan::TNetworkPoint* v : n->MyPolygonList)
                    Check(v != nullptr && v->YourPolygonList.IndexOf(const_cast<zan::TNode*>(n)) >= 0);
            }
        }
    }
}

// A few elements the import meets: two nodes near the county's middle, a link and a polygon.
void Populate(zan::TNetwork& net) {
    zan::THashEntry* cell = nullptr;
    zan::TNode* a = net.Hash.InsertNode(0, 0, 0, true, cell);
    zan::TNode* b = net.Hash.InsertNode(500, 300, 0, true, cell);
    zan::TNode* owner = net.Hash.InsertNode(200, 100, 0, true, cell);
    a->long_ = -1180000000;
    a->lat = 340000000;
    a->Layer = 1;
    owner->Layer = 10;
    owner->PolyId = 1;
    owner->CENID = "06037";
    zan::TLink* l1 = nullptr;
    zan::TLink* l2 = nullptr;
    zan::TLinkValues* link = net.Hash.InsertLink(*a, *b, l1, l2, 0, true);
    link->serial = 1;
    for (zan::TNetworkPoint* v : {static_cast<zan::TNetworkPoint*>(a), static_cast<zan::TNetworkPoint*>(b)}) {
        owner->MyPolygonList.Add(v);
        v->YourPolygonList.Add(owner);
    }
    net.Hash.fixlonglat();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fs::path folder =
        fs::temp_directory_path() / ("zan-fuzz-census-" + std::to_string(getpid()));
    static const bool made = fs::create_directories(folder) || fs::is_directory(folder);
    if (!made)
        return 0;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const char* names[4] = {"X.RT1", "X.RT2", "X.RTP", "X.RTI"};
    std::size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        const fs::path path = folder / names[i];
        if (start > input.size()) {
            fs::remove(path);
            continue;
        }
        std::size_t end = input.find('@', start);
        if (end == std::string_view::npos)
            end = input.size();
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(input.data() + start, static_cast<std::streamsize>(end - start));
        start = end + 1;
    }
    const std::string chosen = (folder / "X.RTI").string();

    for (std::int32_t method : {0, 2, 3}) {
        zan::TNetwork net;
        zan::TWindowSettings window;
        Populate(net);
        window.Geo.ProjectionMethod = method;
        window.Geo.ShapeYScale = size > 0 && (data[0] & 1) ? 250000 : -10000;
        window.Geo.ShapeXTranslate = size > 1 && (data[1] & 1) ? 118 : 0;
        window.Geo.ShapeYTranslate = 0;
        if (size > 2 && (data[2] & 1))
            window.selectedlayers[1] = 0;
        const zan::TCensusImportResult r = zan::ImportCensusLines(net, window, chosen);
        Check(!r.changed || net.Modified);
        Check(r.polygons <= r.owners + 1);
        (void)zan::CensusImportSummary(r);
        CheckConsistent(net);
    }
    return 0;
}
