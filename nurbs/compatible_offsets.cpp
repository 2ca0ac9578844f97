// Knot-compatible offset curves and the alignment of the seam of closed curves.
#include "nurbs/compatible_offsets.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <vector>

#include "containers/list.h"
#include "containers/vector.h"
#include "nurbs/curve_conversion.h"
#include "nurbs/curve_interpolation.h"
#include "nurbs/directional_offsets.h"
#include "nurbs/linear_offsets.h"
#include "nurbs/nearest_parameters.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/projection_problems.h"

namespace {

bool isCyclic(const NurbsSurf *curve) { return curve->uKnots->endCondition == knots::CyclicEnd; }

// The number of distinct sides among the records.
int distinctSides(const CMessPunktArray &records) {
    // Sorting and then unique counts the distinct values: sides 0, 2, 2 and 5 give 3.
    std::vector<int> sides;
    for (int k = 0; k < records.count; ++k) sides.push_back(records[k].side);
    std::sort(sides.begin(), sides.end());
    return int(std::unique(sides.begin(), sides.end()) - sides.begin());
}

// Turns the records of a cyclic curve so that the first whose side is a multiple of their
// count comes first.
void turnToStart(CMessPunktArray &records) {
    // For sides 5, 8, 9 and 10 (count 4) the start is index 1, giving 8, 9, 10, 5. On failure the
    // records keep their order.
    const int count = records.count;
    int start = -1;
    for (int k = 0; k < count && start < 0; ++k)
        if (records[k].side % count == 0) start = k;
    if (start < 0) {
        std::cout << " cyclic ReOrder: Start Point could not be found." << std::endl;
        return;
    }
    CMessPunktArray turned(count);
    for (int k = 0; k < count; ++k) turned.append(records[(start + k) % count]);
    records = turned;
}

}  // namespace

NurbsSurf *matchOffsetRecordsToKnots(NurbsSurf *curve, CMessPunktArray &records, NurbsSurf *first) {
    if (!curve || !curve->uKnots || !first || records.count == 0) return nullptr;
    const bool cyclic = isCyclic(curve);
    const int n = curve->uKnots->numCtrlPts();
    CMessPunktArray all;
    // The gaps are filled from the first interpolant, so that there is one record per control
    // point of the curve.
    fillOffsetRecordGaps(records, first, n, cyclic, all);
    if (all.count != n) {
        std::cout << "dimension do not match!" << std::endl;
        return nullptr;
    }
    const int distinct = distinctSides(all);
    // The records are turned only when no index repeats, since otherwise the start could be
    // ambiguous.
    const bool indicesGood = distinct == all.count;
    if (!indicesGood) std::cout << " index set NOT ok. " << distinct << " =?= " << all.count << std::endl;
    if (indicesGood && cyclic) turnToStart(all);
    NurbsSurf *result = interpolateCurve(all, 2, 3, true, cyclic);
    // The cubic then takes a copy of the curve's own knot vector, which is what makes it
    // compatible with the curve.
    if (result) result->setUKnots(new knots(*curve->uKnots));
    return result;
}

NurbsSurf *offsetCurveCompatible(NurbsSurf *curve, double a, double b, const Vector &direction, bool matchKnots) {
    if (!curve || !curve->uKnots || direction.n != 3) return nullptr;
    const bool cyclic = isCyclic(curve);
    Vector maxima;
    // The sample parameters are the maxima of the basis functions, one per control point, so each
    // record lines up with a knot-vector index.
    curve->uKnots->basisMaxima(maxima);
    ZQ::List<double> samples;
    for (int i = 0; i < maxima.n; ++i) samples.append(maxima[i]);

    CMessPunktArray records;
    // Only the records are needed, so the offset curve itself is deleted at once.
    delete offsetCurveAlongDirection(curve, a, b, direction, samples, records);
    NurbsSurf *first = interpolateCurve(records, 2, 3, true, cyclic);
    if (!matchKnots && first) {
        // The offset distance is divided by ten and clamped to [0.1, 5]: a = 3, b = 4 gives 0.5. A
        // tolerance above 0.1 means a distance above 1.
        const double tol = std::min(5.0, std::max(0.1, std::sqrt(a * a + b * b) / 10.0));
        if (tol > 0.1) {
            // The simplified curve replaces the interpolant only when simplification succeeds.
            NurbsSurf *simple = toNurbsLengthChecked(first, tol, 3, true, false, !first->isClosed(), true, nullptr);
            if (simple) {
                delete first;
                first = simple;
            }
        }
        return first;
    }
    // The first interpolant is needed only to fill the gaps, and it is deleted afterwards.
    NurbsSurf *result = matchOffsetRecordsToKnots(curve, records, first);
    delete first;
    return result;
}

namespace {

// Moves the seam of a cyclic curve to its point nearest to P.
void moveSeamNear(NurbsSurf *curve, const Vector &P) {
    double t = curve->startU();
    // The search starts at the curve's start, and the projection then refines the nearest
    // parameter found.
    nearestCurveParameter(curve, P, t);
    projectPointOnCurve(curve, P, t);
    curve->moveSeam(t, true);
}

}  // namespace

void alignCyclicCurveStart(CParametricGeometry *reference, NurbsSurf *curve, bool sameDirection) {
    if (!reference || !curve) return;
    const Vector P0 = reference->startPoint();
    moveSeamNear(curve, P0);
    // A negative dot product means the two start tangents point in opposite directions.
    if (sameDirection && dotProduct(curve->startTangent(), reference->startTangent()) < 0.0) {
        curve->reverse(0);
        // The reversal of a cyclic curve need not keep its start: the seam goes back to P0.
        if (curve->uKnots && isCyclic(curve)) moveSeamNear(curve, P0);
    }
}
