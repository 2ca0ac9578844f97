/*
 * Tests the counted-string text form (a decimal count, 'H', then that many characters), the header
 * record of a geometry object with its identifier, name and layer, and the CGeoRef registry that
 * keeps objects sorted by identifier. Identifiers come from GUIDs, or from the shared counter
 * nextObjectId while GuidsFail has switched GUID creation off; GuidsFail puts the previous switch
 * back when it is destroyed. readHeader reads the way the file readers do: the token classifier
 * consumes the "GeoObject" word first, then read parses the rest. Destroying an object with an
 * empty identifier prints a message, so tests that empty an identifier give it a value again
 * before the object dies.
 */
#include "nurbs/geo_object.h"

#include <gtest/gtest.h>

#include <iomanip>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "containers/array.h"
#include "numerics/numeric_helpers.h"
#include "nurbs/tokens.h"
#include "platform/guid.h"

namespace {

// A null text stands for an empty identifier or name.
std::string idOf(const CGeoObject &o) { return o.identifier.text ? o.identifier.text : ""; }
std::string nameOf(const CGeoObject &o) { return o.name.text ? o.name.text : ""; }

// While alive, GUID creation fails in this process.
class GuidsFail {
public:
    // The previous setting returned by setGuidCreationFails is kept and put back on destruction,
    // so later tests get GUIDs again.
    GuidsFail() : old_(Platform::setGuidCreationFails(true)) {}
    ~GuidsFail() { Platform::setGuidCreationFails(old_); }

private:
    bool old_;
};

// Checks the 8-4-4-4-12 layout of 36 characters, the version digit '4' at index 14 and a variant
// character 8, 9, a or b at index 19; upper-case variant letters are rejected.
bool isVersion4(const std::string &g) {
    if (g.size() != 36 || g[8] != '-' || g[13] != '-' || g[18] != '-' || g[23] != '-') return false;
    return g[14] == '4' && std::string("89ab").find(g[19]) != std::string::npos;
}

// Reads a header the way the readers do: the classifier takes "GeoObject".
bool readHeader(const std::string &text, CGeoObject &o, std::string *rest = nullptr) {
    std::istringstream in(text);
    // When the classifier does not answer tokenGeoObject, read is never called and rest is left
    // untouched.
    if (classifyGeometryToken(in, false) != tokenGeoObject) return false;
    const bool ok = o.read(in, 0);
    // rest receives whatever is still unread in the stream buffer, which shows where read stopped.
    if (rest) {
        in.clear();
        std::ostringstream r;
        r << in.rdbuf();
        *rest = r.str();
    }
    return ok;
}

// ---------------------------------------------------------------------------
// Counted strings

TEST(HollerithText, ReadsWhatTheWriterWrites) {
    // Covers an empty text, blanks and line ends inside, a lone 'H', digits that could pass for a
    // count and a 100000-character text.
    const std::vector<std::string> texts = {"", "abc", "with blanks and\nline ends\r\n  ", "H", "123456789",
                                            std::string(100000, 'x')};
    for (const std::string &t : texts) {
        CHollerithString s(t.c_str());
        std::ostringstream out;
        // The count must come out in plain decimal, e.g. "abc" as "3Habc", with no width padding,
        // no sign and no hex.
        out << std::hex << std::setw(12) << std::showpos;  // none of it may touch the length
        EXPECT_TRUE(writeHollerithString(out, s));
        EXPECT_EQ(out.str(), std::to_string(t.size()) + "H" + t);
        // The appended tail checks that exactly length characters are consumed; for the empty
        // text, "0Htail" must leave all of "tail".
        std::istringstream in(out.str() + "tail");
        // A non-empty start shows that reading replaces the old content.
        CHollerithString back("old");
        EXPECT_TRUE(readHollerithString(in, back));
        EXPECT_EQ(back.length, static_cast<int>(t.size()));
        EXPECT_EQ(std::string(back.text ? back.text : ""), t);
        std::string tail;
        in >> tail;
        EXPECT_EQ(tail, "tail");
    }
}

// Blanks are allowed before the count and between count and 'H'; a sign, a missing count or 'H',
// too few characters and counts in the billions with a short text all fail.
TEST(HollerithText, DamagedCountedStringsFailAndLeaveTheStringEmpty) {
    const struct {
        const char *text;
        bool ok;
    } cases[] = {
        {"0H", true},
        {"  3Habc", true},
        {"3 Habc", true},
        {"3Habc", true},  // the end of the stream right after the last character is fine
        {"3abc", false},
        {"Habc", false},
        {"-3Habc", false},
        {"+3Habc", false},
        {"", false},
        {"5Habc", false},                   // cut short
        {"4000000000Habc", false},          // claims 4e9 characters
        {"2147483646Habc", false},          // claims almost 2^31
        {"99999999999999999999999Hx", false},
    };
    for (const auto &c : cases) {
        std::istringstream in(c.text);
        // After a failure the previous content is gone: length 0 and a null text.
        CHollerithString s("previous");
        EXPECT_EQ(readHollerithString(in, s), c.ok) << c.text;
        if (!c.ok) {
            EXPECT_EQ(s.length, 0) << c.text;
            EXPECT_EQ(s.text, nullptr) << c.text;
        }
    }
}

TEST(HollerithText, WriteReportsAFailedStream) {
    std::ostringstream out;
    // A stream already in a bad state makes the writer return false.
    out.setstate(std::ios::badbit);
    EXPECT_FALSE(writeHollerithString(out, CHollerithString("abc")));
}

// ---------------------------------------------------------------------------
// Identifiers

TEST(GeoObject, IdentifiersAreDistinctVersion4Texts) {
    // A fresh object gets a GUID identifier, layer -1 and an empty name.
    CGeoObject a, b;
    EXPECT_TRUE(isVersion4(idOf(a))) << idOf(a);
    EXPECT_TRUE(isVersion4(idOf(b))) << idOf(b);
    EXPECT_NE(idOf(a), idOf(b));
    EXPECT_EQ(a.layer, -1);
    EXPECT_EQ(a.name.length, 0);
    EXPECT_EQ(CGeoObject::makeUniqueId().length, 36);
}

TEST(GeoObject, WithoutGuidsIdentifiersCountUp) {
    GuidsFail off;
    // With GUIDs off makeUniqueId returns an empty string, and each constructor falls back to
    // "OID=" plus the counter, which it raises by one: a counter at 17 gives OID=17, OID=18 and
    // OID=19 and ends at 20.
    EXPECT_EQ(CGeoObject::makeUniqueId().length, 0);
    const int first = nextObjectId.load();
    CGeoObject a, b, c;
    EXPECT_EQ(idOf(a), "OID=" + std::to_string(first));
    EXPECT_EQ(idOf(b), "OID=" + std::to_string(first + 1));
    EXPECT_EQ(idOf(c), "OID=" + std::to_string(first + 2));
    EXPECT_EQ(nextObjectId.load(), first + 3);
}

TEST(GeoObject, CopyGetsANewIdentifierAndKeepsNameAndLayer) {
    CGeoObject a;
    a.setName("surface 1");
    a.layer = 12;
    // The copy constructor prints a line naming the source identifier and then the new identifier
    // on its own line.
    testing::internal::CaptureStdout();
    CGeoObject b(a);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(idOf(b), idOf(a));
    EXPECT_EQ(nameOf(b), "surface 1");
    EXPECT_EQ(b.layer, 12);
    EXPECT_EQ(out, "constructing a new ID for id=" + idOf(a) + "\n" + idOf(b) + "\n");
    // A null name is accepted and empties the name.
    EXPECT_TRUE(a.setName(nullptr));
    EXPECT_EQ(a.name.length, 0);
}

// ---------------------------------------------------------------------------
// Header record

TEST(GeoObject, HeaderRoundTripKeepsIdentifierNameAndLayer) {
    CGeoObject a;
    // The name's 34 characters count its embedded line end and the final one, so the writer's own
    // line end after it gives the blank line in the expected text.
    a.setName("  name with blanks\nand line ends \n");
    a.layer = 42;
    std::ostringstream out;
    EXPECT_TRUE(a.write(out));
    const std::string text = out.str();
    EXPECT_EQ(text, "GeoObject Begin\n36H" + idOf(a) + "\n34H  name with blanks\nand line ends \n\nLayer 42\nGeoObject End\n");
    CGeoObject b;
    std::string rest;
    // Reading stops right after the end line, leaving the following "next" unread.
    EXPECT_TRUE(readHeader(text + "next", b, &rest));
    EXPECT_EQ(idOf(b), idOf(a));
    EXPECT_EQ(nameOf(b), nameOf(a));
    EXPECT_EQ(b.layer, 42);
    EXPECT_EQ(rest, "next");

    // An empty name is written as 0H, and reading it back replaces an existing name; layer -1
    // round-trips as well.
    CGeoObject empty;
    std::ostringstream e;
    empty.write(e);
    EXPECT_NE(e.str().find("\n0H\n"), std::string::npos);
    CGeoObject back;
    back.setName("to be replaced");
    EXPECT_TRUE(readHeader(e.str(), back));
    EXPECT_EQ(back.name.length, 0);
    EXPECT_EQ(back.layer, -1);
}

TEST(GeoObject, LayerLinesAndExtraLines) {
    // The layer value is read with base prefixes (0x hex, leading 0 octal) and a sign, after any
    // '=', ':' or blanks; a missing, non-numeric or beyond-int value keeps the previous layer 5,
    // and a trailing carriage return is ignored.
    const struct {
        const char *layerLine;
        int expected;
    } cases[] = {
        {"Layer=7", 7}, {"Layer: 7", 7}, {"Layer 0x10", 16}, {"Layer 010", 8}, {"Layer -3", -3},
        {"Layer", 5},   {"Layer abc", 5}, {"Layer = = 9", 9}, {"Layer 99999999999", 5}, {"Layer 7\r", 7},
    };
    for (const auto &c : cases) {
        CGeoObject o;
        o.layer = 5;
        // Lines other than the layer line, before and after it, are skipped, and the identifier
        // and name may follow Begin on the same line.
        const std::string text = std::string("GeoObject Begin 3Hid1 4Hname\nColour 3\n") + c.layerLine +
                                 "\nsomething else\nGeoObject End\n";
        EXPECT_TRUE(readHeader(text, o)) << c.layerLine;
        EXPECT_EQ(o.layer, c.expected) << c.layerLine;
        EXPECT_EQ(idOf(o), "id1");
        EXPECT_EQ(nameOf(o), "name");
    }
}

TEST(GeoObject, HeadersThatDoNotReadAnswerFalse) {
    CGeoObject o;
    o.setName("kept");
    o.layer = 3;
    const std::string id = idOf(o);
    std::string rest;
    // A first word other than "Begin": false, nothing beyond the word consumed.
    EXPECT_FALSE(readHeader("GeoObject End\nLayer 9\n", o, &rest));
    // The object keeps its identifier, name and layer.
    EXPECT_EQ(rest, "Layer 9\n");
    EXPECT_EQ(idOf(o), id);
    EXPECT_EQ(nameOf(o), "kept");
    EXPECT_EQ(o.layer, 3);
    // A stream that ends right after the classifier's word fails as well.
    EXPECT_FALSE(readHeader("GeoObject", o));

    // Cut short: inside a counted string, before the end line, a line too long.
    CGeoObject p;
    EXPECT_FALSE(readHeader("GeoObject Begin\n36Habc", p));
    EXPECT_FALSE(readHeader("GeoObject Begin\n3Habc\n0H\nLayer 4\n", p));
    EXPECT_EQ(p.layer, 4);  // what was read before the failure is kept
    // A 2000-character line between the header fields and the end line makes the read fail.
    EXPECT_FALSE(readHeader("GeoObject Begin 1Ha 1Hb\n" + std::string(2000, 'x') + "\nGeoObject End\n", p));
    EXPECT_FALSE(readHeader("GeoObject Begin 4000000000Habc\nGeoObject End\n", p));

    // A word that only begins with "Begin" is accepted; the end line may close the stream.
    CGeoObject q;
    EXPECT_TRUE(readHeader("GeoObject Beginning 2Hxy 0H\nGeoObject End", q));
    EXPECT_EQ(idOf(q), "xy");
}

TEST(GeoObject, ObjectListWritesEachHeaderAndALineEnd) {
    CGeoObject a, c;
    a.layer = 1;
    c.layer = 3;
    ZQ::Array<CGeoObject *> list;
    list.append(&a);
    list.append(nullptr);
    list.append(&c);
    std::ostringstream out, expected;
    // Each non-null object's header is followed by a line end, and a null entry writes only a line
    // end, giving the blank line between the two headers.
    printObjectList(out, list);
    a.write(expected);
    expected << "\n\n";
    c.write(expected);
    expected << "\n";
    EXPECT_EQ(out.str(), expected.str());
}

TEST(GeoObject, WriteNullIsRecognisedByTheClassifier) {
    std::stringstream s;
    EXPECT_TRUE(writeNull(s));
    EXPECT_EQ(s.str(), "null\n");
    // The same stream is read back, so the classifier must recognise exactly what writeNull wrote.
    EXPECT_EQ(classifyGeometryToken(s, false), tokenNull);
}

// lessById compares bytes as unsigned values, so 'B' (0x42) sorts before 'a' (0x61) and 0xff after
// 'a'; a proper prefix sorts first, and equal identifiers are not less.
TEST(GeoObject, IdentifierOrderIsBytewiseWithPrefixFirst) {
    CGeoObject a, b;
    const struct {
        const char *x, *y;
        bool less;
    } cases[] = {
        {"", "a", true}, {"a", "", false}, {"ab", "abc", true}, {"abc", "ab", false}, {"B", "a", true},
        {"a", "B", false}, {"a", "\xff", true}, {"\xff", "a", false}, {"same", "same", false},
    };
    for (const auto &c : cases) {
        a.identifier.assign(c.x);
        b.identifier.assign(c.y);
        EXPECT_EQ(CGeoObject::lessById(a, b), c.less) << c.x << " < " << c.y;
    }
    a.identifier.assign("x");  // leave removable identifiers behind
    b.identifier.assign("y");
}

// ---------------------------------------------------------------------------
// Registry

TEST(GeoRef, InsertFindRemove) {
    CGeoRef reg;
    std::vector<std::unique_ptr<CGeoObject>> objs;
    for (int i = 0; i < 24; ++i) objs.emplace_back(new CGeoObject());
    int expectedCapacity[25] = {0};
    // The capacity grows 5, 11, 23, 47, each step 2 c + 1, once the count passes the old capacity.
    for (int i = 1; i <= 24; ++i) expectedCapacity[i] = i <= 5 ? 5 : (i <= 11 ? 11 : 23);
    for (int i = 0; i < 23; ++i) {
        EXPECT_TRUE(reg.insert(objs[i].get()));
        EXPECT_EQ(reg.objects.capacity, expectedCapacity[i + 1]) << i;
    }
    EXPECT_TRUE(reg.insert(objs[23].get()));
    EXPECT_EQ(reg.objects.capacity, 47);
    // Insertion keeps the entries sorted strictly by lessById.
    for (int i = 1; i < reg.objects.count; ++i) EXPECT_TRUE(CGeoObject::lessById(*reg.objects[i - 1], *reg.objects[i]));

    testing::internal::CaptureStdout();
    // Inserting an object already present prints a message and returns false, leaving 24 entries;
    // null is refused too.
    EXPECT_FALSE(reg.insert(objs[3].get()));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "duplicate Object !\n");
    EXPECT_EQ(reg.objects.count, 24);
    EXPECT_FALSE(reg.insert(nullptr));

