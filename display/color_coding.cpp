/*
 * Picks one glTools colour map by mode and writes the colour of a value in a range into the
 * caller's colour object.
 */
#include "display/color_coding.h"

CColorCoding::CColorCoding()
    : min(0.0), max(1.0), mode(0), rampParameter1(0), rampParameter2(0), rampParameter3(360)
{
}

CColorRGBA &CColorCoding::colorOfValueInRange(CColorRGBA &colour, double value, double low, double high) const
{
    switch (mode) {
    case 1:
        // The two -1 arguments leave saturation and lightness to the map; only mode 1 passes the
        // coding's own hues.
        colour = glTools::colorHueRange(value, low, high, false, -1.0, -1.0, rampParameter2, rampParameter3);
        break;
    case 2:
        colour = glTools::colorHueRange(value, low, high, true, -1.0, -1.0, 0, 360);
        break;
    case 3:
        colour = glTools::colorBands6(value, low, high);
        break;
    default:
        colour = glTools::colorBands8(value, low, high);
        break;
    }
    return colour;
}

CColorRGBA &CColorCoding::colorOfValue(CColorRGBA &colour, double value) const
{
    return colorOfValueInRange(colour, value, min, max);
}
