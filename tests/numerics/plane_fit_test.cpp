// Least-squares planes, the stereographic direction record and the plane objectives.

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "numerics/matrix.h"
#include "containers/messpunkt.h"
#include "numerics/minimize_cg.h"
#include "numerics/plane_fit.h"

namespace {

struct P3 {
    double x, y, z;
};

// Appends one MessPunkt per point, in the given order, with only its Point set.
void fill(CMessPunktArray &array, const std::vector<P3> &points) {
    for (const P3 &p : points) {
        MessPunkt m;
        m.Point = Vector(p.x, p.y, p.z);
        array.append(m);
    }
}

// Checks v is a unit 3-vector equal to expected up to orientation: the sign comes from v ·
// expected, so v = (0, 0, -1) against (0, 0, 1) gets sign -1 and passes.
void expectUnitParallel(const Vector &v, const double expected[3], double tol, const char *what) {
    ASSERT_EQ(v.n, 3) << what;
    const double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    EXPECT_NEAR(len, 1.0, 1e-12) << what;
    const double sign = v[0] * expected[0] + v[1] * expected[1] + v[2] * expected[2] < 0 ? -1.0 : 1.0;
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(sign * v[k], expected[k], tol) << what << " k=" << k;
}

// ---------------------------------------------------------------------------
// Least-squares planes

TEST(PlaneFit, EdgeCases) {
    // One fit per row; tol 0 marks a case whose direction is not unique, checked only for unit
    // length and perpendicularity.
    struct Row {
        const char *name;
        std::vector<P3> points;
        bool largest;  // fitPlaneToSubset2
        P3 centre;
        double direction[3];
        double tol;
    };
    // Centres are plain means, e.g. the tilted row gives (4/5, 1/5, 11/5); that plane rewritten as
    // x + 2y - z = -1 has normal (1, 2, -1).
    const Row rows[] = {
        // Scatter diag(1, 1, 0): the last pivot is replaced, the normal is (0, 0, 1).
        {"unit square", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, false, {0.5, 0.5, 0}, {0, 0, 1}, 1e-12},
        // Scatter diag(4, 1, 0): the direction of largest spread.  The power iteration
        // stops when the eigenvalue settles (15 steps of ratio 1/4), leaving about 1e-9.
        {"rectangle, largest", {{0, 0, 1}, {2, 0, 1}, {0, 1, 1}, {2, 1, 1}}, true, {1, 0.5, 1}, {1, 0, 0}, 2e-9},
        // Points on a line along x: a unit normal perpendicular to it.
        {"line", {{0, 0, 0}, {1, 0, 0}, {3, 0, 0}}, false, {4.0 / 3, 0, 0}, {0, 0, 0}, 0},
        // A tilted plane z = x + 2y + 1.
        {"tilted", {{0, 0, 1}, {1, 0, 2}, {0, 1, 3}, {1, 1, 4}, {2, -1, 1}}, false, {0.8, 0.2, 2.2}, {1, 2, -1}, 1e-9},
    };
    for (const Row &r : rows) {
        CMessPunktArray array;
        fill(array, r.points);
        // The subset selects every point, so the subset and array entry points see the same data.
        CMessPunktSubset subset(array);
        subset.selectAll();
        Vector point, direction;
        if (r.largest)
            fitPlaneToSubset2(subset, point, direction);
        else
            fitPlaneToSubset(subset, point, direction);
        ASSERT_EQ(point.n, 3) << r.name;
        EXPECT_NEAR(point[0], r.centre.x, 1e-14) << r.name;
        EXPECT_NEAR(point[1], r.centre.y, 1e-14) << r.name;
        EXPECT_NEAR(point[2], r.centre.z, 1e-14) << r.name;
        // Normalise the expected direction, e.g. (1, 2, -1) becomes (1, 2, -1)/√6, before the
        // orientation-free comparison.
        if (r.tol > 0) {
            double unit[3];
            const double len = std::sqrt(r.direction[0] * r.direction[0] + r.direction[1] * r.direction[1] +
                                         r.direction[2] * r.direction[2]);
            for (int k = 0; k < 3; ++k)
                unit[k] = r.direction[k] / len;
            expectUnitParallel(direction, unit, r.tol, r.name);
        } else {
            // For collinear points any normal perpendicular to x is valid, so only unit length and
            // a zero x component are required.
            EXPECT_NEAR(std::sqrt(dotProduct(direction, direction)), 1.0, 1e-12) << r.name;
            EXPECT_NEAR(direction[0], 0.0, 1e-12) << r.name << ": perpendicular to the line";
        }
        // The array entry points give the same as the subset ones.
        Vector point2, direction2;
        if (r.largest)
            fitPlaneToArray2(array, point2, direction2);
        else
            fitPlaneToArray(array, point2, direction2);
        // EXPECT_EQ demands bit-identical results from both entry points, not merely close ones.
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(point2[k], point[k]) << r.name;
            EXPECT_EQ(direction2[k], direction[k]) << r.name;
        }
    }
}

