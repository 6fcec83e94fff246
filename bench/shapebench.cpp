// Exporting every link of a generated network (by default 1,000,000 nodes and 1,500,000 links, one
// shape point a link) as a PolyLineZ shapefile, timed; and, when GDAL's ogr2ogr is installed, the
// time it takes to copy that shapefile, a real writer producing the same kind of files.
//
//   zan_shapebench [NODES [LINKS]]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <filesystem>
#include <string>
#include <vector>

#include "NetworkGenerator.h"
#include "interchange/ShapefileExport.h"

using namespace zan;
using Clock = std::chrono::steady_clock;

int main(int argc, char** argv) {
    bench::TGeneratorOptions options;
    if (argc > 1)
        options.nodes = std::atoll(argv[1]);
    if (argc > 2)
        options.links = std::atoll(argv[2]);
    options.polygons = 0;
    TNetwork net;
    TWindowSettings window;
    bench::BuildNetwork(bench::GenerateNetwork(options), net, window);
    // Longitudes and latitudes from the plane: a degree is 10,000 plane units around (-75, 40).
    net.Hash.ForEachPoint([](TNetworkPoint& p) {
        p.long_ = -750000000 + p.x_cent * 1000;
        p.lat = 400000000 - p.y_cent * 1000;
        p.elev = 10000;
    });
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("zan-shapebench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string shp = (dir / "links.shp").string();

    const Clock::time_point start = Clock::now();
    const TShapeWriteResult result = WriteShapefile(net, window, TShapeKind::links, {}, shp, true);
    const double ours = std::chrono::duration<double>(Clock::now() - start).count();
    if (!result.ok) {
        std::fprintf(stderr, "%s\n", ShapeFailureText(result).c_str());
        return 1;
    }
    std::printf("%lld links written as PolyLineZ in %.3f s (%.1f MiB)\n",
                static_cast<long long>(result.records), ours,
                static_cast<double>(std::filesystem::file_size(shp)) / (1 << 20));

    const std::string copy = (dir / "copy.shp").string();
    const std::string command = "ogr2ogr -f \"ESRI Shapefile\" '" + copy + "' '" + shp + "' > /dev/null 2>&1";
    const Clock::time_point before = Clock::now();
    const int status = std::system(command.c_str());
    const double gdal = std::chrono::duration<double>(Clock::now() - before).count();
    if (status == 0)
        std::printf("ogr2ogr copies it in %.3f s; export / ogr2ogr = %.2f\n", gdal, ours / gdal);
    else
        std::printf("ogr2ogr is not installed (scripts/setup.sh gdal-bin): no comparison\n");
    std::filesystem::remove_all(dir);
    return 0;
}
