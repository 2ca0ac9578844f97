/*
 * Tests C3DTransformation, a 3 × 3 matrix with a translation and a centre: the identity default,
 * the constructor that maps one frame onto another, the orthonormality check, axis-angle
 * extraction, and reading and writing transformation files in text and in a 128-byte binary form.
 * It also covers matrixTimesVertex over dense, symmetric and diagonal storage, and NurbsSurf
 * control point transforms. The helpers set members directly so tests can build exact matrices.
 * scramble gives a non-identity starting state, so that the reader's reset to identity on failure
 * can be seen. Files go into ScratchDir folders.
 */
#include "nurbs/transformation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <random>
#include <string>

#include "../support/capture_output.h"
#include "../support/debug_dir.h"
#include "numerics/geometry_solvers.h"
#include "numerics/rotation.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs_test_support.h"

using nurbs_test::distance;

namespace {

// M set to the rows of a 3 x 3 matrix, t and c to the given points.
void setTransformation(C3DTransformation &T, const double m[3][3], const Vector &t, const Vector &c) {
    // Row i of the matrix is taken from m[i]. Translation and centre are copied component by
    // component in the same loop.
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) T.matrix.at(i, j) = m[i][j];
        T.translation[i] = t[i];
        T.centre[i] = c[i];
    }
}

// Copies the rotation's rows into a plain array, so the transformation's matrix equals R's matrix
// exactly.
void setFromRotation(C3DTransformation &T, const CRotation &R, const Vector &t, const Vector &c) {
    double m[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[i][j] = R.rowData[i].data[j];
    setTransformation(T, m, t, c);
}

// Compares exactly. The matrix must be the unit matrix, and translation and centre must both be
// zero.
bool isIdentity(const C3DTransformation &T) {
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            if (T.matrix.rowData[i].data[j] != (i == j ? 1.0 : 0.0)) return false;
        if (T.translation[i] != 0.0 || T.centre[i] != 0.0) return false;
    }
    return true;
}

// A transformation that is plainly not the identity, to see what a failed read leaves.
void scramble(C3DTransformation &T) {
    // Every member differs from the identity: the rotation about (1, 2, 3), the translation (5, 6,
    // 7) and the centre (1, 1, 1).
    const CRotation R(Vector(1, 2, 3), 0.4);
    setFromRotation(T, R, Vector(5, 6, 7), Vector(1, 1, 1));
}

void writeText(const std::string &path, const std::string &text) {
    // Binary mode keeps binaryForm bytes free of newline conversion, and truncation makes each
    // case replace the file left by the previous one.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// The 4 x 4 homogeneous rows of T as 128 little-endian bytes.
std::string binaryForm(const C3DTransformation &T) {
    // The centre is folded into the fourth column as t - M c, the same column the text writer
    // produces. The three upper rows are followed by 0 0 0 1, giving 16 doubles × 8 bytes = 128
    // bytes.
    double m[16] = {0};
    for (int i = 0; i < 3; ++i) {
        double shift = T.translation[i];
        for (int j = 0; j < 3; ++j) {
            m[4 * i + j] = T.matrix.rowData[i].data[j];
            shift -= T.matrix.rowData[i].data[j] * T.centre[j];
        }
        m[4 * i + 3] = shift;
    }
    m[15] = 1.0;
    std::string bytes(128, '\0');
    for (int k = 0; k < 16; ++k) {
        std::uint64_t bits;
        // memcpy takes the bit pattern without breaking aliasing rules. The bytes are then written
        // lowest first, so the output is little-endian whatever the host order.
        std::memcpy(&bits, &m[k], 8);
        for (int b = 0; b < 8; ++b) bytes[8 * k + b] = static_cast<char>((bits >> (8 * b)) & 0xFF);
    }
    return bytes;
}

Vector randomUnit(std::mt19937 &gen) {
    std::normal_distribution<double> g(0.0, 1.0);
    // Normal samples in each coordinate, once normalised, give directions spread evenly over the
    // sphere.
    return normalizedVector(Vector(g(gen), g(gen), g(gen)));
}

}  // namespace

TEST(Transformation, NewTransformationIsTheIdentityAndSetIdentityRestoresIt) {
    C3DTransformation T;
    EXPECT_TRUE(isIdentity(T));
    EXPECT_EQ(T.matrix.rows, 3);
    EXPECT_EQ(T.matrix.cols, 3);
    scramble(T);
    EXPECT_FALSE(isIdentity(T));
    // isIdentity also checks translation and centre, so setIdentity must zero them as well as the
    // matrix.
    T.setIdentity();
    EXPECT_TRUE(isIdentity(T));
}

