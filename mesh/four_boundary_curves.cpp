/*
 * Fits four curves around a mesh patch with one open boundary. sampleMeshBoundary samples the
 * boundary edges, and boundaryPlane fits a least-squares plane to those samples. edgeroll then
 * orders the samples into a trace, each trace point reaching its sample through its group index,
 * and a degree-1 boundary curve is built from that order. Corners of that curve either split the
 * samples into four interpolated sides, or the enlarged rectangle of the trace in the plane,
 * pinned to the mesh, is cut into four sides. The samples list must stay unchanged from sampling
 * to the end, because every trace index points into it.
 */
#include "mesh/four_boundary_curves.h"

#include <algorithm>
#include <cmath>
#include <climits>

#include "containers/list.h"
#include "containers/messpunkt.h"
#include "containers/set.h"
#include "mesh/control_polygon_corners.h"
#include "mesh/edge_roll.h"
#include "mesh/point_list_curves.h"
#include "numerics/geometry_solvers.h"
#include "numerics/interval.h"
#include "numerics/matrix.h"
#include "numerics/numeric_helpers.h"
#include "numerics/statistics.h"
#include "nurbs/geometry_dumps.h"
#include "nurbs/knots.h"
#include "nurbs/line_curve.h"
#include "nurbs/nurbs_edit.h"
#include "nurbs/nurbs_surf.h"
#include "platform/debug_file.h"

namespace {

// Widens a float vertex into the double Vector that the solvers and NURBS calls take.
Vector toVector(const CVertex<float, 3> &p) { return Vector(double(p[0]), double(p[1]), double(p[2])); }

// Writes the object to the debug file (dropped unless the debug folder is set).
void dumpObject(const char *path, CGeoObject *object, bool append)
{
    // An empty path means debug output is off, so nothing is written.
    const std::string file = Platform::debugFilePath(path);
    if (!file.empty())
        writeObjectToFile(file.c_str(), object, append);
}

// Stage 2: the least-squares plane of the samples.
void boundaryPlane(const ZQ::List<CBoundaryPoint> &samples, Vector &origin, Vector &normal)
{
    double sum[3] = {0.0, 0.0, 0.0};
    for (int i = 0; i < samples.count; ++i)
        for (int k = 0; k < 3; ++k)
            sum[k] += samples.items[i][k];
    // With no samples the sums are zero, so dividing by a tiny count leaves the origin at zero
    // instead of dividing by zero.
    const double n = samples.count > 0 ? double(samples.count) : 2.2e-16;
    origin = Vector(sum[0] / n, sum[1] / n, sum[2] / n);
    CMatrix scatter(3, Symmetric);
    // Only the lower triangle (b <= a) is filled, which is enough for the symmetric storage. The
    // eigenvector of the smallest eigenvalue is the direction of least spread, which is the plane
    // normal.
    for (int i = 0; i < samples.count; ++i)
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b <= a; ++b)
                scatter.at(a, b) += (samples.items[i][a] - origin[a]) * (samples.items[i][b] - origin[b]);
    normal = Vector(3);
    scatter.smallestEigenvector(normal);
    const double l = norm(normal);
    normal.divideBy(l > 2.2e-16 ? l : 2.2e-16);
}

