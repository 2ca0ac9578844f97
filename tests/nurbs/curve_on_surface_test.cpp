#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "../support/capture_output.h"
#include "analytic_geometry.h"
#include "curve_fixtures.h"
#include "nurbs/curve_on_surface.h"
#include "nurbs/geo_object.h"
#include "nurbs_test_support.h"

using curve_fixtures::distance;
using curve_fixtures::plane;
using curve_fixtures::segment;
using curve_fixtures::sphereOctant;
using nurbs_test::makeCurve;
using testsupport::captureStdout;
using testsupport::countOf;

namespace {

// A rational cubic uv curve inside (0, 1) x (0, 1) on a non-uniform knot vector.
NurbsSurf *uvSpline()
{
    return makeCurve({0, 0, 0, 0, 0.3, 0.55, 1, 1, 1, 1}, 3,
                     {Vector(0.05, 0.1, 0), Vector(0.2, 0.3, 0), Vector(0.4, 0.35, 0), Vector(0.6, 0.55, 0),
                      Vector(0.8, 0.6, 0), Vector(0.95, 0.8, 0)},
                     {1.0, 0.9, 1.1, 1.0, 0.95, 1.0});
}

}  // namespace

TEST(CurveOnSurface, ChainRuleMatchesCentralDifferencesOnRationalSphere)
{
    std::unique_ptr<NurbsSurf> sphere(sphereOctant());
    std::unique_ptr<NurbsSurf> uv(uvSpline());
    CCONS cons(uv.get(), sphere.get());
    // Richardson-extrapolated central differences (error of order h^4).
    auto central = [&](double t, double h, Vector &d1, Vector &d2) {
        const Vector pm = cons.pointAt(t - h, 0.0), pp = cons.pointAt(t + h, 0.0), p0 = cons.pointAt(t, 0.0);
        d1 = Vector(3);
        d2 = Vector(3);
        for (int k = 0; k < 3; ++k) {
            d1[k] = (pp[k] - pm[k]) / (2 * h);
            d2[k] = (pp[k] - 2 * p0[k] + pm[k]) / (h * h);
        }
    };
    const double h = 2e-3;
    // Away from the knots 0.3 and 0.55, where the third derivative jumps.
    for (double t : {0.02, 0.2, 0.33, 0.41, 0.6, 0.77, 0.98}) {
        Vector a1, a2, b1, b2, d1(3), d2(3);
        central(t, h, a1, a2);
        central(t, h / 2, b1, b2);
        for (int k = 0; k < 3; ++k) {
            d1[k] = (4 * b1[k] - a1[k]) / 3;
            d2[k] = (4 * b2[k] - a2[k]) / 3;
        }
        Vector **x = cons.derivatives(2, t, 0.0);
        // The point lies on the sphere and the table holds the chain rule.
        EXPECT_NEAR(norm(x[0][0]), 1.0, 1e-12) << t;
        EXPECT_LT(distance(x[1][0], d1), 1e-6) << t;
        EXPECT_LT(distance(x[2][0], d2), 1e-6) << t;
        // The table is the object's own, allocated once.
        EXPECT_EQ(cons.derivatives(0, t, 0.0), x);
    }
}

TEST(CurveOnSurface, NormalShiftsOffThePole)
{
    std::unique_ptr<NurbsSurf> sphere(sphereOctant());
    // A uv line from the equator to the pole: Sv vanishes at its end.
    std::unique_ptr<NurbsSurf> meridian(segment(Vector(0, 0.5, 0), Vector(1, 0.5, 0)));
    CCONS cons(meridian.get(), sphere.get());
    const Vector atPole = cons.normalAt(1.0, 0.0);
    EXPECT_NEAR(norm(atPole), 1.0, 1e-12);
    EXPECT_LT(atPole[2], -0.999);  // the radial normal near the pole, not a zero vector
    // A regular point: Su x Sv points to the centre.
    const Vector n = cons.normalAt(0.3, 0.0);
    const Vector p = cons.pointAt(0.3, 0.0);
    EXPECT_LT(distance(n, negatedVector(p)), 1e-12);
}

