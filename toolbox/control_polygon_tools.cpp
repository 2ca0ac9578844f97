/*
 * Works on a control polygon as a polyline. reduceToCornerPolygon links the points into a ring of
 * CVInfo nodes, each caching the points that would replace it if an edge beside it were dropped.
 * It repeatedly merges the cheapest edge, refreshes the affected nodes and writes the survivors
 * into a closed degree-1 curve. offsetControlPolygon shifts points along the bisectors of their
 * corners. simplifyControlPolygon hands row 0's polygon to snapToReducedPolyline, which facets it,
 * builds a coarser polyline with polylineThroughParameters and projects the original points onto
 * it.
 */
#include "toolbox/control_polygon_tools.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <iostream>

#include "numerics/geometry_solvers.h"
#include "numerics/interval.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_edit.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/projection_problems.h"

namespace {

// The meeting point of the line through a along da and the line through b along db.
Vector meetingPoint(const Vector &a, const Vector &da, const Vector &b, const Vector &db)
{
    double s = 0.0, t = 0.0, gap = 0.0;
    Vector point(3);
    // The lines go in as point and direction; point receives the meeting point, and s, t and gap
    // are not used further.
    closestPointsOfLines(CLine(a, da), CLine(b, db), &s, &t, point, &gap);
    return point;
}

}  // namespace

CVInfo::CVInfo(const Vector &point)
    : Vector(point), next(nullptr), prev(nullptr), shiftWithPrev(0.0), shiftWithNext(0.0)
{
}

CVInfo::~CVInfo() {}

void CVInfo::updateCorners()
{
    // Two neighbours are needed on each side. For a ring of three nodes PP is S and SS is P.
    const Vector &N = *this, &P = *prev, &PP = *prev->prev, &S = *next, &SS = *next->next;
    // Extends edge PP-P forward and edge N-S backward; moving N to their meeting point and
    // dropping P keeps both outer edge directions.
    cornerWithPrev = meetingPoint(P, vectorDifference(P, PP), N, vectorDifference(S, N));
    shiftWithPrev = norm(vectorDifference(cornerWithPrev, N));
    cornerWithNext = meetingPoint(N, vectorDifference(N, P), S, vectorDifference(SS, S));
    shiftWithNext = norm(vectorDifference(cornerWithNext, N));
}

NurbsSurf *reduceToCornerPolygon(NurbsSurf *curve, int target)
{
    // count is tracked by hand as the ring shrinks and is later used to walk and free it.
    int count = curve->nuCtrlPts();
    if (count < 3)
        return nullptr;
    if (target < 3)
        target = 3;
    CVInfo *head = nullptr, *tail = nullptr;
    for (int i = 0; i < count; ++i) {
        CVInfo *node = new CVInfo(curve->cartesianControlPointValue(i, 0));
        if (!head) {
            head = node;
        } else {
            tail->next = node;
            node->prev = tail;
        }
        tail = node;
    }
    // Closing the ring treats the polygon as closed, so the last and first control points form an
    // edge too.
    tail->next = head;
    head->prev = tail;
    CVInfo *node = head;
    do {
        node->updateCorners();
        node = node->next;
    } while (node != head);

    while (count > target) {
        CVInfo *candidate = nullptr;
        double best = DBL_MAX;
        node = head;
        do {
            // A node's cost is the smaller of its two shifts; the strict < keeps the first node
            // from head on ties.
            const double key = std::min(node->shiftWithPrev, node->shiftWithNext);
            if (key < best) {
                best = key;
                candidate = node;
            }
            node = node->next;
        } while (node != head);
        // The candidate stays null only when no key is below DBL_MAX, for example when every shift
        // is infinite or NaN.
        if (!candidate)
            break;
        CVInfo *removed = nullptr;
        // The node moves to the corner on its cheaper side and the neighbour on that side is
        // unlinked; ties take the next side.
        if (candidate->shiftWithPrev < candidate->shiftWithNext) {
            candidate->Vector::operator=(candidate->cornerWithPrev);
            removed = candidate->prev;
        } else {
            candidate->Vector::operator=(candidate->cornerWithNext);
            removed = candidate->next;
        }
        removed->prev->next = removed->next;
        removed->next->prev = removed->prev;
        delete removed;
        // The candidate and its two new neighbours now have changed neighbourhoods, so their
        // corners are recomputed.
        candidate->updateCorners();
        candidate->prev->updateCorners();
        candidate->next->updateCorners();
        --count;
        // Moving head to the candidate keeps head valid, since the removed node may have been the
        // old head.
        head = candidate;
    }

    const knots ring(count - 1, 1, 0.0, 1.0, knots::CyclicEnd, knots::Uniform);
    NurbsSurf *polygon = new NurbsSurf(&ring, nullptr);
    node = head;
    for (int i = 0; i < count; ++i) {
        polygon->setControlPointWeighted(i, 0, *node, 1.0);
        node = node->next;
    }
    // After count steps the previous loop left node back at head, so this loop frees every ring
    // node exactly once.
    for (int i = 0; i < count; ++i) {
        CVInfo *following = node->next;
        delete node;
        node = following;
    }
    return polygon;
}

