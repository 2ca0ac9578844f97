#include "mesh/hole_filling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "mesh/boundary_loops.h"
#include "support/debug_dir.h"
#include "support/capture_output.h"
#include "tests/mesh/hole_fixtures.h"

using holetest::buildTriangleGrid;
using holetest::cellTriangle;
using holetest::openSides;
typedef Mesh::CBaseMesh::CPolygonEdge Edge;

namespace {

const int nx = 9;

// A 9 x 9 grid of triangles with square holes at the listed cells.
void buildGridWithHoles(CFlatMesh &mesh, const std::vector<std::pair<int, int>> &cells)
{
    std::set<int> skip;
    for (const auto &c : cells)
        holetest::holeCells(skip, nx, c.first, c.second, 1, 1);
    buildTriangleGrid(mesh, nx, nx, skip);
}

int loopCount(CFlatMesh &mesh)
{
    mesh.buildPolygonEdges();
    ZQ::List<Edge> edges;
    ZQ::List<ZQ::List<Edge *>> loops;
    getBoundaryLoops(mesh, edges, loops);
    return loops.count;
}

ZQ::List<CVertex<float, 3>> picksAt(std::initializer_list<std::pair<float, float>> at)
{
    ZQ::List<CVertex<float, 3>> picks;
    for (const auto &p : at)
        picks.append(CVertex<float, 3>(p.first, p.second, 0.0f));
    return picks;
}

// The triangles of a binary STL file, welded by exact coordinates: the number of directed edges
// that have no reverse or occur twice.
int faultyStlEdges(const std::string &path, int &triangles)
{
    std::ifstream in(path, std::ios::binary);
    char header[80];
    in.read(header, 80);
    std::uint32_t n = 0;
    in.read(reinterpret_cast<char *>(&n), 4);
    triangles = int(n);
    std::map<std::vector<float>, int> ids;
    std::map<std::pair<int, int>, int> sides;
    for (std::uint32_t t = 0; t < n; ++t) {
        float f[12];
        char attr[2];
        in.read(reinterpret_cast<char *>(f), 48);
        in.read(attr, 2);
        int v[3];
        for (int k = 0; k < 3; ++k) {
            const std::vector<float> key(f + 3 + 3 * k, f + 6 + 3 * k);
            v[k] = ids.emplace(key, int(ids.size())).first->second;
        }
        for (int k = 0; k < 3; ++k)
            ++sides[{v[k], v[(k + 1) % 3]}];
    }
    int faults = 0;
    for (const auto &s : sides)
        if (s.second != 1 || !sides.count({s.first.second, s.first.first}) ||
            sides.at({s.first.second, s.first.first}) != 1)
            ++faults;
    return faults;
}

// A flat ring in z = 0 between the radii `inner` and `outer` (a disc with a centre vertex when
// inner is 0), of `bands` bands of `segments` cells, every triangle counter-clockwise about +z.
// The two triangles of the cell (band, segment) named by `skip` are left out.
void buildPolarPlate(CFlatMesh &mesh, double inner, double outer, int bands, int segments, std::pair<int, int> skip)
{
    const bool disc = inner <= 0.0;
    if (disc)
        meshtest::addPoint(mesh, 0.0f, 0.0f, 0.0f);
    const int first = disc ? 1 : 0;
    for (int b = first; b <= bands; ++b) {
        const double rho = inner + (outer - inner) * b / bands;
        for (int s = 0; s < segments; ++s)
            meshtest::addPoint(mesh, float(rho * std::cos(2.0 * M_PI * s / segments)),
                               float(rho * std::sin(2.0 * M_PI * s / segments)), 0.0f);
    }
    auto at = [&](int b, int s) { return disc && b == 0 ? 0 : (disc ? 1 : 0) + (b - first) * segments + s % segments; };
    for (int b = 0; b < bands; ++b)
        for (int s = 0; s < segments; ++s) {
            if (b == skip.first && s == skip.second)
                continue;
            if (disc && b == 0) {
                meshtest::addFace(mesh, {at(0, 0), at(1, s), at(1, s + 1)});
                continue;
            }
            meshtest::addFace(mesh, {at(b, s), at(b + 1, s), at(b + 1, s + 1)});
            meshtest::addFace(mesh, {at(b, s), at(b + 1, s + 1), at(b, s + 1)});
        }
}

}  // namespace

