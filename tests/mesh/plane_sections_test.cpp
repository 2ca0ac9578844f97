#include "mesh/plane_sections.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "nurbs/nurbs_surf.h"
#include "support/capture_output.h"
#include "tests/mesh/section_fixtures.h"

namespace {

const CLocalVector3f &unitZ()
{
    static CLocalVector3f z;
    z[0] = 0.0f;
    z[1] = 0.0f;
    z[2] = 1.0f;
    return z;
}

// The triangle (0, 0, 0), (1, 0, 0), (0, 1, 0).
void addUnitTriangle(CFlatMesh &mesh)
{
    meshfixture::addPoint(mesh, 0, 0, 0);
    meshfixture::addPoint(mesh, 1, 0, 0);
    meshfixture::addPoint(mesh, 0, 1, 0);
    meshfixture::addFace(mesh, {0, 1, 2});
}

double axisDistance(const Vector &p, double cx, double cy) { return std::hypot(p[0] - cx, p[1] - cy); }

// Every control point of every curve lies between R - sagitta and R from the axis through (cx, cy).
void expectOnCylinder(const ZQ::List<NurbsSurf *> &curves, double R, int segments, double cx, double cy)
{
    const double sagitta = R * (1.0 - std::cos(M_PI / segments));
    for (int c = 0; c < curves.count; ++c)
        for (int i = 0; i < curves.items[c]->nuCtrlPts(); ++i) {
            const double d = axisDistance(curves.items[c]->cartesianControlPointValue(i, 0), cx, cy);
            EXPECT_GE(d, R - sagitta - 1e-5);
            EXPECT_LE(d, R + 1e-5);
        }
}

}  // namespace

TEST(SectionMesh, CylinderCutAcrossItsAxisGivesOneRingPerPlane)
{
    sectionfixture::MergeToleranceGuard guard;
    CFlatMesh mesh;
    sectionfixture::addCylinder(mesh, 1.0, 64, 3);
    CLocalVertex3f origin;
    for (bool join : {false, true}) {
        SCOPED_TRACE(join ? "joined per plane" : "one graph");
        ZQ::List<NurbsSurf *> curves;
        EXPECT_TRUE(sectionMesh(&mesh, origin, unitZ(), unitZ(), 3, Interval(0.3, 1.5), curves, nullptr, nullptr,
                                nullptr, -1.0, join));
        ASSERT_EQ(curves.count, 3);
        for (int c = 0; c < curves.count; ++c) {
            EXPECT_EQ(curves.items[c]->uKnots->endCondition, knots::CyclicEnd);  // a single piece is kept as it is
            const Vector a = curves.items[c]->evalPoint(curves.items[c]->domain(0)->lo, 0.0);
            const Vector b = curves.items[c]->evalPoint(curves.items[c]->domain(0)->hi, 0.0);
            EXPECT_NEAR(a[0], b[0], 1e-5);
            EXPECT_NEAR(a[1], b[1], 1e-5);
            // All three levels are met once each.
            EXPECT_NEAR(a[2], 0.3 + 0.6 * std::round((a[2] - 0.3) / 0.6), 1e-5);
        }
        expectOnCylinder(curves, 1.0, 64, 0.0, 0.0);
        curves.deleteAll();
    }
}

TEST(SectionMesh, PlaneCuttingTwoTubesKeepsBothRings)
{
    sectionfixture::MergeToleranceGuard guard;
    // Joined per plane, near tubes and tubes far apart alike keep their two rings: nothing joins
    // them but a segment through the air.
    for (double apart : {5.0, 2000.0}) {
    SCOPED_TRACE(apart);
    CFlatMesh mesh;
    sectionfixture::addCylinder(mesh, 1.0, 32, 2, 0.0, 0.0);
    sectionfixture::addCylinder(mesh, 1.0, 32, 2, apart, 0.0);
    CLocalVertex3f origin;
    ZQ::List<NurbsSurf *> curves;
    testsupport::captureStdout([&] {
        EXPECT_TRUE(sectionMesh(&mesh, origin, unitZ(), unitZ(), 1, Interval(0.5, 0.5), curves, nullptr, nullptr,
                                nullptr, -1.0, true));
    });
    ASSERT_EQ(curves.count, 2);
    // Both rings are there: every control point of a ring on one tube, and each tube has its ring.
    int nearFirst = 0, nearSecond = 0;
    for (int c = 0; c < curves.count; ++c) {
        EXPECT_EQ(curves.items[c]->uKnots->endCondition, knots::CyclicEnd);
        const Vector p0 = curves.items[c]->cartesianControlPointValue(0, 0);
        const double cx = std::fabs(axisDistance(p0, 0.0, 0.0) - 1.0) < 0.01 ? 0.0 : apart;
        (cx == 0.0 ? nearFirst : nearSecond) += 1;
        for (int i = 0; i < curves.items[c]->nuCtrlPts(); ++i) {
            const Vector p = curves.items[c]->cartesianControlPointValue(i, 0);
            EXPECT_NEAR(axisDistance(p, cx, 0.0), 1.0, 0.01) << "point off its tube: " << p[0] << "," << p[1];
        }
    }
    EXPECT_EQ(nearFirst, 1);
    EXPECT_EQ(nearSecond, 1);
    curves.deleteAll();
    }
}

