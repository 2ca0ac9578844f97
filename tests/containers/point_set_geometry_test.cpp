// Centroid and bounding boxes of data-point sets.

#include <gtest/gtest.h>

#include <memory>

#include "containers/point_set_geometry.h"
#include "containers/messpunkt.h"

namespace {

// Appends a default point with only its position set.
void add(CMessPunktArray &array, double x, double y, double z) {
    MessPunkt p;
    p.Point = Vector(x, y, z);
    array.append(p);
}

void expectVector(const Vector &v, double x, double y, double z, const char *what) {
    ASSERT_EQ(v.n, 3) << what;
    EXPECT_EQ(v[0], x) << what;
    EXPECT_EQ(v[1], y) << what;
    EXPECT_EQ(v[2], z) << what;
}

TEST(PointSetGeometry, EmptySetsGiveZeroCentroidAndBox) {
    CMessPunktArray array;
    CMessPunktSubset subset(array);
    expectVector(centroidOfPoints(subset), 0, 0, 0, "centroid");
    // Boxes come back as an array of two Vectors, min then max, released here by
    // unique_ptr<Vector[]>; empty input gives zero Vectors rather than an error.
    std::unique_ptr<Vector[]> box(subsetBoundingBox(subset));
    expectVector(box[0], 0, 0, 0, "min");
    expectVector(box[1], 0, 0, 0, "max");
    std::unique_ptr<Vector[]> box2(pointArrayBoundingBox(array));
    expectVector(box2[0], 0, 0, 0, "array min");
    expectVector(box2[1], 0, 0, 0, "array max");
}

TEST(PointSetGeometry, CentroidAndBoxFollowTheSelection) {
    CMessPunktArray array;
    add(array, 0, 0, 0);
    add(array, 2, 4, 6);
    add(array, -5, 1, 9);
    add(array, 3, -2, -1);
    CMessPunktSubset subset(array);
    subset.append(1);
    subset.append(3);
    subset.append(1);  // a repeated index counts again
    // Indices 1, 3, 1 pick (2, 4, 6), (3, -2, -1), (2, 4, 6); their sum (7, 6, 11) over 3 gives
    // the expected centroid.
    expectVector(centroidOfPoints(subset), 7.0 / 3, 2, 11.0 / 3, "centroid");
    std::unique_ptr<Vector[]> box(subsetBoundingBox(subset));
    // The box covers only the selection, so point 2's -5 and 9 stay out of it.
    expectVector(box[0], 2, -2, -1, "min");
    expectVector(box[1], 3, 4, 6, "max");
    std::unique_ptr<Vector[]> all(pointArrayBoundingBox(array));
    // Over the whole array, the -5 and 9 of point 2 now set the x minimum and the z maximum.
    expectVector(all[0], -5, -2, -1, "array min");
    expectVector(all[1], 3, 4, 9, "array max");

    CMessPunktSubset pair(array);
    pair.append(0);
    pair.append(1);
    expectVector(centroidOfPoints(pair), 1, 2, 3, "centroid of two");
}

// The centroid of bare Vectors: their three-component mean, a zero Vector when there is none;
// a shorter Vector adds zeros where it has no component and a longer one only its first three.
TEST(PointSetGeometry, CentroidOfVectors) {
    ZQ::Array<Vector> vectors;
    expectVector(centroidOfVectors(vectors), 0, 0, 0, "empty");
    vectors.append(Vector(2, 4, 6));
    expectVector(centroidOfVectors(vectors), 2, 4, 6, "one");
    vectors.append(Vector(-5, 1, 9));
    vectors.append(Vector(3, -2, -1));
    // The sum (0, 3, 14) over three points gives (0, 1, 14/3).
    expectVector(centroidOfVectors(vectors), 0, 1, 14.0 / 3, "three");

    ZQ::Array<Vector> mixed;
    mixed.append(Vector(4, 2));
    const double four[4] = {2, 6, 3, 100};
    mixed.append(Vector(four, 4));
    // (4 + 2) / 2 = 3, (2 + 6) / 2 = 4, (0 + 3) / 2 = 1.5; the fourth component 100 plays no part.
    expectVector(centroidOfVectors(mixed), 3, 4, 1.5, "two and four components");
}

}  // namespace
