// The projection direction of a mesh patch.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "mesh/clear_direction.h"
#include "mesh/flat_mesh.h"
#include "support/mesh_fixtures.h"
#include "tests/mesh/mesh_map_fixtures.h"
#include "tests/mesh/mesh_test_helpers.h"

namespace {

void expectDirection(const CVector<float, 3> &d, double x, double y, double z, double tolerance)
{
    EXPECT_NEAR(d[0], x, tolerance);
    EXPECT_NEAR(d[1], y, tolerance);
    EXPECT_NEAR(d[2], z, tolerance);
}

// The upper cap (facets whose corners all have z >= 0) of an icosphere facing outwards.
void buildCap(CFlatMesh &cap)
{
    CFlatMesh sphere;
    meshfixture::buildIcosphere(sphere, 3, 2.0);
    std::vector<int> upper;
    CLocalVertex3f c;
    for (int p = 0; p < sphere.getFacetCount(); ++p) {
        bool up = true;
        for (int k = 0; k < 3; ++k) {
            sphere.getCorner(p, k, c);
            up = up && c[2] >= -1e-6f;
        }
        if (up)
            upper.push_back(p);
    }
    mapfixture::copyMesh(sphere, cap, {}, upper, false);
}

}  // namespace

TEST(ClearDirection, PointsAgainstTheFacets)
{
    CFlatMesh up, down;
    meshtest::buildQuadGrid(up, 4, 3);
    mapfixture::copyMesh(up, down, {}, {}, true);
    // Facing +z: the start (0, 0, -1) is already the minimum.
    expectDirection(computeClearDirection(&up), 0, 0, -1, 1e-6);
    // Facing -z: the start lies at the chart's pole, which is switched.
    expectDirection(computeClearDirection(&down), 0, 0, 1, 1e-6);

    CFlatMesh cap;
    buildCap(cap);
    expectDirection(computeClearDirection(&cap), 0, 0, -1, 1e-3);

    // A cap tilted about x: the direction turns with it.
    CFlatMesh tilted;
    buildCap(tilted);
    const double a = 0.5;
    CLocalVertex3f p;
    for (int v = 0; v < tilted.getVertexCount(); ++v) {
        tilted.getVertex(v, p);
        const double y = p[1], z = p[2];
        p[1] = float(std::cos(a) * y - std::sin(a) * z);
        p[2] = float(std::sin(a) * y + std::cos(a) * z);
        tilted.setVertex(v, p);
    }
    expectDirection(computeClearDirection(&tilted), 0, std::sin(a), -std::cos(a), 2e-3);
}

TEST(ClearDirection, SingleFacetNullAndClosedMeshes)
{
    CFlatMesh one;
    meshtest::addPoint(one, 0, 0, 0);
    meshtest::addPoint(one, 2, 0, 1);
    meshtest::addPoint(one, 0, 3, 0);
    meshtest::addFace(one, {0, 1, 2});
    CVector<float, 3> normal;
    one.getFacetNormal(0, normal);
    expectDirection(computeClearDirection(&one), -normal[0], -normal[1], -normal[2], 1e-6);

    expectDirection(computeClearDirection(nullptr), 0, 0, 0, 0);
    CFlatMesh points;
    meshtest::addPoint(points, 1, 2, 3);
    expectDirection(computeClearDirection(&points), 0, 0, 0, 0);

    // A closed mesh: the weighted normals cancel and the minimiser starts from a = b = 0; the
    // answer is still a unit direction.
    CFlatMesh octahedron;
    meshtest::buildOctahedron(octahedron);
    const CVector<float, 3> d = computeClearDirection(&octahedron);
    EXPECT_NEAR(std::sqrt(double(d.norm2())), 1.0, 1e-5);
}
