/*
 * Tests of the point-cloud triangulation, from its smallest pieces up to whole runs. The first
 * groups check the pieces: vertex states read from signed edge lists, the sorted front of boundary
 * edges, the component set (lookup, merge and turning every polygon of a component), and the
 * pivoting sphere (inside test, pivot and seed triangle). Later groups run sphereTriangulation
 * over sampled clouds, checking manifold edge use, one orientation, printed reports, abort and the
 * slow-run cutoff. They also run planarTriangulation on tiny hand-built meshes through CFrontRun,
 * which must build the edge lists, then the polygon edges, then the front, in that order, before
 * advancing. The only state shared between tests is the slowTicks counter.
 */
#include "mesh/point_cloud_triangulation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "containers/sort.h"
#include "mesh/boundary_loops.h"
#include "mesh/flat_mesh.h"
#include "numerics/progress.h"
#include "platform/perf_counter.h"
#include "support/capture_output.h"
#include "tests/mesh/mesh_test_helpers.h"
#include "tests/mesh/point_cloud_test_helpers.h"

using cloudtest::occurrences;
using meshtest::addFace;
using meshtest::addPoint;
using meshtest::cornersOf;
using testsupport::captureStdout;
// Edge records carry from, to, flag and other; the tests read flag against the front states and
// other as -1 for a one-sided edge.
typedef Mesh::CBaseMesh::CPolygonEdge Edge;
typedef std::vector<int> Ints;

namespace {

// Copies the values in order into the list type that classifyVertex takes.
ZQ::List<int> intListOf(const Ints &values)
{
    ZQ::List<int> list;
    for (int v : values)
        list.append(v);
    return list;
}

// A cell whose elements, in this order, are points at the given coordinates (the floats live in
// the caller's storage, which must outlive the cell).
void fillCell(CSearchCell &cell, std::vector<float> &coordinates)
{
    // A trailing group of fewer than three floats is ignored.
    for (size_t i = 0; i < coordinates.size() / 3; ++i) {
        CSearchV *p = new CSearchV();
        // The point holds a pointer into the caller's vector, so that vector must not grow or be
        // freed while the cell is in use.
        p->coords = &coordinates[3 * i];
        // index is the triple's position in the array, which the tests compare against, as with
        // index 12 for the top of the cap.
        p->index = int(i);
        // The tests then treat items[k] as the k-th triple, as in marking items[3] rejected, so
        // they depend on insertion at this position keeping input order.
        cell.m_elements.insertAt(p, cell.m_elements.count - 1);
    }
}

CLocalVertex3f point3(float x, float y, float z)
{
    CLocalVertex3f p;
    p[0] = x;
    p[1] = y;
    p[2] = z;
    return p;
}

// A progress reporter that counts its steps and reports an abort from the start.
class CAbortedProgress : public CProgress {
public:
    int started = 0;
    int steps = 0;
    // Reports an abort on every query, so the run stops at its first check.
    bool isAborted() override { return true; }
    // Counts start calls; the aborted run is expected to start its progress exactly once.
    void start(int, int) override { ++started; }
    void step(int n) override { steps += n; }
    void resetCount(int) override {}
    bool setText(const char *) override { return true; }
    const char *text() override { return ""; }
    void setAbort(bool) override {}
};

// Never reset, so its absolute value grows across runs; only the 1000-tick gap between reads
// matters.
std::atomic<std::int64_t> slowTicks{0};
// Every read of the counter lies a thousand seconds after the previous one.
std::int64_t slowTickSource() { return slowTicks += 1000; }

}  // namespace

// --- vertex states and the front ---------------------------------------------------------------

TEST(PointCloudState, ClassifyVertexTable)
{
    // Vertex 5 in the triangle (2, 5, 9): outgoing 9 + 1, incoming -(2 + 1).
    // The centre 0 of the closed fan (0, 1, 2), (0, 2, 3), (0, 3, 1).
    const struct {
        // Signed sides of one vertex: to + 1 for an outgoing edge, -(from + 1) for an incoming
        // one.
        Ints entries;
        int state;
    } cases[] = {
        {{}, vertexFree},
        {{3, -1, 4}, vertexDefect},
        {{10, -3}, vertexBoundary},
        {{2, -4, 3, -2, 4, -3}, vertexInterior},
        {{-4, -4, 4, 9}, vertexInterior},
        {{2, -2, 3, -5}, vertexBoundary},
    };
    // In the last case neighbour 1 appears both ways (2 and -2), but 2 appears only outgoing (3)
    // and 4 only incoming (-5), which the table expects to classify as a boundary vertex.
    for (const auto &c : cases) {
        ZQ::List<int> list = intListOf(c.entries);
        // PrintToString shows the failing entry list in the message.
        EXPECT_EQ(classifyVertex(list), c.state) << ::testing::PrintToString(c.entries);
    }
}

