#pragma once
// NurbsSurf: the rational B-spline surface of the system, and with a degenerate
// v direction (v knot vector "p=0 n=0", one control row) also its NURBS curve.
//
// Control net: nu x nv homogeneous control points (w x, w y, w z, w), point
// (i, j) at controlNet[i + j nu], u running fastest; nu and nv are the
// control-point counts of the knot vectors (1 for a missing vector).
//
// Evaluation (evalPoint, evalDerivatives, derivatives) works in storage owned by
// the surface and its knot vectors: one surface is evaluated by one thread at a
// time.  `derivTable` is the surface's one 4 x 4 derivative table, handed out by
// `derivatives` and `lastDerivatives`.
//
// Two kinds of reversal: reverseU / reverseV (the interface's flags) leave the net
// alone and make `derivatives` evaluate at the reflected parameter with odd orders
// negated, while `reverse` reorders knots and net in place.
//
// Text record (writeText / readBody): comment lines, colours, constraints,
// "reverse" markers, the two knot vectors and one "P i,j = [x,y,z] w" line per
// control point.

#include <iosfwd>
#include <string>
#include <vector>

#include "containers/array.h"
#include "containers/list.h"
#include "containers/set.h"
#include "containers/int_vector.h"
#include "numerics/interval.h"
#include "numerics/matrix.h"
#include "containers/vector.h"
#include "nurbs/constraint.h"
#include "nurbs/constraint_equations.h"
#include "nurbs/knots.h"
#include "numerics/linear_constraint.h"
#include "nurbs/parametric_geometry.h"

class CMessPunktSubset;
struct NewtonFitNotify;
class CTransform;

class NurbsSurf : public CParametricGeometry {
public:
    // 1 after every construction and every complete read; 0 for a damaged record.
    unsigned char status;
    // Subtracted from the span index of evalDerivatives (one-sided evaluation).
    int spanOffsetU, spanOffsetV;
    knots *uKnots;  // owned
    knots *vKnots;  // owned; a curve's has n = 0 and p = 0

    // Results of evalDerivativesCached (valid for lastParameters until the next call).
    Vector lastParameters;     // (u, v)
    Vector lastRationalBasis;  // R(u, v) of every control point
    Vector lastPoint, lastDu, lastDv, lastDuv, lastDuu, lastDvv;
    Vector uBasisRows[3];      // k-th derivatives of the u basis at the knot indices
    Vector vBasisRows[3];
    double lastWeight, lastWeightDu, lastWeightDv, lastWeightDuu, lastWeightDvv;

