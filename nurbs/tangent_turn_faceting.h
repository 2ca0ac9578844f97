#pragma once
// Faceting of a curve by tangent turn: parameters at which the unit tangent has turned by a
// given angle from the parameter before, instead of a chord tolerance.  The whole domain is
// one span; each next parameter comes from a one-variable minimisation (CFindNextTangent).

#include "containers/list.h"
#include "numerics/conjugate_gradient.h"
#include "containers/vector.h"

class CParametricGeometry;

// The candidate parameter u after t at which cos(tangent(u), tangent(t)) equals the cosine
// of the wanted turn: f = r^2 / 2 with r the cosine residual, its gradient exact.
class CFindNextTangent : public CConjugateGradient {
public:
    double result;              // the minimiser's final parameter
    double best;                // the smallest objective met since the caller reset it
    CParametricGeometry *curve; // not owned
    double cosAngle;
    double tangentLength;       // |c'(u)| at the last evaluation
    double residual;            // r at the last evaluation
    Vector referenceTangent;    // the unit tangent at the current parameter
    Vector work1, work2;

    CFindNextTangent(CParametricGeometry *curve, double cosAngle);
    ~CFindNextTangent() override {}
    double evaluate(int mode, Vector &g, Vector &x, double alpha, Vector &d) override;
};

// Clears params and fills it with increasing parameters from the domain start to its end,
// the tangent turning by angleDeg degrees between neighbours, steps no shorter than
// (end - start) / maxPoints.  0 (params untouched) for a surface; a curve shorter than
// 1e-12 appends its two domain ends without clearing the list.  Answers the count.
int facetCurveByTangentTurn(CParametricGeometry *curve, ZQ::List<double> &params, double angleDeg, int maxPoints);
