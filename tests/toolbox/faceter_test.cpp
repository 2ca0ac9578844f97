#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "support/capture_output.h"
#include "toolbox/faceter.h"
#include "toolbox/faceting_grid.h"
#include "toolbox/polygon_triangulation.h"
#include "toolbox/topology.h"
#include "toolbox/face_fixtures.h"

using face_test::makeParameterPlane;
using face_test::polygonLoop;
using testsupport::captureStdout;

namespace {

std::vector<double> values(const Vector &v) { return std::vector<double>(v.data, v.data + v.n); }

// A bicubic single-span patch over [0, 1]^2, lifted in z.
NurbsSurf *bicubic()
{
    const knots k(3, 3, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf *s = new NurbsSurf(&k, &k);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) s->setControlPoint(i, j, Vector(i / 3.0, j / 3.0, 0.1 * ((i + j) % 2)));
    return s;
}

// A face on the parameter plane [0, w] x [0, h] bounded by the polygon (counter-clockwise).
std::unique_ptr<CFace> polygonFace(double w, double h, std::initializer_list<std::pair<double, double>> outer,
                                   int meshType, double meshDistance)
{
    NurbsSurf *plane = makeParameterPlane(0, w, 0, h);
    std::unique_ptr<CFace> face(new CFace(plane, nullptr));
    face->setOuterLoop(polygonLoop(plane, outer));
    face->MeshType = meshType;
    face->MeshDistance = meshDistance;
    return face;
}

double quadArea(const quadDataType &q)
{
    double s = 0.0;
    for (int k = 0; k < 4; ++k) s += q.u[k] * q.v[(k + 1) % 4] - q.u[(k + 1) % 4] * q.v[k];
    return 0.5 * s;
}

double triangleArea(const triDataType &t)
{
    return 0.5 * ((t.u[1] - t.u[0]) * (t.v[2] - t.v[0]) - (t.v[1] - t.v[0]) * (t.u[2] - t.u[0]));
}

double coveredArea(const CFaceter &f)
{
    double s = 0.0;
    for (int q = 0; q < f.quads.count; ++q) s += quadArea(f.quads[q]);
    for (int t = 0; t < f.triangles.count; ++t) s += triangleArea(f.triangles[t]);
    return s;
}

}  // namespace

TEST(FacetingGrid, LengthGridClosesOnTheDomainEnd)
{
    std::unique_ptr<NurbsSurf> plane(makeParameterPlane(0, 10, 0, 10));
    Vector U, V;
    refineGridByLength(*plane, 3.0, U, V);
    EXPECT_EQ(values(U), (std::vector<double>{0, 3, 6, 8, 10}));
    EXPECT_EQ(values(V), (std::vector<double>{0, 3, 6, 8, 10}));

    // No usable length: the default 10, which gives the domain ends alone.
    for (double bad : {0.0, -1.0, std::nan("")}) {
        Vector u, v;
        refineGridByLength(*plane, bad, u, v);
        EXPECT_EQ(values(u), (std::vector<double>{0, 10}));
        EXPECT_EQ(values(v), (std::vector<double>{0, 10}));
    }
    // A tiny length stops at the line cap, on the domain end.
    Vector u, v;
    refineGridByLength(*plane, 1e-9, u, v);
    EXPECT_EQ(u.n, kMaxGridLines);
    EXPECT_EQ(u[u.n - 1], 10.0);
    for (int i = 1; i < u.n; ++i) EXPECT_LT(u[i - 1], u[i]);
}

TEST(FacetingGrid, CurvatureGridOfAPlaneSpansTheDomain)
{
    std::unique_ptr<NurbsSurf> plane(makeParameterPlane(0, 10, 0, 4));
    Vector U, V;
    refineGridByCurvature(*plane, 0.1, U, V);
    ASSERT_EQ(U.n, 3);
    EXPECT_EQ(U[1], 5.0);
    EXPECT_LE(U[0], 0.0);
    EXPECT_GE(U[2], 10.0);
    ASSERT_EQ(V.n, 3);
    EXPECT_EQ(V[1], 2.0);

    // A cubic direction with few lines is refined by one value per interval.
    std::unique_ptr<NurbsSurf> patch(bicubic());
    refineGridByCurvature(*patch, 0.1, U, V);
    EXPECT_GE(U.n, 5);
    EXPECT_LE(U[0], 0.0);
    EXPECT_GE(U[U.n - 1], 1.0);
}

