#pragma once
// Curvature pictures of curves and surfaces: moving frames along curves and along
// (u, v) polylines on surfaces, curvature combs, and principal curvature crosses.
//
// Drawing is immediate-mode OpenGL into the caller's current context and state (one
// GL_LINES pair per tooth or segment); drawCurvatureCrosses alone changes state: it
// leaves depth testing and lighting off.  Every comb skips a tooth whose curvature or
// direction is not a finite number, so nothing non-finite reaches OpenGL.

#include "containers/list.h"
#include "containers/vector.h"
#include "containers/vertex.h"

class CParametricGeometry;
class CCONS;
class CStatistics;

// One tooth of a curvature comb.  Default: empty Vectors, numbers 0.
class porcupineData {
public:
    double parameter;  // curve parameter (not filled by every producer)
    double curvature;
    Vector point;      // tooth base, three components
    Vector direction;  // unit tooth direction, three components

    porcupineData() : parameter(0.0), curvature(0.0) {}
};

typedef ZQ::List<CVertex<float, 2>> CUvPolyline;

// --- frames ----------------------------------------------------------------------------

// The Frenet frame of the curve at t: T = unit c', B = unit (c' x c''), N = B x T (all
// three made three-dimensional).  False only for a null curve.  A straight piece gives
// B = N = 0.
bool curveFrameAt(CParametricGeometry *curve, double t, Vector &T, Vector &B, Vector &N);

// The unit tangent of the surface polyline at point i from the chords to its
// neighbours (each normalised when its squared length exceeds 1e-12), kept in the
// tangent plane; backLength and forwardLength receive the chord lengths (a shorter
// chord's squared length).  False (nothing written) for i outside 0 .. n - 1 or a null
// surface.
bool polylineTangentOnSurface(const CUvPolyline &polyline, CParametricGeometry *surface, int i, Vector &T,
                              double &backLength, double &forwardLength);

// T as above, B = unit (T x dT/ds) from the neighbouring tangents, N = B x T.
bool polylineFrameOnSurface(const CUvPolyline &polyline, CParametricGeometry *surface, int i, Vector &T, Vector &B,
                            Vector &N);

// --- combs -----------------------------------------------------------------------------

// The normal curvature of the curve on a surface at t: point S(u, v), the surface
// normal turned to the side where the curve bends, and |kappa_n|.  Answers the
// surface's derivative table.
Vector **consNormalCurvature(CCONS *cons, double t, Vector &point, Vector &normal, double &curvature);

// The least-squares plane of 21 samples over the curve's domain; false for a null curve.
bool fitPlaneToCurve(CParametricGeometry *curve, Vector &centroid, Vector &normal);

// True when every one of the 21 samples lies strictly within 0.02 of the plane (origin,
// normal); true for a null curve.
bool isCurvePlanar(CParametricGeometry *curve, const Vector &origin, const Vector &normal);

// Draws the curvature comb of a curve (a curve on a surface, a NURBS curve or any other
// curve): teeth of length scale ln(10 kappa / kappa_max + 1) pointing away from the
// centre of curvature, in the curve's plane when it is planar.  Answers the number of
// sample parameters.
int drawCurveComb(CParametricGeometry *curve, double chordTolerance, double scale);

// Draws the normal-curvature comb of a (u, v) polyline on a surface: teeth along the
// surface normal of length scale min(|kappa / mean|, 4).  Answers the number of
// curvature values.
int drawPolylineComb(const CUvPolyline &polyline, CParametricGeometry *surface, double scale);

// Collects the comb of a (u, v) polyline on a surface: |kappa_n| into statistics (reset
// first) and one tooth per usable point along the polyline frame's N, made
// perpendicular to reference when one is given.
void buildPolylineComb(const CUvPolyline &polyline, CParametricGeometry *surface, ZQ::List<porcupineData> &teeth,
                       CStatistics &statistics, const Vector *reference);

// Draws the teeth with lengths scale (kappa - minimum) / (maximum - minimum) (0 when the
// bounds are closer than 2.2e-15) against their directions.  Answers 0.
int drawCombNormalized(const ZQ::List<porcupineData> &teeth, double scale, double minimum, double maximum);

// --- principal curvature crosses -------------------------------------------------------

// Principal curvatures k1, k2 (a principal curvature is the negated normal curvature of
// its direction), their unit (du, dv) and model directions, and at hyperbolic points
// the asymptotic directions (which then replace the uv directions).  point holds the
// surface point on return.  False for a null or non-surface geometry (outputs
// untouched), a degenerate first form, no real principal direction, or a non-finite
// curvature.
bool principalCurvatureFrame(CParametricGeometry *surface, double u, double v, double &k1, double &k2, Vector &point,
                             Vector &uvDirection1, Vector &uvDirection2, Vector &direction1, Vector &direction2,
                             Vector &asymptotic1, Vector &asymptotic2);

// At each parameter of the curve on a surface: a grey segment along the direction of
// smaller curvature (none at nearly umbilic points), or at hyperbolic points red
// (positive) and blue (negative) principal segments and two grey asymptotic ones.
// Leaves GL_DEPTH_TEST and GL_LIGHTING disabled; restores the current colour.
void drawCurvatureCrosses(CCONS *cons, const ZQ::List<double> &parameters, double halfLength);
