#pragma once
// CBoundaryConstraint ("boundary"): one side of a patch, or one end of a curve,
// held during a fit: its boundary row fixed with none, one or two inner rows,
// kept in a plane, made symmetric to a plane, or held by its current shape
// (tangent planes, normals, no motion across the side).  The equations from the
// shape are built in nurbs/boundary_shape_equations.cpp.
//
// The r-th row from the boundary is control row j = r (uvSouth), j = nv-1-r
// (uvNorth), control column i = r (uvWest) or i = nu-1-r (uvEast).

#include "containers/vector.h"
#include "nurbs/constraint.h"

class CBoundaryConstraint : public CConstraint {
public:
    int position;        // BoundaryPosition
    int fixType;         // FixType
    Vector planePoint;   // a point of the plane (inPlane, symmetry); only written and read
    Vector planeNormal;  // the plane's unit normal (inPlane, symmetry)

    // For the reader: undefined position, inPlane, three-component zero Vectors.
    CBoundaryConstraint();
    CBoundaryConstraint(int position, int fixType, const Vector &planePoint, const Vector &planeNormal);

    // Type code and position: one boundary constraint per side.
    bool lessThan(const CConstraint &other) const override;
    // "boundary ", position and fix-type keywords, a line break, " " planePoint, a
    // line break, " " planeNormal (Vectors at the current Vector precision).
    std::ostream &write(std::ostream &out) const override;
    // Position, fix type and the two Vectors; Vectors without three components
    // leave the record unusable.
    std::istream &read(std::istream &in) override;
    // Fixed rows (C0Fix, epsG1Fix: 1 row, C1Fix 2, C2Fix 3), then by fix type the
    // G1 equations, in-plane rows, symmetry rows, normal or normal-direction rows.
    void addEquations(CSparseEquationList &list, NurbsSurf *surface, int nu, int nv) override;
    // Red triangles at the fixed rows; grey squares at the boundary row of inPlane
    // and symmetry.
    void draw(NurbsSurf *surface, int unused, double size) const override;
    // The rows the fix type names must exist on the side.
    bool fitsNet(const NurbsSurf *surface, int nu, int nv) const override;

    // Rows fixed by the fix type: -1 for none, else the depth of the last fixed row.
    int fixedDepth() const;
};

// step(i0, j0) = (I - n n^T) step(i1, j1): three equations.
void addSymmetryEquations(NurbsSurf *surface, int i0, int j0, int i1, int j1, const Vector &n,
                          CSparseEquationList &list);

// Constraint marker `type` of half size `size` at every control point of row j /
// column i.
void drawRowMarkers(NurbsSurf *surface, int j, double size, int type);
void drawColumnMarkers(NurbsSurf *surface, int i, double size, int type);

// Equations from the surface's current shape, sampled at the Greville abscissae
// along the side (positions uvSouth .. uvEast; others print a line and add nothing).
// Tangent planes kept (on a curve: the end tangent direction kept).
void addG1BoundaryEquations(NurbsSurf *surface, int position, CSparseEquationList &list);
// Both first derivatives keep no component along the normal.
void addNormalBoundaryEquations(NurbsSurf *surface, int position, CSparseEquationList &list);
// The boundary control points do not move across the side within the tangent plane.
void addNormalDirectionEquations(NurbsSurf *surface, int position, CSparseEquationList &list);
// The surface point at each sample moves only along the normal.
void addNormalMotionEquations(NurbsSurf *surface, int position, CSparseEquationList &list);

// Control-net indices (i, j) of point k (along the side) of the r-th row from side
// `position` of an nu x nv net.
void sideRowIndex(int position, int r, int k, int nu, int nv, int &i, int &j);
