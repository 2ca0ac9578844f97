// IGES writer: the record layout checked by a small independent checker, and round trips
// through the reader.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "formats/iges_entities.h"
#include "formats/iges_reader.h"
#include "formats/iges_writer.h"
#include "nurbs/nurbs_surf.h"
#include "support/capture_output.h"
#include "support/debug_dir.h"

using namespace IGES_VANTREL;
using testsupport::captureStdout;
using testsupport::countOf;

namespace {

// A clamped cubic with interior knots and a non-trivial domain.
std::unique_ptr<NurbsSurf> clampedCubic()
{
    // A last index of 5 and degree 3 need 5 + 3 + 2 = 10 knots, which gives the 6 control points
    // set below.
    const double values[] = {0, 0, 0, 0, 0.3, 0.7, 1, 1, 1, 1};
    knots k(Vector(values, 10), 5, 3);
    auto c = std::make_unique<NurbsSurf>(&k, nullptr);
    // The y values carry 16 significant digits and z has a 1e-7 offset, so the round trip's 1e-14
    // comparisons only pass if numbers are written at full precision.
    for (int i = 0; i < 6; ++i)
        c->setControlPointWeighted(i, 0, Vector(i * 1.1, std::sin(i * 0.7) * 3.123456789012345, 0.25 * i * i - 1e-7), 1.0);
    return c;
}

// The quarter of the unit circle about the origin from (1, 0, 0) to (0, 1, 0).
std::unique_ptr<NurbsSurf> quarterArc()
{
    // Last index 2 and degree 2 give a quadratic with 3 control points.
    knots k(2, 2, 0.0, 1.0, 0, 0);
    auto c = std::make_unique<NurbsSurf>(&k, nullptr);
    c->setControlPointWeighted(0, 0, Vector(1, 0, 0), 1);
    // A middle weight of sqrt(0.5), the cosine of half the 90° span, makes the rational quadratic
    // an exact circular arc.
    c->setControlPointWeighted(1, 0, Vector(1, 1, 0), std::sqrt(0.5));
    c->setControlPointWeighted(2, 0, Vector(0, 1, 0), 1);
    return c;
}

// A rational bicubic of 5 x 4 control points on [0, 2] x [-1, 3].
std::unique_ptr<NurbsSurf> rationalBicubic()
{
    // Last indices 4 and 3 with degree 3 give 5 control points over [0, 2] in u and 4 over [-1, 3]
    // in v.
    knots u(4, 3, 0.0, 2.0, 0, 0);
    knots v(3, 3, -1.0, 3.0, 0, 0);
    auto s = std::make_unique<NurbsSurf>(&u, &v);
    // The weights run from 1.0 to 1.4 by (7i + 3j) mod 5, for example i = 2, j = 0 gives 14 mod 5
    // = 4 and a weight of 1.4, so the surface is rational.
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 5; ++i)
            s->setControlPointWeighted(i, j, Vector(i * 10.0 / 3.0, j * 7.0 / 9.0 - 2.0, std::cos(i + 2.0 * j) * 123.456789), 1.0 + 0.1 * ((i * 7 + j * 3) % 5));
    return s;
}

