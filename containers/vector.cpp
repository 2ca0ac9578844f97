/*
 * Implements Vector, a heap array of `n` doubles that each Vector owns, along with element-wise
 * arithmetic, norms, angles and the geometric helpers built on them. The free functions return new
 * Vectors sized from their first argument, so every other argument must hold at least that many
 * components. Text output writes a bracketed, comma-separated list whose digit count comes from
 * the shared `vectorOutputPrecision`, and readVector accepts that list back. The binary form is a
 * 4-byte little-endian signed count followed by each component's 8-byte bit pattern in
 * little-endian order, written and read in chunks of at most 512 values.
 */
#include "containers/vector.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <locale>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "platform/little_endian.h"

// Precision that writeVector puts on the stream for each call; the stream's own precision is
// restored afterwards.
int vectorOutputPrecision = 5;

namespace {

// New storage is value-initialised to zeros; a count of 0 or less yields no storage at all.
double *allocate(int count) { return count > 0 ? new double[count]() : nullptr; }

}  // namespace

Vector::Vector() : data(nullptr), n(0) {}

Vector::Vector(int count) : data(nullptr), n(0) {
    if (count < 0)
        count = 0;
    data = allocate(count);
    n = count;
}

Vector::Vector(const Vector &v) : data(allocate(v.n)), n(v.n) {
    if (n > 0)
        std::memcpy(data, v.data, sizeof(double) * static_cast<std::size_t>(n));
}

Vector::Vector(double x, double y) : data(allocate(2)), n(2) {
    data[0] = x;
    data[1] = y;
}

Vector::Vector(double x, double y, double z) : data(allocate(3)), n(3) {
    data[0] = x;
    data[1] = y;
    data[2] = z;
}

Vector::Vector(const double *values, int count) : data(nullptr), n(0) {
    if (count < 0)
        count = 0;
    data = allocate(count);
    n = count;
    if (n > 0)
        std::memcpy(data, values, sizeof(double) * static_cast<std::size_t>(n));
}

Vector::Vector(const float *values, int count) : data(nullptr), n(0) {
    if (count < 0)
        count = 0;
    data = allocate(count);
    n = count;
    for (int i = 0; i < n; ++i)
        data[i] = static_cast<double>(values[i]);
}

// Copies components start to end, both inclusive; for example, start 2 and end 4 gives 3 values,
// and end < start gives an empty Vector.
Vector::Vector(const Vector &v, int start, int end) : data(nullptr), n(0) {
    const int count = end - start + 1;
    if (count <= 0)
        return;
    data = allocate(count);
    n = count;
    std::memcpy(data, v.data + start, sizeof(double) * static_cast<std::size_t>(n));
}

// Inserts k evenly spaced interpolated values between each pair of neighbours, giving n + k(n-1)
// values. For example, [0, 3] with k = 2 has count 4: t = 0, 1/3 and 2/3 give 0, 1 and 2, then the
// last value 3.
Vector::Vector(const Vector &values, int k) : data(nullptr), n(0) {
    if (values.n <= 0)
        return;
    if (k < 0)
        k = 0;
    const int count = values.n + k * (values.n - 1);
    data = allocate(count);
    n = count;
    int out = 0;
    for (int j = 0; j + 1 < values.n; ++j) {
        for (int m = 0; m <= k; ++m) {
            const double t = static_cast<double>(m) / (k + 1);
            data[out++] = (1.0 - t) * values.data[j] + t * values.data[j + 1];
        }
    }
    data[out] = values.data[values.n - 1];
}

Vector::~Vector() {
    delete[] data;
    data = nullptr;
    n = 0;
}

// Reallocates only when the source is longer; otherwise the existing buffer is reused and only `n`
// shrinks.
Vector &Vector::operator=(const Vector &src) {
    if (this == &src)
        return *this;
    if (n < src.n) {
        delete[] data;
        data = allocate(src.n);
    }
    n = src.n;
    if (n > 0)
        std::memcpy(data, src.data, sizeof(double) * static_cast<std::size_t>(n));
    return *this;
}

