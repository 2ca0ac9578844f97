// The imprint of measured points into a fitted surface: point reduction, the
// displacement interpolant, the two roads that move the surface by it, and two
// experiment drivers.
#include "nurbs/surface_imprint.h"

#include <fstream>
#include <iostream>
#include <memory>
#include <vector>

#include "containers/grid.h"
#include "containers/sparse_hash.h"
#include "containers/tuple.h"
#include "containers/vertex.h"
#include "numerics/point_records.h"
#include "numerics/point_statistics.h"
#include "numerics/statistics.h"
#include "platform/stopwatch.h"
#include "nurbs/grid_interpolation.h"
#include "nurbs/nurbs_edit.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/point_inversion.h"
#include "platform/debug_file.h"
#include "platform/random15.h"

namespace {

// The moved shape at (u, v): B + R(B), B the point of the surface on entry.
Vector movedPoint(NurbsSurf &base, iPolScatteredData &R, double u, double v) {
    Vector P = base.evalPoint(u, v);
    const Vector d = R.evaluate(P);
    // Only the components both vectors have are added, so a displacement of another length cannot
    // run past P.
    for (int c = 0; c < d.n && c < P.n; ++c) P[c] += d[c];
    return P;
}

// Parameters of grid node (i, j) of an nu x nv grid of even steps over S's domain.
Vector gridParameters(NurbsSurf &S, int i, int nu, int j, int nv) {
    const Interval du = *S.domain(0), dv = *S.domain(1);
    // Callers run i from 0 to nu inclusive, so both domain ends are nodes: nu = 4 gives t = 0,
    // 0.25, 0.5, 0.75, 1.
    const double t = double(i) / nu, s = double(j) / nv;
    return Vector(t * du.hi + (1 - t) * du.lo, s * dv.hi + (1 - s) * dv.lo);
}

// Degrees 1 and 2 become 3 in each direction; 0 and 3 or more stay.
void raiseToCubic(NurbsSurf &S) {
    for (int direction = 0; direction < 2; ++direction) {
        knots *k = direction == 0 ? S.uKnots : S.vKnots;
        if (k && k->p == 1) elevateDegree(&S, direction);
        // The knot pointer is read again after the first elevation, so a degree 1 direction
        // reaches 3 in two steps, from 1 to 2 to 3.
        k = direction == 0 ? S.uKnots : S.vKnots;
        if (k && k->p == 2) elevateDegree(&S, direction);
    }
}

CStatistics statisticsOf(CMessPunktSubset &points) { return distanceStatistics(points, nullptr, nullptr, 0.0, 0); }

// Thins the subset to about maxPoints points (its index list replaced) or reports
// that all are used.
void capPoints(CMessPunktSubset &pts, int maxPoints, const char *reducingText) {
    const int n = pts.size();
    if (n > maxPoints) {
        std::cout << reducingText << n << " ";
        ZQ::List<Vector> positions;
        for (int k = 0; k < n; ++k) positions.append(pts[k].Point);
        ZQ::List<int> kept;
        // The positions returned index the temporary list and are mapped back through the subset's
        // index list to base indices.
        reducePointsByHash(positions, maxPoints, kept);
        IntArray indices;
        for (int k = 0; k < kept.count; ++k) indices.append(pts.indices.items[kept.items[k]]);
        pts.indices.assign(indices);
        std::cout << " to " << pts.size() << std::endl;
    } else {
        std::cout << "using all of " << n << " points for rbf." << std::endl;
    }
}

}  // namespace