// Splits on '\n' only, so a final line end adds no empty line, a last line without one is still
// kept, and empty text gives no lines.
std::vector<std::string> linesOf(const std::string &text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Columns are 1-based and inclusive as in the IGES record layout, so columns 74 to 80 are
// substr(73, 7); atoi skips leading blanks and gives 0 for an all-blank field.
int columnsInt(const std::string &line, int first, int last)
{
    return std::atoi(line.substr(first - 1, last - first + 1).c_str());
}

// The global parameters: Hollerith texts by their counts, other fields trimmed.  A trailing
// empty field before the record delimiter is not counted.
std::vector<std::string> globalFields(const std::string &text)
{
    // Walks the text one field at a time, skipping leading blanks; a field that ends the text
    // without a delimiter is dropped.
    std::vector<std::string> fields;
    std::size_t pos = 0;
    for (;;) {
        while (pos < text.size() && text[pos] == ' ')
            ++pos;
        std::string field;
        std::size_t h = pos;
        while (h < text.size() && std::isdigit(static_cast<unsigned char>(text[h])))
            ++h;
        // Digits directly followed by 'H' are a Hollerith count: "2Hmm," gives the field "mm", and
        // the n characters after 'H' are taken as they are, even if they hold commas or
        // semicolons.
        if (h > pos && h < text.size() && text[h] == 'H') {
            const int n = std::atoi(text.substr(pos, h - pos).c_str());
            field = text.substr(h + 1, n);
            pos = h + 1 + n;
            while (pos < text.size() && text[pos] == ' ')
                ++pos;
        } else {
            while (pos < text.size() && text[pos] != ',' && text[pos] != ';')
                field += text[pos++];
            while (!field.empty() && field.back() == ' ')
                field.pop_back();
        }
        if (pos >= text.size())
            return fields;
        // At the record delimiter an empty field is dropped, so "a,;" gives {"a"}, while an empty
        // field in the middle, as in "a,,b;", is kept.
        if (text[pos] == ';') {
            if (!field.empty())
                fields.push_back(field);
            return fields;
        }
        fields.push_back(field);
        ++pos;
    }
}

// Checks the record layout of a written file; answers the failures found, one a line.
std::string checkIgesLayout(const std::string &text)
{
    // Stays empty when every check passes, which is why the tests compare the answer with "".
    std::string failures;
    auto fail = [&failures](const std::string &what) { failures += what + "\n"; };
    if (text.empty() || text.back() != '\n')
        fail("file does not end with a line end");
    const std::vector<std::string> lines = linesOf(text);
    std::vector<std::string> s, g, d, p, t;
    const std::string order = "SGDPT";
    std::size_t section = 0;
    for (const std::string &line : lines) {
        // Every record must be exactly 80 columns; a record of any other width is reported and
        // gets no further checks.
        if (line.size() != 80) {
            fail("record of " + std::to_string(line.size()) + " columns");
            continue;
        }
        // Column 73 holds the section letter; sections may repeat a letter but never go back, so S
        // after G fails; an unknown letter fails and is then filed with the T records.
        const char letter = line[72];
        const std::size_t at = order.find(letter);
        if (at == std::string::npos || at < section)
            fail(std::string("letter out of order: ") + letter);
        else
            section = at;
        std::vector<std::string> *list = letter == 'S' ? &s : letter == 'G' ? &g : letter == 'D' ? &d : letter == 'P' ? &p : &t;
        list->push_back(line);
        // Columns 74 to 80 must number the records of each section 1, 2, 3, and so on, starting
        // again in each section.
        if (columnsInt(line, 74, 80) != static_cast<int>(list->size()))
            fail(std::string("sequence number of ") + letter + " record " + std::to_string(list->size()));
    }
    if (s.empty() || g.empty() || d.empty() || p.empty() || t.size() != 1)
        fail("missing section");
    if (t.size() == 1) {
        char expected[64];
        // The terminate record starts with each section letter followed by its record count in 7
        // columns, for example "S      3G     17D      2P      1".
        std::snprintf(expected, sizeof(expected), "S%7iG%7iD%7iP%7i", int(s.size()), int(g.size()), int(d.size()),
                      int(p.size()));
        if (t[0].substr(0, 32) != expected)
            fail("terminate counts " + t[0].substr(0, 32));
    }
    // Each directory entry takes exactly two D records.
    if (d.size() % 2 != 0)
        fail("odd directory section");
    for (std::size_t k = 0; k + 1 < d.size(); k += 2) {
        // An entry is named by the sequence number of its first D record: k = 0 gives 1 and k = 2
        // gives 3, which is the value its P records carry as their back pointer.
        const int number = static_cast<int>(k) + 1;
        const int type = columnsInt(d[k], 1, 8);
        if (columnsInt(d[k + 1], 1, 8) != type)
            fail("type differs in entry " + std::to_string(number));
        // The form number in columns 33 to 40 must be written as "       0"; a blank field would
        // pass the atoi test but fail the text test.
        if (columnsInt(d[k + 1], 33, 40) != 0 || d[k + 1].substr(32, 8) != "       0")
            fail("form of entry " + std::to_string(number));
        int first = 0, count = 0;
        std::string entityText;
        // Gathers the P records that point back to this entry, noting where the first one is and
        // how many there are, and joins their columns 1 to 64 with trailing blanks dropped.
        for (std::size_t r = 0; r < p.size(); ++r)
            if (columnsInt(p[r], 66, 72) == number) {
                if (first == 0)
                    first = static_cast<int>(r) + 1;
                ++count;
                std::string part = p[r].substr(0, 64);
                while (!part.empty() && part.back() == ' ')
                    part.pop_back();
                entityText += part;
            }
        // Columns 9 to 16 of the first D record must point at the first P record of the entry, and
        // columns 25 to 32 of the second must give its P record count.
        if (columnsInt(d[k], 9, 16) != first)
            fail("parameter pointer of entry " + std::to_string(number));
        if (columnsInt(d[k + 1], 25, 32) != count)
            fail("line count of entry " + std::to_string(number));
        // rfind at position 0 tests for a prefix: the joined text must start with the type and a
        // comma and end with ';'.
        if (entityText.rfind(std::to_string(type) + ",", 0) != 0 || entityText.empty() || entityText.back() != ';')
            fail("parameter text of entry " + std::to_string(number));
    }
    for (const std::string &line : p) {
        if (line[64] != ' ')
            fail("P column 65 not blank");
        const int owner = columnsInt(line, 66, 72);
        // A back pointer must be odd so that it names the first record of an entry, and must lie
        // inside the directory.
        if (owner < 1 || owner % 2 != 1 || owner > static_cast<int>(d.size()))
            fail("P back pointer " + std::to_string(owner));
    }
    // G records give columns 1 to 72 each and are joined first, so a Hollerith string may run
    // across records.
    std::string global;
    for (const std::string &line : g)
        global += line.substr(0, 72);
    const std::vector<std::string> fields = globalFields(global);
    if (fields.size() != 26)
        fail("global fields: " + std::to_string(fields.size()));
    else {
        // These are the 14th, 15th, 18th and 23rd global parameters in IGES numbering: units flag
        // 2 with unit name "mm", a field checked only for its 15-character length, and the value
        // "11".
        if (fields[13] != "2" || fields[14] != "mm" || fields[17].size() != 15 || fields[22] != "11")
            fail("global values " + fields[13] + " " + fields[14] + " " + fields[17] + " " + fields[22]);
    }
    return failures;
}

// Holds what readBack collects: the reader's standard output, the result of readFile, and the
// NURBS objects built from the directory.
struct ReadBack {
    std::string out;
    bool answer = false;
    std::vector<NurbsSurf *> geometry;  // owned by the test
    // Deletes every geometry pointer that readBack stored, so no caller may delete them.
    ~ReadBack()
    {
        for (NurbsSurf *s : geometry)
            delete s;
    }
};

// Captures everything the reader prints while it reads; only the entries that nurbsOf turns into a
// NurbsSurf are kept, in directory order.
void readBack(const std::string &path, ReadBack &r)
{
    IGESistream reader;
    r.out = captureStdout([&] { r.answer = reader.readFile(path.c_str()); });
    for (int i = 0; i < reader.directoryTable.size(); ++i)
        if (NurbsSurf *s = dynamic_cast<NurbsSurf *>(reader.nurbsOf(reader.directoryTable[i])))
            r.geometry.push_back(s);
}

bool closeRelative(double a, double b, double tolerance)
{
    // Absolute below magnitude 1 and relative above it: for 123.456789 with 1e-14, differences up
    // to about 1.23e-12 pass.
    return std::fabs(a - b) <= tolerance * std::max(1.0, std::max(std::fabs(a), std::fabs(b)));
}

void expectSameNurbs(NurbsSurf &expected, NurbsSurf &actual, const std::string &what)
{
    // ASSERT failures leave only this helper, and the trace names which geometry failed.
    SCOPED_TRACE(what);
    ASSERT_EQ(expected.isSurface(), actual.isSurface());
    knots *ek[2] = {expected.uKnots, expected.vKnots};
    knots *ak[2] = {actual.uKnots, actual.vKnots};
    // A curve has no second knot vector, so only direction 0 is compared.
    for (int dir = 0; dir < (expected.isSurface() ? 2 : 1); ++dir) {
        ASSERT_EQ(ek[dir]->p, ak[dir]->p);
        ASSERT_EQ(ek[dir]->n, ak[dir]->n);
        // A knot vector with last index n and degree p has n + p + 2 values, which gives 10 for
        // the clamped cubic.
        for (int i = 0; i <= ek[dir]->n + ek[dir]->p + 1; ++i)
            EXPECT_PRED3(closeRelative, ek[dir]->value(i), ak[dir]->value(i), 1e-14) << "knot " << i;
        EXPECT_PRED3(closeRelative, expected.domain(dir)->lo, actual.domain(dir)->lo, 1e-14);
        EXPECT_PRED3(closeRelative, expected.domain(dir)->hi, actual.domain(dir)->hi, 1e-14);
    }
    ASSERT_EQ(expected.nuCtrlPts(), actual.nuCtrlPts());
    ASSERT_EQ(expected.nvCtrlPts(), actual.nvCtrlPts());
    for (int j = 0; j < expected.nvCtrlPts(); ++j)
        for (int i = 0; i < expected.nuCtrlPts(); ++i) {
            double we = 0, wa = 0;
            // pointAndWeight is called only to read the weight; positions are compared through
            // their Cartesian values below.
            expected.pointAndWeight(i, j, we);
            actual.pointAndWeight(i, j, wa);
            EXPECT_PRED3(closeRelative, we, wa, 1e-14);
            const Vector pe = expected.cartesianControlPointValue(i, j);
            const Vector pa = actual.cartesianControlPointValue(i, j);
            for (int c = 0; c < 3; ++c)
                EXPECT_PRED3(closeRelative, pe[c], pa[c], 1e-14) << "point " << i << "," << j;
        }
}

class IgesWriterTest : public ::testing::Test {
protected:
    // Each test gets its own scratch folder, and path joins a file name onto it.
    debugdir::ScratchDir dir{"iges"};
    std::string path(const std::string &name) const { return dir.path + "/" + name; }

    // The clamped cubic, the rational quarter arc and the rational bicubic, in this order.
    std::unique_ptr<NurbsSurf> cubic = clampedCubic();
    std::unique_ptr<NurbsSurf> arc = quarterArc();
    std::unique_ptr<NurbsSurf> surface = rationalBicubic();
    // The list holds raw pointers that stay owned by the fixture's unique_ptr members, so they are
    // valid only while the fixture lives.
    ZQ::List<CParametricGeometry *> threeGeometries()
    {
        ZQ::List<CParametricGeometry *> list;
        list.append(cubic.get());
        list.append(arc.get());
        list.append(surface.get());
        return list;
    }
};

}  // namespace

