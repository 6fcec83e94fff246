// Overlay area: the area of the region covered, on every layer currently shown, by at least one
// polygon of that layer, by the same lattice count as polygon coverage (inside points 1, boundary
// points ½, 1 taken from a positive total). The scan goes column by column over spans, so its cost
// grows with the columns of the polygons' rectangle and the edges crossing each column.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace zan {

class TNetwork;
struct TWindowSettings;

struct TOverlayResult {
    bool stopped = false;
    std::int64_t polygons = 0; // polygons gathered
    double count = 0;          // lattice count, 1 already taken off
};

// Asked at the first column and at every column whose x is a multiple of 10, with that x; false
// stops the scan (the result is then marked stopped and its count is meaningless).
using TOverlayPoll = std::function<bool(std::int32_t x)>;

// Gathers the polygons of the window's drawn nodes of types 1..10 that pass the range filter and the
// layer test and own more than 2 vertices, and counts the lattice points covered on every shown layer.
TOverlayResult RunOverlayArea(TNetwork& net, const TWindowSettings& window, const TOverlayPoll& poll = {});

// Reads the "Pixels per Linear Unit:" entry: a positive number is the scale; anything else gives 1
// and `replaced` true (the entry then shows "1.0").
double OverlayScale(std::string_view entry, bool& replaced);

// "Area = " + the area (count / scale², general format) + " Square Units".
std::string OverlayAreaText(double count, double scale);

// "Scanning, x = " + x.
std::string OverlayScanningText(std::int32_t x);

} // namespace zan
