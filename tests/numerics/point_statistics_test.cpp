// Distance statistics, histograms and quantiles of fitted data points.

#include "numerics/point_statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "support/capture_output.h"

namespace {

// An array of points whose distances are the given values (dist2 = d^2), all selected.
struct Distances {
    // The subset is declared after the array it refers to, so the array is built first.
    CMessPunktArray array;
    CMessPunktSubset subset{array};

    // Each distance d becomes a point (d,0,0) with dist2 = d*d. All points are then selected, so
    // the statistics work on the distances in their given order.
    explicit Distances(const std::vector<double> &d) {
        for (double v : d) {
            MessPunkt p(Vector(v, 0, 0), Vector(0.0, 0.0));
            p.dist2 = v * v;
            array.append(p);
        }
        subset.selectAll();
    }
    // Copies the currently selected indices in order, showing both which points a filter kept and
    // how it ordered them.
    std::vector<int> indices() const {
        return std::vector<int>(subset.indices.items, subset.indices.items + subset.indices.count);
    }
};

Vector vectorOf(const std::vector<double> &v) { return Vector(v.data(), int(v.size())); }

// Runs printHistogram with 10 counters and a band width of 0.2 into a string.
std::string histogram(const std::vector<double> &v, const char *title) {
    std::ostringstream out;
    printHistogram(vectorOf(v), 10, 0.2, &out, title);
    return out.str();
}

}  // namespace

// Every line starts with the title, then a blank. sigma is the population deviation: for 1..4 the
// mean is 2.5 and sigma is sqrt(1.25) = 1.11803. Value v goes to counter
// floor((v-min)/(max-min)*10) of 11, so 2 lands in counter 3 and the maximum lands in the last
// counter. The fixed bands count values up to 0.2, 0.4, 0.6 and 1, and then above 1.
TEST(PrintHistogram, SevenLinesByteForByte) {
    EXPECT_EQ(histogram({1, 2, 3, 4}, nullptr),
              " mean-error=2.5 sigma=1.11803\n"
              " Histo(4)=[1,4]=[1,0,0,1,0,0,1,0,0,0,1]\n"
              " [0-0.2]:0\n"
              " [0.2-0.4]:0\n"
              " [0.4-0.6]:0\n"
              " [0.6-1]:1\n"
              " [1-infty]:3\n");
    EXPECT_EQ(histogram({0.1, 0.3, 0.5, 0.7, 1.5}, "fit"),
              "fit mean-error=0.62 sigma=0.483322\n"
              "fit Histo(5)=[0.1,1.5]=[1,1,1,0,1,0,0,0,0,0,1]\n"
              "fit [0-0.2]:1\n"
              "fit [0.2-0.4]:1\n"
              "fit [0.4-0.6]:1\n"
              "fit [0.6-1]:1\n"
              "fit [1-infty]:1\n");
    // Equal values all land in the first counter.
    const std::string equal = histogram({0.5, 0.5, 0.5, 0.5}, "");
    EXPECT_NE(equal.find(" sigma=0\n"), std::string::npos);
    EXPECT_NE(equal.find("=[4,0,0,0,0,0,0,0,0,0,0]\n"), std::string::npos);
    // Nothing without values or without a stream.
    EXPECT_EQ(histogram({}, "x"), "");
    // With a null stream, nothing is printed, not even to standard output.
    EXPECT_EQ(testsupport::captureStdout([] { printHistogram(vectorOf({1, 2}), 10, 0.2, nullptr, "x"); }), "");
}

// Mode 0 with parameter 0 filters nothing. The statistics cover the distances, not dist2: the sum
// is 10 and the sum of squares is 30. The output is exactly the histogram of those distances.
TEST(DistanceStatistics, GathersAndPrintsWithoutFiltering) {
    Distances d({1, 2, 3, 4});
    std::ostringstream out;
    const CStatistics s = distanceStatistics(d.subset, &out, nullptr, 0.0, 0);
    EXPECT_EQ(out.str(), histogram({1, 2, 3, 4}, nullptr));
    EXPECT_EQ(s.count, 4);
    EXPECT_EQ(s.sum, 10.0);
    EXPECT_EQ(s.sumSquares, 30.0);
    EXPECT_EQ(s.min, 1.0);
    EXPECT_EQ(s.max, 4.0);
    EXPECT_FALSE(s.keepValues);
    EXPECT_EQ(d.indices(), std::vector<int>({0, 1, 2, 3}));

    Distances none({});
    // An empty selection prints nothing and counts 0, even with a filter parameter of 50 and a
    // title.
    EXPECT_EQ(testsupport::captureStdout([&] { EXPECT_EQ(distanceStatistics(none.subset, &out, "", 50, 0).count, 0); }),
              "");
}

