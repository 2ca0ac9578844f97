#pragma once
// Fit points on the mesh under a surface: lines shot from samples of the surface along its
// normal, one hit chosen per line.  The same sampling snaps the control net onto the mesh and
// votes on whether the surface faces the way the mesh faces.
//
// Records of selectFitHits: Point the chosen hit point, uv the sample's parameters, Normal the
// hit's facet normal while the routine runs (emptied before it returns), dist2 the squared
// distance from the line's origin (snap: from the control point) to the hit, group 1 for the
// substitute hit on the nearest boundary edge (0 otherwise), spanU and spanV the sample's column
// and row in the sample grid.

#include <vector>

#include "containers/set.h"
#include "containers/vector.h"
#include "mesh/base_mesh.h"
#include "mesh/mesh_hits.h"
#include "containers/messpunkt.h"

class CProgress;
class NurbsSurf;
class Vector;

// The sample grid of the surface: the Greville abscissae of each knot vector (a cyclic one has
// one extra, wrapped value), refined by refineU and refineV values between neighbours (0 or
// less: not refined).
void fitSampleGrid(const NurbsSurf *surface, int refineU, int refineV, Vector &U, Vector &V);

// The hits of the line from the surface point P at (u, v) along the unit normal N there: those of
// the facets near P (under the mesh lock), else those all along the line (with nearestIfNone and
// no hit, the substitute on the nearest boundary edge).  False with nothing queried where the
// normal is shorter than 0.9 (a collapsed side); otherwise whether the line met the mesh.
bool surfaceNormalHits(NurbsSurf *surface, Mesh::CBaseMesh *mesh, double u, double v, Vector &P, Vector &N,
                       ZQ::Set<Mesh::CBaseMesh::CBaseHitInfo> &hits, bool nearestIfNone = false);

// surfaceNormalHits at every sample of a grid, for callers that take the samples one by one: the
// surface is evaluated at all of them on construction (grid order, i outer), and the hits near
// the surface points are found side by side (CLineHitBatch); the rest of surfaceNormalHits is
// left to hits. The surface is not kept.
class CSurfaceNormalLines {
public:
    CSurfaceNormalLines(NurbsSurf *surface, Mesh::CBaseMesh *mesh, const Vector &U, const Vector &V);

    // surfaceNormalHits(surface, mesh, U[i], V[j], P, N, hits, nearestIfNone) for sample
    // k = i * V.n + j; each sample once.
    bool hits(int k, Vector &P, Vector &N, ZQ::Set<Mesh::CBaseMesh::CBaseHitInfo> &hits, bool nearestIfNone = false);

private:
    struct Sample {
        Vector P, N;
        int line;  // in lines; -1 for a collapsed normal
    };
    Mesh::CBaseMesh *mesh;
    std::vector<Sample> samples;
    CLineHitBatch lines;
};

// Samples the surface and appends one record per sample whose line meets the mesh (points is
// appended to, never emptied).  Without snap the samples are the Greville grid refined by 3 and
// the lines start at the surface points; with snap they start at the control points, whose
// parameters are found by projection (the grid follows), and afterwards each control point moves
// onto its hit: beyond 4.5 rms distances it is clamped there (unless retryMisses), and with
// pushAlongNormal it is pushed further along the hit normal.  retryMisses asks the mesh again
// (nearestOnRetry: with its nearest-boundary substitute), also from the line through a sampled
// neighbour's hit; sameSide keeps to hits whose facets face the way the first one did; a
// cosLimit > 0 keeps hits whose normal is within acos(cosLimit) of the sample normal, either
// way round (0 keeps none, below 0 all); margin widens the first fallback query.  With a vote
// nothing moves: *oppositeVote tells whether most hit normals oppose the surface normals.
// Answers the number of records in points, 0 for a null surface or mesh or an abort through
// progress (the records appended so far stay).
int selectFitHits(NurbsSurf *surface, Mesh::CBaseMesh *mesh, CMessPunktArray &points, bool snap,
                  bool pushAlongNormal, bool retryMisses, bool sameSide, CProgress *progress, double margin,
                  double cosLimit, bool *oppositeVote, bool nearestOnRetry);

// Reverses the u direction of the surface when most mesh hits of its control points face
// against it.  False for a null mesh.
bool orientSurfaceToMesh(NurbsSurf *surface, Mesh::CBaseMesh *mesh);

// The first record whose (spanU, spanV) is (i, j - 1), (i - 1, j + 1), (i - 1, j) or
// (i - 1, j - 1): the neighbours that the grid order samples before (i, j).  index receives its
// position, or -1.
bool findNeighbourFitPoint(const CMessPunktArray &points, int i, int j, int &index);

// The largest value of the u basis function i times that of the v basis function j.
double basisMaximumProduct(NurbsSurf *surface, int i, int j);
