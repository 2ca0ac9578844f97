// Fit hits under a surface, the orientation vote, and the snap and planar modes of the surface
// fit.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "mesh/fit_hits.h"
#include "mesh/measure_surface.h"
#include "mesh/surface_fit.h"
#include "display/color_coding.h"
#include "nurbs/relation_constraint.h"
#include "numerics/plane_fit.h"
#include "numerics/progress.h"
#include "support/gl_offscreen.h"
#include "surface_fit_fixtures.h"

using namespace fitfixture;
using testsupport::captureStdout;
using testsupport::countOf;

namespace {

// A paraboloid with minimum 0 at (0.5, 0.5), rising to 0.15 at the corners of the unit square.
double bowl(double x, double y) { return 0.3 * ((x - 0.5) * (x - 0.5) + (y - 0.5) * (y - 0.5)); }

// The flat mesh z = 0 over [-0.53, 1.47] x [-0.51, 1.49].
void flatMesh(CFlatMesh &mesh, double flipX = DBL_MAX) { buildHeightField(mesh, 20, 0.1, zeroHeight, flipX); }

// Runs selectFitHits with the three middle flags and the last flag off, zero for the double
// argument, and output captured, returning its record count.
int hits(NurbsSurf *s, Mesh::CBaseMesh *mesh, CMessPunktArray &points, bool snap, bool sameSide = false,
         double cosLimit = -1.0, bool *vote = nullptr, CProgress *progress = nullptr)
{
    int n = 0;
    captureStdout([&] {
        n = selectFitHits(s, mesh, points, snap, false, false, sameSide, progress, 0.0, cosLimit, vote, false);
    });
    return n;
}

// A progress that asks to stop at its given step.
class CStopAt : public CProgress {
public:
    // A progress that counts the steps it is given and reports an abort once the count reaches
    // limit.
    explicit CStopAt(int limit) : limit(limit), steps(0) {}
    bool isAborted() override { return steps >= limit; }
    void start(int, int) override {}
    void step(int n) override { steps += n; }
    void resetCount(int) override {}
    bool setText(const char *) override { return true; }
    const char *text() override { return ""; }
    void setAbort(bool) override {}
    int limit, steps;
};

}  // namespace

TEST(FitHits, FineSamplesOfAFlatPatchBelowAFlatMesh)
{
    CFlatMesh mesh;
    flatMesh(mesh);
    std::unique_ptr<NurbsSurf> s(flatPatch(4, 3, -0.5));
    CMessPunktArray points;
    // The cubic Greville abscissae 0, 1/3, 2/3, 1 refined by 3 give 13 samples per direction, and
    // 13 * 13 = 169. The patch lies 0.5 below the mesh, so dist2 = 0.25.
    ASSERT_EQ(hits(s.get(), &mesh, points, false), 169);
    for (int k = 0; k < points.count; ++k) {
        const MessPunkt &p = points.items[k];
        EXPECT_NEAR(p.dist2, 0.25, 1e-6);
        EXPECT_EQ(p.Normal.n, 0);
        EXPECT_EQ(p.group, 0);
        // Grid order: u outer, v inner; the grid is the Greville abscissae refined by 3.
        EXPECT_EQ(p.spanU, k / 13);
        EXPECT_EQ(p.spanV, k % 13);
        // The sample's span index over 12 gives its parameter, e.g. span 6 gives u = 0.5.
        EXPECT_NEAR(p.uv[0], p.spanU / 12.0, 1e-12);
        EXPECT_NEAR(p.uv[1], p.spanV / 12.0, 1e-12);
        EXPECT_NEAR(p.Point[0], p.uv[0], 1e-6);
        EXPECT_NEAR(p.Point[2], 0.0, 1e-7);
    }
    // A null surface or a null mesh returns 0 and leaves the earlier 169 records in place.
    EXPECT_EQ(selectFitHits(nullptr, &mesh, points, false, false, false, false, nullptr, 0, -1, nullptr, false), 0);
    EXPECT_EQ(selectFitHits(s.get(), nullptr, points, false, false, false, false, nullptr, 0, -1, nullptr, false), 0);
    EXPECT_EQ(points.count, 169);
}

TEST(FitHits, CollapsedSideGivesNoRecords)
{
    CFlatMesh mesh;
    flatMesh(mesh);
    std::unique_ptr<NurbsSurf> s(flatPatch(4, 3, -0.5));
    // Collapsing row 0 leaves no normal at v = 0, so those 13 samples give no records.
    for (int i = 0; i < 4; ++i)
        s->setControlPoint(i, 0, Vector(0.5, 0.0, -0.5));
    CMessPunktArray points;
    EXPECT_EQ(hits(s.get(), &mesh, points, false), 169 - 13);
    for (int k = 0; k < points.count; ++k)
        EXPECT_GT(points.items[k].uv[1], 0.0);
}

