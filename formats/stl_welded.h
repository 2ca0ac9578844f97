#pragma once
// Readers of binary and ascii STL files into the indexed triangle mesh: every corner is welded
// on the spot with the vertices read before (equal float coordinates make one vertex), and every
// vertex accumulates a normal from the triangles around it. They read exactly the facets of the
// readers into a flat mesh (formats/stl.h).

#include "mesh/indexed_mesh.h"

// Sets the mesh's modified flag, then reads the file as binary STL when isBinaryStl says so, else
// as ascii STL; the answer of that reader.
bool readStlWelded(Mesh::CMesh<Mesh::CSTLVertex> *mesh, const char *path);

// Each vertex adds the interior angle of each of its triangles times the triangle's unit normal;
// the normals are normalised at the end. Prints "facet k/N added" ten times for files of more
// than a million facets. False when the file cannot be opened or ends before its facet count,
// and (with the facets read kept) when it ends before the counted facets.
bool readBinaryStlWelded(Mesh::CMesh<Mesh::CSTLVertex> *mesh, const char *path);

// Each vertex adds the area-weighted unit normals of its triangles; then the bounding box, and
// the normals normalised. False only when the file cannot be opened.
bool readAsciiStlWelded(Mesh::CMesh<Mesh::CSTLVertex> *mesh, const char *path);