TEST_F(IgesWriterTest, LayoutOfTwoCurvesAndASurface)
{
    const ZQ::List<CParametricGeometry *> list = threeGeometries();
    const std::string file = path("three.igs");
    ASSERT_TRUE(writeIges(file.c_str(), list));
    const std::string text = debugdir::fileText(file);
    EXPECT_EQ("", checkIgesLayout(text));
    // Entries in input order.
    const std::vector<std::string> lines = linesOf(text);
    std::vector<int> types;
    // Odd D sequence numbers mark the first record of each entry; 126 is the IGES rational
    // B-spline curve and 128 the surface.
    for (const std::string &line : lines)
        if (line[72] == 'D' && columnsInt(line, 74, 80) % 2 == 1)
            types.push_back(columnsInt(line, 1, 8));
    EXPECT_EQ((std::vector<int>{126, 126, 128}), types);
}

TEST_F(IgesWriterTest, RoundTripThroughTheReader)
{
    const ZQ::List<CParametricGeometry *> list = threeGeometries();
    const std::string file = path("round.igs");
    ASSERT_TRUE(writeIges(file.c_str(), list));
    ReadBack r;
    readBack(file, r);
    EXPECT_TRUE(r.answer);
    // The reader's summary lists 2 entries of type 126 and 1 of type 128, each with form 0.
    EXPECT_NE(std::string::npos, r.out.find("   2\t126 Form=0\n   1\t128 Form=0\n")) << r.out;
    EXPECT_EQ(1, countOf(r.out, "Terminate Section found."));
    EXPECT_EQ(0, countOf(r.out, "inconsistent counts"));
    EXPECT_EQ(0, countOf(r.out, "badly formed P-Line."));
    EXPECT_EQ(0, countOf(r.out, "exceeds the rest"));
    EXPECT_EQ(0, countOf(r.out, "unknonw IGES Section"));
    EXPECT_NE(std::string::npos, r.out.find("mm\tmm\n"));
    ASSERT_EQ(3u, r.geometry.size());
    expectSameNurbs(*cubic, *r.geometry[0], "cubic");
    expectSameNurbs(*arc, *r.geometry[1], "arc");
    expectSameNurbs(*surface, *r.geometry[2], "surface");
    // Samples 21 points along the diagonal of the domain, from (0, -1) at k = 0 to (2, 3) at k =
    // 20.
    for (int k = 0; k <= 20; ++k) {
        const Vector a = surface->evalPoint(2.0 * k / 20.0, -1.0 + 4.0 * k / 20.0);
        const Vector b = r.geometry[2]->evalPoint(2.0 * k / 20.0, -1.0 + 4.0 * k / 20.0);
        EXPECT_NEAR(0.0, norm(vectorDifference(a, b)), 1e-11);
    }
}

