#pragma once
// Triangle-triangle intersection tests by interval overlap (Moller's method of 1997): each
// triangle crosses the other's plane in an interval of the line where the two planes meet, and
// the triangles intersect when the two intervals overlap.  Coplanar triangles are tested in the
// coordinate plane that drops the normal's largest component.
//
// A triangle is three points of three floats.  All arithmetic is single precision.  A signed
// distance of a vertex to the other plane (unnormalised: the plane's normal N is the cross product
// of two edges) whose magnitude is below 1e-6 |N|^(3/2) counts as exactly 0: the vertex lies nearer
// to the plane than 1e-6 of the plane triangle's size (the root of twice its area), so the test
// answers alike for triangles of any size.  Results: 1 when the triangles intersect (touching
// counts), 0 when they do not.

#include "containers/list.h"
#include "containers/vertex.h"

// Coplanar triangles with the normal N of the first: 1 when an edge of the first crosses an edge of
// the second, or the first vertex of either lies strictly inside the other.
int coplanarTrianglesIntersect(const float N[3], const float V0[3], const float V1[3], const float V2[3],
                               const float U0[3], const float U1[3], const float U2[3]);

// The test with the interval ends computed by divisions, and its division-free form.
int trianglesIntersect(const float V0[3], const float V1[3], const float V2[3], const float U0[3], const float U1[3],
                       const float U2[3]);
int trianglesIntersectNoDiv(const float V0[3], const float V1[3], const float V2[3], const float U0[3],
                            const float U1[3], const float U2[3]);

// The interval of one triangle on the line and the two points where it crosses the other plane.
// The separated vertex (alone on its side) comes first: its position, projection and distance are
// the first of each; t1 = D0 / (D0 - D1) and t2 = D0 / (D0 - D2) give the ends VV0 + (VV1 - VV0) t1,
// VV0 + (VV2 - VV0) t2 and the points VTX0 + (VTX1 - VTX0) t1, VTX0 + (VTX2 - VTX0) t2.
void intervalWithPoints(const float VTX0[3], const float VTX1[3], const float VTX2[3], float VV0, float VV1, float VV2,
                        float D0, float D1, float D2, float &isect0, float &isect1, float point0[3], float point1[3]);

// Picks the separated vertex of a triangle from its distances D0, D1, D2 and the products D0 D1,
// D0 D2, and computes its interval and points by intervalWithPoints.  Answers 1, with nothing
// written, when all three distances are 0 (the triangles are coplanar), else 0.
int computeIntervalsWithLine(const float VERT0[3], const float VERT1[3], const float VERT2[3], float VV0, float VV1,
                             float VV2, float D0, float D1, float D2, float D0D1, float D0D2, float &isect0,
                             float &isect1, float point0[3], float point1[3]);

// The test that also gives the segment along which the triangles cross.  When the triangles are
// not rejected by the plane tests, *coplanar is set (1: coplanar, decided by
// coplanarTrianglesIntersect, the end points left alone).  With a result of 1 and *coplanar 0,
// point1 and point2 are the ends of the intersection segment.  A triangle without area (a zero
// normal) answers 0 and writes nothing.
int intersectTriangles(const float V0[3], const float V1[3], const float V2[3], const float U0[3], const float U1[3],
                       const float U2[3], int *coplanar, float point1[3], float point2[3]);

// The crossing test of two triangles with normals given by the caller (any length; they give the
// signs of the plane distances and the direction of the line where the planes meet). False when
// the boxes are apart or one triangle lies wholly on one side of the other's plane (a distance of
// exactly 0 counts as the positive side). Otherwise the points where the edges of B, then of A,
// pass through the other plane are appended to `points` (not cleared), and the answer is whether
// the two intervals of these points along the largest axis of the line overlap. A triangle that
// only touches the other plane contributes the touching corners as its interval; triangles in one
// plane are tested in that plane (crossing edges or containment), with no points appended.
bool intersectTrianglePair(const CVertex<float, 3> &A0, const CVertex<float, 3> &A1, const CVertex<float, 3> &A2,
                           const CVector<float, 3> &nA, const CVertex<float, 3> &B0, const CVertex<float, 3> &B1,
                           const CVertex<float, 3> &B2, const CVector<float, 3> &nB,
                           ZQ::List<CVertex<float, 3>> &points);