TEST(FitHits, CosLimitAndAbort)
{
    CFlatMesh mesh;
    flatMesh(mesh);
    std::unique_ptr<NurbsSurf> s(flatPatch(4, 3, -0.5));
    struct Case {
        double cosLimit;
        int records;
    } cases[] = {{-1.0, 169}, {0.0, 0}, {0.5, 169}, {1.0, 0}};
    for (const Case &c : cases) {
        CMessPunktArray points;
        EXPECT_EQ(hits(s.get(), &mesh, points, false, false, c.cosLimit), c.records) << c.cosLimit;
    }
    // An abort at the 20th sample: 0, with the 19 records found before it kept.
    CStopAt stop(20);
    CMessPunktArray points;
    EXPECT_EQ(hits(s.get(), &mesh, points, false, false, -1.0, nullptr, &stop), 0);
    EXPECT_EQ(points.count, 19);
}

TEST(FitHits, SameSideKeepsTheFirstSide)
{
    // Facets beyond x = 0.57 face down: the samples there (x = 7/12 .. 1) have only hits on the
    // wrong side, and their neighbours' hits face the other way.
    CFlatMesh mesh;
    // Samples lie at x = k / 12, so k = 0 .. 6 (up to 0.5) stay before the flip at 0.57, giving 7
    // * 13 = 91 records. The 6 * 13 = 78 samples from 7/12 fail.
    flatMesh(mesh, 0.57);
    std::unique_ptr<NurbsSurf> s(flatPatch(4, 3, -0.5));
    CMessPunktArray points;
    std::string out = captureStdout([&] {
        EXPECT_EQ(selectFitHits(s.get(), &mesh, points, false, false, false, true, nullptr, 0, -1, nullptr, false),
                  7 * 13);
    });
    // Each failing sample prints both messages once.
    EXPECT_EQ(countOf(out, " no suitable hit found.\n"), 6 * 13);
    EXPECT_EQ(countOf(out, "selection on second stage: no success.\n"), 6 * 13);
    for (int k = 0; k < points.count; ++k)
        EXPECT_LT(points.items[k].Point[0], 0.57);

    // Without sameSide the nearest hit is taken whatever way it faces.
    CMessPunktArray all;
    out = captureStdout([&] {
        EXPECT_EQ(selectFitHits(s.get(), &mesh, all, false, false, false, false, nullptr, 0, -1, nullptr, false), 169);
    });
    EXPECT_EQ(out, "");
}

TEST(FitHits, SecondStageFollowsTheNeighbour)
{
    // Two layers: far above (z = 5) facing down everywhere, near (z = 0) facing up from y = 0.05
    // on.  The first sample (y = 0) misses the near layer and takes the far one, which fixes
    // "down"; the later samples meet only the near layer close by, go to the second stage and
    // take the far hit, which agrees with their neighbour's.
    CFlatMesh mesh;
    // A flip at -DBL_MAX turns every facet of the far layer at z = 5 downward.
    addHeightField(mesh, 20, -0.53, -0.51, 0.1, [](double, double) { return 5.0; }, -DBL_MAX);
    // The near layer starts at y = 0.05, past the first sample row.
    addHeightField(mesh, 20, -0.53, 0.05, 0.1, zeroHeight);
    finishMesh(mesh);
    std::unique_ptr<NurbsSurf> s(flatPatch(4, 3, -0.5));
    CMessPunktArray points;
    const std::string out = captureStdout([&] {
        EXPECT_EQ(selectFitHits(s.get(), &mesh, points, false, false, false, true, nullptr, 0, -1, nullptr, false),
                  169);
    });
    // In each of the 13 columns, the 12 samples after y = 0 miss at the first stage but succeed at
    // the second.
    EXPECT_EQ(countOf(out, " no suitable hit found.\n"), 13 * 12);
    EXPECT_EQ(countOf(out, "selection on second stage: no success."), 0);
    for (int k = 0; k < points.count; ++k)
        EXPECT_NEAR(points.items[k].Point[2], 5.0, 1e-6) << k;
    // Without sameSide the nearest hit is taken.
    CMessPunktArray nearest;
    hits(s.get(), &mesh, nearest, false);
    // Record 1 is the sample at v = 1/12, over the near layer, whose hit is at z = 0.
    EXPECT_NEAR(nearest.items[1].Point[2], 0.0, 1e-6);
}

