/*
 * Chains curves head to tail by matching their end points within a tolerance. nearestFreeCurveEnd
 * scans the still unused candidates for the end nearest the chain's current free end.
 * followCurveChain grows one chain from curve 0, and orderCurveLoops runs a second, backward pass
 * from curve 0 when the forward pass breaks, then puts that chain in front. The shortest-length
 * variants take the tolerance from control polygon lengths, and orderCurveLoopsScaled then
 * reverses the curves that run backwards.
 */
#include "nurbs/curve_loops.h"

#include "containers/vector.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/control_polygon_lengths.h"

namespace {

double pointDistance(const Vector &a, const Vector &b) { return norm(vectorDifference(a, b)); }

// The end of a curve where a chain leaves it (orientation +1: its end point) or enters it.
Vector chainEnd(CParametricGeometry *curve, int orientation)
{
    // Any orientation other than 1, including -1, answers the start point, so chainEnd(curve,
    // -orientation) gives the end where the chain enters the curve.
    return orientation == 1 ? curve->endPoint() : curve->startPoint();
}

}  // namespace

Vector &curveStartPoint(Vector &result, CParametricGeometry *curve)
{
    result = curve->startPoint();
    return result;
}

Vector &curveEndPoint(Vector &result, CParametricGeometry *curve)
{
    result = curve->endPoint();
    return result;
}

Vector &curveMidPoint(Vector &result, CParametricGeometry *curve)
{
    // Only the middle of the u domain is used; v is held at 0.
    result = curve->pointAt((curve->startU() + curve->endU()) / 2.0, 0.0);
    return result;
}

int nearestFreeCurveEnd(const Vector &point, const ZQ::Array<int> &candidates,
                        ZQ::Array<CParametricGeometry *> &curves, double tolerance, int &direction)
{
    double best = 1e10;
    int result = -1;
    direction = 1;
    for (int k = 0; k < candidates.count; ++k) {
        const int c = candidates.items[k];
        CParametricGeometry *curve = curves.items[c];
        double d = pointDistance(point, curve->startPoint());
        if (d < tolerance && d < best) {
            result = c;
            best = d;
            direction = 1;
        }
        // The end point is tested after the start point with a strict comparison. Example with
        // tolerance 0.05: start at 0.02 and end at 0.01 gives direction -1, so the chain enters
        // this curve at its end and runs it backwards.
        d = pointDistance(point, curve->endPoint());
        if (d < tolerance && d < best) {
            result = c;
            best = d;
            direction = -1;
        }
    }
    // The answer is the curve's index in curves, taken from the candidate list, not its position
    // in that list.
    return result;
}

int followCurveChain(ZQ::Array<CParametricGeometry *> &curves, ZQ::Array<CParametricGeometry *> &ordered,
                     ZQ::Array<int> &orientation, double tolerance, int startOrientation, ZQ::Array<int> *indices)
{
    const int n = curves.count;
    if (n == 0)
        return -1;
    ordered.count = 0;
    orientation.count = 0;
    ordered.append(curves.items[0]);
    orientation.append(startOrientation);
    if (indices)
        indices->append(0);

    // Curve 0 is the seed, so only indices 1 to n-1 compete. Each step uses up one candidate, so
    // the loop runs at most n-1 steps.
    ZQ::Array<int> candidates;
    for (int i = 1; i < n; ++i)
        candidates.append(i);
    int flag = 0;
    for (int i = 1; i < n && flag == 0; ++i) {
        const int last = ordered.count - 1;
        // The free end of the last curve: its end point when it is run forwards, its start point
        // when it is run backwards.
        const Vector end = chainEnd(ordered.items[last], orientation.items[last]);
        int direction = 1;
        const int found = nearestFreeCurveEnd(end, candidates, curves, tolerance, direction);
        if (found < 0) {
            flag = -1;
            break;
        }
        candidates.remove(found);
        if (indices)
            indices->append(found);
        ordered.append(curves.items[found]);
        orientation.append(direction);
    }

    // A closed chain is a success, even with curves left over.
    const int last = ordered.count - 1;
    // Negating the first curve's orientation gives its entry end. A first curve with +1 offers its
    // start point.
    const Vector freeStart = chainEnd(ordered.items[0], -orientation.items[0]);
    const Vector freeEnd = chainEnd(ordered.items[last], orientation.items[last]);
    if (pointDistance(freeStart, freeEnd) < tolerance)
        flag = 0;
    return flag;
}

