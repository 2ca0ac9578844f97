// The constraint family in the text form of a surface: keywords, records of all
// seven classes, the replacement rule, and damaged records.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "nurbs/boundary_constraint.h"
#include "nurbs/knot_continuity_constraint.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/region_constraint.h"
#include "nurbs/relation_constraint.h"
#include "nurbs/single_constraint.h"
#include "nurbs_test_support.h"
#include "support/capture_output.h"

using namespace nurbs_test;
using testsupport::captureStdout;

namespace {

// A 5 x 4 surface (cubic u with an interior knot at index 4, quadratic v) whose
// values survive the text exactly.
NurbsSurf *recordSurface() {
    // Knot counts minus degree minus one give the net size: 9 − 3 − 1 = 5 columns in u and 7 − 2 −
    // 1 = 4 rows in v, and knot index 4 is the only u knot strictly between 0 and 1.
    const knots u = makeKnots({0, 0, 0, 0, 0.5, 1, 1, 1, 1}, 3), v = makeKnots({0, 0, 0, 1, 2, 2, 2}, 2);
    NurbsSurf *s = new NurbsSurf(&u, &v);
    // Weights follow the parity of i + j (1 when even, 0.5 when odd), and z cycles through 0, 0.5,
    // 1 with (i + j) mod 3; for example (1, 2) gets point (0.25, 1.875, 0) and weight 0.5.
    for (int j = 0; j < s->nvCtrlPts(); ++j)
        for (int i = 0; i < s->nuCtrlPts(); ++i)
            s->setControlPointWeighted(i, j, Vector(i * 0.25, j - 0.125 * i, 0.5 * ((i + j) % 3)),
                                       (i + j) % 2 == 0 ? 1.0 : 0.5);
    // Derives the rational flag from the weights just stored, so the written header matches the
    // net.
    s->rational = NurbsSurf::isRational(s);
    return s;
}

// Writes one constraint with 16 significant digits, so a value such as 0.375 compares exactly as
// text; callers strip the leading keyword before handing the rest to read.
std::string recordOf(const CConstraint &c) {
    std::ostringstream out;
    out.precision(16);
    c.write(out);
    return out.str();
}

}  // namespace

