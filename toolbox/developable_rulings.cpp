#include "toolbox/developable_rulings.h"

#include "containers/messpunkt.h"
#include "numerics/geometry_solvers.h"
#include "nurbs/adaptive_curve_fit.h"
#include "nurbs/developable_ruling.h"
#include "nurbs/line_curve.h"
#include "nurbs/nurbs_surf.h"

// Builds up to n straight rulings, each a polyline through a point on c1 and a point on the second
// curve. With c2, the two curves are first oriented as a chain and then sampled at equal fractions
// of their domains. Without c2, parameters on c1's first half are paired with parameters on its
// second half. Each start pair goes to findDevelopableRuling, and a pair it rejects leaves no
// ruling, so fewer than n may come back.
ZQ::Array<CParametricGeometry *> developableRulings(NurbsSurf *c1, NurbsSurf *c2, int n) {
    if (c2 != nullptr) {
        ZQ::Array<NurbsSurf *> chain;
        chain.append(c1);
        chain.append(c2);
        orientCurveChain(chain);
    }
    ZQ::Array<CParametricGeometry *> rulings;
    NurbsSurf *second = c2 != nullptr ? c2 : c1;
    const double start1 = c1->startU(), end1 = c1->endU();
    const double start2 = second->startU(), end2 = second->endU();
    const double mid = start1 + (end1 - start1) / 2.0;
    for (int i = 0; i < n; ++i) {
        double t1, t2;
        if (c2 != nullptr) {
            // The fractions are even and include both ends; for n = 1 the divisor becomes 1, so
            // the single ruling starts at the two domain starts.
            const double s = double(i) / (n < 2 ? 1 : n - 1);
            t1 = s * end1 + (1.0 - s) * start1;
            t2 = s * end2 + (1.0 - s) * start2;
        } else {
            t1 = lerpByIndex(&start1, &mid, i, n);
            t2 = lerpByIndex(&mid, &end1, i, n);
        }
        if (!findDevelopableRuling(c1, c2, t1, t2))
            continue;
        CMessPunktArray ends;
        ends.append(MessPunkt(c1->evalPoint(t1, 0.0), Vector()));
        ends.append(MessPunkt(second->evalPoint(t2, 0.0), Vector()));
        rulings.append(polylineThroughArray(ends, 0));
    }
    return rulings;
}
