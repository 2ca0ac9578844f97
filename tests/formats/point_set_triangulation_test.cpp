#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "formats/point_set_triangulation.h"
#include "support/capture_output.h"

using testsupport::captureStdout;

TEST(TriangulatePointSet, RandomPointsGiveInputIndices)
{
    std::vector<double> xy;
    unsigned state = 12345u;
    for (int i = 0; i < 400; ++i) {
        state = state * 1103515245u + 12345u;
        xy.push_back(static_cast<double>((state >> 8) % 100000) / 1000.0);
    }
    const int n = 200;
    int *triangles = nullptr;
    int count = 0;
    captureStdout([&] { count = triangulatePointSet(xy.data(), n, triangles); });
    ASSERT_GT(count, 0);
    ASSERT_NE(triangles, nullptr);
    for (int k = 0; k < 3 * count; ++k) {
        EXPECT_GE(triangles[k], 0);
        EXPECT_LT(triangles[k], n);
    }
    delete[] triangles;
}

TEST(TriangulatePointSet, AddedPointsAreDropped)
{
    // A bow-tie boundary: its crossing edges force an added point at (1, 1); no triangle may name
    // it.  The fifth point lies in the right lobe, whose triangle without the crossing stays.
    const double xy[] = {0, 0, 2, 2, 2, 0, 0, 2, 1.7, 1.0};
    const int boundary[] = {0, 1, 2, 3};
    int *triangles = nullptr;
    int count = -1;
    const std::string text = captureStdout([&] { count = triangulatePointSetInside(xy, 5, boundary, 4, triangles); });
    EXPECT_EQ(text, "size schanged from 5 to 6\n");
    ASSERT_GT(count, 0);
    for (int k = 0; k < 3 * count; ++k) EXPECT_LT(triangles[k], 5);
    delete[] triangles;

    // Without a boundary: the convex hull, no message.
    EXPECT_EQ(captureStdout([&] { count = triangulatePointSetInside(xy, 5, nullptr, 0, triangles); }), "");
    EXPECT_EQ(count, 4);  // 5 points, 4 on the hull: 2 * 5 - 4 - 2 triangles
    delete[] triangles;

    // Nothing to triangulate: no array.
    EXPECT_EQ(triangulatePointSetInside(xy, 2, nullptr, 0, triangles), 0);
    EXPECT_EQ(triangles, nullptr);
    const double bad[] = {0, 0, 1, 0, std::nan(""), 1};
    captureStdout([&] { EXPECT_EQ(triangulatePointSetInside(bad, 3, nullptr, 0, triangles), 0); });
    EXPECT_EQ(triangles, nullptr);
}