// Builds one record of each class, writes the surface, reads it back, and requires the second
// write to equal the first byte for byte.
TEST(ConstraintRecords, AllSevenClassesWriteReadWriteByteIdentically) {
    std::unique_ptr<NurbsSurf> s(recordSurface());
    // The fresh surface already holds one fixAllWeights constraint, and any two weights
    // constraints compare equal, so this replaces it instead of adding a ninth entry.
    s->replaceConstraint(new CFixWeightsConstraint(weightsConstraint, fixCornerWeights));
    s->replaceConstraint(new CBoundaryConstraint(uvSouth, FixType::C1Fix, Vector(0.5, 0.25, 0), Vector(0, 0, 1)));
    s->replaceConstraint(new CIJRegionConstraint(1, 3, 0, 2));
    // The fifth argument is not written: the record is i0 j0 i1 j1 i2 j2 ratio, so "2 1 1 1 3 1
    // 0.375". After reading, threePoint is 1 here and 0 for the next record, whose i2 = j2 = -1.
    s->replaceConstraint(new CIJRelationConstraint(2, 1, 1, 1, 1, 3, 1, 0.375));
    // Differs from the previous relation in i2, which takes part in equality, so both stay in the
    // list.
    s->replaceConstraint(new CIJRelationConstraint(0, 3, 1, 3, 0, -1, -1, 0.0));
    s->replaceConstraint(new CIJSingleConstraint(s.get(), 2, 2, Vector(0.5, 1.75, 0.5), Vector(0, 0, 1),
                                                 SingleFixType::inPlane));
    // The two flags are written as 1 1, followed by the order count and the orders, so one
    // appended order 2 gives "1 1 1 2".
    CRemoveKnotsConstraint *knotRecord = new CRemoveKnotsConstraint(4, 4, 0, 3, true, true);
    knotRecord->orders.append(2);
    s->replaceConstraint(knotRecord);
    s->replaceConstraint(new CAllNormalsConstraint());
    // Eight entries: the replaced weights constraint and seven more, two of them relations.
    ASSERT_EQ(s->constraints.count, 8);

    const std::string first = checkedTextOf(*s);
    // Records appear in list order after the count line. Boundary vectors sit on their own lines,
    // each led by one space, and a ratio of 0.0 prints as 0.
    const std::string block =
        "Begin(Constraints)\n8\nweights fixCornerWeights \nboundary uvSouth C1Fix \n [0.5,0.25,0]\n [0,0,1]\n"
        "ij_region 1 3 0 2\nij_relation 2 1 1 1 3 1 0.375\nij_relation 0 3 1 3 -1 -1 0\n"
        "single_cp inPlane 2 2 [0.5,1.75,0.5] [0,0,1]\nknot_continuity 4 4 0 3 1 1 1 2 \nall_normals \n";
    EXPECT_NE(first.find(block), std::string::npos) << first;

    std::istringstream in(first);
    NurbsSurf back(in);
    ASSERT_EQ(back.status, 1);
    ASSERT_EQ(back.constraints.count, 8);
    // Type codes by list position, matching writeConstraintType, where code 2 is the "weights"
    // keyword; reading keeps the written order.
    const int types[] = {2, 0, 1, 3, 3, 4, 5, 7};
    for (int k = 0; k < 8; ++k) EXPECT_EQ(back.constraints[k]->getType(), types[k]) << k;
    // threePoint is not in the text, so these checks show the reader rebuilds it from each record,
    // giving 0 for the one with i2 = j2 = -1.
    EXPECT_EQ(static_cast<CIJRelationConstraint *>(back.constraints[4])->threePoint, 0);
    EXPECT_EQ(static_cast<CIJRelationConstraint *>(back.constraints[3])->threePoint, 1);
    EXPECT_EQ(checkedTextOf(back), first);
    // The shared vectorOutputPrecision must still be 5 after all the writing and reading above, so
    // later vector output is unaffected.
    EXPECT_EQ(vectorOutputPrecision, 5);
}

// Every fix type and boundary position from 0 to 8, and every single fix kind from 0 to 2, must
// read back as the code it was written from.
TEST(ConstraintRecords, Keywords) {
    for (int code = 0; code <= 8; ++code) {
        std::ostringstream fix, position;
        writeFixType(fix, code);
        writeBoundaryPosition(position, code);
        // Written words end in a space, which separates them from the next field of a record.
        EXPECT_EQ(fix.str().back(), ' ');
        int back = -1;
        std::istringstream fixIn(fix.str());
        readFixType(fixIn, back);
        EXPECT_EQ(back, code);
        std::istringstream positionIn(position.str());
        // back still holds the code from readFixType, so this check needs readBoundaryPosition to
        // overwrite it.
        readBoundaryPosition(positionIn, back);
        EXPECT_EQ(back, code);
    }
    for (int kind = 0; kind <= 2; ++kind) {
        std::ostringstream out;
        writeSingleFixType(out, kind);
        std::istringstream in(out.str());
        int back = -1;
        readSingleFixType(in, back);
        EXPECT_EQ(back, kind);
    }

    // Words outside the tables, codes outside them, exhausted streams.
    struct Case {
        // Each call reads from its own fresh stream into the shared result.
        std::function<void(int &)> call;
        int result;
        const char *out, *printed;
    } cases[] = {
        {[](int &r) { std::istringstream in("C3Fix"); readFixType(in, r); }, 0, "", "unknown enum key on read!\n'C3Fix'\n"},
        {[](int &r) { std::istringstream in("undefinedPosition"); readBoundaryPosition(in, r); }, 0, "", ""},
        {[](int &r) { std::istringstream in("uvNowhere"); readBoundaryPosition(in, r); }, 0, "", ""},
        {[](int &r) { std::istringstream in("pinned"); readSingleFixType(in, r); }, 2, "", ""},
        {[](int &r) { std::istringstream in(" "); readFixType(in, r); }, 0, "", ""},
        {[](int &r) { std::istringstream in(""); readBoundaryPosition(in, r); }, 0, "", ""},
        {[](int &r) { std::istringstream in(""); readSingleFixType(in, r); }, 2, "", ""},
    };
    for (const Case &c : cases) {
        // 77 is in none of the tables, so each case shows the reader set r even when the stream
        // was empty.
        int r = 77;
        // Only an unknown fix-type word is reported. Unknown boundary words silently read as 0,
        // and unknown single kinds silently read as 2.
        EXPECT_EQ(captureStdout([&] { c.call(r); }), c.printed);
        EXPECT_EQ(r, c.result) << c.printed;
    }
    std::ostringstream fix, position, single;
    // Past the end of a table, writeFixType reports and writes nothing, writeBoundaryPosition
    // writes "undefinedPosition ", and writeSingleFixType writes nothing silently.
    EXPECT_EQ(captureStdout([&] { writeFixType(fix, 9); }), "unknown enum on write!\n");
    writeBoundaryPosition(position, 12);
    writeSingleFixType(single, 3);
    EXPECT_EQ(fix.str(), "");
    EXPECT_EQ(position.str(), "undefinedPosition ");
    EXPECT_EQ(single.str(), "");
}

