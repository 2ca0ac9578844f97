/*
 * Checks the SMF and OBJ readers and writers on CFlatMesh meshes. OBJ files keep polygons of any
 * corner count, while the SMF writer splits every facet into triangles, so a round trip through
 * SMF keeps the vertices but not the facets. readText writes a given text to one scratch file and
 * runs a reader on it with standard output captured. It then gathers the answer, the messages, the
 * vertex coordinates and the zero-based corner lists, so the line-by-line cases compare plain
 * values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "formats/smf_obj.h"
#include "mesh/flat_mesh.h"
#include "support/mesh_fixtures.h"
#include "support/capture_output.h"

using meshfixture::addFace;
using meshfixture::cornerIndices;
using meshfixture::readFile;
using meshfixture::scratchPath;
using meshfixture::vertexList;
using meshfixture::writeFile;
using testsupport::captureStdout;

namespace {

// A triangle, a quad and a pentagon on seven shared vertices.
void buildMixed(CFlatMesh &mesh)
{
    // Points 2, 5 and 6 lie off the plane z = 0, so the quad and the pentagon are not flat; the
    // pentagon shares vertices 1, 2 and 6 with the other faces.
    const float p[7][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0.5f}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0.25f}, {1.5f, 2, 1}};
    for (const auto &c : p)
        meshfixture::addPoint(mesh, c[0], c[1], c[2]);
    addFace(mesh, {0, 1, 2});
    addFace(mesh, {0, 2, 3, 6});
    addFace(mesh, {1, 4, 5, 6, 2});
}

// What a reader left behind: its boolean answer, everything it printed, and the mesh as coordinate
// triples and corner-index lists.
struct Read {
    bool answer = false;
    std::string out;
    std::vector<std::array<float, 3>> vertices;
    std::vector<std::vector<int>> faces;
};

// reader is readObj or readSmf, both taking the mesh and a path; every call reuses the same
// scratch file name.
Read readText(const std::string &text, bool (*reader)(Mesh::CBaseMesh *, const char *))
{
    const std::string path = scratchPath("read.txt");
    writeFile(path, text);
    CFlatMesh mesh;
    Read r;
    r.out = captureStdout([&] { r.answer = reader(&mesh, path.c_str()); });
    r.vertices = vertexList(mesh);
    r.faces = cornerIndices(mesh);
    return r;
}

}  // namespace

TEST(SmfObjFiles, ObjRoundTripKeepsEveryPolygon)
{
    CFlatMesh mesh;
    buildMixed(mesh);
    const std::string path = scratchPath("mixed.obj");
    ASSERT_TRUE(writeObj(&mesh, path.c_str()));
    CFlatMesh back;
    ASSERT_TRUE(readObj(&back, path.c_str()));
    EXPECT_EQ(vertexList(back), vertexList(mesh));
    EXPECT_EQ(cornerIndices(back), cornerIndices(mesh));
    // Reading leaves the mesh flagged as modified.
    EXPECT_TRUE(back.modified);
    // The bounding box read back reaches y = 2, the y of point (1.5, 2, 1).
    EXPECT_EQ(back.getBoundingBox().maxCorner[1], 2.0f);
}

TEST(SmfObjFiles, SmfHoldsTheTrianglesOfEveryFacet)
{
    struct Case {
        const char *name;
        int corners;  // of a regular polygon; 4 with several quads
        int facets;
        int triangles;
    };
    // A polygon of n corners becomes n - 2 triangles: a heptagon gives 5, a hexagon 4, a nonagon
    // 7, and six quads give 12.
    const Case cases[] = {{"quads", 4, 6, 12}, {"heptagon", 7, 1, 5}, {"hexagon", 6, 1, 4}, {"nonagon", 9, 1, 7}};
    for (const Case &c : cases) {
        CFlatMesh mesh;
        // A 4 x 3 grid of points numbered row by row as 4 * j + i, with z = 0.1 * i * j so the
        // quads are bent; each quad runs (i, j), (i+1, j), (i+1, j+1), (i, j+1).
        if (c.corners == 4) {
            for (int j = 0; j <= 2; ++j)
                for (int i = 0; i <= 3; ++i)
                    meshfixture::addPoint(mesh, float(i), float(j), 0.1f * i * j);
            for (int j = 0; j < 2; ++j)
                for (int i = 0; i < 3; ++i)
                    addFace(mesh, {4 * j + i, 4 * j + i + 1, 4 * j + i + 5, 4 * j + i + 4});
        } else {
            // Otherwise one flat regular polygon with its corners on the unit circle.
            std::vector<int> ring;
            for (int k = 0; k < c.corners; ++k)
                ring.push_back(meshfixture::addPoint(mesh, float(std::cos(2 * M_PI * k / c.corners)),
                                                     float(std::sin(2 * M_PI * k / c.corners)), 0.0f));
            addFace(mesh, ring);
        }
        const std::string path = scratchPath("facets.smf");
        ASSERT_TRUE(writeSmf(&mesh, path.c_str())) << c.name;
        CFlatMesh back;
        ASSERT_TRUE(readSmf(&back, path.c_str())) << c.name;
        EXPECT_EQ(vertexList(back), vertexList(mesh)) << c.name;
        ASSERT_EQ(back.getFacetCount(), c.triangles) << c.name;
        for (int f = 0; f < back.getFacetCount(); ++f)
            EXPECT_EQ(back.getCornerCount(f), 3) << c.name;
        // Together the triangles cover each facet.
        EXPECT_NEAR(back.getTotalArea(), mesh.getTotalArea(), 1e-6 * mesh.getTotalArea()) << c.name;
        if (c.corners != 4) {
            const double n = c.corners;
            // A regular n-gon in the unit circle has area n/2 * sin(2π/n); for the hexagon that is
            // 3 * sin 60° ≈ 2.598.
            EXPECT_NEAR(back.getTotalArea(), 0.5 * n * std::sin(2 * M_PI / n), 1e-5) << c.name;
        }
    }
}

TEST(SmfObjFiles, ExactTextOfTheWriters)
{
    CFlatMesh mesh;
    meshfixture::addPoint(mesh, 0, 0, 0);
    // The expected text prints 0.123456789f as 0.12345679, 12345678.9f as 12345679 and -1e-5f as
    // -9.9999997e-06: eight significant digits, with an exponent for small values.
    meshfixture::addPoint(mesh, 0.123456789f, 12345678.9f, -1e-5f);
    meshfixture::addPoint(mesh, 1.5f, 2, 3);
    meshfixture::addPoint(mesh, 0, 1, 0);
    addFace(mesh, {0, 1, 2, 3});
    const std::string head =
        "# by Tarvo GmbH, Zevazo, Rezoradezoz.\n"
        "# num Vertices=4 num (non) triangular faces=1\n"
        "v 0 0 0\n"
        "v 0.12345679 12345679 -9.9999997e-06\n"
        "v 1.5 2 3\n"
        "v 0 1 0\n"
        "# start list of faces.\n";
    const std::string smf = scratchPath("exact.smf"), obj = scratchPath("exact.obj");
    ASSERT_TRUE(writeSmf(&mesh, smf.c_str()));
    ASSERT_TRUE(writeObj(&mesh, obj.c_str()));
    // Both headers count the quad as one face; SMF writes it as triangles (1, 2, 3) and (3, 4, 1),
    // OBJ as one line of four one-based indices.
    EXPECT_EQ(readFile(smf), "# SMF-File generated \n" + head + "f 1 2 3\nf 3 4 1\n");
    EXPECT_EQ(readFile(obj), "# OBJ-File generated \n" + head + "f 1 2 3 4\n");

    // A mesh with one vertex and no faces still gets the face-list comment and a face count of 0.
    CFlatMesh points;
    meshfixture::addPoint(points, 1, 2, 3);
    ASSERT_TRUE(writeObj(&points, obj.c_str()));
    EXPECT_EQ(readFile(obj), "# OBJ-File generated \n# by Tarvo GmbH, Zevazo, Rezoradezoz.\n"
                             "# num Vertices=1 num (non) triangular faces=0\nv 1 2 3\n# start list of faces.\n");

    // A path in a folder that does not exist makes every writer and reader return false.
    EXPECT_FALSE(writeSmf(&mesh, "/nonexistent-folder/x.smf"));
    EXPECT_FALSE(writeObj(&mesh, "/nonexistent-folder/x.obj"));
    EXPECT_FALSE(readObj(&mesh, "/nonexistent-folder/x.obj"));
    EXPECT_FALSE(readSmf(&mesh, "/nonexistent-folder/x.smf"));
}

TEST(SmfObjFiles, ObjReaderLines)
{
    const std::string three = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    const std::string five = three + "v 1 1 0\nv 2 2 0\n";
    std::string wideFace = "f";
    std::string manyVertices;
    for (int i = 1; i <= 300; ++i) {
        manyVertices += "v " + std::to_string(i) + " 0 0\n";
        wideFace += " " + std::to_string(i);
    }
    struct Case {
        const char *name;
        std::string text;
        int vertices;
        std::vector<std::vector<int>> faces;
        std::string out;  // the lines of the dropped faces
    };
    // In every case the reader's answer stays true. Faces with fewer than three indices vanish
    // silently, and the first number of each slash group is the vertex. An index outside 1 to the
    // vertex count drops its whole face with one message, while later faces are kept. An
    // unparsable value ends the reading, keeping only what came before it.
    const std::vector<Case> cases = {
        {"w coordinate", "v 1 2 3 1.5\nv 4 5 6\n", 2, {}, ""},
        {"other line kinds", three + "vn 0 0 1\nvt 0.5 0.5\no thing\ng group\ns off\nusemtl red 2\nf 1 2 3\n", 3,
         {{0, 1, 2}}, ""},
        {"two indices and a pentagon", five + "f 1 2\nf 1 2 4 5 3\n", 5, {{0, 1, 3, 4, 2}}, ""},
        {"vertex/texture/normal", three + "f 1/1/1 2/2/2 3/3/3\n", 3, {{0, 1, 2}}, ""},
        {"vertex//normal", three + "f 3//1 1//2 2//3\nf 1/2 2/3 3/1\n", 3, {{2, 0, 1}, {0, 1, 2}}, ""},
        {"index past the vertices", three + "f 1 2 4\nf 1 2 3\n", 3, {{0, 1, 2}},
         "face dropped: vertex index 4 names no vertex\n"},
        {"zero and relative indices", three + "f 0 1 2\nf -1 -2 -3\n", 3, {},
         "face dropped: vertex index 0 names no vertex\nface dropped: vertex index -1 names no vertex\n"},
        {"smallest int as index", three + "f -2147483648 2 3\nf 1 2 3\n", 3, {{0, 1, 2}},
         "face dropped: vertex index -2147483648 names no vertex\n"},
        {"largest int as index", three + "f 1 2147483647 3\n", 3, {},
         "face dropped: vertex index 2147483647 names no vertex\n"},
        {"comments and capitals", "# a comment with v 9 9 9\nV 0 0 0\nV 1 0 0\nv 0 1 0\nF 1 2 3 # end\n", 3,
         {{0, 1, 2}}, ""},
        {"unparsable value ends the reading", three + "v 1 x 3\nv 4 5 6\nf 1 2 3\n", 3, {}, ""},
        {"300 indices", manyVertices + wideFace + "\n", 300, {}, ""},
        {"2000-character word", std::string(2000, 'q') + " 1 2\n" + three + "f 1 2 3\n", 3, {{0, 1, 2}}, ""},
    };
    for (const Case &c : cases) {
        const Read r = readText(c.text, &readObj);
        EXPECT_TRUE(r.answer) << c.name;
        EXPECT_EQ(int(r.vertices.size()), c.vertices) << c.name;
        // The 300-corner face is checked here, corner by corner, instead of through its empty
        // expected list.
        if (std::string(c.name) == "300 indices") {
            ASSERT_EQ(r.faces.size(), 1u) << c.name;
            ASSERT_EQ(r.faces[0].size(), 300u);
            for (int i = 0; i < 300; ++i)
                EXPECT_EQ(r.faces[0][i], i);
        } else {
            EXPECT_EQ(r.faces, c.faces) << c.name;
        }
        EXPECT_EQ(r.out, c.out) << c.name;
    }
    // A fourth coordinate on a vertex line is ignored rather than shifting the values: the vertex
    // stays (1, 2, 3).
    const Read w = readText("v 1 2 3 1.5\n", &readObj);
    ASSERT_EQ(w.vertices.size(), 1u);
    EXPECT_EQ(w.vertices[0], (std::array<float, 3>{1, 2, 3}));
}

TEST(SmfObjFiles, SmfReaderLines)
{
    const std::string three = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    struct Case {
        const char *name;
        std::string text;
        std::vector<std::vector<int>> faces;
        std::string out;
    };
    // The SMF reader takes three indices per face: a fourth number is dropped and the face kept,
    // text after # is ignored, and a bad index drops only its own face with one message.
    const std::vector<Case> cases = {
        {"triangles", three + "f 1 2 3\nf 3 2 1 # four\n", {{0, 1, 2}, {2, 1, 0}}, ""},
        {"out of range", three + "f 1 2 4\nf 2 3 1\n", {{1, 2, 0}}, "face dropped: vertex index 4 names no vertex\n"},
        {"a fourth number is dropped", three + "f 1 2 3 3\n", {{0, 1, 2}}, ""},
        {"smallest int as index", three + "f -2147483648 2 3\nf 3 1 2\n", {{2, 0, 1}},
         "face dropped: vertex index -2147483648 names no vertex\n"},
        {"index 0", three + "f 1 0 3\n", {}, "face dropped: vertex index 0 names no vertex\n"},
    };
    for (const Case &c : cases) {
        const Read r = readText(c.text, &readSmf);
        EXPECT_TRUE(r.answer) << c.name;
        EXPECT_EQ(r.vertices.size(), 3u) << c.name;
        EXPECT_EQ(r.faces, c.faces) << c.name;
        EXPECT_EQ(r.out, c.out) << c.name;
    }
}
