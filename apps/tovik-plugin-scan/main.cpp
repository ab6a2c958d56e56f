// Asks a plug-in library what the host would ask it in its own process, in a process of its own:
// a library that crashes, hangs or exits here takes down only this program, and the host refuses
// it (audio/pluginhost/scan/PluginScanner.h). The answer goes to standard output in the format of
// audio/pluginhost/scan/PluginScanFormat.h.
//
//   tovik-plugin-scan list vst2 PATH      the plug-ins the library offers
//   tovik-plugin-scan check vst2 PATH ID  whether the plug-in made for ID has that identifier
//   tovik-plugin-scan try vst2 PATH ID    makes the plug-in and runs it once, as a first load does
//   tovik-plugin-scan list vst3 PATH      the audio classes of the module (32-digit identifiers)
//   tovik-plugin-scan check vst3 PATH ID  whether the module has the class
//   tovik-plugin-scan try vst3 PATH ID    makes the class's plug-in and runs it once
//
// Exit code 0 when answered, 2 when the file is not a plug-in (the answer says why: a missing
// file, a library that offers nothing or does not answer within the program's own time limit),
// 1 for a command line it does not know (or a time limit in the environment it does not take).
// --help prints the usage. A library that ends the program ends it with its own code, and
// standard error says so.

#include "audio/dsp/filter/AudioProcessData.h"
#include "audio/dsp/streams/AudioStreams.h"
#include "audio/pluginhost/scan/PluginScanFormat.h"
#include "audio/pluginhost/vst/VSTPluginAdapter.h"
#include "audio/pluginhost/vst3/VST3PluginAdapter.h"
#include "serialization/MemDataObject.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace PluginHost = Tovik::Audio::PluginHost;
using Tovik::Audio::VST3Host::CVST3PluginAdapter;
using Tovik::Audio::VSTHost::CVSTPluginAdapter;

// A plug-in that does not answer in this many seconds is refused (the host's client has a limit
// of its own; this one serves a person who runs the program), unless the environment variable
// names another number of whole seconds, up to a day.
constexpr unsigned kScanTimeLimitSeconds = 60;
constexpr unsigned kLongestScanTimeLimitSeconds = 24 * 60 * 60;
constexpr const char* kScanTimeLimitVariable = "TOVIK_PLUGIN_SCAN_TIME_LIMIT";

const char* const kUsage =
    "Usage: tovik-plugin-scan MODE FORMAT PATH [ID]\n"
    "Asks the plug-in library at PATH, in this process, what a host asks it, and answers on\n"
    "standard output in the scanner's line format (what the library prints goes to standard\n"
    "error).\n"
    "  tovik-plugin-scan list vst2|vst3 PATH      the plug-ins (VST 2) or audio classes (VST 3)\n"
    "  tovik-plugin-scan check vst2|vst3 PATH ID  whether the plug-in or class ID is there\n"
    "  tovik-plugin-scan try vst2|vst3 PATH ID    makes it and runs it once, as a first load\n"
    "ID: a VST 2 plug-in's number, or a VST 3 class's 32 hexadecimal digits.\n"
    "A plug-in that does not answer within 60 s is refused; one that ends the program is named\n"
    "on standard error.\n"
    "Environment: TOVIK_PLUGIN_SCAN_TIME_LIMIT=SECONDS sets that time limit (1 to 86400).\n"
    "Exit status: 0 answered, 1 command line, 2 not a plug-in (the answer says why).\n";

// The time limit in seconds: the environment's where it names one, else the program's own; 0
// when the environment names something else.
unsigned ScanTimeLimitSeconds() {
    const char* text = std::getenv(kScanTimeLimitVariable);
    if (text == nullptr)
        return kScanTimeLimitSeconds;
    unsigned seconds = 0;
    const char* end = text + std::strlen(text);
    const auto [stop, error] = std::from_chars(text, end, seconds);
    if (error != std::errc() || stop != end || seconds < 1 ||
        seconds > kLongestScanTimeLimitSeconds)
        return 0;
    return seconds;
}

