#pragma once
// knots: the B-spline knot vector of one parameter direction.
//
// The knots are kept compressed: the distinct values (`values`) with their
// multiplicities (`mult`), the index map `jt` from knot index to distinct value,
// and the running sums `cumMult`.  knot(i) = values[jt[i]].  A vector has n+p+2
// knots (indices 0..n+p+1); for a cyclic vector n includes the p wrapped control
// points.  Every construction and edit ends with the health check, which merges
// values closer than 5e-9, repairs simple ends and clears `isHealthy` when the
// vector is unusable.
//
// The basis computations (findSpan, basisFunctionsAt, basisDerivatives) work in
// rows and tables owned by the vector and allocate nothing.  Results handed out
// by reference stay valid until the next computation on the same vector, so one
// knot vector is used by one thread at a time.

#include <iosfwd>
#include <vector>

#include "containers/list.h"
#include "numerics/conjugate_gradient.h"
#include "containers/int_vector.h"
#include "numerics/interval.h"
#include "containers/vector.h"

// A dense three-index array of doubles with extents d0 x d1 x d2, row-major.
class CDenseArray3 {
public:
    double *data;
    int d0, d1, d2;

    CDenseArray3() : data(nullptr), d0(0), d1(0), d2(0) {}
    ~CDenseArray3() { delete[] data; }
    CDenseArray3(const CDenseArray3 &) = delete;
    CDenseArray3 &operator=(const CDenseArray3 &) = delete;

    // New extents; the old contents are discarded and the new ones are not set.
    void resize(int e0, int e1, int e2);
    int size() const { return d0 * d1 * d2; }
    double &at(int i, int j, int k) { return data[(i * d1 + j) * d2 + k]; }
    double at(int i, int j, int k) const { return data[(i * d1 + j) * d2 + k]; }
};

class knots {
public:
    enum EndCondition : int { ClampedEnd = 0, OpenEnd = 1, CyclicEnd = 2 };
    enum Uniformity : int { Uniform = 0, NonUniform = 1 };

    // Limits of what a knot vector may hold; counts beyond them (from a damaged
    // file, say) are rejected before anything is allocated.
    static const int maxDegree = 64;
    static const int maxCount = 1000000;

    bool isHealthy;
    double ustart;  // value of knot p
    double uend;    // value of knot n+1
    Interval range; // the domain offered to the users of the curve or surface
    EndCondition endCondition;
    Uniformity uniformity;
    int n;  // highest control-point index
    int p;  // degree
    int distinctCount;
    CIntVector mult;     // multiplicity of each distinct value
    CIntVector jt;       // distinct-value index of each knot index
    CIntVector cumMult;  // running sums of mult
    Vector values;       // distinct values, ascending (may hold spare entries)
    Vector left, right, basis;       // work rows of p+1 entries
    std::vector<Vector> nduTable;    // (p+1) x (p+1) basis values and knot differences
    std::vector<Vector> dersTable;   // (p+1) x (p+1): row k the k-th derivatives
    std::vector<Vector> coeffRows;   // 2 x (p+1)
    CDenseArray3 knotSensitivity;    // (p+1) x 3 x (2p+2)

    // --- construction and health ---------------------------------------------
    // n, p, start, end, end condition, uniformity: knots generated evenly.
    knots(int n, int p, double start, double end, int endCondition, int uniformity);
    // Ascending values, each with multiplicity 1; n = count - p - 2.  A cyclic
    // vector takes count - p values and rebuilds the rest periodically.
    knots(const double *v, int count, int p, bool cyclic);
    // n+p+2 knot values, or the first n+p values without the outermost knots.
    knots(const Vector &v, int n, int p);
    // A copy of an unhealthy vector is unhealthy, without knots, with n = p = 3.
    knots(const knots &other);
    // From the text form; a damaged text gives an unhealthy vector and a message.
    explicit knots(std::istream &in);
    virtual ~knots();
    knots &operator=(const knots &) = delete;

    // Value of knot index i (no bounds check).
    virtual double &value(int i);

    int numCtrlPts() const { return endCondition == CyclicEnd ? n + 1 - p : n + 1; }
    void checkHealth(bool rebuildCyclic);
    void allocateWorkArrays();
    void buildIndexMap();

    // --- text form ---------------------------------------------------------------
    // Writes the text form.  An unhealthy vector is repaired first; one that stays
    // unhealthy writes nothing and sets the stream's failbit.  A vector whose range
    // differs from its knot range is marked NonUniform.
    std::ostream &write(std::ostream &out);
    void dump() const;

