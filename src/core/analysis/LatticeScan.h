// Exact lattice scanning of plane shapes row by row, shared by polygon coverage and overlay area.
//
// A row is one integer y. Each shape gives, for a row, the runs of integer x that lie inside it or on
// its boundary, in exact integer arithmetic, so a row costs the edges that cross it rather than its
// points. The classification agrees point for point with PointInPolygon (inside, boundary, outside)
// and with NearSegment.
#pragma once

#include <cstdint>
#include <vector>

#include "analysis/PolygonCoverage.h"
#include "model/Rect.h"

namespace zan::lattice {

__extension__ using Int128 = __int128;

// floor(a / b) and ceil(a / b) for b > 0.
std::int64_t FloorDiv(Int128 a, std::int64_t b);
std::int64_t CeilDiv(Int128 a, std::int64_t b);
// The largest integer whose square is at most v (v >= 0).
std::int64_t ISqrt(Int128 v);

// A run of integer x on one row: x0..x1 inclusive.
struct TSpan {
    std::int64_t x0, x1;
};

// A run of a polygon's row: inside points, or points on its boundary.
struct TRun {
    std::int64_t x0, x1;
    bool boundary;
};

// The rows of a closed polygon through `points` (no repeated closing point), clipped to `clip`:
// Row(y) gives the inside and boundary runs of row y, sorted and disjoint. Rows asked in increasing
// order reuse the active edges; any order is answered correctly.
class TPolygonRows {
public:
    TPolygonRows(const std::vector<TPoint>& points, const TRect& clip);
    void Row(std::int64_t y, std::vector<TRun>& out);
    const TRect& Clip() const { return clip_; }

private:
    struct TEdge {
        TPoint a, b;
        std::int32_t ymin, ymax;
    };
    std::vector<TEdge> edges_; // by ymin
    std::vector<std::uint32_t> active_;
    std::size_t next_ = 0;
    std::int64_t lastRow_ = INT64_MIN;
    TRect clip_;
    // Scratch, kept between rows.
    std::vector<std::int64_t> crossings_;
    std::vector<TSpan> boundary_;
};

// The buffer of a polyline by kinds 1..4 as convex pieces whose row sets are single runs.
struct TPiece {
    enum TKind : std::uint8_t { disk, body, cap } kind = disk;
    std::int32_t ylo = 0, yhi = 0; // rows the piece may meet
    std::int32_t element = 0;      // index of the element it belongs to
    TPoint c;                      // disk centre, body start S, cap centre
    TPoint d;                      // body: E - S; cap: the direction the cap must point away from
    TPoint g;                      // cap: W - S (or N - E) at a join
    bool join = false;             // cap: the join half-plane applies
    std::int64_t m = 0;            // body: ISqrt(r^2 |D|^2)
};

// Appends the pieces of one element's buffer: kind 1 and 2 give disks at every point, kinds 3 and 4
// bodies and caps of every segment (a blunt buffer has no caps at the polyline's real ends).
void AppendPieces(const std::vector<TPoint>& polyline, TBufferKind kind, std::int32_t radius,
                  std::int32_t element, std::vector<TPiece>& out);

// The run of row y inside the piece, if any (radius r).
bool PieceRow(const TPiece& piece, std::int64_t y, std::int32_t r, TSpan& out);

// Sorts spans and merges overlapping or adjacent ones.
void MergeSpans(std::vector<TSpan>& spans);

} // namespace zan::lattice