// In each case the majority decides: 2 opposing of 3 sets opposite, 1 of 3 does not, 3 of 4 does,
// and a 2 to 2 tie does not.
TEST(FitHits, Vote)
{
    // A degree-1 patch in z = 0 whose row 0 is collapsed (no normal there), so that only the
    // control points of row 1 vote; a small triangle 0.3 above each faces up or down.
    struct Case {
        const char *what;
        std::vector<bool> down;
        bool opposite;
    } cases[] = {
        {"3 records, 2 opposing", {true, true, false}, true},
        {"3 records, 1 opposing", {true, false, false}, false},
        {"4 records, 3 opposing", {true, false, true, true}, true},
        {"4 records, 2 opposing", {false, true, true, false}, false},
        {"4 records, none opposing", {false, false, false, false}, false},
    };
    for (const Case &c : cases) {
        const int n = int(c.down.size());
        // Linear in both directions, so row 1 holds n control points and row 0 collapses to one.
        const knots u(n - 1, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
        const knots v(1, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
        NurbsSurf s(&u, &v);
        CFlatMesh mesh;
        for (int i = 0; i < n; ++i) {
            // Row 0 collapses to (0.5 (n - 1), -1, 0); row 1 sits at (i, 1, 0) under its own
            // triangle.
            s.setControlPoint(i, 0, Vector(0.5 * (n - 1), -1.0, 0.0));
            s.setControlPoint(i, 1, Vector(i, 1.0, 0.0));
            const int a = meshfixture::addPoint(mesh, float(i - 0.2), 0.8f, 0.3f);
            meshfixture::addPoint(mesh, float(i + 0.2), 0.8f, 0.3f);
            meshfixture::addPoint(mesh, float(i), 1.2f, 0.3f);
            // Reversing the winding of a triangle makes it face down.
            if (c.down[i])
                meshfixture::addFace(mesh, {a, a + 2, a + 1});
            else
                meshfixture::addFace(mesh, {a, a + 1, a + 2});
        }
        mesh.computeBoundingBox();
        mesh.buildPolygonEdges();
        // Building the centroid hash prints output, so it is captured.
        captureStdout([&] { mesh.buildCentroidHash(20.0, -1.0); });
        CMessPunktArray points;
        // The flag starts at the opposite of the expected answer, so the assertion proves the vote
        // wrote it.
        bool opposite = !c.opposite;
        const NurbsSurf before(s);
        // Snapping with a vote gives one record per control point of row 1, n in all.
        EXPECT_EQ(hits(&s, &mesh, points, true, false, -1.0, &opposite), n) << c.what;
        EXPECT_EQ(opposite, c.opposite) << c.what;
        for (int k = 0; k < 2 * n; ++k)
            EXPECT_EQ(s.controlNet[k], before.controlNet[k]) << c.what;  // a vote moves nothing
    }
}

TEST(FitHits, OrientSurfaceToMesh)
{
    CFlatMesh mesh;
    flatMesh(mesh);
    std::unique_ptr<NurbsSurf> s(flatPatch(4, 3, -0.5));
    // Reversing one direction flips the normal to -z.
    s->reverse(1);  // normal -z: facing away from the facets
    ASSERT_LT(s->normalAt(0.5, 0.5)[2], -0.99);
    EXPECT_TRUE(orientSurfaceToMesh(s.get(), &mesh));
    EXPECT_GT(s->normalAt(0.5, 0.5)[2], 0.99);
    // A second call on a surface that already faces the mesh changes no control point.
    const NurbsSurf once(*s);
    EXPECT_TRUE(orientSurfaceToMesh(s.get(), &mesh));
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(s->controlNet[k], once.controlNet[k]);
    // Without a mesh it returns false.
    EXPECT_FALSE(orientSurfaceToMesh(s.get(), nullptr));
}

TEST(FitHits, NeighboursAndBasisMaxima)
{
    CMessPunktArray points;
    MessPunkt p;
    const int grid[][2] = {{0, 0}, {1, 2}, {2, 1}, {2, 2}};
    for (const auto &g : grid) {
        p.spanU = g[0];
        p.spanV = g[1];
        points.append(p);
    }
    int index = 7;
    struct Case {
        int i, j, index;
    } cases[] = {{2, 3, 1}, {2, 2, 1}, {3, 0, 2}, {3, 1, 2}, {3, 3, 3}, {1, 1, 0}, {0, 1, 0}, {4, 4, -1}, {0, 0, -1}};
    for (const Case &c : cases) {
        EXPECT_EQ(findNeighbourFitPoint(points, c.i, c.j, index), c.index >= 0) << c.i << "," << c.j;
        EXPECT_EQ(index, c.index) << c.i << "," << c.j;
    }
    // Bernstein maxima of the cubic: 1 at the ends, 4/9 inside.
    std::unique_ptr<NurbsSurf> s(flatPatch(4, 3, 0.0));
    // The product of the peaks of the u and v cubic basis functions. B1 = 3t(1 - t)^2 peaks at t =
    // 1/3 with value 4/9, and the end functions peak at 1.
    EXPECT_NEAR(basisMaximumProduct(s.get(), 0, 3), 1.0, 1e-6);
    EXPECT_NEAR(basisMaximumProduct(s.get(), 1, 0), 4.0 / 9.0, 1e-6);
    // Interior in both directions gives (4/9)^2 = 16/81.
    EXPECT_NEAR(basisMaximumProduct(s.get(), 2, 1), 16.0 / 81.0, 1e-6);
}

namespace {

// Runs the fit with its console output swallowed.
bool fit(CMeshFitOptions o)
{
    bool r = false;
    captureStdout([&] { r = fitSurfaceToMesh(o); });
    return r;
}

// Snap mode on the given surface and mesh, with all other options left at their defaults.
CMeshFitOptions snapOptions(NurbsSurf *s, Mesh::CBaseMesh *mesh)
{
    CMeshFitOptions o;
    o.surface = s;
    o.mesh = mesh;
    o.snap = true;
    return o;
}

// Runs the fit into an off-screen context with depth test and lighting on, viewing
// [lo, hi] x [lo, hi]; answers the points it drew.  Afterwards depth test and lighting are off
// and the point size is 4.
std::vector<gltest::CFeedbackPrimitive> drawnPoints(const CMeshFitOptions &o, double lo, double hi)
{
    std::vector<gltest::CFeedbackPrimitive> points;
    gltest::COffscreenContext gl(64, 64);
    EXPECT_TRUE(gl.valid());
    if (!gl.valid())
        return points;
    // The view spans [lo, hi] on both axes and -10 .. 10 in depth.
    gltest::setOrthoView(lo, hi, lo, hi, -10, 10);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    // Feedback mode records the primitives the fit draws instead of rasterising them.
    gltest::CFeedbackCapture feedback(100000);
    feedback.begin();
    EXPECT_TRUE(fit(o));
    EXPECT_GT(feedback.end(), 0);
    // The fit must leave depth test and lighting off, whatever the caller set.
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    GLfloat size = 0.0f;
    glGetFloatv(GL_POINT_SIZE, &size);
    EXPECT_EQ(size, 4.0f);
    for (const auto &p : feedback.primitives())
        if (p.token == GL_POINT_TOKEN)
            points.push_back(p);
    return points;
}

}  // namespace

TEST(SurfaceFit, SnapOntoAParaboloid)
{
    CFlatMesh mesh;
    buildHeightField(mesh, 40, 0.05, bowl);
    for (bool keep : {false, true}) {
        std::unique_ptr<NurbsSurf> s(flatPatch(4, 3, -0.2));
        const NurbsSurf before(*s);
        CMeshFitOptions o = snapOptions(s.get(), &mesh);
        o.keepBoundary = keep;
        ZQ::List<float> values;
        values.append(99.0f);
        o.values = &values;
        EXPECT_TRUE(fit(o));
        // Each control point reports six floats (u, v, d, x, y, z). 16 * 6 = 96 shows that the 99
        // put in beforehand was cleared.
        EXPECT_EQ(values.count, 6 * 16);
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i) {
                const bool boundary = i == 0 || j == 0 || i == 3 || j == 3;
                if (keep && boundary) {
                    // Kept boundary points must match the homogeneous coordinates exactly, weight
                    // included.
                    EXPECT_EQ(s->controlPointAt(i, j), before.homogeneousControlPoint(i, j));
                    for (int c = 0; c < 4; ++c)
                        EXPECT_EQ(s->controlPointAt(i, j)[c], before.homogeneousControlPoint(i, j)[c]);
                } else {
                    EXPECT_LT(distanceToMesh(mesh, s->cartesianControlPointValue(i, j)), 1e-5) << i << "," << j;
                }
            }
        // The report: d = +|hit - control point|, the point the hit.
        for (int k = 0; k < 16; ++k) {
            // The patch at -0.2 lies under a bowl that is nowhere below 0, so every gap exceeds
            // 0.19.
            EXPECT_GT(values.items[6 * k + 2], 0.19f);
            EXPECT_LT(distanceToMesh(mesh, Vector(values.items[6 * k + 3], values.items[6 * k + 4],
                                                  values.items[6 * k + 5])),
                      1e-5);
        }
    }
    // A null surface or mesh fails, and the net is left as it was.
    EXPECT_FALSE(fitSurfaceToMesh(snapOptions(nullptr, &mesh)));
    std::unique_ptr<NurbsSurf> s(flatPatch(4, 3, -0.2));
    const NurbsSurf before(*s);
    EXPECT_FALSE(fitSurfaceToMesh(snapOptions(s.get(), nullptr)));
    EXPECT_EQ(s->controlNet[5], before.controlNet[5]);
}

TEST(SurfaceFit, PlanarPutsTheNetOnOnePlane)
{
    CFlatMesh mesh;
    buildHeightField(mesh, 40, 0.05, bowl);
    for (bool keep : {false, true}) {
        std::unique_ptr<NurbsSurf> s(flatPatch(4, 3, -0.2));
        // A tilted start, so that flat is not where it began.
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i) {
                Vector P = s->cartesianControlPointValue(i, j);
                // Tilt by 0.1 x, so a level plane differs from the start.
                P[2] += 0.1 * P[0];
                s->setControlPoint(i, j, P);
            }
        CMeshFitOptions o = snapOptions(s.get(), &mesh);
        o.planar = true;
        o.keepBoundary = keep;
        EXPECT_TRUE(fit(o));
        CMessPunktArray net;
        for (int k = 0; k < 16; ++k)
            net.append(MessPunkt(s->cartesianControlPointValue(k % 4, k / 4), Vector(0.0, 0.0)));
        Vector centroid, normal;
        // A least-squares plane through the 16 control points; every point must lie on it to
        // 1e-12.
        fitPlaneToArray(net, centroid, normal);
        for (int k = 0; k < 16; ++k)
            EXPECT_NEAR(dotProduct(vectorDifference(net.items[k].Point, centroid), normal), 0.0, 1e-12) << k;
        // The plane of the hits of the bowl is level.
        EXPECT_GT(std::fabs(normal[2]), 0.999);
    }
    // Planar without snap has no hits: the net stays.
    std::unique_ptr<NurbsSurf> s(flatPatch(4, 3, -0.2));
    // A raised control point that a planar fit would flatten; without snap it stays.
    s->setControlPoint(1, 1, Vector(0.3, 0.3, 0.4));
    const NurbsSurf before(*s);
    CMeshFitOptions o;
    o.surface = s.get();
    o.mesh = &mesh;
    o.planar = true;
    EXPECT_TRUE(fit(o));
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(s->controlNet[k], before.controlNet[k]);
}

