/*
 * Fits a control net to data points by alternating point inversion with a linear least-squares
 * solve of x, y and z by conjugate gradients. Each pass rebuilds a dense design matrix whose row r
 * holds the tensor-product basis values at point r's parameters (fillRow). solveAndWrite starts
 * the solves from the current net and writes back only the interior index ranges (interiorU and
 * the v range each fit picks), so the boundary control points stay where they were. simpleNewton
 * adds a residual check that rolls back a worsening pass; simpleApprox runs a fixed number of
 * passes on points sampled from curves.
 */
#include "nurbs/simple_fits.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "numerics/least_squares_cg.h"
#include "numerics/matrix.h"
#include "numerics/point_statistics.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/point_inversion.h"
#include "nurbs/sampling.h"

namespace {

// A null knot vector counts as not cyclic.
bool isCyclic(const knots *kv) { return kv && kv->endCondition == knots::CyclicEnd; }

// The index range of the control points that a fit writes in one direction.
struct Range {
    int first, last;
};

// Row r of A: the tensor-product basis values at point r's parameters.
void fillRow(CMatrix &A, int r, NurbsSurf *S, const MessPunkt &point) {
    // The row has nu nv entries, control point (i, j) at j nu + i; only (pu + 1)(pv + 1) of them
    // are non-zero.
    Vector &row = A.rowData[r];
    row.fill(0.0);
    const int nu = S->nuCtrlPts(), nv = S->nvCtrlPts();
    knots *uk = S->uKnots, *vk = S->vKnots;
    double u = point.uv[0];
    const int su = uk->findSpan(u);
    const Vector Nu = uk->basisDerivatives(su, 0, u)[0];
    Vector Nv(1);
    Nv[0] = 1.0;
    int sv = 0, pv = 0;
    if (vk && vk->n != 0) {
        // A point with a single parameter on a surface is placed at the start of v.
        double v = point.uv.n > 1 ? point.uv[1] : S->startV();
        sv = vk->findSpan(v);
        pv = vk->p;
        Nv = vk->basisDerivatives(sv, 0, v)[0];
    }
    const int pu = uk->p;
    for (int l = 0; l <= pv; ++l)
        for (int k = 0; k <= pu; ++k) {
            // Indices below zero wrap to the end, as on cyclic knots: su = 1, pu = 3, k = 0 gives
            // -2, and with nu = 10 that becomes 8.
            const int j = ((sv - pv + l) % nv + nv) % nv, i = ((su - pu + k) % nu + nu) % nu;
            row[j * nu + i] = Nu[k] * Nv[l];
        }
}

// The three coordinate solves from the current net; the interior control points take the
// solutions with weight 1.
void solveAndWrite(NurbsSurf *S, CMatrix &A, CMessPunktSubset &points, int iterations, Range iu, Range jv) {
    const int nu = S->nuCtrlPts(), nv = S->nvCtrlPts();
    // Each x[c] holds the net's current coordinates before it goes to solveLeastSquaresCG.
    Vector x[3] = {Vector(nu * nv), Vector(nu * nv), Vector(nu * nv)};
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i) {
            const Vector P = S->cartesianControlPointValue(i, j);
            for (int c = 0; c < 3; ++c)
                x[c][j * nu + i] = P[c];
        }
    Vector rhs(points.size());
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < points.size(); ++r)
            rhs[r] = points[r].Point[c];
        solveLeastSquaresCG(A, rhs, x[c], iterations);
    }
    // Solution entries outside the interior ranges are dropped, so boundary control points keep
    // their old positions and weights.
    for (int j = jv.first; j <= jv.last; ++j)
        for (int i = iu.first; i <= iu.last; ++i) {
            const int k = j * nu + i;
            S->setControlPointWeighted(i, j, Vector(x[0][k], x[1][k], x[2][k]), 1.0);
        }
}

// The iteration count is m / max(divisor, 1): 40 control points with divisor 4 give 10; divisor 0
// gives 40.
int cgIterations(NurbsSurf *S, int divisor) {
    const int m = S->nuCtrlPts() * S->nvCtrlPts();
    return std::min(m / std::max(divisor, 1), 5 * m);
}

Range interiorU(NurbsSurf *S) {
    // With nu = 2 the open range is 1 .. 0 and no u index is written.
    return isCyclic(S->uKnots) ? Range{0, S->nuCtrlPts() - 1} : Range{1, S->nuCtrlPts() - 2};
}

}  // namespace

