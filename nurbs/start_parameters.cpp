/*
 * Computes start parameters for the point inversion of a NurbsSurf. gridStartParameters samples
 * the surface on a regular parameter grid. It keeps each sample twice, as a MessPunkt carrying its
 * (u, v) and as packed x, y, z for the linear nearest-sample scan, and gives data points the uv of
 * a nearby sample, either per voxel cell or per point. nearestKnotGridParameter searches only the
 * points at pairs of knot values. clampStartParameters moves a uv pair back onto the border of the
 * domain.
 */
#include "nurbs/start_parameters.h"

#include <cmath>
#include <iostream>

#include "containers/point_set_geometry.h"
#include "containers/voxel_grid.h"
#include "containers/messpunkt.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"

namespace {

// Squared distance over three coordinates.
inline double squaredDistance3(const double *p, const double *q) {
    const double dx = p[0] - q[0], dy = p[1] - q[1], dz = p[2] - q[2];
    return dx * dx + dy * dy + dz * dz;
}

// The sample nearest to q by a scan of all samples (packed x, y, z); the first
// wins ties.
int nearestSample(const double *xyz, int count, const double *q) {
    int best = 0;
    double bestDistance = squaredDistance3(xyz, q);
    for (int s = 1; s < count; ++s) {
        const double d = squaredDistance3(xyz + 3 * s, q);
        if (d < bestDistance) {
            bestDistance = d;
            best = s;
        }
    }
    return best;
}

}  // namespace

void NurbsSurf::gridStartParameters(CMessPunktSubset &subset, int a, int b, int perPoint) {
    // Samples on the regular parameter grid, u running fastest.
    const int su = a * nuCtrlPts(), sv = b * nvCtrlPts();
    const int count = su > 0 && sv > 0 ? su * sv : 0;
    const double u0 = startU(), u1 = endU(), v0 = startV(), v1 = endV();
    CMessPunktArray samples(count);
    double *xyz = new double[3 * (count > 0 ? count : 1)];
    for (int i = 0; i < sv; ++i) {
        // The divisor keeps the end samples on the domain ends: with sv = 8 the step is 1/7, so i
        // = 0 gives v0 and i = 7 gives v1, while sv = 2 divides by 1 and sv = 1 leaves a single
        // row at v0.
        const double s = static_cast<double>(i) / (sv - 1 > 1 ? sv - 1 : 1);
        const double v = s * v1 + (1.0 - s) * v0;
        for (int j = 0; j < su; ++j) {
            const double t = static_cast<double>(j) / (su - 1 > 1 ? su - 1 : 1);
            const double u = t * u1 + (1.0 - t) * u0;
            const Vector point = evalPoint(u, v);
            const int k = samples.append(MessPunkt(point, Vector(u, v)));
            for (int c = 0; c < 3; ++c)
                xyz[3 * k + c] = point.data[c];
        }
    }

    // So a curve uses the per-cell branch whenever there are samples.
    if (vKnots == nullptr || vKnots->n == 0)
        perPoint = 0;  // a curve

    if (count == 0) {
        // Nothing to sample: no start values.
    } else if (perPoint == 0) {
        // One value per occupied cell of the data points: the sample nearest to
        // the cell's centroid.
        CMessPunktArray &points = *subset.base;
        // The voxel grid is built from the base array itself, not from the subset's indices, and
        // its cell edge is the bounding-box diagonal over 45; a diagonal of 90 gives cells of edge
        // 2.
        if (subset.size() > 0 && points.count > 0) {
            Vector *box = pointArrayBoundingBox(points);
            double diagonal = 0.0;
            for (int c = 0; c < 3; ++c)
                diagonal += (box[1][c] - box[0][c]) * (box[1][c] - box[0][c]);
            delete[] box;
            CVoxelGrid grid(points, std::sqrt(diagonal) / 45.0);
            for (int i = 0; i < grid.nx; ++i)
                for (int j = 0; j < grid.ny; ++j)
                    for (int k = 0; k < grid.nz; ++k) {
                        if (grid.cellCount(i, j, k) <= 0)
                            continue;
                        CMessPunktSubset &cell = grid.cells[i][j][k];
                        const Vector centre = centroidOfPoints(cell);
                        const Vector &uv = samples.items[nearestSample(xyz, count, centre.data)].uv;
                        for (int m = 0; m < cell.size(); ++m)
                            cell[m].uv = uv;
                    }
        }
    } else {
        // One value per data point: the nearest sample within the point's cell of a
        // grid over the samples; points of empty cells take the nearest of all
        // samples and leave the subset.
        CVoxelGrid grid(samples, 30, 30, 30);
        CMessPunktSubset kept(*subset.base);
        int hits = 0;
        const int total = subset.size();
        for (int m = 0; m < total; ++m) {
            MessPunkt &point = subset[m];
            // Points already in parameter mode 2 keep their uv and, because they are skipped
            // before the append below, are also dropped from the subset.
            if (point.paramMode == 2)
                continue;
            int found = 0, index = 0;
            const MessPunkt *sample = grid.findNearest(point.Point, found, index);
            point.uv = sample->uv;
            ++hits;
            // When no sample lies in the point's cell, found is zero and the uv taken from sample
            // is overwritten by the one from the scan over all samples.
            if (found) {
                kept.append(subset.indices.items[m]);
            } else {
                const double q[3] = {point.Point.data[0], point.Point.data[1], point.Point.data[2]};
                point.uv = samples.items[nearestSample(xyz, count, q)].uv;
            }
        }
        // hits counts every point examined, found or not, so it falls short of total only by the
        // skipped mode-2 points.
        std::cout << "hits=" << hits << " out of " << total << std::endl;
        subset = kept;
    }
    delete[] xyz;
}