namespace {

struct EvaluationCase {
    const char *name;
    std::function<CCONS *(NurbsSurf *surface, NurbsSurf *uv)> make;
    double t;
    Vector point, first, second;
};

}  // namespace

TEST(CurveOnSurface, EvaluationCases)
{
    // The plane S(u, v) = (u, v, 0); curves given by a uv line or a fixed parameter.
    const EvaluationCase cases[] = {
        {"uv line along u", [](NurbsSurf *s, NurbsSurf *uv) { return new CCONS(uv, s); }, 0.4, Vector(0.4, 0, 0),
         Vector(1, 0, 0), Vector(0, 0, 0)},
        {"iso kind 3, v = 0.25", [](NurbsSurf *s, NurbsSurf *) { return new CIsoParametricCurve(s, 0.25, 3); }, 0.5,
         Vector(0.5, 0.25, 0), Vector(1, 0, 0), Vector(0, 0, 0)},
        {"iso kind 2, u = 0.25", [](NurbsSurf *s, NurbsSurf *) { return new CIsoParametricCurve(s, 0.25, 2); }, 0.5,
         Vector(0.25, 0.5, 0), Vector(0, 1, 0), Vector(0, 0, 0)},
    };
    for (const EvaluationCase &c : cases) {
        std::unique_ptr<NurbsSurf> s(plane());
        std::unique_ptr<NurbsSurf> uv(segment(Vector(0, 0, 0), Vector(1, 0, 0)));
        std::unique_ptr<CCONS> curve(c.make(s.get(), uv.get()));
        Vector **x = curve->derivatives(2, c.t, 0.0);
        EXPECT_LT(distance(x[0][0], c.point), 1e-14) << c.name;
        EXPECT_LT(distance(x[1][0], c.first), 1e-14) << c.name;
        EXPECT_LT(distance(x[2][0], c.second), 1e-14) << c.name;
        EXPECT_TRUE(curve->isCurve()) << c.name;
        EXPECT_TRUE(curve->hasNormal()) << c.name;
        EXPECT_EQ(curve->dimension(), 3) << c.name;
        EXPECT_LT(distance(curve->normalAt(c.t, 0.0), Vector(0, 0, 1)), 1e-14) << c.name;
        EXPECT_NEAR(curve->length(), 1.0, 1e-14) << c.name;
    }
}

TEST(CurveOnSurface, ChainRuleOnACurvedSurfaceAlongAUvLine)
{
    // With u' = 1, v' = 0 the table is Su and Suu of the surface.
    std::unique_ptr<NurbsSurf> sphere(sphereOctant());
    std::unique_ptr<NurbsSurf> uv(segment(Vector(0, 0.3, 0), Vector(1, 0.3, 0)));
    CCONS cons(uv.get(), sphere.get());
    Vector **x = cons.derivatives(2, 0.6, 0.0);
    const Vector xu = x[1][0], xuu = x[2][0];
    Vector **s = sphere->derivatives(2, 0.6, 0.3);
    EXPECT_LT(distance(xu, s[1][0]), 1e-13);
    EXPECT_LT(distance(xuu, s[2][0]), 1e-13);
}

