/*
 * Builds a surface between two curves. It samples both at the same number of arc-length
 * parameters, pairs the samples, and fills a two-row ruled surface R while making one line curve
 * per pair. It then asks midCurveOfIndexed for a surface from those lines, swaps its u and v, and
 * extends it on sides 1 and 2. It returns that surface, or R when no mid surface results. It
 * returns null when a curve is missing or the sample counts differ or are zero.
 */
#include "toolbox/loft_between_curves.h"

#include <cfloat>

#include "containers/list.h"
#include "containers/vector.h"
#include "nurbs/knots.h"
#include "nurbs/line_curve.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/plane_projection.h"
#include "toolbox/extend_surface.h"

NurbsSurf *loftBetweenCurves(CParametricGeometry *A, CParametricGeometry *B)
{
    ZQ::List<double> LA, LB;
    if (A)
        A->arcLengthSamples(LA, 50, 10000);
    if (B)
        B->arcLengthSamples(LB, 50, 10000);
    if (!A || !B || LA.count != LB.count || LA.count == 0)
        return nullptr;
    const int n = LA.count;
    const bool closed = A->isClosed() && B->isClosed();
    int a0 = 0, b0 = 0;
    bool reversed = false;
    if (closed) {
        double best = DBL_MAX;
        // Closed curves align at the closest sample pair, checking all n^2 pairs.
        for (int i = 0; i < n; ++i) {
            const Vector P = A->pointAt(LA.items[i], 0.0);
            for (int j = 0; j < n; ++j) {
                const double d = squaredNorm(vectorDifference(B->pointAt(LB.items[j], 0.0), P));
                if (d < best) {
                    best = d;
                    a0 = i;
                    b0 = j;
                }
            }
        }
        // Opposed tangents at the aligned pair make B run backwards.
        reversed = dotProduct(normalizedVector(A->tangentAt(LA.items[a0])), normalizedVector(B->tangentAt(LB.items[b0]))) < 0;
    } else {
        const Vector chordA = vectorDifference(A->pointAt(LA.items[n - 1], 0.0), A->pointAt(LA.items[0], 0.0));
        const Vector chordB = vectorDifference(B->pointAt(LB.items[n - 1], 0.0), B->pointAt(LB.items[0], 0.0));
        reversed = dotProduct(chordA, chordB) < 0;
        // For open curves, opposed chords start B at its last sample, so b = n - 1 - k.
        b0 = reversed ? n - 1 : 0;
    }
    const knots ku(n - 1, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    const knots kv(1, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf *R = new NurbsSurf(&ku, &kv);
    ZQ::List<NurbsSurf *> rulings;
    for (int k = 0; k < n; ++k) {
        const int a = (a0 + k) % n;
        // Adding n before the second modulo keeps negative indices in range: n = 5, b0 = 1, k = 3
        // gives -2, then 3.
        const int b = ((reversed ? b0 - k : b0 + k) % n + n) % n;
        const Vector P = A->pointAt(LA.items[a], 0.0), Q = B->pointAt(LB.items[b], 0.0);
        R->setCartesianControlPointAt(k, 0, P);
        R->setCartesianControlPointAt(k, 1, Q);
        rulings.append(makeLineCurve(P, Q));
    }
    NurbsSurf *M = midCurveOfIndexed(rulings, 3, closed ? 1 : 0, nullptr, 0.5, 1);
    // The line curves are freed whether or not a mid surface was made.
    for (int k = 0; k < rulings.count; ++k)
        delete rulings.items[k];
    if (!M)
        return R;
    M->swapUV();
    for (int side : {1, 2}) {
        NurbsSurf *E = extendSurface(M, 1, 0.3, side, false, true, true);
        // Each extension replaces M only when it succeeds; the replaced surface is freed.
        if (E) {
            delete M;
            M = E;
        }
    }
    // R is freed once M takes its place.
    delete R;
    return M;
}
