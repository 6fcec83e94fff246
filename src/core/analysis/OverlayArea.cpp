/*
 * Counts the lattice points covered, on every shown layer, by at least one polygon of that layer,
 * and turns the count into area text. RunOverlayArea gathers the qualifying polygons with x and y
 * swapped, so that each column of the scan becomes a row for TPolygonRows. It then walks the
 * columns left to right, keeping an active list of polygons whose swapped clip spans the column,
 * and sweeps their runs as entry and exit events. OverlayScale reads the scale that
 * OverlayAreaText divides by, squared.
 */
#include "analysis/OverlayArea.h"

#include <algorithm>
#include <array>
#include <vector>

#include "analysis/LatticeScan.h"
#include "calc/NumberText.h"
#include "model/Network.h"
#include "schema/RangeFilter.h"

namespace zan {

using lattice::TPolygonRows;
using lattice::TRun;

namespace {

// A gathered polygon, transposed (x and y swapped) so that the scan's columns are the rows of the
// lattice scanner.
struct TGatheredPolygon {
    TGatheredPolygon(std::vector<TPoint> points, const TRect& clip, int layer)
        : rows(points, clip), layer(layer) {}
    TPolygonRows rows;
    int layer;
};

TRect Transposed(const TRect& r) {
    return {r.top, r.left, r.bottom, r.right};
}

} // namespace

TOverlayResult RunOverlayArea(TNetwork& net, const TWindowSettings& window, const TOverlayPoll& poll) {
    TOverlayResult result;
    // Per-layer bounding rectangles in unswapped coordinates, indexed 1..kLayers; slot 0 is not
    // read.
    std::array<TRect, kLayers + 1> layerRects{};
    std::vector<TGatheredPolygon> polygons;
    TRangeFilter filter(net, window);
    net.Hash.ForEachNode([&](TNode& n) {
        if (!n.IsDrawnN || n.NType < 1 || n.NType > kLastEntityType || n.MyPolygonList.Count() <= 2)
            return;
        if (n.Layer < 1 || n.Layer > kLayers || !filter.PassesNode(n) || !n.ValidLayer(window))
            return;
        // The layer rectangle grows in unswapped coordinates, because the scan rectangle built
        // from these rectangles is read as columns x and rows y.
        layerRects[n.Layer].Include(n.PolygonRectangle);
        std::vector<TPoint> points = n.MyPolygonList.GetPolygonPoints();
        for (TPoint& p : points)
            std::swap(p.x, p.y);
        polygons.emplace_back(std::move(points), Transposed(n.PolygonRectangle), n.Layer);
    });
    result.polygons = static_cast<std::int64_t>(polygons.size());
    TRect scan = TRect::Empty();
    for (int layer = 1; layer <= kLayers; ++layer)
        scan.Include(layerRects[static_cast<std::size_t>(layer)]);
    if (scan.IsEmpty())
        return result;

    std::array<bool, kLayers + 1> shown{};
    int shownCount = 0;
    for (int layer = 1; layer <= kLayers; ++layer) {
        shown[static_cast<std::size_t>(layer)] = window.LayerShown(layer);
        shownCount += shown[static_cast<std::size_t>(layer)] ? 1 : 0;
    }
    // Polygons enter the scan at their first column and leave after their last.
    std::vector<std::uint32_t> order(polygons.size());
    for (std::uint32_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return polygons[a].rows.Clip().top < polygons[b].rows.Clip().top;
    });

