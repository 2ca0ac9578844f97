// The colour coding of the surface net: range, mode and the map each mode chooses.
#include <gtest/gtest.h>

#include "display/color_coding.h"

namespace {

// Compares all four channels to 1e-6 and labels a failure with what, so a mismatch tells which
// call gave it.
void expectSame(const CColorRGBA &a, const CColorRGBA &b, const char *what)
{
    EXPECT_NEAR(a.red, b.red, 1e-6) << what;
    EXPECT_NEAR(a.green, b.green, 1e-6) << what;
    EXPECT_NEAR(a.blue, b.blue, 1e-6) << what;
    EXPECT_NEAR(a.alpha, b.alpha, 1e-6) << what;
}

}  // namespace

TEST(ColorCoding, GridCodingOnItsRange)
{
    CColorCoding coding;
    // A new coding starts with ramp parameters 0, 0 and 360; the mode 1 map reads the second and
    // third as its hue ends (240 and 0 in the next test).
    EXPECT_EQ(coding.rampParameter1, 0);
    EXPECT_EQ(coding.rampParameter2, 0);
    EXPECT_EQ(coding.rampParameter3, 360);
    // The grid's set-up: range [-1, 1], then mode 3 and range [-0.15, 0.15].
    coding.setRange(-1, 1);
    // Mode 3 is the six-band map, and the later range decides the colours: [-0.15, 0.15] is
    // two-sided, so 0.15 and all above it are white and anything under -0.15 is black.
    coding.mode = 3;
    coding.setRange(-0.15, 0.15);

    struct Case {
        double value;
        float r, g, b;
    };
    const Case cases[] = {{0.0, 0, 0.5f, 0},   {-0.1, 0, 0, 0.5f}, {0.15, 1, 1, 1},
                          {0.3, 1, 1, 1},      {1e6, 1, 1, 1},     {-0.1500001, 0, 0, 0},
                          {-7.0, 0, 0, 0}};
    for (const Case &c : cases) {
        // Each channel starts at 0.3 so the check sees that colorOfValue overwrote all four, alpha
        // set to 1.
        CColorRGBA colour(0.3f, 0.3f, 0.3f, 0.3f);
        const CColorRGBA &result = coding.colorOfValue(colour, c.value);
        EXPECT_EQ(&result, &colour);
        EXPECT_NEAR(colour.red, c.r, 1e-4) << c.value;
        EXPECT_NEAR(colour.green, c.g, 1e-4) << c.value;
        EXPECT_NEAR(colour.blue, c.b, 1e-4) << c.value;
        EXPECT_EQ(colour.alpha, 1.0f) << c.value;
    }
}

TEST(ColorCoding, ModesChooseTheirMaps)
{
    CColorCoding coding;
    coding.setRange(3.0, -2.0);  // kept as given, even reversed
    EXPECT_EQ(coding.min, 3.0);
    EXPECT_EQ(coding.max, -2.0);
    coding.setRange(-2.0, 4.0);
    coding.rampParameter1 = 77;  // not read by the hue map
    coding.rampParameter2 = 240;
    coding.rampParameter3 = 0;

    const double values[] = {-3.0, -1.5, -0.2, 0.0, 0.5, 2.5, 4.0, 9.0};
    // Modes 0, 7 and -1 fall to the eight-band map, as the default of the switch expects.
    for (int mode : {1, 2, 3, 0, 7, -1}) {
        coding.mode = mode;
        for (double v : values) {
            CColorRGBA expected;
            switch (mode) {
            case 1:
                expected = glTools::colorHueRange(v, -2.0, 4.0, false, -1.0, -1.0, 240, 0);
                break;
            case 2:
                expected = glTools::colorHueRange(v, -2.0, 4.0, true, -1.0, -1.0, 0, 360);
                break;
            case 3:
                expected = glTools::colorBands6(v, -2.0, 4.0);
                break;
            default:
                expected = glTools::colorBands8(v, -2.0, 4.0);
                break;
            }
            CColorRGBA own, ranged;
            coding.colorOfValue(own, v);
            coding.colorOfValueInRange(ranged, v, -2.0, 4.0);
            expectSame(own, expected, "colorOfValue");
            expectSame(ranged, own, "colorOfValueInRange over the own range");
        }
    }
    // The range argument overrides the coding's own.
    coding.mode = 3;
    CColorRGBA c;
    // With the own range [-2, 4], 6 would lie above a two-sided range and be white; [0, 6] has 0
    // at an end, so 6 is the top of a one-sided range: red.
    coding.colorOfValueInRange(c, 6.0, 0.0, 6.0);
    EXPECT_EQ(c.red, 1.0f);
    EXPECT_EQ(c.green, 0.0f);
    EXPECT_EQ(c.blue, 0.0f);
}
