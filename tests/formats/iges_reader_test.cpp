// IGES reader: records and tokens, the sections, entity conversion, hostile files.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "formats/iges_entities.h"
#include "formats/iges_reader.h"
#include "iges_fixture.h"
#include "nurbs/nurbs_surf.h"
#include "support/capture_output.h"
#include "support/debug_dir.h"
#include "toolbox/topology.h"

using namespace IGES_VANTREL;
using igesfixture::Builder;
using igesfixture::Entity;
using igesfixture::record;
using testsupport::captureStdout;
using testsupport::countOf;

namespace {

// Gives each test a scratch folder named "igesread" and helpers that write a text there and read
// it with an IGESistream while standard output is captured.
class IgesReaderTest : public ::testing::Test {
protected:
    debugdir::ScratchDir dir{"igesread"};

    // With the default name every call overwrites the same file, so a path must be used before the
    // next write.
    std::string file(const std::string &text, const std::string &name = "test.igs")
    {
        const std::string path = dir.path + "/" + name;
        igesfixture::writeText(path, text);
        return path;
    }

    // Reads the text; answers what the reader printed.
    std::string read(IGESistream &reader, const std::string &text, bool *answer = nullptr)
    {
        const std::string path = file(text);
        bool ok = false;
        // readFile's answer is kept apart from the captured text, so a test can check both the
        // result and what was printed.
        const std::string out = captureStdout([&] { ok = reader.readFile(path.c_str()); });
        if (answer)
            *answer = ok;
        return out;
    }

    // The converted curve or surface of a 100, 110, 126 or 128 entry; null without one.
    static NurbsSurf *geometryOf(const IGESistream &reader, int number)
    {
        // Arcs (100) and lines (110) hold their curve in the parameter object itself; every other
        // type goes through nurbsOf, and a failed cast gives null.
        const CBasisIges *entry = reader.findDirectoryEntry(number);
        if (!entry || !entry->parameters)
            return nullptr;
        if (const CIges100 *arc = dynamic_cast<const CIges100 *>(entry->parameters))
            return dynamic_cast<NurbsSurf *>(arc->arc);
        if (const CIges110 *line = dynamic_cast<const CIges110 *>(entry->parameters))
            return dynamic_cast<NurbsSurf *>(line->line);
        return dynamic_cast<NurbsSurf *>(reader.nurbsOf(entry));
    }

    // Whether every homogeneous control point value and every knot of the geometry read is finite.
    static bool allGeometryFinite(const IGESistream &reader)
    {
        // Visits every directory entry, skips those without geometry, and tests every component of
        // each homogeneous control point with std::isfinite.
        for (int i = 0; i < reader.directoryTable.size(); ++i) {
            const NurbsSurf *s = geometryOf(reader, reader.directoryTable[i]->number);
            if (!s)
                continue;
            for (int v = 0; v < s->nvCtrlPts(); ++v)
                for (int u = 0; u < s->nuCtrlPts(); ++u) {
                    const Vector h = s->homogeneousControlPoint(u, v);
                    for (int k = 0; k < h.n; ++k)
                        if (!std::isfinite(h[k]))
                            return false;
                }
        }
        return true;
    }

    // The geometry of the entity with the directory number, taken over by the caller.
    static NurbsSurf *takeNurbs(IGESistream &reader, int number)
    {
        CBasisIges *entry = reader.findDirectoryEntry(number);
        // Entries that are absent, or whose parameters are not a CIgesNurbs, give null.
        CIgesNurbs *nurbs = entry ? dynamic_cast<CIgesNurbs *>(entry->parameters) : nullptr;
        if (!nurbs)
            return nullptr;
        NurbsSurf *s = dynamic_cast<NurbsSurf *>(nurbs->geometry);
        // Clearing the field detaches the geometry from the entry; the tests then delete the
        // returned surface themselves.
        nurbs->geometry = nullptr;
        return s;
    }
};

}  // namespace

TEST(IgesLexical, NumbersAndDelimiters)
{
    struct RealCase {
        const char *text;
        double value;
        int cursor;
    };
    // The exponent may be written D, d or E. The cursor stops on a following delimiter rather than
    // after it. "3.D1" is read as 3 times 10 = 30 after four characters.
    for (const RealCase &c : {RealCase{"1.5D-3,", 0.0015, 6}, RealCase{"1.5d-3", 0.0015, 6}, RealCase{"1.5E-3", 0.0015, 6},
                              RealCase{" -.25;", -0.25, 5}, RealCase{"+7", 7.0, 2}, RealCase{"12", 12.0, 2},
                              RealCase{"-1.25E+2", -125.0, 8}, RealCase{"3.D1", 30.0, 4}}) {
        int pos = 0;
        EXPECT_NEAR(c.value, IGESistream::parseReal(c.text, pos), 1e-15) << c.text;
        EXPECT_EQ(c.cursor, pos) << c.text;
    }
    struct IntCase {
        const char *text;
        int value;
        int cursor;
    };
    // Leading blanks are skipped. An empty field gives absentInt with the cursor left on the ','
    // (2). Eleven digits clamp to 2147483647, but the cursor still passes all 11.
    for (const IntCase &c : {IntCase{"  42,", 42, 4}, IntCase{"-17", -17, 3}, IntCase{"+7", 7, 2}, IntCase{"  ,", absentInt, 2},
                             IntCase{"", absentInt, 0}, IntCase{"99999999999", 2147483647, 11}}) {
        int pos = 0;
        EXPECT_EQ(c.value, IGESistream::parseInt(c.text, pos)) << c.text;
        EXPECT_EQ(c.cursor, pos) << c.text;
    }
    // Starting on the ',' at index 1, parseReal finds no number and answers absentReal without
    // moving.
    int pos = 1;
    EXPECT_EQ(absentReal, IGESistream::parseReal(" ,", pos));
    EXPECT_EQ(1, pos);
    // The answer is the index of the next token: "  , 5" passes two blanks, the comma and one more
    // blank to reach 4. For " ;" it stops on the ';' at 1, so the record delimiter is not
    // consumed.
    EXPECT_EQ(4, IGESistream::skipDelimiter("  , 5"));
    EXPECT_EQ(1, IGESistream::skipDelimiter(" ;"));
    char word[80];
    pos = 0;
    // copyWord skips the leading blanks and copies the run of letters and digits, stopping on the
    // space at index 7.
    IGESistream::copyWord(word, "  Abc12 x", pos);
    EXPECT_STREQ("Abc12", word);
    EXPECT_EQ(7, pos);
}

