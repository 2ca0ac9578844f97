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
