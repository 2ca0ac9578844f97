#pragma once
// The parameter curve of a 3D curve lying on (or near) a NURBS surface: the curve is
// sampled, the samples projected onto the surface, and a curve fitted through their
// (u, v) parameters in the surface's parameter plane (z = 0).

class CParametricGeometry;
class NurbsSurf;

// ConsToPCurve (approximating) for a NurbsSurf; any other surface prints "Euclidian to
// PCurve must fail on Non-Nurbs-Surfaces, sorry" and gives null.
NurbsSurf *euclidianToPCurve(CParametricGeometry *curve, CParametricGeometry *surface, int degree, double tolerance);

// Samples the curve by chord tolerance 0.001 (chords at most 1/20 of its length; a curve
// faceted into its two ends only is resampled at max(5, 5 length) equal arc lengths),
// projects the samples one after the other onto the surface, and fits the new curve
// through their parameters: interpolated (interpolate) or as the approximation of the
// polyline through them within tolerance.  A closed result starts at the parameter
// point of the curve's start.  The seam-aware fit that the seams code will offer is
// not part of the system yet; the fits here serve meanwhile.  Null for null
// arguments or when no fit results.
NurbsSurf *ConsToPCurve(CParametricGeometry *curve, NurbsSurf *surface, bool interpolate, int degree, double tolerance);