TEST(SurfaceFit, SnapClampsFarHitsUnlessMissesAreRetried)
{
    // A flat mesh 0.01 above a 5 x 5 patch with one raised cell under its middle control point:
    // 24 hits at 0.01 and one at 1.01, beyond 4.5 rms distances.
    auto raised = [](double x, double y) {
        // A raised cell about (0.52, 0.54) holds only the middle control point's hit.
        return (std::fabs(x - 0.52) < 0.06 && std::fabs(y - 0.54) < 0.06) ? 1.0 : 0.0;
    };
    CFlatMesh mesh;
    buildHeightField(mesh, 20, 0.1, raised);
    // sqrt((24 * 0.0001 + 1.0201) / 24) is about 0.2064, so 4.5 sigma is about 0.929. The middle
    // point is clamped to -0.01 + 0.929 instead of reaching 1.0.
    const double sigma = std::sqrt((24 * 0.01 * 0.01 + 1.01 * 1.01) / 24.0);
    for (bool retry : {false, true}) {
        std::unique_ptr<NurbsSurf> s(flatPatch(5, 3, -0.01));
        CMeshFitOptions o = snapOptions(s.get(), &mesh);
        o.retryMisses = retry;
        EXPECT_TRUE(fit(o));
        const Vector middle = s->cartesianControlPointValue(2, 2);
        EXPECT_NEAR(middle[2], retry ? 1.0 : -0.01 + 4.5 * sigma, 1e-5) << retry;
        EXPECT_NEAR(middle[0], 0.5, 1e-6);
        // A point off the raised cell lands on the flat mesh at z = 0.
        EXPECT_NEAR(s->cartesianControlPointValue(1, 3)[2], 0.0, 1e-6);
    }
}

