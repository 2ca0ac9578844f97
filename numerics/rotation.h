#pragma once
// CRotation (a 3 x 3 rotation matrix that remembers its axis and angle), the
// conversions between the HLS and RGB colour models, the real roots of a
// quadratic and the smallest component of a Vector.

#include "numerics/matrix.h"
#include "containers/vector.h"

// A dense 3 x 3 CMatrix holding R = cos t I + (1 - cos t) a a^T + sin t [a]x for
// t = `angle` and a = `axis` (right-hand rule about the axis).
class CRotation : public CMatrix {
public:
    double angle;  // radians
    Vector axis;   // unit axis, three components
    double cosine;
    double sine;

    CRotation(const Vector &axis, double angle);
    // The rotation that turns the direction of `from` into that of `to`; for
    // parallel or opposite directions the axis is some direction perpendicular
    // to `from`.
    CRotation(const Vector &from, const Vector &to);

    // Re-sets the rotation: angle, normalised axis, cosine, sine and the matrix.
    void axisRotationMatrix(const Vector &axis, double angle);
    Vector getAxis() const { return axis; }

private:
    void fillMatrix();
};

// HLS to RGB by the two-value model: h in degrees, l, s, r, g, b in [0, 1].
void hlsToRgb(double l, double h, double s, double *r, double *g, double *b);
// The channel function of that model; hue as a fraction of a full turn.
double hlsValue(double m1, double m2, double hue);
// RGB to HLS; h in degrees in [0, 360).
void rgbToHls(double r, double g, double b, double *l, double *h, double *s);
// HLS to RGB by linear blends of a pure hue with black, white and grey.
void hlsToRgbBlend(double l, double h, double s, double *r, double *g, double *b);
// A colour inside the RGB unit cube: the red direction from the grey point turned
// about the grey diagonal by the hue, scaled by the saturation up to the cube's surface.
void hlsToRgbCube(double grey, double hueDegrees, double saturation, double *r, double *g, double *b);

// Number of real roots of a x^2 + b x + c (0, 1 or 2), written to x1 and x2
// (untouched when there is none).
int solveQuadratic(double a, double b, double c, double *x1, double *x2);

// The smallest component (the first one among equals); its index into *index
// unless index is null.  v has at least one component.
double minComponent(const Vector &v, int *index);