TEST_F(IgesReaderTest, RecordsAndTokens)
{
    // A hand-built P record: 16 characters of parameters padded to 64 columns, then back pointer 1
    // in columns 65-72, then the letter and sequence 0000001. The strlen check below shows the
    // record then holds only those 64 data columns.
    const std::string p = std::string("110,5,,7,1.5D-3;").append(48, ' ') + "       1P0000001";
    const std::string path = file(p + "\n" + record("", 'G', 1) + "\n");
    IGESistream reader;
    ASSERT_TRUE(reader.openRecords(path.c_str()));
    ASSERT_TRUE(reader.readRecord());
    EXPECT_EQ('P', reader.letter);
    EXPECT_EQ(1, reader.sequenceNumber);
    EXPECT_EQ(1, reader.backPointer);
    EXPECT_EQ(64u, std::strlen(reader.record));
    EXPECT_TRUE(reader.recordHasTerminator());
    EXPECT_EQ(110, reader.readEntityType(false));
    EXPECT_EQ(5, reader.readInt(false));
    EXPECT_EQ(absentInt, reader.readInt(false));
    EXPECT_EQ(7, reader.readInt(false));
    EXPECT_DOUBLE_EQ(0.0015, reader.readReal());
    // The terminator ended the entity, so there is no further type. readEntityType prints the
    // absent value as an unknown id and answers -1.
    std::string out = captureStdout([&] { EXPECT_EQ(-1, reader.readEntityType(false)); });
    EXPECT_EQ("unknown id=-2147483647\n", out);
}

TEST_F(IgesReaderTest, HollerithAcrossRecords)
{
    struct Case {
        const char *name;
        std::string first, second;
        const char *expected;
    };
    // In the first case 69 blanks put "13H" in columns 70-72, so all 13 characters, comma
    // included, come from the next record, and the count rather than the ',' ends the text. In the
    // second case the 1 in column 72 and the 5 on the next record make the count 15. A bare ',' is
    // an empty field.
    const std::vector<Case> cases = {
        {"text continues in column 1", std::string(69, ' ') + "13H", "Hello, World!,", "Hello, World!"},
        {"count split across records", std::string(71, ' ') + "1", "5HFifteen chars!!,", "Fifteen chars!!"},
        {"empty field", ",", "", nullptr},
    };
    for (const Case &c : cases) {
        const std::string path = file(record(c.first, 'G', 1) + "\n" + record(c.second, 'G', 2) + "\n");
        IGESistream reader;
        ASSERT_TRUE(reader.openRecords(path.c_str()));
        ASSERT_TRUE(reader.readRecord());
        // The text comes back in a new[] buffer, or null for an empty field; delete[] handles
        // both.
        char *text = reader.readHollerith(true);
        if (c.expected) {
            ASSERT_NE(nullptr, text) << c.name;
            EXPECT_STREQ(c.expected, text) << c.name;
        } else {
            EXPECT_EQ(nullptr, text) << c.name;
        }
        delete[] text;
    }
}

TEST_F(IgesReaderTest, TerminateCounts)
{
    // The T record always claims 3 S records, so with extraS = 1 the counts disagree and the
    // warning should appear once.
    auto text = [](int extraS) {
        std::string t;
        for (int i = 1; i <= 3 + extraS; ++i)
            t += record("start", 'S', i) + "\n";
        for (int i = 1; i <= 4; ++i)
            t += record("", 'G', i) + "\n";
        for (int i = 1; i <= 2; ++i)
            t += record("", 'D', i) + "\n";
        for (int i = 1; i <= 5; ++i)
            t += record("", 'P', i) + "\n";
        return t + record("S      3G      4D      2P      5", 'T', 1) + "\n";
    };
    for (int extra : {0, 1}) {
        const std::string path = file(text(extra));
        IGESistream reader;
        ASSERT_TRUE(reader.openRecords(path.c_str()));
        const std::string out = captureStdout([&] {
            while (reader.readRecord()) {
            }
        });
        EXPECT_EQ(extra, countOf(out, "inconsistent counts for this igs - file \n")) << out;
        // totalCount counts every record, the T record included: 3 + 4 + 2 + 5 + 1 = 15, plus the
        // extra S.
        EXPECT_EQ(15 + extra, reader.totalCount);
    }
}

TEST_F(IgesReaderTest, SectionsStatisticAndMessages)
{
    Builder b;
    // The surface's parameter text is 78 characters, so it spills into P records 1 and 2; each
    // 50-character curve fits in one record.
    b.add({128, "128,1,1,1,1,0,0,1,0,0,0,0,1,1,0,0,1,1,1,1,1,1,0,0,0,1,0,0,0,1,0,1,1,0,0,1,0,1;"});
    b.add({126, "126,1,1,0,0,1,0,0,0,1,1,1,1,0,0,0,1,0,0,0,1,0,0,0;"});
    b.add({126, "126,1,1,0,0,1,0,0,0,1,1,1,1,0,0,0,0,2,0,0,1,0,0,0;"});
    // The same file is read with "\n" and with "\r\n" line ends; no unknown-section message shows
    // that the CR is not taken for a section letter.
    for (const char *lineEnd : {"\n", "\r\n"}) {
        IGESistream reader;
        bool answer = false;
        const std::string out = read(reader, b.text(lineEnd), &answer);
        EXPECT_TRUE(answer);
        EXPECT_EQ(0, countOf(out, "has a trafo."));
        EXPECT_EQ(1, countOf(out, "Terminate Section found.\n"));
        EXPECT_EQ(0, countOf(out, "unknonw IGES Section '"));
        // Unit flag 2 with the name 2HMM from the standard global section yields this unit line
        // once.
        EXPECT_EQ(1, countOf(out, "mm\tMM\n"));
        // The statistic prints count, type and form ordered by type, so the two 126 curves come
        // before the 128 surface even though the surface is first in the file.
        EXPECT_NE(std::string::npos, out.find("Iges Entity Statistic:\n   2\t126 Form=0\n   1\t128 Form=0\n\n")) << out;
        EXPECT_EQ(',', reader.parameterDelimiter);
        EXPECT_EQ(';', reader.recordDelimiter);
        EXPECT_EQ(0, reader.getPoints().size());
        ASSERT_EQ(3, reader.directoryTable.size());
        // Builder gives directory numbers 1, 3 and 5, so entry 3 is the first curve.
        const CBasisIges *e = reader.findDirectoryEntry(3);
        ASSERT_NE(nullptr, e);
        EXPECT_EQ(126, e->type);
        EXPECT_EQ(3, e->parameterPointer);  // the surface takes two P records
        EXPECT_EQ(0, e->structure);
        EXPECT_EQ(0, e->transformation);
        EXPECT_EQ(1, e->parameterLineCount);
        for (int number : {1, 3, 5}) {
            NurbsSurf *s = takeNurbs(reader, number);
            ASSERT_NE(nullptr, s) << number;
            // Only entity 1 is the 128 surface; 3 and 5 are curves.
            EXPECT_EQ(number == 1, s->isSurface());
            delete s;
        }
    }
}

