#include "tovik-host/AudioFile.h"
#include "tovik-host/Commands.h"
#include "tovik-host/HostError.h"
#include "tovik-host/HostSession.h"
#include "tovik-host/HostTransport.h"
#include "tovik-host/ParameterSettings.h"
#include "tovik-host/PendingFile.h"
#include "tovik-host/PluginLibrary.h"
#include "tovik-host/PluginState.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <unistd.h>
#include <vector>

namespace Tovik::Host {

namespace {

// Preset and state files larger than this are not what the host wrote.
constexpr std::size_t kLargestStateFile = 64u << 20;
constexpr double kDefaultTempo = 120.0;

// A progress line on standard error, only when that is a terminal, redrawn when the figure moves.
class CProgress {
public:
    CProgress(std::int64_t totalFrames, double sampleRate)
        : m_total(totalFrames)
        , m_sampleRate(sampleRate)
        , m_shown(isatty(STDERR_FILENO) == 1) {}

    ~CProgress() { Clear(); }

    // Takes the line away, so that what follows starts on a clean line.
    void Clear() {
        if (m_shown && m_drawn)
            std::fputs("\r                              \r", stderr);
        m_drawn = false;
    }

    void Update(std::int64_t frames) {
        if (!m_shown)
            return;
        // Percent of a known length, else whole seconds done.
        const long figure = m_total > 0 ? static_cast<long>(frames * 100 / m_total)
                                        : static_cast<long>(frames / m_sampleRate);
        if (m_drawn && figure == m_figure)
            return;
        m_figure = figure;
        m_drawn = true;
        if (m_total > 0)
            std::fprintf(stderr, "\rprocessing %3ld%%", figure);
        else
            std::fprintf(stderr, "\rprocessing %ld s", figure);
        std::fflush(stderr);
    }

private:
    std::int64_t m_total;
    double m_sampleRate;
    bool m_shown;
    bool m_drawn = false;
    long m_figure = 0;
};

// The block buffers, sized once before the first block.
struct SBlockBuffers {
    SBlockBuffers(int channels, int frames)
        : interleaved(static_cast<std::size_t>(channels) * frames)
        , inputs(channels, std::vector<float>(frames))
        , outputs(channels, std::vector<float>(frames)) {
        for (int c = 0; c < channels; ++c) {
            inputPointers.push_back(inputs[c].data());
            outputPointers.push_back(outputs[c].data());
        }
    }

    void Deinterleave(int frames) {
        const std::size_t channels = inputs.size();
        for (std::size_t c = 0; c < channels; ++c) {
            for (int i = 0; i < frames; ++i)
                inputs[c][i] = interleaved[i * channels + c];
        }
    }

    void Interleave(int frames) {
        const std::size_t channels = outputs.size();
        for (std::size_t c = 0; c < channels; ++c) {
            for (int i = 0; i < frames; ++i)
                interleaved[i * channels + c] = outputs[c][i];
        }
    }

    std::vector<float> interleaved;
    std::vector<std::vector<float>> inputs;
    std::vector<std::vector<float>> outputs;
    std::vector<const float*> inputPointers;
    std::vector<float*> outputPointers;
};

void PrintSummary(std::FILE* out, std::int64_t frames, double sampleRate, double wallSeconds) {
    const double audioSeconds = static_cast<double>(frames) / sampleRate;
    std::fprintf(out, "%lld frames, %.3f s of audio, wall time %.3f s",
                 static_cast<long long>(frames), audioSeconds, wallSeconds);
    if (audioSeconds > 0.0 && wallSeconds > 0.0)
        std::fprintf(out, ", real-time factor %.4f (%.1f times real time)\n",
                     wallSeconds / audioSeconds, audioSeconds / wallSeconds);
    else
        std::fprintf(out, ", real-time factor not measurable\n");
}

} // namespace

void RunProcess(const SHostCommand& command, std::FILE* out) {
    CAudioFileReader reader(command.input);
    const SAudioFormat& format = reader.Format();
    if (format.channels != 1 && format.channels != 2)
        throw CHostError(EExitStatus::kInput, "input " + command.input + " has " +
                                                  std::to_string(format.channels) +
                                                  " channels; the host runs mono and stereo");

    const CPluginLibrary library(command.plugin.empty() ? DefaultPluginPath() : command.plugin);
    std::optional<CHostTransport> transport;
    if (command.HasTransport()) {
        const SMeter meter = command.meter.value_or(SMeter{});
        transport.emplace(format.sampleRate, command.tempo.value_or(kDefaultTempo), meter.numerator,
                          meter.denominator);
    }
    CHostSession session(*library.Effect().descriptor, format.sampleRate, format.channels,
                         transport ? &transport->Transport() : nullptr);

    if (!command.preset.empty())
        LoadPreset(session, ReadWholeFile(command.preset, kLargestStateFile), command.preset);
    if (!command.stateIn.empty())
        RestoreState(
            session,
            DecodeState(ReadWholeFile(command.stateIn, kLargestStateFile), command.stateIn),
            command.stateIn);
    ApplySettings(session.Parameters(), command.settings);
    session.Idle();

    std::optional<CPendingFile> stateFile;
    if (!command.stateOut.empty())
        stateFile.emplace(command.stateOut);
    CPendingFile outputFile(command.output);
    CAudioFileWriter writer(outputFile, format);

    SBlockBuffers buffers(format.channels, command.blockFrames);
    CProgress progress(format.frames, format.sampleRate);
    const auto start = std::chrono::steady_clock::now();
    std::int64_t done = 0;
    while (const int frames = reader.Read(buffers.interleaved.data(), command.blockFrames)) {
        buffers.Deinterleave(frames);
        if (transport)
            transport->MoveToFrame(done);
        session.Process(buffers.inputPointers.data(), buffers.outputPointers.data(), frames);
        buffers.Interleave(frames);
        writer.Write(buffers.interleaved.data(), frames);
        done += frames;
        session.Idle();
        progress.Update(done);
    }
    writer.Close();
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
    progress.Clear();

    if (stateFile) {
        const std::vector<char> state = EncodeState(SaveState(session));
        stateFile->Write(state.data(), state.size());
    }
    outputFile.Commit();
    if (stateFile) {
        try {
            stateFile->Commit();
        } catch (const CHostError&) {
            // Both files or neither.
            std::remove(command.output.c_str());
            throw;
        }
    }
    PrintSummary(out, done, format.sampleRate, wall.count());
}

} // namespace Tovik::Host
