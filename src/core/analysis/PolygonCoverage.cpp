/*
 * Measures, for each zone polygon on the network, how much of it lies under a set of named
 * elements (polygons, node circles, or buffers around links and node outlines). It turns that
 * overlap into a value and writes the value into a chosen attribute of the zone.
 * RunPolygonCoverage finds the elements through FindEach, packs them into a TGathered, indexes
 * their rectangles in a TElementGrid, and hands each zone to a TZoneCounter, which scans the zone
 * row by row and counts lattice points where the zone and the elements agree. Counting runs on up
 * to two threads in batches of eight; drawing, valuing, polling and attribute writes stay on the
 * calling thread, and the writes wait until every zone is done.
 */
#include "analysis/PolygonCoverage.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <cmath>

#include "analysis/LatticeScan.h"
#include "calc/NumberText.h"
#include "display/Widths.h"
#include "model/Network.h"
#include "schema/RangeFilter.h"

namespace zan {

using lattice::Int128;
using lattice::TPiece;
using lattice::TPolygonRows;
using lattice::TRun;
using lattice::TSpan;

namespace {

// Attributes past this one feed no value into a zone (they read as 0).
constexpr std::int32_t kInputAttributes = 35;

// A non-finite, zero or negative scale counts as 1, so dividing by its square stays defined.
double UsableScale(double scale) {
    return std::isfinite(scale) && scale > 0 ? scale : 1.0;
}

std::int64_t Dot(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by) {
    return ax * bx + ay * by;
}

// Whether two rectangles overlap with positive width and height; the overlap goes into `out`.
bool Overlap(const TRect& a, const TRect& b, TRect& out) {
    if (a.IsEmpty() || b.IsEmpty())
        return false;
    out = {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    // Widths are compared in 64 bits. An overlap only one column or row wide (right - left == 0)
    // is rejected, and out is written even then.
    return std::int64_t{out.right} - out.left > 0 && std::int64_t{out.bottom} - out.top > 0;
}

// Widens a rectangle by `by` on each side, clamping each edge to the 32-bit range; an empty
// rectangle is returned as is.
TRect Grown(const TRect& r, std::int32_t by) {
    if (r.IsEmpty())
        return r;
    return {ClampToInt32(std::int64_t{r.left} - by), ClampToInt32(std::int64_t{r.top} - by),
            ClampToInt32(std::int64_t{r.right} + by), ClampToInt32(std::int64_t{r.bottom} + by)};
}

// Names that are empty, all spaces, contain '?' or end in '*' before trailing spaces are patterns
// and are left to the one-by-one searches.
bool IsPattern(std::string_view name) {
    return name.empty() || name.find('?') != std::string_view::npos ||
           name.find_last_not_of(' ') == std::string_view::npos || name[name.find_last_not_of(' ')] == '*';
}

// Strips trailing spaces only; leading spaces stay part of the name.
std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

// What a name search finds for each name of a list, as FindNodeByName and FindLinkByName would one
// by one (first in table order, drawn elements only), but with one pass over the network for the
// plain names of a long list.
struct TFound {
    std::vector<TNode*> nodes;
    std::vector<TLink*> links;
};

TFound FindEach(const THashTable& hash, const TWindowSettings& window, const std::vector<std::string>& names,
                bool withLinks) {
    TFound found;
    found.nodes.assign(names.size(), nullptr);
    if (withLinks)
        found.links.assign(names.size(), nullptr);
    // Up to 8 names are looked up one at a time; beyond that, one pass over every node serves all
    // plain names.
    if (names.size() <= 8) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            found.nodes[i] = hash.FindNodeByName(names[i], false, window);
            if (withLinks)
                found.links[i] = hash.FindLinkByName(names[i], false, window);
        }
        return found;
    }
    // Each distinct plain name gets a slot; the first node and link carrying it fill the slot. The
    // slots are found through an open-addressed table of name hashes (one probe run per label).
    std::vector<std::string_view> keys;
    // The size is a power of two, at least 16 and at least twice the names, so masking picks
    // entries and at least half of them stay empty, which ends every probe run. For 20 names the
    // size goes 16, 32, then 64.
    std::size_t size = 16;
    while (size < names.size() * 2)
        size *= 2;
    std::vector<std::uint64_t> tableHash(size, 0);
    std::vector<std::uint32_t> tableSlot(size, UINT32_MAX);
    const std::hash<std::string_view> hasher;
    auto lookup = [&](std::string_view key, bool insert) -> std::uint32_t {
        const std::uint64_t h = hasher(key) | 1; // 0 marks an empty entry
        // Linear probing. In insert mode, a miss claims the empty entry and a new slot; an equal
        // hash with an equal key returns the existing slot, so repeated names share one slot.
        for (std::size_t i = h & (size - 1);; i = (i + 1) & (size - 1)) {
            if (tableHash[i] == 0) {
                if (!insert)
                    return UINT32_MAX;
                tableHash[i] = h;
                tableSlot[i] = static_cast<std::uint32_t>(keys.size());
                keys.push_back(key);
                return tableSlot[i];
            }
            if (tableHash[i] == h && keys[tableSlot[i]] == key)
                return tableSlot[i];
        }
    };
    std::vector<std::uint32_t> nameSlot(names.size(), UINT32_MAX);
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Plain names are cut to the pattern capacity and then stripped of trailing spaces before
        // becoming keys; labels below are only stripped.
        if (!IsPattern(names[i]))
            nameSlot[i] =
                lookup(Trimmed(std::string_view(names[i]).substr(0, TNamePattern::kCapacity)), true);
    }
    std::vector<TNode*> slotNode(keys.size(), nullptr);
    std::vector<TLink*> slotLink(withLinks ? keys.size() : 0, nullptr);
    hash.ForEachNode([&](TNode& n) {
        // Only drawn nodes with a label take part, and the first such node in ForEachNode order
        // keeps the slot.
        if (n.IsDrawnN && !n.alabel.view().empty()) {
            const std::uint32_t slot = lookup(Trimmed(n.alabel.view()), false);
            if (slot != UINT32_MAX && slotNode[slot] == nullptr)
                slotNode[slot] = &n;
        }
        if (!withLinks)
            return;
        for (TLink* half : n.LinkList) {
            const TLinkValues& link = *half->LinkData;
            // A link is reached through both of its half-links; only the A end passes, so each
            // link is tested once and the stored pointer is its A-end half.
            if (!half->IsAEnd() || !link.IsDrawnL || link.alabel.view().empty())
                continue;
            const std::uint32_t slot = lookup(Trimmed(link.alabel.view()), false);
            if (slot != UINT32_MAX && slotLink[slot] == nullptr)
                slotLink[slot] = half;
        }
    });
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Pattern names got no slot and fall back to the single-name searches.
        if (nameSlot[i] == UINT32_MAX) {
            found.nodes[i] = hash.FindNodeByName(names[i], false, window);
            if (withLinks)
                found.links[i] = hash.FindLinkByName(names[i], false, window);
        } else {
            found.nodes[i] = slotNode[nameSlot[i]];
            if (withLinks)
                found.links[i] = slotLink[nameSlot[i]];
        }
    }
    return found;
}

