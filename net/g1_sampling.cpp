// Sample pairs for tangent matching: the seam between two curves on surfaces and the two
// boundary samplers.

#include <algorithm>
#include <cmath>
#include <memory>

#include "containers/vertex.h"
#include "net/match_g1.h"
#include "nurbs/arc_length_samplers.h"
#include "nurbs/boundary_curves.h"
#include "nurbs/curve_on_surface.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/projection_problems.h"

namespace MatchG1 {

namespace {

// The curve is evaluated as a one-parameter geometry, with the second parameter fixed at 0.
Vector curvePoint(CParametricGeometry *curve, double t) { return curve->pointAt(t, 0.0); }

// The angle in degrees between the chord from the foot to the point and the curve's
// tangent at the foot.
double footAngle(CParametricGeometry *curve, const Vector &point, double t) {
    const Vector chord = vectorDifference(point, curvePoint(curve, t));
    double c = cosAngle(chord, curve->tangentAt(t));
    // Rounding can push the cosine just past ±1, and acos of such a value is NaN; the clamp keeps
    // the angle within 0..180.
    c = std::max(-1.0, std::min(1.0, c));
    return std::acos(c) * 180.0 / M_PI;
}

CParPos parPos(const Vector &uv) { return CParPos(float(uv[0]), float(uv[1])); }

}  // namespace

// The seam starts with no samples; sample() fills the two pair lists.
CSeam::CSeam(CCONS *a, CCONS *b, int isoCodeA, int isoCodeB, BoundaryPosition posA, BoundaryPosition posB,
             bool withEnds)
    : sideA(a), sideB(b), includeEnds(withEnds), isoA(isoCodeA), isoB(isoCodeB), positionA(posA),
      positionB(posB) {}

int CSeam::sample(float tolerance) {
    // Samples are computed once: a later call returns the stored count and ignores its tolerance.
    if (parameterPairs.size() > 0)
        return parameterPairs.size();
    if (!sideA || !sideB)
        return 0;
    ZQ::List<double> params;
    // Side A gets 250 equal arc-length parameters; an empty result ends the sampling with zero
    // pairs.
    equalArcLengthParameters(sideA, 250, params, 10000);
    if (params.size() == 0)
        return 0;

    const double lo = sideB->startU(), hi = sideB->endU(), mid = 0.5 * lo + 0.5 * hi;
    const CVertex<float, 3> first(curvePoint(sideA, params[0]));
    double lower = lo, upper = hi;
    // The first sample is projected separately onto each half of side B's domain, and the nearer
    // foot becomes the start. This picks the nearest of two local feet instead of the one a single
    // search would reach.
    const float dLower = projectVertexOnCurveInRange(sideB, first, lower, lo, mid);
    const float dUpper = projectVertexOnCurveInRange(sideB, first, upper, mid, hi);
    double tB = dLower < dUpper ? lower : upper;

    for (int k = 0; k < params.size(); ++k) {
        const double t = params[k];
        const CVertex<float, 3> P(curvePoint(sideA, t));
        // tB is passed in and then used as the foot, so each projection starts from the previous
        // sample's foot.
        const float d = projectVertexOnCurveInRange(sideB, P, tB, lo, hi);
        // Written as !(d < tolerance) so that a NaN distance is skipped as well.
        if (!(d < tolerance))
            continue;
        // Beyond 5e-5 the foot must be nearly perpendicular (85 to 95 degrees between chord and
        // tangent); closer points are kept without the angle test.
        if (d > 5e-5f) {
            const Vector point(P[0], P[1], P[2]);
            const double angle = footAngle(sideB, point, tB);
            if (!(angle >= 85.0 && angle <= 95.0))
                continue;
        }
        // uvPairs and parameterPairs are appended together, so entry k of one matches entry k of
        // the other.
        uvPairs.append(c_pair<CParPos, CParPos>(parPos(sideA->uvPointAt(t)), parPos(sideB->uvPointAt(tB))));
        parameterPairs.append(c_pair<double, double>(t, tB));
    }
    return parameterPairs.size();
}

NurbsSurf *CSeam::surface(int side) const {
    // Side 1 selects B and any other value selects A; the result is null without a cons or when
    // its surface is no NurbsSurf.
    CCONS *cons = side == 1 ? sideB : sideA;
    return cons ? dynamic_cast<NurbsSurf *>(cons->surfaceRef) : nullptr;
}

// South and west give row 1; north and east give the second-to-last row. For example, six v
// control points on a north side give 4. The result is -1 for any other position or a missing
// surface or knot vector.
int CSeam::adjacentRowIndex(int side) const {
    const BoundaryPosition position = side == 1 ? positionB : positionA;
    NurbsSurf *s = surface(side);
    switch (position) {
    case uvSouth:
    case uvWest:
        return 1;
    case uvNorth:
        return s && s->vKnots ? s->vKnots->numCtrlPts() - 2 : -1;
    case uvEast:
        return s && s->uKnots ? s->uKnots->numCtrlPts() - 2 : -1;
    default:
        return -1;
    }
}

CStatistics CSeam::normalAngleStatistics() const {
    CStatistics stats(false);
    for (int k = 0; k < parameterPairs.size(); ++k) {
        const Vector nA = sideA->normalAt(parameterPairs[k].first, 0.0);
        const Vector nB = sideB->normalAt(parameterPairs[k].second, 0.0);
        // Taking the absolute value ignores normal orientation, so opposite normals count as 0
        // degrees; min guards acos against rounding above 1.
        double c = std::fabs(dotProduct(nA, nB));
        c = std::min(1.0, c);
        stats.add(std::acos(c) * 180.0 / M_PI);
    }
    return stats;
}

// Points are taken only at the Greville abscissae of the direction that runs along the side,
// evaluated on the fixed boundary parameter.
void sampleBoundaryForG1(NurbsSurf &surface, CMessPunktArray &out, BoundaryPosition position, int k,
                         const Interval &range) {
    Vector gu, gv;
    if (surface.uKnots)
        surface.uKnots->greville(gu);
    if (surface.vKnots)
        surface.vKnots->greville(gv);
    bool runningU = true;
    double fixed = 0.0;
    switch (position) {
    case uvSouth:
        fixed = surface.startV();
        break;
    case uvNorth:
        fixed = surface.endV();
        break;
    case uvWest:
        runningU = false;
        fixed = surface.startU();
        break;
    case uvEast:
        runningU = false;
        fixed = surface.endU();
        break;
    default:
        // Any other position appends nothing.
        return;
    }
    const Vector running(runningU ? gu : gv, k);
    // A range narrower than 2.2e-15 is treated as a single value, and only abscissae within
    // 1.1e-15 of range.lo are taken.
    const bool degenerate = range.hi - range.lo < 2.2e-15;
    for (int m = 0; m < running.n; ++m) {
        const double s = running[m];
        const bool inside = degenerate ? std::fabs(s - range.lo) < 1.1e-15 : range.lo <= s && s <= range.hi;
        if (!inside)
            continue;
        const double u = runningU ? s : fixed, v = runningU ? fixed : s;
        out.append(MessPunkt(surface.evalPoint(u, v), Vector(u, v), surface.unitNormalAt(u, v)));
    }
}

// A surface is sampled along its boundary cons for the position. A curve is copied, so that
// setDomain below changes the copy and not the source.
void sampleBoundaryCurve(NurbsSurf &source, CMessPunktArray &out, BoundaryPosition position, double chordTolerance,
                         double lo, double hi) {
    // Having a v knot vector with n > 0 is what marks the source as a surface.
    const bool isSurface = source.vKnots && source.vKnots->n > 0;
    std::unique_ptr<CCONS> side;
    std::unique_ptr<NurbsSurf> copy;
    CParametricGeometry *curve = nullptr;
    if (isSurface) {
        side.reset(boundaryCons(&source, position));
        curve = side.get();
    } else {
        copy.reset(new NurbsSurf(source));
        curve = copy.get();
    }
    if (!curve)
        return;
    // Bounds at or beyond ±1e9 leave the curve's domain as it is.
    if (lo > -1e9 && hi < 1e9)
        curve->setDomain(0, Interval(lo, hi));
    ZQ::List<double> params;
    curve->facetCurve(params, chordTolerance, false, 2000, false, false, -1.0);
    for (int k = 0; k < params.size(); ++k) {
        const double t = params[k];
        if (side) {
            Vector uv, point, normal;
            side->surfaceCurveFrame(t, uv, point, normal);
            // append returns the new record's index, and the reference to that record is used to
            // fill in its tangent.
            MessPunkt &record = out[out.append(MessPunkt(point, uv, normal))];
            const Vector tangent = side->tangentAt(t);
            // A tangent of length 1e-9 or less is stored as the zero vector instead of being
            // normalized.
            record.Tangent = norm(tangent) > 1e-9 ? normalizedVector(tangent) : Vector(0.0, 0.0, 0.0);
        } else {
            // Curve samples carry no normal and a zero uv.
            out.append(MessPunkt(curve->pointAt(t, 0.0), Vector(0.0, 0.0)));
        }
    }
}

}  // namespace MatchG1