// What is said of a library that ends the program, and the answer that refuses one for its time,
// made before the library is loaded so that an exit handler or a signal handler only writes it.
std::string g_endedAnswer;
std::string g_timeAnswer;
int g_answerFd = -1;
bool g_answered = false;

// False when the text could not be written whole.
bool WriteWhole(int fd, const std::string& text) {
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t count = write(fd, text.data() + written, text.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        written += static_cast<std::size_t>(count);
    }
    return true;
}

std::string RefusingAnswer(std::string_view reason) {
    return std::string(PluginHost::kPluginScanHeader) + "\n" + PluginHost::kPluginScanRefused +
           ' ' + PluginHost::EscapePluginScanText(reason) + "\n" + PluginHost::kPluginScanEnd +
           "\n";
}

// The host's client tells a program that ended before its answer by its exit code: the person
// who runs the program reads why on standard error, and the code stays the library's.
extern "C" void AnswerForAnEndedProgram() {
    if (g_answered || g_answerFd < 0)
        return;
    WriteWhole(STDERR_FILENO, g_endedAnswer);
}

extern "C" void AnswerForTheTime(int) {
    WriteWhole(g_answerFd, g_timeAnswer);
    _exit(PluginHost::kPluginScanNotAPlugin);
}

// The answer's own descriptor: standard output is pointed at standard error before any library
// is loaded, so that what a plug-in prints never mixes with the answer. A plug-in that takes
// longer than the time limit is refused in the answer; one that ends the program (exit) is named
// on standard error.
class CScanAnswer {
public:
    explicit CScanAnswer(unsigned timeLimitSeconds) {
        m_fd = dup(STDOUT_FILENO);
        dup2(STDERR_FILENO, STDOUT_FILENO);
        Line(PluginHost::kPluginScanHeader);
        g_endedAnswer = "tovik-plugin-scan: the library ended the program while it was asked, "
                        "before the answer: it is not a plug-in a host can use\n";
        g_timeAnswer = RefusingAnswer("the library did not answer within " +
                                      std::to_string(timeLimitSeconds) + " s");
        g_answerFd = m_fd;
        std::atexit(&AnswerForAnEndedProgram);
        std::signal(SIGALRM, &AnswerForTheTime);
        alarm(timeLimitSeconds);
    }
    void Line(std::string_view line) {
        m_text.append(line);
        m_text += '\n';
    }
    void Plugin(std::string_view id, std::string_view name) {
        Line(std::string(PluginHost::kPluginScanPlugin) + ' ' + std::string(id) + ' ' +
             PluginHost::EscapePluginScanText(name));
    }
    void Plugin(int id, std::string_view name) { Plugin(std::to_string(id), name); }
    // Writes the answer with its last line; returns the exit code.
    int End(int code) {
        alarm(0);
        g_answered = true;
        Line(PluginHost::kPluginScanEnd);
        return WriteWhole(m_fd, m_text) ? code : 1;
    }
    int NotAPlugin(std::string_view reason) {
        m_text.clear();
        Line(PluginHost::kPluginScanHeader);
        Line(std::string(PluginHost::kPluginScanRefused) + ' ' +
             PluginHost::EscapePluginScanText(reason));
        return End(PluginHost::kPluginScanNotAPlugin);
    }

private:
    int m_fd = -1;
    std::string m_text;
};

int ListVst2(CScanAnswer& answer, const char* path) {
    CVSTPluginAdapter::CVSTShellIterator iterator(path);
    iterator.First();
    // The iterator ends a list that never would (at the count the client reads at most).
    static_assert(CVSTPluginAdapter::CVSTShellIterator::kMaxEntries <=
                  PluginHost::kPluginScanMaxEntries);
    int count = 0;
    for (; !iterator.IsEnd(); iterator.Next(), ++count)
        answer.Plugin(iterator.GetID(), iterator.GetName());
    if (count == 0)
        return answer.NotAPlugin(*iterator.GetFailure() != '\0' ? iterator.GetFailure()
                                                                : "the library offers no plug-in");
    iterator.Close();
    return answer.End(0);
}

