#include "toolbox/surface_from_loop.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>

#include "containers/vector.h"
#include "nurbs/curve_utilities.h"
#include "nurbs/knot_merge.h"
#include "nurbs/knot_vector_curves.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "platform/debug_file.h"
#include "nurbs/curve_loops.h"
#include "nurbs/line_curve.h"
#include "toolbox/coons_patch.h"

namespace {

// The blends of degree a at t: lo the sum of the Bernstein polynomials B0 .. B(a/2), hi the
// sum of the others.
class CoonsBlend {
public:
    explicit CoonsBlend(int degree) : kv(degree, degree, 0.0, 1.0, knots::ClampedEnd, knots::Uniform)
    {
        kv.setRange(0.0, 1.0);
    }
    void at(double t, double &lo, double &hi) { splitBasisSum(&kv, kv.p / 2, t, &lo, &hi); }

private:
    knots kv;
};

// A control point as (x, y, z, w): its cartesian point followed by its weight.
Vector pointWithWeight(const NurbsSurf *s, int i, int j)
{
    double w = 1.0;
    const Vector P = s->pointAndWeight(i, j, w);
    Vector h(4);
    for (int c = 0; c < 3; ++c)
        h[c] = P[c];
    h[3] = w;
    return h;
}

// The discrete Coons fill of the block's interior from its boundary rows: the rows and
// columns enter as cartesian points with their weights, the corners as stored homogeneous
// points.  snapWeights sets a blended weight within 1e-7 of 1 to exactly 1.
void coonsFill(NurbsSurf *S, int i0, int i1, int j0, int j1, int a, int b, bool snapWeights)
{
    if (i1 - i0 < 2 || j1 - j0 < 2)
        return;
    CoonsBlend blendU(a), blendV(b);
    const Vector S00 = S->homogeneousControlPoint(i0, j0), S01 = S->homogeneousControlPoint(i0, j1);
    const Vector S10 = S->homogeneousControlPoint(i1, j0), S11 = S->homogeneousControlPoint(i1, j1);
    Vector Q(4);
    for (int j = j0 + 1; j < j1; ++j) {
        double loV = 0.0, hiV = 0.0;
        blendV.at(double(j - j0) / (j1 - j0), loV, hiV);
        const Vector C0 = pointWithWeight(S, i0, j), C1 = pointWithWeight(S, i1, j);
        for (int i = i0 + 1; i < i1; ++i) {
            double loU = 0.0, hiU = 0.0;
            blendU.at(double(i - i0) / (i1 - i0), loU, hiU);
            const Vector R0 = pointWithWeight(S, i, j0), R1 = pointWithWeight(S, i, j1);
            for (int c = 0; c < 4; ++c)
                Q[c] = loU * C0[c] + hiU * C1[c] + loV * R0[c] + hiV * R1[c] -
                       loU * (loV * S00[c] + hiV * S01[c]) - hiU * (loV * S10[c] + hiV * S11[c]);
            double W = Q[3];
            if (snapWeights && std::fabs(W - 1.0) < 1e-7)
                W = 1.0;
            Vector P(4);
            for (int c = 0; c < 3; ++c)
                P[c] = Q[c] / W;
            P[3] = W;
            S->setControlPoint(i, j, P);
        }
    }
}

// Every entry a NurbsSurf curve.
bool allNurbs(const ZQ::Array<CParametricGeometry *> &list)
{
    for (int i = 0; i < list.count; ++i) {
        if (!dynamic_cast<NurbsSurf *>(list.items[i]))
            return false;
    }
    return true;
}

// Orders the input (NurbsSurf curves only) with the tolerance half the shortest curve length;
// on failure prints the message (and, with dumpOnFailure, writes every input curve's text to
// the debug file).
bool orderLoop(ZQ::Array<CParametricGeometry *> &curves, ZQ::Array<CParametricGeometry *> &ordered,
               ZQ::Array<int> &orientation, bool dumpOnFailure)
{
    if (curves.count == 0 || !allNurbs(curves))
        return false;
    if (orderCurveLoopsByShortest(curves, ordered, orientation, 2.0) == 0)
        return true;
    std::cout << "orderCurveLoopsfailed" << std::endl;
    if (dumpOnFailure) {
        std::ofstream out;
        if (Platform::openDebugStream(out, "c:/tmp/orderfailed.out", std::ios_base::out | std::ios_base::trunc)) {
            for (int i = 0; i < curves.count; ++i) {
                if (curves.items[i])
                    curves.items[i]->write(out);
                out << std::endl;
            }
        }
    }
    return false;
}

NurbsSurf *side(ZQ::Array<CParametricGeometry *> &ordered, int s) { return static_cast<NurbsSurf *>(ordered.items[s]); }

// Sides 2 and 3 are traversed against their parameter direction: they are reversed to run in
// +u and +v.
void turnSidesTwoAndThree(ZQ::Array<CParametricGeometry *> &ordered)
{
    side(ordered, 2)->reverse(0);
    side(ordered, 3)->reverse(0);
}

// makeCompatible (mode 1) on the pair of opposite sides s and s + 2.
bool makeOppositeSidesCompatible(ZQ::Array<CParametricGeometry *> &ordered, int s)
{
    ZQ::Array<CParametricGeometry *> pair;
    pair.append(ordered.items[s]);
    pair.append(ordered.items[s + 2]);
    return makeCompatible(pair, 1);
}

}  // namespace

