#pragma once
// Fitting constraints attached to a NurbsSurf.
//
// A surface keeps a list of constraint objects on its control net.  Every
// constraint writes itself as one text record inside the surface's text form
// (its type keyword followed by its own data), reads its data back, and decides
// by its order (`lessThan`) which constraint an added one replaces: a surface
// holds at most one of each equal kind.
//
// This header holds what all constraints share: the side and corner names of a
// four-sided patch (`BoundaryPosition`), the two base classes, the keyword
// functions of the constraint types and of the weight-fixing kinds, the weights
// constraint that every surface carries, and `areParallel`.

#include <iosfwd>

class NurbsSurf;
class Vector;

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

    explicit CConstraint(int typeCode) : type(typeCode) {}

    int getType() const { return type; }

    // Orders by the type code.  Derived classes compare their own fields after it.
    bool lessThan(const CConstraint &other) const override { return type < other.type; }
    // The type keyword and its blank.
    virtual std::ostream &write(std::ostream &out) const;
    // A type keyword into `type`.
    virtual std::istream &read(std::istream &in);
    // OpenGL marker of the constraint over the surface; size is the marker's half
    // size.  The base draws nothing.
    virtual void draw(const NurbsSurf *surface, int unused, double size) const;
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
};

// Writes the keyword of `code` and one blank; an unknown code writes nothing to the
// stream and "unknown enum on write!" to the standard output.
std::ostream &writeConstraintType(std::ostream &out, int code);

// Reads one word (at most 127 characters) and sets `code` from the exact keyword.
// Any other word gives 0 after "unknown enum key on read!" and the word in single
// quotes on the standard output; a failed stream gives 0 silently.  `known`, when
// given, tells whether a keyword was recognised.
std::istream &readConstraintType(std::istream &in, int &code, bool *known = nullptr);

// Reads one word: one beginning with "fixAllWeights" gives 0, one beginning with
// "fixCornerWeights" gives 1; another word gives 0 after "unknown weights-String:"
// and the word on the standard output; a failed stream gives 0 silently.
std::istream &readWeightsFixType(std::istream &in, int &kind);

// Parallel or antiparallel within 1e-6 after normalising; a zero vector is never parallel.
bool areParallel(const Vector &a, const Vector &b);
