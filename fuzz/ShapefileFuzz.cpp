// Fuzz target for the shapefile import: any ".shp" must import with each projection method into a
// small network without a crash, a hang or a sanitizer report, and leave the network consistent:
// every point in the cell of its position, every link's ends and shape points among the table's
// points, marked modified exactly when something was imported.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unordered_set>

#include "interchange/ShapefileImport.h"
#include "model/Network.h"
#include "model/WindowSettings.h"

namespace {

void Check(bool condition) {
    if (!condition)
        std::abort();
}

// A few nodes and a link with a shape point, with longitudes and latitudes about (-75, 40), so that
// the import also searches the table for existing points.
void SmallNetwork(zan::TNetwork& net) {
    zan::THashEntry* cell = nullptr;
    zan::TNode* a = net.Hash.InsertNode(0, 0, 0, true, cell);
    zan::TNode* b = net.Hash.InsertNode(1000, -1000, 0, true, cell);
    a->long_ = -750000000;
    a->lat = 400000000;
    b->long_ = -740000000;
    b->lat = 410000000;
    zan::TLink* l1 = nullptr;
    zan::TLink* l2 = nullptr;
    zan::TLinkValues* link = net.Hash.InsertLink(*a, *b, l1, l2, 0, true);
    zan::TShapePoint* sp = net.Hash.InsertShapePoint(500, -500, *link, 0);
    sp->long_ = -745000000;
    sp->lat = 405000000;
    net.Hash.fixlonglat();
}

void CheckConsistent(const zan::TNetwork& net) {
    std::unordered_set<const zan::TNetworkPoint*> points;
    for (const zan::THashEntry* cell : net.Hash) {
        for (const zan::TNetworkPoint* p : cell->NodeList) {
            Check(net.Hash.Address(p->x_cent, p->y_cent) == cell);
            points.insert(p);
        }
    }
    Check(points.size() == net.Hash.LiveNodes() + net.Hash.LiveShapePoints());
    net.Hash.ForEachLink([&](const zan::TLinkValues& l) {
        Check(points.count(l.AEnd) == 1 && points.count(l.BEnd) == 1);
        for (const zan::TShapePoint* sp : l.ShapePoints)
            Check(points.count(sp) == 1 && sp->MyLink == &l);
    });
    net.Hash.ForEachNode([&](const zan::TNode& n) {
        for (const zan::TNetworkPoint* v : n.MyPolygonList)
            Check(points.count(v) == 1);
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One file per process, removed when the process ends.
    static const struct TempFile {
        std::string path = (std::filesystem::temp_directory_path() /
                            ("zan-shapefuzz-" + std::to_string(::getpid()) + ".shp"))
                               .string();
        ~TempFile() {
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
        }
    } file;
    const std::string& path = file.path;
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    for (std::int32_t method = 0; method <= 3; ++method) {
        zan::TNetwork net;
        zan::TWindowSettings window;
        SmallNetwork(net);
        window.Geo.ProjectionMethod = method;
        window.Geo.ShapeXTranslate = 75;
        window.Geo.ShapeYTranslate = -40;
        window.Geo.ShapeYScale = -10000;
        window.ShapeImport.ShapeXScale = 10000;
        const zan::TShapeImportResult r = zan::ImportShapefile(net, window, path);
        Check(r.changed == (r.nodesMade + r.linksMade + r.shapePoints > 0));
        Check(net.Modified == r.changed);
        Check(!r.settingsRejected);
        CheckConsistent(net);
        (void)zan::ShapeImportSummary(r);
    }
    zan::TWindowSettings window;
    (void)zan::SuggestShapeSettings(path, window);
    return 0;
}