// Two coincident points leave a zero scatter matrix; fitPlaneToArray2 then returns the centroid
// and an exactly zero axis.
TEST(PlaneFit, PointsAllAtTheCentroidGiveAZeroAxis) {
    CMessPunktArray array;
    fill(array, {{1, 2, 3}, {1, 2, 3}});
    Vector point, axis;
    fitPlaneToArray2(array, point, axis);
    EXPECT_EQ(point[0], 1);
    ASSERT_EQ(axis.n, 3);
    EXPECT_EQ(axis[0], 0);
    EXPECT_EQ(axis[1], 0);
    EXPECT_EQ(axis[2], 0);
    // With no points at all the centre is the origin and the normal is still a unit vector.
    CMessPunktArray empty;
    Vector normal;
    fitPlaneToArray(empty, point, normal);
    EXPECT_EQ(point[0], 0);
    EXPECT_EQ(point[2], 0);
    EXPECT_NEAR(std::sqrt(dotProduct(normal, normal)), 1.0, 1e-12);
}

TEST(PlaneFit, BlockFitsItsIndexListWithRepeats) {
    // Packed coordinates of three points; the index list (0, 1, 2, 1) counts P1 twice.
    const double coords[9] = {0, 0, 0, 4, 0, 0, 0, 2, 0};
    // Nine values, three per point: index i reads coordinates 3i to 3i + 2, so P1 = (4, 0, 0) and
    // P2 = (0, 2, 0).
    Vector packed(coords, 9);
    CPointBlock block;
    block.points = &packed;
    for (int i : {0, 1, 2, 1})
        block.indices.append(i);
    Vector point, normal, axis;
    // The repeated index weighs P1 twice: the centre is the mean of four points, (0 + 4 + 0 + 4)/4
    // = 2 and (0 + 0 + 2 + 0)/4 = 0.5.
    fitPlaneToBlock(block, point, normal);
    EXPECT_DOUBLE_EQ(point[0], 2.0);
    EXPECT_DOUBLE_EQ(point[1], 0.5);
    EXPECT_DOUBLE_EQ(point[2], 0.0);
    const double z[3] = {0, 0, 1};
    expectUnitParallel(normal, z, 1e-12, "block normal");

    CMessPunktArray same;
    // The same four points as an array, duplicate included, must give exactly the block's
    // largest-spread axis.
    fill(same, {{0, 0, 0}, {4, 0, 0}, {0, 2, 0}, {4, 0, 0}});
    Vector point2, axis2;
    fitPlaneToBlock2(block, point, axis);
    fitPlaneToArray2(same, point2, axis2);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(axis[k], axis2[k]);
}

