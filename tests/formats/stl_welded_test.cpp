#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>

#include "formats/stl.h"
#include "formats/stl_welded.h"
#include "mesh/flat_mesh.h"
#include "support/capture_output.h"
#include "support/indexed_mesh_fixtures.h"
#include "support/mesh_fixtures.h"

using weldedfixture::at;
using weldedfixture::CSTLMesh;
using weldedfixture::CSTLVertex;
using weldedfixture::facetCorners;
using weldedfixture::vertices;
using testsupport::captureStdout;

namespace {

// The ascii STL text of the mesh's triangles, coordinates with 9 significant digits (exact for
// floats).
std::string plainAsciiStl(const Mesh::CBaseMesh &mesh)
{
    std::ostringstream out;
    out.precision(9);
    out << "solid s\n";
    for (const auto &facet : meshfixture::facetCorners(mesh)) {
        out << " facet normal 0 0 0\n  outer loop\n";
        for (const auto &c : facet)
            out << "   vertex " << c[0] << " " << c[1] << " " << c[2] << "\n";
        out << "  endloop\n endfacet\n";
    }
    out << "endsolid s\n";
    return out.str();
}

// A binary STL of the flat mesh's triangles (the writer of the flat mesh).
std::string binaryStl(Mesh::CBaseMesh &mesh)
{
    const std::string path = meshfixture::scratchPath("welded-source.stl");
    EXPECT_TRUE(mesh.writeBinaryStl(path.c_str(), nullptr, -1));
    return meshfixture::readFile(path);
}

void expectNear(const CVertex<float, 3> &v, double x, double y, double z)
{
    EXPECT_NEAR(v[0], x, 1e-6);
    EXPECT_NEAR(v[1], y, 1e-6);
    EXPECT_NEAR(v[2], z, 1e-6);
}

}  // namespace

// A level-3 icosphere (1280 facets), from a binary and from an ascii file: 642 welded vertices,
// 1920 edges each between two triangles, vertex normals within 2 degrees of the radius.
TEST(WeldedStl, IcosphereFromBinaryAndAscii)
{
    CFlatMesh sphere;
    meshfixture::buildIcosphere(sphere, 3, 10.0);
    const std::string path = meshfixture::scratchPath("welded.stl");
    const std::string files[2] = {binaryStl(sphere), plainAsciiStl(sphere)};
    for (const std::string &file : files) {
        SCOPED_TRACE(file.substr(0, 5) == "solid" ? "ascii" : "binary");
        meshfixture::writeFile(path, file);
        CSTLMesh mesh;
        mesh.modified = false;
        EXPECT_TRUE(readStlWelded(&mesh, path.c_str()));
        EXPECT_TRUE(mesh.modified);
        EXPECT_EQ(mesh.vertexHash.elementCount(), 642);
        EXPECT_EQ(mesh.triangles.count, 1280);
        mesh.buildEdgeSet();
        EXPECT_EQ(mesh.edgeSet.count, 1920);
        for (int e = 0; e < mesh.edgeSet.count; ++e) {
            EXPECT_TRUE(mesh.edgeSet.items[e]->t0 && mesh.edgeSet.items[e]->t1);
        }
        double worst = 0.0;
        for (CSTLVertex *v : vertices(mesh)) {
            EXPECT_NEAR(v->normal.norm2(), 1.0f, 1e-5);
            const double c = dot(v->normal, *v) / std::sqrt(double(v->norm2()));
            worst = std::max(worst, std::acos(std::min(c, 1.0)));
            EXPECT_EQ(v->indices.count >= 5 && v->indices.count <= 6, true);
        }
        EXPECT_LT(worst, 2.0 * 3.141592653589793 / 180.0);
        EXPECT_EQ(facetCorners(mesh), meshfixture::facetCorners(sphere));
    }
}

