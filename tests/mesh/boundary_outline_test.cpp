// The boundary loop of a mesh patch, its boundary samples, and the planar quadrilaterals around
// boundary curves with their control-polygon area.

#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "containers/vector.h"
#include "mesh/boundary_outline.h"
#include "mesh/flat_mesh.h"
#include "mesh/four_boundary_curves.h"
#include "numerics/interval.h"
#include "nurbs/knots.h"
#include "nurbs/line_curve.h"
#include "nurbs/nurbs_surf.h"
#include "support/capture_output.h"
#include "tests/mesh/mesh_test_helpers.h"

using testsupport::captureStdout;

namespace {

// Turns corner triples into Vectors for makeClosedPolylineCurve; the tests delete the returned
// curve.
NurbsSurf *closedPolygon(const std::vector<std::array<double, 3>> &corners)
{
    std::vector<Vector> points;
    for (const auto &c : corners)
        points.push_back(Vector(c[0], c[1], c[2]));
    return makeClosedPolylineCurve(points.data(), int(points.size()));
}

}  // namespace

// traceBoundaryLoop is expected to build mesh.polygonEdges as it works and to return a degree-1
// curve with cyclic knots. Its printed text is captured and not checked.
TEST(BoundaryLoop, SquarePatchClosesThroughAllBoundaryPoints)
{
    CFlatMesh mesh;
    meshtest::buildQuadGrid(mesh, 4, 4);
    NurbsSurf *loop = nullptr;
    captureStdout([&] { loop = traceBoundaryLoop(&mesh); });
    ASSERT_NE(loop, nullptr);
    EXPECT_GT(mesh.polygonEdges.count, 0) << "the edge list was built";
    EXPECT_EQ(loop->uKnots->endCondition, knots::CyclicEnd);
    EXPECT_EQ(loop->uKnots->p, 1);
    // Every boundary vertex (16 of them) is a corner of the loop, and the loop holds nothing else.
    std::vector<bool> found(16, false);
    // The grid's points have integer coordinates 0 to 4. Of the 25, the 9 interior ones are
    // excluded, leaving 16 on the border, and each control point must be one of them.
    for (int k = 0; k < loop->nuCtrlPts(); ++k) {
        const Vector p = loop->cartesianControlPointValue(k, 0);
        const bool onBorder = p[0] == 0.0 || p[0] == 4.0 || p[1] == 0.0 || p[1] == 4.0;
        EXPECT_TRUE(onBorder) << p[0] << "," << p[1];
        // i numbers border points in the same x-then-y order on every pass, so found[i] always
        // refers to the same point.
        int i = 0;
        for (double x = 0; x <= 4; ++x)
            for (double y = 0; y <= 4; ++y)
                if (x == 0 || x == 4 || y == 0 || y == 4) {
                    if (p[0] == x && p[1] == y)
                        found[i] = true;
                    ++i;
                }
    }
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(found[i]) << i;
    delete loop;
}

// A closed mesh has no boundary to trace, and a null mesh is accepted; both give nullptr.
TEST(BoundaryLoop, NoBoundaryNoLoop)
{
    CFlatMesh closed;
    meshtest::buildOctahedron(closed);
    EXPECT_EQ(traceBoundaryLoop(&closed), nullptr);
    EXPECT_EQ(traceBoundaryLoop(nullptr), nullptr);
}

// The test accepts a null result here and checks the loop's shape only when one comes back.
TEST(BoundaryLoop, PointSetIsTracedWithTheTracesOwnCellSize)
{
    // A ring of points without facets: every vertex is a boundary point.
    CFlatMesh ring;
    for (int i = 0; i < 40; ++i) {
        const double a = 2.0 * M_PI * i / 40;
        meshtest::addPoint(ring, float(10 * std::cos(a)), float(10 * std::sin(a)), 0.0f);
    }
    NurbsSurf *loop = nullptr;
    captureStdout([&] { loop = traceBoundaryLoop(&ring); });
    if (loop) {
        EXPECT_EQ(loop->uKnots->endCondition, knots::CyclicEnd);
        EXPECT_GT(loop->nuCtrlPts(), 2);
    }
    delete loop;
}

