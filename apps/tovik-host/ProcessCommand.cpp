#include "aax/EffectParameters.h"
#include "tovik-host/AudioFile.h"
#include "tovik-host/AudioPipeline.h"
#include "tovik-host/Commands.h"
#include "tovik-host/HostError.h"
#include "tovik-host/HostSession.h"
#include "tovik-host/HostTransport.h"
#include "tovik-host/ParameterSettings.h"
#include "tovik-host/ParameterView.h"
#include "tovik-host/PendingFile.h"
#include "tovik-host/PluginLibrary.h"
#include "tovik-host/PluginState.h"
#include "tovik-host/PresetFile.h"
#include "tovik-host/RunSettings.h"
#include "tovik-host/StandardError.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace Tovik::Host {

namespace {

// A progress line on standard error, only when that is a terminal, redrawn when the figure moves.
class CProgress {
public:
    // An unknown length shows the seconds done.
    explicit CProgress(const SAudioFormat& format)
        : m_total(format.LengthKnown() ? format.frames : 0)
        , m_sampleRate(format.sampleRate)
        , m_shown(isatty(STDERR_FILENO) == 1) {}

    ~CProgress() { Clear(); }

    // Takes the line away, so that what follows starts on a clean line.
    void Clear() {
        const std::lock_guard<std::mutex> lock(StandardErrorLock());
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
        const std::lock_guard<std::mutex> lock(StandardErrorLock());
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

// The frames the file threads hand over at a time, at the least: a few hand-overs per second of
// audio, however short the plug-in's blocks.
constexpr int kChunkFrames = 4096;

// The parameter that sets the level of a plug-in's output, where it has one.
constexpr const char* kOutGainName = "Out Gain";

// The largest sample magnitude below which an output format stores nothing clipped: a
// whole-number sample clips once it rounds past the largest step.
double ClipLimit(int format) {
    const int bits = WholeNumberBits(format);
    if (bits == 0)
        return 1.0;
    const double steps = std::ldexp(1.0, bits - 1);
    return (steps - 0.5) / steps;
}

// What would have kept a clipping run below full scale: the Out Gain that would have (when the
// plug-in has one, and its range reaches it), else the headroom missing.
std::string ClipAdvice(const AAX_IEffectParameters& parameters, float rawPeak, int format) {
    const double missing = 20.0 * std::log10(static_cast<double>(rawPeak) / ClipLimit(format));
    // A tenth of a decibel beyond what was missing, so that rounding cannot bring it back.
    const double lower = std::ceil(missing * 10.0 + 1e-6) / 10.0;
    char text[160];
    std::snprintf(text, sizeof text, "%.1f dB of headroom missing", lower);
    std::string advice = text;
    std::optional<std::string> outGain;
    try {
        outGain = FindParameter(parameters, kOutGainName);
    } catch (const CHostError&) {
    }
    if (!outGain)
        return advice;
    const SParameterView view = ViewParameter(parameters, *outGain);
    const std::optional<double> current = ShownValue(parameters, *outGain);
    if (!view.isNumber || !current)
        return advice;
    const double wanted = std::floor((*current - lower) * 10.0 + 1e-6) / 10.0;
    if (wanted < view.low)
        return advice + " (more than " + kOutGainName + " can take away)";
    return advice + ": " + kOutGainName + "=" + NumberText(wanted) + " or lower would not clip";
}

void PrintSummary(std::FILE* out, std::int64_t frames, double sampleRate, double wallSeconds,
                  const SStoredLevel& level, bool wholeNumbers, const std::string& advice) {
    const double audioSeconds = static_cast<double>(frames) / sampleRate;
    std::fprintf(out, "%lld frames, %.3f s of audio, wall time %.3f s",
                 static_cast<long long>(frames), audioSeconds, wallSeconds);
    if (audioSeconds > 0.0 && wallSeconds > 0.0) {
        // Two significant digits at the least: a run slower than real time (a tiny input, where
        // loading the plug-in takes most of the time) reads 0.038 times, not 0.0.
        const double speed = audioSeconds / wallSeconds;
        const int decimals =
            speed >= 1.0 ? 1 : std::min(9, 1 - static_cast<int>(std::floor(std::log10(speed))));
        std::fprintf(out, ", real-time factor %.4f (%.*f times real time)",
                     wallSeconds / audioSeconds, decimals, speed);
    } else
        std::fprintf(out, ", real-time factor not measurable");
    if (level.peak > 0.0f)
        std::fprintf(out, ", peak %+.1f dBFS", 20.0 * std::log10(level.peak));
    else
        std::fprintf(out, ", peak -inf dBFS (silence)");
    if (level.clipped > 0)
        std::fprintf(out,
                     wholeNumbers ? ", %lld samples clipped" : ", %lld samples above full scale",
                     static_cast<long long>(level.clipped));
    if (level.clipped > 0 && !advice.empty())
        std::fprintf(out, " (%s)", advice.c_str());
    std::fputc('\n', out);
}

// Where the audio for standard output waits until it is complete.
std::string StreamBufferPath() {
    return (std::filesystem::path(TemporaryFolder()) / "tovik-host-output.wav").string();
}

} // namespace

void RunProcess(const SHostCommand& command, std::FILE* out) {
    const bool toStream = command.output == kStandardStream;
    // The files the run writes are pending from the start: a run that ends early, a signal
    // included (while standard input still streams in), leaves none of them behind.
    CPendingFile outputFile(toStream ? StreamBufferPath() : command.output, toStream);
    std::optional<CPendingFile> stateFile, presetFile;
    if (!command.stateOut.empty())
        stateFile.emplace(command.stateOut, false, CPendingFile::EWay::kUnnamedWhereAllowed,
                          "state file");
    if (!command.presetOut.empty())
        presetFile.emplace(command.presetOut, false, CPendingFile::EWay::kUnnamedWhereAllowed,
                           "preset file");

    CAudioFileReader reader(command.input);
    const SAudioFormat& format = reader.Format();
    if (format.channels != 1 && format.channels != 2)
        throw CHostError(EExitStatus::kInput, "input " + reader.Name() + " has " +
                                                  std::to_string(format.channels) +
                                                  " channels; the host runs mono and stereo");
    SAudioFormat outputFormat = format;
    outputFormat.format = ChooseOutputFormat(command.output, format, command.samples);
    const bool wholeNumbers = IsWholeNumberFormat(outputFormat.format);

    const std::optional<CChunkList> state = ReadStateFile(command);

    const CPluginLibrary library(command.plugin.empty() ? DefaultPluginPath() : command.plugin);
    CHostTransport transport(format.sampleRate, command.tempo, command.meter.numerator,
                             command.meter.denominator);
    CHostSession session(*library.Effect().descriptor, format.sampleRate, format.channels,
                         &transport.Transport());

    ApplyCommandSettings(session, library, command, state);

    CAudioFileWriter writer(outputFile, outputFormat);

    CProgress progress(format);
    const auto start = std::chrono::steady_clock::now();
    // Chunks of whole blocks: the plug-in sees the blocks that reading block by block gives.
    const int block = command.blockFrames;
    const int chunk = block * ((kChunkFrames + block - 1) / block);
    std::int64_t done = 0;
    // The plug-in's output before the file stores it: its peak beyond full scale tells how much
    // headroom a clipping run lacked.
    SStoredLevel raw;
    RunAudioPipeline(reader, writer, format.channels, chunk,
                     [&](const float* const* inputs, float* const* outputs, int frames) {
                         std::array<const float*, 2> blockInputs{};
                         std::array<float*, 2> blockOutputs{};
                         for (int at = 0; at < frames; at += block) {
                             const int length = std::min(block, frames - at);
                             for (int c = 0; c < format.channels; ++c) {
                                 blockInputs[c] = inputs[c] + at;
                                 blockOutputs[c] = outputs[c] + at;
                             }
                             transport.MoveToFrame(done);
                             session.Process(blockInputs.data(), blockOutputs.data(), length);
                             done += length;
                         }
                         for (int c = 0; c < format.channels; ++c)
                             MeasureSamples(outputs[c], static_cast<std::size_t>(frames), raw);
                         // The main thread's turn comes once a chunk, as a host's idle comes a few
                         // times a second and not after every block.
                         session.Idle();
                         progress.Update(done);
                     });
    writer.Close();
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
    progress.Clear();
    NoteInput(reader);

    if (stateFile) {
        const std::vector<char> state = EncodeState(SaveState(session));
        stateFile->Write(state.data(), state.size());
    }
    if (presetFile) {
        const std::vector<char> preset =
            SavePresetBytes(session, command.presetOut, "--preset-out " + command.presetOut);
        presetFile->Write(preset.data(), preset.size());
    }

    std::vector<CPendingFile*> files = {&outputFile};
    for (auto* pending : {&stateFile, &presetFile}) {
        if (*pending)
            files.push_back(&**pending);
    }
    CPendingFile::CommitTogether(files);
    // The summary never mixes with audio on standard output.
    PrintSummary(toStream ? stderr : out, done, format.sampleRate, wall.count(), writer.Level(),
                 wholeNumbers,
                 writer.Level().clipped > 0
                     ? ClipAdvice(session.Parameters(), raw.peak, outputFormat.format)
                     : std::string());
}

} // namespace Tovik::Host
