// The NurbsSurf text record: writer, reader, and the two held against each other.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "nurbs/nurbs_surf.h"
#include "nurbs_test_support.h"

using namespace nurbs_test;

namespace {

// A rational 4 x 4 surface whose values survive the text exactly (binary fractions).
NurbsSurf *exactSurface() {
    // The u vector is cubic with nine knots, giving 9 - 3 - 1 = 5 control points. The v vector is
    // quadratic with seven, giving 7 - 2 - 1 = 4, so the net is 5 by 4 with 20 points, indices up
    // to "P 4,3". Its knots 0.5, 1 and 2 are binary fractions.
    const knots u = makeKnots({0, 0, 0, 0, 0.5, 1, 1, 1, 1}, 3), v = makeKnots({0, 0, 0, 1, 2, 2, 2}, 2);
    NurbsSurf *s = new NurbsSurf(&u, &v);
    // Every (i, j) is set. Where i + j is even the weight is 1, otherwise 0.5 * (j + 1); i=1, j=0
    // gives weight 0.5 and point [0.25,-0.125,0], which DamagedRecords edits as text.
    for (int j = 0; j < s->nvCtrlPts(); ++j)
        for (int i = 0; i < s->nuCtrlPts(); ++i)
            s->setControlPointWeighted(i, j, Vector(i * 0.25, j - 0.125 * i, (i + j) % 3 == 0 ? 0.0 : -1.5 * j),
                                       (i + j) % 2 == 0 ? 1.0 : 0.5 * (j + 1));
    // The flag is derived only after all weights are set; the 0.5 weights make it true, as the
    // first test asserts.
    s->rational = NurbsSurf::isRational(s);
    return s;
}

// Holds what readBody returned, the status it left, and everything printed to stdout during the
// read, so error messages can be matched.
struct ReadResult {
    bool ok;
    int status;
    std::string out;
};

// A braced list is evaluated left to right, so the captured output is collected only after
// readBody and status have been taken.
ReadResult readText(const std::string &text) {
    std::istringstream in(text);
    testing::internal::CaptureStdout();
    NurbsSurf s;
    const bool ok = s.readBody(in, false);
    return {ok, s.status, testing::internal::GetCapturedStdout()};
}

}  // namespace

// Write, read back through the stream constructor and write again. The two texts must match byte
// for byte and the evaluated surfaces must agree.
TEST(NurbsRecord, WriteReadWriteIsByteIdentical) {
    std::unique_ptr<NurbsSurf> s(exactSurface());
    ASSERT_TRUE(s->rational);
    s->reverseU();
    // The expected fragment fixes the order: the constraints block, then the "reverse" line, then
    // the u knot header "p=3 n=4".
    s->replaceConstraint(new CFixWeightsConstraint(weightsConstraint, fixCornerWeights));
    const std::string first = checkedTextOf(*s);
    EXPECT_NE(first.find("Begin(Constraints)\n1\nweights fixCornerWeights \nreverse\np=3 n=4"), std::string::npos)
        << first;

    std::istringstream in(first);
    NurbsSurf back(in);
    EXPECT_EQ(back.status, 1);
    EXPECT_TRUE(back.rational);
    // Only u was reversed, so only the u flag may come back set.
    EXPECT_TRUE(back.isReversedU());
    EXPECT_FALSE(back.isReversedV());
    ASSERT_EQ(back.constraints.count, 1);
    EXPECT_EQ(static_cast<CFixWeightsConstraint *>(back.constraints[0])->kind, fixCornerWeights);
    EXPECT_EQ(checkedTextOf(back), first);
    // The samples include both ends of each range and one interior value: u in [0,1], v in [0,2].
    for (double u : {0.0, 0.3, 1.0})
        for (double v : {0.0, 1.2, 2.0}) EXPECT_LT(dist(back.evalPoint(u, v), s->evalPoint(u, v)), 1e-15);
}

