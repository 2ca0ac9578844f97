#pragma once
// af files: a sectioned ascii mesh format. The word POINTS opens rows "id x y z", NORMALS rows
// "id nx ny nz" (read and dropped), FACETS rows "facet a b c" on the point ids; a line that does
// not start with a letter or a number and contains "Post variable:" opens rows "facet value" of
// a per-facet result (the text after the colon names it). Words are found in any letter case.

#include "mesh/base_mesh.h"
#include "mesh/indexed_mesh.h"

// Reads the file into any mesh (addVertex, addPolygon) and finishes it: stitchVertices (1e-8),
// polygon edges, bounding box, modified flag. A facet naming an unknown point id is dropped with
// a message; rows before the first section word are skipped. With postValues, each post-value
// block hands out a new array (delete[] by the caller) of one float per facet, -3.4028235e38
// where the block gives no value; an array of an earlier block of the same file is freed. The
// third argument is not used. False only when the file cannot be opened.
bool readAfFile(Mesh::CBaseMesh *mesh, const char *path, int unused, float **postValues);

// Reads points and facets into the indexed mesh: the vertex hash gets the cell size 12.0, points
// are welded and take their id as number, each facet's corners add its unit normal (unweighted),
// normals are normalised at the end. Rows before the first section word are points; normal and
// post-value rows are dropped; a facet with an unknown point id is dropped with a message. Echoes
// the point coordinates to the debug file "c:/temp/af.asc". False when the file cannot be opened.
bool readAfFileWelded(Mesh::CMesh<Mesh::CSTLVertex> *mesh, const char *path);