TEST(PointCloudState, EdgeListsRecordSignedSidesAndReclassifyCorners)
{
    CFlatMesh mesh;
    // The unit square's corners: 0 (0,0), 1 (1,0), 2 (0,1), 3 (1,1).
    for (int i = 0; i < 4; ++i)
        addPoint(mesh, float(i % 2), float(i / 2), 0.0f);
    const int t = addFace(mesh, {0, 1, 2});
    std::vector<ZQ::List<int>> lists(4);
    std::vector<CSearchV> states(4);
    ASSERT_TRUE(mesh.addPolygonToEdgeLists(lists.data(), t, states.data()));
    // For vertex 0 of (0, 1, 2): outgoing to 1 gives 2, incoming from 2 gives -3; the list holds
    // them as -3, 2.
    EXPECT_EQ(Ints(lists[0].items, lists[0].items + lists[0].count), (Ints{-3, 2}));  // sorted by the classification
    EXPECT_EQ(states[0].state, vertexBoundary);
    // Vertex 3 is in no polygon, so its state stays free.
    EXPECT_EQ(states[3].state, vertexFree);
}

TEST(PointCloudState, OpenEdgeTriangleNeedsAnUnmatchedOutgoingSide)
{
    CFlatMesh mesh;
    addPoint(mesh, 0, 0, 0);
    addPoint(mesh, 1, 0, 0);
    addPoint(mesh, 0, 1, 0);
    addPoint(mesh, 1, 1, 0);
    std::vector<ZQ::List<int>> lists(4);
    // A null state array is accepted here; only the edge lists are filled.
    mesh.addPolygonToEdgeLists(lists.data(), addFace(mesh, {0, 1, 2}), nullptr);
    CSearchV v2;
    v2.index = 2;
    CSearchV v3;
    v3.index = 3;
    // Vertex 2 leaves towards 0 without a partner; (1, 0, 2) is a proper triangle.
    EXPECT_TRUE(testOpenEdgeTriangle(0, 1, v2, lists.data(), mesh));
    // Vertex 3 has no sides at all.
    EXPECT_FALSE(testOpenEdgeTriangle(0, 1, v3, lists.data(), mesh));
    // A closed fan at 2: the incoming 1 -> 2 is matched by 2 -> 1.
    mesh.addPolygonToEdgeLists(lists.data(), addFace(mesh, {2, 1, 3}), nullptr);
    // With (2, 1, 3) and (2, 3, 0) added, every neighbour of 2 (0, 1 and 3) appears both outgoing
    // and incoming.
    mesh.addPolygonToEdgeLists(lists.data(), addFace(mesh, {2, 3, 0}), nullptr);
    EXPECT_FALSE(testOpenEdgeTriangle(0, 1, v2, lists.data(), mesh));
}

TEST(PointCloudState, FrontFindsAnEdgeInEitherDirection)
{
    CTriangulationFront front;
    const int pairs[][2] = {{3, 7}, {1, 2}, {9, 4}, {0, 5}};
    for (const auto &p : pairs) {
        int position = 0;
        Edge e(p[0], p[1]);
        // On a miss, find gives the position that keeps the front sorted, and insertAt uses it.
        ASSERT_FALSE(front.find(e, position, &Mesh::lessPolygonEdge));
        front.insertAt(new Edge(e), position);
    }
    int position = 0;
    // The reversed edge is found and the stored record keeps its own direction, since
    // lessPolygonEdge orders the two directions of an edge as equal, as the next two checks show.
    ASSERT_TRUE(front.find(Edge(7, 3), position, &Mesh::lessPolygonEdge));
    EXPECT_EQ(front.items[position]->from, 3);
    EXPECT_EQ(front.items[position]->to, 7);
    EXPECT_FALSE(Mesh::lessPolygonEdge(Edge(3, 7), Edge(7, 3)));
    EXPECT_FALSE(Mesh::lessPolygonEdge(Edge(7, 3), Edge(3, 7)));
    // 7 - 4 shares endpoints with stored edges but is not one of them.
    EXPECT_FALSE(front.find(Edge(7, 4), position, &Mesh::lessPolygonEdge));
}

TEST(PointCloudState, CollectBoundaryEdgesTakesTheOneSidedRecordsSorted)
{
    CFlatMesh mesh;
    CTriangulationFront front;
    // Position -1 is used to put an edge into the front without a search.
    front.insertAt(new Edge(1, 2), -1);
    // No edge list: the front is emptied and stays empty.
    ASSERT_TRUE(mesh.collectBoundaryEdges(front));
    EXPECT_EQ(front.count, 0);

    // Two unit squares side by side: seven edges, one of them shared.
    meshtest::buildQuadGrid(mesh, 2, 1);
    // The polygon edge records must exist before collectBoundaryEdges can find any open edge.
    mesh.buildPolygonEdges();
    ASSERT_TRUE(mesh.collectBoundaryEdges(front));
    // The six outer segments; the shared middle edge is left out.
    EXPECT_EQ(front.count, 6);  // the border of two unit squares
    for (int i = 0; i < front.count; ++i) {
        EXPECT_EQ(front.items[i]->flag, frontActive);
        EXPECT_EQ(front.items[i]->other, -1);
        if (i > 0) {
            // Each front edge must not order before its predecessor: the front stays sorted.
            EXPECT_FALSE(Mesh::lessPolygonEdge(*front.items[i], *front.items[i - 1]));
        }
    }
    int shared = 0;
    for (int i = 0; i < mesh.polygonEdges.count; ++i) {
        const Edge &e = mesh.polygonEdges.items[i];
        EXPECT_EQ(e.flag, e.other == -1 ? frontActive : frontClosed);
        shared += e.other != -1;
    }
    // The shared edge has one record per direction, each naming the other, so two records count as
    // shared out of eight.
    EXPECT_EQ(shared, 2);

    // A closed mesh: nothing in the front, every record closed.
    CFlatMesh closed;
    // Every edge of the octahedron is used by two faces, so no record is one-sided.
    meshtest::buildOctahedron(closed);
    closed.buildPolygonEdges();
    closed.collectBoundaryEdges(front);
    EXPECT_EQ(front.count, 0);
    for (int i = 0; i < closed.polygonEdges.count; ++i)
        EXPECT_EQ(closed.polygonEdges.items[i].flag, frontClosed);
}

