#pragma once
// SMF and OBJ text files: the writers of any mesh and the readers of their "v" and "f" lines.
//
// The writers put 8 significant digits per coordinate and 1-based vertex indices; SMF holds
// triangles only (every facet as its CPolyTriangulator triangles), OBJ one "f" line per facet of
// at least 3 corners. The readers append to the mesh: vertices of "v" lines, faces of "f" lines
// ("v/vt/vn" and "v//vn" entries give their vertex index); any other line adds nothing. A face
// naming a vertex the mesh does not hold is dropped with a message. A value that does not parse
// ends the reading; what was read stays. The readers compute the bounding box and set the
// modified flag.

#include "mesh/base_mesh.h"

// True when every write succeeded; false also when the file cannot be created.
bool writeSmf(Mesh::CBaseMesh *mesh, const char *path);
bool writeObj(Mesh::CBaseMesh *mesh, const char *path);

// False only when the file cannot be opened.
bool readSmf(Mesh::CBaseMesh *mesh, const char *path);
bool readObj(Mesh::CBaseMesh *mesh, const char *path);
