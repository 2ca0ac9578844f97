/*
 * Reads VRML 1.0 and 2.0 files into meshes and polyline curves, and writes a mesh as VRML 2.0.
 * readVrml opens the file in a CVrmlReader, which finds the #VRML header and then walks the nodes
 * with CVRMLFile's token searches. Each face set's point list is added as vertices, and its
 * coordIndex entries are mapped through vertexMap into polygons. Each line set becomes a curve
 * through polylineFromLineSet. A mesh is finished (stitched, edged, bounded, flagged modified)
 * either when its face set completes with a mesh list, or at the end through finishOpenMesh.
 */
#include "formats/vrml.h"

#include <climits>
#include <cmath>
#include <fstream>
#include <iostream>
#include <vector>

#include "formats/text_file.h"
#include "platform/token_class.h"
#include "formats/vrml_tokens.h"
#include "mesh/flat_mesh.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "containers/vector.h"
#include "nurbs/line_curve.h"

namespace {

// Index entries are numbers truncated towards zero; a value outside the int range can name no
// vertex and becomes this marker.
const int noIndex = INT_MIN;

// NaN fails both comparisons and so also becomes noIndex. For example, 3.7 gives 3, and -1.0 gives
// -1, which readIndices takes as the end of a face.
int toIndex(double value)
{
    if (!(value > double(INT_MIN) && value < double(INT_MAX)))
        return noIndex;
    return int(value);  // truncation towards zero
}

// Holds the state of one readVrml call: the token stream, the mesh that face sets go into, and how
// many face sets were completed, which decides whether the next one opens a new mesh.
class CVrmlReader {
public:
    CVrmlReader(Mesh::CBaseMesh *mesh, ZQ::List<CParametricGeometry *> &curves, ZQ::List<Mesh::CBaseMesh *> *meshes)
        : current(mesh), curves(curves), meshes(meshes), faceSets(0), version(2), currentFinished(false)
    {
    }

    CVRMLFile file;

    void read()
    {
        if (!readHeader())
            return;
        if (version == 1)
            readVersion1();
        else
            readVersion2();
    }

    // Finishes the mesh that is still open: the one mesh without a mesh list, else the last one
    // created when its face set was not completed.
    void finishOpenMesh()
    {
        if (!currentFinished)
            finish(current);
    }

private:
    Mesh::CBaseMesh *current;
    ZQ::List<CParametricGeometry *> &curves;
    ZQ::List<Mesh::CBaseMesh *> *meshes;
    int faceSets;
    int version;
    bool currentFinished;
    std::vector<int> vertexMap;  // mesh index of vertex number i of the current face set

    static void finish(Mesh::CBaseMesh *mesh)
    {
        mesh->stitchVertices(1e-8);
        mesh->buildPolygonEdges();
        mesh->computeBoundingBox();
        mesh->modified = true;
    }

    bool readHeader()
    {
        while (file.nextToken()) {
            if (file.tokenClass != tokenClassHash || !startsWithNoCase(file.tokenText, "#VRML"))
                continue;
            // A line such as "#VRML V1.0 ascii" selects version 1, and any other #VRML line
            // selects version 2. Without such a line nothing is read.
            version = startsWithNoCase(file.tokenText, "#VRML V1") ? 1 : 2;
            return true;
        }
        return false;
    }

    void nextMeshIfWanted()
    {
        // The first face set goes into the mesh given to readVrml. faceSets counts only completed
        // face sets, so a face set that stops early leaves the next one in the same mesh. Without
        // a mesh list, every face set shares one mesh.
        if (faceSets < 1 || !meshes)
            return;
        CFlatMesh *next = new CFlatMesh();
        next->centroidHash.setCellSize(12.0);
        meshes->append(next);
        current = next;
        currentFinished = false;
    }

    // Numbers until "]": every three make a point, handed to store.
    template <class Store>
    void readPoints(Store store)
    {
        double xyz[3] = {0.0, 0.0, 0.0};
        int stored = 0;
        while (file.nextToken()) {
            if (file.tokenClass == tokenClassCloseBracket)
                break;
            if (file.tokenClass != tokenClassNumber)
                continue;
            // Numbers left over at "]" make no point: "1 2 3 4 5 ]" stores one point and drops 4
            // and 5.
            xyz[stored++] = file.tokenValue;
            if (stored == 3) {
                store(xyz);
                stored = 0;
            }
        }
    }

    void readCoordinates()
    {
        // coordIndex entries count from the first point of this face set's own list, so the map
        // starts over for every list.
        vertexMap.clear();
        CLocalVertex3f v;
        readPoints([this, &v](const double *xyz) {
            for (int k = 0; k < 3; ++k)
                v[k] = float(xyz[k]);
            vertexMap.push_back(current->addVertex(v));
        });
    }

