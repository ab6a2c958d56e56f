#pragma once

namespace Tovik::Audio::DSP {
class IAudioData;
} // namespace Tovik::Audio::DSP

namespace Tovik::Audio {

// Writes the data to a new file at path (an existing one is replaced) as a RIFF WAVE file of
// 32-bit IEEE float samples: a 44-byte header ("fmt " of 16 bytes: format tag 3, the stream
// count as channels, the integer part of the sample rate, 32 bits) and one "data" chunk of
// interleaved little-endian frames, nothing else. Silent channels, and the part of a channel
// beyond its own length, are written as zeros.
//
// True when every frame was written. False for a null path, a file that cannot be created or
// written, and empty data (a valid file without frames stays on disk). A format that no WAV
// header can hold (no channels, a rate below 1 Hz, more than 4 GiB of samples) is refused before
// anything is created.
//
// Allocates the whole interleaved recording once: not for the audio thread. Reentrant.
bool WriteWAVFile(const char* path, const DSP::IAudioData& data);

} // namespace Tovik::Audio