bool offsetControlPolygon(NurbsSurf *curve, double d, const Vector &)
{
    const int n = curve->nuCtrlPts();
    ZQ::List<Vector> offsets;
    // h is the unit incoming edge direction, starting with edge 0-1; each step pairs it with g,
    // the outgoing edge at point i.
    Vector h = normalizedVector(vectorDifference(curve->cartesianControlPointValue(1, 0),
                                                 curve->cartesianControlPointValue(0, 0)));
    for (int i = 1; i <= n; ++i) {
        const Vector P = curve->cartesianControlPointValue(i, 0);
        const Vector g = normalizedVector(vectorDifference(curve->cartesianControlPointValue(i + 1, 0), P));
        // The bisector, to the outside of the turn, and the sine of half the interior angle.
        const Vector a = normalizedVector(vectorDifference(h, g));
        // Example for a right-angle turn, h = (1,0) and g = (0,1): a = (1,-1)/sqrt2, c = s =
        // 1/sqrt2, so the point moves d*sqrt2, the mitre length.
        const double c = dotProduct(h, a);
        double s = std::sqrt(std::max(1.0 - c * c, 0.0));
        // The floor of 0.1 caps the move at 10 d for sharp turns.
        if (s <= 0.1)
            s = 0.1;
        Vector moved(P);
        for (int k = 0; k < 3; ++k)
            moved[k] += d / s * a[k];
        offsets.append(moved);
        h = g;
    }
    // Points are written only after every offset is computed, so each bisector uses the original
    // neighbours.
    for (int k = 0; k < n; ++k)
        curve->setCartesianControlPointAt(k, 0, offsets[k]);
    return true;
}

bool simplifyControlPolygon(NurbsSurf *surface, double dTol)
{
    NurbsSurf *polygon = controlPolygonCurve(surface, 0, 3, -1, -1);
    // Without a polygon the surface is left untouched and true is still returned.
    if (!polygon)
        return true;
    snapToReducedPolyline(polygon, dTol);
    for (int i = 0; i < polygon->nuCtrlPts(); ++i)
        surface->setCartesianControlPointAt(i, 0, polygon->cartesianControlPointValue(i, 0));
    delete polygon;
    return true;
}

bool snapToReducedPolyline(NurbsSurf *polyline, double dTol)
{
    const int m = polyline->nuCtrlPts();
    ZQ::List<double> parameters;
    polyline->facetCurve(parameters, dTol, false, m, true, true, -1.0);
    NurbsSurf *reduced = polylineThroughParameters(polyline, parameters);
    if (!reduced)
        return true;
    // For example, 4 points kept out of 10 prints perc=40.
    std::cout << "reduction at dTol=" << dTol << " perc=" << 100.0 * reduced->nuCtrlPts() / m << std::endl;
    // t carries over between projections, so each projection starts from the previous point's
    // parameter.
    double t = reduced->startU();
    for (int i = 0; i < m; ++i) {
        const Vector P = polyline->cartesianControlPointValue(i, 0);
        const float d = projectPointOnCurve(reduced, P, t);
        std::cout << "distance=" << d << " param=" << t << std::endl;
        // Every control point moves onto the reduced polyline; the number of control points stays
        // m.
        polyline->setCartesianControlPointAt(i, 0, reduced->pointAt(t, 0.0));
    }
    delete reduced;
    return true;
}

NurbsSurf *polylineThroughParameters(NurbsSurf *curve, const ZQ::List<double> &parameters)
{
    const int k = parameters.size();
    if (k < 2)
        return nullptr;
    // Two parameters make one span: on [0, 1], as [0, k - 2] would be empty.
    const knots line(k - 1, 1, 0.0, double(std::max(k - 2, 1)), curve->isClosed() ? knots::CyclicEnd : knots::ClampedEnd,
                     knots::Uniform);
    NurbsSurf *polyline = new NurbsSurf(&line, nullptr);
    for (int i = 0; i < k; ++i)
        polyline->setControlPointWeighted(i, 0, curve->pointAt(parameters[i], 0.0), 1.0);
    return polyline;
}