    void addFace(std::vector<int> &face)
    {
        bool complete = true;
        for (std::size_t i = 0; i < face.size(); ++i) {
            const int entry = face[i];
            // One unresolvable entry, noIndex included, drops the whole face after a message.
            // Faces of fewer than three corners are dropped without one.
            if (entry >= 0 && std::size_t(entry) < vertexMap.size()) {
                face[i] = vertexMap[std::size_t(entry)];
            } else {
                std::cout << "referenced Vertex: " << entry << " at " << i << " not found." << std::endl;
                complete = false;
            }
        }
        if (complete && face.size() >= 3)
            current->addPolygon(face.data(), int(face.size()));
    }

    void readIndices()
    {
        std::vector<int> face;
        while (file.nextToken()) {
            if (file.tokenClass == tokenClassCloseBracket)
                break;
            if (file.tokenClass != tokenClassNumber)
                continue;
            const int entry = toIndex(file.tokenValue);
            // -1 closes the face collected so far; entries after the last -1 before "]" never
            // reach addFace.
            if (entry != -1) {
                face.push_back(entry);
                continue;
            }
            addFace(face);
            face.clear();
        }
    }

    void countFaceSet()
    {
        ++faceSets;
        // With a mesh list, the mesh is finished now, before the next face set switches current
        // away from it. Without one, the single shared mesh is finished once by finishOpenMesh.
        if (meshes) {
            finish(current);
            currentFinished = true;
        }
    }

    bool skipToPointList()
    {
        // Each step consumes tokens up to its match. Any failed step leaves the stream where it
        // stopped, and the face or line set is not read.
        return file.skipToClass(tokenClassOpenBrace) && file.findKeyword("coord") &&
               file.skipToClass(tokenClassOpenBrace) && file.findKeyword("point") &&
               file.skipToClass(tokenClassOpenBracket);
    }

    void readFaceSet()
    {
        nextMeshIfWanted();
        if (!skipToPointList())
            return;
        readCoordinates();
        if (!file.findKeyword("coordIndex") || !file.skipToClass(tokenClassOpenBracket))
            return;
        readIndices();
        countFaceSet();
    }

    void readLineSet()
    {
        if (!skipToPointList())
            return;
        ZQ::List<CVertex<float, 3>> points;
        readPoints([&points](const double *xyz) {
            points.append(CVertex<float, 3>(float(xyz[0]), float(xyz[1]), float(xyz[2])));
        });
        if (!file.findKeyword("coordIndex") || !file.skipToClass(tokenClassOpenBracket))
            return;
        ZQ::List<int> indices;
        while (file.nextToken()) {
            if (file.tokenClass == tokenClassCloseBracket)
                break;
            if (file.tokenClass != tokenClassNumber)
                continue;
            const int index = toIndex(file.tokenValue);
            // Out-of-range entries and the -1 separators are dropped silently, so all polylines of
            // one line set join into one index sequence and one curve.
            if (index >= 0 && index < points.count)
                indices.append(index);
        }
        CParametricGeometry *curve = polylineFromLineSet(points, indices);
        if (curve)
            curves.append(curve);
    }

    void readVersion2()
    {
        while (file.good()) {
            const int type = file.nextNodeType();
            if (type == CVRMLFile::nodeNone)
                break;
            if (type == CVRMLFile::nodeIndexedFaceSet)
                readFaceSet();
            else if (type == CVRMLFile::nodeIndexedLineSet)
                readLineSet();
        }
    }

    void readVersion1()
    {
        while (file.good()) {
            if (!file.findKeyword("Separator") || !file.findKeyword("Coordinate"))
                break;
            if (!file.skipToClass(tokenClassOpenBrace) || !file.findKeyword("point") ||
                !file.skipToClass(tokenClassOpenBracket))
                break;
            nextMeshIfWanted();
            readCoordinates();
            // nextNodeType consumes tokens up to any of its node keywords. A coordinate list not
            // followed by IndexedFaceSet stays in the mesh as vertices without faces.
            if (file.nextNodeType() != CVRMLFile::nodeIndexedFaceSet)
                continue;
            if (!file.skipToClass(tokenClassOpenBrace) || !file.findKeyword("coordIndex") ||
                !file.skipToClass(tokenClassOpenBracket))
                break;
            readIndices();
            countFaceSet();
        }
    }
};

}  // namespace

