#pragma once
// Highlight lines and isophotes traced on a NURBS surface.
//
// A highlight line is the set of surface points whose normal line meets a straight
// light line; an isophote is the set where the unit normal n makes a given cosine c
// with a light direction L.  Each is the zero set of a function f(u, v) with an exact
// gradient, traced over the whole parameter domain by traceIsoLine.
//
// The functions take their context from the process-wide records below, installed by
// the trace routines for the length of one trace and cleared on every path: one trace
// at a time, on one thread, as the tracer itself.

#include "containers/messpunkt.h"
#include "containers/vector.h"
#include "numerics/interval.h"

class NurbsSurf;

// The context of a highlight-line trace.
class traceHighlightData {
public:
    Vector **derivatives;  // order-2 table reused from call to call, or null
    NurbsSurf *surface;    // not owned
    const CLine *line;     // not owned: origin O, unit direction d
    Vector normal, normalCrossD, normalU, normalV, work1, work2;
    double normalLength;   // |N|
    double h;              // |N x d|^2, floored at 1e-16
    double m;              // ((S - O).(N x d)) / h
    double tolerance;      // 1e-12

    traceHighlightData(NurbsSurf *surface, const CLine *line);
    ~traceHighlightData();
    traceHighlightData(const traceHighlightData &) = delete;
    traceHighlightData &operator=(const traceHighlightData &) = delete;
};

// The context of an isophote trace.
class traceIsophoteData {
public:
    Vector **derivatives;  // order-2 table reused from call to call, or null
    NurbsSurf *surface;    // not owned
    Vector light;          // unit light direction L (zero for a zero direction)
    double level;          // c
    Vector normal, suuSv, suSuv, suSvv, suvSv, scratch;
    double normalLength;
    double tolerance;      // 1e-16

    traceIsophoteData(NurbsSurf *surface, const Vector &lightDirection, double level);
    ~traceIsophoteData();
    traceIsophoteData(const traceIsophoteData &) = delete;
    traceIsophoteData &operator=(const traceIsophoteData &) = delete;
};

// The records of the running traces; null outside a trace.
extern traceHighlightData *currentHighlightData;
extern traceIsophoteData *currentIsophoteData;

// f = m |N| with N = Su x Sv, w = N x d, h = max(w.w, 1e-16) and m = ((S - O).w) / h:
// the distance between the normal line at S and the light line over the sine of
// their angle.  Mode 1 also writes (df/du, df/dv) into gradient.
double highlightLineFunction(int mode, const Vector &uv, Vector &gradient);

// f = (N.L) / |N| - c; where N vanishes the value is -c and the gradient zero.
double isophoteFunction(int mode, const Vector &uv, Vector &gradient);

// The highlight line of the light line on the surface as a new polyline (cyclic when
// the trace closed), through (u, v, 0) when inParameterPlane, else through the surface
// points; null for a trace of at most 3 points.
NurbsSurf *traceHighlightLine(NurbsSurf *surface, const CLine &lightLine, bool inParameterPlane);

// The isophote n.L = level as a new curve: a polyline through the surface points, or
// with asParameterCurve a degree-2 curve in the parameter plane through the traced
// parameters.  start (u, v) or null seeds the tracer.  Null for a trace of fewer than
// 4 points.
NurbsSurf *traceIsophote(NurbsSurf *surface, const Vector &lightDirection, double level, const Vector *start,
                         bool asParameterCurve);

// --- highlight lines by minimisation ----------------------------------------------------
//
// The light line is l = (P0, d), two Vectors.  The objectives drive the distance
// f = (S - P0).v, v = unit((Su x Sv) x d), between the normal line at S and l to zero;
// their gradients take the normal's derivative as Suu x Sv in u and Su x Svv in v (the
// mixed terms are left out).  Where the normal is parallel to l, |(Su x Sv) x d| is
// floored at 2.2e-16.

// The record of the running search (one at a time, on one thread); every operation
// sets it up and frees its derivative table on every path.
struct HighlightSearchState {
    NurbsSurf *surface = nullptr;   // not owned
    const Vector *line = nullptr;   // P0 and d, the caller's
    NurbsSurf *boundary = nullptr;  // the boundary polyline of highlightLineBoundaryPoints
    Vector **table = nullptr;       // order-2 table of the surface, reused
    int freeMode = 4;               // 4 u and v, 3 u only, 2 v only, else none
};
extern HighlightSearchState highlightSearchState;

// f^2 / 2 at x + step dir (u, v); mode 1 also the gradient by the free mode.
double highlightDistanceObjective(int mode, Vector &grad, const Vector &x, double step, const Vector &dir);
// The same along the boundary polyline, one parameter t.
double boundaryHighlightDistanceObjective(int mode, Vector &grad, const Vector &x, double step, const Vector &dir);

// Minimises from (u, v) in x (changed in place), 30 iterations, free mode as given.
void minimizeHighlightDistance(NurbsSurf *surface, Vector &x, const Vector *line, int freeMode);

// From uv on the highlight line (objective below 1e-6), marches along it inside the
// domain, appending the surface points found; nothing from a start off the line.
void followHighlightLine(NurbsSurf *surface, Vector &uv, const Vector *line, CMessPunktArray &points);

// Where the highlight line crosses the domain boundary: 0, 1 or 2 crossings, their (u, v)
// into first and second (the corner (startU, startV) for a missing one).  Prints
// "found=" with the count and the boundary arc lengths.
int highlightLineBoundaryPoints(NurbsSurf *surface, const Vector *line, Vector &first, Vector &second);

// A new curve along the highlight line from uvA to uvB, through both end points: a cubic
// interpolation for more than 3 points, otherwise a polyline.
NurbsSurf *highlightLineBetween(NurbsSurf *surface, const Vector *line, const Vector &uvA, const Vector &uvB);
