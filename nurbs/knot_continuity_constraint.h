#pragma once
// CRemoveKnotsConstraint ("knot_continuity"): over a range of knots of one
// direction and a range of control rows across them, the jump of the lowest
// derivative that may jump at each knot keeps its current value during a fit,
// so a surface that is smoother there than its knots require stays so.

#include "containers/list.h"
#include "nurbs/constraint.h"

class CRemoveKnotsConstraint : public CConstraint {
public:
    int firstKnot, lastKnot;  // knot indices (inclusive) of the constrained direction
    int firstRow, lastRow;    // control rows (inclusive) of the other direction
    bool alongU;              // the knots are u knots and the rows v indices j
    bool secondFlag;          // written and read only
    ZQ::List<int> orders;     // one continuity order per knot of the range (not used by the equations)

    CRemoveKnotsConstraint();
    CRemoveKnotsConstraint(int firstKnot, int lastKnot, int firstRow, int lastRow, bool alongU, bool secondFlag);

    // Type code, alongU, firstKnot, lastKnot, firstRow, lastRow.
    bool lessThan(const CConstraint &other) const override;
    // "knot_continuity " and the four ranges, the two flags, the order count and the
    // orders, each followed by a blank.
    std::ostream &write(std::ostream &out) const override;
    // Four integers, two flags, a count and that many orders appended to `orders`.
    // A negative count, or fewer orders than counted, leaves the record unusable.
    std::istream &read(std::istream &in) override;
    // Fills an empty order list with ones, then three equations per knot and row.
    void addEquations(CSparseEquationList &list, NurbsSurf *surface, int nu, int nv) override;
    // Marker 7 at the surface point of every knot and row.
    void draw(NurbsSurf *surface, int unused, double size) const override;
    // Every knot of the range must end a span of the direction whose neighbouring
    // basis functions are control points of the net, the rows must exist and a
    // non-empty order list must cover the range.
    bool fitsNet(const NurbsSurf *surface, int nu, int nv) const override;
};

// Three equations (x, y, z) that keep the jump of the derivative of order
// p - m + 1 of control row `row` across knot k (multiplicity m) of the direction.
void addKnotContinuityEquations(NurbsSurf *surface, int order, int k, int row, bool alongU, bool secondFlag,
                                CSparseEquationList &list);
