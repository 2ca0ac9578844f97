#pragma once
// The planar convex hull of a set of points by a Graham scan around the lowest
// point: the point record CHullPoint and the members of CConvexHull2D that
// create, collect, order and release these records.

#include "containers/array.h"
#include "containers/int_vector.h"
#include "containers/vector.h"

// One point of the hull computation, with its offset from the reference point.
class CHullPoint {
public:
    double angle;    // atan2(offset[1], offset[0]), in (-pi, pi]
    double radius2;  // squared length of offset (0 when the sum is not positive)
    Vector point;    // the point (components 0 and 1 are used)
    Vector offset;   // point - reference

    // Two empty Vectors; angle and radius2 are not set.
    CHullPoint() {}
    // The point, its offset from the reference and computePolar.
    CHullPoint(const Vector &p, const Vector &reference);

    // radius2 and angle from the offset.
    void computePolar();
};

class CConvexHull2D;

// Indices into the hull's points, with the hull they index.
struct CHullIndexList {
    int *items;
    int count;
    int capacity;
    CConvexHull2D *owner;
};

class CConvexHull2D {
public:
    CHullPoint *points;  // owned array, in the order added
    int count;
    int capacity;
    CHullIndexList hull;  // the hull vertices in scan order
    CIntVector order;     // the point indices in angular order
    Vector reference;     // the lowest point (ties: the largest first coordinate)

    // No points, an empty hull and an empty order.
    CConvexHull2D();
    // As above with `order` sized to n zeros, ready for n input points.
    explicit CConvexHull2D(int n);
    // The hull of the first two components of n points: reference point, one CHullPoint
    // per point (in list order), angular order and scan.
    CConvexHull2D(const Vector *pointList, int n);
    // The same over the points of the array, in array order.
    explicit CConvexHull2D(const CVectorArray &points);
    ~CConvexHull2D();

    CConvexHull2D(const CConvexHull2D &) = delete;
    CConvexHull2D &operator=(const CConvexHull2D &) = delete;

    // Appends a copy of q (q may be an element of the array); grows a full array
    // to (max(capacity, 1) 3 + 1) / 2.  Returns the new element's index.
    int addPoint(const CHullPoint &q);
    // order[i] = i for every point (the order is grown when it is too short).
    void initOrder();
    // Releases the buffer of the hull index list.
    void freeHullIndices();
    // Destroys every point and releases the array.
    void freePoints();
    // The point of hull vertex m, reached through the index list's hull; no bounds check.
    CHullPoint *pointAt(int m) const { return &hull.owner->points[hull.items[m]]; }

    // Hull scan and containment (numerics/convex_hull_scan.cpp).
    // reference = the lowest of the n points (ties: the largest first coordinate),
    // searched from (-1e10, 1e10).
    void findAnchor(const Vector *pointList, int n);
    // Quicksort of order[lo..hi] by (angle, radius2) of the points they index.
    void sortPoints(int lo, int hi);
    // Fills `hull` counter-clockwise from the point of largest angle through the
    // reference point; with fewer than 4 points: every point, in input order.
    void computeHull();
    // 1 when q.point lies inside the hull or on its boundary, -1 otherwise.
    int contains(const CHullPoint &q) const;
    // Twice the signed area of (p, q, r) over their points; positive when r lies
    // to the left of the line from p to q.
    static double orientation(const CHullPoint &p, const CHullPoint &q, const CHullPoint &r);
    // The same over the offsets of points a, b and c, greater than 1e-8.
    bool isLeftTurn(int a, int b, int c) const;
};