// --- components --------------------------------------------------------------------------------

TEST(PointCloudComponents, LookupFindsTheSmallestIdHolding)
{
    CComponentSet components;
    // insert returns a pointer to the stored component, which the test fills afterwards.
    CMeshComponent *late = components.insert(CMeshComponent(9));
    CMeshComponent *early = components.insert(CMeshComponent(4));
    for (int p : {1, 5, 8})
        late->polygons.insert(p);
    for (int p : {5, 6})
        early->polygons.insert(p);
    // The set is kept ordered by id: id 4 comes first though inserted second.
    EXPECT_EQ(components.items[0]->id, 4);
    EXPECT_EQ(findComponentOfPolygon(8, components), late);
    // Polygon 5 is in both components; the one with the smaller id, 4, is returned.
    EXPECT_EQ(findComponentOfPolygon(5, components), early);
    EXPECT_EQ(findComponentOfPolygon(7, components), nullptr);
    int id = -3;
    EXPECT_FALSE(getComponentId(7, id, components));
    // A failed lookup leaves id as it was.
    EXPECT_EQ(id, -3);
    EXPECT_TRUE(getComponentId(1, id, components));
    EXPECT_EQ(id, 9);
    EXPECT_TRUE(componentLess(*early, *late));
    EXPECT_FALSE(componentLess(*late, *early));
}

TEST(PointCloudComponents, MergeEmptiesTheSourceAndKeepsTheTargetSorted)
{
    CMeshComponent target(1), source(2), empty(3);
    for (int p : {2, 9, 14})
        target.polygons.insert(p);
    for (int p : {11, 0, 5, 20, 3, 7})
        source.polygons.insert(p);
    // Merging an empty source leaves the target's three polygons as they were.
    ASSERT_TRUE(mergeComponents(target, empty));
    EXPECT_EQ(target.polygons.count, 3);
    ASSERT_TRUE(mergeComponents(target, source));
    EXPECT_EQ(source.polygons.count, 0);
    Ints merged;
    for (int i = 0; i < target.polygons.count; ++i)
        merged.push_back(*target.polygons.items[i]);
    // The union comes out in ascending order though the source was filled unsorted.
    EXPECT_EQ(merged, (Ints{0, 2, 3, 5, 7, 9, 11, 14, 20}));
    int position = 0;
    // find on the merged list works, so the sorted order that lookup needs holds after a merge.
    EXPECT_TRUE(target.polygons.find(11, position, nullptr));
}

TEST(PointCloudComponents, InvertingTwiceRestoresEveryPolygon)
{
    CFlatMesh mesh;
    meshtest::buildOctahedron(mesh);
    // The octahedron's eight triangles take indices 0 to 7, so this quad is polygon 8.
    addFace(mesh, {0, 1, 2, 3});
    const auto original = meshtest::allCorners(mesh);
    CMeshComponent component(1);
    for (int p : {0, 3, 8, 5})
        component.polygons.insert(p);
    CMeshComponent none(2);
    // A component without polygons changes nothing.
    ASSERT_TRUE(invertComponent(mesh, none));
    EXPECT_EQ(meshtest::allCorners(mesh), original);
    ASSERT_TRUE(invertComponent(mesh, component));
    // Inverting reverses the corner order of each listed polygon, quad included; polygons not
    // listed, like 1, stay.
    EXPECT_EQ(cornersOf(mesh, 0), (Ints{4, 2, 0}));
    EXPECT_EQ(cornersOf(mesh, 8), (Ints{3, 2, 1, 0}));
    EXPECT_EQ(cornersOf(mesh, 1), original[1]);
    // A second inversion restores every polygon, so the operation is its own inverse.
    invertComponent(mesh, component);
    EXPECT_EQ(meshtest::allCorners(mesh), original);
}

// --- the pivoting sphere -------------------------------------------------------------------------

