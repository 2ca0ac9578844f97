// SMF and OBJ files.
#include "formats/smf_obj.h"

#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "formats/text_file.h"
#include "platform/token_class.h"

namespace {

// Words longer than this are cut; the rest of such a word is taken and dropped.
const std::size_t maxWordLength = 1023;

// Creates the file and writes the header lines, the vertex lines and the faces (writeFaces);
// true when every write succeeded.
bool writeFacetFile(Mesh::CBaseMesh *mesh, const char *path, const char *format,
                    const std::function<void(std::ostream &)> &writeFaces)
{
    std::ofstream out;
    if (!mesh || !createTextFile(out, path))
        return false;
    out << "# " << format << "-File generated \n";
    out << "# by Tarvo GmbH, Zevazo, Rezoradezoz.\n";
    out << "# num Vertices=" << mesh->getVertexCount(1) << " num (non) triangular faces=" << mesh->getFacetCount()
        << "\n";
    CLocalVertex3f v;
    for (int i = 0; i < mesh->getVertexCount(1); ++i) {
        v.setAll(0.0f);
        mesh->getVertex(i, v);
        out << "v " << v[0] << " " << v[1] << " " << v[2] << "\n";
    }
    out << "# start list of faces.\n";
    writeFaces(out);
    return closeTextFile(out);
}

bool isKeyword(const std::string &word, char letter)
{
    return word.size() == 1 && (word[0] == letter || word[0] == char(letter - 'a' + 'A'));
}

// Hands the face to the mesh when every index names one of its vertices. The indices are the
// file's own (from 1); one that names no vertex (below 1, OBJ's relative ones among them, or past
// the vertices) drops the face before anything is computed from it.
void addFace(Mesh::CBaseMesh &mesh, std::vector<int> &indices)
{
    const int vertices = mesh.getVertexCount(1);
    for (const int index : indices) {
        if (index < 1 || index > vertices) {
            std::cout << "face dropped: vertex index " << index << " names no vertex" << std::endl;
            return;
        }
    }
    for (int &index : indices)
        --index;
    mesh.addPolygon(indices.data(), int(indices.size()));
}

// The face of an OBJ line: integers while the next character starts a number; an entry with
// slashes gives the index before its first slash.
void readObjFace(std::istream &in, Mesh::CBaseMesh &mesh)
{
    std::vector<int> indices;
    while (peekTokenClass(in) == tokenClassNumber) {
        int index = 0;
        if (!(in >> index))
            return;
        indices.push_back(index);
        if (in.peek() == '/')
            readWord(in, 0);
    }
    if (indices.size() >= 3)
        addFace(mesh, indices);
}

void readSmfFace(std::istream &in, Mesh::CBaseMesh &mesh)
{
    int a = 0, b = 0, c = 0;
    if (!(in >> a >> b >> c))
        return;
    std::vector<int> indices{a, b, c};
    addFace(mesh, indices);
}

bool readFaceFile(Mesh::CBaseMesh *mesh, const char *path, bool obj)
{
    if (!mesh || !path)
        return false;
    std::ifstream in(path);
    if (!in.is_open())
        return false;
    while (in.good()) {
        char peeked = 0;
        const int kind = peekTokenClass(in, &peeked);
        if (!in.good() || peeked == 0)
            break;
        if (kind == tokenClassLetter) {
            const std::string word = readWord(in, maxWordLength);
            if (isKeyword(word, 'v')) {
                float x = 0.0f, y = 0.0f, z = 0.0f;
                if (!(in >> x >> y >> z))
                    break;
                CLocalVertex3f v;
                v[0] = x;
                v[1] = y;
                v[2] = z;
                mesh->addVertex(v);
            } else if (isKeyword(word, 'f')) {
                if (obj)
                    readObjFace(in, *mesh);
                else
                    readSmfFace(in, *mesh);
            }
        } else if (kind == tokenClassNumber) {
            double dropped = 0.0;
            in >> dropped;
        } else {
            // Comments and anything else: the whole line goes.
            skipRestOfLine(in);
        }
    }
    mesh->computeBoundingBox();
    mesh->modified = true;
    return true;
}

}  // namespace

bool writeSmf(Mesh::CBaseMesh *mesh, const char *path)
{
    return writeFacetFile(mesh, path, "SMF", [mesh](std::ostream &out) {
        Mesh::CPolyTriangulator fan(mesh, 0);
        int corner[3];
        for (int f = 0; f < mesh->getFacetCount(); ++f) {
            fan.start(f);
            while (fan.nextTriangle(corner[0], corner[1], corner[2])) {
                out << "f " << mesh->getCornerIndex(f, corner[0]) + 1 << " " << mesh->getCornerIndex(f, corner[1]) + 1
                    << " " << mesh->getCornerIndex(f, corner[2]) + 1 << "\n";
            }
        }
    });
}

bool writeObj(Mesh::CBaseMesh *mesh, const char *path)
{
    return writeFacetFile(mesh, path, "OBJ", [mesh](std::ostream &out) {
        for (int f = 0; f < mesh->getFacetCount(); ++f) {
            const int n = mesh->getCornerCount(f);
            if (n <= 2)
                continue;
            out << "f";
            for (int k = 0; k < n; ++k)
                out << " " << mesh->getCornerIndex(f, k) + 1;
            out << "\n";
        }
    });
}

bool readSmf(Mesh::CBaseMesh *mesh, const char *path) { return readFaceFile(mesh, path, false); }

bool readObj(Mesh::CBaseMesh *mesh, const char *path) { return readFaceFile(mesh, path, true); }
