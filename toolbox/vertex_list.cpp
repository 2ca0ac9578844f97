#include "toolbox/vertex_list.h"

#include "numerics/geometry_solvers.h"

CVertex<double, 3> *CVertexList::vertex(int i) const
{
    return vertices.items[cyclicIndex(i, vertices.count)];
}