Vector NurbsSurf::nearestKnotGridParameter(const Vector &point) {
    Vector result(2);
    double best = 1e10;
    // Every pair of knot values from index p to n+1 in each direction is tried, repeated knots
    // included, and the first pair at the smallest unsquared distance wins.
    for (int i = vKnots->p; i <= vKnots->n + 1; ++i) {
        const double v = vKnots->value(i);
        for (int j = uKnots->p; j <= uKnots->n + 1; ++j) {
            const double u = uKnots->value(j);
            const Vector S = evalPoint(u, v);
            double d2 = 0.0;
            for (int c = 0; c < 3; ++c)
                d2 += (S.data[c] - point.data[c]) * (S.data[c] - point.data[c]);
            const double d = std::sqrt(d2);
            if (d < best) {
                best = d;
                result.data[0] = u;
                result.data[1] = v;
            }
        }
    }
    return result;
}

void clampStartParameters(CParametricGeometry *surface, Vector &uv) {
    const std::streamsize precision = std::cout.precision(20);
    struct Side {
        int component;
        double limit;
        bool lower;
        const char *text;
    };
    const Side sides[4] = {{0, surface->startU(), true, "Warning: u (start) corrected by"},
                           {0, surface->endU(), false, "Warning: u (end) corrected by"},
                           {1, surface->startV(), true, "Warning: v (start) corrected by"},
                           {1, surface->endV(), false, "Warning: v (end) corrected by"}};
    for (const Side &side : sides) {
        double &x = uv.data[side.component];
        // A lower side is crossed when the value lies below it, an upper side when it lies above.
        // With startU 0, u = -0.3 prints a correction of 0.3 and becomes 0, while u = -1e-9
        // becomes 0 silently.
        const bool outside = side.lower ? side.limit > x : x > side.limit;
        if (!outside)
            continue;
        if (std::fabs(x - side.limit) > 1e-8)
            std::cout << side.text << (side.lower ? side.limit - x : x - side.limit) << std::endl;
        x = side.limit;
    }
    std::cout.precision(precision);
}
