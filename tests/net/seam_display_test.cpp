// The seam drawn off-screen: strokes into the two patches, sample pairs, midpoint line.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "net/coedge.h"
#include "net/face.h"
#include "net/point_list.h"
#include "seam_faces.h"
#include "support/gl_offscreen.h"
#include "support/capture_output.h"

namespace {

using patchtest::patchAt;

// The two faces of the seam fixture seen from above: x in [0, 20], y in [0, 10], 10 pixels a unit.
struct SeamView : patchtest::SeamFaces {
    gltest::COffscreenContext gl{200, 100};
    std::unique_ptr<CCoEdge> edge{new CCoEdge(a.get(), b.get(), &list)};

    SeamView() { gltest::setOrthoView(0, 20, 0, 10, -10, 10); }

    void bothPatches(NurbsSurf *rightPatch)
    {
        left.setSurface(patchAt(0.0, 6, 4));
        right.setSurface(rightPatch);
        edge->locateOnSurfaces(left.getSurface(), uvEast, Interval(0, 1), false, leftLoop);
        edge->locateOnSurfaces(right.getSurface(), uvWest, Interval(0, 1), false, rightLoop);
        edge->gridPoint1 = a.get();
        edge->gridPoint2 = b.get();
    }

    std::vector<gltest::CFeedbackPrimitive> capture(const std::function<void()> &drawing)
    {
        gltest::CFeedbackCapture feedback(100000);
        feedback.begin();
        drawing();
        EXPECT_GE(feedback.end(), 0);
        return feedback.primitives();
    }
};

bool isLine(const gltest::CFeedbackPrimitive &p) { return p.token == GL_LINE_TOKEN || p.token == GL_LINE_RESET_TOKEN; }

int countOf(const std::vector<gltest::CFeedbackPrimitive> &ps, GLenum token)
{
    int n = 0;
    for (const auto &p : ps)
        n += p.token == token;
    return n;
}

}  // namespace

TEST(SeamDisplay, StrokesIntoThePatches)
{
    // Both patches: two quarter strokes from the seam's middle (10, 5) towards (5, 5) and (15, 5), blue.
    {
        SeamView v;
        ASSERT_TRUE(v.gl.valid());
        v.bothPatches(patchAt(10.0, 4, 3));
        bool answer = false;
        const auto ps = v.capture([&] { answer = v.edge->draw(); });
        EXPECT_TRUE(answer);
        EXPECT_GT(v.edge->samples.size(), 0);
        ASSERT_EQ(ps.size(), 2u);
        const float ends[2] = {87.5f, 112.5f};
        for (int s = 0; s < 2; ++s) {
            ASSERT_TRUE(isLine(ps[s]));
            EXPECT_NEAR(ps[s].vertices[0].x, 100.0f, 1e-3);
            EXPECT_NEAR(ps[s].vertices[0].y, 50.0f, 1e-3);
            EXPECT_NEAR(ps[s].vertices[1].x, ends[s], 1e-3);
            EXPECT_NEAR(ps[s].vertices[1].y, 50.0f, 1e-3);
            EXPECT_NEAR(ps[s].vertices[0].color[0], 0.1f, 1e-3);
            EXPECT_NEAR(ps[s].vertices[0].color[1], 0.2f, 1e-3);
            EXPECT_NEAR(ps[s].vertices[0].color[2], 0.8f, 1e-3);
        }
    }
    // A ribbon curve whose face has no patch: one green stroke on the curve's side.
    {
        SeamView v;
        ASSERT_TRUE(v.gl.valid());
        v.list.appendPoint(v.a.get());
        v.list.appendPoint(v.b.get());
        ZQ::List<double> t;
        t.append(0.0);
        t.append(1.0);
        v.list.setRibbonPiece(nurbs_test::makeCurve({0, 0, 1, 1}, 1, {Vector(10, 0, 0), Vector(10, 10, 0)}), t, 0, 1);
        v.edge->gridPoint1 = v.a.get();
        v.edge->gridPoint2 = v.b.get();
        v.edge->rightLoop = v.rightLoop;
        std::vector<gltest::CFeedbackPrimitive> ps;
        testsupport::captureStdout([&] { ps = v.capture([&] { EXPECT_TRUE(v.edge->draw()); }); });
        ASSERT_EQ(ps.size(), 1u);
        ASSERT_TRUE(isLine(ps[0]));
        EXPECT_NEAR(ps[0].vertices[0].x, 100.0f, 1e-3);
        EXPECT_NEAR(ps[0].vertices[0].y, 50.0f, 1e-3);
        EXPECT_NEAR(ps[0].vertices[0].color[0], 0.0f, 1e-3);
        EXPECT_NEAR(ps[0].vertices[0].color[1], 0.98039f, 1e-3);
        EXPECT_NEAR(ps[0].vertices[0].color[2], 0.604f, 1e-3);
    }
}