// Growing keeps the old values and zero-fills the new slots, even when discard is set. Not growing
// with discard replaces the buffer with zeros. Not growing without discard only lowers `n`, so the
// buffer keeps its size and contents.
bool Vector::resize(int count, bool discard) {
    if (count < 0)
        count = 0;
    if (count > n && count > 0) {
        double *fresh = new double[count]();
        if (n > 0)
            std::memcpy(fresh, data, sizeof(double) * static_cast<std::size_t>(n));
        delete[] data;
        data = fresh;
    } else if (discard) {
        delete[] data;
        data = allocate(count);
    }
    n = count;
    return true;
}

Vector &resizeVector(Vector &v, int count, bool discard) {
    v.resize(count, discard);
    return v;
}

// memmove copies `n` values, so the source may overlap this Vector's own storage.
void Vector::setValues(const double *values) {
    if (n > 0 && values != data)
        std::memmove(data, values, sizeof(double) * static_cast<std::size_t>(n));
}

void Vector::fill(double value) {
    for (int i = 0; i < n; ++i)
        data[i] = value;
}

// Loops over b's size, so this Vector must have at least b.n components.
void Vector::addInPlace(const Vector &b) {
    for (int i = 0; i < b.n; ++i)
        data[i] += b.data[i];
}

void Vector::subtractInPlace(const Vector &b) {
    for (int i = 0; i < b.n; ++i)
        data[i] -= b.data[i];
}

void Vector::divideBy(double s) {
    for (int i = 0; i < n; ++i)
        data[i] /= s;
}

void Vector::scaleBy(double s) {
    for (int i = 0; i < n; ++i)
        data[i] *= s;
}

void Vector::normalize() {
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += data[i] * data[i];
    double length = sum > 0.0 ? std::sqrt(sum) : 0.0;
    // The length is floored at 2.2e-16, so a zero vector stays zero instead of becoming NaN. A NaN
    // sum also fails `sum > 0` and takes the floor.
    if (!(length > 2.2e-16))
        length = 2.2e-16;
    for (int i = 0; i < n; ++i)
        data[i] /= length;
}

// Wraps the address of the i-th group of three consecutive components; the data must hold at least
// 3(i+1) values.
Vector3d Vector::pointView(int i) const { return Vector3d(data + 3 * i); }

Vector vectorSum(const Vector &a, const Vector &b) {
    Vector r(a.n);
    for (int i = 0; i < a.n; ++i)
        r.data[i] = a.data[i] + b.data[i];
    return r;
}

Vector vectorDifference(const Vector &a, const Vector &b) {
    Vector r(a.n);
    for (int i = 0; i < a.n; ++i)
        r.data[i] = a.data[i] - b.data[i];
    return r;
}

Vector negatedVector(const Vector &v) {
    Vector r(v.n);
    for (int i = 0; i < v.n; ++i)
        r.data[i] = -v.data[i];
    return r;
}

Vector normalizedVector(const Vector &v) {
    const double length = std::sqrt(squaredNorm(v));
    Vector r(v.n);
    // Vectors of length 1e-9 or less come back as all zeros.
    if (length > 1e-9) {
        for (int i = 0; i < v.n; ++i)
            r.data[i] = v.data[i] / length;
    }
    return r;
}

// Uses only components 0 to 2, so both inputs need at least three; r has a's size.
Vector crossProduct(const Vector &a, const Vector &b) {
    Vector r(a.n);
    r.data[0] = a.data[1] * b.data[2] - a.data[2] * b.data[1];
    r.data[1] = a.data[2] * b.data[0] - a.data[0] * b.data[2];
    r.data[2] = a.data[0] * b.data[1] - a.data[1] * b.data[0];
    return r;
}

