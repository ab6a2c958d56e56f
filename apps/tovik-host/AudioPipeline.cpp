#include "tovik-host/AudioPipeline.h"

#include "tovik-host/AudioFile.h"
#include "tovik-host/ZeroedBuffer.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace Tovik::Host {

namespace {

// Enough for the reader to keep ahead through the plug-in's slower chunks, and for the writer to
// catch up on a slow disk, while the machine's other work holds one of the threads up.
constexpr int kChunks = 16;
// The file threads wake when half the pool waits for them; the plug-in's thread, the slowest,
// at the first chunk. Two halves less a chunk each never hold the whole pool, so a stage always
// has chunks enough coming to wake it.
constexpr int kFileThreadsWakeAt = kChunks / 2;

struct SChunk {
    // Channel c from c * chunkFrames: the plug-in's buffers are views into these.
    float* inputs = nullptr;
    float* outputs = nullptr;
    int frames = 0;
};

// Chunks handed from one stage to the next; it never holds more than the pool, so it never grows.
// Its stage waits while it is empty, and wakes once it holds wakeAt chunks (or is closed, or the
// stage is told to stop): a fast stage then runs a few chunks at a go instead of waking for each.
class CChunkQueue {
public:
    explicit CChunkQueue(int wakeAt)
        : wakeAt(wakeAt) {}

    int Count() const { return m_count; }
    void Push(SChunk* chunk) { m_items[(m_first + m_count++) % kChunks] = chunk; }
    SChunk* Pop() {
        SChunk* chunk = m_items[m_first];
        m_first = (m_first + 1) % kChunks;
        --m_count;
        return chunk;
    }

    const int wakeAt;
    // No chunk comes any more.
    bool closed = false;
    std::condition_variable changed;

private:
    std::array<SChunk*, kChunks> m_items{};
    int m_first = 0;
    int m_count = 0;
};

class CAudioPipeline {
public:
    CAudioPipeline(CAudioFileReader& reader, CAudioFileWriter& writer, int channels,
                   int chunkFrames)
        : m_reader(reader)
        , m_writer(writer)
        , m_channels(channels)
        , m_chunkFrames(chunkFrames)
        , m_readBuffer(static_cast<std::size_t>(channels) * chunkFrames)
        , m_writeBuffer(m_readBuffer.size())
        , m_samples(2 * kChunks * m_readBuffer.size()) {
        float* at = m_samples.data();
        for (SChunk& chunk : m_chunks) {
            chunk.inputs = at;
            chunk.outputs = at + m_readBuffer.size();
            at += 2 * m_readBuffer.size();
            m_free.Push(&chunk);
        }
    }

    std::int64_t Run(const ChunkProcess& process) {
        std::int64_t done = 0;
        std::exception_ptr processError;
        std::thread reading, writing;
        try {
            reading = std::thread([this] { Read(); });
            writing = std::thread([this] { Write(); });
            std::array<const float*, 2> inputs{};
            std::array<float*, 2> outputs{};
            while (SChunk* chunk = Take(m_read, m_stopProcessing)) {
                for (int c = 0; c < m_channels; ++c) {
                    inputs[c] = chunk->inputs + static_cast<std::size_t>(c) * m_chunkFrames;
                    outputs[c] = chunk->outputs + static_cast<std::size_t>(c) * m_chunkFrames;
                }
                process(inputs.data(), outputs.data(), chunk->frames);
                done += chunk->frames;
                Give(m_processed, chunk);
            }
        } catch (...) {
            processError = std::current_exception();
            const std::lock_guard lock(m_mutex);
            StopReading();
        }
        // The writer still writes what was processed: a failure there came first.
        Close(m_processed);
        if (reading.joinable())
            reading.join();
        if (writing.joinable())
            writing.join();
        for (const std::exception_ptr& error : {m_writeError, processError, m_readError}) {
            if (error)
                std::rethrow_exception(error);
        }
        return done;
    }

private:
    // The next chunk of the queue, once there is one (see CChunkQueue); null when the queue is
    // closed and empty, or once stop is set.
    SChunk* Take(CChunkQueue& queue, const bool& stop) {
        std::unique_lock lock(m_mutex);
        if (queue.Count() == 0)
            queue.changed.wait(
                lock, [&] { return stop || queue.closed || queue.Count() >= queue.wakeAt; });
        return stop || queue.Count() == 0 ? nullptr : queue.Pop();
    }

