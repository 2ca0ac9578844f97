#pragma once
// Tangent matching of surface boundaries: the seam between two curves on surfaces with its
// sample pairs, the boundary samplers, the map from control points to optimisation variables
// and the boundary matcher that moves the control row next to a boundary until the surfaces
// meet tangent-continuously.

#include "containers/array.h"
#include "containers/list.h"
#include "containers/messpunkt.h"
#include "containers/pair.h"
#include "containers/par_pos.h"
#include "containers/set.h"
#include "containers/subset.h"
#include "containers/vector.h"
#include "numerics/conjugate_gradient.h"
#include "numerics/interval.h"
#include "numerics/statistics.h"
#include "nurbs/constraint.h"

class CCONS;
class NurbsSurf;

namespace MatchG1 {

// A seam given as two curves on surfaces (borrowed), sampled into pairs of uv positions
// and pairs of curve parameters, with the description of both sides.  Iso code 2: the side
// lies on a line of constant u, 3: of constant v; position 0 (undefinedPosition) marks a
// side through the inside of its surface.
class CSeam {
public:
    CCONS *sideA;
    CCONS *sideB;
    ZQ::List<c_pair<CParPos, CParPos>> uvPairs;       // (on A, on B), by A's parameter
    ZQ::List<c_pair<double, double>> parameterPairs;  // (tA, tB) of the same samples
    bool includeEnds;  // the optimiser moves the end control points of the adjacent rows too
    int isoA;
    int isoB;
    BoundaryPosition positionA;
    BoundaryPosition positionB;

    CSeam(CCONS *a, CCONS *b, int isoCodeA, int isoCodeB, BoundaryPosition posA, BoundaryPosition posB,
          bool withEnds);
    virtual ~CSeam() {}

    // 251 samples of A at equal arc length, each projected onto B from the previous foot;
    // a sample is kept when its distance is below the tolerance and either at most 5e-5 or
    // the foot is perpendicular within 85..95 degrees.  A seam already sampled answers its
    // count and samples nothing.  Returns the number of parameter pairs.
    int sample(float tolerance);
    // The surface under side B for side 1, under side A otherwise; null when it is no
    // NURBS surface.
    NurbsSurf *surface(int side) const;
    // The control row (a v index for uvSouth/uvNorth, a u index for uvWest/uvEast) next
    // to the side's boundary; -1 when there is none.
    int adjacentRowIndex(int side) const;
    // Angles (0..90 degrees, whatever the orientation) between the two sides' surface
    // normals over the parameter pairs.
    CStatistics normalAngleStatistics() const;
};

// A control point (surface, i, j) bound to a variable index: its coordinates are the
// variables 3 index .. 3 index + 2.  The map gives each surface a rank, the order in which
// the map first saw it; control points order by (rank, i, j), the index takes no part.
class mapCtrlPt {
public:
    NurbsSurf *surface = nullptr;
    int i = 0;
    int j = 0;
    int index = -1;
    int surfaceRank = -1;

    mapCtrlPt() {}
    mapCtrlPt(NurbsSurf *s, int rank, int iu, int jv, int variable)
        : surface(s), i(iu), j(jv), index(variable), surfaceRank(rank) {}
    virtual ~mapCtrlPt() {}
    bool operator<(const mapCtrlPt &other) const;
};

bool lessByVariableIndex(const mapCtrlPt &a, const mapCtrlPt &b);

class mapCtrlPts {
public:
    ZQ::Set<mapCtrlPt> byPosition;    // owns the elements
    ZQ::SubSet<mapCtrlPt> byIndex;    // the same elements, by variable index
    int found = -1;                   // where the last search of byPosition ended
    mapCtrlPt probe;
    ZQ::List<NurbsSurf *> surfaces;   // position = rank

    virtual ~mapCtrlPts() {}

