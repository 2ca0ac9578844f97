#pragma once
// Fitting constraints attached to a NurbsSurf.
//
// A surface keeps a list of constraint objects on its control net.  Every
// constraint writes itself as one text record inside the surface's text form
// (its type keyword followed by its own data), reads its data back, and decides
// by its order (`lessThan`) which constraint an added one replaces: a surface
// holds at most one of each equal kind.
//
// Every constraint also contributes linear equations on the steps of the fit
// variables (four per control point: x, y, z and the weight) when a constrained
// fit is set up, and draws itself over the surface.
//
// This header holds what all constraints share: the side and corner names of a
// four-sided patch (`BoundaryPosition`), the two base classes, the keyword
// functions of the constraint types, fix types, boundary positions and
// weight-fixing kinds, the weights constraint that every surface carries, and
// `areParallel`.  The other constraint classes have a header of their own each
// (nurbs/single_constraint.h, relation_constraint.h, boundary_constraint.h,
// knot_continuity_constraint.h, region_constraint.h).

#include <iosfwd>

#include "containers/list.h"

class NurbsSurf;
class Vector;
class CSparseLinearEquation;

// The equation list of a fit: constraints append their equations to it.
typedef ZQ::List<CSparseLinearEquation> CSparseEquationList;

// A side or a corner of a four-sided patch (nu x nv control points, i along u, j along v).
enum BoundaryPosition : int {
    undefinedPosition = 0,
    uvSouth = 1,      // v = start: control row j = 0
    uvNorth = 2,      // v = end: control row j = nv - 1
    uvWest = 3,       // u = start: control column i = 0 (a curve's start)
    uvEast = 4,       // u = end: control column i = nu - 1 (a curve's end)
    uvSouthWest = 5,
    uvSouthEast = 6,
    uvNorthEast = 7,
    uvNorthWest = 8
};

// Type codes of the constraints and their keywords.
enum ConstraintType : int {
    boundaryConstraint = 0,        // "boundary"
    ijRegionConstraint = 1,        // "ij_region"
    weightsConstraint = 2,         // "weights"
    ijRelationConstraint = 3,      // "ij_relation"
    singleCpConstraint = 4,        // "single_cp"
    knotContinuityConstraint = 5,  // "knot_continuity"
    simpleGeometryConstraint = 6,  // "is_simple_geometry" (no class of its own)
    allNormalsConstraint = 7       // "all_normals"
};

// How a CBoundaryConstraint holds its side.
namespace FixType {
enum : int {
    inPlane = 0,          // "inPlane": the boundary row stays in a plane
    orthoPlane = 1,       // "orthoPlane": no equations
    C0Fix = 2,            // "C0Fix": boundary row fixed
    C1Fix = 3,            // "C1Fix": boundary row and the next row fixed
    epsG1Fix = 4,         // "epsG1Fix": boundary row fixed, tangent planes kept
    C2Fix = 5,            // "C2Fix": boundary row and the next two rows fixed
    symmetry = 6,         // "symmetry": boundary row the projection of the next row
    normal = 7,           // "normal": surface normals along the boundary kept
    normalDirection = 8   // "normalDirection": no motion across the boundary in the tangent plane
};
}

// How a CIJSingleConstraint holds its control point.
namespace SingleFixType {
enum : int {
    inPlane = 0,  // "inPlane"
    inLine = 1,   // "inLine"
    fixed = 2     // "fixed"
};
}

// Which weights a CFixWeightsConstraint keeps.
enum WeightsFixType : int {
    fixAllWeights = 0,    // "fixAllWeights"
    fixCornerWeights = 1  // "fixCornerWeights"
};

class CConstraint;

// An element of an ordered collection: equal means that neither is less than the other.
class CSetElement {
public:
    virtual ~CSetElement() {}
    virtual bool lessThan(const CConstraint &other) const = 0;
    // Never overridden: two lessThan calls.
    virtual bool isEqual(const CConstraint &other) const;
};

class CConstraint : public CSetElement {
public:
    int type;  // ConstraintType of the concrete class
    // Cleared by a read operation that met data it cannot use (a Vector without
    // three components, a count the record does not hold); the read has printed
    // one line and the surface reader drops the constraint.
    bool recordUsable;

    explicit CConstraint(int typeCode) : type(typeCode), recordUsable(true) {}

    int getType() const { return type; }

