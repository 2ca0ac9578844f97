/*
 * Chooses curve parameters so that each chord stays within a distance tolerance of the curve.
 * facetCurve walks each span between C0 breaks. Each step comes from the curvature formula and may
 * be reshaped by minimising CExactFacetPoint. It is then bounded below by kMinStep and by the span
 * divided by maxPoints, and may be verified by sampling the chord. Afterwards, chords longer than
 * maxChord are split evenly in parameter. facetCons applies the same curvature step to a curve on
 * a surface, using chain-rule derivatives, and stores data points instead of parameters.
 * CExactFacetPoint keeps its chord start and tolerance as state between evaluate calls, so
 * exactStep sets t0, startPoint and the bounds before each minimisation.
 */
#include "nurbs/curve_faceting.h"

#include <cmath>
#include <iostream>

#include "numerics/geometry_solvers.h"
#include "numerics/interval.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/parametric_geometry.h"

namespace {

// kVanishing floors speed and curvature, kMinStep is the smallest step taken, and kEndSnap is how
// near t must come to a span end to be snapped onto it.
const double kVanishing = 2.2e-16;
const double kMinStep = 5e-7;
const double kEndSnap = 2e-8;

// The first three coordinates of c(t) (missing ones 0), through the curve's own
// derivative table: nothing is allocated.
void point3(CParametricGeometry *curve, double t, double out[3]) {
    const Vector &p = curve->derivatives(0, t, 0.0)[0][0];
    for (int k = 0; k < 3; ++k) out[k] = k < p.n ? p.data[k] : 0.0;
}

// |a| over all components of a.
double lengthOf(const Vector &a) {
    double s = 0.0;
    for (int k = 0; k < a.n; ++k) s += a.data[k] * a.data[k];
    return s > 0.0 ? std::sqrt(s) : 0.0;
}

// |a x b| over the first three components.
double crossLength(const Vector &a, const Vector &b) {
    double x[3] = {0.0, 0.0, 0.0}, y[3] = {0.0, 0.0, 0.0};
    for (int k = 0; k < 3; ++k) {
        if (k < a.n) x[k] = a.data[k];
        if (k < b.n) y[k] = b.data[k];
    }
    const double c0 = x[1] * y[2] - x[2] * y[1];
    const double c1 = x[2] * y[0] - x[0] * y[2];
    const double c2 = x[0] * y[1] - x[1] * y[0];
    return std::sqrt(c0 * c0 + c1 * c1 + c2 * c2);
}

// The step whose chord meets dTol at curvature k for speed |c'|; a step that is
// not a finite number falls back to the smallest step.
double curvatureStep(double dTol, double speed, double k) {
    // Curvature below kVanishing counts as kVanishing, so a straight piece gives a very long but
    // finite step. Example: dTol 0.01, k 2 and speed 1 give sqrt(0.01 + 0.0001) ≈ 0.1005.
    double dt = std::sqrt(2.0 * dTol / (k > kVanishing ? k : kVanishing) + dTol * dTol) / speed;
    if (!std::isfinite(dt) || !std::isfinite(k)) dt = kMinStep;
    return dt;
}

// The step dt from t tested against five interior points of its chord; every
// failed pass quarters the length under test.  Ten failures report the
// tolerance missed and leave half the last length under test.  A chord whose
// deviation is no finite number (points too far out to be measured) cannot pass
// however short it gets: dt comes back untested and `measurable` false.
double verifiedStep(CParametricGeometry *curve, double t, double dt, double dTol, bool &measurable) {
    double start[3], end[3], inner[3];
    point3(curve, t, start);
    double s = 1.0, d2 = 0.0;
    int tries = 0;
    for (;;) {
        // s halves before each test, so the first test covers h = dt, and each failure quarters
        // the next h: dt 0.4 tests 0.4, then 0.1, then 0.025.
        s /= 2.0;
        const double h = 2.0 * s * dt;
        point3(curve, t + h, end);
        bool passed = true;
        for (int j = 1; j <= 5 && passed; ++j) {
            point3(curve, t + h * j / 6.0, inner);
            // The result is compared with dTol squared and printed as its square root, so it is
            // handled as the squared deviation of the inner point from the chord.
            d2 = blendFactor(start, end, inner, 3, nullptr);
            if (!std::isfinite(d2)) {
                measurable = false;
                return dt;
            }
            passed = dTol * dTol > d2;
        }
        if (passed) return h;
        s /= 2.0;
        if (++tries < 10) continue;
        std::cout << "dTol=" << dTol << "  not reached actTol=" << std::sqrt(d2) << std::endl;
        // After ten failures the returned step is dt / 2^19, about 1.9e-6 dt. facetCurve then
        // raises it to kMinStep if it is smaller.
        return 2.0 * s * dt;
    }
}

// One try of the exact step from x: the chord end when the search met the
// acceptance test, else a negative value.
double exactTry(CExactFacetPoint &problem, double t, double end, double probe) {
    problem.x[0] = end;
    problem.x[1] = probe;
    problem.hit = false;
    problem.minimize(problem.x, 25, 0);
    // problem.x holds both the starting guess and the answer. The minimiser leaves the chord end
    // in x[0], and the step is measured from t.
    return problem.hit ? problem.x[0] - t : -1.0;
}

// The curvature step dt at t in the span [lo, hi] lengthened (or shortened) to the
// longest chord that meets dTol; a refinement below 0.3 dt is discarded.
double exactStep(CExactFacetPoint &problem, double t, double dt, double hi, double domainEnd) {
    // Once 1.2 dt would pass the span end, dt is capped at hi - t, so the guesses below stay
    // inside the span.
    if (t + 1.2 * dt > hi) dt = dt < hi - t ? dt : hi - t;
    problem.t0 = t;
    problem.startPoint = problem.curve->derivatives(0, t, 0.0)[0][0];
    // Both variables are bounded just past t (by the finite-difference step) and above by the
    // domain end, not the span end. Only the starting guesses are capped at hi.
    for (int k = 0; k < 2; ++k) {
        (*problem.m_lower)[k] = t + 5e-8;
        (*problem.m_upper)[k] = domainEnd;
    }
    const double dt0 = dt;
    // The first guess puts the chord end 1.2 dt out with the probe at its middle. If the
    // acceptance test is not met, a shorter guess of 0.3 dt follows. With t 0 and dt 0.1, the ends
    // tried are 0.12, then 0.03.
    double refined = exactTry(problem, t, std::fmin(hi, t + 1.2 * dt), t + 0.5 * dt);
    if (refined < 0.0) refined = exactTry(problem, t, std::fmin(hi, t + 0.3 * dt), t + 0.15 * dt);
    if (refined >= 0.0) dt = refined;
    // Example: with dt0 0.1, a refined step of 0.02 is discarded and 0.1 returned, while 0.05 is
    // kept.
    return dt < 0.3 * dt0 ? dt0 : dt;
}

}  // namespace

