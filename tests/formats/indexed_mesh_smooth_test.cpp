#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "formats/fe_deck.h"
#include "mesh/flat_mesh.h"
#include "mesh/indexed_mesh.h"
#include "support/capture_output.h"
#include "support/indexed_mesh_fixtures.h"
#include "support/mesh_fixtures.h"

using weldedfixture::at;
using weldedfixture::buildGrid;
using weldedfixture::CSTLMesh;
using weldedfixture::CSTLVertex;
using weldedfixture::vertices;
using weldedfixture::weldedFromFlat;
using testsupport::captureStdout;

namespace {

std::vector<std::array<float, 3>> positions(CSTLMesh &mesh)
{
    std::vector<std::array<float, 3>> all;
    for (CSTLVertex *v : vertices(mesh))
        all.push_back({(*v)[0], (*v)[1], (*v)[2]});
    return all;
}

// The standard deviation of the vertices' distances from the origin.
double radiusSpread(CSTLMesh &mesh)
{
    double sum = 0, sum2 = 0;
    int n = 0;
    for (CSTLVertex *v : vertices(mesh)) {
        const double r = std::sqrt(double(v->norm2()));
        sum += r;
        sum2 += r * r;
        ++n;
    }
    const double mean = sum / n;
    return std::sqrt(std::max(sum2 / n - mean * mean, 0.0));
}

// A level-3 icosphere of radius 10 whose vertices are moved radially by up to 1 %.
void buildNoisySphere(CSTLMesh &mesh)
{
    CFlatMesh flat;
    meshfixture::buildIcosphere(flat, 3, 10.0);
    std::mt19937 random(11);
    std::uniform_real_distribution<float> noise(-0.01f, 0.01f);
    for (int i = 0; i < flat.getVertexCount(1); ++i) {
        float *p = flat.vertexCoordinates(i);
        const float s = 1.0f + noise(random);
        for (int k = 0; k < 3; ++k)
            p[k] *= s;
    }
    weldedFromFlat(mesh, flat);
}

typedef std::function<void(CSTLMesh &)> Operator;

struct NamedOperator {
    const char *name;
    Operator apply;
};

const NamedOperator operators[] = {
    {"z-move", [](CSTLMesh &m) { m.zMoveSmooth(); }},
    {"umbrella", [](CSTLMesh &m) { m.umbrellaSmooth(2); }},
    {"normal filter", [](CSTLMesh &m) { m.normalFilterSmooth(2); }},
};

}  // namespace

TEST(IndexedMeshSmoothing, EmptyMeshesAndZeroPassesDoNothing)
{
    for (const NamedOperator &op : operators) {
        SCOPED_TRACE(op.name);
        CSTLMesh empty;
        EXPECT_EQ(captureStdout([&] { op.apply(empty); }), "");
        EXPECT_EQ(empty.vertexHash.elementCount(), 0);
    }
    CSTLMesh grid;
    buildGrid(grid, 3, 3, 1.0f);
    grid.triangles[0].corner0->normal[0] = 0.5f;  // would be normalised by any pass
    const auto before = positions(grid);
    EXPECT_EQ(captureStdout([&] {
                  grid.umbrellaSmooth(0);
                  grid.normalFilterSmooth(-1);
              }),
              "");
    EXPECT_EQ(positions(grid), before);
    EXPECT_EQ(grid.triangles[0].corner0->normal[0], 0.5f);
}

// On a flat grid whose vertex normals are (0, 0, 1) the umbrella and the normal filter move
// nothing (also with a displacement record left from before), and the z-move lifts each vertex
// by 0.5e-8 times the mean length of its edges.
TEST(IndexedMeshSmoothing, FlatGrid)
{
    for (int which = 1; which < 3; ++which) {
        SCOPED_TRACE(operators[which].name);
        CSTLMesh grid;
        buildGrid(grid, 4, 3, 1.0f);
        for (CSTLVertex *v : vertices(grid))
            v->baseVector().setAll(1.0f);
        const auto before = positions(grid);
        captureStdout([&] { operators[which].apply(grid); });
        EXPECT_EQ(positions(grid), before);
        for (CSTLVertex *v : vertices(grid)) {
            EXPECT_EQ(v->normal[2], 1.0f);
        }
    }

    CSTLMesh grid;
    buildGrid(grid, 4, 3, 1.0f);
    CSTLVertex *first = vertices(grid)[0];
    ASSERT_EQ((*first)[0], 0.0f);
    ASSERT_EQ((*first)[1], 0.0f);
    const std::string out = captureStdout([&] { grid.zMoveSmooth(); });
    const double mean = (2.0 + std::sqrt(2.0)) / 3.0;  // edges to (1,0), (0,1) and (1,1)
    EXPECT_NEAR((*first)[2], 0.5e-8 * mean, 1e-15);
    EXPECT_EQ((*first)[0], 0.0f);
    EXPECT_NE(out.find("zMove-Statistics = n=20 in ["), std::string::npos) << out;
    EXPECT_NE(out.find(" with d0=5"), std::string::npos) << out;
}