void simpleNewton(NurbsSurf *surface, CMessPunktSubset &points, double tolerance, int divisor, int iterationLimit) {
    const int nu = surface->nuCtrlPts(), nv = surface->nvCtrlPts();
    const int iterations = cgIterations(surface, divisor);
    std::cout << "cgiter=" << iterations << std::endl;
    const int count = points.size();
    CMatrix A(count, nu * nv);
    const Range iu = interiorU(surface);
    // Without v knots (a curve) every v row is written, i.e. row 0.
    const bool innerV = surface->vKnots && surface->vKnots->n != 0 && !isCyclic(surface->vKnots);
    const Range jv = innerV ? Range{1, nv - 2} : Range{0, nv - 1};

    // Start parameters from a 4 x 4 grid, refined by 10 inversion steps, so the first residual is
    // measured at projected points.
    surface->gridStartParameters(points, 4, 4, 0);
    PointInversion(surface, &points, 10);
    ZQ::Array<Vector> saved;
    double res = 0.0, oldres = 0.0, quant = 0.0;
    bool stopped = false;
    for (int k = 0;; ++k) {
        distanceStatistics(points, &std::cout, "", 0.0, 2);
        res = 0.0;
        for (int r = 0; r < count; ++r) {
            res += 0.5 * points[r].dist2;
            fillRow(A, r, surface, points[r]);
        }
        std::cout << "res=" << res << std::endl;
        if (k == 0) {
            oldres = res;
        } else if (res > oldres) {
            for (int j = jv.first; j <= jv.last; ++j)
                for (int i = iu.first; i <= iu.last; ++i)
                    surface->setControlPointWeighted(i, j, saved[j * nu + i], 1.0);
            stopped = true;
        }
        if (!stopped) {
            oldres = res;
            // saved holds the whole net indexed j nu + i, matching the restore above.
            saved.clear(false);
            for (int j = 0; j < nv; ++j)
                for (int i = 0; i < nu; ++i)
                    saved.append(surface->cartesianControlPointValue(i, j));
            solveAndWrite(surface, A, points, iterations, iu, jv);
        }
        // Re-inverting after the solve gives the parameters and distances the next pass measures.
        PointInversion(surface, &points, 5);
        // The check comes after the pass, so iterationLimit 0 still runs one pass.
        if (k >= iterationLimit)
            break;
        quant = std::sqrt(dist2Quantile(points, 0.95));
        // The negated comparison also stops on a NaN quantile.
        if (!(quant > tolerance) || stopped)
            break;
    }
    if (stopped)
        std::cout << "simple newton terminated prematurely with res=" << res << " oldres=" << oldres << std::endl;
    std::cout << "simpleNewton terminated with quant=" << quant << std::endl;
}

void simpleApprox(ZQ::Array<NurbsSurf *> &curves, NurbsSurf *surface, int factor, int divisor, int passes) {
    // A factor below 1 is taken as 1.
    const int t = std::max(factor, 1);
    const int nu = surface->nuCtrlPts(), nv = surface->nvCtrlPts();
    const int iterations = cgIterations(surface, divisor);
    CMessPunktArray samples;
    for (int i = 0; i < nv && i < curves.count; ++i)
        sampleCurve(samples, t * nu, curves[i], false, true);
    std::cout << "starting simpleApprox with " << samples.count << " points" << std::endl;
    // One row per point sampled: sampleCurve gives more or fewer than t nu per curve.
    CMatrix A(samples.count, nu * nv);
    CMessPunktSubset points(samples);
    points.selectAll();
    const Range iu = interiorU(surface);
    // On a curve nv = 1, so 1 .. -1 is empty and no control point moves.
    const Range jv = isCyclic(surface->vKnots) ? Range{0, nv - 1} : Range{1, nv - 2};

    surface->gridStartParameters(points, 2, 2, 0);
    // With passes <= 0 only the start parameters are set.
    for (int pass = 0; pass < passes; ++pass) {
        PointInversion(surface, &points, 10);
        distanceStatistics(points, &std::cout, "", 0.0, 2);
        for (int r = 0; r < points.size(); ++r)
            fillRow(A, r, surface, points[r]);
        solveAndWrite(surface, A, points, iterations, iu, jv);
    }
}
