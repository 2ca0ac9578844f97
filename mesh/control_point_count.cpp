/*
 * Sizes and rebuilds four-sided patches. chooseControlPointCount walks pairs of facing points on
 * opposite boundary sides, cuts the mesh with a plane through each pair, facets the first section
 * curve and scales the mean facet-point count into a control-point count. The two rebuilds share
 * rebuildUniform, which builds integer knot vectors for a new empty surface and hands it to
 * resampleOntoControlNet. That function fills the target column by column from iso-curves of the
 * source at equal arc-length fractions, and it rescales the source's u knots in place as a side
 * effect.
 */
#include "mesh/control_point_count.h"

#include <cmath>
#include <iostream>

#include "mesh/plane_sections.h"
#include "numerics/progress.h"
#include "numerics/statistics.h"
#include "containers/vector.h"
#include "nurbs/arc_length.h"
#include "nurbs/nurbs_edit.h"
#include "nurbs/nurbs_surf.h"

namespace {

CVertex<float, 3> toFloatPoint(const Vector &v)
{
    CVertex<float, 3> p;
    for (int k = 0; k < 3; ++k)
        p[k] = float(v[k]);
    return p;
}

// Maps the fraction onto the curve's first domain: for a domain [2, 6] and f = 0.25 the parameter
// is 2 + 0.25 * 4 = 3.
Vector pointAtFraction(CParametricGeometry *curve, double f)
{
    const Interval d = *curve->domain(0);
    return curve->pointAt(d.lo + f * (d.hi - d.lo), 0.0);
}

// The knot values of one direction of a rebuild: degree + 1 zeros, each of 1 .. spans repeated
// `inner` times, then spans `extra` more times.
Vector rebuildKnotValues(int degree, int spans, int inner, int extra)
{
    // Only entries from degree + 1 on are written. Example: degree 3, spans 2, inner 2, extra 2
    // gives 4 + 4 + 2 = 10 entries, the written ones 1, 1, 2, 2, 2, 2.
    Vector v(degree + 1 + spans * inner + extra);
    int at = degree + 1;
    for (int b = 1; b <= spans; ++b)
        for (int r = 0; r < inner; ++r)
            v[at++] = b;
    for (int r = 0; r < extra; ++r)
        v[at++] = spans;
    return v;
}

// The rebuild: `inner` = multiplicity of an interior knot (degree - 1 or degree - 2), `extra` =
// the further copies of the last value, `base` = the index offset of the highest index.
NurbsSurf *rebuildUniform(NurbsSurf *source, int degree, int inner, int extra, int base, bool warnSize,
                          const char *name)
{
    if (!source) {
        std::cout << name << ": no surface" << std::endl;
        return nullptr;
    }
    if (inner < 1) {
        std::cout << name << ": degree " << degree << " is too low" << std::endl;
        return nullptr;
    }
    const int mu = source->nuCtrlPts(), mv = source->nvCtrlPts();
    // Integer division drops a remainder: with mu = 10 and C1 at degree 3 (inner 2), bu = 4 and nu
    // = 4 * 2 + 1 = 9 control points.
    const int bu = (mu - 2) / inner, bv = (mv - 2) / inner;
    if (mu < 2 || mv < 2 || bu < 1 || bv < 1) {
        std::cout << name << ": too few control points for one span" << std::endl;
        return nullptr;
    }
    // base is added once per direction, so C1 ends one control point beyond the last span boundary
    // and C2 ends two beyond it.
    const int nu = bu * inner + base, nv = bv * inner + base;
    if (warnSize && source->uKnots && nu >= source->uKnots->n)
        std::cout << "newnu too large!" << std::endl;
    if (warnSize && source->vKnots && nv >= source->vKnots->n)
        std::cout << "newnv too large!" << std::endl;
    const knots ku(rebuildKnotValues(degree, bu, inner, extra), nu, std::min(nu, std::max(1, degree)));
    const knots kv(rebuildKnotValues(degree, bv, inner, extra), nv, std::min(nv, std::max(1, degree)));
    NurbsSurf *result = new NurbsSurf(&ku, &kv);
    resampleOntoControlNet(source, result);
    return result;
}

}  // namespace

