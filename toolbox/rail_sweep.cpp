#include "toolbox/rail_sweep.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <memory>
#include <vector>

#include "containers/array.h"
#include "containers/messpunkt.h"
#include "containers/vector.h"
#include "numerics/interval.h"
#include "numerics/matrix.h"
#include "numerics/rotation.h"
#include "nurbs/arc_length.h"
#include "nurbs/arc_length_samplers.h"
#include "nurbs/curve_faceting.h"
#include "nurbs/curve_utilities.h"
#include "nurbs/knots.h"
#include "nurbs/nearest_parameters.h"
#include "nurbs/nurbs_edit.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/plane_projection.h"
#include "nurbs/point_inversion.h"
#include "nurbs/projection_problems.h"
#include "nurbs/skinning.h"
#include "toolbox/profile_placement.h"

namespace {

Vector p3(const Vector &v) { return Vector(v[0], v[1], v[2]); }
Vector scaled(const Vector &v, double s)
{
    Vector r = p3(v);
    r.scaleBy(s);
    return r;
}
Vector unitOrZero(const Vector &v)
{
    Vector r = p3(v);
    const double l = norm(r);
    r.scaleBy(1.0 / std::max(l, 2.2e-16));
    return r;
}

double parameterOnRail(CParametricGeometry *rail, const Vector &point)
{
    double t = rail->domain(0)->lo;
    nearestCurveParameter(rail, point, t);
    projectPointOnCurve(rail, point, t);
    return t;
}

// Narrows the rail to the span between the two points (the seam of a closed rail
// taken as the domain end the span needs).
void narrowRail(CParametricGeometry *rail, const Interval &saved, bool closed, const Vector &from,
                const Vector &to)
{
    rail->setDomain(0, saved);
    double t0 = parameterOnRail(rail, from), t1 = parameterOnRail(rail, to);
    if (closed) {
        if (std::fabs(t0 - saved.hi) < 1e-6) t0 = saved.lo;
        if (std::fabs(t1 - saved.lo) < 1e-6) t1 = saved.hi;
    }
    Interval span;
    span.set(t0, t1);
    rail->setDomain(0, span);
}

Vector profileNormal(NurbsSurf *profile, bool straight)
{
    if (straight) return Vector(0.0, 0.0, 1.0);
    Vector n(3), c(3);
    profile->fitPlane(n, c);
    return p3(n);
}

// The section steps a span needs along the rail: its length over the quarter quantile of
// its facet legs at dTol, the step no shorter than 20 dTol (the legs and the tolerance
// scale with the data, so the count does not).
int adaptiveCount(CParametricGeometry *rail, double dTol)
{
    NurbsSurf *Q = polylineFromFacets(rail, dTol);
    if (!Q) return 2;
    Vector legs;
    const double L = Q->curveLength(&legs);
    const double q = legs.n > 0 ? quantile(legs, 0.25) : L;
    const double segLen = std::min(0.75 * L, std::max(20.0 * dTol, q));
    delete Q;
    const double c = segLen > 0.0 ? std::ceil(L / segLen) : 2.0;
    return (int)std::min(1000.0, std::max(2.0, c));
}

// Makes the first (atStart) or second half of a two-rail section tangent to the plane
// with normal N.
void shearToTangentPlane(NurbsSurf *S, const Vector &N, bool atStart)
{
    const int n = S->nuCtrlPts(), h = n / 2;
    auto P = [S](int i) { return p3(S->cartesianControlPointValue(i, 0)); };
    const Vector M = P(h);
    if (atStart) {
        const Vector e = unitOrZero(vectorDifference(M, P(n - 1)));
        const double c = dotProduct(e, N);
        if (std::fabs(c) <= 1e-8) return;
        const Vector g = unitOrZero(vectorDifference(M, P(0)));
        const Vector O = p3(S->startPoint());
        const double len = dotProduct(vectorDifference(M, O), g);
        const double kk = dotProduct(vectorDifference(P(0), M), N) / c;
        for (int i = 1; i <= h; ++i) {
            const double f = dotProduct(vectorDifference(P(i), O), g) / len;
            S->setCartesianControlPointAt(i, 0, vectorSum(P(i), scaled(e, f * kk)));
        }
    } else {
        const Vector e = unitOrZero(vectorDifference(P(0), M));
        const double c = dotProduct(e, N);
        const Vector g = unitOrZero(vectorDifference(M, P(n - 1)));
        const Vector O = p3(S->endPoint());
        const double len = dotProduct(vectorDifference(M, O), g);
        if (std::fabs(c) <= 1e-8) return;
        const double kk = dotProduct(vectorDifference(P(n - 1), M), N) / c;
        for (int i = h; i <= n - 1; ++i) {
            const double f = dotProduct(vectorDifference(P(i), O), g) / len;
            S->setCartesianControlPointAt(i, 0, vectorSum(P(i), scaled(e, f * kk)));
        }
    }
}

// Tilts the end leg of a section into the plane with normal N, the correction falling
// off linearly towards the middle (at rail B it runs one step past the middle).
void tiltToTangentPlane(NurbsSurf *S, const Vector &N, bool atStart)
{
    const int n = S->nuCtrlPts(), m = n - 2;
    if (m < 2) return;
    auto P = [S](int i) { return p3(S->cartesianControlPointValue(i, 0)); };
    const double half = m / 2.0;
    if (atStart) {
        const Vector f = vectorDifference(P(1), P(0));
        const Vector g = scaled(N, -dotProduct(N, f));
        for (int i = 1; i <= m / 2; ++i)
            S->setCartesianControlPointAt(i, 0, vectorSum(P(i), scaled(g, (half - i + 1) / half)));
    } else {
        const Vector f = vectorDifference(P(n - 2), P(n - 1));
        const Vector g = scaled(N, -dotProduct(N, f));
        for (int i = m; i >= m / 2; --i)
            S->setCartesianControlPointAt(i, 0, vectorSum(P(i), scaled(g, (i - half) / half)));
    }
}

// What the skin is measured against: the groups of check points.
enum CheckGroup { SectionPoints = 0, ProfilePoints = 1, RailPoints = 2 };
const char *const checkGroupNames[] = {"sections", "profiles", "rails"};

void appendCheckPoint(CMessPunktArray &points, const Vector &P, CheckGroup group)
{
    MessPunkt m(p3(P), Vector(0.0, 0.0));
    m.group = group;
    points.append(m);
}

// count + 1 points along the curve at even parameter steps.
void sampleCurve(NurbsSurf *S, int count, CheckGroup group, CMessPunktArray &points)
{
    for (int j = 0; j <= count; ++j)
        appendCheckPoint(points, S->evalPoint(S->startU() + (S->endU() - S->startU()) * j / count, 0.0), group);
}

// The distance of the point from the surface at the point's uv.
double distanceAtParameters(NurbsSurf *surface, const MessPunkt &m)
{
    return norm(vectorDifference(p3(surface->evalPoint(m.uv[0], m.uv[1])), m.Point));
}

// The surface points of a regular parameter grid of 4 x 8 samples a control point,
// with the parameters of each.
struct SurfaceSamples {
    std::vector<double> xyz, uv;
    explicit SurfaceSamples(NurbsSurf *surface)
    {
        const int su = 4 * surface->nuCtrlPts(), sv = 8 * surface->nvCtrlPts();
        const Interval u = *surface->domain(0), v = *surface->domain(1);
        for (int i = 0; i < sv; ++i)
            for (int j = 0; j < su; ++j) {
                const double uu = u.lo + (u.hi - u.lo) * j / std::max(su - 1, 1);
                const double vv = v.lo + (v.hi - v.lo) * i / std::max(sv - 1, 1);
                const Vector P = surface->evalPoint(uu, vv);
                xyz.insert(xyz.end(), {P[0], P[1], P[2]});
                uv.insert(uv.end(), {uu, vv});
            }
    }
    // The parameters of the sample nearest to P (the first wins ties).
    Vector nearest(const Vector &P) const
    {
        size_t best = 0;
        double nearest = -1.0;
        for (size_t k = 0; k < uv.size() / 2; ++k) {
            const double dx = xyz[3 * k] - P[0], dy = xyz[3 * k + 1] - P[1], dz = xyz[3 * k + 2] - P[2];
            const double d = dx * dx + dy * dy + dz * dz;
            if (nearest < 0.0 || d < nearest) {
                nearest = d;
                best = k;
            }
        }
        return Vector(uv[2 * best], uv[2 * best + 1]);
    }
};

// The largest distance of the points from the surface (0 for no points); group is set
// to the group of the farthest point.
double farthestFromSurface(NurbsSurf *surface, CMessPunktArray &points, double tol, int &group)
{
    group = SectionPoints;
    if (points.count == 0) return 0.0;
    CMessPunktSubset subset(points);
    subset.selectAll();
    // Eight start samples a span across the sections: the skin may swing back near its ends,
    // and from a start on the wrong side of such a swing the inversion stops at the end.
    surface->gridStartParameters(subset, 4, 8, 0);
    PointInversion(surface, &subset, 20);
    // The starts are shared by the points of a cell of a grid over all the points, and a
    // point may run from its cell's start to a foot point that is not the nearest one (a
    // closed sweep, a ring on closed rails, meets itself where its first and last sections
    // stand, and a start at the far end of the domain stops there).  A point farther than
    // the tolerance is tried again from the nearest surface point of a parameter grid, and
    // the nearer foot point counts.
    std::unique_ptr<SurfaceSamples> samples;
    CMessPunktArray again;
    ZQ::List<int> from;
    for (int k = 0; k < points.count; ++k)
        if (distanceAtParameters(surface, points.items[k]) > tol) {
            if (!samples) samples.reset(new SurfaceSamples(surface));
            again.append(MessPunkt(points.items[k].Point, samples->nearest(points.items[k].Point)));
            from.append(k);
        }
    if (again.count > 0) {
        CMessPunktSubset retry(again);
        retry.selectAll();
        PointInversion(surface, &retry, 20);
        for (int j = 0; j < again.count; ++j) {
            MessPunkt &m = points.items[from[j]];
            if (distanceAtParameters(surface, again.items[j]) < distanceAtParameters(surface, m))
                m.uv = again.items[j].uv;
        }
    }
    // A distance that is not a number is no distance: the point counts as infinitely far.
    double worst = 0.0;
    for (int k = 0; k < points.count; ++k) {
        double d = distanceAtParameters(surface, points.items[k]);
        if (!std::isfinite(d)) d = std::numeric_limits<double>::infinity();
        if (d > worst) {
            worst = d;
            group = points.items[k].group;
        }
    }
    return worst;
}

// True when every control point of the surface (weights included) is a finite number.
bool hasFiniteControlPoints(NurbsSurf *surface)
{
    for (int i = 0; i < surface->nuCtrlPts(); ++i)
        for (int j = 0; j < surface->nvCtrlPts(); ++j) {
            const Vector &P = surface->controlPointRef(i, j);
            for (int k = 0; k < P.n; ++k)
                if (!std::isfinite(P[k])) return false;
        }
    return true;
}

}  // namespace