TEST(TriangulationSphere, InsideTestAgainstTheRelativeDistance)
{
    CTriangulationSphere sphere;
    const double p[3] = {0.5, 0.0, 0.0};
    bool inside = true;
    double v = 7.0;
    // A sphere with no centre or radius set reports itself as defect, returns false and leaves
    // inside untouched.
    const std::string out = captureStdout([&] { EXPECT_FALSE(sphere.insphere(p, inside)); });
    EXPECT_EQ(out, "insphere called on a defect Sphere.\n");
    EXPECT_TRUE(inside);
    // relativeDistance on the same sphere fails silently and leaves v untouched.
    EXPECT_EQ(captureStdout([&] { EXPECT_FALSE(sphere.relativeDistance(p, v)); }), "");
    EXPECT_EQ(v, 7.0);

    // Both radius and squaredRadius are set by hand, with squaredRadius equal to radius squared.
    sphere.setCentre(point3(0, 0, 0));
    sphere.radius = 1.0;
    sphere.squaredRadius = 1.0;
    const struct {
        double x;
        bool inside;
    } cases[] = {{0.9999999, false}, {0.999, true}, {1.0, false}, {1.5, false}, {0.0, true}};
    for (const auto &c : cases) {
        const double q[3] = {c.x, 0.0, 0.0};
        ASSERT_TRUE(sphere.insphere(q, inside));
        EXPECT_EQ(inside, c.inside) << c.x;
    }
    const double q[3] = {0.0, 2.0, 0.0};
    ASSERT_TRUE(sphere.relativeDistance(q, v));
    // At squared distance 4 from a unit sphere's centre the expected value 3 matches squared
    // distance over squared radius minus one.
    EXPECT_DOUBLE_EQ(v, 3.0);
}

TEST(TriangulationSphere, PivotTakesTheSmallestTurnAndTheEarlierPointOnTies)
{
    // Sphere of radius 1 through the origin, centre (0, 0, 1), turned about the y axis: the centre
    // runs on (sin t, 0, cos t). (1, 0, 0.5) and (-1, 0, 0.5) are reached at t = +-0.1296,
    // (1, 0, 0.8) already at t = 0.0203.
    std::vector<float> coordinates = {-1, 0, 0.5f, 1, 0, 0.5f, 1, 0, 0.8f, 0.9f, 0, 0.8f};
    CSearchCell cell;
    fillCell(cell, coordinates);
    // Point 3 lies inside the starting sphere, at squared distance 0.85 from (0, 0, 1); its
    // rejected state keeps it out of the candidates.
    cell.m_elements.items[3]->state = vertexRejected;
    const CLocalVertex3f axis = point3(0, 1, 0);
    const CLocalVertex3f origin = point3(0, 0, 0);

    CTriangulationSphere sphere;
    sphere.radius = sphere.squaredRadius = 1.0;
    sphere.setCentre(point3(0, 0, 1));
    int found = -5;
    // The two index arguments name elements left out of the search, per the test's own notes; here
    // only the already rejected point 3.
    ASSERT_TRUE(sphere.pivot(cell, axis, origin, 3, 3, found));
    // Point 2 (1, 0, 0.8) is met first: at t = 0.0203 its squared distance to (sin t, 0, cos t) is
    // 0.9598 + 0.0399, about 1.
    EXPECT_EQ(found, 2);

    // With the nearest one skipped, the two mirrored points tie: the earlier one wins.
    sphere.setCentre(point3(0, 0, 1));
    ASSERT_TRUE(sphere.pivot(cell, axis, origin, 2, 2, found));
    EXPECT_EQ(found, 0);
    const double t = -0.12963;
    EXPECT_NEAR(sphere.centre[0], std::sin(t), 1e-4);
    // The centre is left where the winning point touched the surface: for point 0 at t = -0.1296,
    // (-1 + 0.1292)^2 + (0.5 - 0.9916)^2 is about 1.
    EXPECT_NEAR(sphere.centre[2], std::cos(t), 1e-4);
    const double p0[3] = {-1.0, 0.0, 0.5};
    double v = 1.0;
    ASSERT_TRUE(sphere.relativeDistance(p0, v));
    // The winning point ends on the sphere, so its relative distance is zero.
    EXPECT_NEAR(v, 0.0, 1e-5);

    // Everything skipped or rejected: false, -1, centre unchanged.
    cell.m_elements.items[1]->state = vertexRejected;
    sphere.setCentre(point3(0, 0, 1));
    ASSERT_FALSE(sphere.pivot(cell, axis, origin, 0, 2, found));
    // On failure found is -1 and the centre stays at the starting position.
    EXPECT_EQ(found, -1);
    EXPECT_EQ(sphere.centre[0], 0.0);
    EXPECT_EQ(sphere.centre[2], 1.0);
}

