/*
 * Lofts a surface through a row of section curves, and thins such a row. skinCurvesByMidCurve
 * copies the sections, orients and knot-merges them, passes a mid-curve through one point of each,
 * and interpolates the copies across at that curve's parameters and knots. filterCurves
 * interpolates the sections' midpoints, removes removable knots from that curve, and keeps the
 * sections nearest its Greville points, falling back to every curve when one left out lies farther
 * than the tolerance from the skin of those kept. Both reject an interpolation longer than twice
 * the polygon through its points.
 */
#include "nurbs/skinning.h"

#include <iostream>
#include <memory>

#include "containers/messpunkt.h"
#include "containers/point_set_geometry.h"
#include "nurbs/adaptive_curve_fit.h"
#include "nurbs/collocation.h"
#include "nurbs/curve_interpolation.h"
#include "nurbs/knot_merge.h"
#include "nurbs/nurbs_edit.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/plane_projection.h"
#include "nurbs/point_inversion.h"
#include "nurbs/point_on_curve.h"

NurbsSurf *midCurveThroughPoints(CMessPunktArray &points, int degree, bool closed) {
    // len is the polygon length through the points, closed when asked; it is the yardstick for the
    // oscillation test below.
    const double len = polygonLengthOfPoints(points, closed);
    CMessPunktSubset subset(points);
    subset.selectAll();
    NurbsSurf *M = interpolateCurve(subset, 1, degree, true, closed);
    if (M == nullptr) {
        std::cout << "interpolation to mid-curve failed " << points.count << " curves" << std::endl;
        return nullptr;
    }
    const double L = M->curveLength(nullptr);
    // Example: points 10 apart in all and a 21-long curve are rejected as oscillating; 19 passes.
    if (L > 2.0 * len) {
        std::cout << " interpolation is oscillatory. len=" << L << " target=" << len << std::endl;
        delete M;
        return nullptr;
    }
    return M;
}

NurbsSurf *skinCurvesByMidCurve(ZQ::Array<NurbsSurf *> &curves, int degree, bool closed, Vector *parameters,
                                double x, bool orient) {
    ZQ::Array<NurbsSurf *> copies;
    // The caller's curves are never modified: null entries are skipped and the rest copied, and
    // every path frees the copies.
    for (int i = 0; i < curves.count; ++i)
        if (curves.items[i] != nullptr) copies.append(new NurbsSurf(*curves.items[i]));
    if (copies.count < 2) {
        copies.deleteAll();
        return nullptr;
    }
    // Only open rows are oriented; a closed row is used as given.
    if (!closed && orient) orientCurveChain(copies);
    ZQ::Array<CParametricGeometry *> geometry;
    for (int i = 0; i < copies.count; ++i) geometry.append(copies.items[i]);
    // A return of 0 from mergeKnotVectors means the copies could not share one knot vector, which
    // the cross interpolation needs.
    if (mergeKnotVectors(geometry, 1) == 0) {
        std::cout << "merge all knots failed." << std::endl;
        copies.deleteAll();
        return nullptr;
    }
    CMessPunktArray samples(copies.count);
    for (int i = 0; i < copies.count; ++i) {
        NurbsSurf *c = copies.items[i];
        // x picks the place along each section: on [2, 6], x = 0.25 gives t = 3; x = 0.5 the
        // middle.
        const double t = x * c->endU() + (1.0 - x) * c->startU();
        samples.append(MessPunkt(c->evalPoint(t, 0.0), Vector(t, 0.0)));
    }
    NurbsSurf *M = midCurveThroughPoints(samples, degree, closed);
    if (M == nullptr) {
        copies.deleteAll();
        return nullptr;
    }
    Vector params(copies.count);
    // Each section's cross parameter is its sample's uv[0] after the mid-curve interpolation; with
    // M's knot vector it places the section in the cross direction.
    for (int i = 0; i < copies.count; ++i) params[i] = samples.items[i].uv[0];
    NurbsSurf *S = interpolateWithParameters(copies, 0, params, M->uKnots);
    if (S == nullptr) std::cout << "final curve interpolation failed." << std::endl;
    if (parameters != nullptr) *parameters = params;
    delete M;
    copies.deleteAll();
    // The rational flag is recomputed from the result's weights.
    if (S != nullptr) S->rational = NurbsSurf::isRational(S);
    return S;
}

