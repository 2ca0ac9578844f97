/*
 * Checks the indexed mesh, whose facets share vertex objects: each test builds a CSTLMesh from
 * fixture vertices, adds triangles and quads, then reads back what the mesh derives from them. The
 * edge set from buildEdgeSet holds one sorted record per vertex pair, with pointers into the
 * triangle list, so several cases check its order and that those pointers stay inside the current
 * list. Other cases pin the corner and facet queries, each vertex's list of facet entries, welding
 * through the vertex hash, the free triangle helpers and the nearest-vertex fallback of
 * getHitsOrNearestVertex.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <string>

#include "mesh/flat_mesh.h"
#include "mesh/indexed_mesh.h"
#include "mesh/mesh_hits.h"
#include "support/capture_output.h"
#include "support/indexed_mesh_fixtures.h"

using namespace weldedfixture;
using testsupport::captureStdout;
using testsupport::countOf;

// The behaviours of the mesh and of its welded vertices that guard against real faults, one case
// each.
TEST(IndexedMesh, EdgeCases)
{
    // A named check; the loop below runs it under SCOPED_TRACE, so a failure names its case.
    struct Case {
        const char *name;
        std::function<void()> check;
    };
    // Each lambda builds its own mesh, so no case depends on another or on their order.
    const Case cases[] = {
        {"two triangles sharing an edge: five edges, one of them with both triangles",
         [] {
             CSTLMesh mesh;
             CSTLVertex *a = at(mesh, 0, 0, 0), *b = at(mesh, 1, 0, 0), *c = at(mesh, 0, 1, 0),
                        *d = at(mesh, 1, 1, 0.5f);
             // The triangles a-b-c and b-d-c share only b-c, giving the distinct pairs ab, bc, ca,
             // bd and dc: five records.
             mesh.addTriangle(a, b, c, false);
             mesh.addTriangle(b, d, c, false);
             mesh.buildEdgeSet();
             // ASSERT stops the case before the loop reads a wrong number of records.
             ASSERT_EQ(mesh.edgeSet.count, 5);
             int shared = 0;
             for (int e = 0; e < mesh.edgeSet.count; ++e) {
                 const CSTLMesh::CTriangularEdge &edge = *mesh.edgeSet.items[e];
                 // Each record keeps its lower-addressed vertex in va; std::less gives a total
                 // order on pointers where a raw < need not.
                 EXPECT_TRUE(std::less<const void *>()(edge.va, edge.vb));
                 if (e > 0) {
                     // Records are kept sorted, so neighbours compare strictly increasing, which
                     // also rules out duplicates.
                     EXPECT_TRUE(*mesh.edgeSet.items[e - 1] < edge);
                 }
                 // Only a pair used by a second triangle has t1 set.
                 if (edge.t1) {
                     ++shared;
                     EXPECT_TRUE((edge.va == b && edge.vb == c) || (edge.va == c && edge.vb == b));
                     // The shared edge stores the dot product of the two facet normals; the second
                     // triangle is tilted by d's z of 0.5, so this differs from 1.
                     EXPECT_FLOAT_EQ(edge.value, float(dot(mesh.triangles[0].normal, mesh.triangles[1].normal)));
                 } else {
                     // An edge with one triangle carries the value 10 instead of a dot product.
                     EXPECT_EQ(edge.value, 10.0f);
                 }
             }
             EXPECT_EQ(shared, 1);
         }},
        {"a third triangle on a vertex pair is reported and not recorded",
         [] {
             CSTLMesh mesh;
             CSTLVertex *a = at(mesh, 0, 0, 0), *b = at(mesh, 1, 0, 0);
             // The first two triangles run along a-b in opposite directions; the third repeats the
             // first one's direction.
             mesh.addTriangle(a, b, at(mesh, 0, 1, 0), false);
             mesh.addTriangle(b, a, at(mesh, 0, -1, 0), false);
             mesh.addTriangle(a, b, at(mesh, 0, 0, 1), false);
             // The message for the third triangle goes to stdout, so it is captured and counted.
             const std::string out = captureStdout([&] { mesh.buildEdgeSet(); });
             EXPECT_EQ(countOf(out, "adding a third triangle !"), 1);
             const CSTLMesh::CTriangularEdge *edge = mesh.edgeSet.findElement(CSTLMesh::CTriangularEdge(a, b));
             ASSERT_NE(edge, nullptr);
             // The record keeps two distinct triangles of the three; the test does not pin which
             // two.
             ASSERT_TRUE(edge->t0 && edge->t1);
             EXPECT_NE(edge->t0, edge->t1);
             for (const Mesh::CTriData<CSTLVertex> *t : {edge->t0, edge->t1}) {
                 EXPECT_GE(t, &mesh.triangles[0]);
                 EXPECT_LE(t, &mesh.triangles[2]);
             }
         }},
        {"quads give no edges",
         [] {
             CSTLMesh mesh;
             // Only triangles feed the edge set, so a mesh made of one quad yields no records.
             mesh.addQuad(at(mesh, 0, 0, 0), at(mesh, 1, 0, 0), at(mesh, 1, 1, 0), at(mesh, 0, 1, 0), false);
             mesh.buildEdgeSet();
             EXPECT_EQ(mesh.edgeSet.count, 0);
         }},
        {"corners wrap; facets out of range answer false or 0",
         [] {
             CSTLMesh mesh;
             CSTLVertex *t[3] = {at(mesh, 0, 0, 0), at(mesh, 1, 0, 0), at(mesh, 0, 1, 0)};
             CSTLVertex *q[4] = {at(mesh, 5, 0, 0), at(mesh, 6, 0, 0), at(mesh, 6, 1, 0), at(mesh, 5, 1, 0)};
             // Facets number triangles first, then quads: facet 0 is the triangle, facet 1 the
             // quad, as the corner counts 3 and 4 below show.
             mesh.addTriangle(t[0], t[1], t[2], false);
             mesh.addQuad(q[0], q[1], q[2], q[3], false);
             CLocalVertex3f c;
             // Corner -1 wraps to the quad's last corner, (5, 1, 0).
             EXPECT_TRUE(mesh.getCorner(1, -1, c));
             EXPECT_EQ(c[0], 5.0f);
             EXPECT_EQ(c[1], 1.0f);
             // On the triangle, -1 wraps to corner 2, (0, 1, 0).
             EXPECT_TRUE(mesh.getCorner(0, -1, c));
             EXPECT_EQ(c[1], 1.0f);
             // 6 wraps modulo 4 to corner 2, (6, 1, 0).
             EXPECT_TRUE(mesh.getCorner(1, 6, c));
             EXPECT_EQ(c[0], 6.0f);
             EXPECT_EQ(c[1], 1.0f);
             EXPECT_FALSE(mesh.getCorner(2, 0, c));
             EXPECT_FALSE(mesh.getCorner(-1, 0, c));
             // Index 1 counts triangles here, and the mesh has only one.
             EXPECT_FALSE(mesh.getTriangleCorner(1, 0, c));
             EXPECT_EQ(mesh.getFacetCount(), 2);
             // Out-of-range facets give 0 corners rather than failing.
             const int counts[4] = {mesh.getCornerCount(-1), mesh.getCornerCount(0), mesh.getCornerCount(1),
                                    mesh.getCornerCount(2)};
             EXPECT_EQ(counts[0], 0);
             EXPECT_EQ(counts[1], 3);
             EXPECT_EQ(counts[2], 4);
             EXPECT_EQ(counts[3], 0);
             CStlFacet facet;
             EXPECT_FALSE(mesh.getStlFacet(1, facet));  // the quad is not an STL facet
             EXPECT_FALSE(mesh.getStlFacet(-1, facet));
             // The triangle lies in z = 0 with counter-clockwise corners, so its normal is +z;
             // corner1 has x = 1, which only its second vertex has.
             ASSERT_TRUE(mesh.getStlFacet(0, facet));
             EXPECT_EQ(facet.normal[2], 1.0f);
             EXPECT_EQ(facet.corner1[0], 1.0f);
         }},
        {"facet entries in the corners: triangles by index, quads as -(q + 2)",
         [] {
             CSTLMesh mesh;
             CSTLVertex *a = at(mesh, 0, 0, 0), *b = at(mesh, 1, 0, 0), *c = at(mesh, 1, 1, 0),
                        *d = at(mesh, 0, 1, 0);
             // With true the quad's normal is computed and added into its corners' normals; the
             // two later calls pass false and add nothing.
             mesh.addQuad(a, b, c, d, true);
             mesh.addTriangle(a, b, c, false);
             mesh.addQuad(a, b, c, d, false);
             EXPECT_EQ(a->indices.count, 3);
             // Quad q is entered as -(q + 2): quad 0 gives -2, quad 1 gives -3, so quad entries
             // never meet triangle indices 0 and up, nor -1.
             EXPECT_EQ(a->indices[0], -2);
             EXPECT_EQ(a->indices[1], 0);
             EXPECT_EQ(a->indices[2], -3);
             EXPECT_EQ(d->indices[0], -2);
             EXPECT_EQ(mesh.quads[0].normal[2], 1.0f);
             // Accumulation: a and c lie in both halves of the first quad, b and d in one.
             EXPECT_FLOAT_EQ(a->normal[2], 1.0f);
             // Each half of the quad adds 0.5 along z, so a, in both halves, reaches 1 and b stays
             // at 0.5.
             EXPECT_FLOAT_EQ(b->normal[2], 0.5f);
         }},
        {"null corners change nothing",
         [] {
             CSTLMesh mesh;
             CSTLVertex *a = at(mesh, 0, 0, 0), *b = at(mesh, 1, 0, 0);
             // A null corner makes the add fail before anything is recorded: no facet, no entry in
             // a's list, no normal.
             EXPECT_FALSE(mesh.addTriangle(a, b, nullptr, true));
             EXPECT_FALSE(mesh.addQuad(a, b, nullptr, a, true));
             EXPECT_EQ(mesh.getFacetCount(), 0);
             EXPECT_EQ(a->indices.count, 0);
             EXPECT_FALSE(a->hasNormal);
         }},
        {"corners weld only on equal floats, +0 and -0 alike; the first probe's data stays",
         [] {
             CSTLMesh mesh;
             CSTLVertex probe;
             probe.number = 7;
             setNormal(&probe, 0, 0, 1);
             // The key is the three floats; -0.0f equals 0.0f as a float, so the next probe with
             // +0 finds this vertex.
             CSTLVertex *first = Mesh::weldVertex(mesh.vertexHash, probe, 1.0f, -0.0f, 2.0f);
             probe.number = 8;
             setNormal(&probe, 1, 0, 0);
             // The second probe's number 8 and x normal are not written onto the vertex already
             // welded.
             EXPECT_EQ(Mesh::weldVertex(mesh.vertexHash, probe, 1.0f, 0.0f, 2.0f), first);
             // Welding has no tolerance: the next float above 1 is a new key and a new vertex.
             EXPECT_NE(Mesh::weldVertex(mesh.vertexHash, probe, std::nextafter(1.0f, 2.0f), 0.0f, 2.0f), first);
             EXPECT_EQ(first->number, 7);
             EXPECT_EQ(first->normal[2], 1.0f);
             // Two vertices: the one found twice and the one at nextafter(1).
             EXPECT_EQ(mesh.vertexHash.elementCount(), 2);
         }},
        {"triangle area and normal; degenerate triangles",
         [] {
             // A right triangle with legs 2 and 3 has area 3; q lies on the x axis with p0 and p1,
             // so p0, p1, q are collinear.
             CVertex<float, 3> p0(0, 0, 0), p1(2, 0, 0), p2(0, 3, 0), q(4, 0, 0);
             CVector<float, 3> n;
             // The cross product (2,0,0)x(0,3,0) = (0,0,6) has length 6, twice the area;
             // triangleAreaNormal returns the area and a unit normal.
             EXPECT_DOUBLE_EQ(Mesh::triangleAreaNormal(p0, p1, p2, n), 3.0);
             EXPECT_EQ(n[2], 1.0f);
             // Collinear points give area 0 and a zero normal.
             EXPECT_DOUBLE_EQ(Mesh::triangleAreaNormal(p0, p1, q, n), 0.0);
             EXPECT_EQ(n.norm2(), 0.0f);
             // triangleNormal returns the same area but leaves the cross product unscaled, so n is
             // (0, 0, 6).
             EXPECT_DOUBLE_EQ(triangleNormal(p0, p1, p2, n), 3.0);
             EXPECT_EQ(n[2], 6.0f);
             CSTLVertex a(p0, n), b(p1, n), c(p2, n), d(q, n);
             Mesh::CTriData<CSTLVertex> good(&a, &b, &c), flat(&a, &b, &d);
             EXPECT_TRUE(good.updateNormal());
             // updateNormal reports false when the corners give no normal.
             EXPECT_FALSE(flat.updateNormal());
             const CVector<float, 3> up(0, 0, 1);
             // Signed distance along up from the plane through p1: only z matters, 0 minus 2.5.
             EXPECT_EQ(planeDistance(p1, up, CVertex<float, 3>(7, 7, -2.5f)), -2.5f);
         }},
        {"triangle angles: at the second, third and first point; no NaN for collinear points",
         [] {
             CVector<float, 3> e0, e1, e2;
             float a1 = 0, a2 = 0, a0 = 0;
             std::string out = captureStdout([&] {
                 // At (2,0,0) the opposite leg is 1 and the adjacent 2, so atan(0.5); at (0,1,0),
                 // atan(2); the right angle is at the origin.
                 Mesh::triangleAngles(CVertex<float, 3>(0, 0, 0), CVertex<float, 3>(2, 0, 0),
                                      CVertex<float, 3>(0, 1, 0), e0, e1, e2, a1, a2, a0);
             });
             EXPECT_NEAR(a1, std::atan(0.5), 1e-6);
             EXPECT_NEAR(a2, std::atan(2.0), 1e-6);
             EXPECT_NEAR(a0, M_PI / 2, 1e-6);
             EXPECT_EQ(e1[0], -2.0f);
             // A regular triangle prints nothing.
             EXPECT_EQ(out, "");
             const float h = float(std::sqrt(3.0) / 2);
             // An equilateral triangle with side 1 has every angle pi/3.
             Mesh::triangleAngles(CVertex<float, 3>(0, 0, 0), CVertex<float, 3>(1, 0, 0),
                                  CVertex<float, 3>(0.5f, h, 0), e0, e1, e2, a1, a2, a0);
             EXPECT_NEAR(a1, M_PI / 3, 1e-6);
             EXPECT_NEAR(a0, M_PI / 3, 1e-6);
             // The product of the two edges along x rounds just above the product of their lengths.
             out = captureStdout([&] {
                 // For collinear points the angle at the middle point is pi, and the other two
                 // must still come out finite with nothing printed.
                 Mesh::triangleAngles(CVertex<float, 3>(0, 0, 0), CVertex<float, 3>(0.1f, 0, 0),
                                      CVertex<float, 3>(0.2f, 0, 0), e0, e1, e2, a1, a2, a0);
             });
             EXPECT_FLOAT_EQ(a1, float(M_PI));
             EXPECT_TRUE(std::isfinite(a2) && std::isfinite(a0));
             EXPECT_EQ(out, "");
         }},
        {"nearest vertex: an empty mesh has none",
         [] {
             CSTLMesh mesh;
             ZQ::Set<Mesh::CBaseMesh::CBaseHitInfo> hits;
             // An empty mesh answers false even with the fallback asked for, and adds no hit.
             EXPECT_FALSE(mesh.getHitsOrNearestVertex(CVertex<float, 3>(0, 0, 0), CVector<float, 3>(0, 0, 1), hits,
                                                      true, true, false));
             EXPECT_EQ(hits.count, 0);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.check();
    }
}

// A line that misses every facet gets a hit from the vertex nearest to it: found through cell
// boxes that are computed first (never computed boxes all centre on the origin), placed on the
// vertex's tangent plane, or at the vertex's foot when the line runs parallel to that plane.
TEST(IndexedMesh, NearestVertexFallback)
{
    // Cell size 5, so the far vertex at (21, 22, 3) sits alone in its cell.
    CSTLMesh mesh;
    // A triangle near the origin, and one vertex far off in its own cell (cell size 5).
    CSTLVertex *a = at(mesh, 0, 0, 0), *b = at(mesh, 1, 0, 0), *c = at(mesh, 0, 1, 0);
    mesh.addTriangle(a, b, c, true);
    CSTLVertex *far = at(mesh, 21, 22, 3);
    // The far vertex belongs to no facet, so its normal is set directly; normalizeVertexNormals
    // then runs over the triangle's accumulated normals and this one.
    setNormal(far, 0, 0, 1);
    mesh.normalizeVertexNormals();

    struct Case {
        const char *name;
        CVertex<float, 3> origin;
        CVector<float, 3> direction;
        CVertex<float, 3> point;
        double distance;
    };
    // Case 1: the vertical line at (20, 22) passes 1 from the vertex and meets its plane z = 3 at
    // (20, 22, 3). Case 2: the line y = 22, z = 5 runs parallel to that plane, so the hit is the
    // vertex's foot (21, 22, 5), 2 away.
    const Case cases[] = {
        {"down through the plane", CVertex<float, 3>(20, 22, 10), CVector<float, 3>(0, 0, -1),
         CVertex<float, 3>(20, 22, 3), 1.0},
        {"parallel to the plane", CVertex<float, 3>(0, 22, 5), CVector<float, 3>(1, 0, 0),
         CVertex<float, 3>(21, 22, 5), 2.0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        ZQ::Set<Mesh::CBaseMesh::CBaseHitInfo> hits;
        ASSERT_TRUE(mesh.getHitsOrNearestVertex(k.origin, k.direction, hits, true, true, false));
        ASSERT_EQ(hits.count, 1);
        const Mesh::CBaseMesh::CBaseHitInfo &hit = *hits.items[0];
        // Facet -1 marks a hit taken from a vertex rather than a facet.
        EXPECT_EQ(hit.facet, -1);
        EXPECT_EQ(hit.isFallback, 0);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(hit[i], k.point[i], 1e-5);
        }
        EXPECT_NEAR(hit.distance, k.distance, 1e-5);
        // The hit carries the vertex's normal, +z here.
        EXPECT_EQ(hit.normal[2], 1.0f);
    }

    // A line through the triangle is a plain hit; without nearestIfNone a miss stays a miss.
    ZQ::Set<Mesh::CBaseMesh::CBaseHitInfo> hits;
    // (0.2, 0.2) lies inside the triangle, so facet 0 is hit directly.
    EXPECT_TRUE(mesh.getHitsOrNearestVertex(CVertex<float, 3>(0.2f, 0.2f, 5), CVector<float, 3>(0, 0, -1), hits,
                                            true, true, false));
    EXPECT_EQ(hits.items[0]->facet, 0);
    // The same miss as the first case, with the fallback argument false.
    EXPECT_FALSE(mesh.getHitsOrNearestVertex(CVertex<float, 3>(20, 22, 10), CVector<float, 3>(0, 0, -1), hits, true,
                                             false, false));
}

// The edge set points into the triangle list, which moves when it grows: a triangle added after
// the set was built empties it, and the next user builds it again over the current list.
TEST(IndexedMesh, TriangleAddedAfterTheEdgeSetRebuildsIt)
{
    CSTLMesh mesh;
    // One grid cell is two triangles sharing a diagonal, hence five records.
    buildGrid(mesh, 1, 1, 1.0f);
    mesh.buildEdgeSet();
    ASSERT_EQ(mesh.edgeSet.count, 5);
    CSTLVertex *far = at(mesh, 3, 0, 0);
    // Fifty triangles fanning to one shared vertex bring the list to 52 and make it grow.
    for (int i = 0; i < 50; ++i)
        mesh.addTriangle(at(mesh, 1, float(i), 0), far, at(mesh, 1, float(i + 1), 0), false);
    // Adding a triangle emptied the set rather than leave its pointers into the old list.
    EXPECT_EQ(mesh.edgeSet.count, 0);
    mesh.buildEdgeSet();
    for (int e = 0; e < mesh.edgeSet.count; ++e) {
        const CSTLMesh::CTriangularEdge &edge = *mesh.edgeSet.items[e];
        // Every rebuilt record's first triangle lies inside the current list.
        EXPECT_GE(edge.t0, &mesh.triangles[0]);
        EXPECT_LT(edge.t0, &mesh.triangles[0] + mesh.triangles.count);
    }
    // The smoothing reads the triangles through the edges.
    captureStdout([&] { mesh.zMoveSmooth(); });
}

// toStlMesh gives the same pointer back for an indexed mesh and null for any other mesh and for
// null.
TEST(IndexedMesh, ToStlMeshAnswersOnlyTheIndexedMesh)
{
    CSTLMesh welded;
    CFlatMesh flat;
    EXPECT_EQ(toStlMesh(&welded), &welded);
    EXPECT_EQ(toStlMesh(&flat), nullptr);
    EXPECT_EQ(toStlMesh(nullptr), nullptr);
}

TEST(IndexedMesh, BoundingBoxFromTheVertices)
{
    CSTLMesh mesh;
    // Three by two cells of 2.5 at z = -1 span x 0 to 7.5 and y 0 to 5.
    buildGrid(mesh, 3, 2, 2.5f, -1.0f);
    const CBox<float, 3> box = mesh.getBoundingBox();
    EXPECT_EQ(box.minCorner[0], 0.0f);
    EXPECT_EQ(box.maxCorner[0], 7.5f);
    EXPECT_EQ(box.maxCorner[1], 5.0f);
    EXPECT_EQ(box.minCorner[2], -1.0f);
    // computeBoundingBox stores in boundingBox the same box that getBoundingBox returns.
    mesh.computeBoundingBox();
    EXPECT_EQ(mesh.boundingBox.maxCorner[1], 5.0f);
}