TEST(CollectPlaneCrossings, CountOnePlaneSitsAtLowTimesNormalDotDirection)
{
    sectionfixture::MergeToleranceGuard guard;
    CFlatMesh mesh;
    sectionfixture::addCylinder(mesh, 1.0, 16, 3);
    CLocalVertex3f origin;
    CLocalVector3f d;
    d[2] = 1.5f;
    ZQ::List<MeshFunctions::PolyPlaneIntersection> crossings;
    EXPECT_TRUE(collectPlaneCrossings(&mesh, origin, unitZ(), d, 1, Interval(0.5, 1.5), crossings, nullptr, nullptr,
                                      nullptr, -1.0));
    ASSERT_EQ(crossings.count, 32);  // two triangles per quad of one row
    for (int c = 0; c < crossings.count; ++c) {
        EXPECT_FLOAT_EQ(crossings.items[c].p1[2], 0.75f);
        EXPECT_FLOAT_EQ(crossings.items[c].p2[2], 0.75f);
        EXPECT_EQ(crossings.items[c].planeIndex, 0);
        EXPECT_EQ(crossings.items[c].reserved, 0);
    }
    EXPECT_FALSE(collectPlaneCrossings(&mesh, origin, unitZ(), d, 0, Interval(0.5, 1.5), crossings, nullptr, nullptr,
                                       nullptr, -1.0));
    EXPECT_FALSE(collectPlaneCrossings(nullptr, origin, unitZ(), d, 1, Interval(0.5, 1.5), crossings, nullptr,
                                       nullptr, nullptr, -1.0));
}

TEST(CollectPlaneCrossings, ClippingAndDistanceFilter)
{
    sectionfixture::MergeToleranceGuard guard;
    // One triangle cut by the plane y = 0.25, crossing from x = 0 to x = 0.75.
    CFlatMesh mesh;
    addUnitTriangle(mesh);
    CLocalVertex3f origin;
    CLocalVector3f ny;
    ny[1] = 1.0f;
    CLocalVector3f cd;
    cd[0] = 1.0f;
    auto at = [](float x) {
        CLocalVertex3f p;
        p[0] = x;
        return p;
    };
    const CLocalVertex3f s1 = at(0.5f), s2 = at(0.9f), s3 = at(-0.1f);
    struct ClipCase {
        const char *name;
        const CVector<float, 3> *direction;
        const CVertex<float, 3> *start;
        const CVertex<float, 3> *end;
        double maxDistance;
        bool kept;
    };
    const ClipCase cases[] = {
        {"no filter", nullptr, nullptr, nullptr, -1.0, true},
        {"start straddled", &cd, &s1, nullptr, -1.0, true},
        {"wholly before start", &cd, &s2, nullptr, -1.0, false},
        {"end straddled", &cd, nullptr, &s1, -1.0, true},
        {"wholly beyond end", &cd, nullptr, &s3, -1.0, false},
        {"within distance", nullptr, nullptr, nullptr, 0.3, true},
        {"beyond distance", nullptr, nullptr, nullptr, 0.2, false},
        {"distance ignored when clipping", &cd, &s1, nullptr, 0.0, true},
    };
    for (const ClipCase &c : cases) {
        SCOPED_TRACE(c.name);
        ZQ::List<MeshFunctions::PolyPlaneIntersection> crossings;
        EXPECT_EQ(collectPlaneCrossings(&mesh, origin, ny, ny, 1, Interval(0.25, 0.25), crossings, c.direction,
                                        c.start, c.end, c.maxDistance),
                  c.kept);
        EXPECT_EQ(crossings.count, c.kept ? 1 : 0);
    }
}

