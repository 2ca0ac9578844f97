// The network part of the ".grid" file: exact text, round trips, versions, coincident points,
// the replacing write and malformed input.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>

#include "grid_fixture.h"
#include "net/grid_text.h"
#include "net/face.h"
#include "net/grid_point.h"
#include "nurbs/nurbs_surf.h"
#include "patch_fixture.h"
#include "saddle_fixture.h"

using gridtest::addList;
using gridtest::captured;
using gridtest::gridPoint;
using gridtest::TestGrid;

namespace {

// Writes only the network part of the grid in the given version into a string. A failed write is
// reported as a test failure, but the partial text is still returned, so the caller's comparison
// shows what did come out.
std::string networkText(COffset_Grid &grid, int version)
{
    std::ostringstream out;
    EXPECT_TRUE(writeGridNetwork(out, grid, version));
    return out.str();
}

// Reads text into the grid; the node list of the read.
CGridFileNodes readText(COffset_Grid &grid, const std::string &text)
{
    std::istringstream in(text);
    CGridFileNodes file;
    // Whatever the read itself returns is dropped. Callers judge the outcome through the node list
    // it filled: its version, topologyFound and problem fields.
    readGridNetwork(in, grid, file);
    return file;
}

// The points of every list as coordinates, list by list.
std::vector<std::vector<std::array<float, 3>>> listCoordinates(const COffset_Grid &grid)
{
    // Points are compared by value, not by address. Two grids built separately are therefore equal
    // when their points lie at the same places in the same order; sharing is checked apart,
    // through pointers.
    std::vector<std::vector<std::array<float, 3>>> all;
    for (int i = 0; i < grid.pointLists.count; ++i) {
        std::vector<std::array<float, 3>> one;
        const COffset_PointList *list = grid.pointLists.items[i];
        for (int k = 0; k < list->points.count; ++k) {
            const CVertex<float, 3> &p = *list->points.items[k];
            one.push_back({p.coords[0], p.coords[1], p.coords[2]});
        }
        all.push_back(one);
    }
    return all;
}

// A strip along the x axis from (0, 0) to (10, 0), 2 units wide in y, degree 1.
NurbsSurf *ribbonStrip()
{
    // The later ribbon checks rely on the strip being 10 units long in x. Points at x = 2.5 and x
    // = 7 then read back with parameters 2.5 / 10 = 0.25 and 7 / 10 = 0.7.
    NurbsSurf *s = patchtest::flatPatch(2, 2, 10.0, 2.0);
    return s;
}

std::string tempPath(const char *name)
{
    // The process id is part of the name, so two test processes running at once never touch the
    // same file. Each test removes its own file when done.
    return "/tmp/velmora_gridfile_" + std::to_string(static_cast<long>(getpid())) + "_" + name;
}

}  // namespace

TEST(GridFile, ExactTextOfNodesAndPolylines)
{
    TestGrid grid;
    Tamsid::CGridPoint *shared = gridPoint(1.5f, 2.0f);
    // Coordinates are written with nine significant digits, so the float's own value shows rather
    // than the literal. 0.123456789f comes out as 0.123456791, and -1e-7f as -1.00000001e-07.
    Tamsid::CGridPoint *a = gridPoint(0.123456789f, 0.0f);
    Tamsid::CGridPoint *b = gridPoint(3.0f, -1e-7f);
    // With the set flag true and option 1 off, this node's first direction line reads "1\t0\t0 0
    // 1": set flag 1, option flag 0, then the direction. Unset directions with the option left at
    // its default read "0\t1\t0 0 0".
    shared->setDirection1(CVector<float, 3>(0.0f, 0.0f, 1.0f), true);
    shared->setOption1(false);
    addList(grid, {a, shared});
    addList(grid, {shared, b});

    // In each poly-line record the first number is the point count. The second is 1 for an
    // ordinary list; the malformed cases show that 2 announces a ribbon surface to follow.
    const std::string text = networkText(grid, gridFileVersionWithTopology);
    // Coordinate order a, shared, b; the shared point written once and used by both lists.
    EXPECT_EQ(text,
              "Version 4\n"
              "Nodes 3\n"
              "0 0.123456791 0 0 0 0 1\n"
              "0\t1\t0 0 0\n"
              "0\t1\t0 0 0\n"
              "1 1.5 2 0 0 0 1\n"
              "1\t0\t0 0 1\n"
              "0\t1\t0 0 0\n"
              "2 3 -1.00000001e-07 0 0 0 1\n"
              "0\t1\t0 0 0\n"
              "0\t1\t0 0 0\n"
              "Polylines 2\n"
              "2 1\n"
              "0 1\n"
              "2 1\n"
              "1 2\n");
    // Every list point carries its node number from now on.
    EXPECT_EQ(a->getFacetIndex(), 0);
    EXPECT_EQ(shared->getFacetIndex(), 1);
    // The numbers are those of the node records just written, so they overwrite whatever index the
    // points held before.
    EXPECT_EQ(b->getFacetIndex(), 2);
}

