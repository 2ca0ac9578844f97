/*
 * Turns a knot_continuity record into linear equations for a surface fit and into markers for
 * display. A record is read or written as one text line of ranges, flags and orders. It names a
 * knot range of one direction and a row range of the other. fitsNet checks both ranges against the
 * surface before addEquations or draw uses them. For each knot and row, addKnotContinuityEquations
 * combines the basis rows on either side of the knot into one sparse equation per coordinate over
 * that row's control-point variables.
 */
#include "nurbs/knot_continuity_constraint.h"

#include <cctype>
#include <iostream>
#include <map>

#include "nurbs/nurbs_surf.h"
#include "display/gl_markers.h"

namespace {

// Folds any index into [0, count): with count 5, -2 % 5 is -2 and becomes 3, while 7 becomes 2.
int wrapIndex(int i, int count) {
    int r = i % count;
    return r < 0 ? r + count : r;
}

}  // namespace

// Both ranges start empty (last below first), so a default record adds no equations and draws
// nothing until read fills it.
CRemoveKnotsConstraint::CRemoveKnotsConstraint()
    : CConstraint(knotContinuityConstraint), firstKnot(0), lastKnot(-1), firstRow(0), lastRow(-1), alongU(true),
      secondFlag(false) {}

CRemoveKnotsConstraint::CRemoveKnotsConstraint(int k0, int k1, int r0, int r1, bool u, bool second)
    : CConstraint(knotContinuityConstraint), firstKnot(k0), lastKnot(k1), firstRow(r0), lastRow(r1), alongU(u),
      secondFlag(second) {}

// secondFlag and the orders take no part, so two records that differ only there compare equal; the
// cast relies on equal type codes meaning the same class.
bool CRemoveKnotsConstraint::lessThan(const CConstraint &other) const {
    if (type != other.type) return type < other.type;
    const CRemoveKnotsConstraint &o = static_cast<const CRemoveKnotsConstraint &>(other);
    const int mine[] = {alongU ? 1 : 0, firstKnot, lastKnot, firstRow, lastRow};
    const int theirs[] = {o.alongU ? 1 : 0, o.firstKnot, o.lastKnot, o.firstRow, o.lastRow};
    for (int k = 0; k < 5; ++k)
        if (mine[k] != theirs[k]) return mine[k] < theirs[k];
    return false;
}

std::ostream &CRemoveKnotsConstraint::write(std::ostream &out) const {
    writeConstraintType(out, type);
    out << firstKnot << " " << lastKnot << " " << firstRow << " " << lastRow << " " << (alongU ? 1 : 0) << " "
        << (secondFlag ? 1 : 0) << " " << orders.count << " ";
    for (int k = 0; k < orders.count; ++k) out << orders.items[k] << " ";
    return out;
}

// The flags are assigned before the stream state is checked, and orders are appended to any the
// list already holds.
std::istream &CRemoveKnotsConstraint::read(std::istream &in) {
    int u = 0, second = 0, count = 0;
    in >> firstKnot >> lastKnot >> firstRow >> lastRow >> u >> second >> count;
    alongU = u != 0;
    secondFlag = second != 0;
    if (in.fail()) return in;
    if (count < 0) {
        recordUsable = false;
        reportDroppedRecord(type, "negative order count");
        return in;
    }
    // The count sizes nothing: orders are read while numbers follow.
    for (int k = 0; k < count; ++k) {
        in >> std::ws;
        const int next = in.peek();
        // Only a digit or sign may start the next order, so a non-numeric token ends the list
        // without being consumed and without failing the stream.
        if (next == EOF || !(std::isdigit(next) || next == '-' || next == '+')) {
            recordUsable = false;
            reportDroppedRecord(type, "fewer orders than counted");
            return in;
        }
        int order = 0;
        in >> order;
        if (in.fail()) return in;
        orders.append(order);
    }
    return in;
}

