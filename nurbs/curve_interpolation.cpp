#include "nurbs/curve_interpolation.h"

#include <cmath>
#include <iostream>
#include <vector>

#include "nurbs/point_parametrisation.h"
#include "nurbs/interpolate_knots.h"
#include "nurbs/knots.h"
#include "nurbs/nearest_parameters.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/point_inversion.h"
#include "nurbs/projection_problems.h"
#include "nurbs/line_curve.h"

namespace {

// The curve on kv whose control points are the subset's points (weight 1).
NurbsSurf *curveThroughControlPoints(const knots *kv, CMessPunktSubset &subset) {
    NurbsSurf *curve = new NurbsSurf(kv, nullptr);
    for (int i = 0; i < subset.size(); ++i)
        curve->setControlPointWeighted(i, 0, subset[i].Point, 1.0);
    return curve;
}

// Moves the points' parameters onto the curve on kv that has the points as its control
// points.  nearestStart: point 0 starts from its nearest facet point and every point is
// projected from the parameter the one before it left, before the Newton refinement.
void reparametrizeOnPolygon(knots *kv, CMessPunktSubset &subset, bool nearestStart) {
    NurbsSurf *polygonCurve = curveThroughControlPoints(kv, subset);
    if (nearestStart && subset.size() > 0) {
        double t = subset[0].uv.data[0];
        nearestCurveParameter(polygonCurve, subset[0].Point, t);
        subset[0].uv.data[0] = t;
        for (int i = 0; i < subset.size(); ++i) {
            projectPointOnCurve(polygonCurve, subset[i].Point, t);
            subset[i].uv.data[0] = t;
        }
    }
    PointInversion(polygonCurve, &subset, 30);
    delete polygonCurve;
}

// The periodic knot vector of N control points and degree p whose domain is [k_0, k_N]:
// knot p + i is k_i, and the knots outside the domain repeat the spans inside it.
knots *periodicKnots(const Vector &k, int N, int p) {
    const double period = k.data[N] - k.data[0];
    std::vector<double> values(N + 2 * p + 1);
    for (int j = 0; j < int(values.size()); ++j) {
        int i = j - p;
        double shift = 0.0;
        if (i < 0) {
            i += N;
            shift = -period;
        } else if (i > N) {
            i -= N;
            shift = period;
        }
        values[j] = k.data[i] + shift;
    }
    return new knots(values.data(), int(values.size()), p, true);
}

// The knots k_0 .. k_N of a closed run of N points followed by its first p points again
// (parameters from 0 at the first point to 1 at the last copy).  The parameters are
// rescaled so that one round, the first point to its copy, spans [0, 1], and k_N - k_0 is
// one round.  For odd p the knots are the points' parameters, so k_0 = 0 lies on the first
// point and every point sits on a knot, however unevenly the points are spaced: the
// periodic spline with its knots at the parameters.  For even p the points lie between
// the knots: each knot is the average of the p parameters around it, taken across the
// seam, so the domain starts half a span before the first point.
void closedRunKnots(CMessPunktSubset &subset, int N, int p, Vector &k) {
    const int M = subset.size();
    const double round = subset[N].uv.data[0] - subset[0].uv.data[0];
    const double scale = round > 2.2e-16 ? round : 2.2e-16;
    const double first = subset[0].uv.data[0];
    for (int i = 0; i < M; ++i)
        subset[i].uv.data[0] = (subset[i].uv.data[0] - first) / scale;
    if (p % 2 == 1) {
        for (int j = 0; j < N; ++j)
            k.data[j] = subset[j].uv.data[0];
        k.data[N] = 1.0;
        return;
    }
    // The parameter of position i, for -N <= i < M, continued one round before the start.
    auto parameter = [&](int i) { return i >= 0 ? subset[i].uv.data[0] : subset[i + N].uv.data[0] - 1.0; };
    const int before = p / 2;
    for (int j = 0; j <= N; ++j) {
        double sum = 0.0;
        for (int i = j - before; i < j - before + p; ++i)
            sum += parameter(i);
        k.data[j] = sum / p;
    }
}

// The emergency answer for unhealthy knots: the message, the first and the last five
// points, and the open polyline through the points.
NurbsSurf *emergencyPolyline(CMessPunktSubset &subset) {
    const int N = subset.size();
    const int shown = N < 5 ? N : 5;
    std::cout << "emergency case in Interpolation of " << N << " points encountered." << std::endl;
    for (int i = 0; i < shown; ++i) {
        std::cout << "mp=";
        writeVector(std::cout, subset[i].Point) << std::endl;
    }
    for (int i = 0; i < shown; ++i) {
        std::cout << "mp=";
        writeVector(std::cout, subset[N - 1 - i].Point) << std::endl;
    }
    return polylineThroughSubset(subset, 0);
}

// Removes record r of the array, moving the following records down.
void removeRecord(CMessPunktArray &array, int r) {
    for (int k = r; k + 1 < array.count; ++k)
        array.items[k] = array.items[k + 1];
    --array.count;
}

}  // namespace

