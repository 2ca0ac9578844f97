/*
 * Tests the VRML reader and writer at three levels: the character classifier peekTokenClass, the
 * CVRMLFile tokenizer with its search helpers, and whole files read by readVrml. Token tests write
 * text to a scratch file and open it on CVRMLFile::stream before calling nextToken. readVrml fills
 * a flat mesh from face sets and appends degree-one NurbsSurf curves built from line sets; the
 * tests delete the curves and any extra meshes it appends. Reader messages go to stdout and are
 * captured so they can be counted.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>

#include "platform/token_class.h"
#include "formats/vrml.h"
#include "formats/vrml_tokens.h"
#include "mesh/flat_mesh.h"
#include "nurbs/nurbs_surf.h"
#include "support/mesh_fixtures.h"
#include "support/capture_output.h"

using meshfixture::cornerIndices;
using meshfixture::dataPath;
using meshfixture::facetCorners;
using meshfixture::readFile;
using meshfixture::scratchPath;
using meshfixture::vertexList;
using meshfixture::writeFile;

namespace {

using testsupport::captureStdout;
using testsupport::countOf;

// One tokenizer step as recorded: classes 1 and 2 keep the text, class 3 keeps the value, and any
// other class keeps its single character in text.
struct Token {
    int tokenClass;
    std::string text;  // word, or the character of a one-character token
    double value;
};

// Every token of the text, up to the first failing step.
std::vector<Token> tokensOf(const std::string &text)
{
    const std::string path = scratchPath("tokens.wrl");
    writeFile(path, text);
    CVRMLFile file;
    file.stream.open(path);
    std::vector<Token> tokens;
    // The loop runs until nextToken fails, at the end of the file or on an error.
    while (file.nextToken()) {
        Token t = {file.tokenClass, "", 0.0};
        if (file.tokenClass == 1 || file.tokenClass == 2)
            t.text = file.tokenText;
        else if (file.tokenClass == 3)
            t.value = file.tokenValue;
        else
            t.text = std::string(1, char(file.lastChar));
        tokens.push_back(t);
    }
    return tokens;
}

// Wraps a point list and an index list in a minimal VRML 2.0 file with one IndexedFaceSet.
std::string vrml2(const std::string &points, const std::string &indices)
{
    return "#VRML V2.0 utf8\nShape { geometry IndexedFaceSet { coord Coordinate { point [ " + points +
           " ] }\n coordIndex [ " + indices + " ] } }\n";
}

}  // namespace

TEST(TokenClass, PeekedCharacterClasses)
{
    const struct {
        const char *text;
        int tokenClass;
    } cases[] = {{"a", 1}, {"Z", 1}, {"#", 2}, {"7", 3}, {"+", 3}, {"-", 3}, {"(", 4}, {")", 5},
                 {"{", 6},  {"}", 7}, {"[", 8}, {"]", 9}, {"=", 11}, {".", 0}, {",", 0},  {"_", 0}};
    for (const auto &c : cases) {
        // Leading spaces, a newline and a tab come first; with the third argument true they are
        // skipped before the peek.
        std::istringstream in(std::string("  \n\t") + c.text);
        char peeked = 0;
        EXPECT_EQ(peekTokenClass(in, &peeked, true), c.tokenClass) << c.text;
        EXPECT_EQ(peeked, c.text[0]);
        EXPECT_EQ(in.get(), c.text[0]);  // peeked, not taken
    }
    std::istringstream blank(" x");
    // With false the blank is not skipped, and a blank has class 12.
    EXPECT_EQ(peekTokenClass(blank, nullptr, false), 12);
    std::istringstream empty("   ");
    char peeked = 'q';
    // At the end of input the class is 0 and the peeked character is set to 0.
    EXPECT_EQ(peekTokenClass(empty, &peeked, true), 0);
    EXPECT_EQ(peeked, 0);
    std::istringstream point(".5 .x");
    // atPointNumber is true for a point followed by a digit and leaves the point unread; for '.x'
    // it is false.
    EXPECT_TRUE(atPointNumber(point));
    EXPECT_EQ(point.get(), '.');
    point.get();
    skipWhiteSpace(point);
    EXPECT_FALSE(atPointNumber(point));
    EXPECT_EQ(point.get(), '.');
}

TEST(VrmlTokens, ClassesValuesAndDepths)
{
    // This yields 10 tokens: point, [, 1.5, -2, 0, the comma, 300, 4, 5 and ].
    const std::vector<Token> t = tokensOf("point [ 1.5 -2 0, 3e2 4 5 ]\n");
    ASSERT_EQ(t.size(), 10u);
    EXPECT_EQ(t[0].tokenClass, 1);
    EXPECT_EQ(t[0].text, "point");
    EXPECT_EQ(t[1].tokenClass, 8);
    const double numbers[] = {1.5, -2, 0};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(t[2 + i].tokenClass, 3);
        EXPECT_EQ(t[2 + i].value, numbers[i]);
    }
    // The comma is not dropped; it comes back as a class-0 token.
    EXPECT_EQ(t[5].tokenClass, 0);
    EXPECT_EQ(t[5].text, ",");
    EXPECT_EQ(t[6].value, 300.0);
    EXPECT_EQ(t[9].tokenClass, 9);

    // A number may start with a point.
    const std::vector<Token> p = tokensOf(".5 -.25 . x");
    ASSERT_EQ(p.size(), 4u);
    EXPECT_EQ(p[0].tokenClass, 3);
    EXPECT_EQ(p[0].value, 0.5);
    EXPECT_EQ(p[1].value, -0.25);
    EXPECT_EQ(p[2].tokenClass, 0);
    EXPECT_EQ(p[3].text, "x");

    // Identifiers end at digits, "_" and "-"; "01" is the number 1.
    const std::vector<Token> d = tokensOf("DEF Box01 Transform");
    ASSERT_EQ(d.size(), 4u);
    EXPECT_EQ(d[1].text, "Box");
    EXPECT_EQ(d[2].value, 1.0);
    EXPECT_EQ(d[3].text, "Transform");

    // Comments: the rest of the line; a comment of any length leaves the reading going.
    const std::vector<Token> c = tokensOf("# short\n#" + std::string(3000, 'c') + "\nafter");
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c[0].text, "# short");
    EXPECT_EQ(c[1].text.size(), 1023u);
    EXPECT_EQ(c[2].text, "after");

    // A word longer than the buffer stays one token, cut to 1023 letters.
    const std::vector<Token> w = tokensOf(std::string(1500, 'w') + " next");
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[0].text.size(), 1023u);
    EXPECT_EQ(w[1].text, "next");
}

TEST(VrmlTokens, SearchOperations)
{
    const std::string path = scratchPath("search.wrl");
    auto open = [&path](CVRMLFile &file, const std::string &text) {
        writeFile(path, text);
        file.stream.open(path);
    };
    {
        CVRMLFile file;
        open(file, "DEF Box01 Transform");
        // The DEF name Box01 yields the word Box, and nextNodeType takes it as nodeBox.
        EXPECT_EQ(file.nextNodeType(), CVRMLFile::nodeBox);
    }
    {
        CVRMLFile file;
        // Node names match regardless of case; after the last node nextNodeType gives nodeNone.
        open(file, "geometry indexedfaceset { }");
        EXPECT_EQ(file.nextNodeType(), CVRMLFile::nodeIndexedFaceSet);
        EXPECT_EQ(file.nextNodeType(), CVRMLFile::nodeNone);
    }
    {
        CVRMLFile file;
        open(file, "Shape { geometry");
        // skipToClass(6) reads up to and including the first {, which raises braceDepth to 1.
        EXPECT_TRUE(file.skipToClass(6));
        EXPECT_EQ(file.braceDepth, 1);
        // findKeyword ignores case as well; "point" is absent, so the search runs out of input and
        // fails.
        EXPECT_TRUE(file.findKeyword("GEOMETRY"));
        EXPECT_FALSE(file.findKeyword("point"));
    }
    {
        CVRMLFile file;
        open(file, "");
        EXPECT_FALSE(file.nextToken());
    }
    {
        CVRMLFile file;
        open(file, "");
        EXPECT_EQ(file.nextNodeType(), CVRMLFile::nodeNone);
    }
    {
        // A bad number: the line with the value 0, and the reading goes on.
        CVRMLFile file;
        // Mesh-ROOT yields the word Mesh, then a - that starts no valid number. The tokenizer
        // prints a message, returns the number 0 and carries on to ROOT.
        open(file, "Mesh-ROOT");
        std::string out = captureStdout([&] {
            EXPECT_TRUE(file.nextToken());
            EXPECT_TRUE(file.nextToken());
            EXPECT_EQ(file.tokenClass, 3);
            EXPECT_EQ(file.tokenValue, 0.0);
            EXPECT_TRUE(file.nextToken());
        });
        EXPECT_EQ(out, "bad stream sfter dVal =0\n");
        EXPECT_STREQ(file.tokenText, "ROOT");
    }
}

TEST(VrmlFiles, VersionOneAndTwoTwinsGiveOneMesh)
{
    CFlatMesh one, two;
    ZQ::List<CParametricGeometry *> curves;
    // Both data files describe the same house, and readVrml picks the version from the header.
    EXPECT_TRUE(readVrml(&one, dataPath("house_v1.wrl").c_str(), curves, nullptr));
    EXPECT_TRUE(readVrml(&two, dataPath("house_v2.wrl").c_str(), curves, nullptr));
    // Neither file holds a line set, so no curves are appended.
    EXPECT_EQ(curves.count, 0);
    // 8 box corners + apex + 5 pentagon corners after welding; 5 quads, 4 triangles, 1 pentagon.
    EXPECT_EQ(one.getVertexCount(1), 14);
    ASSERT_EQ(one.getFacetCount(), 10);
    EXPECT_EQ(one.getCornerCount(9), 5);
    EXPECT_EQ(vertexList(two), vertexList(one));
    EXPECT_EQ(cornerIndices(two), cornerIndices(one));
    EXPECT_GT(one.polygonEdges.count, 0);
    EXPECT_EQ(one.boundingBox.maxCorner[2], 3.0f);
    EXPECT_EQ(one.boundingBox.minCorner[0], -0.5f);

    // The VRML 1.0 header in lower case selects version 1 as well.
    std::string text = readFile(dataPath("house_v1.wrl"));
    // The first 16 characters, the version line, are replaced with a lower-case one.
    text.replace(0, 16, "#vrml v1.0 ascii");
    const std::string path = scratchPath("lower.wrl");
    writeFile(path, text);
    CFlatMesh lower;
    EXPECT_TRUE(readVrml(&lower, path.c_str(), curves, nullptr));
    EXPECT_EQ(cornerIndices(lower), cornerIndices(one));
}

TEST(VrmlFiles, WriterRoundTripsTrianglesQuadsAndPentagons)
{
    CFlatMesh mesh;
    ZQ::List<CParametricGeometry *> curves;
    ASSERT_TRUE(readVrml(&mesh, dataPath("house_v2.wrl").c_str(), curves, nullptr));
    // Coordinates that need all eight digits.
    CLocalVertex3f v;
    // Vertex 3 gets x = 0.12345678 to check that the writer prints eight significant digits.
    mesh.getVertex(3, v);
    v[0] = 0.12345678f;
    mesh.setVertex(3, v);
    const std::string path = scratchPath("written.wrl");
    ASSERT_TRUE(writeVrml2(&mesh, path.c_str()));
    const std::string text = readFile(path);
    EXPECT_EQ(text.substr(0, 16), "#VRML V2.0 utf8\n");
    EXPECT_NE(text.find("# Mesh : 14 vertices, 10 faces\n"), std::string::npos);
    // The writer frames the mesh with a zero translation.
    EXPECT_NE(text.find("\ntranslation 0 0 0 \n"), std::string::npos);
    EXPECT_NE(text.find("0.12345678 "), std::string::npos);

    CFlatMesh back;
    // Reading its own output must give the same facets in the same order, even though some names
    // in it trigger bad-number messages.
    const std::string out = captureStdout([&] { EXPECT_TRUE(readVrml(&back, path.c_str(), curves, nullptr)); });
    EXPECT_EQ(countOf(out, "bad stream sfter dVal =0"), 3);  // Mesh-ROOT, Mesh-FACES, Mesh-COORD
    ASSERT_EQ(back.getFacetCount(), 10);
    EXPECT_EQ(facetCorners(back), facetCorners(mesh));

    // An empty mesh: the full frame with empty lists; 26 lines.
    CFlatMesh empty;
    ASSERT_TRUE(writeVrml2(&empty, path.c_str()));
    const std::string frame = readFile(path);
    EXPECT_NE(frame.find("Coordinate { point [\n]\n}\n        coordIndex [\n]\n"), std::string::npos);
    // An empty mesh still writes the whole 26-line frame, so a change to the frame shows here.
    EXPECT_EQ(countOf(frame, "\n"), 26);
    EXPECT_FALSE(writeVrml2(&empty, "/nonexistent-dir/x.wrl"));
}

TEST(VrmlFiles, PointAndIndexLists)
{
    struct Case {
        const char *name;
        const char *points;
        const char *indices;
        int vertices;
        int faces;
        const char *message;
    };
    // A -1 closes a face, and trailing indices without one are dropped. Coordinates short of a
    // full triple are dropped, and a face of fewer than three corners is skipped. A face naming a
    // missing vertex is reported and skipped, while the next face is kept.
    const Case cases[] = {
        {"plain", "0 0 0 1 0 0 1 1 0 0 1 0", "0 1 2 -1 0 2 3 -1 1 2", 4, 2, nullptr},
        {"commas", "0 0 0, 1 0 0, 1 1 0, 0 1 0,", "0 1 2 -1 0 2 3 -1", 4, 2, nullptr},
        {"packed", "0,0,0,1,0,0,1,1,0,0,1,0", "0,1,2,-1,0,2,3,-1", 4, 2, nullptr},
        {"left over coordinates", "0 0 0 1 0 0 1 1 0 0 1", "0 1 2 -1", 3, 1, nullptr},
        {"short face", "0 0 0 1 0 0 1 1 0", "0 1 -1", 3, 0, nullptr},
        {"missing vertex", "0 0 0 1 0 0 1 1 0", "0 1 7 -1 0 1 2 -1", 3, 1, "referenced Vertex: 7 at 2 not found."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = scratchPath("lists.wrl");
        writeFile(path, vrml2(c.points, c.indices));
        CFlatMesh mesh;
        ZQ::List<CParametricGeometry *> curves;
        // readVrml returns true for every list here.
        const std::string out = captureStdout([&] { EXPECT_TRUE(readVrml(&mesh, path.c_str(), curves, nullptr)); });
        EXPECT_EQ(mesh.getVertexCount(1), c.vertices);
        EXPECT_EQ(mesh.getFacetCount(), c.faces);
        if (c.message) {
            EXPECT_NE(out.find(c.message), std::string::npos) << out;
        }
    }

    // A face of 150 corners (a fan of a circle) is kept whole.
    std::ostringstream points, indices;
    // 150 points around a unit circle form one face of all of them, to check that the face is
    // neither split nor cut at some corner limit.
    for (int k = 0; k < 150; ++k) {
        points << std::cos(2 * M_PI * k / 150) << " " << std::sin(2 * M_PI * k / 150) << " 0 ";
        indices << k << " ";
    }
    indices << "-1";
    const std::string path = scratchPath("big-face.wrl");
    writeFile(path, vrml2(points.str(), indices.str()));
    CFlatMesh mesh;
    ZQ::List<CParametricGeometry *> curves;
    EXPECT_TRUE(readVrml(&mesh, path.c_str(), curves, nullptr));
    ASSERT_EQ(mesh.getFacetCount(), 1);
    EXPECT_EQ(mesh.getCornerCount(0), 150);
}

TEST(VrmlFiles, FaceSetsIntoOneMeshOrAMeshList)
{
    const std::string two = "#VRML V2.0 utf8\n"
                            "Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0 1 0 0 0 1 0 ] }"
                            " coordIndex [ 0 1 2 -1 ] } }\n"
                            "Shape { geometry IndexedFaceSet { coord Coordinate { point [ 5 0 0 6 0 0 5 1 0 6 1 0 ] }"
                            " coordIndex [ 0 1 3 2 -1 ] } }\n";
    const std::string path = scratchPath("two.wrl");
    writeFile(path, two);
    CFlatMesh one;
    ZQ::List<CParametricGeometry *> curves;
    EXPECT_TRUE(readVrml(&one, path.c_str(), curves, nullptr));
    ASSERT_EQ(one.getFacetCount(), 2);
    // The 3 + 4 points of both shapes go into the one mesh, giving 7 vertices.
    EXPECT_EQ(one.getVertexCount(1), 7);
    // The second set's indices refer to its own points.
    CLocalVertex3f c;
    // Facet 1, corner 2 is index 3 of the second set, (6, 1, 0), not point 3 of the merged list.
    one.getCorner(1, 2, c);
    EXPECT_EQ(c[0], 6.0f);
    EXPECT_EQ(c[1], 1.0f);

    CFlatMesh first;
    ZQ::List<Mesh::CBaseMesh *> meshes;
    // With a mesh list, the first face set fills the given mesh and each further one becomes a new
    // mesh appended to the list, to be deleted by the caller.
    EXPECT_TRUE(readVrml(&first, path.c_str(), curves, &meshes));
    EXPECT_EQ(first.getFacetCount(), 1);
    ASSERT_EQ(meshes.count, 1);
    EXPECT_EQ(meshes.items[0]->getFacetCount(), 1);
    EXPECT_EQ(meshes.items[0]->getCornerCount(0), 4);
    EXPECT_GT(meshes.items[0]->polygonEdges.count, 0);
    for (int i = 0; i < meshes.count; ++i)
        delete meshes.items[i];

    // A missing file returns false and adds no facets, but still sets modified.
    CFlatMesh missing;
    EXPECT_FALSE(readVrml(&missing, "/nonexistent-dir/none.wrl", curves, nullptr));
    EXPECT_EQ(missing.getFacetCount(), 0);
    EXPECT_TRUE(missing.modified);
}

TEST(VrmlFiles, LineSetsBecomeDegreeOneCurves)
{
    // The second shape has a single index, too few for a curve, so it yields none. The third
    // repeats its first index to close the loop.
    const std::string text = "#VRML V2.0 utf8\n"
                             "Shape { geometry IndexedLineSet { coord Coordinate { point [ 0 0 0, 1 0 0, 1 1 0,"
                             " 2 1 0, 2 2 0, 3 3 3 ] } coordIndex [ 0 1 2 -1 3 4 -1 ] } }\n"
                             "Shape { geometry IndexedLineSet { coord Coordinate { point [ 0 0 0, 1 0 0, 1 1 0,"
                             " 0 1 0, 4 4 4, 5 5 5 ] } coordIndex [ 5 -1 ] } }\n"
                             "Shape { geometry IndexedLineSet { coord Coordinate { point [ 5 5 0, 6 5 0, 6 6 0,"
                             " 5 6 0 ] } coordIndex [ 0 1 2 3 0 -1 ] } }\n";
    const std::string path = scratchPath("lines.wrl");
    writeFile(path, text);
    CFlatMesh mesh;
    ZQ::List<CParametricGeometry *> curves;
    EXPECT_TRUE(readVrml(&mesh, path.c_str(), curves, nullptr));
    EXPECT_EQ(mesh.getFacetCount(), 0);
    ASSERT_EQ(curves.count, 2);

    NurbsSurf *open = dynamic_cast<NurbsSurf *>(curves.items[0]);
    ASSERT_NE(open, nullptr);
    // With degree 1 and clamped ends, the curve passes through the 5 points in turn at the
    // parameters 0, 1/4, ..., 1.
    EXPECT_EQ(open->uKnots->p, 1);
    EXPECT_EQ(open->uKnots->endCondition, knots::ClampedEnd);
    ASSERT_EQ(open->nuCtrlPts(), 5);
    const double expected[5][2] = {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}};
    for (int i = 0; i < 5; ++i) {
        const Vector p = open->evalPoint(i / 4.0, 0.0);
        EXPECT_NEAR(p[0], expected[i][0], 1e-12);
        EXPECT_NEAR(p[1], expected[i][1], 1e-12);
    }

    // The closed sequence: a cyclic curve through the four distinct points and back.
    NurbsSurf *closed = dynamic_cast<NurbsSurf *>(curves.items[1]);
    ASSERT_NE(closed, nullptr);
    EXPECT_EQ(closed->uKnots->endCondition, knots::CyclicEnd);
    // Four control points and four spans of equal length: the repeated index adds no span of
    // length 0, and the curve is back at the first point at the end of its domain.
    ASSERT_EQ(closed->nuCtrlPts(), 4);
    // domain(0) is the u range, and the four equal spans are checked at the knots.
    const Interval domain = *closed->domain(0);
    const double span = (domain.hi - domain.lo) / 4.0;
    const double square[5][2] = {{5, 5}, {6, 5}, {6, 6}, {5, 6}, {5, 5}};
    for (int i = 0; i < 5; ++i) {
        // From value(1) on, the knots sit at equal steps across the domain.
        EXPECT_NEAR(closed->uKnots->value(i + 1), domain.lo + i * span, 1e-12) << i;
        const Vector p = closed->evalPoint(domain.lo + i * span, 0.0);
        EXPECT_NEAR(p[0], square[i][0], 1e-12) << i;
        EXPECT_NEAR(p[1], square[i][1], 1e-12) << i;
    }
    // Halfway along the fourth span, from (5, 6) back to the first point (5, 5), the curve is at
    // (5, 5.5).
    const Vector half = closed->evalPoint(domain.lo + 3.5 * span, 0.0);
    EXPECT_NEAR(half[0], 5.0, 1e-12);
    EXPECT_NEAR(half[1], 5.5, 1e-12);
    for (int i = 0; i < curves.count; ++i)
        delete curves.items[i];

    // Too few indices.
    ZQ::List<CVertex<float, 3>> points;
    points.append(CVertex<float, 3>(0.0f, 0.0f, 0.0f));
    ZQ::List<int> indices;
    indices.append(0);
    EXPECT_EQ(polylineFromLineSet(points, indices), nullptr);
    indices.append(0);
    EXPECT_EQ(polylineFromLineSet(points, indices), nullptr);
}