bool CRemoveKnotsConstraint::fitsNet(const NurbsSurf *surface, int nu, int nv) const {
    const knots *K = alongU ? surface->uKnots : surface->vKnots;
    const int rows = alongU ? nv : nu;
    // An empty row range (first above last) fits; otherwise both rows must lie in [0, rows), where
    // rows is the control count across the knots.
    bool fits = K != nullptr && (firstRow > lastRow || (firstRow >= 0 && lastRow < rows));
    for (int k = firstKnot; fits && k <= lastKnot; ++k)
        fits = k >= K->p && k <= K->n && k - K->multiplicityAt(k) >= K->p;
    if (fits && orders.count > 0 && orders.count < lastKnot - firstKnot + 1) fits = false;
    if (fits) return true;
    std::cout << "knot_continuity constraint outside the knots or rows: knots " << firstKnot << ".." << lastKnot
              << " rows " << firstRow << ".." << lastRow << " orders " << orders.count << std::endl;
    return false;
}

void CRemoveKnotsConstraint::addEquations(CSparseEquationList &list, NurbsSurf *surface, int nu, int nv) {
    if (!fitsNet(surface, nu, nv)) return;
    // The ones are appended to the member itself, so later calls and write see them.
    if (orders.count == 0)
        for (int k = firstKnot; k <= lastKnot; ++k) orders.append(1);
    for (int row = firstRow; row <= lastRow; ++row)
        for (int k = firstKnot; k <= lastKnot; ++k)
            addKnotContinuityEquations(surface, orders.items[k - firstKnot], k, row, alongU, secondFlag, list);
}

void CRemoveKnotsConstraint::draw(NurbsSurf *surface, int, double) const {
    if (!fitsNet(surface, surface->nuCtrlPts(), surface->nvCtrlPts())) return;
    for (int row = firstRow; row <= lastRow; ++row)
        for (int k = firstKnot; k <= lastKnot; ++k) {
            // Along u, the knot's u value comes from spanLengthSum(k) and the row's v from the
            // Greville abscissa of the v knots; the roles swap along v.
            const double u = alongU ? surface->uKnots->spanLengthSum(k) : surface->uKnots->grevilleAt(row);
            const double v = alongU ? surface->vKnots->grevilleAt(row) : surface->vKnots->spanLengthSum(k);
            const Vector P = surface->pointAt(u, v);
            glTools::drawMarker(P[0], P[1], P[2], 7, true, nullptr, 1.0);
        }
}

void addKnotContinuityEquations(NurbsSurf *surface, int order, int k, int row, bool alongU, bool secondFlag,
                                CSparseEquationList &list) {
    (void)order;
    (void)secondFlag;
    knots *K = alongU ? surface->uKnots : surface->vKnots;
    const int p = K->p;
    // r is p - m + 1: a simple knot of a cubic (m = 1) gives 3, and a knot of multiplicity p gives
    // 1.
    const int m = K->multiplicityAt(k);
    const int r = p - m + 1;
    Vector left, right;
    K->basisRowsAtKnot(k, r, left, right);
    const int count = K->numCtrlPts();
    for (int c = 0; c < 3; ++c) {
        // The map merges coefficients that fall on the same control index: with p = 3, m = 1, k =
        // 5 the left indices 1..4 and right indices 2..5 overlap at 2, 3 and 4, so those hold left
        // minus right.
        std::map<int, double> sums;
        for (int s = 0; s <= p; ++s) {
            sums[wrapIndex(k - m - p + s, count)] += left[s];
            sums[wrapIndex(k - p + s, count)] -= right[s];
        }
        CSparseNumericVector<double> equation;
        for (const auto &cell : sums) {
            // Exact zero cells are dropped so the sparse equation holds only variables that
            // appear; each equation has right side 0, and the argument order of variableIndex
            // follows the direction.
            if (cell.second == 0.0) continue;
            const int var = alongU ? surface->variableIndex(cell.first, row, c)
                                   : surface->variableIndex(row, cell.first, c);
            equation[var] = cell.second;
        }
        list.append(CSparseLinearEquation(equation, 0.0, 0));
    }
}