    // Binds (surface, i, j) to the index unless it is bound already (then it keeps its
    // first index and this index stays unbound).  True.
    bool add(NurbsSurf *surface, int i, int j, int index);
    // The variable index of (surface, i, j), or -1.
    int indexOf(NurbsSurf *surface, int i, int j);
    // The cartesian control point bound to the index; an unbound index prints
    // "failure to get sij on oIndex=<index>" and answers an empty Vector.
    Vector controlPointOf(int index);
    // The number of mapped control points.
    int size() const { return byPosition.count; }

private:
    int rankOf(NurbsSurf *surface) const;
};

// The gradient terms of a cross-boundary cosine g = (c . n) / (|c| |n|) with respect to
// the mapped control points of `surface` whose basis functions are nonzero at (u, v) (rational
// weights not taken into account).  crossIsV: the cross-boundary derivative that the
// surface's control points change is dS/dv (else dS/du).  Nothing is added when c or n has
// length <= 1e-12.
// - tangent null: the side whose c is in the numerator, gradient[3 index + k] +=
//   g (dc_unit . n) / |n|;
// - tangent t: the side whose cross-boundary derivative spans n = t x c', dn = t x e,
//   gradient[3 index + k] += g (c . dn_unit) / |c|.
void addCosineGradient(NurbsSurf *surface, double u, double v, bool crossIsV, mapCtrlPts &map, const Vector &c,
                       const Vector &n, double g, const Vector *tangent, Vector &gradient);

// One side of a sample pair across a boundary: the surface, the uv point, whether the side
// runs along u, and the derivative that moves with its variables (0: d/du, 1: d/dv, 4: no
// gradient).
struct BoundarySample {
    NurbsSurf *surface;
    double u;
    double v;
    bool alongU;
    int gradientMode;
};

// The squared cosine between A's cross-boundary derivative cA and the tangent-plane normal
// n, which is tA x cB with B's cross-boundary derivative when B is given, else the unit
// normal `fixedNormal`; with the gradient flag its gradient terms are added.  0 when cA or n
// has length <= 1e-12.
double boundaryPairTerm(const BoundarySample &a, const BoundarySample *b, const Vector &fixedNormal,
                        mapCtrlPts &map, bool withGradient, Vector &gradient);

// Whether the pair's cosine is defined: cA and n (as in boundaryPairTerm) longer than 1e-12.
bool pairHasCosine(const BoundarySample &a, const BoundarySample *b, const Vector &fixedNormal);

// Samples one side of a surface at its Greville abscissae refined by k values between
// neighbours, within the range: point, uv and unit normal per sample.
void sampleBoundaryForG1(NurbsSurf &surface, CMessPunktArray &out, BoundaryPosition position, int k,
                         const Interval &range);
// Chord-tolerance samples of one side of a surface (point, uv, unit normal and unit
// tangent), or of a curve (its point); lo > -1e9 and hi < 1e9 restrict the domain.
void sampleBoundaryCurve(NurbsSurf &source, CMessPunktArray &out, BoundaryPosition position, double chordTolerance,
                         double lo, double hi);

// Moves the control row next to A's boundary (and with bothSides B's too) until A's
// cross-boundary derivative lies in the common tangent plane at every sample pair.
// Construct, run minimize on x, evaluate once more at the result to write it back.
class matchG1New : public CConjugateGradient {
public:
    NurbsSurf *A;
    NurbsSurf *B;
    BoundaryPosition positionA;
    BoundaryPosition positionB;
    bool bothSides;
    int nA = 0;
    int nB = 0;
    bool alongUA = false;
    bool alongUB = false;
    ZQ::Array<c_pair<MessPunkt, MessPunkt>> pairs;
    mapCtrlPts map;

    // uv: each entry (uA, vA, uB, vB) names one pair; without it A's side is sampled and
    // the samples are projected onto B, kept within the tolerance and where A's
    // cross-boundary derivative and the normal do not vanish.  x receives the
    // current control points of the moving rows.  Prints "#Variables=<mapped count>".
    matchG1New(NurbsSurf *a, NurbsSurf *b, BoundaryPosition posA, BoundaryPosition posB, Vector &x, double tolerance,
               bool both, const ZQ::List<Vector> *uv);
    void onIteration(Vector &, Vector &) override {}
    double evaluate(int mode, Vector &gradient, Vector &x, double alpha, Vector &d) override;

    // The control point (i, j) of position k along the side, and the count along it.
    static void rowControlIndex(NurbsSurf *s, BoundaryPosition position, int k, int &i, int &j);
    static int countAlongSide(NurbsSurf *s, BoundaryPosition position);
};

// Writes the cartesian points x[3 index ..] + alpha d[3 index ..] of every mapped control
// point into its surface (weights kept).
void writeMappedControlPoints(mapCtrlPts &map, const Vector &x, double alpha, const Vector &d);

}  // namespace MatchG1