TEST_F(IgesWriterTest, CyclicCurveComesBackAsTheSameShape)
{
    knots k(5, 3, 0.0, 1.0, knots::CyclicEnd, knots::Uniform);
    NurbsSurf curve(&k, nullptr);
    // A cyclic knot vector with last index 5 still gives 6 control points.
    ASSERT_EQ(6, curve.nuCtrlPts());
    for (int i = 0; i < 6; ++i)
        curve.setControlPointWeighted(i, 0, Vector(std::cos(i * M_PI / 3), std::sin(i * M_PI / 3), 0.1 * i), 1.0 + 0.2 * (i % 2));
    ZQ::List<CParametricGeometry *> list;
    list.append(&curve);
    const std::string file = path("cyclic.igs");
    ASSERT_TRUE(writeIges(file.c_str(), list));
    EXPECT_EQ("", checkIgesLayout(debugdir::fileText(file)));
    ReadBack r;
    readBack(file, r);
    ASSERT_EQ(1u, r.geometry.size());
    const Interval *d = curve.domain(0);
    // Only evaluated points are compared, not knots or control points; s / 199 puts the first and
    // last samples exactly on both ends of the domain.
    for (int s = 0; s < 200; ++s) {
        const double t = d->lo + (d->hi - d->lo) * s / 199.0;
        const Vector a = curve.evalPoint(t, 0.0);
        const Vector b = r.geometry[0]->evalPoint(t, 0.0);
        EXPECT_NEAR(0.0, norm(vectorDifference(a, b)), 1e-12) << "t=" << t;
    }
}

