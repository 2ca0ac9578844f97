#pragma once
// Signed distances of one mesh from another along normals, through the facet-centroid hash of
// the mesh measured against.
//
// Not safe against other users of the target mesh: the hash search keeps its results in the
// target's hash and the hit line is stored in the target, without the mesh lock.

#include "containers/list.h"
#include "containers/vertex.h"
#include "mesh/base_mesh.h"

// The signed distance from point to the nearest facet of mesh hit by the line along direction
// (both sides), positive when the hit lies ahead. The facets come from the centroids within 0.45
// cell sizes (widened 4.2222 times when nothing is found and widen is set, then 3.9 times more
// when facets were found and none was hit). False, distance sqrt(FLT_MAX) = 1.8446743e19, when
// nothing was hit. hit is scratch.
bool signedMeshDistance(const CVertex<float, 3> &point, const CVector<float, 3> &direction, Mesh::CBaseMesh &mesh,
                        Mesh::CBaseMesh::CBaseHitInfo &hit, float &distance, bool widen);

// One signed distance per facet of A, in facet order, from B (whose centroid hash is built afresh,
// 350 divisions of its box, by every call). A welded triangle mesh is measured at its vertices along their normals (each
// vertex keeps its value in the first component of its base vector; FLT_MAX when unmeasured, and
// " fStat=" and their statistics are printed) and each facet gets the mean of its measured
// corners (FLT_MAX when none); any other mesh is measured at the facet centroids along the facet
// normals (-FLT_MAX when nothing was hit). values is emptied first; false when A or B is null.
bool meshToMeshDistances(Mesh::CBaseMesh *A, Mesh::CBaseMesh *B, ZQ::List<float> &values, bool widen);
