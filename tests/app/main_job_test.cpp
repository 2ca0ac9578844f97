// The main job end to end: the built program on a generated half cylinder and saddle, its
// report, its matcher lines and the IGES file read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "iges_check.h"
#include "support/sample_net.h"

using apptest::readFile;
using apptest::reportLines;
using apptest::runVelmora;

namespace {

// The number after `key` in the line (NaN when the key is missing).
double numberAfter(const std::string &line, const std::string &key)
{
    const std::size_t at = line.find(key);
    if (at == std::string::npos)
        return std::nan("");
    return std::atof(line.c_str() + at + key.size());
}

struct ReportFigures {
    int faces = -1, withSurface = -1;
    std::vector<double> faceMax;
    double g0Max = NAN, g1Max = NAN;
    bool reached = false;
    int surfacesWritten = -1;
};

ReportFigures figuresOf(const std::vector<std::string> &lines)
{
    ReportFigures f;
    for (const std::string &line : lines) {
        if (line.rfind("faces: ", 0) == 0) {
            f.faces = int(numberAfter(line, "faces: "));
            f.withSurface = int(numberAfter(line, "with a surface: "));
        } else if (line.rfind("Face ", 0) == 0) {
            f.faceMax.push_back(numberAfter(line, "max |d| = "));
        } else if (line.rfind("G0: ", 0) == 0) {
            f.g0Max = numberAfter(line, "max = ");
        } else if (line.rfind("G1: ", 0) == 0) {
            f.g1Max = numberAfter(line, "max = ");
        } else if (line.rfind("error level: ", 0) == 0) {
            f.reached = line.rfind("error level: reached", 0) == 0;
        } else if (line.rfind("IGES: ", 0) == 0) {
            f.surfacesWritten = int(numberAfter(line, ".igs, "));
        }
    }
    return f;
}

// The boundary of side k (0: v = start, 1: u = end, 2: v = end, 3: u = start) at fraction t.
Vector sidePoint(NurbsSurf &s, int k, double t)
{
    Vector p(3);
    const double a[4] = {t, 1.0, t, 0.0}, b[4] = {0.0, t, 1.0, t};
    return s.pointAtNormalized(p, a[k], b[k]);
}

double distance(const Vector &a, const Vector &b)
{
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// The distance of p from side k of s: the nearest of 400 samples, refined by golden sections.
double distanceToSide(NurbsSurf &s, int k, const Vector &p)
{
    const int n = 400;
    int best = 0;
    double bestD = 1e300;
    for (int i = 0; i <= n; ++i) {
        const double d = distance(sidePoint(s, k, double(i) / n), p);
        if (d < bestD) {
            bestD = d;
            best = i;
        }
    }
    double lo = std::max(0, best - 1) / double(n), hi = std::min(n, best + 1) / double(n);
    for (int it = 0; it < 60; ++it) {
        const double m1 = lo + (hi - lo) * 0.382, m2 = lo + (hi - lo) * 0.618;
        if (distance(sidePoint(s, k, m1), p) < distance(sidePoint(s, k, m2), p))
            hi = m2;
        else
            lo = m1;
    }
    return std::min(bestD, distance(sidePoint(s, k, 0.5 * (lo + hi)), p));
}

// The largest distance of side ka of a from side kb of b over 41 samples.
double sideGap(NurbsSurf &a, int ka, NurbsSurf &b, int kb)
{
    double gap = 0.0;
    for (int i = 0; i <= 40; ++i)
        gap = std::max(gap, distanceToSide(b, kb, sidePoint(a, ka, i / 40.0)));
    return gap;
}

// What a run reaches: the largest distance of a surface from the mesh and from the analytic
// shape, and the largest seam angle in degrees.  The level is 0.02 and 0.1 degree (with G0 within
// the gap 0.01); where the fits and the matcher do better on an input, its test holds them to it.
struct Reached {
    double distance;
    double angle;
};

// The whole check of one run on a 3 x 3 grid (four squares; their outer ring makes no face):
// report, matcher lines, IGES structure and surfaces against the analytic shape, and the four
// interior seams.  Answers the file text.
std::string checkRun(const apptest::TempFolder &folder, const std::string &name,
                     double (*shapeDistance)(const samplenet::Point3 &), const Reached &reached)
{
    const std::string output = folder.file(name + ".igs");
    const apptest::RunResult run =
        runVelmora(folder, {folder.file(name + ".stl"), folder.file(name + ".grid"), output});
    EXPECT_EQ(run.exitCode, 0) << run.err << run.out.substr(run.out.size() > 3000 ? run.out.size() - 3000 : 0);
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find("Iter (("), std::string::npos);

    const std::vector<std::string> lines = reportLines(run.out);
    const ReportFigures f = figuresOf(lines);
    std::string report;
    for (const std::string &line : lines)
        report += line + "\n";
    SCOPED_TRACE(report);
    EXPECT_EQ(f.faces, 4);
    EXPECT_EQ(f.withSurface, 4);
    EXPECT_EQ(f.faceMax.size(), 4u);
    for (double d : f.faceMax) {
        EXPECT_LE(d, 0.02);
        EXPECT_LE(d, reached.distance);
    }
    EXPECT_LE(f.g0Max, 0.01);
    EXPECT_LE(f.g1Max, reached.angle);
    // The report says the level is reached exactly when both figures are within the levels.
    EXPECT_EQ(f.reached, f.g0Max <= 0.01 && f.g1Max <= 0.1);
    EXPECT_TRUE(f.reached);
    EXPECT_EQ(f.surfacesWritten, 4);
    EXPECT_FALSE(apptest::exists(output + ".part"));

    const std::string text = readFile(output);
    EXPECT_EQ(apptest::igesStructureProblem(text, 4), "");
    apptest::IgesReadBack back = apptest::readIges(output);
    EXPECT_TRUE(back.answer);
    EXPECT_EQ(back.types, std::vector<int>(4, 128));
    if (back.surfaces.size() != 4u) {
        ADD_FAILURE() << back.surfaces.size() << " surfaces read back";
        return text;
    }
    // Every surface on the shape, on a 20 x 20 sample grid.
    for (std::size_t k = 0; k < back.surfaces.size(); ++k) {
        double worst = 0.0;
        for (int i = 0; i < 20; ++i)
            for (int j = 0; j < 20; ++j) {
                Vector p(3);
                back.surfaces[k]->pointAtNormalized(p, i / 19.0, j / 19.0);
                worst = std::max(worst, shapeDistance({p[0], p[1], p[2]}));
            }
        EXPECT_LE(worst, reached.distance) << "surface " << k;
    }
    // The four squares meet along four interior seams, where their facing boundaries lie
    // within the gap.
    const std::vector<NurbsSurf *> &squares = back.surfaces;
    int seams = 0;
    for (std::size_t a = 0; a < squares.size(); ++a)
        for (std::size_t b = a + 1; b < squares.size(); ++b)
            for (int ka = 0; ka < 4; ++ka)
                for (int kb = 0; kb < 4; ++kb) {
                    // Facing sides: their midpoints meet.
                    if (distance(sidePoint(*squares[a], ka, 0.5), sidePoint(*squares[b], kb, 0.5)) > 0.5)
                        continue;
                    ++seams;
                    EXPECT_LE(sideGap(*squares[a], ka, *squares[b], kb), 0.01 + 1e-6) << a << " " << b;
                    EXPECT_LE(sideGap(*squares[b], kb, *squares[a], ka), 0.01 + 1e-6) << a << " " << b;
                }
    EXPECT_EQ(seams, 4);
    return text;
}

}  // namespace

