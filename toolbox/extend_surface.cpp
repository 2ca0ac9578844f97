#include "toolbox/extend_surface.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "numerics/matrix.h"
#include "containers/vector.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "toolbox/boundary_side.h"

namespace {

bool isCurve(const NurbsSurf *s) { return !s->vKnots || s->vKnots->n == 0; }

// Inserts the start of the last u span (the value of knot index n) up to full multiplicity, so
// that the last span becomes a Bezier span; answers the copies inserted.
int makeLastSpanBezier(NurbsSurf *W, double tn)
{
    const knots *K = W->uKnots;
    const int missing = K->p - K->multiplicityAt(K->n);
    return missing > 0 ? W->insertKnot(tn, missing, 0) : 0;
}

// A new curve on K whose control points 0 .. n are the stored points of row `row` of W.
NurbsSurf *rowOnKnots(NurbsSurf *W, const knots &K, int row, int n)
{
    NurbsSurf *R = new NurbsSurf(&K, nullptr);
    for (int k = 0; k <= n; ++k)
        R->setControlPointRaw(k, 0, W->controlPointAt(k, row));
    return R;
}

// Row `row` of the result (created on the first call, on u and v) from R's control points
// first, first + 1, ...: false, with nothing written, when R holds another number of them than
// the result has in u.
bool placeRow(NurbsSurf *&result, const knots &u, const knots *v, NurbsSurf *R, int first, int row)
{
    if (!result)
        result = new NurbsSurf(&u, v);
    const int count = result->nuCtrlPts();
    if (R->nuCtrlPts() - first != count) {
        std::cout << "extension: rows ended with different control-point counts" << std::endl;
        return false;
    }
    for (int k = 0; k < count; ++k)
        result->setControlPointRaw(k, row, R->controlPointAt(first + k, 0));
    return true;
}

// Removes up to num copies of the value from the curve within 0.001; answers the copies removed.
int removeCopies(NurbsSurf *R, double value, int num)
{
    int removed = 0;
    if (num <= 0)
        return 0;
    double u = value;
    const int r = R->uKnots->findSpan(u);
    R->removeKnot(r, num, removed, 0.001);
    return removed;
}

// Releases the working copy; answers the result with its rational flag recomputed, or null
// (the result released) after a failed row.
NurbsSurf *finishRows(NurbsSurf *W, NurbsSurf *result, bool failed)
{
    delete W;
    if (failed) {
        delete result;
        return nullptr;
    }
    result->rational = NurbsSurf::isRational(result);
    return result;
}

}  // namespace

