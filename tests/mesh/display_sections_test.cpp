/*
 * Tests the section curves getMeshSections builds from a mesh, along with the helpers
 * principalFrame and meshExtents. An open elliptic patch must give ten planar sections per
 * principal direction plus one closed boundary curve. A stretched icosphere must give twenty
 * cyclic rings and no boundary curve. Empty and two-point meshes must give no curves. Every case
 * holds a sectionfixture::MergeToleranceGuard for its whole body, and the last test checks that
 * the curves keep the same shape across six orders of magnitude.
 */
#include "mesh/display_sections.h"

#include <gtest/gtest.h>

#include <cmath>

#include "nurbs/nurbs_surf.h"
#include "support/capture_output.h"
#include "tests/mesh/section_fixtures.h"

namespace {

// Tells a ring from an open curve by the end condition of the u knots: rings are CyclicEnd, and
// the boundary curve is ClampedEnd.
bool isCyclic(NurbsSurf *c) { return c->uKnots->endCondition == knots::CyclicEnd; }

}  // namespace

TEST(GetMeshSections, EllipticPatchGivesTenSectionsPerDirectionAndItsBoundary)
{
    sectionfixture::MergeToleranceGuard guard;
    CFlatMesh mesh;
    sectionfixture::addEllipticPatch(mesh, 2.0, 1.0, 12, 48,
                                     [](double x, double y) { return 0.2 * (1.0 - x * x / 4.0 - y * y); });
    ZQ::List<NurbsSurf *> curves;
    testsupport::captureStdout([&] { EXPECT_TRUE(getMeshSections(&mesh, curves, 10, true)); });
    ASSERT_EQ(curves.count, 21);
    // The first ten cut across the main direction (x), the next ten across the second (y).
    for (int c = 0; c < 20; ++c) {
        SCOPED_TRACE(c);
        NurbsSurf *s = curves.items[c];
        EXPECT_FALSE(isCyclic(s));
        const int axis = c < 10 ? 0 : 1;
        // The first control point's coordinate along the cut axis; every other control point must
        // match it within 1e-5, so each curve lies in one plane normal to x (curves 0 to 9) or y
        // (10 to 19).
        const double value = s->cartesianControlPointValue(0, 0)[axis];
        for (int i = 1; i < s->nuCtrlPts(); ++i)
            EXPECT_NEAR(s->cartesianControlPointValue(i, 0)[axis], value, 1e-5);
        // Planes evenly spaced over [-2, 2] (x) or [-1, 1] (y), the outermost two left out.
        const double half = axis == 0 ? 2.0 : 1.0, step = 2.0 * half / 11.0;
        // Gives the plane's position in whole steps from the lower end. With half 2, step is 4/11
        // ≈ 0.364, so a plane at x ≈ -1.636 gives k = 1. Requiring k to be whole and between 1 and
        // 10 means the range is split into eleven gaps and only the ten inner planes are cut.
        const double k = (value + half) / step;
        EXPECT_NEAR(k, std::round(k), 1e-3);
        EXPECT_GE(std::round(k), 1.0);
        EXPECT_LE(std::round(k), 10.0);
    }
    NurbsSurf *boundary = curves.items[20];
    EXPECT_EQ(boundary->uKnots->endCondition, knots::ClampedEnd);
    // One more control point than the 48 passed to addEllipticPatch. The first and last points
    // must be exactly equal, so the clamped curve closes on itself.
    EXPECT_EQ(boundary->nuCtrlPts(), 49);
    const Vector first = boundary->cartesianControlPointValue(0, 0), last = boundary->cartesianControlPointValue(48, 0);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(first[k], last[k]);
    curves.deleteAll();
}

TEST(GetMeshSections, ClosedMeshTakesItsFrameFromAllVerticesAndHasNoBoundaryCurve)
{
    sectionfixture::MergeToleranceGuard guard;
    // An icosphere stretched to an ellipsoid, so that its principal directions are defined.
    CFlatMesh mesh;
    meshfixture::buildIcosphere(mesh, 2);
    for (int i = 0; i < mesh.getVertexCount(); ++i) {
        CLocalVertex3f v;
        mesh.getVertex(i, v);
        v[0] *= 2.0f;
        v[1] *= 1.5f;
        mesh.setVertex(i, v);
    }
    CLocalVertex3f centre;
    CLocalVector3f normal, main;
    // With the last argument true the frame fails on this closed mesh, and with false it succeeds.
    // The main axis then follows x, the most stretched direction (factor 2), and the normal
    // follows z, the one left unstretched.
    EXPECT_FALSE(principalFrame(&mesh, centre, normal, main, true));
    EXPECT_TRUE(principalFrame(&mesh, centre, normal, main, false));
    EXPECT_NEAR(std::fabs(main[0]), 1.0, 1e-4);
    EXPECT_NEAR(std::fabs(normal[2]), 1.0, 1e-4);
    ZQ::List<NurbsSurf *> curves;
    testsupport::captureStdout([&] { EXPECT_TRUE(getMeshSections(&mesh, curves, 10, true)); });
    EXPECT_EQ(curves.count, 20);
    for (int c = 0; c < curves.count; ++c)
        EXPECT_TRUE(isCyclic(curves.items[c])) << c;  // rings only; a boundary curve would be ClampedEnd
    curves.deleteAll();
}