bool reducePointsByHash(ZQ::List<Vector> points, int target, ZQ::List<int> &selected) {
    const int n = points.count;
    if (n <= 0) return false;
    std::vector<float> buffer(3 * static_cast<size_t>(n));
    std::vector<float *> triples(n);
    for (int i = 0; i < n; ++i) {
        buffer[3 * i] = float(points.items[i][0]);
        buffer[3 * i + 1] = float(points.items[i][1]);
        // Zeroing z puts points that differ only in height into the same cell.
        buffer[3 * i + 2] = 0.0f;
        triples[i] = &buffer[3 * i];
    }
    CSparse3DHash<float *> hash;
    hash.m_origin = triples[0];
    // The hash origin is the first point, and the cell size is tuned so that the number of
    // occupied cells comes near target.
    tuneCellSizeToCount(hash, triples.data(), n, target, 0.2, 13, 10.0);
    for (int i = 0; i < n; ++i) hash.insert(triples[i]);

    hash.resetCellIteration();
    const float *first = buffer.data();
    for (auto *cell = hash.nextCell(); cell; cell = hash.nextCell()) {
        float *candidate = cellRepresentative(*cell);
        if (!candidate) continue;
        // The representative points into buffer, so its offset divided by 3 is the point's index.
        // The two checks drop any representative outside this buffer or not matching its entry in
        // triples.
        const long position = long(candidate - first) / 3;
        if (position < 0 || position >= n) {
            std::cout << "pointer computations are wrong" << std::endl;
            continue;
        }
        if (triples[position] != candidate) {
            std::cout << "pointer compute wrong!" << std::endl;
            continue;
        }
        selected.append(int(position));
    }
    return true;
}

iPolScatteredData *buildDisplacementRbf(NurbsSurf &S, CMessPunktSubset &pts, int kernel) {
    // Mode 1 comes before the sample grid: the per-cell branch of gridStartParameters (perPoint 0)
    // sets the uv of every point in an occupied cell, and the inversion then refines them.
    for (int k = 0; k < pts.size(); ++k) pts[k].paramMode = 1;
    S.gridStartParameters(pts, 2, 2, 0);
    PointInversion(&S, &pts, 20);
    for (int k = 0; k < pts.size(); ++k) {
        MessPunkt &p = pts[k];
        // A curve's single parameter is completed with v = 0.
        const Vector Q = S.evalPoint(p.uv[0], p.uv.n > 1 ? p.uv[1] : 0.0);
        Vector d(3);
        for (int c = 0; c < 3; ++c) d[c] = p.Point[c] - Q[c];
        p.SurfNormal = d;
        p.Tangent = Q;
        p.paramMode = 2;
    }
    iPolScatteredData *R = createRbfInterpolator();
    R->setKernel(kernel);
    // The centres are the foot points on S, so R at a surface point B gives the displacement to
    // add there.
    for (int k = 0; k < pts.size(); ++k) R->addPoint(pts[k].Tangent, pts[k].SurfNormal);
    R->solve(false);
    return R;
}

bool reduceRbfPoints(NurbsSurf &S, double tolerance, CMessPunktSubset &pts, int maxPoints, int reserved, int kernel,
                     bool approximate) {
    if (pts.size() == 0) return true;
    capPoints(pts, maxPoints, "reducing from ");
    std::unique_ptr<iPolScatteredData> R(buildDisplacementRbf(S, pts, kernel));
    return applyRbfMovements(S, *R, tolerance, pts, reserved, approximate);
}

