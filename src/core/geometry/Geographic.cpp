/*
 * Converts between plane positions of network points and longitude and latitude stored as 32-bit
 * integers in 1e-7 degree. The projection method chooses how. Method 0 fits local least-squares
 * lines through nearby points with known coordinates. Method 1 is a linear/cosine mapping about a
 * pivot node, and methods 2 and 3 are transverse Mercator and Lambert conformal conic through
 * PROJ, also available as series formulas in TSeriesProjection. Plane offsets are measured from
 * the pivot's plane position, with east mapped to negative x and ShapeYScale giving plane units
 * per degree of latitude. The whole-network routines collect points, split the work over at most
 * two threads, each with its own PROJ object, then write results and mark the network modified.
 */
#include "geometry/Geographic.h"

#include <proj.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <limits>
#include <numbers>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "calc/NumberText.h"
#include "model/Network.h"
#include "model/WindowSettings.h"

namespace zan {
namespace {

// Radians per degree.
constexpr double kDegree = std::numbers::pi / 180.0;
// The series formulas work in miles, so the semi-major axis is converted once.
constexpr double kSemiMajorMiles = kEarthSemiMajorAxis / kMetresPerMile;
// Square of the first eccentricity, used by both series formulas and passed to PROJ as +es.
constexpr double kE2 = kEarthEccentricity * kEarthEccentricity;
// Below this a cosine counts as 0: the point is at a pole, where longitude is undefined.
constexpr double kTinyCosine = 1e-12;
// Networks at least this large are computed on two threads.
constexpr std::size_t kThreadedPoints = 50000;
// Points a thread collects before PROJ computes them in one call.
constexpr std::size_t kChunk = 4096;

// A zero or non-finite scale would divide by zero or spread NaN through every formula, so each
// entry point rejects it first.
bool UsableScale(double scale) {
    return std::isfinite(scale) && scale != 0;
}

// A difference of longitudes brought into (-180, 180].
double LongitudeDifference(double d) {
    // fmod keeps the sign of d, leaving (-360, 360); one fold then lands in (-180, 180]: 350
    // becomes -10, -190 becomes 170, and -180 becomes 180.
    d = std::fmod(d, 360.0);
    if (d > 180)
        d -= 360;
    else if (d <= -180)
        d += 360;
    return d;
}

// Stores values in 1e-7 degree, rounded here: see StoreLongLatDegrees.
bool StoreUnits(double lonU, double latU, std::int32_t& long_, std::int32_t& lat) {
    // Outputs are written only on success, so a caller's previous values survive a failure.
    if (!std::isfinite(lonU) || !std::isfinite(latU))
        return false;
    // Latitude is rounded before its range check, so a value that rounds to exactly ±90 degrees is
    // kept.
    latU = RoundHalfEven(latU);
    if (std::fabs(latU) > 90 * kLongLatUnits)
        return false;
    // Longitude is rounded and then folded into (-180, 180] degrees: 190 degrees in units comes
    // back as -170 degrees, and a value that rounds to -180 becomes +180.
    lonU = RoundHalfEven(std::fmod(lonU, 360 * kLongLatUnits));
    if (lonU > 180 * kLongLatUnits)
        lonU -= 360 * kLongLatUnits;
    else if (lonU <= -180 * kLongLatUnits)
        lonU += 360 * kLongLatUnits;
    long_ = RealToInt32(lonU);
    lat = RealToInt32(latU);
    return true;
}

// One known point of an interpolation.
struct TKnownPoint {
    // Plane position and stored units of one point, all as doubles for the fit.
    double x, y, lon, lat;
};

// Method 0 at `at`: least-squares lines of longitude against x and latitude against y through the
// points within `radius` that have a longitude and a latitude (and, unless ignoreFlags, are marked
// as known). Cells lying farther than the radius on either axis are not looked into. The sums are
// taken about the means, which is the same fit without the cancellation of raw sums of products.
bool Interpolate(const THashTable& hash, TRealPoint at, double radius, bool ignoreFlags, std::int32_t& long_,
                 std::int32_t& lat, std::vector<TKnownPoint>& known) {
    // `known` is caller-owned scratch, so repeated calls reuse its storage; it is emptied first.
    known.clear();
    const double r2 = radius * radius;
    auto visit = [&](const THashEntry& cell) {
        // A cell whose bounds miss the square around `at` cannot hold a point within the radius.
        if (cell.x1 > at.x + radius || cell.x2 < at.x - radius || cell.y1 > at.y + radius ||
            cell.y2 < at.y - radius)
            return;
        for (const TNetworkPoint* q : cell.NodeList) {
            // 0 in either coordinate means unknown, so such points never serve; without
            // ignoreFlags a point must also carry Flag.
            if (q->long_ == 0 || q->lat == 0 || (!ignoreFlags && !q->Flag))
                continue;
            const TRealPoint p = hash.RealPosition(*q);
            const double dx = p.x - at.x;
            const double dy = p.y - at.y;
            // The circle test is inclusive, so a point exactly at the radius counts; with radius 0
            // only points at `at` itself do.
            if (dx * dx + dy * dy <= r2)
                known.push_back({p.x, p.y, static_cast<double>(q->long_), static_cast<double>(q->lat)});
        }
    };
    // The cells the circle's box covers, when that is fewer than all cells.
    constexpr double kPlane = 600000;
    // Clamping keeps the cell indices bounded when the radius is huge or infinite, before they are
    // cast to integers.
    const double left = std::clamp(at.x - radius, -kPlane, kPlane);
    const double right = std::clamp(at.x + radius, -kPlane, kPlane);
    const double top = std::clamp(at.y - radius, -kPlane, kPlane);
    const double bottom = std::clamp(at.y + radius, -kPlane, kPlane);
    const auto cx1 = static_cast<std::int64_t>(std::floor(left / hash.MyXCellSize));
    const auto cx2 = static_cast<std::int64_t>(std::floor(right / hash.MyXCellSize));
    const auto cy1 = static_cast<std::int64_t>(std::floor(top / hash.MyYCellSize));
    const auto cy2 = static_cast<std::int64_t>(std::floor(bottom / hash.MyYCellSize));
    // Addressing cells one by one is used only when the box covers no more cells than the table
    // holds. Radius 10 with cells of size 5 around (0, 0) gives indices -2..2 on each axis, 25
    // addresses. Otherwise every cell is visited and filtered by its bounds.
    if ((cx2 - cx1 + 1) * (cy2 - cy1 + 1) <= hash.Count()) {
        for (std::int64_t cy = cy1; cy <= cy2; ++cy) {
            for (std::int64_t cx = cx1; cx <= cx2; ++cx) {
                // A null result from Address is skipped.
                if (const THashEntry* cell = hash.Address(cx * hash.MyXCellSize, cy * hash.MyYCellSize))
                    visit(*cell);
            }
        }
    } else {
        for (const THashEntry* cell : hash)
            visit(*cell);
    }

    // A line needs at least two points.
    if (known.size() < 2)
        return false;
    // Fit example: points at x 0 and 10 with longitudes 100 and 200 give means 5 and 150, sxx =
    // 50, sxlon = 500, slope 10, so a point at x 5 gets 150. Latitude is fitted against y the same
    // way, independently.
    const double n = static_cast<double>(known.size());
    double mx = 0, my = 0, mlon = 0, mlat = 0;
    for (const TKnownPoint& k : known) {
        mx += k.x;
        my += k.y;
        mlon += k.lon;
        mlat += k.lat;
    }
    mx /= n;
    my /= n;
    mlon /= n;
    mlat /= n;
    double sxx = 0, syy = 0, sxlon = 0, sylat = 0;
    for (const TKnownPoint& k : known) {
        sxx += (k.x - mx) * (k.x - mx);
        syy += (k.y - my) * (k.y - my);
        sxlon += (k.x - mx) * (k.lon - mlon);
        sylat += (k.y - my) * (k.lat - mlat);
    }
    // Points all on one vertical (or horizontal) line give no slope; rounding of the means leaves
    // a spread of far less than a millionth of a plane unit.
    constexpr double kNoSpread = 1e-12;
    // The threshold grows with the point count, since sxx and syy are sums over all points.
    if (sxx <= kNoSpread * n || syy <= kNoSpread * n)
        return false;
    const double lonU = mlon + sxlon / sxx * (at.x - mx);
    const double latU = mlat + sylat / syy * (at.y - my);
    return StoreUnits(lonU, latU, long_, lat);
}

// Method 1's inverse for a point at `at`, pivot at `pivotAt` with stored long0, lat0.
bool LinearCosineInverse(TRealPoint at, TRealPoint pivotAt, std::int32_t long0, std::int32_t lat0,
                         double scale, std::int32_t& long_, std::int32_t& lat) {
    // The latitude offset is the plane y offset over the scale: with 60 plane units per degree, 30
    // units above the pivot is 0.5 degree, 5000000 units. It is rounded before the pivot's stored
    // latitude is added, so the sum stays whole.
    const double latU = RoundHalfEven((at.y - pivotAt.y) * kLongLatUnits / scale) + lat0;
    if (!std::isfinite(latU) || std::fabs(latU) > 90 * kLongLatUnits)
        return false;
    // The cosine uses the new point's latitude, not the pivot's; at a pole the longitude is
    // undefined and the point fails.
    const double c = std::cos(std::fabs(latU) / kLongLatUnits * kDegree);
    if (!(c > kTinyCosine))
        return false;
    // East maps to negative x, hence the minus: at 60 degrees (cosine 0.5) with scale 60, an x
    // offset of +15 is 15 / 30 = 0.5 degree west of the pivot.
    const double lonU = RoundHalfEven((at.x - pivotAt.x) * (-kLongLatUnits / (c * scale))) + long0;
    return StoreUnits(lonU, latU, long_, lat);
}

// Method 1's forward projection: the plane offset from the pivot.
TRealPoint LinearCosineForward(double lonDeg, double latDeg, double lon0Deg, double lat0Deg, double scale) {
    // The same mapping forward, with the longitude difference folded into (-180, 180] so points
    // across the antimeridian stay near the pivot.
    return {std::cos(std::fabs(latDeg) * kDegree) * -scale * LongitudeDifference(lonDeg - lon0Deg),
            (latDeg - lat0Deg) * scale};
}

// Splits [0, n) among threads running part(begin, end); small runs stay on this thread.
template <class F> void RunInParts(std::size_t n, F&& part) {
    // Below kThreadedPoints everything runs on the calling thread.
    if (n < kThreadedPoints) {
        part(std::size_t{0}, n);
        return;
    }
    // The second thread takes [half, n) while this thread does [0, half), so `part` must touch
    // only its own index range.
    const std::size_t half = n / 2;
    std::exception_ptr error;
    std::thread second;
    try {
        second = std::thread([&] {
            try {
                part(half, n);
            } catch (...) {
                // `error` is written only by the second thread and read after join, which orders
                // the two.
                error = std::current_exception();
            }
        });
    } catch (const std::system_error&) {
        // No second thread to be had: all on this one.
        part(std::size_t{0}, n);
        return;
    }
    try {
        part(std::size_t{0}, half);
    } catch (...) {
        // The thread is joined before rethrowing: destroying a joinable std::thread calls
        // std::terminate, and the thread's lambda still refers to this frame's locals.
        second.join();
        throw;
    }
    second.join();
    if (error)
        std::rethrow_exception(error);
}

// Splits the table's cells into two runs of about equal point counts, given to part(first, last,
// index) on two threads; a small table stays on this thread as one run. Each point is in one cell,
// so the runs touch disjoint points.
template <class F> void ForCellsInParts(const THashTable& hash, F&& part) {
    // The cell pointers are copied into an array so that the runs can be handed out as pointer
    // ranges.
    std::vector<THashEntry*> cells(hash.begin(), hash.end());
    std::size_t total = 0;
    for (const THashEntry* cell : cells)
        total += static_cast<std::size_t>(cell->NodeList.Count());
    THashEntry* const* first = cells.data();
    THashEntry* const* last = first + cells.size();
    if (total < kThreadedPoints) {
        part(first, last, 0);
        return;
    }
    THashEntry* const* split = first;
    // The split advances until the first run holds at least half the points: counts 10, 30, 20 and
    // 40 (total 100) put the first three cells (60 points) in run 0 and the last (40) in run 1.
    for (std::size_t sum = 0; split != last && sum < total / 2; ++split)
        sum += static_cast<std::size_t>((*split)->NodeList.Count());
    std::exception_ptr error;
    std::thread second;
    try {
        second = std::thread([&] {
            try {
                // The second thread gets index 1 and the calling thread index 0, so `part` can
                // store per-run results without sharing a slot.
                part(split, last, 1);
            } catch (...) {
                error = std::current_exception();
            }
        });
    } catch (const std::system_error&) {
        // If no thread can be created, one run covers every cell, with index 0.
        part(first, last, 0);
        return;
    }
    try {
        part(first, split, 0);
    } catch (...) {
        second.join();
        throw;
    }
    second.join();
    if (error)
        std::rethrow_exception(error);
}

// Text of a real for a PROJ definition, independent of the locale.
std::string ProjNumber(double v) {
    // std::to_chars writes the shortest text that reads back to the same double and ignores the
    // locale; 32 characters hold any double in that form.
    std::array<char, 32> text{};
    const auto result = std::to_chars(text.data(), text.data() + text.size(), v);
    return std::string(text.data(), result.ptr);
}

// Parallel arrays: x[i] and y[i] belong to points[i], first as degrees and then as plane offsets.
struct TPointsOfRun {
    std::vector<TNetworkPoint*> points;
    std::vector<double> x, y;
};

} // namespace

// ---- shared helpers ----

bool PivotUsable(const TNode* pivot) {
    if (pivot == nullptr)
        return false;
    // The values are widened to 64 bits first, so llabs of the smallest 32-bit value cannot
    // overflow.
    const std::int64_t lon = pivot->long_;
    const std::int64_t lat = pivot->lat;
    // The limits are one unit beyond 180 and 90 degrees; a pivot at exactly 0, 0 counts as having
    // no coordinates.
    return std::llabs(lon) <= 1800000001 && std::llabs(lat) <= 900000001 && !(lon == 0 && lat == 0);
}

TNode* FindPivot(const TNetwork& net, const std::string& name, const TWindowSettings& w) {
    // An empty name finds no pivot and does no search.
    if (name.empty())
        return nullptr;
    return net.Hash.FindNodeByName(name, false, w);
}

bool SkippedPoint(const TNetworkPoint& point, bool onlyZeros, bool onlyFrees) {
    // With onlyZeros a point is skipped only when both coordinates are set; a point with either at
    // 0 is recomputed.
    if (onlyZeros && point.long_ != 0 && point.lat != 0)
        return true;
    if (!onlyFrees)
        return false;
    const TNode* node = point.AsNode();
    // With onlyFrees only nodes without links are processed; shape points are always skipped.
    return node == nullptr || !node->LinkList.empty();
}

bool StoreLongLatDegrees(double lonDeg, double latDeg, std::int32_t& long_, std::int32_t& lat) {
    if (!std::isfinite(lonDeg) || !std::isfinite(latDeg))
        return false;
    // Bring a far longitude near first, so that its units stay well within a double's integers.
    return StoreUnits(std::fmod(lonDeg, 360.0) * kLongLatUnits, latDeg * kLongLatUnits, long_, lat);
}

// ---- the formulas ----

TRealPoint TransverseMercatorMiles(double lonDeg, double latDeg, double lon0Deg) {
    constexpr double A0 = 0.9983242984445608;
    constexpr double A2 = 0.00251460707288079;
    constexpr double A4 = 2.639046620306461e-6;
    constexpr double A6 = 3.418046136921648e-9;
    const double phi = latDeg * kDegree;
    const double s = std::sin(phi);
    const double c = std::cos(phi);
    const double tanPhi = s / c;
    // A is the longitude difference from the central meridian, folded into (-180, 180], in radians
    // and times cos φ; both series below are in powers of A.
    const double A = LongitudeDifference(lonDeg - lon0Deg) * kDegree * c;
    const double T = tanPhi * tanPhi;
    const double C = kE2 * c * c / (1 - kE2);
    const double nu = kSemiMajorMiles / std::sqrt(1 - kE2 * s * s);
    const double M = kSemiMajorMiles *
                     (A0 * phi - A2 * std::sin(2 * phi) + A4 * std::sin(4 * phi) - A6 * std::sin(6 * phi));
    const double A2p = A * A;
    const double A3 = A2p * A;
    const double A4p = A2p * A2p;
    const double A5 = A4p * A;
    const double A6p = A4p * A2p;
    // Easting and northing in miles, measured from the central meridian lon0Deg and from the
    // equator, not from the pivot; Forward subtracts the pivot's own result.
    const double east =
        nu * (A + (1 - T + C) * A3 / 6 + (5 - 18 * T + T * T + 14 * C - 58 * T * C + 13 * C * C) * A5 / 120);
    const double north = M + nu * tanPhi *
                                 (A2p / 2 + (5 - T + 9 * C + 4 * C * C) * A4p / 24 +
                                  (61 - 58 * T + T * T + 270 * C - 330 * T * C + 445 * C * C) * A6p / 720);
    return {east, north};
}

TRealPoint LambertConformalMiles(double lonDeg, double latDeg, double lon0Deg, double lat0Deg) {
    const double phi0 = lat0Deg * kDegree;
    const double n = std::sin(phi0);
    // The cone constant is sin of lat0; at the equator it is 0 and would divide, so the origin is
    // returned and TSeriesProjection marks itself degenerate.
    if (n == 0)
        return {0, 0};
    // ln t(phi) = -1/2 [ln((1 + sin phi)/(1 - sin phi)) - e ln((1 + e sin phi)/(1 - e sin phi))]
    auto lnT = [](double phiRad) {
        // ρ grows as t(φ)^n, so ρ is computed as exp of n times a difference of these logarithms.
        const double s = std::sin(phiRad);
        const double es = kEarthEccentricity * s;
        return -0.5 * (std::log((1 + s) / (1 - s)) - kEarthEccentricity * std::log((1 + es) / (1 - es)));
    };
    const double s0 = std::sin(phi0);
    const double rhoFactor = kSemiMajorMiles * std::cos(phi0) / std::sqrt(1 - kE2 * s0 * s0) / n;
    // t(φ0)^n over itself is 1, so ρ0 reduces to the factor.
    const double rho0 = rhoFactor; // t(phi0)^n / t(phi0)^n
    const double rho = rhoFactor * std::exp(n * (lnT(latDeg * kDegree) - lnT(phi0)));
    const double theta = n * LongitudeDifference(lonDeg - lon0Deg) * kDegree;
    // Measured from (lon0Deg, lat0Deg), which itself maps to (0, 0).
    return {rho * std::sin(theta), rho0 - rho * std::cos(theta)};
}

TSeriesProjection::TSeriesProjection(std::int32_t method, double lon0Deg, double lat0Deg, double scale)
    : method_(method), lon0_(lon0Deg), lat0_(lat0Deg), scale_(scale) {
    // Lambert at the equator or an unusable scale makes the projection degenerate; only
    // IterativeInverse checks this flag.
    degenerate_ = !UsableScale(scale) || (method == 3 && std::sin(lat0Deg * kDegree) == 0);
    // Method 3 picks Lambert and every other method transverse Mercator. The pivot's own result is
    // kept so that Forward can give offsets from the pivot.
    pivotMiles_ = method == 3 ? LambertConformalMiles(lon0Deg, lat0Deg, lon0Deg, lat0Deg)
                              : TransverseMercatorMiles(lon0Deg, lat0Deg, lon0Deg);
}

bool TSeriesProjection::Forward(double lonDeg, double latDeg, TRealPoint& offset) const {
    const TRealPoint miles = method_ == 3 ? LambertConformalMiles(lonDeg, latDeg, lon0_, lat0_)
                                          : TransverseMercatorMiles(lonDeg, latDeg, lon0_);
    // Miles over miles per degree of latitude, times the scale, gives plane units; x is negated so
    // that east goes to negative x, as in the other methods.
    const TRealPoint result{-scale_ * (miles.x - pivotMiles_.x) / kMilesPerDegreeLatitude,
                            scale_ * (miles.y - pivotMiles_.y) / kMilesPerDegreeLatitude};
    // offset is written only for a finite result.
    if (!std::isfinite(result.x) || !std::isfinite(result.y))
        return false;
    offset = result;
    return true;
}

bool TSeriesProjection::IterativeInverse(TRealPoint offset, double& lonDeg, double& latDeg) const {
    if (degenerate_)
        return false;
    // The starting estimate divides by the cosine of the pivot's latitude, so a pivot at a pole
    // fails.
    const double c0 = std::cos(lat0_ * kDegree);
    if (!(c0 > kTinyCosine))
        return false;
    // The start: the Linear/Cosine estimate with the pivot's latitude, in whole 1e-7 degrees.
    double lambda =
        (RoundHalfEven(-offset.x * kLongLatUnits / (scale_ * c0)) + RoundHalfEven(lon0_ * kLongLatUnits)) /
        kLongLatUnits;
    double phi = (RoundHalfEven(offset.y * kLongLatUnits / scale_) + RoundHalfEven(lat0_ * kLongLatUnits)) /
                 kLongLatUnits;
    // A step of 1/3600000 degree for the finite differences.
    constexpr double delta = 1.0 / 3600000.0;
    // Four fixed rounds of a difference step. x is treated as depending on longitude alone and y
    // on latitude alone. Both slopes come from one Forward call stepped +delta in longitude and
    // -delta in latitude, and a zero slope ends the search with a failure.
    for (int round = 0; round < 4; ++round) {
        TRealPoint p1, p2;
        if (!Forward(lambda, phi, p1) || !Forward(lambda + delta, phi - delta, p2))
            return false;
        const double dx = p2.x - p1.x;
        const double dy = p2.y - p1.y;
        if (dx == 0 || dy == 0)
            return false;
        lambda += (offset.x - p1.x) * delta / dx;
        // Latitude was stepped by -delta, hence the negated step here.
        phi += (offset.y - p1.y) * -delta / dy;
    }
    if (!std::isfinite(lambda) || !std::isfinite(phi))
        return false;
    lonDeg = lambda;
    latDeg = phi;
    return true;
}

// ---- PROJ ----

struct TProjProjection::Impl {
    // Owned handles: pj belongs to context, so the destructor frees pj before context.
    PJ_CONTEXT* context = nullptr;
    PJ* pj = nullptr;
    double factor = 0; // plane units per metre of easting or northing
    // The pivot's projected easting and northing in metres, subtracted so that results are offsets
    // from the pivot.
    double pivotEast = 0, pivotNorth = 0;