    int lastSpanU, lastSpanV;  // spans of the last evaluation (after the offsets)
    bool weightsFixed;         // the fit's weight rows are in linearConstraints
    int dim;                   // model coordinates of a control point: 3
    // Boundaries collapsed to a point (uvSouth .. uvEast); setting one of their
    // points through the cartesian setter sets the whole boundary.
    ZQ::Set<BoundaryPosition> degenerateBoundaries;
    Vector *controlNet;        // max(nu nv, 2) homogeneous points
    int controlNetSize;
    Vector **homDerivTable;    // 4 x 4 homogeneous derivatives of the last evaluation
    bool rational;             // the weights are not all equal
    Vector **derivTable;       // 4 x 4 cartesian table, or null
    CParametricGeometry *trimLink;  // not owned
    Vector evalScratch[4];     // numerator and inner sum of the rational formula, ...
    Vector netWork;            // one double per control point (fit work)
    ZQ::Array<int> fixedControlPoints;  // flat indices fixed by the fit
    CIntVector fitIndices;     // work of the constrained Newton fit
    Vector *evalRows;          // max(pu, pv) + 1 (at least 2) homogeneous row sums
    int evalRowCount;
    Vector seamWork;           // scratch of the seam matching
    std::vector<std::string> commentLines;  // written first in the text record
    // Soft step limit of applyFitStep: each coordinate move s becomes
    // s / sqrt(1 + (s / L)^2), L = scale x fitStepLimitFactor.  Off and the
    // largest finite double at construction; copied by the copy constructor.
    bool limitFitStep;
    double fitStepLimitFactor;
    // The line search rejects trial steps whose control polygon turns sharply.
    bool checkControlPolygonInLineSearch;
    bool freeKnots;            // the fit also moves simple interior u knots
    ZQ::List<CConstraint *> constraints;              // owned
    ZQ::Array<CLinearConstraint> linearConstraints;  // coefficient Vectors owned
    // Fit state of the constrained fit (nurbs/fit_variables.cpp and the files
    // next to it).  Fit variable v = c + 4 (i + j nu): c = 0, 1, 2 the cartesian
    // coordinates of control point (i, j), c = 3 its weight.
    CMatrix *eliminationMatrix;      // owned null-space matrix Z (one row per coupled variable), or null
    ZQ::Array<int> fixedVariables;   // variables that may not move
    ZQ::Array<int> freeVariables;    // variables no equation touches, ascending
    ZQ::Array<int> coupledVariables; // the rest, ascending; row r of Z belongs to entry r
    ZQ::Array<int> variableKinds;    // per variable: 0 fixed, 1 free, 2 coupled
    // [k][l][v]: derivative of S^(k,l) with respect to fit variable v (3-Vectors);
    // entries with k + l <= 2 allocated by initFitSystem, the others null.  Null
    // outside a fit; releaseFitDerivativeBlocks deletes it.
    Vector ***fitDerivativeBlocks;
    // Work of evalFitJacobian: per variable its position among the free variables
    // or its row of Z (-1: none), and what the last call wrote.
    ZQ::Array<int> fitVariableSlots;
    ZQ::Array<int> fitWrittenVariables;
    ZQ::Array<int> fitWrittenReduced;
    ZQ::Array<int> fitReducedMarks;
    Vector ***fitLastBlocks;
    int fitLastOrder;
    Interval absentDomain;     // the domain answered for a missing knot vector
    // Samples beyond the surface's tolerance, counted up by the seam matching; the
    // imprint zeroes it before its fit.  0 at construction.
    int exceedCount;

    // --- construction (model) -----------------------------------------------------
    // Copies of u and v; a null v gives the curve's degenerate v direction.
    NurbsSurf(const knots *u, const knots *v);
    // The copy holds only the default weights constraint, no comment lines, no
    // degenerate boundaries and no reversal flags (clone adds flags and domains).
    NurbsSurf(const NurbsSurf &source);
    // From the text form; `headerRead` tells that the word "GeoObject" has just been read.
    explicit NurbsSurf(std::istream &in, int headerRead = 0);
    // The four leading and two trailing integers are not used; v must be given.
    NurbsSurf(int, int, int, int, const knots *u, const knots *v, int, int);
    // Without knot vectors (one control point of degree 0 in each direction).
    NurbsSurf();
    ~NurbsSurf() override;
    NurbsSurf &operator=(const NurbsSurf &) = delete;

    // Makes this surface a copy of s (knots, net, rational, layer, colours,
    // degenerate boundaries); fit state, comments and constraints are dropped.
    void assign(const NurbsSurf &s);
    // Installs k (taken over; null builds a uniform vector for the current counts)
    // keeping the control net; answers the new `rational`.
    bool setUKnots(knots *k);
    bool setVKnots(knots *k);
    // (Re)allocates the net and the work storage for the current knot vectors.
    void allocateControlNet(int unused = 0);
    // Releases knots, net, work storage and constraints.
    void releaseAll();

    int nuCtrlPts() const { return uKnots ? uKnots->numCtrlPts() : 1; }
    int nvCtrlPts() const { return vKnots ? vKnots->numCtrlPts() : 1; }

    // --- control points (model) -------------------------------------------------
    // Wrapped indices: i modulo max(nu, 1) made non-negative, likewise j.
    void setControlPoint(int i, int j, const Vector &v);
    void setControlPointWeighted(int i, int j, const Vector &v, double w);
    void setCartesianControlPoint(int i, int j, const Vector &v);
    void setCartesianControlPointAt(int i, int j, const Vector &v) { setCartesianControlPoint(i, j, v); }
    // Direct (no wrap, no check).
    void setControlPointRaw(int i, int j, const Vector &v);
    Vector &controlPointAt(int i, int j);
    Vector homogeneousControlPoint(int i, int j) const;
    // Wrapped.
    Vector &controlPointRef(int i, int j);
    Vector pointAndWeight(int i, int j, double &w) const;
    void cartesianControlPoint(int i, int j, Vector &out) const;
    // The same coordinates into out[0 .. dim - 1], allocating nothing.
    void cartesianControlPoint(int i, int j, double *out) const;
    Vector cartesianControlPointValue(int i, int j) const;
    Vector cartesianOf(const Vector &h) const;
    // Entry k keeps its cartesian point and takes the weight w; `rational` is not updated.
    void setWeight(int k, double w);
    // Some weight differs from that of point (0, 0) by more than 1e-8; false for null.
    static bool isRational(const NurbsSurf *s);

