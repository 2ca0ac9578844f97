#pragma once
// Rigid placements of geometry: C3DTransformation maps a point x to M (x - c) + t,
// M a 3 x 3 matrix applied about the centre c, followed by the translation t.  It
// can carry one coordinate frame onto another, be tested for orthonormality,
// decomposed into an axis and an angle, and written to and read from a small text
// file (the reader also takes 128 bytes of little-endian doubles):
//
//   VERSION<tab>=<tab>1
//   MATRIX<tab>=
//   M00<tab>M01<tab>M02<tab>tx      (t - M c in the last column, 16 decimals)
//   M10 ...
//   M20 ...
//   0<tab>0<tab>0<tab>1

#include <string>

#include "containers/vertex.h"
#include "numerics/matrix.h"
#include "containers/vector.h"

class CRotation;

class C3DTransformation {
public:
    CMatrix matrix;                   // M, dense 3 x 3
    CVector<double, 3> translation;   // t
    CVertex<double, 3> centre;        // c

    // The identity: M = I, t = 0, c = 0.
    C3DTransformation();
    // The transformation that carries frame A onto frame B.  A frame is three
    // Vectors: the origin, the first and the second axis direction.  A's origin goes
    // to B's, A's first axis to the direction of B's first axis, and A's second axis
    // into the half-plane that B's first axis bounds and B's second axis lies in.
    C3DTransformation(const Vector frameA[3], const Vector frameB[3]);
    virtual ~C3DTransformation();
    C3DTransformation(const C3DTransformation &) = delete;
    C3DTransformation &operator=(const C3DTransformation &) = delete;

    void setIdentity();
    // Every entry of M is finite and M^T M is the identity within the tolerance.
    bool isOrthonormal(double tolerance) const;
    // Axis and angle of M; prints "axis=<x> <y> <z> angle=<angle>" with the raw axis.
    // At the angles 0 and pi the axis is taken from the diagonal, its signs from
    // M_ij + M_ji against its largest component.  True.
    bool axisAngle(double &angle, CVector<double, 3> &axis) const;
    // M (x - c) + t.
    Vector apply(const Vector &x) const;
    // M = the rotation's matrix (dense 3 x 3), t = translation, c = centre (0 when null).
    // With t = c the transformation turns about c.
    void setRotationAbout(const CRotation &rotation, const double translation[3], const double *centre);
};

// M v, reading M by its storage kind (symmetric kinds mirrored above the diagonal,
// a diagonal matrix zero off the diagonal, every other kind as dense rows).
CVertex<double, 3> matrixTimesVertex(const CMatrix &M, const CVertex<double, 3> &v);

// Writes the text file; false when it cannot be opened or written.
bool writeTransformationFile(const C3DTransformation &T, const std::string &path);
// Reads the binary form (128 bytes, taken when M is orthonormal and t finite) or else the
// text form into T (c = 0, t = the last column).  False, with T the identity, for a text form that is out of order,
// incomplete or not orthonormal (1e-8); "incomprehensible token encountered." for a
// character that starts no line or number.
bool readTransformationFile(const std::string &path, C3DTransformation &T);
