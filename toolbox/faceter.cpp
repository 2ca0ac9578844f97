#include "toolbox/faceter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iostream>
#include <limits>
#include <map>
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

// The area of the polygon clipped to the rectangle [u0, u1] x [v0, v1] (clipped edge by edge;
// a keyhole polygon's bridges cancel, so holes count negative).
double clippedArea(const CVertexList &polygon, double u0, double u1, double v0, double v1)
{
    std::vector<std::array<double, 2>> ring;
    for (int k = 0; k < polygon.count(); ++k) ring.push_back({(*polygon.vertex(k))[0], (*polygon.vertex(k))[1]});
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
    double twice = 0.0;
    for (int k = 0; k < 4; ++k) twice += q.u[k] * q.v[(k + 1) % 4] - q.u[(k + 1) % 4] * q.v[k];
    return 0.5 * std::fabs(twice);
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

// The faceter's own check of a cut-cell faceting: the pieces from `quadStart` and
// `triangleStart` on must cover the boundary polygon (within the grid's rectangle) and put no
// triangle outside it.  When they do not, and the polygon lies on the surface's domain, the
// whole polygon triangulated takes their place if it covers the face better: cells that a loop
// grazes, that two loops cross, or that hold a hole touching none of their edges are beyond the
// cut-cell rules.  The polygon is triangulated whole as it is (with its keyhole bridges), or,
// when that fails (bridges crossing other loops), from the loops and their holes by the
// Delaunay faceting.
void checkCoverage(CFace &face, const CVertexList &boundary, const Vector &U, const Vector &V,
                   ZQ::List<quadDataType> &quads, int quadStart, ZQ::List<triDataType> &triangles, int triangleStart)
{
    const int count = boundary.count();
    if (count < 3) return;
    const double u0 = U[0], u1 = U[U.n - 1], v0 = V[0], v1 = V[V.n - 1];
    const double reference = clippedArea(boundary, u0, u1, v0, v1);
    if (!(reference > 0.0)) return;
    double perimeter = 0.0, lo[2] = {u0, v0}, hi[2] = {u1, v1};
    for (int k = 0; k < count; ++k) {
        const Point &a = *boundary.vertex(k), &b = *boundary.vertex(k + 1);
        perimeter += std::sqrt(squaredDistance2d(a, b));
        for (int c = 0; c < 2; ++c) {
            lo[c] = std::min(lo[c], a[c]);
            hi[c] = std::max(hi[c], a[c]);
        }
    }
    // Nodes within 1e-6 of a loop count as inside, so the cells may reach that far over it.
    const double tolerance = 1e-6 * reference + 2e-6 * perimeter;
    const double cutError = coverageError(boundary, reference, quads, quadStart, triangles, triangleStart);
    if (cutError <= tolerance) return;
    // The end u-lines were pulled in by at most 1e-6; beyond that the polygon leaves the domain.
    const double margin = 2e-6 + 1e-9 * std::max(u1 - u0, v1 - v0);
    if (lo[0] < u0 - margin || hi[0] > u1 + margin || lo[1] < v0 - margin || hi[1] > v1 + margin) return;

    const ZQ::List<quadDataType> none;
    const double area = clippedArea(boundary, lo[0], hi[0], lo[1], hi[1]);
    CFaceter whole;
    CVertexList ring;
    for (int k = 0; k < count; ++k) ring.addVertex(*boundary.vertex(k));
    appendTriangles(ring, whole.triangles);
    double wholeError = coverageError(boundary, area, none, 0, whole.triangles, 0);
    if (wholeError > tolerance) {
        CFaceter delaunay;
        delaunay.facetFaceDelaunay(face);
        const double delaunayError = coverageError(boundary, area, none, 0, delaunay.triangles, 0);
        if (delaunayError < wholeError) {
            wholeError = delaunayError;
            whole.triangles = delaunay.triangles;
        }
    }
    if (wholeError >= cutError) return;
    quads.truncate(quadStart);
    triangles.truncate(triangleStart);
    for (int t = 0; t < whole.triangles.count; ++t) triangles.append(whole.triangles[t]);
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
    for (int i = 0; i + 1 < nu; ++i)
        for (int j = 0; j + 1 < nv; ++j) {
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
                if (!cutCellCorner(i, j, U, V, k, p0, p2, p3, boundary, d, e, &bridges)) continue;
                if (quadsOnly) {
                    centroidQuads({p0, p2, p3}, quads);
                    continue;
                }
                triangulateCut({&p3, &p0, &p2}, boundary, bridges, d, e, count / 3, triangles);
            } else if (c == 2) {
                int x = 0;
                while (x < 8 && !(in[x] && in[(x + 2) % 8])) x += 2;
                if (x >= 8) continue;  // two diagonal inside corners
                const Point X = corner(x), Y = corner(x + 2);
                Point p2, p3;
                int d = 0, e = 0;
                if (!boundary.firstCrossing(X, corner(x + 6), p3, e, &bridges) ||
                    !boundary.firstCrossing(Y, corner(x + 4), p2, d, &bridges))
                    continue;
                if (quadsOnly) {
                    quads.append(quadDataType(Y, p2, p3, X));
                    continue;
                }
                triangulateCut({&p3, squaredDistance2d(X, p3) > 1e-8 ? &X : nullptr, &Y,
                                squaredDistance2d(p2, Y) > 1e-8 ? &p2 : nullptr},
                               boundary, bridges, d, e, count / 3, triangles);
            } else if (c == 3) {
                int k = 0;
                while (in[k]) k += 2;
                Point o, p2, p3;
                int d = 0, e = 0;
                if (!cutCellCorner(i, j, U, V, k, o, p2, p3, boundary, d, e, &bridges)) continue;
                const Point n1 = corner(k + 2), n2 = corner(k + 4), n3 = corner(k + 6);
                if (quadsOnly) {
                    centroidQuads({p2, n1, n2, n3, p3}, quads);
                    continue;
                }
                // The boundary runs from p3 (edge e) on to p2 (edge d), the inside on its left.
                triangulateCut({&p2, &n1, &n2, &n3, &p3}, boundary, bridges, e, d, count / 2, triangles);
            }
        }

    if (quads.count == 0 && triangles.count == 0) {
        CVertexList whole;
        for (int k = 0; k < count; ++k) whole.addVertex(*boundary.vertex(k));
        appendTriangles(whole, triangles);
    } else if (!quadsOnly) {
        // Quads only cut their cells by chords between the crossings, not along the loops: their
        // cover is not the polygon's, and they stay quads.
        checkCoverage(face, boundary, U, V, quads, quadStart, triangles, triangleStart);
    }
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