TEST(Transformation, RotationAboutAnUnnormalisedAxis) {
    // The axis has length 2 and the angle is a quarter turn. By the right-hand rule x goes onto y
    // only if the axis is normalised inside the rotation.
    const CRotation R(Vector(0, 0, 2), M_PI / 2);
    Vector image(3);
    R.multiply(Vector(1, 0, 0), image);
    EXPECT_LT(distance(image, Vector(0, 1, 0)), 1e-15);
}

TEST(Transformation, FrameOntoFrameMapsOriginAndAxes) {
    // A fixed seed keeps all 100 trials the same from run to run.
    std::mt19937 gen(20261213);
    std::uniform_real_distribution<double> coord(-10.0, 10.0);
    for (int trial = 0; trial < 100; ++trial) {
        SCOPED_TRACE(trial);
        Vector A[3] = {Vector(coord(gen), coord(gen), coord(gen)), randomUnit(gen), randomUnit(gen)};
        Vector B[3] = {Vector(coord(gen), coord(gen), coord(gen)), randomUnit(gen), randomUnit(gen)};
        // Axes of any length: only their directions count.
        A[1].scaleBy(1.0 + trial % 3);
        B[2].scaleBy(0.5 + trial % 4);
        // A[0] and B[0] are origins, and the other two entries are axes. The axes are drawn
        // independently, so the second axis is not perpendicular to the first, and only its part
        // across the first axis is checked below.
        C3DTransformation T(A, B);
        EXPECT_TRUE(T.isOrthonormal(1e-12));
        EXPECT_LT(distance(T.apply(A[0]), B[0]), 1e-12);
        // A's first axis goes to the direction of B's first axis.
        const Vector first = normalizedVector(vectorDifference(T.apply(vectorSum(A[0], A[1])), B[0]));
        EXPECT_LT(distance(first, normalizedVector(B[1])), 1e-12);
        // A's second axis goes into the half-plane of B's second axis bounded by B's first.
        const Vector b1 = normalizedVector(B[1]);
        Vector second = vectorDifference(T.apply(vectorSum(A[0], A[2])), B[0]);
        Vector target(B[2]);
        // Removing the component along b1 from both vectors leaves their parts across B's first
        // axis. Equal normalised directions then mean the same half-plane.
        const double alongSecond = dotProduct(second, b1), alongTarget = dotProduct(target, b1);
        for (int k = 0; k < 3; ++k) {
            second[k] -= alongSecond * b1[k];
            target[k] -= alongTarget * b1[k];
        }
        EXPECT_LT(distance(normalizedVector(second), normalizedVector(target)), 1e-12);
    }
}

TEST(Transformation, FrameOntoItselfIsTheIdentityAboutItsOrigin) {
    const Vector F[3] = {Vector(1, -2, 3), Vector(0, 0, 5), Vector(1, 1, 0)};
    C3DTransformation T(F, F);
    // The turn about the first axis comes from an arc cosine near 1, good to about 1e-8.
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(T.matrix.at(i, j), i == j ? 1.0 : 0.0, 1e-7);
        // Exact equality is required here, even though the matrix is only near the identity.
        EXPECT_EQ(T.translation[i], T.centre[i]);
    }
}

