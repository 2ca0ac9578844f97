/*
 * Makes a surface tangent-continuous across one interior C0 knot line by moving three control
 * rows. The constructor packs the row on the line and its two neighbours into a vector x of 9m
 * numbers and hands x to the conjugate-gradient minimiser. Each evaluate call writes the trial
 * point into the surface before summing the mismatch of the one-sided unit normals at the samples,
 * and a final call writes the result back.
 */
#include "net/internal_g1.h"

#include <iostream>

#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"

namespace {

const double kZeroLength = 1e-12;

}  // namespace

makeInternalG1::makeInternalG1(NurbsSurf *s, double knot, knots *alongKnots, knots *crossKnots, int dir)
    : CConjugateGradient(0, true), surface(s), along(alongKnots), cross(crossKnots), t(knot), span(0),
      direction(dir), m(alongKnots->numCtrlPts()) {
    std::cout << "start makeInternalG1" << std::endl;
    double tt = t;
    // span is the last knot index not above t; since t has multiplicity p, control row span - p
    // lies on the line.
    span = cross->findSpan(tt);
    Vector g;
    along->greville(g);
    samples = Vector(g, 1);

    // Three rows of m points with three coordinates each, stored at x[3 * (block * m + k) + c].
    const int n = 9 * m;
    setSize(n);
    Vector x(n);
    for (int block = 0; block < 3; ++block)
        for (int k = 0; k < m; ++k) {
            const Vector P = controlPoint(k, row(block));
            for (int c = 0; c < 3; ++c)
                x[3 * (block * m + k) + c] = P[c];
        }
    m_bFiniteDifferences = true;
    m_fdStep = 1e-6;
    minimize(x, cross->p * 3 * (along->p + 1), 0);
    Vector gradient(n), d(n);
    d.fill(0.0);
    // With alpha 0 and a zero direction this writes x itself into the surface, replacing any trial
    // point the search left there.
    evaluate(0, gradient, x, 0.0, d);
}

// Blocks of x: the row before the line, the row after it, the row on it.
int makeInternalG1::row(int block) const {
    // Example: p = 3 and span = 7 give rows 2, 4 and 3.
    const int s = span - cross->p;
    return block == 0 ? s - 1 : block == 1 ? s + 1 : s;
}

void makeInternalG1::controlIndex(int k, int r, int &i, int &j) const {
    // Direction 0 puts the line at u = t, so the cross row r is the u index.
    if (direction == 0)
        i = r, j = k;
    else
        i = k, j = r;
}

Vector makeInternalG1::controlPoint(int k, int r) const {
    int i = 0, j = 0;
    controlIndex(k, r, i, j);
    double w = 1.0;
    const Vector p = surface->pointAndWeight(i, j, w);
    return Vector(p[0], p[1], p[2]);
}

double makeInternalG1::evaluate(int mode, Vector &, Vector &x, double alpha, Vector &d) {
    Vector P(3);
    // The surface always holds the point being evaluated, x + alpha d.
    for (int block = 0; block < 3; ++block)
        for (int k = 0; k < m; ++k) {
            const int base = 3 * (block * m + k);
            for (int c = 0; c < 3; ++c)
                P[c] = x[base + c] + alpha * d[base + c];
            int i = 0, j = 0;
            controlIndex(k, row(block), i, j);
            surface->setCartesianControlPoint(i, j, P);
        }

    double F = 0.0;
    for (int k = 0; k < samples.n; ++k) {
        if (!surface->oneSidedDerivatives(1, span, samples[k], direction, table))
            continue;
        const Vector T = surface->lastDerivatives()[3][1];
        // Both normals cross the same vector T with the two one-sided cross derivatives, so only
        // the cross derivatives differ between the sides.
        const Vector nL = crossProduct(T, table[1]), nR = crossProduct(T, table[3]);
        const double lL = norm(nL), lR = norm(nR);
        // A degenerate normal on either side drops the sample instead of dividing by almost zero.
        if (lL <= kZeroLength || lR <= kZeroLength)
            continue;
        Vector diff(3);
        for (int c = 0; c < 3; ++c)
            diff[c] = nL[c] / lL - nR[c] / lR;
        F += dotProduct(diff, diff);
    }
    if (mode > 0)
        std::cout << "i do not expect d to be > 0." << std::endl;
    return 0.5 * F;
}

bool makeInternalG1AtKnot(NurbsSurf *surface, double t, int direction) {
    if (!surface)
        return false;
    knots *cross = direction == 0 ? surface->uKnots : surface->vKnots;
    knots *along = direction == 0 ? surface->vKnots : surface->uKnots;
    // Direction 0 tests the multiplicity on the u knots. True is returned once the optimisation
    // has run, whatever value it reached.
    if (!cross || !along || cross->multiplicityOf(t) != cross->p)
        return false;
    makeInternalG1 problem(surface, t, along, cross, direction);
    return true;
}
