#include "display/gl_colormap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

void expectColour(const CColorRGBA &c, float r, float g, float b, const char *what)
{
    EXPECT_NEAR(c.red, r, 1e-4) << what;
    EXPECT_NEAR(c.green, g, 1e-4) << what;
    EXPECT_NEAR(c.blue, b, 1e-4) << what;
    EXPECT_EQ(c.alpha, 1.0f) << what;
}

}  // namespace

TEST(ColourMapTicks, TickValues)
{
    for (int i = 0; i <= 6; ++i)
        EXPECT_DOUBLE_EQ(glTools::tickValue(-3, 3, i, 6.0, true), double(i - 3)) << i;
    EXPECT_DOUBLE_EQ(glTools::tickValue(0, 1, 3, 2.5, false), 1.5);  // k = 3, d = 2
    // n = 0.5: d = 1, the tick is max i + min (1 - i).
    EXPECT_DOUBLE_EQ(glTools::tickValue(2, 5, 2, 0.5, false), 5.0 * 2 + 2.0 * (1 - 2));
    EXPECT_DOUBLE_EQ(glTools::tickValue(-2, 4, 6, 8.0, true), 2.0);

    double t[5];
    ASSERT_EQ(glTools::makeTicks(-1, 3, 4, t), 5);
    const double twoSided[5] = {-1.0, -0.5, 0.0, 1.5, 3.0};
    for (int i = 0; i < 5; ++i)
        EXPECT_DOUBLE_EQ(t[i], twoSided[i]) << i;
    EXPECT_EQ(glTools::makeTicks(2, 2, 4, t), 1);  // a collapsed range has one tick
    ASSERT_EQ(glTools::makeTicks(0, 4, 4, t), 5);  // 0 at an end: one-sided
    EXPECT_DOUBLE_EQ(t[1], 1.0);
}

TEST(ColourMapTicks, BandSearch)
{
    const double t[5] = {0, 1, 2, 3, 4};
    struct Case {
        double value;
        int band;
        double parameter;
    };
    const Case cases[] = {{-0.5, -1, 0.0}, {0.0, 0, 0.0}, {0.25, 0, 0.25}, {1.0, 1, 0.0},
                          {2.999, 2, 0.999}, {3.5, 3, 0.5}, {4.0, 4, 0.0}, {9.0, 4, 0.0}};
    for (const Case &c : cases) {
        const int b = glTools::findBand(t, 5, c.value);
        EXPECT_EQ(b, c.band) << c.value;
        EXPECT_NEAR(glTools::bandParameter(t, 5, b, c.value), c.parameter, 1e-12) << c.value;
    }
    EXPECT_EQ(glTools::findBand(t, 0, 1.0), -1);
    EXPECT_EQ(glTools::findBand(t, 5, std::numeric_limits<double>::quiet_NaN()), -1);
}

TEST(ColourHueRange, ListedValuesAndEnds)
{
    expectColour(glTools::colorHueRange(2, 0, 4, false, -1, -1, 240, 0), 0.0f, 0.5f, 0.0f, "2 in [0,4] hues 240..0");
    expectColour(glTools::colorHueRange(1, 0, 4, true, -1, -1, 0, 360), 0.65f, 1.0f, 0.3f, "1 in [0,4] hues 0..360");
    // At max the value is clamped into band 3 and gets the colour of its end, not the top colour.
    const CColorRGBA top = glTools::colorHueRange(4, 0, 4, false, -1, -1, 240, 0);
    EXPECT_FALSE(top.red == 1.0f && top.green == 0.0f && top.blue == 0.0f);
    const CColorRGBA nearTop = glTools::colorHueRange(4.0 - 1e-6, 0, 4, false, -1, -1, 240, 0);
    EXPECT_NEAR(top.red, nearTop.red, 1e-4);
    EXPECT_NEAR(top.green, nearTop.green, 1e-4);
    EXPECT_NEAR(top.blue, nearTop.blue, 1e-4);
    // Below min the value is raised to min: band 0 at t = 0, hue 240 -> hueAtMin.
    const CColorRGBA low = glTools::colorHueRange(-7, 0, 4, false, -1, -1, 240, 0);
    const CColorRGBA atMin = glTools::colorHueRange(0, 0, 4, false, -1, -1, 240, 0);
    expectColour(low, atMin.red, atMin.green, atMin.blue, "below min");
    expectColour(atMin, 0.0f, 0.0f, 0.5f, "min: blue at lightness 0.25");
    expectColour(glTools::colorHueRange(std::numeric_limits<double>::quiet_NaN(), 0, 4, false, -1, -1, 240, 0),
                 0.0f, 0.0f, 0.5f, "NaN is raised to min");
    expectColour(glTools::colorHueRange(3, 3, 3, false, -1, -1, 240, 0), 1.0f, 1.0f, 1.0f, "collapsed range");
}

TEST(ColourHueRange, OverridesAndTwoSidedShift)
{
    // A positive lightness replaces the band's own; a saturation of 0 replaces nothing.
    const CColorRGBA zeroSaturation = glTools::colorHueRange(1, 0, 4, true, 0.0, 0.5, 0, 360);
    const CColorRGBA lit = glTools::colorHueRange(1, 0, 4, true, -1.0, 0.5, 0, 360);
    EXPECT_NEAR(lit.red, 0.5f, 1e-4);  // hue 90 at lightness 0.5: (0.5, 1, 0)
    EXPECT_NEAR(lit.green, 1.0f, 1e-4);
    EXPECT_NEAR(lit.blue, 0.0f, 1e-4);
    expectColour(zeroSaturation, 0.5f, 1.0f, 0.0f, "saturation 0 is not an override");
    // The shift moves the upper bands of a two-sided range only: 3 in [-4, 4] lies in band 3.
    const CColorRGBA plain = glTools::colorHueRange(3, -4, 4, false, -1, -1, 240, 0);
    const CColorRGBA shifted = glTools::colorHueRange(3, -4, 4, true, -1, -1, 240, 0);
    EXPECT_FALSE(plain.red == shifted.red && plain.green == shifted.green && plain.blue == shifted.blue);
    // Band 3 with the shift: H = 0.5 (-60) + 0.5 0 = -30, mapped with hues 240..0 to -30 -> 330.
    expectColour(shifted, 0.9f, 0.0f, 0.45f, "shifted band 3");
    expectColour(plain, 0.9f, 0.45f, 0.0f, "band 3");
    // One-sided ranges ignore the shift.
    const CColorRGBA a = glTools::colorHueRange(3, 0, 4, false, -1, -1, 240, 0);
    const CColorRGBA b = glTools::colorHueRange(3, 0, 4, true, -1, -1, 240, 0);
    EXPECT_EQ(a.red, b.red);
    EXPECT_EQ(a.green, b.green);
    EXPECT_EQ(a.blue, b.blue);
}
