// Parameter curves: construction with and without an edge, sampling, edges, copies, remapping
// and the orderings of the loop assembly's parameter sets.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "containers/set.h"
#include "nurbs/line_curve.h"
#include "nurbs/nurbs_surf.h"
#include "support/capture_output.h"
#include "toolbox/face_fixtures.h"
#include "toolbox/faceter.h"
#include "toolbox/par_curve.h"

using face_test::makeParameterPlane;

namespace {

struct PlaneFixture : ::testing::Test {
    NurbsSurf *plane = makeParameterPlane(0, 4, 0, 2);
    ~PlaneFixture() override { delete plane; }
};

}  // namespace

TEST_F(PlaneFixture, SamplingWithAndWithoutEdge)
{
    CParCurve bare(makeLineCurve(Vector(0.5, 0.5, 0), Vector(3.5, 1.5, 0)), plane, false);
    EXPECT_EQ(bare.edge, nullptr);
    EXPECT_EQ(bare.points.count, 0);
    EXPECT_EQ(bare.uvSamples.count, 0);
    const int n = bare.facet(0.1);
    ASSERT_GE(n, 2);
    EXPECT_EQ(bare.uvSamples.count, n);
    EXPECT_EQ(bare.parameters.count, n);
    for (int k = 1; k < n; ++k)
        EXPECT_LT(bare.parameters[k - 1], bare.parameters[k]);
    EXPECT_DOUBLE_EQ(bare.uvSamples[n - 1][0], 3.5);
    EXPECT_DOUBLE_EQ(bare.points[n - 1][1], 1.5);  // the plane maps (u, v) to (u, v, 0)

    CParCurve full(makeLineCurve(Vector(0.5, 0.5, 0), Vector(3.5, 1.5, 0)), plane, true);
    ASSERT_NE(full.edge, nullptr);
    ASSERT_NE(full.edge->curve, nullptr);
    EXPECT_EQ(full.edge->surface, plane);
    EXPECT_GE(full.points.count, 2);
    const Vector end = full.edge->curve->endPoint();
    EXPECT_NEAR(end[0], 3.5, 0.01);
    EXPECT_NEAR(end[1], 1.5, 0.01);
}

TEST_F(PlaneFixture, EdgesAreReplacedAndDropped)
{
    CParCurve c(makeLineCurve(Vector(0, 0, 0), Vector(1, 1, 0)), plane, false);
    c.setEdge(makeLineCurve(Vector(0, 0, 0), Vector(1, 1, 0)));
    ASSERT_NE(c.edge, nullptr);
    c.setEdge(makeLineCurve(Vector(0, 0, 0), Vector(2, 2, 0)));  // the first edge is deleted (ASan)
    EXPECT_DOUBLE_EQ(c.edge->curve->endPoint()[0], 2.0);
    c.setEdge(nullptr);
    EXPECT_EQ(c.edge, nullptr);

    NurbsSurf *other = makeParameterPlane(0, 1, 0, 1);
    c.setEdge(makeLineCurve(Vector(0, 0, 0), Vector(1, 1, 0)));
    c.setSurface(other);
    EXPECT_EQ(c.surface(), other);
    EXPECT_EQ(c.edge->surface, other);
    c.setSurface(plane);
    delete other;
}

