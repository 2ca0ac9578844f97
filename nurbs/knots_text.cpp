// Knot vector: the text form (reader and writer) and the diagnostic prints.
//
//   p=<degree> n=<count> <ClampedEnd|OpenEnd|CyclicEnd> <Uniform|NonUniform>
//   [lo,hi]          (NonUniform only: the domain)
//   value mult       (NonUniform only: one line per distinct value)
//
// For a cyclic vector the text's n is the number of distinct control points
// minus one; the wrapped knots are not written and are rebuilt on reading.
#include "nurbs/knots.h"

#include <cctype>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <vector>

namespace {

bool equalsIgnoringCase(const char *a, const char *b) {
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    return *a == *b;
}

// Skips white space and reads up to 127 characters up to, not including, the
// next "=".  False when the stream has failed.
bool readUpToEquals(std::istream &in, char (&text)[128]) {
    text[0] = '\0';
    if (in.good()) in >> std::ws;
    if (in.fail() || in.bad()) return false;
    int len = 0;
    while (len < 127) {
        const int c = in.peek();
        if (c == std::char_traits<char>::eof() || c == '=') break;
        text[len++] = static_cast<char>(in.get());
    }
    text[len] = '\0';
    return !(in.fail() || in.bad());
}

bool endsWith(const char *text, char c) {
    const size_t len = std::strlen(text);
    return len > 0 && text[len - 1] == c;
}

void showRead(const char *text) {
    if (text[0] == '\0')
        std::cout << "empty string.";
    else
        std::cout << "s='" << text << "'" << std::endl;
}

// The next non-blank character is "=".
bool readEquals(std::istream &in) {
    char c = 0;
    in >> c;
    return !in.fail() && c == '=';
}

// Skips white space and looks at the next character without taking it; EOF when
// the stream is not good (at its end the stream is left without a failure).
int peekAfterBlanks(std::istream &in) {
    if (!in.good()) return std::char_traits<char>::eof();
    in >> std::ws;
    if (!in.good()) return std::char_traits<char>::eof();
    return in.peek();
}

const char *endConditionName(int e) {
    switch (e) {
    case knots::ClampedEnd:
        return "ClampedEnd";
    case knots::OpenEnd:
        return "OpenEnd";
    default:
        return "CyclicEnd";
    }
}

}  // namespace

knots::knots(std::istream &in)
    : isHealthy(true), ustart(0.0), uend(0.0), range(), endCondition(ClampedEnd), uniformity(NonUniform), n(0),
      p(0), distinctCount(0) {
    readText(in);
}

void knots::readText(std::istream &in) {
    char text[128];
    auto unhealthy = [this](int cause) {
        std::cout << "unhealthy cause " << cause << std::endl;
        isHealthy = false;
    };

    if (!readUpToEquals(in, text)) return unhealthy(1);
    if (!endsWith(text, 'p')) {
        unhealthy(2);
        return showRead(text);
    }
    if (!readEquals(in)) {
        unhealthy(3);
        return showRead(text);
    }
    int degree = 0;
    if (!(in >> degree)) {
        unhealthy(4);
        return showRead(text);
    }
    if (degree < 0 || degree > maxDegree) {
        std::cout << "knot-vector rejected: p=" << degree << ", setting isHealthy to false" << std::endl;
        isHealthy = false;
        return;
    }
    p = degree;

    readUpToEquals(in, text);
    if (!endsWith(text, 'n')) {
        unhealthy(5);
        return showRead(text);
    }
    if (!readEquals(in)) {
        unhealthy(6);
        return showRead(text);
    }
    int count = 0;
    if (!(in >> count)) return unhealthy(7);

    char endWord[128] = "", uniformWord[128] = "";
    in >> std::setw(sizeof endWord) >> endWord >> std::setw(sizeof uniformWord) >> uniformWord;
    if (in.fail()) return unhealthy(8);

    if (equalsIgnoringCase(endWord, "ClampedEnd"))
        endCondition = ClampedEnd;
    else if (equalsIgnoringCase(endWord, "OpenEnd"))
        endCondition = OpenEnd;
    else if (equalsIgnoringCase(endWord, "CyclicEnd"))
        endCondition = CyclicEnd;
    else {
        std::cerr << "end Conditions not implemented" << std::endl;
        isHealthy = false;
        return;
    }
    if (equalsIgnoringCase(uniformWord, "Uniform"))
        uniformity = Uniform;
    else if (equalsIgnoringCase(uniformWord, "NonUniform"))
        uniformity = NonUniform;
    else {
        std::cout << "unhealthy keyword='" << uniformWord << "'" << std::endl;
        isHealthy = false;
        return;
    }

    const bool cyclic = endCondition == CyclicEnd;
    // The text's n of a cyclic vector leaves out the p wrapped control points; a
    // closed vector needs at least p + 1 distinct control points.
    if (count < 0 || count > maxCount || (cyclic && count < p) ||
        !acceptCounts(cyclic ? count + p : count, p, cyclic)) {
        if (isHealthy) {
            std::cout << "knot-vector rejected: n=" << count << " p=" << p << ", setting isHealthy to false"
                      << std::endl;
            makeEmpty();
        }
        return;
    }
    n = count;
    allocateWorkArrays();

    bool rangeRead = false;
    double lo = 0.0, hi = 0.0;
    if (peekAfterBlanks(in) == '[') {
        char c;
        in >> c >> lo >> c >> hi >> c;
        rangeRead = !in.fail();
    }

    if (uniformity == Uniform) {
        ustart = 0.0;
        uend = n - p + 1;
        generateKnots(ustart, uend);
    } else {
        const int total = n + p + 2;
        distinctCount = 0;
        int sum = 0;
        while (sum < total && !in.fail() && distinctCount < mult.count) {
            double v = 0.0;
            int m = 0;
            if (!(in >> v >> m)) break;
            // A multiplicity below 1, or above the number of knots still missing,
            // is no part of a knot vector of this size.
            if (m < 1 || m > total - sum) {
                std::cout << "unhealthy multiplicity " << m << " of knot " << v << std::endl;
                isHealthy = false;
                return;
            }
            setDistinctKnot(distinctCount++, m, v);
            sum += m;
        }
        if (in.fail()) return unhealthy(9);
        if (cyclic) {
            n += p;
            allocateWorkArrays();
        }
        checkHealth(true);
    }
    if (in.fail()) return unhealthy(9);
    checkHealth(true);
    if (rangeRead && hi - lo >= 2.2e-15) range.set(lo, hi);
}