TEST(CurveOnSurface, LengthSideVectorAndUnchangedVectors)
{
    // A circular image falls short of the arc by the 50-chord polygon.
    std::unique_ptr<NurbsSurf> sphere(sphereOctant());
    std::unique_ptr<NurbsSurf> equator(segment(Vector(0, 0, 0), Vector(0, 1, 0)));
    CCONS arc(equator.get(), sphere.get());
    const double chord = 50 * 2 * std::sin(M_PI / 2 / 50 / 2);
    EXPECT_NEAR(arc.length(), chord, 1e-4);  // the rational parametrisation is not by arc length
    EXPECT_LT(arc.length(), M_PI / 2);

    // Side vectors on planes: plain on the straight plane, orthogonal on a skewed one.
    std::unique_ptr<NurbsSurf> flat(plane()), skewed(plane(0.5));
    std::unique_ptr<NurbsSurf> diagonal(segment(Vector(0, 0, 0), Vector(1, 1, 0)));
    std::unique_ptr<NurbsSurf> alongU(segment(Vector(0, 0, 0), Vector(1, 0, 0)));
    CCONS onFlat(alongU.get(), flat.get());
    EXPECT_LT(distance(onFlat.sideVector(0.5, false), Vector(0, -1, 0)), 1e-15);
    CCONS onSkewed(diagonal.get(), skewed.get());
    const Vector plain = onSkewed.sideVector(0.5, false), square = onSkewed.sideVector(0.5, true);
    const Vector T = onSkewed.tangentAt(0.5);
    EXPECT_NEAR(norm(square), 1.0, 1e-15);
    EXPECT_NEAR(dotProduct(square, T), 0.0, 1e-15);
    EXPECT_GT(std::fabs(dotProduct(plain, T)), 0.1);

    // grevilleV and c0BreaksV leave the vector as it was.
    Vector keep(7.0, 8.0);
    onFlat.grevilleV(keep);
    EXPECT_FALSE(onFlat.c0BreaksV(keep));
    EXPECT_EQ(keep.n, 2);
    EXPECT_EQ(keep[0], 7.0);
}

TEST(CurveOnSurface, ReversalAndCloneOwnership)
{
    std::unique_ptr<NurbsSurf> s(plane());
    std::unique_ptr<NurbsSurf> uv(segment(Vector(0, 0, 0), Vector(1, 0, 0)));
    CCONS *cons = new CCONS(uv.get(), s.get());
    CCONS sharing(uv.get(), s.get());
    cons->reverseU();
    EXPECT_TRUE(uv->isReversedU());
    EXPECT_TRUE(sharing.isReversedU());
    cons->reverseU();

    std::unique_ptr<CParametricGeometry> copy(cons->clone());
    delete cons;  // the surface is shared, the uv curve was copied
    CCONS *c = dynamic_cast<CCONS *>(copy.get());
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c->uvCurve(), uv.get());
    EXPECT_EQ(c->surfaceRef, s.get());
    EXPECT_LT(distance(c->pointAt(0.25, 0.0), Vector(0.25, 0, 0)), 1e-15);
    EXPECT_LT(distance(c->uvEndPoint(), Vector(1, 0, 0)), 1e-15);

    CIsoParametricCurve iso(s.get(), 0.5, 3);
    iso.reverseU();  // no uv curve: nothing happens
    EXPECT_FALSE(iso.isReversedU());
    EXPECT_EQ(iso.uvCurve(), nullptr);
}