    // Orders by the type code.  Derived classes compare their own fields after it.
    bool lessThan(const CConstraint &other) const override { return type < other.type; }
    // The type keyword and its blank.
    virtual std::ostream &write(std::ostream &out) const;
    // A type keyword into `type`.
    virtual std::istream &read(std::istream &in);
    // Appends the constraint's equations for the surface (nu x nv control points)
    // to the list.  A constraint whose indices do not fit the net adds nothing.
    virtual void addEquations(CSparseEquationList &list, NurbsSurf *surface, int nu, int nv) = 0;
    // OpenGL marker of the constraint over the surface; size is the marker's half
    // size.  The base draws nothing.
    virtual void draw(NurbsSurf *surface, int unused, double size) const;
    // Whether every control point, row and knot the constraint names exists on
    // the surface with nu x nv control points; prints one line when not.
    virtual bool fitsNet(const NurbsSurf *surface, int nu, int nv) const;

protected:
    // Reads two Vectors (readVector) that must have three components each; when
    // they have not, the record is unusable and `why` is reported.
    void readPointAndDirection(std::istream &in, Vector &a, Vector &b, const char *why);
};

// Keeps the weights of all control points, or of the four corners, during a fit.
// Two of them are always equal (the base order), so a surface holds one.
class CFixWeightsConstraint : public CConstraint {
public:
    int kind;  // WeightsFixType

    CFixWeightsConstraint() : CConstraint(weightsConstraint), kind(fixAllWeights) {}
    CFixWeightsConstraint(int typeCode, int weightsKind) : CConstraint(typeCode), kind(weightsKind) {}

    // "weights " and the kind's keyword with its blank ("weights " alone for an unknown kind).
    std::ostream &write(std::ostream &out) const override;
    // The kind word (readWeightsFixType); the type keyword has been read by the caller.
    std::istream &read(std::istream &in) override;
    // One single-cell equation on the weight of every control point (fixAllWeights),
    // or of the corners (fixCornerWeights).
    void addEquations(CSparseEquationList &list, NurbsSurf *surface, int nu, int nv) override;
};

// Writes the keyword of `code` and one blank; an unknown code writes nothing to the
// stream and "unknown enum on write!" to the standard output.
std::ostream &writeConstraintType(std::ostream &out, int code);

// Reads one white-space-delimited word and sets `code` from the exact keyword.
// Any other word gives 0 after "unknown enum key on read!" and the word in single
// quotes on the standard output; a failed stream gives 0 silently.  `known`, when
// given, tells whether a keyword was recognised.
std::istream &readConstraintType(std::istream &in, int &code, bool *known = nullptr);

// Reads one word: one beginning with "fixAllWeights" gives 0, one beginning with
// "fixCornerWeights" gives 1; another word gives 0 after "unknown weights-String:"
// and the word on the standard output; a failed stream gives 0 silently.
std::istream &readWeightsFixType(std::istream &in, int &kind);

// Writes the FixType keyword of `code` and one blank; an unknown code writes
// nothing and "unknown enum on write!" to the standard output.
std::ostream &writeFixType(std::ostream &out, int code);
// Reads one word: the exact FixType keyword, else 0 after the two lines of
// readConstraintType; a failed stream gives 0 silently.
std::istream &readFixType(std::istream &in, int &code);

// Writes the BoundaryPosition keyword and one blank; a code outside 0..8 writes
// "undefinedPosition ".
std::ostream &writeBoundaryPosition(std::ostream &out, int code);
// Reads one word: the exact keyword of a side or corner, anything else 0 silently.
std::istream &readBoundaryPosition(std::istream &in, int &code);

// Writes "inPlane ", "inLine " or "fixed "; another kind writes nothing.
std::ostream &writeSingleFixType(std::ostream &out, int kind);
// Reads one word: "inPlane" gives 0, "inLine" 1, anything else 2 (fixed); a
// failed stream gives 2.
std::istream &readSingleFixType(std::istream &in, int &kind);

// Parallel or antiparallel within 1e-6 after normalising; a zero vector is never parallel.
bool areParallel(const Vector &a, const Vector &b);

// The one line of a record the reader drops.
void reportDroppedRecord(int typeCode, const char *why);

// The constraint list finds by the constraints' equality (isEqual), not by
// pointer: index runs from 0 and is left at the count on a miss.
template <>
bool ZQ::List<CConstraint *>::find(CConstraint *const &value, int &index) const;
