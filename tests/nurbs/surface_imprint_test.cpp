// The imprint of measured points into a surface: reduction, the displacement
// interpolant, the roads that move the surface, and the experiment drivers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <set>
#include <string>

#include "containers/messpunkt.h"
#include "numerics/sparse_solvers.h"
#include "nurbs/surface_imprint.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/point_inversion.h"
#include "support/capture_output.h"
#include "support/debug_dir.h"

namespace {

// A flat 6 x 6 bicubic over [0, 5]^2 (degrees as asked) and points on a Gaussian
// bump of height 0.5 above it; corners = true adds the four corners of the plane.
struct BumpFixture {
    std::unique_ptr<NurbsSurf> surface;
    // Declared before subset, so subset(data) in the constructor is built on an array that already
    // exists.
    CMessPunktArray data;
    CMessPunktSubset subset;

    BumpFixture(int count, unsigned seed, bool corners = false, int pu = 3, int pv = 3, double height = 0.5)
        : subset(data) {
        // Both directions get 6 control points, filled below with (i, j, 0), so the starting
        // surface is flat at z = 0.
        const knots u(5, pu, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
        const knots v(5, pv, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
        surface.reset(new NurbsSurf(&u, &v));
        for (int j = 0; j < 6; ++j)
            for (int i = 0; i < 6; ++i) surface->setCartesianControlPoint(i, j, Vector(i, j, 0.0));
        std::mt19937 gen(seed);
        // Drawing x and y from [0.3, 4.7] keeps the measured points inside the plane and off its
        // border.
        std::uniform_real_distribution<double> at(0.3, 4.7);
        if (corners)
            for (double x : {0.0, 5.0})
                for (double y : {0.0, 5.0}) data.append(MessPunkt(Vector(x, y, 0.0), Vector(0.0, 0.0)));
        // The four corner points count toward count, so BumpFixture(300, 4, true) adds 296 random
        // points.
        while (data.count < count) {
            const double x = at(gen), y = at(gen);
            // Gaussian bump centred at (2.5, 2.5); with height 0 every point lies on the plane.
            const double z = height * std::exp(-((x - 2.5) * (x - 2.5) + (y - 2.5) * (y - 2.5)) / 0.8);
            data.append(MessPunkt(Vector(x, y, z), Vector(0.0, 0.0)));
        }
        // Every point starts selected, so the reduction and imprint calls see the whole array.
        subset.selectAll();
    }
};

// A 2 x 2 net at the corners of the plane [0, 5]^2.
void expectCornerNet(NurbsSurf &s, double tolerance) {
    ASSERT_EQ(s.nuCtrlPts(), 2);
    ASSERT_EQ(s.nvCtrlPts(), 2);
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) {
            const Vector P = s.cartesianControlPointValue(i, j);
            EXPECT_NEAR(P[0], 5.0 * i, tolerance);
            EXPECT_NEAR(P[1], 5.0 * j, tolerance);
            EXPECT_NEAR(P[2], 0.0, tolerance);
        }
}

// Builds a ZQ::Array element by element, in the order given, for the table in RandomSubset.
ZQ::Array<int> arrayOf(std::initializer_list<int> values) {
    ZQ::Array<int> a;
    for (int v : values) a.append(v);
    return a;
}

}  // namespace

TEST(SurfaceImprint, ReductionByHash) {
    ZQ::List<int> selected;
    selected.append(99);
    // Empty input answers false and leaves the list untouched: the 99 put in beforehand is still
    // its only entry.
    EXPECT_FALSE(reducePointsByHash(ZQ::List<Vector>(), 10, selected));
    EXPECT_EQ(selected.count, 1);

    // Only the first two coordinates count.
    ZQ::List<Vector> column;
    // Six points differing only in z collapse to one pick, so z plays no part in the hash.
    for (int k = 0; k < 6; ++k) column.append(Vector(1.5, -2.0, 0.7 * k));
    selected.clear();
    ASSERT_TRUE(reducePointsByHash(column, 3, selected));
    EXPECT_EQ(selected.count, 1);

    std::mt19937 gen(3);
    std::uniform_real_distribution<double> at(0.0, 50.0);
    ZQ::List<Vector> cloud;
    for (int k = 0; k < 2000; ++k) cloud.append(Vector(at(gen), at(gen), at(gen)));
    selected.clear();
    ASSERT_TRUE(reducePointsByHash(cloud, 750, selected));
    // The hash only roughly hits the requested 750, hence the 30 percent band.
    EXPECT_NEAR(selected.count, 750, 0.3 * 750);
    // The picks are distinct indices into the 2000 points, all in [0, 2000).
    std::set<int> distinct(selected.items, selected.items + selected.count);
    EXPECT_EQ(int(distinct.size()), selected.count);
    EXPECT_GE(*distinct.begin(), 0);
    EXPECT_LT(*distinct.rbegin(), 2000);
}

TEST(SurfaceImprint, PointCapsAndTheirLines) {
    {
        BumpFixture f(2000, 1);
        const std::string out =
            testsupport::captureStdout([&] { reduceRbfPoints(*f.surface, 0.01, f.subset, 750, 0, 2, false); });
        const std::string head = "reducing from 2000  to ";
        ASSERT_EQ(out.compare(0, head.size(), head), 0) << out;
        // The line reports the reduced count, and the subset must shrink to exactly that number.
        const int n = std::stoi(out.substr(head.size()));
        EXPECT_NEAR(n, 750, 0.3 * 750);
        EXPECT_EQ(f.subset.size(), n);
    }
    {
        // The interpolation road presses the bump in within the tolerance.
        BumpFixture f(500, 2);
        bool met = false;
        const std::string out =
            testsupport::captureStdout([&] { met = reduceRbfPoints(*f.surface, 0.01, f.subset, 750, 0, 2, false); });
        // 500 points are below the cap of 750, so nothing is reduced and the interpolation road
        // runs on all of them.
        EXPECT_EQ(out.rfind("using all of 500 points for rbf.\n", 0), 0u) << out;
        EXPECT_NE(out.find("interpolation success!"), std::string::npos) << out;
        EXPECT_TRUE(met);
        EXPECT_EQ(f.subset.size(), 500);
        // dist2 is a squared distance, so its root is held against the 0.01 tolerance passed in.
        for (int k = 0; k < f.subset.size(); ++k) EXPECT_LT(std::sqrt(f.subset[k].dist2), 0.01);
        // The foot points and displacements are stored, the parameters fixed.
        for (int k = 0; k < f.subset.size(); ++k) {
            const MessPunkt &p = f.subset[k];
            EXPECT_EQ(p.paramMode, 2);
            // The two stored vectors add up to the measured point, component by component.
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(p.Tangent[c] + p.SurfNormal[c], p.Point[c], 1e-12);
        }
    }
    {
        BumpFixture f(733, 3);
        // Imprint reduces 733 points but, below, uses all 732, so its cap lies between these two
        // counts.
        const std::string out = testsupport::captureStdout([&] { Imprint(*f.surface, f.subset, 1, 3, 3); });
        EXPECT_EQ(out.rfind("Imprint::reducing from 733 ", 0), 0u) << out;
    }
    {
        BumpFixture f(732, 3);
        const std::string out = testsupport::captureStdout([&] { Imprint(*f.surface, f.subset, 1, 3, 3); });
        EXPECT_EQ(out.rfind("using all of 732 points for rbf.\n", 0), 0u) << out;
    }
    {
        // Nothing to reduce or move: true without a line.
        BumpFixture f(0, 3);
        // With no points, reduceRbfPoints answers true and prints nothing at all.
        EXPECT_EQ(testsupport::captureStdout([&] {
                      EXPECT_TRUE(reduceRbfPoints(*f.surface, 0.01, f.subset, 750, 0, 2, false));
                  }),
                  "");
    }
}

TEST(SurfaceImprint, ImprintSetsTheMovedNet) {
    // With the corners among the points (displacement 0 there), the bilinear surface
    // has the corners of the plane as its control points.
    BumpFixture f(300, 4, true);
    testsupport::captureStdout([&] { EXPECT_TRUE(Imprint(*f.surface, f.subset, 1, 1, 1)); });
    // The surface is rebuilt at degree 1 in u, the value passed in.
    EXPECT_EQ(f.surface->uKnots->p, 1);
    expectCornerNet(*f.surface, 1e-8);

    // 4 x 4 control points of degree 3: the centre of the bump is pressed in.
    BumpFixture g(400, 5);
    testsupport::captureStdout([&] { EXPECT_TRUE(Imprint(*g.surface, g.subset, 1, 3, 3)); });
    EXPECT_EQ(g.surface->nuCtrlPts(), 4);
    // The bump is 0.5 high at its centre; the imprinted surface must rise at least 0.1 there.
    EXPECT_GT(g.surface->evalPoint(0.5, 0.5)[2], 0.1);

    // No points: false, the surface as it was.
    BumpFixture h(0, 6);
    // With no points Imprint fails and the surface keeps its 6 x 6 net.
    testsupport::captureStdout([&] { EXPECT_FALSE(Imprint(*h.surface, h.subset, 1, 2, 2)); });
    EXPECT_EQ(h.surface->nuCtrlPts(), 6);
}

TEST(SurfaceImprint, OneStepImprint) {
    BumpFixture f(300, 4, true);
    // The same corner net as Imprint gives, within a looser 1e-6.
    EXPECT_TRUE(imprintOneStep(*f.surface, f.subset, 1, 1, 1));
    expectCornerNet(*f.surface, 1e-6);
    BumpFixture g(400, 5);
    // At degree 6 the one-step imprint reaches above 0.3 at the centre, closer to the 0.5 peak
    // than Imprint's 0.1 check.
    EXPECT_TRUE(imprintOneStep(*g.surface, g.subset, 1, 6, 6));
    EXPECT_GT(g.surface->evalPoint(0.5, 0.5)[2], 0.3);
}

TEST(SurfaceImprint, RoadsRaiseLowDegreesToCubic) {
    for (bool approximate : {false, true}) {
        // Points on the plane: within the tolerance at the first check.
        BumpFixture f(60, 7, false, 2, 1, 0.0);
        std::string out;
        out = testsupport::captureStdout(
            [&] { EXPECT_TRUE(reduceRbfPoints(*f.surface, 0.01, f.subset, 750, 0, 2, approximate)); });
        EXPECT_EQ(f.surface->uKnots->p, 3) << approximate;
        EXPECT_EQ(f.surface->vKnots->p, 3) << approximate;
        EXPECT_EQ(out.find("Max="), std::string::npos) << out;
        // Only the approximation road prints the dStat and hStat summaries.
        EXPECT_EQ(out.find("after approximation dStat=") != std::string::npos, approximate) << out;
        EXPECT_EQ(out.find("hStat = ") != std::string::npos, approximate) << out;
    }
}

TEST(SurfaceImprint, ApproximationRoadFitsTheMovedShape) {
    const debugdir::ScratchDir scratch("imprint");
    ASSERT_FALSE(scratch.path.empty());
    // The global is set to 0 for this test and restored at its end.
    const unsigned char savedThreads = useWorkerThreads;
    useWorkerThreads = 0;
    const std::string dir = scratch.path;
    for (bool withFolder : {true, false}) {
        // A null folder turns the debug output off for the second pass.
        debugdir::DebugDirGuard guard(withFolder ? dir.c_str() : nullptr);
        // Removes any file left from an earlier run, so the existence checks below reflect this
        // pass only.
        std::remove((dir + "/mp.mp").c_str());
        BumpFixture f(300, 8);
        double before = 0.0;
        // before is the largest sampled bump height, the distance each point starts from the flat
        // surface.
        for (int k = 0; k < f.data.count; ++k) before = std::max(before, std::fabs(f.data[k].Point[2]));
        std::string out = testsupport::captureStdout(
            [&] { reduceRbfPoints(*f.surface, 0.01, f.subset, 750, 0, 1, true); });
        // n=256 matches the 16 x 16 sampling grid; hStat runs over all 300 measured points.
        EXPECT_NE(out.find("after approximation dStat=\nn=256 in ["), std::string::npos) << out;
        EXPECT_NE(out.find("hStat = n=300 in ["), std::string::npos) << out;
        double after = 0.0;
        for (int k = 0; k < f.subset.size(); ++k) after = std::max(after, std::sqrt(f.subset[k].dist2));
        // The approximation must remove at least 80 percent of the largest starting distance.
        EXPECT_LT(after, 0.2 * before);
        const std::string file = debugdir::fileText(dir + "/mp.mp");
        // 3 k - 2 samples a direction for the k = 6 Greville abscissae.
        if (withFolder) {
            EXPECT_EQ(testsupport::countOf(file, "Point="), 16 * 16);
        } else {
            EXPECT_FALSE(debugdir::fileExists(dir + "/mp.mp"));
        }
    }
    useWorkerThreads = savedThreads;
}

TEST(SurfaceImprint, RandomSubset) {
    struct Case {
        const char *what;
        ZQ::Array<int> a;
        int total;
        ZQ::Array<int> keep;
        // The inclusive range the result count must fall in.
        int low, high;  // count of the result
        const char *line;
    } cases[] = {
        {"two picks and a kept entry", arrayOf({10, 20, 30, 40}), 3, arrayOf({20}), 1, 3, "target=2 reached="},
        {"enough already: unchanged", arrayOf({40, 10, 30, 10}), 5, arrayOf({20}), 4, 4, ""},
        {"fewer than kept: the kept ones", arrayOf({10, 20}), 1, arrayOf({7, 3, 7}), 2, 2, "target=-2 reached=2"},
        {"one entry, nothing to pick", arrayOf({5}), 0, arrayOf({}), 0, 0, "target=0 reached=0"},
        {"one entry, kept 9: unchanged", arrayOf({5}), 3, arrayOf({9}), 1, 1, ""},
    };
    for (Case &c : cases) {
        const ZQ::Array<int> original = c.a;
        std::string out = testsupport::captureStdout([&] { EXPECT_TRUE(selectRandomSubset(c.a, c.total, c.keep)); });
        EXPECT_GE(c.a.count, c.low) << c.what;
        EXPECT_LE(c.a.count, c.high) << c.what;
        // When total minus the kept count is at least the array's length, the array stays as it
        // was and nothing is printed; this holds for cases 2 and 5 (4 >= 4, 2 >= 1).
        if (c.total - c.keep.count >= original.count) {
            EXPECT_EQ(out, "") << c.what;
            ASSERT_EQ(c.a.count, original.count);
            for (int k = 0; k < c.a.count; ++k) EXPECT_EQ(c.a.items[k], original.items[k]) << c.what;
            continue;
        }
        EXPECT_EQ(out.rfind(c.line, 0), 0u) << c.what << ": " << out;
        // T = total - keep.count and R = the final count; for case 3, T = 1 - 3 = -2 and R = 2.
        EXPECT_EQ(out, "target=" + std::to_string(c.total - c.keep.count) + " reached=" + std::to_string(c.a.count) + "\n");
        // Strictly increasing output is sorted and free of duplicates, so the kept {7, 3, 7}
        // becomes {3, 7}.
        for (int k = 1; k < c.a.count; ++k) EXPECT_LT(c.a.items[k - 1], c.a.items[k]) << c.what;
        // binary_search is valid here because the loop above proved the result sorted.
        for (int k = 0; k < c.keep.count; ++k)
            EXPECT_TRUE(std::binary_search(c.a.items, c.a.items + c.a.count, c.keep.items[k])) << c.what;
        for (int k = 0; k < c.a.count; ++k) {
            const bool known = std::find(original.items, original.items + original.count, c.a.items[k]) !=
                                   original.items + original.count ||
                               std::find(c.keep.items, c.keep.items + c.keep.count, c.a.items[k]) !=
                                   c.keep.items + c.keep.count;
            EXPECT_TRUE(known) << c.what;
        }
    }
}