TEST_F(IgesReaderTest, GlobalSectionDelimiters)
{
    struct Case {
        std::string first;
        const char *message;
    };
    for (const Case &c : {Case{"1H,,1H;,", nullptr}, Case{"1H,;1H;,", "incompatible delims.\n"}}) {
        Builder b;
        // The first 8 characters, the two delimiter Holleriths, are replaced and the rest of the
        // record is kept. In the second case a ';' follows the first Hollerith where the newly
        // declared ',' is expected; the message is printed and the delimiters stay ',' and ';'.
        b.global[0] = c.first + b.global[0].substr(8);
        IGESistream reader;
        const std::string out = read(reader, b.text());
        EXPECT_EQ(c.message ? 1 : 0, countOf(out, "incompatible delims."));
        EXPECT_EQ(',', reader.parameterDelimiter);
        EXPECT_EQ(';', reader.recordDelimiter);
    }
}

TEST_F(IgesReaderTest, OddDirectorySectionDropsTheLastEntry)
{
    Builder b;
    b.add({116, "116,1,2,3;"});
    b.add({116, "116,4,5,6;"});
    std::vector<std::string> records = b.records();
    // Records: S, 3 G, 4 D, 2 P, T; the last D record goes.
    records.erase(records.begin() + 7);
    std::string text;
    for (const std::string &r : records)
        text += r + "\n";
    IGESistream reader;
    const std::string out = read(reader, text);
    EXPECT_EQ(1, reader.directoryTable.size());
    // The first P record went with the dropped entry; the second has no directory entry.
    EXPECT_EQ(1, countOf(out, "DEEntry not found !"));
    EXPECT_EQ(0, reader.getPoints().size());
}

TEST_F(IgesReaderTest, PointsCopiousDataLinesAndSkippedTypes)
{
    Builder b;
    // "3E1" is read as 30.
    b.add({116, "116,1.5,-2,3E1;"});
    // Flag 2 with N = 3 keeps nine values as triples; the same text with form 12 keeps none
    // (values size 0 below).
    b.add({106, "106,2,3,1,2,3,4,5,6,7,8,9;", 2});
    b.add({106, "106,2,3,1,2,3,4,5,6,7,8,9;", 12});
    b.add({110, "110,0,0,0,3,4,0;"});
    b.add({108, "108,0,0,1,0,0,0,0,0,0,0;"});
    b.add({102, "102,3,1,7,99;"});
    b.add({122, "122,77,0,0,1;"});
    IGESistream reader;
    const std::string out = read(reader, b.text());
    ZQ::List<CIges116 *> points = reader.getPoints();
    ASSERT_EQ(1, points.size());
    EXPECT_DOUBLE_EQ(1.5, points[0]->X);
    EXPECT_DOUBLE_EQ(-2.0, points[0]->Y);
    EXPECT_DOUBLE_EQ(30.0, points[0]->Z);
    ZQ::List<CIges106 *> copious = reader.getCopiousData();
    ASSERT_EQ(2, copious.size());
    EXPECT_EQ(9, copious[0]->values.size());
    EXPECT_DOUBLE_EQ(9.0, copious[0]->values[8]);
    EXPECT_EQ(0, copious[1]->values.size());
    // The line is the fourth entity, directory number 7. Its ends (0, 0, 0) and (3, 4, 0) give
    // length 5 and a degree-1 curve with two control points, reaching (3, 4, 0) at u = 1.
    const CIges110 *line = dynamic_cast<CIges110 *>(reader.findDirectoryEntry(7)->parameters);
    ASSERT_NE(nullptr, line);
    EXPECT_DOUBLE_EQ(5.0, line->length);
    NurbsSurf *curve = dynamic_cast<NurbsSurf *>(line->line);
    ASSERT_NE(nullptr, curve);
    EXPECT_EQ(1, curve->uKnots->p);
    EXPECT_EQ(2, curve->nuCtrlPts());
    EXPECT_NEAR(0.0, norm(vectorDifference(curve->evalPoint(1.0, 0.0), Vector(3.0, 4.0, 0.0))), 1e-15);
    EXPECT_EQ(1, countOf(out, "skipping entity=(108) Plane\n"));
    // The composite lists 1, 7 and 99. Entity 99 does not exist, so one resolve error is printed
    // and the two members that do exist remain, in the listed order.
    ZQ::List<CIges102 *> composites = reader.getCompositeCurves();
    ASSERT_EQ(1, composites.size());
    ZQ::List<CBasisIges *> members = composites[0]->members();
    ASSERT_EQ(2, members.size());
    EXPECT_EQ(1, members[0]->number);
    EXPECT_EQ(7, members[1]->number);
    EXPECT_EQ(1, countOf(out, "resolve error.\n"));
}

