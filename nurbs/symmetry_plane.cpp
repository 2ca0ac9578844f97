// A patch ending at a plane of symmetry: its boundary row is put into the plane and,
// on request, the next rows are arranged so that the patch meets its mirror image
// smoothly, or the first inner row is kept in the plane too.
#include "numerics/numeric_helpers.h"
#include "nurbs/boundary_constraint.h"
#include "nurbs/constraint_equations.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/single_constraint.h"

namespace {

bool isSide(int position) { return position >= uvSouth && position <= uvEast; }

}  // namespace

void NurbsSurf::applySymmetryPlane(int position, CPlane plane, bool mirror, bool addBoundaryConstraint,
                                   bool tangentToPlane) {
    const Vector &n = plane.normal;
    if (addBoundaryConstraint)
        replaceConstraint(new CBoundaryConstraint(position, mirror ? FixType::symmetry : FixType::inPlane,
                                                  plane.origin, plane.normal));
    if (!isSide(position)) return;

    const bool alongU = position == uvSouth || position == uvNorth;
    // Parameters of the control points along the side and the side's own parameter.
    Vector along;
    (alongU ? uKnots : vKnots)->basisMaxima(along);
    const double fixed = position == uvSouth ? startV() : position == uvNorth ? endV()
                         : position == uvWest ? startU() : endU();
    const int nu = nuCtrlPts(), nv = nvCtrlPts();
    const int count = alongU ? nu : nv;
    for (int k = 0; k < count; ++k) {
        int bi = 0, bj = 0, i1 = 0, j1 = 0, i2 = 0, j2 = 0;
        sideRowIndex(position, 0, k, nu, nv, bi, bj);
        sideRowIndex(position, 1, k, nu, nv, i1, j1);
        sideRowIndex(position, 2, k, nu, nv, i2, j2);

        double w = 1.0;
        const Vector B = plane.project(pointAndWeight(bi, bj, w));
        setControlPointWeighted(bi, bj, B, w);
        if (!mirror && !tangentToPlane) continue;

        if (mirror) {
            // The first inner row leaves the plane at right angles.
            Vector t = vectorDifference(pointAndWeight(i1, j1, w), B);
            vectorProjectionOnto(t, n);
            setControlPointWeighted(i1, j1, vectorSum(B, t), w);
            // The second inner row keeps its offset except along the boundary.
            const double s = k < along.n ? along[k] : fixed;
            const Vector e =
                normalizedVector(alongU ? derivativeU(s, fixed) : derivativeV(fixed, s));
            t = vectorDifference(pointAndWeight(i2, j2, w), B);
            t.subtractInPlace(scaledVector(dotProduct(e, t), e));
            setControlPointWeighted(i2, j2, vectorSum(B, t), w);
            continue;
        }
        const Vector P1 = plane.project(pointAndWeight(i1, j1, w));
        setControlPointWeighted(i1, j1, P1, w);
        replaceConstraint(new CIJSingleConstraint(this, i1, j1, P1, n, SingleFixType::inPlane));
    }
}