    bool isOnBoundary(int i, int j, int b) const;
    void setBoundaryRow(int b, const Vector &h);
    ZQ::Set<BoundaryPosition> *boundaryPositions() { return &degenerateBoundaries; }

    // Takes c over, replacing (and deleting) an equal constraint; answers c.
    CConstraint *replaceConstraint(CConstraint *c);
    // Empties linearConstraints (their coefficient Vectors deleted) and clears weightsFixed.
    void deleteConstraints();

    // --- constraint equations (nurbs/constraint_equations.cpp) ------------------------
    // i + j nu.
    int controlPointIndex(int i, int j) const;
    // Whether the current equation collection fixed control point (i, j).
    bool isControlPointFixed(int i, int j) const;
    void markControlPointFixed(int i, int j);
    // Appends the dense row {copy of the coefficients, rhs, kind 0}; answers the row count.
    int addLinearConstraint(const Vector &coefficients, double rhs);

    // --- fit variables and the reduced step (nurbs/fit_variables.cpp) -------------------
    int variableIndex(int i, int j, int c) const { return c + 4 * (i + j * nuCtrlPts()); }
    void decodeVariableIndex(int v, int &i, int &j, int &c) const;
    // Free variables plus columns of the elimination; 0 while there is none.
    int numReducedVariables() const;
    // The step of every fit variable (4 nu nv) for a reduced step y.
    Vector expandReducedStep(const Vector &y) const;
    // The net becomes base - t step: base holds nu nv points (x, y, z, w); a weight
    // is floored at 1e-4; with limitFitStep each coordinate move is damped against
    // scale x fitStepLimitFactor.
    void applyFitStep(const Vector *base, const Vector &step, double t, double scale);
    // The base of applyFitStep: the current net as nu nv points (x, y, z, w), cartesian.
    std::vector<Vector> fitStepBase() const;
    // Depth 0: on the outer rows; depth 1: on the two outer rows of each side
    // (indices against the knot counts n); other depths false.
    bool isNearBoundary(int i, int j, int depth) const;
    bool isCornerControlPoint(int i, int j) const;
    // Adds a full step to the cartesian coordinates and weights (weights floored at 0.01).
    void addFitStep(const Vector &step);

    // --- constraint elimination (nurbs/constraint_elimination.cpp) ----------------------
    // The equations of all constraints, the region constraint's first.
    void collectConstraintEquations(CSparseEquationList &list);
    // The cached null-space matrix of the constraint equations, computed when missing.
    CMatrix *constraintElimination();
    void freeConstraintElimination();

    // --- fit system and Jacobian (nurbs/fit_jacobian.cpp) --------------------------------
    // Allocates fitDerivativeBlocks and makes sure an elimination exists.
    bool initFitSystem();
    // At the parameter (u, v) (a curve reads u only): the derivatives of S^(k,l)
    // (k + l <= order) with respect to every reduced variable into blocks[k][l][r]
    // (allocated when null; release with freeFitJacobianBlocks), the reduced
    // variables that may be non-zero into `touched` (ascending), the surface
    // derivatives into `table` (allocated when null).
    void evalFitJacobian(const Vector &parameter, Vector **&table, Vector ***&blocks, ZQ::Array<int> &touched,
                         int order);
    void releaseFitDerivativeBlocks();

    // --- line search (nurbs/fit_line_search.cpp) -----------------------------------------
    // Moves the net along the reduced step y (base - t step) by a line search over
    // trial steps, re-projecting the points (from their auxVector) at every trial;
    // answers the best step length (0: none improved) and leaves the net and the
    // points' parameters at it, E and P the data error and normal penalty there.
    double fitLineSearch(const Vector &y, double t0, CMessPunktSubset &points, double &f0, double &d2max, double g0,
                         double &E, int unused, double &P, double c, double P0);

