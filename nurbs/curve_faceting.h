#pragma once
// Faceting of curves by a chord tolerance.  CParametricGeometry::facetCurve
// (declared with the class) is the one faceting service of the system; its exact
// stage minimises CExactFacetPoint.  facetCons samples a curve on a NURBS surface,
// given as a uv curve and the surface, into data points by the same step rule.
//
// The services hand out curve parameters, never points: callers evaluate the
// curve themselves.

#include "numerics/conjugate_gradient.h"
#include "containers/messpunkt.h"
#include "containers/vector.h"

class CParametricGeometry;
class NurbsSurf;

// The longest chord from c(t0) whose largest deviation from the curve just meets
// the tolerance: variables x0, the chord's end parameter, and x1, the parameter
// where the deviation is probed.  The value is 0 (and `hit` set) when the probe's
// deviation lies within 5 % of dTol and the nine points between c(t0) and c(x0)
// exceed dTol by little enough; otherwise a penalty on the points beyond dTol plus
// the squared miss of the probe.  Gradients come from finite differences.
class CExactFacetPoint : public CConjugateGradient {
public:
    CParametricGeometry *curve;  // not owned
    double t0;                   // start of the chord
    double deviation;            // distance of the probe point from the chord line, last evaluation
    double chordLength;          // chord length, last evaluation
    double dTol;
    Vector x;                    // (chord end, probe parameter)
    Vector chordDirection, startPoint, deviationVector;  // work; startPoint = c(t0)
    bool hit;                    // the last evaluation with a usable chord met the acceptance test

    // Two bounded variables, forward differences with step 5e-8, zero bounds
    // installed (callers overwrite their values).
    explicit CExactFacetPoint(CParametricGeometry *curve);
    ~CExactFacetPoint() override;

    double evaluate(int mode, Vector &g, Vector &x, double alpha, Vector &d) override;

private:
    // Distance of c(u) from the line through startPoint along chordDirection.
    double deviationAt(double u);
};

// v := v - ((v . w) / (w . w)) w: the part of v perpendicular to w.  Answers v.
// w must not be the zero Vector.
Vector &removeComponentAlong(Vector &v, const Vector &w);

// Appends one data point per step along the surface curve surface(uvCurve(t)):
// the surface point, the parameters (u, v) and, in AbsErr, the uv curve's t.
// Steps come from the curvature of the surface curve (chain rule) within dTol,
// no smaller than 5e-7; verify checks the midpoint of every step.  A uv curve
// shorter than 5e-9 gives its two end records.  Answers the number of records.
int facetCons(NurbsSurf *surface, NurbsSurf *uvCurve, CMessPunktArray &points, double dTol, bool verify);
