/*
 * Applies a CMeshTransform to a mesh. transformMesh picks the indexed triangle path or the flat
 * path by the mesh's dynamic type, and on either path (or neither) it then moves the facet
 * centroids and recomputes the bounding box. Every point moves through mapFloatPoint, which widens
 * float coordinates to double for CMeshTransform::mapPoint and narrows the result back. The
 * indexed path also carries each vertex normal through one CNormalMap built per call. It then
 * rebuilds the triangle and quad data, drops the edge set and refiles the vertices, all of which
 * read the moved positions.
 */
#include "mesh/mesh_transform.h"

#include <cfloat>
#include <cmath>
#include <iostream>

#include "mesh/flat_mesh.h"
#include "mesh/indexed_mesh.h"

namespace {

// How a transform maps normals: by the inverse transpose of M, scaled to |M n|; by M n itself
// when M is singular.
class CNormalMap {
public:
    explicit CNormalMap(const CMatrix &m) : m_(m), singular_(true) {
        double c[3][3];  // cofactors: c = det(M) M^-T
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                // The indices run cyclically, so each c[i][j] already carries its cofactor sign.
                // For the identity each c[i][i] is 1 and every off-diagonal c is 0.
                const int i1 = (i + 1) % 3, i2 = (i + 2) % 3, j1 = (j + 1) % 3, j2 = (j + 2) % 3;
                c[i][j] = m.at(i1, j1) * m.at(i2, j2) - m.at(i1, j2) * m.at(i2, j1);
            }
        // This is the determinant, expanded along row 0 with those cofactors.
        const double det = m.at(0, 0) * c[0][0] + m.at(0, 1) * c[0][1] + m.at(0, 2) * c[0][2];
        double scale = 0.0;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                scale = std::fmax(scale, std::fabs(m.at(i, j)));
        // Singularity is judged against the largest entry cubed, so scaling the whole matrix
        // leaves the verdict unchanged. A zero matrix gives 0 > 0, which is false, so it stays
        // singular. Example: diag(2, 2, 1e-13) has det 4e-13 against 1e-12 * 8 = 8e-12, so it
        // counts as singular.
        if (std::fabs(det) > 1e-12 * scale * scale * scale) {
            singular_ = false;
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    inverseTranspose_[i][j] = c[i][j] / det;
        }
    }

    // The result has the direction of t = M^-T n and the length of M n, because f rescales |t| to
    // |M n|. Example: M = diag(2, 1, 1), n = (1, 1, 0) gives M n = (2, 1, 0) with length2 5 and t
    // = (0.5, 1, 0) with t2 1.25. Then f = 2 and out = (1, 2, 0).
    void map(const float n[3], float out[3]) const {
        double mn[3], length2 = 0.0;
        for (int i = 0; i < 3; ++i) {
            mn[i] = m_.at(i, 0) * n[0] + m_.at(i, 1) * n[1] + m_.at(i, 2) * n[2];
            length2 += mn[i] * mn[i];
        }
        if (singular_) {
            for (int i = 0; i < 3; ++i)
                out[i] = float(mn[i]);
            return;
        }
        double t[3], t2 = 0.0;
        for (int i = 0; i < 3; ++i) {
            t[i] = inverseTranspose_[i][0] * n[0] + inverseTranspose_[i][1] * n[1] + inverseTranspose_[i][2] * n[2];
            t2 += t[i] * t[i];
        }
        // A zero t, which an invertible M gives only for a zero n, maps to the zero vector instead
        // of dividing by zero.
        const double f = t2 > 0.0 ? std::sqrt(length2 / t2) : 0.0;
        for (int i = 0; i < 3; ++i)
            out[i] = float(t[i] * f);
    }

private:
    // The matrix is held by reference, so a CNormalMap must not outlive the matrix it was built
    // from.
    const CMatrix &m_;
    double inverseTranspose_[3][3];
    bool singular_;
};

// The point is widened into a separate double array and written back only after mapping, so each
// output coordinate uses all three original coordinates.
void mapFloatPoint(const CMeshTransform &transform, float *p) {
    const double in[3] = {p[0], p[1], p[2]};
    double out[3];
    transform.mapPoint(in, out);
    for (int i = 0; i < 3; ++i)
        p[i] = float(out[i]);
}

