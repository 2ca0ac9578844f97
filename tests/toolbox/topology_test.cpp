// Trimmed faces: ownership, the boundary loop of a surface, outer loops and holes with their
// keyhole polygon, the point-in-face test, base-surface replacement and face extraction.

#include <gtest/gtest.h>

#include "nurbs/line_curve.h"
#include "nurbs/nurbs_surf.h"
#include "toolbox/face_fixtures.h"
#include "toolbox/faceter.h"
#include "toolbox/loop_projection.h"
#include "toolbox/topology.h"

using namespace face_test;

TEST(TrimmedFace, BoundaryLoopOfASurface)
{
    // A face built from a surface alone gets one loop of four curves around the domain [0, 2] x
    // [1, 3]. The corners run counter-clockwise: (0, 1), (2, 1), (2, 3), (0, 3).
    CFace face(makeParameterPlane(0, 2, 1, 3));
    ASSERT_EQ(face.loops.count, 1);
    const CLoop &loop = *face.loops[0];
    ASSERT_EQ(loop.numCurves(), 4);
    // The first corner is repeated so that curve i's end can be compared with corners[i + 1].
    const double corners[5][2] = {{0, 1}, {2, 1}, {2, 3}, {0, 3}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
        CParCurve *c = loop.curves[i];
        double s[2], e[2];
        c->uvStartPointInto(s);
        c->uvEndPointInto(e);
        EXPECT_DOUBLE_EQ(s[0], corners[i][0]) << i;
        EXPECT_DOUBLE_EQ(s[1], corners[i][1]) << i;
        EXPECT_DOUBLE_EQ(e[0], corners[i + 1][0]) << i;
        EXPECT_DOUBLE_EQ(e[1], corners[i + 1][1]) << i;
        ASSERT_NE(c->edge, nullptr);
        EXPECT_NE(c->edge->curve, nullptr);
        EXPECT_GE(c->points.count, 2);
        // Each boundary curve carries an edge with a space curve, at least two sampled points and
        // the face's base surface.
        EXPECT_EQ(c->surface(), face.baseSurface);
    }
    EXPECT_EQ(loop.face, &face);
    EXPECT_GE(face.boundary.count(), 4);
    // Convexity -1 marks a counter-clockwise polygon, and 1 marks a clockwise one, as the hole
    // test below shows.
    EXPECT_EQ(face.boundary.convexity(), -1);
    // These are the mesh defaults and the empty render cache: no display list and no faceter.
    EXPECT_EQ(face.MeshType, 1);
    EXPECT_EQ(face.MeshArcTol, 1.0);
    EXPECT_EQ(face.MeshDistance, 10.0);
    EXPECT_FALSE(face.SenseData);
    EXPECT_EQ(face.displayList, -1);
    EXPECT_EQ(face.faceter, nullptr);
    EXPECT_DOUBLE_EQ(face.box.min[1], 1.0);
    EXPECT_DOUBLE_EQ(face.box.max[0], 2.0);
    // Even this plane reports non-uniform u knots.
    EXPECT_EQ(face.nurbsSurface()->uKnots->uniformity, knots::NonUniform);
}

TEST(TrimmedFace, OuterLoopIsChainedAndCounterClockwise)
{
    NurbsSurf *plane = makeParameterPlane(0, 4, 0, 4);
    CFace face(plane);
    // a clockwise square given in scrambled order, one curve turned the other way
    CLoop *loop = new CLoop;
    loop->curves.append(uvSegment(plane, 3, 1, 1, 1));
    loop->curves.append(uvSegment(plane, 1, 3, 3, 3));
    loop->curves.append(uvSegment(plane, 3, 1, 3, 3));  // runs against the others
    loop->curves.append(uvSegment(plane, 1, 1, 1, 3));
    // setOuterLoop reorders the curves, turns the reversed one and flips the clockwise square to
    // counter-clockwise.
    ASSERT_TRUE(face.setOuterLoop(loop));
    ASSERT_EQ(face.loops.count, 1);
    EXPECT_EQ(face.loops[0], loop);
    EXPECT_EQ(loop->numCurves(), 4);  // no bridge needed
    EXPECT_TRUE(isChained(*loop));
    CVertexList polygon;
    loop->appendUVPolygon(polygon);
    EXPECT_EQ(polygon.convexity(), -1);
    EXPECT_TRUE(face.isInterior(2, 2));
    // (0.5, 0.5) lies within the domain but outside the square [1, 3]^2, so the loop, not the
    // domain, decides.
    EXPECT_FALSE(face.isInterior(0.5, 0.5));

    // the current outer loop again: true, nothing changes
    const int before = face.boundary.count();
    CParCurve *first = loop->curves[0];
    EXPECT_TRUE(face.setOuterLoop(loop));
    EXPECT_EQ(face.loops[0], loop);
    EXPECT_EQ(loop->curves[0], first);
    EXPECT_EQ(face.boundary.count(), before);

    // empty or null loops are refused and the old loop stays
    CLoop empty;
    EXPECT_FALSE(face.setOuterLoop(&empty));
    EXPECT_FALSE(face.setOuterLoop(nullptr));
    EXPECT_FALSE(face.addInnerLoop(&empty));
    EXPECT_EQ(face.loops[0], loop);
}