    const int before = nextObjectId.load();
    {
        GuidsFail off;  // a key that drew an identifier would show in the counter
        EXPECT_EQ(reg.findById(objs[5]->identifier), objs[5].get());
        EXPECT_EQ(reg.findById(CHollerithString("not there")), nullptr);
    }
    EXPECT_EQ(nextObjectId.load(), before);

    // An unregistered object carrying a registered identifier finds the registered one.
    CGeoObject twin;
    twin.identifier = objs[7]->identifier;
    EXPECT_EQ(reg.find(&twin), objs[7].get());
    EXPECT_EQ(reg.find(nullptr), nullptr);
    EXPECT_TRUE(reg.remove(&twin));  // removes the entry with that identifier
    EXPECT_EQ(reg.find(objs[7].get()), nullptr);
    EXPECT_FALSE(reg.remove(&twin));
    EXPECT_FALSE(reg.remove(nullptr));
    EXPECT_EQ(reg.objects.count, 23);
    twin.identifier.assign("twin");

    testing::internal::CaptureStdout();
    EXPECT_TRUE(reg.print());
    const std::string listed = testing::internal::GetCapturedStdout();
    // print writes each 36-character identifier on its own line, 37 characters apiece, in registry
    // order.
    EXPECT_EQ(listed.size(), 23u * 37u);
    EXPECT_EQ(listed.substr(0, 37), idOf(*reg.objects[0]) + "\n");
}

