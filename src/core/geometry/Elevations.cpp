/*
 * Fills in missing elevations of network points by a constant, by linear interpolation along each
 * link for its shape points, or by planar interpolation on a Delaunay mesh of the points already
 * known. The bulk routines walk the network's table with ForEachPoint or ForEachLink, write
 * `elev`, count changes in a TElevationOutcome and set Modified only when something changed. The
 * triangulation path runs ElevationVertices, then BuildMesh, then MeshElevation for each point.
 * ComputePointElevation answers for one point and writes nothing.
 */
#include "geometry/Elevations.h"

#include <cmath>
#include <unordered_set>

#include "calc/NumberText.h"
#include "model/Network.h"
#include "model/WindowSettings.h"

namespace zan {

namespace {

// Multiplier between user elevation units and the stored integers: a constant of 12.5 is stored as
// 125000, and a stored 125000 reads back as 12.5.
constexpr double kElevationUnit = 1e4; // stored units per elevation unit

double SegmentLength(const TPoint& a, const TPoint& b) {
    // Both differences are taken in double, not in the coordinates' own type, so points far apart
    // cannot overflow.
    return std::hypot(static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y);
}

// Whether the triangulation passes may give the point a value.
bool Computable(const TNetworkPoint& p, bool computeshape) {
    // A node is computable unless locked; any other point (a shape point) only when computeshape
    // is set.
    if (const TNode* n = p.AsNode())
        return !n->IsFeature;
    return computeshape;
}

// Builds the mesh of the known elevations and hands its triangles to the caller when asked.
void BuildMesh(const TNetwork& net, bool UseShape, TDelaunayMesh& mesh,
               std::vector<TElevationTriangle>* triangles) {
    // Building replaces any earlier mesh in `mesh`; the copied triangles keep only plane positions
    // and drop the values.
    mesh.Build(ElevationVertices(net, UseShape));
    if (triangles == nullptr)
        return;
    triangles->clear();
    for (const TMeshTriangle& t : mesh.Triangles())
        triangles->push_back(TElevationTriangle{{t.a.x, t.a.y}, {t.b.x, t.b.y}, {t.c.x, t.c.y}});
}

// Rounds the interpolated value to a stored integer; a point outside every triangle gets 0, which
// also means "no elevation", so callers cannot tell the two apart.
std::int32_t MeshElevation(TDelaunayMesh& mesh, const TNetworkPoint& p) {
    const std::optional<double> z = mesh.ValueAt(p.x_cent, p.y_cent);
    return z ? RealToInt32(*z) : 0;
}

// Gives the shape points of one link their linear elevations; `select` picks the points to set.
// Returns the number of values changed.
template <class Select> std::int64_t InterpolateLink(TLinkValues& link, Select&& select) {
    // A link with no shape points or a missing end node changes nothing.
    if (link.ShapePoints.empty() || link.AEnd == nullptr || link.BEnd == nullptr)
        return 0;
    // Lengths in plane units, summed in the order PathLength sums them.
    double total = 0;
    TPoint previous = link.AEnd->Position();
    for (const TShapePoint* sp : link.ShapePoints) {
        total += SegmentLength(previous, sp->Position());
        previous = sp->Position();
    }
    total += SegmentLength(previous, link.BEnd->Position());
    const double a = link.AEnd->elev;
    const double b = link.BEnd->elev;
    std::int64_t changed = 0;
    double along = 0;
    previous = link.AEnd->Position();
    for (TShapePoint* sp : link.ShapePoints) {
        along += SegmentLength(previous, sp->Position());
        previous = sp->Position();
        // The distance is advanced before the filter, so points that are not selected still count
        // toward the position of later ones.
        if (!select(*sp))
            continue;
        // Linear share of the distance: with ends at 100 and 300, a point 3 along a link of length
        // 10 gets 100 + 200 × 3 / 10 = 160. A link of length 0 gives every selected point A's
        // elevation.
        const std::int32_t value = total > 0 ? RealToInt32(a + (b - a) * along / total) : link.AEnd->elev;
        // Only real changes are counted, so rewriting a point to its own value adds nothing to
        // Written.
        if (sp->elev != value) {
            sp->elev = value;
            ++changed;
        }
    }
    return changed;
}

} // namespace

bool ElevationConstantValid(double constant) {
    // 99999.99 scales to 999999900 and is accepted; 100000 scales to exactly 1e9 and is rejected,
    // which keeps the rounded value inside a 32-bit integer.
    const double v = constant * kElevationUnit;
    return v > -1e9 && v < 1e9; // false for a NaN too
}

TElevationOutcome SetPlanarElevations(TNetwork& net, bool OnlyZeros, bool computeshape, double constant) {
    TElevationOutcome outcome;
    if (!ElevationConstantValid(constant)) {
        outcome.Error = true;
        return outcome;
    }
    // Rounding happens only after the range check, so the conversion cannot leave the 32-bit
    // range.
    const std::int32_t value = RealToInt32(constant * kElevationUnit);
    net.Hash.ForEachPoint([&](TNetworkPoint& p) {
        // Locked nodes and (without computeshape) shape points are never touched; a point already
        // at the value is neither written nor counted.
        if ((p.elev == 0 || !OnlyZeros) && Computable(p, computeshape) && p.elev != value) {
            p.elev = value;
            ++outcome.Written;
        }
    });
    if (outcome.Written > 0)
        net.Modified = true;
    return outcome;
}

TElevationOutcome SetShapePointElevations(TNetwork& net, bool OnlyZeros, bool LockOut) {
    TElevationOutcome outcome;
    bool locked = false;
    net.Hash.ForEachLink([&](TLinkValues& link) {
        bool selected = false;
        // `selected` records whether any point of the link passed the filter, even when its value
        // did not change, so LockOut locks such a link too.
        outcome.Written += InterpolateLink(link, [&](const TShapePoint& sp) {
            const bool take = sp.elev == 0 || !OnlyZeros;
            selected = selected || take;
            return take;
        });
        // An already locked link is not relocked and does not by itself mark the network modified.
        if (LockOut && selected && !link.IsFeature) {
            link.IsFeature = true;
            locked = true;
        }
    });
    if (outcome.Written > 0 || locked)
        net.Modified = true;
    return outcome;
}

void LinkShapePointElevations(TNetwork& net, TLinkValues& link) {
    // Every shape point is selected, so the link's values are fully replaced by the linear ones.
    if (InterpolateLink(link, [](const TShapePoint&) { return true; }) > 0)
        net.Modified = true;
}

double ShapePointLinearElevation(const TLinkValues& link, const TShapePoint& point) {
    // Both ends are dereferenced without a check: the caller must make sure AEnd and BEnd are set,
    // as ComputePointElevation does. The negated test below also sends a NaN total to A's
    // elevation.
    const double total = link.PathLength(nullptr, 1.0);
    const double a = link.AEnd->elev;
    if (!(total > 0))
        return a;
    return a + (link.BEnd->elev - a) * link.PathLength(&point, 1.0) / total;
}

std::vector<TMeshVertex> ElevationVertices(const TNetwork& net, bool UseShape) {
    std::vector<TMeshVertex> vertices;
    // Positions already taken, as x in the low and y in the high 32 bits.
    std::unordered_set<std::uint64_t> taken;
    net.Hash.ForEachPoint([&](const TNetworkPoint& p) {
        // Points not drawn and points at 0 (no elevation) never become vertices.
        if (!p.IsDrawnN || p.elev == 0)
            return;
        if (const TNode* n = p.AsNode()) {
            if (n->IsFeature)
                return;
        } else {
            const TShapePoint* sp = p.AsShapePoint();
            if (!UseShape || sp->MyLink == nullptr || sp->MyLink->IsFeature)
                return;
        }
        // The key packs the coordinates as unsigned 32-bit halves, so negative coordinates still
        // give distinct keys for distinct positions.
        const std::uint64_t key = static_cast<std::uint32_t>(p.x_cent) |
                                  (std::uint64_t{static_cast<std::uint32_t>(p.y_cent)} << 32);
        // insert reports false for a position already taken, so only the first point met there
        // becomes a vertex.
        if (taken.insert(key).second)
            vertices.push_back(TMeshVertex{p.x_cent, p.y_cent, p.elev});
    });
    return vertices;
}

TElevationOutcome SetElevationsTriangulation(TNetwork& net, bool computeshape, bool UseShape, bool LockOut,
                                             std::vector<TElevationTriangle>* triangles) {
    TDelaunayMesh mesh;
    BuildMesh(net, UseShape, mesh, triangles);
    TElevationOutcome outcome;
    // With no triangle (fewer than three vertices, or all on one line) nothing is computed, but
    // Omitted is still counted.
    const bool any = mesh.HasTriangles();
    net.Hash.ForEachPoint([&](TNetworkPoint& p) {
        // Only points at 0 are computed; a point outside the mesh stays at 0 and is not counted as
        // written.
        if (p.elev == 0 && any && Computable(p, computeshape)) {
            p.elev = MeshElevation(mesh, p);
            if (p.elev != 0) {
                ++outcome.Written;
                // Only nodes are locked: a shape point has no lock of its own here.
                if (LockOut) {
                    if (TNode* n = p.AsNode())
                        n->IsFeature = true;
                }
            }
        }
        // Counted for every point after the attempt, including points that were never computable.
        if (p.elev == 0)
            ++outcome.Omitted;
    });
    if (outcome.Written > 0)
        net.Modified = true;
    return outcome;
}

std::int32_t GetTriangleElevation(const TNetwork& net, const TNetworkPoint& point, bool UseShape,
                                  std::vector<TElevationTriangle>* triangles) {
    TDelaunayMesh mesh;
    // A fresh mesh is built on every call, so asking for many points this way repeats the whole
    // triangulation each time.
    BuildMesh(net, UseShape, mesh, triangles);
    return MeshElevation(mesh, point);
}

void UnlockElevations(TNetwork& net) {
    bool changed = false;
    net.Hash.ForEachNode([&](TNode& n) {
        // The test comes before the clear, so `changed` records whether any lock was set
        // beforehand.
        changed = changed || n.IsFeature;
        n.IsFeature = false;
    });
    net.Hash.ForEachLink([&](TLinkValues& link) {
        changed = changed || link.IsFeature;
        link.IsFeature = false;
    });
    if (changed)
        net.Modified = true;
}

std::optional<TPointElevation> ComputePointElevation(const TNetwork& net, const TElevationSettings& settings,
                                                     const TNetworkPoint& point,
                                                     std::vector<TElevationTriangle>* triangles) {
    // Method 1 returns the constant as stored in the settings, unchecked and unrounded; method 2
    // converts stored units back to elevation units (160 becomes 0.016); method 3 triangulates
    // afresh; method 0 and any other value give nothing.
    switch (settings.ElevationMethod) {
    case 1:
        return TPointElevation{settings.ElevationConstant, false};
    case 2: {
        const TShapePoint* sp = point.AsShapePoint();
        if (sp == nullptr || sp->MyLink == nullptr || sp->MyLink->AEnd == nullptr ||
            sp->MyLink->BEnd == nullptr)
            return std::nullopt;
        return TPointElevation{ShapePointLinearElevation(*sp->MyLink, *sp) / kElevationUnit, false};
    }
    case 3: {
        const std::int32_t z = GetTriangleElevation(net, point, settings.ElevationUseShape, triangles);
        // Only a node has a lock of its own.
        return TPointElevation{z / kElevationUnit,
                               z != 0 && settings.ElevationLockOutNodes && point.AsNode() != nullptr};
    }
    default:
        return std::nullopt;
    }
}

} // namespace zan
