// IGES reader: circular arcs (100) of every sweep lie on the file's circle and end at the file's
// points, or are refused with one line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "formats/iges_entities.h"
#include "formats/iges_reader.h"
#include "iges_fixture.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "support/capture_output.h"
#include "support/debug_dir.h"

namespace igesarccircle {

using IGES_VANTREL::CIges100;
using IGES_VANTREL::IGESistream;
using igesfixture::Builder;

// A number written with all its digits.
std::string digits(double x)
{
    char text[40];
    std::snprintf(text, sizeof(text), "%.17g", x);
    return text;
}

// The file's arc: centre, start and end in the plane z = zt.
struct FileArc {
    double cx, cy, x2, y2, x3, y3, zt;
};

std::string arcParameters(const FileArc &a)
{
    std::string t = "100";
    for (double x : {a.zt, a.cx, a.cy, a.x2, a.y2, a.x3, a.y3})
        t += "," + digits(x);
    return t + ";";
}

// The arc of radius r about (cx, cy) from the angle `start` through `sweep`, its ends from cos and
// sin as a writer computes them.
FileArc arcOf(double cx, double cy, double r, double start, double sweep, double zt = 0.0)
{
    return {cx, cy, cx + r * std::cos(start), cy + r * std::sin(start), cx + r * std::cos(start + sweep),
            cy + r * std::sin(start + sweep), zt};
}

// How far a read arc is from what the file asks for, all but `turned` relative to the radius.
struct Miss {
    double offCircle = 0.0;  // largest | |p - c| - r | along the curve (many points, every span's middle)
    double offPlane = 0.0;   // largest |z - zt|
    double start = 0.0, end = 0.0, middle = 0.0;  // the ends against the file's, the middle against the arc's
    double turned = 0.0;     // the angle swept counter-clockwise, radians
    double backwards = 0.0;  // the largest clockwise step between neighbouring points, radians
};

// The curve's points are taken back into the file's plane by `back` (the identity without a
// transformation).  The middle of the arc is at the middle of the curve's parameters.
Miss missOf(NurbsSurf &curve, const FileArc &a, double r, double sweep,
            const std::function<Vector(const Vector &)> &back)
{
    Miss m;
    const double t0 = curve.startU(), t1 = curve.endU();
    std::vector<double> ts;
    for (int k = 0; k <= 64; ++k)
        ts.push_back(t0 + (t1 - t0) * k / 64.0);
    Vector breaks;
    curve.uKnots->breakpoints(breaks, 0);
    for (int k = 1; k < breaks.n; ++k)
        ts.push_back(0.5 * (breaks[k - 1] + breaks[k]));
    std::sort(ts.begin(), ts.end());
    double previous = std::atan2(a.y2 - a.cy, a.x2 - a.cx);
    for (double t : ts) {
        const Vector p = back(curve.evalPoint(t, 0.0));
        const double d = std::hypot(p[0] - a.cx, p[1] - a.cy);
        m.offCircle = std::max(m.offCircle, std::isfinite(d) ? std::fabs(d - r) / r : HUGE_VAL);
        m.offPlane = std::max(m.offPlane, std::isfinite(p[2]) ? std::fabs(p[2] - a.zt) / r : HUGE_VAL);
        const double angle = std::atan2(p[1] - a.cy, p[0] - a.cx);
        const double step = std::remainder(angle - previous, 2.0 * M_PI);
        m.backwards = std::max(m.backwards, -step);
        m.turned += step;
        previous = angle;
    }
    const Vector s = back(curve.evalPoint(t0, 0.0)), e = back(curve.evalPoint(t1, 0.0));
    const Vector c = back(curve.evalPoint(0.5 * (t0 + t1), 0.0));
    const double mid = std::atan2(a.y2 - a.cy, a.x2 - a.cx) + 0.5 * sweep;
    m.start = std::hypot(s[0] - a.x2, s[1] - a.y2) / r;
    m.end = std::hypot(e[0] - a.x3, e[1] - a.y3) / r;
    m.middle = std::hypot(c[0] - a.cx - r * std::cos(mid), c[1] - a.cy - r * std::sin(mid)) / r;
    if (!std::isfinite(m.start + m.end + m.middle + m.turned))
        m.start = HUGE_VAL;
    return m;
}

Vector unchanged(const Vector &p)
{
    return p;
}

class IgesArcCircleTest : public ::testing::Test {
protected:
    debugdir::ScratchDir dir{"igesarc"};

