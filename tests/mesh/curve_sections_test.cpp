// Curvature probes of a mesh along a curve.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "mesh/curve_sections.h"
#include "mesh/flat_mesh.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "section_fixtures.h"
#include "support/capture_output.h"
#include "support/curve_fixtures.h"
#include "surface_fit_fixtures.h"

namespace {

// The values after every " r = " of the text.
std::vector<double> radiiOf(const std::string &text)
{
    // Each search starts one past the last match so every occurrence is read once. The number
    // starts 5 characters after the match.
    std::vector<double> radii;
    for (size_t at = text.find(" r = "); at != std::string::npos; at = text.find(" r = ", at + 1))
        radii.push_back(std::strtod(text.c_str() + at + 5, nullptr));
    return radii;
}

}  // namespace

TEST(SectionsAlongCurve, GeneratorOfACylinderShowsItsRadius)
{
    sectionfixture::MergeToleranceGuard guard;
    CFlatMesh mesh;
    sectionfixture::addCylinder(mesh, 2.0, 96, 10);
    fitfixture::finishMesh(mesh);
    NurbsSurf *generator = curvefixture::polygonCurve({Vector(2.0, 0.0, 1.3), Vector(2.0, 0.0, 4.5), Vector(2.0, 0.0, 7.7)});
    // A generator line on the wall of a radius-2 cylinder, with the sections written to stdout.
    const std::string out = testsupport::captureStdout([&] { EXPECT_EQ(sectionMeshAlongCurve(&mesh, generator, 0.01), 0); });
    ASSERT_NE(out.find("kStat="), std::string::npos) << out;
    // Each kStat line: the mean curvature of one section.
    int sections = 0;
    for (size_t at = out.find("kStat="); at != std::string::npos; at = out.find("kStat=", at + 1)) {
        const size_t m = out.find(" mean=", at);
        ASSERT_NE(m, std::string::npos);
        const double mean = std::strtod(out.c_str() + m + 6, nullptr);
        // The mean curvature of a radius-2 cylinder section is 1/2.
        EXPECT_NEAR(mean, 0.5, 0.025) << out.substr(at, 120);
        ++sections;
    }
    EXPECT_GE(sections, 3);
    // The interior radii are those of the cylinder.
    int near2 = 0;
    for (double r : radiiOf(out))
        if (std::fabs(r - 2.0) < 0.1)
            ++near2;
    // More than ten printed radii within 0.1 of the cylinder's radius 2.
    EXPECT_GT(near2, 10);

    double k = 0.0;
    Vector kv;
    // The direction is not unit length, and the expected curvature is still 0.5.
    ASSERT_TRUE(sectionCurvatureAt(&mesh, Vector(2.0, 0.0, 4.5), Vector(0.0, 0.0, 3.0), k, kv, 6.9));
    EXPECT_NEAR(k, 0.5, 0.025);
    ASSERT_EQ(kv.n, 3);
    // At (2, 0, 4.5), the direction towards the axis is -x.
    EXPECT_LT(kv[0], 0.0);  // towards the axis
    EXPECT_NEAR(kv[2], 0.0, 1e-6);
    delete generator;
}

// A tube with a thin wall: the facets near a point of one wall take in the other wall too, and the
// curvature is that of the wall through the point, at any size.
TEST(SectionsAlongCurve, CurvatureIsTheWallsThroughThePoint)
{
    for (double scale : {1e-3, 1.0, 1e3}) {
        sectionfixture::MergeToleranceGuard guard;
        CFlatMesh mesh;
        sectionfixture::addCylinder(mesh, 2.0, 96, 10);
        // A second wall 0.3 outside the first, so facets near one wall include the other.
        sectionfixture::addCylinder(mesh, 2.3, 96, 10);
        // Every vertex is scaled before the mesh is finished, so the whole tube, gap included,
        // scales together.
        for (int i = 0; i < mesh.getVertexCount(); ++i) {
            CVertex<float, 3> v;
            mesh.getVertex(i, v);
            for (int k = 0; k < 3; ++k)
                v[k] = float(v[k] * scale);
            mesh.setVertex(i, v);
        }
        fitfixture::finishMesh(mesh);
        for (double radius : {2.0, 2.3}) {
            double k = 0.0;
            Vector kv;
            ASSERT_TRUE(sectionCurvatureAt(&mesh, Vector(radius * scale, 0.0, 4.5 * scale), Vector(0.0, 0.0, 1.0), k, kv,
                                           6.9));
            // The product with the scaled radius is 1 at every size. For example, the 2.0 wall at
            // scale 1e-3 has radius 0.002, so its curvature is about 500.
            EXPECT_NEAR(k * radius * scale, 1.0, 0.02) << "wall " << radius << " at scale " << scale;
        }
    }
}