TEST(IgesKnots, DropFullMultiplicityKnots)
{
    struct Case {
        const char *name;
        std::vector<double> knots;
        int K, M;
        std::vector<int> dropped;
        int finalK;
    };
    // K is the last control point index and M the degree, so a vector holds K + M + 2 knots (7 + 3
    // + 2 = 12). An interior run of M + 1 = 4 equal knots loses one, at index 4, and K drops to 6.
    // Knots within 5e-9 of each other count as equal. End runs of M + 1 stay, a start run of five
    // loses one at index 1, and an interior run of M stays.
    const std::vector<Case> cases = {
        {"interior run of four", {0, 0, 0, 0, 0.5, 0.5, 0.5, 0.5, 1, 1, 1, 1}, 7, 3, {4}, 6},
        {"within 5e-9", {0, 0, 0, 0, 0.5, 0.5, 0.5 + 4e-9, 0.5, 1, 1, 1, 1}, 7, 3, {4}, 6},
        {"clamped cubic kept", {0, 0, 0, 0, 1, 1, 1, 1}, 3, 3, {}, 3},
        {"start of five loses one", {0, 0, 0, 0, 0, 1, 1, 1, 1}, 4, 3, {1}, 3},
        {"run of three kept", {0, 0, 0, 0, 0.5, 0.5, 0.5, 1, 1, 1, 1}, 6, 3, {}, 6},
    };
    for (const Case &c : cases) {
        Vector values(c.knots.data(), static_cast<int>(c.knots.size()));
        int K = c.K;
        ZQ::List<int> dropped;
        // The answer is true exactly when a knot went. The vector is resized so values.n is K + M
        // + 2 for the new K.
        EXPECT_EQ(!c.dropped.empty(), dropFullMultiplicityKnots(values, K, c.M, dropped)) << c.name;
        EXPECT_EQ(c.finalK, K) << c.name;
        EXPECT_EQ(K + c.M + 2, values.n) << c.name;
        ASSERT_EQ(static_cast<int>(c.dropped.size()), dropped.size()) << c.name;
        for (int i = 0; i < dropped.size(); ++i)
            EXPECT_EQ(c.dropped[i], dropped[i]) << c.name;
    }
}

TEST_F(IgesReaderTest, CurveLosesAKnotAndAControlPoint)
{
    // A cubic with K = 7: knots 0 four times, 0.5 four times and 1 four times; eight weights of 1;
    // control points (i, i*i, 0) for i from 0 to 7; then the range 0 to 1 and the normal 0, 0, 1.
    std::string text = "126,7,3,0,0,1,0,0,0,0,0,0.5,0.5,0.5,0.5,1,1,1,1,";
    for (int i = 0; i < 8; ++i)
        text += "1,";
    for (int i = 0; i < 8; ++i)
        text += std::to_string(i) + "," + std::to_string(i * i) + ",0,";
    text += "0,1,0,0,1;";
    Builder b;
    b.add({126, text});
    IGESistream reader;
    read(reader, b.text());
    NurbsSurf *curve = takeNurbs(reader, 1);
    ASSERT_NE(nullptr, curve);
    // Dropping knot 4 also removes the fifth control point, the one with x = 4, leaving seven.
    // uKnots->n then equals the new K, 6.
    EXPECT_EQ(6, curve->uKnots->n);
    EXPECT_EQ(7, curve->nuCtrlPts());
    const double expectedX[7] = {0, 1, 2, 3, 5, 6, 7};
    for (int i = 0; i < 7; ++i)
        EXPECT_DOUBLE_EQ(expectedX[i], curve->cartesianControlPointValue(i, 0)[0]) << i;
    EXPECT_EQ("# Iges Curve Entity=1", curve->commentLines.back());
    delete curve;
}

TEST_F(IgesReaderTest, DeficientSurfaceKnots)
{
    Builder b;
    // The u knots 1, 0, 0, 1 lose their inner double knot and leave too few for degree 1.
    b.add({128, "128,1,1,1,1,0,0,1,0,0,1,0,0,1,0,0,1,1,1,1,1,1,0,0,0,1,0,0,0,1,0,1,1,0,0,1,0,1;"});
    IGESistream reader;
    // The global print precision is saved to check that printing the deficient knot vector leaves
    // it as it was.
    const int precision = vectorOutputPrecision;
    const std::string out = read(reader, b.text());
    EXPECT_EQ(1, countOf(out, "Deficient u-knotVector nu=0 p=1\n[1,0,1]\n")) << out;
    EXPECT_EQ(0, countOf(out, "Deficient v-knotVector"));
    EXPECT_EQ(1, countOf(out, "u0=0 v0=0u1=1 v1=1\n"));
    // The surface with a deficient knot vector keeps no geometry.
    EXPECT_EQ(nullptr, reader.nurbsOf(reader.findDirectoryEntry(1)));
    EXPECT_EQ(precision, vectorOutputPrecision);
}

