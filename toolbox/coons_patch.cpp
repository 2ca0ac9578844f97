/*
 * Builds a surface from two to four boundary curves and then fills its interior control points.
 * orderBoundaryLoop chains the input into a loop with an orientation flag for each curve.
 * coonsPatchFromLoop copies the boundary control points into a new net: a lens for two curves, a
 * triangle collapsed at the apex for three, and a four-sided patch for four, whose opposite sides
 * are first put on common knots. marchInteriorControlPoints or hermiteInteriorControlPoints then
 * overwrites the net's interior lines, and NetView lets one routine serve both parameter
 * directions.
 */
#include "toolbox/coons_patch.h"

#include <cmath>
#include <fstream>
#include <iostream>

#include "containers/vector.h"
#include "nurbs/curve_loops.h"
#include "nurbs/knot_merge.h"
#include "nurbs/knots.h"
#include "nurbs/line_curve.h"
#include "nurbs/nurbs_surf.h"
#include "platform/debug_file.h"

namespace {

// Null when the loop entry is not a NurbsSurf; coonsPatchFromLoop checks every entry before any
// builder uses it.
NurbsSurf *loopCurve(ZQ::Array<CParametricGeometry *> &loop, int r) { return dynamic_cast<NurbsSurf *>(loop.items[r]); }

int lastIndex(const NurbsSurf *c) { return c->nuCtrlPts() - 1; }

Vector cartesian(const NurbsSurf *s, int i, int j)
{
    // w is passed by reference and not used afterwards.
    double w = 1.0;
    return s->pointAndWeight(i, j, w);
}

// The lens of two curves: v a cubic Bezier, rows 0 and 3 the curves, the side columns collapsed
// to the ends of c0.
NurbsSurf *lensPatch(NurbsSurf *c0, NurbsSurf *c1, int o1)
{
    const int m0 = lastIndex(c0);
    // The curves must have equal control-point counts, because row 3 is copied index by index from
    // c1.
    if (lastIndex(c1) != m0)
        return nullptr;
    const knots v(3, 3, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    // u takes c0's knots and v one cubic span, giving four rows.
    NurbsSurf *S = new NurbsSurf(c0->uKnots, &v);
    for (int i = 0; i <= m0; ++i) {
        S->setControlPoint(i, 0, cartesian(c0, i, 0));
        // o1 == -1 copies c1 as stored; any other flag copies it reversed.
        S->setControlPoint(i, 3, cartesian(c1, o1 == -1 ? i : m0 - i, 0));
    }
    // Rows 1 and 2 are set only at the two end columns, to c0's end points; their interior points
    // wait for a fill routine.
    for (int j = 1; j <= 2; ++j) {
        S->setControlPoint(0, j, cartesian(c0, 0, 0));
        S->setControlPoint(m0, j, cartesian(c0, m0, 0));
    }
    return S;
}

// The triangle of three curves: row nv collapsed to the apex where c1 and c2 meet.
NurbsSurf *trianglePatch(NurbsSurf *c0, NurbsSurf *c1, NurbsSurf *c2, int o1, int o2)
{
    const int nu = lastIndex(c0), m1 = lastIndex(c1);
    // c1 and c2 supply the two side columns along v, so their counts must match.
    if (lastIndex(c2) != m1)
        return nullptr;
    NurbsSurf *S = new NurbsSurf(c0->uKnots, c1->uKnots);
    // The apex is c1's start when o1 == -1 and its end otherwise; the whole top row m1 collapses
    // to it.
    const Vector apex = cartesian(c1, o1 == -1 ? 0 : m1, 0);
    for (int i = 0; i <= nu; ++i) {
        S->setControlPoint(i, 0, cartesian(c0, i, 0));
        S->setControlPoint(i, m1, apex);
    }
    for (int j = 0; j <= m1; ++j) {
        // The column loop runs after the row loop, so at the four corners the side curves' points
        // replace those taken from c0 and the apex.
        S->setControlPoint(0, j, cartesian(c2, o2 == 1 ? m1 - j : j, 0));
        S->setControlPoint(nu, j, cartesian(c1, o1 == 1 ? j : m1 - j, 0));
    }
    return S;
}

// Opposite curves a and b merged onto one knot vector, the one with more control points first
// (a on a tie).
bool mergeOpposite(NurbsSurf *a, NurbsSurf *b, int &oa, int &ob)
{
    // Compares the knot counts uKnots->n; the flags travel with their curves into
    // mergeKnotsOfPair, which may write them.
    if (b->uKnots->n > a->uKnots->n)
        return mergeKnotsOfPair(b, a, ob, oa);
    return mergeKnotsOfPair(a, b, oa, ob);
}

NurbsSurf *fourSidedBoundary(ZQ::Array<CParametricGeometry *> &loop, ZQ::Array<int> &o)
{
    NurbsSurf *c[4];
    for (int r = 0; r < 4; ++r)
        c[r] = loopCurve(loop, r);
    // Opposite sides must share knots because rows 0 and m1 share the u vector and columns 0 and
    // m0 share the v vector.
    if (!mergeOpposite(c[0], c[2], o.items[0], o.items[2]) || !mergeOpposite(c[1], c[3], o.items[1], o.items[3]))
        return nullptr;
    const int m0 = lastIndex(c[0]), m1 = lastIndex(c[1]);
    // The control-point counts are checked again after merging.
    if (lastIndex(c[2]) != m0 || lastIndex(c[3]) != m1)
        return nullptr;
    NurbsSurf *S = new NurbsSurf(c[0]->uKnots, c[1]->uKnots);
    for (int i = 0; i <= m0; ++i) {
        // Row 0 follows c0 when its flag is 1, and row m1 follows c2 when its flag is -1. Values
        // go in through setControlPointRaw, and rational is set from the finished net.
        S->setControlPointRaw(i, 0, c[0]->controlPointAt(o.items[0] == 1 ? i : m0 - i, 0));
        S->setControlPointRaw(i, m1, c[2]->controlPointAt(o.items[2] == -1 ? i : m0 - i, 0));
    }
    for (int j = 0; j <= m1; ++j) {
        S->setControlPointRaw(0, j, c[3]->controlPointAt(o.items[3] == -1 ? j : m1 - j, 0));
        S->setControlPointRaw(m0, j, c[1]->controlPointAt(o.items[1] == 1 ? j : m1 - j, 0));
    }
    S->rational = NurbsSurf::isRational(S);
    return S;
}

// The control net seen along a direction: index a runs across the sides used (the columns for
// direction 1), b along them.
struct NetView {
    NurbsSurf *S;
    bool columns;
    // A is the last index across the lines and B the last along them; for a 5 by 4 net with
    // columns, A = 4 and B = 3.
    int A() const { return columns ? S->nuCtrlPts() - 1 : S->nvCtrlPts() - 1; }
    int B() const { return columns ? S->nvCtrlPts() - 1 : S->nuCtrlPts() - 1; }
    Vector get(int a, int b) const { return columns ? cartesian(S, a, b) : cartesian(S, b, a); }
    void set(int a, int b, const Vector &P) const
    {
        if (columns)
            S->setControlPoint(a, b, P);
        else
            S->setControlPoint(b, a, P);
    }
};

// Line a of the net from its neighbour `from`, stepping along the blended boundary steps.
void marchLine(const NetView &net, int a, int from)
{
    const int V = net.B();
    // d0 and d1 are the steps from line `from` to line a at the two boundary ends b = 0 and b = V.
    Vector d0 = vectorDifference(net.get(a, 0), net.get(from, 0));
    Vector d1 = vectorDifference(net.get(a, V), net.get(from, V));
    const double l0 = norm(d0), l1 = norm(d1);
    // A step shorter than 1e-10 becomes a zero direction, so that end adds nothing instead of
    // being divided by almost zero.
    if (l0 > 1e-10)
        d0.divideBy(l0);
    else
        d0.fill(0.0);
    if (l1 > 1e-10)
        d1.divideBy(l1);
    else
        d1.fill(0.0);
    // Only the interior points 1 .. V-1 change. Each is line `from`'s point plus a step whose
    // length and direction are blended separately by t = b/V; for V = 3 and b = 1 the length is
    // 2/3 l0 + 1/3 l1.
    for (int b = 1; b < V; ++b) {
        const double t = double(b) / V;
        const double l = (1 - t) * l0 + t * l1;
        Vector P = net.get(from, b);
        for (int k = 0; k < 3; ++k)
            P[k] += l * ((1 - t) * d0[k] + t * d1[k]);
        net.set(a, b, P);
    }
}

// A curve on kv whose control point b is line a of the net.
NurbsSurf *sideCurve(const NetView &net, const knots *kv, int a)
{
    NurbsSurf *c = new NurbsSurf(kv, nullptr);
    for (int b = 0; b <= net.B(); ++b)
        c->setControlPoint(b, 0, net.get(a, b));
    return c;
}

Vector firstDerivative(NurbsSurf *c, double t)
{
    // Only derivative orders 0 and 1 are asked for, so the table is freed with two rows.
    Vector **table = c->evalDerivatives(1, t, 0.0, nullptr);
    const Vector d = table[1][0];
    freeDerivativeTable(table, 2);
    return d;
}

}  // namespace

bool orderBoundaryLoop(ZQ::List<NurbsSurf *> &curves, ZQ::Array<CParametricGeometry *> &loop,
                       ZQ::Array<int> &orientation)
{
    if (curves.count < 2)
        return false;
    ZQ::Array<CParametricGeometry *> input;
    for (int i = 0; i < curves.count; ++i)
        input.append(curves.items[i]);
    // Any non-zero answer from orderCurveLoopsByShortest counts as failure.
    if (orderCurveLoopsByShortest(input, loop, orientation, 2.0) != 0) {
        std::cout << "orderCurveLoopsfailed" << std::endl;
        return false;
    }
    return true;
}

NurbsSurf *coonsPatchFromCurves(ZQ::List<NurbsSurf *> &curves, int direction, int byMarching)
{
    ZQ::Array<CParametricGeometry *> loop;
    ZQ::Array<int> orientation;
    if (!orderBoundaryLoop(curves, loop, orientation))
        return nullptr;
    // A null patch passes through either fill routine unchanged and comes back null.
    NurbsSurf *surface = coonsPatchFromLoop(loop, orientation);
    if (byMarching)
        return marchInteriorControlPoints(surface, direction);
    return hermiteInteriorControlPoints(surface, direction);
}

NurbsSurf *coonsPatchFromLoop(ZQ::Array<CParametricGeometry *> &loop, ZQ::Array<int> orientation)
{
    const int k = loop.count;
    // Five curves only print this message; the range check below then refuses them.
    if (k == 5)
        std::cout << "no longer handled." << std::endl;
    if (k < 2 || k > 4 || orientation.count != k)
        return nullptr;
    for (int r = 0; r < k; ++r) {
        if (!loopCurve(loop, r))
            return nullptr;
    }
    if (k == 4)
        return fourSidedBoundary(loop, orientation);
    // A loop that starts against its first curve is read backwards: c0 along, then the others
    // in reverse order with their flags negated.
    const bool backwards = orientation.items[0] == -1;
    NurbsSurf *c0 = loopCurve(loop, 0);
    NurbsSurf *c1 = loopCurve(loop, backwards ? k - 1 : 1);
    const int o1 = backwards ? -orientation.items[k - 1] : orientation.items[1];
    // c0 is reversed in place for the build and reversed back afterwards, so the caller's curve
    // ends as it started.
    if (backwards)
        c0->reverse(0);
    NurbsSurf *S = nullptr;
    if (k == 2) {
        S = lensPatch(c0, c1, o1);
    } else {
        NurbsSurf *c2 = loopCurve(loop, backwards ? 1 : 2);
        const int o2 = backwards ? -orientation.items[1] : orientation.items[2];
        S = trianglePatch(c0, c1, c2, o1, o2);
    }
    if (backwards)
        c0->reverse(0);
    return S;
}

NurbsSurf *marchInteriorControlPoints(NurbsSurf *surface, int direction)
{
    if (!surface || (direction != 0 && direction != 1))
        return surface;
    const NetView net{surface, direction == 1};
    const int M = net.A() - 1;
    // With no interior line there is nothing to fill.
    if (M < 1)
        return surface;
    for (int a = 1; a <= M / 2; ++a)
        marchLine(net, a, a - 1);
    for (int a = net.A() - 1; a >= (M + 1) / 2 + 1; --a)
        marchLine(net, a, a + 1);
    if (M % 2 == 1) {
        const int c = (M + 1) / 2;
        for (int b = 1; b < net.B(); ++b)
            net.set(c, b, lerp(net.get(c - 1, b), net.get(c + 1, b), 0.5));
    }
    return surface;
}

NurbsSurf *hermiteInteriorControlPoints(NurbsSurf *surface, int direction)
{
    if (!surface || (direction != 0 && direction != 1))
        return surface;
    const NetView net{surface, direction == 1};
    const int A = net.A(), B = net.B();
    const knots *along = direction == 1 ? surface->vKnots : surface->uKnots;
    // L and R are the first and last lines of the net, as curves on the knots along them; their
    // end derivatives are blended below.
    NurbsSurf *L = sideCurve(net, along, 0);
    NurbsSurf *R = sideCurve(net, along, A);
    const Vector a = firstDerivative(L, L->startU()), b = firstDerivative(R, R->startU());
    const Vector c = firstDerivative(L, L->endU()), e = firstDerivative(R, R->endU());

    // f0 and f1 only shape the curves written to the debug file, while the interior uses 0.2 and
    // 0.2.
    const double f0 = direction == 1 ? 0.1 : 0.353552, f1 = direction == 1 ? 0.4 : 0.35355;
    std::ofstream out;
    // When the debug file opens, the two side lines rebuilt as Hermite curves are appended to it;
    // nothing else reads them.
    if (Platform::openDebugStream(out, "c:/tmp/rc.out", std::ios_base::out | std::ios_base::app)) {
        NurbsSurf *sides[2] = {L, R};
        const Vector *t0[2] = {&a, &b}, *t1[2] = {&c, &e};
        for (int s = 0; s < 2; ++s) {
            NurbsSurf *h = hermiteCurve(sides[s]->cartesianControlPointValue(0, 0), *t0[s],
                                        sides[s]->cartesianControlPointValue(B, 0), *t1[s], 3, f0, f1);
            if (h)
                h->write(out);
            delete h;
        }
    }
    delete L;
    delete R;

    // Each interior line gets a Hermite curve between its own end points, with tangents blended at
    // s = i/A. For A = 4 and i = 1 this is 3/4 of L's tangents and 1/4 of R's.
    for (int i = 1; i < A; ++i) {
        const double s = double(i) / A;
        const Vector ts = lerp(a, b, s), te = lerp(c, e, s);
        NurbsSurf *H = hermiteCurve(net.get(i, 0), ts, net.get(i, B), te, B, 0.2, 0.2);
        if (!H)
            continue;
        const int last = H->nuCtrlPts() - 1;
        // Only interior points of line i are replaced, and at most as many as H has; when
        // hermiteCurve fails the line keeps its values.
        for (int j = 1; j < B && j < last; ++j)
            net.set(i, j, H->cartesianControlPointValue(j, 0));
        delete H;
    }
    return surface;
}
