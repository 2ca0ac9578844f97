#pragma once
// Moving geometry by a transformation.

class CParametricGeometry;
class C3DTransformation;

// Moves every control point of a NurbsSurf (surface or curve) by T (M (p - c) + t on the
// cartesian point); the weights stay.  False, and nothing changed, for any other geometry.
bool transformSurface(CParametricGeometry *g, const C3DTransformation &T);

class knots;
class NurbsSurf;
class Vector;

// t moved onto a breakpoint of k when it lies in a span within 1e-4 of the span's length from
// the span's end (a span shorter than 2.2e-15 holds t within 1.1e-15 of its start); otherwise t.
double snapToBreakpoint(const knots &k, double t);
// The midpoint between t and the next knot (up) or the knot of t's span (down), with a
// "spitPoints up" line; t when there is no such knot.
double knotMidpoint(const knots &k, double t, bool up);

// Reparametrises s so that every knot span's parameter length is its mean length on the surface
// (over the iso-lines at the breakpoints of the other direction): the knot vectors run over
// [0, uLen] and [0, vLen] and the shape stays.  oldU / newU (oldV / newV), when given, receive
// the breakpoints before and after: the parametrisation changes linearly between them.  False
// for a null surface.
bool rescaleByArcLength(NurbsSurf *s, double &uLen, double &vLen, Vector *oldU = nullptr, Vector *newU = nullptr,
                        Vector *oldV = nullptr, Vector *newV = nullptr);
// The piecewise-linear map of the breakpoints `from` onto `to` at x (extended linearly beyond
// the ends; x itself for fewer than two breakpoints).
double mapBetweenBreakpoints(const Vector &from, const Vector &to, double x);