int chooseControlPointCount(ZQ::Array<CParametricGeometry *> &boundary, Mesh::CBaseMesh *mesh, double dTol,
                            const Vector &planeNormal, CProgress *progress)
{
    // Seven sections per pair of facing sides; the progress range 1 .. 2N + 1 covers all 14 steps.
    const int N = 7;
    if (progress) {
        progress->setText("automagic #ctrlpts");
        progress->start(1, 2 * N + 1);
        progress->resetCount(0);
    }
    CStatistics stats;
    // Any boundary that does not have exactly four sides leaves stats empty, so the answer is 0.
    if (boundary.count == 4) {
        for (int d = 0; d < 2; ++d)
            for (int j = 1; j <= N; ++j) {
                if (progress) {
                    progress->step(1);
                    if (progress->isAborted())
                        return 0;
                }
                // The facing side runs the other way, so its fraction is mirrored. For j = 1 this
                // is P at 1/8 on side d and Q at 7/8 on side d + 2.
                const Vector P = pointAtFraction(boundary.items[d], double(j) / (N + 1));
                const Vector Q = pointAtFraction(boundary.items[d + 2], double(N + 1 - j) / (N + 1));
                const Vector across = vectorDifference(Q, P);
                // The cutting plane's normal is perpendicular to both the P-to-Q segment and
                // planeNormal, so the plane contains both of them.
                const Vector n = normalizedVector(crossProduct(across, planeNormal));
                const CVertex<float, 3> origin = toFloatPoint(P), end = toFloatPoint(Q);
                CVector<float, 3> normal, clip;
                for (int k = 0; k < 3; ++k) {
                    normal[k] = float(n[k]);
                    clip[k] = float(across[k]);
                }
                ZQ::List<NurbsSurf *> curves;
                sectionMesh(mesh, origin, normal, normal, 1, Interval(-4.4e-16, 4.4e-16), curves, &clip, &origin,
                            &end, -1.0, true);
                if (curves.count > 0) {
                    NurbsSurf *first = curves.items[0];
                    // The faceting is capped at the first curve's control-point count, or at 1
                    // when it has no u knots.
                    const int limit = first->uKnots ? first->uKnots->numCtrlPts() : 1;
                    ZQ::List<double> params;
                    first->facetCurve(params, dTol / 2.0, false, limit, true, true, -1.0);
                    stats.add(params.count);
                }
                curves.deleteAll();
            }
    }
    // No section met the mesh: there is no mean to size the patch by.
    const int count = stats.count > 0 ? int(std::ceil(2.5 * stats.mean())) : 0;
    std::cout << "#ctrlPts = " << count << " for dTol=" << dTol << std::endl;
    return count;
}

bool resampleOntoControlNet(NurbsSurf *source, NurbsSurf *target)
{
    const int mu = target->nuCtrlPts(), mv = target->nvCtrlPts();
    if (mu < 2 || mv < 2)
        return false;
    // Mapping the knots to [0, 1] lets i / (mu - 1) span the whole source in u. The caller's
    // source stays rescaled afterwards.
    source->uKnots->setRange(0.0, 1.0);
    for (int i = 0; i < mu; ++i) {
        NurbsSurf *iso = isoCurve(source, double(i) / (mu - 1), 2);
        if (!iso) {
            std::cout << "no iso-U-Curve found." << std::endl;
            continue;
        }
        {
            CArcLengthParametrisation arc(iso);
            for (int j = 0; j < mv; ++j) {
                const double t = arc.parameterAtFraction(double(j) / (mv - 1));
                target->setCartesianControlPointAt(i, j, iso->evalPoint(t, 0.0));
            }
        }
        delete iso;
    }
    return true;
}

NurbsSurf *rebuildSurfaceC1(NurbsSurf *source, int degree)
{
    // C1 uses interior multiplicity degree - 1, two extra copies of the last knot and an index
    // offset of 1.
    return rebuildUniform(source, degree, degree - 1, 2, 1, true, "rebuildSurfaceC1");
}

NurbsSurf *rebuildSurfaceC2(NurbsSurf *source, int degree)
{
    // C2 uses interior multiplicity degree - 2, three extra copies and an offset of 2. It does not
    // print size warnings.
    return rebuildUniform(source, degree, degree - 2, 3, 2, false, "rebuildSurfaceC2");
}
