#pragma once

#include <cstdint>
#include <functional>

namespace Tovik::Host {

class CAudioFileReader;
class CAudioFileWriter;

// Called on the caller's thread for each chunk of the file in order: one buffer per channel of
// input, one of output, and the chunk's frames.
using ChunkProcess =
    std::function<void(const float* const* inputs, float* const* outputs, int frames)>;

// A process run's file work beside its audio work: one thread reads and decodes the input ahead,
// another quantises, encodes and writes the output, and the calling thread runs process on each
// chunk in between, in file order. Chunks go round a few buffers sized once (nothing is allocated
// per chunk), so the run takes about as long as its slowest stage instead of the sum of the three.
//
// Every chunk holds chunkFrames frames but the last, which holds the rest (none is empty), so that
// a caller that cuts chunks into blocks of a divisor of chunkFrames sees the blocks that reading
// the file one block at a time would give. Returns the frames processed; the writer is left open.
//
// The reader and the writer belong to the pipeline's threads until it returns. A failure ends the
// run as it would have ended one block at a time: the first in file order is rethrown (a failed
// write before a failed process before a failed read), after both threads have ended. Channels: 1
// or 2.
std::int64_t RunAudioPipeline(CAudioFileReader& reader, CAudioFileWriter& writer, int channels,
                              int chunkFrames, const ChunkProcess& process);

} // namespace Tovik::Host