TEST(FillHoles, WithoutPicksEveryHoleOfAClosedSurfaceIsFilled)
{
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        CFlatMesh mesh;
        holetest::buildSphere(mesh, 10.0, 16, 32);
        const float r = 10.0f;
        for (const CVertex<float, 3> &c : {CVertex<float, 3>(r, 0, 0), CVertex<float, 3>(-r, 0, 0),
                                           CVertex<float, 3>(0, r, 0), CVertex<float, 3>(0, -r, 0),
                                           CVertex<float, 3>(0, 0, r)})
            holetest::cutHole(mesh, c, 2.5);
        ASSERT_EQ(loopCount(mesh), 5);
        bool grew = false;
        testsupport::captureStdout([&] { grew = fillHoles(mesh, ZQ::List<CVertex<float, 3>>(), 0.1, mode); });
        EXPECT_TRUE(grew);
        EXPECT_EQ(loopCount(mesh), 0);
        debugdir::ScratchDir dir("holes");
        const std::string path = dir.path + "/filled_sphere.stl";
        ASSERT_TRUE(mesh.writeBinaryStl(path.c_str(), nullptr, -1));
        int triangles = 0;
        EXPECT_EQ(faultyStlEdges(path, triangles), 0);
        EXPECT_EQ(triangles, mesh.getFacetCount());
    }
}

TEST(FillHoles, PicksChooseTheHoles)
{
    const std::vector<std::pair<int, int>> holes = {{2, 2}, {6, 2}, {2, 6}};
    {
        // One pick beside the hole at (6, 2): only that one is closed; "dMin=" is squared.
        CFlatMesh mesh;
        buildGridWithHoles(mesh, holes);
        const int before = mesh.getFacetCount();
        std::string out;
        out = testsupport::captureStdout([&] { EXPECT_TRUE(fillHoles(mesh, picksAt({{6.5f, 1.5f}}), 0.1, 0)); });
        EXPECT_NE(out.find("dMin=0.25"), std::string::npos);
        EXPECT_EQ(mesh.getFacetCount() - before, 2);
        EXPECT_EQ(loopCount(mesh), 3);  // the outer border and two holes
    }
    {
        // The same hole picked twice is filled once, by the advancing front (mode 0) or by one
        // fitted patch with its one undo item (mode 1).
        for (int mode : {0, 1}) {
            SCOPED_TRACE(mode);
            CFlatMesh mesh;
            buildGridWithHoles(mesh, holes);
            const int before = mesh.getFacetCount();
            testsupport::captureStdout(
                [&] { EXPECT_TRUE(fillHoles(mesh, picksAt({{6.5f, 1.8f}, {6.5f, 3.2f}}), 0.1, mode)); });
            if (mode == 0) {
                EXPECT_EQ(mesh.getFacetCount() - before, 2);
            } else {
                EXPECT_EQ(mesh.undoItems.count, 1);
            }
            int twisted = 0;
            openSides(mesh, &twisted);
            EXPECT_EQ(twisted, 0);
            EXPECT_EQ(loopCount(mesh), 3);
        }
    }
    {
        // A mesh without holes finds nothing.
        CFlatMesh mesh;
        meshtest::buildOctahedron(mesh);
        std::string out;
        out = testsupport::captureStdout([&] { EXPECT_FALSE(fillHoles(mesh, picksAt({{0.0f, 0.0f}}), 0.1, 0)); });
        EXPECT_NE(out.find("dMin=1e+10"), std::string::npos);
    }
}

TEST(FillHoles, ThreePicksBridgeAndFillThePickedSide)
{
    // A hole of 4 x 1 cells, [2, 6] x [3, 4]; the first and third picks on the lower and upper
    // edges of its second cell, the second pick on its left side.
    std::vector<std::pair<int, int>> row;
    for (int i = 2; i < 6; ++i)
        row.push_back({i, 3});
    CFlatMesh mesh;
    buildGridWithHoles(mesh, row);
    const int before = mesh.getFacetCount();
    std::string out = testsupport::captureStdout(
        [&] { EXPECT_TRUE(fillHoles(mesh, picksAt({{3.5f, 3.0f}, {2.0f, 3.5f}, {3.5f, 4.0f}}), 0.1, 0)); });
    EXPECT_TRUE(out.find("Bup") != std::string::npos || out.find("bDown") != std::string::npos);
    // Two bridge triangles over the cell [3, 4] x [3, 4] and two for the cell left of it; the
    // part right of the bridge stays open.
    ASSERT_EQ(mesh.getFacetCount() - before, 4);
    EXPECT_EQ(loopCount(mesh), 2);
    int twisted = 0;
    openSides(mesh, &twisted);
    EXPECT_EQ(twisted, 0);
    CVertex<float, 3> c;
    for (int p = before; p < before + 2; ++p) {
        mesh.getFacetCentroid(p, c);
        EXPECT_GT(c[0], 3.0f);
        EXPECT_LT(c[0], 4.0f);
    }
    for (int p = before + 2; p < mesh.getFacetCount(); ++p) {
        mesh.getFacetCentroid(p, c);
        EXPECT_LT(c[0], 3.0f) << p;
    }

    // First and third pick on the same edge: refused, nothing added.
    CFlatMesh same;
    buildGridWithHoles(same, row);
    const int count = same.getFacetCount();
    out = testsupport::captureStdout(
        [&] { EXPECT_FALSE(fillHoles(same, picksAt({{3.4f, 3.0f}, {2.0f, 3.5f}, {3.6f, 3.0f}}), 0.1, 0)); });
    EXPECT_EQ(same.getFacetCount(), count);

    // First and third pick on two edges that meet at a corner: the bridge would repeat that
    // corner in one of its triangles, so it is refused too.
    CFlatMesh corner;
    buildGridWithHoles(corner, row);
    out = testsupport::captureStdout(
        [&] { EXPECT_FALSE(fillHoles(corner, picksAt({{3.5f, 3.0f}, {2.0f, 3.5f}, {4.5f, 3.0f}}), 0.1, 0)); });
    EXPECT_EQ(corner.getFacetCount(), count);
    for (int p = 0; p < corner.getFacetCount(); ++p) {
        const std::vector<int> c = meshtest::cornersOf(corner, p);
        EXPECT_EQ(std::set<int>(c.begin(), c.end()).size(), c.size()) << p;
    }
}

