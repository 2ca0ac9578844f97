/*
 * Tests that NURBS surfaces and curves written to an in-memory CArchive read back equal, and that
 * truncated or damaged records read back as null. Each test writes records, builds a reading
 * archive from the written bytes, and reads the same kinds back in the same order. Because the
 * reader moves through records one after another, remaining() reaching zero shows that each reader
 * used exactly its own record. The helpers above the tests build the sample surface and compare
 * two surfaces by control points, weights and knot text. Standard output is captured to fix the
 * exact messages printed for oversized, truncated or invalid records.
 */
#include "nurbs/geometry_archive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include "../support/capture_output.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs_test_support.h"

using Platform::CArchive;

namespace {

// Each call allocates a new surface that the caller owns; every test wraps it in a unique_ptr.
NurbsSurf *surface() { return nurbs_test::makeRandomSurface({0, 0, 0, 0.4, 1, 1, 1}, 2, {2, 2, 2, 2, 3, 3, 3, 3}, 3, 5); }

void expectSameSurface(NurbsSurf *a, NurbsSurf *b) {
    // The sizes are asserted first so the loops below index both nets in range; an ASSERT failure
    // here returns only from this helper.
    ASSERT_EQ(a->nuCtrlPts(), b->nuCtrlPts());
    ASSERT_EQ(a->nvCtrlPts(), b->nvCtrlPts());
    for (int j = 0; j < a->nvCtrlPts(); ++j)
        for (int i = 0; i < a->nuCtrlPts(); ++i) {
            double wa = 0, wb = 0;
            const Vector pa = a->pointAndWeight(i, j, wa), pb = b->pointAndWeight(i, j, wb);
            // The 1e-14 absolute bound means the archive must keep coordinates essentially bit for
            // bit.
            EXPECT_LT(std::sqrt(squaredNorm(vectorDifference(pa, pb))), 1e-14);
            EXPECT_NEAR(wa, wb, 1e-14);
        }
    // Knot vectors are compared by their written text, u then v into one stream, so every value
    // that write emits must match.
    std::ostringstream ka, kb;
    a->uKnots->write(ka);
    a->vKnots->write(ka);
    b->uKnots->write(kb);
    b->vKnots->write(kb);
    EXPECT_EQ(ka.str(), kb.str());
}

// The size of the surface's record against its store size.
double recordRatio(NurbsSurf *s) {
    std::ostringstream text;
    s->write(text);
    // For example, a 999-character record with storeSize() 1000 gives (999 + 1) / 1000 = 1.0,
    // which the first case's upper bound of 1.0 still admits.
    return double(text.str().size() + 1) / s->storeSize();
}

}  // namespace

// Three records of two kinds are written back to back, so each reader must stop exactly at the end
// of its own record.
TEST(GeometryArchive, SurfacesRoundTrip) {
    std::unique_ptr<NurbsSurf> s(surface());
    std::unique_ptr<NurbsSurf> curve(nurbs_test::makeCircle(2.0));
    CArchive out;
    const std::string said = testsupport::captureStdout([&] {
        writeNurbsToArchive(out, s.get());
        writeGeometryToArchive(out, s.get());
        writeNurbsToArchive(out, curve.get());
    });
    // A surface whose record fits its store size estimate is written without printing anything.
    EXPECT_EQ(said, "");

    CArchive in(out.bytes());
    std::unique_ptr<NurbsSurf> first(readNurbsFromArchive(in));
    std::unique_ptr<CParametricGeometry> second(readGeometryFromArchive(in));
    std::unique_ptr<NurbsSurf> circle(readNurbsFromArchive(in));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ(in.remaining(), 0u);
    expectSameSurface(s.get(), first.get());
    // The generic reader returns the base type; the cast relies on it having rebuilt a NurbsSurf.
    expectSameSurface(s.get(), dynamic_cast<NurbsSurf *>(second.get()));
    EXPECT_STREQ(first->identifier.text, s->identifier.text);
    // The circle is compared by evaluation at 21 parameters t = 0, 0.05, ..., 1, with v fixed at
    // 0.
    for (int k = 0; k <= 20; ++k) {
        const double t = k / 20.0;
        EXPECT_LT(std::sqrt(squaredNorm(vectorDifference(circle->evalPoint(t, 0), curve->evalPoint(t, 0)))), 1e-14);
    }
}

