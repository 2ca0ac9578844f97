// Rotations, the rotation part of affine transforms, colour conversions and roots.

#include "numerics/rotation.h"

#include <cfloat>
#include <cmath>

#include "numerics/geometry_solvers.h"

CRotation::CRotation(const Vector &axisIn, double angleIn)
    : CMatrix(3, Dense), angle(0.0), cosine(1.0), sine(0.0) {
    axisRotationMatrix(axisIn, angleIn);
}

// The axis follows the right-hand rule from `from` to `to`, and acos puts the angle in [0, pi].
CRotation::CRotation(const Vector &from, const Vector &to)
    : CMatrix(3, Dense), angle(0.0), cosine(1.0), sine(0.0) {
    double c = cosAngle(from, to);
    // Near-parallel directions leave the cross product too short to normalise, so any
    // perpendicular of `from` serves: it gives the identity at angle 0 and a half turn at pi.
    if (std::fabs(c) >= 0.99999999)
        axis = perpendicularTo(from, 0.0);
    else
        axis = normalizedVector(crossProduct(from, to));
    // Rounding can push the cosine past +-1, where acos returns NaN.
    if (c > 1.0) c = 1.0;
    if (c < -1.0) c = -1.0;
    angle = std::acos(c);
    axis = normalizedVector(axis);
    cosine = std::cos(angle);
    sine = std::sin(angle);
    fillMatrix();
}

void CRotation::axisRotationMatrix(const Vector &axisIn, double angleIn) {
    angle = angleIn;
    axis = normalizedVector(axisIn);
    cosine = std::cos(angle);
    sine = std::sin(angle);
    fillMatrix();
}

// Rodrigues' form, with K the cross-product matrix of the axis. Example: axis (0, 0, 1) and a
// quarter turn give cosine 0 and sine 1, so at(0, 1) = -1 and at(1, 0) = 1, turning (1, 0, 0) into
// (0, 1, 0).
void CRotation::fillMatrix() {
    const double a[3] = {axis.data[0], axis.data[1], axis.data[2]};
    const double K[3][3] = {{0.0, -a[2], a[1]}, {a[2], 0.0, -a[0]}, {-a[1], a[0], 0.0}};
    const double oneMinus = 1.0 - cosine;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            at(i, j) = i == j ? cosine + a[i] * oneMinus * a[i] : oneMinus * a[i] * a[j] + sine * K[i][j];
}

// Only m's upper-left 3 x 3 is written, as Rx Ry Rz, so on a column vector the z rotation acts
// first and the x rotation last.
void CTransform::rotationFromAngles(const Vector &anglesInDegrees) {
    const double toRadians = 0.017453292519943295;
    const double al = anglesInDegrees.data[0] * toRadians;
    const double be = anglesInDegrees.data[1] * toRadians;
    const double ga = anglesInDegrees.data[2] * toRadians;
    const double Rx[3][3] = {{1, 0, 0}, {0, std::cos(al), -std::sin(al)}, {0, std::sin(al), std::cos(al)}};
    const double Ry[3][3] = {{std::cos(be), 0, std::sin(be)}, {0, 1, 0}, {-std::sin(be), 0, std::cos(be)}};
    const double Rz[3][3] = {{std::cos(ga), -std::sin(ga), 0}, {std::sin(ga), std::cos(ga), 0}, {0, 0, 1}};
    double T[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double s = 0.0;
            for (int k = 0; k < 3; ++k) s += Rx[i][k] * Ry[k][j];
            T[i][j] = s;
        }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double s = 0.0;
            for (int k = 0; k < 3; ++k) s += T[i][k] * Rz[k][j];
            m[i][j] = s;
        }
}

// Hue is shifted by one turn at most, so only hues in [-1, 2] land in [0, 1]. The value ramps from
// m1 to m2 over the first sixth, holds m2 up to a half and ramps back to m1 by two thirds; m1 = 0,
// m2 = 1 and hue 1/12 give 0.5.
double hlsValue(double m1, double m2, double hue) {
    if (hue < 0.0) hue += 1.0;
    if (hue > 1.0) hue -= 1.0;
    if (6.0 * hue < 1.0) return m1 + (m2 - m1) * hue * 6.0;
    if (2.0 * hue < 1.0) return m2;
    if (3.0 * hue < 2.0) return m1 + (m2 - m1) * (0.6666666666666666 - hue) * 6.0;
    return m1;
}

// The channels sample hlsValue a third of a turn apart. Example: l = 0.5, s = 1, h = 0 give m2 = 1
// and m1 = 0; red (hue 1/3) reads m2 while green and blue read m1, giving (1, 0, 0).
void hlsToRgb(double l, double h, double s, double *r, double *g, double *b) {
    if (s == 0.0) {
        *r = *g = *b = l;
        return;
    }
    const double m2 = l <= 0.5 ? l * (1.0 + s) : l + s - l * s;
    const double m1 = 2.0 * l - m2;
    const double hue = h / 360.0;
    const double third = 0.3333333333333333;
    *r = hlsValue(m1, m2, hue + third);
    *g = hlsValue(m1, m2, hue);
    *b = hlsValue(m1, m2, hue - third);
}

