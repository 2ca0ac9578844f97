#include "mesh/mesh_selections.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/capture_output.h"
#include "support/mesh_fixtures.h"
#include "toolbox/vertex_list.h"

using meshfixture::addFace;
using meshfixture::addPoint;

namespace {

std::vector<int> itemsOf(const ZQ::List<int> &l) { return std::vector<int>(l.items, l.items + l.count); }

std::vector<int> setOf(const ZQ::Set<int> &s) {
    std::vector<int> v;
    for (int i = 0; i < s.count; ++i)
        v.push_back(*s.items[i]);
    return v;
}

CBox<float, 3> boxOf(float x0, float y0, float z0, float x1, float y1, float z1) {
    CBox<float, 3> b;
    b.minCorner[0] = x0;
    b.minCorner[1] = y0;
    b.minCorner[2] = z0;
    b.maxCorner[0] = x1;
    b.maxCorner[1] = y1;
    b.maxCorner[2] = z1;
    return b;
}

}  // namespace

TEST(VertexComponents, PiecesOfPolygonSelections) {
    struct Case {
        const char *name;
        std::vector<std::vector<int>> faces;  // corner indices into ten points
        std::vector<int> selection;
        bool answer;
        std::vector<std::vector<int>> pieces;
    };
    const std::vector<Case> cases = {
        {"shared edge", {{0, 1, 2}, {2, 1, 3}}, {0, 1}, true, {{0, 1, 2, 3}}},
        {"shared vertex", {{0, 1, 2}, {2, 3, 4}}, {0, 1}, true, {{0, 1, 2, 3, 4}}},
        {"disjoint quads", {{8, 9, 6, 7}, {0, 1, 2, 3}}, {0, 1}, true, {{0, 1, 2, 3}, {6, 7, 8, 9}}},
        {"listed twice", {{0, 1, 2}, {2, 1, 3}}, {1, 0, 1}, true, {{0, 1, 2, 3}}},
        {"one triangle", {{0, 1, 2}}, {0}, false, {}},
        {"nothing", {{0, 1, 2}}, {}, false, {}},
    };
    for (const Case &c : cases) {
        CFlatMesh mesh;
        for (int i = 0; i < 10; ++i)
            addPoint(mesh, float(i), float(i * i % 7), 0.0f);
        for (const auto &f : c.faces)
            addFace(mesh, f);
        ZQ::List<int> selection;
        for (int s : c.selection)
            selection.append(s);
        ZQ::List<ZQ::Set<int>> pieces;
        pieces.append(ZQ::Set<int>());  // cleared by the call
        bool answer = false;
        const std::string text =
            testsupport::captureStdout([&] { answer = getVertexComponents(mesh, selection, pieces); });
        EXPECT_EQ(answer, c.answer) << c.name;
        ASSERT_EQ(pieces.count, int(c.pieces.size())) << c.name;
        for (int k = 0; k < pieces.count; ++k) {
            EXPECT_EQ(setOf(pieces.items[k]), c.pieces[k]) << c.name;
            const std::string line = "co=" + std::to_string(k + 1) + " #vertices=" +
                                     std::to_string(c.pieces[k].size()) + "\n";
            EXPECT_NE(text.find(line), std::string::npos) << c.name << text;
        }
        EXPECT_EQ(text.find("num distinct Vertices = "), 0u) << c.name;
    }
}

TEST(MeshSelections, FacetsNearABox) {
    // Three triangles: one with a corner inside the box margin, one crossing the box without a
    // corner in it, one far away.
    CFlatMesh mesh;
    addPoint(mesh, 1.05f, 0.5f, 0.5f);  // 0.05 outside x = 1, inside the margin 0.1
    addPoint(mesh, 3.0f, 0.5f, 0.5f);
    addPoint(mesh, 3.0f, 1.0f, 0.5f);
    addPoint(mesh, -2.0f, 0.5f, 0.5f);  // crossing: corners left and right of the box
    addPoint(mesh, 3.0f, 0.4f, 0.5f);
    addPoint(mesh, 3.0f, 0.6f, 0.5f);
    addPoint(mesh, 9.0f, 9.0f, 9.0f);
    addPoint(mesh, 9.5f, 9.0f, 9.0f);
    addPoint(mesh, 9.0f, 9.5f, 9.0f);
    addFace(mesh, {0, 1, 2});
    addFace(mesh, {3, 4, 5});
    addFace(mesh, {6, 7, 8});
    EXPECT_EQ(itemsOf(getFacetsNearBox(mesh, boxOf(0, 0, 0, 1, 1, 1))), std::vector<int>{0});
    // A degenerate box has no margin: only a corner exactly at its point counts.
    EXPECT_EQ(itemsOf(getFacetsNearBox(mesh, boxOf(9.5f, 9, 9, 9.5f, 9, 9))), std::vector<int>{2});
    EXPECT_TRUE(itemsOf(getFacetsNearBox(mesh, boxOf(9.4f, 9, 9, 9.4f, 9, 9))).empty());
}

