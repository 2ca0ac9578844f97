#pragma once
// The exact approximation step of the region fit: a surface (or curve) that interpolates the mesh
// where the lines from the Greville samples of a given geometry meet it.

class CParametricGeometry;
class CProgress;
class NurbsSurf;
namespace Mesh {
class CBaseMesh;
}

// A new surface on the knot vectors of `geometry` through the mesh hits of the lines from its
// Greville points along its normals (the surface point where a line misses, or where the normal
// vanishes on a collapsed side); when that interpolation fails, one on uniform cubic knots. With
// `exact` and a first attempt that succeeded with equal degrees, the boundary rows and columns of
// the input's control net (with keepSecondRows the second ones too) are copied into the result.
// The distances of the input surface from the mesh at the midpoints between the samples are then
// printed ("interpolate dStat = " and the statistics). Null for a null mesh, an abort through
// progress or when both interpolations fail. A geometry that is not a surface goes to
// exactCurveApprox.
NurbsSurf *exactSurfaceApprox(CParametricGeometry *geometry, Mesh::CBaseMesh *mesh, bool exact, bool keepSecondRows,
                              CProgress *progress);

// A cubic curve through the mesh points met from the curve's samples (Greville abscissae of a
// NurbsSurf curve, else a chordal faceting): each sample is carried onto the mesh along the
// mesh's local normal, or, where that finds nothing, along the direction the last hit gave.
// Null for a null mesh and for fewer than two samples on the mesh.
NurbsSurf *exactCurveApprox(CParametricGeometry *curve, Mesh::CBaseMesh *mesh);