TEST(SurfaceFit, PushBringsTheSnappedPatchCloserToTheMesh)
{
    CFlatMesh mesh;
    buildHeightField(mesh, 40, 0.05, bowl);
    // Gaps are measured on a 3 x 3 sampling of the patch, and the root mean square of field 2 of
    // each six-float record is taken.
    auto rmsGap = [&](NurbsSurf *s) {
        ZQ::List<float> values;
        measureSurfaceToMesh(s, &mesh, values, 3, 3);
        double sum = 0.0;
        for (int k = 2; k < values.count; k += 6)
            sum += values.items[k] * values.items[k];
        return std::sqrt(sum / (values.count / 6));
    };
    std::unique_ptr<NurbsSurf> snapped(flatPatch(4, 3, -0.2)), pushed(flatPatch(4, 3, -0.2));
    EXPECT_TRUE(fit(snapOptions(snapped.get(), &mesh)));
    CMeshFitOptions o = snapOptions(pushed.get(), &mesh);
    o.pushAlongNormal = true;
    EXPECT_TRUE(fit(o));
    EXPECT_LT(rmsGap(pushed.get()), rmsGap(snapped.get()));
    // A corner's basis function reaches 1 there: corners are not pushed.
    for (int k : {0, 3, 12, 15})
        EXPECT_EQ(pushed->controlNet[k], snapped->controlNet[k]) << k;
    // Interior basis functions peak below 1, so those points are pushed.
    EXPECT_NE(pushed->controlNet[5], snapped->controlNet[5]);
}

