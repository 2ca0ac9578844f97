/*
 * Reshapes control nets from their control points and the surface normals at the points' Greville
 * parameters. Inner points are pushed outward along the normal where neighbours lie above them,
 * either on a copy or in place. Other routines meet two curve ends at the closest approach of
 * their end lines, measure the legs of one control row, and apply a symmetry plane to whichever
 * side of the net lies nearest to it.
 */
#include "net/junction_continuity.h"

#include <cmath>
#include <iostream>

#include "containers/vector.h"
#include "numerics/geometry_solvers.h"
#include "numerics/numeric_helpers.h"
#include "nurbs/constraint.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/parametric_geometry.h"

namespace {

// A missing knot vector counts as highest index 0, so the loops over 1 .. n - 1 below make no
// pass.
int highestIndex(const knots *kv) { return kv ? kv->n : 0; }

void grevilleOf(const knots *kv, Vector &out) {
    if (kv)
        kv->greville(out);
    else
        out = Vector(1);
}

// The unit normal at the Greville point of control point (i, j); zero when degenerate.
Vector grevilleNormal(NurbsSurf *s, const Vector &gu, const Vector &gv, int i, int j) {
    Vector **table = s->evalDerivatives(1, gu[i], gv[j], nullptr);
    const Vector N = normalizedVector(crossProduct(table[1][0], table[0][1]));
    freeDerivativeTable(table, 2);
    return N;
}

// Raises P(i, j) by 0.6 (a1 + a2) N when both neighbours a and b lie strictly above it.
bool smoothAt(NurbsSurf *s, const Vector &gu, const Vector &gv, int i, int j, int ia, int ja, int ib, int jb) {
    const Vector N = grevilleNormal(s, gu, gv, i, j);
    double w = 1.0, wa = 1.0, wb = 1.0;
    const Vector P = s->pointAndWeight(i, j, w);
    const double a1 = dotProduct(vectorDifference(s->pointAndWeight(ia, ja, wa), P), N);
    const double a2 = dotProduct(vectorDifference(s->pointAndWeight(ib, jb, wb), P), N);
    if (!(a1 > 0.0 && a2 > 0.0))
        return false;
    // P keeps its weight w.
    s->setControlPointWeighted(i, j, vectorSum(P, scaledVector(0.6 * (a1 + a2), N)), w);
    return true;
}

}  // namespace

NurbsSurf *smoothJunctions(NurbsSurf *surface) {
    // Works on a copy allocated with new, leaving the argument as it was.
    NurbsSurf *R = new NurbsSurf(*surface);
    Vector gu, gv;
    grevilleOf(R->uKnots, gu);
    grevilleOf(R->vKnots, gv);
    const int nu = highestIndex(R->uKnots), nv = highestIndex(R->vKnots);
    int count = 0;
    // Only inner points are visited. At each point the u pair is tested before the v pair, so the
    // second test sees any move made by the first, and later points see earlier moves.
    for (int i = 1; i < nu; ++i) {
        for (int j = 1; j < nv; ++j) {
            count += smoothAt(R, gu, gv, i, j, i - 1, j, i + 1, j);
            count += smoothAt(R, gu, gv, i, j, i, j - 1, i, j + 1);
        }
    }
    std::cout << "altered " << count << " junctions." << std::endl;
    return R;
}

int liftControlPoints(NurbsSurf *surface) {
    Vector gu, gv;
    grevilleOf(surface->uKnots, gu);
    grevilleOf(surface->vKnots, gv);
    const int nu = highestIndex(surface->uKnots), nv = highestIndex(surface->vKnots);
    // limit is the cosine of a fixed angle; a neighbour counts as above P when the cosine between
    // QP and N exceeds it.
    const double limit = std::cos(1.5533430342749532);
    int count = 0;
    for (int i = 1; i < nu; ++i) {
        for (int j = 1; j < nv; ++j) {
            const int neighbours[4][2] = {{i - 1, j}, {i + 1, j}, {i, j - 1}, {i, j + 1}};
            for (const auto &nb : neighbours) {
                // Recomputed for each neighbour because P, and the normal with it, may already
                // have moved for an earlier one.
                const Vector N = grevilleNormal(surface, gu, gv, i, j);
                double w = 1.0, wq = 1.0;
                const Vector P = surface->pointAndWeight(i, j, w);
                const Vector QP = vectorDifference(surface->pointAndWeight(nb[0], nb[1], wq), P);
                const double length = norm(QP);
                if (!(length > 0.0)) {
                    ++count;  // a coinciding neighbour: counted, nothing to move
                    continue;
                }
                const double d = dotProduct(QP, N);
                if (d / length > limit) {
                    ++count;
                    // Moving by |d| along N lifts P by the neighbour's height above it along N.
                    surface->setControlPointWeighted(i, j, vectorSum(P, scaledVector(std::fabs(d), N)), w);
                }
            }
        }
    }
    return count;
}

