// Operations on one loop of a trimmed face: access, chain ordering with gap bridges, the
// distance of a parameter point, splitting a curve and the closedness test.

#include <algorithm>
#include <cmath>
#include <iostream>
#include <vector>

#include "nurbs/curve_chain.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/point_on_curve.h"
#include "numerics/geometry_solvers.h"
#include "toolbox/topology.h"

namespace {

double distance3(const Vector &a, const Vector &b)
{
    return std::sqrt(squaredNorm(vectorDifference(a, b)));
}

}  // namespace

CLoop::~CLoop()
{
    curves.deleteAll();
}

CParCurve *CLoop::curveAt(int i) const
{
    if (curves.count == 0)
        return nullptr;
    return curves[cyclicIndex(i, curves.count)];
}

CParametricGeometry *CLoop::surface() const
{
    return curves.count ? curves[0]->surface() : nullptr;
}

void CLoop::setSurface(CParametricGeometry *surface)
{
    for (int i = 0; i < curves.count; ++i)
        curves[i]->setSurface(surface);
}

int CLoop::writeUVCurves(std::ostream &out) const
{
    for (int i = 0; i < curves.count; ++i) {
        if (NurbsSurf *uv = dynamic_cast<NurbsSurf *>(curves[i]->uvCurve()))
            uv->write(out);
        out << '\n';
    }
    return curves.count;
}

bool CLoop::remapU(double a0, double a1, double b0, double b1)
{
    for (int i = 0; i < curves.count; ++i)
        if (!curves[i]->remapUV(0, a0, a1, b0, b1))
            return false;
    return true;
}

bool CLoop::remapV(double a0, double a1, double b0, double b1)
{
    for (int i = 0; i < curves.count; ++i)
        if (!curves[i]->remapUV(1, a0, a1, b0, b1))
            return false;
    return true;
}

void CLoop::facet(double tol)
{
    for (int i = 0; i < curves.count; ++i)
        curves[i]->facet(tol);
}

// ---------------------------------------------------------------------------------------------
// Curve ordering

bool CLoop::orderCurves(bool reorder)
{
    if (curves.count == 0)
        return false;

    if (reorder) {
        // Chain the uv curves; the loop curves follow their uv curves.  A curve without a uv
        // curve cannot take part and counts as missed.
        ZQ::List<CParametricGeometry *> uv;
        ZQ::List<CParCurve *> remaining = curves;
        for (int i = 0; i < remaining.count; ++i)
            if (remaining[i]->uvCurve())
                uv.append(remaining[i]->uvCurve());
        std::vector<unsigned char> flags(uv.count + 1, 0);
        chainCurveList(uv, 1.3407807929942596e154, false, flags.data());
        curves.clear();
        for (int j = 0; j < uv.count; ++j)
            for (int k = 0; k < remaining.count; ++k)
                if (remaining[k] && remaining[k]->uvCurve() == uv[j]) {
                    if (flags[j])
                        remaining[k]->reverseWithEdge();
                    curves.append(remaining[k]);
                    remaining[k] = nullptr;
                    break;
                }
        // The loop owned the curves the chain left out: they go with it.
        int left = 0;
        for (int k = 0; k < remaining.count; ++k)
            if (remaining[k]) {
                delete remaining[k];
                ++left;
            }
        if (left > 0)
            std::cout << "orderCurves failed, missed " << left << " curves " << std::endl;
        if (curves.count == 0)
            return true;
    }

    // Close the gaps that do not run back against the end tangent by straight uv bridges.
    for (int i = 0; i <= curves.count;) {
        CParCurve *a = curveAt(i), *b = curveAt(i + 1);
        const Vector end = a->endPoint(), start = b->startPoint();
        const double gap = distance3(end, start);
        bool bridged = false;
        if (gap > 0.05) {
            const Vector d = vectorDifference(start, end);
            const bool backwards = dotProduct(normalizedVector(a->endTangent()), normalizedVector(d)) < -0.5;
            if (!backwards) {
                double ea[2] = {0.0, 0.0}, sb[2] = {0.0, 0.0};
                a->uvEndPointInto(ea);
                b->uvStartPointInto(sb);
                NurbsSurf *line = makeLineCurveBetween(CVertex<double, 3>(ea[0], ea[1], 0.0),
                                                       CVertex<double, 3>(sb[0], sb[1], 0.0));
                curves.insert(new CParCurve(line, a->surface(), true), cyclicIndex(i, curves.count));
                bridged = true;
            }
        }
        i += bridged ? 2 : 1;
    }
    return true;
}

