/*
 * Checks the three-component hash vertex. A default vertex has zeroed position and normal, owns
 * both coordinate arrays and has no index buffer. Building it from a non-owning view copies the
 * position into storage of its own. The copy constructor duplicates the position, normal, number
 * and index list into separate buffers. Inserting a second vertex at an equal position into a 3D
 * hash returns the element already stored instead of adding one.
 */
#include "containers/hash_vertex.h"

#include <gtest/gtest.h>

#include "containers/hash3d.h"

namespace {

typedef Mesh::CBaseHashVertex<3> HashVertex;

TEST(CBaseHashVertex, DefaultIsZeroWithoutIndexBuffer)
{
    HashVertex v;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(v[i], 0.0f);
        EXPECT_EQ(v.normal[i], 0.0f);
    }
    EXPECT_TRUE(v.ownsCoords);
    EXPECT_TRUE(v.normal.ownsCoords);
    EXPECT_EQ(v.indices.count, 0);
    EXPECT_EQ(v.indices.capacity, 0);
    EXPECT_EQ(v.indices.items, nullptr);
}

TEST(CBaseHashVertex, PositionIsCopiedFromCallerStorage)
{
    float storage[3] = {1.0f, 2.0f, 3.0f};
    // The view borrows storage, so the later write to storage[0] would show through v only if the
    // constructor had kept the pointer rather than copying.
    CVertex<float, 3> view(storage, false);
    HashVertex v(view);
    storage[0] = 9.0f;
    EXPECT_EQ(v[0], 1.0f);
    EXPECT_TRUE(v.ownsCoords);
    EXPECT_NE(v.coords, storage);
    EXPECT_EQ(v.indices.items, nullptr);
}

TEST(CBaseHashVertex, CopyOwnsEverything)
{
    HashVertex v(CVertex<float, 3>(1, 2, 3));
    v.normal[2] = 1.0f;
    v.number = 17;
    for (int i = 0; i < 7; ++i)
        v.indices.append(i * 10);
    // Seven appends leave the source index buffer larger than seven slots, but the copy is sized
    // to the count, as the capacity check below shows.
    HashVertex c(v);
    EXPECT_NE(c.coords, v.coords);
    EXPECT_NE(c.normal.coords, v.normal.coords);
    EXPECT_NE(c.indices.items, v.indices.items);
    EXPECT_EQ(c[1], 2.0f);
    EXPECT_EQ(c.normal[2], 1.0f);
    EXPECT_EQ(c.number, 17);
    ASSERT_EQ(c.indices.count, 7);
    EXPECT_EQ(c.indices.capacity, 7);
    EXPECT_EQ(c.indices[6], 60);
    // Writing to the source after copying shows that neither the index buffer nor the coordinates
    // are shared.
    v.indices[6] = -1;
    v[1] = 5.0f;
    EXPECT_EQ(c.indices[6], 60);
    EXPECT_EQ(c[1], 2.0f);

    HashVertex empty;
    // An empty index list stays unallocated through a copy.
    HashVertex emptyCopy(empty);
    EXPECT_EQ(emptyCopy.indices.items, nullptr);
}

TEST(CBaseHashVertex, WeldsInAHash)
{
    Mesh::C3DHash<HashVertex, float> hash;
    HashVertex a(CVertex<float, 3>(1, 2, 3));
    a.indices.append(4);
    // The hash keeps its own element, so the pointer it returns differs from &a, and later changes
    // go through stored.
    HashVertex* stored = hash.insert(&a, false, false);
    ASSERT_NE(stored, &a);
    stored->number = 8;
    HashVertex again(CVertex<float, 3>(1, 2, 3));
    // The equal position finds the stored vertex. The index list of again is not merged into it,
    // so count stays 1 and the hash holds one element.
    EXPECT_EQ(hash.insert(&again, false, false), stored);
    EXPECT_EQ(stored->indices.count, 1);
    EXPECT_EQ(hash.elementCount(), 1);
}

}  // namespace
