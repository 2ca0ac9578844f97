#pragma once
// CParametricGeometry: the interface of every parametric curve and surface.
//
// Points, tangents, partial derivatives, normals and principal curvatures all
// come from one evaluation primitive, `derivatives`, which fills a table of
// partial derivatives held by the object and answers its address; domain ends
// come from `domain`.  A curve is evaluated like a surface whose second
// parameter is 0.0 and which has no v direction.
//
// Derivative table: rows of Vectors, entry [k][l] the partial derivative of
// order k in u and l in v (entry [0][0] the point), each with `dimension`
// components.  An object allocates its table once, at 4 x 4 entries
// (`allocateDerivativeTable` with order 3), and every evaluation overwrites it;
// callers read it until the next evaluation of the same object and never free it.
// Entries above the asked order keep older values.
//
// A concrete class supplies at least storeSize, writeText, clone, derivatives,
// domain, setDomain, c0BreaksU and c0BreaksV; every other operation then works.
// One object is evaluated by one thread at a time.

#include <iosfwd>

#include "containers/box.h"
#include "containers/list.h"
#include "numerics/interval.h"
#include "containers/vector.h"
#include "nurbs/geo_object.h"

class CParametricGeometry : public CGeoObject {
public:
    void *linkA_;          // not owned; set and read only through setLinkA / linkA
    void *linkB_;          // likewise
    bool closedKnown;      // isClosed has been computed
    bool closedValue;      // the cached answer of isClosed
    Vector backColour;     // back-side colour (r, g, b) of a surface; empty when unset
    Vector colour;         // colour (r, g, b); empty when unset
    int modelDimension;    // coordinates of a model point; 3
    int parametricKind;    // 0 curve, 1 surface
    bool reversedU;
    bool reversedV;
    CBox<float, 3> box;    // filled by boundingBox

    // A new identifier, empty colours, dimension 3, a curve, not reversed, an empty box.
    CParametricGeometry();
    ~CParametricGeometry() override;
    CParametricGeometry(const CParametricGeometry &) = delete;
    CParametricGeometry &operator=(const CParametricGeometry &) = delete;

    // --- virtual interface, in slot order (read and write come from CGeoObject) ---
    virtual bool isReversedU() const { return reversedU; }
    virtual bool isReversedV() const { return reversedV; }
    virtual void reverseU() { reversedU = !reversedU; }
    virtual void reverseV() { reversedV = !reversedV; }
    virtual void setLinkA(void *link) { linkA_ = link; }
    virtual void *linkA() const { return linkA_; }
    virtual void setLinkB(void *link) { linkB_ = link; }
    virtual void *linkB() const { return linkB_; }
    // Estimated size in bytes of the text that writeText produces.
    virtual int storeSize() = 0;
    virtual bool writeText(std::ostream &out) = 0;
    // A new copy owned by the caller.
    virtual CParametricGeometry *clone() = 0;
    // Fills the entries up to `order` at (u, v) and answers the object's table.
    virtual Vector **derivatives(int order, double u, double v) = 0;
    // The parameter interval of a direction (0 u, any other v), owned by the object.
    virtual Interval *domain(int dir) = 0;
    virtual void setDomain(int dir, const Interval &interval) = 0;
    // Sorted parameters of the C0 breaks with both domain ends; true when an
    // interior break exists.
    virtual bool c0BreaksU(Vector &out) = 0;
    virtual bool c0BreaksV(Vector &out) = 0;
    // Appends the breakpoints (the domain ends only with withEnds); true.
    virtual bool addBreakpointsU(ZQ::List<double> &list, bool withEnds);
    virtual bool addBreakpointsV(ZQ::List<double> &list, bool withEnds);
    virtual double startU();
    virtual double startV();
    virtual double endU();
    virtual double endV();
    // Per-coordinate extremes of the points on the Greville grid (lists of at most
    // two values refined by 5); also stored in `box`, which a curve widens with 20
    // further samples per Greville interval.  The flag is not used.
    virtual void boundingBox(Vector &lower, Vector &upper, bool option = false);
    virtual void grevilleU(Vector &out);
    virtual void grevilleV(Vector &out);
    // Sum of the 5-point Gauss-Legendre arc lengths between consecutive Greville values.
    virtual double length();
    virtual Vector pointAt(double u, double v);
    virtual Vector tangentAt(double t);
    virtual Vector derivativeU(double u, double v);
    virtual Vector derivativeV(double u, double v);
    virtual bool hasNormal();
    virtual Vector sideVector(double t, bool orthogonal);
    virtual Vector normalAt(double u, double v);
    virtual Vector unitNormalAt(double u, double v);
    // k1 <= k2 for a regular surface point; false (k1 = k2 = 0) when the first
    // fundamental form degenerates, false and nothing touched for a curve.
    virtual bool principalCurvatures(double u, double v, double &k1, double &k2, Vector &normal);
    virtual Vector startPoint();
    virtual Vector startTangent();
    virtual Vector endPoint();
    virtual Vector endTangent();
    virtual bool isSurface() const { return parametricKind == 1; }
    virtual bool isCurve() const { return parametricKind == 0; }
    virtual int dimension() const { return modelDimension; }
    // Curves only: closed when 0.005 times the length exceeds the distance of the
    // end points; computed once and cached (the cache is reset by whoever replaces
    // the geometry).
    virtual bool isClosed();
    // A surface prints "render of base surfaces not supported"; a curve is drawn as
    // an OpenGL line strip through its facet points.
    virtual void draw(double tolerance, bool applyColour, bool facetFlag);
    virtual void setBackColour(double r, double g, double b);
    virtual void setColour(double r, double g, double b);

