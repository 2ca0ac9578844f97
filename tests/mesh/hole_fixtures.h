#pragma once
// Meshes with holes for the hole filling tests, and the checks that a mesh is closed.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "mesh/flat_mesh.h"
#include "tests/mesh/mesh_test_helpers.h"

namespace holetest {

// nx by ny unit cells in z = 0, vertex (i, j) at j (nx + 1) + i, each cell split into the
// triangles (a, a+1, c) and (a, c, a+nx+1) with c = a+nx+2, counter-clockwise about +z.
// Triangles named in `skip` (by the index they would have had) are left out.
inline void buildTriangleGrid(CFlatMesh &mesh, int nx, int ny, const std::set<int> &skip = {})
{
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i)
            meshtest::addPoint(mesh, float(i), float(j), 0.0f);
    int t = 0;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const int a = j * (nx + 1) + i, c = a + nx + 2;
            if (!skip.count(t))
                meshtest::addFace(mesh, {a, a + 1, c});
            ++t;
            if (!skip.count(t))
                meshtest::addFace(mesh, {a, c, a + nx + 1});
            ++t;
        }
}

// The index of the first triangle of cell (i, j) in buildTriangleGrid.
inline int cellTriangle(int nx, int i, int j) { return 2 * (j * nx + i); }

// The triangles of the w x h cells from cell (i0, j0) in buildTriangleGrid, added to `skip`.
inline std::set<int> &holeCells(std::set<int> &skip, int nx, int i0, int j0, int w, int h)
{
    for (int j = j0; j < j0 + h; ++j)
        for (int i = i0; i < i0 + w; ++i) {
            skip.insert(cellTriangle(nx, i, j));
            skip.insert(cellTriangle(nx, i, j) + 1);
        }
    return skip;
}

// Directed sides of every polygon: how often each occurs.
inline std::map<std::pair<int, int>, int> directedSides(const CFlatMesh &mesh)
{
    std::map<std::pair<int, int>, int> sides;
    for (int p = 0; p < mesh.getFacetCount(); ++p) {
        const std::vector<int> c = meshtest::cornersOf(mesh, p);
        for (size_t k = 0; k < c.size(); ++k)
            ++sides[{c[k], c[(k + 1) % c.size()]}];
    }
    return sides;
}

// The number of directed sides without their reverse; a side used twice the same way counts as
// a fault too (returned in `twisted`).
inline int openSides(const CFlatMesh &mesh, int *twisted = nullptr)
{
    const auto sides = directedSides(mesh);
    int open = 0, bad = 0;
    for (const auto &s : sides) {
        if (s.second > 1)
            ++bad;
        if (!sides.count({s.first.second, s.first.first}))
            ++open;
    }
    if (twisted)
        *twisted = bad;
    return open;
}

// A sphere of the given radius as a UV mesh of triangles (poles as single vertices), every
// triangle counter-clockwise seen from outside.
inline void buildSphere(CFlatMesh &mesh, double radius, int rings, int segments)
{
    meshtest::addPoint(mesh, 0.0f, 0.0f, float(radius));
    for (int r = 1; r < rings; ++r) {
        const double theta = M_PI * r / rings;
        for (int s = 0; s < segments; ++s) {
            const double phi = 2.0 * M_PI * s / segments;
            meshtest::addPoint(mesh, float(radius * std::sin(theta) * std::cos(phi)),
                               float(radius * std::sin(theta) * std::sin(phi)), float(radius * std::cos(theta)));
        }
    }
    const int south = meshtest::addPoint(mesh, 0.0f, 0.0f, float(-radius));
    auto at = [segments](int r, int s) { return 1 + (r - 1) * segments + (s % segments); };
    for (int s = 0; s < segments; ++s)
        meshtest::addFace(mesh, {0, at(1, s), at(1, s + 1)});
    for (int r = 1; r + 1 < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            meshtest::addFace(mesh, {at(r, s), at(r + 1, s), at(r + 1, s + 1)});
            meshtest::addFace(mesh, {at(r, s), at(r + 1, s + 1), at(r, s + 1)});
        }
    for (int s = 0; s < segments; ++s)
        meshtest::addFace(mesh, {at(rings - 1, s), south, at(rings - 1, s + 1)});
}