TEST(TriangulationSphere, SeedTriangleIsAnEmptySphereThroughThreePoints)
{
    // A cap of a paraboloid: the sphere sits on its top point from above.
    std::vector<float> coordinates;
    for (int j = -2; j <= 2; ++j)
        for (int i = -2; i <= 2; ++i) {
            // The small shear terms move the 5 by 5 grid off exact regularity; the point at i = j
            // = 0 is the origin, element 12.
            const float x = 0.5f * i + 0.01f * j, y = 0.5f * j + 0.013f * i;
            // z = -0.1 (x^2 + y^2) is at most 0, highest at the origin.
            coordinates.insert(coordinates.end(), {x, y, -0.1f * (x * x + y * y)});
        }
    CSearchCell cell;
    fillCell(cell, coordinates);
    CTriangulationSphere sphere;
    sphere.radius = 0.6;
    sphere.squaredRadius = 0.36;
    int i0 = -1, i1 = -1, i2 = -1;
    // c0 lies below the cap at (0, 0, -2) and n points up along +z.
    ASSERT_TRUE(findSeedTriangle(sphere, cell, point3(0, 0, -2), point3(0, 0, 1), i0, i1, i2));
    EXPECT_EQ(cell.m_elements.items[i0]->index, 12);  // the top of the cap
    EXPECT_NE(i1, i0);
    EXPECT_NE(i2, i0);
    EXPECT_NE(i2, i1);
    for (int k = 0; k < cell.m_elements.count; ++k) {
        const CSearchV &p = *cell.m_elements.items[k];
        const double q[3] = {p[0], p[1], p[2]};
        double v = 0.0;
        ASSERT_TRUE(sphere.relativeDistance(q, v));
        // The three seed points lie on the sphere; all others are on or outside it, up to the
        // small tolerance.
        if (k == i0 || k == i1 || k == i2)
            EXPECT_NEAR(v, 0.0, 1e-4);
        else
            EXPECT_GT(v, -1e-6);
    }
}

TEST(TriangulationSphere, SeedSearchSeedsFlatCellsAndRefusesOccupiedSpheres)
{
    // A flat cell gives a seed in its plane, on its point nearest c0, with an empty sphere.
    std::vector<float> flat;
    for (int i = 0; i < 9; ++i)
        flat.insert(flat.end(), {float(i % 3), float(i / 3), 0.0f});
    CSearchCell flatCell;
    fillCell(flatCell, flat);
    CTriangulationSphere sphere;
    sphere.radius = 2.0;
    sphere.squaredRadius = 4.0;
    int i0 = -1, i1 = -1, i2 = -1;
    // c0 (1, 1, 0) is the grid's centre, element 4, the point expected as i0.
    ASSERT_TRUE(findSeedTriangle(sphere, flatCell, point3(1, 1, 0), point3(0, 0, 1), i0, i1, i2));
    EXPECT_EQ(flatCell.m_elements.items[i0]->index, 4);
    EXPECT_TRUE(i1 != i0 && i2 != i0 && i2 != i1);
    for (int k = 0; k < flatCell.m_elements.count; ++k) {
        const CSearchV &p = *flatCell.m_elements.items[k];
        const double q[3] = {p[0], p[1], p[2]};
        double v = 0.0;
        ASSERT_TRUE(sphere.relativeDistance(q, v));
        EXPECT_GT(v, -1e-4) << k;
    }

    // The sphere is placed one radius along n from the top point; with n of length 0.5 it reaches
    // below the top, where another point lies.
    std::vector<float> occupied = {0, 0, 1, 0.1f, 0, 0.95f, 1, 0, 0, 0, 1, 0};
    CSearchCell occupiedCell;
    fillCell(occupiedCell, occupied);
    EXPECT_FALSE(findSeedTriangle(sphere, occupiedCell, point3(0, 0, 0), point3(0, 0, 0.5f), i0, i1, i2));
}

// --- sphere triangulation ------------------------------------------------------------------------

TEST(SphereTriangulation, ClosesAnEvenlySampledSphereIntoAManifold)
{
    const int n = 2000;
    CFlatMesh mesh;
    cloudtest::addSpherePoints(mesh, n);
    ZQ::List<double> radii;
    // For n = 2000 the spacing is sqrt(2 * 4 pi / 2000 / sqrt 3), about 0.0852, so the radius is
    // about 0.128.
    radii.append(1.5 * cloudtest::sphereSpacing(n));
    std::string out;
    out = captureStdout([&] { EXPECT_TRUE(mesh.sphereTriangulation(radii, nullptr)); });
    // A run that adds faces marks the mesh modified.
    EXPECT_TRUE(mesh.modified);
    EXPECT_EQ(occurrences(out, "sphere Radius = "), 1);
    EXPECT_NE(out.find("number of nonempty segments = "), std::string::npos);
    // A closed triangulated sphere on V vertices has 2V - 4 triangles, so more than n faces needs
    // nearly every point in use.
    EXPECT_GT(mesh.getFacetCount(), n);
    EXPECT_GT(cloudtest::usedVertexCount(mesh), 9 * n / 10);

    const auto uses = cloudtest::edgeUses(mesh);
    for (const auto &edge : uses) {
        // More than two uses of an edge would be non-manifold; the assertion stops the loop at the
        // first one.
        ASSERT_LE(edge.second.size(), 2u) << edge.first.first << " " << edge.first.second;
        if (edge.second.size() == 2) {
            // The two uses cancel when the faces run the edge in opposite directions, that is,
            // they share one orientation.
            EXPECT_EQ(edge.second[0] + edge.second[1], 0) << edge.first.first << " " << edge.first.second;
        }
    }
    ASSERT_GT(mesh.polygonEdges.count, 0);  // rebuilt at the end of the radius
    ZQ::List<Edge> boundary;
    ZQ::List<ZQ::List<Edge *>> loops;
    getBoundaryLoops(mesh, boundary, loops);
    // The even sampling closes completely: a sphere.
    EXPECT_EQ(loops.count, 0);
    if (loops.count == 0) {
        // V - E + F for a closed surface of sphere type is 2; uses.size() is the count of
        // undirected edges.
        const int euler = cloudtest::usedVertexCount(mesh) - int(uses.size()) + mesh.getFacetCount();
        EXPECT_EQ(euler, 2);
    }
}