// Returns an x with dot(normal, x) = d. It sets x[iMin] = 1, leaves the rest 0, and solves for x
// at the largest-magnitude index. For example, normal (0,0,2) and d = 4 give iMax = 2 and iMin =
// 0, so x = (1,0,2) and the dot product is 4.
Vector perpendicularTo(const Vector &normal, double d) {
    Vector x(normal.n);
    if (normal.n <= 0)
        return x;
    int iMax = 0, iMin = 0;
    for (int i = 1; i < normal.n; ++i) {
        const double a = std::fabs(normal.data[i]);
        if (a > std::fabs(normal.data[iMax]))
            iMax = i;
        if (a < std::fabs(normal.data[iMin]))
            iMin = i;
    }
    // All magnitudes equal, as in (1,1,1), leave iMin equal to iMax; indices 0 and 1 are chosen
    // instead so they differ when n is at least 2.
    if (iMin == iMax) {
        iMin = 0;
        iMax = normal.n < 2 ? 0 : 1;
    }
    x.data[iMin] = 1.0;
    double s = d;
    for (int i = 0; i < normal.n; ++i) {
        if (i != iMax)
            s -= normal.data[i] * x.data[i];
    }
    x.data[iMax] = s / normal.data[iMax];
    return x;
}

Vector lerp(const Vector &p, const Vector &q, double t) {
    Vector r(p.n);
    for (int i = 0; i < p.n; ++i)
        r.data[i] = (1.0 - t) * p.data[i] + t * q.data[i];
    return r;
}

Vector clampVector(const Vector &v, const Vector &lower, const Vector &upper) {
    Vector r(v);
    for (int i = 0; i < r.n; ++i) {
        // The negated test also maps NaN to the lower bound; upper is checked after lower, so
        // upper wins if the bounds cross.
        if (!(r.data[i] >= lower.data[i]))
            r.data[i] = lower.data[i];
        if (r.data[i] > upper.data[i])
            r.data[i] = upper.data[i];
    }
    return r;
}

double dotProduct(const Vector &a, const Vector &b) {
    double sum = 0.0;
    for (int i = 0; i < a.n; ++i)
        sum += a.data[i] * b.data[i];
    return sum;
}

double squaredNorm(const Vector &v) {
    double sum = 0.0;
    for (int i = 0; i < v.n; ++i)
        sum += v.data[i] * v.data[i];
    // A NaN sum also comes back as 0.
    return sum > 0.0 ? sum : 0.0;
}

double norm(const Vector &v) { return std::sqrt(squaredNorm(v)); }

double cosAngle(const Vector &a, const Vector &b) {
    const double lb = std::sqrt(squaredNorm(b));
    const double la = std::sqrt(squaredNorm(a));
    // Near-zero lengths give cosine 0, so angleBetween reports a right angle for them.
    if (lb <= 1e-8 || la <= 1e-8)
        return 0.0;
    return dotProduct(a, b) / (lb * la);
}

double angleBetween(const Vector &a, const Vector &b) {
    double c = cosAngle(a, b);
    // A NaN cosine maps to -1, that is, an angle of pi; clamping keeps rounding just past ±1
    // inside acos's domain.
    if (std::isnan(c))
        c = -1.0;
    if (c < -1.0)
        c = -1.0;
    if (c > 1.0)
        c = 1.0;
    return std::acos(c);
}

bool nearlyEqual(const Vector &a, const Vector &b) {
    if (a.n != b.n)
        return false;
    // Equal sizes and a Euclidean distance below 1e-8 count as equal.
    return std::sqrt(squaredNorm(vectorDifference(a, b))) < 1e-8;
}

// Accepts a message and ignores it.
void noMessage(const char *) {}

// ---------------------------------------------------------------------------
// Text form

