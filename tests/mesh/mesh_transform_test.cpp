#include "mesh/mesh_transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/capture_output.h"
#include "support/indexed_mesh_fixtures.h"
#include "support/mesh_fixtures.h"

using namespace weldedfixture;

namespace {

void setScale(CMeshTransform &t, double sx, double sy, double sz) {
    t.linear.at(0, 0) = sx;
    t.linear.at(1, 1) = sy;
    t.linear.at(2, 2) = sz;
}

double length3(const CVector<float, 3> &v) { return std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]); }

}  // namespace

TEST(MeshTransform, UniformScalingOfAnIndexedMesh) {
    CSTLMesh mesh;
    buildGrid(mesh, 3, 2, 1.0f, 0.5f);
    for (CSTLVertex *v : vertices(mesh))
        setNormal(v, 0.0f, 0.6f, 0.8f);  // unit, not along an axis
    std::vector<double> areas;
    for (int t = 0; t < mesh.triangles.count; ++t)
        areas.push_back(mesh.triangles.items[t].area);
    CMeshTransform tr;
    setScale(tr, 2, 2, 2);
    tr.centre[0] = 1.0;
    tr.translation[2] = 3.0;
    const std::string text = testsupport::captureStdout([&] { EXPECT_TRUE(transformMesh(mesh, tr)); });
    EXPECT_TRUE(text.empty());
    for (int t = 0; t < mesh.triangles.count; ++t) {
        EXPECT_NEAR(mesh.triangles.items[t].area, 4.0 * areas[t], 1e-6);
        EXPECT_NEAR(length3(mesh.triangles.items[t].normal), 1.0, 1e-6);
    }
    // Every welded vertex doubled in normal length, moved, and found again at its position.
    for (CSTLVertex *v : vertices(mesh)) {
        EXPECT_NEAR(v->normal[1], 1.2f, 1e-6);
        EXPECT_NEAR(v->normal[2], 1.6f, 1e-6);
        EXPECT_FLOAT_EQ((*v)[2], 2.0f * 0.5f + 3.0f);
        CSTLVertex probe;
        probe[0] = (*v)[0];
        probe[1] = (*v)[1];
        probe[2] = (*v)[2];
        EXPECT_EQ(mesh.vertexHash.find(probe), v);
    }
    // Welding a corner at a moved position finds the moved vertex, adds nothing: the corner
    // (0, 0, 0.5) scaled about (1, 0, 0) and lifted by 3 lies at (-1, 0, 4).
    const int before = mesh.vertexHash.elementCount();
    CSTLVertex *corner = at(mesh, -1.0f, 0.0f, 4.0f);
    EXPECT_EQ(mesh.vertexHash.elementCount(), before);
    EXPECT_FLOAT_EQ((*corner)[0], -1.0f);
    EXPECT_FLOAT_EQ(mesh.boundingBox.minCorner[0], -1.0f);
    EXPECT_FLOAT_EQ(mesh.boundingBox.maxCorner[0], 5.0f);
    EXPECT_FLOAT_EQ(mesh.boundingBox.maxCorner[1], 4.0f);
}

TEST(MeshTransform, NormalsStayPerpendicularUnderNonUniformScaling) {
    // A tilted plane z = x: unit normal (-1, 0, 1) / sqrt 2.
    CSTLMesh mesh;
    const float s = float(1.0 / std::sqrt(2.0));
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) {
            CSTLVertex *a = at(mesh, float(i), float(j), float(i)), *b = at(mesh, float(i + 1), float(j), float(i + 1)),
                       *c = at(mesh, float(i + 1), float(j + 1), float(i + 1)), *d = at(mesh, float(i), float(j + 1), float(i));
            mesh.addTriangle(a, b, c, false);
            mesh.addTriangle(a, c, d, false);
        }
    for (CSTLVertex *v : vertices(mesh))
        setNormal(v, -s, 0.0f, s);
    CMeshTransform tr;
    setScale(tr, 3, 1, 0.5);
    transformMesh(mesh, tr);
    // The moved plane is z = x / 6: its tangent directions are (6, 0, 1) and (0, 1, 0).
    for (CSTLVertex *v : vertices(mesh)) {
        const CVector<float, 3> &n = v->normal;
        EXPECT_NEAR(6.0 * n[0] + n[2], 0.0, 1e-6);
        EXPECT_NEAR(n[1], 0.0, 1e-7);
        // The length is that of M n.
        EXPECT_NEAR(length3(n), std::sqrt(9.0 * 0.5 + 0.25 * 0.5), 1e-6);
    }
    // A reflection is announced once, before anything moves.
    CMeshTransform mirror;
    mirror.hasReflection = true;
    setScale(mirror, -1, 1, 1);
    const std::string text = testsupport::captureStdout([&] { transformMesh(mesh, mirror); });
    EXPECT_EQ(text, "tr has a reflection\n");
    for (int t = 0; t < mesh.triangles.count; ++t)
        EXPECT_NEAR(length3(mesh.triangles.items[t].normal), 1.0, 1e-6);
}