TEST(SectionFacets, EmptyListVertexCrossingAndMysteryLine)
{
    sectionfixture::MergeToleranceGuard guard;
    CFlatMesh mesh;
    addUnitTriangle(mesh);
    CLocalVertex3f origin;
    CLocalVector3f n;
    n[0] = float(M_SQRT1_2);
    n[1] = -float(M_SQRT1_2);
    ZQ::List<NurbsSurf *> curves;
    ZQ::List<int> facets;
    EXPECT_FALSE(sectionFacets(&mesh, origin, n, curves, facets, false));
    EXPECT_FALSE(sectionFacets(nullptr, origin, n, curves, facets, false));

    // The plane x = y runs through corner 0 and across the opposite edge: three boundary points.
    facets.append(0);
    std::string out = testsupport::captureStdout([&] { sectionFacets(&mesh, origin, n, curves, facets, true); });
    EXPECT_EQ(testsupport::countOf(out, "efCount=3, mystery"), 1);
    ZQ::List<MeshFunctions::PolyPlaneIntersection> crossings;
    out = testsupport::captureStdout([&] {
        collectPlaneCrossings(&mesh, origin, n, n, 1, Interval(0.0, 0.0), crossings, nullptr, nullptr, nullptr, -1.0);
    });
    EXPECT_EQ(testsupport::countOf(out, "efCount=3, mystery"), 1);
    EXPECT_EQ(crossings.count, 1);
    curves.deleteAll();
}

TEST(SectionFacets, ListedFacetsOfACylinderGiveARing)
{
    sectionfixture::MergeToleranceGuard guard;
    CFlatMesh mesh;
    sectionfixture::addCylinder(mesh, 1.0, 64, 2);
    ZQ::List<int> facets;
    for (int f = 0; f < mesh.getFacetCount(); ++f)
        facets.append(f);
    CLocalVertex3f point;
    point[2] = 0.4f;
    for (bool join : {false, true}) {
        ZQ::List<NurbsSurf *> curves;
        EXPECT_TRUE(sectionFacets(&mesh, point, unitZ(), curves, facets, join));
        ASSERT_EQ(curves.count, 1);
        expectOnCylinder(curves, 1.0, 64, 0.0, 0.0);
        EXPECT_NEAR(curves.items[0]->cartesianControlPointValue(0, 0)[2], 0.4, 1e-6);
        curves.deleteAll();
    }
}

