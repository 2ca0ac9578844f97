// Removal of the kinks at the C0 knots of the u direction: the three control points
// around such a knot are put on one line in every row and held collinear by a
// relation constraint.  Points with single-point constraints decide which may move.
#include <algorithm>
#include <iostream>

#include "numerics/numeric_helpers.h"
#include "nurbs/constraint_equations.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/relation_constraint.h"
#include "nurbs/single_constraint.h"

namespace {

// Whether a single-point constraint holds control point (i, j); i is compared as the
// signed remainder i % nu, j as j % nv.
bool hasSingleConstraint(const NurbsSurf *s, int i, int j) {
    const int nu = s->nuCtrlPts(), nv = s->nvCtrlPts();
    for (int k = 0; k < s->constraints.count; ++k) {
        const CConstraint *c = s->constraints.items[k];
        if (c->type != singleCpConstraint) continue;
        const CIJSingleConstraint *single = static_cast<const CIJSingleConstraint *>(c);
        if (single->i == i % nu && single->j == j % nv) return true;
    }
    return false;
}

// X projected onto the line through a along b (b of unit length).
Vector projectOntoLine(const Vector &X, const Vector &a, const Vector &b) {
    return vectorSum(a, scaledVector(dotProduct(vectorDifference(X, a), b), b));
}

Vector unitDifference(const Vector &to, const Vector &from) { return normalizedVector(vectorDifference(to, from)); }

}  // namespace

void NurbsSurf::fixAroundC0Knots() {
    if (!uKnots) return;
    Vector breaks;
    uKnots->breakpoints(breaks, 0);
    for (int k = constraints.count - 1; k >= 0; --k)
        if (constraints.items[k]->type == ijRelationConstraint) {
            int at = k;
            constraints.removeAndDelete(at);
        }

    const int pu = uKnots->p, nv = nvCtrlPts();
    const bool cyclic = uKnots->endCondition == knots::CyclicEnd;
    for (int b = 0; b < breaks.n; ++b) {
        double x = breaks[b];
        const int m = uKnots->multiplicityOf(x);
        if (!(m == pu || (cyclic && m == pu + 1))) continue;
        const int i = uKnots->findSpan(x) - pu;
        std::cout << "fixing around i=" << i << std::endl;
        for (int j = 0; j < nv; ++j) {
            double wl = 1.0, wm = 1.0, wr = 1.0;
            Vector Pl = pointAndWeight(i - 1, j, wl), Pm = pointAndWeight(i, j, wm), Pr = pointAndWeight(i + 1, j, wr);
            const bool cl = hasSingleConstraint(this, i - 1, j), cm = hasSingleConstraint(this, i, j),
                       cr = hasSingleConstraint(this, i + 1, j);
            if (cl && cm && cr) {
                std::cout << "nothing left to do, continuing. " << std::endl;
                continue;
            }
            if (!cl && !cm && !cr) {
                Vector G = vectorSum(vectorSum(Pl, Pm), Pr);
                G.divideBy(3.0);
                const Vector dir = normalizedVector(vectorSum(unitDifference(Pr, Pm), unitDifference(Pm, Pl)));
                Pl = projectOntoLine(Pl, G, dir);
                Pm = projectOntoLine(Pm, G, dir);
                Pr = projectOntoLine(Pr, G, dir);
            } else if (cl && !cm && !cr) {
                Pm = projectOntoLine(Pm, Pl, unitDifference(Pr, Pl));
            } else if (!cl && cm && !cr) {
                Pl = projectOntoLine(Pl, Pm, unitDifference(Pr, Pm));
            } else if (!cl && !cm && cr) {
                Pl = projectOntoLine(Pl, Pr, unitDifference(Pr, Pm));
            } else if (cl && cm) {
                Pr = projectOntoLine(Pr, Pm, unitDifference(Pm, Pl));
            } else if (cm && cr) {
                Pl = projectOntoLine(Pl, Pm, unitDifference(Pr, Pm));
            } else {  // Pl and Pr
                Pm = projectOntoLine(Pm, Pl, unitDifference(Pr, Pl));
            }
            // The free points are written back (those already on the line unchanged).
            if (!cl) controlPointRef(i - 1, j) = homogeneousPoint(Pl, wl);
            if (!cm) controlPointRef(i, j) = homogeneousPoint(Pm, wm);
            if (!cr) controlPointRef(i + 1, j) = homogeneousPoint(Pr, wr);

            const Vector toMiddle = vectorDifference(Pm, Pl), toRight = vectorDifference(Pr, Pl);
            if (!areParallel(vectorDifference(Pl, Pm), vectorDifference(Pl, Pr))) {
                std::cout << "collinearity failed." << std::endl;
                continue;
            }
            const double t = dotProduct(toMiddle, toRight) / std::max(squaredNorm(toRight), 2.2e-12);
            replaceConstraint(new CIJRelationConstraint(i, j, i - 1, j, 1, i + 1, j, t));
        }
    }
}
