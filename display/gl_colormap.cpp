/*
 * Builds the four-band hue colour map. makeTicks lays out ascending tick values over the range,
 * and findBand and bandParameter place a value between two ticks. hueBand supplies that band's hue
 * and lightness. colorHueRange interpolates them, maps the hue onto the caller's hue range and
 * converts the result to RGB.
 */
#include "display/gl_colormap.h"

#include "numerics/rotation.h"

namespace glTools {

double tickValue(double min, double max, int i, double n, bool twoSided)
{
    if (twoSided) {
        const double half = n / 2.0;
        // Two-sided ticks run from min to 0 over the first half and from 0 to max over the second;
        // with n 4, i values 0, 2 and 4 give min, 0 and max.
        if (double(i) <= half)
            return min * (1.0 - double(i) / half);
        return max * ((double(i) - half) / half);
    }
    // One-sided ticks are n + 1 even steps from min to max; n 4 gives the fractions 0, 0.25, 0.5,
    // 0.75 and 1.
    const int k = static_cast<int>(n + 1.0);
    const double d = k - 1 > 0 ? double(k - 1) : 1.0;
    const double f = double(i) / d;
    return f * max + (1.0 - f) * min;
}

int makeTicks(double min, double max, int parts, double *ticks)
{
    const bool twoSided = isTwoSidedRange(min, max);
    int count = 0;
    for (int i = 0; i <= parts; ++i) {
        const double t = tickValue(min, max, i, double(parts), twoSided);
        // Insertion into the ascending run; equal values are kept once, a NaN is dropped.
        if (t != t)
            continue;
        int pos = 0;
        while (pos < count && ticks[pos] < t)
            ++pos;
        // The scan stopped at a tick not below t; not being below it either means t equals it, so
        // the duplicate is skipped.
        if (pos < count && !(t < ticks[pos]))
            continue;
        for (int j = count; j > pos; --j)
            ticks[j] = ticks[j - 1];
        ticks[pos] = t;
        ++count;
    }
    return count;
}

int findBand(const double *ticks, int count, double value)
{
    if (count <= 0 || !(value >= ticks[0]))
        return -1;
    int low = 0;
    int high = count - 1;
    while (low < high) {
        // Rounding mid up makes low = mid always advance, so the search ends on the last tick not
        // above value.
        const int mid = (low + high + 1) / 2;
        if (ticks[mid] <= value)
            low = mid;
        else
            high = mid - 1;
    }
    return low;
}

double bandParameter(const double *ticks, int count, int band, double value)
{
    if (band < 0 || band + 1 >= count)
        return 0.0;
    double t = (value - ticks[band]) / (ticks[band + 1] - ticks[band]);
    if (t < 0.0)
        t = 0.0;
    if (t > 1.0)
        t = 1.0;
    return t;
}

// Hue, lightness at the lower and at the upper tick of the 4-band maps.
void hueBand(int band, bool shift, double &h0, double &l0, double &l1)
{
    h0 = 240.0;
    l0 = 0.25;
    l1 = 0.65;
    switch (band) {
    case 0:
        break;
    case 1:
        h0 = 180.0;
        l0 = 0.65;
        l1 = 0.25;
        break;
    case 2:
        if (shift) {
            h0 = 60.0;
            l0 = 0.65;
            l1 = 0.25;
        } else {
            h0 = 120.0;
        }
        break;
    default:
        if (shift) {
            h0 = 0.0;
        } else {
            h0 = 60.0;
            l0 = 0.65;
            l1 = 0.25;
        }
        break;
    }
}

CColorRGBA colorHueRange(double value, double min, double max, bool shiftUpper, double saturation,
                         double lightness, int hueAtMin, int hueAtMax)
{
    const int parts = 4;
    double ticks[parts + 1];
    const int count = makeTicks(min, max, parts, ticks);
    if (count <= 1)
        return CColorRGBA(1.0f, 1.0f, 1.0f, 1.0f);
    const bool twoSided = isTwoSidedRange(min, max);

    // Keeping value just below max puts a value at max inside the last band, interpolated, rather
    // than on the top tick.
    const double upper = max - (max - min) * 1e-10;
    if (!(value > min))
        value = min;
    if (value > upper)
        value = upper;

    const int band = findBand(ticks, count, value);
    if (band < 0)
        return twoSided ? CColorRGBA(0.0f, 0.0f, 0.0f, 1.0f) : CColorRGBA(0.0f, 1.0f, 0.0f, 1.0f);
    if (band == parts)
        return twoSided ? CColorRGBA(1.0f, 1.0f, 1.0f, 1.0f) : CColorRGBA(1.0f, 0.0f, 0.0f, 1.0f);

    const double t = bandParameter(ticks, count, band, value);
    double h0, l0, l1;
    hueBand(band, shiftUpper && twoSided, h0, l0, l1);
    // Each band moves the hue 60 degrees down from h0: band 0 runs from 240 to 180, and band 3
    // from 60 to 0 (0 to -60 with the shift).
    const double h = t * (h0 - 60.0) + (1.0 - t) * h0;
    double l = t * l1 + (1.0 - t) * l0;
    double s = 1.0;

    // h 240 maps to hueAtMin and h 0 to hueAtMax; with hues 0 and 360, h 240 gives 0 and h 0 gives
    // 360. The result is wrapped once into 0 to 360.
    int mapped = static_cast<int>(double(hueAtMin - hueAtMax) / 240.0 * h + double(hueAtMax));
    if (mapped > 360)
        mapped -= 360;
    if (mapped < 0)
        mapped += 360;

    // Positive arguments replace the band's saturation and lightness; -1 keeps them.
    if (saturation > 0.0)
        s = saturation;
    if (lightness > 0.0)
        l = lightness;

    double r = 0.0, g = 0.0, b = 0.0;
    hlsToRgb(l, double(mapped), s, &r, &g, &b);
    return CColorRGBA(float(r), float(g), float(b), 1.0f);
}

}  // namespace glTools
