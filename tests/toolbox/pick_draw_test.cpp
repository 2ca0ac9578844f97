// Pick drawing of surface cells: names, the record table and a selection off-screen.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "nurbs/nurbs_surf.h"
#include "support/gl_offscreen.h"
#include "toolbox/pick_draw.h"

namespace {

using gltest::FinishedContext;

// A planar surface of degree p with n control points a direction at (3 i / (n - 1), 3 j / (n - 1)).
std::unique_ptr<NurbsSurf> planarPatch(int nu, int pu, int nv, int pv)
{
    const knots ku(nu - 1, pu, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    const knots kv(nv - 1, pv, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    std::unique_ptr<NurbsSurf> s(new NurbsSurf(&ku, &kv));
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i)
            s->setControlPoint(i, j, Vector(3.0 * i / (nu - 1), 3.0 * j / (nv - 1), 0.0));
    return s;
}

// The names hit at a window pixel (from the bottom left).
std::vector<GLuint> namesAt(NurbsSurf &s, int firstName, ZQ::Set<CPickPatch> *table, int x, int y)
{
    GLuint buffer[512];
    glSelectBuffer(512, buffer);
    glRenderMode(GL_SELECT);
    glInitNames();
    glPushName(0);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPickMatrix(x + 0.5, y + 0.5, 1.0, 1.0, viewport);
    glOrtho(0, 3, 0, 3, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    drawPatchCellsForPicking(s, firstName, table);
    const int hits = glRenderMode(GL_RENDER);
    std::vector<GLuint> names;
    int k = 0;
    for (int h = 0; h < hits; ++h) {
        const GLuint count = buffer[k];
        for (GLuint i = 0; i < count; ++i)
            names.push_back(buffer[k + 3 + i]);
        k += 3 + int(count);
    }
    return names;
}

}  // namespace

TEST(PickDraw, BezierPatchCellsMapBackFromASelection)
{
    FinishedContext gl(300, 300);
    ASSERT_TRUE(gl.valid());
    glViewport(0, 0, 300, 300);
    std::unique_ptr<NurbsSurf> s = planarPatch(4, 3, 4, 3);  // x = 3u, y = 3v
    ZQ::Set<CPickPatch> table;

    GLuint buffer[64];
    glSelectBuffer(64, buffer);
    glRenderMode(GL_SELECT);
    glInitNames();
    glPushName(0);
    EXPECT_EQ(drawPatchCellsForPicking(*s, 100, &table), 109);
    glRenderMode(GL_RENDER);
    ASSERT_EQ(table.count, 9);
    for (int k = 0; k < 9; ++k) {
        const CPickPatch &r = *table.items[k];
        EXPECT_EQ(r.name, 100 + k);
        EXPECT_NEAR(r.uLow, (k / 3) / 3.0, 1e-12);  // u outer, v inner
        EXPECT_NEAR(r.uHigh, (k / 3 + 1) / 3.0, 1e-12);
        EXPECT_NEAR(r.vLow, (k % 3) / 3.0, 1e-12);
        EXPECT_NEAR(r.vHigh, (k % 3 + 1) / 3.0, 1e-12);
        EXPECT_EQ(r.surface, s.get());
    }

    // A selection at the centre pixel of each cell names that cell alone.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const std::vector<GLuint> names = namesAt(*s, 100, &table, 50 + 100 * i, 50 + 100 * j);
            ASSERT_EQ(names.size(), 1u) << i << "," << j;
            CPickPatch probe = {int(names[0]), 0, 0, 0, 0, nullptr};
            const CPickPatch *hit = table.findElement(probe);
            ASSERT_NE(hit, nullptr);
            const double u = (50 + 100 * i) / 300.0, v = (50 + 100 * j) / 300.0;
            EXPECT_TRUE(hit->uLow < u && u < hit->uHigh) << i << "," << j;
            EXPECT_TRUE(hit->vLow < v && v < hit->vHigh) << i << "," << j;
            EXPECT_EQ(hit->surface, s.get());
        }
    EXPECT_EQ(table.count, 9);  // the same names again: no new records
}

TEST(PickDraw, CellsFollowTheKnotSpans)
{
    FinishedContext gl(32, 32);
    ASSERT_TRUE(gl.valid());
    // 12 control points of degree 3 in u: 9 spans, not refined; v a Bezier, refined to 3.
    std::unique_ptr<NurbsSurf> s = planarPatch(12, 3, 4, 3);
    ZQ::Set<CPickPatch> table;
    EXPECT_EQ(drawPatchCellsForPicking(*s, 0, &table), 27);
    EXPECT_EQ(table.count, 27);
    EXPECT_NEAR(table.items[3]->uLow, 1.0 / 9.0, 1e-12);
    // Without a table only the names are drawn.
    EXPECT_EQ(drawPatchCellsForPicking(*s, 5, nullptr), 32);
    // A single breakpoint in a direction: no cells.
    const knots k(3, 3, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf curve(&k, nullptr);
    ZQ::Set<CPickPatch> none;
    EXPECT_EQ(drawPatchCellsForPicking(curve, 7, &none), 7);  // the degenerate v has one breakpoint
    EXPECT_EQ(none.count, 0);
}

TEST(PickDraw, NameDrawnAgainStandsForTheNewCell)
{
    FinishedContext gl(32, 32);
    ASSERT_TRUE(gl.valid());
    std::unique_ptr<NurbsSurf> first = planarPatch(4, 3, 4, 3);
    std::unique_ptr<NurbsSurf> second = planarPatch(12, 3, 4, 3);
    ZQ::Set<CPickPatch> table;
    drawPatchCellsForPicking(*first, 10, &table);
    drawPatchCellsForPicking(*second, 10, &table);
    ASSERT_EQ(table.count, 27);
    for (int k = 0; k < table.count; ++k)
        EXPECT_EQ(table.items[k]->surface, second.get()) << k;
    EXPECT_NEAR(table.items[3]->uLow, 1.0 / 9.0, 1e-12);
    first.reset();  // records of the deleted surface are gone
}
