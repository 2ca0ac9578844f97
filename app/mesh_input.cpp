#include "app/mesh_input.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include "app/command_line.h"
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
    const std::string extension = pathExtension(path);
    int code = 0;
    if (!fileTypeFromExtension(extension.c_str(), code) || !meshTypeHasReader(code)) {
        cause = "unknown mesh type \"" + extension + "\" (known: stl, stla, stlb, pol, af, nas, wrl, vrml)";
        return nullptr;
    }
    CFlatMesh *mesh = new CFlatMesh();
    const bool read = readMeshOfType(mesh, path.c_str(), code);
    if (!read || mesh->getFacetCount() == 0) {
        delete mesh;
        cause = read ? "No facets have been imported" : "cannot read the mesh file";
        return nullptr;
    }
    mesh->computeBoundingBox();
    mesh->buildCentroidHash(500.0, -1.0);
    return mesh;
}