    // Reads the file; answers what the reader printed.
    std::string read(IGESistream &reader, const Builder &b)
    {
        const std::string path = dir.path + "/arcs.igs";
        igesfixture::writeText(path, b.text());
        return testsupport::captureStdout([&] { reader.readFile(path.c_str()); });
    }

    static NurbsSurf *arcOfEntity(const IGESistream &reader, int number)
    {
        const CIges100 *e = dynamic_cast<const CIges100 *>(reader.findDirectoryEntry(number)->parameters);
        return e ? dynamic_cast<NurbsSurf *>(e->arc) : nullptr;
    }
};

}  // namespace igesarccircle

using namespace igesarccircle;

TEST_F(IgesArcCircleTest, EveryArcLiesOnItsCircleWithTheFilesEnds)
{
    // Sweeps just below, at and above a half turn, near and at a whole turn (an end a rounding
    // past the start closes the circle), and ordinary ones; ends from cos and sin as writers
    // compute them; radii 1e-3 to 1e3, about the origin and shifted.  The half turns of radius 0.1
    // about the origin start at every half degree, the others at 16 angles spread over the turn.
    struct Sweep {
        double file;  // the sweep the ends are written for
        double read;  // the sweep to read: the whole turn for an end a rounding from the start
        bool everyHalfDegree;
    };
    const double pi = M_PI;
    const std::vector<Sweep> sweeps = {
        {pi - 1e-15, pi - 1e-15, false}, {pi - 1e-12, pi - 1e-12, false}, {pi - 1e-9, pi - 1e-9, true},
        {pi - 1e-6, pi - 1e-6, false},   {pi - 1e-4, pi - 1e-4, false},   {pi, pi, true},
        {pi + 1e-9, pi + 1e-9, false},   {2 * pi - 1e-15, 2 * pi, false}, {2 * pi, 2 * pi, false},
        {1e-15, 2 * pi, false},          {1e-13, 2 * pi, false},          {1e-11, 2 * pi, false},
        {0.3, 0.3, false},               {0.5 * pi, 0.5 * pi, false},     {2.0, 2.0, false},
        {4.0, 4.0, false},               {5.5, 5.5, false}};
    int arcs = 0;
    for (double r : {1e-3, 0.1, 1e3})
        for (const bool shifted : {false, true}) {
            SCOPED_TRACE("radius " + digits(r) + (shifted ? " shifted" : ""));
            const double cx = shifted ? -7.3 * std::max(1.0, r) : 0.0, cy = shifted ? 12.9 * std::max(1.0, r) : 0.0;
            // One file of all the arcs of this circle.
            Builder b;
            std::vector<FileArc> file;
            std::vector<const Sweep *> of;
            for (const Sweep &sweep : sweeps) {
                const int angles = sweep.everyHalfDegree && r == 0.1 && !shifted ? 720 : 16;
                const double offset = angles == 720 ? 0.0 : 0.37;
                for (int k = 0; k < angles; ++k) {
                    file.push_back(arcOf(cx, cy, r, 2.0 * pi * (k + offset) / angles, sweep.file, 0.25 * r));
                    of.push_back(&sweep);
                    b.add({100, arcParameters(file.back())});
                }
            }
            IGESistream reader;
            EXPECT_EQ(testsupport::countOf(read(reader, b), "circular arc"), 0);
            std::vector<int> missed(sweeps.size(), 0);
            for (std::size_t k = 0; k < file.size(); ++k) {
                const Sweep &sweep = *of[k];
                SCOPED_TRACE("sweep " + digits(sweep.file) + ", entity " + std::to_string(2 * k + 1));
                NurbsSurf *curve = arcOfEntity(reader, 2 * int(k) + 1);
                ASSERT_NE(curve, nullptr);
                const Miss m = missOf(*curve, file[k], r, sweep.read, unchanged);
                const bool good = m.offCircle <= 1e-9 && m.offPlane <= 1e-12 && m.start <= 1e-9 && m.end <= 1e-9 &&
                                  m.middle <= 1e-9 && m.backwards <= 1e-9 && std::fabs(m.turned - sweep.read) <= 1e-9;
                if (!good && ++missed[of[k] - sweeps.data()] <= 2)
                    ADD_FAILURE() << "off the circle " << m.offCircle << " r, off the plane " << m.offPlane
                                  << " r, start " << m.start << " r, end " << m.end << " r, middle " << m.middle
                                  << " r, turned " << digits(m.turned) << ", backwards " << m.backwards;
                ++arcs;
            }
            for (std::size_t i = 0; i < sweeps.size(); ++i)
                EXPECT_EQ(missed[i], 0) << "arcs missed of sweep " << digits(sweeps[i].file);
        }
    EXPECT_EQ(arcs, 6 * 17 * 16 + 2 * (720 - 16));
}