// added is 1 when the second constraint equals the first and takes its place, and 2 otherwise.
// Boundaries match by side alone, relations ignore j1 and ratio but not i2, and knot records
// ignore the second flag and orders but not rows.
TEST(ConstraintRecords, ReplacementByEquality) {
    std::unique_ptr<NurbsSurf> s(recordSurface());
    auto single = [&](int kind, int i, int j) {
        // Each single sits at the control point's current position, so cases differ only in kind
        // and indices.
        return new CIJSingleConstraint(s.get(), i, j, s->cartesianControlPointValue(i, j), Vector(0, 0, 1), kind);
    };
    struct Case {
        const char *what;
        std::function<CConstraint *()> first, second;
        int added;  // constraints the two leave besides the weights constraint
    } cases[] = {
        {"fixed twice", [&] { return single(SingleFixType::fixed, 1, 1); },
         [&] { return single(SingleFixType::fixed, 1, 1); }, 1},
        {"fixed and inPlane", [&] { return single(SingleFixType::fixed, 1, 1); },
         [&] { return single(SingleFixType::inPlane, 1, 1); }, 2},
        {"boundary by position", [] { return new CBoundaryConstraint(uvSouth, FixType::C1Fix, Vector(3), Vector(3)); },
         [] { return new CBoundaryConstraint(uvSouth, FixType::inPlane, Vector(3), Vector(0, 0, 1)); }, 1},
        {"boundary other side", [] { return new CBoundaryConstraint(uvSouth, FixType::C1Fix, Vector(3), Vector(3)); },
         [] { return new CBoundaryConstraint(uvNorth, FixType::C1Fix, Vector(3), Vector(3)); }, 2},
        {"relation j1 and ratio", [] { return new CIJRelationConstraint(2, 1, 1, 1, 1, 3, 1, 0.5); },
         [] { return new CIJRelationConstraint(2, 1, 1, 0, 1, 3, 1, 0.25); }, 1},
        {"relation i2", [] { return new CIJRelationConstraint(2, 1, 1, 1, 1, 3, 1, 0.5); },
         [] { return new CIJRelationConstraint(2, 1, 1, 1, 1, 4, 1, 0.5); }, 2},
        {"knots flag and orders", [] { return new CRemoveKnotsConstraint(4, 4, 0, 3, true, false); },
         [] {
             CRemoveKnotsConstraint *k = new CRemoveKnotsConstraint(4, 4, 0, 3, true, true);
             k->orders.append(3);
             return k;
         },
         1},
        {"knots rows", [] { return new CRemoveKnotsConstraint(4, 4, 0, 3, true, false); },
         [] { return new CRemoveKnotsConstraint(4, 4, 0, 2, true, false); }, 2},
        {"region box", [] { return new CIJRegionConstraint(1, 3, 0, 2); },
         [] { return new CIJRegionConstraint(1, 3, 0, 2); }, 1},
        {"all normals", [] { return new CAllNormalsConstraint(); }, [] { return new CAllNormalsConstraint(); }, 1},
    };
    for (const Case &c : cases) {
        // Trims back to the surface's initial weights constraint, so every case starts from a
        // count of 1.
        while (s->constraints.count > 1) {
            int last = s->constraints.count - 1;
            s->constraints.removeAndDelete(last);
        }
        s->replaceConstraint(c.first());
        // first was just appended at the end, so second is last whether it replaced first or was
        // appended after it.
        CConstraint *second = s->replaceConstraint(c.second());
        EXPECT_EQ(s->constraints.count, 1 + c.added) << c.what;
        EXPECT_EQ(s->constraints[s->constraints.count - 1], second) << c.what;
    }
    // A miss leaves the index at the count.
    CAllNormalsConstraint absent;
    while (s->constraints.count > 1) {
        int last = s->constraints.count - 1;
        s->constraints.removeAndDelete(last);
    }
    // Starts at -5 so the check proves find writes the index even on a miss.
    int index = -5;
    EXPECT_FALSE(s->constraints.find(&absent, index));
    EXPECT_EQ(index, 1);
    // A default weights constraint is found at index 0 whatever kind the stored one has.
    CFixWeightsConstraint weights;
    EXPECT_TRUE(s->constraints.find(&weights, index));
    EXPECT_EQ(index, 0);
}