TEST(SeamDisplay, PointPairsAreRecomputedOnEveryCall)
{
    SeamView v;
    ASSERT_TRUE(v.gl.valid());
    v.bothPatches(patchAt(10.0, 4, 3));
    std::string said;
    std::vector<gltest::CFeedbackPrimitive> ps;
    said = testsupport::captureStdout([&] { ps = v.capture([&] { v.edge->renderPointPairs(); }); });
    EXPECT_EQ(said, "render 17 point pairs.\n");
    // 17 left points, two wedges of two segments each, 17 pair segments.
    EXPECT_EQ(countOf(ps, GL_POINT_TOKEN), 17);
    int lines = 0;
    for (const auto &p : ps)
        lines += isLine(p);
    EXPECT_EQ(lines, 2 * 2 + 17);
    GLfloat width = 0;
    glGetFloatv(GL_LINE_WIDTH, &width);
    EXPECT_EQ(width, 1.0f);

    // The right patch replaced by one of 5 points along the seam: fresh pairs (10 + 13).
    delete v.right.getSurface();
    v.right.setSurface(patchAt(10.0, 4, 5));
    said = testsupport::captureStdout([&] { ps = v.capture([&] { v.edge->renderPointPairs(); }); });
    EXPECT_EQ(said, "render 23 point pairs.\n");
    EXPECT_EQ(countOf(ps, GL_POINT_TOKEN), 23);

    // One side missing: nothing drawn.
    delete v.right.getSurface();
    v.right.setSurface(nullptr);
    said = testsupport::captureStdout([&] { ps = v.capture([&] { v.edge->renderPointPairs(); }); });
    EXPECT_EQ(said, "render 0 point pairs.\n");
    EXPECT_TRUE(ps.empty());
}

TEST(SeamDisplay, MidpointLineOfTheIndexedPairs)
{
    SeamView v;
    ASSERT_TRUE(v.gl.valid());
    // The right patch 0.5 above the left one.
    NurbsSurf *r = patchAt(10.0, 4, 3);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) {
            Vector p = r->cartesianControlPointValue(i, j);
            p[2] = 0.5;
            r->setCartesianControlPointAt(i, j, p);
        }
    v.bothPatches(r);
    bool answer = false;
    // Every third of the 17 ordered pairs: 6 midpoints, 5 segments, all on the seam's line.
    auto ps = v.capture([&] { answer = v.edge->drawIndexedPairs(0.0); });
    EXPECT_TRUE(answer);
    ASSERT_EQ(ps.size(), 5u);
    float lastY = -1;
    for (const auto &p : ps) {
        ASSERT_TRUE(isLine(p));
        EXPECT_NEAR(p.vertices[0].x, 100.0f, 1e-3);
        EXPECT_GT(p.vertices[1].y, p.vertices[0].y);
        EXPECT_GT(p.vertices[0].y, lastY);
        lastY = p.vertices[0].y;
    }
    // All pairs within the threshold: an empty strip, still true.
    ps = v.capture([&] { answer = v.edge->drawIndexedPairs(1.0); });
    EXPECT_TRUE(answer);
    EXPECT_TRUE(ps.empty());

    // No loops, or fewer than two pairs: false.
    v.edge->samples.resize(0, 10);
    v.edge->samples.append(c_pair<float, float>(0.5f, 0.5f));
    EXPECT_FALSE(v.edge->drawIndexedPairs(0.0));
    v.edge->leftLoop = v.edge->rightLoop = nullptr;
    EXPECT_FALSE(v.edge->drawIndexedPairs(0.0));
}
