/*
 * Tests the MessPunkt data point and its containers. It checks the defaults every constructor
 * leaves in the scalar members and deep copies of the Vector members. It covers lookup in
 * CMessPunktArray by position within a small tolerance, and CMessPunktSubset as a list of indices
 * into an array it does not copy. It also covers CPointBlock as a view of borrowed coordinates
 * picked by index.
 */
#include "containers/messpunkt.h"

#include <gtest/gtest.h>

namespace {

// These are the scalars each constructor leaves untouched; the constructors taking Vectors set
// only those Vectors.
void expectDefaults(const MessPunkt &p) {
    EXPECT_EQ(p.AbsErr, 0.0);
    EXPECT_EQ(p.weight, 1.0);
    EXPECT_EQ(p.dist2, 1e10);
    EXPECT_EQ(p.paramMode, 1);
    EXPECT_EQ(p.boundaryCode, 9);
    EXPECT_EQ(p.group, 0);
    EXPECT_EQ(p.side, 0);
    EXPECT_EQ(p.spanU, -1);
    EXPECT_EQ(p.spanV, -1);
    EXPECT_EQ(p.paramDirection[0], 0.0);
    EXPECT_EQ(p.paramDirection[1], 0.0);
}

}  // namespace

TEST(MessPunkt, DefaultsMarkAPointNotYetInverted) {
    MessPunkt p;
    // Vector members not given to a constructor have zero components.
    for (const Vector *v : {&p.Point, &p.uv, &p.Normal, &p.SurfNormal, &p.auxVector, &p.Tangent, &p.ot})
        EXPECT_EQ(v->n, 0);
    expectDefaults(p);

    MessPunkt q(Vector(1.0, 2.0, 3.0), Vector(0.5, 0.25));
    EXPECT_EQ(q.Point.n, 3);
    EXPECT_EQ(q.uv.n, 2);
    EXPECT_EQ(q.Normal.n, 0);
    expectDefaults(q);

    MessPunkt r(Vector(1.0, 2.0, 3.0), Vector(0.5, 0.25), Vector(0.0, 0.0, 1.0));
    EXPECT_EQ(r.Normal.n, 3);
    expectDefaults(r);

    // New slots of a data-point array hold default points.
    CMessPunktArray array(3);
    expectDefaults(array.items[2]);
}

TEST(MessPunkt, CopiesAreDeep) {
    MessPunkt p(Vector(1.0, 2.0, 3.0), Vector(0.5, 0.25), Vector(0.0, 0.0, 1.0));
    p.weight = 3;
    p.group = 7;
    p.paramDirection[1] = -1;
    p.auxVector = Vector(4.0, 4.0);

    MessPunkt copy(p);
    EXPECT_EQ(copy.Normal.n, 3);
    // Differing data pointers show the copy allocated its own buffers; writes to it below must not
    // reach p.
    EXPECT_NE(copy.Normal.data, p.Normal.data);
    EXPECT_EQ(copy.Tangent.n, 0);
    EXPECT_EQ(copy.auxVector.n, 2);
    EXPECT_EQ(copy.weight, 3);
    EXPECT_EQ(copy.group, 7);
    EXPECT_EQ(copy.paramDirection[1], -1);
    copy.Normal[2] = -1;
    copy.Point[0] = 100;
    EXPECT_EQ(p.Normal[2], 1);
    EXPECT_EQ(p.Point[0], 1);

    // Assignment reuses the target's buffers when they are long enough.
    MessPunkt target(Vector(0.0, 0.0, 0.0), Vector(1.0, 1.0, 1.0));
    // target.uv has three components and p.uv two, so assignment keeps the buffer and only shrinks
    // n to 2.
    double *uvBuffer = target.uv.data;
    target = p;
    EXPECT_EQ(target.uv.n, 2);
    EXPECT_EQ(target.uv.data, uvBuffer);
    EXPECT_EQ(target.uv[1], 0.25);
    EXPECT_EQ(target.group, 7);
    // Self-assignment must leave the contents intact.
    target = target;
    EXPECT_EQ(target.Point[2], 3);

    Vector3d view = p.pointView();
    EXPECT_EQ(view.p, p.Point.data);
}