Vector &removeComponentAlong(Vector &v, const Vector &w) {
    const double ww = dotProduct(w, w);
    const double f = dotProduct(v, w) / (ww > 0.0 ? ww : 0.0);
    // Only the components present in both vectors are changed.
    for (int k = 0; k < v.n && k < w.n; ++k) v.data[k] -= f * w.data[k];
    return v;
}

CExactFacetPoint::CExactFacetPoint(CParametricGeometry *c)
    : CConjugateGradient(2, true),
      curve(c),
      t0(0.0),
      deviation(0.0),
      chordLength(0.0),
      dTol(0.0),
      x(2),
      chordDirection(c->dimension()),
      startPoint(c->dimension()),
      deviationVector(c->dimension()),
      hit(false) {
    m_bFiniteDifferences = true;
    m_fdStep = 5e-8;
    setLowerBounds(Vector(2));
    setUpperBounds(Vector(2));
}

CExactFacetPoint::~CExactFacetPoint() {}

double CExactFacetPoint::deviationAt(double u) {
    deviationVector = curve->derivatives(0, u, 0.0)[0][0];
    deviationVector.subtractInPlace(startPoint);
    return lengthOf(removeComponentAlong(deviationVector, chordDirection));
}

double CExactFacetPoint::evaluate(int, Vector &, Vector &xs, double alpha, Vector &d) {
    // The variables are read at xs + alpha d, the point the line search probes. mode and g are not
    // used.
    const double u0 = xs[0] + alpha * d[0];
    const double u1 = xs[1] + alpha * d[1];

    chordDirection = curve->derivatives(0, u0, 0.0)[0][0];
    chordDirection.subtractInPlace(startPoint);
    chordLength = lengthOf(chordDirection);
    // A chord shorter than 2.2e-8, or not finite, has no direction. Its value is fixed at 0.5
    // dTol^2, and hit keeps the value of the previous evaluation.
    if (!std::isfinite(chordLength) || chordLength < 2.2e-8) {
        chordDirection.fill(0.0);
        return 0.5 * dTol * dTol;
    }
    chordDirection.divideBy(chordLength);

    const double m = deviationAt(u1);
    deviation = m;
    hit = false;
    const double base = 0.5 * (m - dTol) * (m - dTol);
    double penalty = 0.0;
    // Nine points at tenths of the way from t0 to the chord end are checked. Only those deviating
    // more than dTol add their squared excess.
    for (int i = 1; i <= 9; ++i) {
        const double f = i / 10.0;
        const double dev = deviationAt(f * u0 + (1.0 - f) * t0);
        if (dev * dev > dTol * dTol) penalty += (dev - dTol) * (dev - dTol);
    }
    // Example with dTol 0.01: a probe deviation of 0.0097 is within 5 %, and a penalty below 1e-5
    // accepts the chord.
    if (penalty < 0.1 * dTol * dTol && std::fabs(m - dTol) < 0.05 * dTol) {
        hit = true;
        return 0.0;
    }
    // The penalty weighs ten times the probe's miss, so chords that cross the tolerance cost more
    // than a probe that misses it.
    return 10.0 * penalty + base;
}

