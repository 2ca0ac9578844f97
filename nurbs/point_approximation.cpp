/*
 * Approximates an ordered point array by a NURBS curve. The polyline is reduced to a few points,
 * which become the control points of a curve on uniform knots. An open curve has both ends pinned
 * and its end tangents aligned. Every data point then gets a start parameter, and refinement by
 * point inversion and Newton fits follows when asked. approximateControlPoints runs the same
 * approximation on the control points of an existing curve.
 */
#include "nurbs/point_approximation.h"

#include <iostream>
#include <vector>

#include "nurbs/polyline_reduction.h"
#include "nurbs/boundary_constraint.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/point_inversion.h"

namespace {

// The indices kept by the reduction: 0, then those of reducePolyline (at least count - 1).
std::vector<int> selectControlPoints(CMessPunktArray &points, double tol) {
    const int count = points.count;
    std::vector<const double *> P(count);
    for (int i = 0; i < count; ++i)
        P[i] = points.items[i].Point.data;
    std::vector<int> kept(count);
    // reducePolyline writes the kept indices into kept and answers their count k.
    const int k = reducePolyline(P.data(), count, kept.data(), tol, false, true);
    std::vector<int> selected(1, 0);
    // When nothing is kept, the last index is added, so at least two indices remain.
    if (k == 0)
        selected.push_back(count - 1);
    for (int i = 0; i < k; ++i)
        selected.push_back(kept[i]);
    return selected;
}

// With a tangent longer than 1e-6 at the data point: control point `inner` goes onto the
// tangent line through control point `end`, and the side is held with epsG1Fix.
void alignEndTangent(NurbsSurf *curve, const MessPunkt &point, int end, int inner, int side) {
    // A tangent whose norm is NaN also fails the comparison and is ignored.
    if (point.Tangent.n != 3 || !(norm(point.Tangent) > 1e-6))
        return;
    Vector d(point.Tangent);
    d.normalize();
    const Vector origin = curve->cartesianControlPointValue(end, 0);
    const Vector offset = vectorDifference(curve->cartesianControlPointValue(inner, 0), origin);
    // The new inner point is origin + (offset . d) d, the foot of the old one on the tangent line;
    // origin (0,0,0), inner (1,1,0), d (1,0,0) give (1,0,0).
    Vector projected(d);
    projected.scaleBy(dotProduct(offset, d));
    projected.addInPlace(origin);
    curve->setCartesianControlPoint(inner, 0, projected);
    curve->replaceConstraint(new CBoundaryConstraint(side, FixType::epsG1Fix, projected, d));
}

// Start parameters spread by index between the Greville abscissae of the selected points.
void spreadStartParameters(NurbsSurf *curve, CMessPunktArray &points, const std::vector<int> &selected) {
    Vector g;
    curve->uKnots->greville(g);
    for (std::size_t k = 1; k < selected.size(); ++k) {
        const int a = selected[k - 1], b = selected[k];
        // span stays at least 1 against equal neighbouring indices. With indices 0 and 4 and
        // Greville values 0 and 0.25, j = 2 gives s = 0.5 and t = 0.125.
        const int span = b - a > 1 ? b - a : 1;
        for (int j = a; j <= b; ++j) {
            const double s = double(j - a) / span;
            double t = s * g.data[k] + (1 - s) * g.data[k - 1];
            curve->uKnots->wrapParameter(t);
            points.items[j].uv.data[0] = t;
        }
    }
}

// The refinement: the Newton curve fit in its sparse form, 2 iterations with the
// parameters fixed, then 3 with first-order parameter correction under step limiting
// by 3.0 (switched off again afterwards); normal weight 1, no quantile stop.
void newtonCurveFitRuns(NurbsSurf *curve, CMessPunktSubset &all) {
    NurbsSurf *self = curve;
    curve->fitSurfaceNewton(&all, &self, 2, false, true, 0, nullptr, 1.0, 0.0, -1.0);
    // The step limit covers only the three correction runs. It is switched off afterwards, so
    // later fits of this curve do not inherit it.
    curve->limitFitStep = true;
    curve->fitStepLimitFactor = 3.0;
    curve->fitSurfaceNewton(&all, &self, 3, false, true, 1, nullptr, 1.0, 0.0, -1.0);
    curve->limitFitStep = false;
}

}  // namespace

NurbsSurf *approximatePoints(CMessPunktArray &points, bool closed, double tol, int degree, bool refine) {
    const int count = points.count;
    if (count < 2)
        return nullptr;
    // The reduction uses 25 times the fit tolerance.
    const std::vector<int> selected = selectControlPoints(points, 25.0 * tol);
    const int nSel = int(selected.size());
    // The degree is kept between 1 and nSel - 1, e.g. degree 3 with three selected points gives q
    // = 2.
    int q = degree > 1 ? degree : 1;
    if (q > nSel - 1)
        q = nSel - 1;
    const knots kv(nSel - 1, q, 0.0, 1.0, closed ? knots::CyclicEnd : knots::ClampedEnd, knots::Uniform);
    NurbsSurf *curve = new NurbsSurf(&kv, nullptr);
    for (int k = 0; k < nSel; ++k)
        curve->setControlPointWeighted(k, 0, points.items[selected[k]].Point, 1.0);

    if (!closed) {
        // An open curve gets C0 constraints on both end control points.
        curve->replaceConstraint(new CBoundaryConstraint(uvWest, FixType::C0Fix, Vector(3), Vector(3)));
        curve->replaceConstraint(new CBoundaryConstraint(uvEast, FixType::C0Fix, Vector(3), Vector(3)));
        // With three control points both ends would move the same inner point 1, so tangent
        // alignment needs at least four.
        if (nSel >= 4) {
            alignEndTangent(curve, points.items[0], 0, 1, uvWest);
            alignEndTangent(curve, points.items[selected[nSel - 1]], nSel - 1, nSel - 2, uvEast);
        }
    }

    // The start parameters and the fits write uv, so every point needs two components.
    for (int i = 0; i < count; ++i)
        if (points.items[i].uv.n < 2)
            points.items[i].uv.resize(2);
    CMessPunktSubset all(points);
    all.selectAll();
    // A closed curve gets grid start parameters; an open one spreads them by index between the
    // selected points' Greville values.
    if (curve->isClosed())
        curve->gridStartParameters(all, 5, 1, 0);
    else
        spreadStartParameters(curve, points, selected);

    if (refine) {
        // Refinement runs point inversion on the start parameters first, then the Newton fits.
        PointInversion(curve, &all, 20);
        newtonCurveFitRuns(curve, all);
    }
    return curve;
}

NurbsSurf *approximateControlPoints(NurbsSurf *curve, double tol, int degree, int, int, int) {
    if (curve == nullptr)
        return nullptr;
    const int M = curve->nuCtrlPts();
    // D stays at least 1 so a single control point does not divide by zero; that case then answers
    // null below.
    const int D = M - 1 > 1 ? M - 1 : 1;
    CMessPunktArray points(M);
    for (int i = 0; i < M; ++i)
        points.append(MessPunkt(curve->cartesianControlPointValue(i, 0), Vector(double(i) / D, 0.0)));
    if (points.count < 2)
        return nullptr;
    // A cyclic input gives a closed approximation, always refined; the three trailing arguments
    // are not used.
    return approximatePoints(points, curve->uKnots->endCondition == knots::CyclicEnd, tol, degree, true);
}
