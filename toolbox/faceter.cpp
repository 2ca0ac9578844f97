#include "toolbox/faceter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iostream>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "containers/set.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "toolbox/faceting_grid.h"
#include "toolbox/polygon_triangulation.h"
#include "toolbox/topology.h"
#include "toolbox/vertex_list.h"

namespace {

using Point = CVertex<double, 3>;

// The node offsets of the corner codes 0, 2, 4, 6.
bool cornerNode(int i, int j, int code, int &ni, int &nj)
{
    switch (code) {
    case 0: ni = i, nj = j; return true;
    case 2: ni = i + 1, nj = j; return true;
    case 4: ni = i + 1, nj = j + 1; return true;
    case 6: ni = i, nj = j + 1; return true;
    default: return false;
    }
}

Point node(const Vector &U, const Vector &V, int i, int j) { return Point(U[i], V[j], 0.0); }

Point mid(const Point &a, const Point &b) { return lerp(0.5, a, b); }

double squaredDistance2d(const Point &a, const Point &b)
{
    return (a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]);
}

// The grid lines of the face's knot values: every distinct knot (domain ends included).
void knotLines(NurbsSurf &surface, Vector &U, Vector &V)
{
    U = Vector();
    V = Vector();
    if (surface.uKnots) surface.uKnots->breakpoints(U, 0);
    if (surface.vKnots) surface.vKnots->breakpoints(V, 0);
}

// The cells of the grid U x V as quads, i outer, j inner.
void gridQuads(const Vector &U, const Vector &V, ZQ::List<quadDataType> &quads)
{
    for (int i = 0; i + 1 < U.n; ++i)
        for (int j = 0; j + 1 < V.n; ++j)
            quads.append(quadDataType(node(U, V, i, j), node(U, V, i + 1, j), node(U, V, i + 1, j + 1),
                                      node(U, V, i, j + 1)));
}

void grevilleQuads(CParametricGeometry &surface, ZQ::List<quadDataType> &quads)
{
    Vector U, V;
    surface.grevilleU(U);
    surface.grevilleV(V);
    gridQuads(U, V, quads);
}

bool untrimmed(const CFace &face) { return face.loops.count == 0 || face.loops[0]->numCurves() == 0; }

// Triangulates the ring and appends its triangles.
void appendTriangles(CVertexList &ring, ZQ::List<triDataType> &triangles)
{
    ZQ::List<CTGFace *> faces;
    ring.triangulate(faces);
    for (int f = 0; f < faces.count; ++f)
        triangles.append(triDataType(*faces[f]->vertex(0), *faces[f]->vertex(1), *faces[f]->vertex(2)));
    faces.deleteAll();
}

// Appends to ring the boundary vertices after edge `from` up to the start of edge `to`, along the
// ring; a walk that comes to a keyhole bridge goes on where the bridge comes back, so that it
// follows its own loop.  False when that takes more than `limit` vertices.
bool appendBoundaryRun(const CVertexList &boundary, const std::vector<int> &bridges, int from, int to, int limit,
                       CVertexList &ring)
{
    const int n = boundary.count();
    if (from == to) return true;
    int k = (from + 1) % n;
    for (int taken = 1;; ++taken) {
        if (taken > limit) return false;
        ring.addVertex(*boundary.vertex(k));
        if (k == to) return true;
        for (int jumps = 0; bridges[k] >= 0 && jumps < n; ++jumps) {
            k = (bridges[k] + 1) % n;  // the same point, past the excursion
            if (k == to) return true;
        }
        k = (k + 1) % n;
    }
}

// A cut polygon: the given points (null ones left out), then the boundary run from edge `from`
// to edge `to`; triangulated into `triangles` unless the run is longer than `limit`.
void triangulateCut(std::initializer_list<const Point *> points, const CVertexList &boundary,
                    const std::vector<int> &bridges, int from, int to, int limit, ZQ::List<triDataType> &triangles)
{
    CVertexList ring;
    for (const Point *p : points)
        if (p) ring.addVertex(*p);
    if (appendBoundaryRun(boundary, bridges, from, to, limit, ring)) appendTriangles(ring, triangles);
}

// The quads of a convex polygon split around its centroid g, one per vertex w with neighbours a
// and b: (w, mid(w, b), g, mid(a, w)) for a triangle, (mid(a, w), w, mid(w, b), g) otherwise.
void centroidQuads(const std::vector<Point> &p, ZQ::List<quadDataType> &quads)
{
    const std::size_t n = p.size();
    Point g(0.0, 0.0, 0.0);
    for (const Point &q : p)
        for (int c = 0; c < 3; ++c) g[c] += q[c];
    for (int c = 0; c < 3; ++c) g[c] *= n == 3 ? 1.0 / 3.0 : 0.2;
    for (std::size_t k = 0; k < n; ++k) {
        const Point &a = p[(k + n - 1) % n], &w = p[k], &b = p[(k + 1) % n];
        if (n == 3)
            quads.append(quadDataType(w, mid(w, b), g, mid(a, w)));
        else
            quads.append(quadDataType(mid(a, w), w, mid(w, b), g));
    }
}

// Appends the triangles, or with quadsOnly three quads around the centroid of each.
void appendPieces(const ZQ::List<triDataType> &pieces, bool quadsOnly, ZQ::List<quadDataType> &quads,
                  ZQ::List<triDataType> &triangles)
{
    for (int t = 0; t < pieces.count; ++t) {
        const triDataType &p = pieces[t];
        if (quadsOnly)
            centroidQuads({Point(p.u[0], p.v[0], 0.0), Point(p.u[1], p.v[1], 0.0), Point(p.u[2], p.v[2], 0.0)}, quads);
        else
            triangles.append(p);
    }
}

// The area of the polygon clipped to the rectangle [u0, u1] x [v0, v1] (clipped edge by edge;
// a keyhole polygon's bridges cancel, so holes count negative).
double clippedArea(const CVertexList &polygon, double u0, double u1, double v0, double v1)
{
    // Taken about the polygon's first vertex moved into the rectangle, so that the area of a
    // small polygon or of a small rectangle far from the origin keeps its digits.
    std::vector<std::array<double, 2>> ring;
    if (polygon.count() == 0) return 0.0;
    const double ou = std::min(std::max((*polygon.vertex(0))[0], u0), u1);
    const double ov = std::min(std::max((*polygon.vertex(0))[1], v0), v1);
    for (int k = 0; k < polygon.count(); ++k)
        ring.push_back({(*polygon.vertex(k))[0] - ou, (*polygon.vertex(k))[1] - ov});
    u0 -= ou;
    u1 -= ou;
    v0 -= ov;
    v1 -= ov;
    // Keeps the side where sign * (p[axis] - bound) >= 0.
    const auto clip = [&ring](int axis, double bound, double sign) {
        std::vector<std::array<double, 2>> out;
        const std::size_t n = ring.size();
        for (std::size_t k = 0; k < n; ++k) {
            const std::array<double, 2> &a = ring[k], &b = ring[(k + 1) % n];
            const double da = sign * (a[axis] - bound), db = sign * (b[axis] - bound);
            if (da >= 0.0) out.push_back(a);
            if ((da < 0.0) != (db < 0.0)) {
                const double t = da / (da - db);
                out.push_back({a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1])});
                out.back()[axis] = bound;
            }
        }
        ring.swap(out);
    };
    clip(0, u0, 1.0);
    clip(0, u1, -1.0);
    clip(1, v0, 1.0);
    clip(1, v1, -1.0);
    double twice = 0.0;
    for (std::size_t k = 0; k < ring.size(); ++k) {
        const std::array<double, 2> &a = ring[k], &b = ring[(k + 1) % ring.size()];
        twice += a[0] * b[1] - a[1] * b[0];
    }
    return 0.5 * twice;
}

