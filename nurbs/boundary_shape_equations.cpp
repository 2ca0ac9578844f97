// Boundary equations from the surface's current shape: the tangent planes, the
// normals and the cross-boundary direction along a side, sampled at the Greville
// abscissae of the direction along the side.
//
// A derivative row along w holds, for every control point (i, j) of the support
// at the sample and every coordinate c, w_c times the change of the derivative
// (d/du or d/dv) that a unit step of that coordinate causes, computed as for a
// polynomial surface (the weights do not enter).
#include <cmath>
#include <iostream>
#include <vector>

#include "nurbs/boundary_constraint.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/surface_frame.h"

namespace {

bool isSide(int position) { return position >= uvSouth && position <= uvEast; }
bool runsAlongU(int position) { return position == uvSouth || position == uvNorth; }

int wrapIndex(int i, int count) {
    int r = i % count;
    return r < 0 ? r + count : r;
}

// The sample parameters of the side: the Greville abscissae of the direction
// along it, one per control point (a cyclic direction's wrapped extra value is
// left out), and the fixed parameter across it.
void sidePoints(NurbsSurf *surface, int position, Vector &samples, double &fixed) {
    knots *along = runsAlongU(position) ? surface->uKnots : surface->vKnots;
    along->greville(samples);
    samples.resize(along->numCtrlPts());
    switch (position) {
    case uvSouth:
        fixed = surface->startV();
        break;
    case uvNorth:
        fixed = surface->endV();
        break;
    case uvWest:
        fixed = surface->startU();
        break;
    default:
        fixed = surface->endU();
        break;
    }
}

// (u, v) of sample g of the side.
void sampleParameters(int position, double g, double fixed, double &u, double &v) {
    u = runsAlongU(position) ? g : fixed;
    v = runsAlongU(position) ? fixed : g;
}

// The cells w_c X_a Y_b at the variables of the support of (u, v), X and Y the
// basis rows of order du in u and dv in v (0 values, 1 first derivatives).
CSparseNumericVector<double> basisRow(NurbsSurf *surface, double u, double v, int du, int dv, const Vector &w) {
    const int nu = surface->nuCtrlPts(), nv = surface->nvCtrlPts();
    knots &ku = *surface->uKnots, &kv = *surface->vKnots;
    double uu = u, vv = v;
    const int su = ku.findSpan(uu), sv = kv.findSpan(vv);
    const std::vector<Vector> &A = ku.basisDerivatives(su, 1, uu);
    const Vector X(A[du]);
    const std::vector<Vector> &B = kv.basisDerivatives(sv, 1, vv);
    const Vector Y(B[dv]);
    std::vector<double> cells(4 * nu * nv, 0.0);
    std::vector<char> seen(4 * nu * nv, 0);
    std::vector<int> used;
    for (int a = 0; a <= ku.p; ++a)
        for (int b = 0; b <= kv.p; ++b) {
            const double f = X[a] * Y[b];
            if (f == 0.0) continue;
            const int i = wrapIndex(su - ku.p + a, nu), j = wrapIndex(sv - kv.p + b, nv);
            for (int c = 0; c < 3; ++c) {
                const int var = surface->variableIndex(i, j, c);
                if (!seen[var]) {
                    seen[var] = 1;
                    used.push_back(var);
                }
                cells[var] += w[c] * f;
            }
        }
    CSparseNumericVector<double> row;
    for (int var : used) row[var] = cells[var];
    return row;
}

// The derivative row across (acrossSide) or along the side, along w.
CSparseNumericVector<double> derivativeRow(NurbsSurf *surface, int position, bool acrossSide, double u, double v,
                                           const Vector &w) {
    const bool dv = runsAlongU(position) == acrossSide;  // d/dv across uvSouth, uvNorth and along uvWest, uvEast
    return basisRow(surface, u, v, dv ? 0 : 1, dv ? 1 : 0, w);
}

// Calls add(k, u, v, a, b, c) at the k-th sample (u, v) of the side with the frame
// there: the first derivatives and the normal normalised once more (length floored
// at 2.2e-16), or with `unit` the unit tangents and unit normal.  A position that
// is not a side gets the builder's line and no call.
template <class Add>
void forEachSample(NurbsSurf *surface, int position, bool unit, const char *builder, Add add) {
    if (!isSide(position)) {
        std::cout << "invalid boundary position for " << builder << std::endl;
        return;
    }
    Vector samples, a, b, c;
    double fixed = 0.0, u = 0.0, v = 0.0;
    sidePoints(surface, position, samples, fixed);
    for (int k = 0; k < samples.n; ++k) {
        sampleParameters(position, samples[k], fixed, u, v);
        if (unit) {
            surfaceUnitFrame(surface, u, v, a, b, c);
        } else {
            surfaceFrame(surface, u, v, a, b, c);
            c.divideBy(std::max(norm(c), 2.2e-16));
        }
        add(k, u, v, a, b, c);
    }
}

}  // namespace

