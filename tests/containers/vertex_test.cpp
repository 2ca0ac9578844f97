/*
 * Tests the fixed-size point and direction templates, where coordinates sit in an array the object
 * either owns or only views. Views over caller storage write through and never free it, while
 * copies and arithmetic results allocate their own arrays. Point and direction arithmetic, cross
 * products, interpolation, perpendiculars and the lexicographic vertexLess order are checked on
 * float, double and planar instances. The simple variants share a pointer without owning it, and
 * the local variants keep their coordinates inline. The last tests pass vertexLess as the ordering
 * callback of the pair and sort helpers.
 */
#include "containers/vertex.h"

#include <gtest/gtest.h>

#include <cmath>

typedef CVertex<float, 3> V3f;
typedef CVector<float, 3> Vec3f;

// EXPECT_FLOAT_EQ allows a few units in the last place; vectors are passed here too, as the calls
// below show.
static void expectXYZ(const CVertex<float, 3> &v, float x, float y, float z) {
    EXPECT_FLOAT_EQ(v[0], x);
    EXPECT_FLOAT_EQ(v[1], y);
    EXPECT_FLOAT_EQ(v[2], z);
}

TEST(Vertex, ViewOverCallerStorageWritesThroughAndCopiesOwn) {
    float storage[3] = {1.0f, 2.0f, 3.0f};
    {
        // With false the object adopts the caller's array, so writes go both ways and destruction
        // must leave it alone.
        V3f view(storage, false);
        EXPECT_FALSE(view.ownsCoords);
        storage[1] = 20.0f;
        EXPECT_EQ(view.y(), 20.0f);
        view[2] = 30.0f;
        EXPECT_EQ(storage[2], 30.0f);

        // Copying a view allocates a fresh array, so later writes to storage do not reach the
        // copy.
        V3f copy(view);
        EXPECT_TRUE(copy.ownsCoords);
        EXPECT_NE(copy.coords, storage);
        storage[0] = -1.0f;
        EXPECT_EQ(copy.x(), 1.0f);

        view = V3f(7.0f, 8.0f, 9.0f);  // assignment writes into the caller's array
        EXPECT_EQ(view.coords, storage);
        EXPECT_EQ(storage[0], 7.0f);
        EXPECT_EQ(storage[2], 9.0f);

        // With true the values are copied into a new owned array rather than adopting storage, so
        // x stays 7 after storage[0] changes.
        V3f owned(storage, true);
        EXPECT_TRUE(owned.ownsCoords);
        storage[0] = 0.0f;
        EXPECT_EQ(owned.x(), 7.0f);
    }
    // the view's destruction left the array alone (ASan would report a bad free)
    EXPECT_EQ(storage[1], 8.0f);
}

TEST(Vertex, ConstructionFromDoublesRoundsToFloat) {
    const double d[3] = {0.1, 0.2, 0.3};
    V3f v(d);
    EXPECT_TRUE(v.ownsCoords);
    // Each double is rounded to float once, so exact equality with the float literals holds.
    EXPECT_EQ(v[0], 0.1f);
    EXPECT_EQ(v[1], 0.2f);
    EXPECT_EQ(v[2], 0.3f);
    const float f[3] = {4.0f, 5.0f, 6.0f};
    V3f w(f);
    EXPECT_TRUE(w.ownsCoords);
    expectXYZ(w, 4, 5, 6);
    V3f zero;
    expectXYZ(zero, 0, 0, 0);
}

TEST(Vertex, NormalizeAndScale) {
    V3f a(3.0f, 4.0f, 0.0f);
    a.normalize();
    expectXYZ(a, 0.6f, 0.8f, 0.0f);
    V3f z;
    // A zero vector stays zero instead of dividing by a zero length into NaN.
    z.normalize();
    expectXYZ(z, 0, 0, 0);
    EXPECT_FALSE(std::isnan(z[0]));

    V3f b(2.0f, 4.0f, 6.0f);
    b /= 2.0f;
    expectXYZ(b, 1, 2, 3);
    b *= 3.0f;
    expectXYZ(b, 3, 6, 9);
    EXPECT_EQ(b.norm2(), 9.0f + 36.0f + 81.0f);
}

TEST(Vertex, DivisionMultipliesByTheReciprocal) {
    // 1/3 rounded and then times 3 gives 1 in double; c / 3 * 3 would not always.
    V3f p(3.0f, 9.0f, 1.0f);
    V3f q = p / 3.0f;
    expectXYZ(q, 1.0f, 3.0f, float(1.0 / 3.0));
    V3f r(1.0f, 1.0f, 1.0f);
    // No guard against a zero divisor: the reciprocal is infinite, and so is each product.
    r /= 0.0f;
    EXPECT_TRUE(std::isinf(r[0]));
}

