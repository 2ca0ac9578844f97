#pragma once
// Points and curves at a given distance across a surface, the distance measured along
// the surface over a straight parameter line.  The length problems are solved by the
// conjugate-gradient minimiser; projections go through the calling thread's problems.

#include "numerics/conjugate_gradient.h"
#include "containers/vector.h"

class CCONS;
class CParametricGeometry;

// The parameter t of a curve at which the arc length from t0 reaches a target: one
// unknown, bounded to [t0, end of the curve's domain], gradients by forward
// differences (step 5e-6), at most 20 iterations.  Arc lengths within 1e-4 of the
// target count as exact (objective 0), others give 0.5 (L - target)^2.
class CAdjustParamToLength : public CConjugateGradient {
public:
    CParametricGeometry *curve;  // not owned
    Vector x;                    // the unknown t
    double startParameter;
    double targetLength;         // kept as its absolute value
    int evaluations;
    double lastLength;           // arc length of the last evaluation

    CAdjustParamToLength();
    ~CAdjustParamToLength() override;

    double evaluate(int mode, Vector &g, Vector &x, double alpha, Vector &d) override;
    // The parameter reached from tStart; the final objective stays in m_f.
    double solve(CParametricGeometry *curve, double t0, double target, double tStart);
};

// The parameter point at surface distance `distance` from (u0, v0) along the parameter
// direction (du, dv).  With project, the estimate (u, v) is the projection of the point
// 2 distance along the surface heading; otherwise (u, v) comes in as the estimate.  The
// parameter line runs from (u0, v0) to the estimate, three times as far when t > 0.8 on
// entry (over [0, 3], same speed).  t: the line parameter, the start in and the solution
// out; (u, v): the point found.  True when the length along the surface is within 1e-4
// of the distance; error is the remaining length error (0 within that band).
bool offsetConsPoints(CParametricGeometry *surface, double u0, double v0, double du, double dv, double distance,
                      double &u, double &v, double &t, double &error, bool project);

// The same from a 3D point heading along a 3D direction: the point is projected onto the
// surface ((u, v)), the direction turned into the best matching parameter direction, and
// offsetConsPoints run (twice when the first error is above tolerance).  With project the
// starts come from nearest-parameter searches and t starts at 0.6.  (uEnd, vEnd) receive
// the point found; true when its error is at most tolerance.
bool offsetPointAlongSurface(CParametricGeometry *surface, const Vector &point, const Vector &direction,
                             double distance, double &u, double &v, double &uEnd, double &vEnd, double &t,
                             bool project, double tolerance);

// The curve on the same surface at constant surface distance beside the curve ("using N
// points." and "prob.nf=" on the console, both stopwatches report): stations about 1.0
// apart in arc length, each walked sideways (along the side vector, or across the
// iso-line of the uv tangent with alongIsoLines) until the length walked is |distance|;
// a negative distance takes the other side.  End parameters within 1e-5 of the domain
// edges are snapped onto them.  The uv curve through the offset points comes from the
// seam-aware fit of the seams code, which is not part of the system yet: until it is,
// the answer is null after "no uvCurve could be generated.".  Null for a curve whose
// surface is not a NurbsSurf, and without stations.
CCONS *offsetCons(CCONS *curve, double distance, bool alongIsoLines);
