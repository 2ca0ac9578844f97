#pragma once
// CIJRelationConstraint ("ij_relation"): one control point P0 moves with
// another P1 (two-point form), or by the blend (1 - t) step(P1) + t step(P2) of
// two others (three-point form), so a point at the fraction t between them
// stays there.  The weights constraint is in nurbs/constraint.h.

#include "nurbs/constraint.h"

class CIJRelationConstraint : public CConstraint {
public:
    int threePoint;  // 0 two-point form, 1 three-point form
    int i0, j0;      // P0, the constrained point
    int i1, j1;      // P1
    int i2, j2;      // P2; -1, -1 in the two-point form
    double ratio;    // t of the three-point form

    CIJRelationConstraint();
    CIJRelationConstraint(int i0, int j0, int i1, int j1, int threePoint, int i2, int j2, double ratio);

    // Type code, threePoint, i0, j0, i1, i2, j2 (j1 and ratio take no part).
    bool lessThan(const CConstraint &other) const override;
    // "ij_relation " i0 j0 i1 j1 i2 j2 ratio, single blanks, none after the ratio.
    std::ostream &write(std::ostream &out) const override;
    // Six integers and the ratio; the three-point form unless i2 or j2 is -1.
    std::istream &read(std::istream &in) override;
    void addEquations(CSparseEquationList &list, NurbsSurf *surface, int nu, int nv) override;
    // Three-point form: a line strip P1, P0, P2 of width 2; two-point form: a grey
    // square marker at P0.
    void draw(NurbsSurf *surface, int unused, double size) const override;
    bool fitsNet(const NurbsSurf *surface, int nu, int nv) const override;
};

// step(P0) = step(P1) coordinate by coordinate: three equations.
void addEqualPointsEquations(NurbsSurf *surface, int i0, int j0, int i1, int j1, CSparseEquationList &list);

// step(P0) = (1 - t) step(P1) + t step(P2): three equations; a zero coefficient
// gives no cell, and of two cells on one variable the later one stays.
void addPointOnSegmentEquations(NurbsSurf *surface, int i0, int j0, int i1, int j1, int i2, int j2, double t,
                                CSparseEquationList &list);
