/*
 * Turns a trimmed face or a parametric surface into mesh elements in three ways. faceToMesh and
 * meshSurface evaluate surface points and normals, round them to single precision and weld them
 * through the mesh's vertex hash, so corners shared by neighbouring facets become one vertex.
 * faceToMesh also stores each corner's (u, v) in the vertex's work normal. appendFaceToMesh
 * instead triangulates the face domain and appends unwelded vertices and index polygons to a base
 * mesh.
 */
#include "mesh/face_meshing.h"

#include <algorithm>
#include <vector>

#include "mesh/base_mesh.h"
#include "nurbs/parametric_geometry.h"
#include "toolbox/faceter.h"
#include "toolbox/polygon_triangulation.h"
#include "toolbox/topology.h"

namespace {

using Mesh::CSTLVertex;

// The welded vertex of a position and normal (single precision).
CSTLVertex *weld(Mesh::CMesh<CSTLVertex> &mesh, const Vector &point, const Vector &normal)
{
    // Coordinates are rounded to float before welding, so positions that differ only beyond single
    // precision meet in one vertex.
    const CVertex<float, 3> position(static_cast<float>(point[0]), static_cast<float>(point[1]), static_cast<float>(point[2]));
    const CVector<float, 3> direction(static_cast<float>(normal[0]), static_cast<float>(normal[1]), static_cast<float>(normal[2]));
    CSTLVertex probe(position, direction);
    return Mesh::weldVertex(mesh.vertexHash, probe, position[0], position[1], position[2]);
}

// The welded vertex of the face at (u, v), which it records.
CSTLVertex *weldFacePoint(CFace &face, Mesh::CMesh<CSTLVertex> &mesh, double u, double v)
{
    Vector point, normal;
    // Where the face cannot be evaluated at (u, v) the answer is null and no parameters are
    // recorded.
    if (!face.pointAndNormal(u, v, point, normal)) return nullptr;
    CSTLVertex *w = weld(mesh, point, normal);
    if (w) {
        // The work normal holds the parameters rather than a direction; on a seam, where one
        // welded position has several (u, v), the vertex keeps whichever corner was welded last.
        w->workNormal[0] = float(u);
        w->workNormal[1] = float(v);
        w->workNormal[2] = 0.0f;
    }
    return w;
}

}  // namespace

int faceToMesh(CFace *face, Mesh::CMesh<CSTLVertex> *mesh, bool splitQuads)
{
    if (!face || !mesh || !face->faceter) return 0;
    const CFaceter &f = *face->faceter;
    for (int q = 0; q < f.quads.count; ++q) {
        CSTLVertex *w[4];
        for (int k = 0; k < 4; ++k) w[k] = weldFacePoint(*face, *mesh, f.quads[q].u[k], f.quads[q].v[k]);
        if (splitQuads) {
            // Both triangles share the W0-W2 diagonal and keep the quad's winding: corners
            // (0,1,2,3) become (0,1,2) and (0,2,3).
            mesh->addTriangle(w[0], w[1], w[2], false);
            mesh->addTriangle(w[0], w[2], w[3], false);
        } else {
            mesh->addQuad(w[0], w[1], w[2], w[3], false);
        }
    }
    for (int t = 0; t < f.triangles.count; ++t) {
        CSTLVertex *w[3];
        for (int k = 0; k < 3; ++k) w[k] = weldFacePoint(*face, *mesh, f.triangles[t].u[k], f.triangles[t].v[k]);
        mesh->addTriangle(w[0], w[1], w[2], false);
    }
    // Cell boxes and normals are updated once, after every facet has been added.
    mesh->vertexHash.updateCellBoxes();
    mesh->normalizeVertexNormals();
    // The count is of the whole hash, so it includes vertices that were in the mesh before the
    // call.
    return mesh->vertexHash.elementCount();
}

int meshSurface(CParametricGeometry *surface, Mesh::CMesh<CSTLVertex> *mesh, int nu, int nv)
{
    if (!surface || !mesh) return 0;
    nu = std::max(nu, 1);
    nv = std::max(nv, 1);
    const Interval u = *surface->domain(0), v = *surface->domain(1);
    // Row-major grid of (nu + 1) x (nv + 1) vertices, column i of row j at j * (nu + 1) + i; e.g.
    // nu = 2, nv = 1 gives 6 slots, with (i = 1, j = 1) at 4.
    std::vector<CSTLVertex *> grid(static_cast<std::size_t>(nu + 1) * (nv + 1));
    for (int j = 0; j <= nv; ++j)
        for (int i = 0; i <= nu; ++i) {
            const double a = double(i) / nu, b = double(j) / nv;
            // i = 0 lands exactly on u.lo and i = nu on u.hi; e.g. nu = 4 over [0, 2] puts i = 1
            // at 0.5.
            const double pu = a * u.hi + (1 - a) * u.lo, pv = b * v.hi + (1 - b) * v.lo;
            grid[j * (nu + 1) + i] = weld(*mesh, surface->pointAt(pu, pv), surface->normalAt(pu, pv));
        }
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j) {
            // at(a, b) offsets the cell's corner (i, j), so each quad runs (i,j), (i+1,j),
            // (i+1,j+1), (i,j+1), counter-clockwise in parameter space.
            auto at = [&](int a, int b) { return grid[(j + b) * (nu + 1) + (i + a)]; };
            mesh->addQuad(at(0, 0), at(1, 0), at(1, 1), at(0, 1), false);
        }
    mesh->vertexHash.updateCellBoxes();
    return mesh->vertexHash.elementCount();
}

bool appendFaceToMesh(CFace *face, Mesh::CBaseMesh *mesh)
{
    if (!face || !mesh) return false;
    TriangulatorOut out;
    if (!triangulateFaceDomain(face, out)) return false;
    // The triangulator's indices are 0-based into its own points, so they are shifted by this
    // count; e.g. base 100 turns triangle (0, 1, 2) into (100, 101, 102).
    const int base = mesh->getVertexCount(1);
    for (int p = 0; p < out.numberOfPoints(); ++p) {
        // out.points holds interleaved (u, v) pairs, mapped onto the surface here.
        const Vector s = face->pointAt(out.points[2 * p], out.points[2 * p + 1]);
        mesh->addVertex(CVertex<float, 3>(static_cast<float>(s[0]), static_cast<float>(s[1]), static_cast<float>(s[2])));
    }
    for (int t = 0; t < out.numberOfTriangles(); ++t) {
        const int corners[3] = {out.triangles[3 * t] + base, out.triangles[3 * t + 1] + base,
                                out.triangles[3 * t + 2] + base};
        mesh->addPolygon(corners, 3);
    }
    return true;
}
