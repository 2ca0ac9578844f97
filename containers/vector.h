#pragma once
// Vector: the dense vector of doubles of the whole system (points, directions,
// parameters, coefficients, the unknowns and gradients of every solver).
//
// Storage rules: every Vector owns its buffer alone; there is no capacity field,
// so shrinking keeps the buffer and any growth allocates exactly the new count;
// components are reached through `data` without bounds checks.  Operations on
// two Vectors let the first operand's count drive the loop unless said otherwise.
//
// Text form: "[v0,v1,...]" with `vectorOutputPrecision` significant digits and a
// line break after every few values.  Binary form: a signed 32-bit little-endian
// count, then the components as little-endian IEEE 754 binary64.

#include <iosfwd>

class Vector3d;

// Significant digits written by writeVector; 5 at start.  Writers that need to
// read their values back exactly set 16 (or more).
extern int vectorOutputPrecision;

class Vector {
public:
    double *data;  // owned; null when nothing is allocated
    int n;         // number of components

    Vector();
    explicit Vector(int count);  // count zeros
    Vector(const Vector &v);
    Vector(double x, double y);
    Vector(double x, double y, double z);
    Vector(const double *values, int count);
    Vector(const float *values, int count);
    // v[start] ... v[end]: end - start + 1 components, empty when end < start.
    Vector(const Vector &v, int start, int end);
    // Refinement: the values with k evenly spaced values inserted between neighbours.
    Vector(const Vector &values, int k);
    virtual ~Vector();

    // Copies src's components; reallocates only when src has more components.
    Vector &operator=(const Vector &src);

    // Growing: a new buffer of exactly `count` doubles keeping the old components
    // (the new ones 0).  Not growing: only the count changes, unless discard is set,
    // in which case the buffer is replaced by one of exactly `count` doubles.  True.
    bool resize(int count, bool discard = false);

    double &operator[](int i) { return data[i]; }
    const double &operator[](int i) const { return data[i]; }

    // Copies n doubles from values; the count does not change.
    void setValues(const double *values);
    void fill(double value);
    void addInPlace(const Vector &b);       // b's count drives the loop
    void subtractInPlace(const Vector &b);  // b's count drives the loop
    void divideBy(double s);
    // Multiplies every component by s (a homogeneous point keeps its cartesian point).
    void scaleBy(double s);
    // Divides every component by the Euclidean length, the length taken as 2.2e-16
    // when it is not larger (a zero vector stays zero).
    void normalize();

    // View of components 3i, 3i+1, 3i+2 of a packed coordinate list.
    Vector3d pointView(int i) const;

    // Binary form (little-endian on any host).  The reader rejects a negative count
    // or one larger than the data that follows: the stream fails, and the Vector
    // keeps the components that were read completely.
    std::ostream &writeVectorBinary(std::ostream &s) const;
    std::istream &readVectorBinary(std::istream &s);

    // An index permutation that orders this Vector's components (see sortIndicesByComponent).
    void sortIndices(int **perm, int ascending, bool signedValues) const;
    // Sorts the components themselves in increasing order.
    void sortValues();
};

// A non-owning view of three consecutive doubles (x, y, z) inside someone
// else's buffer; valid while that buffer is neither released nor reallocated.
class Vector3d {
public:
    double *p;

    explicit Vector3d(double *coords = nullptr) : p(coords) {}
    virtual ~Vector3d() {}

    double &operator[](int i) const { return p[i]; }
};

Vector &resizeVector(Vector &v, int count, bool discard);

// Value-returning arithmetic.
Vector vectorSum(const Vector &a, const Vector &b);
Vector vectorDifference(const Vector &a, const Vector &b);
// -v.
Vector negatedVector(const Vector &v);
// v / |v| when |v| > 1e-9, otherwise zeros.
Vector normalizedVector(const Vector &v);
// Count of a; components 0..2 the cross product of the first three components, the rest 0.
Vector crossProduct(const Vector &a, const Vector &b);
// A vector x with normal . x = d (with d = 0 a vector perpendicular to normal).
Vector perpendicularTo(const Vector &normal, double d);
// (1 - t) p + t q.
Vector lerp(const Vector &p, const Vector &q, double t);
// Each component raised to lower[i] when below it (or not comparable), then
// lowered to upper[i] when above it.
Vector clampVector(const Vector &v, const Vector &lower, const Vector &upper);

double dotProduct(const Vector &a, const Vector &b);
double squaredNorm(const Vector &v);  // 0 when the sum is not positive
double norm(const Vector &v);
// 0 when either length is at most 1e-8.
double cosAngle(const Vector &a, const Vector &b);
// Radians in [0, pi]; a cosine that is not a number counts as -1.
double angleBetween(const Vector &a, const Vector &b);

// The equality of Vectors: true when |a - b| < 1e-8.  Vectors of different
// counts are never equal.
bool nearlyEqual(const Vector &a, const Vector &b);
inline bool operator==(const Vector &a, const Vector &b) { return nearlyEqual(a, b); }
inline bool operator!=(const Vector &a, const Vector &b) { return !nearlyEqual(a, b); }

// Bracketed text form with vectorOutputPrecision significant digits; magnitudes
// up to 1e-323 (zero, -0 and the smallest subnormals) are written as "0".
// With 16 or more digits every value reads back exactly.
std::ostream &writeVector(std::ostream &s, const Vector &v);
inline std::ostream &operator<<(std::ostream &s, const Vector &v) { return writeVector(s, v); }

// Reads the bracketed form (commas or blanks between the numbers, any white
// space), or, without a bracket, exactly v.n bare numbers.  A malformed list
// writes "format error/empty number reading vector:" and the offending character,
// fails the stream and leaves v with the values read.  "[]" gives an empty Vector.
std::istream &readVector(std::istream &s, Vector &v);

// One double as 8 bytes of IEEE 754 binary64 in little-endian order (any host).
// The reader leaves x unchanged and fails the stream when fewer than 8 bytes follow.
std::ostream &writeDoubleBinary(std::ostream &s, double x);
std::istream &readDoubleBinary(std::istream &s, double &x);

// Index permutation *perm (allocated with new[] when null; the caller releases
// it) ordering the n values: increasing for ascending != 0, else decreasing;
// by absolute value when signedValues is false.  Not stable.
void sortIndicesByComponent(const double *values, int **perm, int n, int ascending, bool signedValues);

// The value at sorted position floor(n q) (q clamped to [0, 1], NaN taken as 0),
// absolute when signedValues is false; 0 (position 0) for n <= 0.  *perm is sorted
// afresh unless permValid and non-null.
double quantileOfArray(const double *values, int n, double q, int **perm, int *position, bool permValid,
                       bool signedValues);
double quantileSorted(const Vector &v, double q, int **perm, int *position, bool permValid, bool signedValues);
double quantile(const Vector &v, double q);

// Removes the value at sorted position k from v and from its permutation.
void removeSortedEntry(Vector &v, int *perm, int k);
// Replaces the value at sorted position k and moves it until the order holds.
void updateSortedEntry(Vector &v, int *perm, int k, double value, int ascending);

// Trace texts of the evaluation and the Newton fit go here and are dropped.
void noMessage(const char *text);
