// Surfaces from a base curve and sections, and ruled surfaces between Hermite rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "../support/capture_output.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/section_surfaces.h"
#include "nurbs_test_support.h"

using nurbs_test::makeCurve;

namespace {

// A single-span cubic along x from 0 to 9.
NurbsSurf *base() {
    return makeCurve({0, 0, 0, 0, 1, 1, 1, 1}, 3, {Vector(0, 0, 0), Vector(3, 0, 0), Vector(6, 0, 0), Vector(9, 0, 0)});
}

// A quadratic section of 3 control points rising from (x, 0, 0).
NurbsSurf *section(double x, double lean) {
    return makeCurve({0, 0, 0, 1, 1, 1}, 2, {Vector(x, 0, 0), Vector(x + lean, 1, 1), Vector(x, 0, 2 + lean)});
}

struct Sections {
    std::vector<std::unique_ptr<NurbsSurf>> owned;
    ZQ::Array<NurbsSurf *> list;
    Sections(const std::vector<int> &order) {
        const double xs[3] = {1.0, 4.0, 8.0}, leans[3] = {0.2, -0.5, 0.7};
        for (int i : order) {
            owned.emplace_back(section(xs[i], leans[i]));
            list.append(owned.back().get());
        }
    }
};

}  // namespace

TEST(SurfaceFromSectionCurves, Cases) {
    std::unique_ptr<NurbsSurf> b(base());
    Sections sorted({0, 1, 2}), shuffled({2, 0, 1});
    NurbsSurf *S1 = nullptr, *S2 = nullptr;
    testsupport::captureStdout([&] {
        S1 = surfaceFromSectionCurves(b.get(), sorted.list);
        S2 = surfaceFromSectionCurves(b.get(), shuffled.list);
    });
    ASSERT_NE(S1, nullptr);
    ASSERT_NE(S2, nullptr);
    std::unique_ptr<NurbsSurf> own1(S1), own2(S2);
    ASSERT_EQ(S1->nuCtrlPts(), 4);
    ASSERT_EQ(S1->nvCtrlPts(), 3);
    for (int i = 0; i < 4; ++i) {
        // Row 0 is the base's control polygon.
        EXPECT_LT(norm(vectorDifference(S1->cartesianControlPointValue(i, 0), b->cartesianControlPointValue(i, 0))), 1e-12);
        for (int j = 0; j < 3; ++j)
            EXPECT_LT(norm(vectorDifference(S1->cartesianControlPointValue(i, j), S2->cartesianControlPointValue(i, j))), 1e-12);
    }
    // The top row rises by the sections' total height.
    EXPECT_GT(S1->cartesianControlPointValue(2, 2)[2], 1.0);

    // Two sections starting at the same base parameter are still accepted.
    Sections same({1, 1});
    NurbsSurf *S3 = nullptr;
    testsupport::captureStdout([&] { S3 = surfaceFromSectionCurves(b.get(), same.list); });
    ASSERT_NE(S3, nullptr);
    delete S3;
    // Fewer than two sections: nothing.
    Sections one({0});
    EXPECT_EQ(surfaceFromSectionCurves(b.get(), one.list), nullptr);
}

TEST(RuledHermiteSurface, Cases) {
    CMessPunktArray A, B;
    for (int i = 0; i < 4; ++i) {
        const double x = i;
        A.append(MessPunkt(Vector(x, std::sin(x), 0), Vector(0.0, 0.0)));
        B.append(MessPunkt(Vector(x, std::sin(x), 1), Vector(0.0, 0.0)));
    }
    ZQ::Array<Vector> T, flipped;
    for (int i = 0; i < 4; ++i) {
        const Vector t = normalizedVector(Vector(1.0, std::cos(double(i)), 0.0));
        T.append(t);
        flipped.append(i % 2 ? t : negatedVector(t));
    }
    NurbsSurf *R1 = nullptr, *R2 = nullptr;
    testsupport::captureStdout([&] {
        R1 = ruledHermiteSurface(A, B, T, 0.3, 1.0);
        R2 = ruledHermiteSurface(A, B, flipped, 0.3, 1.0);
    });
    ASSERT_NE(R1, nullptr);
    ASSERT_NE(R2, nullptr);
    std::unique_ptr<NurbsSurf> own1(R1), own2(R2);
    EXPECT_EQ(R1->nuCtrlPts(), 10);
    EXPECT_EQ(R1->nvCtrlPts(), 2);
    EXPECT_EQ(R1->uKnots->p, 3);
    // The alternating signs come back consistent, and the surface is the same.
    for (int i = 0; i < 4; ++i)
        EXPECT_LT(norm(vectorDifference(flipped[i], T[i])), 1e-15) << i;
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 2; ++j)
            EXPECT_LT(norm(vectorDifference(R1->controlPointAt(i, j), R2->controlPointAt(i, j))), 1e-12);
    // Through the rows' points: the ends exactly, and the rows are the v = 0 and v = 1 curves.
    EXPECT_LT(norm(vectorDifference(R1->evalPoint(0.0, 0.0), A.items[0].Point)), 1e-9);
    EXPECT_LT(norm(vectorDifference(R1->evalPoint(1.0, 1.0), B.items[3].Point)), 1e-9);
    // m = 2: a single cubic span, four control points per row.
    CMessPunktArray A2, B2;
    for (int i = 0; i < 2; ++i) {
        A2.append(A.items[i]);
        B2.append(B.items[i]);
    }
    NurbsSurf *R3 = nullptr;
    testsupport::captureStdout([&] { R3 = ruledHermiteSurface(A2, B2, T, 0.3, 1.0); });
    ASSERT_NE(R3, nullptr);
    std::unique_ptr<NurbsSurf> own3(R3);
    EXPECT_EQ(R3->nuCtrlPts(), 4);
    // Fewer than two points: nothing.
    CMessPunktArray single;
    single.append(A.items[0]);
    EXPECT_EQ(ruledHermiteSurface(single, single, T, 0.3, 1.0), nullptr);
}

TEST(RuledHermiteSurface, RowsOfDifferentLengthsGiveNullWithOneLine) {
    // A of 3 points, B of 5, and 3 tangents (one per point of A); and rows of 3 with only two
    // tangents: null and one line, without reading past the tangents.
    CMessPunktArray A, B;
    for (int i = 0; i < 5; ++i) {
        if (i < 3) A.append(MessPunkt(Vector(i, 0, 0), Vector(0.0, 0.0)));
        B.append(MessPunkt(Vector(i, 0, 1), Vector(0.0, 0.0)));
    }
    ZQ::Array<Vector> three, two;
    for (int i = 0; i < 3; ++i) three.append(Vector(1.0, 0.0, 0.0));
    for (int i = 0; i < 2; ++i) two.append(Vector(1.0, 0.0, 0.0));
    const struct {
        CMessPunktArray *a, *b;
        ZQ::Array<Vector> *t;
    } cases[] = {{&A, &B, &three}, {&B, &A, &three}, {&A, &A, &two}};
    for (const auto &c : cases) {
        NurbsSurf *R = reinterpret_cast<NurbsSurf *>(1);
        testing::internal::CaptureStderr();
        const std::string out = testsupport::captureStdout([&] { R = ruledHermiteSurface(*c.a, *c.b, *c.t, 0.3, 1.0); });
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(R, nullptr) << c.a->count << " " << c.b->count << " " << c.t->count;
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n') + std::count(err.begin(), err.end(), '\n'), 1) << out << err;
    }
}
