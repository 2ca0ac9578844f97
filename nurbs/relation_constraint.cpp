/*
 * Implements the ij_relation constraint: its construction, ordering, text form, bounds check
 * against the control net, equations and OpenGL drawing, plus the two free functions that build
 * its rows. addEquations first checks fitsNet, then picks the three-point or two-point row builder
 * by threePoint. Each builder appends three homogeneous sparse rows, one per coordinate, over the
 * variables that variableIndex gives for each control point.
 */
#include "nurbs/relation_constraint.h"

#include <GL/gl.h>

#include <iostream>

#include "nurbs/nurbs_surf.h"
#include "nurbs/single_constraint.h"

CIJRelationConstraint::CIJRelationConstraint()
    : CConstraint(ijRelationConstraint), threePoint(0), i0(0), j0(0), i1(0), j1(0), i2(-1), j2(-1), ratio(0.0) {}

CIJRelationConstraint::CIJRelationConstraint(int a0, int b0, int a1, int b1, int three, int a2, int b2, double t)
    : CConstraint(ijRelationConstraint), threePoint(three), i0(a0), j0(b0), i1(a1), j1(b1), i2(a2), j2(b2),
      ratio(t) {}

bool CIJRelationConstraint::lessThan(const CConstraint &other) const {
    // Different constraint types are ordered by type code alone, so the static_cast below only
    // runs when both are ij_relation constraints.
    if (type != other.type) return type < other.type;
    const CIJRelationConstraint &o = static_cast<const CIJRelationConstraint &>(other);
    const int mine[] = {threePoint, i0, j0, i1, i2, j2};
    const int theirs[] = {o.threePoint, o.i0, o.j0, o.i1, o.i2, o.j2};
    // Lexicographic: the first differing field decides. Equal arrays return false both ways, so
    // the two constraints count as equivalent.
    for (int k = 0; k < 6; ++k)
        if (mine[k] != theirs[k]) return mine[k] < theirs[k];
    return false;
}

std::ostream &CIJRelationConstraint::write(std::ostream &out) const {
    writeConstraintType(out, type);
    return out << i0 << " " << j0 << " " << i1 << " " << j1 << " " << i2 << " " << j2 << " " << ratio;
}

std::istream &CIJRelationConstraint::read(std::istream &in) {
    in >> i0 >> j0 >> i1 >> j1 >> i2 >> j2 >> ratio;
    // A -1 in either P2 index gives the two-point form, so a written two-point constraint (i2 = j2
    // = -1) reads back as one.
    threePoint = (i2 == -1 || j2 == -1) ? 0 : 1;
    return in;
}

bool CIJRelationConstraint::fitsNet(const NurbsSurf *, int nu, int nv) const {
    auto inside = [&](int i, int j) { return i >= 0 && i < nu && j >= 0 && j < nv; };
    // P2 is checked only in the three-point form, because the two-point form keeps -1, -1 there.
    if (inside(i0, j0) && inside(i1, j1) && (!threePoint || inside(i2, j2))) return true;
    std::cout << "ij_relation constraint outside the control net: " << i0 << " " << j0 << " " << i1 << " " << j1
              << " " << i2 << " " << j2 << std::endl;
    return false;
}

void CIJRelationConstraint::addEquations(CSparseEquationList &list, NurbsSurf *surface, int nu, int nv) {
    // A constraint outside the net adds no equations; fitsNet has already printed its indices.
    if (!fitsNet(surface, nu, nv)) return;
    if (threePoint)
        addPointOnSegmentEquations(surface, i0, j0, i1, j1, i2, j2, ratio, list);
    else
        addEqualPointsEquations(surface, i0, j0, i1, j1, list);
}

void CIJRelationConstraint::draw(NurbsSurf *surface, int, double size) const {
    double w = 1.0;
    // Saves the line state so that the width set below does not carry over into later drawing.
    glPushAttrib(GL_LINE_BIT);
    const Vector P0 = surface->pointAndWeight(i0, j0, w);
    if (threePoint) {
        const Vector P1 = surface->pointAndWeight(i1, j1, w);
        const Vector P2 = surface->pointAndWeight(i2, j2, w);
        glLineWidth(2.0f);
        glBegin(GL_LINE_STRIP);
        glVertex3d(P1[0], P1[1], P1[2]);
        glVertex3d(P0[0], P0[1], P0[2]);
        glVertex3d(P2[0], P2[1], P2[2]);
        glEnd();
    } else {
        drawConstraintMarker(P0[0], P0[1], P0[2], 3, size);
    }
    glPopAttrib();
}

void addEqualPointsEquations(NurbsSurf *surface, int i0, int j0, int i1, int j1, CSparseEquationList &list) {
    for (int c = 0; c < 3; ++c) {
        CSparseNumericVector<double> row;
        // Row c reads step(P0)[c] - step(P1)[c] = 0.
        row[surface->variableIndex(i0, j0, c)] = 1.0;
        row[surface->variableIndex(i1, j1, c)] = -1.0;
        list.append(CSparseLinearEquation(row, 0.0, 0));
    }
}

void addPointOnSegmentEquations(NurbsSurf *surface, int i0, int j0, int i1, int j1, int i2, int j2, double t,
                                CSparseEquationList &list) {
    for (int c = 0; c < 3; ++c) {
        CSparseNumericVector<double> row;
        row[surface->variableIndex(i0, j0, c)] = 1.0;
        // Example: t = 0.25 gives the cells 1, -0.75 and -0.25, so P0 moves by three quarters of
        // P1's step plus a quarter of P2's.
        row[surface->variableIndex(i1, j1, c)] = -(1.0 - t);
        row[surface->variableIndex(i2, j2, c)] = -t;
        list.append(CSparseLinearEquation(row, 0.0, 0));
    }
}
