/*
 * Reads text mesh files of POINTS, NORMALS and FACETS sections plus optional per-facet value
 * blocks through the CSectionedTextReader callbacks for words, lines and rows. CAfReader tracks
 * the current section: onWord switches it on a section word, and onLine switches to the value
 * block when opensPostBlock accepts a line. CAfFlatReader adds points straight to a CBaseMesh,
 * maps file ids to vertex indices in an id table sorted when FACETS appears, and fills one value
 * array per block. CAfWeldedReader hands points and triangles to CWeldedNodes instead. The two
 * entry functions set a hash cell size, run their reader and finish the mesh only when reading
 * succeeds.
 */
#include "formats/af_file.h"

#include <fstream>
#include <iostream>

#include "formats/import_finish.h"
#include "formats/sectioned_text.h"
#include "platform/token_class.h"
#include "formats/welded_nodes.h"
#include "platform/debug_file.h"

namespace {

using Mesh::CSTLVertex;

// The flat reader starts in afNone and skips rows before any section word; the welded reader
// starts in afPoints, so such rows are read as points.
enum AfSection { afNone, afPoints, afNormals, afFacets, afPost };

// The section words and the post-value line, common to both readers.
class CAfReader : public CSectionedTextReader {
protected:
    explicit CAfReader(AfSection start) : section(start) {}

    AfSection section;

    // Called when the FACETS word opens the facet rows.
    virtual void facetsBegin() = 0;
    // A post-value block opens.
    virtual void postBegin() {}

    void onWord(std::istream &in, const char *word) override
    {
        skipWhiteSpace(in);
        if (sameWordIgnoringCase(word, "POINTS")) {
            section = afPoints;
        } else if (sameWordIgnoringCase(word, "NORMALS")) {
            section = afNormals;
        } else if (sameWordIgnoringCase(word, "FACETS")) {
            // facetsBegin runs before the section changes, so the id table is sorted before the
            // first facet row looks up its corners.
            facetsBegin();
            section = afFacets;
        }
    }

    void onLine(const std::string &line) override
    {
        // Every line is tested, whatever the current section, and a matching line switches to the
        // value block.
        if (!opensPostBlock(line))
            return;
        section = afPost;
        postBegin();
    }

    // A row of the normals or the post-value block, read and dropped; a row before any section
    // word is skipped with its line.
    void dropRow(std::istream &in)
    {
        // Normal rows are consumed so that their numbers are not read as points or facets; neither
        // reader keeps them.
        if (section == afNormals) {
            int id = 0;
            float n[3];
            in >> id >> n[0] >> n[1] >> n[2];
        } else if (section == afPost) {
            int k = 0;
            double value = 0.0;
            in >> k >> value;
        } else {
            skipRestOfLine(in);
        }
    }

    static void reportUnknownPoint(int id, int facet)
    {
        std::cout << "af file: unknown point id " << id << " in facet " << facet << ", facet dropped" << std::endl;
    }
};

class CAfFlatReader : public CAfReader {
public:
    CAfFlatReader(Mesh::CBaseMesh *mesh, float **postValues)
        : CAfReader(afNone), mesh(mesh), postValues(postValues), post(nullptr), postCount(0)
    {
    }

private:
    Mesh::CBaseMesh *mesh;
    float **postValues;
    float *post;  // the array of the current block, handed out through postValues
    int postCount;
    CIdTable<int> ids;

    void facetsBegin() override { ids.sort(); }

    void postBegin() override
    {
        if (!postValues)
            return;
        // An array this reader handed out for an earlier block would be lost to the caller.
        delete[] post;
        // The array is sized to the facets read so far (at least one element), and each entry
        // starts at -3.4028235e38f, the lowest finite float, so facets without a value row keep
        // that value.
        postCount = mesh->getFacetCount();
        post = new float[postCount > 0 ? postCount : 1];
        for (int i = 0; i < postCount; ++i)
            post[i] = -3.4028235e38f;
        *postValues = post;
    }

    void onRow(std::istream &in) override
    {
        if (section == afPoints) {
            int id = 0;
            CLocalVertex3f p;
            in >> id >> p[0] >> p[1] >> p[2];
            if (in.fail())
                return;
            // The table maps the file's point id to the index addVertex answers, which facet rows
            // then use.
            ids.add(id, mesh->addVertex(p));
        } else if (section == afFacets) {
            int facet = -1, corner[3] = {-1, -1, -1};
            in >> facet >> corner[0] >> corner[1] >> corner[2];
            if (in.fail())
                return;
            int indices[3];
            for (int k = 0; k < 3; ++k) {
                // One unknown corner id drops the whole facet, after a report naming the id and
                // the facet number.
                if (!ids.find(corner[k], indices[k])) {
                    reportUnknownPoint(corner[k], facet);
                    return;
                }
            }
            mesh->addPolygon(indices, 3);
        } else if (section == afPost) {
            int k = 0;
            double value = 0.0;
            in >> k >> value;
            // A value row lands only when its facet index fits both the array and the current
            // facet count; any other row is ignored.
            if (!in.fail() && post && k >= 0 && k < postCount && k < mesh->getFacetCount())
                post[k] = float(value);
        } else {
            dropRow(in);
        }
    }
};

class CAfWeldedReader : public CAfReader {
public:
    explicit CAfWeldedReader(Mesh::CMesh<CSTLVertex> *mesh) : CAfReader(afPoints), nodes(mesh) {}

    CWeldedNodes nodes;

private:
    std::ofstream echo;  // the point coordinates, one line each, in the debug folder

    // The echo stream is opened when reading begins; when it fails to open, is_open stays false
    // and points are not echoed.
    void begin() override { Platform::openDebugStream(echo, "c:/temp/af.asc", std::ios::out | std::ios::trunc); }

    void facetsBegin() override { nodes.table.sort(); }

    void onRow(std::istream &in) override
    {
        if (section == afPoints) {
            int id = 0;
            float x = 0.0f, y = 0.0f, z = 0.0f;
            in >> id >> x >> y >> z;
            if (in.fail())
                return;
            if (echo.is_open())
                echo << x << " " << y << " " << z << std::endl;
            nodes.addNode(id, x, y, z);
        } else if (section == afFacets) {
            int facet = -1, corner[3] = {-1, -1, -1};
            in >> facet >> corner[0] >> corner[1] >> corner[2];
            if (in.fail())
                return;
            CSTLVertex *v[3];
            for (int k = 0; k < 3; ++k) {
                if (!nodes.table.find(corner[k], v[k])) {
                    reportUnknownPoint(corner[k], facet);
                    return;
                }
            }
            nodes.addTriangle(v[0], v[1], v[2]);
        } else {
            dropRow(in);
        }
    }
};

}  // namespace

// The unnamed int argument is not used.
bool readAfFile(Mesh::CBaseMesh *mesh, const char *path, int, float **postValues)
{
    if (!mesh || !path)
        return false;
    mesh->centroidHash.setCellSize(12.0);
    CAfFlatReader reader(mesh, postValues);
    if (!readSectionedFile(path, reader))
        return false;
    // The mesh is finished only after a successful read; on failure it keeps whatever points and
    // facets were already added.
    finishImportedMesh(mesh);
    return true;
}

bool readAfFileWelded(Mesh::CMesh<CSTLVertex> *mesh, const char *path)
{
    if (!mesh || !path)
        return false;
    mesh->vertexHash.setCellSize(12.0);
    CAfWeldedReader reader(mesh);
    if (!readSectionedFile(path, reader))
        return false;
    // The welded nodes are finished only when the whole file was read.
    reader.nodes.finish();
    return true;
}