    // --- constrained Newton fit (nurbs/newton_fit.cpp, nurbs/newton_fit.h) ----------
    // Fits the free control variables to the points under the surface's constraints:
    // at most maxIterations Newton iterations, each a linear least-squares problem in
    // the reduced variables (sparse rows solved by the sparse least-squares solver, or
    // dense normal equations by Cholesky), the points' parameters entering fixed (mode
    // 0) or corrected to first (1) or second (2) order, plus normal conditions for the
    // points with a Normal when normalWeight > 1e-8, followed by fitLineSearch.  Stops
    // on the limit, a vanishing step, an interrupt, the notify record's abort request,
    // or when quantile > 0 and the distance at that quantile is below
    // distanceTolerance.  surfaceRef and notify->reserved have no effect.
    void fitSurfaceNewton(CMessPunktSubset *points, NurbsSurf **surfaceRef, int maxIterations, bool doubleCgCap,
                          bool sparse, int correctionMode, NewtonFitNotify *notify, double normalWeight,
                          double distanceTolerance, double quantile);

    // --- knot insertion and fixing where data deviate (nurbs/fix_unsupported.cpp) -------
    // fixMode false: knots (at most 7 per direction) in the middles of the span
    // columns / rows whose points deviate most beyond tol; true when one went in.
    // fixMode true: a fixed single-point constraint at every control point whose
    // nearest data lie within tol or that has none; true.
    static bool fixUnsupportedControlPoints(NurbsSurf *surface, CMessPunktSubset &points, double tol, bool fixMode,
                                            bool insertU, bool insertV);

    // --- control-point fixing builders (nurbs/fixing_builders.cpp) ------------------------
    void fixControlPoint(int i, int j);
    void fixControlPointInLine(int i, int j, const Vector &direction);
    void fixControlPointInPlane(int i, int j, const Vector &normal);
    void fixControlPointRow(int j);
    void fixControlPointColumn(int i);
    void fixBoundaryControlPoints();
    void fixWeight(int i, int j);
    void fixWeights(int stepU, int stepV);
    void fixWeightsOfFixedControlPoints();
    void fixCornerWeights();
    void fixControlPointsByResidual(CMessPunktSubset &data, bool useInPlane, bool fixUnsupported);
    bool hasKnownStatus() const { return status == 0 || status == 1; }
    // --- boundary builders (nurbs/boundary_builders.cpp) ----------------------------------
    // One side of the patch (uvSouth .. uvEast; another position prints "invalid boundary
    // position for " and the builder's name and changes nothing).  fixg0 fixes the
    // boundary row, fixg2 also the first inner row, fixThreeBoundaryRows also the second
    // (none of them skips fixed points).  fixg1 adds to fixg0 one dense row per Greville
    // abscissa along the side keeping the cross-boundary derivative in the current
    // tangent plane (on a curve only fixg0's constraints and the invalid-position line).
    void fixg0(int position);
    void fixg1(int position);
    void fixg2(int position);
    void fixThreeBoundaryRows(int position);
    // fixControlPointInPlane(i, j, normal) along the boundary row.
    void fixInPlane(int position, const Vector &normal);
    // fixEqualResidual(boundary point, its first inner neighbour, normal) along the row.
    void fixSymmetryPlane(int position, const Vector &normal);
    // Unless (i0, j0) is in fixedControlPoints: prints "fix equal residual on i0=..." and
    // appends three dense rows step(i0, j0) = (I - n n^T) step(i1, j1).
    void fixEqualResidual(int i0, int j0, int i1, int j1, const Vector &n);

    // --- symmetry plane (nurbs/symmetry_plane.cpp) ------------------------------------------
    // Projects the boundary row of `position` onto the plane; with mirror the first inner
    // row is moved onto the plane normals through the boundary points and the second
    // inner row loses its offset along the boundary; with tangentToPlane (and not mirror)
    // the first inner row is projected into the plane and held there by in-plane
    // constraints.  addBoundaryConstraint first registers a CBoundaryConstraint
    // (symmetry with mirror, else inPlane) replacing an equal one.  Weights are kept.
    void applySymmetryPlane(int position, CPlane plane, bool mirror, bool addBoundaryConstraint,
                            bool tangentToPlane);

