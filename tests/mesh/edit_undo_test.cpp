// Sequences of mesh edits taken back in reverse: whatever was undone after it, every undo item
// must give back the mesh as it was before its own edit.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "mesh/boundary_repair.h"
#include "mesh/hole_filling.h"
#include "mesh/mesh_undo.h"
#include "support/capture_output.h"
#include "tests/mesh/hole_fixtures.h"

namespace {

typedef std::function<void(CFlatMesh &)> Edit;

ZQ::List<CVertex<float, 3>> picksOf(std::initializer_list<CVertex<float, 3>> at)
{
    ZQ::List<CVertex<float, 3>> picks;
    for (const auto &p : at)
        picks.append(p);
    return picks;
}

// Two plates of 2 x 6 triangle pairs of side 0.5 with a slot of 0.5 between them.
void buildSlot(CFlatMesh &mesh)
{
    for (double x0 : {0.0, 1.5}) {
        const int base = mesh.getVertexCount();
        for (int j = 0; j <= 6; ++j)
            for (int i = 0; i <= 2; ++i)
                meshtest::addPoint(mesh, float(x0 + 0.5 * i), float(0.5 * j), 0.0f);
        for (int j = 0; j < 6; ++j)
            for (int i = 0; i < 2; ++i) {
                const int a = base + 3 * j + i;
                meshtest::addFace(mesh, {a, a + 1, a + 4});
                meshtest::addFace(mesh, {a, a + 4, a + 3});
            }
    }
    mesh.buildPolygonEdges();
}

// A 12 x 12 triangle grid whose vertices are moved in the plane by a fixed pattern, so that many
// diagonals are worth flipping, some of them again after a first round.
void buildPerturbedGrid(CFlatMesh &mesh)
{
    holetest::buildTriangleGrid(mesh, 12, 12);
    CVertex<float, 3> v;
    for (int i = 0; i < mesh.getVertexCount(); ++i) {
        mesh.getVertex(i, v);
        v[0] += 0.35f * float(std::sin(1.7 * i));
        v[1] += 0.35f * float(std::cos(2.3 * i));
        mesh.setVertex(i, v);
    }
}

void buildSphereWithHoles(CFlatMesh &mesh)
{
    holetest::buildSphere(mesh, 10.0, 24, 48);
    holetest::cutHole(mesh, CVertex<float, 3>(10.0f, 0.0f, 0.0f), 2.5);
    holetest::cutHole(mesh, CVertex<float, 3>(-10.0f, 0.0f, 0.0f), 2.5);
}

void buildGridWithThreeHoles(CFlatMesh &mesh)
{
    std::set<int> skip;
    holetest::holeCells(skip, 9, 2, 2, 1, 1);
    holetest::holeCells(skip, 9, 6, 2, 1, 1);
    holetest::holeCells(skip, 9, 2, 5, 4, 1);
    holetest::buildTriangleGrid(mesh, 9, 9, skip);
}

const Edit deleteFirstFacet = [](CFlatMesh &mesh) { mesh.deleteFacets(std::vector<int>{0}.data(), 1, true); };
const Edit flip = [](CFlatMesh &mesh) { mesh.flipEdges(0.0); };

Edit fill(std::initializer_list<CVertex<float, 3>> at, double tolerance, int mode)
{
    const ZQ::List<CVertex<float, 3>> picks = picksOf(at);
    return [picks, tolerance, mode](CFlatMesh &mesh) { fillHoles(mesh, picks, tolerance, mode); };
}

}  // namespace