TEST(FacetingGrid, InsideContourWalksTheOutline)
{
    const int nu = 5, nv = 5;
    std::vector<unsigned char> flags(nu * nv, 0);
    Vector U(nu), V(nv);
    for (int i = 0; i < nu; ++i) U[i] = V[i] = i;
    CVertexList out;
    traceInsideContour(flags.data(), nu, nv, out, U, V);
    EXPECT_EQ(out.count(), 0);

    flags[2 + 2 * nu] = 1;
    traceInsideContour(flags.data(), nu, nv, out, U, V);
    ASSERT_EQ(out.count(), 1);
    EXPECT_EQ((*out.vertex(0))[0], 2.0);

    // A 3 x 3 block: its eight border nodes, once each, the centre left out.
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) flags[i + j * nu] = 1;
    out.clear();
    traceInsideContour(flags.data(), nu, nv, out, U, V);
    ASSERT_EQ(out.count(), 8);
    for (int k = 0; k < 8; ++k) {
        const CVertex<double, 3> &p = *out.vertex(k);
        EXPECT_FALSE(p[0] == 2.0 && p[1] == 2.0);
        EXPECT_EQ(std::fabs(p[0] - out.vertex(k + 1)->x()) + std::fabs(p[1] - out.vertex(k + 1)->y()), 1.0);
    }
    EXPECT_TRUE(isContourNode(tuple<int, 2>(1, 1), flags.data(), nu, nv));
    EXPECT_FALSE(isContourNode(tuple<int, 2>(2, 2), flags.data(), nu, nv));
    EXPECT_FALSE(isContourNode(tuple<int, 2>(-1, 2), flags.data(), nu, nv));
}

TEST(Faceter, CornerSteps)
{
    int i = 0, j = 0;
    EXPECT_TRUE(nextCorner(3, 4, 6, i, j));
    EXPECT_EQ(i, 3);
    EXPECT_EQ(j, 4);
    EXPECT_TRUE(prevCorner(3, 4, 0, i, j));
    EXPECT_EQ(j, 5);
    EXPECT_EQ(rotateCorner(6), 0);
    bool ok = true;
    EXPECT_EQ(captureStdout([&] { ok = thisCorner(0, 0, 3, i, j); }), "wrong this orientation !\n");
    EXPECT_FALSE(ok);
    EXPECT_EQ(captureStdout([&] { ok = nextCorner(0, 0, 8, i, j); }), "wrong next orientation !\n");
    EXPECT_EQ(captureStdout([&] { ok = prevCorner(0, 0, -2, i, j); }), "wrong prev orientation !\n");

    CVertexList square;
    for (auto c : {std::make_pair(0.5, 0.5), std::make_pair(3.0, 0.5), std::make_pair(3.0, 3.0),
                   std::make_pair(0.5, 3.0)})
        square.addVertex(CVertex<double, 3>(c.first, c.second, 0.0));
    Vector U(3), V(3);
    for (int k = 0; k < 3; ++k) U[k] = V[k] = k;
    CVertex<double, 3> corner, next, prev;
    int d = -1, e = -1;
    ASSERT_TRUE(cutCellCorner(0, 0, U, V, 4, corner, next, prev, square, d, e));
    EXPECT_EQ(corner.x(), 1.0);
    EXPECT_NEAR(next.x(), 0.5, 1e-12);  // toward (0, 1)
    EXPECT_EQ(d, 3);
    EXPECT_NEAR(prev.y(), 0.5, 1e-12);  // toward (1, 0)
    EXPECT_EQ(e, 0);
    EXPECT_EQ(captureStdout([&] { ok = cutCellCorner(2, 0, U, V, 2, corner, next, prev, square, d, e); }),
              "wrong indices!=3\n");
    EXPECT_FALSE(ok);
}

TEST(Faceter, UntrimmedFaceGivesItsGrevilleQuads)
{
    CFace face(bicubic(), nullptr);
    face.SenseData = true;
    CFaceter f;
    EXPECT_EQ(f.facetFace(face), 9);
    EXPECT_NEAR(f.quads[0].u[1], 1.0 / 3.0, 1e-12);
    EXPECT_GT(quadArea(f.quads[0]), 0.0);  // not reversed
    EXPECT_NEAR(coveredArea(f), 1.0, 1e-12);
    // CFace::facet adds no wireframe copy of them.
    face.facet();
    ASSERT_NE(face.faceter, nullptr);
    EXPECT_EQ(face.faceter->quads.count, 9);
    EXPECT_EQ(face.faceter->polylines.count, 0);
}

TEST(Faceter, QuadsOnlyCellsSplitByInsideCorners)
{
    struct Case {
        const char *name;
        std::unique_ptr<CFace> face;
        int quads;
        double area;
    };
    Case cases[] = {
        // One inside corner: the cut triangle becomes three quads.
        {"one", polygonFace(3, 3, {{-0.5, -0.5}, {1.3, -0.5}, {-0.5, 1.3}}, 2, 1.0), 3, 0.32},
        // Two adjacent inside corners in every cell of the bottom row: one quad each.
        {"two", polygonFace(3, 3, {{-0.5, -0.5}, {3.5, -0.5}, {3.5, 0.5}, {-0.5, 0.5}}, 2, 1.0), 3, 1.5},
        // Three inside corners in the top right cell: five quads, plus 8 whole cells.
        {"three", polygonFace(3, 3, {{-0.5, -0.5}, {3.5, -0.5}, {3.5, 2.0}, {2.0, 3.5}, {-0.5, 3.5}}, 2, 1.0),
         8 + 5, 9.0 - 0.125},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        CFaceter f;
        EXPECT_EQ(f.facetFace(*c.face), c.quads);
        EXPECT_EQ(f.triangles.count, 0);
        for (int q = 0; q < f.quads.count; ++q) EXPECT_GT(quadArea(f.quads[q]), 0.0);
        EXPECT_NEAR(coveredArea(f), c.area, 1e-5);
    }
}