TEST(TrimmedFace, HoleAndKeyholeBridge)
{
    NurbsSurf *plane = makeParameterPlane(0, 10, 0, 10);
    CFace face(plane);
    const int outer = face.boundary.count();
    // a counter-clockwise hole: the face turns it clockwise
    CLoop *hole = squareLoop(plane, 4, 4, 6, 6);
    ASSERT_TRUE(face.addInnerLoop(hole));
    CVertexList holePolygon;
    hole->appendUVPolygon(holePolygon);
    EXPECT_EQ(holePolygon.convexity(), 1);
    // The keyhole boundary is one polygon. It holds the outer points, the hole points and two more
    // points where the bridge leaves the outer loop and returns.
    EXPECT_EQ(face.boundary.count(), outer + holePolygon.count() + 2);
    EXPECT_EQ(hole->face, &face);

    // the bridge runs from the hole corner (6, 6) to the outer corner (10, 10)
    EXPECT_FALSE(face.isInterior(5, 5));
    // (5.9, 4.1) lies inside the hole near its corner (6, 4).
    EXPECT_FALSE(face.isInterior(5.9, 4.1));
    EXPECT_TRUE(face.isInterior(2, 2));
    // Points 0.1 to either side of the diagonal bridge u = v between (6, 6) and (10, 10) stay
    // inside. The bridge has no width.
    EXPECT_TRUE(face.isInterior(8.1, 7.9));  // just below the bridge
    EXPECT_TRUE(face.isInterior(7.9, 8.1));  // just above it
    EXPECT_TRUE(face.isInterior(8, 1));
    EXPECT_FALSE(face.isInterior(11, 5));
}

TEST(TrimmedFace, IsInteriorWithoutLoops)
{
    // With no loop, isInterior falls back to the closed parameter domain: edges count as inside,
    // while points 1e-6 beyond them do not.
    CFace face(makeParameterPlane(0, 1, 0, 1), nullptr);
    EXPECT_EQ(face.loops.count, 0);
    EXPECT_EQ(face.boundary.count(), 0);
    struct Case {
        double u, v;
        bool inside;
    } cases[] = {{0, 0, true}, {1, 1, true}, {0.5, 1, true}, {1 + 1e-6, 0.5, false}, {0.5, -1e-6, false}};
    for (const Case &c : cases)
        EXPECT_EQ(face.isInterior(c.u, c.v), c.inside) << c.u << " " << c.v;

    NurbsSurf *flat = makeParameterPlane(0, 1, 0, 1);
    // With the u domain collapsed to [2, 2], the margin admits 2 + 1e-15 but not 2 + 2e-15.
    flat->setDomain(0, Interval(2, 2));
    CFace degenerate(flat, nullptr);
    EXPECT_TRUE(degenerate.isInterior(2 + 1e-15, 0.5));
    EXPECT_FALSE(degenerate.isInterior(2 + 2e-15, 0.5));
}

