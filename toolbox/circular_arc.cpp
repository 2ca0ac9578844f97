#include "toolbox/circular_arc.h"

#include <cmath>
#include <iostream>
#include <sstream>

#include "numerics/vector.h"
#include "nurbs/nurbs_surf.h"

NurbsSurf *circularArc(double angle)
{
    std::ostringstream text;
    text.precision(16);
    const double w = 1.0 / std::sqrt(2.0);
    if (angle == 90.0) {
        text << "p=2 n=2 ClampedEnd Uniform" << '\n'
             << "p=0 n=0 ClampedEnd Uniform" << '\n'
             << "P 0,0=[1,0,0] 1" << '\n'
             << "P 1,0=[1,1,0] " << w << '\n'
             << "P 2,0=[0,1,0] 1" << '\n';
    } else if (angle == 180.0 || angle == 360.0) {
        // The second span of the full circle repeats the corner (1, 1) with the negative
        // weight: the complementary three-quarter arc back to (1, 0, 0).
        const bool full = angle == 360.0;
        text << "p=2 n=4 ClampedEnd NonUniform" << '\n'
             << "0 3 0.5 2 1 3" << '\n'
             << "p=0 n=0 ClampedEnd Uniform" << '\n'
             << "P 0,0=[1,0,0] 1" << '\n'
             << "P 1,0=[1,1,0] " << w << '\n'
             << "P 2,0=[0,1,0] 1" << '\n'
             << (full ? "P 3,0=[1,1,0] " : "P 3,0=[-1,1,0] ") << (full ? -w : w) << '\n'
             << (full ? "P 4,0=[1,0,0] 1" : "P 4,0=[-1,0,0] 1") << '\n';
    } else {
        std::cerr << "circarc with angle=" << angle << " not yet implemented" << std::endl;
        return nullptr;
    }
    std::istringstream in(text.str());
    return new NurbsSurf(in);
}

int revolveCurve(NurbsSurf &profile)
{
    (void)profile;
    NurbsSurf *circle = circularArc(360.0);
    delete circle;
    std::cerr << "revolute has to be done !!" << std::endl;
    return 0;
}

double angleAroundAxis(const Vector &a, const Vector &b, const Vector &axis)
{
    const double axisSquare = dotProduct(axis, axis);
    const double scale = axisSquare > 0.0 ? axisSquare : 0.0;
    Vector pa(a), pb(b);
    const double fa = dotProduct(a, axis) / scale, fb = dotProduct(b, axis) / scale;
    for (int k = 0; k < 3; ++k) {
        pa[k] -= fa * axis[k];
        pb[k] -= fb * axis[k];
    }
    double c = cosAngle(pa, pb);
    if (c > 1.0) c = 1.0;
    if (c < -1.0) c = -1.0;
    const double theta = std::acos(c);
    const double s = dotProduct(crossProduct(pa, pb), axis);
    if (s < 0.0 || std::isnan(s)) return 2.0 * M_PI - theta;
    return theta;
}

NurbsSurf *arcFromCentre(const double *start, const double *end, const double *centre, bool rational)
{
    if (!start || !end || !centre)
        return nullptr;
    (void)rational;
    // The sweep is the angle between the two radii about the arc's normal (angleAroundAxis of
    // the curve toolbox), which is not part of this build yet: no arc is made until it is.
    std::cout << "arcFromCentre: the sweep about the normal (angleAroundAxis) is not available" << std::endl;
    return nullptr;
}