int CParametricGeometry::facetCurve(ZQ::List<double> &params, double dTol, bool verify, int maxPoints, bool exact,
                                    bool ignoreBreaks, double maxChord) {
    if (!isCurve()) return 0;
    const Interval whole = *domain(0);
    // A curve shorter than 1e-12 gets its two domain ends, and no walk is made.
    if (length() < 1e-12) {
        params.append(whole.lo);
        params.append(whole.hi);
        return params.count;
    }

    params.clear();
    Vector breaks;
    // Without C0 breaks, or with ignoreBreaks, the whole domain is one span.
    if (!c0BreaksU(breaks) || ignoreBreaks) breaks = Vector(whole.lo, whole.hi);
    if (maxPoints < 1) maxPoints = 1;

    CExactFacetPoint *problem = nullptr;
    if (exact) {
        problem = new CExactFacetPoint(this);
        problem->dTol = dTol;
    }

    for (int i = 1; i < breaks.n; ++i) {
        Interval span;
        span.set(breaks[i - 1], breaks[i]);
        const double lo = span.lo, hi = span.hi;
        double t = lo;
        bool firstPass = true;
        for (;;) {
            // Every span after the first starts at the break the previous span already appended,
            // so its first t is not appended again.
            if (!firstPass || i == 1) params.append(t);
            firstPass = false;

            Vector **table = derivatives(2, t, 0.0);
            const double speed = lengthOf(table[1][0]);
            // Where the curve stands still (coincident control points) its curvature
            // says nothing: the walk steps over it with the smallest step, which
            // maxPoints still lengthens like any other.
            double dt = kMinStep;
            if (speed >= kVanishing) {
                // Curvature is |c' x c''| / |c'|^3, taken from the first two derivatives.
                const double k = crossLength(table[1][0], table[2][0]) / (speed * speed * speed);
                dt = curvatureStep(dTol, speed, k);
                if (problem) dt = exactStep(*problem, t, dt, hi, whole.hi);
            }
            if (dt < kMinStep) dt = kMinStep;
            // maxPoints bounds the steps per span. For example, a span of length 2 with maxPoints
            // 5000 makes every step at least 4e-4.
            if (dt < std::fabs(hi - lo) / maxPoints) dt = std::fabs(hi - lo) / maxPoints;
            if (dt > hi - t) dt = hi - t;
            if (verify) {
                bool measurable = true;
                dt = verifiedStep(this, t, dt, dTol, measurable);
                if (!measurable) {
                    // The rest of the walk goes unverified, at no more than maxPoints steps.
                    std::cout << "curve points too far out to measure: chords not verified" << std::endl;
                    verify = false;
                }
            }
            if (dt < kMinStep) dt = kMinStep;
            t += dt;
            // A t within kEndSnap of the span end is snapped: the break itself is appended and the
            // walk moves to the next span.
            if (t >= hi - kEndSnap) {
                params.append(hi);
                break;
            }
        }
    }
    delete problem;

    // The domain end is appended whenever the last parameter lies more than kEndSnap before it.
    if (params.count == 1) params.append(whole.hi);
    if (whole.hi - params.last() > kEndSnap) params.append(whole.hi);

    if (maxChord > 0.0) {
        // Chord lengths are taken from a copy of the walk while insertions go into params. shift
        // counts the parameters already inserted, so each new one lands before tb. For example, a
        // chord of length 2.5 with maxChord 1 gets 2 parameters at thirds of its interval.
        const ZQ::List<double> walked(params);
        int shift = 0;
        for (int i = 1; i < walked.count; ++i) {
            const double ta = walked[i - 1], tb = walked[i];
            const Vector pa = pointAt(ta, 0.0), pb = pointAt(tb, 0.0);
            const int n = static_cast<int>(std::floor(lengthOf(vectorDifference(pb, pa)) / maxChord));
            for (int l = 1; l <= n; ++l)
                params.insert(ta + (static_cast<double>(l) / (n + 1)) * (tb - ta), i - 1 + shift + l - 1);
            shift += n;
        }
    }
    return params.count;
}

