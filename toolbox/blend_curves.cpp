/*
 * Finds a circular blend arc of a given radius between two curves by minimizing, over the two foot
 * parameters, how far the feet lie from one radius around an axis built from the curves' tangents.
 * CBlendCurves is a conjugate-gradient problem with finite-difference gradients. setCurve supplies
 * the curves, and the second curve starts the search from the nearest ends and a planar corner
 * fillet made by filletCorner. evaluate is the objective, isSolved checks its residual, and
 * blendArc, centre, openingAngle and trimCurves read the result. The axis is left by the last
 * evaluate call.
 */
#include "toolbox/blend_curves.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "numerics/geometry_solvers.h"
#include "nurbs/circular_arc.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/parametric_geometry.h"
#include "nurbs/projection_problems.h"

namespace {

// Tangents count as parallel when the absolute value of their cosine exceeds this, which is an
// angle of about 0.08 degrees.
const double kParallel = 0.999999;

Vector toVector(const CVertex<float, 3> &p) { return Vector(p.coords, 3); }

// Divides v by its length, the length floored at 2.2e-16.
void divideByFlooredLength(Vector &v) { v.divideBy(std::max(norm(v), 2.2e-16)); }

}  // namespace

// Fits a circle of radius r into the corner at Q between the legs P1 to Q and Q to P2. Each leg is
// offset by r, and the closest point of the two offset lines becomes the centre, with the tangent
// points on the legs. The answer is whether both tangent points lie within their legs.
bool filletCorner(const CVertex<float, 3> &P1, const CVertex<float, 3> &Q, const CVertex<float, 3> &P2, double r,
                  CVertex<float, 3> &centre, CVertex<float, 3> &T1, CVertex<float, 3> &T2, double *angle)
{
    CVector<float, 3> u1 = Q - P1;
    CVector<float, 3> u2 = P2 - Q;
    const double L1 = std::sqrt(double(u1.norm2()));
    const double L2 = std::sqrt(double(u2.norm2()));
    // A zero-length leg, or legs running straight on or reversing, puts the centre and both
    // tangent points at Q with angle 0, and the answer is true.
    bool degenerate = L1 < 1e-14 || L2 < 1e-14;
    float c = 0.0f;
    if (!degenerate) {
        u1 *= float(1.0 / L1);
        u2 *= float(1.0 / L2);
        c = float(dot(u1, u2));
        degenerate = (c >= 0.0f && c - 1.0f > -1e-14f) || (c < 0.0f && c + 1.0f < 1e-14f);
    }
    if (degenerate) {
        centre = Q;
        T1 = Q;
        T2 = Q;
        *angle = 0.0;
        return true;
    }
    CVector<float, 3> D(cross(u1, u2));
    D /= std::max(std::sqrt(D.norm2()), float(2.2e-16));
    // The in-plane normals of the legs, both on the inner side of the corner.
    const CVector<float, 3> v(cross(D, u1));
    const CVector<float, 3> t(cross(D, u2));
    const float rf = float(r);
    const CLine line1(toVector(P1 + rf * v), toVector(u1));
    const CLine line2(toVector(Q + rf * t), toVector(u2));
    double s1 = 0.0, s2 = 0.0, gap = 0.0;
    Vector middle(3);
    closestPointsOfLines(line1, line2, &s1, &s2, middle, &gap);
    // s2 is negated before it is used as the distance from Q along the second leg.
    s2 = -s2;
    centre = CVertex<float, 3>(middle);
    T1 = P1 + float(s1) * u1;
    T2 = Q + float(s2) * u2;
    const CVector<float, 3> a = T1 - centre;
    const CVector<float, 3> b = T2 - centre;
    float denominator = std::sqrt(a.norm2()) * std::sqrt(b.norm2());
    if (!(denominator > 1e-14f))
        denominator = 1e-14f;
    // The cosine is clamped to [-1, 1] so rounding cannot take acos out of its domain; the angle
    // is then given in degrees.
    const double cosine = std::min(1.0, std::max(-1.0, dot(a, b) / denominator));
    *angle = std::acos(cosine) * 180.0 / M_PI;
    return s1 >= 0.0 && s1 <= L1 && s2 >= 0.0 && s2 <= L2;
}