// One element of the coverage area.
struct TElement {
    TRect rect;
    std::uint32_t first = 0, count = 0; // its points in TGathered::points
};

// Element vertex lists are packed end to end in points; coverage is the union of the elements'
// rectangles or, in intersect mode, their intersection.
struct TGathered {
    std::vector<TElement> elements;
    std::vector<TPoint> points;
    TRect coverage = TRect::Empty();
};

// A uniform grid over the elements' rectangles, so that a zone meets only the elements near it.
class TElementGrid {
public:
    TElementGrid(const std::vector<TElement>& elements, const TRect& extent) : elements_(elements) {
        // With few elements or an empty extent, no grid is built: columns_ stays 0 and Query
        // checks every element directly.
        if (elements.size() <= 32 || extent.IsEmpty()) {
            for (std::uint32_t i = 0; i < elements.size(); ++i)
                wide_.push_back(i);
            return;
        }
        extent_ = extent;
        const double w = static_cast<double>(extent.Width()) + 1;
        const double h = static_cast<double>(extent.Height()) + 1;
        const double cells = static_cast<double>(elements.size());
        // The cell side gives about one cell per element: an extent of 1001 by 1001 with 100
        // elements gives ceil(sqrt(10020.01)) = 101, so 10 columns and 10 rows.
        cell_ = std::max<std::int64_t>(1, static_cast<std::int64_t>(std::ceil(std::sqrt(w * h / cells))));
        columns_ = static_cast<std::int64_t>(w / static_cast<double>(cell_)) + 1;
        rows_ = static_cast<std::int64_t>(h / static_cast<double>(cell_)) + 1;
        // start_ holds one more entry than there are cells; cell c's elements are
        // items_[start_[c]] up to, not including, items_[start_[c + 1]].
        start_.assign(static_cast<std::size_t>(columns_ * rows_ + 1), 0);
        auto span = [&](const TRect& r, std::int64_t& c0, std::int64_t& c1, std::int64_t& r0,
                        std::int64_t& r1) {
            c0 = (std::int64_t{r.left} - extent_.left) / cell_;
            c1 = (std::int64_t{r.right} - extent_.left) / cell_;
            r0 = (std::int64_t{r.top} - extent_.top) / cell_;
            r1 = (std::int64_t{r.bottom} - extent_.top) / cell_;
        };
        std::vector<std::uint32_t> placed;
        // A two-pass counting sort: pass 0 counts each cell's entries into start_[cell + 1], and
        // pass 1 writes element numbers through the fill_ cursors.
        for (int pass = 0; pass < 2; ++pass) {
            for (std::uint32_t i = 0; i < elements.size(); ++i) {
                const TRect& r = elements[i].rect;
                // Empty rectangles enter no cell and not wide_; Overlap rejects them in the small
                // case too, so Query does not return them.
                if (r.IsEmpty())
                    continue;
                std::int64_t c0, c1, r0, r1;
                span(r, c0, c1, r0, r1);
                // An element spanning more than 64 cells goes into wide_ rather than into every
                // cell, and pass 1 skips it again.
                if ((c1 - c0 + 1) * (r1 - r0 + 1) > 64) {
                    if (pass == 0)
                        wide_.push_back(i);
                    continue;
                }
                for (std::int64_t y = r0; y <= r1; ++y) {
                    for (std::int64_t x = c0; x <= c1; ++x) {
                        const auto cell = static_cast<std::size_t>(y * columns_ + x);
                        if (pass == 0)
                            ++start_[cell + 1];
                        else
                            items_[fill_[cell]++] = i;
                    }
                }
            }
            // Prefix sums turn the counts into start offsets, and fill_ begins as a copy of them
            // to serve as write cursors.
            if (pass == 0) {
                for (std::size_t c = 1; c < start_.size(); ++c)
                    start_[c] += start_[c - 1];
                items_.resize(start_.back());
                fill_.assign(start_.begin(), start_.end() - 1);
            }
        }
        fill_.clear();
        fill_.shrink_to_fit();
    }

