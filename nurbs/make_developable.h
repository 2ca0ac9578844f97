#pragma once
// Surfaces made as developable (zero Gaussian curvature) as an optimisation reaches.
//
// A surface of degree 1 in one direction is treated as the ruled surface between its two
// boundary curves (developableRuledSurface); any other surface is copied and the copy's
// control points are moved by CMakeDevelopable, which minimises the sum of |k1 k2| over a
// grid of local curvature maxima of the surface, scaled by the sum of those maxima.

#include "containers/vector.h"
#include "numerics/conjugate_gradient.h"

class NurbsSurf;

class CMakeDevelopable : public CConjugateGradient {
public:
    Vector x;        // 3 nu nv: coordinate c of control point (i, j) at (j nu + i) 3 + c
    Vector U, V;     // the grid: refined breakpoints moved to local curvature maxima
    Vector trial;
    Vector point;
    double weight;
    double sum;      // the curvature sum of the current evaluation
    double k1, k2;   // 0 until a curvature evaluation succeeds
    double scale;    // 1 / (sum of the local maxima); 0 for a surface without curvature
    double lastRMS;  // sqrt(sum / (|U| |V| - 1)) of the latest evaluation
    double firstRMS; // the same of the first evaluation
    NurbsSurf *surface;  // changed in place, not owned
    Vector normal;
    int mode;        // 0: |k1 k2|

    // Builds the problem and runs at most maxIterations iterations (0: the minimiser's
    // default); the surface holds the result.  Prints "scale = " and one
    // "lastRMS(|kappa|))=" line per iteration, the first with the value at the start.
    // A surface without curvature at every grid point stays as it is with both RMS 0.
    CMakeDevelopable(NurbsSurf *surface, int maxIterations);

    void onIteration(Vector &x, Vector &d) override;
    double evaluate(int mode, Vector &g, Vector &x, double alpha, Vector &d) override;
};

// A copy of the surface optimised with 3 * iterations (the RMS values of its first and
// last evaluation into the outputs).  Owned by the caller.
NurbsSurf *developSurfaceCopy(NurbsSurf *surface, int iterations, double &firstRmsOut, double &lastRmsOut);

// A new surface (owned by the caller) as developable as `iterations` reach; the given
// surface is not changed.  The ruled path leaves both RMS outputs at -1.
NurbsSurf *makeDevelopable(NurbsSurf *surface, double &firstRmsOut, double &lastRmsOut, int iterations);
