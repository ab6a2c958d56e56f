// A host that saves, restores or shuts the wah down from a thread of its own while the user
// closes and opens the plug-in's window: every host entry point that reaches the editor (the
// chunk calls, the parameters, the preset-file notifications, the view, the shutdown) is tried
// from a thread other than the window's, beside the window's close and open. No call corrupts
// the editor's state or deadlocks against the window's thread, and the values hold.

#include "WahEditorHost.h"

#include "aax/Chunk.h"
#include "aax/EffectParameters.h"
#include "aax/PresetFileNotifications.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

namespace Host = WahEditorTest;

#if defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer)
#define TOVIK_HOST_THREADS_INSTRUMENTED 1
#endif
#endif
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
#define TOVIK_HOST_THREADS_INSTRUMENTED 1
#endif

// Close and open rounds of the view: thousands natively, fewer where every access is watched
// (two busy cores); TOVIK_HOST_THREADS_ROUNDS sets them for a longer soak by hand.
int ViewRounds() {
    if (const char* rounds = std::getenv("TOVIK_HOST_THREADS_ROUNDS"))
        return std::max(1, std::atoi(rounds));
#ifdef TOVIK_HOST_THREADS_INSTRUMENTED
    return 300;
#else
    return 3000;
#endif
}

// "Lo Peak", as the host numbers the wah's parameters.
constexpr int kLoPeak = 11;

std::unique_ptr<AAX_CChunkBuffer> SaveChunk(AAX_IEffectParameters& parameters) {
    std::int32_t count = 0;
    parameters.GetNumberOfChunks(&count);
    AAX_CTypeID id = 0;
    parameters.GetChunkIDFromIndex(count - 1, &id);
    std::uint32_t size = 0;
    if (parameters.GetChunkSize(id, &size) != AAX_SUCCESS)
        return nullptr;
    auto chunk = std::make_unique<AAX_CChunkBuffer>(size);
    chunk->Record()->id = id;
    if (parameters.GetChunk(id, chunk->Record()) != AAX_SUCCESS)
        return nullptr;
    return chunk;
}

bool RestoreChunk(AAX_IEffectParameters& parameters, AAX_CChunkBuffer& chunk) {
    return parameters.SetChunk(chunk.Record()->id, chunk.Record(), chunk.DataCapacity()) ==
           AAX_SUCCESS;
}

// A host thread that makes its call again and again until stopped, counting the calls that
// failed.
class CHostLoop {
public:
    explicit CHostLoop(std::function<bool()> call)
        : m_thread([this, call = std::move(call)] {
            while (!m_stop.load()) {
                if (!call())
                    m_failed.fetch_add(1);
                m_calls.fetch_add(1);
            }
        }) {}
    ~CHostLoop() { Stop(); }
    void Stop() {
        m_stop.store(true);
        if (m_thread.joinable())
            m_thread.join();
    }
    int Calls() const { return m_calls.load(); }
    int Failed() const { return m_failed.load(); }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_calls{0};
    std::atomic<int> m_failed{0};
    std::thread m_thread;
};

class WahEditorHostThreads : public Host::CWahEditorTest {
protected:
    // The view closed and opened the rounds, the window's thread serving its messages between.
    void CloseAndOpen(Host::CWahInstance& wah, int rounds) {
        for (int round = 0; round < rounds; ++round) {
            ASSERT_EQ(wah.CloseView(), AAX_SUCCESS);
            driver.Pump();
            ASSERT_EQ(wah.OpenView(hostWindow), AAX_SUCCESS);
            driver.Pump();
        }
    }
};

// A host thread saving (its autosave, its own undo snapshots) and one restoring (a project load,
// an A/B compare) while the user closes and opens the window: no call fails or corrupts the
// editor, and the state restored last is what the plug-in and the next save hold.
TEST_F(WahEditorHostThreads, SavesAndRestoresFromHostThreadsBesideTheViewClosingAndOpening) {
    Host::CWahInstance wah;
    ASSERT_EQ(wah.OpenView(hostWindow), AAX_SUCCESS);
    driver.Pump();
    const std::string loPeak = wah.ParameterIDs().at(kLoPeak);
    wah.Parameters().SetParameterNormalizedValue(loPeak.c_str(), 0.7);
    driver.Pump();
    const std::unique_ptr<AAX_CChunkBuffer> chunk = SaveChunk(wah.Parameters());
    ASSERT_NE(chunk, nullptr);
    wah.Parameters().SetParameterNormalizedValue(loPeak.c_str(), 0.2);
    driver.Pump();
    {
        CHostLoop saver([&] { return SaveChunk(wah.Parameters()) != nullptr; });
        CHostLoop restorer([&] { return RestoreChunk(wah.Parameters(), *chunk); });
        CloseAndOpen(wah, ViewRounds());
        saver.Stop();
        restorer.Stop();
        EXPECT_GT(saver.Calls(), 0);
        EXPECT_GT(restorer.Calls(), 0);
        EXPECT_EQ(saver.Failed(), 0);
        EXPECT_EQ(restorer.Failed(), 0);
    }
    driver.Pump();
    EXPECT_NEAR(wah.Normalized(loPeak), 0.7, 1e-9);
    const std::unique_ptr<AAX_CChunkBuffer> after = SaveChunk(wah.Parameters());
    ASSERT_NE(after, nullptr);
    ASSERT_TRUE(RestoreChunk(wah.Parameters(), *after));
    driver.Pump();
    EXPECT_NEAR(wah.Normalized(loPeak), 0.7, 1e-9);
    ASSERT_EQ(wah.CloseView(), AAX_SUCCESS);
    driver.Pump();
}

