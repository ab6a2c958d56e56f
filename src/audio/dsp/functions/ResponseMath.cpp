#include "audio/dsp/functions/ResponseMath.h"

#include <cmath>

namespace Tovik::Audio::DSP::Functions {

double PhaseInTurns(double re, double im) noexcept {
    const double magnitude = std::sqrt(re * re + im * im);
    if (magnitude == 0.0) {
        return 0.0;
    }
    const double turns = std::acos(re / magnitude) * 0.15915494309189535;
    if (im >= 0.0) {
        return turns;
    }
    // Just below the positive real axis 1 - turns rounds to a whole turn, which is 0.
    const double below = 1.0 - turns;
    return below < 1.0 ? below : 0.0;
}

} // namespace Tovik::Audio::DSP::Functions
