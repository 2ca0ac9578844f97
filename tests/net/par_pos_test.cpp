// Positions not yet set, their copies, and pairs of them.
#include <gtest/gtest.h>

#include <cfloat>
#include <memory>

#include "containers/list.h"
#include "containers/pair.h"
#include "net/par_pos.h"

TEST(ParPos, DefaultsCopiesAndPairs)
{
    const MatchG1::CParPos unset;
    EXPECT_EQ(unset.u, -FLT_MAX);
    EXPECT_EQ(unset.v, -FLT_MAX);
    EXPECT_LT(unset.u, -1e30f);  // below any finite parameter a surface uses

    const MatchG1::CParPos p(0.25f, 3.5f);
    MatchG1::CParPos q = p;
    EXPECT_EQ(q.u, 0.25f);
    EXPECT_EQ(q.v, 3.5f);
    q = unset;
    EXPECT_EQ(q.u, -FLT_MAX);

    const c_pair<MatchG1::CParPos, MatchG1::CParPos> pair;
    EXPECT_EQ(pair.first.u, -FLT_MAX);
    EXPECT_EQ(pair.second.v, -FLT_MAX);

    // Lists of positions copy on append; array-delete of a buffer runs each destructor.
    ZQ::List<MatchG1::CParPos> list;
    list.append(p, false);
    list.append(unset, true);
    ASSERT_EQ(list.count, 2);
    EXPECT_EQ(list[0].u, -FLT_MAX);
    EXPECT_EQ(list[1].v, 3.5f);
    std::unique_ptr<MatchG1::CParPos[]> buffer(new MatchG1::CParPos[3]);
    EXPECT_EQ(buffer[2].v, -FLT_MAX);
}