    // What one thread's queries keep: which elements the current query has met.
    struct TScratch {
        std::vector<std::uint32_t> stamp;
        std::uint32_t round = 0;
    };

    // The elements whose rectangles overlap `zone` with positive width and height, in element order.
    void Query(const TRect& zone, std::vector<std::uint32_t>& out, TScratch& scratch) const {
        out.clear();
        TRect overlap;
        for (std::uint32_t i : wide_) {
            if (Overlap(elements_[i].rect, zone, overlap))
                out.push_back(i);
        }
        if (columns_ == 0)
            return;
        // A stamp marks an element already tested in this query. round advances each query so the
        // stamps need no clearing; a wrap to 0 or a changed element count resets them.
        if (scratch.stamp.size() != elements_.size() || ++scratch.round == 0) {
            scratch.stamp.assign(elements_.size(), 0);
            scratch.round = 1;
        }
        // Zone edges beyond the extent are clamped to the grid's first or last cell.
        const std::int64_t c0 =
            std::clamp<std::int64_t>((std::int64_t{zone.left} - extent_.left) / cell_, 0, columns_ - 1);
        const std::int64_t c1 =
            std::clamp<std::int64_t>((std::int64_t{zone.right} - extent_.left) / cell_, 0, columns_ - 1);
        const std::int64_t r0 =
            std::clamp<std::int64_t>((std::int64_t{zone.top} - extent_.top) / cell_, 0, rows_ - 1);
        const std::int64_t r1 =
            std::clamp<std::int64_t>((std::int64_t{zone.bottom} - extent_.top) / cell_, 0, rows_ - 1);
        for (std::int64_t y = r0; y <= r1; ++y) {
            for (std::int64_t x = c0; x <= c1; ++x) {
                const auto cell = static_cast<std::size_t>(y * columns_ + x);
                for (std::size_t k = start_[cell]; k < start_[cell + 1]; ++k) {
                    const std::uint32_t i = items_[k];
                    if (scratch.stamp[i] == scratch.round)
                        continue;
                    scratch.stamp[i] = scratch.round;
                    if (Overlap(elements_[i].rect, zone, overlap))
                        out.push_back(i);
                }
            }
        }
        // Wide elements and grid hits arrive interleaved; sorting restores element order. Wide
        // elements sit in no cell, so nothing is listed twice.
        std::sort(out.begin(), out.end());
    }

private:
    // Refers to the caller's vector, which must outlive the grid.
    const std::vector<TElement>& elements_;
    std::vector<std::uint32_t> wide_; // checked for every zone
    TRect extent_;
    std::int64_t cell_ = 1, columns_ = 0, rows_ = 0;
    std::vector<std::size_t> start_, fill_;
    std::vector<std::uint32_t> items_;
};

// Counts one zone: twice the lattice overlap (so that halves stay integers), before the 1 is taken.
class TZoneCounter {
public:
    TZoneCounter(const TGathered& g, TBufferKind kind, std::int32_t radius, bool intersect)
        : g_(g), kind_(kind), radius_(radius), intersect_(intersect) {}

    std::int64_t Count(const std::vector<TPoint>& zone, const TRect& zoneRect, const TRect& r,
                       const std::vector<std::uint32_t>& near, const TCoverageSpan& draw) {
        const std::size_t n = near.size();
        if (kind_ == TBufferKind::polygon && intersect_ && n < g_.elements.size())
            return 0; // an element away from the zone leaves nothing in the intersection
        // The zone is scanned only over rows r, the overlap of its rectangle with the coverage,
        // not over its whole rectangle.
        TPolygonRows zoneRows(zone, r);
        polygons_.clear();
        pieces_.clear();
        for (std::size_t k = 0; k < n; ++k) {
            const TElement& e = g_.elements[near[k]];
            std::vector<TPoint> pts(g_.points.begin() + e.first, g_.points.begin() + e.first + e.count);
            // Polygon elements are clipped to where their rectangle meets the zone rectangle.
            // Other kinds become buffer pieces tagged with k, their position in near, which
            // CollectPieces maps back through near.
            if (kind_ == TBufferKind::polygon) {
                TRect clip;
                if (!Overlap(e.rect, zoneRect, clip))
                    clip = TRect::Empty();
                polygons_.emplace_back(pts, clip);
            } else {
                lattice::AppendPieces(pts, kind_, radius_, static_cast<std::int32_t>(k), pieces_);
            }
        }
        // Sorted by first row, pieces join active_ as the row scan reaches them.
        std::sort(pieces_.begin(), pieces_.end(),
                  [](const TPiece& a, const TPiece& b) { return a.ylo < b.ylo; });
        active_.clear();
        std::size_t nextPiece = 0;
        std::int64_t twice = 0;
        const auto needed = static_cast<std::int32_t>(n);
        for (std::int64_t y = r.top; y <= r.bottom; ++y) {
            zoneRows.Row(y, zoneRuns_);
            while (nextPiece < pieces_.size() && pieces_[nextPiece].ylo <= y)
                active_.push_back(static_cast<std::uint32_t>(nextPiece++));
            // A row without zone runs still retires finished pieces, so active_ does not grow
            // across such rows.
            if (zoneRuns_.empty()) {
                DropFinished(y);
                continue;
            }
            events_.clear();
            // Zone runs feed only the zone's inside or boundary count.
            for (const TRun& run : zoneRuns_)
                AddEvent(run.x0, run.x1, run.boundary ? 0 : 1, run.boundary ? 1 : 0, 0, 0);
            if (kind_ == TBufferKind::polygon) {
                for (TPolygonRows& rows : polygons_) {
                    rows.Row(y, elementRuns_);
                    // eNon counts elements covering x by any run, and eIn counts only those
                    // covering it by their interior.
                    for (const TRun& run : elementRuns_)
                        AddEvent(run.x0, run.x1, 0, 0, run.boundary ? 0 : 1, 1);
                }
            } else {
                CollectPieces(y, near);
            }
            twice += Sweep(y, needed, draw);
        }
        return twice;
    }