bool CRailSweep::buildSurface()
{
    makeCurveListCompatible(profiles);
    // The skin is measured against the sweep's own input as well as against the sections
    // it was skinned through: the rails between the profiles, and the profiles unless a
    // rail lies on a surface (the sections are then bent to its tangent plane, at the
    // profiles too).
    CMessPunktArray checkPoints;
    if (!railA->hasNormal() && !(railB && railB->hasNormal()))
        for (int i = 0; i < profiles.count; ++i) sampleCurve(profiles[i], 16, ProfilePoints, checkPoints);
    const Interval savedA = *railA->domain(0);
    const Interval savedB = railB ? *railB->domain(0) : Interval();
    const bool closedA = railA->isClosed();
    knots blend(3, 3, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    ZQ::List<int> pieceStarts;
    ZQ::List<NurbsSurf *> all;

    for (int i = 1; i < profiles.count; ++i) {
        NurbsSurf *prev = profiles[i - 1], *cur = profiles[i];
        CParametricGeometry *rb = railB;
        NurbsSurf *apex = nullptr;
        if (!railB && norm(vectorDifference(p3(prev->endPoint()), p3(cur->endPoint()))) < 1e-5) {
            knots k(1, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
            apex = new NurbsSurf(&k, nullptr);
            apex->setCartesianControlPoint(0, 0, p3(prev->endPoint()));
            apex->setCartesianControlPoint(1, 0, p3(prev->endPoint()));
            rb = apex;
        }
        narrowRail(railA, savedA, closedA, prev->startPoint(), cur->startPoint());
        if (railB) narrowRail(railB, savedB, closedA, prev->endPoint(), cur->endPoint());
        CArcLengthParametrisation tableA(railA);
        CArcLengthParametrisation tableB(railB);

        const bool straightPrev = isStraightCurve(prev), straightCur = isStraightCurve(cur);
        Vector nPrev = profileNormal(prev, straightPrev), nCur = profileNormal(cur, straightCur);
        if (straightPrev != straightCur) {
            NurbsSurf *straight = straightPrev ? prev : cur;
            Vector other = straightPrev ? nCur : nPrev;
            const Vector chord = unitOrZero(vectorDifference(p3(straight->endPoint()), p3(straight->startPoint())));
            removeComponentAlong(other, chord);
            (straightPrev ? nPrev : nCur) = unitOrZero(other);
        }
        const bool parallel =
            std::fabs(std::fabs(dotProduct(unitOrZero(nPrev), unitOrZero(nCur))) - 1.0) < 1e-6;
        const Vector t0 = unitOrZero(railA->startTangent()), t1 = unitOrZero(railA->endTangent());
        if (std::fabs(dotProduct(nPrev, t0)) > 0.5 && dotProduct(nPrev, t0) < 0.0) nPrev = scaled(nPrev, -1.0);
        if (std::fabs(dotProduct(nCur, t1)) > 0.5 && dotProduct(nCur, t1) < 0.0) nCur = scaled(nCur, -1.0);
        Vector w = unitOrZero(crossProduct(nPrev, nCur));
        double theta = std::acos(std::max(-1.0, std::min(1.0, cosAngle(nPrev, nCur))));
        if (parallel) {
            theta = 0.0;
            w = Vector(0.0, 0.0, 1.0);
        }
        const Vector nStart = unitOrZero(nPrev);

        if (adaptiveSections) {
            nSegs = adaptiveCount(railA, dTol);
            if (railB) nSegs = std::max(nSegs, adaptiveCount(railB, dTol));
            std::cout << "need nSegs = " << nSegs << " for dTol=" << dTol << std::endl;
        }

        // The section at the fraction s of the span.
        auto makeSection = [&](double s) {
            CRotation R(w, s * theta);
            const Vector nk = p3(matrixTimesVector(R, nStart));
            const double tA = tableA.parameterAtFraction(s);
            const Vector PA = p3(railA->pointAt(tA, 0.0));
            double w0 = 0.0, w1 = 0.0;
            splitBasisSum(&blend, 1, s, &w0, &w1);
            NurbsSurf *S = nullptr;
            if (rb) {
                const double tB = apex ? 0.0 : tableB.parameterAtFraction(s);
                const Vector PB = p3(rb->pointAt(tB, 0.0));
                const Vector d = vectorDifference(PB, PA);
                const Vector u = unitOrZero(d);
                Vector v = crossProduct(d, nk);
                if (norm(u) > 0.0) removeComponentAlong(v, u);
                v = unitOrZero(v);
                NurbsSurf *SPrev = placeProfileBetweenRails(prev, PA, d, nPrev, nk, keepProfileOrientation);
                NurbsSurf *SCur = placeProfileBetweenRails(cur, PA, d, nCur, nk, keepProfileOrientation);
                S = weightedCurveSum(SPrev, SCur, w0, w1);
                delete SPrev;
                delete SCur;
                const double scale = norm(d) / norm(vectorDifference(p3(S->endPoint()), p3(S->startPoint())));
                if (!keepProfileOrientation)
                    scaleCurveAlongAxes(S, u, v, PA, scale, scale);
                else
                    fitProfileEnd(S, u, v, PA, PB, scale, scale);
                if (railA->hasNormal()) {
                    const Vector N = unitOrZero(railA->normalAt(tA, 0.0));
                    tangentShear ? shearToTangentPlane(S, N, true) : tiltToTangentPlane(S, N, true);
                }
                if (railB && railB->hasNormal()) {
                    const Vector N = unitOrZero(railB->normalAt(tB, 0.0));
                    tangentShear ? shearToTangentPlane(S, N, false) : tiltToTangentPlane(S, N, false);
                }
            } else {
                NurbsSurf *SPrev = placeProfileAtPoint(prev, PA, nPrev, nk);
                NurbsSurf *SCur = placeProfileAtPoint(cur, PA, nCur, nk);
                S = weightedCurveSum(SPrev, SCur, w0, w1);
                delete SPrev;
                delete SCur;
                S->setColour(0.2, 0.8, 0.2);
            }
            return S;
        };
        // The points of the rails at the section with the fraction s (rail B unless it is
        // the apex, whose point the profiles give).
        auto sampleRails = [&](double s) {
            appendCheckPoint(checkPoints, railA->pointAt(tableA.parameterAtFraction(s), 0.0), RailPoints);
            if (railB) appendCheckPoint(checkPoints, railB->pointAt(tableB.parameterAtFraction(s), 0.0), RailPoints);
        };
        ZQ::Array<NurbsSurf *> sections;
        for (int k = 0; k <= nSegs; ++k) {
            sections.append(makeSection((double)k / nSegs));
            sampleCurve(sections[k], 8, SectionPoints, checkPoints);
            sampleRails((double)k / nSegs);
        }
        // The sections half a step between them: what the skin makes of the sweep between
        // the sections it goes through.
        for (int k = 0; k < nSegs; ++k) {
            std::unique_ptr<NurbsSurf> H(makeSection((k + 0.5) / nSegs));
            sampleCurve(H.get(), 8, SectionPoints, checkPoints);
            sampleRails((k + 0.5) / nSegs);
        }
        delete apex;

        ZQ::Array<NurbsSurf *> *kept = filterCurves(sections, 3, false, dTol);
        for (int k = 0; k < sections.count; ++k) {
            bool isKept = false;
            for (int j = 0; kept && j < kept->count && !isKept; ++j) isKept = (*kept)[j] == sections[k];
            if (!isKept) delete sections[k];
        }
        if (kept) {
            const bool lastSpan = i == profiles.count - 1;
            for (int j = 0; j < kept->count; ++j) {
                if (j == 0) pieceStarts.append(all.count);
                if (j == kept->count - 1 && !lastSpan)
                    delete (*kept)[j];
                else
                    all.append((*kept)[j]);
            }
            delete kept;
        }
    }

    railA->setDomain(0, savedA);
    if (railB) railB->setDomain(0, savedB);
    Vector params;
    surface = all.count >= 2 ? midCurveOfIndexed(all, 3, 0, &params, 0.5, 1) : nullptr;
    if (surface && pieceStarts.count >= 2) {
        // Cut at every profile after the first; a failed cut leaves the remainder whole.
        NurbsSurf *rest = surface;
        for (int j = 1; j < pieceStarts.count && rest; ++j) {
            NurbsSurf *lower = nullptr, *upper = nullptr;
            if (splitSurfaceInV(rest, params[pieceStarts[j]], &lower, &upper)) {
                if (lower) pieces.append(lower);
                if (rest != surface) delete rest;
                rest = upper;
            } else {
                delete lower;
                delete upper;
            }
        }
        // The remainder is the last piece, the whole surface when no cut succeeded.
        if (rest) pieces.append(rest == surface ? new NurbsSurf(*surface) : rest);
    } else if (surface) {
        pieces.append(new NurbsSurf(*surface));
    }
    for (int k = 0; k < all.count; ++k) delete all[k];
    if (!surface) return false;
    if (!hasFiniteControlPoints(surface)) {
        std::cout << "rail sweep: the surface has a control point that is not a finite number" << std::endl;
        return false;
    }
    int farthest = SectionPoints;
    const double reached = farthestFromSurface(surface, checkPoints, dTol, farthest);
    if (!(reached <= dTol)) {
        std::cout << "rail sweep: the surface lies " << reached << " from its " << checkGroupNames[farthest]
                  << ", more than dTol=" << dTol << std::endl;
        return false;
    }
    return true;
}