// Stage 4: a ribbon along the boundary curve, outward in the local tangent plane, for the debug file.
void writeRibbon(Mesh::CBaseMesh &mesh, ZQ::List<CBoundaryPoint> &samples, CMessPunktSubset &trace,
                 ZQ::Array<Vector> &ahead, NurbsSurf *polyline, NurbsSurf *boundary)
{
    // Degree 1 with one span across gives two rows of control points: row 0 lies on the boundary,
    // and row 1 is pushed outward.
    const knots across(1, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf ribbon(polyline->uKnots, &across);
    // Taking the smaller count keeps i inside both the trace and the ribbon's control points.
    const int n = std::min(trace.size(), ribbon.nuCtrlPts());
    for (int i = 0; i < n; ++i) {
        CBoundaryPoint &s = samples.items[trace[i].group];
        ZQ::List<Mesh::CFacetCentroid *> &near =
            mesh.centroidHash.findWithinRadius(s, float(mesh.centroidHash.m_cellSize), true);
        // With more than two facet centroids within one cell size, their fitted plane gives the
        // normal. Otherwise the facet of the sample's edge gives it, and otherwise the normal
        // keeps its old value.
        if (near.count > 2) {
            CVertex<float, 3> centre;
            fitPlaneToFloatPoints2(near, centre, s.normal);
        } else if (s.edge >= 0) {
            mesh.getFacetNormal(mesh.polygonEdges.items[s.edge].polygon, s.normal);
        }
        const Vector sp = toVector(s), nn = toVector(s.normal);
        // Points towards the edgeroll look-ahead point, with the component along the normal
        // subtracted so the direction lies in the local tangent plane.
        Vector d = i < ahead.count ? vectorDifference(ahead[i], sp) : Vector(3);
        const double dn = dotProduct(d, nn);
        for (int k = 0; k < 3; ++k)
            d[k] -= dn * nn[k];
        const float l = float(norm(d));
        d.divideBy(double(l > 2.2e-16f ? l : 2.2e-16f));
        if (s.edge >= 0) {
            const Mesh::CBaseMesh::CPolygonEdge &edge = mesh.polygonEdges.items[s.edge];
            // The edge end nearer the sample is chosen: t below 0.5 picks from, otherwise to. The
            // mesh's boundary direction there, when it has one, replaces the projected direction.
            const int w = s.t < 0.5 ? edge.from : edge.to;
            CVertex<float, 3> dir, nrm;
            if (w >= 0 && mesh.getBoundaryVertexDirection(w, dir, nrm))
                d = toVector(dir);
        }
        ribbon.setCartesianControlPointAt(i, 0, sp);
        Vector out(sp);
        for (int k = 0; k < 3; ++k)
            out[k] += 5.0 * d[k];
        // The outer row sits 5 units along d from the boundary point.
        ribbon.setCartesianControlPointAt(i, 1, out);
    }
    // The first write starts the file afresh, and the ribbon is appended after the boundary curve.
    dumpObject("c:/tmp/rect.out", boundary, false);
    dumpObject("c:/tmp/rect.out", &ribbon, true);
}

}  // namespace

void sampleMeshBoundary(Mesh::CBaseMesh &mesh, ZQ::List<CBoundaryPoint> &samples, CStatistics &stats)
{
    if (mesh.polygonEdges.count == 0)
        mesh.buildPolygonEdges();
    // Starts as the mesh-wide edge statistics and is replaced below by the boundary edges alone
    // whenever polygon edges exist.
    stats = mesh.getEdgeLengthStatistics();
    if (mesh.polygonEdges.count > 0) {
        stats.reset();
        for (int e = 0; e < mesh.polygonEdges.count; ++e) {
            const Mesh::CBaseMesh::CPolygonEdge &edge = mesh.polygonEdges.items[e];
            // A boundary edge has a polygon on one side and none on the other.
            if (edge.polygon >= 0 && edge.other < 0)
                stats.add(edge.length);
        }
        const double rms = stats.rms();
        CVertex<float, 3> P0, P1;
        for (int e = 0; e < mesh.polygonEdges.count; ++e) {
            const Mesh::CBaseMesh::CPolygonEdge &edge = mesh.polygonEdges.items[e];
            if (!(edge.polygon >= 0 && edge.other < 0))
                continue;
            mesh.getVertex(edge.from, P0);
            mesh.getVertex(edge.to, P1);
            const double L = edge.length;
            // Example: with rms 2, an edge of length 5 gives n = ceil(2.5) = 3 inner points at t =
            // 0.25, 0.5 and 0.75, spaced 1.25 apart. An edge no longer than rms gives only its
            // ends, and a vertex shared by two boundary edges is appended once per edge.
            const int n = L > rms ? int(std::ceil(L / rms)) : 0;
            CBoundaryPoint s;
            s.edge = e;
            for (int k = 0; k < 3; ++k)
                s[k] = P0[k];
            s.t = 0.0;
            samples.append(s);
            for (int k = 0; k < 3; ++k)
                s[k] = P1[k];
            s.t = 1.0;
            samples.append(s);
            for (int i = 1; i <= n; ++i) {
                const double t = double(i) / (n + 1);
                for (int k = 0; k < 3; ++k)
                    s[k] = float((1.0 - t) * P0[k] + t * P1[k]);
                s.t = t;
                samples.append(s);
            }
        }
    }
    // The per-vertex fallback runs only when even the build above produced no polygon edges.
    if (samples.count == 0 && mesh.polygonEdges.count == 0) {
        CVertex<float, 3> v;
        for (int i = 0; i < mesh.getVertexCount(); ++i) {
            if (!mesh.getVertex(i, v))
                continue;
            CBoundaryPoint s;
            for (int k = 0; k < 3; ++k)
                s[k] = v[k];
            samples.append(s);
        }
    }
}

