// Refinement of seams out of tolerance, the matcher's deviation pictures, decimal rounding and
// the seam key text.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>

#include "net/coedge.h"
#include "net/seam_patches.h"
#include "numerics/progress.h"
#include "seam_patch_fixture.h"
#include "support/gl_offscreen.h"
#include "support/capture_output.h"

namespace {

using seamtest::GapSeam;

int count(const std::vector<gltest::CFeedbackPrimitive> &prims, GLenum token)
{
    int n = 0;
    for (const auto &p : prims)
        n += p.token == token ? 1 : 0;
    return n;
}

}  // namespace

TEST(SeamRefine, MakesOneBoundaryFollowTheOther)
{
    // The patches share their corners; in between the right boundary bulges up to 0.02 away.
    GapSeam s(0.0, 0.0);
    for (int j = 1; j < 5; ++j) {
        Vector p = s.rightPatch()->cartesianControlPointValue(0, j);
        p[2] = 0.0216 * std::sin(M_PI * j / 5.0);
        s.rightPatch()->setCartesianControlPoint(0, j, p);
    }
    const double before = s.edge->getPositionalStatistics().max;
    ASSERT_GT(before, 0.018);
    ASSERT_LT(before, 0.022);
    CSeamPatches m;
    m.addCoEdge(s.edge.get());
    Platform::CCriticalSection section;
    m.lock = &section;
    int notOk = -2;
    const std::string out = testsupport::captureStdout([&] { notOk = m.makeHires(0.01, false, false, nullptr); });
    EXPECT_EQ(notOk, 0);
    EXPECT_NE(out.find("makeHires on 1 coedges. dTol/1.25=0.008"), std::string::npos) << out;
    EXPECT_NE(out.find("makeHires with 1 corrections done."), std::string::npos) << out;
    EXPECT_LT(s.edge->getPositionalStatistics().max, 0.01);
    ASSERT_TRUE(section.tryEnter());
    section.leave();
    // The matcher's own variables and statistics are left alone.
    EXPECT_EQ(m.ctrlPts.count, 0);
    EXPECT_EQ(m.positionalStats.count, 0);
}

TEST(SeamRefine, ReportsWhatItCannotMend)
{
    // A seam whose right face has no patch: invalid in pass 1, and in pass 2, without sample
    // pairs, reported with empty statistics and counted.
    {
        GapSeam s(0.05, 0.0);
        s.edge->rightLoop = nullptr;
        s.edge->samples.resize(0, 10);
        CSeamPatches m;
        m.addCoEdge(s.edge.get());
        int notOk = -2;
        const std::string out = testsupport::captureStdout([&] { notOk = m.makeHires(0.01, true, false, nullptr); });
        EXPECT_EQ(notOk, 1);
        EXPECT_NE(out.find("invalid coedge."), std::string::npos);
        std::ostringstream key;
        writeSeamKey(key, *s.edge);
        const std::string key1 = key.str().substr(0, key.str().find('-'));
        EXPECT_NE(out.find("coedge=" + key1 + " to "), std::string::npos) << out;
        EXPECT_NE(out.find(" Positional NOT OK. \nn=0 in [-infty,infty]\n"), std::string::npos) << out;
        EXPECT_NE(out.find("makeHires with 1 corrections done."), std::string::npos);
    }
    // An abort during pass 1: -1 at once.
    {
        GapSeam s(0.05, 0.0);
        CSeamPatches m;
        m.addCoEdge(s.edge.get());
        CSimpleProgress progress;
        progress.setAbort(true);
        int result = 0;
        testsupport::captureStdout([&] { result = m.makeHires(0.01, false, false, &progress); });
        EXPECT_EQ(result, -1);
        EXPECT_GT(s.edge->getPositionalStatistics().max, 0.049);
    }
}

TEST(SeamRefine, DeviationPictures)
{
    gltest::COffscreenContext gl(64, 64);
    ASSERT_TRUE(gl.valid());
    gltest::setOrthoView(-1, 21, -1, 11, -20, 20);
    GapSeam s(0.05, 5.0);
    CSeamPatches m;
    m.addCoEdge(s.edge.get());
    const int pairs = s.edge->computeSamples();
    ASSERT_GT(pairs, 2);

    // Positions: one strip through every pair over the tolerance, nothing under it.
    gltest::CFeedbackCapture feedback(100000);
    feedback.begin();
    m.drawPositionDeviations(0.01);
    m.drawPositionDeviations(0.1);
    feedback.end();
    EXPECT_EQ(count(feedback.primitives(), GL_LINE_TOKEN) + count(feedback.primitives(), GL_LINE_RESET_TOKEN),
              pairs - 1);

    // Tangents: a magenta point at every pair over the angle, each pair once; the matcher is
    // left set for tangent matching.
    feedback.begin();
    std::string out;
    testsupport::captureStdout([&] { EXPECT_TRUE(m.drawTangentDeviations(1.0, true)); });
    feedback.end();
    const auto &prims = feedback.primitives();
    EXPECT_GT(count(prims, GL_POINT_TOKEN), 2);
    EXPECT_LE(count(prims, GL_POINT_TOKEN), pairs);
    for (const auto &p : prims)
        if (p.token == GL_POINT_TOKEN) {
            EXPECT_NEAR(p.vertices[0].color[0], 1.0, 1e-6);
            EXPECT_NEAR(p.vertices[0].color[1], 0.0, 1e-6);
        }
    EXPECT_FALSE(m.matchPositions);
    EXPECT_TRUE(m.matchTangents);
    GLfloat size = 0.0f;
    glGetFloatv(GL_POINT_SIZE, &size);
    EXPECT_EQ(size, 1.0f);
}

TEST(SeamRefine, RoundToDigitsAndSeamKey)
{
    struct Case {
        double x;
        int a, k, limit;
        double expected;
    } cases[] = {
        {1.23456, 2, 1, 5, 1.235},
        {1.23456, 2, 1, 1, 12.35},
        {1.23456, 2, -1, 5, 1.2},
        {-2.5, 0, 0, 1, -2.0},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(roundToDigits(c.x, c.a, c.k, c.limit), c.expected) << c.x << " " << c.a << " " << c.k;

    GapSeam s(0.0, 0.0);
    std::ostringstream out;
    writeSeamKey(out, *s.edge);
    EXPECT_EQ(out.str(), std::to_string(reinterpret_cast<std::uintptr_t>(s.edge->vertex1)) + "-" +
                             std::to_string(reinterpret_cast<std::uintptr_t>(s.edge->vertex2)));
}
