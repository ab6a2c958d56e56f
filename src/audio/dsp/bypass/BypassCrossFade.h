#pragma once

#include "audio/dsp/streams/AudioStreamOperations.h"

namespace Tovik::Audio::DSP {

// The crossfade of a bypass switch: writes (1 - m*m) * dry + m * wet into every output channel
// (at most channelLimit when that is 0 or more) for n samples, in single precision. m starts from
// *mix on every channel and moves by step after each sample, clamped to [0, 1]; *mix becomes the
// value reached on the last channel. A source without channel i contributes zeros there; zero or
// subnormal results are stored as +0.0. True while the fade is under way (the mix neither 0,
// 1 nor NaN). No state, no allocation: audio-thread safe.
bool BypassCrossFadeAudioStreams(const IConstAudioStreams& dry, const IConstAudioStreams& wet,
                                 IAudioStreams& out, int n, float* mix, float step,
                                 int channelLimit);

} // namespace Tovik::Audio::DSP
