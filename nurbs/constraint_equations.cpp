/*
 * Builds the sparse equations that pin or restrict single control points of a NurbsSurf during a
 * constrained fit, and copies such equations into the surface's dense constraint rows. The point
 * builders check and update the surface's set of fixed control-point indices, so a point fixed
 * once gets no further equations. appendDenseRows turns each sparse equation into a full row over
 * four variables per control point. Small helpers for homogeneous points, projection and a
 * flat-curve test sit alongside.
 */
#include "nurbs/constraint_equations.h"

#include <cmath>
#include <set>

#include "nurbs/nurbs_surf.h"

double CSparseLinearEquation::coefficient(int v) const {
    int pos = 0;
    const CSparseNumericVector<double>::cell probe(v, 0.0, nullptr);
    // Searches the cells with a probe cell for v, compared by cell::less; pos receives the found
    // position, and a variable with no cell answers 0.
    return coefficients.cells.find(probe, pos, &CSparseNumericVector<double>::cell::less)
               ? coefficients.cells.items[pos]->value
               : 0.0;
}

void appendSingleCellEquation(CSparseEquationList &list, int variable, double coefficient) {
    CSparseNumericVector<double> row;
    row[variable] = coefficient;
    list.append(CSparseLinearEquation(row, 0.0, 0));
}

// --- the surface's fixed control points and dense rows ---------------------------------

int NurbsSurf::controlPointIndex(int i, int j) const { return i + j * nuCtrlPts(); }

// Fixed points are recorded by flat index i + j nu; for example, with nu = 5, point (2, 1) is
// index 7.
bool NurbsSurf::isControlPointFixed(int i, int j) const { return fixedControlPoints.contains(controlPointIndex(i, j)); }

// addUnique keeps the set free of repeats when a point is marked twice.
void NurbsSurf::markControlPointFixed(int i, int j) { fixedControlPoints.addUnique(controlPointIndex(i, j)); }

int NurbsSurf::addLinearConstraint(const Vector &coefficients, double rhs) {
    linearConstraints.append(CLinearConstraint(new Vector(coefficients), rhs, CLinearConstraint::Equality));
    // The count after appending is the one-based position of the new row.
    return linearConstraints.count;
}

void appendDenseRows(NurbsSurf *surface, const CSparseEquationList &list, double sign) {
    // One column per fit variable, four per control point; a 3 x 2 net gives rows of 24 columns.
    const int size = 4 * surface->nuCtrlPts() * surface->nvCtrlPts();
    for (int e = 0; e < list.count; ++e) {
        const CSparseLinearEquation &equation = list.items[e];
        Vector row(size);
        // Cell indices are used directly as columns, so each must lie below size.
        for (int k = 0; k < equation.cellCount(); ++k) row[equation.cellIndex(k)] += sign * equation.cellValue(k);
        // Scaling both sides by sign keeps the equation's meaning; -1 stores it negated.
        surface->addLinearConstraint(row, sign * equation.rhs);
    }
}

// --- point builders ------------------------------------------------------------------------

void addFixPointEquations(NurbsSurf *surface, int i, int j, CSparseEquationList &list) {
    // An already fixed point adds nothing, so fixing the same point twice gives three equations,
    // not six.
    if (surface->isControlPointFixed(i, j)) return;
    // Only the coordinate variables c = 0..2 get a row (coefficient 1, rhs 0), so the weight step
    // stays free.
    for (int c = 0; c < 3; ++c) appendSingleCellEquation(list, surface->variableIndex(i, j, c), 1.0);
    // Marked after its rows are appended, so later builders skip this point.
    surface->markControlPointFixed(i, j);
}

void addInPlaneEquation(NurbsSurf *surface, int i, int j, const Vector &n, double rhs, CSparseEquationList &list) {
    if (surface->isControlPointFixed(i, j)) return;
    CSparseNumericVector<double> row;
    for (int c = 0; c < 3; ++c) row[surface->variableIndex(i, j, c)] = n[c];
    list.append(CSparseLinearEquation(row, rhs, 0));
}

void addInLineEquations(NurbsSurf *surface, int i, int j, const Vector &d, CSparseEquationList &list) {
    // t1 is a unit vector perpendicular to d and t2 = d x t1 is perpendicular to both. Zero steps
    // along t1 and t2 leave motion only along d.
    const Vector t1 = normalizedVector(perpendicularTo(d, 0.0));
    const Vector t2 = normalizedVector(crossProduct(d, t1));
    addInPlaneEquation(surface, i, j, t1, 0.0, list);
    addInPlaneEquation(surface, i, j, t2, 0.0, list);
}

// --- small geometric helpers ----------------------------------------------------------------

Vector homogeneousPoint(const Vector &p, double w) {
    Vector h(4);
    for (int c = 0; c < 3; ++c) h[c] = w * p[c];
    // For example, p = (1, 2, 3) with w = 2 gives (2, 4, 6, 2).
    h[3] = w;
    return h;
}

Vector &vectorProjectionOnto(Vector &v, const Vector &d) {
    // For example, v = (2, 1, 0) and d = (1, 0, 0) give f = 2, and v becomes (2, 0, 0).
    const double f = dotProduct(v, d) / dotProduct(d, d);
    v = d;
    v.scaleBy(f);
    return v;
}

bool isCurveInXYPlane(const NurbsSurf *curve) {
    if (!curve || !curve->controlNet) return false;
    // A non-empty v knot vector marks a surface, which is not accepted.
    if (curve->vKnots && curve->vKnots->n != 0) return false;
    std::set<double> values;
    const int count = curve->nuCtrlPts() * curve->nvCtrlPts();
    // Collects the distinct third components; the controlNetSize bound keeps reads inside the
    // stored net.
    for (int k = 0; k < count && k < curve->controlNetSize; ++k) values.insert(curve->controlNet[k][2]);
    // True only for exactly one distinct value below 1e-16 in magnitude; an empty net leaves the
    // set empty and answers false.
    return values.size() == 1 && std::fabs(*values.begin()) < 1e-16;
}
