/*
 * Builds, tests, applies and stores the placement M (x - c) + t, and applies plain 3 x 3 or affine
 * maps to a surface's control points. The frame constructor composes two rotations. The writer
 * folds the centre into the translation, so the stored 4 x 4 matrix implies c = 0. The reader
 * accepts either 16 little-endian doubles or the tagged text form and rejects both unless M is
 * orthonormal.
 */
#include "nurbs/transformation.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <iostream>

#include "platform/token_class.h"
#include "numerics/geometry_solvers.h"
#include "numerics/rotation.h"
#include "nurbs/nurbs_surf.h"
#include "platform/little_endian.h"
#include "nurbs/circular_arc.h"

namespace {

// Column k of a 3 x 3 matrix as a Vector.
Vector columnOf(const CMatrix &M, int k) { return Vector(M.at(0, k), M.at(1, k), M.at(2, k)); }

// M, t and c from a 4 x 4 matrix given row by row: M the upper left block, t the
// last column, c zero.
void setFromHomogeneous(C3DTransformation &T, const double m[16]) {
    // The fourth row of m is ignored.
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) T.matrix.at(i, j) = m[4 * i + j];
        T.translation[i] = m[4 * i + 3];
        T.centre[i] = 0.0;
    }
}

bool translationFinite(const C3DTransformation &T) {
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(T.translation[i])) return false;
    return true;
}

// Only the line is upper-cased, so the keyword must be given in upper case. The match is a prefix,
// so "MATRIX\t=" passes.
bool beginsIgnoringCase(const std::string &line, const char *keyword) {
    const std::size_t n = std::strlen(keyword);
    if (line.size() < n) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::toupper(static_cast<unsigned char>(line[i])) != keyword[i]) return false;
    return true;
}

}  // namespace

C3DTransformation::C3DTransformation() : matrix(3, Dense), translation(), centre() { setIdentity(); }

// With the centre at A's origin and the translation at B's, apply sends A's origin to M · 0 + B's
// origin, which is B's origin.
C3DTransformation::C3DTransformation(const Vector frameA[3], const Vector frameB[3])
    : matrix(3, Dense), translation(), centre() {
    for (int k = 0; k < 3; ++k) {
        centre[k] = frameA[0][k];
        translation[k] = frameB[0][k];
    }
    const CRotation R1(frameA[1], frameB[1]);
    Vector turned(3);
    R1.multiply(frameA[2], turned);
    // R1 is built from the two first axes. phi is measured by angleAroundAxis between R1's image
    // of A's second axis and B's second axis, about B's first axis, and R2 turns by it, so M = R2
    // R1.
    const double phi = angleAroundAxis(turned, frameB[2], frameB[1]);
    const CRotation R2(frameB[1], phi);
    // Column k of M is R2 applied to column k of R1.
    for (int k = 0; k < 3; ++k) {
        Vector column(3);
        R2.multiply(columnOf(R1, k), column);
        for (int i = 0; i < 3; ++i) matrix.at(i, k) = column[i];
    }
}

C3DTransformation::~C3DTransformation() {}

void C3DTransformation::setIdentity() {
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) matrix.at(i, j) = i == j ? 1.0 : 0.0;
        translation[i] = 0.0;
        centre[i] = 0.0;
    }
}

void C3DTransformation::setRotationAbout(const CRotation &rotation, const double t[3], const double *c) {
    // Dense 3 x 3 storage is set before the entries are written, whatever kind M held before.
    matrix.resizeDense(3, 3);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) matrix.at(i, j) = rotation.at(i, j);
        translation[i] = t[i];
        centre[i] = c ? c[i] : 0.0;
    }
}

bool C3DTransformation::isOrthonormal(double tolerance) const {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (!std::isfinite(matrix.at(i, j))) return false;
    // Entry (i, j) of M^T M is the dot product of columns i and j, and each must lie within the
    // tolerance of the identity's entry.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double g = 0.0;
            for (int k = 0; k < 3; ++k) g += matrix.at(k, i) * matrix.at(k, j);
            if (std::fabs(g - (i == j ? 1.0 : 0.0)) > tolerance) return false;
        }
    return true;
}

