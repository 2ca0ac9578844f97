#pragma once
// The steps of the surface net's geometry pass that work on one face's curves and surface
// alone: the option sets of the four mesh fits, the equispaced resampling of imprint faces,
// the index knot vectors of the plain builds, the exact sides along ribbons and the fit
// statistics of the skin path.  The pass itself is a member of the surface net
// (net/face_geometry.cpp).

#include "containers/list.h"
#include "mesh/surface_fit.h"
#include "numerics/statistics.h"

class COffset_Grid;
class COpenGLContainer;
class COpenGLEntity;
class COpenGLSasSurf;
class CParametricGeometry;
class NurbsSurf;
namespace TD {
class Face;
}

// The entity of the container that draws the face (found by the face's name); null when none.
COpenGLEntity *faceEntity(COpenGLContainer &container, const TD::Face *face);
// The surface entity of the container that draws the face (found by the face's name); null
// when there is none or the entity of that name is no surface entity.
COpenGLSasSurf *faceSurfaceEntity(COpenGLContainer &container, const TD::Face *face);

// The four fits of a face: the imprint snap, the draft snap (planar for a Planar face) and the
// snap and fit of a complex face.
enum FaceFitVariant { imprintFit = 1, draftFit = 2, firstComplexFit = 3, secondComplexFit = 4 };

// The options of one fit of the face's surface: the grid's mesh, colour coding, mode and depth
// switch; the face's sample list where the fit reports; keepBoundary = exact.
CMeshFitOptions faceFitOptions(int variant, NurbsSurf *surface, COffset_Grid &grid, TD::Face *face, bool exact);

// Sample counts of an equispaced face with side lengths lu (sides 0 and 2) and lv (1 and 3):
// nPercent along the longer direction and the proportional ceiling along the other, or a face
// in state Imprint its imprint pair (the larger direction first); both within 1..500.
void equispacedCounts(double lu, double lv, int nPercent, const TD::Face *face, int &nu, int &nv);

// A new curve of degree min(3, count - 1) with count control points (count within 2..200)
// on the knots over [0, 1]: the curve's points at equal arc length; null without curve.
NurbsSurf *resampleByArcLength(CParametricGeometry *curve, int count);

// Replaces the knot vectors of the surface (a curve: its u vector only) by evenly spaced ones
// of the same counts, degrees and end conditions over [0, n - 1] (n control points in that
// direction).  False for a null or unusable surface.
bool setIndexKnots(NurbsSurf *surface);

// A side of the surface that runs along a ribbon gets its boundary row (column) of control
// points back from `before`, the surface as it was before the fit, and the row next to it the
// midpoint of the boundary row and the third one.  False (nothing changed) for a position that
// is no side or surfaces of different counts or fewer than three rows across the side.
bool restoreRibbonSide(NurbsSurf &surface, NurbsSurf &before, int position);

// The absolute deviations |d| of the six-float sample records (u, v, d, x, y, z).
CStatistics sampleDeviationStatistics(const ZQ::List<float> &samples);
