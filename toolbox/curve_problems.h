#pragma once
// Small curve-shaping minimisation problems: matching the end curvatures of a quintic
// Bezier curve, the largest curvature of a curve, the cubic whose largest curvature is
// smallest, and the parameter whose normal plane passes through a point.  Each problem
// lives for one call of its driver; curves returned are new and the caller's.

#include "containers/list.h"
#include "containers/pair.h"
#include "containers/vector.h"
#include "numerics/conjugate_gradient.h"
#include "numerics/interval.h"

class CParametricGeometry;
class NurbsSurf;

// Moves control point 2 (for a target at the start of the domain) and count - 3 (at its
// end) so that the curvature at each target parameter takes its value; the optional
// normals keep the moved points in the planes through the end points.  The constructor
// runs the match and leaves the result in the curve.
class CCurveMatchG2 : public CConjugateGradient {
public:
    ZQ::List<int> controlIndices;
    const ZQ::List<c_pair<double, double>> *targets;  // (parameter, curvature), the caller's
    NurbsSurf *curve;                                 // the caller's
    Vector trialPoint;
    const Vector *startNormal;
    const Vector *endNormal;
    CPlane startPlane;
    CPlane endPlane;
    double pointWeight;
    double penalty;

    CCurveMatchG2(NurbsSurf *curve, const ZQ::List<c_pair<double, double>> *targets, const Vector *N0,
                  const Vector *N1);
    void onIteration(Vector &, Vector &) override {}
    double evaluate(int mode, Vector &g, Vector &x, double alpha, Vector &d) override;

private:
    // Control point j moved to p, projected into its plane where it has one.
    void placeUnknown(int j, Vector p);
    void writeBack(const Vector &x);
};

// Minus the curvature at the parameter; remembers the largest curvature met.
class CFindMaxCurveCurvature : public CConjugateGradient {
public:
    Vector unknowns;
    Vector trial;
    CParametricGeometry *curve;
    double lastCurvature;
    double maxCurvature;

    explicit CFindMaxCurveCurvature(CParametricGeometry *curve);
    void onIteration(Vector &, Vector &) override {}
    double evaluate(int mode, Vector &g, Vector &x, double alpha, Vector &d) override;
};

// The two tangent factors of a cubic Bezier curve between fixed ends and end directions;
// the objective is the fifth power of the cubic's largest curvature.
class CMinimalCurvature : public CConjugateGradient {
public:
    Vector pointA, pointB;
    Vector directionA, directionB;  // unit end tangents times the chord length
    Vector unknowns;
    NurbsSurf *curve;               // not owned

    CMinimalCurvature();
    void onIteration(Vector &, Vector &) override {}
    double evaluate(int mode, Vector &g, Vector &x, double alpha, Vector &d) override;
    // Inner control points from the unknowns; answers the curve.
    NurbsSurf *applyUnknowns();
};

// Finds the parameter whose normal plane passes through the target; the constructor runs
// the search, writes the parameter into *parameter and prints "d=<r> at param =<t>".
class CInversePlaneCut : public CConjugateGradient {
public:
    CParametricGeometry *curve;
    Vector target;
    double *parameter;
    Vector unitTangent;
    Vector curvePoint;

    CInversePlaneCut(CParametricGeometry *curve, Vector target, double *parameter);
    double evaluate(int mode, Vector &g, Vector &x, double alpha, Vector &d) override;

private:
    double residualAt(double t);
};

// The quintic Bezier curve from P0 (tangent T0) to P1 (tangent T1) whose end curvatures are
// k0 and k1, its third and third-from-last control points in the planes with normals N0
// and N1 when given.
NurbsSurf *curveMatchG2(const Vector *P0, const Vector *T0, double k0, const Vector *P1, const Vector *T1,
                        double k1, const Vector *N0, const Vector *N1);
// The largest curvature at 21 even parameters.
double sampledMaxCurvature(CParametricGeometry *curve);
// The largest curvature met by three one-parameter searches.
double maxCurveCurvature(CParametricGeometry *curve);
// The cubic Bezier curve between the ends along the end tangents whose largest curvature
// is smallest.
NurbsSurf *minimalCurvatureCubic(const Vector *P0, const Vector *T0, const Vector *P1, const Vector *T1);
// The parameter t whose normal plane passes within 0.001 of Q; true when it lies in the
// domain.  t receives the parameter found in any case.
bool inversePlaneCut(CParametricGeometry *curve, Vector Q, double &t);