bool Imprint(NurbsSurf &S, CMessPunktSubset &pts, int kernel, int nu, int nv) {
    if (nu < 1 || nv < 1) return false;
    capPoints(pts, 732, "Imprint::reducing from ");
    std::unique_ptr<iPolScatteredData> R(buildDisplacementRbf(S, pts, kernel));
    // Without centres the interpolant has nothing to carry: S stays.
    if (pts.size() == 0 || !R->isReady()) return false;
    const knots U(nu, std::min(nu, 3), 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    const knots V(nv, std::min(nv, 3), 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    std::unique_ptr<NurbsSurf> T(new NurbsSurf(&U, &V));
    for (int i = 0; i <= nu; ++i)
        for (int j = 0; j <= nv; ++j) {
            const Vector uv = gridParameters(S, i, nu, j, nv);
            // The moved points become control points as they are, with no interpolation solve.
            T->setCartesianControlPointAt(i, j, movedPoint(S, *R, uv[0], uv[1]));
        }
    // S takes T's shape only after every control point is set, and T is freed on return.
    S.assign(*T);
    return true;
}

bool applyRbfMovements(NurbsSurf &S, iPolScatteredData &R, double tolerance, CMessPunktSubset &testSet, int reserved,
                       bool approximate) {
    if (approximate) return InterpolateToMovements(S, R, tolerance, testSet, reserved);
    // base freezes the surface as it was on entry: every pass samples M from it, while S itself is
    // refitted and refined.
    std::unique_ptr<NurbsSurf> base(new NurbsSurf(S));
    double dR = 0.0;
    int pass = 0;
    const int maxIter = 15;
    raiseToCubic(S);
    CStatistics hStat;
    for (;;) {
        hStat.reset();
        Vector U, V;
        S.uKnots->greville(U);
        S.vKnots->greville(V);
        // There is one sample of M per pair of Greville abscissae of the current S, with its (u,
        // v) stored, so the count grows as knots are refined.
        ZQ::Grid<MessPunkt> grid(U.n, V.n);
        for (int j = 0; j < V.n; ++j)
            for (int i = 0; i < U.n; ++i)
                *grid.at(i, j) = MessPunkt(movedPoint(*base, R, U[i], V[j]), Vector(U[i], V[j]));
        PointInversion(&S, &testSet, 1);
        hStat = statisticsOf(testSet);
        // The test points are checked before each refit, so a pass that already meets the
        // tolerance returns without interpolating again.
        if (hStat.max < tolerance) return true;
        // This interpolates through the Greville samples on S's own knot vectors; on failure S
        // keeps its shape and the loop goes on to refine.
        NurbsSurf *T = paramFromBase(grid, S.uKnots, S.vKnots, true, false, 3, 3, nullptr, 1e-6);
        if (T) {
            S.assign(*T);
            delete T;
        } else {
            std::cout << "interpolation failed." << std::endl;
        }
        PointInversion(&S, &testSet, 1);
        hStat = statisticsOf(testSet);
        dR = hStat.max;
        if (dR < tolerance) break;
        // Control points that the test points do not support are handled first; both knot vectors
        // are refined only when that call returns false.
        if (!NurbsSurf::fixUnsupportedControlPoints(&S, testSet, 0.5 * tolerance, false, true, true)) {
            refineKnots(&S, 0, 1, false);
            refineKnots(&S, 1, 1, false);
        }
        const int p = pass++;
        const int nu = S.nuCtrlPts(), nv = S.nvCtrlPts();
        // p reaches 15 on the sixteenth pass, so there are at most 16 refits. The loop also stops
        // once (nv * (nu / 2)) / 2 reaches 5000; 200 x 200 control points give 10000.
        if (!(p < maxIter && (nv * (nu / 2)) / 2 < 5000 && dR > tolerance)) break;
    }
    std::cout << "Max=" << hStat.max << std::endl;
    if (dR < tolerance) std::cout << "interpolation success!" << std::endl;
    return dR < tolerance;
}

bool InterpolateToMovements(NurbsSurf &S, iPolScatteredData &R, double tolerance, CMessPunktSubset &testSet,
                            int reserved) {
    (void)reserved;
    std::unique_ptr<NurbsSurf> base(new NurbsSurf(S));
    double dR = 0.0;
    // Mode 1 undoes the mode 2 set by buildDisplacementRbf before the test points are inverted
    // again.
    for (int k = 0; k < testSet.size(); ++k) testSet[k].paramMode = 1;
    raiseToCubic(S);

    CStatistics hStat;
    Vector gu, gv;
    S.uKnots->greville(gu);
    S.vKnots->greville(gv);
    const Vector U(gu, 2), V(gv, 2);
    std::ofstream file;
    // Samples are written only when the debug stream opened; the fit does not depend on the file.
    Platform::openDebugStream(file, "c:/tmp/mp.mp");
    CMessPunktArray samples;
    for (int i = 0; i < U.n; ++i)
        for (int j = 0; j < V.n; ++j) {
            const MessPunkt sample(movedPoint(*base, R, U[i], V[j]), Vector(U[i], V[j]));
            samples.append(sample);
            if (file.is_open()) writeMessPunkt(file, sample) << std::endl;
        }
    file.close();
    CMessPunktSubset G(samples);
    G.selectAll();
    S.exceedCount = 0;
    PointInversion(&S, &G, 20);
    NurbsSurf *self = &S;
    S.fitSurfaceNewton(&G, &self, 3, false, true, 1, nullptr, 1.0, 0.0, -1.0);
    std::cout << "after approximation dStat=" << std::endl;
    const CStatistics sampleStat = statisticsOf(G);
    printStatistics(std::cout, sampleStat) << std::endl;
    PointInversion(&S, &testSet, 20);
    hStat = statisticsOf(testSet);
    std::cout << "hStat = ";
    printStatistics(std::cout, hStat) << std::endl;
    if (hStat.max < tolerance) return true;
    // Test points beyond the tolerance still give true when the samples' rms distance is within
    // it, for example max 0.2 and rms 0.05 with tolerance 0.1.
    dR = sampleStat.rms();

    std::cout << "Max=" << hStat.max << std::endl;
    if (dR < tolerance) std::cout << "Approximation success!" << std::endl;
    return dR < tolerance;
}

bool selectRandomSubset(ZQ::Array<int> &a, int total, const ZQ::Array<int> &keep) {
    // When keep has more entries than total, k is negative and a becomes keep alone, sorted.
    const int k = total - keep.count;
    if (k >= a.count) return true;
    ZQ::List<int> picks;
    for (int m = 0; m < k; ++m) {
        const int r = Platform::random15();
        // r is scaled into 0..count-1 and clamped: with 11 entries and r at half the maximum the
        // index is 5. Repeated picks collapse in sortUnique, so fewer than k entries may be
        // reached.
        int idx = int(r / double(Platform::random15Max) * (a.count - 1));
        idx = std::max(0, std::min(a.count - 1, idx));
        picks.append(a.items[idx]);
    }
    for (int m = 0; m < keep.count; ++m) picks.append(keep.items[m]);
    picks.sortUnique(nullptr);
    a.clear(false);
    for (int m = 0; m < picks.count; ++m) a.append(picks.items[m]);
    std::cout << "target=" << k << " reached=" << a.count << std::endl;
    return true;
}

bool imprintOneStep(NurbsSurf &S, CMessPunktSubset &pts, int kernel, int nu, int nv) {
    if (nu < 1 || nv < 1) return false;
    globalStopwatch.reset();
    std::unique_ptr<iPolScatteredData> R(buildDisplacementRbf(S, pts, kernel));
    // Unlike Imprint, the points are not capped here, and an interpolant that is not ready leaves
    // S as it was.
    if (!R->isReady()) return false;
    debugLog << " setupIPOL " << globalStopwatch.elapsedMilliseconds() << std::endl;
    ZQ::Grid<MessPunkt> grid(nu + 1, nv + 1);
    for (int i = 0; i <= nu; ++i)
        for (int j = 0; j <= nv; ++j) {
            const Vector uv = gridParameters(S, i, nu, j, nv);
            *grid.at(i, j) = MessPunkt(movedPoint(S, *R, uv[0], uv[1]), uv);
        }
    // Each sample at its own parameters; clamped uniform knots of degree up to 3.
    NurbsSurf *T = paramFromBase(grid, nullptr, nullptr, false, false, 3, 3, nullptr, 1e-6);
    debugLog << "paramFromBase " << globalStopwatch.elapsedMilliseconds() << std::endl;
    // A failed interpolation leaves S unchanged but the function still returns true.
    if (T) {
        debugLog << " iPolGrid " << globalStopwatch.elapsedMilliseconds() << std::endl;
        S.assign(*T);
        delete T;
    }
    // The interpolant is freed before the last log line, so its deletion counts in the reported
    // time.
    R.reset();
    debugLog << "OneStep finish " << globalStopwatch.elapsedMilliseconds() << " ms " << std::endl;
    return true;
}