TEST(PlaneFit, NormalOfNoisyPointsMatchesJacobiEigenvector) {
    // A fixed seed makes the noisy point set, and so the fit, the same on every run.
    std::mt19937 rng(2024);
    std::uniform_real_distribution<double> uniform(-10.0, 10.0);
    std::normal_distribution<double> noise(0.0, 0.05);
    // Plane through (1, -2, 3) spanned by u and v.
    const double u[3] = {0.6, 0.8, 0.0}, v[3] = {-0.48, 0.36, 0.8};
    CMessPunktArray array;
    for (int i = 0; i < 1000; ++i) {
        // The points spread over 20 along u and 10 along v; each coordinate gets independent noise
        // of standard deviation 0.05.
        const double s = uniform(rng), t = 0.5 * uniform(rng);
        MessPunkt m;
        m.Point = Vector(1 + s * u[0] + t * v[0] + noise(rng), -2 + s * u[1] + t * v[1] + noise(rng),
                         3 + s * u[2] + t * v[2] + noise(rng));
        array.append(m);
    }
    CMessPunktSubset subset(array);
    subset.selectAll();
    Vector point, normal;
    fitPlaneToSubset(subset, point, normal);

    // Reference: the scatter matrix about the same centroid, all eigenvectors by Jacobi.
    CMatrix scatter(3, Symmetric);
    // Sums about the fit's own centroid, so the two normals can differ only through the eigen
    // solvers.
    for (int i = 0; i < subset.size(); ++i) {
        const Vector &p = subset[i].Point;
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k <= r; ++k)
                scatter.at(r, k) += (p[r] - point[r]) * (p[k] - point[k]);
    }
    Vector eigenvalues;
    // The test takes ownership of the returned matrix; column j pairs with eigenvalues[j], and the
    // column of the smallest eigenvalue is the plane normal.
    std::unique_ptr<CMatrix> V(scatter.eigenJacobi(eigenvalues));
    ASSERT_NE(V, nullptr);
    int smallest = 0;
    for (int j = 1; j < 3; ++j)
        if (eigenvalues[j] < eigenvalues[smallest])
            smallest = j;
    const double reference[3] = {V->at(0, smallest), V->at(1, smallest), V->at(2, smallest)};
    expectUnitParallel(normal, reference, 1e-8, "noisy plane normal");
}

// The angle in radians between the line of a (unit or not) and the unit direction n.
double angleToLine(const Vector &a, const double n[3]) {
    // atan2(|a × n|, |a · n|): the absolute dot product ignores orientation, the result lies in
    // [0, π/2], it stays accurate for tiny angles where acos of the dot product would not, and a's
    // length scales both terms and cancels.
    const double c = std::fabs(a[0] * n[0] + a[1] * n[1] + a[2] * n[2]);
    const double x = a[1] * n[2] - a[2] * n[1], y = a[2] * n[0] - a[0] * n[2], z = a[0] * n[1] - a[1] * n[0];
    return std::atan2(std::sqrt(x * x + y * y + z * z), c);
}