TEST(GeoRef, KeysAreCaseSensitive) {
    CGeoRef reg;
    CGeoObject a, b;
    a.identifier.assign("abc-DEF");
    b.identifier.assign("abc-def");
    EXPECT_TRUE(reg.insert(&a));
    EXPECT_TRUE(reg.insert(&b));
    // Lookups compare identifiers exactly, so case matters.
    EXPECT_EQ(reg.findById(CHollerithString("abc-DEF")), &a);
    EXPECT_EQ(reg.findById(CHollerithString("abc-def")), &b);
    EXPECT_EQ(reg.findById(CHollerithString("ABC-DEF")), nullptr);
}

TEST(GeoRef, EmptyIdentifierCannotBeRemoved) {
    CGeoRef reg;
    CGeoObject o;
    o.identifier.assign(nullptr);
    testing::internal::CaptureStdout();
    // A null identifier cannot be removed: remove prints a message and returns false.
    EXPECT_FALSE(reg.remove(&o));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "can not remove Object: empty ID\n");
    // Destroying an object with an empty identifier reports it once (global registry).
    testing::internal::CaptureStdout();
    { CGeoObject gone; gone.identifier.assign(""); }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "can not remove Object: empty ID\n");
    // o gets an identifier again so it is not empty when o is destroyed.
    o.identifier.assign("o");
}

