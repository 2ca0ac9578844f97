/*
 * Pins down the contracts of small numeric helpers: vector and scalar arithmetic, reading integer
 * vectors from text, plane fits through float points, and printing lists of objects. Each test
 * builds its own inputs, so no state passes between tests. The expected values double as worked
 * examples, including the degenerate inputs: division by zero or NaN, malformed text, empty point
 * lists and null list entries. Parse errors are checked through googletest's stdout capture,
 * because the reader prints a message as well as setting the stream's fail state.
 */
#include "numerics/numeric_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "tests/numerics/vector_helpers.h"

namespace {
using numtest::vec;
}  // namespace

TEST(NumericHelpers, ScaledAndDividedVectors) {
    Vector v = vec({2, 4});
    Vector s = scaledVector(1.5, v);
    EXPECT_EQ(s[0], 3.0);
    EXPECT_EQ(s[1], 6.0);
    Vector d = dividedVector(v, 2.0);
    EXPECT_EQ(d[0], 1.0);
    EXPECT_EQ(d[1], 2.0);
    // Dividing by zero or NaN returns the input values unchanged rather than infinities or NaNs.
    for (double bad : {0.0, std::nan("")}) {
        Vector u = dividedVector(v, bad);
        EXPECT_EQ(u.n, 2);
        EXPECT_EQ(u[0], 2.0);
        EXPECT_EQ(u[1], 4.0);
    }
    EXPECT_EQ(scaledVector(3.0, Vector()).n, 0);
}

TEST(NumericHelpers, ScalarUtilities) {
    EXPECT_EQ(maxValue(3, -4), 3);
    EXPECT_EQ(minValue(3, -4), -4);
    EXPECT_EQ(maxValue(0.5, 0.25), 0.5);
    EXPECT_EQ(minValue(0.5, 0.25), 0.25);
    EXPECT_EQ(lerp(2.0, 4.0, 0.25), 2.5);
    // The upper bound comes first: clampValue(5, 1, 0) caps at 1 and clampValue(-5, 1, 0) raises
    // to 0.
    EXPECT_EQ(clampValue(5.0, 1.0, 0.0), 1.0);
    EXPECT_EQ(clampValue(-5.0, 1.0, 0.0), 0.0);
    EXPECT_EQ(clampValue(0.5, 1.0, 0.0), 0.5);
}

TEST(NumericHelpers, IntVectorTextInput) {
    // Brackets are optional and commas, semicolons or spaces separate elements; the starting size
    // is discarded, e.g. size 5 reading [9] ends with count 1.
    struct Case {
        const char *text;
        int initialSize;
        std::vector<int> expected;
    } cases[] = {
        {"[4,5,6]", 0, {4, 5, 6}},    {"[4 5 6]", 0, {4, 5, 6}}, {"  [ 4 , 5 ,6 ]", 1, {4, 5, 6}},
        {"[1;2]", 0, {1, 2}},         {"7 8", 2, {7, 8}},        {"[9]", 5, {9}},
    };
    for (const Case &c : cases) {
        std::istringstream s(c.text);
        CIntVector v(c.initialSize);
        s >> v;
        EXPECT_FALSE(s.fail()) << c.text;
        ASSERT_EQ(v.count, int(c.expected.size())) << c.text;
        for (int i = 0; i < v.count; ++i) EXPECT_EQ(v[i], c.expected[i]) << c.text;
    }
    // a list longer than the growth step
    std::string longList = "[";
    for (int i = 0; i < 40; ++i) longList += std::to_string(i) + (i < 39 ? "," : "]");
    std::istringstream s(longList);
    CIntVector v;
    s >> v;
    ASSERT_EQ(v.count, 40);
    EXPECT_EQ(v[39], 39);
}