    std::int64_t Points() const { return points_; }

private:
    struct TEvent {
        std::int64_t x;
        std::int32_t zIn, zBd, eIn, eNon;
    };

    // Each span becomes +delta at x0 and -delta at x1 + 1, so the counts hold over the closed
    // range x0..x1.
    void AddEvent(std::int64_t x0, std::int64_t x1, int zIn, int zBd, int eIn, int eNon) {
        events_.push_back({x0, zIn, zBd, eIn, eNon});
        events_.push_back({x1 + 1, -zIn, -zBd, -eIn, -eNon});
    }

    // Keeps the pieces whose last row is at or below y, compacting active_ in place.
    void DropFinished(std::int64_t y) {
        std::size_t keep = 0;
        for (std::uint32_t i : active_) {
            if (pieces_[i].yhi >= y)
                active_[keep++] = i;
        }
        active_.resize(keep);
    }

    // The rows of the buffer pieces: merged per element (each element counts once at a point), then
    // clipped to the element's rectangle.
    void CollectPieces(std::int64_t y, const std::vector<std::uint32_t>& near) {
        tagged_.clear();
        std::size_t keep = 0;
        for (std::uint32_t i : active_) {
            const TPiece& p = pieces_[i];
            if (p.yhi < y)
                continue;
            active_[keep++] = i;
            TSpan s;
            if (lattice::PieceRow(p, y, radius_, s))
                tagged_.push_back({p.element, s});
        }
        active_.resize(keep);
        if (tagged_.empty())
            return;
        if (!intersect_) {
            // Only whether some element covers a point matters: one merge over all of them.
            spans_.clear();
            for (const auto& [element, s] : tagged_) {
                const TRect& rect = g_.elements[near[static_cast<std::size_t>(element)]].rect;
                // Rows outside the element's rectangle add nothing; within it, each span is cut to
                // the rectangle's columns.
                if (y < rect.top || y > rect.bottom)
                    continue;
                const TSpan c{std::max<std::int64_t>(s.x0, rect.left),
                              std::min<std::int64_t>(s.x1, rect.right)};
                if (c.x0 <= c.x1)
                    spans_.push_back(c);
            }
            // Merging leaves disjoint spans, so eIn and eNon are 0 or 1 at any point in union
            // mode.
            lattice::MergeSpans(spans_);
            for (const TSpan& s : spans_)
                AddEvent(s.x0, s.x1, 0, 0, 1, 1);
            return;
        }
        // Intersect mode needs a count per element: spans are grouped by element, then by x0, and
        // merged within each group, so each element adds at most 1 at a point.
        std::sort(tagged_.begin(), tagged_.end(), [](const auto& a, const auto& b) {
            return a.first != b.first ? a.first < b.first : a.second.x0 < b.second.x0;
        });
        for (std::size_t a = 0; a < tagged_.size();) {
            std::size_t b = a;
            spans_.clear();
            const TRect& rect = g_.elements[near[static_cast<std::size_t>(tagged_[a].first)]].rect;
            while (b < tagged_.size() && tagged_[b].first == tagged_[a].first) {
                const TSpan& s = tagged_[b].second;
                const TSpan c{std::max<std::int64_t>(s.x0, rect.left),
                              std::min<std::int64_t>(s.x1, rect.right)};
                if (c.x0 <= c.x1 && y >= rect.top && y <= rect.bottom)
                    spans_.push_back(c);
                ++b;
            }
            lattice::MergeSpans(spans_);
            for (const TSpan& s : spans_)
                AddEvent(s.x0, s.x1, 0, 0, 1, 1);
            a = b;
        }
    }

