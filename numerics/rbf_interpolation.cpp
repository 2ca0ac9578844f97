#include "numerics/rbf_interpolation.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <iostream>

#include "numerics/least_squares_cg.h"
#include "numerics/statistics.h"

double rbfKernelValue(int kernel, double r) {
    switch (kernel) {
    case 1:
        return r <= 1e-12 ? 0.0 : r * r * std::log(r);
    case 2:
        return r * r * r;
    default:
        return r;
    }
}

int rbfTermCount(int kernel) { return kernel == 2 ? 10 : 4; }

double rbfTermValue(int k, double x, double y, double z) {
    switch (k) {
    case 0:
        return 1.0;
    case 1:
        return x;
    case 2:
        return y;
    case 3:
        return z;
    case 4:
        return x * x;
    case 5:
        return y * y;
    case 6:
        return z * z;
    case 7:
        return x * y;
    case 8:
        return x * z;
    case 9:
        return y * z;
    default:
        return 0.0;
    }
}

namespace {

// Below this fraction of the centres' widest spread a coordinate counts as flat.
const double kFlatFraction = 1e-3;

// |a - b| over the first three components.
double centreDistance(const double *a, const double *b) {
    const double dx = a[0] - b[0];
    const double dy = a[1] - b[1];
    const double dz = a[2] - b[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

// RbfComponent

RbfComponent::RbfComponent(CMessPunktSubset *activeCentres, int valueCoordinate, int kernelCode)
    : kernel(kernelCode), active(activeCentres), coefficients(), rhs(), coordinate(valueCoordinate) {
    reset();
}

void RbfComponent::reset() {
    const int n = active->size();
    const int N = n + rbfTermCount(kernel);
    rhs.resize(N);
    rhs.fill(0.0);
    for (int i = 0; i < n; ++i)
        rhs.data[i] = (*active)[i].SurfNormal.data[coordinate];
    // Zeroed so that an evaluation before a successful solve reads defined values.
    coefficients.resize(N);
    coefficients.fill(0.0);
}

double RbfComponent::evaluate(const Vector &p) const {
    const int n = active->size();
    const double *a = coefficients.data;
    const int held = coefficients.n;
    const int centres = n < held ? n : held;
    double s = 0.0;
    for (int i = 0; i < centres; ++i)
        s += a[i] * rbfKernelValue(kernel, centreDistance(p.data, (*active)[i].Tangent.data));
    const double x = p.data[0], y = p.data[1], z = p.data[2];
    const int m = rbfTermCount(kernel);
    for (int k = 0; k < m && n + k < held; ++k)
        s += a[n + k] * rbfTermValue(k, x, y, z);
    return s;
}

// RbfSystem

RbfSystem::RbfSystem(CMessPunktSubset *activeCentres)
    : iterative(false),
      active(activeCentres),
      matrix(),
      flatX(false),
      flatY(false),
      flatZ(false),
      usedIterative(false),
      kernel(0),
      removedTerms(),
      components{RbfComponent(activeCentres, 0, 0), RbfComponent(activeCentres, 1, 0),
                 RbfComponent(activeCentres, 2, 0)},
      ready(false) {}

// The sample standard deviation of one coordinate over the active centres; negative when
// rounding makes the variance negative, the largest double with fewer than two centres.
double RbfSystem::spread(int coordinate) const {
    const int n = active->size();
    if (n < 2)
        return DBL_MAX;
    CStatistics st;
    for (int i = 0; i < n; ++i)
        st.add((*active)[i].Tangent.data[coordinate]);
    const double variance = (st.sumSquares - st.sum * st.sum / st.count) / (st.count - 1);
    return variance < 0.0 ? -1.0 : std::sqrt(variance);
}

// A coordinate is flat when the centres spread less in it than a thousandth of their widest
// spread: the test scales with the data, so uv-sized centres (a face spanning a third of the
// global uv square) keep their linear terms as model-sized ones do.
bool RbfSystem::isFlat(int coordinate) const {
    const double s = spread(coordinate);
    if (s == DBL_MAX)
        return false;
    if (s < 0.0)
        return true;
    const double widest = std::max(spread(0), std::max(spread(1), spread(2)));
    return s <= kFlatFraction * widest;
}

void RbfSystem::build() {
    const int n = active->size();
    const int m = rbfTermCount(kernel);
    const int N = n + m;

    if (iterative)
        matrix.reset(Symmetric, N);
    else
        matrix.resizeDense(N, N);
    for (int i = 0; i < N; ++i)
        for (int j = 0; j < N; ++j)
            matrix.at(i, j) = 0.0;

    flatX = isFlat(0);
    flatY = isFlat(1);
    flatZ = isFlat(2);

    // Kernel block; the diagonal stays 0.
    for (int i = 0; i < n; ++i) {
        const double *ci = (*active)[i].Tangent.data;
        for (int j = 0; j < i; ++j) {
            const double v = rbfKernelValue(kernel, centreDistance(ci, (*active)[j].Tangent.data));
            matrix.at(i, j) = v;
            matrix.at(j, i) = v;
        }
    }

    // Polynomial rows and columns.
    for (int i = 0; i < n; ++i) {
        const double *c = (*active)[i].Tangent.data;
        for (int k = 0; k < m; ++k) {
            const double v = rbfTermValue(k, c[0], c[1], c[2]);
            matrix.at(i, n + k) = v;
            matrix.at(n + k, i) = v;
        }
    }

    // Diagonal ones for the terms of flat coordinates and the switched-off terms.
    static const int flatTermsX[] = {1, 4, 7, 8};
    static const int flatTermsY[] = {2, 5, 7, 9};
    static const int flatTermsZ[] = {3, 6, 8, 9};
    const bool flat[3] = {flatX, flatY, flatZ};
    const int *flatTerms[3] = {flatTermsX, flatTermsY, flatTermsZ};
    const int termsPerCoordinate = kernel == 2 ? 4 : 1;
    for (int d = 0; d < 3; ++d) {
        if (!flat[d])
            continue;
        for (int t = 0; t < termsPerCoordinate; ++t) {
            const int k = flatTerms[d][t];
            matrix.at(n + k, n + k) = 1.0;
        }
    }
    for (int t = 0; t < removedTerms.count; ++t) {
        const int k = removedTerms.items[t];
        if (k >= 0 && k < m)
            matrix.at(n + k, n + k) = 1.0;
    }

    for (int c = 0; c < 3; ++c)
        components[c].reset();
}

void RbfSystem::solve(bool iterativeMode) {
    iterative = iterativeMode;
    ready = false;
    if (active->size() < 1)
        return;
    removedTerms.clear();
    build();

    if (!iterative) {
        const int m = rbfTermCount(kernel);
        int status = matrix.factorize(0, 2.2e-16);
        bool direct = true;
        while (status == 1) {
            const int d = matrix.deficientColumn;
            const int n = active->size();
            if (d < 0 || d >= n + m) {
                direct = false;  // no column to take out
                break;
            }
            if (d < n) {
                std::cout << "removing point=" << d << std::endl;
                active->indices.removeAt(d);
                if (active->size() < 1) {
                    direct = false;  // no centre left
                    break;
                }
            } else {
                const int k = d - n;
                if (removedTerms.contains(k)) {
                    direct = false;  // the term is switched off already: removal makes no progress
                    break;
                }
                removedTerms.append(k, false);
                std::cout << "removing local Coordinate=" << k << std::endl;
            }
            build();
            status = matrix.factorize(0, 2.2e-16);
        }
        if (direct && status == 0) {
            for (int c = 0; c < 3; ++c)
                matrix.solve(components[c].coefficients, components[c].rhs);
            usedIterative = false;
            ready = true;
            return;
        }
        // The removal cannot go on: solve the system as it stands iteratively.
        iterative = true;
        if (active->size() > 0)
            build();
    }
    solveAllIteratively();
}

void RbfSystem::solveAllIteratively() {
    usedIterative = true;
    ready = false;
    if (active->size() < 1)
        return;  // nothing left to interpolate
    for (int c = 0; c < 3; ++c) {
        if (!solveIteratively(components[c].rhs, components[c].coefficients)) {
            std::cout << "finally the matrix is singular!" << std::endl;
            return;
        }
    }
    ready = true;
}

double RbfSystem::residual(const Vector &b, const Vector &x) const {
    return norm(vectorDifference(multiplyMatrixVector(matrix, x), b));
}

bool RbfSystem::solveIteratively(const Vector &b, Vector &x) {
    const int N = x.n;
    x.fill(0.0);
    solveCG(matrix, b, x, 0.7, 1e-6, true);
    double r = residual(b, x);
    std::cout << "res=" << r << std::endl;
    if (r > 0.1 && N < 100) {
        // The least-squares solver reads a matrix by its stored rows, which for the
        // symmetric storage are only the lower triangle: hand it the full system.
        CMatrix full(N, N);
        for (int i = 0; i < N; ++i)
            for (int j = 0; j < N; ++j)
                full.at(i, j) = matrix.at(i, j);
        solveLeastSquaresCG(full, b, x, 22 * N);
        r = residual(b, x);
    }
    if (N >= 100 && r > 0.1) {
        solveCG(matrix, b, x, 0.7, 1e-7, true);
        r = residual(b, x);
        std::cout << "second res after > 0.1 = " << r << std::endl;
        if (r > 0.1) {
            solveCG(matrix, b, x, 0.7, 1e-7, true);
            r = residual(b, x);
            std::cout << "third res after > 0.1 = " << r << std::endl;
        }
    }
    return r < 0.1;
}

Vector RbfSystem::evaluate(const Vector &p) const {
    return Vector(components[0].evaluate(p), components[1].evaluate(p), components[2].evaluate(p));
}

// iPolScatteredDataRBF

iPolScatteredDataRBF::iPolScatteredDataRBF() : points(), active(points), system(&active) { system.solve(false); }

bool iPolScatteredDataRBF::isReady() { return system.ready; }

Vector iPolScatteredDataRBF::evaluate(const Vector &p) { return system.evaluate(p); }

void iPolScatteredDataRBF::addPoint(const Vector &centre, const Vector &value) {
    if (centre.n != 3 || value.n != 3)
        return;
    const int at = points.append(MessPunkt(centre, Vector(2)));
    if (at < 0)
        return;
    MessPunkt &record = points.items[at];
    record.Tangent = record.Point;
    record.SurfNormal = value;
}

void iPolScatteredDataRBF::setKernel(int code) {
    const int k = (code == 1 || code == 2) ? code : 0;
    system.kernel = k;
    for (int c = 0; c < 3; ++c)
        system.components[c].kernel = k;
}

void iPolScatteredDataRBF::solve(bool iterative) {
    const int n = points.count;
    active.indices.reserve(n);
    if (active.indices.capacity < n) {
        system.ready = false;  // no storage for the index list: nothing is solved
        return;
    }
    active.indices.count = n;
    for (int i = 0; i < n; ++i)
        active.indices.items[i] = i;
    system.solve(iterative);
}

iPolScatteredData *createRbfInterpolator() { return new iPolScatteredDataRBF(); }