int orderCurveLoops(ZQ::Array<CParametricGeometry *> &curves, ZQ::Array<CParametricGeometry *> &ordered,
                    ZQ::Array<int> &orientation, double tolerance, ZQ::Array<int> *indices)
{
    // A successful forward pass is kept as it is, indices included.
    if (followCurveChain(curves, ordered, orientation, tolerance, 1, indices) == 0)
        return 0;

    ZQ::Array<CParametricGeometry *> backOrdered;
    ZQ::Array<int> backOrientation, backIndices;
    // Starting curve 0 with -1 makes its start point the free end, so this pass grows the chain
    // the other way. The function answers this pass's flag.
    const int result = followCurveChain(curves, backOrdered, backOrientation, tolerance, -1, &backIndices);
    // A backward chain holding only curve 0 has nothing to put in front.
    if (backOrdered.count > 1) {
        // The backward chain, turned round and without the first curve, goes in front.
        ZQ::Array<CParametricGeometry *> joined;
        ZQ::Array<int> joinedOrientation, joinedIndices;
        // The chain is walked from its tail and k = 0 is skipped, because curve 0 already leads
        // the forward chain. Orientations are negated because the curves are now run the other
        // way. Example: backward [0(-1), 3(+1), 5(-1)] becomes 5(+1), 3(-1), then the forward
        // chain.
        for (int k = backOrdered.count - 1; k >= 1; --k) {
            joined.append(backOrdered.items[k]);
            joinedOrientation.append(-backOrientation.items[k]);
            joinedIndices.append(backIndices.items[k]);
        }
        for (int k = 0; k < ordered.count; ++k) {
            joined.append(ordered.items[k]);
            joinedOrientation.append(orientation.items[k]);
            if (indices)
                joinedIndices.append(indices->items[k]);
        }
        ordered = joined;
        orientation = joinedOrientation;
        if (indices)
            *indices = joinedIndices;
    }
    return result;
}

int orderCurveLoopsByShortest(ZQ::Array<CParametricGeometry *> &curves, ZQ::Array<CParametricGeometry *> &ordered,
                              ZQ::Array<int> &orientation, double factor)
{
    if (curves.count == 0)
        return -1;
    for (int i = 0; i < curves.count; ++i) {
        // Every entry is checked before anything is measured or written.
        if (!dynamic_cast<NurbsSurf *>(curves.items[i]))
            return -1;
    }
    Vector lengths;
    controlPolygonLengths(curves, lengths);
    double shortest = lengths[0];
    for (int i = 1; i < lengths.n; ++i) {
        if (lengths[i] < shortest)
            shortest = lengths[i];
    }
    // Example: a shortest length of 2.0 with factor 100 gives a tolerance of 0.02.
    return orderCurveLoops(curves, ordered, orientation, shortest / factor, nullptr);
}

bool orderCurveLoopsScaled(ZQ::Array<CParametricGeometry *> &curves, ZQ::Array<CParametricGeometry *> &ordered,
                           double factor)
{
    if (curves.count == 0)
        return false;
    ordered.count = 0;
    ZQ::Array<int> orientation;
    if (orderCurveLoopsByShortest(curves, ordered, orientation, factor) != 0)
        return false;
    for (int i = 0; i < ordered.count; ++i) {
        // reverse works in place on the caller's curves, so the input list sees the reversed
        // curves too.
        if (orientation.items[i] != 1)
            static_cast<NurbsSurf *>(ordered.items[i])->reverse(0);
    }
    return true;
}
