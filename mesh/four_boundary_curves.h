#pragma once
// Four curves around a mesh patch with one open boundary, for a four-sided surface fit: the
// boundary is sampled (no wider than the root mean square of its edge lengths), its least-squares
// plane found, and the samples traced into one closed loop. When that loop has exactly four
// corners (turns of 75 to 105 degrees) and the caller allows it, a cubic is laid through the
// samples of each side; otherwise the rectangle around the boundary in its plane, enlarged by a
// percentage and pinned to the mesh at its corners, gives the four sides.
//
// Debug files: "lin.out" (the traced polyline) and "rect.out" (the boundary curve and a ribbon
// along it), written through platform/debug_file.h.

#include "containers/array.h"
#include "containers/list.h"
#include "containers/vector.h"
#include "containers/vertex.h"
#include "mesh/base_mesh.h"
#include "numerics/statistics.h"

class CParametricGeometry;
class NurbsSurf;

// One boundary sample: its position, the boundary edge (index into the polygon-edge list; -1 for
// a sample made from a vertex of a mesh without polygon edges), the position t along it and the
// local normal (zero until the ribbon stage sets it).
class CBoundaryPoint : public CLocalVertex3f {
public:
    int edge;
    double t;
    CVector<float, 3> normal;

    CBoundaryPoint() : CLocalVertex3f(), edge(-1), t(0.0), normal() {}
    CBoundaryPoint(const CBoundaryPoint &o) : CLocalVertex3f(), edge(o.edge), t(o.t), normal(o.normal)
    {
        for (int k = 0; k < 3; ++k)
            (*this)[k] = o[k];
    }
    CBoundaryPoint &operator=(const CBoundaryPoint &o)
    {
        for (int k = 0; k < 3; ++k)
            (*this)[k] = o[k];
        edge = o.edge;
        t = o.t;
        normal = o.normal;
        return *this;
    }
    virtual ~CBoundaryPoint() {}
};

// Samples along the open boundary of the mesh (building its polygon edges when missing), appended
// to `samples`: for every boundary record in list order its two end vertices (t 0 and 1), then k
// inner points at t = l / (k + 1), k = ceil(length / r) for an edge longer than r, else 0, r the
// rms of the boundary edge lengths. `stats` receives those lengths (the mesh's edge-length
// statistics when it has no polygon edges). A mesh without polygon edges gives one sample per
// vertex.
void sampleMeshBoundary(Mesh::CBaseMesh &mesh, ZQ::List<CBoundaryPoint> &samples, CStatistics &stats);

// Appends the four curves to `curves` (the caller owns them); true when the array then holds
// exactly four entries. planeOrigin and planeNormal (may be null) receive the boundary plane,
// boundaryCurve (may be null) the closed degree-1 curve through the traced samples, cornersUsed
// (may be null) whether the corner split was taken. enlargePercent enlarges the rectangle (its
// scale clamped to [0.01, 10]).
bool findFourBoundaryCurves(Mesh::CBaseMesh *mesh, ZQ::Array<CParametricGeometry *> &curves, bool useCorners,
                            Vector *planeOrigin, Vector *planeNormal, NurbsSurf **boundaryCurve, bool *cornersUsed,
                            int enlargePercent);