    ~Impl() {
        if (pj != nullptr)
            proj_destroy(pj);
        if (context != nullptr)
            proj_context_destroy(context);
    }
};

TProjProjection::TProjProjection(std::int32_t method, double lon0Deg, double lat0Deg, double scale)
    : impl_(std::make_unique<Impl>()) {
    // Any early return leaves pj null, so Valid() reports false and every transform yields NaN.
    if ((method != 2 && method != 3) || !UsableScale(scale) || !std::isfinite(lon0Deg) ||
        !std::isfinite(lat0Deg))
        return;
    if (method == 3 && std::sin(lat0Deg * kDegree) == 0)
        return;
    // The ellipsoid uses the same constants as the series formulas. Method 2 is transverse
    // Mercator on the pivot's meridian with latitude origin 0. Method 3 is Lambert with one
    // standard parallel at the pivot's latitude, which is also its origin.
    const std::string ellipsoid = " +a=" + ProjNumber(kEarthSemiMajorAxis) + " +es=" + ProjNumber(kE2);
    const std::string definition =
        method == 2
            ? "+proj=tmerc +lat_0=0 +lon_0=" + ProjNumber(lon0Deg) + " +k_0=1 +x_0=0 +y_0=0" + ellipsoid
            : "+proj=lcc +lat_1=" + ProjNumber(lat0Deg) + " +lat_0=" + ProjNumber(lat0Deg) +
                  " +lon_0=" + ProjNumber(lon0Deg) + " +k_0=1 +x_0=0 +y_0=0" + ellipsoid;
    impl_->context = proj_context_create();
    if (impl_->context == nullptr)
        return;
    // Failures are reported through results, not printed.
    proj_log_level(impl_->context, PJ_LOG_NONE);
    impl_->pj = proj_create(impl_->context, definition.c_str());
    if (impl_->pj == nullptr)
        return;
    // PROJ takes radians; the pivot's projected position becomes the origin for every offset.
    PJ_COORD pivot =
        proj_trans(impl_->pj, PJ_FWD, proj_coord(proj_torad(lon0Deg), proj_torad(lat0Deg), 0, 0));
    // A pivot that cannot be projected makes the whole projection invalid.
    if (!std::isfinite(pivot.xy.x) || !std::isfinite(pivot.xy.y)) {
        proj_destroy(impl_->pj);
        impl_->pj = nullptr;
        return;
    }
    impl_->pivotEast = pivot.xy.x;
    impl_->pivotNorth = pivot.xy.y;
    // The scale is plane units per degree of latitude; divided by metres per degree of latitude it
    // gives plane units per metre.
    impl_->factor = scale / (kMilesPerDegreeLatitude * kMetresPerMile);
}

TProjProjection::~TProjProjection() = default;

bool TProjProjection::Valid() const {
    return impl_->pj != nullptr;
}

bool TProjProjection::Forward(double lonDeg, double latDeg, TRealPoint& offset) const {
    // One point goes through the batch path, where any failure shows up as a non-finite value.
    double x = lonDeg, y = latDeg;
    ForwardMany(&x, &y, 1);
    if (!std::isfinite(x) || !std::isfinite(y))
        return false;
    offset = {x, y};
    return true;
}

bool TProjProjection::Inverse(TRealPoint offset, double& lonDeg, double& latDeg) const {
    double x = offset.x, y = offset.y;
    InverseMany(&x, &y, 1);
    if (!std::isfinite(x) || !std::isfinite(y))
        return false;
    lonDeg = x;
    latDeg = y;
    return true;
}

// Converts in place: x and y enter as degrees of longitude and latitude and leave as plane offsets
// from the pivot, with NaN for each point that failed.
void TProjProjection::ForwardMany(double* x, double* y, std::size_t n) const {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    if (!Valid()) {
        std::fill_n(x, n, nan);
        std::fill_n(y, n, nan);
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        // Radians in place, as PROJ expects for geographic input.
        x[i] = proj_torad(x[i]);
        y[i] = proj_torad(y[i]);
    }
    // Strided in-place transform of the two arrays; a point PROJ cannot transform gets a
    // non-finite value and the batch goes on.
    proj_trans_generic(impl_->pj, PJ_FWD, x, sizeof(double), n, y, sizeof(double), n, nullptr, 0, 0, nullptr,
                       0, 0);
    for (std::size_t i = 0; i < n; ++i) {
        const double px = -impl_->factor * (x[i] - impl_->pivotEast);
        const double py = impl_->factor * (y[i] - impl_->pivotNorth);
        const bool ok = std::isfinite(px) && std::isfinite(py);
        x[i] = ok ? px : nan;
        y[i] = ok ? py : nan;
    }
    // Clears the error state that failed points leave on the object, so it does not carry into the
    // next batch.
    proj_errno_reset(impl_->pj);
}

void TProjProjection::InverseMany(double* x, double* y, std::size_t n) const {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    if (!Valid()) {
        std::fill_n(x, n, nan);
        std::fill_n(y, n, nan);
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        // Undoes the forward mapping: plane offsets back to metres, with the sign of x reversed
        // again.
        x[i] = impl_->pivotEast - x[i] / impl_->factor;
        y[i] = impl_->pivotNorth + y[i] / impl_->factor;
    }
    proj_trans_generic(impl_->pj, PJ_INV, x, sizeof(double), n, y, sizeof(double), n, nullptr, 0, 0, nullptr,
                       0, 0);
    for (std::size_t i = 0; i < n; ++i) {
        const bool ok = std::isfinite(x[i]) && std::isfinite(y[i]);
        // Degrees out; failures become NaN.
        x[i] = ok ? proj_todeg(x[i]) : nan;
        y[i] = ok ? proj_todeg(y[i]) : nan;
    }
    proj_errno_reset(impl_->pj);
}

// ---- one point ----

bool ComputeLongLat(const TNetwork& net, const TWindowSettings& w, const TNetworkPoint& point,
                    std::int32_t& long_, std::int32_t& lat) {
    // The outputs start as the point's own values, so a true result with nothing computed leaves
    // them as they were.
    long_ = point.long_;
    lat = point.lat;
    const TGeoParameters& g = w.Geo;
    const TNode* pivot = FindPivot(net, g.PivotNodeName, w);
    // Without a usable pivot the point keeps its values and the call reports success, whatever the
    // method.
    if (!PivotUsable(pivot))
        return true;
    if (!UsableScale(g.ShapeYScale))
        return false;
    const TRealPoint at = net.Hash.RealPosition(point);
    switch (g.ProjectionMethod) {
    case 0: {
        // Method 0 never skips a point for having coordinates, and a skipped point reports
        // failure, unlike methods 1 to 3.
        if (SkippedPoint(point, false, g.OnlyFreeNodes))
            return false;
        std::vector<TKnownPoint> known;
        // ShapeYScale is plane units per degree of latitude, so the radius is InterpolationRange
        // sixtieths of a degree: range 30 with scale 1000 gives 500 plane units. With ignoreFlags
        // every point with both values serves, the point itself included.
        const double radius = std::fabs(g.InterpolationRange * g.ShapeYScale / 60);
        return Interpolate(net.Hash, at, radius, true, long_, lat, known);
    }
    case 1:
        // A skipped point keeps its values and reports success.
        if (SkippedPoint(point, g.ProjectionZeros, g.OnlyFreeNodes))
            return true;
        return LinearCosineInverse(at, net.Hash.RealPosition(*pivot), pivot->long_, pivot->lat, g.ShapeYScale,
                                   long_, lat);
    case 2:
    case 3: {
        if (SkippedPoint(point, g.ProjectionZeros, g.OnlyFreeNodes))
            return true;
        // A PROJ projection centred on the pivot is built for this one call.
        const TProjProjection projection(g.ProjectionMethod, pivot->long_ / kLongLatUnits,
                                         pivot->lat / kLongLatUnits, g.ShapeYScale);
        const TRealPoint pivotAt = net.Hash.RealPosition(*pivot);
        double lonDeg = 0, latDeg = 0;
        return projection.Inverse({at.x - pivotAt.x, at.y - pivotAt.y}, lonDeg, latDeg) &&
               StoreLongLatDegrees(lonDeg, latDeg, long_, lat);
    }
    default:
        return true;
    }
}

bool SetLongLat(const TNetwork& net, const TWindowSettings& w, TNetworkPoint& point) {
    // Starts from the point's values and writes them back either way; the helpers change the
    // outputs only on success, so a failure leaves the point as it was.
    std::int32_t long_ = point.long_;
    std::int32_t lat = point.lat;
    const bool ok = ComputeLongLat(net, w, point, long_, lat);
    point.long_ = long_;
    point.lat = lat;
    return ok;
}

TPlaneProjector::TPlaneProjector(const TNetwork& net, const TWindowSettings& w) {
    const TGeoParameters& g = w.Geo;
    method_ = g.ProjectionMethod;
    scale_ = g.ShapeYScale;
    const TNode* pivot = FindPivot(net, g.PivotNodeName, w);
    // The projector stays invalid unless the method is 1 to 3 and both pivot and scale are usable;
    // Project then always fails.
    if (method_ < 1 || method_ > 3 || !PivotUsable(pivot) || !UsableScale(scale_))
        return;
    pivotAt_ = net.Hash.RealPosition(*pivot);
    lon0_ = pivot->long_ / kLongLatUnits;
    lat0_ = pivot->lat / kLongLatUnits;
    // Method 1 needs no PROJ object.
    if (method_ == 1) {
        valid_ = true;
        return;
    }
    proj_ = std::make_unique<TProjProjection>(method_, lon0_, lat0_, scale_);
    // Methods 2 and 3 are valid only if PROJ accepted the definition and projected the pivot.
    valid_ = proj_->Valid();
}

TPlaneProjector::~TPlaneProjector() = default;

bool TPlaneProjector::Project(double lonDeg, double latDeg, TRealPoint& plane) const {
    if (!valid_)
        return false;
    TRealPoint offset;
    if (method_ == 1)
        offset = LinearCosineForward(lonDeg, latDeg, lon0_, lat0_, scale_);
    else if (!proj_->Forward(lonDeg, latDeg, offset))
        return false;
    // The offset plus the pivot's plane position gives the absolute plane position.
    const TRealPoint result{pivotAt_.x + offset.x, pivotAt_.y + offset.y};
    if (!std::isfinite(result.x) || !std::isfinite(result.y))
        return false;
    plane = result;
    return true;
}

bool ProjectLongLat(const TNetwork& net, const TWindowSettings& w, double lonDeg, double latDeg,
                    TRealPoint& plane) {
    // Builds a projector and its PROJ object on every call; for many points a single
    // TPlaneProjector can be reused instead.
    const TPlaneProjector projector(net, w);
    return projector.Project(lonDeg, latDeg, plane);
}

// ---- the whole network ----

TGeoOutcome ComputeLongLatFromXY(TNetwork& net, TWindowSettings& w) {
    const TGeoParameters& g = w.Geo;
    TGeoOutcome outcome;
    // Every method needs the scale: it is the interpolation's radius too.
    if (!UsableScale(g.ShapeYScale))
        return {"Failed"};
    if (g.ProjectionMethod == 0) {
        // Known points are those with both values; points filled now do not serve later ones.
        net.Hash.ForEachPoint([](TNetworkPoint& p) { p.Flag = p.long_ != 0 && p.lat != 0; });
        const double radius = std::fabs(g.InterpolationRange * g.ShapeYScale / 60);
        std::vector<TKnownPoint> known;
        // Runs on one thread in table order. Failed counts points skipped for already having both
        // values as well as failed fits, and Status reports that count.
        net.Hash.ForEachPoint([&](TNetworkPoint& p) {
            std::int32_t long_ = p.long_, lat = p.lat;
            // Interpolate is called with ignoreFlags false, so only the points flagged above serve
            // as known points.
            if (!SkippedPoint(p, true, g.OnlyFreeNodes) &&
                Interpolate(net.Hash, net.Hash.RealPosition(p), radius, false, long_, lat, known)) {
                p.long_ = long_;
                p.lat = lat;
                ++outcome.Changed;
            } else {
                ++outcome.Failed;
            }
        });
        outcome.Status = std::to_string(outcome.Failed) + " missed";
    } else {
        const TNode* pivot = FindPivot(net, g.PivotNodeName, w);
        if (pivot == nullptr)
            return {"Name not found"};
        if (!PivotUsable(pivot))
            return {"Pivot node issues"};
        if (g.ProjectionMethod < 1 || g.ProjectionMethod > 3)
            return {"Failed"};
        // The pivot's values are read before the run, which recomputes the pivot too.
        const TRealPoint pivotAt = net.Hash.RealPosition(*pivot);
        const std::int32_t long0 = pivot->long_;
        const std::int32_t lat0 = pivot->lat;
        // One slot per run, filled by run index and summed once both threads are done.
        std::array<std::int64_t, 2> changed{}, failed{};
        ForCellsInParts(net.Hash, [&](THashEntry* const* first, THashEntry* const* last, int part) {
            // Points go through in chunks: PROJ inverts a chunk in one call.
            std::unique_ptr<TProjProjection> projection;
            // Each run builds its own PROJ object, so the two threads never share one; method 1
            // leaves it null and uses LinearCosineInverse.
            if (g.ProjectionMethod != 1)
                projection = std::make_unique<TProjProjection>(g.ProjectionMethod, long0 / kLongLatUnits,
                                                               lat0 / kLongLatUnits, g.ShapeYScale);
            std::vector<TNetworkPoint*> points;
            std::vector<double> x, y;
            // Counted here, not in shared memory the other thread writes to.
            std::int64_t written = 0, missed = 0;
            points.reserve(kChunk);
            x.reserve(kChunk);
            y.reserve(kChunk);
            auto flush = [&] {
                if (projection)
                    projection->InverseMany(x.data(), y.data(), x.size());
                for (std::size_t i = 0; i < points.size(); ++i) {
                    TNetworkPoint& p = *points[i];
                    // For method 1 the pivot position is added back, because LinearCosineInverse
                    // takes an absolute position and subtracts the pivot itself. Either path
                    // writes into the point only on success.
                    const bool ok = projection
                                        ? StoreLongLatDegrees(x[i], y[i], p.long_, p.lat)
                                        : LinearCosineInverse({x[i] + pivotAt.x, y[i] + pivotAt.y}, pivotAt,
                                                              long0, lat0, g.ShapeYScale, p.long_, p.lat);
                    // Increments whichever of the two counters the result selects.
                    ++(ok ? written : missed);
                }
                points.clear();
                x.clear();
                y.clear();
            };
            for (; first != last; ++first) {
                for (TNetworkPoint* p : (*first)->NodeList) {
                    // Skipped points count neither as changed nor as failed.
                    if (SkippedPoint(*p, g.ProjectionZeros, g.OnlyFreeNodes))
                        continue;
                    const TRealPoint at = net.Hash.RealPosition(*p);
                    points.push_back(p);
                    // Offsets from the pivot, the input InverseMany expects.
                    x.push_back(at.x - pivotAt.x);
                    y.push_back(at.y - pivotAt.y);
                    // A full chunk is converted at once; the last, partial chunk is flushed after
                    // the loop.
                    if (points.size() == kChunk)
                        flush();
                }
            }
            flush();
            changed[static_cast<std::size_t>(part)] = written;
            failed[static_cast<std::size_t>(part)] = missed;
        });
        outcome.Changed = changed[0] + changed[1];
        outcome.Failed = failed[0] + failed[1];
        outcome.Status = "Finished";
    }
    net.Hash.fixlonglat();
    if (outcome.Changed > 0)
        net.Modified = true;
    return outcome;
}

TGeoOutcome ComputeXYFromLongLat(TNetwork& net, TWindowSettings& w) {
    const TGeoParameters& g = w.Geo;
    // Method 0 has no forward direction.
    if (g.ProjectionMethod < 1 || g.ProjectionMethod > 3)
        return {"Not available"};
    const TNode* pivot = FindPivot(net, g.PivotNodeName, w);
    if (pivot == nullptr)
        return {"Name not found"};
    if (!PivotUsable(pivot))
        return {"Pivot node issues"};
    // The projector only checks that the projection can be built; the work below builds its own
    // projections per run.
    const TPlaneProjector projector(net, w);
    if (!projector.Valid())
        return {"Failed"};
    const TRealPoint pivotAt = net.Hash.RealPosition(*pivot);
    const double lon0 = pivot->long_ / kLongLatUnits;
    const double lat0 = pivot->lat / kLongLatUnits;

    // The new positions first (on two threads for large networks), indexed by WorkIndex; the table
    // then moves every point in one rebuild.
    TPointsOfRun run;
    net.Hash.ForEachPoint([&](TNetworkPoint& p) {
        // -1 marks points without both coordinates, which are neither moved nor counted.
        p.WorkIndex = -1;
        if (p.long_ == 0 || p.lat == 0)
            return;
        p.WorkIndex = static_cast<std::int32_t>(run.points.size());
        run.points.push_back(&p);
        // Degrees for now; replaced in place by plane offsets below.
        run.x.push_back(p.long_ / kLongLatUnits);
        run.y.push_back(p.lat / kLongLatUnits);
    });
    // Each run converts only its own index range with its own projection, so the threads share no
    // PROJ object.
    RunInParts(run.points.size(), [&](std::size_t begin, std::size_t end) {
        if (g.ProjectionMethod == 1) {
            for (std::size_t i = begin; i < end; ++i) {
                const TRealPoint offset = LinearCosineForward(run.x[i], run.y[i], lon0, lat0, g.ShapeYScale);
                run.x[i] = offset.x;
                run.y[i] = offset.y;
            }
            return;
        }
        const TProjProjection projection(g.ProjectionMethod, lon0, lat0, g.ShapeYScale);
        projection.ForwardMany(run.x.data() + begin, run.y.data() + begin, end - begin);
    });
    TGeoOutcome outcome;
    // The callback sets `at` only for the points it moves, and counts each outcome.
    net.Hash.Reposition(
        [&](TNetworkPoint& p, TRealPoint& at) {
            // Only the points numbered above: a point the table holds outside its cells keeps
            // whatever number an earlier run gave it.
            const auto i = static_cast<std::size_t>(p.WorkIndex);
            if (p.WorkIndex < 0 || i >= run.points.size() || run.points[i] != &p)
                return;
            const TRealPoint to{pivotAt.x + run.x[i], pivotAt.y + run.y[i]};
            // A point that failed to project is not given a new position and counts as failed.
            if (!std::isfinite(to.x) || !std::isfinite(to.y)) {
                ++outcome.Failed;
                return;
            }
            at = to;
            ++outcome.Changed;
        },
        net.Hash.MyXCellSize, net.Hash.MyYCellSize, w);
    net.Hash.fixlonglat();
    if (outcome.Changed > 0)
        net.Modified = true;
    outcome.Status = "X, Y computed";
    return outcome;
}

TGeoOutcome EstimateScale(const TNetwork& net, const TWindowSettings& w, double& scale) {
    const TGeoParameters& g = w.Geo;
    if (g.ProjectionMethod < 1 || g.ProjectionMethod > 3)
        return {"Not available"};
    // Beyond the pivot test, a node needs both coordinates non-zero, since either at 0 means
    // unknown.
    auto known = [](const TNode* n) { return PivotUsable(n) && n->long_ != 0 && n->lat != 0; };
    const TNode* p = FindPivot(net, g.PivotNodeName, w);
    if (!known(p))
        return {"Pivot node issue"};
    const TNode* q = FindPivot(net, g.SecondNodeName, w);
    if (!known(q))
        return {"Second node issue"};
    // The same latitude gives no difference to divide by.
    if (q->lat == p->lat)
        return {"Failed"};
    const double yP = net.Hash.RealPosition(*p).y;
    const double yQ = net.Hash.RealPosition(*q).y;
    // The first estimate is the plane y difference over the latitude difference in degrees: y 0
    // and 120 at 40 and 42 degrees give 60 plane units per degree. For method 1 this is the
    // result.
    double s = (yP - yQ) * -kLongLatUnits / (static_cast<double>(q->lat) - p->lat);
    if (!UsableScale(s))
        return {"Failed"};
    if (g.ProjectionMethod >= 2) {
        for (int round = 0; round < 4; ++round) {
            const TProjProjection projection(g.ProjectionMethod, p->long_ / kLongLatUnits,
                                             p->lat / kLongLatUnits, s);
            TRealPoint offset;
            if (!projection.Forward(q->long_ / kLongLatUnits, q->lat / kLongLatUnits, offset) ||
                offset.y == 0)
                return {"Failed"};
            // Forward places q at offset.y, which is proportional to s. Rescaling s by the ratio
            // of q's actual y offset to that prediction makes the two match, and each of the four
            // rounds does this with a fresh projection at the new scale.
            s = (yQ - yP) * s / offset.y;
            if (!UsableScale(s))
                return {"Failed"};
        }
    }
    // scale is written only on success.
    scale = s;
    return {"Scale computed"};
}

} // namespace zan