TEST(GetMeshSections, EmptyAndTinyMeshes)
{
    sectionfixture::MergeToleranceGuard guard;
    CFlatMesh empty;
    CLocalVertex3f origin;
    CLocalVector3f x, y, z;
    x[0] = y[1] = z[2] = 1.0f;
    Interval e1, e2, e3;
    // An empty mesh has no extents: the call fails and all three intervals stay invalid.
    EXPECT_FALSE(meshExtents(&empty, origin, x, y, z, e1, e2, e3));
    EXPECT_FALSE(e1.valid || e2.valid || e3.valid);
    ZQ::List<NurbsSurf *> curves;
    EXPECT_FALSE(getMeshSections(&empty, curves, 10, true));
    EXPECT_FALSE(getBoundaryCurves(&empty, curves));

    CFlatMesh two;
    meshfixture::addPoint(two, 0, 0, 0);
    meshfixture::addPoint(two, 1, 0, 0);
    // Two points are too few for sections, yet they still give extents along x from 0 to 1, and
    // the list stays empty.
    EXPECT_FALSE(getMeshSections(&two, curves, 10, true));
    EXPECT_TRUE(meshExtents(&two, origin, x, y, z, e1, e2, e3));
    EXPECT_TRUE(e1.valid);
    EXPECT_EQ(e1.lo, 0.0);
    EXPECT_EQ(e1.hi, 1.0);
    EXPECT_EQ(curves.count, 0);
}

// The display sections of a mesh in millimetres and of the same mesh in metres are the same curves,
// scaled: an open patch keeps its ten sections per direction and its boundary, an ellipsoid its
// twenty rings, from 1e-3 to 1e5 times the size.
TEST(GetMeshSections, SameCurvesScaledAtEverySize)
{
    sectionfixture::MergeToleranceGuard guard;
    for (bool closed : {false, true}) {
        SCOPED_TRACE(closed ? "ellipsoid" : "elliptic patch");
        double lengthAtOne = 0.0;
        for (double scale : {1.0, 1e-3, 1e3, 1e5}) {
            SCOPED_TRACE(scale);
            CFlatMesh mesh;
            if (closed) {
                meshfixture::buildIcosphere(mesh, 3);
            } else {
                sectionfixture::addEllipticPatch(mesh, 2.0, 1.0, 12, 48,
                                                 [](double x, double y) { return 0.2 * (1.0 - x * x / 4.0 - y * y); });
            }
            // Only the ellipsoid is stretched (2 : 1.5 : 1) so that its principal directions are
            // defined. The scale is then applied to every coordinate and rounded to float.
            const double stretch[3] = {closed ? 2.0 : 1.0, closed ? 1.5 : 1.0, 1.0};
            for (int i = 0; i < mesh.getVertexCount(); ++i) {
                CLocalVertex3f v;
                mesh.getVertex(i, v);
                for (int k = 0; k < 3; ++k)
                    v[k] = float(v[k] * stretch[k] * scale);
                mesh.setVertex(i, v);
            }
            ZQ::List<NurbsSurf *> curves;
            testsupport::captureStdout([&] { EXPECT_TRUE(getMeshSections(&mesh, curves, 10, true)); });
            EXPECT_EQ(curves.count, closed ? 20 : 21);
            double length = 0.0;
            for (int c = 0; c < curves.count; ++c) {
                EXPECT_EQ(isCyclic(curves.items[c]), closed) << c;
                length += curves.items[c]->curveLength(nullptr);
            }
            // Scale 1.0 comes first in the list, so the reference length is set before any
            // comparison. At 1e3 the summed length must be 1000 times it, within 1e-4 relative.
            if (scale == 1.0)
                lengthAtOne = length;
            else
                EXPECT_NEAR(length / scale, lengthAtOne, 1e-4 * lengthAtOne);
            curves.deleteAll();
        }
    }
}
