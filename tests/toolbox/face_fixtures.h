#pragma once
// Trimmed faces on planar patches whose points equal their parameters: the patch over
// [u0, u1] x [v0, v1] maps (u, v) to (u, v, 0), so that distances in (u, v) and in space agree.

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

#include "containers/vector.h"
#include "nurbs/circle_primitives.h"
#include "nurbs/knots.h"
#include "nurbs/line_curve.h"
#include "nurbs/nurbs_surf.h"
#include "toolbox/faceter.h"
#include "toolbox/faceting_grid.h"
#include "toolbox/topology.h"

namespace face_test {

inline NurbsSurf *makeParameterPlane(double u0, double u1, double v0, double v1)
{
    const knots ku(1, 1, u0, u1, knots::ClampedEnd, knots::Uniform);
    const knots kv(1, 1, v0, v1, knots::ClampedEnd, knots::Uniform);
    NurbsSurf *s = new NurbsSurf(&ku, &kv);
    s->setControlPoint(0, 0, Vector(u0, v0, 0.0));
    s->setControlPoint(1, 0, Vector(u1, v0, 0.0));
    s->setControlPoint(0, 1, Vector(u0, v1, 0.0));
    s->setControlPoint(1, 1, Vector(u1, v1, 0.0));
    return s;
}

// The bilinear patch over the parameters [0, 1]^2 spanning the rectangle [0, a] x [0, b] (z = 0).
inline NurbsSurf *makeUnitParameterPatch(double a, double b)
{
    const knots k(1, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf *s = new NurbsSurf(&k, &k);
    s->setControlPoint(0, 0, Vector(0.0, 0.0, 0.0));
    s->setControlPoint(1, 0, Vector(a, 0.0, 0.0));
    s->setControlPoint(0, 1, Vector(0.0, b, 0.0));
    s->setControlPoint(1, 1, Vector(a, b, 0.0));
    return s;
}

// A parameter curve on `surface` along the straight uv line from a to b, with edge and samples.
inline CParCurve *uvSegment(CParametricGeometry *surface, double au, double av, double bu, double bv)
{
    return new CParCurve(makeLineCurve(Vector(au, av, 0.0), Vector(bu, bv, 0.0)), surface, true);
}

// A loop of straight curves through the corners in order, closed back to the first.
inline CLoop *polygonLoop(CParametricGeometry *surface, std::initializer_list<std::pair<double, double>> corners)
{
    CLoop *loop = new CLoop;
    const std::pair<double, double> *c = corners.begin();
    const int n = int(corners.size());
    for (int i = 0; i < n; ++i) {
        const auto &a = c[i], &b = c[(i + 1) % n];
        loop->curves.append(uvSegment(surface, a.first, a.second, b.first, b.second));
    }
    return loop;
}

// The axis-parallel square [x0, x1] x [y0, y1] as a loop.
inline CLoop *squareLoop(CParametricGeometry *surface, double x0, double y0, double x1, double y1)
{
    return polygonLoop(surface, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

// Every curve of the loop starts where the one before it ends (in (u, v), within tol).
inline bool isChained(const CLoop &loop, double tol = 1e-9)
{
    for (int i = 0; i < loop.numCurves(); ++i) {
        double e[2], s[2];
        loop.curveAt(i)->uvEndPointInto(e);
        loop.curveAt(i + 1)->uvStartPointInto(s);
        if (std::abs(e[0] - s[0]) > tol || std::abs(e[1] - s[1]) > tol)
            return false;
    }
    return true;
}

// The quarter of the cylinder of radius r about the z axis from (r, 0) to (0, r), 0 <= z <= height:
// u on [0, 1] around (one rational quadratic span), v on [0, height] along the axis.
inline NurbsSurf *makeQuarterCylinder(double r, double height)
{
    const double h = std::sqrt(0.5);
    const knots ku(2, 2, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    const knots kv(1, 1, 0.0, height, knots::ClampedEnd, knots::Uniform);
    NurbsSurf *s = new NurbsSurf(&ku, &kv);
    const double cx[3] = {1, 1, 0}, cy[3] = {0, 1, 1}, w[3] = {1, h, 1};
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 3; ++i) s->setControlPointWeighted(i, j, Vector(r * cx[i], r * cy[i], height * j), w[i]);
    s->rational = true;
    return s;
}

// A loop of one closed rational curve in (u, v): the ellipse about (cu, cv) with the half axes ru
// along u and rv along v.
inline CLoop *ellipseLoop(CParametricGeometry *surface, double cu, double cv, double ru, double rv)
{
    const double centre[3] = {cu, cv, 0.0}, normal[3] = {0.0, 0.0, 1.0}, axis[3] = {1.0, 0.0, 0.0};
    CLoop *loop = new CLoop;
    loop->curves.append(new CParCurve(periodicCircle(centre, normal, axis, rv / ru, ru), surface, true));
    return loop;
}

// What a faceting gives: its pieces, their area in (u, v), the largest distance between a piece
// and the surface (the surface point at a parameter point of the piece against the piece's own
// point there, interpolated from its corners; sampled at the centroid, the edge midpoints and,
// on a quad, the midpoints of its diagonals), and the pieces whose centroid lies outside the
// face's polygon.
struct FacetingFigures {
    int pieces = 0;
    double uvArea = 0.0;
    double distance = 0.0;
    int outside = 0;
};

// Corners (u[k], v[k]) of one piece; weights[k] of every sample point.
inline double pieceDistance(CParametricGeometry &surface, const double *u, const double *v, int n,
                            const std::vector<std::vector<double>> &weights)
{
    Vector corner[4];
    for (int k = 0; k < n; ++k) corner[k] = surface.pointAt(u[k], v[k]);
    double largest = 0.0;
    for (const std::vector<double> &w : weights) {
        double pu = 0.0, pv = 0.0, flat[3] = {0.0, 0.0, 0.0};
        for (int k = 0; k < n; ++k) {
            pu += w[k] * u[k];
            pv += w[k] * v[k];
            for (int c = 0; c < 3; ++c) flat[c] += w[k] * corner[k][c];
        }
        const Vector s = surface.pointAt(pu, pv);
        largest = std::max(largest, std::hypot(s[0] - flat[0], s[1] - flat[1], s[2] - flat[2]));
    }
    return largest;
}

inline FacetingFigures facetingFigures(CFace &face, const CFaceter &f)
{
    // Triangles: the centroid and the edge midpoints; quads: the centre, the edge midpoints and
    // the midpoints of the diagonals (where the two triangles of a drawn quad meet).
    static const std::vector<std::vector<double>> triangleWeights = {
        {1 / 3., 1 / 3., 1 / 3.}, {.5, .5, 0}, {0, .5, .5}, {.5, 0, .5}};
    static const std::vector<std::vector<double>> quadWeights = {
        {.25, .25, .25, .25}, {.5, .5, 0, 0}, {0, .5, .5, 0}, {0, 0, .5, .5}, {.5, 0, 0, .5}, {.5, 0, .5, 0},
        {0, .5, 0, .5}};
    FacetingFigures r;
    const auto piece = [&](const double *u, const double *v, int n) {
        ++r.pieces;
        double twice = 0.0, cu = 0.0, cv = 0.0;
        for (int k = 0; k < n; ++k) {
            twice += u[k] * v[(k + 1) % n] - u[(k + 1) % n] * v[k];
            cu += u[k] / n;
            cv += v[k] / n;
        }
        r.uvArea += 0.5 * std::fabs(twice);
        const std::vector<std::vector<double>> &weights = n == 3 ? triangleWeights : quadWeights;
        r.distance = std::max(r.distance, pieceDistance(*face.baseSurface, u, v, n, weights));
        if (std::fabs(twice) > 1e-14 && !face.boundary.containsPoint(CVertex<double, 3>(cu, cv, 0.0))) ++r.outside;
    };
    for (int q = 0; q < f.quads.count; ++q) piece(f.quads[q].u, f.quads[q].v, 4);
    for (int t = 0; t < f.triangles.count; ++t) piece(f.triangles[t].u, f.triangles[t].v, 3);
    return r;
}

// The lines of the face's faceting grid: its knot values refined as its MeshType and settings
// say (the end u-lines not yet pulled in).
inline void facetingGrid(CFace &face, Vector &U, Vector &V)
{
    NurbsSurf &s = *face.nurbsSurface();
    s.uKnots->breakpoints(U, 0);
    s.vKnots->breakpoints(V, 0);
    if (face.MeshType == 1)
        refineGridByCurvature(s, face.MeshArcTol, U, V);
    else
        refineGridByLength(s, face.MeshDistance, U, V);
}

// The largest distance from the surface of the whole cells of the face's faceting grid over
// [u0, u1] x [v0, v1] (the grid of its MeshType and settings), each cell taken as a bilinear quad
// and along its diagonals: what a cut cell may come to.
inline double gridCellDistance(CFace &face, double u0, double u1, double v0, double v1)
{
    Vector U, V;
    facetingGrid(face, U, V);
    CFaceter cells;
    for (int i = 0; i + 1 < U.n; ++i)
        for (int j = 0; j + 1 < V.n; ++j) {
            const double a = std::max(u0, U[i]), b = std::min(u1, U[i + 1]);
            const double c = std::max(v0, V[j]), d = std::min(v1, V[j + 1]);
            if (!(a < b && c < d)) continue;
            const double qu[4] = {a, b, b, a}, qv[4] = {c, c, d, d};
            cells.quads.append(quadDataType());
            std::copy(qu, qu + 4, cells.quads[cells.quads.count - 1].u);
            std::copy(qv, qv + 4, cells.quads[cells.quads.count - 1].v);
        }
    return facetingFigures(face, cells).distance;
}

// Samples of [u0, u1] x [v0, v1] on an n x n lattice (slightly shifted), each tested against
// every piece that can hold it: answers how many lie in a number of pieces other than one inside
// the face's polygon, or zero outside it.  Samples within `margin` of a polygon edge are passed over.
inline int misplacedSamples(CFace &face, const CFaceter &f, double u0, double u1, double v0, double v1, int n,
                            double margin)
{
    std::vector<int> count(static_cast<std::size_t>(n) * n, 0);
    const auto at = [&](int i, int j, double &u, double &v) {
        u = u0 + (u1 - u0) * (i + 0.5073 + 0.0137 * (j % 7)) / n;  // off the lines through the lattice
        v = v0 + (v1 - v0) * (j + 0.4969 + 0.0113 * (i % 5)) / n;
    };
    const auto piece = [&](const double *pu, const double *pv, int m) {
        double lo[2] = {pu[0], pv[0]}, hi[2] = {pu[0], pv[0]};
        for (int k = 1; k < m; ++k) {
            lo[0] = std::min(lo[0], pu[k]), hi[0] = std::max(hi[0], pu[k]);
            lo[1] = std::min(lo[1], pv[k]), hi[1] = std::max(hi[1], pv[k]);
        }
        // The lattice rows and columns round the piece's box, one more on either side.
        const auto index = [n](double x, double a, double b, int step) {
            return int(std::min(double(n - 1), std::max(0.0, std::floor((x - a) / (b - a) * n) + step)));
        };
        for (int i = index(lo[0], u0, u1, -1); i <= index(hi[0], u0, u1, 1); ++i)
            for (int j = index(lo[1], v0, v1, -1); j <= index(hi[1], v0, v1, 1); ++j) {
                double u = 0.0, v = 0.0;
                at(i, j, u, v);
                bool in = false;
                for (int k = 0, l = m - 1; k < m; l = k++)
                    if ((pv[k] > v) != (pv[l] > v) && u < pu[l] + (v - pv[l]) * (pu[k] - pu[l]) / (pv[k] - pv[l]))
                        in = !in;
                count[i + j * n] += in ? 1 : 0;
            }
    };
    for (int q = 0; q < f.quads.count; ++q) piece(f.quads[q].u, f.quads[q].v, 4);
    for (int t = 0; t < f.triangles.count; ++t) piece(f.triangles[t].u, f.triangles[t].v, 3);
    const CVertexList &boundary = face.boundary;
    int misplaced = 0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            double u = 0.0, v = 0.0;
            at(i, j, u, v);
            bool near = false;
            for (int k = 0; k < boundary.count() && !near; ++k) {
                const CVertex<double, 3> &a = *boundary.vertex(k), &b = *boundary.vertex(k + 1);
                const double du = b[0] - a[0], dv = b[1] - a[1], l2 = du * du + dv * dv;
                const double t = l2 > 0 ? std::min(1.0, std::max(0.0, ((u - a[0]) * du + (v - a[1]) * dv) / l2)) : 0.0;
                near = std::hypot(u - a[0] - t * du, v - a[1] - t * dv) < margin;
            }
            if (near) continue;
            const bool inside = boundary.containsPoint(CVertex<double, 3>(u, v, 0.0));
            misplaced += count[i + j * n] != (inside ? 1 : 0) ? 1 : 0;
        }
    return misplaced;
}

}  // namespace face_test
