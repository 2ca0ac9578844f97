/*
 * Tests the double Vector type: construction and the storage rules of assignment and resize,
 * in-place and value-returning arithmetic and geometry helpers, tolerance equality, the text
 * format written by writeVector and read by readVector, the binary form of a four-byte
 * little-endian count followed by the values, and the sort, quantile and sorted-permutation
 * helpers. Text output follows the process-wide vectorOutputPrecision, which PrecisionGuard sets
 * and restores per test. Binary reads run on both a seekable string stream and a PipeBuffer that
 * cannot seek, and under the address sanitizer an allocation hook records the largest allocation
 * to show that bad counts never allocate much.
 */
#include "containers/vector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMORA_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VELMORA_TEST_ASAN 1
#endif
#ifdef VELMORA_TEST_ASAN
// The allocator hook of the address sanitizer's run-time library.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void *, std::size_t),
                                                          void (*freeHook)(const volatile void *));
#endif

namespace {

// Copies the n components into a std::vector so whole vectors can be compared with EXPECT_EQ.
std::vector<double> values(const Vector &v) { return std::vector<double>(v.data, v.data + v.n); }

// Sets vectorOutputPrecision for one test.
class PrecisionGuard {
public:
    // Saves the current precision before overwriting it and the destructor puts it back, so a test
    // that changes vectorOutputPrecision, even directly, leaves the next test the old value.
    explicit PrecisionGuard(int precision) : old_(vectorOutputPrecision) { vectorOutputPrecision = precision; }
    ~PrecisionGuard() { vectorOutputPrecision = old_; }

private:
    int old_;
};

std::string written(const Vector &v) {
    std::ostringstream s;
    writeVector(s, v);
    return s.str();
}

// A stream buffer that cannot seek, like a pipe.
class PipeBuffer : public std::streambuf {
public:
    // The buffer keeps its own copy of the bytes so the get area stays valid; with no seekoff
    // override, any seek falls back to the default of std::streambuf, which fails.
    explicit PipeBuffer(const std::string &bytes) : bytes_(bytes) {
        char *p = &bytes_[0];
        setg(p, p, p + bytes_.size());
    }

private:
    std::string bytes_;
};

// Encodes count as four bytes, lowest byte first; casting to unsigned first makes a negative count
// such as -5 keep its two's-complement bits.
std::string binaryHead(std::int32_t count) {
    std::string s(4, '\0');
    const std::uint32_t u = static_cast<std::uint32_t>(count);
    for (int b = 0; b < 4; ++b)
        s[b] = static_cast<char>((u >> (8 * b)) & 0xFF);
    return s;
}

// The largest single allocation made while the recorder is on.
std::size_t largestAllocation = 0;
// Only allocations made while recording is true count, so the test brackets a single call with it.
bool recording = false;
#ifdef VELMORA_TEST_ASAN
void recordMalloc(const volatile void *, std::size_t size) {
    if (recording && size > largestAllocation)
        largestAllocation = size;
}
// Frees need no recording, but the hook installer takes both functions.
void recordFree(const volatile void *) {}
bool installRecorder() {
    // The static makes the hooks install once per process; a zero return leaves installed false
    // and the allocation checks are skipped.
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(recordMalloc, recordFree) != 0;
    return installed;
}
#else
bool installRecorder() { return false; }
#endif

}  // namespace

// ---------------------------------------------------------------------------
// Storage