TEST(IsoParametricCurve, SideVectorsBreaksAndGreville)
{
    std::unique_ptr<NurbsSurf> s(plane());
    CIsoParametricCurve low(s.get(), 0.0, 3), high(s.get(), 1.0, 3);
    EXPECT_LT(distance(low.sideVector(0.5, false), Vector(0, -1, 0)), 1e-15);
    EXPECT_LT(distance(high.sideVector(0.5, true), Vector(0, 1, 0)), 1e-15);
    CIsoParametricCurve left(s.get(), 0.0, 2);
    EXPECT_LT(distance(left.sideVector(0.5, false), Vector(-1, 0, 0)), 1e-15);

    // A cubic surface with a C0 break at u = 0.5 and interior Greville values.
    std::unique_ptr<NurbsSurf> cubic(nurbs_test::makeRandomSurface({0, 0, 0, 0, 0.5, 0.5, 0.5, 1, 1, 1, 1}, 3,
                                                                   {0, 0, 0, 0, 1, 1, 1, 1}, 3, 5));
    CIsoParametricCurve along(cubic.get(), 0.3, 3);
    Vector breaks;
    EXPECT_TRUE(along.c0BreaksU(breaks));
    ASSERT_EQ(breaks.n, 3);
    EXPECT_EQ(breaks[1], 0.5);

    Vector g;
    cubic->grevilleU(g);
    along.setDomain(0, Interval(0.2, 0.8));
    Vector inside;
    along.grevilleU(inside);
    ASSERT_GE(inside.n, 2);
    EXPECT_EQ(inside[0], 0.2);
    EXPECT_EQ(inside[inside.n - 1], 0.8);
    int expected = 2;
    for (int i = 1; i + 1 < g.n; ++i) expected += (g[i] > 0.2 && g[i] < 0.8) ? 1 : 0;
    EXPECT_EQ(inside.n, expected);

    // No interior break in the running direction: false, the surface's own list.
    CIsoParametricCurve across(cubic.get(), 0.3, 2);
    Vector own;
    EXPECT_FALSE(across.c0BreaksU(own));
    Vector surfaceV;
    cubic->c0BreaksV(surfaceV);
    EXPECT_EQ(own.n, surfaceV.n);

    // The length follows the 50 chords over the narrowed domain.
    EXPECT_NEAR(CIsoParametricCurve(s.get(), 0.5, 3).length(), 1.0, 1e-14);
    CIsoParametricCurve part(s.get(), 0.5, 3);
    part.setDomain(0, Interval(0.25, 0.5));
    EXPECT_NEAR(part.length(), 0.25, 1e-14);
    std::unique_ptr<CParametricGeometry> copy(part.clone());
    EXPECT_NEAR(copy->length(), 0.25, 1e-14);
}

TEST(CurveOnSurface, RecordRoundTripThroughRegistry)
{
    std::unique_ptr<NurbsSurf> s(sphereOctant());
    std::unique_ptr<NurbsSurf> uv(uvSpline());
    CCONS cons(uv.get(), s.get());
    cons.setName("boundary");
    cons.layer = 4;
    std::ostringstream text;
    EXPECT_TRUE(cons.writeText(text));
    EXPECT_EQ(cons.storeSize(), 320);

    CGeoRef registry;
    registry.insert(s.get());
    registry.insert(uv.get());
    CCONS back(nullptr, nullptr);
    std::istringstream in(text.str());
    EXPECT_TRUE(back.readText(in, &registry));
    EXPECT_EQ(back.uvCurve(), uv.get());
    EXPECT_EQ(back.surfaceRef, s.get());
    EXPECT_STREQ(back.identifier.text, cons.identifier.text);
    EXPECT_STREQ(back.name.text, "boundary");
    EXPECT_EQ(back.layer, 4);
    EXPECT_LT(distance(back.pointAt(0.4, 0.0), cons.pointAt(0.4, 0.0)), 1e-15);

    // Written again it gives the same text.
    std::ostringstream again;
    back.writeText(again);
    EXPECT_EQ(again.str(), text.str());
}