// Every hole picked in one call is closed, as it would be alone: the fills in between renumber
// the polygons (a patch rebuilds the neighbours of its hole), so the later holes must not be
// filled from loops taken before.
TEST(FillHoles, SeveralPicksInOneCallCloseEveryHole)
{
    const float r = 10.0f;
    const std::vector<CVertex<float, 3>> two = {CVertex<float, 3>(r, 0, 0), CVertex<float, 3>(-r, 0, 0)};
    const std::vector<CVertex<float, 3>> five = {CVertex<float, 3>(r, 0, 0), CVertex<float, 3>(-r, 0, 0),
                                                 CVertex<float, 3>(0, r, 0), CVertex<float, 3>(0, -r, 0),
                                                 CVertex<float, 3>(0, 0, r)};
    struct Case {
        const char *name;
        std::vector<CVertex<float, 3>> centres;
        int mode;
    };
    const Case cases[] = {{"two patches", two, 1}, {"five patches", five, 1}, {"five fronts", five, 0}};
    const double tolerance = 0.05;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CFlatMesh mesh;
        holetest::buildSphere(mesh, r, 24, 48);
        ZQ::List<CVertex<float, 3>> picks;
        for (const CVertex<float, 3> &centre : c.centres) {
            holetest::cutHole(mesh, centre, 2.5);
            picks.append(CVertex<float, 3>(0.97f * centre[0], 0.97f * centre[1], 0.97f * centre[2]));
        }
        ASSERT_EQ(loopCount(mesh), int(c.centres.size()));
        const int vertices = mesh.getVertexCount();
        bool filled = false;
        testsupport::captureStdout([&] { filled = fillHoles(mesh, picks, tolerance, c.mode); });
        EXPECT_TRUE(filled);
        int twisted = 0;
        EXPECT_EQ(openSides(mesh, &twisted), 0);
        EXPECT_EQ(twisted, 0);
        EXPECT_EQ(loopCount(mesh), 0);
        double deviation = 0.0;
        CVertex<float, 3> v;
        for (int i = vertices; i < mesh.getVertexCount(); ++i) {
            mesh.getVertex(i, v);
            const double d = std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]);
            deviation = std::max(deviation, std::fabs(d - r));
        }
        EXPECT_LE(deviation, tolerance);
    }
}