TEST(Vector, ConstructorsAndStorageRules) {
    Vector empty;
    EXPECT_EQ(empty.n, 0);
    EXPECT_EQ(empty.data, nullptr);
    // Empty, zero-length and copied-empty vectors all leave data null.
    Vector zero(0);
    EXPECT_EQ(zero.data, nullptr);
    Vector copyOfEmpty(empty);
    EXPECT_EQ(copyOfEmpty.data, nullptr);

    EXPECT_EQ(values(Vector(3)), (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(values(Vector(1.5, 2.5)), (std::vector<double>{1.5, 2.5}));
    EXPECT_EQ(values(Vector(1.0, 2.0, 3.0)), (std::vector<double>{1, 2, 3}));
    const double d[] = {4, 5, 6};
    EXPECT_EQ(values(Vector(d, 3)), (std::vector<double>{4, 5, 6}));
    const float f[] = {0.5f, 0.1f};
    // Float input is widened, so 0.1f reads back as the double nearest the float, not as 0.1.
    EXPECT_EQ(values(Vector(f, 2)), (std::vector<double>{0.5, static_cast<double>(0.1f)}));

    const Vector v(d, 3);
    // The sub-vector form starting at component 1 yields {5, 6} with 2 as its last argument and
    // nothing with 0.
    EXPECT_EQ(values(Vector(v, 1, 2)), (std::vector<double>{5, 6}));
    EXPECT_EQ(Vector(v, 1, 0).n, 0);

    // Assigning a shorter Vector keeps the buffer; a longer one reallocates.
    Vector five(5);
    double *buffer = five.data;
    five = Vector(7.0, 8.0);
    EXPECT_EQ(five.n, 2);
    EXPECT_EQ(five.data, buffer);
    five = Vector(5);
    EXPECT_EQ(five.n, 5);
    five = five;
    EXPECT_EQ(five.n, 5);
    five = empty;
    EXPECT_EQ(five.n, 0);

    // A copy owns its components.
    Vector c(v);
    c[0] = 99;
    EXPECT_EQ(v[0], 4);
}

TEST(Vector, ResizeKeepsLeadingComponents) {
    Vector v(1.0, 2.0, 3.0);
    EXPECT_TRUE(v.resize(5));
    ASSERT_EQ(v.n, 5);
    EXPECT_EQ(v[0], 1);
    EXPECT_EQ(v[2], 3);
    v.resize(2);
    EXPECT_EQ(values(v), (std::vector<double>{1, 2}));
    double *buffer = v.data;
    v.resize(3);  // grows past the count: a new buffer even though the old one was big enough
    EXPECT_NE(v.data, buffer);
    EXPECT_EQ(v.n, 3);
    // resizeVector to 0 with true releases the buffer, leaving data null.
    resizeVector(v, 0, true);
    EXPECT_EQ(v.n, 0);
    EXPECT_EQ(v.data, nullptr);
}

TEST(Vector, InPlaceArithmeticAndViews) {
    Vector v(1.0, 2.0, 3.0);
    v.addInPlace(Vector(1.0, 1.0));  // the argument's count drives the loop
    EXPECT_EQ(values(v), (std::vector<double>{2, 3, 3}));
    v.subtractInPlace(Vector(2.0, 2.0, 2.0));
    EXPECT_EQ(values(v), (std::vector<double>{0, 1, 1}));
    v.divideBy(2.0);
    EXPECT_EQ(values(v), (std::vector<double>{0, 0.5, 0.5}));
    v.fill(7);
    EXPECT_EQ(values(v), (std::vector<double>{7, 7, 7}));
    const double src[] = {9, 8, 7};
    v.setValues(src);
    EXPECT_EQ(values(v), (std::vector<double>{9, 8, 7}));

    Vector packed(9);
    for (int i = 0; i < 9; ++i)
        packed[i] = i;
    // pointView takes three components per point, so point 2 starts at data + 6, and writes
    // through the view change packed itself.
    Vector3d view = packed.pointView(2);
    EXPECT_EQ(view.p, packed.data + 6);
    view.p[1] = -1;
    EXPECT_EQ(packed[7], -1);
}

// ---------------------------------------------------------------------------
// Value-returning helpers

TEST(Vector, GeometryHelpers) {
    EXPECT_EQ(values(vectorSum(Vector(1.0, 2.0), Vector(3.0, 4.0))), (std::vector<double>{4, 6}));
    EXPECT_EQ(values(vectorDifference(Vector(1.0, 2.0), Vector(3.0, 5.0))), (std::vector<double>{-2, -3}));
    // (3, 4) has length 5, giving 0.6, 0.8; the vector only 1e-10 long comes back as all zeros.
    EXPECT_EQ(values(normalizedVector(Vector(3.0, 4.0))), (std::vector<double>{0.6, 0.8}));
    EXPECT_EQ(values(normalizedVector(Vector(1e-10, 0.0, 0.0))), (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(values(crossProduct(Vector(1.0, 0.0, 0.0), Vector(0.0, 1.0, 0.0))),
              (std::vector<double>{0, 0, 1}));
    // lerp moves a quarter of the way: 0 + 0.25 * 2 = 0.5 and 10 + 0.25 * 10 = 12.5.
    EXPECT_EQ(values(lerp(Vector(0.0, 10.0), Vector(2.0, 20.0), 0.25)), (std::vector<double>{0.5, 12.5}));
    EXPECT_DOUBLE_EQ(dotProduct(Vector(1.0, 2.0, 3.0), Vector(4.0, 5.0, 6.0)), 32.0);
    EXPECT_DOUBLE_EQ(norm(Vector(3.0, 4.0)), 5.0);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    Vector v(5.0, nan, -3.0);
    // 5 is cut to the upper bound 4; NaN comes out as 1; -3, against a lower bound 2 above the
    // upper bound 1, ends at the upper bound 1.
    EXPECT_EQ(values(clampVector(v, Vector(0.0, 1.0, 2.0), Vector(4.0, 4.0, 1.0))),
              (std::vector<double>{4, 1, 1}));

    // A zero vector gives cosine 0, hence an angle of pi/2.
    EXPECT_EQ(cosAngle(Vector(0.0, 0.0, 0.0), Vector(1.0, 0.0, 0.0)), 0.0);
    EXPECT_DOUBLE_EQ(angleBetween(Vector(0.0, 0.0, 0.0), Vector(1.0, 0.0, 0.0)), M_PI / 2);
    EXPECT_EQ(angleBetween(Vector(1.0, 0.0), Vector(-1.0, 0.0)), M_PI);
    // Vectors that are opposite up to 1e-17 and differ in length are expected to give exactly pi.
    EXPECT_EQ(angleBetween(Vector(0.1, 0.0), Vector(-0.3, 1e-17)), M_PI);
}

TEST(Vector, PerpendicularAndRefinementTables) {
    struct Case {
        Vector normal;
        double d;
        std::vector<double> expected;
    } cases[] = {
        {Vector(1.0, 1.0, 1.0), 3.0, {1, 2, 0}},
        {Vector(0.0, 0.0, 2.0), 0.0, {1, 0, 0}},
        {Vector(0.0, 3.0), 6.0, {1, 2}},
    };
    // Each result x satisfies normal · x = d, as the dot-product check confirms, and the case with
    // d = 0 still yields a nonzero x.
    for (const Case &c : cases) {
        const Vector x = perpendicularTo(c.normal, c.d);
        EXPECT_EQ(values(x), c.expected);
        EXPECT_DOUBLE_EQ(dotProduct(c.normal, x), c.d);
    }

    struct Refinement {
        std::vector<double> in;
        int k;
        std::vector<double> out;
    } refinements[] = {
        {{0, 1, 3}, 1, {0, 0.5, 1, 2, 3}},
        {{0, 3}, 2, {0, 1, 2, 3}},
        {{4}, 3, {4}},
        {{}, 2, {}},
        {{1, 2}, 0, {1, 2}},
    };
    // Vector(in, k) places k evenly spaced values between each pair of neighbors: 0 to 3 with k =
    // 2 steps by 1; one value, no values, or k = 0 comes back unchanged.
    for (const Refinement &r : refinements) {
        const Vector in(r.in.data(), static_cast<int>(r.in.size()));
        EXPECT_EQ(values(Vector(in, r.k)), r.out);
    }
}

TEST(Vector, EqualityIsWithinOneHundredMillionth) {
    // Components within 1e-8 compare equal: 5e-9 passes and exactly 1e-8 does not, vectors of
    // different length never match, and two empty vectors do.
    EXPECT_TRUE(nearlyEqual(Vector(0.0, 0.0, 0.0), Vector(5e-9, 0.0, 0.0)));
    EXPECT_FALSE(nearlyEqual(Vector(0.0, 0.0, 0.0), Vector(1e-8, 0.0, 0.0)));
    EXPECT_TRUE(Vector(1.0, 2.0) == Vector(1.0, 2.0 + 1e-9));
    EXPECT_FALSE(nearlyEqual(Vector(1.0, 2.0), Vector(1.0, 2.0, 0.0)));
    EXPECT_TRUE(nearlyEqual(Vector(), Vector()));
}

// ---------------------------------------------------------------------------
// Text form

TEST(VectorText, WritesZeroForTinyMagnitudesAndBreaksLines) {
    PrecisionGuard guard(5);
    const double zeros[] = {0.0, -0.0, 5e-324, 2.5};
    // Zero, negative zero and the smallest subnormal 5e-324 are all written as 0.
    EXPECT_EQ(written(Vector(zeros, 4)), "[0,0,0,2.5]");
    const double tiny[] = {1e-323, -1e-323, 1.5e-323, 1.0 / 3};
    // 1e-323 and its negative still write as 0, while 1.5e-323, stored as 1.4822e-323, is written
    // out.
    EXPECT_EQ(written(Vector(tiny, 4)), "[0,0,1.4822e-323,0.33333]");
    EXPECT_EQ(written(Vector()), "[]");

    Vector nine(9), ten(10);
    for (int i = 0; i < 10; ++i) {
        if (i < 9)
            nine[i] = i + 1;
        ten[i] = i + 1;
    }
    // At precision 5, 79 / (5 + 0 + 3) = 9 values fit on a line, so after the ninth value a
    // newline and a space are written; with ten values the comma comes before that break.
    EXPECT_EQ(written(nine), "[1,2,3,4,5,6,7,8,9\n ]");
    EXPECT_EQ(written(ten), "[1,2,3,4,5,6,7,8,9,\n 10]");

    // The precision is the process-wide setting, restored on the stream afterwards.
    std::ostringstream s;
    s.precision(3);
    vectorOutputPrecision = 8;
    // Eight digits of 1/3 show that the global setting is used instead of the stream's precision
    // 3.
    writeVector(s, Vector(1.0 / 3, 2.0));
    EXPECT_EQ(s.str(), "[0.33333333,2]");
    EXPECT_EQ(s.precision(), 3);
    // 79 / (8 + 0 + 3) = 7 values per line.
    Vector eight(8);
    eight.fill(1);
    EXPECT_EQ(written(eight), "[1,1,1,1,1,1,1,\n 1]");
}

TEST(VectorText, ReadsBracketedAndBareForms) {
    struct Case {
        const char *text;
        int start;
        std::vector<double> expected;
        const char *rest;
    } cases[] = {
        {"[1, 2 3]", 0, {1, 2, 3}, ""},
        {"  [ -1.5 ,\n +2e3,\n 4 ]tail", 0, {-1.5, 2000, 4}, "tail"},
        {"4 5", 2, {4, 5}, ""},
        {"[7]", 20, {7}, ""},
        {"[]", 3, {}, ""},
        {"[ \n ] x", 0, {}, " x"},
    };
    // Commas and whitespace both separate numbers, brackets are optional, leading whitespace is
    // skipped, reading stops right after the closing bracket, and the earlier size of v never
    // matters.
    for (const Case &c : cases) {
        std::istringstream s(c.text);
        Vector v(c.start);
        readVector(s, v);
        EXPECT_FALSE(s.fail()) << c.text;
        EXPECT_EQ(values(v), c.expected) << c.text;
        std::string rest;
        std::getline(s, rest, '\0');
        EXPECT_EQ(rest, c.rest) << c.text;
    }
}

TEST(VectorText, MalformedListsFailWithTheMessage) {
    struct Case {
        const char *text;
        std::vector<double> kept;
        const char *message;
    } cases[] = {
        {"[1;2]", {1}, "format error/empty number reading vector:;\n"},
        {"[1,]", {1}, "format error/empty number reading vector:,\n"},
        {"[1,2", {1, 2}, "format error/empty number reading vector:,\n"},
        {"[1,x]", {1}, "format error/empty number reading vector:,\n"},
    };
    // Each malformed list sets failbit, keeps the numbers read before the error and prints the
    // message to standard output; the character after the colon is the semicolon in the first case
    // and a comma in the other three.
    for (const Case &c : cases) {
        std::istringstream s(c.text);
        Vector v;
        testing::internal::CaptureStdout();
        readVector(s, v);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(s.fail()) << c.text;
        EXPECT_EQ(values(v), c.kept) << c.text;
        EXPECT_EQ(out, c.message) << c.text;
    }
}

TEST(VectorText, PrecisionSixteenReadsBackBitExact) {
    PrecisionGuard guard(16);
    std::mt19937_64 random(12345);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-300, 300);
    std::uniform_int_distribution<int> length(0, 40);
    for (int round = 0; round < 200; ++round) {
        Vector v(length(random));
        for (int i = 0; i < v.n; ++i)
            v[i] = unit(random) * std::pow(10.0, exponent(random) / 10);
        // The first round checks the empty vector, the second a sum that needs 17 digits and the
        // largest double.
        if (round == 0)
            v.resize(0);
        if (round == 1 && v.n > 1) {
            v[0] = 0.1 + 0.2;
            v[1] = std::numeric_limits<double>::max();
        }
        std::stringstream s;
        writeVector(s, v);
        Vector back;
        readVector(s, back);
        ASSERT_FALSE(s.fail()) << s.str();
        ASSERT_EQ(back.n, v.n);
        for (int i = 0; i < v.n; ++i)
            ASSERT_EQ(std::memcmp(&back[i], &v[i], sizeof(double)), 0) << s.str();
    }
    // Values that 16 digits already carry are written with 16 digits at most.
    EXPECT_EQ(written(Vector(0.1, 2.5)), "[0.1,2.5]");
    // Also on a stream with its own number formatting.
    std::stringstream signs;
    signs << std::showpos;
    // The writer keeps the showpos flag of the stream and readVector accepts the plus sign; 0.1 +
    // 0.2 still needs 17 significant digits to read back exactly.
    writeVector(signs, Vector(0.1 + 0.2, -1.0 / 3));
    EXPECT_EQ(signs.str(), "[+0.30000000000000004,-0.3333333333333333]");
    Vector back;
    readVector(signs, back);
    EXPECT_EQ(back[0], 0.1 + 0.2);
    EXPECT_EQ(back[1], -1.0 / 3);
}

// ---------------------------------------------------------------------------
// Binary form

TEST(VectorBinary, LayoutIsLittleEndian) {
    std::ostringstream out;
    Vector(std::vector<double>{1.5}.data(), 1).writeVectorBinary(out);
    const std::string bytes = out.str();
    const unsigned char expected[] = {0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F};
    // Twelve bytes: the four-byte count and the eight bytes of the single double.
    ASSERT_EQ(bytes.size(), sizeof expected);
    EXPECT_EQ(std::memcmp(bytes.data(), expected, sizeof expected), 0);

    std::ostringstream empty;
    Vector().writeVectorBinary(empty);
    EXPECT_EQ(empty.str(), std::string(4, '\0'));
}

TEST(VectorBinary, RoundTripsOnSeekableAndPipedStreams) {
    Vector v(5000);
    for (int i = 0; i < v.n; ++i)
        v[i] = std::sin(i) * 1e10;
    // Negative zero at component 3 checks that sign bits survive the round trip.
    v[3] = -0.0;
    std::ostringstream out;
    v.writeVectorBinary(out);
    // A second, empty vector follows in the same stream, so the first read must stop exactly at
    // its own end.
    Vector().writeVectorBinary(out);

    std::istringstream seekable(out.str());
    PipeBuffer pipe(out.str());
    std::istream piped(&pipe);
    for (std::istream *in : {static_cast<std::istream *>(&seekable), &piped}) {
        // back starts with 3 components, so the read must replace rather than extend them.
        Vector back(3);
        back.readVectorBinary(*in);
        ASSERT_FALSE(in->fail());
        ASSERT_EQ(back.n, v.n);
        EXPECT_EQ(std::memcmp(back.data, v.data, sizeof(double) * v.n), 0);
        EXPECT_TRUE(std::signbit(back[3]));
        Vector second(7);
        second.readVectorBinary(*in);
        EXPECT_FALSE(in->fail());
        EXPECT_EQ(second.n, 0);
    }
}

TEST(VectorBinary, BadCountsFailWithoutALargeAllocation) {
    const bool measured = installRecorder();
    // Sixteen bytes, room for two doubles, follow every count.
    const std::string twoValues = std::string(16, '\x11');
    struct Case {
        const char *name;
        std::string bytes;
    } cases[] = {
        {"negative", binaryHead(-5) + twoValues},
        {"largest", binaryHead(2147483647) + twoValues},
        {"truncated", binaryHead(3) + twoValues},
        {"short head", std::string("\x02\x00", 2)},
    };
    // The cases are a negative count, the largest int, a count of 3 with data for only 2, and a
    // head cut to 2 bytes, each on a seekable and a piped stream.
    for (const Case &c : cases) {
        for (bool seekable : {true, false}) {
            std::istringstream stringStream(c.bytes);
            PipeBuffer pipe(c.bytes);
            std::istream pipeStream(&pipe);
            std::istream &in = seekable ? static_cast<std::istream &>(stringStream) : pipeStream;
            Vector v(1.0, 2.0);
            largestAllocation = 0;
            recording = true;
            v.readVectorBinary(in);
            recording = false;
            EXPECT_TRUE(in.fail()) << c.name;
            // After a failed read v holds at most its two components.
            EXPECT_LE(v.n, 2) << c.name;
            if (measured) {
                // One MiB is far below what the bogus counts would ask for.
                EXPECT_LT(largestAllocation, 1u << 20) << c.name << (seekable ? " seekable" : " piped");
            }
        }
    }
    if (measured) {
        // The recorder does see large allocations.
        largestAllocation = 0;
        recording = true;
        Vector big(300000);
        recording = false;
        // 300000 doubles need 2400000 bytes, which shows the hook sees a large allocation.
        EXPECT_GE(largestAllocation, 2400000u);
    }
}

// ---------------------------------------------------------------------------
// Sorting and quantiles

TEST(VectorSort, QuantileTable) {
    const Vector v(std::vector<double>{5, 1, 3, 2}.data(), 4);
    struct Case {
        double q;
        double expected;
    } cases[] = {{0.5, 3}, {1, 5}, {-1, 1}, {0, 1}, {0.74, 3}, {0.75, 5},
                 {std::numeric_limits<double>::quiet_NaN(), 1}};
    // Sorted, the values are 1, 2, 3, 5: q = 0.74 still picks 3 while 0.75 picks 5, q = 1 gives
    // the largest, and q below 0 or NaN gives the smallest.
    for (const Case &c : cases)
        EXPECT_EQ(quantile(v, c.q), c.expected) << c.q;
    EXPECT_EQ(quantile(Vector(), 0.5), 0.0);

    const double signedValues[] = {-7, 2};
    int *perm = nullptr;
    int position = -1;
    // With the last two flags false the magnitudes 7 and 2 are ranked, so q = 1 returns 7 at
    // sorted position 1; the permutation is left in perm, which the caller frees with delete[].
    EXPECT_EQ(quantileOfArray(signedValues, 2, 1.0, &perm, &position, false, false), 7.0);
    EXPECT_EQ(position, 1);
    // A valid permutation is used as it is.
    EXPECT_EQ(quantileOfArray(signedValues, 2, 0.0, &perm, &position, true, true), 2.0);
    delete[] perm;
    int emptyPosition = 5;
    EXPECT_EQ(quantileOfArray(signedValues, 0, 0.5, nullptr, &emptyPosition, false, true), 0.0);
    EXPECT_EQ(emptyPosition, 0);
}

TEST(VectorSort, IndexPermutationsOrderTheValues) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> value(-20, 20);
    for (int n : {1, 2, 3, 10, 257}) {
        Vector v(n);
        for (int i = 0; i < n; ++i)
            v[i] = value(random);
        for (int ascending : {1, 0}) {
            for (bool signedValues : {true, false}) {
                int *perm = nullptr;
                // sortIndices allocates perm, freed below with delete[]; the loop checks that it
                // is a permutation and that it orders the values, or their magnitudes when
                // signedValues is false, up or down.
                v.sortIndices(&perm, ascending, signedValues);
                std::vector<bool> seen(n, false);
                for (int i = 0; i < n; ++i)
                    seen[perm[i]] = true;
                EXPECT_EQ(std::count(seen.begin(), seen.end(), true), n);
                for (int i = 0; i + 1 < n; ++i) {
                    const double a = signedValues ? v[perm[i]] : std::fabs(v[perm[i]]);
                    const double b = signedValues ? v[perm[i + 1]] : std::fabs(v[perm[i + 1]]);
                    if (ascending)
                        EXPECT_LE(a, b);
                    else
                        EXPECT_GE(a, b);
                }
                delete[] perm;
            }
        }
        Vector sorted(v);
        sorted.sortValues();
        for (int i = 0; i + 1 < n; ++i)
            EXPECT_LE(sorted[i], sorted[i + 1]);
    }
}

TEST(VectorSort, RemoveAndUpdateKeepThePermutationSorted) {
    Vector v(std::vector<double>{5, 1, 3, 2}.data(), 4);
    int *perm = nullptr;
    v.sortIndices(&perm, 1, true);  // 1, 2, 3, 5 -> indices 1, 3, 2, 0
    ASSERT_EQ((std::vector<int>(perm, perm + 4)), (std::vector<int>{1, 3, 2, 0}));

    // Component 3 shifts down to 2, so index 3 in perm becomes 2 and the removed index disappears.
    removeSortedEntry(v, perm, 2);  // removes the value 3 (component 2)
    EXPECT_EQ(values(v), (std::vector<double>{5, 1, 2}));
    EXPECT_EQ((std::vector<int>(perm, perm + 3)), (std::vector<int>{1, 2, 0}));

    testing::internal::CaptureStdout();
    // Position 0 of perm names component 1; its value 1 becomes 9, the message is printed, and the
    // index moves to the end: {2, 0, 1}.
    updateSortedEntry(v, perm, 0, 9.0, 1);  // 1 becomes 9 and moves to the end
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "k=0 pos=1 value=9 old=1\n");
    EXPECT_EQ(values(v), (std::vector<double>{5, 9, 2}));
    EXPECT_EQ((std::vector<int>(perm, perm + 3)), (std::vector<int>{2, 0, 1}));

    testing::internal::CaptureStdout();
    // Position 2 now names component 1 again, and its new value 0.5 sorts first.
    updateSortedEntry(v, perm, 2, 0.5, 1);  // 9 becomes 0.5 and moves to the front
    testing::internal::GetCapturedStdout();
    EXPECT_EQ((std::vector<int>(perm, perm + 3)), (std::vector<int>{1, 2, 0}));
    delete[] perm;

    // Decreasing order.
    Vector w(std::vector<double>{1, 4, 2}.data(), 3);
    int *down = nullptr;
    w.sortIndices(&down, 0, true);  // 4, 2, 1
    testing::internal::CaptureStdout();
    // Position 2 names component 0 (value 1); the new value 3 places it after 4: {1, 0, 2}.
    updateSortedEntry(w, down, 2, 3.0, 0);  // 1 -> 3: moves before 2
    // Position 0 names component 1 (value 4); the new value 0 sends it last: {0, 2, 1}.
    updateSortedEntry(w, down, 0, 0.0, 0);  // 4 -> 0: moves to the end
    testing::internal::GetCapturedStdout();
    EXPECT_EQ((std::vector<int>(down, down + 3)), (std::vector<int>{0, 2, 1}));
    delete[] down;
}