TEST(SectionsAlongCurve, WithoutCentroidHashNothingIsPrinted)
{
    sectionfixture::MergeToleranceGuard guard;
    CFlatMesh mesh;
    sectionfixture::addCylinder(mesh, 2.0, 32, 5);
    // Only the bounding box is computed. Without the finishing fixture step, no section is printed
    // and no curvature is found.
    mesh.computeBoundingBox();
    NurbsSurf *generator = curvefixture::polygonCurve({Vector(2.0, 0.0, 1.3), Vector(2.0, 0.0, 3.7)});
    const std::string out = testsupport::captureStdout([&] { EXPECT_EQ(sectionMeshAlongCurve(&mesh, generator, 0.01), 0); });
    EXPECT_EQ(out, "");
    double k = -1.0;
    Vector kv;
    EXPECT_FALSE(sectionCurvatureAt(&mesh, Vector(2.0, 0.0, 2.5), Vector(0.0, 0.0, 1.0), k, kv, 6.9));
    // A failed call leaves k as it was.
    EXPECT_EQ(k, -1.0);
    EXPECT_FALSE(sectionCurvatureAt(nullptr, Vector(2.0, 0.0, 2.5), Vector(0.0, 0.0, 1.0), k, kv, 6.9));
    EXPECT_EQ(sectionMeshAlongCurve(nullptr, generator, 0.01), 0);
    EXPECT_EQ(sectionMeshAlongCurve(&mesh, nullptr, 0.01), 0);
    delete generator;
}

TEST(SectionsAlongCurve, ControlPolygonCurvatureTable)
{
    // The polygon turns once, a right angle at its middle point.
    NurbsSurf *corner = curvefixture::polygonCurve({Vector(0, 0, 0), Vector(1, 0, 0), Vector(1, 1, 0)});
    // The first turn is straight; the second turns a right angle between a leg of length 1 and a
    // leg of length 2.
    NurbsSurf *zigzag = curvefixture::polygonCurve({Vector(0, 0, 0), Vector(1, 0, 0), Vector(2, 0, 0), Vector(2, 2, 0)});
    NurbsSurf *two = curvefixture::polygonCurve({Vector(0, 0, 0), Vector(1, 0, 0)});
    struct Case {
        NurbsSurf *curve;
        int index;
        double expected;
    } cases[] = {
        {corner, 1, M_PI / 2},    // legs (1,0,0), (0,1,0)
        {corner, 0, M_PI / 2},    // clamped to 1
        {corner, 2, M_PI / 2},    // clamped to n - 2
        {zigzag, 0, 0.0},         // straight at 1
        {zigzag, 1, 0.0},
        {zigzag, 2, M_PI / 3},    // 2 (pi/2) / (1 + 2)
        {zigzag, 9, M_PI / 3},
        {two, 0, 0.0},
        {two, 1, 0.0},
        {two, -4, 0.0},
    };
    // Indices are clamped to the interior range 1 to n - 2, so 9 reads like 2 on the zigzag. With
    // only two points there is no interior corner, and every index, -4 included, gives 0.
    for (const Case &c : cases)
        EXPECT_NEAR(controlPolygonCurvature(c.curve, c.index), c.expected, 1e-12) << c.index;
    delete corner;
    delete zigzag;
    delete two;
}