int facetCons(NurbsSurf *surface, NurbsSurf *uvCurve, CMessPunktArray &points, double dTol, bool verify) {
    const double startU = uvCurve->startU(), endU = uvCurve->endU();
    Vector **uvTable = nullptr, **sTable = nullptr;

    auto append = [&](double t) {
        const Vector uv = uvCurve->evalPoint(t, 0.0);
        const Vector parameters(uv[0], uv[1]);
        const int k = points.append(MessPunkt(surface->evalPoint(uv[0], uv[1]), parameters));
        // AbsErr is reused to carry the uv curve's t, not an error.
        points.items[k].AbsErr = t;
    };
    auto surfacePoint = [&](double t, double out[3]) {
        const Vector uv = uvCurve->evalPoint(t, 0.0);
        const Vector p = surface->evalPoint(uv[0], uv[1]);
        for (int k = 0; k < 3; ++k) out[k] = p[k];
    };

    double t = startU;
    if (std::fabs(uvCurve->length()) < 5e-9) {
        append(startU);
        append(endU);
        return points.count;
    }

    Vector d1(3), d2(3);
    for (;;) {
        append(t);
        // evalDerivatives receives the previous table and answers the one to use. One table
        // therefore serves every step and is freed once at the end.
        uvTable = uvCurve->evalDerivatives(2, t, 0.0, uvTable);
        const double u = uvTable[0][0][0], v = uvTable[0][0][1];
        const double du = uvTable[1][0][0], dv = uvTable[1][0][1];
        const double ddu = uvTable[2][0][0], ddv = uvTable[2][0][1];
        sTable = surface->evalDerivatives(2, u, v, sTable);
        const Vector &Su = sTable[1][0], &Sv = sTable[0][1];
        const Vector &Suu = sTable[2][0], &Suv = sTable[1][1], &Svv = sTable[0][2];
        for (int k = 0; k < 3; ++k) {
            d1[k] = du * Su[k] + dv * Sv[k];
            d2[k] = du * du * Suu[k] + 2.0 * du * dv * Suv[k] + dv * dv * Svv[k] + ddu * Su[k] + ddv * Sv[k];
        }
        const double speed = lengthOf(d1);
        const double k = crossLength(d1, d2) / (speed * speed * speed);
        double dt = std::sqrt(2.0 * dTol / (k > kVanishing ? k : kVanishing) + dTol * dTol) / speed;
        if (dt > endU - t) dt = endU - t;
        // A step that is not a number, as zero speed gives, fails this test and becomes kMinStep.
        if (!(dt >= kMinStep)) dt = kMinStep;

        if (verify) {
            const MessPunkt &last = points.items[points.count - 1];
            const double lastPoint[3] = {last.Point[0], last.Point[1], last.Point[2]};
            double a[3], b[3], s = 1.0, dist2 = 0.0;
            int tries = 0;
            bool passed = false;
            // The midpoint a is measured against the chord from the last stored point to b. Each
            // failure quarters the step, and after ten failures half the last tested length is
            // kept.
            while (!passed && tries < 10) {
                s /= 2.0;
                surfacePoint(t + s * dt, a);
                surfacePoint(t + 2.0 * s * dt, b);
                dist2 = blendFactor(lastPoint, b, a, 3, nullptr);
                passed = dTol * dTol > dist2;
                if (!passed) {
                    s /= 2.0;
                    ++tries;
                }
            }
            if (!passed) std::cout << "dTol=" << dTol << "  not reached actTol=" << std::sqrt(dist2) << std::endl;
            dt = 2.0 * s * dt;
        }

        t += dt;
        // Stepping at or past endU appends endU itself and stops. Here no snap distance applies.
        if (endU <= t) {
            append(endU);
            break;
        }
    }
    freeDerivativeTable(uvTable, 3);
    freeDerivativeTable(sTable, 3);
    return points.count;
}
