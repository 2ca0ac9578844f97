#pragma once
// Equal weights by Moebius reparametrisation.
//
// A rational B-spline keeps its shape when its u knots are mapped by a linear
// fractional function mu(t) = (y0 t + y1) / (y2 t + y3) and the weight of every
// control point of u index i is multiplied by prod_{k=1..p} (y2 mu(t_{i+k}) - y0).
// CMakeEqualW searches the four coefficients y so that two chosen control points
// come out with equal weights (NurbsSurf::makeEqualWeights runs it).

#include "numerics/conjugate_gradient.h"
#include "containers/vector.h"

class knots;
class NurbsSurf;

// The weight of control point `index` after the map c: w prod_{k=1..p}
// (c2 mu(t_{index+k}) - c0), t the knot values of kv and p its degree.
double mobiusWeight(double w, const Vector &c, int index, knots *kv);

// Four unknowns y, Goldstein search; its user switches on finite-difference
// gradients, since the objective computes values only.
class CMakeEqualW : public CConjugateGradient {
public:
    double t0, t1;     // the u range of the curve or surface
    double wa, wb;     // the current weights of control points a and b
    int a, b;          // their u indices
    NurbsSurf *surface;  // not owned; its u knot vector supplies the knots

    CMakeEqualW();
    ~CMakeEqualW() override;

    // E / 2 at y = x + alpha d, with E the sum of
    //   10000 (weight a - weight b)^2 after the map,
    //   100 det^2 when det = y0 y3 - y2 y1 < 0.5,
    //   1000 (D - L/1000)^2 when the new range length D = mu(t1) - mu(t0) is at most
    //   L/1000 (L = t1 - t0), else (D - 1000 L)^2 when D > 1000 L.
    // A request for the gradient (mode > 0) only prints "i do not expect d to be > 0.";
    // g is left alone.
    double evaluate(int mode, Vector &g, Vector &x, double alpha, Vector &d) override;
};
