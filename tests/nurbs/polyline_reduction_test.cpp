// Polyline reduction of open and closed point sequences.

#include "nurbs/polyline_reduction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "nurbs/point_parametrisation.h"

namespace {

typedef std::vector<std::vector<double>> Coords;

// Owns the coordinates and keeps a parallel array of pointers to each point's first value, the
// form that reducePolyline, chordDeviation and refineSplit take; n() is the point count.
struct Sequence {
    Coords coords;
    std::vector<const double *> P;
    explicit Sequence(const Coords &c) : coords(c) {
        for (const auto &p : coords)
            P.push_back(p.data());
    }
    int n() const { return int(P.size()); }
    // Gives the kept indices. The buffer has one slot more than there are points and is prefilled
    // with -7, then cut to the returned count, so a zero or negative return becomes an empty list,
    // as the one-point, no-point and bad-tolerance cases expect.
    std::vector<int> reduce(double tol, bool closed, bool refine) const {
        std::vector<int> out(coords.size() + 1, -7);
        const int k = reducePolyline(P.data(), n(), out.data(), tol, closed, refine);
        out.resize(k > 0 ? k : 0);
        return out;
    }
};

// Twelve points give 30 degree steps, so a dropped point would lie 1 - cos(30°) ≈ 0.134 from the
// chord of its neighbours; that is above the tolerance 0.1, so the circle cases keep every point.
Coords circle(int n) {
    Coords c;
    for (int i = 0; i < n; ++i)
        c.push_back({std::cos(2 * M_PI * i / n), std::sin(2 * M_PI * i / n), 0});
    return c;
}

// Eight points round the 2 x 2 square, with corners at indices 0, 2, 4, 6 and edge midpoints at 1,
// 3, 5, 7; open, the corners 2, 4, 6 and the end 7 stay, and closed, the four corners stay.
const Coords square = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {2, 2, 0}, {1, 2, 0}, {0, 2, 0}, {0, 1, 0}};

// Both ends are included: range(1, 11) is 1 through 11.
std::vector<int> range(int from, int to) {
    std::vector<int> r;
    for (int i = from; i <= to; ++i)
        r.push_back(i);
    return r;
}

}  // namespace

// Open results never list index 0 but do list the last point, while closed results name every kept
// index, 0 included; a zero, negative or NaN tolerance keeps nothing.
TEST(ReducePolyline, Cases) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char *name;
        Coords points;
        double tol;
        bool closed, refine;
        std::vector<int> kept;
    } cases[] = {
        {"collinear", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, 0.01, false, false, {3}},
        {"one bump", {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}}, 0.5, false, false, {1, 2}},
        {"two points", {{0, 0, 0}, {1, 1, 1}}, 0.5, false, true, {1}},
        {"one point", {{0, 0, 0}}, 0.5, false, true, {}},
        {"no point", {}, 0.5, true, true, {}},
        {"beyond the chord's end, on its line", {{0, 0, 0}, {5, 0, 0}, {1, 0, 0}}, 0.1, false, true, {2}},
        {"square open", square, 0.1, false, true, {2, 4, 6, 7}},
        {"square closed", square, 0.1, true, true, {0, 2, 4, 6}},
        {"circle open", circle(12), 0.1, false, true, range(1, 11)},
        {"circle closed", circle(12), 0.1, true, true, range(0, 11)},
        // the backward pass comes back to a position before its start that is not across index 0
        {"closed zigzag", {{4, 1, 0}, {2, 0, 0}, {3, 1, 0}, {1, 0, 0}, {2, 0, 0}, {1, 2, 0}, {4, 0, 0}}, 0.5, true,
         false, range(0, 6)},
        // the chord from point 2 round to point 1 passes point 0
        {"closed triangle", {{1, 0, 0}, {-0.5, 0.8, 0}, {-0.6, -0.9, 0}}, 0.02, true, false, {0, 1, 2}},
        {"zero tolerance", square, 0.0, false, true, {}},
        {"negative tolerance", square, -1.0, true, true, {}},
        {"tolerance no number", square, nan, false, false, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Sequence(c.points).reduce(c.tol, c.closed, c.refine), c.kept) << c.name;
}

// Unlike reducePolyline, the subset version reports the start: the three collinear points give 0
// and 2, and the preloaded 5 shows that out is cleared first.
TEST(ReducePolyline, SubsetStartsWithZero) {
    CMessPunktArray array;
    for (double x : {0.0, 1.0, 2.0})
        array.append(MessPunkt(Vector(x, 2 * x, 0), Vector(0.0, 0.0)));
    CMessPunktSubset subset(array);
    subset.selectAll();
    IntArray out;
    out.append(5);
    EXPECT_EQ(reducePolylineSubset(subset, out, 0.1), 2);
    EXPECT_EQ(std::vector<int>(out.items, out.items + out.count), std::vector<int>({0, 2}));
}