TEST(TrimmedFace, LoopsGivenToTheSecondConstructorAreRebuiltOnDemand)
{
    NurbsSurf *plane = makeParameterPlane(0, 4, 0, 4);
    CLoop *loop = squareLoop(plane, 1, 1, 3, 3);
    // A loop passed to the constructor is stored but not linked to the face, and no boundary
    // polygon is built yet.
    CFace face(plane, loop);
    EXPECT_EQ(face.loops[0], loop);
    EXPECT_EQ(loop->face, nullptr);
    EXPECT_EQ(face.boundary.count(), 0);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(face.isInterior(2, 2));
    // The first isInterior finds the boundary empty, prints the message and resamples, leaving at
    // least four boundary points.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "isInterior with less than 2 points called !, resampling\n");
    EXPECT_FALSE(face.isInterior(0.5, 2));
    EXPECT_GE(face.boundary.count(), 4);
}

TEST(TrimmedFace, CyclicCurveAccess)
{
    NurbsSurf *plane = makeParameterPlane(0, 4, 0, 4);
    CLoop empty;
    for (int i : {-5, -1, 0, 3, 9})
        EXPECT_EQ(empty.curveAt(i), nullptr);
    EXPECT_EQ(empty.surface(), nullptr);
    CLoop *loop = squareLoop(plane, 1, 1, 3, 3);
    // curveAt wraps any index, negative ones included, modulo the curve count. With 4 curves, -5
    // maps to 3 and 9 maps to 1. An empty loop gives null for every index.
    const int index[] = {-1, -4, -5, 4, 9}, expected[] = {3, 0, 3, 0, 1};
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(loop->curveAt(index[k]), loop->curves[expected[k]]) << index[k];
    EXPECT_EQ(loop->surface(), plane);
    // No face owns this loop or plane, so the test frees them itself.
    delete loop;
    delete plane;
}

TEST(TrimmedFace, ReplacingTheBaseSurface)
{
    NurbsSurf *plane = makeParameterPlane(0, 4, 0, 4);
    CFace face(plane);
    CParCurve *free = uvSegment(plane, 1, 1, 2, 2);
    face.ListOfCONS.append(free);

    EXPECT_TRUE(face.setBaseSurface(plane));  // its own surface: nothing deleted (ASan)
    EXPECT_EQ(face.baseSurface, plane);

    NurbsSurf *other = makeParameterPlane(0, 4, 0, 4);
    // A new surface is passed to the loop curves, their edges and the free curves in ListOfCONS.
    // The old plane is deleted.
    EXPECT_TRUE(face.setBaseSurface(other));
    EXPECT_EQ(face.loops[0]->curves[0]->surface(), other);
    EXPECT_EQ(face.loops[0]->curves[0]->edge->surface, other);
    EXPECT_EQ(free->surface(), other);

    testing::internal::CaptureStdout();
    // A null surface is still accepted, with a printed warning. Loop curves then point to null,
    // while free curves keep their old pointer.
    EXPECT_TRUE(face.setBaseSurface(nullptr));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "warning: set NULL pointer in setBaseSurface\n");
    EXPECT_EQ(face.loops[0]->curves[0]->surface(), nullptr);
    EXPECT_EQ(free->surface(), other);  // free curves keep their (now deleted) surface
    // The face takes a fresh plane, which it owns from here on like the earlier ones.
    face.setBaseSurface(makeParameterPlane(0, 4, 0, 4));
}

TEST(TrimmedFace, RenderCacheAndFaceExtraction)
{
    NurbsSurf *p1 = makeParameterPlane(0, 1, 0, 1), *p2 = makeParameterPlane(0, 1, 0, 1);
    CTopology topology;
    CFace *f1 = new CFace(p1), *f2 = new CFace(p2);
    f2->faceter = new CFaceter;
    f2->faceter->quads.append(quadDataType());
    // clearRenderCache deletes the faceter and resets its pointer.
    f2->clearRenderCache();
    EXPECT_EQ(f2->faceter, nullptr);
    f2->clearRenderCache();  // nothing left to drop
    EXPECT_EQ(f2->displayList, -1);

    CParCurve *free = uvSegment(p2, 0, 0, 1, 1);
    f2->ListOfCONS.append(free);
    topology.faces.append(f1);
    topology.faces.append(f2);
    topology.faces.append(f2);  // listed twice

    NurbsSurf *line = makeLineCurve(Vector(0, 0, 0), Vector(1, 0, 0));
    // A plain space curve lies on no surface, so no face is taken.
    EXPECT_EQ(topology.takeFaceOfCurve(line), nullptr);  // no curve on a surface
    delete line;
    CCONS stranger(makeLineCurve(Vector(0, 0, 0), Vector(1, 1, 0)), p2);
    // The stranger owns its line so that the line is freed with it.
    stranger.ownsUvCurve = true;
    EXPECT_EQ(topology.takeFaceOfCurve(&stranger), nullptr);  // another uv curve
    CCONS same(free->uvCurve(), p2);
    // A curve sharing free's uv curve object identifies f2. f2 is removed from the list at both of
    // its places and handed to the caller, who deletes it.
    EXPECT_EQ(topology.takeFaceOfCurve(&same), f2);
    ASSERT_EQ(topology.faces.count, 1);
    EXPECT_EQ(topology.faces[0], f1);
    delete f2;
}

