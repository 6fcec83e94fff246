#include "analysis/LatticeScan.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zan::lattice {

namespace {

constexpr std::int64_t kMin64 = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax64 = std::numeric_limits<std::int64_t>::max();

bool Fits64(Int128 a) {
    return a >= kMin64 && a <= kMax64;
}

// The integers u with a*u + c <= 0 (strict: < 0), narrowing lo..hi; false when none remain.
bool Narrow(Int128 a, Int128 c, bool strict, std::int64_t& lo, std::int64_t& hi) {
    if (strict)
        c += 1; // a*u + c < 0  <=>  a*u + c + 1 <= 0 for integers
    if (a == 0)
        return c <= 0 && lo <= hi;
    // a and c stay far below 2^126, so the negations are safe.
    if (a > 0) {
        // u <= floor(-c / a)
        if (!Fits64(a)) // |a| beyond 64 bits never happens for 32-bit coordinates
            return false;
        hi = std::min(hi, FloorDiv(-c, static_cast<std::int64_t>(a)));
    } else {
        // -a*u >= c  =>  u >= ceil(c / -a)
        if (!Fits64(-a))
            return false;
        lo = std::max(lo, CeilDiv(c, static_cast<std::int64_t>(-a)));
    }
    return lo <= hi;
}

Int128 Sq(std::int64_t v) {
    return Int128{v} * v;
}

} // namespace

std::int64_t FloorDiv(Int128 a, std::int64_t b) {
    if (Fits64(a)) {
        const std::int64_t x = static_cast<std::int64_t>(a);
        std::int64_t q = x / b;
        if ((x % b) < 0)
            --q;
        return q;
    }
    Int128 q = a / b;
    if (a % b < 0)
        --q;
    return q > kMax64 ? kMax64 : q < kMin64 ? kMin64 : static_cast<std::int64_t>(q);
}

std::int64_t CeilDiv(Int128 a, std::int64_t b) {
    const std::int64_t f = FloorDiv(a, b);
    return Int128{f} * b == a ? f : f + 1;
}

std::int64_t ISqrt(Int128 v) {
    if (v <= 0)
        return 0;
    auto r = static_cast<std::int64_t>(std::sqrt(static_cast<long double>(v)));
    while (r > 0 && Int128{r} * r > v)
        --r;
    while (Int128{r + 1} * (r + 1) <= v)
        ++r;
    return r;
}

void MergeSpans(std::vector<TSpan>& spans) {
    if (spans.size() < 2)
        return;
    std::sort(spans.begin(), spans.end(), [](const TSpan& a, const TSpan& b) { return a.x0 < b.x0; });
    std::size_t w = 0;
    for (std::size_t i = 1; i < spans.size(); ++i) {
        if (spans[i].x0 <= spans[w].x1 + 1)
            spans[w].x1 = std::max(spans[w].x1, spans[i].x1);
        else
            spans[++w] = spans[i];
    }
    spans.resize(w + 1);
}

// ---------------------------------------------------------------------------------------------
// Polygon rows

TPolygonRows::TPolygonRows(const std::vector<TPoint>& points, const TRect& clip) : clip_(clip) {
    const std::size_t n = points.size();
    edges_.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const TPoint& a = points[i];
        const TPoint& b = points[i + 1 == n ? 0 : i + 1];
        edges_.push_back({a, b, std::min(a.y, b.y), std::max(a.y, b.y)});
    }
    std::sort(edges_.begin(), edges_.end(), [](const TEdge& a, const TEdge& b) { return a.ymin < b.ymin; });
}

void TPolygonRows::Row(std::int64_t y, std::vector<TRun>& out) {
    out.clear();
    if (edges_.empty() || y < clip_.top || y > clip_.bottom)
        return;
    if (y < lastRow_) {
        active_.clear();
        next_ = 0;
    }
    lastRow_ = y;
    while (next_ < edges_.size() && edges_[next_].ymin <= y)
        active_.push_back(static_cast<std::uint32_t>(next_++));
    crossings_.clear();
    boundary_.clear();
    std::size_t keep = 0;
    for (std::size_t i = 0; i < active_.size(); ++i) {
        const TEdge& e = edges_[active_[i]];
        if (e.ymax < y)
            continue; // finished for good (rows only grow from here)
        active_[keep++] = active_[i];
        const TPoint& a = e.a;
        const TPoint& b = e.b;
        if (a.y == b.y) {
            boundary_.push_back({std::min<std::int64_t>(a.x, b.x), std::max<std::int64_t>(a.x, b.x)});
            continue;
        }
        // The edge meets the row at X = a.x + num / den, den > 0.
        std::int64_t den = std::int64_t{b.y} - a.y;
        Int128 num = Int128{y - a.y} * (std::int64_t{b.x} - a.x);
        if (den < 0) {
            den = -den;
            num = -num;
        }
        const std::int64_t fl = FloorDiv(num, den);
        const bool exact = Int128{fl} * den == num;
        if (exact)
            boundary_.push_back({a.x + fl, a.x + fl});
        // An edge counts for the ray when exactly one end lies below the row (greater y); the
        // points left of X, x <= ceil(X) - 1, see it.
        if ((a.y > y) != (b.y > y))
            crossings_.push_back(a.x + (exact ? fl : fl + 1) - 1);
    }
    active_.resize(keep);

    const std::int64_t left = clip_.left;
    const std::int64_t right = clip_.right;
    MergeSpans(boundary_);
    std::sort(crossings_.begin(), crossings_.end());
    // x is inside when an odd number of crossings lie at or right of it: between the (2t-1)th and
    // the (2t)th key, counting from the left. Boundary points are taken out of the inside runs.
    for (const TSpan& b : boundary_) {
        const std::int64_t x0 = std::max(b.x0, left);
        const std::int64_t x1 = std::min(b.x1, right);
        if (x0 <= x1)
            out.push_back({x0, x1, true});
    }
    const std::size_t boundaryRuns = out.size();
    std::size_t j0 = 0;
    for (std::size_t k = 0; k + 1 < crossings_.size(); k += 2) {
        const std::int64_t a = std::max(crossings_[k] + 1, left);
        const std::int64_t b = std::min(crossings_[k + 1], right);
        if (a > b)
            continue;
        while (j0 < boundary_.size() && boundary_[j0].x1 < a)
            ++j0;
        std::int64_t cur = a;
        for (std::size_t j = j0; j < boundary_.size() && boundary_[j].x0 <= b; ++j) {
            if (boundary_[j].x1 < cur)
                continue;
            if (boundary_[j].x0 > cur)
                out.push_back({cur, boundary_[j].x0 - 1, false});
            cur = std::max(cur, boundary_[j].x1 + 1);
        }
        if (cur <= b)
            out.push_back({cur, b, false});
    }
    if (out.size() > boundaryRuns && boundaryRuns > 0)
        std::sort(out.begin(), out.end(), [](const TRun& p, const TRun& q) { return p.x0 < q.x0; });
}

