/*
 * Evaluates two scalar fields over a surface's parameter domain, the highlight-line distance and
 * the isophote cosine offset, each with an analytic gradient, and hands them to traceIsoLine,
 * whose traced (u, v) points become polylines or a curve. The field functions read their context
 * from currentHighlightData or currentIsophoteData, which the trace routines fill through
 * CurrentRecord for one trace only. The second half finds highlight points by conjugate-gradient
 * minimisation of f^2 / 2 instead. SearchScope fills highlightSearchState before each search, so
 * the objectives, the march, the boundary search and the in-between sampler all share its
 * derivative table.
 */
#include "toolbox/highlight_lines.h"

#include <cfloat>
#include <cmath>
#include <algorithm>
#include <iostream>
#include <memory>

#include "containers/array.h"
#include "numerics/minimize_cg.h"
#include "nurbs/cross_boundary_curve.h"
#include "nurbs/curve_operations.h"
#include "nurbs/curve_utilities.h"
#include "nurbs/interpolate_knots.h"
#include "nurbs/knots.h"
#include "nurbs/line_curve.h"
#include "nurbs/point_parametrisation.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/parametric_geometry.h"
#include "toolbox/implicit_trace.h"
#include "toolbox/vector3.h"

traceHighlightData *currentHighlightData = nullptr;
traceIsophoteData *currentIsophoteData = nullptr;

namespace {

// N = Su x Sv and its derivatives Nu = Suu x Sv + Su x Suv, Nv = Suv x Sv + Su x Svv.
void normalDerivatives(Vector **t, Vector &nu, Vector &nv, Vector &a, Vector &b) {
    // t[i][j] holds the derivative of order i in u and j in v; a and b are scratch and are left
    // holding the last two cross products.
    cross3(t[2][0], t[0][1], a);
    cross3(t[1][0], t[1][1], b);
    for (int c = 0; c < 3; ++c)
        nu[c] = a[c] + b[c];
    cross3(t[1][1], t[0][1], a);
    cross3(t[1][0], t[0][2], b);
    for (int c = 0; c < 3; ++c)
        nv[c] = a[c] + b[c];
}

// Installs a trace record as the current one and removes it, with the record, on
// every path out of the trace routine.
template <class Record>
class CurrentRecord {
public:
    // The slot is set on construction and set to null, not restored, on destruction.
    CurrentRecord(Record *&slot, Record *record) : slot_(slot), record_(record) { slot_ = record_; }
    ~CurrentRecord() {
        slot_ = nullptr;
        delete record_;
    }
    CurrentRecord(const CurrentRecord &) = delete;
    CurrentRecord &operator=(const CurrentRecord &) = delete;

private:
    Record *&slot_;
    Record *record_;
};

NurbsSurf *polylineThroughPoints(NurbsSurf *surface, const CVectorArray &points, bool inParameterPlane,
                                 bool closed) {
    CMessPunktArray polyline;
    polyline.reserve(points.count);
    for (int i = 0; i < points.count; ++i) {
        const double u = points.items[i][0], v = points.items[i][1];
        // Each traced pair is read as (u, v); the second vector of each measured point stays
        // empty.
        polyline.append(MessPunkt(inParameterPlane ? Vector(u, v, 0.0) : surface->evalPoint(u, v), Vector()));
    }
    return polylineThroughArray(polyline, closed ? 1 : 0);
}

// The derivatives at uv into the record's table (allocated to order 2 on first use):
// order 1 for a value, order 2 with the gradient.
Vector **evaluateInto(NurbsSurf *surface, Vector **&table, int mode, const Vector &uv) {
    // The first allocation is order 2 even for a value-only call, so a later gradient call can
    // fill the same table.
    if (table == nullptr)
        table = surface->evalDerivatives(2, uv[0], uv[1], nullptr);
    else
        surface->evalDerivatives(mode == 1 ? 2 : 1, uv[0], uv[1], table);
    return table;
}

}  // namespace

