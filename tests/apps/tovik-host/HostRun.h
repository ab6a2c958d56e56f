#pragma once

// The host program end to end: tovik-host runs as a user runs it, against the test plug-in
// library (a gain effect, tests/apps/gain-plugin) or the product, on files made here. The
// fixture of the end-to-end tests.

#include "core/files/TempFolder.h"
#include "system/Process.h"

#include <gtest/gtest.h>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace HostRun {

namespace fs = std::filesystem;

struct SRun {
    int status = -1;
    std::string output; // standard output and standard error together
};

inline std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// A test signal: a different value on every frame and channel, inside [-0.9, 0.9].
inline float Sample(std::int64_t frame, int channel) {
    return 0.9f * std::sin(0.013f * static_cast<float>(frame) + 1.7f * channel);
}

class TovikHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_folder = fs::temp_directory_path() /
                   ("tovik-host-" + std::to_string(getpid()) + "-" + info->name());
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
    }
    void TearDown() override { fs::remove_all(m_folder); }

    std::string PathOf(const std::string& name) const { return (m_folder / name).string(); }

    // Runs tovik-host with the arguments; the test plug-in unless the arguments name another
    // (or leavePluginOut). The environment (NAME=VALUE ...) comes before the program.
    SRun Host(const std::vector<std::string>& arguments, bool leavePluginOut = false,
              const std::string& environment = "") const {
        std::string command = environment + " " + Quoted(TOVIK_HOST_PROGRAM);
        for (const std::string& argument : arguments)
            command += " " + Quoted(argument);
        const bool named =
            std::find(arguments.begin(), arguments.end(), "--plugin") != arguments.end();
        if (!leavePluginOut && !named)
            command += " --plugin " + Quoted(TOVIK_TEST_PLUGIN);
        SRun run;
        EXPECT_TRUE(Tovik::Platform::RunShellCommand(command.c_str(), &run.output, run.status));
        return run;
    }

    std::string WriteAudio(const std::string& name, int channels, std::int64_t frames,
                           int format = SF_FORMAT_WAV | SF_FORMAT_FLOAT, int rate = 48000) const {
        const std::string path = PathOf(name);
        SF_INFO info{};
        info.samplerate = rate;
        info.channels = channels;
        info.format = format;
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
        EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
        std::vector<float> samples(static_cast<std::size_t>(frames * channels));
        for (std::int64_t i = 0; i < frames; ++i) {
            for (int c = 0; c < channels; ++c)
                samples[i * channels + c] = Sample(i, c);
        }
        sf_writef_float(file, samples.data(), frames);
        sf_close(file);
        return path;
    }

    struct SAudio {
        SF_INFO info{};
        std::vector<float> samples;
    };
    static SAudio ReadAudio(const std::string& path) {
        SAudio audio;
        SNDFILE* file = sf_open(path.c_str(), SFM_READ, &audio.info);
        EXPECT_NE(file, nullptr) << path;
        if (!file)
            return audio;
        audio.samples.resize(static_cast<std::size_t>(audio.info.frames * audio.info.channels));
        sf_readf_float(file, audio.samples.data(), audio.info.frames);
        sf_close(file);
        return audio;
    }

    static std::string Bytes(const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }

    void WriteText(const std::string& name, const std::string& text) const {
        std::ofstream(PathOf(name), std::ios::binary) << text;
    }

    // Every sample of the output is the input's times the gain.
    static void ExpectGain(const SAudio& output, double gain, const std::string& what) {
        ASSERT_GT(output.info.channels, 0) << what;
        for (std::size_t i = 0; i < output.samples.size(); ++i) {
            const float expected = static_cast<float>(gain) *
                                   Sample(static_cast<std::int64_t>(i) / output.info.channels,
                                          static_cast<int>(i) % output.info.channels);
            ASSERT_NEAR(output.samples[i], expected, 1e-6) << what << " at sample " << i;
        }
    }

    // The names in the folder (temporary files included).
    std::vector<std::string> Listing() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path m_folder;
};

inline double Decibels(double dB) {
    return std::pow(10.0, dB / 20.0);
}

// The product library the build puts beside the program.
inline std::string Product() {
    return (fs::path(TOVIK_HOST_PROGRAM).parent_path() / "libtovik.so").string();
}

} // namespace HostRun
