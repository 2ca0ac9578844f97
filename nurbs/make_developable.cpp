// Optimisation of a surface towards zero Gaussian curvature.
#include "nurbs/make_developable.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "nurbs/curvature_search.h"
#include "nurbs/developable_ruling.h"
#include "nurbs/nurbs_edit.h"
#include "nurbs/nurbs_surf.h"

// Each control point supplies three unknowns. U and V are built by refinedBreakpointGrid for the u
// (0) and v (1) directions. The sum of localCurvatureMaximum over every grid pair (i, j) then sets
// the objective's scale.
CMakeDevelopable::CMakeDevelopable(NurbsSurf *s, int maxIterations)
    : CConjugateGradient(3 * s->nuCtrlPts() * s->nvCtrlPts(), true),
      x(3 * s->nuCtrlPts() * s->nvCtrlPts()),
      point(3),
      weight(1.0),
      sum(0.0),
      k1(0.0),
      k2(0.0),
      scale(0.0),
      lastRMS(0.0),
      firstRMS(-1.0),
      surface(s),
      mode(0) {
    // Finite differences are switched on here, and their step m_fdStep is set to 1e-4 further
    // down, before the first evaluation.
    m_bFiniteDifferences = true;
    U = refinedBreakpointGrid(s, 0);
    V = refinedBreakpointGrid(s, 1);
    double total = 0.0;
    for (int i = 0; i < U.n; ++i)
        for (int j = 0; j < V.n; ++j) total += localCurvatureMaximum(s, U, V, i, j, mode);
    // The Gaussian curvature of a plane comes out as rounding noise of the order of
    // 1e-16 / size^2 per grid point: such a sum counts as no curvature.
    Vector lower, upper;
    s->boundingBox(lower, upper);
    // The floor keeps the threshold finite for a box of zero size. Example: a diagonal of 10 gives
    // size2 100, so a 20 by 20 grid needs total above 1e-12 * 400 / 100 = 4e-12.
    const double size2 = std::max(squaredNorm(vectorDifference(upper, lower)), 2.2e-16);
    // The negated comparison also sends a NaN total to the early return, and isfinite catches an
    // infinite one.
    if (!(total > 1e-12 * U.n * V.n / size2) || !std::isfinite(total)) {
        // No curvature anywhere (a plane): nothing to optimise.
        firstRMS = lastRMS = 0.0;
        return;
    }
    // The objective is scale * sum, the curvature sum relative to the sum of the local maxima.
    // Example: total 50 gives scale 0.02.
    scale = 1.0 / total;
    std::cout << "scale = " << scale << std::endl;
    const int nu = s->nuCtrlPts(), nv = s->nvCtrlPts();
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j) {
            // pointAndWeight also writes the point's weight into the weight field. Coordinates go
            // to (j nu + i) 3 + c, so point (2, 1) on nu 4 starts at 18.
            const Vector P = s->pointAndWeight(i, j, weight);
            for (int c = 0; c < 3; ++c) x[(j * nu + i) * 3 + c] = P[c];
        }
    m_fdStep = 1e-4;
    // The value at the start, so that the first progress line has one.
    Vector none(x.n), unused;
    // Alpha 0 with a zero direction makes trial equal to x. This writes x back into the surface
    // and sets firstRMS, which is still -1 at this point.
    evaluate(0, unused, x, 0.0, none);
    minimize(x, maxIterations, 0);
}

void CMakeDevelopable::onIteration(Vector &, Vector &) {
    std::cout << "lastRMS(|kappa|))=" << lastRMS << std::endl;
}

// Each control point keeps the weight read back from the surface just before it is set. Only the
// first min(at.n, d.n) entries are moved along d.
double CMakeDevelopable::evaluate(int, Vector &, Vector &at, double alpha, Vector &d) {
    trial = at;
    for (int k = 0; k < std::min(at.n, d.n); ++k) trial[k] += alpha * d[k];
    const int nu = surface->nuCtrlPts(), nv = surface->nvCtrlPts();
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j) {
            surface->pointAndWeight(i, j, weight);
            const int k = (j * nu + i) * 3;
            surface->setControlPointWeighted(i, j, Vector(trial[k], trial[k + 1], trial[k + 2]), weight);
        }
    sum = 0.0;
    for (int r = 0; r < U.n; ++r)
        for (int c = 0; c < V.n; ++c) {
            double c1 = 0.0, c2 = 0.0;
            // On failure k1 and k2 keep the last successful values, even from an earlier call, and
            // they are 0 before any success.
            if (surface->principalCurvatures(U[r], V[c], c1, c2, normal)) {
                k1 = c1;
                k2 = c2;
            }
            sum += curvatureMeasure(mode, k1, k2, 0.0);
        }
    // The divisor is at least 1, so a 1 by 1 grid divides by 1, not 0.
    const double rms = std::sqrt(sum / std::max(1, U.n * V.n - 1));
    if (!(firstRMS >= 0.0)) firstRMS = rms;
    lastRMS = rms;
    return scale * sum;
}

// The constructor optimises the copy in place. The problem object ends here, while the copy goes
// to the caller.
NurbsSurf *developSurfaceCopy(NurbsSurf *surface, int iterations, double &firstRmsOut, double &lastRmsOut) {
    NurbsSurf *copy = new NurbsSurf(*surface);
    CMakeDevelopable problem(copy, 3 * iterations);
    firstRmsOut = problem.firstRMS;
    lastRmsOut = problem.lastRMS;
    return copy;
}

NurbsSurf *makeDevelopable(NurbsSurf *surface, double &firstRmsOut, double &lastRmsOut, int iterations) {
    firstRmsOut = lastRmsOut = -1.0;
    // A surface of degree 1 in u is swapped so that its linear direction is v. The swapped copy is
    // deleted below, and delete on null does nothing.
    NurbsSurf *swapped = surface->uKnots && surface->uKnots->p == 1 ? swapUVCopy(surface) : nullptr;
    NurbsSurf *working = swapped ? swapped : surface;
    NurbsSurf *result = nullptr;
    // In the ruled case the outputs keep -1. Both iso-curves are temporary and are deleted once
    // the ruled surface is made.
    if (working->vKnots && working->vKnots->p == 1) {
        NurbsSurf *A = isoCurve(working, working->startV(), 3);
        NurbsSurf *B = isoCurve(working, working->endV(), 3);
        result = developableRuledSurface(A, B, iterations);
        delete A;
        delete B;
    } else {
        result = developSurfaceCopy(working, iterations, firstRmsOut, lastRmsOut);
    }
    delete swapped;
    return result;
}
