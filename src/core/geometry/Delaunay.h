// A Delaunay triangulation of integer plane points that carry values, and the planar interpolation
// of those values inside its triangles. The triangulation itself comes from CGAL with exact
// predicates; its headers stay inside Delaunay.cpp, so nothing else is compiled with them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace zan {

// A vertex: its plane position and its value.
struct TMeshVertex {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;
};

// A triangle by its three corners, counterclockwise in a frame whose y axis points up.
struct TMeshTriangle {
    TMeshVertex a, b, c;
};

class TDelaunayMesh {
public:
    TDelaunayMesh();
    ~TDelaunayMesh();
    TDelaunayMesh(const TDelaunayMesh&) = delete;
    TDelaunayMesh& operator=(const TDelaunayMesh&) = delete;

    // Triangulates the vertices, replacing any earlier mesh. The positions must be distinct (the
    // caller decides which of several points at one position is the vertex).
    void Build(const std::vector<TMeshVertex>& vertices);

    // Whether there is at least one triangle: three distinct vertices not all on one line.
    bool HasTriangles() const;
    std::int64_t TriangleCount() const;
    std::vector<TMeshTriangle> Triangles() const;

    // The planar interpolation of the values at (x, y) in the triangle that holds the point (edges
    // and corners included), unrounded; nothing outside the triangles. Queries near the previous one
    // are answered fastest: the search starts from the triangle found last.
    std::optional<double> ValueAt(std::int32_t x, std::int32_t y);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The planar interpolation at p of the values at the corners of the triangle a, b, c (in either
// orientation), computed exactly on the integers and returned as a real; nothing when the triangle
// is degenerate or p lies outside it.
std::optional<double> InterpolateInTriangle(const TMeshVertex& a, const TMeshVertex& b, const TMeshVertex& c,
                                            std::int32_t x, std::int32_t y);

} // namespace zan
