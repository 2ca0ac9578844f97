#pragma once
// Refined parameter lists: sorted lists of curve parameters with evenly spaced
// values put between neighbours, the sample lists of the curve samplers.

#include "containers/list.h"

class NurbsSurf;

// Inserts `count` evenly spaced values between every pair of neighbours of the
// ascending list (each interval cut into count + 1 equal parts), in place.
// Answers the number inserted, count (size - 1); 0, with the list unchanged, for
// count < 1 or fewer than two values.
int subdivideParameters(ZQ::List<double> &list, int count);

// The Greville abscissae of the curve's u knot vector over [start, end], the first
// one taken replaced by start and the last by end, then subdivided by `count`.  The
// scan over the abscissae stops at the first one whose successor lies outside the
// range (a degenerate range, end - start < 2.2e-15, holds what lies within 1.1e-15
// of start), so a range that begins after the second abscissa gives just its two
// ends.  The list is emptied first; answers its size afterwards.
int grevilleParameterList(NurbsSurf *curve, double start, double end, ZQ::List<double> &list, int count);