TEST_F(IgesReaderTest, HostileFiles)
{
    Builder good;
    good.add({126, "126,1,1,0,0,1,0,0,0,1,1,1,1,0,0,0,1,0,0,0,1,0,0,0;"});
    const std::string goodText = good.text();
    // Each helper builds a whole file: one 126 entity, a replaced first G record, or one entity of
    // any type.
    auto withEntity = [](const std::string &parameters) {
        Builder b;
        b.add({126, parameters});
        return b.text();
    };
    auto withGlobal = [](const std::string &first) {
        Builder b;
        b.global[0] = first;
        return b.text();
    };
    auto withType = [](int type, const std::string &parameters) {
        Builder b;
        b.add({type, parameters});
        return b.text();
    };
    struct Case {
        const char *name;
        std::string text;
        const char *message;  // expected once in the output
        bool refused = false;  // entity 1 ends without geometry
        int faces = -1;        // the trimmed faces kept (-1: not counted)
    };
    // Parameter numbers leave out the type. For a 126 entity K and M are 1 and 2 and the four
    // flags are 3 to 6, so with K = M = 1 the knots are 7 to 10, the weights 11 and 12 and the
    // control points 13 to 18. Parameter 9 is therefore the third knot and 14 the y of the first
    // point; the cut-short curve stops after 16. The K + M + 2 case needs 55 knots from text that
    // holds far fewer, and 40000 by 40000 control points is far beyond the file.
    const std::vector<Case> cases = {
        {"cut inside a P record", goodText.substr(0, goodText.find("126,1,1") + 20), nullptr},
        {"negative Hollerith count", withGlobal("1H,,1H;,-5HTest,"), "Hollerith count -5 exceeds the rest of the file"},
        {"oversized Hollerith count", withGlobal("1H,,1H;,99999999H,"), "Hollerith count 99999999 exceeds"},
        {"huge K", withEntity("126,2147483647,3,0,0,1,0,0,0;"), "NURBS curve count"},
        {"K + M + 2 beyond the text", withEntity("126,50,3,0,0,1,0,0,0,0,0,1,1,1,1;"), "NURBS curve count"},
        {"negative M", withEntity("126,3,-4,0,0,1,0,0,0;"), "NURBS curve count -4 is negative"},
        {"surface counts beyond the text", [] {
             Builder b;
             b.add({128, "128,40000,40000,3,3,0,0,1,0,0,0,0,0,0,1,1,1,1;"});
             return b.text();
         }(), "NURBS surface count"},
        {"copious count beyond the text", [] {
             Builder b;
             b.add({106, "106,2,2147483647,1,2,3;", 2});
             return b.text();
         }(), "copious data count"},
        {"500-character line", goodText + std::string(500, 'x') + "\n", "unknonw IGES Section 'x'"},
        {"no T record", goodText.substr(0, goodText.rfind("S      1G")), nullptr},
        {"back pointer to nothing", [] {
             // Builder with no entities writes no D records, so the appended P record's back
             // pointer 9 names no directory entry.
             std::string t = Builder().text();
             return t.substr(0, t.rfind("S      1G")) + record(std::string("116,1,2,3;").append(55, ' ') + "      9", 'P', 1) + "\n";
         }(), "DEEntry not found !"},
        {"surface counts of the largest int",
         withType(128, "128,2147483647,2147483647,1,1,0,0,1,0,0,0,0,1,1,0,0,1,1,1,1,1,1;"),
         "NURBS surface count 2147483647 exceeds the rest of the file", true},
        {"surface counts absent", withType(128, "128,,,1,1,0,0,1,0,0,0,0,1,1,0,0,1,1,1,1,1,1;"),
         "NURBS surface count is absent", true},
        {"curve count absent", withEntity("126,,1,0,0,1,0,0,0,1,1,1,1,0,0,0,1,0,0,0,1;"), "NURBS curve count is absent",
         true},
        {"zero weight of a curve", withEntity("126,1,1,0,0,1,0,0,0,1,1,1,0,0,0,0,1,0,0,0,1;"),
         "NURBS curve entity 1: weight 0 is not positive", true},
        {"negative weight of a curve", withEntity("126,1,1,0,0,1,0,0,0,1,1,-2,1,0,0,0,1,0,0,0,1;"),
         "NURBS curve entity 1: weight -2 is not positive", true},
        {"zero weight of a surface",
         withType(128, "128,1,1,1,1,0,0,1,0,0,0,0,1,1,0,0,1,1,1,1,0,1,0,0,0,1,0,0,0,1,0,1,1,0,0,1,0,1;"),
         "NURBS surface entity 1: weight 0 is not positive", true},
        {"empty knot of a curve", withEntity("126,1,1,0,0,1,0,0,0,,1,1,1,1,0,0,0,1,0,0,0,1;"),
         "NURBS curve entity 1: parameter 9 is empty or not a finite number", true},
        {"empty coordinate of a curve", withEntity("126,1,1,0,0,1,0,0,0,1,1,1,1,0,,0,1,0,0,0,1;"),
         "NURBS curve entity 1: parameter 14 is empty or not a finite number", true},
        {"unparsable coordinate of a curve", withEntity("126,1,1,0,0,1,0,0,0,1,1,1,1,0,x,0,1,0,0,0,1;"),
         "NURBS curve entity 1: parameter 14 is empty or not a finite number", true},
        {"coordinate beyond the doubles", withEntity("126,1,1,0,0,1,0,0,0,1,1,1,1,0,1E400,0,1,0,0,0,1;"),
         "NURBS curve entity 1: parameter 14 is empty or not a finite number", true},
        {"curve cut short", withEntity("126,1,1,0,0,1,0,0,0,1,1,1,1,0,0,0,1;"),
         "NURBS curve entity 1: parameter 17 is empty or not a finite number", true},
        {"empty domain of a surface",
         withType(128, "128,1,1,1,1,0,0,1,0,0,0,0,1,1,0,0,1,1,1,1,1,1,0,0,0,1,0,0,0,1,0,1,1,0,0,,0,1;"),
         "NURBS surface entity 1: parameter 35 is empty or not a finite number", true},
        {"empty field of an arc", withType(100, "100,5,10,,12,0,10,2;"),
         "circular arc entity 1: parameter 3 is empty or not a finite number", true},
        {"arc cut short", withType(100, "100,5,10,0,12,0;"),
         "circular arc entity 1: parameter 6 is empty or not a finite number", true},
        {"empty field of a line", withType(110, "110,0,0,0,1,,0;"),
         "line entity 1: parameter 5 is empty or not a finite number", true},
        {"planar curve without its normal", withEntity("126,1,1,1,0,1,0,0,0,1,1,1,1,0,0,0,1,0,0,0,1,,,;"), nullptr},
        {"incomplete transformation", [] {
             Builder b;
             // The transformation is entity 1 with parameter 7 (R23) empty; the line at 3 refers
             // to it.
             const int turn = b.add({124, "124,0,-1,0,5,1,0,,0,0,0,1,0;"});
             b.add({110, "110,1,0,0,2,0,0;", 0, turn});
             return b.text();
         }(), "transformation entity 1: parameter 7 is empty or not a finite number"},
        {"line moved beyond the doubles", [] {
             Builder b;
             // Scaling the line's point at 1E300 by 1E300 overflows the doubles, so the message
             // names the line, entity 3, not the transformation.
             const int scale = b.add({124, "124,1E300,0,0,0,0,1,0,0,0,0,1,0;"});
             b.add({110, "110,1E300,0,0,0,0,0;", 0, scale});
             return b.text();
         }(), "line entity 3: control points beyond the doubles"},
        {"arc beyond the doubles", withType(100, "100,0,0,0,1.5E308,0,-1.5E308,0;"),
         "circular arc entity 1: control points beyond the doubles", true},
        {"trimmed surface on a curve", [] {
             Builder b;
             // The 144 entity's surface pointer names entity 1, which is a curve, so no face is
             // kept.
             b.add({126, "126,1,1,0,0,1,0,0,0,1,1,1,1,0,0,0,1,0,0,0,1;"});
             b.add({144, "144,1,1,0,0;"});
             return b.text();
         }(), "trimmed surface 3: its surface 1 is no surface (a parameter direction is empty); no face\n", false, 0},
        {"trimmed plane with a coordinate of 1E308", [] {
             Builder b;
             // The entities are numbered as follows. Entity 1 is the surface with one coordinate
             // at 1E308. Entity 3 is a degree-1 square boundary in parameter space. Entity 5 is
             // the 142 curve on surface 1 with boundary 3. Entity 7 is the trimmed surface with
             // outer boundary 5.
             b.add({128, "128,1,1,1,1,0,0,1,0,0,0,0,1,1,0,0,1,1,1,1,1,1,0,0,0,1E308,0,0,0,10,0,10,10,0,0,1,0,1;"});
             const int uv = b.add({126, "126,4,1,0,0,1,0,0,0,0,0.25,0.5,0.75,1,1,1,1,1,1,1,0.1,0.1,0,0.9,0.1,0,0.9,"
                                        "0.9,0,0.1,0.9,0,0.1,0.1,0,0,1,0,0,1;"});
             const int cos = b.add({142, "142,1,1," + std::to_string(uv) + ",0,1;"});
             b.add({144, "144,1,1,0," + std::to_string(cos) + ";"});
             return b.text();
         }(), "trimmed surface 7: its surface 1 has control points too large to measure; no face\n", false, 0},
    };
    for (const Case &c : cases) {
        IGESistream reader;
        bool answer = false;
        const std::string out = read(reader, c.text, &answer);
        // Every hostile file still reads to the end with a true answer; only the offending entity
        // is refused.
        EXPECT_TRUE(answer) << c.name;
        if (c.message) {
            EXPECT_EQ(1, countOf(out, c.message)) << c.name << "\n" << out;
        }
        if (c.refused) {
            EXPECT_EQ(nullptr, geometryOf(reader, 1)) << c.name;
        }
        // Whatever was refused or kept, no stored control point may hold an infinity or NaN.
        EXPECT_TRUE(allGeometryFinite(reader)) << c.name;
        if (c.faces >= 0) {
            EXPECT_EQ(c.faces, reader.trimmedFaces().faces.count) << c.name;
        }
        EXPECT_EQ(0, countOf(out, "not reached")) << c.name;
        // The test deletes each entry's geometry through nurbsOf itself before the reader goes out
        // of scope.
        for (int i = 0; i < reader.directoryTable.size(); ++i)
            delete reader.nurbsOf(reader.directoryTable[i]);
    }
}

