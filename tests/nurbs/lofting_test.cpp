// Lofts through section curves and through curves by a mid-curve.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../support/capture_output.h"
#include "nurbs/circle_primitives.h"
#include "nurbs/lofting.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_edit.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs_test_support.h"

using nurbs_test::makeCircle;
using nurbs_test::makeCurve;

namespace {

// Owns the curves of a row.
struct SectionRow {
    std::vector<std::unique_ptr<NurbsSurf>> owned;
    ZQ::Array<NurbsSurf *> list;
    void add(NurbsSurf *c) {
        owned.emplace_back(c);
        list.append(c);
    }
};

// An open curve of degree p on clamped uniform knots through the control points given.
NurbsSurf *section(int p, const std::vector<Vector> &points, const std::vector<double> &weights = {}) {
    const knots kv(int(points.size()) - 1, p, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf *c = new NurbsSurf(&kv, nullptr);
    for (std::size_t i = 0; i < points.size(); ++i)
        c->setControlPointWeighted(int(i), 0, points[i], weights.empty() ? 1.0 : weights[i]);
    c->rational = NurbsSurf::isRational(c);
    return c;
}

// Three sections across y = 0, 1, 2 running along x; the middle one's first control point
// lies `bulge` higher and `inward` further along x; control points `spacing` apart in x.
void threeSections(SectionRow &row, int p, int count, double bulge, double inward = 0.0, double spacing = 1.0) {
    for (int j = 0; j < 3; ++j) {
        std::vector<Vector> pts;
        for (int i = 0; i < count; ++i) {
            const bool moved = j == 1 && i == 0;
            pts.push_back(Vector(spacing * i + (moved ? inward : 0.0), double(j), moved ? bulge : 0.1 * i * i));
        }
        row.add(section(p, pts, std::vector<double>(count, 1.0)));
    }
}

// The distance of P from the curve, by samples refined with a ternary search.
double distanceToCurve(NurbsSurf *c, const Vector &P) {
    const double a = c->startU(), b = c->endU();
    auto d = [&](double u) { return norm(vectorDifference(c->evalPoint(u, 0), P)); };
    int best = 0;
    const int n = 2000;
    for (int k = 1; k <= n; ++k)
        if (d(a + (b - a) * k / n) < d(a + (b - a) * best / n)) best = k;
    double lo = a + (b - a) * std::max(best - 1, 0) / n, hi = a + (b - a) * std::min(best + 1, n) / n;
    for (int it = 0; it < 200; ++it) {
        const double m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
        if (d(m1) < d(m2)) hi = m2; else lo = m1;
    }
    return d(0.5 * (lo + hi));
}

// Whether the surface's boundary iso-curve at u = t passes through control point b of
// every section.
double boundaryMiss(NurbsSurf *S, SectionRow &row, double t, int b) {
    std::unique_ptr<NurbsSurf> iso(isoCurve(S, t, 2));
    double worst = 0.0;
    for (int j = 0; j < row.list.count; ++j)
        worst = std::max(worst, distanceToCurve(iso.get(), row.list[j]->cartesianControlPointValue(b, 0)));
    return worst;
}

// Circles of radii 1, 2, 1 about the z axis at z = 0, 1, 2: periodic ones (eight control
// points on cyclic knots) or clamped ones (nine control points).
void oneTwoOneCircles(SectionRow &row, bool periodic) {
    const double radius[3] = {1.0, 2.0, 1.0};
    for (int k = 0; k < 3; ++k) {
        if (periodic) {
            const Vector O(0, 0, k), N(0, 0, 1), M(1, 0, 0);
            row.add(periodicCircle(O.data, N.data, M.data, 1.0, radius[k]));
        } else {
            NurbsSurf *c = makeCircle(radius[k]);
            for (int i = 0; i < c->nuCtrlPts(); ++i) c->controlPointRef(i, 0)[2] = k * c->controlPointRef(i, 0)[3];
            row.add(c);
        }
    }
}

// The largest distance of the surface's v = v iso-line from the circle of radius r about the z
// axis at height z, over 400 samples.
double isoLineOffCircle(NurbsSurf *S, double v, double r, double z) {
    double worst = 0.0;
    for (int k = 0; k <= 400; ++k) {
        const Vector P = S->evalPoint(S->startU() + (S->endU() - S->startU()) * k / 400.0, v);
        worst = std::max(worst, std::hypot(std::hypot(P[0], P[1]) - r, P[2] - z));
    }
    return worst;
}

// Where a row of sections is put: every point scaled by `scale` about the origin, then moved by
// (shift, shift, shift).
struct Placement {
    double scale, shift;
    Vector at(const Vector &P) const { return Vector(scale * P[0] + shift, scale * P[1] + shift, scale * P[2] + shift); }
};

// The clamped circle of radius r about the z axis at height z with every weight times w (the
// same curve), placed.
NurbsSurf *placedCircle(double r, double z, double w, const Placement &place) {
    NurbsSurf *c = makeCircle(r);
    for (int i = 0; i < c->nuCtrlPts(); ++i) {
        double wi = 1.0;
        const Vector P = c->pointAndWeight(i, 0, wi);
        c->setControlPointWeighted(i, 0, place.at(Vector(P[0], P[1], z)), wi * w);
    }
    c->rational = NurbsSurf::isRational(c);
    return c;
}

// The clamped unit circle in the vertical plane through the z axis at angle a, its centre 4 from
// the axis (one section of a ring), placed.
NurbsSurf *ringSection(double a, const Placement &place) {
    NurbsSurf *c = makeCircle(1.0);
    for (int i = 0; i < c->nuCtrlPts(); ++i) {
        double wi = 1.0;
        const Vector P = c->pointAndWeight(i, 0, wi);
        c->setControlPointWeighted(i, 0, place.at(Vector((4 + P[0]) * std::cos(a), (4 + P[0]) * std::sin(a), P[1])), wi);
    }
    c->rational = NurbsSurf::isRational(c);
    return c;
}

// The diagonal of the box around the control points of the row.
double rowSize(SectionRow &row) {
    Vector lo = row.list[0]->cartesianControlPointValue(0, 0), hi = lo;
    for (int j = 0; j < row.list.count; ++j)
        for (int i = 0; i < row.list[j]->nuCtrlPts(); ++i) {
            const Vector P = row.list[j]->cartesianControlPointValue(i, 0);
            for (int c = 0; c < 3; ++c) {
                lo[c] = std::min(lo[c], P[c]);
                hi[c] = std::max(hi[c], P[c]);
            }
        }
    return norm(vectorDifference(hi, lo));
}

// Runs the loft, catching both streams.
struct LoftRun {
    std::unique_ptr<NurbsSurf> S;
    std::string out, err;
    LoftRun(ZQ::Array<NurbsSurf *> &list, int degree, int closed, const int sw[6]) {
        NurbsSurf *made = nullptr;
        testing::internal::CaptureStderr();
        out = testsupport::captureStdout(
            [&] { made = loftSections(list, degree, closed, sw[0], sw[1], sw[2], sw[3], sw[4], sw[5]); });
        err = testing::internal::GetCapturedStderr();
        S.reset(made);
    }
    // Null with exactly one line (on the error stream) and nothing else.
    void expectRefusal() const {
        EXPECT_EQ(out, "");
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
};

// Whether column c of the net is section s: its weights everywhere, its points in rows first .. last.
void expectColumnIsSection(NurbsSurf *S, int c, NurbsSurf *s, int first, int last, double size) {
    for (int i = 0; i < s->nuCtrlPts(); ++i) {
        double w = 0, ws = 0;
        const Vector P = S->pointAndWeight(i, c, w), Q = s->pointAndWeight(i, 0, ws);
        EXPECT_LT(std::fabs(w - ws), 1e-9 * ws) << "weight " << i << " of column " << c;
        if (i >= first && i <= last) {
            EXPECT_LT(norm(vectorDifference(P, Q)), 1e-9 * size) << "point " << i << " of column " << c;
        }
    }
}

}  // namespace

TEST(LoftSections, Cases) {
    {
        // Control-point loft: the net is the sections' polygons with their weights.
        SectionRow row;
        for (int j = 0; j < 3; ++j)
            row.add(section(2, {Vector(0, j, 0), Vector(1, j, 1), Vector(2, j, 0), Vector(3, j, 1)}, {1, 0.5 + j, 2, 1}));
        std::unique_ptr<NurbsSurf> S(loftSections(row.list, 2, 0, 1, 0, 0, 0, 0, 0));
        ASSERT_NE(S, nullptr);
        EXPECT_EQ(S->vKnots->n, 2);
        EXPECT_EQ(S->vKnots->p, 2);
        EXPECT_EQ(S->vKnots->endCondition, knots::ClampedEnd);
        EXPECT_EQ(S->startV(), 0.0);
        EXPECT_EQ(S->endV(), 1.0);
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 4; ++i) {
                double w = 0, ws = 0;
                const Vector P = S->pointAndWeight(i, j, w), Q = row.list[j]->pointAndWeight(i, 0, ws);
                EXPECT_LT(norm(vectorDifference(P, Q)), 1e-12);
                EXPECT_EQ(w, ws);
            }
    }
    for (int p : {2, 3}) {
        // Every switch off: rows 0 and M interpolate the sections' end points, the inner rows
        // are the sections' own.  The cubic sections are single spans, whose row M lies at
        // the end of the u domain.
        SectionRow row;
        threeSections(row, p, 4, 0.7);
        std::unique_ptr<NurbsSurf> S(loftSections(row.list, 2, 0, 0, 0, 0, 0, 0, 0));
        ASSERT_NE(S, nullptr);
        for (int j = 0; j < 3; ++j)
            for (int i = 1; i <= 2; ++i)
                EXPECT_LT(norm(vectorDifference(S->cartesianControlPointValue(i, j),
                                                row.list[j]->cartesianControlPointValue(i, 0))), 1e-12);
        EXPECT_LT(boundaryMiss(S.get(), row, S->startU(), 0), 1e-6) << p;
        EXPECT_LT(boundaryMiss(S.get(), row, S->endU(), 3), 1e-6) << p;
        EXPECT_GT(norm(vectorDifference(S->cartesianControlPointValue(0, 1), row.list[1]->cartesianControlPointValue(0, 0))), 0.1);
    }
    {
        // Single-span cubic sections fanning out from one common start point: the boundary
        // iso-curve at the start of u is a point, so only the end of the u domain serves row M.
        SectionRow row;
        for (int j = 0; j < 3; ++j)
            row.add(section(3, {Vector(0, 0, 0), Vector(1, j, 0.3), Vector(2, 2 * j, 0.1 * j), Vector(3, 3 * j, 0.5 * j * j)}));
        testing::internal::CaptureStderr();
        std::unique_ptr<NurbsSurf> S(loftSections(row.list, 2, 0, 0, 0, 0, 0, 0, 0));
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_NE(S, nullptr);
        EXPECT_EQ(err.find("interpolation j=3 failed"), std::string::npos) << err;
        EXPECT_LT(boundaryMiss(S.get(), row, S->endU(), 3), 1e-6);
    }
    {
        // Tier boundaries, the middle section's start bulging across the sections (its
        // displacement is orthogonal to the inner leg): the taper moves rows 0 and 1 only,
        // row 1 by two thirds; the boundary then passes through the sections' starts.
        SectionRow row;
        threeSections(row, 3, 4, 0.7);
        std::unique_ptr<NurbsSurf> S(loftSections(row.list, 2, 0, 0, 1, 0, 0, 0, 0));
        ASSERT_NE(S, nullptr);
        const Vector D = vectorDifference(S->cartesianControlPointValue(0, 1), row.list[1]->cartesianControlPointValue(0, 0));
        EXPECT_GT(norm(D), 0.1);
        const Vector row1 = vectorDifference(S->cartesianControlPointValue(1, 1), row.list[1]->cartesianControlPointValue(1, 0));
        EXPECT_LT(norm(vectorDifference(row1, Vector(D[0] * 2 / 3, D[1] * 2 / 3, D[2] * 2 / 3))), 1e-12);
        EXPECT_LT(norm(vectorDifference(S->cartesianControlPointValue(2, 1), row.list[1]->cartesianControlPointValue(2, 0))), 1e-12);
        EXPECT_LT(boundaryMiss(S.get(), row, S->startU(), 0), 1e-6);
    }
    {
        // Tier boundaries with the middle start pulled inwards along the section (the
        // displacement's product with the inner leg is above 0.4): the rigid shift moves rows
        // 0 .. M - 1 alike and keeps row M.
        SectionRow row;
        threeSections(row, 3, 4, 0.0, 1.5, 3.0);
        std::unique_ptr<NurbsSurf> S(loftSections(row.list, 2, 0, 0, 1, 0, 0, 0, 0));
        ASSERT_NE(S, nullptr);
        const Vector D = vectorDifference(S->cartesianControlPointValue(0, 1), row.list[1]->cartesianControlPointValue(0, 0));
        ASSERT_GT(D[0], 0.4);
        for (int i = 1; i <= 2; ++i) {
            const Vector moved = vectorDifference(S->cartesianControlPointValue(i, 1), row.list[1]->cartesianControlPointValue(i, 0));
            EXPECT_LT(norm(vectorDifference(moved, D)), 1e-12) << i;
        }
        EXPECT_LT(norm(vectorDifference(S->cartesianControlPointValue(3, 1), row.list[1]->cartesianControlPointValue(3, 0))), 1e-12);
    }
    {
        // M = 1: at b = 0 only row 0 moves (by the whole displacement), at b = 1 row 1 by the
        // whole displacement while row 0 is rewritten in place.
        SectionRow row;
        threeSections(row, 1, 2, 0.7);
        std::unique_ptr<NurbsSurf> S(loftSections(row.list, 2, 0, 0, 1, 0, 0, 0, 0));
        ASSERT_NE(S, nullptr);
        EXPECT_LT(boundaryMiss(S.get(), row, S->startU(), 0), 1e-6);
        EXPECT_LT(boundaryMiss(S.get(), row, S->endU(), 1), 1e-6);
    }
    {
        // Tangents at both ends with tier boundaries: the first and the last leg of every
        // column equal the section's.
        SectionRow row;
        threeSections(row, 3, 5, 0.7);
        std::unique_ptr<NurbsSurf> S(loftSections(row.list, 2, 0, 0, 1, 0, 1, 1, 0));
        ASSERT_NE(S, nullptr);
        for (int j = 0; j < 3; ++j) {
            NurbsSurf *c = row.list[j];
            const Vector first = vectorDifference(S->cartesianControlPointValue(1, j), S->cartesianControlPointValue(0, j));
            const Vector last = vectorDifference(S->cartesianControlPointValue(3, j), S->cartesianControlPointValue(4, j));
            EXPECT_LT(norm(vectorDifference(first, vectorDifference(c->cartesianControlPointValue(1, 0), c->cartesianControlPointValue(0, 0)))), 1e-12);
            EXPECT_LT(norm(vectorDifference(last, vectorDifference(c->cartesianControlPointValue(3, 0), c->cartesianControlPointValue(4, 0)))), 1e-12);
        }
    }
    {
        // Knots from the boundaries: the v knots are the average of the two polygons' knots.
        SectionRow row;
        for (int j = 0; j < 5; ++j)
            row.add(section(2, {Vector(0, j * j, 0), Vector(1, j * j, 1), Vector(2, j * j + j, 0), Vector(3, j * j, 1)}));
        std::unique_ptr<NurbsSurf> S(loftSections(row.list, 2, 0, 0, 0, 1, 0, 0, 0));
        ASSERT_NE(S, nullptr);
        EXPECT_EQ(S->vKnots->uniformity, knots::NonUniform);
        EXPECT_EQ(S->vKnots->n, 4);
        EXPECT_LT(boundaryMiss(S.get(), row, S->startU(), 0), 1e-6);
    }
    {
        // A closed control-point loft of degree 2 around five sections, given with the first two
        // again at the end, boundaries fitted: the net has 7 - 2 columns on a cyclic v knot
        // vector.
        SectionRow row;
        for (int j = 0; j < 7; ++j) {
            const double a = 2 * M_PI * (j % 5) / 5;
            row.add(section(2, {Vector(std::cos(a), std::sin(a), 0), Vector(std::cos(a), std::sin(a), 1), Vector(2 * std::cos(a), 2 * std::sin(a), 2)}));
        }
        NurbsSurf *S = nullptr;
        testsupport::captureStdout([&] { S = loftSections(row.list, 2, 1, 1, 0, 0, 0, 0, 1); });
        ASSERT_NE(S, nullptr);
        std::unique_ptr<NurbsSurf> owned(S);
        EXPECT_EQ(S->vKnots->endCondition, knots::CyclicEnd);
        EXPECT_EQ(S->nvCtrlPts(), 5);
    }
}

TEST(LoftSections, SectionListsThatCannotBeLoftedGiveNullWithOneLine) {
    // No sections, one section, too few sections for the degree (a closed loop needs 2 degree + 1),
    // and sections of different control-point counts: null and one line on the error stream, nothing on the standard
    // output (no rejected knot vector either).
    SectionRow counts;
    threeSections(counts, 2, 4, 0.5);
    counts.add(section(2, {Vector(0, 3, 0), Vector(1, 3, 0), Vector(2, 3, 0), Vector(3, 3, 0), Vector(4, 3, 0)}));
    SectionRow one;
    threeSections(one, 2, 4, 0.5);
    SectionRow single;
    single.add(section(2, {Vector(0, 0, 0), Vector(1, 0, 1), Vector(2, 0, 0)}));
    // Quadratic sections of equal n: clamped ones of nine control points, a cyclic one of seven.
    SectionRow cyclicAmongClamped;
    for (int j = 0; j < 3; ++j) {
        const knots kv(j == 1 ? 6 : 8, 2, 0.0, 1.0, j == 1 ? knots::CyclicEnd : knots::ClampedEnd, knots::Uniform);
        NurbsSurf *c = new NurbsSurf(&kv, nullptr);
        for (int i = 0; i < c->nuCtrlPts(); ++i) c->setControlPointWeighted(i, 0, Vector(std::cos(i), std::sin(i), j), 1.0);
        cyclicAmongClamped.add(c);
    }
    const struct {
        const char *what;
        ZQ::Array<NurbsSurf *> *list;
        int degree, closed;
    } cases[] = {
        {"no sections", nullptr, 2, 0},
        {"one section", &single.list, 2, 0},
        {"three sections, cubic", &one.list, 3, 0},
        {"five and four control points", &counts.list, 2, 0},
        {"closed of degree 0", &one.list, 0, 1},
        {"closed, three sections, quadratic", &one.list, 2, 1},
        {"seven cyclic and nine clamped control points", &cyclicAmongClamped.list, 2, 0},
    };
    for (const auto &c : cases) {
        ZQ::Array<NurbsSurf *> none;
        ZQ::Array<NurbsSurf *> &list = c.list ? *c.list : none;
        for (int controlPointLoft : {0, 1}) {
            NurbsSurf *S = reinterpret_cast<NurbsSurf *>(1);
            testing::internal::CaptureStderr();
            const std::string out = testsupport::captureStdout(
                [&] { S = loftSections(list, c.degree, c.closed, controlPointLoft, 0, 0, 0, 0, 0); });
            const std::string err = testing::internal::GetCapturedStderr();
            EXPECT_EQ(S, nullptr) << c.what;
            EXPECT_EQ(out, "") << c.what;
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.what << ": " << err;
        }
    }
}

// Closed sections (periodic circles) and closed lofts (cyclic v, the first `degree` circles
// given again at the end) under every branch of the switches.  A periodic section has no
// boundary rows: whatever the switches, its control points and weights stay the net's column, so
// an open loft's first and last iso-lines are the outer circles.  Clamped circles keep their inner
// rows where the branch leaves them.
TEST(LoftSections, ClosedSectionsAndClosedLoftsKeepTheSectionsAsColumns) {
    const struct {
        const char *what;
        int controlPointLoft, tierBoundaries, knotsFromBoundaries, tangentAtStart, tangentAtEnd, fitBoundaries;
        bool innerRowsKept;
    } switchSets[] = {
        {"every switch off", 0, 0, 0, 0, 0, 0, true},
        {"control-point loft", 1, 0, 0, 0, 0, 0, true},
        {"control-point loft, fitted boundaries", 1, 0, 0, 0, 0, 1, true},
        {"tier boundaries", 0, 1, 0, 0, 0, 0, false},
        {"knots from boundaries", 0, 0, 1, 0, 0, 0, true},
        {"tangents at both ends", 0, 0, 0, 1, 1, 0, false},
    };
    for (bool periodic : {true, false})
        for (int closed : {0, 1})
            for (int degree : {1, 2})
                for (const auto &sw : switchSets) {
                    SCOPED_TRACE(std::string(periodic ? "periodic" : "clamped") + (closed ? ", closed, " : ", open, ") +
                                 "degree " + std::to_string(degree) + ", " + sw.what);
                    SectionRow row;
                    oneTwoOneCircles(row, periodic);
                    for (int k = 0; closed && k < degree; ++k)
                        row.list.append(row.list[k]);
                    NurbsSurf *S = nullptr;
                    testing::internal::CaptureStderr();
                    const std::string out = testsupport::captureStdout([&] {
                        S = loftSections(row.list, degree, closed, sw.controlPointLoft, sw.tierBoundaries,
                                         sw.knotsFromBoundaries, sw.tangentAtStart, sw.tangentAtEnd, sw.fitBoundaries);
                    });
                    const std::string err = testing::internal::GetCapturedStderr();
                    std::unique_ptr<NurbsSurf> owned(S);
                    const int nu = row.list[0]->nuCtrlPts();
                    if (S == nullptr || S->nuCtrlPts() != nu) {
                        ADD_FAILURE() << "no loft of the sections' control points: " << out << err;
                        continue;
                    }
                    const int nv = S->nvCtrlPts();
                    EXPECT_EQ(nv, 3);
                    for (int c = 0; c < nv; ++c) {
                        const int j = c;
                        for (int i = 0; i < nu; ++i) {
                            double w = 0, ws = 0;
                            const Vector P = S->pointAndWeight(i, c, w), Q = row.list[j]->pointAndWeight(i, 0, ws);
                            if (!periodic && !(sw.innerRowsKept && i > 0 && i < nu - 1)) {
                                for (int k = 0; k < 3; ++k) EXPECT_TRUE(std::isfinite(P[k])) << i << " " << c;
                                continue;
                            }
                            EXPECT_LT(norm(vectorDifference(P, Q)), 1e-12) << i << " " << c;
                            EXPECT_EQ(w, ws) << i << " " << c;
                        }
                    }
                    if (periodic && !closed) {
                        EXPECT_LT(isoLineOffCircle(S, S->startV(), 1.0, 0.0), 1e-12);
                        EXPECT_LT(isoLineOffCircle(S, S->endV(), 1.0, 2.0), 1e-12);
                    }
                }
}

// A closed loft has one column fewer than sections per degree: its caller gives the first
// `degree` sections again at the end.  A list that does so comes out with every section as a
// column (all of its points where the branch keeps the boundary rows, its inner points where it
// reshapes them, its weights everywhere); one that does not would lose its first sections and
// gives null with one line.  (It used to drop them: section 0 of the three circles lay 1.41 off
// the surface, the ring of six came out with five columns, and sections 0 and 1 of the quadratic
// ones were in no column.)  The same rows scaled and moved.
TEST(LoftSections, ClosedLoftsKeepEverySectionOrGiveNull) {
    const struct {
        const char *what;
        int degree, count;
        bool ring, repeated;
    } cases[] = {
        {"three circles, linear", 1, 3, false, false},   {"three circles, linear, first again", 1, 3, false, true},
        {"a ring of six, linear", 1, 6, true, false},    {"a ring of six, linear, first again", 1, 6, true, true},
        {"a ring of six, quadratic", 2, 6, true, false}, {"a ring of six, quadratic, two again", 2, 6, true, true},
        {"five circles, quadratic", 2, 5, false, false}, {"five circles, quadratic, two again", 2, 5, false, true},
    };
    const double radius[5] = {1.0, 2.0, 1.5, 2.5, 1.2};
    const int controlPointLoft[6] = {1, 0, 0, 0, 0, 0}, everySwitchOff[6] = {0, 0, 0, 0, 0, 0};
    for (const Placement &place : {Placement{1.0, 0.0}, Placement{1e-3, 40.0}, Placement{1e4, -3e4}})
        for (const auto &c : cases)
            for (const int *sw : {controlPointLoft, everySwitchOff}) {
                SCOPED_TRACE(testing::Message() << c.what << (sw[0] ? ", control-point loft" : ", every switch off")
                                                << ", scale " << place.scale);
                SectionRow row;
                for (int k = 0; k < c.count; ++k)
                    row.add(c.ring ? ringSection(2 * M_PI * k / c.count, place) : placedCircle(radius[k], k, 1.0, place));
                for (int k = 0; c.repeated && k < c.degree; ++k)
                    row.list.append(row.list[k]);
                const LoftRun run(row.list, c.degree, 1, sw);
                if (!run.S) {
                    EXPECT_FALSE(c.repeated) << run.err;
                    run.expectRefusal();
                    continue;
                }
                ASSERT_EQ(run.S->nvCtrlPts(), c.count);
                const int M = row.list[0]->uKnots->n;
                const bool boundariesKept = sw[0] || c.degree == 1;
                for (int j = 0; j < row.list.count; ++j)
                    expectColumnIsSection(run.S.get(), j % c.count, row.list[j], boundariesKept ? 0 : 1,
                                          boundariesKept ? M : M - 1, rowSize(row));
            }
}

// Sections of the first one's count but on other knots would be lofted on the first one's knots
// and lose their shape: they are refused with one line.  The same knots over another range are
// the same curves and are lofted.  Each section is then the linear loft's iso-line through it.
// (Sections of another degree or knot vector used to come out 0.055 to 0.067 off.)
TEST(LoftSections, SectionsOnOtherKnotsAreRefusedWithOneLine) {
    const std::vector<double> cubic = {0, 0, 0, 0, 0.25, 0.5, 0.75, 1, 1, 1, 1};
    auto points = [](double y, double bump) {
        std::vector<Vector> P;
        for (int i = 0; i < 7; ++i) P.push_back(Vector(i, y, 0.3 * std::sin(i) + (i == 3 ? bump : 0.0)));
        return P;
    };
    auto onKnots = [&](const knots &k, double y, double bump) {
        NurbsSurf *c = new NurbsSurf(&k, nullptr);
        const std::vector<Vector> P = points(y, bump);
        for (int i = 0; i < 7; ++i) c->setControlPointWeighted(i, 0, P[i], 1.0);
        return c;
    };
    const struct {
        const char *what;
        std::function<NurbsSurf *()> middle;
        bool lofted;
    } cases[] = {
        {"quadratic", [&] { return makeCurve({0, 0, 0, 0.2, 0.4, 0.6, 0.8, 1, 1, 1}, 2, points(1, 0.5)); }, false},
        {"other inner knots", [&] { return makeCurve({0, 0, 0, 0, 0.1, 0.2, 0.9, 1, 1, 1, 1}, 3, points(1, 0.5)); }, false},
        {"open ends", [&] { return onKnots(knots(6, 3, 0.0, 1.0, knots::OpenEnd, knots::Uniform), 1, 0.5); }, false},
        {"cyclic", [&] { return onKnots(knots(6, 3, 0.0, 1.0, knots::CyclicEnd, knots::Uniform), 1, 0.5); }, false},
        {"the same knots over [0, 2]", [&] { return makeCurve({0, 0, 0, 0, 0.5, 1, 1.5, 2, 2, 2, 2}, 3, points(1, 0.5)); }, true},
        {"the same knots over [5, 6]", [&] { return makeCurve({5, 5, 5, 5, 5.25, 5.5, 5.75, 6, 6, 6, 6}, 3, points(1, 0.5)); }, true},
    };
    const int controlPointLoft[6] = {1, 0, 0, 0, 0, 0}, everySwitchOff[6] = {0, 0, 0, 0, 0, 0};
    for (const auto &c : cases)
        for (const int *sw : {controlPointLoft, everySwitchOff}) {
            SCOPED_TRACE(testing::Message() << c.what << (sw[0] ? ", control-point loft" : ", every switch off"));
            SectionRow row;
            row.add(makeCurve(cubic, 3, points(0, 0)));
            row.add(c.middle());
            row.add(makeCurve(cubic, 3, points(2, 0)));
            ASSERT_EQ(row.list[1]->nuCtrlPts(), 7);
            const LoftRun run(row.list, 1, 0, sw);
            if (!run.S) {
                EXPECT_FALSE(c.lofted) << run.err;
                run.expectRefusal();
                continue;
            }
            const double size = rowSize(row);
            for (int j = 0; j < 3; ++j) {
                std::unique_ptr<NurbsSurf> iso(isoCurve(run.S.get(), run.S->vKnots->grevilleAt(j), 3));
                NurbsSurf *s = row.list[j];
                for (int k = 0; k <= 10; ++k)
                    EXPECT_LT(distanceToCurve(iso.get(), s->evalPoint(s->startU() + (s->endU() - s->startU()) * k / 10.0, 0.0)),
                              1e-9 * size) << "section " << j << " at " << k;
            }
        }
}

// Rational sections (circles, the middle one's and the last one's weights scaled, which leaves
// their curves as they are) keep their weights under every switch: the net carries each section's
// weights, so a linear loft keeps every section as its iso-line, and the boundaries that the
// branch reshapes pass through the sections' end points as rational curves.  (Under the tier and
// tangent switches every moved point used to take weight 1, 0.06 to 0.09 off, and the surface
// turned non-rational; the interpolated and refitted boundaries dropped unequal end weights, 0.07
// to 0.11 off.)  The same rows scaled and moved.
TEST(LoftSections, RationalSectionsKeepTheirWeightsUnderEverySwitch) {
    const struct {
        const char *what;
        int sw[6];  // control-point loft, tier, knots from boundaries, tangent at start, at end, fit
    } switchSets[] = {
        {"control-point loft", {1, 0, 0, 0, 0, 0}},
        {"control-point loft, fitted boundaries", {1, 0, 0, 0, 0, 1}},
        {"tier boundaries", {0, 1, 0, 0, 0, 0}},
        {"every switch off", {0, 0, 0, 0, 0, 0}},
        {"knots from boundaries", {0, 0, 1, 0, 0, 0}},
        {"tangents at both ends", {0, 0, 0, 1, 1, 0}},
        {"tier boundaries, tangents at both ends", {0, 1, 0, 1, 1, 0}},
    };
    for (const Placement &place : {Placement{1.0, 0.0}, Placement{1e-3, 5.0}, Placement{1e3, -2e3}})
        for (int degree : {1, 2})
            for (const auto &set : switchSets) {
                SCOPED_TRACE(testing::Message() << set.what << ", degree " << degree << ", scale " << place.scale);
                SectionRow row;
                row.add(placedCircle(1.0, 0.0, 1.0, place));
                row.add(placedCircle(2.0, 1.0, 2.0, place));
                row.add(placedCircle(1.5, 2.0, 0.5, place));
                const double size = rowSize(row);
                const LoftRun run(row.list, degree, 0, set.sw);
                ASSERT_NE(run.S, nullptr) << run.out << run.err;
                NurbsSurf *S = run.S.get();
                EXPECT_TRUE(S->rational);
                const int M = row.list[0]->uKnots->n;
                const bool reshaped = !set.sw[0] || set.sw[5];
                const bool innerKept = !set.sw[1] && !set.sw[3];
                for (int j = 0; j < 3; ++j)
                    expectColumnIsSection(S, j, row.list[j], degree == 1 ? 0 : innerKept ? 1 : M + 1,
                                          degree == 1 ? M : innerKept ? M - 1 : M, size);
                if (degree == 2 && reshaped) {
                    EXPECT_LT(boundaryMiss(S, row, S->startU(), 0), 1e-7 * size);
                    EXPECT_LT(boundaryMiss(S, row, S->endU(), M), 1e-7 * size);
                }
            }
}

TEST(AverageKnotVectors, Cases) {
    knots a(5, 2, 0.0, 2.0, knots::ClampedEnd, knots::Uniform), b(6, 2, 0.0, 3.0, knots::ClampedEnd, knots::Uniform);
    EXPECT_EQ(averageKnotVectors(&a, &b), nullptr);
    EXPECT_EQ(a.uend, 2.0);
    EXPECT_EQ(b.uend, 3.0);
    const double values[] = {0, 0, 0, 1, 3, 4, 4, 4};
    knots c(Vector(values, 8), 4, 2);
    knots d(5, 2, 0.0, 2.0, knots::ClampedEnd, knots::Uniform);
    knots e(4, 2, 0.0, 2.0, knots::ClampedEnd, knots::Uniform);
    std::unique_ptr<knots> avg(averageKnotVectors(&c, &e));
    ASSERT_NE(avg, nullptr);
    EXPECT_EQ(c.uend, 1.0);
    EXPECT_EQ(e.uend, 1.0);
    EXPECT_EQ(avg->n, 4);
    EXPECT_NEAR(avg->value(3), 0.5 * (0.25 + 1.0 / 3), 1e-12);
    EXPECT_NEAR(avg->value(4), 0.5 * (0.75 + 2.0 / 3), 1e-12);
    EXPECT_EQ(avg->value(7), 1.0);
}

TEST(InterpolateSectionColumn, ControlPointsOfTheInterpolant) {
    SectionRow row;
    for (int j = 0; j < 4; ++j)
        row.add(section(1, {Vector(0, j, j * j), Vector(1, j, 0)}));
    knots K(3, 3, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    std::unique_ptr<NurbsSurf> C(interpolateSectionColumn(&K, row.list, 0));
    ASSERT_NE(C, nullptr);
    EXPECT_EQ(C->uKnots->p, 1);
    ASSERT_EQ(C->nuCtrlPts(), 4);
    // The cubic on K with C's control points meets every section's first point at K's
    // basis maxima.
    NurbsSurf cubic(&K, nullptr);
    for (int r = 0; r < 4; ++r) cubic.setCartesianControlPoint(r, 0, C->cartesianControlPointValue(r, 0));
    Vector tau;
    K.basisMaxima(tau);
    for (int r = 0; r < 4; ++r)
        EXPECT_LT(norm(vectorDifference(cubic.evalPoint(tau[r], 0), row.list[r]->cartesianControlPointValue(0, 0))), 1e-9);
}

TEST(FitNearestBoundaryToCurve, PullsTheNearestSide) {
    // A flat bicubic patch over [0, 3] x [0, 3] and a curve near its side y = 3 (the end of v).
    const knots kv(3, 3, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf S(&kv, &kv);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) S.setCartesianControlPoint(i, j, Vector(i, j, 0.0));
    std::unique_ptr<NurbsSurf> curve(section(3, {Vector(0, 3, 0.5), Vector(1, 3, 0.8), Vector(2, 3, 0.8), Vector(3, 3, 0.5)}));
    testsupport::captureStdout([&] { fitNearestBoundaryToCurve(&S, curve.get()); });
    for (int i = 0; i < 4; ++i) {
        EXPECT_GT(S.cartesianControlPointValue(i, 3)[2], 0.4) << i;
        EXPECT_EQ(S.cartesianControlPointValue(i, 0)[2], 0.0);
    }
    EXPECT_LT(distanceToCurve(curve.get(), S.evalPoint(0.5, 1.0)), 0.02);
}

TEST(LoftByMidCurve, Cases) {
    {
        // Three translated copies of a cubic: the loft passes through each copy's points at the
        // Greville abscissae, along one iso-curve per copy (as closely as the grid
        // interpolation's conjugate gradients, stopped at a squared residual of 1e-6, reach).
        SectionRow row;
        for (int t = 0; t < 3; ++t)
            row.add(makeCurve({0, 0, 0, 0, 0.4, 1, 1, 1, 1}, 3,
                              {Vector(0, 0, t), Vector(1, 2, t), Vector(2, -1, t), Vector(3, 1, t), Vector(4, 0, t)}));
        NurbsSurf *S = nullptr;
        testsupport::captureStdout([&] { S = loftByMidCurve(row.list, 2, false); });
        ASSERT_NE(S, nullptr);
        std::unique_ptr<NurbsSurf> owned(S);
        EXPECT_EQ(S->nuCtrlPts(), 3);
        EXPECT_EQ(S->nvCtrlPts(), 5);
        for (int t = 0; t < 3; ++t) {
            // The u of copy t: where the surface reaches z = t.
            double lo = S->startU(), hi = S->endU();
            for (int it = 0; it < 200; ++it) {
                const double m = 0.5 * (lo + hi);
                (S->evalPoint(m, 0.5)[2] < t ? lo : hi) = m;
            }
            std::unique_ptr<NurbsSurf> iso(isoCurve(S, 0.5 * (lo + hi), 2));
            Vector g;
            row.list[t]->uKnots->greville(g);
            for (int k = 0; k < g.n; ++k)
                EXPECT_LT(distanceToCurve(iso.get(), row.list[t]->evalPoint(g[k], 0)), 1e-3) << t << " " << k;
        }
    }
    {
        // A zig-zag row (mid points in pairs a hair apart with long jumps between them): the
        // mid-curve oscillates, nothing is made and the curves stay.
        SectionRow row;
        const double mids[7][2] = {{0.001, 0.009}, {0.010, 0.013}, {-5.570, -3.787}, {-5.578, -3.777},
                                   {3.172, 0.103},  {3.178, 0.098}, {3.173, 0.106}};
        for (const auto &m : mids)
            row.add(makeCurve({0, 0, 1, 1}, 1, {Vector(m[0], m[1], -1), Vector(m[0], m[1], 1)}));
        std::vector<NurbsSurf *> before(row.list.items, row.list.items + row.list.count);
        NurbsSurf *S = nullptr;
        const std::string out = testsupport::captureStdout([&] { S = loftByMidCurve(row.list, 3, false); });
        EXPECT_EQ(S, nullptr);
        EXPECT_NE(out.find(" interpolation is oscillatory. len="), std::string::npos) << out;
        ASSERT_EQ(row.list.count, 7);
        for (int t = 0; t < 7; ++t) {
            EXPECT_EQ(row.list[t], before[t]);
            EXPECT_EQ(row.list[t]->nuCtrlPts(), 2);
        }
    }
    {
        SectionRow row;
        row.add(makeCurve({0, 0, 1, 1}, 1, {Vector(0, 0, 0), Vector(0, 0, 1)}));
        const std::string out = testsupport::captureStdout([&] { EXPECT_EQ(loftByMidCurve(row.list, 3, false), nullptr); });
        EXPECT_NE(out.find("interpolation to mid-curve failed 1 curves"), std::string::npos);
    }
}

// The loft interpolates the curves' cartesian points into a non-rational surface, which cannot
// pass through rational curves: a row holding one is refused with one line before anything is
// merged.  Equal weights other than 1 make no rational curve.
TEST(LoftByMidCurve, RationalCurvesAreRefusedWithOneLine) {
    const struct {
        const char *what;
        int kind;  // 0, 1: 1-2-1 circles, periodic or clamped; 2: lines and one quarter circle; 3: equal weights 2
        bool refused;
    } cases[] = {
        {"periodic circles", 0, true},
        {"clamped circles", 1, true},
        {"a quarter circle among lines", 2, true},
        {"equal weights of 2", 3, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SectionRow row;
        if (c.kind <= 1)
            oneTwoOneCircles(row, c.kind == 0);
        for (int t = 0; t < 3 && c.kind >= 2; ++t) {
            const std::vector<Vector> points = {Vector(0, 0, t), Vector(1, 1, t), Vector(0, 2, t)};
            row.add(c.kind == 2 && t == 1 ? makeCurve({0, 0, 0, 1, 1, 1}, 2, points, {1, std::sqrt(0.5), 1})
                                          : makeCurve({0, 0, 0, 0.5, 1, 1, 1}, 2, {points[0], points[1], points[2], Vector(-1, 3, t)},
                                                      std::vector<double>(4, c.kind == 3 ? 2.0 : 1.0)));
        }
        std::vector<int> counts;
        for (int t = 0; t < row.list.count; ++t) counts.push_back(row.list[t]->nuCtrlPts());
        NurbsSurf *S = nullptr;
        const std::string out = testsupport::captureStdout([&] { S = loftByMidCurve(row.list, 2, false); });
        std::unique_ptr<NurbsSurf> owned(S);
        if (!c.refused) {
            ASSERT_NE(S, nullptr) << out;
            EXPECT_LT(norm(vectorDifference(S->evalPoint(S->startU(), S->startV()), Vector(0, 0, 0))), 1e-3);
            continue;
        }
        EXPECT_EQ(S, nullptr);
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
        EXPECT_NE(out.find("rational"), std::string::npos) << out;
        ASSERT_EQ(row.list.count, 3);
        for (int t = 0; t < 3; ++t) EXPECT_EQ(row.list[t]->nuCtrlPts(), counts[t]) << t;  // nothing merged
    }
}
