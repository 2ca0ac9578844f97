#pragma once
// Rulings between two curves: the straight segments from a point of one curve to a
// point of the other along which both curve tangents and the segment lie in one plane,
// the lines of contact of a developable strip spanned by the curves.

#include "containers/array.h"

class CParametricGeometry;
class NurbsSurf;

// n samples at equal fractions of both domains, each moved to a coplanar pair; one new
// two-point curve per success, in sample order (owned by the caller).  With c2 null
// the rulings join the first half of c1 to its second half.  c2 is reversed in place
// when its chord points against c1's.  n <= 0: empty.
ZQ::Array<CParametricGeometry *> developableRulings(NurbsSurf *c1, NurbsSurf *c2, int n);