TEST(TrimmedFace, CopiedFacesAndTheirDestruction)
{
    // three faces with holes, copied, loops projected and ordered with a curve the chain misses;
    // all of it must go without a leak or a double delete
    CTopology topology;
    for (int k = 0; k < 3; ++k) {
        NurbsSurf *plane = makeParameterPlane(0, 10, 0, 10);
        CFace *face = new CFace(plane);
        face->addInnerLoop(squareLoop(plane, 2 + k, 2, 4 + k, 4));
        topology.faces.append(face);
    }
    // copyFace copies the base surface too, not just the loops.
    CFace *copy = copyFace(*topology.faces[1]);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->loops.count, 2);
    EXPECT_NE(copy->baseSurface, topology.faces[1]->baseSurface);
    EXPECT_EQ(copy->loops[1]->numCurves(), topology.faces[1]->loops[1]->numCurves());
    EXPECT_EQ(copy->loops[0]->curves[0]->surface(), copy->baseSurface);
    EXPECT_EQ(copy->boundary.count(), topology.faces[1]->boundary.count());
    // Face 1's hole is [3, 5] x [2, 4], so (4, 3) lies inside the hole.
    EXPECT_FALSE(copy->isInterior(4, 3));
    topology.faces.append(copy);

    // a face's own loop curves projected onto another surface: the source keeps its curves
    CFace &source = *topology.faces[0];
    ZQ::List<CParametricGeometry *> edges;
    for (int i = 0; i < source.loops[1]->numCurves(); ++i)
        edges.append(source.loops[1]->curves[i]->edge->curve);
    testing::internal::CaptureStdout();
    CLoop *projected = projectLoop(topology.faces[2]->baseSurface, edges);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(projected->numCurves(), 4);
    // Projection makes new edge curves, so face 0 keeps its own.
    EXPECT_NE(projected->curves[0]->edge->curve, edges[0]);
    topology.faces[2]->addInnerLoop(projected);

    // a curve too far away to be chained: it leaves the loop and is deleted
    CLoop *loop = topology.faces[1]->loops[1];
    const double far = 1e200;
    loop->curves.append(new CParCurve(makeLineCurve(Vector(far, 0, 0), Vector(far, 1, 0)),
                                      topology.faces[1]->baseSurface, false));
    testing::internal::CaptureStdout();
    // orderCurves(true) chains what it can, drops and deletes the far curve and still returns
    // true, leaving the four square sides.
    EXPECT_TRUE(loop->orderCurves(true));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "orderCurves failed, missed 1 curves \n");
    EXPECT_EQ(loop->numCurves(), 4);
}

TEST(TrimmedFace, FacesFromCurves)
{
    // A null surface or an empty curve list gives no face.
    EXPECT_EQ(faceFromCurves(nullptr, ZQ::List<NurbsSurf *>()), nullptr);
    NurbsSurf *plane = makeParameterPlane(-1, 5, -1, 5);
    EXPECT_EQ(faceFromCurves(plane, ZQ::List<NurbsSurf *>()), nullptr);
    ZQ::List<NurbsSurf *> curves;  // a triangle in space, clockwise seen from +z
    curves.append(makeLineCurve(Vector(0, 0, 0), Vector(2, 4, 0)));
    curves.append(makeLineCurve(Vector(4, 0, 0), Vector(0, 0, 0)));
    curves.append(makeLineCurve(Vector(2, 4, 0), Vector(4, 0, 0)));
    CFace *face = faceFromCurves(plane, curves);
    ASSERT_NE(face, nullptr);
    ASSERT_EQ(face->loops.count, 1);
    EXPECT_EQ(face->loops[0]->numCurves(), 3);
    EXPECT_TRUE(isChained(*face->loops[0], 1e-6));
    // the curves became the edges' curves
    int taken = 0;
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            taken += face->loops[0]->curves[i]->edge->curve == curves[k];
    EXPECT_EQ(taken, 3);
    EXPECT_TRUE(face->isInterior(2, 1));
    // With the plane's parameters read as x and y, the triangle's left side at v = 3 lies at u =
    // 1.5, so u = 0.5 is outside while (2, 1) is inside.
    EXPECT_FALSE(face->isInterior(0.5, 3));
    delete face;
}

