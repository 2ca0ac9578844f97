#pragma once
// Generated indexed (welded) meshes for the mesh and file-format tests.

#include <array>
#include <cmath>
#include <vector>

#include "mesh/flat_mesh.h"
#include "mesh/indexed_mesh.h"
#include "support/mesh_fixtures.h"

namespace weldedfixture {

using meshfixture::facetCorners;  // serves the indexed mesh through the base interface

typedef Mesh::CMesh<Mesh::CSTLVertex> CSTLMesh;
using Mesh::CSTLVertex;

// The stored vertex at (x, y, z), welded into the mesh's hash.
inline CSTLVertex *at(CSTLMesh &mesh, float x, float y, float z)
{
    CSTLVertex probe;
    return Mesh::weldVertex(mesh.vertexHash, probe, x, y, z);
}

inline void setNormal(CSTLVertex *v, float x, float y, float z)
{
    v->normal[0] = x;
    v->normal[1] = y;
    v->normal[2] = z;
    v->hasNormal = true;
}

// The welded copy of a flat mesh's triangles (area-weighted vertex normals, normalised).
inline void weldedFromFlat(CSTLMesh &mesh, const Mesh::CBaseMesh &flat)
{
    CLocalVertex3f c;
    for (int f = 0; f < flat.getFacetCount(); ++f) {
        CSTLVertex *v[3];
        for (int k = 0; k < 3; ++k) {
            flat.getCorner(f, k, c);
            v[k] = at(mesh, c[0], c[1], c[2]);
        }
        mesh.addTriangle(v[0], v[1], v[2], true);
    }
    mesh.normalizeVertexNormals();
}

// A flat grid of nx x ny squares of the given spacing in the plane z, each split into two
// triangles (counter-clockwise seen from +z); every vertex normal (0, 0, 1).
inline void buildGrid(CSTLMesh &mesh, int nx, int ny, float spacing, float z = 0.0f)
{
    auto corner = [&](int i, int j) { return at(mesh, i * spacing, j * spacing, z); };
    for (int j = 0; j < ny; ++j) {
        for (int i = 0; i < nx; ++i) {
            CSTLVertex *a = corner(i, j), *b = corner(i + 1, j), *c = corner(i + 1, j + 1), *d = corner(i, j + 1);
            mesh.addTriangle(a, b, c, false);
            mesh.addTriangle(a, c, d, false);
        }
    }
    for (CSTLMesh::CVertexHash::CIterator it(mesh.vertexHash); it.current(); it.next())
        setNormal(it.current(), 0, 0, 1);
}

// A cylinder about the z axis: `segments` around, `rings` rows of quads along z each split into
// two triangles; vertex normals exactly radial.
inline void buildCylinder(CSTLMesh &mesh, int segments, int rings, float radius, float height)
{
    const double pi = 3.141592653589793;
    auto corner = [&](int s, int r) {
        const double a = 2 * pi * (s % segments) / segments;
        CSTLVertex *v = at(mesh, float(radius * std::cos(a)), float(radius * std::sin(a)), height * r / rings);
        setNormal(v, float(std::cos(a)), float(std::sin(a)), 0.0f);
        return v;
    };
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < segments; ++s) {
            CSTLVertex *a = corner(s, r), *b = corner(s + 1, r), *c = corner(s + 1, r + 1), *d = corner(s, r + 1);
            mesh.addTriangle(a, b, c, false);
            mesh.addTriangle(a, c, d, false);
        }
    }
}

// Every vertex of the hash, in hash order.
inline std::vector<CSTLVertex *> vertices(CSTLMesh &mesh)
{
    std::vector<CSTLVertex *> all;
    for (CSTLMesh::CVertexHash::CIterator it(mesh.vertexHash); it.current(); it.next())
        all.push_back(it.current());
    return all;
}

}  // namespace weldedfixture
