// IGES reader: curves on surfaces (142), trimmed surfaces (144) and the sampled surface that
// projects model-space trimming curves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "formats/discrete_surface.h"
#include "formats/iges_entities.h"
#include "formats/iges_reader.h"
#include "iges_fixture.h"
#include "nurbs/knots.h"
#include "nurbs/line_curve.h"
#include "nurbs/nurbs_surf.h"
#include "support/capture_output.h"
#include "support/debug_dir.h"
#include "support/test_environment.h"
#include "toolbox/face_fixtures.h"
#include "toolbox/faceter.h"
#include "toolbox/topology.h"

using namespace IGES_VANTREL;
using igesfixture::Builder;
using testsupport::captureStdout;
using testsupport::countOf;

namespace {

std::string num(double x)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.12g", x);
    return text;
}

// The plane [0, 10]^2 (z = 0) over the parameters [0, 1]^2.
std::string planeText()
{
    return "128,1,1,1,1,0,0,1,0,0,0,0,1,1,0,0,1,1,1,1,1,1,0,0,0,10,0,0,0,10,0,10,10,0,0,1,0,1;";
}

// A degree-1 curve through the points (x, y, 0) over [0, 1], its knots spread evenly.
std::string polylineText(const std::vector<std::pair<double, double>> &points)
{
    const int K = int(points.size()) - 1;
    std::string t = "126," + std::to_string(K) + ",1,0,0,1,0,0,";
    for (int i = 0; i <= K; ++i)
        t += num(double(i) / K) + ",";
    t += "1,";
    for (int i = 0; i <= K; ++i)
        t += "1,";
    for (const auto &p : points)
        t += num(p.first) + "," + num(p.second) + ",0,";
    return t + "0,1,0,0,1;";
}

// The full circle of radius r about (cx, cy) in z = 0 as a rational quadratic of four arcs.
std::string circleText(double cx, double cy, double r)
{
    const double w = std::sqrt(0.5);
    const double px[9] = {1, 1, 0, -1, -1, -1, 0, 1, 1}, py[9] = {0, 1, 1, 1, 0, -1, -1, -1, 0};
    std::string t = "126,8,2,0,0,0,0,0,0,0,0.25,0.25,0.5,0.5,0.75,0.75,1,1,1,";
    for (int i = 0; i < 9; ++i)
        t += num(i % 2 ? w : 1.0) + ",";
    for (int i = 0; i < 9; ++i)
        t += num(cx + r * px[i]) + "," + num(cy + r * py[i]) + ",0,";
    return t + "0,1,0,0,1;";
}

std::string compositeText(int a, int b)
{
    return "102,2," + std::to_string(a) + "," + std::to_string(b) + ";";
}

std::string curveOnSurfaceText(int surface, int uv, int model, int pref)
{
    return "142,1," + std::to_string(surface) + "," + std::to_string(uv) + "," + std::to_string(model) + "," +
           std::to_string(pref) + ";";
}

// A square [a, b]^2 of the parameter plane as two polylines in (u, v) and two in space (x 10).
struct SquareNumbers {
    int uvComposite, modelComposite;
};
SquareNumbers addSquare(Builder &b, double a, double c)
{
    const int u1 = b.add({126, polylineText({{a, a}, {c, a}, {c, c}})});
    const int u2 = b.add({126, polylineText({{c, c}, {a, c}, {a, a}})});
    const int m1 = b.add({126, polylineText({{10 * a, 10 * a}, {10 * c, 10 * a}, {10 * c, 10 * c}})});
    const int m2 = b.add({126, polylineText({{10 * c, 10 * c}, {10 * a, 10 * c}, {10 * a, 10 * a}})});
    const int uv = b.add({102, compositeText(u1, u2)});
    const int model = b.add({102, compositeText(m1, m2)});
    return {uv, model};
}

std::string trimmedText(int surface, int outer, const std::vector<int> &holes)
{
    std::string t = "144," + std::to_string(surface) + ",1," + std::to_string(holes.size()) + "," + std::to_string(outer);
    for (int h : holes)
        t += "," + std::to_string(h);
    return t + ";";
}

class IgesTrimmedTest : public ::testing::Test {
protected:
    debugdir::ScratchDir dir{"igestrim"};
    debugdir::DebugDirGuard guard{dir.path.c_str()};

    // Reads the file; answers what the reader printed.
    std::string read(IGESistream &reader, const Builder &b)
    {
        const std::string path = dir.path + "/trimmed.igs";
        igesfixture::writeText(path, b.text());
        return captureStdout([&] { reader.readFile(path.c_str()); });
    }

    // The reader leaves its NURBS geometry to the caller.
    static void releaseGeometry(IGESistream &reader)
    {
        for (int i = 0; i < reader.directoryTable.size(); ++i) {
            CBasisIges *e = reader.directoryTable[i];
            if (CIgesNurbs *n = e->parameters ? dynamic_cast<CIgesNurbs *>(e->parameters) : nullptr) {
                delete n->geometry;
                n->geometry = nullptr;
            }
        }
    }

