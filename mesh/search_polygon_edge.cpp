/*
 * Instantiates the boundary-edge midpoint hash here, once, for the header's extern declaration.
 */
#include "mesh/search_polygon_edge.h"

template class Mesh::C3DHash<MeshFunctions::CSearchPolygonEdge, float>;
