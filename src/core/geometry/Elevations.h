// Filling in missing elevations: a constant, linear interpolation along each link for its shape
// points, or planar interpolation on a Delaunay triangulation of the points whose elevations are
// known. Elevations are 32-bit integers in 1e-4 of the user's elevation unit; 0 means "none".
//
// Lock flags: a node's IsFeature keeps it out of the triangle vertices and keeps the constant and
// the triangulation from changing it; a link's IsFeature keeps its shape points out of the triangle
// vertices (they can still be computed).
//
// Every bulk computation marks the network modified when it changed at least one value, so that the
// computed values are saved or asked about; none repaints.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "geometry/Delaunay.h"
#include "model/Rect.h"

namespace zan {

class TNetwork;
class TNetworkPoint;
class TShapePoint;
struct TLinkValues;
struct TElevationSettings;

// One triangle of the mesh in plane coordinates, for drawing over the window.
struct TElevationTriangle {
    TPoint a, b, c;
};

// What a bulk computation did: the points whose elevation it changed, and for the triangulation the
// points left at 0 afterwards (every point of the network, computed or not). Error: a constant out
// of range, nothing written.
struct TElevationOutcome {
    std::int64_t Written = 0;
    std::int64_t Omitted = 0;
    bool Error = false;
};

// Whether a constant in elevation units can be stored: constant x 1e4 strictly within (-1e9, 1e9).
bool ElevationConstantValid(double constant);

// Sets every node that is not locked (and with computeshape every shape point) to the constant; with
// OnlyZeros only points whose elevation is 0. A constant out of range writes nothing (Error).
TElevationOutcome SetPlanarElevations(TNetwork& net, bool OnlyZeros, bool computeshape, double constant);

// Every shape point (with OnlyZeros only those at 0) gets the elevation of its position along its link,
// linear between the end nodes' elevations; LockOut locks each link whose shape points were set.
TElevationOutcome SetShapePointElevations(TNetwork& net, bool OnlyZeros, bool LockOut);

// The same for the shape points of one link, whatever their values, without touching any lock.
void LinkShapePointElevations(TNetwork& net, TLinkValues& link);

// The elevation of a shape point along its link, in stored units and unrounded: the end nodes'
// elevations interpolated by the path length up to the point over the link's length (A's elevation
// for a link of length 0). Lengths are in plane units: the ratio does not depend on the scale.
double ShapePointLinearElevation(const TLinkValues& link, const TShapePoint& point);

// The triangle vertices: drawn points with a non-zero elevation that are unlocked nodes or, with
// UseShape, shape points of unlocked links. Of several at one position the first in table order
// (cells by key, points in list order) is the vertex.
std::vector<TMeshVertex> ElevationVertices(const TNetwork& net, bool UseShape);

// Triangulates the known elevations and gives every point at 0 that is an unlocked node (and with
// computeshape every shape point) the interpolated value, or 0 outside the triangles. LockOut locks
// every node given a non-zero value. Omitted counts every point left at 0. `triangles` receives the
// mesh for drawing.
TElevationOutcome SetElevationsTriangulation(TNetwork& net, bool computeshape, bool UseShape, bool LockOut,
                                             std::vector<TElevationTriangle>* triangles = nullptr);

// The interpolated elevation at a point on a fresh triangulation (0 outside it, or with no triangles).
std::int32_t GetTriangleElevation(const TNetwork& net, const TNetworkPoint& point, bool UseShape,
                                  std::vector<TElevationTriangle>* triangles = nullptr);

// Clears the lock of every node and of every link.
void UnlockElevations(TNetwork& net);

// The elevation the window's method gives one point, for the per-point dialog's "Compute Elevation"
// button: nothing for method 0, nor for method 2 on a node. Value is in elevation units. Lock: the
// node's lock check is to be set (triangulation, a non-zero result, ElevationLockOutNodes).
struct TPointElevation {
    double Value = 0;
    bool Lock = false;
};
std::optional<TPointElevation> ComputePointElevation(const TNetwork& net, const TElevationSettings& settings,
                                                     const TNetworkPoint& point,
                                                     std::vector<TElevationTriangle>* triangles = nullptr);

} // namespace zan
