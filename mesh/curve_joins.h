#pragma once
// Joining several curves that describe one line (pieces of a feature line, overlapping or
// unordered segments) into one cubic within a tolerance: the curves are sampled into one
// point set, the samples are strung into a chain by the rolling-disc tracer, a polyline
// through the chain is approximated by a cubic, and samples the chain left out are taken in
// by a constrained Newton refit.  The curves are not changed; the result belongs to the
// caller.  The fits use the process-wide sparse solver: one at a time.

#include "containers/array.h"
#include "containers/list.h"

class CParametricGeometry;
class NurbsSurf;

// NURBS curves sampled at their control points (degree below 2) or at max(100, 2 length) + 1
// evenly spaced parameters; a single curve is converted within tol (length-checked).  Null
// when the chain holds fewer than 4 samples or the approximation fails.
NurbsSurf *joinCurvesByApproximation(ZQ::Array<NurbsSurf *> &curves, double tol);

// Any curves sampled `spacing` apart in arc length (at most 10000 samples a curve); with
// keepOrder the samples stay in curve order and the tracer is not asked.  One closed curve
// gives a closed approximation.  Null when no polyline can be laid or the approximation fails.
NurbsSurf *joinCurvesByArcLengthSamples(ZQ::List<CParametricGeometry *> &curves, double tol, double spacing,
                                        bool keepOrder);
