// The band maps colorBands8 and colorBands6 and the map with kept ticks, CFastColorMap.
#include <gtest/gtest.h>

#include "display/gl_colormap.h"

namespace {

enum Map { Bands8, Bands6, HueRange240, HueRangeShift };

struct ColourCase {
    Map map;
    double value, min, max;
    float r, g, b;
    const char *what;
};

CColorRGBA colourOf(const ColourCase &c)
{
    switch (c.map) {
    case Bands8:
        return glTools::colorBands8(c.value, c.min, c.max);
    case Bands6:
        return glTools::colorBands6(c.value, c.min, c.max);
    case HueRange240:
        return glTools::colorHueRange(c.value, c.min, c.max, false, -1, -1, 240, 0);
    default:
        return glTools::colorHueRange(c.value, c.min, c.max, true, -1, -1, 0, 360);
    }
}

}  // namespace

TEST(ColourBands, EdgeCasesOfTheMaps)
{
    const ColourCase cases[] = {
        // Two-sided eight bands on [-2, 4]: ticks -2, -1.5, -1, -0.5, 0, 1, 2, 3, 4.
        {Bands8, -3.0, -2, 4, 0, 0, 0, "below a two-sided range: black"},
        {Bands8, -1.5, -2, 4, 0.5f, 0, 0.5f, "band 1 at its tick: magenta"},
        {Bands8, 0.0, -2, 4, 0.5f, 0, 0, "0 starts the red band"},
        {Bands8, 0.5, -2, 4, 0.9f, 0, 0, "middle of the red band"},
        {Bands8, 4.0, -2, 4, 1, 1, 1, "max of a two-sided range: white"},
        {Bands8, 40.0, -2, 4, 1, 1, 1, "above a two-sided range: white"},
        // One-sided eight bands on [0, 8]: pairs of bands run one lightness ramp.
        {Bands8, 0.0, 0, 8, 0, 0.5f, 0, "min: band 0 at t = 0"},
        {Bands8, 1.0, 0, 8, 0, 0.9f, 0, "second band of the green pair"},
        {Bands8, 4.0, 0, 8, 0.5f, 0, 0.5f, "magenta pair"},
        {Bands8, 8.0, 0, 8, 1, 0, 0, "max of a one-sided range: red"},
        {Bands8, -1.0, 0, 8, 0, 1, 0, "below a one-sided range: green"},
        // 0 at an end makes the range one-sided whatever the other end.
        {Bands8, 0.0, -4, 0, 1, 0, 0, "[-4, 0]: 0 is the top"},
        {Bands8, -5.0, -4, 0, 0, 1, 0, "[-4, 0]: below is green"},
        // A collapsed range has one tick: green below, band 0 at t = 0 from min up.
        {Bands8, 1.0, 2, 2, 0, 1, 0, "collapsed, below"},
        {Bands8, 5.0, 2, 2, 0, 0.5f, 0, "collapsed, above"},
        {Bands6, 1.0, 2, 2, 0, 1, 0, "collapsed six bands, below"},
        {Bands6, 2.0, 2, 2, 0, 0, 0, "collapsed six bands, at min"},
        // Six bands, one table for both kinds of range.
        {Bands6, 1.5, -3, 3, 0.9f, 0.45f, 0, "band 4 halfway: hue 30"},
        {Bands6, 2.0, 0, 6, 0.3f, 1, 1, "band 2 at its tick"},
        {Bands6, 6.0, 0, 6, 1, 0, 0, "one-sided top: red"},
        {Bands6, -3.5, -3, 3, 0, 0, 0, "two-sided below: black"},
        {Bands6, 3.0, -3, 3, 1, 1, 1, "two-sided top: white"},
        // The hue map never gives the top colour: a value at max stays in band 3.
        {HueRange240, 2.0, 0, 4, 0, 0.5f, 0, "hue map, hues 240..0"},
        {HueRangeShift, 1.0, 0, 4, 0.65f, 1, 0.3f, "hue map, hues 0..360"},
    };
    for (const ColourCase &c : cases) {
        const CColorRGBA got = colourOf(c);
        EXPECT_NEAR(got.red, c.r, 1e-4) << c.what;
        EXPECT_NEAR(got.green, c.g, 1e-4) << c.what;
        EXPECT_NEAR(got.blue, c.b, 1e-4) << c.what;
        EXPECT_EQ(got.alpha, 1.0f) << c.what;
    }
}

TEST(ColourBands, FastMapKeepsItsTicks)
{
    struct Case {
        double min, max;
        bool shift;
        double value;
        float r, g, b;
        int band;
        const char *what;
    };
    const Case cases[] = {
        {0, 4, false, 1.0, 0.3f, 1, 1, 1, "[0, 4]: band 1 at its tick"},
        {0, 4, false, 4.0, 1, 0, 0, 4, "[0, 4]: max is the top"},
        {0, 4, false, -1.0, 0, 1, 0, -1, "[0, 4]: below"},
        {-4, 4, false, 3.0, 0.9f, 0.45f, 0, 3, "[-4, 4] band 3 without the shift"},
        {-4, 4, true, 3.0, 0.9f, 0, 0.45f, 3, "[-4, 4] band 3 with the shift"},
        {-4, 4, true, 4.0, 1, 1, 1, 4, "[-4, 4]: top is white"},
        {2, 2, false, 2.0, 0, 1, 0, -1, "collapsed: green"},
        {2, 2, false, 9.0, 0, 1, 0, -1, "collapsed: green everywhere"},
    };
    for (const Case &c : cases) {
        glTools::CFastColorMap map(c.min, c.max, c.shift, -1.0, -1.0);
        float rgb[3] = {-1, -1, -1};
        EXPECT_TRUE(map.getColor(c.value, rgb)) << c.what;
        EXPECT_NEAR(rgb[0], c.r, 1e-4) << c.what;
        EXPECT_NEAR(rgb[1], c.g, 1e-4) << c.what;
        EXPECT_NEAR(rgb[2], c.b, 1e-4) << c.what;
        EXPECT_EQ(map.lastBand, c.band) << c.what;
    }

    // A new range rebuilds the ticks; the shift and the overrides stay.
    glTools::CFastColorMap map(0, 4, true, -1.0, 0.5);
    float rgb[3];
    map.setRange(-4, 4);
    EXPECT_FALSE(map.oneSided);
    map.getColor(3.0, rgb);  // shifted band 3 at t = 0.5: hue -30 at lightness 0.5
    EXPECT_NEAR(rgb[0], 1.0f, 1e-4);
    EXPECT_NEAR(rgb[1], 0.0f, 1e-4);
    EXPECT_NEAR(rgb[2], 0.5f, 1e-4);
    map.setRange(0, 8);
    EXPECT_TRUE(map.oneSided);
    map.getColor(8.0, rgb);
    EXPECT_EQ(map.lastBand, 4);
    EXPECT_EQ(rgb[0], 1.0f);
    EXPECT_EQ(rgb[1], 0.0f);
}