TEST(MeshSelections, CentroidCellsMeetingABox) {
    CFlatMesh mesh;
    // Two unit squares far apart, each split into two triangles.
    for (int s = 0; s < 2; ++s) {
        const float x = 10.0f * s;
        const int a = addPoint(mesh, x, 0, 0), b = addPoint(mesh, x + 1, 0, 0), c = addPoint(mesh, x + 1, 1, 0),
                  d = addPoint(mesh, x, 1, 0);
        addFace(mesh, {a, b, c});
        addFace(mesh, {a, c, d});
    }
    mesh.buildCentroidHash(1.0, 4.0);
    const auto &cells = mesh.centroidHash.m_cells;
    ASSERT_EQ(cells.count, 2);
    const CBox<float, 3> &first = cells.items[0]->m_box;
    // A box that touches the first cell's box on its +x face only.
    const CBox<float, 3> touching =
        boxOf(first.maxCorner[0], first.minCorner[1], 0, first.maxCorner[0] + 1, first.maxCorner[1], 1);
    EXPECT_EQ(itemsOf(getCentroidCellsInBox(mesh, touching)), std::vector<int>{0});
    const CBox<float, 3> both = boxOf(-1, -1, -1, 20, 2, 1);
    EXPECT_EQ(itemsOf(getCentroidCellsInBox(mesh, both)), (std::vector<int>{0, 1}));
    EXPECT_TRUE(itemsOf(getCentroidCellsInBox(mesh, boxOf(4, 4, 4, 5, 5, 5))).empty());
}

TEST(MeshSelections, LassoTakesTheFacetsWhollyInsideAConcaveOutline) {
    // A 12 x 12 grid of unit squares split into triangles, with a little relief in z.
    CFlatMesh mesh;
    const int side = 12;
    for (int j = 0; j <= side; ++j)
        for (int i = 0; i <= side; ++i)
            addPoint(mesh, float(i), float(j), 0.3f * float((i * 7 + j * 3) % 5));
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i) {
            const int a = j * (side + 1) + i;
            addFace(mesh, {a, a + 1, a + side + 2});
            addFace(mesh, {a, a + side + 2, a + side + 1});
        }
    // An L-shaped (concave) outline above the grid, clockwise seen from +z.
    const float xy[6][2] = {{1.3f, 1.4f}, {1.3f, 10.6f}, {4.7f, 10.6f}, {4.7f, 4.5f}, {9.6f, 4.5f}, {9.6f, 1.4f}};
    ZQ::List<CVertex<float, 3>> outline;
    ZQ::List<CVertex<double, 3>> ring;  // the same outline, for the brute-force test
    for (const auto &p : xy) {
        outline.append(CVertex<float, 3>(p[0], p[1], 5.0f));
        ring.append(CVertex<double, 3>(p[0], p[1], 0.0));
    }
    CLocalVertex3f view;
    view[2] = -1.0f;
    std::vector<int> expected;
    for (int f = 0; f < mesh.getFacetCount(); ++f) {
        bool all = true;
        CLocalVertex3f c;
        for (int k = 0; k < 3; ++k) {
            mesh.getCorner(f, k, c);
            all = all && pointInPolygon(CVertex<double, 3>(c[0], c[1], 0.0), ring);
        }
        if (all)
            expected.push_back(f);
    }
    ASSERT_GT(expected.size(), 40u);
    ZQ::List<int> got;
    const std::string text =
        testsupport::captureStdout([&] { got = getFacetsInsidePolygon(mesh, view, outline); });
    EXPECT_EQ(itemsOf(got), expected);
    EXPECT_EQ(text.find("!! not all vertices are scanned !"), std::string::npos);
    // Seen along -z the frame across the view is mirrored: the outline turns counter-clockwise
    // there and stays as it is.  Seen along +z it turns clockwise: the planar polygon is
    // reversed, and the caller's list with it, and the same facets are selected.
    EXPECT_FLOAT_EQ(outline.items[0][0], 1.3f);
    view[2] = 1.0f;
    ZQ::List<int> again = getFacetsInsidePolygon(mesh, view, outline);
    EXPECT_EQ(itemsOf(again), expected);
    EXPECT_FLOAT_EQ(outline.items[0][0], 9.6f);
    EXPECT_FLOAT_EQ(outline.items[5][1], 1.4f);

    // Two outline points: nothing.
    ZQ::List<CVertex<float, 3>> two;
    two.append(CVertex<float, 3>(0.0f, 0.0f, 0.0f));
    two.append(CVertex<float, 3>(5.0f, 5.0f, 0.0f));
    EXPECT_TRUE(itemsOf(getFacetsInsidePolygon(mesh, view, two)).empty());
}