// ---------------------------------------------------------------------------------------------
// Buffer pieces

void AppendPieces(const std::vector<TPoint>& polyline, TBufferKind kind, std::int32_t radius,
                  std::int32_t element, std::vector<TPiece>& out) {
    const std::int64_t r = std::max(radius, 0);
    auto rows = [r](std::int64_t lo, std::int64_t hi, TPiece& p) {
        p.ylo = ClampToInt32(lo - r);
        p.yhi = ClampToInt32(hi + r);
    };
    if (kind == TBufferKind::nodeCircle || kind == TBufferKind::linkPearls) {
        for (const TPoint& c : polyline) {
            TPiece p;
            p.kind = TPiece::disk;
            p.element = element;
            p.c = c;
            rows(c.y, c.y, p);
            out.push_back(p);
        }
        return;
    }
    if (kind != TBufferKind::linkSausage && kind != TBufferKind::linkBlunt)
        return;
    const bool blunt = kind == TBufferKind::linkBlunt;
    for (const TBufferSegment& s : PolylineSegments(polyline)) {
        if (s.s == s.e)
            continue; // a segment of zero length accepts nothing
        TPiece body;
        body.kind = TPiece::body;
        body.element = element;
        body.c = s.s;
        body.d = {s.e.x - s.s.x, s.e.y - s.s.y};
        const Int128 len2 = Sq(body.d.x) + Sq(body.d.y);
        body.m = ISqrt(Int128{r} * r * len2);
        rows(std::min(s.s.y, s.e.y), std::max(s.s.y, s.e.y), body);
        out.push_back(body);
        // Caps: the start cap lies behind S, the end cap beyond E.
        for (int end = 0; end < 2; ++end) {
            const bool atStart = end == 0;
            const bool continues = atStart ? s.hasW : s.hasN;
            if (!continues && blunt)
                continue;
            TPiece cap;
            cap.kind = TPiece::cap;
            cap.element = element;
            cap.c = atStart ? s.s : s.e;
            const TPoint& other = atStart ? s.e : s.s;
            cap.d = {other.x - cap.c.x, other.y - cap.c.y};
            if (continues) {
                const TPoint& next = atStart ? s.w : s.n;
                if (next == cap.c)
                    continue; // the neighbour's segment has no direction: the cap is rejected
                cap.join = true;
                cap.g = {next.x - cap.c.x, next.y - cap.c.y};
            }
            rows(cap.c.y, cap.c.y, cap);
            out.push_back(cap);
        }
    }
}

bool PieceRow(const TPiece& p, std::int64_t y, std::int32_t radius, TSpan& out) {
    const std::int64_t r = std::max(radius, 0);
    const std::int64_t v = y - p.c.y;
    std::int64_t lo = kMin64 / 4, hi = kMax64 / 4; // u = x - c.x
    switch (p.kind) {
    case TPiece::disk:
    case TPiece::cap: {
        const Int128 rest = Sq(r) - Sq(v);
        if (rest < 0)
            return false;
        const std::int64_t w = ISqrt(rest);
        lo = -w;
        hi = w;
        if (p.kind == TPiece::cap) {
            // (P - c).d < 0, and at a join (P - c).g < 0.
            if (!Narrow(p.d.x, Int128{p.d.y} * v, true, lo, hi))
                return false;
            if (p.join && !Narrow(p.g.x, Int128{p.g.y} * v, true, lo, hi))
                return false;
        }
        break;
    }
    case TPiece::body: {
        const Int128 len2 = Sq(p.d.x) + Sq(p.d.y);
        // 0 <= D.(P - S) <= |D|^2
        if (!Narrow(-Int128{p.d.x}, -Int128{p.d.y} * v, false, lo, hi))
            return false;
        if (!Narrow(p.d.x, Int128{p.d.y} * v - len2, false, lo, hi))
            return false;
        // |D.y u - D.x v| <= m
        const Int128 dxv = Int128{p.d.x} * v;
        if (!Narrow(p.d.y, -dxv - p.m, false, lo, hi))
            return false;
        if (!Narrow(-Int128{p.d.y}, dxv - p.m, false, lo, hi))
            return false;
        break;
    }
    }
    out = {p.c.x + lo, p.c.x + hi};
    return true;
}

} // namespace zan::lattice