namespace {

// Writes one value with the stream's formatting.  At 16 or more significant
// digits in the general format, a value whose text would not read back exactly
// gets 17 digits, the most a double needs.
void writeValue(std::ostream &s, double value) {
    const std::ios_base::fmtflags floatField = s.flags() & std::ios_base::floatfield;
    // Only the default general format at precision 16 gets the round-trip check; every other
    // setting, and every infinity or NaN, is written unchanged.
    if (s.precision() < 16 || s.precision() >= 17 || floatField != std::ios_base::fmtflags(0) ||
        !std::isfinite(value)) {
        s << value;
        return;
    }
    const std::ios_base::fmtflags decoration =
        s.flags() & (std::ios_base::showpos | std::ios_base::showpoint | std::ios_base::uppercase);
    // snprintf's `%g` matches the stream's text only in the classic locale without showpos,
    // showpoint or uppercase; other settings format through a stream copying s's settings.
    if (decoration == std::ios_base::fmtflags(0) && s.getloc() == std::locale::classic()) {
        char text[40];
        std::snprintf(text, sizeof text, "%.*g", static_cast<int>(s.precision()), value);
        // For example, 0.1 + 0.2 prints as 0.3 at 16 digits, which reads back as a different
        // double, so 0.30000000000000004 is written instead.
        if (std::strtod(text, nullptr) != value)
            std::snprintf(text, sizeof text, "%.17g", value);
        s << text;
        return;
    }
    std::ostringstream text;
    text.imbue(s.getloc());
    text.flags(s.flags());
    text.precision(s.precision());
    text << value;
    std::string written = text.str();
    if (std::strtod(written.c_str(), nullptr) != value) {
        text.str(std::string());
        text.precision(17);
        text << value;
        written = text.str();
    }
    s << written;
}

bool startsNumber(char c) { return (c >= '0' && c <= '9') || c == '-' || c == '+'; }

}  // namespace

std::ostream &writeVector(std::ostream &s, const Vector &v) {
    const std::streamsize oldPrecision = s.precision(vectorOutputPrecision);
    const int precision = static_cast<int>(s.precision());
    const int width = static_cast<int>(s.width());
    const int denominator = precision + width + 3;
    // Values per line come from an estimated field size. For example, precision 5 and width 0 give
    // 79 / 8 = 9 values before each line break.
    int perLine = denominator > 0 ? 79 / denominator : 1;
    if (perLine < 1)
        perLine = 1;
    s << "[";
    for (int i = 0; i < v.n; ++i) {
        // Magnitudes of 1e-323 or less, negative zero included, print as a plain 0.
        if (std::fabs(v.data[i]) <= 1e-323)
            s << "0";
        else
            writeValue(s, v.data[i]);
        if (i < v.n - 1)
            s << ",";
        if ((i + 1) % perLine == 0)
            s << "\n ";
    }
    s << "]";
    s.precision(oldPrecision);
    return s;
}

std::istream &readVector(std::istream &s, Vector &v) {
    char c = 0;
    s >> std::ws;
    if (!s.get(c))
        return s;
    // Without a bracket, exactly v.n whitespace-separated numbers are read into the existing
    // storage, and the size is unchanged.
    if (c != '[') {
        s.unget();
        for (int i = 0; i < v.n; ++i)
            s >> v.data[i];
        return s;
    }
    // An empty list is the text of an empty Vector.
    s >> std::ws;
    if (s.peek() == ']') {
        s.get(c);
        v.resize(0);
        return s;
    }
    int i = 0;
    for (;;) {
        if (s.fail() || c == ']')
            break;
        // Storage grows 16 slots at a time and is trimmed to the count read at the end.
        if (i >= v.n)
            v.resize(v.n + 16);
        s >> std::ws;
        s >> v.data[i];
        const bool numberRead = !s.fail();
        s >> std::ws;
        s.get(c);  // a failed read leaves c at the last character read
        // A sign or digit right after a number starts the next number without a comma, so it is
        // put back. For example, "[1 2]" reads as two values.
        if (startsNumber(c) && !s.fail())
            s.unget();
        // Any other separator, or a failed number, prints a message, sets failbit and keeps the
        // values read so far. For example, "[1;2]" leaves the single value 1.
        if (s.fail() || !(c == ']' || c == ',' || startsNumber(c))) {
            std::cout << "format error/empty number reading vector:";
            if (c != 0)
                std::cout << c;
            std::cout << std::endl;
            s.setstate(std::ios_base::failbit);
            v.resize(numberRead ? i + 1 : i);
            return s;
        }
        ++i;
    }
    v.resize(i);
    return s;
}

// ---------------------------------------------------------------------------
// Binary form

using Platform::doubleFromBits;
using Platform::getLittleEndian;
using Platform::putLittleEndian;

