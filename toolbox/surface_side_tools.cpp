/*
 * Works on the four sides of a NURBS surface, numbered 1 v start, 2 v end, 3 u start and 4 u end.
 * It picks the side nearest to a surface point, pushes a side's control row outward, and turns a
 * side's control points into data points with their frames. offsetBoundaryRow first turns the
 * chosen side to the u end, so every case edits the last control row, and then puts the surface
 * back.
 */
#include "toolbox/surface_side_tools.h"

#include "containers/vector.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/surface_frame.h"
#include "toolbox/boundary_side.h"

int nearestSurfaceSide(NurbsSurf *S, double u, double v, Vector *foot)
{
    if (foot)
        foot->resize(2);
    const Vector P = S->evalPoint(u, v);
    const double u0 = S->startU(), u1 = S->endU(), v0 = S->startV(), v1 = S->endV();
    const double um = (u0 + u1) / 2, vm = (v0 + v1) / 2;
    // Only the two sides bounding the quadrant of (u, v) compete. On a midline (u = um or v = vm)
    // the end side, 2 or 4, is the one taken.
    const bool vSide2 = vm <= v, uSide4 = um <= u;
    const Vector A = S->evalPoint(u, vSide2 ? v1 : v0), B = S->evalPoint(uSide4 ? u1 : u0, v);
    // Strict < sends ties to the u side. Example on [0,1]^2 at (0.2, 0.9): A = S(0.2, 1) and B =
    // S(0, 0.9); when A is nearer, the side is 2 and foot becomes (0.2, 1).
    const int side = norm(vectorDifference(A, P)) < norm(vectorDifference(B, P)) ? (vSide2 ? 2 : 1) : (uSide4 ? 4 : 3);
    if (foot) {
        (*foot)[0] = side == 3 ? u0 : side == 4 ? u1 : u;
        (*foot)[1] = side == 1 ? v0 : side == 2 ? v1 : v;
    }
    return side;
}

bool offsetBoundaryRow(NurbsSurf *S, int side, double d, bool average, bool insertKnot)
{
    if (!S || d <= 0)
        return false;
    const bool cyclicU = S->uKnots && S->uKnots->endCondition == knots::CyclicEnd;
    const bool cyclicV = S->vKnots && S->vKnots->endCondition == knots::CyclicEnd;
    // A side lying across a cyclic direction has no free row to push, so it is refused before
    // anything changes.
    if ((cyclicU && (side == 3 || side == 4)) || (cyclicV && (side == 1 || side == 2)))
        return false;
    bool reversed = false, swapped = false;
    if (!orientSideToUEnd(S, side, reversed, swapped))
        return false;
    // After orientSideToUEnd the chosen side is the u end, so the row to move is always control
    // row nu - 1.
    const double umax = S->endU();
    const int last = S->nuCtrlPts() - 1;
    // Without v knots the surface is a curve: its last control point moves along the unit end
    // tangent and its weight is reset to 1.
    if (!S->vKnots || S->vKnots->n == 0) {
        const Vector T = S->unitTangent(umax);
        double w = 1.0;
        Vector P = S->pointAndWeight(last, 0, w);
        for (int k = 0; k < 3; ++k)
            P[k] += d * T[k];
        S->setControlPointWeighted(last, 0, P, 1.0);
    } else {
        Vector vj;
        // One v parameter per control column, where that column's basis function peaks; the frame
        // there gives the column's outward direction.
        S->vKnots->basisMaxima(vj);
        ZQ::Array<Vector> dirs;
        Vector sum(3);
        for (int j = 0; j < vj.n; ++j) {
            Vector su, sv, normal;
            surfaceUnitFrame(S, umax, vj[j], su, sv, normal);
            dirs.append(normalizedVector(su));
            sum.addInPlace(dirs.items[j]);
        }
        // Stops at the shorter of the sampled directions and the control columns, so neither can
        // be indexed past its end.
        for (int j = 0; j < dirs.count && j < S->nvCtrlPts(); ++j) {
            Vector step = average ? normalizedVector(sum) : dirs.items[j];
            step.scaleBy(d);
            S->moveControlPointBy(last, j, step);
        }
    }
    // Runs while the side is still the u end, so the new knot goes into the span beside the moved
    // row.
    if (insertKnot) {
        const int n = S->uKnots->n;
        S->insertKnot((S->uKnots->value(n) + S->uKnots->value(n + 1)) / 2, 1, 0);
    }
    restoreSideOrientation(S, reversed, swapped);
    return true;
}

void boundaryControlPointData(NurbsSurf *S, CMessPunktArray &points, int side)
{
    const int nu = S->nuCtrlPts(), nv = S->nvCtrlPts();
    int i0 = 0, i1 = nu - 1, j0 = 0, j1 = nv - 1;
    switch (side) {
    case 1: j1 = 0; break;
    case 2: j0 = nv - 1; break;
    case 3: i1 = 0; break;
    case 4: i0 = nu - 1; break;
    default: break;
    }
    Vector ui, vj;
    S->uKnots->basisMaxima(ui);
    S->vKnots->basisMaxima(vj);
    // Only records from first on are edited below; entries already in the array stay as they were.
    const int first = points.count;
    for (int i = i0; i <= i1; ++i) {
        for (int j = j0; j <= j1; ++j) {
            double w = 1.0;
            // Each record's (u, v) starts at the basis maxima of its row and column, or 0 when the
            // knot vector yields fewer maxima than there are control points.
            MessPunkt record(S->pointAndWeight(i, j, w), Vector(i < ui.n ? ui[i] : 0.0, j < vj.n ? vj[j] : 0.0));
            record.weight = w;
            record.spanU = i;
            record.spanV = j;
            points.append(record);
        }
    }
    for (int k = first; k < points.count; ++k) {
        MessPunkt &m = points.items[k];
        // The parameter across the side is snapped onto the side so that the frame is taken on the
        // boundary itself.
        switch (side) {
        case 1: m.uv[1] = S->startV(); break;
        case 2: m.uv[1] = S->endV(); break;
        case 3: m.uv[0] = S->startU(); break;
        case 4: m.uv[0] = S->endU(); break;
        default: break;
        }
        Vector su, sv, normal;
        surfaceUnitFrame(S, m.uv[0], m.uv[1], su, sv, normal);
        m.Normal = normalizedVector(normal);
        if (side >= 1 && side <= 4) {
            const bool alongU = side <= 2;
            m.Tangent = normalizedVector(alongU ? su : sv);
            m.ot = normalizedVector(alongU ? sv : su);
            // su and sv point toward increasing u and v, so on the start sides 1 and 3 the across
            // direction is turned to point out of the domain.
            if (side == 1 || side == 3)
                m.ot = negatedVector(m.ot);
        }
    }
}