TEST_F(PlaneFixture, CopiesOwnTheirUvCurves)
{
    CParCurve *source = new CParCurve(makeLineCurve(Vector(0, 0, 0), Vector(2, 1, 0)), plane, false);
    source->setDomain(0, Interval(0.25, 0.75));
    CParCurve *copy = source->duplicate();
    EXPECT_NE(copy->uvCurve(), source->uvCurve());
    ASSERT_NE(copy->edge, nullptr);  // an edge even though the source has none
    EXPECT_DOUBLE_EQ(copy->domain(0)->lo, 0.25);
    EXPECT_DOUBLE_EQ(copy->domain(0)->hi, 0.75);
    EXPECT_GE(copy->points.count, 2);
    delete copy;
    // the source still evaluates its own uv curve
    EXPECT_DOUBLE_EQ(source->uvCurve()->pointAt(0.5, 0)[0], 1.0);

    // A copy of a plain curve on the surface clones the uv curve: both can be destroyed.
    NurbsSurf *uv = makeLineCurve(Vector(1, 0, 0), Vector(1, 2, 0));
    CCONS *cons = new CCONS(uv, plane);
    cons->derivatives(1, 0.5, 0);  // a filled derivative table of its own
    cons->setName("edge 7");
    CParCurve *fromCons = new CParCurve(*cons);
    EXPECT_NE(fromCons->uvCurve(), uv);
    EXPECT_EQ(fromCons->surface(), plane);
    EXPECT_TRUE(!CGeoObject::lessById(*fromCons, *cons) && !CGeoObject::lessById(*cons, *fromCons));
    ASSERT_NE(fromCons->edge, nullptr);
    EXPECT_GE(fromCons->points.count, 2);
    delete fromCons;
    EXPECT_DOUBLE_EQ(cons->pointAt(1.0, 0)[1], 2.0);
    delete cons;
    delete uv;
    delete source;
}

TEST_F(PlaneFixture, ReversalTurnsUvCurveAndEdge)
{
    CParCurve c(makeLineCurve(Vector(0, 0, 0), Vector(2, 1, 0)), plane, true);
    c.reverseU();
    EXPECT_NEAR(c.uvCurve()->startPoint()[0], 2.0, 1e-12);
    EXPECT_NEAR(c.edge->curve->startPoint()[0], 2.0, 0.01);
    EXPECT_NEAR(c.uvSamples[0][0], 2.0, 1e-12);
    c.reverseWithEdge();
    EXPECT_NEAR(c.uvCurve()->startPoint()[0], 0.0, 1e-12);
    EXPECT_NEAR(c.edge->curve->startPoint()[0], 0.0, 0.01);
    EXPECT_NEAR(c.uvSamples[0][0], 0.0, 1e-12);

    CParCurve bare(makeLineCurve(Vector(0, 0, 0), Vector(2, 1, 0)), plane, false);
    bare.reverseU();  // no edge: only the uv curve turns, then samples exist
    EXPECT_NEAR(bare.uvCurve()->startPoint()[0], 2.0, 1e-12);
    EXPECT_GE(bare.uvSamples.count, 2);
}

TEST_F(PlaneFixture, RemapUV)
{
    CParCurve c(makeLineCurve(Vector(0.5, 0.25, 0), Vector(1, 0.75, 0)), plane, false);
    ASSERT_TRUE(c.remapUV(0, 0, 1, 2, 4));
    NurbsSurf *uv = static_cast<NurbsSurf *>(c.uvCurve());
    double w = 0;
    const Vector p = uv->pointAndWeight(0, 0, w);
    EXPECT_DOUBLE_EQ(p[0], 3.0);
    EXPECT_DOUBLE_EQ(p[1], 0.25);
    EXPECT_DOUBLE_EQ(w, 1.0);
    EXPECT_EQ(c.uvSamples.count, 0);  // not re-sampled

    CParCurve noNurbs(new CCONS(nullptr, plane), plane, false);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(noNurbs.remapUV(1, 0, 1, 0, 2));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "failed to convert to nurbs ! at index=1\n");
}