    void Give(CChunkQueue& queue, SChunk* chunk) {
        const std::lock_guard lock(m_mutex);
        queue.Push(chunk);
        if (queue.Count() >= queue.wakeAt)
            queue.changed.notify_one();
    }

    void Close(CChunkQueue& queue) {
        const std::lock_guard lock(m_mutex);
        queue.closed = true;
        queue.changed.notify_one();
    }

    // Under m_mutex.
    void StopReading() {
        m_stopReading = true;
        m_free.changed.notify_one();
    }

    // Fills each chunk whole, however many frames a read gives, so that only the last is short.
    void Read() {
        while (SChunk* chunk = Take(m_free, m_stopReading)) {
            int filled = 0;
            try {
                while (filled < m_chunkFrames) {
                    const int frames = m_reader.Read(m_readBuffer.data(), m_chunkFrames - filled);
                    if (frames == 0)
                        break;
                    Deinterleave(m_readBuffer.data(), *chunk, filled, frames);
                    filled += frames;
                }
            } catch (...) {
                // Comes after the frames read before it, as it would reading block by block.
                m_readError = std::current_exception();
            }
            chunk->frames = filled;
            if (filled > 0)
                Give(m_read, chunk);
            if (filled < m_chunkFrames)
                break;
        }
        Close(m_read);
    }

    void Write() {
        static constexpr bool kNeverStops = false;
        while (SChunk* chunk = Take(m_processed, kNeverStops)) {
            try {
                Interleave(*chunk, m_writeBuffer.data());
                m_writer.Write(m_writeBuffer.data(), chunk->frames);
            } catch (...) {
                // Nothing after a failed write counts: the run ends here.
                m_writeError = std::current_exception();
                const std::lock_guard lock(m_mutex);
                StopReading();
                m_stopProcessing = true;
                m_read.changed.notify_one();
                return;
            }
            Give(m_free, chunk);
        }
    }

    void Deinterleave(const float* from, SChunk& chunk, int at, int frames) const {
        float* first = chunk.inputs + at;
        if (m_channels == 1) {
            std::copy(from, from + frames, first);
            return;
        }
        float* second = first + m_chunkFrames;
        for (int i = 0; i < frames; ++i) {
            first[i] = from[2 * i];
            second[i] = from[2 * i + 1];
        }
    }

    void Interleave(const SChunk& chunk, float* to) const {
        const float* first = chunk.outputs;
        if (m_channels == 1) {
            std::copy(first, first + chunk.frames, to);
            return;
        }
        const float* second = first + m_chunkFrames;
        for (int i = 0; i < chunk.frames; ++i) {
            to[2 * i] = first[i];
            to[2 * i + 1] = second[i];
        }
    }

    CAudioFileReader& m_reader;
    CAudioFileWriter& m_writer;
    const int m_channels;
    const int m_chunkFrames;
    // The reading thread's, and the writing thread's.
    TZeroedBuffer<float> m_readBuffer;
    TZeroedBuffer<float> m_writeBuffer;
    // The chunks' samples in one block: freeing many large blocks costs a process with threads a
    // flush of every processor's address cache for each.
    TZeroedBuffer<float> m_samples;
    std::array<SChunk, kChunks> m_chunks;

    std::mutex m_mutex;
    // Under m_mutex: the chunks on their way (free ones go to the reader, read ones to the
    // process, processed ones to the writer) and the stages told to stop.
    CChunkQueue m_free{kFileThreadsWakeAt};
    CChunkQueue m_read{1};
    CChunkQueue m_processed{kFileThreadsWakeAt};
    bool m_stopReading = false;
    bool m_stopProcessing = false;
    // Each set by its own thread only, and read once that has ended.
    std::exception_ptr m_readError;
    std::exception_ptr m_writeError;
};

} // namespace

std::int64_t RunAudioPipeline(CAudioFileReader& reader, CAudioFileWriter& writer, int channels,
                              int chunkFrames, const ChunkProcess& process) {
    return CAudioPipeline(reader, writer, channels, chunkFrames).Run(process);
}

} // namespace Tovik::Host
