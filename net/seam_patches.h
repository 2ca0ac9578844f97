#pragma once
// CSeamPatches: moves the control points next to the seams of neighbouring patches so that
// the patches meet along their seams in position (G0) and, optionally, in tangent plane (G1).
//
// The unknowns are the control points of the boundary rows (depth 0, for G0) and of the rows
// next to them (depth 1, for G1).  Control points of any surfaces that lie within 1e-6 of
// each other become one variable (CCtrlPt), so a shared corner or two boundary rows that
// already coincide move as one.  Each variable knows the surface control points it drives
// (CCtrlPt_Ref).
//
// The objective, over the sample pairs of every seam (net/seam_sampling.cpp), is
//   0.5 (sum max(0, dist - 0.7 t)^2 + tangentWeight sum max(0, c - chord / 2)^2)
// with t the distance tolerance, c the chord between the two unit normals and chord that of
// the angle tolerance; tangentWeight = t^2 / max(chord^2, 1e-16).  The conjugate-gradient
// minimiser of the first base runs it; every evaluation writes the trial control points into
// the patches, so the patches show the last evaluated point.  The same conditions are also
// stated as residuals with a sparse Jacobian for the Gauss-Newton solver of the second base
// (net/seam_residuals.cpp).  Refinement, which makes one boundary follow the other, is in
// net/seam_refine.cpp.
//
// Calling order: construct; addCoEdge for every seam; set progress, lock, window and message
// as wanted; matchSeams; read the statistics.  The seams and their surfaces are the owner's.
// Weights of rational patches are left out of the derivatives (the net's patches are
// polynomial).
//
// Process-wide: while the variables are collected the Vector text precision is 16; two
// matchers are never set up at the same time.

#include <iosfwd>
#include <vector>

#include "containers/array.h"
#include "containers/set.h"
#include "containers/subset.h"
#include "containers/vertex.h"
#include "containers/parameter_pair.h"
#include "net/coedge.h"
#include "numerics/conjugate_gradient.h"
#include "numerics/sparse_matrix.h"
#include "numerics/statistics.h"
#include "containers/vector.h"
#include "platform/critical_section.h"
#include "platform/window.h"

class CProgress;
class NurbsSurf;

// One surface control point that a variable drives.
class CCtrlPt_Ref {
public:
    int i;                // control-point index in u (-1 in a search key)
    int j;                // control-point index in v
    int gIndex;           // the owning variable's number; its unknowns are 3 gIndex .. 3 gIndex + 2
    NurbsSurf *surface;   // not owned

    explicit CCtrlPt_Ref(NurbsSurf *s = nullptr, int i = -1, int j = -1) : i(i), j(j), gIndex(-1), surface(s) {}
    virtual ~CCtrlPt_Ref() {}

    // The surface (by creation order), then i, then j.
    bool operator<(const CCtrlPt_Ref &other) const;
    // "<surface> [i,j] gIndex=g", no line end.
    std::ostream &write(std::ostream &out) const;
};

// One variable: a position and the control points it drives.
class CCtrlPt : public CVector<double, 3> {
public:
    ZQ::SubSet<CCtrlPt_Ref> refs;  // not owned: the matcher's reference set owns them

    CCtrlPt(double x, double y, double z) : CVector<double, 3>(x, y, z) {}
    CCtrlPt(const CCtrlPt &other) : CVector<double, 3>(other), refs(other.refs) {}
    CCtrlPt &operator=(const CCtrlPt &) = delete;
    ~CCtrlPt() override {}

    // Writes the position into every referenced control point (their weights stay).  True.
    bool apply();
    // The three coordinates and a line end, each reference on a line of its own, an empty line.
    std::ostream &write(std::ostream &out) const;
};

// x, then y, then z, coordinates within 1e-6 of each other counting as equal: two variables
// that agree within 1e-6 in every coordinate are one.
bool ctrlPtLess(const CCtrlPt &a, const CCtrlPt &b);