TEST(Faceter, HoleIsCoveredUpToItsLoop)
{
    // The plane [0, 10]^2 with a 40-gon hole of radius 2.3 about (5.1, 4.9), a grid of unit cells.
    NurbsSurf *plane = makeParameterPlane(0, 10, 0, 10);
    CFace face(plane);
    CLoop *hole = new CLoop;
    const int n = 40;
    double holeArea = 0.0;
    for (int k = 0; k < n; ++k) {
        const double a0 = 2 * M_PI * k / n, a1 = 2 * M_PI * (k + 1) / n;
        hole->curves.append(face_test::uvSegment(plane, 5.1 + 2.3 * std::cos(a0), 4.9 + 2.3 * std::sin(a0),
                                                 5.1 + 2.3 * std::cos(a1), 4.9 + 2.3 * std::sin(a1)));
        holeArea += 0.5 * 2.3 * 2.3 * std::sin(a1 - a0);
    }
    ASSERT_TRUE(face.addInnerLoop(hole));
    face.MeshType = 0;
    face.MeshDistance = 1.0;
    face.SenseData = true;
    CFaceter f;
    EXPECT_EQ(f.facetFace(face), f.quads.count);
    EXPECT_GT(f.triangles.count, 0);
    // Reversed face: every piece turns clockwise, and together they cover the domain less the hole.
    for (int q = 0; q < f.quads.count; ++q) EXPECT_LT(quadArea(f.quads[q]), 0.0);
    for (int t = 0; t < f.triangles.count; ++t) {
        const triDataType &tri = f.triangles[t];
        EXPECT_LT(triangleArea(tri), 0.0);
        const double cu = (tri.u[0] + tri.u[1] + tri.u[2]) / 3 - 5.1, cv = (tri.v[0] + tri.v[1] + tri.v[2]) / 3 - 4.9;
        EXPECT_GT(cu * cu + cv * cv, 2.2 * 2.2) << "triangle " << t;
    }
    EXPECT_NEAR(-coveredArea(f), 100.0 - holeArea, 1e-4);
}

TEST(Faceter, DelaunayFaceting)
{
    NurbsSurf *plane = makeParameterPlane(0, 7, 0, 10);
    CFace face(plane);
    ASSERT_TRUE(face.addInnerLoop(face_test::squareLoop(plane, 2, 2, 4, 4)));
    CFaceter f;
    const int n = f.facetFaceDelaunay(face);
    EXPECT_EQ(n, 8);  // loop points only: 8 points and one hole give 8 + 2 - 2 triangles
    EXPECT_NEAR(coveredArea(f), 66.0, 1e-9);

    CFaceter failing;
    TriangulatorCalls calls(1);
    captureStdout([&] { EXPECT_EQ(failing.facetFaceDelaunay(face, &calls), 0); });
    EXPECT_EQ(failing.triangles.count, 0);
    EXPECT_EQ(calls.switches, std::vector<std::string>{"zp"});

    CFace bare(makeParameterPlane(0, 1, 0, 1), nullptr);
    EXPECT_EQ(captureStdout([&] { EXPECT_EQ(f.facetFaceDelaunay(bare), 0); }),
              " no valid triangles possible pointCount = 0\n");
}

TEST(Faceter, IsoLineWireframe)
{
    // The unit square bounded by its own rectangle: the end u-lines moved inwards still cross.
    CFace face(makeParameterPlane(0, 1, 0, 1));
    face.MeshType = 40;
    CFaceter f;
    const int lines = f.facetFace(face);
    EXPECT_EQ(f.quads.count, 0);
    // 2 breakpoints refined by 5: 7 u-lines, 7 v-lines, one loop.
    EXPECT_EQ(lines, 7 + 7 + 1);
    EXPECT_EQ(f.polylines[0].count, 2);
    EXPECT_NEAR(f.polylines[0][0][0], 1e-6, 1e-7);
    EXPECT_EQ(f.polylines[6 + 7].count % 2, 0);
    EXPECT_EQ(f.polylines[14].count, 8);  // four corners, closed by pairs
    // Every v-line crosses every u-line once.
    EXPECT_GE(f.crossings.count, 7 * 7);
}

TEST(Faceter, AddCrossingsCountsEveryPairOfPieces)
{
    ZQ::List<ZQ::List<tuple<float, 2>>> lines;
    ZQ::List<tuple<float, 2>> uLine;
    for (float v : {0.0f, 1.0f, 1.0f, 2.0f}) uLine.append(tuple<float, 2>(0.5f, v));
    lines.append(uLine);
    ZQ::List<tuple<float, 2>> vLine;
    vLine.append(tuple<float, 2>(0.0f, 1.0f));
    vLine.append(tuple<float, 2>(1.0f, 1.0f));
    ZQ::List<tuple<float, 2>> out;
    // v = 1 lies on the shared end of both pieces: two crossings.
    EXPECT_EQ(CFaceter::addCrossings(lines, 1, vLine, out), 2);
    EXPECT_EQ(CFaceter::addCrossings(lines, 0, vLine, out), 0);
    EXPECT_EQ(out.count, 2);
    EXPECT_EQ(out[0][0], 0.5f);
}