namespace {

// The unit normal of a planar face's base surface.
Vector baseNormal(CFace &face)
{
    // The sign follows the parameter orientation, so it shows which way the face's base surface
    // turned.
    return normalizedVector(crossProduct(face.baseSurface->derivativeU(0.5, 0.5), face.baseSurface->derivativeV(0.5, 0.5)));
}

}  // namespace

TEST(TrimmedFace, PlanarFacesFromPolygons)
{
    const double square[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    ZQ::List<CVertex<float, 3>> floats;
    ZQ::List<Vector> doubles;
    for (const auto &p : square) {
        floats.append(CVertex<float, 3>(float(p[0]), float(p[1]), float(p[2])));
        doubles.append(Vector(p[0], p[1], p[2]));
    }
    struct Case {
        const char *what;
        bool fromFloats, withDirection;
        double nz;
    } cases[] = {
        {"float points", true, false, 1.0},
        {"double points", false, false, -1.0},
        {"float points towards +z", true, true, 1.0},
        {"double points towards +z", false, true, 1.0},
    };
    const CVector<float, 3> upF(0.0f, 0.0f, 1.0f);
    const Vector up(0.0, 0.0, 1.0);
    for (const Case &c : cases) {
        // Float points without a direction give a +z normal, while double points give -z. Passing
        // +z makes both give +z.
        CFace *face = c.fromFloats ? planarFaceFromPolygon(floats, c.withDirection ? &upF : nullptr)
                                   : planarFaceFromPoints(doubles, c.withDirection ? &up : nullptr);
        ASSERT_NE(face, nullptr) << c.what;
        EXPECT_NEAR(baseNormal(*face)[2], c.nz, 1e-9) << c.what;
        const Vector centre = face->baseSurface->pointAt(0.5, 0.5);
        EXPECT_NEAR(centre[0], 0.5, 1e-6) << c.what;
        EXPECT_NEAR(centre[1], 0.5, 1e-6) << c.what;
        const Vector corner = face->baseSurface->pointAt(0.0, 0.0);
        // The corner (0, 0) of the base surface lies 1.2 * sqrt(0.5) * sqrt(2) = 1.2 from the
        // centre, while the square's own corners lie sqrt(0.5) ≈ 0.707 away.
        const double half = 1.2 * std::sqrt(0.5);
        EXPECT_NEAR(std::sqrt(squaredNorm(vectorDifference(corner, centre))), half * std::sqrt(2.0), 1e-5) << c.what;
        ASSERT_EQ(face->loops.count, 1) << c.what;
        EXPECT_EQ(face->loops[0]->numCurves(), 4) << c.what;
        EXPECT_TRUE(isChained(*face->loops[0], 1e-6)) << c.what;
        EXPECT_EQ(face->boundary.convexity(), -1) << c.what;
        delete face;
    }

    // degenerate polygons give nothing
    ZQ::List<CVertex<float, 3>> same, two;
    for (int i = 0; i < 3; ++i)
        same.append(CVertex<float, 3>(1.0f, 2.0f, 3.0f));
    two.append(CVertex<float, 3>(0.0f, 0.0f, 0.0f));
    two.append(CVertex<float, 3>(1.0f, 0.0f, 0.0f));
    // Three equal points, or only two points, span no plane, so no face is made.
    EXPECT_EQ(planarFaceFromPolygon(same, nullptr), nullptr);
    EXPECT_EQ(planarFaceFromPolygon(two, nullptr), nullptr);
    ZQ::List<Vector> sameD;
    for (int i = 0; i < 3; ++i)
        sameD.append(Vector(1.0, 2.0, 3.0));
    EXPECT_EQ(planarFaceFromPoints(sameD, nullptr), nullptr);
}