// A record that names what the net does not have, or holds data it cannot, is
// dropped with one line; the records around it and the surface read.
TEST(ConstraintRecords, HostileRecordsAreDropped) {
    // Each case puts one hostile record between a weights record and an all_normals record. The
    // surface must still read with status 1, print exactly one line, and keep the two good
    // records.
    std::unique_ptr<NurbsSurf> s(recordSurface());
    const std::string good = checkedTextOf(*s);
    // A fresh surface writes exactly one fixAllWeights constraint.
    const std::string block = "Begin(Constraints)\n1\nweights fixAllWeights \n";
    ASSERT_NE(good.find(block), std::string::npos);
    struct Case {
        const char *record, *line;
    } cases[] = {
        {"single_cp fixed -1 0 [0,0,0] [0,0,0]", "single_cp constraint outside the control net: i=-1 j=0\n"},
        {"single_cp inLine 1000000 2 [0,0,0] [1,0,0]",
         "single_cp constraint outside the control net: i=1000000 j=2\n"},
        {"single_cp inPlane 1 1 [0,0] [0,0,1]",
         "constraint record dropped: single_cp point and direction need three components\n"},
        {"ij_relation 0 0 1 0 9 0 0.5", "ij_relation constraint outside the control net: 0 0 1 0 9 0\n"},
        {"ij_relation 0 4 1 0 -1 -1 0", "ij_relation constraint outside the control net: 0 4 1 0 -1 -1\n"},
        {"knot_continuity 4 4 0 3 1 0 2147483647 ", "constraint record dropped: knot_continuity fewer orders than counted\n"},
        {"knot_continuity 4 4 0 3 1 0 -3 ", "constraint record dropped: knot_continuity negative order count\n"},
        {"knot_continuity 4 9 0 3 1 0 0 ", "knot_continuity constraint outside the knots or rows: knots 4..9"},
        {"knot_continuity 4 4 0 4 1 0 0 ", "knot_continuity constraint outside the knots or rows: knots 4..4 rows 0..4"},
        {"knot_continuity 3 3 0 3 1 0 0 ", "knot_continuity constraint outside the knots or rows: knots 3..3"},
        {"boundary uvWest inPlane \n [0,0,0]\n [0,1]",
         "constraint record dropped: boundary plane point and normal need three components\n"},
        {"ij_region 0 9 0 2", "ij_region constraint outside the control net: 0 9 0 2\n"},
        {"ij_region -1 2 0 2", "ij_region constraint outside the control net: -1 2 0 2\n"},
    };
    for (const Case &c : cases) {
        std::string text = good;
        // The count becomes 3 so the reader expects all three records, the hostile one in the
        // middle.
        text.replace(text.find(block), block.size(),
                     "Begin(Constraints)\n3\nweights fixCornerWeights \n" + std::string(c.record) + "\nall_normals \n");
        std::istringstream in(text);
        testing::internal::CaptureStdout();
        NurbsSurf back(in);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(back.status, 1) << c.record;
        EXPECT_NE(printed.find(c.line), std::string::npos) << c.record << " printed '" << printed << "'";
        // One line for the dropped record and nothing for the two good ones.
        EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
        // Both neighbours surviving shows the reader picks up correctly after the dropped record,
        // including the multi-line boundary and the knot record with a huge order count. Among
        // knot indices, 3 (a clamped start knot of u) and 4..9 are refused, while 4 alone is
        // accepted.
        ASSERT_EQ(back.constraints.count, 2) << c.record;
        EXPECT_EQ(static_cast<CFixWeightsConstraint *>(back.constraints[0])->kind, fixCornerWeights);
        EXPECT_EQ(back.constraints[1]->getType(), allNormalsConstraint);
    }

    // Made in code, a constraint outside the net adds no equations.
    CIJSingleConstraint outside;
    // Only i is set; the message shows the default j as 0. With 5 columns, i = 7 is outside the
    // net.
    outside.i = 7;
    CSparseEquationList list;
    EXPECT_EQ(captureStdout([&] { outside.addEquations(list, s.get(), 5, 4); }),
              "single_cp constraint outside the control net: i=7 j=0\n");
    EXPECT_EQ(list.count, 0);
}

