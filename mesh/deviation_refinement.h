#pragma once
// Refinement of a surface fitted to a mesh region until it lies within a tolerance of the mesh.

class CProgress;
class NurbsSurf;
namespace Mesh {
class CBaseMesh;
}

// Up to 50 steps, each: the surface becomes its exact approximation of the mesh
// (exactSurfaceApprox), the 98 % quantile q of its distances from the mesh hits of the lines
// through the midpoints of its knot spans is measured ("V2 Maximal Deviation (0.98%quantile)= q");
// when q is below the tolerance the run ends ("V2 success!, tolerance level reached."); otherwise
// knots go in where the data demand them (none: the run ends), both knot vectors become uniform
// and a net with too many spikes ends the run after this step. A surface of more than 160000
// control points is not stepped. Two measurements in a row without a new lowest q end the run
// ("V2 deviation no longer falling, best= q"): below the mesh's own chord error the refinement
// only chases the facets. A run that ends without reaching the tolerance hands back the surface
// of the lowest q measured. deviationOut (may be null) receives q after every measurement and at
// the end that of the surface handed back (-1 when nothing was measured). True only when a
// measurement over at least one mesh hit gave q below the tolerance; false otherwise and after
// an abort through progress.
bool refineByDeviation(NurbsSurf *surface, Mesh::CBaseMesh *mesh, double tolerance, CProgress *progress,
                       double *deviationOut);