    // --- control-net relation rows (nurbs/relation_rows.cpp) --------------------------------
    // Dense rows on the coordinate steps (P(i, j) the step of control point (i, j)).
    // P(i0, j0) = P(i1, j1).
    void fixEqualControlPoints(int i0, int j0, int i1, int j1);
    // P(i0, j0) = (1 - t) P(i1, j1) + t P(i2, j2).
    void fixControlPointOnSegment(int i0, int j0, int i1, int j1, int i2, int j2, double t);
    // n . P(i, j) = d.
    void fixControlPointPlaneRow(int i, int j, const Vector &n, double d);
    // n . P(i0, j0) = m . P(i1, j1).
    void fixControlPointPlaneRelation(int i0, int j0, const Vector &n, int i1, int j1, const Vector &m);
    // The whole net may only translate: 3 (nu nv - 1) rows.
    void fixShape();
    // Every control point not in fixedControlPoints moves only along the unit normal at
    // its basis-maximum parameters; the boundary points only (a single row or column
    // walked once).
    void fixNormalMotion();
    void fixBoundaryNormalMotion();
    // direction 0 on a cubic u direction: for the simple interior breakpoints k in
    // [max(first, 1), min(last, m - 1)) no jump of the third derivative of control row
    // `row` (a multiple knot is skipped with one line); direction 1 only prints the
    // diagnostic lines; anything else does nothing.
    void fixKnotContinuity(int first, int last, int row, int direction);

    // --- collinearity at C0 knots (nurbs/c0_knot_collinearity.cpp) --------------------------
    // Removes every ij_relation constraint, then at every u knot of multiplicity pu
    // (pu + 1 on a cyclic vector) puts the three control points around it in every row
    // on one line (points with single-point constraints stay) and ties the middle one
    // to its neighbours by a three-point relation constraint.
    void fixAroundC0Knots();

    // --- control-point dragging (nurbs/control_point_drag.cpp) ------------------------------
    // Mode 0: control point (i, j) goes to target.  Mode 1: every control point moves by
    // dragFalloff(u) dragFalloff(v) (target - P(i, j)); the exponents are those of the
    // sides before and after the dragged index in u and v; a direction of a single
    // control point has the factor 1.  Other modes do nothing.  Weights are kept.
    void dragControlPoint(int i, int j, const Vector &target, int mode, double uBefore, double uAfter,
                          double vBefore, double vAfter);
    // Adds delta to the cartesian control point (i, j), keeping its weight.
    void moveControlPointBy(int i, int j, const Vector &delta);

    // --- orthogonal-distance approximation (nurbs/ortho_approximation.cpp) -----------------
    // Gauss-Newton steps in the reduced fit variables on the residuals M (S - P), M the
    // 6 x 3 split of a point's deviation into c n n^T and d (I - n n^T) by its Normal;
    // only points with a Normal take part.  Ends after maxIterations accepted steps, a
    // step shorter than 1e-10, a step that raised the residual (taken back) or an
    // interrupt (SIGINT); see nurbs/ortho_approximation.h.  Not re-entrant.
    void approximateSurfaceOrtho(CMessPunktSubset &points, int maxIterations, bool orthogonal, double c, double d);

    // A surface that cannot be used: its status is not 1, a knot vector is missing or
    // unhealthy, or the control net is missing.
    bool isInvalid() const {
        return status != 1 || !uKnots || !vKnots || !uKnots->isHealthy || !vKnots->isHealthy || !controlNet;
    }

    // --- geometry interface (model) ---------------------------------------------
    int storeSize() override;
    CParametricGeometry *clone() override;
    Vector **derivatives(int order, double u, double v) override;  // evaluation
    Interval *domain(int dir) override;
    void setDomain(int dir, const Interval &interval) override;
    bool c0BreaksU(Vector &out) override;
    bool c0BreaksV(Vector &out) override;
    bool addBreakpointsU(ZQ::List<double> &list, bool includeEnds) override;
    bool addBreakpointsV(ZQ::List<double> &list, bool includeEnds) override;
    void boundingBox(Vector &lower, Vector &upper, bool option = false) override;
    void grevilleU(Vector &out) override;
    void grevilleV(Vector &out) override;
    double length() override;                                  // curve quantities
    Vector unitNormalAt(double u, double v) override;          // curve quantities
    // Reads a record into a temporary surface and assigns it only when it was
    // read completely; otherwise this surface is unchanged and the answer false.
    virtual bool readInto(std::istream &in);
    virtual Vector **lastDerivatives() { return derivTable; }

