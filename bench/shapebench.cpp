// Exporting every link of a generated network (by default 1,000,000 nodes and 1,500,000 links, one
// shape point a link, five attributes a link) as a PolyLineZ shapefile, alone and with its .dbf
// attribute table, timed; and, when GDAL's ogr2ogr is installed, the time it takes to copy those
// files, a real writer producing the same kind of files. Then the extract of every link's five
// attributes in comma form.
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
#include "interchange/Extract.h"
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
    options.linkAttributes = 5;
    options.named = 1.0;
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

    auto copyWithGdal = [&](const std::string& from, const std::string& to, double ourTime) {
        const std::string command =
            "ogr2ogr -f \"ESRI Shapefile\" '" + to + "' '" + from + "' > /dev/null 2>&1";
        const Clock::time_point before = Clock::now();
        const int status = std::system(command.c_str());
        const double gdal = std::chrono::duration<double>(Clock::now() - before).count();
        if (status == 0)
            std::printf("  ogr2ogr copies it in %.3f s; export / ogr2ogr = %.2f\n", gdal, ourTime / gdal);
        else
            std::printf("  ogr2ogr is not installed (scripts/setup.sh gdal-bin): no comparison\n");
    };
    copyWithGdal(shp, (dir / "copy.shp").string(), ours);

    // The same links with their attribute table: name, five attributes, two note lines.
    const std::string stem = (dir / "table").string();
    const Clock::time_point setStart = Clock::now();
    const TShapeWriteResult set = WriteShapeSet(net, window, TShapeKind::links, 1, stem, false, true);
    const double setTime = std::chrono::duration<double>(Clock::now() - setStart).count();
    if (!set.ok) {
        std::fprintf(stderr, "%s\n", ShapeFailureText(set).c_str());
        return 1;
    }
    std::printf("%lld links written as PolyLineZ with their .dbf in %.3f s (.dbf %.1f MiB)\n",
                static_cast<long long>(set.records), setTime,
                static_cast<double>(std::filesystem::file_size(stem + ".dbf")) / (1 << 20));
    copyWithGdal(stem + ".shp", (dir / "tablecopy.shp").string(), setTime);

    TExtractRequest request;
    request.reports[1][1] = "12345";
    request.format = TExtractFormat::commas;
    request.path = (dir / "links.csv").string();
    const Clock::time_point extractStart = Clock::now();
    const TExtractResult extracted = RunExtract(net, window, request);
    const double extractTime = std::chrono::duration<double>(Clock::now() - extractStart).count();
    if (!extracted.ok) {
        std::fprintf(stderr, "%s\n", kExtractFailure);
        return 1;
    }
    std::printf("%lld links extracted with five attributes in comma form in %.3f s (%.1f MiB)\n",
                static_cast<long long>(extracted.records), extractTime,
                static_cast<double>(std::filesystem::file_size(request.path)) / (1 << 20));
    std::filesystem::remove_all(dir);
    return 0;
}
