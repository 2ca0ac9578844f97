#include "toolbox/arc_fit.h"

#include <cmath>
#include <iostream>
#include <sstream>

#include "containers/messpunkt.h"
#include "numerics/plane_fit.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/point_inversion.h"

namespace {

// Passes of the weight fit: at least kPasses, then on until the weight moves by no more than
// kWeightSettled in a pass, at most kMaxPasses.
const int kPasses = 5;
const int kMaxPasses = 400;
const double kWeightSettled = 1e-10;

// The corner point of the arc of weight w = cos(half opening) over the chord v with
// midpoint M, on the side m: M + m |v| sqrt(1 - w^2) / (2 w) (M itself for w = 1).
void setCorner(NurbsSurf *curve, const Vector &M, const Vector &m, double chord, double w) {
    const double h = chord * std::sqrt(std::fmax(0.0, 1.0 - w * w)) / (2.0 * w);
    Vector p1(3);
    for (int c = 0; c < 3; ++c)
        p1[c] = M[c] + m[c] * h;
    curve->setControlPointWeighted(1, 0, p1, w);
    curve->rational = NurbsSurf::isRational(curve);
}

}  // namespace

NurbsSurf *fitCircularArc(CMessPunktSubset &points, double radius) {
    const int last = points.indices.count - 1;
    Vector p0 = points[0].Point, p2 = points[last].Point;
    p0.resize(3);
    p2.resize(3);
    const Vector v = vectorDifference(p2, p0);
    const double chord = norm(v);
    if (!(chord > 0.0) || (radius > 0.0 && radius < chord / 2.0)) {
        std::cout << "fitCircularArc: no arc (chord " << chord << ", radius " << radius << ")" << std::endl;
        return nullptr;
    }
    const knots k(2, 2, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf *curve = new NurbsSurf(&k, nullptr);
    curve->setControlPoint(0, 0, p0);
    curve->setControlPoint(2, 0, p2);
    Vector centroid(3), normal(3);
    fitPlaneToSubset(points, centroid, normal);
    Vector m = normalizedVector(crossProduct(normal, v));
    Vector M(3);
    for (int c = 0; c < 3; ++c)
        M[c] = p0[c] + v[c] / 2.0;
    const Vector toCentroid = vectorDifference(centroid, M);
    if (dotProduct(toCentroid, m) < 0.0)
        m = negatedVector(m);
    double w;
    if (radius > 0.0) {
        const double s = chord / (2.0 * radius);
        w = std::sqrt(1.0 - s * s);
    } else {
        w = std::fmax(1.0 - norm(toCentroid) / chord, 0.01);
    }
    setCorner(curve, M, m, chord, w);
    if (radius > 0.0)
        return curve;

    curve->deleteConstraints();  // the new curve's default fixes every weight; w is free here
    curve->fixCornerWeights();
    curve->fixControlPoint(0, 0);
    curve->fixControlPoint(2, 0);
    curve->fixControlPointInLine(1, 0, m);
    curve->gridStartParameters(points, 2, 2, 0);
    PointInversion(curve, &points, 5);
    // Five passes, and more while the weight still moves: on a wide arc every pass closes only
    // part of the way to the circle's weight (at an opening of 3 rad five passes leave the
    // radius 1 percent off).  The text of the last pass's fit is printed.
    std::ostringstream lastFit;
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        NurbsSurf *self = curve;
        curve->fitSurfaceNewton(&points, &self, 3, false, false, 2, nullptr, 1.0, 0.0, -1.0);
        if (pass >= kPasses - 1) {
            lastFit.str("");
            curve->write(lastFit);
        }
        double fitted = 1.0;
        const Vector corner = curve->pointAndWeight(1, 0, fitted);
        if (fitted == w) {
            // The fit kept the weight and moved the corner only: the weight of the
            // circular arc with that corner, cos(atan(2 h / |v|)).
            const double h = dotProduct(vectorDifference(corner, M), m);
            fitted = 1.0 / std::sqrt(1.0 + (2.0 * h / chord) * (2.0 * h / chord));
        }
        // A weight outside (0, 1] has no circle: keep it to [0.01, 1].
        if (!(fitted > 0.0 && fitted <= 1.0))
            fitted = std::fmin(std::fmax(std::isfinite(fitted) ? fitted : 1.0, 0.01), 1.0);
        const double change = std::fabs(fitted - w);
        w = fitted;
        setCorner(curve, M, m, chord, w);
        PointInversion(curve, &points, 5);
        if (pass >= kPasses - 1 && !(change > kWeightSettled))
            break;
    }
    std::cout << "last result(not a circle) " << std::endl << lastFit.str() << std::endl;
    return curve;
}