TEST_F(PlaneFixture, ParameterSetsKeyedByCurve)
{
    CParCurve a(makeLineCurve(Vector(0, 0, 0), Vector(1, 0, 0)), plane, false);
    CParCurve b(makeLineCurve(Vector(0, 0, 0), Vector(0, 1, 0)), plane, false);
    CParCurve c(makeLineCurve(Vector(1, 1, 0), Vector(0, 1, 0)), plane, false);
    ZQ::Set<CParCurveParameters> table;
    CParCurve *order[] = {&c, &a, &b, &a};
    for (CParCurve *curve : order) {
        CParCurveParameters key;
        key.first = curve;
        int pos = -1;
        if (table.find(key, pos, lessParCurveKey)) {
            table.items[pos]->second.insert(1.0);
            continue;
        }
        key.second.insert(0.5);
        table.insertAt(new CParCurveParameters(key), pos);
    }
    ASSERT_EQ(table.count, 3);
    // created a, b, c: the order of the table whatever the order of insertion
    EXPECT_EQ(table.items[0]->first, &a);
    EXPECT_EQ(table.items[1]->first, &b);
    EXPECT_EQ(table.items[2]->first, &c);
    EXPECT_EQ(table.items[0]->second.count, 2);

    CParCurveParameters same1, same2;
    same1.first = same2.first = &a;
    same2.second.insert(3.0);
    EXPECT_FALSE(lessParCurveKey(same1, same2));
    EXPECT_FALSE(lessParCurveKey(same2, same1));

    ZQ::Set<CConsParameters> consTable;
    for (CCONS *curve : {static_cast<CCONS *>(&b), static_cast<CCONS *>(&a)}) {
        CConsParameters key;
        key.first = curve;
        int pos = -1;
        ASSERT_FALSE(consTable.find(key, pos, lessConsKey));
        consTable.insertAt(new CConsParameters(key), pos);
    }
    EXPECT_EQ(consTable.items[0]->first, &a);

    // the loop operations' equality: the same surface and uv curve
    EXPECT_FALSE(parCurveLess(&a, &a));
    EXPECT_TRUE(parCurveLess(&a, &b) != parCurveLess(&b, &a));
    NurbsSurf *other = makeParameterPlane(0, 1, 0, 1);
    CParCurve elsewhere(makeLineCurve(Vector(0, 0, 0), Vector(1, 0, 0)), other, false);
    EXPECT_TRUE(parCurveLess(&a, &elsewhere));
    EXPECT_TRUE(parCurveLess(&elsewhere, &a));
    elsewhere.setSurface(plane);
    delete other;
}

namespace {

// The area of the closed polygon through the curve's uv samples (counter-clockwise positive).
double parCurveSampleArea(const CParCurve &c)
{
    double twice = 0.0;
    for (int k = 0; k < c.uvSamples.count; ++k) {
        const tuple<double, 2> &a = c.uvSamples[k], &b = c.uvSamples[(k + 1) % c.uvSamples.count];
        twice += a[0] * b[1] - b[0] * a[1];
    }
    return 0.5 * twice;
}

}  // namespace

TEST(ParCurveSampling, SmallRoundHoleKeepsItsArea)
{
    // A plate of side 10 k with a round hole of radius 0.2 k, shifted, at scales from 1e-3 to 1e3:
    // the hole's samples, and the faceting built on them, keep its area whatever the scale (a
    // hole small against the sampling tolerance must not come out as a diamond or a slit).
    for (double k : {1e-3, 1e-2, 0.1, 1.0, 10.0, 1e3}) {
        SCOPED_TRACE("scale " + std::to_string(k));
        const double u0 = -3.5 * k, v0 = 7.25 * k, side = 10 * k, r = 0.2 * k;
        const double cu = u0 + 0.37 * side, cv = v0 + 0.61 * side, hole = M_PI * r * r;
        NurbsSurf *plane = face_test::makeParameterPlane(u0, u0 + side, v0, v0 + side);
        CFace face(plane);
        ASSERT_TRUE(face.addInnerLoop(face_test::ellipseLoop(plane, cu, cv, r, r)));
        ASSERT_EQ(face.loops.count, 2);
        ASSERT_EQ(face.loops[1]->numCurves(), 1);
        const CParCurve &rim = *face.loops[1]->curves[0];
        EXPECT_NEAR(std::fabs(parCurveSampleArea(rim)), hole, 5e-3 * hole);
        face.MeshType = 1;
        face.MeshDistance = k;
        face.MeshArcTol = 0.01 * k;
        CFaceter f;
        EXPECT_EQ(testsupport::captureStdout([&] { f.facetFace(face); }), "");
        const face_test::FacetingFigures figures = face_test::facetingFigures(face, f);
        EXPECT_NEAR(figures.uvArea, side * side - hole, 5e-3 * hole);
    }
}
