// Builders that pin parts of the control net before a constrained fit: single
// control points (fixed, on a line, in a plane), whole rows, boundary points and
// weights.  Point builders put single-point constraints into the constraint
// list; weight builders append dense rows to `linearConstraints`.
#include <cmath>
#include <iostream>

#include "nurbs/point_set_spans.h"
#include "containers/messpunkt.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/single_constraint.h"

namespace {

// Reads the current Cartesian position of (i, j) and hands replaceConstraint a single-point
// constraint of the given kind at that position; when no direction is given, the position itself
// fills the direction argument.
void addSingle(NurbsSurf *surface, int i, int j, const Vector *direction, int kind) {
    const Vector P = surface->cartesianControlPointValue(i, j);
    surface->replaceConstraint(new CIJSingleConstraint(surface, i, j, P, direction ? *direction : P, kind));
}

// Loops below advance by at least one, so a step of 0 or less (or a count of
// one control point) cannot stall them.
int advance(int step) { return step > 1 ? step : 1; }

}  // namespace

void NurbsSurf::fixControlPoint(int i, int j) { addSingle(this, i, j, nullptr, SingleFixType::fixed); }

void NurbsSurf::fixControlPointInLine(int i, int j, const Vector &direction) {
    // Returns early so that a fully fixed point is not given a weaker line constraint; the same
    // guard stands in fixControlPointInPlane.
    if (isControlPointFixed(i, j)) return;
    addSingle(this, i, j, &direction, SingleFixType::inLine);
}

void NurbsSurf::fixControlPointInPlane(int i, int j, const Vector &normal) {
    if (isControlPointFixed(i, j)) return;
    addSingle(this, i, j, &normal, SingleFixType::inPlane);
}

void NurbsSurf::fixControlPointRow(int j) {
    for (int i = 0; i < nuCtrlPts(); ++i) fixControlPoint(i, j);
}

void NurbsSurf::fixControlPointColumn(int i) {
    for (int j = 0; j < nvCtrlPts(); ++j) fixControlPoint(i, j);
}

void NurbsSurf::fixBoundaryControlPoints() {
    const int nu = nuCtrlPts(), nv = nvCtrlPts();
    // A curve has a v knot vector with no knots; its step of nu - 1 visits only the two end points
    // (nu = 5 gives i = 0 and 4), while a surface visits every column.
    const bool curve = vKnots && vKnots->n == 0;
    const int step = advance(curve ? nu - 1 : 1);
    const int lastRow = nv - 1 > 0 ? nv - 1 : 0, lastColumn = nu - 1 > 0 ? nu - 1 : 0;
    for (int i = 0; i < nu; i += step) {
        // fixedControlPoints is keyed by i + j * nu, so i is point (i, 0) and i + nu * (nv - 1) is
        // point (i, lastRow).
        if (!fixedControlPoints.contains(i)) fixControlPoint(i, 0);
        if (!fixedControlPoints.contains(i + nu * (nv - 1))) fixControlPoint(i, lastRow);
    }
    // Only rows 1 to nv - 2 here, because the corners were taken by the row loop above.
    for (int j = 1; j <= nv - 2; ++j) {
        if (!fixedControlPoints.contains(j * nu)) fixControlPoint(0, j);
        if (!fixedControlPoints.contains(lastColumn + j * nu)) fixControlPoint(lastColumn, j);
    }
}

void NurbsSurf::fixWeight(int i, int j) {
    Vector row(4 * nuCtrlPts() * nvCtrlPts());
    // A dense row over all 4 * nu * nv variables with a single 1 at the weight variable of (i, j)
    // and a right side of 0.
    row[variableIndex(i, j, 3)] = 1.0;
    addLinearConstraint(row, 0.0);
}

void NurbsSurf::fixWeights(int stepU, int stepV) {
    // Once set, weightsFixed makes every later call do nothing, including the calls from
    // fixCornerWeights.
    if (weightsFixed) return;
    const int nu = nuCtrlPts(), nv = nvCtrlPts();
    for (int i = 0; i < nu; i += advance(stepU))
        for (int j = 0; j < nv; j += advance(stepV)) fixWeight(i, j);
    weightsFixed = true;
}

void NurbsSurf::fixWeightsOfFixedControlPoints() {
    const int nu = nuCtrlPts(), nv = nvCtrlPts();
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j)
            if (fixedControlPoints.contains(i + j * nu)) fixWeight(i, j);
}

void NurbsSurf::fixCornerWeights() {
    const int nu = nuCtrlPts(), nv = nvCtrlPts();
    // A cyclic u direction steps by nu and nv, so only the weight of (0, 0) is fixed; the curve
    // case below steps from corner to corner.
    if (uKnots && uKnots->endCondition == knots::CyclicEnd) {
        fixWeights(nu > 1 ? nu : 1, nv > 1 ? nv : 1);
        return;
    }
    if (vKnots && vKnots->n == 0) {
        fixWeights(nu - 1 > 1 ? nu - 1 : 1, nv - 1 > 1 ? nv - 1 : 1);
        return;
    }
    // For a plain surface the columns 0 and nu - 1, each in rows 0 and nv - 1; weightsFixed is
    // left unset.
    for (int i = 0; i < nu; i += advance(nu - 1)) {
        fixWeight(i, 0);
        fixWeight(i, nv - 1);
    }
}

void NurbsSurf::fixControlPointsByResidual(CMessPunktSubset &data, bool useInPlane, bool fixUnsupported) {
    const int nu = nuCtrlPts(), nv = nvCtrlPts();
    CMessPunktSubset near(*data.base);
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j) {
            if (fixedControlPoints.contains(i + j * nu)) continue;
            // For each free point, residuals (data minus surface) of the points in its span are
            // summed; a clear direction gives a line or plane constraint along it, and no points
            // or a near-zero sum gives a full fix only when fixUnsupported is set.
            selectPointsInSpan(data, near, i, j, this);
            Vector r(3);
            for (int k = 0; k < near.size(); ++k) {
                const MessPunkt &p = near[k];
                // A point with one parameter (curve data) is evaluated at the start of v.
                const Vector S = evalPoint(p.uv[0], p.uv.n > 1 ? p.uv[1] : startV());
                for (int c = 0; c < 3; ++c) r[c] += p.Point[c] - S[c];
            }
            const double length = norm(r);
            if (near.size() > 0 && length > 1e-8) {
                r.divideBy(std::max(length, 2.2e-16));
                if (useInPlane)
                    fixControlPointInPlane(i, j, r);
                else
                    fixControlPointInLine(i, j, r);
                continue;
            }
            if (fixUnsupported) fixControlPoint(i, j);
        }
}
