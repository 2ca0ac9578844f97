/*
 * Finds where two curves come closest and where a curve meets a plane, and splits two crossing
 * curves at their closest points. Each driver first picks a starting guess by comparing curve
 * samples. It then writes the curves, bounds or plane into the slots below and hands an objective
 * to minimizeCG. minimizeCG calls the objective back with only the trial point, so the objective
 * reads everything else from those slots. splitCrossingCurves runs closestPointsOfCurves and cuts
 * both curves at the two parameters it finds.
 */
#include "toolbox/closest_points.h"

#include <cfloat>
#include <cmath>
#include <iostream>

#include "numerics/minimize_cg.h"
#include "nurbs/nurbs_edit.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/sampling.h"
#include "toolbox/vector3.h"

namespace {

// The context of the running search.
NurbsSurf *slotCurve = nullptr;        // the (first) curve, both searches
// Set together with slotCurve by closestPointsOfCurves before minimizeCG runs; curveCurveObjective
// dereferences both without a check.
NurbsSurf *slotSecondCurve = nullptr;  // closest points
// Component 0 bounds curve1's parameter and component 1 bounds curve2's; the objective clamps
// every trial point into this box.
Vector slotLower, slotUpper;           // closest points: the box of the two domains
Vector slotNormal, slotPoint;          // plane crossing
// Reused across objective calls: evalDerivatives receives the previous table and returns the one
// to use, and closestPointsOfCurves frees both after the search.
Vector **slotFirstTable = nullptr;     // the closest points' own derivative tables, so
Vector **slotSecondTable = nullptr;    // that a curve may be compared with itself

// The samples a closest-point search compares on one curve.
void closestPointSamples(NurbsSurf *curve, const double *start, CMessPunktArray &samples) {
    // A given start parameter replaces sampling entirely, so the pair search only varies the other
    // curve, or nothing when both starts are given.
    if (start != nullptr) {
        samples.append(MessPunkt(curve->evalPoint(*start, 0.0), Vector(*start, 0.0)));
        return;
    }
    // Dropping the two end samples keeps the starting guess interior: when sampleCurve gives 15
    // samples, 13 remain. With fewer than two samples nothing is removed.
    sampleCurve(samples, 15, curve, false, false);
    if (samples.count >= 2) {
        samples.removeAt(samples.count - 1);
        samples.removeAt(0);
    }
}

// The curve's piece for [t0, t1] into the list when it can be made.
NurbsSurf *appendPiece(ZQ::Array<CParametricGeometry *> &pieces, NurbsSurf *curve, double t0, double t1) {
    // When subSurface answers null the null is returned to the caller, but it is not listed.
    NurbsSurf *piece = subSurface(curve, t0, t1);
    if (piece != nullptr)
        pieces.append(piece);
    return piece;
}

// When both pieces exist their arc lengths decide, and the >= test sends ties to after with
// keepLonger and to before otherwise. With one piece that piece is kept; with none the pointer is
// left as it was.
void keepPiece(NurbsSurf *&curve, NurbsSurf *before, NurbsSurf *after, bool keepLonger) {
    if (before != nullptr && after != nullptr) {
        const double lengthBefore = before->curveLength(nullptr), lengthAfter = after->curveLength(nullptr);
        if (lengthAfter >= lengthBefore)
            curve = keepLonger ? after : before;
        else
            curve = keepLonger ? before : after;
    } else if (before != nullptr) {
        curve = before;
    } else if (after != nullptr) {
        curve = after;
    }
}

}  // namespace

double curveCurveObjective(int mode, Vector &gradient, const Vector &x, double alpha, const Vector &d) {
    // The trial point on the search line. Clamping keeps the evaluation inside both domains, so
    // the line may run past a bound while the objective holds its boundary value.
    Vector y(x[0] + alpha * d[0], x[1] + alpha * d[1]);
    y = clampVector(y, slotLower, slotUpper);
    // Row 0 of each table is the point and row 1 the first derivative in the curve parameter.
    slotFirstTable = slotCurve->evalDerivatives(1, y[0], 0.0, slotFirstTable);
    slotSecondTable = slotSecondCurve->evalDerivatives(1, y[1], 0.0, slotSecondTable);
    const Vector &c1 = slotFirstTable[0][0], &d1 = slotFirstTable[1][0];
    const Vector &c2 = slotSecondTable[0][0], &d2 = slotSecondTable[1][0];
    // D = c1 - c2. Because D decreases as c2 moves forward, the gradient of |D|^2/2 takes the
    // minus sign on its second component.
    const Vector D(c1[0] - c2[0], c1[1] - c2[1], c1[2] - c2[2]);
    gradient.fill(0.0);
    // Only mode 1 fills the gradient; any other mode gets zeros and just the value.
    if (mode == 1) {
        gradient[0] = dot3(D, d1);
        gradient[1] = -dot3(D, d2);
    }
    return 0.5 * dot3(D, D);
}

