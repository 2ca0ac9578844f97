// Data-point text records, point files with their caches, and the binary record.

#include "numerics/point_records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "platform/file_size.h"
#include "support/capture_output.h"
#include "support/debug_dir.h"

namespace {

// Writes one record into a string stream so the tests can compare the exact text line that
// writeMessPunkt produces.
std::string recordText(const MessPunkt &p) {
    std::ostringstream out;
    writeMessPunkt(out, p);
    return out.str();
}

// Parses a single line into a default-constructed record, so every field the line does not set
// shows the reader's own default.
MessPunkt readLine(const std::string &line) {
    MessPunkt p;
    std::istringstream in(line);
    readMessPunkt(p, in);
    return p;
}

// ASSERT_EQ on the component count returns from this helper only, which keeps the loop from
// indexing past a shorter Vector; the caller's test goes on.
void expectVector(const Vector &v, const std::vector<double> &expected, const std::string &what) {
    ASSERT_EQ(v.n, int(expected.size())) << what;
    for (int i = 0; i < v.n; ++i)
        EXPECT_DOUBLE_EQ(v[i], expected[i]) << what << " component " << i;
}

// Stores each value as a binary double, then appends extraBytes filler characters so a cache file
// can be given a length that is not a whole number of records.
void writeBytes(const std::string &path, const std::vector<double> &values, int extraBytes = 0) {
    std::ofstream out(path, std::ios::binary);
    for (double v : values)
        writeDoubleBinary(out, v);
    for (int i = 0; i < extraBytes; ++i)
        out.put('x');
}

}  // namespace