// Deletes (without undo) every polygon whose centroid lies within `radius` of the point.
inline int cutHole(CFlatMesh &mesh, const CVertex<float, 3> &centre, double radius)
{
    std::vector<int> cut;
    CVertex<float, 3> c;
    for (int p = 0; p < mesh.getFacetCount(); ++p) {
        mesh.getFacetCentroid(p, c);
        double d = 0.0;
        for (int k = 0; k < 3; ++k)
            d += (c[k] - centre[k]) * (c[k] - centre[k]);
        if (std::sqrt(d) < radius)
            cut.push_back(p);
    }
    mesh.deleteFacets(cut.data(), int(cut.size()), false);
    mesh.buildPolygonEdges();
    return int(cut.size());
}

inline std::vector<std::vector<int>> sortedPolygons(const CFlatMesh &mesh)
{
    std::vector<std::vector<int>> all = meshtest::allCorners(mesh);
    for (auto &c : all)
        std::rotate(c.begin(), std::min_element(c.begin(), c.end()), c.end());
    std::sort(all.begin(), all.end());
    return all;
}

inline std::vector<float> positions(const CFlatMesh &mesh, int count)
{
    std::vector<float> p;
    CVertex<float, 3> v;
    for (int i = 0; i < count; ++i) {
        mesh.getVertex(i, v);
        p.insert(p.end(), {v[0], v[1], v[2]});
    }
    return p;
}

// The polygons and vertex positions of a mesh, to compare with after an undo: the same polygons
// (in any order) and the first vertices back where they were.
struct Snapshot {
    std::vector<std::vector<int>> polygons;
    int vertices;
    std::vector<float> coordinates;

    explicit Snapshot(const CFlatMesh &mesh)
        : polygons(sortedPolygons(mesh)), vertices(mesh.getVertexCount()), coordinates(positions(mesh, vertices))
    {
    }
    void expectRestored(const CFlatMesh &mesh) const
    {
        EXPECT_EQ(sortedPolygons(mesh), polygons);
        const std::vector<float> now = positions(mesh, vertices);
        ASSERT_EQ(now.size(), coordinates.size());
        for (size_t i = 0; i < now.size(); ++i)
            EXPECT_NEAR(now[i], coordinates[i], 1e-5f) << i / 3;
    }
};

// Unordered edges that more than two polygons share.
inline int edgesOfMoreThanTwoPolygons(const CFlatMesh &mesh)
{
    std::map<std::pair<int, int>, int> use;
    for (int p = 0; p < mesh.getFacetCount(); ++p) {
        const std::vector<int> c = meshtest::cornersOf(mesh, p);
        for (size_t k = 0; k < c.size(); ++k) {
            const int a = c[k], b = c[(k + 1) % c.size()];
            ++use[{std::min(a, b), std::max(a, b)}];
        }
    }
    int faults = 0;
    for (const auto &u : use)
        faults += u.second > 2;
    return faults;
}

typedef std::function<CVector<double, 3>(const CVertex<double, 3> &)> Outward;

// The largest angle, in degrees, between a triangle's normal (from its corner order) and the
// outward direction at its centroid, over the polygons from `first` on. A triangle whose cross
// product is below a millionth of its longest side squared has no side and is left out.
inline double worstTurnFromOutward(const CFlatMesh &mesh, int first, const Outward &outward)
{
    double worst = 0.0;
    for (int p = first; p < mesh.getFacetCount(); ++p) {
        const std::vector<int> c = meshtest::cornersOf(mesh, p);
        CVertex<float, 3> q[3];
        for (int k = 0; k < 3; ++k)
            mesh.getVertex(c[k], q[k]);
        CVertex<double, 3> centroid;
        CVector<double, 3> u, v;
        double longest = 0.0;
        for (int k = 0; k < 3; ++k) {
            centroid[k] = (double(q[0][k]) + q[1][k] + q[2][k]) / 3.0;
            u[k] = double(q[1][k]) - q[0][k];
            v[k] = double(q[2][k]) - q[0][k];
        }
        longest = std::max({dot(u, u), dot(v, v), dot(u, u) + dot(v, v) - 2.0 * dot(u, v)});
        const CVector<double, 3> n = cross(u, v), out = outward(centroid);
        if (std::sqrt(dot(n, n)) <= 1e-6 * longest)
            continue;
        const double cosine = dot(n, out) / std::sqrt(dot(n, n) * dot(out, out));
        worst = std::max(worst, std::acos(std::max(-1.0, std::min(1.0, cosine))) * 180.0 / M_PI);
    }
    return worst;
}

