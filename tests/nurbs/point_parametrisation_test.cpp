// Parameters of point sequences, subtended angles and parameter queries; plane frames,
// bands, local normals, transforms and the parameter hull of point sets.

#include "nurbs/point_parametrisation.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>
#include <vector>

#include "numerics/point_set_frames.h"
#include "support/data_points.h"

namespace {

using Points = testsupport::DataPoints;

// Sizes are asserted first so the loop never indexes past the shorter vector. Each failure names
// the case and index.
void expectValues(const std::vector<double> &got, const std::vector<double> &expected, double tol, const char *what) {
    ASSERT_EQ(got.size(), expected.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], expected[i], tol) << what << " at " << i;
}

}  // namespace

TEST(ParametrizePoints, MethodsAndScaling) {
    const std::vector<Vector> corner = {Vector(0, 0, 0), Vector(3, 0, 0), Vector(3, 4, 0)};
    const std::vector<Vector> line5 = {Vector(0, 0, 0), Vector(1, 0, 0), Vector(2, 0, 0), Vector(3, 0, 0),
                                       Vector(4, 0, 0)};
    const std::vector<Vector> uneven = {Vector(0, 0, 0), Vector(1, 0, 0), Vector(3, 0, 0), Vector(6, 0, 0)};
    const std::vector<Vector> turn = {Vector(0, 0, 0), Vector(1, 0, 0), Vector(2, 0, 0), Vector(2, 1, 0)};
    const std::vector<Vector> same = {Vector(1, 1, 1), Vector(1, 1, 1), Vector(1, 1, 1)};
    const double s3 = std::sqrt(3.0);
    const double bend = 1 + 3 * M_PI / 8;  // a quarter turn stretches each neighbouring chord
    const struct {
        const char *name;
        const std::vector<Vector> *points;
        int method;
        double end;
        std::vector<double> u;
    } cases[] = {
        {"chord", &corner, 1, 1.0, {0, 3.0 / 7, 1}},
        {"centripetal", &corner, 2, 1.0, {0, s3 / (s3 + 2), 1}},
        {"index", &line5, 0, 2.0, {0, 0.5, 1, 1.5, 2}},
        {"angle-corrected, straight", &uneven, 3, 1.0, {0, 1.0 / 6, 0.5, 1}},
        {"angle-corrected, turning", &turn, 3, 1.0, {0, bend / (2 * bend + 1), 2 * bend / (2 * bend + 1), 1}},
        {"chord, all equal", &same, 1, 1.0, {0, 0, 0}},
        {"projection", &uneven, 4, 2.0, {0, 2 * (std::sqrt(21.0) - 3) / 6, std::sqrt(5.0) - 1, 2}},
    };
    for (const auto &c : cases) {
        Points p(*c.points);
        parametrizePoints(p.subset, c.end, c.method, 3);
        expectValues(p.us(), c.u, 1e-9, c.name);
        // Every method writes 0 into the second parameter component.
        for (int i = 0; i < p.subset.size(); ++i)
            EXPECT_EQ(p.subset[i].uv[1], 0.0) << c.name;
    }
}

TEST(ParametrizePoints, ShortParametersGrowAndOtherMethodsOnlyRescale) {
    Points p({Vector(0, 0, 0), Vector(1, 0, 0), Vector(5, 0, 0)});
    p.array.items[1].uv = Vector(1);  // one component only
    p.array.items[1].uv[0] = 3;
    p.array.items[2].uv = Vector(6.0, 9.0);
    // Method 7 is none of the above and just rescales the existing first parameters. 0, 3, 6
    // scaled to end 2 gives 0, 1, 2. A one-component uv grows to two, with the second set to 0.
    parametrizePoints(p.subset, 2.0, 7, 0);
    expectValues(p.us(), {0, 1, 2}, 0, "rescaled");
    EXPECT_EQ(p.array.items[1].uv.n, 2);
    EXPECT_EQ(p.array.items[2].uv[1], 0.0);

    Points none({});
    parametrizePoints(none.subset, 1.0, 1, 3);  // nothing to do
    Points one({Vector(2, 2, 2)}, {0.7}, 0.5);
    parametrizePoints(one.subset, 1.0, 4, 3);
    // A single point gets parameter 0 whatever its stored value.
    expectValues(one.us(), {0}, 0, "one point");
}

