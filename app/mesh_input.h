#pragma once
// The mesh of a run, read as Open Mesh reads it: the extension chooses the reader; the mesh
// then gets its bounding box and its facet-centroid hash (500 divisions, no given cell size).
// There is no display, so a large mesh is not reduced for one.

#include <string>

class CFlatMesh;

// Exit code of a run whose input cannot be used.
const int exitInput = 3;

// Reads the mesh file.  On success the new mesh (the caller deletes it); on failure null and the
// cause in one line (the file is named by the caller): the file is missing or a folder, its
// extension names no mesh type, the reader cannot read it, or "No facets have been imported".
CFlatMesh *loadMesh(const std::string &path, std::string &cause);
