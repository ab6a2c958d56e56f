/*
 * Converts colours between RGB bytes and hexagon HSV, and interpolates gradients in that space.
 * Both conversions to RGB clamp saturation and value to their own scale and then share ComputeRGB,
 * which works on either scale because it only multiplies by the value. A range keeps its two ends
 * as HSV on the byte scale, converted when they are set, so that a lookup costs one interpolation
 * and one conversion back.
 */
#include "graphics/drawing/HSVColorRange.h"

#include <algorithm>
#include <cmath>

namespace Tovik::Graphics {

namespace {

// NaN counts as the low bound, so that every caller's component ends up in range.
double Clamp(double x, double low, double high) {
    // NaN fails every comparison, so the negated test catches it, where x < low would let it
    // through.
    if (!(x >= low))
        return low;
    return x > high ? high : x;
}

// A hue in 0 (included) to 6 (excluded): the sector formulas below hold only there.
double WrapHue(double hue) {
    // fmod of an infinity is NaN, and converting NaN to the int sector number is undefined.
    if (!std::isfinite(hue))
        return 0.0;
    hue = std::fmod(hue, 6.0);
    // fmod keeps the sign of its first argument: a hue of -7 leaves -1, which becomes 5.
    if (hue < 0.0)
        hue += 6.0;
    // A tiny negative remainder plus 6 rounds to 6 itself.
    return hue < 6.0 ? hue : 0.0;
}

// Saturation and value must already be in range.
void ComputeRGB(double hue, double saturation, double value, double& red, double& green,
                double& blue) {
    if (saturation == 0.0) {
        red = green = blue = value;
        return;
    }
    const double h = WrapHue(hue);
    // p is the smallest component and d the distance from it to the largest. Hue 1.5, saturation 1
    // and value 200 give p 0 and d 200, so sector 1 yields red 100, green 200, blue 0.
    const double p = (1.0 - saturation) * value;
    const double d = value - p;
    switch (static_cast<int>(h)) {
    case 0:
        red = value, green = d * h + p, blue = p;
        break;
    case 1:
        red = d * (2.0 - h) + p, green = value, blue = p;
        break;
    case 2:
        red = p, green = value, blue = d * (h - 2.0) + p;
        break;
    case 3:
        red = p, green = d * (4.0 - h) + p, blue = value;
        break;
    case 4:
        red = d * (h - 4.0) + p, green = p, blue = value;
        break;
    default:
        red = value, green = p, blue = d * (6.0 - h) + p;
        break;
    }
}

// Clamps first because converting a double outside the byte's range is undefined; 254.9 becomes
// 254.
std::uint8_t ToByte(double component) {
    return static_cast<std::uint8_t>(Clamp(component, 0.0, 255.0));
}

} // namespace

void RGBToHSV(const Core::CColor& color, double& hue, double& saturation, double& value) {
    const int r = color.r;
    const int g = color.g;
    const int b = color.b;
    const int c = std::max({r, g, b});
    const int m = std::min({r, g, b});
    // Black must leave before the division by c below.
    if (c == 0) {
        hue = saturation = value = 0.0;
        return;
    }
    value = c;
    saturation = static_cast<double>(c - m) / c;
    if (c == m) {
        // A grey has no hue of its own; 0 keeps an interpolation from a grey end well defined.
        hue = 0.0;
        return;
    }
    const double range = c - m;
    if (c == r)
        hue = (g - b) / range;
    else if (c == g)
        hue = (b - r) / range + 2.0;
    else
        hue = (r - g) / range + 4.0;
    // A red with more blue than green comes out negative: (255, 0, 128) gives about -0.5, which
    // wraps to 5.5.
    if (hue < 0.0)
        hue += 6.0;
}

void HSVToRGB(double hue, double saturation, double value, Core::CColor& color) {
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
    ComputeRGB(hue, Clamp(saturation, 0.0, 1.0), Clamp(value, 0.0, 255.0), r, g, b);
    color = Core::CColor(ToByte(r), ToByte(g), ToByte(b));
}

void HSVToRGBValues(double hue, double saturation, double value, double& red, double& green,
                    double& blue) {
    ComputeRGB(hue, Clamp(saturation, 0.0, 1.0), Clamp(value, 0.0, 1.0), red, green, blue);
}

void CHSVColorRange::SetLowColor(const Core::CColor& color) {
    RGBToHSV(color, m_lowHue, m_lowSaturation, m_lowValue);
}

void CHSVColorRange::SetHighColor(const Core::CColor& color) {
    RGBToHSV(color, m_highHue, m_highSaturation, m_highValue);
}

// Halfway from red (hue 0) to blue (hue 4) the hue is 2, which is green.
CHSVColorRange::SHSV CHSVColorRange::Interpolate(double position) const {
    const double x = Clamp(position, 0.0, 1.0);
    return {m_lowHue + (m_highHue - m_lowHue) * x,
            m_lowSaturation + (m_highSaturation - m_lowSaturation) * x,
            m_lowValue + (m_highValue - m_lowValue) * x};
}

void CHSVColorRange::GetColor(double position, Core::CColor& color) const {
    const SHSV hsv = Interpolate(position);
    HSVToRGB(hsv.hue, hsv.saturation, hsv.value, color);
}

void CHSVColorRange::GetColorValues(double position, double& red, double& green,
                                    double& blue) const {
    // The ends are stored with values from 0 to 255, while HSVToRGBValues takes 0 to 1.
    const SHSV hsv = Interpolate(position);
    HSVToRGBValues(hsv.hue, hsv.saturation, hsv.value / 255.0, red, green, blue);
}

} // namespace Tovik::Graphics
