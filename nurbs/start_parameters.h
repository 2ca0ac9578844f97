#pragma once
// Start parameters for the point inversion.  NurbsSurf::gridStartParameters and
// NurbsSurf::nearestKnotGridParameter are members of NurbsSurf (nurbs/nurbs_surf.h);
// intervalEndsMatch is declared there too.

#include "containers/vector.h"

class CParametricGeometry;

// Moves uv into the domain of the surface.  A correction of more than 1e-8 first
// writes "Warning: u (start) corrected by" (u (end), v (start), v (end)) directly
// followed by its amount, with 20 significant digits (the stream's precision is
// restored afterwards); smaller corrections are made silently.
void clampStartParameters(CParametricGeometry *surface, Vector &uv);
