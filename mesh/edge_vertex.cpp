/*
 * Defines the process-wide squared edge-vertex merge tolerance and its alias.
 */
#include "mesh/edge_vertex.h"

float edgeVertexTolerance2 = 1e-16f;
float& edgeMergeTolerance2 = edgeVertexTolerance2;
