#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include "mesh/pol_reader.h"
#include "formats/pol_welded.h"
#include "mesh/flat_mesh.h"
#include "pol_words.h"
#include "support/capture_output.h"
#include "support/indexed_mesh_fixtures.h"
#include "support/mesh_fixtures.h"

using weldedfixture::at;
using weldedfixture::CSTLMesh;
using weldedfixture::CSTLVertex;
using weldedfixture::vertices;
using testsupport::captureStdout;

namespace {

using polwords::setWord;

// A level-1 icosphere (42 vertices, 80 triangles), then a quad and a pentagon beside it; the quad's
// fourth corner lies above the plane of the other three.
void buildMixedMeshWithBentQuad(CFlatMesh &mesh)
{
    meshfixture::buildIcosphere(mesh, 1);
    const int a = meshfixture::addPoint(mesh, 3, 0, 0), b = meshfixture::addPoint(mesh, 4, 0, 0),
              c = meshfixture::addPoint(mesh, 4, 1, 0), d = meshfixture::addPoint(mesh, 3, 1, 1);
    meshfixture::addFace(mesh, {a, b, c, d});
    meshfixture::addFace(mesh, {d, c, meshfixture::addPoint(mesh, 3.5f, 1.7f, 0), meshfixture::addPoint(mesh, 3.6f, 2.5f, 0),
                                meshfixture::addPoint(mesh, 3.4f, 2.5f, 0)});
}

std::string polBytes(CFlatMesh &mesh)
{
    const std::string path = meshfixture::scratchPath("welded-source.pol");
    EXPECT_TRUE(writePolFile(&mesh, path.c_str()));
    return meshfixture::readFile(path);
}

// Every 32-bit number of the file byte-reversed: the six header counts and both blocks.
std::string reversed(std::string bytes)
{
    for (std::size_t at = 196; at < 220; at += 4)
        std::reverse(bytes.begin() + long(at), bytes.begin() + long(at) + 4);
    for (std::size_t at = 512; at + 4 <= bytes.size(); at += 4)
        std::reverse(bytes.begin() + long(at), bytes.begin() + long(at) + 4);
    return bytes;
}

}  // namespace

// From a file in either byte order and from a memory image: triangles and the quad, welded; the
// pentagon reported as missed; each vertex with the normalised sum of its area-weighted normals.
TEST(WeldedPol, TrianglesAndQuadsInEitherByteOrder)
{
    CFlatMesh flat;
    buildMixedMeshWithBentQuad(flat);
    const std::string bytes = polBytes(flat);
    const std::string path = meshfixture::scratchPath("welded.pol");
    for (bool swap : {false, true}) {
        SCOPED_TRACE(swap ? "big-endian" : "little-endian");
        meshfixture::writeFile(path, swap ? reversed(bytes) : bytes);
        CSTLMesh mesh;
        bool read = false;
        const std::string out = captureStdout([&] { read = readPolFile(&mesh, path.c_str()); });
        EXPECT_TRUE(read);
        EXPECT_NE(out.find("missed 1 multi-contour-polygons "), std::string::npos) << out;
        EXPECT_EQ(mesh.triangles.count, 80);
        ASSERT_EQ(mesh.quads.count, 1);
        EXPECT_EQ(mesh.vertexHash.elementCount(), 42 + 7);
        EXPECT_EQ(mesh.vertexHash.m_cellSize, 2.5);

        // The quad (q1, q2, q3, q4) = ((3,0,0), (4,0,0), (4,1,0), (3,1,1)): entry -2 in each corner;
        // q2 takes the normal of (q1, q2, q3) alone, q4 that of (q3, q4, q1), (1, -1, 1) / sqrt 3, alone.
        const CSTLVertex *q2 = mesh.vertexHash.find(CVertex<float, 3>(4, 0, 0));
        const CSTLVertex *q4 = mesh.vertexHash.find(CVertex<float, 3>(3, 1, 1));
        ASSERT_TRUE(q2 && q4);
        EXPECT_EQ(q2->indices.count, 1);
        EXPECT_EQ(q2->indices[0], -2);
        EXPECT_EQ(q2->normal[2], 1.0f);
        const float k = float(1 / std::sqrt(3.0));
        EXPECT_FLOAT_EQ(q4->normal[0], k);
        EXPECT_FLOAT_EQ(q4->normal[1], -k);
        EXPECT_FLOAT_EQ(q4->normal[2], k);
        for (CSTLVertex *v : vertices(mesh))
            if (v->indices.count > 0) {
                EXPECT_NEAR(v->normal.norm2(), 1.0f, 1e-5);
            }
    }

    CSTLMesh image;
    EXPECT_TRUE(readPolImage(&image, reinterpret_cast<const unsigned char *>(bytes.data()), std::int64_t(bytes.size())));
    EXPECT_EQ(image.triangles.count, 80);
    EXPECT_EQ(image.quads.count, 1);
}

