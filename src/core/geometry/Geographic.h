// Longitude, latitude and the plane. A window ties its plane to the earth through a pivot node whose
// plane position and longitude/latitude are both known, a scale S (plane units per degree of
// latitude, negative when north is up on screen) and one of four methods:
//   0 Linear Statistical Interpolation: least-squares lines through known points nearby;
//   1 Linear/Cosine: degrees of latitude are S plane units, degrees of longitude S·cos(latitude);
//   2 Transverse Mercator and 3 Lambert Conformal (tangent cone): projections of the ellipsoid
//     a = 6378137 m, e = 0.0818191910434, in miles turned into plane units by S / 68.8.
//
// Stored values are 32-bit integers: long_ and lat in 1e-7 degree, 0 meaning missing. Everything is
// computed in double and checked before it is stored: a longitude is brought into (-180, 180], a
// latitude beyond +-90, a division by zero or a value that is not finite leaves the point unchanged
// and counts it as failed.
//
// The projections exist twice: TSeriesProjection evaluates the series and the four-round iterative
// inverse by their formulas, the reference; TProjProjection has PROJ evaluate the same projections on
// the same ellipsoid, with exact inverses. The program computes methods 2 and 3 through PROJ. Over a
// state-sized extent the two forward projections agree within 1e-7 degree, but the four rounds of
// the iterative inverse stop short of convergence away from the pivot (by about 1e-7 degree at 3
// degrees of longitude, 5e-7 at 4, 1e-6 at 4.5), so that plane -> long/lat -> plane would drift;
// PROJ's inverse returns the position its forward projection gives, and is fast enough for networks
// of millions of points.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "model/HashTable.h"
#include "model/NetworkElements.h"

namespace zan {

class TNetwork;
struct TWindowSettings;

inline constexpr double kEarthSemiMajorAxis = 6378137.0; // metres
inline constexpr double kEarthEccentricity = 0.0818191910434;
inline constexpr double kMetresPerMile = 1609.344;
inline constexpr double kMilesPerDegreeLatitude = 68.8;
inline constexpr double kLongLatUnits = 1e7; // stored units per degree

// Whether the node can anchor a projection: it exists, |long| <= 1800000001, |lat| <= 900000001 and
// not both are 0.
bool PivotUsable(const TNode* pivot);

// The window's pivot node: found by name among the drawn nodes; null for an empty name.
TNode* FindPivot(const TNetwork& net, const std::string& name, const TWindowSettings& w);

// Whether a point is left alone by a computation that fills only zero values (onlyZeros: both its
// longitude and latitude are known) or only free-standing nodes (onlyFrees: it is not a node
// without links).
bool SkippedPoint(const TNetworkPoint& point, bool onlyZeros, bool onlyFrees);

// Stores a longitude and latitude given in degrees: the longitude is brought into (-180, 180], a
// latitude beyond +-90 or a value that is not finite is refused (false, nothing written).
bool StoreLongLatDegrees(double lonDeg, double latDeg, std::int32_t& long_, std::int32_t& lat);

// ---- the formulas ----

// Transverse Mercator (central meridian lon0, scale factor 1): easting and northing in miles, the
// northing from the equator. NaN where the series is undefined (a pole).
TRealPoint TransverseMercatorMiles(double lonDeg, double latDeg, double lon0Deg);
// Lambert Conformal, the cone tangent at lat0 with central meridian lon0: easting and northing in
// miles, the northing from the tangent parallel. On the equator the cone is a plane through the
// pole: every point gives (0, 0).
TRealPoint LambertConformalMiles(double lonDeg, double latDeg, double lon0Deg, double lat0Deg);

// Method 2 or 3 set up for a pivot at (lon0, lat0) degrees with the scale S, by the formulas.
class TSeriesProjection {
public:
    TSeriesProjection(std::int32_t method, double lon0Deg, double lat0Deg, double scale);
    // Whether every point projects onto the pivot (a Lambert cone on the equator, or S = 0).
    bool Degenerate() const { return degenerate_; }
    // Plane offset of a point from the pivot: X = -S·E / 68.8, Y = S·N / 68.8 with E, N in miles
    // and the pivot's own projection subtracted. False when not finite.
    bool Forward(double lonDeg, double latDeg, TRealPoint& offset) const;
    // The four-round iterative inverse of a plane offset from the pivot, starting from the
    // Linear/Cosine estimate with the pivot's latitude in the cosine. False at a zero denominator or a
    // value that is not finite; the degrees are not yet rounded or normalised.
    bool IterativeInverse(TRealPoint offset, double& lonDeg, double& latDeg) const;

private:
    std::int32_t method_;
    double lon0_, lat0_, scale_;
    TRealPoint pivotMiles_;
    bool degenerate_ = false;
};

// Method 2 or 3 set up for a pivot at (lon0, lat0) degrees with the scale S, by PROJ (tmerc with
// lon_0 = lon0 and k = 1; lcc with lat_1 = lat_0 = lat0, lon_0 = lon0 and k_0 = 1). Each object
// holds its own PROJ object and belongs to one thread at a time.
class TProjProjection {
public:
    TProjProjection(std::int32_t method, double lon0Deg, double lat0Deg, double scale);
    ~TProjProjection();
    TProjProjection(const TProjProjection&) = delete;
    TProjProjection& operator=(const TProjProjection&) = delete;