TEST(SphereTriangulation, NearlyFlatGridComesOutInOneOrientation)
{
    CFlatMesh mesh;
    cloudtest::addNearlyFlatGrid(mesh, 20, 20);
    ZQ::List<double> radii;
    // The grid has unit spacing, so 1.5 spans a cell diagonal.
    radii.append(1.5);
    captureStdout([&] { mesh.sphereTriangulation(radii, nullptr); });
    // Fully covered, the 20 by 20 grid would give 19 * 19 * 2 = 722 triangles; more than 400 means
    // most of it is covered.
    ASSERT_GT(mesh.getFacetCount(), 400);
    int up = 0, down = 0;
    CLocalVector3f normal;
    for (int p = 0; p < mesh.getFacetCount(); ++p) {
        ASSERT_EQ(mesh.getCornerCount(p), 3);
        mesh.getFacetNormal(p, normal);
        (normal[2] > 0 ? up : down) += 1;
    }
    EXPECT_TRUE(up == 0 || down == 0) << up << " up, " << down << " down";
    for (const auto &edge : cloudtest::edgeUses(mesh))
        ASSERT_LE(edge.second.size(), 2u);
}

TEST(SphereTriangulation, UsesAtMostTwoRadiiAndReportsItsComponents)
{
    CFlatMesh mesh;
    cloudtest::addNearlyFlatGrid(mesh, 8, 8);
    ZQ::List<double> radii;
    for (double r : {1.5, 2.0, 3.0})
        radii.append(r);
    const std::string out = captureStdout([&] { mesh.sphereTriangulation(radii, nullptr); });
    // Of the three radii only the first two are run and printed.
    EXPECT_EQ(occurrences(out, "sphere Radius = "), 2);
    EXPECT_NE(out.find("sphere Radius = 1.5\n"), std::string::npos);
    // Radii print without trailing zeros, 2 rather than 2.0.
    EXPECT_NE(out.find("sphere Radius = 2\n"), std::string::npos);
    EXPECT_EQ(out.find("sphere Radius = 3\n"), std::string::npos);
    EXPECT_NE(out.find("component 1 has "), std::string::npos);

    CFlatMesh empty;
    cloudtest::addNearlyFlatGrid(empty, 3, 3);
    const std::string none =
        captureStdout([&] { EXPECT_TRUE(empty.sphereTriangulation(ZQ::List<double>(), nullptr)); });
    EXPECT_EQ(none, "number of nonempty segments = 0 out of 0\n");
    EXPECT_EQ(empty.getFacetCount(), 0);
}

TEST(SphereTriangulation, AnAbortedRunStillRebuildsTheEdgeList)
{
    CFlatMesh mesh;
    cloudtest::addNearlyFlatGrid(mesh, 12, 12);
    CAbortedProgress progress;
    ZQ::List<double> radii;
    radii.append(1.5);
    radii.append(2.0);
    const std::string out = captureStdout([&] { mesh.sphereTriangulation(radii, &progress); });
    // The abort shows at the first check, so only one radius is reported although two were given.
    EXPECT_EQ(progress.started, 1);
    EXPECT_EQ(occurrences(out, "sphere Radius = "), 1);
    ASSERT_GT(mesh.getFacetCount(), 0);
    // Even after the abort the faces found stay and the polygon edge list is rebuilt.
    EXPECT_GT(mesh.polygonEdges.count, 0);
}

TEST(SphereTriangulation, StopsASlowRunAfterTwoThousandFaces)
{
    CFlatMesh mesh;
    // 45 by 45 points can give up to 44 * 44 * 2 = 3872 triangles, well beyond the two thousand
    // faces after which the cutoff is checked.
    cloudtest::addNearlyFlatGrid(mesh, 45, 45);
    ZQ::List<double> radii;
    radii.append(1.5);
    // With a frequency of 1, every timing read appears a thousand seconds after the last, so the
    // time check fails as soon as it is made.
    Platform::setPerformanceCounterSource(&slowTickSource, 1);
    const std::string out = captureStdout([&] { mesh.sphereTriangulation(radii, nullptr); });
    Platform::setPerformanceCounterSource(nullptr, 0);
    EXPECT_NE(out.find("forcing break, bad performance. \n"), std::string::npos);
}

// --- front advancing -----------------------------------------------------------------------------

namespace {

// The working data of one front advancing run over the vertices and polygons of a mesh: point
// records, edge lists with the states they give, a hash of cell size 3 over every point, and the
// mesh's boundary edges as the front.
struct CFrontRun {
    // Sized once and never resized, because the hash and the point records hold pointers into it
    // and into the mesh's vertex coordinates.
    std::vector<CSearchV> points;
    // Built after points, by declaration order, so points.size() is already set when lists is
    // made.
    std::vector<ZQ::List<int>> lists;
    CSearchHash hash;
    CTriangulationFront front;
    CComponentSet components;