    struct TEvent {
        std::int64_t y;
        std::int32_t layer, in, boundary;
    };
    std::vector<TEvent> events;
    std::vector<TRun> runs;
    std::vector<std::uint32_t> active;
    std::size_t next = 0;
    std::int64_t twice = 0;
    const std::int64_t height = std::int64_t{scan.bottom} - scan.top + 1;
    for (std::int64_t x = scan.left; x <= scan.right; ++x) {
        // Polls at the first column and then at multiples of 10, so a scan from -7 asks at -7, 0,
        // 10, 20 and so on; false returns with stopped set and count left at its default.
        if ((x == scan.left || x % 10 == 0) && poll && !poll(static_cast<std::int32_t>(x))) {
            result.stopped = true;
            return result;
        }
        if (shownCount == 0) {
            twice += 2 * height; // no layer places a condition
            continue;
        }
        while (next < order.size() && polygons[order[next]].rows.Clip().top <= x)
            active.push_back(order[next++]);
        events.clear();
        std::size_t keep = 0;
        for (std::uint32_t i : active) {
            TGatheredPolygon& p = polygons[i];
            // Polygons past their last column are dropped by compacting active in place; polygons
            // on hidden layers stay active but add no runs.
            if (p.rows.Clip().bottom < x)
                continue;
            active[keep++] = i;
            if (!shown[static_cast<std::size_t>(p.layer)])
                continue;
            p.rows.Row(x, runs);
            for (const TRun& run : runs) {
                // An inside run adds 1 to its layer's in count over x0..x1 and a boundary run adds
                // 1 to its boundary count; the negative event sits at x1 + 1, so the run's last
                // point still counts.
                const std::int32_t in = run.boundary ? 0 : 1;
                events.push_back({run.x0, p.layer, in, 1 - in});
                events.push_back({run.x1 + 1, p.layer, -in, in - 1});
            }
        }
        active.resize(keep);
        if (events.empty())
            continue;
        std::sort(events.begin(), events.end(), [](const TEvent& a, const TEvent& b) { return a.y < b.y; });
        std::array<std::int32_t, kLayers + 1> in{}, boundary{};
        for (std::size_t i = 0; i < events.size();) {
            const std::int64_t y = events[i].y;
            for (; i < events.size() && events[i].y == y; ++i) {
                in[static_cast<std::size_t>(events[i].layer)] += events[i].in;
                boundary[static_cast<std::size_t>(events[i].layer)] += events[i].boundary;
            }
            // After the last event no run is open, so the tail is not weighed.
            if (i == events.size())
                break;
            // Every shown layer must cover the points; a layer covering them only by a boundary
            // makes them count half.
            int weight = 2;
            // Weight 2 needs an inside run on every shown layer. A shown layer with only boundary
            // runs lowers it to 1, and one with neither lowers it to 0 and ends the check. A layer
            // that is inside here wins over its own boundary runs.
            for (int layer = 1; layer <= kLayers && weight > 0; ++layer) {
                const auto l = static_cast<std::size_t>(layer);
                if (!shown[l] || in[l] > 0)
                    continue;
                weight = boundary[l] > 0 ? 1 : 0;
            }
            // The weight holds for every point from y up to the next event: weight 1 from y = 4 to
            // an event at 7 adds 3 halves.
            twice += weight * (events[i].y - y);
        }
    }
    // Halves become the count, and 1 is taken off a count of at least 1: 9 halves give 4.5, then
    // 3.5.
    result.count = static_cast<double>(twice) / 2;
    if (result.count >= 1)
        result.count -= 1;
    return result;
}

double OverlayScale(std::string_view entry, bool& replaced) {
    double v = 0;
    // Unparsable text, zero, negatives, NaN (failing v > 0) and infinities are all replaced, and
    // the scale becomes 1.
    replaced = !ParseReal(entry, v, true) || !(v > 0) || !std::isfinite(v);
    return replaced ? 1.0 : v;
}

std::string OverlayAreaText(double count, double scale) {
    // A count of 400 at scale 2 gives an area of 100.
    const double s = std::isfinite(scale) && scale > 0 ? scale : 1.0;
    return "Area = " + FormatReal(count / (s * s)) + " Square Units";
}

std::string OverlayScanningText(std::int32_t x) {
    return "Scanning, x = " + std::to_string(x);
}

} // namespace zan
