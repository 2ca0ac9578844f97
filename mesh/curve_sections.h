#pragma once
// Curvature probes on a mesh along a curve: the sections of the mesh by the planes normal to the
// curve at its facet points, the curvature of one plane section at a point, and the curvature a
// control polygon shows at one control point.
//
// Not re-entrant: the plane sections keep their merge radius in a process-wide value
// (mesh/edge_vertex.h), so no other section may run meanwhile.

#include "containers/vector.h"
#include "mesh/base_mesh.h"

class CParametricGeometry;
class NurbsSurf;

// At every facet point of the curve (tolerance facetTol) cuts the facets within 6.9 hash cells
// with the plane normal to the curve and writes, for the first section polyline, " r = " and the
// radius at each of its breakpoints, then "kStat=" and the curvature statistics. Always 0.
int sectionMeshAlongCurve(Mesh::CBaseMesh *mesh, CParametricGeometry *curve, double facetTol);

// The curvature (into curvatureOut) and curvature vector of the joined section of the facets near
// point (radiusFactor hash cells) by the plane through point with normal planeNormal, at the
// section point nearest to point. False for a null mesh or when there is no section.
bool sectionCurvatureAt(Mesh::CBaseMesh *mesh, const Vector &point, const Vector &planeNormal, double &curvatureOut,
                        Vector &curvatureVectorOut, double radiusFactor);

// 2a / (l1 + l2) at control point i (index clamped to 1 .. n - 2): a the turn between the legs
// to its neighbours, l1 and l2 their lengths. 0 for two control points or fewer.
double controlPolygonCurvature(NurbsSurf *curve, int index);