CBlendCurves::CBlendCurves(double radius)
    : CConjugateGradient(2, true),
      curveA(nullptr),
      curveB(nullptr),
      footParams(2),
      endParams(2),
      tangentA(3),
      tangentB(3),
      arcFootA(3),
      arcFootB(3),
      arcCentre(3),
      normalLineA(Vector(3), Vector(3)),
      normalLineB(Vector(3), Vector(3)),
      axis(Vector(3), Vector(3)),
      blendRadius(radius),
      cornerAngle(0.0)
{
    // evaluate returns only a value, so the gradient is formed by finite differences with a step
    // of 5e-8.
    m_bFiniteDifferences = true;
    m_fdStep = 5e-8;
}

CBlendCurves::~CBlendCurves() {}

void CBlendCurves::onIteration(Vector &, Vector &) {}

// The trial feet are x + alpha d. The value is the sum of the squared differences between each
// foot's distance to the axis and the radius: with radius 1 and distances 1.2 and 0.9 it is 0.04 +
// 0.01 = 0.05. The tangents, normal lines and axis are left in the members.
double CBlendCurves::evaluate(int, Vector &, Vector &x, double alpha, Vector &d)
{
    if (!curveA || !curveB)
        return DBL_MAX;
    const double tA = x[0] + alpha * d[0];
    const double tB = x[1] + alpha * d[1];
    tangentA = normalizedVector(curveA->tangentAt(tA));
    tangentB = normalizedVector(curveB->tangentAt(tB));
    const Vector footA = curveA->pointAt(tA, 0.0);
    const Vector footB = curveB->pointAt(tB, 0.0);
    Vector n = crossProduct(tangentA, tangentB);
    if (std::fabs(dotProduct(tangentA, tangentB)) > kParallel) {
        // No plane of the two tangents: the centre one radius beside the foot on A, about an
        // axis normal to A's tangent.  The value measures the feet against that axis; such feet
        // never count as solved.
        n = perpendicularTo(tangentA, 0.0);
        Vector g = crossProduct(tangentA, n);
        divideByFlooredLength(g);
        Vector centre(footA);
        for (int k = 0; k < 3; ++k)
            centre[k] += blendRadius * g[k];
        axis = CLine(centre, n);
    } else {
        divideByFlooredLength(n);
        Vector directionA = crossProduct(tangentA, n);
        Vector directionB = crossProduct(tangentB, n);
        divideByFlooredLength(directionA);
        divideByFlooredLength(directionB);
        normalLineA = CLine(footA, directionA);
        normalLineB = CLine(footB, directionB);
        double s = 0.0, t = 0.0, gap = 0.0;
        Vector centre(3);
        // The centre is the closest point of the two in-plane lines through the feet, each normal
        // to its own tangent; the axis then runs through the centre normal to the tangents' plane.
        closestPointsOfLines(normalLineA, normalLineB, &s, &t, centre, &gap);
        axis = CLine(centre, n);
    }
    const double eA = axis.distanceTo(footA) - blendRadius;
    const double eB = axis.distanceTo(footB) - blendRadius;
    return eA * eA + eB * eB;
}

bool CBlendCurves::footTangentsParallel()
{
    const Vector uA = normalizedVector(curveA->tangentAt(footParams[0]));
    const Vector uB = normalizedVector(curveB->tangentAt(footParams[1]));
    return std::fabs(dotProduct(uA, uB)) > kParallel;
}

bool CBlendCurves::isSolved()
{
    if (!curveA || !curveB)
        return false;
    if (footTangentsParallel())
        return false;
    Vector g(2), d(2);
    const double f = evaluate(0, g, footParams, 0.0, d);
    // The feet count as solved when the root mean square of the two errors is below 1 percent of
    // the radius; for radius 5 that means f < 0.005.
    return std::sqrt(f / 2.0) < blendRadius / 100.0;
}

Vector CBlendCurves::centrePoint()
{
    // isSolved is called only to evaluate at footParams, which leaves the axis there; its answer
    // is ignored.
    isSolved();
    return Vector(axis.origin);
}