// A triangle square to the surface (the last ones of a row of corners along a straight line of
// the surface are) measures 90 degrees give or take the rounding of its float corners.
const double squareToTheSurface = 90.05;

// Moves every vertex: turned about the z, then the x axis, scaled, then shifted.
inline void turnScaleShift(CFlatMesh &mesh, double aboutZ, double aboutX, double scale,
                           const std::array<double, 3> &shift)
{
    CVertex<float, 3> v;
    const double cz = std::cos(aboutZ), sz = std::sin(aboutZ), cx = std::cos(aboutX), sx = std::sin(aboutX);
    for (int i = 0; i < mesh.getVertexCount(); ++i) {
        mesh.getVertex(i, v);
        const double x = cz * v[0] - sz * v[1], y = sz * v[0] + cz * v[1], z = v[2];
        const double p[3] = {x, cx * y - sx * z, sx * y + cx * z};
        for (int k = 0; k < 3; ++k)
            v[k] = float(scale * p[k] + shift[k]);
        mesh.setVertex(i, v);
    }
}

// Where a test places a mesh: as built, or turned, scaled and shifted.
struct Placement {
    const char *name;
    double aboutZ, aboutX, scale;
    std::array<double, 3> shift;
};

inline std::vector<Placement> placements()
{
    return {{"as built", 0.0, 0.0, 1.0, {0.0, 0.0, 0.0}},
            {"turned, 1e-3, shifted", 0.6, 1.2, 1e-3, {3e-3, -1e-3, 2e-3}},
            {"turned, 1e5, shifted", 2.2, 0.5, 1e5, {2e5, 0.0, -1e5}}};
}

inline void place(CFlatMesh &mesh, const Placement &at)
{
    turnScaleShift(mesh, at.aboutZ, at.aboutX, at.scale, at.shift);
}

typedef std::array<double, 2> PlanePoint;

// A surface that a region of the plane is laid on, and its outward direction.
struct LaidSurface {
    const char *name;
    std::function<std::array<double, 3>(const PlanePoint &)> point;
    Outward outward;
};

// The plane itself, a sphere of radius 4 touching it at the origin (distances from the origin
// kept) and a cylinder of radius 3 about the y axis (rolled along x).
inline std::vector<LaidSurface> laidSurfaces()
{
    return {
        {"plate", [](const PlanePoint &p) { return std::array<double, 3>{p[0], p[1], 0.0}; },
         [](const CVertex<double, 3> &) { return CVector<double, 3>(0.0, 0.0, 1.0); }},
        {"sphere",
         [](const PlanePoint &p) {
             const double r = 4.0, rho = std::hypot(p[0], p[1]), theta = rho / r, phi = std::atan2(p[1], p[0]);
             return std::array<double, 3>{r * std::sin(theta) * std::cos(phi), r * std::sin(theta) * std::sin(phi),
                                          r * std::cos(theta)};
         },
         [](const CVertex<double, 3> &c) { return CVector<double, 3>(c[0], c[1], c[2]); }},
        {"cylinder",
         [](const PlanePoint &p) {
             const double r = 3.0;
             return std::array<double, 3>{r * std::sin(p[0] / r), p[1], r * std::cos(p[0] / r)};
         },
         [](const CVertex<double, 3> &c) { return CVector<double, 3>(c[0], 0.0, c[2]); }},
    };
}

// A star of `tips` tips at radius 1.5 and as many valleys at `valley` times that, turned by
// `turn`, counter-clockwise.
inline std::vector<PlanePoint> starOutline(int tips, double valley, double turn)
{
    std::vector<PlanePoint> star;
    for (int k = 0; k < 2 * tips; ++k) {
        const double a = M_PI * k / tips + turn, r = 1.5 * (k % 2 ? valley : 1.0);
        star.push_back({r * std::cos(a), r * std::sin(a)});
    }
    return star;
}

inline bool insideOutline(const std::vector<PlanePoint> &outline, const PlanePoint &p)
{
    bool inside = false;
    for (size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++)
        if ((outline[i][1] > p[1]) != (outline[j][1] > p[1]) &&
            p[0] < (outline[j][0] - outline[i][0]) * (p[1] - outline[i][1]) / (outline[j][1] - outline[i][1]) +
                       outline[i][0])
            inside = !inside;
    return inside;
}

