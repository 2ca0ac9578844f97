/*
 * Keyword tables and text functions for the constraint records of a surface, plus the shared parts
 * of the constraint classes: order-based equality, the weights constraint's equations, the
 * parallel-direction test and the constraint list's equality search. Each writer emits a keyword
 * and one blank, and each reader takes one word. An unrecognised word falls back to a default
 * code, and some readers print a line when that happens. Entry k of each table is the keyword of
 * code k of the matching enum in the header, so table order must follow those enums.
 */
#include "nurbs/constraint.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <string>

#include "containers/vector.h"
#include "nurbs/constraint_equations.h"
#include "nurbs/nurbs_surf.h"

namespace {

const char *const constraintKeywords[] = {"boundary",       "ij_region",       "weights",
                                          "ij_relation",    "single_cp",       "knot_continuity",
                                          "is_simple_geometry", "all_normals"};
// Must equal the number of entries in constraintKeywords, because writeConstraintType bounds its
// index with it and readConstraintType searches that far.
const int constraintKeywordCount = 8;

const char *const fixTypeKeywords[] = {"inPlane", "orthoPlane", "C0Fix",    "C1Fix",          "epsG1Fix",
                                       "C2Fix",   "symmetry",   "normal",   "normalDirection"};
const int fixTypeKeywordCount = 9;

const char *const boundaryPositionKeywords[] = {"undefinedPosition", "uvSouth",     "uvNorth",
                                                "uvWest",            "uvEast",      "uvSouthWest",
                                                "uvSouthEast",       "uvNorthEast", "uvNorthWest"};
const int boundaryPositionKeywordCount = 9;

const char *const singleFixKeywords[] = {"inPlane", "inLine", "fixed"};

// Skips white space and reads one white-space-delimited word.  False when the
// stream is failed or bad afterwards.
bool readWord(std::istream &in, std::string &word) {
    word.clear();
    in >> word;
    // The stream fails when no word could be read, for example at its end, and the word is then
    // left empty.
    return !(in.fail() || in.bad());
}

bool beginsWith(const std::string &text, const char *prefix) { return text.compare(0, std::strlen(prefix), prefix) == 0; }

}  // namespace

bool CSetElement::isEqual(const CConstraint &other) const {
    // Two constraints are equal when neither orders before the other, so equality follows each
    // class's lessThan fields.
    return !lessThan(other) && !other.lessThan(static_cast<const CConstraint &>(*this));
}

std::ostream &CConstraint::write(std::ostream &out) const { return writeConstraintType(out, type); }

std::istream &CConstraint::read(std::istream &in) { return readConstraintType(in, type); }

void CConstraint::draw(NurbsSurf *, int, double) const {}

bool CConstraint::fitsNet(const NurbsSurf *, int, int) const { return true; }

void CFixWeightsConstraint::addEquations(CSparseEquationList &list, NurbsSurf *surface, int nu, int nv) {
    (void)surface;
    int stepU = 1, stepV = 1;
    // Steps of nu - 1 and nv - 1 make i visit only 0 and nu - 1, and j only 0 and nv - 1. For
    // example, nu = 4 and nv = 3 give stepU 3 and stepV 2, which is the four corners. The max with
    // 1 keeps the loops advancing when a direction has one control point.
    if (kind == fixCornerWeights) {
        stepU = std::max(nu - 1, 1);
        stepV = std::max(nv - 1, 1);
    }
    // Each control point owns four variables with the weight fourth, and points run with i
    // fastest. For example, i = 1, j = 2, nu = 4 gives 4 * 9 + 3 = 39.
    for (int i = 0; i < nu; i += stepU)
        for (int j = 0; j < nv; j += stepV) appendSingleCellEquation(list, 4 * (i + j * nu) + 3, 1.0);
}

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
    std::string word;
    // A failed stream leaves code 0 and known false, and prints nothing.
    if (!readWord(in, word)) return in;
    for (int k = 0; k < constraintKeywordCount; ++k) {
        if (word == constraintKeywords[k]) {
            code = k;
            if (known) *known = true;
            return in;
        }
    }
    std::cout << "unknown enum key on read!" << std::endl << "'" << word << "'" << std::endl;
    return in;
}