// Counts that do not fit the file or its blocks, blocks cut short, indices outside the vertex
// block, contours of the unsupported kinds: nothing is read beyond the data, what fits is kept.
TEST(WeldedPol, DamagedFiles)
{
    CFlatMesh flat;
    meshfixture::buildIcosphere(flat, 1);  // 42 vertices, 80 triangles, 20 bytes each
    const std::string good = polBytes(flat);
    const std::size_t polygons = 512 + 12 * 42;

    struct Case {
        const char *name;
        std::function<void(std::string &)> change;
        bool result;
        int triangles;  // -1: nothing read
        const char *message;
    };
    const Case cases[] = {
        {"huge V", [](std::string &b) { setWord(b, 196, 0x7fffffff); }, false, -1, "counts do not match"},
        {"huge P", [](std::string &b) { setWord(b, 204, 0x7fffffff); }, false, -1, "counts do not match"},
        {"cut short", [](std::string &b) { b.resize(b.size() - 6); }, false, -1, nullptr},
        {"huge n", [&](std::string &b) { setWord(b, polygons + 10 * 20 + 4, 1000000000); }, true, 10,
         "ends inside polygon 10"},
        {"huge c", [&](std::string &b) { setWord(b, polygons + 5 * 20, 0x7fffffff); }, true, 5, "ends inside polygon 5"},
        {"index V", [&](std::string &b) { setWord(b, polygons + 3 * 20 + 8, 42); }, true, 79, nullptr},
        {"index -1", [&](std::string &b) { setWord(b, polygons + 3 * 20 + 16, -1); }, true, 79, nullptr},
        // Polygon 7 as two contours of one corner each (the same 20 bytes): both counted.
        {"two contours",
         [&](std::string &b) {
             setWord(b, polygons + 7 * 20, 2);
             setWord(b, polygons + 7 * 20 + 4, 1);
             setWord(b, polygons + 7 * 20 + 12, 1);
         },
         true, 79, "missed 2 multi-contour-polygons "},
    };
    const std::string path = meshfixture::scratchPath("damaged.pol");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = good;
        c.change(bytes);
        meshfixture::writeFile(path, bytes);
        CSTLMesh mesh;
        bool result = !c.result;
        const std::string out = captureStdout([&] { result = readPolFile(&mesh, path.c_str()); });
        EXPECT_EQ(result, c.result);
        if (c.triangles < 0) {
            EXPECT_EQ(mesh.vertexHash.elementCount(), 0);
            EXPECT_EQ(mesh.triangles.count, 0);
        } else {
            EXPECT_EQ(mesh.vertexHash.elementCount(), 42);
            EXPECT_EQ(mesh.triangles.count, c.triangles);
        }
        if (c.message) {
            EXPECT_NE(out.find(c.message), std::string::npos) << out;
        }
    }
    CSTLMesh missing;
    EXPECT_FALSE(readPolFile(&missing, "/nonexistent-dir/none.pol"));
    EXPECT_FALSE(readPolImage(&missing, nullptr, 0));
}
