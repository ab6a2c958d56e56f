#pragma once

#include "audio/dsp/streams/AudioStream.h"
#include "core/ContainerInterfaces.h"

#include <cstdint>

// The routine work on audio streams and stream vectors: mixing, copying with channel fan-out,
// clearing and silencing, a crossfade, and three analyses. They work only through IAudioStream, so
// strided channels of interleaved buffers and step-0 constant streams are accepted everywhere.
// Reading a source goes through GetReadBuffer; writing a destination through GetWriteBuffer,
// which makes it non-silent. A sample count n never reaches past a stream's own length (step-0
// streams stand for every position). No state, no lock, no allocation: safe on the audio thread.
namespace Tovik::Audio::DSP {

using IConstAudioStreams = Containers::IConstVector<IAudioStream>;
using IAudioStreams = Containers::IVector<IAudioStream>;

// Adds n samples of src into dst; a silent source changes nothing (not even dst's flag).
void MixAudioStream(const IAudioStream& src, IAudioStream& dst, int n);
// Destination i receives source i; destinations past the last source receive the last source.
void MixAudioStreams(const IConstAudioStreams& src, IAudioStreams& dst, int n);

// Copies n samples; a silent source that covers a destination of exactly n samples only marks
// the destination silent.
void CopyAudioStream(const IAudioStream& src, IAudioStream& dst, int n);
// Destination i gets source i; destinations past the last source get the last source.
void CopyAudioStreams(const IConstAudioStreams& src, IAudioStreams& dst, int n);
// Destination i gets source i; destinations past the last source are silenced.
void CopyAudioStreamsAndSilenceRest(const IConstAudioStreams& src, IAudioStreams& dst, int n);

// Zeroes the whole stream and marks it silent.
void ClearAudioStream(IAudioStream& stream);
void ClearAudioStreams(IAudioStreams& streams);
// n equal to the stream's length marks it silent; otherwise the first n samples are zeroed and
// the stream becomes non-silent.
void SilenceAudioStream(IAudioStream& stream, int n);
void SilenceAudioStreams(IAudioStreams& streams, int n);
// Zeroes samples first to n - 1 of every stream (a stream flagged silent, or of step 0, is left
// as it is).
void SilenceAudioStreamsFrom(IAudioStreams& streams, int first, int n);

// Writes a + m * (b - a) for n samples into each output channel (at most maxChannels when that is
// 0 or more), m starting from mix and moving by increment per sample, clamped to [0, 1]. A missing
// source channel reads as silence; results of zero or subnormal magnitude are stored as +0.0.
// mix becomes the final m. True while the fade is under way (final m neither 0 nor 1 nor NaN).
bool CrossFadeAudioStreams(const IConstAudioStreams& a, const IConstAudioStreams& b,
                           IAudioStreams& out, int n, float& mix, float increment, int maxChannels);

// True when every stream is flagged silent or has no sample of magnitude above the threshold (a
// step-0 stream: below it). A NaN sample is never silent.
bool AreAudioStreamsSilent(const IConstAudioStreams& streams, float threshold);
// Compares the first n samples (n < 0: the longer length); streams of which only one is n long
// differ. A pair holding a NaN counts as equal.
bool AreAudioStreamsEqual(const IAudioStream& a, const IAudioStream& b, std::int64_t n);
// Input below this magnitude counts as silence (a host's block of it takes the silent path).
inline constexpr float kSilenceThreshold = 1e-10f;
// The number of samples up to the last one above the threshold, the largest over the streams.
int GetAudioStreamsTailLength(const IConstAudioStreams& streams, float threshold);

} // namespace Tovik::Audio::DSP