// chordDeviation returns the farthest inner point between the two indices, or the first whose
// distance exceeds the limit, and writes that distance to d. Point 1 at (1, 0) lies sqrt(0.5) ≈
// 0.707 from the chord (0, 0)-(2, 2), which is over 0.5, so it is returned before corner 2.
TEST(ReducePolyline, ChordDeviationAndSplitRefinement) {
    const Sequence s(square);
    double d = -1;
    EXPECT_EQ(chordDeviation(s.P.data(), 0, 1, 1e10, d, 8), 0);  // neighbours: no inner point
    EXPECT_EQ(d, 0.0);
    EXPECT_EQ(chordDeviation(s.P.data(), 0, 4, 1e10, d, 8), 2);  // farthest: the corner
    EXPECT_NEAR(d, std::sqrt(2.0), 1e-12);
    EXPECT_EQ(chordDeviation(s.P.data(), 0, 4, 0.5, d, 8), 1);   // the first beyond the limit
    EXPECT_NEAR(d, std::sqrt(0.5), 1e-12);
    EXPECT_EQ(chordDeviation(s.P.data(), 6, 2, 1e10, d, 8), 0);  // across the end: 7, 0, 1
    EXPECT_NEAR(d, std::sqrt(2.0), 1e-12);
    // A split next to the corner moves onto it.
    EXPECT_EQ(refineSplit(s.P.data(), 0, 4, 1, 8), 2);
    EXPECT_EQ(refineSplit(s.P.data(), 0, 4, 3, 8), 2);
    EXPECT_EQ(refineSplit(s.P.data(), 6, 2, 7, 8), 0);  // and across the end of a closed sequence
}

// Every point between two kept ones (round the end for a closed sequence) within tol of
// their chord.
static void expectDroppedWithinTolerance(const Sequence &s, std::vector<int> kept, double tol, bool closed,
                                  const std::string &what) {
    const int n = s.n();
    ASSERT_FALSE(kept.empty()) << what;
    for (std::size_t i = 1; i < kept.size(); ++i)
        ASSERT_LT(kept[i - 1], kept[i]) << what;
    ASSERT_GE(kept.front(), 0) << what;
    ASSERT_LT(kept.back(), n) << what;
    // A closed sequence closes its last chord back onto the first kept point by adding n, and
    // indices are taken modulo n below.
    if (closed) {
        kept.push_back(kept.front() + n);
    } else {
        // Open results must end at the last point; 0 goes in front because the start is kept
        // without being listed.
        EXPECT_EQ(kept.back(), n - 1) << what;
        kept.insert(kept.begin(), 0);
    }
    for (std::size_t c = 1; c < kept.size(); ++c)
        for (int i = kept[c - 1] + 1; i < kept[c]; ++i)
            EXPECT_LE(distanceToLine(s.P[kept[c - 1] % n], s.P[kept[c] % n], s.P[i % n]), tol) << what << " point " << i;
}

TEST(ReducePolyline, DroppedPointsStayWithinTheToleranceOfTheirChord) {
    // A fixed seed makes every failing trial repeat.
    std::mt19937 random(20240611);
    std::uniform_real_distribution<double> step(-1.0, 1.0);
    std::uniform_real_distribution<double> radius(0.6, 1.4);
    std::uniform_int_distribution<int> length(3, 60);
    for (int trial = 0; trial < 200; ++trial) {
        const int n = length(random);
        // An open random walk and a closed ring of random radii.
        Coords walk, ring;
        std::vector<double> at = {0, 0, 0};
        for (int i = 0; i < n; ++i) {
            for (double &x : at)
                x += step(random);
            walk.push_back(at);
            // Radii between 0.6 and 1.4 and z = 0.1 r give a bumpy ring that is not planar.
            const double a = 2 * M_PI * i / n, r = radius(random);
            ring.push_back({r * std::cos(a), r * std::sin(a), 0.1 * r});
        }
        // Tolerances cycle through 0.02, 0.32, 0.62, 0.92 and 1.22.
        const double tol = 0.02 + 0.3 * (trial % 5);
        for (bool refine : {false, true}) {
            const std::string what = "trial " + std::to_string(trial) + (refine ? " refined" : "");
            expectDroppedWithinTolerance(Sequence(walk), Sequence(walk).reduce(tol, false, refine), tol, false,
                                         what + " open");
            expectDroppedWithinTolerance(Sequence(ring), Sequence(ring).reduce(tol, true, refine), tol, true,
                                         what + " closed");
        }
    }
}
