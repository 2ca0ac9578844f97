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

bool CMeshUndoAddFaceMesh::undo()
{
    if (!mesh)
        return true;
    mesh->deleteFacets(addedPolygons.items, addedPolygons.count, false);
    mesh->restorePolygons(replacedPolygonStarts.items, replacedPolygonStarts.count);
    CVertex<float, 3> p;
    for (int i = 0; i < vertexOffsets.count; ++i) {
        const c_pair<int, CVector<float, 3>> &move = vertexOffsets.items[i];
        if (!mesh->getVertex(move.first, p))
            continue;
        p -= move.second;
        mesh->setVertex(move.first, p);
    }
    mesh->geometryChanged();
    mesh->clearCentroidHash();
    mesh->modified = true;
    return true;
}