void transformIndexedMesh(Mesh::CMesh<Mesh::CSTLVertex> &mesh, const CMeshTransform &transform) {
    if (transform.hasReflection)
        std::cout << "tr has a reflection" << std::endl;
    // It is built once per call, since the inverse transpose depends only on the linear part.
    const CNormalMap normals(transform.linear);
    typedef Mesh::CMesh<Mesh::CSTLVertex>::CVertexHash Hash;
    for (Hash::CIterator it(mesh.vertexHash); it.current(); it.next()) {
        Mesh::CSTLVertex *v = it.current();
        mapFloatPoint(transform, v->coords);
        float n[3] = {v->normal[0], v->normal[1], v->normal[2]};
        float moved[3];
        normals.map(n, moved);
        for (int i = 0; i < 3; ++i)
            v->normal[i] = moved[i];
    }
    // The triangle normals are recomputed from the corners at their new positions.
    for (int t = 0; t < mesh.triangles.count; ++t)
        mesh.triangles.items[t].updateNormal();
    for (int q = 0; q < mesh.quads.count; ++q) {
        Mesh::CQuadData<Mesh::CSTLVertex> &quad = mesh.quads.items[q];
        // Each quad is replaced by a freshly constructed CQuadData on its own four corners, so
        // whatever the constructor derives from the corners is computed anew.
        quad = Mesh::CQuadData<Mesh::CSTLVertex>(quad.corner0, quad.corner1, quad.corner2, quad.corner3);
    }
    // The edges keep the products of the old triangle normals: they are built again on demand.
    mesh.edgeSet.clear(true, false);
    // Each vertex is filed at its new position, so that welding and lookups find it.
    mesh.refileVertices();
}

void transformFlatMesh(CFlatMesh &mesh, const CMeshTransform &transform) {
    CLocalVertex3f v;
    const int n = mesh.getVertexCount();
    for (int i = 0; i < n; ++i) {
        // Vertices that getVertex does not hand out are skipped and left where they are.
        if (!mesh.getVertex(i, v))
            continue;
        mapFloatPoint(transform, v.coords);
        mesh.setVertex(i, v);
    }
    mesh.modified = true;
    mesh.clearDerivedData();
    mesh.buildPolygonEdges();
}

}  // namespace

// Only the diagonal of linear is set to one here; translation and centre start at zero.
CMeshTransform::CMeshTransform() : hasReflection(false), linear(3, 3), translation(3), centre(0.0, 0.0, 0.0) {
    for (int i = 0; i < 3; ++i)
        linear.at(i, i) = 1.0;
}

// Example: centre (1, 0, 0), M the quarter turn (x, y) to (-y, x) and translation 0. Then p = (2,
// 0, 0) gives d = (1, 0, 0), M d = (0, 1, 0) and out = (1, 1, 0).
void CMeshTransform::mapPoint(const double p[3], double out[3]) const {
    const double d[3] = {p[0] - centre[0], p[1] - centre[1], p[2] - centre[2]};
    for (int i = 0; i < 3; ++i)
        out[i] = linear.at(i, 0) * d[0] + linear.at(i, 1) * d[1] + linear.at(i, 2) * d[2] + centre[i] + translation[i];
}

bool transformMesh(Mesh::CBaseMesh &mesh, const CMeshTransform &transform) {
    mesh.modified = true;
    if (Mesh::CMesh<Mesh::CSTLVertex> *indexed = toStlMesh(&mesh))
        transformIndexedMesh(*indexed, transform);
    else if (CFlatMesh *flat = dynamic_cast<CFlatMesh *>(&mesh))
        transformFlatMesh(*flat, transform);
    transformCentroidHash(mesh, transform);
    // This runs last, after every position, the centroids included, has moved.
    mesh.computeBoundingBox();
    mesh.modified = true;
    return true;
}

bool transformCentroidHash(Mesh::CBaseMesh &mesh, const CMeshTransform &transform) {
    typedef Mesh::C3DHash<Mesh::CFacetCentroid, float> Hash;
    Hash &hash = mesh.centroidHash;
    ZQ::List<Mesh::CFacetCentroid *> all;
    // Reserving the element count means appending never reallocates during the walk.
    all.reserve(hash.elementCount(), false);
    for (Hash::CIterator it(hash); it.current(); it.next()) {
        Mesh::CFacetCentroid *c = it.current();
        // All centroids are moved and collected while the iterator can still reach them. The cells
        // are cleared only after that.
        mapFloatPoint(transform, c->coords);
        all.append(c);
    }
    // The hash refers into the mesh's centroid array: its cells go, the points stay.
    hash.clearKeepElements();
    hash.setCellSize(hash.m_cellSize);
    // Each centroid is inserted again at the cell its new position falls in.
    for (int i = 0; i < all.count; ++i)
        hash.insert(all.items[i], false, true);
    hash.updateCellBoxes();
    return true;
}