traceHighlightData::traceHighlightData(NurbsSurf *surface, const CLine *line)
    : derivatives(nullptr), surface(surface), line(line), normal(3), normalCrossD(3), normalU(3), normalV(3),
      work1(3), work2(3), normalLength(0.0), h(0.0), m(0.0), tolerance(1e-12) {}

// The count 3 matches the order-2 table (orders 0 to 2), as the order-1 boundary table is freed
// with 2.
traceHighlightData::~traceHighlightData() { freeDerivativeTable(derivatives, 3); }

traceIsophoteData::traceIsophoteData(NurbsSurf *surface, const Vector &lightDirection, double level)
    : derivatives(nullptr), surface(surface), light(normalizedVector(lightDirection)), level(level), normal(3),
      suuSv(3), suSuv(3), suSvv(3), suvSv(3), scratch(3), normalLength(0.0), tolerance(1e-16) {
    light.resize(3);
}

traceIsophoteData::~traceIsophoteData() { freeDerivativeTable(derivatives, 3); }

double highlightLineFunction(int mode, const Vector &uv, Vector &gradient) {
    // Valid only inside traceHighlightLine, where the record is installed; elsewhere the pointer
    // is null.
    traceHighlightData &r = *currentHighlightData;
    Vector **t = evaluateInto(r.surface, r.derivatives, mode, uv);
    const Vector &d = r.line->direction, &o = r.line->origin;
    cross3(t[1][0], t[0][1], r.normal);
    r.normalLength = std::sqrt(dot3(r.normal, r.normal));
    cross3(r.normal, d, r.normalCrossD);
    const Vector &w = r.normalCrossD;
    r.h = dot3(w, w);
    // The negated test also catches a NaN h; near a normal parallel to d, m then grows large
    // instead of dividing by zero.
    if (!(r.h > 1e-16))
        r.h = 1e-16;
    double so[3];
    for (int c = 0; c < 3; ++c)
        so[c] = t[0][0][c] - o[c];
    r.m = (so[0] * w[0] + so[1] * w[1] + so[2] * w[2]) / r.h;
    const double f = r.m * r.normalLength;
    if (mode == 1) {
        normalDerivatives(t, r.normalU, r.normalV, r.work1, r.work2);
        // The floored |N| keeps the d|N| term, N.Nk / |N|, finite at a collapsed point.
        const double length = std::fmax(r.normalLength, 2.2e-16);
        for (int k = 0; k < 2; ++k) {
            const Vector &nk = k == 0 ? r.normalU : r.normalV;
            const Vector &sk = k == 0 ? t[1][0] : t[0][1];
            cross3(nk, d, r.work1);  // Nk x d
            // s = hk / h with hk = 2 w.wk, so the loop forms so.wk / h - (so.w) hk / h^2; the
            // derivative uses the floored h even where the true one is smaller.
            const double s = 2.0 * dot3(r.work1, w) / r.h;
            double soWk = 0.0;
            for (int c = 0; c < 3; ++c)
                soWk += so[c] * (r.work1[c] - s * w[c]) / r.h;
            // d(m |N|) = |N| dm + m N.Nk / |N|, where dm also gets the Sk.w / h term from the
            // moving surface point.
            gradient[k] = r.normalLength * (soWk + dot3(sk, w) / r.h) + r.m * dot3(r.normal, nk) / length;
        }
    }
    return f;
}