TEST(SubtendedAngle, Cases) {
    const Vector a(-1, 0, 0), b(1, 0, 0);
    const struct {
        Vector c;
        double degrees, tol;
    } cases[] = {
        {Vector(0, 1, 0), 90, 1e-12},
        {Vector(0, 0.001, 0), 179.885, 1e-3},
        {Vector(0, -1e-3, 1e-3), 179.838, 1e-3},
        {Vector(5, 0, 0), 0, 0},     // on the line, outside the segment: no angle
        {Vector(-3, 0, 0), 0, 0},
        {Vector(0.5, 0, 0), 180, 0},  // on the segment: straight
        {Vector(1, 0, 0), 180, 0},    // at an end, another object
        {Vector(1.5, 1e-300, 0), 0, 1e-9},
    };
    for (const auto &c : cases) {
        // Both variants agree on every listed case. They differ only when the ends coincide, as
        // checked below.
        EXPECT_NEAR(subtendedAngle(a, b, c.c), c.degrees, c.tol) << c.c[0] << "," << c.c[1];
        EXPECT_NEAR(rawSubtendedAngle(a.data, b.data, c.c.data), c.degrees, c.tol);
    }
    // Coincident ends give 0 here but 180 from the raw variant.
    EXPECT_EQ(subtendedAngle(a, a, Vector(0, 1, 0)), 0.0);           // coincident ends
    EXPECT_EQ(rawSubtendedAngle(a.data, a.data, Vector(0, 1, 0).data), 180.0);
    EXPECT_EQ(subtendedAngle(a, b, a), 180.0);                        // c is a itself
    EXPECT_EQ(subtendedAngle(a, Vector(-1, 1e-9, 0), Vector(0, 1, 0)), 0.0);
}

TEST(DistanceToLine, InfiniteLineAndDegenerateDirection) {
    const double a[3] = {0, 0, 0}, b[3] = {2, 0, 0};
    const struct {
        double c[3];
        double d;
    } cases[] = {{{1, 1, 0}, 1}, {{5, 0, 2}, 2}, {{-4, 3, 4}, 5}, {{7, 0, 0}, 0}};
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(distanceToLine(a, b, c.c), c.d);
    const double p[3] = {1, 1, 1}, q[3] = {1, 1, 1}, r[3] = {1, 1, 3};
    // Only non-negativity is pinned for a zero direction.
    EXPECT_GE(distanceToLine(p, q, r), 0.0);  // a zero direction is used as it stands
}

TEST(ParameterQueries, NearestAndSampled) {
    Points p({Vector(0, 0, 0), Vector(1, 0, 0), Vector(2, 0, 0), Vector(3, 0, 0), Vector(4, 0, 0)},
             {0.0, 0.3, 0.3, 0.6, 1.0}, 0.5);
    p.array.items[4].uv[1] = 0.0;
    const struct {
        double u;
        int position;
    } first[] = {{-1, 0}, {0.2, 1}, {0.3, 1}, {0.44, 1}, {0.46, 3}, {5, 4}};
    for (const auto &c : first)
        EXPECT_EQ(nearestFirstParameterIndex(p.subset, c.u), c.position) << c.u;
    MessPunkt probe(Vector(0, 0, 0), Vector(0.9, 0.1));
    EXPECT_EQ(nearestParameterIndex(p.subset, probe), 4);
    probe.uv = Vector(0.3, 0.5);
    EXPECT_EQ(nearestParameterIndex(p.subset, probe), 1);

    // A reversed subset: indices are array indices, positions subset positions.
    CMessPunktSubset reversed(p.array);
    for (int i = 4; i >= 0; --i)
        reversed.append(i);
    IntArray out;
    out.append(99);
    sampleByParameter(reversed, out, 4, 4);  // parameters 0, 0.25, 0.5, 0.75, 1
    // The reversed first parameters are 1, .6, .3, .3, 0. The targets map to array items 0, 2, 3,
    // 3 and 4. The repeated 3 appears once, and the 99 already in `out` is gone.
    EXPECT_EQ(std::vector<int>(out.items, out.items + out.count), std::vector<int>({0, 2, 3, 4}));

    Points none({});
    EXPECT_EQ(nearestFirstParameterIndex(none.subset, 0.5), -1);
    // For an empty set this query returns 0, while the first-parameter query returns -1.
    EXPECT_EQ(nearestParameterIndex(none.subset, probe), 0);
    sampleByParameter(none.subset, out, 3, 1);
    EXPECT_EQ(out.count, 0);
}