namespace ZQ {
template <>
struct DefaultLess<CCtrlPt> {
    static bool less(const CCtrlPt &a, const CCtrlPt &b) { return ctrlPtLess(a, b); }
};
}  // namespace ZQ

// out = s (e_k x v), e_k the k-th unit axis; another k leaves out unchanged.
void crossProductColumn(double s, int k, const Vector &v, Vector &out);

class CSeamPatches : public CConjugateGradient, public CNLS {
public:
    CProgress *progress;               // not owned; null after construction
    Platform::CCriticalSection *lock;  // not owned; held while control points are written and evaluated
    Platform::HWND window;             // notified after every iteration, when set
    Platform::UINT message;
    ZQ::SubSet<CCoEdge> coEdges;       // the seams to match, in insertion order; not owned
    ZQ::Set<CCtrlPt> ctrlPts;          // the variables
    ZQ::Set<CCtrlPt_Ref> refs;         // every reference, unique per (surface, i, j)
    CCtrlPt_Ref lookupKey;
    CStatistics positionalStats;       // sample distances of the last evaluation
    CStatistics tangentialStats;       // normal chords of the last evaluation
    double positionTolerance;          // 0.7 x the distance tolerance
    double chordTolerance;             // 0.5 x the chord of the angle tolerance
    bool matchPositions;
    bool matchTangents;
    int sampleCount;                   // residual count of the Gauss-Newton formulation
    bool stopRequested;
    double tangentWeight;
    int positionalOk;                  // samples of the last evaluation within the given tolerances
    int tangentialOk;
    int pointPairs;                    // sample pairs counted by setupVariables
    bool useGaussNewton;

    CSeamPatches();
    ~CSeamPatches() override;
    CSeamPatches(const CSeamPatches &) = delete;
    CSeamPatches &operator=(const CSeamPatches &) = delete;

    // Appends the seam; false for null.
    bool addCoEdge(CCoEdge *seam);

    // The whole match: variables and samples anew, the Gauss-Newton formulation sized, then
    // the conjugate-gradient minimiser (maxIterations < 0: min(n / 5, 36) for n unknowns;
    // 0: its own limit).  The patches keep the last evaluated control points.  True.
    bool matchSeams(double distanceTolerance, int maxIterations, bool withTangents, double angleToleranceDegrees,
                    bool skipInitialFaces = false);
    // Steps 1 to 8 of matchSeams: tolerances, variables, samples, the sized Gauss-Newton
    // formulation with its unknowns filled.  Answers the number of unknowns.
    int prepareMatch(double distanceTolerance, bool withTangents, double angleToleranceDegrees,
                     bool skipInitialFaces);
    // The Gauss-Newton alternative to the minimiser on a prepared match: the variable
    // positions become the unknowns, the iteration counter starts at 0 and the solver runs;
    // the patches then show its result.  Answers the solver's answer.
    bool solveGaussNewton(int maxIterations);

    // Variables of the boundary rows (and, with tangents, of the rows next to them) and the
    // samples of every seam; true when there is at least one sample pair.
    bool setupVariables(bool skipInitialFaces);
    // The samples of every seam anew (those of seams with an initial face emptied when asked);
    // answers the number of pairs made.  The same pairs on any number of threads.
    int computeAllSamples(bool skipInitialFaces);
    // Below this many sample pairs expected over all seams (from the control points along the
    // left sides) the samples are paired on the calling thread alone.
    int parallelSamplePairs = defaultParallelSamplePairs;

    // Conjugate-gradient side: the objective at x + alpha d (mode 1: with its gradient).
    double evaluate(int mode, Vector &gradient, Vector &x, double alpha, Vector &d) override;
    // The iteration hook: the window message, the angle line, the progress text.
    void onIteration(Vector &x, Vector &d) override;
    bool isAborted() override;
    using CConjugateGradient::step;

