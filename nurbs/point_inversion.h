#pragma once
// Point inversion onto a NurbsSurf: the parameters of the nearest surface (curve)
// point for every data point of a subset, refined from the parameters the points
// already hold by a damped Newton iteration that keeps them inside the domain and
// treats the domain ends as active bounds.  Degree-1 curves (polylines) are solved
// segment by segment.  Also here: the one-point Newton inversion with its status
// codes, and two start-parameter estimators over a cell grid of the data points.
//
// The surface is evaluated through its own caches: one inversion (or evaluation)
// per surface at a time.  Points and surfaces are three-dimensional.

#include "containers/array.h"
#include "numerics/matrix.h"
#include "containers/messpunkt.h"
#include "containers/vector.h"

class NurbsSurf;

// The work record of one polyline segment (also of one data point in the bounded
// inversion).
class CInversionRecord {
public:
    double t;        // position of the foot point along the segment; 1e10 when new
    double dist2;    // squared distance to the segment
    double param;    // curve parameter of the foot point
    double t0, t1;   // curve parameters at the segment's ends
    double length2;  // squared segment length
    Vector A, B;     // start and end point of the segment
    Vector extra;    // two components, not used by the inversion

    CInversionRecord();
};

// Grows the array to hold at least n records (kept records are copied, new ones
// default-constructed); destroys and frees all records.
void reserveInversionRecords(ZQ::Array<CInversionRecord> &records, int n);
void deleteInversionRecords(ZQ::Array<CInversionRecord> &records);

// The Newton iteration with active domain bounds for one point at a time, shared by
// PointInversion, NurbsSurf::pointInversionCoarse and the bounded inversion.  It
// holds one order-2 derivative table, one 2 x 2 symmetric matrix (factorised as
// L D L^T in every pass) and the active-bound list for all points of a call, so a
// pass allocates nothing.
class CInversionNewton {
public:
    // tolerance: the threshold of the stopping test, of the step components in the
    // bound factors and of the gradient tests of the release (1e-12 fine, 1e-5 coarse).
    CInversionNewton(NurbsSurf *surface, double tolerance);
    ~CInversionNewton();
    CInversionNewton(const CInversionNewton &) = delete;
    CInversionNewton &operator=(const CInversionNewton &) = delete;

    // Iterates the point P (three coordinates) from h = (u, v) (v is carried along
    // untouched on a curve).  At most limit + 1 passes, limit being N, or 4 N when
    // boostAfterSnap is set and a start parameter was snapped onto a domain end.
    // restrictTo (null: free) is a unit direction in the parameter plane along which
    // the step loses its component; side (null: not computed) receives the side
    // of the first evaluation of each pass on a surface: +1 when (S - P).(Su x Sv) > 0.
    // With stopOnDegenerate the iteration ends as soon as the derivatives vanish;
    // it then answers false.  Afterwards distance2, active and table describe the
    // last evaluation, at the final h.
    bool run(const double *P, double *h, int N, bool boostAfterSnap, const double *restrictTo, int *side,
             bool stopOnDegenerate);

    // Evaluates the order-2 table at h; answers |S - P|^2.
    double evaluate(const double *P, const double *h);
    // 0 without an active bound, else the code + 1 of the last active bound
    // (1 u = startU, 2 u = endU, 3 v = startV, 4 v = endV).
    int boundaryCode() const;
    // Indices of the control points whose basis functions are largest at the last
    // evaluation (h its parameter), per direction.
    void largestBasisIndices(const double *h, int &iu, int &iv);

    NurbsSurf *surface;  // not owned
    double tolerance;
    double distance2;       // |S - P|^2 at the last evaluation
    int passes;             // passes of the last run
    ZQ::Array<int> active;  // active bounds in the order they became active:
                            // 0 u = startU, 1 u = endU, 2 v = startV, 3 v = endV
    Vector **table;         // the order-2 derivative table, owned
    double residual[3];     // S - P at the last evaluation

private:
    bool isSurface, cyclicU, cyclicV;
    int pu, pv;
    double startU, endU, startV, endV;
    CMatrix hessian;
    Vector gradient, step;
    bool degenerate() const;
};

// Parameters of the nearest point of the surface for every point of the subset,
// from the points' own uv as start values, with at most N Newton steps per point
// (4 N after a start snapped onto a domain end).  Writes uv, dist2, side (surfaces),
// spanU / spanV (the control points of the largest basis functions) and
// boundaryCode; points of paramMode 2 keep their uv and get dist2 only; points of
// paramMode 3 move only across their paramDirection.
void PointInversion(NurbsSurf *surface, CMessPunktSubset *points, int N);

// The segment-by-segment projection onto a degree-1 curve that both inversions
// use: uv[0], dist2 and boundaryCode of every point of the subset.
void polylineInversion(NurbsSurf *curve, CMessPunktSubset *points);

// One point by a classic Newton scheme with step clamping and a halving line search.
// limit: the pass limit in, the passes made out.  distance (optional): |S - P| at
// the result; status (optional): 1 both cosines vanish, 2 the u cosine, 3 the v
// cosine, 4 the point is reached, 5 stopped otherwise after an accepted step, 6
// after a refused one.  Not re-entrant.
Vector newtonInversion(NurbsSurf *surface, const Vector &point, const Vector &start, int &limit, double *distance,
                       int *status);

// Start parameters for the data points that are the nearest data point of some
// surface sample (the maxima of the basis functions, refined); `reached` is
// emptied and lists those points.
void EstimateUV(NurbsSurf *surface, CMessPunktSubset *points, CMessPunktSubset *reached, int refineU, int refineV);
// Every data point of a non-empty grid cell gets the parameters of the sample
// nearest to the cell's centre; `reached` is emptied.
void EstimateUVByCellCentres(NurbsSurf *surface, CMessPunktSubset *points, CMessPunktSubset *reached, int refineU,
                             int refineV);
