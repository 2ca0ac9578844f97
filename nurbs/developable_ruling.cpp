// Developable rulings between two curves and the developable ruled surface between them.
#include "nurbs/developable_ruling.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "numerics/minimize_cg.h"
#include "numerics/numeric_helpers.h"
#include "nurbs/nurbs_edit.h"
#include "nurbs/nurbs_surf.h"

// Set only by ActiveRuling; the minimizeCG callbacks dereference it without a check.
CRulingProblem *activeRulingProblem = nullptr;

namespace {

Vector firstThree(const Vector &v) { return Vector(v[0], v[1], v[2]); }

// x + alpha d over the shorter of the two.
Vector pointOnLine(const Vector &x, double alpha, const Vector &d) {
    Vector p(x);
    for (int k = 0; k < std::min(x.n, d.n); ++k) p[k] += alpha * d[k];
    return p;
}

// Adapts the line-search callback signature of minimizeCG: a nonzero mode asks for the gradient,
// evaluated at x + alpha d.
double rulingSearchCallback(int mode, Vector &gradient, const Vector &x, double alpha, const Vector &d) {
    return activeRulingProblem->tripleProductObjective(mode != 0, pointOnLine(x, alpha, d), gradient);
}

double ruledSurfaceCallback(int mode, Vector &gradient, const Vector &x, double alpha, const Vector &d) {
    return activeRulingProblem->normalDeviationObjective(mode != 0, pointOnLine(x, alpha, d), gradient);
}

// The record made active for the lifetime of the guard.
class ActiveRuling {
public:
    // Ties the global to a scope; the destructor resets it to null on every exit from the scope.
    explicit ActiveRuling(CRulingProblem *record) { activeRulingProblem = record; }
    ~ActiveRuling() { activeRulingProblem = nullptr; }
};

}  // namespace

double componentSum(const Vector &v) {
    double s = 0.0;
    for (int k = 0; k < v.n; ++k) s += v[k];
    return s;
}

// residuals and d start with 3 entries; both are resized or reassigned by the objectives.
CRulingProblem::CRulingProblem(NurbsSurf *a, NurbsSurf *b, double s, double t)
    : curveA(a), curveB(b), tableA(nullptr), tableB(nullptr), tableOrder(-1), startS(s), startT(t), T(0.0), residuals(3), d(3),
      lengthNA(0.0), lengthNB(0.0), lengthD(0.0), lengthA(0.0), lengthB(0.0) {}

CRulingProblem::~CRulingProblem() { releaseTables(); }

void CRulingProblem::releaseTables() {
    // The caches exist only when tableOrder >= 0, and each was built with tableOrder + 1 rows, so
    // they are freed with that count.
    if (tableOrder >= 0) {
        freeDerivativeTable(tableA, tableOrder + 1);
        freeDerivativeTable(tableB, tableOrder + 1);
    }
    tableA = tableB = nullptr;
    tableOrder = -1;
}

void CRulingProblem::evaluateCurves(int order, double s, double t) {
    // A different order frees both caches, so evalDerivatives gets null and builds tables of the
    // new size. The same order hands the old tables back for reuse.
    if (tableOrder != order) releaseTables();
    tableOrder = order;
    tableA = curveA->evalDerivatives(order, s, 0.0, tableA);
    // With no curve B both tables come from curve A, at s and at t.
    tableB = (curveB ? curveB : curveA)->evalDerivatives(order, t, 0.0, tableB);
}

void CRulingProblem::crossWithAxis(int c, const Vector &v, Vector &out) {
    Vector e(3);
    e[c] = 1.0;
    out = crossProduct(e, v);
}

void CRulingProblem::unitVectorDerivative(const Vector &n, const Vector &h, double length, Vector &out) {
    out = scaledVector(1.0 / length, h);
    out.subtractInPlace(scaledVector(dotProduct(n, h) / (length * length * length), n));
}

