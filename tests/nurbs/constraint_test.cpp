// Constraint base classes, keyword functions, the weights constraint and areParallel.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "containers/vector.h"
#include "nurbs/constraint.h"
#include "nurbs/region_constraint.h"
#include "nurbs_test_support.h"
#include "support/capture_output.h"

using testsupport::captureStdout;

// Codes 0 to 7 each write a keyword ending in a space, and each reads back as the same code with
// known set.
TEST(ConstraintKeywords, EveryKeywordReadsBack) {
    for (int code = 0; code < 8; ++code) {
        std::ostringstream out;
        writeConstraintType(out, code);
        EXPECT_EQ(out.str().back(), ' ');
        std::istringstream in(out.str());
        int back = -1;
        bool known = false;
        // The known flag is an optional out-pointer; calls further down leave it out.
        readConstraintType(in, back, &known);
        EXPECT_EQ(back, code);
        EXPECT_TRUE(known);
    }
    std::ostringstream out;
    writeConstraintType(out, 2);
    EXPECT_EQ(out.str(), "weights ");
}

TEST(ConstraintKeywords, UnknownWordsAndEmptyStreams) {
    int code = 5;
    bool known = true;
    std::istringstream in("weightsX");
    // An unknown word is echoed in quotes, the code falls back to 0, and known is cleared.
    EXPECT_EQ(captureStdout([&] { readConstraintType(in, code, &known); }), "unknown enum key on read!\n'weightsX'\n");
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(known);

    std::ostringstream out;
    // Code 8 is past the table: a message is printed and nothing is written.
    EXPECT_EQ(captureStdout([&] { writeConstraintType(out, 8); }), "unknown enum on write!\n");
    EXPECT_EQ(out.str(), "");

    int kind = 1;
    std::istringstream empty("   ");
    // A stream of only spaces makes both readers return 0 without printing.
    EXPECT_EQ(captureStdout([&] {
                  readConstraintType(empty, code);
                  readWeightsFixType(empty, kind);
              }),
              "");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(kind, 0);

    struct Case {
        const char *word;
        int kind;
        const char *message;
    } cases[] = {
        {"fixAllWeights", 0, ""},
        {"fixCornerWeights", 1, ""},
        {"fixCornerWeightsPlus", 1, ""},
        {"fixAll", 0, "unknown weights-String:fixAll\n"},
        {"corner", 0, "unknown weights-String:corner\n"},
    };
    for (const Case &c : cases) {
        std::istringstream w(c.word);
        kind = 7;
        EXPECT_EQ(captureStdout([&] { readWeightsFixType(w, kind); }), c.message) << c.word;
        EXPECT_EQ(kind, c.kind) << c.word;
    }
}

TEST(ConstraintWeights, WriteReadAndEquality) {
    CFixWeightsConstraint corner(weightsConstraint, fixCornerWeights);
    std::ostringstream out;
    corner.write(out);
    EXPECT_EQ(out.str(), "weights fixCornerWeights ");
    std::istringstream in(out.str());
    int code = 0;
    readConstraintType(in, code);
    CFixWeightsConstraint back;
    back.read(in);
    EXPECT_EQ(back.kind, fixCornerWeights);

    // Kind 5 is outside the table, so only the keyword is written.
    CFixWeightsConstraint odd(weightsConstraint, 5);
    std::ostringstream oddOut;
    odd.write(oddOut);
    EXPECT_EQ(oddOut.str(), "weights ");

    // Two weights constraints are equal whatever their kinds; other types differ.
    CFixWeightsConstraint all;
    EXPECT_TRUE(all.isEqual(corner));
    CAllNormalsConstraint base;
    EXPECT_FALSE(all.isEqual(base));
    // The ordering puts the weights constraint before all_normals and not the reverse.
    EXPECT_TRUE(all.lessThan(base));
    EXPECT_FALSE(base.lessThan(all));
    std::ostringstream baseOut;
    base.write(baseOut);
    EXPECT_EQ(baseOut.str(), "all_normals ");
}

TEST(ConstraintGeometry, AreParallel) {
    struct Case {
        Vector a, b;
        bool parallel;
    } cases[] = {
        {Vector(1, 0, 0), Vector(-2, 0, 0), true},
        {Vector(1, 0, 0), Vector(1, 0.01, 0), false},
        {Vector(1, 2, 3), Vector(2, 4, 6.000001), true},
        {Vector(1, 0, 0), Vector(0, 0, 0), false},
        {Vector(0, 0, 0), Vector(0, 0, 0), false},
    };
    // Opposite directions count as parallel, and so does a relative difference of about 1e-6, but
    // a sideways component of 0.01 does not. A zero vector is never parallel, even to itself.
    for (const Case &c : cases) EXPECT_EQ(areParallel(c.a, c.b), c.parallel);
}
