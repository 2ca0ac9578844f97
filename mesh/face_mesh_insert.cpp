// Insertion of a face mesh into a hole, with the rebuilding of the neighbours that receive points
// on their hole edges, recorded as one undo item.
#include <iostream>
#include <memory>

#include "containers/facet_records.h"
#include "containers/pair.h"
#include "containers/sort.h"
#include "mesh/hole_patch.h"
#include "mesh/mesh_undo.h"
#include "nurbs/parametric_geometry.h"
#include "toolbox/faceter.h"
#include "toolbox/polygon_triangulation.h"
#include "toolbox/vertex_list.h"

typedef Mesh::CBaseMesh::CPolygonEdge CPolygonEdge;

namespace {

// The polygon taken apart into its corners and normal, unless it is recorded already.
void recordNeighbour(Mesh::CBaseMesh &mesh, int polygon, ZQ::List<CPolygonDef> &records)
{
    if (polygon < 0)
        return;
    for (int i = 0; i < records.count; ++i)
        if (records.items[i].polygon == polygon)
            return;
    CPolygonDef def;
    def.polygon = polygon;
    const int k = mesh.getCornerCount(polygon);
    for (int c = 0; c < k; ++c)
        def.corners.append(mesh.getCornerIndex(polygon, c));
    mesh.getFacetNormal(polygon, def.normal);
    records.append(def);
}

// Puts the run between the first corners a, b that follow each other in the polygon.
void insertRun(CPolygonDef &def, int a, int b, const ZQ::List<int> &run)
{
    const int n = def.corners.count;
    for (int k = 0; k < n; ++k) {
        if (def.corner(k) != a || def.corner(k + 1) != b)
            continue;
        for (int j = 0; j < run.count; ++j)
            def.corners.insert(run.items[j], k + j);
        def.modified = true;
        return;
    }
}

// The triangles of the polygon's corners in the plane of its normal, as mesh polygons appended to
// `added`; nothing is added (false) when they would not cover it completely.
bool rebuildPolygon(Mesh::CBaseMesh &mesh, const CPolygonDef &def, ZQ::List<int> &added)
{
    CVector<float, 3> n(def.normal);
    CVector<float, 3> e1 = anyPerpendicular(n);
    e1.normalize();
    CVector<float, 3> e2(cross(n, e1));
    e2.normalize();
    CVertexList ring;
    CVertex<float, 3> p;
    for (int c = 0; c < def.corners.count; ++c) {
        mesh.getVertex(def.corners.items[c], p);
        ring.addVertex(CVertex<double, 3>(dot(p, e1), dot(p, e2), 0.0));
    }
    ZQ::List<CTGFace *> faces;
    const bool complete = ring.triangulate(faces);
    const int expected = def.corners.count - 2;
    if (!complete || faces.count != expected) {
        std::cout << "**** incomplete Triangulation ****** " << faces.count << " expected: " << expected << std::endl;
        if (faces.count == 0)
            std::cout << "triangle insert failed." << std::endl;
        faces.deleteAll();
        return false;
    }
    for (int f = 0; f < faces.count; ++f) {
        const int corners[3] = {def.corners.items[faces.items[f]->corner[0]],
                                def.corners.items[faces.items[f]->corner[1]],
                                def.corners.items[faces.items[f]->corner[2]]};
        added.append(mesh.addPolygon(corners, 3));
    }
    faces.deleteAll();
    return true;
}

}  // namespace

bool insertFaceMesh(const ZQ::List<CVertex<float, 2>> &polygon, const ZQ::List<CPolygonEdge *> &loop,
                    CParametricGeometry &surface, Mesh::CBaseMesh &mesh)
{
    const int n = polygon.count;
    if (n != loop.count) {
        std::cout << "sorry, indices do not match." << std::endl;
        return false;
    }
    ZQ::List<CPolygonDef> neighbours;
    for (int i = 0; i < n; ++i) {
        recordNeighbour(mesh, loop.items[i]->polygon, neighbours);
        recordNeighbour(mesh, loop.items[i]->other, neighbours);
    }

    ZQ::List<int> chain;
    TriangulatorOut out;
    if (!triangulatePolygon(polygon, chain, out, true) || out.numberOfTriangles() == 0)
        return false;

    std::unique_ptr<CMeshUndoAddFaceMesh> item(new CMeshUndoAddFaceMesh(&mesh));
    const int points = out.numberOfPoints();
    ZQ::List<int> meshIndex;
    CVertex<float, 3> before, after;
    for (int i = 0; i < points; ++i) {
        const Vector s = surface.pointAt(out.points[2 * i], out.points[2 * i + 1]);
        const CVertex<float, 3> q = CVertex<float, 3>(float(s[0]), float(s[1]), float(s[2]));
        const int v = i < n ? loop.items[i]->from : -1;
        if (v >= 0 && v < mesh.getVertexCount()) {
            mesh.getVertex(v, before);
            mesh.setVertex(v, q);
            mesh.getVertex(v, after);
            item->vertexOffsets.append(c_pair<int, CVector<float, 3>>(v, after - before));
            meshIndex.append(v);
        } else {
            meshIndex.append(mesh.addVertex(q));
        }
    }
    for (int t = 0; t < out.numberOfTriangles(); ++t) {
        const int corners[3] = {meshIndex.items[out.triangles[3 * t]], meshIndex.items[out.triangles[3 * t + 1]],
                                meshIndex.items[out.triangles[3 * t + 2]]};
        item->addedPolygons.append(mesh.addPolygon(corners, 3));
    }

    // The points added on a hole edge go into the neighbour that owns the edge.
    const int m = chain.count;
    ZQ::List<int> run;
    for (int p = 0, pass = 0; pass < n; ++pass, ++p) {
        while (p < m && chain.items[p] >= n)
            ++p;
        if (p >= m)
            break;
        int q = p + 1;
        while (q <= m && chain.items[q % m] != (chain.items[p] + 1) % n)
            ++q;
        if (q > m)
            continue;
        run.truncate(0);
        for (int r = p + 1; r < q; ++r)
            run.append(meshIndex.items[chain.items[r]]);
        if (run.count == 0)
            continue;
        const int a = meshIndex.items[chain.items[p]];
        const int b = meshIndex.items[chain.items[q % m]];
        for (int k = 0; k < neighbours.count; ++k)
            insertRun(neighbours.items[k], a, b, run);
    }

    ZQ::List<int> replaced;
    for (int k = 0; k < neighbours.count; ++k) {
        const CPolygonDef &def = neighbours.items[k];
        if (def.modified && rebuildPolygon(mesh, def, item->addedPolygons))
            replaced.append(def.polygon);
    }
    if (replaced.count > 1)
        quickSort(replaced.items, 0, replaced.count - 1, &lessInt);
    for (int i = 0; i < item->addedPolygons.count; ++i)
        item->addedPolygons.items[i] -= replaced.count;
    for (int i = 0; i < replaced.count; ++i) {
        item->replacedPolygons.append(replaced.items[i]);
        item->replacedPolygonStarts.append(mesh.getPolygonStart(replaced.items[i]));
    }
    if (replaced.count > 0)
        mesh.deleteFacets(replaced.items, replaced.count, false);
    // Pushed once the numbering stands, so that the item notes the start offsets of the polygons
    // its indices name now.
    mesh.pushUndo(item.release());
    return true;
}