double triangleArea(const triDataType &t)
{
    return 0.5 * std::fabs((t.u[1] - t.u[0]) * (t.v[2] - t.v[0]) - (t.v[1] - t.v[0]) * (t.u[2] - t.u[0]));
}

double quadArea(const quadDataType &q)
{
    return 0.5 * std::fabs((q.u[2] - q.u[0]) * (q.v[3] - q.v[1]) - (q.v[2] - q.v[0]) * (q.u[3] - q.u[1]));
}

// How far the pieces from `quadStart` and `triangleStart` on miss covering `area` of the
// polygon: the difference of the areas, or infinity when a triangle's centroid lies outside the
// polygon (in a hole, or beyond the outer loop).
double coverageError(const CVertexList &polygon, double area, const ZQ::List<quadDataType> &quads, int quadStart,
                     const ZQ::List<triDataType> &triangles, int triangleStart)
{
    double covered = 0.0;
    for (int q = quadStart; q < quads.count; ++q) covered += quadArea(quads[q]);
    for (int t = triangleStart; t < triangles.count; ++t) {
        const triDataType &tri = triangles[t];
        const double a = triangleArea(tri);
        covered += a;
        if (a <= 1e-12 * area) continue;  // a sliver's centroid may sit on the boundary
        const Point centroid((tri.u[0] + tri.u[1] + tri.u[2]) / 3.0, (tri.v[0] + tri.v[1] + tri.v[2]) / 3.0, 0.0);
        if (!polygon.containsPoint(centroid)) return std::numeric_limits<double>::infinity();
    }
    return std::fabs(covered - area);
}

// The rectangle of one grid cell in (u, v).
struct CellBox {
    double u0, u1, v0, v1;
};

// The index of the grid interval [G[i], G[i + 1]] that holds x, clamped to the grid.
int intervalOf(const Vector &G, double x)
{
    const int i = int(std::upper_bound(G.data, G.data + G.n, x) - G.data) - 1;
    return std::max(0, std::min(G.n - 2, i));
}