void addG1BoundaryEquations(NurbsSurf *surface, int position, CSparseEquationList &list) {
    if (!surface->isSurface()) {
        double t = surface->startU();
        int k = 1;
        if (position == uvEast) {
            t = surface->endU();
            k = surface->nuCtrlPts() - 2;
        }
        // The second (second-to-last) control point moves only along the end tangent.
        addInLineEquations(surface, k, 0, normalizedVector(surface->tangentAt(t)), list);
        return;
    }
    forEachSample(surface, position, false, "fixg1",
                  [&](int, double u, double v, const Vector &Su, const Vector &Sv, const Vector &N) {
                      const Vector &across = runsAlongU(position) ? Sv : Su;
                      list.append(CSparseLinearEquation(derivativeRow(surface, position, true, u, v, N),
                                                        -dotProduct(N, across), 0));
                  });
}

void addNormalBoundaryEquations(NurbsSurf *surface, int position, CSparseEquationList &list) {
    forEachSample(surface, position, false, "fixNormal",
                  [&](int, double u, double v, const Vector &, const Vector &, const Vector &N) {
                      list.append(CSparseLinearEquation(derivativeRow(surface, position, true, u, v, N), 0.0, 0));
                      list.append(CSparseLinearEquation(derivativeRow(surface, position, false, u, v, N), 0.0, 0));
                  });
}

void addNormalDirectionEquations(NurbsSurf *surface, int position, CSparseEquationList &list) {
    const int nu = surface->nuCtrlPts(), nv = surface->nvCtrlPts();
    forEachSample(surface, position, true, "fixNormal",
                  [&](int k, double, double, const Vector &eu, const Vector &ev, const Vector &) {
                      const Vector &ec = runsAlongU(position) ? ev : eu;
                      const Vector &ea = runsAlongU(position) ? eu : ev;
                      const double f = dotProduct(ec, ea);
                      const int i = position == uvWest ? 0 : position == uvEast ? nu - 1 : k;
                      const int j = position == uvSouth ? 0 : position == uvNorth ? nv - 1 : k;
                      CSparseNumericVector<double> row;
                      for (int c = 0; c < 3; ++c) row[surface->variableIndex(i, j, c)] = ec[c] - f * ea[c];
                      list.append(CSparseLinearEquation(row, 0.0, 0));
                  });
}

void addNormalMotionEquations(NurbsSurf *surface, int position, CSparseEquationList &list) {
    forEachSample(surface, position, true, "fixNormal",
                  [&](int, double u, double v, const Vector &eu, const Vector &ev, const Vector &) {
                      list.append(CSparseLinearEquation(basisRow(surface, u, v, 0, 0, eu), 0.0, 0));
                      list.append(CSparseLinearEquation(basisRow(surface, u, v, 0, 0, ev), 0.0, 0));
                  });
}