TEST(NumericHelpers, UnreadableIntVectorElementFailsTheStreamAndKeepsTheProcess) {
    struct Case {
        const char *text;
        int readBefore;
    } cases[] = {{"[]", 0}, {"[1,]", 1}, {"[1,2", 2}, {"[x]", 0}, {"[3,,4]", 1}};
    for (const Case &c : cases) {
        std::istringstream s(c.text);
        CIntVector v(3);
        // The reader reports the fault on stdout, so the message is captured and compared
        // verbatim.
        testing::internal::CaptureStdout();
        s >> v;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "format error/empty number reading int vector\n");
        EXPECT_TRUE(s.fail()) << c.text;
        EXPECT_EQ(v.count, c.readBefore) << c.text;
    }
    // Input with no characters at all also fails the stream.
    std::istringstream e("");
    CIntVector w(2);
    e >> w;
    EXPECT_TRUE(e.fail());
}

TEST(NumericHelpers, IntVectorCrossProduct) {
    // Counts 4 and 3 give a result of count 4; with a = (1, 0, 0, 9) and b = (0, 1, 0) it is x
    // cross y = (0, 0, 1) plus a zero fourth entry, so a's 9 does not leak in.
    CIntVector a(4), b(3);
    a[0] = 1;
    a[3] = 9;
    b[1] = 1;
    CIntVector c = crossProduct(a, b);
    ASSERT_EQ(c.count, 4);
    EXPECT_EQ(c[0], 0);
    EXPECT_EQ(c[1], 0);
    EXPECT_EQ(c[2], 1);
    EXPECT_EQ(c[3], 0);
    a[0] = 2;
    a[1] = 3;
    a[2] = 4;
    b[0] = 5;
    b[1] = 6;
    b[2] = 7;
    c = crossProduct(a, b);
    EXPECT_EQ(c[0], 3 * 7 - 4 * 6);
    EXPECT_EQ(c[1], 4 * 5 - 2 * 7);
    EXPECT_EQ(c[2], 2 * 6 - 3 * 5);
}