    // --- non-virtual -------------------------------------------------------------
    // Takes over the header of another object member by member: identifier and name (the
    // copy then carries the same identifier), layer, both links, the closedness cache, both
    // colours, the dimension, the kind, both reversed flags and the box.
    void copyHeaderFrom(const CParametricGeometry &other);
    // The curve faceted within the chord tolerance dTol: params is cleared and
    // receives increasing parameters from the domain start to its end, every C0
    // break among them (unless ignoreBreaks).  verify checks every step against five
    // interior points; a span takes at most maxPoints curvature steps; exact refines
    // each step to the longest chord that meets dTol; maxChord > 0 splits longer
    // chords afterwards (-1: off).  Answers the number of parameters; 0, with the
    // list untouched, for a surface.  A curve shorter than 1e-12 appends its two
    // domain ends without clearing the list.
    int facetCurve(ZQ::List<double> &params, double dTol, bool verify, int maxPoints, bool exact,
                   bool ignoreBreaks, double maxChord);
    // n - 1 arc-length intervals (equalArcLengthParameters), appended to parameters.
    bool arcLengthSamples(ZQ::List<double> &parameters, int n, int maxCount);
    // n parameters at equal fractions of the accumulated tangent change (the start
    // not repeated at the end of a closed curve), appended; true when the list then
    // holds exactly n parameters, false for n < 1.
    bool tangentChangeParameters(ZQ::List<double> &parameters, int n);
    // Parameters about `spacing` apart in arc length (spacedArcLengthParameters).
    bool arcLengthSamplesBySpacing(ZQ::List<double> &parameters, double spacing, int maxCount);
    Vector &pointAtInto(Vector &result, double u, double v);
    // Allocates (maxOrder + 1) x (maxOrder + 1) zero Vectors of `dimension`
    // components into a null table; an existing table is left alone.
    void allocateDerivativeTable(Vector **&table, int maxOrder);
    // The seam u = start / u = end agrees within 1e-4 at the samples of v (grevilleV
    // refined by 2 for a surface, v = 0 for a curve); stops at the first miss.
    bool isClosedU();
    // The same across v, sampled at grevilleU refined by 2.
    bool isClosedV();
    // Current OpenGL colour and, for a surface, the diffuse materials of both sides.
    // Needs the OpenGL library linked into the program that calls it.
    void applyGLColour();
};

// Releases a table of `rows` rows (each an array of Vectors) and sets it to null.
void freeDerivativeTable(Vector **&table, int rows);

// The integral of |c'(t)| from a to b by the n-point Gauss-Legendre rule (n clamped
// to 3..10), with c' the entry [1][0] of the geometry's derivative table at (t, 0).
double arcLength(CParametricGeometry *geometry, double a, double b, int n);

// Abscissae (the negative roots, ascending, then zeros) and weights (those roots'
// weights, for odd n the weight of the root 0 at place n/2) of the n-point
// Gauss-Legendre rule on [-1, 1], n = 3..10.
const double *gaussLegendreAbscissae(int n);
const double *gaussLegendreWeights(int n);

// The box of a curve's points at its facet parameters (dTol 1.0, no verification;
// two or three parameters are refined by 5 between neighbours); exactly three
// coordinates whatever the curve's dimension.
void curveBoundingBox(CParametricGeometry *curve, Vector &lower, Vector &upper);

// Debug output: a box as six straight NURBS lines in text form (the three edges
// leaving the lower corner along +x, +y, +z and the three leaving the upper corner
// along -x, -y, -z) to "c:/tmp/boxes.out".
void writeBoxEdges(const Vector &lower, const Vector &upper);