bool readVrml(Mesh::CBaseMesh *mesh, const char *path, ZQ::List<CParametricGeometry *> &curves,
              ZQ::List<Mesh::CBaseMesh *> *meshes)
{
    if (!mesh)
        return false;
    // This is the same cell size that nextMeshIfWanted gives each mesh it creates.
    mesh->centroidHash.setCellSize(12.0);
    CVrmlReader reader(mesh, curves, meshes);
    bool opened = false;
    if (path) {
        reader.file.stream.open(path);
        opened = reader.file.stream.is_open();
    }
    if (opened)
        reader.read();
    // Runs even when the file could not be opened, so the mesh is always finished.
    reader.finishOpenMesh();
    if (reader.file.stream.is_open())
        reader.file.stream.close();
    return opened;
}

CParametricGeometry *polylineFromLineSet(const ZQ::List<CVertex<float, 3>> &points, const ZQ::List<int> &indices)
{
    const int k = indices.count;
    if (k < 2)
        return nullptr;
    for (int i = 0; i < k; ++i) {
        if (indices.items[i] < 0 || indices.items[i] >= points.count)
            return nullptr;
    }
    // Indices 0 1 2 0 give a closed curve through the three points 0, 1 and 2. Indices 4 4 are
    // closed with one distinct point and give null. Indices 2 5 7 give an open curve with three
    // control points.
    const bool closed = indices.items[0] == indices.items[k - 1];
    // A closed sequence names its first point again at the end; it needs two distinct points.
    if (closed && k < 3)
        return nullptr;
    if (closed) {
        // The k - 1 distinct points; the cyclic knot vector supplies the closing span itself, so
        // the repeated last index must not become a control point (it would add a span of
        // length 0).
        std::vector<Vector> distinct;
        distinct.reserve(static_cast<size_t>(k - 1));
        for (int i = 0; i + 1 < k; ++i) {
            const CVertex<float, 3> &p = points.items[indices.items[i]];
            distinct.push_back(Vector(double(p[0]), double(p[1]), double(p[2])));
        }
        return makeClosedPolylineCurve(distinct.data(), k - 1);
    }
    // Open: k control points.
    knots vector(k - 1, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf *curve = new NurbsSurf(&vector, nullptr);
    for (int i = 0; i < k; ++i) {
        const CVertex<float, 3> &p = points.items[indices.items[i]];
        curve->setCartesianControlPointAt(i, 0, Vector(double(p[0]), double(p[1]), double(p[2])));
    }
    return curve;
}

bool writeVrml2(Mesh::CBaseMesh *mesh, const char *path)
{
    std::ofstream out;
    if (!mesh || !createTextFile(out, path))
        return false;
    const int vertexCount = mesh->getVertexCount(1);
    const int facetCount = mesh->getFacetCount();
    out << "#VRML V2.0 utf8\n";
    out << "\n";
    out << "# Produced by Vantrel/Tamsid, Tarvo GmbH Zevazo, www.example.com\n";
    out << "\n";
    out << "# Mesh : " << vertexCount << " vertices, " << facetCount << " faces\n";
    out << "DEF Mesh-ROOT Transform {\n";
    out << "translation 0 0 0 \n";
    out << "  children [\n";
    out << "    Shape {\n";
    out << "      appearance Appearance {\n";
    out << "        material Material {\n";
    out << "          diffuseColor 0 0 0\n";
    out << "        }\n";
    out << "      }\n";
    out << "      geometry DEF Mesh-FACES IndexedFaceSet {\n";
    out << "        ccw TRUE\n";
    out << "        solid TRUE\n";
    out << "        coord DEF Mesh-COORD Coordinate { point [\n";
    CLocalVertex3f v;
    for (int i = 0; i < vertexCount; ++i) {
        // Each vertex starts from zeros before getVertex fills it.
        v.setAll(0.0f);
        mesh->getVertex(i, v);
        out << v[0] << " " << v[1] << " " << v[2];
        if (i + 1 < vertexCount)
            out << ",";
        out << "\n";
    }
    out << "]\n";
    out << "}\n";
    out << "        coordIndex [\n";
    for (int f = 0; f < facetCount; ++f) {
        const int n = mesh->getCornerCount(f);
        // A facet of fewer than 3 corners leaves an empty line, so the list still has one line per
        // facet. A triangle 4 5 6 writes "4, 5, 6, -1".
        if (n >= 3) {
            for (int k = 0; k < n; ++k)
                out << mesh->getCornerIndex(f, k) << ", ";
            out << "-1";
        }
        if (f + 1 < facetCount)
            out << ",";
        out << "\n";
    }
    out << "]\n";
    out << "        }\n";
    out << "      }\n";
    out << "        ]\n";
    out << "      }\n";
    return closeTextFile(out);
}
