#pragma once
// The search for the largest principal-curvature measure of a surface near a point of a
// parameter grid (CFindMaxCurvature), and the statistics of those maxima over a refined
// grid of the surface's breakpoints.
//
// Measures (mode) of the principal curvatures k1, k2: 0 |k1 k2|, 1 |k1| + |k2|,
// 2 min(|k1|, |k2|), 3 max(|k1|, |k2|).

#include "containers/vector.h"
#include "numerics/conjugate_gradient.h"

class CParametricGeometry;
class NurbsSurf;

// The measure of the mode (another mode answers `previous`).
double curvatureMeasure(int mode, double k1, double k2, double previous);

// Maximises the measure over (u, v) by minimising -5e9 times it, with a finite-difference
// gradient and the Goldstein search.
class CFindMaxCurvature : public CConjugateGradient {
public:
    Vector x;        // (u, v): start, and the result after the minimisation
    Vector trial;    // the point of the current evaluation
    double k1, k2;   // at the trial point; 0 until an evaluation succeeds, then the
                     // last successful values (a failed evaluation keeps them)
    CParametricGeometry *surface;  // not owned
    Vector normal;   // filled by the curvature evaluation
    double value;    // the measure at the trial point
    double best;     // the measure of largest magnitude met (0 before a search)
    int mode;

    CFindMaxCurvature(CParametricGeometry *surface, int mode);

    double evaluate(int mode, Vector &g, Vector &x, double alpha, Vector &d) override;
};

// One local search around (U[i], V[j]) within the box of the neighbouring grid values
// (ending at the grid's ends), at most 20 iterations; the point found is written back
// into U[i] and V[j].  Answers the best measure.
double localCurvatureMaximum(CParametricGeometry *surface, Vector &U, Vector &V, int i, int j, int mode);

// The breakpoints of the knot vector refined by 2p evenly spaced values between neighbours
// (a missing vector: the single value 0).
Vector refinedBreakpointGrid(const NurbsSurf *surface, int direction);

// A local search around every point of the refined breakpoint grids (u outer, v inner,
// ascending): maxOut = the largest |best|, rmsOut = sqrt(sum best^2 / max(1, nu nv - 1)).
// False for a null surface (maxOut 0, rmsOut untouched).
bool curvatureGridStatistics(NurbsSurf *surface, double &rmsOut, double &maxOut, int mode);