// Each host entry point that reaches the editor, made again and again from a host thread while
// the user closes and opens the window: the parameters set and read, the state saved, compared
// and restored, and the preset files the host asks to be saved and loaded. No call fails or
// corrupts the editor, and the view opens on values the host's calls left.
TEST_F(WahEditorHostThreads, EveryHostEntryPointFromAHostThreadBesideTheViewClosingAndOpening) {
    Host::CWahInstance wah;
    ASSERT_EQ(wah.OpenView(hostWindow), AAX_SUCCESS);
    driver.Pump();
    AAX_IEffectParameters& parameters = wah.Parameters();
    const std::string loPeak = wah.ParameterIDs().at(kLoPeak);
    parameters.SetParameterNormalizedValue(loPeak.c_str(), 0.4);
    driver.Pump();
    const std::unique_ptr<AAX_CChunkBuffer> chunk = SaveChunk(parameters);
    ASSERT_NE(chunk, nullptr);
    const std::string preset = (std::filesystem::temp_directory_path() /
                                ("wah-host-threads-" + std::to_string(getpid()) + ".preset"))
                                   .string();
    const auto notify = [&](AAX_CTypeID type) {
        return parameters.NotificationReceived(type, preset.c_str(),
                                               static_cast<std::uint32_t>(preset.size() + 1)) ==
               AAX_SUCCESS;
    };
    ASSERT_TRUE(notify(kSavePresetFileNotification));
    const struct {
        const char* what;
        std::function<bool()> call;
    } entries[] = {
        {"parameter set",
         [&] {
             return parameters.SetParameterNormalizedValue(loPeak.c_str(), 0.4) == AAX_SUCCESS;
         }},
        {"parameter read",
         [&] {
             double value = 0.0;
             return parameters.GetParameterNormalizedValue(loPeak.c_str(), &value) == AAX_SUCCESS;
         }},
        {"state saved",
         [&] {
             return SaveChunk(parameters) != nullptr;
         }},
        {"state compared",
         [&] {
             bool equal = false;
             return parameters.CompareActiveChunk(chunk->Record(), chunk->DataCapacity(), &equal) ==
                    AAX_SUCCESS;
         }},
        {"state restored",
         [&] {
             return RestoreChunk(parameters, *chunk);
         }},
        {"preset file saved",
         [&] {
             return notify(kSavePresetFileNotification);
         }},
        {"preset file loaded",
         [&] {
             return notify(kLoadPresetFileNotification);
         }},
    };
    const int rounds = std::max(1, ViewRounds() / 10);
    for (const auto& entry : entries) {
        SCOPED_TRACE(entry.what);
        CHostLoop host(entry.call);
        CloseAndOpen(wah, rounds);
        host.Stop();
        EXPECT_GT(host.Calls(), 0);
        EXPECT_EQ(host.Failed(), 0);
    }
    driver.Pump();
    EXPECT_NEAR(wah.Normalized(loPeak), 0.4, 1e-9);
    ASSERT_EQ(wah.CloseView(), AAX_SUCCESS);
    driver.Pump();
    std::filesystem::remove(preset);
}

// A host that shuts the instance down from a thread of its own with the view open, the window's
// thread serving its messages meanwhile: the editor's teardown runs on the window's thread, the
// call returns, and the host closes the view and deletes all after it. Each round a host thread
// also saves meanwhile, and the skin's model queue has work pending.
TEST_F(WahEditorHostThreads, AShutdownFromAHostThreadWithTheViewOpen) {
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        Host::CWahInstance wah;
        ASSERT_EQ(wah.OpenView(hostWindow), AAX_SUCCESS);
        driver.Pump();
        const std::string loPeak = wah.ParameterIDs().at(kLoPeak);
        wah.Parameters().SetParameterNormalizedValue(loPeak.c_str(), 0.3 + 0.1 * round);
        std::atomic<bool> shutDown{false};
        std::thread host([&] {
            EXPECT_NE(SaveChunk(wah.Parameters()), nullptr);
            EXPECT_EQ(wah.Parameters().Uninitialize(), AAX_SUCCESS);
            shutDown.store(true);
        });
        while (!shutDown.load()) {
            driver.Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        host.join();
        EXPECT_EQ(wah.Editor()->GetWindowHandle(), nullptr);
        EXPECT_EQ(wah.GUI().DeleteViewContainer(), AAX_SUCCESS);
        driver.Pump();
        wah.GUI().Uninitialize();
        wah.m_gui.reset();
        wah.render.reset();
        wah.parameters.reset();
    }
}

} // namespace
