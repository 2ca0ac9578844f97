/*
 * Checks the readers of ASCII point lists and of NC programs against small texts written to a
 * scratch path, along with the line helpers the NC reader relies on. readAsciiPoints fills a flat
 * mesh with vertices only and no facets. readNcProgram adds one vertex per block, then extra
 * points along the moves between blocks, and grows a box the caller passes in. Output printed by
 * the readers is captured so that its text can be checked.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "formats/point_files.h"
#include "mesh/flat_mesh.h"
#include "support/mesh_fixtures.h"
#include "support/capture_output.h"

using meshfixture::scratchPath;
using meshfixture::vertexList;
using meshfixture::writeFile;
using testsupport::captureStdout;

namespace {

// Vertex coordinates in mesh order, the form vertexList returns.
typedef std::vector<std::array<float, 3>> Points;

// Everything one NC read yields: the reader's answer, what it printed, the vertices in mesh order
// and the box it grew, which starts default-constructed here.
struct NcRead {
    bool answer = false;
    std::string out;
    Points points;
    CBox<float, 3> box;
};

// Every call overwrites the same scratch file, so each result must be taken from the returned
// value.
NcRead readNc(const std::string &text)
{
    const std::string path = scratchPath("program.nc");
    writeFile(path, text);
    CFlatMesh mesh;
    NcRead r;
    // The answer is assigned inside the captured call so that everything the reader prints lands
    // in out.
    r.out = captureStdout([&] { r.answer = readNcProgram(&mesh, path.c_str(), r.box); });
    r.points = vertexList(mesh);
    return r;
}

}  // namespace

TEST(AsciiPoints, BothLayouts)
{
    struct Case {
        const char *name;
        std::string text;
        bool answer;
        Points points;
    };
    const std::vector<Case> cases = {
        {"blank separated, trailing text", "1 2 3 first\n4.5 5 6e1\tsecond\n", true, {{1, 2, 3}, {4.5f, 5, 60}}},
        {"stops at a line of text", "1 2 3\n4 5 6\nend of points\n7 8 9\n", true, {{1, 2, 3}, {4, 5, 6}}},
        {"blank lines and no final line end", "\n1 2 3\n\n  4 5 6", true, {{1, 2, 3}, {4, 5, 6}}},
        {"comma separated", "1.0,2.0,3.0\n4;5;6\n", true, {{1, 2, 3}, {4, 5, 6}}},
        {"missing value keeps the previous one", "1,2,3\n4,,6\n", true, {{1, 2, 3}, {4, 2, 6}}},
        {"empty file", "", false, {}},
    };
    // Every case rewrites one file and reads it into a fresh mesh; a point list never yields
    // facets.
    for (const Case &c : cases) {
        const std::string path = scratchPath("points.txt");
        writeFile(path, c.text);
        CFlatMesh mesh;
        EXPECT_EQ(readAsciiPoints(&mesh, path.c_str()), c.answer) << c.name;
        EXPECT_EQ(vertexList(mesh), c.points) << c.name;
        EXPECT_EQ(mesh.getFacetCount(), 0) << c.name;
    }
    CFlatMesh mesh;
    EXPECT_FALSE(readAsciiPoints(&mesh, "/nonexistent-folder/points.txt"));
}

TEST(NcProgram, BlocksAndThePointsBetweenThem)
{
    const NcRead r = readNc("N10 X0 Y0 Z0\nN20 X1\nN30 Y1\n");
    EXPECT_TRUE(r.answer);
    EXPECT_EQ(r.out, "added vCount =3 vertices to Mesh icount=2\n");
    // The three block points come first in block order, followed by one midpoint for each of the
    // two moves of length 1.
    EXPECT_EQ(r.points, (Points{{0, 0, 0}, {1, 0, 0}, {0.5f, 0, 0}, {1, 1, 0}, {1, 0.5f, 0}}));
    // The box spans the block points: x from 0 to 1, y up to 1, and z stays at 0.
    EXPECT_EQ(r.box.minCorner[0], 0.0f);
    EXPECT_EQ(r.box.maxCorner[0], 1.0f);
    EXPECT_EQ(r.box.maxCorner[1], 1.0f);
    EXPECT_EQ(r.box.maxCorner[2], 0.0f);
}

TEST(NcProgram, BlockForms)
{
    struct Case {
        const char *name;
        std::string text;
        bool answer;
        Points blockPoints;  // the vertices (no move here is longer than 0.5)
    };
    const std::vector<Case> cases = {
        {"G block adds nothing and keeps X", "N10 X0.2 Y0 Z0\nN40 G00 X5\nN50 Y0.1\n", true, {{0.2f, 0, 0}, {0.2f, 0.1f, 0}}},
        {"no block number: every word read", "X0.3 Y0.4\n", true, {{0.3f, 0.4f, 0}}},
        {"no block number: a G block", "N1 X0.1\nG01 X10\nY0.2\n", true, {{0.1f, 0, 0}, {0.1f, 0.2f, 0}}},
        {"header lines", "\n\nN1 (TOOL 1)\nN10 X0.25 Y0 Z0.5\nN1 (TOOL 1)\n", true,
         {{0.25f, 0, 0.5f}, {0.25f, 0, 0.5f}}},
        {"unparsable number ends the block", "N10 X0.1 Y0.2\nN20 X0.3 Yabc Z0.4\n", true,
         {{0.1f, 0.2f, 0}, {0.3f, 0.2f, 0}}},
        {"last line without line end", "N10 X0.1\nN20 Y0.2", true, {{0.1f, 0, 0}, {0.1f, 0.2f, 0}}},
        {"only header lines", "N1 (TOOL 1)\n\nN2 (END)", false, {}},
        {"empty", "", false, {}},
    };
    // Only the answer and the vertices are compared; a text that yields no block answers false.
    for (const Case &c : cases) {
        const NcRead r = readNc(c.text);
        EXPECT_EQ(r.answer, c.answer) << c.name;
        EXPECT_EQ(r.points, c.blockPoints) << c.name;
    }
    // A file that cannot be opened answers false.
    CFlatMesh mesh;
    CBox<float, 3> box;
    EXPECT_FALSE(readNcProgram(&mesh, "/nonexistent-folder/x.nc", box));
}

TEST(NcProgram, HugeMovesAddNoPointsBetween)
{
    // Z1e39 lies beyond the float range, so the last move ends at infinity.
    const NcRead r = readNc("N10 X0 Y0 Z0\nN20 X1e30\nN30 X1e30 Y2\nN40 Z1e39\n");
    EXPECT_TRUE(r.answer);
    // The one-million limit: the moves to 1e30 and to infinity get none, the move of 2 gets 3.
    EXPECT_EQ(r.points.size(), 4u + 3u);
    // vCount counts the four block points.
    EXPECT_TRUE(r.out.find("added vCount =4 vertices to Mesh icount=3\n") != std::string::npos) << r.out;

    // The box grows from what the caller gave.
    const std::string path = scratchPath("box.nc");
    // A single block at (1, 1, 1) is read into a box that already holds (-5, 0, 0), so its minimum
    // x and minimum y both come from the caller's point.
    writeFile(path, "N1 X1 Y1 Z1\n");
    CFlatMesh mesh;
    CBox<float, 3> box;
    box.add(CVertex<float, 3>(-5.0f, 0.0f, 0.0f));
    captureStdout([&] { readNcProgram(&mesh, path.c_str(), box); });
    EXPECT_EQ(box.minCorner[0], -5.0f);
    EXPECT_EQ(box.maxCorner[0], 1.0f);
    EXPECT_EQ(box.minCorner[1], 0.0f);
}

TEST(NcProgram, HeaderLineTests)
{
    struct Case {
        const char *text;
        char first, last;
        bool header;
    };
    const Case cases[] = {
        {"", 0, 0, true},
        {"   \t ", 0, 0, false},
        {"N1 (TOOL 1)", 'N', ')', true},
        {"  N5 (X) \t", 'N', ')', true},
        {"N10 X1", 'N', '1', false},
        {"(N1)", '(', ')', false},
    };
    for (const Case &c : cases) {
        // n is the full length, so the helpers scan the whole text.
        const int n = int(std::string(c.text).size());
        // firstNonBlank and lastNonBlank answer 0 when the range holds nothing but blanks, or
        // nothing at all.
        EXPECT_EQ(firstNonBlank(c.text, n), c.first) << '"' << c.text << '"';
        EXPECT_EQ(lastNonBlank(c.text, n), c.last) << '"' << c.text << '"';
        // A line counts as a header when it is empty or when it starts with N and ends with ')';
        // blanks alone do not count, and neither does a line that opens with '('.
        EXPECT_EQ(isNcHeaderLine(c.text), c.header) << '"' << c.text << '"';
    }
    // A null line counts as a header line.
    EXPECT_TRUE(isNcHeaderLine(nullptr));
    // The length bounds the scan: here only the two leading blanks are looked at, and in the next
    // line only "ab  ", so the trailing x is never seen.
    EXPECT_EQ(firstNonBlank("  ab", 2), 0);
    EXPECT_EQ(lastNonBlank("ab  x", 4), 'b');
}
