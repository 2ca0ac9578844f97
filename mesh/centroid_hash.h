#pragma once
// The interior samples of the facet-centroid hash (Mesh::CBaseMesh::buildCentroidHash): points
// inside a facet that is large compared with a hash cell, so that every cell the facet crosses
// knows it.

#include <functional>

#include "containers/array.h"
#include "mesh/base_mesh.h"

namespace Mesh {

// Appends samples of the triangle (c0, c1, c2), about 0.9 cells apart, with the given facet
// index: on segments between its side of most divisions and its side of middle divisions (at most
// 99 x 99 samples). Answers the number appended.
int sampleTriangleInterior(const CVertex<float, 3> &c0, const CVertex<float, 3> &c1, const CVertex<float, 3> &c2,
                           int facet, double cell, ZQ::BlockArray<CFacetCentroid> &samples);

// Calls visit(position) for the cells of the hash (positions in its cell order, ascending) whose
// box centre can lie closer than radius to the line through origin along direction: every such
// cell is visited, cells a little farther away may be visited as well, and the callers apply
// their own distance test. With a column index that describes the hash, only the part of the line
// that runs through the box of occupied cells is walked, column by column; without one, the index
// columns the line passes near are searched slab by slab. A direction that is not of unit length,
// a radius that is not positive, or coordinates that are not finite visit every cell.
void visitCellsNearLine(C3DHash<CFacetCentroid, float> &hash, const double origin[3], const double direction[3],
                        double radius, const std::function<void(int)> &visit,
                        const C3DHashColumns<CFacetCentroid, float> *columns = nullptr);

// Squared distance of the centre of a cell's box from the line through origin along the
// unit direction.
double cellCentreDistance2(const C3DCell<CFacetCentroid, float> &cell, const double origin[3],
                           const double direction[3]);

}  // namespace Mesh
