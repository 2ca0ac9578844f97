#include "nurbs/constraint.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iomanip>
#include <iostream>

#include "numerics/vector.h"

namespace {

const char *const constraintKeywords[] = {"boundary",       "ij_region",       "weights",
                                          "ij_relation",    "single_cp",       "knot_continuity",
                                          "is_simple_geometry", "all_normals"};
const int constraintKeywordCount = 8;

// Skips white space and reads one white-space-delimited word of at most 127
// characters.  False when the stream is failed or bad afterwards.
bool readWord(std::istream &in, char (&word)[128]) {
    word[0] = '\0';
    in >> std::setw(128) >> word;
    return !(in.fail() || in.bad());
}

bool beginsWith(const char *text, const char *prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

}  // namespace

bool CSetElement::isEqual(const CConstraint &other) const {
    return !lessThan(other) && !other.lessThan(static_cast<const CConstraint &>(*this));
}

std::ostream &CConstraint::write(std::ostream &out) const { return writeConstraintType(out, type); }

std::istream &CConstraint::read(std::istream &in) { return readConstraintType(in, type); }

void CConstraint::draw(const NurbsSurf *, int, double) const {}

std::ostream &CFixWeightsConstraint::write(std::ostream &out) const {
    writeConstraintType(out, type);
    if (kind == fixAllWeights)
        out << "fixAllWeights ";
    else if (kind == fixCornerWeights)
        out << "fixCornerWeights ";
    return out;
}

std::istream &CFixWeightsConstraint::read(std::istream &in) { return readWeightsFixType(in, kind); }

std::ostream &writeConstraintType(std::ostream &out, int code) {
    if (code < 0 || code >= constraintKeywordCount) {
        std::cout << "unknown enum on write!" << std::endl;
        return out;
    }
    return out << constraintKeywords[code] << " ";
}

std::istream &readConstraintType(std::istream &in, int &code, bool *known) {
    code = 0;
    if (known) *known = false;
    char word[128];
    if (!readWord(in, word)) return in;
    for (int k = 0; k < constraintKeywordCount; ++k) {
        if (std::strcmp(word, constraintKeywords[k]) == 0) {
            code = k;
            if (known) *known = true;
            return in;
        }
    }
    std::cout << "unknown enum key on read!" << std::endl << "'" << word << "'" << std::endl;
    return in;
}

std::istream &readWeightsFixType(std::istream &in, int &kind) {
    kind = fixAllWeights;
    char word[128];
    if (!readWord(in, word)) return in;
    if (beginsWith(word, "fixAllWeights"))
        kind = fixAllWeights;
    else if (beginsWith(word, "fixCornerWeights"))
        kind = fixCornerWeights;
    else
        std::cout << "unknown weights-String:" << word << std::endl;
    return in;
}

bool areParallel(const Vector &a, const Vector &b) {
    const double la = std::max(std::sqrt(squaredNorm(a)), 2.2e-16);
    const double lb = std::max(std::sqrt(squaredNorm(b)), 2.2e-16);
    double s = 0.0;
    for (int k = 0; k < a.n; ++k) s += (a.data[k] / la) * (b.data[k] / lb);
    return std::fabs(std::fabs(s) - 1.0) < 1e-6;
}