double CRulingProblem::tripleProductObjective(bool withGradient, const Vector &st, Vector &gradient) {
    // Order 2 is needed because the gradient uses A'' and B''.
    evaluateCurves(2, st[0], st[1]);
    const Vector A = firstThree(tableA[0][0]), A1 = firstThree(tableA[1][0]), A2 = firstThree(tableA[2][0]);
    const Vector B = firstThree(tableB[0][0]), B1 = firstThree(tableB[1][0]), B2 = firstThree(tableB[2][0]);
    d = vectorDifference(B, A);
    lengthD = norm(d);
    lengthA = norm(A1);
    lengthB = norm(B1);
    // Only the first two gradient entries are written; they are zeroed first so that every early
    // return leaves a zero gradient.
    if (gradient.n < 2) gradient.resize(2);
    gradient[0] = gradient[1] = 0.0;
    if (lengthD == 0.0 || lengthA == 0.0 || lengthB == 0.0) {
        // No ruling or no tangent: no plane to lie in.
        T = 1.0;
        return 1.0;
    }
    // The triple product (A' x d) . B' divided by the three lengths, which is the scalar triple
    // product of unit vectors and lies in [-1, 1]. It is 0 exactly when the two tangents and the
    // ruling are coplanar.
    T = dotProduct(crossProduct(A1, d), B1) / (lengthB * lengthA * lengthD);
    // A near-zero T counts as a developable ruling: the answer is 0 and the gradient stays zero.
    if (std::fabs(T) < 1e-8) return 0.0;
    if (withGradient) {
        const Vector a = scaledVector(1.0 / lengthA, A1), b = scaledVector(1.0 / lengthB, B1),
                     r = scaledVector(1.0 / lengthD, d);
        Vector da, db, drs, drt;
        unitVectorDerivative(A1, A2, lengthA, da);
        unitVectorDerivative(B1, B2, lengthB, db);
        // r = d/|d|. d = B - A changes by -A' along s and by +B' along t, so drs and drt are those
        // changes carried through the unit-vector derivative.
        unitVectorDerivative(d, negatedVector(A1), lengthD, drs);
        unitVectorDerivative(d, B1, lengthD, drt);
        // By the product rule, dT/ds = (a' x r + a x r_s) . b, since b does not depend on s.
        const double dTs = dotProduct(vectorSum(crossProduct(da, r), crossProduct(a, drs)), b);
        const double dTt = dotProduct(crossProduct(a, drt), b) + dotProduct(crossProduct(a, r), db);
        // f = T^2 / 2, so each partial derivative of f is T times the matching partial derivative
        // of T.
        gradient[0] = T * dTs;
        gradient[1] = T * dTt;
    }
    return 0.5 * T * T;
}

double CRulingProblem::normalDeviationObjective(bool withGradient, const Vector &x, Vector &gradient) {
    const int n = curveA->uKnots ? curveA->nuCtrlPts() : 1;
    for (int i = 0; i < n; ++i) {
        // x holds six values per control point: A's x, y, z at 6i, then B's at 6i + 3. B is read
        // with A's count, so both curves must have n control points.
        curveA->setControlPoint(i, 0, Vector(x[6 * i], x[6 * i + 1], x[6 * i + 2]));
        curveB->setControlPoint(i, 0, Vector(x[6 * i + 3], x[6 * i + 4], x[6 * i + 5]));
    }
    // The points were just set without weights, so both curves are made polynomial.
    curveA->rational = curveB->rational = false;
    const int m = samples.n;
    residuals.resize(m);
    if (withGradient) {
        if (gradient.n < 6 * n) gradient.resize(6 * n);
        gradient.fill(0.0);
    }
    knots *K = curveA->uKnots;
    Vector e(3), h(3), dA, dB, crossE;
    for (int k = 0; k < m; ++k) {
        residuals[k] = 0.0;
        // Both curves are evaluated at the same parameter, so ruling k joins A(u) and B(u).
        evaluateCurves(1, samples[k], samples[k]);
        const Vector A1 = firstThree(tableA[1][0]), B1 = firstThree(tableB[1][0]);
        d = vectorDifference(firstThree(tableB[0][0]), firstThree(tableA[0][0]));
        const Vector nA = crossProduct(A1, d), nB = crossProduct(B1, d);
        lengthNA = norm(nA);
        lengthNB = norm(nB);
        // A ruling along a tangent (or of length 0) has no normal to compare.
        if (lengthNA == 0.0 || lengthNB == 0.0) continue;
        const Vector D = vectorDifference(scaledVector(1.0 / lengthNA, nA), scaledVector(1.0 / lengthNB, nB));
        const double r = dotProduct(D, D);
        // Guards against a negative rounding result; a zero residual adds nothing.
        residuals[k] = r > 0.0 ? r : 0.0;
        if (!withGradient || !K) continue;
        double t = samples[k];
        const int s = K->findSpan(t);
        const int p = K->p;
        const std::vector<Vector> &basis = K->basisDerivatives(s, 1, t);
        for (int X = 0; X <= p; ++X) {
            // Folds the span index into 0 .. n - 1: with n = 5, index 6 maps to 1 and index -1
            // maps to 4.
            const int j = ((s - p + X) % n + n) % n;  // wrapped indices fold onto their points
            const double N = basis[0][X], N1 = basis[1][X];
            for (int c = 0; c < 3; ++c) {
                crossWithAxis(c, d, crossE);  // e_c x d
                e.fill(0.0);
                e[c] = 1.0;
                const Vector Ae = crossProduct(A1, e), Be = crossProduct(B1, e);
                // A's point j along e_c.
                Vector hA = scaledVector(N1, crossE);
                hA.subtractInPlace(scaledVector(N, Ae));
                unitVectorDerivative(nA, hA, lengthNA, dA);
                unitVectorDerivative(nB, scaledVector(-N, Be), lengthNB, dB);
                // The derivative of |D|^2 / 2 is D . dD, with dD = dA - dB.
                gradient[6 * j + c] += dotProduct(D, vectorDifference(dA, dB));
                // B's point j along e_c.
                unitVectorDerivative(nA, scaledVector(N, Ae), lengthNA, dA);
                Vector hB = scaledVector(N1, crossE);
                hB.addInPlace(scaledVector(N, Be));
                unitVectorDerivative(nB, hB, lengthNB, dB);
                gradient[6 * j + c + 3] += dotProduct(D, vectorDifference(dA, dB));
            }
        }
    }
    return 0.5 * componentSum(residuals);
}

