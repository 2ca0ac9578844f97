#pragma once
// Fillet arcs between two curves: the planar corner fillet of a polyline, and the blend of two
// curves by a circular arc of a given radius that touches each curve at a foot point.  The two
// foot parameters are the unknowns of a small conjugate-gradient problem (CBlendCurves) whose
// objective is the squared radial error of the two feet about the blend centre; the incremental
// interface IFastBlendVertex lets a caller set the curves, change the radius within ranges,
// refine, query the arc and cut the curves back to the feet.

#include "containers/vector.h"
#include "containers/vertex.h"
#include "numerics/conjugate_gradient.h"
#include "numerics/interval.h"

class CParametricGeometry;

// The circle of radius r in the corner P1 -> Q -> P2 touching both legs (all point arithmetic
// in float): its centre, the tangent points T1 on P1 Q and T2 on Q P2, and the angle at the
// centre between them in degrees.  A degenerate corner (a leg shorter than 1e-14, or legs
// parallel or anti-parallel to float precision) gives centre = T1 = T2 = Q, angle 0 and true.
// Otherwise true when both tangent points lie on their legs; the outputs are written anyway.
bool filletCorner(const CVertex<float, 3> &P1, const CVertex<float, 3> &Q, const CVertex<float, 3> &P2, double r,
                  CVertex<float, 3> &centre, CVertex<float, 3> &T1, CVertex<float, 3> &T2, double *angle);

// The incremental blend of two curves.  The caller deletes it through this interface; the
// curves stay the caller's.
class IFastBlendVertex {
public:
    virtual ~IFastBlendVertex() {}
    // The foot parameters on curve A and on curve B.
    virtual double parameterA() = 0;
    virtual double parameterB() = 0;
    // Restricts both curves (in place) to their part beyond the feet.
    virtual void trimCurves() = 0;
    // Index 0 sets curve A, 1 curve B (any other index changes nothing); a parameter other
    // than DBL_MAX is stored as that curve's foot.  The first time both curves are set the
    // start values come from a corner fillet of the nearest ends, the feet are bounded to the
    // curves' domains and minimised; a later curve B is minimised from the current feet.
    virtual void setCurve(CParametricGeometry *curve, int index, double parameter) = 0;
    // On a solved blend: the new radius is kept only when the blend stays solved with the feet
    // inside the given ranges (either may be null); otherwise the feet and the radius are
    // restored and the answer is false.  On an unsolved blend the radius is only stored.
    virtual bool setRadius(double radius, Interval *rangeA, Interval *rangeB) = 0;
    virtual double radius() = 0;
    // Curve A for 0, curve B for 1, null otherwise.
    virtual CParametricGeometry *curve(int index) = 0;
    // The exact arc from the foot on A to the foot on B, owned by the caller; null when the
    // blend is not solved, the feet are closer than sqrt(0.001) or their tangents parallel.
    virtual CParametricGeometry *blendArc() = 0;
    // The blend centre when solved (true); otherwise out is unchanged and the answer false.
    virtual bool centre(Vector &out) = 0;
    // 50 more iterations, kept only when the blend ends solved.
    virtual bool refine() = 0;
    // The angle between the arc's end tangents in degrees, or that of the start fillet when
    // there is no arc.
    virtual double openingAngle() = 0;
};

// The blend problem.  Solved means: both curves set, the foot tangents not parallel
// (|cos| <= 0.999999), and the root-mean-square radial error of the feet below 1 % of the
// radius.
class CBlendCurves : public CConjugateGradient, public IFastBlendVertex {
public:
    CParametricGeometry *curveA;  // not owned
    CParametricGeometry *curveB;  // not owned
    Vector footParams;            // (tA, tB), the unknowns
    Vector endParams;             // (tA0, tB0): the curve ends the start values came from
    Vector tangentA, tangentB;    // unit tangents at the feet of the last evaluation
    Vector arcFootA, arcFootB, arcCentre;  // of the last blendArc
    CLine normalLineA;            // through the foot on A, in-plane normal of A
    CLine normalLineB;
    CLine axis;                   // origin the blend centre, direction the normal of the tangent plane
    double blendRadius;
    double cornerAngle;           // degrees, of the start fillet (0 until one is made)

    explicit CBlendCurves(double radius);
    ~CBlendCurves() override;

    // The iteration hook does nothing.
    void onIteration(Vector &x, Vector &d) override;
    // eA^2 + eB^2 at x + alpha d, e the distance of each foot from the axis less the radius;
    // the largest double while a curve is missing.  Writes the tangents, the axis and (outside
    // the parallel case) the normal lines; never writes g.
    double evaluate(int mode, Vector &g, Vector &x, double alpha, Vector &d) override;

    bool isSolved();
    // The centre after refreshing it at the current feet.
    Vector centrePoint();
    // Start values from the nearest pair of curve ends and a corner fillet there; false while a
    // curve is missing.
    bool findStartParameters();

    double parameterA() override { return footParams[0]; }
    double parameterB() override { return footParams[1]; }
    void trimCurves() override;
    void setCurve(CParametricGeometry *curve, int index, double parameter) override;
    bool setRadius(double radius, Interval *rangeA, Interval *rangeB) override;
    double radius() override { return blendRadius; }
    CParametricGeometry *curve(int index) override;
    CParametricGeometry *blendArc() override;
    bool centre(Vector &out) override;
    bool refine() override;
    double openingAngle() override;

private:
    // Unit tangents of both curves at the current feet; true when they are parallel.
    bool footTangentsParallel();
    void minimizeFeet(int iterations);
};

// The fillet arc of radius r between the two curves (both not null), owned by the caller, or
// null when the blend cannot be solved (also for parallel foot tangents).
CParametricGeometry *blendArcOfCurves(CParametricGeometry *curveA, CParametricGeometry *curveB, double radius);

// A new blend object without curves and with radius 0: set the radius, then curve A, then
// curve B.  The caller deletes it.
IFastBlendVertex *createFastBlendVertex();
