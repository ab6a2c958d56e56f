#include "audio/dsp/bypass/BypassCrossFade.h"

#include "audio/dsp/streams/FadeAudioStreams.h"

namespace Tovik::Audio::DSP {

// The dry weight 1 - m^2 against the wet weight m keeps the sum of the two above 1 through the
// middle of the fade, which hides the dip a linear fade between uncorrelated signals makes.
bool BypassCrossFadeAudioStreams(const IConstAudioStreams& dry, const IConstAudioStreams& wet,
                                 IAudioStreams& out, int n, float* mix, float step,
                                 int channelLimit) {
    return Detail::FadeAudioStreams(
        dry, wet, out, n, *mix, step, channelLimit,
        [](float d, float w, float m) { return (1.0f - m * m) * d + m * w; });
}

} // namespace Tovik::Audio::DSP
