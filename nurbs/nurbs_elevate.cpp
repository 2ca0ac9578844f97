// NurbsSurf: degree elevation through the Bezier segments (every breakpoint
// inserted up to the degree, each segment raised by the Bezier formula, the
// inserted knots removed again within 1e-6), row by row for surfaces, and the
// direct formula for a curve of one Bezier segment.
#include <vector>

#include "nurbs/nurbs_edit.h"
#include "nurbs/nurbs_surf.h"

namespace {

inline int wrapIndex(int i, int count) {
    const int m = count > 0 ? count : 1;
    const int r = i % m;
    return r < 0 ? r + m : r;
}

// W decomposed into Bezier segments in u (every row of it): a new object one u
// degree higher on the elevated knot vector, each segment raised by the formula.
NurbsSurf *bezierElevate(NurbsSurf &W) {
    knots *KW = W.uKnots;
    const int p = KW->p;
    double a = W.startU();
    const int s0 = KW->findSpan(a) - p;
    Vector B;
    KW->breakpoints(B, 1);
    knots K(*KW);
    K.elevateDegree();

    NurbsSurf *E = new NurbsSurf(&K, W.vKnots);
    const int m = W.nuCtrlPts(), nv = W.nvCtrlPts();
    const int countE = E->nuCtrlPts();
    std::vector<Vector> Q;
    for (int j = 0; j < nv; ++j) {
        auto P = [&](int i) -> const Vector & { return W.controlNet[wrapIndex(i, m) + j * m]; };
        Q.clear();
        for (int i = 0; i <= s0; ++i) Q.push_back(P(i));
        for (int k = 0; k + 1 < B.n; ++k) {
            for (int jj = 1; jj <= p; ++jj) {
                const double alpha = double(jj) / (p + 1);
                const Vector &A = P(k * p + s0 + jj - 1), &C = P(k * p + s0 + jj);
                Vector q(A.n);
                for (int c = 0; c < A.n; ++c) q[c] = alpha * A[c] + (1.0 - alpha) * C[c];
                Q.push_back(q);
            }
            Q.push_back(P(k * p + p + s0));
        }
        for (int i = p * (B.n - 1) + s0 + 1; i <= K.n; ++i) Q.push_back(P(i));
        for (int w = 0; w < countE + s0 && w < static_cast<int>(Q.size()); ++w) E->controlPointRef(w, j) = Q[w];
    }
    return E;
}

// Raises the u degree of a curve or of every row of a surface by one and takes the
// knots of the decomposition out again (on a surface all or nothing across rows).
void elevateInU(NurbsSurf *object) {
    NurbsSurf W(*object);
    ZQ::Array<int> counts;
    ZQ::Array<double> values;
    decomposeToBezier(&W, &counts, &values);
    NurbsSurf *E = bezierElevate(W);
    for (int k = 0; k < values.count; ++k) {
        double b = values.items[k];
        const int r = E->uKnots->findSpan(b);
        int removed = 0;
        E->removeKnot(r, counts.items[k], removed, 1e-6);
    }
    object->assign(*E);
    delete E;
}

}  // namespace

void decomposeToBezier(NurbsSurf *surface, ZQ::Array<int> *counts, ZQ::Array<double> *values) {
    if (counts) counts->clear(false);
    if (values) values->clear(false);
    if (!surface || !surface->uKnots) return;
    knots *K = surface->uKnots;
    const int p = K->p;
    Vector B;
    K->breakpoints(B, K->endCondition == knots::CyclicEnd ? 2 : 1);
    for (int k = 0; k < B.n; ++k) {
        const double b = B[k];
        if (values) values->append(b);
        const int c = surface->insertKnot(b, p - surface->uKnots->multiplicityOf(b), 0);
        if (counts) counts->append(c);
    }
}

void elevateDegree(NurbsSurf *surface, int direction) {
    if (!surface || !surface->uKnots || !surface->vKnots) return;
    const bool rational = surface->rational;
    if (surface->vKnots->n > 0) {
        elevateDegreeByRows(surface, direction);
    } else {
        elevateInU(surface);
    }
    surface->rational = rational;
}

void elevateDegreeByRows(NurbsSurf *surface, int direction) {
    if (!surface || !surface->uKnots || !surface->vKnots) return;
    const bool rational = surface->rational;
    if (direction == 1) surface->swapUV();
    elevateInU(surface);
    surface->rational = rational;
    if (direction == 1) surface->swapUV();
}

NurbsSurf *elevateBezierCurve(NurbsSurf *curve) {
    if (!curve || !curve->uKnots) return nullptr;
    knots *K = curve->uKnots;
    const int n = K->n, p = K->p;
    Vector v(n + p + 4);
    v[0] = K->value(0);
    for (int i = 0; i <= n + p + 1; ++i) v[i + 1] = K->value(i);
    v[n + p + 3] = K->value(n + p + 1);
    const knots raised(v, n + 1, p + 1);
    NurbsSurf *result = new NurbsSurf(&raised, nullptr);
    const Vector *P = curve->controlNet;
    result->setControlPointRaw(0, 0, P[0]);
    result->setControlPointRaw(n + 1, 0, P[n]);
    for (int i = 1; i <= n; ++i) {
        const double a = double(i) / (n + 1);
        Vector q(P[i].n);
        for (int c = 0; c < q.n; ++c) q[c] = a * P[i - 1][c] + (1.0 - a) * P[i][c];
        result->setControlPointRaw(i, 0, q);
    }
    result->rational = NurbsSurf::isRational(result);
    return result;
}
