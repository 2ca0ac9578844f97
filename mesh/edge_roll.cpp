/*
 * Orders data points by rolling a disc from point to point. A voxel grid over the whole point
 * array supplies the cell size h and the neighbour queries, and the step length is derived from h.
 * The start point, start direction and disc axis are chosen first. After that, CTraceFrame carries
 * the disc, and CTraceSteps records the result and picks each next point. After every move the
 * neighbourhood is queried again and the axis is updated for the current mode. Each neighbour
 * subset is owned here and deleted when it is replaced; the grid is deleted at the end.
 */
#include "mesh/edge_roll.h"

#include <cmath>
#include <iostream>

#include "numerics/numeric_helpers.h"
#include "containers/point_set_geometry.h"
#include "mesh/trace_cell_size.h"
#include "mesh/trace_frame.h"
#include "containers/voxel_grid.h"
#include "numerics/plane_fit.h"

namespace {

// The disc axis of boundary mode at a point: its own normal when it has one, else the normal of
// the plane through its neighbours; with followPrincipal turned across the neighbours' principal
// direction g.
void localBoundaryAxis(const MessPunkt &p, const CMessPunktSubset &neighbours, int followPrincipal, Vector &l, Vector &g)
{
    // centre only receives the plane fit's point and is not used afterwards.
    Vector centre(3);
    if (p.Normal.n == 3)
        l = p.Normal;
    else
        fitPlaneToSubset(neighbours, centre, l);
    // l × g is perpendicular to both the first axis and the principal direction.
    if (followPrincipal) {
        fitPlaneToSubset2(neighbours, centre, g);
        l = normalizedVector(crossProduct(l, g));
    }
}

}  // namespace