TEST(MessPunkt, ArraysFindPointsByPosition) {
    CMessPunktArray points;
    for (int i = 0; i < 4; ++i)
        points.append(MessPunkt(Vector(i, 0.0, 0.0), Vector(0.0, 0.0)));
    int index = 0;
    // A point 5e-9 away matches and one 2e-8 away does not, so the position tolerance lies
    // between; a miss sets index to -1.
    EXPECT_TRUE(points.find(MessPunkt(Vector(2.0 + 5e-9, 0.0, 0.0), Vector()), index));
    EXPECT_EQ(index, 2);
    EXPECT_FALSE(points.find(MessPunkt(Vector(2.0 + 2e-8, 0.0, 0.0), Vector()), index));
    EXPECT_EQ(index, -1);

    // Appending a point of the full array itself.
    points.reserve(4);
    points.append(points[1]);
    EXPECT_EQ(points[4].Point[0], 1.0);
}

TEST(MessPunkt, SubsetsSelectWithoutCopying) {
    CMessPunktArray three, many, none;
    for (int i = 0; i < 3; ++i)
        three.append(MessPunkt(Vector(i, 1.0, 2.0), Vector()));
    for (int i = 0; i < 25; ++i)
        many.append(MessPunkt(Vector(i, 1.0, 2.0), Vector()));

    // A new subset selects nothing; its initial index capacity is 3 for a three-point array and 10
    // for a 25-point one.
    CMessPunktSubset small(three);
    EXPECT_EQ(small.indices.capacity, 3);
    EXPECT_EQ(small.size(), 0);
    CMessPunktSubset large(many);
    EXPECT_EQ(large.indices.capacity, 10);
    large.selectAll();
    ASSERT_EQ(large.size(), 25);
    for (int i = 0; i < 25; ++i)
        EXPECT_EQ(large.indices[i], i);
    // Subset indexing returns a reference into the underlying array, not a copy.
    EXPECT_EQ(&large[24], &many[24]);

    CMessPunktSubset empty(none);
    EXPECT_EQ(empty.size(), 0);
    empty.selectAll();
    EXPECT_EQ(empty.size(), 0);

    // Indices may repeat and keep the order they were appended in, so small[0] is point 2 and
    // small[1] point 0.
    small.append(2);
    small.append(0);
    small.append(2);
    EXPECT_EQ(small[0].Point[0], 2.0);
    small[1].weight = 5;
    EXPECT_EQ(three[0].weight, 5);
    small.clear();
    EXPECT_EQ(small.size(), 0);
}

TEST(MessPunkt, PointBlocksViewTheSharedCoordinates) {
    Vector coordinates(12);
    for (int i = 0; i < 12; ++i)
        coordinates[i] = i;
    CPointBlock *block = new CPointBlock;
    block->points = &coordinates;
    block->indices.append(3);
    block->indices.append(1);
    block->min = Vector(0.0, 0.0, 0.0);
    block->max = Vector(1.0, 1.0, 1.0);
    // Point k of the block is three doubles at coordinates.data + 3 * indices[k]: index 3 gives
    // offset 9, index 1 offset 3.
    EXPECT_EQ(block->pointView(0).p, coordinates.data + 9);
    EXPECT_EQ(block->pointData(1), coordinates.data + 3);
    // Writes through a view land in the shared Vector: component 2 of point index 1 is coordinate
    // 5.
    block->pointView(1)[2] = -5;
    EXPECT_EQ(coordinates[5], -5);
    delete block;  // frees the indices and corners, never the coordinates
    EXPECT_EQ(coordinates.n, 12);
}
