#pragma once
// The patch of a face fitted to the mesh below it, in place: a snap of the control net onto the
// mesh, a flattening onto the plane of the mesh hits, or a constrained least-squares fit to fine
// mesh samples; each ends with a report of the signed distances of its fit points.

#include <memory>

#include "containers/list.h"
#include "containers/messpunkt.h"

class CColorCoding;
class CProgress;
class NurbsSurf;
namespace Mesh {
class CBaseMesh;
}

// The options of fitSurfaceToMesh, filled by field name.  pushAlongNormal, retryMisses,
// sameSide, progress, margin, nearestOnRetry and cosLimit go to selectFitHits unread.
struct CMeshFitOptions {
    NurbsSurf *surface = nullptr;        // changed in place
    Mesh::CBaseMesh *mesh = nullptr;
    bool snap = false;                   // move the control net onto the mesh, then report
    bool keepBoundary = false;           // the four boundary rows keep their values from the entry
    CColorCoding *colours = nullptr;     // when given, the fit points are drawn coloured by distance
    ZQ::List<float> *values = nullptr;   // when given, receives u, v, d, x, y, z per fit point
    bool pushAlongNormal = false;
    bool retryMisses = false;
    bool sameSide = false;
    CProgress *progress = nullptr;
    bool planar = false;                 // project the control net onto the plane of the hits
    double margin = 0.0;
    bool nearestOnRetry = false;
    double cosLimit = -1.0;
};

// Snap and planar modes (either switch): the control net snapped (snap), the boundary rows
// restored (keepBoundary), the net projected onto the least-squares plane of the hits (planar;
// without hits it stays), then the report over the hits with d = +sqrt(dist2).
// Fit mode (neither switch): the hits of the refined Greville grid are inverted onto the
// surface, points at 5 rms distances or beyond dropped (none when the rms is 0), the surface's
// constraints replaced by fixed weights and ties that keep each collapsed boundary together,
// the step limiter switched on (factor 5), the net fitted by the constrained Newton fit, the
// distance statistics printed, the boundary rows restored (keepBoundary), and the report over
// the fitted points with d = side * sqrt(dist2).
// The report clears and fills `values`, and with `colours` draws one point of size 4 per fit
// point into the current OpenGL context, leaving depth test and lighting off.
// False for a null surface or mesh (nothing touched); true after a run.
bool fitSurfaceToMesh(CMeshFitOptions options);

// The fit mode of fitSurfaceToMesh in two steps.  Only the first reads the mesh (whose hit
// queries are not for several threads at once); the second needs the surface and the points
// alone, so the second steps of different surfaces may run side by side on several threads.
// The two in a row do what fitSurfaceToMesh does with the same options.
class CMeshFitPoints {
public:
    // The hits of the options' surface on the mesh (fit mode: neither snap nor planar may be
    // set), and a copy of the surface when its boundary rows are kept.  Null for a null
    // surface or mesh.
    static std::unique_ptr<CMeshFitPoints> select(const CMeshFitOptions &options);
    ~CMeshFitPoints();

    // The inversion, the constrained fit and the report over the selected points.
    void fit();

private:
    CMeshFitPoints();
    CMeshFitPoints(const CMeshFitPoints &) = delete;
    CMeshFitPoints &operator=(const CMeshFitPoints &) = delete;

    CMeshFitOptions options;
    std::unique_ptr<NurbsSurf> saved;
    CMessPunktArray points;
};

// The fit mode's constraints: every constraint and linear row of the surface goes, then fixed
// weights and, for every collapsed boundary, one tie of each of its control points to the first.
void replaceMeshFitConstraints(NurbsSurf *surface);