// For a zero angle the expected axis is (1, 1, 1) / √3. A negative angle comes back as its
// magnitude with the axis reversed. At π the relative signs of the axis components must survive:
// (1, -1, 0) and (-1, 2, -2) would break if signs were lost. The near-x case uses 1e-8 offsets
// within the 1e-7 tolerance.
TEST(Transformation, AxisAngleOfRotations) {
    const double s = std::sqrt(0.5), r = 1.0 / std::sqrt(3.0);
    const struct Case {
        const char *name;
        Vector axis;
        double angle;
        Vector expectedAxis;
    } cases[] = {
        {"identity", Vector(0, 0, 1), 0.0, Vector(r, r, r)},
        {"generic", Vector(1, 2, 3), 0.7, normalizedVector(Vector(1, 2, 3))},
        {"negative angle", Vector(0, 1, 0), -1.2, Vector(0, -1, 0)},
        {"pi about x", Vector(1, 0, 0), M_PI, Vector(1, 1e-8, 1e-8)},
        // Mixed signs: the axis must not come out as (1, 1, 0) / sqrt 2.
        {"pi about (1,-1,0)", Vector(s, -s, 0), M_PI, Vector(s, -s, 0)},
        {"pi about (-1,2,-2)", Vector(-1, 2, -2), M_PI, Vector(-1, 2, -2)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        C3DTransformation T;
        setFromRotation(T, CRotation(c.axis, c.angle), Vector(0, 0, 0), Vector(0, 0, 0));
        // Presetting angle to -1 and answer to false makes a call that sets nothing fail the
        // checks.
        double angle = -1.0;
        CVector<double, 3> axis;
        bool answer = false;
        const std::string out = testsupport::captureStdout([&] { answer = T.axisAngle(angle, axis); });
        EXPECT_TRUE(answer);
        EXPECT_EQ(out.rfind("axis=", 0), 0u);
        EXPECT_NE(out.find(" angle="), std::string::npos);
        EXPECT_NEAR(angle, std::fabs(c.angle), 1e-7);
        const Vector expected = normalizedVector(c.expectedAxis);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(axis[k], expected[k], 1e-7) << k;
    }
}

// With tolerance 1e-8, a reflection (determinant -1) passes, uniform scaling by 2 fails, a
// diagonal off by 1e-9 passes, and NaN or infinity fail.
TEST(Transformation, OrthonormalityTest) {
    const double reflection[3][3] = {{1, 0, 0}, {0, -1, 0}, {0, 0, 1}};
    const double scaling[3][3] = {{2, 0, 0}, {0, 2, 0}, {0, 0, 2}};
    const double nearly[3][3] = {{1 + 1e-9, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const double notANumber[3][3] = {{NAN, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const double infinite[3][3] = {{1, INFINITY, 0}, {0, 1, 0}, {0, 0, 1}};
    const struct {
        const double (*m)[3];
        bool expected;
    } cases[] = {{reflection, true}, {scaling, false}, {nearly, true}, {notANumber, false}, {infinite, false}};
    for (const auto &c : cases) {
        C3DTransformation T;
        setTransformation(T, c.m, Vector(0, 0, 0), Vector(0, 0, 0));
        EXPECT_EQ(T.isOrthonormal(1e-8), c.expected);
    }
}

TEST(Transformation, MatrixTimesVertexReadsEveryStorageKind) {
    CVertex<double, 3> v;
    v[0] = 1;
    v[1] = 2;
    v[2] = 3;
    // Only the lower triangle of the symmetric matrix is filled (j <= i), yet it must give the
    // full product, so symmetric storage mirrors the entries. With v = (1, 2, 3) the rows give 1 +
    // 4 + 9 = 14, 2 + 8 + 15 = 25 and 3 + 10 + 18 = 31, and the diagonal gives (1, 4, 9).
    CMatrix dense(3, Dense), symmetric(3, Symmetric), diagonal(3, Diagonal);
    const double m[3][3] = {{1, 2, 3}, {2, 4, 5}, {3, 5, 6}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            dense.at(i, j) = m[i][j];
            if (j <= i) symmetric.at(i, j) = m[i][j];
        }
    for (int i = 0; i < 3; ++i) diagonal.at(i, i) = i + 1.0;
    const CVertex<double, 3> a = matrixTimesVertex(dense, v), b = matrixTimesVertex(symmetric, v),
                             c = matrixTimesVertex(diagonal, v);
    const double expectedFull[3] = {14, 25, 31}, expectedDiagonal[3] = {1, 4, 9};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(a[i], expectedFull[i]);
        EXPECT_EQ(b[i], expectedFull[i]);
        EXPECT_EQ(c[i], expectedDiagonal[i]);
    }
}

TEST(TransformationFile, WrittenTextHasSixLinesOfFixedNumbers) {
    const debugdir::ScratchDir scratch("trafo-text");
    const std::string &dir = scratch.path;
    ASSERT_FALSE(dir.empty());
    C3DTransformation T;
    const double m[3][3] = {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}};
    // The centre is folded into the fourth column. M c = (0, 1, 0), so t - M c = (1, 1, 3), which
    // matches the written column.
    setTransformation(T, m, Vector(1, 2, 3), Vector(1, 0, 0));
    const std::string path = dir + "/t.txt";
    ASSERT_TRUE(writeTransformationFile(T, path));
    const std::string expected =
        "VERSION\t=\t1\n"
        "MATRIX\t=\n"
        "0.0000000000000000\t-1.0000000000000000\t0.0000000000000000\t1.0000000000000000\n"
        "1.0000000000000000\t0.0000000000000000\t0.0000000000000000\t1.0000000000000000\n"
        "0.0000000000000000\t0.0000000000000000\t1.0000000000000000\t3.0000000000000000\n"
        "0.0000000000000000\t0.0000000000000000\t0.0000000000000000\t1.0000000000000000\n";
    EXPECT_EQ(debugdir::fileText(path), expected);
}

TEST(TransformationFile, TextAndBinaryFormsMapPointsAsWritten) {
    const debugdir::ScratchDir scratch("trafo-roundtrip");
    const std::string &dir = scratch.path;
    ASSERT_FALSE(dir.empty());
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> coord(-100.0, 100.0);
    C3DTransformation T;
    // The centre is non-zero, so the check depends on it being folded into the stored translation.
    // Both files read back with a zero centre and must map 100 random points as T does.
    setFromRotation(T, CRotation(Vector(1, -2, 0.5), 2.1), Vector(3, -4, 5), Vector(10, 20, -30));
    const std::string text = dir + "/t.txt", binary = dir + "/t.bin";
    ASSERT_TRUE(writeTransformationFile(T, text));
    writeText(binary, binaryForm(T));
    for (const std::string &path : {text, binary}) {
        SCOPED_TRACE(path);
        C3DTransformation R;
        scramble(R);
        ASSERT_TRUE(readTransformationFile(path, R));
        for (int k = 0; k < 3; ++k) EXPECT_EQ(R.centre[k], 0.0);
        for (int k = 0; k < 100; ++k) {
            const Vector x(coord(gen), coord(gen), coord(gen));
            EXPECT_LT(distance(R.apply(x), T.apply(x)), 1e-12);
        }
    }
}

// Keywords match in any letter case, and the version number may be anything. The numbers must
// follow the MATRIX line, and a non-orthonormal matrix is rejected. Binary bytes are accepted only
// if they form an orthonormal matrix with a finite translation; otherwise they are parsed as text
// and fail with the message. After an accepted binary block the trailing text, a scaling matrix
// here, is not used.
TEST(TransformationFile, ReaderAnswers) {
    const debugdir::ScratchDir scratch("trafo-read");
    const std::string &dir = scratch.path;
    ASSERT_FALSE(dir.empty());
    const std::string rows = "0 -1 0 1\n1 0 0 2\n0 0 1 3\n0 0 0 1\n";
    C3DTransformation scaling;
    const double twice[3][3] = {{2, 0, 0}, {0, 2, 0}, {0, 0, 2}};
    setTransformation(scaling, twice, Vector(0, 0, 0), Vector(0, 0, 0));
    C3DTransformation quarter;
    const double q[3][3] = {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}};
    setTransformation(quarter, q, Vector(1, 2, 3), Vector(0, 0, 0));
    C3DTransformation quarterNaN, quarterInfinite;
    setTransformation(quarterNaN, q, Vector(1, std::nan(""), 3), Vector(0, 0, 0));
    setTransformation(quarterInfinite, q, Vector(0, 0, -HUGE_VAL), Vector(0, 0, 0));

    const struct Case {
        const char *name;
        std::string content;
        bool expected;
        const char *message;
    } cases[] = {
        {"plain", "VERSION\t=\t1\nMATRIX\t=\n" + rows, true, ""},
        {"any letter case", "version = 7\nMaTrIx =\n" + rows, true, ""},
        {"reflection", "VERSION = 1\nMATRIX =\n1 0 0 0\n0 -1 0 0\n0 0 1 0\n0 0 0 1\n", true, ""},
        {"numbers before the matrix line", "VERSION = 1\n" + rows + "MATRIX =\n", false, ""},
        {"no version line", "MATRIX =\n" + rows, false, ""},
        {"scaling", "VERSION = 1\nMATRIX =\n2 0 0 0\n0 2 0 0\n0 0 2 0\n0 0 0 1\n", false, ""},
        {"too few numbers", "VERSION = 1\nMATRIX =\n1 0 0 0\n0 1 0 0\n0 0 1\n", false, ""},
        {"unknown keyword", "VERSION = 1\nSCALE = 2\n" + rows, false, ""},
        {"stray character", "VERSION = 1\n# comment\n", false, "incomprehensible token encountered.\n"},
        {"empty", "", false, ""},
        // Not orthonormal, so the bytes are read as text, which they are not.
        {"binary scaling", binaryForm(scaling), false, "incomprehensible token encountered.\n"},
        {"binary then text", binaryForm(quarter) + "VERSION = 1\nMATRIX =\n2 0 0 0\n", true, ""},
        {"binary with a translation that is no number", binaryForm(quarterNaN), false,
         "incomprehensible token encountered.\n"},
        {"binary with an infinite translation", binaryForm(quarterInfinite), false,
         "incomprehensible token encountered.\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + "/case.txt";
        writeText(path, c.content);
        C3DTransformation T;
        scramble(T);
        // The answer is preset to the opposite of the expected one, so a call that leaves it unset
        // fails.
        bool answer = !c.expected;
        const std::string out = testsupport::captureStdout([&] { answer = readTransformationFile(path, T); });
        EXPECT_EQ(answer, c.expected);
        EXPECT_EQ(out, c.message);
        // Every failed read, and the missing file below, must leave the identity in place of the
        // scrambled state.
        if (!c.expected) {
            EXPECT_TRUE(isIdentity(T));
        }
    }
    C3DTransformation T;
    scramble(T);
    EXPECT_FALSE(readTransformationFile(dir + "/missing.txt", T));
    EXPECT_TRUE(isIdentity(T));
}

TEST(TransformationFile, UnwritablePathFails) {
    C3DTransformation T;
    // A file in a folder that does not exist cannot be opened, so the writer must answer false.
    EXPECT_FALSE(writeTransformationFile(T, "/nonexistent-folder-velmora/t.txt"));
}

TEST(TransformControlPoints, MovesCartesianPointsAndKeepsWeights) {
    NurbsSurf *s = nurbs_test::makeRandomSurface({0, 0, 0, 1, 2, 2, 2}, 2, {0, 0, 1, 1}, 1, 11);
    NurbsSurf *original = new NurbsSurf(*s);
    CTransform affine;
    const double rows[3][4] = {{0, -1, 0, 1}, {1, 0, 0, 2}, {0, 0, 2, 3}};
    // The affine map is x' = (1 - y, 2 + x, 3 + 2z). It scales z, so it is not orthonormal, and it
    // is still applied. The linear matrix gives (x + 2y, y, -z).
    std::memcpy(affine.m, rows, sizeof rows);
    s->transformControlPoints(affine);
    CMatrix M(3, Dense);
    const double lin[3][3] = {{1, 2, 0}, {0, 1, 0}, {0, 0, -1}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) M.at(i, j) = lin[i][j];
    NurbsSurf *linear = new NurbsSurf(*original);
    linear->transformControlPoints(M);
    for (int j = 0; j < s->nvCtrlPts(); ++j)
        for (int i = 0; i < s->nuCtrlPts(); ++i) {
            double w0 = 0, w1 = 0, w2 = 0;
            const Vector p = original->pointAndWeight(i, j, w0);
            const Vector q = s->pointAndWeight(i, j, w1);
            const Vector r = linear->pointAndWeight(i, j, w2);
            // Both transforms move only the Cartesian points. The weights must come through
            // unchanged and exactly equal.
            EXPECT_EQ(w1, w0);
            EXPECT_EQ(w2, w0);
            EXPECT_LT(distance(q, Vector(1 - p[1], 2 + p[0], 3 + 2 * p[2])), 1e-12);
            EXPECT_LT(distance(r, Vector(p[0] + 2 * p[1], p[1], -p[2])), 1e-12);
        }
    delete s;
    delete linear;
    delete original;
}

TEST(TransformControlPoints, CentroidIsTheUnweightedMean) {
    NurbsSurf *s = nurbs_test::makeCurve({0, 0, 0, 1, 1, 1}, 2, {Vector(0, 0, 0), Vector(3, 3, 0), Vector(6, 0, 3)},
                                         {1, 10, 1});
    // The weights 1, 10, 1 are ignored. The mean of the three points is (9/3, 3/3, 3/3) = (3, 1,
    // 1).
    EXPECT_LT(distance(s->controlPointCentroid(), Vector(3, 1, 1)), 1e-14);
    delete s;
}