TEST(PlaneFrame, FitsNormalAxesAndExtents) {
    Points p({Vector(-2, 0, 0), Vector(2, 0, 0), Vector(0, 1, 0), Vector(0, -1, 0)});
    Vector normal, axis1, axis2, centre;
    double min1, max1, min2, max2;
    planeFrameOfPoints(p.subset, normal, axis1, axis2, centre, min1, max1, min2, max2);
    // With no frame given, the centre is the point mean. axis1 follows the longest spread (x), the
    // normal is z, and the extents are projections onto the axes.
    EXPECT_TRUE(nearlyEqual(centre, Vector(0, 0, 0)));
    EXPECT_NEAR(std::fabs(normal[2]), 1, 1e-12);
    EXPECT_NEAR(std::fabs(axis1[0]), 1, 1e-12);
    EXPECT_TRUE(nearlyEqual(axis2, crossProduct(normal, axis1)));
    EXPECT_NEAR(std::fabs(axis2[1]), 1, 1e-12);
    EXPECT_NEAR(min1, -2, 1e-12);
    EXPECT_NEAR(max1, 2, 1e-12);
    EXPECT_NEAR(min2, -1, 1e-12);
    EXPECT_NEAR(max2, 1, 1e-12);

    // Given frame: the axis is used unnormalised only for its direction.
    normal = Vector(0, 0, 1);
    axis1 = Vector(0, 3, 0);
    centre = Vector(1, 0, 0);
    planeFrameOfPoints(p.subset, normal, axis1, axis2, centre, min1, max1, min2, max2);
    // The given frame is kept. axis2 = z × y-direction = (-1,0,0). Projected from centre (1,0,0),
    // x values -2, 2, 0, 0 become 3, -1, 1, 1 along axis2.
    EXPECT_TRUE(nearlyEqual(axis2, Vector(-1, 0, 0)));
    EXPECT_DOUBLE_EQ(min1, -1);
    EXPECT_DOUBLE_EQ(max1, 1);
    EXPECT_DOUBLE_EQ(min2, -1);
    EXPECT_DOUBLE_EQ(max2, 3);

    Points none({});
    planeFrameOfPoints(none.subset, normal, axis1, axis2, centre, min1, max1, min2, max2);
    // An empty set leaves the extents at their ±1e10 starting values.
    EXPECT_EQ(min1, 1e10);
    EXPECT_EQ(max2, -1e10);
}

TEST(ParameterBand, RangeOfTheOtherParameter) {
    Points p({Vector(0, 0, 0), Vector(0, 0, 0), Vector(0, 0, 0), Vector(0, 0, 0)});
    const double uv[4][2] = {{0.1, 0.5}, {0.2, 0.9}, {0.3, 0.1}, {0.8, 0.4}};
    for (int i = 0; i < 4; ++i)
        p.array.items[i].uv = Vector(uv[i][0], uv[i][1]);
    const struct {
        int direction;
        double a, b, lo, hi;
    } cases[] = {{2, 0.1, 0.25, 0.5, 0.9},      {3, 0.35, 0.95, 0.1, 0.8}, {2, 0.4, 0.5, DBL_MAX, -DBL_MAX},
                 {4, 0.0, 1.0, DBL_MAX, -DBL_MAX}, {3, 0.1, 0.1, 0.3, 0.3}};
    for (const auto &c : cases) {
        double lo = 0, hi = 0;
        // Direction 2 bands u, direction 3 bands v, and the bounds are inclusive. u in [0.1,0.25]
        // selects v 0.5 and 0.9. v in [0.35,0.95] selects u 0.1, 0.2 and 0.8. An empty band or
        // direction 4 leaves DBL_MAX and -DBL_MAX. [0.1,0.1] catches exactly v = 0.1.
        parameterRangeInBand(p.subset, c.direction, lo, hi, c.a, c.b);
        EXPECT_EQ(lo, c.lo) << c.direction << " " << c.a;
        EXPECT_EQ(hi, c.hi) << c.direction << " " << c.a;
    }
}

