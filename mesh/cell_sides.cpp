/*
 * Draws with OpenGL how a fitted plane cuts each cell of a point grid, and tests whether the plane
 * splits the cell's points so that one side lies nested inside the other. compareCellSides visits
 * the cells with more than nine points in i, j, k order and fits a plane to each. It turns each
 * normal to agree with the previous cell's, switches polygons to outline mode, then calls
 * drawPlaneInCell and comparePlaneSides. The split is judged by 2D convex hulls of the two sides
 * in the plane's frame. When it holds, the hulls, the inner side's principal axis and a small
 * fitted surface are drawn, and the surface is appended to a debug stream.
 */
#include "mesh/cell_sides.h"

#include <GL/gl.h>

#include <cmath>
#include <fstream>
#include <iostream>
#include <vector>

#include "mesh/point_grids.h"
#include "numerics/convex_hull.h"
#include "numerics/plane_fit.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/point_inversion.h"
#include "platform/debug_file.h"

namespace {

// u = perpendicularTo(n, 0) normalised, v = n x u.
void planeFrame(const CPlane &plane, Vector &u, Vector &v) {
    u = perpendicularTo(plane.normal, 0.0);
    u.normalize();
    v = crossProduct(plane.normal, u);
}

// Returns the dot product of q - o with d; with d the plane normal, this is the signed offset of q
// from the plane, scaled by the normal's length.
double offsetDot(const double *q, const Vector &o, const Vector &d) {
    return (q[0] - o[0]) * d[0] + (q[1] - o[1]) * d[1] + (q[2] - o[2]) * d[2];
}

// How many of the points lie inside the hull (each taken relative to its reference point).
int countInside(const CConvexHull2D &hull, const std::vector<Vector> &points) {
    // Only a contains result of exactly 1 counts as inside.
    int inside = 0;
    for (const Vector &p : points)
        if (hull.contains(CHullPoint(p, hull.reference)) == 1)
            ++inside;
    return inside;
}

// The hull as a polygon in the plane, a hull vertex (x, y) at o + x u + y v.
void drawHull(const CConvexHull2D &hull, const Vector &o, const Vector &u, const Vector &v) {
    glBegin(GL_POLYGON);
    for (int m = 0; m < hull.hull.count; ++m) {
        const Vector &p = hull.pointAt(m)->point;
        glVertex3d(o[0] + p[0] * u[0] + p[1] * v[0], o[1] + p[0] * u[1] + p[1] * v[1],
                   o[2] + p[0] * u[2] + p[1] * v[2]);
    }
    glEnd();
}

// The flat degree-1 square of side 0.8 L about the inner side's centroid, spanned by its
// principal direction a and w = a x n, fitted to every point of the block.
NurbsSurf *fitCellSurface(const CPlane &plane, const CPointBlock &block, const Vector &cellSize, const Vector &centre,
                          const Vector &axis) {
    const knots ku(2, 1, 0.0, 1.0, knots::ClampedEnd, 1), kv(1, 1, 0.0, 1.0, knots::ClampedEnd, 1);
    NurbsSurf *surface = new NurbsSurf(&ku, &kv);
    Vector w = crossProduct(axis, plane.normal);
    w.normalize();
    // half is 0.4 times the cell diagonal; for example, a (1, 2, 2) cell has a diagonal of 3,
    // giving half = 1.2 and a square of side 2.4.
    const double half = 0.4 * norm(cellSize);
    // Row i sits at +half, 0 and -half along w, and column j at -half and +half along the axis,
    // giving a 3 x 2 grid of control points centred on the centroid.
    for (int i = 0; i <= 2; ++i)
        for (int j = 0; j <= 1; ++j) {
            Vector p(3);
            for (int c = 0; c < 3; ++c)
                p[c] = centre[c] + (2 * j - 1) * half * axis[c] + (1 - i) * half * w[c];
            surface->setControlPoint(i, j, p);
        }
    CMessPunktArray data(block.indices.count);
    for (int k = 0; k < block.indices.count; ++k)
        data.append(MessPunkt(Vector(block.pointData(k), 3), Vector(2)));
    CMessPunktSubset all(data);
    all.selectAll();
    // The point inversion refines the start parameters set here, and the Newton fit runs after
    // both.
    surface->gridStartParameters(all, 4, 4, 0);
    PointInversion(surface, &all, 5);
    NurbsSurf *noSurface = nullptr;
    surface->fitSurfaceNewton(&all, &noSurface, 5, false, true, 2, nullptr, 1.0, 0.0, -1.0);
    return surface;
}

}  // namespace