TEST(GridFile, RoundTripRestoresPointsDirectionsAndSharing)
{
    TestGrid grid;
    Tamsid::CGridPoint *n0 = gridPoint(0.1f, 0.2f, 0.3f);
    Tamsid::CGridPoint *n1 = gridPoint(4.25f, 1.0f / 3.0f, -2.0f);
    Tamsid::CGridPoint *p = gridPoint(2.0f, 7.0f, 1e-5f);
    // This normal has unit length, so it comes back bit for bit. Only the directions, which are
    // rescaled when set, need a tolerance.
    n1->getNormal() = CVector<float, 3>(0.6f, 0.0f, 0.8f);
    n1->setDirection1(CVector<float, 3>(1.0f, 1.0f, 0.0f), true);
    n1->setDirection2(CVector<float, 3>(0.0f, 1.0f, 0.0f), false);
    n1->setOption2(false);
    n1->clearModified();
    addList(grid, {n0, p, n1});
    addList(grid, {n1, n0});
    const std::string text = networkText(grid, gridFileVersionWithoutTopology);

    TestGrid back;
    CGridFileNodes file = readText(back, text);
    // Uses are recounted from the lists before the useCount check. A count of 2 therefore proves
    // that the two lists hold one and the same point object.
    back.countVertexUses();
    // The version read back is 2, which is what gridFileVersionWithoutTopology wrote here; such a
    // file has no Topology section, hence topologyFound is false.
    EXPECT_EQ(file.version, 2);
    EXPECT_FALSE(file.topologyFound);
    EXPECT_TRUE(back.modified);
    ASSERT_EQ(back.pointLists.count, 2);
    EXPECT_EQ(listCoordinates(back), listCoordinates(grid));
    // Lists read in one pass get consecutive ids in file order.
    EXPECT_EQ(back.pointLists[0]->id + 1, back.pointLists[1]->id);
    // The shared nodes are one point in both lists.
    EXPECT_EQ(back.pointLists[0]->points[0], back.pointLists[1]->points[1]);
    EXPECT_EQ(back.pointLists[0]->points[2], back.pointLists[1]->points[0]);
    const Tamsid::CGridPoint *m1 = Tamsid::asGridPoint(back.pointLists[1]->points[0]);
    ASSERT_NE(m1, nullptr);
    EXPECT_EQ(m1->useCount, 2);
    EXPECT_TRUE(m1->modified);  // read points start modified
    // Read points carry no node number; only a write assigns one.
    EXPECT_EQ(m1->getFacetIndex(), -1);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(m1->getNormal()[c], n1->getNormal()[c]);
        // Directions are scaled to unit length again when set: equal to the last bit or two.
        EXPECT_NEAR(m1->direction1[c], n1->direction1[c], 1e-7);
        EXPECT_NEAR(m1->direction2[c], n1->direction2[c], 1e-7);
    }
    EXPECT_TRUE(m1->direction1Set);
    EXPECT_FALSE(m1->direction2Set);
    EXPECT_TRUE(m1->getOption1());
    EXPECT_FALSE(m1->getOption2());
}

