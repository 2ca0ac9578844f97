#include "nurbs/control_polygon_lengths.h"

#include "containers/vector.h"
#include "nurbs/nurbs_surf.h"

namespace {

// Both list kinds measure through the geometry's length, which for a NurbsSurf is its
// curveLength.
template <class Curve>
void measureCurves(Curve *const *curves, int count, Vector &lengths)
{
    lengths.resize(count);
    for (int i = 0; i < count; ++i)
        lengths[i] = curves[i] ? curves[i]->length() : 0.0;
}

}  // namespace

void controlPolygonLengths(ZQ::List<NurbsSurf *> &curves, Vector &lengths)
{
    measureCurves(curves.items, curves.count, lengths);
}

void controlPolygonLengths(ZQ::Array<CParametricGeometry *> &curves, Vector &lengths)
{
    measureCurves(curves.items, curves.count, lengths);
}