TEST(MeshTransform, FlatMeshCentroidsAndIdentity) {
    CFlatMesh mesh;
    for (int s = 0; s < 3; ++s) {
        const float x = 1.5f * s;
        const int a = meshfixture::addPoint(mesh, x, 0, 0), b = meshfixture::addPoint(mesh, x + 1, 0, 0),
                  c = meshfixture::addPoint(mesh, x, 1, 0);
        meshfixture::addFace(mesh, {a, b, c});
    }
    mesh.buildCentroidHash(1.0, 1.0);
    mesh.computeDerivedData();
    ASSERT_GT(mesh.derivedData.vertexCount, 0);

    // A pure translation: every centroid in the cell its new position calls for.
    CMeshTransform shift;
    shift.translation[0] = 10.25;
    shift.translation[1] = -3.5;
    transformMesh(mesh, shift);
    EXPECT_EQ(mesh.derivedData.vertexCount, 0);           // derived data dropped
    EXPECT_EQ(mesh.polygonEdges.count, 9);                 // edges built again
    EXPECT_FLOAT_EQ(mesh.boundingBox.minCorner[0], 10.25f);
    int points = 0;
    for (int c = 0; c < mesh.centroidHash.m_cells.count; ++c) {
        const auto *cell = mesh.centroidHash.m_cells.items[c];
        for (int e = 0; e < cell->m_elements.count; ++e) {
            int i, j, k;
            mesh.centroidHash.cellIndex(*cell->m_elements.items[e], i, j, k);
            EXPECT_EQ(i, cell->m_i);
            EXPECT_EQ(j, cell->m_j);
            EXPECT_EQ(k, cell->m_k);
            EXPECT_GE((*cell->m_elements.items[e])[0], 10.0f);
            ++points;
        }
        EXPECT_GT(cell->m_elements.count, 0);  // emptied cells are gone
    }
    EXPECT_EQ(points, 3);

    // The identity changes no position but rebuilds edges, hash and box.
    const std::vector<std::array<float, 3>> positions = meshfixture::vertexList(mesh);
    mesh.polygonEdges.clear();
    mesh.boundingBox.reset();
    const auto changes = mesh.centroidHash.m_cellSetChanges;
    CMeshTransform identity;
    identity.centre[0] = 7.0;
    transformMesh(mesh, identity);
    EXPECT_EQ(meshfixture::vertexList(mesh), positions);
    EXPECT_EQ(mesh.polygonEdges.count, 9);
    EXPECT_GT(mesh.centroidHash.m_cellSetChanges, changes);
    EXPECT_FLOAT_EQ(mesh.boundingBox.maxCorner[0], 10.25f + 4.0f);
    EXPECT_EQ(mesh.centroidHash.elementCount(), 3);
}

TEST(MeshTransform, EqualCentroidsKeepOne) {
    CFlatMesh mesh;
    const int a = meshfixture::addPoint(mesh, 0, 0, 0), b = meshfixture::addPoint(mesh, 1, 0, 0),
              c = meshfixture::addPoint(mesh, 0, 1, 0);
    meshfixture::addFace(mesh, {a, b, c});
    mesh.buildCentroidHash(1.0, 1.0);
    ASSERT_EQ(mesh.centroidHash.elementCount(), 1);
    // A second centroid at the same position, filed by hand behind the first.
    Mesh::CFacetCentroid *copy = new Mesh::CFacetCentroid(*mesh.centroidHash.m_cells.items[0]->m_elements.items[0]);
    copy->facet = 1;
    mesh.centroidHash.m_cells.items[0]->m_elements.insertAt(copy, 0);
    ASSERT_EQ(mesh.centroidHash.elementCount(), 2);
    CMeshTransform shift;
    shift.translation[2] = 1.0;
    transformCentroidHash(mesh, shift);
    ASSERT_EQ(mesh.centroidHash.elementCount(), 1);
    const Mesh::CFacetCentroid *kept = mesh.centroidHash.m_cells.items[0]->m_elements.items[0];
    EXPECT_EQ(kept->facet, 0);  // the first in cell order stays
    EXPECT_FLOAT_EQ((*kept)[2], 1.0f);
    delete copy;
}
