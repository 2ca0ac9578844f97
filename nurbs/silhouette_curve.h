#pragma once
// The silhouette direction of a curve on a surface: the unit direction o most nearly
// perpendicular to all surface normals along the curve (the direction from which the
// curve looks most like a silhouette line), and the surface that leaves the curve in
// that direction.

#include "containers/list.h"
#include "containers/vector.h"
#include "numerics/conjugate_gradient.h"
#include "numerics/plane_fit.h"

class CParametricGeometry;
class NurbsSurf;

// Minimises f(a, b) = 1/2 sum_i (N_i . n(a, b))^2 over the stereographic coordinates
// (a, b) of the unit direction n (StereoDirection); the gradient is left to the base's
// finite differences.  After a minimisation `n` holds the direction of the last
// evaluation.
class CGetSilhouette : public CConjugateGradient {
public:
    ZQ::List<Vector> *normals;  // the surface normals N_i; not owned
    StereoDirection direction;
    Vector n, dNda, dNdb;       // the direction and its derivatives at the last evaluation

    explicit CGetSilhouette(ZQ::List<Vector> *normals);
    ~CGetSilhouette() override;

    void onIteration(Vector &x, Vector &d) override;
    // The value at x + alpha d; writes no gradient (g is left alone in every mode).
    double evaluate(int mode, Vector &g, Vector &x, double alpha, Vector &d) override;
};

// A new degree-2 curve on [0, 1] (clamped uniform knots, weights 1) with the control
// points p0, p1, p2 (three components each).  The caller owns it.
NurbsSurf *quadraticBezierCurve(const Vector &p0, const Vector &p1, const Vector &p2);

// The surface through a fan of quadratic curves that leave the curve along its
// silhouette direction o.  The curve is sampled about H apart in arc length (H the
// 0.25-quantile of its facet legs at 0.005, at least 0.1, at most 0.75 of its length,
// at most 10000 samples); the normals N_i and the summed side vectors g there set up
// CGetSilhouette, which starts at the stereographic coordinates of g, i.e. at n = g
// ((0, 0) when g is within 1e-9 of the pole), and runs at most 100 iterations without a
// log.  o is turned to the side of g.  Every sample point m gets the quadratic m,
// m + 0.15 h o, m + h o (h half the curve's length), whose middle point is moved into the
// tangent plane at m when o leaves that plane by more than 10 degrees
// (|o . N_i| > sin 10 degrees), so that the fan leaves the surface tangentially there.
// The fan is thinned by filterCurves (cubic, open, 0.005) and lofted by
// skinCurvesByMidCurve (cubic, open, at the middle of the curves, oriented).  The curve
// must carry a surface normal and a side vector (a curve on a surface).  Null when the
// loft gives nothing; the caller owns the result.
NurbsSurf *silhouetteCurve(CParametricGeometry *curve);
