// Silhouette direction of a curve on a surface and the fan surface along it.
#include "nurbs/silhouette_curve.h"

#include <cmath>

#include "containers/array.h"
#include "nurbs/arc_length_samplers.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/parametric_geometry.h"
#include "nurbs/skinning.h"

// The base gets 2, matching the two coordinates x[0], x[1] that evaluate reads; the normals stay
// the caller's.
CGetSilhouette::CGetSilhouette(ZQ::List<Vector> *normalList) : CConjugateGradient(2, true), normals(normalList) {}

CGetSilhouette::~CGetSilhouette() { destroyPlaneFitRecord(direction); }

void CGetSilhouette::onIteration(Vector &, Vector &) {}

double CGetSilhouette::evaluate(int, Vector &, Vector &x, double alpha, Vector &d) {
    // The trial point x + alpha d becomes the direction coefficients; n and its derivatives are
    // kept in members, so after minimize they hold the last evaluation.
    direction.a = x[0] + alpha * d[0];
    direction.b = x[1] + alpha * d[1];
    planeFrameFromCoefficients(direction, n, dNda, dNdb);
    double sum = 0.0;
    for (int i = 0; i < normals->count; ++i) {
        // A term vanishes when n is perpendicular to N_i: normals (0, 0, 1) and (1, 0, 0) with n =
        // (0, 1, 0) give 0.
        const double c = dotProduct((*normals)[i], n);
        sum += c * c;
    }
    return 0.5 * sum;
}

NurbsSurf *quadraticBezierCurve(const Vector &p0, const Vector &p1, const Vector &p2) {
    const knots kv(2, 2, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf *c = new NurbsSurf(&kv, nullptr);
    // A curve uses only v index 0.
    c->setCartesianControlPoint(0, 0, p0);
    c->setCartesianControlPoint(1, 0, p1);
    c->setCartesianControlPoint(2, 0, p2);
    return c;
}

namespace {

// The arc-length spacing of the samples: the 0.25-quantile of the facet legs, at least
// 0.1, at most 0.75 of the curve's length.
double sampleSpacing(CParametricGeometry *curve) {
    NurbsSurf *poly = polylineFromFacets(curve, 0.005);
    // No facet polyline: a fixed spacing of 0.1.
    if (!poly) return 0.1;
    Vector legs;
    const double L = poly->curveLength(&legs);
    delete poly;
    const double q = quantile(legs, 0.25);
    // The cap can undercut the floor: L = 0.1 and q = 0.02 give min(0.075, 0.1) = 0.075; L = 2 and
    // q = 0.05 give 0.1.
    return std::min(0.75 * L, std::max(q, 0.1));
}

// The stereographic coordinates of the unit direction g; (0, 0) at the pole (0, 0, 1).
void stereoCoordinates(const Vector &g, double &a, double &b) {
    a = b = 0.0;
    if (g[2] > 1.0 - 1e-9) return;
    // Example: g = (1, 0, 0) gives a = 1, b = 0.
    a = g[0] / (1.0 - g[2]);
    b = g[1] / (1.0 - g[2]);
}

}  // namespace

NurbsSurf *silhouetteCurve(CParametricGeometry *curve) {
    if (!curve) return nullptr;
    const double H = sampleSpacing(curve);
    ZQ::List<double> t;
    curve->arcLengthSamplesBySpacing(t, H, 10000);

    ZQ::List<Vector> normals;
    Vector g(3);
    for (int i = 0; i < t.count; ++i) {
        normals.append(curve->normalAt(t[i], 0.0));
        g.addInPlace(curve->sideVector(t[i], true));
    }
    double gLength = norm(g);
    // A zero sum of side vectors stays zero after the floored division, so the start becomes (0,
    // 0).
    if (!(gLength > 2.2e-16)) gLength = 2.2e-16;
    g.divideBy(gLength);

    CGetSilhouette problem(&normals);
    problem.m_bFiniteDifferences = true;
    Vector x(2);
    stereoCoordinates(g, x[0], x[1]);
    problem.minimize(x, 100, 0);

    Vector o(problem.n);
    if (o.n != 3) {
        // No evaluation happened: the direction of the start.
        problem.direction.a = x[0];
        problem.direction.b = x[1];
        planeFrameFromCoefficients(problem.direction, o, problem.dNda, problem.dNdb);
    }
    // The objective is squared in n, so o and -o score alike; this picks the side the side vectors
    // point to.
    if (dotProduct(o, g) < 0.0) o.scaleBy(-1.0);

    const double half = 0.5 * curve->length();
    const double sin10 = std::sin(10.0 * M_PI / 180.0);
    ZQ::Array<NurbsSurf *> fan;
    for (int i = 0; i < t.count; ++i) {
        const Vector m = curve->pointAt(t[i], 0.0);
        Vector l(m), h(m);
        for (int k = 0; k < 3; ++k) {
            l[k] += 0.15 * half * o[k];
            h[k] += half * o[k];
        }
        const Vector &N = normals[i];
        // Only when o leaves the tangent plane by more than 10 degrees is the component of l - m
        // along N removed.
        if (std::fabs(dotProduct(o, N)) > sin10) {
            const double s = dotProduct(vectorDifference(l, m), N);
            for (int k = 0; k < 3; ++k) l[k] -= s * N[k];
        }
        fan.append(quadraticBezierCurve(m, l, h));
    }

    ZQ::Array<NurbsSurf *> *filtered = filterCurves(fan, 3, false, 0.005);
    NurbsSurf *result = filtered ? skinCurvesByMidCurve(*filtered, 3, false, nullptr, 0.5, true) : nullptr;
    // filtered holds pointers into fan: deleting it frees the array only, and fan.deleteAll frees
    // the curves; the skin was built from copies.
    delete filtered;
    fan.deleteAll();
    return result;
}
