/*
 * Implements loop curves that own their uv curve and their edge, and that keep three parallel
 * sample lists (parameters, uv points, surface points) rebuilt by facet. Every constructor, copy,
 * domain change and reversal ends in a re-sampling, so the lists follow the geometry. setEdge,
 * setSurface and remapUV do not re-sample, so a caller that changes geometry through them must
 * call facet itself. The key comparisons order entries by creation through
 * CGeoObject::lessByCreation.
 */
#include "toolbox/par_curve.h"

#include <cmath>
#include <iostream>

#include "nurbs/cons_to_nurbs.h"
#include "nurbs/nurbs_surf.h"

namespace {

// The edge curve of a curve on a surface: its degree-3 conversion within the edge tolerance.
CParametricGeometry *convertedEdgeCurve(CCONS *curve)
{
    // Degree 3, and no further option passed to the conversion, which reads the curve on the
    // surface itself.
    return consToNurbs(curve, 3, CParCurve::kEdgeTolerance, false);
}

}  // namespace

CParCurve::CParCurve(CParametricGeometry *uvCurve, CParametricGeometry *surface, bool makeEdge)
    : CCONS(uvCurve, surface), points(), uvSamples(), parameters(), edge(nullptr)
{
    ownsUvCurve = true;
    if (makeEdge && uvCurve) {
        // The conversion reads this object as a curve on a surface, so it can run only after the
        // CCONS base has been built in the initialiser list.
        edge = new CEdge(convertedEdgeCurve(this), surface);
        facet(kSampleTolerance);
    }
}

CParCurve::CParCurve(CParametricGeometry *curve3d, CParametricGeometry *surface, int k)
    : CCONS(curve3d, surface, k, 1e-8), points(), uvSamples(), parameters(), edge(nullptr)
{
    ownsUvCurve = true;
    setEdge(curve3d);
    facet(kSampleTolerance);
}

CParCurve::CParCurve(CParametricGeometry *uvCurve, CParametricGeometry *edgeCurve, CParametricGeometry *surface)
    : CCONS(uvCurve, surface), points(), uvSamples(), parameters(), edge(new CEdge(edgeCurve, surface))
{
    ownsUvCurve = true;
    facet(kSampleTolerance);
}

CParCurve::CParCurve(const CCONS &other)
    : CCONS(other.uvCurveRef ? other.uvCurveRef->clone() : nullptr, other.surfaceRef),
      points(),
      uvSamples(),
      parameters(),
      edge(nullptr)
{
    // The copy owns a clone: taking the source's uv curve over would give it two owners.
    ownsUvCurve = true;
    copyHeaderFrom(other);
    uvPoints = other.uvPoints;
    // The edge is converted afresh from the copy rather than shared, so the source keeps its own
    // edge.
    edge = new CEdge(convertedEdgeCurve(this), other.surfaceRef);
    facet(kSampleTolerance);
}

CParCurve::~CParCurve()
{
    delete edge;
}

CParametricGeometry *CParCurve::clone()
{
    return duplicate();
}

CParCurve *CParCurve::duplicate()
{
    // makeEdge is true, so the copy always gets an edge and samples. setDomain then trims it to
    // this curve's domain and samples it again.
    CParCurve *copy = new CParCurve(uvCurveRef ? uvCurveRef->clone() : nullptr, surfaceRef, true);
    if (copy->uvCurveRef)
        copy->setDomain(0, *domain(0));
    return copy;
}

void CParCurve::setDomain(int dir, const Interval &interval)
{
    CCONS::setDomain(dir, interval);
    facet(kSampleTolerance);
}

void CParCurve::reverseU()
{
    NurbsSurf *uv = dynamic_cast<NurbsSurf *>(uvCurveRef);
    NurbsSurf *edgeCurve = edge ? dynamic_cast<NurbsSurf *>(edge->curve) : nullptr;
    // When both curves are NURBS, they are reversed in place. Otherwise each one present is
    // flipped by its own reverseU.
    if (uv && edgeCurve) {
        uv->reverse(0);
        edgeCurve->reverse(0);
    } else {
        if (uvCurveRef)
            uvCurveRef->reverseU();
        if (edge && edge->curve)
            edge->curve->reverseU();
    }
    facet(kSampleTolerance);
}

void CParCurve::reverseWithEdge()
{
    if (edge && edge->curve)
        edge->curve->reverseU();
    if (uvCurveRef)
        uvCurveRef->reverseU();
    // Without a uv curve or a surface, facet would only clear the lists, so it is skipped and the
    // old samples stay.
    if (uvCurveRef && surfaceRef)
        facet(kSampleTolerance);
}

void CParCurve::setEdge(CParametricGeometry *curve3d)
{
    // The old edge and its curve are deleted first, so no caller may keep a pointer to them.
    delete edge;
    edge = curve3d ? new CEdge(curve3d, surfaceRef) : nullptr;
}

void CParCurve::setSurface(CParametricGeometry *surface)
{
    surfaceRef = surface;
    if (edge)
        edge->surface = surface;
}

int CParCurve::facet(double tol)
{
    points.clear();
    uvSamples.clear();
    parameters.clear();
    if (!uvCurveRef || !surfaceRef)
        return 0;
    // A curve much shorter than the tolerance would come out as a few chords across it (a small
    // round hole as a diamond): its own length bounds the tolerance.
    const double own = kSampleFraction * length();
    if (std::isfinite(own) && own > 0.0 && own < tol)
        tol = own;
    if (facetCurve(parameters, tol, true, 2000, false, false, -1.0) == 0)
        facetCurve(parameters, tol / 10.0, true, 2000, false, false, -1.0);
    Vector uv, p;
    for (int k = 0; k < parameters.count; ++k) {
        uvCurveRef->pointAtInto(uv, parameters[k], 0.0);
        uvSamples.append(tuple<double, 2>(uv[0], uv[1]));
        surfaceRef->pointAtInto(p, uv[0], uv[1]);
        points.append(CVertex<double, 3>(p[0], p[1], p[2]));
    }
    return points.count;
}

bool CParCurve::remapUV(int coordinate, double a0, double a1, double b0, double b1)
{
    NurbsSurf *uv = dynamic_cast<NurbsSurf *>(uvCurveRef);
    if (!uv) {
        std::cout << "failed to convert to nurbs ! at index=" << coordinate << std::endl;
        return false;
    }
    const int m = uv->nuCtrlPts();
    for (int i = 0; i < m; ++i) {
        double w = 1.0;
        const Vector p = uv->pointAndWeight(i, 0, w);
        double h[4] = {p[0], p[1], p[2], w};
        // Index 0 is u and 1 is v. The weight in h[3] is never touched. Example: [0, 1] onto [2,
        // 4] sends 0.25 to 2.5.
        h[coordinate] = b0 + (b1 - b0) * (h[coordinate] - a0) / (a1 - a0);
        uv->setControlPoint(i, 0, Vector(h, 4));
    }
    return true;
}

bool lessParCurveKey(const CParCurveParameters &a, const CParCurveParameters &b)
{
    return CGeoObject::lessByCreation(a.first, b.first);
}

bool lessConsKey(const CConsParameters &a, const CConsParameters &b)
{
    return CGeoObject::lessByCreation(a.first, b.first);
}

bool parCurveLess(const CParCurve *a, const CParCurve *b)
{
    // Curves on different surfaces compare as less both ways, so only the pair of opposite calls
    // serves as an equality test.
    if (a->surfaceRef != b->surfaceRef)
        return true;
    return CGeoObject::lessByCreation(a->uvCurveRef, b->uvCurveRef);
}
