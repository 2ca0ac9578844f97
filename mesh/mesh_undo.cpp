#include "mesh/mesh_undo.h"

#include "mesh/base_mesh.h"

bool CUndoDelete::undo() { return false; }

bool CMeshUndoAddPolygons::undo()
{
    if (mesh)
        mesh->deleteFacets(polygons.items, polygons.count, false);
    return true;
}

bool CMeshUndoReplacePolygons::undo()
{
    if (!mesh)
        return true;
    mesh->deleteFacets(added.items, added.count, false);
    mesh->restorePolygons(removedOffsets.items, removedOffsets.count);
    mesh->clearCentroidHash();
    mesh->modified = true;
    return true;
}
