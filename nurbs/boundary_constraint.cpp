/*
 * Turns a boundary constraint into linear equations on the control-point steps of a surface or
 * curve, and draws it. sideRowIndex maps a side, a row depth and a place along the side to net
 * indices. fixedDepth gives how many rows from the side are held. fitsNet checks that the net has
 * those rows before addEquations emits fixed-point, in-plane, symmetry or shape equations. Drawing
 * walks the same rows and puts markers at their control points.
 */
#include "nurbs/boundary_constraint.h"

#include <iostream>

#include "nurbs/nurbs_surf.h"
#include "nurbs/single_constraint.h"

namespace {

bool isSide(int position) { return position >= uvSouth && position <= uvEast; }

// Control points along the side, and rows across it.
int alongCount(int position, int nu, int nv) { return position == uvSouth || position == uvNorth ? nu : nv; }
int acrossCount(int position, int nu, int nv) { return position == uvSouth || position == uvNorth ? nv : nu; }

}  // namespace

// For example, a 5 x 4 net with uvNorth, r = 1 and k = 2 gives i = 2, j = 2. Any position other
// than the first three is treated as uvEast.
void sideRowIndex(int position, int r, int k, int nu, int nv, int &i, int &j) {
    switch (position) {
    case uvSouth:
        i = k;
        j = r;
        break;
    case uvNorth:
        i = k;
        j = nv - 1 - r;
        break;
    case uvWest:
        i = r;
        j = k;
        break;
    default:  // uvEast
        i = nu - 1 - r;
        j = k;
        break;
    }
}

CBoundaryConstraint::CBoundaryConstraint()
    : CConstraint(boundaryConstraint), position(undefinedPosition), fixType(FixType::inPlane), planePoint(3),
      planeNormal(3) {}

CBoundaryConstraint::CBoundaryConstraint(int side, int fix, const Vector &point, const Vector &normal)
    : CConstraint(boundaryConstraint), position(side), fixType(fix), planePoint(point), planeNormal(normal) {}

// Only when the type codes are equal is other treated as a CBoundaryConstraint and ordered by
// position.
bool CBoundaryConstraint::lessThan(const CConstraint &other) const {
    if (type != other.type) return type < other.type;
    return position < static_cast<const CBoundaryConstraint &>(other).position;
}

std::ostream &CBoundaryConstraint::write(std::ostream &out) const {
    writeConstraintType(out, type);
    writeBoundaryPosition(out, position);
    writeFixType(out, fixType);
    out << "\n ";
    writeVector(out, planePoint);
    out << "\n ";
    writeVector(out, planeNormal);
    return out;
}

// Reading starts at the position; the type code that write puts first is not read here.
std::istream &CBoundaryConstraint::read(std::istream &in) {
    readBoundaryPosition(in, position);
    readFixType(in, fixType);
    readPointAndDirection(in, planePoint, planeNormal, "plane point and normal need three components");
    return in;
}

// epsG1Fix holds only the boundary row, like C0Fix; fix types not listed here hold no row.
int CBoundaryConstraint::fixedDepth() const {
    switch (fixType) {
    case FixType::C0Fix:
    case FixType::epsG1Fix:
        return 0;
    case FixType::C1Fix:
        return 1;
    case FixType::C2Fix:
        return 2;
    default:
        return -1;
    }
}

bool CBoundaryConstraint::fitsNet(const NurbsSurf *surface, int nu, int nv) const {
    // On a curve, epsG1Fix needs at least two control points, and this is checked before the side
    // test.
    if (fixType == FixType::epsG1Fix && !surface->isSurface() && nu < 2) {
        std::cout << "boundary constraint does not fit the control net: a curve of " << nu << " control point"
                  << std::endl;
        return false;
    }
    // Positions that are not sides pass without any row check.
    if (!isSide(position)) return true;
    int rowsNeeded = fixedDepth() + 1;
    // Symmetry pairs the boundary row with the next row, so it needs two rows. For example, C2Fix
    // on uvSouth with nv = 2 needs 3 rows and fails.
    if (fixType == FixType::symmetry) rowsNeeded = 2;
    const bool planeNeeded = fixType == FixType::inPlane || fixType == FixType::symmetry;
    if (rowsNeeded <= acrossCount(position, nu, nv) && (!planeNeeded || planeNormal.n >= 3)) return true;
    std::cout << "boundary constraint does not fit the control net: ";
    writeBoundaryPosition(std::cout, position);
    writeFixType(std::cout, fixType);
    std::cout << "on " << nu << " x " << nv << " control points" << std::endl;
    return false;
}