namespace {

// Keeps the first three components only, dropping any further ones such as a weight.
Vector xyz(const Vector &v) { return Vector(v[0], v[1], v[2]); }

// Whether every curve of `all` that is not in `kept` lies within tol of the surface skinned
// through the kept ones, judged at nine points along each.
bool leftOutCurvesFit(ZQ::Array<NurbsSurf *> &kept, ZQ::Array<NurbsSurf *> &all, int degree, bool closed, double tol)
{
    // Fewer than two kept curves cannot be skinned, so filterCurves then keeps every curve.
    if (kept.count < 2) return false;
    ZQ::List<NurbsSurf *> list;
    for (int k = 0; k < kept.count; ++k) list.append(kept[k]);
    std::unique_ptr<NurbsSurf> skin(midCurveOfIndexed(list, degree, closed ? 1 : 0, nullptr, 0.5, 1));
    if (!skin) return false;
    CMessPunktArray samples;
    for (int k = 0; k < all.count; ++k) {
        if (kept.contains(all[k])) continue;
        NurbsSurf *c = all[k];
        // Nine points per left-out curve, at j/8 of its parameter range, j = 0 .. 8.
        for (int j = 0; j <= 8; ++j)
            samples.append(MessPunkt(xyz(c->evalPoint(c->startU() + (c->endU() - c->startU()) * j / 8.0, 0.0)), Vector(0.0, 0.0)));
    }
    if (samples.count == 0) return true;
    CMessPunktSubset subset(samples);
    subset.selectAll();
    // The nine-point samples start from a 4 x 4 grid and take 20 inversion steps before their
    // distances are measured.
    skin->gridStartParameters(subset, 4, 4, 0);
    PointInversion(skin.get(), &subset, 20);
    for (int k = 0; k < samples.count; ++k) {
        const Vector &uv = samples.items[k].uv;
        // The negated comparison counts a NaN distance as a miss.
        if (!(norm(vectorDifference(xyz(skin->evalPoint(uv[0], uv[1])), samples.items[k].Point)) <= tol)) return false;
    }
    return true;
}

}  // namespace

// The returned array is new and the caller owns it, but it holds the caller's curve pointers, not
// copies.
ZQ::Array<NurbsSurf *> *filterCurves(ZQ::Array<NurbsSurf *> &curves, int degree, bool closed, double dTol) {
    ZQ::Array<NurbsSurf *> *result = new ZQ::Array<NurbsSurf *>();
    Mesh::C3DHash<CPointOnCurve_1, double> hash;
    // Cells ten times the tolerance wide; each curve enters the hash by its midpoint.
    hash.setCellSize(10.0 * dTol);
    CMessPunktArray midpoints(curves.count);
    for (int i = 0; i < curves.count; ++i) {
        NurbsSurf *c = curves.items[i];
        const double t = 0.5 * c->endU() + 0.5 * c->startU();
        midpoints.append(MessPunkt(c->evalPoint(t, 0.0), Vector(t, 0.0)));
        CPointOnCurve_1 sample(c, t);
        hash.insert(&sample, false, false);
    }
    // Cell boxes are updated once, after every insert, before any nearest search.
    for (int c = 0; c < hash.m_cells.count; ++c) hash.m_cells[c]->updateBox();
    const double len = polygonLengthOfPoints(midpoints, closed);
    CMessPunktSubset subset(midpoints);
    subset.selectAll();
    // A failed or oscillating midpoint curve returns the empty array, not the input row.
    NurbsSurf *M = interpolateCurve(subset, 1, degree, true, closed);
    if (M == nullptr) return result;
    const double L = M->curveLength(nullptr);
    if (L > 2.0 * len) {
        std::cout << " filterCurves is oscillatory. len=" << L << " target=" << len << std::endl;
        delete M;
        return result;
    }
    // D counts the knots removed within dTol; the fewer knots remain, the fewer Greville points
    // and thus kept curves.
    const int D = removeRemovableKnots(M, dTol, nullptr);
    if (D > 0) {
        Vector G;
        M->uKnots->greville(G);
        CPointOnCurve_1 query(nullptr, -1.0);
        for (int k = 0; k < G.n; ++k) {
            const Vector P = M->evalPoint(G[k], 0.0);
            for (int c = 0; c < 3; ++c) query.position[c] = P[c];
            CPointOnCurve_1 *nearest = hash.findNearest(query.position, false, false);
            if (nearest == nullptr) continue;
            NurbsSurf *curve = static_cast<NurbsSurf *>(nearest->curve);
            // Two Greville points near the same midpoint pick one curve once.
            if (!result->contains(curve)) result->append(curve);
        }
    } else {
        // Nothing removable: every curve is kept.
        for (int i = 0; i < curves.count; ++i) result->append(curves.items[i]);
    }
    delete M;
    // The curves are chosen by their midpoints only: one left out may still lie farther than
    // dTol from the skin of those kept. Then the row is kept whole, and nothing was removed.
    int removed = D;
    // Only checked when something was left out; a failed check restores the full row and reports 0
    // removed.
    if (result->count < curves.count && !leftOutCurvesFit(*result, curves, degree, closed, dTol)) {
        result->clear(false);
        for (int i = 0; i < curves.count; ++i) result->append(curves.items[i]);
        removed = 0;
    }
    std::cout << "filterCurves dTol=" << dTol << " removed " << removed << " curves " << std::endl;
    return result;
}