// A curve is built with no v vector; its absent direction is written as "p=0 n=0 ClampedEnd
// Uniform" ahead of the points.
TEST(NurbsRecord, LineFormAndPrecision) {
    const knots u = makeKnots(kBezier3, 3);
    NurbsSurf c(&u, nullptr);
    for (int i = 0; i < 4; ++i) c.setControlPoint(i, 0, Vector(i, 0.0, 1.0 / 3.0));
    // Writing may change the global precision but must restore it; 1/3 is expected with 16
    // significant digits.
    const int before = vectorOutputPrecision;
    const std::string text = checkedTextOf(c);
    EXPECT_EQ(vectorOutputPrecision, before);
    EXPECT_NE(text.find("P 0,0 = [0,0,0.3333333333333333] 1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("P 3,0 = [3,0,0.3333333333333333] 1\n"), std::string::npos);
    EXPECT_EQ(text.find("P 0,1"), std::string::npos);  // a curve: one line per u index
    EXPECT_NE(text.find("p=0 n=0 ClampedEnd Uniform\nP 0,0"), std::string::npos);
    EXPECT_EQ(text.find("reverse"), std::string::npos);

    // A reversed v direction is written only for a surface.
    c.reverseV();
    // A curve has no v direction, so reverseV leaves no trace in the text.
    EXPECT_EQ(checkedTextOf(c).find("reverse"), std::string::npos);
    std::istringstream in(text);
    NurbsSurf back(in);
    EXPECT_EQ(back.status, 1);
    EXPECT_EQ(back.nuCtrlPts(), 4);
    EXPECT_TRUE(back.isCurve());
}

// The first text opens with the colour and back-colour lines. Reading keeps them as two comment
// lines, and each later write holds exactly two "#Colour" copies, so a further round trip adds
// nothing.
TEST(NurbsRecord, ColourLinesSettleAtTwoCopies) {
    std::unique_ptr<NurbsSurf> s(exactSurface());
    s->setColour(1, 0.5, 0.25);
    s->setBackColour(0, 0, 1);
    const std::string first = checkedTextOf(*s);
    EXPECT_EQ(first.find("#Colour [1,0.5,0.25]\n#bkColour [0,0,1]\n"), 0u) << first;

    std::istringstream in1(first);
    NurbsSurf second(in1);
    ASSERT_EQ(second.status, 1);
    ASSERT_EQ(second.commentLines.size(), 2u);
    const std::string t2 = checkedTextOf(second);
    std::istringstream in2(t2);
    NurbsSurf third(in2);
    const std::string t3 = checkedTextOf(third);
    EXPECT_EQ(t2, t3);
    size_t count = 0;
    // "#bkColour" does not contain "#Colour" as a substring, so only colour lines are counted.
    for (size_t at = t3.find("#Colour"); at != std::string::npos; at = t3.find("#Colour", at + 1)) ++count;
    EXPECT_EQ(count, 2u);
    EXPECT_TRUE(nearlyEqual(third.colour, Vector(1, 0.5, 0.25)));

    // Other comment lines are not kept.
    std::unique_ptr<NurbsSurf> plain(exactSurface());
    // Of the four comment lines put before the record, only the colour line survives the read.
    std::istringstream in3("# first note\n#second\n#Colour [0,1,0]\n# last\n" + checkedTextOf(*plain));
    NurbsSurf fourth(in3);
    ASSERT_EQ(fourth.commentLines.size(), 1u);
    EXPECT_EQ(fourth.commentLines[0], "#Colour [0,1,0]");
}

// Every point line is moved to a random order with a fixed seed, indented by two spaces and
// followed by a blank line. The reader must place points by their indices and ignore the extra
// whitespace; the rewrite restores the written order.
TEST(NurbsRecord, ControlPointLinesInAnyOrder) {
    std::unique_ptr<NurbsSurf> s(exactSurface());
    const std::string text = checkedTextOf(*s);
    const size_t first = text.find("P ");
    std::vector<std::string> lines;
    std::istringstream body(text.substr(first));
    for (std::string line; std::getline(body, line);) lines.push_back(line);
    std::mt19937 gen(3);
    std::shuffle(lines.begin(), lines.end(), gen);
    std::string shuffled = text.substr(0, first);
    for (const std::string &l : lines) shuffled += "  " + l + "\n\n";
    std::istringstream in(shuffled);
    NurbsSurf back(in);
    EXPECT_EQ(back.status, 1);
    EXPECT_EQ(checkedTextOf(back), text);
}

// write, unlike checkedTextOf, emits the "GeoObject Begin" header carrying the name and layer. The
// stream constructor recognises that header.
TEST(NurbsRecord, HeaderIsFoundByTheProbe) {
    std::unique_ptr<NurbsSurf> s(exactSurface());
    s->setName("patch 1");
    s->layer = 4;
    std::ostringstream out;
    EXPECT_TRUE(s->write(out));
    EXPECT_EQ(out.str().find("GeoObject Begin"), 0u);

    std::istringstream in(out.str());
    NurbsSurf back(in);
    EXPECT_EQ(back.status, 1);
    EXPECT_EQ(std::string(back.identifier.text), std::string(s->identifier.text));
    EXPECT_EQ(back.layer, 4);

    // read: the stream stands after the word "GeoObject"; the answer covers the body too.
    std::istringstream after(out.str().substr(std::string("GeoObject").size()));
    NurbsSurf again;
    EXPECT_TRUE(again.read(after, 0));
    std::string broken = out.str();
    // Dropping the last 20 characters cuts into the final point line, so read must fail and reset
    // status to 0.
    broken.resize(broken.size() - 20);
    std::istringstream cut(broken.substr(std::string("GeoObject").size()));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(again.read(cut, 0));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(again.status, 0);
}

TEST(NurbsRecord, ConstraintWords) {
    std::unique_ptr<NurbsSurf> s(exactSurface());
    const std::string text = checkedTextOf(*s);
    const std::string begin = "Begin(Constraints)\n1\nweights fixAllWeights \n";
    ASSERT_NE(text.find(begin), std::string::npos);

    // is_simple_geometry is reported and skipped.
    std::string simple = text;
    // The count 2 covers the unknown word and the real constraint. The unknown one is printed and
    // skipped, leaving one constraint.
    simple.replace(simple.find(begin), begin.size(), "Begin(Constraints)\n2\nis_simple_geometry\nweights fixCornerWeights \n");
    std::istringstream in(simple);
    testing::internal::CaptureStdout();
    NurbsSurf back(in);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "unKnown constraint is_simple_geometry  found.\n");
    EXPECT_EQ(back.status, 1);
    ASSERT_EQ(back.constraints.count, 1);
    EXPECT_EQ(static_cast<CFixWeightsConstraint *>(back.constraints[0])->kind, fixCornerWeights);
}

TEST(NurbsRecord, DamagedRecords) {
    std::unique_ptr<NurbsSurf> s(exactSurface());
    const std::string good = checkedTextOf(*s);
    // Edits the first occurrence in the good text and flags a pattern that is not found, so a
    // stale case cannot pass silently.
    auto replaced = [&](const std::string &from, const std::string &to) {
        std::string t = good;
        const size_t at = t.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        t.replace(at, from.size(), to);
        return t;
    };
    const std::string lastLine = "P 4,3 = ";
    // Cuts the record just before the last point, i=4 j=3.
    const std::string truncated = good.substr(0, good.find(lastLine));
    struct Case {
        std::string text, message;
    } cases[] = {
        {truncated, "c!= 'P' '' id="},
        {truncated + "Q 4,3 = [0,0,0] 1\nnext record\n", "c!= 'P' 'Q' id="},
        {replaced("P 1,0 =", "P 1;0 ="), " c!= ,\n"},
        {replaced("P 1,0 =", "P 1,0 :"), " c!= =\n"},
        {replaced("P 1,0 = [", "P 1,0 = [x"), "format error/empty number reading vector:"},
        {replaced("P 1,0 = [0.25,-0.125,0] 0.5", "P 1,0 = [0.25,-0.125] 0.5"), "i=1 j=0 pin="},
        {replaced("P 1,0 =", "P 9,0 ="), "control point index out of the net: i=9 j=0\n"},
        {replaced("P 1,0 =", "P -1,0 ="), "control point index out of the net: i=-1 j=0\n"},
        {replaced("P 1,0 =", "P 2,0 ="), "control point given twice: i=2 j=0\n"},
        {replaced("P 1,0 = [0.25,-0.125,0] 0.5", "P 1,0 = [0.25,-0.125,0] 0"), "invalid weight: i=1 j=0 w=0\n"},
        {replaced("p=3 n=4", "p=3 n=x"), "unheahlthy uknots.\n"},
        {replaced("p=2 n=3", "p=-2 n=3"), "unheahlthy vknots.\n"},
        {replaced("weights fixAllWeights", "whatever fixAllWeights"), "unknown enum key on read!\n'whatever'\n"},
        // A boundary record cut after its position reads the knot line as its data.
        {replaced("weights fixAllWeights", "boundary uvSouth"), "unknown enum key on read!\n'p=3'\n"},
        {"#" + std::string(1100, 'x') + "\n" + good, "unheahlthy uknots.\n"},
        {replaced("\n0.5 1\n", "\n1.5 1\n"), "knot values do not ascend: Knot=1 after 1.5, setting isHealthy to false\n"
                                             "unheahlthy uknots.\n"},
    };
    // Each damaged text must make readBody fail with status 0 and print its message.
    for (const Case &c : cases) {
        const ReadResult r = readText(c.text);
        EXPECT_FALSE(r.ok) << c.message;
        EXPECT_EQ(r.status, 0) << c.message;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << "expected '" << c.message << "' in '" << r.out << "'";

        // readInto leaves its target as it was.
        std::unique_ptr<NurbsSurf> target(exactSurface());
        target->setColour(0, 1, 0);
        const std::string before = checkedTextOf(*target);
        std::istringstream in(c.text);
        testing::internal::CaptureStdout();
        EXPECT_FALSE(target->readInto(in));
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(checkedTextOf(*target), before);
    }
    // The "c!= 'P' " report is followed by ten "c=" lines.
    const ReadResult r = readText(truncated + "Qabcdefghijkl");
    EXPECT_NE(r.out.find("\nc=a\nc=b\nc=c\nc=d\nc=e\nc=f\nc=g\nc=h\nc=i\nc=j\n"), std::string::npos) << r.out;
    // A weight of any sign other than 0 is legal.
    EXPECT_TRUE(readText(replaced("P 1,0 = [0.25,-0.125,0] 0.5", "P 1,0 = [0.25,-0.125,0] -0.5")).ok);
}

TEST(NurbsRecord, RecordThatEndsTheStreamIsReadWhole) {
    std::unique_ptr<NurbsSurf> s(exactSurface());
    std::string good = checkedTextOf(*s);
    const std::string trimmed = good.substr(0, good.find_last_not_of("\n \t") + 1);
    // The compact form has both knot headers on one line and no spaces around '=' or before the
    // weight. Degree 0 with n=0 means exactly one control point.
    const std::string point = "p=0 n=0 ClampedEnd Uniform p=0 n=0 ClampedEnd Uniform P 0,0=[0,0,0]1";
    const struct {
        std::string text;
        int points;
    } cases[] = {
        {point, 1},
        {point + "\n", 1},
        {point + "  \n\n", 1},
        {trimmed, 20},
        {good, 20},
    };
    // Each text, with or without trailing newlines or spaces, must read whole.
    for (const auto &c : cases) {
        const ReadResult r = readText(c.text);
        EXPECT_TRUE(r.ok) << c.text << r.out;
        EXPECT_EQ(r.status, 1) << c.text;

        std::unique_ptr<NurbsSurf> target(new NurbsSurf());
        std::istringstream in(c.text);
        testing::internal::CaptureStdout();
        EXPECT_TRUE(target->readInto(in)) << c.text;
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(target->nuCtrlPts() * target->nvCtrlPts(), c.points) << c.text;
        // Reading up to the end of the stream must not leave it in a failed state.
        EXPECT_FALSE(in.fail()) << c.text;
        // The full surfaces must rewrite exactly as the source writes.
        if (c.points == 20) {
            EXPECT_EQ(checkedTextOf(*target), checkedTextOf(*s));
        }
    }
}

TEST(NurbsRecord, WriterReportsAKnotVectorItCannotWrite) {
    std::unique_ptr<NurbsSurf> s(exactSurface());
    // Without a v vector the writer returns false but leaves the stream's fail state clear.
    delete s->vKnots;
    s->vKnots = nullptr;
    std::ostringstream out;
    EXPECT_FALSE(s->writeText(out));
    EXPECT_FALSE(out.fail());
}