TEST_F(IgesArcCircleTest, HalfCircleJustShortOfAHalfTurnIsNoDiameter)
{
    // Centre (0.5, 0.5), from (0.6, 0.5) to (0.4, 0.5 + 1e-10): a half turn less 1e-9.
    Builder b;
    b.add({100, "100,0,0.5,0.5,0.59999999999999998,0.5,0.40000000000000002,0.50000000010000001;"});
    IGESistream reader;
    EXPECT_EQ(testsupport::countOf(read(reader, b), "circular arc"), 0);
    NurbsSurf *curve = arcOfEntity(reader, 1);
    ASSERT_NE(curve, nullptr);
    const FileArc file{0.5, 0.5, 0.59999999999999998, 0.5, 0.40000000000000002, 0.50000000010000001, 0.0};
    const Miss m = missOf(*curve, file, 0.1, M_PI - 1e-9, unchanged);
    EXPECT_LE(m.offCircle, 1e-9);
    EXPECT_LE(m.start, 1e-9);
    EXPECT_LE(m.end, 1e-9);
    EXPECT_LE(m.middle, 1e-9);  // (0.5, 0.6), not the centre
    EXPECT_NEAR(m.turned, M_PI - 1e-9, 1e-9);
    EXPECT_EQ(m.backwards, 0.0);
}

