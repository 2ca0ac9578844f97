#pragma once
// Plane sections of a mesh as degree-1 NurbsSurf curves: a batch of parallel planes over the whole
// mesh (sectionMesh), or one plane over a list of facets (sectionFacets). Every crossed facet gives
// one crossing record; the records are chained by continuePath (mesh/section_path.h); on request
// the pieces of one plane are joined into one curve and all curves of the list are turned to run
// the same way.
//
// A batch of planes: origin o, plane normal n, direction d, count N and a range [lo, hi]; plane v
// (0 .. N - 1) holds the points p with (p - o).n = L(v), L(v) = ((1 - t) lo + t hi) (n.d),
// t = v / max(N - 1, 1). With a unit normal and d = n the planes run from lo to hi.
//
// Curve lists are appended to, never emptied; the caller owns every curve in them. Not
// re-entrant: the path continuation keeps its merge radius in a process-wide value, so only one
// section may run at a time.

#include "containers/list.h"
#include "containers/vertex.h"
#include "mesh/base_mesh.h"
#include "mesh/section_path.h"
#include "numerics/interval.h"

class NurbsSurf;

// The crossings of the batch of planes with every facet, appended to `crossings` ordered by plane,
// then by facet. A corner whose offset from a plane is within rounding of 0 (16 float epsilons of
// the magnitudes the offset is summed from) lies in the plane, so that whether it does depends
// neither on the mesh's size nor on the entry; an edge lying in the plane gives no point of its
// own. A crossing lying wholly before clipStart or wholly beyond clipEnd along clipDirection is
// dropped; without a clip direction a non-negative maxDistance drops crossings whose two points
// both lie farther than it from the origin. A facet crossed three times writes "efCount=3,
// mystery" and keeps its first and third point, or its first and second when the third is the
// first again (its first corner lies in the plane; so does sectionFacets). False without work for
// a null mesh or count < 1, else true when `crossings` is not empty.
bool collectPlaneCrossings(Mesh::CBaseMesh *mesh, const CVertex<float, 3> &origin, const CVector<float, 3> &normal,
                           const CVector<float, 3> &direction, int count, Interval range,
                           ZQ::List<MeshFunctions::PolyPlaneIntersection> &crossings,
                           const CVector<float, 3> *clipDirection, const CVertex<float, 3> *clipStart,
                           const CVertex<float, 3> *clipEnd, double maxDistance);

// The batch sections as curves. joinPerPlane false: the crossings of all planes are chained in one
// graph; true: each plane's open pieces are joined into one curve when they chain end to end
// within the plane's merge radius (sectionMergeRadius, so a join never spans a gap in the mesh);
// rings, and pieces that do not chain, are kept as they are; then orientCurves runs over the
// whole list. True when `curves` is not empty.
bool sectionMesh(Mesh::CBaseMesh *mesh, const CVertex<float, 3> &origin, const CVector<float, 3> &normal,
                 const CVector<float, 3> &direction, int count, Interval range, ZQ::List<NurbsSurf *> &curves,
                 const CVector<float, 3> *clipDirection, const CVertex<float, 3> *clipStart,
                 const CVertex<float, 3> *clipEnd, double maxDistance, bool joinPerPlane);

// The section of the listed facets with the plane through `point` with normal `normal`, with the
// crossings worked out as in collectPlaneCrossings (so both entries give the same section of the
// same plane); with join the pieces are joined as in sectionMesh. False for a null mesh, else true
// when `curves` is not empty.
bool sectionFacets(Mesh::CBaseMesh *mesh, const CVertex<float, 3> &point, const CVector<float, 3> &normal,
                   ZQ::List<NurbsSurf *> &curves, const ZQ::List<int> &facets, bool join);

// From the second curve on, reverses (in place) every curve whose chord points against the chord
// of the curve before it.
void orientCurves(ZQ::List<NurbsSurf *> &curves);