void drawPlaneInCell(const CPlane &plane, const Vector &corner, const Vector &cellSize, const CPointBlock &block,
                     bool needles) {
    Vector u, v;
    planeFrame(plane, u, v);
    const Vector dx(cellSize[0], 0.0, 0.0), dy(0.0, cellSize[1], 0.0), dz(0.0, 0.0, cellSize[2]);
    const Vector &c = corner;
    // The twelve edges, from their lower end: four along x, four along y, four along z.
    const Vector starts[12] = {c,
                               vectorSum(c, dy),
                               vectorSum(c, dz),
                               vectorSum(vectorSum(c, dy), dz),
                               c,
                               vectorSum(c, dx),
                               vectorSum(c, dz),
                               vectorSum(vectorSum(c, dx), dz),
                               c,
                               vectorSum(c, dx),
                               vectorSum(c, dy),
                               vectorSum(vectorSum(c, dx), dy)};
    const Vector *directions[3] = {&dx, &dy, &dz};
    std::vector<Vector> crossings;
    // e / 4 picks the direction of edge e: edges 0 .. 3 run along x, 4 .. 7 along y and 8 .. 11
    // along z, each spanning parameter 0 .. 1 from its start.
    for (int e = 0; e < 12; ++e) {
        const CLineSegment edge(starts[e], vectorSum(starts[e], *directions[e / 4]), 0.0, 1.0);
        double t = 0.0;
        if (plane.intersectSegment(edge, t) == 1)
            crossings.push_back(edge.pointAt(t));
    }
    const int n = int(crossings.size());
    // Fewer than three crossings span no polygon, so only their count is printed.
    if (n < 3) {
        std::cout << "iPoints=" << n << " ?" << std::endl;
        return;
    }
    Vector angles(n);
    for (int k = 0; k < n; ++k) {
        const Vector d = vectorDifference(crossings[k], plane.origin);
        // Each crossing gets its angle around the plane origin in the (u, v) frame, and the
        // polygon follows the sorted angles; for example, offsets (1, 0) and (0, 1) get 0 and
        // pi/2.
        angles[k] = std::atan2(dotProduct(d, v), dotProduct(d, u));
    }
    int *order = nullptr;
    // sortIndices allocates order, which is freed with delete[] once the polygon has been drawn.
    angles.sortIndices(&order, 1, true);
    glColor3d(0.0, 0.0, 0.0);
    glBegin(GL_POLYGON);
    for (int k = 0; k < n; ++k) {
        glNormal3dv(plane.normal.data);
        glVertex3dv(crossings[order[k]].data);
    }
    glEnd();
    delete[] order;
    // Depth testing is switched off so the crossing points show through the polygon, and it stays
    // off after the function returns.
    glDisable(GL_DEPTH_TEST);
    glPointSize(2.0f);
    glBegin(GL_POINTS);
    for (const Vector &p : crossings)
        glVertex3dv(p.data);
    glEnd();
    if (!needles)
        return;
    const double *normal = plane.normal.data;
    // Each needle runs from q to q - 20 d n. With a unit normal that is 20 times the way to the
    // plane, ending past it; for example, it is 0.2 long for d = 0.01. Points with d >= 0 are
    // drawn blue and the rest green.
    for (int k = 0; k < block.indices.count; ++k) {
        const double *q = block.pointData(k);
        const double d = offsetDot(q, plane.origin, plane.normal);
        if (20.0 * d >= 0.0)
            glColor3d(0.0, 0.0, 1.0);
        else
            glColor3d(0.0, 1.0, 0.0);
        glBegin(GL_LINE_STRIP);
        glVertex3dv(q);
        glVertex3d(q[0] - 20.0 * d * normal[0], q[1] - 20.0 * d * normal[1], q[2] - 20.0 * d * normal[2]);
        glEnd();
    }
}