TEST_F(IgesWriterTest, DegreeOneLine)
{
    knots k(1, 1, 0.0, 1.0, 0, 0);
    NurbsSurf line(&k, nullptr);
    line.setControlPointWeighted(0, 0, Vector(0, 0, 0), 1);
    line.setControlPointWeighted(1, 0, Vector(1, 0, 0), 1);
    ZQ::List<CParametricGeometry *> list;
    list.append(&line);
    const std::string file = path("line.igs");
    ASSERT_TRUE(writeIges(file.c_str(), list));
    const std::vector<std::string> lines = linesOf(debugdir::fileText(file));
    // 3 S, 17 G, 2 D, 1 P and 1 T records, so the P record is lines[22] and the terminate record
    // is lines[23].
    ASSERT_EQ(3u + 17u + 2u + 1u + 1u, lines.size());
    const std::string &p = lines[22];
    // In IGES 126 order: upper index 1, degree 1, four flags 0,0,1,0, knots 0,0,1,1, weights 1,1,
    // the two points, the parameter range 0,1 and a zero normal; that makes 50 characters.
    EXPECT_EQ("126,1,1,0,0,1,0,0,0,1,1,1,1,0,0,0,1,0,0,0,1,0,0,0;", p.substr(0, 50));
    // Columns 51 to 65 are blank, then back pointer 1 in columns 66 to 72, then P and sequence
    // number 1.
    EXPECT_EQ(std::string(15, ' ') + "      1P      1", p.substr(50));
    EXPECT_EQ("S      3G     17D      2P      1", lines[23].substr(0, 32));
    EXPECT_EQ("     126       1" + std::string(56, ' ') + "D      1", lines[20]);
    // The second D record repeats the type, leaves columns 9 to 24 blank, and gives line count 1
    // and form 0.
    EXPECT_EQ("     126" + std::string(16, ' ') + "       1       0" + std::string(32, ' ') + "D      2", lines[21]);
}