bool C3DTransformation::axisAngle(double &angle, CVector<double, 3> &axis) const {
    const CMatrix &M = matrix;
    // The skew part gives 2 sin(angle) times the axis, and the trace is 1 + 2 cos(angle). For
    // example, a quarter turn about z (M00 = M11 = 0, M10 = 1, M01 = -1, M22 = 1) gives axis (0,
    // 0, 2), c = 0, angle = pi/2 and, after scaling, (0, 0, 1).
    axis[0] = M.at(2, 1) - M.at(1, 2);
    axis[1] = M.at(0, 2) - M.at(2, 0);
    axis[2] = M.at(1, 0) - M.at(0, 1);
    double c = (M.at(0, 0) + M.at(1, 1) + M.at(2, 2) - 1.0) / 2.0;
    // Clamping keeps acos defined when rounding pushes c just past ±1.
    if (c > 1.0) c = 1.0;
    if (c < -1.0) c = -1.0;
    angle = std::acos(c);
    std::cout << "axis=" << axis[0] << " " << axis[1] << " " << axis[2] << " angle=" << angle << std::endl;

    double length = std::sqrt(axis.norm2());
    if (length < 1e-8) {
        // Angle 0 or pi: M = 2 a a^T - I at pi, so the diagonal gives |a_i| and the
        // symmetric sums M_ij + M_ji = 4 a_i a_j the signs against the largest one.
        int largest = 0;
        for (int i = 0; i < 3; ++i) {
            const double d = (M.at(i, i) + 1.0) / 2.0;
            // The floor keeps the square root defined for diagonal entries slightly below -1. At
            // angle 0 every d is 1, no sign flips, and the axis becomes (1, 1, 1) / sqrt 3.
            axis[i] = std::sqrt(d > 1e-16 ? d : 1e-16);
            if (axis[i] > axis[largest]) largest = i;
        }
        for (int i = 0; i < 3; ++i)
            if (i != largest && M.at(largest, i) + M.at(i, largest) < 0.0) axis[i] = -axis[i];
        length = std::sqrt(axis.norm2());
    }
    // The floor keeps the division below finite.
    if (length < 2.2e-16) length = 2.2e-16;
    for (int i = 0; i < 3; ++i) axis[i] /= length;
    return true;
}

Vector C3DTransformation::apply(const Vector &x) const {
    Vector r(3);
    for (int i = 0; i < 3; ++i) {
        double s = translation[i];
        for (int j = 0; j < 3; ++j) s += matrix.at(i, j) * (x[j] - centre[j]);
        r[i] = s;
    }
    return r;
}

CVertex<double, 3> matrixTimesVertex(const CMatrix &M, const CVertex<double, 3> &v) {
    CVertex<double, 3> r;
    // Symmetric and diagonal kinds are read through at(); every other kind is read straight from
    // the row arrays.
    const bool byKind = M.matrixType == Symmetric || M.matrixType == SymmetricPositiveDefinite ||
                        M.matrixType == Diagonal;
    for (int i = 0; i < 3; ++i) {
        double s = 0.0;
        for (int j = 0; j < 3; ++j) s += (byKind ? M.at(i, j) : M.rowData[i].data[j]) * v[j];
        r[i] = s;
    }
    return r;
}

bool writeTransformationFile(const C3DTransformation &T, const std::string &path) {
    std::ofstream out(path, std::ios::out | std::ios::trunc);
    if (!out) return false;
    out << std::fixed << std::setprecision(16) << std::showpoint;
    out << "VERSION\t=\t1" << '\n' << "MATRIX\t=" << '\n';
    for (int i = 0; i < 3; ++i) {
        double shift = T.translation[i];
        // The stored last column is t - M c, which with c = 0 gives the same map. For example, M =
        // I, c = (1, 0, 0) and t = 0 write -1 at the end of the first row.
        for (int j = 0; j < 3; ++j) shift -= T.matrix.at(i, j) * T.centre[j];
        out << T.matrix.at(i, 0) << '\t' << T.matrix.at(i, 1) << '\t' << T.matrix.at(i, 2) << '\t' << shift << '\n';
    }
    out << 0.0 << '\t' << 0.0 << '\t' << 0.0 << '\t' << 1.0 << '\n';
    out.flush();
    // The stream state after the flush tells whether every write succeeded.
    return static_cast<bool>(out);
}