TEST(GeoRef, DestroyingARegistryLeavesTheObjects) {
    CGeoObject a, b;
    a.setName("a");
    {
        CGeoRef reg;
        reg.insert(&a);
        reg.insert(&b);
    }
    // The registry does not own its entries: destroying it leaves a and b alive, and a can join
    // another registry.
    EXPECT_EQ(nameOf(a), "a");  // still alive and usable (ASan would object otherwise)
    CGeoRef again;
    EXPECT_TRUE(again.insert(&a));
}

TEST(GeoRef, LayersOfRegisteredObjects) {
    CGeoRef reg;
    // nextFreeLayer is 1 while no registered object has a positive layer, and one above the
    // largest layer otherwise: layers 3 and 7 give 8.
    EXPECT_EQ(reg.nextFreeLayer(), 1);
    CGeoObject a, b, c;
    reg.insert(&a);
    reg.insert(&b);
    reg.insert(&c);
    EXPECT_EQ(reg.nextFreeLayer(), 1);
    // objectsOnLayer returns the registered objects with exactly that layer; all three start at
    // -1.
    ZQ::SubSet<CGeoObject> fresh = reg.objectsOnLayer(-1);
    EXPECT_EQ(fresh.count, 3);
    a.layer = 3;
    b.layer = 7;
    EXPECT_EQ(reg.nextFreeLayer(), 8);
    ZQ::SubSet<CGeoObject> seven = reg.objectsOnLayer(7);
    ASSERT_EQ(seven.count, 1);
    EXPECT_EQ(seven[0], &b);
    EXPECT_EQ(reg.objectsOnLayer(5).count, 0);
}

TEST(GeoRef, GlobalRegistryExistsAndStaysEmpty) {
    CGeoRef *g = globalGeoRef();
    ASSERT_NE(g, nullptr);
    { CGeoObject a, b; }
    // Constructing and destroying objects leaves the global registry empty, so objects are not
    // entered in it on their own.
    EXPECT_EQ(g->objects.count, 0);
    CGeoRef other;
    // The global registry can be replaced; restoring g keeps later tests on the original.
    setGlobalGeoRef(&other);
    EXPECT_EQ(globalGeoRef(), &other);
    setGlobalGeoRef(g);
}

}  // namespace