TEST(OrientCurves, LaterCurvesFollowTheFirst)
{
    sectionfixture::MergeToleranceGuard guard;
    ZQ::List<NurbsSurf *> curves;
    for (int c = 0; c < 3; ++c) {
        const knots k(1, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
        NurbsSurf *s = new NurbsSurf(&k, nullptr);
        const double dir = c == 1 ? -1.0 : 1.0;
        s->setControlPoint(0, 0, Vector(0.0, double(c), 0.0));
        s->setControlPoint(1, 0, Vector(dir, double(c), 0.0));
        curves.append(s);
    }
    orientCurves(curves);
    for (int c = 0; c < 3; ++c)
        EXPECT_GT(curves.items[c]->cartesianControlPointValue(1, 0)[0],
                  curves.items[c]->cartesianControlPointValue(0, 0)[0]);
    curves.deleteAll();
}

namespace {

// A plane of the batch entry (one plane, normal and direction both `normal`, at `offset`) or of
// the facet entry (through offset * normal, every facet listed), joined or not.
void cutOnce(CFlatMesh &mesh, const CLocalVector3f &normal, float offset, bool facets, bool join,
             ZQ::List<NurbsSurf *> &curves)
{
    CLocalVertex3f origin;
    if (!facets) {
        sectionMesh(&mesh, origin, normal, normal, 1, Interval(offset, offset), curves, nullptr, nullptr, nullptr,
                    -1.0, join);
        return;
    }
    ZQ::List<int> all;
    for (int f = 0; f < mesh.getFacetCount(); ++f)
        all.append(f);
    CLocalVertex3f point;
    for (int k = 0; k < 3; ++k)
        point[k] = offset * normal[k];
    sectionFacets(&mesh, point, normal, curves, all, join);
}

CLocalVector3f axisVector(int axis)
{
    CLocalVector3f v;
    v[axis] = 1.0f;
    return v;
}

// Length of the regular polygon of n corners on a circle of radius r.
double polygonLength(int n, double r) { return 2.0 * n * r * std::sin(M_PI / n); }

}  // namespace

TEST(SectionMesh, PlaneThroughOrNearARingOfVerticesGivesTheWholeRing)
{
    sectionfixture::MergeToleranceGuard guard;
    CFlatMesh cylinder, uvSphere, icosphere;
    sectionfixture::addCylinder(cylinder, 1.0, 64, 3);  // vertex rings at z = 0, 1, 2
    sectionfixture::addUVSphere(uvSphere, 10.0, 12, 24);
    meshfixture::buildIcosphere(icosphere, 3, 10.0);
    const double chord = meshfixture::longestTriangleEdge(icosphere);
    const double sagitta = chord * chord / 80.0;  // of an edge on the sphere of radius 10
    struct RingCase {
        const char *name;
        CFlatMesh *mesh;
        int axis;
        double offset;
        double length;     // of the ring the plane meets
        double tolerance;  // on the length
    };
    const double rowRadius45 = 10.0 * std::sin(M_PI / 4.0);
    const RingCase cases[] = {
        {"cylinder between its rings", &cylinder, 2, 0.3, polygonLength(64, 1.0), 1e-4},
        {"cylinder through a ring", &cylinder, 2, 1.0, polygonLength(64, 1.0), 1e-4},
        {"cylinder 5e-4 above a ring", &cylinder, 2, 1.0005, polygonLength(64, 1.0), 1e-4},
        {"cylinder 1e-3 above a ring", &cylinder, 2, 1.001, polygonLength(64, 1.0), 1e-4},
        {"cylinder 2e-3 above a ring", &cylinder, 2, 1.002, polygonLength(64, 1.0), 1e-4},
        {"UV sphere at its equator", &uvSphere, 2, 0.0, polygonLength(24, 10.0), 1e-3},
        {"UV sphere 1e-3 above its equator", &uvSphere, 2, 1e-3, polygonLength(24, 10.0), 2e-3},
        {"UV sphere through the row at 45 degrees", &uvSphere, 2, rowRadius45, polygonLength(24, rowRadius45), 1e-3},
        {"UV sphere through two meridians", &uvSphere, 0, 0.0, polygonLength(24, 10.0), 1e-3},
        {"icosphere at z = 0", &icosphere, 2, 0.0, 2.0 * M_PI * 10.0, 2.0 * M_PI * 10.0 * 2.0 * sagitta / 10.0},
        {"icosphere at z = 5", &icosphere, 2, 5.0, 2.0 * M_PI * std::sqrt(75.0),
         2.0 * M_PI * std::sqrt(75.0) * 2.0 * sagitta / std::sqrt(75.0)},
    };
    for (const RingCase &c : cases) {
        for (bool facets : {false, true})
            for (bool join : {false, true}) {
                SCOPED_TRACE(std::string(c.name) + (facets ? ", listed facets" : ", batch") +
                             (join ? ", joined" : ""));
                ZQ::List<NurbsSurf *> curves;
                testsupport::captureStdout(
                    [&] { cutOnce(*c.mesh, axisVector(c.axis), float(c.offset), facets, join, curves); });
                ASSERT_EQ(curves.count, 1);
                EXPECT_EQ(curves.items[0]->uKnots->endCondition, knots::CyclicEnd);
                EXPECT_NEAR(curves.items[0]->curveLength(nullptr), c.length, c.tolerance);
                curves.deleteAll();
            }
    }
}

TEST(SectionMesh, SlitInAnOpenCylinderStaysOpenWhateverItsSize)
{
    sectionfixture::MergeToleranceGuard guard;
    for (double radius : {1.0, 10.0})
        for (int slit : {1, 2}) {
            SCOPED_TRACE("radius " + std::to_string(radius) + ", segments left out " + std::to_string(slit));
            CFlatMesh mesh;
            sectionfixture::addCylinder(mesh, radius, 64, 2, 0.0, 0.0, slit);
            const double chord = 2.0 * radius * std::sin(M_PI / 64);
            for (bool join : {false, true}) {
                ZQ::List<NurbsSurf *> curves;
                testsupport::captureStdout([&] { cutOnce(mesh, axisVector(2), 0.5f, false, join, curves); });
                ASSERT_EQ(curves.count, 1);
                EXPECT_EQ(curves.items[0]->uKnots->endCondition, knots::ClampedEnd);
                EXPECT_NEAR(curves.items[0]->curveLength(nullptr), (64 - slit) * chord, 1e-5 * radius);
                // The ends are the two edges of the slit, `slit` chords apart.
                const Vector a = curves.items[0]->cartesianControlPointValue(0, 0);
                const Vector b = curves.items[0]->cartesianControlPointValue(curves.items[0]->nuCtrlPts() - 1, 0);
                EXPECT_NEAR(std::hypot(a[0] - b[0], a[1] - b[1]), 2.0 * radius * std::sin(M_PI * slit / 64),
                            1e-5 * radius);
                curves.deleteAll();
            }
        }
}

namespace {

// The distance from the origin to the nearest facet plane of a mesh about the origin: a convex
// mesh holds the ball of that radius, so its section at height h runs around the circle of radius
// sqrt(d^2 - h^2) in the plane.
double nearestFacetPlaneDistance(const CFlatMesh &mesh)
{
    double nearest = DBL_MAX;
    for (const auto &f : meshfixture::facetCorners(mesh)) {
        const std::array<double, 3> n = meshfixture::triangleCross(f);
        const double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        nearest = std::min(nearest, std::fabs(n[0] * f[0][0] + n[1] * f[0][1] + n[2] * f[0][2]) / l);
    }
    return nearest;
}

// A plane through the origin's axis z at the angle a (degrees) from the x axis: normal
// (-sin a, cos a, 0).
CLocalVector3f meridianNormal(double degrees)
{
    const double a = degrees * M_PI / 180.0;
    CLocalVector3f n;
    n[0] = float(-std::sin(a));
    n[1] = float(std::cos(a));
    return n;
}

}  // namespace

// Spheres of radius 10 about the origin cut through vertex rows, through columns of vertices and
// the poles, and just beside vertices: every cut is one closed ring as long as the circle it
// follows, in the batch and the facet entry, joined or not.
TEST(SectionMesh, SphereCutThroughOrBesideVerticesInAnyOrientationIsOneClosedRing)
{
    sectionfixture::MergeToleranceGuard guard;
    const double R = 10.0;
    struct Sphere {
        const char *name;
        CFlatMesh mesh;
        std::vector<float> rows;  // heights of the vertex rows
        double edge;              // of a meridian (the icosphere: its longest edge)
        double inner;             // nearest facet plane
    };
    std::vector<std::unique_ptr<Sphere>> spheres;
    for (int bands : {24, 12}) {
        spheres.emplace_back(new Sphere);
        Sphere &s = *spheres.back();
        s.name = bands == 24 ? "UV sphere 24 x 48" : "UV sphere 12 x 24";
        sectionfixture::addUVSphere(s.mesh, R, bands, 2 * bands);
        for (int k = 1; k < bands; ++k)
            s.rows.push_back(float(R * std::cos(M_PI * k / bands)));  // as the fixture places them
        s.edge = 2.0 * R * std::sin(M_PI / (2.0 * bands));
    }
    spheres.emplace_back(new Sphere);
    Sphere &ico = *spheres.back();
    ico.name = "icosphere";
    meshfixture::buildIcosphere(ico.mesh, 3, R);
    for (const auto &v : meshfixture::vertexList(ico.mesh))
        if (std::fabs(v[2]) < R && std::find(ico.rows.begin(), ico.rows.end(), v[2]) == ico.rows.end())
            ico.rows.push_back(v[2]);
    ico.edge = meshfixture::longestTriangleEdge(ico.mesh);
    for (auto &s : spheres)
        s->inner = nearestFacetPlaneDistance(s->mesh);

    for (auto &s : spheres) {
        struct Cut {
            std::string name;
            CLocalVector3f normal;
            double offset;
        };
        std::vector<Cut> cutsOfSphere;
        for (size_t k = 0; k < s->rows.size(); ++k) {
            const float z = s->rows[k];
            cutsOfSphere.push_back({"through the row at z = " + std::to_string(z), axisVector(2), z});
            if (s->rows.size() < 30 || k % 8 == 0)  // the icosphere's 163 rows: a sample of them
                cutsOfSphere.push_back({"1e-3 edge above the row at z = " + std::to_string(z), axisVector(2),
                                        z + 1e-3 * s->edge});
        }
        for (double a : {0.0, 15.0, 22.5, 45.0}) {
            cutsOfSphere.push_back({"meridian at " + std::to_string(a), meridianNormal(a), 0.0});
            cutsOfSphere.push_back({"1e-3 edge beside the meridian at " + std::to_string(a), meridianNormal(a),
                                    1e-3 * s->edge});
        }
        cutsOfSphere.push_back({"x = 1e-3", axisVector(0), 1e-3});
        for (const Cut &cut : cutsOfSphere) {
            // The section lies inside the sphere's circle and outside the circle of the nearest
            // facet plane; on a fine enough mesh both are within 1 % of 2 pi r.
            const double h = float(cut.offset), r = std::sqrt(R * R - h * h);
            const double low = 2.0 * M_PI * std::sqrt(s->inner * s->inner - h * h), high = 2.0 * M_PI * r;
            // Both entries, and both ways of handing back the pieces.
            for (bool facets : {false, true}) {
                SCOPED_TRACE(std::string(s->name) + ", " + cut.name + (facets ? ", listed facets, joined" : ", batch"));
                ZQ::List<NurbsSurf *> curves;
                testsupport::captureStdout(
                    [&] { cutOnce(s->mesh, cut.normal, float(cut.offset), facets, facets, curves); });
                ASSERT_EQ(curves.count, 1);
                EXPECT_EQ(curves.items[0]->uKnots->endCondition, knots::CyclicEnd);
                const double length = curves.items[0]->curveLength(nullptr);
                EXPECT_GE(length, low * (1.0 - 1e-5));
                EXPECT_LE(length, high * (1.0 + 1e-5));
                if (low > 0.99 * high) {
                    EXPECT_NEAR(length, high, 0.01 * high);
                }
                curves.deleteAll();
            }
        }
    }
}

namespace {

// Where a test mesh is put: scaled about the origin, then turned about the axis (1, 2, 2) / 3
// by 0.7 rad when `turned`, then moved by `shift` times the scale along (3, -2, 5).
struct Placement {
    double scale;
    bool turned;
    double shift;
};

std::array<double, 3> placed(const Placement &at, const std::array<double, 3> &p, bool direction = false)
{
    const double k[3] = {1.0 / 3.0, 2.0 / 3.0, 2.0 / 3.0}, a = at.turned ? 0.7 : 0.0;
    const double c = std::cos(a), s = std::sin(a), kp = k[0] * p[0] + k[1] * p[1] + k[2] * p[2];
    const double kxp[3] = {k[1] * p[2] - k[2] * p[1], k[2] * p[0] - k[0] * p[2], k[0] * p[1] - k[1] * p[0]};
    const double move[3] = {3.0, -2.0, 5.0};
    std::array<double, 3> q;
    for (int i = 0; i < 3; ++i) {
        q[size_t(i)] = p[size_t(i)] * c + kxp[i] * s + k[i] * kp * (1.0 - c);  // Rodrigues
        if (!direction)
            q[size_t(i)] = at.scale * q[size_t(i)] + at.shift * at.scale * move[i];
    }
    return q;
}

void placeMesh(CFlatMesh &mesh, const Placement &at)
{
    CLocalVertex3f v;
    for (int i = 0; i < mesh.getVertexCount(); ++i) {
        mesh.getVertex(i, v);
        const std::array<double, 3> q = placed(at, {v[0], v[1], v[2]});
        for (int k = 0; k < 3; ++k)
            v[k] = float(q[size_t(k)]);
        mesh.setVertex(i, v);
    }
}

// The plane p.n = h of the unit-size mesh, placed like the mesh: a float point and unit normal.
void placedPlane(const Placement &at, std::array<double, 3> n, double h, CLocalVertex3f &point,
                 CLocalVector3f &normal)
{
    const double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (double &x : n)
        x /= l;
    const std::array<double, 3> p = placed(at, {h * n[0], h * n[1], h * n[2]}), m = placed(at, n, true);
    for (int k = 0; k < 3; ++k) {
        point[k] = float(p[size_t(k)]);
        normal[k] = float(m[size_t(k)]);
    }
}

// The section through `point` with `normal` from the batch entry (one plane, origin 0) or the
// facet entry (every facet listed), joined or not.
void sectionThrough(CFlatMesh &mesh, const CLocalVertex3f &point, const CLocalVector3f &normal, bool facets,
                    bool join, ZQ::List<NurbsSurf *> &curves)
{
    testsupport::captureStdout([&] {
        if (!facets) {
            CLocalVertex3f origin;
            const float offset = point[0] * normal[0] + point[1] * normal[1] + point[2] * normal[2];
            sectionMesh(&mesh, origin, normal, normal, 1, Interval(offset, offset), curves, nullptr, nullptr,
                        nullptr, -1.0, join);
            return;
        }
        ZQ::List<int> all;
        for (int f = 0; f < mesh.getFacetCount(); ++f)
            all.append(f);
        sectionFacets(&mesh, point, normal, curves, all, join);
    });
}

double controlPointDistance(NurbsSurf *c, int i, int j)
{
    const Vector a = c->cartesianControlPointValue(i, 0), b = c->cartesianControlPointValue(j, 0);
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// Every span of a ring, the one from its last control point back to its first too, is a real
// piece of the section: none is shorter than 1e-6 of the ring.
void expectRingWithoutEmptySpan(NurbsSurf *ring)
{
    const int n = ring->nuCtrlPts();
    const double length = ring->curveLength(nullptr);
    for (int i = 0; i < n; ++i)
        EXPECT_GT(controlPointDistance(ring, i, (i + 1) % n), 1e-6 * length) << "span from control point " << i;
}

}  // namespace

// A sphere, an open cylinder and a cube, each at 1e-3, 1, 1e3 and 1e5 times its size, as it is,
// turned and far from the origin, cut through vertices, within 1e-3 and 1e-5 of an edge of them
// and by planes of no particular kind: every cut gives the expected rings and open lines, as
// long as the section of the facets themselves (within 1 %), and the same at every scale.
TEST(SectionMesh, KnownSectionsHoldAtEveryScaleTurnAndShift)
{
    sectionfixture::MergeToleranceGuard guard;
    struct Cut {
        const char *name;
        std::array<double, 3> normal;
        double offset;
        int rings, lines;
    };
    struct Shape {
        const char *name;
        std::function<void(CFlatMesh &)> build;
        std::vector<Cut> cuts;
    };
    const double row = std::cos(M_PI * 4 / 12), sphereEdge = 2.0 * std::sin(M_PI / 24.0);
    const double cylinderEdge = 2.0 * std::sin(M_PI / 32.0);
    const std::vector<Shape> shapes = {
        {"UV sphere",
         [](CFlatMesh &m) { sectionfixture::addUVSphere(m, 1.0, 12, 24); },
         {{"through a vertex row", {0, 0, 1}, row, 1, 0},
          {"1e-3 edge above the row", {0, 0, 1}, row + 1e-3 * sphereEdge, 1, 0},
          {"1e-5 edge above the row", {0, 0, 1}, row + 1e-5 * sphereEdge, 1, 0},
          {"through two meridians", {0, 1, 0}, 0.0, 1, 0},
          {"1e-3 edge beside two meridians", {0, 1, 0}, 1e-3 * sphereEdge, 1, 0},
          {"tilted", {0.3, 0.4, 0.866}, 0.37, 1, 0}}},
        {"open cylinder",
         [](CFlatMesh &m) { sectionfixture::addCylinder(m, 1.0, 32, 4); },
         {{"between its rings", {0, 0, 1}, 1.37, 1, 0},
          {"through a ring", {0, 0, 1}, 1.0, 1, 0},
          {"1e-5 edge above a ring", {0, 0, 1}, 1.0 + 1e-5 * cylinderEdge, 1, 0},
          {"tilted across", {0.2, 0, 1}, 1.5, 1, 0},
          {"along its axis", {1, 0, 0}, 0.1, 0, 2}}},
        {"cube of 12 triangles",
         [](CFlatMesh &m) { sectionfixture::addBox(m, 1.0, 1.0, 1.0); },
         {{"across at 0.37", {0, 0, 1}, 0.37, 1, 0},
          {"in the plane of its bottom", {0, 0, 1}, 0.0, 1, 0},
          {"through two opposite edges", {1, 1, 0}, M_SQRT1_2, 1, 0},
          {"tilted", {0.1, 0.2, 1}, 0.5, 1, 0},
          {"touching a corner only", {1, 1, 1}, 0.0, 0, 0}}},
    };
    const double scales[] = {1.0, 1e-3, 1e3, 1e5};
    for (const Shape &shape : shapes)
        for (bool turned : {false, true})
            for (double shift : {0.0, 4.0}) {
                std::map<std::string, double> lengthAtOne;  // per cut and entry, over the scale
                for (double scale : scales) {
                    const Placement at{scale, turned, shift};
                    CFlatMesh mesh;
                    shape.build(mesh);
                    placeMesh(mesh, at);
                    for (const Cut &cut : shape.cuts) {
                        CLocalVertex3f point;
                        CLocalVector3f normal;
                        placedPlane(at, cut.normal, cut.offset, point, normal);
                        const double exact = sectionfixture::exactSectionLength(mesh, point, normal);
                        for (int entry = 0; entry < 4; ++entry) {
                            const bool facets = entry & 1, join = entry & 2;
                            const std::string key = std::string(cut.name) + (facets ? ", listed facets" : ", batch") +
                                                    (join ? ", joined" : "");
                            SCOPED_TRACE(std::string(shape.name) + " at scale " + std::to_string(scale) +
                                         (turned ? ", turned" : "") + (shift > 0.0 ? ", shifted" : "") + ", " + key);
                            ZQ::List<NurbsSurf *> curves;
                            sectionThrough(mesh, point, normal, facets, join, curves);
                            int rings = 0, lines = 0;
                            double length = 0.0;
                            for (int c = 0; c < curves.count; ++c) {
                                length += curves.items[c]->curveLength(nullptr);
                                if (curves.items[c]->uKnots->endCondition == knots::CyclicEnd) {
                                    ++rings;
                                    expectRingWithoutEmptySpan(curves.items[c]);
                                } else {
                                    ++lines;
                                }
                            }
                            EXPECT_EQ(rings, cut.rings);
                            EXPECT_EQ(lines, cut.lines);
                            EXPECT_NEAR(length, exact, 0.01 * exact);
                            if (scale == 1.0)
                                lengthAtOne[key] = length;
                            else
                                EXPECT_NEAR(length / scale, lengthAtOne[key], 1e-4 * lengthAtOne[key]);
                            curves.deleteAll();
                        }
                    }
                }
            }
}

// A plane holding one facet of a closed mesh meets the mesh in that facet's outline: both entries
// give it, as one ring of its three corners, at any scale.
TEST(SectionMesh, PlaneHoldingOneFacetGivesItsOutlineFromBothEntries)
{
    sectionfixture::MergeToleranceGuard guard;
    for (double scale : {1e-3, 1.0, 1e3, 1e5})
        for (bool turned : {false, true}) {
            CFlatMesh mesh;
            meshfixture::buildIcosphere(mesh, 2);
            placeMesh(mesh, {scale, turned, 0.0});
            const auto corners = meshfixture::facetCorners(mesh);
            for (int f : {0, 7, 100, 200}) {
                const std::array<double, 3> n = meshfixture::triangleCross(corners[size_t(f)]);
                const double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
                CLocalVector3f normal;
                for (int k = 0; k < 3; ++k)
                    normal[k] = float(n[size_t(k)] / l);
                CLocalVertex3f point;
                for (int k = 0; k < 3; ++k)
                    point[k] = corners[size_t(f)][0][size_t(k)];
                double perimeter = 0.0;
                for (int k = 0; k < 3; ++k) {
                    double d2 = 0.0;
                    for (int c = 0; c < 3; ++c)
                        d2 += std::pow(double(corners[size_t(f)][size_t(k)][size_t(c)]) -
                                           corners[size_t(f)][size_t((k + 1) % 3)][size_t(c)],
                                       2);
                    perimeter += std::sqrt(d2);
                }
                for (bool facets : {false, true}) {
                    SCOPED_TRACE("scale " + std::to_string(scale) + (turned ? ", turned" : "") + ", facet " +
                                 std::to_string(f) + (facets ? ", listed facets" : ", batch"));
                    ZQ::List<NurbsSurf *> curves;
                    sectionThrough(mesh, point, normal, facets, false, curves);
                    ASSERT_EQ(curves.count, 1);
                    EXPECT_EQ(curves.items[0]->uKnots->endCondition, knots::CyclicEnd);
                    EXPECT_EQ(curves.items[0]->nuCtrlPts(), 3);
                    EXPECT_NEAR(curves.items[0]->curveLength(nullptr), perimeter, 1e-5 * perimeter);
                    curves.deleteAll();
                }
            }
        }
}

// Joining chains only pieces that meet: a torus cut through its axis gives its two tube circles
// as two closed rings, and a plate cut across two holes gives the three pieces between them, with
// no segment across a hole, in both entries and at any scale.
TEST(SectionMesh, JoiningNeverBridgesAGapOrOpensARing)
{
    sectionfixture::MergeToleranceGuard guard;
    for (double scale : {1e-3, 1.0, 1e3, 1e5}) {
        const Placement at{scale, false, 0.0};
        CFlatMesh torus, plate;
        sectionfixture::addTorus(torus, 10.0, 3.0, 48, 24);
        placeMesh(torus, at);
        sectionfixture::addPlate(plate, 20, 6, 1.0, {{5, 2}, {5, 3}, {12, 2}, {12, 3}});
        placeMesh(plate, at);
        for (bool facets : {false, true}) {
            SCOPED_TRACE("scale " + std::to_string(scale) + (facets ? ", listed facets" : ", batch"));
            CLocalVertex3f point;
            CLocalVector3f normal;
            placedPlane(at, {0, 1, 0}, 0.0, point, normal);
            ZQ::List<NurbsSurf *> curves;
            sectionThrough(torus, point, normal, facets, true, curves);
            ASSERT_EQ(curves.count, 2);
            for (int c = 0; c < curves.count; ++c) {
                NurbsSurf *ring = curves.items[c];
                EXPECT_EQ(ring->uKnots->endCondition, knots::CyclicEnd);
                expectRingWithoutEmptySpan(ring);
                // Each ring keeps to one tube: no control point nearer to the axis than its inner
                // side, and all of them on one side of it.
                const double side = ring->cartesianControlPointValue(0, 0)[0];
                for (int i = 0; i < ring->nuCtrlPts(); ++i) {
                    const double x = ring->cartesianControlPointValue(i, 0)[0];
                    EXPECT_GT(x * side, 0.0);
                    EXPECT_GE(std::fabs(x), 6.9 * scale);
                }
            }
            EXPECT_NEAR(curves.items[0]->curveLength(nullptr) + curves.items[1]->curveLength(nullptr),
                        sectionfixture::exactSectionLength(torus, point, normal), 1e-5 * 37.6 * scale);
            curves.deleteAll();

            // Across the plate at y = 2.5, through the holes in columns 5 and 12.
            placedPlane(at, {0, 1, 0}, 2.5, point, normal);
            sectionThrough(plate, point, normal, facets, true, curves);
            ASSERT_EQ(curves.count, 3);
            double length = 0.0;
            for (int c = 0; c < curves.count; ++c) {
                NurbsSurf *piece = curves.items[c];
                EXPECT_EQ(piece->uKnots->endCondition, knots::ClampedEnd);
                length += piece->curveLength(nullptr);
                for (int i = 1; i < piece->nuCtrlPts(); ++i) {
                    const double middle =
                        (piece->cartesianControlPointValue(i - 1, 0)[0] + piece->cartesianControlPointValue(i, 0)[0]) /
                        (2.0 * scale);
                    EXPECT_FALSE((middle > 5.0 && middle < 6.0) || (middle > 12.0 && middle < 13.0))
                        << "segment across a hole at x = " << middle;
                }
            }
            EXPECT_NEAR(length, 18.0 * scale, 1e-5 * scale);
            curves.deleteAll();
        }
    }
}
