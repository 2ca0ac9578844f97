#pragma once
// CColorCoding: maps a value within a range to a display colour through one of
// the colour maps of glTools, chosen by the mode:
//   1  colorHueRange without the upper-band shift, hues rampParameter2 (at min)
//      to rampParameter3 (at max);
//   2  colorHueRange over the full hue circle (0 to 360) with the shift;
//   3  colorBands6;
//   any other mode colorBands8.
// The owner sets range and mode before use.

#include "display/gl_colormap.h"

class CColorCoding {
public:
    double min;
    double max;
    int mode;
    // Hue-map parameters of mode 1: the first is not read by the map (kept for the
    // record), the second is the hue at min and the third the hue at max, in degrees.
    int rampParameter1, rampParameter2, rampParameter3;

    // Ramp parameters (0, 0, 360); range [0, 1] and mode 0 until the owner sets them.
    CColorCoding();
    virtual ~CColorCoding() {}

    virtual void setMax(double value) { max = value; }
    virtual void setMin(double value) { min = value; }
    // setMin(low), then setMax(high); a reversed range is kept as given.
    virtual void setRange(double low, double high)
    {
        setMin(low);
        setMax(high);
    }

    // The colour of value within [low, high] under the current mode, written into
    // colour and returned.
    CColorRGBA &colorOfValueInRange(CColorRGBA &colour, double value, double low, double high) const;
    // The same over the coding's own range.
    CColorRGBA &colorOfValue(CColorRGBA &colour, double value) const;
};