NurbsSurf *extendSurface(const NurbsSurf *surface, int continuity, double fraction, int side, bool pieceOnly,
                         bool removeKnots, bool fullRemoval)
{
    if (!surface || !surface->uKnots || !(fraction > 0.0))
        return nullptr;
    NurbsSurf *W = new NurbsSurf(*surface);
    bool reversed = false, swapped = false;
    orientSideToUEnd(W, side, reversed, swapped);
    if (!W->uKnots || W->uKnots->endCondition == knots::CyclicEnd) {
        delete W;
        return nullptr;
    }
    const int p = W->uKnots->p;
    const int a = std::clamp(continuity, 0, p);
    const int N = W->uKnots->n;
    const double tn = W->uKnots->value(N), tE = W->uKnots->value(N + 1);
    double newEnd = tE + fraction * (tE - tn);
    if (std::fabs(newEnd - tE) < 1e-8)
        newEnd = tE + 1e-7;
    const int inserted = makeLastSpanBezier(W, tn);
    const int n = W->uKnots->n;
    knots K(*W->uKnots);
    K.extendEnd(1, newEnd, p);
    double t = tE;
    const int span = K.findSpan(t);
    const knots piece(p, p, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    const bool curve = isCurve(W);

    NurbsSurf *result = nullptr;
    bool failed = false;
    Vector L, Rr;
    for (int row = 0; row < W->nvCtrlPts() && !failed; ++row) {
        NurbsSurf *R = rowOnKnots(W, K, row, n);
        double w = 1.0;
        const Vector Pn = W->pointAndWeight(n, row, w), Pm = W->pointAndWeight(n - 1, row, w);
        Vector o = vectorDifference(Pn, Pm);
        o.scaleBy(fraction);

        // Row k: the k-th derivative of the homogeneous row from the right of t_E equals the one
        // from the left; lower triangular in the unknowns X_n .. X_(n+a).
        CMatrix A(a + 1, a + 1);
        Vector b[4] = {Vector(a + 1), Vector(a + 1), Vector(a + 1), Vector(a + 1)};
        for (int k = 0; k <= a; ++k) {
            K.basisRowsAtKnot(span, k, L, Rr);
            for (int j = 0; j <= k; ++j) {
                A.at(k, j) = Rr[j];
                const Vector &P = W->controlPointAt(n - j, row);
                for (int d = 0; d < 4; ++d)
                    b[d][k] += L[p - j] * P[d];
            }
        }
        if (A.factorize(SingularStop, 2.2e-16) == 1) {
            std::cout << "Matrix is exactly Singular !" << std::endl;
            failed = true;
        } else {
            Vector x[4] = {Vector(a + 1), Vector(a + 1), Vector(a + 1), Vector(a + 1)};
            for (int d = 0; d < 4; ++d)
                A.solve(x[d], b[d]);
            for (int k = 0; k <= a && !failed; ++k) {
                if (std::fabs(x[3][k] - 1.0) < 1e-6)
                    x[3][k] = 1.0;
                if (!(x[3][k] > 0.0)) {
                    std::cout << "extendSurface: weight " << x[3][k] << " at the extension" << std::endl;
                    failed = true;
                }
                Vector h(4);
                for (int d = 0; d < 4; ++d)
                    h[d] = x[d][k];
                R->setControlPointRaw(n + k, 0, h);
            }
        }
        if (failed) {
            delete R;
            break;
        }
        for (int D = n + a + 1; D <= n + p; ++D) {
            Vector prev;
            R->cartesianControlPoint(D - 1, 0, prev);
            R->setControlPoint(D, 0, Vector(prev[0] + o[0], prev[1] + o[1], prev[2] + o[2]));
        }
        R->rational = NurbsSurf::isRational(R);
        if (removeKnots && !pieceOnly) {
            removeCopies(R, tn, inserted);
            removeCopies(R, tE, fullRemoval ? a : a - 1);
        }
        if (curve && !pieceOnly) {
            result = R;
            break;
        }
        if (pieceOnly)
            failed = !placeRow(result, piece, W->vKnots, R, R->nuCtrlPts() - (p + 1), row);
        else
            failed = !placeRow(result, *R->uKnots, W->vKnots, R, 0, row);
        delete R;
    }
    if (!failed)
        restoreSideOrientation(result, reversed, swapped);
    return finishRows(W, result, failed);
}

NurbsSurf *extendCubicEnd(const NurbsSurf *surface, double fraction, Vector *endPoint, bool removeAll)
{
    if (!surface)
        return nullptr;
    NurbsSurf *W = new NurbsSurf(*surface);
    if (!W->uKnots || W->uKnots->endCondition == knots::CyclicEnd || W->uKnots->p != 3 || !(fraction > 0.0))
        return W;
    const int N = W->uKnots->n;
    const double tn = W->uKnots->value(N), tE = W->uKnots->value(N + 1);
    const double newEnd = tE + fraction * (tE - tn);
    const int inserted = makeLastSpanBezier(W, tn);
    const int n = W->uKnots->n;
    knots K(*W->uKnots);
    K.extendEnd(1, newEnd, 3);
    const double q = (tE - tn) / (newEnd - tn);
    if (endPoint) {
        endPoint->resize(4);
        (*endPoint)[3] = 1.0;
    }
    double t = tE;
    const int span = K.findSpan(t);
    Vector L3, R3;
    K.basisRowsAtKnot(span, 3, L3, R3);
    const int c = removeAll ? 3 : 2;

    NurbsSurf *result = nullptr;
    bool failed = false;
    for (int row = 0; row < W->nvCtrlPts() && !failed; ++row) {
        NurbsSurf *R = rowOnKnots(W, K, row, n);
        // The last span as the part [0, q] of one cubic over [t_n, newEnd]: L, I and G are the
        // first three control points of the part [q, 1].
        const Vector O = W->controlPointAt(n - 3, row), Nn = W->controlPointAt(n - 2, row);
        const Vector M = W->controlPointAt(n - 1, row), Lp = W->controlPointAt(n, row);
        Vector I(4), F(4), G(4), X(4);
        for (int d = 0; d < 4; ++d) {
            I[d] = (Lp[d] - (1.0 - q) * M[d]) / q;
            F[d] = (M[d] - (1.0 - q) * Nn[d]) / q;
        }
        for (int d = 0; d < 4; ++d) {
            G[d] = (I[d] - (1.0 - q) * F[d]) / q;
            X[d] = (L3[0] * O[d] + L3[1] * Nn[d] + L3[2] * M[d] + L3[3] * Lp[d] - R3[0] * Lp[d] - R3[1] * I[d] -
                    R3[2] * G[d]) /
                   R3[3];
        }
        R->setControlPointRaw(n + 1, 0, I);
        R->setControlPointRaw(n + 2, 0, G);
        if (endPoint)
            R->setControlPoint(n + 3, 0, *endPoint);
        else
            R->setControlPointRaw(n + 3, 0, X);

        R->rational = NurbsSurf::isRational(R);
        const int atStart = removeCopies(R, tn, c);
        if (atStart < inserted) {
            std::cout << "removed u0=" << tn << " only " << atStart << " times (expected: 2) ";
            R->write(std::cout);
            std::cout << std::endl;
        }
        const int atEnd = removeCopies(R, tE, c);
        if (atEnd != 2) {
            std::cout << "removed u1=" << tE << " only " << atEnd << " times (expected 2)";
            R->write(std::cout);
            std::cout << std::endl;
        }
        if (isCurve(W)) {
            result = R;
            break;
        }
        failed = !placeRow(result, *R->uKnots, W->vKnots, R, 0, row);
        delete R;
    }
    return finishRows(W, result, failed);
}