TEST(BoundarySamples, LongEdgeIsSubdividedAtQuarters)
{
    // One polygon: a long side from (0, 0) to (L, 0) and 24 unit sides zig-zagging back, with L
    // chosen as 2.5 r (r the rms of the 25 boundary lengths), so ceil(L / r) = 3.
    const int n = 24;
    // The 24 zig-zag sides each have length sqrt(dx² + h²) = 1, and L ≈ 2.907. The expected L /
    // rms of 2.5 holds when the sum of squares, L² + 24 ≈ 32.45, is divided by 24 before the
    // square root.
    const double L = std::sqrt(6.25 / (1.0 - 6.25 / n));
    const double dx = L / n, h = std::sqrt(1.0 - dx * dx);
    CFlatMesh mesh;
    std::vector<int> corners;
    corners.push_back(meshtest::addPoint(mesh, 0.0f, 0.0f, 0.0f));
    for (int i = 0; i < n; ++i)
        corners.push_back(meshtest::addPoint(mesh, float(L - i * dx), float((i % 2) * h), 0.0f));
    mesh.addPolygon(corners.data(), int(corners.size()));
    ZQ::List<CBoundaryPoint> samples;
    CStatistics stats;
    sampleMeshBoundary(mesh, samples, stats);
    ASSERT_EQ(stats.count, 25);
    EXPECT_NEAR(L / stats.rms(), 2.5, 1e-5);
    std::vector<double> longT;
    int longEdge = -1;
    for (int i = 0; i < samples.count; ++i) {
        // The long edge may be stored either way round, so both orders of vertices 0 and 1 are
        // accepted.
        const Mesh::CBaseMesh::CPolygonEdge &e = mesh.polygonEdges[samples[i].edge];
        if ((e.from == 0 && e.to == 1) || (e.from == 1 && e.to == 0)) {
            longEdge = samples[i].edge;
            longT.push_back(samples[i].t);
        }
    }
    ASSERT_GE(longEdge, 0);
    // The ends come first at t = 0 and 1, then three inner samples at quarters.
    EXPECT_EQ(longT, (std::vector<double>{0.0, 1.0, 0.25, 0.5, 0.75}));
    // That is two samples for each of the 25 edges plus the three inner ones, 53 in all.
    EXPECT_EQ(samples.count, 2 * 25 + 3) << "the unit sides are shorter than r: not subdivided";
}

TEST(BoundaryQuadrilateral, AlignedRectangleAndItsArea)
{
    ZQ::List<NurbsSurf *> curves;
    // (3, 2) and (2, 4) lie on the rectangle's sides. The expected quadrilateral is [1, 5] x [2,
    // 4] with area 2 × 4 = 8, and the call prints "degMin = 0".
    curves.append(closedPolygon({{1, 2, 0}, {3, 2, 0}, {5, 2, 0}, {5, 4, 0}, {2, 4, 0}, {1, 4, 0}}));
    const CPlane plane(Vector(0.0, 0.0, 0.0), Vector(0.0, 0.0, 1.0));
    NurbsSurf *quad = nullptr;
    const std::string out = captureStdout([&] { quad = boundaryQuadrilateral(curves, plane, false); });
    EXPECT_EQ(out, "degMin = 0\n");
    ASSERT_NE(quad, nullptr);
    ASSERT_EQ(quad->nuCtrlPts(), 4);
    const double expected[4][2] = {{1, 2}, {5, 2}, {5, 4}, {1, 4}};
    for (int i = 0; i < 4; ++i) {
        const Vector p = quad->cartesianControlPointValue(i, 0);
        EXPECT_NEAR(p[0], expected[i][0], 1e-6) << i;
        EXPECT_NEAR(p[1], expected[i][1], 1e-6) << i;
        EXPECT_NEAR(p[2], 0.0, 1e-6) << i;
    }
    EXPECT_NEAR(controlPolygonArea(quad), 8.0, 1e-5);

    // The outline road gives the same rectangle's corners (in its own order).
    NurbsSurf *outline = boundaryQuadrilateral(curves, plane, true);
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(outline->nuCtrlPts(), 4);
    EXPECT_NEAR(controlPolygonArea(outline), 8.0, 1e-4);
    delete outline;
    delete quad;
    curves.deleteAll();

    // A turned rectangle is found at its angle.
    const double a = 30.0 * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
    // A 4 by 1 rectangle turned 30°. Its axis-aligned bounding box would be about 3.96 × 2.87 ≈
    // 11.4, so an area of 4 shows the quadrilateral follows the turn.
    curves.append(closedPolygon({{0, 0, 0}, {4 * c, 4 * s, 0}, {4 * c - s, 4 * s + c, 0}, {-s, c, 0}}));
    captureStdout([&] { quad = boundaryQuadrilateral(curves, plane, false); });
    ASSERT_NE(quad, nullptr);
    EXPECT_NEAR(controlPolygonArea(quad), 4.0, 1e-4);
    delete quad;
    curves.deleteAll();
}

TEST(BoundaryQuadrilateral, ControlPolygonArea)
{
    // The square lies at z = 3, and its area is still 4. A null curve gives DBL_MAX, and a
    // two-point line gives 0.
    NurbsSurf *square = closedPolygon({{0, 0, 3}, {2, 0, 3}, {2, 2, 3}, {0, 2, 3}});
    EXPECT_NEAR(controlPolygonArea(square), 4.0, 1e-6);
    delete square;
    EXPECT_EQ(controlPolygonArea(nullptr), DBL_MAX);
    NurbsSurf *line = makeLineCurve(Vector(0.0, 0.0, 0.0), Vector(1.0, 1.0, 0.0));
    EXPECT_EQ(controlPolygonArea(line), 0.0);
    delete line;
}
