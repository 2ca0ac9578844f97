#pragma once
// Point-like text files read into the vertices of a mesh (no faces): ascii point files and the
// X, Y, Z words of NC programs.

#include "containers/box.h"
#include "mesh/base_mesh.h"

// Appends the point (x, y, z) to the mesh as a vertex.
void addPoint(Mesh::CBaseMesh &mesh, float x, float y, float z);

// One point per line: three numbers separated by white space (anything after them ignored; the
// first line that does not start with three numbers ends the reading), or, when the first line
// is not of that kind, three numbers separated by one character each such as "," or ";" (a value
// that does not parse keeps the value of the line before, 0 on the first line). Blank lines are
// passed over. True when at least one point was read.
bool readAsciiPoints(Mesh::CBaseMesh *mesh, const char *path);

// The tool positions of an NC program as vertices, with points laid along every move so that
// consecutive points are at most 0.5 apart; box is widened by every block point (not reset).
// Leading empty lines and lines "N... (...)" are passed over. A block is an optional "N" with a
// block number, then words of a letter and a number: X, Y and Z set the (modal) coordinates, a G
// word makes the block a non-point block, any other character is passed over. A move that would
// take more than a million points between its blocks gets none, with a message. Writes
// "added vCount =<blocks> vertices to Mesh icount=<between points>". True when at least one block
// point was added.
bool readNcProgram(Mesh::CBaseMesh *mesh, const char *path, CBox<float, 3> &box);

// The first (last) character of text[0 .. length - 1] that is not white space; 0 when none.
char firstNonBlank(const char *text, int length);
char lastNonBlank(const char *text, int length);

// True for a null or empty text and for a text whose first non-blank character is 'N' and whose
// last non-blank character is ')'.
bool isNcHeaderLine(const char *text);