TEST(EditUndo, EditsTakenBackInReverseGiveTheOriginalMesh)
{
    const Edit bridge = [](CFlatMesh &mesh) {
        bridgeNearestBoundaryEdges(mesh, CVertex<float, 3>(0.9f, 1.25f, 0.0f), CVertex<float, 3>(1.6f, 1.2f, 0.0f));
    };
    const Edit patchEast = fill({CVertex<float, 3>(9.7f, 0.0f, 0.0f)}, 0.05, 1);
    const Edit patchWest = fill({CVertex<float, 3>(-9.7f, 0.0f, 0.0f)}, 0.05, 1);
    const Edit patchBoth = fill({CVertex<float, 3>(9.7f, 0.0f, 0.0f), CVertex<float, 3>(-9.7f, 0.0f, 0.0f)}, 0.05, 1);
    const Edit patchBothSampled =
        fill({CVertex<float, 3>(-9.7f, 0.0f, 0.0f), CVertex<float, 3>(9.7f, 0.0f, 0.0f)}, 0.05, 2);
    const Edit frontFill = fill({CVertex<float, 3>(6.5f, 1.8f, 0.0f)}, 0.1, 0);
    const Edit threePicks = fill({CVertex<float, 3>(3.5f, 5.0f, 0.0f), CVertex<float, 3>(2.0f, 5.5f, 0.0f),
                                  CVertex<float, 3>(3.5f, 6.0f, 0.0f)},
                                 0.1, 0);
    const Edit noPicks = [](CFlatMesh &mesh) { fillHoles(mesh, ZQ::List<CVertex<float, 3>>(), 0.1, 0); };
    struct Case {
        const char *name;
        void (*build)(CFlatMesh &);
        std::vector<Edit> edits;
    };
    const Case cases[] = {
        {"bridge, deletion", buildSlot, {bridge, deleteFirstFacet}},
        {"flips, flips", buildPerturbedGrid, {flip, flip}},
        {"patch, patch", buildSphereWithHoles, {patchEast, patchWest}},
        {"patch, deletion, patch", buildSphereWithHoles, {patchEast, deleteFirstFacet, patchWest}},
        {"two holes patched in one fill, deletion", buildSphereWithHoles, {patchBoth, deleteFirstFacet}},
        {"deletion, two holes patched in one fill with facet samples", buildSphereWithHoles,
         {deleteFirstFacet, patchBothSampled}},
        {"front fill, deletion", buildGridWithThreeHoles, {frontFill, deleteFirstFacet}},
        {"three picks, deletion, front fill", buildGridWithThreeHoles, {threePicks, deleteFirstFacet, frontFill}},
        {"deletion, fill without picks", buildGridWithThreeHoles, {deleteFirstFacet, noPicks}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CFlatMesh mesh;
        c.build(mesh);
        const holetest::Snapshot original(mesh);
        testsupport::captureStdout([&] {
            for (size_t e = 0; e < c.edits.size(); ++e) {
                const int facets = mesh.getFacetCount();
                const auto before = holetest::sortedPolygons(mesh);
                c.edits[e](mesh);
                ASSERT_NE(holetest::sortedPolygons(mesh), before) << "edit " << e << " changed nothing";
                // Every edit that changes the mesh is one undo item.
                EXPECT_EQ(mesh.undoItems.count, int(e) + 1) << "edit " << e << ", " << facets << " facets before";
            }
            for (size_t e = 0; e < c.edits.size(); ++e)
                EXPECT_TRUE(mesh.undo());
        });
        EXPECT_FALSE(mesh.canUndo());
        original.expectRestored(mesh);
    }
}

// Undo of a fill gives back the polygons in the order they had: none of the polygons that were
// there before is renumbered, whether the fill was by the front (mode 0) or by patches that
// rebuild the neighbours of their holes (modes 1 and 2, where before the undo put the rebuilt
// neighbours at the end and so renumbered most of the mesh).
TEST(EditUndo, UndoOfAFillKeepsThePolygonsNumbered)
{
    const std::vector<CVertex<float, 3>> east = {CVertex<float, 3>(9.7f, 0.0f, 0.0f)};
    const std::vector<CVertex<float, 3>> both = {CVertex<float, 3>(9.7f, 0.0f, 0.0f),
                                                 CVertex<float, 3>(-9.7f, 0.0f, 0.0f)};
    for (int mode : {0, 1, 2})
        for (const std::vector<CVertex<float, 3>> &at : {east, both}) {
            SCOPED_TRACE("mode " + std::to_string(mode) + ", " + std::to_string(at.size()) + " holes");
            CFlatMesh mesh;
            buildSphereWithHoles(mesh);
            const std::vector<std::vector<int>> before = meshtest::allCorners(mesh);
            ZQ::List<CVertex<float, 3>> picks;
            for (const CVertex<float, 3> &p : at)
                picks.append(p);
            bool filled = false;
            testsupport::captureStdout([&] {
                filled = fillHoles(mesh, picks, 0.05, mode);
                EXPECT_TRUE(mesh.undo());
            });
            EXPECT_TRUE(filled);
            EXPECT_FALSE(mesh.canUndo());
            EXPECT_EQ(meshtest::allCorners(mesh), before);
        }
}