    // Twice the row's count; counted runs go to `draw`.
    std::int64_t Sweep(std::int64_t y, std::int32_t needed, const TCoverageSpan& draw) {
        std::sort(events_.begin(), events_.end(), [](const TEvent& a, const TEvent& b) { return a.x < b.x; });
        std::int32_t zIn = 0, zBd = 0, eIn = 0, eNon = 0;
        std::int64_t twice = 0;
        std::int64_t runStart = 0, runEnd = -1;
        bool inRun = false;
        for (std::size_t i = 0; i < events_.size();) {
            const std::int64_t x = events_[i].x;
            for (; i < events_.size() && events_[i].x == x; ++i) {
                zIn += events_[i].zIn;
                zBd += events_[i].zBd;
                eIn += events_[i].eIn;
                eNon += events_[i].eNon;
            }
            // After the last event no span is open, so the tail is not weighed.
            if (i == events_.size())
                break;
            const std::int64_t end = events_[i].x - 1;
            int s2 = 0;
            // The zone is inside where some inside run and no boundary run cover x; a boundary
            // point of the zone can still count, but only half.
            const bool zInside = zBd == 0 && zIn > 0;
            const bool zOutside = zBd == 0 && zIn == 0;
            // In intersect mode all `needed` elements must cover x, and weight 2 also needs the
            // zone and every element to cover it by interior: with needed 2 and one element only
            // at its boundary, weight is 1. In union mode, weight 2 needs zone interior plus some
            // element interior, otherwise any element cover gives 1.
            if (zOutside)
                s2 = 0;
            else if (intersect_)
                s2 = eNon < needed ? 0 : (zInside && eIn == needed ? 2 : 1);
            else
                s2 = zInside && eIn > 0 ? 2 : (eNon > 0 ? 1 : 0);
            if (s2 == 0)
                continue;
            twice += s2 * (end - x + 1);
            // points_ counts points of any nonzero weight, summed over every zone this counter
            // handles.
            points_ += end - x + 1;
            // Counted segments that touch are joined into one run before draw gets it as (y, x0,
            // x1).
            if (draw) {
                if (inRun && x == runEnd + 1) {
                    runEnd = end;
                } else {
                    if (inRun)
                        draw(static_cast<std::int32_t>(y), static_cast<std::int32_t>(runStart),
                             static_cast<std::int32_t>(runEnd));
                    inRun = true;
                    runStart = x;
                    runEnd = end;
                }
            }
        }
        // Flushes the row's last open run.
        if (inRun)
            draw(static_cast<std::int32_t>(y), static_cast<std::int32_t>(runStart),
                 static_cast<std::int32_t>(runEnd));
        return twice;
    }

    const TGathered& g_;
    TBufferKind kind_;
    std::int32_t radius_;
    bool intersect_;
    std::vector<TPolygonRows> polygons_;
    std::vector<TPiece> pieces_;
    std::vector<std::uint32_t> active_;
    std::vector<TRun> zoneRuns_, elementRuns_;
    std::vector<TEvent> events_;
    std::vector<std::pair<std::int32_t, TSpan>> tagged_;
    std::vector<TSpan> spans_;
    std::int64_t points_ = 0;
};

// first is the pool size before the append, so the element's points are points[first] onward for
// count entries.
void AddElement(TGathered& g, const TRect& rect, const std::vector<TPoint>& points) {
    TElement e;
    e.rect = rect;
    e.first = static_cast<std::uint32_t>(g.points.size());
    e.count = static_cast<std::uint32_t>(points.size());
    g.points.insert(g.points.end(), points.begin(), points.end());
    g.elements.push_back(e);
}

// Reads every vertex's position from the polygon list in list order; link-kind buffers use it for
// node outlines.
std::vector<TPoint> AllVertices(const TNode& node) {
    std::vector<TPoint> out;
    out.reserve(static_cast<std::size_t>(node.MyPolygonList.Count()));
    for (const TNetworkPoint* p : node.MyPolygonList)
        out.push_back(p->Position());
    return out;
}

} // namespace

// Positions follow CoverageInputTexts: 1..n pick an attribute, the next six pick the extra inputs,
// and anything else gives the default choice. With 4 attributes, 3 is attribute 3, 5 is size
// expression 1, 7 is area, 10 is whole, and 0 or 11 give the default.
TCoverageChoice DecodeCoverageInput(std::int32_t position, std::int32_t attributeCount) {
    const std::int32_t n = std::max(attributeCount, 0);
    if (position >= 1 && position <= n)
        return {TCoverageInput::attribute, position};
    static constexpr TCoverageInput kAfter[] = {
        TCoverageInput::sizeExpression1, TCoverageInput::sizeExpression2, TCoverageInput::area,
        TCoverageInput::touched,         TCoverageInput::majority,        TCoverageInput::whole};
    // Computed in 64 bits so that position - n - 1 cannot overflow.
    const std::int64_t k = std::int64_t{position} - n - 1;
    if (position >= 1 && k >= 0 && k < 6)
        return {kAfter[k], 0};
    return {};
}

// Entry 0 is "None" and entry i is attribute i's name (empty if missing), so a list position
// equals the attribute number.
std::vector<std::string> CoverageOutputTexts(const TEntityType& type) {
    std::vector<std::string> texts{"None"};
    for (std::int32_t i = 1; i <= type.atcount; ++i) {
        const TAttrib* a = type.Attribute(i);
        texts.push_back(a ? a->atname : std::string());
    }
    return texts;
}

// Appends the six extra inputs in the order kAfter decodes them.
std::vector<std::string> CoverageInputTexts(const TEntityType& type, const std::string& unitName) {
    std::vector<std::string> texts = CoverageOutputTexts(type);
    for (const char* t : {"Node Size Expression 1", "Node Size Expression 2"})
        texts.emplace_back(t);
    texts.push_back("Area in Sq " + unitName);
    for (const char* t : {"Number Touched", "Number Majority", "Number Whole"})
        texts.emplace_back(t);
    return texts;
}

// Only integer ('I') or real ('R') attributes within the type's range can feed or receive a
// coverage value.
bool IsCoverageAttribute(const TEntityType& type, std::int32_t attribute) {
    if (attribute < 1 || attribute > type.atcount)
        return false;
    const TAttrib* a = type.Attribute(attribute);
    return a != nullptr && (a->aformat == 'I' || a->aformat == 'R');
}

