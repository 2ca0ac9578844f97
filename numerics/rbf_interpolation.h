#pragma once
// Radial-basis scattered-data interpolation: 3-vector values given at scattered
// 3D centres are carried to any 3D point, each value coordinate separately, by a
// sum of one radial kernel over the centres plus a low-degree polynomial in x, y
// and z.
//
// Callers see only iPolScatteredData: create it with createRbfInterpolator, choose
// the kernel, add centre/value pairs, solve once, evaluate as often as needed, and
// delete it through the interface.
//
// Kernel codes (r: distance between two points):
//   0 (and any code other than 1 and 2)   phi(r) = r            terms 1, x, y, z
//   1                                     phi(r) = r^2 ln r     terms 1, x, y, z
//                                         (exactly 0 for r <= 1e-12)
//   2                                     phi(r) = r^3          terms 1, x, y, z,
//                                         x^2, y^2, z^2, xy, xz, yz
//
// Solving: the direct mode factorises the dense (n + m) x (n + m) system (N^2
// doubles: keep n small) and takes out, one by one, every centre or polynomial
// term whose column the factorisation reports as dependent ("removing point=",
// "removing local Coordinate="); the iterative mode holds the system in symmetric
// storage and solves each coordinate by conjugate gradients with a residual check
// ("res=", ...).  isReady tells whether the last solve succeeded.

#include "containers/list.h"
#include "numerics/matrix.h"
#include "containers/messpunkt.h"
#include "containers/vector.h"

class iPolScatteredData {
public:
    // True when the last solve succeeded (false before any solve).
    virtual bool isReady() = 0;
    // The interpolated value at p (components 0..2 of p are read) as a new 3-vector.
    virtual Vector evaluate(const Vector &p) = 0;
    // Adds a centre and its value; ignored unless both have exactly 3 components.
    virtual void addPoint(const Vector &centre, const Vector &value) = 0;
    // 1 and 2 choose those kernels, every other code kernel 0.
    virtual void setKernel(int code) = 0;
    // Solves for all centres added so far.
    virtual void solve(bool iterative) = 0;
    virtual ~iPolScatteredData() {}
};

// A new radial-basis interpolator without centres, kernel 0; the caller deletes it.
iPolScatteredData *createRbfInterpolator();

// phi(r) of a kernel code (codes other than 1 and 2 as 0).
double rbfKernelValue(int kernel, double r);
// Number of polynomial terms m of a kernel code: 10 for code 2, else 4.
int rbfTermCount(int kernel);
// Polynomial term k (0..9) at (x, y, z): 1, x, y, z, x^2, y^2, z^2, xy, xz, yz.
double rbfTermValue(int k, double x, double y, double z);

// One value coordinate: coefficients (kernel weights of the active centres in
// active order, then the polynomial coefficients) and the right-hand side.
class RbfComponent {
public:
    int kernel;
    CMessPunktSubset *active;  // the owner's active centres (not owned)
    Vector coefficients;       // n + m
    Vector rhs;                // n + m: value coordinate of each active centre, then m zeros
    int coordinate;            // 0, 1 or 2

    RbfComponent(CMessPunktSubset *activeCentres, int valueCoordinate, int kernelCode);

    // Sizes rhs and coefficients to n + m for the current active centres and kernel,
    // loads the right-hand side and zeroes the coefficients.
    void reset();

    // sum lambda_i phi(|p - c_i|) + polynomial at p.  Polynomial terms that the
    // coefficients do not hold (a kernel changed after the solve) are left out.
    double evaluate(const Vector &p) const;
};

class RbfSystem {
public:
    bool iterative;            // mode of the last solve
    CMessPunktSubset *active;  // the owner's active centres (not owned)
    CMatrix matrix;            // (n + m) x (n + m)
    bool flatX;                // the active centres barely vary in x (deviation <= 1e-3 of the widest)
    bool flatY;
    bool flatZ;
    bool usedIterative;        // the last solve went the iterative way
    int kernel;
    ZQ::List<int> removedTerms;  // polynomial terms switched off by the singular-system handling
    RbfComponent components[3];  // value coordinates x, y, z
    bool ready;                // the last solve succeeded

    explicit RbfSystem(CMessPunktSubset *activeCentres);

    // Assembles the matrix and the three right-hand sides for the active centres,
    // kernel, mode and switched-off terms.
    void build();

    // Solves the three components (see the header comment).
    void solve(bool iterativeMode);

    // One component by conjugate gradients with residual checks; true when the
    // final residual norm is below 0.1.
    bool solveIteratively(const Vector &b, Vector &x);

    // (x, y, z) interpolated at p.
    Vector evaluate(const Vector &p) const;

private:
    double spread(int coordinate) const;
    bool isFlat(int coordinate) const;
    // |matrix x - b|.
    double residual(const Vector &b, const Vector &x) const;
    // Solves every component of the system as built (symmetric storage) iteratively.
    void solveAllIteratively();
};

class iPolScatteredDataRBF : public iPolScatteredData {
public:
    CMessPunktArray points;   // one record per centre: Point and Tangent the centre, SurfNormal the value
    CMessPunktSubset active;  // the centres that take part in the system, in system order
    RbfSystem system;

    iPolScatteredDataRBF();
    iPolScatteredDataRBF(const iPolScatteredDataRBF &) = delete;
    iPolScatteredDataRBF &operator=(const iPolScatteredDataRBF &) = delete;

    bool isReady() override;
    Vector evaluate(const Vector &p) override;
    void addPoint(const Vector &centre, const Vector &value) override;
    void setKernel(int code) override;
    void solve(bool iterative) override;
};
