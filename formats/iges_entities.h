#pragma once
// IGES entities: the parameter entries of the supported entity types, with the curves and
// surfaces converted to the system's NURBS, and the knot clean-up of IGES knot vectors.
//
// The reading stream parses each entity's text into these classes (formats/iges_reader.h);
// the writer takes the parameter text of CIgesNurbs (formats/iges_writer.h).

#include "containers/list.h"
#include "formats/iges_stream.h"
#include "containers/vector.h"
#include "nurbs/transformation.h"

class CParametricGeometry;

namespace IGES_VANTREL {

// 100 circular arc.  Owns its arc curve.
class CIges100 : public CParameterEntry {
public:
    double ZT, X1, Y1, X2, Y2, X3, Y3;
    double radius;
    double startAngle, endAngle;  // radians
    CParametricGeometry *arc;

    CIges100();
    ~CIges100() override;
};

// 102 composite curve: its members' directory entries (not owned).
class CIges102 : public CParameterEntry {
public:
    ZQ::List<CBasisIges *> memberList;

    ZQ::List<CBasisIges *> members() const { return memberList; }
};

// 104 conic arc: nothing is kept.
class CIges104 : public CParameterEntry {
};

// 106 copious data: N tuples, one after the other in `values` (empty when one of the values or
// the common z is not there as a finite number).
class CIges106 : public CParameterEntry {
public:
    int N;
    int IP;
    ZQ::List<double> values;
    double ZT;

    CIges106() : N(0), IP(0), ZT(0.0) {}

    // Doubles per tuple by the form number of the directory entry: form 1 (pairs with a common
    // z) 2, form 2 (triples) 3, form 3 (sextuples) 6, any other form (or no entry) 0.
    int tupleSize() const;
};

// 110 line.  Owns its line curve.
class CIges110 : public CParameterEntry {
public:
    double X1, Y1, Z1, X2, Y2, Z2;
    double length;
    CParametricGeometry *line;

    CIges110();
    ~CIges110() override;
};

// 116 point.
class CIges116 : public CParameterEntry {
public:
    double X, Y, Z;
    bool complete = false;  // all three coordinates were read as finite numbers

    CIges116() : X(0.0), Y(0.0), Z(0.0) {}
};

// 124 transformation matrix: its own transformation, and `composed`, the transformation with the
// chain of 124 entities its directory entry references (set by IGESistream::transformationOf).
class CIges124 : public CParameterEntry {
public:
    C3DTransformation transformation;
    C3DTransformation composed;
    bool complete = false;  // all twelve values were read as finite numbers; else it is not applied
};

// 126 and 128: the NURBS curve or surface.  The geometry stays with whoever takes it.
class CIgesNurbs : public CParameterEntry {
public:
    CParametricGeometry *geometry;

    CIgesNurbs() : geometry(nullptr) {}

    // Stores the geometry; the type becomes 128 for a surface, 126 for a curve.
    void setGeometry(CParametricGeometry *g);
    // The entity's parameter text with reals of 15 significant digits; "0," without a
    // NURBS geometry.
    char *parameterText() override;
};

// 142 curve on a parametric surface: the directory entries of the surface, the
// parameter-space curve and the model-space curve (not owned).  The file may name entities that
// follow it: the pointers are kept as read and resolved once the parameter section is read.
class CIges142 : public CParameterEntry {
public:
    int CRTN;
    int PREF;
    CBasisIges *surface;
    CBasisIges *parameterCurve;
    CBasisIges *modelCurve;
    int SPTR = 0, BPTR = 0, CPTR = 0;  // as read
    bool resolved = false;

    CIges142() : CRTN(0), PREF(0), surface(nullptr), parameterCurve(nullptr), modelCurve(nullptr) {}
};

// 144 trimmed surface: its directory entries (not owned), filled when its face is built after
// the parameter section; until then the pointers as read.
class CIges144 : public CParameterEntry {
public:
    ZQ::List<CBasisIges *> entries;
    int PTS = 0;            // the surface
    int PTO = 0;            // the outer boundary (0: the surface's own)
    ZQ::List<int> PTI;      // the inner boundaries
    bool built = false;
};

// IGES allows interior knots of multiplicity M + 1, the system's knot vectors at most M: every
// interior run of exactly M + 1 equal knots (closer than 5e-9) loses its first knot.  The scan
// runs over the indices 2 .. K + M, so clamped ends of M + 1 knots stay.  `dropped` receives the
// indices removed, which are also the control points the caller skips; K shrinks by their
// number.  Answers whether a knot was removed.
bool dropFullMultiplicityKnots(Vector &knotValues, int &K, int M, ZQ::List<int> &dropped);

}  // namespace IGES_VANTREL
