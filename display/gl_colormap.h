#pragma once
// Colour maps of the display: the tick rule that cuts a value range into bands, the band search,
// and the hue-range map that turns a value into a colour. Pure arithmetic; no OpenGL context is
// needed.
//
// A range [min, max] is two-sided when min < 0 < max: its ticks are spread separately over
// [min, 0] and [0, max], so 0 is always a tick. Any other range is one-sided, its ticks spread
// evenly over [min, max].

// A colour with four components in [0, 1].
struct CColorRGBA {
    float red;
    float green;
    float blue;
    float alpha;

    CColorRGBA() : red(0.0f), green(0.0f), blue(0.0f), alpha(1.0f) {}
    CColorRGBA(float r, float g, float b, float a = 1.0f) : red(r), green(g), blue(b), alpha(a) {}

    void set(float r, float g, float b, float a)
    {
        red = r;
        green = g;
        blue = b;
        alpha = a;
    }
};

namespace glTools {

// Tick i of a cut of [min, max] into n parts.
// Two-sided: with half = n / 2, min (1 - i / half) for i <= half, else max (i - half) / half.
// One-sided: k = n + 1 truncated, d = k - 1 (1 when that is not positive), f = i / d, and the tick
// is f max + (1 - f) min.
double tickValue(double min, double max, int i, double n, bool twoSided);

// Whether [min, max] is cut as a two-sided range.
inline bool isTwoSidedRange(double min, double max) { return min < 0.0 && max > 0.0; }

// The ticks tickValue(min, max, i, parts, twoSided) for i = 0 .. parts, distinct and ascending,
// written to ticks (room for parts + 1 values); answers their number.
int makeTicks(double min, double max, int parts, double *ticks);

// The band of value among count distinct ascending ticks: the index of the largest tick not above
// the value (a value equal to a tick starts its band), -1 below the first tick or without ticks.
int findBand(const double *ticks, int count, double value);

// The position of value inside band b: (value - t[b]) / (t[b + 1] - t[b]) clamped to [0, 1];
// 0 when the band has no upper tick or b is -1.
double bandParameter(const double *ticks, int count, int band, double value);

// The colour of value in [min, max] over 5 ticks (4 bands), its hue running from hueAtMin at the
// low end to hueAtMax at the high end (whole degrees). shiftUpper moves the upper two bands of a
// two-sided range to the other side of the hue circle. A saturation or lightness above 0 replaces
// the band's own. Alpha is always 1. A collapsed range gives white.
CColorRGBA colorHueRange(double value, double min, double max, bool shiftUpper, double saturation,
                         double lightness, int hueAtMin, int hueAtMax);

// Hue and the lightness at the lower and at the upper tick of band 0..3 of the
// four-band maps; `shift` moves the upper two bands to the other side of the circle.
void hueBand(int band, bool shift, double &h0, double &l0, double &l1);

// ---- band maps and the map with kept ticks (display/gl_colormap_bands.cpp) ----------------------
// Out of range, every map answers green (one-sided) or black (two-sided) below its first tick, and
// red (one-sided) or white (two-sided) at or above its last one.

// 9 ticks, 8 bands. Two-sided: a grey ramp, magenta, blue, cyan, red, yellow, green, a light ramp;
// one-sided: pairs of bands in green, yellow, magenta and red, each pair one lightness ramp.
CColorRGBA colorBands8(double value, double min, double max);

// 7 ticks, 6 bands for both kinds of range; inside a band the hue falls by 60 degrees.
CColorRGBA colorBands6(double value, double min, double max);

// The 4-band hue map with its 5 ticks computed once per range. shiftUpper moves the upper two
// bands to the other side of the hue circle for every range; a saturation or lightness above 0
// replaces the band's own.
class CFastColorMap {
public:
    double ticks[5];
    int tickCount;       // distinct ticks in use
    double saturation;
    double lightness;
    double min, max;
    bool shiftUpper;
    bool oneSided;
    int lastBand;        // band of the latest getColor, -1 when none

    CFastColorMap(double min, double max, bool shiftUpper, double saturation, double lightness);
    virtual ~CFastColorMap();

    // New range and ticks; true.
    bool setRange(double min, double max);
    // Writes red, green and blue of value into rgb; true.
    bool getColor(double value, float *rgb);
};

}  // namespace glTools
