/*
 * Builds a pipe surface of radius r by placing circles along a curve and skinning them into one
 * surface. The start direction e is carried from circle to circle, so consecutive circles start on
 * the same side and the pipe does not twist.
 */
#include "nurbs/pipe_surface.h"

#include "containers/array.h"
#include "nurbs/circle_primitives.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/skinning.h"

NurbsSurf *pipeAlongCurve(NurbsSurf *curve, double r) {
    if (!curve)
        return nullptr;
    Vector greville;
    curve->uKnots->greville(greville);
    const Vector G(greville, curve->uKnots->p);
    Vector e(3);
    ZQ::Array<NurbsSurf *> circles;
    for (int k = 0; k < G.n; ++k) {
        const Vector P = curve->pointAt(G[k], 0.0);
        const Vector T = normalizedVector(curve->tangentAt(G[k]));
        // After the first circle e is a unit vector; removing its component along the new tangent
        // keeps it in the new circle's plane and close to the previous direction.
        if (norm(e) >= 0.9) {
            const double f = dotProduct(e, T) / dotProduct(T, T);
            for (int c = 0; c < 3; ++c)
                e[c] -= f * T[c];
            e = normalizedVector(e);
        } else {
            e = normalizedVector(perpendicularTo(T, 0.0));
        }
        circles.append(periodicCircle(P.data, T.data, e.data, 1.0, r));
    }
    const bool cyclic = curve->uKnots->endCondition == knots::CyclicEnd;
    // On a cyclic curve the last circle repeats the first; it is dropped and the skin is closed
    // instead.
    if (cyclic && circles.count > 0) {
        delete circles[circles.count - 1];
        circles.count -= 1;
    }
    NurbsSurf *S = skinCurvesByMidCurve(circles, 3, cyclic, nullptr, 0.5, true);
    // The circles are deleted after skinning.
    circles.deleteAll();
    return S;
}