TEST(CurveOnSurface, RecordFailures)
{
    std::unique_ptr<NurbsSurf> s(plane());
    std::unique_ptr<NurbsSurf> uv(segment(Vector(0, 0, 0), Vector(1, 0, 0)));

    // Missing constituents: "7Hunknown" twice and a warning; read back false with nulls.
    CCONS orphan(uv.get(), nullptr);
    std::ostringstream text;
    const std::string out = captureStdout([&] { EXPECT_TRUE(orphan.writeText(text)); });
    EXPECT_EQ(out, "warning: CONS without refs !\n");
    EXPECT_EQ(countOf(text.str(), "7Hunknown"), 2);
    EXPECT_EQ(countOf(text.str(), "7Hunknown\n7Hunknown\nCONS End\n"), 1);
    {
        CGeoRef registry;
        registry.insert(s.get());
        registry.insert(uv.get());
        CCONS back(uv.get(), s.get());
        std::istringstream in(text.str());
        const std::string messages = captureStdout([&] { EXPECT_FALSE(back.readText(in, &registry)); });
        EXPECT_EQ(messages, "relocation failure for CONS uvCurve\nrelocation failure for CONS surface\n");
        EXPECT_EQ(back.uvCurve(), nullptr);
        EXPECT_EQ(back.surfaceRef, nullptr);
    }

    // A reference that names an object of another kind fails like a missing one.
    CCONS good(uv.get(), s.get());
    std::ostringstream record;
    good.writeText(record);
    CGeoObject impostor;
    impostor.identifier = uv->identifier;
    {
        CGeoRef registry;
        registry.insert(s.get());
        registry.insert(&impostor);
        CCONS back(nullptr, nullptr);
        std::istringstream in(record.str());
        const std::string messages = captureStdout([&] { EXPECT_FALSE(back.readText(in, &registry)); });
        EXPECT_EQ(messages, "relocation failure for CONS uvCurve\n");
        EXPECT_EQ(back.uvCurve(), nullptr);
        EXPECT_EQ(back.surfaceRef, s.get());
    }
    impostor.identifier.assign("impostor");

    // Keyword mismatches end the reading with false; longer words that begin with
    // the keywords pass.
    const struct {
        const char *text;
        int relocationMessages;  // the references were reached
    } keywordCases[] = {
        {"CONSX Beginning GeoObject Begin 2Hid 0H\nLayer 1\nGeoObject End\n0H 0H CONSY Ending", 2},
        {"CON Begin", 0},
        {"CONS End", 0},
        {"CONS Begin GeoObject Begin 2Hid 0H\nGeoObject End\n0H 0H CONS Stop", 2},
        {"", 0},
    };
    for (const auto &c : keywordCases) {
        CCONS back(nullptr, nullptr);
        std::istringstream in(c.text);
        const std::string messages = captureStdout([&] { EXPECT_FALSE(back.readText(in, nullptr)) << c.text; });
        EXPECT_EQ(countOf(messages, "relocation failure"), c.relocationMessages) << c.text;
    }
}

namespace {

// A cone over [0, 1] x [0, 1] whose v = 0 edge collapses to its apex (0, 0, 1):
// Su = v (-1, 1, 0) vanishes there.
NurbsSurf *apexCone()
{
    return nurbs_test::makeBilinear(Vector(0, 0, 1), Vector(0, 0, 1), Vector(1, 0, 0), Vector(0, 1, 0));
}

}  // namespace

TEST(CurveOnSurfaceFrame, ApexFrameIsTakenJustInsideTheCurve)
{
    std::unique_ptr<NurbsSurf> cone(apexCone());
    std::unique_ptr<NurbsSurf> up(segment(Vector(0.5, 0, 0), Vector(0.5, 1, 0)));    // starts at the apex
    std::unique_ptr<NurbsSurf> down(segment(Vector(0.5, 1, 0), Vector(0.5, 0, 0)));  // ends there
    CCONS fromApex(up.get(), cone.get()), toApex(down.get(), cone.get());
    const struct {
        const char *name;
        CCONS *curve;
        double t, frameT;  // frameT: where the frame is taken
    } cases[] = {
        {"apex at the start moves forward", &fromApex, 0.0, 1e-6},
        {"apex at the end moves backward", &toApex, 1.0, 1.0 - 1e-6},
        {"regular point stays", &fromApex, 0.5, 0.5},
        {"regular end stays", &fromApex, 1.0, 1.0},
    };
    for (const auto &c : cases) {
        const Vector uv = c.curve->uvPointAt(c.frameT);
        Vector **s = cone->derivatives(1, uv[0], uv[1]);
        const Vector point = s[0][0], su = s[1][0], sv = s[0][1];
        const Vector normal = normalizedVector(crossProduct(su, sv));
        ASSERT_NEAR(norm(normal), 1.0, 1e-12) << c.name;  // the shifted frame is no longer degenerate

        Vector Su, Sv, n;
        c.curve->consFrame(c.t, Su, Sv, n);
        EXPECT_EQ(distance(Su, su), 0.0) << c.name;
        EXPECT_EQ(distance(Sv, sv), 0.0) << c.name;
        EXPECT_EQ(distance(n, normal), 0.0) << c.name;
        EXPECT_EQ(distance(c.curve->normalAt(c.t, 0.0), normal), 0.0) << c.name;

        Vector frameUv, p, m;
        c.curve->surfaceCurveFrame(c.t, frameUv, p, m);
        ASSERT_EQ(frameUv.n, 2) << c.name;
        EXPECT_EQ(frameUv[0], uv[0]) << c.name;
        EXPECT_EQ(frameUv[1], uv[1]) << c.name;
        EXPECT_EQ(distance(p, point), 0.0) << c.name;
        EXPECT_EQ(distance(m, normal), 0.0) << c.name;
    }

    // A frame that stays degenerate after the shift has the zero normal: a uv
    // curve that sits on the apex.
    std::unique_ptr<NurbsSurf> onApex(segment(Vector(0.2, 0, 0), Vector(0.8, 0, 0)));
    CCONS still(onApex.get(), cone.get());
    Vector Su, Sv, n;
    still.consFrame(0.5, Su, Sv, n);
    EXPECT_EQ(norm(Su), 0.0);
    EXPECT_EQ(norm(n), 0.0);

    // Without a surface nothing is written.
    CCONS orphan(up.get(), nullptr);
    Vector untouched(7.0, 7.0);
    orphan.consFrame(0.5, untouched, Sv, n);
    EXPECT_EQ(untouched[0], 7.0);
    EXPECT_EQ(norm(orphan.normalAt(0.5, 0.0)), 0.0);
}

