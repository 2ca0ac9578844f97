#pragma once
// Equations of the constrained fit and the point-equation builders.
//
// The fit variables are four per control point of a NurbsSurf: the cartesian
// x, y, z and the weight of control point (i, j) have the indices
// 4 (i + j nu) + c, c = 0, 1, 2 for the coordinates and 3 for the weight.  The
// equations constrain the steps of these variables in one fit iteration, so a
// right-hand side of 0 keeps the constrained combination at its current value.
//
// A CSparseLinearEquation is one such equation, kept by value in the equation
// list of a fit; only non-zero coefficients are stored.  The point builders
// skip control points that an earlier constraint of the same collection fixed
// (the surface's `fixedControlPoints`), so the order in which the constraints
// add their equations matters.

#include "containers/list.h"
#include "containers/sparse_numeric_vector.h"
#include "containers/vector.h"
#include "nurbs/constraint.h"

class NurbsSurf;

class CSparseLinearEquation {
public:
    CSparseNumericVector<double> coefficients;  // variable index -> non-zero coefficient
    double rhs;
    int kind;  // 0 for every equation of the constraints; 2 for an empty record

    CSparseLinearEquation() : rhs(0.0), kind(2) {}
    CSparseLinearEquation(const CSparseNumericVector<double> &row, double b, int equationKind)
        : coefficients(row), rhs(b), kind(equationKind) {}

    int cellCount() const { return coefficients.cells.count; }
    int cellIndex(int k) const { return coefficients.cells.items[k]->index; }
    double cellValue(int k) const { return coefficients.cells.items[k]->value; }
    // The coefficient of variable v (0 when the row stores none).
    double coefficient(int v) const;
};

// Appends the equation {variable: coefficient} = 0 (nothing for a zero coefficient).
void appendSingleCellEquation(CSparseEquationList &list, int variable, double coefficient);

// Fixes the three coordinates of control point (i, j): three single-cell
// equations, and the point is marked fixed.  Nothing for a point already fixed.
void addFixPointEquations(NurbsSurf *surface, int i, int j, CSparseEquationList &list);

// n . step(i, j) = rhs over the three coordinates (zero components give no
// cell).  Nothing for a fixed point; the point is not marked.
void addInPlaneEquation(NurbsSurf *surface, int i, int j, const Vector &n, double rhs, CSparseEquationList &list);

// Two in-plane equations with normals perpendicular to d, so that control point
// (i, j) moves only along d.  Nothing for a fixed point.
void addInLineEquations(NurbsSurf *surface, int i, int j, const Vector &d, CSparseEquationList &list);

// Appends every equation of the list to the surface's dense rows in list order
// (addLinearConstraint: coefficients over all 4 nu nv fit variables), coefficients and
// right-hand side multiplied by `sign`.
void appendDenseRows(NurbsSurf *surface, const CSparseEquationList &list, double sign = 1.0);

// (w p0, w p1, w p2, w).
Vector homogeneousPoint(const Vector &p, double w);

// Replaces v by its projection ((v . d) / (d . d)) d onto d and returns it; d
// must not be the zero vector.
Vector &vectorProjectionOnto(Vector &v, const Vector &d);

// A curve (not a surface, not null) whose control points all have the same
// third homogeneous coordinate, within 1e-16 of 0.
bool isCurveInXYPlane(const NurbsSurf *curve);