    // --- text record (record) ---------------------------------------------------
    bool read(std::istream &in, int unused) override;  // header, then body
    bool write(std::ostream &out) override;            // header, then body
    bool writeText(std::ostream &out) override;
    bool readBody(std::istream &in, bool headerWordRead);

    // --- evaluation ---------------------------------------------------------------
    // The cartesian point at (u, v); a curve ignores v.
    Vector evalPoint(double u, double v);
    // Derivative table up to order d (0..3) at (u, v); a null table is allocated
    // ((d + 1) x (d + 1), owned by the caller, release with freeDerivativeTable).
    Vector **evalDerivatives(int d, double u, double v, Vector **table);
    Vector **evalPolynomialDerivatives(int d, double u, double v, Vector **table);
    // Up to second order, leaving the fit's per-point data in the last* fields.
    Vector **evalDerivativesCached(int d, double u, double v, Vector **table, Vector *basisRow,
                                   double *weight);
    // Derivatives across knot index `knotIndex` of `direction` from the left
    // (out[0..d]) and the right (out[d+1..2d+1]); row 3 of derivTable receives the
    // derivatives along the knot line.  True.
    bool oneSidedDerivatives(int d, int knotIndex, double other, int direction, Vector *out);
    // False unless t is a knot of multiplicity equal to the degree.
    bool oneSidedDerivativesAtC0(int d, double t, double other, int direction);
    // One polynomial piece in each direction.
    bool isSingleSpan() const;
    // `point` = S(a endU + (1 - a) startU, b endV + (1 - b) startV): the surface point at
    // fractions of the domain; answers `point`.
    Vector &pointAtNormalized(Vector &point, double a, double b);
    // Draws every constraint of the surface (CConstraint::draw) in list order.
    void drawConstraints(int flag, double size);

    // --- curve quantities and length ---------------------------------------------
    Vector unitTangent(double t);
    Vector leftUnitTangent(double t);
    Vector rightUnitTangent(double t);
    double curvature(double t);
    double curvatureVector(double t, Vector *direction);
    double polylineCurvature(double t, Vector *direction);
    double polylineVertexCurvature(int vertex, Vector *direction);
    // Length of a curve; `pieces` receives the legs (degree 1) or the span lengths.
    double curveLength(Vector *pieces);
    static double spanArcLength(NurbsSurf *curve, double a, double b, int n);
    // The least-squares plane of the surface points at the Greville abscissae (a curve:
    // at its u abscissae): point = their centroid, normal = the unit normal of the plane
    // (the eigenvector of the smallest eigenvalue of their covariance).  Answers normal.
    Vector &fitPlane(Vector &normal, Vector &point);

    // --- swap and reversal ----------------------------------------------------------
    void swapUV();
    void reverse(int direction);

    // --- rigid placement and dumps (nurbs/transformation.cpp, nurbs/geometry_dumps.cpp) --
    // Every cartesian control point p becomes the affine transform applied to (p, 1);
    // the weights are kept.
    void transformControlPoints(const CTransform &affine);
    // Every cartesian control point p becomes M p (M dense 3 x 3); the weights are kept.
    void transformControlPoints(const CMatrix &M);
    // The unweighted mean of the cartesian control points.
    Vector controlPointCentroid() const;
    // Degrees, counts and every control point with its weight on the standard output.
    void dumpControlNet();
    // The surface as a "bs3_face" spline text file (v index fastest); nothing is
    // written, and nothing reported, when the file cannot be opened.
    void exportBs3Face(const std::string &path);