TEST_F(IgesArcCircleTest, ArcsInATransformedPlaneStayOnTheirCircle)
{
    // A 124 turns the plane (about the axis (1, 2, 3) by 1.1 radians) and moves it: every point of
    // the arc, taken back, lies on the file's circle.
    const double n[3] = {1 / std::sqrt(14.0), 2 / std::sqrt(14.0), 3 / std::sqrt(14.0)}, c = std::cos(1.1),
                 s = std::sin(1.1);
    double R[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const double cross[3][3] = {{0, -n[2], n[1]}, {n[2], 0, -n[0]}, {-n[1], n[0], 0}};
            R[i][j] = (i == j ? c : 0.0) + (1 - c) * n[i] * n[j] + s * cross[i][j];
        }
    const double T[3] = {40.5, -3.25, 17.0};
    std::string matrix = "124";
    for (int i = 0; i < 3; ++i)
        matrix += "," + digits(R[i][0]) + "," + digits(R[i][1]) + "," + digits(R[i][2]) + "," + digits(T[i]);
    matrix += ";";
    const auto back = [&](const Vector &p) {
        Vector q(3);
        for (int j = 0; j < 3; ++j)
            q[j] = R[0][j] * (p[0] - T[0]) + R[1][j] * (p[1] - T[1]) + R[2][j] * (p[2] - T[2]);
        return q;
    };
    const double pi = M_PI;
    struct Case {
        double r, start, sweep, read;
    };
    const std::vector<Case> cases = {{2.0, 0.4, pi - 1e-9, pi - 1e-9}, {2.0, 3.0, pi, pi},
                                     {0.01, 1.3, pi - 1e-12, pi - 1e-12}, {5e2, 5.0, 1e-13, 2 * pi},
                                     {2.0, 2.2, 2 * pi - 1e-15, 2 * pi}, {2.0, 0.1, 4.5, 4.5}};
    Builder b;
    const int trafo = 2 * int(cases.size()) + 1;
    std::vector<FileArc> file;
    for (const Case &k : cases) {
        file.push_back(arcOf(1.5, -2.5, k.r, k.start, k.sweep, 0.75));
        b.add({100, arcParameters(file.back()), 0, trafo});
    }
    EXPECT_EQ(trafo, b.add({124, matrix}));
    IGESistream reader;
    EXPECT_EQ(testsupport::countOf(read(reader, b), "circular arc"), 0);
    for (std::size_t k = 0; k < cases.size(); ++k) {
        SCOPED_TRACE(k);
        NurbsSurf *curve = arcOfEntity(reader, 2 * int(k) + 1);
        ASSERT_NE(curve, nullptr);
        const Miss m = missOf(*curve, file[k], cases[k].r, cases[k].read, back);
        // The turn and the move round each point by about 1e-16 of the plane's offset.
        const double rounding = 1e-9 + 1e-14 * 50.0 / cases[k].r;
        EXPECT_LE(m.offCircle, rounding);
        EXPECT_LE(m.offPlane, rounding);
        EXPECT_LE(m.start, rounding);
        EXPECT_LE(m.end, rounding);
        EXPECT_LE(m.middle, rounding);
        EXPECT_NEAR(m.turned, cases[k].read, 1e-9);
    }
}

