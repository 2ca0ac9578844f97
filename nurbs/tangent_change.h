#pragma once
// Tangent-change parametrisation: a table of accumulated turning against the
// curve parameter, so that samples at equal fractions of the total crowd where
// the curve bends and thin out where it runs straight.

#include "containers/set.h"
#include "nurbs/arc_length.h"

class CParametricGeometry;

// The table of a curve.  A polyline (a NurbsSurf curve of degree 1) accumulates
// its turning angles at the breakpoints; any other curve accumulates, over spans
// between at least 20 refined Greville values, the turning angle divided by the
// square root of the span's chord.  An accumulated value already in the table is
// not entered again, so the values rise strictly.  The curve must outlive the
// table; query only after build.
class CTotalTangentChangeParmetrisation {
public:
    CParametricGeometry *curve;  // not owned
    ZQ::Set<CLengthParameterPair> table;
    double total;

    explicit CTotalTangentChangeParmetrisation(CParametricGeometry *curve) : curve(curve), total(0.0) {}
    virtual ~CTotalTangentChangeParmetrisation();
    CTotalTangentChangeParmetrisation(const CTotalTangentChangeParmetrisation &) = delete;
    CTotalTangentChangeParmetrisation &operator=(const CTotalTangentChangeParmetrisation &) = delete;

    // Rebuilds the table from an empty one.
    void build();
    // The parameter at the accumulated value: linear between neighbouring entries,
    // the first entry's parameter below the table, the last one's beyond it.
    double parameterAtTangentChange(double value) const;

private:
    void buildPolyline();
    void buildGeneral();
};