TEST(SurfaceFit, ColouredReportOfTheSnap)
{
    CFlatMesh mesh;
    buildHeightField(mesh, 40, 0.05, bowl);
    std::unique_ptr<NurbsSurf> s(flatPatch(4, 3, -0.2));
    CColorCoding coding;
    // Distances 0 to 0.5 are mapped to colours.
    coding.setRange(0.0, 0.5);
    coding.mode = 2;
    ZQ::List<float> values;
    CMeshFitOptions o = snapOptions(s.get(), &mesh);
    o.colours = &coding;
    o.values = &values;

    const std::vector<gltest::CFeedbackPrimitive> points = drawnPoints(o, -1.0, 2.0);
    ASSERT_EQ(values.count, 6 * 16);
    ASSERT_EQ(points.size(), 16u);
    for (int k = 0; k < 16; ++k) {
        // Window x of the point (view -1 .. 2 over 64 pixels) and its colour by distance.
        EXPECT_NEAR(points[k].vertices[0].x, (values.items[6 * k + 3] + 1.0) * 64.0 / 3.0, 1e-3) << k;
        CColorRGBA c;
        coding.colorOfValue(c, values.items[6 * k + 2]);
        EXPECT_NEAR(points[k].vertices[0].color[0], c.red, 2e-3) << k;
        EXPECT_NEAR(points[k].vertices[0].color[1], c.green, 2e-3) << k;
        EXPECT_NEAR(points[k].vertices[0].color[2], c.blue, 2e-3) << k;
    }
}

TEST(SurfaceFit, FitModeReplacesTheConstraints)
{
    struct Case {
        const char *what;
        std::vector<BoundaryPosition> collapsed;
        std::vector<std::array<int, 4>> ties;
    } cases[] = {
        {"no collapsed side", {}, {}},
        {"uvSouth", {uvSouth}, {{0, 0, 1, 0}, {0, 0, 2, 0}, {0, 0, 3, 0}}},
        {"uvNorth", {uvNorth}, {{0, 3, 1, 3}, {0, 3, 2, 3}, {0, 3, 3, 3}}},
        {"uvWest", {uvWest}, {{0, 1, 0, 0}, {0, 2, 0, 0}, {0, 3, 0, 0}}},
        {"uvEast and uvSouth", {uvSouth, uvEast}, {{0, 0, 1, 0}, {0, 0, 2, 0}, {0, 0, 3, 0}, {3, 1, 3, 0},
                                                   {3, 2, 3, 0}, {3, 3, 3, 0}}},
    };
    for (const Case &c : cases) {
        std::unique_ptr<NurbsSurf> s(flatPatch(4, 3, -0.5));
        for (BoundaryPosition b : c.collapsed)
            s->degenerateBoundaries.insert(b);
        // Old constraints of every kind, which the replacement must clear.
        s->fixControlPoint(1, 1);
        s->fixWeights(1, 1);
        s->fixedControlPoints.append(5);
        // A second round must replace the constraints, not add to them.
        for (int round = 0; round < 2; ++round) {
            replaceMeshFitConstraints(s.get());
            EXPECT_EQ(s->linearConstraints.count, 0) << c.what;
            EXPECT_FALSE(s->weightsFixed) << c.what;
            EXPECT_EQ(s->fixedControlPoints.count, 0) << c.what;
            ASSERT_EQ(s->constraints.count, int(1 + c.ties.size())) << c.what << " round " << round;
            const auto *weights = dynamic_cast<const CFixWeightsConstraint *>(s->constraints.items[0]);
            ASSERT_NE(weights, nullptr) << c.what;
            EXPECT_EQ(weights->kind, fixAllWeights);
            for (std::size_t k = 0; k < c.ties.size(); ++k) {
                const auto *tie = dynamic_cast<const CIJRelationConstraint *>(s->constraints.items[k + 1]);
                ASSERT_NE(tie, nullptr) << c.what;
                EXPECT_EQ((std::array<int, 4>{tie->i0, tie->j0, tie->i1, tie->j1}), c.ties[k]) << c.what << " " << k;
                EXPECT_EQ(tie->threePoint, 0);
                EXPECT_EQ(tie->i2, -1);
                EXPECT_EQ(tie->ratio, 0.0);
            }
        }
    }
}

