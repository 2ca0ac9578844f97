/*
 * Tests turning faces and surfaces into meshes. faceToMesh converts a faceter's parameter quads
 * into welded triangles or quads. meshSurface lays a quad grid over a surface, and
 * appendFaceToMesh adds a face's domain triangulation to a flat mesh. A null or bare input returns
 * 0 or false and leaves the mesh as it was.
 */
#include <gtest/gtest.h>

#include <memory>

#include "mesh/face_meshing.h"
#include "mesh/flat_mesh.h"
#include "toolbox/face_fixtures.h"
#include "toolbox/faceter.h"
#include "toolbox/topology.h"

using face_test::makeParameterPlane;

TEST(FaceMeshing, FaceterQuadsBecomeWeldedTriangles)
{
    // A 3 x 2 grid of unit quads shares (3 + 1) * (2 + 1) = 12 vertices and splits into 2 * 3 * 2
    // = 12 triangles.
    const int m = 3, k = 2;
    CFace face(makeParameterPlane(0, m, 0, k));
    Mesh::CMesh<Mesh::CSTLVertex> mesh;
    // The face has no faceter yet, so nothing is produced.
    EXPECT_EQ(faceToMesh(&face, &mesh, true), 0);  // no faceter
    EXPECT_EQ(faceToMesh(nullptr, &mesh, true), 0);
    face.faceter = new CFaceter;
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < k; ++j) {
            quadDataType q;
            const double u[4] = {double(i), i + 1.0, i + 1.0, double(i)}, v[4] = {double(j), double(j), j + 1.0, j + 1.0};
            for (int c = 0; c < 4; ++c) q.u[c] = u[c], q.v[c] = v[c];
            face.faceter->quads.append(q);
        }
    EXPECT_EQ(faceToMesh(&face, &mesh, true), (m + 1) * (k + 1));
    EXPECT_EQ(mesh.triangles.count, 2 * m * k);
    EXPECT_EQ(mesh.quads.count, 0);
    // Every vertex keeps its parameters and the face's unit normal.
    Mesh::CMesh<Mesh::CSTLVertex> quads;
    // With the triangle flag false the six quads are kept as quads.
    EXPECT_EQ(faceToMesh(&face, &quads, false), (m + 1) * (k + 1));
    EXPECT_EQ(quads.quads.count, m * k);
    int checked = 0;
    for (int c = 0; c < quads.vertexHash.m_cells.count; ++c)
        for (int e = 0; e < quads.vertexHash.m_cells.items[c]->m_elements.count; ++e) {
            const Mesh::CSTLVertex &v = *quads.vertexHash.m_cells.items[c]->m_elements.items[e];
            // On this parameter plane u and v equal x and y, so the parameters stored in
            // workNormal match the position.
            EXPECT_FLOAT_EQ(v.workNormal[0], v[0]);
            EXPECT_FLOAT_EQ(v.workNormal[1], v[1]);
            EXPECT_FLOAT_EQ(v.normal[2], 1.0f);
            ++checked;
        }
    EXPECT_EQ(checked, (m + 1) * (k + 1));
}

TEST(FaceMeshing, SurfaceGridAndDomainTriangulation)
{
    std::unique_ptr<NurbsSurf> plane(makeParameterPlane(0, 4, 0, 2));
    Mesh::CMesh<Mesh::CSTLVertex> one;
    // Zero subdivisions give one quad on the 4 corners, while 4 x 2 gives 5 * 3 = 15 vertices and
    // 8 quads.
    EXPECT_EQ(meshSurface(plane.get(), &one, 0, 0), 4);
    EXPECT_EQ(one.quads.count, 1);
    Mesh::CMesh<Mesh::CSTLVertex> grid;
    EXPECT_EQ(meshSurface(plane.get(), &grid, 4, 2), 15);
    EXPECT_EQ(grid.quads.count, 8);
    EXPECT_EQ(meshSurface(nullptr, &grid, 4, 2), 0);

    CFace face(makeParameterPlane(0, 7, 0, 10));
    CFlatMesh mesh;
    ASSERT_TRUE(appendFaceToMesh(&face, &mesh));
    const int vertices = mesh.getVertexCount(1);
    const int facets = mesh.getFacetCount();
    EXPECT_GT(vertices, 4);
    EXPECT_GT(facets, 2);
    // Appending the same face again doubles both counts, so its vertices are not welded to the
    // ones already there.
    ASSERT_TRUE(appendFaceToMesh(&face, &mesh));
    EXPECT_EQ(mesh.getVertexCount(1), 2 * vertices);
    EXPECT_EQ(mesh.getFacetCount(), 2 * facets);
    // A face built with a null second argument cannot be appended, and the failed calls leave the
    // vertex count unchanged.
    CFace bare(makeParameterPlane(0, 1, 0, 1), nullptr);
    EXPECT_FALSE(appendFaceToMesh(&bare, &mesh));
    EXPECT_FALSE(appendFaceToMesh(nullptr, &mesh));
    EXPECT_EQ(mesh.getVertexCount(1), 2 * vertices);
}
