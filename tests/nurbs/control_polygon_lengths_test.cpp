/*
 * Tests controlPolygonLengths, which writes one length per curve into a Vector. It accepts a
 * ZQ::List of NurbsSurf pointers or a ZQ::Array of CParametricGeometry pointers, and both must
 * give identical values. A degree-1 curve is measured by its polygon; higher degrees are compared
 * with a fine chord sum of the curve itself. The second test checks how the output Vector is
 * resized: shortened or emptied within its own buffer, and grown when it starts empty.
 */
#include "nurbs/control_polygon_lengths.h"

#include <gtest/gtest.h>

#include <cmath>

#include "containers/vector.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/nurbs_test_support.h"

using nurbs_test::makeCurve;

namespace {

// The length of a curve by a fine chord sum.
double sampledLength(NurbsSurf *c)
{
    // With 20000 chords the sum is slightly shorter than the arc, well inside the 1e-2 tolerance
    // used below.
    double sum = 0;
    Vector last = c->evalPoint(c->startU(), 0);
    for (int k = 1; k <= 20000; ++k) {
        const Vector P = c->evalPoint(c->startU() + (c->endU() - c->startU()) * k / 20000.0, 0);
        sum += norm(vectorDifference(P, last));
        last = P;
    }
    return sum;
}

}  // namespace

TEST(ControlPolygonLengths, MeasuresByDegree)
{
    NurbsSurf *polyline = makeCurve({0, 0, 0.5, 1, 1}, 1, {Vector(0, 0, 0), Vector(3, 4, 0), Vector(3, 4, 2)});
    // Degree 2: the arc length (sqrt(2) + asinh(1)), not the polygon's 2 sqrt(2).
    NurbsSurf *parabola = makeCurve({0, 0, 0, 1, 1, 1}, 2, {Vector(0, 0, 0), Vector(1, 1, 0), Vector(2, 0, 0)});
    NurbsSurf *cubic = makeCurve({0, 0, 0, 0, 0.4, 1, 1, 1, 1}, 3,
                                 {Vector(0, 0, 0), Vector(1, 2, 0), Vector(2, -1, 1), Vector(3, 1, 0), Vector(4, 0, 0)});
    ZQ::List<NurbsSurf *> list;
    list.append(polyline);
    list.append(parabola);
    list.append(cubic);
    ZQ::Array<CParametricGeometry *> array;
    array.append(polyline);
    array.append(parabola);
    array.append(cubic);

    Vector fromList, fromArray;
    controlPolygonLengths(list, fromList);
    controlPolygonLengths(array, fromArray);
    ASSERT_EQ(fromList.n, 3);
    ASSERT_EQ(fromArray.n, 3);
    // Polygon length: |(3, 4, 0)| = 5, plus 2, gives exactly 7.
    EXPECT_EQ(fromList[0], 7.0);
    EXPECT_NEAR(fromList[1], std::sqrt(2.0) + std::asinh(1.0), 1e-2);
    // 2 sqrt(2) - 0.3 is about 2.53, above the arc's value of about 2.30, so a polygon measure
    // would fail this check.
    EXPECT_LT(fromList[1], 2 * std::sqrt(2.0) - 0.3);
    // Gauss-Legendre per span: close to the arc length, far below the polygon's 9.4.
    EXPECT_NEAR(fromList[2], sampledLength(cubic), 1e-2);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(fromList[i], fromArray[i]) << i;
    delete polyline;
    delete parabola;
    delete cubic;
}

TEST(ControlPolygonLengths, OutputBuffer)
{
    NurbsSurf *line = makeCurve({0, 0, 1, 1}, 1, {Vector(0, 0, 0), Vector(0, 0, 2)});
    ZQ::Array<CParametricGeometry *> one;
    one.append(line);
    // A presized output must be shortened to the curve count without changing its buffer, and an
    // empty array must leave n = 0 in that same buffer.
    Vector longer(5);
    const double *buffer = longer.data;
    controlPolygonLengths(one, longer);
    EXPECT_EQ(longer.n, 1);
    EXPECT_EQ(longer.data, buffer);  // shortened in place
    EXPECT_EQ(longer[0], 2.0);
    ZQ::Array<CParametricGeometry *> none;
    controlPolygonLengths(none, longer);
    EXPECT_EQ(longer.n, 0);
    EXPECT_EQ(longer.data, buffer);
    Vector empty;
    controlPolygonLengths(one, empty);
    ASSERT_EQ(empty.n, 1);
    EXPECT_EQ(empty[0], 2.0);
    delete line;
}