// The plug-in made for the identifier, named in the answer; null (the answer says why) when the
// library gives none.
std::unique_ptr<CVSTPluginAdapter> CreateVst2(CScanAnswer& answer, const char* path, int id) {
    std::string failure;
    std::unique_ptr<CVSTPluginAdapter> adapter(CVSTPluginAdapter::Create(path, id, &failure));
    if (adapter == nullptr)
        answer.NotAPlugin(failure);
    else
        answer.Plugin(adapter->GetUniqueID(), adapter->GetProductInfo()->GetName());
    return adapter;
}

int CheckVst2(CScanAnswer& answer, const char* path, int id) {
    std::unique_ptr<CVSTPluginAdapter> adapter = CreateVst2(answer, path, id);
    if (adapter == nullptr)
        return PluginHost::kPluginScanNotAPlugin;
    answer.Line(std::string(PluginHost::kPluginScanMatch) +
                (adapter->GetUniqueID() == id ? " 1" : " 0"));
    adapter.reset();
    return answer.End(0);
}

// A few blocks on two channels at 48 kHz: silence, then an impulse.
void RunScanBlocks(Tovik::Audio::Plugin::IAudioProcessor& processor) {
    using namespace Tovik::Audio::DSP;
    constexpr int kBlock = 512;
    constexpr int kChannels = 2;
    CAudioInitSettings settings;
    settings.maxBlockSize = kBlock;
    settings.inputChannels = kChannels;
    settings.outputChannels = kChannels;
    processor.Init(48000.0, settings);
    std::array<std::vector<float>, 2 * kChannels> buffers;
    std::array<CAudioStream, kChannels> inStreams;
    std::array<CAudioStream, kChannels> outStreams;
    for (int c = 0; c < kChannels; ++c) {
        for (int side = 0; side < 2; ++side)
            buffers[static_cast<std::size_t>(2 * c + side)].assign(kBlock, 0.0f);
        inStreams[static_cast<std::size_t>(c)] =
            CAudioStream(buffers[static_cast<std::size_t>(2 * c)].data(), kBlock, 0, 1, false);
        outStreams[static_cast<std::size_t>(c)] =
            CAudioStream(buffers[static_cast<std::size_t>(2 * c + 1)].data(), kBlock, 0, 1, false);
    }
    CAudioStreams inputs(kChannels, inStreams.data(), false);
    CAudioStreams outputs(kChannels, outStreams.data(), false);
    CAudioProcessData data;
    data.inputs = &inputs;
    data.outputs = &outputs;
    data.samplesCount = kBlock;
    processor.Resume();
    for (int block = 0; block < 4; ++block) {
        for (int c = 0; c < kChannels; ++c)
            buffers[static_cast<std::size_t>(2 * c)][0] = block == 2 ? 1.0f : 0.0f;
        processor.Process(data);
    }
    processor.Suspend();
}

// What a first load reads of the plug-in (its parameters' names and texts, its programs and its
// state record), then a few blocks; the plug-in is deleted.
template <class Adapter>
int TryPlugin(CScanAnswer& answer, std::unique_ptr<Adapter> adapter) {
    if (adapter == nullptr)
        return PluginHost::kPluginScanNotAPlugin;
    Tovik::Audio::Plugin::IAudioProcessor& processor = *adapter->GetAudioProcessor();
    const Tovik::Audio::Plugin::IAudioPluginParams& params = *processor.GetParams();
    for (int i = 0; i < params.GetCount(); ++i) {
        const Tovik::DataModel::ICaptureParam& param = *params.GetItem(i);
        (void)param.GetInfo().GetName();
        delete[] param.GetValueAsText();
    }
    auto& presets = *adapter->GetPresets();
    for (int i = 0; i < presets.GetCount(); ++i)
        (void)presets.GetItem(i)->GetName();
    Tovik::Serialization::CMemDataObject record;
    adapter->Serialize(record);
    RunScanBlocks(processor);
    adapter.reset();
    return answer.End(0);
}

