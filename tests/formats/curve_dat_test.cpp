// Curve data files and the boundary of a planar point set.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "formats/curve_dat.h"
#include "numerics/point_records.h"
#include "formats/point_set_boundary.h"
#include "support/capture_output.h"
#include "support/debug_dir.h"

namespace {

// Runs f with the working folder set to a fresh scratch folder.
class InFolder {
public:
    // dir is constructed before this body runs, so the scratch folder exists when chdir enters it.
    // If getcwd fails, "/tmp" becomes the folder the destructor returns to.
    explicit InFolder(const char *tag) : dir(tag)
    {
        char buffer[4096];
        saved = getcwd(buffer, sizeof(buffer)) ? buffer : "/tmp";
        EXPECT_EQ(0, chdir(dir.path.c_str()));
    }
    // The chdir back runs before the dir member's own destructor, since members are destroyed
    // after the destructor body.
    ~InFolder() { EXPECT_EQ(0, chdir(saved.c_str())); }
    debugdir::ScratchDir dir;
    std::string saved;
};

// Each position gets an empty Vector as its parameter, so any uv the tests read was set by
// writeCurveDat.
CMessPunktArray pointsOf(const std::vector<Vector> &list)
{
    CMessPunktArray points;
    for (const Vector &p : list)
        points.append(MessPunkt(p, Vector()));
    return points;
}

// Gives the exact text writeMessPunkt produces for one point, so the expected file contents follow
// the record format without restating it.
std::string recordOf(const MessPunkt &p)
{
    std::ostringstream out;
    writeMessPunkt(out, p);
    return out.str();
}

}  // namespace

TEST(CurveDat, FivePointsMakeTwoFiles)
{
    InFolder folder("curvedat");
    CMessPunktArray points = pointsOf({Vector(0, 0, 0), Vector(0, 1, 0), Vector(0, 2, 0), Vector(1, 0, 0), Vector(1, 1, 0)});
    // The points form a run of three sharing x = 0 and a run of two sharing x = 1, one file per
    // run, numbered from curve000.dat.
    EXPECT_EQ(2, writeCurveDat(points));
    // The second uv component is the curve's index; the first is the listed value, e.g. 0.25 for
    // (0,1,0) and 1/3 for (1,1,0).
    const double expected[5][2] = {{0, 0}, {0.25, 0}, {0.5, 0}, {0, 1}, {1.0 / 3.0, 1}};
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(2, points[i].uv.n);
        EXPECT_DOUBLE_EQ(expected[i][0], points[i].uv[0]);
        EXPECT_DOUBLE_EQ(expected[i][1], points[i].uv[1]);
    }
    // Each file holds the point count on its first line, then one record per line in input order.
    EXPECT_EQ("3\n" + recordOf(points[0]) + "\n" + recordOf(points[1]) + "\n" + recordOf(points[2]) + "\n",
              debugdir::fileText(folder.dir.path + "/curve000.dat"));
    EXPECT_EQ("2\n" + recordOf(points[3]) + "\n" + recordOf(points[4]) + "\n",
              debugdir::fileText(folder.dir.path + "/curve001.dat"));
    EXPECT_FALSE(debugdir::fileExists(folder.dir.path + "/curve002.dat"));
}

TEST(CurveDat, SplittingCoordinateAndParameters)
{
    InFolder folder("curvedat");
    // Neither x nor y shared: split by z; a three-component parameter keeps its third value.
    CMessPunktArray points = pointsOf({Vector(0, 0, 5), Vector(1, 1, 5), Vector(2, 0, 6)});
    // A three-component uv is set beforehand; writeCurveDat overwrites its first value (1/3 here)
    // but keeps n at 3 and the third value 7.
    points[1].uv = Vector(9.0, 9.0, 7.0);
    EXPECT_EQ(2, writeCurveDat(points));
    EXPECT_DOUBLE_EQ(1.0 / 3.0, points[1].uv[0]);
    EXPECT_EQ(3, points[1].uv.n);
    EXPECT_DOUBLE_EQ(7.0, points[1].uv[2]);
    // (2,0,6) is alone in the second curve, so its second component is 1.
    EXPECT_DOUBLE_EQ(1.0, points[2].uv[1]);

    // One point is one curve; none is none.
    CMessPunktArray one = pointsOf({Vector(4, 4, 4)});
    EXPECT_EQ(1, writeCurveDat(one));
    CMessPunktArray none;
    EXPECT_EQ(0, writeCurveDat(none));
}