    // Whether PROJ accepted the projection and it is not degenerate (see TSeriesProjection).
    bool Valid() const;
    bool Forward(double lonDeg, double latDeg, TRealPoint& offset) const;
    // The exact inverse of Forward. False where PROJ cannot invert or the result is not finite.
    bool Inverse(TRealPoint offset, double& lonDeg, double& latDeg) const;
    // The inverse of n offsets in place: x[i], y[i] become longitude and latitude in degrees, NaN
    // where the inverse fails.
    void InverseMany(double* x, double* y, std::size_t n) const;
    // The forward projection of n points in place: degrees become plane offsets, NaN where it fails.
    void ForwardMany(double* x, double* y, std::size_t n) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// ---- one point ----

// The longitude and latitude the window's method gives a point, into long_ and lat (which start as
// the point's values and stay so when nothing is computed). Missing or unusable pivot: nothing,
// true. False when method 0 finds too few known points, when the point is skipped by the window's
// checks under method 0, or when the point cannot be computed (cos phi = 0, a zero denominator, a
// latitude beyond 90, S = 0).
bool ComputeLongLat(const TNetwork& net, const TWindowSettings& w, const TNetworkPoint& point,
                    std::int32_t& long_, std::int32_t& lat);

// The same, storing the result in the point (the per-point update when a point is made or moved).
bool SetLongLat(const TNetwork& net, const TWindowSettings& w, TNetworkPoint& point);

// The forward projection of methods 1 to 3 for a point at (lon, lat) degrees: its plane position
// (the pivot's position plus the offset). False for method 0, an unusable pivot, S = 0 or a result
// that is not finite. For many points make one TPlaneProjector.
bool ProjectLongLat(const TNetwork& net, const TWindowSettings& w, double lonDeg, double latDeg,
                    TRealPoint& plane);

// The window's forward projection set up once, for many points (the shapefile import).
class TPlaneProjector {
public:
    TPlaneProjector(const TNetwork& net, const TWindowSettings& w);
    ~TPlaneProjector();
    TPlaneProjector(const TPlaneProjector&) = delete;
    TPlaneProjector& operator=(const TPlaneProjector&) = delete;
    // Whether the method is 1..3, the pivot usable and the projection defined.
    bool Valid() const { return valid_; }
    bool Project(double lonDeg, double latDeg, TRealPoint& plane) const;

private:
    bool valid_ = false;
    std::int32_t method_ = 0;
    double scale_ = 0;
    TRealPoint pivotAt_;
    double lon0_ = 0, lat0_ = 0;
    std::unique_ptr<TProjProjection> proj_;
};

// ---- the whole network ----

// What a whole-network command reports on the status line, with the points written and failed.
struct TGeoOutcome {
    std::string Status;
    std::int64_t Changed = 0;
    std::int64_t Failed = 0;
};

// "Compute Long/Lat from XY" for all points with w.Geo (method, pivot, range, the two checks).
// Status "Finished", "Pivot node issues", "Name not found", "Failed" (S = 0), or for method 0 the
// count of points not computed (skipped ones included) followed by " missed". Marks net.Modified
// when a value was written; the buckets' ranges are recomputed.
TGeoOutcome ComputeLongLatFromXY(TNetwork& net, TWindowSettings& w);

// "Compute XY from Long/Lat": every point with a longitude and a latitude is moved to the plane
// position of methods 1 to 3 (exact reals kept, integer positions clamped to +-512000) and the
// table rebuilt with its cell sizes. Status "X, Y computed", "Not available" (method 0), the pivot
// issues, or "Failed" when the projection is degenerate (S = 0, a Lambert pivot on the equator),
// in which case nothing moves.
TGeoOutcome ComputeXYFromLongLat(TNetwork& net, TWindowSettings& w);

// "Estimate Pixels/Degree Lat" from the pivot and w.Geo.SecondNodeName with w.Geo's method: on
// success S goes into `scale` with Status "Scale computed"; else "Not available" (method 0), "Pivot
// node issue", "Second node issue" or "Failed" (same latitude, a zero projected offset), scale
// unchanged.
TGeoOutcome EstimateScale(const TNetwork& net, const TWindowSettings& w, double& scale);

} // namespace zan
