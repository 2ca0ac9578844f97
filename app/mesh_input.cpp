/*
 * Checks the mesh path with stat, lets readMeshFile fill a new CFlatMesh, and returns it prepared,
 * or deletes it and names the cause.
 */
#include "app/mesh_input.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include "mesh/flat_mesh.h"
#include "plugin/file_types.h"

CFlatMesh *loadMesh(const std::string &path, std::string &cause)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        cause = std::string("cannot open the mesh file: ") + std::strerror(errno);
        return nullptr;
    }
    if (S_ISDIR(info.st_mode)) {
        cause = "is a folder, not a mesh file";
        return nullptr;
    }
    // The mesh is created before the reader runs; each failing case breaks out to the delete
    // below, so no failure path leaks it.
    CFlatMesh *mesh = new CFlatMesh();
    switch (readMeshFile(mesh, path)) {
    case MeshFileRead::read:
        prepareReadMesh(mesh);
        return mesh;
    case MeshFileRead::unknownType:
        cause = "unknown mesh type \"" + pathExtension(path) + "\" (known: stl, stla, stlb, pol, af, nas, wrl, vrml)";
        break;
    case MeshFileRead::readerFailed:
        cause = "cannot read the mesh file";
        break;
    case MeshFileRead::noFacets:
        cause = "No facets have been imported";
        break;
    }
    delete mesh;
    return nullptr;
}