// Large holes near the poles leave the advancing front a last small loop whose corners all
// measure as reflex (beyond the stop angle): a last triangle is closed another way, and the loops
// of four that could not be split without a fold (left open, with the fill answering false,
// before every cut was kept from folding) are not reached at all: every hole closes, facing out.
TEST(FillHoles, HolesNearThePolesCloseFacingOutward)
{
    const float r = 10.0f;
    struct Case {
        const char *name;
        float offset, azimuth, radius;  // hole centres on the sphere beside both poles
        int picks;                      // 0: none, 1: north only, 2: both
    };
    const Case cases[] = {
        {"last triangle", 4.75f, 0.3f, 3.75f, 1},
        {"loops of four, picked", 4.75f, 0.0f, 4.0f, 2},
        {"loops of four, no picks", 4.75f, 0.0f, 4.0f, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CFlatMesh mesh;
        holetest::buildSphere(mesh, r, 24, 48);
        ZQ::List<CVertex<float, 3>> picks;
        for (float z : {1.0f, -1.0f}) {
            const float h = std::sqrt(r * r - c.offset * c.offset);
            const CVertex<float, 3> centre(c.offset * std::cos(c.azimuth), c.offset * std::sin(c.azimuth), z * h);
            if (z > 0.0f || c.picks == 2)
                holetest::cutHole(mesh, centre, c.radius);
            if (c.picks == 2 || (c.picks == 1 && z > 0.0f))
                picks.append(CVertex<float, 3>(0.97f * centre[0], 0.97f * centre[1], 0.97f * centre[2]));
        }
        const int before = mesh.getFacetCount();
        bool filled = false;
        testsupport::captureStdout([&] { filled = fillHoles(mesh, picks, 0.05, 0); });
        int twisted = 0;
        EXPECT_EQ(openSides(mesh, &twisted), 0);
        EXPECT_EQ(twisted, 0);
        EXPECT_TRUE(filled);
        EXPECT_LT(holetest::worstTurnFromOutward(
                      mesh, before, [](const CVertex<double, 3> &p) { return CVector<double, 3>(p[0], p[1], p[2]); }),
                  90.0);
    }
}

// Without picks, a loop that the front does not cut at all counts as the border of a sheet only
// when it turns away from the hole's side as a whole; a round hole of many corners, each of which
// lies beyond the stop angle, is a hole left open, and the fill answers false.
TEST(FillHoles, WithoutPicksARoundHoleLeftUncutIsReportedOpen)
{
    struct Case {
        const char *name;
        std::function<void(CFlatMesh &)> build;
        int loopsLeft;  // after the fill
        bool filled;
    };
    const int segments = 240;  // a corner of a round loop turns by less than 1/100 of pi
    const Case cases[] = {
        {"plate with a round hole", [&](CFlatMesh &m) { buildPolarPlate(m, 5.0, 8.0, 3, segments, {1, 60}); }, 2,
         false},
        {"sphere without its polar cap",
         [&](CFlatMesh &m) {
             holetest::buildSphere(m, 10.0, 12, segments);
             const int cell[2] = {segments + 2 * 5 * segments, segments + 2 * 5 * segments + 1};
             m.deleteFacets(cell, 2, false);  // the two triangles of one cell below the equator
             holetest::cutHole(m, CVertex<float, 3>(0.0f, 0.0f, 10.0f), 4.5);
         },
         1, false},
        {"round disc", [&](CFlatMesh &m) { buildPolarPlate(m, 0.0, 8.0, 3, segments, {1, 60}); }, 1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CFlatMesh mesh;
        c.build(mesh);
        ASSERT_EQ(loopCount(mesh), c.loopsLeft + 1);
        const int before = mesh.getFacetCount();
        bool filled = !c.filled;
        testsupport::captureStdout([&] { filled = fillHoles(mesh, ZQ::List<CVertex<float, 3>>(), 0.1, 0); });
        EXPECT_GT(mesh.getFacetCount(), before);  // the small hole is closed
        EXPECT_EQ(loopCount(mesh), c.loopsLeft);
        EXPECT_EQ(filled, c.filled);
    }
}

// Holes that touch at one vertex give one chain of boundary edges that passes that vertex twice
// or does not close. They are filled as separate holes: every one is closed, and no edge ends up
// in three polygons (before, the fill answered true over an edge in three polygons and a hole
// left open, or false with holes left open).
TEST(FillHoles, HolesTouchingAtAVertexAreFilledApart)
{
    struct Case {
        const char *name;
        std::vector<std::array<int, 4>> cells;  // blocks of cells (i, j, w, h) left out
        std::vector<int> triangles;             // and single triangles
    };
    const int n = 7;
    const Case cases[] = {
        {"two squares, corner to corner", {{2, 2, 1, 1}, {3, 3, 1, 1}}, {}},
        {"two squares, the other diagonal", {{2, 3, 1, 1}, {3, 2, 1, 1}}, {}},
        {"a square of four cells and a triangle", {{2, 2, 2, 2}}, {cellTriangle(n, 4, 4)}},
        {"two triangles", {}, {cellTriangle(n, 2, 2) + 1, cellTriangle(n, 3, 3) + 1}},
        {"a chain of three", {{1, 1, 2, 1}, {3, 2, 2, 1}, {5, 3, 1, 1}}, {}},
    };
    for (const Case &c : cases)
        for (const holetest::Placement &at : holetest::placements()) {
            SCOPED_TRACE(std::string(c.name) + ", " + at.name);
            std::set<int> skip(c.triangles.begin(), c.triangles.end());
            for (const std::array<int, 4> &b : c.cells)
                holetest::holeCells(skip, n, b[0], b[1], b[2], b[3]);
            CFlatMesh mesh;
            buildTriangleGrid(mesh, n, n, skip);
            holetest::place(mesh, at);
            bool filled = false;
            testsupport::captureStdout([&] { filled = fillHoles(mesh, ZQ::List<CVertex<float, 3>>(), 0.1, 0); });
            EXPECT_TRUE(filled);
            int twisted = 0;
            EXPECT_EQ(openSides(mesh, &twisted), 4 * n);  // the outer border only
            EXPECT_EQ(twisted, 0);
            EXPECT_EQ(holetest::edgesOfMoreThanTwoPolygons(mesh), 0);
        }

    // A pick names one of two holes that touch: that one is closed, the other stays open.
    std::set<int> skip;
    holetest::holeCells(skip, n, 2, 2, 1, 1);
    holetest::holeCells(skip, n, 3, 3, 1, 1);
    CFlatMesh mesh;
    buildTriangleGrid(mesh, n, n, skip);
    bool filled = false;
    testsupport::captureStdout([&] { filled = fillHoles(mesh, picksAt({{2.5f, 2.05f}}), 0.1, 0); });
    EXPECT_TRUE(filled);
    int twisted = 0;
    EXPECT_EQ(openSides(mesh, &twisted), 4 * n + 4);
    EXPECT_EQ(twisted, 0);
    EXPECT_EQ(holetest::edgesOfMoreThanTwoPolygons(mesh), 0);
}

// The loops of holes that touch come apart at the vertex they share, each closed and passing
// each of its vertices once; the loops of a mesh whose holes do not touch stay as they are.
TEST(FillHoles, PinchedLoopsAreSplitAtTheSharedVertex)
{
    const int n = 7;
    std::set<int> skip;
    holetest::holeCells(skip, n, 2, 2, 1, 1);
    holetest::holeCells(skip, n, 3, 3, 1, 1);
    CFlatMesh mesh;
    buildTriangleGrid(mesh, n, n, skip);
    mesh.buildPolygonEdges();
    ZQ::List<Edge> edges;
    ZQ::List<ZQ::List<Edge *>> loops;
    getBoundaryLoops(mesh, edges, loops);
    EXPECT_TRUE(splitPinchedLoops(mesh, edges, loops));
    std::multiset<int> sizes;
    for (int l = 0; l < loops.count; ++l) {
        const ZQ::List<Edge *> &loop = loops.items[l];
        sizes.insert(loop.count);
        std::set<int> starts;
        for (int i = 0; i < loop.count; ++i) {
            starts.insert(loop.items[i]->from);
            EXPECT_EQ(loop.items[i]->to, loop.items[(i + 1) % loop.count]->from) << l << ", " << i;
        }
        EXPECT_EQ(int(starts.size()), loop.count) << l;
    }
    EXPECT_EQ(sizes, std::multiset<int>({4, 4, 4 * n}));

    CFlatMesh apart;
    buildGridWithHoles(apart, {{2, 2}, {6, 2}});
    apart.buildPolygonEdges();
    ZQ::List<Edge> apartEdges;
    ZQ::List<ZQ::List<Edge *>> apartLoops;
    getBoundaryLoops(apart, apartEdges, apartLoops);
    std::vector<std::vector<Edge *>> was;
    for (int l = 0; l < apartLoops.count; ++l)
        was.emplace_back(apartLoops.items[l].items, apartLoops.items[l].items + apartLoops.items[l].count);
    EXPECT_FALSE(splitPinchedLoops(apart, apartEdges, apartLoops));
    ASSERT_EQ(apartLoops.count, int(was.size()));
    for (int l = 0; l < apartLoops.count; ++l)
        EXPECT_EQ(std::vector<Edge *>(apartLoops.items[l].items, apartLoops.items[l].items + apartLoops.items[l].count),
                  was[l]);
}

// Star-shaped holes cut out of a grid laid on a plate, a sphere and a cylinder (the cells whose
// triangles' centroids lie inside a star: staircase borders, some pinched at a corner) are closed
// with no triangle that overlaps another or turns more than a right angle from outward. Before,
// about half were left open, and a third overlapped the mesh (by up to a whole cell) or left an
// edge in three polygons.
TEST(FillHoles, StarShapedHolesCloseWithoutOverlapOrFold)
{
    const int n = 16;
    const double cell = 4.0 / n;
    for (const holetest::LaidSurface &surface : holetest::laidSurfaces())
        for (int tips : {3, 5, 8})
            for (double valley : {0.3, 0.5})
                for (double turn : {0.0, 0.3}) {
                    SCOPED_TRACE(std::string(surface.name) + ", " + std::to_string(tips) + " tips, valley " +
                                 std::to_string(valley) + ", turned " + std::to_string(turn));
                    CFlatMesh mesh;
                    std::vector<holetest::PlanePoint> plane;
                    holetest::buildGridWithOutlineCut(mesh, n, holetest::starOutline(tips, valley, turn), surface,
                                                      plane);
                    const int before = mesh.getFacetCount();
                    bool filled = false;
                    testsupport::captureStdout(
                        [&] { filled = fillHoles(mesh, ZQ::List<CVertex<float, 3>>(), 0.1, 0); });
                    EXPECT_TRUE(filled);
                    int twisted = 0;
                    EXPECT_EQ(openSides(mesh, &twisted), 4 * n);
                    EXPECT_EQ(twisted, 0);
                    EXPECT_EQ(holetest::edgesOfMoreThanTwoPolygons(mesh), 0);
                    EXPECT_LE(holetest::largestOverlap(mesh, before, plane), 1e-9 * cell * cell);
                    EXPECT_LE(holetest::worstTurnFromOutward(mesh, before, surface.outward),
                              holetest::squareToTheSurface);
                }
}

// Without picks, the open ends of a straight tube are borders, not holes left open: they turn
// neither towards nor away from their inside (by nothing in exact arithmetic, by rounding noise
// in floats), and the rule compares the turn with the rounding that the vertices can carry. Of 40
// tubes of every size from 1e-3 to 1e5, turned and shifted anyhow, each with a hole in its wall,
// every one has its wall closed and the fill answers true (before, the sign of the noise decided,
// and most answered false).
TEST(FillHoles, EveryTubeGivesTheSameAnswer)
{
    const std::vector<holetest::Tube> tubes = holetest::randomTubes(40, 7u);
    int answeredTrue = 0;
    for (size_t i = 0; i < tubes.size(); ++i) {
        const holetest::Tube &t = tubes[i];
        SCOPED_TRACE("tube " + std::to_string(i) + ", " + std::to_string(t.segments) + " segments, scale " +
                     std::to_string(t.scale));
        CFlatMesh mesh;
        holetest::Outward outward;
        holetest::buildTube(mesh, t, outward);
        const int before = mesh.getFacetCount();
        bool filled = false;
        testsupport::captureStdout([&] { filled = fillHoles(mesh, ZQ::List<CVertex<float, 3>>(), 0.1, 0); });
        answeredTrue += filled;
        int twisted = 0;
        EXPECT_EQ(openSides(mesh, &twisted), 2 * t.segments);  // the two ends
        EXPECT_EQ(twisted, 0);
        EXPECT_EQ(holetest::edgesOfMoreThanTwoPolygons(mesh), 0);
        EXPECT_LE(holetest::worstTurnFromOutward(mesh, before, outward), holetest::squareToTheSurface);
    }
    EXPECT_EQ(answeredTrue, int(tubes.size()));
}

// A hole that cannot be closed without a fold (three of the five neighbours of the hole folded
// over it) is left as it was: the fill answers false, and the mesh keeps its polygons, in their
// order, with no undo item (before, one triangle of it stayed).
TEST(FillHoles, AHoleLeftOpenLeavesTheMeshAsItWas)
{
    CFlatMesh mesh;
    holetest::buildFoldedRing(mesh, 5, 3, 0.3f);
    const std::vector<std::vector<int>> before = meshtest::allCorners(mesh);
    ZQ::List<CVertex<float, 3>> picks;
    picks.append(CVertex<float, 3>(0.95f, 0.0f, 0.0f));
    bool filled = true;
    testsupport::captureStdout([&] { filled = fillHoles(mesh, picks, 0.1, 0); });
    EXPECT_FALSE(filled);
    EXPECT_EQ(meshtest::allCorners(mesh), before);
    EXPECT_EQ(mesh.undoItems.count, 0);
}

// Three picks whose picked side cannot be closed without a fold (its neighbours folded over the
// hole): the bridge is taken back with it, the fill answers false and the mesh keeps its
// polygons (before, the two bridge triangles stayed).
TEST(FillHoles, ABridgeWhoseSideIsLeftOpenIsTakenBack)
{
    const int sides = 8;
    CFlatMesh mesh;
    holetest::buildFoldedRing(mesh, sides, 4, 0.3f);
    const std::vector<std::vector<int>> before = meshtest::allCorners(mesh);
    // The inner corners k sit at angle 2 pi k / 8 on the unit circle: picks on the edges from
    // corner 0 to 1 and from 4 to 5, and on the edge from 2 to 3, beside the folded cells.
    auto onEdge = [](int k) {
        const double a = 2.0 * M_PI * (k + 0.5) / sides, r = 0.98 * std::cos(M_PI / sides);
        return std::make_pair(float(r * std::cos(a)), float(r * std::sin(a)));
    };
    bool filled = true;
    const ZQ::List<CVertex<float, 3>> picks = picksAt({onEdge(0), onEdge(2), onEdge(4)});
    const std::string out = testsupport::captureStdout([&] { filled = fillHoles(mesh, picks, 0.1, 0); });
    EXPECT_TRUE(out.find("Bup") != std::string::npos || out.find("bDown") != std::string::npos) << out;
    EXPECT_FALSE(filled);
    EXPECT_EQ(meshtest::allCorners(mesh), before);
    EXPECT_EQ(mesh.undoItems.count, 0);
}

namespace scaledholes {

// A flat annulus between the radii 1 and 2 (4 bands of 50 cells, 400 triangles), its round hole
// of 50 border vertices, and beside it a plate of 4 x 4 cells of 0.5 on [2.5, 4.5] x [-1, 1]
// with the cell [3, 3.5] x [0, 0.5] left out (30 triangles); all in z = 0, facing +z.
void buildAnnulusAndPlate(CFlatMesh &mesh)
{
    buildPolarPlate(mesh, 1.0, 2.0, 4, 50, {-1, -1});
    const int first = mesh.getVertexCount();
    for (int j = 0; j <= 4; ++j)
        for (int i = 0; i <= 4; ++i)
            meshtest::addPoint(mesh, float(2.5 + 0.5 * i), float(-1.0 + 0.5 * j), 0.0f);
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            if (i == 1 && j == 2)
                continue;
            const int a = first + j * 5 + i, c = a + 6;
            meshtest::addFace(mesh, {a, a + 1, c});
            meshtest::addFace(mesh, {a, c, a + 5});
        }
}

// A proper rotation, a scale and a shift.
struct Placement {
    std::string name;
    std::array<std::array<double, 3>, 3> turn;
    double scale;
    std::array<double, 3> shift;

    CVertex<float, 3> operator()(double x, double y, double z) const
    {
        CVertex<float, 3> p;
        for (int k = 0; k < 3; ++k)
            p[k] = float(scale * (turn[k][0] * x + turn[k][1] * y + turn[k][2] * z) + shift[k]);
        return p;
    }
};

// Flat in z = 0, upright in the plane y = 0 (axis-aligned, exactly) and tilted, each at the scales
// 1e-3, 1e-2, 1 and 1e5 and shifted by a few of its own units (but the flat ones at 1e-3 and 1e5).
std::vector<Placement> placements()
{
    const double a = 0.6, b = 1.2;
    const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
    const std::array<std::array<double, 3>, 3> flat = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    const std::array<std::array<double, 3>, 3> upright = {{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}};
    // About z by a, then about x by b.
    const std::array<std::array<double, 3>, 3> tilted = {
        {{ca, -sa, 0.0}, {cb * sa, cb * ca, -sb}, {sb * sa, sb * ca, cb}}};
    std::vector<Placement> all;
    for (double scale : {1e-3, 1e-2, 1.0, 1e5}) {
        const std::string s = " at " + std::to_string(scale);
        all.push_back({"flat" + s, flat, scale, {0.0, 0.0, 0.0}});
        all.push_back({"upright, shifted" + s, upright, scale, {0.5 * scale, 7.0 * scale, -2.0 * scale}});
        all.push_back({"tilted, shifted" + s, tilted, scale, {3.0 * scale, -1.0 * scale, 2.0 * scale}});
    }
    return all;
}

void place(CFlatMesh &mesh, const Placement &at)
{
    CVertex<float, 3> v;
    for (int i = 0; i < mesh.getVertexCount(); ++i) {
        mesh.getVertex(i, v);
        mesh.setVertex(i, at(v[0], v[1], v[2]));
    }
}

}  // namespace scaledholes

// A round hole of 50 border vertices in an annulus and a square hole in a plate beside it are
// both closed, with or without picks, at every scale from 1e-3 to 1e5, flat, upright and tilted:
// 430 facets become 480, and only the two outer borders stay open. Before, at 1e-3 the corners of
// the round hole had no angle (their triangles were taken for degenerate below an area of 1e-8),
// the front cut none of them, and the fill answered true with the round hole open (432 facets),
// or false with picks.
TEST(FillHoles, TwoHolesCloseAtEveryScale)
{
    for (const scaledholes::Placement &at : scaledholes::placements())
        for (bool picked : {false, true}) {
            SCOPED_TRACE(at.name + (picked ? ", picked" : ", no picks"));
            CFlatMesh mesh;
            scaledholes::buildAnnulusAndPlate(mesh);
            scaledholes::place(mesh, at);
            ASSERT_EQ(mesh.getFacetCount(), 430);
            ASSERT_EQ(openSides(mesh), 50 + 50 + 16 + 4);
            ZQ::List<CVertex<float, 3>> picks;
            if (picked) {
                picks.append(at(0.97, 0.06, 0.0));  // inside the round hole, by an edge
                picks.append(at(3.25, 0.25, 0.0));  // the middle of the square hole
            }
            bool filled = false;
            testsupport::captureStdout([&] { filled = fillHoles(mesh, picks, 0.1, 0); });
            EXPECT_TRUE(filled);
            EXPECT_EQ(mesh.getFacetCount(), 480);
            int twisted = 0;
            EXPECT_EQ(openSides(mesh, &twisted), 50 + 16);
            EXPECT_EQ(twisted, 0);
            EXPECT_EQ(holetest::edgesOfMoreThanTwoPolygons(mesh), 0);
        }
}

namespace scaledholes {

// An 8 x 8 grid with a hole of 2 x 2 cells on [1, 3] x [1, 3] and one of a single cell on
// [5, 6] x [5, 6]. Each corner of the larger hole is split in two vertices at the same place: the
// polygon whose hole side leaves the corner takes the copy, and a triangle of no area joins the
// two along the crack that this opens, so the hole's border runs over an edge of no length at
// each of its corners (as scans with doubled vertices have them) and no corner of the hole has an
// angle: those sides are straight, those at the corners have no length.
void buildGridWithSplitHoleCorners(CFlatMesh &mesh)
{
    const int n = 8;
    std::set<int> skip;
    holetest::holeCells(skip, n, 1, 1, 2, 2);
    holetest::holeCells(skip, n, 5, 5, 1, 1);
    CFlatMesh grid;
    buildTriangleGrid(grid, n, n, skip);
    std::vector<std::vector<int>> polygons = meshtest::allCorners(grid);
    CVertex<float, 3> p;
    for (int i = 0; i < grid.getVertexCount(); ++i) {
        grid.getVertex(i, p);
        meshtest::addPoint(mesh, p[0], p[1], p[2]);
    }
    const std::map<std::pair<int, int>, int> sides = holetest::directedSides(grid);
    for (int v : {1 * (n + 1) + 1, 1 * (n + 1) + 3, 3 * (n + 1) + 3, 3 * (n + 1) + 1}) {
        grid.getVertex(v, p);
        const int copy = mesh.getVertexCount();
        meshtest::addPoint(mesh, p[0], p[1], p[2]);
        // The polygon (y, v, x) whose side from v to x has no reverse.
        const size_t count = polygons.size();
        for (size_t i = 0; i < count; ++i) {
            std::vector<int> &polygon = polygons[i];
            const int k = int(std::find(polygon.begin(), polygon.end(), v) - polygon.begin());
            if (k == int(polygon.size()) || sides.count({polygon[(k + 1) % 3], v}))
                continue;
            const int y = polygon[(k + 2) % 3];
            polygon[k] = copy;
            polygons.push_back({copy, y, v});
            break;
        }
    }
    for (const std::vector<int> &polygon : polygons)
        meshtest::addFace(mesh, {polygon[0], polygon[1], polygon[2]});
}

}  // namespace scaledholes

// Without picks, a loop that the front leaves open is taken for a border only when its turn is
// known at every corner: the hole whose corners have no angle stays open and the fill answers
// false, while the other hole is closed. Before, every corner without an angle counted as
// straight, the hole as a border, and the fill answered true.
TEST(FillHoles, AHoleWhoseCornersHaveNoAngleIsReportedOpen)
{
    CFlatMesh mesh;
    scaledholes::buildGridWithSplitHoleCorners(mesh);
    int twisted = 0;
    ASSERT_EQ(openSides(mesh, &twisted), 4 * 8 + 8 + 4 + 4);  // the borders and the corners' cracks
    ASSERT_EQ(twisted, 0);
    ASSERT_EQ(loopCount(mesh), 3);
    const int before = mesh.getFacetCount();
    bool filled = true;
    testsupport::captureStdout([&] { filled = fillHoles(mesh, ZQ::List<CVertex<float, 3>>(), 0.1, 0); });
    EXPECT_FALSE(filled);
    EXPECT_EQ(mesh.getFacetCount(), before + 2);  // the single cell only
    EXPECT_EQ(loopCount(mesh), 2);
    EXPECT_EQ(openSides(mesh, &twisted), 4 * 8 + 8 + 4);
    EXPECT_EQ(twisted, 0);
}