// A second read adds to the grid rather than replacing it. Its lists take ids above the largest
// present, and its points are new objects even at equal coordinates.
TEST(GridFile, ReadingTwiceAddsListsAboveTheLargestId)
{
    TestGrid grid;
    addList(grid, {gridPoint(0, 0), gridPoint(1, 0)});
    const std::string text = networkText(grid, 2);
    TestGrid back;
    readText(back, text);
    readText(back, text);
    ASSERT_EQ(back.pointLists.count, 2);
    EXPECT_EQ(back.pointLists[1]->id, back.pointLists[0]->id + 1);
    EXPECT_NE(back.pointLists[0]->points[0], back.pointLists[1]->points[0]);
}

// The version table: which lines a version has, keywords in any letter case.
TEST(GridFile, VersionsAndKeywordCase)
{
    struct Case {
        const char *name;
        const char *text;
        int version;
        bool directions;
    };
    // The rows differ in which lines each version carries. Version 0 has no version line and gives
    // only a point count per poly-line. Version 1 adds the second poly-line number. Version 2 adds
    // two direction lines per node. Version 4 may add a Topology section, whose keyword is matched
    // in any case, as "tOPOLOGY" shows.
    const Case cases[] = {
        {"no version line", "Nodes 2\n0 1 2 3 0 0 1\n1 4 5 6 0 0 1\nPolylines 1\n2\n0 1\n", 0, false},
        {"version 1", "version 1\nnodes 2\n0 1 2 3 0 0 1\n1 4 5 6 0 0 1\npolylines 1\n2 1\n0 1\n", 1, false},
        {"version 2 capitals",
         "VERSION 2\nNODES 2\n0 1 2 3 0 0 1\n1\t0\t1 0 0\n0\t1\t0 0 0\n1 4 5 6 0 0 1\n0\t0\t0 0 0\n0\t0\t0 0 0\n"
         "POLYLINES 1\n2 1\n0 1\n",
         2, true},
        {"version 4 up to Topology",
         "Version 4\nNodes 2\n0 1 2 3 0 0 1\n1\t0\t1 0 0\n0\t1\t0 0 0\n1 4 5 6 0 0 1\n0\t0\t0 0 0\n0\t0\t0 0 0\n"
         "Polylines 1\n2 1\n0 1\ntOPOLOGY\n0 5 100\n",
         4, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestGrid grid;
        CGridFileNodes file = readText(grid, c.text);
        EXPECT_EQ(file.version, c.version);
        // Only the version 4 row contains a Topology keyword, so it is the only row where the
        // section is found.
        EXPECT_EQ(file.topologyFound, c.version == 4);
        ASSERT_EQ(grid.pointLists.count, 1);
        ASSERT_EQ(grid.pointLists[0]->points.count, 2);
        const Tamsid::CGridPoint *g = Tamsid::asGridPoint(grid.pointLists[0]->points[1]);
        EXPECT_EQ(g->coords[0], 4.0f);
        EXPECT_EQ(g->coords[2], 6.0f);
        const Tamsid::CGridPoint *first = Tamsid::asGridPoint(grid.pointLists[0]->points[0]);
        EXPECT_EQ(first->direction1Set, c.directions);
        EXPECT_EQ(first->getOption1(), !c.directions);  // option flag 0 read; default is set
    }
}

// Two grid points at the same coordinates become one node; both lists name that node, and the
// second point's stale index does not leak into the file.
TEST(GridFile, CoincidentPointsCarryTheirNodeNumber)
{
    TestGrid grid;
    Tamsid::CGridPoint *p = gridPoint(5, 5);
    Tamsid::CGridPoint *twin = gridPoint(5, 5);
    // The stale index 77 must be overwritten by the write. The twin shares node 1 with p, and 77
    // must appear nowhere in the text.
    twin->setFacetIndex(77);
    addList(grid, {gridPoint(0, 0), p});
    addList(grid, {twin, gridPoint(9, 9)});
    const std::string text = networkText(grid, 2);
    EXPECT_NE(text.find("Nodes 3\n"), std::string::npos);
    EXPECT_EQ(p->getFacetIndex(), 1);
    EXPECT_EQ(twin->getFacetIndex(), 1);
    // The first poly-line ends on node 1 and the second starts on it, so both name the one node
    // written for the two coincident points.
    EXPECT_NE(text.find("2 1\n0 1\n2 1\n1 2\n"), std::string::npos) << text;
}

// Two different points of one poly-line at one place get a node each (the file never repeats a
// number in a row), while another poly-line's point at that place still shares the first node;
// a poly-line holding one grid point twice in a row names a second record of it.  Both files read
// back with every point.
TEST(GridFile, PointsAtOnePlaceOfOneLineGetNodesOfTheirOwn)
{
    {
        TestGrid grid;
        Tamsid::CGridPoint *p = gridPoint(1, 0), *twin = gridPoint(1, 0), *crossing = gridPoint(1, 0);
        addList(grid, {p, twin, gridPoint(2, 0)});
        addList(grid, {crossing, gridPoint(1, 5)});
        const std::string text = networkText(grid, 1);
        // Nodes are ordered by coordinates: (1,0) twice, then (1,5), then (2,0). The first line
        // becomes 0 1 3. The crossing line reuses node 0, so its record is 0 2.
        EXPECT_EQ(text, "Version 1\nNodes 4\n0 1 0 0 0 0 1\n1 1 0 0 0 0 1\n2 1 5 0 0 0 1\n3 2 0 0 0 0 1\n"
                        "Polylines 2\n3 1\n0 1 3\n2 1\n0 2\n");
        EXPECT_EQ(p->getFacetIndex(), 0);
        EXPECT_EQ(twin->getFacetIndex(), 1);
        EXPECT_EQ(crossing->getFacetIndex(), 0);
        TestGrid back;
        // An empty problem means the read met nothing malformed.
        EXPECT_EQ(readText(back, text).problem, "");
        EXPECT_EQ(listCoordinates(back), listCoordinates(grid));
        // After the read, the two records at (1,0) in the first list are distinct points. The
        // crossing list's point is the very object behind node 0.
        EXPECT_NE(back.pointLists[0]->points[0], back.pointLists[0]->points[1]);
        EXPECT_EQ(back.pointLists[0]->points[0], back.pointLists[1]->points[0]);
    }
    {
        TestGrid grid;
        Tamsid::CGridPoint *a = gridPoint(0, 0);
        addList(grid, {a, a, gridPoint(4, 0)});
        const std::string text = networkText(grid, 1);
        // The repeated point gets a second record, node 1 at the same place, so the record reads 0
        // 1 2 rather than 0 0 2. The point itself keeps the first number, 0.
        EXPECT_EQ(text, "Version 1\nNodes 3\n0 0 0 0 0 0 1\n1 0 0 0 0 0 1\n2 4 0 0 0 0 1\nPolylines 1\n3 1\n0 1 2\n");
        EXPECT_EQ(a->getFacetIndex(), 0);
        TestGrid back;
        EXPECT_EQ(readText(back, text).problem, "");
        EXPECT_EQ(listCoordinates(back), listCoordinates(grid));
    }
}

TEST(GridFile, RibbonListKeepsItsPointsOverRoundTrips)
{
    TestGrid grid;
    COffset_PointList *ribbon = addList(grid, {gridPoint(0, 0), gridPoint(2.5f, 0), gridPoint(7, 0), gridPoint(10, 0)});
    ribbon->setRibbonPiece(ribbonStrip(), ZQ::List<double>(), 0, -1);
    ribbon->updateRibbonParameters();
    // The second list starts on the ribbon's last point. Each round then also checks that this
    // node stays shared with a use count of 2.
    addList(grid, {ribbon->points[3], gridPoint(10, 5)});
    const auto original = listCoordinates(grid);

    std::string text = networkText(grid, 2);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        TestGrid back;
        readText(back, text);
        back.countVertexUses();
        EXPECT_EQ(listCoordinates(back), original);
        ASSERT_EQ(back.pointLists.count, 2);
        COffset_PointList *r = back.pointLists[0];
        EXPECT_TRUE(r->isRibbon);
        ASSERT_NE(r->geometry, nullptr);
        ASSERT_EQ(r->parameters.count, 4);
        EXPECT_NEAR(r->parameters[1], 0.25, 1e-6);
        EXPECT_NEAR(r->parameters[2], 0.7, 1e-6);
        EXPECT_EQ(Tamsid::asGridPoint(back.pointLists[1]->points[0])->useCount, 2);
        // The text is rewritten from the grid just read, so three successive write-and-read cycles
        // are checked rather than the same text read three times.
        text = networkText(back, 2);
    }
}