TEST(ConstraintRecords, SingleRelationAndKnotRecordDetails) {
    // A record with an unknown kind word reads as fixed; reading does not move the point.
    std::unique_ptr<NurbsSurf> s(recordSurface());
    const Vector before = s->cartesianControlPointValue(1, 2);
    CIJSingleConstraint single;
    std::istringstream in("pinned 1 2 [1,2,3] [0,0,1]");
    // read takes the record without its keyword; the unknown word "pinned" becomes fixed.
    single.read(in);
    EXPECT_EQ(single.kind, SingleFixType::fixed);
    EXPECT_EQ(single.i, 1);
    EXPECT_EQ(single.j, 2);
    // Reading stores the record's data but does not apply the point [1,2,3] to the surface.
    EXPECT_EQ(s->cartesianControlPointValue(1, 2), before);

    // A two-point relation keeps i2 = j2 = -1.
    CIJRelationConstraint relation(0, 0, 1, 0, 0, -1, -1, 0.0);
    // Drops the keyword, which the surface reader would have consumed before calling read.
    std::istringstream rin(recordOf(relation).substr(std::string("ij_relation ").size()));
    CIJRelationConstraint back;
    back.read(rin);
    EXPECT_EQ(back.threePoint, 0);
    EXPECT_EQ(back.i2, -1);
    EXPECT_EQ(back.j2, -1);

    // An empty order list is filled with ones when equations are first asked for.
    CRemoveKnotsConstraint knotsRecord;
    std::istringstream kin("4 4 0 3 1 0 0 ");
    knotsRecord.read(kin);
    EXPECT_EQ(knotsRecord.orders.count, 0);
    CSparseEquationList list;
    // Orders are filled during addEquations, not during read: afterwards the record shows an order
    // count of 1 and the order 1.
    knotsRecord.addEquations(list, s.get(), 5, 4);
    EXPECT_EQ(recordOf(knotsRecord), "knot_continuity 4 4 0 3 1 0 1 1 ");
    EXPECT_EQ(list.count, 12);

    // An orthoPlane boundary reads back and adds nothing.
    CBoundaryConstraint ortho(uvWest, FixType::orthoPlane, Vector(1, 2, 3), Vector(0, 1, 0));
    CBoundaryConstraint orthoBack;
    std::istringstream oin(recordOf(ortho).substr(std::string("boundary ").size()));
    orthoBack.read(oin);
    EXPECT_EQ(orthoBack.position, uvWest);
    EXPECT_EQ(orthoBack.fixType, FixType::orthoPlane);
    EXPECT_EQ(orthoBack.planeNormal, Vector(0, 1, 0));
    // The list still holds the knot equations; clearing it makes the count below reflect only the
    // boundary.
    list.clear();
    orthoBack.addEquations(list, s.get(), 5, 4);
    EXPECT_EQ(list.count, 0);
}