TEST_F(IgesReaderTest, UnopenableFile)
{
    const std::string path = dir.path + "/missing.igs";
    testing::internal::CaptureStderr();
    // The constructor reports the missing file on stderr and leaves the stream failed. readFile
    // then answers false, and also answers false for a null path.
    IGESistream reader(path.c_str());
    EXPECT_EQ("no such file '" + path + "'\n", testing::internal::GetCapturedStderr());
    EXPECT_TRUE(reader.fail());
    bool answer = true;
    captureStdout([&] { answer = reader.readFile(path.c_str()); });
    EXPECT_FALSE(answer);
    EXPECT_FALSE(reader.readFile(nullptr));
}

TEST_F(IgesReaderTest, ArcsOfAHalfTurnOrMore)
{
    struct Case {
        const char *name;
        std::string parameters;
        double radius;
        std::vector<std::array<double, 4>> points;  // parameter, then the point
    };
    const double h = std::sqrt(0.5);
    // Centre (0, 0), start (1, 0), end (0, -1): going counter-clockwise this is three quarters of
    // a turn, so t = 1/3, 1/2 and 2/3 land at 90, 135 and 180 degrees. A start equal to the end
    // gives a full circle, here of radius 3 about (1, 1) at z = 2. h is sqrt(0.5), the sine and
    // cosine of 45 degrees.
    const std::vector<Case> cases = {
        {"long way round from (1, 0) to (0, -1)", "100,0,0,0,1,0,0,-1;", 1.0,
         {{0, 1, 0, 0}, {1.0 / 3, 0, 1, 0}, {0.5, -h, h, 0}, {2.0 / 3, -1, 0, 0}, {1, 0, -1, 0}}},
        {"full circle of radius 3 at z 2", "100,2,1,1,4,1,4,1;", 3.0,
         {{0, 4, 1, 2}, {0.25, 1, 4, 2}, {0.5, -2, 1, 2}, {0.75, 1, -2, 2}, {1, 4, 1, 2}}},
        {"half turn", "100,0,0,0,2,0,-2,0;", 2.0,          {{0, 2, 0, 0}, {0.25, std::sqrt(2.0), std::sqrt(2.0), 0}, {0.5, 0, 2, 0}, {1, -2, 0, 0}}},
    };
    for (const Case &c : cases) {
        Builder b;
        b.add({100, c.parameters});
        IGESistream reader;
        read(reader, b.text());
        const CIges100 *arc = dynamic_cast<CIges100 *>(reader.findDirectoryEntry(1)->parameters);
        ASSERT_NE(nullptr, arc) << c.name;
        EXPECT_DOUBLE_EQ(c.radius, arc->radius) << c.name;
        NurbsSurf *curve = dynamic_cast<NurbsSurf *>(arc->arc);
        ASSERT_NE(nullptr, curve) << c.name;
        for (const auto &e : c.points) {
            const Vector p = curve->evalPoint(e[0], 0.0);
            EXPECT_NEAR(0.0, norm(vectorDifference(p, Vector(e[1], e[2], e[3]))), 1e-12) << c.name << " t=" << e[0];
        }
        // Forty-one samples all lie at the radius within 1e-12, so the curve is an exact circle
        // and not just a curve through the listed points.
        for (int k = 0; k <= 40; ++k) {
            const Vector p = curve->evalPoint(k / 40.0, 0.0);
            EXPECT_NEAR(c.radius, std::hypot(p[0] - arc->X1, p[1] - arc->Y1), 1e-12) << c.name;
        }
    }
}

