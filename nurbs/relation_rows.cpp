// Dense rows tying control points to each other or to directions: equal steps, a
// point kept on a segment, points kept in planes, a net that may only translate,
// points that may only move along the surface normal, and third-derivative
// continuity at the interior knots of a cubic.  The rows are the equations of the
// relation, knot-continuity and point constraints, stored with the surface.
#include <algorithm>
#include <iostream>

#include "nurbs/constraint_equations.h"
#include "nurbs/control_point_data.h"
#include "nurbs/knot_continuity_constraint.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/relation_constraint.h"

namespace {

// The rows that keep control point (i, j) on the line along the unit normal at its
// basis-maximum parameters (nothing for a point in fixedControlPoints).
void addNormalMotionRows(NurbsSurf *s, int i, int j, const Vector &us, const Vector &vs,
                         CSparseEquationList &rows) {
    if (s->isControlPointFixed(i, j)) return;
    const double u = i < us.n ? us[i] : s->startU(), v = j < vs.n ? vs[j] : s->startV();
    addInLineEquations(s, i, j, s->unitNormalAt(u, v), rows);
}

void basisMaximaOf(NurbsSurf *s, Vector &us, Vector &vs) {
    if (s->uKnots) s->uKnots->basisMaxima(us);
    if (s->vKnots && s->vKnots->n > 0) s->vKnots->basisMaxima(vs);
}

}  // namespace

void NurbsSurf::fixEqualControlPoints(int i0, int j0, int i1, int j1) {
    CSparseEquationList rows;
    addEqualPointsEquations(this, i0, j0, i1, j1, rows);
    appendDenseRows(this, rows);
}

void NurbsSurf::fixControlPointOnSegment(int i0, int j0, int i1, int j1, int i2, int j2, double t) {
    CSparseEquationList rows;
    addPointOnSegmentEquations(this, i0, j0, i1, j1, i2, j2, t, rows);
    appendDenseRows(this, rows);
}

void NurbsSurf::fixControlPointPlaneRow(int i, int j, const Vector &n, double d) {
    Vector row(4 * nuCtrlPts() * nvCtrlPts());
    for (int c = 0; c < 3; ++c) row[variableIndex(i, j, c)] += n[c];
    addLinearConstraint(row, d);
}

void NurbsSurf::fixControlPointPlaneRelation(int i0, int j0, const Vector &n, int i1, int j1, const Vector &m) {
    Vector row(4 * nuCtrlPts() * nvCtrlPts());
    for (int c = 0; c < 3; ++c) {
        row[variableIndex(i0, j0, c)] += n[c];
        row[variableIndex(i1, j1, c)] -= m[c];
    }
    addLinearConstraint(row, 0.0);
}

void NurbsSurf::fixShape() {
    const int nu = nuCtrlPts(), nv = nvCtrlPts();
    CSparseEquationList rows;
    for (int i = 0; i + 1 < nu; ++i)
        for (int j = 0; j < nv; ++j) addEqualPointsEquations(this, i, j, i + 1, j, rows);
    for (int j = 0; j + 1 < nv; ++j) addEqualPointsEquations(this, 0, j, 0, j + 1, rows);
    appendDenseRows(this, rows);
}

void NurbsSurf::fixNormalMotion() {
    Vector us, vs;
    basisMaximaOf(this, us, vs);
    CSparseEquationList rows;
    for (int i = 0; i < nuCtrlPts(); ++i)
        for (int j = 0; j < nvCtrlPts(); ++j) addNormalMotionRows(this, i, j, us, vs, rows);
    appendDenseRows(this, rows);
}

void NurbsSurf::fixBoundaryNormalMotion() {
    const int nu = nuCtrlPts(), nv = nvCtrlPts();
    Vector us, vs;
    basisMaximaOf(this, us, vs);
    CSparseEquationList rows;
    // A single row (column) is walked once.
    for (int i = 0; i < nu; ++i) {
        addNormalMotionRows(this, i, 0, us, vs, rows);
        if (nv >= 2) addNormalMotionRows(this, i, nv - 1, us, vs, rows);
    }
    for (int j = 1; j <= nv - 2; ++j) {
        addNormalMotionRows(this, 0, j, us, vs, rows);
        if (nu >= 2) addNormalMotionRows(this, nu - 1, j, us, vs, rows);
    }
    appendDenseRows(this, rows);
}

void NurbsSurf::fixKnotContinuity(int first, int last, int row, int direction) {
    if (direction == 1) {
        // Diagnostics only: the v spans recorded at the first and last control point.
        CMessPunktArray records;
        controlPointParameters(this, records);
        const int pv = vKnots ? vKnots->p : 0, nu = nuCtrlPts();
        const auto spanStart = [&](int index) {
            return index >= 0 && index < records.count ? records.items[index].spanV - pv : -1;
        };
        std::cout << "j0=" << first << " j1=" << last << " i=" << row << std::endl;
        std::cout << " v0=" << spanStart(first + row * nu) + pv << " v1=" << spanStart(last + row * nu) - pv
                  << std::endl;
        return;
    }
    if (direction != 0 || !uKnots || uKnots->p != 3) return;
    Vector b;
    uKnots->breakpoints(b, 0);
    const int m = b.n;
    for (int k = std::max(first, 1); k < std::min(last, m - 1); ++k) {
        double t = b[k];
        const int s = uKnots->findSpan(t);
        const int multiplicity = uKnots->multiplicityOf(b[k]);
        if (multiplicity > 1) {
            std::cout << "skipping " << b[k] << " the " << k << " -th intenal knot of multiplicity " << multiplicity
                      << std::endl;
            continue;
        }
        std::cout << "fixing " << b[k] << " the " << k << " -th intenal knot " << std::endl;
        // The knot-continuity equations give left minus right third derivatives; the
        // rows hold right minus left.
        CSparseEquationList rows;
        addKnotContinuityEquations(this, 3, s, row, true, false, rows);
        appendDenseRows(this, rows, -1.0);
    }
}
