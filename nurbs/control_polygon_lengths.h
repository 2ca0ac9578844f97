#pragma once
// The lengths of a list of curves, one entry per curve in list order: the measure that the
// loop ordering and the Coons constructions take their end-point tolerance from.  A curve of
// degree 1 measures its control polygon, any other NurbsSurf its arc length
// (NurbsSurf::curveLength).

#include "containers/array.h"
#include "containers/list.h"

class CParametricGeometry;
class NurbsSurf;
class Vector;

// lengths gets exactly one component per curve: a Vector with fewer components grows (keeping
// the old ones in front), a longer one only drops its count.  A null entry measures 0.
void controlPolygonLengths(ZQ::List<NurbsSurf *> &curves, Vector &lengths);
void controlPolygonLengths(ZQ::Array<CParametricGeometry *> &curves, Vector &lengths);