TEST(SurfaceFit, FitModeSetsUpTheSurface)
{
    CFlatMesh mesh;
    buildHeightField(mesh, 40, 0.05, bowl);
    std::unique_ptr<NurbsSurf> s(flatPatch(4, 3, -0.2));
    s->degenerateBoundaries.insert(uvSouth);
    CMeshFitOptions o;
    o.surface = s.get();
    o.mesh = &mesh;
    fit(o);
    // Fit mode limits the step by a factor of 5 and sets 4 constraints: the weights plus 3 south
    // ties.
    EXPECT_TRUE(s->limitFitStep);
    EXPECT_EQ(s->fitStepLimitFactor, 5.0);
    EXPECT_EQ(s->constraints.count, 4);
}

namespace {

// A known bicubic height field over the unit square (heights up to 0.2), its parameters equal
// to x and y.
NurbsSurf *heightPatch()
{
    NurbsSurf *truth = flatPatch(4, 3, 0.0);
    // heights[i][j] is the height of control point (i, j), at most 0.2.
    const double heights[4][4] = {{0, 0.05, 0.1, 0}, {0.05, 0.2, 0.15, 0.05}, {0.1, 0.15, 0.2, 0.1}, {0, 0.1, 0.05, 0}};
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            Vector P = truth->cartesianControlPointValue(i, j);
            P[2] = heights[i][j];
            truth->setControlPoint(i, j, P);
        }
    return truth;
}

// The 200 x 200-quad tessellation of the height patch (two triangles a quad).
CFlatMesh &heightFieldMesh()
{
    // Built once on first use and shared by later tests, because a 200 x 200 tessellation is
    // costly.
    static CFlatMesh *mesh = [] {
        CFlatMesh *m = new CFlatMesh();
        std::unique_ptr<NurbsSurf> truth(heightPatch());
        buildHeightField(*m, 200, 0.005,
                         [&](double x, double y) {
                             // Clamping to the unit square gives cells beyond it the heights of
                             // the nearest edge.
                             return truth->evalPoint(std::min(std::max(x, 0.0), 1.0), std::min(std::max(y, 0.0), 1.0))[2];
                         },
                         DBL_MAX, 0.0, 0.0);
        return m;
    }();
    return *mesh;
}

// A flat patch in the middle of the field's heights, facing away from the mesh, turned to face
// it and snapped onto it.
NurbsSurf *snappedStart(Mesh::CBaseMesh &mesh)
{
    NurbsSurf *s = flatPatch(4, 3, 0.1);
    // Reversing the patch makes orientSurfaceToMesh flip it back before the snap.
    s->reverse(1);
    EXPECT_TRUE(orientSurfaceToMesh(s, &mesh));
    EXPECT_GT(s->normalAt(0.5, 0.5)[2], 0.99);
    CMeshFitOptions o = snapOptions(s, &mesh);
    o.pushAlongNormal = true;
    EXPECT_TRUE(fit(o));
    return s;
}

CMeshFitOptions fitOptions(NurbsSurf *s, Mesh::CBaseMesh *mesh, ZQ::List<float> *values)
{
    CMeshFitOptions o;
    o.surface = s;
    o.mesh = mesh;
    o.values = values;
    o.pushAlongNormal = true;
    return o;
}

double rmsOfDistances(const ZQ::List<float> &values)
{
    double sum = 0.0;
    // Field 2 of each six-float record is the signed distance.
    for (int k = 2; k < values.count; k += 6)
        sum += double(values.items[k]) * values.items[k];
    // At least 1 in the divisor keeps an empty report from dividing by zero.
    return std::sqrt(sum / std::max(1, values.count / 6));
}

}  // namespace