bool CBlendCurves::findStartParameters()
{
    if (!curveA || !curveB)
        return false;
    // Picks the end of each curve that lies closest to an end of the other. Each tangent is taken
    // pointing into its curve from that end, so the end tangent is negated.
    const Vector ends[2][2] = {{curveA->startPoint(), curveA->endPoint()}, {curveB->startPoint(), curveB->endPoint()}};
    int bestA = 0, bestB = 0;
    double best = DBL_MAX;
    for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b) {
            const double d = norm(vectorDifference(ends[0][a], ends[1][b]));
            if (d < best) {
                best = d;
                bestA = a;
                bestB = b;
            }
        }
    const Interval *domainA = curveA->domain(0);
    const Interval *domainB = curveB->domain(0);
    const double tA0 = bestA == 0 ? domainA->lo : domainA->hi;
    const double tB0 = bestB == 0 ? domainB->lo : domainB->hi;
    Vector I = bestA == 0 ? curveA->startTangent() : negatedVector(curveA->endTangent());
    Vector K = bestB == 0 ? curveB->startTangent() : negatedVector(curveB->endTangent());
    endParams[0] = tA0;
    endParams[1] = tB0;
    double tA = tA0, tB = tB0;
    divideByFlooredLength(I);
    divideByFlooredLength(K);
    // For directions that are not parallel, a corner at A's end with legs ten radii long is
    // filleted, and the tangent points are projected onto the curves as the starting feet.
    // Parallel directions start the feet at the ends. cornerAngle is updated only here.
    if (std::fabs(dotProduct(I, K)) < kParallel) {
        // A planar fillet in the corner of the two end directions, projected back.
        const CVertex<float, 3> Q(curveA->pointAt(tA0, 0.0));
        const float reach = float(10.0 * blendRadius);
        const CVector<float, 3> i(I.data), k(K.data);
        const CVertex<float, 3> P = Q + reach * i;
        const CVertex<float, 3> R = Q + reach * k;
        CVertex<float, 3> centre, T1, T2;
        filletCorner(P, Q, R, blendRadius, centre, T1, T2, &cornerAngle);
        projectVertexOnCurve(curveA, T1, tA);
        projectVertexOnCurve(curveB, T2, tB);
    }
    footParams[0] = tA;
    footParams[1] = tB;
    return true;
}

void CBlendCurves::minimizeFeet(int iterations) { minimize(footParams, iterations, 0); }

// Index 0 sets A and index 1 sets B; any other index is ignored. DBL_MAX keeps the current foot
// parameter.
void CBlendCurves::setCurve(CParametricGeometry *curve, int index, double parameter)
{
    if (index == 0) {
        curveA = curve;
        if (parameter != DBL_MAX)
            footParams[0] = parameter;
        return;
    }
    if (index != 1)
        return;
    // The first setting of B while A is present starts the search from the ends, with bounds 1e-7
    // of the domain inside each end, and runs 100 iterations. Later settings run 50 iterations
    // from the current feet, and when unsolved they restart from the ends for 50 more.
    const bool firstCompletion = curveB == nullptr;
    curveB = curve;
    if (parameter != DBL_MAX)
        footParams[1] = parameter;
    if (!curveA || !curveB)
        return;
    if (firstCompletion) {
        findStartParameters();
        Vector lower(2), upper(2);
        CParametricGeometry *curves[2] = {curveA, curveB};
        for (int k = 0; k < 2; ++k) {
            const Interval *range = curves[k]->domain(0);
            // For a domain of [0, 1], the bounds are 1e-7 and 0.9999999.
            lower[k] = 1e-7 * range->hi + (1.0 - 1e-7) * range->lo;
            upper[k] = (1.0 - 1e-7) * range->hi + 1e-7 * range->lo;
        }
        setLowerBounds(lower);
        setUpperBounds(upper);
        minimizeFeet(100);
        return;
    }
    minimizeFeet(50);
    if (!isSolved()) {
        findStartParameters();
        minimizeFeet(50);
        isSolved();
    }
}

bool CBlendCurves::refine()
{
    // The new feet are kept only when solved; otherwise the saved ones come back.
    const Vector saved(footParams);
    minimizeFeet(50);
    if (isSolved())
        return true;
    footParams = saved;
    return false;
}