int comparePlaneSides(const CPlane &plane, const CPointBlock &block, const Vector &cellSize) {
    Vector u, v;
    planeFrame(plane, u, v);
    const Vector &o = plane.origin;
    std::vector<Vector> green, blue;
    for (int k = 0; k < block.indices.count; ++k) {
        const double *q = block.pointData(k);
        const Vector flat(offsetDot(q, o, u), offsetDot(q, o, v));
        // The split follows the needles' sign rule, offset >= 0 blue and below green, and each
        // point keeps only its (u, v) coordinates.
        if (offsetDot(q, o, plane.normal) * 20.0 >= 0.0)
            blue.push_back(flat);
        else
            green.push_back(flat);
    }
    // Each side needs at least three points to form a hull; otherwise the result is 0 and nothing
    // is drawn.
    if (green.size() < 3 || blue.size() < 3)
        return 0;
    const CConvexHull2D greenHull(green.data(), int(green.size()));
    const CConvexHull2D blueHull(blue.data(), int(blue.size()));
    const int greenInBlue = countInside(blueHull, green);
    const int blueInGreen = countInside(greenHull, blue);
    std::cout << "total=" << unsigned(block.indices.count) << " green=" << green.size() << " blue=" << blue.size()
              << std::endl
              << "\tGreenInBlue=" << greenInBlue << "\tBlueInGreen=" << blueInGreen << std::endl;
    const double g = double(greenInBlue) / double(green.size());
    const double b = double(blueInGreen) / double(blue.size());
    // The split is accepted only when one side lies mostly inside the other's hull and not the
    // reverse. Example: 18 of 20 green points inside the blue hull (g = 0.9) and 6 of 30 blue
    // points inside the green hull (b = 0.2) pass, with green as the inner side.
    if (!((g > 0.85 && b < 0.25) || (g < 0.25 && b > 0.85)))
        return 0;

    glColor3d(0.0, 1.0, 0.0);
    drawHull(greenHull, o, u, v);
    glColor3d(0.0, 0.0, 1.0);
    drawHull(blueHull, o, u, v);

    // The inner side: its points strictly on their side of the plane.
    const bool greenInner = g > 0.85;
    CMessPunktArray inner(block.indices.count);
    for (int k = 0; k < block.indices.count; ++k) {
        const double *q = block.pointData(k);
        const double d = offsetDot(q, o, plane.normal);
        // Points exactly on the plane (d = 0) are left out of the inner side, although the split
        // above counts them as blue.
        if (greenInner ? d < 0.0 : d > 0.0) {
            MessPunkt p(Vector(q, 3), Vector(2));
            p.weight = 1.0;
            inner.append(p);
        }
    }
    Vector centre, axis;
    fitPlaneToArray2(inner, centre, axis);  // centroid and principal direction
    glColor3d(1.0, 0.0, 0.0);
    // The principal direction is drawn in red, 10 units each way from the centroid.
    glBegin(GL_LINES);
    glVertex3d(centre[0] - 10.0 * axis[0], centre[1] - 10.0 * axis[1], centre[2] - 10.0 * axis[2]);
    glVertex3d(centre[0] + 10.0 * axis[0], centre[1] + 10.0 * axis[1], centre[2] + 10.0 * axis[2]);
    glEnd();

    // The surface is drawn, appended to the debug stream only when that stream opens, and deleted
    // here; a 1 result means the split was accepted and drawn.
    NurbsSurf *surface = fitCellSurface(plane, block, cellSize, centre, axis);
    surface->drawShadedGL(15000);
    std::ofstream out;
    if (Platform::openDebugStream(out, "c:/tmp/partial.out", std::ios_base::out | std::ios_base::app)) {
        surface->write(out);
        out << std::endl;
    }
    delete surface;
    return 1;
}

void CCellGrid::compareCellSides() const {
    Vector previousNormal;
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j)
            for (int k = 0; k < nz; ++k) {
                const CPointBlock *block = cell(i, j, k);
                if (block->indices.count <= 9)
                    continue;
                Vector centre, normal;
                fitPlaneToBlock(*block, centre, normal);
                // The first fitted cell sets the reference, since an empty vector has n == 0. Each
                // later normal is flipped when it points against the previous one, so orientation
                // carries along the visiting order with k running fastest.
                if (previousNormal.n == 0) {
                    previousNormal = normal;
                } else {
                    if (dotProduct(previousNormal, normal) < 0.0)
                        normal = negatedVector(normal);
                    previousNormal = normal;
                }
                const CPlane plane(centre, normal);
                // Polygon mode is set to outlines for both faces before drawing and is left that
                // way afterwards.
                glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
                drawPlaneInCell(plane, cellCorner(i, j, k), cellSize, *block, false);
                comparePlaneSides(plane, *block, cellSize);
            }
}