// The expected lines fix the writer's format: optional vectors appear only when they have
// components, in the order Point, uv, Normal, ot, Tangent, SurfNormal, followed by group, AbsErr,
// weight and dist2, with numbers cut to six significant digits (0.123456789 becomes 0.123457).
TEST(WriteMessPunkt, LinesByteForByte) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    // Built from Point, uv and Normal; group and dist2 are set so this line matches the one read
    // back in the next test.
    MessPunkt example(Vector(1.5, 0, -2.25), Vector(0.125, 0), Vector(0, 0, 1));
    example.group = -1;
    example.dist2 = 0;

    // Non-finite AbsErr, weight and dist2 come out as the plain values 0, 1 and 0 in the expected
    // line.
    MessPunkt bare;
    bare.Point = Vector(1, 2, 3);
    bare.AbsErr = nan;
    bare.weight = inf;
    bare.dist2 = -inf;

    // Negative zero and the smallest subnormal both print as 0, while 1e-300 keeps its exponent.
    MessPunkt tiny;
    tiny.Point = Vector(-0.0, std::ldexp(1.0, -1074), 1e-300);
    tiny.group = 7;
    tiny.AbsErr = 0.25;
    tiny.weight = 2;
    tiny.dist2 = 1e10;

    MessPunkt full;
    full.Point = Vector(1, 1, 1);
    full.uv = Vector(0.5, 0.25);
    full.Normal = Vector(0, 0, 1);
    full.ot = Vector(0, -1, 0);
    full.Tangent = Vector(1, 0, 0);
    full.SurfNormal = Vector(0, 0, 2.5);
    full.dist2 = 0.123456789;

    // A default record also shows the write defaults: group 0, AbsErr 0, weight 1 and dist2 1e+10.
    MessPunkt empty;  // even an empty Point writes its brackets

    const struct {
        const MessPunkt *record;
        const char *line;
    } cases[] = {
        {&example, "Point=[1.5,0,-2.25] uv=[0.125,0] Normal=[0,0,1] group=-1 AbsErr=0 weight=1 dist2=0"},
        {&bare, "Point=[1,2,3] group=0 AbsErr=0 weight=1 dist2=0"},
        {&tiny, "Point=[0,0,1e-300] group=7 AbsErr=0.25 weight=2 dist2=1e+10"},
        {&full, "Point=[1,1,1] uv=[0.5,0.25] Normal=[0,0,1] ot=[0,-1,0] Tangent=[1,0,0] SurfNormal=[0,0,2.5] "
                "group=0 AbsErr=0 weight=1 dist2=0.123457"},
        {&empty, "Point=[] group=0 AbsErr=0 weight=1 dist2=1e+10"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(recordText(*c.record), c.line);
}

// Fields the line does not name come back empty, and boundaryCode is set to 9 by the reader
// although the line never mentions it.
TEST(ReadMessPunkt, ExampleLineReadsBackFieldByField) {
    MessPunkt p = readLine("Point=[1.5,0,-2.25] uv=[0.125,0] Normal=[0,0,1] group=-1 AbsErr=0 weight=1 dist2=0");
    expectVector(p.Point, {1.5, 0, -2.25}, "Point");
    expectVector(p.uv, {0.125, 0}, "uv");
    expectVector(p.Normal, {0, 0, 1}, "Normal");
    EXPECT_EQ(p.SurfNormal.n, 0);
    EXPECT_EQ(p.Tangent.n, 0);
    EXPECT_EQ(p.ot.n, 0);
    EXPECT_EQ(p.group, -1);
    EXPECT_EQ(p.AbsErr, 0.0);
    EXPECT_EQ(p.weight, 1.0);
    EXPECT_EQ(p.dist2, 0.0);
    EXPECT_EQ(p.boundaryCode, 9);
}

TEST(ReadMessPunkt, KeysValuesAndDefaults) {
    struct Case {
        const char *line;
        std::vector<double> point, normal, ot;
        int group;
        double weight, dist2;
    };
    // Read defaults differ from write defaults: group -1, weight 0 and dist2 1e10. "Pos" is taken
    // as Point and "Nx" as Normal. A Normal is made unit length ([0,0,2] becomes [0,0,1]), and one
    // of length 1e-9 is dropped. "dist" sets dist2. The derived ot is Tangent x Normal: [1,0,0] x
    // [0,0,1] = [0,-1,0]. Inside brackets, blanks and commas both separate numbers.
    const Case cases[] = {
        // keys matched on their leading characters
        {"Pos=[1,2,3]", {1, 2, 3}, {}, {}, -1, 0.0, 1e10},
        {"Point=[0,0,0] Nx=[0,0,2]", {0, 0, 0}, {0, 0, 1}, {}, -1, 0.0, 1e10},
        {"Point=[0,0,0] Normal=[0,0,1e-9]", {0, 0, 0}, {}, {}, -1, 0.0, 1e10},
        {"Point=[0,0,0] dist=4", {0, 0, 0}, {}, {}, -1, 0.0, 4},
        {"Point=[0,0,0] dist2=5 weight=3 group=2", {0, 0, 0}, {}, {}, 2, 3, 5},
        // ot derived as Tangent x Normal, or the given one made unit
        {"Point=[0,0,0] Normal=[0,0,1] Tangent=[1,0,0]", {0, 0, 0}, {0, 0, 1}, {0, -1, 0}, -1, 0.0, 1e10},
        {"Point=[0,0,0] Normal=[0,0,1] Tangent=[1,0,0] ot=[0,2,0]", {0, 0, 0}, {0, 0, 1}, {0, 1, 0}, -1, 0.0, 1e10},
        // an unknown key swallows the item after it
        {"Point=[1,1,1] foo=1 group=4", {1, 1, 1}, {}, {}, -1, 0.0, 1e10},
        // blanks around the items
        {"   Point=[ 1 , 2 3 ]    weight=0.5   ", {1, 2, 3}, {}, {}, -1, 0.5, 1e10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        const MessPunkt p = readLine(c.line);
        expectVector(p.Point, c.point, "Point");
        expectVector(p.Normal, c.normal, "Normal");
        expectVector(p.ot, c.ot, "ot");
        EXPECT_EQ(p.group, c.group);
        EXPECT_EQ(p.weight, c.weight);
        EXPECT_EQ(p.dist2, c.dist2);
    }
}

// Each read clears Point, uv, Normal and Tangent and sets boundaryCode to 9, but auxVector and
// paramMode keep their earlier values, so a reused record carries them over.
TEST(ReadMessPunkt, ResetsTheTextFieldsAndKeepsTheOthers) {
    MessPunkt p(Vector(9, 9, 9), Vector(1.0, 1.0), Vector(1, 0, 0));
    p.Tangent = Vector(0, 1, 0);
    p.auxVector = Vector(0.5, 0.5);
    p.paramMode = 2;
    p.boundaryCode = 0;
    std::istringstream in("Point=[1,2,3]\n");
    readMessPunkt(p, in);
    expectVector(p.Point, {1, 2, 3}, "Point");
    EXPECT_EQ(p.uv.n, 0);
    EXPECT_EQ(p.Normal.n, 0);
    EXPECT_EQ(p.Tangent.n, 0);
    expectVector(p.auxVector, {0.5, 0.5}, "auxVector");
    EXPECT_EQ(p.paramMode, 2);
    EXPECT_EQ(p.boundaryCode, 9);
}

// Five lines go through one stream; each call must consume exactly one line, so the next call
// starts at the next line even after an over-long or malformed one.
TEST(ReadMessPunkt, LongOrBrokenLinesNeverStallTheStream) {
    // A 3000-character line: a long SurfNormal item in front of the point.
    std::string longLine = "SurfNormal=[";
    // Appends "1," pairs until the line nears 3000 characters, so the SurfNormal item alone holds
    // over a thousand components.
    while (longLine.size() < 2980)
        longLine += "1,";
    longLine += "1] Point=[4,5,6] weight=2";
    ASSERT_GT(longLine.size(), 2999u);
    // A 2000-character key followed by "=1 group=3" must yield nothing from its line: Point stays
    // empty and group stays at -1.
    std::string longKey(2000, 'k');
    const std::string text = longLine + "\n" + longKey + "=1 group=3\n" + "Point=[1,x] weight=9\n" +
                             "Point=[] weight=4\n" + "Point=[7,8,9] group=5\n";
    std::istringstream in(text);
    MessPunkt p;
    // The format-error message is printed to standard output, so the reads run inside the capture
    // and the message is checked afterwards.
    std::string said = testsupport::captureStdout([&] {
        readMessPunkt(p, in);
        expectVector(p.Point, {4, 5, 6}, "long line");
        EXPECT_EQ(p.weight, 2.0);
        EXPECT_GT(p.SurfNormal.n, 1000);
        readMessPunkt(p, in);  // a long unknown key: nothing read
        EXPECT_EQ(p.Point.n, 0);
        EXPECT_EQ(p.group, -1);
        readMessPunkt(p, in);  // a broken Vector ends that line
        EXPECT_EQ(p.weight, 0.0);
        readMessPunkt(p, in);  // an empty bracket pair is an empty Point
        EXPECT_EQ(p.Point.n, 0);
        EXPECT_EQ(p.weight, 4.0);
        readMessPunkt(p, in);
        expectVector(p.Point, {7, 8, 9}, "last line");
        EXPECT_EQ(p.group, 5);
    });
    EXPECT_NE(said.find("format error/empty number reading vector:"), std::string::npos);
}

// A Point of fewer than three components, or one with an unreadable number, throws away the whole
// line, including a Normal read before it. Vectors whose squared length would overflow a double
// are still scaled to unit length.
TEST(ReadMessPunkt, HostileLinesGiveNoPartialRecord) {
    // r = sqrt(0.5) is the unit component of two equal entries and t = 1/sqrt(3) that of three,
    // e.g. [1e300,1e300,0] becomes [r,r,0].
    const double r = std::sqrt(0.5), t = 1 / std::sqrt(3.0);
    struct Case {
        const char *line;
        std::vector<double> point, normal, tangent;
        // Each case expects either exactly this one printed line or nothing at all.
        const char *message;  // the one line written, "" for none
    };
    const Case cases[] = {
        // a point that is no point leaves nothing of its line
        {"Point=[1] weight=2", {}, {}, {}, "point record: a point of 1 component gives no point\n"},
        {"Normal=[0,0,1] Point=[1,2] group=3", {}, {}, {}, "point record: a point of 2 components gives no point\n"},
        {"Normal=[0,0,1] Point=[1,2,x]", {}, {}, {}, "format error/empty number reading vector:,\n"},
        // lengths whose squares overflow the doubles are still made unit
        {"Point=[1,2,3] Normal=[0,0,1e200]", {1, 2, 3}, {0, 0, 1}, {}, ""},
        {"Point=[1,2,3] Nx=[-3e300,0,4e300] Tangent=[1e300,1e300,0]", {1, 2, 3}, {-0.6, 0, 0.8}, {r, r, 0}, ""},
        {"Point=[1,2,3] Normal=[1.7e308,-1.7e308,1.7e308]", {1, 2, 3}, {t, -t, t}, {}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        MessPunkt p;
        const std::string said = testsupport::captureStdout([&] { p = readLine(c.line); });
        EXPECT_EQ(said, c.message);
        expectVector(p.Point, c.point, "Point");
        expectVector(p.Normal, c.normal, "Normal");
        expectVector(p.Tangent, c.tangent, "Tangent");
        // A discarded line also leaves group and weight at the read defaults -1 and 0.
        if (c.point.empty()) {
            EXPECT_EQ(p.group, -1);
            EXPECT_EQ(p.weight, 0.0);
        }
    }
}

// The cut is made at the last dot anywhere in the string, even inside a folder name:
// "a/b.c/points" becomes "a/b". A path with no dot, or an empty one, is left unchanged.
TEST(StripExtension, CutsAtTheLastDotOfTheWholePath) {
    const struct {
        const char *in, *out;
    } cases[] = {{"points.txt", "points"}, {"a/b.c/points", "a/b"}, {"a/b/points", "a/b/points"},
                 {"x.tar.gz", "x.tar"}, {"", ""}};
    for (const auto &c : cases) {
        std::string s = c.in;
        stripExtension(s);
        EXPECT_EQ(s, c.out) << c.in;
    }
}

// Each test gets its own scratch directory; file() joins a name onto it.
class PointFileTest : public ::testing::Test {
protected:
    debugdir::ScratchDir dir{"points"};
    std::string file(const char *name) const { return dir.path + "/" + name; }
};

// Only lines that yield a Point are counted: the blank line and "group=3" are skipped. Every
// loaded item has two uv and two auxVector components. A short uv is padded with 0 and a long one
// is cut to two. The last line is read even without a line end.
TEST_F(PointFileTest, TextLinesWithoutAPointDoNotCount) {
    const std::string path = file("p.txt");
    std::ofstream(path) << "Point=[0,0,0] uv=[0.5]\n"
                        << "\n"
                        << "group=3\n"
                        << "Point=[1,0,0]\n"
                        << "Point=[2,0,0] uv=[1,2,3]\n"
                        << "Point=[3,0,0]";  // no line end after the last line
    // The every values 1, 0 and -4 all keep the four points. With 2, 3 and 5, the text reader
    // keeps the 2nd and 4th, the 3rd, and none of the points.
    const struct {
        int every;
        std::vector<double> xs;
    } cases[] = {{1, {0, 1, 2, 3}}, {0, {0, 1, 2, 3}}, {-4, {0, 1, 2, 3}}, {2, {1, 3}}, {3, {2}}, {5, {}}};
    for (const auto &c : cases) {
        CMessPunktArray points;
        ASSERT_TRUE(readPointFile(points, path.c_str(), c.every)) << c.every;
        ASSERT_EQ(points.count, int(c.xs.size())) << c.every;
        for (int i = 0; i < points.count; ++i) {
            EXPECT_EQ(points.items[i].Point[0], c.xs[i]);
            EXPECT_EQ(points.items[i].uv.n, 2);
            EXPECT_EQ(points.items[i].auxVector.n, 2);
        }
    }
    CMessPunktArray all;
    readPointFile(all, path.c_str(), 1);
    expectVector(all.items[0].uv, {0.5, 0}, "short uv grows");
    expectVector(all.items[2].uv, {1, 2}, "long uv keeps two");

    // Points of one or two components are no points and do not count either.
    const std::string shortPoints = file("short.txt");
    std::ofstream(shortPoints) << "Point=[1]\nPoint=[4,5,6]\nPoint=[7,8]\n";
    CMessPunktArray full;
    // The skipped one- and two-component points print messages but do not make the read fail.
    testsupport::captureStdout([&] { EXPECT_TRUE(readPointFile(full, shortPoints.c_str(), 1)); });
    ASSERT_EQ(full.count, 1);
    expectVector(full.items[0].Point, {4, 5, 6}, "the only whole point");

    CMessPunktArray none;
    // A missing file and a null path both return false and append nothing.
    EXPECT_FALSE(readPointFile(none, file("missing.txt").c_str(), 1));
    EXPECT_FALSE(readPointFile(none, nullptr, 1));
    EXPECT_EQ(none.count, 0);
}

// The extension of the given path is replaced by ".point" and ".uv" to find the caches. When the
// point cache exists, the text file is ignored. Its 6 doubles give two points of 3 components
// each.
TEST_F(PointFileTest, CachesArePreferredAndGiveTheStoredParameters) {
    const std::string path = file("c.txt");
    std::ofstream(path) << "Point=[9,9,9]\n";  // the text is not read when a point cache exists
    writeBytes(file("c.point"), {1, 2, 3, 4, 5, 6});
    CMessPunktArray points;
    ASSERT_TRUE(readPointFile(points, path.c_str(), 1));
    ASSERT_EQ(points.count, 2);
    expectVector(points.items[0].Point, {1, 2, 3}, "first");
    expectVector(points.items[1].Point, {4, 5, 6}, "second");
    // With no uv cache, each point gets uv (0,0), and weight is 1.
    expectVector(points.items[1].uv, {0, 0}, "no parameter cache");
    EXPECT_EQ(points.items[0].weight, 1.0);

    // The uv cache holds two doubles per point, in the same order as the point cache.
    writeBytes(file("c.uv"), {0.1, 0.2, 0.3, 0.4});
    points.clear(false);
    ASSERT_TRUE(readPointFile(points, path.c_str(), 1));
    ASSERT_EQ(points.count, 2);
    expectVector(points.items[0].uv, {0.1, 0.2}, "first uv");
    expectVector(points.items[1].uv, {0.3, 0.4}, "second uv");

    // every = 2 keeps points 0 and 2 (counted from 0) with their own parameters
    writeBytes(file("c.point"), {0, 0, 0, 1, 0, 0, 2, 0, 0});
    writeBytes(file("c.uv"), {0, 0, 0.5, 0, 1, 0});
    points.clear(false);
    ASSERT_TRUE(readPointFile(points, path.c_str(), 2));
    ASSERT_EQ(points.count, 2);
    EXPECT_EQ(points.items[1].Point[0], 2.0);
    EXPECT_EQ(points.items[1].uv[0], 1.0);
}

// Each case breaks one cache with stray bytes: 18 doubles plus 1 byte in the point cache, or 2
// doubles plus 4 bytes in the uv cache. The read must fail, print exactly one line naming the
// broken file, and leave the one item already in the array as the only item.
TEST_F(PointFileTest, DamagedCachesAnswerFalseAndAppendNothing) {
    const std::string path = file("d.txt");
    const struct {
        int pointExtra, uvExtra;
        const char *named;
    } cases[] = {{1, 0, "d.point"}, {0, 4, "d.uv"}};
    for (const auto &c : cases) {
        writeBytes(file("d.point"), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}, c.pointExtra);
        writeBytes(file("d.uv"), {0.5, 0.5}, c.uvExtra);
        CMessPunktArray points;
        points.append(MessPunkt(Vector(7, 7, 7), Vector(0.0, 0.0)));
        bool read = true;
        const std::string said = testsupport::captureStdout([&] { read = readPointFile(points, path.c_str(), 1); });
        EXPECT_FALSE(read) << c.named;
        EXPECT_EQ(points.count, 1) << c.named;
        EXPECT_NE(said.find(file(c.named)), std::string::npos) << said;
        EXPECT_EQ(testsupport::countOf(said, "\n"), 1) << said;
    }
}

// For 3 points, writePointCache must write 3*3*8 = 72 bytes of points and 3*2*8 = 48 bytes of uv.
// A uv of one component is written as (0,0).
TEST_F(PointFileTest, CacheWritersRoundTrip) {
    CMessPunktArray points;
    points.append(MessPunkt(Vector(1, 2, 3), Vector(0.25, 0.75)));
    points.append(MessPunkt(Vector(-1, 0.1, 1e-300), Vector(0.5)));  // not two parameters: (0, 0)
    points.append(MessPunkt(Vector(4, 5, 6), Vector(1.0, 1.0)));
    const std::string path = file("w.txt");
    ASSERT_TRUE(writePointCache(points, path.c_str()));
    EXPECT_EQ(fileSize(file("w.point").c_str()), 72);
    EXPECT_EQ(fileSize(file("w.uv").c_str()), 48);
    CMessPunktArray back;
    ASSERT_TRUE(readPointFile(back, path.c_str(), 1));
    ASSERT_EQ(back.count, 3);
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(back.items[i].Point[c], points.items[i].Point[c]);
    expectVector(back.items[0].uv, {0.25, 0.75}, "uv 0");
    expectVector(back.items[1].uv, {0, 0}, "uv 1");

    // The subset writes its points in append order (2, then 0) and also writes the matching uv
    // cache; reading "s.anything" finds both caches through the extension swap.
    CMessPunktSubset subset(points);
    subset.append(2);
    subset.append(0);
    ASSERT_TRUE(writeSubsetPointCache(subset, file("s.point").c_str()));
    CMessPunktArray picked;
    ASSERT_TRUE(readPointFile(picked, file("s.anything").c_str(), 1));
    ASSERT_EQ(picked.count, 2);
    expectVector(picked.items[0].Point, {4, 5, 6}, "subset order");
    expectVector(picked.items[1].uv, {0.25, 0.75}, "subset uv");

    // A path inside a folder that does not exist makes the writer return false.
    EXPECT_FALSE(writePointCache(points, (dir.path + "/no/such/folder/x.txt").c_str()));
}

// The expected size is five 4-byte values, the 3+2+3+3+2 doubles of five vectors, and three more
// doubles: 20 + 104 + 24 = 148 bytes. Tangent and group are not stored, so they read back as empty
// and 0.
TEST(MessPunktBinary, RoundTripsBitExact) {
    MessPunkt p(Vector(1.0 / 3, -0.0, std::ldexp(1.0, -1074)), Vector(0.1, 0.7), Vector(0, 0.6, 0.8));
    p.SurfNormal = Vector(1e300, -1e-300, 3);
    p.auxVector = Vector(0.3, 0.9);
    p.AbsErr = 1.0 / 7;
    p.weight = 2.5;
    p.dist2 = 1e-17;
    p.Tangent = Vector(1, 0, 0);  // not part of the record
    p.group = 12;
    std::stringstream buffer;
    writeMessPunktBinary(p, buffer);
    EXPECT_EQ(buffer.str().size(), std::size_t(5 * 4 + (3 + 2 + 3 + 3 + 2) * 8 + 3 * 8));

    MessPunkt q;
    readMessPunktBinary(q, buffer);
    EXPECT_FALSE(buffer.fail());
    // Pointers to members let one loop compare the five stored vectors bit for bit with memcmp, so
    // -0.0 and the subnormal must survive exactly.
    const Vector MessPunkt::*fields[] = {&MessPunkt::Point, &MessPunkt::uv, &MessPunkt::Normal,
                                         &MessPunkt::SurfNormal, &MessPunkt::auxVector};
    for (auto f : fields) {
        ASSERT_EQ((q.*f).n, (p.*f).n);
        EXPECT_EQ(std::memcmp((q.*f).data, (p.*f).data, 8 * (p.*f).n), 0);
    }
    EXPECT_EQ(std::memcmp(&q.AbsErr, &p.AbsErr, 8), 0);
    EXPECT_EQ(q.weight, p.weight);
    EXPECT_EQ(q.dist2, p.dist2);
    EXPECT_EQ(q.Tangent.n, 0);
    EXPECT_EQ(q.group, 0);

    std::stringstream bytes;
    // A two-component Vector still takes 24 bytes, the size of three doubles.
    writePointBytes(Vector(1.0, 2.0), bytes);
    EXPECT_EQ(bytes.str().size(), 24u);
}
