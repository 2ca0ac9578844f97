// Boundary of a planar point set.
#include "formats/point_set_boundary.h"

#include <iostream>

#include "mesh/edge_roll.h"
#include "containers/messpunkt.h"

int boundaryOfPointSet2d(const double *points, int n, int *&out, int density)
{
    CMessPunktArray records;
    // One record is made per input point at z 0; the records are built even when n is below 3,
    // before the early answer.
    for (int i = 0; i < n; ++i)
        records.append(MessPunkt(Vector(points[2 * i], points[2 * i + 1], 0.0), Vector(2)));
    if (n < 3)
        return 0;
    CMessPunktSubset all(records);
    all.selectAll();
    CMessPunktSubset result(records);
    Vector normal(0.0, 0.0, 1.0);
    const int closed = edgeroll(&all, &result, 1, density, 0, -1, 5.0, 1.0, Vector(), 0, nullptr, &normal);
    if (closed != 1) {
        std::cout << "expected a cyclic boundary " << std::endl;
        return 0;
    }
    // At least one int is allocated, so the array exists even for an empty trace; its entries
    // index the input points.
    out = new int[result.size() > 0 ? result.size() : 1];
    for (int i = 0; i < result.size(); ++i)
        out[i] = result.indices[i];
    return result.size();
}
