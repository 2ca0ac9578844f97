// NurbsSurf: knot removal within a tolerance (curves, and surfaces all or nothing
// across their rows), the sweep over one direction, simplification of both
// directions, and the re-approximation of a curve by a conversion of itself.
#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>
#include <vector>

#include "numerics/progress.h"
#include "nurbs/constraint.h"
#include "nurbs/curve_conversion.h"
#include "nurbs/nearest_parameters.h"
#include "nurbs/nurbs_edit.h"
#include "nurbs/nurbs_surf.h"

namespace {

inline int wrapIndex(int i, int count) {
    const int m = count > 0 ? count : 1;
    const int r = i % m;
    return r < 0 ? r + m : r;
}

// Euclidean distance over all homogeneous components.
double distance(const Vector &a, const Vector &b) {
    double s = 0.0;
    for (int c = 0; c < a.n; ++c) {
        const double d = a.data[c] - b.data[c];
        s += d * d;
    }
    return s > 0.0 ? std::sqrt(s) : 0.0;
}

// out = (P - f temp) / g, undivided when g is 0.
void solveLeft(Vector &out, const Vector &P, const Vector &other, double f, double g) {
    out.resize(P.n);
    for (int c = 0; c < P.n; ++c) {
        const double v = P.data[c] - f * other.data[c];
        out.data[c] = g != 0.0 ? v / g : v;
    }
}

// The removal of up to num copies of U[r] from the points W[0..n] of one curve of
// the knot vector K (degree p), in place; the knot vector itself is not changed.
// Answers the copies removed; `highest` receives the highest index written.
int removeFromPoints(knots &K, std::vector<Vector> &W, int r, int num, double tol, std::vector<Vector> &temp,
                     int &highest) {
    const int p = K.p, n = K.n;
    highest = -1;
    if (!(p < r && r <= n) || num <= 0) return 0;
    const int s = K.multiplicityAt(r);
    if (s > p) return 0;
    if (num > s) num = s;
    // On a cyclic vector the copies at and below the domain start stay.
    if (K.endCondition == knots::CyclicEnd && num > r - p) num = r - p;

    const double u = K.value(r);
    const int fout = (2 * r - s - p) / 2;
    int last = r - s, first = r - p;
    temp.resize(2 * p + 1);
    Vector candidate;
    int t = 0;
    for (t = 0; t < num; ++t) {
        const int off = first - 1;
        if (off < 0) break;
        temp[0] = W[off];
        temp[last + 1 - off] = W[last + 1];
        int i = first, j = last, ii = 1, jj = last - off;
        while (j - i > t) {
            const double ai = (u - K.value(i)) / (K.value(i + p + 1 + t) - K.value(i));
            const double aj = (u - K.value(j - t)) / (K.value(j + p + 1) - K.value(j - t));
            solveLeft(temp[ii], W[i], temp[ii - 1], 1.0 - ai, ai);
            solveLeft(temp[jj], W[j], temp[jj + 1], aj, 1.0 - aj);
            ++i;
            ++ii;
            --j;
            --jj;
        }
        bool removable;
        if (j - i < t) {
            removable = distance(temp[ii - 1], temp[jj + 1]) <= tol;
        } else {
            const double ai = (u - K.value(i)) / (K.value(i + p + 1 + t) - K.value(i));
            const Vector &a = temp[ii + t + 1], &b = temp[ii - 1];
            candidate.resize(a.n);
            for (int c = 0; c < a.n; ++c) candidate.data[c] = ai * a.data[c] + (1.0 - ai) * b.data[c];
            removable = distance(W[i], candidate) < tol;
        }
        if (!removable) break;
        i = first;
        j = last;
        while (j - i > t) {
            W[i] = temp[i - off];
            W[j] = temp[j - off];
            if (j > highest) highest = j;
            if (i > highest) highest = i;
            ++i;
            --j;
        }
        --first;
        ++last;
    }
    if (t == 0) return 0;

    // Close the gap of the t points that are no longer needed.
    int j = fout, i = j;
    for (int k = 1; k <= t - 1; ++k) {
        if (k % 2 == 1)
            ++i;
        else
            --j;
    }
    for (int k = i + 1; k <= n; ++k) {
        W[j] = W[k];
        ++j;
    }
    return t;
}

// The new net entries 0 .. N' - 1 of one curve after t copies were removed from
// its points W (n + 1 of them before the removal).  A cyclic curve takes its
// points through the wrap of the new vector: all of 0 .. n' in order when the
// changes reached the repeated tail, else 0 .. N' - 1.
void finalPoints(const std::vector<Vector> &W, int nNew, int countNew, int p, bool cyclic, int highest,
                 std::vector<Vector> &out) {
    out.resize(countNew);
    for (int i = 0; i < countNew; ++i) out[i] = W[i];
    if (cyclic && highest >= nNew - p)
        for (int i = 0; i <= nNew; ++i) out[wrapIndex(i, countNew)] = W[i];
}

// The u knots of the surface lose t copies of u; false (nothing changed) when a
// cyclic vector would not stay healthy.
bool replaceKnots(NurbsSurf &s, int t, double u) {
    knots *K = s.uKnots;
    if (K->endCondition != knots::CyclicEnd) {
        K->removeKnot(K->distinctIndexOf(u), t);
        return true;
    }
    knots *fresh = new knots(*K);
    fresh->removeKnot(fresh->distinctIndexOf(u), t);
    if (!fresh->isHealthy || fresh->n != K->n - t) {
        delete fresh;
        return false;
    }
    delete s.uKnots;
    s.uKnots = fresh;
    return true;
}

}  // namespace

