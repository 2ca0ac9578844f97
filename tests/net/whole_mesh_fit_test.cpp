// One surface fitted to a whole four-sided mesh patch: the side curves from four boundary corners
// or from a draped quadrilateral, and the fit within them.

#include "net/whole_mesh_fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "containers/array.h"
#include "containers/messpunkt.h"
#include "mesh/boundary_outline.h"
#include "mesh/clear_direction.h"
#include "mesh/display_sections.h"
#include "mesh/flat_mesh.h"
#include "numerics/interval.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/point_inversion.h"
#include "support/capture_output.h"
#include "tests/mesh/mesh_test_helpers.h"
#include "tests/mesh/section_fixtures.h"

using testsupport::captureStdout;

namespace {

bool contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// A quarter of a cylinder of radius 5 about the y axis, 6 long, in triangles facing outwards.
void buildCylinderPatch(CFlatMesh &mesh, int nu, int nv)
{
    for (int j = 0; j <= nv; ++j)
        for (int i = 0; i <= nu; ++i) {
            const double a = -M_PI / 4 + (M_PI / 2) * i / nu;
            meshtest::addPoint(mesh, float(5 * std::sin(a)), float(6.0 * j / nv), float(5 * std::cos(a)));
        }
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i) {
            const int a = j * (nu + 1) + i, b = a + 1, c = a + nu + 2, d = a + nu + 1;
            meshtest::addFace(mesh, {a, b, c});
            meshtest::addFace(mesh, {a, c, d});
        }
    mesh.computeBoundingBox();
}

// A shallow bowl over the disc of radius 5, z = 0.05 r^2: rings of triangles around the centre,
// facing +z.
void buildDisc(CFlatMesh &mesh, int rings, int segments)
{
    meshtest::addPoint(mesh, 0, 0, 0);
    for (int r = 1; r <= rings; ++r)
        for (int s = 0; s < segments; ++s) {
            const double a = 2 * M_PI * s / segments, rad = 5.0 * r / rings;
            meshtest::addPoint(mesh, float(rad * std::cos(a)), float(rad * std::sin(a)), float(0.05 * rad * rad));
        }
    auto at = [segments](int r, int s) { return r == 0 ? 0 : 1 + (r - 1) * segments + (s % segments); };
    for (int s = 0; s < segments; ++s)
        meshtest::addFace(mesh, {0, at(1, s), at(1, s + 1)});
    for (int r = 1; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            meshtest::addFace(mesh, {at(r, s), at(r + 1, s), at(r + 1, s + 1)});
            meshtest::addFace(mesh, {at(r, s), at(r + 1, s + 1), at(r, s + 1)});
        }
    mesh.computeBoundingBox();
}

// The paraboloid z = 0.2 (x^2 + y^2) over [-1, 1]^2: n x n vertices numbered row by row, two
// triangles per cell facing +z.
void buildParaboloid(CFlatMesh &mesh, int n)
{
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const double x = -1.0 + 2.0 * i / (n - 1), y = -1.0 + 2.0 * j / (n - 1);
            meshtest::addPoint(mesh, float(x), float(y), float(0.2 * (x * x + y * y)));
        }
    for (int j = 0; j + 1 < n; ++j)
        for (int i = 0; i + 1 < n; ++i) {
            const int a = j * n + i, b = a + 1, c = a + n + 1, d = a + n;
            meshtest::addFace(mesh, {a, b, c});
            meshtest::addFace(mesh, {a, c, d});
        }
    mesh.computeBoundingBox();
}

// The largest distance of the mesh's vertices from the surface.
double largestVertexDistance(CFlatMesh &mesh, NurbsSurf &surface)
{
    CMessPunktArray points;
    CLocalVertex3f v;
    for (int i = 0; i < mesh.getVertexCount(); ++i) {
        mesh.getVertex(i, v);
        points.append(MessPunkt(Vector(double(v[0]), double(v[1]), double(v[2])), Vector(0.0, 0.0)));
    }
    CMessPunktSubset all(points);
    all.selectAll();
    captureStdout([&] {
        surface.gridStartParameters(all, 4, 1, 0);
        PointInversion(&surface, &all, 20);
    });
    double largest = 0.0;
    for (int i = 0; i < all.size(); ++i)
        largest = std::max(largest, std::sqrt(std::fabs(all[i].dist2)));
    return largest;
}

