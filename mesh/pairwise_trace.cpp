/*
 * Orders points by rolling a CTraceFrame disc. It fills a symmetric distance table and starts at
 * the point nearest the reference. It then steps repeatedly to the candidate in the distance
 * window whose roll angle is the smallest positive one. randomInRange scales a 15-bit draw onto an
 * integer range.
 */
#include "mesh/pairwise_trace.h"

#include <cmath>
#include <iostream>

#include "numerics/numeric_helpers.h"
#include "mesh/trace_frame.h"
#include "numerics/matrix.h"
#include "platform/random15.h"

void traceByPairwiseDistances(const CMessPunktSubset *points, ZQ::Array<int> *result, double radius,
                              const Vector *axis, const Vector *reference, ZQ::Array<Vector> *centres)
{
    const int n = points->size();
    if (n < 1)
        return;
    const double pi = 3.14159265358979323846;

    // The distance table and the centroid.
    CMatrix distance(n, Symmetric);
    Vector centroid(3);
    for (int i = 0; i < n; ++i) {
        const Vector &p = (*points)[i].Point;
        for (int k = 0; k < 3; ++k)
            centroid[k] += p[k];
        // Only j < i is written; the Symmetric table answers at(s, i) in either order.
        for (int j = 0; j < i; ++j)
            distance.at(i, j) = norm(vectorDifference(p, (*points)[j].Point));
    }
    centroid.divideBy(double(n));

    int s = 0;
    double nearest = squaredNorm(vectorDifference((*points)[0].Point, *reference));
    for (int i = 1; i < n; ++i) {
        const double d = squaredNorm(vectorDifference((*points)[i].Point, *reference));
        if (d < nearest) {
            nearest = d;
            s = i;
        }
    }

    const Vector &first = (*points)[s].Point;
    // The third argument lies one radius beyond the first point, on the line from the centroid
    // through it.
    CTraceFrame frame(radius, *axis,
                      vectorSum(first, scaledVector(radius, normalizedVector(vectorDifference(first, centroid)))));
    if (centres)
        centres->append(frame.centre);
    result->append(points->indices.items[s]);

    IntArray candidates;
    ZQ::Array<double> angles;
    while (result->count < n) {
        candidates.clear(false);
        angles.clear(false);
        const Vector &here = (*points)[s].Point;
        for (int i = 0; i < n; ++i) {
            if (i == s)
                continue;
            const double d = distance.at(s, i);
            // The lower bound skips coincident points. Two points more than 2 r apart cannot both
            // touch a disc of radius r.
            if (0.01 < d && d < 2.0 * radius) {
                candidates.append(i);
                angles.append(frame.rollAngle(here, (*points)[i].Point));
            }
        }
        if (candidates.count == 0) {
            std::cout << "couldn't find any point in beetween.,trying with 4*r"
                      << " used radius was: " << radius << std::endl;
            break;
        }
        // best starts at candidate 0 whatever its angle, and a later candidate replaces it only
        // with a positive, smaller angle. So a negative angle at candidate 0 always survives, and
        // the test below then ends the trace.
        int best = 0;
        for (int k = 1; k < candidates.count; ++k) {
            if (angles.items[k] > 0.0 && angles.items[k] < angles.items[best])
                best = k;
        }
        const double angle = angles.items[best];
        // The limit of pi applies only from the second traced point on.
        if (angle < 0.0 || (result->count >= 2 && angle > pi))
            break;
        const int next = candidates.items[best];
        const int index = points->indices.items[next];
        // The check is made on the array index, against everything already in result.
        if (result->contains(index))
            break;
        frame.rotate(angle, here);
        if (centres)
            centres->append(frame.centre);
        result->append(index);
        s = next;
    }
}

int randomInRange(int a, int b)
{
    // Example: a = 1, b = 6, r = 16384 gives a draw of about 0.50002. Then 0.50002 * 6 + 1 is
    // about 4.0001, which rounds down to 4.
    const double draw = double(Platform::random15()) / double(Platform::random15Max);
    // Rounded down, so that a range below zero is as even as one above it.
    const int value = int(std::floor(draw * double(b - a + 1) + double(a)));
    return value > b ? b : value;
}
