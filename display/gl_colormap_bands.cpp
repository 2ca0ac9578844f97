// The band maps colorBands8 and colorBands6 and CFastColorMap.
#include <cmath>

#include "numerics/rotation.h"
#include "display/gl_colormap.h"

namespace glTools {

namespace {

CColorRGBA hlsColour(double l, double h, double s)
{
    double r = 0.0, g = 0.0, b = 0.0;
    hlsToRgb(l, h, s, &r, &g, &b);
    return CColorRGBA(float(r), float(g), float(b), 1.0f);
}

CColorRGBA belowColour(bool twoSided)
{
    return twoSided ? CColorRGBA(0.0f, 0.0f, 0.0f, 1.0f) : CColorRGBA(0.0f, 1.0f, 0.0f, 1.0f);
}

CColorRGBA topColour(bool twoSided)
{
    return twoSided ? CColorRGBA(1.0f, 1.0f, 1.0f, 1.0f) : CColorRGBA(1.0f, 0.0f, 0.0f, 1.0f);
}

}  // namespace

CColorRGBA colorBands8(double value, double min, double max)
{
    const int parts = 8;
    double ticks[parts + 1];
    const int count = makeTicks(min, max, parts, ticks);
    const bool twoSided = isTwoSidedRange(min, max);
    const int band = findBand(ticks, count, value);
    if (band < 0)
        return belowColour(twoSided);
    if (band == parts)
        return topColour(twoSided);

    if (twoSided) {
        static const double hue[8] = {0, 300, 240, 180, 0, 60, 120, 0};
        double s = 1.0, l0 = 0.25, l1 = 0.65;
        if (band == 0) {
            s = 0.001;
            l0 = 0.0;
            l1 = 0.5;
        } else if (band == 7) {
            s = 0.001;
            l0 = 0.5;
            l1 = 1.0;
        }
        const double t = bandParameter(ticks, count, band, value);
        return hlsColour(t * l1 + (1.0 - t) * l0, hue[band], s);
    }

    // One-sided: two neighbouring bands share a hue and run the lightness once.
    static const double pairHue[4] = {120, 60, 300, 0};
    double t = 0.0;
    if (band + 1 < count && std::fabs(ticks[band + 1] - ticks[band]) > 1e-12)
        t = bandParameter(ticks, count, band, value);
    t = band % 2 == 0 ? t / 2.0 : t / 2.0 + 0.5;
    return hlsColour(t * 0.65 + (1.0 - t) * 0.25, pairHue[band / 2], 1.0);
}

CColorRGBA colorBands6(double value, double min, double max)
{
    const int parts = 6;
    double ticks[parts + 1];
    const int count = makeTicks(min, max, parts, ticks);
    const bool twoSided = isTwoSidedRange(min, max);
    const int band = findBand(ticks, count, value);
    if (band < 0)
        return belowColour(twoSided);
    if (band == parts)
        return topColour(twoSided);

    static const double hue[6] = {0, 240, 180, 120, 60, 0};
    static const double lower[6] = {0.0, 0.25, 0.65, 0.25, 0.65, 0.5};
    static const double upper[6] = {0.5, 0.65, 0.25, 0.65, 0.25, 1.0};
    const double s = (band == 0 || band == 5) ? 0.001 : 1.0;
    const double t = bandParameter(ticks, count, band, value);
    const double h = t * (hue[band] - 60.0) + (1.0 - t) * hue[band];
    return hlsColour(t * upper[band] + (1.0 - t) * lower[band], h, s);
}

CFastColorMap::CFastColorMap(double min, double max, bool shiftUpper, double saturation, double lightness)
    : tickCount(0),
      saturation(saturation),
      lightness(lightness),
      min(min),
      max(max),
      shiftUpper(shiftUpper),
      oneSided(true),
      lastBand(-1)
{
    setRange(min, max);
}

CFastColorMap::~CFastColorMap() {}

bool CFastColorMap::setRange(double low, double high)
{
    min = low;
    max = high;
    oneSided = !isTwoSidedRange(low, high);
    tickCount = makeTicks(low, high, 4, ticks);
    return true;
}

bool CFastColorMap::getColor(double value, float *rgb)
{
    lastBand = tickCount <= 1 ? -1 : findBand(ticks, tickCount, value);
    CColorRGBA c;
    if (lastBand < 0) {
        c = belowColour(!oneSided);
    } else if (lastBand == 4) {
        c = topColour(!oneSided);
    } else {
        double h0, l0, l1;
        hueBand(lastBand, shiftUpper, h0, l0, l1);
        const double t = bandParameter(ticks, tickCount, lastBand, value);
        const double h = t * (h0 - 60.0) + (1.0 - t) * h0;
        double l = t * l1 + (1.0 - t) * l0;
        double s = 1.0;
        if (saturation > 0.0)
            s = saturation;
        if (lightness > 0.0)
            l = lightness;
        c = hlsColour(l, h, s);
    }
    rgb[0] = c.red;
    rgb[1] = c.green;
    rgb[2] = c.blue;
    return true;
}

}  // namespace glTools
