#pragma once
// Curves measured against a mesh and curves laid onto it: the distances of a curve's samples from
// the mesh along the local mesh normal, the projection of a curve onto the mesh, curve fits
// through mesh hits, hit ribbons and the angles between curve tangents and data-point normals;
// with them the segment/surface crossing, the start-value probe of a surface near the mesh and
// the partial rotation of one direction towards another.
//
// Shared state: the hit tests here are the unlocked ones (mesh/mesh_hits.h, CBaseMesh::getHits),
// which overwrite the mesh's stored hit line, so no other hit query may run on the same mesh
// meanwhile. refineSegmentSurfaceIntersection works in the process-wide current curve/surface
// intersection context (nurbs/curve_surface_intersection.h): one at a time.
//
// New curves and surfaces belong to the caller; lists are appended to.

#include "containers/list.h"
#include "containers/messpunkt.h"
#include "containers/vector.h"
#include "containers/vertex.h"
#include "mesh/base_mesh.h"
#include "numerics/statistics.h"

class CCurveSurfaceIntersection;
class CParametricGeometry;
class NurbsSurf;

// Makes the two points the control points of the context's degree-1 curve (a NurbsSurf with two
// control points on [0, 1]) and refines (u, v, t) from its current value; true when the residual
// ends below 1e-6.
bool refineSegmentSurfaceIntersection(CCurveSurfaceIntersection *context, CVertex<float, 3> *const segment[2]);

// Builds the mesh's polygon edges when it has none; with a uv hint compares the surface point at
// the hint with the nearest facet centroid of its own hash cell and writes their distance
// ("break on first given guess. fMin=" ...). Always null: no start surface is derived here.
CParametricGeometry *findSurfaceStartNearMesh(Mesh::CBaseMesh *mesh, CParametricGeometry *surface,
                                              const Vector *uvHint);

// Turns a towards b by the fraction t of the angle between them, keeping a's length; parallel or
// opposite directions give the linear blend (1 - t) a + t b and leave angle and partialAngle
// unwritten. result is set and returned.
Vector &rotateTowards(Vector &result, const Vector &a, const Vector &b, double t, double *angle = nullptr,
                      double *partialAngle = nullptr);

// Samples the curve (chord tolerance 0.005, at most 2000 samples; a curve with 5 samples or fewer
// is resampled at max(5, floor(2 length)) equal arc-length steps) and shoots a line through every
// sample along the local mesh normal, taken from the last entry of `hits` once there is one. Per
// hit sample the distance (single precision) is added to the returned statistics (values kept),
// the parameter to `parameters` and the first hit, with its smoothed normal, to `hits`. Writes
// its run time and "<kept> hits out of <samples>".
CStatistics getCurveMeshDistances(Mesh::CBaseMesh *mesh, CParametricGeometry *curve, ZQ::List<double> &parameters,
                                  ZQ::List<Mesh::CBaseMesh::CBaseHitInfo> &hits);

// The cubic through the mesh hits of the curve's samples (its Greville abscissae for a NURBS),
// each shot along `direction` when given, else along the local mesh normal; an open result is cut
// to the first and the last hit. Null with fewer than two hits.
NurbsSurf *projectCurveOntoMesh(Mesh::CBaseMesh *mesh, CParametricGeometry *curve, bool closed,
                                const Vector *direction);

// A cubic approximated through the hit points within tolerance, given at least |controlPoints|
// control points (exactly that many when fewer meet the tolerance) by knot insertion; a negative
// count asks for a closed curve. Then projected onto the mesh. A closed run starts from
// |controlPoints| control points and takes more until the curve on the mesh lies within tolerance
// of the hits and of the run half way between them (one per hit when no fewer do).
NurbsSurf *fitCurveToMeshHits(Mesh::CBaseMesh *mesh, const ZQ::List<Mesh::CBaseMesh::CBaseHitInfo> &hits,
                              int controlPoints, double tolerance);

// The curve interpolated through the hits (degree |degree|, closed for a negative degree) and two
// degree-1 ribbons along it: normalRibbon along the hit normals, sideRibbon across them in the
// tangent plane, each row at minus and plus its half width from the curve's control points. Null,
// outputs untouched, when the interpolation fails.
NurbsSurf *makeHitRibbons(Mesh::CBaseMesh *mesh, const ZQ::List<Mesh::CBaseMesh::CBaseHitInfo> &hits,
                          NurbsSurf *&normalRibbon, NurbsSurf *&sideRibbon, int degree, double normalHalfWidth,
                          double sideHalfWidth, bool invert);

// Statistics (values not kept) of acos(1 - |t.n|) in degrees between the curve's unit tangent at
// each point's parameter (uv[0]) and the point's unit normal; points whose normal has not three
// components are passed over. 0 for a tangent across the normal, 90 for one along it.
CStatistics getTangentNormalAngles(CMessPunktArray &points, CParametricGeometry *curve);
