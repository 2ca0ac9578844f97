#pragma once
// The points of an IGES file appended to a mesh's vertex set, as a point cloud without facets:
// the point entities (type 116) and the point lists of the copious-data entities (type 106).

namespace Mesh {
class CBaseMesh;
}

// Appends, in the reader's order, every point entity, then every tuple of the copious-data
// entities with flag 1 and form 1 (pairs with the common z), flag 2 or flag 3 (the first three
// values of a tuple).  A copious-data entity whose stored values do not hold all its N tuples
// is passed over, and so is a point the reader could not read whole (it has said so).  A point
// entity or a copious-data entity with a coordinate beyond the float range is passed over whole
// with "<point|copious data> entity <number>: coordinates beyond the float range".  The file's
// NURBS geometry is deleted with the reader.  True when the mesh has more vertices afterwards.
bool importIgesPoints(Mesh::CBaseMesh &mesh, const char *fileName);
