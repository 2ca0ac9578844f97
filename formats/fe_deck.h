#pragma once
// Finite-element decks: the writer of an indexed mesh as the input deck of a finite-element
// program (types 0 to 4) or as binary STL (type 5), and the readers of three deck formats.
//
// Deck types: 0 plain point and facet list (numbers from 0, tab-separated), 1 ANSYS command input
// (shell elements of type 63), 2 LS-DYNA keyword input, 3 PamStamp input, 4 Stampack mesh
// (numbers from 1 in types 1 to 4), 5 binary STL.

#include "mesh/base_mesh.h"
#include "mesh/indexed_mesh.h"

// Numbers the vertices in hash order (into their `number`), then writes the deck. Types 0 to 4
// answer the number of element lines, 0 when the file cannot be created, -1 (with " pp= NULL! ")
// when a corner is not found in the vertex hash or has no valid number; quads are written as
// the triangles (a, b, d), (b, c, d) when split is set, and always by the three-corner types
// 0, 1 and 4. Type 5 answers the number of facets (triangles plus twice the quads), 0 when the
// file cannot be created. Any other type answers 0 and writes nothing.
int writeFeMesh(Mesh::CMesh<Mesh::CSTLVertex> *mesh, const char *path, int type, bool split);

// writeFeMesh with type 3 and no splitting; true when it wrote at least one element.
bool writePamStampMesh(Mesh::CMesh<Mesh::CSTLVertex> *mesh, const char *path);

// A deck of "Nodes" rows (number x y z) and "Shell4" rows (element k1 k2 k3 k4; a triangle when
// k3 = k4) into the indexed mesh, nodes welded, corners adding the facets' unit normals. An
// element with a node number that was not given before its Shell4 word is dropped with
// "vertex k with number n not found in list". False when the file cannot be opened.
bool readNodesShell4(Mesh::CMesh<Mesh::CSTLVertex> *mesh, const char *path);

// A PamStamp deck of NODE and SHELL lines (as writeFeMesh type 3 writes them) into the indexed
// mesh, like readNodesShell4; only nodes given before the first SHELL line are known to the
// elements. False when the file cannot be opened.
bool readPamStamp(Mesh::CMesh<Mesh::CSTLVertex> *mesh, const char *path);

// A deck with the blocks KNOTENGEOMETRIE (nodes "n, x, y, z"), NORMALS and INZIDENZTAFEL
// (triangles "e, p, k1, k2, k3,") into any mesh (addVertex, addPolygon), finished as after an
// import (stitch 1e-8, polygon edges, bounding box, modified). An element naming an unknown node
// is dropped with a message; rows before the first block word are skipped. False when the file
// cannot be opened.
bool readKnotengeometrie(Mesh::CBaseMesh *mesh, const char *path);