// Attribute and size inputs share out the zone's value by the covered fraction: overlap 25 of area
// 100 with value 40 gives 10. min keeps the share within the full value, and a non-positive or NaN
// area gives 0.
double ZoneResult(double overlap, double area, TCoverageInput input, double value, double scale) {
    switch (input) {
    case TCoverageInput::attribute:
    case TCoverageInput::sizeExpression1:
    case TCoverageInput::sizeExpression2:
        if (!(area > 0))
            return 0;
        return std::min(overlap, area) * value / area;
    // Ignores value and divides the overlap by the squared scale: overlap 400 at scale 2 gives
    // 100.
    case TCoverageInput::area: {
        const double s = UsableScale(scale);
        return area > 0 ? overlap / (s * s) : 0;
    }
    case TCoverageInput::touched:
        return overlap > 0 && area > 0 ? 1 : 0;
    // The lattice overlap is compared with the polygon area with 0.01 of slack: for area 10,
    // majority needs overlap 4.99 and whole needs 9.99.
    case TCoverageInput::majority:
        return area > 0 && overlap >= area / 2 - 0.01 ? 1 : 0;
    case TCoverageInput::whole:
        return area > 0 && overlap >= area - 0.01 ? 1 : 0;
    case TCoverageInput::none:
        break;
    }
    return 0;
}

// Pairs consecutive points into segments and records each segment's outer neighbours. For P0..P3,
// segment P1-P2 gets w = P0 and n = P3, while the first and last segments lack one of them. Fewer
// than two points give no segment.
std::vector<TBufferSegment> PolylineSegments(const std::vector<TPoint>& points) {
    std::vector<TBufferSegment> out;
    if (points.size() < 2)
        return out;
    out.reserve(points.size() - 1);
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        TBufferSegment s;
        s.s = points[i];
        s.e = points[i + 1];
        if (i > 0) {
            s.hasW = true;
            s.w = points[i - 1];
        }
        if (i + 2 < points.size()) {
            s.hasN = true;
            s.n = points[i + 2];
        }
        out.push_back(s);
    }
    return out;
}

// Decides with exact 128-bit squares. For segment (0,0)-(10,0) with r 3, p (5,2) has dot 50 within
// 0..100 and cross 20; 400 ≤ 900, so p is near.
bool NearSegment(const TBufferSegment& seg, TPoint p, std::int32_t radius, bool blunt) {
    const std::int64_t dx = std::int64_t{seg.e.x} - seg.s.x;
    const std::int64_t dy = std::int64_t{seg.e.y} - seg.s.y;
    const Int128 len2 = Int128{dx} * dx + Int128{dy} * dy;
    // A zero-length segment covers no point here.
    if (len2 == 0)
        return false;
    const std::int64_t r = std::max(radius, 0);
    const std::int64_t ux = std::int64_t{p.x} - seg.s.x;
    const std::int64_t uy = std::int64_t{p.y} - seg.s.y;
    const Int128 dot = Int128{ux} * dx + Int128{uy} * dy;
    // Within the segment's length, the test is the perpendicular distance: cross² ≤ r²·len² needs
    // no square root.
    if (dot >= 0 && dot <= len2) {
        const Int128 cross = Int128{dx} * uy - Int128{dy} * ux;
        return cross * cross <= Int128{r} * r * len2;
    }
    // Beyond an end: the cap there, unless the polyline ends bluntly or the neighbouring segment
    // serves that side (the angle between P and the neighbour, seen from the end, is at most a right
    // angle).
    const bool atStart = dot < 0;
    const TPoint& end = atStart ? seg.s : seg.e;
    const bool continues = atStart ? seg.hasW : seg.hasN;
    if (!continues && blunt)
        return false;
    const std::int64_t px = std::int64_t{p.x} - end.x;
    const std::int64_t py = std::int64_t{p.y} - end.y;
    if (continues) {
        const TPoint& next = atStart ? seg.w : seg.n;
        // A neighbour equal to the end gives no direction, and the point is treated as not near.
        if (next == end)
            return false;
        if (Dot(px, py, std::int64_t{next.x} - end.x, std::int64_t{next.y} - end.y) >= 0)
            return false;
    }
    // Round cap: p (12,2) lies 8 ≤ 9 squared units from end (10,0) with r 3, so it is near when
    // nothing above has ruled the cap out.
    return Int128{px} * px + Int128{py} * py <= Int128{r} * r;
}

// Only a finished run shows its total; every other outcome has a fixed text.
std::string CoverageStatusText(const TCoverageResult& result) {
    switch (result.outcome) {
    case TCoverageOutcome::noName:
        return "Working...";
    case TCoverageOutcome::polygonNotFound:
        return "Polygon not found";
    case TCoverageOutcome::nodeNotFound:
        return "Node for buffering not found";
    case TCoverageOutcome::linkNotFound:
        return "Link buffer not found";
    case TCoverageOutcome::stopped:
        return "Inactive";
    case TCoverageOutcome::done:
        break;
    }
    return FormatReal(result.total);
}