// A mesh and the side curves found around it (deleted with the fixture).
class WholeMeshFit : public ::testing::Test {
protected:
    sectionfixture::MergeToleranceGuard guard;
    CFlatMesh mesh;
    ZQ::Array<NurbsSurf *> sides;
    bool nice = false;

    ~WholeMeshFit() override { clearSides(); }

    void findSides(int offsetPercent, NurbsSurf **boundary)
    {
        clearSides();
        captureStdout([&] { findBoundarySides(sides, &mesh, 20, &nice, offsetPercent, boundary); });
    }
    void clearSides()
    {
        for (int i = 0; i < sides.count; ++i)
            delete sides[i];
        sides.count = 0;
    }
};

}  // namespace

TEST_F(WholeMeshFit, FourCorneredPatchHasANiceBoundary)
{
    buildCylinderPatch(mesh, 16, 12);
    NurbsSurf *boundary = nullptr;
    findSides(0, &boundary);
    ASSERT_EQ(sides.count, 4);
    EXPECT_TRUE(nice);
    ASSERT_NE(boundary, nullptr);
    // The sides run from corner to corner around the patch.
    for (int s = 0; s < 4; ++s) {
        const Vector end = sides[s]->cartesianControlPointValue(sides[s]->nuCtrlPts() - 1, 0);
        const Vector next = sides[(s + 1) % 4]->cartesianControlPointValue(0, 0);
        EXPECT_NEAR(norm(vectorDifference(end, next)), 0.0, 1e-6) << s;
    }
    delete boundary;

    double deviation = 99.0;
    NurbsSurf *surface = nullptr;
    const std::string out = captureStdout([&] {
        surface = fitSurfaceToWholeMesh(&mesh, 0, nullptr, true, 0.01, true, 3, nullptr, &deviation, 0);
    });
    ASSERT_NE(surface, nullptr);
    std::unique_ptr<NurbsSurf> owned(surface);
    EXPECT_FALSE(contains(out, "keep_boundary")) << "a nice boundary keeps it";
    EXPECT_GE(deviation, 0.0);
    EXPECT_LE(deviation, 0.01);
}

TEST_F(WholeMeshFit, GridPatchKeepsItsBoundaryWithinTheTolerance)
{
    // The boundary poly-line of the mesh ends where it starts; the side across that point must
    // carry the corner once.
    buildParaboloid(mesh, 30);
    findSides(0, nullptr);
    ASSERT_EQ(sides.count, 4);
    EXPECT_TRUE(nice);
    for (int s = 0; s < 4; ++s)
        for (int i = 0; i + 1 < sides[s]->nuCtrlPts(); ++i) {
            const Vector a = sides[s]->cartesianControlPointValue(i, 0);
            const Vector b = sides[s]->cartesianControlPointValue(i + 1, 0);
            EXPECT_GT(norm(vectorDifference(a, b)), 1e-3) << "side " << s << " repeats point " << i;
        }

    NurbsSurf *surface = nullptr;
    double deviation = 99.0;
    captureStdout([&] { surface = fitSurfaceToWholeMesh(&mesh, 0, nullptr, true, 1e-3, true, 3, nullptr, &deviation, 0); });
    ASSERT_NE(surface, nullptr);
    std::unique_ptr<NurbsSurf> owned(surface);
    EXPECT_LE(surface->nuCtrlPts(), 30);
    EXPECT_LE(surface->nvCtrlPts(), 30);
    EXPECT_LT(largestVertexDistance(mesh, *surface), 1e-3);
    // The patch stays over the square.
    const Interval du = *surface->domain(0), dv = *surface->domain(1);
    for (int i = 0; i <= 20; ++i)
        for (int j = 0; j <= 20; ++j) {
            const Vector p = surface->evalPoint(du.lo + (du.hi - du.lo) * i / 20, dv.lo + (dv.hi - dv.lo) * j / 20);
            EXPECT_LE(std::max(std::fabs(p[0]), std::fabs(p[1])), 1.0 + 1e-3) << i << "," << j;
        }
}