bool CLoop::replaceCurve(int i, const ZQ::List<CParCurve *> &pieces)
{
    curves.removeAt(i);
    for (int k = 0; k < pieces.count; ++k)
        curves.append(pieces[k]);
    return orderCurves(true);
}

// ---------------------------------------------------------------------------------------------
// Distance, splitting, closedness

double CLoop::distanceToUv(const double *uv, int &nearest) const
{
    double best = 1e100;
    for (int i = 0; i < curves.count; ++i) {
        const ZQ::List<tuple<double, 2>> &s = curveAt(i)->uvSamples;
        double own = 1e100;
        for (int j = 0; j + 1 < s.count; ++j) {
            const double ax = s[j][0], ay = s[j][1];
            const double ex = s[j + 1][0] - ax, ey = s[j + 1][1] - ay;
            const double len2 = ex * ex + ey * ey;
            double t = len2 < 2.2e-16 ? 0.0 : ((uv[0] - ax) * ex + (uv[1] - ay) * ey) / len2;
            t = t <= 0.0 ? 0.0 : (t >= 1.0 ? 1.0 : t);
            const double dx = ax + t * ex - uv[0], dy = ay + t * ey - uv[1];
            own = std::min(own, dx * dx + dy * dy);
        }
        if (own < best) {
            best = own;
            nearest = i;
        }
    }
    return std::sqrt(best);
}

int CLoop::SplitCurve(double u, int b)
{
    CParCurve *c = curveAt(b);
    if (!c) {
        std::cout << "split curve failed!" << std::endl;
        return b;
    }
    const Interval range = *c->domain(0);
    const double lo = range.lo, hi = range.hi;
    if (!range.contains(u)) {
        std::cout << "CLoop::SplitCurve::invalid range, u=" << u << " range=" << "[" << lo << "," << hi << "]"
                  << std::endl;
        return b;
    }
    // `second` is the part that follows u in the direction of travel.
    Interval first(lo, u), second(u, hi);
    if (c->uvCurve() && c->uvCurve()->isReversedU()) {
        const double mirrored = hi - (u - lo);
        first.set(mirrored, hi);
        second.set(lo, mirrored);
    }
    if (second.hi - second.lo >= 2.2e-15) {
        CParCurve *copy = c->duplicate();
        copy->setDomain(0, second);
        curves.insert(copy, b);
        b += 1;
        if (first.hi - first.lo < 2.2e-15) {
            for (int k = 0; k < curves.count; ++k)
                if (!parCurveLess(curves[k], c) && !parCurveLess(c, curves[k])) {
                    curves.removeAt(k);
                    break;
                }
            delete c;
            b -= 1;
        } else {
            c->setDomain(0, first);
        }
    }
    if (face)
        face->rebuildBoundary();
    return b;
}

int CLoop::SplitCurveTwice(double u1, double u2, int index)
{
    return SplitCurve(u2, SplitCurve(u1, index));
}

bool CLoop::isClosed(double tol)
{
    double gap = 0.0;
    for (int i = 0; i < curves.count; ++i)
        gap = std::max(gap, distance3(curveAt(i)->endPoint(), curveAt(i + 1)->startPoint()));
    return gap < tol;
}
