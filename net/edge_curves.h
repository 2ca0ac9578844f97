#pragma once
// Curve builders of the network edges beside COffset_PointList's own (getCurve,
// getSubCurve, polylineBetween, declared with the edge): a curve through a point list
// with a parameter check, a curve refined against the mesh, a curve fitted to data with
// its control points held in the normal planes of a guide, and a cubic bridge between two
// mesh vertices.  Every curve answered is new and the caller's.

#include "containers/list.h"
#include "containers/vertex.h"
#include "containers/messpunkt.h"

class NurbsSurf;
namespace Mesh {
class CBaseMesh;
class CSTLVertex;
}  // namespace Mesh

// The cubic interpolating the points in order (parameters by the square root of the chord
// length); records farther than 0.0001 from the curve at their parameters are reported.
// Null when no curve can be made.
NurbsSurf *curveThroughPoints(const ZQ::List<CVertex<float, 3> *> &points);
// A cubic least-squares curve through the records, refined where it leaves the mesh by
// more than dTol (at most maxIterations passes); the inserted records stay in the array.
NurbsSurf *approximatePointsOnMesh(CMessPunktArray &points, Mesh::CBaseMesh &mesh, double dTol, int maxIterations);
// A curve of as many control points as data records, placed at the guide's breakpoints,
// the end ones fixed and the others held in the guide's normal planes, fitted to the data.
NurbsSurf *fitCurveInNormalPlanes(NurbsSurf *guide, CMessPunktSubset &data, int degreeBound);
// The single cubic span from a to b leaving each end in its vertex's tangent plane (the
// chord projected into it) with inner control points a third of the chord away (d / 3.3).
NurbsSurf *normalBridgeCurve(const Mesh::CSTLVertex &a, const Mesh::CSTLVertex &b);

// Shared by the constrained curve fits: a curve on the given knot vector whose control
// point i lies at guide(stations[i]), the two end ones fixed and every other held in the
// plane through it normal to the guide's unit tangent there.
NurbsSurf *curveHeldInNormalPlanes(NurbsSurf *guide, const ZQ::List<double> &stations, const class knots &k);
// The curve fitted to the data under its constraints: start parameters from a sample grid of
// `samples` x 1, ten inversion steps, the constraint elimination, five iterations of the
// constrained Newton fit; the cached elimination is freed.  Answers the curve.
NurbsSurf *fitCurveHeldInNormalPlanes(NurbsSurf *curve, CMessPunktSubset &data, int samples);
