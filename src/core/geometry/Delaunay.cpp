// The only file compiled with CGAL's headers (and the compile flags CGAL asks for).
#include "geometry/Delaunay.h"

#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>

#include <utility>

namespace zan {

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using VertexBase = CGAL::Triangulation_vertex_base_with_info_2<std::int32_t, Kernel>;
using FaceBase = CGAL::Triangulation_face_base_2<Kernel>;
using DataStructure = CGAL::Triangulation_data_structure_2<VertexBase, FaceBase>;
using Triangulation = CGAL::Delaunay_triangulation_2<Kernel, DataStructure>;
using Point = Kernel::Point_2;

__extension__ typedef __int128 Int128;

// Twice the signed area of a, b, p: positive when p lies left of a -> b (y up). Coordinate
// differences need 33 bits and their products 66, so the products are formed in 128 bits.
Int128 Orientation(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by, std::int64_t px,
                   std::int64_t py) {
    return Int128{bx - ax} * Int128{py - ay} - Int128{by - ay} * Int128{px - ax};
}

TMeshVertex VertexOf(const Triangulation::Vertex_handle& v) {
    // The coordinates were integers of 32 bits, which a double holds exactly.
    return TMeshVertex{static_cast<std::int32_t>(v->point().x()), static_cast<std::int32_t>(v->point().y()),
                       v->info()};
}

} // namespace

std::optional<double> InterpolateInTriangle(const TMeshVertex& a, const TMeshVertex& b, const TMeshVertex& c,
                                            std::int32_t x, std::int32_t y) {
    // Barycentric weights: each corner's weight is the area of the triangle the point makes with the
    // opposite edge, so the weights are exact integers and the result is exact up to one division.
    Int128 wa = Orientation(b.x, b.y, c.x, c.y, x, y);
    Int128 wb = Orientation(c.x, c.y, a.x, a.y, x, y);
    Int128 wc = Orientation(a.x, a.y, b.x, b.y, x, y);
    Int128 total = wa + wb + wc;
    if (total == 0)
        return std::nullopt;
    if (total < 0) {
        wa = -wa;
        wb = -wb;
        wc = -wc;
        total = -total;
    }
    if (wa < 0 || wb < 0 || wc < 0)
        return std::nullopt;
    // The weights are below 2^66 and the values below 2^31 in size: the sum fits in 128 bits.
    const Int128 sum = wa * a.z + wb * b.z + wc * c.z;
    // Floor division, so that the fraction is in [0, 1) and a value exactly half way between two
    // integers stays exactly half way as a double.
    Int128 quotient = sum / total;
    Int128 remainder = sum % total;
    if (remainder < 0) {
        quotient -= 1;
        remainder += total;
    }
    return static_cast<double>(quotient) + static_cast<double>(remainder) / static_cast<double>(total);
}

struct TDelaunayMesh::Impl {
    Triangulation mesh;
    Triangulation::Face_handle hint;
};

TDelaunayMesh::TDelaunayMesh() : impl_(std::make_unique<Impl>()) {}
TDelaunayMesh::~TDelaunayMesh() = default;

void TDelaunayMesh::Build(const std::vector<TMeshVertex>& vertices) {
    impl_ = std::make_unique<Impl>();
    std::vector<std::pair<Point, std::int32_t>> points;
    points.reserve(vertices.size());
    for (const TMeshVertex& v : vertices)
        points.emplace_back(Point(v.x, v.y), v.z);
    // Inserting a range sorts it along a space-filling curve first, which keeps the walks short.
    impl_->mesh.insert(points.begin(), points.end());
}

bool TDelaunayMesh::HasTriangles() const {
    return impl_->mesh.dimension() == 2;
}

std::int64_t TDelaunayMesh::TriangleCount() const {
    return HasTriangles() ? static_cast<std::int64_t>(impl_->mesh.number_of_faces()) : 0;
}

std::vector<TMeshTriangle> TDelaunayMesh::Triangles() const {
    std::vector<TMeshTriangle> triangles;
    if (!HasTriangles())
        return triangles;
    triangles.reserve(impl_->mesh.number_of_faces());
    for (auto f = impl_->mesh.finite_faces_begin(); f != impl_->mesh.finite_faces_end(); ++f)
        triangles.push_back(
            TMeshTriangle{VertexOf(f->vertex(0)), VertexOf(f->vertex(1)), VertexOf(f->vertex(2))});
    return triangles;
}

std::optional<double> TDelaunayMesh::ValueAt(std::int32_t x, std::int32_t y) {
    if (!HasTriangles())
        return std::nullopt;
    Triangulation& mesh = impl_->mesh;
    // Queries come in spatial runs: most fall in the triangle found last, which three exact
    // orientation tests confirm without a walk. Any triangle holding the point gives the same value,
    // also on a shared edge or corner.
    const Triangulation::Face_handle last = impl_->hint;
    if (last != Triangulation::Face_handle() && !mesh.is_infinite(last)) {
        if (std::optional<double> z = InterpolateInTriangle(
                VertexOf(last->vertex(0)), VertexOf(last->vertex(1)), VertexOf(last->vertex(2)), x, y))
            return z;
    }
    Triangulation::Locate_type type{};
    int index = 0;
    Triangulation::Face_handle face = mesh.locate(Point(x, y), type, index, impl_->hint);
    impl_->hint = face;
    switch (type) {
    case Triangulation::VERTEX:
        return static_cast<double>(face->vertex(index)->info());
    case Triangulation::EDGE:
        // On an edge of the hull the face found may be the outer one; the triangle is across the edge.
        if (mesh.is_infinite(face))
            face = face->neighbor(index);
        break;
    case Triangulation::FACE:
        break;
    default:
        return std::nullopt;
    }
    return InterpolateInTriangle(VertexOf(face->vertex(0)), VertexOf(face->vertex(1)),
                                 VertexOf(face->vertex(2)), x, y);
}

} // namespace zan