void CBoundaryConstraint::addEquations(CSparseEquationList &list, NurbsSurf *surface, int nu, int nv) {
    if (!fitsNet(surface, nu, nv)) return;
    // The fixed rows walk the surface's own net size, while fitsNet and the in-plane and symmetry
    // rows use the nu and nv handed in.
    const int NU = surface->nuCtrlPts(), NV = surface->nvCtrlPts();
    int i = 0, j = 0;
    if (isSide(position)) {
        const int depth = fixedDepth();
        // Depth -1 runs no row; depth 2 fixes the boundary row and two inner rows.
        for (int r = 0; r <= depth; ++r)
            for (int k = 0; k < alongCount(position, NU, NV); ++k) {
                sideRowIndex(position, r, k, NU, NV, i, j);
                addFixPointEquations(surface, i, j, list);
            }
    }
    // epsG1Fix adds tangent-plane equations on top of its fixed boundary row.
    if (fixType == FixType::epsG1Fix) addG1BoundaryEquations(surface, position, list);
    if (fixType == FixType::inPlane && isSide(position))
        for (int k = 0; k < alongCount(position, nu, nv); ++k) {
            sideRowIndex(position, 0, k, nu, nv, i, j);
            addInPlaneEquation(surface, i, j, planeNormal, 0.0, list);
        }
    if (fixType == FixType::symmetry && isSide(position))
        for (int k = 0; k < alongCount(position, nu, nv); ++k) {
            int ii = 0, jj = 0;
            sideRowIndex(position, 0, k, nu, nv, i, j);
            sideRowIndex(position, 1, k, nu, nv, ii, jj);
            addSymmetryEquations(surface, i, j, ii, jj, planeNormal, list);
        }
    // Normal and normal-direction equations are added here without the side test.
    if (fixType == FixType::normal) addNormalBoundaryEquations(surface, position, list);
    if (fixType == FixType::normalDirection) addNormalDirectionEquations(surface, position, list);
}

void CBoundaryConstraint::draw(NurbsSurf *surface, int, double size) const {
    if (!isSide(position)) return;
    const int NU = surface->nuCtrlPts(), NV = surface->nvCtrlPts();
    // Fixed rows get marker type 5, while inPlane and symmetry mark only the boundary row, with
    // type 3; depth -1 draws nothing.
    int last = fixedDepth(), markerType = 5;
    if (fixType == FixType::inPlane || fixType == FixType::symmetry) {
        last = 0;
        markerType = 3;
    }
    for (int r = 0; r <= last && r < acrossCount(position, NU, NV); ++r) {
        int i = 0, j = 0;
        // k = 0 is used only to learn which control row j or column i the r-th row is.
        sideRowIndex(position, r, 0, NU, NV, i, j);
        if (position == uvSouth || position == uvNorth)
            drawRowMarkers(surface, j, size, markerType);
        else
            drawColumnMarkers(surface, i, size, markerType);
    }
}

void addSymmetryEquations(NurbsSurf *surface, int i0, int j0, int i1, int j1, const Vector &n,
                          CSparseEquationList &list) {
    // For each coordinate q, the equation is -step0[q] + sum over k of (delta(q,k) - n[q] n[k])
    // step1[k] = 0. With n = (0, 0, 1) this gives step0 = (step1.x, step1.y, 0).
    for (int q = 0; q < 3; ++q) {
        CSparseNumericVector<double> row;
        row[surface->variableIndex(i0, j0, q)] = -1.0;
        for (int k = 0; k < 3; ++k) row[surface->variableIndex(i1, j1, k)] = (q == k ? 1.0 : 0.0) - n[q] * n[k];
        list.append(CSparseLinearEquation(row, 0.0, 0));
    }
}

void drawRowMarkers(NurbsSurf *surface, int j, double size, int type) {
    // w receives the control point's weight and goes unused; only the first three components are
    // drawn.
    double w = 1.0;
    for (int i = 0; i < surface->nuCtrlPts(); ++i) {
        const Vector P = surface->pointAndWeight(i, j, w);
        drawConstraintMarker(P[0], P[1], P[2], type, size);
    }
}

void drawColumnMarkers(NurbsSurf *surface, int i, double size, int type) {
    double w = 1.0;
    for (int j = 0; j < surface->nvCtrlPts(); ++j) {
        const Vector P = surface->pointAndWeight(i, j, w);
        drawConstraintMarker(P[0], P[1], P[2], type, size);
    }
}