TEST(PlaneFit, PlanarSetsGiveTheirNormalInEveryOrientation) {
    // Points on the planes x, y and z = c and on vertical planes turned about z, at offsets
    // up to 50 and scaled from 1e-3 to 1e5: random points in a square and points of a
    // quarter circle, exactly planar or lifted off the plane by +-thickness in pairs (so the
    // least-squares plane is still the plane itself).  Points exactly on x = c used to leave
    // rounding noise beside a vanishing pivot, and vertical planes turned about z made the
    // first two pivots see a line: the normal then lay in the plane.
    const double pi = 3.14159265358979323846;
    // n, u and v form an orthonormal frame, so offset n + s u + t v is a point of the plane for
    // any s and t.
    struct Plane {
        double n[3], u[3], v[3];  // unit normal and two unit directions in the plane
    };
    std::vector<Plane> planes = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                                 {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
                                 {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}};
    // Twelve vertical planes at 15°, 45°, ..., 345° with normal (-sin a, cos a, 0), joining the
    // three axis planes for fifteen in all.
    for (int degrees = 15; degrees < 360; degrees += 30) {
        const double a = degrees * pi / 180;
        planes.push_back({{-std::sin(a), std::cos(a), 0}, {std::cos(a), std::sin(a), 0}, {0, 0, 1}});
    }
    std::mt19937 rng(89);
    std::uniform_real_distribution<double> square(-1.0, 1.0);
    int fits = 0, wrong = 0;
    double worst = 0.0;
    std::string first;
    // Each plane runs 7 counts × 2 offsets × 3 scales × 2 thicknesses = 84 fits, 1260 overall.
    for (size_t k = 0; k < planes.size(); ++k) {
        const Plane &pl = planes[k];
        for (int count : {3, 4, 22, 400, -3, -5, -9})  // negative: that many points of a quarter circle
            for (double offset : {0.0, 50.0})
                for (double scale : {1e-3, 1.0, 1e5})
                    for (double thickness : {0.0, 1e-6}) {
                        const int n = std::abs(count);
                        CMessPunktArray array(2 * n);
                        for (int i = 0; i < n; ++i) {
                            double s, t;
                            if (count > 0) {
                                s = square(rng);
                                t = square(rng);
                            } else {
                                // phi runs from 0 to π/2 inclusive; the smallest arc count is 3,
                                // so n - 1 is never zero.
                                const double phi = 0.5 * pi * i / (n - 1);
                                s = std::cos(phi);
                                t = std::sin(phi);
                            }
                            // Each point is written at +thickness and -thickness along the normal,
                            // a symmetric pair that leaves the least-squares plane in place; with
                            // thickness 0 the break keeps a single copy.
                            for (double h : {thickness, -thickness}) {
                                double p[3];
                                for (int j = 0; j < 3; ++j)
                                    p[j] = scale * ((offset + h) * pl.n[j] + s * pl.u[j] + t * pl.v[j]);
                                MessPunkt m;
                                m.Point = Vector(p[0], p[1], p[2]);
                                array.append(m);
                                if (thickness == 0.0) break;
                            }
                        }
                        Vector point, normal;
                        fitPlaneToArray(array, point, normal);
                        ++fits;
                        ASSERT_EQ(normal.n, 3);
                        EXPECT_NEAR(norm(normal), 1.0, 1e-12);
                        // Measured as an angle to the line, so an exact orientation flip does not
                        // count as an error.
                        const double off = angleToLine(normal, pl.n);
                        worst = std::max(worst, off);
                        // Every fit above 1e-9 rad is counted, but the post-increment test keeps
                        // the description of the first failure only.
                        if (off > 1e-9 && wrong++ == 0) {
                            std::ostringstream where;
                            where << "plane " << k << ", " << count << " points, offset " << offset << ", scale "
                                  << scale << ", thickness " << thickness << ": " << off << " rad off";
                            first = where.str();
                        }
                    }
    }
    EXPECT_EQ(wrong, 0) << "of " << fits << " fits; worst " << worst << " rad; the first: " << first;
}

// ---------------------------------------------------------------------------
// Stereographic direction