TEST_F(IgesReaderTest, ArcsWhoseEndLiesOffTheirCircle)
{
    // No one circle passes through a start and an end at different distances from the centre:
    // the arc is refused with its line, whichever way the end lies off.  An end off by a rounding
    // error keeps the arc of the mean radius, ending where the file's end is.
    struct Case {
        const char *name;
        std::string parameters;
    };
    const std::vector<Case> cases = {
        {"far outside, a sliver of a turn", "100,0,0.5,0.5,0.7,0.5,35,0.7;"},
        {"inside, a quarter turn at z 5", "100,5,10,0,12,0,10,0.5;"},
        {"outside, clockwise of the start", "100,0,0,0,1,0,0,-3;"},
        {"on the start's ray", "100,2,1,1,4,1,7,1;"},
        {"large, a half turn", "100,0,-100,50,-60,50,-300,50;"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Builder b;
        b.add({100, c.parameters});
        IGESistream reader;
        const std::string out = read(reader, b.text());
        EXPECT_EQ(1, countOf(out, "circular arc entity 1: its start and end lie at different distances from its centre\n"))
            << out;
        EXPECT_EQ(nullptr, geometryOf(reader, 1));
    }

    Builder b;
    // An end 1e-10 off the unit radius is accepted: the radius becomes the mean of the two
    // distances, (1 + 1.0000000001) / 2, and the curve ends exactly at the file's end point.
    b.add({100, "100,0,0,0,1,0,0,1.0000000001;"});
    IGESistream reader;
    EXPECT_EQ(0, countOf(read(reader, b.text()), "circular arc"));
    const CIges100 *arc = dynamic_cast<CIges100 *>(reader.findDirectoryEntry(1)->parameters);
    ASSERT_NE(nullptr, arc);
    EXPECT_DOUBLE_EQ(0.5 * 1.0000000001 + 0.5, arc->radius);
    NurbsSurf *curve = geometryOf(reader, 1);
    ASSERT_NE(nullptr, curve);
    const Vector end = curve->evalPoint(curve->endU(), 0.0);
    EXPECT_EQ(0.0, end[0]);
    EXPECT_EQ(1.0000000001, end[1]);
}

TEST_F(IgesReaderTest, DebugFilesGoToTheDebugFolder)
{
    // The guard sends the debug output to this scratch folder for the rest of the test.
    debugdir::ScratchDir debug("igesdebug");
    debugdir::DebugDirGuard guard(debug.path.c_str());
    Builder b;
    b.add({116, "116,1.5,2,3;"});
    // A curve out of the z = 0 plane, and one in it.
    b.add({126, "126,1,1,0,0,1,0,0,0,1,1,1,1,0,0,0,1,0,1,0,1,0,0,0;"});
    b.add({126, "126,1,1,0,0,1,0,0,0,1,1,1,1,0,0,0,1,0,0,0,1,0,0,0;"});
    b.add({128, "128,1,1,1,1,0,0,1,0,0,0,0,1,1,0,0,1,1,1,1,1,1,0,0,0,1,0,0,0,1,0,1,1,0,0,1,0,1;"});
    IGESistream reader;
    read(reader, b.text());
    // The point entity is written to mp.asc as "1.5 2 3".
    EXPECT_EQ("1.5 2 3\n", debugdir::fileText(debug.path + "/mp.asc"));
    // Curve 3 has the control point (1, 0, 1), off z = 0, and is written to NurbsCurves.out; curve
    // 5 lies in that plane and is not.
    EXPECT_EQ(1, countOf(debugdir::fileText(debug.path + "/NurbsCurves.out"), "# Iges Curve Entity=3 "));
    EXPECT_EQ(0, countOf(debugdir::fileText(debug.path + "/NurbsCurves.out"), "# Iges Curve Entity=5 "));
    EXPECT_EQ(1, countOf(debugdir::fileText(debug.path + "/Nurbs.out"), "# Iges Surface Entity=7 "));
    for (int number : {3, 5, 7})
        delete takeNurbs(reader, number);
}

TEST_F(IgesReaderTest, KeptRecordEdits)
{
    Builder b;
    b.add({116, "116,1,2,3;"});
    IGESistream reader;
    read(reader, b.text());
    // Records: S, 3 G, 2 D, 1 P, T.
    ASSERT_EQ(8, reader.keptRecords.size());
    CBasisIges *entry = reader.findDirectoryEntry(1);
    ASSERT_NE(nullptr, entry);
    // makeIndependent sets columns 67-68 of the first D record (index 4), the subordinate switch
    // of the status number, to "00".
    EXPECT_TRUE(reader.makeIndependent(*entry));
    EXPECT_EQ("00", std::string(reader.keptRecords[4] + 66, 2));
    EXPECT_TRUE(reader.blankEntity(*entry));
    // blankEntity writes type 0 into both D records (indices 4 and 5) and overwrites "116" in the
    // P record with "0  ", which keeps the column widths.
    EXPECT_EQ("       0", std::string(reader.keptRecords[4], 8));
    EXPECT_EQ("       0", std::string(reader.keptRecords[5], 8));
    EXPECT_EQ("0  ,1,2,3;", std::string(reader.keptRecords[6], 10));
    CBasisIges outside;
    outside.number = 7;
    // An entry numbered 7 is not in the table, so both edits refuse it.
    EXPECT_FALSE(reader.blankEntity(outside));
    EXPECT_FALSE(reader.makeIndependent(outside));

    struct Case {
        const char *text;
        int kind;
    };
    // The codes are "\r\n" 0, "\n\r" 1, "\n" 2, "\r" 3, and 4 for no line end.
    for (const Case &c : {Case{"ab\n\rcd", 1}, Case{"ab\r\ncd", 0}, Case{"ab\rcd", 3}, Case{"ab\ncd", 2}, Case{"abcd", 4}}) {
        const std::string path = file(c.text, "ends.txt");
        IGESistream probe;
        ASSERT_TRUE(probe.openRecords(path.c_str()));
        EXPECT_EQ(c.kind, probe.detectLineEnding()) << c.text;
    }
}

TEST(IgesStatistic, CountsOrderedByTypeThenSignedForm)
{
    CHistogram<IgesForm> statistic;
    // Items are sorted by type and then by signed form, so (126, -1) comes before (126, 1). Each
    // item holds the count first; (126, 1) is counted three times.
    const int keys[][2] = {{128, 0}, {126, 1}, {126, -1}, {126, 1}, {100, 5}, {126, 1}};
    for (const auto &k : keys)
        statistic.count(IgesForm(k[0], k[1]));
    const int expected[][3] = {{1, 100, 5}, {1, 126, -1}, {3, 126, 1}, {1, 128, 0}};
    ASSERT_EQ(4, statistic.items.size());
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(expected[i][0], statistic.items[i]->first) << i;
        EXPECT_EQ(expected[i][1], statistic.items[i]->second.type) << i;
        EXPECT_EQ(expected[i][2], statistic.items[i]->second.form) << i;
    }
    std::ostringstream out;
    // The type is printed right-aligned in three columns inside parentheses, followed by its name,
    // or "unknown" when it has none.
    printEntityType(out, 7);
    printEntityType(out, 144);
    EXPECT_EQ("(  7) unknown(144) TrimmedSurface", out.str());
}