// The loop edges of the polygon (keyhole bridges left out) by the grid cells they come within
// eps of: pairs (cell index i (nv - 1) + j, edge), sorted, so that the cells in the faceting's
// order (i outer, j inner) read their edges in turn.
std::vector<std::pair<int, int>> edgesByCell(const CVertexList &boundary, const std::vector<int> &bridges,
                                             const Vector &U, const Vector &V, double eps)
{
    std::vector<std::pair<int, int>> out;
    const int rows = V.n - 1;
    for (int k = 0; k < boundary.count(); ++k) {
        if (bridges[k] >= 0) continue;
        const Point &a = *boundary.vertex(k), &b = *boundary.vertex(k + 1);
        const int i0 = intervalOf(U, std::min(a[0], b[0]) - eps), i1 = intervalOf(U, std::max(a[0], b[0]) + eps);
        for (int i = i0; i <= i1; ++i) {
            // The v range of the edge over the column, widened by eps.
            double t0 = 0.0, t1 = 1.0;
            const double du = b[0] - a[0];
            if (du != 0.0) {
                const double ta = (U[i] - eps - a[0]) / du, tb = (U[i + 1] + eps - a[0]) / du;
                t0 = std::max(0.0, std::min(ta, tb));
                t1 = std::min(1.0, std::max(ta, tb));
                if (t0 > t1) continue;
            }
            const double va = a[1] + t0 * (b[1] - a[1]), vb = a[1] + t1 * (b[1] - a[1]);
            const int j0 = intervalOf(V, std::min(va, vb) - eps), j1 = intervalOf(V, std::max(va, vb) + eps);
            for (int j = j0; j <= j1; ++j) out.emplace_back(i * rows + j, k);
        }
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// The part of segment ab inside the cell (its ends p, q); an end cut off by a side of the cell
// takes that side's coordinate exactly, so that it lies on the cell's edge.  False when nothing
// of length is left.
bool clipToCell(const Point &a, const Point &b, const CellBox &cell, Point &p, Point &q)
{
    const double lo[2] = {cell.u0, cell.v0}, hi[2] = {cell.u1, cell.v1};
    double t0 = 0.0, t1 = 1.0, at0[2] = {0.0, 0.0}, at1[2] = {0.0, 0.0};
    int side0 = -1, side1 = -1;  // the coordinate that cut the end, its value in at0 / at1
    for (int c = 0; c < 2; ++c) {
        const double d = b[c] - a[c];
        if (d == 0.0) {
            if (a[c] < lo[c] || a[c] > hi[c]) return false;
            continue;
        }
        double ta = (lo[c] - a[c]) / d, tb = (hi[c] - a[c]) / d, xa = lo[c], xb = hi[c];
        if (ta > tb) {
            std::swap(ta, tb);
            std::swap(xa, xb);
        }
        if (ta > t0) t0 = ta, side0 = c, at0[c] = xa;
        if (tb < t1) t1 = tb, side1 = c, at1[c] = xb;
    }
    if (!(t0 < t1)) return false;
    p = lerp(t0, a, b);
    q = lerp(t1, a, b);
    if (side0 >= 0) p[side0] = at0[side0];
    if (side1 >= 0) q[side1] = at1[side1];
    return squaredDistance2d(p, q) > 0.0;
}

// The face's part of one cell triangulated: the cell's edges and the loop edges that reach into
// it (`edges`, clipped to the cell) bound the triangles; those whose centroid lies in the
// polygon are appended, counter-clockwise.  False when the triangulator fails.
bool appendCellTriangles(const CVertexList &boundary, const std::vector<int> &edges, const CellBox &cell,
                         ZQ::List<triDataType> &triangles)
{
    TriangulatorIn in;
    in.points = {cell.u0, cell.v0, cell.u1, cell.v0, cell.u1, cell.v1, cell.u0, cell.v1};
    in.segments = {0, 1, 1, 2, 2, 3, 3, 0};
    for (int k : edges) {
        Point p, q;
        if (!clipToCell(*boundary.vertex(k), *boundary.vertex(k + 1), cell, p, q)) continue;
        const int n = int(in.points.size() / 2);
        in.points.insert(in.points.end(), {p[0], p[1], q[0], q[1]});
        in.segments.insert(in.segments.end(), {n, n + 1});
    }
    TriangulatorOut out;
    if (triangulate("zp", in, out) != 0) return false;
    const std::vector<double> &x = out.points;
    for (int t = 0; t < out.numberOfTriangles(); ++t) {
        const int a = 2 * out.triangles[3 * t], b = 2 * out.triangles[3 * t + 1], c = 2 * out.triangles[3 * t + 2];
        const Point centroid((x[a] + x[b] + x[c]) / 3.0, (x[a + 1] + x[b + 1] + x[c + 1]) / 3.0, 0.0);
        if (boundary.containsPoint(centroid))
            triangles.append(triDataType(x[a], x[a + 1], x[b], x[b + 1], x[c], x[c + 1]));
    }
    return true;
}

// Whether the pieces of one cell (the quads from quadStart, the triangles from triangleStart on)
// cover the face's part of the cell: every corner in the cell, no centroid outside the polygon,
// and their area that of the polygon clipped to the cell within tol.
bool cellCovered(const CVertexList &boundary, const CellBox &cell, const ZQ::List<quadDataType> &quads,
                 int quadStart, const ZQ::List<triDataType> &triangles, int triangleStart, double tol)
{
    const double slack = 1e-9 * (cell.u1 - cell.u0 + cell.v1 - cell.v0);
    const double sliver = 1e-12 * (cell.u1 - cell.u0) * (cell.v1 - cell.v0);
    const auto fits = [&](const double *u, const double *v, int n, double area) {
        double cu = 0.0, cv = 0.0;
        for (int k = 0; k < n; ++k) {
            if (u[k] < cell.u0 - slack || u[k] > cell.u1 + slack || v[k] < cell.v0 - slack || v[k] > cell.v1 + slack)
                return false;
            cu += u[k] / n;
            cv += v[k] / n;
        }
        return area <= sliver || boundary.containsPoint(Point(cu, cv, 0.0));
    };
    double covered = 0.0;
    for (int q = quadStart; q < quads.count; ++q) {
        const double a = quadArea(quads[q]);
        if (!fits(quads[q].u, quads[q].v, 4, a)) return false;
        covered += a;
    }
    for (int t = triangleStart; t < triangles.count; ++t) {
        const double a = triangleArea(triangles[t]);
        if (!fits(triangles[t].u, triangles[t].v, 3, a)) return false;
        covered += a;
    }
    return std::fabs(covered - clippedArea(boundary, cell.u0, cell.u1, cell.v0, cell.v1)) <= tol;
}

// The distances of a piece with the corners (u[k], v[k]) from the surface: the surface point at
// the piece's centroid (into at[n]) and at its edge midpoints (edge k from corner k: at[k])
// against the piece's own point there.  scale grows to the largest coordinate of the corners'
// surface points.  Answers the largest.
double pieceDistances(CParametricGeometry &surface, const double *u, const double *v, int n, double *at,
                      double &scale)
{
    Vector corner[4], point;
    for (int k = 0; k < n; ++k) {
        surface.pointAtInto(corner[k], u[k], v[k]);
        for (int c = 0; c < 3; ++c) scale = std::max(scale, std::fabs(corner[k][c]));
    }
    const auto distance = [&](const double *w) {
        double pu = 0.0, pv = 0.0, flat[3] = {0.0, 0.0, 0.0};
        for (int k = 0; k < n; ++k) {
            pu += w[k] * u[k];
            pv += w[k] * v[k];
            for (int c = 0; c < 3; ++c) flat[c] += w[k] * corner[k][c];
        }
        surface.pointAtInto(point, pu, pv);
        return std::sqrt((point[0] - flat[0]) * (point[0] - flat[0]) + (point[1] - flat[1]) * (point[1] - flat[1]) +
                         (point[2] - flat[2]) * (point[2] - flat[2]));
    };
    double w[4] = {1.0 / n, 1.0 / n, 1.0 / n, 1.0 / n};
    double largest = at[n] = distance(w);
    for (int k = 0; k < n; ++k) {
        std::fill(w, w + 4, 0.0);
        w[k] = w[(k + 1) % n] = 0.5;
        largest = std::max(largest, at[k] = distance(w));
    }
    return largest;
}

// The face's domain triangulated from `in` (its loops as segments) with points inside: first the
// `interior` ones, then, round after round, for every triangle that lies farther than `target`
// from the surface the point where it lies farthest (its centroid, or an edge midpoint, which on
// a loop segment splits that segment), until none does, after 20 rounds or `budget` added
// points.  The triangles replace `out`; answers their largest distance from the surface,
// infinity when the triangulator fails.
double refinedTriangles(CParametricGeometry &surface, TriangulatorIn in, const std::vector<Point> &interior,
                        double target, int budget, ZQ::List<triDataType> &out)
{
    for (const Point &p : interior) in.points.insert(in.points.end(), {p[0], p[1]});
    const int given = int(in.points.size() / 2);
    for (int round = 0;; ++round) {
        TriangulatorOut result;
        out.truncate(0);
        if (triangulate("zp", in, result) != 0) return std::numeric_limits<double>::infinity();
        std::map<std::pair<int, int>, std::size_t> segments;  // (low, high) -> its place in in.segments
        for (std::size_t s = 0; s + 1 < in.segments.size(); s += 2)
            segments.emplace(std::minmax(in.segments[s], in.segments[s + 1]), s);
        const int inputs = int(in.points.size() / 2);
        const std::vector<double> &x = result.points;
        std::set<std::pair<int, int>> split;
        std::vector<double> added;
        double largest = 0.0, scale = 0.0;
        for (int t = 0; t < result.numberOfTriangles(); ++t) {
            const int *c = &result.triangles[3 * t];
            const double u[3] = {x[2 * c[0]], x[2 * c[1]], x[2 * c[2]]};
            const double v[3] = {x[2 * c[0] + 1], x[2 * c[1] + 1], x[2 * c[2] + 1]};
            out.append(triDataType(u[0], v[0], u[1], v[1], u[2], v[2]));
            double at[4];
            largest = std::max(largest, pieceDistances(surface, u, v, 3, at, scale));
            const int worst = int(std::max_element(at, at + 4) - at);
            if (at[worst] <= target) continue;
            if (worst == 3) {
                added.insert(added.end(), {(u[0] + u[1] + u[2]) / 3.0, (v[0] + v[1] + v[2]) / 3.0});
                continue;
            }
            const int e = worst, f = (worst + 1) % 3;
            const std::pair<int, int> edge = std::minmax(c[e], c[f]);
            if (!split.insert(edge).second) continue;  // the neighbour split it this round
            const int m = inputs + int(added.size() / 2);
            added.insert(added.end(), {0.5 * (u[e] + u[f]), 0.5 * (v[e] + v[f])});
            const auto segment = segments.find(edge);
            if (edge.second < inputs && segment != segments.end()) {
                const int end = in.segments[segment->second + 1];
                in.segments[segment->second + 1] = m;
                in.segments.insert(in.segments.end(), {m, end});
                segments.erase(segment);
            }
        }
        if (added.empty() || round == 20 || inputs - given + int(added.size() / 2) > budget) return largest;
        in.points.insert(in.points.end(), added.begin(), added.end());
    }
}

// One loop of a face as the faceter checks it: its own polygon in (u, v) (the samples of its
// curves), its signed area (positive counter-clockwise) and its box.
struct LoopShape {
    std::vector<std::array<double, 2>> ring;
    double area = 0.0;
    double lo[2] = {0.0, 0.0}, hi[2] = {0.0, 0.0};
    bool hasInner = false;            // whether a point inside the ring was found:
    std::array<double, 2> inner{};    // the ring's centroid, or a centroid of three neighbours
};

// Whether (u, v) lies inside the ring of n corners corner(0) .. corner(n - 1), by the parity of
// the crossings of the ray from it along +u.
template <class Corner>
bool ringContains(int n, Corner corner, double u, double v)
{
    bool in = false;
    for (int k = 0, l = n - 1; k < n; l = k++) {
        const std::array<double, 2> a = corner(k), b = corner(l);
        if ((a[1] > v) != (b[1] > v) && u < b[0] + (v - b[1]) * (a[0] - b[0]) / (a[1] - b[1])) in = !in;
    }
    return in;
}

std::vector<LoopShape> loopShapes(const CFace &face)
{
    std::vector<LoopShape> shapes(static_cast<std::size_t>(face.loops.count));
    for (int l = 0; l < face.loops.count; ++l) {
        CVertexList polygon;
        face.loops[l]->appendUVPolygon(polygon);
        LoopShape &shape = shapes[l];
        for (int k = 0; k < polygon.count(); ++k)
            shape.ring.push_back({(*polygon.vertex(k))[0], (*polygon.vertex(k))[1]});
        if (shape.ring.empty()) continue;
        const std::array<double, 2> o = shape.ring[0];  // the area about a vertex keeps its digits
        double twice = 0.0;
        for (std::size_t k = 0; k < shape.ring.size(); ++k) {
            const std::array<double, 2> &a = shape.ring[k], &b = shape.ring[(k + 1) % shape.ring.size()];
            twice += (a[0] - o[0]) * (b[1] - o[1]) - (b[0] - o[0]) * (a[1] - o[1]);
            for (int c = 0; c < 2; ++c) {
                shape.lo[c] = k == 0 ? a[c] : std::min(shape.lo[c], a[c]);
                shape.hi[c] = k == 0 ? a[c] : std::max(shape.hi[c], a[c]);
            }
        }
        shape.area = 0.5 * twice;

        // A point inside: the centroid, else the first centroid of three neighbouring vertices that
        // lies inside.
        const int n = int(shape.ring.size());
        const auto corner = [&shape](int k) { return shape.ring[k]; };
        if (n < 3 || twice == 0.0) continue;
        double cu = 0.0, cv = 0.0;
        for (int k = 0; k < n; ++k) {
            const std::array<double, 2> &a = shape.ring[k], &b = shape.ring[(k + 1) % n];
            const double cross = (a[0] - o[0]) * (b[1] - o[1]) - (b[0] - o[0]) * (a[1] - o[1]);
            cu += (a[0] + b[0] - 2 * o[0]) * cross;
            cv += (a[1] + b[1] - 2 * o[1]) * cross;
        }
        shape.inner = {o[0] + cu / (3 * twice), o[1] + cv / (3 * twice)};
        shape.hasInner = ringContains(n, corner, shape.inner[0], shape.inner[1]);
        for (int k = 0; k < n && !shape.hasInner; ++k) {
            const std::array<double, 2> &a = shape.ring[k], &b = shape.ring[(k + 1) % n], &c = shape.ring[(k + 2) % n];
            shape.inner = {(a[0] + b[0] + c[0]) / 3, (a[1] + b[1] + c[1]) / 3};
            shape.hasInner = ringContains(n, corner, shape.inner[0], shape.inner[1]);
        }
    }
    return shapes;
}

// (b - a) x (c - a): its length times the distance of c from the line through a and b, positive
// when c lies to the left.
double sideOf(const std::array<double, 2> &a, const std::array<double, 2> &b, const std::array<double, 2> &c)
{
    return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
}

// Whether edge pq and edge rs cross: the ends of each lie on either side of the other's line,
// farther from it than `slack`.  Edges that only touch or overlap do not cross.
bool edgesCross(const std::array<double, 2> &p, const std::array<double, 2> &q, const std::array<double, 2> &r,
                const std::array<double, 2> &s, double slack)
{
    const double t1 = slack * std::hypot(q[0] - p[0], q[1] - p[1]), t2 = slack * std::hypot(s[0] - r[0], s[1] - r[1]);
    const double o1 = sideOf(p, q, r), o2 = sideOf(p, q, s), o3 = sideOf(r, s, p), o4 = sideOf(r, s, q);
    return ((o1 > t1 && o2 < -t1) || (o1 < -t1 && o2 > t1)) && ((o3 > t2 && o4 < -t2) || (o3 < -t2 && o4 > t2));
}

// The pairs (a, b), a < b, of loops with edges that cross, found by a sweep over the edges in u.
std::set<std::pair<int, int>> crossingLoops(const std::vector<LoopShape> &shapes)
{
    struct Edge {
        double u0, u1;
        int loop, k;
    };
    std::vector<Edge> edges;
    double scale = 0.0;
    for (int l = 0; l < int(shapes.size()); ++l) {
        const std::vector<std::array<double, 2>> &ring = shapes[l].ring;
        for (int k = 0; k < int(ring.size()); ++k) {
            const std::array<double, 2> &a = ring[k], &b = ring[(k + 1) % ring.size()];
            edges.push_back({std::min(a[0], b[0]), std::max(a[0], b[0]), l, k});
            scale = std::max({scale, std::fabs(a[0]), std::fabs(a[1])});
        }
    }
    std::sort(edges.begin(), edges.end(), [](const Edge &a, const Edge &b) {
        return a.u0 != b.u0 ? a.u0 < b.u0 : a.loop != b.loop ? a.loop < b.loop : a.k < b.k;
    });
    // A point moves by rounding about 1e-16 of the largest coordinate; crossings closer to a line
    // than a good deal more than that are taken as touching.
    const double slack = 1e-12 * scale;
    const auto end = [&shapes](const Edge &e, int which) -> const std::array<double, 2> & {
        const std::vector<std::array<double, 2>> &ring = shapes[e.loop].ring;
        return ring[(e.k + which) % ring.size()];
    };
    std::set<std::pair<int, int>> pairs;
    std::vector<const Edge *> active;
    for (const Edge &e : edges) {
        active.erase(std::remove_if(active.begin(), active.end(), [&e](const Edge *f) { return f->u1 < e.u0; }),
                     active.end());
        for (const Edge *f : active)
            if (f->loop != e.loop && !pairs.count(std::minmax(f->loop, e.loop)) &&
                edgesCross(end(e, 0), end(e, 1), end(*f, 0), end(*f, 1), slack))
                pairs.insert(std::minmax(f->loop, e.loop));
        active.push_back(&e);
    }
    return pairs;
}

// Whether `inner` lies inside `outer`, two loops that do not cross: judged at the midpoint of
// inner's longest edge (a vertex may touch the other loop) by the parity of the crossings of the
// ray from it along +u.
bool liesInside(const LoopShape &inner, const LoopShape &outer)
{
    const std::vector<std::array<double, 2>> &a = inner.ring, &b = outer.ring;
    std::size_t longest = 0;
    double length = -1.0;
    for (std::size_t k = 0; k < a.size(); ++k) {
        const std::array<double, 2> &p = a[k], &q = a[(k + 1) % a.size()];
        if (std::hypot(q[0] - p[0], q[1] - p[1]) > length) length = std::hypot(q[0] - p[0], q[1] - p[1]), longest = k;
    }
    const double u = 0.5 * (a[longest][0] + a[(longest + 1) % a.size()][0]);
    const double v = 0.5 * (a[longest][1] + a[(longest + 1) % a.size()][1]);
    return ringContains(int(b.size()), [&b](int k) { return b[k]; }, u, v);
}

// What makes the loops no face: a hole that crosses the outer loop or another hole, lies outside
// the outer loop or encloses it, or lies inside another hole; empty when nothing does.  The
// first hole (in loop order) with a fault is named.
std::string loopsFault(const std::vector<LoopShape> &shapes)
{
    const int n = int(shapes.size());
    if (n < 2 || shapes[0].ring.size() < 3) return "";
    const std::set<std::pair<int, int>> crossing = crossingLoops(shapes);
    const auto within = [](const LoopShape &a, const LoopShape &b) {
        return b.lo[0] <= a.lo[0] && a.hi[0] <= b.hi[0] && b.lo[1] <= a.lo[1] && a.hi[1] <= b.hi[1];
    };
    for (int h = 1; h < n; ++h) {
        if (shapes[h].ring.size() < 3) continue;
        const std::string hole = "hole " + std::to_string(h);
        if (crossing.count({0, h})) return hole + " crosses the outer loop";
        if (!liesInside(shapes[h], shapes[0]))
            return hole + (liesInside(shapes[0], shapes[h]) ? " encloses the outer loop" : " lies outside the outer loop");
        for (int j = 1; j < n; ++j) {
            if (j == h || shapes[j].ring.size() < 3) continue;
            if (crossing.count(std::minmax(h, j))) return hole + " crosses hole " + std::to_string(j);
            if (within(shapes[h], shapes[j]) && liesInside(shapes[h], shapes[j]))
                return hole + " lies inside hole " + std::to_string(j);
        }
    }
    return "";
}

// The loop of every edge of the boundary polygon (whose vertices are the loops' own samples), -1
// for a keyhole bridge.
std::vector<int> edgeLoops(const CVertexList &boundary, const std::vector<int> &bridges,
                           const std::vector<LoopShape> &shapes)
{
    std::map<std::array<double, 2>, int> owner;
    for (int l = 0; l < int(shapes.size()); ++l)
        for (const std::array<double, 2> &p : shapes[l].ring) owner.emplace(p, l);
    std::vector<int> loops(static_cast<std::size_t>(boundary.count()), -1);
    for (int k = 0; k < boundary.count(); ++k) {
        if (bridges[k] >= 0) continue;
        for (int end : {k, k + 1}) {
            const auto found = owner.find({(*boundary.vertex(end))[0], (*boundary.vertex(end))[1]});
            if (found == owner.end()) continue;
            loops[k] = found->second;
            break;
        }
    }
    return loops;
}

// The distance of p from segment ab in (u, v).
double segmentDistance(const Point &p, const Point &a, const Point &b)
{
    const double du = b[0] - a[0], dv = b[1] - a[1], l2 = du * du + dv * dv;
    const double t = l2 > 0.0 ? std::min(1.0, std::max(0.0, ((p[0] - a[0]) * du + (p[1] - a[1]) * dv) / l2)) : 0.0;
    return std::hypot(p[0] - a[0] - t * du, p[1] - a[1] - t * dv);
}

// How far the pieces of the rules may miss the face's part of a cell (the cell's edges
// `edges`): a node within eps of a loop may count on the wrong side of it (the grid's inside
// flags are taken 1e-6 wide), so that the pieces reach that far over the loop; elsewhere they
// follow the loops but for a millionth of the cell.  Either way a loop in the cell is kept to a
// thousandth of its own area.  `smallest` receives the smallest loop in the cell, -1 for none.
double cellTolerance(const CVertexList &boundary, const std::vector<LoopShape> &shapes,
                     const std::vector<int> &loopOfEdge, const std::vector<int> &edges, const CellBox &cell,
                     const Vector &U, const Vector &V, int i, int j, double eps, int &smallest)
{
    const double w = cell.u1 - cell.u0, h = cell.v1 - cell.v0;
    bool nodeOnLoop = false;
    for (int code = 0; code < 8 && !nodeOnLoop; code += 2) {
        int ni = 0, nj = 0;
        cornerNode(i, j, code, ni, nj);
        const Point corner = node(U, V, ni, nj);
        for (int k : edges)
            nodeOnLoop = nodeOnLoop || segmentDistance(corner, *boundary.vertex(k), *boundary.vertex(k + 1)) <= eps;
    }
    smallest = -1;
    for (int k : edges) {
        const int l = loopOfEdge[k];
        if (l >= 0 && (smallest < 0 || std::fabs(shapes[l].area) < std::fabs(shapes[smallest].area))) smallest = l;
    }
    const double tolerance = 1e-6 * w * h + (nodeOnLoop ? 2e-6 * (w + h) : 0.0);
    return smallest < 0 ? tolerance : std::min(tolerance, 1e-3 * std::fabs(shapes[smallest].area));
}

// Whether no piece (the quads from q0, the triangles from t0 on) covers the inner point of a
// hole with edges in the cell: a hole too small for the rounding of the cell's areas shows so.
bool holesUncovered(const std::vector<LoopShape> &shapes, const std::vector<int> &loopOfEdge,
                    const std::vector<int> &edges, const CellBox &cell, const ZQ::List<quadDataType> &quads, int q0,
                    const ZQ::List<triDataType> &triangles, int t0)
{
    for (int k : edges) {
        const int l = loopOfEdge[k];
        if (l < 1 || !shapes[l].hasInner) continue;
        const double pu = shapes[l].inner[0], pv = shapes[l].inner[1];
        if (pu < cell.u0 || pu > cell.u1 || pv < cell.v0 || pv > cell.v1) continue;
        for (int r = q0; r < quads.count; ++r) {
            const quadDataType &q = quads[r];
            if (ringContains(4, [&q](int c) { return std::array<double, 2>{q.u[c], q.v[c]}; }, pu, pv)) return false;
        }
        for (int r = t0; r < triangles.count; ++r) {
            const triDataType &t = triangles[r];
            if (ringContains(3, [&t](int c) { return std::array<double, 2>{t.u[c], t.v[c]}; }, pu, pv)) return false;
        }
    }
    return true;
}

// What names the loops the cells could not keep: the first hole (or the outer loop) with its
// box, and how many more.
std::string lostLoops(const std::set<int> &lost, const std::vector<LoopShape> &shapes)
{
    // -1 (an edge of no loop) sorts first; a loop is named before it.
    const int l = lost.size() > 1 && *lost.begin() < 0 ? *std::next(lost.begin()) : *lost.begin();
    std::ostringstream what;
    if (l < 0)
        what << "a loop";
    else
        what << (l == 0 ? std::string("the outer loop") : "hole " + std::to_string(l)) << " in u [" << shapes[l].lo[0]
             << ", " << shapes[l].hi[0] << "] v [" << shapes[l].lo[1] << ", " << shapes[l].hi[1] << "]";
    what << " is not kept by the pieces of its cells";
    if (lost.size() > 1) what << " (nor " << lost.size() - 1 << " more)";
    return what.str();
}

// The line that names a face whose faceting is off its trim or its surface.
void reportFaceting(CFace &face, const double *lo, const double *hi, const std::string &what)
{
    std::cout << "faceting: face in u [" << lo[0] << ", " << hi[0] << "] v [" << lo[1] << ", " << hi[1] << "] with "
              << face.loops.count << " loops: " << what << std::endl;
}

// The faceter's own check of a cut-cell faceting: the pieces from `quadStart` and
// `triangleStart` on must cover the boundary polygon (within the grid's rectangle) within
// `allowed` and put no triangle outside it.  When they do not, and the polygon lies on the
// surface's domain, the face's domain triangulated whole takes their place if it covers the face
// better: the polygon as it is (with its keyhole bridges), or, when that covers worse (bridges
// crossing other loops), the loops and their holes.  Either gets the grid's inside nodes as
// points and is refined until its triangles lie as near the surface as the pieces it would
// replace (quads only get three quads per triangle); one that cannot be refined so far leaves
// the pieces as they are.  Answers what is still off, empty when nothing is; `replaced` tells
// whether the whole domain took the cut cells' place.
std::string checkCoverage(CFace &face, const CVertexList &boundary, const Vector &U, const Vector &V,
                          const std::vector<unsigned char> &inside, double allowed, ZQ::List<quadDataType> &quads,
                          int quadStart, ZQ::List<triDataType> &triangles, int triangleStart, bool quadsOnly,
                          bool &replaced)
{
    replaced = false;
    const int count = boundary.count();
    if (count < 3) return "";
    const double u0 = U[0], u1 = U[U.n - 1], v0 = V[0], v1 = V[V.n - 1];
    const double reference = clippedArea(boundary, u0, u1, v0, v1);
    if (!(reference > 0.0)) return "";
    double lo[2] = {u0, v0}, hi[2] = {u1, v1};
    for (int k = 0; k < count; ++k)
        for (int c = 0; c < 2; ++c) {
            lo[c] = std::min(lo[c], (*boundary.vertex(k))[c]);
            hi[c] = std::max(hi[c], (*boundary.vertex(k))[c]);
        }
    // What the cells were allowed, and the rounding of the areas summed over the face.
    const double tolerance = allowed + 1e-12 * reference;
    const double cutError = coverageError(boundary, reference, quads, quadStart, triangles, triangleStart);
    if (cutError <= tolerance) return "";
    std::ostringstream miss;
    miss << "pieces miss " << cutError << " of its area " << reference << " in (u, v)";
    // The end u-lines were pulled in by at most 1e-6; beyond that the polygon leaves the domain.
    const double margin = 2e-6 + 1e-9 * std::max(u1 - u0, v1 - v0);
    if (lo[0] < u0 - margin || hi[0] > u1 + margin || lo[1] < v0 - margin || hi[1] > v1 + margin)
        return miss.str() + "; its polygon leaves the grid";

    // As near the surface as the pieces of the cut cells.
    CParametricGeometry &surface = *face.baseSurface;
    double target = 0.0, scale = 0.0;
    double at[5];
    for (int q = quadStart; q < quads.count; ++q)
        target = std::max(target, pieceDistances(surface, quads[q].u, quads[q].v, 4, at, scale));
    for (int t = triangleStart; t < triangles.count; ++t)
        target = std::max(target, pieceDistances(surface, triangles[t].u, triangles[t].v, 3, at, scale));
    target += 1e-9 * scale;
    std::vector<Point> interior;
    for (int i = 0; i < U.n; ++i)
        for (int j = 0; j < V.n; ++j)
            if (inside[i + j * U.n]) interior.push_back(node(U, V, i, j));
    const int budget = 8 * (quads.count - quadStart + triangles.count - triangleStart) + 1000;

    const ZQ::List<quadDataType> none;
    const double area = clippedArea(boundary, lo[0], hi[0], lo[1], hi[1]);
    CFaceter whole;
    TriangulatorIn ring;
    for (int k = 0; k < count; ++k) {
        ring.points.insert(ring.points.end(), {(*boundary.vertex(k))[0], (*boundary.vertex(k))[1]});
        ring.segments.insert(ring.segments.end(), {k, (k + 1) % count});
    }
    double wholeDistance = refinedTriangles(surface, ring, interior, target, budget, whole.triangles);
    double wholeError = coverageError(boundary, area, none, 0, whole.triangles, 0);
    if (wholeError > tolerance) {
        CFaceter loops;
        TriangulatorIn domain;
        faceDomainInput(face, domain);
        const double loopsDistance = refinedTriangles(surface, domain, interior, target, budget, loops.triangles);
        const double loopsError = coverageError(boundary, area, none, 0, loops.triangles, 0);
        if (loopsError < wholeError) {
            wholeError = loopsError;
            wholeDistance = loopsDistance;
            whole.triangles = loops.triangles;
        }
    }
    if (wholeError >= cutError || wholeDistance > target) {
        if (wholeError < cutError)
            miss << "; the whole domain would lie up to " << wholeDistance << " off the surface (cut cells " << target
                 << ")";
        return miss.str();
    }
    quads.truncate(quadStart);
    triangles.truncate(triangleStart);
    appendPieces(whole.triangles, quadsOnly, quads, triangles);
    replaced = true;
    if (wholeError <= tolerance) return "";
    std::ostringstream still;
    still << "pieces of the whole domain miss " << wholeError << " of its area " << area << " in (u, v)";
    return still.str();
}

}  // namespace

bool thisCorner(int i, int j, int code, int &ni, int &nj)
{
    if (cornerNode(i, j, code, ni, nj)) return true;
    std::cout << "wrong this orientation !" << std::endl;
    return false;
}

bool nextCorner(int i, int j, int code, int &ni, int &nj)
{
    if ((code == 0 || code == 2 || code == 4 || code == 6) && cornerNode(i, j, (code + 2) % 8, ni, nj)) return true;
    std::cout << "wrong next orientation !" << std::endl;
    return false;
}

bool prevCorner(int i, int j, int code, int &ni, int &nj)
{
    if ((code == 0 || code == 2 || code == 4 || code == 6) && cornerNode(i, j, (code + 6) % 8, ni, nj)) return true;
    std::cout << "wrong prev orientation !" << std::endl;
    return false;
}

bool cutCellCorner(int i, int j, const Vector &U, const Vector &V, int code, Point &corner, Point &nextCut,
                   Point &prevCut, const CVertexList &polygon, int &nextEdge, int &prevEdge,
                   const std::vector<int> *bridges)
{
    int ci = 0, cj = 0, ni = 0, nj = 0, pi = 0, pj = 0;
    if (!thisCorner(i, j, code, ci, cj) || !nextCorner(i, j, code, ni, nj) || !prevCorner(i, j, code, pi, pj))
        return false;
    for (int index : {ci, ni, pi})
        if (index < 0 || index >= U.n) {
            std::cout << "wrong indices!=" << index << std::endl;
            return false;
        }
    for (int index : {cj, nj, pj})
        if (index < 0 || index >= V.n) {
            std::cout << "wrong indices!=" << index << std::endl;
            return false;
        }
    corner = node(U, V, ci, cj);
    return polygon.firstCrossing(corner, node(U, V, ni, nj), nextCut, nextEdge, bridges) &&
           polygon.firstCrossing(corner, node(U, V, pi, pj), prevCut, prevEdge, bridges);
}

std::vector<int> keyholeBridges(const CVertexList &polygon)
{
    const int n = polygon.count();
    std::vector<int> bridges(static_cast<std::size_t>(n), -1);
    std::map<std::array<double, 4>, int> edges;  // (start, end) -> first edge index
    for (int k = 0; k < n; ++k) {
        const Point &a = *polygon.vertex(k), &b = *polygon.vertex(k + 1);
        edges.emplace(std::array<double, 4>{a[0], a[1], b[0], b[1]}, k);
    }
    for (int k = 0; k < n; ++k) {
        const Point &a = *polygon.vertex(k), &b = *polygon.vertex(k + 1);
        if (a[0] == b[0] && a[1] == b[1]) continue;
        const auto back = edges.find(std::array<double, 4>{b[0], b[1], a[0], a[1]});
        if (back != edges.end()) bridges[k] = back->second;
    }
    return bridges;
}

void insideIntervals(const CVertexList &polygon, const Point &p0, const Point &p1, ZQ::List<double> &intervals)
{
    ZQ::Set<double> t;
    if (!polygon.crossingParameters(p0, p1, t)) return;
    for (int e = 1; e < t.count; ++e) {
        const double a = *t.items[e - 1], b = *t.items[e];
        if (polygon.containsPoint(lerp(0.5 * a + 0.5 * b, p0, p1))) {
            intervals.append(a);
            intervals.append(b);
        }
    }
}

int CFaceter::facetFace(CFace &face)
{
    if (untrimmed(face)) {
        grevilleQuads(*face.baseSurface, quads);
        return quads.count;
    }
    face.boundary.clear();
    face.buildBoundaryPolygon(face.boundary);
    if (face.MeshType >= 32) return traceIsoLines(face);

    NurbsSurf *surface = face.nurbsSurface();
    if (!surface) return 0;
    Vector U, V;
    knotLines(*surface, U, V);
    if (face.MeshType == 1)
        refineGridByCurvature(*surface, face.MeshArcTol, U, V);
    else
        refineGridByLength(*surface, face.MeshDistance, U, V);
    const int nu = U.n, nv = V.n;
    if (nu < 2 || nv < 2) return nu == 0 ? 0 : quads.count;

    U[0] += std::min(0.5 * (U[1] - U[0]), 1e-6);
    U[nu - 1] -= std::min(0.5 * (U[nu - 1] - U[nu - 2]), 1e-6);

    const CVertexList &boundary = face.boundary;
    const double tolerance = 100 * 1e-8;
    std::vector<unsigned char> inside(static_cast<std::size_t>(nu) * nv, 0);
    const double h = 0.3 * std::fabs(V[nv - 1] - V[0]);
    for (int i = 0; i < nu; ++i) {
        const Point p0(U[i], V[0] - h, 0.0), p1(U[i], V[nv - 1] + h, 0.0);
        ZQ::List<double> intervals;
        insideIntervals(boundary, p0, p1, intervals);
        int j = 0;
        for (int e = 0; e + 1 < intervals.count; e += 2) {
            const double va = lerp(intervals[e], p0, p1)[1], vb = lerp(intervals[e + 1], p0, p1)[1];
            for (; j < nv && V[j] - tolerance <= vb; ++j) inside[i + j * nu] = V[j] - tolerance >= va ? 1 : 0;
        }
    }

    const int quadStart = quads.count, triangleStart = triangles.count;
    const int count = boundary.count();
    const std::vector<int> bridges = keyholeBridges(boundary);
    const bool quadsOnly = face.MeshType == 2;
    // The cut-cell rules for cell (i, j).
    const auto cutCell = [&](int i, int j) {
        bool in[8] = {};
        int c = 0;
        for (int code = 0; code < 8; code += 2) {
            int ni = 0, nj = 0;
            cornerNode(i, j, code, ni, nj);
            in[code] = inside[ni + nj * nu] != 0;
            c += in[code] ? 1 : 0;
        }
        auto corner = [&](int code) {
            int ni = 0, nj = 0;
            cornerNode(i, j, code % 8, ni, nj);
            return node(U, V, ni, nj);
        };
        if (c == 4) {
            quads.append(quadDataType(corner(0), corner(2), corner(4), corner(6)));
        } else if (c == 1) {
            int k = 0;
            while (!in[k]) k += 2;
            Point p0, p2, p3;
            int d = 0, e = 0;
            if (!cutCellCorner(i, j, U, V, k, p0, p2, p3, boundary, d, e, &bridges)) return;
            if (quadsOnly) {
                centroidQuads({p0, p2, p3}, quads);
                return;
            }
            triangulateCut({&p3, &p0, &p2}, boundary, bridges, d, e, count / 3, triangles);
        } else if (c == 2) {
            int x = 0;
            while (x < 8 && !(in[x] && in[(x + 2) % 8])) x += 2;
            if (x >= 8) return;  // two diagonal inside corners
            const Point X = corner(x), Y = corner(x + 2);
            Point p2, p3;
            int d = 0, e = 0;
            if (!boundary.firstCrossing(X, corner(x + 6), p3, e, &bridges) ||
                !boundary.firstCrossing(Y, corner(x + 4), p2, d, &bridges))
                return;
            if (quadsOnly) {
                quads.append(quadDataType(Y, p2, p3, X));
                return;
            }
            triangulateCut({&p3, squaredDistance2d(X, p3) > 1e-8 ? &X : nullptr, &Y,
                            squaredDistance2d(p2, Y) > 1e-8 ? &p2 : nullptr},
                           boundary, bridges, d, e, count / 3, triangles);
        } else if (c == 3) {
            int k = 0;
            while (in[k]) k += 2;
            Point o, p2, p3;
            int d = 0, e = 0;
            if (!cutCellCorner(i, j, U, V, k, o, p2, p3, boundary, d, e, &bridges)) return;
            const Point n1 = corner(k + 2), n2 = corner(k + 4), n3 = corner(k + 6);
            if (quadsOnly) {
                centroidQuads({p2, n1, n2, n3, p3}, quads);
                return;
            }
            // The boundary runs from p3 (edge e) on to p2 (edge d), the inside on its left.
            triangulateCut({&p2, &n1, &n2, &n3, &p3}, boundary, bridges, e, d, count / 2, triangles);
        }
    };
    // A cell that a loop reaches into keeps the pieces of the rules when they cover the face's
    // part of it; otherwise (a loop grazing a grid line or leaving and entering the cell again,
    // two loops in one cell, a hole inside it, the quads' chords cutting off the loop's bends)
    // that part is triangulated from the cell's edges and the loop edges in it.
    // A grid reaching far beyond the face (a straight direction of the curvature grid) is taken
    // within the polygon's bounds.
    double lo[2] = {std::numeric_limits<double>::max(), std::numeric_limits<double>::max()};
    double hi[2] = {-lo[0], -lo[1]};
    for (int k = 0; k < count; ++k)
        for (int c = 0; c < 2; ++c) {
            lo[c] = std::min(lo[c], (*boundary.vertex(k))[c]);
            hi[c] = std::max(hi[c], (*boundary.vertex(k))[c]);
        }
    const std::vector<LoopShape> shapes = loopShapes(face);
    const std::vector<int> loopOfEdge = edgeLoops(boundary, bridges, shapes);
    const double eps = 2e-6 + 1e-9 * std::max(hi[0] - lo[0], hi[1] - lo[1]);
    const std::vector<std::pair<int, int>> cellEdges = edgesByCell(boundary, bridges, U, V, eps);
    std::size_t cursor = 0;
    std::vector<int> edges;
    double allowed = 0.0;  // what the cells may miss together
    std::set<int> lost;    // loops whose cells could not be covered
    // A hole whose polygon bounds nothing (its samples on one line) cannot be kept by any piece.
    for (int l = 1; l < int(shapes.size()); ++l)
        if (!shapes[l].ring.empty() && shapes[l].area == 0.0) lost.insert(l);
    for (int i = 0; i + 1 < nu; ++i)
        for (int j = 0; j + 1 < nv; ++j) {
            const int cellQuads = quads.count, cellTriangles = triangles.count;
            cutCell(i, j);
            edges.clear();
            for (; cursor < cellEdges.size() && cellEdges[cursor].first == i * (nv - 1) + j; ++cursor)
                edges.push_back(cellEdges[cursor].second);
            if (edges.empty()) continue;
            const CellBox cell{std::max(U[i], lo[0] - eps), std::min(U[i + 1], hi[0] + eps),
                               std::max(V[j], lo[1] - eps), std::min(V[j + 1], hi[1] + eps)};
            if (!(cell.u0 < cell.u1 && cell.v0 < cell.v1)) continue;
            int smallest = -1;
            const double tolerance = cellTolerance(boundary, shapes, loopOfEdge, edges, cell, U, V, i, j, eps, smallest);
            allowed += tolerance;
            if (cellCovered(boundary, cell, quads, cellQuads, triangles, cellTriangles, tolerance) &&
                holesUncovered(shapes, loopOfEdge, edges, cell, quads, cellQuads, triangles, cellTriangles))
                continue;
            ZQ::List<triDataType> part;
            if (!appendCellTriangles(boundary, edges, cell, part)) {
                lost.insert(smallest);
                continue;
            }
            // Below the rounding of the cell's areas only the points inside the holes tell.
            const ZQ::List<quadDataType> none;
            const double rounding = 1e-12 * (cell.u1 - cell.u0) * (cell.v1 - cell.v0);
            if (!cellCovered(boundary, cell, none, 0, part, 0, std::max(tolerance, rounding)) ||
                !holesUncovered(shapes, loopOfEdge, edges, cell, none, 0, part, 0))
                lost.insert(smallest);
            quads.truncate(cellQuads);
            triangles.truncate(cellTriangles);
            appendPieces(part, quadsOnly, quads, triangles);
        }

    // Loops that make no face are named as they are, and their cut cells kept: the whole domain
    // could only triangulate what the loops do not bound.
    std::string what = loopsFault(shapes);
    if (quads.count == 0 && triangles.count == 0) {
        CVertexList whole;
        for (int k = 0; k < count; ++k) whole.addVertex(*boundary.vertex(k));
        appendTriangles(whole, triangles);
    } else if (what.empty()) {
        bool replaced = false;
        const std::string off = checkCoverage(face, boundary, U, V, inside, allowed, quads, quadStart, triangles,
                                              triangleStart, quadsOnly, replaced);
        what = lost.empty() || replaced ? off : lostLoops(lost, shapes) + (off.empty() ? "" : "; " + off);
    }
    if (!what.empty()) reportFaceting(face, lo, hi, what);
    if (face.SenseData) {
        for (int q = quadStart; q < quads.count; ++q) {
            std::swap(quads[q].u[0], quads[q].u[3]);
            std::swap(quads[q].v[0], quads[q].v[3]);
            std::swap(quads[q].u[1], quads[q].u[2]);
            std::swap(quads[q].v[1], quads[q].v[2]);
        }
        for (int t = triangleStart; t < triangles.count; ++t) {
            std::swap(triangles[t].u[0], triangles[t].u[2]);
            std::swap(triangles[t].v[0], triangles[t].v[2]);
        }
    }
    return quads.count;
}

int CFaceter::facetFaceDelaunay(CFace &face, TriangulatorCalls *given)
{
    TriangulatorIn in;
    const int n = faceDomainInput(face, in);
    if (n < 3) {
        std::cout << " no valid triangles possible pointCount = " << n << std::endl;
        return 0;
    }
    TriangulatorCalls own;
    TriangulatorCalls &calls = given ? *given : own;
    TriangulatorOut out;
    if (calls.run("zp", in, out) != 0) return 0;
    for (int t = 0; t < out.numberOfTriangles(); ++t) {
        const int a = out.triangles[3 * t], b = out.triangles[3 * t + 1], c = out.triangles[3 * t + 2];
        triangles.append(triDataType(out.points[2 * a], out.points[2 * a + 1], out.points[2 * b],
                                     out.points[2 * b + 1], out.points[2 * c], out.points[2 * c + 1]));
    }
    return out.numberOfTriangles();
}

namespace {

// The inside pieces of the segment p0p1 as a polyline of point pairs (floats).
ZQ::List<tuple<float, 2>> insidePieces(const CVertexList &polygon, const Point &p0, const Point &p1)
{
    ZQ::List<tuple<float, 2>> line;
    ZQ::List<double> intervals;
    insideIntervals(polygon, p0, p1, intervals);
    for (int k = 0; k < intervals.count; ++k) {
        const Point p = lerp(intervals[k], p0, p1);
        line.append(tuple<float, 2>(static_cast<float>(p[0]), static_cast<float>(p[1])));
    }
    return line;
}

}  // namespace

int CFaceter::traceIsoLines(CFace &face)
{
    if (face.loops.count == 0) {
        grevilleQuads(*face.baseSurface, quads);
        return quads.count;
    }
    CVertexList polygon;
    face.buildBoundaryPolygon(polygon);

    Vector U, V;
    if (NurbsSurf *surface = face.nurbsSurface()) {
        knotLines(*surface, U, V);
        if (U.n < 10) U = Vector(U, 5);
        if (V.n < 10) V = Vector(V, 5);
    } else {
        face.baseSurface->grevilleU(U);
        face.baseSurface->grevilleV(V);
    }
    if (U.n == 0 || V.n == 0) return polylines.count;

    const double nudge = 1e-6;
    U[0] += nudge;
    U[U.n - 1] -= nudge;
    for (int i = 0; i < U.n; ++i) {
        const ZQ::List<tuple<float, 2>> line =
            insidePieces(polygon, Point(U[i], V[0] - nudge, 0.0), Point(U[i], V[V.n - 1] + nudge, 0.0));
        if (line.count > 1) polylines.append(line);
    }
    const int nU = polylines.count;
    U[0] -= nudge;
    U[U.n - 1] += nudge;
    for (int j = 0; j < V.n; ++j) {
        const ZQ::List<tuple<float, 2>> line =
            insidePieces(polygon, Point(U[0] - nudge, V[j], 0.0), Point(U[U.n - 1] + nudge, V[j], 0.0));
        if (line.count > 1) {
            polylines.append(line);
            addCrossings(polylines, nU, line, crossings);
        }
    }
    for (int l = 0; l < face.loops.count; ++l) {
        CVertexList ring;
        face.loops[l]->appendUVPolygon(ring);
        ZQ::List<tuple<float, 2>> line;
        const int n = ring.count();
        for (int k = 1; k <= n; ++k)
            for (const Point *p : {ring.vertex(k - 1), ring.vertex(k % n)})
                line.append(tuple<float, 2>(static_cast<float>((*p)[0]), static_cast<float>((*p)[1])));
        polylines.append(line);
    }
    return polylines.count;
}

int CFaceter::addCrossings(const ZQ::List<ZQ::List<tuple<float, 2>>> &lines, int nU,
                           const ZQ::List<tuple<float, 2>> &vLine, ZQ::List<tuple<float, 2>> &out)
{
    int added = 0;
    for (int m = 0; m + 1 < vLine.count; m += 2) {
        const tuple<float, 2> &a = vLine[m], &b = vLine[m + 1];
        const float v = a[1];
        for (int r = 0; r < nU && r < lines.count; ++r) {
            const ZQ::List<tuple<float, 2>> &line = lines[r];
            if (line.count == 0) continue;
            const float u = line[0][0];
            if (!(a[0] <= u && u <= b[0])) continue;
            for (int k = 0; k + 1 < line.count; k += 2)
                if (line[k][1] <= v && v <= line[k + 1][1]) {
                    out.append(tuple<float, 2>(u, v));
                    ++added;
                }
        }
    }
    return added;
}

void CFace::facet()
{
    if (faceter) return;
    faceter = new CFaceter;
    boundary.clear();
    const int n = faceter->facetFace(*this);
    // Without loops the wireframe would only repeat the Greville quads.
    if (n < 10 && faceter->triangles.count < 10 && loops.count > 0) faceter->traceIsoLines(*this);
}