TEST(SurfaceFit, FitToABicubicHeightField)
{
    CFlatMesh &mesh = heightFieldMesh();
    std::unique_ptr<NurbsSurf> s(snappedStart(mesh));
    ZQ::List<float> values;
    const std::string out = captureStdout([&] { EXPECT_TRUE(fitSurfaceToMesh(fitOptions(s.get(), &mesh, &values))); });
    // One statistics line: "n=<count> in [min,max] mean=... rms=...".
    EXPECT_EQ(out.rfind("n=", 0), 0u) << out;
    EXPECT_EQ(countOf(out, "\n"), 1) << out;
    EXPECT_EQ(countOf(out, " rms="), 1) << out;
    ASSERT_EQ(values.count % 6, 0);
    // Some of the 169 fit records may be dropped, but more than 150 remain.
    const int kept = values.count / 6;
    EXPECT_GT(kept, 150);
    EXPECT_LE(kept, 169);
    EXPECT_NE(out.find("n=" + std::to_string(kept) + " in ["), std::string::npos);
    EXPECT_LT(rmsOfDistances(values), 1e-3);
    for (int k = 0; k < kept; ++k) {
        // The fitted point (u, v) lies within the tolerance of the reported mesh point.
        const Vector S = s->evalPoint(values.items[6 * k], values.items[6 * k + 1]);
        const Vector M(values.items[6 * k + 3], values.items[6 * k + 4], values.items[6 * k + 5]);
        const double d = std::sqrt(squaredNorm(vectorDifference(S, M)));
        EXPECT_NEAR(std::fabs(values.items[6 * k + 2]), d, 1e-5) << k;
        // d is signed by the side of the surface normal the mesh point lies on.
        const double side = dotProduct(vectorDifference(M, S), s->normalAt(values.items[6 * k], values.items[6 * k + 1]));
        // Points within 1e-6 of the surface have no reliable side, so their sign is not checked.
        if (std::fabs(side) > 1e-6) {
            EXPECT_EQ(side > 0, values.items[6 * k + 2] > 0) << k;
        }
    }
    // Measured on its own, the fitted patch lies on the mesh.
    ZQ::List<float> measured;
    measureSurfaceToMesh(s.get(), &mesh, measured, 2, 2);
    // A 2 x 2 sampling gives at least 64 records.
    EXPECT_GE(measured.count, 6 * 64);  // samples on the mesh border may miss it
    EXPECT_LT(rmsOfDistances(measured), 1e-3);
    // After the fit only the weight constraint remains on a patch with no collapsed side.
    ASSERT_EQ(s->constraints.count, 1);
    EXPECT_NE(dynamic_cast<CFixWeightsConstraint *>(s->constraints.items[0]), nullptr);
    EXPECT_TRUE(s->limitFitStep);
}

TEST(SurfaceFit, RepeatedFitKeepsOneConstraintSet)
{
    CFlatMesh &mesh = heightFieldMesh();
    std::unique_ptr<NurbsSurf> s(snappedStart(mesh));
    // The collapsed south side adds 3 ties, and each round must leave exactly 4 constraints.
    s->degenerateBoundaries.insert(uvSouth);
    for (int round = 0; round < 2; ++round) {
        ZQ::List<float> values;
        captureStdout([&] { EXPECT_TRUE(fitSurfaceToMesh(fitOptions(s.get(), &mesh, &values))); });
        ASSERT_EQ(s->constraints.count, 4) << round;
        EXPECT_NE(dynamic_cast<CFixWeightsConstraint *>(s->constraints.items[0]), nullptr);
        for (int i = 1; i < 4; ++i) {
            const auto *tie = dynamic_cast<const CIJRelationConstraint *>(s->constraints.items[i]);
            ASSERT_NE(tie, nullptr);
            EXPECT_EQ((std::array<int, 4>{tie->i0, tie->j0, tie->i1, tie->j1}), (std::array<int, 4>{0, 0, i, 0}));
        }
        EXPECT_GT(values.count, 0);
    }
}

TEST(SurfaceFit, ColouredFitReportAndKeptBoundary)
{
    CFlatMesh &mesh = heightFieldMesh();
    std::unique_ptr<NurbsSurf> s(snappedStart(mesh));
    const NurbsSurf before(*s);
    CColorCoding coding;
    // A narrow ±0.001 colour range suits the small residuals of a full fit.
    coding.setRange(-0.001, 0.001);
    ZQ::List<float> values;
    CMeshFitOptions o = fitOptions(s.get(), &mesh, &values);
    o.colours = &coding;
    o.keepBoundary = true;

    const int points = int(drawnPoints(o, -0.5, 1.5).size());
    // One point is drawn for each reported record.
    EXPECT_EQ(points, values.count / 6);
    EXPECT_GT(points, 150);
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            if (i == 0 || j == 0 || i == 3 || j == 3) {
                for (int c = 0; c < 4; ++c)
                    EXPECT_EQ(s->controlPointAt(i, j)[c], before.homogeneousControlPoint(i, j)[c]) << i << "," << j;
            }
}