    std::string debugRecord() const
    {
        std::ifstream in(dir.path + "/faces-1.out");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

// The (u, v) of a loop curve's start and the point of its edge curve there agree in space.
void expectEdgeFollowsCurve(CParCurve *c)
{
    ASSERT_NE(c->edge, nullptr);
    ASSERT_NE(c->edge->curve, nullptr);
    const Vector onSurface = c->pointAt(c->domain(0)->lo, 0.0);
    const Vector edge = c->edge->curve->pointAt(c->edge->curve->domain(0)->lo, 0.0);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(onSurface[k], edge[k], 1e-9);
}

}  // namespace

TEST_F(IgesTrimmedTest, TrimmedSurfaceWithOuterLoopAndTwoHoles)
{
    Builder b;
    const int surface = b.add({128, planeText()});
    const SquareNumbers outer = addSquare(b, 0.1, 0.9);
    const SquareNumbers hole1 = addSquare(b, 0.2, 0.3);
    const SquareNumbers hole2 = addSquare(b, 0.6, 0.7);
    const int c0 = b.add({142, curveOnSurfaceText(surface, outer.uvComposite, outer.modelComposite, 1)});
    const int c1 = b.add({142, curveOnSurfaceText(surface, hole1.uvComposite, hole1.modelComposite, 1)});
    const int c2 = b.add({142, curveOnSurfaceText(surface, hole2.uvComposite, hole2.modelComposite, 1)});
    const int face144 = b.add({144, trimmedText(surface, c0, {c1, c2})});

    IGESistream reader;
    const std::string out = read(reader, b);
    EXPECT_EQ(1, countOf(out, "reading entity 144 with ID = " + std::to_string(face144) + "\n")) << out;
    EXPECT_EQ(1, countOf(out, "reading trimmed Surface = 1\n"));
    EXPECT_EQ(1, countOf(out, "end trimmed face\n"));
    EXPECT_EQ(0, countOf(out, "resolve error"));

    // The curve on surface keeps its references.
    const CIges142 *cos = dynamic_cast<const CIges142 *>(reader.findDirectoryEntry(c0)->parameters);
    ASSERT_NE(cos, nullptr);
    EXPECT_EQ(cos->PREF, 1);
    EXPECT_EQ(cos->surface, reader.findDirectoryEntry(surface));
    EXPECT_EQ(reader.curvesOf(cos->parameterCurve).count, 2);

    ASSERT_EQ(reader.trimmedFaces().faces.count, 1);
    CFace &face = *reader.trimmedFaces().faces[0];
    ASSERT_EQ(face.loops.count, 3);
    for (int i = 0; i < face.loops.count; ++i) {
        ASSERT_EQ(face.loops[i]->numCurves(), 2) << i;
        for (int k = 0; k < 2; ++k) {
            EXPECT_EQ(face.loops[i]->curves[k]->surface(), face.baseSurface);
            expectEdgeFollowsCurve(face.loops[i]->curves[k]);
        }
    }
    EXPECT_NE(face.baseSurface, reader.nurbsOf(reader.findDirectoryEntry(surface)));  // a copy
    EXPECT_TRUE(face.isInterior(0.5, 0.5));
    EXPECT_FALSE(face.isInterior(0.25, 0.25));  // in the first hole
    EXPECT_FALSE(face.isInterior(0.65, 0.65));  // in the second
    EXPECT_FALSE(face.isInterior(0.05, 0.5));   // outside the outer loop

    const std::string record = debugRecord();
    EXPECT_EQ(0u, record.find("Face=")) << record;
    releaseGeometry(reader);
}

TEST_F(IgesTrimmedTest, MissingOrUnusableOuterLoopKeepsTheRectangle)
{
    Builder b;
    const int surface = b.add({128, planeText()});
    const int line = b.add({110, "110,0,0,0,1,1,0;"});
    const int lines = b.add({142, curveOnSurfaceText(surface, line, line, 1)});
    const int noUv = b.add({142, curveOnSurfaceText(surface, 0, line, 0)});
    const int nothing = b.add({142, curveOnSurfaceText(surface, 0, 0, 0)});
    const int first = b.add({144, trimmedText(surface, noUv, {})});
    b.add({144, trimmedText(surface, lines, {})});
    b.add({144, trimmedText(surface, nothing, {})});
    b.add({144, trimmedText(surface, 0, {})});

    IGESistream reader;
    const std::string out = read(reader, b);
    EXPECT_EQ(1, countOf(out, "first loop had not been given.\n")) << out;
    EXPECT_EQ(0, countOf(out, "resolve error uvCurve."));  // BPTR 0 names no curve
    // An open line (as given, or projected from the model-space line) encloses nothing: each
    // face that keeps its rectangle for want of a loop says so once.
    EXPECT_EQ(3, countOf(out, " gives no loop; the face keeps its parameter rectangle\n"));
    EXPECT_EQ(1, countOf(out, "trimmed surface " + std::to_string(first) + ": boundary " + std::to_string(noUv) +
                                  " gives no loop"));
    ASSERT_EQ(reader.trimmedFaces().faces.count, 4);
    for (int i = 0; i < 4; ++i) {
        const CFace &face = *reader.trimmedFaces().faces[i];
        ASSERT_EQ(face.loops.count, 1);
        EXPECT_EQ(face.loops[0]->numCurves(), 4) << i;  // the parameter rectangle
    }
    releaseGeometry(reader);
}

namespace {

// The area the face's boundary polygon encloses in (u, v) (holes count negative).
double boundaryArea(CFace &face)
{
    double twice = 0.0;
    const CVertexList &p = face.boundary;
    for (int k = 0; k < p.count(); ++k)
        twice += (*p.vertex(k))[0] * (*p.vertex(k + 1))[1] - (*p.vertex(k))[1] * (*p.vertex(k + 1))[0];
    return 0.5 * twice;
}

}  // namespace

TEST_F(IgesTrimmedTest, TrimmedSurfaceBeforeItsEntitiesWithLineAndArcTrims)
{
    // As other systems write them: the 144 first, then its surface and curves on surface, the
    // parameter-space curves lines (110) and an arc (100) whose transformation (124) follows it;
    // the model-space curves NURBS.  The square [0.1, 0.9]^2 of the plane with a round hole of
    // radius 0.2 about (0.5, 0.5); the same with the hole's parameter curve left out, so that
    // its model-space circle is projected.
    for (const bool holeGiven : {true, false}) {
        SCOPED_TRACE(holeGiven);
        // Entity k (from 0) gets the number 2k + 1.
        const auto n = [](int k) { return 2 * k + 1; };
        const int face144 = n(0), surface = n(1), outer142 = n(2), hole142 = n(3), uvSquare = n(4),
                  modelSquare = n(5), uvCircle = n(6), modelCircle = n(7), firstLine = n(8), firstModel = n(12),
                  mirror = n(16);
        Builder b;
        EXPECT_EQ(face144, b.add({144, trimmedText(surface, outer142, {hole142})}));
        EXPECT_EQ(surface, b.add({128, planeText()}));
        b.add({142, curveOnSurfaceText(surface, uvSquare, modelSquare, 1)});
        b.add({142, curveOnSurfaceText(surface, holeGiven ? uvCircle : 0, modelCircle, 1)});
        b.add({102, "102,4," + std::to_string(firstLine) + "," + std::to_string(firstLine + 2) + "," +
                        std::to_string(firstLine + 4) + "," + std::to_string(firstLine + 6) + ";"});
        b.add({102, "102,4," + std::to_string(firstModel) + "," + std::to_string(firstModel + 2) + "," +
                        std::to_string(firstModel + 4) + "," + std::to_string(firstModel + 6) + ";"});
        // The full circle about (0.5, -0.5), turned half about the x axis onto (0.5, 0.5).
        EXPECT_EQ(uvCircle, b.add({100, "100,0,0.5,-0.5,0.7,-0.5,0.7,-0.5;", 0, mirror}));
        b.add({126, circleText(5.0, 5.0, 2.0)});
        const double corners[5][2] = {{0.1, 0.1}, {0.9, 0.1}, {0.9, 0.9}, {0.1, 0.9}, {0.1, 0.1}};
        for (int k = 0; k < 4; ++k)
            b.add({110, "110," + num(corners[k][0]) + "," + num(corners[k][1]) + ",0," + num(corners[k + 1][0]) +
                            "," + num(corners[k + 1][1]) + ",0;"});
        for (int k = 0; k < 4; ++k)
            b.add({126, polylineText({{10 * corners[k][0], 10 * corners[k][1]},
                                      {10 * corners[k + 1][0], 10 * corners[k + 1][1]}})});
        EXPECT_EQ(mirror, b.add({124, "124,1,0,0,0,0,-1,0,0,0,0,-1,0;"}));

        IGESistream reader;
        const std::string out = read(reader, b);
        EXPECT_EQ(0, countOf(out, "resolve error")) << out;
        EXPECT_EQ(0, countOf(out, "ignoring trimmed Surface"));
        EXPECT_EQ(0, countOf(out, "reference to trafo not found"));
        EXPECT_EQ(0, countOf(out, "gives no loop"));
        EXPECT_EQ(1, countOf(out, "end trimmed face\n"));
        ASSERT_EQ(reader.trimmedFaces().faces.count, 1);
        CFace &face = *reader.trimmedFaces().faces[0];
        ASSERT_EQ(face.loops.count, 2);
        EXPECT_EQ(face.loops[0]->numCurves(), 4);
        for (int k = 0; k < 4; ++k) {
            expectEdgeFollowsCurve(face.loops[0]->curves[k]);
            // The lines as given: straight, with their two points.
            const NurbsSurf *uv = dynamic_cast<const NurbsSurf *>(face.loops[0]->curves[k]->uvCurve());
            ASSERT_NE(uv, nullptr);
            EXPECT_EQ(uv->nuCtrlPts(), 2);
        }
        // The samples follow the edges within their tolerance 0.1 in space, 0.01 in (u, v).
        EXPECT_NEAR(boundaryArea(face), 0.64 - M_PI * 0.04, 0.01);
        EXPECT_TRUE(face.isInterior(0.2, 0.2));
        EXPECT_TRUE(face.isInterior(0.8, 0.5));
        EXPECT_FALSE(face.isInterior(0.5, 0.5));   // in the hole
        EXPECT_FALSE(face.isInterior(0.62, 0.5));  // in the hole, near its rim
        EXPECT_FALSE(face.isInterior(0.05, 0.5));  // beyond the outer loop
        // The hole lies where the model-space circle is, whichever way it was found.
        CParCurve *rim = face.loops[1]->curves[0];
        for (int k = 0; k < rim->uvSamples.count; ++k)
            EXPECT_NEAR(std::hypot(rim->uvSamples[k][0] - 0.5, rim->uvSamples[k][1] - 0.5), 0.2,
                        holeGiven ? 1e-9 : 2e-3)  // the arc as given, or projected
                << k;
        releaseGeometry(reader);
    }
}

TEST_F(IgesTrimmedTest, ProjectedLoopOfSeveralCurvesKeepsEachModelCurve)
{
    // PREF 2 with the model-space square as a composite of four curves: each parameter curve's
    // edge is its own model curve.
    Builder b;
    const int surface = b.add({128, planeText()});
    const SquareNumbers square = addSquare(b, 0.1, 0.9);
    const int cos = b.add({142, curveOnSurfaceText(surface, square.uvComposite, square.modelComposite, 2)});
    b.add({144, trimmedText(surface, cos, {})});
    // The same square in four single segments.
    const double corners[5][2] = {{1, 1}, {9, 1}, {9, 9}, {1, 9}, {1, 1}};
    std::vector<int> sides;
    for (int k = 0; k < 4; ++k)
        sides.push_back(b.add({126, polylineText({{corners[k][0], corners[k][1]}, {corners[k + 1][0], corners[k + 1][1]}})}));
    const int four = b.add({102, "102,4," + std::to_string(sides[0]) + "," + std::to_string(sides[1]) + "," +
                                     std::to_string(sides[2]) + "," + std::to_string(sides[3]) + ";"});
    const int cos4 = b.add({142, curveOnSurfaceText(surface, 0, four, 2)});
    b.add({144, trimmedText(surface, cos4, {})});

    IGESistream reader;
    const std::string out = read(reader, b);
    ASSERT_EQ(reader.trimmedFaces().faces.count, 2) << out;
    CFace &face = *reader.trimmedFaces().faces[1];
    ASSERT_EQ(face.loops.count, 1);
    CLoop &loop = *face.loops[0];
    ASSERT_EQ(loop.numCurves(), 4);
    std::vector<int> seen;
    for (int k = 0; k < 4; ++k) {
        CParCurve *c = loop.curves[k];
        expectEdgeFollowsCurve(c);
        // Which of the four model sides this edge copies: its start is that side's start.
        const Vector start = c->edge->curve->pointAt(c->edge->curve->domain(0)->lo, 0.0);
        for (int side = 0; side < 4; ++side)
            if (std::hypot(start[0] - corners[side][0], start[1] - corners[side][1]) < 1e-9)
                seen.push_back(side);
    }
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_NEAR(boundaryArea(face), 0.64, 1e-6);
    releaseGeometry(reader);
}

TEST_F(IgesTrimmedTest, ProjectedCircleTrim)
{
    Builder b;
    const int surface = b.add({128, planeText()});
    const int circle = b.add({126, circleText(5.0, 5.0, 3.0)});
    const int cos = b.add({142, curveOnSurfaceText(surface, 0, circle, 2)});
    b.add({144, trimmedText(surface, cos, {})});

    IGESistream reader;
    const std::string out = read(reader, b);
    ASSERT_EQ(reader.trimmedFaces().faces.count, 1) << out;
    const CFace &face = *reader.trimmedFaces().faces[0];
    ASSERT_EQ(face.loops.count, 1);
    ASSERT_EQ(face.loops[0]->numCurves(), 1);
    CParCurve *c = face.loops[0]->curves[0];
    ASSERT_GT(c->uvSamples.count, 8);
    for (int k = 0; k < c->uvSamples.count; ++k) {
        // Points of the plane are 10 (u, v): the tolerance 0.01 in space is 0.001 in (u, v).
        const double r = std::hypot(c->uvSamples[k][0] - 0.5, c->uvSamples[k][1] - 0.5);
        EXPECT_NEAR(r, 0.3, 0.001) << k;
    }
    ASSERT_NE(c->edge, nullptr);
    EXPECT_NE(c->edge->curve, reader.nurbsOf(reader.findDirectoryEntry(circle)));  // a copy
    releaseGeometry(reader);
}

TEST_F(IgesTrimmedTest, DanglingPointersAreReportedAndReadingGoesOn)
{
    Builder b;
    const int surface = b.add({128, planeText()});
    b.add({142, curveOnSurfaceText(97, 95, 93, 1)});
    const int dangling = b.add({142, curveOnSurfaceText(surface, 91, 89, 1)});
    b.add({144, trimmedText(surface, dangling, {87})});
    b.add({144, "144,85,1,0,3;"});
    b.add({144, "144," + std::to_string(surface) + ",1,2147483647," + std::to_string(dangling) + ";"});
    const int after = b.add({126, polylineText({{0, 0}, {1, 1}})});

    IGESistream reader;
    const std::string out = read(reader, b);
    EXPECT_EQ(2, countOf(out, "resolve error surface.\n")) << out;  // the 142's and the second 144's
    EXPECT_EQ(2, countOf(out, "resolve error uvCurve.\n"));
    EXPECT_EQ(2, countOf(out, "resolve error curve.\n"));
    EXPECT_EQ(1, countOf(out, "resolve error inner boundary.\n"));
    EXPECT_EQ(1, countOf(out, "trimmed surface count 2147483647 exceeds the rest of the file"));
    EXPECT_NE(reader.nurbsOf(reader.findDirectoryEntry(after)), nullptr);
    EXPECT_EQ(reader.trimmedFaces().faces.count, 2);
    releaseGeometry(reader);
}

TEST_F(IgesTrimmedTest, SurfaceThatIsNoNurbs)
{
    Builder b;
    const int point = b.add({116, "116,1,2,3;"});
    const int cos = b.add({142, curveOnSurfaceText(point, 0, 0, 1)});
    const int surface = b.add({128, planeText()});
    b.add({144, trimmedText(point, cos, {})});
    b.add({144, trimmedText(surface, cos, {})});

    IGESistream reader;
    const std::string out = read(reader, b);
    EXPECT_EQ(1, countOf(out, "ignoring trimmed Surface of non-NURBS Type = ")) << out;
    EXPECT_EQ(1, countOf(out, "curve on surface without NURBS surface"));
    ASSERT_EQ(reader.trimmedFaces().faces.count, 1);
    EXPECT_EQ(reader.trimmedFaces().faces[0]->loops[0]->numCurves(), 4);
    releaseGeometry(reader);
}

// ---------------------------------------------------------------------------------------------
// The sampled surface

namespace {

NurbsSurf *squarePatch(double side, double z = 0.0, bool degenerate = false)
{
    const knots k(1, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf *s = new NurbsSurf(&k, &k);
    const double a = degenerate ? 0.0 : side;
    s->setControlPoint(0, 0, Vector(0.0, 0.0, z));
    s->setControlPoint(1, 0, Vector(a, 0.0, z));
    s->setControlPoint(0, 1, Vector(0.0, a, z));
    s->setControlPoint(1, 1, Vector(a, a, z));
    return s;
}

}  // namespace

TEST(DiscreteSurface, NodesAndCellSize)
{
    NurbsSurf *s = squarePatch(30.0);
    CDiscreteSurface sampled(s);
    EXPECT_EQ(sampled.nodes.m_dCellSize, -1.0);
    sampled.build(5, 5);
    EXPECT_EQ(sampled.nodes.countElements(), 49);
    EXPECT_DOUBLE_EQ(sampled.nodes.m_dCellSize, 1.0);
    CDiscreteSurface::CNodeInfo found;
    ASSERT_TRUE(sampled.nearestNode(Vector(9.9, 15.2, 0.3), 5.0, found));
    EXPECT_DOUBLE_EQ(found.u, 1.0 / 3.0);
    EXPECT_DOUBLE_EQ(found.v, 0.5);
    sampled.build(5, 5);  // again: the hash is emptied first
    EXPECT_EQ(sampled.nodes.countElements(), 49);
    delete s;
}

TEST(DiscreteSurface, ProjectCurves)
{
    NurbsSurf *s = squarePatch(30.0);
    CDiscreteSurface sampled(s);
    sampled.build(5, 5);
    ZQ::List<CParametricGeometry *> none;
    EXPECT_EQ(sampled.projectCurves(none, 0.01).count, 0);

    // A short line above the plane: its parameter curve runs along its foot points.
    NurbsSurf *line = makeLineCurve(Vector(3.0, 6.0, 0.5), Vector(15.0, 12.0, 0.5));
    ZQ::List<CParametricGeometry *> curves;
    curves.append(line);
    ZQ::List<CParametricGeometry *> uv = sampled.projectCurves(curves, 0.01);
    ASSERT_EQ(uv.count, 1);
    for (double t : {0.0, 0.5, 1.0}) {
        const Vector p = uv[0]->pointAt(uv[0]->domain(0)->lo + t * (uv[0]->domain(0)->hi - uv[0]->domain(0)->lo), 0.0);
        EXPECT_NEAR(p[0], (3.0 + 12.0 * t) / 30.0, 1e-4);
        EXPECT_NEAR(p[1], (6.0 + 6.0 * t) / 30.0, 1e-4);
    }
    uv.deleteAll();

    // A start far from every node gives nothing.
    NurbsSurf *far = makeLineCurve(Vector(3.0, 6.0, 16.0), Vector(15.0, 12.0, 16.0));
    ZQ::List<CParametricGeometry *> farCurves;
    farCurves.append(far);
    std::string said = captureStdout([&] { EXPECT_EQ(sampled.projectCurves(farCurves, 0.01).count, 0); });
    EXPECT_EQ(1, countOf(said, "no start value for the trimming curves\n"));

    NurbsSurf *flat = squarePatch(30.0, 0.0, true);
    CDiscreteSurface degenerate(flat);
    degenerate.build(5, 5);
    said = captureStdout([&] { EXPECT_EQ(degenerate.projectCurves(curves, 0.01).count, 0); });
    EXPECT_EQ(1, countOf(said, "degenerate sampled surface\n"));
    delete line;
    delete far;
    delete flat;
    delete s;
}

TEST_F(IgesTrimmedTest, CompositesNamingThemselvesGiveEachCurveOnce)
{
    Builder b;
    const int line = b.add({126, polylineText({{0, 0}, {1, 1}})});
    const int other = b.add({126, polylineText({{1, 1}, {0, 1}})});
    const int self = int(2 * b.entities.size() + 1);
    b.add({102, "102,2," + std::to_string(self) + "," + std::to_string(line) + ";"});
    // Two composites naming each other, each with a curve of its own.
    const int first = int(2 * b.entities.size() + 1), second = first + 2;
    b.add({102, "102,2," + std::to_string(line) + "," + std::to_string(second) + ";"});
    b.add({102, "102,2," + std::to_string(other) + "," + std::to_string(first) + ";"});
    // A composite naming a looping one twice takes its curves twice, no more.
    const int twice = b.add({102, compositeText(self, self)});

    IGESistream reader;
    read(reader, b);
    const CParametricGeometry *lineCurve = reader.nurbsOf(reader.findDirectoryEntry(line));
    const CParametricGeometry *otherCurve = reader.nurbsOf(reader.findDirectoryEntry(other));
    ASSERT_NE(lineCurve, nullptr);
    ASSERT_NE(otherCurve, nullptr);

    const ZQ::List<CParametricGeometry *> own = reader.curvesOf(reader.findDirectoryEntry(self));
    ASSERT_EQ(own.count, 1);
    EXPECT_EQ(own[0], lineCurve);
    const ZQ::List<CParametricGeometry *> pair = reader.curvesOf(reader.findDirectoryEntry(first));
    ASSERT_EQ(pair.count, 2);
    EXPECT_EQ(pair[0], lineCurve);
    EXPECT_EQ(pair[1], otherCurve);
    EXPECT_EQ(reader.curvesOf(reader.findDirectoryEntry(twice)).count, 2);
    releaseGeometry(reader);
}

TEST_F(IgesTrimmedTest, LongChainOfNestedComposites)
{
    // Each composite names the next; the walk must not take a frame of the call stack per level.
    const int depth = 60000;
    Builder b;
    const int line = b.add({126, polylineText({{0, 0}, {1, 1}})});
    const int top = int(2 * b.entities.size() + 1);
    for (int k = 0; k < depth; ++k) {
        const int next = k + 1 < depth ? top + 2 * (k + 1) : line;
        b.add({102, "102,1," + std::to_string(next) + ";"});
    }

    IGESistream reader;
    read(reader, b);
    const ZQ::List<CParametricGeometry *> curves = reader.curvesOf(reader.findDirectoryEntry(top));
    ASSERT_EQ(curves.count, 1);
    EXPECT_EQ(curves[0], reader.nurbsOf(reader.findDirectoryEntry(line)));
    releaseGeometry(reader);
}

TEST_F(IgesTrimmedTest, CompositesMultiplyingTheirMembersGiveNothing)
{
    // Every composite names the next one twice: 2^24 walks to the end of the chain from 26
    // entries, which is a curve or, for a walk that finds nothing, an empty composite.
    const int depth = 24;
    for (const bool endsInCurve : {true, false}) {
        SCOPED_TRACE(endsInCurve);
        Builder b;
        const int line = b.add({126, polylineText({{0, 0}, {1, 1}})});
        const int top = int(2 * b.entities.size() + 1);
        for (int k = 0; k < depth; ++k) {
            const int next = top + 2 * (k + 1);
            b.add({102, compositeText(next, next)});
        }
        b.add({102, endsInCurve ? "102,1," + std::to_string(line) + ";" : std::string("102,0;")});

        IGESistream reader;
        read(reader, b);
        int count = -1;
        const std::string said =
            captureStdout([&] { count = reader.curvesOf(reader.findDirectoryEntry(top)).count; });
        EXPECT_EQ(count, 0);
        EXPECT_EQ(1, countOf(said, "composite curves name more members than the file has entries\n"));
        // Near the end the doubling stays within the file's size.
        EXPECT_EQ(reader.curvesOf(reader.findDirectoryEntry(top + 2 * (depth - 3))).count, endsInCurve ? 8 : 0);
        releaseGeometry(reader);
    }
}

TEST_F(IgesTrimmedTest, ArcEndingOffItsCircleCostsWhatAGoodArcCosts)
{
    // A fuzzed file: four faces on the plane, the third trimmed by an arc about (0.5, 0.5) from
    // (0.7, 0.5) whose end (35, 0.7) lies far off its circle; the arc is also its model curve.
    // The other faces read as they would without it.
    IGESistream reader;
    const std::string path = std::string(testDataDir()) + "/trimmed-arc-end-off-circle.igs";
    const std::string out = captureStdout([&] { reader.readFile(path.c_str()); });
    EXPECT_EQ(4, countOf(out, "end trimmed face\n")) << out;

    // No circle passes through the arc's start and end: it is refused with its line.
    EXPECT_EQ(1, countOf(out, "circular arc entity 7: its start and end lie at different distances from its centre\n"))
        << out;
    const CIges100 *arc = dynamic_cast<const CIges100 *>(reader.findDirectoryEntry(7)->parameters);
    ASSERT_NE(arc, nullptr);
    EXPECT_EQ(arc->arc, nullptr);

    // Every face is kept, and copies with edges of a handful of control points.
    ASSERT_EQ(reader.trimmedFaces().faces.count, 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const CFace &face = *reader.trimmedFaces().faces[i];
        CFace *copy = nullptr;
        const std::string said = captureStdout([&] { copy = copyFace(face); });
        EXPECT_EQ(0, countOf(said, "too many control points")) << said;
        ASSERT_NE(copy, nullptr);
        ASSERT_EQ(copy->loops.count, face.loops.count);
        for (int k = 0; k < copy->loops[0]->numCurves(); ++k) {
            const CParCurve *c = copy->loops[0]->curves[k];
            ASSERT_NE(c->edge, nullptr);
            const NurbsSurf *edge = dynamic_cast<const NurbsSurf *>(c->edge->curve);
            ASSERT_NE(edge, nullptr) << k;
            EXPECT_LT(edge->nuCtrlPts(), 50) << k;
        }
        delete copy;
    }
    releaseGeometry(reader);
}

namespace {

// A number written with all its digits.
std::string exactNum(double x)
{
    char text[40];
    std::snprintf(text, sizeof(text), "%.17g", x);
    return text;
}

// The circular arc about (cx, cy) from (x2, y2) to (x3, y3) in z = 0.
std::string arcText(double cx, double cy, double x2, double y2, double x3, double y3)
{
    std::string t = "100,0";
    for (double x : {cx, cy, x2, y2, x3, y3}) t += "," + exactNum(x);
    return t + ";";
}

// The angle of (x, y) about (cx, cy) in [0, 2 pi).
double angleAbout(double cx, double cy, double x, double y)
{
    const double a = std::atan2(y - cy, x - cx);
    return a < 0 ? a + 2 * M_PI : a;
}

}  // namespace

TEST_F(IgesTrimmedTest, ArcAnglesComeFromBothCoordinates)
{
    // Arcs of every sweep starting anywhere, short ones across the axes included: each keeps the
    // file's ends and the sweep between them.  The centre and radius are scaled and shifted.
    struct Circle {
        double cx, cy, r;
    };
    for (const Circle &circle : {Circle{0.5, 0.5, 0.2}, Circle{1e3, -2e3, 1e-3}, Circle{-3e-4, 2e-4, 7e-5}})
        for (double start : {M_PI - 5e-9, -5e-9, 0.5 * M_PI - 5e-9, 1.5 * M_PI - 5e-9, 0.3, 5.9, M_PI + 0.1})
            for (double sweep : {1e-8, 0.7, 2.0, 4.0}) {
                SCOPED_TRACE("circle (" + num(circle.cx) + ", " + num(circle.cy) + ") r " + num(circle.r) + ", from " +
                             num(start) + " by " + num(sweep));
                const double x2 = circle.cx + circle.r * std::cos(start), y2 = circle.cy + circle.r * std::sin(start);
                const double x3 = circle.cx + circle.r * std::cos(start + sweep),
                             y3 = circle.cy + circle.r * std::sin(start + sweep);
                Builder b;
                const int arc = b.add({100, arcText(circle.cx, circle.cy, x2, y2, x3, y3)});
                IGESistream reader;
                read(reader, b);
                const CIges100 *e = dynamic_cast<const CIges100 *>(reader.findDirectoryEntry(arc)->parameters);
                ASSERT_NE(e, nullptr);
                NurbsSurf *curve = dynamic_cast<NurbsSurf *>(e->arc);
                ASSERT_NE(curve, nullptr);
                // The angles of the file's points; rounding of the points moves them by about
                // 1e-16 of the coordinates against the radius.
                const double scale = std::max({std::fabs(circle.cx), std::fabs(circle.cy), circle.r});
                const double angles = 1e-14 * scale / circle.r;
                EXPECT_NEAR(e->startAngle, angleAbout(circle.cx, circle.cy, x2, y2), angles);
                EXPECT_NEAR(e->endAngle - e->startAngle, sweep, angles);
                const Vector s = curve->evalPoint(curve->startU(), 0.0), t = curve->evalPoint(curve->endU(), 0.0);
                EXPECT_NEAR(std::hypot(s[0] - x2, s[1] - y2), 0.0, 1e-13 * scale);
                EXPECT_NEAR(std::hypot(t[0] - x3, t[1] - y3), 0.0, 1e-13 * scale);
            }
}

TEST_F(IgesTrimmedTest, ArcWithAnEndOnItsCentreIsRefused)
{
    // The circle has no radius at an end on its centre, and no angle there: the arc is refused
    // with its line, and the face that it would trim keeps its parameter rectangle.
    struct Case {
        double x2, y2, x3, y3;
        const char *says;
    };
    for (const Case &c : {Case{0.5, 0.5, 0.7, 0.5, "circular arc entity 3: its start lies on its centre\n"},
                          Case{0.5, 0.7, 0.5, 0.5, "circular arc entity 3: its end lies on its centre\n"}}) {
        SCOPED_TRACE(c.says);
        Builder b;
        const int surface = b.add({128, planeText()});
        const int arc = b.add({100, arcText(0.5, 0.5, c.x2, c.y2, c.x3, c.y3)});
        const int loop = b.add({142, curveOnSurfaceText(surface, arc, 0, 1)});
        b.add({144, trimmedText(surface, loop, {})});
        IGESistream reader;
        const std::string out = read(reader, b);
        EXPECT_EQ(1, countOf(out, c.says)) << out;
        const CIges100 *e = dynamic_cast<const CIges100 *>(reader.findDirectoryEntry(arc)->parameters);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->arc, nullptr);
        EXPECT_EQ(1, countOf(out, "the face keeps its parameter rectangle")) << out;
        releaseGeometry(reader);
    }
}

TEST_F(IgesTrimmedTest, TrimCircleLeavingTheSurfaceCopiesWithinTheEdgeTolerance)
{
    // Circles that run beyond the plane's parameter square, past its corners too, where the
    // surface holds its corner point and the curve on it stands still.  The copy of the face
    // converts each afresh, without a word, into an edge along the curve on the surface.
    struct Circle {
        double cx, cy, r;
    };
    for (const Circle &circle : {Circle{0.5, 0.5, 0.7}, Circle{0.5, 0.5, 0.9}, Circle{0.9, 0.9, 0.3}}) {
        SCOPED_TRACE("circle (" + num(circle.cx) + ", " + num(circle.cy) + ") r " + num(circle.r));
        Builder b;
        const int surface = b.add({128, planeText()});
        const int arc =
            b.add({100, arcText(circle.cx, circle.cy, circle.cx + circle.r, circle.cy, circle.cx + circle.r, circle.cy)});
        const int loop = b.add({142, curveOnSurfaceText(surface, arc, 0, 1)});
        b.add({144, trimmedText(surface, loop, {})});
        IGESistream reader;
        read(reader, b);
        ASSERT_EQ(reader.trimmedFaces().faces.count, 1);
        CFace *copy = nullptr;
        const std::string said = captureStdout([&] { copy = copyFace(*reader.trimmedFaces().faces[0]); });
        EXPECT_EQ(said, "");
        ASSERT_NE(copy, nullptr);
        ASSERT_EQ(copy->loops.count, 1);
        ASSERT_EQ(copy->loops[0]->numCurves(), 1);
        CParCurve *c = copy->loops[0]->curves[0];
        ASSERT_NE(c->edge, nullptr);
        NurbsSurf *edge = dynamic_cast<NurbsSurf *>(c->edge->curve);
        ASSERT_NE(edge, nullptr);
        // The edge against the curve on the surface, both sampled densely.
        std::vector<Vector> along;
        for (int k = 0; k <= 4000; ++k)
            along.push_back(edge->evalPoint(edge->startU() + (edge->endU() - edge->startU()) * k / 4000.0, 0.0));
        double farthest = 0.0;
        const double t0 = c->domain(0)->lo, t1 = c->domain(0)->hi;
        for (int k = 0; k <= 400; ++k) {
            const Vector p = c->pointAt(t0 + (t1 - t0) * k / 400.0, 0.0);
            double nearest = 1e300;
            for (std::size_t m = 1; m < along.size(); ++m) {
                const Vector &a = along[m - 1], &q = along[m];
                const double d[3] = {q[0] - a[0], q[1] - a[1], q[2] - a[2]};
                const double l2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
                double s = l2 > 0 ? ((p[0] - a[0]) * d[0] + (p[1] - a[1]) * d[1] + (p[2] - a[2]) * d[2]) / l2 : 0.0;
                s = std::min(1.0, std::max(0.0, s));
                nearest = std::min(nearest, std::hypot(p[0] - a[0] - s * d[0], p[1] - a[1] - s * d[1], p[2] - a[2] - s * d[2]));
            }
            farthest = std::max(farthest, nearest);
        }
        // The conversion measures its edge at three points of each span; where the curve on the
        // surface turns at the plane's corner the edge may swing a little farther between them.
        EXPECT_LE(farthest, 1.25 * 0.01);
        delete copy;
        releaseGeometry(reader);
    }
}

TEST_F(IgesTrimmedTest, QuarterCylinderWithTwoHolesFacetsOnItsSurfaceAndTrim)
{
    // The quarter of the cylinder of radius 5, 10 high (u around over [0, 1], v along over
    // [0, 1]), bounded by its parameter square, with two round holes in (u, v).
    const double h = std::sqrt(0.5);
    std::string cylinder = "128,2,1,2,1,0,0,0,0,0,0,0,0,1,1,1,0,0,1,1,";
    for (double w : {1.0, h, 1.0, 1.0, h, 1.0}) cylinder += num(w) + ",";
    cylinder += "5,0,0,5,5,0,0,5,0,5,0,10,5,5,10,0,5,10,0,1,0,1;";
    Builder b;
    const int surface = b.add({128, cylinder});
    const int square = b.add({126, polylineText({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}})});
    const int hole1 = b.add({126, circleText(0.3, 0.3, 0.08)});
    const int hole2 = b.add({126, circleText(0.68, 0.68, 0.08)});
    const int outer = b.add({142, curveOnSurfaceText(surface, square, 0, 1)});
    const int inner1 = b.add({142, curveOnSurfaceText(surface, hole1, 0, 1)});
    const int inner2 = b.add({142, curveOnSurfaceText(surface, hole2, 0, 1)});
    b.add({144, trimmedText(surface, outer, {inner1, inner2})});