// n x n cells over [-2, 2]^2 cut as buildTriangleGrid does, laid on the surface, without the
// triangles whose centroid lies inside the outline: a hole with a staircase border, pinched
// where two left-out triangles meet at a corner only. plane receives every vertex's point of the
// plane.
inline void buildGridWithOutlineCut(CFlatMesh &mesh, int n, const std::vector<PlanePoint> &outline,
                                    const LaidSurface &surface, std::vector<PlanePoint> &plane)
{
    plane.clear();
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            const PlanePoint p = {-2.0 + 4.0 * i / n, -2.0 + 4.0 * j / n};
            plane.push_back(p);
            const std::array<double, 3> q = surface.point(p);
            meshtest::addPoint(mesh, float(q[0]), float(q[1]), float(q[2]));
        }
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const int a = j * (n + 1) + i, c = a + n + 2;
            for (const std::array<int, 3> &t : {std::array<int, 3>{a, a + 1, c}, std::array<int, 3>{a, c, a + n + 1}}) {
                const PlanePoint centroid = {(plane[t[0]][0] + plane[t[1]][0] + plane[t[2]][0]) / 3.0,
                                             (plane[t[0]][1] + plane[t[1]][1] + plane[t[2]][1]) / 3.0};
                if (!insideOutline(outline, centroid))
                    meshtest::addFace(mesh, {t[0], t[1], t[2]});
            }
        }
}

// The area that two triangles share, in the plane.
inline double sharedArea(std::vector<PlanePoint> polygon, const PlanePoint clip[3])
{
    const double orientation =
        (clip[1][0] - clip[0][0]) * (clip[2][1] - clip[0][1]) - (clip[1][1] - clip[0][1]) * (clip[2][0] - clip[0][0]);
    for (int e = 0; e < 3 && !polygon.empty(); ++e) {
        PlanePoint a = clip[e], b = clip[(e + 1) % 3];
        if (orientation < 0.0)
            std::swap(a, b);
        auto side = [&](const PlanePoint &p) { return (b[0] - a[0]) * (p[1] - a[1]) - (b[1] - a[1]) * (p[0] - a[0]); };
        std::vector<PlanePoint> kept;
        for (size_t i = 0; i < polygon.size(); ++i) {
            const PlanePoint &p = polygon[i], &q = polygon[(i + 1) % polygon.size()];
            const double sp = side(p), sq = side(q);
            if (sp >= 0.0)
                kept.push_back(p);
            if ((sp >= 0.0) != (sq >= 0.0))
                kept.push_back({p[0] + sp / (sp - sq) * (q[0] - p[0]), p[1] + sp / (sp - sq) * (q[1] - p[1])});
        }
        polygon.swap(kept);
    }
    double area = 0.0;
    for (size_t i = 0; i < polygon.size(); ++i) {
        const PlanePoint &p = polygon[i], &q = polygon[(i + 1) % polygon.size()];
        area += p[0] * q[1] - q[0] * p[1];
    }
    return std::fabs(area) / 2.0;
}

// The largest area, in the plane points of the vertices, that a triangle from `first` on shares
// with any other triangle of the mesh.
inline double largestOverlap(const CFlatMesh &mesh, int first, const std::vector<PlanePoint> &plane)
{
    const std::vector<std::vector<int>> all = meshtest::allCorners(mesh);
    std::vector<std::array<double, 4>> boxes;
    for (const std::vector<int> &c : all) {
        std::array<double, 4> box = {1e300, 1e300, -1e300, -1e300};
        for (int v : c)
            box = {std::min(box[0], plane[v][0]), std::min(box[1], plane[v][1]), std::max(box[2], plane[v][0]),
                   std::max(box[3], plane[v][1])};
        boxes.push_back(box);
    }
    double worst = 0.0;
    for (size_t p = first; p < all.size(); ++p)
        for (size_t q = 0; q < all.size(); ++q) {
            if (q == p || boxes[q][0] >= boxes[p][2] || boxes[p][0] >= boxes[q][2] || boxes[q][1] >= boxes[p][3] ||
                boxes[p][1] >= boxes[q][3])
                continue;
            const PlanePoint clip[3] = {plane[all[q][0]], plane[all[q][1]], plane[all[q][2]]};
            worst = std::max(worst, sharedArea({plane[all[p][0]], plane[all[p][1]], plane[all[p][2]]}, clip));
        }
    return worst;
}