// Radial noise on a sphere: both filters narrow the spread of the radii; afterwards every vertex
// is found again at its new position and the mesh can be written as a deck.
TEST(IndexedMeshSmoothing, NoisySphere)
{
    for (int which = 1; which < 3; ++which) {
        SCOPED_TRACE(operators[which].name);
        CSTLMesh sphere;
        buildNoisySphere(sphere);
        const double spread = radiusSpread(sphere);
        const int count = sphere.vertexHash.elementCount();
        captureStdout([&] { operators[which].apply(sphere); });
        EXPECT_LT(radiusSpread(sphere), 0.8 * spread);
        EXPECT_EQ(sphere.vertexHash.elementCount(), count);
        for (CSTLVertex *v : vertices(sphere)) {
            EXPECT_EQ(sphere.vertexHash.find(*v), v);
        }
        const std::string path = meshfixture::scratchPath("smoothed.dat");
        int written = 0;
        captureStdout([&] { written = writeFeMesh(&sphere, path.c_str(), 0, false); });
        EXPECT_EQ(written, 1280);
    }
}

// Quads, a vertex on no edge, and vertices that end up at one position: nothing breaks, nothing
// is lost or leaked.
TEST(IndexedMeshSmoothing, QuadsLoneVerticesAndCoincidentVertices)
{
    for (const NamedOperator &op : operators) {
        SCOPED_TRACE(op.name);
        CSTLMesh mesh;
        buildGrid(mesh, 2, 2, 1.0f);
        CSTLVertex *q[4] = {at(mesh, 5, 0, 0), at(mesh, 6, 0, 0), at(mesh, 6, 1, 0), at(mesh, 5, 1, 0)};
        mesh.addQuad(q[0], q[1], q[2], q[3], true);
        mesh.addQuad(at(mesh, 2, 0, 0), at(mesh, 3, 0, 0), at(mesh, 3, 1, 0), at(mesh, 2, 1, 0), true);
        CSTLVertex *lone = at(mesh, 9, 9, 9);
        // Two grid vertices moved onto one spot before the operator runs.
        std::vector<CSTLVertex *> all = vertices(mesh);
        (*all[1])[0] = (*all[0])[0];
        (*all[1])[1] = (*all[0])[1];
        (*all[1])[2] = (*all[0])[2];
        const int count = mesh.vertexHash.elementCount();
        captureStdout([&] { op.apply(mesh); });
        EXPECT_EQ(mesh.vertexHash.elementCount(), count);
        EXPECT_EQ((*lone)[0], 9.0f);
        EXPECT_EQ((*q[2])[1], 1.0f);
        for (CSTLVertex *v : vertices(mesh)) {
            CSTLVertex *found = mesh.vertexHash.find(*v);
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->norm2(), v->norm2());
        }
    }
}

// A vertex with 100 or more edges is not smoothed by the umbrella operator.
TEST(IndexedMeshSmoothing, UmbrellaSkipsAVertexOfAHundredEdges)
{
    const double pi = 3.141592653589793;
    CSTLMesh fan;
    CSTLVertex *centre = at(fan, 0, 0, 0.5f);
    const int n = 120;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * pi * i / n, b = 2 * pi * ((i + 1) % n) / n;
        fan.addTriangle(centre, at(fan, float(std::cos(a)), float(std::sin(a)), 0),
                        at(fan, float(std::cos(b)), float(std::sin(b)), 0), true);
    }
    fan.normalizeVertexNormals();
    const std::string out = captureStdout([&] { fan.umbrellaSmooth(20); });
    EXPECT_NE(out.find("more than 100 spValues, expect problems. eList=120 elems."), std::string::npos);
    EXPECT_NE(out.find("applying Umbrella operator\napplygin changes\ndeleting data\n"), std::string::npos);
}