    IGESistream reader;
    read(reader, b);
    ASSERT_EQ(reader.trimmedFaces().faces.count, 1);
    CFace &face = *reader.trimmedFaces().faces[0];
    ASSERT_EQ(face.loops.count, 3);
    EXPECT_EQ(face.MeshType, 1);
    for (double arcTol : {1.0, 0.01}) {
        SCOPED_TRACE("MeshArcTol " + num(arcTol));
        face.MeshArcTol = arcTol;
        CFaceter f;
        EXPECT_EQ(captureStdout([&] { f.facetFace(face); }), "");
        const face_test::FacetingFigures r = face_test::facetingFigures(face, f);
        EXPECT_NEAR(r.uvArea, boundaryArea(face), 1e-6);
        EXPECT_NEAR(r.uvArea, 1.0 - 2 * M_PI * 0.08 * 0.08, 2e-3);  // the holes' chords cut off a little
        EXPECT_EQ(r.outside, 0);
        EXPECT_EQ(face_test::misplacedSamples(face, f, 0, 1, 0, 1, 100, 1e-4), 0);
        EXPECT_LE(r.distance, face_test::gridCellDistance(face, 0, 1, 0, 1) * (1 + 1e-9));
    }
    releaseGeometry(reader);
}

TEST_F(IgesTrimmedTest, HoleOfArcsKeepsItsArea)
{
    // The square [0.1, 0.9]^2 of the plane with a round hole of radius 0.2 about (0.5, 0.5) in
    // (u, v), made of circular arcs whose ends come from cos and sin: two half circles from
    // several start angles, two arcs a hair short of and past a half turn, and one full circle
    // whose end lies a rounding past its start.  The face's boundary polygon and its faceting keep
    // the hole's area within 1 %.
    struct Case {
        const char *name;
        std::vector<std::pair<double, double>> arcs;  // (start angle, sweep) of each arc of the hole
    };
    const double pi = M_PI;
    std::vector<Case> cases;
    for (double a : {0.0, 0.4, 1.1, 2.5, 3.9, 5.2})
        cases.push_back({"two half circles", {{a, pi}, {a + pi, pi}}});
    cases.push_back({"a half turn less 1e-9, then more", {{0.7, pi - 1e-9}, {0.7 + pi - 1e-9, pi + 1e-9}}});
    cases.push_back({"a half turn less 1e-6, then more", {{4.1, pi - 1e-6}, {4.1 + pi - 1e-6, pi + 1e-6}}});
    cases.push_back({"a full circle ending 1e-13 past its start", {{1.3, 2 * pi + 1e-13}}});
    cases.push_back({"a full circle ending 1e-11 past its start", {{5.9, 2 * pi + 1e-11}}});
    const double r = 0.2, hole = pi * r * r, square = 0.64;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " from " + num(c.arcs[0].first));
        Builder b;
        const int surface = b.add({128, planeText()});
        const SquareNumbers outer = addSquare(b, 0.1, 0.9);
        // Each arc starts at the very point where the one before it ends.
        std::vector<int> arcs;
        double x = 0.5 + r * std::cos(c.arcs[0].first), y = 0.5 + r * std::sin(c.arcs[0].first);
        const double x0 = x, y0 = y;
        for (std::size_t k = 0; k < c.arcs.size(); ++k) {
            const double end = c.arcs[k].first + c.arcs[k].second;
            const bool last = k + 1 == c.arcs.size() && c.arcs.size() > 1;
            const double x3 = last ? x0 : 0.5 + r * std::cos(end), y3 = last ? y0 : 0.5 + r * std::sin(end);
            arcs.push_back(b.add({100, arcText(0.5, 0.5, x, y, x3, y3)}));
            x = x3;
            y = y3;
        }
        const int rim = arcs.size() == 1 ? arcs[0] : b.add({102, compositeText(arcs[0], arcs[1])});
        const int c0 = b.add({142, curveOnSurfaceText(surface, outer.uvComposite, outer.modelComposite, 1)});
        const int c1 = b.add({142, curveOnSurfaceText(surface, rim, 0, 1)});
        b.add({144, trimmedText(surface, c0, {c1})});

        IGESistream reader;
        const std::string out = read(reader, b);
        EXPECT_EQ(0, countOf(out, "circular arc")) << out;
        ASSERT_EQ(reader.trimmedFaces().faces.count, 1);
        CFace &face = *reader.trimmedFaces().faces[0];
        ASSERT_EQ(face.loops.count, 2);
        EXPECT_NEAR(square - boundaryArea(face), hole, 0.01 * hole);
        CFaceter f;
        captureStdout([&] { f.facetFace(face); });
        EXPECT_NEAR(square - face_test::facetingFigures(face, f).uvArea, hole, 0.01 * hole);
        EXPECT_FALSE(face.isInterior(0.5, 0.5));
        EXPECT_FALSE(face.isInterior(0.5 + 0.9 * r * std::cos(c.arcs[0].first + 0.5 * pi),
                                     0.5 + 0.9 * r * std::sin(c.arcs[0].first + 0.5 * pi)));
        releaseGeometry(reader);
    }
}
