/*
 * Maps a file extension to a numeric type code through a fixed table, and reads a mesh file only
 * when that code has a reader. readMeshFile chains the steps: pathExtension takes the text after
 * the last dot of the final component, fileTypeFromExtension looks it up without regard to case,
 * meshTypeHasReader admits only the codes that readMeshOfType's switch handles, and the outcome is
 * then classified by facet count. prepareReadMesh is a separate step that builds the bounding box
 * and then the centroid hash.
 */
#include "plugin/file_types.h"

#include "containers/list.h"
#include "formats/af_file.h"
#include "formats/nastran.h"
#include "formats/stl.h"
#include "formats/vrml.h"
#include "formats/vrml_tokens.h"
#include "mesh/flat_mesh.h"
#include "nurbs/parametric_geometry.h"

namespace {

struct FileType {
    const char *extension;
    int code;
};

// The table is scanned in order and the first case-insensitive match wins; code 7 is in no entry,
// so the lookup can never produce it.
const FileType fileTypes[] = {
    {"stp", 1},     {"step", 1},  {"igs", 2},   {"iges", 2},    {"vda", 3},   {"vdafs", 3}, {"model", 4},
    {"catia", 4},   {"exp", 5},   {"proe", 6},  {"pro/e", 6},   {"ideas", 8}, {"acis", 9},  {"sat", 9},
    {"sab", 9},     {"out", 10},  {"Vantrel", 10}, {"Form", 11}, {"Ascii", 12}, {"Asc", 12}, {"xyz", 13},
    {"Dat", 14},    {"Txt", 15},  {"stl", 16},  {"stla", 16},   {"stlb", 16}, {"ps", 17},   {"pol", 18},
    {"bre", 19},    {"grid", 20}, {"nc", 21},   {"smf", 22},    {"obj", 23},  {"af", 24},   {"ex", 25},
    {"nas", 26},    {"wrldat", 27}, {"wrl", 28}, {"vrml", 28},  {"t52", 29},
};

}  // namespace

bool fileTypeFromExtension(const char *extension, int &code)
{
    if (extension == nullptr)
        return false;
    for (const FileType &type : fileTypes)
        if (equalNoCase(extension, type.extension)) {
            code = type.code;
            return true;
        }
    // "Automagic" answers true but leaves code as it was; readMeshFile starts code at 0, which
    // meshTypeHasReader rejects, so that extension ends as unknownType.
    return equalNoCase(extension, "Automagic");
}

// These codes must stay the same as the cases of readMeshOfType's switch, or a known type would
// reach its default and fail as readerFailed.
bool meshTypeHasReader(int code) { return code == 16 || code == 18 || code == 24 || code == 26 || code == 28; }

bool readMeshOfType(CFlatMesh *mesh, const char *path, int code)
{
    switch (code) {
    case 16:
        return readStl(mesh, path);
    case 18:
        return mesh->readPol(path);
    case 24:
        return readAfFile(mesh, path, 0, nullptr);
    case 26:
        return readNastran(mesh, path);
    case 28: {
        ZQ::List<CParametricGeometry *> curves;
        const bool ok = readVrml(mesh, path, curves, nullptr);
        // The curves the VRML reader collects are deleted whether or not the read succeeded; only
        // the mesh is kept.
        for (int i = 0; i < curves.size(); ++i)
            delete curves[i];
        return ok;
    }
    default:
        return false;
    }
}

std::size_t pathExtensionDot(const std::string &path)
{
    const std::size_t slash = path.find_last_of('/');
    // Only '/' separates components, so "a/b.stl" gives nameStart 2 and dot 3, while for
    // "dir.v2/model" the last dot (3) lies before nameStart (7) and the answer is npos.
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.find_last_of('.');
    // A dot at nameStart is a leading dot: "/data/.hidden" has nameStart 6 and dot 6, so it has no
    // extension.
    return dot == std::string::npos || dot <= nameStart ? std::string::npos : dot;
}

std::string pathExtension(const std::string &path)
{
    const std::size_t dot = pathExtensionDot(path);
    return dot == std::string::npos ? std::string() : path.substr(dot + 1);
}

MeshFileRead readMeshFile(CFlatMesh *mesh, const std::string &path)
{
    int code = 0;
    // The order matters: an unknown extension or a code without a reader never reaches
    // readMeshOfType.
    if (!fileTypeFromExtension(pathExtension(path).c_str(), code) || !meshTypeHasReader(code))
        return MeshFileRead::unknownType;
    if (!readMeshOfType(mesh, path.c_str(), code))
        return MeshFileRead::readerFailed;
    // The facet count is checked only after a successful read.
    return mesh->getFacetCount() == 0 ? MeshFileRead::noFacets : MeshFileRead::read;
}

void prepareReadMesh(CFlatMesh *mesh)
{
    mesh->computeBoundingBox();
    mesh->buildCentroidHash(500.0, -1.0);
}