int edgeroll(CMessPunktSubset *points, CMessPunktSubset *result, int boundaryMode, int densityDivisor, int reverse,
             int startIndex, double stepLength, double stepFactor, Vector direction, int followPrincipal,
             ZQ::Array<Vector> *centres, Vector *normal)
{
    // Sets too short to trace are copied as they are and answer 0.
    if (copiesShortSet(*points, *result))
        return 0;
    const int n = points->size();
    // Only the upper bound is checked here; a negative index selects the farthest point below.
    if (startIndex >= n) {
        std::cout << "edgeroll: start index " << startIndex << " out of range." << std::endl;
        return 0;
    }
    CMessPunktArray &array = *points->base;
    const Vector centroid = centroidOfPoints(*points);

    double h = 0.0;
    CVoxelGrid *grid = buildTraceVoxelGrid(array, densityDivisor, h);
    double step;
    // Example with h = 2: stepLength 3 gives 1.8 and stepLength 1 gives 1. With stepLength 0 and
    // stepFactor 0, the factor is clamped and the step is 0.02.
    if (stepLength >= 1e-16) {
        step = stepLength > h ? 0.9 * h : stepLength;
    } else {
        const double f = stepFactor < 0.01 ? 0.01 : (stepFactor > 0.95 ? 0.95 : stepFactor);
        step = h * f;
    }

    // The start: the point farthest from the centroid unless one is given.
    if (startIndex < 0) {
        startIndex = 0;
        double farthest = -1.0;
        // Squared distances are enough for the comparison; on a tie the first point wins.
        for (int i = 0; i < n; ++i) {
            const double d = squaredNorm(vectorDifference((*points)[i].Point, centroid));
            if (d > farthest) {
                farthest = d;
                startIndex = i;
            }
        }
        // The given direction is discarded so that the start moves away from the centroid.
        direction = Vector();
    }
    // startIndex is a position in the subset, while the grid and the array work with array
    // indices.
    int current = points->indices.items[startIndex];  // array index of the current point
    CMessPunktSubset *neighbours = grid->neighboursInRadius(current, 2.0 * step);

    const Vector &start = array.items[current].Point;
    Vector u = direction.n == 3 ? normalizedVector(direction) : normalizedVector(vectorDifference(start, centroid));
    Vector l(3), g(3), planePoint(3);
    if (normal) {
        l = normalizedVector(*normal);
        // u is projected into the plane perpendicular to the given normal.
        u = vectorDifference(u, scaledVector(dotProduct(u, l), l));
    } else if (boundaryMode) {
        // With fewer than three neighbours no plane can be fitted, so the axis is taken
        // perpendicular to the start's offset from the centroid.
        if (neighbours->size() < 3)
            l = normalizedVector(perpendicularTo(vectorDifference(start, centroid), 0.0));
        else
            localBoundaryAxis(array.items[current], *neighbours, followPrincipal, l, g);
    } else {
        fitPlaneToSubset2(*neighbours, planePoint, g);
        // When u lies within about 26 degrees of g, u × g would be short, so any perpendicular of
        // g is used instead.
        if (std::fabs(dotProduct(u, g)) >= 0.9)
            l = perpendicularTo(g, 0.0);
        else
            l = normalizedVector(crossProduct(u, g));
    }
    if (reverse)
        l.scaleBy(-1.0);
    // The disc centre starts one step ahead of the start point along u.
    CTraceFrame frame(step, l, vectorSum(start, scaledVector(step, u)));

    CTraceSteps steps(*points, *result);
    Vector m(3), previousPrincipal(3);
    while (result->size() < n) {
        // m and previousPrincipal keep the last axis and principal direction for the sign and turn
        // checks after the move.
        m = l;
        previousPrincipal = g;
        MessPunkt &here = array.items[current];
        if (steps.enter(current)) {
            if (centres)
                centres->append(frame.centre);
            if (boundaryMode && here.Normal.n != 3)
                here.Normal = l;
        }

        double angle = 0.0;
        int next = -1;
        const CTraceSteps::Outcome outcome = steps.choose(frame, here.Point, *neighbours, angle, next);
        if (outcome == CTraceSteps::Stop)
            break;
        // Retry widens the neighbourhood to twice the radius and chooses again from the same
        // point.
        if (outcome == CTraceSteps::Retry) {
            delete neighbours;
            neighbours = grid->neighboursInRadius(current, 4.0 * step);
            continue;
        }
        // For example, n = 400 stops the trace once 20 points are traced.
        if (followPrincipal && result->size() >= n / 20) {
            std::cout << "terminating edgeroll:: 5 Percent has been traced." << std::endl;
            break;
        }
        if (!steps.admits(next))
            break;
        // The frame turns about the current point before the index moves on.
        frame.rotate(angle, here.Point);
        current = next;
        delete neighbours;
        neighbours = grid->neighboursInRadius(current, 2.0 * step);

        const MessPunkt &reached = array.items[current];
        if (normal) {
            l = normalizedVector(*normal);
        } else if (boundaryMode) {
            if (neighbours->size() > 2)
                localBoundaryAxis(reached, *neighbours, followPrincipal, l, g);
            // l is first flipped to the side of the previous axis, so the 0.7 cosine test below
            // measures only the size of the turn.
            if (dotProduct(m, l) < 0.0)
                l.scaleBy(-1.0);
            if (dotProduct(m, l) < 0.7)
                l = m;  // refuse a turn of more than about 45 degrees
            frame.setAxis(l);
        } else {
            if (neighbours->size() > 2)
                fitPlaneToSubset2(*neighbours, planePoint, g);
            // Keeps the principal direction's sign consistent from step to step; the axis then
            // loses its component along g.
            if (dotProduct(g, previousPrincipal) < 0.0)
                g.scaleBy(-1.0);
            frame.setAxis(vectorDifference(frame.axis, scaledVector(dotProduct(frame.axis, g), g)));
        }
        frame.advance(reached.Point);
    }
    // Every break leads here, so the last subset and the grid are freed on all exits after the
    // grid was built.
    delete neighbours;
    delete grid;
    return steps.value();
}
