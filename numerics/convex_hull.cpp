// Planar convex hull points: creation, collection, order and release.

#include "numerics/convex_hull.h"

#include <cmath>

// offset is built before computePolar reads it; reference must already be set, as findAnchor does
// in the list constructor.
CHullPoint::CHullPoint(const Vector &p, const Vector &reference) : point(p), offset(vectorDifference(p, reference)) {
    computePolar();
}

void CHullPoint::computePolar() {
    double s = 0.0;
    for (int i = 0; i < offset.n; ++i) s += offset.data[i] * offset.data[i];
    // A sum that is not positive, NaN included, is stored as 0.
    radius2 = s > 0.0 ? s : 0.0;
    // The angle reads components 0 and 1 of offset, so it needs at least two.
    angle = std::atan2(offset.data[1], offset.data[0]);
}

CConvexHull2D::CConvexHull2D() : points(nullptr), count(0), capacity(0), hull{nullptr, 0, 0, this} {}

CConvexHull2D::CConvexHull2D(int n) : points(nullptr), count(0), capacity(0), hull{nullptr, 0, 0, this}, order(n) {}

// Order matters: the anchor first, because each point's offset and angle are relative to it, then
// the sort of order, then the scan that reads it.
CConvexHull2D::CConvexHull2D(const Vector *pointList, int n) : CConvexHull2D(n > 0 ? n : 0) {
    findAnchor(pointList, n);
    for (int i = 0; i < n; ++i) addPoint(CHullPoint(pointList[i], reference));
    initOrder();
    computeHull();
}

CConvexHull2D::CConvexHull2D(const CVectorArray &points) : CConvexHull2D(points.items, points.count) {}

CConvexHull2D::~CConvexHull2D() {
    freeHullIndices();
    freePoints();
}

static void copyPoint(CHullPoint &to, const CHullPoint &from) {
    to.angle = from.angle;
    to.radius2 = from.radius2;
    to.point = from.point;
    to.offset = from.offset;
}

int CConvexHull2D::addPoint(const CHullPoint &q) {
    if (count >= capacity) {
        CHullPoint keep;  // q may lie in the array about to be released
        copyPoint(keep, q);
        // Growth example: capacity 0 or 1 grows to 2, 2 to 3, and 4 to 6.
        const int grown = ((capacity > 1 ? capacity : 1) * 3 + 1) / 2;
        CHullPoint *fresh = new CHullPoint[grown];
        for (int i = 0; i < count; ++i) copyPoint(fresh[i], points[i]);
        delete[] points;
        points = fresh;
        capacity = grown;
        if (count > capacity) count = capacity;
        copyPoint(points[count], keep);
    } else {
        copyPoint(points[count], q);
    }
    ++count;
    return count - 1;
}

void CConvexHull2D::initOrder() {
    // order is only grown, never shrunk, so entries past count keep their old values.
    if (order.count < count) order.resize(count);
    for (int i = 0; i < count; ++i) order[i] = i;
    if (count > 0) sortPoints(0, count - 1);
}

void CConvexHull2D::freeHullIndices() {
    // The list is reset so that the next appendIndex allocates from capacity 0.
    delete[] hull.items;
    hull.items = nullptr;
    hull.count = 0;
    hull.capacity = 0;
}

void CConvexHull2D::freePoints() {
    delete[] points;
    points = nullptr;
    count = 0;
    capacity = 0;
}