TEST(Vertex, PointAndDirectionArithmetic) {
    V3f a(1, 2, 3), b(4, 6, 8);
    // A difference of two points is a direction, and a point plus or minus a direction is again a
    // point.
    Vec3f d = b - a;
    expectXYZ(d, 3, 4, 5);
    V3f p = a + d;
    expectXYZ(p, 4, 6, 8);
    V3f m = b - d;
    expectXYZ(m, 1, 2, 3);
    Vec3f s = d + d;
    expectXYZ(s, 6, 8, 10);
    Vec3f neg = -d;
    expectXYZ(neg, -3, -4, -5);
    Vec3f sc = 2.0f * d;
    expectXYZ(sc, 6, 8, 10);
    V3f acc(a);
    acc += d;
    expectXYZ(acc, 4, 6, 8);
    acc -= a;
    expectXYZ(acc, 3, 4, 5);
    // Worked: 3*1 + 4*2 + 5*3 = 26.
    EXPECT_DOUBLE_EQ(dot(d, a), 3 + 8 + 15);
    EXPECT_FLOAT_EQ(distance2(a, b), 9 + 16 + 25);
    // every result owns its own array
    EXPECT_TRUE(d.ownsCoords);
    EXPECT_TRUE(p.ownsCoords);
}

TEST(Vertex, CrossProducts) {
    V3f x(1, 0, 0), y(0, 1, 0), o(0, 0, 0);
    V3f c = cross(x, y);
    expectXYZ(c, 0, 0, 1);
    V3f out;
    crossInto(y, x, out);
    expectXYZ(out, 0, 0, -1);
    float buf[3] = {9, 9, 9};
    V3f view(buf, false);
    // The result is (x - o) x (y - o) = (0, 0, 1), written through the view into buf.
    crossOfEdges(o, x, y, view);
    EXPECT_EQ(buf[2], 1.0f);
    EXPECT_EQ(buf[0], 0.0f);
    // Parallel edges give the zero vector.
    crossOfEdges(o, x, V3f(2, 0, 0), view);
    expectXYZ(view, 0, 0, 0);
}

TEST(Vertex, InterpolationAndCombination) {
    V3f a(0, 0, 0), b(2, 4, 6), c(1, 2, 0);
    expectXYZ(lerp(0.0, a, b), 0, 0, 0);
    expectXYZ(lerp(1.0, a, b), 2, 4, 6);
    expectXYZ(lerp(0.5, a, b), 1, 2, 3);
    // Weights of a third each: x = (0 + 2 + 1) / 3 = 1, y = (0 + 4 + 2) / 3 = 2, z = (0 + 6 + 0) /
    // 3 = 2.
    V3f g = linearCombination(1.0 / 3, a, 1.0 / 3, b, 1.0 / 3, c);
    expectXYZ(g, 1, 2, 2);
}

TEST(Vertex, AnyPerpendicular) {
    struct Case {
        float v[3];
        float w[3];
    } cases[] = {
        {{0, 0, 5}, {1, 0, 0}},
        {{1, 1, 1}, {1, -1, 0}},
        {{3, -4, 1}, {0, 0.25f, 1}},
    };
    for (const Case &c : cases) {
        Vec3f v(c.v[0], c.v[1], c.v[2]);
        Vec3f w = anyPerpendicular(v);
        expectXYZ(w, c.w[0], c.w[1], c.w[2]);
        EXPECT_NEAR(dot(v, w), 0.0, 1e-6);
    }
    Vec3f v(0, 0, 5);
    // With the second argument the result is no longer orthogonal: dot((0, 0, 5), w) comes out as
    // 10.
    Vec3f w = anyPerpendicular(v, 10.0f);
    EXPECT_NEAR(dot(v, w), 10.0, 1e-6);
    Vec3f zero;
    // The zero vector has no defined perpendicular, and the second component comes out NaN.
    Vec3f nz = anyPerpendicular(zero);
    EXPECT_TRUE(std::isnan(nz[1]));
}

TEST(Vertex, MaxAbsAndOrder) {
    EXPECT_EQ(Vec3f(-7, 2, 3).maxAbs(), 7.0f);
    EXPECT_EQ(Vec3f().maxAbs(), 0.0f);

    struct Case {
        float a[3], b[3];
        bool less;
    } cases[] = {
        {{1, 2, 3}, {1, 2, 4}, true},  {{1, 2, 4}, {1, 2, 3}, false}, {{1, 2, 3}, {1, 2, 3}, false},
        {{1, 5, 0}, {1, 2, 9}, false}, {{1, 2, 9}, {1, 5, 0}, true},  {{-1, 9, 9}, {0, 0, 0}, true},
    };
    for (const Case &c : cases) {
        V3f a(c.a[0], c.a[1], c.a[2]), b(c.b[0], c.b[1], c.b[2]);
        // The first differing coordinate decides: (1, 5, 0) against (1, 2, 9) is false because 5 >
        // 2, and equal vertices are never less.
        EXPECT_EQ(vertexLess(a, b), c.less);
    }
}

