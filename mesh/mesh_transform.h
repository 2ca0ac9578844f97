#pragma once
// The affine transform of a whole mesh, p' = centre + M (p - centre) + translation (M acting
// about the centre, then the translation), with every quantity
// derived from the vertex positions brought up to date: the welded vertices (moved, filed again
// at their new positions) with their normals, the triangle normals and areas of the indexed
// mesh; the derived data and polygon edges of the flat mesh; the facet-centroid hash and the
// bounding box of every mesh.
//
// Normals map by the inverse transpose of M, scaled to the length M n has, so that they stay
// perpendicular to the moved surface under any non-singular M (for rotations, reflections and
// uniform scalings that is M n itself); under a singular M they map by M n.

#include "containers/vector.h"
#include "containers/vertex.h"
#include "mesh/base_mesh.h"
#include "numerics/matrix.h"

class CMeshTransform {
public:
    bool hasReflection;         // the linear part contains a reflection
    CMatrix linear;             // 3 x 3, M[i][j] is row i, column j; the identity at start
    Vector translation;         // 3 components, 0 at start
    CVertex<double, 3> centre;  // 0 at start

    CMeshTransform();

    CMeshTransform(const CMeshTransform &) = delete;
    CMeshTransform &operator=(const CMeshTransform &) = delete;

    // centre + M (p - centre) + translation.
    void mapPoint(const double p[3], double out[3]) const;
};

// Moves the mesh and updates its derived quantities; an indexed triangle mesh with a reflection
// first writes "tr has a reflection".  Always true.
bool transformMesh(Mesh::CBaseMesh &mesh, const CMeshTransform &transform);

// Moves every facet centroid and files them again at their new cells (a centroid equal to one
// already in its cell is dropped); the cell boxes are recomputed.  True.
bool transformCentroidHash(Mesh::CBaseMesh &mesh, const CMeshTransform &transform);
