/*
 * Tests the STL readers and writers of the flat mesh from end to end. Meshes are built with the
 * fixture helpers and written into scratch files, either by writeBinaryStl or by the local
 * asciiStl and binaryStl builders. They are read back with readStl, readBinaryStl, readAsciiStl or
 * readFlatBinaryStl and compared corner by corner. A binary file has an 80-byte header, a 4-byte
 * facet count and 50 bytes per facet (normal, three corners, two attribute bytes), so sizes are
 * checked as 84 + 50 T. Several cases reuse one scratch path, so each writes its file before
 * reading it. Reader messages go to stdout and are captured to check the counts they report.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <sstream>

#include "platform/file_size.h"
#include "formats/stl.h"
#include "mesh/flat_mesh.h"
#include "support/mesh_fixtures.h"
#include "support/capture_output.h"

using meshfixture::addFace;
using meshfixture::buildIcosphere;
using meshfixture::cornerIndices;
using meshfixture::facetCorners;
using meshfixture::readFile;
using meshfixture::scratchPath;
using meshfixture::vertexList;
using meshfixture::writeFile;

namespace {

// An ascii STL text of the mesh's triangles, coordinates with 9 significant digits.
std::string asciiStl(const Mesh::CBaseMesh &mesh, const char *vertexWord = "vertex")
{
    std::ostringstream out;
    // Nine significant digits print any float so that reading it back gives the same float, which
    // lets the ascii and binary reads of one mesh compare exactly.
    out.precision(9);
    out << "solid icosphere\n";
    for (const auto &facet : facetCorners(mesh)) {
        // Every facet gets the same fixed normal; the tests using this text compare corners only.
        out << "  facet normal 0 0 1\n    outer loop\n";
        for (const auto &c : facet)
            out << "      " << vertexWord << " " << c[0] << " " << c[1] << " " << c[2] << "\n";
        out << "    endloop\n  endfacet\n";
    }
    out << "endsolid icosphere\n";
    return out.str();
}

// Builds a binary STL by hand: an 80-byte zero header, the given count, then one record per
// triangle. The count may differ from triangles.size() so that damaged or mismatched files can be
// made.
std::string binaryStl(const std::vector<std::array<float, 9>> &triangles, std::uint32_t count, bool bigEndian)
{
    std::string bytes(80, '\0');
    // put appends the four bytes of a 32-bit value in host order, or reversed when bigEndian is
    // set; on a little-endian host the count 2 becomes 02 00 00 00, and 00 00 00 02 reversed.
    auto put = [&bytes, bigEndian](const void *p) {
        char b[4];
        std::memcpy(b, p, 4);
        if (bigEndian) {
            std::swap(b[0], b[3]);
            std::swap(b[1], b[2]);
        }
        bytes.append(b, 4);
    };
    // The count goes through put as well, so a big-endian file has its count reversed along with
    // every float.
    put(&count);
    for (const auto &t : triangles) {
        const float normal[3] = {0, 0, 1};
        for (float n : normal)
            put(&n);
        for (float c : t)
            put(&c);
        // Two zero attribute bytes close each record: 12 floats of 4 bytes plus 2 gives 50 bytes.
        bytes.append(2, '\0');
    }
    return bytes;
}

using testsupport::captureStdout;
using testsupport::countOf;

}  // namespace

TEST(StlFiles, IcosphereReadsTheSameFromBinaryAndAscii)
{
    CFlatMesh sphere;
    // Level 3 subdivides the 20 icosahedron faces three times, giving 20 * 4^3 = 1280 facets and
    // 10 * 4^3 + 2 = 642 vertices, at radius 2.
    buildIcosphere(sphere, 3, 2.0);
    ASSERT_EQ(sphere.getFacetCount(), 1280);
    const std::string binaryPath = scratchPath("ico.stl");
    const std::string asciiPath = scratchPath("ico-ascii.stl");
    // A null list with count -1 asks for every facet, as the size check 84 + 50 * 1280 confirms.
    ASSERT_TRUE(sphere.writeBinaryStl(binaryPath.c_str(), nullptr, -1));
    EXPECT_EQ(fileSize(binaryPath.c_str()), 84 + 50 * 1280);
    writeFile(asciiPath, asciiStl(sphere));

    // The binary file is exactly 84 + 50 T bytes for its stored count, and the ascii text is not,
    // so isBinaryStl must tell them apart.
    EXPECT_TRUE(isBinaryStl(binaryPath.c_str()));
    EXPECT_FALSE(isBinaryStl(asciiPath.c_str()));
    CFlatMesh fromBinary, fromAscii;
    EXPECT_TRUE(readStl(&fromBinary, binaryPath.c_str()));
    EXPECT_TRUE(readStl(&fromAscii, asciiPath.c_str()));

    // Stitched: the 642 shared vertices of the sphere, not three per facet.
    EXPECT_EQ(fromBinary.getVertexCount(1), 642);
    EXPECT_EQ(fromBinary.getFacetCount(), 1280);
    // Binary corners are floats written from floats, so they compare exactly with the source
    // sphere.
    EXPECT_EQ(facetCorners(fromBinary), facetCorners(sphere));
    // The ascii and binary reads must give the same vertex order and the same corner indices after
    // welding, not just the same geometry.
    EXPECT_EQ(vertexList(fromAscii), vertexList(fromBinary));
    EXPECT_EQ(cornerIndices(fromAscii), cornerIndices(fromBinary));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(fromAscii.boundingBox.minCorner[i], fromBinary.boundingBox.minCorner[i]);
        EXPECT_EQ(fromAscii.boundingBox.maxCorner[i], fromBinary.boundingBox.maxCorner[i]);
        // The maximum corner is checked against the radius 2 passed to buildIcosphere.
        EXPECT_NEAR(fromBinary.boundingBox.maxCorner[i], 2.0, 1e-6);
    }
    EXPECT_GT(fromBinary.polygonEdges.count, 0);
    EXPECT_TRUE(fromBinary.modified);

    // Written again: 84 + 50 T bytes, and the same triangles once more.
    const std::string againPath = scratchPath("ico-again.stl");
    // Writes the ascii-read mesh back to binary, so a read, write and read cycle must keep the
    // triangles and their order.
    ASSERT_TRUE(fromAscii.writeBinaryStl(againPath.c_str(), nullptr, -1));
    EXPECT_EQ(fileSize(againPath.c_str()), 84 + 50 * 1280);
    CFlatMesh again;
    EXPECT_TRUE(readStl(&again, againPath.c_str()));
    EXPECT_EQ(facetCorners(again), facetCorners(fromAscii));
}

TEST(StlFiles, WriterSplitsPolygonsAndWritesItsHeader)
{
    CFlatMesh mesh;
    // A quad, a pentagon, a hexagon and a heptagon in the plane z = 0 and a facet of 2 corners.
    std::vector<int> sizes = {4, 5, 6, 7};
    std::vector<std::vector<int>> polygons;
    for (std::size_t p = 0; p < sizes.size(); ++p) {
        std::vector<int> corners;
        for (int k = 0; k < sizes[p]; ++k) {
            // Corners sit evenly on a unit circle in counter-clockwise order. Polygon p is shifted
            // 10 p along x, so no two polygons share points.
            const double a = 2.0 * M_PI * k / sizes[p];
            corners.push_back(meshfixture::addPoint(mesh, float(10 * p + std::cos(a)), float(std::sin(a)), 0.0f));
        }
        addFace(mesh, corners);
        polygons.push_back(corners);
    }
    // The two-corner facet yields no triangle, so it adds nothing to the file size.
    addFace(mesh, {0, 1});
    const std::string path = scratchPath("polygons.stl");
    ASSERT_TRUE(mesh.writeBinaryStl(path.c_str(), nullptr, -1));
    const std::string bytes = readFile(path);
    // An n-gon splits into n - 2 triangles, so sizes 4 to 7 give 2 + 3 + 4 + 5 = 14 triangles and
    // the 2-corner facet gives none.
    const int triangles = 2 + 3 + 4 + 5;
    ASSERT_EQ(bytes.size(), std::size_t(84 + 50 * triangles));
    // The first 73 header bytes are fixed text, and bytes 73 to 79 must be zero.
    EXPECT_EQ(bytes.substr(0, 73), "Binary Big-Endian STL-File generated  by Tarvo GmbH, Zevazo, Rezoradezoz.");
    EXPECT_EQ(bytes.substr(73, 7), std::string(7, '\0'));
    std::uint32_t count = 0;
    // memcpy reads the count in host byte order.
    std::memcpy(&count, bytes.data() + 80, 4);
    EXPECT_EQ(count, std::uint32_t(triangles));

    // The triangles are those of CPolyTriangulator, polygon by polygon, with unit normals +z.
    int record = 0;
    for (int p = 0; p < 4; ++p) {
        // CPolyTriangulator must yield the writer's triangles in the same order, so record numbers
        // run through the polygons in facet order.
        Mesh::CPolyTriangulator split(&mesh, p);
        int corner[3];
        while (split.nextTriangle(corner[0], corner[1], corner[2])) {
            float values[12];
            // 48 bytes are 12 floats: the normal at 0 to 2, then x, y and z of corner k at 3 + 3k.
            std::memcpy(values, bytes.data() + 84 + 50 * record, 48);
            // Every polygon lies in z = 0 with counter-clockwise corners, so its unit normal is
            // +z.
            EXPECT_NEAR(values[2], 1.0f, 1e-6);
            for (int k = 0; k < 3; ++k) {
                CLocalVertex3f c;
                mesh.getCorner(p, corner[k], c);
                EXPECT_EQ(values[3 + 3 * k], c[0]);
                EXPECT_EQ(values[4 + 3 * k], c[1]);
            }
            // Byte 48 of a record is the first attribute byte, which the writer leaves zero.
            EXPECT_EQ(bytes[84 + 50 * record + 48], '\0');
            ++record;
        }
    }
    EXPECT_EQ(record, triangles);

    // A list: facet 2 only; a count beyond the facet count is cut to it.
    const int two = 2;
    // A list holding only facet index 2, the hexagon, writes its 4 triangles.
    ASSERT_TRUE(mesh.writeBinaryStl(path.c_str(), &two, 1));
    EXPECT_EQ(fileSize(path.c_str()), 84 + 50 * 4);
    // The count 7 is cut to the 5 facets, so only 3, 0, 1, 2, 3 are used. That gives 5 + 2 + 3 + 4
    // + 5 = 19 triangles, with facet 3 written twice and facet 4 not at all.
    const int list[7] = {3, 0, 1, 2, 3, 0, 1};
    ASSERT_TRUE(mesh.writeBinaryStl(path.c_str(), list, 7));
    EXPECT_EQ(fileSize(path.c_str()), 84 + 50 * (5 + 2 + 3 + 4 + 5));

    // A degenerate triangle gets the zero normal.
    CFlatMesh flat;
    // Three equal points give a zero cross product, which cannot be normalised, so the writer
    // stores 0 0 0 as the normal.
    addFace(flat, {meshfixture::addPoint(flat, 1, 1, 1), meshfixture::addPoint(flat, 1, 1, 1),
                   meshfixture::addPoint(flat, 1, 1, 1)});
    ASSERT_TRUE(flat.writeBinaryStl(path.c_str(), nullptr, -1));
    // The array is prefilled with 9 so that a missing write would show.
    float normal[3] = {9, 9, 9};
    std::memcpy(normal, readFile(path).data() + 84, 12);
    EXPECT_EQ(normal[0], 0.0f);
    EXPECT_EQ(normal[1], 0.0f);
    EXPECT_EQ(normal[2], 0.0f);

    // A path in a missing directory cannot be opened, so the writer returns false.
    EXPECT_FALSE(mesh.writeBinaryStl("/nonexistent-dir/x.stl", nullptr, -1));
}

TEST(StlFiles, BinaryByCountOrByReversedCount)
{
    // The two triangles share the edge (1,0,0)-(0,1,0), so their 6 corners weld into 4 vertices.
    const std::vector<std::array<float, 9>> triangles = {{0, 0, 0, 1, 0, 0, 0, 1, 0}, {1, 0, 0, 1, 1, 0, 0, 1, 0}};
    const std::string little = scratchPath("little.stl");
    const std::string big = scratchPath("big.stl");
    writeFile(little, binaryStl(triangles, 2, false));
    // In the big-endian file every float and the count are byte-reversed. Its stored count matches
    // the 84 + 50 * 2 size only when read reversed, and both files must be accepted with the same
    // corners.
    writeFile(big, binaryStl(triangles, 2, true));
    EXPECT_TRUE(isBinaryStl(little.c_str()));
    EXPECT_TRUE(isBinaryStl(big.c_str()));
    CFlatMesh a, b;
    EXPECT_TRUE(readStl(&a, little.c_str()));
    EXPECT_TRUE(readStl(&b, big.c_str()));
    EXPECT_EQ(a.getFacetCount(), 2);
    EXPECT_EQ(a.getVertexCount(1), 4);
    EXPECT_EQ(facetCorners(b), facetCorners(a));

    // N = 0: an 84-byte file, an empty mesh.
    const std::string empty = scratchPath("empty.stl");
    // A count of 0 with no records is still a valid binary file: 84 bytes, read as an empty mesh.
    writeFile(empty, binaryStl({}, 0, false));
    CFlatMesh none;
    EXPECT_TRUE(isBinaryStl(empty.c_str()));
    EXPECT_TRUE(readStl(&none, empty.c_str()));
    EXPECT_EQ(none.getFacetCount(), 0);
}

TEST(StlFiles, FacetWrittenTwiceKeepsTheFileOrderOfItsFirstCopy)
{
    // One triangle twice: 84 + 2 x 50 bytes. The import finish turns the later copy only, so the
    // first keeps the corner order of the file.
    const std::string path = scratchPath("twice.stl");
    const std::array<float, 9> triangle = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    // With two identical triangles the reader keeps both facets, while their corners weld into 3
    // vertices shared by the 2 facets.
    writeFile(path, binaryStl({triangle, triangle}, 2, false));
    ASSERT_EQ(readFile(path).size(), 84u + 2 * 50u);
    CFlatMesh mesh;
    // The reader prints progress, and capturing it keeps the test log quiet.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(readStl(&mesh, path.c_str()));
    testing::internal::GetCapturedStdout();
    using Corners = std::vector<std::array<float, 3>>;
    const Corners inFile = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const auto facets = facetCorners(mesh);
    ASSERT_EQ(facets.size(), 2u);
    EXPECT_EQ(facets[0], inFile);
    // The second copy comes back with its first and last corners swapped.
    EXPECT_EQ(facets[1], (Corners{{0, 1, 0}, {1, 0, 0}, {0, 0, 0}}));
    EXPECT_EQ(mesh.getVertexCount(1), 3);
}

TEST(StlFiles, VerticesWeldOnlyWhenAllCoordinatesAreEqual)
{
    // The NaNs differ in payload string and sign, so welding cannot rest on matching bit patterns.
    const float nan = std::nanf(""), negNan = -std::nanf("7");
    using Facets = std::vector<std::array<float, 9>>;
    // A pool of corners: duplicates, -0 beside +0, NaNs of both signs in every coordinate.
    const std::vector<std::array<float, 3>> pool = {{0, 0, 0},    {-0.0f, 0, -0.0f}, {1, 0, 0},   {0, 1, 0},
                                                    {0, 0, nan},  {0, nan, 0},       {nan, 0, 0}, {1, negNan, 1},
                                                    {nan, nan, nan}, {0.5f, 0.5f, 0}};
    // 120 facets draw their corners from the pool with a fixed seed, so every run repeats exactly.
    Facets random;
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> pick(0, static_cast<int>(pool.size()) - 1);
    for (int f = 0; f < 120; ++f) {
        std::array<float, 9> t;
        for (int k = 0; k < 3; ++k) {
            const auto &corner = pool[pick(rng)];
            std::copy(corner.begin(), corner.end(), t.begin() + 3 * k);
        }
        random.push_back(t);
    }
    const struct {
        const char *name;
        Facets facets;
    } cases[] = {
        {"one facet with a NaN corner", {{0, 0, 0, 0, 0, nan, 1, 0, 0}}},
        {"NaN corners between duplicates",
         {{0, 0, 0, 1, 0, 0, 0, 1, 0}, {1, 0, 0, 0, nan, 0, 0, 1, 0}, {0, 1, 0, 1, 0, 0, 0, 0, 0},
          {0, 0, 0, 0, nan, 0, nan, 0, 0}, {0, 1, 0, 0, 0, 0, 1, 0, 0}}},
        {"signed zeros weld, signed NaNs do not", {{0, 0, 0, -0.0f, 0, -0.0f, 1, negNan, 1}, {1, negNan, 1, 0, 0, -0.0f, 1, 0, 0}}},
        {"random corners from a pool with NaNs", random},
    };
    // same treats any two NaNs as equal, since a NaN read back can only be checked by being NaN.
    auto same = [](float a, float b) { return (std::isnan(a) && std::isnan(b)) || a == b; };
    // weld is plain float == on all three coordinates, so -0 welds with +0 and a NaN never welds,
    // not even with itself.
    auto weld = [](const float *a, const float *b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; };
    const std::string path = scratchPath("weld.stl");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const int count = static_cast<int>(c.facets.size());
        const std::string bytes = binaryStl(c.facets, static_cast<std::uint32_t>(count), false);
        ASSERT_EQ(bytes.size(), 84u + 50u * count);
        writeFile(path, bytes);
        CFlatMesh mesh;
        // The reader reports on stdout how many vertices it drops; that report is checked below.
        std::string out = captureStdout([&] { EXPECT_TRUE(readStl(&mesh, path.c_str())); });
        ASSERT_EQ(mesh.getFacetCount(), count);

        // Every corner comes back where it was.
        const auto corners = facetCorners(mesh);
        for (int f = 0; f < count; ++f)
            for (int k = 0; k < 3; ++k)
                for (int i = 0; i < 3; ++i)
                    EXPECT_TRUE(same(corners[f][k][i], c.facets[f][3 * k + i])) << f << " " << k << " " << i;

        // Two corners share a vertex exactly when all their coordinates compare equal.
        const auto indices = cornerIndices(mesh);
        int distinct = 0;
        // a runs over all 3 T corners, where corner a is slot a % 3 of facet a / 3.
        for (int a = 0; a < 3 * count; ++a) {
            const float *pa = &c.facets[a / 3][3 * (a % 3)];
            bool earlier = false;
            for (int b = 0; b < 3 * count; ++b) {
                const float *pb = &c.facets[b / 3][3 * (b % 3)];
                // shared holds when the reader gave both corners the same vertex index.
                const bool shared = indices[a / 3][a % 3] == indices[b / 3][b % 3];
                if (a != b) {
                    EXPECT_EQ(shared, weld(pa, pb)) << a << " " << b;
                }
                // A corner counts as distinct when no earlier corner welds to it, so distinct is
                // the number of vertices that should remain. For example, (0,0,0), (-0,0,-0) and
                // (1,0,0) give 2.
                if (b < a && weld(pa, pb))
                    earlier = true;
            }
            if (!earlier)
                ++distinct;
        }
        EXPECT_EQ(mesh.getVertexCount(1), distinct);
        // The reader starts from 3 T corners and reports the surplus, 3 T - distinct, as deleted.
        EXPECT_NE(out.find("will delete " + std::to_string(3 * count - distinct) + " Vertices."), std::string::npos)
            << out;
    }
}

TEST(StlFiles, TruncatedOrShortBinaryFilesAreReadOnlyAsFarAsTheyGo)
{
    CFlatMesh sphere;
    // Level 2 gives 320 facets.
    buildIcosphere(sphere, 2);
    const std::string path = scratchPath("cut.stl");
    ASSERT_TRUE(sphere.writeBinaryStl(path.c_str(), nullptr, -1));
    const std::string whole = readFile(path);

    // Cut inside facet 10: the count still says 320.
    writeFile(path, whole.substr(0, 84 + 50 * 10 + 17));
    // The size no longer fits the stored count, so the file is not taken as binary, and
    // readBinaryStl is called directly.
    EXPECT_FALSE(isBinaryStl(path.c_str()));
    CFlatMesh cut;
    // The reader keeps the 10 complete facets, returns false and prints how far it got.
    std::string out = captureStdout([&] { EXPECT_FALSE(readBinaryStl(&cut, path.c_str())); });
    EXPECT_EQ(cut.getFacetCount(), 10);
    EXPECT_NE(out.find("ends after 10 of 320"), std::string::npos);

    // A count far beyond the file.
    std::string huge = whole.substr(0, 84 + 50 * 3);
    // The count claims 0xFFFFFFFF facets while only 3 records follow, so reading has to stop at
    // the end of the file.
    const std::uint32_t many = 0xFFFFFFFFu;
    std::memcpy(&huge[80], &many, 4);
    writeFile(path, huge);
    CFlatMesh three;
    captureStdout([&] { EXPECT_FALSE(readBinaryStl(&three, path.c_str())); });
    EXPECT_EQ(three.getFacetCount(), 3);

    // No complete count: false, the mesh untouched.
    writeFile(path, whole.substr(0, 82));
    CFlatMesh untouched;
    EXPECT_FALSE(isBinaryStl(path.c_str()));
    EXPECT_FALSE(readBinaryStl(&untouched, path.c_str()));
    // No vertices are added when the count cannot be read.
    EXPECT_EQ(untouched.getVertexCount(1), 0);

    // Not there at all.
    CFlatMesh missing;
    // modified is cleared first, so the check below shows that readStl sets it even when the file
    // is missing.
    missing.modified = false;
    EXPECT_FALSE(readStl(&missing, "/nonexistent-dir/none.stl"));
    EXPECT_TRUE(missing.modified);
    EXPECT_EQ(missing.getFacetCount(), 0);
}

TEST(StlFiles, AsciiTokens)
{
    struct Case {
        const char *name;
        const char *text;
        int facets;
        const char *message;  // expected in the output, or null
        float firstX;         // x of the first vertex of facet 0
    };
    // A 3000-character comment line and a 2000-character solid name check that over-long lines and
    // words neither stop nor shift the reading.
    const std::string longLine = "# " + std::string(3000, 'x') + "\n";
    const std::string longWord = "solid " + std::string(2000, 'w') + "\n";
    const std::string longLineText = longLine + "facet\nvertex 7 0 0\nvertex 1 0 0\nvertex 0 1 0\nendfacet\n";
    const std::string longWordText = longWord + "facet\nvertex 7 0 0\nvertex 1 0 0\nvertex 0 1 0\nendfacet\n";
    // A fourth vertex is reported and ignored, so the facet is kept. An endfacet after two
    // vertices drops that facet, which makes the next one facet 0 with x = 5.
    const Case cases[] = {
        {"leading point", "facet\n vertex .5 -.25 +2\n vertex 1 0 0\n vertex 0 1 0\nendfacet\n", 1, nullptr, 0.5f},
        {"mixed case", "FACET\n VERTEX 3 0 0\n Vertex 1 0 0\n vErTeX 0 1 0\nEndFacet\n", 1, nullptr, 3.0f},
        {"four vertices", "facet\nvertex 4 0 0\nvertex 1 0 0\nvertex 0 1 0\nvertex 9 9 9\nendfacet\n", 1,
         "not a triangle !", 4.0f},
        {"two vertices dropped",
         "facet\nvertex 1 0 0\nvertex 0 1 0\nendfacet\nfacet\nvertex 5 0 0\nvertex 6 0 0\nvertex 5 1 0\nendfacet\n", 1,
         "endfacet on incomplete facet ! ", 5.0f},
        {"long skipped line", longLineText.c_str(), 1, nullptr, 7.0f},
        {"long word", longWordText.c_str(), 1, nullptr, 7.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = scratchPath("ascii.stl");
        writeFile(path, c.text);
        CFlatMesh mesh;
        // readAsciiStl returns true for every case here, including those that print a message.
        const std::string out = captureStdout([&] { EXPECT_TRUE(readAsciiStl(&mesh, path.c_str())); });
        ASSERT_EQ(mesh.getFacetCount(), c.facets);
        CLocalVertex3f first;
        mesh.getCorner(0, 0, first);
        EXPECT_EQ(first[0], c.firstX);
        // Each message must appear exactly once when the case names it, told apart by its first
        // letter, and never otherwise.
        EXPECT_EQ(countOf(out, "not a triangle !"), c.message && c.message[0] == 'n' ? 1 : 0);
        EXPECT_EQ(countOf(out, "endfacet on incomplete facet ! "), c.message && c.message[0] == 'e' ? 1 : 0);
    }
    // The leading-point vertex reads all three coordinates.
    const std::string path = scratchPath("ascii.stl");
    writeFile(path, cases[0].text);
    CFlatMesh mesh;
    // Case 0 is read again to check the y and z written as -.25 and +2.
    readAsciiStl(&mesh, path.c_str());
    CLocalVertex3f first;
    mesh.getCorner(0, 0, first);
    EXPECT_EQ(first[1], -0.25f);
    EXPECT_EQ(first[2], 2.0f);
}

TEST(StlFiles, FlatRecordsAndSampledWriter)
{
    CFlatMesh sphere;
    buildIcosphere(sphere, 2);
    const std::string path = scratchPath("flat.stl");
    ASSERT_TRUE(sphere.writeBinaryStl(path.c_str(), nullptr, -1));
    CStlFacet *facets = nullptr;
    // readFlatBinaryStl allocates one CStlFacet per facet and returns the count, 320 here; the
    // caller frees the array with delete[].
    std::string out = captureStdout([&] { EXPECT_EQ(readFlatBinaryStl(path.c_str(), &facets), 320); });
    EXPECT_NE(out.find("read flat binary STL"), std::string::npos);
    ASSERT_NE(facets, nullptr);
    CLocalVertex3f c;
    sphere.getCorner(7, 1, c);
    // corner1 of record 7 matches corner 1 of facet 7 as written.
    EXPECT_EQ(facets[7].corner1[0], c[0]);
    EXPECT_EQ(facets[7].corner1[2], c[2]);
    delete[] facets;

    // A count beyond the limit, or beyond what the file holds: nothing is allocated.
    std::string bytes = readFile(path);
    // 100000001 is above the reader's limit, so 0 is returned and facets stays null.
    const std::uint32_t tooMany = 100000001u;
    std::memcpy(&bytes[80], &tooMany, 4);
    writeFile(path, bytes);
    captureStdout([&] { EXPECT_EQ(readFlatBinaryStl(path.c_str(), &facets), 0); });
    EXPECT_EQ(facets, nullptr);
    // 321 is one more than the 320 records the file holds, so the size no longer fits and nothing
    // is read.
    const std::uint32_t oneMore = 321u;
    std::memcpy(&bytes[80], &oneMore, 4);
    writeFile(path, bytes);
    captureStdout([&] { EXPECT_EQ(readFlatBinaryStl(path.c_str(), &facets), 0); });
    EXPECT_EQ(facets, nullptr);

    // Sampled: disabled, all, half; an empty mesh writes an empty file.
    EXPECT_FALSE(writeSampledStl(&sphere, path.c_str(), false, 500));
    // A last argument of 1000 keeps all 320 facets and 500 keeps half, 160.
    ASSERT_TRUE(writeSampledStl(&sphere, path.c_str(), true, 1000));
    EXPECT_EQ(fileSize(path.c_str()), 84 + 50 * 320);
    ASSERT_TRUE(writeSampledStl(&sphere, path.c_str(), true, 500));
    EXPECT_EQ(fileSize(path.c_str()), 84 + 50 * 160);
    CFlatMesh empty;
    // An empty mesh still gets a header and a zero count: 84 bytes.
    ASSERT_TRUE(writeSampledStl(&empty, path.c_str(), true, 10));
    EXPECT_EQ(fileSize(path.c_str()), 84);
}

TEST(StlFiles, ByteSwappedValues)
{
    const std::uint32_t v = 0x11223344u;
    // byteSwappedValue reverses as many bytes as the type has: four for uint32, two for uint16.
    EXPECT_EQ(byteSwappedValue(v), 0x44332211u);
    const std::uint16_t s = 0xA1B2u;
    EXPECT_EQ(byteSwappedValue(s), 0xB2A1u);
    const double d = 1.5;
    // Swapping twice restores the double whatever the host byte order.
    EXPECT_EQ(byteSwappedValue(byteSwappedValue(d)), 1.5);
    // A length of 3 leaves byte 0 of the image at zero.
    const CByteImage odd = byteSwapped(&v, 3);
    EXPECT_EQ(odd.bytes[0], 0);
    // Results are values: a second call does not change the first.
    const CByteImage first = byteSwapped(&v, 4);
    const std::uint32_t w = 0x01020304u;
    const CByteImage second = byteSwapped(&w, 4);
    EXPECT_EQ(first.bytes[0], 0x11);
    EXPECT_EQ(second.bytes[0], 0x01);
}

TEST(FileSize, MissingEmptyAndPresent)
{
    // fileSize returns -1 for a path that cannot be found, and otherwise the byte count, 0
    // included.
    EXPECT_EQ(fileSize("/nonexistent-dir/none"), -1);
    const std::string path = scratchPath("size.bin");
    writeFile(path, "");
    EXPECT_EQ(fileSize(path.c_str()), 0);
    writeFile(path, std::string(1234, 'a'));
    EXPECT_EQ(fileSize(path.c_str()), 1234);
}