    // --- display (nurbs/nurbs_draw*.cpp; drawShadedGL nurbs/surface_shading.cpp) ------
    // Trim curve in the parameter plane, its control points holding (u, v); read by the
    // GLU drawing.  Not owned; null unless a caller sets it.
    NurbsSurf *trimCurve = nullptr;
    // Immediate-mode wire frame into the current OpenGL context, selected by flag bits:
    // 8 control net, 2 lines of constant v (b + 1 lines, c segments), 1 lines of constant
    // u (a + 1 lines), 0x20 lines through the basis maxima, 0x200 boundary curves, 4 knot
    // grid, 0x100 knot markers, 0x80 normals (c by c), 0x10 shaded patches between the
    // Greville parameters; 0x40 draws the iso-lines red.  The colour is made current
    // after the control net.  Line width and point size are restored.
    void drawGL(int a, int b, int c, int flags, float red, float green, float blue, float alpha);
    // A curve: its control polygon (flag 8), the points at its knots (4), knot markers
    // (0x100) and always the curve itself with s segments per knot span.
    void drawCurveGL(int s, int flags);
    // New array of two Vectors, the componentwise minimum and maximum of the cartesian
    // control points; the caller deletes it with delete[].
    Vector *controlPointBox();
    // Lit quad strips with a normal at every vertex on a parameter grid chosen from
    // the quad budget (at least 4 by 4, at most 1000 steps a direction); a curve adds
    // a grey poly-line through its points.
    void drawShadedGL(int maxQuads);
    // For every point of the subset farther than the tolerance from its surface point
    // (at the given parameters, or at the point's own): a segment through both that
    // runs on past the surface by twice the distance, and both points.
    void drawPointDeviations(class CMessPunktSubset &points, const Vector *parameters, double tolerance);
    // XFig plan of nv + 1 lines of constant v and nu + 1 lines of constant u, s
    // segments each, of the surface transformed by the affine transform (x and y of
    // the transformed points).  Nothing is written without a plot, for s < 1, or for
    // nu = 0 on a surface.
    void writeXfigIsoLines(int nu, int nv, int s, struct CXfigPlot *plot, class CTransform transform);
    // XFig plan seen from above: with controlNet the control polygon rows (and
    // columns), then nv + 1 lines of constant v and nu + 1 of constant u.  Nothing is
    // written without a plot, for s < 1, or for nu = 0 on a surface.
    void writeXfigPlan(int nu, int nv, int s, struct CXfigPlot *plot, int controlNet);
    // --- end of display -----------------------------------------------------------------

private:
    void initFields();
    int wrapU(int i) const;
    int wrapV(int j) const;
    void releaseNet();
    // Spans (minus the span offsets when withOffsets), basis rows, and the sums
    // A[k][l] = d^(k+l)/du^k dv^l of the first `comps` homogeneous components for
    // k <= min(d, pu), l <= min(d - k, pv); the other entries with k + l <= d are zeroed.
    void sumHomogeneous(int d, double u, double v, bool withOffsets, Vector **A, int comps,
                        const std::vector<Vector> *&Nu, const std::vector<Vector> *&Nv);
    // S[k][l] (k + l <= d) of the rational surface from homDerivTable: the first
    // three components divided by W (divideAll: all components, W = 0 left undivided).
    void rationalFromHomogeneous(int d, Vector **S, bool divideAll);

public:
    // --- Editing: knot insertion, removal, refinement, seam moving, degenerate
    // boundaries, start parameters and point inversion ----------------------------
    // (nurbs_insert.cpp, nurbs_remove.cpp, point_inversion.cpp; the free editing
    // functions are in nurbs/nurbs_edit.h, the inversion in nurbs/point_inversion.h)