// Two triangles on the edge from (1, 0, 0) to (0, 1, 0): the binary reader weights the facet
// normals by the corner angles, the ascii reader by the areas.
TEST(WeldedStl, TwoTrianglesWithExactNormals)
{
    CFlatMesh flat;
    meshfixture::addPoint(flat, 0, 0, 0);
    meshfixture::addPoint(flat, 1, 0, 0);
    meshfixture::addPoint(flat, 0, 1, 0);
    meshfixture::addPoint(flat, 1, 1, 1);
    meshfixture::addFace(flat, {0, 1, 2});
    meshfixture::addFace(flat, {2, 1, 3});
    const double pi = 3.141592653589793, r3 = std::sqrt(3.0);
    const double n2[3] = {-1 / r3, -1 / r3, 1 / r3};
    // Binary: at (1, 0, 0) and (0, 1, 0) pi/4 of the first normal and pi/3 of the second.
    double shared[3];
    for (int i = 0; i < 3; ++i)
        shared[i] = pi / 3 * n2[i] + (i == 2 ? pi / 4 : 0.0);
    const double length = std::sqrt(shared[0] * shared[0] + shared[1] * shared[1] + shared[2] * shared[2]);
    const double s = std::sqrt(1.5);

    struct Case {
        const char *name;
        std::string file;
        double shared[3];
    };
    const Case cases[] = {
        {"binary, angle-weighted", binaryStl(flat), {shared[0] / length, shared[1] / length, shared[2] / length}},
        {"ascii, area-weighted", plainAsciiStl(flat), {-0.5 / s, -0.5 / s, 1 / s}},
    };
    const std::string path = meshfixture::scratchPath("two.stl");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        meshfixture::writeFile(path, c.file);
        CSTLMesh mesh;
        ASSERT_TRUE(readStlWelded(&mesh, path.c_str()));
        ASSERT_EQ(mesh.vertexHash.elementCount(), 4);
        ASSERT_EQ(mesh.triangles.count, 2);
        expectNear(mesh.triangles[0].normal, 0, 0, 1);
        expectNear(mesh.triangles[1].normal, n2[0], n2[1], n2[2]);
        expectNear(mesh.vertexHash.find(CVertex<float, 3>(0, 0, 0))->normal, 0, 0, 1);
        expectNear(mesh.vertexHash.find(CVertex<float, 3>(1, 1, 1))->normal, n2[0], n2[1], n2[2]);
        for (const CVertex<float, 3> &p : {CVertex<float, 3>(1, 0, 0), CVertex<float, 3>(0, 1, 0)}) {
            const CSTLVertex *v = mesh.vertexHash.find(p);
            ASSERT_NE(v, nullptr);
            expectNear(v->normal, c.shared[0], c.shared[1], c.shared[2]);
            EXPECT_EQ(v->indices.count, 2);
        }
    }
}

// The welded readers read exactly the facets of the flat readers: a file shorter than its count,
// a count far beyond the file, a fourth vertex and a broken facet in ascii.
TEST(WeldedStl, DamagedFilesAreReadAsFarAsTheyHold)
{
    CFlatMesh sphere;
    meshfixture::buildIcosphere(sphere, 2);
    const std::string whole = binaryStl(sphere);
    std::string huge = whole.substr(0, 84 + 50 * 3);
    const std::uint32_t many = 0x7fffffffu;
    std::memcpy(&huge[80], &many, 4);

    struct Case {
        const char *name;
        bool binary;  // read by the binary reader itself (the size no longer marks the file binary)
        std::string file;
        bool result;
        int triangles;
        const char *message;
    };
    const Case cases[] = {
        {"cut inside facet 10", true, whole.substr(0, 84 + 50 * 10 + 17), false, 10, "ends after 10 of 320"},
        {"huge count", true, huge, false, 3, "ends after 3 of 2147483647"},
        {"no complete count", true, whole.substr(0, 82), false, 0, nullptr},
        {"fourth vertex", false, "facet\nvertex 4 0 0\nvertex 1 0 0\nvertex 0 1 0\nvertex 9 9 9\nendfacet\n", true,
         1, "not a triangle !"},
        {"broken facet", false,
         "facet\nvertex 1 0 0\nvertex 0 1 0\nendfacet\nfacet\nvertex 5 0 0\nvertex 6 0 0\nvertex 5 1 0\nendfacet\n",
         true, 1, "endfacet on incomplete facet ! "},
    };
    const std::string path = meshfixture::scratchPath("damaged.stl");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        meshfixture::writeFile(path, c.file);
        CSTLMesh mesh;
        bool result = !c.result;
        const std::string out = captureStdout(
            [&] { result = c.binary ? readBinaryStlWelded(&mesh, path.c_str()) : readStlWelded(&mesh, path.c_str()); });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(mesh.triangles.count, c.triangles);
        if (c.message) {
            EXPECT_NE(out.find(c.message), std::string::npos) << out;
        }
    }
    CSTLMesh missing;
    EXPECT_FALSE(readStlWelded(&missing, "/nonexistent-dir/none.stl"));
    EXPECT_FALSE(readBinaryStlWelded(&missing, "/nonexistent-dir/none.stl"));
}