TEST_F(IgesArcCircleTest, ArcsThatFixNoOneCircleAreRefusedWithTheirLine)
{
    // A start or end on its centre, or too near it to fix the circle, and ends at distances from
    // the centre that differ by more than the file's rounding: refused, each with one line.  A
    // difference within the rounding is read, on the circle between the two radii.
    struct Case {
        const char *name;
        FileArc arc;
        const char *says;  // null: read
    };
    const char *onCentre = "circular arc entity 1: its start lies on its centre\n";
    const char *endOnCentre = "circular arc entity 1: its end lies on its centre\n";
    const char *apart = "circular arc entity 1: its start and end lie at different distances from its centre\n";
    const std::vector<Case> cases = {
        {"start on the centre", {1, 1, 1, 1, 3, 1, 0}, onCentre},
        {"end on the centre", {1, 1, 3, 1, 1, 1, 0}, endOnCentre},
        {"all one point", {0, 0, 0, 0, 0, 0, 0}, onCentre},
        {"start 1e-11 radii from the centre", {0.5, 0.5, 0.5 + 1e-12, 0.5, 0.4, 0.5, 0}, onCentre},
        {"start 1e-3 radii from the centre", {0.5, 0.5, 0.5 + 1e-4, 0.5, 0.4, 0.5, 0}, apart},
        {"radii of a rounding of a far centre", {1e3, -2e3, 1e3 + 1e-13, -2e3, 1e3, -2e3 + 3e-13, 0}, "lies on its centre\n"},
        {"end 1e-5 radii off", {0, 0, 1, 0, 0, 1 + 1e-5, 0}, apart},
        {"end far inside", {10, 0, 12, 0, 10, 0.5, 5}, apart},
        {"end far outside, clockwise", {0, 0, 1, 0, 0, -3, 0}, apart},
        {"end on the start's ray, farther", {1, 1, 4, 1, 7, 1, 2}, apart},
        {"end 1e-12 radii off", {0, 0, 1, 0, 0, 1 + 1e-12, 0}, nullptr},
        {"end 1e-10 radii off", {0, 0, 1, 0, 0, 1.0000000001, 0}, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Builder b;
        b.add({100, arcParameters(c.arc)});
        IGESistream reader;
        const std::string out = read(reader, b);
        NurbsSurf *curve = arcOfEntity(reader, 1);
        if (c.says) {
            EXPECT_EQ(testsupport::countOf(out, c.says), 1) << out;
            EXPECT_EQ(testsupport::countOf(out, "circular arc"), 1) << out;
            EXPECT_EQ(curve, nullptr);
            continue;
        }
        EXPECT_EQ(testsupport::countOf(out, "circular arc"), 0) << out;
        ASSERT_NE(curve, nullptr);
        const double r1 = std::hypot(c.arc.x2 - c.arc.cx, c.arc.y2 - c.arc.cy);
        const double r2 = std::hypot(c.arc.x3 - c.arc.cx, c.arc.y3 - c.arc.cy);
        const Miss m = missOf(*curve, c.arc, 0.5 * (r1 + r2), 0.5 * M_PI, unchanged);
        EXPECT_LE(m.offCircle, std::fabs(r2 - r1) + 1e-15);
        EXPECT_LE(m.start, 1e-15);
        EXPECT_LE(m.end, 1e-15);
        EXPECT_NEAR(m.turned, 0.5 * M_PI, 1e-9);
    }
}

TEST_F(IgesArcCircleTest, RadiiWithinTheFilesResolutionAreOneRadius)
{
    // A writer that prints seven digits gives ends whose radii differ in the seventh: within the
    // resolution its global section names, they are read as one circle, the arc keeping the
    // file's ends and lying between the two radii; the same text in a file that claims a finer
    // resolution, or names none, is refused.
    const double scales[] = {1e-3, 1.0, 1e3};
    const double starts[] = {0.3, 1.9, 4.0};
    for (double scale : scales)
        for (double start : starts) {
            FileArc a = arcOf(12.3456789 * scale, -4.56789 * scale, 3.21 * scale, start, 2.2);
            char text[40];
            for (double *x : {&a.cx, &a.cy, &a.x2, &a.y2, &a.x3, &a.y3}) {
                std::snprintf(text, sizeof(text), "%.7g", *x);
                *x = std::strtod(text, nullptr);
            }
            const double r1 = std::hypot(a.x2 - a.cx, a.y2 - a.cy), r2 = std::hypot(a.x3 - a.cx, a.y3 - a.cy);
            ASSERT_GT(std::fabs(r2 - r1), 1e-9 * r1);
            struct Resolution {
                std::string field;
                bool read;
            };
            const Resolution resolutions[] = {{digits(1e-5 * scale), true}, {digits(1e-9 * scale), false}, {"", false}};
            for (const Resolution &res : resolutions) {
                SCOPED_TRACE("scale " + digits(scale) + ", start " + digits(start) + ", resolution '" + res.field + "'");
                Builder b;
                const std::string fine = "15H20260101.120000,1E-6,";
                const std::size_t at = b.global[2].find(fine);
                ASSERT_NE(at, std::string::npos);
                b.global[2].replace(at, fine.size(), "15H20260101.120000," + res.field + ",");
                b.add({100, arcParameters(a)});
                IGESistream reader;
                const std::string out = read(reader, b);
                NurbsSurf *curve = arcOfEntity(reader, 1);
                if (!res.read) {
                    EXPECT_EQ(testsupport::countOf(out, "lie at different distances from its centre"), 1) << out;
                    EXPECT_EQ(curve, nullptr);
                    continue;
                }
                EXPECT_EQ(testsupport::countOf(out, "circular arc"), 0) << out;
                ASSERT_NE(curve, nullptr);
                const double r = 0.5 * (r1 + r2);
                const Miss m = missOf(*curve, a, r, 2.2, unchanged);
                EXPECT_LE(m.offCircle * r, 0.5 * std::fabs(r2 - r1) + 1e-12 * r);
                EXPECT_LE(m.start, 1e-14);
                EXPECT_LE(m.end, 1e-14);
                EXPECT_NEAR(m.turned, 2.2, 1e-5);
            }
        }
}