namespace {

// Reads up to `count` components into v starting at component `from`, which v
// must already hold; answers how many were read completely.
int readComponents(std::istream &s, Vector &v, int from, int count) {
    char buffer[8 * 512];
    int done = 0;
    while (done < count) {
        // At most 512 values per read fit the 4096-byte buffer; only whole 8-byte groups are
        // stored, and a short chunk ends the loop.
        const int chunk = count - done < 512 ? count - done : 512;
        s.read(buffer, static_cast<std::streamsize>(8) * chunk);
        const int complete = static_cast<int>(s.gcount() / 8);
        for (int k = 0; k < complete; ++k)
            v.data[from + done + k] = doubleFromBits(getLittleEndian(buffer + 8 * k, 8));
        done += complete;
        if (complete < chunk)
            break;
    }
    return done;
}

}  // namespace

std::ostream &Vector::writeVectorBinary(std::ostream &s) const {
    char head[4];
    // The count goes out as a 4-byte two's-complement value, followed by each double's raw bit
    // pattern as 8 little-endian bytes.
    putLittleEndian(head, static_cast<std::uint32_t>(static_cast<std::int32_t>(n)), 4);
    s.write(head, 4);
    char buffer[8 * 512];
    int done = 0;
    while (done < n) {
        const int chunk = n - done < 512 ? n - done : 512;
        for (int k = 0; k < chunk; ++k) {
            std::uint64_t bits;
            std::memcpy(&bits, data + done + k, sizeof bits);
            putLittleEndian(buffer + 8 * k, bits, 8);
        }
        s.write(buffer, static_cast<std::streamsize>(8) * chunk);
        done += chunk;
    }
    return s;
}

std::istream &Vector::readVectorBinary(std::istream &s) {
    char head[4] = {0, 0, 0, 0};
    std::int32_t count = 0;
    if (s.read(head, 4))
        count = static_cast<std::int32_t>(static_cast<std::uint32_t>(getLittleEndian(head, 4)));
    // A header that cannot be read whole leaves an empty Vector; a negative count also sets
    // failbit.
    if (s.fail()) {
        resize(0);
        return s;
    }
    if (count < 0) {
        resize(0);
        s.setstate(std::ios_base::failbit);
        return s;
    }
    // A count the data cannot hold must not size the Vector: ask the stream how
    // much follows where it can tell, otherwise grow as the data arrives.
    std::streambuf *buffer = s.rdbuf();
    // Seekable streams report the remaining byte count; the position is restored before any
    // component is read.
    const std::streampos here = buffer->pubseekoff(0, std::ios_base::cur, std::ios_base::in);
    if (here != std::streampos(-1)) {
        const std::streampos end = buffer->pubseekoff(0, std::ios_base::end, std::ios_base::in);
        buffer->pubseekpos(here, std::ios_base::in);
        if (end != std::streampos(-1) &&
            static_cast<long long>(end - here) < static_cast<long long>(count) * 8) {
            resize(0);
            s.setstate(std::ios_base::failbit);
            return s;
        }
        // With enough bytes available the full count is allocated at once; a short read keeps the
        // complete values and sets failbit.
        if (end != std::streampos(-1)) {
            resize(count, true);
            const int got = readComponents(s, *this, 0, count);
            if (got < count) {
                resize(got);
                s.setstate(std::ios_base::failbit);
            }
            return s;
        }
    }
    // On a stream that cannot report its length, storage grows only as data arrives, in chunks
    // starting at 4096 values and doubling up to 2^24. For example, a count of 10000 reads 4096
    // values, then 5904.
    resize(0, true);
    int have = 0;
    int step = 4096;
    while (have < count) {
        const int chunk = count - have < step ? count - have : step;
        resize(have + chunk);
        const int got = readComponents(s, *this, have, chunk);
        have += got;
        if (got < chunk) {
            resize(have);
            s.setstate(std::ios_base::failbit);
            return s;
        }
        if (step < (1 << 24))
            step *= 2;
    }
    return s;
}

std::ostream &writeDoubleBinary(std::ostream &s, double x) {
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    char bytes[8];
    putLittleEndian(bytes, bits, 8);
    return s.write(bytes, 8);
}

// On a short read x keeps its previous value and the stream is left failed.
std::istream &readDoubleBinary(std::istream &s, double &x) {
    char bytes[8];
    if (s.read(bytes, 8))
        x = doubleFromBits(getLittleEndian(bytes, 8));
    return s;
}
