#pragma once
// Tangent matching along a list of seams at once: the control rows next to the seams'
// boundary sides move until the surfaces meet tangent-continuously across every seam.

#include "containers/vector.h"
#include "net/match_g1.h"
#include "numerics/conjugate_gradient.h"

class MakeG1 : public CConjugateGradient {
public:
    MatchG1::CSeam *const *seams;  // borrowed, sampled by the caller before optimize
    int seamCount;
    MatchG1::mapCtrlPts map;

    MakeG1(MatchG1::CSeam *const *seamArray, int count);

    // Maps the adjacent rows of every boundary side to variables (a control point reached
    // twice is one variable), prints the seams' angle statistics, minimises and writes the
    // result back.  maxIter < 0: twice the number of visited control points (printed as
    // "iter = <visits>"); 0: the minimiser's default.  True.
    bool optimize(int maxIter);
    // 0.5 sum g^2 over the sample pairs of every seam, g the cosine between a side's
    // cross-boundary derivative and the normal of the common tangent plane; with mode 1 the
    // analytic gradient.  A seam without a boundary side prints "invalid seam !" and makes
    // the whole objective 0.
    double getfg(int mode, Vector &gradient, Vector &x, double alpha, Vector &d);
    double evaluate(int mode, Vector &gradient, Vector &x, double alpha, Vector &d) override {
        return getfg(mode, gradient, x, alpha, d);
    }
    void onIteration(Vector &, Vector &) override {}

    // The derivative mode of an iso code: 2 gives 0 (d/du), 3 gives 1 (d/dv), others 4
    // (no gradient).
    static int derivativeMode(int isoCode);

private:
    void printStatistics(const char *label) const;
};