// Hue comes from the sector of the largest channel, and red wins ties. Example: (0, 1, 0) gives l
// = 0.5, s = 1/(2 - 1) = 1 and hue (0 - 0)/1 + 2 = 2, a sixth of which is a third of a turn, 120
// degrees.
void rgbToHls(double r, double g, double b, double *l, double *h, double *s) {
    const double mx = std::fmax(r, std::fmax(g, b));
    const double mn = std::fmin(r, std::fmin(g, b));
    *l = (mx + mn) / 2.0;
    if (mx == mn) {
        *s = 0.0;
        *h = 0.0;
        return;
    }
    const double d = mx - mn;
    *s = *l < 0.5 ? d / (mx + mn) : d / (2.0 - mx - mn);
    double hue;
    if (r == mx)
        hue = (g - b) / d;
    else if (g == mx)
        hue = (b - r) / d + 2.0;
    else
        hue = (r - g) / d + 4.0;
    hue /= 6.0;
    if (hue < 0.0) hue += 1.0;
    *h = hue * 360.0;
}

// The pure hue comes from its 60-degree sector, or is red outside [0, 360]. Lightness blends it
// from black or toward white, and saturation blends from the grey of that lightness to that
// colour.
void hlsToRgbBlend(double l, double h, double s, double *r, double *g, double *b) {
    Vector pure;
    if (h >= 0.0 && h <= 60.0)
        pure = Vector(1.0, h / 60.0, 0.0);
    else if (h >= 60.0 && h <= 120.0)
        pure = Vector(1.0 - (h - 60.0) / 60.0, 1.0, 0.0);
    else if (h >= 120.0 && h <= 180.0)
        pure = Vector(0.0, 1.0, (h - 120.0) / 60.0);
    else if (h >= 180.0 && h <= 240.0)
        pure = Vector(0.0, 1.0 - (h - 180.0) / 60.0, 1.0);
    else if (h >= 240.0 && h <= 300.0)
        pure = Vector((h - 240.0) / 60.0, 0.0, 1.0);
    else if (h >= 300.0 && h <= 360.0)
        pure = Vector(1.0, 0.0, 1.0 - (h - 300.0) / 60.0);
    else
        pure = Vector(1.0, 0.0, 0.0);
    const Vector black(0.0, 0.0, 0.0), white(1.0, 1.0, 1.0);
    const Vector grey = lerp(black, white, l);
    const Vector light = l > 0.5 ? lerp(pure, white, (l - 0.5) * 2.0) : lerp(black, pure, 2.0 * l);
    const Vector colour = lerp(grey, light, s);
    *r = colour.data[0];
    *g = colour.data[1];
    *b = colour.data[2];
}

// t_i is how far from G along Dr channel i reaches 0 or 1; near-zero components get DBL_MAX so
// they never bound. Example: grey 0.5 and hue 0 leave Dr = D, about (0.816, -0.408, -0.408), so T
// = 0.612 and saturation 1 gives (1, 0.25, 0.25).
void hlsToRgbCube(double grey, double hueDegrees, double saturation, double *r, double *g, double *b) {
    const Vector G(grey, grey, grey);
    const Vector D = normalizedVector(vectorDifference(Vector(1.0, 0.0, 0.0), Vector(0.5, 0.5, 0.5)));
    const CRotation R(Vector(1.0, 1.0, 1.0), hueDegrees / 180.0 * 3.141592653589793);
    const Vector Dr = matrixTimesVector(R, D);
    Vector t(3);
    for (int i = 0; i < 3; ++i) {
        if (Dr.data[i] < -1e-10)
            t.data[i] = -G.data[i] / Dr.data[i];
        else if (Dr.data[i] > 1e-10)
            t.data[i] = (1.0 - G.data[i]) / Dr.data[i];
        else
            t.data[i] = DBL_MAX;
    }
    const double T = minComponent(t, nullptr);
    *r = G.data[0] + saturation * T * Dr.data[0];
    *g = G.data[1] + saturation * T * Dr.data[1];
    *b = G.data[2] + saturation * T * Dr.data[2];
}

// Example: a = 1, b = -3, c = 2 give x1 = 2, x2 = 1 and return 2; a = 1, b = -2, c = 1 give disc 0
// and the single root 1.
int solveQuadratic(double a, double b, double c, double *x1, double *x2) {
    const double disc = b * b - 4.0 * a * c;
    if (disc < 0.0) return 0;
    const double e = std::sqrt(disc);
    const double den = std::fabs(a) < 1e-300 ? 1e-300 : 2.0 * a;
    if (std::fabs(disc) < 1e-16 && std::fabs(b) > 2.2e-16) {
        *x1 = *x2 = (e - b) / den;
        return 1;
    }
    *x1 = (e - b) / den;
    *x2 = (-b - e) / den;
    return 2;
}

// The strict comparison keeps the first of equal minima.
double minComponent(const Vector &v, int *index) {
    double best = v.data[0];
    int at = 0;
    for (int i = 1; i < v.n; ++i)
        if (v.data[i] < best) {
            best = v.data[i];
            at = i;
        }
    if (index) *index = at;
    return best;
}
