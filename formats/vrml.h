#pragma once
// VRML files: the reader of meshes (IndexedFaceSet, VRML 1.0 and 2.0) and polylines
// (IndexedLineSet, VRML 2.0), and the VRML 2.0 writer of a mesh.

#include "containers/list.h"
#include "containers/vertex.h"
#include "mesh/base_mesh.h"

class CParametricGeometry;

// Reads the face sets of the file into mesh (or, with a mesh list, the first face set into mesh
// and each further one into a new CFlatMesh appended to the list), and one degree-1 curve per
// line set into curves. Vertices are welded (1e-8) when a mesh is finished. A face that names a
// vertex missing from its face set's coordinates is dropped with a message. Meshes and curves
// appended belong to the caller. False only when the file cannot be opened (mesh still finished).
bool readVrml(Mesh::CBaseMesh *mesh, const char *path, ZQ::List<CParametricGeometry *> &curves,
              ZQ::List<Mesh::CBaseMesh *> *meshes);

// A new degree-1 curve (a NurbsSurf without v direction) through the points at the listed
// positions, in order; closed (CyclicEnd, through the distinct points) when the first index
// equals the last. Null with fewer than 2 indices (or fewer than 2 distinct points of a closed
// sequence).
CParametricGeometry *polylineFromLineSet(const ZQ::List<CVertex<float, 3>> &points, const ZQ::List<int> &indices);

// Writes the mesh as a VRML 2.0 file, numbers with 8 significant digits, one face line per facet
// (the corner indices and -1 for every facet of at least 3 corners); true when every write
// succeeded.
bool writeVrml2(Mesh::CBaseMesh *mesh, const char *path);
