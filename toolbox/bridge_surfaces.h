#pragma once
// Extensions of a surface side sized to a length, and bridges between the sides of two surfaces.
// Sides are BoundaryPositions: 1 v start, 2 v end, 3 u start, 4 u end.

#include "containers/list.h"
#include "numerics/conjugate_gradient.h"

class NurbsSurf;

// The extension fraction of one side whose strip (extendSurface, continuity 1, strip only) has
// cross curves of the target lengths: one unknown, the Goldstein search on forward differences.
class CMatchExtensionsParameter : public CConjugateGradient {
public:
    double fraction;                  // the fraction of the last evaluation
    NurbsSurf *surface;               // not owned
    int side;                         // 1 .. 4
    ZQ::List<double> *targetLengths;  // not owned: one length per control point along the side

    CMatchExtensionsParameter();
    ~CMatchExtensionsParameter() override;
    // Half the sum of the squared differences between the lengths of the strip's cross curves
    // (through the Greville abscissae along the side, 50 chords each) and the targets, at the
    // fraction x[0] + alpha d[0]; 1e10 when no strip can be made there.  g is left alone.
    double evaluate(int mode, Vector &g, Vector &x, double alpha, Vector &d) override;

    // The fraction in [1e-6, 50] found from 0.5 in at most 50 iterations.
    double findFraction();
};

// The strip beyond the side whose cross curves come closest to the length; fraction receives
// the fraction used, continuity is clamped to 0 .. 1.  Null when extendSurface gives none.
NurbsSurf *extendSurfaceToLength(NurbsSurf *surface, int side, double length, double &fraction, int continuity);

// A surface across the gap between side sideA of A and side sideB of B: one Bezier span of
// degree a + b + 1 across, row 0 on A's side and rows 1 .. a continuing A's strip, the last row
// on B's side and the b rows before it continuing B's strip; each strip is sized to factor times
// the distance of the two sides.  Along the sides it has the merged knots of the two strips,
// oriented with A's side.  Writes the strips to the debug file "c:/tmp/ioe.out" and "val0=" with
// the product of the two sides' directions on standard output.  Null after "assertion on pos0
// failed." (pos1: B) for a side outside 1 .. 4, for an order below 0 or above the strip's
// degree, when a strip cannot be made and after "mergeAllknots failed." with both knot vectors.
NurbsSurf *bridgeSurfaces(NurbsSurf *A, NurbsSurf *B, int sideA, int sideB, double factor, int a, int b);
