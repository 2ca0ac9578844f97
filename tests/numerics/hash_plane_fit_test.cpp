/*
 * Fits a plane to 3D float points given as a list of pointers, returning the centroid and a unit
 * normal. The sign of the normal is not fixed, so the tests compare it only up to sign. The points
 * come from a plain list, from the hits of a spatial hash search, and from an empty list, which
 * yields the origin as centroid.
 */
#include "numerics/hash_plane_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "containers/hash3d.h"

namespace {

struct Sample : CVertex<float, 3> {
    Sample(float x, float y, float z) : CVertex<float, 3>(x, y, z) {}
    Sample(const Sample& o) : CVertex<float, 3>(o) {}
};

TEST(FitPlaneToFloatPoints3, TiltedPlane)
{
    // z = 0.5 x - 0.25 y + 3 over a grid: normal +-(0.5, -0.25, -1) normalised.
    std::vector<Sample> samples;
    // A 7 by 7 grid on z = 0.5x - 0.25y + 3. The centroid is checked against the mean computed
    // alongside.
    for (int i = -3; i <= 3; ++i)
        for (int j = -2; j <= 4; ++j)
            samples.emplace_back(float(i), float(j), 0.5f * i - 0.25f * j + 3.0f);
    ZQ::List<Sample*> points;
    double sum[3] = {0, 0, 0};
    for (Sample& s : samples) {
        points.append(&s);
        for (int k = 0; k < 3; ++k)
            sum[k] += s[k];
    }
    CVertex<float, 3> centroid, normal(0.0f, 0.0f, 1.0f);
    fitPlaneToFloatPoints3(points, centroid, normal);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(centroid[k], sum[k] / samples.size(), 1e-5);
    // The normal of that plane is (0.5, -0.25, -1), of length sqrt(1.3125) before normalising.
    const double len = std::sqrt(0.25 + 0.0625 + 1.0);
    const double expected[3] = {0.5 / len, -0.25 / len, -1.0 / len};
    // The sign is chosen to match whichever orientation the fit returned.
    const double sign = normal[2] < 0 ? 1.0 : -1.0;
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(normal[k], sign * expected[k], 1e-5) << k;
}

TEST(FitPlaneToFloatPoints3, HitsOfAHashSearch)
{
    Mesh::C3DHash<Sample, float> hash;
    hash.setCellSize(2.0);
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 10; ++j) {
            Sample s(0.2f * i, 0.2f * j, 1.0f);
            hash.insert(&s, true, false);
        }
    Sample q(1.0f, 1.0f, 1.0f);
    ASSERT_TRUE(hash.findWithin(q, -1.0f, true));
    // The starting normal is deliberately not vertical: all hits lie in z = 1, so the fit must
    // return a normal along z whatever the guess.
    CVertex<float, 3> centroid, normal(0.3f, 0.2f, 0.9f);
    fitPlaneToFloatPoints3(hash.m_hits, centroid, normal);
    EXPECT_NEAR(centroid[2], 1.0f, 1e-6);
    EXPECT_NEAR(std::fabs(normal[2]), 1.0f, 1e-5);
}

TEST(FitPlaneToFloatPoints3, EmptyListGivesTheOrigin)
{
    ZQ::List<Sample*> none;
    // Nonzero starting values show that an empty list overwrites the centroid with zeros; the
    // normal is not checked.
    CVertex<float, 3> centroid(5, 5, 5), normal(0, 0, 1);
    fitPlaneToFloatPoints3(none, centroid, normal);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(centroid[k], 0.0f);
}

}  // namespace