bool readTransformationFile(const std::string &path, C3DTransformation &T) {
    {
        std::ifstream binary(path, std::ios::in | std::ios::binary);
        char bytes[128];
        // Files shorter than 128 bytes fail this read and go straight to the text form.
        if (binary && binary.read(bytes, sizeof bytes)) {
            double m[16];
            for (int k = 0; k < 16; ++k) m[k] = Platform::doubleFromBits(Platform::getLittleEndian(bytes + 8 * k, 8));
            setFromHomogeneous(T, m);
            // A translation that is no finite number makes the bytes no binary form either.
            if (T.isOrthonormal(1e-8) && translationFinite(T)) return true;
        }
    }

    // This resets whatever the binary attempt left in T, so every false answer below leaves the
    // identity.
    T.setIdentity();
    std::ifstream in(path);
    bool versionSeen = false, matrixSeen = false;
    while (in.good()) {
        skipWhiteSpace(in);
        const int c = in.peek();
        if (c == std::char_traits<char>::eof()) break;
        if (std::isalpha(c)) {
            std::string line;
            readBoundedLine(in, line, 81);
            // VERSION and MATRIX lines may come in either order and may repeat; any other line
            // starting with a letter fails.
            if (beginsIgnoringCase(line, "VERSION"))
                versionSeen = true;
            else if (beginsIgnoringCase(line, "MATRIX"))
                matrixSeen = true;
            else
                return false;
        } else if (std::isdigit(c) || c == '+' || c == '-') {
            // Numbers before both header lines fail. The 16 values may be spread over any lines,
            // and the fourth row is read but not used.
            if (!versionSeen || !matrixSeen) return false;
            double m[16];
            for (int k = 0; k < 16; ++k)
                if (!(in >> m[k])) return false;
            setFromHomogeneous(T, m);
            if (T.isOrthonormal(1e-8)) return true;
            T.setIdentity();
            return false;
        } else {
            std::cout << "incomprehensible token encountered." << std::endl;
            return false;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------
// Moving the control points of a surface

void NurbsSurf::transformControlPoints(const CTransform &affine) {
    Vector image(3);
    for (int j = 0; j < nvCtrlPts(); ++j)
        for (int i = 0; i < nuCtrlPts(); ++i) {
            // Each control point is written back with the weight it was read with; only its
            // position is mapped.
            double w = 1.0;
            const Vector p = pointAndWeight(i, j, w);
            affine.transformPoint(image, p);
            setControlPointWeighted(i, j, image, w);
        }
}

void NurbsSurf::transformControlPoints(const CMatrix &M) {
    for (int j = 0; j < nvCtrlPts(); ++j)
        for (int i = 0; i < nuCtrlPts(); ++i) {
            double w = 1.0;
            const Vector p = pointAndWeight(i, j, w);
            Vector image(3);
            // Only the linear part is applied: there is no translation, and just the upper-left 3
            // x 3 of M is read.
            for (int r = 0; r < 3; ++r) image[r] = M.at(r, 0) * p[0] + M.at(r, 1) * p[1] + M.at(r, 2) * p[2];
            setControlPointWeighted(i, j, image, w);
        }
}

Vector NurbsSurf::controlPointCentroid() const {
    Vector sum(3);
    const int nu = nuCtrlPts(), nv = nvCtrlPts();
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i) {
            double w = 1.0;
            sum.addInPlace(pointAndWeight(i, j, w));
        }
    // This is a plain average of the returned positions; the weights returned alongside are not
    // used.
    sum.divideBy(double(nu * nv));
    return sum;
}