TEST_F(WholeMeshFit, BelowTheChordErrorTheFitStopsWhereItWasBest)
{
    // The quarter cylinder's facets lie up to 5 (1 - cos(pi / 64)) = 0.006 inside it, so 0.001
    // cannot be reached: the refinement must stop instead of chasing the facets, and the surface
    // handed back is no farther from the cylinder than the one without the final refinement.
    buildCylinderPatch(mesh, 16, 12);
    auto offCylinder = [](NurbsSurf &s) {
        const Interval du = *s.domain(0), dv = *s.domain(1);
        double worst = 0.0;
        for (int i = 0; i <= 40; ++i)
            for (int j = 0; j <= 40; ++j) {
                const Vector p = s.evalPoint(du.lo + (du.hi - du.lo) * i / 40, dv.lo + (dv.hi - dv.lo) * j / 40);
                worst = std::max(worst, std::fabs(std::hypot(p[0], p[2]) - 5.0));
            }
        return worst;
    };
    NurbsSurf *stepped = nullptr, *refined = nullptr;
    double deviation = -1.0;
    captureStdout([&] {
        stepped = fitSurfaceToWholeMesh(&mesh, 8, nullptr, false, 1e-3, false, 3, nullptr, nullptr, 0);
        refined = fitSurfaceToWholeMesh(&mesh, 8, nullptr, true, 1e-3, false, 3, nullptr, &deviation, 0);
    });
    ASSERT_NE(stepped, nullptr);
    ASSERT_NE(refined, nullptr);
    std::unique_ptr<NurbsSurf> ownedStepped(stepped), ownedRefined(refined);
    EXPECT_LE(offCylinder(*refined), offCylinder(*stepped) + 1e-3);
    EXPECT_LT(offCylinder(*refined), 0.02);
    EXPECT_LT(refined->nuCtrlPts() * refined->nvCtrlPts(), 100 * 100);
    EXPECT_GT(deviation, 0.0);
}

TEST_F(WholeMeshFit, DiscTakesTheDrapedQuadrilateral)
{
    buildDisc(mesh, 6, 32);
    nice = true;
    findSides(0, nullptr);
    ASSERT_EQ(sides.count, 4);
    EXPECT_FALSE(nice);
    for (int s = 0; s < 4; ++s) {
        ASSERT_EQ(sides[s]->nuCtrlPts(), 20);
        EXPECT_EQ(sides[s]->uKnots->p, 3);
        // The quadrilateral surrounds the rim in its plane (z = 1.25); its points are dropped
        // onto the bowl where they lie over it, else onto the plane of the nearest rim facet
        // (which rises by about 0.46 per unit outwards).
        double nearest = 1e9;
        for (int m = 0; m < 20; ++m) {
            const Vector p = sides[s]->cartesianControlPointValue(m, 0);
            const double r = std::hypot(p[0], p[1]);
            nearest = std::min(nearest, r);
            const double expected = r <= 5.0 ? 0.05 * r * r : 1.25 + 0.46 * (r - 5.0);
            EXPECT_NEAR(p[2], expected, 0.1) << "on the mesh: " << s << "," << m << " r=" << r;
        }
        EXPECT_LT(nearest, 5.2) << "the side touches the rim: " << s;
    }

    // An offset quadrilateral reaches farther beyond the rim.
    findSides(10, nullptr);
    ASSERT_EQ(sides.count, 4);
    double nearest = 1e9;
    for (int s = 0; s < 4; ++s)
        for (int m = 0; m < 20; ++m) {
            const Vector p = sides[s]->cartesianControlPointValue(m, 0);
            nearest = std::min(nearest, std::hypot(p[0], p[1]));
        }
    EXPECT_GT(nearest, 5.2);

    NurbsSurf *surface = nullptr;
    const std::string out = captureStdout([&] {
        surface = fitSurfaceToWholeMesh(&mesh, 8, nullptr, false, 0.01, true, 3, nullptr, nullptr, 0);
    });
    EXPECT_TRUE(contains(out, "Sorry, model does not contain a nice 4-corner boundary \n"
                              "keep_boundary is an incompatible option, resetting to false\n"))
        << out.substr(0, 2000);
    ASSERT_NE(surface, nullptr);
    EXPECT_TRUE(surface->isSurface());
    delete surface;
}

