#pragma once
// Two constraints on the whole control net: CAllNormalsConstraint
// ("all_normals") lets every control point move only along the surface normal
// at its Greville parameters; CIJRegionConstraint ("ij_region") fixes every
// control point outside a box of control-point indices.  The equation
// collection asks the region constraint first, so the points it fixes get no
// further equations.

#include "nurbs/constraint.h"

class CAllNormalsConstraint : public CConstraint {
public:
    CAllNormalsConstraint() : CConstraint(allNormalsConstraint) {}

    // "all_normals " and nothing more; the read takes nothing.
    std::ostream &write(std::ostream &out) const override;
    std::istream &read(std::istream &in) override;
    // Two in-plane equations per control point with the tangent-plane directions
    // at its Greville parameters as normals.
    void addEquations(CSparseEquationList &list, NurbsSurf *surface, int nu, int nv) override;
};

class CIJRegionConstraint : public CConstraint {
public:
    int i0, j0, i1, j1;  // free control points: i0 <= i <= i1, j0 <= j <= j1

    CIJRegionConstraint();
    CIJRegionConstraint(int i0, int i1, int j0, int j1);

    // Type code, i0, i1, j0, j1.
    bool lessThan(const CConstraint &other) const override;
    // "ij_region " i0 i1 j0 j1, single blanks, none at the end.
    std::ostream &write(std::ostream &out) const override;
    // i0, i1, j0, j1.
    std::istream &read(std::istream &in) override;
    // addFixPointEquations for every control point outside the box.
    void addEquations(CSparseEquationList &list, NurbsSurf *surface, int nu, int nv) override;
    // The cells of the control net inside the box as line quadrilaterals of width 2.
    void draw(NurbsSurf *surface, int unused, double size) const override;
    // The box corners must be control points of the net (the box may be empty).
    bool fitsNet(const NurbsSurf *surface, int nu, int nv) const override;
};