double isophoteFunction(int mode, const Vector &uv, Vector &gradient) {
    traceIsophoteData &r = *currentIsophoteData;
    Vector **t = evaluateInto(r.surface, r.derivatives, mode, uv);
    cross3(t[1][0], t[0][1], r.normal);
    const double nn = dot3(r.normal, r.normal);
    r.normalLength = nn > 0.0 ? std::sqrt(nn) : 0.0;
    // Also taken when nn is 0 or NaN, since the negated test fails for both.
    if (!(r.normalLength > 0.0)) {
        // A collapsed point (pole, degenerate edge) has no normal: the value of a
        // zero normal, and no direction to move in.
        if (mode == 1) {
            gradient[0] = 0.0;
            gradient[1] = 0.0;
        }
        return -r.level;
    }
    // Example: with N along a unit L the value is 1 - c.
    const double f = dot3(r.normal, r.light) / r.normalLength - r.level;
    if (mode == 1) {
        cross3(t[2][0], t[0][1], r.suuSv);
        cross3(t[1][0], t[1][1], r.suSuv);
        cross3(t[1][1], t[0][1], r.suvSv);
        cross3(t[1][0], t[0][2], r.suSvv);
        // The full derivative of N / |N|, mixed terms included: (Nk - (N.Nk / nn) N) / |N|, dotted
        // with L.
        for (int k = 0; k < 2; ++k) {
            for (int c = 0; c < 3; ++c)
                r.scratch[c] = k == 0 ? r.suuSv[c] + r.suSuv[c] : r.suvSv[c] + r.suSvv[c];
            const double s = dot3(r.normal, r.scratch) / nn;
            double g = 0.0;
            for (int c = 0; c < 3; ++c)
                g += (r.scratch[c] - s * r.normal[c]) * r.light[c];
            gradient[k] = g / r.normalLength;
        }
    }
    return f;
}

NurbsSurf *traceHighlightLine(NurbsSurf *surface, const CLine &lightLine, bool inParameterPlane) {
    // The record is deleted and the global cleared when record leaves scope, including on the
    // early null return.
    CurrentRecord<traceHighlightData> record(currentHighlightData, new traceHighlightData(surface, &lightLine));
    CVectorArray points;
    bool closed = false;
    traceIsoLine(highlightLineFunction, surface->startU(), surface->endU(), surface->startV(), surface->endV(),
                 &points, &closed, currentHighlightData->tolerance, nullptr);
    if (points.count <= 3)
        return nullptr;
    return polylineThroughPoints(surface, points, inParameterPlane, closed);
}

NurbsSurf *traceIsophote(NurbsSurf *surface, const Vector &lightDirection, double level, const Vector *start,
                         bool asParameterCurve) {
    CurrentRecord<traceIsophoteData> record(currentIsophoteData,
                                            new traceIsophoteData(surface, lightDirection, level));
    CVectorArray points;
    bool closed = false;
    traceIsoLine(isophoteFunction, surface->startU(), surface->endU(), surface->startV(), surface->endV(), &points,
                 &closed, currentIsophoteData->tolerance, start);
    if (points.count < 4)
        return nullptr;
    if (!asParameterCurve)
        return polylineThroughPoints(surface, points, false, closed);
    CMessPunktArray traced;
    traced.reserve(points.count);
    for (int i = 0; i < points.count; ++i) {
        const double u = points.items[i][0], v = points.items[i][1];
        // Each surface point is paired with its (u, v) for crossBoundaryCurve.
        traced.append(MessPunkt(surface->evalPoint(u, v), Vector(u, v)));
    }
    return crossBoundaryCurve(surface, closed, traced, true, 1e-5, 2);
}

// --- highlight lines by minimisation ----------------------------------------------------

HighlightSearchState highlightSearchState;

