// Times the census line import of a synthetic county: a grid of streets (about 16,000 chains, each
// with two or three shape points) whose blocks are polygons with their internal points and
// chain-polygon records, written to a temporary folder as the four fixed-column files.
//   zan_censusbench [GRID]   (GRID nodes on a side, default 90: 2 x 90 x 89 = 16,020 chains)
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "calc/NumberText.h"
#include "interchange/CensusImport.h"
#include "model/Network.h"
#include "model/WindowSettings.h"

namespace {

namespace fs = std::filesystem;

// A record of fixed columns: blanks with fields put at their 1-based columns.
class TRecord {
public:
    TRecord(char type, std::size_t width) : text_(width, ' ') { text_[0] = type; }
    TRecord& Text(std::size_t first, const std::string& value) {
        text_.replace(first - 1, value.size(), value);
        return *this;
    }
    // A number aligned right, ending at column `last`.
    TRecord& Number(std::size_t last, long long value) {
        const std::string digits = std::to_string(value);
        return Text(last + 1 - digits.size(), digits);
    }
    // Degrees as signed millionths filling the columns.
    TRecord& Degrees(std::size_t first, std::size_t last, double degrees) {
        const long long v = std::llround(degrees * 1e6);
        const std::string digits = std::to_string(v < 0 ? -v : v);
        std::string field(1, v < 0 ? '-' : '+');
        field.append(last - first - digits.size(), '0');
        field += digits;
        return Text(first, field);
    }
    const std::string& Line() const { return text_; }

private:
    std::string text_;
};

struct TCounty {
    std::string chains, shapes, owners, chainPolygons;
    long long chainCount = 0, shapeCount = 0, polygonCount = 0;
};

TCounty MakeCounty(int n) {
    const double step = 1.0 / n;
    auto lonOf = [&](double i) { return -118.5 + i * step; };
    auto latOf = [&](double j) { return 34.0 + j * step; };
    auto block = [&](int i, int j) {
        return (i < 0 || j < 0 || i >= n - 1 || j >= n - 1) ? 0 : 1 + i + j * (n - 1);
    };
    TCounty c;
    int tlid = 1000;
    auto chain = [&](int i0, int j0, int i1, int j1, int left, int right) {
        ++tlid;
        ++c.chainCount;
        c.chains += TRecord('1', 228)
                        .Number(15, tlid)
                        .Text(20, "Street " + std::to_string(tlid % 500))
                        .Text(56, tlid % 7 == 0 ? "B11" : "A41")
                        .Degrees(191, 200, lonOf(i0))
                        .Degrees(201, 209, latOf(j0))
                        .Degrees(210, 219, lonOf(i1))
                        .Degrees(220, 228, latOf(j1))
                        .Line();
        c.chains += "\r\n";
        // Two or three shape points, slightly off the straight line.
        TRecord shape('2', 208);
        shape.Number(15, tlid).Number(18, 1);
        const int points = 2 + tlid % 2;
        for (int k = 0; k < 10; ++k) {
            double lon = 0, lat = 0;
            if (k < points) {
                const double t = (k + 1.0) / (points + 1);
                lon = lonOf(i0 + (i1 - i0) * t) + (j1 != j0 ? step * 0.05 : 0);
                lat = latOf(j0 + (j1 - j0) * t) + (i1 != i0 ? step * 0.05 : 0);
                ++c.shapeCount;
            }
            shape.Degrees(19 + 19 * static_cast<std::size_t>(k), 28 + 19 * static_cast<std::size_t>(k), lon)
                .Degrees(29 + 19 * static_cast<std::size_t>(k), 37 + 19 * static_cast<std::size_t>(k), lat);
        }
        c.shapes += shape.Line() + "\r\n";
        TRecord link('I', 52);
        link.Number(15, tlid).Text(22, "06037").Text(37, "06037");
        if (left != 0)
            link.Number(36, left);
        if (right != 0)
            link.Number(51, right);
        c.chainPolygons += link.Line() + "\r\n";
    };
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            // Eastward: the block to the north on the left, the one to the south on the right.
            if (i + 1 < n)
                chain(i, j, i + 1, j, block(i, j), block(i, j - 1));
            // Northward: the block to the west on the left, the one to the east on the right.
            if (j + 1 < n)
                chain(i, j, i, j + 1, block(i - 1, j), block(i, j));
        }
    }
    for (int j = 0; j + 1 < n; ++j) {
        for (int i = 0; i + 1 < n; ++i) {
            ++c.polygonCount;
            c.owners += TRecord('P', 44)
                            .Text(11, "06037")
                            .Number(25, block(i, j))
                            .Degrees(26, 35, lonOf(i + 0.5))
                            .Degrees(36, 44, latOf(j + 0.5))
                            .Line();
            c.owners += "\r\n";
        }
    }
    return c;
}

void WriteFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

} // namespace

int main(int argc, char** argv) {
    std::int32_t n = 90;
    if (argc > 1 && (!zan::ParseInt32(argv[1], n) || n < 2 || n > 1000)) {
        std::fprintf(stderr, "usage: zan_censusbench [GRID 2..1000]\n");
        return 2;
    }
    const fs::path folder = fs::temp_directory_path() / ("zan-censusbench-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const TCounty county = MakeCounty(n);
    WriteFile(folder / "TGR06037.RT1", county.chains);
    WriteFile(folder / "TGR06037.RT2", county.shapes);
    WriteFile(folder / "TGR06037.RTP", county.owners);
    WriteFile(folder / "TGR06037.RTI", county.chainPolygons);
    std::printf("county: %lld chains, %lld shape points, %lld polygons (%.1f MB of files)\n",
                county.chainCount, county.shapeCount, county.polygonCount,
                static_cast<double>(county.chains.size() + county.shapes.size() + county.owners.size() +
                                    county.chainPolygons.size()) /
                    1e6);

    for (std::int32_t method : {0, 2, 3}) {
        for (int round = 0; round < 3; ++round) {
            zan::TNetwork net;
            zan::TWindowSettings window;
            window.Geo.ProjectionMethod = method;
            const auto start = std::chrono::steady_clock::now();
            const zan::TCensusImportResult r =
                zan::ImportCensusLines(net, window, (folder / "TGR06037.RT1").string());
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            std::printf("method %d round %d: %.3f s  %s\n", method, round, seconds,
                        zan::CensusImportSummary(r).c_str());
        }
    }
    fs::remove_all(folder);
    return 0;
}