TEST(StereoDirection, FrameFromCoefficients) {
    // Each row gives coefficients (a, b) and the expected unit normal with its partial
    // derivatives; (0, 0) maps to (0, 0, -1).
    struct Row {
        double a, b;
        double n[3], dnda[3], dndb[3];
    };
    const Row rows[] = {
        {0, 0, {0, 0, -1}, {2, 0, 0}, {0, 2, 0}},
        {1, 0, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
    };
    for (const Row &r : rows) {
        StereoDirection rec;
        rec.a = r.a;
        rec.b = r.b;
        Vector n, dnda, dndb;
        // Fills n and its derivatives, stores q = a² + b² + 1 in the record, and returns n itself.
        Vector &result = planeFrameFromCoefficients(rec, n, dnda, dndb);
        EXPECT_EQ(&result, &n);
        EXPECT_EQ(rec.q, r.a * r.a + r.b * r.b + 1);
        for (int k = 0; k < 3; ++k) {
            EXPECT_DOUBLE_EQ(n[k], r.n[k]) << r.a << "," << r.b;
            EXPECT_DOUBLE_EQ(dnda[k], r.dnda[k]) << r.a << "," << r.b;
            EXPECT_DOUBLE_EQ(dndb[k], r.dndb[k]) << r.a << "," << r.b;
        }
    }
    // Unit length and derivatives perpendicular to n everywhere.
    StereoDirection rec;
    // Over a 4 × 3 grid n must stay unit, and differentiating n · n = 1 shows each derivative must
    // then be perpendicular to n.
    for (double a : {-3.0, -0.5, 0.25, 2.0})
        for (double b : {-1.5, 0.0, 0.75}) {
            rec.a = a;
            rec.b = b;
            Vector n, dnda, dndb;
            planeFrameFromCoefficients(rec, n, dnda, dndb);
            EXPECT_NEAR(dotProduct(n, n), 1.0, 1e-15);
            EXPECT_NEAR(dotProduct(n, dnda), 0.0, 1e-15);
            EXPECT_NEAR(dotProduct(n, dndb), 0.0, 1e-15);
        }
}

TEST(StereoDirection, ConstructionAndRelease) {
    StereoDirection rec;
    ASSERT_EQ(rec.e.n, 3);
    EXPECT_EQ(rec.e[2], -1.0);
    ASSERT_EQ(rec.c.n, 3);
    EXPECT_EQ(rec.c[0], 0.0);
    EXPECT_EQ(rec.c[1], 0.0);
    EXPECT_EQ(rec.c[2], 1.0);
    EXPECT_EQ(rec.firstFlag, 1);
    EXPECT_EQ(rec.zeroStepFlag, 1);
    // Release empties e and c to zero length and null data; initDirectionVector restores both, so
    // a released record can be set up again.
    destroyPlaneFitRecord(rec);
    EXPECT_EQ(rec.e.n, 0);
    EXPECT_EQ(rec.c.n, 0);
    EXPECT_EQ(rec.e.data, nullptr);
    initDirectionVector(rec);
    EXPECT_EQ(rec.e[2], -1.0);
    EXPECT_EQ(rec.c[2], 1.0);
}

// ---------------------------------------------------------------------------
// Plane objectives

class PlaneObjectives : public ::testing::Test {
protected:
    // The objective calls receive no points, so the fixture hands its subset and direction record
    // over through the globals planeFitPoints and planeFitDirection.
    void setPoints(const std::vector<P3> &points) {
        fill(array, points);
        // fill appends, so a fresh subset selects every point added so far unless the array was
        // cleared first.
        subset = std::make_unique<CMessPunktSubset>(array);
        subset->selectAll();
        planeFitPoints = subset.get();
        planeFitDirection = &direction;
    }
    // Clears both globals so nothing keeps pointing at members destroyed with the fixture.
    void TearDown() override {
        planeFitPoints = nullptr;
        planeFitDirection = nullptr;
    }

    CMessPunktArray array;
    std::unique_ptr<CMessPunktSubset> subset;
    StereoDirection direction;
};

TEST_F(PlaneObjectives, EdgeCases) {
    setPoints({{0, 0, 1}, {5, 7, 1}});
    Vector x(3), d(3), grad(3);
    // x = (0, 0, 1) is the offset form n / c of the plane z = 1.
    x[2] = 1.0;
    // The plane z = 1 fits both points: value 0, zero gradient.
    EXPECT_EQ(planeOffsetObjective(0, grad, x, 0.0, d), 0.0);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(grad[k], 0.0);

    // The global is cleared before the array is emptied, and the refill leaves the origin as the
    // only point.
    planeFitPoints = nullptr;
    array.clear(true);
    setPoints({{0, 0, 0}});
    Vector y(4), e(4), g4(4);
    y[2] = 2.0;  // n = (0, 0, 2), d = 0: 0.5 * 1 * (4 - 1)^2
    EXPECT_EQ(penaltyPlaneObjective(0, g4, y, 0.0, e), 4.5);

    Vector z(5), dz(5), g5(5);
    // With step 0 the stereographic objective sets zeroStepFlag to 1; with step 0.5 it resets it
    // to 0.
    direction.zeroStepFlag = 0;
    stereoPlaneObjective(0, g5, z, 0.0, dz);
    EXPECT_EQ(direction.zeroStepFlag, 1);
    stereoPlaneObjective(0, g5, z, 0.5, dz);
    EXPECT_EQ(direction.zeroStepFlag, 0);
    g5.fill(7.0);
    stereoPlaneObjective(0, g5, z, 0.0, dz);
    EXPECT_EQ(g5[0], 7.0) << "mode 0 leaves the gradient of the stereographic objective alone";
}

// Points of the plane n . P = c with n = (2, -1, 2)/3, c = 4, not through the origin.
std::vector<P3> planePoints() {
    // u is a unit vector perpendicular to n and v = n × u, so 4n + s u + t v always lies on the
    // plane; the quadratic terms keep the 35 points off a regular grid.
    std::vector<P3> points;
    const double n[3] = {2.0 / 3, -1.0 / 3, 2.0 / 3};
    const double u[3] = {1.0 / std::sqrt(2.0), 0, -1.0 / std::sqrt(2.0)};
    const double v[3] = {n[1] * u[2] - n[2] * u[1], n[2] * u[0] - n[0] * u[2], n[0] * u[1] - n[1] * u[0]};
    for (int i = -3; i <= 3; ++i)
        for (int j = -2; j <= 2; ++j) {
            const double s = 0.7 * i + 0.1 * j * j, t = 0.9 * j - 0.05 * i;
            points.push_back({4 * n[0] + s * u[0] + t * v[0], 4 * n[1] + s * u[1] + t * v[1],
                              4 * n[2] + s * u[2] + t * v[2]});
        }
    return points;
}

TEST_F(PlaneObjectives, GradientsMatchCentralDifferences) {
    setPoints(planePoints());
    struct Row {
        const char *name;
        CGObjective objective;
        std::vector<double> x;
        std::vector<double> dir;
    };
    const Row rows[] = {
        {"offset", planeOffsetObjective, {0.3, -0.2, 0.5}, {0.1, 0.2, -0.3}},
        {"stereographic", stereoPlaneObjective, {0.4, -0.7, 1.0, 0.5, -0.5}, {0.2, 0.1, -0.3, 0.4, 0.1}},
        {"penalty", penaltyPlaneObjective, {0.5, -0.1, 0.9, 3.0}, {0.1, -0.2, 0.05, 0.3}},
    };
    for (const Row &r : rows) {
        const int n = static_cast<int>(r.x.size());
        Vector x(r.x.data(), n), dir(r.dir.data(), n), grad(n), scratch(n);
        // The call evaluates value and gradient at x + step dir; the next check confirms this by
        // evaluating y itself with step 0.
        const double step = 0.37;
        const double f = r.objective(1, grad, x, step, dir);
        // The point y = x + step dir, then central differences at y (step 0).
        Vector y(n), zero(n);
        for (int k = 0; k < n; ++k)
            y[k] = x[k] + step * dir[k];
        EXPECT_NEAR(r.objective(1, scratch, y, 0.0, zero), f, 1e-12 * (1 + std::fabs(f))) << r.name;
        // h = 1e-6 keeps the truncation error, of order h², and the rounding error, of order ε f /
        // h, both far below the 1e-6 relative tolerance.
        const double h = 1e-6;
        for (int k = 0; k < n; ++k) {
            Vector yp(y), ym(y);
            yp[k] += h;
            ym[k] -= h;
            // Only the values of these mode 0 calls are used; scratch keeps them away from grad.
            const double numeric = (r.objective(0, scratch, yp, 0.0, zero) - r.objective(0, scratch, ym, 0.0, zero)) / (2 * h);
            EXPECT_NEAR(grad[k], numeric, 1e-6 * (1 + std::fabs(numeric))) << r.name << " k=" << k;
        }
    }
}

TEST_F(PlaneObjectives, MinimizingRecoversAnExactPlane) {
    setPoints(planePoints());
    const double n[3] = {2.0 / 3, -1.0 / 3, 2.0 / 3};
    const double lowest = -std::sqrt(DBL_MAX);

    // Each form is minimized twice, with the flag set (Goldstein) and cleared (bracketing), as the
    // labels below name them.
    for (int goldstein : {1, 0}) {
        // Offset form: y = n / c.
        Vector y(3);
        y[0] = 0.1;
        y[1] = 0.1;
        y[2] = 0.1;
        // Expected to reach y = n / c = (2, -1, 2)/12 for this plane.
        minimizeCG(planeOffsetObjective, nullptr, y, 3, 0, 500, nullptr, nullptr, goldstein, nullptr, nullptr,
                   lowest);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(y[k], n[k] / 4, 1e-6) << "offset " << goldstein << " k=" << k;

        // Penalty form: (n, d) up to a common sign.
        Vector p(4);
        p[0] = 0.2;
        p[1] = 0.1;
        p[2] = 0.9;
        p[3] = 1.0;
        minimizeCG(penaltyPlaneObjective, nullptr, p, 4, 0, 2000, nullptr, nullptr, goldstein, nullptr, nullptr,
                   lowest);
        // (n, d) and (-n, -d) describe the same plane, so the sign of d fixes the orientation
        // before comparing with n and 4.
        const double sign = p[3] < 0 ? -1.0 : 1.0;
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(sign * p[k], n[k], 1e-6) << "penalty " << goldstein << " k=" << k;
        EXPECT_NEAR(sign * p[3], 4.0, 1e-6) << "penalty " << goldstein;

        // Stereographic form: the normal n(a, b) up to sign and the point D on the plane.
        Vector s(5);
        s[0] = 0.5;
        s[1] = -0.5;
        s[2] = 1.0;
        s[3] = 0.0;
        s[4] = 1.0;
        minimizeCG(stereoPlaneObjective, nullptr, s, 5, 0, 2000, nullptr, nullptr, goldstein, nullptr, nullptr,
                   lowest);
        // The first two unknowns are the chart coefficients; loading them into the record rebuilds
        // the fitted normal.
        direction.a = s[0];
        direction.b = s[1];
        Vector normal, dnda, dndb;
        planeFrameFromCoefficients(direction, normal, dnda, dndb);
        expectUnitParallel(normal, n, 1e-6, goldstein ? "stereographic (Goldstein)" : "stereographic (bracketing)");
        // D may be any point of the plane, so only n · D = c = 4 is required.
        EXPECT_NEAR(n[0] * s[2] + n[1] * s[3] + n[2] * s[4], 4.0, 1e-6) << "D lies on the plane";
    }
}

}  // namespace