void NurbsSurf::removeKnot(int r, int num, int &removed, double tol) {
    removed = 0;
    knots *K = uKnots;
    if (!K || !K->isHealthy || num <= 0) return;
    const int p = K->p, n = K->n;
    if (!(p < r && r <= n)) return;
    const bool cyclic = K->endCondition == knots::CyclicEnd;
    const int N = nuCtrlPts(), nv = nvCtrlPts();
    const double u = K->value(r);

    std::vector<Vector> W(n + 1), temp, out;
    if (!vKnots || vKnots->n <= 0) {
        // A curve.
        for (int i = 0; i <= n; ++i) W[i] = controlNet[wrapIndex(i, N)];
        int highest = -1;
        const int t = removeFromPoints(*K, W, r, num, tol, temp, highest);
        if (t == 0) return;
        if (!replaceKnots(*this, t, u)) return;
        finalPoints(W, n - t, N - t, p, cyclic, highest, out);
        for (int i = 0; i < N - t; ++i) controlNet[i] = out[i];
        removed = t;
        return;
    }

    // A surface: every row must lose exactly num copies, or nothing changes.
    const int countNew = N - num;
    std::vector<Vector> rows(static_cast<size_t>(countNew > 0 ? countNew : 0) * nv);
    for (int j = 0; j < nv; ++j) {
        for (int i = 0; i <= n; ++i) W[i] = controlNet[wrapIndex(i, N) + j * N];
        int highest = -1;
        const int t = removeFromPoints(*K, W, r, num, tol, temp, highest);
        if (t != num) return;
        finalPoints(W, n - t, countNew, p, cyclic, highest, out);
        for (int i = 0; i < countNew; ++i) rows[i + j * countNew] = out[i];
    }
    if (!replaceKnots(*this, num, u)) return;
    for (int k = 0; k < countNew * nv; ++k) controlNet[k] = rows[k];
    removed = num;
}

int removeRemovableKnots(NurbsSurf *surface, double tol, CProgress *progress) {
    if (!surface || !surface->uKnots) return 0;
    const bool cyclic = surface->uKnots->endCondition == knots::CyclicEnd;
    int i = cyclic ? 1 : surface->uKnots->p + 1;
    int total = 0;
    for (;;) {
        const knots *K = surface->uKnots;
        if (i > (cyclic ? K->n + 1 : K->n)) break;
        if (progress) {
            progress->step(1);
            if (progress->isAborted()) break;
        }
        const int h = K->multiplicityAt(i);
        int removed = 0;
        surface->removeKnot(i, h, removed, tol);
        total += removed;
        if (removed < h) ++i;
    }
    return total;
}

int simplify(NurbsSurf *surface, double tol, CProgress *progress) {
    if (!surface || !surface->uKnots || !surface->vKnots) return 0;
    if (progress) {
        progress->setText("simplify");
        progress->start(1, surface->nuCtrlPts() + surface->nvCtrlPts() - surface->uKnots->p - surface->vKnots->p);
    }
    const int removedU = removeRemovableKnots(surface, tol, progress);
    surface->swapUV();
    const int removedV = removeRemovableKnots(surface, tol, progress);
    surface->swapUV();
    return removedU + removedV;
}

bool reapproximateCurve(NurbsSurf *curve, double tol, bool flag) {
    (void)flag;
    if (!curve || !curve->uKnots) return false;
    if (curve->uKnots->endCondition == knots::CyclicEnd) {
        std::cout << "reapproximateCurve: a cyclic curve is not re-approximated" << std::endl;
        return false;
    }
    bool converged = false;
    std::unique_ptr<NurbsSurf> converted(
        toNurbsLengthChecked(curve, tol, curve->uKnots->p, true, true, !curve->isClosed(), false, &converged));
    // Each control point moves by the step that takes the curve, at the control point's
    // Greville parameter, onto the conversion; knots, weights and count stay.  Every point
    // of the curve then moves by a weighted mean of those steps, so the curve follows the
    // conversion and stays within the longest step of itself.  (Control points put on the
    // conversion itself would move the curve by as much as it lies off its control
    // polygon, whatever the tolerance.)  The steps, not the conversion's own verdict, decide:
    // a conversion that misses the curve somewhere (a closed curve whose seam is a corner
    // comes back rounded there) still serves where its steps stay within tol, and one that
    // misses it at a control point's parameter leaves the curve as it is.
    const int m = curve->nuCtrlPts();
    std::vector<Vector> steps(m);
    bool within = converted != nullptr;
    for (int i = 0; within && i < m; ++i) {
        const Vector P = curve->evalPoint(curve->uKnots->grevilleAt(i), 0.0);
        double t = converted->startU();
        within = nearestParameterBySampling(P, converted.get(), &t, nullptr);
        const Vector Q = converted->evalPoint(t, 0.0);
        steps[i] = Vector(Q[0] - P[0], Q[1] - P[1], Q[2] - P[2]);
        within = within && norm(steps[i]) <= tol;
    }
    if (!within) {
        std::cout << "reapproximateCurve: no conversion within " << tol << ", the curve stays" << std::endl;
        return false;
    }
    for (int i = 0; i < m; ++i) {
        const Vector C = curve->cartesianControlPointValue(i, 0);
        curve->setCartesianControlPointAt(i, 0, Vector(C[0] + steps[i][0], C[1] + steps[i][1], C[2] + steps[i][2]));
    }
    return true;
}
