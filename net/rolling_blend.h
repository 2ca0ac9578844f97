#pragma once
// Rolling-ball blends between two surfaces: the surface that a ball of radius |r| sweeps
// while it rolls along both, touching each, skinned through the circular arcs from its
// contact point on A to its contact point on B.  A positive r puts the ball on the side of
// both surfaces' normals (Su x Sv), a negative r on the other side.
//
// The intersection tracer keeps its state process-wide: one blend at a time, on one thread.

#include "containers/array.h"
#include "containers/vector.h"
#include "numerics/conjugate_gradient.h"

class NurbsSurf;

// The feet (uA, vA, uB, vB) of a ball of radius |r| on A and on B: 0.5 |D|^2 with D the
// difference of the two offset points, zero when one ball touches both at its feet.
// Analytic gradient.
class CMatchBlendRadius : public CConjugateGradient {
public:
    NurbsSurf *A;
    NurbsSurf *B;
    Vector **cacheA = nullptr;  // derivative tables up to order 2, made by the first evaluation
    Vector **cacheB = nullptr;
    Vector nA, nB;              // unit normals at the current feet
    Vector D;                   // (PA + r nA) - (PB + r nB)
    double r;
    double lenA = 0.0;          // |A_u x A_v|, floored at 2.2e-16
    double lenB = 0.0;
    int evaluations = 0;
    int gradients = 0;

    CMatchBlendRadius(NurbsSurf *a, NurbsSurf *b, double radius);
    ~CMatchBlendRadius() override;
    void onIteration(Vector &, Vector &) override {}
    double evaluate(int mode, Vector &gradient, Vector &x, double alpha, Vector &d) override;
    // The midpoint of the two offset points of the feet x.
    Vector ballCentre(const Vector &x);
};

// Offsets A and B by r, traces the offsets' intersection, thins the path with the
// tolerance and refines every kept ball position on A and B (positions whose refinement
// stays at 1e-8 or more are dropped), then skins the arcs (degree 3 across them).  With
// uvCurves the trimming curves on A and on B are appended (null entries included).  Null
// when no skin results.
NurbsSurf *rollingBlendSurface(NurbsSurf *A, NurbsSurf *B, double r, bool rational, double tolerance,
                               ZQ::Array<NurbsSurf *> *uvCurves);

// The tracer follows the intersection of A and B offset by r itself (the plain one for
// r = 0); the traced feet and centres make the arcs without refinement, the skin falls back
// to degrees 2 and 1.  The domains of A and B are reset to their knot ranges first.  start:
// (uA, vA, uB, vB) for the tracer, or null.
NurbsSurf *rollingBlendSurfaceByOffsetTrace(NurbsSurf *A, NurbsSurf *B, double r, const Vector *start, bool rational,
                                            ZQ::Array<NurbsSurf *> *uvCurves);