// f0 must be the objective at x. Each entry is (f(x + h e_i) - f0) / h, with h = 1e-6. Every
// evaluation writes its perturbed x into the control points of both curves.
void CRulingProblem::finiteDifferenceGradient(double f0, Vector &x, Vector &out) {
    const double h = 1e-6;
    out.resize(x.n);
    Vector unused;
    for (int i = 0; i < x.n; ++i) {
        const double saved = x[i];
        x[i] = saved + h;
        out[i] = (normalDeviationObjective(false, x, unused) - f0) / h;
        x[i] = saved;
    }
}

bool findDevelopableRuling(NurbsSurf *curveA, NurbsSurf *curveB, double &s, double &t) {
    CRulingProblem record(curveA, curveB, s, t);
    ActiveRuling active(&record);
    // The two unknowns (s, t) start at the caller's values.
    Vector x(s, t);
    minimizeCG(rulingSearchCallback, nullptr, x, 2, 0, 45, nullptr, nullptr, 0, nullptr, nullptr,
               -std::sqrt(DBL_MAX));
    Vector unused(2);
    // The objective is recomputed at the final x, so the test below matches the returned (s, t)
    // and not the minimiser's last trial point.
    const double f = record.tripleProductObjective(false, x, unused);
    s = x[0];
    t = x[1];
    return f < 1e-16;
}

NurbsSurf *developableRuledSurface(NurbsSurf *curveA, NurbsSurf *curveB, int maxIterations) {
    NurbsSurf *result = nullptr;
    {
        CRulingProblem record(curveA, curveB, 0.0, 0.0);
        ActiveRuling active(&record);
        const int n = curveA->uKnots ? curveA->nuCtrlPts() : 1;
        Vector x(6 * n);
        for (int i = 0; i < n; ++i) {
            double w = 1.0;
            // The weights are not used: x holds only the Cartesian parts, and the objective later
            // sets unweighted points.
            const Vector a = curveA->pointAndWeight(i, 0, w), b = curveB->pointAndWeight(i, 0, w);
            for (int c = 0; c < 3; ++c) {
                x[6 * i + c] = a[c];
                x[6 * i + 3 + c] = b[c];
            }
        }
        if (curveA->uKnots) {
            Vector breaks;
            curveA->uKnots->breakpoints(breaks, 0);
            // The objective samples the breakpoints of A refined by 6 values between neighbours.
            // With no knot vector, samples stays empty and the objective is 0.
            record.samples = Vector(breaks, 6);
        }
        minimizeCG(ruledSurfaceCallback, nullptr, x, 6 * n, 0, maxIterations, nullptr, nullptr, 1, nullptr, nullptr,
                   -std::sqrt(DBL_MAX));

        const knots linear(1, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
        result = new NurbsSurf(&linear, curveA->uKnots);
        for (int col = 0; col < n; ++col) {
            double w = 1.0;
            // The optimised points are read back from the curves, because every objective
            // evaluation wrote its x into them.
            result->setControlPoint(0, col, curveA->pointAndWeight(col, 0, w));
            result->setControlPoint(1, col, curveB->pointAndWeight(col, 0, w));
        }
        result->rational = false;
    }
    return result;
}

bool ruledSurfaceNormalTwist(NurbsSurf *surface, ZQ::Array<double> &parameters, ZQ::Array<double> &angles,
                             double tolerance) {
    parameters.clear(false);
    angles.clear(false);
    double smallest = 360.0;
    // With u of degree 1 a swapped copy is used, so the linear direction is always v below. The
    // copy is deleted on both returns.
    NurbsSurf *swapped = surface->uKnots && surface->uKnots->p == 1 ? swapUVCopy(surface) : nullptr;
    NurbsSurf *working = swapped ? swapped : surface;
    if (!working->vKnots || working->vKnots->p != 1 || !working->uKnots) {
        delete swapped;
        return false;
    }
    Vector breaks;
    working->uKnots->breakpoints(breaks, 0);
    // The breakpoints of u, refined by 10 values between neighbours.
    const Vector U(breaks, 10);
    parameters.reserve(U.n);
    angles.reserve(U.n);
    const double vStart = working->startV(), vEnd = working->endV();
    for (int k = 0; k < U.n; ++k) {
        const Vector nStart = working->unitNormalAt(U[k], vStart), nEnd = working->unitNormalAt(U[k], vEnd);
        parameters.append(U[k]);
        // The cosine is clamped because rounding can push it just past +-1, where acos answers
        // NaN.
        const double c = std::min(1.0, std::max(-1.0, cosAngle(nStart, nEnd)));
        const double angle = std::acos(c) * 180.0 / M_PI;
        angles.append(angle);
        smallest = std::min(smallest, angle);
    }
    delete swapped;
    // smallest starts at 360, so with no samples the result is 360 < tolerance.
    return smallest < tolerance;
}
