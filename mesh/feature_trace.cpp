/*
 * Traces a feature line across a point subset by rolling a disc from point to point. findFeature
 * builds a hash grid and fits a plane to the start's neighbours to set the disc axis. It then
 * moves the start to the deepest neighbour inside the first disc and loops: neighbours are
 * narrowed to a slab around the disc plane, CTraceSteps picks the next point and rotation angle,
 * the local plane is refitted to update the axis, and the frame advances. The neighbour subset and
 * the grid are heap objects owned here, deleted on each replacement and at the end.
 */
#include "mesh/feature_trace.h"

#include <cmath>
#include <iostream>

#include "containers/grid.h"
#include "numerics/numeric_helpers.h"
#include "containers/point_set_geometry.h"
#include "mesh/trace_cell_size.h"
#include "numerics/plane_fit.h"

void selectNearPlane(CMessPunktSubset &subset, const Vector &p, const Vector &normal, double tolerance)
{
    double length = norm(normal);
    // The negated test also catches NaN, so a zero or NaN normal is divided by 2.2e-16 rather than
    // by zero.
    if (!(length > 2.2e-16))
        length = 2.2e-16;
    const Vector n = scaledVector(1.0 / length, normal);
    int kept = 0;
    for (int i = 0; i < subset.size(); ++i) {
        const Vector &x = subset[i].Point;
        double d = 0.0;
        for (int k = 0; k < 3; ++k)
            d += (x.data[k] - p.data[k]) * n.data[k];
        // Compaction in place: kept never passes i, so each entry is read before it can be
        // overwritten; e.g. keeping positions 0 and 2 of four leaves count 2.
        if (std::fabs(d) < tolerance)
            subset.indices.items[kept++] = subset.indices.items[i];
    }
    subset.indices.count = kept;
}

bool deepestInside(const CMessPunktSubset &subset, const CTraceFrame &frame, double &depth, int &position)
{
    depth = 1e10;
    position = -1;
    for (int i = 0; i < subset.size(); ++i) {
        const double d = frame.signedDistance(subset[i].Point);
        // The -1e-6 margin means points on or just at the disc boundary are not counted as inside.
        if (d < -1e-6 && d < depth) {
            depth = d;
            position = i;
        }
    }
    return position >= 0;
}

int findFeature(CMessPunktSubset *points, CMessPunktSubset *result, int startIndex, Vector direction,
                Vector reference, double radius, int densityDivisor, ZQ::Array<Vector> *centres)
{
    if (copiesShortSet(*points, *result))
        return 0;
    const int n = points->size();
    if (startIndex < 0 || startIndex >= n) {
        std::cout << "findFeature: start index " << startIndex << " out of range." << std::endl;
        return 0;
    }
    CMessPunktArray &array = *points->base;
    const Vector centroid = centroidOfPoints(*points);

    double h = 0.0;
    CPointHashGrid *grid = buildTraceHashGrid(*points, densityDivisor, h);
    if (!grid) {
        std::cout << "findFeature: no memory for the point grid." << std::endl;
        return 0;
    }
    // Average points per used cell, with the divisor raised to 1 when no cell is used.
    std::cout << "findBoundary Hash: Average=" << double(array.count) / double(grid->usedCells > 1 ? grid->usedCells : 1)
              << std::endl;
    std::cout << " #mp=" << n << std::endl;
    // The search radius expressed in cell sizes; e.g. radius 3 and h 1.5 give q = 2.
    const double q = radius / h;

    int current = points->indices.items[startIndex];  // array index of the current point
    CMessPunktSubset *near = grid->findNear(array.items[current], nullptr, q, nullptr);
    direction = normalizedVector(direction);

    Vector axis(3), planePoint(3), planeNormal(3);
    const Vector &start = array.items[current].Point;
    // Fewer than three neighbours cannot fix a plane, so the axis becomes a perpendicular of the
    // start-to-centroid direction.
    if (near->size() < 3) {
        planeNormal = normalizedVector(perpendicularTo(vectorDifference(start, centroid), 0.0));
        axis = planeNormal;
    } else {
        fitPlaneToSubset(*near, planePoint, planeNormal);
        axis = normalizedVector(crossProduct(planeNormal, reference));
    }
    Vector chord = reference;
    CTraceFrame frame(radius, axis, vectorSum(start, scaledVector(radius, direction)));
    std::cout << "findfeature using a cylinder of radius " << radius << std::endl;

    // Start correction: a point of the first cylinder inside the disc becomes the start.
    selectNearPlane(*near, start, frame.axis, radius / 3.0);
    double depth = 0.0;
    int deepest = -1;
    if (deepestInside(*near, frame, depth, deepest)) {
        current = near->indices.items[deepest];
        frame.centre = vectorSum(array.items[current].Point, scaledVector(radius, direction));
        std::cout << "adjusting cyl for the first step. dmax=" << -depth << std::endl;
    }
    if (centres)
        centres->append(frame.centre);

    CTraceSteps steps(*points, *result);
    Vector previousAxis(3);
    // The loop ends at Stop, at one tenth of the points, or when the chosen point is not admitted;
    // the n bound also caps it.
    while (result->size() < n) {
        previousAxis = axis;
        const MessPunkt &here = array.items[current];
        steps.enter(current);
        selectNearPlane(*near, here.Point, frame.axis, radius / 3.0);

        double angle = 0.0;
        int next = -1;
        const CTraceSteps::Outcome outcome = steps.choose(frame, here.Point, *near, angle, next);
        if (outcome == CTraceSteps::Stop)
            break;
        if (outcome == CTraceSteps::Retry) {
            delete near;
            // Retry doubles the neighbourhood and repeats the step from the same point without
            // advancing, so enter is called for it again.
            near = grid->findNear(here, nullptr, 2.0 * q, nullptr);
            continue;
        }
        // Integer division: with n = 95 the trace stops once 9 points are in the result.
        if (result->size() >= n / 10)
            break;
        if (!steps.admits(next))
            break;
        frame.rotate(angle, here.Point);
        if (centres)
            centres->append(frame.centre);
        current = next;
        delete near;
        near = grid->findNear(array.items[current], nullptr, q, nullptr);

        if (near->size() > 2) {
            // The fitted plane normal is written into axis and then crossed with the chord to lie
            // across the travel direction.
            fitPlaneToSubset(*near, planePoint, axis);
            const int t = result->size();
            // The chord spans two steps (t - 3 to t - 1); until more than three points are traced,
            // the earlier chord, first the reference direction, is kept.
            if (t > 3)
                chord = vectorDifference(array.items[result->indices.items[t - 1]].Point,
                                         array.items[result->indices.items[t - 3]].Point);
            axis = normalizedVector(crossProduct(axis, chord));
        }
        // Fitted normals have no fixed sign, so the axis is flipped to agree with the previous one
        // before the turn limit is tested.
        if (dotProduct(previousAxis, axis) < 0.0)
            axis.scaleBy(-1.0);
        if (dotProduct(previousAxis, axis) < 0.9)
            axis = previousAxis;  // turn by at most about 25.8 degrees per step
        frame.setAxis(axis);
        frame.advance(array.items[current].Point);
    }
    delete near;
    delete grid;
    std::cout << "leaving findFeature with " << result->size() << " points found" << std::endl;
    return steps.value();
}