namespace {

// Sets the search record up for one operation and frees its table on every way out.
class SearchScope {
public:
    // table is reset to null, so the first evaluation allocates a fresh one; the free mode is read
    // only by highlightDistanceObjective.
    SearchScope(NurbsSurf *surface, const Vector *line, int freeMode, NurbsSurf *boundary = nullptr) {
        HighlightSearchState &s = highlightSearchState;
        s.surface = surface;
        s.line = line;
        s.boundary = boundary;
        s.table = nullptr;
        s.freeMode = freeMode;
    }
    ~SearchScope() { freeDerivativeTable(highlightSearchState.table, 3); }
    SearchScope(const SearchScope &) = delete;
    SearchScope &operator=(const SearchScope &) = delete;
};

// S and its derivatives at (u, v) into the shared table; the distance f, the unit
// direction v = (w x d) / |w x d| and |w x d| (floored at 2.2e-16).
double evaluateDistance(double u, double v, double vHat[3], double &length) {
    HighlightSearchState &s = highlightSearchState;
    // Always order 2, even for a value, because the gradient code reads the second derivatives
    // from the same table.
    s.table = s.surface->evalDerivatives(2, u, v, s.table);
    Vector **t = s.table;
    const Vector &p0 = s.line[0], &d = s.line[1];
    Vector w(3), wd(3);
    cross3(t[1][0], t[0][1], w);
    cross3(w, d, wd);
    // f is a signed distance along v, not scaled by |N| as in highlightLineFunction.
    length = std::fmax(std::sqrt(dot3(wd, wd)), 2.2e-16);
    double f = 0.0;
    for (int c = 0; c < 3; ++c) {
        vHat[c] = wd[c] / length;
        f += (t[0][0][c] - p0[c]) * vHat[c];
    }
    return f;
}

// c = e - (e.v) v for e = (n' x d) / length: the change of v for a change n' of the normal.
void directionChange(const Vector &nPrime, const double vHat[3], double length, double c[3]) {
    const Vector &d = highlightSearchState.line[1];
    Vector e(3);
    cross3(nPrime, d, e);
    double ev = 0.0;
    for (int k = 0; k < 3; ++k) {
        // The division uses the floored length; the subtraction removes the part of e along v,
        // since a unit vector can only change across itself.
        e[k] /= length;
        ev += e[k] * vHat[k];
    }
    for (int k = 0; k < 3; ++k)
        c[k] = e[k] - ev * vHat[k];
}

double dotRaw(const double *a, const double *b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void appendSurfacePoint(CMessPunktArray &points, const Vector &uv) {
    points.append(MessPunkt(highlightSearchState.surface->evalPoint(uv[0], uv[1]), Vector()));
}

double objectiveAt(const Vector &x) {
    Vector g(x.n), zero(x.n);
    return highlightDistanceObjective(0, g, x, 0.0, zero);
}

void minimize(CGObjective objective, Vector &x, int iterations, const Vector *lo, const Vector *hi) {
    // lo and hi are passed on as bounds on x, null for none.
    minimizeCG(objective, nullptr, x, x.n, 0, iterations, lo, hi, 1, nullptr, nullptr, -std::sqrt(DBL_MAX));
}

}  // namespace

double highlightDistanceObjective(int mode, Vector &grad, const Vector &x, double step, const Vector &dir) {
    HighlightSearchState &s = highlightSearchState;
    // Evaluating at x + step dir lets the minimiser probe along a search line without moving x.
    const double u = x[0] + step * dir[0], v = x[1] + step * dir[1];
    double vHat[3], length = 0.0;
    const double f = evaluateDistance(u, v, vHat, length);
    if (mode == 1) {
        Vector **t = s.table;
        const Vector &p0 = s.line[0];
        double so[3];
        for (int c = 0; c < 3; ++c)
            so[c] = t[0][0][c] - p0[c];
        // Zeroed first so a coordinate held fixed by the free mode gets no gradient.
        grad[0] = 0.0;
        grad[1] = 0.0;
        Vector nPrime(3);
        double c[3];
        if (s.freeMode == 4 || s.freeMode == 3) {
            cross3(t[2][0], t[0][1], nPrime);
            directionChange(nPrime, vHat, length, c);
            // d(f^2 / 2)/du = f (Su.v + so.dv/du), with dv/du taken from Suu x Sv alone.
            grad[0] = f * (dotRaw(so, c) + dotRaw(t[1][0].data, vHat));
        }
        if (s.freeMode == 4 || s.freeMode == 2) {
            cross3(t[1][0], t[0][2], nPrime);
            directionChange(nPrime, vHat, length, c);
            grad[1] = f * (dotRaw(so, c) + dotRaw(t[0][1].data, vHat));
        }
    }
    return 0.5 * f * f;
}

double boundaryHighlightDistanceObjective(int mode, Vector &grad, const Vector &x, double step, const Vector &dir) {
    HighlightSearchState &s = highlightSearchState;
    const double t = x[0] + step * dir[0];
    // The boundary curve maps t to (u, v) and gives du/dt, dv/dt; its order-1 table is freed right
    // away with count 2.
    Vector **b = s.boundary->evalDerivatives(1, t, 0.0, nullptr);
    const double u = b[0][0][0], v = b[0][0][1], du = b[1][0][0], dv = b[1][0][1];
    freeDerivativeTable(b, 2);
    double vHat[3], length = 0.0;
    const double f = evaluateDistance(u, v, vHat, length);
    if (mode == 1) {
        Vector **d = s.table;
        Vector a(3), nPrime(3);
        double c1[3], c2[3], so[3], tangent[3];
        for (int c = 0; c < 3; ++c) {
            a[c] = du * d[2][0][c];
            so[c] = d[0][0][c] - s.line[0][c];
            tangent[c] = du * d[1][0][c] + dv * d[0][1][c];
        }
        cross3(a, d[0][1], nPrime);
        directionChange(nPrime, vHat, length, c1);
        for (int c = 0; c < 3; ++c)
            a[c] = dv * d[0][2][c];
        // The normal's t-derivative is approximated as du Suu x Sv + Su x dv Svv, each part turned
        // into a change of v.
        cross3(d[1][0], a, nPrime);
        directionChange(nPrime, vHat, length, c2);
        const double cc[3] = {c1[0] + c2[0], c1[1] + c2[1], c1[2] + c2[2]};
        // Chain rule: df/dt = (du Su + dv Sv).v + so.dv/dt.
        grad[0] = f * (dotRaw(tangent, vHat) + dotRaw(so, cc));
    }
    return 0.5 * f * f;
}

void minimizeHighlightDistance(NurbsSurf *surface, Vector &x, const Vector *line, int freeMode) {
    SearchScope scope(surface, line, freeMode);
    minimize(highlightDistanceObjective, x, 30, nullptr, nullptr);
}

void followHighlightLine(NurbsSurf *surface, Vector &uv, const Vector *line, CMessPunktArray &points) {
    SearchScope scope(surface, line, 4);
    const double u0 = surface->startU(), u1 = surface->endU(), v0 = surface->startV(), v1 = surface->endV();
    const Vector lower(u0, v0), upper(u1, v1);
    // A start with f^2 / 2 of 1e-6 or more counts as off the line and adds nothing.
    if (objectiveAt(uv) >= 1e-6)
        return;
    appendSurfacePoint(points, uv);
    Vector E(2);
    surfaceProjectionNewtonStep(surface, line[1], uv, E);
    // E is turned to point toward the domain centre; e.g. at uv (0, 0) on [0, 1]^2 an E of (-0.01,
    // 0) gives -0.005 and is flipped.
    if (((u0 + u1) / 2 - uv[0]) * E[0] + ((v0 + v1) / 2 - uv[1]) * E[1] < 0.0)
        E = negatedVector(E);
    // The first guess is 32 steps of E ahead.
    uv[0] += 32.0 * E[0];
    uv[1] += 32.0 * E[1];
    for (int pass = 0; pass < 100; ++pass) {
        if (uv[0] < u0 || uv[0] > u1 || uv[1] < v0 || uv[1] > v1)
            break;
        // Each miss shrinks E by 0.3, so this ends the march once |E|^2 falls to 1e-9.
        if (E[0] * E[0] + E[1] * E[1] <= 1e-9)
            break;
        Vector e = uv;
        // Minimised within the domain corners lower and upper.
        minimize(highlightDistanceObjective, uv, 30, &lower, &upper);
        if (objectiveAt(uv) >= 1e-6) {
            // On a miss the next guess is taken from the guess that missed, with the shorter E.
            E.scaleBy(0.3);
        } else {
            appendSurfacePoint(points, uv);
            Vector H(2);
            surfaceProjectionNewtonStep(surface, line[1], uv, H);
            // The new step is turned to agree with the old one, so the march does not reverse.
            E = E[0] * H[0] + E[1] * H[1] >= 0.0 ? H : negatedVector(H);
            e = uv;
        }
        uv[0] = e[0] + 32.0 * E[0];
        uv[1] = e[1] + 32.0 * E[1];
    }
}

int highlightLineBoundaryPoints(NurbsSurf *surface, const Vector *line, Vector &first, Vector &second) {
    const double u0 = surface->startU(), u1 = surface->endU(), v0 = surface->startV(), v1 = surface->endV();
    const double dU = u1 - u0, dV = v1 - v0;
    const knots k(4, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    std::unique_ptr<NurbsSurf> boundary(new NurbsSurf(&k, nullptr));
    const double corners[5][2] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}, {u0, v0}};
    for (int i = 0; i < 5; ++i)
        boundary->setControlPoint(i, 0, Vector(corners[i][0], corners[i][1], 0.0));
    // The degree-1 polygon runs around the domain rectangle from (u0, v0) back to it; the starts
    // below are read as lengths along it: the middles of the bottom, right, top and left edges,
    // then points near the end and the start.
    chordLengthKnots(boundary.get());
    int count = 0;
    double t1 = 0.0, t2 = 0.0;
    {
        SearchScope scope(surface, line, 4, boundary.get());
        const double starts[6] = {0.5 * dU, dU + 0.5 * dV, 1.5 * dU + dV, 2 * dU + 1.5 * dV, 2 * dU + 1.9 * dV,
                                  0.1 * dU};
        for (double start : starts) {
            Vector t(1);
            t[0] = start;
            minimize(boundaryHighlightDistanceObjective, t, 30, nullptr, nullptr);
            Vector g(1), zero(1);
            // Only minima with f^2 / 2 below 1e-8 count.
            if (!(boundaryHighlightDistanceObjective(0, g, t, 0.0, zero) < 1e-8))
                continue;
            if (count == 0) {
                t1 = t[0];
                count = 1;
            } else if (std::fabs(t[0] - t1) > 0.0001) {
                t2 = t[0];
                count = 2;
                break;
            }
        }
    }
    // The scope has already freed the surface table here; the boundary polygon lives until return.
    std::cout << "found=" << count << " t1=" << t1 << " t2=" << t2 << std::endl;
    const Vector a = boundary->evalPoint(t1, 0.0), b = boundary->evalPoint(t2, 0.0);
    first[0] = a[0];
    first[1] = a[1];
    second[0] = b[0];
    second[1] = b[1];
    return count;
}

