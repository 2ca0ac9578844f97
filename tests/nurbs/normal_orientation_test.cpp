// Orienting the normals of point groups after a key group.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "nurbs/normal_orientation.h"

namespace {

// One test point: its position, the z component of its normal (x and y of the normal are zero for
// every point built here) and the group it starts in.
struct P {
    double x, y, z, nz;
    int group;
};

// Points are appended in the order given, so index i of a Case's groups and nz vectors refers to
// the i-th point of its list.
CMessPunktArray cloud(const std::vector<P> &ps) {
    CMessPunktArray a;
    for (const P &p : ps) {
        MessPunkt m(Vector(p.x, p.y, p.z), Vector(0.0, 0.0), Vector(0.0, 0.0, p.nz));
        m.group = p.group;
        a.append(m);
    }
    return a;
}

// Members are copied in the set's own iteration order, so comparing with Case::result also checks
// that order, for example -2 before 1.
std::vector<int> members(const ZQ::Set<int> &s) {
    std::vector<int> v;
    for (int i = 0; i < s.count; ++i) v.push_back(*s.items[i]);
    return v;
}

// Both orientation functions have this signature, which lets one loop run the same case table
// against each of them.
typedef bool (*Orient)(CMessPunktArray *, int, ZQ::Set<int> *, double);

}  // namespace

TEST(OrientGroups, Cases) {
    struct Case {
        const char *name;
        std::vector<P> points;
        double h;
        bool ok;
        std::vector<int> result;
        std::vector<int> groups;  // afterwards, per point
        std::vector<double> nz;   // afterwards, per point
    };
    const std::vector<Case> cases = {
        {"opposite normals flip", {{0, 0, 0, 1, 1}, {0.1, 0, 0, -1, 2}, {0.2, 0, 0, -1, 2}}, 1.0, true, {-2, 1}, {1, 1, 1}, {1, 1, 1}},
        {"parallel normals keep", {{0, 0, 0, 1, 1}, {0.1, 0, 0, 1, 2}}, 1.0, true, {1, 2}, {1, 1}, {1, 1}},
        {"a zero product agrees", {{0, 0, 0, 0, 1}, {0.1, 0, 0, -1, 2}}, 1.0, true, {1, 2}, {1, 1}, {0, -1}},
        {"group 0 flipped is recorded as 0", {{0, 0, 0, 1, 1}, {0.1, 0, 0, -1, 0}}, 1.0, true, {0, 1}, {1, 1}, {1, 1}},
        // Group 2 flips first; group 3 then agrees with the flipped normal of its neighbour.
        {"a chain of cells merges every group",
         {{0, 0, 0, 1, 1}, {0.1, 0, 0, -1, 2}, {2.5, 0, 0, -1, 2}, {2.6, 0, 0, 1, 3}, {5.0, 0, 0, 1, 1}},
         1.0, true, {-2, 1, 3}, {1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}},
        {"the key in no cell changes nothing", {{0, 0, 0, 1, 2}, {0.1, 0, 0, -1, 3}}, 1.0, true, {1}, {2, 3}, {1, -1}},
        {"a pair 1e5 apart never counts", {{0, 0, 0, 1, 1}, {2e5, 0, 0, -1, 2}}, 1e6, false, {1}, {1, 2}, {1, -1}},
        {"the default cell of a 45 box is 1",
         {{0, 0, 0, 1, 4}, {45, 45, 45, 1, 4}, {10.2, 10.2, 10.2, 1, 1}, {10.6, 10.6, 10.6, -1, 2}, {11.9, 11.9, 11.9, -1, 3}},
         0.0, true, {-2, 1}, {4, 4, 1, 1, 3}, {1, 1, 1, 1, -1}},
    };
    // Every case is run through both functions and must give identical results, groups and
    // normals.
    for (Orient orient : {Orient(orientGroupsByGrid), Orient(orientGroupsByMixedCells)}) {
        for (const Case &c : cases) {
            CMessPunktArray points = cloud(c.points);
            ZQ::Set<int> result;
            // The set starts with 99, which no expected result contains, so each case also checks
            // that earlier contents do not survive the call.
            result.insert(99);
            // The key group is 1 in every case; c.h is passed as the last argument, and 0.0 is the
            // case whose comment in the table concerns the default cell.
            EXPECT_EQ(orient(&points, 1, &result, c.h), c.ok) << c.name;
            EXPECT_EQ(members(result), c.result) << c.name;
            for (int i = 0; i < points.count; ++i) {
                EXPECT_EQ(points.items[i].group, c.groups[i]) << c.name << " " << i;
                EXPECT_EQ(points.items[i].Normal[2], c.nz[i]) << c.name << " " << i;
            }
        }
    }
}