    // --- parameters and spans ---------------------------------------------------
    void wrapParameter(double &u) const;
    // Span index s with knot(s) <= u < knot(s+1); u is wrapped or clamped in place.
    int findSpan(double &u) const;
    int distinctIndexOf(double u) const;
    bool inDifferentSpans(double u1, double u2) const;
    int intervalCount() const;
    bool intervalAt(int k, Interval &out) const;
    double spanLengthSum(int m) const;
    void intervalPoints(int i, double x, double &first, double &second) const;

    // --- multiplicities and indices ---------------------------------------------
    int multiplicityAt(int i) const { return mult.items[jt.items[i]]; }
    int indexOfValue(double u) const;
    int multiplicityOf(double u) const;
    int nearestKnotIndex(double u) const;
    int countSimpleInteriorKnots() const;

    // --- Greville abscissae and breakpoints -------------------------------------
    double grevilleAt(int i) const;
    void greville(Vector &out) const;
    void breakpoints(Vector &out, int mode) const;
    bool c0Breaks(Vector &out) const;
    bool splitAtC0Breaks(ZQ::List<ZQ::List<double>> &out) const;

    // --- basis functions ---------------------------------------------------------
    // The p+1 non-zero basis functions N(s-p) .. N(s) at u (clamped to the range).
    const Vector &basisFunctionsAt(int s, double u);
    const Vector &basisFunctionsCleared(int s, double u);
    // Rows 0..d of derivatives of N(s-p) .. N(s) at u; d above p gives zero rows
    // beyond p.
    const std::vector<Vector> &basisDerivatives(int s, int d, double u);
    double oneBasisFunction(int i, double u) const;
    // The d-th derivative row at u = knot(i), from the left and from the right.
    void basisRowsAtKnot(int i, int d, Vector &fromLeft, Vector &fromRight);
    // Derivatives of the basis (orders 0..2) with respect to the interior knots
    // near u: entry (j, k, i - s + p).  A vector of degree below 2 gives zeros.
    const CDenseArray3 &spanBasisTable(double u, int &s);

    // --- basis maxima --------------------------------------------------------------
    void basisMaxima(Vector &out);
    double basisMaximum(int i, double &u);
    // The parameter right of the maximum of N(i) where N(i) falls to half its
    // maximum, and N(i) there.  False when the Newton iteration does not settle.
    bool halfMaximumPoint(int i, double &u, double &valueThere);

    // --- editing -------------------------------------------------------------------
    void insertKnot(double u, int a);
    void removeKnot(int k, int c);
    void removeKnotAt(double u, int c) { removeKnot(distinctIndexOf(u), c); }
    void extendEnd(int side, double e, int b);
    void elevateDegree();
    void reverse();
    void setRange(double a, double b);
    void applyMobius(const Vector &c);
    int setDistinctKnot(int k, int m, double v);
    void setKnotValue(int i, double v);
    void shiftKnotValue(int i, double d);

private:
    double knot(int i) const { return values.data[jt.items[i]]; }
    double &knotRef(int i) { return values.data[jt.items[i]]; }
    bool acceptCounts(int storedN, int degree, bool cyclic);
    void makeEmpty();
    void generateKnots(double start, double end);
    void readText(std::istream &in);
    bool structureUsable() const;
    void setLeadingKnotsPeriodically();
};

// The problem of finding the parameter where the basis function N(index) of a knot
// vector is largest: minimises 1 - N(index) over one unknown (Goldstein search).
class CBasisMax : public CConjugateGradient {
public:
    int index;
    knots *kv;  // not owned
    double lastValue;

    CBasisMax(int index, knots *kv);
    ~CBasisMax() override;
    // 1 - N(index) at x + alpha d (wrapped or clamped into the range), with mode 1
    // also the gradient -N'(index); 1e10 outside the support of N(index).
    double evaluate(int mode, Vector &g, Vector &x, double alpha, Vector &d) override;
};

// The same objective in the callback form of minimizeCG, on the knot vector and
// index set with setBasisValueObjective (process-wide): -N(index) at
// x + alpha d clamped into the range, 0 outside the support.
double basisValueObjective(int mode, Vector &gradient, const Vector &x, double alpha, const Vector &d);
void setBasisValueObjective(knots *kv, int index);

// Two intervals are equal when both ends agree within 4.4e-16.
bool intervalsEqual(const Interval &a, const Interval &b);

// (c0 t + c1) / (c2 t + c3).
double mobiusMap(double t, const Vector &c);

// Diagnostic prints of Vectors on the standard output.
void printVectorArray(const Vector *v, int count);
void printVectorGrid(const Vector *const *v, int rows, int cols);