// A ring of 2 x `sides` triangles around a hole of `sides` corners on the unit circle in z = 0,
// facing +z, with the outer corners of the first `flapped` cells folded over the hole (to 0.3
// of the radius, `height` above it): their triangles face down into the hole.
inline void buildFoldedRing(CFlatMesh &mesh, int sides, int flapped, float height)
{
    for (int k = 0; k < sides; ++k)
        meshtest::addPoint(mesh, float(std::cos(2.0 * M_PI * k / sides)), float(std::sin(2.0 * M_PI * k / sides)),
                           0.0f);
    for (int k = 0; k < sides; ++k) {
        const double a = 2.0 * M_PI * (k + 0.5) / sides, r = k < flapped ? 0.3 : 2.0;
        meshtest::addPoint(mesh, float(r * std::cos(a)), float(r * std::sin(a)), k < flapped ? height : 0.0f);
    }
    auto inner = [sides](int i) { return (i + sides) % sides; };
    auto outer = [sides](int i) { return sides + (i + sides) % sides; };
    for (int i = 0; i < sides; ++i) {
        meshtest::addFace(mesh, {inner(i + 1), inner(i), outer(i)});
        meshtest::addFace(mesh, {inner(i), outer(i - 1), outer(i)});
    }
}

// A straight open tube: `rings` rows of `segments` quads, each split in two triangles facing
// outward, turned, scaled and shifted, with the triangles within `hole` of a point of its wall
// halfway along left out.
struct Tube {
    int segments, rings;
    double radius, length, hole;
    double aboutZ, aboutX, scale;
    std::array<double, 3> shift;
};

// A reproducible set of tubes from the seed: 12 to 63 segments, 6 to 19 rings, radius 0.5 to 2,
// length 3 to 7 radii, a hole of 0.6 radii, any turn, scaled by 1e-3 to 1e5 and shifted by up to
// 5 scaled units.
inline std::vector<Tube> randomTubes(int count, std::uint32_t seed)
{
    std::mt19937 generator(seed);
    auto uniform = [&generator]() { return double(generator() >> 5) / double(1u << 27); };
    std::vector<Tube> tubes;
    for (int i = 0; i < count; ++i) {
        Tube t;
        t.segments = 12 + int(52 * uniform());
        t.rings = 6 + int(14 * uniform());
        t.radius = 0.5 + 1.5 * uniform();
        t.length = t.radius * (3.0 + 4.0 * uniform());
        t.hole = 0.6 * t.radius;
        t.aboutZ = 2.0 * M_PI * uniform();
        t.aboutX = M_PI * uniform();
        t.scale = std::pow(10.0, -3.0 + 8.0 * uniform());
        for (double &s : t.shift)
            s = t.scale * 10.0 * (uniform() - 0.5);
        tubes.push_back(t);
    }
    return tubes;
}

// Builds the tube; outward receives the direction away from its axis.
inline void buildTube(CFlatMesh &mesh, const Tube &t, Outward &outward)
{
    for (int j = 0; j <= t.rings; ++j)
        for (int s = 0; s < t.segments; ++s) {
            const double a = 2.0 * M_PI * s / t.segments;
            meshtest::addPoint(mesh, float(t.radius * std::cos(a)), float(t.radius * std::sin(a)),
                               float(t.length * j / t.rings));
        }
    for (int j = 0; j < t.rings; ++j)
        for (int s = 0; s < t.segments; ++s) {
            const int p00 = j * t.segments + s, p10 = j * t.segments + (s + 1) % t.segments;
            meshtest::addFace(mesh, {p00, p10, p10 + t.segments});
            meshtest::addFace(mesh, {p00, p10 + t.segments, p00 + t.segments});
        }
    cutHole(mesh, CVertex<float, 3>(float(t.radius), 0.0f, float(t.length / 2.0)), t.hole);
    turnScaleShift(mesh, t.aboutZ, t.aboutX, t.scale, t.shift);
    // The axis turned as the vertices were, through the shifted origin.
    const std::array<double, 3> axis = {0.0, -std::sin(t.aboutX), std::cos(t.aboutX)};
    const std::array<double, 3> origin = t.shift;
    outward = [axis, origin](const CVertex<double, 3> &p) {
        const double d[3] = {p[0] - origin[0], p[1] - origin[1], p[2] - origin[2]};
        const double along = d[0] * axis[0] + d[1] * axis[1] + d[2] * axis[2];
        return CVector<double, 3>(d[0] - along * axis[0], d[1] - along * axis[1], d[2] - along * axis[2]);
    };
}

}  // namespace holetest