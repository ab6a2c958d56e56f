// The plug-in library opened and closed (dlopen, dlclose) a hundred times, as a host opens and
// closes it, described and instantiated each time: it describes itself the same way every time,
// and the memory it holds does not grow (the leak checker of the sanitized build sees what is
// never freed).

#include "validation/ValidationHost.h"

#include "tovik-host/ParameterSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizer's allocator keeps the books (its runtime defines this; GCC ships no header).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

using namespace Tovik;
using namespace Tovik::Validation;

std::size_t AllocatedBytes() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

// What a host shows of the plug-in: names, layouts, and per parameter its identifier, name,
// default and the text of its default.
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
        // One block, so that the audio side is set up and taken down too.
        const SSignal input = MakeSignal(ESignal::kNoise, channels, 64, 48000.0, 7000);
        SSignal output(channels, 64);
        instance.ProcessBlock(input, output, 0, 64);
    }
    return text;
}

TEST(ValidationOpenClose, AHundredOpeningsDescribeTheSameAndHoldNoMoreMemory) {
    constexpr int kOpenings = 100;
    // Caches filled by the first openings are not leaks; the readings of the next kWindow
    // openings are compared with those of the last kWindow.
    constexpr int kSettled = 10;
    constexpr int kWindow = 10;
    std::string first;
    std::size_t settledBytes = SIZE_MAX;
    std::size_t finalBytes = SIZE_MAX;
    for (int opening = 1; opening <= kOpenings; ++opening) {
        SCOPED_TRACE("opening " + std::to_string(opening));
        {
            const Host::CPluginLibrary library(PluginPath());
            const std::string description = Description(library);
            if (opening == 1) {
                first = description;
                ASSERT_NE(first, "");
            } else
                ASSERT_EQ(description, first) << "the plug-in describes itself otherwise";
        }
        if (opening > kSettled && opening <= kSettled + kWindow)
            settledBytes = std::min(settledBytes, AllocatedBytes());
        if (opening > kOpenings - kWindow)
            finalBytes = std::min(finalBytes, AllocatedBytes());
    }
    // The reading is process-wide: threads that are busy elsewhere (the test's own, or a loaded
    // machine's slow ones) may hold transient bytes at any one moment. The least of several
    // readings leaves them out, while a leak of an opening's objects grows every reading of the
    // last window by the openings in between (a few dozen bytes an opening already shows);
    // smaller losses are LeakSanitizer's to report at exit.
    constexpr std::size_t kTransientBytes = 2048;
    EXPECT_LE(finalBytes, settledBytes + kTransientBytes)
        << (finalBytes - settledBytes) << " bytes more held after "
        << (kOpenings - kSettled - kWindow) << " more openings";
    std::printf("validation: open and close: %d openings\n", kOpenings);
}

} // namespace
