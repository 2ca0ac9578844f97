// Moving geometry by a transformation.
#include "nurbs/face_transformation.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "nurbs/curve_on_surface.h"
#include "nurbs/knots.h"
#include "nurbs/parametric_geometry.h"

#include "nurbs/nurbs_surf.h"
#include "nurbs/transformation.h"

bool transformSurface(CParametricGeometry *g, const C3DTransformation &T)
{
    // Only a NurbsSurf has a control net to move; any other geometry fails the cast and is left
    // untouched.
    NurbsSurf *s = dynamic_cast<NurbsSurf *>(g);
    if (!s)
        return false;
    Vector p;
    for (int j = 0; j < s->nvCtrlPts(); ++j)
        for (int i = 0; i < s->nuCtrlPts(); ++i) {
            s->cartesianControlPoint(i, j, p);
            s->setCartesianControlPointAt(i, j, T.apply(p));
        }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Breakpoints and reparametrisation by arc length

double snapToBreakpoint(const knots &k, double t)
{
    Vector b;
    k.breakpoints(b, 0);
    // The first span that holds t with t near one of its ends decides. With breakpoints 0, 1, 2: t
    // = 1.00005 lies outside [0, 1], gets f = 0.00005 in [1, 2] and snaps to 1; t = 0.5 is
    // returned unchanged.
    for (int i = 1; i < b.n; ++i) {
        const double lo = b[i - 1], hi = b[i];
        const bool tiny = hi - lo < 2.2e-15;
        const bool inside = (lo <= t && t <= hi) || (tiny && std::fabs(t - lo) < 1.1e-15);
        if (!inside)
            continue;
        // A near-zero span gives f = 0, so t snaps to its start instead of dividing by the tiny
        // width.
        const double f = tiny ? 0.0 : (t - lo) / (hi - lo);
        if (f < 1e-4)
            return b[i - 1];
        if (f > 0.9999)
            return b[i];
    }
    return t;
}

double knotMidpoint(const knots &k, double t, bool up)
{
    double u = t;
    // a is the span index of t; up averages with knot a + 1 and down with knot a. For example, t =
    // 0.2 with 0.5 as that knot gives 0.35.
    const int a = k.findSpan(u);
    knots &kv = const_cast<knots &>(k);  // value() is the non-const accessor of the knot values
    if (up && a < k.n) {
        std::cout << "spitPoints up " << t << " " << kv.value(a + 1) << std::endl;
        return 0.5 * (t + kv.value(a + 1));
    }
    if (!up && k.p < a) {
        std::cout << "spitPoints up " << t << " " << kv.value(a) << std::endl;
        return 0.5 * (t + kv.value(a));
    }
    return t;
}

double mapBetweenBreakpoints(const Vector &from, const Vector &to, double x)
{
    const int m = std::min(from.n, to.n);
    if (m < 2)
        return x;
    // Stops at the first segment whose upper breakpoint is at or above x, but never past the last
    // segment, so an x outside the range extends the end segments. Example: from = {0, 1, 3}, to =
    // {0, 2, 3}, x = 2 gives i = 2 and 2 + 1 * 1 / 2 = 2.5.
    int i = 1;
    while (i < m - 1 && x > from[i])
        ++i;
    const double d = from[i] - from[i - 1];
    // A zero-width segment yields its starting target instead of dividing by zero.
    if (std::fabs(d) < 1e-300)
        return to[i - 1];
    return to[i - 1] + (x - from[i - 1]) * (to[i] - to[i - 1]) / d;
}

namespace {

// Mean surface length of every span of breakpoints b along direction dir (0: u), measured on
// the iso-lines at every breakpoint c of the other direction.
Vector spanLengths(NurbsSurf *s, const Vector &b, const Vector &c, int dir)
{
    // A degree-1 line in parameter space. Each measurement puts its two ends on one iso-line at
    // the ends of a span, so the probe curve on s follows that piece of the iso-line.
    knots line(1, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf *uv = new NurbsSurf(&line, nullptr);
    CCONS probe(uv, s);
    probe.ownsUvCurve = true;
    Vector L(std::max(b.n - 1, 0));
    for (int k = 1; k < b.n; ++k) {
        std::cout << "par-length=" << b[k] - b[k - 1] << std::endl;
        double sum = 0.0;
        for (int j = 0; j < c.n; ++j) {
            const double a0 = dir == 0 ? b[k - 1] : c[j], a1 = dir == 0 ? c[j] : b[k - 1];
            const double e0 = dir == 0 ? b[k] : c[j], e1 = dir == 0 ? c[j] : b[k];
            uv->setControlPoint(0, 0, Vector(a0, a1, 0.0));
            uv->setControlPoint(1, 0, Vector(e0, e1, 0.0));
            sum += arcLength(&probe, probe.domain(0)->lo, probe.domain(0)->hi, 5);
        }
        L[k - 1] = c.n > 0 ? sum / c.n : 0.0;
    }
    return L;
}

// Raises every interior breakpoint of direction dir to a multiplicity equal to the degree, then
// moves the knot values onto the new breakpoints (running sums of L from 0).
void respaceDirection(NurbsSurf *s, int dir, const Vector &L, Vector &oldBreaks, Vector &newBreaks)
{
    knots *k = dir == 0 ? s->uKnots : s->vKnots;
    Vector b;
    k->breakpoints(b, 0);
    // Raising interior breakpoints to multiplicity p makes each span a separate Bézier piece, so
    // mapping every span linearly onto its new interval keeps the shape.
    for (int i = 1; i + 1 < b.n; ++i) {
        const int m = k->multiplicityOf(b[i]);
        if (m < k->p)
            s->insertKnot(b[i], k->p - m, dir);
        // k is fetched again after each insertion so that later reads go to the knot vector s
        // holds now.
        k = dir == 0 ? s->uKnots : s->vKnots;
    }
    k->breakpoints(oldBreaks, 0);
    newBreaks = Vector(oldBreaks.n);
    double sum = 0.0;
    // New breakpoints start at the first old one and then follow the running sums of L: L = {2, 3}
    // gives {b0, 2, 5}.
    for (int i = 0; i < oldBreaks.n; ++i) {
        if (i > 0 && i - 1 < L.n)
            sum += L[i - 1];
        newBreaks[i] = i == 0 ? oldBreaks[0] : sum;
    }
    const int last = k->jt[k->n + k->p + 1];
    for (int e = 0; e <= last; ++e)
        k->values[e] = mapBetweenBreakpoints(oldBreaks, newBreaks, k->values[e]);
    k->uniformity = knots::NonUniform;
    k->checkHealth(false);
}

}  // namespace

bool rescaleByArcLength(NurbsSurf *s, double &uLen, double &vLen, Vector *oldU, Vector *newU, Vector *oldV,
                        Vector *newV)
{
    if (!s || !s->uKnots || !s->vKnots)
        return false;
    Vector bu, bv;
    s->uKnots->breakpoints(bu, 0);
    s->vKnots->breakpoints(bv, 0);
    // Lengths are measured before setRange and knot insertion change the parametrisation.
    const Vector Lu = spanLengths(s, bu, bv, 0);
    const Vector Lv = spanLengths(s, bv, bu, 1);
    uLen = vLen = 0.0;
    for (int k = 0; k < Lu.n; ++k)
        uLen += Lu[k];
    for (int k = 0; k < Lv.n; ++k)
        vLen += Lv[k];
    std::cout << "uLen = " << uLen << std::endl;
    std::cout << "vLen = " << vLen << std::endl;

    s->uKnots->setRange(0.0, uLen);
    s->vKnots->setRange(0.0, vLen);
    Vector scaledU, scaledV, targetU, targetV;
    respaceDirection(s, 0, Lu, scaledU, targetU);
    respaceDirection(s, 1, Lv, scaledV, targetV);
    // The caller's map runs from the breakpoints before the call to those after.
    if (oldU)
        *oldU = bu;
    if (newU)
        *newU = targetU;
    if (oldV)
        *oldV = bv;
    if (newV)
        *newV = targetV;
    return true;
}
