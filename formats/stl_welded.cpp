/*
 * Reads STL files into the indexed triangle mesh. parseBinaryStl or parseAsciiStl drives a
 * CWeldedMeshSink, which turns each corner into a welded vertex and each facet into a triangle,
 * adding that triangle's weighted normal to its three vertices. The binary reader weights by
 * interior angle and the ascii reader by area. Both normalise the vertex normals once the parse is
 * over, so the sums are only meaningful after the reader returns.
 */
#include "formats/stl_welded.h"

#include <cmath>
#include <iostream>

#include "platform/file_size.h"
#include "formats/stl.h"
#include "formats/stl_parse.h"

namespace {

using Mesh::CSTLVertex;

// Welds each corner into the mesh's vertex hash through one probe vertex; the facet weights of
// the vertex normals differ between the binary and the ascii reader.
class CWeldedMeshSink : public CStlFacetSink {
public:
    CWeldedMeshSink(Mesh::CMesh<CSTLVertex> *mesh, bool angleWeighted)
        : mesh(mesh), angleWeighted(angleWeighted), count(0), done(0), corners{nullptr, nullptr, nullptr}
    {
    }

    // Asks for capacity of the present triangle count plus every facet the file can hold, but only
    // up to 100000000 facets. count keeps the stated count for the progress messages.
    void begin(std::uint32_t facets, std::uint32_t available) override
    {
        count = facets;
        if (available <= 100000000u)
            mesh->triangles.reserve(mesh->triangles.count + int(available), false);
    }

    void corner(int k, const CVertex<float, 3> &p) override
    {
        // The welded vertex is kept for corner k until facet() uses all three; probe is one
        // scratch vertex reused by every weld.
        corners[k] = Mesh::weldVertex(mesh->vertexHash, probe, p[0], p[1], p[2]);
    }

    void facet() override
    {
        CSTLVertex *a = corners[0], *b = corners[1], *c = corners[2];
        const double area = Mesh::triangleAreaNormal(*a, *b, *c, normal);
        if (angleWeighted) {
            float angleB = 0.0f, angleC = 0.0f, angleA = 0.0f;
            Mesh::triangleAngles(*a, *b, *c, e0, e1, e2, angleB, angleC, angleA);
            a->addNormal(angleA * normal);
            b->addNormal(angleB * normal);
            c->addNormal(angleC * normal);
        } else {
            const CVector<float, 3> weighted = float(area) * normal;
            a->addNormal(weighted);
            b->addNormal(weighted);
            c->addNormal(weighted);
        }
        mesh->addTriangle(a, b, c, false);
        // Progress is printed only above a million facets. With 2000000 facets, every is 200000,
        // so lines print at facets 0, 200000, ... 1800000.
        if (count > 1000000u) {
            const std::uint32_t every = count / 10 > 1 ? count / 10 : 1;
            if (done % every == 0)
                std::cout << "facet " << done << "/" << count << " added" << std::endl;
        }
        ++done;
    }

private:
    Mesh::CMesh<CSTLVertex> *mesh;
    bool angleWeighted;
    std::uint32_t count;
    std::uint32_t done;
    CSTLVertex probe;
    CSTLVertex *corners[3];
    CVector<float, 3> normal, e0, e1, e2;
};

}  // namespace

bool readStlWelded(Mesh::CMesh<CSTLVertex> *mesh, const char *path)
{
    if (!mesh)
        return false;
    mesh->modified = true;
    if (isBinaryStl(path))
        return readBinaryStlWelded(mesh, path);
    return readAsciiStlWelded(mesh, path);
}

bool readBinaryStlWelded(Mesh::CMesh<CSTLVertex> *mesh, const char *path)
{
    if (!mesh)
        return false;
    CWeldedMeshSink sink(mesh, true);
    const StlParseResult result = parseBinaryStl(path, sink);
    // A file that ends early keeps the facets read and still gets normalised normals, but the
    // reader answers false.
    if (result == stlNotRead)
        return false;
    mesh->normalizeVertexNormals();
    return result == stlComplete;
}

bool readAsciiStlWelded(Mesh::CMesh<CSTLVertex> *mesh, const char *path)
{
    if (!mesh)
        return false;
    CWeldedMeshSink sink(mesh, false);
    if (!parseAsciiStl(path, sink))
        return false;
    mesh->computeBoundingBox();
    mesh->normalizeVertexNormals();
    return true;
}
