// A host that loads the product library and runs audio through it maps none of what only the
// skin reader or a URL request needs: Xerces-C (with the network, TLS, directory and Unicode
// libraries under it) comes with the reader's XML parser module, opened with the first skin, and
// the HTTP client with its TLS and compression libraries with the transport module, opened with
// the first request. A fresh process (the test executable started again), as a host's: this
// executable links none of them.

#include "support/FreshProcess.h"
#include "tovik-host/HostSession.h"
#include "tovik-host/HostTransport.h"
#include "tovik-host/PluginLibrary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace Tovik::Host;
using Tovik::Testing::CheckInFreshProcess;
using Tovik::Testing::PassFreshProcess;

std::string MappedFiles() {
    std::ifstream maps("/proc/self/maps");
    return {std::istreambuf_iterator<char>(maps), std::istreambuf_iterator<char>()};
}

[[noreturn]] void RunAudioThroughTheProduct() {
    const std::filesystem::path folder = std::filesystem::path(TOVIK_HOST_PROGRAM).parent_path();
    CheckInFreshProcess(std::filesystem::exists(folder / "tovik-xml.so"),
                        "the XML parser module lies beside the library");
    CheckInFreshProcess(std::filesystem::exists(folder / "tovik-net.so"),
                        "the HTTP transport module lies beside the library");
    {
        const CPluginLibrary library((folder / "libtovik.so").string());
        CHostTransport transport(48000.0, 120.0, 4, 4);
        CHostSession session(*library.Effect().descriptor, 48000.0, 2, &transport.Transport());
        session.Idle();
        std::vector<float> left(kMaxBlockFrames), right(kMaxBlockFrames);
        for (int i = 0; i < kMaxBlockFrames; ++i)
            left[std::size_t(i)] = right[std::size_t(i)] =
                0.25f * static_cast<float>(std::sin(2.0 * M_PI * 700.0 * i / 48000.0));
        std::vector<float> outLeft(kMaxBlockFrames), outRight(kMaxBlockFrames);
        const float* inputs[] = {left.data(), right.data()};
        float* outputs[] = {outLeft.data(), outRight.data()};
        bool sounded = false;
        for (int block = 0; block < 8; ++block) {
            transport.MoveToFrame(block * kMaxBlockFrames);
            session.Process(inputs, outputs, kMaxBlockFrames);
            session.Idle();
            for (const float sample : outLeft)
                sounded = sounded || sample != 0.0f;
        }
        CheckInFreshProcess(sounded, "the effect gave sound");
        const std::string mapped = MappedFiles();
        CheckInFreshProcess(mapped.find("/libtovik.so") != std::string::npos, "the library mapped");
        CheckInFreshProcess(mapped.find("libxerces-c") == std::string::npos,
                            "Xerces-C never mapped");
        CheckInFreshProcess(mapped.find("/tovik-xml.so") == std::string::npos,
                            "the XML parser module never mapped");
        // Matched at the start of a file name, after its folder.
        const struct {
            const char* file;
            const char* what;
        } unmapped[] = {
            {"/libcurl", "no network client"},
            {"/tovik-net.so", "the HTTP transport module never mapped"},
            {"/libcpp-httplib", "the HTTP client never mapped"},
            {"/libssl", "no TLS library"},
            {"/libcrypto", "no cryptography library"},
            // The decoder stays: the font library reads compressed fonts with it.
            {"/libbrotlienc", "no Brotli encoder"},
        };
        for (const auto& library : unmapped)
            CheckInFreshProcess(mapped.find(library.file) == std::string::npos, library.what);
    }
    PassFreshProcess();
}

using LibraryDependencies = Tovik::Testing::CFreshProcessTest;

TEST_F(LibraryDependencies, AudioRunsWithoutTheSkinReadersXmlParserOrTheHttpClient) {
    EXPECT_EXIT(RunAudioThroughTheProduct(), ::testing::ExitedWithCode(0), "");
}

} // namespace
