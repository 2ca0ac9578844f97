/*
 * Tests how a face is evaluated, drawn and sampled: points and normals with the sense flag,
 * whether loop ends meet, rendering into one compiled display list with a printed deviation
 * statistic, pick drawing that records one patch per name, and samples that stay inside their
 * faceter pieces. Every face sits on a planar patch that maps (u, v) to (u, v, 0), so expected
 * coordinates equal the parameters. The small faceter supplies three unit quads side by side along
 * u and two triangles. The drawing tests need a valid offscreen GL context before any call that
 * touches GL.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "nurbs/circle_primitives.h"
#include "nurbs/nurbs_surf.h"
#include "support/capture_output.h"
#include "support/gl_offscreen.h"
#include "toolbox/face_fixtures.h"
#include "toolbox/faceter.h"
#include "toolbox/topology.h"

using face_test::makeParameterPlane;
using testsupport::captureStdout;

namespace {

// Corners run counterclockwise from (u0, v0); for example quad(1, 0, 2, 1) gives u = {1, 2, 2, 1}
// and v = {0, 0, 1, 1}.
quadDataType quad(double u0, double v0, double u1, double v1)
{
    quadDataType q;
    const double u[4] = {u0, u1, u1, u0}, v[4] = {v0, v0, v1, v1};
    for (int k = 0; k < 4; ++k) q.u[k] = u[k], q.v[k] = v[k];
    return q;
}

// A faceter of three quads and two triangles, one of them with u[1] < u[0].
CFaceter *smallFaceter()
{
    // The quads cover [0, 3] x [0, 1], which is why the tests pair this faceter with a plane over
    // [0, 3] x [0, 2].
    CFaceter *f = new CFaceter;
    f->quads.append(quad(0, 0, 1, 1));
    f->quads.append(quad(1, 0, 2, 1));
    f->quads.append(quad(2, 0, 3, 1));
    f->triangles.append(triDataType(0, 1, 1, 1, 0, 2));
    f->triangles.append(triDataType(3, 1, 2, 2, 2, 1));
    return f;
}

}  // namespace

TEST(FaceDisplay, PointsNormalsAndLoopEnds)
{
    CFace face(makeParameterPlane(0, 2, 0, 2));
    Vector p, n;
    ASSERT_TRUE(face.pointAndNormal(0.5, 1.5, p, n));
    EXPECT_DOUBLE_EQ(p[1], 1.5);
    EXPECT_NEAR(n[2], 1.0, 1e-12);
    EXPECT_NEAR(face.normalAt(0.5, 1.5)[2], 1.0, 1e-12);
    // Reversing the sense flips the plane's +z normal to -z in both pointAndNormal and normalAt,
    // while points stay where they were.
    face.SenseData = true;
    ASSERT_TRUE(face.pointAndNormal(0.5, 1.5, p, n));
    EXPECT_NEAR(n[2], -1.0, 1e-12);
    EXPECT_NEAR(face.normalAt(0.5, 1.5)[2], -1.0, 1e-12);
    EXPECT_DOUBLE_EQ(face.pointAt(0.25, 0.5)[0], 0.25);

    EXPECT_TRUE(face.loops[0]->endsMeet());
    CLoop empty;
    EXPECT_FALSE(empty.endsMeet());
    CLoop open;
    open.curves.append(face_test::uvSegment(face.baseSurface, 0, 0, 1, 0));
    open.curves.append(face_test::uvSegment(face.baseSurface, 1, 0, 1, 1));
    EXPECT_FALSE(open.endsMeet());
    // A face without a surface answers false instead of evaluating.
    CFace bare(nullptr, nullptr);
    EXPECT_FALSE(bare.pointAndNormal(0, 0, p, n));
}

TEST(FaceDisplay, RenderCompilesOneListAndMeasuresTheDomain)
{
    gltest::COffscreenContext gl(32, 32);
    ASSERT_TRUE(gl.valid());
    gltest::setOrthoView(-1, 3, -1, 3, -10, 10);

    // A planar face: the deviations vanish.
    CFace face(makeParameterPlane(0, 2, 0, 2));
    std::string text = captureStdout([&] { face.render(true); });
    const int list = face.displayList;
    ASSERT_NE(list, -1);
    EXPECT_TRUE(glIsList(static_cast<GLuint>(list)));
    EXPECT_EQ(text.rfind("render face with ", 0), 0u) << text;
    const std::size_t stat = text.find("dStat =n=");
    ASSERT_NE(stat, std::string::npos) << text;
    EXPECT_NE(text.find(" mean=0"), std::string::npos) << text;
    EXPECT_NE(text.find(" rms=0"), std::string::npos) << text;
    // Once the list is compiled, a second render prints nothing and keeps the same list id.
    text = captureStdout([&] { face.render(true); });
    EXPECT_EQ(text, "");
    EXPECT_EQ(face.displayList, list);

    // A curved face measures deviations above 0; with a faceter nothing is measured.
    CFace sphere(sphereSurface(Vector(0.0, 0.0, 0.0), 1.0));
    text = captureStdout([&] { sphere.render(false); });
    EXPECT_NE(text.find("dStat =n="), std::string::npos);
    EXPECT_EQ(text.find("mean=0\n"), std::string::npos);
    CFace faceted(makeParameterPlane(0, 3, 0, 2));
    faceted.faceter = smallFaceter();
    // With a faceter, render still compiles a list but prints no deviation statistic.
    EXPECT_EQ(captureStdout([&] { faceted.render(true); }), "");
    EXPECT_NE(faceted.displayList, -1);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(FaceDisplay, PickDrawingRecordsEveryName)
{
    gltest::COffscreenContext gl(16, 16);
    ASSERT_TRUE(gl.valid());
    CFace face(makeParameterPlane(0, 3, 0, 2));
    ZQ::Set<CPickPatch> picks;
    // Without a faceter no name is used, so the first free name comes back unchanged; with five
    // pieces, names 100 to 104 are used and 105 is returned.
    EXPECT_EQ(face.drawForPicking(100, picks), 100);  // no faceter

    face.faceter = smallFaceter();
    EXPECT_EQ(face.drawForPicking(100, picks), 105);
    ASSERT_EQ(picks.count, 5);
    for (int k = 0; k < picks.count; ++k) {
        EXPECT_EQ(picks.items[k]->name, 100 + k);
        EXPECT_LE(picks.items[k]->uLow, picks.items[k]->uHigh);
        EXPECT_LE(picks.items[k]->vLow, picks.items[k]->vHigh);
        EXPECT_EQ(picks.items[k]->surface, face.nurbsSurface());
    }
    // A name already recorded keeps its record.
    picks.items[0]->uHigh = 42.0;
    // Redrawing reuses names 100 to 104, and an existing record is not overwritten.
    face.drawForPicking(100, picks);
    EXPECT_EQ(picks.items[0]->uHigh, 42.0);

    // Line pieces of all polylines but the last two; one runs toward smaller u and v.
    ZQ::List<tuple<float, 2>> piece;
    piece.append(tuple<float, 2>(2.0f, 1.5f));
    piece.append(tuple<float, 2>(1.0f, 1.0f));
    for (int k = 0; k < 3; ++k) face.faceter->polylines.append(piece);
    ZQ::Set<CPickPatch> more;
    // The five pieces take names 0 to 4, and the first of the three polylines adds name 5. Its
    // piece from (2, 1.5) to (1, 1) has midpoint (1.5, 1.25), and its record is the square of half
    // side 0.5 around that point.
    EXPECT_EQ(face.drawForPicking(0, more), 6);
    const CPickPatch &square = *more.items[5];
    EXPECT_DOUBLE_EQ(square.uLow, 1.5 - 0.5);
    EXPECT_DOUBLE_EQ(square.uHigh, 1.5 + 0.5);
    EXPECT_DOUBLE_EQ(square.vLow, 1.25 - 0.5);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(FaceDisplay, SamplesStayInTheirPieces)
{
    CFace face(makeParameterPlane(0, 3, 0, 2));
    ZQ::List<Vector> out;
    EXPECT_EQ(face.samplePoints(out, true, 0, 0, 0, 0.0), 0);
    face.faceter = smallFaceter();
    out.append(Vector(9.0, 9.0));
    // The sample already in the list stays at index 0. Then come nine samples for each of the
    // three quads and one for each triangle: 1 + 27 + 2 = 30.
    EXPECT_EQ(face.samplePoints(out, true, 0, 2, 0, 0.0), 1 + 3 * 9 + 2);
    for (int q = 0; q < 3; ++q)
        for (int k = 0; k < 9; ++k) {
            // Quad q's samples are at indices 1 + 9q to 9 + 9q and must lie in [q, q + 1] x [0,
            // 1].
            const Vector &s = out[1 + 9 * q + k];
            EXPECT_GE(s[0], q - 1e-12);
            EXPECT_LE(s[0], q + 1 + 1e-12);
            EXPECT_GE(s[1], -1e-12);
            EXPECT_LE(s[1], 1 + 1e-12);
        }
    // The first triangle (0, 1), (1, 1), (0, 2): u, v >= 0 and u + v <= 2 ... inside it.
    const Vector &t = out[1 + 27];
    EXPECT_GE(t[0], -1e-12);
    EXPECT_GE(t[1], 1 - 1e-12);
    EXPECT_LE(t[0] + t[1], 2 + 1e-12);

    // Model points lie on the plane; line pieces and crossings add samples.
    ZQ::List<tuple<float, 2>> piece;
    piece.append(tuple<float, 2>(0.0f, 0.5f));
    piece.append(tuple<float, 2>(3.0f, 0.5f));
    face.faceter->polylines.append(piece);
    face.faceter->crossings.append(tuple<float, 2>(1.0f, 0.5f));
    ZQ::List<Vector> points;
    // Passing false asks for model points with three coordinates. The line piece of length 3 at
    // spacing 0.5 contributes 7 samples, and the crossing contributes one more.
    const int n = face.samplePoints(points, false, 0, 0, 0, 0.5);
    EXPECT_GE(n, 3 + 2 + 7 + 1);  // spacing 0.5 over a length of 3
    for (int k = 0; k < points.count; ++k) {
        ASSERT_EQ(points[k].n, 3);
        EXPECT_NEAR(points[k][2], 0.0, 1e-12);
    }
}
