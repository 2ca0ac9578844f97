#pragma once
// The fit of one four-sided patch to the part of a mesh enclosed by four boundary curves, without
// the surface net: a start surface from the four curves, snapped onto the mesh, then up to three
// refinement steps (every knot span split, the net respaced and snapped again) for as long as the
// net stays free of spikes, optionally the sides pulled back onto the curves and a final
// refinement to a tolerance.
//
// Debug records ("c:/tmp/start.out", "c:/tmp/1.out", "c:/tmp/1-healed.out", "c:/tmp/<n>.out",
// "c:/tmp/2plus.out", "c:/tmp/3.out") go to the debug folder (VELMORA_DEBUG_DIR) when one is set.
//
// Not re-entrant: the snaps use the program-wide surface projection and the automatic count the
// sections' process-wide merge radius, so no other snap or section may run at the same time.

#include "containers/array.h"
#include "numerics/statistics.h"

class CParametricGeometry;
class CProgress;
class NurbsSurf;
namespace Mesh {
class CBaseMesh;
}

// A new patch (owned by the caller) over the region bounded by `boundary`: four NurbsSurf curves
// in loop order, sides 0 and 2 along u, 1 and 3 along v. count: control points of the longer
// direction (autoCount with count below 2: chosen by chooseControlPointCount within dTol); the
// start sides get ceil((count + 21) / 8) + 1 control points (3 .. 201) and at most the given
// degree. keepBoundary keeps the start sides on the curves, keeps the boundary rows in the
// refinement snaps and tightens the sides onto the curves. With autoCount the run ends with
// refineByDeviation(dTol), which stores its deviation in deviationOut (may be null). Null for a
// null mesh, for a boundary that is not four NurbsSurf curves (with a line) and when no start
// surface can be built. An abort seen after the first snap skips the further steps.
NurbsSurf *fitSurfaceInSteps(Mesh::CBaseMesh *mesh, ZQ::Array<CParametricGeometry *> &boundary, int count,
                             CProgress *progress, bool autoCount, double dTol, int degree, bool keepBoundary,
                             double *deviationOut);

// The snapping and refinement steps of fitSurfaceInSteps on the caller's surface (changed in
// place), without progress texts and without the final refinement; a spiky net ends the run at
// once. The answer is empty statistics whose keepValues flag is off when the run ended on a spike
// test and on otherwise.
CStatistics refineSurfaceFit(Mesh::CBaseMesh *mesh, NurbsSurf *surface, bool keepBoundary,
                             ZQ::Array<CParametricGeometry *> &boundary, CProgress *progress);