TEST(LocalPlaneNormal, FromTheGridPointsNearby) {
    CMessPunktArray plane;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j)
            plane.append(MessPunkt(Vector(i, j, 0.5 * i), Vector(0.0, 0.0)));
    CPointHashGrid grid(plane, 1.0);
    const Vector n = localPlaneNormal(Vector(2, 2, 1), grid);
    ASSERT_EQ(n.n, 3);
    // The grid lies on z = 0.5x, whose normal is parallel to (-0.5,0,1). The ratio equals 1 only
    // for a unit normal of either sign.
    EXPECT_NEAR(std::fabs(dotProduct(n, Vector(-0.5, 0, 1))) / norm(Vector(-0.5, 0, 1)), 1.0, 1e-9);

    CMessPunktArray pair;
    pair.append(MessPunkt(Vector(0, 0, 0), Vector(0.0, 0.0)));
    pair.append(MessPunkt(Vector(1, 0, 0), Vector(0.0, 0.0)));
    CPointHashGrid small(pair, 1.0);
    // Two collinear neighbours define no plane, so the normal is zero.
    EXPECT_TRUE(nearlyEqual(localPlaneNormal(Vector(0, 0, 0), small), Vector(0, 0, 0)));
}

TEST(TransformPointArray, PointsMoveNormalsTurn) {
    CMessPunktArray points;
    points.append(MessPunkt(Vector(1, 0, 0), Vector(0.0, 0.0), Vector(1, 0, 0)));
    points.append(MessPunkt(Vector(0, 2, 0), Vector(0.0, 0.0)));
    CTransform M;  // a quarter turn about z, scaled by 2, moved by (1, 2, 3)
    M.m[0][0] = 0, M.m[0][1] = -2, M.m[1][0] = 2, M.m[1][1] = 0, M.m[2][2] = 2;
    M.setTranslation(Vector(1, 2, 3));
    // The returned count is the number of points transformed. (1,0,0) maps through the linear part
    // to (0,2,0), plus (1,2,3) gives (1,4,3). (0,2,0) maps to (-4,0,0), giving (-3,2,3). Normals
    // get the linear part only, and a point without a normal keeps none.
    EXPECT_EQ(transformPointArray(points, M), 2);
    EXPECT_TRUE(nearlyEqual(points.items[0].Point, Vector(1, 4, 3)));
    EXPECT_TRUE(nearlyEqual(points.items[0].Normal, Vector(0, 2, 0)));  // not made unit again
    EXPECT_TRUE(nearlyEqual(points.items[1].Point, Vector(-3, 2, 3)));
    EXPECT_EQ(points.items[1].Normal.n, 0);
    EXPECT_TRUE(nearlyEqual(applyLinearPart(M, Vector(0, 0, 1)), Vector(0, 0, 2)));
}

TEST(ConvexHullOfParameters, HullOfTheUvPoints) {
    Points p({Vector(0, 0, 0), Vector(0, 0, 0), Vector(0, 0, 0), Vector(0, 0, 0), Vector(0, 0, 0)});
    const double uv[5][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.5, 0.5}};
    for (int i = 0; i < 5; ++i)
        p.array.items[i].uv = Vector(uv[i][0], uv[i][1]);
    // The caller owns the hull. Five input points give four hull corners, since (0.5,0.5) is
    // interior. `contains` returns 1 inside and -1 outside.
    std::unique_ptr<CConvexHull2D> hull(convexHullOfParameters(p.subset));
    EXPECT_EQ(hull->count, 5);
    EXPECT_EQ(hull->hull.count, 4);
    EXPECT_EQ(hull->contains(CHullPoint(Vector(0.9, 0.1), hull->reference)), 1);
    EXPECT_EQ(hull->contains(CHullPoint(Vector(1.1, 0.5), hull->reference)), -1);
}