void joinCurveEnds(NurbsSurf *a, NurbsSurf *b) {
    // Each end line starts at the last control point and points toward the one before it. The
    // direction is scaled to unit length, with its length floored at 2.2e-16 so that coinciding
    // points do not divide by zero.
    auto endLine = [](NurbsSurf *c) {
        const int n = highestIndex(c->uKnots);
        double w = 1.0;
        const Vector E = c->pointAndWeight(n, 0, w);
        const Vector D = vectorDifference(c->pointAndWeight(n - 1, 0, w), E);
        return CLine(E, scaledVector(1.0 / std::max(norm(D), 2.2e-16), D));
    };
    const CLine La = endLine(a), Lb = endLine(b);
    double s = 0.0, t = 0.0, gap = 0.0;
    Vector M(3);
    // Only M from closestPointsOfLines is used, and both last control points move to it.
    closestPointsOfLines(La, Lb, &s, &t, M, &gap);
    const Vector end(M[0], M[1], M[2]);
    a->setControlPoint(highestIndex(a->uKnots), 0, end);
    b->setControlPoint(highestIndex(b->uKnots), 0, end);
}

void controlLegLengths(NurbsSurf *surface, Vector &out, int direction, int row) {
    // Direction 3 measures along u at v index row, direction 2 along v at u index row; any other
    // direction leaves out untouched.
    if (direction != 3 && direction != 2)
        return;
    const int n = highestIndex(direction == 3 ? surface->uKnots : surface->vKnots);
    out.resize(n);
    double w = 1.0;
    // The n legs join points p and p + 1 for p = 0 .. n - 1, one more point than legs.
    for (int p = 0; p < n; ++p) {
        const Vector a = direction == 3 ? surface->pointAndWeight(p, row, w) : surface->pointAndWeight(row, p, w);
        const Vector b =
            direction == 3 ? surface->pointAndWeight(p + 1, row, w) : surface->pointAndWeight(row, p + 1, w);
        const double q = squaredNorm(vectorDifference(a, b));
        out[p] = q > 0.0 ? std::sqrt(q) : 0.0;
    }
}

void applySymmetryPlaneAtNearestSide(NurbsSurf *surface, CPlane plane) {
    // A missing knot vector counts as one control point in that direction.
    const int mu = surface->uKnots ? surface->uKnots->numCtrlPts() : 1;
    const int mv = surface->vKnots ? surface->vKnots->numCtrlPts() : 1;
    auto dist = [&](int i, int j) {
        double w = 1.0;
        return std::fabs(plane.signedDistance(surface->pointAndWeight(i, j, w)));
    };
    // S holds the summed absolute plane distances of the sides j = 0, i = 0, j = mv - 1 and i = mu
    // - 1, in the order of the side table below.
    double S[4] = {0.0, 0.0, 0.0, 0.0};
    for (int i = 0; i < mu; ++i) {
        S[0] += dist(i, 0);
        S[2] += dist(i, mv - 1);
    }
    for (int j = 0; j < mv; ++j) {
        S[1] += dist(0, j);
        S[3] += dist(mu - 1, j);
    }
    int k = 0;  // the first of equal smallest sums
    for (int c = 1; c < 4; ++c)
        if (S[c] < S[k])
            k = c;
    const int side[4] = {uvSouth, uvWest, uvNorth, uvEast};
    surface->applySymmetryPlane(side[k], plane, true, false, false);
}