    explicit CFrontRun(CFlatMesh &mesh) : points(size_t(mesh.getVertexCount())), lists(points.size())
    {
        hash.setCellSize(3.0);
        for (size_t i = 0; i < points.size(); ++i) {
            points[i].coords = mesh.vertexCoordinates(int(i));
            points[i].index = int(i);
            hash.insert(&points[i], true, true);
        }
        // Edge lists and vertex states first, then the polygon edges, then the boundary edges as
        // the front: collectBoundaryEdges reads the polygon edges.
        for (int p = 0; p < mesh.getFacetCount(); ++p)
            mesh.addPolygonToEdgeLists(lists.data(), p, points.data());
        mesh.buildPolygonEdges();
        mesh.collectBoundaryEdges(front);
    }
    // The point records belong to the points vector, so the hash is emptied with
    // clearKeepElements.
    ~CFrontRun() { hash.clearKeepElements(); }

    // planarTriangulation over this data; out receives what it writes.
    int advance(CFlatMesh &mesh, std::string &out)
    {
        int added = -1;
        out = captureStdout([&] {
            // The result is the number of faces added, as the component test confirms by comparing
            // it with the merged component's size.
            added = mesh.planarTriangulation(hash, front, lists.data(), points.data(), components, nullptr);
        });
        return added;
    }
};

}  // namespace

TEST(FrontAdvancing, WithoutActiveEdgesNothingIsAdded)
{
    CFlatMesh mesh;
    cloudtest::addNearlyFlatGrid(mesh, 3, 3);
    addFace(mesh, {0, 1, 4});
    CFrontRun run(mesh);
    for (int i = 0; i < run.front.count; ++i)
        run.front.items[i]->flag = frontTaken;
    std::string out;
    EXPECT_EQ(run.advance(mesh, out), 0);
    // The report counts edges that found no candidate and failed attempts, both zero here.
    EXPECT_EQ(out, "empty candidates list=0 failCount=0\n");
    EXPECT_EQ(mesh.getFacetCount(), 1);
}

TEST(FrontAdvancing, AttachingToAnOppositeComponentTurnsAndMergesIt)
{
    // Triangle 0 (1, 0, 2) faces +z below the x axis, triangle 1 (1, 3, 4) faces -z above it. The
    // first active edge 1 -> 0 takes vertex 3 and attaches to the edge 1 -> 3 of triangle 1.
    CFlatMesh mesh;
    addPoint(mesh, 0, 0, 0);
    addPoint(mesh, 1, 0, 0);
    addPoint(mesh, 0.5f, -0.8f, 0);
    addPoint(mesh, 0.5f, 0.85f, 0);
    addPoint(mesh, 1.5f, 0.9f, 0);
    addFace(mesh, {1, 0, 2});
    addFace(mesh, {1, 3, 4});
    CFrontRun run(mesh);
    // Component 1 holds triangle 0, component 2 triangle 1; they face opposite ways.
    run.components.insert(CMeshComponent(1))->polygons.insert(0);
    run.components.insert(CMeshComponent(2))->polygons.insert(1);
    std::string out;
    const int added = run.advance(mesh, out);
    ASSERT_GE(added, 1);
    // The report of turning component 2 comes first, before anything else is printed.
    EXPECT_EQ(out.find("inverting component =2 with 1 polygons,  sp=-1\n"), 0u) << out;
    EXPECT_EQ(occurrences(out, "inverting component ="), 1);
    // Triangle 1 is reversed from (1, 3, 4) to (4, 3, 1) to agree with the new face.
    EXPECT_EQ(cornersOf(mesh, 1), (Ints{4, 3, 1}));
    // The first new face (0, 1, 3) uses the front edge 1 -> 0 in the opposite direction.
    EXPECT_EQ(cornersOf(mesh, 2), (Ints{0, 1, 3}));
    // Component 2 is emptied into component 1, not removed from the set.
    EXPECT_EQ(run.components.items[1]->polygons.count, 0);
    const CMeshComponent &merged = *run.components.items[0];
    ASSERT_EQ(merged.polygons.count, 2 + added);
    for (int i = 0; i < merged.polygons.count; ++i)
        EXPECT_EQ(*merged.polygons.items[i], i);
    // Every triangle faces +z now.
    CLocalVector3f normal;
    for (int p = 0; p < mesh.getFacetCount(); ++p) {
        mesh.getFacetNormal(p, normal);
        EXPECT_GT(normal[2], 0.0f) << p;
    }
}

