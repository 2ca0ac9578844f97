/*
 * Builds simplified curves from a given curve: a resampled control polygon, a refined polyline
 * turned into a clamped curve, a tangent polygon whose corners are intersections of tangent lines,
 * a cubic refitted from such a polygon, and compatible resamples of a set of curves. The first
 * four create their result with clampedUniformCurve on [0, 1] and return a newly allocated curve,
 * or null when they cannot build one. resampleCurvesCompatible instead replaces the entries of the
 * array it is given.
 */
#include "nurbs/polygon_curves.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <iostream>
#include <memory>

#include "containers/list.h"
#include "numerics/geometry_solvers.h"
#include "numerics/interval.h"
#include "numerics/point_statistics.h"
#include "nurbs/adaptive_curve_fit.h"
#include "nurbs/curve_interpolation.h"
#include "nurbs/curve_utilities.h"
#include "nurbs/knots.h"
#include "nurbs/line_curve.h"
#include "nurbs/nurbs_edit.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/point_inversion.h"
#include "nurbs/sampling.h"

namespace {

// Radians of one degree and of a tenth of a degree, the angle thresholds of the tangent polygon.
const double oneDegree = 0.017453292519943295;
const double tenthDegree = 0.0017453292519943296;

// A clamped uniform curve on [0, 1] with last control-point index n and degree p.
NurbsSurf *clampedUniformCurve(int n, int p) {
    const knots kv(n, p, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    return new NurbsSurf(&kv, nullptr);
}

// The angle between a and b in radians, its cosine limited to [-1, 1].
double angleOf(const Vector &a, const Vector &b) { return std::acos(std::max(-1.0, std::min(1.0, cosAngle(a, b)))); }

Vector unitTangent(CParametricGeometry *curve, double t) { return normalizedVector(curve->tangentAt(t)); }

double polylineLength(const ZQ::Array<Vector> &points) {
    double L = 0.0;
    for (int i = 1; i < points.count; ++i)
        L += norm(vectorDifference(points.items[i], points.items[i - 1]));
    return L;
}

// The first breakpoint, k values inside every span at i / (k + 1), then the last breakpoint.
ZQ::List<double> spanSamples(CParametricGeometry *curve, int k) {
    ZQ::List<double> B, samples;
    curve->addBreakpointsU(B, true);
    if (B.count == 0)
        return samples;
    samples.append(B[0]);
    for (int m = 0; m + 1 < B.count; ++m)
        for (int i = 1; i <= k; ++i)
            samples.append(lerpByIndex(&B[m], &B[m + 1], i, k + 2));
    samples.append(B.last());
    return samples;
}

}  // namespace

NurbsSurf *resampleControlPolygon(NurbsSurf *curve, int a, int b) {
    // Only curves (no v knots) are accepted, with degree b between 1 and the last control index a,
    // so a + 1 control points are always produced.
    if (!curve || curve->vKnots->n != 0 || b < 1 || b > a)
        return nullptr;
    std::unique_ptr<NurbsSurf> P(controlPolygonCurve(curve, 0, 3, 0, -1));
    if (!P)
        return nullptr;
    // Chord-length knots on [0, 1] make evenly spaced x values fall evenly along the polygon's
    // length.
    chordLengthKnots(P.get());
    P->uKnots->setRange(0.0, 1.0);
    NurbsSurf *R = clampedUniformCurve(a, b);
    const double s = P->startU(), e = P->endU();
    for (int i = 0; i <= a; ++i) {
        const double x = double(i) / std::max(a, 1);
        R->setControlPointWeighted(i, 0, P->evalPoint(x * e + (1 - x) * s, 0.0), 1.0);
    }
    return R;
}

NurbsSurf *reduceCurveByPolyline(NurbsSurf *curve, int a, int b, double tol) {
    const int n = curve->uKnots->n;
    const double len = curve->curveLength(nullptr);
    // Example: length 100 and n = 7 give min(50, 70) = 50 samples.
    const int m = int(len / 2 < 10.0 * n ? len / 2 : 10.0 * n);
    CMessPunktArray samples;
    sampleCurve(samples, m, curve, false, true);
    if (samples.count < 2)
        return nullptr;
    // The starting polyline joins only the first and last sample; the refinement then fits it
    // against all samples.
    CMessPunktSubset all(samples), ends(samples);
    all.selectAll();
    ends.append(0);
    ends.append(samples.count - 1);
    NurbsSurf *L = polylineThroughSubset(ends, 0);
    if (!L)
        return nullptr;
    double half = 0.0;
    refinePolylineToPoints(L, all, a + 1, &half, tol);
    const int last = L->uKnots->n;
    NurbsSurf *R = clampedUniformCurve(last, std::min(last, b));
    // For a degree-1 clamped curve, knot j + 1 is the parameter of vertex j, so the new control
    // points are L's vertices.
    for (int j = 0; j <= last; ++j)
        R->setControlPointWeighted(j, 0, L->evalPoint(L->uKnots->value(j + 1), 0.0), 1.0);
    delete L;
    return R;
}

NurbsSurf *tangentPolygon(CParametricGeometry *curve, double tolerance) {
    const NurbsSurf *nurbs = dynamic_cast<NurbsSurf *>(curve);
    // Degree-1 NURBS get one interior sample per span; other curves get ten.
    const int k = nurbs && nurbs->uKnots && nurbs->uKnots->p == 1 ? 1 : 10;
    const ZQ::List<double> samples = spanSamples(curve, k);
    const int count = samples.count;
    if (count < 2)
        return nullptr;

    ZQ::Array<Vector> V;
    V.append(curve->pointAt(samples[0], 0.0));
    CLine anchor(V[0], unitTangent(curve, samples[0]));
    ZQ::List<double> S;
    double bestS = -DBL_MAX;
    Vector W, X, N, M;
    int bestIndex = 0, falls = 0;
    auto moveAnchor = [&](int sample) {
        anchor = CLine(curve->pointAt(samples[sample], 0.0), unitTangent(curve, samples[sample]));
        S.truncate(0);
        falls = 0;
        bestS = -DBL_MAX;
    };

    // The anchor is the tangent line at the last corner. For each later sample, s is the position
    // along the anchor of the closest point to that sample's tangent line, and t is the position
    // along that line, negated. Samples with t > 0, or with either value at +-1e20, are skipped.
    // falls counts the samples whose s is below the best s since the best was last raised.
    double s = 0.0, tPrime = 0.0, gap = 0.0;
    int j = 1;
    while (j < count) {
        N = curve->pointAt(samples[j], 0.0);
        M = unitTangent(curve, samples[j]);
        closestPointsOfLines(anchor, CLine(N, M), &s, &tPrime, X, &gap);
        S.append(s);
        const double t = -tPrime;
        ++j;
        if (t > 0.0 || std::fabs(s) == 1e20 || std::fabs(t) == 1e20)
            continue;
        if (s > bestS) {
            bestS = s;
            W = X;
            bestIndex = j;
            falls = 0;
        }
        if (s < bestS)
            ++falls;
        // After more than two such falls, the best intersection W becomes a corner. The anchor
        // moves to the sample after the best one, and the scan restarts behind it.
        if (falls > 2) {
            V.append(W);
            moveAnchor(bestIndex);
            j = bestIndex + 1;
            continue;
        }
        // Once the last three s values settle (mean difference below tolerance) and the tangent
        // has turned more than one degree, the current intersection becomes a corner.
        if (S.count >= 3) {
            const int l = S.count - 1;
            const double spread = 0.5 * std::fabs(S[l - 1] - S[l]) + 0.5 * std::fabs(S[l - 2] - S[l - 1]);
            if (angleOf(anchor.direction, M) > oneDegree && spread < tolerance) {
                V.append(X);
                moveAnchor(j - 1);
            }
        }
    }

    // The closing corner against the last sample's tangent line.
    if (V.count == 1) {
        anchor = CLine(V[0], unitTangent(curve, samples[0]));
        closestPointsOfLines(anchor, CLine(N, M), &s, &tPrime, X, &gap);
        V.append(X);
    } else if (angleOf(anchor.direction, M) > oneDegree) {
        closestPointsOfLines(anchor, CLine(N, M), &s, &tPrime, X, &gap);
        // The closing corner is kept only if it lies ahead on the anchor and behind on the last
        // tangent line.
        if (s > 0.0 && -tPrime < 0.0)
            V.append(X);
    }
    V.append(curve->pointAt(samples.last(), 0.0));

    // A vertex that coincides with a neighbour is no corner either.
    for (int p = 1; p < V.count - 1;) {
        const Vector a = vectorDifference(V[p], V[p - 1]), b = vectorDifference(V[p + 1], V[p]);
        if (norm(a) > 1e-12 && norm(b) > 1e-12 && angleOf(a, b) >= tenthDegree)
            ++p;
        else
            V.removeAt(p);
    }
    NurbsSurf *R = clampedUniformCurve(V.count - 1, 1);
    for (int i = 0; i < V.count; ++i)
        R->setCartesianControlPointAt(i, 0, V[i]);
    return R;
}

// Each interior polygon vertex is replaced by three points: a quarter of the way back, the vertex,
// and a quarter of the way on. Example: 3 vertices give 5 control points and a cubic; with only 2
// vertices the degree drops to 1.
NurbsSurf *refitCubicFromPolygon(CParametricGeometry *curve, NurbsSurf *polygon) {
    const int n = polygon->nuCtrlPts();
    ZQ::Array<Vector> Q;
    Q.append(polygon->cartesianControlPointValue(0, 0));
    for (int i = 1; i <= n - 2; ++i) {
        const Vector Vi = polygon->cartesianControlPointValue(i, 0);
        Q.append(lerp(Vi, polygon->cartesianControlPointValue(i - 1, 0), 0.25));
        Q.append(Vi);
        Q.append(lerp(Vi, polygon->cartesianControlPointValue(i + 1, 0), 0.25));
    }
    Q.append(polygon->cartesianControlPointValue(-1, 0));
    const int m = Q.count;
    NurbsSurf *K = clampedUniformCurve(m - 1, std::min(3, m - 1));
    for (int k = 0; k < m; ++k)
        K->setCartesianControlPointAt(k, 0, Q[k]);

    // The original curve's samples start with uv (0, 0); the grid and the Newton inversion set
    // their parameters on K before the fit.
    const ZQ::List<double> samples = spanSamples(curve, 10);
    CMessPunktArray points;
    ZQ::Array<Vector> positions;
    for (int i = 0; i < samples.count; ++i) {
        positions.append(curve->pointAt(samples[i], 0.0));
        points.append(MessPunkt(positions.items[i], Vector(0.0, 0.0)));
    }
    const double Lref = polylineLength(positions);
    CMessPunktSubset all(points);
    all.selectAll();
    K->fixBoundaryControlPoints();
    K->gridStartParameters(all, 3, 1, 0);
    PointInversion(K, &all, 10);
    K->checkControlPolygonInLineSearch = true;
    K->fitSurfaceNewton(&all, &K, 10, false, true, 1, nullptr, 1.0, 0.0, -1.0);
    const double Lfit = K->length();
    // Example: Lref = 10 accepts a fitted length from 8 to 12; otherwise K is deleted and null
    // returned.
    if (0.8 * Lref <= Lfit && Lfit <= 1.2 * Lref)
        return K;
    std::cout << "length did no match " << Lfit << " " << Lref << std::endl;
    delete K;
    return nullptr;
}

bool resampleCurvesCompatible(ZQ::Array<NurbsSurf *> &curves, int degree, bool refit) {
    int maxN = -1;
    for (int i = 0; i < curves.count; ++i)
        maxN = std::max(maxN, curves[i]->nuCtrlPts() - 1);
    if (maxN < 1)
        return false;
    // Example: a largest curve with 9 control points gives maxN = 8 and n = 12, so every curve is
    // sampled at 13 arc-length positions.
    const int n = std::min(100, std::max(1, (3 * maxN) / 2));

    ZQ::Array<NurbsSurf *> result;
    for (int c = 0; c < curves.count; ++c) {
        NurbsSurf *old = curves[c];
        ZQ::List<double> parameters;
        old->arcLengthSamples(parameters, n + 1, 10000);
        CMessPunktArray points;
        for (int k = 0; k < parameters.count; ++k)
            points.append(MessPunkt(old->pointAt(parameters[k], 0.0), Vector(0.0, 0.0)));
        CMessPunktSubset all(points);
        all.selectAll();
        NurbsSurf *fresh = interpolateCurve(all, 0, degree, true, false);
        if (!fresh) {
            // No interpolant: the old curve keeps its place.
            result.append(old);
            continue;
        }
        if (refit) {
            // Twice as many samples, with u spread evenly over [0, 1] as start values, are
            // inverted and then fitted in three Newton passes; the distance statistics are
            // printed.
            ZQ::List<double> dense;
            old->arcLengthSamples(dense, 2 * n + 2, 10000);
            CMessPunktArray refitPoints;
            for (int k = 0; k < dense.count; ++k)
                refitPoints.append(
                    MessPunkt(old->pointAt(dense[k], 0.0), Vector(double(k) / std::max(dense.count - 1, 1), 0.0)));
            CMessPunktSubset refitAll(refitPoints);
            refitAll.selectAll();
            PointInversion(fresh, &refitAll, 10);
            fresh->fixBoundaryControlPoints();
            fresh->fitSurfaceNewton(&refitAll, &fresh, 3, false, true, 1, nullptr, 1.0, 0.0, -1.0);
            printStatistics(std::cout, distanceStatistics(refitAll, nullptr, nullptr, 0.0, 2)) << std::endl;
        }
        result.append(fresh);
    }
    // The array now holds, in the original order, each fresh curve or the old one it could not
    // replace.
    curves.clear(false);
    for (int c = 0; c < result.count; ++c)
        curves.append(result[c]);
    return true;
}