TEST(StereoDirection, SetDirectionRoundTripsAndSwitchesThePoleAtThePole) {
    // Away from the pole: the coordinates give the direction back.
    StereoDirection rec;
    EXPECT_EQ(rec.sign, 1);
    EXPECT_TRUE(rec.switchAllowed);
    const double directions[][3] = {{0, 0, -1}, {1, 0, 0}, {0.6, -0.48, 0.64}, {-0.36, 0.48, -0.8}};
    // Each direction away from (0, 0, 1) must come back from its chart coefficients to 1e-12, with
    // sign left at 1.
    for (const auto &d : directions) {
        rec.setDirection(Vector(d[0], d[1], d[2]));
        EXPECT_EQ(rec.sign, 1);
        Vector n, dnda, dndb;
        planeFrameFromCoefficients(rec, n, dnda, dndb);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(n[k], d[k], 1e-12) << d[0] << "," << d[1] << "," << d[2];
    }
    // At the pole (0, 0, 1) the pole moves to (0, 0, -1): a = b = 0 there, and the chart's
    // evaluation follows the new pole.
    rec.setDirection(Vector(0.0, 0.0, 1.0));
    // Setting the pole direction flips sign to -1 and swaps the z entries of c and e; a = b = 0
    // there and the frame reproduces (0, 0, 1).
    EXPECT_EQ(rec.sign, -1);
    EXPECT_EQ(rec.c[2], -1.0);
    EXPECT_EQ(rec.e[2], 1.0);
    EXPECT_EQ(rec.a, 0.0);
    EXPECT_EQ(rec.b, 0.0);
    Vector n, dnda, dndb;
    planeFrameFromCoefficients(rec, n, dnda, dndb);
    EXPECT_DOUBLE_EQ(n[2], 1.0);
    // A general direction still round-trips through the flipped chart.
    rec.setDirection(Vector(0.0, 0.8, 0.6));
    planeFrameFromCoefficients(rec, n, dnda, dndb);
    EXPECT_NEAR(n[1], 0.8, 1e-12);
    EXPECT_NEAR(n[2], 0.6, 1e-12);
    // And back at the other pole.
    rec.setDirection(Vector(0.0, 0.0, -1.0));
    EXPECT_EQ(rec.sign, 1);
    EXPECT_EQ(rec.c[2], 1.0);
    // Without permission the pole stays.
    rec.switchAllowed = false;
    // The record is already at sign 1 for (0, 0, -1), so the call must leave sign 1 and a = 0.
    rec.setDirection(Vector(0.0, 0.0, -1.0));
    EXPECT_EQ(rec.sign, 1);
    EXPECT_EQ(rec.a, 0.0);
}
