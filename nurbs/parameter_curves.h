#pragma once
// Curves given in the parameter plane of a surface (uv curves, points (u, v, 0))
// turned into NURBS curves in model space that run along the surface, and the
// test whether a uv curve is an iso-parameter line.

class CParametricGeometry;
class NurbsSurf;

// Whether the uv curve keeps u or v constant (within 1e-8, over 11 samples; u is
// tested first).  kind 3: u constant (4 when it is the surface's end of u); kind
// 1: v constant (2 at the end of v).  value: the constant coordinate; start, end:
// the running coordinate at the curve's start and end point.  False, kind 0,
// otherwise.
bool isIsoParCurve(CParametricGeometry *uvCurve, CParametricGeometry *surface, double &start, double &end, int &kind,
                   double &value);

// The model-space curve of a uv curve on a surface by sampling 50 .. 200 points
// along the uv curve and fitting (interpolation, or a polyline approximated within
// tolerance).  Null for a null argument.
NurbsSurf *parCurveToCons(NurbsSurf *uvCurve, NurbsSurf *surface, bool interpolate, int degree, double tolerance);

// The model-space curve of a uv curve on a surface; the arguments in either order
// (the one with a v direction is the surface).  A uv polyline goes through
// parCurveToCons; an iso-parameter line gives the exact piece of the surface's
// iso-curve, running with its parameter; any other uv curve is sampled by chord
// tolerance and interpolated.  Null for a null argument.
NurbsSurf *parCurveToNurbs(NurbsSurf *a, NurbsSurf *b, bool interpolate, int degree, double tolerance);