TEST(GeometryArchive, LongTextsAreStoredWhole) {
    // Long comment lines make the record outgrow the store size estimate.
    const struct Case {
        int lines;
        double minRatio, maxRatio;
        int messageLines;
    } cases[] = {{0, 0.0, 1.0, 0}, {2, 1.0, 3.0, 2}, {40, 3.0, 1e9, 3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lines);
        std::unique_ptr<NurbsSurf> s(surface());
        // The letter cycles a to z, so the comment lines differ from one another.
        for (int k = 0; k < c.lines; ++k) s->commentLines.push_back("#note " + std::string(1000, 'a' + k % 26));
        const double ratio = recordRatio(s.get());
        ASSERT_GT(ratio, c.minRatio);
        ASSERT_LE(ratio, c.maxRatio);

        CArchive out;
        const std::string said = testsupport::captureStdout([&] { writeNurbsToArchive(out, s.get()); });
        std::string expected;
        // nu=4 and nv=4 follow from surface(): 7 u knots of degree 2 give 7 - 2 - 1 = 4 control
        // points, and 8 v knots of degree 3 give 4.
        if (c.messageLines >= 2)
            expected = "trying with 3 times the store size.\nnu=4 nv = 4 storeSize=" + std::to_string(s->storeSize()) +
                       "\n";
        if (c.messageLines == 3) expected += "exception handling failed, data may be corrupt\n";
        EXPECT_EQ(said, expected);

        // The plain geometry string is stored whole as well.
        writeGeometryToArchive(out, s.get());
        CArchive in(out.bytes());
        std::unique_ptr<NurbsSurf> back(readNurbsFromArchive(in));
        std::unique_ptr<CParametricGeometry> again(readGeometryFromArchive(in));
        ASSERT_NE(back, nullptr);
        ASSERT_NE(again, nullptr);
        expectSameSurface(s.get(), back.get());
        expectSameSurface(s.get(), dynamic_cast<NurbsSurf *>(again.get()));
        EXPECT_EQ(in.remaining(), 0u);
    }
}

TEST(GeometryArchive, TruncatedArchiveGivesNull) {
    std::unique_ptr<NurbsSurf> s(surface());
    CArchive out;
    writeNurbsToArchive(out, s.get());
    const std::string cut = out.bytes().substr(0, out.bytes().size() / 2);

    CArchive in(cut);
    // The non-null dummy value shows that the reader really assigned null.
    NurbsSurf *back = reinterpret_cast<NurbsSurf *>(1);
    const std::string said = testsupport::captureStdout([&] { back = readNurbsFromArchive(in); });
    EXPECT_EQ(back, nullptr);
    // The NurbsSurf reader reports a truncated record in two lines: this prefix, then a nonempty
    // cause. The generic reader below fails silently.
    EXPECT_EQ(said.rfind("local exception found.\ncause=", 0), 0u);
    EXPECT_EQ(testsupport::countOf(said, "\n"), 2);
    EXPECT_GT(said.size(), std::string("local exception found.\ncause=\n").size());

    CArchive again(cut);
    CParametricGeometry *g = reinterpret_cast<CParametricGeometry *>(1);
    EXPECT_EQ(testsupport::captureStdout([&] { g = readGeometryFromArchive(again); }), "");
    EXPECT_EQ(g, nullptr);
}

TEST(GeometryArchive, InvalidSurfaceIsSkipped) {
    CArchive out;
    // The header-only text is streamed as one archive record, which both readers must reject.
    out << std::string("p=2 n=1 ClampedEnd Uniform\n");  // a damaged record
    CArchive in(out.bytes());
    NurbsSurf *back = reinterpret_cast<NurbsSurf *>(1);
    const std::string said = testsupport::captureStdout([&] { back = readNurbsFromArchive(in); });
    EXPECT_EQ(back, nullptr);
    EXPECT_NE(said.find("skipping an invalid NURBS!\n"), std::string::npos);

    CArchive again(out.bytes());
    EXPECT_EQ(readGeometryFromArchive(again), nullptr);
}