TEST(CurveDat, FilesThatCannotBeCreatedAreNotCounted)
{
    InFolder folder("curvedat");
    // A folder named curve001.dat blocks that file. The points form runs at x = 0, 1 and 2, yet
    // only two files count, and the third still goes to curve002.dat, so a failed name is skipped,
    // not reused.
    ASSERT_EQ(0, mkdir((folder.dir.path + "/curve001.dat").c_str(), 0700));
    CMessPunktArray points = pointsOf({Vector(0, 0, 0), Vector(0, 1, 0), Vector(1, 0, 0), Vector(2, 0, 0)});
    EXPECT_EQ(2, writeCurveDat(points));
    EXPECT_TRUE(debugdir::fileExists(folder.dir.path + "/curve002.dat"));
}

TEST(PointSetBoundary, CircleAroundInteriorPoints)
{
    // There are 100 points on a circle of radius 10, then an 11 by 11 grid reaching at most 6·√2 ≈
    // 8.49 from the origin, so only indices 0 to 99 can lie on the boundary.
    std::vector<double> xy;
    for (int i = 0; i < 100; ++i) {
        xy.push_back(10.0 * std::cos(2 * M_PI * i / 100));
        xy.push_back(10.0 * std::sin(2 * M_PI * i / 100));
    }
    for (int i = -5; i <= 5; ++i)
        for (int j = -5; j <= 5; ++j) {
            xy.push_back(1.2 * i);
            xy.push_back(1.2 * j);
        }
    const std::vector<double> before = xy;
    int *out = nullptr;
    // The call returns how many boundary indices it found and stores in out an array that the test
    // frees with delete[].
    const int n = boundaryOfPointSet2d(xy.data(), static_cast<int>(xy.size() / 2), out, 12);
    ASSERT_EQ(100, n);
    ASSERT_NE(nullptr, out);
    std::set<int> seen(out, out + n);
    EXPECT_EQ(100u, seen.size());
    EXPECT_EQ(0, *seen.begin());
    EXPECT_EQ(99, *seen.rbegin());
    for (int k = 0; k < n; ++k) {
        // Neighbours in out must be neighbours on the circle in either direction, a step of 1 or
        // 99 modulo 100, including the wrap from the last entry to the first.
        const int step = (out[(k + 1) % n] - out[k] + 100) % 100;
        EXPECT_TRUE(step == 1 || step == 99) << k;
    }
    EXPECT_EQ(before, xy);
    delete[] out;
}

TEST(PointSetBoundary, TooFewPointsAndOpenSets)
{
    // out starts at a local sentinel, so the checks below show that a failing call stores no
    // array.
    int sentinel[1] = {0};
    int *out = sentinel;
    const double two[] = {0, 0, 1, 1};
    std::string text = testsupport::captureStdout([&] { EXPECT_EQ(0, boundaryOfPointSet2d(two, 2, out, 12)); });
    EXPECT_EQ("", text);
    EXPECT_EQ(sentinel, out);

    // A quarter circle of 40 points has no closed boundary: the call returns 0 and prints the
    // message.
    std::vector<double> arc;
    for (int i = 0; i < 40; ++i) {
        arc.push_back(10.0 * std::cos(0.5 * M_PI * i / 39));
        arc.push_back(10.0 * std::sin(0.5 * M_PI * i / 39));
    }
    text = testsupport::captureStdout([&] { EXPECT_EQ(0, boundaryOfPointSet2d(arc.data(), 40, out, 12)); });
    EXPECT_NE(std::string::npos, text.find("expected a cyclic boundary \n"));
    EXPECT_EQ(sentinel, out);
}
