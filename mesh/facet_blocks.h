#pragma once
// The batched drawing of a list of facets with immediate-mode OpenGL.

#include <functional>

#include "mesh/base_mesh.h"

namespace Mesh {

// Sends the count facets facetAt(0 .. count - 1) in three passes, each in list order: the
// triangles in one GL_TRIANGLES block, the quads in one GL_QUADS block, every other facet in its
// own GL_POLYGON block; the passes end once every facet has been sent. send(facet, n) emits one
// facet's colour, normal and n vertices.
void drawFacetBlocks(const CBaseMesh &mesh, int count, const std::function<int(int)> &facetAt,
                     const std::function<void(int, int)> &send);

}  // namespace Mesh