int TryVst2(CScanAnswer& answer, const char* path, int id) {
    return TryPlugin(answer, CreateVst2(answer, path, id));
}

int ListVst3(CScanAnswer& answer, const char* path) {
    CVST3PluginAdapter::CVST3ShellIterator iterator(path);
    // The iterator walks no further than the client reads.
    static_assert(CVST3PluginAdapter::kMaxClasses <= PluginHost::kPluginScanMaxEntries);
    int count = 0;
    for (iterator.Reset(); !iterator.IsDone(); iterator.Next(), ++count) {
        const Steinberg::PClassInfo& info = iterator.GetClassInfo();
        answer.Plugin(Steinberg::FUID(info.cid).toString(),
                      std::string(info.name, strnlen(info.name, sizeof info.name)));
    }
    iterator.Close();
    if (count == 0)
        return answer.NotAPlugin("the module offers no audio class");
    return answer.End(0);
}

// The plug-in made for the class, named in the answer; null (the answer says why) when the
// module gives none.
std::unique_ptr<Tovik::Audio::Plugin::IAudioPlugin>
CreateVst3(CScanAnswer& answer, const char* path, const Steinberg::FUID& classId) {
    std::string failure;
    std::unique_ptr<Tovik::Audio::Plugin::IAudioPlugin> plugin(
        CVST3PluginAdapter::Create(path, classId, &failure));
    if (plugin == nullptr)
        answer.NotAPlugin(failure.empty() ? "the module gives no plug-in of the class" : failure);
    else
        answer.Plugin(classId.toString(), plugin->GetProductInfo()->GetName());
    return plugin;
}

int CheckVst3(CScanAnswer& answer, const char* path, const Steinberg::FUID& classId) {
    // The class asked for is the one answered; whether the module has it is the match.
    answer.Plugin(classId.toString(), "");
    answer.Line(std::string(PluginHost::kPluginScanMatch) +
                (CVST3PluginAdapter::HasClass(path, classId) ? " 1" : " 0"));
    return answer.End(0);
}

bool ParseScanID(const char* text, int& id) {
    const char* end = text + std::strlen(text);
    const auto [stop, error] = std::from_chars(text, end, id);
    return error == std::errc() && stop == end && stop != text;
}

} // namespace

int main(int argc, char** argv) {
    const std::string_view mode = argc > 1 ? argv[1] : "";
    if (argc == 2 && (mode == "--help" || mode == "-h" || mode == "help")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    const bool withID = mode == "check" || mode == "try";
    const std::string_view format = argc > 2 ? argv[2] : "";
    int id = 0;
    Steinberg::FUID classId;
    if ((mode != "list" && !withID) || argc != (withID ? 5 : 4) ||
        !PluginHost::IsPluginScanFormat(format) ||
        (withID && (format == "vst3" ? !classId.fromString(argv[4]) : !ParseScanID(argv[4], id)))) {
        std::fprintf(stderr, "tovik-plugin-scan: a command line it does not know\n%s", kUsage);
        return 1;
    }
    const unsigned timeLimitSeconds = ScanTimeLimitSeconds();
    if (timeLimitSeconds == 0) {
        std::fprintf(stderr, "tovik-plugin-scan: %s takes whole seconds from 1 to %u\n%s",
                     kScanTimeLimitVariable, kLongestScanTimeLimitSeconds, kUsage);
        return 1;
    }
    CScanAnswer answer(timeLimitSeconds);
    if (struct stat status{}; stat(argv[3], &status) != 0)
        return answer.NotAPlugin(std::string("no such file: ") + argv[3]);
    if (format == "vst3") {
        if (mode == "list")
            return ListVst3(answer, argv[3]);
        if (mode == "check")
            return CheckVst3(answer, argv[3], classId);
        return TryPlugin(answer, CreateVst3(answer, argv[3], classId));
    }
    if (mode == "list")
        return ListVst2(answer, argv[3]);
    if (mode == "check")
        return CheckVst2(answer, argv[3], id);
    return TryVst2(answer, argv[3], id);
}
