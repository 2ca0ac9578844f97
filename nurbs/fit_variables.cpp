// Fit variables of the constrained fit and the reduced step: the numbering of
// the four variables of every control point, the expansion of a step in the
// reduced variables (free variables, then null-space coordinates) into a step
// of every variable, and the application of a step to the control net.
#include <cmath>

#include "nurbs/nurbs_surf.h"

void NurbsSurf::decodeVariableIndex(int v, int &i, int &j, int &c) const {
    const int nu = nuCtrlPts();
    c = v % 4;
    const int point = (v - c) / 4;
    i = point % nu;
    j = point / nu;
}

int NurbsSurf::numReducedVariables() const {
    if (!eliminationMatrix) return 0;
    return freeVariables.count + eliminationMatrix->cols;
}

Vector NurbsSurf::expandReducedStep(const Vector &y) const {
    Vector step(4 * nuCtrlPts() * nvCtrlPts());
    for (int k = 0; k < freeVariables.count; ++k) step[freeVariables.items[k]] = y[k];
    if (!eliminationMatrix) return step;
    const CMatrix &Z = *eliminationMatrix;
    const int F = freeVariables.count;
    // Row r of Z belongs to coupled variable r; a 0 x 0 Z pairs none of them.
    for (int r = 0; r < Z.rows; ++r) {
        const double *z = Z.rowData[r].data;
        double s = 0.0;
        for (int c = 0; c < Z.cols; ++c) s += z[c] * y[F + c];
        step[coupledVariables.items[r]] += s;
    }
    return step;
}

std::vector<Vector> NurbsSurf::fitStepBase() const {
    const int nu = nuCtrlPts(), count = nu * nvCtrlPts();
    std::vector<Vector> base(count);
    for (int k = 0; k < count; ++k) {
        double w = 1.0;
        const Vector p = pointAndWeight(k % nu, k / nu, w);
        base[k] = homogeneousPoint(p, 1.0);
        base[k][3] = w;
    }
    return base;
}

void NurbsSurf::applyFitStep(const Vector *base, const Vector &step, double t, double scale) {
    const int count = nuCtrlPts() * nvCtrlPts();
    for (int k = 0; k < count; ++k) controlNet[k] = base[k];
    const double limit = scale * fitStepLimitFactor;
    const int variables = step.n < 4 * count ? step.n : 4 * count;
    for (int v = 0; v < variables; ++v) {
        const int point = v / 4, c = v % 4;
        const Vector &b = base[point];
        if (c == 3) {
            double w = b[3] - t * step[v];
            if (!(w >= 1e-4)) w = 1e-4;
            controlNet[point][3] = w;
        } else {
            double s = t * step[v];
            if (limitFitStep) s = s / std::sqrt(1.0 + (s / limit) * (s / limit));
            controlNet[point][c] = b[c] - s;
        }
    }
    for (int k = 0; k < count; ++k) {
        Vector &P = controlNet[k];
        for (int c = 0; c < 3; ++c) P[c] *= P[3];
    }
    rational = isRational(this);
}

bool NurbsSurf::isNearBoundary(int i, int j, int depth) const {
    const int nU = uKnots ? uKnots->n : 0, nV = vKnots ? vKnots->n : 0;
    if (depth == 0) return i == 0 || i == nU || j == 0 || j == nV;
    if (depth == 1)
        return i == 0 || i == 1 || i == nU - 1 || i == nU || j == 0 || j == 1 || j == nV - 1 || j == nV;
    return false;
}

bool NurbsSurf::isCornerControlPoint(int i, int j) const {
    const int nU = uKnots ? uKnots->n : 0, nV = vKnots ? vKnots->n : 0;
    return (i == 0 || i == nU) && (j == 0 || j == nV);
}

void NurbsSurf::addFitStep(const Vector &step) {
    const int nu = nuCtrlPts(), nv = nvCtrlPts();
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i) {
            const int v = 4 * (i + j * nu);
            if (v + 3 >= step.n) return;
            double w = 1.0;
            Vector P = pointAndWeight(i, j, w);
            for (int c = 0; c < 3; ++c) P[c] += step[v + c];
            w += step[v + 3];
            if (w < 0.01) w = 0.01;
            setControlPointWeighted(i, j, P, w);
        }
}
