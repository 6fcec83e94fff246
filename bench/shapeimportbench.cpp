// Importing a large polyline shapefile: the links of a generated network (by default 1,000,000 nodes
// and 1,500,000 links, one shape point a link) are exported as a PolyLineZ shapefile with longitudes
// and latitudes, then imported into a new network with the Equidistant and the Transverse Mercator
// methods, timed; and, when GDAL's ogr2ogr is installed, the time it takes to copy the same file, a
// real reader and writer of the format.
//
//   zan_shapeimportbench [NODES [LINKS]]
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "NetworkGenerator.h"
#include "interchange/ShapefileExport.h"
#include "interchange/ShapefileImport.h"

using namespace zan;
using Clock = std::chrono::steady_clock;

int main(int argc, char** argv) {
    bench::TGeneratorOptions options;
    if (argc > 1)
        options.nodes = std::atoll(argv[1]);
    if (argc > 2)
        options.links = std::atoll(argv[2]);
    options.polygons = 0;
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("zan-shapeimportbench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string shp = (dir / "links.shp").string();
    std::int64_t exported = 0;
    {
        TNetwork net;
        TWindowSettings window;
        bench::BuildNetwork(bench::GenerateNetwork(options), net, window);
        // Longitudes and latitudes from the plane: a degree is 10,000 plane units around (-75, 40).
        net.Hash.ForEachPoint([](TNetworkPoint& p) {
            p.long_ = -750000000 + p.x_cent * 1000;
            p.lat = 400000000 - p.y_cent * 1000;
            p.elev = 10000;
        });
        const TShapeWriteResult written = WriteShapefile(net, window, TShapeKind::links, {}, shp, false);
        if (!written.ok) {
            std::fprintf(stderr, "%s\n", ShapeFailureText(written).c_str());
            return 1;
        }
        exported = written.records;
    }
    std::printf("%lld links exported as PolyLineZ (%.1f MiB)\n", static_cast<long long>(exported),
                static_cast<double>(std::filesystem::file_size(shp)) / (1 << 20));

    // Read the file once so that every timing finds it in the page cache.
    {
        TShapeHeader header;
        std::FILE* f = std::fopen(shp.c_str(), "rb");
        if (f != nullptr) {
            std::vector<char> block(1 << 16);
            while (std::fread(block.data(), 1, block.size(), f) > 0) {
            }
            std::fclose(f);
        }
        ReadShapeHeader(shp, header);
    }

    const std::string copy = (dir / "copy.shp").string();
    const std::string command = "ogr2ogr -f \"ESRI Shapefile\" '" + copy + "' '" + shp + "' > /dev/null 2>&1";
    const Clock::time_point gdalStart = Clock::now();
    const int status = std::system(command.c_str());
    const double gdal = std::chrono::duration<double>(Clock::now() - gdalStart).count();
    if (status == 0)
        std::printf("ogr2ogr copies it in %.3f s\n", gdal);
    else
        std::printf("ogr2ogr is not installed (scripts/setup.sh gdal-bin): no comparison\n");

    const char* names[] = {"Linear", "Equidistant", "Transverse Mercator", "Lambert Conformal"};
    for (const std::int32_t method : {1, 2}) {
        TNetwork net;
        TWindowSettings window;
        window.Geo.ProjectionMethod = method;
        window.Geo.ShapeXTranslate = 75;
        window.Geo.ShapeYTranslate = -40;
        window.Geo.ShapeYScale = -10000;
        const Clock::time_point start = Clock::now();
        const std::clock_t cpuStart = std::clock();
        const TShapeImportResult r = ImportShapefile(net, window, shp);
        const double ours = std::chrono::duration<double>(Clock::now() - start).count();
        const double cpu = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
        if (!r.ok) {
            std::fprintf(stderr, "%s\n", ShapeImportSummary(r).c_str());
            return 1;
        }
        std::printf("%s: %s in %.3f s (processor time %.3f s)", names[method], ShapeImportSummary(r).c_str(),
                    ours, cpu);
        if (status == 0)
            std::printf("; import / ogr2ogr = %.2f", ours / gdal);
        std::printf("\n");
    }
    std::filesystem::remove_all(dir);
    return 0;
}