TEST(CurveOnSurface, IsoLinePositions)
{
    // A NurbsSurf of 4 x 2 control points over [0, 1] x [0, 1], and the plane
    // (2u, v, 0) given in closed form.
    std::unique_ptr<NurbsSurf> nurbs(
        nurbs_test::makeRandomSurface({0, 0, 0, 0.5, 1, 1, 1}, 2, {0, 0, 1, 1}, 1, 5));
    ASSERT_EQ(nurbs->nuCtrlPts(), 4);
    ASSERT_EQ(nurbs->nvCtrlPts(), 2);
    std::unique_ptr<CParametricGeometry> analytic(nurbs_test::scaledPlane(2.0, 1.0));
    const struct {
        const char *name;
        CParametricGeometry *surface;
        Vector from, to;
        bool iso;
        int kind;
        double value;
        int position, rowIndex;
    } cases[] = {
        {"south", nurbs.get(), Vector(0, 0, 0), Vector(1, 0, 0), true, 3, 0.0, uvSouth, 0},
        {"north", nurbs.get(), Vector(0.9, 1, 0), Vector(0.1, 1, 0), true, 3, 1.0, uvNorth, 1},
        {"west", nurbs.get(), Vector(0, 0.2, 0), Vector(0, 1, 0), true, 2, 0.0, uvWest, 0},
        {"east", nurbs.get(), Vector(1, 0, 0), Vector(1, 0.7, 0), true, 2, 1.0, uvEast, 3},
        {"inner u line", nurbs.get(), Vector(0.3, 0.1, 0), Vector(0.3, 0.9, 0), true, 2, 0.3, undefinedPosition, -1},
        {"a point counts as a v line", nurbs.get(), Vector(0.4, 0.6, 0), Vector(0.4, 0.6, 0), true, 3, 0.6,
         undefinedPosition, -1},
        {"diagonal", nurbs.get(), Vector(0, 0, 0), Vector(1, 1, 0), false, 4, -5.0, undefinedPosition, -1},
        {"south of another surface: no row", analytic.get(), Vector(0, 0, 0), Vector(1, 0, 0), true, 3, 0.0, uvSouth,
         -1},
    };
    for (const auto &c : cases) {
        std::unique_ptr<NurbsSurf> uv(segment(c.from, c.to));
        CCONS cons(uv.get(), c.surface);
        int kind = -5, position = -5, rowIndex = -5;
        double value = -5.0;
        EXPECT_EQ(cons.isoLinePosition(kind, value, position, rowIndex), c.iso) << c.name;
        EXPECT_EQ(kind, c.kind) << c.name;
        EXPECT_NEAR(value, c.value, 1e-15) << c.name;
        EXPECT_EQ(position, c.position) << c.name;
        EXPECT_EQ(rowIndex, c.rowIndex) << c.name;
    }

    // Without a surface: false and nothing written.
    std::unique_ptr<NurbsSurf> uv(segment(Vector(0, 0, 0), Vector(1, 0, 0)));
    CCONS orphan(uv.get(), nullptr);
    int kind = -5, position = -5, rowIndex = -5;
    double value = -5.0;
    EXPECT_FALSE(orphan.isoLinePosition(kind, value, position, rowIndex));
    EXPECT_EQ(kind, -5);
    EXPECT_EQ(position, -5);
}

