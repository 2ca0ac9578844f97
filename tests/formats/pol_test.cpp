/*
 * Writes flat meshes as binary pol files and reads them back through readPolHeader and
 * CFlatMesh::readPol, both as written and after specific bytes have been altered. The layout the
 * tests rely on is a 512-byte header holding count words from byte offset 196, then 12 bytes per
 * vertex, then the polygon block. In that block each polygon takes its corner count plus two
 * 4-byte words, so a triangle is 20 bytes. Altered files test byte-reversed data, an extra
 * trailing block, an out-of-range corner, and counts that do not fit, which lead either to refusal
 * with an empty mesh or to a partial read.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>

#include "platform/file_size.h"
#include "mesh/pol_reader.h"
#include "mesh/flat_mesh.h"
#include "support/mesh_fixtures.h"
#include "support/capture_output.h"
#include "pol_words.h"

using meshfixture::addFace;
using meshfixture::buildIcosphere;
using meshfixture::cornerIndices;
using meshfixture::readFile;
using meshfixture::scratchPath;
using meshfixture::vertexList;
using meshfixture::writeFile;

namespace {

// A sphere with one quad and one pentagon added beside it.
void buildMixedMesh(CFlatMesh &mesh)
{
    // A level-1 icosphere gives 42 vertices and 80 triangles; the quad and the pentagon then share
    // the edge from d to c.
    buildIcosphere(mesh, 1);
    const int a = meshfixture::addPoint(mesh, 3, 0, 0), b = meshfixture::addPoint(mesh, 4, 0, 0),
              c = meshfixture::addPoint(mesh, 4, 1, 0), d = meshfixture::addPoint(mesh, 3, 1, 0),
              e = meshfixture::addPoint(mesh, 3.5f, 1.7f, 0);
    addFace(mesh, {a, b, c, d});
    addFace(mesh, {d, c, e, meshfixture::addPoint(mesh, 3.6f, 2.5f, 0), meshfixture::addPoint(mesh, 3.4f, 2.5f, 0)});
}

using polwords::setWord;
using polwords::wordAt;
using testsupport::captureStdout;

// A refused read must leave both the arrays and the header counts at zero.
void expectEmpty(CFlatMesh &mesh)
{
    EXPECT_EQ(mesh.getVertexCount(1), 0);
    EXPECT_EQ(mesh.getFacetCount(), 0);
    EXPECT_EQ(mesh.headerInt(CFlatMesh::headerVertexCount), 0);
    EXPECT_EQ(mesh.headerInt(CFlatMesh::headerPolygonCount), 0);
}

}  // namespace

TEST(PolFiles, WriteAndReadBack)
{
    CFlatMesh mesh;
    buildMixedMesh(mesh);
    const std::string path = scratchPath("mixed.pol");
    ASSERT_TRUE(writePolFile(&mesh, path.c_str()));
    long long polygonWords = 0;
    // Each polygon adds two words to its corner count, so every triangle adds five.
    for (int f = 0; f < mesh.getFacetCount(); ++f)
        polygonWords += mesh.getCornerCount(f) + 2;
    // 512 header bytes, 12 bytes per vertex, and 4 bytes per polygon word.
    const long long expectedSize = 512 + 12LL * mesh.getVertexCount(1) + 4 * polygonWords;
    EXPECT_EQ(fileSize(path.c_str()), expectedSize);

    const std::string bytes = readFile(path);
    // Both identification strings are NUL-terminated, at offsets 0 and 64.
    EXPECT_STREQ(bytes.data(), "PolyWorks File Ver 1.0");
    EXPECT_STREQ(bytes.data() + 64, "Form Tarvo GmbH Zevazo");
    // The vertex count is at 196 and the facet count at 204; a fresh write leaves the words at 212
    // and 216 zero, and 216 is the one set later to the length of a trailing block.
    EXPECT_EQ(wordAt(bytes, 196), mesh.getVertexCount(1));
    EXPECT_EQ(wordAt(bytes, 204), mesh.getFacetCount());
    EXPECT_EQ(wordAt(bytes, 212), 0);
    EXPECT_EQ(wordAt(bytes, 216), 0);

    std::ifstream in(path, std::ios::binary);
    unsigned char header[512];
    // swapped starts true, so the false seen afterwards must come from the call.
    bool swapped = true;
    EXPECT_TRUE(readPolHeader(in, header, swapped, expectedSize));
    EXPECT_FALSE(swapped);

    CFlatMesh back;
    EXPECT_TRUE(back.readPol(path.c_str()));
    EXPECT_EQ(vertexList(back), vertexList(mesh));
    EXPECT_EQ(cornerIndices(back), cornerIndices(mesh));
    // readPol marks the mesh modified and fills the box; its maximum x of 4 comes from the added
    // quad, but no edges are built.
    EXPECT_TRUE(back.modified);
    EXPECT_EQ(back.boundingBox.maxCorner[0], 4.0f);
    EXPECT_EQ(back.polygonEdges.count, 0);  // edges are not built by this reader

    // Read into a mesh that holds data: appended, the indices shifted past its vertices.
    const int v = back.getVertexCount(1), p = back.getFacetCount();
    // A second read into the same mesh appends, so polygon p + 3 is polygon 3 with every index
    // raised by v.
    EXPECT_TRUE(back.readPol(path.c_str()));
    ASSERT_EQ(back.getVertexCount(1), 2 * v);
    ASSERT_EQ(back.getFacetCount(), 2 * p);
    for (int k = 0; k < back.getCornerCount(p + 3); ++k)
        EXPECT_EQ(back.getCornerIndex(p + 3, k), back.getCornerIndex(3, k) + v);
}

TEST(PolFiles, ByteReversedFileReadsTheSameMesh)
{
    CFlatMesh mesh;
    buildMixedMesh(mesh);
    const std::string path = scratchPath("reversed.pol");
    ASSERT_TRUE(writePolFile(&mesh, path.c_str()));
    std::string bytes = readFile(path);
    // The six header words from 196 to 216 are byte-reversed, and then so is every 4-byte word
    // after the header.
    for (std::size_t at = 196; at < 220; at += 4)
        std::reverse(bytes.begin() + long(at), bytes.begin() + long(at) + 4);
    for (std::size_t at = 512; at + 4 <= bytes.size(); at += 4)
        std::reverse(bytes.begin() + long(at), bytes.begin() + long(at) + 4);
    writeFile(path, bytes);

    std::ifstream in(path, std::ios::binary);
    unsigned char header[512];
    // swapped starts false, so the true seen afterwards must come from the call; polHeaderInt then
    // yields the count in host order.
    bool swapped = false;
    EXPECT_TRUE(readPolHeader(in, header, swapped, (long long)bytes.size()));
    EXPECT_TRUE(swapped);
    EXPECT_EQ(polHeaderInt(header, polVertexCount), mesh.getVertexCount(1));

    CFlatMesh back;
    EXPECT_TRUE(back.readPol(path.c_str()));
    EXPECT_EQ(vertexList(back), vertexList(mesh));
    EXPECT_EQ(cornerIndices(back), cornerIndices(mesh));
    EXPECT_EQ(back.headerInt(CFlatMesh::headerVertexCount), mesh.getVertexCount(1));
}

TEST(PolFiles, ThirdBlockAndEmptyPolygonBlock)
{
    CFlatMesh mesh;
    buildIcosphere(mesh, 0);
    const std::string path = scratchPath("third.pol");
    ASSERT_TRUE(writePolFile(&mesh, path.c_str()));
    std::string bytes = readFile(path);
    // The word at 216 announces 40 extra bytes at the end; the reader must skip them and leave the
    // polygons as written.
    setWord(bytes, 216, 40);
    bytes.append(40, '\x7f');
    writeFile(path, bytes);
    CFlatMesh back;
    EXPECT_TRUE(back.readPol(path.c_str()));
    EXPECT_EQ(cornerIndices(back), cornerIndices(mesh));

    CFlatMesh points;
    meshfixture::addPoint(points, 1, 2, 3);
    meshfixture::addPoint(points, 4, 5, 6);
    ASSERT_TRUE(writePolFile(&points, path.c_str()));
    // Two vertices with no polygons: 512 + 2 * 12 bytes and no polygon words.
    EXPECT_EQ(fileSize(path.c_str()), 512 + 24);
    CFlatMesh pointsBack;
    EXPECT_TRUE(pointsBack.readPol(path.c_str()));
    EXPECT_EQ(vertexList(pointsBack), vertexList(points));
    EXPECT_EQ(pointsBack.getFacetCount(), 0);
}

TEST(PolFiles, PolygonWithVertexIndexVIsRemoved)
{
    CFlatMesh mesh;
    buildIcosphere(mesh, 0);
    const std::string path = scratchPath("invalid.pol");
    ASSERT_TRUE(writePolFile(&mesh, path.c_str()));
    std::string bytes = readFile(path);
    // Polygon 3 (words: 1, 3, i0, i1, i2): its second corner becomes V.
    const std::size_t polygonBlock = 512 + 12 * 12;
    // Offset 12 inside a 20-byte triangle is its second corner; 12 equals V, one past the last
    // valid index.
    setWord(bytes, polygonBlock + 3 * 20 + 12, 12);
    writeFile(path, bytes);
    CFlatMesh back;
    const std::string out = captureStdout([&] { EXPECT_TRUE(back.readPol(path.c_str())); });
    EXPECT_NE(out.find("pol-file contains 1 invalid polygon-definitions "), std::string::npos);
    // Only the bad triangle is dropped, and the others keep their order.
    ASSERT_EQ(back.getFacetCount(), 19);
    std::vector<std::vector<int>> expected = cornerIndices(mesh);
    expected.erase(expected.begin() + 3);
    EXPECT_EQ(cornerIndices(back), expected);
}

TEST(PolFiles, HostileFilesAreRefusedOrReadAsFarAsTheyHold)
{
    CFlatMesh mesh;
    buildIcosphere(mesh, 1);  // 42 vertices, 80 triangles
    const std::string path = scratchPath("hostile.pol");
    ASSERT_TRUE(writePolFile(&mesh, path.c_str()));
    const std::string good = readFile(path);
    // The polygon block starts after the 42 vertices of 12 bytes each; each triangle in it is 20
    // bytes, with its contour count at offset 0 and its corner count at offset 4.
    const std::size_t polygonBlock = 512 + 12 * 42;

    struct Case {
        const char *name;
        std::function<void(std::string &)> change;
        int facets;        // facets read, -1: refused with an empty mesh
        bool readWhole;    // the reader's answer
        const char *message;
    };
    const Case cases[] = {
        {"huge V", [](std::string &b) { setWord(b, 196, 0x7fffffff); }, -1, false, "counts do not match"},
        {"negative V", [](std::string &b) { setWord(b, 196, -5); }, -1, false, "counts do not match"},
        {"negative vertex block",
         [](std::string &b) {
             setWord(b, 200, -4);
             // The word at 200 turns negative while the word at 208 grows by 4 + 12 * 42; the file
             // is refused, and no message is checked.
             setWord(b, 208, wordAt(b, 208) + 4 + 12 * 42);
         },
         -1, false, nullptr},
        {"huge P", [](std::string &b) { setWord(b, 204, 0x7fffffff); }, -1, false, "counts do not match"},
        {"negative P", [](std::string &b) { setWord(b, 204, -1); }, -1, false, "counts do not match"},
        {"huge n", [&](std::string &b) { setWord(b, polygonBlock + 10 * 20 + 4, 1000000000); }, 10, false,
         "ends inside polygon 10"},
        {"negative n", [&](std::string &b) { setWord(b, polygonBlock + 7 * 20 + 4, -3); }, 7, false,
         "ends inside polygon 7"},
        {"huge c", [&](std::string &b) { setWord(b, polygonBlock + 5 * 20, 0x7fffffff); }, 5, false,
         "ends inside polygon 5"},
        {"no contour", [&](std::string &b) { setWord(b, polygonBlock, 0); }, 0, false, "ends inside polygon 0"},
        {"cut short", [](std::string &b) { b.resize(b.size() - 6); }, -1, false, nullptr},
        {"header only", [](std::string &b) { b.resize(300); }, -1, false, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = good;
        c.change(bytes);
        writeFile(path, bytes);
        CFlatMesh back;
        bool result = true;
        const std::string out = captureStdout([&] { result = back.readPol(path.c_str()); });
        EXPECT_EQ(result, c.readWhole);
        // A partial read keeps all 42 vertices and only the whole triangles that come before the
        // broken polygon; its answer is still false.
        if (c.facets < 0) {
            expectEmpty(back);
        } else {
            EXPECT_EQ(back.getFacetCount(), c.facets);
            EXPECT_EQ(back.getVertexCount(1), 42);
            for (int f = 0; f < back.getFacetCount(); ++f)
                EXPECT_EQ(back.getCornerCount(f), 3);
        }
        // Messages are searched for within the output rather than compared to it in full.
        if (c.message) {
            EXPECT_NE(out.find(c.message), std::string::npos) << out;
        }
    }

    // A file that cannot be opened answers false and leaves the mesh empty.
    CFlatMesh missing;
    EXPECT_FALSE(missing.readPol("/nonexistent-dir/none.pol"));
    expectEmpty(missing);
}