    // Gauss-Newton side (net/seam_residuals.cpp).
    bool step(Vector &x, double a, const Vector &dx) override;
    bool residuals(bool withJacobian, const Vector &x, Vector &r, CSparseMatrix &J) override;
    // The Jacobian is left as it is.  True.
    bool prepareJacobian(CSparseMatrix &J) override;

    // Statistics of the last evaluation (which may be a line-search trial).
    double getPositionalPercent() const;
    double getTangentialPercent() const;
    double getMaxAngleDegrees() const;
    double getMaxDistance() const;
    bool checkCoEdges();

    // Refinement (net/seam_refine.cpp): the boundary of one patch is made to follow the
    // other's along every seam still out of tolerance (working at distanceTolerance / 1.25,
    // first non-strict, then strict).  Answers the number of seams still out of tolerance,
    // or -1 on an abort.  The second argument is not read.
    int makeHires(double distanceTolerance, bool unused, bool draw, CProgress *progress);
    bool drawTangentDeviations(double angleTolerance, bool draw);
    bool drawPositionDeviations(double distanceTolerance);

private:
    // A control point with its basis weights at one side of a sample, found as variable g.
    struct Visit {
        int g;
        double w, wu, wv;
    };
    // The measures of one sample pair.
    struct PairTerms {
        Vector **left;
        Vector **right;
        double dv[3];       // left point - right point
        double dist;
        double nL[3], nR[3];
        double lenL, lenR;  // |nL|, |nR|
        double nDiff[3];    // nL / |nL| - nR / |nR|
        double chord;
    };

    std::vector<Visit> visits;
    ZQ::Array<int> columnsP, columnsT;  // columns of the dense work rows, in order of first touch
    std::vector<double> rowP, rowT;
    std::vector<int> markP, markT;      // column -> stamp of the pair that listed it
    int stamp;
    Vector finishPoint;                 // the variables of the evaluation that met the tolerances

    void addVariable(NurbsSurf *surface, int i, int j);
    // Evaluates pair i of the seam and fills the distance part of t, counted in the positional
    // statistics; false (reported) when the pair cannot be evaluated.
    bool measurePair(CCoEdge *seam, int i, PairTerms &t);
    // The chord part of t, counted in the tangential statistics.
    void measureChord(PairTerms &t);
    // The variables among the (pu + 1)(pv + 1) control points with non-zero basis at the
    // parameter t of the side, filtered by the boundary depth; into `visits`.  With `cached`
    // the spans and basis rows are those the pair's evaluation left in the surface.
    void collectVisits(NurbsSurf *surface, int position, float t, bool flippedNormal, bool cached);
    // Whether the pair's evaluation of this side is still in the surface's cache.
    static bool evaluationCached(CCoEdge *seam, NurbsSurf *surface);
    // `visits` for one side of pair i of the seam.
    void visitSide(CCoEdge *seam, int i, bool left);
    // (nL / |nL| - nR / |nR|) . the derivative of the side's unit normal with respect to
    // coordinate c of the visited control point.
    static double chordTerm(const PairTerms &t, bool left, const Visit &vis, int c);
    // One progress step and the text with the two percentages.
    void advanceProgress();
    // Makes the boundary of one side of the seam follow the other side's boundary curve
    // (fromLeft: the left boundary follows the right one); `ok` unchanged without that curve.
    void fitSideToOther(CCoEdge *seam, bool fromLeft, bool strict, double tolerance, bool &ok);
    void rePair(CCoEdge *seam);
};

// x rounded to a + k decimals while |k| < limit, otherwise x shifted k decimal places to the
// left and rounded to a decimals.
double roundToDigits(double x, int a, int k, int limit);
// The seam's two end-vertex keys as integers: "<vertex1>-<vertex2>".
std::ostream &writeSeamKey(std::ostream &out, const CCoEdge &seam);
