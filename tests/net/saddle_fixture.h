#pragma once
// The saddle z = (x^2 - y^2) / 20 over [-10, 10]^2 as a triangle mesh (3200 facets, centroid
// hash built), and a grid of poly-lines on it: `lines` lines in each direction through the
// mesh hits below them.

#include <memory>
#include <vector>

#include "mesh/flat_mesh.h"
#include "net/grid_point.h"
#include "net/offset_grid.h"
#include "net/point_list.h"
#include "support/mesh_fixtures.h"

namespace saddletest {

inline double saddleZ(double x, double y) { return (x * x - y * y) / 20.0; }

class SaddleMesh : public CFlatMesh {
public:
    SaddleMesh()
    {
        const int n = 40;
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i) {
                const double x = -10.0 + 20.0 * i / n, y = -10.0 + 20.0 * j / n;
                meshfixture::addPoint(*this, float(x), float(y), float(saddleZ(x, y)));
            }
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                const int a = (n + 1) * j + i;
                meshfixture::addFace(*this, {a, a + 1, a + n + 2});
                meshfixture::addFace(*this, {a, a + n + 2, a + n + 1});
            }
        computeBoundingBox();
        buildPolygonEdges();
        testing::internal::CaptureStdout();
        buildCentroidHash(500.0, -1.0);
        testing::internal::GetCapturedStdout();
    }
};

// The grid point of the mesh hit straight below (x, y).
inline Tamsid::CGridPoint *saddlePoint(Mesh::CBaseMesh &mesh, double x, double y)
{
    Mesh::CBaseMesh::CBaseHitInfo hit;
    const CVertex<float, 3> origin(float(x), float(y), 50.0f);
    const CVector<float, 3> down(0.0f, 0.0f, -1.0f);
    if (!hitMeshAlongLine(mesh, origin, down, hit, true, true, true)) {
        hit.coords[0] = float(x);
        hit.coords[1] = float(y);
        hit.coords[2] = float(saddleZ(x, y));
    }
    return new Tamsid::CGridPoint(hit);
}

// Poly-lines through the mesh hits below them: one along x at every y of ys and one along y at
// every x of xs, each from the first to the last value of the other list with `between` points
// between neighbouring nodes; the nodes are shared.
inline void addLineGrid(COffset_Grid &grid, const std::vector<double> &xs, const std::vector<double> &ys,
                        int between)
{
    std::vector<Tamsid::CGridPoint *> nodes(xs.size() * ys.size(), nullptr);
    for (size_t a = 0; a < ys.size(); ++a)
        for (size_t b = 0; b < xs.size(); ++b)
            nodes[a * xs.size() + b] = saddlePoint(*grid.mesh, xs[b], ys[a]);
    for (int dir = 0; dir < 2; ++dir) {
        const std::vector<double> &fixed = dir == 0 ? ys : xs, &along = dir == 0 ? xs : ys;
        for (size_t a = 0; a < fixed.size(); ++a) {
            COffset_PointList *list = new COffset_PointList(&grid);
            list->id = grid.getMaxListId() + 1;
            for (size_t b = 0; b < along.size(); ++b) {
                list->appendPoint(dir == 0 ? nodes[a * xs.size() + b] : nodes[b * xs.size() + a]);
                for (int s = 1; b + 1 < along.size() && s <= between; ++s) {
                    const double t = along[b] + (along[b + 1] - along[b]) * s / (between + 1);
                    list->appendPoint(dir == 0 ? saddlePoint(*grid.mesh, t, fixed[a]) : saddlePoint(*grid.mesh, fixed[a], t));
                }
            }
            grid.pointLists.append(list);
        }
    }
    grid.countVertexUses();
}

// `lines` poly-lines in each direction at equal spacing over [-span, span].
inline void addSaddleGrid(COffset_Grid &grid, int lines, double span = 9.0, int between = 2)
{
    std::vector<double> at;
    for (int k = 0; k < lines; ++k)
        at.push_back(-span + 2.0 * span * k / (lines - 1));
    addLineGrid(grid, at, at, between);
}

}  // namespace saddletest
