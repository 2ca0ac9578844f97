/*
 * Checks that writeFeMesh turns one welded triangle and one quad into each deck format byte for
 * byte, and that the readPamStamp, readNodesShell4 and readKnotengeometrie readers build meshes
 * back from deck text. Each test builds a mesh through the fixture helpers and writes or reads a
 * scratch file. It then compares the file text, the facet and vertex counts, and what the code
 * printed, captured by captureStdout. The readers report success even when they drop elements;
 * only a file that cannot be opened makes them fail.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "formats/fe_deck.h"
#include "formats/stl.h"
#include "mesh/flat_mesh.h"
#include "support/capture_output.h"
#include "support/indexed_mesh_fixtures.h"
#include "support/mesh_fixtures.h"

using weldedfixture::at;
using weldedfixture::CSTLMesh;
using weldedfixture::facetCorners;
using testsupport::captureStdout;

namespace {

// One triangle and one quad whose seven vertices share one hash cell; in hash order (x, then y,
// then z) they are numbered 0 (0,0,0), 1 (0,0.25,2), 2 (1.5,0,0), 3 (2,0,0), 4 (2,1,1e-5),
// 5 (3,0,0), 6 (3,1,0). Triangle: 0, 2, 1; quad: 3, 5, 6, 4.
void buildDeckMesh(CSTLMesh &mesh)
{
    mesh.addTriangle(at(mesh, 0, 0, 0), at(mesh, 1.5f, 0, 0), at(mesh, 0, 0.25f, 2), true);
    // The quad's fourth corner is lifted by 1e-5f, so the quad is not quite flat, and that
    // coordinate appears in the tab-separated decks as 9.9999997e-06, the float written to eight
    // significant digits.
    mesh.addQuad(at(mesh, 2, 0, 0), at(mesh, 3, 0, 0), at(mesh, 3, 1, 0), at(mesh, 2, 1, 1e-5f), true);
}

// Type 0's node block numbers nodes from 0 in hash order, with x, y and z separated by tabs, one
// node per line.
const char *const nodes0 =
    "0\t0\t0\t0\n1\t0\t0.25\t2\n2\t1.5\t0\t0\n3\t2\t0\t0\n4\t2\t1\t9.9999997e-06\n5\t3\t0\t0\n6\t3\t1\t0\n";

}  // namespace

TEST(FeDecks, TextDecksByteExact)
{
    struct Case {
        int type;
        bool split;
        int elements;
        std::string text;
    };
    const std::string ansysHeader =
        "/PREP7\nSHPP,OFF\n/NOPR\nMP,EX,1,0.000000e+00\nMP,ALPX,1,0.000000e+00\nMP,NUXY,1,0.000000e+00\n"
        "MP,DENS,1,0.000000e+00\nMP,KXX, 1,0.000000e+00\nMP,C,   1,0.000000e+00\nET,1,63\n! Points\n";
    const std::string ansysNodes =
        "N,\t1,\t0,\t0,\t0\nN,\t2,\t0,\t0.25,\t2\nN,\t3,\t1.5,\t0,\t0\nN,\t4,\t2,\t0,\t0\n"
        "N,\t5,\t2,\t1,\t9.9999997e-06\nN,\t6,\t3,\t0,\t0\nN,\t7,\t3,\t1,\t0\n";
    const std::string dynaNodes = "*NODE\n1,0,0,0,0,0\n2,0,0.25,2,0,0\n3,1.5,0,0,0,0\n4,2,0,0,0,0\n"
                                  "5,2,1,9.9999997e-06,0,0\n6,3,0,0,0,0\n7,3,1,0,0,0\n*ELEMENT_SHELL\n";
    const std::string pamNodes =
        "$ Tarvo-Mesh for PamStamp\nFREE\n"
        "NODE  /        1    0.000000E+00    0.000000E+00    0.000000E+00       0\n"
        "NODE  /        2    0.000000E+00    2.500000E-01    2.000000E+00       0\n"
        "NODE  /        3    1.500000E+00    0.000000E+00    0.000000E+00       0\n"
        "NODE  /        4    2.000000E+00    0.000000E+00    0.000000E+00       0\n"
        "NODE  /        5    2.000000E+00    1.000000E+00    1.000000E-05       0\n"
        "NODE  /        6    3.000000E+00    0.000000E+00    0.000000E+00       0\n"
        "NODE  /        7    3.000000E+00    1.000000E+00    0.000000E+00       0\n";
    // Types 0, 1 and 4 write three triangles, cutting the quad into (3,5,4) and (5,6,4) in 0-based
    // numbering. Types 2 and 3 repeat the triangle's last node and keep the quad whole unless
    // split is set. Every type but 0 numbers nodes from 1.
    const Case cases[] = {
        {0, false, 3, std::string("Points\n") + nodes0 + "Facets\n0\t0\t2\t1\n1\t3\t5\t4\n2\t5\t6\t4"},
        {1, false, 3, ansysHeader + ansysNodes + "! Facets\nTYPE,1\nREAL,1\nMAT,1\nEN,1,1,3,2\nEN,2,4,6,5\nEN,3,6,7,5"},
        {2, false, 2, dynaNodes + "1,1,1,3,2,2\n2,1,4,6,7,5"},
        {2, true, 3, dynaNodes + "1,1,1,3,2,2\n2,1,4,6,5,5\n3,1,6,7,5,5"},
        {3, false, 2, pamNodes + "SHELL /        1       1       1       3       2       2       1\n"
                                 "SHELL /        2       1       4       6       7       5       1\n"},
        {4, false, 3, "# Tarvo-Mesh for Stampack\nMESH \"Test\" dimension 3 ElemType Triangle  Nnode 3\n"
                      "Coordinates\n1\t0\t0\t0\n2\t0\t0.25\t2\n3\t1.5\t0\t0\n4\t2\t0\t0\n5\t2\t1\t9.9999997e-06\n"
                      "6\t3\t0\t0\n7\t3\t1\t0\nEnd Coordinates\nElements\n1\t1\t3\t2\t3\n2\t4\t6\t5\t3\n3\t6\t7\t5\t3\n"
                      "End Elements"},
    };
    CSTLMesh mesh;
    buildDeckMesh(mesh);
    const std::string path = meshfixture::scratchPath("deck.txt");
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << (c.split ? " split" : ""));
        EXPECT_EQ(writeFeMesh(&mesh, path.c_str(), c.type, c.split), c.elements);
        EXPECT_EQ(meshfixture::readFile(path), c.text);
    }
    // writePamStampMesh reports success as true rather than as an element count.
    EXPECT_TRUE(writePamStampMesh(&mesh, path.c_str()));
    // A file that cannot be opened, text or binary, gives 0, and so does the unknown type 6.
    EXPECT_EQ(writeFeMesh(&mesh, "/nonexistent-dir/deck.txt", 1, false), 0);
    EXPECT_EQ(writeFeMesh(&mesh, "/nonexistent-dir/deck.stl", 5, false), 0);
    EXPECT_EQ(writeFeMesh(&mesh, path.c_str(), 6, false), 0);

    // A vertex moved into another cell without being filed again is not found: the element
    // writing stops.
    CSTLMesh moved;
    buildDeckMesh(moved);
    (*moved.triangles[0].corner1)[0] = 7.0f;
    int result = 0;
    const std::string out = captureStdout([&] { result = writeFeMesh(&moved, path.c_str(), 0, false); });
    // The result is -1 here, unlike the 0 returned when the file cannot be opened or the type is
    // unknown.
    EXPECT_EQ(result, -1);
    EXPECT_EQ(out, " pp= NULL! \n");
}

// Type 5 is binary STL: 84 + 50 (T + 2 Q) bytes, read by the STL reader.
TEST(FeDecks, BinaryStlDeck)
{
    CSTLMesh mesh;
    buildDeckMesh(mesh);
    const std::string path = meshfixture::scratchPath("deck.stl");
    EXPECT_EQ(writeFeMesh(&mesh, path.c_str(), 5, false), 3);
    const std::string bytes = meshfixture::readFile(path);
    // The file holds an 80-byte header and a 4-byte facet count, then 50 bytes per facet: three
    // facets, because the quad is written as two.
    EXPECT_EQ(bytes.size(), 84u + 50u * 3u);
    EXPECT_EQ(bytes.substr(0, 56), std::string("STL-File generated  by Tarvo GmbH, Zevazo, Rezoradezoz.", 56));
    EXPECT_EQ(bytes.substr(56, 24), std::string(24, '\0'));
    CFlatMesh flat;
    EXPECT_TRUE(readStl(&flat, path.c_str()));
    ASSERT_EQ(flat.getFacetCount(), 3);
    const auto corners = meshfixture::facetCorners(flat);
    // Facet 2 holds both (3,1,0) and (2,0,0), so this deck cuts the quad along that diagonal, not
    // along the (3,0,0)–(2,1,z) one the text decks use.
    EXPECT_EQ(corners[1][0], (std::array<float, 3>{2, 0, 0}));
    EXPECT_EQ(corners[2][0], (std::array<float, 3>{3, 1, 0}));
    EXPECT_EQ(corners[2][2], (std::array<float, 3>{2, 0, 0}));
}

// A PamStamp deck reads back to the same triangle and quad, coordinates to seven digits.
TEST(FeDecks, PamStampRoundTrip)
{
    CSTLMesh source;
    // 1.2345678f needs eight digits, but the deck keeps seven (1.234568E+00); the error of about
    // 2e-7 stays within the tolerance below.
    source.addTriangle(at(source, 0, 0, 0), at(source, 1.2345678f, 0, 0), at(source, 0, 0.25f, 2), true);
    source.addQuad(at(source, 2, 0, 0), at(source, 3, 0, 0), at(source, 3, 1, 0), at(source, 2, 1, 1e-5f), true);
    const std::string path = meshfixture::scratchPath("round.pam");
    ASSERT_EQ(writeFeMesh(&source, path.c_str(), 3, false), 2);
    CSTLMesh back;
    const std::string out = captureStdout([&] { EXPECT_TRUE(readPamStamp(&back, path.c_str())); });
    // The header comment is the only line the reader skips and reports.
    EXPECT_EQ(out, "skipping line=$ Tarvo-Mesh for PamStamp\n");
    ASSERT_EQ(back.triangles.count, 1);
    ASSERT_EQ(back.quads.count, 1);
    EXPECT_EQ(back.vertexHash.elementCount(), 7);
    const auto expected = facetCorners(source), got = facetCorners(back);
    for (std::size_t f = 0; f < expected.size(); ++f)
        for (std::size_t k = 0; k < expected[f].size(); ++k)
            for (int i = 0; i < 3; ++i) {
                // The tolerance is 1e-6 of the coordinate's magnitude, with a 1e-6 floor for
                // values under 1, matching seven written digits.
                EXPECT_NEAR(got[f][k][i], expected[f][k][i], 1e-6 * std::max(1.0f, std::fabs(expected[f][k][i])));
            }
    // Vertices keep the deck's 1-based node numbers, so the quad's first corner (2,0,0) is node 4.
    EXPECT_EQ(back.quads[0].corner0->number, 4);
    // The quad's corners run counter-clockwise seen from +z and rise by only 1e-5, so its corner
    // normal is close to (0,0,1).
    EXPECT_NEAR(back.quads[0].corner0->normal[2], 1.0f, 1e-4);
}

TEST(FeDecks, NodeAndShellReaders)
{
    struct Case {
        const char *name;
        bool pamStamp;
        std::string text;
        int triangles, quads, vertices;
        const char *message;
    };
    // In the second row the first Shell4 element names node 3 before it is defined and is dropped
    // (its corner index 2), and only the later element finds it. In the last row node 4 is stored
    // as a vertex, yet the later SHELL still cannot find it by number.
    const Case cases[] = {
        {"triangle when k3 = k4, quad otherwise", false,
         "Nodes\n1 0 0 0\n2 1 0 0\n3 1 1 0\n4 0 1 0\nShell4\n1 1 2 3 3\n2 1 2 3 4\n", 1, 1, 4, nullptr},
        {"nodes after a second Shell4 are known", false,
         "Nodes\n1 0 0 0\n2 1 0 0\nShell4\n1 1 2 3 3\nNodes\n3 1 1 0\nShell4\n2 1 2 3 3\n", 1, 0, 3,
         "vertex 2 with number 3 not found in list"},
        {"two nodes at one position weld", false, "Nodes\n1 0 0 0\n2 1 0 0\n3 0 1 0\n4 1 0 0\nShell4\n1 1 4 3 3\n", 1,
         0, 3, nullptr},
        {"nodes after the first SHELL are not known", true,
         "NODE  / 1 0 0 0 0\nNODE  / 2 1 0 0 0\nNODE  / 3 0 1 0 0\nSHELL / 1 1 1 2 3 3 1\nNODE  / 4 1 1 0 0\n"
         "SHELL / 2 1 2 4 3 3 1\n",
         1, 0, 4, "vertex 1 with number 4 not found in list"},
    };
    const std::string path = meshfixture::scratchPath("nodes.deck");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        meshfixture::writeFile(path, c.text);
        CSTLMesh mesh;
        bool read = false;
        const std::string out =
            captureStdout([&] { read = c.pamStamp ? readPamStamp(&mesh, path.c_str()) : readNodesShell4(&mesh, path.c_str()); });
        // Dropped elements do not make a read fail.
        EXPECT_TRUE(read);
        EXPECT_EQ(mesh.triangles.count, c.triangles);
        EXPECT_EQ(mesh.quads.count, c.quads);
        EXPECT_EQ(mesh.vertexHash.elementCount(), c.vertices);
        if (c.message) {
            EXPECT_NE(out.find(c.message), std::string::npos) << out;
        }
    }
    CSTLMesh missing;
    // Only an unopenable file makes these readers return false.
    EXPECT_FALSE(readNodesShell4(&missing, "/nonexistent-dir/none.deck"));
    EXPECT_FALSE(readPamStamp(&missing, "/nonexistent-dir/none.deck"));
}

TEST(FeDecks, Knotengeometrie)
{
    struct Case {
        const char *name;
        std::string text;
        int facets, vertices;
        const char *message;
    };
    const std::string nodes = "KNOTENGEOMETRIE 3;\n1, 0.5, 2.0, 3.5\n2, 1.5, 2.0, 3.5\n3, 0.5, 3.0, 3.5\n";
    const std::string longWord(3000, 'w');
    // An element line needs its closing ';' on the same line, or it is dropped even when the next
    // line completes it. A node line short of one coordinate is dropped, so nodes 2, 3 and 4
    // remain, and the element uses 4, 2 and 3. A leading number line, a 3000-character word, a
    // post-variable section and carriage returns are all read past.
    const Case cases[] = {
        {"one triangle", nodes + "NORMALS\n1 0 0 1\nINZIDENZTAFEL 1;\n1, 1, 1, 2, 3;\n", 1, 3, nullptr},
        {"unknown node", nodes + "INZIDENZTAFEL 2;\n1, 1, 1, 2, 9;\n2, 1, 3, 2, 1;\n", 1, 3,
         "KNOTENGEOMETRIE: unknown node 9 in element 1, element dropped"},
        {"number before the first block word", "7, 7, 7, 7\n" + nodes + "INZIDENZTAFEL 1;\n1, 1, 1, 2, 3;\n", 1, 3,
         nullptr},
        {"post variable", nodes + "INZIDENZTAFEL 1;\n1, 1, 1, 2, 3;\n# Post variable: Temperature\n1 20.5\n2 21\n", 1,
         3, "Variable name= Temperature\n"},
        {"long word", longWord + "\n" + nodes + "INZIDENZTAFEL 1;\n1, 1, 1, 2, 3;\n", 1, 3, nullptr},
        {"element without its last separator before NORMALS", nodes + "INZIDENZTAFEL 1;\n1, 1, 1, 2, 3\nNORMALS\n1 0 0 1\n",
         0, 3, "KNOTENGEOMETRIE: element 1 is not complete on its line, element dropped\n"},
        {"element without its last separator before another",
         nodes + "INZIDENZTAFEL 2;\n1, 1, 1, 2, 3\n2, 1, 3, 2, 1;\n", 1, 3,
         "KNOTENGEOMETRIE: element 1 is not complete on its line, element dropped\n"},
        {"element cut short", nodes + "INZIDENZTAFEL 2;\n1, 1, 1, 2,\n3;\n2, 1, 3, 2, 1;\n", 1, 3,
         "KNOTENGEOMETRIE: element 1 is not complete on its line, element dropped\n"},
        {"node cut short", "KNOTENGEOMETRIE 3;\n1, 0.5, 2.0\n2, 1.5, 2.0, 3.5\n3, 0.5, 3.0, 3.5\n4, 1, 1, 1\n"
                           "INZIDENZTAFEL 1;\n1, 1, 4, 2, 3;\n",
         1, 3, "KNOTENGEOMETRIE: node 1 is not complete on its line, node dropped\n"},
        {"carriage returns", "KNOTENGEOMETRIE 3;\r\n1, 0.5, 2.0, 3.5\r\n2, 1.5, 2.0, 3.5\r\n3, 0.5, 3.0, 3.5\r\n"
                             "INZIDENZTAFEL 1;\r\n1, 1, 1, 2, 3;\r\n",
         1, 3, nullptr},
    };
    const std::string path = meshfixture::scratchPath("knoten.deck");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        meshfixture::writeFile(path, c.text);
        CFlatMesh mesh;
        // modified is cleared first, so the check below shows that the reader set it.
        mesh.modified = false;
        const std::string out = captureStdout([&] { EXPECT_TRUE(readKnotengeometrie(&mesh, path.c_str())); });
        EXPECT_EQ(mesh.getFacetCount(), c.facets);
        EXPECT_EQ(mesh.getVertexCount(1), c.vertices);
        EXPECT_TRUE(mesh.modified);
        // Every read leaves the centroid hash with a cell size of 12.
        EXPECT_EQ(mesh.centroidHash.m_cellSize, 12.0);
        if (c.message) {
            EXPECT_NE(out.find(c.message), std::string::npos) << out;
        }
    }
    CFlatMesh missing;
    EXPECT_FALSE(readKnotengeometrie(&missing, "/nonexistent-dir/none.deck"));
}
