#pragma once

#include <cstdint>
#include <optional>
#include <sys/types.h>

namespace Tovik::Host {

// What an audio file's header says beyond what libsndfile reports, read by walking its chunks
// with pread from where the file starts in a descriptor, however far its audio lies (broadcast
// WAVs carry kilobytes of bext, iXML and JUNK before it). The descriptor's offset never moves;
// one thread at a time per descriptor.

// The bytes of one sample of a linear or companded encoding (libsndfile's format); 0 for the
// others.
int BytesPerSample(int format);

// The frames the header of a WAV, extensible WAV, RF64 (its ds64 chunk), AIFF, AU or Wave64 file
// promises (libsndfile reports those the file holds); -1 when it does not tell: another
// container, a header that does not reach its audio, or a size left open by a writer that could
// not go back to it (one writing to a pipe).
// A WAV file's fact chunk counts frames only where the count lies inside the last block of the
// audio its data chunk states (a writer may store frames divided by channels there); else the
// blocks' frames are the promise.
std::int64_t PromisedFrames(int descriptor, off_t offset, int format, int channels);

// The frames that the whole blocks of a WAV file's audio hold, for a block codec (ADPCM, GSM)
// whose format chunk tells its frames per block, when the file holds less than its header states
// or the header leaves the size open; -1 otherwise. A block cut short is left out: its decoding
// would take stale bytes for the missing ones.
std::int64_t WholeBlockFrames(int descriptor, off_t offset, int format, int channels);

struct SByteRange {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
};

// Where a WAV, extensible WAV or RF64 file's audio lies, in bytes from offset, and what its header
// says of it; nothing for other files.
struct SWaveAudio {
    // As its data chunk states it, up to the file's end; to the end where the size is left open.
    SByteRange audio;
    // A size left open by a writer that could not go back to it (one writing to a pipe): the
    // largest count, sox's or lame's mark, or 0 with audio after it.
    bool open = false;
    // A size of 0 that audio follows (mpg123's to a pipe), where libsndfile reads none.
    bool statedEmpty = false;
    std::optional<std::uint32_t> factFrames;
    // The bytes its data chunk states, where the file holds fewer (cut short); 0 otherwise.
    std::uint64_t statedBeyond = 0;
    // The bytes past the audio its data chunk states that no chunk claims (a header that promises
    // less than the file holds); 0 for a few stray ones (an ID3v1 tag, padding).
    std::uint64_t unclaimed = 0;
};
std::optional<SWaveAudio> WaveAudio(int descriptor, off_t offset, int format, int channels);

// Where the audio of a Wave64 file lies whose data chunk claims less than its own header, or past
// the file's end with the header coming again after it (sox's, written to a pipe: its header
// comes again before the audio, with an empty data chunk, and after it), in bytes from offset;
// nothing for other files. libsndfile would read the headers as audio.
struct SWave64Audio : SByteRange {
    std::uint64_t headerEnd = 0; // where the audio of the first header would start
};
std::optional<SWave64Audio> OpenWave64Audio(int descriptor, off_t offset);

// A Wave64 file whose extensible format chunk says floating-point samples (ffmpeg writes them so),
// which libsndfile reads as whole numbers, and refuses at 64 bits: the encoding (SF_FORMAT_FLOAT
// or SF_FORMAT_DOUBLE), channels and rate, where its audio lies in bytes from offset (to the
// file's end where the size is left open), and the frames its header promises (-1: left open).
// Nothing for other files.
struct SWave64Floats {
    int encoding = 0;
    int channels = 0;
    int sampleRate = 0;
    SByteRange audio;
    std::int64_t promised = -1;
};
std::optional<SWave64Floats> ExtensibleWave64Floats(int descriptor, off_t offset);

// libsndfile writes the format chunk of a floating-point WAV in 16 bytes, without the two-byte
// extension size that every format but whole numbers carries, and readers (sox) warn about it.
// This gives the chunk its extension (size 0) from the padding chunk libsndfile puts before the
// data, so that the file keeps its length and the data its place. Files without such a padding
// chunk stay as they are.
void CompleteFloatFormatChunk(int descriptor);

// Zeroes the time of writing in a WAV, RF64 or AIFF file's PEAK chunk, so that equal audio gives
// equal files; a file without one stays as it is.
void ClearPeakTime(int descriptor);

// sox refuses an AIFF file whose sound chunk holds nothing after its offset and block size (the
// chunk libsndfile writes for no audio) as one without a sound chunk. This gives an AIFF file
// that ends in such a chunk 4 bytes that the chunk's offset skips: every reader finds no frames
// there. Other files stay as they are.
void CompleteEmptySoundChunk(int descriptor);

} // namespace Tovik::Host
