// Builders that hold one side of a patch before a fit: its boundary row and inner rows
// fixed, the tangent planes along it kept, the boundary row kept in a plane, or the
// boundary made symmetric to a plane.  Rows of the control net are walked with
// sideRowIndex; the tangent-plane and symmetry rows are the equations of the boundary
// constraint, stored as dense rows.
#include <iostream>

#include "nurbs/boundary_constraint.h"
#include "nurbs/constraint_equations.h"
#include "nurbs/nurbs_surf.h"

namespace {

bool isSide(int position) { return position >= uvSouth && position <= uvEast; }

// False, after the builder's line, for a position that is not a side.
bool checkSide(int position, const char *builder) {
    if (isSide(position)) return true;
    std::cout << "invalid boundary position for " << builder << std::endl;
    return false;
}

int alongSide(const NurbsSurf *s, int position) {
    return position == uvSouth || position == uvNorth ? s->nuCtrlPts() : s->nvCtrlPts();
}

// fixControlPoint for every control point of the r-th row from the side.
void fixSideRow(NurbsSurf *s, int position, int r) {
    int i = 0, j = 0;
    for (int k = 0; k < alongSide(s, position); ++k) {
        sideRowIndex(position, r, k, s->nuCtrlPts(), s->nvCtrlPts(), i, j);
        s->fixControlPoint(i, j);
    }
}

}  // namespace

void NurbsSurf::fixg0(int position) {
    if (checkSide(position, "fixg0")) fixSideRow(this, position, 0);
}

void NurbsSurf::fixg1(int position) {
    fixg0(position);
    if (!isSurface()) {
        // A curve has no tangent plane: only the end point is held.
        std::cout << "invalid boundary position for fixg1" << std::endl;
        return;
    }
    CSparseEquationList rows;
    addG1BoundaryEquations(this, position, rows);
    appendDenseRows(this, rows);
}

void NurbsSurf::fixg2(int position) {
    fixg0(position);
    if (checkSide(position, "fixg2")) fixSideRow(this, position, 1);
}

void NurbsSurf::fixThreeBoundaryRows(int position) {
    fixg0(position);
    fixg2(position);
    if (checkSide(position, "fixg2")) fixSideRow(this, position, 2);
}

void NurbsSurf::fixInPlane(int position, const Vector &normal) {
    if (!checkSide(position, "fixInPlane")) return;
    int i = 0, j = 0;
    for (int k = 0; k < alongSide(this, position); ++k) {
        sideRowIndex(position, 0, k, nuCtrlPts(), nvCtrlPts(), i, j);
        fixControlPointInPlane(i, j, normal);
    }
}

void NurbsSurf::fixSymmetryPlane(int position, const Vector &normal) {
    if (!checkSide(position, "fixSymmetryPlane")) return;
    int i0 = 0, j0 = 0, i1 = 0, j1 = 0;
    for (int k = 0; k < alongSide(this, position); ++k) {
        sideRowIndex(position, 0, k, nuCtrlPts(), nvCtrlPts(), i0, j0);
        sideRowIndex(position, 1, k, nuCtrlPts(), nvCtrlPts(), i1, j1);
        fixEqualResidual(i0, j0, i1, j1, normal);
    }
}

void NurbsSurf::fixEqualResidual(int i0, int j0, int i1, int j1, const Vector &n) {
    if (fixedControlPoints.contains(i0 + j0 * nuCtrlPts())) return;
    std::cout << "fix equal residual on i0=" << i0 << " j0=" << j0 << " ";
    writeVector(std::cout, n);
    std::cout << std::endl;
    CSparseEquationList rows;
    addSymmetryEquations(this, i0, j0, i1, j1, n, rows);
    appendDenseRows(this, rows);
}
