/*
 * Checks three point-set helpers on 17 points: sixteen on a tilted plane and one far outlier. It
 * checks the bounding box and diagonal from resetBlockBox, and the planes that
 * appendNeighbourhoodPlane fits and appends to a list that already holds one plane. It also checks
 * the lines printPlaneProgress prints.
 */
#include "toolbox/point_set_planes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

TEST(PointSetPlanes, BoxNeighbourhoodPlanesAndProgress) {
    // 4 x 4 points on the tilted plane z = 0.5 x + 0.25 y, and one far point.
    Vector coords(3 * 17);
    for (int i = 0; i < 16; ++i) {
        const double x = i % 4, y = i / 4;
        coords[3 * i] = x;
        coords[3 * i + 1] = y;
        coords[3 * i + 2] = 0.5 * x + 0.25 * y;
    }
    // Point 16 sits at (-50, 20, 9), so the box minimum gets x = -50 and the maximum gets y = 20
    // and z = 9.
    coords[48] = -50.0;
    coords[49] = 20.0;
    coords[50] = 9.0;
    CPointBlock block;
    block.points = &coords;
    for (int i = 0; i < 17; ++i)
        block.indices.append(i);
    const double diagonal = resetBlockBox(block);
    EXPECT_EQ(block.min, Vector(-50.0, 0.0, 0.0));
    EXPECT_EQ(block.max, Vector(3.0, 20.0, 9.0));
    // The box spans 53 in x (-50 to 3), 20 in y and 9 in z, so the diagonal is sqrt(53² + 20² +
    // 9²).
    EXPECT_NEAR(diagonal, std::sqrt(53.0 * 53.0 + 400.0 + 81.0), 1e-12);

    ZQ::Array<CIndexedPlane> planes;
    planes.append(CIndexedPlane(Vector(9.0, 9.0, 9.0), Vector(1.0, 0.0, 0.0)));  // kept in front
    CPointBlock dense;
    dense.points = &coords;
    for (int i = 0; i < 6; ++i)
        dense.indices.append(i);
    const Vector anchor(1.0, 1.0, 0.75);
    EXPECT_TRUE(appendNeighbourhoodPlane(dense, &anchor, planes));
    // With no anchor, the origin is the centroid of the six points, as checked below.
    EXPECT_TRUE(appendNeighbourhoodPlane(dense, nullptr, planes));
    CPointBlock sparse;
    sparse.points = &coords;
    for (int i = 0; i < 5; ++i)
        sparse.indices.append(i);
    // Five points are refused and nothing is appended, so the list stays at three planes.
    EXPECT_FALSE(appendNeighbourhoodPlane(sparse, nullptr, planes));
    ASSERT_EQ(planes.count, 3);
    EXPECT_EQ(planes.items[0].origin, Vector(9.0, 9.0, 9.0));
    const double s = 1.0 / std::sqrt(0.25 + 0.0625 + 1.0);
    // The plane z = 0.5x + 0.25y has normal (-0.5, -0.25, 1), scaled to unit length by s = 1 /
    // sqrt(1.3125).
    const Vector expected(-0.5 * s, -0.25 * s, s);
    for (int k = 1; k < 3; ++k) {
        const Vector &n = planes.items[k].normal;
        // The fitted normal may point either way, so it is flipped to positive z before comparing.
        const double sign = n[2] > 0 ? 1.0 : -1.0;
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(sign * n[c], expected[c], 1e-9);
        EXPECT_EQ(planes.items[k].index, -1);
    }
    EXPECT_EQ(planes.items[1].origin, anchor);
    // The centroid of points 0..5: x mean 1.5 - (2 / 6) ... computed directly.
    double cx = 0, cy = 0, cz = 0;
    for (int i = 0; i < 6; ++i) {
        cx += coords[3 * i] / 6;
        cy += coords[3 * i + 1] / 6;
        cz += coords[3 * i + 2] / 6;
    }
    EXPECT_EQ(planes.items[2].origin, Vector(cx, cy, cz));

    // Fewer than ten points: every point reports, no zero modulus.
    testing::internal::CaptureStdout();
    for (int i = 0; i < 3; ++i)
        printPlaneProgress(i, 3);
    printPlaneProgress(10, 100);
    printPlaneProgress(11, 100);
    // For 3 points each index prints i * 100 / 3 cut down to an integer (0, 33, 66). For 100
    // points index 10 prints 10 and index 11 prints nothing.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "0 % done.\n33 % done.\n66 % done.\n10 % done.\n");
}