TEST(Faceter, FewPiecesAddTheWireframe)
{
    // A 3 x 3 quad grid (9 quads) on a face bounded just beyond its domain: the wireframe comes
    // too.
    std::unique_ptr<CFace> nine = polygonFace(3, 3, {{-0.5, -0.5}, {3.5, -0.5}, {3.5, 3.5}, {-0.5, 3.5}}, 0, 1.0);
    nine->facet();
    ASSERT_NE(nine->faceter, nullptr);
    EXPECT_EQ(nine->faceter->quads.count, 9);
    EXPECT_GT(nine->faceter->polylines.count, 0);
    CFaceter *first = nine->faceter;
    nine->facet();
    EXPECT_EQ(nine->faceter, first);

    std::unique_ptr<CFace> sixteen = polygonFace(4, 4, {{-0.5, -0.5}, {4.5, -0.5}, {4.5, 4.5}, {-0.5, 4.5}}, 0, 1.0);
    sixteen->facet();
    EXPECT_EQ(sixteen->faceter->quads.count, 16);
    EXPECT_EQ(sixteen->faceter->polylines.count, 0);
}

TEST(Faceter, EndLinesAndNodesOnTheBoundary)
{
    // The face bounded by its own domain rectangle: the end u-lines move 1e-6 inwards, the nodes
    // on the lowest v-line (at the lower end of their inside interval) count as outside, those on
    // the highest (its upper end) as inside.  Quads only: the bottom row's cells have two inside
    // corners and give one quad each, reaching down to the boundary.
    CFace face(makeParameterPlane(0, 3, 0, 3));
    face.MeshType = 2;
    face.MeshDistance = 1.0;
    CFaceter f;
    ASSERT_EQ(f.facetFace(face), 9);
    EXPECT_EQ(f.quads[0].u[0], 1e-6);
    EXPECT_EQ(f.quads[f.quads.count - 1].u[1], 3.0 - 1e-6);
    int reachBottom = 0;
    for (int q = 0; q < f.quads.count; ++q) {
        EXPECT_GT(quadArea(f.quads[q]), 0.0);
        for (int k = 0; k < 4; ++k) reachBottom += f.quads[q].v[k] == 0.0 ? 1 : 0;
    }
    EXPECT_EQ(reachBottom, 3 * 2);
    EXPECT_NEAR(coveredArea(f), 9.0 - 6e-6, 1e-9);
}

// ---------------------------------------------------------------------------------------------
// Coverage: the pieces of a trimmed face cover its boundary polygon once, and nothing else.

namespace {

// The plane whose parameters [0, 1]^2 lie on [0, side]^2 in space.
NurbsSurf *scaledPlane(double side) { return face_test::makeUnitParameterPatch(side, side); }

// A clockwise n-gon of radius r about (cu, cv) as a loop.
CLoop *polygonHole(CParametricGeometry *surface, double cu, double cv, double r, int n)
{
    CLoop *loop = new CLoop;
    for (int k = 0; k < n; ++k) {
        const double a0 = -2 * M_PI * k / n, a1 = -2 * M_PI * (k + 1) / n;
        loop->curves.append(face_test::uvSegment(surface, cu + r * std::cos(a0), cv + r * std::sin(a0),
                                                 cu + r * std::cos(a1), cv + r * std::sin(a1)));
    }
    return loop;
}

double ngonArea(double r, int n) { return 0.5 * n * r * r * std::sin(2 * M_PI / n); }

// Strict crossing-number test of (u, v) against a closed ring of corners.
bool inRing(const double *us, const double *vs, int n, double u, double v)
{
    bool in = false;
    for (int k = 0, l = n - 1; k < n; l = k++)
        if ((vs[k] > v) != (vs[l] > v) && u < us[l] + (v - vs[l]) * (us[k] - us[l]) / (vs[k] - vs[l])) in = !in;
    return in;
}

double distanceToSegment(double u, double v, const CVertex<double, 3> &a, const CVertex<double, 3> &b)
{
    const double du = b[0] - a[0], dv = b[1] - a[1], l2 = du * du + dv * dv;
    double t = l2 > 0 ? ((u - a[0]) * du + (v - a[1]) * dv) / l2 : 0.0;
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    return std::hypot(u - a[0] - t * du, v - a[1] - t * dv);
}

// Probes an n x n grid of points of the domain (off the grid lines) against the pieces: every
// point inside the face lies in exactly one piece, every point outside (in a hole or beyond the
// outer loop) in none.  Points within `margin` of the boundary are passed over.  Answers the
// number of points that break the rule; `probed` counts the points tested.
int misplacedPoints(CFace &face, const CFaceter &f, double u0, double u1, double v0, double v1, int n,
                    double margin, int &probed)
{
    CVertexList &boundary = face.boundary;
    int bad = 0;
    probed = 0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const double u = u0 + (u1 - u0) * (i + 0.5073 + 0.0137 * (j % 7)) / n;
            const double v = v0 + (v1 - v0) * (j + 0.4969 + 0.0113 * (i % 5)) / n;
            bool near = false;
            for (int k = 0; k < boundary.count() && !near; ++k)
                near = distanceToSegment(u, v, *boundary.vertex(k), *boundary.vertex(k + 1)) < margin;
            if (near) continue;
            ++probed;
            int in = 0;
            for (int q = 0; q < f.quads.count; ++q) in += inRing(f.quads[q].u, f.quads[q].v, 4, u, v) ? 1 : 0;
            for (int t = 0; t < f.triangles.count; ++t)
                in += inRing(f.triangles[t].u, f.triangles[t].v, 3, u, v) ? 1 : 0;
            const bool inside = boundary.containsPoint(CVertex<double, 3>(u, v, 0.0));
            if (in != (inside ? 1 : 0)) ++bad;
        }
    return bad;
}

