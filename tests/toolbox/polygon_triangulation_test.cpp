/*
 * Tests the polygon triangulation wrappers: triangulatePolygon with and without quality
 * refinement, CVertexList::triangulate, triangulateFaceDomain and faceDomainInput on a parameter
 * plane with a hole, triangulatePolygonCorners and triangleSag. Local helpers turn flat x, y lists
 * into float polygons or rings, compute signed triangle areas, and check that a returned boundary
 * chain is closed and visits the input vertices in order. TriangulatorCalls records the switch
 * string of each triangulator call and can make calls fail, which drives the retry cases. Each
 * test checks both what is returned and what is left untouched on failure.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "toolbox/face_fixtures.h"
#include "nurbs/circle_primitives.h"
#include "nurbs/nurbs_surf.h"
#include "support/capture_output.h"
#include "toolbox/curve_helpers.h"
#include "toolbox/faceter.h"
#include "toolbox/polygon_triangulation.h"
#include "toolbox/topology.h"
#include "toolbox/vertex_list.h"

using testsupport::captureStdout;

namespace {

// Reads the list as interleaved x, y pairs; a trailing odd value is ignored because the loop needs
// i + 1 < size.
ZQ::List<CVertex<float, 2>> floatPolygon(const std::vector<double> &xy)
{
    ZQ::List<CVertex<float, 2>> polygon;
    for (std::size_t i = 0; i + 1 < xy.size(); i += 2)
        polygon.append(CVertex<float, 2>(static_cast<float>(xy[i]), static_cast<float>(xy[i + 1])));
    return polygon;
}

// Cross product of (b - a) and (c - a): positive when a, b, c turn counter-clockwise, e.g. (0,0),
// (1,0), (0,1) gives 1.
double twiceArea(const std::vector<double> &pts, int a, int b, int c)
{
    return (pts[2 * b] - pts[2 * a]) * (pts[2 * c + 1] - pts[2 * a + 1]) -
           (pts[2 * b + 1] - pts[2 * a + 1]) * (pts[2 * c] - pts[2 * a]);
}

using toolbox_test::shoelace;

// Copies the list into a vector so EXPECT_EQ can compare whole chains.
std::vector<int> chainOf(const ZQ::List<int> &boundary)
{
    return std::vector<int>(boundary.items, boundary.items + boundary.count);
}

// Whether the closed chain visits the input vertices 0 .. n-1 in the given direction (+1 the
// polygon's own order, -1 reversed), skipping added points.
bool runsLike(const std::vector<int> &chain, int n, int direction)
{
    // The last chain entry is skipped because it repeats the first; indices of n or more are
    // points the triangulator added.
    std::vector<int> inputs;
    for (std::size_t p = 0; p + 1 < chain.size(); ++p)
        if (chain[p] < n) inputs.push_back(chain[p]);
    if (static_cast<int>(inputs.size()) != n) return false;
    for (int i = 0; i < n; ++i)
        if (inputs[(i + 1) % n] != ((inputs[i] + direction) % n + n) % n) return false;
    return true;
}

// Both are counter-clockwise: the square has area 1, the L area 3.
const std::vector<double> kUnitSquare = {0, 0, 1, 0, 1, 1, 0, 1};
const std::vector<double> kLShape = {0, 0, 2, 0, 2, 1, 1, 1, 1, 2, 0, 2};

}  // namespace

TEST(TriangulatePolygon, FewerThanThreePointsTouchNothing)
{
    ZQ::List<int> boundary;
    boundary.append(7);
    TriangulatorOut out;
    // Pre-filled triangles and the boundary entry 7 show that a refused call touches neither
    // output.
    out.triangles = {1, 2, 3};
    EXPECT_FALSE(triangulatePolygon(floatPolygon({0, 0, 1, 0}), boundary, out, true));
    EXPECT_EQ(chainOf(boundary), std::vector<int>{7});
    EXPECT_EQ(out.triangles, (std::vector<int>{1, 2, 3}));
}

TEST(TriangulatePolygon, ChainIsClosedAndRunsTheWayThePolygonRuns)
{
    struct Case {
        const char *name;
        std::vector<double> xy;
        int direction;
    };
    // The clockwise cases still expect direction +1: the chain follows the polygon's own order
    // whichever way it turns.
    const std::vector<Case> cases = {
        {"triangle", {0, 0, 1, 0, 0, 1}, 1},
        {"clockwise triangle", {0, 0, 0, 1, 1, 0}, 1},
        {"L", kLShape, 1},
        {"clockwise comb", {0, 3, 1, 3, 1, 1, 2, 1, 2, 3, 3, 3, 3, 0, 0, 0}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int n = static_cast<int>(c.xy.size() / 2);
        ZQ::List<int> boundary;
        TriangulatorOut out;
        ASSERT_TRUE(triangulatePolygon(floatPolygon(c.xy), boundary, out, false));
        EXPECT_EQ(out.numberOfPoints(), n);
        EXPECT_EQ(out.numberOfTriangles(), n - 2);
        const std::vector<int> chain = chainOf(boundary);
        // One entry per input vertex plus the closing repeat, since without quality no point is
        // added.
        ASSERT_EQ(static_cast<int>(chain.size()), n + 1);
        EXPECT_EQ(chain.front(), chain.back());
        EXPECT_TRUE(runsLike(chain, n, c.direction));
    }
}

TEST(TriangulatePolygon, WithoutQualityAddedPointsAreAFailure)
{
    // The bow-tie's edges cross: the triangulator needs a point there.
    ZQ::List<int> boundary;
    boundary.append(3);
    TriangulatorOut out;
    // The edges of (0,0), (1,1), (1,0), (0,1) cross, so a plain run would need an added point and
    // fails instead.
    EXPECT_FALSE(triangulatePolygon(floatPolygon({0, 0, 1, 1, 1, 0, 0, 1}), boundary, out, false));
    EXPECT_EQ(out.numberOfTriangles(), 0);
    EXPECT_EQ(chainOf(boundary), std::vector<int>{3});
}

TEST(TriangulatePolygon, QualityBoundsAreaAndSteinerPoints)
{
    // The unit square: r = sqrt(4/3), area bound 1/6 as "0.16666667", budget 5n = 20.
    ZQ::List<int> boundary;
    TriangulatorOut out;
    ASSERT_TRUE(triangulatePolygon(floatPolygon(kUnitSquare), boundary, out, true));
    TriangulatorOut direct;
    TriangulatorIn in;
    in.points = kUnitSquare;
    in.segments = {0, 1, 1, 2, 2, 3, 3, 0};
    // Running the triangulator directly with this switch string gives the same points and
    // triangles, so the quality path passes exactly these switches.
    ASSERT_EQ(triangulate("zpa0.16666667S20", in, direct), 0);
    EXPECT_EQ(out.points, direct.points);
    EXPECT_EQ(out.triangles, direct.triangles);

    EXPECT_GT(out.numberOfPoints(), 4);
    // The triangulator adds at least one point and no more than the budget of 20.
    EXPECT_LE(out.numberOfPoints() - 4, 20);
    double sum = 0.0;
    for (int t = 0; t < out.numberOfTriangles(); ++t) {
        const double a = 0.5 * twiceArea(out.points, out.triangles[3 * t], out.triangles[3 * t + 1],
                                         out.triangles[3 * t + 2]);
        EXPECT_LE(a, 1.0 / 6.0 + 1e-9);
        sum += a;
    }
    // Every triangle stays under the area bound and together they cover the square exactly once.
    EXPECT_NEAR(sum, 1.0, 1e-12);

    // The chain is closed, starts at an input vertex, passes every boundary point once and runs
    // counter-clockwise like the square.
    const std::vector<int> chain = chainOf(boundary);
    ASSERT_GE(chain.size(), 5u);
    EXPECT_EQ(chain.front(), chain.back());
    EXPECT_LT(chain.front(), 4);
    // The chain holds one entry per boundary segment plus the closing repeat, so each boundary
    // point is passed once.
    EXPECT_EQ(static_cast<int>(chain.size()) - 1, out.numberOfSegments());
    EXPECT_TRUE(runsLike(chain, 4, 1));
    std::vector<double> walk;
    for (std::size_t p = 0; p + 1 < chain.size(); ++p) {
        walk.push_back(out.points[2 * chain[p]]);
        walk.push_back(out.points[2 * chain[p] + 1]);
    }
    // A positive shoelace area of 1 means the walk is counter-clockwise and encloses the whole
    // square.
    EXPECT_NEAR(shoelace(walk), 1.0, 1e-12);
}

TEST(TriangulatePolygon, FailedQualityRunIsRetriedWithoutPoints)
{
    ZQ::List<int> boundary;
    TriangulatorOut out;
    bool ok = false;
    // Going by the expectations below, failOnce makes the quality call fail and the retry succeed,
    // failTwice makes both calls fail, and failPlain fails the single plain call.
    TriangulatorCalls failOnce(1), failTwice(2), failPlain(1);
    const std::string text = captureStdout(
        [&] { ok = triangulatePolygon(floatPolygon(kLShape), boundary, out, true, &failOnce); });
    ASSERT_TRUE(ok);
    EXPECT_EQ(text, "caught an triangulation Exception !, retriangluating\n");
    EXPECT_EQ(out.numberOfPoints(), 6);
    EXPECT_EQ(out.numberOfTriangles(), 4);
    // The plain retry adds no point, so the chain holds the six L vertices plus the closing
    // repeat.
    EXPECT_EQ(boundary.count, 7);
    // The quality switches come first with a budget of 5n = 30; the retry then uses plain "zp".
    EXPECT_EQ(failOnce.switches, (std::vector<std::string>{"zpa0.30000000S30", "zp"}));

    // A second failure is the answer; without quality there is no retry.
    const std::string twice = captureStdout(
        [&] { ok = triangulatePolygon(floatPolygon(kLShape), boundary, out, true, &failTwice); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(out.numberOfTriangles(), 0);
    // Still 7 from the earlier call: a failed run leaves the boundary list as it was.
    EXPECT_EQ(boundary.count, 7);
    const std::string plain = captureStdout(
        [&] { ok = triangulatePolygon(floatPolygon(kLShape), boundary, out, false, &failPlain); });
    EXPECT_FALSE(ok);
    // Without quality there is no retry, so nothing is printed and only one "zp" call is recorded.
    EXPECT_EQ(plain, "");
    EXPECT_EQ(failPlain.switches, std::vector<std::string>{"zp"});
}

TEST(TriangulatePolygon, QualityChainOfAClockwisePolygon)
{
    // The L-shape turned clockwise and refined: the chain starts at an input vertex, runs
    // clockwise through the boundary points and encloses the L's area.
    const std::vector<double> xy = {0, 0, 0, 2, 1, 2, 1, 1, 2, 1, 2, 0};
    ZQ::List<int> boundary;
    TriangulatorOut out;
    ASSERT_TRUE(triangulatePolygon(floatPolygon(xy), boundary, out, true));
    EXPECT_GT(out.numberOfPoints(), 6);
    const std::vector<int> chain = chainOf(boundary);
    ASSERT_EQ(static_cast<int>(chain.size()) - 1, out.numberOfSegments());
    EXPECT_LT(chain.front(), 6);
    EXPECT_EQ(chain.front(), chain.back());
    // Direction +1 again: the chain keeps the polygon's clockwise order even after refinement.
    EXPECT_TRUE(runsLike(chain, 6, 1));
    std::vector<double> walk;
    for (std::size_t p = 0; p + 1 < chain.size(); ++p) {
        walk.push_back(out.points[2 * chain[p]]);
        walk.push_back(out.points[2 * chain[p] + 1]);
    }
    // The shoelace area is -3: the walk is clockwise and encloses the L's area of 3.
    EXPECT_NEAR(shoelace(walk), -3.0, 1e-12);
}

namespace {

// Clears the ring and adds each x, y pair at z = 0.5; the face areas below read only x and y.
void fillRingAtHalfHeight(CVertexList &ring, const std::vector<double> &xy)
{
    ring.clear();
    for (std::size_t i = 0; i + 1 < xy.size(); i += 2)
        ring.addVertex(CVertex<double, 3>(xy[i], xy[i + 1], 0.5));
}

double signedFaceArea(const CTGFace &f)
{
    const CVertex<double, 3> &a = *f.vertex(0), &b = *f.vertex(1), &c = *f.vertex(2);
    // Half the 2-D cross product of the face's first three vertices: its sign tells which way the
    // face turns.
    return 0.5 * ((b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]));
}

}  // namespace

TEST(VertexListTriangulate, SimpleRingsGiveKMinusTwoFacesTurningLikeTheRing)
{
    // A hexagon, the L, a comb with two slots, a clockwise pentagon, and a ring with a collinear
    // vertex at (1, 0).
    const std::vector<std::vector<double>> rings = {
        {0, 0, 2, 0, 3, 1, 2, 2, 0, 2, -1, 1},
        kLShape,
        {0, 0, 5, 0, 5, 3, 4, 3, 4, 1, 3, 1, 3, 3, 2, 3, 2, 1, 1, 1, 1, 3, 0, 3},
        {0, 0, 0, 2, 1, 3, 2, 2, 2, 0},        // clockwise
        {0, 0, 1, 0, 2, 0, 2, 1, 0, 1},        // a straight corner
    };
    for (std::size_t r = 0; r < rings.size(); ++r) {
        SCOPED_TRACE(r);
        CVertexList ring;
        fillRingAtHalfHeight(ring, rings[r]);
        const int k = ring.count();
        const double area = shoelace(rings[r]);
        ZQ::List<CTGFace *> faces;
        EXPECT_TRUE(ring.triangulate(faces));
        ASSERT_EQ(faces.count, k - 2);
        double sum = 0.0;
        for (int f = 0; f < faces.count; ++f) {
            EXPECT_EQ(faces[f]->owner, &ring);
            for (int c = 0; c < 3; ++c) EXPECT_TRUE(faces[f]->corner[c] >= 0 && faces[f]->corner[c] < k);
            const double a = signedFaceArea(*faces[f]);
            // A positive product means the face has the same sign as the ring's area, so clockwise
            // rings give clockwise faces.
            EXPECT_GT(a * area, 0.0) << "face " << f << " turns against the ring";
            sum += a;
        }
        EXPECT_NEAR(sum, area, 1e-12);
        // The faces belong to the caller and are released here before the next ring.
        faces.deleteAll();
    }
}

TEST(VertexListTriangulate, FailuresAreReported)
{
    CVertexList ring;
    ZQ::List<CTGFace *> faces;
    // Two points; crossing edges (the triangulator would have to add a point).
    fillRingAtHalfHeight(ring, {0, 0, 1, 0});
    EXPECT_FALSE(ring.triangulate(faces));
    fillRingAtHalfHeight(ring, {0, 0, 1, 1, 1, 0, 0, 1});
    EXPECT_FALSE(ring.triangulate(faces));
    // Both refusals hand out no faces.
    EXPECT_EQ(faces.count, 0);
    // A repeated point leaves the ring short of k - 2 triangles; those made are handed out.
    fillRingAtHalfHeight(ring, {0, 0, 1, 0, 1, 0, 1, 1, 0, 1});
    EXPECT_FALSE(ring.triangulate(faces));
    // Five vertices call for three triangles; the duplicate (1, 0) leaves only two, which are
    // still returned while the call answers false.
    EXPECT_EQ(faces.count, 2);
    faces.deleteAll();
}

// --- the parameter domain of a face -----------------------------------------------------------

namespace {

using face_test::makeParameterPlane;
using face_test::polygonLoop;
using face_test::squareLoop;

// The plane over [0, 7] x [0, 10] bounded by its rectangle, with the given hole loop (taken as it
// is, not oriented).
std::unique_ptr<CFace> planeFaceWithHole(std::initializer_list<std::pair<double, double>> hole)
{
    // The domain is 7 by 10, area 70; the 2 by 2 square hole used below leaves 66.
    NurbsSurf *plane = makeParameterPlane(0, 7, 0, 10);
    std::unique_ptr<CFace> face(new CFace(plane, squareLoop(plane, 0, 0, 7, 10)));
    // The hole goes in as a second loop after the rectangle, with its vertices in the order given.
    face->loops.append(polygonLoop(plane, hole));
    return face;
}

double triangleArea(const TriangulatorOut &out, int t)
{
    return 0.5 * twiceArea(out.points, out.triangles[3 * t], out.triangles[3 * t + 1], out.triangles[3 * t + 2]);
}

}  // namespace

TEST(TriangulateFaceDomain, HoleIsLeftOutUnderTheAreaBound)
{
    const std::unique_ptr<CFace> face = planeFaceWithHole({{2, 2}, {2, 4}, {4, 4}, {4, 2}});
    TriangulatorCalls calls;
    TriangulatorOut out;
    ASSERT_TRUE(triangulateFaceDomain(face.get(), out, &calls));
    // On success the triangulator is called once.
    ASSERT_EQ(calls.switches.size(), 1u);
    EXPECT_EQ(calls.switches[0], "zpa0.10000000S40");  // 70 / 700; 8 loop points
    double sum = 0.0;
    for (int t = 0; t < out.numberOfTriangles(); ++t) {
        const double a = triangleArea(out, t);
        EXPECT_GT(a, 0.0);
        sum += a;
        double uc = 0.0, vc = 0.0;
        // triangleSag also returns the triangle's parameter centroid in uc, vc, which must not
        // fall inside the hole.
        triangleSag(*face, out.points, out.triangles, uc, vc, t);
        EXPECT_FALSE(uc > 2 && uc < 4 && vc > 2 && vc < 4) << "triangle " << t << " in the hole";
    }
    EXPECT_NEAR(sum, 66.0, 1e-9);
    // The area bound needs more points than the budget of 5n: refinement stops there.
    EXPECT_GT(out.numberOfPoints(), 8);
    EXPECT_LE(out.numberOfPoints() - 8, 40);
    // The eight loop points keep their input numbers 0..7 in the output.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(out.inputIndex[i], i);
}

TEST(TriangulateFaceDomain, LoopWithoutInsidePointKeepsTheRegion)
{
    // A hole that is a slit: no corner centroid lies inside it.
    const std::unique_ptr<CFace> face = planeFaceWithHole({{3, 2}, {3, 5}});
    TriangulatorIn in;
    // Six input points: four rectangle corners and the two slit ends.
    const std::string text = captureStdout([&] { EXPECT_EQ(faceDomainInput(*face, in), 6); });
    EXPECT_EQ(text, "severe error: empty internal loop \n");
    EXPECT_TRUE(in.holes.empty());
    TriangulatorOut out;
    captureStdout([&] { ASSERT_TRUE(triangulateFaceDomain(face.get(), out)); });
    double sum = 0.0;
    for (int t = 0; t < out.numberOfTriangles(); ++t) sum += triangleArea(out, t);
    // The slit cuts out no area, so the triangles still cover all 70.
    EXPECT_NEAR(sum, 70.0, 1e-9);
}

TEST(TriangulateFaceDomain, FailuresAnswerFalse)
{
    const std::unique_ptr<CFace> face = planeFaceWithHole({{2, 2}, {2, 4}, {4, 4}, {4, 2}});
    TriangulatorOut out;
    TriangulatorCalls once(1), twice(2);
    std::string text = captureStdout([&] { EXPECT_TRUE(triangulateFaceDomain(face.get(), out, &once)); });
    EXPECT_EQ(text, "caught an triangulation Exception !, retriangluating\n");
    EXPECT_EQ(once.switches.back(), "zp");
    EXPECT_EQ(out.numberOfPoints(), 8);  // the retry adds no point
    // Both calls fail; the retry message is printed once before the second failure.
    text = captureStdout([&] { EXPECT_FALSE(triangulateFaceDomain(face.get(), out, &twice)); });
    EXPECT_EQ(text, "caught an triangulation Exception !, retriangluating\n");
    EXPECT_EQ(out.numberOfTriangles(), 0);
    // After the retry also fails, the output holds no points and no triangles.
    EXPECT_EQ(out.numberOfPoints(), 0);

    // A null face and a face built with no loop both answer false.
    EXPECT_FALSE(triangulateFaceDomain(nullptr, out));
    CFace bare(makeParameterPlane(0, 1, 0, 1), nullptr);
    EXPECT_FALSE(triangulateFaceDomain(&bare, out));
}

TEST(TriangulatePolygonCorners, LShapeGivesFourTrianglesOfPolygonIndices)
{
    ZQ::List<int> corners;
    corners.append(42);
    ASSERT_TRUE(triangulatePolygonCorners(floatPolygon(kLShape), corners));
    // Four triangles of three corners each, every corner an index into the six L vertices; the
    // earlier 42 is gone.
    ASSERT_EQ(corners.count, 12);
    double sum = 0.0;
    for (int t = 0; t < 4; ++t) {
        for (int k = 0; k < 3; ++k) EXPECT_TRUE(corners[3 * t + k] >= 0 && corners[3 * t + k] < 6);
        sum += 0.5 * twiceArea(kLShape, corners[3 * t], corners[3 * t + 1], corners[3 * t + 2]);
    }
    // The triangles cover the L's area of 3.
    EXPECT_NEAR(sum, 3.0, 1e-12);
    ZQ::List<int> untouched;
    untouched.append(1);
    EXPECT_FALSE(triangulatePolygonCorners(floatPolygon({0, 0, 1, 1, 1, 0, 0, 1}), untouched));
    // A refused polygon leaves the list with its single entry.
    EXPECT_EQ(untouched.count, 1);
}

TEST(TriangleSag, FlatPatchAndSphere)
{
    const std::vector<double> points = {0.2, 0.2, 0.6, 0.2, 0.3, 0.7};
    const std::vector<int> triangle = {0, 1, 2};
    CFace flat(makeParameterPlane(0, 1, 0, 1));
    double uc = 0.0, vc = 0.0;
    // A flat patch gives zero sag; the centroid is (0.2 + 0.6 + 0.3) / 3 = 1.1 / 3 in u and (0.2 +
    // 0.2 + 0.7) / 3 in v.
    EXPECT_NEAR(triangleSag(flat, points, triangle, uc, vc, 0), 0.0, 1e-15);
    EXPECT_NEAR(uc, 1.1 / 3.0, 1e-15);
    EXPECT_NEAR(vc, 1.1 / 3.0, 1e-15);

    // On a sphere the centroid's surface point stands off the corners' plane by about the
    // sagitta R - d (d the plane's distance from the centre).
    const double R = 5.0;
    CFace sphere(sphereSurface(Vector(0.0, 0.0, 0.0), R));
    // The parameter ranges are read from the surface, so the corners sit at fixed fractions of
    // whatever range the sphere has.
    const double u0 = sphere.baseSurface->startU(), u1 = sphere.baseSurface->endU();
    const double v0 = sphere.baseSurface->startV(), v1 = sphere.baseSurface->endV();
    const std::vector<double> uv = {u0 + 0.45 * (u1 - u0), v0 + 0.30 * (v1 - v0), u0 + 0.55 * (u1 - u0),
                                    v0 + 0.30 * (v1 - v0), u0 + 0.50 * (u1 - u0), v0 + 0.40 * (v1 - v0)};
    const double sag = triangleSag(sphere, uv, triangle, uc, vc, 0);
    Vector p[3];
    for (int k = 0; k < 3; ++k) p[k] = sphere.baseSurface->pointAt(uv[2 * k], uv[2 * k + 1]);
    const double a[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
    const double b[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
    double n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // The distance of the corners' plane from the centre at the origin: |p0 · n| / |n|.
    const double d = std::fabs(p[0][0] * n[0] + p[0][1] * n[1] + p[0][2] * n[2]) / len;
    ASSERT_GT(R - d, 1e-3);
    // Only the size of the sag is compared, within 20 % of R - d.
    EXPECT_NEAR(std::fabs(sag), R - d, 0.2 * (R - d));
}
