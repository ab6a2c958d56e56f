#pragma once

#include "core/text/Color.h"

namespace Tovik::Graphics {

// Conversions between RGB bytes and the HSV model that colour scales and colour maps interpolate
// in. Hue counts sectors of the colour hexagon, one per 60 degrees (0 red, 1 yellow, 2 green,
// 3 cyan, 4 blue, 5 magenta); saturation runs from 0 to 1; value has the scale of the RGB side.
//
// The conversions to RGB accept any input and always write every component: a hue outside 0..6
// wraps around the hexagon, a NaN or infinite hue counts as 0, saturation is clamped to 0..1 and
// value to the RGB scale (NaN counts as 0). Plain functions: safe on any thread, including the
// audio thread.

// Black has hue, saturation and value 0; a grey (all three bytes equal) has hue and saturation 0.
void RGBToHSV(const Core::CColor& color, double& hue, double& saturation, double& value);

// Value from 0 to 255; each component is truncated to its byte.
void HSVToRGB(double hue, double saturation, double value, Core::CColor& color);

// Value and the three components from 0 to 1 (for OpenGL colours).
void HSVToRGBValues(double hue, double saturation, double value, double& red, double& green,
                    double& blue);

// A gradient between a low and a high colour, interpolated in HSV: each of hue, saturation and
// value moves linearly and independently with the position, so that hue goes the plain way
// round (from red to blue through yellow, green and cyan, never through magenta). A new range
// runs from black to white. Positions outside 0..1 give the colour at the nearer end (NaN the low
// end).
//
// A plain value; copy it freely. Not synchronised; reading it never allocates.
class CHSVColorRange {
public:
    void SetLowColor(const Core::CColor& color);
    void SetHighColor(const Core::CColor& color);

    void GetColor(double position, Core::CColor& color) const;
    // R, G and B from 0 to 1.
    void GetColorValues(double position, double& red, double& green, double& blue) const;

private:
    struct SHSV {
        double hue;
        double saturation;
        double value;
    };

    SHSV Interpolate(double position) const;

    double m_lowHue = 0.0;
    double m_lowSaturation = 0.0;
    double m_lowValue = 0.0;
    double m_highHue = 0.0;
    double m_highSaturation = 0.0;
    double m_highValue = 255.0;
};

} // namespace Tovik::Graphics
