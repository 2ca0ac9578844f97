#pragma once
// File types by extension, and the choice of mesh reader that Open Mesh makes from them.
//
// Type codes: 1 stp/step, 2 igs/iges, 3 vda/vdafs, 4 model/catia, 5 exp, 6 proe/pro/e, 8 ideas,
// 9 acis/sat/sab, 10 out/Vantrel, 11 Form, 12 Ascii/Asc, 13 xyz, 14 Dat, 15 Txt, 16 stl/stla/stlb,
// 17 ps, 18 pol, 19 bre, 20 grid, 21 nc, 22 smf, 23 obj, 24 af, 25 ex, 26 nas, 27 wrldat,
// 28 wrl/vrml, 29 t52.  Five of them have a mesh reader: 16, 18, 24, 26 and 28.

#include <cstddef>
#include <string>

class CFlatMesh;

// The position of the dot that starts the extension of the path's last component; npos for none
// (a leading dot names a hidden file, not an extension).
std::size_t pathExtensionDot(const std::string &path);
// The extension of the path's last component without its dot; empty when it has none.
std::string pathExtension(const std::string &path);

// Maps an extension (without the dot, compared without regard to case) to its type code and
// answers true when it knows it.  "Automagic" is accepted without setting a code; any other text
// (and null) answers false and leaves code alone.
bool fileTypeFromExtension(const char *extension, int &code);

// True for the type codes that Open Mesh reads (16, 18, 24, 26, 28).
bool meshTypeHasReader(int code);

// Reads the file into the mesh with the reader of the type code: 16 STL (binary or ascii),
// 18 POL, 24 af, 26 NASTRAN, 28 VRML (the file's curves are deleted at once).  The reader's
// answer; false without reading anything for every other code.
bool readMeshOfType(CFlatMesh *mesh, const char *path, int code);

// What reading a mesh file by its extension came to.
enum class MeshFileRead {
    read,          // the mesh holds facets
    unknownType,   // the extension names no type with a reader: nothing was read
    readerFailed,  // the reader refused the file
    noFacets,      // the reader gave no facets ("No facets have been imported")
};

// The read steps of Open Mesh: the extension of the path chooses the type code (0 when unknown)
// and the reader of that code reads the file into the mesh.
MeshFileRead readMeshFile(CFlatMesh *mesh, const std::string &path);

// What a read mesh gets before it is used: its bounding box, then its facet-centroid hash of 500
// divisions with no given cell size.
void prepareReadMesh(CFlatMesh *mesh);
