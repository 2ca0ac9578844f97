// The control-point map of the tangent matchers, their shared gradient terms and the
// boundary matcher.

#include "net/match_g1.h"

#include <cmath>
#include <iostream>
#include <vector>

#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/point_inversion.h"

namespace MatchG1 {

namespace {

const double kZeroLength = 1e-12;

// Wraps into 0..n-1: (-1, 5) gives 4 and (7, 5) gives 2; n <= 0 leaves i as it is.
int wrapIndex(int i, int n) { return n > 0 ? ((i % n) + n) % n : i; }

bool isCyclic(const knots *k) { return k && k->endCondition == knots::CyclicEnd; }

// The nonzero basis functions of one direction at x: first index, values and first
// derivatives.  A missing knot vector has the single function 1.
struct BasisRow {
    int first = 0;
    std::vector<double> value{1.0};
    std::vector<double> derivative{0.0};
    int count = 1;
    bool cyclic = false;

    // Without knots the defaults stand: a single function at index 0 with value 1 and derivative
    // 0.
    BasisRow(knots *k, double x) {
        if (!k)
            return;
        double t = x;
        const int span = k->findSpan(t);
        const std::vector<Vector> &rows = k->basisDerivatives(span, 1, t);
        // Row 0 of basisDerivatives holds the p + 1 values, and row 1 holds their first
        // derivatives.
        value.assign(rows[0].data, rows[0].data + k->p + 1);
        derivative.assign(rows[1].data, rows[1].data + k->p + 1);
        // The index of the first nonzero function: p = 3 and span 5 give control indices 2..5.
        first = span - k->p;
        count = k->numCtrlPts();
        cyclic = isCyclic(k);
    }
    // A cyclic direction wraps: count 6, first 4 and r = 3 give 1.
    int index(int r) const { return cyclic ? wrapIndex(first + r, count) : first + r; }
};

// Calls f(variable index, b) for every mapped control point of the surface with a nonzero
// basis function at (u, v), b the derivative of its basis product across the boundary:
// Nu N'v when the cross-boundary derivative is d/dv, N'u Nv when it is d/du.
template <class F>
void forEachMappedBasis(NurbsSurf *surface, double u, double v, bool crossIsV, mapCtrlPts &map, F f) {
    const BasisRow bu(surface->uKnots, u), bv(surface->vKnots, v);
    for (size_t r = 0; r < bu.value.size(); ++r) {
        for (size_t s = 0; s < bv.value.size(); ++s) {
            // Control points not in the map are skipped because they are not variables.
            const int index = map.indexOf(surface, bu.index(int(r)), bv.index(int(s)));
            if (index < 0)
                continue;
            // For a non-rational surface dS/dv = sum Nu N'v P, so b is the factor by which this
            // control point moves the cross-boundary derivative.
            const double b = crossIsV ? bu.value[r] * bv.derivative[s] : bu.derivative[r] * bv.value[s];
            f(index, b);
        }
    }
}

Vector unit(int k) {
    Vector e(3);
    e.fill(0.0);
    e[k] = 1.0;
    return e;
}

}  // namespace

// The variable index takes no part, so add and indexOf can find a binding by position alone.
bool mapCtrlPt::operator<(const mapCtrlPt &other) const {
    if (surfaceRank != other.surfaceRank)
        return surfaceRank < other.surfaceRank;
    if (i != other.i)
        return i < other.i;
    return j < other.j;
}

bool lessByVariableIndex(const mapCtrlPt &a, const mapCtrlPt &b) { return a.index < b.index; }

int mapCtrlPts::rankOf(NurbsSurf *surface) const {
    for (int k = 0; k < surfaces.size(); ++k)
        if (surfaces[k] == surface)
            return k;
    return -1;
}

// A rank is assigned the first time a surface is seen. find leaves found at the match or at the
// insertion point, and an existing element keeps its first index.
bool mapCtrlPts::add(NurbsSurf *surface, int i, int j, int index) {
    int rank = rankOf(surface);
    if (rank < 0) {
        rank = surfaces.size();
        surfaces.append(surface);
    }
    probe = mapCtrlPt(surface, rank, i, j, index);
    mapCtrlPt *element = nullptr;
    if (byPosition.find(probe, found, nullptr)) {
        element = byPosition.items[found];
    } else {
        element = byPosition.insertAt(new mapCtrlPt(probe), found);
    }
    byIndex.insertSorted(element, &lessByVariableIndex);
    return true;
}

// An unknown surface answers -1 without searching; the ordering ignores the probe's index.
int mapCtrlPts::indexOf(NurbsSurf *surface, int i, int j) {
    const int rank = rankOf(surface);
    if (rank < 0)
        return -1;
    probe = mapCtrlPt(surface, rank, i, j, -1);
    return byPosition.find(probe, found, nullptr) ? byPosition.items[found]->index : -1;
}

// byIndex is searched by variable index alone, so only probe.index matters here.
Vector mapCtrlPts::controlPointOf(int index) {
    probe.index = index;
    int pos = -1;
    if (!byIndex.findSorted(&probe, pos, &lessByVariableIndex)) {
        std::cout << "failure to get sij on oIndex=" << index << std::endl;
        return Vector();
    }
    const mapCtrlPt *e = byIndex.items[pos];
    Vector point;
    e->surface->cartesianControlPoint(e->i, e->j, point);
    return point;
}

// Each mapped control point gets the trial position of its own variables; unbound slots of x are
// never read.
void writeMappedControlPoints(mapCtrlPts &map, const Vector &x, double alpha, const Vector &d) {
    Vector P(3);
    for (int m = 0; m < map.byPosition.count; ++m) {
        const mapCtrlPt *e = map.byPosition.items[m];
        for (int k = 0; k < 3; ++k)
            P[k] = x[3 * e->index + k] + alpha * d[3 * e->index + k];
        e->surface->setCartesianControlPoint(e->i, e->j, P);
    }
}

// For a non-rational surface, moving coordinate k of a control point changes its side's derivative
// by b e_k. With tangent null, dg = b (n_k/|c| - c_k (c.n)/|c|^3) / |n|. With a tangent, n = t x
// c' changes by b (t x e_k), and dg = b (c.dn/|n| - (c.n)(n.dn)/|n|^3) / |c|. Each term is
// multiplied by g because the objective is 0.5 g^2.
void addCosineGradient(NurbsSurf *surface, double u, double v, bool crossIsV, mapCtrlPts &map, const Vector &c,
                       const Vector &n, double g, const Vector *tangent, Vector &gradient) {
    const double lc = norm(c), ln = norm(n);
    if (lc <= kZeroLength || ln <= kZeroLength)
        return;
    const double cn = dotProduct(c, n);
    forEachMappedBasis(surface, u, v, crossIsV, map, [&](int index, double b) {
        for (int k = 0; k < 3; ++k) {
            if (!tangent) {
                const double de = b * (n[k] / lc - c[k] * cn / (lc * lc * lc));
                gradient[3 * index + k] += g * de / ln;
            } else {
                const Vector dn = crossProduct(*tangent, unit(k));  // times b
                const double dnu = b * (dotProduct(c, dn) / ln - cn * dotProduct(n, dn) / (ln * ln * ln));
                gradient[3 * index + k] += g * dnu / lc;
            }
        }
    });
}

namespace {

// A's boundary tangent tA and cross-boundary derivative cA at the pair, and the normal n they
// are measured against: tA x cB with B's cross-boundary derivative when B is given, else
// `fixedNormal`.
void pairFrame(const BoundarySample &a, const BoundarySample *b, const Vector &fixedNormal, Vector &tA, Vector &cA,
               Vector &n) {
    // T[1][0] is the derivative along u and T[0][1] the derivative along v. A side along u has
    // tangent dS/du and cross-boundary derivative dS/dv; a side along v has the reverse.
    Vector **TA = a.surface->derivatives(1, a.u, a.v);
    tA = a.alongU ? TA[1][0] : TA[0][1];
    cA = a.alongU ? TA[0][1] : TA[1][0];
    n = fixedNormal;
    if (b) {
        Vector **TB = b->surface->derivatives(1, b->u, b->v);
        // n = tA x cB is not normalised; its length enters g and the gradient.
        n = crossProduct(tA, b->alongU ? TB[0][1] : TB[1][0]);
    }
}

}  // namespace

bool pairHasCosine(const BoundarySample &a, const BoundarySample *b, const Vector &fixedNormal) {
    Vector tA, cA, n;
    pairFrame(a, b, fixedNormal, tA, cA, n);
    return norm(cA) > kZeroLength && norm(n) > kZeroLength;
}

double boundaryPairTerm(const BoundarySample &a, const BoundarySample *b, const Vector &fixedNormal,
                        mapCtrlPts &map, bool withGradient, Vector &gradient) {
    Vector tA, cA, n;
    pairFrame(a, b, fixedNormal, tA, cA, n);
    const double lc = norm(cA), ln = norm(n);
    if (lc <= kZeroLength || ln <= kZeroLength)
        return 0.0;
    // g is the cosine between cA and n, so it is 0 when A's cross-boundary derivative lies in the
    // plane of tA and cB.
    const double g = dotProduct(cA, n) / (lc * ln);
    if (withGradient) {
        // A's points move cA in the numerator; B's points move n through tA x cB, hence tA is
        // passed as the tangent.
        if (a.gradientMode != 4)
            addCosineGradient(a.surface, a.u, a.v, a.gradientMode == 1, map, cA, n, g, nullptr, gradient);
        if (b && b->gradientMode != 4)
            addCosineGradient(b->surface, b->u, b->v, b->gradientMode == 1, map, cA, n, g, &tA, gradient);
    }
    // Returns g^2 unhalved; callers halve the sum.
    return g * g;
}

// ---------------------------------------------------------------------------

void matchG1New::rowControlIndex(NurbsSurf *s, BoundaryPosition position, int k, int &i, int &j) {
    // The second row or column from the side: north with nv = 6 gives j = 4. Any position other
    // than south, north and west takes the east column.
    switch (position) {
    case uvSouth:
        i = k, j = 1;
        break;
    case uvNorth:
        i = k, j = s->nvCtrlPts() - 2;
        break;
    case uvWest:
        i = 1, j = k;
        break;
    default:
        i = s->nuCtrlPts() - 2, j = k;
        break;
    }
}

int matchG1New::countAlongSide(NurbsSurf *s, BoundaryPosition position) {
    switch (position) {
    case uvSouth:
    case uvNorth:
        return s->nuCtrlPts();
    case uvWest:
    case uvEast:
        return s->nvCtrlPts();
    default:
        return 0;
    }
}

matchG1New::matchG1New(NurbsSurf *a, NurbsSurf *b, BoundaryPosition posA, BoundaryPosition posB, Vector &x,
                       double tolerance, bool both, const ZQ::List<Vector> *uv)
    : CConjugateGradient(0, true), A(a), B(b), positionA(posA), positionB(posB), bothSides(both) {
    m_bFiniteDifferences = false;
    m_fTarget = 1e-14;

    // Given uv entries become pairs as they stand, with no tolerance or cosine filter.
    if (uv) {
        for (int k = 0; k < uv->size(); ++k) {
            const Vector &e = (*uv)[k];
            pairs.append(c_pair<MessPunkt, MessPunkt>(MessPunkt(A->evalPoint(e[0], e[1]), Vector(e[0], e[1])),
                                                      MessPunkt(B->evalPoint(e[2], e[3]), Vector(e[2], e[3]))));
        }
    } else {
        CMessPunktArray samples;
        // Samples A's side at its Greville abscissae, refined by 10 values between neighbours,
        // over the range of plus or minus 1e10.
        sampleBoundaryForG1(*A, samples, positionA, 10, Interval(-1e10, 1e10));
        // The samples are copied to serve as starting points for their projection onto B.
        CMessPunktArray onB(samples);
        CMessPunktSubset all(onB);
        all.selectAll();
        if (onB.count > 0) {
            B->gridStartParameters(all, 4, 4, 0);
            PointInversion(B, &all, 50);
        }
        for (int k = 0; k < samples.count; ++k) {
            MessPunkt &q = onB[k];
            const Vector pB = B->evalPoint(q.uv[0], q.uv[1]);
            // Only samples whose foot on B lies within the tolerance form pairs.
            if (norm(vectorDifference(samples[k].Point, pB)) < tolerance) {
                q.Normal = B->unitNormalAt(q.uv[0], q.uv[1]);
                pairs.append(c_pair<MessPunkt, MessPunkt>(samples[k], q));
            }
        }
    }
    // Both normals are refreshed for every pair; B's normal serves as the fixed normal when only A
    // moves.
    for (int k = 0; k < pairs.count; ++k) {
        MessPunkt &first = pairs[k].first, &second = pairs[k].second;
        first.Normal = A->unitNormalAt(first.uv[0], first.uv[1]);
        second.Normal = B->unitNormalAt(second.uv[0], second.uv[1]);
    }

    nA = countAlongSide(A, positionA);
    alongUA = positionA == uvSouth || positionA == uvNorth;
    // Without bothSides only A's row has variables.
    nB = bothSides ? countAlongSide(B, positionB) : 0;
    alongUB = positionB == uvSouth || positionB == uvNorth;
    if (!uv) {
        // A sample where A's cross-boundary derivative (or the normal) vanishes, as at a seam
        // end whose corner leg has collapsed, has no angle to match.  Kept, its term would
        // jump from 0 to its full value at the first move of the corner's row and stall the
        // minimiser on a crease.
        int kept = 0;
        for (int k = 0; k < pairs.count; ++k) {
            const MessPunkt &a = pairs[k].first, &b = pairs[k].second;
            const BoundarySample sa{A, a.uv[0], a.uv[1], alongUA, 0};
            const BoundarySample sb{B, b.uv[0], b.uv[1], alongUB, 0};
            // Compacting in place keeps the pairs in their order.
            if (pairHasCosine(sa, bothSides ? &sb : nullptr, b.Normal))
                pairs[kept++] = pairs[k];
        }
        pairs.count = kept;
    }
    // One variable triple per position along each moving row, ends included; variable k < nA
    // belongs to A and the rest to B.
    const int n = 3 * (nA + nB);
    setSize(n);
    x.resize(n);
    for (int k = 0; k < nA + nB; ++k) {
        NurbsSurf *s = k < nA ? A : B;
        int i = 0, j = 0;
        rowControlIndex(s, k < nA ? positionA : positionB, k < nA ? k : k - nA, i, j);
        Vector P;
        s->cartesianControlPoint(i, j, P);
        for (int c = 0; c < 3; ++c)
            x[3 * k + c] = P[c];
        // With A = B, a control point reached twice keeps its first index, so map.size() can be
        // below nA + nB.
        map.add(s, i, j, k);
    }
    std::cout << "#Variables=" << map.size() << std::endl;
}

double matchG1New::evaluate(int mode, Vector &gradient, Vector &x, double alpha, Vector &d) {
    if (mode == 1)
        gradient.fill(0.0);
    // Each mapped control point is written once, from its bound variable: with A = B a
    // control point reached from both sides must not be overwritten by an unbound copy.
    writeMappedControlPoints(map, x, alpha, d);

    double F = 0.0;
    for (int p = 0; p < pairs.count; ++p) {
        const MessPunkt &a = pairs[p].first, &b = pairs[p].second;
        // A side along u has dS/dv as its cross-boundary derivative, hence gradient mode 1.
        const BoundarySample sa{A, a.uv[0], a.uv[1], alongUA, alongUA ? 1 : 0};
        const BoundarySample sb{B, b.uv[0], b.uv[1], alongUB, alongUB ? 1 : 0};
        // b.Normal is used only when B does not move.
        F += boundaryPairTerm(sa, bothSides ? &sb : nullptr, b.Normal, map, mode == 1, gradient);
    }
    return 0.5 * F;
}

}  // namespace MatchG1