NurbsSurf *interpolateCurve(CMessPunktSubset &subset, int method, int degree, bool reparametrise, bool closed) {
    const int N = subset.size();
    if (N < 2)
        return nullptr;
    if (closed && method == 5) {
        // The wrapped copies of the first points get their parameters from the
        // parametrisation, which method 5 leaves out.
        std::cout << "interpolateCurve: a closed curve needs a parametrisation method, not 5" << std::endl;
        return nullptr;
    }
    int p = degree < N - 1 ? degree : N - 1;
    if (p < 1)
        p = 1;

    CMessPunktArray &array = *subset.base;
    if (method != 5) {
        if (closed) {
            for (int i = 0; i < p; ++i) {
                const int index = array.append(subset[i]);
                subset.append(index);
            }
        }
        parametrizePoints(subset, 1.0, method, 3);
    }

    // Averaged knots over M points.
    const int M = subset.size();
    Vector k(M - p + 1);
    if (closed && method != 5) {
        closedRunKnots(subset, N, p, k);
    } else {
        for (int i = 0; i <= M - p; ++i) {
            double sum = 0.0;
            for (int j = i; j < i + p; ++j)
                sum += subset[j].uv.data[0];
            k.data[i] = sum / p;
        }
        k.data[0] = subset[0].uv.data[0];
        k.data[M - p] = 1.0;
    }

    if (closed) {
        for (int q = 0; q < p; ++q)
            removeRecord(array, subset.indices.items[M - 1 - q]);
        subset.indices.count -= p;
    }

    knots *kv = nullptr;
    if (closed) {
        kv = periodicKnots(k, N, p);
    } else {
        kv = new knots(N - 1, p, k.data[0], k.data[N - p], knots::ClampedEnd, knots::NonUniform);
        kv->setDistinctKnot(0, p + 1, k.data[0]);
        for (int i = 1; i <= N - p - 1; ++i)
            kv->setDistinctKnot(i, 1, k.data[i]);
        kv->setDistinctKnot(N - p, p + 1, k.data[N - p]);
        kv->checkHealth(true);
    }
    if (!kv->isHealthy) {
        delete kv;
        return emergencyPolyline(subset);
    }

    if (p == 1) {
        NurbsSurf *polyline = curveThroughControlPoints(kv, subset);
        delete kv;
        return polyline;
    }
    if (reparametrise)
        reparametrizeOnPolygon(kv, subset, closed);
    NurbsSurf *curve = interpolateWithKnots(kv, subset, 2);
    delete kv;
    return curve;
}

NurbsSurf *interpolateCurve(CMessPunktArray &points, int method, int degree, bool reparametrise, bool closed) {
    CMessPunktSubset all(points);
    all.selectAll();
    return interpolateCurve(all, method, degree, reparametrise, closed);
}

NurbsSurf *interpolateWithKnots(knots *kv, CMessPunktSubset &subset, int mode) {
    if (mode == 1)
        parametrizePoints(subset, kv->uend, 1, 3);
    return interpolateWithKnotVector(kv, subset);
}

double triangleArea(const Vector &a, const Vector &b, const Vector &c) {
    const Vector cross = crossProduct(vectorDifference(a, b), vectorDifference(c, b));
    const double s = cross.data[0] * cross.data[0] + cross.data[1] * cross.data[1] + cross.data[2] * cross.data[2];
    return s > 0.0 ? 0.5 * std::sqrt(s) : 0.0;
}

knots *knotsFromPoints(NurbsSurf *curve, int p) {
    const int n = curve->nuCtrlPts() - 1;
    if (n - p < 0)
        return nullptr;
    if (n - p == 0)
        return new knots(n, p, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);

    std::vector<Vector> P(n + 1);
    std::vector<int> L(n + 1);
    for (int i = 0; i <= n; ++i) {
        P[i] = curve->cartesianControlPointValue(i, 0);
        L[i] = i;
    }
    while (int(L.size()) > n - p + 2) {
        int flattest = 1;
        double smallest = 0.0;
        for (int j = 1; j + 1 < int(L.size()); ++j) {
            const double area = triangleArea(P[L[j - 1]], P[L[j]], P[L[j + 1]]);
            if (j == 1 || area < smallest) {
                smallest = area;
                flattest = j;
            }
        }
        L.erase(L.begin() + flattest);
    }

    const int chords = int(L.size()) - 1;
    std::vector<double> s(chords);
    double total = 0.0;
    for (int c = 0; c < chords; ++c) {
        total += norm(vectorDifference(P[L[c + 1]], P[L[c]]));
        s[c] = total;
    }
    knots *kv = new knots(n, p, 0.0, total, knots::ClampedEnd, knots::NonUniform);
    for (int c = 0; c + 1 < chords; ++c)
        kv->setDistinctKnot(c + 1, 1, s[c]);
    kv->checkHealth(true);
    return kv;
}

NurbsSurf *interpolateWithPolygonKnots(CMessPunktSubset &subset, int p, bool uniform) {
    NurbsSurf *polyline = polylineThroughSubset(subset, 0);
    if (polyline == nullptr)
        return nullptr;
    knots *kv = uniform ? new knots(subset.size() - 1, p, 0.0, 1.0, knots::ClampedEnd, knots::Uniform)
                        : knotsFromPoints(polyline, p);
    delete polyline;
    if (kv == nullptr)
        return nullptr;
    NurbsSurf *curve = kv->isHealthy ? interpolateWithKnots(kv, subset, 0) : nullptr;
    delete kv;
    return curve;
}

bool parametrizeByControlPolygon(CMessPunktSubset &subset, knots *kv, int) {
    reparametrizeOnPolygon(kv, subset, true);
    return true;
}
