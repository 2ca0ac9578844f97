#pragma once
// Carrying a face's boundary from one surface to another and comparing the result with the loop
// it came from: a list of model-space curves projected onto a surface as a new loop, two loops
// matched sample by sample into pairs of parameter points that describe the same place, and the
// parameters of a curve's samples on a surface.  The linked loop-curve lists are CFace's
// (loopCurves, allLoopCurves).

#include "containers/list.h"
#include "containers/vector.h"
#include "numerics/conjugate_gradient.h"
#include "numerics/interval.h"

class CLoop;
class CParametricGeometry;

// The distance of a curve point c(t) from a line, measured across the line by the components
// of O - c(t) along two unit axes perpendicular to the line's direction.  One variable: t.
class CDistanceLineCurve : public CConjugateGradient {
public:
    CLine line;                  // origin O and unit direction
    Vector axis1;                // unit, perpendicular to the direction
    Vector axis2;                // unit, perpendicular to the direction and to axis1
    Vector param;                // (t), the point handed to the minimiser
    Vector point;                // O - c(t) of the last evaluation
    double offset1, offset2;     // (O - c(t)).axis1 and .axis2 of the last evaluation
    double value;                // offset1^2 + offset2^2 of the last evaluation
    CParametricGeometry *curve;  // borrowed

    explicit CDistanceLineCurve(CParametricGeometry *searched);
    ~CDistanceLineCurve() override {}

    // axis1 = the unit vector of perpendicularTo (plane normal, 0), axis2 = normal x axis1.
    static void setAxes(const CPlane &plane, Vector &axis1, Vector &axis2);
    // value / 2 at t = x[0] + alpha d[0]; with mode 1 the derivative in t into gradient[0].
    double evaluate(int mode, Vector &gradient, Vector &x, double alpha, Vector &d) override;
};

// A new loop (no face) with one parameter curve per given curve, in order, on `surface`: the uv
// curve is the projection of the curve (degree 2, 1e-8), the edge holds a copy of the curve (the
// given curves stay with their owners).  On a surface closed in u a uv curve that jumped across
// the seam (a u step of 0.97 to 1.03 of the u span) is moved by one period; another step above
// 0.05 of the span is reported ("projectLoop::3dDist =") and the gap line recorded in
// "c:/tmp/gap.out".  "#num CtrlPts in Loop =" gives the control points of the uv curves.
CLoop *projectLoop(CParametricGeometry *surface, const ZQ::List<CParametricGeometry *> &curves);

// Curve i of a against curve i of b (cyclic): for every facet sample of a's curve (tol) but the
// last, the point of b's curve nearest to the surface-normal line through the sample; where it
// lies within tol of the line, (u_a, v_a, u_b, v_b) is appended to out.  True when out holds
// more than one value.
bool matchLoopCurves(CLoop *a, CLoop *b, ZQ::List<double> &out, double tol);

// (t, u, v) per facet sample of the curve (tol; a bare chord is replaced by max(5 L, 5) equal
// arc-length divisions), (u, v) its projection onto the surface.  True for more than one sample.
bool sampleCurveOnSurface(CParametricGeometry *curve, CParametricGeometry *surface, ZQ::List<double> &out,
                          double tol);