NurbsSurf *surfaceFromCurveLoop(ZQ::Array<CParametricGeometry *> &curves, int a, int b, int *sideIndices)
{
    ZQ::Array<CParametricGeometry *> ordered;
    ZQ::Array<int> orientation;
    if (!orderLoop(curves, ordered, orientation, true))
        return nullptr;

    // Three sides: a collapsed fourth at the end of the curve after the shortest, so that the
    // shortest curve lies opposite the collapsed side.
    NurbsSurf *collapsed = nullptr;
    if (ordered.count == 3) {
        int k = 0;
        double shortest = side(ordered, 0)->curveLength(nullptr);
        for (int i = 1; i < 3; ++i) {
            const double l = side(ordered, i)->curveLength(nullptr);
            if (l < shortest) {
                shortest = l;
                k = i;
            }
        }
        const int m = (k + 1) % 3;
        const Vector P = orientation.items[m] == 1 ? ordered.items[m]->endPoint() : ordered.items[m]->startPoint();
        collapsed = makeLineCurve(P, P);
        ordered.insert(collapsed, m);
        orientation.insert(1, m);
    }
    NurbsSurf *result = nullptr;
    if (ordered.count == 4) {
        if (sideIndices) {
            for (int s = 0; s < 4; ++s) {
                sideIndices[s] = -1;
                for (int i = 0; i < curves.count && sideIndices[s] < 0; ++i) {
                    if (curves.items[i] == ordered.items[s])
                        sideIndices[s] = i;
                }
            }
        }
        for (int s = 0; s < 4; ++s) {
            if (orientation.items[s] != 1)
                side(ordered, s)->reverse(0);
        }
        turnSidesTwoAndThree(ordered);
        if (makeOppositeSidesCompatible(ordered, 0) && makeOppositeSidesCompatible(ordered, 1)) {
            NurbsSurf *s0 = side(ordered, 0), *s1 = side(ordered, 1), *s2 = side(ordered, 2), *s3 = side(ordered, 3);
            result = new NurbsSurf(s0->uKnots, s1->uKnots);
            const int nu = result->nuCtrlPts(), nv = result->nvCtrlPts();
            for (int i = 0; i < nu; ++i) {
                result->setControlPoint(i, 0, pointWithWeight(s0, i, 0));
                result->setControlPoint(i, nv - 1, pointWithWeight(s2, i, 0));
            }
            for (int j = 0; j < nv; ++j) {
                result->setControlPoint(nu - 1, j, pointWithWeight(s1, j, 0));
                result->setControlPoint(0, j, pointWithWeight(s3, j, 0));
            }
            coonsFill(result, 0, nu - 1, 0, nv - 1, a, b, true);
            if (collapsed)
                result->markDegenerateBoundaries();
        }
    }
    delete collapsed;
    return result;
}

NurbsSurf *surfaceFromCurveLoopReduced(ZQ::Array<CParametricGeometry *> &curves, double tolerance, int a, int b)
{
    ZQ::Array<CParametricGeometry *> ordered;
    ZQ::Array<int> orientation;
    if (!orderLoop(curves, ordered, orientation, false))
        return nullptr;
    if (!makeCompatible(ordered, 1))
        return nullptr;
    removeKnotsOfCurves(ordered, tolerance);
    NurbsSurf *result = coonsPatchFromLoop(ordered, orientation);
    if (result)
        coonsFill(result, 0, result->nuCtrlPts() - 1, 0, result->nvCtrlPts() - 1, a, b, false);
    return result;
}

NurbsSurf *surfaceFromCurveLoopRefitted(ZQ::Array<CParametricGeometry *> &curves, double tolerance)
{
    ZQ::Array<CParametricGeometry *> ordered;
    ZQ::Array<int> orientation;
    if (!orderLoop(curves, ordered, orientation, false))
        return nullptr;
    if (ordered.count != 4)
        return nullptr;
    turnSidesTwoAndThree(ordered);
    for (int s = 0; s < 2; ++s) {
        unifyDegreesOfPair(side(ordered, s), side(ordered, s + 2), 0);
        // The side with fewer control points is rebuilt on its opposite's knot vector.
        const bool replaceOpposite = side(ordered, s)->nuCtrlPts() > side(ordered, s + 2)->nuCtrlPts();
        const int replaced = replaceOpposite ? s + 2 : s;
        NurbsSurf *model = side(ordered, replaceOpposite ? s : s + 2);
        NurbsSurf *old = side(ordered, replaced);
        bool ok = false;
        NurbsSurf *rebuilt = convertWithKnotVector(old, model->uKnots, tolerance, ok);
        if (!rebuilt)
            return nullptr;
        ordered.items[replaced] = rebuilt;
        for (int i = 0; i < curves.count; ++i) {
            if (curves.items[i] == old)
                curves.items[i] = rebuilt;
        }
        delete old;
    }
    return surfaceFromCurveLoop(curves, 1, 1, nullptr);
}

void coonsFillBlock(NurbsSurf *surface, int i0, int i1, int j0, int j1)
{
    if (!surface)
        return;
    const int nu = surface->nuCtrlPts() - 1, nv = surface->nvCtrlPts() - 1;
    i0 = std::clamp(i0, 0, nu);
    i1 = std::clamp(i1, 0, nu);
    j0 = std::clamp(j0, 0, nv);
    j1 = std::clamp(j1, 0, nv);
    if (i0 > i1)
        std::swap(i0, i1);
    if (j0 > j1)
        std::swap(j0, j1);
    coonsFill(surface, i0, i1, j0, j1, 3, 3, false);
}