bool CBlendCurves::setRadius(double radius, Interval *rangeA, Interval *rangeB)
{
    // While unsolved, the radius is only stored. Once solved, the new radius is tried, and both
    // the radius and the feet are restored when a foot leaves its given range or the blend no
    // longer solves; a null range sets no limit.
    if (!isSolved()) {
        blendRadius = radius;
        return true;
    }
    const double savedRadius = blendRadius;
    const Vector saved(footParams);
    blendRadius = radius;
    minimizeFeet(50);
    const bool outOfRange =
        (rangeA && !rangeA->contains(footParams[0])) || (rangeB && !rangeB->contains(footParams[1]));
    if (outOfRange || !isSolved()) {
        footParams = saved;
        blendRadius = savedRadius;
        return false;
    }
    return true;
}

CParametricGeometry *CBlendCurves::curve(int index)
{
    if (index == 0)
        return curveA;
    if (index == 1)
        return curveB;
    return nullptr;
}

CParametricGeometry *CBlendCurves::blendArc()
{
    // Answers null when unsolved, when the feet are closer than about 0.032 (a squared distance
    // below 0.001), or when the foot tangents are parallel. openingAngle deletes the arc it
    // receives, so the arc belongs to the caller.
    if (!isSolved())
        return nullptr;
    arcFootA = curveA->pointAt(footParams[0], 0.0);
    arcFootB = curveB->pointAt(footParams[1], 0.0);
    if (squaredNorm(vectorDifference(arcFootA, arcFootB)) < 0.001)
        return nullptr;
    if (footTangentsParallel())
        return nullptr;
    arcCentre = centrePoint();
    return arcFromCentre(arcFootA.data, arcFootB.data, arcCentre.data, true);
}

bool CBlendCurves::centre(Vector &out)
{
    if (!isSolved())
        return false;
    out = axis.origin;
    return true;
}

double CBlendCurves::openingAngle()
{
    CParametricGeometry *arc = blendArc();
    // Without an arc, the answer falls back to the corner angle of the last start fillet, which is
    // 0 until findStartParameters has run a fillet.
    if (!arc)
        return cornerAngle;
    const double c = std::min(1.0, std::max(-1.0, cosAngle(arc->startTangent(), arc->endTangent())));
    delete arc;
    return std::acos(c) * 180.0 / M_PI;
}

void CBlendCurves::trimCurves()
{
    if (!curveA || !curveB)
        return;
    CParametricGeometry *curves[2] = {curveA, curveB};
    for (int k = 0; k < 2; ++k) {
        const Interval range = *curves[k]->domain(0);
        const double foot = footParams[k];
        // Each curve keeps the part from its foot away from the end chosen at the start. For
        // example, a domain of [0, 1] with the end at 1 and the foot at 0.8 keeps [0, 0.8].
        Interval kept = endParams[k] > foot ? Interval(range.lo, foot) : Interval(foot, range.hi);
        kept.setValid();
        curves[k]->setDomain(0, kept);
    }
}

CParametricGeometry *blendArcOfCurves(CParametricGeometry *curveA, CParametricGeometry *curveB, double radius)
{
    // The blend lives on the stack and does not own the curves; the arc is returned only when the
    // feet solve.
    CBlendCurves blend(radius);
    blend.setCurve(curveA, 0, DBL_MAX);
    blend.setCurve(curveB, 1, DBL_MAX);
    if (!blend.isSolved())
        return nullptr;
    const Vector footA = curveA->pointAt(blend.footParams[0], 0.0);
    const Vector footB = curveB->pointAt(blend.footParams[1], 0.0);
    const Vector centre = blend.centrePoint();
    return arcFromCentre(footA.data, footB.data, centre.data, true);
}

IFastBlendVertex *createFastBlendVertex()
{
    CBlendCurves *blend = new CBlendCurves(0.0);
    // Both curves start null. Because B is still null after these calls, the first later setting
    // of B with A present still starts a fresh search.
    blend->setCurve(nullptr, 0, DBL_MAX);
    blend->setCurve(nullptr, 1, DBL_MAX);
    return blend;
}