TEST(NumericHelpers, FloatPointPlaneWithStartNormal) {
    CVertex<float, 3> p[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    ZQ::List<CVertex<float, 3> *> list;
    for (auto &q : p) list.append(&q);
    CVertex<float, 3> centroid;
    // A non-unit start normal; the fit must still return the square's normal ±z, with the centroid
    // at the mean of the four corners.
    CVector<float, 3> normal(0.3f, 0.2f, 0.9f);
    fitPlaneToFloatPoints2(list, centroid, normal);
    EXPECT_FLOAT_EQ(centroid[0], 0.5f);
    EXPECT_FLOAT_EQ(centroid[1], 0.5f);
    EXPECT_FLOAT_EQ(centroid[2], 0.0f);
    EXPECT_NEAR(std::fabs(normal[2]), 1.0f, 1e-6);
    EXPECT_NEAR(normal[0], 0.0f, 1e-6);

    // a tilted plane through derived point types, from the all-equal start
    struct Tagged : CVertex<float, 3> {
        Tagged(float x, float y, float z) : CVertex<float, 3>(x, y, z) {}
    };
    Tagged t[5] = {{0, 0, 1}, {2, 0, 3}, {0, 2, 1}, {2, 2, 3}, {1, 1, 2}};  // z = x + 1
    ZQ::List<Tagged *> tagged;
    for (auto &q : t) tagged.append(&q);
    CVector<float, 3> n2;
    fitPlaneToFloatPoints2(tagged, centroid, n2);
    // The plane z = x + 1 has normal (1, 0, -1)/√2 up to sign, so |n0| = √0.5 and n0 n2 = -0.5
    // either way; the centroid z is the mean of 1, 3, 1, 3, 2, i.e. 2.
    const float h = float(std::sqrt(0.5));
    EXPECT_NEAR(std::fabs(n2[0]), h, 1e-5);
    EXPECT_NEAR(n2[1], 0.0f, 1e-5);
    EXPECT_NEAR(n2[0] * n2[2], -0.5f, 1e-5);
    EXPECT_FLOAT_EQ(centroid[2], 2.0f);

    ZQ::List<CVertex<float, 3> *> empty;
    fitPlaneToFloatPoints2(empty, centroid, n2);
    EXPECT_EQ(centroid[0], 0.0f);
}

TEST(NumericHelpers, SixPointPlaneOfTheMeshCode) {
    ZQ::List<CVertex<float, 3>> points;
    // Pairs at ±2 on x, ±1 on y and ±0.5 on z about the origin: scatter diag(8, 2, 0.5), so the
    // widest spread is along x and the normal along z.
    const float c[6][3] = {{2, 0, 0}, {-2, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 0.5f}, {0, 0, -0.5f}};
    for (auto &p : c) points.append(CVertex<float, 3>(p[0], p[1], p[2]));
    Vector centroid(3), normal(4), direction(3);
    normal[3] = 42.0;
    fitPlaneToFloatPoints(points, centroid, normal, direction);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(centroid[k], 0.0);
    EXPECT_NEAR(std::fabs(direction[0]), 1.0, 1e-9);
    EXPECT_NEAR(direction[1], 0.0, 1e-9);
    EXPECT_NEAR(std::fabs(normal[2]), 1.0, 1e-9);
    EXPECT_NEAR(normal[0], 0.0, 1e-9);
    EXPECT_EQ(normal[3], 42.0);  // only the first three entries are written

    // the scatter matrix itself
    CMatrix m(3, Symmetric);
    // With a zero centre each point adds its own products; no point has two non-zero coordinates,
    // so only the diagonal fills, e.g. m(0, 0) = 2² + 2² = 8.
    const double zero[3] = {0, 0, 0};
    for (auto &p : c) addScatterPoint(m, p[0], p[1], p[2], zero);
    EXPECT_EQ(m.at(0, 0), 8.0);
    EXPECT_EQ(m.at(1, 1), 2.0);
    EXPECT_EQ(m.at(2, 2), 0.5);
    EXPECT_EQ(m.at(1, 0), 0.0);

    ZQ::List<CVertex<float, 3>> none;
    // No points: zero centroid and direction, yet the normal still comes back with unit length.
    fitPlaneToFloatPoints(none, centroid, normal, direction);
    EXPECT_EQ(centroid[1], 0.0);
    EXPECT_EQ(norm(Vector(direction.data, 3)), 0.0);
    EXPECT_NEAR(norm(Vector(normal.data, 3)), 1.0, 1e-12);
}

TEST(NumericHelpers, PointAtIndex) {
    CVertex<float, 3> a(0, 0, 0), b(10, 0, 0);
    // The parameter is i / (n - 1): index 3 of 11 gives t = 0.3 and x = 3, and the last index hits
    // b exactly.
    CVector<float, 3> p = pointAtIndex(a, b, 3, 11);
    EXPECT_FLOAT_EQ(p[0], 3.0f);
    p = pointAtIndex(a, b, 10, 11);
    EXPECT_EQ(p[0], 10.0f);
    p = pointAtIndex(a, b, 0, 1);
    EXPECT_EQ(p[0], 0.0f);
    p = pointAtIndex(a, b, 2, 0);  // n <= 1 divides by 1: t = i
    EXPECT_EQ(p[0], 20.0f);
    EXPECT_TRUE(p.ownsCoords);
}

TEST(NumericHelpers, VertexFromNumericVector) {
    // Four entries for a three-coordinate vertex: the vertex reads the first three.
    Vector v = vec({1.5, -2, 3, 99});
    CVertex<double, 3> p(v);
    EXPECT_TRUE(p.ownsCoords);
    EXPECT_EQ(p[0], 1.5);
    EXPECT_EQ(p[2], 3.0);
    // Changing the source afterwards leaves p alone, so the constructor copies the coordinates.
    v[0] = 0;
    EXPECT_EQ(p[0], 1.5);
}

namespace {
// The smallest type with the write(std::ostream &) const member that printObjectList calls on each
// non-null entry.
struct Named {
    const char *name;
    bool write(std::ostream &s) const {
        s << "GeoObject " << name;
        return true;
    }
};
}  // namespace

TEST(NumericHelpers, PrintObjectListSkipsNullEntries) {
    Named a{"a"}, c{"c"};
    ZQ::Array<Named *> list;
    list.append(&a);
    list.append(nullptr);
    list.append(&c);
    std::ostringstream s;
    EXPECT_EQ(&printObjectList(s, list), &s);
    // Every entry ends with a newline and a null entry writes only that newline, which gives the
    // blank middle line.
    EXPECT_EQ(s.str(), "GeoObject a\n\nGeoObject c\n");
}
