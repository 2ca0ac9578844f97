/*
 * Derives frames and ranges from point subsets: the parameter range of points inside a band, an
 * in-plane frame with the points' extent along its axes, a local normal from a hash-grid
 * neighbourhood, the linear part of a transform applied to points and normals, and the convex hull
 * of the parameters. The frame and local normal use the eigenvector fits of plane_fit.
 */
#include "numerics/point_set_frames.h"

#include <cfloat>
#include <vector>

#include "numerics/plane_fit.h"

// lo and hi stay at DBL_MAX and -DBL_MAX for any other direction or when no point lies in the
// band. Direction 2 bands on u and reports the v range. Example: a = 0, b = 1, uv (0.5, 3) and (2,
// 7) give lo = hi = 3.
void parameterRangeInBand(const CMessPunktSubset &points, int direction, double &lo, double &hi, double a, double b) {
    lo = DBL_MAX;
    hi = -DBL_MAX;
    if (direction != 2 && direction != 3)
        return;
    const int inBand = direction == 2 ? 0 : 1;
    const int other = 1 - inBand;
    for (int i = 0; i < points.size(); ++i) {
        const double *uv = points[i].uv.data;
        if (uv[inBand] < a || uv[inBand] > b)
            continue;
        if (uv[other] < lo)
            lo = uv[other];
        if (uv[other] > hi)
            hi = uv[other];
    }
}

void planeFrameOfPoints(const CMessPunktSubset &points, Vector &normal, Vector &axis1, Vector &axis2, Vector &centre,
                        double &min1, double &max1, double &min2, double &max2) {
    // centre is written only by this fit, so a caller that passes a normal passes the centre too.
    if (normal.n != 3)
        fitPlaneToSubset(points, centre, normal);
    if (axis1.n != 3) {
        Vector unusedCentre;
        fitPlaneToSubset2(points, unusedCentre, axis1);
    }
    // axis1 itself is not normalised; unit1 is its unit copy.
    axis2 = crossProduct(normal, axis1);
    axis2.normalize();
    Vector unit1(axis1);
    unit1.normalize();

    // The sentinels remain for an empty subset.
    min1 = min2 = 1e10;
    max1 = max2 = -1e10;
    for (int i = 0; i < points.size(); ++i) {
        const Vector d = vectorDifference(points[i].Point, centre);
        const double s1 = dotProduct(unit1, d);
        const double s2 = dotProduct(axis2, d);
        if (s1 < min1)
            min1 = s1;
        if (s1 > max1)
            max1 = s1;
        if (s2 < min2)
            min2 = s2;
        if (s2 > max2)
            max2 = s2;
    }
}

Vector localPlaneNormal(const Vector &point, const CPointHashGrid &grid) {
    MessPunkt probe(point, Vector(0.0, 0.0));
    // The caller owns each returned subset; the wider radius is tried when fewer than three points
    // are near.
    CMessPunktSubset *near = grid.findNear(probe, nullptr, 0.49, nullptr);
    if (near->size() < 3) {
        delete near;
        near = grid.findNear(probe, nullptr, 1.5, nullptr);
    }
    // With fewer than three near points this Vector is returned unfitted.
    Vector normal(3);
    if (near->size() > 2) {
        Vector centre;
        fitPlaneToSubset(*near, centre, normal);
    }
    delete near;
    return normal;
}

// Only the 3 x 3 part of M acts, with no translation; components of v beyond the third are
// ignored.
Vector applyLinearPart(const CTransform &M, const Vector &v) {
    Vector r(3);
    for (int k = 0; k < 3; ++k)
        for (int l = 0; l < 3 && l < v.n; ++l)
            r.data[k] += M.m[k][l] * v.data[l];
    return r;
}

int transformPointArray(CMessPunktArray &points, const CTransform &M) {
    for (int i = 0; i < points.count; ++i) {
        MessPunkt &p = points.items[i];
        Vector moved;
        M.transformPoint(moved, p.Point);
        p.Point = moved;
        // Normals get only the linear part and are not renormalised.
        if (p.Normal.n > 0)
            p.Normal = applyLinearPart(M, p.Normal);
    }
    return points.count;
}

// The caller owns the new hull; a uv shorter than two components is resized to two.
CConvexHull2D *convexHullOfParameters(const CMessPunktSubset &points) {
    const int n = points.size();
    std::vector<Vector> list(n > 0 ? n : 0);
    for (int i = 0; i < n; ++i) {
        list[i] = points[i].uv;
        if (list[i].n < 2)
            list[i].resize(2);
    }
    return new CConvexHull2D(list.data(), n);
}
