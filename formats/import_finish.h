#pragma once
// The end of every mesh read into a polygon mesh that welds afterwards: stitchVertices with the
// tolerance 1e-8, polygon edges, bounding box, modified flag set.

#include "mesh/base_mesh.h"

void finishImportedMesh(Mesh::CBaseMesh *mesh);
