// Building trimmed faces and keeping their loops and boundary polygon consistent: planar faces
// from polygons, the parameter rectangle of a surface, faces from 3D curves, copies, the outer
// loop and the holes with their orientation rules, and the keyhole polygon of the loops.

#include <algorithm>
#include <cmath>
#include <iostream>
#include <utility>

#include "nurbs/circle_primitives.h"
#include "nurbs/knots.h"
#include "nurbs/line_curve.h"
#include "nurbs/nurbs_surf.h"
#include "toolbox/topology.h"

namespace {

// A straight uv curve on the knots k from (u0, v0) to (u1, v1), as a parameter curve of the
// surface with its edge and samples.
CParCurve *uvLine(const knots &k, double u0, double v0, double u1, double v1, CParametricGeometry *surface)
{
    NurbsSurf *line = new NurbsSurf(&k, nullptr);
    line->setControlPoint(0, 0, Vector(u0, v0, 0.0));
    line->setControlPoint(1, 0, Vector(u1, v1, 0.0));
    return new CParCurve(line, surface, true);
}

}  // namespace

const char *baseSurfaceFault(const CParametricGeometry *surface)
{
    const NurbsSurf *s = dynamic_cast<const NurbsSurf *>(surface);
    if (!s)
        return "is no NURBS surface";
    if (!s->isSurface() || !s->uKnots || !s->vKnots || s->uKnots->numCtrlPts() < 2 || s->vKnots->numCtrlPts() < 2)
        return "is no surface (a parameter direction is empty)";
    NurbsSurf *mutableSurface = const_cast<NurbsSurf *>(s);  // domain() is not const
    for (int dir = 0; dir < 2; ++dir) {
        const Interval d = *mutableSurface->domain(dir);
        if (!(d.hi > d.lo) || !std::isfinite(d.hi - d.lo))
            return "is no surface (a parameter direction is empty)";
    }
    for (int j = 0; j < s->nvCtrlPts(); ++j)
        for (int i = 0; i < s->nuCtrlPts(); ++i) {
            const Vector h = s->homogeneousControlPoint(i, j);
            for (int k = 0; k < h.n; ++k)
                if (!(std::fabs(h[k]) <= kLargestSurfaceCoordinate))
                    return "has control points too large to measure";
        }
    return nullptr;
}

bool CFace::makeBoundaryLoop()
{
    if (NurbsSurf *s = nurbsSurface()) {
        // so that the text form of the knot vectors lists their values
        if (s->uKnots)
            s->uKnots->uniformity = knots::NonUniform;
        if (s->vKnots)
            s->vKnots->uniformity = knots::NonUniform;
    }
    const Interval du = *baseSurface->domain(0), dv = *baseSurface->domain(1);
    const knots ku(1, 1, du.lo, du.hi, knots::ClampedEnd, knots::Uniform);
    const knots kv(1, 1, dv.lo, dv.hi, knots::ClampedEnd, knots::Uniform);
    CLoop *loop = new CLoop;
    loop->curves.append(uvLine(ku, du.lo, dv.lo, du.hi, dv.lo, baseSurface));
    loop->curves.append(uvLine(kv, du.hi, dv.lo, du.hi, dv.hi, baseSurface));
    loop->curves.append(uvLine(ku, du.hi, dv.hi, du.lo, dv.hi, baseSurface));
    loop->curves.append(uvLine(kv, du.lo, dv.hi, du.lo, dv.lo, baseSurface));
    return setOuterLoop(loop);
}

bool CFace::setOuterLoop(CLoop *loop)
{
    if (!loop || loop->numCurves() < 1)
        return false;
    if (loops.count > 0 && loops[0] == loop)
        return true;  // already the outer loop: deleting it first would lose it
    loop->face = this;
    clearRenderCache();
    if (loops.count > 0) {
        delete loops[0];
        loops.removeAt(0);
    }
    loop->orderCurves(true);
    loop->orient(-1);
    loops.insert(loop, -1);
    boundary.clear();
    buildBoundaryPolygon(boundary);
    return true;
}

bool CFace::addInnerLoop(CLoop *loop)
{
    if (!loop || loop->numCurves() < 1)
        return false;
    loop->face = this;
    loop->orderCurves(true);
    loop->orient(1);
    loops.append(loop);
    clearRenderCache();
    boundary.clear();
    buildBoundaryPolygon(boundary);
    return true;
}

bool CFace::rebuildBoundary()
{
    clearRenderCache();
    boundary.clear();
    buildBoundaryPolygon(boundary);
    return true;
}

int CFace::buildBoundaryPolygon(CVertexList &polygon)
{
    if (loops.count == 0 || loops[0]->numCurves() == 0)
        return 0;
    loops[0]->appendUVPolygon(polygon);
    if (polygon.count() == 0)
        return 0;
    for (int i = 1; i < loops.count; ++i) {
        CVertexList hole;
        if (!loops[i]->appendUVPolygon(hole)) {
            std::cout << "tempList.getCard()==0" << std::endl;
            return polygon.count();
        }
        polygon.mergeHole(hole);
    }
    return loops.count;
}

bool CLoop::appendUVPolygon(CVertexList &polygon)
{
    for (int i = 0; i < curves.count; ++i) {
        CParCurve *c = curves[i];
        if (c->uvSamples.count == 0)
            c->facet(CParCurve::kSampleTolerance);
        for (int k = 0; k + 1 < c->uvSamples.count; ++k)
            polygon.addVertex(CVertex<double, 3>(c->uvSamples[k][0], c->uvSamples[k][1], 0.0));
    }
    return polygon.count() > 0;
}

