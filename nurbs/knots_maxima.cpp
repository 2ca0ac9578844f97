// Knot vector: maxima of the basis functions.
#include "nurbs/knots.h"

#include <cmath>
#include <iostream>

// The optimizer works on the single parameter x[0]; lastValue holds the objective from the most
// recent evaluate call and starts at 0.
CBasisMax::CBasisMax(int index_, knots *kv_) : CConjugateGradient(1, true), index(index_), kv(kv_), lastValue(0.0) {}

CBasisMax::~CBasisMax() {}

// The objective is 1 − N_index(u) at u = x + alpha·d, so a minimum marks the basis function's
// maximum; with mode 1 the gradient −N' goes into g. l is the function's slot among the p + 1
// nonzero on span s, e.g. p = 2, index = 3, s = 4 gives l = 1. A cyclic vector lifts a negative
// slot by one period, and a u outside the support yields the penalty 1e10 with g untouched.
double CBasisMax::evaluate(int mode, Vector &g, Vector &x, double alpha, Vector &d) {
    double u = x[0] + alpha * d[0];
    kv->wrapParameter(u);
    const int s = kv->findSpan(u);
    int l = index + kv->p - s;
    if (l < 0 && kv->endCondition == knots::CyclicEnd) l += kv->numCtrlPts();
    if (l < 0 || l > kv->p) return 1e10;
    const std::vector<Vector> &ders = kv->basisDerivatives(s, 2, u);
    if (mode == 1) g[0] = kv->p > 0 ? -ders[1][l] : 0.0;  // degree 0: piecewise constant
    lastValue = 1.0 - ders[0][l];
    return lastValue;
}

// Starts from the Greville abscissa of i and returns 1 − N_i at the found point, not N_i itself; u
// comes back wrapped into the domain.
double knots::basisMaximum(int i, double &u) {
    CBasisMax problem(i, this);
    Vector x(1);
    x[0] = grevilleAt(i);
    problem.minimize(x, 30, 0);
    u = x[0];
    wrapParameter(u);
    return problem.lastValue;
}

// Yields one maximizer per control point; with n = 0 the result is the single entry ustart.
void knots::basisMaxima(Vector &out) {
    if (n == 0) {
        out.resize(1);
        out[0] = ustart;
        return;
    }
    const int count = numCtrlPts();
    out.resize(count);
    for (int i = 0; i < count; ++i) {
        double u = 0.0;
        basisMaximum(i, u);
        out[i] = u;
    }
}

bool knots::halfMaximumPoint(int i, double &u, double &valueThere) {
    double uM = 0.0;
    const double f = basisMaximum(i, uM);
    std::cout << "fM=" << f << " uM=" << uM << std::endl;
    double um = uM;
    int s = findSpan(um);
    // The start lies halfway between the maximum and the end of its span, e.g. uM = 0.5 with
    // knot(s + 1) = 1 gives 0.75, so Newton works on the falling side of the function.
    u = 0.5 * (uM + knot(s + 1));
    valueThere = 0.0;
    // basisMaximum answers 1 - N(i) at the maximum; the target is half the
    // maximum itself.  Newton on N(i)(u) = Nmax/2, with a cap on the steps and a
    // stop where the derivative vanishes or u leaves the support of N(i).
    const double target = 0.5 * (1.0 - f);
    for (int iteration = 0; iteration < 100; ++iteration) {
        s = findSpan(u);
        const int l = i + p - s;
        if (l < 0 || l > p) return false;
        const std::vector<Vector> &ders = basisDerivatives(s, 1, u);
        valueThere = ders[0][l];
        const double residual = ders[0][l] - target;
        if (std::fabs(residual) <= 1e-6) return true;
        std::cout << "uMax=" << u << " f=" << ders[0][l] << std::endl;
        const double slope = p > 0 ? ders[1][l] : 0.0;
        // The negated test also stops on a NaN slope.
        if (!(std::fabs(slope) > 1e-14)) return false;
        u -= residual / slope;
    }
    return false;
}

namespace {

knots *basisValueKnots = nullptr;
int basisValueIndex = 0;

}  // namespace

void setBasisValueObjective(knots *kv, int index) {
    basisValueKnots = kv;
    basisValueIndex = index;
}

// Reads the knots and index stored by setBasisValueObjective, so that call must come first; with
// none stored it answers 0. u is clamped to [ustart, uend], not wrapped, and −N is returned so
// that a minimizer seeks the maximum, with value and gradient 0 outside the support.
double basisValueObjective(int mode, Vector &gradient, const Vector &x, double alpha, const Vector &d) {
    knots *kv = basisValueKnots;
    if (!kv) return 0.0;
    double u = x[0] + alpha * d[0];
    if (u < kv->ustart)
        u = kv->ustart;
    else if (u > kv->uend)
        u = kv->uend;
    const int s = kv->findSpan(u);
    const int l = basisValueIndex + kv->p - s;
    if (l < 0 || l > kv->p) {
        if (mode == 1) gradient[0] = 0.0;
        return 0.0;
    }
    const std::vector<Vector> &ders = kv->basisDerivatives(s, 1, u);
    if (mode == 1) gradient[0] = kv->p > 0 ? -ders[1][l] : 0.0;
    return -ders[0][l];
}