// One word compared exactly with the keywords of a table; -1 when none matches
// or the stream failed (`read` tells which).
static int matchKeyword(std::istream &in, const char *const *table, int count, std::string &word, bool &read) {
    read = readWord(in, word);
    if (!read) return -1;
    for (int k = 0; k < count; ++k)
        if (word == table[k]) return k;
    return -1;
}

std::ostream &writeFixType(std::ostream &out, int code) {
    if (code < 0 || code >= fixTypeKeywordCount) {
        std::cout << "unknown enum on write!" << std::endl;
        return out;
    }
    return out << fixTypeKeywords[code] << " ";
}

std::istream &readFixType(std::istream &in, int &code) {
    code = 0;
    std::string word;
    bool read = false;
    const int k = matchKeyword(in, fixTypeKeywords, fixTypeKeywordCount, word, read);
    if (!read) return in;
    if (k >= 0)
        code = k;
    else
        std::cout << "unknown enum key on read!" << std::endl << "'" << word << "'" << std::endl;
    return in;
}

std::ostream &writeBoundaryPosition(std::ostream &out, int code) {
    if (code < 0 || code >= boundaryPositionKeywordCount) code = undefinedPosition;
    return out << boundaryPositionKeywords[code] << " ";
}

std::istream &readBoundaryPosition(std::istream &in, int &code) {
    code = undefinedPosition;
    std::string word;
    bool read = false;
    const int k = matchKeyword(in, boundaryPositionKeywords, boundaryPositionKeywordCount, word, read);
    // Because the test is k > 0, the "undefinedPosition" keyword, an unknown word and a failed
    // read all give undefinedPosition, and none of them prints a message.
    if (k > 0) code = k;
    return in;
}

std::ostream &writeSingleFixType(std::ostream &out, int kind) {
    if (kind >= 0 && kind <= 2) out << singleFixKeywords[kind] << " ";
    return out;
}

std::istream &readSingleFixType(std::istream &in, int &kind) {
    kind = SingleFixType::fixed;
    std::string word;
    bool read = false;
    // A count of 2 searches only "inPlane" and "inLine", so the word "fixed" reaches kind 2
    // through the default, just as any other word does.
    const int k = matchKeyword(in, singleFixKeywords, 2, word, read);
    if (k >= 0) kind = k;
    return in;
}

std::istream &readWeightsFixType(std::istream &in, int &kind) {
    kind = fixAllWeights;
    std::string word;
    if (!readWord(in, word)) return in;
    // This is a prefix test, so any word that starts with one of the two keywords is accepted.
    if (beginsWith(word, "fixAllWeights"))
        kind = fixAllWeights;
    else if (beginsWith(word, "fixCornerWeights"))
        kind = fixCornerWeights;
    else
        std::cout << "unknown weights-String:" << word << std::endl;
    return in;
}

void CConstraint::readPointAndDirection(std::istream &in, Vector &a, Vector &b, const char *why) {
    readVector(in, a);
    readVector(in, b);
    // Only a read that succeeded with a Vector of other than three components marks the record
    // unusable. A failed stream returns with recordUsable unchanged.
    if (in.fail() || (a.n == 3 && b.n == 3)) return;
    recordUsable = false;
    reportDroppedRecord(type, why);
}

void reportDroppedRecord(int typeCode, const char *why) {
    std::cout << "constraint record dropped: ";
    writeConstraintType(std::cout, typeCode);
    std::cout << why << std::endl;
}

bool areParallel(const Vector &a, const Vector &b) {
    // Flooring the lengths avoids a division by zero. A zero vector then gives s near 0, which is
    // far from 1, so it is never parallel.
    const double la = std::max(std::sqrt(squaredNorm(a)), 2.2e-16);
    const double lb = std::max(std::sqrt(squaredNorm(b)), 2.2e-16);
    double s = 0.0;
    for (int k = 0; k < a.n; ++k) s += (a.data[k] / la) * (b.data[k] / lb);
    // Comparing |s| with 1 accepts both same and opposite directions.
    return std::fabs(std::fabs(s) - 1.0) < 1e-6;
}

template <>
bool ZQ::List<CConstraint *>::find(CConstraint *const &value, int &index) const {
    // A null item or a null value never matches, and on a miss index ends equal to count.
    for (index = 0; index < count; ++index)
        if (items[index] && value && items[index]->isEqual(*value)) return true;
    return false;
}
