#pragma once
// Trimmed faces and surfaces as meshes: the faceting of a face as a welded quad and triangle mesh
// whose vertices keep their face parameters, a surface on a regular parameter grid, and the
// quality triangulation of a face's domain appended to any mesh.

#include "mesh/indexed_mesh.h"

class CFace;
class CParametricGeometry;

namespace Mesh {
class CBaseMesh;
}

// Adds the faceter's quads (with splitQuads each as the triangles (W0, W1, W2), (W0, W2, W3)) and
// triangles of the face to the mesh, corners welded by position, each welded vertex carrying
// the face's normal there and (u, v, 0) in its work vector (the last writer wins).  Answers the
// mesh's welded vertex count; 0 for a null mesh or face or a face without faceter.
int faceToMesh(CFace *face, Mesh::CMesh<Mesh::CSTLVertex> *mesh, bool splitQuads);

// An nu x nv quad mesh (counts below 1 taken as 1) of the surface's parameter rectangle with the
// surface's normals; answers the welded vertex count (0 for a null surface or mesh).
int meshSurface(CParametricGeometry *surface, Mesh::CMesh<Mesh::CSTLVertex> *mesh, int nu, int nv);

// Appends the quality triangulation of the face's domain: every output point as a vertex on the
// surface, every triangle as a polygon.  False (nothing appended) for a null face or mesh or when
// the triangulation failed.
bool appendFaceToMesh(CFace *face, Mesh::CBaseMesh *mesh);
