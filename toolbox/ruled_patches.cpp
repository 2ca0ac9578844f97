/*
 * Builds four-sided patches from four boundary curves. coonsPatchByRowBlending takes the Coons
 * patch of the ordered loop and replaces each interior row by a blend of its first and last rows,
 * fitted onto the side columns. blendedRuledPatch writes the curves' control points into the
 * border of a new cubic net and fills its interior with a weighted mix of two linear blends.
 * fourSidedPatch always returns null.
 */
#include "toolbox/ruled_patches.h"

#include "containers/array.h"
#include "containers/vector.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "toolbox/coons_patch.h"

namespace {

// The cartesian position of control point (i, j); the weight that pointAndWeight writes into w is
// dropped.
Vector cartesian(const NurbsSurf *s, int i, int j)
{
    double w = 1.0;
    return s->pointAndWeight(i, j, w);
}

}  // namespace

NurbsSurf *coonsPatchByRowBlending(ZQ::List<NurbsSurf *> &curves)
{
    ZQ::Array<CParametricGeometry *> loop;
    ZQ::Array<int> orientation;
    if (!orderBoundaryLoop(curves, loop, orientation))
        return nullptr;
    if (loop.count != 4)
        return nullptr;
    NurbsSurf *S = coonsPatchFromLoop(loop, orientation);
    if (!S)
        return nullptr;
    const int Nu = S->nuCtrlPts(), Nv = S->nvCtrlPts();
    // k divides the row index to give the blend parameter: with Nv = 5, k = 3 and rows 1, 2, 3 get
    // s = 1/3, 2/3, 1. The floor of 1 keeps a two-row net from dividing by zero, though the loop
    // then blends no row.
    const int k = Nv - 2 > 0 ? Nv - 2 : 1;
    // Rows 0 and Nv - 1 are the first and third loop curves in the net's own u order.
    for (int j = 1; j <= Nv - 2; ++j) {
        const double s = double(j) / k;
        NurbsSurf B(S->uKnots, nullptr);
        for (int q = 0; q < Nu; ++q)
            B.setControlPoint(q, 0, lerp(S->homogeneousControlPoint(q, 0), S->homogeneousControlPoint(q, Nv - 1), s));
        B.rational = false;
        const Vector A = cartesian(S, 0, j), Z = cartesian(S, Nu - 1, j);
        // t is the mean of the gaps between the blended row's end points and the side columns at
        // row j. One translation by t centres the row between the sides before the two drags pin
        // its ends onto A and Z.
        Vector t = vectorSum(vectorDifference(A, cartesian(&B, 0, 0)), vectorDifference(Z, cartesian(&B, Nu - 1, 0)));
        t.scaleBy(0.5);
        for (int q = 0; q < Nu; ++q)
            B.moveControlPointBy(q, 0, t);
        B.dragControlPoint(0, 0, A, 1, 0.707, 0.707, 0.707, 0.707);
        B.dragControlPoint(Nu - 1, 0, Z, 1, 0.707, 0.707, 0.707, 0.707);
        for (int q = 0; q < Nu; ++q)
            S->setControlPoint(q, j, B.homogeneousControlPoint(q, 0));
    }
    return S;
}

NurbsSurf *blendedRuledPatch(ZQ::List<NurbsSurf *> &curves, double w)
{
    if (curves.count < 4)
        return nullptr;
    NurbsSurf *c0 = curves.items[0], *c1 = curves.items[1], *c2 = curves.items[2], *c3 = curves.items[3];
    if (!c0 || !c1 || !c2 || !c3)
        return nullptr;
    const int nu = c0->nuCtrlPts() - 1, nv = c1->nuCtrlPts() - 1;
    if (nu < 3 || nv < 3 || c2->nuCtrlPts() - 1 != nu || c3->nuCtrlPts() - 1 != nv)
        return nullptr;
    // nu + 1 control points of degree 3 on the range [0, nu - 2] give spans of unit length: nu = 5
    // makes six control points over three spans.
    const knots u(nu, 3, 0.0, nu - 2, knots::ClampedEnd, knots::Uniform);
    const knots v(nv, 3, 0.0, nv - 2, knots::ClampedEnd, knots::Uniform);
    NurbsSurf *S = new NurbsSurf(&u, &v);
    for (int i = 0; i <= nu; ++i) {
        S->setControlPoint(i, 0, cartesian(c0, i, 0));
        S->setControlPoint(i, nv, cartesian(c2, i, 0));
    }
    // The side columns are written after the rows, so the four corners come from c3 and c1.
    for (int j = 0; j <= nv; ++j) {
        S->setControlPoint(0, j, cartesian(c3, j, 0));
        S->setControlPoint(nu, j, cartesian(c1, j, 0));
    }
    for (int i = 1; i < nu; ++i) {
        const double x = double(i) / nu;
        for (int j = 1; j < nv; ++j) {
            const double y = double(j) / nv;
            const Vector rows = lerp(cartesian(c0, i, 0), cartesian(c2, i, 0), y);
            const Vector columns = lerp(cartesian(c3, j, 0), cartesian(c1, j, 0), x);
            // With w = 1 the point is the bottom-to-top blend and with w = 0 the left-to-right
            // one; w = 0.5 averages the two.
            S->setControlPoint(i, j, lerp(columns, rows, w));
        }
    }
    return S;
}

NurbsSurf *fourSidedPatch(ZQ::List<NurbsSurf *> &) { return nullptr; }