TEST_F(WholeMeshFit, DiscDrapesTheSmallerQuadrilateral)
{
    // Around a disc the minimum-area rectangle and the four-corner outline have different corners
    // (and areas of about 99 and 105); the sides run between the corners of the smaller one.
    buildDisc(mesh, 6, 32);
    ZQ::List<NurbsSurf *> curves;
    ASSERT_TRUE(getBoundaryCurves(&mesh, curves));
    const CVector<float, 3> d = computeClearDirection(&mesh);
    const CPlane plane(curves[0]->pointAt(curves[0]->uKnots->ustart, 0.0),
                       Vector(double(d[0]), double(d[1]), double(d[2])));
    std::unique_ptr<NurbsSurf> rectangle, outline;
    captureStdout([&] {
        rectangle.reset(boundaryQuadrilateral(curves, plane, false));
        outline.reset(boundaryQuadrilateral(curves, plane, true));
    });
    curves.deleteAll();
    ASSERT_TRUE(rectangle && outline);
    const double rectangleArea = controlPolygonArea(rectangle.get()), outlineArea = controlPolygonArea(outline.get());
    ASSERT_NE(rectangleArea, outlineArea);
    NurbsSurf *smaller = rectangleArea < outlineArea ? rectangle.get() : outline.get();
    NurbsSurf *larger = smaller == rectangle.get() ? outline.get() : rectangle.get();
    double apart = 0.0;  // how far the corners of the smaller one lie from those of the larger
    for (int i = 0; i < 4; ++i) {
        double nearest = 1e9;
        for (int k = 0; k < 4; ++k)
            nearest = std::min(nearest, norm(vectorDifference(smaller->cartesianControlPointValue(i, 0),
                                                              larger->cartesianControlPointValue(k, 0))));
        apart = std::max(apart, nearest);
    }
    ASSERT_GT(apart, 0.5);

    findSides(0, nullptr);
    ASSERT_EQ(sides.count, 4);
    for (int s = 0; s < 4; ++s) {
        const Vector start = plane.project(sides[s]->cartesianControlPointValue(0, 0));
        const Vector corner = smaller->cartesianControlPointValue(s % smaller->nuCtrlPts(), 0);
        EXPECT_NEAR(norm(vectorDifference(start, corner)), 0.0, 1e-3) << s;
    }
}

TEST_F(WholeMeshFit, NothingToFit)
{
    CFlatMesh points;
    meshtest::addPoint(points, 0, 0, 0);
    meshtest::addPoint(points, 1, 0, 0);
    meshtest::addPoint(points, 0, 1, 0);
    EXPECT_EQ(fitSurfaceToWholeMesh(&points, 8, nullptr, false, 0.01, false, 3, nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(points.centroidHash.cellCount(), 0) << "no hash built for a mesh without facets";
    EXPECT_EQ(fitSurfaceToWholeMesh(nullptr, 8, nullptr, false, 0.01, false, 3, nullptr, nullptr, 0), nullptr);

    // A closed mesh has no boundary curves: no sides.
    meshtest::buildOctahedron(mesh);
    nice = true;
    findSides(0, nullptr);
    EXPECT_EQ(sides.count, 0);
    EXPECT_TRUE(nice) << "untouched without boundary curves";
}
