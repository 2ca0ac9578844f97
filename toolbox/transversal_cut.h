#pragma once
// A transversal cut through an ordered family of curves lying side by side (section
// curves): one plane through the middle of the first curve, containing the direction
// from the first curve's middle to the last's, with the part of the first curve's
// chord direction perpendicular to that direction as its (unnormalised) normal.

#include "containers/array.h"
#include "containers/messpunkt.h"

class NurbsSurf;

// Appends the crossing point of the plane with every curve it meets inside the curve's
// domain (|o.(P - a)| < 0.001 with the unnormalised normal o), in family order.  When
// the plane is undefined (|o| <= 1e-12: one curve, coincident middles, or a first
// chord along the family direction) or there are no curves, appends nothing and prints
// one line.
void transversalCutPoints(const ZQ::Array<NurbsSurf *> &curves, CMessPunktArray &points);