TCoverageResult RunPolygonCoverage(TNetwork& net, TWindowSettings& window, const TCoverageRequest& request,
                                   const TCoverageSpan& draw, const TCoveragePoll& poll) {
    TCoverageResult result;
    // Without names, or with an empty first name, the default result returns before anything is
    // gathered.
    if (request.names.empty() || request.names.front().empty())
        return result;
    const TCoverageSettings& settings = request.settings;
    // BufferType is clamped to 0..4 before being read as a kind, and a negative buffer radius
    // counts as 0.
    const auto kind = static_cast<TBufferKind>(std::clamp(settings.BufferType, 0, 4));
    const std::int32_t r = std::max(settings.PolygonBuffer, 0);
    const bool intersect = settings.OnlyIntersectingBuffers;
    THashTable& hash = net.Hash;

    // Gathering the named elements.
    const bool linkKinds = kind != TBufferKind::polygon && kind != TBufferKind::nodeCircle;
    const TFound found = FindEach(hash, window, request.names, linkKinds);
    const std::vector<TNode*>& nodes = found.nodes;
    TGathered g;
    // Called after AddElement. The first element sets coverage; later ones narrow it to the
    // intersection in intersect mode (empty stays empty) or grow it to the union.
    auto combine = [&](const TRect& rect) {
        if (g.elements.size() == 1) {
            g.coverage = rect;
        } else if (intersect) {
            TRect both;
            g.coverage = Overlap(g.coverage, rect, both) ? both : TRect::Empty();
        } else {
            g.coverage.Include(rect);
        }
    };
    if (kind == TBufferKind::polygon) {
        bool anyPolygon = false;
        for (TNode* n : nodes) {
            if (n == nullptr)
                continue;
            // Every found node becomes an element, even one with too few vertices; the run fails
            // only when none has more than 2.
            anyPolygon = anyPolygon || n->MyPolygonList.Count() > 2;
            AddElement(g, n->PolygonRectangle, n->MyPolygonList.GetPolygonPoints());
            combine(n->PolygonRectangle);
        }
        if (!anyPolygon) {
            result.outcome = TCoverageOutcome::polygonNotFound;
            return result;
        }
    } else if (kind == TBufferKind::nodeCircle) {
        for (TNode* n : nodes) {
            if (n == nullptr)
                continue;
            // A node circle's rectangle is the square of side 2r around the node centre, and the
            // centre is its only point.
            const TRect rect{
                ClampToInt32(std::int64_t{n->x_cent} - r), ClampToInt32(std::int64_t{n->y_cent} - r),
                ClampToInt32(std::int64_t{n->x_cent} + r), ClampToInt32(std::int64_t{n->y_cent} + r)};
            AddElement(g, rect, {n->Position()});
            combine(rect);
        }
        if (g.elements.empty()) {
            result.outcome = TCoverageOutcome::nodeNotFound;
            return result;
        }
    } else {
        // Links are gathered before nodes, and each rectangle is grown by r so that it holds the
        // buffer of radius r.
        for (TLink* l : found.links) {
            if (l == nullptr)
                continue;
            const TRect rect = Grown(l->LinkData->LinkRect, r);
            AddElement(g, rect, l->LinkData->Polyline());
            combine(rect);
        }
        for (TNode* n : nodes) {
            if (n == nullptr || n->MyPolygonList.Count() < 1)
                continue;
            const TRect rect = Grown(n->PolygonRectangle, r);
            AddElement(g, rect, AllVertices(*n));
            combine(rect);
        }
        if (g.elements.empty()) {
            result.outcome = TCoverageOutcome::linkNotFound;
            return result;
        }
    }

    // The zones.
    TRangeFilter filter(net, window);
    std::vector<TNode*> zones;
    hash.ForEachNode([&](TNode& n) {
        // Zones are drawn nodes whose type has a coverage input (nonzero PolygonCoverageList
        // entry), with at least 3 vertices, passing the range filter and the layer test.
        if (!n.IsDrawnN || n.NType < 1 || n.NType > kLastEntityType)
            return;
        if (settings.PolygonCoverageList[n.NType] == 0 || n.MyPolygonList.Count() < 3)
            return;
        if (!filter.PassesNode(n) || !n.ValidLayer(window))
            return;
        zones.push_back(&n);
    });

    // Zones are counted in small batches on up to two threads; the main thread then draws their
    // points, values them in order and asks the poll after each.
    const TElementGrid grid(g.elements, g.coverage);
    // hardware_concurrency may report 0, so the thread count is clamped to 1..2.
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 2u);
    // Each thread gets its own worker, so counters, scratch stamps and near lists are not shared
    // between threads.
    struct TWorker {
        TWorker(const TGathered& g, TBufferKind kind, std::int32_t r, bool intersect)
            : counter(g, kind, r, intersect) {}
        TZoneCounter counter;
        TElementGrid::TScratch scratch;
        std::vector<std::uint32_t> near;
    };
    std::vector<std::unique_ptr<TWorker>> workers;
    for (unsigned t = 0; t < threads; ++t)
        workers.push_back(std::make_unique<TWorker>(g, kind, r, intersect));
    struct TZoneWork {
        double overlap = 0;
        std::vector<std::array<std::int32_t, 3>> spans;
    };
    // A batch's results go into work, one slot per zone at z - first, so the main thread reads
    // them in zone order after the join.
    constexpr std::size_t kBatch = 8;
    std::array<TZoneWork, kBatch> work;
    TWidthEvaluator widths(net, window);
    struct TWrite {
        TNode* node;
        std::size_t slot;
        double value;
    };
    std::vector<TWrite> writes;
    for (std::size_t first = 0; first < zones.size(); first += kBatch) {
        const std::size_t last = std::min(zones.size(), first + kBatch);
        // Threads take zones from this shared atomic counter, so each zone of the batch is counted
        // once.
        std::atomic<std::size_t> next{first};
        std::exception_ptr failure;
        std::mutex failureLock;
        auto count = [&](TWorker& w) {
            try {
                for (std::size_t z = next++; z < last; z = next++) {
                    TZoneWork& out = work[z - first];
                    // Slots are reused across batches, so each is reset before its zone is
                    // counted.
                    out.overlap = 0;
                    out.spans.clear();
                    const TNode& zone = *zones[z];
                    const TCoverageChoice choice = DecodeCoverageInput(
                        settings.PolygonCoverageList[zone.NType], net.NodeDef.TypeOf(zone.NType).atcount);
                    TRect rows;
                    // Zones with no input, or with no positive overlap with the coverage, keep
                    // overlap 0 and no spans.
                    if (choice.input == TCoverageInput::none ||
                        !Overlap(zone.PolygonRectangle, g.coverage, rows))
                        continue;
                    grid.Query(zone.PolygonRectangle, w.near, w.scratch);
                    TCoverageSpan keep;
                    // Spans are stored per zone, not drawn from the worker; the main thread
                    // replays them after the join.
                    if (draw)
                        keep = [&out](std::int32_t y, std::int32_t x0, std::int32_t x1) {
                            out.spans.push_back({y, x0, x1});
                        };
                    const std::int64_t twice = w.counter.Count(zone.MyPolygonList.GetPolygonPoints(),
                                                               zone.PolygonRectangle, rows, w.near, keep);
                    // Count returns halves: 9 gives 4.5, and 1 is then taken from an overlap of at
                    // least 1, giving 3.5.
                    out.overlap = static_cast<double>(twice) / 2;
                    if (out.overlap >= 1)
                        out.overlap -= 1;
                }
            } catch (...) {
                // A failing thread records its exception and moves next to last, which also ends
                // the other thread's loop; the exception is rethrown after the join.
                const std::lock_guard<std::mutex> hold(failureLock);
                failure = std::current_exception();
                next = last;
            }
        };
        // A helper thread is started only for batches with more than one zone.
        if (threads > 1 && last - first > 1) {
            std::thread helper([&] { count(*workers[1]); });
            count(*workers[0]);
            helper.join();
        } else {
            count(*workers[0]);
        }
        if (failure)
            std::rethrow_exception(failure);

        for (std::size_t z = first; z < last; ++z) {
            TNode& zone = *zones[z];
            const TZoneWork& done = work[z - first];
            if (draw) {
                for (const auto& span : done.spans)
                    draw(span[0], span[1], span[2]);
            }
            const TEntityType& type = net.NodeDef.TypeOf(zone.NType);
            // Decoded again from the same settings, since the workers keep only overlap and spans.
            const TCoverageChoice choice =
                DecodeCoverageInput(settings.PolygonCoverageList[zone.NType], type.atcount);
            // The polygon's own area at scale 1 is the whole that the lattice overlap is compared
            // with.
            const double area = zone.MyPolygonList.Area(1.0);
            double v = 0;
            if (choice.input == TCoverageInput::attribute) {
                // An attribute input is read only if it is numeric, within the kInputAttributes
                // limit and present in the zone's values; otherwise the value stays 0.
                if (choice.attribute <= kInputAttributes && IsCoverageAttribute(type, choice.attribute) &&
                    choice.attribute <= zone.ValueCount())
                    v = zone.NValue[static_cast<std::size_t>(choice.attribute - 1)];
            } else if (choice.input == TCoverageInput::sizeExpression1 ||
                       choice.input == TCoverageInput::sizeExpression2) {
                // A size expression that yields no value counts as 0.
                v = widths.LabelValue(zone, choice.input == TCoverageInput::sizeExpression1 ? 1 : 2)
                        .value_or(0);
            }
            const double value = ZoneResult(done.overlap, area, choice.input, v, window.NetworkScale);
            result.total += value;
            ++result.zones;
            // Output attributes sit 10 entries after the inputs in PolygonCoverageList, indexed by
            // zone type.
            const std::int32_t out = settings.PolygonCoverageList[static_cast<std::size_t>(10 + zone.NType)];
            if (choice.input != TCoverageInput::none && IsCoverageAttribute(type, out) &&
                out <= zone.ValueCount()) {
                // Integer outputs are rounded half to even, so 2.5 is stored as 2.
                const double stored = type.Format(out) == 'I' ? RoundHalfEven(value) : value;
                // Writes are held back, so later zones read the original values and a stopped run
                // changes no node.
                writes.push_back({&zone, static_cast<std::size_t>(out - 1), stored});
            }
            // The poll gets zones done and the zone total after each zone; false returns stopped
            // before points are summed or any value is written.
            if (poll && !poll(static_cast<std::int64_t>(z + 1), static_cast<std::int64_t>(zones.size()))) {
                result.outcome = TCoverageOutcome::stopped;
                return result;
            }
        }
    }
    for (const auto& w : workers)
        result.points += w->counter.Points();
    for (const TWrite& w : writes)
        w.node->NValue[w.slot] = w.value;
    result.written = static_cast<std::int64_t>(writes.size());
    // The network is marked modified only when some value was written.
    if (!writes.empty())
        net.Modified = true;
    result.outcome = TCoverageOutcome::done;
    return result;
}

} // namespace zan
