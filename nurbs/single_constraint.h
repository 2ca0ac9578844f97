#pragma once
// CIJSingleConstraint ("single_cp"): one control point (i, j) of a surface held
// fixed where it is, kept in a plane, or kept on a line; and the small OpenGL
// markers with which constraints show the control points they hold.

#include "containers/vector.h"
#include "nurbs/constraint.h"

class CIJSingleConstraint : public CConstraint {
public:
    int kind;          // SingleFixType: inPlane, inLine or fixed
    int i, j;          // the control point
    Vector point;      // a point of the plane or line; for fixed the position held
    Vector direction;  // the plane normal (inPlane) or line direction (inLine)

    // For the reader: kind fixed at (0, 0), three-component zero Vectors.
    CIJSingleConstraint();
    // Stores the data and moves the control point onto the plane or line
    // (snapControlPoint); a fixed constraint leaves it where it is.
    CIJSingleConstraint(NurbsSurf *surface, int i, int j, const Vector &point, const Vector &direction, int kind);

    // point := p, then control point (i, j) is projected onto the plane or line
    // through p (normal / direction normalised); its weight is kept.
    void snapControlPoint(NurbsSurf *surface, const Vector &p);

    // Type code, kind, i, j.
    bool lessThan(const CConstraint &other) const override;
    // "single_cp ", the kind keyword, i, " ", j, " ", point, " ", direction (16 digits).
    std::ostream &write(std::ostream &out) const override;
    // Kind word, i, j and the two Vectors; Vectors without three components leave
    // the record unusable.  The control point does not move.
    std::istream &read(std::istream &in) override;
    // fixed: addFixPointEquations; inLine: addInLineEquations; inPlane: addInPlaneEquation.
    void addEquations(CSparseEquationList &list, NurbsSurf *surface, int nu, int nv) override;
    // A grey square marker of half size `size` at the control point.
    void draw(NurbsSurf *surface, int unused, double size) const override;
    bool fitsNet(const NurbsSurf *surface, int nu, int nv) const override;
};

// Line strips around (x, y, z), parallel to the model axes, of half size s, each
// type in its own colour: 1 black axis cross, 2 blue cube diagonals, 3 grey
// square, 4 magenta triangle up (+y), 5 red triangle down; other types draw
// nothing and leave the colour alone.
void drawConstraintMarker(double x, double y, double z, int type, double s);
