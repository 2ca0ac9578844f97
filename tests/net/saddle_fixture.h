#pragma once
// The saddle z = (x^2 - y^2) / 20 over [-10, 10]^2 as a triangle mesh (3200 facets, centroid
// hash built), and a grid of poly-lines on it: `lines` lines in each direction through the
// mesh hits below them, a point every unit between the nodes.

#include <memory>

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

// `lines` poly-lines in each direction at equal spacing over [-span, span]; the nodes are shared.
inline void addSaddleGrid(COffset_Grid &grid, int lines, double span = 9.0)
{
    const int steps = 18;  // points per line minus one
    std::vector<Tamsid::CGridPoint *> nodes(lines * lines, nullptr);
    auto coordinate = [&](int k) { return -span + 2.0 * span * k / (lines - 1); };
    for (int a = 0; a < lines; ++a)
        for (int b = 0; b < lines; ++b)
            nodes[a * lines + b] = saddlePoint(*grid.mesh, coordinate(b), coordinate(a));
    for (int dir = 0; dir < 2; ++dir)
        for (int a = 0; a < lines; ++a) {
            COffset_PointList *list = new COffset_PointList(&grid);
            list->id = grid.getMaxListId() + 1;
            for (int s = 0; s <= steps; ++s) {
                const double t = -span + 2.0 * span * s / steps;
                // A node where t meets a line of the other direction.
                int node = -1;
                for (int b = 0; b < lines; ++b)
                    if (std::abs(t - coordinate(b)) < 1e-9)
                        node = b;
                if (node >= 0)
                    list->appendPoint(dir == 0 ? nodes[a * lines + node] : nodes[node * lines + a]);
                else
                    list->appendPoint(dir == 0 ? saddlePoint(*grid.mesh, t, coordinate(a))
                                               : saddlePoint(*grid.mesh, coordinate(a), t));
            }
            grid.pointLists.append(list);
        }
    grid.countVertexUses();
}

}  // namespace saddletest