// Mode 0 treats the parameter as a percentage. For 50, qindex is 5, so the sixth smallest
// distance, 0.6, is qVal, and the five distances below it are kept. 10 keeps all but the largest
// value. 5 and -10 act like 10. 100 keeps nothing. The kept indices come out in ascending order of
// distance.
TEST(DistanceStatistics, QuantileFilterKeepsTheSmallestInOrder) {
    const std::vector<double> shuffled = {0.7, 0.2, 0.9, 0.1, 0.5, 1.0, 0.3, 0.8, 0.4, 0.6};
    const struct {
        double param;
        std::vector<int> kept;
        const char *line;
    } cases[] = {
        {50, {3, 1, 6, 8, 4}, "qVal=0.6 qindex=5\n"},
        {10, {3, 1, 6, 8, 4, 9, 0, 7, 2}, "qVal=1 qindex=9\n"},
        {5, {3, 1, 6, 8, 4, 9, 0, 7, 2}, "qVal=1 qindex=9\n"},
        {-10, {3, 1, 6, 8, 4, 9, 0, 7, 2}, "qVal=1 qindex=9\n"},
        {100, {}, "qVal=0.1 qindex=0\n"},
    };
    for (const auto &c : cases) {
        Distances d(shuffled);
        CStatistics s;
        // The qVal line goes to the standard output even without a stream.
        EXPECT_EQ(testsupport::captureStdout([&] { s = distanceStatistics(d.subset, nullptr, nullptr, c.param, 0); }),
                  c.line);
        EXPECT_EQ(d.indices(), c.kept) << c.param;
        EXPECT_EQ(s.count, int(c.kept.size()));
        if (!c.kept.empty()) {
            EXPECT_DOUBLE_EQ(s.min, 0.1);
            EXPECT_DOUBLE_EQ(s.max, shuffled[c.kept.back()]);
        }
        // Only the selection shrinks; the points themselves stay in the array.
        EXPECT_EQ(d.array.count, 10);
    }
}

// Mode 1 drops each distance above a multiple of r = sqrt(sum of squares / (n-1)). For {1,1,1,10}:
// 103/3 = 34.3, so r = 5.86. The expected sums are rebuilt from the kept original distances.
TEST(DistanceStatistics, RootMeanSquareFilter) {
    const struct {
        std::vector<double> distances;
        double param;
        std::vector<int> kept;
    } cases[] = {
        {{1, 1, 1, 10}, 0, {0, 1, 2, 3}},  // r = sqrt(103 / 3), 2.5 r = 14.6
        {{1, 1, 1, 10}, 1, {0, 1, 2}},     // r = 5.86: the 10 goes
        {{10, 1, 1, 1}, 1, {1, 2, 3}},     // the order of the rest stays
        {{3}, 5, {0}},                     // one point: r = 0, a perfect fit keeps it
        {{0, 0, 0}, 5, {0, 1, 2}},         // all distances zero: kept
        // A distance that is no finite number goes; the rest are filtered by their own r.
        {{1, NAN, 1, 1, 10}, 1, {0, 2, 3}},
        {{1, INFINITY, 1, 1, 10}, 1, {0, 2, 3}},
        {{1, 1, NAN, 1, 10}, 0, {0, 1, 3, 4}},
        {{NAN}, 5, {}},
    };
    for (const auto &c : cases) {
        Distances d(c.distances);
        std::ostringstream out;
        const CStatistics s = distanceStatistics(d.subset, &out, nullptr, c.param, 1);
        EXPECT_EQ(d.indices(), c.kept) << c.param;
        EXPECT_EQ(s.count, int(c.kept.size()));
        double sum = 0.0;
        for (int i : c.kept)
            sum += c.distances[i];
        EXPECT_DOUBLE_EQ(s.sum, sum);
        // two histograms: before and after the filter (none of an empty set)
        EXPECT_EQ(testsupport::countOf(out.str(), "Histo("), c.kept.empty() ? 1 : 2);
    }
}

// Over the sorted distances 0.1..1.0, q = 0.5 picks 0.6 (dist2 0.36), and q = 1 or 2 picks the
// largest value. For q = -0.5 and 0.05, distanceQuantile gives 0.6 and 0.2 while dist2Quantile
// gives the smallest dist2, 0.01. An empty selection gives -1 and 0.
TEST(DistanceQuantiles, SortedPositionsAndEmptySets) {
    Distances d({0.7, 0.2, 0.9, 0.1, 0.5, 1.0, 0.3, 0.8, 0.4, 0.6});
    const struct {
        double q, distance, dist2;
    } cases[] = {{0.5, 0.6, 0.36}, {1, 1.0, 1.0}, {0, 0.1, 0.01}, {-0.5, 0.6, 0.01}, {0.05, 0.2, 0.01}, {2, 1.0, 1.0}};
    for (const auto &c : cases) {
        EXPECT_DOUBLE_EQ(distanceQuantile(d.subset, c.q), c.distance) << c.q;
        EXPECT_DOUBLE_EQ(dist2Quantile(d.subset, c.q), c.dist2) << c.q;
    }
    Distances none({});
    EXPECT_EQ(distanceQuantile(none.subset, 0.5), -1.0);
    EXPECT_EQ(dist2Quantile(none.subset, 0.5), 0.0);
}