void CLoop::reverse()
{
    for (int i = 0; i < curves.count; ++i)
        curves[i]->reverseWithEdge();
    for (int i = 0, j = curves.count - 1; i < j; ++i, --j)
        std::swap(curves[i], curves[j]);
}

void CLoop::orient(int wanted)
{
    CVertexList polygon;
    appendUVPolygon(polygon);
    if (polygon.count() >= 1 && polygon.convexity() != wanted)
        reverse();
}

CFace *faceFromCurves(CParametricGeometry *surface, const ZQ::List<NurbsSurf *> &curves)
{
    if (!surface || curves.count == 0)
        return nullptr;
    CFace *face = new CFace(surface, nullptr);
    CLoop *loop = new CLoop;
    for (int i = 0; i < curves.count; ++i)
        loop->curves.append(new CParCurve(static_cast<CParametricGeometry *>(curves[i]), surface, 3));
    face->setOuterLoop(loop);
    return face;
}

CFace *copyFace(const CFace &source)
{
    CParametricGeometry *surface = source.baseSurface ? source.baseSurface->clone() : nullptr;
    if (!surface)
        return nullptr;
    CFace *face = new CFace(surface, nullptr);
    face->makeBoundaryLoop();
    for (int i = 0; i < source.loops.count; ++i) {
        CLoop *loop = new CLoop;
        const CLoop &from = *source.loops[i];
        for (int k = 0; k < from.numCurves(); ++k)
            if (CParCurve *c = from.curves[k]->duplicate())
                loop->curves.append(c);
        // The copies lie on the source's surface: they move to the copy's own.
        loop->setSurface(surface);
        if (loop->numCurves() == 0)
            delete loop;
        else if (i == 0)
            face->setOuterLoop(loop);
        else
            face->addInnerLoop(loop);
    }
    return face;
}

// ---------------------------------------------------------------------------------------------
// Planar faces

namespace {

// The face of the closed polygon through the n points at(0) .. at(n - 1) on the square patch
// about their mean in the plane normal to the unit normal N, 1.2 (in single precision) times
// their largest distance from the mean in half size, bounded by line(a, b) between neighbours.
// Null when that size is below 1e-16.
template <class PointAt, class Line>
CFace *planarFaceAround(int n, PointAt at, const Vector &N, Line line)
{
    Vector M(0.0, 0.0, 0.0);
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k)
            M[k] += at(i)[k];
    for (int k = 0; k < 3; ++k)
        M[k] /= n;
    double largest = 0.0;
    for (int i = 0; i < n; ++i) {
        double d2 = 0.0;
        for (int k = 0; k < 3; ++k)
            d2 += (at(i)[k] - M[k]) * (at(i)[k] - M[k]);
        largest = std::max(largest, std::sqrt(d2));
    }
    const double radius = 1.2f * largest;
    if (radius < 1e-16)
        return nullptr;
    ZQ::List<NurbsSurf *> edges;
    for (int s = 1; s <= n; ++s)
        edges.append(line(at(s - 1), at(s % n)));
    return faceFromCurves(planarSquarePatch(M, N, radius), edges);
}

// v / max(|v|, 2.2e-16) over three components.
Vector unitOrZero(const Vector &v)
{
    const double length = std::max(std::sqrt(squaredNorm(v)), 2.2e-16);
    return Vector(v[0] / length, v[1] / length, v[2] / length);
}

}  // namespace

CFace *planarFaceFromPolygon(const ZQ::List<CVertex<float, 3>> &points, const CVector<float, 3> *direction)
{
    const int n = points.count;
    if (n < 3)
        return nullptr;
    CVertex<float, 3> sum(0.0f, 0.0f, 0.0f), c;
    for (int i = 2; i < n; ++i) {
        crossOfEdges(points[i - 2], points[i - 1], points[i], c);
        for (int k = 0; k < 3; ++k)
            sum[k] += c[k];
    }
    Vector N = unitOrZero(Vector(sum[0], sum[1], sum[2]));
    for (int k = 0; k < 3; ++k)
        N[k] = float(N[k]);
    if (direction && N[0] * (*direction)[0] + N[1] * (*direction)[1] + N[2] * (*direction)[2] < 0.0)
        N = Vector(-N[0], -N[1], -N[2]);
    return planarFaceAround(
        n, [&points](int i) -> const CVertex<float, 3> & { return points[i]; }, N,
        [](const CVertex<float, 3> &a, const CVertex<float, 3> &b) { return makeLineCurveF(a, b); });
}

CFace *planarFaceFromPoints(const ZQ::List<Vector> &points, const Vector *direction)
{
    const int n = points.count;
    if (n < 3)
        return nullptr;
    Vector sum(0.0, 0.0, 0.0);
    for (int i = 2; i < n; ++i) {
        const Vector c = unitOrZero(
            crossProduct(vectorDifference(points[i - 1], points[i]), vectorDifference(points[i - 2], points[i])));
        for (int k = 0; k < 3; ++k)
            sum[k] += c[k];
    }
    Vector N = unitOrZero(sum);
    if (direction && N[0] * (*direction)[0] + N[1] * (*direction)[1] + N[2] * (*direction)[2] < 0.0)
        N = Vector(-N[0], -N[1], -N[2]);
    return planarFaceAround(
        n, [&points](int i) -> const Vector & { return points[i]; }, N,
        [](const Vector &a, const Vector &b) { return makeLineCurve(a, b); });
}