TEST(GridFile, RibbonWithoutUsableSurfaceIsWrittenAsOrdinary)
{
    TestGrid grid;
    COffset_PointList *ribbon = addList(grid, {gridPoint(0, 0), gridPoint(10, 0)});
    ribbon->setRibbonFlag(true);
    // A ribbon flag without a surface gives the ordinary record 2 1, with no surface block after
    // it.
    EXPECT_NE(networkText(grid, 2).find("Polylines 1\n2 1\n0 1\n"), std::string::npos);
}

TEST(GridFile, ReplacingWriteLeavesNothingBehindOnFailure)
{
    const std::string target = tempPath("replace.grid");
    // Removing the target first keeps a leftover from an earlier run from affecting the content
    // checks.
    std::remove(target.c_str());
    {
        std::ofstream old(target.c_str());
        old << "old content\n";
    }
    auto content = [&]() {
        std::ifstream in(target.c_str());
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };
    // A body that fails keeps the old file and leaves no temporary beside it.
    EXPECT_FALSE(writeFileReplacing(target.c_str(), [](std::ostream &out) {
        out << "half";
        return false;
    }));
    EXPECT_EQ(content(), "old content\n");
    // This is the name the temporary is checked under: the target plus ".tmp" plus the process id.
    // The check is that no such file remains after the failed body.
    const std::string temporary = target + ".tmp" + std::to_string(static_cast<long>(getpid()));
    EXPECT_NE(access(temporary.c_str(), F_OK), 0);
    // A complete body replaces it.
    EXPECT_TRUE(writeFileReplacing(target.c_str(), [](std::ostream &out) {
        out << "new\n";
        return true;
    }));
    EXPECT_EQ(content(), "new\n");
    std::remove(target.c_str());
    // A folder that does not exist: false, nothing made.
    const std::string missing = tempPath("no_such_dir") + "/x.grid";
    // Even with a body that succeeds, the write must fail when the folder is absent, and no file
    // may appear.
    EXPECT_FALSE(writeFileReplacing(missing.c_str(), [](std::ostream &out) {
        out << "x";
        return true;
    }));
    EXPECT_NE(access(missing.c_str(), F_OK), 0);
}

