// Projection of the grid points back onto the mesh along their normals.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "grid_fixture.h"

using gridtest::addList;
using gridtest::gridPoint;
using gridtest::RecordingWindow;
using gridtest::TestGrid;

namespace {

// A progress object that reports an abort from its abortAt-th step on.
class AbortingProgress : public CProgress {
public:
    explicit AbortingProgress(int abortAt) : abortAt(abortAt) {}
    bool isAborted() override { return abortAt > 0 && steps >= abortAt; }
    void start(int from, int to) override
    {
        first = from;
        last = to;
    }
    void step(int n) override { steps += n; }
    void resetCount(int) override { steps = 0; }
    bool setText(const char *t) override
    {
        label = t ? t : "";
        return true;
    }
    const char *text() override { return label.c_str(); }
    void setAbort(bool) override {}

    int abortAt;
    int steps = 0;
    int first = -1, last = -1;
    std::string label;
};

// Ten lists of ten points over the plate, each lifted `lift` above it.
std::vector<Tamsid::CGridPoint *> liftedPoints(TestGrid &grid, float lift)
{
    std::vector<Tamsid::CGridPoint *> all;
    for (int j = 0; j < 10; ++j) {
        COffset_PointList *list = addList(grid, {});
        for (int i = 0; i < 10; ++i) {
            Tamsid::CGridPoint *p = gridPoint(0.5f + i, 0.5f + j, lift);
            list->appendPoint(p);
            all.push_back(p);
        }
    }
    return all;
}

}  // namespace

TEST(GridProjection, PointsReturnOntoTheMeshUnlessTheyStandOut)
{
    gridtest::FlatMesh mesh;
    TestGrid grid(&mesh);
    RecordingWindow window(grid);
    std::vector<Tamsid::CGridPoint *> points = liftedPoints(grid, 0.015f);
    Tamsid::CGridPoint *far = gridPoint(5.25f, 5.25f, 1.0f);
    addList(grid, {far, gridPoint(5.75f, 5.25f, 0.015f)});

    AbortingProgress progress(0);
    EXPECT_TRUE(grid.projectGrid(&progress, nullptr));
    EXPECT_EQ(progress.label, "project grid");
    EXPECT_EQ(progress.first, 1);
    EXPECT_EQ(progress.last, 102);
    EXPECT_EQ(progress.steps, 102);
    for (Tamsid::CGridPoint *p : points) {
        EXPECT_NEAR((*p)[2], 0.0f, 1e-6);
        EXPECT_EQ(p->getNormal()[2], 1.0f);
    }
    EXPECT_NEAR((*grid.getPointList(10)->getPoint(1))[2], 0.0f, 1e-6);
    // 1.0 is above 4.5 times the rms of the displacements: the point keeps its place.
    EXPECT_EQ((*far)[2], 1.0f);
    EXPECT_EQ((*far)[0], 5.25f);
    EXPECT_EQ(window.count(), 1);
}

TEST(GridProjection, FewPointsAndAbort)
{
    gridtest::FlatMesh mesh;
    {
        TestGrid empty(&mesh);
        EXPECT_FALSE(empty.projectGrid(nullptr, nullptr));
    }
    {
        // One point: the threshold is 0, so it never moves.
        TestGrid grid(&mesh);
        Tamsid::CGridPoint *p = gridPoint(3, 3, 0.2f);
        addList(grid, {p});
        EXPECT_FALSE(grid.projectGrid(nullptr, nullptr));
        EXPECT_EQ((*p)[2], 0.2f);
    }
    {
        TestGrid grid(&mesh);
        Tamsid::CGridPoint *p = gridPoint(3, 3, 0.2f), *q = gridPoint(4, 3, -0.2f);
        addList(grid, {p, q});
        EXPECT_TRUE(grid.projectGrid(nullptr, nullptr));
        EXPECT_NEAR((*p)[2], 0.0f, 1e-6);
        EXPECT_NEAR((*q)[2], 0.0f, 1e-6);
    }
    {
        // An abort at the fourth point: the three before it are moved, the rest not.
        TestGrid grid(&mesh);
        std::vector<Tamsid::CGridPoint *> points = liftedPoints(grid, 0.015f);
        AbortingProgress progress(4);
        EXPECT_FALSE(grid.projectGrid(&progress, nullptr));
        int moved = 0;
        for (Tamsid::CGridPoint *p : points)
            moved += (*p)[2] == 0.0f ? 1 : 0;
        EXPECT_EQ(moved, 3);
    }
}

