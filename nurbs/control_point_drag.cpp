// Dragging of one control point, alone or with the rest of the net under a smooth
// fall-off that keeps the outer rows and columns in place.
#include "nurbs/control_point_drag.h"

#include <algorithm>
#include <cmath>

#include "nurbs/nurbs_surf.h"

double falloffPower(double x, double p) {
    const double q = std::max(p, 0.0);
    // The exponent is tested first, so exponent 0 gives 1 even at x = 0.
    if (q < 1e-12) return 1.0;
    if (x < 1e-12) return 0.0;
    return std::pow(std::fabs(x), q);
}

double dragFalloff(double s, double s0, double before, double after) {
    s = std::min(std::max(s, 0.0), 1.0);
    s0 = std::min(std::max(s0, 0.0), 1.0);
    before = std::max(before, 0.0);
    after = std::max(after, 0.0);
    // Without this, the near side would divide by falloffPower(0, ...) = 0.
    if (s == 0.0 && s0 == 0.0) return 1.0;
    // For example, s0 = 0.5, s = 0.25 and before = 1 give 0.25 * 0.75 / 0.25 = 0.75.
    if (s <= s0) return falloffPower(s, before) * falloffPower(2.0 * s0 - s, before) / falloffPower(s0, 2.0 * before);
    return falloffPower(1.0 - s, after) * falloffPower(s - 2.0 * s0 + 1.0, after) /
           falloffPower(1.0 - s0, 2.0 * after);
}

void NurbsSurf::moveControlPointBy(int i, int j, const Vector &delta) {
    double w = 1.0;
    Vector P = pointAndWeight(i, j, w);
    P.addInPlace(delta);
    // Adds delta to the Cartesian point and keeps the weight.
    setControlPointWeighted(i, j, P, w);
}

void NurbsSurf::dragControlPoint(int i, int j, const Vector &target, int mode, double uBefore, double uAfter,
                                 double vBefore, double vAfter) {
    // Modes other than 0 and 1 change nothing.
    if (mode != 0 && mode != 1) return;
    double w = 1.0;
    const Vector P = pointAndWeight(i, j, w);
    if (mode == 0) {
        // Mode 0 moves only this point, with its weight kept.
        setControlPointWeighted(i, j, target, w);
        return;
    }
    // delta is taken once from the original position, before any point moves.
    const Vector delta = vectorDifference(target, P);
    const int nu = nuCtrlPts(), nv = nvCtrlPts();
    const bool surface = vKnots && vKnots->n > 0;
    // A direction of one control point (and a curve's v) follows with the factor 1.
    const auto factor = [](int index, int dragged, int count, double before, double after) {
        if (count < 2) return 1.0;
        // For example, nu = 5 and i = 2 give s0 = 0.5, and index 1 gives s = 0.25.
        return dragFalloff(double(index) / (count - 1), double(dragged) / (count - 1), before, after);
    };
    for (int k = 0; k < nu; ++k)
        for (int l = 0; l < nv; ++l) {
            const double fu = factor(k, i, nu, uBefore, uAfter);
            const double fv = surface ? factor(l, j, nv, vBefore, vAfter) : 1.0;
            Vector step(delta);
            // The dragged point's factors are both 1, so it lands on the target; the others follow
            // in proportion to the product.
            step.scaleBy(fu * fv);
            moveControlPointBy(k, l, step);
        }
}