TEST(CurveOnSurface, BoundingBoxOfTheSurfaceCurve)
{
    // A quarter of the equator of the sphere octant: the box of the arc from
    // (1, 0, 0) to (0, 1, 0), its float copy widened by the samples between.
    std::unique_ptr<NurbsSurf> sphere(sphereOctant());
    std::unique_ptr<NurbsSurf> equator(segment(Vector(0, 0, 0), Vector(0, 1, 0)));
    CCONS arc(equator.get(), sphere.get());
    Vector lower, upper;
    arc.boundingBox(lower, upper, true);
    ASSERT_EQ(lower.n, 3);
    EXPECT_NEAR(lower[0], 0.0, 1e-15);
    EXPECT_NEAR(lower[1], 0.0, 1e-15);
    EXPECT_NEAR(upper[0], 1.0, 1e-15);
    EXPECT_NEAR(upper[1], 1.0, 1e-15);
    EXPECT_NEAR(upper[2], 0.0, 1e-15);
    for (int k = 0; k <= 100; ++k) {
        const Vector p = arc.pointAt(k / 100.0, 0.0);
        for (int c = 0; c < 3; ++c) {
            EXPECT_LE(arc.box.minCorner[c], float(p[c]) + 1e-6f);
            EXPECT_GE(arc.box.maxCorner[c], float(p[c]) - 1e-6f);
        }
    }
}

TEST(CCONS, FromASpaceCurveAndItsEnds)
{
    std::unique_ptr<NurbsSurf> base(plane());
    NurbsSurf *space = segment(Vector(0.2, 0.3, 0), Vector(0.8, 0.6, 0));
    CCONS cons(space, base.get(), 3, 1e-8);
    ASSERT_NE(cons.uvCurve(), nullptr);
    EXPECT_TRUE(cons.ownsUvCurve);  // made here, deleted here (ASan)
    EXPECT_EQ(cons.surface(), base.get());
    double uv[2], p[3];
    cons.uvStartPointInto(uv);
    EXPECT_NEAR(uv[0], 0.2, 1e-6);
    EXPECT_NEAR(uv[1], 0.3, 1e-6);
    cons.uvEndPointInto(uv);
    EXPECT_NEAR(uv[0], 0.8, 1e-6);
    cons.endPointInto(p);
    EXPECT_NEAR(p[1], 0.6, 1e-6);
    cons.startPointInto(p);
    EXPECT_NEAR(p[0], 0.2, 1e-6);
    EXPECT_NEAR(p[2], 0.0, 1e-12);
    delete space;

    // no surface to convert onto: the conversion is tried twice and the uv curve stays null
    std::unique_ptr<NurbsSurf> line(segment(Vector(0, 0, 0), Vector(1, 0, 0)));
    CIsoParametricCurve notNurbs(base.get(), 0.5, 2);
    const std::string said = captureStdout([&] {
        CCONS failed(line.get(), &notNurbs, 3, 1e-8);
        EXPECT_EQ(failed.uvCurve(), nullptr);
    });
    EXPECT_EQ(countOf(said, "parCurve-Creation failed !"), 1);
    EXPECT_EQ(countOf(said, "Euclidian to PCurve must fail on Non-Nurbs-Surfaces, sorry"), 2);
}
