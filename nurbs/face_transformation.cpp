// Moving geometry by a transformation.
#include "nurbs/face_transformation.h"

#include "nurbs/nurbs_surf.h"
#include "nurbs/transformation.h"

bool transformSurface(CParametricGeometry *g, const C3DTransformation &T)
{
    NurbsSurf *s = dynamic_cast<NurbsSurf *>(g);
    if (!s)
        return false;
    Vector p;
    for (int j = 0; j < s->nvCtrlPts(); ++j)
        for (int i = 0; i < s->nuCtrlPts(); ++i) {
            s->cartesianControlPoint(i, j, p);
            s->setCartesianControlPointAt(i, j, T.apply(p));
        }
    return true;
}