TEST_F(IgesWriterTest, ParameterRecordsSplitAtCommas)
{
    const std::string file = path("split.igs");
    std::string text = "126";
    for (int k = 0; k < 29; ++k)
        text += ",1.25";
    // "126", 29 copies of ",1.25" and "0;" make 3 + 145 + 2 = 150 characters, more than two
    // 64-column records can hold.
    text += "0;";
    ASSERT_EQ(150u, text.size());
    {
        IGESostream out(file.c_str());
        // 7 is the back pointer written into each record, and the call answers the number of
        // records written; the inner scope ends the stream's life before the file is read.
        EXPECT_EQ(3, out.writeParameterRecords(text.c_str(), 7));
    }
    const std::vector<std::string> lines = linesOf(debugdir::fileText(file));
    ASSERT_EQ(3u, lines.size());
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string part = lines[i].substr(0, 64);
        while (!part.empty() && part.back() == ' ')
            part.pop_back();
        // Every record but the last must end at a comma, so no number is split across records and
        // joining them gives the original text.
        if (i + 1 < lines.size()) {
            EXPECT_EQ(',', part.back());
        }
        EXPECT_EQ(' ', lines[i][64]);
        EXPECT_EQ("      7P", lines[i].substr(65, 8));
        EXPECT_EQ(static_cast<int>(i) + 1, columnsInt(lines[i], 74, 80));
        joined += part;
    }
    EXPECT_EQ(text, joined);
}

TEST_F(IgesWriterTest, LongFileNameIsCutTo65Characters)
{
    std::string name = path("");
    // Pads the name to exactly 100 characters, well past the 65 that the Hollerith field is
    // expected to keep.
    name += std::string(100 - name.size() - 4, 'n') + ".igs";
    ASSERT_EQ(100u, name.size());
    knots k(1, 1, 0.0, 1.0, 0, 0);
    NurbsSurf line(&k, nullptr);
    ZQ::List<CParametricGeometry *> list;
    list.append(&line);
    ASSERT_TRUE(writeIges(name.c_str(), list));
    const std::vector<std::string> lines = linesOf(debugdir::fileText(name));
    ASSERT_GT(lines.size(), 5u);
    // lines[5] is the third G record; it must start with the 65-character Hollerith text, its
    // comma, and a blank in column 70.
    EXPECT_EQ("65H" + name.substr(0, 65) + ",", lines[5].substr(0, 69));
    EXPECT_EQ(" ", lines[5].substr(69, 1));
}

TEST_F(IgesWriterTest, RationalFlag)
{
    struct Case {
        double secondWeight;
        const char *prop3;
    };
    // The sixth field of an IGES 126 entity is 1 when all weights are equal and 0 otherwise; the
    // third case shows that a weight differing by 5e-9 still counts as equal.
    for (const Case &c : {Case{1.0, "1"}, Case{2.0, "0"}, Case{1.0 + 5e-9, "1"}}) {
        knots k(1, 1, 0.0, 1.0, 0, 0);
        NurbsSurf line(&k, nullptr);
        line.setControlPointWeighted(0, 0, Vector(0, 0, 0), 1);
        line.setControlPointWeighted(1, 0, Vector(1, 0, 0), c.secondWeight);
        CIgesNurbs entry;
        entry.setGeometry(&line);
        EXPECT_EQ(126, entry.type);
        char *text = entry.parameterText();
        EXPECT_EQ(std::string("126,1,1,0,0,") + c.prop3 + ",0,", std::string(text).substr(0, 16)) << c.secondWeight;
        // parameterText gives back an array allocated with new[], which the caller frees.
        delete[] text;
    }
}

TEST_F(IgesWriterTest, EmptyListAndUnwritablePath)
{
    const std::string file = path("empty.igs");
    ZQ::List<CParametricGeometry *> none;
    // An empty list counts as success but writes no file.
    EXPECT_TRUE(writeIges(file.c_str(), none));
    EXPECT_FALSE(debugdir::fileExists(file));

    knots k(1, 1, 0.0, 1.0, 0, 0);
    NurbsSurf line(&k, nullptr);
    ZQ::List<CParametricGeometry *> list;
    list.append(&line);
    // A missing folder and a null path both make writeIges answer false.
    EXPECT_FALSE(writeIges(path("no-such-folder/x.igs").c_str(), list));
    EXPECT_FALSE(writeIges(nullptr, list));
}