void closestPointsOfCurves(NurbsSurf *curve1, NurbsSurf *curve2, double &t1, double &t2, const double *start1,
                           const double *start2) {
    CMessPunktArray samples1, samples2;
    closestPointSamples(curve1, start1, samples1);
    closestPointSamples(curve2, start2, samples2);
    // With no samples on either curve, t1 and t2 keep their incoming values.
    if (samples1.count == 0 || samples2.count == 0)
        return;

    int best1 = 0, best2 = 0;
    // All pairs are compared. The strict < keeps the first pair found on ties, and any pair closer
    // than 1e10 replaces the initial indices 0, 0.
    double bestDistance = 1e10;
    for (int i = 0; i < samples1.count; ++i) {
        for (int j = 0; j < samples2.count; ++j) {
            const double d = distance3(samples1.items[i].Point, samples2.items[j].Point);
            if (d < bestDistance) {
                bestDistance = d;
                best1 = i;
                best2 = j;
            }
        }
    }
    // A curve uses only uv[0], so the start is (parameter of the best sample on curve1, parameter
    // of the best sample on curve2).
    Vector x(samples1.items[best1].uv[0], samples2.items[best2].uv[0]);

    slotCurve = curve1;
    slotSecondCurve = curve2;
    slotLower = Vector(curve1->startU(), curve2->startU());
    slotUpper = Vector(curve1->endU(), curve2->endU());
    // Copies are passed as bounds to minimizeCG, while the objective keeps reading the slots for
    // its own clamping.
    const Vector lower = slotLower, upper = slotUpper;
    minimizeCG(curveCurveObjective, nullptr, x, 2, 0, 40, &lower, &upper, 1, nullptr, nullptr, -std::sqrt(DBL_MAX));
    // Releases the tables grown during the search, two rows each for point and first derivative.
    freeDerivativeTable(slotFirstTable, 2);
    freeDerivativeTable(slotSecondTable, 2);
    t1 = x[0];
    t2 = x[1];
}

double curvePlaneObjective(int mode, Vector &gradient, const Vector &x, double alpha, const Vector &d) {
    const double t = x[0] + alpha * d[0];
    // Nothing clamps t here, so the search may evaluate the curve outside its domain.
    Vector **table = slotCurve->derivatives(1, t, 0.0);
    const Vector &c = table[0][0], &dc = table[1][0];
    // s is the signed distance of c(t) from the plane when n has unit length; otherwise it is
    // scaled by |n|.
    double s = 0.0;
    for (int i = 0; i < 3; ++i)
        s += slotNormal[i] * (c[i] - slotPoint[i]);
    gradient.fill(0.0);
    // The derivative of s^2/2 with respect to t is s times n.c'(t).
    if (mode == 1)
        gradient[0] = s * dot3(slotNormal, dc);
    return 0.5 * s * s;
}

double curvePlaneCrossing(NurbsSurf *curve, const Vector &normal, const Vector &point, double &t) {
    CMessPunktArray samples;
    sampleCurve(samples, 10, curve, false, true);
    // With no samples this answers 0 and does not write t.
    if (samples.count == 0)
        return 0.0;
    int best = 0;
    double bestDistance = 0.0;
    for (int i = 0; i < samples.count; ++i) {
        double s = 0.0;
        for (int k = 0; k < 3; ++k)
            s += normal[k] * (samples.items[i].Point[k] - point[k]);
        // The i == 0 test seeds bestDistance from the first sample, so the starting value 0 never
        // wins by itself.
        if (i == 0 || std::fabs(s) < bestDistance) {
            bestDistance = std::fabs(s);
            best = i;
        }
    }
    Vector x(1);
    x[0] = samples.items[best].uv[0];
    slotCurve = curve;
    slotNormal = normal;
    slotPoint = point;
    minimizeCG(curvePlaneObjective, nullptr, x, 1, 0, 20, nullptr, nullptr, 1, nullptr, nullptr, -std::sqrt(DBL_MAX));
    // The signed value is recomputed at the final t, because the objective returns only its
    // square.
    t = x[0];
    const Vector c = curve->evalPoint(t, 0.0);
    double s = 0.0;
    for (int k = 0; k < 3; ++k)
        s += normal[k] * (c[k] - point[k]);
    return s;
}

ZQ::Array<CParametricGeometry *> splitCrossingCurves(NurbsSurf *&curve1, NurbsSurf *&curve2, bool keepLonger) {
    double t1 = 0.0, t2 = 0.0;
    closestPointsOfCurves(curve1, curve2, t1, t2, nullptr, nullptr);
    // The distance is only reported; the split goes ahead whatever its value.
    const double dist = distance3(curve1->evalPoint(t1, 0.0), curve2->evalPoint(t2, 0.0));
    if (dist > 0.01)
        std::cout << "imperfect intersection !, curves are not compatible., dist=" << dist << std::endl;

    ZQ::Array<CParametricGeometry *> pieces;
    // Each pointer is redirected only after both of its pieces are cut, since both cuts must read
    // the curve that was passed in.
    NurbsSurf *before = appendPiece(pieces, curve1, curve1->startU(), t1);
    NurbsSurf *after = appendPiece(pieces, curve1, t1, curve1->endU());
    keepPiece(curve1, before, after, keepLonger);
    before = appendPiece(pieces, curve2, curve2->startU(), t2);
    after = appendPiece(pieces, curve2, t2, curve2->endU());
    keepPiece(curve2, before, after, keepLonger);
    return pieces;
}