    // Inserts u up to r times into direction 0 (u) or 1 (v) without changing the
    // shape; answers the number of copies inserted (0: nothing changed).
    int insertKnot(double u, int r, int direction);
    // A curve grows by one control point at its end (knots extended to 1.0).
    void appendControlPoint(const Vector &point);
    // After r copies went into span k of a direction: single-point constraints
    // behind the span move up by r.  True.
    bool shiftSingleConstraintIndices(int k, int r, int direction);
    // The seam of the cyclic u direction moves to t; optionally removable knots
    // are taken out afterwards.  False for a non-cyclic u direction.
    bool moveSeam(double t, bool removeKnots);
    // Adds the collapsed boundaries to degenerateBoundaries.  True.
    bool markDegenerateBoundaries();
    // Removes up to num copies of the u knot of index r (its last copy) within
    // tol; `removed` receives the count.  A surface loses them in every row or in none.
    void removeKnot(int r, int num, int &removed, double tol);
    // Brings (u, v) into one period of each cyclic direction, in place.
    void wrapCyclicParameters(Vector *uv);
    void wrapCyclicParameters(double *uv);
    // Start parameters by inversion on bilinear patches over the control net.
    void bilinearStartPatches(class CMessPunktSubset *points);
    // PointInversion with coarser thresholds, without point modes and sides.
    void pointInversionCoarse(class CMessPunktSubset *points, int N);
    // Shortens (and in cases moves) a Newton step so that uv + step stays in the domain.
    void clampNewtonStep(Vector &uv, Vector &step);

public:
    // --- Start parameters, bounded inversion and equal weights --------------------
    // (nurbs/start_parameters.cpp, nurbs/bounded_inversion.cpp, nurbs/equal_weights.cpp)

    // Start parameters for the point inversion from a regular grid of a nU x b nV
    // surface samples.  perPoint 0 (always on a curve): every point of the subset's
    // base array, in the subset or not, gets the sample nearest to the centroid of its
    // cell of a voxel grid (cell size: bounding-box diagonal / 45) over the base array.
    // perPoint 1: every point of the subset but the fixed ones (paramMode 2) gets the
    // nearest sample within its cell of a 30 x 30 x 30 grid over the samples, or, when
    // that cell is empty, the nearest of all samples; prints "hits=h out of N" and
    // reduces the subset to the points whose cells held samples, in their order.
    void gridStartParameters(class CMessPunktSubset &subset, int a, int b, int perPoint);
    // The knot-grid node (u, v) whose surface point is nearest to the point (first
    // wins ties); (0, 0) when every node is 1e10 or farther.
    Vector nearestKnotGridParameter(const Vector &point);
    // The Newton inversion with active domain bounds (as PointInversion, without point
    // modes) for count points (three coordinates each): u, v in: start values, out:
    // results (a polyline writes u only); dist: the squared distance, negated on a
    // surface when (S - P).(Su x Sv) > 0; code: 0 inside, 1 u = startU, 2 u = endU,
    // 3 v = startV, 4 v = endV.  At most a Newton steps (4 a after a start snapped
    // onto a domain end).  Recomputes `rational` first.
    void boundedPointInversion(const Vector *points, double *u, double *v, double *dist, int *code, int count,
                               int a);
    // Reparametrises u (Moebius map of the knots, matching weight factors) so that
    // the weights of u control points i and k (first row, indices wrapped) become
    // equal, keeping the shape; a single Bezier piece is rescaled in closed form.
    // False, with nothing changed, when the search for the map fails.
    bool makeEqualWeights(int i, int k);
};

// Releases Jacobian blocks that NurbsSurf::evalFitJacobian allocated at `order`.
void freeFitJacobianBlocks(Vector ***&blocks, int order);

// Trial step lengths of the fit's line search: the minimum of the quadratic
// through f0 (slope g0) and ft at t, or t / 4 when it has none below u.
double quadraticStepEstimate(double f0, double g0, double ft, double t, double u);
// A stationary point below u of the cubic through f0 (slope g0) and the recorded
// (steps[k-2], errors[k-2]), (steps[k-1], errors[k-1]); half the later step when
// there is none or the system is singular.
double cubicStepEstimate(double f0, double g0, const double *errors, const double *steps, int k, double u);

// Binomial coefficient computed in integers.
int binomial(int n, int k);

// (x, y) pairs fitted by a straight line: false when the normal equations are singular.
bool fitLineLeastSquares(const ZQ::List<c_pair<double, double>> &pairs, double *slope, double *intercept);

// (a - 0.001) (a / sqrt(4 a^2 + 1) + 0.5) + 0.1 with a = x - 0.2.
double smoothRamp(double x);

// b[0] lies within tol of a[0] and b[1] within tol of a[1] (Interval containment
// on the sorted ends).
bool intervalEndsMatch(const double *a, const double *b, double tol);

// A copy of the surface reflected in the plane (plane[0] a point, plane[1] the
// normal, used as given) and reversed in u; owned by the caller.
NurbsSurf *mirrorSurface(const NurbsSurf *surface, const Vector *plane);