TEST(GridProjection, GivenPointsOnly)
{
    gridtest::FlatMesh mesh;
    TestGrid grid(&mesh);
    Tamsid::CGridPoint *p = gridPoint(3, 3, 0.1f), *q = gridPoint(4, 3, 0.1f), *r = gridPoint(5, 3, 0.1f);
    Tamsid::CGridPoint *onRibbon = gridPoint(6, 6, 0.1f), *alsoOnRibbon = gridPoint(7, 6, 0.1f);
    addList(grid, {p, q, r});
    addList(grid, {onRibbon, alsoOnRibbon})->setRibbonFlag(true);
    for (Tamsid::CGridPoint *g : {p, q, r})
        g->clearModified();

    // Duplicates count once; only the given points are projected and marked.
    ZQ::List<CVertex<float, 3> *> given;
    given.append(q);
    given.append(p);
    given.append(q);
    EXPECT_TRUE(grid.projectGrid(nullptr, &given));
    EXPECT_EQ(given.count, 2);
    EXPECT_NEAR((*p)[2], 0.0f, 1e-6);
    EXPECT_NEAR((*q)[2], 0.0f, 1e-6);
    EXPECT_TRUE(p->modified);
    EXPECT_EQ((*r)[2], 0.1f);
    EXPECT_FALSE(r->modified);

    // Without an array the ribbon lists stay out.
    EXPECT_TRUE(grid.projectGrid(nullptr, nullptr));
    EXPECT_NEAR((*r)[2], 0.0f, 1e-6);
    EXPECT_EQ((*onRibbon)[2], 0.1f);
    EXPECT_EQ((*alsoOnRibbon)[2], 0.1f);
}

TEST(GridProjection, ProjectedPointsTakeTheNormalOfTheFacetTheyLandOn)
{
    // Points on the unit sphere with radial normals, over the facets of an icosphere inscribed in
    // it: along its normal each point falls onto the facet below it, whose normal is not radial.
    gridtest::ClosedMesh mesh;
    TestGrid grid(&mesh);
    std::vector<Tamsid::CGridPoint *> points;
    for (int j = 0; j < 12; ++j) {
        COffset_PointList *list = addList(grid, {});
        for (int i = 0; i < 10; ++i) {
            const double theta = M_PI * (j + 0.5) / 12.0, phi = 2.0 * M_PI * (i + 0.37 * j) / 10.0;
            const float n[3] = {float(std::sin(theta) * std::cos(phi)), float(std::sin(theta) * std::sin(phi)),
                                float(std::cos(theta))};
            Tamsid::CGridPoint *p = gridPoint(n[0], n[1], n[2]);
            for (int k = 0; k < 3; ++k)
                p->normal[k] = n[k];
            list->appendPoint(p);
            points.push_back(p);
        }
    }
    const auto corners = meshfixture::facetCorners(mesh);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(grid.projectGrid(nullptr, nullptr));
    testing::internal::GetCapturedStdout();
    int tilted = 0;  // points whose facet normal differs visibly from the radial one they had
    for (Tamsid::CGridPoint *p : points) {
        // The facet the point lies on: in its plane and within its edges.
        double best = 1e30, normal[3] = {0, 0, 0};
        for (const auto &f : corners) {
            double e1[3], e2[3], q[3];
            for (int c = 0; c < 3; ++c) {
                e1[c] = double(f[1][c]) - f[0][c];
                e2[c] = double(f[2][c]) - f[0][c];
                q[c] = double((*p)[c]) - f[0][c];
            }
            double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
            const double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            for (double &c : n)
                c /= l;
            const double h = std::fabs(q[0] * n[0] + q[1] * n[1] + q[2] * n[2]);
            // Barycentric coordinates of the foot point.
            const double d11 = e1[0] * e1[0] + e1[1] * e1[1] + e1[2] * e1[2];
            const double d22 = e2[0] * e2[0] + e2[1] * e2[1] + e2[2] * e2[2];
            const double d12 = e1[0] * e2[0] + e1[1] * e2[1] + e1[2] * e2[2];
            const double q1 = q[0] * e1[0] + q[1] * e1[1] + q[2] * e1[2];
            const double q2 = q[0] * e2[0] + q[1] * e2[1] + q[2] * e2[2];
            const double det = d11 * d22 - d12 * d12;
            const double a = (q1 * d22 - q2 * d12) / det, b = (q2 * d11 - q1 * d12) / det;
            if (a < -1e-4 || b < -1e-4 || a + b > 1.0 + 1e-4 || h >= best)
                continue;
            best = h;
            for (int c = 0; c < 3; ++c)
                normal[c] = n[c];
        }
        ASSERT_LT(best, 1e-5) << "a point off the mesh";
        const CVector<float, 3> got = p->getNormal();
        const double radial = std::sqrt(double((*p)[0]) * (*p)[0] + double((*p)[1]) * (*p)[1] + double((*p)[2]) * (*p)[2]);
        double cosine = 0.0, cosineRadial = 0.0;
        for (int c = 0; c < 3; ++c) {
            cosine += got[c] * normal[c];
            cosineRadial += (*p)[c] / radial * normal[c];
        }
        EXPECT_GT(std::fabs(cosine), std::cos(1e-3));
        if (cosineRadial < std::cos(2.0 * M_PI / 180.0))
            ++tilted;
    }
    EXPECT_GT(tilted, 60);
}
