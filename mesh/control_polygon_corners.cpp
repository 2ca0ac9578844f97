/*
 * Finds corners of control polygons, pushes polygon edges outward past data points, and measures
 * and compares mesh boundary loops. controlPoint wraps any index modulo n, so index -1 or n
 * reaches the other end of a closed polygon. findControlPolygonCorners first measures each
 * vertex's turn with legDirection, then picks the sharpest ones. Both polygon functions edit or
 * read a curve's control points in place through these helpers.
 */
#include "mesh/control_polygon_corners.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "mesh/boundary_loops.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"

namespace {

int controlPointCount(const NurbsSurf *curve) { return curve->uKnots ? curve->uKnots->numCtrlPts() : 1; }

// The double modulo also handles negative indices: i = -1 with n = 5 gives ((-1 % 5) + 5) % 5 = 4.
Vector controlPoint(const NurbsSurf *curve, int i, int n) { return curve->cartesianControlPointValue(((i % n) + n) % n, 0); }

// The unit direction of the leg from a to b and whether it has a length.
bool legDirection(const Vector &a, const Vector &b, Vector &d)
{
    d = vectorDifference(b, a);
    const double l = norm(d);
    // The divisor has a floor, so a zero-length leg yields a zero vector instead of NaNs, and the
    // false result lets callers skip that leg.
    d.divideBy(l > 2.2e-16 ? l : 2.2e-16);
    return l > 0.0;
}

}  // namespace

int findControlPolygonCorners(NurbsSurf *curve, double angle, ZQ::List<int> &corners, int maxCount)
{
    corners.clear();
    if (!curve)
        return 0;
    const int n = controlPointCount(curve);
    const bool closed = curve->isClosed();
    // An open polygon's end points have only one leg, so only the inner points 1 .. n - 2 are
    // measured.
    const int first = closed ? 0 : 1, last = closed ? n - 1 : n - 2;
    if (last < first)
        return 0;

    // The last leg with a length before the first vertex of the range.
    Vector incoming(3);
    bool hasIncoming = false;
    // On a closed polygon the search walks back through up to n legs with wrapped indices. For n =
    // 4 these are legs 3→0, 2→3, 1→2 and 0→1. On an open polygon only leg 0→1 is tried.
    const int stop = closed ? first - n : 0;
    for (int k = first; k > stop && !hasIncoming; --k)
        hasIncoming = legDirection(controlPoint(curve, k - 1, n), controlPoint(curve, k, n), incoming);
    std::vector<int> vertices;
    std::vector<double> measure;
    for (int i = first; i <= last; ++i) {
        Vector outgoing(3);
        // A zero-length outgoing leg is skipped but the current incoming leg is kept, so the next
        // vertex is measured against the last real leg.
        if (!legDirection(controlPoint(curve, i, n), controlPoint(curve, i + 1, n), outgoing))
            continue;
        if (hasIncoming) {
            vertices.push_back(i);
            measure.push_back(std::fabs(dotProduct(incoming, outgoing)));
        }
        incoming = outgoing;
        hasIncoming = true;
    }
    std::vector<int> order(vertices.size());
    for (size_t k = 0; k < order.size(); ++k)
        order[k] = int(k);
    // A smaller measure is closer to a right angle, so the ascending sort puts the sharpest
    // vertices first. Being stable, it keeps the lower index first on ties.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return measure[a] < measure[b]; });
    // For angle 45 the threshold is about 0.707, so vertices turning between 45 and 135 degrees
    // qualify. The loop stops at the first vertex with a larger measure.
    const double threshold = std::cos(angle / 180.0 * 3.141592653589793);
    const int limit = std::min(maxCount, last - first + 1);
    for (int k = 0; k < int(order.size()) && k < limit; ++k) {
        if (measure[order[k]] > threshold)
            break;
        corners.append(vertices[order[k]]);
    }
    // The sort puts the chosen corners back into index order.
    corners.sortUnique(nullptr);
    return corners.count;
}

bool hasFourControlPolygonCorners(NurbsSurf *curve, double angle, ZQ::List<int> &corners)
{
    // The largest int as maxCount means the count is bounded only by the polygon's own range.
    return findControlPolygonCorners(curve, angle, corners, 0x7fffffff) == 4;
}

bool offsetPolygonToEnclosePoints(NurbsSurf *curve, CMessPunktSubset &points, const Vector &direction, double margin)
{
    // h is the mean of all control points and serves as the inside reference for choosing each
    // edge's outward side.
    const int n = controlPointCount(curve);
    Vector h(3);
    for (int i = 0; i < n; ++i)
        h.addInPlace(controlPoint(curve, i, n));
    h.divideBy(double(n));
    Vector g = controlPoint(curve, 0, n);
    // Edge p runs from control point p - 1 to control point p % n. Its data points are those whose
    // uv[0] lies in the knot interval [value(p), value(p + 1)].
    double tPrev = curve->uKnots->value(1);
    for (int p = 1; p <= n; ++p) {
        const Vector f = controlPoint(curve, p, n);
        Vector c = normalizedVector(crossProduct(vectorDifference(f, g), direction));
        if (dotProduct(c, vectorDifference(g, h)) < 0.0)
            c.scaleBy(-1.0);
        const double tNext = curve->uKnots->value(p + 1);
        double m = 0.0;
        for (int k = 0; k < points.size(); ++k) {
            const double t = points[k].uv[0];
            if (t >= tPrev && t <= tNext)
                m = std::max(m, dotProduct(vectorDifference(points[k].Point, f), c));
        }
        const double o = m + margin;
        Vector movedG(g), movedF(f);
        for (int k = 0; k < 3; ++k) {
            movedG[k] += o * c[k];
            movedF[k] += o * c[k];
        }
        // Each vertex is shared by two edges, so it is shifted twice and the shifts add up. The
        // moved end point becomes g for the next edge, and the last edge moves point 0 again.
        curve->setCartesianControlPointAt((p - 1) % n, 0, movedG);
        curve->setCartesianControlPointAt(p % n, 0, movedF);
        g = movedF;
        tPrev = tNext;
    }
    return true;
}

double boundaryLoopLength(const ZQ::List<Mesh::CBaseMesh::CPolygonEdge *> &loop)
{
    double length = 0.0;
    for (int i = 0; i < loop.count; ++i)
        length += double(loop.items[i]->length);
    return length;
}

bool longestBoundaryLoopTurns(Mesh::CBaseMesh *mesh)
{
    if (!mesh)
        return false;
    ZQ::List<Mesh::CBaseMesh::CPolygonEdge> edges;
    ZQ::List<ZQ::List<Mesh::CBaseMesh::CPolygonEdge *>> loops;
    getBoundaryLoops(*mesh, edges, loops);
    double best = 0.0;
    int longest = -1;
    for (int i = 0; i < loops.count; ++i) {
        const double l = boundaryLoopLength(loops.items[i]);
        // Strictly greater keeps the first of equally long loops, and loops of zero length are
        // never chosen.
        if (l > best) {
            best = l;
            longest = i;
        }
    }
    // What the probe is to report about the longest loop is not settled; it reports nothing.
    (void)longest;
    return false;
}
