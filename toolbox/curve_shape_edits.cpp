/*
 * Shape tests and edits on single curves, plus one edge repair on a surface.
 * hasNearlyConstantCurvature and spanCount only read knots and derivatives.
 * bendCurveAlongDirection builds a three-value profile and hands it to
 * displaceControlPointsByProfile, which moves control points in place. resampleCurve returns a new
 * interpolated curve, and bridgeTwistedEdgeRanges takes the index ranges from twistedEdgeRanges
 * and moves control points of row 1 onto Hermite bridges.
 */
#include "toolbox/curve_shape_edits.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>

#include "containers/messpunkt.h"
#include "containers/vector.h"
#include "numerics/rbf_interpolation.h"
#include "nurbs/arc_length.h"
#include "nurbs/curvature_integral.h"
#include "nurbs/curve_interpolation.h"
#include "nurbs/knots.h"
#include "nurbs/line_curve.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/projection_problems.h"
#include "platform/debug_file.h"

bool hasNearlyConstantCurvature(NurbsSurf *curve)
{
    ZQ::List<ZQ::List<double>> runs;
    // Each run holds the parameters of one piece between C0 breaks; only its first and last
    // entries are used, as the ends of the piece.
    curve->uKnots->splitAtC0Breaks(runs);
    for (int r = 0; r < runs.count; ++r) {
        const ZQ::List<double> &run = runs.items[r];
        if (run.count < 1)
            continue;
        const double t0 = run.items[0], t1 = run.items[run.count - 1];
        double smallest = 0.0, largest = 0.0;
        // Nine interior samples at i / 11 stay off the piece ends: on [0, 11] they fall at 1 to 9.
        for (int i = 1; i <= 9; ++i) {
            const double s = i / 11.0;
            Vector **table = curve->derivatives(2, s * t1 + (1 - s) * t0, 0.0);
            const double k = curvatureFromDerivatives(table[1][0], table[2][0]);
            if (i == 1 || k < smallest)
                smallest = k;
            if (i == 1 || k > largest)
                largest = k;
        }
        // A piece fails when the curvature ratio drops below 0.75, so curvatures from 0.7 to 1.0
        // fail and from 0.8 to 1.0 pass. A piece whose largest curvature is below 1e-8 passes
        // without the ratio test.
        if (largest >= 1e-8 && smallest / largest < 0.75)
            return false;
    }
    return true;
}

int spanCount(NurbsSurf *curve)
{
    Vector breaks;
    curve->uKnots->breakpoints(breaks, 1);
    // For an open curve the span count is the number of breakpoints minus one, so breaks 0, 1, 2,
    // 3 give 3; a cyclic knot vector adds the closing span, giving 4.
    return breaks.n + (curve->uKnots->endCondition == knots::CyclicEnd ? 1 : 0) - 1;
}

bool bendCurveAlongDirection(NurbsSurf *curve, const Vector &d, double &tHalf, double valueAtStart,
                             double valueAtMiddle, double valueAtEnd)
{
    ZQ::Set<CParameterValuePair<double>> profile;
    profile.insert(CParameterValuePair<double>(0.0, valueAtStart));
    profile.insert(CParameterValuePair<double>(0.5, valueAtMiddle));
    profile.insert(CParameterValuePair<double>(1.0, valueAtEnd));
    {
        CArcLengthParametrisation table(curve);
        tHalf = table.parameterAtFraction(0.5);
    }
    return displaceControlPointsByProfile(curve, d, profile);
}

bool displaceControlPointsByProfile(NurbsSurf *curve, const Vector &d, ZQ::Set<CParameterValuePair<double>> &profile)
{
    // With fewer than two records there is nothing to interpolate, and the curve stays as it is.
    if (profile.count < 2)
        return false;
    CArcLengthParametrisation table(curve);
    Vector greville;
    curve->uKnots->greville(greville);
    iPolScatteredData *rbf = createRbfInterpolator();
    rbf->setKernel(2);
    // The profile goes in as one-dimensional data in the first component of 3-D Vectors, and only
    // component 0 of each result is read.
    for (int k = 0; k < profile.count; ++k)
        rbf->addPoint(Vector(profile.items[k]->parameter, 0.0, 0.0), Vector(profile.items[k]->value, 0.0, 0.0));
    rbf->solve(false);
    if (!rbf->isReady()) {
        delete rbf;
        return false;
    }
    const int count = curve->nuCtrlPts();
    // Greville abscissa i stands for control point i; the loop stops at the shorter of the two
    // counts.
    for (int i = 0; i < greville.n && i < count; ++i) {
        const double s = table.fractionAtParameter(greville[i]);
        const double v = rbf->evaluate(Vector(s, 0.0, 0.0))[0];
        Vector step(d);
        step.scaleBy(-v);
        curve->moveControlPointBy(i, 0, step);
    }
    delete rbf;
    return true;
}