TEST_F(IgesReaderTest, TransformationsMoveLinesCurvesAndSurfaces)
{
    // After 124 come R11 R12 R13 T1 R21 R22 R23 T2 R31 R32 R33 T3. So quarterTurn maps (x, y, z)
    // to (5 - y, x, z) and liftZ maps it to (x, y, z + 7).
    const std::string quarterTurn = "124,0,-1,0,5,1,0,0,0,0,0,1,0;";
    const std::string liftZ = "124,1,0,0,0,0,1,0,0,0,0,1,7;";
    struct Case {
        const char *name;
        bool chained;  // the entities use the lift, whose own entry uses the quarter turn
        double z;
    };
    // When chained, the lift is applied first and the turn second: (1, 0, 0) becomes (1, 0, 7) and
    // then (5, 1, 7).
    for (const Case &c : {Case{"quarter turn", false, 0.0}, Case{"lift, then quarter turn", true, 7.0}}) {
        Builder b;
        const int turn = b.add({124, quarterTurn});
        const int lift = b.add({124, liftZ, 0, turn});
        const int used = c.chained ? lift : turn;
        const int line = b.add({110, "110,1,0,0,2,0,0;", 0, used});
        const int curve = b.add({126, "126,1,1,0,0,1,0,0,0,1,1,1,1,1,0,0,1,1,0,0,1,0,0,0;", 0, used});
        const int surface =
            b.add({128, "128,1,1,1,1,0,0,1,0,0,0,0,1,1,0,0,1,1,1,1,1,1,0,0,0,1,0,0,0,1,0,1,1,0,0,1,0,1;", 0, used});
        IGESistream reader;
        const std::string out = read(reader, b.text());
        // There are four messages in both cases: the lift's own entry always uses the turn, and
        // the line, curve and surface each have a transformation.
        EXPECT_EQ(4, countOf(out, "has a trafo.")) << c.name;
        EXPECT_EQ(0, countOf(out, "reference to trafo not found")) << c.name;
        const CIges110 *l = dynamic_cast<CIges110 *>(reader.findDirectoryEntry(line)->parameters);
        NurbsSurf *lc = dynamic_cast<NurbsSurf *>(l->line);
        EXPECT_NEAR(0.0, norm(vectorDifference(lc->evalPoint(0, 0), Vector(5, 1, c.z))), 1e-14) << c.name;
        EXPECT_NEAR(0.0, norm(vectorDifference(lc->evalPoint(1, 0), Vector(5, 2, c.z))), 1e-14) << c.name;
        NurbsSurf *cc = takeNurbs(reader, curve);
        EXPECT_NEAR(0.0, norm(vectorDifference(cc->evalPoint(0, 0), Vector(5, 1, c.z))), 1e-14) << c.name;
        // The curve's second control point (1, 1, 0) maps to (4, 1).
        EXPECT_NEAR(0.0, norm(vectorDifference(cc->evalPoint(1, 0), Vector(4, 1, c.z))), 1e-14) << c.name;
        NurbsSurf *s = takeNurbs(reader, surface);
        // The surface corners (1, 0, 0) and (0, 1, 0) map to (5, 1) and (4, 0).
        EXPECT_NEAR(0.0, norm(vectorDifference(s->evalPoint(1, 0), Vector(5, 1, c.z))), 1e-14) << c.name;
        EXPECT_NEAR(0.0, norm(vectorDifference(s->evalPoint(0, 1), Vector(4, 0, c.z))), 1e-14) << c.name;
        delete cc;
        delete s;
    }
}

TEST_F(IgesReaderTest, QuarterArcAndMissingTransformation)
{
    Builder b;
    // Centre (10, 0) at z = 5, start (12, 0), end (10, 2): a quarter turn of radius 2, which the
    // checks below show as degree 2.
    b.add({100, "100,5,10,0,12,0,10,2;"});
    // Transformation 9 names no entity (the file has only 1 and 3), so the line is reported and
    // stays unmoved.
    b.add({110, "110,0,0,0,1,0,0;", 0, 9});
    IGESistream reader;
    const std::string out = read(reader, b.text());
    const CIges100 *arc = dynamic_cast<CIges100 *>(reader.findDirectoryEntry(1)->parameters);
    ASSERT_NE(nullptr, arc);
    EXPECT_DOUBLE_EQ(2.0, arc->radius);
    NurbsSurf *curve = dynamic_cast<NurbsSurf *>(arc->arc);
    ASSERT_NE(nullptr, curve);
    EXPECT_EQ(2, curve->uKnots->p);
    EXPECT_NEAR(0.0, norm(vectorDifference(curve->evalPoint(0, 0), Vector(12, 0, 5))), 1e-14);
    EXPECT_NEAR(0.0, norm(vectorDifference(curve->evalPoint(1, 0), Vector(10, 2, 5))), 1e-14);
    for (int k = 0; k <= 20; ++k) {
        const Vector p = curve->evalPoint(k / 20.0, 0);
        EXPECT_NEAR(2.0, std::hypot(p[0] - 10.0, p[1]), 1e-13);
        EXPECT_NEAR(5.0, p[2], 1e-15);
    }
    // The line names a transformation that does not exist: it stays where it is.
    EXPECT_EQ(1, countOf(out, "reference to trafo not found\n"));
    EXPECT_EQ(1, countOf(out, "Entity (110) Line has a trafo.\n"));
    const CIges110 *line = dynamic_cast<CIges110 *>(reader.findDirectoryEntry(3)->parameters);
    EXPECT_NEAR(0.0, norm(vectorDifference(dynamic_cast<NurbsSurf *>(line->line)->evalPoint(1, 0), Vector(1, 0, 0))), 1e-15);
}
