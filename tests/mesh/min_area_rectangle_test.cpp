/*
 * Checks minAreaRectangle on a vertex list, an output corner list, an output angle and a margin.
 * The angle must be the turn of the smallest enclosing rectangle. Four corners are appended in
 * that turned frame, lower-left first and counter-clockwise, each side pushed out by the margin. A
 * table covers turned rectangles, an axis-aligned set, collinear points and no point, and a second
 * test checks that corners go after existing entries.
 */
#include "mesh/min_area_rectangle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace {

typedef std::vector<std::pair<double, double>> Points;

// Points are narrowed to float here, which is why corners are compared to within 1e-5 and not
// exactly.
ZQ::List<CVertex<float, 2>> vertexListOf(const Points &points)
{
    ZQ::List<CVertex<float, 2>> list;
    for (const auto &p : points)
        list.append(CVertex<float, 2>(float(p.first), float(p.second)));
    return list;
}

// A 3 x 3 lattice over the rectangle [u0, u1] x [v0, v1] of a frame turned by `degrees` about the
// origin, given in the unturned frame.
Points turnedRectangle(double degrees, double u0, double u1, double v0, double v1)
{
    // Degrees to radians, so the lattice is the frame turned counter-clockwise by `degrees`.
    const double a = degrees * 3.141592653589793 / 180.0;
    Points out;
    const double us[3] = {u0, 0.5 * (u0 + u1), u1};
    const double vs[3] = {v0, 0.5 * (v0 + v1), v1};
    for (double u : us)
        for (double v : vs)
            out.push_back({u * std::cos(a) - v * std::sin(a), u * std::sin(a) + v * std::cos(a)});
    return out;
}

}  // namespace

TEST(MinAreaRectangle, BestAngleAndCorners)
{
    struct Case {
        const char *name;
        Points points;
        // Pushes each side outwards: for u in [-1, 4] and v in [0, 1] with 0.25, the corners span
        // [-1.25, 4.25] x [-0.25, 1.25].
        double margin;
        double angle;
        Points corners;  // empty: not compared
    } cases[] = {
        {"square turned by 30 degrees", turnedRectangle(30.0, 1, 3, 2, 4), 0.0, 30.0,
         {{1, 2}, {3, 2}, {3, 4}, {1, 4}}},
        {"rectangle turned by 62.5 degrees, with a margin", turnedRectangle(62.5, -1, 4, 0, 1), 0.25, 62.5,
         {{-1.25, -0.25}, {4.25, -0.25}, {4.25, 1.25}, {-1.25, 1.25}}},
        // An equal area at 90 degrees is never reached.
        {"axis-aligned points", {{0, 0}, {4, 0}, {4, 1}, {0, 1}, {2, 0.5}}, 0.0, 0.0,
         {{0, 0}, {4, 0}, {4, 1}, {0, 1}}},
        {"points on a 45 degree line", {{0, 0}, {1, 1}, {2.5, 2.5}, {-3, -3}}, 0.0, 45.0, {}},
        {"no point", {}, 0.5, 0.0, {{-0.5, -0.5}, {0.5, -0.5}, {0.5, 0.5}, {-0.5, 0.5}}},
    };
    for (const Case &c : cases) {
        ZQ::List<CVertex<float, 2>> corners;
        // 99 matches no expected angle, so a call that leaves the angle untouched fails.
        double angle = 99.0;
        EXPECT_TRUE(minAreaRectangle(vertexListOf(c.points), corners, angle, c.margin)) << c.name;
        EXPECT_EQ(angle, c.angle) << c.name;
        // ASSERT stops the case before items is indexed past a short list.
        ASSERT_EQ(corners.count, 4) << c.name;
        for (size_t k = 0; k < c.corners.size(); ++k) {
            EXPECT_NEAR(corners.items[k][0], c.corners[k].first, 1e-5) << c.name << " corner " << k;
            EXPECT_NEAR(corners.items[k][1], c.corners[k].second, 1e-5) << c.name << " corner " << k;
        }
    }
}

TEST(MinAreaRectangle, AppendsToAListThatHoldsEntries)
{
    ZQ::List<CVertex<float, 2>> corners;
    corners.append(CVertex<float, 2>(9.0f, 9.0f));
    double angle = 99.0;
    // False is expected here, yet the corners are still appended.
    EXPECT_FALSE(minAreaRectangle(vertexListOf({{0, 0}, {2, 0}, {2, 1}}), corners, angle, 0.0));
    EXPECT_EQ(angle, 0.0);
    // The one entry already present plus four corners.
    ASSERT_EQ(corners.count, 5);
    EXPECT_EQ(corners.items[0][0], 9.0f);
    EXPECT_EQ(corners.items[1][0], 0.0f);
    // Item 3 is the third corner, (2, 1), of the 2 x 1 rectangle.
    EXPECT_EQ(corners.items[3][1], 1.0f);
}