bool findFourBoundaryCurves(Mesh::CBaseMesh *mesh, ZQ::Array<CParametricGeometry *> &curves, bool useCorners,
                            Vector *planeOrigin, Vector *planeNormal, NurbsSurf **boundaryCurve, bool *cornersUsed,
                            int enlargePercent)
{
    // Cleared first so that every early return reports false.
    if (cornersUsed)
        *cornersUsed = false;
    // Without a mesh nothing is appended; the result reflects whatever the caller's array already
    // holds.
    if (!mesh)
        return curves.count == 4;

    ZQ::List<CBoundaryPoint> samples;
    CStatistics stats;
    sampleMeshBoundary(*mesh, samples, stats);
    Vector origin, normal;
    boundaryPlane(samples, origin, normal);
    if (planeOrigin)
        *planeOrigin = origin;
    if (planeNormal)
        *planeNormal = normal;

    CMessPunktArray points;
    for (int i = 0; i < samples.count; ++i) {
        MessPunkt p(toVector(samples.items[i]), Vector(0.0, 0.0));
        // The group ties each point back to samples.items[i]; every later step maps trace points
        // to samples through it.
        p.group = i;
        points.append(p);
    }
    CMessPunktSubset all(points), trace(points);
    all.selectAll();
    ZQ::Array<Vector> ahead;
    // The search radius is twice the rms of the boundary edge lengths. Only a result of 1 with
    // more than two traced points goes on past the check below.
    const int traced = edgeroll(&all, &trace, 1, 5, 0, -1, 2.0 * stats.rms(), 1.0, Vector(), 0, &ahead, nullptr);
    NurbsSurf *polyline = trace.size() >= 2 ? polylineThroughSubset(trace, traced == 1 ? 1 : 0) : nullptr;
    if (polyline)
        dumpObject("c:/tmp/lin.out", polyline, false);
    // On these early returns the polyline is freed and curves is left untouched.
    if (traced != 1 || trace.size() <= 2 || !polyline) {
        delete polyline;
        return curves.count == 4;
    }

    // The boundary curve: the polyline's knots, control point i the sample behind trace point i.
    NurbsSurf *boundary = new NurbsSurf(polyline->uKnots, nullptr);
    boundary->parametricKind = 0;
    for (int i = 0; i < trace.size() && i < boundary->nuCtrlPts(); ++i)
        boundary->setCartesianControlPointAt(i, 0, toVector(samples.items[trace[i].group]));
    writeRibbon(*mesh, samples, trace, ahead, polyline, boundary);

    // Corners of the boundary.
    ZQ::List<int> corners;
    // The first call counts every corner. A count of 5 to 9 is cut to 4 by a second call, 10 or
    // more is dropped so the rectangle is used, and exactly 4 is kept.
    int count = findControlPolygonCorners(boundary, 75.0, corners, INT_MAX);
    ZQ::List<double> cornerParameters;
    if (count >= 4) {
        if (count > 4 && count < 10)
            findControlPolygonCorners(boundary, 75.0, corners, 4);
        else if (count >= 10)
            corners.clear();
        for (int i = 0; i < corners.count; ++i)
            cornerParameters.append(boundary->uKnots->value(corners[i] + 1));
    }

    if (useCorners && cornerParameters.count == 4) {
        if (cornersUsed)
            *cornersUsed = true;
        int j[5];
        for (int k = 0; k < 4; ++k) {
            double u = cornerParameters[k];
            // The span index less one turns a corner parameter back into a trace index. j[4]
            // repeats j[0] so that the fourth side closes the loop.
            j[k] = boundary->uKnots->findSpan(u) - 1;
        }
        j[4] = j[0];
        const int n = std::max(1, trace.size());
        for (int k = 0; k < 4; ++k) {
            ZQ::List<CVertex<float, 3>> side;
            int at = j[k];
            // Walks forward cyclically from one corner to the next, and the guard stops after n +
            // 1 steps. The end corner is appended afterwards, so neighbouring sides share their
            // corner sample, and each side is interpolated as a cubic.
            for (int guard = 0; at != j[k + 1] && guard <= n; ++guard) {
                side.append(samples.items[trace[at].group]);
                at = ((at + 1) % n + n) % n;
            }
            side.append(samples.items[trace[j[k + 1]].group]);
            if (NurbsSurf *c = interpolateVertexList(side, 3, false))
                curves.append(c);
        }
    } else {
        // The rectangle around the boundary in its plane, enlarged, pinned to the mesh.
        const Vector a = normalizedVector(perpendicularTo(normal, 0.0));
        // Since normal is unit and a is perpendicular to it, b completes an orthonormal in-plane
        // frame. A and B collect the extent of the trace along a and b.
        const Vector b = crossProduct(normal, a);
        Interval A, B;
        for (int i = 0; i < trace.size(); ++i) {
            const Vector d = vectorDifference(trace[i].Point, origin);
            const double x = dotProduct(d, a), y = dotProduct(d, b);
            A.set(std::min(A.lo, x), std::max(A.hi, x));
            B.set(std::min(B.lo, y), std::max(B.hi, y));
        }
        double s = (100.0 + enlargePercent) / 100.0;
        // Example: enlargePercent 20 gives s = 1.2, so an interval [0, 10] becomes [-1, 11]. A
        // value of -100 or less clamps to 0.01, and 900 or more clamps to 10.
        s = std::min(std::max(s, 0.01), 10.0);
        for (Interval *I : {&A, &B}) {
            const double m = 0.5 * I->hi + 0.5 * I->lo, h = s * std::fabs(I->hi - I->lo) / 2.0;
            I->set(m - h, m + h);
        }
        // The corners go round in order: (lo, lo), (hi, lo), (hi, hi), (lo, hi).
        const double ca[4] = {A.lo, A.hi, A.hi, A.lo}, cb[4] = {B.lo, B.lo, B.hi, B.hi};
        // A cyclic degree-1 curve with four control points is a closed quadrilateral.
        const knots k(3, 1, 0.0, 1.0, knots::CyclicEnd, knots::Uniform);
        NurbsSurf rectangle(&k, nullptr);
        rectangle.parametricKind = 0;
        // The centroid hash is built only when empty, because getHits needs it.
        if (mesh->centroidHash.cellCount() == 0)
            mesh->buildCentroidHash(350.0, -1.0);
        CVector<float, 3> direction;
        for (int c = 0; c < 3; ++c)
            direction[c] = float(normal[c]);
        ZQ::Set<Mesh::CBaseMesh::CBaseHitInfo> hits;
        for (int i = 0; i < 4; ++i) {
            Vector C(origin);
            for (int c = 0; c < 3; ++c)
                C[c] += ca[i] * a[c] + cb[i] * b[c];
            CVertex<float, 3> from;
            for (int c = 0; c < 3; ++c)
                from[c] = float(C[c]);
            // Each corner casts a ray along the plane normal; the first hit replaces the corner,
            // and without a hit the corner stays in the plane.
            if (mesh->getHits(from, direction, hits, true, true, false, nullptr, 0.0) && hits.count > 0)
                C = toVector(*hits.items[0]);
            rectangle.setCartesianControlPointAt(i, 0, C);
        }
        hits.clear(true, false);
        Vector breaks;
        rectangle.uKnots->breakpoints(breaks, 1);
        // The breakpoints split the closed curve into its four edges, and cyclicIndex wraps the
        // last edge back to the first breakpoint.
        for (int i = 0; i < 4 && breaks.n > 1; ++i)
            if (NurbsSurf *side = subSurface(&rectangle, breaks[i], breaks[cyclicIndex(i + 1, breaks.n)]))
                curves.append(side);
    }

    // The boundary curve goes to the caller when asked for, and is otherwise freed here.
    if (boundaryCurve)
        *boundaryCurve = boundary;
    else
        delete boundary;
    delete polyline;
    // True only with exactly four entries, counting any the caller passed in.
    return curves.count == 4;
}