TEST(Vertex, DoubleAndPlanarInstances) {
    CVertex<double, 2> p(1.0, 2.0);
    CVector<double, 2> v(0.5, 0.5);
    CVertex<double, 2> q = p - v;
    EXPECT_EQ(q[0], 0.5);
    EXPECT_EQ(q[1], 1.5);
    EXPECT_EQ(p.norm2(), 5.0);

    double buf[3] = {1, 2, 3};
    {
        CVector<double, 3> view(buf, false);
        buf[0] = 10;
        EXPECT_EQ(view[0], 10.0);
        CVector<double, 3> scaled = view * 2.0;
        EXPECT_EQ(scaled[2], 6.0);
        CVector<double, 3> other(4.0, 5.0, 6.0);
        // assign copies values through the view into buf instead of replacing the pointer.
        view.assign(other);
        EXPECT_EQ(buf[1], 5.0);
    }
    EXPECT_EQ(buf[2], 6.0);
    CVector<double, 3> z;
    EXPECT_EQ(z.norm2(), 0.0);
    EXPECT_TRUE(z.ownsCoords);

    CVertex<double, 3> a(1, 1, 1);
    CVertex<double, 3> b = a + CVector<double, 3>(1, 2, 3);
    EXPECT_EQ(b[2], 4.0);
}

TEST(Vertex, SimpleViewsNeverFreeAndCopiesShareCoordinates) {
    float block[6] = {1, 2, 3, 4, 5, 6};
    // A default simple vertex has a null pointer and never owns it, so a copy shares the same
    // coordinates.
    CSimpleVertex3f* a = new CSimpleVertex3f;
    EXPECT_EQ(a->coords, nullptr);
    EXPECT_FALSE(a->ownsCoords);
    a->coords = block + 3;
    CSimpleVertex3f b(*a);
    EXPECT_EQ(b.coords, block + 3);
    b[0] = 40;
    EXPECT_EQ((*a)[0], 40.0f);
    delete a;  // frees nothing
    EXPECT_EQ(block[3], 40.0f);

    CSimpleVector3f n(block);
    EXPECT_EQ(n.z(), 3.0f);
    // Built from an owning vertex, it takes its own array.
    CSimpleVector3f own(V3f(7, 8, 9));  // owned copy, freed by its destruction
    EXPECT_TRUE(own.ownsCoords);
    EXPECT_EQ(own.y(), 8.0f);
    // Assignment copies values into the array n points at, which is block.
    n = own;  // writes into the block
    EXPECT_EQ(block[0], 7.0f);
}

TEST(Vertex, LocalVerticesKeepCoordinatesInline) {
    CLocalVertex3f a;
    // Copies point coords at their own inline array, so writes to b leave a unchanged.
    EXPECT_EQ(a.coords, a.local);
    EXPECT_FALSE(a.ownsCoords);
    a = V3f(1, 2, 3);
    EXPECT_EQ(a.local[1], 2.0f);
    CLocalVertex3f b(a);
    EXPECT_EQ(b.coords, b.local);
    b[0] = 5;
    EXPECT_EQ(a[0], 1.0f);
    CLocalVector3f v;
    v = Vec3f(0, 0, 1);
    EXPECT_EQ(v.coords, v.local);
    EXPECT_EQ(v.maxAbs(), 1.0f);
}

#include "containers/pair.h"
#include "containers/sort.h"

namespace {
struct DerivedPoint : CVertex<float, 3> {
    int tag;
    DerivedPoint(float x, float y, float z, int t) : CVertex<float, 3>(x, y, z), tag(t) {}
};
}  // namespace

TEST(Vertex, VertexLessServesAsTheCallbackOfDerivedTypesAndTheDefaultOrder) {
    // vertexLess converts to the callback type of a derived point and still orders by coordinates.
    ZQ::LessFn<DerivedPoint> less = vertexLess;
    DerivedPoint a(1, 5, 0, 0), b(1, 2, 9, 1);
    EXPECT_FALSE(less(a, b));
    EXPECT_TRUE(less(b, a));
    ZQ::LessFn<V3f> byDefault = ZQ::lessOrDefault<V3f>(nullptr);
    EXPECT_TRUE(byDefault(b, a));
}

TEST(Vertex, SortIndirectOfVertexPointersByVertexLess) {
    V3f a(2, 0, 0), b(1, 5, 0), c(1, 2, 9);
    V3f *p[3] = {&a, &b, &c};
    // Only the pointers are reordered: c (1, 2, 9) comes before b (1, 5, 0), which comes before a
    // (2, 0, 0).
    sortIndirect<V3f>(p, 3, vertexLess);
    EXPECT_EQ(p[0], &c);
    EXPECT_EQ(p[1], &b);
    EXPECT_EQ(p[2], &a);
    EXPECT_EQ(a[0], 2.0f);  // the vertices themselves do not move
}