NurbsSurf *resampleCurve(NurbsSurf *curve, int degree, int b)
{
    if (b <= 0)
        return nullptr;
    const double lo = curve->startU(), hi = curve->endU();
    const bool closed = curve->isClosed();
    CMessPunktArray points;
    // A closed curve takes b samples and leaves out the end that repeats the start. On [0, 2] with
    // b = 4, an open curve samples 0, 0.5, 1, 1.5 and 2, while a closed one stops at 1.5.
    for (int i = 0; i < (closed ? b : b + 1); ++i) {
        const double s = double(i) / b;
        points.append(MessPunkt(curve->evalPoint(s * hi + (1 - s) * lo, 0.0), Vector(1)));
    }
    CMessPunktSubset subset(points);
    subset.selectAll();
    return interpolateCurve(subset, 2, degree, false, closed);
}

void twistedEdgeRanges(NurbsSurf *S, const Vector &r, ZQ::List<Interval> &parameterRanges,
                       ZQ::List<Interval> &indexRanges)
{
    Vector gamma;
    S->uKnots->greville(gamma);
    const int m = gamma.n;
    const Vector ru = normalizedVector(r);
    const double v0 = S->startV(), v1 = S->endV();
    // Returns the angle in degrees between the unit u tangent at (u, v) and r, with the cosine
    // clamped to [-1, 1] against rounding.
    auto angle = [&](double u, double v) {
        const double c = dotProduct(normalizedVector(S->derivativeU(u, v)), ru);
        return std::acos(std::clamp(c, -1.0, 1.0)) * 180.0 / M_PI;
    };
    bool inside = false;
    int ilo = 0, calm = 0;
    auto close = [&](int ihi) {
        parameterRanges.append(Interval(gamma[ilo], gamma[ihi]));
        indexRanges.append(Interval(double(ilo), double(ihi)));
        inside = false;
    };
    for (int k = 0; k < m; ++k) {
        // A sample counts as twisted when the angles at the two v edges differ by more than 15
        // degrees.
        const double A = angle(gamma[k], v0) - angle(gamma[k], v1);
        if (std::fabs(A) > 15.0) {
            if (!inside) {
                inside = true;
                // A range opens two samples before its first twisted sample, clamped to index 0.
                ilo = std::clamp(k - 2, 0, m - 1);
                calm = 0;
            }
        } else {
            // calm counts the calm samples since the range opened and is not reset by later
            // twisted ones. The fourth calm sample closes the range at the sample before it: a
            // range opened at k = 10 (ilo = 8) with calm samples 11 to 14 becomes [8, 13].
            ++calm;
            if (inside && calm > 3)
                close(std::clamp(k - 1, 0, m - 1));
        }
    }
    // A range still open after the last sample runs to that sample.
    if (inside)
        close(m - 1);
}

void bridgeTwistedEdgeRanges(NurbsSurf *S, const Vector &r)
{
    ZQ::List<Interval> ranges, indices;
    twistedEdgeRanges(S, r, ranges, indices);
    std::cout << "list of ranges=" << std::endl;
    for (int k = 0; k < ranges.count; ++k)
        std::cout << "[" << ranges.items[k].lo << "," << ranges.items[k].hi << "]" << std::endl;
    std::cout << std::endl;

    std::ofstream out;
    Platform::openDebugStream(out, "c:/tmp/hermite.out", std::ios_base::out | std::ios_base::trunc);
    const double v1 = S->endV();
    for (int k = 0; k < ranges.count; ++k) {
        const int ilo = int(std::lround(indices.items[k].lo)), ihi = int(std::lround(indices.items[k].hi));
        // Ranges spanning fewer than four indices are left alone.
        if (ihi - ilo < 4)
            continue;
        const double ulo = ranges.items[k].lo, uhi = ranges.items[k].hi;
        // The bridge joins the points of the v-end edge at the two range ends, along their unit u
        // tangents.
        NurbsSurf *bridge = hermiteCurve(S->evalPoint(ulo, v1), normalizedVector(S->derivativeU(ulo, v1)),
                                         S->evalPoint(uhi, v1), normalizedVector(S->derivativeU(uhi, v1)), 3, 0.353552,
                                         0.35355);
        if (!bridge)
            continue;
        double t = ulo;
        // Greville indices double as control-point indices for row 1 of the control net.
        for (int j = ilo; j < ihi; ++j) {
            const Vector Q = S->cartesianControlPointValue(j, 1);
            projectPointOnCurve(bridge, Q, t);
            const Vector B = bridge->evalPoint(t, 0.0);
            // A control point moves to its projection only when the unit offset from it to the
            // bridge has a component below 0.1 along the bridge tangent.
            if (dotProduct(normalizedVector(vectorDifference(B, Q)), normalizedVector(bridge->derivativeU(t, 0.0))) < 0.1)
                S->setCartesianControlPoint(j, 1, B);
        }
        if (out.is_open()) {
            bridge->write(out);
            out << std::endl;
        }
        delete bridge;
    }
}
