/*
 * Builds a loop on a surface from model-space curves, pairs up samples of two loops, and gives a
 * curve's samples as surface parameters. projectLoop turns each curve into a projected CParCurve.
 * When the surface is closed in u, it shifts a uv curve that crossed the seam by one period.
 * matchLoopCurves walks the facet samples of each curve of one loop. At each sample it uses
 * CDistanceLineCurve, minimised by conjugate gradient, to find where the other loop's curve meets
 * the surface-normal line, and each search starts from the previous answer. sampleCurveOnSurface
 * projects curve samples onto the surface, seeding each projection with the last (u, v).
 */
#include "toolbox/loop_projection.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>

#include "nurbs/arc_length_samplers.h"
#include "nurbs/line_curve.h"
#include "nurbs/nearest_parameters.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/projection_problems.h"
#include "numerics/geometry_solvers.h"
#include "platform/debug_file.h"
#include "toolbox/topology.h"

// ---------------------------------------------------------------------------------------------
// CDistanceLineCurve

CDistanceLineCurve::CDistanceLineCurve(CParametricGeometry *searched)
    : CConjugateGradient(1, true),
      line(Vector(3), Vector(3)),
      axis1(3),
      axis2(3),
      param(1),
      point(3),
      offset1(0.0),
      offset2(0.0),
      value(0.0),
      curve(searched)
{
}

// With the plane normal, the two axes form an orthogonal frame, so offsets along them measure
// distance across a line running along the normal.
void CDistanceLineCurve::setAxes(const CPlane &plane, Vector &axis1, Vector &axis2)
{
    axis1 = normalizedVector(perpendicularTo(plane.normal, 0.0));
    axis2 = crossProduct(plane.normal, axis1);
}

// The objective is half the squared distance across the line. Since d(O - c)/dt = -c'(t), its
// derivative is -(c'.axis1) offset1 - (c'.axis2) offset2. Only mode 1 fills the gradient. point,
// offsets and value keep the last evaluation, whatever the mode.
double CDistanceLineCurve::evaluate(int mode, Vector &gradient, Vector &x, double alpha, Vector &d)
{
    const double t = x[0] + alpha * d[0];
    Vector **D = curve->derivatives(1, t, 0.0);
    const Vector &c = D[0][0], &dc = D[1][0];
    for (int k = 0; k < 3; ++k)
        point[k] = line.origin[k] - c[k];
    offset1 = dotProduct(point, axis1);
    offset2 = dotProduct(point, axis2);
    value = offset1 * offset1 + offset2 * offset2;
    if (mode == 1)
        gradient[0] = -dotProduct(dc, axis1) * offset1 - dotProduct(dc, axis2) * offset2;
    return value / 2.0;
}

// ---------------------------------------------------------------------------------------------
// Projection of a loop

namespace {

// Appends the straight line between the two points to the gap record.
void recordGap(const Vector &from, const Vector &to)
{
    std::ofstream out;
    // If the debug stream cannot be opened, nothing is recorded and no line curve is built.
    if (!Platform::openDebugStream(out, "c:/tmp/gap.out", std::ios_base::out | std::ios_base::app))
        return;
    NurbsSurf *line = makeLineCurve(from, to);
    line->write(out);
    out << '\n';
    delete line;
}

}  // namespace