TEST(FrontAdvancing, SteepAndThinTrianglesAreRefused)
{
    // Triangle (1, 0, 2) faces +z; only its edge 1 -> 0 sees the free point 3 on its open side.
    const struct {
        float y, z;
        // Free means point 3 was never used, rejected that it was tried and refused, and boundary
        // that it joined a triangle.
        int state;      // of point 3 afterwards
        int flag;       // of the edge 0 - 1 afterwards
        int emptyRuns;  // edges without a candidate
    } cases[] = {
        {0.1f, 1.0f, vertexFree, frontTaken, 2},        // turns 84 degrees away from the triangle
        {0.05f, 0.0f, vertexRejected, frontTaken, 3},  // quality 0.12: rejected, the edge tried again
        {0.8f, 0.0f, vertexBoundary, frontClosed, 4},  // a good triangle; its two new edges find nothing
    };
    for (const auto &c : cases) {
        CFlatMesh mesh;
        addPoint(mesh, 0, 0, 0);
        addPoint(mesh, 1, 0, 0);
        addPoint(mesh, 0.5f, -0.8f, 0);
        addPoint(mesh, 0.5f, c.y, c.z);
        addFace(mesh, {1, 0, 2});
        CFrontRun run(mesh);
        int position = 0;
        ASSERT_TRUE(run.front.find(Edge(0, 1), position, &Mesh::lessPolygonEdge));
        // J is read after the run only when the edge is expected to stay in the front; in the
        // closed case it is not touched.
        Edge *J = run.front.items[position];
        std::string out;
        run.advance(mesh, out);
        EXPECT_EQ(int(run.points[3].state), c.state) << c.y;
        // The count of edges that found no candidate differs per case: 2, 3 and 4.
        const std::string report = "empty candidates list=" + std::to_string(c.emptyRuns) + " failCount=0\n";
        EXPECT_NE(out.find(report), std::string::npos) << out;
        if (c.flag == frontClosed) {
            EXPECT_EQ(mesh.getFacetCount(), 2);
            // The good triangle (0, 1, 3) runs the shared edge opposite to (1, 0, 2), and the edge
            // leaves the front.
            EXPECT_EQ(cornersOf(mesh, 1), (Ints{0, 1, 3}));
            EXPECT_FALSE(run.front.find(Edge(0, 1), position, &Mesh::lessPolygonEdge));
        } else {
            EXPECT_EQ(mesh.getFacetCount(), 1);
            EXPECT_EQ(int(J->flag), c.flag);
        }
    }
}

TEST(SphereTriangulation, NearDuplicatesStayOutOfTheHashAndFree)
{
    const int n = 600;
    CFlatMesh mesh;
    cloudtest::addSpherePoints(mesh, n);
    for (int i = 0; i < 10; ++i) {
        CLocalVertex3f p;
        // Copies of vertices 0, 50, ..., 450, moved 1e-4 along x, become vertices 600 to 609.
        mesh.getVertex(50 * i, p);
        addPoint(mesh, p[0] + 1e-4f, p[1], p[2]);
    }
    ZQ::List<double> radii;
    radii.append(1.5 * cloudtest::sphereSpacing(n));
    captureStdout([&] { mesh.sphereTriangulation(radii, nullptr); });
    ASSERT_GT(mesh.getFacetCount(), n);
    for (int p = 0; p < mesh.getFacetCount(); ++p)
        for (int k = 0; k < 3; ++k)
            ASSERT_LT(mesh.getCornerIndex(p, k), n) << p;
}

// Random clouds (not evenly spread) and an exactly flat one: the flat cells give seeds, and no
// triangle is attached to or closes onto a front edge that runs its own way, so every shared
// edge is used once each way.
TEST(SphereTriangulation, RandomAndFlatCloudsUseEveryEdgeOnceEachWay)
{
    const double pi = 3.14159265358979323846;
    struct Case {
        const char *name;
        int n;
        // The captureless lambdas in the table convert to this plain function pointer.
        void (*add)(CFlatMesh &, int);
        double area;
    };
    const Case cases[] = {
        {"random sphere", 4000, [](CFlatMesh &m, int n) { cloudtest::addRandomSpherePoints(m, n); }, 4.0 * pi},
        {"random wavy sheet", 4000, [](CFlatMesh &m, int n) { cloudtest::addRandomSheetPoints(m, n, 10.0, 0.5); },
         100.0},
        {"random flat sheet", 2000, [](CFlatMesh &m, int n) { cloudtest::addRandomSheetPoints(m, n, 10.0, 0.0); },
         100.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CFlatMesh mesh;
        c.add(mesh, c.n);
        ZQ::List<double> radii;
        // The same spacing formula as sphereSpacing for the given area: for the wavy sheet 1.5 *
        // sqrt(2 * 100 / 4000 / sqrt 3), about 0.255; for the flat sheet about 0.360.
        radii.append(1.5 * std::sqrt(2.0 * c.area / c.n / std::sqrt(3.0)));
        captureStdout([&] { mesh.sphereTriangulation(radii, nullptr); });
        EXPECT_GT(mesh.getFacetCount(), c.n);
        // Random clouds are held only to more than half their points used, looser than the evenly
        // spread sphere.
        EXPECT_GT(cloudtest::usedVertexCount(mesh), c.n / 2);
        int more = 0, sameWay = 0;
        cloudtest::countEdgeFaults(mesh, more, sameWay);
        // Two uses in the same direction would mean adjacent faces of opposite orientation.
        EXPECT_EQ(sameWay, 0);
        EXPECT_EQ(more, 0);
    }
}
