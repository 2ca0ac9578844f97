// Where points lie on a patch: corners by the corner control points, sides and boundary
// parameters, the common side of two points; and the two corner edits.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "grid_fixture.h"
#include "net/face.h"
#include "patch_fixture.h"
#include "support/capture_output.h"

using gridtest::at;

TEST(PatchPosition, Corners)
{
    // Corner control points at (0,0), (10,0), (0,10), (10,10).
    std::unique_ptr<NurbsSurf> s(patchtest::flatPatch(3, 3));
    struct Case {
        Vector point;
        double tol;
        int expect;
    };
    // A corner is accepted within `tol`, inclusive at exactly `tol`. Corners are checked in a
    // fixed order, SW before SE and NW before NE, so (5, 0), 5 from both SW and SE, gives SW.
    const std::vector<Case> cases = {
        {Vector(5, 0, 0), 6.0, uvSouthWest},          // halfway between two corners: the earlier one
        {Vector(5, 10, 0), 6.0, uvNorthWest},         // NW is tested before NE
        {Vector(0.1, 0, 0), 0.1, uvSouthWest},        // exactly at the tolerance
        {Vector(10.1000001, 10, 0), 0.1, 0},          // a hair beyond it
        {Vector(10, 0, 0.05), 0.1, uvSouthEast},
        {Vector(5, 5, 0), 1.0, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(getPatchPosition(c.point, s.get(), c.tol), c.expect) << c.point;
    // The float vertex (0, 9.95) is 0.05 from the NW corner (0, 10).
    EXPECT_EQ(getPatchPositionOfVertex(at(0.0, 9.95), s.get(), 0.1), uvNorthWest);
}

TEST(PatchPosition, BoundaryParameter)
{
    // The domain is u in [0, 2] and v in [1, 3] over a 10 x 10 square, so x = 5u and y = 5(v - 1);
    // (10, 0) is u = 2, v = 1.
    std::unique_ptr<NurbsSurf> s(patchtest::flatPatch(3, 3, 10.0, 10.0, 0.0, 2.0, 1.0, 3.0));
    struct Case {
        Vector point;
        int side;
        int expect;
        double parameter;
    };
    // The return is the point's position even off the side asked for. The parameter runs along
    // that side: u on south and north, v on east and west. So (2.5, 0) gives u = 0.5, and (10, 5)
    // gives v = 2.
    const std::vector<Case> cases = {
        {Vector(10, 0, 0), uvWest, uvSouthEast, -1.0},  // a corner off the side asked for
        {Vector(10, 0, 0), uvSouth, uvSouthEast, 2.0},
        {Vector(10, 0, 0), uvEast, uvSouthEast, 1.0},
        {Vector(0, 10, 0), uvNorth, uvNorthWest, 0.0},
        {Vector(10, 10, 0), uvEast, uvNorthEast, 3.0},
        {Vector(2.5, 0, 0), uvSouth, uvSouth, 0.5},
        {Vector(10, 5, 0), uvEast, uvEast, 2.0},
    };
    for (const Case &c : cases) {
        // Started at 99 to show every case overwrites it.
        double t = 99.0;
        EXPECT_EQ(getBoundaryParameter(c.point, s.get(), t, c.side, 0.01), c.expect) << c.point;
        EXPECT_NEAR(t, c.parameter, 1e-6) << c.point;
    }
    double t = 0.0;
    // A corner value passed as the side prints a message, sets t to -1 and returns the value
    // passed.
    const std::string out = testsupport::captureStdout(
        [&] { EXPECT_EQ(getBoundaryParameter(Vector(5, 5, 0), s.get(), t, uvSouthEast, 0.01), uvSouthEast); });
    EXPECT_NE(out.find("unhandled searchPos uvSouthEast"), std::string::npos) << out;
    EXPECT_EQ(t, -1.0);
}

TEST(PatchPosition, CommonSideOfTwoPoints)
{
    // The domain is [0, 1] in both directions over 10 x 10, so u = x / 10 and v = y / 10.
    std::unique_ptr<NurbsSurf> s(patchtest::flatPatch(3, 3));
    struct Case {
        const char *name;
        CVertex<float, 3> a, b;
        int side;
        int positionA, positionB;
        double lo, hi;
    };
    // The side follows the larger parameter difference: (3, 9.9) to (7, 10) differs by 0.4 in u
    // and 0.01 in v, so the side runs in u and the range is 0.3 to 0.7.
    const std::vector<Case> cases = {
        // Equal differences in u and v: a u side.
        {"equal du and dv", at(2.5, 2.5), at(5, 5), uvSouth, uvSouth, uvSouth, 0.25, 0.5},
        // v within 1e-5 of its start snaps (and the record becomes the corner), the other keeps.
        {"snapped", at(0.2, 0.00005), at(0.0, 5.0), uvWest, uvSouthWest, uvWest, 0.0, 0.5},
        {"kept", at(0.2, 0.0002), at(0.0, 5.0), uvWest, uvWest, uvWest, 0.00002, 0.5},
        {"corner keeps its position", at(10, 0), at(10, 6), uvEast, uvSouthEast, uvEast, 0.0, 0.6},
        {"north", at(3, 9.9), at(7, 10), uvNorth, uvNorth, uvNorth, 0.3, 0.7},
    };
    for (const Case &c : cases) {
        Interval range;
        CPointOnSurfaceBoundary ra, rb;
        EXPECT_EQ(getBoundaryPOs(c.a, c.b, s.get(), range, ra, rb), c.side) << c.name;
        EXPECT_EQ(ra.getPosition(), c.positionA) << c.name;
        EXPECT_EQ(rb.getPosition(), c.positionB) << c.name;
        EXPECT_NEAR(range.lo, c.lo, 1e-6) << c.name;
        EXPECT_NEAR(range.hi, c.hi, 1e-6) << c.name;
        EXPECT_EQ(ra.surface, s.get());
    }
    Interval range;
    CPointOnSurfaceBoundary ra, rb;
    // Without a surface no side is found.
    EXPECT_EQ(getBoundaryPOs(at(1, 1), at(2, 2), nullptr, range, ra, rb), 0);
    // Both points lie on x = 10.
    EXPECT_EQ(getBoundaryPOsOfVertices(Vector(10, 2, 0), Vector(10, 8, 0), s.get()), uvEast);
}

TEST(PatchPosition, CornerEdits)
{
    struct Case {
        const char *name;
        int nu, nv;
        int corner;
        Vector target;
        bool neighbours;
        bool result;
        int movedI, movedJ;    // the u neighbour expected at target - corner + original, or -1
        bool uNeighbourMoves;
        bool vNeighbourMoves;
    };
    // The second case moves 100.0001, just beyond the distance of 100 that the first case shows is
    // still accepted.
    const std::vector<Case> cases = {
        {"move with neighbours", 3, 3, uvSouthWest, Vector(0, 0, 100), true, true, 0, 0, true, true},
        {"too far", 3, 3, uvSouthWest, Vector(0, 0, 100.0001), true, false, 0, 0, false, false},
        {"two control points in u", 2, 3, uvNorthEast, Vector(10, 10, 1), true, true, 1, 2, false, true},
        {"without neighbours", 3, 3, uvSouthEast, Vector(10, 0, 1), false, true, 2, 0, false, false},
    };
    for (const Case &c : cases) {
        std::unique_ptr<NurbsSurf> s(patchtest::flatPatch(c.nu, c.nv));
        CPointOnSurfaceBoundary r(s.get(), c.corner, -1.0, false, nullptr);
        const int lu = c.nu - 1, lv = c.nv - 1;
        // These are the control points one step inward from the corner. For SW on 3 x 3, ni = nj =
        // 1; for NE on 2 x 3, lu = 1 gives ni = 0, the other u corner, which does not move.
        const int ni = c.movedI == 0 ? 1 : lu - 1, nj = c.movedJ == 0 ? 1 : lv - 1;
        const Vector uBefore = s->cartesianControlPointValue(ni, c.movedJ);
        const Vector vBefore = s->cartesianControlPointValue(c.movedI, nj);
        const Vector corner = s->cartesianControlPointValue(c.movedI, c.movedJ);
        // The message appears exactly when the move is refused.
        std::string out = testsupport::captureStdout([&] { EXPECT_EQ(r.moveCorner(c.target, c.neighbours), c.result) << c.name; });
        EXPECT_EQ(out.find("ignoring large move") != std::string::npos, !c.result) << c.name;
        // The offset the moved neighbours must share with the corner.
        const Vector d = vectorDifference(c.target, corner);
        EXPECT_LT(patchtest::distance(s->cartesianControlPointValue(c.movedI, c.movedJ), c.result ? c.target : corner),
                  1e-9)
            << c.name;
        EXPECT_LT(patchtest::distance(s->cartesianControlPointValue(ni, c.movedJ),
                                      c.uNeighbourMoves ? vectorSum(uBefore, d) : uBefore),
                  1e-9)
            << c.name;
        EXPECT_LT(patchtest::distance(s->cartesianControlPointValue(c.movedI, nj),
                                      c.vNeighbourMoves ? vectorSum(vBefore, d) : vBefore),
                  1e-9)
            << c.name;
    }
    // Fixed records, records that are no corner and curve records are not edited.
    std::unique_ptr<NurbsSurf> s(patchtest::flatPatch(3, 3));
    // A record marked fixed leaves the corner where it is.
    CPointOnSurfaceBoundary fixedRecord(s.get(), uvSouthWest, -1.0, true, nullptr);
    EXPECT_FALSE(fixedRecord.moveCorner(Vector(0, 0, 1), true));
    // A side record is refused with an error message.
    CPointOnSurfaceBoundary side(s.get(), uvSouth, 0.5, false, nullptr);
    EXPECT_NE(testsupport::captureStdout([&] { EXPECT_FALSE(side.moveCorner(Vector(0, 0, 1), true)); })
                  .find("Error: Trying to set a non-Corner point in Surface"),
              std::string::npos);
}

// The NE corner is at (10, 10, 0); its neighbours are (5, 10, 0) at (1, 2) and (10, 5, 0) at (2,
// 1).
TEST(PatchPosition, AlignCornerTangentPlane)
{
    std::unique_ptr<NurbsSurf> s(patchtest::flatPatch(3, 3));
    CPointOnSurfaceBoundary r(s.get(), uvNorthEast, -1.0, false, nullptr);
    // A normal of length 1.2 is refused.
    EXPECT_FALSE(r.alignCornerTangentPlane(Vector(0, 0, 1.2)));
    // Tilted plane through (10, 10, 0) with normal n: both neighbours end up in it.
    const Vector n = normalizedVector(Vector(1, 0, 1));
    EXPECT_TRUE(r.alignCornerTangentPlane(n));
    const Vector e = s->cartesianControlPointValue(2, 2);
    for (const auto &ij : {std::make_pair(1, 2), std::make_pair(2, 1)}) {
        const Vector q = s->cartesianControlPointValue(ij.first, ij.second);
        EXPECT_NEAR(dotProduct(vectorDifference(q, e), n), 0.0, 1e-12);
    }
    // The v neighbour lay in the plane already and stays.
    EXPECT_LT(patchtest::distance(s->cartesianControlPointValue(2, 1), Vector(10, 5, 0)), 1e-12);
    // A side record has no corner to align.
    CPointOnSurfaceBoundary side(s.get(), uvNorth, 0.5, false, nullptr);
    EXPECT_FALSE(side.alignCornerTangentPlane(n));
}
