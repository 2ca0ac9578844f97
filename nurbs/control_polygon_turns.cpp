// Fold tests and the unfolding repair of control polygons.
#include "nurbs/control_polygon_turns.h"

#include <cmath>
#include <vector>

#include "nurbs/point_parametrisation.h"
#include "nurbs/nurbs_surf.h"

namespace {

const double singleTurnLimit = 0.9 * M_PI;
const double pairTurnLimit = 1.2 * M_PI;
const double unfoldLimit = 1.5 * M_PI;
const double spikeAngle = 35.0;
const double pairAngleLimit = 140.0;

// The turning angles at P_1 .. P_(n-2) of the curve's control polygon, in order.  With `stop`
// the walk ends at the first angle above the single-turn limit; answers whether it did.
bool turningAngles(const NurbsSurf *curve, std::vector<double> &angles, bool stop) {
    const int n = curve->nuCtrlPts();
    angles.clear();
    Vector a, b;
    curve->cartesianControlPoint(0, 0, a);
    curve->cartesianControlPoint(1, 0, b);
    Vector d0 = vectorDifference(b, a), d1;
    for (int k = 2; k < n; ++k) {
        curve->cartesianControlPoint(k - 1, 0, a);
        curve->cartesianControlPoint(k, 0, b);
        d1 = vectorDifference(b, a);
        double c = cosAngle(d0, d1);
        c = c < -1.0 ? -1.0 : (c > 1.0 ? 1.0 : c);
        const double theta = std::acos(c);
        angles.push_back(theta);
        if (stop && theta > singleTurnLimit) return true;
        d0 = d1;
    }
    return false;
}

// The interior angle at P(i, j) between the points `before` and `after` of its row or column,
// through the work points w0, w1, w2.
double angleAt(const NurbsSurf *surface, int i, int j, int before, int after, bool alongV, Vector &w0, Vector &w1,
               Vector &w2) {
    if (alongV) {
        surface->cartesianControlPoint(i, before, w0);
        surface->cartesianControlPoint(i, after, w2);
    } else {
        surface->cartesianControlPoint(before, j, w0);
        surface->cartesianControlPoint(after, j, w2);
    }
    surface->cartesianControlPoint(i, j, w1);
    return subtendedAngle(w0, w2, w1);
}

// Whether the interior angles of one row (alongV false: P(1 .. nu-2, line)) or one column
// (alongV true: P(line, 1 .. nv-2)) hold a spike or a sharp pair.
bool lineHasSharpTurn(const NurbsSurf *surface, int line, int count, bool alongV, Vector &w0, Vector &w1,
                      Vector &w2) {
    double previous = 0.0;
    for (int k = 1; k + 1 < count; ++k) {
        const double alpha = alongV ? controlPolygonAngle(surface, line, k, true, w0, w1, w2)
                                    : controlPolygonAngle(surface, k, line, false, w0, w1, w2);
        if (alpha < spikeAngle) return true;
        if (k > 1 && previous + alpha < pairAngleLimit) return true;
        previous = alpha;
    }
    return false;
}

}  // namespace

bool hasSharpTurn(const NurbsSurf *curve) {
    if (!curve || curve->isInvalid()) return true;
    if (curve->nuCtrlPts() == 2) return false;
    std::vector<double> angles;
    if (turningAngles(curve, angles, true)) return true;
    for (std::size_t k = 1; k < angles.size(); ++k)
        if (angles[k - 1] + angles[k] > pairTurnLimit) return true;
    return false;
}

bool hasSharpTurnSurface(const NurbsSurf *surface) {
    if (!surface || surface->isInvalid()) return true;
    const int nu = surface->nuCtrlPts(), nv = surface->nvCtrlPts();
    Vector w0(3), w1(3), w2(3);
    for (int j = 0; j < nv; ++j)
        if (lineHasSharpTurn(surface, j, nu, false, w0, w1, w2)) return true;
    for (int i = 0; i < nu; ++i)
        if (lineHasSharpTurn(surface, i, nv, true, w0, w1, w2)) return true;
    return false;
}

bool unfoldControlPolygon(NurbsSurf *curve) {
    const int n = curve->nuCtrlPts();
    if (n == 2) return false;
    std::vector<double> theta;  // theta[k - 1]: the turn at P_k
    turningAngles(curve, theta, false);
    bool changed = false;
    int k = 1;
    while (k <= n - 3) {
        if (theta[k - 1] + theta[k] > unfoldLimit) {
            const Vector a = curve->cartesianControlPointValue(k, 0);
            const Vector b = curve->cartesianControlPointValue(k + 1, 0);
            curve->setCartesianControlPointAt(k, 0, b);
            curve->setCartesianControlPointAt(k + 1, 0, a);
            changed = true;
            k += 2;
        } else {
            k += 1;
        }
    }
    return changed;
}

double controlPolygonAngle(const NurbsSurf *surface, int i, int j, bool alongV, Vector &w0, Vector &w1, Vector &w2) {
    if (alongV)
        return angleAt(surface, i, j, j - 1, j + 1, true, w0, w1, w2);
    return angleAt(surface, i, j, i - 1, i + 1, false, w0, w1, w2);
}

double controlPolygonAngle(const NurbsSurf *surface, int i, int j, bool alongV) {
    Vector w0(3), w1(3), w2(3);
    return controlPolygonAngle(surface, i, j, alongV, w0, w1, w2);
}

double controlPolygonAngleBetween(const NurbsSurf *surface, int i, int j, int before, int after, bool alongV) {
    Vector w0(3), w1(3), w2(3);
    return angleAt(surface, i, j, before, after, alongV, w0, w1, w2);
}
