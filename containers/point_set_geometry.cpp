/*
 * Computes centroids, bounding boxes and polygon lengths of point sets; each public function hands
 * a shared template a lambda that returns the i-th position, so subsets, point arrays and Vector
 * arrays run one loop.
 */
#include "containers/point_set_geometry.h"

#include <algorithm>

namespace {

// Mean of count positions reached through point(i), three components.
template <class PointAt>
Vector centroid(int count, PointAt point) {
    Vector centre(3);
    for (int i = 0; i < count; ++i) {
        const Vector &p = point(i);
        // Shorter positions add only the components they have; longer ones are cut at three.
        const int k = p.n < 3 ? p.n : 3;
        for (int c = 0; c < k; ++c)
            centre[c] += p[c];
    }
    // An empty set skips the division and returns the three-component sum as it started.
    if (count > 0)
        for (int c = 0; c < 3; ++c)
            centre[c] /= count;
    return centre;
}

}  // namespace

Vector centroidOfPoints(const CMessPunktSubset &points) {
    return centroid(points.size(), [&](int i) -> const Vector & { return points[i].Point; });
}

Vector centroidOfVectors(const ZQ::Array<Vector> &vectors) {
    return centroid(vectors.size(), [&](int i) -> const Vector & { return vectors[i]; });
}

namespace {

// Box of count positions reached through point(i).
template <class PointAt>
Vector *boundingBox(int count, PointAt point) {
    // The caller frees this array with delete[].
    Vector *box = new Vector[2];
    if (count <= 0) {
        box[0] = Vector(3);
        box[1] = Vector(3);
        return box;
    }
    // Both corners start at the first position, so a single point gives a box of zero size.
    box[0] = point(0);
    box[1] = point(0);
    for (int i = 1; i < count; ++i) {
        const Vector &p = point(i);
        // Only the first three coordinates are compared, so every position needs at least three.
        for (int k = 0; k < 3; ++k) {
            if (p[k] < box[0][k])
                box[0][k] = p[k];
            if (p[k] > box[1][k])
                box[1][k] = p[k];
        }
    }
    return box;
}

}  // namespace

Vector *subsetBoundingBox(const CMessPunktSubset &points) {
    return boundingBox(points.size(), [&](int i) -> const Vector & { return points[i].Point; });
}

Vector *pointArrayBoundingBox(const CMessPunktArray &points) {
    return boundingBox(points.count, [&](int i) -> const Vector & { return points.items[i].Point; });
}

double polygonLengthOfPoints(const CMessPunktArray &points, bool closed) {
    double length = 0.0;
    for (int i = 1; i < points.count; ++i)
        length += norm(vectorDifference(points.items[i].Point, points.items[i - 1].Point));
    // The closing leg needs two points; a unit square's four corners give 3 open and 4 closed.
    if (closed && points.count > 1)
        length += norm(vectorDifference(points.items[0].Point, points.items[points.count - 1].Point));
    return length;
}