std::ostream &knots::write(std::ostream &out) {
    if (!isHealthy) {
        std::cout << "Uh, Oh, try to export a corrupt knot-vector......" << std::endl;
        checkHealth(true);
        if (!isHealthy) {
            std::cout << "Uh, Oh, still corrupt after repair knot-vector......" << std::endl;
            out.setstate(std::ios::failbit);
            return out;
        }
    }
    const bool cyclic = endCondition == CyclicEnd;
    out << "p=" << p << " n=" << (cyclic ? n - p : n) << " " << endConditionName(endCondition) << " ";
    if (!intervalsEqual(range, Interval(knot(p), knot(n + 1)))) uniformity = NonUniform;
    if (uniformity == Uniform) return out << "Uniform";
    out << "NonUniform" << '\n' << "[" << range.lo << "," << range.hi << "]" << '\n';

    if (!cyclic) {
        const int total = n + p + 2;
        int sum = 0;
        for (int k = 0; k < distinctCount && sum < total; ++k) {
            if (k > 0) out << '\n';
            out << values[k] << " " << mult[k];
            sum += mult[k];
        }
        return out;
    }
    // Cyclic: the knots up to index n+1, the value holding knot n counted once more.
    std::vector<int> m(mult.items, mult.items + distinctCount);
    m[jt[n]] += 1;
    const int total = n + 2;
    int sum = 0;
    for (int k = 0; k < distinctCount && sum < total; ++k) {
        int w = m[k];
        if (sum + w > total) w = total - sum;
        if (k > 0) out << '\n';
        out << values[k] << " " << w;
        sum += w;
    }
    return out;
}

void knots::dump() const {
    const int total = n + p + 2;
    std::cout << "degree=" << p << " n=" << n << " length=" << total << std::endl;
    std::cout << "ustart=" << ustart << " uend=" << uend << std::endl;
    if (jt.count < total || values.n < 1) return;  // nothing more to show
    const int pairs = jt[total - 1] + 1;
    std::cout << "Number of u,mult Pairs: " << pairs << std::endl;
    for (int k = 0; k < pairs; ++k) std::cout << "mult=" << mult[k] << " Value " << values[k] << std::endl;
    for (int i = 0; i < total; ++i) std::cout << "jt[" << i << "]=" << jt[i] << std::endl;
    for (int i = 0; i < total; ++i) std::cout << "nr: " << i << " =" << knot(i) << std::endl;
}

void printVectorArray(const Vector *v, int count) {
    for (int i = 0; i < count; ++i) {
        std::cout << "Pv[" << i << "]=";
        writeVector(std::cout, v[i]);
        std::cout << std::endl;
    }
}

void printVectorGrid(const Vector *const *v, int rows, int cols) {
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) {
            std::cout << "PPv[" << i << "][" << j << "]=";
            writeVector(std::cout, v[i][j]);
            std::cout << std::endl;
        }
}
