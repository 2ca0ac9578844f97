#pragma once
// Developable rulings between two curves and developable ruled surfaces.
//
// A ruling from A(s) to B(t) is developable when A'(s), B'(t) and B(t) - A(s) lie in one
// plane.  findDevelopableRuling moves a start pair (s, t) to such a ruling by minimising
// the square of the normalised triple product; developableRuledSurface moves the control
// points of two curves so that the unit normals at both ends of the rulings agree.
// Both run minimizeCG on the work record CRulingProblem reached through the process-wide
// activeRulingProblem: one search at a time in a process, never nested.

#include "containers/array.h"
#include "containers/vector.h"

class NurbsSurf;

class CRulingProblem {
public:
    NurbsSurf *curveA;  // not owned
    NurbsSurf *curveB;  // not owned; null: both ends on curve A
    Vector **tableA;    // derivative caches of the two curves, (tableOrder + 1) rows each
    Vector **tableB;
    int tableOrder;     // -1 while there are none
    double startS, startT;
    double T;           // normalised triple product of the last evaluation
    Vector residuals;   // one per sample of the ruled-surface objective
    Vector d;           // the ruling B - A of the last evaluation
    double lengthNA, lengthNB;  // |nA|, |nB| of the ruled-surface objective
    double lengthD, lengthA, lengthB;  // |d|, |A'|, |B'|
    Vector samples;     // curve parameters of the ruled-surface objective

    CRulingProblem(NurbsSurf *curveA, NurbsSurf *curveB, double s, double t);
    ~CRulingProblem();
    CRulingProblem(const CRulingProblem &) = delete;
    CRulingProblem &operator=(const CRulingProblem &) = delete;

    // (1/2) T^2 at (s, t) (0 when |T| < 1e-8), the gradient into gradient (2 values) when
    // requested.  A ruling or tangent of length 0 answers 1 with a zero gradient.
    double tripleProductObjective(bool withGradient, const Vector &st, Vector &gradient);
    // Sets the control points of A and B from x (6 per control point: A's x, y, z, then
    // B's; weights 1) and answers (1/2) sum |nA/|nA| - nB/|nB||^2 over the samples,
    // nA = A' x d, nB = B' x d; a sample where nA or nB vanishes counts 0.  The gradient
    // (6n values) when requested; entries of wrapped (cyclic) indices fold onto their
    // control points.
    double normalDeviationObjective(bool withGradient, const Vector &x, Vector &gradient);
    // Forward differences of normalDeviationObjective, step 1e-6 (x restored).
    void finiteDifferenceGradient(double f0, Vector &x, Vector &out);
    // The derivative tables of A at s and of B (or A) at t up to the order.
    void evaluateCurves(int order, double s, double t);
    void releaseTables();
    // out = e_c x v.
    static void crossWithAxis(int c, const Vector &v, Vector &out);
    // out = h / |n| - ((n . h) / |n|^3) n: the change of n / |n| when n changes by h.
    static void unitVectorDerivative(const Vector &n, const Vector &h, double length, Vector &out);
};

// The record of the running search, null between searches.
extern CRulingProblem *activeRulingProblem;

// The sum of the components.
double componentSum(const Vector &v);

// Moves (s, t) (written back in every case) to a developable ruling between A and B (B
// null: both on A) with at most 45 iterations; true when the objective there is below
// 1e-16.
bool findDevelopableRuling(NurbsSurf *curveA, NurbsSurf *curveB, double &s, double &t);

// The ruled surface between A and B (same knot vector) made as developable as
// maxIterations steps reach by moving the control points of both curves (which keep
// the result; weights become 1).  New surface owned by the caller: u linear on [0, 1]
// (row 0 A, row 1 B), v A's knot vector.
NurbsSurf *developableRuledSurface(NurbsSurf *curveA, NurbsSurf *curveB, int maxIterations);

// For a surface of degree 1 in one direction: the angle in degrees between the unit
// normals at both ends of each ruling, at the breakpoints of the other direction refined
// by 10 values between neighbours.  True when the smallest angle is below tolerance;
// false with both arrays empty when neither degree is 1.
bool ruledSurfaceNormalTwist(NurbsSurf *surface, ZQ::Array<double> &parameters, ZQ::Array<double> &angles,
                             double tolerance);