CLoop *projectLoop(CParametricGeometry *surface, const ZQ::List<CParametricGeometry *> &curves)
{
    CLoop *loop = new CLoop;
    const Interval *du = surface->domain(0);
    const double uSpan = std::fabs(du->hi - du->lo);
    const bool closedU = surface->isClosedU();
    int count = 0;
    for (int i = 0; i < curves.count; ++i) {
        // The edge keeps a copy: the given curve stays with its owner.
        CParametricGeometry *copy = curves[i] ? curves[i]->clone() : nullptr;
        CParCurve *c = new CParCurve(copy, surface, 2);
        NurbsSurf *uv = dynamic_cast<NurbsSurf *>(c->uvCurve());
        if (!uv) {
            std::cout << "projectLoop: no uv curve for curve " << i << ", left out" << std::endl;
            delete c;
            continue;
        }
        // This is taken before the append, so it is the last curve already in the loop, or null
        // for the first curve kept.
        CParCurve *previous = loop->numCurves() ? loop->curveAt(-1) : nullptr;
        loop->curves.append(c);
        count += uv->nuCtrlPts();
        if (!closedU || !previous)
            continue;
        const Vector e = previous->uvCurve()->endPoint(), s = uv->startPoint();
        // r is the u jump as a share of the u period. Example: span 1, previous end u 0.99, new
        // start u 0.01 gives r 0.98, so the curve is shifted by +0.98 and starts exactly at the
        // previous end's u.
        const double r = std::fabs(e[0] - s[0]) / uSpan;
        if (0.97 < r && r < 1.03) {
            // jumped across the seam: one period back onto the previous curve's side
            CTransform shift;
            // Zero angles leave the rotation at none, so the transform is a pure translation in u;
            // the samples are then rebuilt from the moved control points.
            shift.rotationFromAngles(Vector(0.0, 0.0, 0.0));
            shift.setTranslation(Vector(e[0] - s[0], 0.0, 0.0));
            uv->transformControlPoints(shift);
            c->facet(CParCurve::kSampleTolerance);
        } else if (r > 0.05) {
            const Vector from = previous->endPoint(), to = c->startPoint();
            std::cout << "projectLoop::3dDist =" << std::sqrt(squaredNorm(vectorDifference(from, to))) << std::endl;
            recordGap(from, to);
        }
    }
    std::cout << "#num CtrlPts in Loop =" << count << std::endl;
    return loop;
}

// ---------------------------------------------------------------------------------------------
// Matching two loops

bool matchLoopCurves(CLoop *a, CLoop *b, ZQ::List<double> &out, double tol)
{
    for (int i = 0; i < a->numCurves(); ++i) {
        // b's curve is taken cyclically, so the walk stops early only when b is empty.
        CParCurve *A = a->curveAt(i), *B = b->curveAt(i);
        if (!B)
            break;
        ZQ::List<double> samples;
        A->facetCurve(samples, tol, true, 2000, false, false, -1.0);
        CDistanceLineCurve P(B);
        // tB starts at the start of B's domain and carries over from sample to sample, so the
        // search follows along B as A is walked.
        double tB = B->domain(0)->lo;
        for (int k = 0; k + 1 < samples.count; ++k) {
            const double tA = samples[k];
            const Vector N = A->normalAt(tA, 0.0), Q = A->pointAt(tA, 0.0);
            P.line.origin = Q;
            P.line.makeDim3();
            P.line.setDirection(N.data);
            CDistanceLineCurve::setAxes(CPlane(Q, N), P.axis1, P.axis2);
            P.param[0] = tB;
            P.minimize(P.param, 20, 0);
            tB = P.param[0];
            const Vector E = B->pointAt(tB, 0.0);
            const Vector QE = vectorDifference(Q, E);
            const double d1 = dotProduct(QE, P.axis1), d2 = dotProduct(QE, P.axis2);
            // A pair is kept only if the found point of B lies within tol of the normal line,
            // measured across it at the final tB.
            if (std::sqrt(d1 * d1 + d2 * d2) < tol) {
                const Vector uvA = A->uvDerivatives(0, tA)[0][0];
                const Vector uvB = B->uvDerivatives(0, tB)[0][0];
                out.append(uvA[0]);
                out.append(uvA[1]);
                out.append(uvB[0]);
                out.append(uvB[1]);
            }
        }
    }
    return out.count > 1;
}

// ---------------------------------------------------------------------------------------------
// Samples of a curve as surface parameters

bool sampleCurveOnSurface(CParametricGeometry *curve, CParametricGeometry *surface, ZQ::List<double> &out,
                          double tol)
{
    ZQ::List<double> params;
    curve->facetCurve(params, tol, false, 10000, true, false, -1.0);
    // Two parameters mean the facet gave a bare chord. These are replaced by floor(5 L) equal
    // arc-length divisions, at least 5; for example, L 3.2 gives 16.
    if (params.count == 2) {
        const double length = curve->length();
        params.clear();
        equalArcLengthParameters(curve, std::max(int(std::floor(5.0 * length)), 5), params, 10000);
    }
    if (params.count == 0)
        return false;
    double u = 0.0, v = 0.0;
    // Only the first sample gets a nearest-parameter search. Each later projection starts from the
    // (u, v) found for the sample before.
    nearestSurfaceParameters(surface, u, v, curve->pointAt(params[0], 0.0), 10);
    for (int k = 0; k < params.count; ++k) {
        projectPointOnSurface(surface, curve->pointAt(params[k], 0.0), u, v);
        out.append(params[k]);
        out.append(u);
        out.append(v);
    }
    return params.count > 1;
}