// The triangles whose centroid lies outside the boundary polygon.
int trianglesOutside(CFace &face, const CFaceter &f)
{
    int outside = 0;
    for (int t = 0; t < f.triangles.count; ++t) {
        const triDataType &tri = f.triangles[t];
        if (std::fabs(triangleArea(tri)) < 1e-14) continue;
        const CVertex<double, 3> c((tri.u[0] + tri.u[1] + tri.u[2]) / 3, (tri.v[0] + tri.v[1] + tri.v[2]) / 3, 0.0);
        outside += face.boundary.containsPoint(c) ? 0 : 1;
    }
    return outside;
}

struct CoverageCase {
    std::string name;
    std::unique_ptr<CFace> face;
    double area;       // of the face in (u, v)
    double extent;     // the parameter domain [0, extent]^2
    bool keepsCells;   // the cut cells are kept (quads in the result)
};

// Up to five round holes (24-gons) at random places in the square [0.113, 0.887]^2 (off the
// grid lines) of a 10 x 10 plane, none touching another or the outer loop; the numbers come from
// a fixed linear congruential sequence.
CoverageCase randomFace(unsigned seed)
{
    unsigned state = seed;
    state = ((state >> 16) ^ state) * 0x45d9f3bu;
    state = ((state >> 16) ^ state) * 0x45d9f3bu;
    state = (state >> 16) ^ state;
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) / double(1u << 24);
    };
    NurbsSurf *plane = scaledPlane(10.0);
    std::unique_ptr<CFace> face(new CFace(plane, nullptr));
    face->setOuterLoop(face_test::squareLoop(plane, 0.113, 0.113, 0.887, 0.887));
    double area = 0.774 * 0.774;
    std::vector<std::array<double, 3>> holes;
    const int wanted = 1 + int(next() * 5);
    for (int tries = 0; tries < 200 && int(holes.size()) < wanted; ++tries) {
        const double r = 0.02 + 0.12 * next(), cu = 0.12 + r + (0.76 - 2 * r) * next(),
                     cv = 0.12 + r + (0.76 - 2 * r) * next();
        bool apart = true;
        for (const auto &h : holes) apart = apart && std::hypot(h[0] - cu, h[1] - cv) > h[2] + r + 0.005;
        if (!apart) continue;
        holes.push_back({cu, cv, r});
        EXPECT_TRUE(face->addInnerLoop(polygonHole(plane, cu, cv, r, 24)));
        area -= ngonArea(r, 24);
    }
    face->MeshType = 0;
    face->MeshDistance = 0.5;
    return {"random " + std::to_string(seed), std::move(face), area, 1.0, false};
}

}  // namespace