// Malformed files end the read without hanging or crashing; what is well formed before the
// damage is kept.
TEST(GridFile, MalformedInputIsReadSafely)
{
    const std::string head = "Version 2\nNodes 2\n0 0 0 0 0 0 1\n0\t0\t0 0 0\n0\t0\t0 0 0\n"
                             "1 1 0 0 0 0 1\n0\t0\t0 0 0\n0\t0\t0 0 0\nPolylines 2\n";
    struct Case {
        const char *name;
        std::string text;
        int lists;            // poly-lines read
        int firstCount;       // points of the first
        std::string problem;  // the first place of the highest rank
    };
    const Case cases[] = {
        {"long word", "Version 2\n" + std::string(5000, 'x') + "\n" + head.substr(10) + "2 1\n0 1\n", 1, 2,
         "line 2: expected Version, Nodes, Polylines or Topology, found \"" + std::string(24, 'x') + "\""},
        {"hash and dot lines", head + "# a comment 1 2 3\n. 5 6\n2 1\n0 1\n.\n#\n2 1\n1 0\n", 2, 2,
         "line 10: expected a keyword or a record, found \"#\""},
        {"node numbers outside the list", head + "4 1\n0 -1 2 1\n", 1, 2,
         "line 11: expected a node number from 0 to 1, found -1"},
        {"node number equal to the count", head + "2 1\n0 2\n", 1, 1, "line 11: expected a node number from 0 to 1, found 2"},
        {"early end in a record", head + "5 1\n0 1", 1, 2,
         "line 11: expected the node numbers of a poly-line, found the end of the file"},
        {"early end in the nodes", "Version 2\nNodes 2\n0 0 0 0 0 0 1\n0\t0", 0, 0,
         "line 4: expected a direction line of a node (set flag, option flag, dx dy dz), found the end of the file"},
        {"huge count", head + "2000000000 1\n0 1\n", 1, 2,
         "line 12: expected the node numbers of a poly-line, found the end of the file"},
        {"ribbon with a broken surface", head + "2 2\nGeoObject Begin\n", 1, 0,
         "line 12: expected the ribbon surface of a poly-line, found the end of the file"},
        {"word in a node record", "Version 2\nNodes 1\n0 0 0 zero 0 0 1\n", 0, 0,
         "line 3: expected a node record (number, x y z, nx ny nz), found \"zero\""},
        {"coordinate out of range", "Version 2\nNodes 1\n0 1 2\n1e39 0 0 1\n", 0, 0,
         "line 4: expected a node record (number, x y z, nx ny nz), found \"1e39\""},
        {"direction out of range", "Version 2\nNodes 1\n0 0 0 0 0 0 1\n0\t0\t1 -5e38 0\n0\t0\t0 0 0\n", 0, 0,
         "line 4: expected a direction line of a node (set flag, option flag, dx dy dz), found \"-5e38\""},
        {"stray bytes in a node record", "Version 2\nNodes 1\n0 0 0 \x01\xff 0 0 1\n", 0, 0,
         "line 3: expected a node record (number, x y z, nx ny nz), found \"??\""},
        {"no count after Nodes", "Version 2\nNodes\n\nPolylines 0\n", 0, 0,
         "line 4: expected the node count after Nodes, found \"Polylines\""},
        {"no poly-line", "Version 2\nNodes 0\nPolylines 0\n", 0, 0,
         "line 4: expected a poly-line of two or more node numbers, found the end of the file"},
        {"poly-line without nodes", "Version 2\nPolylines 1\n2 1\n0 1\n", 1, 0,
         "line 4: expected node records before the poly-lines, found 0"},
        {"well formed", head + "2 1\n0 1\n", 1, 2, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestGrid grid;
        CGridFileNodes file;
        captured([&] { file = readText(grid, c.text); });
        ASSERT_EQ(grid.pointLists.count, c.lists);
        if (c.lists > 0) {
            EXPECT_EQ(grid.pointLists[0]->points.count, c.firstCount);
        }
        EXPECT_EQ(file.problem, c.problem);
    }
    // Random bytes, many seeds: the read ends.
    std::mt19937 random(12345);
    for (int seed = 0; seed < 200; ++seed) {
        std::string bytes(200 + seed, '\0');
        for (char &ch : bytes)
            ch = static_cast<char>(random() & 0xff);
        if (seed % 2)
            bytes = head + bytes;
        TestGrid grid;
        captured([&] { readText(grid, bytes); });
    }
}

using patchtest::loopThrough;

TEST(GridFileTopology, SettingsLines)
{
    struct Case {
        const char *name;
        std::string text;
        bool read;
        bool bezier;
        int bezDeg;
        double gap;
    };
    // Mode 2 turns on the Bezier setting and takes the degree from the mode line, 7 here. Modes 0
    // and 1 leave hasBezier false and bezDeg at 5, whatever else the line holds. A read that ends
    // early leaves gapTolerance at 0.0, even where 0.01 was present.
    const Case cases[] = {
        {"full", "2 7 80\n0.02\n0.05\n0.75\n3\n", true, true, 7, 0.02},
        {"mode only", "1\n0.02\n0.05\n0.75\n", true, false, 5, 0.02},
        {"long mode line", "0 " + std::string(400, '9') + "\n0.03\n0.05\n0.5\n", true, false, 5, 0.03},
        {"end of file", "", false, false, 5, 0.0},
        {"end after the mode line", "0 4 50\n0.01\n", false, false, 5, 0.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream in(c.text);
        CGridTopologySettings s;
        EXPECT_EQ(readGridTopologySettings(in, s), c.read);
        EXPECT_EQ(s.hasBezier, c.bezier);
        EXPECT_EQ(s.bezDeg, c.bezDeg);
        EXPECT_EQ(s.gapTolerance, c.gap);
        // A successful read takes the mode line and three value lines and no more. The next value
        // in the stream is the trailing 3 of the full case, or the end of the stream.
        if (c.read) {
            int next = -1;
            in >> next;
            EXPECT_TRUE(next == 3 || in.eof());
        }
    }
}

TEST(GridFileTopology, StoredLoopMatchesOnlyTheSameCycleFromTheSameNode)
{
    Tamsid::CGridPoint a, b, c, d;
    std::unique_ptr<TD::Loop> loop(loopThrough({&a, &b, &c, &d}));
    struct Case {
        const char *name;
        std::vector<CVertex<float, 3> *> nodes;
        bool match;
    };
    // A stored loop matches only the same nodes from the same first node in the same direction.
    // Rotations, reversals, shorter lists and an empty list all fail.
    const Case cases[] = {
        {"same", {&a, &b, &c, &d}, true},
        {"rotated", {&b, &c, &d, &a}, false},
        {"reversed", {&a, &d, &c, &b}, false},
        {"shorter", {&a, &b, &c}, false},
        {"empty", {}, false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        ZQ::List<CVertex<float, 3> *> nodes;
        for (CVertex<float, 3> *p : k.nodes)
            nodes.append(p);
        EXPECT_EQ(cycleMatchesNodes(*loop, nodes), k.match);
    }
}

TEST(GridFileTopology, NodeNumbersOutsideTheFileMatchNothing)
{
    CGridFileNodes file;
    Tamsid::CGridPoint a, b;
    file.nodes.append(&a);
    file.nodes.append(&b);
    file.nodes.append(nullptr);  // a node record no poly-line took
    TD::Loop loop;
    ZQ::List<CVertex<float, 3> *> nodes;
    // A number resolves only inside the file's node list and onto an entry a poly-line took. Thus
    // {0, 5} and {-1, 0} fail for range, and {1, 2} fails on the null third entry.
    for (std::vector<int> numbers : {std::vector<int>{0, 1}, {0, 5}, {-1, 0}, {1, 2}}) {
        loop.nodeList.clear();
        for (int n : numbers)
            loop.nodeList.append(n);
        const bool inside = numbers[1] < 2 && numbers[0] >= 0;
        EXPECT_EQ(resolveLoopNodes(loop, file, nodes), inside);
    }
    file.nodes.clear();
}

TEST(GridFileTopology, SectionLeavesRibbonFacesOut)
{
    TestGrid grid;
    grid.mode = 1;
    TD::Face *kept = new TD::Face();
    TD::Face *ribbon = new TD::Face();
    ribbon->setState(TD::Ribbon);
    kept->setNext(ribbon);
    std::ostringstream out;
    out.precision(9);
    EXPECT_TRUE(writeGridTopology(out, grid, kept));
    // The first line is mode 1, then the default degree 5 and 100. Three default settings lines
    // follow. The 1 after them counts the one face written, the ribbon face being left out, before
    // the surface data begins.
    EXPECT_EQ(out.str().substr(0, 36), "Topology\n1 5 100\n0.01\n0.05\n0.5\n1\nGeo");
    delete ribbon;
    delete kept;
}

// A grid on a mesh through a file on disk: nodes, lists and their sharing come back.
TEST(GridFile, SaddleGridThroughAFile)
{
    saddletest::SaddleMesh mesh;
    TestGrid grid(&mesh);
    saddletest::addSaddleGrid(grid, 3);
    const std::string path = tempPath("saddle.grid");
    // The body returns the network write's own result, so a failed write would leave nothing on
    // disk and the assertion would stop the test.
    ASSERT_TRUE(writeFileReplacing(path.c_str(), [&](std::ostream &out) { return writeGridNetwork(out, grid, 2); }));
    TestGrid back(&mesh);
    {
        // The stream is closed when this scope ends, before the file is removed.
        std::ifstream in(path.c_str());
        CGridFileNodes file;
        readGridNetwork(in, back, file);
    }
    std::remove(path.c_str());
    back.countVertexUses();
    EXPECT_EQ(listCoordinates(back), listCoordinates(grid));
    ZQ::SubSet<CVertex<float, 3>> a, b;
    // Numbering the nodes of both grids must give the same count. For this saddle grid that is 6 *
    // 7 - 9 = 33 distinct nodes.
    EXPECT_EQ(numberGridNodes(back, b), numberGridNodes(grid, a));
    EXPECT_EQ(a.count, 6 * 7 - 9);
    int nodes = 0;
    for (int i = 0; i < b.count; ++i)
        nodes += Tamsid::asGridPoint(b.items[i])->useCount == 2;
    EXPECT_EQ(nodes, 9);
}