NurbsSurf *highlightLineBetween(NurbsSurf *surface, const Vector *line, const Vector &uvA, const Vector &uvB) {
    CMessPunktArray points;
    {
        SearchScope scope(surface, line, 4);
        const double span = (surface->endU() - surface->startU()) + (surface->endV() - surface->startV());
        const double gap = std::hypot(uvA[0] - uvB[0], uvA[1] - uvB[1]);
        // Sample count from the gap relative to u span plus v span: e.g. a gap of 0.5 on [0, 1]^2
        // (span 2) gives floor(25) = 25, never below 2.
        const int n = std::max(2, static_cast<int>(std::floor(100.0 * gap / span)));
        appendSurfacePoint(points, uvA);
        Vector x(uvA[0], uvA[1]);
        for (int i = 1; i <= n - 1; ++i) {
            // Each step covers 1 / (n - i) of the rest from the last minimum to uvB, so the last
            // step lands on uvB before minimising.
            x[0] += (uvB[0] - x[0]) / (n - i);
            x[1] += (uvB[1] - x[1]) / (n - i);
            minimize(highlightDistanceObjective, x, 15, nullptr, nullptr);
            // Misses are dropped, while uvA and uvB are kept whether or not they lie on the line.
            if (objectiveAt(x) < 1e-8)
                appendSurfacePoint(points, x);
        }
        appendSurfacePoint(points, uvB);
    }
    const int m = points.count;
    if (m > 3) {
        // m control points of degree 3, clamped and uniform over 0 to m - 3, which gives m - 3
        // intervals.
        knots kv(m - 1, 3, 0.0, m - 3, knots::ClampedEnd, knots::Uniform);
        CMessPunktSubset all(points);
        all.selectAll();
        parametrizePoints(all, m - 3, 1, 3);
        NurbsSurf *curve = interpolateWithKnotVector(&kv, all);
        // A failed interpolation falls back to the polyline below, as do 3 or fewer points.
        if (curve != nullptr)
            return curve;
    }
    return polylineThroughArray(points, 0);
}