TEST(Faceter, PiecesCoverTheFaceOnce)
{
    std::vector<CoverageCase> cases;
    {
        // The outer loop 1e-9 below a grid line: the nodes on that line must not lose the row of
        // cells above it.
        std::unique_ptr<CFace> face = polygonFace(10, 10, {{0.5, 2 - 1e-9}, {9.5, 2 - 1e-9}, {9.5, 8}, {0.5, 8}}, 0, 1.0);
        cases.push_back({"loop just below a grid line", std::move(face), 54.0, 10.0, false});
    }
    {
        // A hole near the outer loop: cells crossed by both loops.
        NurbsSurf *plane = scaledPlane(10.0);
        std::unique_ptr<CFace> face(new CFace(plane, nullptr));
        face->setOuterLoop(face_test::squareLoop(plane, 0.13, 0.13, 0.87, 0.87));
        EXPECT_TRUE(face->addInnerLoop(polygonHole(plane, 0.53, 0.47, 0.3, 24)));
        face->MeshType = 0;
        face->MeshDistance = 1.0;
        cases.push_back({"cells crossed by two loops", std::move(face), 0.74 * 0.74 - ngonArea(0.3, 24), 1.0, false});
    }
    {
        // A hole inside one cell, crossing none of its edges (the face's default spacing 10 on a
        // 10 x 10 face: one cell).
        NurbsSurf *plane = scaledPlane(10.0);
        std::unique_ptr<CFace> face(new CFace(plane));
        EXPECT_TRUE(face->addInnerLoop(polygonHole(plane, 0.5, 0.5, 0.3, 24)));
        face->MeshType = 0;
        cases.push_back({"hole within one cell", std::move(face), 1.0 - ngonArea(0.3, 24), 1.0, false});
    }
    for (int meshType : {0, 1, 2}) {
        // The ordinary case: a hole well inside, unit cells (MeshType 1 lays a grid of two by two
        // cells on the plane, each crossed by both loops: no whole cell; MeshType 2 keeps its
        // chords where they follow the loops).
        NurbsSurf *plane = makeParameterPlane(0, 10, 0, 10);
        std::unique_ptr<CFace> face(new CFace(plane, nullptr));
        face->setOuterLoop(face_test::squareLoop(plane, 0.5, 0.5, 9.5, 9.5));
        EXPECT_TRUE(face->addInnerLoop(polygonHole(plane, 5.1, 4.9, 2.3, 40)));
        face->MeshType = meshType;
        face->MeshDistance = 1.0;
        face->MeshArcTol = 0.01;
        cases.push_back({"ordinary, MeshType " + std::to_string(meshType), std::move(face),
                         81.0 - ngonArea(2.3, 40), 10.0, meshType != 1});
    }
    for (unsigned seed = 1; seed <= 12; ++seed) cases.push_back(randomFace(seed));

    for (CoverageCase &c : cases) {
        SCOPED_TRACE(c.name);
        CFaceter f;
        captureStdout([&] { f.facetFace(*c.face); });
        const double covered = coveredArea(f);
        EXPECT_NEAR(covered, c.area, 1e-3 * c.area);
        EXPECT_EQ(trianglesOutside(*c.face, f), 0);
        int probed = 0;
        EXPECT_EQ(misplacedPoints(*c.face, f, 0, c.extent, 0, c.extent, 80, 1e-4 * c.extent, probed), 0);
        EXPECT_GT(probed, 80 * 80 / 2);
        if (c.keepsCells) {
            EXPECT_GT(f.quads.count, 0);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// On the surface as well as on the trim: faces of known area over u in [0, 1], v in [0, 10],
// faceted at coarse and fine settings.

namespace {

// The plane 7.854 x 10 (z = 0) over the parameters [0, 1] x [0, 10].
NurbsSurf *flatSheet()
{
    const knots ku(1, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    const knots kv(1, 1, 0.0, 10.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf *s = new NurbsSurf(&ku, &kv);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) s->setControlPoint(i, j, Vector(7.854 * i, 10.0 * j, 0.0));
    return s;
}

// A bicubic sheet of the same size with waves of about 0.5 in z, three spans each way.
NurbsSurf *wavySheet()
{
    const knots ku(5, 3, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    const knots kv(5, 3, 0.0, 10.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf *s = new NurbsSurf(&ku, &kv);
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j)
            s->setControlPoint(i, j, Vector(7.854 * i / 5, 10.0 * j / 5, 0.6 * std::sin(1.9 * i) * std::cos(1.7 * j)));
    return s;
}

struct SurfaceFace {
    const char *name;
    std::unique_ptr<CFace> face;
    double area;  // in (u, v), with the exact loops
};

// The surface trimmed to the outer rectangle (its whole domain when `inset` is 0) with one or two
// elliptic holes, round in space on the cylinder (half axes 0.6 / 7.854 in u, 0.6 in v).
SurfaceFace surfaceFace(const char *name, NurbsSurf *surface, double inset, int holes)
{
    std::unique_ptr<CFace> face;
    double area = (1.0 - 2 * inset) * (10.0 - 20 * inset);
    if (inset > 0) {
        face.reset(new CFace(surface, nullptr));
        face->setOuterLoop(face_test::squareLoop(surface, inset, 10 * inset, 1 - inset, 10 - 10 * inset));
    } else {
        face.reset(new CFace(surface));
    }
    const double centres[2][2] = {{0.3, 3.0}, {0.68, 6.8}}, ru = 0.6 / 7.854, rv = 0.6;
    for (int h = 0; h < holes; ++h) {
        EXPECT_TRUE(face->addInnerLoop(face_test::ellipseLoop(surface, centres[h][0], centres[h][1], ru, rv)));
        area -= M_PI * ru * rv;
    }
    return {name, std::move(face), area};
}

double polygonArea(const CVertexList &ring)
{
    double twice = 0.0;
    for (int k = 0; k < ring.count(); ++k)
        twice += (*ring.vertex(k))[0] * (*ring.vertex(k + 1))[1] - (*ring.vertex(k + 1))[0] * (*ring.vertex(k))[1];
    return 0.5 * twice;
}

}  // namespace

TEST(Faceter, PiecesStayOnTheSurfaceAndCoverTheTrim)
{
    struct Setting {
        int meshType;
        double meshDistance;
    };
    // Coarse and fine (MeshType 1: MeshArcTol 0.01); the finest only on the quarter cylinder with
    // two holes, whose cells the others' would only repeat at more cost.
    const std::vector<Setting> settings = {{0, 1.0}, {0, 0.3}, {1, 0.0}, {2, 1.0}, {2, 0.3}};
    const std::vector<Setting> finest = {{0, 0.15}, {2, 0.15}};
    for (int holes : {1, 2}) {
        std::vector<SurfaceFace> faces;
        faces.push_back(surfaceFace("plane", flatSheet(), 0.05, holes));
        faces.push_back(surfaceFace("quarter cylinder", face_test::makeQuarterCylinder(5.0, 10.0), 0.0, holes));
        faces.push_back(surfaceFace("wavy bicubic", wavySheet(), 0.02, holes));
        for (SurfaceFace &c : faces) {
            std::vector<Setting> runs = settings;
            if (holes == 2 && std::string(c.name) == "quarter cylinder")
                runs.insert(runs.end(), finest.begin(), finest.end());
            for (const Setting &s : runs) {
                SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(holes) + " holes, MeshType " +
                             std::to_string(s.meshType) + ", MeshDistance " + std::to_string(s.meshDistance));
                CFace &face = *c.face;
                face.MeshType = s.meshType;
                face.MeshDistance = s.meshDistance;
                face.MeshArcTol = 0.01;
                CFaceter f;
                const std::string out = captureStdout([&] { f.facetFace(face); });
                const face_test::FacetingFigures r = face_test::facetingFigures(face, f);
                // The trim polygon's chords cut off a little of the exact loops; the pieces may
                // differ from the exact area by that and by the end u-lines pulled in (1e-6).
                const double sag = std::fabs(polygonArea(face.boundary) - c.area);
                EXPECT_NEAR(r.uvArea, c.area, sag + 1e-5 * c.area);
                EXPECT_EQ(r.outside, 0);
                EXPECT_EQ(face_test::misplacedSamples(face, f, 0, 1, 0, 10, 100, 1e-4), 0);
                // Every piece as near the surface as a cut cell, or the line that says it is not.
                const double cells = face_test::gridCellDistance(face, 0, 1, 0, 10);
                if (r.distance > cells * (1 + 1e-9) + 1e-12)
                    EXPECT_NE(out.find("off the surface"), std::string::npos) << r.distance << " > " << cells;
                else
                    EXPECT_EQ(out, "");
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Small holes and loops that make no face.

namespace {

// The pieces that do not lie within one cell of the face's faceting grid (the cut cells' pieces
// all do; those of the face's domain triangulated whole do not).
int piecesAcrossCells(CFace &face, const CFaceter &f)
{
    Vector U, V;
    face_test::facetingGrid(face, U, V);
    double extent = 0.0;
    for (int k = 0; k < face.boundary.count(); ++k)
        for (int c = 0; c < 2; ++c) extent = std::max(extent, std::fabs((*face.boundary.vertex(k))[c]));
    const double slack = 1e-9 * extent;
    const auto across = [&](const double *u, const double *v, int n) {
        const double ulo = *std::min_element(u, u + n), uhi = *std::max_element(u, u + n);
        const double vlo = *std::min_element(v, v + n), vhi = *std::max_element(v, v + n);
        const int i = int(std::upper_bound(U.data, U.data + U.n, ulo + slack) - U.data);
        const int j = int(std::upper_bound(V.data, V.data + V.n, vlo + slack) - V.data);
        return i < 1 || i >= U.n || j < 1 || j >= V.n || uhi > U[i] + slack || vhi > V[j] + slack;
    };
    int count = 0;
    for (int q = 0; q < f.quads.count; ++q) count += across(f.quads[q].u, f.quads[q].v, 4) ? 1 : 0;
    for (int t = 0; t < f.triangles.count; ++t) count += across(f.triangles[t].u, f.triangles[t].v, 3) ? 1 : 0;
    return count;
}

}  // namespace

TEST(Faceter, SmallHoleIsKept)
{
    // A plate of side L (1 m, or 1000 in millimetres) with a round hole of 0.5 mm, at the face's
    // default setting (MeshType 1) and at a grid of 300 mm, the plate where the numbers are
    // small and shifted away from the origin, the hole well inside, on the middle node and
    // beside the outer loop.
    struct Setting {
        int meshType;
        double meshDistance;  // of the side
    };
    for (double side : {1.0, 1000.0})
        for (const std::array<double, 2> &shift : {std::array<double, 2>{0, 0}, {1.5, 0.75}, {-37, 12}})
            for (const std::array<double, 2> &at : {std::array<double, 2>{0.3712, 0.4123}, {0.5, 0.5}, {4e-4, 0.61}})
                for (const Setting &setting : {Setting{1, 0.0}, Setting{0, 0.3}, Setting{2, 0.3}}) {
                    const double u0 = shift[0] * side, v0 = shift[1] * side, r = 2.5e-4 * side;
                    const double cu = u0 + at[0] * side, cv = v0 + at[1] * side;
                    SCOPED_TRACE("side " + std::to_string(side) + ", plate at (" + std::to_string(u0) + ", " +
                                 std::to_string(v0) + "), hole at (" + std::to_string(at[0]) + ", " +
                                 std::to_string(at[1]) + "), MeshType " + std::to_string(setting.meshType));
                    NurbsSurf *plane = makeParameterPlane(u0, u0 + side, v0, v0 + side);
                    CFace face(plane);
                    ASSERT_TRUE(face.addInnerLoop(face_test::ellipseLoop(plane, cu, cv, r, r)));
                    face.MeshType = setting.meshType;
                    face.MeshDistance = setting.meshDistance * side;
                    CFaceter f;
                    EXPECT_EQ(captureStdout([&] { f.facetFace(face); }), "");
                    // Around the hole every point of the face lies in one piece, none in the hole.
                    EXPECT_EQ(face_test::misplacedSamples(face, f, cu - 3 * r, cu + 3 * r, cv - 3 * r, cv + 3 * r, 40,
                                                          1e-3 * r),
                              0);
                    EXPECT_EQ(trianglesOutside(face, f), 0);
                }
}

TEST(Faceter, HoleThatBoundsNothingIsNamed)
{
    // A slit: the hole runs from a point to another and back.  No piece can keep it.
    for (int meshType : {0, 1, 2}) {
        SCOPED_TRACE(meshType);
        NurbsSurf *plane = makeParameterPlane(0, 10, 0, 10);
        CFace face(plane);
        ASSERT_TRUE(face.addInnerLoop(polygonLoop(plane, {{3, 4}, {6, 5}})));
        face.MeshType = meshType;
        face.MeshDistance = 3.0;
        CFaceter f;
        const std::string out = captureStdout([&] { f.facetFace(face); });
        EXPECT_EQ(out, "faceting: face in u [0, 10] v [0, 10] with 2 loops: hole 1 in u [3, 6] v [4, 5] is not kept by "
                       "the pieces of its cells\n");
    }
}

TEST(Faceter, LoopsThatMakeNoFaceAreNamed)
{
    // A hole that crosses the outer loop or another hole, lies outside the outer loop or inside
    // another hole, or encloses the outer loop: no faceting covers a face there.  The line names
    // the first such hole, before any refinement of the face's domain: the pieces are the cut
    // cells'.
    struct Case {
        std::string name;
        std::array<double, 4> outer;                   // the square [a, c] x [b, d] as (a, b, c, d)
        std::vector<std::array<double, 3>> holes;      // circles (centre u, centre v, radius)
        std::string says;
    };
    const std::vector<Case> planeCases = {
        {"hole enclosing the outer loop", {4, 4, 6, 6}, {{5, 5, 3}}, "hole 1 encloses the outer loop"},
        {"hole outside the outer loop", {1, 1, 5, 9}, {{7.5, 5, 1}}, "hole 1 lies outside the outer loop"},
        {"holes crossing", {0.5, 0.5, 9.5, 9.5}, {{4, 5, 1.5}, {5.5, 5, 1.5}}, "hole 1 crosses hole 2"},
        {"hole inside a hole", {0.5, 0.5, 9.5, 9.5}, {{5, 5, 3}, {5, 5.5, 1}}, "hole 2 lies inside hole 1"},
    };
    const auto check = [](CFace &face, const std::string &says, double cells) {
        CFaceter f;
        const std::string out = captureStdout([&] { f.facetFace(face); });
        EXPECT_EQ(out.rfind("faceting: face in u [", 0), 0u) << out;
        EXPECT_NE(out.find(" loops: " + says + "\n"), std::string::npos) << out;
        EXPECT_EQ(testsupport::countOf(out, "\n"), 1) << out;
        EXPECT_EQ(piecesAcrossCells(face, f), 0);
        const face_test::FacetingFigures r = face_test::facetingFigures(face, f);
        EXPECT_LE(r.distance, cells * (1 + 1e-9));
        EXPECT_EQ(r.outside, 0);
    };
    // Every method at scale 1; the scaled and shifted faces (whose loops the edge conversion's
    // absolute tolerance makes dense at 1000) at MeshType 0.
    for (const Case &c : planeCases)
        for (double k : {1.0, 1e-3, 1e3})
            for (int meshType : {0, 1, 2}) {
                if (k != 1.0 && meshType != 0) continue;
                SCOPED_TRACE(c.name + ", scale " + std::to_string(k) + ", MeshType " + std::to_string(meshType));
                const double du = 37 * k, dv = -12 * k;
                NurbsSurf *plane = makeParameterPlane(du, du + 10 * k, dv, dv + 10 * k);
                CFace face(plane, nullptr);
                face.setOuterLoop(face_test::squareLoop(plane, du + k * c.outer[0], dv + k * c.outer[1],
                                                        du + k * c.outer[2], dv + k * c.outer[3]));
                for (const std::array<double, 3> &h : c.holes)
                    face.addInnerLoop(face_test::ellipseLoop(plane, du + k * h[0], dv + k * h[1], k * h[2], k * h[2]));
                face.MeshType = meshType;
                face.MeshDistance = k;
                face.MeshArcTol = 0.01 * k;
                check(face, c.says, 1e-12 * 50 * k);  // a plane: rounding
            }

    // A hole across the outer loop of a quarter cylinder, the outer loop also leaving the domain.
    for (double outerStart : {0.05, -0.05})
        for (int meshType : {0, 1, 2}) {
            if (outerStart < 0 && meshType != 0) continue;  // beyond the domain only the length grid reaches
            SCOPED_TRACE("quarter cylinder from u " + std::to_string(outerStart) + ", MeshType " +
                         std::to_string(meshType));
            NurbsSurf *surface = face_test::makeQuarterCylinder(5.0, 10.0);
            CFace face(surface, nullptr);
            face.setOuterLoop(face_test::squareLoop(surface, outerStart, 0.5, 0.95, 9.5));
            ASSERT_TRUE(face.addInnerLoop(face_test::ellipseLoop(surface, 0.93, 5.0, 0.06, 0.6)));
            face.MeshType = meshType;
            face.MeshDistance = 1.0;
            face.MeshArcTol = 0.01;
            check(face, "hole 1 crosses the outer loop", face_test::gridCellDistance(face, 0, 1, 0, 10));
        }
}
