#include "nurbs/knot_vector_curves.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "numerics/vector.h"
#include "nurbs/single_constraint.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/nurbs_test_support.h"

namespace {

// A bent planar cubic on [0, 1].
std::unique_ptr<NurbsSurf> bentCurve()
{
    return std::unique_ptr<NurbsSurf>(nurbs_test::makeCurve(
        {0, 0, 0, 0, 1, 1, 1, 1}, 3, {Vector(0, 0, 0), Vector(1, 2, 0), Vector(2, -1, 0), Vector(3, 0, 1)}));
}

}  // namespace

TEST(ConvertWithKnotVector, StartPointsOnTheCurveAndFixedEnds)
{
    std::unique_ptr<NurbsSurf> target = bentCurve();
    struct Case {
        const char *name;
        std::shared_ptr<knots> k;
        int count;
        bool endsFixed;
    };
    const std::vector<Case> cases = {
        {"clamped, 4 control points", std::make_shared<knots>(3, 3, 0.0, 1.0, knots::ClampedEnd, knots::Uniform), 4,
         true},
        {"clamped, 7 control points", std::make_shared<knots>(6, 3, 0.0, 1.0, knots::ClampedEnd, knots::Uniform), 7,
         true},
        {"cyclic", std::make_shared<knots>(8, 3, 0.0, 1.0, knots::CyclicEnd, knots::Uniform), -1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        bool ok = true;
        testing::internal::CaptureStdout();
        std::unique_ptr<NurbsSurf> r(convertWithKnotVector(target.get(), c.k.get(), 0.01, ok));
        testing::internal::GetCapturedStdout();
        ASSERT_NE(r, nullptr);
        const int m = r->nuCtrlPts();
        if (c.count > 0) {
            EXPECT_EQ(m, c.count);
        }
        EXPECT_EQ(r->uKnots->endCondition, c.k->endCondition);
        EXPECT_FALSE(r->rational);
        for (int i = 0; i < m; ++i) {
            const Vector expected = target->pointAt(double(i) / (m - 1), 0.0);
            EXPECT_LT(nurbs_test::dist(r->cartesianControlPointValue(i, 0), expected), 1e-14) << i;
        }
        std::vector<int> fixedIndices;
        for (int q = 0; q < r->constraints.count; ++q) {
            if (r->constraints.items[q]->getType() != singleCpConstraint)
                continue;
            const CIJSingleConstraint *one = static_cast<const CIJSingleConstraint *>(r->constraints.items[q]);
            EXPECT_EQ(one->kind, SingleFixType::fixed);
            fixedIndices.push_back(one->i);
        }
        EXPECT_EQ(fixedIndices, c.endsFixed ? std::vector<int>({0, m - 1}) : std::vector<int>());
    }
}

TEST(ConvertWithKnotVector, NullArgumentsGiveNull)
{
    std::unique_ptr<NurbsSurf> target = bentCurve();
    knots k(3, 3, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    bool ok = true;
    EXPECT_EQ(convertWithKnotVector(nullptr, &k, 0.01, ok), nullptr);
    EXPECT_FALSE(ok);
    ok = true;
    EXPECT_EQ(convertWithKnotVector(target.get(), nullptr, 0.01, ok), nullptr);
    EXPECT_FALSE(ok);
}
