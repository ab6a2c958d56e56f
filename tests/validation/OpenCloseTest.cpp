// The plug-in library opened and closed (dlopen, dlclose) a hundred times (twenty under
// AddressSanitizer, which cannot count the bytes held), as a host opens and closes it, described
// and instantiated each time: each close really unloads it (each opening starts from fresh
// statics), it describes itself and takes parameter values the same way every time, and the
// memory it holds does not grow (the leak checker of the sanitized build sees what is never
// freed).

#include "core/Sanitizers.h"
#include "validation/ValidationHost.h"

#include "tovik-host/ParameterSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <dlfcn.h>
#include <exception>
#include <malloc.h>
#include <string>
#include <thread>
#include <vector>

#if TOVIK_ADDRESS_SANITIZER || TOVIK_THREAD_SANITIZER
// The sanitizer's allocator keeps the books (its runtime defines this; GCC ships no header).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

using namespace Tovik;
using namespace Tovik::Validation;

std::size_t AllocatedBytes() {
#if TOVIK_ADDRESS_SANITIZER || TOVIK_THREAD_SANITIZER
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

// Under AddressSanitizer the count cannot be read. Its interceptor of __cxa_atexit registers an
// exit handler of its own, for the whole process, beside each one that a library registers for its
// static objects. At unload the C library marks the library's entries of its list of exit
// handlers free, but reuses free entries only at the end of that list, and the sanitizer's stay
// between them: each opening of the product (some 130 static objects with destructors) leaves
// about 8 KB of that list behind, in blocks of 32 entries, that no change of the product can
// avoid. There LeakSanitizer takes the check over: an unloaded library's memory is reachable from
// nowhere, so whatever an opening fails to free is reported at exit. ThreadSanitizer's
// interceptor adds no handler of its own beside a library's, so its books stay level, as the C
// library's do, and are read.
#if TOVIK_ADDRESS_SANITIZER
constexpr bool kCountHeldBytes = false;
#else
constexpr bool kCountHeldBytes = true;
#endif

// The C library's count of bytes in use includes the books of each allocation arena, and it
// opens a new arena whenever a thread finds the others busy: on a loaded machine that adds a
// few kilobytes at unforeseeable moments. No further arenas from here on (the ones open stay).
void StopNewAllocationArenas() {
#if !TOVIK_ADDRESS_SANITIZER && !TOVIK_THREAD_SANITIZER
    mallopt(M_ARENA_MAX, 1);
#endif
}

// Whether the library is still mapped in the process (a load that only finds it).
bool StillLoaded(const std::string& path) {
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

// What a host shows of the plug-in: names, layouts, and per parameter its identifier, name,
// default and the text of its default; then the values of a new instance, and the values and
// texts it holds once every parameter is set to a value of the suite's seed.
std::string Description(const Host::CPluginLibrary& library) {
    std::string text;
    for (const auto& effect : library.Collection().Effects())
        text += effect.identifier + "\n";
    for (const int channels : ChannelLayouts(library)) {
        CInstance instance(library, 48000.0, channels);
        text += std::to_string(channels) + " channels\n";
        for (const Host::SParameterInfo& parameter : Host::ListParameters(instance.Parameters())) {
            double value = -1.0;
            instance.Parameters().GetParameterDefaultNormalizedValue(parameter.identifier.c_str(),
                                                                     &value);
            text += parameter.identifier + " " + parameter.name + " " + std::to_string(value) +
                    " " + Host::ParameterText(instance.Parameters(), parameter.identifier, value) +
                    "\n";
        }
        for (const double value : instance.Values())
            text += " " + std::to_string(value);
        std::mt19937 generator = Generator(0x0c105e);
        for (const std::string& identifier : instance.ParameterIDs())
            instance.Set(identifier, RandomNormalized(generator));
        // One block, so that the audio side is set up and taken down too.
        const SSignal input = MakeSignal(ESignal::kNoise, channels, 64, 48000.0, 7000);
        SSignal output(channels, 64);
        instance.ProcessBlock(input, output, 0, 64);
        instance.Session().Idle();
        text += "\nset:";
        const std::vector<double> values = instance.Values();
        for (std::size_t i = 0; i < values.size(); ++i)
            text +=
                " " + std::to_string(values[i]) + " " +
                Host::ParameterText(instance.Parameters(), instance.ParameterIDs()[i], values[i]);
        text += "\n";
    }
    return text;
}

// One opening, from load to unload, on a thread of its own. The C library keeps a cache of
// freed blocks per thread that its count reports as in use; one thread opening the library again
// and again fills its cache a little further each time, for some 50 openings (a rise of 15 to
// 20 KB that looks like a leak and then flattens). A thread's cache goes back to the arena when
// the thread ends, so that the count read after each opening holds only what is really kept.
std::string OpenDescribeAndClose(const std::string& path) {
    std::string description;
    std::exception_ptr failure;
    std::thread([&] {
        try {
            const Host::CPluginLibrary library(path);
            description = Description(library);
        } catch (...) {
            failure = std::current_exception();
        }
    }).join();
    if (failure)
        std::rethrow_exception(failure);
    return description;
}

TEST(ValidationOpenClose, AHundredOpeningsDescribeTheSameAndHoldNoMoreMemory) {
    // Where the bytes held are not counted (AddressSanitizer), the openings after the first few
    // check only what the second one already does (each close unloads, each opening describes
    // itself alike), and LeakSanitizer reports an opening's loss whichever opening it was; every
    // opening there costs most of a second. The hundred run where the count is read (the
    // optimised and the ThreadSanitizer passes); here the settling ones and one window.
    constexpr int kOpenings = kCountHeldBytes ? 100 : 20;
    // Caches filled by the first openings are not leaks; the later openings are read in windows.
    constexpr int kSettled = 10;
    constexpr int kWindow = 10;
    constexpr int kWindows = (kOpenings - kSettled) / kWindow;
    StopNewAllocationArenas();
    const std::string path = PluginPath();
    std::string first;
    std::vector<std::size_t> least(kWindows, SIZE_MAX);
    for (int opening = 1; opening <= kOpenings; ++opening) {
        SCOPED_TRACE("opening " + std::to_string(opening));
        const std::string description = OpenDescribeAndClose(path);
        if (opening == 1) {
            first = description;
            ASSERT_NE(first, "");
        } else
            ASSERT_EQ(description, first) << "the plug-in describes itself otherwise";
        ASSERT_FALSE(StillLoaded(path)) << "closing the plug-in did not unload it";
        if (opening > kSettled) {
            std::size_t& window =
                least[static_cast<std::size_t>((opening - kSettled - 1) / kWindow)];
            window = std::min(window, AllocatedBytes());
        }
    }
    // The reading is process-wide, and other threads move it: the least reading of a window
    // leaves out what they hold for a moment. Unloaded and loaded again, the library leaves the
    // count where it was, give or take one small block of the C library's (up to 64 bytes); on a
    // busy machine it now and then steps up once by a few hundred bytes to a few kilobytes and
    // stays there (no thread is left, and the step does not come back): one window rises, and
    // the ones after it stay flat. A loss of each opening raises every window above the one
    // before by ten times the loss: 16 bytes lost per opening raise each of the 8 steps between
    // windows by 160 bytes, so the middle step does too, where one lasting step or two leave it
    // flat. A larger loss of fewer openings shows in the whole rise, which may hold two such
    // steps but not what a loss of 96 bytes in each of the 80 openings read would give.
    // One-off losses are LeakSanitizer's to report at exit.
    constexpr std::size_t kJitterBytes = 128;
    constexpr std::size_t kLossPerOpeningBytes = 96;
    int rises = 0;
    std::vector<long long> steps;
    std::string readings = std::to_string(least[0]);
    for (std::size_t w = 1; w < least.size(); ++w) {
        rises += least[w] > least[w - 1] + kJitterBytes ? 1 : 0;
        steps.push_back(static_cast<long long>(least[w]) - static_cast<long long>(least[w - 1]));
        readings += " " + std::to_string(least[w]);
    }
    std::printf("validation: open and close: %d openings (least bytes held per window:%s%s)\n",
                kOpenings, kCountHeldBytes ? " " : " not counted, ", readings.c_str());
    if (kCountHeldBytes) {
        std::nth_element(steps.begin(), steps.begin() + static_cast<long>(steps.size() / 2),
                         steps.end());
        const long long middleStep = steps[steps.size() / 2];
        EXPECT_LE(middleStep, static_cast<long long>(kJitterBytes))
            << "the memory held rises from window to window of " << kWindow
            << " openings (least bytes of each: " << readings << ")";
        EXPECT_LE(rises, kWindows / 2) << "the memory held rises in most windows of " << kWindow
                                       << " openings (least bytes of each: " << readings << ")";
        const std::size_t wholeRiseBound =
            kLossPerOpeningBytes * static_cast<std::size_t>(kOpenings - kSettled - kWindow);
        EXPECT_LE(least.back(), least.front() + wholeRiseBound)
            << "more memory held after " << (kOpenings - kSettled - kWindow)
            << " more openings (least bytes of each window: " << readings << ")";
    }
}

} // namespace
