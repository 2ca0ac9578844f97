#pragma once
// Tangent continuity across an interior C0 knot line of one surface: the control row on
// the line and its two neighbours move until the unit normals on both sides agree.

#include "containers/vector.h"
#include "numerics/conjugate_gradient.h"

class NurbsSurf;
class knots;

// The problem whose constructor runs the whole optimisation (finite-difference gradient,
// Goldstein search, at most p * 3 * (q + 1) iterations) and writes the result back.
// Direction 0: the line is u = t; 1: v = t.
class makeInternalG1 : public CConjugateGradient {
public:
    NurbsSurf *surface;
    knots *along;
    knots *cross;
    Vector samples;     // along parameters: Greville abscissae with midpoints
    Vector table[4];    // point and cross derivative from one side, then from the other
    double t;
    int span;
    int direction;
    int m;              // control points along the line

    makeInternalG1(NurbsSurf *s, double knot, knots *alongKnots, knots *crossKnots, int dir);
    void onIteration(Vector &, Vector &) override {}
    // 0.5 sum |nL - nR|^2 over the samples; a gradient request prints
    // "i do not expect d to be > 0." and answers the value alone.
    double evaluate(int mode, Vector &gradient, Vector &x, double alpha, Vector &d) override;
    // The cartesian control point at along index k of cross row r.
    Vector controlPoint(int k, int r) const;

private:
    void controlIndex(int k, int r, int &i, int &j) const;
    int row(int block) const;
};

// False, with the surface unchanged, unless t is a knot of the cross knot vector with
// multiplicity equal to its degree; otherwise makes the surface G1 across the line.
bool makeInternalG1AtKnot(NurbsSurf *surface, double t, int direction);
