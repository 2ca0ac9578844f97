// IGES reader: curves on surfaces (142), trimmed surfaces (144) and the sampled surface that
// projects model-space trimming curves.
#include <gtest/gtest.h>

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
    const int arc = b.add({100, "100,0,0.5,0.5,0.7,0.5,0.5,0.7;"});
    const int arcs = b.add({142, curveOnSurfaceText(surface, arc, arc, 1)});
    const int noUv = b.add({142, curveOnSurfaceText(surface, 0, line, 0)});
    b.add({144, trimmedText(surface, noUv, {})});
    b.add({144, trimmedText(surface, lines, {})});
    b.add({144, trimmedText(surface, arcs, {})});
    b.add({144, trimmedText(surface, 0, {})});

    IGESistream reader;
    const std::string out = read(reader, b);
    EXPECT_EQ(1, countOf(out, "first loop had not been given.\n")) << out;
    EXPECT_EQ(0, countOf(out, "resolve error uvCurve."));  // BPTR 0 names no curve
    ASSERT_EQ(reader.trimmedFaces().faces.count, 4);
    for (int i = 0; i < 4; ++i) {
        const CFace &face = *reader.trimmedFaces().faces[i];
        ASSERT_EQ(face.loops.count, 1);
        EXPECT_EQ(face.loops[0]->numCurves(), 4) << i;  // the parameter rectangle
    }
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
