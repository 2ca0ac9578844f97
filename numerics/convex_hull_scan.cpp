// Planar convex hull: reference point, angular sort, Graham scan and the
// point-in-hull test.

#include "numerics/convex_hull_scan.h"

namespace {

// p.x q.y + p.y r.x + q.x r.y - q.y r.x - p.x r.y - p.y q.x over the first two
// components: twice the signed area of the triangle p, q, r.
double signedArea2(const double *p, const double *q, const double *r) {
    return p[0] * q[1] + p[1] * r[0] + q[0] * r[1] - q[1] * r[0] - p[0] * r[1] - p[1] * q[0];
}

// Key order of the sort: angle first, then radius2.
int compareKeys(const CHullPoint &a, const CHullPoint &b) {
    if (a.angle < b.angle)
        return -1;
    if (a.angle > b.angle)
        return 1;
    if (a.radius2 < b.radius2)
        return -1;
    if (a.radius2 > b.radius2)
        return 1;
    return 0;
}

// Appends index i to the hull list, growing a full list to (3 max(capacity, 1) + 1) / 2.
void appendIndex(CHullIndexList &list, int i) {
    if (list.count >= list.capacity) {
        const int grown = ((list.capacity > 1 ? list.capacity : 1) * 3 + 1) / 2;
        int *fresh = new int[grown];
        for (int k = 0; k < list.count; ++k)
            fresh[k] = list.items[k];
        delete[] list.items;
        list.items = fresh;
        list.capacity = grown;
    }
    list.items[list.count++] = i;
}

// q on the closed segment from u to v (exact).
bool onSegment(const double *q, const double *u, const double *v) {
    if (signedArea2(u, v, q) != 0.0)
        return false;
    const double xLo = u[0] < v[0] ? u[0] : v[0];
    const double xHi = u[0] < v[0] ? v[0] : u[0];
    const double yLo = u[1] < v[1] ? u[1] : v[1];
    const double yHi = u[1] < v[1] ? v[1] : u[1];
    return xLo <= q[0] && q[0] <= xHi && yLo <= q[1] && q[1] <= yHi;
}

bool samePlanarPoint(const double *a, const double *b) { return a[0] == b[0] && a[1] == b[1]; }

}  // namespace

double hullRelativeOrientation(const CHullPoint &p, const CHullPoint &q, const CHullPoint &r) {
    return signedArea2(p.offset.data, q.offset.data, r.offset.data);
}

double CConvexHull2D::orientation(const CHullPoint &p, const CHullPoint &q, const CHullPoint &r) {
    return signedArea2(p.point.data, q.point.data, r.point.data);
}

bool CConvexHull2D::isLeftTurn(int a, int b, int c) const {
    return signedArea2(points[a].offset.data, points[b].offset.data, points[c].offset.data) > 1e-8;
}

void CConvexHull2D::findAnchor(const Vector *pointList, int n) {
    reference.resize(2);
    reference[0] = -1e10;
    reference[1] = 1e10;
    for (int i = 0; i < n; ++i) {
        const Vector &p = pointList[i];
        if (p[1] < reference[1])
            reference = p;
        if (p[1] == reference[1] && p[0] > reference[0])
            reference = p;
    }
}

void CConvexHull2D::sortPoints(int lo, int hi) {
    if (lo >= hi)
        return;  // nothing to order (also the empty range 0, -1 of no points)
    int i = lo;
    int j = hi;
    int m = (lo + hi) / 2;
    do {
        while (i != m && compareKeys(points[order[i]], points[order[m]]) < 0)
            ++i;
        while (j != m && compareKeys(points[order[j]], points[order[m]]) > 0)
            --j;
        if (i < j) {
            const int swap = order[i];
            order[i] = order[j];
            order[j] = swap;
            if (i == m)
                m = j;
            else if (j == m)
                m = i;
        }
        if (j >= i) {
            ++i;
            if (j > lo)
                --j;
        }
    } while (j >= i);
    if (lo < j)
        sortPoints(lo, j);
    if (i < hi)
        sortPoints(i, hi);
}

void CConvexHull2D::computeHull() {
    const int n = count;
    hull.count = 0;
    if (n < 4) {
        for (int i = 0; i < n; ++i)
            appendIndex(hull, i);
        return;
    }
    appendIndex(hull, order[n - 1]);
    appendIndex(hull, order[0]);
    int k = 1;
    while (k < n) {
        const int a = hull.items[hull.count - 2];
        const int b = hull.items[hull.count - 1];
        const int c = order[k];
        if (isLeftTurn(a, b, c)) {
            if (k != n - 1)
                appendIndex(hull, c);
            ++k;
        } else if (hull.count < 3) {
            ++k;  // c lies on the line through the first two entries: dropped
        } else {
            --hull.count;
        }
    }
}

int CConvexHull2D::contains(const CHullPoint &q) const {
    const double *Q = q.point.data;
    const int N = hull.count;
    if (count < 4 || N < 3) {
        // Fewer than three hull vertices, or the unoriented hull of up to three
        // points: inside the triangle, on the segments, or at the point.
        if (N == 0)
            return -1;
        const double *P0 = points[hull.items[0]].point.data;
        if (N == 1)
            return samePlanarPoint(Q, P0) ? 1 : -1;
        const double *P1 = points[hull.items[1]].point.data;
        if (N == 2)
            return onSegment(Q, P0, P1) ? 1 : -1;
        const double *P2 = points[hull.items[2]].point.data;
        const double area = signedArea2(P0, P1, P2);
        if (area == 0.0)
            return onSegment(Q, P0, P1) || onSegment(Q, P1, P2) || onSegment(Q, P0, P2) ? 1 : -1;
        const double s0 = signedArea2(P0, P1, Q) * area;
        const double s1 = signedArea2(P1, P2, Q) * area;
        const double s2 = signedArea2(P2, P0, Q) * area;
        return s0 >= 0.0 && s1 >= 0.0 && s2 >= 0.0 ? 1 : -1;
    }

    // Fan from the anchor A: find the wedge between the rays to h[i] and h[i+1]
    // that holds q, then test q against the hull edge h[i] h[i+1].  The two wedges
    // next to the anchor have a ray of length 0: they hold the points on the line
    // of their hull edge, of which only those on the edge itself are inside.
    const double *A = reference.data;
    int result = -1;
    bool found = false;
    for (int i = 0; !found && i < N - 1; ++i) {
        const double *hi = points[hull.items[i]].point.data;
        const double *hj = points[hull.items[i + 1]].point.data;
        if (signedArea2(Q, A, hj) <= 0.0 && signedArea2(Q, A, hi) >= 0.0) {
            found = true;
            if (samePlanarPoint(hi, A) || samePlanarPoint(hj, A)) {
                if (onSegment(Q, hi, hj))
                    result = 1;
            } else if (signedArea2(hi, hj, Q) >= 0.0) {
                result = 1;
            }
        }
    }
    const double *h0 = points[hull.items[0]].point.data;
    const double *hn = points[hull.items[N - 1]].point.data;
    if (signedArea2(Q, A, h0) <= 0.0 && signedArea2(Q, A, hn) >= 0.0 && signedArea2(hn, h0, Q) >= 0.0)
        result = 1;
    return result;
}