// The half cylinder twice: the same entities both times.
TEST(MainJob, HalfCylinder)
{
    const apptest::TempFolder folder("main_job_cylinder");
    ASSERT_TRUE(samplenet::writeHalfCylinderSample(folder.file("cylinder.stl"), folder.file("cylinder.grid")));
    // The level is reached after one sweep: the surfaces end within 0.0022 of the mesh and
    // 0.0027 of the cylinder, the seams at G0 0.002 and G1 0.098 degree.
    const Reached reached = {0.005, 0.1};
    const std::string first = checkRun(folder, "cylinder", samplenet::cylinderDistance, reached);
    const std::string second = checkRun(folder, "cylinder", samplenet::cylinderDistance, reached);
    EXPECT_EQ(apptest::parameterTexts(first), apptest::parameterTexts(second));
}

TEST(MainJob, Saddle)
{
    const apptest::TempFolder folder("main_job_saddle");
    ASSERT_TRUE(samplenet::writeSaddleSample(folder.file("saddle.stl"), folder.file("saddle.grid")));
    // The level is reached after one sweep: the surfaces end within 0.0056 of the mesh and
    // 0.0043 of the saddle, the seams at G0 0.0019 and G1 0.099 degree.
    checkRun(folder, "saddle", samplenet::saddleDistance, {0.008, 0.1});
}
